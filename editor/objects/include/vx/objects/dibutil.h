// Packed BMP images (a whole BMP file in one new[] buffer: file header, 40-byte info header at
// 14, colour table or masks at 54, bits where the file header says) and packed DIBs (the same
// without the file header): size arithmetic, headers, palettes, format changes and banded
// drawing. Buffers that come from outside are passed with their length and checked before any
// field is trusted; a routine that returns a new buffer returns it from new[] and leaves its
// input alone unless it says so.
#pragma once
#include "vx/base/types.h"

#include <cstddef>
#include <memory>
#include <vector>

struct BITMAPINFOHEADER;
struct RGBQUAD;
class CDC;
class CBitmap;
class CPalette;

constexpr std::size_t kBmpFileHeaderBytes = 14;
constexpr std::size_t kBmpHeadersBytes = 54;

// Whether the buffer begins "BM".
bool IsBmpImage(const BYTE* bmp, std::size_t size);
// The info header (offset 14), colour table (offset 54) and bits (the file header's offset) of a
// packed BMP; null for a null buffer.
BITMAPINFOHEADER* BmpInfoHeader(BYTE* bmp);
const BITMAPINFOHEADER* BmpInfoHeader(const BYTE* bmp);
RGBQUAD* BmpColorTable(BYTE* bmp);
BYTE* BmpBits(BYTE* bmp);
// One bit per pixel and one plane.
bool IsMonochromeBmp(const BYTE* bmp, std::size_t size);
// "BM" and either uncompressed or not 32 bits per pixel.
bool IsAcceptableBmp(const BYTE* bmp, std::size_t size);

// (bits x width + 31) / 32 x 4.
DWORD DibRowStride(LONG width, WORD bits);
// Row bytes x |height|.
DWORD DibImageBytes(const BITMAPINFOHEADER& h);
// Palette entries: biClrUsed when set; else 2^bits up to 8 bits; else 0 (a core header: by its
// own bit count).
DWORD DibPaletteEntries(const BYTE* dib, std::size_t size);
// Colour-table entries a drawing call reads: biClrUsed, else 2, 16 or 256 for 1, 4 or 8 bits.
DWORD DibDrawColors(const BITMAPINFOHEADER& h);
// Colour-table bytes of a file: 4 x biClrUsed; else 4 x 2^bits for 1, 4, 8 bits; else 12 for
// BI_BITFIELDS; else 0.
DWORD DibFileColorTableBytes(const BITMAPINFOHEADER& h);
// Colour-table bytes of a packed DIB: 3 x entries for a core header, else 4 x entries, plus 12
// for BI_BITFIELDS.
DWORD DibColorTableBytes(const BYTE* dib, std::size_t size);
// 54 + colour-table bytes + image bytes.
DWORD BmpFileSizeFor(const BITMAPINFOHEADER& h);
// Rows of 24-bit pixels: (3 x width + 3) truncated to a multiple of 4.
constexpr DWORD Row24Stride(LONG width) { return DWORD((LONG(width) + 1) * 3 / 4 * 4); }

// Zeroes the 54 bytes and writes the file and info headers of a plain 24-bit width x height
// image (biSizeImage = its image bytes).
void InitBmp24Header(LONG width, LONG height, BYTE* out54);
// The 14-byte file header for a packed DIB (DIB at dib, its length size); false when the DIB's
// header does not hold.
bool MakeBmpFileHeader(const BYTE* dib, std::size_t size, BYTE* out14);
void ColorRefToRgbQuad(COLORREF color, RGBQUAD* out);
// Writes the image with the length its file header gives, through a temporary file renamed over
// the old one; FALSE when the length does not fit the buffer or the file cannot be written.
BOOL WriteBmpFile(const BYTE* bmp, std::size_t size, LPCTSTR path);
// A new copy of len bytes (null when either is null or 0); frees src with delete[] when asked,
// also when the copy fails.
BYTE* CopyBuffer(BYTE* src, std::size_t len, bool freeSource);

