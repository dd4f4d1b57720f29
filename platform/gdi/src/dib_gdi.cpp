// The DIB calls on the bitmaps of vx/gdiobj.h.
#include "vx/dib.h"
#include "vx/gdiobj.h"

#include <cstring>

namespace vx {

std::vector<BYTE> PackDib(const BITMAPINFO* info, const void* bits)
{
    if (!info || !bits || info->bmiHeader.biSize != 40)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount > 32 || h.biPlanes != 1)
        return {};
    const std::uint64_t rows = std::uint64_t(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
    if (std::uint64_t(h.biWidth) * rows > kMaxDibPixels)
        return {};
    const std::uint64_t colors = DibNumColors(h);
    if (colors > 256)
        return {};
    const std::uint64_t table = colors * 4 + (h.biCompression == BI_BITFIELDS ? 12 : 0);
    const std::uint64_t image = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4
                                    ? h.biSizeImage
                                    : DibRowBytes(std::uint64_t(h.biWidth), h.biBitCount) * rows;
    std::vector<BYTE> packed(std::size_t(40 + table + image));
    std::memcpy(packed.data(), info, std::size_t(40 + table));
    std::memcpy(packed.data() + 40 + table, bits, std::size_t(image));
    return packed;
}

} // namespace vx

int GetDIBits(CDC*, CBitmap* bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT)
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
    const bool topDown = h.biHeight < 0;
    vx::Dib dib = vx::Dib::FromImage(b <= 8 ? bitmap->ToImage() : bitmap->m_image, b);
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
        for (int i = 0; i < n; ++i)
            colors[i] = i < int(dib.Palette().size()) ? dib.Palette()[std::size_t(i)] : RGBQUAD{};
    }
    if (!bits)
        return 1;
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
    BITMAPINFOHEADER h = info->bmiHeader;
    const bool topDown = h.biHeight < 0;
    const LONG rows = topDown ? -h.biHeight : h.biHeight;
    if (topDown && (start != 0 || LONG(lines) != rows))
        return 0;
    if (start >= UINT(rows))
        return 0;
    lines = std::min<UINT>(lines, UINT(rows) - start);
    // The band of rows given, as a DIB of its own.
    std::vector<BYTE> header(40 + 256 * 4 + 12);
    const std::size_t table = std::size_t(std::min<DWORD>(vx::DibNumColors(h), 256)) * 4 +
                              (h.biCompression == BI_BITFIELDS ? 12 : 0);
    std::memcpy(header.data(), info, 40 + table);
    BITMAPINFOHEADER band = h;
    band.biHeight = topDown ? h.biHeight : LONG(lines);
    std::memcpy(header.data(), &band, 40);
    const std::vector<BYTE> packed = vx::PackDib(reinterpret_cast<const BITMAPINFO*>(header.data()), bits);
    vx::Dib dib;
    if (packed.empty() || dib.ReadPacked(packed.data(), packed.size()) != vx::DibError::None)
        return 0;
    const QImage img = dib.ToImage();
    QImage& target = bitmap->m_image;
    for (int i = 0; i < img.height(); ++i) {
        const int y = target.height() - 1 - int(start) - (img.height() - 1 - i);
        if (y < 0 || y >= target.height())
            continue;
        const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(i));
        QRgb* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < std::min(img.width(), target.width()); ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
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
    if (!out->CreateBitmap(header->biWidth, rows, 1, 32, nullptr))
        return FALSE;
    if (init & CBM_INIT) {
        if (!info || !bits || SetDIBits(dc, out, 0, UINT(rows), bits, info, usage) != rows) {
            out->DeleteObject();
            return FALSE;
        }
    }
    return TRUE;
}
