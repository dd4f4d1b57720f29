/*
 * Checks the DIB and BMP helpers: sizes, headers, palettes, format changes and drawing in bands.
 * Most tests build a packed DIB in memory with Dib(), put a file header before it where a BMP file
 * is needed, and compare single bytes or palette entries with values worked out by hand. Some of
 * the tested functions write into the buffer they are given or take ownership of it, so buffers
 * are mutable and the order of calls on one buffer matters. The mask test also changes the message
 * box script and the resource library, and resets both before it goes on.
 */
#include "vx/objects/dibutil.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Writes the low byte first, as BMP fields are stored; the caller must make sure that at + 1 lies
// inside the buffer.
void Put16(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}
void Put32(Bytes& b, std::size_t at, unsigned v)
{
    // Shifts by 0, 8, 16 and 24, so 1000 is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = BYTE(v >> (8 * i));
}
unsigned Get32(const BYTE* b, std::size_t at)
{
    // The cast keeps the shift by 24 out of the sign bit of int, which matters for values from
    // 0x80000000 up.
    return unsigned(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | unsigned(b[at + 3]) << 24);
}

BITMAPINFOHEADER Header(int w, int h, int bits, DWORD used = 0, DWORD compression = BI_RGB)
{
    BITMAPINFOHEADER hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biBitCount = WORD(bits);
    hd.biClrUsed = used;
    hd.biCompression = compression;
    return hd;
}

// A packed DIB (no file header): 40-byte header, the masks or table given, the pixel bytes.
Bytes Dib(int w, int h, int bits, const Bytes& table, const Bytes& pixels, DWORD compression = BI_RGB, DWORD used = 0)
{
    // Nothing is padded or checked here: the caller passes pixel rows already padded to 4 bytes
    // and a `used` that matches the table, which lets tests build cut or odd bitmaps on purpose.
    Bytes b(40);
    BITMAPINFOHEADER hd = Header(w, h, bits, used, compression);
    std::memcpy(b.data(), &hd, 40);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes FileOf(const Bytes& dib, std::size_t tableBytes)
{
    Bytes f(14);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 2, unsigned(14 + dib.size()));
    // Pixels start after 14 bytes of file header, 40 of info header and the table. tableBytes is
    // taken as given and may also count a gap that is no table at all.
    Put32(f, 10, unsigned(54 + tableBytes));
    f.insert(f.end(), dib.begin(), dib.end());
    return f;
}

std::vector<PALETTEENTRY> Entries(const CPalette& p)
{
    // The vector is sized from the palette's own count first, as GetPaletteEntries writes into
    // memory the caller provides.
    std::vector<PALETTEENTRY> e(std::size_t(p.GetEntryCount()));
    p.GetPaletteEntries(0, UINT(e.size()), e.data());
    return e;
}

TEST(DibSizes, RowsTablesAndFiles)
{
    // The file size is 54 + table + stride * height. For 33 pixels of 1 bit, 33 bits need 5 bytes,
    // padded to 8, so the file has 54 + 8 + 16 = 78. A `used` of 16 at 8 bits cuts the table to 64
    // bytes. Bit fields count 12 bytes of masks as table but no drawing colours.
    const struct {
        int w, h, bits;
        DWORD used, compression;
        DWORD stride, table, file, drawColors;
    } cases[] = {
        {1, 1, 1, 0, BI_RGB, 4, 8, 66, 2},
        {33, 2, 1, 0, BI_RGB, 8, 8, 78, 2},
        {3, 2, 4, 0, BI_RGB, 4, 64, 126, 16},
        {5, 1, 8, 16, BI_RGB, 8, 64, 126, 16},
        {3, 2, 24, 0, BI_RGB, 12, 0, 78, 0},
        {3, 1, 16, 0, BI_BITFIELDS, 8, 12, 74, 0},
        {2, 2, 32, 0, BI_RGB, 8, 0, 70, 0},
    };
    for (const auto& c : cases) {
        const BITMAPINFOHEADER h = Header(c.w, c.h, c.bits, c.used, c.compression);
        EXPECT_EQ(DibRowStride(c.w, WORD(c.bits)), c.stride) << c.w << "x" << c.bits;
        EXPECT_EQ(DibFileColorTableBytes(h), c.table) << c.w << "x" << c.bits;
        EXPECT_EQ(BmpFileSizeFor(h), c.file) << c.w << "x" << c.bits;
        EXPECT_EQ(DibDrawColors(h), c.drawColors) << c.w << "x" << c.bits;
    }
    EXPECT_EQ(Row24Stride(1), 4u);
    EXPECT_EQ(Row24Stride(3), 12u);
    EXPECT_EQ(Row24Stride(5), 16u);
    // Core headers count three bytes an entry.
    Bytes core(12, 0);
    // A core header is 12 bytes long, with planes at 8 and the bit count at 10. Four bits give 16
    // entries, and 16 * 3 = 48 bytes.
    core[0] = 12, core[8] = 1, core[10] = 4;
    EXPECT_EQ(DibPaletteEntries(core.data(), core.size()), 16u);
    EXPECT_EQ(DibColorTableBytes(core.data(), core.size()), 48u);
}

