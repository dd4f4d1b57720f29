/*
 * Feeds hand-made DIB and BMP bytes to vx::Dib and checks what it reads, writes and refuses, then
 * runs the GDI-style bitmap calls over similar rows. Bytes and InfoHeader assemble the input, Rle
 * adds a two-colour palette and codes, and the tests hand the result to ReadPacked or, behind a
 * 14-byte file header, to ReadBmpFile. Outcomes are judged by the DibError, by stored rows from
 * Bits and by colours from Pixel. Line order is the thing to watch: Row(0) and the bottom-up
 * fixtures start with the bottom line, Pixel with the top one.
 */
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

// Little-endian byte builder for hand-made fixtures.
struct Bytes {
    // Grows one byte at a time, so no alignment gaps can slip into a fixture as they could with a
    // copied struct.
    std::vector<BYTE> v;
    // Keeps the low 8 bits of x and returns the builder itself, so that the fields of a header can
    // be chained in file order.
    Bytes& u8(unsigned x) { v.push_back(BYTE(x)); return *this; }
    // Low byte first: u16(0x4D42) appends 0x42, 0x4D, the letters BM.
    Bytes& u16(unsigned x) { return u8(x & 0xFF).u8((x >> 8) & 0xFF); }
    Bytes& u32(DWORD x) { return u16(x & 0xFFFF).u16(x >> 16); }
    // Takes ints so that values above 127 can stand in a braced list without casts; each is cut to
    // a byte by u8.
    Bytes& raw(std::initializer_list<int> b)
    {
        for (int x : b)
            u8(unsigned(x));
        return *this;
    }
};

// Gives the 40 bytes of an info header and nothing after them: palette, masks and rows are up to
// the caller. hs changes only the size field, not the length written, which lets a test claim a
// header size that is untrue. A negative h wraps to its two's complement in DWORD, which is how a
// top-down height is stored.
Bytes InfoHeader(LONG w, LONG h, WORD bits, DWORD comp = BI_RGB, DWORD sizeImage = 0, DWORD clrUsed = 0,
                 DWORD hs = 40)
{
    Bytes b;
    b.u32(hs).u32(DWORD(w)).u32(DWORD(h)).u16(1).u16(bits).u32(comp).u32(sizeImage).u32(2835).u32(2835)
        .u32(clrUsed).u32(0);
    return b;
}

// qRgb sets alpha to 0xFF, so comparing with this value also checks that a pixel came out fully
// opaque.
QRgb Opaque(int r, int g, int b) { return qRgb(r, g, b); }

TEST(DibLayout, StructuresAndStride)
{
    // The offsets hold only if the structures have the packing of the file format: with natural
    // alignment the DWORD after the 2-byte signature would move and bfOffBits would land at 12.
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biXPelsPerMeter), 24u);
    EXPECT_EQ(offsetof(BITMAPV5HEADER, bV5AlphaMask), 52u);
    // Rows are rounded up to whole groups of 4 bytes. 33 pixels of 1 bit need 5 bytes and take 8;
    // 3 pixels of 24 bits need 9 and take 12; 5 pixels of 4 bits need 3 and take 4.
    EXPECT_EQ(vx::DibRowBytes(1, 1), 4u);
    EXPECT_EQ(vx::DibRowBytes(33, 1), 8u);
    EXPECT_EQ(vx::DibRowBytes(3, 24), 12u);
    EXPECT_EQ(vx::DibRowBytes(5, 4), 4u);
    EXPECT_EQ(vx::DibRowBytes(3, 16), 8u);
    BITMAPINFOHEADER h;
    // Only the bit count is set here, so the expected 256 relies on biClrUsed starting at zero,
    // which stands for the full palette of the depth.
    h.biBitCount = 8;
    EXPECT_EQ(vx::DibNumColors(h), 256u);
    h.biClrUsed = 16;
    EXPECT_EQ(vx::DibNumColors(h), 16u);
    // Above 8 bits the pixels hold their colours themselves, so a zero biClrUsed means no palette
    // at all.
    h.biBitCount = 24;
    h.biClrUsed = 0;
    EXPECT_EQ(vx::DibNumColors(h), 0u);
}

