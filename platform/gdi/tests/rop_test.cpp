/*
 * Checks that raster operations compute the right bits, first through whole blits and then through
 * the evaluators directly. The blit tests attach a device context to an image, select a bitmap
 * into a second, compatible context and copy from that one to the first. Truth tables cover
 * ternary codes with black and white pixels; other tests cover bitwise colour channels, conversion
 * between monochrome and colour, and mirrored stretching.
 */
#include "vx/gdi/dc.h"

#include <gtest/gtest.h>

namespace {

// Every pattern/source/destination combination of black (0) and white (1) on a 4x4 image:
// the brush is a 2-colour pattern, so each pixel sees one of the eight input triples.
struct Named {
    DWORD rop;
    // Gives the expected bit from the pattern, source and destination bits. Inversion is written 1
    // - x because ~0 would be -1, which never equals the 0 or 1 that Bit returns.
    int (*expect)(int p, int s, int d);
};

const Named kRops[] = {
    {SRCCOPY, [](int, int s, int) { return s; }},
    {SRCAND, [](int, int s, int d) { return s & d; }},
    {SRCPAINT, [](int, int s, int d) { return s | d; }},
    {SRCINVERT, [](int, int s, int d) { return s ^ d; }},
    {SRCERASE, [](int, int s, int d) { return s & (1 - d); }},
    {NOTSRCCOPY, [](int, int s, int) { return 1 - s; }},
    {NOTSRCERASE, [](int, int s, int d) { return 1 - (s | d); }},
    {DSTINVERT, [](int, int, int d) { return 1 - d; }},
    {PATCOPY, [](int p, int, int) { return p; }},
    {PATPAINT, [](int p, int s, int d) { return p | (1 - s) | d; }},
    {PATINVERT, [](int p, int, int d) { return p ^ d; }},
    {MERGECOPY, [](int p, int s, int) { return p & s; }},
    {MERGEPAINT, [](int, int s, int d) { return (1 - s) | d; }},
    {BLACKNESS, [](int, int, int) { return 0; }},
    {WHITENESS, [](int, int, int) { return 1; }},
    // DSna and the transparent-blit mask step (D and not S, then or'ed).
    {0x00220326, [](int, int s, int d) { return d & (1 - s); }},
    {0x00B8074A, [](int p, int s, int d) { return s ? d : p; }},  // PSDPxax
};

// Ignores the alpha byte, so only the colour decides; anything but full white counts as 0.
int Bit(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF ? 1 : 0; }

TEST(RopBlt, TruthTables4x4)
{
    // Pixel i of the 4x4 (i < 8) carries triple i: p = bit 2, s = bit 1, d = bit 0.
    for (const Named& n : kRops) {
        // The images are made anew for each operation, because the blit overwrites dst and the
        // next operation needs the original destination bits.
        QImage dst(4, 4, QImage::Format_RGB32), src(4, 4, QImage::Format_RGB32), pat(4, 4, QImage::Format_RGB32);
        for (int i = 0; i < 16; ++i) {
            // Pixel 6 at (2,1), for example, has t = 6, binary 110: pattern and source are white,
            // destination black. Pixels 8 to 15 repeat the eight triples.
            const int t = i % 8;
            const QRgb w = qRgb(255, 255, 255), b = qRgb(0, 0, 0);
            dst.setPixel(i % 4, i / 4, (t & 1) ? w : b);
            src.setPixel(i % 4, i / 4, (t & 2) ? w : b);
            pat.setPixel(i % 4, i / 4, (t & 4) ? w : b);
        }
        // Bitmaps and brush are declared before the contexts they are selected into, so they are
        // destroyed after them.
        CBitmap patBmp;
        patBmp.FromImage(pat);
        CBrush brush;
        brush.CreatePatternBrush(&patBmp);
        CDC dc;
        // Drawing goes into dst itself, which is why the results are read from the image
        // afterwards.
        dc.AttachImage(&dst);
        dc.SelectObject(&brush);
        CBitmap srcBmp;
        srcBmp.FromImage(src);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        mem.SelectObject(&srcBmp);
        ASSERT_TRUE(dc.BitBlt(0, 0, 4, 4, &mem, 0, 0, n.rop));
        for (int i = 0; i < 16; ++i) {
            const int t = i % 8;
            // The inputs are worked out again from t, since dst no longer holds its original bit.
            EXPECT_EQ(Bit(dst.pixel(i % 4, i / 4)), n.expect((t >> 2) & 1, (t >> 1) & 1, t & 1))
                << std::hex << n.rop << " triple " << t;
        }
    }
}

TEST(RopBlt, ColourChannelsAreBitwise)
{
    // A ternary code is a table of eight bits, looked up with pattern * 4 + source * 2 +
    // destination. 0x66 has bits 1, 2, 5 and 6 set, which is source xor destination: F0F0F0 xor
    // FF00FF gives 0FF00F.
    EXPECT_EQ(vx::EvalRop3(0x66, 0, 0x00F0F0F0, 0x00FF00FF), 0x000FF00Fu);
    EXPECT_EQ(vx::EvalRop3(0xCC, 0x123456, 0xABCDEF, 0x777777), 0xABCDEFu);
    // The modes start at 1, so entry 0 of the table is filler. Entry 7, xor of pen and
    // destination, is 0x5A. These codes give the same result for either source bit, so the source
    // can be passed as 0.
    for (int m = R2_BLACK; m <= R2_WHITE; ++m) {
        // Each binary mode equals the ternary code with the pen as pattern.
        static const BYTE asRop3[17] = {0,    0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                        0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
        EXPECT_EQ(vx::EvalRop2(m, 0x00C3A5, 0x0096F0) & 0xFFFFFF,
                  vx::EvalRop3(asRop3[m], 0x00C3A5, 0, 0x0096F0) & 0xFFFFFF) << m;
    }
}

TEST(RopBlt, MonoSourceTakesTextAndBackground)
{
    QImage dst(2, 1, QImage::Format_RGB32);
    // Gray is neither of the two colours expected, so a pixel the blit missed would show.
    dst.fill(Qt::gray);
    CDC dc;
    dc.AttachImage(&dst);
    dc.SetTextColor(RGB(200, 0, 0));
    dc.SetBkColor(RGB(0, 0, 150));
    CBitmap mono;
    // One row takes two bytes because CreateBitmap expects rows padded to 16 bits; only the top
    // two bits are pixels.
    const BYTE bits[2] = {0x80, 0};  // white, black
    mono.CreateBitmap(2, 1, 1, 1, bits);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    mem.SelectObject(&mono);
    dc.BitBlt(0, 0, 2, 1, &mem, 0, 0, SRCCOPY);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 150));
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(200, 0, 0));

    // Colour to mono: the source background colour becomes white, the rest black.
    CBitmap monoDst;
    monoDst.CreateBitmap(2, 1, 1, 1, nullptr);
    CDC mdc;
    mdc.CreateCompatibleDC(&dc);
    mdc.SelectObject(&monoDst);
    // The background is set on dc, the source of this blit, not on mdc. Pixel 1 holds this red and
    // turns white; pixel 0 holds the blue and turns black.
    dc.SetBkColor(RGB(200, 0, 0));
    mdc.BitBlt(0, 0, 2, 1, &dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mdc.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(mdc.GetPixel(1, 0), RGB(255, 255, 255));
}

TEST(RopBlt, StretchMirrors)
{
    QImage src(2, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));
    src.setPixel(1, 0, qRgb(0, 0, 255));
    QImage dst(4, 1, QImage::Format_RGB32);
    CBitmap sb;
    sb.FromImage(src);
    CDC dc;
    dc.AttachImage(&dst);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    mem.SelectObject(&sb);
    // Each source pixel fills two columns, so the colour changes between columns 1 and 2.
    dc.StretchBlt(0, 0, 4, 1, &mem, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(2, 0), RGB(0, 0, 255));
    // Starting at 4 with width -4 covers columns 3 down to 0, so red fills 3 and 2 and blue fills
    // 1 and 0.
    dc.StretchBlt(4, 0, -4, 1, &mem, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(3, 0), RGB(255, 0, 0));
}

}  // namespace
