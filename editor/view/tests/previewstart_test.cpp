// The print preview started from the label view in its frame, stepped there and closed back.
#include "printenv.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/bars.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/frame.h"
#include "vx/view/previewstart.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

namespace {

// A bound object that notes the record it shows.
class CShown : public CVxObj {
public:
    explicit CShown(CDBMergeField* field) : CVxObj(RECT{100, 100, 300, 200}) { m_mergeField = field; }
    void ApplyMergeRecord(CDBMerge* merge, BOOL) override { record = merge->GetCurrentRecord(); }
    int record = -1;
};

// A label view in a frame of its own, as the label window holds it.
class FramedView : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        doc.m_bAutoDelete = FALSE;
        CVXPrinterAccess::Name(printer, u"tape");
        CVXPrinterAccess::Media(printer).wMaxCopies = 10;
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.SetPrinter(&printer);
        sheet.m_orientation = 1;
        sheet.m_width = 720;
        sheet.m_height = 360;
        sheet.m_margins = RECT{};
        sheet.m_autoLength = FALSE;
        vx::PreviewZoom() = 1000;
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, u"label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, 0));
        view = new CVxView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame, AFX_IDW_PANE_FIRST));
        frame->AddToClient(view);
        doc.AddView(view);
        frame->SetActiveView(view);
        frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        if (frame) {
            if (CVxPreviewWnd* preview = vx::preview::ActivePreview(frame))
                vx::preview::OnEndPrintPreview(view, preview);
            frame->DestroyWindow();
        }
        doc.GetActivePage()->m_objects.RemoveAll();
        doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
        vx::PreviewZoom() = 1000;
    }
    CShown* Bind(int records)
    {
        auto* shown = new CShown(&field);
        owned.reset(shown);
        doc.AddObject(shown, FALSE, 0);
        doc.CreateMergeBinding()->m_recordCount = records;
        return shown;
    }
    BOOL Enabled(UINT id)
    {
        CStateCmdUI state;
        state.m_nID = id;
        frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state.m_bEnabled;
    }
    // Shown on the bar (the bar's own visibility aside).
    BOOL Shown(UINT id)
    {
        CWnd* item = BarItem(id);
        return item && item->GetWidget() && !item->GetWidget()->isHidden();
    }
    CWnd* BarItem(UINT id)
    {
        CControlBar* bar = frame->GetControlBar(VX_ID_PREVIEW_BAR);
        return bar ? bar->GetDlgItem(int(id)) : nullptr;
    }

    CVXPrinter printer;
    CVxDoc doc;
    CDBMergeField field{u"Name", 202};
    std::unique_ptr<CShown> owned;
    CFrameWnd* frame = nullptr;
    CVxView* view = nullptr;
};

TEST_F(FramedView, PreviewTakesTheViewsPlaceStepsRecordsAndGivesItBack)
{
    CShown* shown = Bind(3);
    view->SendMessage(WM_COMMAND, VX_ID_FILE_PRINT_PREVIEW, 0);
    CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetParentFrame(), frame);
    EXPECT_EQ(preview->m_doc, &doc);
    EXPECT_EQ(preview->m_nKind, 0);
    EXPECT_TRUE(preview->m_bRecordNav);
    EXPECT_TRUE(preview->IsWindowVisible());
    EXPECT_FALSE(view->IsWindowVisible());
    ASSERT_NE(frame->GetControlBar(VX_ID_PREVIEW_BAR), nullptr);
    ASSERT_NE(BarItem(VX_ID_PREVIEW_NEXT), nullptr);
    EXPECT_TRUE(Shown(VX_ID_PREVIEW_NEXT));
    // A second start while the preview runs makes no second preview.
    VxPreviewState second;
    EXPECT_FALSE(vx::preview::DoPrintPreviewEx(view, VX_IDD_PREVIEW_BAR, &second, FALSE, 0));
    EXPECT_EQ(vx::preview::ActivePreview(frame), preview);

    // The bar's commands reach the preview through the frame.
    CDBMerge* merge = doc.GetMergeBinding();
    EXPECT_FALSE(Enabled(VX_ID_PREVIEW_PREV));
    EXPECT_TRUE(Enabled(VX_ID_PREVIEW_NEXT));
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_NEXT, 0);
    EXPECT_EQ(merge->GetCurrentRecord(), 1);
    EXPECT_EQ(shown->record, 1);
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_LAST, 0);
    EXPECT_EQ(merge->GetCurrentRecord(), 2);
    EXPECT_FALSE(Enabled(VX_ID_PREVIEW_NEXT));
    CString counter;
    BarItem(VX_ID_PREVIEW_RECORD_TEXT)->GetWindowText(counter);
    EXPECT_EQ(printtest::Utf8(counter), "3/3");
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_PREV, 0);
    EXPECT_EQ(shown->record, 1);

    // Closing: the label view back in its place, the current record shown again.
    shown->record = -1;
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_CLOSE, 0);
    EXPECT_EQ(vx::preview::ActivePreview(frame), nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_EQ(frame->GetControlBar(VX_ID_PREVIEW_BAR), nullptr);
    EXPECT_EQ(shown->record, 1);

    // A second preview starts again after the first closed.
    view->SendMessage(WM_COMMAND, VX_ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_NE(vx::preview::ActivePreview(frame), nullptr);
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_CLOSE_BAR, 0);
    EXPECT_EQ(frame->GetActiveView(), view);
}

