// Reads the input as a placeable metafile and, when it reads, draws it into a small image.
#include "vx/document/metafileload.h"

#include <QtGui/QImage>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<CVxMetafile> mf = PlaceableMetafileToEnhanced(data, size);
    if (!mf)
        return 0;
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    if (dc.AttachImage(&image)) {
        mf->Play(&dc, RECT{0, 0, 48, 48});
        // A mirrored and offset target takes the other mapping paths.
        mf->Play(&dc, RECT{40, 40, -8, 4});
    }
    return 0;
}