// A 3x2 24-bit file written exactly: headers, bottom-up rows padded from 9 to 12 bytes.
TEST(BmpWrite, TwentyFourBitIsByteExact)
{
    vx::Dib d;
    ASSERT_TRUE(d.Create(3, 2, 24));
    d.SetResolution(3780, 3780);
    for (int x = 0; x < 3; ++x) {
        // Row(0) is the bottom line and each pixel is blue, green, red. The three padding bytes at
        // the end of a row are left untouched here, yet must come out as zero in the file.
        BYTE* bottom = d.Row(0) + x * 3;
        bottom[0] = BYTE(x);      // blue
        bottom[1] = 0x10;
        bottom[2] = 0x20;
        BYTE* top = d.Row(1) + x * 3;
        top[0] = 0xA0;
        top[1] = 0xB0;
        top[2] = BYTE(0xC0 + x);
    }
    Bytes want;
    // The file size is 14 + 40 + 24 = 78 bytes and the pixels start at 54, as a 24-bit picture has
    // no palette. In the next header biSizeImage is 24, two rows of 12 bytes.
    want.u16(0x4D42).u32(14 + 40 + 24).u16(0).u16(0).u32(54);
    want.u32(40).u32(3).u32(2).u16(1).u16(24).u32(0).u32(24).u32(3780).u32(3780).u32(0).u32(0);
    want.raw({0, 0x10, 0x20, 1, 0x10, 0x20, 2, 0x10, 0x20, 0, 0, 0});
    want.raw({0xA0, 0xB0, 0xC0, 0xA0, 0xB0, 0xC1, 0xA0, 0xB0, 0xC2, 0, 0, 0});
    EXPECT_EQ(d.ToBmpFile(), want.v);
    EXPECT_EQ(d.Pixel(2, 0), Opaque(0xC2, 0xB0, 0xA0));  // y counts from the top
    EXPECT_EQ(d.Pixel(1, 1), Opaque(0x20, 0x10, 1));
}

// Every depth we write reads back to the same pixels and writes the same bytes again.
TEST(BmpWrite, RoundTripPerDepth)
{
    // A black and white checkerboard, because those two colours survive every depth from 1 to 32
    // bits exactly. The odd width of 13 forces row padding at all depths but 32: at 4 bits a row
    // needs 7 bytes and takes 8, at 24 bits 39 and takes 40.
    QImage src(13, 5, QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            src.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        vx::Dib d = vx::Dib::FromImage(src, bits);
        ASSERT_FALSE(d.IsNull());
        const std::vector<BYTE> file = d.ToBmpFile();
        // Up to 8 bits a palette of 4-byte entries sits between header and rows. Its length is
        // asked of the Dib, as the number of entries is FromImage's choice.
        const std::size_t table = bits <= 8 ? d.Palette().size() * 4 : 0;
        const std::size_t image = vx::DibRowBytes(13, unsigned(bits)) * 5;
        // Has to be an ASSERT: the reads at fixed offsets below need a file of at least 54 bytes.
        ASSERT_EQ(file.size(), 54 + table + image);
        DWORD offBits, sizeImage, fileSize;
        // Offset 2 is the file size, 10 the start of the pixels and 34 is 14 + 20, biSizeImage in
        // the info header. These offsets are not all multiples of 4, hence memcpy; comparing the
        // values directly assumes a little-endian host.
        std::memcpy(&fileSize, file.data() + 2, 4);
        std::memcpy(&offBits, file.data() + 10, 4);
        std::memcpy(&sizeImage, file.data() + 34, 4);
        EXPECT_EQ(fileSize, file.size());
        EXPECT_EQ(offBits, 54 + table);
        EXPECT_EQ(sizeImage, image);

        vx::Dib back;
        ASSERT_EQ(back.ReadBmpFile(file.data(), file.size()), vx::DibError::None);
        // Byte equality goes further than the pixel check that follows: header fields, palette
        // order and padding have to survive reading as well.
        EXPECT_EQ(back.ToBmpFile(), file);
        const QImage img = back.ToImage();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(img.pixel(x, y), src.pixel(x, y)) << x << "," << y;
        // The packed form is the file without its 14-byte header.
        const std::vector<BYTE> packed = d.ToPacked();
        EXPECT_TRUE(std::equal(packed.begin(), packed.end(), file.begin() + 14));
        vx::Dib fromPacked;
        // Packed data carries no offset to the pixels, so the reader must find them from the
        // header and the palette length alone.
        ASSERT_EQ(fromPacked.ReadPacked(packed.data(), packed.size()), vx::DibError::None);
        EXPECT_EQ(fromPacked.ToPacked(), packed);
    }
}

TEST(BmpWrite, AlphaSurvivesInFourthByte)
{
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(10, 20, 30, 40));
    src.setPixel(1, 0, qRgba(1, 2, 3, 255));
    // No depth is given, and an image with alpha comes out at 32 bits.
    const vx::Dib d = vx::Dib::FromImage(src);
    ASSERT_EQ(d.BitCount(), 32);
    EXPECT_EQ(d.Header().biCompression, BI_RGB);
    const std::vector<BYTE> file = d.ToBmpFile();
    // Pixels start at 54, and qRgba(10, 20, 30, 40) is stored as blue 30, green 20, red 10, alpha
    // 40.
    EXPECT_EQ(std::vector<BYTE>(file.begin() + 54, file.begin() + 58), (std::vector<BYTE>{30, 20, 10, 40}));
    // This Dib was made from an image with alpha and gives it back. Bytes read with the same
    // BI_RGB header are treated as opaque, as the 32-bit case in HighColourAndHeaders shows.
    EXPECT_EQ(qAlpha(d.ToImage().pixel(0, 0)), 40);
}

