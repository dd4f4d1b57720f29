/*
 * Checks the cell grid from outside: a test sends it keys, clicks, scroll commands, drags or drops
 * and then looks at the selection, the top row and what the parent was told. The parent,
 * GridOwner, paints the cells on request and keeps each notice, move, drop and drawn index, so
 * tests clear those lists just before the step they measure. Most grids are sized to give cells of
 * 100 x 100 pixels, which makes a coordinate easy to turn into a cell. Tests of repainting show
 * the owner and work off the first paint before they count.
 */
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cellgrid.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/msg.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <vector>

namespace {

// Records what the grid tells it and draws nothing itself.
class GridOwner : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 400, 400), nullptr, 0); }
    // Answers the messages it records itself; the others go on to the base class. The lists keep
    // the order of arrival.
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == WM_COMMAND) {
            // The high word is the notice code. The control id is not looked at, as each test has
            // one grid at a time.
            notes.push_back(HIWORD(DWORD(w)));
            return 0;
        }
        if (message == VXM_CELL_MOVED) {
            // The low word is the cell's new index, the high word its old one.
            moves.push_back(DWORD(l));
            return 0;
        }
        if (message == VXM_CELL_DROP || message == VXM_CELL_DRAGENTER || message == VXM_CELL_DRAGOVER ||
            message == VXM_CELL_DRAGLEAVE) {
            // The record is copied, since the sender's pointer need not hold after the call. A
            // leave message brings none and is stored with an empty record.
            const auto* record = reinterpret_cast<const VXCELLDROP*>(l);
            drops.push_back({message, w != 0, record ? *record : VXCELLDROP{}});
            // A drop is answered with success or failure, entering and moving over with the effect
            // the parent would accept; the answer to a leave is plain 0.
            return message == VXM_CELL_DROP ? dropAnswer : message == VXM_CELL_DRAGLEAVE ? 0 : dragAnswer;
        }
        if (message == VXM_DRAWITEM) {
            auto* item = reinterpret_cast<VXDRAWITEM*>(l);
            drawn.push_back(int(item->itemID));
            item->pDC->FillSolidRect(&item->rcItem, colourByIndex ? ColourOf(int(item->itemID)) : cellColor);
            return TRUE;
        }
        return CWnd::WindowProc(message, w, l);
    }
    std::vector<UINT> notes;
    std::vector<DWORD> moves;
    std::vector<int> drawn;
    COLORREF cellColor = RGB(0, 0, 0);
    // Each cell in a colour of its own.
    bool colourByIndex = false;
    // Good for indexes 0 to 20, where all three parts fit a byte: cell 19 gives (190, 100, 10).
    // Past 20 the blue part would go below zero.
    static COLORREF ColourOf(int index) { return RGB(10 * index, 100, 200 - 10 * index); }
    struct Drop {
        UINT message;
        bool hasData;
        VXCELLDROP record;
    };
    std::vector<Drop> drops;
    LRESULT dragAnswer = DROPEFFECT_COPY;
    LRESULT dropAnswer = TRUE;
};

// A grid whose drag image is a red square at (10, 10) to (40, 40) on grey, which is left out.
class PictureGrid : public CMultiCell {
public:
    // Builds the picture at the size of one cell, so that it lies exactly over the cell being
    // dragged.
    void PrepareDragImage() override
    {
        const CRect cell = GetCellRect();
        QImage picture(cell.Width(), cell.Height(), QImage::Format_RGB32);
        picture.fill(QColor(128, 128, 128));
        // The square is off centre on purpose. Mirrored in a cell 100 wide it would cover 60 to 89
        // instead of 10 to 39, which the pixel checks would notice.
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 40; ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        CBitmap bitmap;
        bitmap.FromImage(picture);
        // The mask colour given to Add must be the very grey of the fill above, or the ground
        // would be drawn too and hide the cell under it.
        if (m_dragImage.Create(cell.Width(), cell.Height(), ILC_COLOR24 | ILC_MASK, 0, 1))
            m_dragImage.Add(&bitmap, RGB(128, 128, 128));
    }
};

// A real mouse event on the grid's widget (client coordinates).
void Mouse(CWnd& wnd, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // Goes through the widget's own event handling, unlike SendMessage, and is delivered before
    // the call returns.
    QWidget* widget = wnd.GetWidget();
    // A move names no button as its cause; the buttons held down are passed apart from it. A
    // release therefore comes with none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &e);
}

