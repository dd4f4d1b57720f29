// The print preview started from the label view in its frame, stepped there and closed back.
#include "printenv.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/bars.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/frame.h"
#include "vx/view/previewstart.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include "vx/base/profile.h"
#include "vx/document/doccmd.h"
#include "vx/document/layoutstyle.h"
#include "vx/objects/theme.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/menu.h"

#include <QtWidgets/QWidget>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// The test program's allocation functions note whether one watched object was freed, so that a
// test can tell an object that went from one that leaked.
namespace {
// One slot holds the watched address, so a single object can be watched at a time. Both globals
// are constant-initialized, so a delete that runs during static initialization already finds them
// valid.
std::atomic<void*> g_watched{nullptr};
std::atomic<bool> g_watchedFreed{false};

// Compares addresses and never reads through the pointer, so it works on an object whose
// destructor has already run.
void NoteFreed(void* p)
{
    // With no watch active g_watched is null, and without the test of p a delete of a null pointer
    // would match it and set the flag.
    if (p && p == g_watched.load(std::memory_order_relaxed))
        g_watchedFreed.store(true, std::memory_order_relaxed);
}

// Watches the object from now on: Freed() once it is deleted.
class FreedWatch {
public:
    // The object must be given by the address that operator delete will receive, the start of its
    // allocation.
    explicit FreedWatch(void* object)
    {
        // The result of an earlier watch is cleared before the new address is stored, so the flag
        // speaks for this object alone.
        g_watchedFreed = false;
        g_watched = object;
    }
    // The address is dropped because the allocator may hand the same memory to an unrelated object
    // later, whose deletion would then count.
    ~FreedWatch() { g_watched = nullptr; }
    bool Freed() const { return g_watchedFreed; }
};
} // namespace

