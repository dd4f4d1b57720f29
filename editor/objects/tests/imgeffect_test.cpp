/*
 * Checks colour effects, photo correction and conversion to one bit on small BMP files built in
 * memory. Flat24 lays out a whole file with Put32, a test hands its buffer to the function, and Px
 * and Get32 read single values back. Colour effects change the buffer in place. The photo and
 * monochrome functions return a new array with its length, which the tests hold in a unique_ptr.
 * Pixel bytes are stored blue, green, red.
 */
#include "vx/objects/imgeffect.h"

#include "vx/objects/monoconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Writes the low byte first, as BMP headers need, whatever the byte order of the machine. The
// buffer must already reach to at + 3.
void Put32(Bytes& b, std::size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = BYTE(v >> (8 * i));
}
unsigned Get32(const Bytes& b, std::size_t at)
{
    // The top byte is made unsigned before the shift, because a value of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    return unsigned(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | unsigned(b[at + 3]) << 24);
}

// A 24-bit image of one colour (blue, green, red); the size field biSizeImage is left 0 as many
// writers leave it, and rows carry fill bytes that must stay untouched.
Bytes Flat24(int w, int h, BYTE b, BYTE g, BYTE r, bool topDown = false)
{
    // Rows are padded to a multiple of four bytes. For width 3 that is (72 + 31) / 32 = 3 words,
    // so 12 bytes: 9 of pixels and 3 of fill.
    const std::size_t stride = std::size_t((w * 24 + 31) / 32 * 4);
    // Everything starts as 0xEE and only the header is cleared, so the fill bytes keep a value
    // that shows if an effect has written over them.
    Bytes img(54 + stride * std::size_t(h), 0xEE);
    std::memset(img.data(), 0, 54);
    img[0] = 'B', img[1] = 'M';
    Put32(img, 2, unsigned(img.size()));
    Put32(img, 10, 54);
    Put32(img, 14, 40);
    Put32(img, 18, unsigned(w));
    // A negative height marks a top-down image, and the cast keeps its two's complement bits.
    Put32(img, 22, unsigned(topDown ? -h : h));
    img[26] = 1;
    img[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = img.data() + 54 + std::size_t(y) * stride + 3 * std::size_t(x);
            p[0] = b, p[1] = g, p[2] = r;
        }
    return img;
}

// Rows are counted in file order, so row 0 is the lowest one only in a bottom-up image. The height
// is not looked at and x is not checked, which lets a test pass x equal to the width to reach the
// first fill byte.
const BYTE* Px(const Bytes& img, int x, int yFromBottom)
{
    const int w = int(Get32(img, 18));
    const std::size_t stride = std::size_t((w * 24 + 31) / 32 * 4);
    return img.data() + Get32(img, 10) + std::size_t(yFromBottom) * stride + 3 * std::size_t(x);
}

TEST(ImageEffects, BrightnessAndContrastMappings)
{
    // The offsets fit percent * 2.56, cut to a whole number, less 128: 10 gives 25.6, then 25,
    // then -103. The exponent rises from 0 to 1 over the first 50 percent and from 1 to 4 over the
    // rest, so 95 gives 1 + 3 * 45 / 50 = 3.7.
    const struct {
        int percent, offset;
        double exponent;
    } cases[] = {{50, 0, 1.0}, {0, -128, 0.0}, {100, 128, 4.0}, {95, 115, 3.7}, {10, -103, 0.2}};
    for (const auto& c : cases) {
        EXPECT_EQ(BrightnessToOffset(c.percent), c.offset) << c.percent;
        EXPECT_NEAR(ContrastToExponent(c.percent), c.exponent, 1e-12) << c.percent;
    }
}

