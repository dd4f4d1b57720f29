// Device-dependent bitmap bits, object descriptions, palettes and DIB sections of every depth.
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each depth is created from raw rows, checked at two pixels and read back. Pixel (2, 1) is the
// last one of the last row, so a wrong row stride or bit position shows up there.
TEST(GdiObjBitmapBits, RoundTripEveryDepth)
{
    // 3x2 pictures, rows padded to 16 bits: the same bytes come back out.
    struct Case {
        int bpp;
        std::vector<BYTE> bits;
        QRgb px00, px21;  // colours at (0, 0) and (2, 1)
    };
    // In the 1-bit case 0xA0 is 1010 0000, so row 0 reads 1, 0, 1, and 0x20 sets only the third
    // pixel of row 1. In the 16-bit case the last pixel is 0x4210, 16 in each 5-bit channel, which
    // widens to 132. The 24-bit and 32-bit rows store blue first, so bytes 1, 2, 3 are qRgb(3, 2,
    // 1).
    const Case cases[] = {
        {1, {0xA0, 0x00, 0x20, 0x00}, qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {4, {0x9C, 0xF0, 0x01, 0x20}, qRgb(255, 0, 0), qRgb(0, 128, 0)},  // VGA colours 9, 2
        {8, {0x00, 0xD7, 0xFE, 0x00, 0x05, 0x1E, 0x00, 0x00}, qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {16, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0x10, 0x42},
         qRgb(255, 0, 0), qRgb(132, 132, 132)},
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0},
         qRgb(3, 2, 1), qRgb(18, 17, 16)},
        {32, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0},
         qRgb(3, 2, 1), qRgb(18, 17, 16)},
    };
    for (const Case& c : cases) {
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateBitmap(3, 2, 1, UINT(c.bpp), c.bits.data())) << c.bpp;
        EXPECT_EQ(bmp.GetBitmapBitsSize(), c.bits.size()) << c.bpp;
        // The top byte is forced on because qRgb sets it to 255, while the stored pixel may hold
        // something else there.
        EXPECT_EQ(bmp.m_image.pixel(0, 0) | 0xFF000000u, c.px00) << c.bpp;
        EXPECT_EQ(bmp.m_image.pixel(2, 1) | 0xFF000000u, c.px21) << c.bpp;
        // Four spare bytes of 0xEE show whether the copy stops at the bitmap's own size although
        // the count allows more.
        std::vector<BYTE> out(c.bits.size() + 4, 0xEE);
        EXPECT_EQ(bmp.GetBitmapBits(DWORD(out.size()), out.data()), c.bits.size()) << c.bpp;
        EXPECT_TRUE(std::equal(c.bits.begin(), c.bits.end(), out.begin())) << c.bpp;
        EXPECT_EQ(out[c.bits.size()], 0xEE) << "wrote past the bitmap's bits, depth " << c.bpp;
        BITMAP bm;
        ASSERT_EQ(bmp.GetObject(sizeof bm, &bm), int(sizeof bm));
        EXPECT_EQ(bm.bmBitsPixel, c.bpp);
        // The picture has two rows, so twice the row width must equal the whole size, padding
        // included.
        EXPECT_EQ(bm.bmWidthBytes * 2, LONG(c.bits.size()));
    }
}