void* operator new(std::size_t n)
{
    // malloc may answer a request for zero bytes with null, which would look like a failure here,
    // so one byte is asked for instead.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The array and sized forms below all lead to the two plain functions. This keeps malloc paired
// with free and brings each of these deletes past NoteFreed.
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept
{
    // Noted before the memory goes back: after free another thread could already be given the same
    // address.
    NoteFreed(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

// A bound object that notes the record it shows.
class CShown : public CVxObj {
public:
    // Being bound to a merge field makes this a record-dependent object of the document. The field
    // is the caller's and must outlive the object.
    explicit CShown(CDBMergeField* field) : CVxObj(RECT{100, 100, 300, 200}) { m_mergeField = field; }
    void ApplyMergeRecord(CDBMerge* merge, BOOL) override { record = merge->GetCurrentRecord(); }
    // Record numbers count from 0, so -1 means that no record has been applied yet.
    int record = -1;
};

// A label view in a frame of its own, as the label window holds it.
class FramedView : public ::testing::Test {
protected:
    // Builds the document side first, the printer and a plain sheet without margins, and then the
    // frame with the view in it, so the view finds a finished label.
    void SetUp() override
    {
        printtest::Prepare();
        // The document is a member of the fixture, so it must not delete itself when its last view
        // goes.
        doc.m_bAutoDelete = FALSE;
        CVXPrinterAccess::Name(printer, u"tape");
        // More than one copy is allowed because the record buttons are hidden for a printer that
        // takes only one.
        CVXPrinterAccess::Media(printer).wMaxCopies = 10;
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.SetPrinter(&printer);
        sheet.m_orientation = 1;
        sheet.m_width = 720;
        sheet.m_height = 360;
        sheet.m_margins = RECT{};
        sheet.m_autoLength = FALSE;
        // The zoom is global and outlives a preview. It is set before each test and again in
        // TearDown so that no test inherits another's zoom.
        vx::PreviewZoom() = 1000;
        // On the heap, since a frame deletes itself with its window. A test that closes the frame
        // must set this pointer to null.
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, u"label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, 0));
        view = new CVxView;
        // AFX_IDW_PANE_FIRST is the id by which a frame knows the view that fills its client area.
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame, AFX_IDW_PANE_FIRST));
        frame->AddToClient(view);
        doc.AddView(view);
        frame->SetActiveView(view);
        frame->ShowWindow(SW_SHOW);
    }
    // Takes things down in the order of use: the preview gives the frame back to the view, the
    // frame goes with its window, and then the page lets go of the objects and the printer it only
    // borrows.
    void TearDown() override
    {
        // Null when the test itself closed the frame; the view went with it and must not be
        // touched either.
        if (frame) {
            if (CVxPreviewWnd* preview = vx::preview::ActivePreview(frame))
                vx::preview::OnEndPrintPreview(view, preview);
            frame->DestroyWindow();
        }
        // The bound object belongs to the fixture, whose members are destroyed after this and the
        // object before the document. Left in the list, it would be a dangling pointer there.
        doc.GetActivePage()->m_objects.RemoveAll();
        doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
        vx::PreviewZoom() = 1000;
    }
    // Puts one bound object on the page and gives the binding a record count without any database
    // behind it. With 3 the records are 0, 1 and 2. The returned pointer is good until the next
    // Bind or owned.reset().
    CShown* Bind(int records)
    {
        auto* shown = new CShown(&field);
        // Frees the object of an earlier Bind, which must be off the page by then.
        owned.reset(shown);
        doc.AddObject(shown, FALSE, 0);
        doc.CreateMergeBinding()->m_recordCount = records;
        return shown;
    }
    // Asks as a menu or bar would when it updates an item. The query goes through the frame, so
    // the same helper serves the label window's commands and those of a running preview.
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
        // isHidden() tells whether the item itself was hidden, where isVisible() would also be
        // false while a parent is off screen. A missing item counts as not shown.
        return item && item->GetWidget() && !item->GetWidget()->isHidden();
    }
    // Null both when no preview bar exists and when the bar lacks the item, so tests that need the
    // difference check the bar or the item first.
    CWnd* BarItem(UINT id)
    {
        CControlBar* bar = frame->GetControlBar(AFX_IDW_PREVIEW_BAR);
        return bar ? bar->GetDlgItem(int(id)) : nullptr;
    }

    // The order of these members matters, because they are destroyed from the last to the first:
    // the bound object goes before its field and the document, and the printer outlives the
    // document whose sheet points to it.
    CVXPrinter printer;
    CVxDoc doc;
    CDBMergeField field{u"Name", 202};
    std::unique_ptr<CShown> owned;
    CFrameWnd* frame = nullptr;
    CVxView* view = nullptr;
};

