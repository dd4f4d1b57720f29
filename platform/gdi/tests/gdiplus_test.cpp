/*
 * Draws with GDI+ brushes and images into small in-memory bitmaps and checks the pixels read back,
 * along with the status codes for bad arguments. The drawing tests follow one path: wrap a Bitmap
 * in a Graphics, clear it, draw, then read colours through GetPixel or the underlying image. The
 * bitmap tests skip the Graphics and compare whole pixel layouts after a rotation or after loading
 * a DIB. Constructors report failure through GetLastStatus, and a Graphics without a target
 * refuses to draw.
 */
#include "vx/gdi/gdiplus.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Gdiplus;

namespace {

ARGB At(const Bitmap& b, int x, int y)
{
    Color c;
    EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
    return c.GetValue();
}

TEST(GdiPlusGraphics, FillsAndAntiAliasing)
{
    Bitmap bmp(20, 20);
    ASSERT_EQ(bmp.GetLastStatus(), Ok);
    {
        Graphics g(&bmp);
        g.Clear(Color(255, 255, 255));
        SolidBrush red(Color(255, 0, 0));
        EXPECT_EQ(g.FillRectangle(&red, 2, 2, 4, 4), Ok);
        EXPECT_EQ(g.FillRectangle(nullptr, 0, 0, 1, 1), InvalidParameter);
    }
    EXPECT_EQ(At(bmp, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(At(bmp, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(At(bmp, 6, 6), 0xFFFFFFFFu);  // right and bottom edges are outside

    // An ellipse's edge is blended with anti-aliasing and hard without it.
    auto mixedPixels = [](SmoothingMode mode) {
        Bitmap b(20, 20);
        {
            Graphics g(&b);
            g.Clear(Color(255, 255, 255));
            g.SetSmoothingMode(mode);
            SolidBrush black(Color(0, 0, 0));
            // The fractional box makes the outline cut through pixels, which gives anti-aliasing
            // something to blend.
            g.FillEllipse(&black, RectF(1.5f, 1.5f, 16.3f, 15.1f));
        }
        int mixed = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const int r = qRed(b.Image().pixel(x, y));
                // With black on white, a red value other than 0 or 255 can only come from
                // blending.
                mixed += r != 0 && r != 255;
            }
        return mixed;
    };
    EXPECT_GT(mixedPixels(SmoothingModeAntiAlias), 0);
    EXPECT_EQ(mixedPixels(SmoothingModeNone), 0);
}

TEST(GdiPlusGraphics, LinearGradientRunsAcrossTheRectangle)
{
    Bitmap bmp(100, 4);
    {
        Graphics g(&bmp);
        LinearGradientBrush brush(RectF(0, 0, 100, 4), Color(0, 0, 0), Color(0, 0, 255), LinearGradientModeHorizontal);
        g.FillRectangle(&brush, 0, 0, 100, 4);
    }
    EXPECT_LT(qBlue(bmp.Image().pixel(0, 1)), 8);
    EXPECT_NEAR(qBlue(bmp.Image().pixel(50, 1)), 128, 8);
    EXPECT_GT(qBlue(bmp.Image().pixel(99, 1)), 247);
}

TEST(GdiPlusGraphics, DrawImageSourceRectangleAndColourKey)
{
    Bitmap src(4, 2);
    // Column 3 is magenta, the colour keyed out below; the other columns are green.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            src.SetPixel(x, y, x == 3 ? Color(255, 0, 255) : Color(0, 128, 0));
    Bitmap dst(8, 4);
    {
        Graphics g(&dst);
        g.Clear(Color(255, 255, 255));
        // Nearest neighbour keeps source colours unmixed while scaling. Interpolated magenta and
        // green would no longer equal the key, whose two ends are the same colour.
        g.SetInterpolationMode(InterpolationModeNearestNeighbor);
        ImageAttributes key;
        key.SetColorKey(Color(255, 0, 255), Color(255, 0, 255));
        // Source columns 2 and 3 doubled into (0, 0, 4, 4).
        EXPECT_EQ(g.DrawImage(&src, Rect(0, 0, 4, 4), 2, 0, 2, 2, UnitPixel, &key), Ok);
        // Only the unit differs in kind from an accepted call; inches are refused for the source
        // rectangle.
        EXPECT_EQ(g.DrawImage(&src, Rect(0, 0, 4, 4), 0, 0, 2, 2, UnitInch, &key), InvalidParameter);
    }
    EXPECT_EQ(At(dst, 0, 0), 0xFF008000u);
    EXPECT_EQ(At(dst, 1, 3), 0xFF008000u);
    EXPECT_EQ(At(dst, 2, 0), 0xFFFFFFFFu);  // keyed magenta left the background
    EXPECT_EQ(At(dst, 3, 3), 0xFFFFFFFFu);
    // Column 5 is right of the 4 x 4 destination and must stay background.
    EXPECT_EQ(At(dst, 5, 1), 0xFFFFFFFFu);
}

TEST(GdiPlusBitmap, RotateFlipMovesPixels)
{
    struct Case { RotateFlipType type; int w, h; std::vector<ARGB> want; };  // rows top first
    // The six colours differ only in their lowest byte, so a mismatch shows directly which pixel
    // landed where.
    const ARGB A = 0xFF000001, B = 0xFF000002, C = 0xFF000003, D = 0xFF000004, E = 0xFF000005, F = 0xFF000006;
    // Source 3x2:  A B C / D E F
    const std::vector<Case> cases = {
        {RotateNoneFlipNone, 3, 2, {A, B, C, D, E, F}},
        {Rotate90FlipNone, 2, 3, {D, A, E, B, F, C}},
        {Rotate180FlipNone, 3, 2, {F, E, D, C, B, A}},
        {Rotate270FlipNone, 2, 3, {C, F, B, E, A, D}},
        {RotateNoneFlipX, 3, 2, {C, B, A, F, E, D}},
        {Rotate180FlipX, 3, 2, {D, E, F, A, B, C}},
    };
    // For a quarter turn clockwise, the left column read upwards, D then A, becomes the top row
    // and the size swaps to 2 x 3. A half turn followed by an X flip equals swapping the two rows.
    for (const Case& c : cases) {
        Bitmap b(3, 2);
        const ARGB src[6] = {A, B, C, D, E, F};
        for (int i = 0; i < 6; ++i)
            b.SetPixel(i % 3, i / 3, Color(src[i]));
        ASSERT_EQ(b.RotateFlip(c.type), Ok);
        ASSERT_EQ(int(b.GetWidth()), c.w) << c.type;
        ASSERT_EQ(int(b.GetHeight()), c.h) << c.type;
        std::vector<ARGB> got;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                got.push_back(At(b, x, y));
        EXPECT_EQ(got, c.want) << c.type;
    }
}

TEST(GdiPlusBitmap, FromDibAndBadInput)
{
    // The palette must follow the header directly, as in a DIB in memory. Entry 0 stays black from
    // the zero initialisation.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD pal[2];
    } info{};
    info.h.biWidth = 2;
    info.h.biHeight = 2;
    info.h.biBitCount = 1;
    info.pal[1] = {255, 255, 255, 0};
    // Each row is padded to 4 bytes, and a positive height stores the bottom row first, so 0x80
    // sets (0, 1) and 0x40 sets (1, 0).
    const BYTE bits[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};  // bottom row: white at x 0; top: x 1
    Bitmap b(reinterpret_cast<const BITMAPINFO*>(&info), bits);
    ASSERT_EQ(b.GetLastStatus(), Ok);
    EXPECT_EQ(At(b, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(b, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(b, 0, 0), 0xFF000000u);
    Color c;
    EXPECT_EQ(b.GetPixel(2, 0, &c), InvalidParameter);

    info.h.biBitCount = 3;
    EXPECT_EQ(Bitmap(reinterpret_cast<const BITMAPINFO*>(&info), bits).GetLastStatus(), InvalidParameter);
    EXPECT_EQ(Bitmap(0, 5).GetLastStatus(), InvalidParameter);
    // The factory signals undecodable data with a null pointer, not with a status.
    EXPECT_EQ(Bitmap::FromMemory("xx", 2), nullptr);
    // The cast chooses the constructor that takes a Bitmap; a bare nullptr could match other
    // pointer overloads.
    Graphics none(static_cast<Bitmap*>(nullptr));
    EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
    SolidBrush br(Color(0, 0, 0));
    EXPECT_EQ(none.FillRectangle(&br, 0, 0, 1, 1), WrongState);
}

} // namespace
