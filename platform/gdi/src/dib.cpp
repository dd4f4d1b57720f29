/*
 * Converts device-independent bitmaps between their byte form, as a packed DIB or a BMP file, an
 * object in memory and a QImage. Both readers go through Read, which checks header, masks, colour
 * table and sizes before it allocates rows, and replaces the object's state only once everything
 * has succeeded. That state is a header, four channel masks, a palette and pixel rows, kept
 * uncompressed and bottom-up whatever the source looked like. Pixel interprets the rows through
 * the masks or the palette, and ToImage is built on it. ToPacked and ToBmpFile share Serialize,
 * which appends the parts in the order Read expects them.
 */
#include "vx/gdi/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace vx {
namespace {

// Assembles the value byte by byte, low byte first, so it works at any alignment and on any host
// byte order. Each byte is widened before the shift, which keeps a high top byte out of the sign
// bit of an int. The caller must have checked that four bytes are there.
DWORD Rd32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD Rd16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
void Put16(std::vector<BYTE>& v, WORD x) { v.push_back(BYTE(x)); v.push_back(BYTE(x >> 8)); }
void Put32(std::vector<BYTE>& v, DWORD x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(BYTE(x >> (8 * i)));
}

// True when the set bits of m form one unbroken run; zero counts as a run, so an absent alpha mask
// passes. With the trailing zeros removed a run is 2^k - 1, which shares no bit with its
// successor: 0x7C00 becomes 0x1F, and 0x1F & 0x20 is 0. A mask of 5 fails, since 5 & 6 is 4.
bool Contiguous(DWORD m)
{
    if (m == 0)
        return true;
    const DWORD shifted = m >> std::countr_zero(m);
    return (shifted & (shifted + 1)) == 0;
}

// The component of a pixel under a mask, scaled to 8 bits.
int Component(DWORD pixel, DWORD mask)
{
    // Must come before the shift is computed: countr_zero(0) is 32, and shifting a DWORD by that
    // much is undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    DWORD v = (pixel & mask) >> shift;
    // A wide channel keeps its top eight bits, so a 10-bit value loses its lowest two.
    if (width >= 8)
        return int(v >> (width - 8));
    // Spread the few bits over the whole byte so that all ones gives 255.
    DWORD out = 0;
    int filled = 0;
    // Repeats the bit pattern until at least eight bits are filled, then drops the surplus at the
    // bottom. A 5-bit 25 becomes 25 << 5 | 25 = 825 with ten bits filled, and 825 >> 2 gives 206.
    while (filled < 8) {
        out = (out << width) | v;
        filled += width;
    }
    return int(out >> (filled - 8));
}

// Writes one palette index into a row of 8 or 4 bits per pixel; 1-bit rows are not handled here.
// At 4 bits the even x is the high half of the byte, and the neighbour in the other half is
// preserved.
void SetIndex(BYTE* row, int x, int bits, unsigned index)
{
    if (bits == 8) {
        row[x] = BYTE(index);
    } else {  // 4
        BYTE& b = row[x / 2];
        if (x & 1)
            b = BYTE((b & 0xF0) | (index & 0x0F));
        else
            b = BYTE((b & 0x0F) | ((index & 0x0F) << 4));
    }
}

// RLE4/RLE8 into zero-filled bottom-up rows. Runs past the right edge are clipped; the
// picture ends at the end-of-bitmap escape, the end of the data or the top row.
void DecodeRle(const BYTE* src, std::size_t n, int bits, int width, int height, std::size_t stride,
               BYTE* dst)
{
    std::size_t i = 0;
    int x = 0;
    int y = 0;
    // Writes at the cursor and advances it. The bounds are tested here as well as in the loops
    // because a delta escape can leave x beyond the right edge, where it stays until the next end
    // of line.
    auto put = [&](unsigned index) {
        if (x < width && y < height)
            SetIndex(dst + std::size_t(y) * stride, x, bits, index);
        ++x;
    };
    // Each step needs a pair of bytes, so a lone trailing byte ends the picture. Row 0 is the
    // bottom one, and y only grows.
    while (i + 1 < n && y < height) {
        const unsigned count = src[i];
        const unsigned value = src[i + 1];
        i += 2;
        if (count > 0) {
            // An encoded run repeats one byte. For RLE4 that byte holds two alternating pixels,
            // high half first: count 3 with value 0x5A writes 5, A, 5.
            for (unsigned k = 0; k < count && x < width; ++k) {
                if (bits == 8)
                    put(value);
                else
                    put(k & 1 ? value & 0x0F : value >> 4);
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            // A delta needs two more bytes, right and up; without them decoding stops and the rows
            // written so far stand. Skipped pixels keep the zero they were filled with.
            if (i + 1 >= n)
                break;
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            // Number of data bytes before padding. Five pixels take 5 bytes in RLE8 and 3 in RLE4,
            // where an odd last pixel uses half a byte.
            const std::size_t bytes = bits == 8 ? value : (value + 1) / 2;
            if (i + bytes > n)
                break;
            for (unsigned k = 0; k < value; ++k) {
                const BYTE b = src[i + (bits == 8 ? k : k / 2)];
                if (x >= width)
                    break;
                put(bits == 8 ? b : (k & 1 ? b & 0x0F : b >> 4));
            }
            // Advances by the whole run even if the right edge cut it short, otherwise leftover
            // pixels would be read as commands. An odd byte count skips one more: 3 data bytes
            // move i by 4.
            i += bytes + (bytes & 1);
        }
    }
}

} // namespace

// Number of colour table entries the header announces. An explicit biClrUsed wins at any depth;
// zero means a full table up to 8 bits, such as 16 entries for 4 bits, and no table above that.
// The explicit count is returned unchecked, so the caller has to limit it, as Read does.
DWORD DibNumColors(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed != 0)
        return h.biClrUsed;
    if (h.biBitCount <= 8)
        return DWORD(1) << h.biBitCount;
    return 0;
}

