// The paper pages: the change codes each control posts to the view, the typed length and
// margin that commit after a pause or on leaving the field, and what bad input leaves.
#include "pbpagekit.h"

#include "vx/document/unitconv.h"
#include "vx/frame/pbpaper.h"

#include <functional>

namespace {

using pbtest::Sent;

// Checks which messages the paper pages post to the view and what they show of a paper. The
// fixture binds the active page's paper to a sample printer; a page created on the host window
// then shows that paper, and tests drive its controls with the notifications a real control would
// send. The recording view only notes what arrives, so the paper itself stays as the test set it,
// and Taken returns the notes for comparison. The paper has to be ready before CreatePage, and
// typed text is timed with a fake clock.
class PaperPage : public pbtest::PageTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
        // The page shows lengths in the display unit and the tests compute theirs with conv, so
        // both are set to millimetres.
        SetDisplayUnit(VX_UNIT_MM);
        conv.Set(VX_UNIT_MM, 720);
    }
    // A tape paper 1440 long (2 inches), margins 72, portrait, automatic length off.
    void TapePaper()
    {
        BindPrinter(0, {{257, u"12mm"}, {258, u"24mm"}});
        CLayoutSheet& p = Paper();
        // These fields are set after BindPrinter has attached the printer, so the test's values
        // are the ones that stand.
        p.m_autoLength = FALSE;
        p.m_height = 1440;
        // At 720 units to the inch, 72 at top and bottom is a tenth of an inch, or 2.54 mm.
        p.m_margins = RECT{0, 72, 0, 72};
        p.m_orientation = 1;
        p.m_format = 257;
    }
    CUnitConv conv;
};

constexpr UINT kPaper = PBM_PAPER;

