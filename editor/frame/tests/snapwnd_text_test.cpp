// The Snap window's text box: typed text turns the action button into printing, and printing
// puts the text into a label of its own that is closed again.
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/frame/snapwnd.h"
#include "vx/ui/doc.h"
#include "vx/view/vxview.h"

#include "editorwindows.h"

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

} // namespace
