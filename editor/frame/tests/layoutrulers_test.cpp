// The rulers of the label window's layout splitter: where each pane's rulers stand, their zero
// after a scroll and a zoom, and the room the panes get back when the rulers are hidden.
#include "labelwindows.h"

#include "vx/base/profile.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/userprofile.h"
#include "vx/document/unitconv.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/ruler.h"
#include "vx/frame/splitters.h"
#include "vx/launcher/optionpages.h"
#include "vx/testing/privatesettings.h"
#include "vx/ui/app.h"
#include "vx/ui/menu.h"
#include "vx/view/preview.h"

#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <vector>

#include <gtest/gtest.h>

namespace {

// Registered during static initialisation, before main runs the tests, and owned by googletest
// from then on. The variable is there just to give the call a place at namespace scope, hence
// maybe_unused.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

constexpr UINT kRulersCommand = 758;

// Reads the Qt geometry, which is relative to the parent widget, so panes, rulers and tabs compare
// directly in splitter coordinates. Right and bottom are computed as start plus size because a
// CRect excludes its far edge, while QRect::right() is one pixel less.
CRect Geometry(CWnd* wnd)
{
    const QRect g = wnd->GetWidget()->geometry();
    return CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
}

// Kind 1 is the horizontal ruler and kind 2 the vertical one. The result is null when the view
// holds no ruler of this type, so tests that are not sure of it assert before using it.
CRulerWnd* Ruler(CVxView* view, int kind) { return dynamic_cast<CRulerWnd*>(view->GetRuler(kind)); }

// Opens a new label with its rulers on and keeps the layout splitter at hand. A test sizes the
// splitter with Resize, splits it if it needs to, then compares Geometry of the panes and rulers
// with fixed rectangles, or the rulers' fields with what the view reports.
class LayoutRulers : public frametest::NewLabelTest {
protected:
    void SetUp() override
    {
        // Written before the label opens so the layout starts with its rulers on, whatever was
        // left in the profile; the expected rectangles depend on that.
        vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"ShowRuler", 1);
        // A failed ASSERT leaves just the function it stands in. The wrapper ends SetUp as well,
        // so frame is not used after a failed opening.
        ASSERT_NO_FATAL_FAILURE(OpenNewLabel());
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        split = &child->GetLayoutSplitter();
    }
    void TearDown() override { CloseNewLabel(); }

    // Moving the window sets the size, and RecalcLayout then places panes, rulers and tabs in it.
    // Tests that split by hand call this again where they need the whole layout done with the
    // split in place.
    void Resize(int w, int h)
    {
        split->MoveWindow(0, 0, w, h);
        split->RecalcLayout();
    }
    CVxView* Pane(int row, int col) { return vx::DynamicDowncast<CVxView>(split->GetPane(row, col)); }

    // Both pointers are borrowed from the open windows: the splitter belongs to the child frame,
    // and neither may be used after CloseNewLabel.
    CChildFrame* child = nullptr;
    CLayoutSplitWnd* split = nullptr;
};