// Fixtures of the depths and headers other writers use.
TEST(DibRead, HighColourAndHeaders)
{
    {  // 16-bit 5-6-5 bit fields in a 40-byte header: the masks follow it.
        Bytes b = InfoHeader(2, 1, 16, BI_BITFIELDS);
        b.u32(0xF800).u32(0x07E0).u32(0x001F);
        // Two 16-bit pixels fill the 4-byte row without padding. The full 5-bit red (31) and the
        // full 6-bit green (63) must both widen to 255.
        b.u16(0xF800).u16(0x07E0);
        vx::Dib d;
        ASSERT_EQ(d.ReadPacked(b.v.data(), b.v.size()), vx::DibError::None);
        EXPECT_EQ(d.Pixel(0, 0), Opaque(255, 0, 0));
        EXPECT_EQ(d.Pixel(1, 0), Opaque(0, 255, 0));
        EXPECT_EQ(d.Header().biCompression, BI_BITFIELDS);
    }
    {  // 16-bit BI_RGB is 5-5-5; the top bit is ignored.
        Bytes b = InfoHeader(2, 1, 16);
        b.u16(0x7C00 | 0x8000).u16(0x001F);
        vx::Dib d;
        ASSERT_EQ(d.ReadPacked(b.v.data(), b.v.size()), vx::DibError::None);
        EXPECT_EQ(d.Pixel(0, 0), Opaque(255, 0, 0));
        EXPECT_EQ(d.Pixel(1, 0), Opaque(0, 0, 255));
    }
    {  // 32-bit BI_RGB: the fourth byte is not alpha.
        Bytes b = InfoHeader(1, 1, 32);
        // The fourth byte is 0, so a reader that took it for alpha would give a transparent pixel;
        // the expected colour has alpha 0xFF.
        b.raw({1, 2, 3, 0});
        vx::Dib d;
        ASSERT_EQ(d.ReadPacked(b.v.data(), b.v.size()), vx::DibError::None);
        EXPECT_EQ(d.ToImage().pixel(0, 0), Opaque(3, 2, 1));
        EXPECT_EQ(d.ToImage().format(), QImage::Format_RGB32);
    }
    {  // V5 header with an alpha mask; 10-bit components keep their upper 8 bits.
        Bytes b;
        // These fields make up the first 40 bytes. The red, green, blue and alpha masks follow at
        // 40, 44, 48 and 52, inside the header, so unlike the 40-byte case no masks come after it.
        b.u32(124).u32(1).u32(1).u16(1).u16(32).u32(BI_BITFIELDS).u32(4).u32(0).u32(0).u32(0).u32(0);
        b.u32(0x3FF00000).u32(0x000FFC00).u32(0x000003FF).u32(0xC0000000);
        // Fills the rest of the V5 header with zeros, so that the pixel lands at byte 124.
        while (b.v.size() < 124)
            b.u8(0);
        // Red 0x3FC shifted right by 2 is 0xFF, while scaling by 255/1023 would give about 254;
        // green 0x004 becomes 1 and blue 0x3FF becomes 0xFF. The 2-bit alpha of 3 is the full
        // value and widens to 0xFF.
        b.u32(0xC0000000u | (0x3FCu << 20) | (0x004u << 10) | 0x3FF);
        vx::Dib d;
        ASSERT_EQ(d.ReadPacked(b.v.data(), b.v.size()), vx::DibError::None);
        const QImage img = d.ToImage();
        EXPECT_EQ(img.format(), QImage::Format_ARGB32);
        EXPECT_EQ(img.pixel(0, 0), qRgba(0xFF, 0x01, 0xFF, 0xFF));
    }
    {  // Top-down 8-bit with a two-entry palette: row 0 of the data is the top line.
        Bytes b = InfoHeader(1, -2, 8, BI_RGB, 0, 2);
        // Palette entries are blue, green, red and a spare byte, so index 0 is red and index 1
        // green. The first stored row holds index 1, which makes the top line green; read
        // bottom-up, the colours would swap.
        b.raw({0, 0, 255, 0, 0, 255, 0, 0});
        b.raw({1, 0, 0, 0, 0, 0, 0, 0});
        vx::Dib d;
        ASSERT_EQ(d.ReadPacked(b.v.data(), b.v.size()), vx::DibError::None);
        // The sign of the height only gives the direction, so Height() reports 2 and not -2.
        EXPECT_EQ(d.Height(), 2);
        EXPECT_EQ(d.Pixel(0, 0), Opaque(0, 255, 0));
        EXPECT_EQ(d.Pixel(0, 1), Opaque(255, 0, 0));
        EXPECT_EQ(d.Palette().size(), 2u);
    }
    {  // OS/2 core header, 1 bit, three-byte palette entries.
        Bytes b;
        // The core header is 12 bytes with 16-bit width and height, here 9 x 1.
        b.u32(12).u16(9).u16(1).u16(1).u16(1);
        b.raw({0, 0, 0, 255, 255, 255});
        // The highest bit is the leftmost pixel. Nine pixels need a second byte, whose top bit is
        // pixel 8; the last two bytes pad the row to 4.
        b.raw({0x80, 0x80, 0, 0});
        vx::Dib d;
        ASSERT_EQ(d.ReadPacked(b.v.data(), b.v.size()), vx::DibError::None);
        EXPECT_EQ(d.Pixel(0, 0), Opaque(255, 255, 255));
        EXPECT_EQ(d.Pixel(1, 0), Opaque(0, 0, 0));
        EXPECT_EQ(d.Pixel(8, 0), Opaque(255, 255, 255));
    }
    {  // A 24-bit core header has no palette.
        Bytes b;
        b.u32(12).u16(1).u16(1).u16(1).u16(24);
        // The pixel bytes follow the 12-byte header at once; a reader expecting a palette here
        // would run past the end.
        b.raw({1, 2, 3, 0});
        vx::Dib d;
        ASSERT_EQ(d.ReadPacked(b.v.data(), b.v.size()), vx::DibError::None);
        EXPECT_EQ(d.Pixel(0, 0), Opaque(3, 2, 1));
    }
    {  // 4 bits, nibbles high first.
        Bytes b = InfoHeader(3, 1, 4, BI_RGB, 0, 3);
        b.raw({0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0});
        // Index 1 is red and index 2 blue, so 0x12 gives red and then blue. The third pixel is the
        // high nibble of the next byte, index 0, black.
        b.raw({0x12, 0x00, 0, 0});
        vx::Dib d;
        ASSERT_EQ(d.ReadPacked(b.v.data(), b.v.size()), vx::DibError::None);
        EXPECT_EQ(d.Pixel(0, 0), Opaque(255, 0, 0));
        EXPECT_EQ(d.Pixel(1, 0), Opaque(0, 0, 255));
        EXPECT_EQ(d.Pixel(2, 0), Opaque(0, 0, 0));
    }
}

