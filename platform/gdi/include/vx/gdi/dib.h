// Device-independent bitmaps: the classic header structures with their byte layout, the size
// rules, and vx::Dib, a checked in-memory DIB that reads every depth and compression of packed
// DIBs and BMP files and writes them back byte for byte.
#pragma once

#include "vx/base/types.h"
#include "vx/gdi/gdiobj.h"

#include <QtGui/QImage>

#include <cstdint>
#include <limits>
#include <vector>

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr DWORD BI_JPEG = 4;
constexpr DWORD BI_PNG = 5;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

constexpr WORD BMP_SIGNATURE = 0x4D42;  // "BM"

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType = BMP_SIGNATURE;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};
#pragma pack(pop)

struct BITMAPCOREHEADER {
    DWORD bcSize = 12;
    WORD bcWidth = 0;
    WORD bcHeight = 0;
    WORD bcPlanes = 1;
    WORD bcBitCount = 0;
};

struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct CIEXYZ {
    LONG ciexyzX = 0;
    LONG ciexyzY = 0;
    LONG ciexyzZ = 0;
};
struct CIEXYZTRIPLE {
    CIEXYZ ciexyzRed;
    CIEXYZ ciexyzGreen;
    CIEXYZ ciexyzBlue;
};

struct BITMAPV4HEADER {
    DWORD bV4Size = 108;
    LONG bV4Width = 0;
    LONG bV4Height = 0;
    WORD bV4Planes = 1;
    WORD bV4BitCount = 0;
    DWORD bV4V4Compression = BI_RGB;
    DWORD bV4SizeImage = 0;
    LONG bV4XPelsPerMeter = 0;
    LONG bV4YPelsPerMeter = 0;
    DWORD bV4ClrUsed = 0;
    DWORD bV4ClrImportant = 0;
    DWORD bV4RedMask = 0;
    DWORD bV4GreenMask = 0;
    DWORD bV4BlueMask = 0;
    DWORD bV4AlphaMask = 0;
    DWORD bV4CSType = 0;
    CIEXYZTRIPLE bV4Endpoints;
    DWORD bV4GammaRed = 0;
    DWORD bV4GammaGreen = 0;
    DWORD bV4GammaBlue = 0;
};

struct BITMAPV5HEADER {
    DWORD bV5Size = 124;
    LONG bV5Width = 0;
    LONG bV5Height = 0;
    WORD bV5Planes = 1;
    WORD bV5BitCount = 0;
    DWORD bV5Compression = BI_RGB;
    DWORD bV5SizeImage = 0;
    LONG bV5XPelsPerMeter = 0;
    LONG bV5YPelsPerMeter = 0;
    DWORD bV5ClrUsed = 0;
    DWORD bV5ClrImportant = 0;
    DWORD bV5RedMask = 0;
    DWORD bV5GreenMask = 0;
    DWORD bV5BlueMask = 0;
    DWORD bV5AlphaMask = 0;
    DWORD bV5CSType = 0;
    CIEXYZTRIPLE bV5Endpoints;
    DWORD bV5GammaRed = 0;
    DWORD bV5GammaGreen = 0;
    DWORD bV5GammaBlue = 0;
    DWORD bV5Intent = 0;
    DWORD bV5ProfileData = 0;
    DWORD bV5ProfileSize = 0;
    DWORD bV5Reserved = 0;
};

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
struct RGBTRIPLE {
    BYTE rgbtBlue = 0;
    BYTE rgbtGreen = 0;
    BYTE rgbtRed = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// What GetObject gives for a DIB section.
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3]{};
    void* dshSection = nullptr;
    DWORD dsOffset = 0;
};

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPV4HEADER) == 108);
static_assert(sizeof(BITMAPV5HEADER) == 124);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(RGBTRIPLE) == 3);