TEST_F(FramedView, RecordButtonsShowOnlyWhereRecordsCanBeStepped)
{
    struct Case {
        const char* what;
        UINT command;
        int records;
        WORD maxCopies;
        BOOL shown;
    } cases[] = {
        {"print preview of three records", VX_ID_FILE_PRINT_PREVIEW, 3, 10, TRUE},
        {"template preview", VX_ID_TEMPLATE_PREVIEW, 3, 10, FALSE},
        {"one record", VX_ID_FILE_PRINT_PREVIEW, 1, 10, FALSE},
        {"printer without copies", VX_ID_FILE_PRINT_PREVIEW, 3, 1, FALSE},
        {"no binding", VX_ID_FILE_PRINT_PREVIEW, 0, 10, FALSE},
    };
    for (const auto& c : cases) {
        doc.GetActivePage()->m_objects.RemoveAll();
        owned.reset();
        if (c.records > 0)
            Bind(c.records);
        CVXPrinterAccess::Media(printer).wMaxCopies = c.maxCopies;
        // The template preview is offered only for media that take templates.
        CVXPrinterAccess::Media(printer).dwMediaFlags = c.command == VX_ID_TEMPLATE_PREVIEW ? 0x4000 : 0;
        view->SendMessage(WM_COMMAND, c.command, 0);
        CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
        ASSERT_NE(preview, nullptr) << c.what;
        EXPECT_EQ(preview->m_nKind, c.command == VX_ID_TEMPLATE_PREVIEW ? 1 : 0) << c.what;
        ASSERT_NE(BarItem(VX_ID_PREVIEW_FIRST), nullptr) << c.what;
        EXPECT_EQ(Shown(VX_ID_PREVIEW_FIRST), c.shown) << c.what;
        EXPECT_EQ(Shown(VX_ID_PREVIEW_RECORD_TEXT), c.shown) << c.what;
        vx::preview::OnEndPrintPreview(view, preview);
        EXPECT_EQ(frame->GetActiveView(), view) << c.what;
    }
}

TEST_F(FramedView, PreviewCommandsAreEnabledByTheMediaFlags)
{
    struct Case {
        DWORD flags;
        BOOL printPreview;
        BOOL templatePreview;
    } cases[] = {
        {0, TRUE, FALSE},
        {0x4000, TRUE, TRUE},
        {0x8000, FALSE, FALSE},
        {0xC000, FALSE, TRUE},
    };
    for (const auto& c : cases) {
        CVXPrinterAccess::Media(printer).dwMediaFlags = c.flags;
        EXPECT_EQ(Enabled(VX_ID_FILE_PRINT_PREVIEW), c.printPreview) << c.flags;
        EXPECT_EQ(Enabled(VX_ID_TEMPLATE_PREVIEW), c.templatePreview) << c.flags;
    }
    // A disabled command starts nothing.
    CVXPrinterAccess::Media(printer).dwMediaFlags = 0x8000;
    view->SendMessage(WM_COMMAND, VX_ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_EQ(vx::preview::ActivePreview(frame), nullptr);
}

TEST_F(FramedView, PreviewThatCannotStartLeavesTheViewInPlace)
{
    // A bar template the resources lack: nothing of the preview stays behind.
    VxPreviewState state;
    EXPECT_FALSE(vx::preview::DoPrintPreviewEx(view, 1, &state, FALSE, 0));
    EXPECT_EQ(vx::preview::ActivePreview(frame), nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_EQ(frame->GetControlBar(VX_ID_PREVIEW_BAR), nullptr);
    // Without a frame there is no place for a preview.
    CVxView loose;
    EXPECT_FALSE(vx::preview::DoPrintPreviewEx(&loose, VX_IDD_PREVIEW_BAR, &state, FALSE, 0));
}

TEST_F(FramedView, StampSheetPreviewShowsPrinterDotsOneToOne)
{
    struct Case {
        const char* what;
        int mediaKind;
        DWORD options;
        int zoom;
    } cases[] = {
        {"stamp sheet with its option", 10, 0x200, 1},
        {"stamp sheet without it", 10, 0, 1500},
        {"tape", 0, 0x200, 1500},
    };
    for (const auto& c : cases) {
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.m_mediaKind = c.mediaKind;
        sheet.m_options = c.options;
        vx::PreviewZoom() = 1500;
        view->SendMessage(WM_COMMAND, VX_ID_FILE_PRINT_PREVIEW, 0);
        EXPECT_EQ(vx::PreviewZoom(), c.zoom) << c.what;
        CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
        ASSERT_NE(preview, nullptr) << c.what;
        vx::preview::OnEndPrintPreview(view, preview);
    }
}

} // namespace