TEST_F(LayoutRulers, EachPaneHasItsRulersAlongTopAndLeft)
{
    // The rectangles are in splitter coordinates. For the split 200/120 and pane 1,1 the cell
    // starts at 200 + 6 = 206 and 120 + 6 = 126. The horizontal ruler takes the cell's full width,
    // 126 to 143, and the vertical one starts below it at 143, which leaves the corner to the
    // horizontal ruler. Outside the first column both run down to 300; in the first column the
    // last row ends at 300 - 17 = 283.
    struct Case {
        int width, height;
        int splitColumnAt; // 0: no second column
        int splitRowAt;    // 0: no second row
        int row, col;
        CRect horz, vert, pane;
    };
    // Split gap 6; rulers 17 thick; the first column's last row keeps its bottom 17 pixels for
    // the page tabs.
    const Case cases[] = {
        {400, 300, 0, 0, 0, 0, {0, 0, 400, 17}, {0, 17, 17, 283}, {17, 17, 400, 283}},
        {400, 300, 200, 0, 0, 0, {0, 0, 200, 17}, {0, 17, 17, 283}, {17, 17, 200, 283}},
        {400, 300, 200, 0, 0, 1, {206, 0, 400, 17}, {206, 17, 223, 300}, {223, 17, 400, 300}},
        {400, 300, 200, 120, 1, 1, {206, 126, 400, 143}, {206, 143, 223, 300}, {223, 143, 400, 300}},
        {400, 300, 200, 120, 1, 0, {0, 126, 200, 143}, {0, 143, 17, 283}, {17, 143, 200, 283}},
        {400, 300, 0, 120, 0, 0, {0, 0, 400, 17}, {0, 17, 17, 120}, {17, 17, 400, 120}},
        // Less room than a ruler: the ruler is cut to what is left, the pane left empty.
        {400, 30, 0, 0, 0, 0, {0, 0, 400, 13}, {0, 17, 17, 17}, {17, 17, 400, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " split " << c.splitColumnAt << "/"
                                        << c.splitRowAt << " pane " << c.row << "," << c.col);
        // One window serves all the cases, so each starts by going back to a single pane. Deleting
        // from index 1 keeps the first column and row.
        while (split->GetColumnCount() > 1)
            split->DeleteColumn(1);
        while (split->GetRowCount() > 1)
            split->DeleteRow(1);
        // A size larger than the window keeps a 200 or 120 from the previous case from lasting
        // into this one.
        split->SetColumnInfo(0, 0x7FFF, 0);
        split->SetRowInfo(0, 0x7FFF, 0);
        Resize(c.width, c.height);
        if (c.splitColumnAt)
            ASSERT_TRUE(split->SplitColumn(c.splitColumnAt));
        if (c.splitRowAt)
            ASSERT_TRUE(split->SplitRow(c.splitRowAt));
        // The first Resize gives the splits a window of the right size to divide; this one lays
        // out the panes and rulers with the splits made.
        Resize(c.width, c.height);
        CVxView* pane = Pane(c.row, c.col);
        ASSERT_NE(pane, nullptr);
        CRulerWnd* horz = Ruler(pane, 1);
        CRulerWnd* vert = Ruler(pane, 2);
        ASSERT_NE(horz, nullptr);
        ASSERT_NE(vert, nullptr);
        EXPECT_EQ(horz->m_nOrientation, 1);
        EXPECT_EQ(vert->m_nOrientation, 2);
        EXPECT_EQ(Geometry(horz), c.horz);
        EXPECT_EQ(Geometry(vert), c.vert);
        EXPECT_EQ(Geometry(pane), c.pane);
        EXPECT_EQ(horz->m_nCornerWidth, 17);
        EXPECT_EQ(horz->m_nCornerHeight, 17);
        EXPECT_EQ(vert->m_nCornerWidth, 17);
        // Ids from the pane's row and column.
        EXPECT_EQ(horz->GetDlgCtrlID(), (c.row + 2650) * 16 + c.col);
        // For row 1, column 1 the horizontal id is 2651 * 16 + 1 = 42417 and the vertical one 16 +
        // 42600 + 1 = 42617. Sixteen ids per row keep the columns of one row apart from the next
        // row.
        EXPECT_EQ(vert->GetDlgCtrlID(), c.row * 16 + 42600 + c.col);
    }
}

TEST_F(LayoutRulers, MinimumsKeepRoomForRulersAndTabs)
{
    Resize(400, 300);
    ASSERT_TRUE(split->SplitColumn(200));
    // The minimums must be the same with the rulers shown and hidden, so switching them cannot
    // make a column too narrow that was wide enough before.
    for (BOOL shown : {TRUE, FALSE}) {
        split->SetRulersShown(shown, shown);
        int cur = 0, min = 0;
        split->GetColumnInfo(0, cur, min);
        EXPECT_EQ(min, 150);
        split->GetColumnInfo(1, cur, min);
        EXPECT_EQ(min, 17);
        split->GetRowInfo(0, cur, min);
        EXPECT_EQ(min, 17);
    }
    // A first column under 150 pixels goes.
    split->SetColumnInfo(0, 140, 0);
    split->RecalcLayout();
    // Starting at -1 shows that the 0 below was really reported. The minimum of 0 passed with the
    // width of 140 does not lower the 150 the splitter keeps for its first column.
    int cur = -1, min = 0;
    split->GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 0);
}

TEST_F(LayoutRulers, RulersGoAndFollowWithTheirPanes)
{
    Resize(400, 300);
    ASSERT_TRUE(split->SplitColumn(200));
    CVxView* right = Pane(0, 1);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(Ruler(right, 1)->GetDlgCtrlID(), 2650 * 16 + 1);
    // Deleting the left column moves the right view, the same object, into column 0. Its rulers
    // must be renumbered, from 42401 to 42400 and from 42601 to 42600, or a lookup by the new
    // place would miss them.
    split->DeleteColumn(0);
    ASSERT_EQ(split->GetColumnCount(), 1);
    EXPECT_EQ(Pane(0, 0), right);
    // The remaining pane's rulers take the ids of its new place; the deleted pane's are gone.
    EXPECT_EQ(Ruler(right, 1)->GetDlgCtrlID(), 2650 * 16);
    EXPECT_EQ(Ruler(right, 2)->GetDlgCtrlID(), 42600);
    EXPECT_EQ(split->GetDlgItem(2650 * 16 + 1), nullptr);
    EXPECT_EQ(split->GetDlgItem(42601), nullptr);
    // Counted by type and not by id, so a ruler left behind under some other id would be noticed
    // too.
    int rulers = 0;
    for (CWnd* w : split->GetChildren())
        rulers += dynamic_cast<CRulerWnd*>(w) != nullptr;
    EXPECT_EQ(rulers, 2);
}

