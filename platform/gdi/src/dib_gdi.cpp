// The DIB calls on the bitmaps of vx/gdiobj.h.
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"

#include <QtCore/QHash>

#include <cstring>

namespace vx {

// Joins the header, its colour table or masks and the pixel data into one block, the form
// SetDIBits and LoadDib hand to Dib::ReadPacked. An empty vector means refusal. The table must
// follow info in memory, and bits must hold the whole image size worked out below.
std::vector<BYTE> PackDib(const BITMAPINFO* info, const void* bits)
{
    if (!bits || !DibHeaderHolds(info))
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount > 32 || h.biPlanes != 1)
        return {};
    // Widened to 64 bits before the sign is turned, since the lowest LONG has no positive
    // counterpart in 32 bits.
    const std::uint64_t rows = std::uint64_t(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
    if (std::uint64_t(h.biWidth) * rows > kMaxDibPixels)
        return {};
    const std::uint64_t colors = DibNumColors(h);
    if (colors > 256)
        return {};
    // Colours take 4 bytes each and the three masks 12 together: with 16 colours the table is 64
    // bytes and the pixels start at byte 104.
    const std::uint64_t table = colors * 4 + (h.biCompression == BI_BITFIELDS ? 12 : 0);
    // Run-length data has no fixed row length, so its size has to come from biSizeImage; for the
    // other formats it follows from width, depth and rows.
    const std::uint64_t image = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4
                                    ? h.biSizeImage
                                    : DibRowBytes(std::uint64_t(h.biWidth), h.biBitCount) * rows;
    std::vector<BYTE> packed(std::size_t(40 + table + image));
    std::memcpy(packed.data(), info, std::size_t(40 + table));
    std::memcpy(packed.data() + 40 + table, bits, std::size_t(image));
    return packed;
}

} // namespace vx

namespace {

// A DIB of 1, 4 or 8 bits whose pixels take the nearest colour of the given table.
vx::Dib Indexed(const QImage& img, int bits, const std::vector<RGBQUAD>& pal)
{
    vx::Dib dib;
    if (!dib.Create(img.width(), img.height(), bits, pal))
        return dib;
    // Remembers the index found for a colour, so the table is searched once per distinct colour
    // and not once per pixel.
    QHash<QRgb, int> seen;
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // Dib::Row counts from the bottom line and the image from the top: in a picture of 3 rows,
        // y = 0 goes to Row(2).
        BYTE* row = dib.Row(img.height() - 1 - y);
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = src[x] & 0xFFFFFF;
            auto it = seen.constFind(c);
            if (it == seen.cend()) {
                int best = 0;
                long bestD = -1;
                for (std::size_t i = 0; i < pal.size(); ++i) {
                    const long dr = qRed(c) - pal[i].rgbRed, dg = qGreen(c) - pal[i].rgbGreen,
                               db = qBlue(c) - pal[i].rgbBlue;
                    const long d = dr * dr + dg * dg + db * db;
                    // Strictly less, so of two equally near entries the lower index wins; -1 marks
                    // that nothing has been compared yet.
                    if (bestD < 0 || d < bestD) {
                        bestD = d;
                        best = int(i);
                    }
                }
                it = seen.insert(c, best);
            }
            const int i = it.value();
            // The packed depths OR their bits in, so the row has to start out as zeros. At 4 bits
            // the even pixel takes the high half: indices 3 and 10 give 0x3A. At 1 bit, x = 10
            // sets 0x20 in byte 1.
            if (bits == 8)
                row[x] = BYTE(i);
            else if (bits == 4)
                row[x / 2] |= BYTE(x % 2 ? i : i << 4);
            else if (i)
                row[x / 8] |= BYTE(0x80 >> (x % 8));
        }
    }
    return dib;
}

}  // namespace