// Makes a zero-filled picture, replacing whatever the object held. All arguments are checked
// before the first member changes, so a false return leaves the old picture intact. The palette
// matters only up to 8 bits and may be shorter than the depth allows, but not longer.
bool Dib::Create(int width, int height, int bits, const std::vector<RGBQUAD>& palette)
{
    // The signs are tested first because a negative value cast to 64 unsigned bits would turn
    // huge; the product is taken in 64 bits so that it cannot wrap.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxDibPixels)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (bits <= 8 && palette.size() > (std::size_t(1) << bits))
        return false;
    m_header = BITMAPINFOHEADER{};
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biBitCount = WORD(bits);
    std::fill(std::begin(m_masks), std::end(m_masks), 0);
    // The default layouts are 5-5-5 and 8-8-8 without alpha. Pixel decodes 16 and 32 bits through
    // the masks alone, so they must be set even for plain BI_RGB pictures.
    if (bits == 16) {
        m_masks[0] = 0x7C00;
        m_masks[1] = 0x03E0;
        m_masks[2] = 0x001F;
    } else if (bits == 32) {
        m_masks[0] = 0xFF0000;
        m_masks[1] = 0x00FF00;
        m_masks[2] = 0x0000FF;
    }
    m_palette.clear();
    if (bits <= 8) {
        m_palette = palette;
        // No palette given means an even grey ramp from black to white. At 4 bits the step is 255
        // / 15 = 17, so entry 1 is 17 and entry 15 is 255; at 1 bit the two entries are 0 and 255.
        if (m_palette.empty()) {
            const int n = 1 << bits;
            for (int i = 0; i < n; ++i) {
                const BYTE g = BYTE(i * 255 / (n - 1));
                m_palette.push_back({g, g, g, 0});
            }
        }
        // A full table is stored as 0, which DibNumColors expands again; a shorter one is stored
        // by its count, for example 10 entries at 4 bits. Since an empty palette was filled above,
        // 0 can only mean full here.
        m_header.biClrUsed = m_palette.size() == (std::size_t(1) << bits) ? 0 : DWORD(m_palette.size());
    }
    // Comes after the header is set, because Stride() takes no arguments and depends on what the
    // object holds by now.
    m_bits.assign(Stride() * std::size_t(height), 0);
    m_header.biSizeImage = DWORD(m_bits.size());
    return true;
}