TEST_F(PaperPage, EachControlPostsItsChangeCode)
{
    // The expected messages come from a function because some values depend on the fixture's
    // converter, which a table of constants could not use.
    struct Case {
        const char* what;
        bool autoLength;
        std::function<void(CNaviSheetLabel&)> act;
        std::function<std::vector<Sent>(CUnitConv&)> expected;
    };
    // Each expected entry holds the message, the change code and the value. Code 32 carries the
    // orientation, for instance, with 0 for landscape and 1 for portrait.
    const std::vector<Case> cases = {
        {"landscape", false, [](CNaviSheetLabel& p) { Command(p, VX_IDC_SHEET_LANDSCAPE, BN_CLICKED); },
         [](CUnitConv&) { return std::vector<Sent>{{kPaper, 32, 0}}; }},
        {"portrait", false, [](CNaviSheetLabel& p) { Command(p, VX_IDC_SHEET_PORTRAIT, BN_CLICKED); },
         [](CUnitConv&) { return std::vector<Sent>{{kPaper, 32, 1}}; }},
        {"automatic length on", false,
         [](CNaviSheetLabel& p) {
             // A notification sent by hand does not toggle the box, so its state is set first for
             // the page to read.
             p.CheckDlgButton(int(VX_IDC_SHEET_AUTOLENGTH), BST_CHECKED);
             Command(p, VX_IDC_SHEET_AUTOLENGTH, BN_CLICKED);
         },
         [](CUnitConv&) { return std::vector<Sent>{{kPaper, 8, 1}}; }},
        {"automatic length off", true,
         [](CNaviSheetLabel& p) {
             p.CheckDlgButton(int(VX_IDC_SHEET_AUTOLENGTH), BST_UNCHECKED);
             Command(p, VX_IDC_SHEET_AUTOLENGTH, BN_CLICKED);
         },
         [](CUnitConv&) { return std::vector<Sent>{{kPaper, 8, 0}}; }},
        {"length spun", false, [](CNaviSheetLabel& p) { Spin(p, VX_IDC_SHEET_LENGTH_SPIN, 1); },
         [](CUnitConv& c) {
             int delta = 1;
             // Starts from the 1440 that TapePaper sets and steps it with the converter, so the
             // test does not fix the size of a step.
             return std::vector<Sent>{{kPaper, 1, c.StepSpinValue(1440, delta, 0, 0x7FFFFFFF)}};
         }},
        // With automatic length on the spin only switches it off; the length stays.
        {"length spun while automatic", true, [](CNaviSheetLabel& p) { Spin(p, VX_IDC_SHEET_LENGTH_SPIN, 1); },
         [](CUnitConv&) { return std::vector<Sent>{{kPaper, 8, 0}}; }},
        {"margin spun", false, [](CNaviSheetLabel& p) { Spin(p, VX_IDC_SHEET_MARGIN_SPIN, 1); },
         [](CUnitConv& c) {
             int delta = 1;
             // The margin is stepped from 72 within 0 to 720, at most one inch. A spun margin goes
             // out under code 4, a typed one under 256.
             return std::vector<Sent>{{kPaper, 4, c.StepSpinValue(72, delta, 0, 720)}};
         }},
        {"margin typed", false,
         [](CNaviSheetLabel& p) {
             p.SetDlgItemText(int(VX_IDC_SHEET_MARGIN), u"5");
             // Leaving the field commits at once, without waiting for the pause.
             Command(p, VX_IDC_SHEET_MARGIN, EN_KILLFOCUS);
         },
         [](CUnitConv& c) { return std::vector<Sent>{{kPaper, 256, c.Parse(u"5", 72)}}; }},
        {"margin that does not parse", false,
         [](CNaviSheetLabel& p) {
             p.SetDlgItemText(int(VX_IDC_SHEET_MARGIN), u"abc");
             Command(p, VX_IDC_SHEET_MARGIN, EN_KILLFOCUS);
         },
         [](CUnitConv&) { return std::vector<Sent>{}; }},
        {"length typed", true,
         [](CNaviSheetLabel& p) {
             // This case starts with automatic length on, hence two messages, and their order
             // matters. With it off, a typed length posts the length alone.
             p.SetDlgItemText(int(VX_IDC_SHEET_LENGTH), u"60");
             Command(p, VX_IDC_SHEET_LENGTH, EN_KILLFOCUS);
         },
         // A typed length ends the automatic length first.
         [](CUnitConv& c) { return std::vector<Sent>{{kPaper, 8, 0}, {kPaper, 1, c.Parse(u"60", 0)}}; }},
        {"length that does not parse", false,
         [](CNaviSheetLabel& p) {
             p.SetDlgItemText(int(VX_IDC_SHEET_LENGTH), u"abc");
             Command(p, VX_IDC_SHEET_LENGTH, EN_KILLFOCUS);
         },
         [](CUnitConv&) { return std::vector<Sent>{}; }},
        {"media chosen", false,
         [](CNaviSheetLabel& p) {
             auto* media = static_cast<CComboBox*>(p.GetDlgItem(int(VX_IDC_SHEET_MEDIA)));
             // SetCurSel sends no notification, so the selection change is sent by hand. Index 1
             // is the 24mm medium, and the value posted is its id 258, not the index.
             media->SetCurSel(1);
             Command(p, VX_IDC_SHEET_MEDIA, CBN_SELCHANGE);
         },
         [](CUnitConv&) { return std::vector<Sent>{{kPaper, 128, 258}}; }},
    };
    for (const Case& c : cases) {
        // Resets the paper for each case. It switches automatic length off, so the case's own
        // setting has to follow it.
        TapePaper();
        Paper().m_autoLength = c.autoLength ? TRUE : FALSE;
        CNaviSheetLabel page;
        ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_SHEET_LABEL)) << c.what;
        // Throws away whatever creating the page sent, so that only the action's messages are
        // compared.
        Taken();
        c.act(page);
        // The page posts its changes, so they reach the view only when Taken pumps the queue.
        EXPECT_EQ(Taken(), c.expected(conv)) << c.what;
        page.DestroyWindow();
    }
}

TEST_F(PaperPage, ControlsShowTheCopyOfThePaper)
{
    TapePaper();
    CNaviSheetLabel page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_SHEET_LABEL));
    CString text;
    page.GetDlgItemText(int(VX_IDC_SHEET_LENGTH), text);
    // Compared with the converter's own text rather than a literal, so the number format is not
    // fixed here.
    EXPECT_EQ(text, conv.Format(1440, TRUE, TRUE));
    page.GetDlgItemText(int(VX_IDC_SHEET_MARGIN), text);
    EXPECT_EQ(text, conv.Format(72, TRUE, TRUE));
    EXPECT_EQ(page.IsDlgButtonChecked(int(VX_IDC_SHEET_PORTRAIT)), UINT(BST_CHECKED));
    // The hidden media entry is not offered; the paper's medium is selected.
    auto* media = static_cast<CComboBox*>(page.GetDlgItem(int(VX_IDC_SHEET_MEDIA)));
    ASSERT_EQ(media->GetCount(), 2);
    EXPECT_EQ(media->GetCurSel(), 0);
    // The paper the view changed comes back from the bars: the page shows it.
    CLayoutSheet changed = Paper();
    // Only this copy changes; the document's paper keeps its values, so what the page shows next
    // can only come from the message.
    changed.m_autoLength = TRUE;
    changed.m_orientation = 0;
    changed.m_format = 258;
    // SendMessage returns after the page has handled it, so passing the address of a local is
    // enough. The result 1 means the page took the message.
    EXPECT_EQ(page.SendMessage(PBM_PAPER, PBP_WHOLE, LPARAM(&changed)), 1);
    CString automatic;
    vx::LoadString(automatic, 5951);
    page.GetDlgItemText(int(VX_IDC_SHEET_LENGTH), text);
    // With automatic length on, the field shows a resource text in place of a number.
    EXPECT_EQ(text, automatic);
    EXPECT_EQ(page.IsDlgButtonChecked(int(VX_IDC_SHEET_LANDSCAPE)), UINT(BST_CHECKED));
    EXPECT_EQ(media->GetCurSel(), 1);
    // Nothing of this went back to the view.
    EXPECT_TRUE(Taken().empty());
    page.DestroyWindow();
}

