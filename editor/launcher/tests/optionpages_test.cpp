// The option pages on a sheet run offscreen: what OK stores, and that a page never shown keeps
// every value.
#include "fixture.h"
#include "optionsheet.h"

#include "vx/dbwindow/dbgrid.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/commctl.h"
#include "vx/ui/fontdlg.h"

#include "vx/document/layoutsheet.h"
#include "vx/launcher/optionpages.h"
#include "vx/document/userprofile.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vx::launcher;
using namespace vx::profile;
using launchertest::LauncherTest;
using launchertest::N;
using launchertest::W;

namespace {

// Holds the pages outside the sheet, so a test can still read their flags after RunSheet has
// closed and destroyed the sheet.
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
        // The position in this list is the sheet's page index, the start argument and the index
        // tests use on pages_: 1 is editing, 4 the folders, 7 printing. New objects each run, so
        // no flag or field carries over from an earlier sheet.
        pages_ = {std::make_shared<COptionGeneral>(), std::make_shared<COptionEdit>(), std::make_shared<COptionView>(),
                  std::make_shared<COptionAddin>(), std::make_shared<COptionPath>(),
                  std::make_shared<COptionImport>(), std::make_shared<COptionDatabase>(),
                  std::make_shared<COptionPrint>()};
        CPropertySheet sheet(u"Opciók");
        for (auto& p : pages_) {
            // Every page works on the same copy, so pages applied one after another add up in it.
            p->SetProfile(&copy);
            sheet.AddPage(p.get());
        }
        sheet.SetActivePage(start);
        // A zero timer fires only once DoModal runs its event loop, so the script finds the sheet
        // up. Capturing by reference is sound because DoModal does not return before IDOK has been
        // sent.
        QTimer::singleShot(0, [&] {
            user(sheet);
            sheet.SendMessage(WM_COMMAND, IDOK);
        });
        // A failure here leaves RunSheet only; the calling test goes on to its own checks.
        ASSERT_EQ(sheet.DoModal(), IDOK);
        // The scripts don't set m_bChanged themselves. A page that was shown has to come out of OK
        // with it set, and a page never shown must not, or its untouched fields would overwrite
        // stored values.
        for (auto& p : pages_)
            if (p->m_bChanged)
                p->ApplyToProfile(copy);
    }
    std::vector<std::shared_ptr<CVxOptionPage>> pages_;
};

} // namespace

TEST_F(OptionPagesTest, GridWidthIsClampedAndPagesNeverShownKeepTheirValues)
{
    // Typed in points, stored in tenths of a point and held to 5 to 360. 0.1 pt is 1 and rises to
    // 5; 50 pt is 500 and falls to 360; "2 pt" shows that the unit may be typed too.
    struct Case {
        const char16_t* typed;
        DWORD stored;
    } cases[] = {{u"0.1", 5}, {u"50", 360}, {u"3", 30}, {u"2 pt", 20}};
    for (const Case& c : cases) {
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"TemplatePath", u"/styles/a.lbx");
        vx::CurrentProfile().WriteProfileStringW(u"Path", u"URL", u"http://kept.example/");
        // Two numbers on purpose: the import page writes seven when it is applied, so an unchanged
        // "2,1," shows that it was not.
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"FormatOrder", u"2,1,");
        CUserProfile copy;
        copy.m_settings[kGridWidth] = 20;
        copy.m_settings[kStartAction] = 0;
        // Bits that the view and database pages edit; the check below wants them back untouched.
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
        // The field shows the style's bare name: /styles/a.lbx appears as "a", without folder and
        // extension.
        EXPECT_EQ(launchertest::N(CString([&] {
                      CString s;
                      page->GetDlgItemText(1022, s);
                      return s;
                  }())),
                  "a");
        // With start action 2 the control is enabled; choosing the most recent layout must disable
        // it at once, before OK.
        EXPECT_TRUE(page->GetDlgItem(1023)->IsWindowEnabled());
        // Row 2 is "open the most recent layout" (4).
        page->GetDlgItem(1020)->SendMessage(CB_SETCURSEL, 2);
        // CB_SETCURSEL does not notify the parent, so the page would not learn of the new row. The
        // message is sent by hand, with the control id in the low word and the notification code
        // in the high word.
        page->SendMessage(WM_COMMAND, WPARAM(1020 | (CBN_SELCHANGE << 16)), LPARAM(page->GetDlgItem(1020)));
        EXPECT_FALSE(page->GetDlgItem(1023)->IsWindowEnabled());
    });
    // The row is translated, not stored as it is: row 2 becomes value 4.
    EXPECT_EQ(copy.m_settings[kStartAction], 4u);
    // The default "-" tells an entry stored as empty from one that is absent, which would read
    // back as "-".
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"TemplatePath", u"-"), u"");
}

