// DIBs to a device and DIB sections.
#include "vx/dc.h"
#include "vx/dib.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Checks the 40-byte header alone: the header is read into a buffer of our own (with room for
// any table it may announce, zero-filled) so a lying header is refused before we touch the
// caller's table or bits. A sound header only lacks its bits there.
bool HeaderHolds(const BITMAPINFO* info)
{
    if (!info || info->bmiHeader.biSize != 40)
        return false;
    std::vector<BYTE> probe(40 + 256 * 4 + 12);
    std::memcpy(probe.data(), &info->bmiHeader, 40);
    vx::Dib dib;
    const vx::DibError e = dib.ReadPacked(probe.data(), probe.size());
    return e == vx::DibError::None || e == vx::DibError::Truncated;
}

// The DIB of `rows` scan lines (0: the header's) from the caller's header and bits.
bool LoadDib(const BITMAPINFO* info, const void* bits, LONG rows, vx::Dib& dib)
{
    if (!bits || !HeaderHolds(info))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const std::size_t table = std::size_t(std::min<DWORD>(vx::DibNumColors(h), 256)) * 4 +
                              (h.biCompression == BI_BITFIELDS ? 12 : 0);
    std::vector<BYTE> header(40 + table);
    std::memcpy(header.data(), info, header.size());
    if (rows > 0) {
        BITMAPINFOHEADER band = h;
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
    if (!bmp.FromImage(img.convertToFormat(QImage::Format_RGB32)))
        return false;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    if (!mem.SelectObject(&bmp))
        return false;
    return dc->StretchBlt(x, y, w, h, &mem, sx, sy, sw, sh, rop) != FALSE;
}

}  // namespace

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

int SetDIBitsToDevice(CDC* dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT)
{
    if (!dc || !info || lines == 0 || w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return 0;
    const LONG height = info->bmiHeader.biHeight;
    const bool topDown = height < 0;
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

struct Section {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    std::vector<uchar> pixels;  // the bitmap's image memory
};

std::mutex g_sectionsLock;
std::map<const CBitmap*, Section*> g_sections;

// The image memory ends with the last image sharing it: the section goes with it.
void FreeSection(void* p)
{
    auto* s = static_cast<Section*>(p);
    {
        std::lock_guard<std::mutex> lock(g_sectionsLock);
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
Section* Find(CBitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_sectionsLock);
    const auto it = g_sections.find(bitmap);
    if (it == g_sections.end() || bitmap->m_image.constBits() != it->second->pixels.data())
        return nullptr;
    return it->second;
}

}  // namespace

BOOL CreateDIBSection(CDC*, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset,
                      CBitmap* out)
{
    if (bits)
        *bits = nullptr;
    if (!out || section || offset != 0 || usage != DIB_RGB_COLORS || !HeaderHolds(info))
        return FALSE;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB)
        return FALSE;
    const int width = h.biWidth;
    const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!out->CreateBitmap(width, rows, 1, 32, nullptr))
        return FALSE;
    auto* s = new Section;
    s->info.bmiHeader = h;
    s->info.bmiHeader.biSizeImage = DWORD(vx::DibRowBytes(std::uint64_t(width), h.biBitCount) * std::uint64_t(rows));
    s->bits.assign(s->info.bmiHeader.biSizeImage, 0);
    s->pixels.assign(std::size_t(width) * std::size_t(rows) * 4, 0);
    QImage image(s->pixels.data(), width, rows, qsizetype(width) * 4, QImage::Format_RGB32, FreeSection, s);
    image.fill(Qt::black);  // the zero bits
    {
        std::lock_guard<std::mutex> lock(g_sectionsLock);
        g_sections[out] = s;
    }
    out->m_image = image;  // the bitmap's old pixels (and any older section) go here
    if (bits)
        *bits = s->bits.data();
    return TRUE;
}

void vx::SyncDibSectionToImage(CBitmap* bitmap)
{
    Section* s = Find(bitmap);
    if (!s)
        return;
    vx::Dib dib;
    if (!LoadDib(&s->info, s->bits.data(), 0, dib))
        return;
    const QImage img = dib.ToImage();
    QImage& target = bitmap->m_image;
    for (int y = 0; y < std::min(img.height(), target.height()); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < std::min(img.width(), target.width()); ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
}

void vx::SyncDibSectionToBits(CBitmap* bitmap)
{
    Section* s = Find(bitmap);
    if (!s)
        return;
    BITMAPINFO info = s->info;
    const LONG rows = info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight;
    GetDIBits(nullptr, bitmap, 0, UINT(rows), s->bits.data(), &info, DIB_RGB_COLORS);
}
