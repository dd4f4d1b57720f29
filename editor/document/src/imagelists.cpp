// Image lists built from the bitmap strips of the resource library, and their mirrored forms
// for windows laid out right to left.
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/imagelist.h"

#include <QtGui/QImage>

namespace {

constexpr COLORREF kMaskColour = 0xC0C0C0; // RGB(192, 192, 192)

// Every cell flipped where it stands; columns past the last whole cell stay as they are.
QImage MirrorCells(const QImage& source, int cellWidth, int count)
{
    QImage out = source.copy();
    const bool indexed = source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB ||
                         source.format() == QImage::Format_Indexed8;
    for (int y = 0; y < source.height(); ++y) {
        for (int cell = 0; cell < count; ++cell) {
            const int left = cell * cellWidth;
            for (int x = 0; x < cellWidth; ++x) {
                const int from = left + x;
                const int to = left + cellWidth - 1 - x;
                if (indexed)
                    out.setPixel(to, y, uint(source.pixelIndex(from, y)));
                else
                    out.setPixel(to, y, source.pixel(from, y));
            }
        }
    }
    return out;
}

} // namespace

bool LoadImageListFromBitmap(CImageList& list, UINT bitmapId, bool mirror, int count)
{
    list.DeleteImageList();
    CBitmap bitmap;
    if (!vx::LoadBitmapResource(bitmap, bitmapId))
        return false;
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    if (count <= 0)
        count = bm.bmWidth / bm.bmHeight;
    if (count <= 0) // narrower than high: not even one square cell
        return false;
    const int cellWidth = bm.bmWidth / count;
    if (cellWidth <= 0)
        return false;
    CBitmap mirrored;
    if (mirror) {
        if (!mirrored.FromImage(MirrorCells(bitmap.ToImage(), cellWidth, count)))
            return false;
        bitmap.DeleteObject();
    }
    if (!list.Create(cellWidth, bm.bmHeight, ILC_COLOR24 | ILC_MASK, count, count))
        return false;
    if (list.Add(mirror ? &mirrored : &bitmap, kMaskColour) < 0) {
        list.DeleteImageList();
        return false;
    }
    return true;
}