// A BMP file whose bits start where the file header says, after a gap.
TEST(DibRead, FileOffsetWithGap)
{
    Bytes b;
    // The pixels start at 60, six bytes after the headers end at 54. The file size field is left
    // at 0 and the file is still accepted.
    b.u16(0x4D42).u32(0).u32(0).u32(54 + 6);
    Bytes h = InfoHeader(1, 1, 24);
    b.v.insert(b.v.end(), h.v.begin(), h.v.end());
    // Filler that would show as the colour (9, 9, 9) if the reader ignored the offset and started
    // right after the headers.
    b.raw({9, 9, 9, 9, 9, 9});
    b.raw({1, 2, 3, 0});
    vx::Dib d;
    ASSERT_EQ(d.ReadBmpFile(b.v.data(), b.v.size()), vx::DibError::None);
    EXPECT_EQ(d.Pixel(0, 0), Opaque(3, 2, 1));
}

// Makes a packed RLE picture with index 0 black and index 1 white. data holds the codes byte for
// byte, and biSizeImage is set to their true length; HugeRleFile is the helper for untrue lengths.
std::vector<BYTE> Rle(LONG w, LONG h, WORD bits, const std::vector<int>& data)
{
    Bytes b = InfoHeader(w, h, bits, bits == 8 ? BI_RLE8 : BI_RLE4, DWORD(data.size()), 2);
    b.raw({0, 0, 0, 0, 255, 255, 255, 0});
    for (int x : data)
        b.u8(unsigned(x));
    return b.v;
}

// Decoded indices, top line first.
std::vector<std::vector<int>> Indices(const vx::Dib& d)
{
    // Works back from colours: white counts as 1 and every other colour as 0. It therefore suits
    // pictures that use only the indices 0 and 1; tests with other indices compare Bits instead.
    std::vector<std::vector<int>> out;
    for (int y = 0; y < d.Height(); ++y) {
        std::vector<int> row;
        for (int x = 0; x < d.Width(); ++x)
            row.push_back(d.Pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0);
        out.push_back(row);
    }
    return out;
}

