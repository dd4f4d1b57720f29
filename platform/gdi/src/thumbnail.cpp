/*
 * Fits an image into a square without changing its proportions and turns the result into BMP
 * bytes. ThumbnailRect computes the centred target, FitImageToSquare scales the image into it over
 * a white ground, and MakeThumbnailBmp hands the square to Dib.
 */
#include "vx/gdi/thumbnail.h"

#include "vx/gdi/dib.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstdint>

namespace vx {

namespace {
// The window colour behind a thumbnail.
constexpr QRgb kWindowColour = 0xFFFFFFFF;
} // namespace

RECT ThumbnailRect(int w, int h, int edge)
{
    RECT r{};
    if (w <= 0 || h <= 0)
        return r;
    if (w <= h) {
        // The product is 64-bit so large images cannot overflow it. A 100x200 image with edge 96
        // gets width 48, left 24 and right 72.
        const int width = int(std::int64_t(w) * edge / h);
        r.left = (edge - width) / 2;
        r.top = 0;
        r.right = r.left + width;
        r.bottom = edge;
    } else {
        const int height = int(std::int64_t(h) * edge / w);
        r.left = 0;
        r.top = (edge - height) / 2;
        r.right = edge;
        r.bottom = r.top + height;
    }
    return r;
}

bool FitImageToSquare(const QImage& source, int side, QImage* out)
{
    QImage square(side > 0 ? side : 0, side > 0 ? side : 0, QImage::Format_RGB32);
    square.fill(kWindowColour);
    const RECT r = ThumbnailRect(source.width(), source.height(), side);
    // Very long images can round to no thickness: 1000x1 at edge 96 has height 0, so nothing is
    // drawn.
    const bool drawn = r.right > r.left && r.bottom > r.top;
    if (drawn) {
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), source);
    }
    if (out)
        *out = square;
    return drawn;
}

std::vector<BYTE> MakeThumbnailBmp(const QImage& source, bool monochrome, int edge)
{
    QImage square;
    // The result is ignored on purpose of the output: an image that cannot be drawn still yields a
    // plain white square.
    FitImageToSquare(source, edge, &square);
    return vx::Dib::FromImage(square, monochrome ? 1 : 24).ToBmpFile();
}

} // namespace vx
