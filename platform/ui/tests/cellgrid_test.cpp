#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cellgrid.h"
#include "vx/ui/msg.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <vector>

namespace {

// Records what the grid tells it and draws nothing itself.
class GridOwner : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 400, 400), nullptr, 0); }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == WM_COMMAND) {
            notes.push_back(HIWORD(DWORD(w)));
            return 0;
        }
        if (message == VXM_CELL_MOVED) {
            moves.push_back(DWORD(l));
            return 0;
        }
        if (message == VXM_DRAWITEM) {
            auto* item = reinterpret_cast<VXDRAWITEM*>(l);
            drawn.push_back(int(item->itemID));
            item->pDC->FillSolidRect(&item->rcItem, RGB(0, 0, 0));
            return TRUE;
        }
        return CWnd::WindowProc(message, w, l);
    }
    std::vector<UINT> notes;
    std::vector<DWORD> moves;
    std::vector<int> drawn;
};

LPARAM At(int x, int y) { return MAKELPARAM(WORD(x), WORD(y)); }

class CellGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(owner.Make());
    }
    void TearDown() override { owner.DestroyWindow(); }
    // width x height pixels, cells as given.
    void Make(CMultiCell& grid, int width, int height, int count, int columns, int rows, UINT options = 0)
    {
        grid.SetOptions(options);
        ASSERT_TRUE(grid.Create(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &owner, 8574));
        grid.SetCellCount(count, columns, rows, TRUE);
    }
    GridOwner owner;
};