void Dib::SetResolution(LONG x, LONG y)
{
    m_header.biXPelsPerMeter = x;
    m_header.biYPelsPerMeter = y;
}

// Changes how the existing 16- or 32-bit pixels are interpreted without touching their bytes. The
// colour masks must be non-zero, and all four must fit the depth, be free of overlap and each be
// one run of bits; alpha may be 0. On false nothing has changed.
bool Dib::SetMasks(DWORD r, DWORD g, DWORD b, DWORD a)
{
    if (BitCount() != 16 && BitCount() != 32)
        return false;
    const DWORD limit = BitCount() == 16 ? 0xFFFF : 0xFFFFFFFF;
    if (r == 0 || g == 0 || b == 0 || ((r | g | b | a) & ~limit) != 0)
        return false;
    if ((r & g) || (r & b) || (g & b) || ((r | g | b) & a))
        return false;
    if (!Contiguous(r) || !Contiguous(g) || !Contiguous(b) || !Contiguous(a))
        return false;
    m_masks[0] = r;
    m_masks[1] = g;
    m_masks[2] = b;
    m_masks[3] = a;
    // Makes Serialize write the three colour masks after the header; it is set even if they equal
    // the default layout.
    m_header.biCompression = BI_BITFIELDS;
    return true;
}

DibError Dib::ReadPacked(const void* data, std::size_t size, std::uint64_t maxBytes)
{
    return Read(static_cast<const BYTE*>(data), size, 0, false, maxBytes);
}

DibError Dib::ReadBmpFile(const void* data, std::size_t size, std::uint64_t maxBytes)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    if (size < sizeof(BITMAPFILEHEADER))
        return DibError::Truncated;
    if (Rd16(p) != BMP_SIGNATURE)
        return DibError::BadSignature;
    // The file counts this offset from its own start, while Read counts from the info header, so
    // the 14 bytes of the file header are taken off. An offset inside the file header becomes 0,
    // which Read refuses for files.
    const DWORD off = Rd32(p + 10);
    return Read(p + 14, size - 14, off < 14 ? 0 : off - 14, true, maxBytes);
}