// A label of two pages: the preview's page buttons show the other page and back, the caption
// names the page shown, and the label window keeps its own page when the preview closes.
TEST_F(FramedView, PreviewStepsThePagesOfALabel)
{
    CLayoutPageList* pages = doc.GetPageList();
    CLayoutPage* first = doc.GetActivePage();
    CLayoutPage* second = pages->AddPage(first, TRUE);
    ASSERT_NE(second, nullptr);
    // Two notions of page are told apart here: the list's current page is the label window's own,
    // the document's active page is the one being shown. Both start on the first.
    pages->SetCurrentPage(first);
    // SendMessage returns after the command has been handled, so the preview can be looked up at
    // once.
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
    ASSERT_NE(preview, nullptr);
    for (UINT id : {VX_ID_PREVIEW_PAGE_PREV, VX_ID_PREVIEW_PAGE_TEXT, VX_ID_PREVIEW_PAGE_NEXT})
        EXPECT_TRUE(Shown(id)) << id;
    auto caption = [&] {
        // Pending painting is carried out before the text is read, so the caption is the one that
        // goes with the page drawn last.
        preview->UpdateWindow();
        CString text;
        BarItem(VX_ID_PREVIEW_PAGE_TEXT)->GetWindowText(text);
        return printtest::Utf8(text);
    };
    // The caption counts from 1. On the first of two pages there is only a way forward.
    EXPECT_EQ(caption(), "1. oldal");
    EXPECT_FALSE(Enabled(VX_ID_PREVIEW_PAGE_PREV));
    EXPECT_TRUE(Enabled(VX_ID_PREVIEW_PAGE_NEXT));
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_PAGE_NEXT, 0);
    // Stepping moves the active page and leaves the list's current page alone, which is what lets
    // the close find the way back.
    EXPECT_EQ(doc.GetActivePage(), second);
    EXPECT_EQ(pages->GetCurrentPage(), first);
    EXPECT_EQ(caption(), "2. oldal");
    EXPECT_TRUE(Enabled(VX_ID_PREVIEW_PAGE_PREV));
    EXPECT_FALSE(Enabled(VX_ID_PREVIEW_PAGE_NEXT));
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_PAGE_PREV, 0);
    EXPECT_EQ(doc.GetActivePage(), first);
    EXPECT_EQ(caption(), "1. oldal");
    // Closed on the second page: the label window shows its own page again.
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_PAGE_NEXT, 0);
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    EXPECT_EQ(vx::preview::ActivePreview(frame), nullptr);
    EXPECT_EQ(doc.GetActivePage(), first);
    // TearDown takes the printer from the active page only, so the extra page gives it up here
    // before it is deleted.
    second->m_sheet.SetPrinter(nullptr);

    // A label of one page has no page buttons.
    pages->DeletePage(second);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_NE(vx::preview::ActivePreview(frame), nullptr);
    for (UINT id : {VX_ID_PREVIEW_PAGE_PREV, VX_ID_PREVIEW_PAGE_TEXT, VX_ID_PREVIEW_PAGE_NEXT})
        EXPECT_FALSE(Shown(id)) << id;
    // The command is disabled as well as its button hidden, so it cannot be reached by another
    // route.
    EXPECT_FALSE(Enabled(VX_ID_PREVIEW_PAGE_NEXT));
}

TEST_F(FramedView, PreviewTakesTheViewsPlaceStepsRecordsAndGivesItBack)
{
    CShown* shown = Bind(3);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetParentFrame(), frame);
    EXPECT_EQ(preview->m_doc, &doc);
    // Kind 0 is the print preview, 1 the template preview.
    EXPECT_EQ(preview->m_nKind, 0);
    EXPECT_TRUE(preview->m_bRecordNav);
    EXPECT_TRUE(preview->IsWindowVisible());
    // The label view is hidden and not destroyed, so the same object can come back at the close.
    EXPECT_FALSE(view->IsWindowVisible());
    ASSERT_NE(frame->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr);
    ASSERT_NE(BarItem(VX_ID_PREVIEW_NEXT), nullptr);
    EXPECT_TRUE(Shown(VX_ID_PREVIEW_NEXT));
    // A second start while the preview runs makes no second preview.
    VxPreviewState second;
    EXPECT_FALSE(vx::preview::DoPrintPreviewEx(view, VX_IDD_PREVIEW_BAR, &second, FALSE, 0));
    EXPECT_EQ(vx::preview::ActivePreview(frame), preview);

    // The bar's commands reach the preview through the frame.
    CDBMerge* merge = doc.GetMergeBinding();
    // The binding starts on record 0, where nothing lies before it.
    EXPECT_FALSE(Enabled(VX_ID_PREVIEW_PREV));
    EXPECT_TRUE(Enabled(VX_ID_PREVIEW_NEXT));
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_NEXT, 0);
    EXPECT_EQ(merge->GetCurrentRecord(), 1);
    // Moving the binding is not enough: the bound object has to be handed the record too, or the
    // preview would draw the old one.
    EXPECT_EQ(shown->record, 1);
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_LAST, 0);
    // The last of three records has the index 2, while the counter checked below counts from 1 and
    // reads 3/3.
    EXPECT_EQ(merge->GetCurrentRecord(), 2);
    EXPECT_FALSE(Enabled(VX_ID_PREVIEW_NEXT));
    CString counter;
    BarItem(VX_ID_PREVIEW_RECORD_TEXT)->GetWindowText(counter);
    EXPECT_EQ(printtest::Utf8(counter), "3/3");
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_PREV, 0);
    EXPECT_EQ(shown->record, 1);

    // Closing: the label view back in its place, on the record it stood on before the preview.
    shown->record = -1;
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    EXPECT_EQ(vx::preview::ActivePreview(frame), nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr);
    EXPECT_EQ(merge->GetCurrentRecord(), 0);
    // The object's note was set to -1 before the close, so the 0 shows that closing applied the
    // record to the object again and did not just reset the binding.
    EXPECT_EQ(shown->record, 0);

    // A second preview starts again after the first closed.
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_NE(vx::preview::ActivePreview(frame), nullptr);
    // The bar has a close command of its own, which must end the preview just as
    // AFX_ID_PREVIEW_CLOSE does.
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_CLOSE_BAR, 0);
    EXPECT_EQ(frame->GetActiveView(), view);
}

