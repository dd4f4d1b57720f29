// DIBs to a device and DIB sections.
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// Checks the 40-byte header alone: the header is read into a buffer of our own (with room for
// any table it may announce, zero-filled) so a lying header is refused before we touch the
// caller's table or bits. A sound header only lacks its bits there.
bool vx::DibHeaderHolds(const BITMAPINFO* info)
{
    if (!info || info->bmiHeader.biSize != 40)
        return false;
    std::vector<BYTE> probe(40 + 256 * 4 + 12);
    std::memcpy(probe.data(), &info->bmiHeader, 40);
    // Bit-field masks are part of the header's promise: they are checked with it.
    if (info->bmiHeader.biCompression == BI_BITFIELDS)
        std::memcpy(probe.data() + 40, reinterpret_cast<const BYTE*>(info) + 40, 12);
    // The probe has no real pixel data, so Truncated still means a sound header; other errors are
    // the header's own fault.
    vx::Dib dib;
    const vx::DibError e = dib.ReadPacked(probe.data(), probe.size());
    return e == vx::DibError::None || e == vx::DibError::Truncated;
}

namespace {

bool HeaderHolds(const BITMAPINFO* info) { return vx::DibHeaderHolds(info); }

// The DIB of `rows` scan lines (0: the header's) from the caller's header and bits.
bool LoadDib(const BITMAPINFO* info, const void* bits, LONG rows, vx::Dib& dib)
{
    if (!bits || !HeaderHolds(info))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The header has been accepted by now, so its colour count may be used to read the caller's
    // table. PackDib works out the same length from the copy and stays within it.
    const std::size_t table = std::size_t(std::min<DWORD>(vx::DibNumColors(h), 256)) * 4 +
                              (h.biCompression == BI_BITFIELDS ? 12 : 0);
    std::vector<BYTE> header(40 + table);
    std::memcpy(header.data(), info, header.size());
    if (rows > 0) {
        BITMAPINFOHEADER band = h;
        // Only the size changes; the sign, and with it the row order, stays the caller's.
        band.biHeight = h.biHeight < 0 ? -rows : rows;
        std::memcpy(header.data(), &band, 40);
    }
    const std::vector<BYTE> packed = vx::PackDib(reinterpret_cast<const BITMAPINFO*>(header.data()), bits);
    return !packed.empty() && dib.ReadPacked(packed.data(), packed.size()) == vx::DibError::None;
}

// Blits a top-down picture through a memory DC so the DC's raster-operation code does the work.
bool Blit(CDC* dc, const QImage& img, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop)
{
    CBitmap bmp;
    // FromImage takes the depth from the image format, so the conversion makes this a 32-bit
    // bitmap without a colour table.
    if (!bmp.FromImage(img.convertToFormat(QImage::Format_RGB32)))
        return false;
    // Declared after bmp and so destroyed before it: the DC is gone by the time its selected
    // bitmap is.
    CDC mem;
    mem.CreateCompatibleDC(dc);
    if (!mem.SelectObject(&bmp))
        return false;
    return dc->StretchBlt(x, y, w, h, &mem, sx, sy, sw, sh, rop) != FALSE;
}

}  // namespace

// Draws a rectangle of the DIB scaled to the destination. Returns the number of source rows, as a
// positive number even for a negative hSrc, or 0 on failure.
int StretchDIBits(CDC* dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* info, UINT, DWORD rop)
{
    vx::Dib dib;
    if (!dc || wSrc == 0 || hSrc == 0 || !LoadDib(info, bits, 0, dib))
        return 0;
    const bool topDown = info->bmiHeader.biHeight < 0;
    // Rows of a bottom-up DIB count from its bottom line: turn the source into top-down rows.
    const int top = topDown ? ySrc : dib.Height() - ySrc - hSrc;
    if (!Blit(dc, dib.ToImage(), xDest, yDest, wDest, hDest, xSrc, top, wSrc, hSrc, rop))
        return 0;
    return std::abs(hSrc);
}

