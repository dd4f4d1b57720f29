/*
 * Drives the screen capture window without a real screen or mouse: a function supplies a computed
 * desktop image, and the tests call the button, move and escape handlers directly. TakeSnapshot
 * comes first where pixels are needed, then the handlers change the state and selection until an
 * outcome is set, and the result is read as an image or as clipboard data. Snapping and the
 * placing of the magnifier are plain geometry, so those tests fill in the screen size, monitors or
 * selection by hand. The pixel colours encode positions, so a wrong offset shows up as a wrong
 * colour.
 */
#include "clipart_testenv.h"
#include "vx/objects/capture.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <vector>

namespace {

// Reads four bytes, low byte first, as the fields of a DIB header are stored. Each byte is widened
// to unsigned before the shift, as a top byte of 0x80 or more would not fit a signed int.
std::uint32_t U32(const std::vector<BYTE>& b, size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// A 40 x 30 desktop whose pixel (x, y) is (x, y, 7).
bool Desktop(QImage& image, POINT& origin)
{
    image = QImage(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(x, y, 7));
    // The origin lies left of zero, as with a second monitor on the left. The tests still give
    // their points relative to the image, starting at (0, 0).
    origin = POINT{-1280, 0};
    return true;
}

// Stands for a system that gives no picture of the screen.
bool NoScreen(QImage&, POINT&) { return false; }

// Installs the computed desktop for each test. TearDown takes the source away again, also after a
// test that put in another one, so that none leaks into later tests.
class CaptureTest : public shapetest::ShapeTest {
protected:
    void SetUp() override
    {
        shapetest::ShapeTest::SetUp();
        vx::SetScreenSnapshotSource(Desktop);
    }
    void TearDown() override
    {
        vx::SetScreenSnapshotSource(nullptr);
        shapetest::ShapeTest::TearDown();
    }
};

TEST_F(CaptureTest, DraggingFrom10_10To20_15Captures11By6Pixels)
{
    CCaptWnd w;
    ASSERT_TRUE(w.TakeSnapshot());
    // The snapshot is 32 pixels wider than the desktop. Its pixel (0, 0) is black and not the
    // desktop's (0, 0, 7), so the picture starts further in, behind a black margin.
    EXPECT_EQ(w.m_snapshot->width(), 40 + 32);
    EXPECT_EQ(QColor(w.m_snapshot->pixel(0, 0)), QColor(Qt::black));
    w.ButtonDown(CPoint(10, 10));
    EXPECT_EQ(w.m_state, 1);
    w.MouseMove(CPoint(20, 15), FALSE);
    w.ButtonUp(CPoint(20, 15));
    ASSERT_EQ(w.m_outcome, CCaptWnd::kCaptured);
    ASSERT_TRUE(w.m_result);
    // Both end points belong to the capture: 20 - 10 + 1 = 11 wide and 15 - 10 + 1 = 6 high. The
    // colours at the corners show that the margin of the snapshot has been allowed for.
    EXPECT_EQ(w.m_result->width(), 11);
    EXPECT_EQ(w.m_result->height(), 6);
    EXPECT_EQ(QColor(w.m_result->pixel(0, 0)), QColor(10, 10, 7));
    EXPECT_EQ(QColor(w.m_result->pixel(10, 5)), QColor(20, 15, 7));

    COleDataSource source;
    UINT format = 0;
    ASSERT_TRUE(w.GetResultData(&source, &format));
    EXPECT_EQ(format, 8u);
    ASSERT_EQ(source.Formats().size(), 1u);
    std::vector<BYTE> dib;
    ASSERT_TRUE(CCaptWnd::MakeDibData(*w.m_result, dib));
    EXPECT_EQ(U32(dib, 0), 40u);
    EXPECT_EQ(U32(dib, 4), 11u);
    EXPECT_EQ(U32(dib, 8), 6u);
    EXPECT_EQ(dib[14], 24);
    // A row of 11 pixels takes 33 bytes and is padded to a multiple of four, 36. Six rows make 216
    // bytes after the header of 40.
    EXPECT_EQ(U32(dib, 20), 36u * 6);
    EXPECT_EQ(dib.size(), 40u + 36u * 6);
    // The bottom row first: (10, 15) in blue, green, red.
    EXPECT_EQ(dib[40], 7);
    EXPECT_EQ(dib[41], 15);
    EXPECT_EQ(dib[42], 10);
}

TEST_F(CaptureTest, EscapeDropsTheRectangleFirstAndThenCancels)
{
    CCaptWnd w;
    ASSERT_TRUE(w.TakeSnapshot());
    w.ButtonDown(CPoint(5, 5));
    w.MouseMove(CPoint(9, 9), FALSE);
    // While dragging, the right and bottom edges are the cursor's point itself; the one pixel more
    // is added when the picture is cut out.
    EXPECT_EQ(w.m_selection, CRect(5, 5, 9, 9));
    w.StepBackOrCancel();
    EXPECT_EQ(w.m_state, 0);
    EXPECT_TRUE(w.m_selection.IsRectEmpty());
    EXPECT_EQ(w.m_outcome, CCaptWnd::kOutcomeNone);
    w.StepBackOrCancel();
    EXPECT_EQ(w.m_outcome, CCaptWnd::kCancelled);
    COleDataSource source;
    EXPECT_FALSE(w.GetResultData(&source, nullptr));
}

// A press and release without movement does not end the capture, as the rectangle may also be set
// by two clicks. A second press on the same point would give an empty one, so it cancels.
TEST_F(CaptureTest, TwoClicksOnOnePlaceCancel)
{
    CCaptWnd w;
    ASSERT_TRUE(w.TakeSnapshot());
    w.ButtonDown(CPoint(7, 7));
    w.ButtonUp(CPoint(7, 7));
    EXPECT_EQ(w.m_outcome, CCaptWnd::kOutcomeNone);
    w.ButtonDown(CPoint(7, 7));
    EXPECT_EQ(w.m_outcome, CCaptWnd::kCancelled);
}

TEST_F(CaptureTest, MovingWithAltShiftsTheWholeRectangle)
{
    CCaptWnd w;
    ASSERT_TRUE(w.TakeSnapshot());
    w.ButtonDown(CPoint(2, 2));
    w.MouseMove(CPoint(6, 5), FALSE);
    w.MouseMove(CPoint(16, 8), TRUE);
    // The cursor went from (6, 5) to (16, 8), that is by (10, 3). The start moves by the same
    // amount from (2, 2) to (12, 5), and the size of 4 by 3 is kept.
    EXPECT_EQ(w.m_selection, CRect(12, 5, 16, 8));
}

// From the start at y = 100 the cases snap to heights of 360, 720 and 1440, giving 460, 820 and
// 1540. For y = 700 the distances are 240 to 460 and 120 to 820, so 820 wins.
TEST_F(CaptureTest, SnappingPicksTheNearestHeightThatStaysOnTheScreen)
{
    CCaptWnd w;
    w.m_screenSize = CSize(3000, 2000);
    w.m_start = CPoint(100, 100);
    struct Case {
        int y, want;
    } cases[] = {
        {500, 460}, {700, 820}, {1900, 1540}, {1000, 820},
        {1180, 820}, // as near 820 as 1540: the smaller size stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.SnapPoint(CPoint(50, c.y)).y, c.want) << c.y;
    w.m_start = CPoint(100, 1900);
    // Dragging upwards subtracts the height: 1900 - 1440 = 460 is the nearest to 10.
    EXPECT_EQ(w.SnapPoint(CPoint(50, 10)).y, 460);
    w.m_start = CPoint(100, 1990);
    w.m_screenSize = CSize(300, 2000);
    EXPECT_EQ(w.SnapPoint(CPoint(50, 1995)).y, 1995); // nothing below fits
}

// A failed snapshot is reported to the user in one message box, whose answer is scripted
// beforehand so that the test does not wait for a click.
TEST_F(CaptureTest, WithoutAScreenTheCommandSaysSo)
{
    vx::SetScreenSnapshotSource(NoScreen);
    CWnd owner;
    CCaptWnd w(&owner);
    vx::ScriptMessageBoxes({IDOK});
    EXPECT_FALSE(w.DoCapture());
    const auto boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, vx::LoadStringOrEmpty(19316));
    CCaptWnd alone;
    EXPECT_FALSE(alone.DoCapture()); // no main window
}

// A 200 x 150 desktop: red left of x = 100, blue from there.
bool Halves(QImage& image, POINT& origin)
{
    image = QImage(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            image.setPixel(x, y, x < 100 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    origin = POINT{0, 0};
    return true;
}

// The magnifier is 99 pixels square and keeps 4 pixels away from the cursor. The corners are 0
// right and below, 1 left and below, 2 right and above, 3 left and above. At x = 390 the right
// side would end at 390 + 4 + 99 = 493, beyond 400, so it goes to 390 - 4 - 99 = 287.
TEST_F(CaptureTest, TheMagnifierSitsOnTheFirstSideOfTheCursorThatFits)
{
    const CRect one(0, 0, 400, 300);
    const struct Case {
        const char* what;
        std::vector<CRect> monitors;
        CRect selection;
        CPoint cursor;
        bool found;
        CPoint position;
        int corner;
    } cases[] = {
        {"room everywhere", {one}, {}, {100, 100}, true, {104, 104}, 0},
        {"right edge", {one}, {}, {390, 100}, true, {287, 104}, 1},
        {"bottom edge", {one}, {}, {100, 290}, true, {104, 187}, 2},
        {"bottom right corner", {one}, {}, {390, 290}, true, {287, 187}, 3},
        {"would cross onto the next monitor", {CRect(0, 0, 200, 300), CRect(200, 0, 600, 300)}, {}, {190, 100}, true,
         {87, 104}, 1},
        {"monitor smaller than the magnifier", {CRect(0, 0, 80, 80)}, {}, {40, 40}, false, {}, 0},
        {"cursor on no monitor", {CRect(0, 0, 200, 150), CRect(200, 0, 400, 300)}, {}, {100, 200}, false, {}, 0},
        {"well inside the rectangle", {one}, CRect(50, 50, 300, 250), {100, 100}, true, {104, 104}, 0},
        {"over the rectangle's edge", {one}, CRect(50, 50, 300, 250), {250, 100}, true, {147, 104}, 1},
    };
    for (const Case& c : cases) {
        CCaptWnd w;
        w.m_monitors = c.monitors;
        w.m_selection = c.selection;
        CPoint at(-1, -1);
        int corner = -1;
        EXPECT_EQ(w.PlaceLoupe(c.cursor, &at, &corner) != FALSE, c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(at, c.position) << c.what;
            EXPECT_EQ(corner, c.corner) << c.what;
        }
    }
}

// The anchor is the corner of the selection opposite the cursor. If the magnifier fits nowhere at
// the cursor, the two remaining corners are tried, in an order that depends on the shape of the
// rectangle.
TEST_F(CaptureTest, WithoutRoomAtTheCursorTheRectanglesOtherCornersAreTried)
{
    // Two monitors in an L: the cursor lies in the gap below the first one.
    CCaptWnd w;
    w.m_monitors = {CRect(0, 0, 200, 150), CRect(200, 0, 600, 300)};
    const CPoint cursor(50, 200);
    const struct Case {
        CPoint anchor;
        CPoint position;
        int corner;
    } cases[] = {
        {{300, 20}, {54, 24}, 0},  // wider than high: (cursor x, anchor y) first
        {{220, 0}, {224, 97}, 2},  // higher than wide: (anchor x, cursor y) first
    };
    for (const Case& c : cases) {
        CPoint at;
        int corner = -1;
        ASSERT_TRUE(w.FindLoupePlace(cursor, &c.anchor, &at, &corner)) << c.anchor.x;
        EXPECT_EQ(at, c.position) << c.anchor.x;
        EXPECT_EQ(corner, c.corner) << c.anchor.x;
    }
    CPoint at;
    int corner = -1;
    // Without an anchor there are no other corners to fall back on.
    EXPECT_FALSE(w.FindLoupePlace(cursor, nullptr, &at, &corner));
}

// The cursor's pixel fills columns and rows 48 to 50 of the magnifier, and each step of three goes
// one screen pixel further. Column 25 is thus 8 pixels to the left; with the cursor at x = 3 that
// is x = -5, off the screen and black.
TEST_F(CaptureTest, TheMagnifierShowsThePixelsAroundTheCursorThreeTimesWithACrossHair)
{
    vx::SetScreenSnapshotSource(Halves);
    CCaptWnd w;
    ASSERT_TRUE(w.TakeSnapshot());
    ASSERT_EQ(w.m_monitors.size(), 1u);
    EXPECT_EQ(w.m_monitors[0], CRect(0, 0, 200, 150));
    const QRgb red = 0xFF0000, blue = 0x0000FF, cyan = 0x00FFFF, black = 0, rim = 0x404040;
    struct Pixel {
        int x, y;
        QRgb rgb;
    };
    const struct Case {
        const char* what;
        CPoint cursor;
        int corner;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"at the colour edge",
         {100, 60},
         0,
         {{49, 49, blue},   // the cursor's own pixel, three times
          {45, 40, red},    // one pixel to the left
          {47, 40, cyan},   // a line of the cross-hair inverts
          {47, 47, red},    // where two lines cross they cancel
          {49, 5, rim},     // the frame's rim
          {2, 2, rim},      // the tab points at the cursor
          {92, 80, blue},   // the screen under the magnifier shows round it
          {90, 2, blue}}},
        {"the tab on the other diagonal", {150, 120}, 3, {{96, 96, rim}, {2, 2, red}}},
        {"beyond the screen's left edge", {3, 60}, 0, {{25, 49, black}, {49, 49, red}}},
    };
    for (const Case& c : cases) {
        // The magnifier's place for its corner, as the placement gives it.
        const CPoint position = c.corner == 0 ? CPoint(c.cursor.x + 4, c.cursor.y + 4)
                                              : CPoint(c.cursor.x - 99 - 4, c.cursor.y - 99 - 4);
        const QImage loupe = w.m_loupe.Compose(position, c.cursor, c.corner);
        ASSERT_EQ(loupe.size(), QSize(99, 99)) << c.what;
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(loupe.pixel(p.x, p.y) & 0xFFFFFF, p.rgb) << c.what << " at " << p.x << "," << p.y;
    }
    // A move shows it next to the cursor.
    w.MouseMove(CPoint(20, 20), FALSE);
    EXPECT_EQ(w.m_loupeRect, CRect(24, 24, 123, 123));
    ASSERT_TRUE(w.m_loupeImage);
    EXPECT_EQ(w.m_loupeImage->pixel(49, 49) & 0xFFFFFF, red);
}

// Create puts up the capture cursor, WM_SETCURSOR puts it back after something else has changed
// it, and DestroyWindow restores the one from before and releases the snapshot.
TEST_F(CaptureTest, TheCaptureCursorShowsWhileTheWindowLives)
{
    HCURSOR before = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(before);
    HCURSOR capture = LoadCursor(AfxGetResourceHandle(), 67);
    ASSERT_NE(capture, nullptr);
    {
        CCaptWnd w;
        ASSERT_TRUE(w.TakeSnapshot());
        ASSERT_TRUE(w.Create(nullptr));
        EXPECT_EQ(GetCursor(), capture);
        EXPECT_TRUE(vx::IsCaptureActive());
        SetCursor(before);
        w.SendMessage(WM_SETCURSOR, 0, 0);
        EXPECT_EQ(GetCursor(), capture);
        w.DestroyWindow();
        EXPECT_EQ(GetCursor(), before);
        EXPECT_FALSE(vx::IsCaptureActive());
        EXPECT_FALSE(w.m_snapshot);
    }
}

} // namespace
