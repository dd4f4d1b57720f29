// The printing page's print-length correction: its text in the user's number format, what is
// typed or stepped, and that only tape media show it and store it to the page's printer.
#include "fixture.h"
#include "optionsheet.h"

#include "vx/base/locale.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vedoc.h"
#include "vx/launcher/optionpages.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testapp.h"
#include "vx/ui/commctl.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>

#include <functional>
#include <memory>

using namespace vx::launcher;
using launchertest::LauncherTest;
using launchertest::N;

namespace {

class PrintCorrectionTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
        // Hungarian uses a decimal comma, which the expected texts rely on unless a test sets
        // another locale.
        vx::SetUserLocale("hu_HU");
        ASSERT_TRUE(doc_.InitNewDocument(FALSE));
        // Points into doc_, so it is valid only as long as the document.
        sheet_ = &doc_.GetActivePage()->m_sheet;
        // A printer object of its own: only its correction is used here.
        printer_ = own_.get();
        sheet_->SetPrinter(printer_);
    }
    void TearDown() override
    {
        // The locale is shared by the whole program and would otherwise leak into later tests.
        vx::ResetUserLocale();
        LauncherTest::TearDown();
    }
    // Runs the printing page for the document, does what the user does, presses OK and
    // applies it.
    void Run(const std::function<void(COptionPrint&)>& user)
    {
        CUserProfile copy;
        COptionPrint page;
        // The page finds the sheet, its media and its printer through the document, so this comes
        // before showing it.
        page.SetDocument(&doc_);
        page.SetProfile(&copy);
        ASSERT_NO_FATAL_FAILURE(launchertest::ShowPageAndOk(page, [&](CPropertySheet&) { user(page); }));
        // Applied without asking m_bChanged, so even a page left alone writes its correction back
        // and must not alter it.
        page.ApplyToProfile(copy);
    }
    static CString Text(CPropertyPage& page, int id)
    {
        CString s;
        page.GetDlgItemText(id, s);
        return s;
    }
    static void Step(COptionPrint& page, int delta)
    {
        // Builds the notification an up-down sends to its parent before moving, with delta 1 for
        // up and -1 for down, and hands it straight to the page.
        NMUPDOWN change{};
        change.hdr.hwndFrom = page.GetDlgItem(1151)->GetSafeHwnd();
        change.hdr.idFrom = 1151;
        change.hdr.code = UDN_DELTAPOS;
        change.iDelta = delta;
        page.SendMessage(WM_NOTIFY, 1151, LPARAM(&change));
    }
    // Declared before doc_ and therefore destroyed after it, because the document's sheet holds a
    // plain pointer to this printer.
    std::unique_ptr<CVXPrinter> own_ = std::make_unique<CVXPrinter>();
    CVeDoc doc_;
    CLayoutSheet* sheet_ = nullptr;
    CVXPrinter* printer_ = nullptr;
};

} // namespace

TEST_F(PrintCorrectionTest, TextFollowsTheUserNumberFormat)
{
    // The value counts tenths of a percent. Whole percents show no decimals, so 20 is "2 %";
    // others show two, so -5 is "-0,50 %" or "-0.50 %" by locale.
    struct Case {
        const char* locale;
        int tenths;
        const char* shown;
    } cases[] = {{"hu_HU", 20, "2 %"}, {"hu_HU", -5, "-0,50 %"}, {"en_US", -5, "-0.50 %"},
                 {"en_US", 0, "0 %"}, {"en_US", 125, "12.50 %"}, {"hu_HU", -200, "-20 %"}};
    for (const Case& c : cases) {
        vx::SetUserLocale(c.locale);
        EXPECT_EQ(N(FormatLengthCorrection(c.tenths)), c.shown) << c.locale << " " << c.tenths;
        // What is shown reads back as the value.
        EXPECT_EQ(ParseLengthCorrection(FormatLengthCorrection(c.tenths)), c.tenths) << c.locale;
    }
    // Limited to -200 to 200, that is 20 % either way: 25 % would be 250 and becomes 200. 1,25 %
    // is 12.5 tenths and rounds to 13. Text without a number gives 0, and numbers far too large
    // for an int, such as 1e12, must end at the limit.
    struct Typed {
        const char* locale;
        const char16_t* text;
        int tenths;
    } typed[] = {{"hu_HU", u"25", 200},      {"hu_HU", u"-0,5", -5},   {"en_US", u"-0.5 %", -5},
                 {"en_US", u"-300", -200},   {"en_US", u"1e12", 200},  {"en_US", u"-1e300", -200},
                 {"en_US", u"semmi", 0},     {"hu_HU", u"1,25 %", 13}};
    for (const Typed& t : typed) {
        vx::SetUserLocale(t.locale);
        EXPECT_EQ(ParseLengthCorrection(t.text), t.tenths) << N(t.text);
    }
}