TEST(ImageEffects, PixelProofs)
{
    // The results fit 128 * (v / 128) ^ exponent + offset, with 0 raised to 10 first. Black under
    // the watermark becomes 128 * (10 / 128) ^ 0.2 = 76.9, plus 115, cut to 191. Exponent 0 turns
    // every level into 128. Inverting comes before the raise, so 255 ends as 10. Gray weighs the
    // channels: 0.114 * 10 + 0.587 * 20 + 0.299 * 30 = 21.85, cut to 21.
    struct Case {
        int effect, brightness, contrast;
        BYTE in[3], out[3];
    } cases[] = {
        {VX_EFFECT_SEPIA, 50, 50, {255, 255, 255}, {145, 200, 240}},
        {VX_EFFECT_WATERMARK, 95, 10, {0, 0, 0}, {191, 191, 191}},
        {VX_EFFECT_NONE, 50, 50, {0, 200, 255}, {10, 200, 255}},   // neutral: only 0 becomes 10
        {VX_EFFECT_NONE, 50, 0, {0, 90, 250}, {128, 128, 128}},    // contrast 0
        {VX_EFFECT_INVERT, 50, 50, {255, 1, 100}, {10, 254, 155}},
        {VX_EFFECT_GRAYSCALE, 50, 50, {10, 20, 30}, {21, 21, 21}},
    };
    for (const Case& c : cases) {
        Bytes img = Flat24(1, 1, c.in[0], c.in[1], c.in[2]);
        ApplyColorEffect(img.data(), img.size(), c.effect, BrightnessToOffset(c.brightness),
                         ContrastToExponent(c.contrast));
        EXPECT_EQ(Bytes(Px(img, 0, 0), Px(img, 0, 0) + 3), Bytes(c.out, c.out + 3)) << c.effect;
    }
}

TEST(ImageEffects, RowsComeFromWidthAndBitCount)
{
    // Width 3: 9 pixel bytes and 3 fill bytes a row, biSizeImage 0; bottom-up and top-down.
    for (bool topDown : {false, true}) {
        // White inverts to 0 and is raised to 10, so 10 is expected in every pixel. Column 3 is
        // the first fill byte of each row and must still be 0xEE. A stride worked out wrongly
        // would miss pixels or hit the fill.
        Bytes img = Flat24(3, 4, 255, 255, 255, topDown);
        ApplyColorEffect(img.data(), img.size(), VX_EFFECT_INVERT, 0, 1.0);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(Px(img, x, y)[1], 10) << topDown << " " << x << "," << y;
            EXPECT_EQ(Px(img, 3, y)[0], 0xEE) << "fill byte, row " << y;
        }
    }
}

TEST(ImageEffects, PaletteImagesChangeOnlyTheirTable)
{
    // The file is a 54-byte header, four table entries of four bytes, and one row of two indices
    // padded to four bytes, 74 in all. Pixel data therefore starts at 70.
    Bytes img(54 + 4 * 4 + 4, 0);
    img[0] = 'B', img[1] = 'M';
    Put32(img, 2, unsigned(img.size()));
    Put32(img, 10, 54 + 16);
    Put32(img, 14, 40);
    Put32(img, 18, 2);
    Put32(img, 22, 1);
    img[26] = 1;
    img[28] = 8;
    // The number of colours used must be given: 0 would mean the full 256 entries for 8 bits, far
    // more than this buffer holds.
    Put32(img, 46, 4);
    const BYTE table[16] = {10, 20, 30, 0, 255, 255, 255, 0, 0, 0, 255, 0, 1, 2, 3, 0};
    std::memcpy(img.data() + 54, table, 16);
    img[70] = 1, img[71] = 3;
    Bytes before = img;
    ApplyColorEffect(img.data(), img.size(), VX_EFFECT_GRAYSCALE, 0, 1.0);
    EXPECT_EQ(Bytes(img.begin() + 54, img.begin() + 58), (Bytes{21, 21, 21, 0}));
    // Entry 2 is pure red, and 0.299 * 255 = 76.2 is cut to 76. The fourth byte of an entry is no
    // colour and stays 0.
    EXPECT_EQ(Bytes(img.begin() + 62, img.begin() + 66), (Bytes{76, 76, 76, 0}));
    EXPECT_EQ(Bytes(img.begin() + 70, img.end()), Bytes(before.begin() + 70, before.end()));
}