TEST(GdiObjBitmapBits, ShortCountsCopyWholePixels)
{
    CBitmap bmp;
    // A row is 2 * 3 = 6 bytes, already a multiple of 16 bits, so there is no padding and byte 3
    // begins the second pixel.
    const BYTE bits[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2x2 at 24 bits
    ASSERT_TRUE(bmp.CreateBitmap(2, 2, 1, 24, bits));
    BYTE out[12];
    std::memset(out, 0xEE, sizeof out);
    // Five bytes cover the first pixel and two thirds of the second. The return value is still the
    // 5 bytes asked for, but only bytes 0 to 2 carry pixel data.
    EXPECT_EQ(bmp.GetBitmapBits(5, out), 5u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 0);     // the half pixel is not copied
    EXPECT_EQ(out[5], 0xEE);  // nothing beyond the count
    const BYTE fresh[12] = {9, 9, 9, 8, 8, 8, 0, 0, 7, 7, 7, 7};
    // Four bytes hold one whole pixel of 9s and the first byte of the next. That lone 8 must not
    // reach pixel (1, 0), which keeps bytes 4, 5, 6, read as 0x060504.
    EXPECT_EQ(bmp.SetBitmapBits(4, fresh), 4u);
    EXPECT_EQ(bmp.m_image.pixel(0, 0) & 0xFFFFFF, 0x090909u);
    EXPECT_EQ(bmp.m_image.pixel(1, 0) & 0xFFFFFF, 0x060504u);  // untouched
    // A bitmap that was never created has no bits to give, whatever the count.
    CBitmap empty;
    EXPECT_EQ(empty.GetBitmapBits(12, out), 0u);
}

TEST(GdiObjBitmapBits, DimensionAndObjects)
{
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateBitmap(10, 10, 1, 1, nullptr));
    // The dimension is a stored value apart from the 10x10 pixel size: it starts at zero, and
    // setting it returns the previous value.
    EXPECT_EQ(bmp.GetBitmapDimension(), CSize(0, 0));
    EXPECT_EQ(bmp.SetBitmapDimension(254, 127), CSize(0, 0));
    EXPECT_EQ(bmp.GetBitmapDimension(), CSize(254, 127));
    // A null buffer asks for the size needed.
    EXPECT_EQ(bmp.GetObject(0, nullptr), int(sizeof(BITMAP)));
    BITMAP bm;
    EXPECT_EQ(bmp.GetObject(4, &bm), 0);  // too small
    CPen pen(PS_DASH, 3, RGB(1, 2, 3));
    LOGPEN lp;
    ASSERT_EQ(pen.GetObject(sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    CPalette pal;
    PALETTEENTRY pe[3]{};
    pal.CreatePalette(pe, 3);
    WORD n = 0;
    // For a palette the object description is just the entry count in a WORD, hence 2 bytes
    // returned and the value 3.
    EXPECT_EQ(pal.GetObject(sizeof n, &n), 2);
    EXPECT_EQ(n, 3);
    // A brush that was never created has no description, so 0 comes back even though the buffer is
    // large enough.
    CBrush none;
    EXPECT_EQ(none.GetObject(64, &lp), 0);
}

TEST(GdiObjPalette, EntriesAndNearest)
{
    // LOGPALETTE is followed in memory by its further entries, so the buffer is sized by hand and
    // the entries are written past the struct's end.
    std::vector<BYTE> raw(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(raw.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {255, 0, 0, 0};
    lp->palPalEntry[1] = {0, 255, 0, 0};
    lp->palPalEntry[2] = {0, 0, 255, 0};
    CPalette pal;
    ASSERT_TRUE(pal.CreatePalette(lp));
    EXPECT_EQ(pal.GetEntryCount(), 3);
    // Against green the differences are 20, 55 and 30, far smaller than against red or blue.
    EXPECT_EQ(pal.GetNearestPaletteIndex(RGB(20, 200, 30)), 1u);
    EXPECT_EQ(pal.GetNearestPaletteIndex(RGB(10, 0, 180)), 2u);
    const PALETTEENTRY grey{128, 128, 128, 0};
    // Five entries are requested from index 2 of a three-entry palette, so only one fits. The
    // count has to be cut before the source is read, since grey is a single entry.
    EXPECT_EQ(pal.SetPaletteEntries(2, 5, &grey), 1u);
    // Index 2 was blue until the line above replaced it with grey, so this proves the new entry
    // takes part in the search.
    EXPECT_EQ(pal.GetNearestPaletteIndex(RGB(120, 130, 140)), 2u);
    EXPECT_TRUE(pal.ResizePalette(5));
    EXPECT_EQ(pal.GetEntryCount(), 5);
    // The same entries with another version number must be refused, and the palette left uncreated
    // then answers CLR_INVALID.
    lp->palVersion = 0x200;
    CPalette bad;
    EXPECT_FALSE(bad.CreatePalette(lp));
    EXPECT_EQ(bad.GetNearestPaletteIndex(0), CLR_INVALID);
}

TEST(GdiObjPalette, SelectRealizeAndDibColours)
{
    // Colours 0 and 1 are only near to palette entries and colour 3 is an off-white, so the index
    // checks below depend on nearest matching, not on equality.
    QImage img(4, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(250, 10, 10));
    img.setPixel(1, 0, qRgb(10, 10, 240));
    img.setPixel(2, 0, qRgb(0, 0, 0));
    img.setPixel(3, 0, qRgb(240, 240, 240));
    CBitmap bmp;
    bmp.FromImage(img);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const PALETTEENTRY pe[4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
    CPalette pal;
    pal.CreatePalette(pe, 4);
    // Selecting returns the palette that was in the DC before, which for a new DC is the stock
    // one.
    CPalette* stock = dc.SelectPalette(&pal, FALSE);
    EXPECT_EQ(stock, CGdiObject::GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(dc.GetCurrentPalette(), &pal);
    EXPECT_EQ(dc.RealizePalette(), 4u);  // the 1x1 monochrome bitmap is a palette surface
    dc.SelectObject(&bmp);
    EXPECT_EQ(dc.RealizePalette(), 0u);  // a true-colour one is not

    // 8-bit rows take the palette as colour table and the nearest entries as indices.
    std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
    info->bmiHeader = BITMAPINFOHEADER{};
    info->bmiHeader.biWidth = 4;
    info->bmiHeader.biHeight = 1;
    info->bmiHeader.biBitCount = 8;
    BYTE rows[4] = {};
    // The pixels map to the nearest entries of pal: (250, 10, 10) to red at 1, (10, 10, 240) to
    // blue at 2, black to 0 and (240, 240, 240) to white at 3.
    ASSERT_EQ(GetDIBits(&dc, &bmp, 0, 1, rows, info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[1], 2);
    EXPECT_EQ(rows[2], 0);
    EXPECT_EQ(rows[3], 3);
    EXPECT_EQ(info->bmiColors[1].rgbRed, 255);
    EXPECT_EQ(info->bmiColors[2].rgbBlue, 255);
    // The palette has four entries, so index 4 lies past its end and stays black in the table.
    EXPECT_EQ(info->bmiColors[4].rgbRed, 0);

    // The palette is part of the saved state.
    const int level = dc.SaveDC();
    CPalette other;
    other.CreatePalette(pe, 2);
    // Replacing the palette after the save is what makes the restore visible; without it the next
    // check would pass anyway.
    dc.SelectPalette(&other, TRUE);
    dc.RestoreDC(level);
    EXPECT_EQ(dc.GetCurrentPalette(), &pal);
    // Passing null returns null, not the palette currently selected.
    EXPECT_EQ(dc.SelectPalette(nullptr, FALSE), nullptr);
}

TEST(DibBitmapCompat, CreateDIBitmapTakesTheDcFormat)
{
    // A 2x1 24-bit DIB: white, dark grey.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biBitCount = 24;
    // Two 24-bit pixels take 6 bytes, and DIB rows are padded to 32 bits, hence the two zero
    // bytes.
    const BYTE rows[8] = {255, 255, 255, 40, 40, 40, 0, 0};
    CDC mem;
    mem.CreateCompatibleDC(nullptr);  // holds its 1x1 monochrome bitmap
    CBitmap mono;
    // The new bitmap follows the DC's monochrome format, so the dark grey pixel has to fall to
    // black.
    ASSERT_TRUE(CreateDIBitmap(&mem, &info.bmiHeader, CBM_INIT, rows, &info, DIB_RGB_COLORS, &mono));
    EXPECT_EQ(mono.GetDepth(), 1);
    EXPECT_EQ(mono.m_image.pixel(1, 0) & 0xFFFFFF, 0u);
    CBitmap colour;
    // Without a DC the bitmap is 32 bits deep and keeps the grey exactly: 40 is 0x28 in each
    // channel.
    ASSERT_TRUE(CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, rows, &info, DIB_RGB_COLORS, &colour));
    EXPECT_EQ(colour.GetDepth(), 32);
    EXPECT_EQ(colour.m_image.pixel(1, 0) & 0xFFFFFF, 0x282828u);
}

TEST(DibBitmapCompat, UncompressingKeepsAFewColours)
{
    // A 4x1 RLE4 picture of two colours outside the VGA set, read back as plain 4-bit rows.
    std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 16 * 4);
    auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
    info->bmiHeader = BITMAPINFOHEADER{};
    info->bmiHeader.biWidth = 4;
    info->bmiHeader.biHeight = 1;
    info->bmiHeader.biBitCount = 4;
    info->bmiHeader.biCompression = BI_RLE4;
    // Indices 0 to 2 are in use; the picture itself needs only 1 and 2.
    info->bmiHeader.biClrUsed = 3;
    info->bmiHeader.biSizeImage = 6;
    info->bmiColors[1] = {10, 20, 30, 0};
    // The colour table starts 40 bytes in, right after the header, so entry 2 is reached from the
    // buffer's start instead of through bmiColors.
    reinterpret_cast<RGBQUAD*>(buf.data() + 40)[2] = {200, 150, 100, 0};
    const BYTE rle[6] = {4, 0x12, 0, 0, 0, 1};  // 1, 2, 1, 2; end of line; end
    CBitmap bmp;
    ASSERT_TRUE(CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, rle, info, DIB_RGB_COLORS, &bmp));
    // The same header is reused for reading back, so the compression and its byte count must be
    // reset to ask for plain rows.
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = 0;
    BYTE row[4] = {};
    ASSERT_EQ(GetDIBits(nullptr, &bmp, 0, 1, row, info, DIB_RGB_COLORS), 1);
    const RGBQUAD* table = reinterpret_cast<RGBQUAD*>(buf.data() + 40);
    // The test does not fix which index each colour gets, so it takes the two nibbles from the
    // first byte and looks them up in the returned table.
    const int a = row[0] >> 4, b = row[0] & 15;
    // RGBQUAD stores blue, green, red, so {10, 20, 30} has red 30 and {200, 150, 100} has blue 200
    // and red 100.
    EXPECT_EQ(table[a].rgbRed, 30);
    EXPECT_EQ(table[b].rgbRed, 100);
    EXPECT_EQ(table[b].rgbBlue, 200);
    // The pixels alternate 1, 2, 1, 2, so both bytes of the row hold the same pair of nibbles.
    EXPECT_EQ(row[1], row[0]);
}

// A BITMAPINFO with room for a full colour table or masks.
struct Info {
    std::vector<BYTE> buf = std::vector<BYTE>(sizeof(BITMAPINFOHEADER) + 256 * 4);
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(buf.data()); }
    // Colours and masks share the same place behind the 40-byte header; the compression field
    // decides which of the two the bytes mean.
    RGBQUAD* colors() { return reinterpret_cast<RGBQUAD*>(buf.data() + 40); }
    DWORD* masks() { return reinterpret_cast<DWORD*>(buf.data() + 40); }
    Info(int w, int h, int bits, DWORD compression = BI_RGB)
    {
        BITMAPINFOHEADER hd;
        hd.biWidth = w;
        hd.biHeight = h;
        hd.biBitCount = WORD(bits);
        hd.biCompression = compression;
        // The buffer is already zeroed by its initialiser, so the colour table stays black until a
        // test fills it.
        std::memcpy(buf.data(), &hd, 40);
    }
};

TEST(DibSectionDepths, BitsShowAndDrawingReturns)
{
    // 3x2 bottom-up sections: the first row of bits is the picture's bottom line. Pixel (0, 0)
    // of the picture is set through the bits, then (2, 1) is drawn red and read back as bits.
    struct Case {
        int bits;
        DWORD compression;
        std::vector<BYTE> bottomRow, topRow;  // bits written: (x=0..2)
        QRgb topLeft;                          // colour the DC sees at (0, 0)
        std::vector<BYTE> bottomAfter;         // bits of the bottom row after drawing red at (2, 1)
    };
    // Drawing at x = 2 decides which bytes change. At 4 bits it is the high nibble of byte 1, so
    // index 1 gives 0x10. At 16 bits it is bytes 4 and 5, low byte first, so 0x7C00 is stored as
    // 0x00, 0x7C. At 24 bits red is byte 2 * 3 + 2 = 8, and at 32 bits byte 2 * 4 + 2 = 10.
    const Case cases[] = {
        // 1 bit, palette black/white: index 1 shows white.
        {1, BI_RGB, {0x00, 0, 0, 0}, {0x80, 0, 0, 0}, qRgb(255, 255, 255), {0x00, 0, 0, 0}},
        // 4 bits, palette 0 black, 1 red, 2 blue.
        {4, BI_RGB, {0x00, 0x00, 0, 0}, {0x20, 0x00, 0, 0}, qRgb(0, 0, 255), {0x00, 0x10, 0, 0}},
        {8, BI_RGB, {0, 0, 0, 0}, {2, 0, 0, 0}, qRgb(0, 0, 255), {0, 0, 1, 0}},
        // 5-5-5: 0x7C00 is red.
        {16, BI_RGB, {0, 0, 0, 0, 0, 0, 0, 0}, {0x1F, 0x00, 0, 0, 0, 0, 0, 0}, qRgb(0, 0, 255),
         {0, 0, 0, 0, 0x00, 0x7C, 0, 0}},
        // 5-6-5 masks: 0xF800 is red.
        {16, BI_BITFIELDS, {0, 0, 0, 0, 0, 0, 0, 0}, {0xE0, 0x07, 0, 0, 0, 0, 0, 0}, qRgb(0, 255, 0),
         {0, 0, 0, 0, 0x00, 0xF8, 0, 0}},
        {24, BI_RGB, std::vector<BYTE>(12, 0), {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, qRgb(0, 0, 255),
         {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0}},
        {32, BI_RGB, std::vector<BYTE>(12, 0), {0x00, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}, qRgb(0, 255, 0),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0}},
    };
    for (const Case& c : cases) {
        Info in(3, 2, c.bits, c.compression);
        if (c.bits == 1) {
            in.colors()[1] = {255, 255, 255, 0};
        } else if (c.bits <= 8) {
            // Entries are blue first, so this is red at index 1 and the next is blue at index 2.
            in.colors()[1] = {0, 0, 255, 0};
            in.colors()[2] = {255, 0, 0, 0};
        } else if (c.compression == BI_BITFIELDS) {
            in.masks()[0] = 0xF800;
            in.masks()[1] = 0x07E0;
            in.masks()[2] = 0x001F;
        }
        CBitmap bmp;
        void* raw = nullptr;
        ASSERT_TRUE(CreateDIBSection(nullptr, in.info(), DIB_RGB_COLORS, &raw, nullptr, 0, &bmp)) << c.bits;
        ASSERT_NE(raw, nullptr);
        // The row vectors include the padding to 32 bits, so their size is the stride: 4 bytes for
        // three 8-bit pixels, 8 for three at 16 bits.
        const std::size_t stride = c.bottomRow.size();
        auto* bits = static_cast<BYTE*>(raw);
        std::memcpy(bits, c.bottomRow.data(), stride);
        // Rows run upwards in memory, so the picture's top line sits one stride after the start.
        std::memcpy(bits + stride, c.topRow.data(), stride);
        DIBSECTION ds;
        ASSERT_EQ(bmp.GetObject(sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBits, raw);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, LONG(stride));
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);
        // The header went in with this field at zero, so the section must have worked out the size
        // itself.
        EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(stride * 2));
        EXPECT_EQ(ds.dsBitfields[0], c.compression == BI_BITFIELDS ? 0xF800u : 0u);
        {
            // The DC lives only in this block, so the drawn pixel is compared with the bits after
            // the DC is gone.
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            dc.SelectObject(&bmp);
            EXPECT_EQ(dc.GetPixel(0, 0), vx::FromQRgb(c.topLeft)) << c.bits << "/" << c.compression;
            dc.SetPixel(2, 1, RGB(255, 0, 0));
        }
        EXPECT_TRUE(std::equal(c.bottomAfter.begin(), c.bottomAfter.end(), bits)) << c.bits << "/" << c.compression;
        // The top row must come back unchanged, which shows that the single drawn pixel did not
        // disturb what was written through the pointer.
        EXPECT_TRUE(std::equal(c.topRow.begin(), c.topRow.end(), bits + stride)) << c.bits << "/" << c.compression;
    }
}

TEST(DibSectionDepths, ColourTableAndTopDown)
{
    // The negative height makes the first byte in memory the top-left pixel, where a bottom-up
    // section would have its bottom line.
    Info in(2, -2, 8);  // top-down
    in.info()->bmiHeader.biClrUsed = 2;
    in.colors()[0] = {0, 0, 0, 0};
    in.colors()[1] = {0, 255, 0, 0};
    CBitmap bmp;
    void* raw = nullptr;
    ASSERT_TRUE(CreateDIBSection(nullptr, in.info(), DIB_RGB_COLORS, &raw, nullptr, 0, &bmp));
    static_cast<BYTE*>(raw)[0] = 1;  // top-left in a top-down section
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bmp);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 255, 0));
    RGBQUAD q[4];
    EXPECT_EQ(GetDIBColorTable(&dc, 0, 4, q), 4u);  // a section of 8 bits has all 256 entries
    EXPECT_EQ(q[1].rgbGreen, 255);
    const RGBQUAD blue{255, 0, 0, 0};
    EXPECT_EQ(SetDIBColorTable(&dc, 1, 1, &blue), 1u);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 255));  // the index stays, its colour changed
    // Index 300 is beyond the 256 entries, so nothing is set.
    EXPECT_EQ(SetDIBColorTable(&dc, 300, 1, &blue), 0u);
    CDC plain;
    plain.CreateCompatibleDC(nullptr);
    // This DC has no DIB section selected, so there is no colour table to read.
    EXPECT_EQ(GetDIBColorTable(&plain, 0, 1, q), 0u);

    // Masks that overlap or are zero are refused.
    Info bad(2, 2, 16, BI_BITFIELDS);
    bad.masks()[0] = 0xF800;
    // 0x0FE0 shares bit 0x0800 with the red mask 0xF800, so one bit would belong to two channels.
    bad.masks()[1] = 0x0FE0;
    bad.masks()[2] = 0x001F;
    CBitmap none;
    EXPECT_FALSE(CreateDIBSection(nullptr, bad.info(), DIB_RGB_COLORS, &raw, nullptr, 0, &none));
    // raw still held the first section's pointer before the call, so this shows that a refusal
    // clears it.
    EXPECT_EQ(raw, nullptr);
}

}  // namespace