TEST_F(PaperPage, TypedLengthCommitsAfterThePause)
{
    TapePaper();
    CNaviSheetLabel page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_SHEET_LABEL));
    // Takes over the timers before any text is typed, so the waits below pass by Advance and not
    // in real time.
    vx::FakeTimerClock clock;
    FocusControl(page, VX_IDC_SHEET_LENGTH);
    ASSERT_EQ(CWnd::GetFocus(), page.GetDlgItem(int(VX_IDC_SHEET_LENGTH)));
    page.SetDlgItemText(int(VX_IDC_SHEET_LENGTH), u"6");
    // The first text has waited 1000 ms when the second replaces it. After another 1499 ms, 2499
    // in all, nothing has been sent; the next millisecond completes 1500 since the last change.
    clock.Advance(1000);
    // Each change starts the wait again.
    page.SetDlgItemText(int(VX_IDC_SHEET_LENGTH), u"60");
    EXPECT_EQ(page.GetRunningTimer(), VX_TIMER_SHEET_LENGTH);
    clock.Advance(1499);
    EXPECT_TRUE(Taken().empty());
    clock.Advance(1);
    // One message carrying 60: the earlier 6 was never committed, and automatic length is off, so
    // no code 8 comes first.
    EXPECT_EQ(Taken(), (std::vector<Sent>{{kPaper, 1, conv.Parse(u"60", 0)}}));
    EXPECT_EQ(page.GetRunningTimer(), 0u);
    // The timer is one-shot.
    clock.Advance(3000);
    EXPECT_TRUE(Taken().empty());
    page.DestroyWindow();
}

TEST_F(PaperPage, TypedMarginCommitsAfterThePauseEvenUnchanged)
{
    TapePaper();
    CNaviSheetLabel page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_SHEET_LABEL));
    vx::FakeTimerClock clock;
    page.SetDlgItemText(int(VX_IDC_SHEET_MARGIN), u"4");
    clock.Advance(1499);
    EXPECT_TRUE(Taken().empty());
    clock.Advance(1);
    // The pause posts the same code 256 as leaving the field, and after the same 1500 ms as the
    // length.
    EXPECT_EQ(Taken(), (std::vector<Sent>{{kPaper, 256, conv.Parse(u"4", 72)}}));
    page.DestroyWindow();
}

TEST_F(PaperPage, PausedTextOfAClosedDocumentSendsNothing)
{
    TapePaper();
    CNaviSheetLabel page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_SHEET_LABEL));
    vx::FakeTimerClock clock;
    FocusControl(page, VX_IDC_SHEET_LENGTH);
    page.SetDlgItemText(int(VX_IDC_SHEET_LENGTH), u"60");
    page.SetDlgItemText(int(VX_IDC_SHEET_MARGIN), u"4");
    // Cleared while both texts are still waiting. The view object itself lives on, so Taken can
    // still show that nothing reached it.
    vx::SetActiveVxView(nullptr);
    clock.Advance(1500);
    // Covers the second way to commit, leaving the field, after the pause has run out.
    Command(page, VX_IDC_SHEET_LENGTH, EN_KILLFOCUS);
    EXPECT_TRUE(Taken().empty());
    page.DestroyWindow();
}

