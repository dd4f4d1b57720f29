/*
 * Reads, builds, converts and draws Windows bitmaps held in byte arrays, either as whole BMP files
 * or as packed DIBs, which lack the 14-byte file header. ReadBmpLayout checks a file and works out
 * where its parts lie, while small helpers compute strides, table sizes and headers.
 * ChangeDibFormat directs depth changes: plain high-colour data goes straight through
 * ConvertDibViaSections, the rest through a palette, a device bitmap and back. The 24-bit
 * conversions share To24. Byte buffers allocated here come from new[], belong to the caller and
 * must be released with delete[]; a null result means failure.
 */
#include "vx/objects/dibutil.h"

#include "dibutil_layout.h"
#include "vx/base/fsutil.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/msgbox.h"

#include <QtGui/QImage>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

using namespace vx::dibfmt;

namespace vx::dibfmt {

// Fills out only when every check has passed, so after false the caller's structure is unchanged.
// With plainBits, run-length coded files are refused and the pixel rows must lie wholly inside the
// buffer; without it that last check is left out.
bool ReadBmpLayout(const BYTE* bmp, std::size_t size, BmpLayout* out, bool plainBits)
{
    if (!bmp || size < kBmpHeadersBytes || bmp[0] != 'B' || bmp[1] != 'M')
        return false;
    BmpLayout l;
    l.headerSize = Rd32(bmp + 14);
    // The header size is tested before it is used in any offset. The 12-byte core header is
    // refused, since its fields lie elsewhere.
    if (l.headerSize < 40 || l.headerSize > 124 || 14 + std::size_t(l.headerSize) > size)
        return false;
    const LONG w = LONG(Rd32(bmp + 18));
    const LONG h = LONG(Rd32(bmp + 22));
    // The lowest 32-bit value is refused because it has no positive counterpart, and the height is
    // negated just below when the rows run from the top.
    if (w <= 0 || h == 0 || h == LONG(0x80000000) || Rd16(bmp + 26) != 1)
        return false;
    l.width = w;
    l.topDown = h < 0;
    l.height = h < 0 ? -h : h;
    l.bits = Rd16(bmp + 28);
    l.compression = Rd32(bmp + 30);
    switch (l.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // Multiplied in 64 bits, so a large width and height cannot wrap round and slip under the
    // limit.
    if (std::uint64_t(l.width) * std::uint64_t(l.height) > vx::kMaxDibPixels)
        return false;
    const bool fields = l.compression == BI_BITFIELDS;
    if (fields && l.bits != 16 && l.bits != 32)
        return false;
    if (l.compression != BI_RGB && !fields) {
        if (plainBits)
            return false;
        // Each run-length code belongs to one depth, and such pictures must be stored from the
        // bottom up.
        const bool rle = (l.compression == BI_RLE8 && l.bits == 8) || (l.compression == BI_RLE4 && l.bits == 4);
        if (!rle || l.topDown)
            return false;
    }
    std::size_t table = 14 + std::size_t(l.headerSize);
    if (fields) {
        // With a 40-byte header the three masks stand between header and colour table, so the
        // table starts 12 bytes later.
        if (l.headerSize == 40) {
            if (table + 12 > size)
                return false;
            for (int i = 0; i < 3; ++i)
                l.masks[i] = Rd32(bmp + table + 4 * i);
            table += 12;
        } else {
            // Larger headers carry the masks themselves.
            if (l.headerSize < 52)
                return false;
            for (int i = 0; i < 3; ++i)
                l.masks[i] = Rd32(bmp + 54 + 4 * i);
        }
    } else if (l.bits == 16) {
        // Plain 16-bit pixels have five bits per colour, with the top bit unused.
        l.masks[0] = 0x7C00;
        l.masks[1] = 0x03E0;
        l.masks[2] = 0x001F;
    } else if (l.bits == 32) {
        l.masks[0] = 0xFF0000;
        l.masks[1] = 0x00FF00;
        l.masks[2] = 0x0000FF;
    }
    l.tableOffset = table;
    if (l.bits <= 8) {
        // A count of 0 stands for the full table, 16 entries at 4 bits. A larger count than the
        // depth can address is refused.
        const DWORD used = Rd32(bmp + 46);
        const DWORD full = 1u << l.bits;
        if (used > full)
            return false;
        l.tableEntries = used ? used : full;
        if (table + 4 * std::size_t(l.tableEntries) > size)
            return false;
    }
    l.bitsOffset = Rd32(bmp + 10);
    if (l.bitsOffset < 14 + std::size_t(l.headerSize) || l.bitsOffset > size)
        return false;
    l.stride = DWORD(vx::DibRowBytes(DWORD(l.width), l.bits));
    l.imageBytes = std::size_t(l.stride) * std::size_t(l.height);
    // The offset has been checked against size, so the subtraction cannot go below zero.
    if (plainBits && l.imageBytes > size - l.bitsOffset)
        return false;
    *out = l;
    return true;
}

// The buffer starts zeroed, which gives black pixels and clean padding at the row ends. Width and
// height must be positive, because the height goes into the size unsigned. The size is set only on
// success.
BYTE* NewBmp24(LONG width, LONG height, std::size_t* size)
{
    const std::size_t n = kBmpHeadersBytes + std::size_t(Row24Stride(width)) * std::size_t(height);
    BYTE* p = new (std::nothrow) BYTE[n]();
    if (!p)
        return nullptr;
    InitBmp24Header(width, height, p);
    if (size)
        *size = n;
    return p;
}

} // namespace vx::dibfmt

bool IsBmpImage(const BYTE* bmp, std::size_t size)
{
    return bmp && size >= 2 && bmp[0] == 'B' && bmp[1] == 'M';
}

// Gives a pointer into the caller's buffer and checks only for null; the caller must know that the
// headers are all there.
BITMAPINFOHEADER* BmpInfoHeader(BYTE* bmp)
{
    return bmp ? reinterpret_cast<BITMAPINFOHEADER*>(bmp + 14) : nullptr;
}

const BITMAPINFOHEADER* BmpInfoHeader(const BYTE* bmp)
{
    return bmp ? reinterpret_cast<const BITMAPINFOHEADER*>(bmp + 14) : nullptr;
}

// Position 54 is right for a 40-byte header without masks. Files with other headers need the
// tableOffset from ReadBmpLayout.
RGBQUAD* BmpColorTable(BYTE* bmp)
{
    return bmp ? reinterpret_cast<RGBQUAD*>(bmp + 54) : nullptr;
}

// Takes the position stored in the file, so a gap between the colour table and the pixels is
// allowed for.
BYTE* BmpBits(BYTE* bmp)
{
    return bmp ? bmp + Rd32(bmp + 10) : nullptr;
}

bool IsMonochromeBmp(const BYTE* bmp, std::size_t size)
{
    return IsBmpImage(bmp, size) && size >= kBmpHeadersBytes && Rd16(bmp + 28) == 1 && Rd16(bmp + 26) == 1;
}

// The one kind refused is a 32-bit picture whose compression is not BI_RGB, such as one described
// by masks.
bool IsAcceptableBmp(const BYTE* bmp, std::size_t size)
{
    return IsBmpImage(bmp, size) && size >= kBmpHeadersBytes && (Rd32(bmp + 30) == BI_RGB || Rd16(bmp + 28) != 32);
}

DWORD DibRowStride(LONG width, WORD bits)
{
    return DWORD(vx::DibRowBytes(DWORD(width < 0 ? 0 : width), bits));
}

// The sign of the height only tells the row order, so it is dropped. The product is formed in 32
// bits, and dimensions must be limited beforehand.
DWORD DibImageBytes(const BITMAPINFOHEADER& h)
{
    const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    return DibRowStride(h.biWidth, h.biBitCount) * DWORD(rows);
}

// Works on a packed DIB. The 12-byte core header keeps its depth at offset 10 and has no count of
// used colours. For other headers a stored count is returned as it stands, even above 256, so
// callers have to limit it.
DWORD DibPaletteEntries(const BYTE* dib, std::size_t size)
{
    if (!dib || size < 12)
        return 0;
    if (Rd32(dib) == 12) {
        const WORD bits = Rd16(dib + 10);
        return bits <= 8 ? 1u << bits : 0;
    }
    if (size < 40)
        return 0;
    const DWORD used = Rd32(dib + 32);
    if (used)
        return used;
    const WORD bits = Rd16(dib + 14);
    return bits <= 8 ? 1u << bits : 0;
}

DWORD DibDrawColors(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed)
        return h.biClrUsed;
    switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Counts the 12 mask bytes only when there is no palette; DibColorTableBytes adds them to the
// palette. An 8-bit header with no stored count gives 4 << 8, or 1024 bytes.
DWORD DibFileColorTableBytes(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed)
        return 4 * h.biClrUsed;
    if (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8)
        return 4u << h.biBitCount;
    return h.biCompression == BI_BITFIELDS ? 12 : 0;
}

