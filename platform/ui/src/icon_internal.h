// The handle behind HICON and HCURSOR: a cursor shape, or an icon's picture.
#pragma once
#include <QtGui/QCursor>
#include <QtGui/QImage>

struct HICON__ {
    QCursor cursor;
    QImage image;       // icons: ARGB32, masked-out pixels transparent
    bool owned = false; // made for a caller, who destroys it
};