namespace vx {

// Why a DIB was refused.
enum class DibError {
    None,
    Truncated,       // the buffer ends before the header, table or bits it announces
    BadSignature,    // a BMP file that does not start with "BM"
    BadHeaderSize,   // not a 12, 40, 52, 56, 108 or 124 byte header
    BadDimensions,   // width not positive, height zero
    BadPlanes,
    BadBitCount,
    BadCompression,  // unknown, or not allowed with the bit count or a top-down image
    BadColorCount,   // more colours than the bit count can index
    BadMasks,        // zero, overlapping or broken bit-field masks
    BadOffset,       // the bits offset points inside the headers or past the end
    TooLarge,        // beyond kMaxDibPixels, or more decoded bytes than the caller allows
};

// The largest picture we accept: 256 megapixels.
constexpr std::uint64_t kMaxDibPixels = 256ull * 1024 * 1024;

// Bytes in one row: bits x width rounded up to whole 32-bit words.
constexpr std::uint64_t DibRowBytes(std::uint64_t width, unsigned bits)
{
    return (width * bits + 31) / 32 * 4;
}

// Whether an RLE body of `bytes` bytes can reach every column and row of a width x height
// picture. A two-byte code moves at most 255 pixels along a row (a run; an absolute run or a
// delta needs more bytes for as many); only escapes move up: an end of line (two bytes) one row,
// a delta (four bytes) at most 255 rows.
constexpr bool RleBodyCanFill(std::uint64_t width, std::uint64_t height, std::uint64_t bytes)
{
    const std::uint64_t columns = 255 * (bytes / 2);
    const std::uint64_t rowsUp = 255 * (bytes / 4) + (bytes % 4 >= 2 ? 1 : 0);
    return width <= columns && height <= rowsUp + 1;
}

// No limit on the decoded bytes of a read beyond kMaxDibPixels.
constexpr std::uint64_t kAnyDibBytes = std::numeric_limits<std::uint64_t>::max();

// Palette entries: biClrUsed when set, else 2^bits up to 8 bits, else 0.
DWORD DibNumColors(const BITMAPINFOHEADER& h);

// Whether a 40-byte BITMAPINFO's header (with its masks for BI_BITFIELDS) is sound, judged
// before its colour table or bits are read.
bool DibHeaderHolds(const BITMAPINFO* info);

// A packed DIB from a 40-byte BITMAPINFO and bits laid out as its header says (the classic
// calls trust the caller's buffer to be that large); empty when the header is unusable.
std::vector<BYTE> PackDib(const BITMAPINFO* info, const void* bits);

// An uncompressed DIB in memory. Rows are kept bottom-up, each padded to 4 bytes, in the bit
// count they were read with; RLE input is expanded to 4 or 8 bits and a top-down or core-header
// input is turned into the usual form.
class Dib {
public:
    Dib() = default;

    // A zero-filled picture; 1, 4 and 8 bits take the palette given (or a grey ramp), 16 bits
    // are 5-5-5.
    bool Create(int width, int height, int bits, const std::vector<RGBQUAD>& palette = {});

    // A BITMAPINFO (any header size) followed by the colour table and the bits. Before any row is
    // allocated, uncompressed bits must hold every row and an RLE body must be able to reach them
    // (RleBodyCanFill), else Truncated; decoded rows of more than maxBytes give TooLarge.
    DibError ReadPacked(const void* data, std::size_t size, std::uint64_t maxBytes = kAnyDibBytes);
    // A whole BMP file; the bits are where the file header says.
    DibError ReadBmpFile(const void* data, std::size_t size, std::uint64_t maxBytes = kAnyDibBytes);

    // The forms we write: a 40-byte header, the masks for BI_BITFIELDS, the palette and the
    // rows; biSizeImage filled, resolution kept, biClrUsed 0 for a full palette.
    std::vector<BYTE> ToPacked() const;
    std::vector<BYTE> ToBmpFile() const;

    // RGB32, or ARGB32 when the picture carries an alpha mask.
    QImage ToImage() const;
    // bits 0 picks 1 for a mono image, 8 for an indexed one, 32 with alpha, else 24.
    static Dib FromImage(const QImage& image, int bits = 0);

