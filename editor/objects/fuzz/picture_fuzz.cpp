// Reads the input as a BMP image through the picture routines (palette, effects, photo
// correction, monochrome conversion, format changes, paste normalising) and as an OLE-object
// field of a picture column.
#include "vx/objects/dibutil.h"
#include "vx/objects/imgeffect.h"
#include "vx/objects/imgimport.h"
#include "vx/objects/monoconv.h"
#include "vx/objects/piccolumn.h"

#include "vx/gdi/gdiobj.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Gives each routine its own heap block of the input's length, so one that writes in place leaves
// the fuzzer's const buffer unchanged.
std::unique_ptr<BYTE[]> Copy(const uint8_t* data, size_t size)
{
    std::unique_ptr<BYTE[]> p(new BYTE[size ? size : 1]);
    if (size)
        std::memcpy(p.get(), data, size);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)vx::ReadBitmapFromOleBytes(data, size);
    // The OLE reader above gets input of any length. From here on, 54 bytes cover the 14-byte file
    // header and 40-byte info header, and keep the size - 14 and size - 2 offsets below in range.
    if (size < 54 || size > (1u << 20))
        return 0;
    {
        auto work = Copy(data, size);
        ApplyColorEffect(work.get(), size, VX_EFFECT_SEPIA, 20, 1.5);
    }
    if (size > 14) {
        auto dib = Copy(data + 14, size - 14);
        (void)CreateDibPalette(dib.get(), size - 14);
    }
    MonoOptions options;
    // The last byte drives both options: 6 gives kind 2 with a nonzero edge.
    options.operationKind = data[size - 1] & 3;
    options.ditherEdge = data[size - 1] & 4;
    // release() hands the copy over, so it is not freed here.
    std::unique_ptr<BYTE[]> mono(ConvertToMonochrome(Copy(data, size).release(), size, true, &options));
    std::size_t n = 0;
    std::unique_ptr<BYTE[]> wide(ConvertBmpTo24Bit(data, size, &n));
    if (wide) {
        PhotoParams params;
        // Reduces the byte to presets 0 to 8; 200 gives 2.
        InitPhotoParams(data[size - 2] % 9, &params);
        std::unique_ptr<BYTE[]> fixed(PhotoCorrect(wide.get(), n, params, false));
        // The rectangle starts outside the picture, at -1, -1.
        std::unique_ptr<BYTE[]> cut(CropDibToBmp(wide.get(), n, RECT{-1, -1, 5, 5}));
    }
    std::unique_ptr<BYTE[]> pasted(NormalizeDib(Copy(data, size).release(), size));
    return 0;
}