DWORD DibColorTableBytes(const BYTE* dib, std::size_t size)
{
    if (!dib || size < 12)
        return 0;
    const DWORD entries = DibPaletteEntries(dib, size);
    // Core headers use three bytes per colour, the others four.
    if (Rd32(dib) == 12)
        return 3 * entries;
    return 4 * entries + (size >= 40 && Rd32(dib + 16) == BI_BITFIELDS ? 12 : 0);
}

DWORD BmpFileSizeFor(const BITMAPINFOHEADER& h)
{
    return DWORD(kBmpHeadersBytes) + DibFileColorTableBytes(h) + DibImageBytes(h);
}

// The caller provides room for both headers. A negative height is kept in the header, where it
// marks rows running from the top, but the image size is worked out from its absolute value.
void InitBmp24Header(LONG width, LONG height, BYTE* out)
{
    std::memset(out, 0, kBmpHeadersBytes);
    const DWORD image = Row24Stride(width) * DWORD(height < 0 ? -height : height);
    out[0] = 'B';
    out[1] = 'M';
    Wr32(out + 2, DWORD(kBmpHeadersBytes) + image);
    Wr32(out + 10, DWORD(kBmpHeadersBytes));
    Wr32(out + 14, 40);
    Wr32(out + 18, DWORD(width));
    Wr32(out + 22, DWORD(height));
    Wr16(out + 26, 1);
    Wr16(out + 28, 24);
    Wr32(out + 34, image);
}

