/*
 * Computes the filled triangles at the ends of lines and polylines and draws them in the pen's
 * colour. The constructor reads the pen selected in the device context, whose width sets the head
 * lengths. One of the two Compute methods then fills the triangles, their lengths and the end
 * points for the line itself, and DrawHeads paints from that stored state, so it has to come after
 * them.
 */
#include "vx/objects/arrowhead.h"

#include "vx/gdi/dc.h"

#include <algorithm>
#include <cmath>

namespace {

// The angle between a head's side and its axis; its tangent is taken as it comes out, not as 2.
constexpr double kHeadAngle = 1.1070614094444444;

struct Dir {
    double x = 0, y = 1;
    bool same = false;
};

Dir Direction(POINT from, POINT to)
{
    Dir d;
    // Tested first because the division by the length below would otherwise be by zero.
    if (from.x == to.x && from.y == to.y) {
        // Placed as if the second point lay straight below the first.
        d.same = true;
        return d;
    }
    if (from.x == to.x) {
        d.x = 0;
        d.y = to.y > from.y ? 1 : -1;
        return d;
    }
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    const double len = std::hypot(dx, dy);
    d.x = dx / len;
    d.y = dy / len;
    return d;
}

// Apex at the end point, the two base corners length along the unit vector (ux, uy) into the line.
void Head(POINT apex, double ux, double uy, int length, POINT out[3])
{
    // The half base is perpendicular to the axis, about half the length: a head of 50 on a line
    // going straight down from (0, 0) gets the corners (25, 50) and (-25, 50).
    const double half = length / std::tan(kHeadAngle);
    const int ax = int(length * ux), ay = int(length * uy);
    const int bx = int(half * -uy), by = int(half * ux);
    out[0] = apex;
    out[1] = POINT{apex.x + ax - bx, apex.y + ay - by};
    out[2] = POINT{apex.x + ax + bx, apex.y + ay + by};
}

// Moves a head so that its centroid lies on its apex.
void CentreOnApex(POINT head[3])
{
    // The offsets are taken from the apex, so large coordinates don't enter the sums. With corners
    // 50 below the apex, sy is 100 / 3 = 33 and the head moves up by 33.
    const int sx = ((head[1].x - head[0].x) + (head[2].x - head[0].x)) / 3;
    const int sy = ((head[1].y - head[0].y) + (head[2].y - head[0].y)) / 3;
    for (int i = 0; i < 3; ++i) {
        head[i].x -= sx;
        head[i].y -= sy;
    }
}

POINT Average(const POINT* p, int n)
{
    long long x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        x += p[i].x;
        y += p[i].y;
    }
    return POINT{int(x / n), int(y / n)};
}

} // namespace

int LineEndHeadLength(int kind, int penWidth)
{
    // Whole quarters of the pen width count: width 10 gives q = 2 and lengths 39, 51 and 64, while
    // widths below 4 give the bare 30, 40 and 50.
    const int q = penWidth / 4;
    switch (kind) {
    case VX_LINEEND_ARROW_SMALL: return int(4.5 * q + 30);
    case VX_LINEEND_ARROW_MEDIUM: return int(5.5 * q + 40);
    case VX_LINEEND_ARROW_LARGE: return 7 * q + 50;
    default: return 0;
    }
}

int ArrowHeadLength(int beginKind, int endKind, int penWidth)
{
    return std::max(LineEndHeadLength(beginKind, penWidth), LineEndHeadLength(endKind, penWidth));
}

CDrawArrow::CDrawArrow(CDC* dc)
{
    // Stays in force without a device context or pen, and DrawHeads then draws nothing.
    m_pen.lopnStyle = PS_NULL;
    if (CPen* pen = dc ? dc->GetCurrentPen() : nullptr)
        pen->GetLogPen(&m_pen);
    m_penWidth = int(m_pen.lopnWidth.x);
    m_brush = LOGBRUSH{BS_SOLID, m_pen.lopnColor, 0};
}

void CDrawArrow::ComputeLineHeads(CDC*, POINT first, POINT second, int beginKind, int endKind)
{
    m_beginLength = LineEndHeadLength(beginKind, m_penWidth);
    m_endLength = LineEndHeadLength(endKind, m_penWidth);
    const Dir d = Direction(first, second);
    Head(first, d.x, d.y, m_beginLength, m_begin);
    Head(second, -d.x, -d.y, m_endLength, m_end);
    m_lineFrom = first;
    m_lineTo = second;
    if (d.same)
        return;
    // The line stops at nine tenths of the head, 45 of 50, so it still overlaps the base but its
    // thick end doesn't cover the tip.
    m_lineFrom.x += int(0.9 * m_beginLength * d.x);
    m_lineFrom.y += int(0.9 * m_beginLength * d.y);
    m_lineTo.x -= int(0.9 * m_endLength * d.x);
    m_lineTo.y -= int(0.9 * m_endLength * d.y);
}

void CDrawArrow::ComputePolylineHeads(CDC*, const POINT* points, int count, int beginKind, int endKind)
{
    if (!points || count < 2)
        return;
    m_beginLength = LineEndHeadLength(beginKind, m_penWidth);
    m_endLength = LineEndHeadLength(endKind, m_penWidth);
    // The direction at each end follows up to three of the next points.
    const int lead = std::min(count - 1, 3);
    const POINT first = points[0], last = points[count - 1];
    // With two points the average is simply the other point; with five, both ends use points 1 to
    // 3.
    const Dir b = Direction(first, Average(points + 1, lead));
    Head(first, b.x, b.y, m_beginLength, m_begin);
    CentreOnApex(m_begin);
    const Dir e = Direction(Average(points + count - 1 - lead, lead), last);
    Head(last, -e.x, -e.y, m_endLength, m_end);
    CentreOnApex(m_end);
    m_lineFrom = first;
    m_lineTo = last;
}

void CDrawArrow::DrawHeads(CDC* dc)
{
    if (!dc || (m_pen.lopnStyle & PS_STYLE_MASK) == UINT(PS_NULL))
        return;
    CBrush brush;
    if (!brush.CreateSolidBrush(m_pen.lopnColor))
        return;
    // Without an outline the triangles keep their computed size.
    CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
    CBrush* oldBrush = dc->SelectObject(&brush);
    if (m_beginLength > 0)
        dc->Polygon(m_begin, 3);
    if (m_endLength > 0)
        dc->Polygon(m_end, 3);
    // The local brush must leave the device context before it is destroyed on return.
    dc->SelectObject(oldBrush);
    if (oldPen)
        dc->SelectObject(static_cast<CPen*>(oldPen));
}