TEST_F(PaperPage, FormatListsPostByMedia)
{
    struct Case {
        const char* what;
        WORD kind;
        bool stampPage;
        Sent expected;
    };
    // Media kind 0 is tape. There the stamp list posts code 16; on kind 2 both pages post 128. The
    // value is the id of the chosen format, 258, in each case.
    const Case cases[] = {
        {"stamp list on tape media", 0, true, {kPaper, 16, 258}},
        {"stamp list on other media", 2, true, {kPaper, 128, 258}},
        {"label page's formats on other media", 2, false, {kPaper, 128, 258}},
    };
    for (const Case& c : cases) {
        BindPrinter(c.kind, {{257, u"A"}, {258, u"B"}});
        Paper().m_format = 257;
        if (c.stampPage) {
            CNaviSheetStamp page;
            ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_SHEET_STAMP)) << c.what;
            auto* list = static_cast<CListBox*>(page.GetDlgItem(int(VX_IDC_SHEET_FORMAT_LIST)));
            ASSERT_EQ(list->GetCount(), 2) << c.what;
            EXPECT_EQ(list->GetCurSel(), 0) << c.what;
            list->SetCurSel(1);
            Command(page, VX_IDC_SHEET_FORMAT_LIST, LBN_SELCHANGE);
            EXPECT_EQ(Taken(), std::vector<Sent>{c.expected}) << c.what;
            page.DestroyWindow();
        } else {
            CNaviSheetLabel page;
            ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_SHEET_LABEL)) << c.what;
            auto* format = static_cast<CComboBox*>(page.GetDlgItem(int(VX_IDC_SHEET_FORMAT)));
            // "Normál formátum" first, then the formats.
            ASSERT_EQ(format->GetCount(), 3) << c.what;
            // The leading entry shifts the formats by one: the paper's 257 is at index 1, and
            // index 2 chosen below is 258.
            EXPECT_EQ(format->GetCurSel(), 1) << c.what;
            format->SetCurSel(2);
            Command(page, VX_IDC_SHEET_FORMAT, CBN_SELCHANGE);
            EXPECT_EQ(Taken(), std::vector<Sent>{c.expected}) << c.what;
            page.DestroyWindow();
        }
    }
}

// On tape the label page's format list offers our theme library's frames after "no format",
// their sizes in the editor's unit, and a choice posts the theme's entry to the view.
TEST_F(PaperPage, TapeFormatListOffersTheLibrarysThemes)
{
    TapePaper();
    // On tape this list follows the paper's theme and not its format: theme 2 is expected as the
    // selection although the format is 257.
    Paper().m_theme = 2;
    CNaviSheetLabel page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_SHEET_LABEL));
    auto* format = static_cast<CComboBox*>(page.GetDlgItem(int(VX_IDC_SHEET_FORMAT)));
    ASSERT_EQ(format->GetCount(), 3);
    CString names[3];
    for (int i = 0; i < 3; ++i)
        format->GetLBText(i, names[i]);
    EXPECT_EQ(names[1], CString(u"Vonalas keret (minta)"));
    EXPECT_EQ(names[2], CString(u"Pontozott keret 5 cm (minta)"));
    // The item data holds the theme's number; "no format" takes index 0, so here numbers and
    // indexes agree.
    EXPECT_EQ(format->GetItemData(1), 1u);
    EXPECT_EQ(format->GetItemData(2), 2u);
    EXPECT_EQ(format->GetCurSel(), 2);
    format->SetCurSel(1);
    Command(page, VX_IDC_SHEET_FORMAT, CBN_SELCHANGE);
    // A theme goes to the view as a command and not as a PBM_PAPER change; 17901 is the command
    // for theme 1, the entry just chosen.
    EXPECT_EQ(Taken(), (std::vector<Sent>{{WM_COMMAND, 17901, 0}}));
    page.DestroyWindow();
}

TEST(PaperPageCombo, SelectByItemDataTakesTheLastMatch)
{
    // This test uses no fixture, so it sets up the application itself before making a window.
    vx::EnsureTestApplication();
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    CComboBox combo;
    // Without a sort style the entries stay in the order added, so the data 5, 7, 5, 9 sit at
    // indexes 0 to 3.
    ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 80), &host, 1));
    for (DWORD_PTR data : {5, 7, 5, 9})
        combo.SetItemData(combo.AddString(u"x"), data);
    // Data 5 is at indexes 0 and 2; the later one is returned and selected.
    EXPECT_EQ(SelectComboByItemData(&combo, 5), 2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    // A value not in the list selects the first entry.
    EXPECT_EQ(SelectComboByItemData(&combo, 42), -1);
    // The return value and the selection differ here: -1 reports no match, yet index 0 is
    // selected, so a caller cannot tell a miss from the selection alone.
    EXPECT_EQ(combo.GetCurSel(), 0);
    host.DestroyWindow();
}

} // namespace