// Three conditions must hold together: a print preview, more than one record, and a printer that
// takes more than one copy. The last four cases each drop one of them.
TEST_F(FramedView, RecordButtonsShowOnlyWhereRecordsCanBeStepped)
{
    struct Case {
        const char* what;
        UINT command;
        int records;
        WORD maxCopies;
        BOOL shown;
    } cases[] = {
        {"print preview of three records", ID_FILE_PRINT_PREVIEW, 3, 10, TRUE},
        {"template preview", VX_ID_TEMPLATE_PREVIEW, 3, 10, FALSE},
        {"one record", ID_FILE_PRINT_PREVIEW, 1, 10, FALSE},
        {"printer without copies", ID_FILE_PRINT_PREVIEW, 3, 1, FALSE},
        {"no binding", ID_FILE_PRINT_PREVIEW, 0, 10, FALSE},
    };
    for (const auto& c : cases) {
        // The page lets go of the object before owned frees it; the other way round the list would
        // hold a freed pointer.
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
        // Shown() is false for a missing item too, so this makes sure that a FALSE below means a
        // hidden button.
        ASSERT_NE(BarItem(VX_ID_PREVIEW_FIRST), nullptr) << c.what;
        EXPECT_EQ(Shown(VX_ID_PREVIEW_FIRST), c.shown) << c.what;
        EXPECT_EQ(Shown(VX_ID_PREVIEW_RECORD_TEXT), c.shown) << c.what;
        vx::preview::OnEndPrintPreview(view, preview);
        EXPECT_EQ(frame->GetActiveView(), view) << c.what;
    }
}

// The two flags act independently: 0x4000 turns the template preview on, 0x8000 turns the print
// preview off. With both set, 0xC000, only the template preview is left.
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
        EXPECT_EQ(Enabled(ID_FILE_PRINT_PREVIEW), c.printPreview) << c.flags;
        EXPECT_EQ(Enabled(VX_ID_TEMPLATE_PREVIEW), c.templatePreview) << c.flags;
    }
    // A disabled command starts nothing.
    CVXPrinterAccess::Media(printer).dwMediaFlags = 0x8000;
    // Sent straight to the view, past any greyed menu item, so the command routing itself has to
    // refuse it.
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_EQ(vx::preview::ActivePreview(frame), nullptr);
}