TEST(DibHeaders, Bmp24HeaderIsByteExact)
{
    BYTE h[54];
    // Filling with 0xAB first makes a byte that InitBmp24Header leaves unwritten show up in the
    // comparison, even where 0 is expected.
    std::memset(h, 0xAB, sizeof h);
    InitBmp24Header(3, 2, h);
    // Three pixels take 9 bytes, padded to 12; two rows give the image size 24 and the file size
    // 54 + 24 = 78.
    const Bytes expected = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
                            0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(h, h + 54), expected);

    // 16 entries are 64 bytes, so the pixels start at 14 + 40 + 64 = 118, and with 8 bytes of
    // pixels the file has 126.
    const Bytes dib = Dib(5, 1, 8, Bytes(16 * 4), Bytes(8), BI_RGB, 16);
    BYTE f[14];
    ASSERT_TRUE(MakeBmpFileHeader(dib.data(), dib.size(), f));
    EXPECT_EQ(Bytes(f, f + 14), (Bytes{'B', 'M', 126, 0, 0, 0, 0, 0, 0, 0, 118, 0, 0, 0}));
    // 20 bytes cannot hold the 40-byte info header, so no file header can be worked out.
    EXPECT_FALSE(MakeBmpFileHeader(dib.data(), 20, f));

    RGBQUAD q;
    ColorRefToRgbQuad(RGB(1, 2, 3), &q);
    EXPECT_EQ(q.rgbRed, 1);
    EXPECT_EQ(q.rgbGreen, 2);
    EXPECT_EQ(q.rgbBlue, 3);
    EXPECT_EQ(q.rgbReserved, 0);
}

TEST(DibHeaders, TestsOnTheFirstBytes)
{
    Bytes img(54, 0);
    img[0] = 'B', img[1] = 'M';
    // File offsets are the info header's plus 14: planes at 26, bit count at 28, compression at
    // 30.
    Put16(img, 26, 1);
    Put16(img, 28, 1);
    EXPECT_TRUE(IsBmpImage(img.data(), img.size()));
    EXPECT_TRUE(IsMonochromeBmp(img.data(), img.size()));
    EXPECT_TRUE(IsAcceptableBmp(img.data(), img.size()));
    // The same 32-bit image is refused with bit fields and accepted as BI_RGB, so the compression
    // field alone decides between the two.
    Put16(img, 28, 32);
    Put32(img, 30, BI_BITFIELDS);
    EXPECT_FALSE(IsAcceptableBmp(img.data(), img.size()));
    Put32(img, 30, BI_RGB);
    EXPECT_TRUE(IsAcceptableBmp(img.data(), img.size()));
    // One byte is too short for the two-byte signature, and 20 bytes end before the bit count at
    // 28.
    EXPECT_FALSE(IsBmpImage(img.data(), 1));
    EXPECT_FALSE(IsMonochromeBmp(img.data(), 20));
    EXPECT_EQ(BmpInfoHeader(static_cast<BYTE*>(nullptr)), nullptr);
}