// Draws unscaled from a band of scan lines, so a caller may deliver a large DIB in pieces. The
// result is the number of lines in the band, not the height drawn.
int SetDIBitsToDevice(CDC* dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT)
{
    // The upper bounds keep w and h positive when they are cast to int for the blit.
    if (!dc || !info || lines == 0 || w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return 0;
    const LONG height = info->bmiHeader.biHeight;
    const bool topDown = height < 0;
    // This runs before LoadDib has checked the header, so height can be any LONG; 64 bits hold its
    // negation in every case.
    const std::int64_t rows = topDown ? -std::int64_t(height) : height;
    if (topDown ? (start != 0 || std::int64_t(lines) != rows) : std::int64_t(start) >= rows)
        return 0;
    lines = UINT(std::min<std::int64_t>(lines, rows - start));
    vx::Dib band;
    if (!LoadDib(info, bits, LONG(lines), band))
        return 0;
    // The band holds DIB lines start .. start + lines - 1; find the rectangle's top within it.
    const int top = topDown ? ySrc : int(start + lines) - ySrc - int(h);
    if (!Blit(dc, band.ToImage(), xDest, yDest, int(w), int(h), xSrc, top, int(w), int(h), SRCCOPY))
        return 0;
    return int(lines);
}

// ---- DIB sections

namespace {

// Holds the same picture twice: bits in the DIB's own layout, which the caller reads and writes
// through a pointer, and pixels as RGB32, over which the bitmap's image is made. The two are not
// linked; BitsToImage and ImageToBits carry changes across.
struct Section {
    BITMAPINFOHEADER header{};
    // Red, green and blue, set for 16 and 32 bits and zero for the other depths.
    DWORD masks[3]{};
    // Has 2 to the power of the depth entries up to 8 bits and is empty above that, which is how
    // the colour table calls tell there is none.
    std::vector<RGBQUAD> palette;
    // Must not be resized after creation, since the caller holds a pointer into it.
    std::vector<BYTE> bits;
    std::vector<uchar> pixels;  // the bitmap's image memory
};

std::mutex g_sectionsLock;
// Does not own the sections: they belong to the image memory and are deleted by FreeSection. The
// lock covers this map, not the contents of a section.
std::map<const CBitmap*, Section*> g_sections;

// The image memory ends with the last image sharing it: the section goes with it.
void FreeSection(void* p)
{
    auto* s = static_cast<Section*>(p);
    {
        std::lock_guard<std::mutex> lock(g_sectionsLock);
        // Searched by section, because the bitmap's key may meanwhile stand for a newer one; then
        // nothing matches and the newer entry stays.
        for (auto it = g_sections.begin(); it != g_sections.end(); ++it) {
            if (it->second == s) {
                g_sections.erase(it);
                break;
            }
        }
    }
    delete s;
}

// The live section of a bitmap: its image must still be the one made over the section.
Section* Find(const CBitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_sectionsLock);
    const auto it = g_sections.find(bitmap);
    // constBits leaves a shared image as it is, while bits would detach it and return the address
    // of a copy. A different address means the bitmap has been given other pixels and the section
    // no longer describes it.
    if (it == g_sections.end() || bitmap->m_image.constBits() != it->second->pixels.data())
        return nullptr;
    return it->second;
}

// The place of the lowest set bit: 5 for 0x03E0. A zero mask gives 0 and does not loop.
int Shift(DWORD mask)
{
    int n = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// A channel under a mask, widened to 8 bits, and back.
int FromMask(DWORD v, DWORD mask)
{
    if (!mask)
        return 0;
    // top is the channel's largest value. Under 0x7C00 it is 31, so a channel value of 16 becomes
    // 16 * 255 / 31 = 131. The zero test above avoids dividing by zero.
    const DWORD top = mask >> Shift(mask);
    return int(((v & mask) >> Shift(mask)) * 255 / top);
}
DWORD ToMask(int c, DWORD mask)
{
    if (!mask)
        return 0;
    const DWORD top = mask >> Shift(mask);
    // Adding 127 rounds to the nearest step, so the way back holds: 131 * 31 + 127 = 4188, and
    // divided by 255 that is 16 again.
    return ((DWORD(c) * top + 127) / 255) << Shift(mask) & mask;
}

QRgb Quad(const RGBQUAD& q) { return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// The weights add up to 1000 and are not divided out, so the result is good for comparing two
// colours, not as a brightness from 0 to 255.
int Luma(const RGBQUAD& q) { return q.rgbRed * 299 + q.rgbGreen * 587 + q.rgbBlue * 114; }

// Which index a 1-bit section's white pixels take: the brighter entry.
int WhiteIndex(const Section& s)
{
    if (s.palette.size() < 2)
        return 1;
    return Luma(s.palette[1]) >= Luma(s.palette[0]) ? 1 : 0;
}

std::size_t SectionStride(const Section& s)
{
    return std::size_t(vx::DibRowBytes(std::uint64_t(s.header.biWidth), s.header.biBitCount));
}

int SectionRows(const Section& s) { return s.header.biHeight < 0 ? -s.header.biHeight : s.header.biHeight; }

// Takes y from the top, as in the image. A bottom-up section stores its lines the other way round:
// with 100 rows, y = 0 is the last stored one, r = 99.
BYTE* SectionRow(Section& s, int y)
{
    const int rows = SectionRows(s);
    const int r = s.header.biHeight < 0 ? y : rows - 1 - y;
    return s.bits.data() + std::size_t(r) * SectionStride(s);
}

// Rebuilds the bitmap's picture from the section's bits, over the part both have in common.
void BitsToImage(Section& s, QImage& target)
{
    const int w = s.header.biWidth, rows = SectionRows(s), b = s.header.biBitCount;
    const int white = WhiteIndex(s);
    for (int y = 0; y < std::min(rows, target.height()); ++y) {
        const BYTE* row = SectionRow(s, y);
        auto* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < std::min(w, target.width()); ++x) {
            QRgb c = 0;
            switch (b) {
            // The leftmost pixel is the high bit. The table's colours are not shown at this depth:
            // the brighter index becomes white and the other black.
            case 1: c = ((row[x / 8] >> (7 - x % 8)) & 1) == white ? 0xFFFFFF : 0; break;
            case 4:
            case 8: {
                const std::size_t i = b == 8 ? row[x] : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
                c = i < s.palette.size() ? Quad(s.palette[i]) : 0;
                break;
            }
            case 16: {
                // Low byte first: 0x1F and 0x7C make 0x7C1F, full red and blue in 5-5-5.
                const DWORD v = DWORD(row[x * 2]) | DWORD(row[x * 2 + 1]) << 8;
                c = qRgb(FromMask(v, s.masks[0]), FromMask(v, s.masks[1]), FromMask(v, s.masks[2]));
                break;
            }
            case 24: c = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
            default: {
                DWORD v;
                std::memcpy(&v, row + x * 4, 4);
                c = qRgb(FromMask(v, s.masks[0]), FromMask(v, s.masks[1]), FromMask(v, s.masks[2]));
                break;
            }
            }
            dst[x] = c | 0xFF000000u;
        }
    }
}

// On a tie the lower index wins, and an empty table gives 0.
int NearestQuad(const std::vector<RGBQUAD>& pal, QRgb c)
{
    int best = 0;
    long bestD = -1;
    for (std::size_t i = 0; i < pal.size(); ++i) {
        const long dr = qRed(c) - pal[i].rgbRed, dg = qGreen(c) - pal[i].rgbGreen, db = qBlue(c) - pal[i].rgbBlue;
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            best = int(i);
            bestD = d;
        }
    }
    return best;
}

// The reverse of BitsToImage. Colours the depth cannot hold are replaced by the nearest it can, so
// a round trip may change the picture.
void ImageToBits(Section& s, const QImage& img)
{
    const int w = s.header.biWidth, rows = SectionRows(s), b = s.header.biBitCount;
    const int white = WhiteIndex(s);
    for (int y = 0; y < std::min(rows, img.height()); ++y) {
        BYTE* row = SectionRow(s, y);
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // The packed depths OR their pixels in, so old bits have to go first.
        if (b <= 4)
            std::memset(row, 0, SectionStride(s));
        for (int x = 0; x < std::min(w, img.width()); ++x) {
            const QRgb c = src[x];
            switch (b) {
            case 1: {
                // Anything but pure white counts as black, the same rule as in CBitmap::Quantize.
                const int i = (c & 0xFFFFFF) == 0xFFFFFF ? white : 1 - white;
                if (i)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                break;
            }
            case 4:
            case 8: {
                const int i = NearestQuad(s.palette, c);
                if (b == 8)
                    row[x] = BYTE(i);
                else
                    row[x / 2] |= BYTE(x % 2 ? i & 15 : (i & 15) << 4);
                break;
            }
            case 16: {
                const DWORD v = ToMask(qRed(c), s.masks[0]) | ToMask(qGreen(c), s.masks[1]) | ToMask(qBlue(c), s.masks[2]);
                row[x * 2] = BYTE(v);
                row[x * 2 + 1] = BYTE(v >> 8);
                break;
            }
            case 24:
                row[x * 3] = BYTE(qBlue(c));
                row[x * 3 + 1] = BYTE(qGreen(c));
                row[x * 3 + 2] = BYTE(qRed(c));
                break;
            default: {
                // Bits outside the masks are written as zero, so with the default masks the fourth
                // byte is cleared.
                const DWORD v = ToMask(qRed(c), s.masks[0]) | ToMask(qGreen(c), s.masks[1]) | ToMask(qBlue(c), s.masks[2]);
                std::memcpy(row + x * 4, &v, 4);
                break;
            }
            }
        }
    }
}

QList<QRgb> TableOf(const Section& s)
{
    QList<QRgb> t;
    for (const RGBQUAD& q : s.palette)
        t.append(Quad(q) | 0xFF000000u);
    return t;
}

}  // namespace