TEST_F(FramedView, TheBarsZoomBoxAndButtonsSetThePreviewZoom)
{
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
    ASSERT_NE(preview, nullptr);
    auto* box = vx::DynamicDowncast<CComboBox>(BarItem(VX_ID_PREVIEW_ZOOM_BOX));
    ASSERT_NE(box, nullptr);
    // Ten steps, actual size and fit; the box shows the preview's zoom.
    ASSERT_EQ(box->GetCount(), 12);
    // Gives the zoom stored with the selected item. No selection gives -100, which cannot be
    // mistaken for the -1 of the fit item. The box is captured by reference, so the lambda follows
    // when box is set to another one.
    auto shownZoom = [&] { return box->GetCurSel() < 0 ? -100 : int(LONG_PTR(box->GetItemData(box->GetCurSel()))); };
    EXPECT_EQ(shownZoom(), 1000);

    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN, 0);
    // One step up from 1000 is 1250; the two steps down that follow pass 1000 and end at 750.
    EXPECT_EQ(vx::PreviewZoom(), 1250);
    EXPECT_EQ(shownZoom(), 1250);
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMOUT, 0);
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMOUT, 0);
    EXPECT_EQ(vx::PreviewZoom(), 750);

    // The box's choice reaches the preview through the frame.
    struct Case {
        int item;
        int zoom;
        BOOL in;
        BOOL out;
    } cases[] = {
        {9, 4000, FALSE, TRUE},
        {0, 250, TRUE, FALSE},
        {3, 1000, TRUE, TRUE},
        {11, -1, FALSE, TRUE}, // fit: the label fills the window, beyond the largest step
    };
    for (const auto& c : cases) {
        box->SetCurSel(c.item);
        // SetCurSel does not notify the parent, so the message a user's choice would cause is
        // built by hand: control id in the low word, notification code in the high word, the box's
        // handle in the other parameter.
        frame->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(VX_ID_PREVIEW_ZOOM_BOX), WORD(CBN_SELCHANGE))),
                           LPARAM(box->GetSafeHwnd()));
        EXPECT_EQ(vx::PreviewZoom(), c.zoom) << c.item;
        // At the largest step, 4000, there is no zooming in, and at the smallest, 250, no zooming
        // out. Item 3 lies between them and allows both.
        EXPECT_EQ(Enabled(AFX_ID_PREVIEW_ZOOMIN), c.in) << c.item;
        EXPECT_EQ(Enabled(AFX_ID_PREVIEW_ZOOMOUT), c.out) << c.item;
    }
    // The zoom is kept for the next preview.
    vx::preview::OnEndPrintPreview(view, preview);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    // The former box went with its bar, so the pointer has to be fetched again from the new one.
    box = vx::DynamicDowncast<CComboBox>(BarItem(VX_ID_PREVIEW_ZOOM_BOX));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(shownZoom(), -1);
}

// The template preview has a transfer button in place of the print button. The unwanted one is
// absent from the bar, not merely hidden, so BarItem is asked and not Shown.
TEST_F(FramedView, TemplatePreviewTransfersWhereThePrintPreviewPrints)
{
    // This flag allows the template preview and leaves the print preview allowed, so both commands
    // can run on the same media.
    CVXPrinterAccess::Media(printer).dwMediaFlags = 0x4000;
    for (UINT command : {ID_FILE_PRINT_PREVIEW, VX_ID_TEMPLATE_PREVIEW}) {
        view->SendMessage(WM_COMMAND, command, 0);
        CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
        ASSERT_NE(preview, nullptr) << command;
        const bool templ = command == VX_ID_TEMPLATE_PREVIEW;
        EXPECT_EQ(BarItem(VX_ID_PREVIEW_PRINT) != nullptr, !templ) << command;
        EXPECT_EQ(BarItem(VX_ID_PREVIEW_TRANSFER) != nullptr, templ) << command;
        vx::preview::OnEndPrintPreview(view, preview);
    }
}

TEST_F(FramedView, PreviewThatCannotStartLeavesTheViewInPlace)
{
    // A bar template the resources lack: nothing of the preview stays behind.
    VxPreviewState state;
    // The failed start has to leave the frame as it was: the same active view, still visible, and
    // no bar.
    EXPECT_FALSE(vx::preview::DoPrintPreviewEx(view, 1, &state, FALSE, 0));
    EXPECT_EQ(vx::preview::ActivePreview(frame), nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr);
    // Without a frame there is no place for a preview.
    CVxView loose;
    // The bar template is a valid one this time and the view was never created in a window, so the
    // missing frame alone makes the start fail.
    EXPECT_FALSE(vx::preview::DoPrintPreviewEx(&loose, VX_IDD_PREVIEW_BAR, &state, FALSE, 0));
}