TEST(ImageEffects, UntouchedInputs)
{
    Bytes high = Flat24(2, 2, 0, 0, 0);
    high[28] = 32;  // 32 bits without colour table
    Bytes img = high;
    img.resize(54 + 16);
    Bytes copy = img;
    ApplyColorEffect(img.data(), img.size(), VX_EFFECT_INVERT, 0, 1.0);
    EXPECT_EQ(img, copy);
    // Rows past the buffer's end: nothing is written.
    Bytes cut = Flat24(3, 4, 0, 0, 0);
    // The four rows need 48 bytes, so only the last one is cut short. Even so the complete rows
    // must stay unchanged, which means the size is checked before the first write.
    cut.resize(cut.size() - 5);
    copy = cut;
    ApplyColorEffect(cut.data(), cut.size(), VX_EFFECT_INVERT, 0, 1.0);
    EXPECT_EQ(cut, copy);
    ApplyColorEffect(nullptr, 0, VX_EFFECT_INVERT, 0, 1.0);
}

TEST(PhotoCorrection, Presets)
{
    // The preset number combines two choices. Its remainder by 3 picks the target 127, 159 or 191,
    // and its quotient picks the pair of clip and lift: 1 and 60, 5 and 40, or 10 and 20. Preset 4
    // is thus 159 with 5 and 40.
    const struct {
        int preset, target;
        double clip;
        int lift;
    } cases[] = {{0, 127, 1, 60}, {1, 159, 1, 60}, {2, 191, 1, 60}, {4, 159, 5, 40}, {6, 127, 10, 20}, {8, 191, 10, 20}};
    for (const auto& c : cases) {
        PhotoParams p;
        ASSERT_TRUE(InitPhotoParams(c.preset, &p));
        EXPECT_EQ(p.target, c.target) << c.preset;
        EXPECT_EQ(p.highClip, c.clip);
        EXPECT_EQ(p.lowClip, c.clip);
        EXPECT_EQ(p.toneLift, c.lift);
        EXPECT_EQ(p.midMethod, 1);
        EXPECT_EQ(p.regionLeft, 25);
        EXPECT_EQ(p.regionWidth, 50);
        EXPECT_EQ(p.grayMode, 2);
        EXPECT_EQ(p.sharpen, 0);
    }
    PhotoParams untouched;
    untouched.target = 42;
    // Presets end at 8. A number beyond that returns false and must not touch the struct.
    EXPECT_FALSE(InitPhotoParams(9, &untouched));
    EXPECT_EQ(untouched.target, 42);
}

TEST(PhotoCorrection, FlatPictureComesBackUnchanged)
{
    Bytes img = Flat24(20, 20, 90, 90, 90);
    PhotoParams p;
    InitPhotoParams(4, &p);
    std::size_t n = 0;
    std::unique_ptr<BYTE[]> out(PhotoCorrect(img.data(), img.size(), p, false, &n));
    ASSERT_TRUE(out);
    // With a single level there is no range to stretch, so the whole file has to come back byte
    // for byte, header included.
    EXPECT_EQ(Bytes(out.get(), out.get() + n), img);
}

TEST(PhotoCorrection, MidAtTheHighLevelIsFullBrightness)
{
    // The sample region (the middle 10 x 10 of 20 x 20) holds a quarter black and three quarters
    // at level 8: low 2, high 6 and mean 6, so level 6 sits at mid = high. Level 6 lies only
    // outside the region.
    Bytes img = Flat24(20, 20, 6, 6, 6);
    // 20 pixels of 3 bytes make 60, already a multiple of four, so these rows have no fill.
    const std::size_t stride = 60;
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) {
            BYTE* p = img.data() + 54 + std::size_t(y) * stride + 3 * std::size_t(x);
            // Numbers the region's pixels from 0 to 99 row by row and makes the first 25 black.
            // The mean is then 75 * 8 / 100 = 6, the level the rest of the picture has.
            const BYTE v = (y - 5) * 10 + (x - 5) < 25 ? 0 : 8;
            p[0] = p[1] = p[2] = v;
        }
    PhotoParams p;
    InitPhotoParams(0, &p);
    std::size_t n = 0;
    std::unique_ptr<BYTE[]> out(PhotoCorrect(img.data(), img.size(), p, false, &n));
    ASSERT_TRUE(out);
    ASSERT_EQ(n, img.size());
    const Bytes o(out.get(), out.get() + n);
    const BYTE atMid = Px(o, 0, 0)[0];    // level 6
    const BYTE bright = Px(o, 14, 14)[0]; // level 8, above the high level
    const BYTE dark = Px(o, 5, 5)[0];     // level 0, below the low level: 0 + lift 60
    // With mid equal to high there is no distance between them to scale by. Level 6 must therefore
    // come out as bright as the levels above it, not as the result of a division by zero.
    EXPECT_EQ(atMid, bright);
    EXPECT_GE(bright, 254);
    EXPECT_NEAR(dark, 60, 1);
    // Gray output.
    EXPECT_EQ(Px(o, 0, 0)[1], atMid);
    EXPECT_EQ(Px(o, 0, 0)[2], atMid);
}