// Makes a bitmap whose bits the caller can reach directly. File-mapping sections, offsets and
// palette-index tables are refused. The pointer stored in bits stays good as long as the image
// memory it belongs to.
BOOL CreateDIBSection(CDC*, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset,
                      CBitmap* out)
{
    // Cleared first, so that every failure below leaves the caller a null pointer.
    if (bits)
        *bits = nullptr;
    if (!out || section || offset != 0 || usage != DIB_RGB_COLORS || !HeaderHolds(info))
        return FALSE;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int b = h.biBitCount;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        return FALSE;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (b == 16 || b == 32)))
        return FALSE;
    const int width = h.biWidth;
    const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (width > 32767 || rows > 32767)
        return FALSE;
    auto s = std::make_unique<Section>();
    s->header = h;
    // Worked out afresh, as the caller's value may be zero. Even 32767 by 32767 at 32 bits is
    // 4294705156 bytes, which still fits a DWORD.
    s->header.biSizeImage = DWORD(vx::DibRowBytes(std::uint64_t(width), WORD(b)) * std::uint64_t(rows));
    if (b <= 8) {
        // HeaderHolds has checked that the count fits the depth.
        const DWORD n = vx::DibNumColors(h);
        const auto* q = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + 40);
        s->palette.assign(q, q + n);
        // A short table is filled up with black, so that every index a pixel can hold has an
        // entry: 10 colours at 8 bits become 256.
        s->palette.resize(std::size_t(1) << b);
    } else if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(s->masks, reinterpret_cast<const BYTE*>(info) + 40, 12);
        const DWORD all = (b == 16 ? 0xFFFFu : 0xFFFFFFFFu);
        for (DWORD m : s->masks)
            if (m == 0 || (m & ~all))
                return FALSE;
        // Overlapping masks would let one channel's bits change another when colours are written
        // back.
        if ((s->masks[0] & s->masks[1]) || (s->masks[0] & s->masks[2]) || (s->masks[1] & s->masks[2]))
            return FALSE;
    } else if (b == 16) {
        s->masks[0] = 0x7C00;
        s->masks[1] = 0x03E0;
        s->masks[2] = 0x001F;
    } else if (b == 32) {
        s->masks[0] = 0xFF0000;
        s->masks[1] = 0x00FF00;
        s->masks[2] = 0x0000FF;
    }
    if (!out->CreateBitmap(width, rows, 1, UINT(b), nullptr))
        return FALSE;
    // After CreateBitmap, which has just put in its default table for this depth.
    if (b == 4 || b == 8)
        out->m_colorTable = TableOf(*s);
    s->bits.assign(s->header.biSizeImage, 0);
    s->pixels.assign(std::size_t(width) * std::size_t(rows) * 4, 0);
    // From here the image owns the section: its cleanup call, FreeSection, does the delete.
    Section* raw = s.release();
    QImage image(raw->pixels.data(), width, rows, qsizetype(width) * 4, QImage::Format_RGB32, FreeSection, raw);
    // Done while this is the only image over the memory. Once m_image shares it, scanLine would
    // detach and write to a copy. Zero bits need not be black: they show the table's entry 0.
    BitsToImage(*raw, image);  // the zero bits
    {
        std::lock_guard<std::mutex> lock(g_sectionsLock);
        g_sections[out] = raw;
    }
    out->m_image = image;  // the bitmap's old pixels (and any older section) go here
    if (bits)
        *bits = raw->bits.data();
    return TRUE;
}