TEST_F(OptionPagesTest, AttributeIconBoxClearsBothIconBits)
{
    CUserProfile copy;
    // 0x4041F less 0x40415 is 0x0A, so the one box stands for bits 0x02 and 0x08. Bit 0x04 between
    // them and the higher bits must survive.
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
        // The cast holds because page 4 of the list in RunSheet is the folder page.
        auto* page = static_cast<COptionPath*>(sheet.GetActivePage());
        EXPECT_EQ(int(page->GetDlgItem(1120)->SendMessage(LB_GETCOUNT)), 6);
        // Sets the folder directly, so no folder dialog has to be answered.
        page->SetFolder(kFolderImage, W(Path("pictures")));
        page->SetDlgItemText(1123, u"http://new.example/");
    });
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Path", u"Image", u""), vx::FromUtf8(Path("pictures")));
    // A folder the user did not choose gets no entry: the default "-" comes back.
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Path", u"Layout", u"-"), u"-");
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Path", u"URL", u""), u"http://new.example/");
}

TEST_F(OptionPagesTest, ImportPageOffersTwoPlacesAndWritesTheFormatOrder)
{
    // Three entries on purpose. Writing pads the list with zeros to seven numbers, and the minus
    // sign of -1 is kept.
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"FormatOrder", u"3,-1,2,");
    CUserProfile copy;
    copy.m_settings[kInsertPos] = 0;
    RunSheet(copy, 5, [](CPropertySheet& sheet) {
        CWnd* place = sheet.GetActivePage()->GetDlgItem(1087);
        EXPECT_EQ(int(place->SendMessage(CB_GETCOUNT)), 2);
        // Here the row number itself is the stored value, unlike the start action on the general
        // page.
        place->SendMessage(CB_SETCURSEL, 1);
    });
    EXPECT_EQ(copy.m_settings[kInsertPos], 1u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"FormatOrder", u""), u"3,-1,2,0,0,0,0,");
}

TEST_F(OptionPagesTest, DatabasePageSetsTheFieldDisplayAndTheFormatBytes)
{
    CUserProfile copy;
    // Bit 0x10 is set, which shows as box 1100 being checked. Moving the choice to 1101 clears
    // just that bit and gives 0x4040A.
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
    // The 2 in bits 16 to 23 is the row chosen in the combo, and the 1 in bits 24 to 31 a ticked
    // box. The two low bytes stay 0.
    EXPECT_EQ(copy.m_settings[kDBFormat], 0x01020000u);
}

TEST_F(OptionPagesTest, PrintPageResetAndTheUsersDirectChoice)
{
    // SheetProfile() is shared by the whole program, so the test keeps its values and puts them
    // back at the end.
    const VxSheetProfile saved = SheetProfile();
    // Values that differ from the reset's 1024 and 512, so the checks below can't pass without the
    // button having worked.
    SheetProfile().xBand = 2048;
    SheetProfile().yBand = 256;
    SheetProfile().directPrint = 1;
    CUserProfile copy;
    RunSheet(copy, 7, [](CPropertySheet& sheet) {
        CPropertyPage* page = sheet.GetActivePage();
        // Direct printing starts switched on and keeps this control disabled; the reset switches
        // it off, which enables the control again.
        EXPECT_FALSE(page->GetDlgItem(1143)->IsWindowEnabled());
        page->SendMessage(WM_COMMAND, WPARAM(1148 | (BN_CLICKED << 16)), LPARAM(page->GetDlgItem(1148)));
        EXPECT_TRUE(page->GetDlgItem(1143)->IsWindowEnabled());
    });
    EXPECT_EQ(SheetProfile().xBand, 1024);
    EXPECT_EQ(SheetProfile().yBand, 512);
    // Not plain 0: bit 28 is set while the low bit, which was on at the start, is off.
    EXPECT_EQ(SheetProfile().directPrint, 0x10000000u);
    // Reached even when RunSheet fails, since its assertion returns only from RunSheet.
    SheetProfile() = saved;
}