TEST_F(FramedView, ThePreviewBarIsFreedHoweverThePreviewEnds)
{
    // Closing the frame comes second, since that round destroys the frame and the view that the
    // other one needs.
    for (const bool closeFrame : {false, true}) {
        SCOPED_TRACE(closeFrame);
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
        CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
        ASSERT_NE(preview, nullptr);
        CControlBar* bar = frame->GetControlBar(AFX_IDW_PREVIEW_BAR);
        ASSERT_NE(bar, nullptr);
        // The cast to void* gives the start of the complete object, the address operator delete
        // receives. A base class pointer may point into the middle of the object and would then
        // never match.
        FreedWatch watch(dynamic_cast<void*>(bar));
        if (closeFrame) {
            // The label window closes with its preview open.
            frame->DestroyWindow();
            // Tells TearDown that the frame and its view are gone.
            frame = nullptr;
        } else {
            vx::preview::OnEndPrintPreview(view, preview);
            EXPECT_EQ(frame->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr);
        }
        // Checked right after the end, so the bar must be freed during the call and not at some
        // later time.
        EXPECT_TRUE(watch.Freed());
    }
}

// The zoom becomes 1 only when media kind 10 and option 0x200 come together. Either one alone
// leaves the 1500 that was set.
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
        // Set anew in each round, before the start, because the first case leaves the global zoom
        // at 1.
        vx::PreviewZoom() = 1500;
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
        EXPECT_EQ(vx::PreviewZoom(), c.zoom) << c.what;
        CVxPreviewWnd* preview = vx::preview::ActivePreview(frame);
        ASSERT_NE(preview, nullptr) << c.what;
        vx::preview::OnEndPrintPreview(view, preview);
    }
}

// The label window that holds the database pane: it hears the database document's notices.
class PaneHolder : public CFrameWnd {
public:
    struct Notice {
        LPARAM document;
        int record;
    };
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        // This message is kept for the test and not passed on; the rest is handled by the frame as
        // usual.
        if (message == 0x0C12) {
            // The record is read when the notice arrives, so a notice sent before the record was
            // restored would be caught. Without a binding -2 is noted, which no record has.
            notices.push_back({l, merge ? merge->GetCurrentRecord() : -2});
            return 0;
        }
        return CFrameWnd::WindowProc(message, w, l);
    }
    CDBMerge* merge = nullptr;
    std::vector<Notice> notices;
};