TEST_F(PrintCorrectionTest, TapeMediaTakeTheTypedOrSteppedCorrection)
{
    // The media kind for which the page shows the correction.
    sheet_->m_mediaKind = 0;
    printer_->SetLengthAdjustment(-5);
    // An arrow adds ten tenths without going to a whole percent first: -5 becomes 5, not 0. Thirty
    // steps down from -5 would reach -305 and stop at -200.
    struct Case {
        const char* name;
        std::function<void(COptionPrint&)> user;
        LONG stored;
    } cases[] = {
        {"typed 25 % is clamped", [](COptionPrint& p) { p.SetDlgItemText(1150, u"25"); }, 200},
        {"typed with the locale's separator", [](COptionPrint& p) { p.SetDlgItemText(1150, u"-1,5"); }, -15},
        {"a step is a whole percent", [](COptionPrint& p) { Step(p, 1); }, 5},
        {"steps stop at the limit", [](COptionPrint& p) { for (int i = 0; i < 30; ++i) Step(p, -1); }, -200},
        {"left as it was", [](COptionPrint&) {}, -5},
        {"direct output on media that cannot print directly", [](COptionPrint& p) {
             // The test printer has no direct output.
             ASSERT_TRUE(p.m_directRefused);
             p.CheckDlgButton(1141, BST_CHECKED);
             // Checking the box from code sends no click, so the page is told by hand and then
             // updates the correction field.
             p.SendMessage(WM_COMMAND, WPARAM(1141 | (BN_CLICKED << 16)), LPARAM(p.GetDlgItem(1141)));
             EXPECT_FALSE(p.GetDlgItem(1150)->IsWindowEnabled());
             // Direct output takes the correction away, and applying the page stores the 0 in
             // place of -5.
             EXPECT_EQ(N(Text(p, 1150)), "0 %");
         }, 0},
    };
    for (const Case& c : cases) {
        // Every case starts from -5 again, as the one before has stored its own value in the same
        // printer.
        printer_->SetLengthAdjustment(-5);
        Run([&](COptionPrint& page) {
            EXPECT_TRUE(page.GetDlgItem(1150)->IsWindowVisible()) << c.name;
            EXPECT_EQ(N(Text(page, 1150)), "-0,50 %") << c.name;
            c.user(page);
        });
        EXPECT_EQ(printer_->GetLengthAdjustment(), c.stored) << c.name;
    }
}

TEST_F(PrintCorrectionTest, OtherMediaHideTheCorrectionAndKeepIt)
{
    sheet_->m_mediaKind = 2;
    printer_->SetLengthAdjustment(37);
    Run([](COptionPrint& page) {
        for (int id : {1149, 1150, 1151})
            EXPECT_FALSE(page.GetDlgItem(id)->IsWindowVisible()) << id;
        // A control outside the correction is still visible, so the three above are hidden
        // themselves and not just on a hidden page.
        EXPECT_TRUE(page.GetDlgItem(1148)->IsWindowVisible());
        // Would be stored as 50 if the hidden field were read; the printer must keep 37.
        page.SetDlgItemText(1150, u"5");
    });
    EXPECT_EQ(printer_->GetLengthAdjustment(), 37);
}
