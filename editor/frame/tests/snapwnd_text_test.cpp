// The Snap window's text box: typed text turns the action button into printing, and printing
// puts the text into a label of its own that is closed again.
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/frame/snapwnd.h"
#include "vx/ui/doc.h"
#include "vx/view/vxview.h"

#include "editorwindows.h"
#include "samplespooler.h"

#include "vx/base/registry.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/dlg.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

class SnapText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        snap = frame->GetSnapWindow();
        ASSERT_TRUE(snap);
        text = snap->GetDlgItem(int(VX_IDC_SNAP_TEXT));
        ASSERT_TRUE(text);
    }
    void TearDown() override { frametest::CloseEditorWindows(app, frame); }
    void Type(const char16_t* s)
    {
        text->SetWindowText(s);
        snap->SendMessage(WM_COMMAND, WPARAM(MAKELONG(VX_IDC_SNAP_TEXT, EN_CHANGE)), LPARAM(text->GetSafeHwnd()));
    }
    std::string ActionTip() { return snap->GetDlgItem(int(VX_IDC_SNAP_ACTION))->GetWidget()->toolTip().toStdString(); }
    int DocumentCount()
    {
        int n = 0;
        for (CDocTemplate* t : app->m_pDocManager->GetTemplates())
            for (POSITION pos = t->GetFirstDocPosition(); pos; t->GetNextDoc(pos))
                ++n;
        return n;
    }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CAsstDlg* snap = nullptr;
    CWnd* text = nullptr;
};

TEST_F(SnapText, TypedTextSwitchesTheActionButtonToPrinting)
{
    EXPECT_EQ(snap->GetActionTipId(), VX_IDS_SNAP_CAPTURE);
    EXPECT_EQ(ActionTip(), "Képernyőrögzítés");
    Type(u"Címke");
    EXPECT_EQ(snap->GetActionTipId(), VX_IDS_SNAP_PRINT);
    EXPECT_EQ(ActionTip(), "Nyomtatás megkezdése");
    Type(u"");
    EXPECT_EQ(ActionTip(), "Képernyőrögzítés");
}

TEST_F(SnapText, TypedTextBecomesATextOfTheLabel)
{
    app->OnFileNew();
    CVxView* view = frame->GetActiveLabelView();
    ASSERT_TRUE(view);
    Type(u"Kovács Anna");
    CVxObj* obj = snap->AddTypedText(view);
    ASSERT_TRUE(obj);
    EXPECT_TRUE(view->GetVxDoc()->GetObjectList()->Find(obj));
    CString content;
    obj->GetText(content);
    EXPECT_EQ(std::u16string(content.View()), u"Kovács Anna");
}

TEST_F(SnapText, PrintingTypedTextOpensALabelAndClosesItAgain)
{
    const int before = DocumentCount();
    // Without text the button captures the screen instead (snapwnd_drop_test.cpp).
    EXPECT_FALSE(snap->IsPrintingTypedText());
    Type(u"Kovács Anna");
    snap->SendMessage(WM_COMMAND, VX_IDC_SNAP_ACTION, 0);
    EXPECT_TRUE(snap->IsPrintingTypedText());
    EXPECT_EQ(DocumentCount(), before + 1);
    // A second press while it runs opens nothing more.
    snap->SendMessage(WM_COMMAND, VX_IDC_SNAP_ACTION, 0);
    EXPECT_EQ(DocumentCount(), before + 1);
    vx::PumpMessages();
    EXPECT_FALSE(snap->IsPrintingTypedText());
    EXPECT_EQ(DocumentCount(), before);
}

// The printed label gives its number back: the next new label is numbered as if it had not been.
TEST_F(SnapText, PrintingTypedTextLeavesTheNextLabelItsNumber)
{
    auto newTitle = [this] {
        app->OnFileNew();
        CVxView* view = frame->GetActiveLabelView();
        return view ? std::u16string(view->GetVxDoc()->GetTitle().View()) : std::u16string();
    };
    auto number = [](const std::u16string& title) {
        std::size_t i = title.size();
        while (i > 0 && title[i - 1] >= u'0' && title[i - 1] <= u'9')
            --i;
        return std::stoi(std::string(title.begin() + std::ptrdiff_t(i), title.end()));
    };
    const std::u16string first = newTitle();
    ASSERT_FALSE(first.empty());
    Type(u"Kovács Anna");
    snap->SendMessage(WM_COMMAND, VX_IDC_SNAP_ACTION, 0);
    ASSERT_TRUE(snap->IsPrintingTypedText());
    vx::PumpMessages();
    ASSERT_FALSE(snap->IsPrintingTypedText());
    const std::u16string next = newTitle();
    EXPECT_EQ(number(next), number(first) + 1);
}

// The print button prints: the label of the typed text comes with its print dialog, whose OK
// sends its job to the printer.
TEST(SnapPrint, ThePrintButtonSendsTheTypedTextToThePrinter)
{
    vx::test::TempDir tmp;
    vx::SetRegistryRoots(tmp.path() + "/hkcu", tmp.path() + "/hklm");
    frametest::SampleSpooler cups;
    ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
    ASSERT_TRUE(cups.AddQueue("q-l62", "q-l62.ppd"));
    ASSERT_TRUE(cups.SetDefault("q-l62"));
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    CAsstDlg* snap = frame->GetSnapWindow();
    ASSERT_TRUE(snap);
    CWnd* text = snap->GetDlgItem(int(VX_IDC_SNAP_TEXT));
    ASSERT_TRUE(text);
    text->SetWindowText(u"Kovács Anna 42");
    snap->SendMessage(WM_COMMAND, WPARAM(MAKELONG(VX_IDC_SNAP_TEXT, EN_CHANGE)), LPARAM(text->GetSafeHwnd()));
    // The dialog opens once the label's view is ready; its OK is pressed when it shows.
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = w->isVisible() ? dynamic_cast<CDialog*>(CWnd::FromWidget(w)) : nullptr;
            if (!dlg || w->windowTitle() != QStringLiteral("Nyomtatás"))
                continue;
            asked = true;
            answer.stop();
            dlg->SendMessage(WM_COMMAND, IDOK);
            return;
        }
    });
    answer.start(20);
    snap->SendMessage(WM_COMMAND, VX_IDC_SNAP_ACTION, 0);
    vx::PumpMessages();
    EXPECT_TRUE(asked) << "the print dialog came";
    EXPECT_FALSE(snap->IsPrintingTypedText());
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("q-l62")));
    // One label; its text is read back from the job by the journey under a real display.
    const std::string sizes = vx::test::PdfPageSizes(cups.Output("q-l62"));
    EXPECT_NE(sizes.find("Page    1 size:"), std::string::npos) << sizes;
    EXPECT_EQ(sizes.find("Page    2 size:"), std::string::npos) << sizes;
    frametest::CloseEditorWindows(app, frame);
    vx::ResetRegistryRoots();
}

} // namespace