// Writes just the 14 bytes that turn a packed DIB into a file. For an 8-bit picture with a full
// table the pixels are put at 54 + 1024 = 1078.
bool MakeBmpFileHeader(const BYTE* dib, std::size_t size, BYTE* out)
{
    if (!dib || size < 40 || Rd32(dib) < 40)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    const DWORD table = DibFileColorTableBytes(h);
    std::memset(out, 0, kBmpFileHeaderBytes);
    out[0] = 'B';
    out[1] = 'M';
    Wr32(out + 2, DWORD(kBmpHeadersBytes) + table + DibImageBytes(h));
    Wr32(out + 10, DWORD(kBmpHeadersBytes) + table);
    return true;
}

void ColorRefToRgbQuad(COLORREF color, RGBQUAD* out)
{
    out->rgbRed = GetRValue(color);
    out->rgbGreen = GetGValue(color);
    out->rgbBlue = GetBValue(color);
    out->rgbReserved = 0;
}

BOOL WriteBmpFile(const BYTE* bmp, std::size_t size, LPCTSTR path)
{
    if (!IsBmpImage(bmp, size) || size < 6 || !path)
        return FALSE;
    // The length in the file header decides how much is written, so spare bytes at the end of the
    // buffer are left out. A length beyond the buffer is refused.
    const DWORD length = Rd32(bmp + 2);
    if (length == 0 || length > size)
        return FALSE;
    vx::AtomicFile file;
    if (!file.Open(vx::NativePath(path)) || !file.Write(bmp, length))
        return FALSE;
    // Commit comes last, after the whole picture has been written; an earlier failure returns
    // without it.
    return file.Commit() ? TRUE : FALSE;
}

// With freeSource the source is released in every case, even when it is empty or the copy could
// not be allocated, so the caller must not touch it again. It has to come from new[].
BYTE* CopyBuffer(BYTE* src, std::size_t len, bool freeSource)
{
    BYTE* copy = nullptr;
    if (src && len) {
        copy = new (std::nothrow) BYTE[len];
        if (copy)
            std::memcpy(copy, src, len);
    }
    if (freeSource)
        delete[] src;
    return copy;
}

// Allocates the pixel area along with the header, zeroed, for depths of 16, 24 and 32 bits. A
// negative height is allowed and kept for rows running from the top.
BYTE* CreateDibHeader(LONG width, LONG height, WORD bits, DWORD compression, std::size_t* size)
{
    if (bits < 16 || compression == BI_RLE8 || compression == BI_RLE4 || width <= 0 || height == 0)
        return nullptr;
    // Widened before the sign is changed, since the lowest 32-bit value cannot be negated in its
    // own type.
    const std::uint64_t rows = std::uint64_t(height < 0 ? -std::int64_t(height) : height);
    std::uint64_t row = 0;
    switch (bits) {
    // Rows must be a multiple of four bytes, so an odd number of 16-bit pixels is rounded up:
    // width 3 takes 4 * 2 = 8 bytes.
    case 16: row = std::uint64_t(width + (width & 1)) * 2; break;
    case 24: row = vx::DibRowBytes(std::uint64_t(width), 24); break;
    case 32: row = std::uint64_t(width) * 4; break;
    default: return nullptr;
    }
    if (std::uint64_t(width) * rows > vx::kMaxDibPixels)
        return nullptr;
    const std::size_t masks = compression == BI_BITFIELDS ? 12 : 0;
    const std::size_t n = 40 + masks + std::size_t(row * rows);
    BYTE* p = new (std::nothrow) BYTE[n]();
    if (!p)
        return nullptr;
    Wr32(p, 40);
    Wr32(p + 4, DWORD(width));
    Wr32(p + 8, DWORD(height));
    Wr16(p + 12, 1);
    Wr16(p + 14, bits);
    Wr32(p + 16, compression);
    Wr32(p + 20, DWORD(row * rows));
    // Masked 16-bit data made here has six bits of green, unlike the 5-5-5 masks that
    // CreateDibFromDdb writes.
    if (masks && bits == 16) {
        Wr32(p + 40, 0xF800);
        Wr32(p + 44, 0x07E0);
        Wr32(p + 48, 0x001F);
    } else if (masks) {
        Wr32(p + 40, 0xFF0000);
        Wr32(p + 44, 0x00FF00);
        Wr32(p + 48, 0x0000FF);
    }
    if (size)
        *size = n;
    return p;
}