// Drops the alpha byte, so that a colour compares equal whether or not the image stores one.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The casts keep a negative coordinate within its own half: -20 travels as 0xFFEC and is -20 again
// when read as a signed word.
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
        // The options go in before the window is created, so that they are already known while it
        // is being made.
        grid.SetOptions(options);
        ASSERT_TRUE(grid.Create(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &owner, 8574));
        // The cell size follows from the window: 300 x 200 pixels with 3 columns and 2 rows give
        // cells of 100 x 100.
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
    // A page is two rows of three, so six cells. From 2 that would be 8, past the last cell 6, so
    // the selection goes to 5, the lowest cell in its column. From 5 upwards it would be -1, and
    // it stops at 2. From 0 the target 6 exists.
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
        // Placing the start cell is not part of the case, so the notices are cleared after it.
        grid.SelectCell(c.from);
        owner.notes.clear();
        grid.SendMessage(WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(grid.GetSelectedCell(), c.to);
        // A key that leaves the selection where it was sends no notice.
        EXPECT_EQ(owner.notes, c.notified ? std::vector<UINT>{LBN_SELCHANGE} : std::vector<UINT>{});
    }
    // The last row scrolls into view when the selection reaches it.
    grid.SelectCell(0);
    grid.SendMessage(WM_KEYDOWN, VK_END, 0);
    // Three rows with two in view can scroll by one row at most.
    EXPECT_EQ(grid.GetTopRow(), 1);
}

