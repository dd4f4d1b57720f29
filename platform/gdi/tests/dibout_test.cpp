/*
 * Draws small DIBs through StretchDIBits, SetDIBitsToDevice and DIB sections and checks the pixels
 * that land on an image. Dib2x2 supplies a header with matching rows, ImageDc a device context
 * over an 8 x 8 image, and the tests read the result through At. The two drawing calls return the
 * number of source lines used, with 0 for a refusal, so the tests check both that count and the
 * pixels. For sections the memory itself is checked too, in both directions.
 */
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 2x2 24-bit DIB; rows given top line first, stored as the header's direction asks.
struct Dib2x2 {
    BITMAPINFO info{};
    BYTE bits[16]{};  // two rows of 8 bytes (6 + 2 padding)

    // The array reference fixes the size at 2 x 2, which the 16 bytes of bits depend on.
    Dib2x2(const QRgb (&px)[2][2], bool topDown)
    {
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = topDown ? -2 : 2;
        info.bmiHeader.biBitCount = 24;
        for (int y = 0; y < 2; ++y) {
            // Bottom-up, the top line (y 0) goes to bytes 8 to 15 and the bottom line to 0 to 7;
            // top-down it is the other way round.
            BYTE* row = bits + 8 * (topDown ? y : 1 - y);
            for (int x = 0; x < 2; ++x) {
                row[3 * x] = BYTE(qBlue(px[y][x]));
                row[3 * x + 1] = BYTE(qGreen(px[y][x]));
                row[3 * x + 2] = BYTE(qRed(px[y][x]));
            }
        }
    }
};

// Colours without an alpha byte, to match what At returns.
constexpr QRgb R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
const QRgb kPic[2][2] = {{R, G}, {B, W}};

struct ImageDc {
    // Declared before dc, so it is destroyed after it: the context holds the address of this image
    // and must not outlive it.
    QImage img{8, 8, QImage::Format_RGB32};
    CDC dc;
    explicit ImageDc(QRgb fill = 0xFFFFFFFF)
    {
        img.fill(fill);
        dc.AttachImage(&img);
    }
    // Drops the alpha byte, so tests compare colour only.
    QRgb At(int x, int y) const { return img.pixel(x, y) & 0xFFFFFF; }
};

TEST(DibOutStretch, TwiceBothDirections)
{
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Dib2x2 d(kPic, topDown);
        ImageDc t;
        // Every source pixel becomes a 2 x 2 block. The result is 2, the lines read from the
        // source, not the 4 drawn.
        EXPECT_EQ(StretchDIBits(&t.dc, 1, 1, 4, 4, 0, 0, 2, 2, d.bits, &d.info, DIB_RGB_COLORS, SRCCOPY), 2);
        const QRgb expect[4][4] = {{R, R, G, G}, {R, R, G, G}, {B, B, W, W}, {B, B, W, W}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(t.At(1 + x, 1 + y), expect[y][x]) << x << "," << y;
        // The target covers 1 to 4 in both directions, so (5, 5) and (0, 0) lie just outside and
        // keep the white fill.
        EXPECT_EQ(t.At(5, 5), W);
        EXPECT_EQ(t.At(0, 0), W);
    }
}

TEST(DibOutStretch, MirroredAndSourceFromBottom)
{
    Dib2x2 d(kPic, false);
    {
        // A negative destination width mirrors left and right.
        ImageDc t;
        // From x 2 with width -2 the target is columns 0 and 1, filled in reverse: green comes
        // first, then red.
        EXPECT_EQ(StretchDIBits(&t.dc, 2, 0, -2, 2, 0, 0, 2, 2, d.bits, &d.info, DIB_RGB_COLORS, SRCCOPY), 2);
        EXPECT_EQ(t.At(0, 0), G);
        EXPECT_EQ(t.At(1, 0), R);
        EXPECT_EQ(t.At(0, 1), W);
        EXPECT_EQ(t.At(1, 1), B);
    }
    {
        // Source y 0 of a bottom-up DIB is its bottom line.
        ImageDc t;
        EXPECT_EQ(StretchDIBits(&t.dc, 0, 0, 2, 1, 0, 0, 2, 1, d.bits, &d.info, DIB_RGB_COLORS, SRCCOPY), 1);
        EXPECT_EQ(t.At(0, 0), B);
        EXPECT_EQ(t.At(1, 0), W);
        // One line was drawn, so the second row still shows the fill.
        EXPECT_EQ(t.At(0, 1), W);
    }
}

TEST(DibOutStretch, SrcAndHonoursDestination)
{
    Dib2x2 d(kPic, true);
    ImageDc t(0xFF808080);
    // Each channel is ANDed with 0x80: red FF0000 leaves 800000, and white leaves the grey as it
    // was.
    EXPECT_EQ(StretchDIBits(&t.dc, 0, 0, 2, 2, 0, 0, 2, 2, d.bits, &d.info, DIB_RGB_COLORS, SRCAND), 2);
    EXPECT_EQ(t.At(0, 0), 0x800000u);
    EXPECT_EQ(t.At(1, 0), 0x008000u);
    EXPECT_EQ(t.At(0, 1), 0x000080u);
    EXPECT_EQ(t.At(1, 1), 0x808080u);
    EXPECT_EQ(t.At(2, 2), 0x808080u);
}

