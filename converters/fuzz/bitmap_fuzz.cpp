// Bitmap files of any bytes through the loader, the rotation and the image transfer body.
#include "lcx/bitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lcx::MonoBitmap picture;
    if (!picture.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    // Keep the work per input small: the loader already bounds the pixel count.
    if (static_cast<long long>(picture.Width()) * picture.Height() > (1 << 20))
        return 0;
    const lcx::ModelInfo& m = *lcx::FindModel("LcxZN70");
    lcx::Tq3File file(m);
    lcx::WriteImageTransferBody(m, picture, file);
    picture.RotateLeft();
    return 0;
}