// A zeroed packed DIB of a 40-byte header (plus the three masks for BI_BITFIELDS) and room for
// the bits: 16 bits (width made even), 24 bits (row bytes) or 32 bits (width x 4) per row. Null
// for fewer than 16 bits or an RLE compression. 16-bit BI_BITFIELDS gets 0xF800, 0x07E0, 0x001F.
BYTE* CreateDibHeader(LONG width, LONG height, WORD bits, DWORD compression, std::size_t* size = nullptr);

// Palettes (the caller owns them).
std::unique_ptr<CPalette> CreatePaletteFromColorTable(const RGBQUAD* table, int count);
// 256 entries: red 32 x (n mod 8), green 32 x ((n / 8) mod 8), blue 64 x (n / 64).
std::unique_ptr<CPalette> CreateHalftonePalette();
// The palette of a packed DIB: its colour table (biClrUsed is set to the count used); for 24
// bits the 256 most frequent RGB565 cells; for 16 and 32 bits the same after the masks. Null for
// a core header, a header that does not hold, or a depth without table.
std::unique_ptr<CPalette> CreateDibPalette(BYTE* dib, std::size_t size);
// The same for pixels already known good: the most frequent 256 cells of RGB565 colours of a
// 24-bit DIB's rows (W pixels, stride bytes apart). Fills 256 entries.
void OptimalPalette24(const BYTE* bits, LONG width, LONG height, DWORD stride, RGBQUAD* out256);
// Whether a mask is one run of set bits (0 passes).
bool AreMaskBitsContiguous(DWORD mask);

// A screen-compatible bitmap made from a packed DIB (palette selected for the call when given).
BOOL CreateDdbFromDib(const BYTE* dib, std::size_t size, CPalette* palette, CBitmap* out);
// A new packed DIB of the bitmap's pixels in the given depth (0: the bitmap's own) and
// compression (BI_RGB, BI_BITFIELDS, BI_RLE8 with 8 bits, BI_RLE4 with 4 bits; run-length
// output has biSizeImage set to its code bytes); null on failure.
BYTE* CreateDibFromDdb(CBitmap* bitmap, DWORD compression, WORD bits, CPalette* palette,
                       std::size_t* size = nullptr);
// Between depths of 16 bits and more, uncompressed: a new packed DIB, null for other requests.
BYTE* ConvertDibViaSections(const BYTE* dib, std::size_t size, DWORD compression, WORD bits,
                            std::size_t* outSize = nullptr);
// The requests of the format table (bits 0 keeps the depth): a new packed DIB and the source
// freed (delete[]), or null and the source kept.
BYTE* ChangeDibFormat(BYTE* dib, std::size_t size, WORD bits, DWORD compression, std::size_t* outSize = nullptr);
// The run-length codes of bottom-up rows of 8-bit (BI_RLE8) or 4-bit (BI_RLE4) indices, stride
// bytes apart. Runs of three or more equal pixels are coded runs (at most 255); other pixels go
// in absolute runs of 3 to 255, padded to an even byte count, and one or two such pixels as runs.
// Every row ends with an end of line, the picture with an end of bitmap after it. Empty for
// other depths or sizes.
std::vector<BYTE> EncodeDibRle(const BYTE* rows, LONG width, LONG height, DWORD stride, WORD bits);
// A new 24-bit packed BMP of any readable BMP; null on failure.
BYTE* ConvertBmpTo24Bit(const BYTE* bmp, std::size_t size, std::size_t* outSize = nullptr);
// A new 24-bit packed BMP of a plain 16- or 32-bit one. The given file header is rewritten to bits
// at 54 (file size less the gap); null on failure.
BYTE* ConvertHighColorBmpTo24Bit(BYTE* bmp, std::size_t size, std::size_t* outSize = nullptr);

// Draws the BMP into rect's size from the DC's origin in bands of 100 rows, 10 rows overlapping.
// FALSE when the bitmap has no width or height (or does not hold), else TRUE.
BOOL DrawDibInBands(CDC* dc, const RECT& rect, const BYTE* bmp, std::size_t size, CPalette* palette);
// The screen has 8 bits per pixel and one plane.
bool IsPaletteDisplay();