// bitsOffset is counted from the start of the info header; 0 for a packed DIB, whose bits
// follow the colour table. In a file an offset below the table is refused.
DibError Dib::Read(const BYTE* p, std::size_t size, std::size_t bitsOffset, bool file, std::uint64_t maxBytes)
{
    if (file && bitsOffset == 0)
        return DibError::BadOffset;
    if (size < 4)
        return DibError::Truncated;
    const DWORD hs = Rd32(p);
    // 12 is the old core header, 40 the usual info header, 52 and 56 the same with masks appended,
    // 108 and 124 the V4 and V5 headers.
    if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 108 && hs != 124)
        return DibError::BadHeaderSize;
    if (size < hs)
        return DibError::Truncated;

    BITMAPINFOHEADER h{};
    DWORD masks[4]{};
    std::int64_t height = 0;
    bool topDown = false;
    std::size_t entrySize = 4;
    // The core header has unsigned 16-bit dimensions, so it cannot be top-down, and its colour
    // entries are three bytes without the reserved one.
    if (hs == 12) {
        h.biWidth = Rd16(p + 4);
        height = Rd16(p + 6);
        h.biPlanes = Rd16(p + 8);
        h.biBitCount = Rd16(p + 10);
        if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24)
            return DibError::BadBitCount;
        entrySize = 3;
    } else {
        h.biWidth = LONG(Rd32(p + 4));
        height = LONG(Rd32(p + 8));
        h.biPlanes = Rd16(p + 12);
        h.biBitCount = Rd16(p + 14);
        h.biCompression = Rd32(p + 16);
        h.biSizeImage = Rd32(p + 20);
        h.biXPelsPerMeter = LONG(Rd32(p + 24));
        h.biYPelsPerMeter = LONG(Rd32(p + 28));
        h.biClrUsed = Rd32(p + 32);
        h.biClrImportant = Rd32(p + 36);
        if (hs >= 52) {
            masks[0] = Rd32(p + 40);
            masks[1] = Rd32(p + 44);
            masks[2] = Rd32(p + 48);
        }
        if (hs >= 56)
            masks[3] = Rd32(p + 52);
    }
    if (h.biWidth <= 0 || height == 0)
        return DibError::BadDimensions;
    // A negative height marks rows stored from the top. Height is held in 64 bits so that even
    // -2147483648 can be negated.
    if (height < 0) {
        topDown = true;
        height = -height;
    }
    if (h.biPlanes != 1)
        return DibError::BadPlanes;
    const unsigned bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return DibError::BadBitCount;
    if (std::uint64_t(h.biWidth) * std::uint64_t(height) > kMaxDibPixels)
        return DibError::TooLarge;
    const DWORD comp = h.biCompression;
    if (comp == BI_RLE8 ? bits != 8 : comp == BI_RLE4 ? bits != 4 : comp == BI_BITFIELDS ? (bits != 16 && bits != 32) : comp != BI_RGB)
        return DibError::BadCompression;
    // Run-length data is defined bottom-up only, and DecodeRle has no way to run downwards.
    if (topDown && (comp == BI_RLE8 || comp == BI_RLE4))
        return DibError::BadCompression;

    // Colour table and masks, all counted in 64 bits against what the buffer holds.
    std::uint64_t pos = hs;
    // With a 40-byte header the three masks follow it and push the colour table back by 12 bytes.
    // Longer headers carry the masks inside and were read above.
    if (comp == BI_BITFIELDS && hs == 40) {
        if (size < pos + 12)
            return DibError::Truncated;
        masks[0] = Rd32(p + pos);
        masks[1] = Rd32(p + pos + 4);
        masks[2] = Rd32(p + pos + 8);
        pos += 12;
    }
    std::uint64_t colors = hs == 12 ? (bits <= 8 ? 1u << bits : 0) : DibNumColors(h);
    if (bits <= 8 && colors > (1u << bits))
        return DibError::BadColorCount;
    if (bits > 8 && colors > 256)
        return DibError::BadColorCount;  // a hint table for high-colour pictures, never larger
    // The count is at most 256 by now, so the sum cannot overflow. The check also guarantees pos
    // <= size, which the subtraction for avail relies on.
    if (size < pos + colors * entrySize)
        return DibError::Truncated;
    std::vector<RGBQUAD> palette;
    if (bits <= 8) {
        palette.resize(std::size_t(colors));
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const BYTE* e = p + pos + i * entrySize;
            palette[i] = {e[0], e[1], e[2], 0};
        }
    }
    // Skips the table at every depth: above 8 bits its entries are passed over and not kept.
    pos += colors * entrySize;

    if (bits == 16 || bits == 32) {
        if (comp == BI_BITFIELDS) {
            const DWORD limit = bits == 16 ? 0xFFFF : 0xFFFFFFFF;
            const DWORD r = masks[0], g = masks[1], b = masks[2], a = masks[3];
            if (r == 0 || g == 0 || b == 0 || ((r | g | b | a) & ~limit) || (r & g) || (r & b) ||
                (g & b) || ((r | g | b) & a) || !Contiguous(r) || !Contiguous(g) || !Contiguous(b) ||
                !Contiguous(a))
                return DibError::BadMasks;
        } else {
            // Only a V4/V5 header's alpha mask means something without bit fields.
            const DWORD a = hs >= 56 && bits == 32 ? masks[3] : 0;
            if (bits == 16) {
                masks[0] = 0x7C00;
                masks[1] = 0x03E0;
                masks[2] = 0x001F;
            } else {
                masks[0] = 0xFF0000;
                masks[1] = 0x00FF00;
                masks[2] = 0x0000FF;
            }
            // Alpha is accepted only as the whole top byte; any other value counts as no alpha,
            // and the picture is opaque.
            masks[3] = a == 0xFF000000u ? a : 0;
        }
    } else {
        std::fill(std::begin(masks), std::end(masks), 0);
    }

    if (file) {
        // The bits may start later than the table ends, leaving a gap, but not past the end of the
        // buffer.
        if (bitsOffset < pos || bitsOffset > size)
            return DibError::BadOffset;
        pos = bitsOffset;
    }
    const std::uint64_t stride = DibRowBytes(std::uint64_t(h.biWidth), bits);
    const std::uint64_t imageBytes = stride * std::uint64_t(height);
    const std::uint64_t avail = size - pos;
    const bool rle = comp == BI_RLE8 || comp == BI_RLE4;
    // A size of 0 in the header means the run-length data extends to the end of the buffer; a
    // stated size is cut to what is really there.
    const std::uint64_t rleBytes =
        !rle ? 0 : h.biSizeImage == 0 ? avail : std::min<std::uint64_t>(h.biSizeImage, avail);
    // A header is judged by what its data can describe before its rows are allocated: a few
    // bytes must not cost a picture of hundreds of megabytes.
    if (rle ? !RleBodyCanFill(std::uint64_t(h.biWidth), std::uint64_t(height), rleBytes) : avail < imageBytes)
        return DibError::Truncated;
    // The caller's limit applies to the decoded size, and is tested before the rows are allocated.
    if (imageBytes > maxBytes)
        return DibError::TooLarge;

    std::vector<BYTE> out;
    if (rle) {
        out.assign(std::size_t(imageBytes), 0);
        DecodeRle(p + pos, std::size_t(rleBytes), int(bits), h.biWidth, int(height), std::size_t(stride), out.data());
    } else {
        out.resize(std::size_t(imageBytes));
        // Top-down rows are mirrored so the stored picture is bottom-up like the others: with a
        // height of 3, source row 0 lands in row 2.
        if (topDown) {
            for (std::uint64_t r = 0; r < std::uint64_t(height); ++r)
                std::memcpy(out.data() + (std::uint64_t(height) - 1 - r) * stride, p + pos + r * stride,
                            std::size_t(stride));
        } else if (imageBytes) {
            std::memcpy(out.data(), p + pos, std::size_t(imageBytes));
        }
    }

    // Built anew to describe the stored rows, not the input: positive height, decoded size, and no
    // run-length compression.
    BITMAPINFOHEADER nh{};
    nh.biWidth = h.biWidth;
    nh.biHeight = LONG(height);
    nh.biBitCount = WORD(bits);
    nh.biXPelsPerMeter = h.biXPelsPerMeter;
    nh.biYPelsPerMeter = h.biYPelsPerMeter;
    nh.biSizeImage = DWORD(imageBytes);
    if (bits <= 8) {
        nh.biClrUsed = palette.size() == (std::size_t(1) << bits) ? 0 : DWORD(palette.size());
        nh.biClrImportant = std::min<DWORD>(h.biClrImportant, nh.biClrUsed);
    }
    // A V4/V5 picture keeps its masks when they differ from the plain layout.
    const bool plain = (bits == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x1F && !masks[3]) ||
                       (bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
    // The 32-bit test for the plain layout ignores alpha, so such a picture is BI_RGB while its
    // alpha mask stays in m_masks for Pixel and ToImage. A 16-bit 5-6-5 picture differs from the
    // default and stays BI_BITFIELDS.
    nh.biCompression = (bits == 16 || bits == 32) && !plain ? BI_BITFIELDS : BI_RGB;

    // The only place where Read changes the object; each error return above leaves the previous
    // picture as it was.
    m_header = nh;
    std::copy(std::begin(masks), std::end(masks), m_masks);
    m_palette = std::move(palette);
    m_bits = std::move(out);
    return DibError::None;
}