TEST_F(CellGrid, GridWithoutCells)
{
    CMultiCell grid;
    Make(grid, 300, 200, 0, 3, 2);
    // An index without a cell is not taken, so the selection stays at -1, which means none.
    grid.SelectCell(2);
    EXPECT_EQ(grid.GetSelectedCell(), -1);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    ASSERT_TRUE(grid.GetScrollInfo(SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    // The range must not go below zero, though there is no last row to derive it from.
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
    // 299 / 3 is 99 with a remainder of 2, so the last two pixel columns belong to no cell. Hit
    // testing has to use the same whole width as drawing: 99 / 99 is column 1, 98 / 99 column 0.
    EXPECT_EQ(grid.GetCellRect(1), CRect(99, 0, 198, 100));
    EXPECT_EQ(grid.CellFromPoint(CPoint(99, 5)), 1);
    EXPECT_EQ(grid.CellFromPoint(CPoint(98, 99)), 0);
    // Column 198 / 99 = 2 and row 100 / 100 = 1 give 1 * 3 + 2 = 5, one past the last cell, 4. The
    // result is not limited to the cell count; only points such as the next one give -1.
    EXPECT_EQ(grid.CellFromPoint(CPoint(198, 100)), 5); // beyond the cells: the caller compares
    EXPECT_EQ(grid.CellFromPoint(CPoint(5, -1)), -1);

    grid.SendMessage(WM_LBUTTONDOWN, 0, At(99, 5));
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    // A click below the last cell selects nothing but still reports; so does the same cell.
    owner.notes.clear();
    // The point falls on index 5, which has no cell, so the selection stays at 1.
    grid.SendMessage(WM_LBUTTONDOWN, 0, At(250, 150));
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    grid.SendMessage(WM_LBUTTONDOWN, 0, At(100, 5));
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    // Clicks report even when nothing changed, which is where they differ from keys.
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
    // The press at 250 takes cell 2, the one at 10 cell 0. In the third row 102 leaves place 2 and
    // enters at 0, pushing 100 and 101 down, and the parent gets new index 0 and old index 2. In
    // the last row 900 / 100 = 9 is limited to cell 3. A release above the grid cancels the move
    // instead of going to the first cell.
    const Case cases[] = {
        {"onto the cell itself", 250, 260, {100, 101, 102, 103}, {}},
        {"above the grid", 250, -20, {100, 101, 102, 103}, {}},
        {"to the top", 250, 10, {102, 100, 101, 103}, {MAKELONG(0, 2)}},
        {"below the last cell goes to the last", 10, 900, {101, 102, 103, 100}, {MAKELONG(3, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have reordered the data, so each starts from 100 to 103 again.
        for (int i = 0; i < 4; ++i)
            grid.SetCellData(i, std::uintptr_t(100 + i));
        owner.moves.clear();
        grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, c.pressY));
        // Between press and release the grid counts as dragging, even if the release turns out to
        // move nothing.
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
    // The value points to a real string, yet the grid must not read it as one: only texts set
    // through SetCellText are texts.
    grid.SetCellData(1, reinterpret_cast<std::uintptr_t>(&foreign));
    grid.SetCellText(2, u"Alpha");
    grid.SetCellText(3, u"charlie");
    EXPECT_EQ(grid.GetCellText(1), CString());
    // An index without a cell gives the index back and stores nothing, so reading it yields 0.
    EXPECT_EQ(grid.SetCellData(9, 1), 9);
    EXPECT_EQ(grid.GetCellData(9), 0u);
    // The target comes first: the cell at 3 goes to 0, as "charlie" at the front shows, and cell 0
    // is the selected one afterwards.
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
        // Stored values are brought into the range 10 to 1000. The last row must stay last: the
        // 200 it leaves in the profile is the zoom the picture below is made with.
        int used;
    } cases[] = {{5, 10}, {5000, 1000}, {200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The zoom is looked up at each call, so a new value counts at once.
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"CopyListZoom", c.stored);
        EXPECT_EQ(CMultiCell::CopyZoomPercent(), c.used);
    }
    // At 200 percent two columns of 100 x 100 cells and two rows make 400 x 400, white where
    // the third row's second cell is missing.
    owner.drawn.clear();
    const QImage picture = grid.RenderAllCells();
    EXPECT_EQ(picture.size(), QSize(400, 400));
    // All three cells are asked for, although only one row of two is in view.
    EXPECT_EQ(owner.drawn, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(picture.pixel(10, 10) & 0xFFFFFF, 0u);
    // With cells of 200 x 200 this point lies in the second column of the second row, where a
    // fourth cell would be.
    EXPECT_EQ(picture.pixel(300, 300) & 0xFFFFFF, 0xFFFFFFu);
    vx::CurrentProfile().SetRegistryKey(u"");
}

TEST_F(CellGrid, DragImageFollowsThePointerUnmirroredWithItsGroundLeftOut)
{
    // One column of four 100 x 100 cells, drawn blue by the owner.
    owner.cellColor = RGB(0, 0, 255);
    struct Case {
        const char* what;
        // Both rows are held to the same pixel checks: a right-to-left grid must show and move the
        // picture exactly as a left-to-right one does.
        DWORD exStyle;
    } cases[] = {{"left to right", 0}, {"right to left", WS_EX_LAYOUTRTL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureGrid grid;
        Make(grid, 100, 400, 4, 1, 4, VX_CELLGRID_DRAGCELLS);
        grid.ModifyStyleEx(0, c.exStyle);
        // Pressed 50 pixels into the third cell's row: the hot spot is the press in the cell,
        // so the picture covers that cell.
        Mouse(grid, QEvent::MouseButtonPress, QPoint(30, 250), Qt::LeftButton);
        ASSERT_TRUE(vx::DragImageWidget());
        POINT hot{};
        ASSERT_TRUE(ImageList_GetDragImage(nullptr, &hot));
        // The hot spot is the press relative to its cell: the third cell starts at (0, 200), so
        // (30, 250) gives (30, 50).
        EXPECT_EQ(hot.x, 30);
        EXPECT_EQ(hot.y, 50);
        // Only a right-to-left grid needs a window of its own to carry the picture. That window
        // must not be right-to-left itself, or the picture would be mirrored after all.
        EXPECT_EQ(grid.m_dragWnd.GetSafeHwnd() != nullptr, c.exStyle != 0);
        if (grid.m_dragWnd.GetSafeHwnd()) {
            EXPECT_FALSE(grid.m_dragWnd.GetExStyle() & WS_EX_LAYOUTRTL);
        }
        QImage shot = grid.GetWidget()->grab().toImage();
        // The picture starts at (0, 200), so its red square covers x from 10 to 39 and y from 210
        // to 239.
        EXPECT_EQ(Pixel(shot, 20, 220), 0xFF0000u);
        EXPECT_EQ(Pixel(shot, 60, 260), 0x0000FFu); // the grey ground shows the cell under it
        EXPECT_EQ(Pixel(shot, 20, 20), 0x0000FFu);
        // 20 right and 20 up: the picture moves the same way.
        Mouse(grid, QEvent::MouseMove, QPoint(50, 230), Qt::LeftButton);
        shot = grid.GetWidget()->grab().toImage();
        // The picture now starts at (20, 180) and its red covers x from 30 to 59 and y from 190 to
        // 219. The point (15, 215) was red before and must be blue again; a mirrored move, 20 to
        // the left, would leave it red.
        EXPECT_EQ(Pixel(shot, 45, 195), 0xFF0000u);
        EXPECT_EQ(Pixel(shot, 15, 215), 0x0000FFu);
        EXPECT_EQ(Pixel(shot, 60, 240), 0x0000FFu);
        Mouse(grid, QEvent::MouseButtonRelease, QPoint(50, 230), Qt::NoButton);
        // The release has to end the whole drag: picture, image list and carrier window are gone,
        // so the next press starts anew.
        EXPECT_FALSE(vx::DragImageWidget());
        EXPECT_FALSE(ImageList_GetDragImage(nullptr, nullptr));
        EXPECT_FALSE(grid.m_dragImage.GetSafeHandle());
        EXPECT_FALSE(grid.m_dragWnd.GetSafeHwnd());
        grid.DestroyWindow();
    }
    owner.cellColor = RGB(0, 0, 0);
}

TEST_F(CellGrid, APressOnTheDragWindowReachesTheGridAtTheSamePlace)
{
    CMultiCell grid;
    Make(grid, 100, 400, 4, 1, 4);
    grid.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    CRTLDragWnd carrier;
    // The window is as large as the grid, so a point means the same place in both.
    ASSERT_TRUE(carrier.Create(&grid, 100, 400));
    owner.notes.clear();
    carrier.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(30, 250));
    EXPECT_EQ(grid.GetSelectedCell(), 0); // posted, not sent
    vx::PumpMessages();
    // Row 250 / 100 is cell 2. Until the queue is worked off the grid has not seen the press.
    EXPECT_EQ(grid.GetSelectedCell(), 2);
    EXPECT_EQ(owner.notes, std::vector<UINT>{LBN_SELCHANGE});
    carrier.DestroyWindow();
}

TEST_F(CellGrid, ARestingDragNearAnEdgeScrollsARowPerHoverTime)
{
    // Time passes only through Advance, so the test can stop one millisecond short of a hover time
    // without waiting for real.
    vx::FakeTimerClock clock;
    // Eight 100 x 100 cells, four rows shown: the bottom tenth starts at y = 360.
    PictureGrid grid;
    Make(grid, 100, 400, 8, 1, 4, VX_CELLGRID_DRAGCELLS);
    struct Step {
        const char* what;
        int x, y; // a move there first (x < 0: none)
        UINT wait;
        int top;
    };
    // The steps are one continuous drag, each starting from the state the last one left. The hover
    // time is 300: 299 does nothing and one more scrolls. After the move to y = 375, still in the
    // bottom tenth, counting starts again, so it takes 200 + 100. The 900 after that would be
    // enough for three rows, but eight rows with four in view stop at top row 4.
    const Step steps[] = {
        {"pressed in the middle: no scrolling", -1, 0, 600, 0},
        {"resting at the bottom, not long enough", 50, 390, 299, 0},
        {"one hover time", -1, 0, 1, 1},
        {"a small shake still rests", 51, 391, 300, 2},
        {"a real move starts the time again", 50, 375, 200, 2},
        {"its hover time", -1, 0, 100, 3},
        {"the last row stops it", -1, 0, 900, 4},
        {"in the middle nothing scrolls", 50, 200, 900, 4},
        {"outside the grid nothing scrolls", 50, 410, 900, 4},
        {"the top tenth scrolls up", 50, 20, 300, 3},
    };
    // The press takes cell 1 and puts the hot spot at (50, 50) in it.
    Mouse(grid, QEvent::MouseButtonPress, QPoint(50, 150), Qt::LeftButton);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.x >= 0)
            Mouse(grid, QEvent::MouseMove, QPoint(s.x, s.y), Qt::LeftButton);
        clock.Advance(s.wait);
        EXPECT_EQ(grid.GetTopRow(), s.top);
        // The scroll bar has to follow the rows when a drag scrolls them, too.
        EXPECT_EQ(grid.GetScrollPos(SB_VERT), s.top);
    }
    // The picture stays on through the scrolling.
    ASSERT_TRUE(vx::DragImageWidget());
    const QImage shot = grid.GetWidget()->grab().toImage();
    // The pointer rests at (50, 20) and the hot spot is (50, 50), so the picture starts at (0,
    // -30) and its red reaches down to y = 9.
    EXPECT_EQ(Pixel(shot, 30, 0), 0xFF0000u);
    // Released on the top row shown (cell 3): cell 1 moves there, and the drag's time ends.
    owner.moves.clear();
    Mouse(grid, QEvent::MouseButtonRelease, QPoint(50, 20), Qt::NoButton);
    EXPECT_EQ(owner.moves, (std::vector<DWORD>{MAKELONG(3, 1)}));
    // The last pointer position was in the top tenth, so a timer still alive would scroll up again
    // here.
    clock.Advance(1000);
    EXPECT_EQ(grid.GetTopRow(), 3);
}

TEST_F(CellGrid, DropsReachTheParentWithTheirRecord)
{
    COleDataSource data;
    // Four bytes: the letter and its closing zero, two bytes each.
    data.CacheData(CF_UNICODETEXT, u"x", 4);
    struct Case {
        const char* what;
        UINT options;
        LRESULT dragAnswer;
        DROPEFFECT result;
        std::vector<UINT> messages;
    };
    // A drag enters, moves over and then either drops or leaves, depending on the parent's answer.
    // Without the drop target option the parent hears nothing at all, even if it would accept.
    const Case cases[] = {
        {"accepted", VX_CELLGRID_DROPTARGET, DROPEFFECT_COPY, DROPEFFECT_COPY,
         {VXM_CELL_DRAGENTER, VXM_CELL_DRAGOVER, VXM_CELL_DROP}},
        {"refused", VX_CELLGRID_DROPTARGET, DROPEFFECT_NONE, DROPEFFECT_NONE,
         {VXM_CELL_DRAGENTER, VXM_CELL_DRAGOVER, VXM_CELL_DRAGLEAVE}},
        {"no drop target", VX_CELLGRID_DRAGCELLS, DROPEFFECT_COPY, DROPEFFECT_NONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMultiCell grid;
        Make(grid, 100, 400, 4, 1, 4, c.options);
        owner.drops.clear();
        owner.dragAnswer = c.dragAnswer;
        EXPECT_EQ(vx::DropOn(&grid, data, MK_CONTROL, POINT{30, 250}, DROPEFFECT_COPY), c.result);
        std::vector<UINT> messages;
        for (const auto& d : owner.drops)
            messages.push_back(d.message);
        EXPECT_EQ(messages, c.messages);
        for (const auto& d : owner.drops) {
            // A leave carries neither data nor record, so there is no position to compare.
            if (d.message == VXM_CELL_DRAGLEAVE) {
                EXPECT_FALSE(d.hasData);
                continue;
            }
            EXPECT_TRUE(d.hasData);
            EXPECT_EQ(d.record.x, 30);
            EXPECT_EQ(d.record.y, 250);
            // Enter and over carry the keys, the drop its effect; the other is -1.
            const bool drop = d.message == VXM_CELL_DROP;
            EXPECT_EQ(d.record.effect, drop ? int(DROPEFFECT_COPY) : -1);
            EXPECT_EQ(d.record.keyState, drop ? -1 : int(MK_CONTROL));
        }
        grid.DestroyWindow();
    }
    owner.dragAnswer = DROPEFFECT_COPY;
}

// A window text of "columns,rows" at creation shapes the grid; other texts leave the default.
TEST_F(CellGrid, AWindowTextOfColumnsAndRowsShapesTheGrid)
{
    // Spaces around the numbers are allowed. Zero and negative numbers end at 1, and a text with
    // one number or none also gives a grid of 1 x 1.
    struct Case {
        const char16_t* text;
        int columns;
        int rows;
    } cases[] = {
        {u"3,2", 3, 2}, {u" 4 , 5 ", 4, 5}, {u"0,-2", 1, 1}, {u"3", 1, 1}, {u"a,b", 1, 1}, {u"", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << QString::fromUtf16(c.text).toStdString());
        CMultiCell grid;
        // Created directly and not through Make, whose SetCellCount would set columns and rows
        // itself and hide what the text did.
        ASSERT_TRUE(grid.CreateEx(0, nullptr, c.text, WS_CHILD, CRect(0, 0, 300, 200), &owner, 8574));
        EXPECT_EQ(grid.GetColumns(), c.columns);
        EXPECT_EQ(grid.GetVisibleRows(), c.rows);
        grid.DestroyWindow();
    }
}

// Gaining and losing the focus repaints the selected cell, which shows the focus or not.
TEST_F(CellGrid, FocusChangesRepaintTheSelectedCell)
{
    // Paint events go only to visible windows, so the owner must be shown for the repaint to reach
    // it.
    owner.ShowWindow(SW_SHOW);
    CMultiCell grid;
    Make(grid, 100, 300, 3, 1, 3);
    grid.SelectCell(1);
    // Works off the first paint, which draws all the cells and would otherwise be counted as the
    // repaint looked for.
    QCoreApplication::processEvents();
    for (UINT message : {WM_SETFOCUS, WM_KILLFOCUS}) {
        SCOPED_TRACE(message);
        owner.drawn.clear();
        grid.SendMessage(message, 0, 0);
        QCoreApplication::processEvents();
        // Only asks that cell 1 is among the cells drawn; others may be painted along with it.
        EXPECT_NE(std::find(owner.drawn.begin(), owner.drawn.end(), 1), owner.drawn.end());
    }
}

// Copy reaches the grid as a command too, not only from its menu; without cells it does nothing.
TEST_F(CellGrid, TheCopyCommandPutsTheCellsOnTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);
    CMultiCell grid;
    Make(grid, 200, 100, 0, 2, 1);
    // With the clipboard emptied first, an image found later can only come from the command.
    clipboard->clear();
    grid.SendMessage(WM_COMMAND, 57634, 0);
    EXPECT_TRUE(clipboard->image().isNull());
    grid.SetCellCount(3, 2, 1, TRUE);
    grid.SendMessage(WM_COMMAND, 57634, 0);
    EXPECT_FALSE(clipboard->image().isNull());
}

TEST_F(CellGrid, ScrollingFewerRowsThanShownMovesTheCellsAndDrawsOnlyTheUncoveredRows)
{
    // Twenty cells in two columns, three of the ten rows in view, each cell in its own colour.
    owner.colourByIndex = true;
    owner.ShowWindow(SW_SHOW);
    CMultiCell grid;
    Make(grid, 200, 300, 20, 2, 3);
    QCoreApplication::processEvents();
    const CRect cell = grid.GetCellRect();
    ASSERT_EQ(cell.Height(), 100);
    struct Case {
        const char* what;
        UINT code;
        UINT pos;
        int top;
        std::vector<int> drawn;
    };
    // The rows run in order, each from the top row the last one left. From 0 to 1 the view goes
    // from rows 0-2 to rows 1-3, so only row 3 is new, cells 6 and 7. From 0 to 2 rows 3 and 4 are
    // new, cells 6 to 9. From 2 to 5 no row stays in view, so all six cells are drawn.
    const Case cases[] = {
        {"a line down draws the new last row", SB_LINEDOWN, 0, 1, {6, 7}},
        {"a line up draws the new first row", SB_LINEUP, 0, 0, {0, 1}},
        {"two rows by the thumb draw the two it uncovers", SB_THUMBPOSITION, 2, 2, {6, 7, 8, 9}},
        {"a page draws every row", SB_PAGEDOWN, 0, 5, {10, 11, 12, 13, 14, 15}},
        {"back to the top draws every row", SB_TOP, 0, 0, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.drawn.clear();
        // The scroll code is in the low word and the thumb position in the high word; the position
        // matters only for the thumb case.
        grid.SendMessage(WM_VSCROLL, WPARAM(MAKELPARAM(WORD(c.code), WORD(c.pos))), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.GetTopRow(), c.top);
        std::vector<int> drawn = owner.drawn;
        // Painting may ask for cells in another order or more than once, so the list is reduced to
        // which cells were drawn.
        std::sort(drawn.begin(), drawn.end());
        drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
        EXPECT_EQ(drawn, c.drawn);
        // What the screen shows: every row in view holds its own cells, moved or drawn.
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(owner.GetWidget()->winId(), 0, 0, 2 * cell.Width(), 300)
                                 .toImage();
        // Taken from the screen and not with the widget's grab, which would paint the cells afresh
        // and hide a row that was moved wrongly.
        ASSERT_FALSE(shown.isNull());
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column) {
                // With top row 2, the second row in view starts at cell (2 + 1) * 2 = 6.
                const int index = (c.top + row) * 2 + column;
                const COLORREF want = GridOwner::ColourOf(index);
                EXPECT_EQ(Pixel(shown, column * cell.Width() + cell.Width() / 2, row * 100 + 50),
                          qRgb(GetRValue(want), GetGValue(want), GetBValue(want)) & 0xFFFFFF)
                    << "row " << row << " column " << column;
            }
    }
}

} // namespace