TEST(OptionFormatOrder, ParseAndWrite)
{
    // An order has eight slots, of which at most seven are read, so the eighth stays 0 even for
    // nine numbers. An empty text or a leading 0 gives the default 1 to 7, while a short list such
    // as "2,1," is kept and filled with zeros.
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
    // Writes the first seven slots, each followed by a comma, and leaves out the eighth.
    EXPECT_EQ(N(FormatImportFormatOrder({1, -2, 3, 4, 5, 6, 7, 0})), "1,-2,3,4,5,6,7,");
}

TEST(OptionRegistration, RowsGiveTheRegStackerBits)
{
    // Row n gives bit n: the third row alone is 4, the first two together 1 + 2 = 3.
    EXPECT_EQ(RegStackerFromRows({false, false, true}), 4u);
    EXPECT_EQ(RegStackerFromRows({true, true, false}), 3u);
    EXPECT_EQ(RegStackerFromRows({false, false, false}), 0u);
}

namespace {

// Presses an arrow of the up-down: +1 the upper, -1 the lower.
void Press(CWnd& page, int spin, int arrow)
{
    // The two buttons are child widgets of the up-down, found by their Qt object names "up" and
    // "down".
    QWidget* w = page.GetDlgItem(spin)->GetWidget();
    auto* button = w->findChild<QToolButton*>(arrow > 0 ? QStringLiteral("up") : QStringLiteral("down"));
    // Returns from Press before the null button is used; the caller's ASSERT_NO_FATAL_FAILURE then
    // stops the test.
    ASSERT_NE(button, nullptr);
    button->click();
}

} // namespace

