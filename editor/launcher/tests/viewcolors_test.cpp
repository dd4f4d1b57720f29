// The display page's colour buttons and background-theme boxes for the active page's sheet.
#include "fixture.h"
#include "optionsheet.h"

#include "vx/document/colorbtn.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/launcher/optionpages.h"
#include "vx/document/userprofile.h"
#include "vx/testing/testapp.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>

#include <functional>

using namespace vx::launcher;
using namespace vx::profile;
using launchertest::LauncherTest;

namespace {

class ViewColorsTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
        ASSERT_TRUE(doc_.InitNewDocument(FALSE));
        sheet_ = &doc_.GetActivePage()->m_sheet;
        saved_ = SheetProfile();
    }
    void TearDown() override
    {
        SheetProfile() = saved_;
        LauncherTest::TearDown();
    }
    // The display page for the document; OK and Apply as the options command does.
    void Run(CUserProfile& copy, const std::function<void(COptionView&)>& user)
    {
        page_ = std::make_unique<COptionView>();
        page_->SetDocument(&doc_);
        page_->SetProfile(&copy);
        ASSERT_NO_FATAL_FAILURE(launchertest::ShowPageAndOk(*page_, [&](CPropertySheet&) { user(*page_); }));
        page_->ApplyToProfile(copy);
    }
    static CColorSelectButton* Button(CWnd& page, int id)
    {
        return dynamic_cast<CColorSelectButton*>(page.GetDlgItem(id));
    }
    CVeDoc doc_;
    CLayoutSheet* sheet_ = nullptr;
    VxSheetProfile saved_;
    std::unique_ptr<COptionView> page_;
};

} // namespace

TEST_F(ViewColorsTest, ColoursGoToTheSheetAndTheWorkspace)
{
    sheet_->m_mediaKind = 2;
    sheet_->SetMonochromeColors(0xFFFFFF, 0x000000, FALSE);
    CUserProfile copy;
    copy.m_settings[kBkgrColor] = 0x999999;
    Run(copy, [](COptionView& page) {
        ASSERT_NE(Button(page, 1064), nullptr);
        EXPECT_EQ(Button(page, 1064)->GetColor(), COLORREF(0xFFFFFF));
        EXPECT_EQ(Button(page, 1066)->GetColor(), COLORREF(0x999999));
        // Not tape media: no theme boxes.
        EXPECT_FALSE(page.GetDlgItem(1067)->IsWindowVisible());
        EXPECT_FALSE(page.GetDlgItem(1068)->IsWindowVisible());
        Button(page, 1064)->SetColor(0x00FFFF);
        Button(page, 1065)->SetColor(0x800000);
        Button(page, 1066)->SetColor(0x404040);
    });
    EXPECT_EQ(sheet_->m_paperColor, COLORREF(0x00FFFF));
    EXPECT_EQ(sheet_->m_inkColor, COLORREF(0x800000));
    EXPECT_EQ(copy.m_settings[kBkgrColor], 0x404040u);
    EXPECT_TRUE(page_->m_bRebuildDisplay);
    // The colour change is one undo step that brings the old colours back.
    CUndoManager& undo = doc_.GetActivePage()->m_undo;
    ASSERT_EQ(undo.CountUndoable(), 1);
    ASSERT_TRUE(undo.Undo(1));
    EXPECT_EQ(doc_.GetActivePage()->m_sheet.m_paperColor, COLORREF(0xFFFFFF));
    EXPECT_EQ(doc_.GetActivePage()->m_sheet.m_inkColor, COLORREF(0x000000));
}

TEST_F(ViewColorsTest, UnchangedColoursLeaveNothingToRedrawOrUndo)
{
    sheet_->m_mediaKind = 2;
    CUserProfile copy;
    copy.m_settings[kBkgrColor] = 0x999999;
    Run(copy, [](COptionView&) {});
    EXPECT_FALSE(page_->m_bRebuildDisplay);
    EXPECT_EQ(doc_.GetActivePage()->m_undo.CountUndoable(), 0);
}

TEST_F(ViewColorsTest, TapeMediaSwitchTheBackgroundTheme)
{
    struct Case {
        BOOL theme, preview;     // before
        bool checkTheme, checkPreview;
    } cases[] = {{TRUE, FALSE, false, true}, {FALSE, TRUE, true, false}, {TRUE, TRUE, true, true}};
    for (const Case& c : cases) {
        sheet_->m_mediaKind = 0;
        SheetProfile().showTheme = c.theme;
        SheetProfile().showThemePreview = c.preview;
        CUserProfile copy;
        Run(copy, [&](COptionView& page) {
            EXPECT_TRUE(page.GetDlgItem(1067)->IsWindowVisible());
            EXPECT_EQ(page.IsDlgButtonChecked(1067) == BST_CHECKED, c.theme != FALSE);
            EXPECT_EQ(page.IsDlgButtonChecked(1068) == BST_CHECKED, c.preview != FALSE);
            page.CheckDlgButton(1067, c.checkTheme ? BST_CHECKED : BST_UNCHECKED);
            page.CheckDlgButton(1068, c.checkPreview ? BST_CHECKED : BST_UNCHECKED);
        });
        EXPECT_EQ(SheetProfile().showTheme != FALSE, c.checkTheme);
        EXPECT_EQ(SheetProfile().showThemePreview != FALSE, c.checkPreview);
        EXPECT_EQ(page_->m_bRebuildDisplay != FALSE, (c.theme != FALSE) != c.checkTheme || (c.preview != FALSE) != c.checkPreview);
    }
}