TEST(DibRle, Rle8RunsDeltaAndEscapes)
{
    // Bottom row: run of 2 ones, absolute 3 (padded), end of line; middle row: delta (2, 1)
    // jumps to the top row at x 2, run of 2, end of bitmap.
    const auto data = Rle(4, 3, 8, {2, 1, 0, 3, 0, 1, 1, 0, 0, 0, 0, 2, 2, 1, 2, 1, 0, 1});
    vx::Dib d;
    ASSERT_EQ(d.ReadPacked(data.data(), data.size()), vx::DibError::None);
    EXPECT_EQ(d.BitCount(), 8);
    // Decoding happens while reading, so the header afterwards describes the plain rows and no
    // longer the codes.
    EXPECT_EQ(d.Header().biCompression, BI_RGB);
    // In the bottom row the run fills x 0 and 1, and the absolute 0, 1, 1 has room for only two
    // more pixels, so its last 1 is clipped instead of wrapping into the next row. The middle row
    // is skipped by the delta and stays at index 0.
    EXPECT_EQ(Indices(d), (std::vector<std::vector<int>>{{0, 0, 1, 1}, {0, 0, 0, 0}, {1, 1, 0, 1}}));
}

TEST(DibRle, Rle4AlternatingNibblesAndAbsolute)
{
    // Run of 3 alternating 1,0,1; end of line; absolute 3 nibbles 0,1,1 (2 bytes, already
    // even); end of bitmap.
    const auto data = Rle(4, 2, 4, {3, 0x10, 0, 0, 0, 3, 0x01, 0x10, 0, 1});
    vx::Dib d;
    ASSERT_EQ(d.ReadPacked(data.data(), data.size()), vx::DibError::None);
    EXPECT_EQ(d.BitCount(), 4);
    // Byte 0x10 repeated over three pixels gives 1, 0, 1. The absolute bytes 0x01 0x10 give 0, 1,
    // 1 and their fourth nibble is unused. The last pixel of each row is never coded and stays 0.
    EXPECT_EQ(Indices(d), (std::vector<std::vector<int>>{{0, 1, 1, 0}, {1, 0, 1, 0}}));
}

TEST(DibRle, OverrunsAreClippedNotWritten)
{
    // A run longer than the row, a delta far outside and an absolute run past the data.
    const auto data = Rle(2, 1, 8, {200, 1, 0, 2, 100, 100, 0, 50, 1});
    vx::Dib d;
    // Codes that overshoot are not an error: the read succeeds and keeps the pixels that fell
    // inside. The run of 200 fills both pixels, and the delta and the cut-off absolute run add
    // nothing.
    ASSERT_EQ(d.ReadPacked(data.data(), data.size()), vx::DibError::None);
    EXPECT_EQ(Indices(d), (std::vector<std::vector<int>>{{1, 1}}));
}

// Decoded rows are the exact bytes the codes give, padding zero.
TEST(DibRle, DecodesByteExact)
{
    // 5 x 2, 8 bits: bottom row runs 3 x 7 and 2 x 9, end of line; top row absolute 1..5 (padded
    // to a word), end of bitmap.
    const auto rle8 = Rle(5, 2, 8, {3, 7, 2, 9, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1});
    vx::Dib d8;
    ASSERT_EQ(d8.ReadPacked(rle8.data(), rle8.size()), vx::DibError::None);
    // Each row is 5 indices and 3 zero bytes, bottom row first. Indices such as 7 and 9 lie beyond
    // the two-entry palette, so the stored bytes are compared and not the colours.
    EXPECT_EQ(d8.Bits(), (std::vector<BYTE>{7, 7, 7, 9, 9, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));
    // 5 x 2, 4 bits: bottom row a run of 5 alternating 1, 2; top row absolute 3, 4, 5.
    const auto rle4 = Rle(5, 2, 4, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1});
    vx::Dib d4;
    ASSERT_EQ(d4.ReadPacked(rle4.data(), rle4.size()), vx::DibError::None);
    // The fifth pixel sits in the high nibble of the third byte; the low nibble left over is zero
    // like the padding.
    EXPECT_EQ(d4.Bits(), (std::vector<BYTE>{0x12, 0x12, 0x10, 0, 0x34, 0x50, 0, 0}));
    EXPECT_EQ(d8.Header().biSizeImage, 16u);
}

// A BMP file of 16384 x 16384 at 8 bits whose RLE body is the two bytes of the end-of-bitmap
// escape: the header promises 256 megabytes its data cannot describe.
std::vector<BYTE> HugeRleFile(DWORD sizeImage)
{
    Bytes b;
    b.u16(BMP_SIGNATURE).u32(14 + 40 + 8 + 2).u32(0).u32(14 + 40 + 8);
    // sizeImage is free to be wrong here, while the file always holds just two bytes of codes.
    const Bytes h = InfoHeader(16384, 16384, 8, BI_RLE8, sizeImage, 2);
    b.v.insert(b.v.end(), h.v.begin(), h.v.end());
    b.raw({0, 0, 0, 0, 255, 255, 255, 0});
    b.raw({0, 1});
    return b.v;
}

