// The text page: typed sizes committed on the fake clock, the style and alignment buttons and
// the change records the label view applies with its undo step.
#include "propbar_kit.h"

#include "vx/document/undo.h"
#include "vx/frame/pbtext.h"
#include "vx/frame/propdock.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/wnd.h"

#include <QtWidgets/QAbstractButton>

namespace {

// Gives each test a shown host window and a closed page. Tests add their texts first and then call
// Open, so the page starts with a selection to read; what the page sends is then checked in
// view->sent, in the text objects and in the undo count.
class TextPage : public propbartest::BarTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT only leaves the function it stands in, so the base's failure has to be
        // passed on here or the set-up would go on without its frame.
        ASSERT_NO_FATAL_FAILURE(BarTest::SetUp());
        ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 800, 600), nullptr, 0));
        // IsWindowVisible is false for a child of a hidden parent, so the visibility checks of the
        // dock pane need the host shown.
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The page goes before its host. It may have no window at all, as in the dock pane's test,
        // which opens a pane of its own.
        if (page.GetSafeHwnd())
            page.DestroyWindow();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        BarTest::TearDown();
    }
    void Open(CNaviText& p, UINT templateId) { ASSERT_TRUE(p.CreatePage(&host, 0, 0, templateId)); }
    // Sizes are in tenths of a point: 100 is 10 points. The default weight 400 is plain, 700 is
    // bold.
    CTextObj* Text(int weight = 400)
    {
        auto* t = new CTextObj(RECT{10, 10, 300, 80});
        t->m_font.m_logFont.lfWeight = weight;
        t->m_font.SetPoint(100);
        Add(t);
        return t;
    }
    CString SizeText(CNaviText& p)
    {
        CString s;
        p.GetDlgItem(int(VX_IDC_TEXT_SIZE))->GetWindowText(s);
        return s;
    }
    void Type(CNaviText& p, UINT id, const char16_t* text)
    {
        p.GetDlgItem(int(id))->SetWindowText(text);
        // A combo box reports typing as CBN_EDITCHANGE, an edit field as EN_CHANGE, so the
        // notification depends on the control.
        propbartest::Notify(p, id, id == VX_IDC_TEXT_SIZE ? CBN_EDITCHANGE : EN_CHANGE);
    }
    // Clicks the Qt button itself, so that its check state changes as it does for the user. The
    // ASSERT ends only this function; callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void Click(CNaviText& p, UINT id)
    {
        auto* b = qobject_cast<QAbstractButton*>(p.GetDlgItem(int(id))->GetWidget());
        ASSERT_TRUE(b) << id;
        b->click();
    }
    // The records of one message the view got, in order.
    std::vector<propbartest::Sent> Records(UINT message) const
    {
        std::vector<propbartest::Sent> out;
        for (const auto& s : view->sent)
            if (s.message == message)
                out.push_back(s);
        return out;
    }
    int UndoSteps() { return doc->GetActivePage()->m_undo.CountUndoable(); }

    CWnd host;
    CNaviText page;
};

TEST_F(TextPage, ATypedSizeCommitsAfterOneAndAHalfSecondsAndZeroMeansTwentyFour)
{
    struct Case {
        const char16_t* typed;
        int tenths;
        const char16_t* shown;
    };
    // Zero, text that is no number, an empty box and a negative size all give 240 tenths. The
    // cases share one text, so the second to fourth commit 240 over a size that is already 240 and
    // must still send their record.
    const Case cases[] = {
        {u"0", 240, u"24"},
        {u"szó", 240, u"24"},
        {u"", 240, u"24"},
        {u"-3", 240, u"24"},
        {u"12", 120, u"12"},
        {u"7.5", 75, u"7.5"},
    };
    CTextObj* text = Text();
    ASSERT_NO_FATAL_FAILURE(Open(page, VX_IDD_NAVITEXT));
    vx::FakeTimerClock clock;
    for (const Case& c : cases) {
        // Dropping the earlier records lets each case count its own from zero.
        view->sent.clear();
        Type(page, VX_IDC_TEXT_SIZE, c.typed);
        // One millisecond short of the 1500 the page waits; the single step below completes it.
        clock.Advance(1499);
        EXPECT_TRUE(Records(PBM_FONT).empty()) << (&c - cases);
        clock.Advance(1);
        const auto records = Records(PBM_FONT);
        ASSERT_EQ(records.size(), 1u) << (&c - cases);
        EXPECT_EQ(records[0].w, PBF_SIZE);
        // The record holds the raw LPARAM of the message, so the status it points to must still be
        // alive when it is read here.
        EXPECT_EQ(reinterpret_cast<CFontStatus*>(records[0].l)->m_size, c.tenths) << (&c - cases);
        EXPECT_EQ(SizeText(page), CString(c.shown)) << (&c - cases);
        EXPECT_EQ(text->m_font.m_size, c.tenths) << (&c - cases);
        // Nothing more follows.
        clock.Advance(5000);
        EXPECT_EQ(Records(PBM_FONT).size(), 1u) << (&c - cases);
    }
}