TEST(DibHeaders, DibHeaderRows)
{
    std::size_t n = 0;
    // The size returned in n covers the pixel area as well as header and masks. Bit fields at 16
    // bits put the 5-6-5 masks directly after the 40-byte header, while the 24-bit and 32-bit
    // BI_RGB forms below have nothing in between.
    std::unique_ptr<BYTE[]> d16(CreateDibHeader(3, 2, 16, BI_BITFIELDS, &n));
    ASSERT_TRUE(d16);
    EXPECT_EQ(n, 40u + 12 + 2 * 8);  // width 3 made even: 8 bytes a row
    EXPECT_EQ(Get32(d16.get(), 40), 0xF800u);
    EXPECT_EQ(Get32(d16.get(), 44), 0x07E0u);
    EXPECT_EQ(Get32(d16.get(), 48), 0x001Fu);
    std::unique_ptr<BYTE[]> d24(CreateDibHeader(3, 2, 24, BI_RGB, &n));
    EXPECT_EQ(n, 40u + 24);
    std::unique_ptr<BYTE[]> d32(CreateDibHeader(3, 2, 32, BI_RGB, &n));
    EXPECT_EQ(n, 40u + 24);
    // An indexed depth and a run-length compression are both refused with null.
    EXPECT_EQ(CreateDibHeader(3, 2, 8, BI_RGB), nullptr);
    EXPECT_EQ(CreateDibHeader(3, 2, 24, BI_RLE8), nullptr);
}

