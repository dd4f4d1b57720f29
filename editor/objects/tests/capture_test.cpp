#include "clipart_testenv.h"
#include "vx/objects/capture.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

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
    origin = POINT{-1280, 0};
    return true;
}

bool NoScreen(QImage&, POINT&) { return false; }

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
    EXPECT_EQ(w.m_snapshot->width(), 40 + 32);
    EXPECT_EQ(QColor(w.m_snapshot->pixel(0, 0)), QColor(Qt::black));
    w.ButtonDown(CPoint(10, 10));
    EXPECT_EQ(w.m_state, 1);
    w.MouseMove(CPoint(20, 15), FALSE);
    w.ButtonUp(CPoint(20, 15));
    ASSERT_EQ(w.m_outcome, CCaptWnd::kCaptured);
    ASSERT_TRUE(w.m_result);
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
    EXPECT_EQ(w.m_selection, CRect(12, 5, 16, 8));
}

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
    EXPECT_EQ(w.SnapPoint(CPoint(50, 10)).y, 460);
    w.m_start = CPoint(100, 1990);
    w.m_screenSize = CSize(300, 2000);
    EXPECT_EQ(w.SnapPoint(CPoint(50, 1995)).y, 1995); // nothing below fits
}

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

} // namespace
