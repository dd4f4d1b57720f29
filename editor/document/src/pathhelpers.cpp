/*
 * Adds a rounded rectangle to a GDI+ path, starting on the left edge and running counterclockwise
 * on screen.
 */
#include "vx/document/pathhelpers.h"

#include "vx/document/vxhelpers.h"
#include "vx/gdi/gdiobj.h"

using namespace Gdiplus;

Status AddRoundRectPath(int x, int y, int w, int h, float r, GraphicsPath* path)
{
    if (!path)
        return InvalidParameter;
    // AddArc takes the box of the full circle, hence d = 2 * r. Keep r within half the shorter
    // side, or the straight edges run backwards.
    const REAL fx = REAL(x), fy = REAL(y), right = REAL(x + w), bottom = REAL(y + h), d = 2 * r;
    path->AddLine(fx, fy + r, fx, bottom - r);
    path->AddArc(fx, bottom - d, d, d, 180.0f, -90.0f);
    path->AddLine(fx + r, bottom, right - r, bottom);
    path->AddArc(right - d, bottom - d, d, d, 90.0f, -90.0f);
    path->AddLine(right, bottom - r, right, fy + r);
    path->AddArc(right - d, fy, d, d, 0.0f, -90.0f);
    path->AddLine(right - r, fy, fx + r, fy);
    return path->AddArc(fx, fy, d, d, -90.0f, -90.0f);
}

Status AddRoundRectPathFromRect(const RECT& rect, float radius, GraphicsPath* path)
{
    return AddRoundRectPath(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, radius, path);
}