// The client point of the page's zero the rulers measure from.
CPoint PageZero(CVxView* view, bool kind10Margins)
{
    const CLayoutSheet& sheet = view->GetVxDoc()->GetActivePage()->m_sheet;
    CPoint p = sheet.GetPaperRect().TopLeft();
    // Margins 0 and 1 are added to x and y while the point is still in document units; the
    // conversion below then scales them together with the paper corner.
    if (kind10Margins)
        p += CPoint(sheet.GetMargin(0), sheet.GetMargin(1));
    // Converts in place with the view's present scroll and zoom, so a point taken earlier is out
    // of date after either changes and must be asked for again.
    view->DocToClientPoint(p);
    return p;
}

TEST_F(LayoutRulers, ZeroFollowsScrollAndZoom)
{
    Resize(300, 200);
    CVxView* pane = Pane(0, 0);
    split->SetZoom(1000);
    CRulerWnd* horz = Ruler(pane, 1);
    CRulerWnd* vert = Ruler(pane, 2);
    const CPoint zero = PageZero(pane, false);
    // The origin is the negated client position of the zero. If the zero stands at client x 50,
    // the origin is -50; scrolling by 40 brings the zero to 10 and the origin to -10, which is -50
    // + 40.
    EXPECT_EQ(horz->m_nOrigin, -zero.x);
    EXPECT_EQ(vert->m_nOrigin, -zero.y);
    EXPECT_EQ(horz->m_nScale, 1000);

    ASSERT_TRUE(pane->OnScrollBy(CSize(40, 30)));
    EXPECT_EQ(horz->m_nOrigin, -zero.x + 40);
    EXPECT_EQ(vert->m_nOrigin, -zero.y + 30);
    // Asks the view again after the scroll, so the ruler is held against the view's own mapping as
    // well as against the sum from the old zero.
    EXPECT_EQ(horz->m_nOrigin, -PageZero(pane, false).x);

    split->SetZoom(2000);
    EXPECT_EQ(horz->m_nScale, 2000);
    EXPECT_EQ(vert->m_nScale, 2000);
    const CPoint zoomed = PageZero(pane, false);
    EXPECT_EQ(horz->m_nOrigin, -zoomed.x);
    EXPECT_EQ(vert->m_nOrigin, -zoomed.y);
    // The paper band follows too.
    CRect paper;
    pane->GetVxDoc()->CalcSheetRect(&paper, nullptr, TRUE);
    pane->DocToClientRect(paper);
    // Puts the sides in order after the conversion, so that left, top and the two lengths can be
    // compared as they are.
    paper.NormalizeRect();
    EXPECT_EQ(horz->m_nPaperStart, paper.left);
    EXPECT_EQ(horz->m_nPaperLength, paper.Width());
    EXPECT_EQ(vert->m_nPaperStart, paper.top);
    EXPECT_EQ(vert->m_nPaperLength, paper.Height());

    // Fit: the ruler takes the zoom the view shows, not the fit marker.
    split->SetZoom(-1);
    EXPECT_EQ(horz->m_nScale, pane->GetEffectiveZoom(-1));
    EXPECT_GE(horz->m_nScale, 3);
}

TEST_F(LayoutRulers, MediaKind10MeasuresFromTheMargins)
{
    Resize(300, 200);
    CVxView* pane = Pane(0, 0);
    CLayoutSheet& sheet = pane->GetVxDoc()->GetActivePage()->m_sheet;
    sheet.m_mediaKind = 10;
    sheet.SetMargin(0, 144);
    sheet.SetMargin(1, 72);
    // The media kind and margins are written straight into the sheet, so the zoom is set after
    // them to bring the rulers up to date.
    split->SetZoom(1000);
    const CPoint inside = PageZero(pane, true);
    const CPoint corner = PageZero(pane, false);
    // If both points were the same, the checks below would also hold for a ruler that ignored the
    // margins.
    ASSERT_NE(inside, corner);
    EXPECT_EQ(Ruler(pane, 1)->m_nOrigin, -inside.x);
    EXPECT_EQ(Ruler(pane, 2)->m_nOrigin, -inside.y);
}

