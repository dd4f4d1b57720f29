/*
 * Checks the run-length coding of 4-bit and 8-bit DIB rows, first as bare codes and then inside
 * whole converted bitmaps. Small helpers build packed rows and ramps of pixels, and their output
 * serves both as input to the encoder and as the expected bytes. The conversion tests pass a heap
 * copy of a source DIB to ChangeDibFormat, compare header, table and codes at fixed offsets, then
 * read the result back through vx::Dib to compare colours. Ownership of that heap copy matters: a
 * successful conversion takes it over, while a refused one leaves it with the caller, unchanged.
 */
#include "vx/objects/dibutil.h"

#include "vx/gdi/dib.h"
#include "vx/testing/testapp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Fields are read byte by byte, low byte first, so the result depends neither on alignment nor on
// the machine's byte order.
unsigned Get16(const BYTE* b, std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); }
unsigned Get32(const BYTE* b, std::size_t at)
{
    // The top byte is made unsigned before the shift by 24; as an int, a value of 0x80 or more
    // would reach the sign bit.
    return unsigned(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | unsigned(b[at + 3]) << 24);
}

// One row of indices packed as the depth stores them (4 bits: high nibble first), padded to 4.
Bytes PackRow(const std::vector<unsigned>& px, WORD bits)
{
    // The row starts zeroed because nibbles are OR-ed in below, and so that padding has a known
    // value. Five 4-bit pixels fill two and a half bytes: the spare nibble and the fourth byte
    // stay 0.
    Bytes row(DibRowStride(LONG(px.size()), bits), 0);
    for (std::size_t x = 0; x < px.size(); ++x) {
        if (bits == 8)
            row[x] = BYTE(px[x]);
        else
            row[x / 2] |= BYTE(x & 1 ? px[x] & 0x0F : (px[x] & 0x0F) << 4);
    }
    return row;
}

// Joins the parts in the order given, so that expected streams can mix literal codes with
// generated pixel data.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Pixels that never repeat their neighbour: 0, 1, 2, ... modulo m.
std::vector<unsigned> Ramp(std::size_t n, unsigned m)
{
    // Neighbours differ only while m is at least 2; m must not be 0, since it is the divisor.
    std::vector<unsigned> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = unsigned(i % m);
    return v;
}

// A slice of Ramp as 8-bit data, starting at pixel `from`. It gives the second half of a split
// run: from 255 with m 251 the first value is 255 % 251 = 4.
Bytes RampBytes(std::size_t from, std::size_t n, unsigned m)
{
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = BYTE((from + i) % m);
    return v;
}

// The same as 4-bit absolute data: two pixels a byte, high nibble first.
Bytes RampNibbles(std::size_t from, std::size_t n, unsigned m)
{
    // The byte count rounds up for an odd n, and the last low nibble then stays 0. 255 pixels take
    // 128 bytes, 45 take 23. m may be at most 16, or a value would spill into the other nibble.
    Bytes v((n + 1) / 2, 0);
    for (std::size_t i = 0; i < n; ++i)
        v[i / 2] |= BYTE(i & 1 ? (from + i) % m : ((from + i) % m) << 4);
    return v;
}

