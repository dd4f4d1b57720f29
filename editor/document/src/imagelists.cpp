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

int MirrorIcon(CDC* referenceDC, HICON& out, HICON source)
{
    out = nullptr;
    const QImage picture = vx::IconImage(source);
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return 0;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // The mask keeps the transparency as grey (white where nothing is drawn), so partly
    // transparent edges survive the flip.
    QImage maskImage(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const int clear = 255 - qAlpha(argb.pixel(x, y));
            maskImage.setPixel(x, y, qRgb(clear, clear, clear));
        }
    CBitmap colour, mask, colourFlipped, maskFlipped;
    if (!colour.FromImage(argb.convertToFormat(QImage::Format_RGB32)) || !mask.FromImage(maskImage))
        return 0;
    if (!MirrorBitmap(referenceDC, colourFlipped, colour) || !MirrorBitmap(referenceDC, maskFlipped, mask))
        return 0;
    const QImage c = colourFlipped.ToImage().convertToFormat(QImage::Format_RGB32);
    const QImage m = maskFlipped.ToImage().convertToFormat(QImage::Format_RGB32);
    QImage result(argb.size(), QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = c.pixel(x, y);
            result.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), 255 - qRed(m.pixel(x, y))));
        }
    out = vx::CreateIconFromImage(result);
    return out ? 1 : 0;
}

int MirrorImageList(CDC* referenceDC, CImageList& out, const CImageList& source)
{
    out.DeleteImageList();
    int cx = 0, cy = 0;
    if (!vx::IsImageList(source.GetSafeHandle()) || !source.GetIconSize(&cx, &cy))
        return 0;
    const int count = source.GetImageCount();
    if (!out.Create(cx, cy, ILC_COLOR32 | ILC_MASK, count, count > 0 ? count : 1))
        return 0;
    out.SetBkColor(source.GetBkColor());
    // Last to first: the mirrored strip reads in reverse order.
    for (int i = count - 1; i >= 0; --i) {
        HICON icon = source.ExtractIcon(i);
        HICON flipped = nullptr;
        const bool ok = icon && MirrorIcon(referenceDC, flipped, icon) && out.Add(flipped) >= 0;
        if (icon)
            DestroyIcon(icon);
        if (flipped)
            DestroyIcon(flipped);
        if (!ok) {
            out.DeleteImageList();
            return 0;
        }
    }
    return 1;
}