TEST(DibBuffers, CopyAndWrite)
{
    BYTE* src = new BYTE[3]{1, 2, 3};
    std::unique_ptr<BYTE[]> copy(CopyBuffer(src, 3, true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy[2], 3);
    EXPECT_EQ(CopyBuffer(nullptr, 3, false), nullptr);

    vx::test::TempDir dir;
    // The 0x11 fill survives only in the four pixel bytes, as the header overwrites the first 54.
    // For 1 x 1 the header gives a size of 58, so the ten bytes of 0x99 added later must not reach
    // the file.
    Bytes img(54 + 4, 0x11);
    InitBmp24Header(1, 1, img.data());
    img.resize(img.size() + 10, 0x99);  // more than the header's size
    const std::string path = dir / "out.bmp";
    // Each char becomes one UTF-16 unit, which is right for a path of plain ASCII characters.
    const std::u16string wide(path.begin(), path.end());
    ASSERT_TRUE(WriteBmpFile(img.data(), img.size(), wide.c_str()));
    EXPECT_EQ(vx::test::ReadAll(path), std::string(img.begin(), img.begin() + 58));
    // A size field past the buffer writes nothing.
    Put32(img, 2, 1000);
    const std::string bad = dir / "bad.bmp";
    const std::u16string wbad(bad.begin(), bad.end());
    EXPECT_FALSE(WriteBmpFile(img.data(), img.size(), wbad.c_str()));
}

TEST(DibPalettes, HalftoneEntries)
{
    const auto p = CreateHalftonePalette();
    const auto e = Entries(*p);
    ASSERT_EQ(e.size(), 256u);
    // The index is split into fields: three low bits for red, three for green, two for blue. For
    // 77 that is 5, 1 and 1, giving red 160, green 32 and blue 64.
    for (int n : {0, 9, 77, 200, 255}) {
        EXPECT_EQ(e[std::size_t(n)].peRed, 32 * (n % 8)) << n;
        EXPECT_EQ(e[std::size_t(n)].peGreen, 32 * ((n / 8) % 8)) << n;
        EXPECT_EQ(e[std::size_t(n)].peBlue, 64 * (n / 64)) << n;
    }
}

TEST(DibPalettes, FromTheColourTable)
{
    Bytes table(16 * 4);
    for (int i = 0; i < 16; ++i)
        table[std::size_t(4 * i + 2)] = BYTE(i * 10);  // red
    Bytes dib = Dib(2, 1, 8, table, Bytes(4), BI_RGB, 16);
    const auto p = CreateDibPalette(dib.data(), dib.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetEntryCount(), 16);
    EXPECT_EQ(Entries(*p)[5].peRed, 50);
    // Offset 32 is the header's count of used colours; a count that was given stays as it is.
    EXPECT_EQ(Get32(dib.data(), 32), 16u);

    // No count: the header gets the full count of its depth.
    Bytes full = Dib(2, 1, 4, Bytes(16 * 4), Bytes(4));
    ASSERT_TRUE(CreateDibPalette(full.data(), full.size()));
    // CreateDibPalette writes the count into the caller's buffer: 0 became 16, the full table of 4
    // bits.
    EXPECT_EQ(Get32(full.data(), 32), 16u);
    // A table that runs past the buffer gives none.
    Bytes cut = Dib(2, 1, 8, Bytes(8), Bytes());
    EXPECT_FALSE(CreateDibPalette(cut.data(), cut.size()));
}

TEST(DibPalettes, OptimalPaletteOfTrueColour)
{
    // One colour: the first entry is its RGB565 cell.
    Bytes px(8 * 2, 0);
    // Rows are 8 bytes apart, with two pixels and two bytes of padding each. i = 4 would land at
    // 14, where its third byte falls outside the buffer, so the check skips it and four pixels are
    // set.
    for (int i = 0; i < 5; ++i) {
        const std::size_t at = std::size_t(i < 2 ? 3 * i : 8 + 3 * (i - 2));
        if (at + 2 < px.size())
            px[at] = 0x1F, px[at + 1] = 0x47, px[at + 2] = 0xED;  // blue, green, red
    }
    Bytes one = Dib(2, 2, 24, {}, px);
    const auto p = CreateDibPalette(one.data(), one.size());
    ASSERT_TRUE(p);
    const auto e = Entries(*p);
    ASSERT_EQ(e.size(), 256u);
    // The cell keeps the upper 5, 6 and 5 bits: 0xED becomes 0xE8, 0x47 becomes 0x44 and 0x1F
    // becomes 0x18.
    EXPECT_EQ(e[0].peRed, 0xE8);
    EXPECT_EQ(e[0].peGreen, 0x44);
    EXPECT_EQ(e[0].peBlue, 0x18);
}

TEST(DibPalettes, HighColourMasks)
{
    vx::ScriptMessageBoxes({IDOK});
    // 5-6-5 bit fields: accepted without a message.
    Bytes masks(12);
    Put32(masks, 0, 0xF800), Put32(masks, 4, 0x07E0), Put32(masks, 8, 0x001F);
    Bytes px(4);
    Put16(px, 0, 0xF800);  // pure red
    Put16(px, 2, 0xF800);
    Bytes d565 = Dib(2, 1, 16, masks, px, BI_BITFIELDS);
    auto p = CreateDibPalette(d565.data(), d565.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(Entries(*p)[0].peRed, 0xF8);
    EXPECT_EQ(Entries(*p)[0].peGreen, 0);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());

    // Broken masks: the message, through the editor's box (right-to-left reading as string 325
    // asks), and the halftone palette.
    Bytes lib = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 69, 1, 0, 0, 2, 0, 0, 0, '1', 0};
    vx::SetResourceLibrary(vx::ResourceLibrary::FromData(lib.data(), lib.size()));
    Bytes odd(12);
    // The bits of 0xF0F0 are not in one block, so it cannot be a component's mask.
    Put32(odd, 0, 0xF0F0), Put32(odd, 4, 0x0F00), Put32(odd, 8, 0x000F);
    Bytes dodd = Dib(2, 1, 16, odd, px, BI_BITFIELDS);
    p = CreateDibPalette(dodd.data(), dodd.size());
    ASSERT_TRUE(p);
    // Entry 9 has green 32 in the halftone palette (9 / 8 = 1, times 32), which tells it from a
    // palette made of the two red pixels.
    EXPECT_EQ(Entries(*p)[9].peGreen, 32);
    const auto rec = vx::MessageBoxRecord();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(std::u16string(rec[0].text.GetString()),
              u"These DWORD masks look strange!\n\nI'm going to substitute a halftone palette.");
    EXPECT_EQ(rec[0].type, MB_ICONINFORMATION | MB_RTLREADING | MB_RIGHT);
    // The script and the library are shared by the whole process, so they are reset here, before
    // the 10-bit case and later tests.
    vx::ScriptMessageBoxes({}, false);
    vx::SetResourceLibrary(nullptr);

    // 32 bits with 10-bit masks: the upper 8 bits of each component count.
    Bytes m10(12);
    Put32(m10, 0, 0x3FF00000), Put32(m10, 4, 0x000FFC00), Put32(m10, 8, 0x000003FF);
    Bytes px32(8);
    // Red 0x3FF shifted down by 2 is 0xFF, cell 0xF8; green 0x200 becomes 0x80 and already lies on
    // the 6-bit grid.
    Put32(px32, 0, 0x3FF00000u | (0x200u << 10) | 0x0FFu);  // red full, green half, blue 0xFF of 0x3FF
    Put32(px32, 4, 0x3FF00000u | (0x200u << 10) | 0x0FFu);
    Bytes d32 = Dib(2, 1, 32, m10, px32, BI_BITFIELDS);
    p = CreateDibPalette(d32.data(), d32.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(Entries(*p)[0].peRed, 0xF8);
    EXPECT_EQ(Entries(*p)[0].peGreen, 0x80);
    EXPECT_EQ(Entries(*p)[0].peBlue, 0x38);  // 0xFF >> 2 = 0x3F, cell 0x38
}

TEST(DibFormats, ChangeRequestsAndHighColour)
{
    vx::EnsureTestApplication();
    Bytes px(8, 0);
    px[0] = 10, px[1] = 20, px[2] = 30;
    BYTE* dib = new BYTE[40 + 8];
    const Bytes src = Dib(2, 1, 24, {}, px);
    std::memcpy(dib, src.data(), src.size());
    // The refused request leaves `dib` valid, so the same pointer can be passed again below.
    EXPECT_EQ(ChangeDibFormat(dib, src.size(), 24, BI_RLE8), nullptr);  // kept by the caller
    std::size_t n = 0;
    BYTE* to32 = ChangeDibFormat(dib, src.size(), 32, BI_RGB, &n);  // frees dib
    ASSERT_NE(to32, nullptr);
    std::unique_ptr<BYTE[]> hold(to32);
    // The four bytes at 14 hold the bit count and half of the compression field, hence the mask.
    EXPECT_EQ(Get32(to32, 14) & 0xFFFF, 32u);
    EXPECT_EQ(to32[40], 10);
    EXPECT_EQ(to32[41], 20);
    EXPECT_EQ(to32[42], 30);

    // 8 bits through the palette path keeps the colours of its table.
    Bytes table(2 * 4, 0);
    table[2] = 200;          // entry 0 red
    table[4 + 1] = 100;      // entry 1 green
    Bytes idx = {0, 1, 0, 0};
    const Bytes src8 = Dib(2, 1, 8, table, idx, BI_RGB, 2);
    BYTE* d8 = new BYTE[src8.size()];
    std::memcpy(d8, src8.data(), src8.size());
    std::unique_ptr<BYTE[]> to24(ChangeDibFormat(d8, src8.size(), 24, BI_RGB, &n));
    ASSERT_TRUE(to24);
    // The first pixel's red is its third byte, at 42. The second pixel starts at 43, so its green
    // is at 44.
    EXPECT_EQ(to24[40 + 2], 200);
    EXPECT_EQ(to24[40 + 4], 100);

    // A 16-bit 5-5-5 file with a gap before its bits.
    Bytes d16 = Dib(2, 1, 16, Bytes(8, 0xCC), {0x00, 0x7C, 0xE0, 0x03});
    Bytes f16 = FileOf(d16, 8);
    // The file buffer is changed in place: the 8-byte gap is closed, the pixel offset goes from 62
    // to 54 and the size field drops by 8, while the vector keeps its length.
    std::unique_ptr<BYTE[]> c24(ConvertHighColorBmpTo24Bit(f16.data(), f16.size(), &n));
    ASSERT_TRUE(c24);
    EXPECT_EQ(Get32(f16.data(), 10), 54u);
    EXPECT_EQ(Get32(f16.data(), 2), f16.size() - 8);
    EXPECT_EQ(c24[28], 24);
    // The words 0x7C00 and 0x03E0 are full red and full green in 5-5-5; the 5-bit maximum 31
    // widens to 255. Bytes are in blue, green, red order.
    EXPECT_EQ(Bytes(c24.get() + 54, c24.get() + 60), (Bytes{0, 0, 255, 0, 255, 0}));
    EXPECT_EQ(ConvertBmpTo24Bit(f16.data(), 30), nullptr);
}

TEST(DibDrawing, BandsCoverEveryRow)
{
    vx::EnsureTestApplication();
    // 250 rows, each its own grey (the bottom row first), drawn at its own size.
    const int w = 3, h = 250;
    // 250 rows still give each row its own byte value, 0 to 249.
    Bytes img(54 + std::size_t(Row24Stride(w)) * h);
    InitBmp24Header(w, h, img.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memset(img.data() + 54 + std::size_t(y) * Row24Stride(w) + 3 * std::size_t(x), y, 3);
    QImage target(w, h, QImage::Format_RGB32);
    // Red has a red component of 255, which no row's grey reaches, so a row left undrawn fails the
    // check below.
    target.fill(Qt::red);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&target));
    EXPECT_TRUE(DrawDibInBands(&dc, RECT{0, 0, w, h}, img.data(), img.size(), nullptr));
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(qRed(target.pixel(1, y)), h - 1 - y) << y;
    Bytes empty = img;
    // Offset 18 is the width; a width of 0 must make the drawing report failure.
    Put32(empty, 18, 0);
    EXPECT_FALSE(DrawDibInBands(&dc, RECT{0, 0, w, h}, empty.data(), empty.size(), nullptr));
}

} // namespace