TEST(PhotoCorrection, RegionIsLaidBackOnItsPlace)
{
    Bytes img = Flat24(12, 10, 40, 40, 40);
    // A lighter square whose inflated rectangle is (2, 2)-(8, 7).
    for (int y = 3; y < 7; ++y)  // rows from the top 3..6
        for (int x = 3; x < 7; ++x) {
            // The row is counted from the top here while the file starts at the bottom, hence 10 -
            // 1 - y. A row takes 12 * 3 = 36 bytes.
            BYTE* p = img.data() + 54 + std::size_t(10 - 1 - y) * 36 + 3 * std::size_t(x);
            // The levels run from 130 to 160 across the square, so the region has contrast for the
            // correction to work on.
            p[0] = p[1] = p[2] = BYTE(100 + 10 * x);
        }
    std::size_t n = 0;
    BYTE* input = new BYTE[img.size()];
    std::memcpy(input, img.data(), img.size());
    std::unique_ptr<BYTE[]> out(ApplyPhotoCorrection(input, img.size(), RECT{3, 3, 7, 6}, 4, true, &n));
    ASSERT_TRUE(out);
    const Bytes o(out.get(), out.get() + n);
    // The result keeps the size of the whole picture, not that of the corrected region.
    EXPECT_EQ(Get32(o, 18), 12u);
    EXPECT_EQ(Get32(o, 22), 10u);
    // Outside the inflated rectangle: the button face; inside: corrected grey.
    EXPECT_EQ(Bytes(Px(o, 0, 0), Px(o, 0, 0) + 3), (Bytes{0xF0, 0xF0, 0xF0}));
    EXPECT_EQ(Bytes(Px(o, 10, 9 - 4), Px(o, 10, 9 - 4) + 3), (Bytes{0xF0, 0xF0, 0xF0}));
    // Column 5 and row 4 from the top lie well within the inflated rectangle, while column 10
    // above is beyond its right edge of 8.
    const BYTE* inside = Px(o, 5, 9 - 4);
    EXPECT_EQ(inside[0], inside[1]);
    EXPECT_NE(inside[0], 0xF0);
    EXPECT_EQ(ApplyPhotoCorrection(nullptr, 0, RECT{0, 0, 1, 1}, 4, false), nullptr);
}

TEST(ImageEffectsMonochrome, OneBitIsCopiedOthersConverted)
{
    Bytes img = Flat24(3, 2, 255, 255, 255);
    std::size_t n = 0;
    std::unique_ptr<BYTE[]> mono(ConvertToMonochrome(img.data(), img.size(), false, nullptr, &n));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono[28], 1);
    const Bytes first(mono.get(), mono.get() + n);
    std::size_t m = 0;
    std::unique_ptr<BYTE[]> again(ConvertToMonochrome(mono.get(), n, false, nullptr, &m));
    ASSERT_TRUE(again);
    // An image that already has one bit must not be converted a second time, so both results are
    // identical.
    EXPECT_EQ(Bytes(again.get(), again.get() + m), first);

    MonoOptions binary;
    binary.operationKind = MONO_BINARY;
    // No level can exceed 255, so even the white picture yields no set bit.
    binary.threshold = 255;
    std::unique_ptr<BYTE[]> none(ConvertToMonochrome(img.data(), img.size(), false, &binary, &n));
    ASSERT_TRUE(none);
    // Byte 62 is the first pixel byte: the 54-byte header is followed by two table entries of four
    // bytes each.
    EXPECT_EQ(none[62], 0);  // nothing above 255
    EXPECT_EQ(ConvertToMonochrome(nullptr, 0, false, nullptr), nullptr);
}

} // namespace