TEST_F(OptionPagesTest, UpDownsStepTheLengthsByWholePointsWithinTheirRange)
{
    // Tenths of a point. An arrow goes to the next whole point rather than adding 10, so 25
    // becomes 30 and not 35. The range wins over whole points: 5 stays 5 on the way down, and 355
    // stops at 360.
    struct Case {
        int start;
        std::vector<int> presses;
        int stepped;
    } cases[] = {
        {20, {+1}, 30}, {25, {+1}, 30}, {20, {-1}, 10}, {5, {-1}, 5}, {355, {+1}, 360}, {20, {+1, +1, -1}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The grid width of the editing page and the smallest text size of the import page.
        CUserProfile copy;
        copy.m_settings[kGrid] = 1;
        copy.m_settings[kGridWidth] = DWORD(c.start);
        COptionEdit edit;
        edit.SetProfile(&copy);
        // A failed assertion inside the helper or Press returns only from that function, so this
        // macro is needed to end the test.
        ASSERT_NO_FATAL_FAILURE(launchertest::ShowPageAndOk(edit, [&](CPropertySheet&) {
            for (int arrow : c.presses)
                Press(edit, 1051, arrow);
            CString shown;
            edit.GetDlgItemText(1050, shown);
            EXPECT_EQ(N(shown), N(FormatPoints(c.stepped)));
            // The up-down counts in the stored tenths, while the field beside it shows points.
            EXPECT_EQ(static_cast<CSpinButtonCtrl*>(edit.GetDlgItem(1051))->GetPos32(), c.stepped);
        }));
        // The helper presses OK but does not apply the page, so the profile copy changes only
        // here.
        edit.ApplyToProfile(copy);
        EXPECT_EQ(copy.m_settings[kGridWidth], DWORD(c.stepped));

        COptionImport import;
        import.SetProfile(&copy);
        import.m_minimumPoint = c.start;
        ASSERT_NO_FATAL_FAILURE(launchertest::ShowPageAndOk(import, [&](CPropertySheet&) {
            for (int arrow : c.presses)
                Press(import, 1082, arrow);
            CString shown;
            import.GetDlgItemText(1081, shown);
            EXPECT_EQ(N(shown), N(FormatPoints(c.stepped)));
        }));
        // OK alone has put the field's value into the member; ApplyToProfile is not called for
        // this page.
        EXPECT_EQ(import.m_minimumPoint, c.stepped);
    }
}

TEST_F(OptionPagesTest, DatabasePageChoosesTheGridFontAndTheGridTakesIt)
{
    auto& profile = vx::CurrentProfile();
    profile.WriteProfileStringW(u"Database\\Font", u"Name", u"DejaVu Sans");
    profile.WriteProfileInt(u"Database\\Font", u"Size", 10);
    profile.WriteProfileInt(u"Database\\Font", u"Weight", FW_NORMAL);
    // Zeroed first, so the copied face name is followed by a terminating zero.
    LOGFONTW chosen{};
    const std::u16string face = u"Liberation Serif";
    std::copy(face.begin(), face.end(), chosen.lfFaceName);
    chosen.lfHeight = -16; // 12 points on the screen
    chosen.lfWeight = FW_BOLD;
    chosen.lfItalic = 1;
    // One answer for each press of the font button, taken in order: first Cancel, then OK, both
    // carrying the same font. Only the second may change the page.
    vx::ScriptFontDialogs({vx::FontDialogAnswer{IDCANCEL, chosen}, vx::FontDialogAnswer{IDOK, chosen}});
    CUserProfile copy;
    RunSheet(copy, 6, [](CPropertySheet& sheet) {
        CPropertyPage* page = sheet.GetActivePage();
        auto sample = [page] {
            CString text;
            page->GetDlgItemText(1106, text);
            return N(text);
        };
        // A copy of the widget's font, since the sample box itself changes with the choice.
        const QFont before = page->GetDlgItem(1106)->GetWidget()->font();
        EXPECT_EQ(sample(), "DejaVu Sans  10 pt.");
        EXPECT_EQ(before.family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(before.pointSize(), 10);
        // Cancel keeps the font; OK takes the dialog's, back in points.
        for (int press = 0; press < 2; ++press)
            page->SendMessage(WM_COMMAND, WPARAM(1107 | (BN_CLICKED << 16)), LPARAM(page->GetDlgItem(1107)));
        // The dialog's 16 pixels are 16 * 72 / 96 = 12 points.
        EXPECT_EQ(sample(), "Liberation Serif  12 pt.");
        const QFont after = page->GetDlgItem(1106)->GetWidget()->font();
        EXPECT_EQ(after.family(), QStringLiteral("Liberation Serif"));
        EXPECT_EQ(after.pointSize(), 12);
        EXPECT_TRUE(after.bold());
        EXPECT_TRUE(after.italic());
    });
    // Withdraws the scripted answers, so they can't reach a later test.
    vx::ScriptFontDialogs({}, false);
    // The font goes to the profile's Database\Font section when RunSheet applies the page; the
    // grid below has no other link to this page.
    EXPECT_EQ(N(CString(profile.GetProfileStringW(u"Database\\Font", u"Name", u""))), "Liberation Serif");
    EXPECT_EQ(profile.GetProfileIntW(u"Database\\Font", u"Size", 0), 12u);
    EXPECT_EQ(profile.GetProfileIntW(u"Database\\Font", u"Weight", 0), UINT(FW_BOLD));
    EXPECT_EQ(profile.GetProfileIntW(u"Database\\Font", u"Italic", 0), 1u);

    // A grid made now shows its cells in that font.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    CDBGrid grid;
    // Created after the font was stored, because the point is what a new grid picks up from the
    // profile.
    ASSERT_TRUE(grid.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, IDC_DB_GRID));
    const QFont cells = grid.GetWidget()->font();
    EXPECT_EQ(cells.family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(cells.pointSize(), 12);
    EXPECT_TRUE(cells.bold());
    EXPECT_TRUE(cells.italic());
    // The grid's font record keeps the height as positive points, not the dialog's -16 pixels.
    EXPECT_EQ(grid.GetGridFont().lfHeight, 12);
    grid.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(OptionPagesTest, DatabaseFontDialogStartsFromThePagesFont)
{
    auto& profile = vx::CurrentProfile();
    profile.WriteProfileStringW(u"Database\\Font", u"Name", u"DejaVu Serif");
    profile.WriteProfileInt(u"Database\\Font", u"Size", 18);
    // The answer's font is empty and the dialog is cancelled: what counts is the font the page
    // handed to the dialog, which the record holds.
    vx::ScriptFontDialogs({vx::FontDialogAnswer{IDCANCEL, {}}});
    CUserProfile copy;
    RunSheet(copy, 6, [](CPropertySheet& sheet) {
        CPropertyPage* page = sheet.GetActivePage();
        CString text;
        page->GetDlgItemText(1106, text);
        EXPECT_EQ(N(text), "DejaVu Serif  18 pt.");
        // A large font shows at 12 points so that it fits the box.
        EXPECT_EQ(page->GetDlgItem(1106)->GetWidget()->font().pointSize(), 12);
        page->SendMessage(WM_COMMAND, WPARAM(1107 | (BN_CLICKED << 16)), LPARAM(page->GetDlgItem(1107)));
    });
    const auto record = vx::FontDialogRecord();
    vx::ScriptFontDialogs({}, false);
    // Must stop the test on failure, because record[0] is read next.
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(std::u16string(record[0].font.lfFaceName), u"DejaVu Serif");
    // 18 * 96 / 72 = 24; a negative height in a LOGFONT means character height rather than cell
    // height.
    EXPECT_EQ(record[0].font.lfHeight, -24); // 18 points at 96 pixels per inch
    // CF_INITTOLOGFONTSTRUCT makes the dialog start from the font passed in; without it the page's
    // font would be ignored.
    EXPECT_EQ(record[0].flags, CF_SCREENFONTS | CF_NOVERTFONTS | CF_INITTOLOGFONTSTRUCT);
    // Cancelled: the font written back is the one read.
    EXPECT_EQ(profile.GetProfileIntW(u"Database\\Font", u"Size", 0), 18u);
}

TEST_F(OptionPagesTest, DatabaseGridFontWithoutANameIsTheStockFontInPoints)
{
    LOGFONTW stock{};
    CGdiObject::GetStockObject(DEFAULT_GUI_FONT)->GetObject(sizeof(LOGFONTW), &stock);
    LOGFONTW font{};
    // No font name has been written in this test, so loading has to fall back to the stock font.
    LoadDatabaseGridFont(font);
    EXPECT_EQ(std::u16string(font.lfFaceName), std::u16string(stock.lfFaceName));
    // The stock height is in pixels and may be negative, hence the absolute value; MulDiv rounds
    // to the nearest point, so 11 pixels give 8.
    EXPECT_EQ(font.lfHeight, MulDiv(std::abs(int(stock.lfHeight)), 72, 96));
    EXPECT_GT(font.lfHeight, 0);
    // Written and read back field by field.
    LOGFONTW saved{};
    const std::u16string face = u"DejaVu Sans Mono";
    std::copy(face.begin(), face.end(), saved.lfFaceName);
    // Already in points: saving and loading pass the height through without converting it.
    saved.lfHeight = 11;
    saved.lfWidth = 3;
    saved.lfWeight = FW_BOLD;
    saved.lfItalic = 1;
    saved.lfUnderline = 1;
    saved.lfStrikeOut = 1;
    saved.lfCharSet = 238;
    SaveDatabaseGridFont(saved);
    // Starts from zeros, so every value checked below must have come from the profile.
    LOGFONTW read{};
    LoadDatabaseGridFont(read);
    EXPECT_EQ(std::u16string(read.lfFaceName), face);
    EXPECT_EQ(read.lfHeight, 11);
    EXPECT_EQ(read.lfWidth, 3);
    EXPECT_EQ(read.lfWeight, FW_BOLD);
    EXPECT_EQ(read.lfItalic, 1);
    EXPECT_EQ(read.lfUnderline, 1);
    EXPECT_EQ(read.lfStrikeOut, 1);
    EXPECT_EQ(read.lfCharSet, 238);
}