TEST(DibRle, HeaderBeyondWhatItsCodesReachIsRefused)
{
    // Unset, true and far too large: the result must be the same for all three, so the length
    // claimed in the header cannot buy a larger picture than the bytes present allow.
    for (DWORD sizeImage : {DWORD(0), DWORD(2), DWORD(0x7FFFFFFF)}) {
        const std::vector<BYTE> file = HugeRleFile(sizeImage);
        vx::Dib d;
        EXPECT_EQ(d.ReadBmpFile(file.data(), file.size()), vx::DibError::Truncated) << sizeImage;
        // A refused read leaves the object null and without rows, so no part of the 256 megabytes
        // remains with the caller.
        EXPECT_TRUE(d.IsNull());
        EXPECT_TRUE(d.Bits().empty());
        const std::vector<BYTE> packed(file.begin() + 14, file.end());
        EXPECT_EQ(d.ReadPacked(packed.data(), packed.size()), vx::DibError::Truncated) << sizeImage;
    }
    // The most the codes can reach is accepted, one pixel more is not: two bytes give at most
    // 255 pixels along a row, an end of line one row, a delta 255 rows.
    struct Case {
        const char* what;
        LONG w, h;
        WORD bits;
        std::vector<int> codes;
        vx::DibError want;
    };
    // The limit follows from the number of code bytes, not from what the codes do. Four bytes
    // reach 2 x 255 = 510 pixels across. Six bytes could be a delta and an end of line, 255 + 1
    // rows above the first, so 257 rows pass, although the three end-of-line codes given climb
    // only three rows.
    const Case cases[] = {
        {"two runs", 510, 1, 8, {255, 1, 255, 1}, vx::DibError::None},
        {"a pixel past two runs", 511, 1, 8, {255, 1, 255, 1}, vx::DibError::Truncated},
        {"two runs of nibbles", 510, 1, 4, {255, 0x11, 255, 0x11}, vx::DibError::None},
        {"a nibble past two runs", 511, 1, 4, {255, 0x11, 255, 0x11}, vx::DibError::Truncated},
        {"a delta up", 1, 256, 8, {0, 2, 0, 255}, vx::DibError::None},
        {"a row past a delta", 1, 257, 8, {0, 2, 0, 255}, vx::DibError::Truncated},
        {"six bytes: a delta and an end of line up", 1, 257, 8, {0, 0, 0, 0, 0, 0}, vx::DibError::None},
        {"a row past six bytes", 1, 258, 8, {0, 0, 0, 0, 0, 0}, vx::DibError::Truncated},
        {"end of bitmap alone", 255, 2, 8, {0, 1}, vx::DibError::None},
        {"no codes", 1, 1, 8, {}, vx::DibError::Truncated},
    };
    for (const Case& c : cases) {
        const auto data = Rle(c.w, c.h, c.bits, c.codes);
        vx::Dib d;
        EXPECT_EQ(d.ReadPacked(data.data(), data.size()), c.want) << c.what;
        // The object must be null exactly when the read was refused.
        EXPECT_EQ(d.IsNull(), c.want != vx::DibError::None) << c.what;
    }
}

// The caller's limit on decoded rows holds for plain and RLE pictures alike, before the rows
// are made.
TEST(DibRead, DecodedBytesBeyondTheCallersLimitAreRefused)
{
    Bytes plain = InfoHeader(3, 2, 24);
    // Two rows of 12 bytes, matching the 24 in the table below; the RLE picture decodes to two
    // rows of 8, hence 16.
    plain.v.resize(plain.v.size() + 24, 1);
    const struct {
        const char* what;
        std::vector<BYTE> data;
        std::uint64_t rowBytes;
    } cases[] = {
        {"rle", Rle(5, 2, 8, {3, 7, 2, 9, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1}), 16},
        {"plain", plain.v, 24},
    };
    for (const auto& c : cases) {
        vx::Dib d;
        // The third argument is the limit in bytes of decoded rows and is inclusive: 15 refuses
        // the 16-byte picture, 16 accepts it.
        EXPECT_EQ(d.ReadPacked(c.data.data(), c.data.size(), c.rowBytes - 1), vx::DibError::TooLarge) << c.what;
        EXPECT_TRUE(d.IsNull()) << c.what;
        // Reads into the object that has just refused, so a failed read must not spoil it for the
        // next one.
        EXPECT_EQ(d.ReadPacked(c.data.data(), c.data.size(), c.rowBytes), vx::DibError::None) << c.what;
        EXPECT_EQ(d.Bits().size(), c.rowBytes) << c.what;
    }
}