TEST_F(LayoutRulers, HiddenRulersGiveThePanesTheirRoom)
{
    Resize(400, 300);
    ASSERT_TRUE(split->SplitColumn(200));
    split->SetRulersShown(FALSE, FALSE);
    // Without rulers a pane fills its whole cell. The first still ends at 283 because the page
    // tabs keep their 17 pixels; the second starts after the gap at 206 and reaches the bottom.
    const CRect cells[] = {{0, 0, 200, 283}, {206, 0, 400, 300}};
    for (int c = 0; c < 2; ++c) {
        CVxView* pane = Pane(0, c);
        EXPECT_EQ(Geometry(pane), cells[c]);
        // Hiding keeps the ruler windows: the view still hands them out, and showing them again
        // brings the pane back to 206 + 17 = 223.
        EXPECT_FALSE(Ruler(pane, 1)->IsWindowVisible());
        EXPECT_FALSE(Ruler(pane, 2)->IsWindowVisible());
    }
    split->SetRulersShown(TRUE, TRUE);
    EXPECT_EQ(Geometry(Pane(0, 1)), CRect(223, 17, 400, 300));
    EXPECT_TRUE(Ruler(Pane(0, 1), 1)->IsWindowVisible());
    EXPECT_TRUE(Ruler(Pane(0, 1), 2)->IsWindowVisible());
}

TEST_F(LayoutRulers, CommandTogglesRulersAndRemembersIt)
{
    Resize(400, 300);
    CVxView* pane = Pane(0, 0);
    frame->SendMessage(WM_COMMAND, kRulersCommand, 0);
    EXPECT_FALSE(split->AreRulersShown());
    // The default of -1 tells a stored 0 from an entry that was never written.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"ShowRuler", -1), 0);
    EXPECT_EQ(Geometry(pane), CRect(0, 0, 400, 283));
    EXPECT_FALSE(Ruler(pane, 1)->IsWindowVisible());
    // A new window starts the way the last one was left.
    CLayoutSplitWnd later;
    EXPECT_FALSE(later.AreRulersShown());
    // The settings record, which is written over the profile at exit, and the print preview
    // follow.
    EXPECT_EQ(vx::AppUserProfile().m_settings[vx::profile::kShowRuler], 0u);
    EXPECT_FALSE(vx::PreviewShowsRulers());
    // Saving writes the whole record over the profile. Had the command changed the profile alone,
    // the record's old 1 would come back here.
    vx::profile::SaveUserProfile(vx::AppUserProfile());
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"ShowRuler", -1), 0);
    // The second toggle checks the way back and also leaves the profile, the settings record and
    // the preview flag on for the tests that follow.
    frame->SendMessage(WM_COMMAND, kRulersCommand, 0);
    EXPECT_TRUE(split->AreRulersShown());
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"ShowRuler", -1), 1);
    EXPECT_EQ(vx::AppUserProfile().m_settings[vx::profile::kShowRuler], 1u);
    EXPECT_TRUE(vx::PreviewShowsRulers());
    EXPECT_EQ(Geometry(pane), CRect(17, 17, 400, 283));
}

TEST_F(LayoutRulers, SplitPanesTakeTheSplittersZoom)
{
    Resize(400, 300);
    split->SetZoom(2000);
    ASSERT_TRUE(split->SplitColumn(200));
    ASSERT_TRUE(split->SplitRow(120));
    // Pane 0,0 is left out because it existed when the zoom was set; these three are made by the
    // splits and have to take the zoom from the splitter.
    for (auto [row, col] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "pane " << row << "," << col);
        CVxView* pane = Pane(row, col);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->m_nZoom, 2000);
        EXPECT_EQ(Ruler(pane, 1)->m_nScale, 2000);
        EXPECT_EQ(Ruler(pane, 2)->m_nScale, 2000);
    }
}

// A preview in a window of its own.
class TestPreview : public CVxPreviewView {
public:
    TestPreview() { Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0); }
    // The test keeps this object on its stack. An MFC view deletes itself in PostNcDestroy, so the
    // override does nothing when the window goes.
    void PostNcDestroy() override {}
};

// The preview's zero for a viewport origin o and the 17 pixels it keeps for a ruler.
int PreviewRulerZero(int o)
{
    // An origin of 100 gives -(50 - 17) = -33 and one of 10 gives 7; from 18 to 34 the zero stays
    // at 0. The pieces meet without a jump: 17 gives 0, and so does 35, where the halving rounds
    // down to 17.
    if (o > 34)
        return -(o / 2 - 17);
    return o <= 17 ? -(o - 17) : 0;
}

