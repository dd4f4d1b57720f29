// The property dock: its settings in the profile, showing and hiding panes, the least recently
// used arrangement and the variants of the paper and print panes.
#include "propbar_kit.h"

#include "vx/frame/pbtext.h"
#include "vx/frame/propdock.h"

namespace {

using propbartest::TestPage;
using propbartest::TestPane;

// Runs the property dock over a table with pages for panes 0 to 3 and checks which panes are
// shown, expanded, current and most recently used. PaneClass supplies a runtime class for each
// pane number, whose objects answer that number. The fixture fills the table but leaves the dock
// to Init, because the dock takes its settings from the profile at start and a test may have to
// write them first. Tests then set the available width by hand, lay out again, and read the pane
// states, the order and the window positions.
template <int Pane>
CRuntimeClass* PaneClass()
{
    // Static because the table keeps its address; each pane number has its own instance. The base
    // class entry matches TestPage, to which the tests cast the pages.
    static CRuntimeClass cls = {"TestPane", int(sizeof(TestPane<Pane>)), NON_SERIALIZABLE_SCHEMA, &TestPane<Pane>::Make,
                                RUNTIME_CLASS(PropBarTestPage), nullptr};
    return &cls;
}

class Dock : public propbartest::BarTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BarTest::SetUp());
        // Panes 0 to 3 (print, paper in both variants, text, layout); the rest have no page.
        table[VX_ROW_PRINT] = {PaneClass<0>(), VX_IDD_DOCKTEXT, 0};
        // Both variants of a pane share a class, so whichever the medium picks answers the same
        // pane number.
        table[VX_ROW_PRINT_KIND10] = {PaneClass<0>(), VX_IDD_DOCKTEXT, 0};
        table[VX_ROW_PAPER_TAPE] = {PaneClass<1>(), VX_IDD_DOCKTEXT, 0};
        table[VX_ROW_PAPER_OTHER] = {PaneClass<1>(), VX_IDD_DOCKTEXT, 0};
        table[VX_ROW_TEXT] = {PaneClass<2>(), VX_IDD_DOCKTEXT, 0};
        table[VX_ROW_LAYOUT] = {PaneClass<3>(), VX_IDD_DOCKTEXT, 0};
    }
    // Call it once, after any profile entries are written, and inside ASSERT_NO_FATAL_FAILURE,
    // since its own ASSERTs leave only this function.
    void Init()
    {
        dock.m_pTable = table;
        ASSERT_TRUE(dock.Create(frame));
        bars.push_back(&dock);
        frame->ShowControlBar(&dock, TRUE, FALSE);
        ASSERT_TRUE(dock.InitPages());
    }
    // Lists the collapsed panes by rising number, not by last use, and covers just the four that
    // have pages.
    std::vector<int> Collapsed()
    {
        std::vector<int> out;
        for (int pane = 0; pane < 4; ++pane)
            if (!dock.IsPaneExpanded(pane))
                out.push_back(pane);
        return out;
    }
    // The default 999 tells a missing entry from a stored 0.
    UINT Mask(const char16_t* entry) { return vx::CurrentProfile().GetProfileIntW(u"PropertyDock", entry, 999); }

    PropPageRow table[VX_PROPBAR_ROWS];
    CPropertyDock dock;
};

TEST_F(Dock, DefaultsShowAndExpandPrintPaperTextAndLayoutWithPrintCurrent)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    for (UINT id = VX_ID_PANE_FIRST; id <= VX_ID_PANE_LAST; ++id)
        EXPECT_EQ(dock.IsPaneShown(id), id <= 793u) << id;
    EXPECT_FALSE(dock.IsPaneShown(798));
    for (int pane = 0; pane < VX_PANE_COUNT; ++pane)
        EXPECT_EQ(dock.IsPaneExpanded(pane), pane < 4) << pane;
    EXPECT_EQ(dock.GetCurrentPaneRow(), VX_ROW_PRINT);
    for (int pos = 0; pos < VX_PANE_COUNT; ++pos)
        EXPECT_EQ(dock.GetPaneOrder(pos), pos);
    EXPECT_TRUE(dock.m_bAutoArrange);
    EXPECT_FALSE(dock.m_bTextExtended);
}

