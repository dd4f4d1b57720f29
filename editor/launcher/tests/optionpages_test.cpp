// The option pages on a sheet run offscreen: what OK stores, and that a page never shown keeps
// every value.
#include "fixture.h"

#include "vx/document/layoutsheet.h"
#include "vx/launcher/optionpages.h"
#include "vx/launcher/userprofile.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>

#include <functional>
#include <memory>

using namespace vx::launcher;
using launchertest::LauncherTest;
using launchertest::N;
using launchertest::W;

namespace {

class OptionPagesTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
    }

    // Runs the sheet on the pages with the profile copy, does what the user does, presses OK
    // and applies the pages that were shown, as the options command does.
    void RunSheet(CUserProfile& copy, int start, const std::function<void(CPropertySheet&)>& user)
    {
        pages_ = {std::make_shared<COptionGeneral>(), std::make_shared<COptionEdit>(), std::make_shared<COptionView>(),
                  std::make_shared<COptionAddin>(), std::make_shared<COptionPath>(),
                  std::make_shared<COptionImport>(), std::make_shared<COptionDatabase>(),
                  std::make_shared<COptionPrint>()};
        CPropertySheet sheet(u"Opciók");
        for (auto& p : pages_) {
            p->SetProfile(&copy);
            sheet.AddPage(p.get());
        }
        sheet.SetActivePage(start);
        QTimer::singleShot(0, [&] {
            user(sheet);
            sheet.SendMessage(WM_COMMAND, IDOK);
        });
        ASSERT_EQ(sheet.DoModal(), IDOK);
        for (auto& p : pages_)
            if (p->m_bChanged)
                p->ApplyToProfile(copy);
    }
    std::vector<std::shared_ptr<CVxOptionPage>> pages_;
};

} // namespace

TEST_F(OptionPagesTest, GridWidthIsClampedAndPagesNeverShownKeepTheirValues)
{
    struct Case {
        const char16_t* typed;
        DWORD stored;
    } cases[] = {{u"0.1", 5}, {u"50", 360}, {u"3", 30}, {u"2 pt", 20}};
    for (const Case& c : cases) {
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"TemplatePath", u"/styles/a.lbx");
        vx::CurrentProfile().WriteProfileStringW(u"Path", u"URL", u"http://kept.example/");
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"FormatOrder", u"2,1,");
        CUserProfile copy;
        copy.m_settings[kGridWidth] = 20;
        copy.m_settings[kStartAction] = 0;
        copy.m_settings[kDrawObject] = 0x4040F;
        RunSheet(copy, 1, [&](CPropertySheet& sheet) {
            sheet.GetActivePage()->SetDlgItemText(1050, c.typed);
        });
        EXPECT_EQ(copy.m_settings[kGridWidth], c.stored) << N(c.typed);
        EXPECT_TRUE(pages_[1]->IsShown());
        EXPECT_FALSE(pages_[0]->IsShown());
        // The general page would empty the style path; the paths page would write the URL.
        EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"TemplatePath", u""), u"/styles/a.lbx");
        EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Path", u"URL", u""), u"http://kept.example/");
        EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"FormatOrder", u""), u"2,1,");
        EXPECT_EQ(copy.m_settings[kDrawObject], 0x4040Fu);
    }
}

TEST_F(OptionPagesTest, GeneralPageStoresTheStartActionAndForgetsTheStyle)
{
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"TemplatePath", u"/styles/a.lbx");
    CUserProfile copy;
    copy.m_settings[kStartAction] = 2;
    RunSheet(copy, 0, [](CPropertySheet& sheet) {
        CPropertyPage* page = sheet.GetActivePage();
        EXPECT_EQ(launchertest::N(CString([&] {
                      CString s;
                      page->GetDlgItemText(1022, s);
                      return s;
                  }())),
                  "a");
        EXPECT_TRUE(page->GetDlgItem(1023)->IsWindowEnabled());
        // Row 2 is "open the most recent layout" (4).
        page->GetDlgItem(1020)->SendMessage(CB_SETCURSEL, 2);
        page->SendMessage(WM_COMMAND, WPARAM(1020 | (CBN_SELCHANGE << 16)), LPARAM(page->GetDlgItem(1020)));
        EXPECT_FALSE(page->GetDlgItem(1023)->IsWindowEnabled());
    });
    EXPECT_EQ(copy.m_settings[kStartAction], 4u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"TemplatePath", u"-"), u"");
}

TEST_F(OptionPagesTest, AttributeIconBoxClearsBothIconBits)
{
    CUserProfile copy;
    copy.m_settings[kDrawObject] = 0x4041F;
    RunSheet(copy, 2, [](CPropertySheet& sheet) {
        sheet.GetActivePage()->CheckDlgButton(1061, BST_UNCHECKED);
    });
    EXPECT_EQ(copy.m_settings[kDrawObject], 0x40415u);
    EXPECT_TRUE(pages_[2]->m_bRebuildDisplay);
}