// Appends to out without clearing it, which lets ToBmpFile put its file header in front. The
// header is always the 40-byte kind, so masks, if any, go between it and the colour table.
void Dib::Serialize(std::vector<BYTE>& out) const
{
    const BITMAPINFOHEADER& h = m_header;
    Put32(out, 40);
    Put32(out, DWORD(h.biWidth));
    Put32(out, DWORD(h.biHeight));
    Put16(out, 1);
    Put16(out, h.biBitCount);
    Put32(out, h.biCompression);
    Put32(out, DWORD(m_bits.size()));
    Put32(out, DWORD(h.biXPelsPerMeter));
    Put32(out, DWORD(h.biYPelsPerMeter));
    Put32(out, h.biClrUsed);
    Put32(out, h.biClrImportant);
    if (h.biCompression == BI_BITFIELDS) {
        // The 40-byte header has no alpha mask; a picture with the usual 8-8-8 layout is
        // BI_RGB and keeps its alpha in the fourth byte.
        for (int i = 0; i < 3; ++i)
            Put32(out, m_masks[i]);
    }
    for (const RGBQUAD& q : m_palette) {
        out.push_back(q.rgbBlue);
        out.push_back(q.rgbGreen);
        out.push_back(q.rgbRed);
        out.push_back(0);
    }
    out.insert(out.end(), m_bits.begin(), m_bits.end());
}