TEST_F(FramedView, ClosingTellsTheDatabaseGridTheRestoredRecord)
{
    CShown* shown = Bind(4);
    CDBMerge* merge = doc.GetMergeBinding();
    // A record other than the first is chosen, so that going back to it differs from a plain reset
    // to 0.
    merge->m_currentRecord = 2;
    // A frame deletes itself with its window.
    auto* holderWnd = new PaneHolder;
    PaneHolder& holder = *holderWnd;
    ASSERT_TRUE(holder.Create(nullptr, u"pane", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
    holder.merge = merge;
    // The document lives on the stack and must not delete itself.
    CDocument database;
    database.m_bAutoDelete = FALSE;
    // The binding sends its notices to this frame.
    merge->m_frame = holderWnd;

    struct Case {
        const char* what;
        CDocument* database;
        size_t notices;
    } cases[] = {
        {"an open database", &database, 1},
        {"no database", nullptr, 0},
    };
    for (const auto& c : cases) {
        holder.notices.clear();
        merge->SetDBDoc(c.database);
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
        ASSERT_NE(vx::preview::ActivePreview(frame), nullptr) << c.what;
        // Moves from record 2 to 0, so the close has something to restore.
        frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_FIRST, 0);
        EXPECT_EQ(shown->record, 0) << c.what;
        frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
        // Back on the record of before the preview, which the grid is told of once it stands there.
        EXPECT_EQ(merge->GetCurrentRecord(), 2) << c.what;
        EXPECT_EQ(shown->record, 2) << c.what;
        // The list was emptied before the database was set, so this count covers the whole round:
        // a further notice from starting or stepping would fail it.
        ASSERT_EQ(holder.notices.size(), c.notices) << c.what;
        if (c.notices) {
            EXPECT_EQ(holder.notices[0].document, reinterpret_cast<LPARAM>(&database));
            EXPECT_EQ(holder.notices[0].record, 2);
        }
    }
    // The binding belongs to the fixture's document and outlives this test, so it must drop the
    // local database and the frame before they go.
    merge->SetDBDoc(nullptr);
    merge->m_frame = nullptr;
    // The frame deletes itself here, after which the reference is no longer valid.
    holder.DestroyWindow();
}

TEST_F(FramedView, BackgroundButtonOffersTheSheetsThemes)
{
    VxBkgrThemeEntry waves{71, u"Hullámok", 0, {}};
    VxBkgrThemeEntry stars{72, u"Csillagok", 0, {}};
    // Both sets get the same themes, so the result does not depend on which of them the sheet
    // draws from.
    vx::BackgroundThemeSet(0) = {waves, stars};
    vx::BackgroundThemeSet(1) = {waves, stars};
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.m_theme = 0;
    std::vector<std::u16string> offered;
    UINT choice = 0;
    // Stands in for the popup menu: it copies the item texts and returns choice as the picked
    // command. It refers to locals of this test, so it has to be removed before they go.
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) {
        offered.clear();
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            WCHAR text[64] = {};
            GetMenuString(menu, UINT(i), text, 64, MF_BYPOSITION);
            offered.emplace_back(text);
        }
        return choice;
    });
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_NE(vx::preview::ActivePreview(frame), nullptr);
    ASSERT_NE(BarItem(VX_ID_PREVIEW_BACKGROUND), nullptr);

    // The second theme of the list (the first item is "normal").
    choice = VX_ID_THEME_ALT_FIRST + 2;
    EXPECT_TRUE(Enabled(VX_ID_PREVIEW_BACKGROUND));
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_BACKGROUND, 0);
    // The menu has the "normal" item and the two themes, which puts the first theme at index 1.
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[1], u"Hullámok");
    EXPECT_EQ(offered[2], u"Csillagok");
    // The sheet stores the theme's id and not its place: offset 2 picks the second theme, whose id
    // is 72.
    EXPECT_EQ(sheet.m_theme, 72);
    // Dismissed: nothing changes.
    choice = 0;
    // A command of 0 is what a menu closed without a choice returns.
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_BACKGROUND, 0);
    EXPECT_EQ(sheet.m_theme, 72);
    // Stamp sheets have no background.
    sheet.m_mediaKind = 10;
    EXPECT_FALSE(Enabled(VX_ID_PREVIEW_BACKGROUND));
    sheet.m_mediaKind = 0;

    // The handler and the theme sets are global, so they are cleared for the tests that follow.
    vx::SetPopupMenuHandler({});
    vx::BackgroundThemeSet(0).clear();
    vx::BackgroundThemeSet(1).clear();
    sheet.m_theme = 0;
}