std::unique_ptr<CPalette> CreatePaletteFromColorTable(const RGBQUAD* table, int count)
{
    if (!table || count <= 0)
        return nullptr;
    std::vector<PALETTEENTRY> entries;
    entries.resize(std::size_t(count));
    // The two structures keep red and blue in opposite order, so the colours are moved by name and
    // not copied as a block.
    for (int i = 0; i < count; ++i)
        entries[std::size_t(i)] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    auto palette = std::make_unique<CPalette>();
    if (!palette->CreatePalette(entries.data(), count))
        return nullptr;
    return palette;
}

std::unique_ptr<CPalette> CreateHalftonePalette()
{
    std::vector<PALETTEENTRY> entries(256);
    // Three bits of red, three of green and two of blue make up the index. The last entry, 255, is
    // 224, 224, 192, so the palette has no pure white.
    for (int n = 0; n < 256; ++n)
        entries[std::size_t(n)] = PALETTEENTRY{BYTE(32 * (n % 8)), BYTE(32 * ((n / 8) % 8)), BYTE(64 * (n / 64)), 0};
    auto palette = std::make_unique<CPalette>();
    palette->CreatePalette(entries.data(), 256);
    return palette;
}

namespace {

// The colour is stored next to its count because sorting moves the cells away from their original
// places.
struct Cell {
    WORD count;
    WORD index;
};

// Only the first 256 places need sorting. A picture with fewer colours fills the remaining entries
// with cells that were counted zero times.
void TakeMostFrequent(std::vector<Cell>& cells, RGBQUAD* out)
{
    std::partial_sort(cells.begin(), cells.begin() + 256, cells.end(),
                      [](const Cell& a, const Cell& b) { return a.count > b.count; });
    for (int i = 0; i < 256; ++i) {
        const WORD c = cells[std::size_t(i)].index;
        // The index is a colour packed as 5-6-5 bits, spread out again to bytes with the low bits
        // left at 0: 0xFFFF becomes 248, 252, 248.
        out[i].rgbRed = BYTE((c >> 8) & 0xF8);
        out[i].rgbGreen = BYTE((c >> 3) & 0xFC);
        out[i].rgbBlue = BYTE((c << 3) & 0xF8);
        out[i].rgbReserved = 0;
    }
}

std::vector<Cell> NewCells()
{
    std::vector<Cell> cells(65536);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = Cell{0, WORD(i)};
    return cells;
}

// Nearby colours share a cell because the low bits are dropped; pure red lands in 0xF800. The
// count stops at 65535, since wrapping to 0 would make the commonest colour look unused.
inline void Count(std::vector<Cell>& cells, BYTE b, BYTE g, BYTE r)
{
    Cell& c = cells[std::size_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3))];
    if (c.count != 0xFFFF)
        ++c.count;
}

