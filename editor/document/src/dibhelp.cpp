/*
 * Builds regions from bitmaps, and makes, checks, unpacks and turns pictures held as whole BMP
 * files in memory. The region part reads a bitmap as 24-bit rows and gathers the pixels that
 * differ from a key colour. For turning, RotateBitmapBy90 has CreateBmpFileImage write the bitmap
 * as a file image, RotateDibBy90 turn it, and then builds the bitmap anew from the result. Image
 * buffers come from new[] and pass to the caller, who frees them with delete[].
 */
#include "vx/document/dibhelp.h"
#include "vx/document/objdraw.h"

#include "vx/document/objstyle.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Bytes are put together one by one, low byte first, because BMP fields lie at offsets such as 2
// and 10, where a direct DWORD read could be misaligned.
WORD Rd16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD Rd32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
LONG RdL(const BYTE* p) { return LONG(Rd32(p)); }
void Wr16(BYTE* p, WORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Wr32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kHeaders = kFileHeader + kInfoHeader;

// The three bytes of a 24-bit pixel as the COLORREF they stand for.
COLORREF PixelColour(const BYTE* p) { return DWORD(p[0]) << 16 | DWORD(p[1]) << 8 | p[2]; }

// Region data for the non-key pixels, grown 40 rectangles at a time.
std::vector<BYTE> BuildRegionData(CBitmap* bitmap, COLORREF key)
{
    // An empty vector means failure. A bitmap made up of the key colour alone still gives a header
    // with no rectangles, so callers can tell the two apart.
    std::vector<BYTE> none;
    BITMAP bm{};
    if (!bitmap || !bitmap->GetSafeHandle() || !bitmap->GetObject(sizeof bm, &bm))
        return none;
    const int w = bm.bmWidth, h = bm.bmHeight;
    if (w <= 0 || h <= 0 || std::uint64_t(w) * std::uint64_t(h) > vx::kMaxDibPixels)
        return none;
    const std::size_t stride = std::size_t(vx::DibRowBytes(std::uint64_t(w), 24));
    std::vector<BYTE> rows;
    try {
        rows.resize(stride * std::size_t(h));
    } catch (const std::bad_alloc&) {
        return none;
    }
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biSizeImage = DWORD(rows.size());
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    if (GetDIBits(&mem, bitmap, 0, UINT(h), rows.data(), &info, DIB_RGB_COLORS) == 0)
        return none;

    std::vector<RECT> rects;
    rects.reserve(40);
    // PixelColour leaves the top byte zero, so the key must have it zero too or no pixel would
    // match.
    key &= 0xFFFFFF;
    for (int r = 0; r < h; ++r) {
        // A positive biHeight gives the rows bottom-up, so buffer row 0 is the lowest line of the
        // bitmap: with h 10 it becomes y 9.
        const int y = h - 1 - r;
        const BYTE* line = rows.data() + std::size_t(r) * stride;
        int x = 0;
        // Each run of non-key pixels becomes one rectangle a line high, with the right edge
        // exclusive. If K is the key, the row K K A A K A gives 2 to 4 and 5 to 6.
        while (x < w) {
            while (x < w && PixelColour(line + 3 * std::size_t(x)) == key)
                ++x;
            if (x >= w)
                break;
            const int x0 = x;
            while (x < w && PixelColour(line + 3 * std::size_t(x)) != key)
                ++x;
            if (rects.size() == rects.capacity())
                rects.reserve(rects.size() + 40);
            rects.push_back(RECT{x0, y, x, y + 1});
        }
    }
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER hdr;
    hdr.nCount = DWORD(rects.size());
    std::memcpy(data.data(), &hdr, sizeof hdr);
    if (!rects.empty())
        std::memcpy(data.data() + sizeof hdr, rects.data(), rects.size() * sizeof(RECT));
    return data;
}

BYTE* NewZeroed(std::size_t n)
{
    // The zero fill matters: PixelRows::Set relies on it for 1-bit pixels, and CreateBmpFileImage
    // leaves the header fields it does not write at zero. The result is null when memory runs out.
    return new (std::nothrow) BYTE[n]();
}

struct ImageInfo {
    std::size_t offBits = 0;
    LONG width = 0;
    LONG height = 0;
    WORD bits = 0;
    DWORD compression = 0;
    std::size_t stride = 0;
};

// Headers of an image already found sound by CheckBmpImage.
ImageInfo ReadInfo(const BYTE* image)
{
    ImageInfo i;
    i.offBits = Rd32(image + 10);
    i.width = RdL(image + 18);
    i.height = RdL(image + 22);
    i.bits = Rd16(image + 28);
    i.compression = Rd32(image + 30);
    i.stride = std::size_t(vx::DibRowBytes(std::uint64_t(i.width), i.bits));
    return i;
}

// Pixel access for 1, 4, 8 and 24 bits; rows counted from the top.
struct PixelRows {
    BYTE* base;
    std::size_t stride;
    int height;
    int bits;
    BYTE* Row(int yTop) const { return base + std::size_t(height - 1 - yTop) * stride; }
    DWORD Get(int x, int y) const
    {
        const BYTE* r = Row(y);
        switch (bits) {
        case 1:
            // The leftmost pixel is the highest bit: x 10 is found in byte 1, shifted right by 5.
            return (r[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
        case 8:
            return r[x];
        default:
            return DWORD(r[3 * x]) | DWORD(r[3 * x + 1]) << 8 | DWORD(r[3 * x + 2]) << 16;
        }
    }
    void Set(int x, int y, DWORD v) const
    {
        BYTE* r = Row(y);
        switch (bits) {
        case 1:
            // Bits are set here but never cleared, so the target must start out zeroed.
            if (v)
                r[x >> 3] = BYTE(r[x >> 3] | (0x80 >> (x & 7)));
            break;
        case 4:
            if (x & 1)
                r[x >> 1] = BYTE((r[x >> 1] & 0xF0) | (v & 0x0F));
            else
                r[x >> 1] = BYTE((r[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
            break;
        case 8:
            r[x] = BYTE(v);
            break;
        default:
            r[3 * x] = BYTE(v);
            r[3 * x + 1] = BYTE(v >> 8);
            r[3 * x + 2] = BYTE(v >> 16);
            break;
        }
    }
};

// k quarter turns clockwise (1, 2 or 3) into a new image; null when it cannot be allocated.
BYTE* Turn(const BYTE* image, int k, std::size_t* outSize)
{
    const ImageInfo in = ReadInfo(image);
    const int w = in.width, h = in.height;
    const bool quarter = k != 2;
    const int nw = quarter ? h : w, nh = quarter ? w : h;
    const std::size_t nstride = std::size_t(vx::DibRowBytes(std::uint64_t(nw), in.bits));
    // Row padding can change the size in a quarter turn: at 24 bits, 5 by 2 pixels need 2 rows of
    // 16 bytes, while 2 by 5 need 5 rows of 8.
    const std::size_t total = in.offBits + nstride * std::size_t(nh);
    BYTE* out = NewZeroed(total);
    if (!out)
        return nullptr;
    std::memcpy(out, image, in.offBits);
    if (quarter) {
        // Width and height change places, and so do the horizontal and vertical pixels per metre
        // at offsets 38 and 42.
        Wr32(out + 2, DWORD(total));
        Wr32(out + 18, DWORD(nw));
        Wr32(out + 22, DWORD(nh));
        Wr32(out + 38, Rd32(image + 42));
        Wr32(out + 42, Rd32(image + 38));
    }
    const int b = in.bits;
    if (b == 1 || b == 4 || b == 8 || b == 24) {
        const PixelRows src{const_cast<BYTE*>(image) + in.offBits, in.stride, h, b};
        const PixelRows dst{out + in.offBits, nstride, nh, b};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const DWORD v = src.Get(x, y);
                // In a picture 3 wide and 2 high, the top left pixel goes to (1, 0) for k 1, to
                // (0, 2) for k 3 and to (2, 1) for k 2.
                if (k == 1)
                    dst.Set(h - 1 - y, x, v);
                else if (k == 3)
                    dst.Set(y, w - 1 - x, v);
                else
                    dst.Set(w - 1 - x, h - 1 - y, v);
            }
    }
    if (outSize)
        *outSize = total;
    return out;
}

} // namespace

namespace vx {

std::size_t CheckBmpImage(const BYTE* image, std::size_t size)
{
    if (!image || size < kHeaders || Rd16(image) != BMP_SIGNATURE)
        return 0;
    // The size stated in the header may be smaller than the buffer; it, not the buffer size,
    // bounds the checks below and is what gets returned.
    const std::size_t fileSize = Rd32(image + 2);
    const std::size_t offBits = Rd32(image + 10);
    if (fileSize > size || fileSize < kHeaders || Rd32(image + 14) != kInfoHeader)
        return 0;
    const LONG width = RdL(image + 18), height = RdL(image + 22);
    const WORD bits = Rd16(image + 28);
    const DWORD compression = Rd32(image + 30);
    // Rows are bottom-up throughout the editor's images.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxDibPixels)
        return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    if (offBits < kHeaders || offBits > fileSize)
        return 0;
    if (compression == BI_RGB || (compression == BI_BITFIELDS && (bits == 16 || bits == 32))) {
        // Bit fields keep their three masks between the header and the bits.
        if (compression == BI_BITFIELDS && offBits < kHeaders + 12)
            return 0;
        // A 10 by 10 picture of 24 bits has rows of 32 bytes and needs 54 + 320 = 374 bytes.
        const std::uint64_t need = offBits + DibRowBytes(std::uint64_t(width), bits) * std::uint64_t(height);
        if (need > fileSize)
            return 0;
    } else if ((compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4)) {
        // RLE rows have no fixed length, so the exact need is not known from the headers. The test
        // takes the smaller of the stated and the present body size; a stated 0 means that no size
        // was given.
        const std::uint64_t body = fileSize - offBits;
        const DWORD sizeImage = Rd32(image + 34);
        if (!RleBodyCanFill(std::uint64_t(width), std::uint64_t(height),
                            sizeImage == 0 ? body : std::min<std::uint64_t>(sizeImage, body)))
            return 0;
    } else {
        return 0;
    }
    return fileSize;
}

} // namespace vx

BOOL CRgnEx::CreateFromRegionData(const BYTE* data, std::size_t size)
{
    if (!data || size < sizeof(RGNDATAHEADER) || size > 0x7FFFFFFF)
        return FALSE;
    // The header's own sizes decide how much is used, never more than was given.
    std::vector<BYTE> copy(data, data + size);
    RGNDATAHEADER hdr;
    std::memcpy(&hdr, copy.data(), sizeof hdr);
    // Two 32-bit sizes added in 64 bits cannot wrap, so the comparison with size holds.
    const std::uint64_t used = std::uint64_t(hdr.dwSize) + hdr.nRgnSize;
    if (used > size || used < sizeof(RGNDATAHEADER))
        return FALSE;
    return CreateFromData(nullptr, int(used), reinterpret_cast<const RGNDATA*>(copy.data()));
}

BOOL CRgnEx::CreateFromResource(UINT)
{
    // Resource libraries carry strings, dialogs, menus and pictures, but no region blocks.
    return FALSE;
}

BOOL CRgnEx::CreateFromBitmap(CBitmap* bitmap, COLORREF key)
{
    std::vector<BYTE> data = BuildRegionData(bitmap, key);
    if (data.empty())
        return FALSE;
    return CreateFromData(nullptr, int(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

BOOL CRgnEx::CreateFromBitmapResource(UINT bitmapId, COLORREF key)
{
    CBitmap bitmap;
    if (!LoadResourceBitmap(bitmap, bitmapId))
        return FALSE;
    const BOOL ok = CreateFromBitmap(&bitmap, key);
    bitmap.DeleteObject();
    return ok;
}

std::unique_ptr<CRgn> CreateRegionFromBitmap(CBitmap* bitmap, COLORREF key)
{
    // Takes the same steps as CRgnEx::CreateFromBitmap, but the region is a new object owned by
    // the caller, and null stands for failure.
    std::vector<BYTE> data = BuildRegionData(bitmap, key);
    if (data.empty())
        return nullptr;
    auto rgn = std::make_unique<CRgn>();
    if (!rgn->CreateFromData(nullptr, int(data.size()), reinterpret_cast<const RGNDATA*>(data.data())))
        return nullptr;
    return rgn;
}

void GetBitmapDimension(CBitmap* bitmap, SIZE* out)
{
    if (!out)
        return;
    *out = bitmap ? SIZE(bitmap->GetBitmapDimension()) : SIZE{0, 0};
}

BYTE* CreateBmpFileImage(CBitmap* bitmap, std::size_t* size)
{
    BITMAP bm{};
    if (!bitmap || !bitmap->GetSafeHandle() || !bitmap->GetObject(sizeof bm, &bm))
        return nullptr;
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
        std::uint64_t(bm.bmWidth) * std::uint64_t(bm.bmHeight) > vx::kMaxDibPixels)
        return nullptr;
    // Monochrome bitmaps stay at 1 bit with a table of two colours, 8 bytes; the rest are written
    // as 24 bits without a table.
    const WORD bits = (bm.bmPlanes == 1 && bm.bmBitsPixel == 1) ? 1 : 24;
    const std::size_t table = bits == 1 ? 8 : 0;
    const std::size_t stride = std::size_t(vx::DibRowBytes(std::uint64_t(bm.bmWidth), bits));
    const std::size_t total = std::size_t(bm.bmHeight) * stride + table + kHeaders;
    BYTE* out = NewZeroed(total);
    if (!out)
        return nullptr;
    LONG xppm = 0, yppm = 0;
    SIZE dim{};
    GetBitmapDimension(bitmap, &dim);
    // The bitmap dimension is in tenths of a millimetre, hence 10000 to the metre: 300 pixels over
    // 254 give 11811 pixels per metre. Without a dimension both values stay 0.
    if (dim.cx >= 1 && dim.cy >= 1) {
        xppm = LONG(std::int64_t(bm.bmWidth) * 10000 / dim.cx);
        yppm = LONG(std::int64_t(bm.bmHeight) * 10000 / dim.cy);
    }
    // For a 1-bit picture GetDIBits writes two colours after the header, and a plain BITMAPINFO
    // has room for just one.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info{};
    info.h.biWidth = bm.bmWidth;
    info.h.biHeight = bm.bmHeight;
    info.h.biBitCount = bits;
    info.h.biXPelsPerMeter = xppm;
    info.h.biYPelsPerMeter = yppm;
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    if (GetDIBits(&mem, bitmap, 0, UINT(bm.bmHeight), out + kHeaders + table,
                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == 0) {
        delete[] out;
        return nullptr;
    }
    Wr16(out, BMP_SIGNATURE);
    Wr32(out + 2, DWORD(total));
    Wr32(out + 10, DWORD(kHeaders + table));
    Wr32(out + 14, DWORD(kInfoHeader));
    Wr32(out + 18, DWORD(bm.bmWidth));
    Wr32(out + 22, DWORD(bm.bmHeight));
    Wr16(out + 26, 1);
    Wr16(out + 28, bits);
    Wr32(out + 38, DWORD(xppm));
    Wr32(out + 42, DWORD(yppm));
    if (table)
        std::memcpy(out + kHeaders, info.colours, table);
    if (size)
        *size = total;
    return out;
}

// Takes over the image only on success: the old buffer is then freed and the new one returned. On
// null the caller still owns the image.
BYTE* UncompressBmpImage(BYTE* image, std::size_t size, std::size_t* outSize)
{
    const std::size_t fileSize = vx::CheckBmpImage(image, size);
    if (!fileSize)
        return nullptr;
    vx::Dib dib;
    if (dib.ReadBmpFile(image, fileSize) != vx::DibError::None)
        return nullptr;
    const ImageInfo in = ReadInfo(image);
    // The old headers are reused for the new image, so the decoded rows must have the size and
    // depth they describe.
    if (dib.Width() != in.width || dib.Height() != in.height || dib.BitCount() != in.bits)
        return nullptr;
    const std::size_t total = in.offBits + in.stride * std::size_t(in.height);
    if (dib.Bits().size() < in.stride * std::size_t(in.height))
        return nullptr;
    BYTE* out = NewZeroed(total);
    if (!out)
        return nullptr;
    std::memcpy(out, image, in.offBits);
    Wr32(out + 2, DWORD(total));
    Wr32(out + 30, BI_RGB);
    Wr32(out + 34, 0);
    std::memcpy(out + in.offBits, dib.Bits().data(), in.stride * std::size_t(in.height));
    delete[] image;
    if (outSize)
        *outSize = total;
    return out;
}

BYTE* RotateDibBy90(BYTE* image, std::size_t size, int from, int to, std::size_t* outSize)
{
    // Counts quarter turns clockwise: from 90 to 0 gives 1, from 0 to 90 gives -1. A difference
    // below 90 degrees gives 0 and so a null return.
    const long long n = (static_cast<long long>(from) - to) / 90;
    if (n == 0 || !vx::CheckBmpImage(image, size))
        return nullptr;
    if (Rd32(image + 30) != BI_RGB) {
        std::size_t plain = 0;
        BYTE* uncompressed = UncompressBmpImage(image, size, &plain);
        if (!uncompressed)
            return nullptr;
        image = uncompressed;
        size = plain;
    }
    // Whole turns (a difference of 360 degrees or more) leave the picture as it is.
    const int k = int(((n % 4) + 4) % 4);
    if (k == 0) {
        if (outSize)
            *outSize = size;
        return image;
    }
    BYTE* out = Turn(image, k, outSize);
    if (!out)
        return nullptr;
    delete[] image;
    return out;
}

BOOL RotateBitmapBy90(CBitmap& bitmap, int from, int to)
{
    if (from == to)
        return TRUE;
    std::size_t size = 0;
    BYTE* image = CreateBmpFileImage(&bitmap, &size);
    if (!image)
        return FALSE;
    BYTE* turned = RotateDibBy90(image, size, from, to, &size);
    // CreateBmpFileImage writes BI_RGB, so RotateDibBy90 has nothing to unpack, and a null return
    // leaves the image for this method to free.
    if (!turned) {
        delete[] image;
        return FALSE;
    }
    // A fresh memory DC gives a monochrome bitmap; one of the old depth keeps the depth.
    const int depth = bitmap.GetDepth();
    BITMAPINFOHEADER header;
    std::memcpy(&header, turned + kFileHeader, sizeof header);
    const BYTE* bits = turned + Rd32(turned + 10);
    // The info block starts 14 bytes into the file image; the copy puts header and colour table at
    // an aligned address.
    std::vector<BYTE> infoCopy(turned + kFileHeader, turned + Rd32(turned + 10));
    const auto* info = reinterpret_cast<const BITMAPINFO*>(infoCopy.data());
    CBitmap probe;
    probe.CreateBitmap(1, 1, 1, UINT(depth), nullptr);
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap* old = mem.SelectObject(&probe);
    CBitmap made;
    // A trial bitmap is made first. Only when that works is the old one deleted and the same
    // creation repeated into it, so a failure here leaves the caller's bitmap whole.
    BOOL ok = CreateDIBitmap(&mem, &header, CBM_INIT, bits, info, DIB_RGB_COLORS, &made);
    if (ok) {
        const CSize dim = bitmap.GetBitmapDimension();
        bitmap.DeleteObject();
        ok = CreateDIBitmap(&mem, &header, CBM_INIT, bits, info, DIB_RGB_COLORS, &bitmap);
        // An odd number of quarter turns swaps width and height, so the physical dimension is
        // swapped as well.
        if (ok && ((static_cast<long long>(from) - to) / 90) % 2 != 0)
            bitmap.SetBitmapDimension(dim.cy, dim.cx);
        else if (ok)
            bitmap.SetBitmapDimension(dim.cx, dim.cy);
    }
    mem.SelectObject(old);
    // After whole turns this is the image buffer itself, otherwise the new one, with the old
    // already freed; one delete[] is right in both cases.
    delete[] turned;
    return ok;
}
