// Drawings checked against reference pictures: an image at 300 dpi to draw into, and the
// reference of the tests' data folder (VX_WRITE_REFERENCE=1 writes it from the drawing first).
#pragma once
#include "vx/gdi/dc.h"
#include "vx/testing/testpaths.h"

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdlib>
#include <string>

namespace objtest {

// A white image of width x height model units (720 to the inch) at 300 dpi, drawn by draw(dc).
template <class F>
QImage DrawAt300Dpi(int width, int height, F draw, bool printing = false)
{
    QImage image(width * 300 / 720, height * 300 / 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    if (!dc.AttachImage(&image, 300, 300)) {
        ADD_FAILURE() << "no DC on the image";
        return QImage();
    }
    if (printing)
        dc.SetPrinting(TRUE);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(300, 300);
    draw(dc);
    dc.DeleteDC();
    return image;
}

// The reference picture data/<name>, null (and the test failed) when it cannot be read.
inline QImage ReferenceImage(const std::string& name, const QImage& drawn)
{
    const std::string path = std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/" + name;
    if (std::getenv("VX_WRITE_REFERENCE"))
        drawn.save(QString::fromStdString(path));
    QImage ref(QString::fromStdString(path));
    if (ref.isNull())
        ADD_FAILURE() << "no reference " << path;
    return ref;
}

} // namespace objtest
