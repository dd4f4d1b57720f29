/*
 * Paints with the drawing helpers on a 64 by 64 white image through a CDC, then reads back single
 * pixels or the DC's own colours, raster mode and brush. The fixture builds a new image and DC for
 * each test, so nothing drawn by one can reach another. Where CVxGdi prepares the DC for an
 * object, the checks sit between Prepare and Restore, because Restore takes the changes back.
 */
#include "docenv.h"
#include "vx/document/objdraw.h"
#include "vx/document/objstyle.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

class DocDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        image = QImage(64, 64, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(dc.AttachImage(&image));
    }
    // Format_RGB32 reads back with 0xFF in the top byte; the mask drops it, so black compares as
    // 0.
    QRgb At(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    // Declared before dc, so it is destroyed after the DC that was given its address.
    QImage image;
    CDC dc;
};

TEST_F(DocDrawing, PreparingColoursForNormalAndMonochromePasses)
{
    CVxObj obj(RECT{0, 0, 10, 10});
    obj.SetLogBrush(2, RGB(10, 20, 30), 0); // hatched
    obj.m_backColor = RGB(200, 100, 50);
    obj.SetLogPen(0, 5, 5, RGB(0, 0, 255));

    // Inverting swaps text and background and turns the pen from (0, 0, 255) into (255, 255, 0),
    // while the DC stays at mode 13. With flag 0x40 the DC's own (1, 1, 1) and (2, 2, 2) replace
    // the object's colours. With 0x140 mode 4 goes on to the DC instead, and nothing is swapped.
    struct Case {
        const char* what;
        int rop;
        UINT flags;
        COLORREF text, back;
        int dcRop;
        COLORREF pen;
    } cases[] = {
        {"copy pen", 13, 0, RGB(10, 20, 30), RGB(200, 100, 50), 13, RGB(0, 0, 255)},
        {"inverted", 4, 0, RGB(200, 100, 50), RGB(10, 20, 30), 13, RGB(255, 255, 0)},
        {"mono copy", 13, 0x40, RGB(1, 1, 1), RGB(2, 2, 2), 13, RGB(1, 1, 1)},
        {"mono single mask pass", 4, 0x140, RGB(1, 1, 1), RGB(2, 2, 2), 4, RGB(1, 1, 1)},
        {"mono inverted", 4, 0x40, RGB(2, 2, 2), RGB(1, 1, 1), 13, RGB(2, 2, 2)},
    };
    for (const auto& c : cases) {
        obj.m_ropMode = c.rop;
        // Set again for each row, since Prepare can change all three and only the two colours are
        // checked after Restore.
        dc.SetTextColor(RGB(1, 1, 1));
        dc.SetBkColor(RGB(2, 2, 2));
        dc.SetROP2(13);
        CVxGdi gdi;
        gdi.Prepare(&dc, &obj, c.flags, FALSE);
        EXPECT_EQ(dc.GetTextColor(), c.text) << c.what;
        EXPECT_EQ(dc.GetBkColor(), c.back) << c.what;
        EXPECT_EQ(dc.GetROP2(), c.dcRop) << c.what;
        EXPECT_EQ(gdi.m_usedPen.lopnColor, c.pen) << c.what;
        gdi.Restore(&dc);
        EXPECT_EQ(dc.GetTextColor(), RGB(1, 1, 1)) << c.what;
        EXPECT_EQ(dc.GetBkColor(), RGB(2, 2, 2)) << c.what;
    }

    CVxGdi wide;
    // obj still has mode 4 from the last row. Flag 0x80 turns a width of 15 into 17 in both
    // directions.
    obj.m_logPen.lopnWidth = POINT{15, 15};
    wide.Prepare(&dc, &obj, 0x80, FALSE);
    EXPECT_EQ(wide.m_usedPen.lopnWidth.x, 17);
    EXPECT_EQ(wide.m_usedPen.lopnWidth.y, 17);
    wide.Restore(&dc);
}

TEST_F(DocDrawing, MaskPassesOnlyForMaskOperationsInMonochrome)
{
    CVxObj obj(RECT{0, 0, 10, 10});
    CVxGdi gdi;
    obj.m_ropMode = 13;
    EXPECT_FALSE(gdi.DrawMaskPass(&dc, &obj, 0x40));
    obj.m_ropMode = 9;
    EXPECT_FALSE(gdi.DrawMaskPass(&dc, &obj, 0));
    // Mode 13 differs from the object's 9, so a mode left behind by the pass would show below.
    dc.SetROP2(13);
    EXPECT_TRUE(gdi.DrawMaskPass(&dc, &obj, 0x40));
    EXPECT_EQ(dc.GetROP2(), 13); // restored
}

TEST_F(DocDrawing, PatternTilesKeepTheirPixelSizeOnTheScreen)
{
    // An 8 by 8 tile with only its top-left pixel black.
    std::vector<BYTE> bits(8 * 2, 0xFF);
    // Each row takes two bytes and the highest bit is the leftmost pixel, so 0x7F clears just that
    // one.
    bits[0] = 0x7F;
    CBitmap tile;
    ASSERT_TRUE(tile.CreateBitmap(8, 8, 1, 1, bits.data()));
    DrawPatternTiled(&dc, RECT{0, 0, 32, 16}, &tile, nullptr, FALSE);
    for (int x : {0, 8, 16, 24})
        EXPECT_EQ(At(x, 0), 0u) << x;
    EXPECT_EQ(At(0, 8), 0u);
    EXPECT_EQ(At(1, 0), 0xFFFFFFu);
    EXPECT_EQ(At(32, 0), 0xFFFFFFu); // outside the rectangle
    EXPECT_EQ(At(0, 16), 0xFFFFFFu);
}