TEST_F(Dock, TheMasksAreReadAndWrittenBitByBit)
{
    auto& p = vx::CurrentProfile();
    p.WriteProfileInt(u"PropertyDock", u"ShowProperty", 0xA5); // panes 0, 2, 5, 7
    p.WriteProfileInt(u"PropertyDock", u"OpenProperty", 0x24); // panes 2, 5
    p.WriteProfileInt(u"PropertyDock", u"AutoArrange", 0);
    p.WriteProfileInt(u"PropertyDock", u"TextPropExtend", 1);
    ASSERT_NO_FATAL_FAILURE(Init());
    for (int pane = 0; pane < VX_PANE_COUNT; ++pane) {
        // For pane 5, 0xA5 >> 5 is 5, whose low bit is 1, so it is shown; 0x24 >> 5 is 1, so it is
        // expanded too. Pane 0 is shown but collapsed.
        EXPECT_EQ(dock.IsPaneShown(VX_ID_PANE_FIRST + UINT(pane)), ((0xA5 >> pane) & 1) != 0) << pane;
        EXPECT_EQ(dock.IsPaneExpanded(pane), ((0x24 >> pane) & 1) != 0) << pane;
    }
    // The lowest-numbered expanded pane ends current and first.
    EXPECT_EQ(dock.GetCurrentPaneRow(), VX_ROW_TEXT);
    // The expanded panes 2 and 5 move ahead of pane 0, although pane 0 is shown as well.
    EXPECT_EQ(dock.GetPaneOrder(0), 2);
    EXPECT_EQ(dock.GetPaneOrder(1), 5);
    EXPECT_FALSE(dock.m_bAutoArrange);
    EXPECT_TRUE(dock.m_bTextExtended);
    // Showing pane 1 and hiding pane 7; the masks are kept when the dock goes.
    EXPECT_TRUE(dock.HandleBarCommand(791));
    // Each command toggles its pane: 0xA5 with bit 1 set is 0xA7, and with bit 7 cleared 0x27.
    EXPECT_TRUE(dock.HandleBarCommand(797));
    // Destroying the window writes the settings, so the masks are read after it. TearDown then
    // skips the dock, which has no window left.
    dock.DestroyWindow();
    EXPECT_EQ(Mask(u"ShowProperty"), 0x27u);
    EXPECT_EQ(Mask(u"AutoArrange"), 0u);
    EXPECT_EQ(Mask(u"TextPropExtend"), 1u);
}

TEST_F(Dock, TheLastShownPaneRefusesToHide)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    EXPECT_TRUE(dock.HandleBarCommand(790));
    EXPECT_TRUE(dock.HandleBarCommand(792));
    EXPECT_TRUE(dock.HandleBarCommand(793));
    // Pane 1 is the only one still shown, so FALSE reports the refusal and the pane stays.
    EXPECT_FALSE(dock.HandleBarCommand(791));
    EXPECT_TRUE(dock.IsPaneShown(791));
    // Other ids are no pane commands.
    EXPECT_TRUE(dock.HandleBarCommand(798));
    EXPECT_TRUE(dock.IsPaneShown(791));
    // A pane shown again becomes current and most recently used.
    EXPECT_TRUE(dock.HandleBarCommand(793));
    EXPECT_TRUE(dock.IsPaneShown(793));
    EXPECT_EQ(dock.GetCurrentPaneRow(), VX_ROW_LAYOUT);
    EXPECT_EQ(dock.GetPaneOrder(0), 3);
    ASSERT_TRUE(dock.GetPageWnd(VX_ROW_LAYOUT));
    EXPECT_TRUE(dock.GetPageWnd(VX_ROW_LAYOUT)->IsWindowVisible());
    // The hidden print pane never got a window.
    EXPECT_EQ(dock.GetPageWnd(VX_ROW_PRINT), nullptr);
    // Unlike the print pane, the text pane already had a window when it was hidden; the window is
    // kept and only made invisible.
    EXPECT_FALSE(dock.GetPageWnd(VX_ROW_TEXT)->IsWindowVisible());
}

TEST_F(Dock, ANarrowDockCollapsesTheLeastRecentlyUsedPanesButNotTheCurrentOne)
{
    struct Case {
        const char* what;
        int activate; // -1: the defaults
        std::vector<int> collapsed;
    };
    // Two panes must collapse, starting from the end of the order of use. With the order 0, 1, 2,
    // 3 those are 3 and 2; with layout activated the order is 3, 0, 1, 2 and they are 2 and 1.
    const Case cases[] = {
        {"print current", -1, {2, 3}},
        {"layout made current", 3, {1, 2}},
    };
    ASSERT_NO_FATAL_FAILURE(Init());
    // Wide enough that no pane has to collapse, so the full width can be measured below.
    dock.m_nAvailableWidth = 100000;
    dock.ShowShownPanes();
    ASSERT_TRUE(Collapsed().empty());
    const int full = dock.GetPaneWidth(0);
    // The width used later is 2 * full + 100, so a third expanded pane is sure not to fit only if
    // full is above 100.
    ASSERT_GT(full, 100);
    for (const Case& c : cases) {
        // Everything expanded again, in the default order.
        dock.m_nAvailableWidth = 100000;
        for (int pane = 0; pane < 4; ++pane)
            if (!dock.IsPaneExpanded(pane))
                dock.GetPageWnd(CPropertyDock::PaneRow(pane))->ToggleCollapsed();
        // Each activated pane moves to the front, so going from 3 down to 0 leaves the order 0, 1,
        // 2, 3 with print current.
        for (int pane = 3; pane >= 0; --pane)
            dock.ActivatePane(pane);
        ASSERT_TRUE(Collapsed().empty()) << c.what;
        if (c.activate >= 0)
            dock.ActivatePane(c.activate);
        // Room for two expanded panes and the buttons of the others.
        dock.m_nAvailableWidth = 2 * full + 100;
        dock.LayoutPanes();
        EXPECT_EQ(Collapsed(), c.collapsed) << c.what;
        int sum = 0;
        for (int pane = 0; pane < 4; ++pane)
            sum += dock.GetPaneWidth(pane);
        EXPECT_LT(sum, dock.m_nAvailableWidth - 7) << c.what;
        // Collapsed panes are as wide as their button, placed one after another.
        int x = 2;
        // Panes stand in order of their number, not of their last use, each starting where the one
        // before it ends.
        for (int pane = 0; pane < 4; ++pane) {
            CNaviDlg* page = dock.GetPageWnd(CPropertyDock::PaneRow(pane));
            CRect rc;
            page->GetWindowRect(&rc);
            // GetWindowRect gives screen coordinates; the expected positions are relative to the
            // dock.
            dock.ScreenToClient(&rc);
            EXPECT_EQ(rc.left, x) << c.what << " pane " << pane;
            EXPECT_EQ(rc.Width(), dock.GetPaneWidth(pane)) << c.what << " pane " << pane;
            x += rc.Width();
        }
    }
}