TEST(DibRle, OneRowCodes)
{
    const Bytes eob = {0, 0, 0, 1};  // end of line, end of bitmap
    // A run is a count and a value; absolute data is 0, a count, then the pixels, padded to an
    // even number of bytes. Counts 0 to 2 after a 0 are escape codes in this format, so absolute
    // data needs three pixels or more, and two lone pixels must become two runs of one. Padding
    // counts bytes, not pixels: at 4 bits, 255 pixels fill 128 bytes and need none, while 45 fill
    // 23 and need one.
    const struct {
        const char* name;
        WORD bits;
        std::vector<unsigned> px;
        Bytes codes;
    } cases[] = {
        {"8: one run", 8, {7, 7, 7, 7, 7}, {5, 7}},
        {"8: one pixel", 8, {9}, {1, 9}},
        {"8: two different pixels are two runs", 8, {1, 2}, {1, 1, 1, 2}},
        {"8: a pair is one run", 8, {4, 4}, {2, 4}},
        {"8: three different go absolute, padded", 8, {1, 2, 3}, {0, 3, 1, 2, 3, 0}},
        {"8: four different go absolute", 8, {1, 2, 3, 4}, {0, 4, 1, 2, 3, 4}},
        {"8: a pair stays inside an absolute run", 8, {1, 1, 2}, {0, 3, 1, 1, 2, 0}},
        {"8: literal then run", 8, {1, 2, 5, 5, 5, 5}, {1, 1, 1, 2, 4, 5}},
        {"8: run then literal", 8, {5, 5, 5, 1, 2, 3}, {3, 5, 0, 3, 1, 2, 3, 0}},
        {"8: literal, run, literal", 8, {1, 2, 3, 0, 0, 0, 0, 8, 9, 8},
         {0, 3, 1, 2, 3, 0, 4, 0, 0, 3, 8, 9, 8, 0}},
        {"8: runs split at 255", 8, std::vector<unsigned>(300, 6), {255, 6, 45, 6}},
        {"8: absolute runs split at 255", 8, Ramp(300, 251),
         Cat({{0, 255}, RampBytes(0, 255, 251), {0}, {0, 45}, RampBytes(255, 45, 251), {0}})},
        {"8: 256 different then one pixel run", 8, Ramp(256, 256),
         Cat({{0, 255}, RampBytes(0, 255, 256), {0}, {1, 255}})},
        {"4: one run", 4, {3, 3, 3, 3, 3}, {5, 0x33}},
        {"4: two different pixels", 4, {1, 2}, {1, 0x11, 1, 0x22}},
        {"4: three different, two bytes, no pad", 4, {1, 2, 3}, {0, 3, 0x12, 0x30}},
        {"4: five different, three bytes, padded", 4, {1, 2, 3, 4, 5}, {0, 5, 0x12, 0x34, 0x50, 0}},
        {"4: eight different", 4, Ramp(8, 16), {0, 8, 0x01, 0x23, 0x45, 0x67}},
        {"4: literal then run", 4, {1, 2, 15, 15, 15}, {1, 0x11, 1, 0x22, 3, 0xFF}},
        {"4: absolute runs split at 255", 4, Ramp(300, 16),
         Cat({{0, 255}, RampNibbles(0, 255, 16), {0, 45}, RampNibbles(255, 45, 16), {0}})},
        {"4: runs split at 255", 4, std::vector<unsigned>(256, 10), {255, 0xAA, 1, 0xAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes row = PackRow(c.px, c.bits);
        // With a height of 1 the stream is the row's codes followed by one end of line and the end
        // of bitmap, which is what `eob` adds below.
        const Bytes got = EncodeDibRle(row.data(), LONG(c.px.size()), 1, DWORD(row.size()), c.bits);
        EXPECT_EQ(got, Cat({c.codes, eob}));
    }
}

// Covers how rows are joined and which arguments are refused. A refusal shows as an empty result,
// which cannot be mistaken for a coded bitmap, as that holds at least the end marks.
TEST(DibRle, RowsAndRefusals)
{
    // Rows bottom-up, each closed by an end of line; the bitmap ends after the last one.
    const Bytes r0 = PackRow({1, 1, 1, 1}, 8), r1 = PackRow({2, 3, 4, 5}, 8);
    const Bytes rows = Cat({r0, r1});
    // Reads as 4,1 for the first row, 0,0 to end it, 0,4 with the four pixels 2 to 5, 0,0 again,
    // then 0,1. Four pixel bytes are even, so no padding follows them.
    EXPECT_EQ(EncodeDibRle(rows.data(), 4, 2, 4, 8), (Bytes{4, 1, 0, 0, 0, 4, 2, 3, 4, 5, 0, 0, 0, 1}));
    // A wider stride than the rows need: the extra bytes are not pixels.
    Bytes wide = Cat({r0, Bytes(4, 0xEE), r1, Bytes(4, 0xEE)});
    // The 0xEE filler would appear in the codes if the encoder walked the full stride of 8 instead
    // of the width of 4.
    EXPECT_EQ(EncodeDibRle(wide.data(), 4, 2, 8, 8), EncodeDibRle(rows.data(), 4, 2, 4, 8));

    // Of the depths, 24 and 1 bits have no run-length form here. The lines after it try a zero
    // width, a zero height, a stride below the row size and a null pointer.
    EXPECT_TRUE(EncodeDibRle(rows.data(), 4, 2, 4, 24).empty());
    EXPECT_TRUE(EncodeDibRle(rows.data(), 4, 2, 4, 1).empty());
    EXPECT_TRUE(EncodeDibRle(rows.data(), 0, 2, 4, 8).empty());
    EXPECT_TRUE(EncodeDibRle(rows.data(), 4, 0, 4, 8).empty());
    EXPECT_TRUE(EncodeDibRle(rows.data(), 5, 2, 4, 8).empty());  // rows shorter than the width
    EXPECT_TRUE(EncodeDibRle(nullptr, 4, 2, 4, 8).empty());
}

// A packed DIB of 4 or 8 bits with a colour table of distinct colours (entry i: red 10 i,
// green 255 - i, blue 3 i) and the rows given, bottom row first.
Bytes IndexedDib(WORD bits, const std::vector<std::vector<unsigned>>& rows, DWORD used)
{
    Bytes b(40, 0);
    BITMAPINFOHEADER h;
    h.biWidth = LONG(rows[0].size());
    h.biHeight = LONG(rows.size());
    h.biBitCount = bits;
    h.biClrUsed = used;
    std::memcpy(b.data(), &h, 40);
    // Table entries are stored blue, green, red, reserved. With 256 entries the red and blue
    // products wrap at 256 (entry 26 has red 260, stored as 4), but green 255 - i never repeats,
    // so the colours stay distinct.
    for (DWORD i = 0; i < used; ++i) {
        b.push_back(BYTE(3 * i));
        b.push_back(BYTE(255 - i));
        b.push_back(BYTE(10 * i));
        b.push_back(0);
    }
    for (const auto& r : rows) {
        const Bytes p = PackRow(r, bits);
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

// Allocates with new[] because the buffer goes to ChangeDibFormat, which takes over such a block
// on success, or to a unique_ptr<BYTE[]>; both end in delete[].
BYTE* NewCopy(const Bytes& b)
{
    BYTE* p = new BYTE[b.size()];
    std::memcpy(p, b.data(), b.size());
    return p;
}

TEST(DibRle, ChangeFormatWritesRunLengthDibs)
{
    vx::EnsureTestApplication();
    const std::vector<std::vector<unsigned>> px8 = {{0, 0, 0, 0, 0, 1}, {2, 3, 4, 2, 2, 2}, {5, 5, 6, 7, 8, 9}};
    const std::vector<std::vector<unsigned>> px4 = {{1, 1, 1, 1, 2}, {3, 4, 5, 6, 7}};
    // Row by row: 5,0 and 1,1; then 0,3 with 2 3 4 and a pad byte, and 3,2; then 0,6 with six
    // pixels. In the last row the pair 5 5 stays inside the absolute data. Each row ends in 0,0
    // and the stream in 0,1, 28 bytes in total.
    const Bytes codes8 = {5, 0, 1, 1, 0, 0, 0, 3, 2, 3, 4, 0, 3, 2, 0, 0,
                          0, 6, 5, 5, 6, 7, 8, 9, 0, 0, 0, 1};
    const Bytes codes4 = {4, 0x11, 1, 0x22, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 1};
    const struct {
        const char* name;
        WORD srcBits;
        WORD bits;
        DWORD compression;
        const std::vector<std::vector<unsigned>>& px;
        DWORD used;
        const Bytes& codes;
    } cases[] = {
        {"8 to RLE8", 8, 8, BI_RLE8, px8, 10, codes8},
        {"8 kept, RLE8", 8, 0, BI_RLE8, px8, 10, codes8},
        {"8 of a full table to RLE8", 8, 8, BI_RLE8, px8, 256, codes8},
        {"4 to RLE4", 4, 4, BI_RLE4, px4, 8, codes4},
        {"4 kept, RLE4", 4, 0, BI_RLE4, px4, 16, codes4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes src = IndexedDib(c.srcBits, c.px, c.used);
        std::size_t n = 0;
        // A requested depth of 0 keeps the source's depth, which is why the checks below compare
        // with srcBits and not with bits.
        std::unique_ptr<BYTE[]> out(ChangeDibFormat(NewCopy(src), src.size(), c.bits, c.compression, &n));
        ASSERT_TRUE(out);
        const BYTE* o = out.get();
        // The result carries the full table of its depth even when the source used fewer entries:
        // 4 << 8 = 1024 bytes for 8 bits, 4 << 4 = 64 for 4 bits.
        const std::size_t table = 4u << c.srcBits;
        ASSERT_EQ(n, 40 + table + c.codes.size());
        // Offsets follow BITMAPINFOHEADER: size 0, width 4, height 8, planes 12, bit count 14,
        // compression 16, image size 20. The image size must be the length of the codes, as it
        // cannot be worked out from width and height.
        EXPECT_EQ(Get32(o, 0), 40u);
        EXPECT_EQ(Get32(o, 4), c.px[0].size());
        EXPECT_EQ(Get32(o, 8), c.px.size());
        EXPECT_EQ(Get16(o, 12), 1u);
        EXPECT_EQ(Get16(o, 14), c.srcBits);
        EXPECT_EQ(Get32(o, 16), c.compression);
        EXPECT_EQ(Get32(o, 20), c.codes.size());
        EXPECT_EQ(Bytes(o + 40 + table, o + n), c.codes);
        // The source's colours lead the table, in their order.
        EXPECT_EQ(Bytes(o + 40, o + 40 + 4 * c.used), Bytes(src.begin() + 40, src.begin() + 40 + 4 * c.used));

        // Read back through the picture reader: the same colours in every place.
        vx::Dib back, orig;
        ASSERT_EQ(back.ReadPacked(o, n), vx::DibError::None);
        ASSERT_EQ(orig.ReadPacked(src.data(), src.size()), vx::DibError::None);
        ASSERT_EQ(back.Width(), orig.Width());
        ASSERT_EQ(back.Height(), orig.Height());
        for (int y = 0; y < orig.Height(); ++y)
            for (int x = 0; x < orig.Width(); ++x)
                EXPECT_EQ(back.Pixel(x, y), orig.Pixel(x, y)) << x << "," << y;

        // And the coded DIB converts back to the plain rows it came from.
        std::size_t m = 0;
        // release() hands the coded buffer over to the conversion, so `o` must not be used from
        // here on.
        std::unique_ptr<BYTE[]> plain(ChangeDibFormat(out.release(), n, c.srcBits, BI_RGB, &m));
        ASSERT_TRUE(plain);
        // Size of the uncoded rows: three rows of 8 bytes are 24 for px8, two rows of 4 are 8 for
        // px4. The pixels are the tail of both buffers, so they are compared from the end; the
        // tables before them may differ in length.
        const std::size_t image = c.px.size() * DibRowStride(LONG(c.px[0].size()), c.srcBits);
        ASSERT_EQ(m, 40 + table + image);
        EXPECT_EQ(Get32(plain.get(), 16), BI_RGB);
        EXPECT_EQ(Bytes(plain.get() + m - image, plain.get() + m), Bytes(src.end() - std::ptrdiff_t(image), src.end()));
    }
}

TEST(DibRle, TrueColourToRle8KeepsItsColours)
{
    vx::EnsureTestApplication();
    // Three colours on the RGB565 grid, so that the optimal palette holds them exactly.
    const BYTE colours[3][3] = {{0x08, 0x10, 0xF8}, {0xF8, 0xFC, 0x00}, {0x40, 0x20, 0x80}};  // blue, green, red
    const int pattern[2][7] = {{0, 0, 0, 0, 1, 2, 1}, {2, 2, 2, 2, 2, 2, 2}};
    const DWORD stride = Row24Stride(7);
    Bytes src(40 + 2 * stride, 0);
    BITMAPINFOHEADER h;
    h.biWidth = 7;
    h.biHeight = 2;
    h.biBitCount = 24;
    std::memcpy(src.data(), &h, 40);
    // Row 0 of the pattern is the bottom row of the picture, and each pixel is copied as blue,
    // green, red.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            std::memcpy(&src[40 + std::size_t(y) * stride + 3 * std::size_t(x)], colours[pattern[y][x]], 3);
    std::size_t n = 0;
    std::unique_ptr<BYTE[]> out(ChangeDibFormat(NewCopy(src), src.size(), 8, BI_RLE8, &n));
    ASSERT_TRUE(out);
    // Must hold before the subtraction and the pointer arithmetic below: with a smaller n, n - 40
    // - 1024 would wrap round, as it is unsigned.
    ASSERT_GE(n, 40u + 1024u);
    EXPECT_EQ(Get32(out.get(), 16), BI_RLE8);
    EXPECT_EQ(Get32(out.get(), 20), n - 40 - 1024);
    vx::Dib back, orig;
    ASSERT_EQ(back.ReadPacked(out.get(), n), vx::DibError::None);
    ASSERT_EQ(orig.ReadPacked(src.data(), src.size()), vx::DibError::None);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(back.Pixel(x, y), orig.Pixel(x, y)) << x << "," << y;
    // The codes: the bottom row a run and an absolute run of three, the top row one run.
    const BYTE* codes = out.get() + 40 + 1024;
    // The order of the palette entries is not fixed by this test, so the indices are taken from
    // the codes themselves. The comparison then shows that the first and third pixels of the
    // absolute data share an index and that the top row uses i2 again.
    const BYTE i0 = codes[1], i1 = codes[4], i2 = codes[5];
    EXPECT_EQ(Bytes(codes, static_cast<const BYTE*>(out.get() + n)), (Bytes{4, i0, 0, 3, i1, i2, i1, 0, 0, 0, 7, i2, 0, 0, 0, 1}));
}

TEST(DibRle, RequestsOutsideTheTableFailAndKeepTheSource)
{
    vx::EnsureTestApplication();
    // The table below holds references to these two, so they must outlive the loop.
    const Bytes d8 = IndexedDib(8, {{0, 1, 2, 3}}, 4);
    const Bytes d4 = IndexedDib(4, {{0, 1, 2, 3}}, 4);
    const struct {
        const char* name;
        const Bytes& src;
        WORD bits;
        DWORD compression;
    } cases[] = {
        {"8 kept as RLE4", d8, 0, BI_RLE4},
        {"4 kept as RLE8", d4, 0, BI_RLE8},
        {"8 bits with RLE4", d8, 8, BI_RLE4},
        {"4 bits with RLE8", d4, 4, BI_RLE8},
        {"24 bits with RLE8", d8, 24, BI_RLE8},
        {"1 bit with RLE4", d4, 1, BI_RLE4},
        {"16 bits with RLE8", d8, 16, BI_RLE8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr keeps the buffer, since a refused request does not free it. If a case
        // were accepted by mistake, the block would be freed twice.
        std::unique_ptr<BYTE[]> src(NewCopy(c.src));
        EXPECT_EQ(ChangeDibFormat(src.get(), c.src.size(), c.bits, c.compression), nullptr);
        EXPECT_EQ(Bytes(src.get(), src.get() + c.src.size()), c.src);
    }
}

} // namespace