struct Lie {
    const char* what;
    std::vector<BYTE> bytes;
    vx::DibError want;
};

TEST(DibRead, RefusesLyingHeaders)
{
    // Appends zero bytes for the palette, masks or rows the header calls for, so that a case meant
    // to fail on a header field is not refused for being short. It takes the header by value and
    // leaves the caller's copy alone.
    auto with = [](Bytes h, std::size_t extra) {
        h.v.resize(h.v.size() + extra, 0);
        return h.v;
    };
    // Sizes are picked so that one rule decides each case. 1028 extra bytes are 256 palette
    // entries of 4 bytes plus one row; 4 x 4 pixels at 24 bits need 48 bytes and get 47; 300
    // colours would fit in 2000 bytes but exceed the 256 that 8 bits can index. The huge pictures
    // carry only 8 bytes and must still report TooLarge, so the size limit is tested before the
    // data length.
    const std::vector<Lie> cases = {
        {"empty", {}, vx::DibError::Truncated},
        {"header size 41", with(InfoHeader(1, 1, 24, BI_RGB, 0, 0, 41), 8), vx::DibError::BadHeaderSize},
        {"header longer than buffer", std::vector<BYTE>{124, 0, 0, 0, 1, 0}, vx::DibError::Truncated},
        {"zero width", with(InfoHeader(0, 1, 24), 4), vx::DibError::BadDimensions},
        {"negative width", with(InfoHeader(-1, 1, 24), 4), vx::DibError::BadDimensions},
        {"zero height", with(InfoHeader(1, 0, 24), 4), vx::DibError::BadDimensions},
        {"two planes", [&] { Bytes b = InfoHeader(1, 1, 24); b.v[12] = 2; return with(b, 4); }(),
         vx::DibError::BadPlanes},
        {"bit count 7", with(InfoHeader(1, 1, 7), 4), vx::DibError::BadBitCount},
        {"jpeg", with(InfoHeader(1, 1, 24, BI_JPEG), 4), vx::DibError::BadCompression},
        {"rle8 on 24 bits", with(InfoHeader(1, 1, 24, BI_RLE8), 4), vx::DibError::BadCompression},
        {"rle4 on 8 bits", with(InfoHeader(1, 1, 8, BI_RLE4), 1028), vx::DibError::BadCompression},
        {"top-down rle", with(InfoHeader(1, -1, 8, BI_RLE8), 1028), vx::DibError::BadCompression},
        {"bitfields on 24", with(InfoHeader(1, 1, 24, BI_BITFIELDS), 16), vx::DibError::BadCompression},
        {"300 colours for 8 bits", with(InfoHeader(1, 1, 8, BI_RGB, 0, 300), 2000), vx::DibError::BadColorCount},
        {"palette past the end", with(InfoHeader(1, 1, 8), 100), vx::DibError::Truncated},
        {"rows past the end", with(InfoHeader(4, 4, 24), 47), vx::DibError::Truncated},
        {"huge picture", with(InfoHeader(0x10000, 0x10000, 1), 8), vx::DibError::TooLarge},
        {"height at the limit", with(InfoHeader(0x7FFFFFFF, -0x7FFFFFFF, 32), 8), vx::DibError::TooLarge},
        {"overlapping masks", [&] { Bytes b = InfoHeader(1, 1, 16, BI_BITFIELDS); b.u32(0xF800).u32(0xFFE0).u32(0x1F).u32(0); return b.v; }(),
         vx::DibError::BadMasks},
        {"broken mask", [&] { Bytes b = InfoHeader(1, 1, 16, BI_BITFIELDS); b.u32(0xF0F0).u32(0x0F00).u32(0x000F).u32(0); return b.v; }(),
         vx::DibError::BadMasks},
        {"mask beyond 16 bits", [&] { Bytes b = InfoHeader(1, 1, 16, BI_BITFIELDS); b.u32(0x1F0000).u32(0x07E0).u32(0x1F).u32(0); return b.v; }(),
         vx::DibError::BadMasks},
        {"masks cut off", [&] { Bytes b = InfoHeader(1, 1, 16, BI_BITFIELDS); b.u32(0xF800); return b.v; }(),
         vx::DibError::Truncated},
    };
    for (const Lie& c : cases) {
        vx::Dib d;
        EXPECT_EQ(d.ReadPacked(c.bytes.data(), c.bytes.size()), c.want) << c.what;
        EXPECT_TRUE(d.IsNull()) << c.what;
    }
}