TEST_F(Dock, TheCollapseButtonTogglesThePaneAndMakesItCurrent)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    dock.m_nAvailableWidth = 100000;
    dock.ShowShownPanes();
    CNaviDlg* layout = dock.GetPageWnd(VX_ROW_LAYOUT);
    ASSERT_TRUE(layout && layout->GetCollapseButton());
    // Sends the page the WM_COMMAND its button would send. The button is there because the page
    // attached control 8355 in OnInitDialog.
    propbartest::Notify(*layout, 8355, BN_CLICKED);
    EXPECT_FALSE(dock.IsPaneExpanded(3));
    EXPECT_EQ(dock.GetCurrentPaneRow(), VX_ROW_LAYOUT);
    EXPECT_EQ(dock.GetPaneOrder(0), 3);
    CRect button, pane;
    layout->GetCollapseButton()->GetWindowRect(&button);
    layout->GetWindowRect(&pane);
    // Collapsed, the pane is its button plus 2 wide; the second click must bring back the full
    // width.
    EXPECT_EQ(pane.Width(), button.Width() + 2);
    propbartest::Notify(*layout, 8355, BN_CLICKED);
    EXPECT_TRUE(dock.IsPaneExpanded(3));
    layout->GetWindowRect(&pane);
    EXPECT_EQ(pane.Width(), layout->GetFullWidth());
}

TEST_F(Dock, ThePaperAndPrintVariantsFollowTheMedia)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    dock.m_nAvailableWidth = 100000;
    doc->GetActivePage()->m_sheet.m_mediaKind = 0;
    // The sheet's media kind is set directly, so the dock has to be asked to choose its variants
    // again.
    dock.ShowDefaultPage();
    ASSERT_TRUE(dock.GetPageWnd(VX_ROW_PAPER_TAPE));
    EXPECT_TRUE(dock.GetPageWnd(VX_ROW_PAPER_TAPE)->IsWindowVisible());
    // Another medium: the other variants take the places, the old ones hide.
    doc->GetActivePage()->m_sheet.m_mediaKind = 10;
    dock.ShowDefaultPage();
    ASSERT_TRUE(dock.GetPageWnd(VX_ROW_PAPER_OTHER));
    ASSERT_TRUE(dock.GetPageWnd(VX_ROW_PRINT_KIND10));
    EXPECT_TRUE(dock.GetPageWnd(VX_ROW_PAPER_OTHER)->IsWindowVisible());
    EXPECT_TRUE(dock.GetPageWnd(VX_ROW_PRINT_KIND10)->IsWindowVisible());
    // The replaced windows are hidden, not destroyed, so they can still be asked here.
    EXPECT_FALSE(dock.GetPageWnd(VX_ROW_PAPER_TAPE)->IsWindowVisible());
    EXPECT_FALSE(dock.GetPageWnd(VX_ROW_PRINT)->IsWindowVisible());
}

TEST_F(Dock, SelectionChangesRefreshEveryPaneWhileADocumentIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    // Fixes which paper variant is in use, since the tape row is the one counted below.
    doc->GetActivePage()->m_sheet.m_mediaKind = 0;
    dock.m_nAvailableWidth = 100000;
    dock.ShowShownPanes();
    // Counts from the page's creation without clearing, so the 1 expected below also shows that
    // setting up and laying out sent the pages no bar message.
    auto got = [&](int row) { return static_cast<TestPage*>(dock.GetPage(row))->got.size(); };
    dock.SendMessage(PBM_SELCHANGE, 0, 0);
    for (int row : {VX_ROW_PRINT, VX_ROW_PAPER_TAPE, VX_ROW_TEXT, VX_ROW_LAYOUT})
        EXPECT_EQ(got(row), 1u) << row;
    EXPECT_EQ(static_cast<TestPage*>(dock.GetPage(VX_ROW_TEXT))->got[0].message, PBM_REFRESH);
    // Without an active view there is no document to read, so the second notice must not reach the
    // pages and the count stays at 1.
    vx::SetActiveVxView(nullptr);
    dock.SendMessage(PBM_SELCHANGE, 0, 0);
    EXPECT_EQ(got(VX_ROW_TEXT), 1u);
}

} // namespace