TEST_F(LayoutRulers, PrintPreviewGetsTheFramesRulers)
{
    ASSERT_NE(vx::PreviewRulers(), nullptr);
    // The call returns a reference to a flag that outlives this test, so its value is kept here
    // and put back once the preview is gone.
    const BOOL shown = vx::PreviewShowsRulers();
    vx::PreviewShowsRulers() = TRUE;
    {
        TestPreview preview;
        ASSERT_TRUE(preview.SetPrintView(doc, 0, FALSE));
        for (int zoom : {1000, 2500}) {
            SCOPED_TRACE(zoom);
            preview.SetZoom(zoom);
            // Read again after each zoom, so the checks look at the rulers the preview holds now
            // and not at pointers from the round before.
            auto* horz = dynamic_cast<CRulerWnd*>(preview.m_pRulerHorz);
            auto* vert = dynamic_cast<CRulerWnd*>(preview.m_pRulerVert);
            ASSERT_NE(horz, nullptr);
            ASSERT_NE(vert, nullptr);
            EXPECT_EQ(horz->m_nOrientation, 1);
            EXPECT_EQ(vert->m_nOrientation, 2);
            for (CRulerWnd* r : {horz, vert}) {
                // No view: the zero is the preview's; a unit switch is told to the preview.
                EXPECT_EQ(r->m_pView, nullptr);
                EXPECT_EQ(r->m_pNotify, &preview);
                EXPECT_EQ(r->GetParent(), &preview);
                EXPECT_EQ(r->m_nScale, preview.GetEffectiveZoom());
                EXPECT_EQ(r->m_nCornerWidth, 17);
                EXPECT_EQ(r->m_nCornerHeight, 17);
            }
            EXPECT_EQ(horz->m_nOrigin, PreviewRulerZero(preview.m_viewportOrg.x));
            EXPECT_EQ(vert->m_nOrigin, PreviewRulerZero(preview.m_viewportOrg.y));
        }
        // The preview's unit command reads the display unit again.
        ::SetDisplayUnit(VX_UNIT_POINT);
        // The rulers share one unit, held by CRulerWnd. Setting the display unit is followed by
        // this call, which carries it over to them.
        vx::PreviewRulers()->ReadDisplayUnit();
        EXPECT_EQ(CRulerWnd::GetUnit(), VX_UNIT_POINT);
        ::SetDisplayUnit(VX_UNIT_MM);
        // Back to millimetres, so that the unit does not leak into later tests.
        vx::PreviewRulers()->ReadDisplayUnit();
        preview.DestroyWindow();
    }
    vx::PreviewShowsRulers() = shown;
}

TEST_F(LayoutRulers, RenameCommandOpensTheEditOverTheSelectedTab)
{
    Resize(400, 300);
    CSheetTab& tabs = split->GetSheetTabCtrl();
    CLayoutPageList& pages = *doc->GetPageList();
    pages.GetAt(0)->m_name = u"Egy";
    CLayoutPage* second = pages.AddPage(pages.GetAt(0), FALSE);
    ASSERT_NE(second, nullptr);
    second->m_name = u"Kettő";
    pages.SetCurrentPage(second);
    // Choosing the current page changes the page list; the refresh brings the tabs and their
    // selection in line with it. The rename command works on the selected tab, so this must come
    // first.
    split->RefreshPageTabs(nullptr);
    ASSERT_EQ(tabs.GetCurSel(), 1);
    EXPECT_FALSE(tabs.IsRenaming());
    split->SendMessage(WM_COMMAND, VX_ID_RENAME_SHEET, 0);
    ASSERT_TRUE(tabs.IsRenaming());
    CString text;
    tabs.m_edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Kettő"));
    CRect tab;
    tabs.GetItemRect(1, &tab);
    EXPECT_EQ(Geometry(&tabs.m_edit), tab);
    // Ends with the text untouched, which must leave the page's name as it was.
    tabs.EndRename();
    EXPECT_EQ(second->m_name, CString(u"Kettő"));
}