    bool IsNull() const { return m_header.biWidth == 0; }
    int Width() const { return m_header.biWidth; }
    int Height() const { return m_header.biHeight; }
    int BitCount() const { return m_header.biBitCount; }
    const BITMAPINFOHEADER& Header() const { return m_header; }
    void SetResolution(LONG xPelsPerMeter, LONG yPelsPerMeter);
    const std::vector<RGBQUAD>& Palette() const { return m_palette; }
    std::vector<RGBQUAD>& Palette() { return m_palette; }
    // Red, green, blue and alpha masks (16 and 32 bits).
    const DWORD* Masks() const { return m_masks; }
    bool SetMasks(DWORD red, DWORD green, DWORD blue, DWORD alpha = 0);
    std::size_t Stride() const { return std::size_t(DibRowBytes(DWORD(Width()), BitCount())); }
    // Row 0 is the bottom line.
    BYTE* Row(int fromBottom) { return m_bits.data() + std::size_t(fromBottom) * Stride(); }
    const BYTE* Row(int fromBottom) const { return m_bits.data() + std::size_t(fromBottom) * Stride(); }
    const std::vector<BYTE>& Bits() const { return m_bits; }
    std::vector<BYTE>& Bits() { return m_bits; }
    // The colour at (x, y), y counted from the top.
    QRgb Pixel(int x, int y) const;

private:
    DibError Read(const BYTE* p, std::size_t size, std::size_t bitsOffset, bool file, std::uint64_t maxBytes);
    void Serialize(std::vector<BYTE>& out) const;

    BITMAPINFOHEADER m_header{};
    std::vector<RGBQUAD> m_palette;
    DWORD m_masks[4]{};  // red, green, blue, alpha
    std::vector<BYTE> m_bits;
};

} // namespace vx

class CDC;
class CBitmap;

// The bitmap's pixels as a DIB in the format info's header asks (1, 4, 8, 16, 24 or 32 bits,
// BI_RGB; a negative height asks for top-down rows). Without bits only the header is filled:
// with biBitCount 0 the bitmap's own depth and size. Returns the rows copied, 0 on failure.
// The DC may be null; for 1, 4 and 8 bits a palette selected into it (other than the stock
// default) becomes the colour table and each pixel takes its nearest entry.
int GetDIBits(CDC* dc, CBitmap* bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// Writes `lines` bottom-up rows starting at row `start` from the bottom; a top-down DIB only
// whole. Returns the rows written.
int SetDIBits(CDC* dc, CBitmap* bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// A bitmap of the header's size in the DC's format (the depth of the bitmap selected into a
// memory DC, so a fresh memory DC gives a monochrome one; 32 bits without a DC or bitmap),
// filled from the bits with CBM_INIT.
BOOL CreateDIBitmap(CDC* dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                    const BITMAPINFO* info, UINT usage, CBitmap* out);

// DIBs straight to a DC, through the DC's blit code (the raster operation, clipping and
// stretch as StretchBlt has them). The source rectangle is in DIB pixels with y counted from
// the bottom line for a bottom-up DIB and from the top for a top-down one; negative extents
// mirror. The header must be a 40-byte one; a header that does not hold is refused before
// any bits are read. Return the scan lines copied (0 on failure).
int StretchDIBits(CDC* dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// bits holds `lines` scan lines starting at line `start` of the DIB (a top-down DIB only whole);
// the w x h source rectangle at (xSrc, ySrc) is copied unscaled to (xDest, yDest), logical units.
int SetDIBitsToDevice(CDC* dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// A bitmap of 1, 4, 8, 16, 24 or 32 bits (BI_RGB; 16 and 32 also BI_BITFIELDS with the three
// masks after the header) whose DIB bits the caller writes through *bits (laid out as the header
// says, zero at first; a negative height gives top-down rows). 1, 4 and 8 bits take the colour
// table that follows the header (biClrUsed entries, or all when 0). The bits belong to the
// bitmap and go with it. They are read into the bitmap's pixels when it is selected into a DC,
// and what was drawn into it is written back to them when it leaves the DC (another bitmap
// selected, DeleteDC, the DC destroyed): write the bits while the bitmap is in no DC. A 1-bit
// section draws as a monochrome bitmap (index 1 white, index 0 black); drawing into a 4- or
// 8-bit one keeps the nearest table colour. The section and offset arguments must be null and 0.
BOOL CreateDIBSection(CDC* dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                      DWORD offset, CBitmap* out);

// The colour table of the DIB section selected into the DC (1, 4 and 8 bits). Set changes the
// colours that the indices in the bits stand for. Return the entries read or written.
UINT GetDIBColorTable(CDC* dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(CDC* dc, UINT start, UINT count, const RGBQUAD* colors);

namespace vx {
// The two halves of the DIB-section rule; nothing for other bitmaps.
void SyncDibSectionToImage(CBitmap* bitmap);
void SyncDibSectionToBits(CBitmap* bitmap);
// The GetObject description of a DIB section; false for other bitmaps.
bool GetDibSectionInfo(const CBitmap* bitmap, DIBSECTION* out);
}  // namespace vx