int LowestBit(DWORD mask)
{
    int n = 0;
    // The test for zero keeps an empty mask from looping forever; it gives 0.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

int BitCount(DWORD mask)
{
    int n = 0;
    // Each step clears the lowest bit that is set, so the loop runs once per set bit.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

} // namespace

// Expects three bytes per pixel in the order blue, green, red and writes 256 entries to out.
// Stepping by stride leaves out the padding at the row ends.
void OptimalPalette24(const BYTE* bits, LONG width, LONG height, DWORD stride, RGBQUAD* out)
{
    std::vector<Cell> cells = NewCells();
    for (LONG y = 0; y < height; ++y) {
        const BYTE* p = bits + std::size_t(y) * stride;
        for (LONG x = 0; x < width; ++x, p += 3)
            Count(cells, p[0], p[1], p[2]);
    }
    TakeMostFrequent(cells, out);
}

bool AreMaskBitsContiguous(DWORD mask)
{
    if (!mask)
        return true;
    // With the zeros below removed, an unbroken run of ones shares no bit with the number one
    // above it: 0x7C00 becomes 0x1F, and 0x1F & 0x20 is 0. For 5, 5 & 6 is 4, so the run is
    // broken.
    const DWORD shifted = mask >> LowestBit(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Uses the picture's own colour table if it has one; otherwise it counts the pixels and takes the
// 256 most frequent colours. Depths of 16 and 32 bits are first unpacked by their masks.
std::unique_ptr<CPalette> CreateDibPalette(BYTE* dib, std::size_t size)
{
    if (!dib || size < 40 || Rd32(dib) == 12 || Rd32(dib) < 40 || Rd32(dib) > size)
        return nullptr;
    const DWORD headerSize = Rd32(dib);
    const DWORD compression = Rd32(dib + 16);
    const WORD bits = Rd16(dib + 14);
    const LONG width = LONG(Rd32(dib + 4));
    const LONG h = LONG(Rd32(dib + 8));
    if (width <= 0 || h == 0 || h == LONG(0x80000000))
        return nullptr;
    const LONG height = h < 0 ? -h : h;
    if (std::uint64_t(width) * std::uint64_t(height) > vx::kMaxDibPixels)
        return nullptr;
    std::size_t table = headerSize + (compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0);
    const DWORD n = DibPaletteEntries(dib, size);
    if (n > 0) {
        if (n > 256 || table + 4 * std::size_t(n) > size)
            return nullptr;
        // Writes the count into the caller's header, so a picture that had 0 there states its
        // number of colours from now on.
        Wr32(dib + 32, n);
        return CreatePaletteFromColorTable(reinterpret_cast<const RGBQUAD*>(dib + table), int(n));
    }
    RGBQUAD entries[256];
    if (bits == 24) {
        const DWORD stride = DibRowStride(width, 24);
        if (compression != BI_RGB || table + std::size_t(stride) * std::size_t(height) > size)
            return nullptr;
        OptimalPalette24(dib + table, width, height, stride, entries);
        return CreatePaletteFromColorTable(entries, 256);
    }
    if (bits != 16 && bits != 32)
        return nullptr;
    DWORD masks[3];
    if (compression == BI_BITFIELDS) {
        if (headerSize + 12 > size)
            return nullptr;
        for (int i = 0; i < 3; ++i)
            masks[i] = Rd32(dib + headerSize + 4 * i);
    } else if (bits == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
    for (DWORD m : masks) {
        if (!AreMaskBitsContiguous(m)) {
            // Through the editor's box, so that it reads right to left where the strings ask.
            RtlAwareMessageBox(u"These DWORD masks look strange!\n\nI'm going to substitute a halftone palette.",
                               MB_ICONINFORMATION);
            // A mask with gaps cannot be handled by one shift, so the pixels are not counted and a
            // general palette is returned.
            return CreateHalftonePalette();
        }
    }
    int shift[3], width8[3];
    for (int i = 0; i < 3; ++i) {
        // Masks wider than eight bits lose their lowest bits until the value fits a byte:
        // 0x3FF00000 is cut to 0x3FC00000. The shift must be taken after this.
        while (BitCount(masks[i]) > 8)
            masks[i] &= masks[i] - 1;
        shift[i] = LowestBit(masks[i]);
        width8[i] = 8 - BitCount(masks[i]);
    }
    // The pixels are walked as one run, so the filler pixel of an odd 16-bit row has to be
    // included to stay in step with the rows.
    const std::size_t perRow = bits == 16 ? std::size_t(width + (width & 1)) : std::size_t(width);
    const std::size_t count = perRow * std::size_t(height);
    const std::size_t bpp = bits / 8;
    if (table + count * bpp > size)
        return nullptr;
    std::vector<Cell> cells = NewCells();
    const BYTE* p = dib + table;
    for (std::size_t i = 0; i < count; ++i, p += bpp) {
        const DWORD px = bits == 16 ? Rd16(p) : Rd32(p);
        BYTE c[3];
        // Moves each colour down to bit 0, then up to fill a byte from the top. Red 0x7C00 in a
        // 5-5-5 pixel gives 31 and then 31 << 3 = 248.
        for (int k = 0; k < 3; ++k)
            c[k] = BYTE(((px & masks[k]) >> shift[k]) << width8[k]);
        // The masks run red, green, blue, while Count takes blue first.
        Count(cells, c[2], c[1], c[0]);
    }
    TakeMostFrequent(cells, entries);
    return CreatePaletteFromColorTable(entries, 256);
}

namespace {

// Moves the result out of the vector into an array that the caller can release with delete[].
BYTE* NewCopy(const std::vector<BYTE>& v, std::size_t* size)
{
    if (v.empty())
        return nullptr;
    BYTE* p = new (std::nothrow) BYTE[v.size()];
    if (!p)
        return nullptr;
    std::memcpy(p, v.data(), v.size());
    if (size)
        *size = v.size();
    return p;
}

} // namespace

BOOL CreateDdbFromDib(const BYTE* dib, std::size_t size, CPalette* palette, CBitmap* out)
{
    if (!out)
        return FALSE;
    vx::Dib d;
    if (d.ReadPacked(dib, size) != vx::DibError::None)
        return FALSE;
    // Without a DC the bitmap takes the screen's depth (a fresh memory DC would make it one bit);
    // a palette matters only on palette displays, which this platform does not have.
    (void)palette;
    const std::vector<BYTE> packed = d.ToPacked();
    const auto* info = reinterpret_cast<const BITMAPINFO*>(packed.data());
    // Has to match the layout of the packed data: header, masks if present, then four bytes per
    // colour. A wrong sum would hand the colour table over as pixels.
    const std::size_t offset = 40 + (d.Header().biCompression == BI_BITFIELDS ? 12 : 0) + 4 * d.Palette().size();
    return CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, packed.data() + offset, info, DIB_RGB_COLORS, out);
}

BYTE* CreateDibFromDdb(CBitmap* bitmap, DWORD compression, WORD bits, CPalette* palette, std::size_t* size)
{
    if (!bitmap || (compression != BI_RGB && compression != BI_BITFIELDS && compression != BI_RLE8 &&
                    compression != BI_RLE4))
        return nullptr;
    BITMAP bm{};
    if (!bitmap->GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    // A depth of 0 means the bitmap's own; the checks on compression below need the real number.
    if (bits == 0)
        bits = WORD(bm.bmPlanes * bm.bmBitsPixel);
    if (compression == BI_BITFIELDS && bits != 16 && bits != 32)
        return nullptr;
    if ((compression == BI_RLE8 && bits != 8) || (compression == BI_RLE4 && bits != 4))
        return nullptr;
    const DWORD colours = bits <= 8 ? (1u << bits) : 0;
    // Room for the header, a full table of 256 colours and three masks, whatever the requested
    // depth.
    std::vector<BYTE> info(40 + 4 * 256 + 12);
    BITMAPINFOHEADER h;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biBitCount = bits;
    // The rows are asked for plainly in every case; run-length coding or masks are applied
    // afterwards.
    h.biCompression = BI_RGB;
    std::memcpy(info.data(), &h, sizeof h);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CPalette* old = palette ? dc.SelectPalette(palette, FALSE) : nullptr;
    if (palette)
        dc.RealizePalette();
    DWORD image = DibRowStride(bm.bmWidth, bits) * DWORD(bm.bmHeight);
    std::vector<BYTE> rows(image);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    const int got = GetDIBits(&dc, bitmap, 0, UINT(bm.bmHeight), rows.data(), bi, DIB_RGB_COLORS);
    // The former palette goes back before the result is tested, so the failure path leaves the DC
    // in order too.
    if (palette)
        dc.SelectPalette(old, FALSE);
    if (got <= 0)
        return nullptr;
    // The header is taken back from the buffer that GetDIBits worked on, then the size and colour
    // count are set here. A count of 0 matches the full table copied below.
    std::memcpy(&h, info.data(), sizeof h);
    h.biSizeImage = image;
    h.biClrUsed = 0;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        // The rows read plainly, then coded; the header counts the code bytes.
        std::vector<BYTE> codes = EncodeDibRle(rows.data(), bm.bmWidth, bm.bmHeight,
                                               DibRowStride(bm.bmWidth, bits), bits);
        if (codes.empty())
            return nullptr;
        h.biCompression = compression;
        h.biSizeImage = DWORD(codes.size());
        // Sized by the codes actually produced, not by the plain rows.
        std::vector<BYTE> out(40 + 4 * std::size_t(colours) + codes.size());
        std::memcpy(out.data(), &h, sizeof h);
        std::memcpy(out.data() + 40, info.data() + 40, 4 * std::size_t(colours));
        std::memcpy(out.data() + 40 + 4 * colours, codes.data(), codes.size());
        return NewCopy(out, size);
    }
    std::vector<BYTE> out;
    const std::size_t masks = compression == BI_BITFIELDS ? 12 : 0;
    out.resize(40 + masks + 4 * std::size_t(colours) + image);
    if (masks) {
        // The same pixels described by their masks.
        h.biCompression = BI_BITFIELDS;
        // These are the masks that plain pixels of the same depth already follow, so the rows can
        // be copied without changing a bit.
        const DWORD m16[3] = {0x7C00, 0x03E0, 0x001F};
        const DWORD m32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        for (int i = 0; i < 3; ++i)
            Wr32(out.data() + 40 + 4 * i, bits == 16 ? m16[i] : m32[i]);
    }
    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + 40 + masks, info.data() + 40, 4 * std::size_t(colours));
    std::memcpy(out.data() + 40 + masks + 4 * colours, rows.data(), image);
    return NewCopy(out, size);
}

// Handles only uncompressed data of 16 bits and more on both sides, where no palette is involved.
// The source is left alone.
BYTE* ConvertDibViaSections(const BYTE* dib, std::size_t size, DWORD compression, WORD bits, std::size_t* outSize)
{
    if (compression != BI_RGB || bits < 16 || !dib || size < 40 || Rd32(dib) < 40)
        return nullptr;
    if (Rd32(dib + 16) != BI_RGB || Rd16(dib + 14) < 16)
        return nullptr;
    if (bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    vx::Dib d;
    if (d.ReadPacked(dib, size) != vx::DibError::None)
        return nullptr;
    std::size_t n = 0;
    BYTE* out = CreateDibHeader(d.Width(), d.Height(), bits, BI_RGB, &n);
    if (!out)
        return nullptr;
    // The rows of the new depth: 16 bits 5-5-5 with even widths, 24 bits, 32 bits.
    const LONG w = d.Width();
    // Derived from the allocated size, so the padding chosen by CreateDibHeader is followed
    // without repeating its rule.
    const std::size_t row = (n - 40) / std::size_t(d.Height());
    const QImage img = d.ToImage();
    for (int y = 0; y < d.Height(); ++y) {
        // The image counts rows from the top and the DIB from the bottom, so output row 0 is the
        // last line of the image.
        const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(d.Height() - 1 - y));
        BYTE* p = out + 40 + std::size_t(y) * row;
        for (LONG x = 0; x < w; ++x) {
            const QRgb c = src[x];
            if (bits == 16) {
                // Three low bits of each colour are dropped, and white becomes 0x7FFF.
                Wr16(p, WORD((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3)));
                p += 2;
            } else {
                p[0] = BYTE(qBlue(c));
                p[1] = BYTE(qGreen(c));
                p[2] = BYTE(qRed(c));
                // At 32 bits the fourth byte is passed over and keeps the 0 it was allocated with.
                p += bits / 8;
            }
        }
    }
    // Carries over the horizontal and vertical resolution, which the new header does not have yet.
    Wr32(out + 24, Rd32(dib + 24));
    Wr32(out + 28, Rd32(dib + 28));
    if (outSize)
        *outSize = n;
    return out;
}

// On success dib is deleted and the result takes its place; on failure null is returned and the
// caller still owns dib, which must therefore come from new[].
BYTE* ChangeDibFormat(BYTE* dib, std::size_t size, WORD bits, DWORD compression, std::size_t* outSize)
{
    if (!dib || size < 40 || Rd32(dib) < 40)
        return nullptr;
    const WORD source = Rd16(dib + 14);
    const WORD target = bits ? bits : source;
    bool accepted = false;
    // Tests the requested depth, not the resulting one. With 0, meaning keep the depth, run-length
    // coding is accepted only if the source already has the matching 4 or 8 bits.
    switch (bits) {
    case 0:
        accepted = compression == BI_RGB || (compression == BI_RLE4 && source == 4) ||
                   (compression == BI_RLE8 && source == 8);
        break;
    case 1: case 24: accepted = compression == BI_RGB; break;
    case 4: accepted = compression == BI_RGB || compression == BI_RLE4; break;
    case 8: accepted = compression == BI_RGB || compression == BI_RLE8; break;
    case 16: case 32: accepted = compression == BI_RGB || compression == BI_BITFIELDS; break;
    default: break;
    }
    if (!accepted)
        return nullptr;
    BYTE* result = nullptr;
    if (source > 8 && target > 8 && Rd32(dib + 16) == BI_RGB && compression == BI_RGB) {
        result = ConvertDibViaSections(dib, size, compression, target, outSize);
    } else {
        std::unique_ptr<CPalette> palette = CreateDibPalette(dib, size);
        // A missing palette matters only when the result needs a colour table; for deeper targets
        // the conversion continues without one.
        if (!palette && target <= 8)
            return nullptr;
        CBitmap ddb;
        if (!CreateDdbFromDib(dib, size, palette.get(), &ddb))
            return nullptr;
        result = CreateDibFromDdb(&ddb, compression, target, target <= 8 ? palette.get() : nullptr, outSize);
    }
    if (result)
        delete[] dib;
    return result;
}

namespace {

// The picture's rows as 24-bit pixels; 32-bit pixels with alpha laid over white.
BYTE* To24(const BYTE* bmp, std::size_t size, std::size_t* outSize)
{
    vx::Dib d;
    if (d.ReadBmpFile(bmp, size) != vx::DibError::None)
        return nullptr;
    QImage img = d.ToImage();
    bool alpha = img.hasAlphaChannel();
    BmpLayout l;
    // Looks again at the raw bytes when the decoded image reports no alpha, since the fourth byte
    // of such pixels is formally unused. One value other than 0 is enough.
    if (!alpha && d.BitCount() == 32 && ReadBmpLayout(bmp, size, &l) && l.compression == BI_RGB) {
        // A plain 32-bit picture whose fourth bytes are used carries its transparency there.
        for (LONG y = 0; y < l.height && !alpha; ++y) {
            const BYTE* r = bmp + l.bitsOffset + std::size_t(y) * l.stride;
            for (LONG x = 0; x < l.width; ++x)
                if (r[4 * x + 3]) {
                    alpha = true;
                    break;
                }
        }
        if (alpha) {
            img = QImage(l.width, l.height, QImage::Format_ARGB32);
            for (LONG y = 0; y < l.height; ++y) {
                const BYTE* r = RowFromBottom(bmp, l, l.height - 1 - y);
                std::memcpy(img.scanLine(y), r, std::size_t(l.width) * 4);
            }
        }
    }
    const int w = d.Width(), h = d.Height();
    std::size_t n = 0;
    BYTE* out = NewBmp24(w, h, &n);
    if (!out)
        return nullptr;
    const DWORD stride = Row24Stride(w);
    for (int y = 0; y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(h - 1 - y));
        BYTE* p = out + kBmpHeadersBytes + std::size_t(y) * stride;
        for (int x = 0; x < w; ++x, p += 3) {
            const QRgb c = src[x];
            if (alpha) {
                const int a = qAlpha(c);
                // Mixes the colour with white by its alpha, adding 127 to round. Black at alpha
                // 128 gives (0 + 32385 + 127) / 255 = 127, and alpha 0 gives 255.
                p[0] = BYTE((qBlue(c) * a + 255 * (255 - a) + 127) / 255);
                p[1] = BYTE((qGreen(c) * a + 255 * (255 - a) + 127) / 255);
                p[2] = BYTE((qRed(c) * a + 255 * (255 - a) + 127) / 255);
            } else {
                p[0] = BYTE(qBlue(c));
                p[1] = BYTE(qGreen(c));
                p[2] = BYTE(qRed(c));
            }
        }
    }
    // The new header starts with a resolution of 0, so the source's values are copied in to keep
    // the printed size.
    Wr32(out + 38, DWORD(d.Header().biXPelsPerMeter));
    Wr32(out + 42, DWORD(d.Header().biYPelsPerMeter));
    if (outSize)
        *outSize = n;
    return out;
}

} // namespace

// Leaves the source untouched and in the caller's hands, unlike ConvertHighColorBmpTo24Bit, which
// may rearrange it.
BYTE* ConvertBmpTo24Bit(const BYTE* bmp, std::size_t size, std::size_t* outSize)
{
    return To24(bmp, size, outSize);
}

BYTE* ConvertHighColorBmpTo24Bit(BYTE* bmp, std::size_t size, std::size_t* outSize)
{
    BmpLayout l;
    if (!ReadBmpLayout(bmp, size, &l) || (l.bits != 16 && l.bits != 32) || l.compression != BI_RGB)
        return nullptr;
    // The bits move up to 54; the gap leaves the file size.
    const DWORD gap = DWORD(l.bitsOffset > kBmpHeadersBytes ? l.bitsOffset - kBmpHeadersBytes : 0);
    // Larger headers reach beyond byte 54 and would be overwritten by the move, so those files
    // stay as they are.
    if (l.headerSize == 40 && gap) {
        // The two areas can overlap, hence memmove. With pixels at 66 the gap is 12, and
        // everything moves down by that much.
        std::memmove(bmp + kBmpHeadersBytes, bmp + l.bitsOffset, l.imageBytes);
        Wr32(bmp + 10, DWORD(kBmpHeadersBytes));
        // If the stored file size is too small to take the gap off, it is worked out anew from
        // headers and pixels.
        Wr32(bmp + 2, Rd32(bmp + 2) > gap ? Rd32(bmp + 2) - gap : DWORD(kBmpHeadersBytes + l.imageBytes));
        size = kBmpHeadersBytes + l.imageBytes;
    }
    return To24(bmp, size, outSize);
}

// Only the width and height of rect count; the picture is placed from the DC's origin. Each strip
// becomes a small DIB of its own and is stretched separately.
BOOL DrawDibInBands(CDC* dc, const RECT& rect, const BYTE* bmp, std::size_t size, CPalette* palette)
{
    vx::Dib d;
    if (!dc || d.ReadBmpFile(bmp, size) != vx::DibError::None || d.Width() <= 0 || d.Height() <= 0)
        return FALSE;
    const int W = d.Width(), H = d.Height();
    const int wd = rect.right - rect.left, hd = rect.bottom - rect.top;
    const std::vector<BYTE> packed = d.ToPacked();
    const std::size_t headerBytes = 40 + (d.Header().biCompression == BI_BITFIELDS ? 12 : 0) + 4 * d.Palette().size();
    CPalette* old = palette ? dc->SelectPalette(palette, TRUE) : nullptr;
    if (palette)
        dc->RealizePalette();
    std::vector<BYTE> band;
    // Strips of 100 rows start every 90, so neighbours share ten rows that cover seams left by
    // rounding the scaled positions. For 250 rows they start at 0, 90 and 180.
    for (int start = 0; start < H; start += 90) {
        const int rows = std::min(100, H - start);
        // Each strip needs its own header and colour table, with the height and image size
        // corrected for its rows.
        band.assign(packed.begin(), packed.begin() + std::ptrdiff_t(headerBytes));
        const std::size_t first = headerBytes + std::size_t(start) * d.Stride();
        band.insert(band.end(), packed.begin() + std::ptrdiff_t(first),
                    packed.begin() + std::ptrdiff_t(first + std::size_t(rows) * d.Stride()));
        Wr32(band.data() + 8, DWORD(rows));
        Wr32(band.data() + 20, DWORD(std::size_t(rows) * d.Stride()));
        const auto* info = reinterpret_cast<const BITMAPINFO*>(band.data());
        CBitmap ddb;
        if (!CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, band.data() + headerBytes, info, DIB_RGB_COLORS, &ddb))
            break;
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* prev = mem.SelectObject(&ddb);
        // Strips are taken from the bottom of the picture, so the position is measured up from the
        // lower edge. At 200 rows drawn 200 high, the strip from 90 to 190 lands at 110 - 100 =
        // 10.
        const int y = (hd - MulDiv(hd, start, H)) - MulDiv(hd, rows, H);
        dc->StretchBlt(0, y, wd, MulDiv(hd, rows, H), &mem, 0, 0, W, rows, SRCCOPY);
        // The strip's bitmap must be out of the DC before both are destroyed at the end of this
        // pass.
        mem.SelectObject(prev);
        // Without this stop, a picture of exactly 100 rows would go round again at 90 and draw its
        // last ten rows twice.
        if (start + rows >= H)
            break;
    }
    if (palette)
        dc->SelectPalette(old, TRUE);
    return TRUE;
}

// Asks a memory DC compatible with the screen; only eight bits in a single plane count as a
// palette display.
bool IsPaletteDisplay()
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    return dc.GetDeviceCaps(BITSPIXEL) == 8 && dc.GetDeviceCaps(PLANES) == 1;
}
