// Window regions made from bitmaps, and conversions of in-memory BMP images (a whole BMP file
// in one new[] allocation): from a bitmap, RLE to plain rows, quarter-turn rotations.
#pragma once
#include "vx/base/types.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/region.h"

#include <cstddef>
#include <memory>

// A region of a window shaped from a bitmap or from region data of the resource library.
class CRgnEx : public CRgn {
public:
    CRgnEx() = default;
    // The resource library holds no region resources: answers FALSE for a missing one.
    BOOL CreateFromResource(UINT id);
    // Region data as the "Region" resource holds it (header, then rectangles).
    BOOL CreateFromRegionData(const BYTE* data, std::size_t size);
    BOOL CreateFromBitmap(CBitmap* bitmap, COLORREF key);
    BOOL CreateFromBitmapResource(UINT bitmapId, COLORREF key);
};

// The pixels of the bitmap that are not the key colour, as one rectangle per run of a row;
// null for a null bitmap or one that cannot be read.
std::unique_ptr<CRgn> CreateRegionFromBitmap(CBitmap* bitmap, COLORREF key);

// The bitmap's stored size in 0.1 mm.
void GetBitmapDimension(CBitmap* bitmap, SIZE* out);

// A new BMP image of the bitmap (1 bit for a monochrome bitmap, else 24); null when the bitmap
// cannot be read. size receives its byte count.
BYTE* CreateBmpFileImage(CBitmap* bitmap, std::size_t* size = nullptr);

// The sizes of a BMP image are checked against the allocation the caller holds (size bytes)
// before anything is read. Functions that return a new image free the input with delete[];
// on failure the input stays with the caller.

// A new image with plain rows for an RLE image; null on failure (the input kept).
BYTE* UncompressBmpImage(BYTE* image, std::size_t size, std::size_t* outSize = nullptr);

// Turns the image by (from - to) / 90 quarter turns (toward zero): null for no turn (image
// left alone) or on failure; the input itself when the turn is whole; else a new image (the
// input freed). A compressed input is first made plain (and freed once that succeeded).
BYTE* RotateDibBy90(BYTE* image, std::size_t size, int from, int to, std::size_t* outSize = nullptr);

// Replaces the bitmap by its turned copy; TRUE also when from equals to.
BOOL RotateBitmapBy90(CBitmap& bitmap, int from, int to);

namespace vx {
// The byte count a BMP image announces once its headers were found sound for size bytes;
// 0 for an image that does not hold (bad signature, header, depth, bits past the end, or an RLE
// body too short to reach the size the header declares).
std::size_t CheckBmpImage(const BYTE* image, std::size_t size);
} // namespace vx