TEST_F(CellGrid, KeyboardNavigationStaysInsideTheCells)
{
    // Seven cells in three columns: rows 0-2, 3-5 and 6; two rows visible (cells 100 x 100).
    CMultiCell grid;
    Make(grid, 300, 200, 7, 3, 2);
    struct Case {
        const char* what;
        UINT key;
        int from;
        int to;
        bool notified;
    };
    const Case cases[] = {
        {"down from the last row keeps the column", VK_DOWN, 6, 6, false},
        {"down into a row without that column", VK_DOWN, 4, 4, false},
        {"down to the last row of the column", VK_DOWN, 3, 6, true},
        {"up from the first row keeps it", VK_UP, 1, 1, false},
        {"up one row", VK_UP, 5, 2, true},
        {"left from the first cell", VK_LEFT, 0, 0, false},
        {"right from the last cell", VK_RIGHT, 6, 6, false},
        {"page down past the end keeps the column", VK_NEXT, 2, 5, true},
        {"page down by the visible rows", VK_NEXT, 0, 6, true},
        {"page up past the start keeps the column", VK_PRIOR, 5, 2, true},
        {"end", VK_END, 0, 6, true},
        {"home", VK_HOME, 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid.SelectCell(c.from);
        owner.notes.clear();
        grid.SendMessage(WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(grid.GetSelectedCell(), c.to);
        EXPECT_EQ(owner.notes, c.notified ? std::vector<UINT>{LBN_SELCHANGE} : std::vector<UINT>{});
    }
    // The last row scrolls into view when the selection reaches it.
    grid.SelectCell(0);
    grid.SendMessage(WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(grid.GetTopRow(), 1);
}

TEST_F(CellGrid, GridWithoutCells)
{
    CMultiCell grid;
    Make(grid, 300, 200, 0, 3, 2);
    grid.SelectCell(2);
    EXPECT_EQ(grid.GetSelectedCell(), -1);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    ASSERT_TRUE(grid.GetScrollInfo(SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 0);
    for (UINT key : {VK_DOWN, VK_UP, VK_END, VK_HOME, VK_NEXT})
        grid.SendMessage(WM_KEYDOWN, key, 0);
    EXPECT_EQ(grid.GetSelectedCell(), -1);
    EXPECT_TRUE(owner.notes.empty());
    // Painting asks for no cell.
    grid.GetWidget()->grab();
    EXPECT_TRUE(owner.drawn.empty());
    EXPECT_TRUE(grid.RenderAllCells().isNull());
}

TEST_F(CellGrid, ClicksLandOnTheCellDrawnUnderThem)
{
    // 299 pixels in three columns: cells are drawn 99 wide, so x = 99 is the second cell's
    // first column of pixels.
    CMultiCell grid;
    Make(grid, 299, 200, 5, 3, 2);
    EXPECT_EQ(grid.GetCellRect(1), CRect(99, 0, 198, 100));
    EXPECT_EQ(grid.CellFromPoint(CPoint(99, 5)), 1);
    EXPECT_EQ(grid.CellFromPoint(CPoint(98, 99)), 0);
    EXPECT_EQ(grid.CellFromPoint(CPoint(198, 100)), 5); // beyond the cells: the caller compares
    EXPECT_EQ(grid.CellFromPoint(CPoint(5, -1)), -1);

    grid.SendMessage(WM_LBUTTONDOWN, 0, At(99, 5));
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    // A click below the last cell selects nothing but still reports; so does the same cell.
    owner.notes.clear();
    grid.SendMessage(WM_LBUTTONDOWN, 0, At(250, 150));
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    grid.SendMessage(WM_LBUTTONDOWN, 0, At(100, 5));
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    EXPECT_EQ(owner.notes, (std::vector<UINT>{LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(CellGrid, DraggedCellMovesAndReportsOldAndNewIndex)
{
    CMultiCell grid;
    Make(grid, 100, 400, 4, 1, 4, VX_CELLGRID_DRAGCELLS);
    for (int i = 0; i < 4; ++i)
        grid.SetCellData(i, std::uintptr_t(100 + i));
    struct Case {
        const char* what;
        int pressY;
        int releaseY;
        std::vector<std::uintptr_t> data;
        std::vector<DWORD> moves;
    };
    const Case cases[] = {
        {"onto the cell itself", 250, 260, {100, 101, 102, 103}, {}},
        {"above the grid", 250, -20, {100, 101, 102, 103}, {}},
        {"to the top", 250, 10, {102, 100, 101, 103}, {MAKELONG(0, 2)}},
        {"below the last cell goes to the last", 10, 900, {101, 102, 103, 100}, {MAKELONG(3, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i)
            grid.SetCellData(i, std::uintptr_t(100 + i));
        owner.moves.clear();
        grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, c.pressY));
        EXPECT_TRUE(grid.CanDrag());
        grid.SendMessage(WM_LBUTTONUP, 0, At(10, c.releaseY));
        EXPECT_FALSE(grid.CanDrag());
        std::vector<std::uintptr_t> data;
        for (int i = 0; i < 4; ++i)
            data.push_back(grid.GetCellData(i));
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(owner.moves, c.moves);
    }
}

TEST_F(CellGrid, TextsAreTheGridsOwnAndOtherDataIsNoText)
{
    CMultiCell grid;
    Make(grid, 300, 200, 4, 2, 2);
    static const CString foreign(u"foreign");
    grid.SetCellText(0, u"delta");
    grid.SetCellData(1, reinterpret_cast<std::uintptr_t>(&foreign));
    grid.SetCellText(2, u"Alpha");
    grid.SetCellText(3, u"charlie");
    EXPECT_EQ(grid.GetCellText(1), CString());
    EXPECT_EQ(grid.SetCellData(9, 1), 9);
    EXPECT_EQ(grid.GetCellData(9), 0u);
    grid.MoveCell(0, 3);
    EXPECT_EQ(grid.GetCellText(0), CString(u"charlie"));
    EXPECT_EQ(grid.GetSelectedCell(), 0);
}

TEST_F(CellGrid, CopyZoomIsKeptWithinItsRange)
{
    vx::test::TempDir dir;
    vx::SetRegistryRoots(dir.path() + "/hkcu", dir.path() + "/hklm");
    vx::CurrentProfile().SetRegistryKey(u"Test");
    vx::CurrentProfile().SetProfileName(u"Grid");
    CMultiCell grid;
    Make(grid, 200, 100, 3, 2, 1);
    struct Case {
        int stored;
        int used;
    } cases[] = {{5, 10}, {5000, 1000}, {200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"CopyListZoom", c.stored);
        EXPECT_EQ(CMultiCell::CopyZoomPercent(), c.used);
    }
    // At 200 percent two columns of 100 x 100 cells and two rows make 400 x 400, white where
    // the third row's second cell is missing.
    owner.drawn.clear();
    const QImage picture = grid.RenderAllCells();
    EXPECT_EQ(picture.size(), QSize(400, 400));
    EXPECT_EQ(owner.drawn, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(picture.pixel(10, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(picture.pixel(300, 300) & 0xFFFFFF, 0xFFFFFFu);
    vx::CurrentProfile().SetRegistryKey(u"");
}

} // namespace