TEST_F(LayoutRulers, ContextMenuOverTheTabsOffersThePageCommands)
{
    Resize(400, 300);
    struct Shown {
        std::vector<UINT> ids;
        HWND owner = nullptr;
    };
    std::vector<Shown> shown;
    // Takes the place of the real popup, which would wait for a user, and notes the owner and the
    // item ids instead. The lambda holds a reference to the local list, so the handler is removed
    // before the test returns.
    vx::SetPopupMenuHandler([&shown](HMENU menu, UINT, POINT, HWND owner) -> UINT {
        Shown s;
        s.owner = owner;
        CMenu* m = CMenu::FromHandle(menu);
        for (UINT i = 0; i < m->GetMenuItemCount(); ++i)
            s.ids.push_back(m->GetMenuItemID(int(i)));
        shown.push_back(s);
        return 0;
    });
    struct Case {
        const char* over;
        CWnd* wnd;
        bool menu;
    };
    // The screen point is the same for all four windows, so the menu has to depend on the window
    // named in wParam.
    const Case cases[] = {
        {"tabs", &split->GetSheetTabCtrl(), true},
        {"add-page button", &split->GetAddSheetButton(), true},
        {"label pane", Pane(0, 0), false},
        {"ruler", Ruler(Pane(0, 0), 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over);
        shown.clear();
        split->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.wnd->GetSafeHwnd()), MAKELPARAM(50, 290));
        ASSERT_EQ(shown.size(), c.menu ? 1u : 0u);
        if (!c.menu)
            continue;
        // A popup's owner receives the chosen command, so the page commands go to the main frame
        // and not to the splitter.
        EXPECT_EQ(shown[0].owner, frame->GetSafeHwnd());
        // The order counts as well as the ids. The 0 is what GetMenuItemID gives for the
        // separator.
        const std::vector<UINT> expected = {2366, 2367, 2371, 0, 2365, 2370, 2364};
        EXPECT_EQ(shown[0].ids, expected);
    }
    vx::SetPopupMenuHandler(nullptr);
}

TEST_F(LayoutRulers, TabsTakeTheWorkspaceColourAndTheButtonItsTip)
{
    Resize(400, 300);
    CSheetTab& tabs = split->GetSheetTabCtrl();
    // A reference into the application's settings record, so the assignments in the loop change it
    // for everyone. The old colour is put back at the end.
    DWORD& setting = vx::AppUserProfile().m_settings[vx::profile::kBkgrColor];
    const DWORD before = setting;
    for (COLORREF color : {RGB(10, 20, 30), RGB(200, 180, 0)}) {
        setting = color;
        split->RefreshPageTabs(nullptr);
        EXPECT_EQ(tabs.m_background, color);
    }
    setting = before;
    EXPECT_EQ(split->GetAddSheetButton().GetWidget()->toolTip(), QStringLiteral("Új lap hozzáadása"));
}

TEST_F(LayoutRulers, CornersWhereRulersMeetAreFilled)
{
    Resize(400, 300);
    ASSERT_TRUE(split->SplitColumn(200));
    Resize(400, 300);
    const QRgb face = qRgb(240, 240, 240);
    // A colour the splitter does not paint with: a pixel that still has it was left untouched.
    const QRgb none = qRgb(255, 0, 255);
    for (BOOL shownRulers : {TRUE, FALSE}) {
        SCOPED_TRACE(shownRulers);
        split->SetRulersShown(shownRulers, shownRulers);
        // The splitter's own painting, without its children over it.
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(none);
        // Empty render flags leave out DrawChildren, which the default includes. With it the
        // rulers and panes would be drawn over the pixels being tested.
        split->GetWidget()->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        // The first and last pixels of each 17 by 17 corner: 0 and 16 for the left pane, 206 and
        // 206 + 16 = 222 for the right one. The two points checked after the loop lie just past
        // the left corner.
        for (QPoint p : {QPoint(0, 0), QPoint(16, 16), QPoint(206, 0), QPoint(222, 16)})
            EXPECT_EQ(image.pixel(p), shownRulers ? face : none) << p.x() << "," << p.y();
        // Only the corner.
        EXPECT_EQ(image.pixel(17, 5), none);
        EXPECT_EQ(image.pixel(5, 17), none);
    }
}

TEST_F(LayoutRulers, CornerClickSwitchesTheUnitThroughTheMainWindow)
{
    Resize(400, 300);
    CRulerWnd* horz = Ruler(Pane(0, 0), 1);
    // A known start, since each click steps on from the present unit: millimetres to inches, to
    // points, and round to millimetres.
    frame->SetDisplayUnit(VX_UNIT_MM);
    for (int expected : {VX_UNIT_INCH, VX_UNIT_POINT, VX_UNIT_MM}) {
        horz->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        // Handles what the click left in the queue, so a switch that travels as a posted message
        // has arrived before the units are read.
        vx::PumpMessages();
        EXPECT_EQ(::GetDisplayUnit(TRUE), expected);
        EXPECT_EQ(CRulerWnd::GetUnit(), expected);
    }
    // Outside the corner box a click does nothing.
    horz->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
    vx::PumpMessages();
    EXPECT_EQ(::GetDisplayUnit(TRUE), VX_UNIT_MM);
}

