// What the picture tests of the frame share: a tolerant comparison of two pictures and the
// reference pictures kept in the tests' data folder.
#pragma once
#include "vx/testing/testpaths.h"

#include <QtGui/QImage>

#include <cstdlib>
#include <string>

namespace frametest {

// Compares within a tolerance per channel; the share of pixels that differ.
inline double DifferingShare(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++differing;
        }
    return double(differing) / (a.width() * a.height());
}

// A reference picture of the data folder, in the format the controls render.
inline QImage Reference(const char* name)
{
    return QImage(QString::fromStdString(std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/" + name))
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace frametest
