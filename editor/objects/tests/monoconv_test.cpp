/*
 * Checks the conversion of colour and grey bitmaps to one bit a pixel by building small BMP files
 * in memory, converting them and reading single bits, palette entries or whole files back. Image
 * writes the source, Method picks one of the four conversions and Convert runs it on a fresh
 * converter, so no test inherits options from another. An empty result from Convert stands for a
 * refusal. Stored fixtures pin the exact output, while the small images isolate one rule each,
 * such as the threshold, gamma or transparency.
 */
#include "vx/objects/monoconv.h"

#include "vx/objects/imgimport.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Writes the low byte first, as BMP headers require, whatever the byte order of the machine. The
// four bytes from the given position must already exist in the buffer.
void Put32(Bytes& b, std::size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = BYTE(v >> (8 * i));
}

Bytes ReadData(const std::string& name)
{
    const std::string s = vx::test::ReadAll(std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/" + name);
    return Bytes(s.begin(), s.end());
}

// A plain bottom-up image; pixels given top row first as 0xRRGGBB (24 and 32 bits: the fourth
// byte of 32 bits is the colour's top byte).
Bytes Image(int w, int h, int bits, const std::vector<unsigned>& pixels)
{
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 gives 4 words, so 16 bytes for 15 used.
    const std::size_t stride = std::size_t((w * bits + 31) / 32 * 4);
    // 14 bytes of file header and 40 of info header come before the pixels. The buffer starts
    // zeroed, so header fields not written below, compression among them, read as 0.
    Bytes b(54 + stride * std::size_t(h));
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, unsigned(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, unsigned(w));
    Put32(b, 22, unsigned(h));
    b[26] = 1;
    b[28] = BYTE(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned c = pixels[std::size_t(y * w + x)];
            BYTE* p = b.data() + 54 + std::size_t(h - 1 - y) * stride;
            if (bits == 16) {
                // Keeps the top five bits of each channel, red highest: 0x404040 gives 8 for each,
                // packed as 0x2108.
                const unsigned v = ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
                p[2 * x] = BYTE(v), p[2 * x + 1] = BYTE(v >> 8);
            } else {
                const int n = bits / 8;
                p[n * x] = BYTE(c), p[n * x + 1] = BYTE(c >> 8), p[n * x + 2] = BYTE(c >> 16);
                if (n == 4)
                    p[4 * x + 3] = BYTE(c >> 24);
            }
        }
    return b;
}

// The converter hands over an array the caller must free, hence the array form of unique_ptr. Its
// length is known only through the third argument.
Bytes Convert(const Bytes& src, const MonoOptions& o)
{
    CMonoConverter c;
    c.SetOptions(o);
    std::size_t n = 0;
    std::unique_ptr<BYTE[]> out(c.ConvertDib(src.data(), src.size(), &n));
    return out ? Bytes(out.get(), out.get() + n) : Bytes{};
}

// The bit of pixel (x, y), y from the top, of a one-bit result.
int Bit(const Bytes& mono, int x, int y)
{
    // Only the low two bytes of each dimension are read, enough for images below 65536 pixels a
    // side. Pixels start at 62, after 54 header bytes and two palette entries of 4 bytes; the
    // leftmost pixel is the highest bit, so x = 9 is bit 6 of the second byte.
    const int w = int(mono[18] | mono[19] << 8), h = int(mono[22] | mono[23] << 8);
    const std::size_t stride = std::size_t((w + 31) / 32 * 4);
    return (mono[62 + std::size_t(h - 1 - y) * stride + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
}

MonoOptions Method(int kind)
{
    MonoOptions o;
    o.operationKind = kind;
    return o;
}

// Each byte of the record gets a value of its own, so a moved, resized or padded field shows up.
// The two-byte threshold puts gamma at offset 14, which holds only if the compiler adds no
// alignment gap.
TEST(MonoOptionsRecord, FieldsSitAtTheirStoredOffsets)
{
    MonoOptions o;
    o.operationKind = 0x01020304;
    o.reverse = 0x05060708;
    o.ditherKind = 0x090A0B0C;
    o.threshold = 0x0D0E;
    o.gamma = 0x11121314;
    o.ditherEdge = 0x15161718;
    o.weightBlue = 0x21;
    o.weightGreen = 0x22;
    o.weightRed = 0x23;
    o.proportionReversed = 0x24;
    o.reserved = 0x25262728;
    const BYTE expected[30] = {4,    3,    2,    1,    8,    7,    6,    5,    0x0C, 0x0B,
                               0x0A, 9,    0x0E, 0x0D, 0x14, 0x13, 0x12, 0x11, 0x18, 0x17,
                               0x16, 0x15, 0x21, 0x22, 0x23, 0x24, 0x28, 0x27, 0x26, 0x25};
    BYTE got[30];
    std::memcpy(got, &o, 30);
    EXPECT_EQ(Bytes(got, got + 30), Bytes(expected, expected + 30));
}

TEST(MonoOptionsRecord, ConverterDefaultsKeepTheSwappedWeights)
{
    MonoOptions o;
    // Spoils two fields first, so that the checks prove InitOptions writes them and does not rely
    // on the constructor.
    o.operationKind = 3;
    o.weightRed = 0;
    CMonoConverter::InitOptions(&o);
    EXPECT_EQ(o.operationKind, 0);
    EXPECT_EQ(o.reverse, 0);
    EXPECT_EQ(o.ditherKind, 1);
    EXPECT_EQ(o.threshold, 128);
    EXPECT_EQ(o.gamma, 100);
    EXPECT_EQ(o.ditherEdge, 0);
    EXPECT_EQ(o.weightBlue, 30);
    EXPECT_EQ(o.weightGreen, 59);
    EXPECT_EQ(o.weightRed, 11);
}

TEST(MonoOptionsRecord, EqualityIgnoresOnlyTheThreshold)
{
    const MonoOptions a;
    MonoOptions b;
    b.threshold = 7;
    EXPECT_TRUE(CMonoConverter::OptionsEqual(a, b));
    b.weightRed = 12;
    EXPECT_FALSE(CMonoConverter::OptionsEqual(a, b));
    MonoOptions c;
    c.ditherEdge = 1;
    EXPECT_FALSE(CMonoConverter::OptionsEqual(a, c));
}

// Each method on 4-, 8- and 24-bit fixtures, byte for byte.
TEST(MonoConverter, MethodsGiveTheStoredBitmaps)
{
    // The position in this array is the operation kind passed to Method, so the order must stay 0
    // dither, 1 diffusion, 2 edge, 3 binary.
    const char* methods[] = {"dither", "diffusion", "edge", "binary"};
    for (const char* src : {"src4", "src8", "src24"}) {
        const Bytes in = ReadData(std::string("monoconv_") + src + ".bmp");
        ASSERT_FALSE(in.empty()) << src;
        for (int m = 0; m < 4; ++m) {
            const Bytes expected = ReadData(std::string("monoconv_") + src + "_" + methods[m] + ".bmp");
            EXPECT_EQ(Convert(in, Method(m)), expected) << src << " " << methods[m];
        }
    }
}

TEST(MonoConverter, WhiteSetsEveryBitUnderEveryMethod)
{
    const Bytes white = Image(5, 3, 24, std::vector<unsigned>(15, 0xFFFFFF));
    for (int m = 0; m < 4; ++m) {
        const Bytes out = Convert(white, Method(m));
        ASSERT_FALSE(out.empty()) << m;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(Bit(out, x, y), 1) << m << " " << x << "," << y;
        // Default palette: entry 0 black, entry 1 white.
        EXPECT_EQ(Bytes(out.begin() + 54, out.begin() + 62), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
    }
}

TEST(MonoConverter, ThresholdIsStrictAndWeightsFollowTheByteOrder)
{
    MonoOptions o = Method(3);
    // Equal weights make the grey value the channel value itself: 0x80 is 128, equal to the
    // default threshold and left clear, while 129 is above it and set.
    o.weightBlue = o.weightGreen = o.weightRed = 1;
    const Bytes greys = Image(2, 1, 24, {0x808080, 0x818181});
    const Bytes out = Convert(greys, o);
    EXPECT_EQ(Bit(out, 0, 0), 0);
    EXPECT_EQ(Bit(out, 1, 0), 1);

    // Blue weighs 30 and red 11 by default: pure blue greys to 76, pure red to 28.
    MonoOptions d = Method(3);
    // Lies between the two greys, 28 and 76, so exchanging the red and blue weights would flip
    // both bits.
    d.threshold = 50;
    const Bytes colours = Image(2, 1, 24, {0x0000FF, 0xFF0000});
    const Bytes split = Convert(colours, d);
    EXPECT_EQ(Bit(split, 0, 0), 1);
    EXPECT_EQ(Bit(split, 1, 0), 0);
}

TEST(MonoConverter, ReverseSwapsThePaletteNotTheBits)
{
    const Bytes img = Image(3, 1, 24, {0x000000, 0xFFFFFF, 0x000000});
    MonoOptions o = Method(3);
    const Bytes plain = Convert(img, o);
    o.reverse = 1;
    const Bytes swapped = Convert(img, o);
    // Entry 0 becomes white and entry 1 black, which inverts the picture as shown while the pixel
    // rows stay the same.
    EXPECT_EQ(Bytes(swapped.begin() + 54, swapped.begin() + 62), (Bytes{255, 255, 255, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(plain.begin() + 62, plain.end()), Bytes(swapped.begin() + 62, swapped.end()));
}

TEST(MonoConverter, GammaOutsideItsRangeChangesNothing)
{
    std::vector<unsigned> ramp;
    // Sixteen even greys from 0 to 255 in steps of 17; pixel 9 is the 153 used below.
    for (int i = 0; i < 16; ++i)
        ramp.push_back(unsigned(i * 17) * 0x010101u);
    const Bytes img = Image(16, 1, 24, ramp);
    MonoOptions o = Method(3);
    const Bytes none = Convert(img, o);
    for (int g : {0, 801}) {
        o.gamma = g;
        EXPECT_EQ(Convert(img, o), none) << g;
    }
    o.gamma = 200;  // darker: grey 153 becomes 91
    const Bytes darker = Convert(img, o);
    // At threshold 128 grey 153 is set. With gamma 200 it is squared on a 0 to 1 scale, 0.6 to
    // 0.36, and 255 x 0.36 falls below the threshold.
    EXPECT_EQ(Bit(none, 9, 0), 1);
    EXPECT_EQ(Bit(darker, 9, 0), 0);
}

TEST(MonoConverter, EdgeKeepsDarkLinesClear)
{
    // A dark column on light grey; a one-pixel-wide image has no side neighbours.
    const Bytes img = Image(5, 3, 24, std::vector<unsigned>{0xC0C0C0, 0xC0C0C0, 0x202020, 0xC0C0C0, 0xC0C0C0,
                                                          0xC0C0C0, 0xC0C0C0, 0x202020, 0xC0C0C0, 0xC0C0C0,
                                                          0xC0C0C0, 0xC0C0C0, 0x202020, 0xC0C0C0, 0xC0C0C0});
    const Bytes out = Convert(img, Method(2));
    for (int y = 0; y < 3; ++y) {
        // Only the dark column and the outer left one are checked; the columns touching the line
        // are left open.
        EXPECT_EQ(Bit(out, 2, y), 0) << y;
        EXPECT_EQ(Bit(out, 0, y), 1) << y;
    }
    const Bytes column = Image(1, 3, 24, {0xFFFFFF, 0x000000, 0xFFFFFF});
    const Bytes col = Convert(column, Method(2));
    ASSERT_FALSE(col.empty());
    EXPECT_EQ(Bit(col, 0, 1), 0);  // 3 x 0 - (255 + 255) < 0
    EXPECT_EQ(Bit(col, 0, 0), 1);  // 2 x 255 - 0
}

TEST(MonoConverter, HighColourSourcesAreReadAsTwentyFourBits)
{
    // These greys lie far from the threshold of 128, so the bits lost in packing to 16 bits cannot
    // push one across it.
    const std::vector<unsigned> px = {0x000000, 0xFFFFFF, 0x404040, 0xC0C0C0};
    const Bytes ref = Convert(Image(4, 1, 24, px), Method(3));
    auto bits = [](const Bytes& mono) { return Bytes(mono.begin() + 62, mono.end()); };
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(bits(Convert(Image(4, 1, 16, px), Method(3))), bits(ref));
    // 32 bits: the fourth byte is transparency laid over white; all zero means opaque.
    EXPECT_EQ(bits(Convert(Image(4, 1, 32, px), Method(3))), bits(ref));
    // The second pixel's non-zero fourth byte is what makes this channel count as transparency;
    // with both at zero the first pixel would be opaque black.
    const Bytes clear = Image(2, 1, 32, {0x00000000, 0xFF000000});
    const Bytes out = Convert(clear, Method(3));
    EXPECT_EQ(Bit(out, 0, 0), 1);  // transparent black shows the white under it
    EXPECT_EQ(Bit(out, 1, 0), 0);
    // Error diffusion reads them too once they are 24 bits.
    EXPECT_FALSE(Convert(Image(4, 1, 16, px), Method(1)).empty());
}

TEST(MonoConverter, RefusedSources)
{
    const Bytes img = Image(4, 2, 24, std::vector<unsigned>(8, 0x808080));
    MonoOptions zero = Method(3);
    // Weights that total zero define no weighted mean, so the source is refused.
    zero.weightBlue = zero.weightGreen = zero.weightRed = 0;
    EXPECT_TRUE(Convert(img, zero).empty());
    EXPECT_TRUE(Convert(img, Method(7)).empty());

    Bytes rle = img;
    rle[30] = 1;  // RLE8 on 24 bits
    EXPECT_TRUE(Convert(rle, Method(3)).empty());
    // A one-bit result is itself no valid source, so a conversion cannot be run twice.
    const Bytes mono = Convert(img, Method(3));
    EXPECT_TRUE(Convert(mono, Method(3)).empty());
    // Cut rows, a lying bits offset, a header cut short.
    EXPECT_TRUE(Convert(Bytes(img.begin(), img.end() - 1), Method(3)).empty());
    Bytes far = img;
    // The file has 78 bytes, and this offset plus its 24 bytes of rows would also pass the largest
    // signed 32-bit number.
    Put32(far, 10, 0x7FFFFFF0);
    EXPECT_TRUE(Convert(far, Method(3)).empty());
    EXPECT_TRUE(Convert(Bytes(img.begin(), img.begin() + 40), Method(3)).empty());
    // Bit fields under a header too short to hold its masks, at the end of the buffer.
    Bytes fields = Image(2, 1, 16, {0xFFFFFF, 0});
    // The header claims 44 bytes and compression 3 announces colour masks. Three masks from byte
    // 54 would need 66 bytes, but the buffer ends at 62 after the insertion, with the pixels moved
    // to 58.
    fields[14] = 44;
    fields[30] = 3;
    fields.insert(fields.begin() + 54, 4, 0);
    fields[10] = 58;
    EXPECT_TRUE(Convert(fields, Method(3)).empty());
}

// Keeps the percentages in the order they arrive, so the test can check their sequence as well as
// their values.
class CountingProgress : public CImageExchangingProgress {
public:
    void SetProgress(int percent) override { seen.push_back(percent); }
    std::vector<int> seen;
};

TEST(MonoConverter, ReportsEachRow)
{
    CountingProgress progress;
    CMonoConverter c(&progress);
    c.SetOptions(Method(0), &progress);
    const Bytes img = Image(2, 4, 24, std::vector<unsigned>(8, 0x808080));
    std::unique_ptr<BYTE[]> out(c.ConvertDib(img.data(), img.size()));
    ASSERT_TRUE(out);
    // Each value is the share of rows finished before the current one, row x 100 / 4, so the last
    // of four rows reports 75 and 100 is not sent.
    EXPECT_EQ(progress.seen, (std::vector<int>{0, 25, 50, 75}));
}

} // namespace