// Answers three requests: without bits and with a zero bit count it describes the bitmap; without
// bits but with a depth it fills the header and colour table; with bits it also copies rows. The
// first two return 1, the last the number of rows copied. For depths up to 8, info needs room for
// the full table of 2 to the power of the depth.
int GetDIBits(CDC* dc, CBitmap* bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT)
{
    if (!bitmap || !info || !bitmap->GetSafeHandle() || info->bmiHeader.biSize < 40)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    const int width = bitmap->m_image.width();
    const int height = bitmap->m_image.height();
    if (!bits && h.biBitCount == 0) {
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = WORD(bitmap->GetDepth());
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(vx::DibRowBytes(DWORD(width), h.biBitCount) * DWORD(height));
        return 1;
    }
    const int b = h.biBitCount;
    if ((b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) || h.biCompression != BI_RGB)
        return 0;
    // Read now, because biHeight is overwritten below and the caller's sign decides the row order
    // of the output.
    const bool topDown = h.biHeight < 0;
    vx::Dib dib;
    CPalette* palette = dc ? dc->GetCurrentPalette() : nullptr;
    if (b <= 8 && palette && palette != CGdiObject::GetStockObject(DEFAULT_PALETTE) && palette->GetEntryCount() > 0) {
        // The colour table is the DC's logical palette.
        std::vector<RGBQUAD> pal(std::size_t(1) << b);
        // Entries beyond the end of the palette keep the zeros they were built with, that is
        // black.
        for (std::size_t i = 0; i < pal.size() && int(i) < palette->GetEntryCount(); ++i) {
            const PALETTEENTRY& e = palette->m_entries[i];
            pal[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
        dib = Indexed(bitmap->m_image, b, pal);
    } else if ((b == 4 || b == 8) && bitmap->GetDepth() > 8) {
        // A picture of few colours keeps them exactly; more take the nearest of a fixed table.
        std::vector<RGBQUAD> pal;
        QHash<QRgb, int> seen;
        const std::size_t room = std::size_t(1) << b;
        // The table may grow to one colour more than fits, which is the sign that there are too
        // many: at 4 bits the 17th colour ends both loops.
        for (int y = 0; y < height && pal.size() <= room; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(bitmap->m_image.constScanLine(y));
            for (int x = 0; x < width && pal.size() <= room; ++x) {
                const QRgb c = line[x] & 0xFFFFFF;
                if (!seen.contains(c)) {
                    seen.insert(c, int(pal.size()));
                    pal.push_back(RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
                }
            }
        }
        if (pal.size() <= room) {
            // The black padding sits after the real colours, and every pixel has an exact match
            // among those, so it is not chosen in their place.
            pal.resize(room);
            dib = Indexed(bitmap->m_image, b, pal);
        } else {
            dib = vx::Dib::FromImage(bitmap->ToImage(), b);
        }
    } else {
        dib = vx::Dib::FromImage(b <= 8 ? bitmap->ToImage() : bitmap->m_image, b);
    }
    if (dib.IsNull())
        return 0;
    h.biWidth = width;
    h.biHeight = topDown ? -height : height;
    h.biPlanes = 1;
    h.biSizeImage = DWORD(dib.Bits().size());
    if (b <= 8) {
        h.biClrUsed = 0;
        RGBQUAD* colors = info->bmiColors;
        const int n = 1 << b;
        // The whole table is written whatever the DIB's own palette holds, because biClrUsed = 0
        // announces a full one.
        for (int i = 0; i < n; ++i)
            colors[i] = i < int(dib.Palette().size()) ? dib.Palette()[std::size_t(i)] : RGBQUAD{};
    }
    if (!bits)
        return 1;
    // Besides refusing an empty band, this keeps height - start from wrapping round in the next
    // step.
    if (start >= UINT(height))
        return 0;
    const UINT count = std::min<UINT>(lines, UINT(height) - start);
    BYTE* out = static_cast<BYTE*>(bits);
    const std::size_t stride = dib.Stride();
    for (UINT i = 0; i < count; ++i) {
        // Bottom-up rows count from the bottom line; top-down ones from the top.
        const int row = topDown ? height - 1 - int(start + i) : int(start + i);
        std::memcpy(out + std::size_t(i) * stride, dib.Row(row), stride);
    }
    return int(count);
}

int SetDIBits(CDC*, CBitmap* bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT)
{
    if (!bitmap || !bitmap->GetSafeHandle() || !info || !bits || lines == 0)
        return 0;
    // A header that lies is refused before its table is read.
    if (!vx::DibHeaderHolds(info))
        return 0;
    BITMAPINFOHEADER h = info->bmiHeader;
    const bool topDown = h.biHeight < 0;
    const LONG rows = topDown ? -h.biHeight : h.biHeight;
    // A top-down DIB is taken only as a whole; bands are for bottom-up ones.
    if (topDown && (start != 0 || LONG(lines) != rows))
        return 0;
    if (start >= UINT(rows))
        return 0;
    lines = std::min<UINT>(lines, UINT(rows) - start);
    // The band of rows given, as a DIB of its own.
    std::vector<BYTE> header(40 + 256 * 4 + 12);
    // Capped at 256 colours to match the buffer above: 40 + 1024 + 12 bytes is the largest header
    // and table it can meet.
    const std::size_t table = std::size_t(std::min<DWORD>(vx::DibNumColors(h), 256)) * 4 +
                              (h.biCompression == BI_BITFIELDS ? 12 : 0);
    std::memcpy(header.data(), info, 40 + table);
    BITMAPINFOHEADER band = h;
    // PackDib sizes the pixel data from biHeight, so the height must be that of the band; with the
    // full height it would read past the rows the caller gave.
    band.biHeight = topDown ? h.biHeight : LONG(lines);
    std::memcpy(header.data(), &band, 40);
    const std::vector<BYTE> packed = vx::PackDib(reinterpret_cast<const BITMAPINFO*>(header.data()), bits);
    vx::Dib dib;
    if (packed.empty() || dib.ReadPacked(packed.data(), packed.size()) != vx::DibError::None)
        return 0;
    const QImage img = dib.ToImage();
    QImage& target = bitmap->m_image;
    for (int i = 0; i < img.height(); ++i) {
        // The band's last row lands start lines above the bottom. With a target 100 high, start =
        // 10 and 5 lines, i = 4 goes to y = 89 and i = 0 to y = 85.
        const int y = target.height() - 1 - int(start) - (img.height() - 1 - i);
        if (y < 0 || y >= target.height())
            continue;
        const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(i));
        QRgb* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < std::min(img.width(), target.width()); ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    // The rows were written in full colour, so they are brought back to what the bitmap's depth
    // and table allow.
    bitmap->Quantize();
    return int(lines);
}

BOOL CreateDIBitmap(CDC* dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                    const BITMAPINFO* info, UINT usage, CBitmap* out)
{
    if (!header || !out || header->biWidth <= 0 || header->biHeight == 0)
        return FALSE;
    const LONG rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (std::uint64_t(header->biWidth) * std::uint64_t(rows) > vx::kMaxDibPixels)
        return FALSE;
    // The bitmap takes the DC's format: a memory DC's selected bitmap, else true colour.
    CBitmap* like = dc ? dc->GetCurrentBitmap() : nullptr;
    if (!out->CreateBitmap(header->biWidth, rows, 1, like ? UINT(like->GetDepth()) : 32u, nullptr))
        return FALSE;
    // Must come before SetDIBits, whose Quantize maps the pixels to this table.
    if (like && (like->GetDepth() == 4 || like->GetDepth() == 8))
        out->m_colorTable = like->m_colorTable;
    if (init & CBM_INIT) {
        // Fewer lines than asked for counts as failure: a header of 50 rows with an info of 40
        // copies 40, and the new bitmap is deleted again.
        if (!info || !bits || SetDIBits(dc, out, 0, UINT(rows), bits, info, usage) != rows) {
            out->DeleteObject();
            return FALSE;
        }
    }
    return TRUE;
}
