// The dock's colour pane: the colours it starts with, the record each button sends to the view,
// the colours the main frame echoes back and the grey buttons of a monochrome paper.
#include "pbpagekit.h"

#include "vx/document/fontobj.h"
#include "vx/document/vxobj.h"
#include "vx/frame/pbcolor.h"

namespace {

using pbtest::Sent;

// Each test opens the page under the kit's host window and works it from both sides: Choose plays
// the user's pick in a button, SendMessage(PBM_COLOR) plays the main frame's echo, and Taken hands
// back what the page has sent to the view.
class ColorPane : public pbtest::PageTest {
protected:
    void TearDown() override
    {
        if (page.GetSafeHwnd())
            page.DestroyWindow();
        PageTest::TearDown();
    }
    // A failed ASSERT here leaves only Open itself, so a test has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE or check the window handle before it goes on.
    void Open() { ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCK_COLOR)); }
    // Chooses a colour in a button as a click in its palette does.
    void Choose(int kind, COLORREF colour, UINT id)
    {
        CColorSelectButton& button = page.Button(kind);
        button.SetCurSel(button.AddColor(colour));
        // Setting a selection in code raises no CBN_SELCHANGE, so the notification a click would
        // cause is sent by hand.
        Command(page, id, CBN_SELCHANGE);
    }
    CPropDockColor page;
};

TEST_F(ColorPane, StartsWithTheColoursOfNewObjectsAndDisabled)
{
    CFontPanel* panel = GetFontPanel();
    const COLORREF kept = panel->m_textColor;
    // The font panel is shared, so its colour is put back right after Open, before an assertion
    // can end the test. The page must still show RGB(10, 20, 30) afterwards, which proves that it
    // took the colour while being created.
    panel->m_textColor = RGB(10, 20, 30);
    Open();
    panel->m_textColor = kept;
    ASSERT_TRUE(page.GetSafeHwnd());
    CVxObj defaults;
    struct Case {
        int kind;
        COLORREF expected;
    };
    for (const Case c : {Case{VX_COLOR_KIND_LINE, defaults.GetColor(2)}, Case{VX_COLOR_KIND_FILL, defaults.GetColor(1)},
                         Case{VX_COLOR_KIND_BACK, defaults.GetColor(3)}, Case{VX_COLOR_KIND_TEXT, RGB(10, 20, 30)}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(page.GetStoredColor(c.kind), c.expected);
        ASSERT_TRUE(page.Button(c.kind).GetSafeHwnd());
        EXPECT_EQ(page.Button(c.kind).GetColor(), c.expected);
        EXPECT_FALSE(page.Button(c.kind).IsWindowEnabled());
    }
    EXPECT_EQ(page.GetPaneSlot(), VX_PANE_COLOR);
}

TEST_F(ColorPane, EachButtonSendsItsRecordToTheView)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        UINT id;
        int kind;
        UINT message;
        WPARAM w;
    };
    const COLORREF colour = RGB(200, 0, 100);
    // For the three object colours w is the number CVxObj::GetColor takes: 2 for line, 1 for fill,
    // 3 for back. The text colour goes out as a font change instead.
    for (const Case c : {Case{VX_IDC_DOCK_COLOR_LINE, VX_COLOR_KIND_LINE, PBM_COLOR, 2},
                         Case{VX_IDC_DOCK_COLOR_FILL, VX_COLOR_KIND_FILL, PBM_COLOR, 1},
                         Case{VX_IDC_DOCK_COLOR_BACK, VX_COLOR_KIND_BACK, PBM_COLOR, 3},
                         Case{VX_IDC_DOCK_COLOR_TEXT, VX_COLOR_KIND_TEXT, PBM_FONT, PBF_COLOR}}) {
        SCOPED_TRACE(c.id);
        // Drops what opening the page or the previous case sent, so that the count of one below
        // belongs to this choice alone.
        Taken();
        Choose(c.kind, colour, c.id);
        const std::vector<Sent> sent = Taken();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].message, c.message);
        EXPECT_EQ(sent[0].w, c.w);
        if (c.message == PBM_COLOR) {
            EXPECT_EQ(COLORREF(sent[0].l), colour);
        } else {
            // Here l is a pointer, read only after the send has returned, so the page's record has
            // to outlive the message.
            auto* record = reinterpret_cast<CFontStatus*>(sent[0].l);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->m_textColor, colour);
        }
        EXPECT_EQ(page.GetStoredColor(c.kind), colour);
    }
}

TEST_F(ColorPane, EchoedColourIsStoredAndShown)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const COLORREF colour = RGB(1, 2, 3);
    EXPECT_EQ(page.SendMessage(PBM_COLOR, VX_COLOR_KIND_FILL, LPARAM(colour)), 0);
    EXPECT_EQ(page.GetStoredColor(VX_COLOR_KIND_FILL), colour);
    EXPECT_EQ(page.Button(VX_COLOR_KIND_FILL).GetColor(), colour);
    // Other kinds keep theirs; an unknown kind changes nothing.
    EXPECT_NE(page.GetStoredColor(VX_COLOR_KIND_LINE), colour);
    // The buttons' kinds run from 1 to 4, so 9 matches none of them.
    page.SendMessage(PBM_COLOR, 9, LPARAM(RGB(9, 9, 9)));
    for (int kind = 1; kind <= 4; ++kind)
        EXPECT_NE(page.GetStoredColor(kind), RGB(9, 9, 9));
    // The echo sends nothing to the view.
    EXPECT_TRUE(Taken().empty());
}

TEST_F(ColorPane, MonochromePaperGreysTheButtons)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        BOOL monochrome;
        BOOL enabled;
    };
    // The third case repeats the first to show that the grey state is lifted again when the paper
    // is no longer monochrome.
    for (const Case c : {Case{FALSE, TRUE}, Case{TRUE, FALSE}, Case{FALSE, TRUE}}) {
        SCOPED_TRACE(c.monochrome);
        Paper().m_monochrome = c.monochrome;
        page.UpdateControlsFromView(FALSE);
        for (int kind = 1; kind <= 4; ++kind)
            EXPECT_EQ(page.Button(kind).IsWindowEnabled(), c.enabled) << kind;
    }
}

} // namespace