TEST_F(OptionPagesTest, PathPageStoresChosenFoldersAndTheAddress)
{
    CUserProfile copy;
    RunSheet(copy, 4, [&](CPropertySheet& sheet) {
        auto* page = static_cast<COptionPath*>(sheet.GetActivePage());
        EXPECT_EQ(int(page->GetDlgItem(1120)->SendMessage(LB_GETCOUNT)), 6);
        page->SetFolder(kFolderImage, W(Path("pictures")));
        page->SetDlgItemText(1123, u"http://new.example/");
    });
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Path", u"Image", u""), vx::FromUtf8(Path("pictures")));
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Path", u"Layout", u"-"), u"-");
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Path", u"URL", u""), u"http://new.example/");
}

TEST_F(OptionPagesTest, ImportPageOffersTwoPlacesAndWritesTheFormatOrder)
{
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"FormatOrder", u"3,-1,2,");
    CUserProfile copy;
    copy.m_settings[kInsertPos] = 0;
    RunSheet(copy, 5, [](CPropertySheet& sheet) {
        CWnd* place = sheet.GetActivePage()->GetDlgItem(1087);
        EXPECT_EQ(int(place->SendMessage(CB_GETCOUNT)), 2);
        place->SendMessage(CB_SETCURSEL, 1);
    });
    EXPECT_EQ(copy.m_settings[kInsertPos], 1u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"FormatOrder", u""), u"3,-1,2,0,0,0,0,");
}

TEST_F(OptionPagesTest, DatabasePageSetsTheFieldDisplayAndTheFormatBytes)
{
    CUserProfile copy;
    copy.m_settings[kDrawObject] = 0x4041A;
    copy.m_settings[kDBFormat] = 0x00000000;
    RunSheet(copy, 6, [](CPropertySheet& sheet) {
        CPropertyPage* page = sheet.GetActivePage();
        EXPECT_EQ(page->IsDlgButtonChecked(1100), UINT(BST_CHECKED));
        EXPECT_EQ(int(page->GetDlgItem(1104)->SendMessage(CB_GETCOUNT)), 3);
        page->CheckDlgButton(1100, BST_UNCHECKED);
        page->CheckDlgButton(1101, BST_CHECKED);
        page->GetDlgItem(1104)->SendMessage(CB_SETCURSEL, 2);
        page->CheckDlgButton(1105, BST_CHECKED);
    });
    EXPECT_EQ(copy.m_settings[kDrawObject], 0x4040Au);
    EXPECT_EQ(copy.m_settings[kDBFormat], 0x01020000u);
}

TEST_F(OptionPagesTest, PrintPageResetAndTheUsersDirectChoice)
{
    const VxSheetProfile saved = SheetProfile();
    SheetProfile().xBand = 2048;
    SheetProfile().yBand = 256;
    SheetProfile().directPrint = 1;
    CUserProfile copy;
    RunSheet(copy, 7, [](CPropertySheet& sheet) {
        CPropertyPage* page = sheet.GetActivePage();
        EXPECT_FALSE(page->GetDlgItem(1143)->IsWindowEnabled());
        page->SendMessage(WM_COMMAND, WPARAM(1148 | (BN_CLICKED << 16)), LPARAM(page->GetDlgItem(1148)));
        EXPECT_TRUE(page->GetDlgItem(1143)->IsWindowEnabled());
    });
    EXPECT_EQ(SheetProfile().xBand, 1024);
    EXPECT_EQ(SheetProfile().yBand, 512);
    EXPECT_EQ(SheetProfile().directPrint, 0x10000000u);
    SheetProfile() = saved;
}

TEST(OptionFormatOrder, ParseAndWrite)
{
    struct Case {
        const char16_t* text;
        FormatOrder order;
    } cases[] = {
        {u"", {1, 2, 3, 4, 5, 6, 7, 0}},
        {u"0,2,3,", {1, 2, 3, 4, 5, 6, 7, 0}},
        {u"7,-6,5,4,3,2,1,", {7, -6, 5, 4, 3, 2, 1, 0}},
        {u"1,2,3,4,5,6,7,8,9,", {1, 2, 3, 4, 5, 6, 7, 0}},
        {u"2,1,", {2, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseImportFormatOrder(c.text), c.order) << N(c.text);
    EXPECT_EQ(N(FormatImportFormatOrder({1, -2, 3, 4, 5, 6, 7, 0})), "1,-2,3,4,5,6,7,");
}

TEST(OptionRegistration, RowsGiveTheRegStackerBits)
{
    EXPECT_EQ(RegStackerFromRows({false, false, true}), 4u);
    EXPECT_EQ(RegStackerFromRows({true, true, false}), 3u);
    EXPECT_EQ(RegStackerFromRows({false, false, false}), 0u);
}
