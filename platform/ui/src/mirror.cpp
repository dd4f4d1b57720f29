// Bitmaps, icons and image lists mirrored left to right for windows laid out right to left:
// the editor's and the label library's lists and drag images share them.
#include "vx/ui/mirror.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/imagelist.h"

#include <QtGui/QImage>

bool MirrorBitmap(CDC*, CBitmap& out, const CBitmap& source)
{
    const QImage image = source.ToImage();
    if (image.width() == 0 || image.height() == 0)
        return false;
    out.DeleteObject();
    // Mirrored in 32 bits (the padding of packed rows is not pixel data), then back to the
    // source's own format.
    const QImage flipped = image.convertToFormat(QImage::Format_RGB32).mirrored(true, false);
    return out.FromImage(flipped.convertToFormat(image.format())) != FALSE;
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