TEST(DibOutStretch, LyingHeaderRefused)
{
    struct Lie {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*apply)(BITMAPINFOHEADER&);
    };
    const Lie lies[] = {
        {"bit count", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
        {"colour count", [](BITMAPINFOHEADER& h) { h.biBitCount = 8; h.biClrUsed = 100000; }},
        {"header size", [](BITMAPINFOHEADER& h) { h.biSize = 4000; }},
        {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = 0x7FFFFFFF; h.biHeight = 0x7FFFFFFF; }},
        {"width", [](BITMAPINFOHEADER& h) { h.biWidth = -2; }},
        {"compression", [](BITMAPINFOHEADER& h) { h.biCompression = 77; }},
        {"planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 3; }},
    };
    for (const Lie& l : lies) {
        SCOPED_TRACE(l.what);
        // Built afresh for each case, so that only one field is wrong at a time.
        Dib2x2 d(kPic, false);
        l.apply(d.info.bmiHeader);
        ImageDc t;
        // Neither call is told how long the bits are, so the header is all there is to go by. The
        // buffer has 16 bytes, and believing a width of 0x7FFFFFFF would read far beyond it.
        EXPECT_EQ(StretchDIBits(&t.dc, 0, 0, 2, 2, 0, 0, 2, 2, d.bits, &d.info, DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_EQ(SetDIBitsToDevice(&t.dc, 0, 0, 2, 2, 0, 0, 0, 2, d.bits, &d.info, DIB_RGB_COLORS), 0);
        EXPECT_EQ(t.At(0, 0), W);
    }
}

TEST(DibOutToDevice, BandOfLines)
{
    Dib2x2 d(kPic, false);
    {
        ImageDc t;
        EXPECT_EQ(SetDIBitsToDevice(&t.dc, 3, 4, 2, 2, 0, 0, 0, 2, d.bits, &d.info, DIB_RGB_COLORS), 2);
        EXPECT_EQ(t.At(3, 4), R);
        EXPECT_EQ(t.At(4, 4), G);
        EXPECT_EQ(t.At(3, 5), B);
        EXPECT_EQ(t.At(4, 5), W);
    }
    {
        // Only the top line (line 1 from the bottom) is given: it lands on the top row.
        ImageDc t(0xFF000000);
        // The start line is 1 and the count 1, and the pointer goes to the first line supplied,
        // not to the start of the whole picture. Bytes 8 onward are the top line of this bottom-up
        // DIB.
        EXPECT_EQ(SetDIBitsToDevice(&t.dc, 0, 0, 2, 2, 0, 0, 1, 1, d.bits + 8, &d.info, DIB_RGB_COLORS), 1);
        EXPECT_EQ(t.At(0, 0), R);
        EXPECT_EQ(t.At(1, 0), G);
        EXPECT_EQ(t.At(0, 1), 0u);  // line 0 was not given
    }
    Dib2x2 top(kPic, true);
    ImageDc t;
    // A top-down DIB is refused when only part of its lines is given and accepted with both.
    EXPECT_EQ(SetDIBitsToDevice(&t.dc, 0, 0, 2, 2, 0, 0, 0, 1, top.bits, &top.info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(SetDIBitsToDevice(&t.dc, 0, 0, 2, 2, 0, 0, 0, 2, top.bits, &top.info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(t.At(0, 0), R);
    EXPECT_EQ(t.At(1, 1), W);
}

TEST(DibOutSection, WrittenBitsAreBlittedAndDrawingComesBack)
{
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;  // bottom-up
    info.bmiHeader.biBitCount = 32;
    void* raw = nullptr;
    CBitmap section;
    ASSERT_TRUE(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0, &section));
    ASSERT_NE(raw, nullptr);
    // At 32 bits a row of 3 has no padding, so the pixel at x in line n from the bottom is px[3 *
    // n + x]: px[4] is top middle and px[5] top right.
    auto* px = static_cast<DWORD*>(raw);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], 0u);
    px[0] = 0x0000FF;  // bottom-left blue
    px[5] = 0xFF0000;  // top-right red

    ImageDc t;
    {
        // The inner scope matters: the pixel drawn through mem is looked for in px only after mem
        // is destroyed.
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(&t.dc));
        ASSERT_NE(mem.SelectObject(&section), nullptr);
        EXPECT_TRUE(t.dc.BitBlt(0, 0, 3, 2, &mem, 0, 0, SRCCOPY));
        mem.SetPixel(1, 0, RGB(0, 255, 0));  // top-middle
    }
    EXPECT_EQ(t.At(0, 1), B);
    EXPECT_EQ(t.At(2, 0), R);
    // SetPixel came after the blit, so the target keeps the black it copied.
    EXPECT_EQ(t.At(1, 0), 0u);
    EXPECT_EQ(px[4] & 0xFFFFFF, 0x00FF00u);  // drawing reached the bits when the DC let go
    // Copying the drawing back must keep what was written through the pointer earlier.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu);
}

TEST(DibOutSection, RefusedForms)
{
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biCompression = BI_RLE8;  // sections are never compressed
    // A non-null start value, so the check below proves that the refused call cleared the pointer.
    void* raw = reinterpret_cast<void*>(1);
    CBitmap bmp;
    EXPECT_FALSE(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0, &bmp));
    EXPECT_EQ(raw, nullptr);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biBitCount = 2;
    EXPECT_FALSE(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0, &bmp));
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biWidth = -4;
    EXPECT_FALSE(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0, &bmp));
    // With the width put right the same header succeeds, so the refusals came from the fields
    // changed one by one.
    info.bmiHeader.biWidth = 4;
    EXPECT_TRUE(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0, &bmp));
    BITMAP bm;
    bmp.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 4);
    // The bitmap reports the very address handed out at creation, not a copy of the rows.
    EXPECT_EQ(bm.bmBits, raw);
}

}  // namespace