// The unit chosen in the options reaches the rulers at once, as the corner's does.
TEST_F(LayoutRulers, TheOptionsUnitReachesTheRulersAtOnce)
{
    frame->SetDisplayUnit(VX_UNIT_INCH);
    // Apply is handed a profile and no window, so the unit can reach the rulers just if the
    // application's main window is this frame.
    ASSERT_EQ(AfxGetMainWnd(), frame);
    vx::launcher::COptionGeneral general;
    CUserProfile profile;
    // Each unit differs from the one before, starting from inches, so no round can pass with the
    // unit left as it was.
    for (int unit : {VX_UNIT_MM, VX_UNIT_POINT, VX_UNIT_INCH}) {
        SCOPED_TRACE(unit);
        general.m_unit = unit;
        general.Apply(profile);
        vx::PumpMessages();
        EXPECT_EQ(::GetDisplayUnit(TRUE), unit);
        EXPECT_EQ(CRulerWnd::GetUnit(), unit);
    }
}

TEST(SheetTabStrip, WidthRule)
{
    // The strip gets half the row, or the tabs plus the button if that is more, up to a limit. For
    // width 400 and tabs 300 the wish is 317, but the scroll bar keeps 100 and two more 17s go
    // off, which gives 266; a split box of 10 makes it 256. At width 100 a quarter is just 25, so
    // the scroll bar keeps 34 instead and 100 - 34 - 34 = 32 is left. At 40 the sum is negative
    // and the width is 0.
    struct Case {
        int w, tabs, splitBox, expected;
    };
    // Button and arrow 17, ruler 17.
    const Case cases[] = {
        {400, 60, 0, 200},  // half the row
        {400, 300, 0, 266}, // tabs and button, but the scroll bar keeps a quarter
        {400, 300, 10, 256},
        {400, 150, 0, 200},
        {400, 200, 0, 217}, // the tabs and the button
        {200, 20, 0, 100},
        {150, 0, 0, 75},
        {100, 0, 0, 32}, // the scroll bar keeps two arrows
        {40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "w " << c.w << " tabs " << c.tabs << " split box " << c.splitBox);
        EXPECT_EQ(vx::SheetTabStripWidth(c.w, c.tabs, 17, 17, 17, c.splitBox), c.expected);
    }
}

TEST_F(LayoutRulers, PageTabsStandInTheFirstColumnsBottomRow)
{
    Resize(400, 300);
    CSheetTab& tabs = split->GetSheetTabCtrl();
    CIconButton& add = split->GetAddSheetButton();
    ASSERT_NE(tabs.GetSafeHwnd(), nullptr);
    ASSERT_NE(add.GetSafeHwnd(), nullptr);
    EXPECT_EQ(tabs.GetDlgCtrlID(), 2240);
    EXPECT_EQ(add.GetDlgCtrlID(), 2241);
    CLayoutPageList& pages = *doc->GetPageList();
    pages.GetAt(0)->m_name = u"Egy";
    CLayoutPage* second = pages.AddPage(pages.GetAt(0), FALSE);
    ASSERT_NE(second, nullptr);
    second->m_name = u"Kettő";
    // Adding and naming a page changes the list alone; the tabs show it after this refresh.
    split->RefreshPageTabs(nullptr);
    ASSERT_EQ(tabs.GetItemCount(), pages.GetCount());
    EXPECT_EQ(tabs.GetTabText(0), CString(u"Egy"));
    EXPECT_EQ(tabs.GetTabText(1), CString(u"Kettő"));
    EXPECT_EQ(tabs.GetTabText(tabs.GetCurSel()), doc->GetActivePage()->m_name);
    // The width of the tabs depends on the font, so the expected strip is worked out from the
    // measured width and not written as a number.
    const int strip = vx::SheetTabStripWidth(400, tabs.GetTabsWidth(), 17, 17, 17, 0);
    EXPECT_EQ(Geometry(&add), CRect(0, 283, 17, 300));
    EXPECT_EQ(Geometry(&tabs), CRect(17, 283, 17 + strip, 300));
    EXPECT_TRUE(add.IsWindowEnabled());

    // A second column leaves the tabs under the first.
    ASSERT_TRUE(split->SplitColumn(250));
    Resize(400, 300);
    EXPECT_EQ(Geometry(&tabs).left, 17);
    // The strip is now measured against the first column's 250 pixels and no longer against the
    // whole 400.
    EXPECT_EQ(Geometry(&tabs).Width(), vx::SheetTabStripWidth(250, tabs.GetTabsWidth(), 17, 17, 17, 0));
    EXPECT_EQ(Geometry(Pane(0, 1)).bottom, 300);

    // Sixteen pages: no more can be added.
    while (pages.GetCount() < 16)
        ASSERT_NE(pages.AddPage(pages.GetAt(0), FALSE), nullptr);
    split->RefreshPageTabs(nullptr);
    EXPECT_FALSE(add.IsWindowEnabled());
    EXPECT_EQ(tabs.GetItemCount(), 16);
}