TEST_F(TextPage, LeavingTheSizeBoxStartsTheWaitAgainAndASelectionChangeDropsIt)
{
    Text();
    ASSERT_NO_FATAL_FAILURE(Open(page, VX_IDD_NAVITEXT));
    vx::FakeTimerClock clock;
    Type(page, VX_IDC_TEXT_SIZE, u"30");
    clock.Advance(1000);
    // Leaving the box at 1000 ms restarts the wait. The first wait would have ended at 1500, yet
    // nothing has gone out at 2000; the commit comes at 2500, which is 1500 after leaving.
    propbartest::Notify(page, VX_IDC_TEXT_SIZE, CBN_KILLFOCUS);
    clock.Advance(1000);
    EXPECT_TRUE(Records(PBM_FONT).empty());
    clock.Advance(500);
    ASSERT_EQ(Records(PBM_FONT).size(), 1u);
    EXPECT_EQ(reinterpret_cast<CFontStatus*>(Records(PBM_FONT)[0].l)->m_size, 300);
    // Typed, then another selection: the value is not carried over and the box shows the
    // new selection's size.
    view->sent.clear();
    view->m_selection.RemoveAll();
    CTextObj* other = Text();
    other->m_font.SetPoint(180);
    Type(page, VX_IDC_TEXT_SIZE, u"40");
    clock.Advance(700);
    // WPARAM -1 asks the page to read the selection again. It goes to the page and not to the
    // view, so it adds no record. The typed 40 would have been due 800 ms later, well within the
    // 3000 that follow.
    page.SendMessage(PBM_FONT, WPARAM(-1), 0);
    clock.Advance(3000);
    EXPECT_TRUE(Records(PBM_FONT).empty());
    EXPECT_EQ(SizeText(page), CString(u"18"));
    EXPECT_EQ(other->m_font.m_size, 180);
}

TEST_F(TextPage, PlusAndMinusSendStepRequests)
{
    Text();
    ASSERT_NO_FATAL_FAILURE(Open(page, VX_IDD_NAVITEXT));
    // An empty box: the request goes out, the box shows nothing new.
    page.GetDlgItem(int(VX_IDC_TEXT_SIZE))->SetWindowText(u"");
    propbartest::Notify(page, VX_IDC_TEXT_LARGER, BN_CLICKED);
    ASSERT_EQ(Records(PBM_FONT).size(), 1u);
    EXPECT_EQ(Records(PBM_FONT)[0].w, PBF_SIZE);
    // Negative sizes in the status are requests and not sizes: -1 asks for a step up, -2 for a
    // step down. They travel in the same PBF_SIZE record as a typed size.
    EXPECT_EQ(page.m_fontStatus.m_size, -1);
    EXPECT_EQ(SizeText(page), CString());
    page.GetDlgItem(int(VX_IDC_TEXT_SIZE))->SetWindowText(u"10");
    propbartest::Notify(page, VX_IDC_TEXT_SMALLER, BN_CLICKED);
    EXPECT_EQ(page.m_fontStatus.m_size, -2);
    const CString shown = SizeText(page);
    EXPECT_FALSE(shown.IsEmpty());
    EXPECT_NE(shown, CString(u"10"));
    // The width of the step is left open: the new size only has to be below 10 points, which is
    // 100 tenths.
    EXPECT_LT(vx::ParseTypedFontSize(shown), 100);
}