std::vector<BYTE> Dib::ToPacked() const
{
    std::vector<BYTE> out;
    if (IsNull())
        return out;
    Serialize(out);
    return out;
}

std::vector<BYTE> Dib::ToBmpFile() const
{
    std::vector<BYTE> out;
    if (IsNull())
        return out;
    // Bytes between the info header and the pixels; it must match what Serialize writes, since the
    // offset below is derived from it. A full 8-bit palette gives 1024, so the pixels start at 14
    // + 40 + 1024 = 1078.
    const std::size_t table = m_palette.size() * 4 + (m_header.biCompression == BI_BITFIELDS ? 12 : 0);
    const std::size_t total = 14 + 40 + table + m_bits.size();
    out.reserve(total);
    Put16(out, BMP_SIGNATURE);
    Put32(out, DWORD(total));
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, DWORD(14 + 40 + table));
    Serialize(out);
    return out;
}

// Takes y from the top and flips it to the stored bottom-up row. Coordinates outside the picture
// and a null picture give 0, which is fully transparent, while an index beyond a short palette
// gives opaque black.
QRgb Dib::Pixel(int x, int y) const
{
    if (IsNull() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    const BYTE* row = Row(Height() - 1 - y);
    const int bits = BitCount();
    auto fromPalette = [&](unsigned i) -> QRgb {
        if (i >= m_palette.size())
            return qRgb(0, 0, 0);
        return qRgb(m_palette[i].rgbRed, m_palette[i].rgbGreen, m_palette[i].rgbBlue);
    };
    switch (bits) {
    case 1:
        // The leftmost pixel is the highest bit: x = 0 shifts by 7 and x = 7 by 0.
        return fromPalette((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
        return fromPalette(x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
    case 8:
        return fromPalette(row[x]);
    case 24: {
        const BYTE* q = row + std::size_t(x) * 3;
        return qRgb(q[2], q[1], q[0]);
    }
    case 16:
    case 32: {
        const DWORD v = bits == 16 ? Rd16(row + std::size_t(x) * 2) : Rd32(row + std::size_t(x) * 4);
        // Without an alpha mask the pixel is opaque, whatever its spare bits hold.
        const int a = m_masks[3] ? Component(v, m_masks[3]) : 255;
        return qRgba(Component(v, m_masks[0]), Component(v, m_masks[1]), Component(v, m_masks[2]), a);
    }
    default:
        return 0;
    }
}

QImage Dib::ToImage() const
{
    if (IsNull())
        return {};
    QImage img(Width(), Height(), m_masks[3] ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull())
        return {};
    for (int y = 0; y < Height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < Width(); ++x)
            line[x] = Pixel(x, y);
    }
    // Zero or negative means no usable resolution, and the image keeps the one Qt gave it.
    if (m_header.biXPelsPerMeter > 0)
        img.setDotsPerMeterX(m_header.biXPelsPerMeter);
    if (m_header.biYPelsPerMeter > 0)
        img.setDotsPerMeterY(m_header.biYPelsPerMeter);
    return img;
}

// Converts in two stages: Qt brings the source to 8-bit indices or to ARGB32, then the loop packs
// those pixels into the rows Create has zeroed. With bits 0 the depth follows the source: 1 or 8
// for indexed images, 32 with an alpha channel, otherwise 24. A failure returns a Dib without a
// picture.
Dib Dib::FromImage(const QImage& source, int bits)
{
    Dib d;
    if (source.isNull())
        return d;
    if (bits == 0) {
        if (source.depth() == 1)
            bits = 1;
        else if (source.format() == QImage::Format_Indexed8)
            bits = 8;
        else
            bits = source.hasAlphaChannel() ? 32 : 24;
    }
    QImage img;
    std::vector<RGBQUAD> palette;
    if (bits <= 8) {
        QList<QRgb> table;
        const int maxColors = 1 << bits;
        if (source.format() == QImage::Format_Indexed8 || source.depth() == 1) {
            table = source.colorTable();
        }
        if (bits == 1) {
            img = source.convertToFormat(QImage::Format_Indexed8,
                                          table.size() == 2 ? table : QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
        } else if (!table.isEmpty() && table.size() <= maxColors) {
            // A source table that fits the depth is kept, so indices and colours survive
            // unchanged.
            img = source.convertToFormat(QImage::Format_Indexed8, table);
        } else if (bits == 8) {
            img = source.convertToFormat(QImage::Format_Indexed8);
        } else {
            // The sixteen colours of the classic VGA palette.
            static const QRgb vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
            QList<QRgb> t;
            // The literals have no alpha, so it is added to make the entries opaque.
            for (QRgb c : vga)
                t.append(c | 0xFF000000u);
            img = source.convertToFormat(QImage::Format_Indexed8, t);
        }
        // More colours than the depth can index would not fit Create's palette limit or the packed
        // pixels.
        if (img.isNull() || img.colorCount() > maxColors)
            return d;
        for (QRgb c : img.colorTable())
            palette.push_back({BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
    } else {
        // ARGB32 gives one QRgb per pixel with alpha not premultiplied, which the cast in the loop
        // below depends on.
        img = source.convertToFormat(QImage::Format_ARGB32);
    }
    if (!d.Create(img.width(), img.height(), bits, palette))
        return Dib{};
    // The alpha mask is set only if the source has alpha; it also decides below whether the fourth
    // byte is written as alpha or as 0.
    if (bits == 32 && source.hasAlphaChannel()) {
        d.m_masks[0] = 0xFF0000;
        d.m_masks[1] = 0xFF00;
        d.m_masks[2] = 0xFF;
        d.m_masks[3] = 0xFF000000u;
    } else if (bits == 32) {
        d.m_masks[0] = 0xFF0000;
        d.m_masks[1] = 0xFF00;
        d.m_masks[2] = 0xFF;
    } else if (bits == 16) {
        d.m_masks[0] = 0x7C00;
        d.m_masks[1] = 0x03E0;
        d.m_masks[2] = 0x1F;
    }
    for (int y = 0; y < img.height(); ++y) {
        // QImage counts rows from the top, the Dib from the bottom.
        BYTE* row = d.Row(img.height() - 1 - y);
        const uchar* src = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            if (bits <= 8) {
                const unsigned i = src[x];
                if (bits == 8)
                    row[x] = BYTE(i);
                else if (bits == 4)
                    SetIndex(row, x, 4, i);
                else if (i & 1)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                continue;
            }
            const QRgb c = reinterpret_cast<const QRgb*>(src)[x];
            if (bits == 24) {
                row[x * 3] = BYTE(qBlue(c));
                row[x * 3 + 1] = BYTE(qGreen(c));
                row[x * 3 + 2] = BYTE(qRed(c));
            } else if (bits == 16) {
                // Keeps the top five bits of each channel. A red of 200 becomes 25, stored as
                // 0x6400, and Pixel later reads it back as 206.
                const WORD v = WORD((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3));
                row[x * 2] = BYTE(v);
                row[x * 2 + 1] = BYTE(v >> 8);
            } else {
                row[x * 4] = BYTE(qBlue(c));
                row[x * 4 + 1] = BYTE(qGreen(c));
                row[x * 4 + 2] = BYTE(qRed(c));
                row[x * 4 + 3] = d.m_masks[3] ? BYTE(qAlpha(c)) : 0;
            }
        }
    }
    const int dx = source.dotsPerMeterX();
    const int dy = source.dotsPerMeterY();
    d.SetResolution(dx > 0 ? dx : 0, dy > 0 ? dy : 0);
    return d;
}

} // namespace vx
