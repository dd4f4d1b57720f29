/*
 * Turns labels into pictures: a label's objects are rendered into a bitmap object that can be
 * stored in place of the object list, and BMP images are reduced to black and white or written to
 * disk.
 */
#include "vx/document/labelpicture.h"

#include "vx/base/fsutil.h"
#include "vx/document/dibhelp.h"
#include "vx/document/lblfile.h"
#include "vx/document/libreg.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dib.h"
#include "vx/object/archive.h"
#include "vx/objects/bitmapobj.h"

#include <memory>
#include <string_view>

namespace vx {

BOOL RenderIntoPicture(CVxDoc* doc, CBitmapObj* picture, CVxObjList* list, int resolution, UINT flags)
{
    if (!doc || !picture)
        return FALSE;
    RECT rect{};
    std::unique_ptr<CBitmap> bitmap(CreateLabelBitmap(doc, list, resolution, flags, &rect));
    if (!bitmap)
        return FALSE;
    return picture->SetFromBitmap(bitmap.get(), rect, 0);
}

void SerializeLabelAsPicture(CArchive& ar, CVxDoc* doc, CVxObjList* list)
{
    if (!list)
        return;
    // The picture takes the place of the whole list. If rendering fails, control falls through and
    // the objects themselves are stored.
    if (ar.IsStoring() && doc) {
        auto picture = std::make_unique<CBitmapObj>();
        if (RenderIntoPicture(doc, picture.get(), list, 0, 0)) {
            picture->SetDocument(doc);
            CVxObjList one;
            one.AddTail(picture.get());
            LblSerializeObjectList(ar, one);
            // The list only borrows the picture, which the unique_ptr deletes, so it is emptied
            // before both go out of scope.
            one.RemoveAll();
            return;
        }
    }
    if (ar.IsStoring())
        CVxObj::BroadcastStateQuery(list, VxQuery::ConvertLegacy);
    LblSerializeObjectList(ar, *list);
    CVxObj::BroadcastStateQuery(list, ar.IsStoring() ? VxQuery::RestoreAfterWrite : VxQuery::ConvertLegacy);
}

std::vector<BYTE> ConvertBmpImageTo1Bit(const BYTE* image, std::size_t size)
{
    const std::size_t held = CheckBmpImage(image, size);
    if (!held)
        return {};
    Dib source;
    if (source.ReadBmpFile(image, held) != DibError::None || source.IsNull())
        return {};
    const int width = source.Width();
    // A negative height marks a top-down bitmap; the new one is created with the positive value.
    const int height = source.Height() < 0 ? -source.Height() : source.Height();
    Dib mono;
    if (!mono.Create(width, height, 1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}))
        return {};
    mono.SetResolution(source.Header().biXPelsPerMeter, source.Header().biYPelsPerMeter);
    for (int y = 0; y < height; ++y) {
        // Row numbers run against y: with a height of 10, y = 0 writes row 9.
        BYTE* row = mono.Row(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const QRgb c = source.Pixel(x, y);
            // The weights add up to 1000, so the result stays within 0 to 255. Pure green gives
            // 149 and turns white, pure red gives 76 and stays black.
            const int luminance = (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (luminance >= 128)
                row[x >> 3] = BYTE(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    return mono.ToBmpFile();
}

BOOL WritePictureFile(LPCTSTR path, const std::vector<BYTE>& bytes)
{
    if (!path || !*path || bytes.empty())
        return FALSE;
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return WriteFileAtomically(NativePath(path), data) ? TRUE : FALSE;
}

} // namespace vx