TEST_F(LayoutRulers, RenamedTabNamesTheActivePageOrGoesBack)
{
    Resize(400, 300);
    CSheetTab& tabs = split->GetSheetTabCtrl();
    CLayoutPageList& pages = *doc->GetPageList();
    pages.GetAt(0)->m_name = u"Egy";
    CLayoutPage* second = pages.AddPage(pages.GetAt(0), FALSE);
    ASSERT_NE(second, nullptr);
    second->m_name = u"Kettő";
    pages.SetCurrentPage(pages.GetAt(0));
    split->RefreshPageTabs(nullptr);
    ASSERT_EQ(tabs.GetTabText(tabs.GetCurSel()), CString(u"Egy"));
    doc->SetModifiedFlag(FALSE);

    // The rows build on each other: the first name is taken, and the two refused ones must bring
    // the tab back to it, not to the name the page had at the start.
    struct Case {
        const char16_t* typed;
        const char16_t* name; // of the page and its tab afterwards
        bool modified;
    };
    const Case cases[] = {
        {u"Első", u"Első", true},
        {u"Kettő", u"Első", false}, // another page's name
        {u"a/b", u"Első", false},   // a character names may not hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << QString::fromUtf16(c.typed).toStdString());
        // Cleared for each row, so the flag tells whether this rename changed the document and not
        // an earlier one.
        doc->SetModifiedFlag(FALSE);
        tabs.SetTabText(tabs.GetCurSel(), c.typed);
        // Stands in for the tab control's own notice after an edit. The tab already shows the
        // typed text, and the splitter then either gives it to the page or restores the tab.
        split->SendMessage(VXM_SHEETTAB_RENAMED, 0, 0);
        EXPECT_EQ(pages.GetAt(0)->m_name, CString(c.name));
        EXPECT_EQ(tabs.GetTabText(tabs.GetCurSel()), CString(c.name));
        EXPECT_EQ(doc->IsModified() != FALSE, c.modified);
    }
}

} // namespace

namespace {

// What the frame takes from the settings as it starts.
class RulersAtStart : public frametest::NewLabelTest {
protected:
    void SetUp() override
    {
        // The application names the profile when it is made, so the settings are written
        // under a profile of the test's own between making it and opening its windows.
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
        vx::ScriptMessageBoxes({});
        app = std::make_unique<CVxApp>();
        // The key and name the application has just set are kept, so TearDown can give them back.
        savedKey = vx::CurrentProfile().RegistryKey();
        savedName = vx::CurrentProfile().ProfileName();
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"RulersAtStart");
        vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"ShowRuler", 0);
        // What the older code read must not count.
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"ShowRuler", 1);
        ::SetDisplayUnit(VX_UNIT_INCH);
        // The rulers are put on another unit than the display unit, so the inches the test finds
        // can come just from the frame as it starts.
        CRulerWnd::SetUnit(VX_UNIT_MM);
        // The settings must be in place by now, because the windows read them while they are being
        // made.
        ASSERT_TRUE(app->CreateEditorWindows(nullptr));
        frame = app->GetMainFrame();
        frame->ShowWindow(SW_SHOW);
        app->OnFileNew();
    }
    void TearDown() override
    {
        // The windows close while the test's own profile is still in use, so what they may save on
        // the way out does not land in the restored one.
        CloseNewLabel();
        ::SetDisplayUnit(VX_UNIT_MM);
        CRulerWnd::SetUnit(VX_UNIT_MM);
        // A null value deletes the entry. Both entries go before the key and name are switched
        // back, or the deletion would hit the other profile.
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"ShowRuler", nullptr);
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"ShowRuler", nullptr);
        vx::CurrentProfile().SetRegistryKey(savedKey);
        vx::CurrentProfile().SetProfileName(savedName);
        // The start with hidden rulers also turned this shared flag off; later previews expect it
        // on.
        vx::PreviewShowsRulers() = TRUE;
    }
    std::u16string savedKey, savedName;
};

TEST_F(RulersAtStart, UnitAndShownRulersComeFromTheSettings)
{
    EXPECT_EQ(CRulerWnd::GetUnit(), VX_UNIT_INCH);
    CChildFrame* child = frame->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    // The two ShowRuler entries disagree, 0 under Layout Settings and 1 under Settings, so hidden
    // rulers show which of them was read.
    EXPECT_FALSE(child->GetLayoutSplitter().AreRulersShown());
    EXPECT_FALSE(vx::PreviewShowsRulers());
}

} // namespace
