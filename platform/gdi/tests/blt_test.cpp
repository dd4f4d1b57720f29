// Masked, transparent and stretched blits, and every ternary code on a 4x4 image.
#include "vx/gdi/dc.h"

#include <gtest/gtest.h>

namespace {

const QRgb W = qRgb(255, 255, 255), K = qRgb(0, 0, 0);

int Bit(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF ? 1 : 0; }

// Pixel i of a 4x4 image carries triple i % 8: pattern bit 2, source bit 1, destination bit 0.
QImage Plane(int bit)
{
    QImage img(4, 4, QImage::Format_RGB32);
    for (int i = 0; i < 16; ++i)
        img.setPixel(i % 4, i / 4, ((i % 8) >> bit) & 1 ? W : K);
    return img;
}

// A colour bitmap in a memory DC.
struct Source {
    CBitmap bmp;
    CDC dc;
    Source(CDC& like, const QImage& img)
    {
        bmp.FromImage(img);
        dc.CreateCompatibleDC(&like);
        dc.SelectObject(&bmp);
    }
};

QImage Solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

TEST(RopEveryCode, TruthTable4x4)
{
    // Each of the 256 codes, bit (p*4 + s*2 + d) of the code being the result.
    for (int code = 0; code < 256; ++code) {
        QImage dst = Plane(0);
        CBitmap patBmp;
        patBmp.FromImage(Plane(2));
        CBrush brush;
        brush.CreatePatternBrush(&patBmp);
        CDC dc;
        dc.AttachImage(&dst);
        dc.SelectObject(&brush);
        // A colour pattern brush keeps its own colours.
        Source src(dc, Plane(1));
        const DWORD rop = DWORD(code) << 16;
        const bool usesSrc = ((code >> 2) & 0x33) != (code & 0x33);
        ASSERT_TRUE(dc.BitBlt(0, 0, 4, 4, usesSrc ? &src.dc : nullptr, 0, 0, rop)) << code;
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(Bit(dst.pixel(i % 4, i / 4)), (code >> (i % 8)) & 1) << "code " << code << " pixel " << i;
    }
}

TEST(RopMask, ForegroundWhereMaskIsSet)
{
    // Mask columns 0 and 2 set: the foreground code there, the background code elsewhere.
    struct Case {
        DWORD fore, back;
        int (*expect)(int s, int d, int m);
    };
    const Case cases[] = {
        {SRCCOPY, 0x00AA0029, [](int s, int d, int m) { return m ? s : d; }},        // copy or keep
        {SRCINVERT, NOTSRCCOPY, [](int s, int d, int m) { return m ? s ^ d : 1 - s; }},
        {BLACKNESS, WHITENESS, [](int, int, int m) { return m ? 0 : 1; }},
        {0x00220326, SRCAND, [](int s, int d, int m) { return m ? d & (1 - s) : s & d; }},
    };
    CBitmap mask;
    const BYTE rows[8] = {0xA0, 0, 0xA0, 0, 0xA0, 0, 0xA0, 0};
    ASSERT_TRUE(mask.CreateBitmap(4, 4, 1, 1, rows));
    for (const Case& c : cases) {
        QImage dst = Plane(0);
        CDC dc;
        dc.AttachImage(&dst);
        Source src(dc, Plane(1));
        ASSERT_TRUE(dc.MaskBlt(0, 0, 4, 4, &src.dc, 0, 0, mask, 0, 0, MAKEROP4(c.fore, c.back)));
        for (int i = 0; i < 16; ++i) {
            const int t = i % 8, m = (i % 4) % 2 == 0;
            EXPECT_EQ(Bit(dst.pixel(i % 4, i / 4)), c.expect((t >> 1) & 1, t & 1, m)) << std::hex << c.fore << " " << i;
        }
    }
}

TEST(RopMask, OffsetTilingAndRefusals)
{
    CBitmap mask;
    const BYTE rows[2] = {0x80, 0};  // 2x1: set, clear
    ASSERT_TRUE(mask.CreateBitmap(2, 1, 1, 1, rows));
    QImage dst = Solid(5, 1, qRgb(10, 20, 30));
    CDC dc;
    dc.AttachImage(&dst);
    Source src(dc, Solid(5, 1, qRgb(200, 100, 50)));
    // From mask x 1 the pattern runs clear, set, clear, set, clear.
    ASSERT_TRUE(dc.MaskBlt(0, 0, 5, 1, &src.dc, 0, 0, mask, 1, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(dc.GetPixel(x, 0), x % 2 ? RGB(200, 100, 50) : RGB(10, 20, 30)) << x;

    CBitmap colour;
    colour.CreateBitmap(2, 1, 1, 32, nullptr);
    EXPECT_FALSE(dc.MaskBlt(0, 0, 2, 1, &src.dc, 0, 0, colour, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    EXPECT_FALSE(dc.MaskBlt(0, 0, 2, 1, nullptr, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    // Pattern codes need no source.
    EXPECT_TRUE(dc.MaskBlt(0, 0, 2, 1, nullptr, 0, 0, mask, 0, 0, MAKEROP4(WHITENESS, BLACKNESS)));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(0, 0, 0));
    // Without a mask the foreground code alone.
    CBitmap none;
    EXPECT_TRUE(dc.MaskBlt(0, 0, 1, 1, &src.dc, 0, 0, none, 0, 0, MAKEROP4(SRCCOPY, BLACKNESS)));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(200, 100, 50));
}

TEST(RopTransparent, KeyColourIsLeftOut)
{
    QImage pic(3, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(128, 128, 128));
    pic.setPixel(1, 0, qRgb(129, 128, 128));  // one step away: drawn
    pic.setPixel(2, 0, qRgb(0, 0, 255));
    QImage dst = Solid(6, 2, qRgb(1, 2, 3));
    CDC dc;
    dc.AttachImage(&dst);
    Source src(dc, pic);
    // Stretched twice as wide and high.
    ASSERT_TRUE(dc.TransparentBlt(0, 0, 6, 2, &src.dc, 0, 0, 3, 1, RGB(128, 128, 128)));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(dc.GetPixel(0, y), RGB(1, 2, 3));
        EXPECT_EQ(dc.GetPixel(1, y), RGB(1, 2, 3));
        EXPECT_EQ(dc.GetPixel(2, y), RGB(129, 128, 128));
        EXPECT_EQ(dc.GetPixel(5, y), RGB(0, 0, 255));
    }
    EXPECT_FALSE(dc.TransparentBlt(6, 0, -6, 2, &src.dc, 0, 0, 3, 1, 0));
    EXPECT_FALSE(dc.TransparentBlt(0, 0, 6, 2, nullptr, 0, 0, 3, 1, 0));
}

// The transparent copy built from plain blits: a mask from the source, the key blacked out in a
// copy, the mask ANDed into the destination and the copy XORed over it.
void DrawTransparent(CDC& dest, CDC& src, int x, int y, int w, int h, int sx, int sy, COLORREF key)
{
    CDC maskDC;
    maskDC.CreateCompatibleDC(&src);
    CBitmap maskBmp;
    maskBmp.CreateBitmap(w, h, 1, 1, nullptr);
    CBitmap* oldMask = maskDC.SelectObject(&maskBmp);
    src.SetBkColor(key);
    maskDC.BitBlt(0, 0, w, h, &src, sx, sy, SRCCOPY);
    CDC copyDC;
    copyDC.CreateCompatibleDC(&src);
    CBitmap copyBmp;
    copyBmp.CreateCompatibleBitmap(&src, w, h);
    CBitmap* oldCopy = copyDC.SelectObject(&copyBmp);
    copyDC.BitBlt(0, 0, w, h, &src, sx, sy, SRCCOPY);
    copyDC.BitBlt(0, 0, w, h, &maskDC, 0, 0, 0x00220326);
    dest.BitBlt(x, y, w, h, &maskDC, 0, 0, SRCAND);
    dest.BitBlt(x, y, w, h, &copyDC, 0, 0, SRCINVERT);
    maskDC.SelectObject(oldMask);
    copyDC.SelectObject(oldCopy);
}

TEST(RopTransparent, MaskAndInvertProcedure)
{
    const QRgb key = qRgb(128, 128, 128);
    QImage pic(4, 4, QImage::Format_RGB32);
    for (int i = 0; i < 16; ++i)
        pic.setPixel(i % 4, i / 4, i % 3 == 0 ? key : qRgb(i * 10, 255 - i * 7, i * 3));
    pic.setPixel(1, 1, qRgb(128, 128, 129));
    QImage big(6, 6, QImage::Format_RGB32);
    big.fill(key);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            big.setPixel(x + 2, y + 1, pic.pixel(x, y));
    for (const bool offset : {false, true}) {
        QImage dst(4, 4, QImage::Format_RGB32);
        for (int i = 0; i < 16; ++i)
            dst.setPixel(i % 4, i / 4, qRgb(7 * i, 3 * i, 200 - i));
        const QImage before = dst;
        CDC dc;
        dc.AttachImage(&dst);
        Source src(dc, offset ? big : pic);
        DrawTransparent(dc, src.dc, 0, 0, 4, 4, offset ? 2 : 0, offset ? 1 : 0, vx::FromQRgb(key));
        for (int i = 0; i < 16; ++i) {
            const QRgb p = pic.pixel(i % 4, i / 4);
            const QRgb want = (p & 0xFFFFFF) == (key & 0xFFFFFF) ? before.pixel(i % 4, i / 4) : p;
            EXPECT_EQ(dst.pixel(i % 4, i / 4) & 0xFFFFFF, want & 0xFFFFFF) << i << " offset " << offset;
        }
    }
}

TEST(RopTransparent, MaskTakesDestinationColours)
{
    // With other text and background colours: opaque = picture ^ (dest & text), transparent =
    // dest & background, bit by bit.
    const QRgb key = qRgb(128, 128, 128);
    QImage pic(2, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, key);
    pic.setPixel(1, 0, qRgb(0x12, 0x34, 0x56));
    QImage dst = Solid(2, 1, qRgb(0xF0, 0x0F, 0xAA));
    CDC dc;
    dc.AttachImage(&dst);
    dc.SetTextColor(RGB(0x33, 0x33, 0x33));
    dc.SetBkColor(RGB(0x0F, 0xF0, 0x55));
    Source src(dc, pic);
    DrawTransparent(dc, src.dc, 0, 0, 2, 1, 0, 0, vx::FromQRgb(key));
    const DWORD d = 0xF00FAA, text = 0x333333, bk = 0x0FF055;
    EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, d & bk);
    EXPECT_EQ(dst.pixel(1, 0) & 0xFFFFFF, 0x123456u ^ (d & text));
}

TEST(RopStretchMode, ShrinkCombinesByMode)
{
    // Black, white, black, white halved: each destination pixel sees one black and one white.
    QImage src(4, 1, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        src.setPixel(x, 0, x % 2 ? W : K);
    struct Case {
        int mode;
        QRgb expect;
    };
    const Case cases[] = {
        {BLACKONWHITE, K},
        {WHITEONBLACK, W},
        {HALFTONE, qRgb(128, 128, 128)},
    };
    for (const Case& c : cases) {
        QImage dst = Solid(2, 1, qRgb(50, 50, 50));
        CDC dc;
        dc.AttachImage(&dst);
        Source s(dc, src);
        dc.SetStretchBltMode(c.mode);
        ASSERT_TRUE(dc.StretchBlt(0, 0, 2, 1, &s.dc, 0, 0, 4, 1, SRCCOPY));
        EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, c.expect & 0xFFFFFF) << c.mode;
        EXPECT_EQ(dst.pixel(1, 0) & 0xFFFFFF, c.expect & 0xFFFFFF) << c.mode;
    }
    // Colour on colour keeps one of the two.
    QImage dst = Solid(2, 1, qRgb(50, 50, 50));
    CDC dc;
    dc.AttachImage(&dst);
    Source s(dc, src);
    EXPECT_EQ(dc.SetStretchBltMode(COLORONCOLOR), BLACKONWHITE);
    dc.StretchBlt(0, 0, 2, 1, &s.dc, 0, 0, 4, 1, SRCCOPY);
    for (int x = 0; x < 2; ++x)
        EXPECT_TRUE((dst.pixel(x, 0) & 0xFFFFFF) == 0 || (dst.pixel(x, 0) & 0xFFFFFF) == 0xFFFFFF);
    EXPECT_EQ(dc.SetStretchBltMode(0), 0);
}

TEST(RopStretchMode, ColourAndOddRatios)
{
    // Three source pixels onto two: spans of 1 and 2 pixels; channels are combined bitwise.
    QImage src(3, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(0xF0, 0x0F, 0xFF));
    src.setPixel(1, 0, qRgb(0x3C, 0xFF, 0x0F));
    src.setPixel(2, 0, qRgb(0xFF, 0x33, 0xF0));
    QImage dst = Solid(2, 1, 0);
    CDC dc;
    dc.AttachImage(&dst);
    Source s(dc, src);
    dc.StretchBlt(0, 0, 2, 1, &s.dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, 0xF00FFFu);
    EXPECT_EQ(dst.pixel(1, 0) & 0xFFFFFF, 0x3C3300u);
    dc.SetStretchBltMode(WHITEONBLACK);
    dc.StretchBlt(0, 0, 2, 1, &s.dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(dst.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
    // Mirrored shrink keeps the spans on their side.
    dc.SetStretchBltMode(BLACKONWHITE);
    dc.StretchBlt(2, 0, -2, 1, &s.dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(dst.pixel(1, 0) & 0xFFFFFF, 0xF00FFFu);
    EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, 0x3C3300u);
}

TEST(RopStretchMode, MonoLinesSurviveBlackOnWhite)
{
    // A one-pixel black line in a mono bitmap shrunk 4:1 stays black only under BLACKONWHITE.
    CBitmap mono;
    BYTE rows[8] = {};
    for (int y = 0; y < 4; ++y)
        rows[y * 2] = 0xEF;  // 8 wide, pixel 3 black
    ASSERT_TRUE(mono.CreateBitmap(8, 4, 1, 1, rows));
    for (const int mode : {BLACKONWHITE, WHITEONBLACK, HALFTONE}) {
        QImage dst = Solid(2, 1, qRgb(9, 9, 9));
        CDC dc;
        dc.AttachImage(&dst);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        mem.SelectObject(&mono);
        dc.SetStretchBltMode(mode);
        dc.StretchBlt(0, 0, 2, 1, &mem, 0, 0, 8, 4, SRCCOPY);
        // 12 of the 16 pixels are white.
        const DWORD want = mode == BLACKONWHITE ? 0u : mode == WHITEONBLACK ? 0xFFFFFFu : 0xBFBFBFu;
        EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, want) << mode;
        EXPECT_EQ(dst.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu) << mode;
    }
}

TEST(RopStretchMode, HalftoneBrushAlternates)
{
    QImage dst = Solid(4, 2, qRgb(9, 9, 9));
    CDC dc;
    dc.AttachImage(&dst);
    dc.SetTextColor(RGB(255, 0, 0));
    dc.SetBkColor(RGB(0, 0, 255));
    dc.SelectObject(CDC::GetHalftoneBrush());
    dc.PatBlt(0, 0, 4, 2, PATCOPY);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dc.GetPixel(x, y), dc.GetPixel((x + 1) % 4, (y + 1) % 2));
    EXPECT_NE(dc.GetPixel(0, 0), dc.GetPixel(1, 0));
    EXPECT_TRUE(CDC::GetHalftoneBrush()->UnrealizeObject());
}

}  // namespace