TEST(DibRead, RefusesLyingFileHeaders)
{
    Bytes h = InfoHeader(1, 1, 8);
    // A full palette of 1024 bytes and one padded row, so the pixels belong at 54 + 1024 = 1078
    // and the file ends at 1082.
    h.v.resize(h.v.size() + 1024 + 4, 0);
    auto file = [&](WORD sig, DWORD off) {
        Bytes b;
        b.u16(sig).u32(0).u32(0).u32(off);
        b.v.insert(b.v.end(), h.v.begin(), h.v.end());
        return b.v;
    };
    struct Case { const char* what; std::vector<BYTE> bytes; vx::DibError want; };
    // Offset 60 lies before the palette ends at 1078, so it is refused. An offset equal to the
    // file length of 1082 is itself allowed but leaves no row bytes, hence Truncated; only one
    // beyond the end is a BadOffset.
    const std::vector<Case> cases = {
        {"short", {'B', 'M', 0}, vx::DibError::Truncated},
        {"not BM", file(0x4D43, 54 + 1024), vx::DibError::BadSignature},
        {"bits inside the palette", file(BMP_SIGNATURE, 60), vx::DibError::BadOffset},
        {"bits past the end", file(BMP_SIGNATURE, 0x7FFFFFFF), vx::DibError::BadOffset},
        {"bits at the very end", file(BMP_SIGNATURE, 54 + 1028), vx::DibError::Truncated},
    };
    for (const Case& c : cases) {
        vx::Dib d;
        EXPECT_EQ(d.ReadBmpFile(c.bytes.data(), c.bytes.size()), c.want) << c.what;
    }
    // The same bytes with the right offset are accepted, which shows that the refusals above came
    // from the offset or signature and not from the shared body.
    vx::Dib ok;
    const auto good = file(BMP_SIGNATURE, 54 + 1024);
    EXPECT_EQ(ok.ReadBmpFile(good.data(), good.size()), vx::DibError::None);
}

// Bitmaps made from DIBs give the same rows back, whole or a band at a time.
TEST(DibBitmap, CreateSetAndGetRows)
{
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biBitCount = 24;
    // Three rows of 6 pixel bytes and 2 of padding, bottom line first, so the top line starts with
    // 13.
    const BYTE rows[24] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 13, 14, 15, 16, 17, 18, 0, 0};
    CBitmap bmp;
    ASSERT_TRUE(CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, rows, &info, DIB_RGB_COLORS, &bmp));

    BITMAPINFO query{};
    // With no buffer and a zero bit count the call only describes the bitmap, and its result is 1
    // for success, not a number of lines. The depth reported is 32 although the bitmap was made
    // from 24-bit rows.
    EXPECT_EQ(GetDIBits(nullptr, &bmp, 0, 3, nullptr, &query, DIB_RGB_COLORS), 1);
    EXPECT_EQ(query.bmiHeader.biWidth, 2);
    EXPECT_EQ(query.bmiHeader.biHeight, 3);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);

    // A copy, because GetDIBits writes biSizeImage into the header it is given.
    BITMAPINFO want = info;
    BYTE back[24]{};
    EXPECT_EQ(GetDIBits(nullptr, &bmp, 0, 3, back, &want, DIB_RGB_COLORS), 3);
    EXPECT_TRUE(std::equal(back, back + 24, rows));
    EXPECT_EQ(want.bmiHeader.biSizeImage, 24u);

    // From row 1 from the bottom: the two rows left (the buffer holds both), then replace row 1.
    BYTE one[16]{};
    EXPECT_EQ(GetDIBits(nullptr, &bmp, 1, 5, one, &want, DIB_RGB_COLORS), 2);
    EXPECT_TRUE(std::equal(one, one + 16, rows + 8));
    const BYTE grey[8] = {50, 50, 50, 60, 60, 60, 0, 0};
    EXPECT_EQ(SetDIBits(nullptr, &bmp, 1, 1, grey, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(bmp.m_image.pixel(0, 1), qRgb(50, 50, 50));
    EXPECT_EQ(bmp.m_image.pixel(1, 2), qRgb(6, 5, 4));  // the bottom row stays

    // A top-down request gets the top line first; an unknown format is refused.
    BITMAPINFO td = info;
    td.bmiHeader.biHeight = -3;
    EXPECT_EQ(GetDIBits(nullptr, &bmp, 0, 1, back, &td, DIB_RGB_COLORS), 1);
    // 13 is the first byte of the last row in rows, the top line; a bottom-up reading would give
    // 1.
    EXPECT_EQ(back[0], 13);
    td.bmiHeader.biBitCount = 7;
    EXPECT_EQ(GetDIBits(nullptr, &bmp, 0, 1, back, &td, DIB_RGB_COLORS), 0);
    CBitmap none;
    EXPECT_FALSE(CreateDIBitmap(nullptr, &td.bmiHeader, CBM_INIT, rows, &td, DIB_RGB_COLORS, &none));
}

} // namespace
