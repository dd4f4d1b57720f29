// Objects drawn for the drawing tests: into a white picture, logical units mapped as told.
#pragma once
#include "vx/gdi/dc.h"

#include <QtGui/QImage>
#include <QtGui/QRgb>

#include <gtest/gtest.h>

#include <algorithm>

namespace texttest {

// Makes image width by height white pixels and draws obj on it (flags 0), windowExt logical
// units to viewportExt pixels. Call through ASSERT_NO_FATAL_FAILURE.
template <class Obj>
void DrawOnWhite(Obj& obj, QImage& image, int width, int height, SIZE windowExt, SIZE viewportExt)
{
    image = QImage(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(int(windowExt.cx), int(windowExt.cy));
    dc.SetViewportExt(int(viewportExt.cx), int(viewportExt.cy));
    obj.Draw(&dc, 0);
    dc.DeleteDC();
}

// The box of the ink (pixels darker than mid grey) within the rows and columns of area; a null
// rectangle without ink.
inline QRect InkBounds(const QImage& image, const QRect& area)
{
    const QRect within = area & image.rect();
    int left = within.right() + 1, right = -1, top = within.bottom() + 1, bottom = -1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace texttest