// Carries what the caller wrote through the bits pointer into the picture that is drawn from. A
// bitmap without a live section is left alone.
void vx::SyncDibSectionToImage(CBitmap* bitmap)
{
    Section* s = Find(bitmap);
    if (s)
        BitsToImage(*s, bitmap->m_image);
}

// Carries what was drawn into the memory the caller reads; it too does nothing without a live
// section.
void vx::SyncDibSectionToBits(CBitmap* bitmap)
{
    Section* s = Find(bitmap);
    if (s)
        ImageToBits(*s, bitmap->m_image);
}

bool vx::GetDibSectionInfo(const CBitmap* bitmap, DIBSECTION* out)
{
    Section* s = Find(bitmap);
    if (!s || !out)
        return false;
    *out = DIBSECTION{};
    out->dsBm.bmType = 0;
    out->dsBm.bmWidth = s->header.biWidth;
    // Given as a positive number here, while dsBmih keeps the sign that tells the row order.
    out->dsBm.bmHeight = SectionRows(*s);
    out->dsBm.bmWidthBytes = LONG(SectionStride(*s));
    out->dsBm.bmPlanes = 1;
    out->dsBm.bmBitsPixel = s->header.biBitCount;
    out->dsBm.bmBits = s->bits.data();
    out->dsBmih = s->header;
    if (s->header.biCompression == BI_BITFIELDS)
        std::memcpy(out->dsBitfields, s->masks, 12);
    return true;
}