TEST_F(TextPage, AMixedBoldShowsIndeterminateAndAClickSendsPlain)
{
    CTextObj* bold = Text(700);
    CTextObj* plain = Text(400);
    ASSERT_NO_FATAL_FAILURE(Open(page, VX_IDD_NAVITEXT));
    page.SendMessage(PBM_FONT, WPARAM(-1), 0);
    CWnd* b = page.GetDlgItem(int(VX_IDC_TEXT_BOLD));
    EXPECT_EQ(b->SendMessage(BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    EXPECT_EQ(page.GetDlgItem(int(VX_IDC_TEXT_ITALIC))->SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Counted after the texts are added, so that only the click's own step makes the difference.
    const int before = UndoSteps();
    ASSERT_NO_FATAL_FAILURE(Click(page, VX_IDC_TEXT_BOLD));
    EXPECT_EQ(b->SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ASSERT_EQ(Records(PBM_FONT).size(), 1u);
    EXPECT_EQ(Records(PBM_FONT)[0].w, PBF_STYLE);
    // Bit 2 of the style is the one checked for bold; it is clear because the click on a mixed
    // button asks for plain.
    EXPECT_EQ(page.m_fontStatus.m_style & 2, 0);
    EXPECT_FALSE(bold->m_font.IsBold());
    EXPECT_FALSE(plain->m_font.IsBold());
    EXPECT_EQ(UndoSteps(), before + 1);
}

TEST_F(TextPage, AlignmentButtonsSendTheValueAndTheArrangedCode)
{
    struct Case {
        bool rtl;
        UINT button;
        bool pressed;
        int value;
        int arrangeCode;
    };
    // A released button falls back to 0 left to right and to 2 right to left, both code 3. The
    // code depends on the direction: the value 0 gives code 3 left to right but code 0 right to
    // left, where it belongs to the justify button.
    const Case cases[] = {
        {false, VX_IDC_TEXT_JUSTIFY, true, 3, 0},  {false, VX_IDC_TEXT_CENTER, true, 1, 1},
        {false, VX_IDC_TEXT_RIGHT, true, 2, 2},    {false, VX_IDC_TEXT_EQUAL, true, 4, 3},
        {false, VX_IDC_TEXT_CENTER, false, 0, 3},  {true, VX_IDC_TEXT_JUSTIFY, true, 0, 0},
        {true, VX_IDC_TEXT_CENTER, true, 1, 1},    {true, VX_IDC_TEXT_RIGHT, true, 3, 2},
        {true, VX_IDC_TEXT_EQUAL, true, 4, 3},     {true, VX_IDC_TEXT_RIGHT, false, 2, 3},
    };
    for (const Case& c : cases) {
        const int value = vx::TextAlignmentOfButton(c.button, c.pressed, c.rtl);
        EXPECT_EQ(value, c.value) << c.rtl << " " << c.button << " " << c.pressed;
        EXPECT_EQ(vx::ArrangeCodeOfAlignment(value, c.rtl), c.arrangeCode) << c.rtl << " " << c.button;
        if (c.pressed)
            EXPECT_TRUE(vx::IsTextAlignmentButtonPressed(c.button, value, c.rtl));
    }
    // Read back from arranged text, codes 0 to 4.
    const int back[] = {3, 1, 2, 4, 4};
    for (int code = 0; code < 5; ++code)
        EXPECT_EQ(vx::AlignmentOfArrangeCode(code), back[code]) << code;
}

TEST_F(TextPage, TheViewAppliesLayoutRecordsInOneUndoStep)
{
    CTextObj* a = Text();
    CTextObj* b = Text();
    ASSERT_NO_FATAL_FAILURE(Open(page, VX_IDD_NAVITEXT));
    const int before = UndoSteps();
    ASSERT_NO_FATAL_FAILURE(Click(page, VX_IDC_TEXT_CENTER));
    EXPECT_EQ(a->m_horizontalAlignment, VX_HALIGN_CENTER);
    EXPECT_EQ(b->m_horizontalAlignment, VX_HALIGN_CENTER);
    // One click sends two messages, one for the layout and one for arranged text, but two texts
    // and two messages together may add only one undo step.
    ASSERT_EQ(Records(PBM_TEXTLAYOUT).size(), 1u);
    EXPECT_EQ(Records(PBM_TEXTLAYOUT)[0].w, PBT_ALIGNMENT);
    ASSERT_EQ(Records(PBM_ARRANGETEXT).size(), 1u);
    EXPECT_EQ(Records(PBM_ARRANGETEXT)[0].w, PBA_ALIGNMENT);
    EXPECT_EQ(page.m_arrangeStatus.m_alignment, 1);
    EXPECT_EQ(UndoSteps(), before + 1);
    EXPECT_TRUE(doc->IsModified());
    // Only C shows pressed.
    for (UINT id : {VX_IDC_TEXT_JUSTIFY, VX_IDC_TEXT_RIGHT, VX_IDC_TEXT_EQUAL})
        EXPECT_EQ(page.GetDlgItem(int(id))->SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED) << id;
    EXPECT_EQ(page.GetDlgItem(int(VX_IDC_TEXT_CENTER))->SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
    // A sizing mode from the menu's items, with the text defaults' parameters.
    page.SendMessage(WM_COMMAND, VX_ID_TEXT_SIZING_FIRST + 2, 0);
    EXPECT_EQ(a->m_control, VX_LONGTEXT);
    // The records are not cleared between the steps of this test, so the newest one is looked at.
    EXPECT_EQ(Records(PBM_TEXTLAYOUT).back().w, PBT_SIZING);
    CString label;
    page.GetDlgItem(int(VX_IDC_TEXT_SIZING))->GetWindowText(label);
    EXPECT_EQ(label, CString(u"Hosszú szöveg"));
    EXPECT_EQ(UndoSteps(), before + 2);
    // Vertical writing from the direction buttons.
    ASSERT_NO_FATAL_FAILURE(Click(page, VX_IDC_TEXT_VERTICAL));
    EXPECT_TRUE(a->m_vertical);
    EXPECT_EQ(Records(PBM_TEXTLAYOUT).back().w, PBT_VERTICAL);
}

TEST_F(TextPage, ARefreshRereadsTheSelection)
{
    CTextObj* text = Text();
    text->m_horizontalAlignment = VX_HALIGN_RIGHT;
    text->m_font.SetPoint(180);
    ASSERT_NO_FATAL_FAILURE(Open(page, VX_IDD_NAVITEXT));
    page.SendMessage(PBM_REFRESH, 0, 0);
    // The 180 tenths set on the font show as 18.
    EXPECT_EQ(SizeText(page), CString(u"18"));
    EXPECT_EQ(page.GetDlgItem(int(VX_IDC_TEXT_RIGHT))->SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(page.GetDlgItem(int(VX_IDC_TEXT_CENTER))->SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Texts of two alignments: all four buttons indeterminate.
    auto* other = Text();
    other->m_horizontalAlignment = VX_HALIGN_CENTER;
    page.SendMessage(PBM_REFRESH, 0, 0);
    for (UINT id : {VX_IDC_TEXT_JUSTIFY, VX_IDC_TEXT_CENTER, VX_IDC_TEXT_RIGHT, VX_IDC_TEXT_EQUAL})
        EXPECT_EQ(page.GetDlgItem(int(id))->SendMessage(BM_GETCHECK, 0, 0), BST_INDETERMINATE) << id;
    // Other refresh requests than -1 leave the controls.
    other->m_horizontalAlignment = VX_HALIGN_RIGHT;
    // Both texts are aligned right by now, so reading the selection again would show the right
    // button checked. That it stays indeterminate proves that the request with 0 read nothing.
    page.SendMessage(PBM_TEXTLAYOUT, 0, 0);
    EXPECT_EQ(page.GetDlgItem(int(VX_IDC_TEXT_RIGHT))->SendMessage(BM_GETCHECK, 0, 0), BST_INDETERMINATE);
}

TEST_F(TextPage, WithoutAViewNothingGoesOut)
{
    Text();
    ASSERT_NO_FATAL_FAILURE(Open(page, VX_IDD_NAVITEXT));
    // The view is taken away only after the page has opened; the view object itself lives on, so
    // its list of messages can still be checked.
    vx::SetActiveVxView(nullptr);
    ASSERT_NO_FATAL_FAILURE(Click(page, VX_IDC_TEXT_CENTER));
    EXPECT_TRUE(view->sent.empty());
}

TEST(TextPageRules, SpacingSpinsStepToMultiplesOfFive)
{
    struct Case {
        int value;
        bool up;
        int expected;
    };
    // A step goes to the next multiple of 5 in its direction, and a full 5 from a multiple. Below
    // zero the rounding matters: -3 up is 0, where dividing with truncation and adding one would
    // give 5. At the limit the value stays: 300 up is 300.
    const Case cases[] = {
        {0, true, 5},   {3, true, 5},    {-3, true, 0},   {-7, true, -5},  {7, false, 5},
        {0, false, -5}, {1, false, 0},   {298, true, 300}, {-98, false, -100}, {300, true, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx::StepSpacing(c.value, c.up, -100, 300), c.expected) << c.value << " " << c.up;
    EXPECT_EQ(vx::StepSpacing(98, true, -100, 100), 100);
    // The menu items and their modes.
    const int modes[] = {0, 4, 1, 2, 3};
    for (UINT i = 0; i < 5; ++i) {
        EXPECT_EQ(vx::SizingModeOfItem(VX_ID_TEXT_SIZING_FIRST + i), modes[i]);
        EXPECT_EQ(vx::SizingItemOfMode(modes[i]), VX_ID_TEXT_SIZING_FIRST + i);
    }
    // The details item stands for no mode, which is reported as -1.
    EXPECT_EQ(vx::SizingModeOfItem(VX_ID_TEXT_SIZING_DETAILS), -1);
}

TEST_F(TextPage, TheDockPaneCommitsClampedSpacingAndGrowsAndShrinks)
{
    CTextObj* text = Text();
    // The pane is local to the test and TearDown does not know it, so it is closed at the end,
    // while the host still exists.
    CPropDockText pane;
    ASSERT_TRUE(pane.CreatePage(&host, 0, 0, VX_IDD_DOCKTEXT));
    EXPECT_FALSE(pane.IsExtended());
    EXPECT_FALSE(pane.GetDlgItem(int(VX_IDC_TEXT_CHARSPACE))->IsWindowVisible());
    CRect rc;
    pane.GetWindowRect(&rc);
    // The width follows the state: compact at first, extended after the click on the extend
    // button, which also brings up the spacing fields.
    EXPECT_EQ(rc.Width(), pane.GetCompactWidth());
    EXPECT_LT(pane.GetCompactWidth(), pane.GetExtendedWidth());
    propbartest::Notify(pane, VX_IDC_TEXT_EXTEND, BN_CLICKED);
    EXPECT_TRUE(pane.IsExtended());
    EXPECT_TRUE(pane.GetDlgItem(int(VX_IDC_TEXT_CHARSPACE))->IsWindowVisible());
    pane.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), pane.GetExtendedWidth());
    vx::FakeTimerClock clock;
    pane.GetDlgItem(int(VX_IDC_TEXT_CHARSPACE))->SetWindowText(u"500");
    // The spacing field waits the same 1500 ms as the size box. When the wait ends, 500 is cut to
    // the limit of 300, and that value is written back to the field, sent to the view and set on
    // the text.
    propbartest::Notify(pane, VX_IDC_TEXT_CHARSPACE, EN_CHANGE);
    clock.Advance(1499);
    EXPECT_TRUE(Records(PBM_TEXTLAYOUT).empty());
    clock.Advance(1);
    CString shown;
    pane.GetDlgItemText(int(VX_IDC_TEXT_CHARSPACE), shown);
    EXPECT_EQ(shown, CString(u"300"));
    ASSERT_EQ(Records(PBM_TEXTLAYOUT).size(), 1u);
    EXPECT_EQ(Records(PBM_TEXTLAYOUT)[0].w, PBT_CHARSPACE);
    EXPECT_EQ(Records(PBM_ARRANGETEXT).size(), 1u);
    EXPECT_EQ(text->m_charSpace, 300);
    pane.DestroyWindow();
}

} // namespace