TEST_F(FramedView, LayoutStyleButtonAppliesTheChosenStyle)
{
    const CString sample(QString::fromUtf8(VxTestPath("VX_SOURCE_DIR")).append("/data/samples/sample.lbx").toStdU16String().c_str());
    struct Case {
        const char* what;
        BOOL chosen;
        CString path;
        bool stepsKept;
    } cases[] = {
        {"a style", TRUE, sample, false},
        {"a style that cannot be read", TRUE, u"/nonexistent/style.lbx", true},
        {"cancelled", FALSE, sample, true},
    };
    for (const auto& c : cases) {
        CVxDoc* asked = nullptr;
        // Replaces the style dialog. The path is filled in even when FALSE is returned, so the
        // cancelled case shows that the answer decides and not the path.
        LayoutStyleEnv().chooseStyle = [&](CVxDoc* d, CString& path) {
            asked = d;
            path = c.path;
            return c.chosen;
        };
        CUndoManager& undo = doc.GetActivePage()->m_undo;
        // Opens an undo step for the change recorded next, so that there is a history the style
        // can wipe out.
        doc.AddUndoStep(404);
        undo.AddToCurrentStep(&doc, &doc.GetActivePage()->m_sheet, VX_UNDO_PAPER);
        const int steps = undo.CountUndoable();
        // The comparison below needs at least one step: with none, a count of 0 would pass as kept
        // even after the history was cleared.
        ASSERT_GT(steps, 0) << c.what;
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
        ASSERT_NE(vx::preview::ActivePreview(frame), nullptr) << c.what;
        frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_LAYOUT_STYLE, 0);
        EXPECT_EQ(asked, &doc) << c.what;
        // Applying a style empties the undo history; an unreadable file or a cancelled dialog must
        // leave it alone.
        EXPECT_EQ(undo.CountUndoable() >= steps, c.stepsKept) << c.what;
        if (!c.stepsKept)
            EXPECT_EQ(undo.CountUndoable(), 0) << c.what;
        vx::preview::OnEndPrintPreview(view, vx::preview::ActivePreview(frame));
    }
    // The hook is global and refers to variables of the loop that no longer exist.
    LayoutStyleEnv().chooseStyle = nullptr;
}

// The profile in the private registry for one test.
class ProfileScope {
public:
    // Remembers the key and the name in use, so the destructor can put them back however the test
    // ends.
    ProfileScope() : company_(vx::CurrentProfile().RegistryKey()), name_(vx::CurrentProfile().ProfileName())
    {
        vx::CurrentProfile().SetRegistryKey(u"VxPreviewBarTest");
        vx::CurrentProfile().SetProfileName(u"VxPreviewBarTest");
    }
    ~ProfileScope()
    {
        vx::CurrentProfile().SetRegistryKey(company_);
        vx::CurrentProfile().SetProfileName(name_);
    }

private:
    std::u16string company_, name_;
};

TEST_F(FramedView, RegisterBoxShowsAndSetsTheAfterPrintFlag)
{
    // Stands before the first write, so the settings below go under the test's own key and not the
    // one in use before.
    ProfileScope profile;
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 2);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_NE(vx::preview::ActivePreview(frame), nullptr);
    auto* check = vx::DynamicDowncast<CButton>(BarItem(VX_ID_PREVIEW_REGISTER));
    ASSERT_NE(check, nullptr);
    // The box shows the lowest bit of the setting. 2 is binary 10, so the bit is clear and the box
    // is empty.
    EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);
    // Other bits of the setting stay as they are.
    check->SetCheck(BST_CHECKED);
    // SetCheck changes only the look of the box, so the command a click would send follows by
    // hand. It sets the lowest bit and keeps the other: 2 becomes 3, and clearing it below gives 2
    // again.
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_REGISTER, 0);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"RegStacker", 0), 3);
    check->SetCheck(BST_UNCHECKED);
    frame->SendMessage(WM_COMMAND, VX_ID_PREVIEW_REGISTER, 0);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"RegStacker", 0), 2);
    // Set elsewhere: the box follows with the next scroll sizes (a zoom change).
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 1);
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN, 0);
    // The setting was written past the box, which learns of it only when the zoom change makes the
    // preview read it again.
    EXPECT_EQ(check->GetCheck(), BST_CHECKED);
    // Values in the private registry outlast the scope, so the flag is put back to 0.
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 0);
}

} // namespace