TEST_F(DocDrawing, HalftoneFramesAndAnchoredBitmaps)
{
    DrawHalftoneFrame(&dc, RECT{10, 10, 30, 30}, FALSE, 2);
    int marked = 0;
    for (int x = 10; x < 30; ++x)
        marked += At(x, 10) != 0xFFFFFFu;
    EXPECT_GT(marked, 0);
    // The frame covers 10 to 29; rings at 10, 11 and 28, 29 leave 12 to 27 untouched.
    for (int x = 12; x < 28; ++x)
        EXPECT_EQ(At(x, 12), 0xFFFFFFu) << x; // two rings only
    EXPECT_EQ(At(9, 9), 0xFFFFFFu);

    image.fill(Qt::white);
    std::vector<BYTE> black(4 * 2, 0x00);
    CBitmap square;
    ASSERT_TRUE(square.CreateBitmap(4, 4, 1, 1, black.data()));
    // Anchor 9 centres the square: (20 - 4) / 2 = 8, so it covers 8 to 11 both ways.
    DrawBitmapAtAnchor(&dc, RECT{0, 0, 20, 20}, 9, &square);
    EXPECT_EQ(At(8, 8), 0u);
    EXPECT_EQ(At(11, 11), 0u);
    EXPECT_EQ(At(7, 7), 0xFFFFFFu);
    EXPECT_EQ(At(12, 12), 0xFFFFFFu);
    // Anchor 3 is the top right corner: 20 - 4 = 16, so the square covers columns 16 to 19 and
    // rows 0 to 3.
    DrawBitmapAtAnchor(&dc, RECT{0, 0, 20, 20}, 3, &square);
    EXPECT_EQ(At(19, 0), 0u);
    EXPECT_EQ(At(16, 3), 0u);
    EXPECT_EQ(At(15, 0), 0xFFFFFFu);
    // Cut to the rectangle.
    DrawBitmapAtAnchor(&dc, RECT{40, 40, 42, 42}, 1, &square);
    EXPECT_EQ(At(41, 41), 0u);
    // Uncut, the square would reach 43 and blacken this pixel too.
    EXPECT_EQ(At(42, 42), 0xFFFFFFu);
}

TEST_F(DocDrawing, PatternFillsFromTheStrip)
{
    CBitmap cell;
    ASSERT_TRUE(CreatePatternBitmap(cell, 1, &dc));
    BITMAP bm{};
    cell.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(bm.bmHeight, 8);
    EXPECT_FALSE(CreatePatternBitmap(cell, 2, &dc)); // past the strip

    FillRectWithPattern(&dc, RECT{0, 0, 16, 8}, 1, nullptr, FALSE);
    EXPECT_EQ(At(0, 0), 0u);
    EXPECT_EQ(At(8, 0), 0u);
    EXPECT_EQ(At(1, 0), 0xFFFFFFu);

    // Patterns 0 and 1 become device brushes; from 2 on the kinds fill textures themselves.
    CVxObj obj(RECT{0, 0, 8, 8});
    obj.SetLogBrush(3, 0, 1);
    CVxGdi gdi;
    gdi.Prepare(&dc, &obj, 0, TRUE);
    // The DC points at the brush inside gdi, so Restore has to run while gdi is alive.
    EXPECT_EQ(dc.GetCurrentBrush(), &gdi.m_brush);
    gdi.Restore(&dc);
    obj.SetLogBrush(3, 0, 2);
    CVxGdi hollow;
    hollow.Prepare(&dc, &obj, 0, TRUE);
    EXPECT_NE(dc.GetCurrentBrush(), &hollow.m_brush);
    hollow.Restore(&dc);
}

TEST_F(DocDrawing, ScrollCodesOutsideTheListDoNothing)
{
    CWnd wnd;
    EXPECT_EQ(HandleScrollCode(&wnd, 0, 8, 0, nullptr, 1, 10), -1);
    EXPECT_EQ(HandleScrollCode(nullptr, 0, 1, 0, nullptr, 1, 10), -1);
}

} // namespace

#include "vx/document/pathhelpers.h"

namespace {

TEST_F(DocDrawing, RoundedRectanglePathsAndMirroredBitmaps)
{
    Gdiplus::GraphicsPath path;
    EXPECT_EQ(AddRoundRectPathFromRect(RECT{0, 0, 100, 50}, 10.0f, &path), Gdiplus::Ok);
    Gdiplus::PointF last;
    ASSERT_EQ(path.GetLastPoint(&last), Gdiplus::Ok);
    EXPECT_NEAR(last.X, 0.0f, 0.01f); // the last arc ends on the left edge, r below the top
    EXPECT_NEAR(last.Y, 10.0f, 0.01f);
    EXPECT_EQ(AddRoundRectPath(0, 0, 1, 1, 0, nullptr), Gdiplus::InvalidParameter);

    std::vector<BYTE> bits = {0x7F, 0xFF, 0xFF, 0xFF}; // 2 rows of 16: only (0, 0) black
    CBitmap src, out;
    ASSERT_TRUE(src.CreateBitmap(16, 2, 1, 1, bits.data()));
    ASSERT_TRUE(MirrorBitmap(nullptr, out, src));
    const QImage m = out.ToImage().convertToFormat(QImage::Format_RGB32);
    // Column 0 of 16 lands in column 15 of the same row.
    EXPECT_EQ(m.pixel(15, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(m.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    CBitmap empty;
    EXPECT_FALSE(MirrorBitmap(nullptr, out, empty));
}

} // namespace