UINT GetDIBColorTable(CDC* dc, UINT start, UINT count, RGBQUAD* colors)
{
    Section* s = dc ? Find(dc->GetCurrentBitmap()) : nullptr;
    // A section deeper than 8 bits has an empty table, so any start is past its end and the answer
    // is 0.
    if (!s || !colors || start >= s->palette.size())
        return 0;
    const UINT n = std::min<UINT>(count, UINT(s->palette.size()) - start);
    std::copy_n(s->palette.begin() + start, n, colors);
    return n;
}

UINT SetDIBColorTable(CDC* dc, UINT start, UINT count, const RGBQUAD* colors)
{
    CBitmap* bitmap = dc ? dc->GetCurrentBitmap() : nullptr;
    Section* s = Find(bitmap);
    if (!s || !colors || start >= s->palette.size())
        return 0;
    // The indices stay; what was drawn is in the bits first, then shown in the new colours.
    ImageToBits(*s, bitmap->m_image);
    const UINT n = std::min<UINT>(count, UINT(s->palette.size()) - start);
    std::copy_n(colors, n, s->palette.begin() + start);
    // A 1-bit bitmap has no m_colorTable; its table only decides which index is white. Swapping
    // black and white there turns the picture into its negative, as the bits stay.
    if (s->header.biBitCount > 1)
        bitmap->m_colorTable = TableOf(*s);
    BitsToImage(*s, bitmap->m_image);
    return n;
}
