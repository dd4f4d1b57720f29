/*
 * Draws lines, polygons, rectangles and ellipses with dash patterns scaled to the pen width, by
 * building the dashes as a path and stroking it with a solid geometric pen. The constructor takes
 * style, width and color from the pen selected in the DC, so that pen must be in place beforehand.
 * For a dashed closed shape the interior is filled first with a null pen; then DashWalker cuts the
 * outline into dashes between BeginPath and EndPath, and StrokeWith strokes them. Pens that are
 * too thin or not dashed are mostly left to the DC's own drawing calls, with special treatment for
 * some printers' lines.
 */
#include "vx/objects/dashline.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The thinnest pen that is dashed by our patterns: a quarter point.
const int kDashMinWidth = MulDiv(10, 1, 4);

// Curve points stay in floating point through repeated splits and are rounded when a piece is
// drawn, so that rounding errors don't add up.
struct PointD {
    double x = 0, y = 0;
};

double Dist(PointD a, PointD b) { return std::hypot(b.x - a.x, b.y - a.y); }
POINT Round(PointD p) { return POINT{int(std::lround(p.x)), int(std::lround(p.y))}; }

struct Bezier {
    PointD p[4];
    // de Casteljau at t: this becomes the first part, the result the rest.
    Bezier SplitAt(double t)
    {
        auto lerp = [t](PointD a, PointD b) { return PointD{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
        const PointD a = lerp(p[0], p[1]), b = lerp(p[1], p[2]), c = lerp(p[2], p[3]);
        const PointD d = lerp(a, b), e = lerp(b, c), f = lerp(d, e);
        // Built before p[1] to p[3] are overwritten, as it still needs the old end point. Both
        // parts share f and so meet exactly: x values 0, 10, 20, 30 split at 0.5 give 0, 5, 10, 15
        // and 15, 20, 25, 30.
        Bezier rest{{f, e, c, p[3]}};
        p[1] = a;
        p[2] = d;
        p[3] = f;
        return rest;
    }
    // The control polygon is never shorter than the curve and the chord never longer, so their
    // difference tells how flat the piece is.
    double Polygon() const { return Dist(p[0], p[1]) + Dist(p[1], p[2]) + Dist(p[2], p[3]); }
    double Chord() const { return Dist(p[0], p[3]); }
};

// The parameter search for a wanted length: flat pieces are measured by their control polygon.
struct LengthSearch {
    // The length to find, in the units of the points; length and t say how far the search has come
    // along the curve.
    double wanted = 0;
    double length = 0;
    double t = 0;
    // Set when the wanted length is reached or the search can't get any finer. If it is still
    // false after Walk, the curve is shorter than wanted and length holds its whole measure.
    bool done = false;

    // Halves the curve, first half before second, and adds up pieces from the start until the
    // wanted length is reached. Take a straight, evenly spaced curve of 100 with 25 wanted: 100
    // and 50 are too long and get split, then the piece of 25 fits, giving t = 0.25.
    void Walk(const Bezier& b, int depth)
    {
        if (done)
            return;
        const double poly = b.Polygon();
        const bool flat = poly - b.Chord() < 0.5 || depth > 24;
        // A flat piece is taken whole if it fits within half a unit; one that is too long is split
        // further, flat or not.
        if (flat && length + poly <= wanted + 0.5) {
            length += poly;
            // A piece at depth n covers 1/2^n of the parameter range, so one at depth 2 adds 0.25.
            t += std::ldexp(1.0, -depth);
            if (std::fabs(wanted - length) < 0.5)
                done = true;
            return;
        }
        // At this depth a piece that still doesn't fit is vanishingly small, so the search settles
        // for the t reached before it. This also bounds the recursion.
        if (flat && depth > 24) {
            done = true;
            return;
        }
        Bezier first = b;
        const Bezier second = first.SplitAt(0.5);
        Walk(first, depth + 1);
        if (!done)
            Walk(second, depth + 1);
    }
};

// Walks lines and curves through a pattern, putting the dashes into the DC (moves for gaps).
// Even elements are dashes.
class DashWalker {
public:
    DashWalker(CDC* dc, std::vector<int> pattern) : m_dc(dc), m_pattern(std::move(pattern))
    {
        // An element must be at least 1: LineTo switches when the count comes down to exactly 0,
        // and an element that began at 0 would step past it.
        for (int& v : m_pattern)
            v = std::max(v, 1);
    }

    // Restarts the pattern at the beginning of its first dash. LineTo and BezierTo don't, so the
    // pattern runs on over corners until the next MoveTo.
    void MoveTo(POINT p)
    {
        m_index = 0;
        m_left = m_pattern.empty() ? 0 : m_pattern[0];
        m_pos = p;
        m_dc->MoveTo(p);
    }

    // Counts the pattern in steps along the longer axis, so a dash on a diagonal comes out longer
    // than its number. With pattern 6, 2 a level line from 0 to 10 draws 0 to 6, skips to 8 and
    // draws to 10; the 4 units left of that dash go to the next line.
    void LineTo(POINT to)
    {
        if (m_pattern.empty()) {
            m_dc->LineTo(to);
            m_pos = to;
            return;
        }
        const int dx = to.x - m_pos.x, dy = to.y - m_pos.y;
        const int ax = std::abs(dx), ay = std::abs(dy);
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const int steps = std::max(ax, ay);
        POINT p = m_pos;
        int err = 0;
        bool switchedLast = false;
        for (int i = 1; i <= steps; ++i) {
            // Integer stepping along the major axis.
            if (ax >= ay) {
                p.x += sx;
                err += ay;
                // Takes a step on the shorter axis when the error reaches half of the longer one.
                // After all steps p is exactly at the end point.
                if (2 * err >= ax) {
                    p.y += sy;
                    err -= ax;
                }
            } else {
                p.y += sy;
                err += ax;
                if (2 * err >= ay) {
                    p.x += sx;
                    err -= ay;
                }
            }
            switchedLast = false;
            if (--m_left == 0) {
                Next();
                // Next has already moved on, so being in a dash here means that a gap has just
                // ended and the dash starts at p; otherwise a dash has just ended and is drawn up
                // to p.
                if (InDash())
                    m_dc->MoveTo(p);
                else
                    m_dc->LineTo(p);
                switchedLast = i == steps;
            }
        }
        // Draws the unfinished dash up to the end. This is left out if the last step switched
        // elements, since p is the end point and was dealt with there, and for a line of no
        // length.
        if (!switchedLast && InDash() && steps > 0)
            m_dc->LineTo(to);
        m_pos = to;
    }

    // Cuts the curve where the current element ends, emits the first part as dash or gap and goes
    // on with the rest. An empty pattern gives the whole curve in one piece.
    void BezierTo(PointD c1, PointD c2, PointD end)
    {
        const PointD start{double(m_pos.x), double(m_pos.y)};
        if (m_pattern.empty()) {
            Curve(Bezier{{start, c1, c2, end}});
            return;
        }
        Bezier rest{{start, c1, c2, end}};
        // The limit ends the loop even if the cuts should stop advancing along the curve.
        for (int guard = 0; guard < 100000; ++guard) {
            LengthSearch s;
            s.wanted = m_left;
            s.Walk(rest, 0);
            if (!s.done || s.t >= 1.0) {
                // The curve ends inside the element.
                Emit(rest);
                // The rest of the element carries over to the next line or curve: 12 units left
                // and a remaining curve of 5 leave 7. It stays at least 1, as LineTo needs.
                m_left = std::max(1, m_left - int(std::lround(s.length)));
                // The element ends together with the curve, so the next one begins right at the
                // end point.
                if (s.done && s.t >= 1.0) {
                    Next();
                    Switch();
                }
                return;
            }
            Bezier first = rest;
            rest = first.SplitAt(s.t);
            Emit(first);
            Next();
            Switch();
        }
    }

private:
    bool InDash() const { return m_index % 2 == 0; }
    // Dashes have even indexes, so a pattern needs an even number of elements; with an odd number,
    // dash would follow dash at the wrap. DashPattern returns pairs.
    void Next()
    {
        m_index = (m_index + 1) % int(m_pattern.size());
        m_left = m_pattern[size_t(m_index)];
    }
    // After entering a gap nothing more is drawn until the next dash starts at the position.
    void Switch()
    {
        if (InDash())
            m_dc->MoveTo(m_pos);
    }
    // A gap just moves the position along, rounded in the same way as a drawn piece.
    void Emit(const Bezier& b)
    {
        if (InDash()) {
            Curve(b);
        } else {
            m_pos = Round(b.p[3]);
            m_dc->MoveTo(m_pos);
        }
    }
    // Each drawn piece of a curve is a figure of its own, so that nothing joins it to the
    // dash before across a gap.
    void Curve(const Bezier& b)
    {
        // Starts at the rounded end of the piece before, not at b.p[0], so that neighboring pieces
        // meet on the same point.
        const POINT pts[4] = {m_pos, Round(b.p[1]), Round(b.p[2]), Round(b.p[3])};
        m_dc->PolyBezier(pts, 4);
        m_pos = pts[3];
        // PolyBezier neither uses nor updates the current position, so it is set here for a LineTo
        // that may follow.
        m_dc->MoveTo(m_pos);
    }

    CDC* m_dc;
    std::vector<int> m_pattern;
    int m_index = 0;
    // Units left in the current element, at least 1 between calls while there is a pattern.
    int m_left = 0;
    POINT m_pos{};
};

enum { kShapeRect, kShapeRoundRect, kShapeEllipse, kShapePolygon };

} // namespace

// Without a DC or a selected pen, the style stays PS_NULL. The brush carries the pen's color into
// the geometric pens made later. The compensation and the thin line are worked out for a printing
// DC, after the early return for others.
CDrawDashLine::CDrawDashLine(CDC* dc, BYTE beginKind, BYTE endKind, UINT drawFlags, CVxDoc* doc)
{
    m_roundEnds = (beginKind == 1 || endKind == 1) ? TRUE : FALSE;
    LOGPEN pen{};
    pen.lopnStyle = PS_NULL;
    if (CPen* selected = dc ? dc->GetCurrentPen() : nullptr)
        selected->GetLogPen(&pen);
    m_penStyle = int(pen.lopnStyle & PS_STYLE_MASK);
    m_penWidth = int(pen.lopnWidth.x);
    m_penColor = pen.lopnColor;
    m_brush = LOGBRUSH{BS_SOLID, m_penColor, 0};
    if (!dc || !dc->IsPrinting())
        return;
    if ((drawFlags & 0x800) && (drawFlags & 0x100000) && doc && m_penStyle != PS_NULL) {
        const CLayoutPage* page = doc->GetActivePage();
        const bool portrait = page && page->m_sheet.m_orientation == 1;
        // A value of 2 makes upright strokes one unit wider. It takes a portrait page, a pen of
        // exactly 5 and both draw flags.
        m_compensation = (portrait && m_penWidth == 5) ? 2 : 0;
    }
    if (drawFlags & 0x200) {
        const CSize ext = dc->GetViewportExt();
        const int v = std::abs(int(ext.cx));
        if (std::abs(int(ext.cy)) == v && v >= 200 && v <= 224) {
            SIZE w{m_penWidth, m_penWidth};
            dc->LPtoDP(&w);
            // Set if the pen comes to at most one device unit in either direction; DrawRect then
            // draws in device units.
            m_thinLine = std::min(std::abs(int(w.cx)), std::abs(int(w.cy))) <= 1 ? TRUE : FALSE;
        }
    }
}

CDrawDashLine::~CDrawDashLine() = default;

// Gives dash and gap lengths in turn, starting with a dash. For width 5, flat ends give a dash of
// 30, a dot of 10 and gaps of 10. Round ends give 20, 2 and 20; as the caps add half a width at
// both ends, these look like 25, 7 and 15. Other styles give an empty pattern, which DashWalker
// draws unbroken.
std::vector<int> CDrawDashLine::DashPattern(int penStyle, int w, bool roundEnds)
{
    const int D = roundEnds ? 4 * w : 6 * w;
    const int d = roundEnds ? 2 : 2 * w;
    const int G = roundEnds ? 4 * w : 2 * w;
    switch (penStyle) {
    case PS_DASH: return {D, G};
    case PS_DOT: return {d, G};
    case PS_DASHDOT: return {D, G, d, G};
    case PS_DASHDOTDOT: return {D, G, d, G, d, G};
    default: return {};
    }
}

// Four Bezier quarters that start at the middle of the left side and pass the top, the right and
// the bottom; the last point repeats the first. Quarter q uses points 3q to 3q + 3.
void CDrawDashLine::EllipseBezierPoints(const RECT& r, POINT out[13])
{
    const int cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    // The usual circle factor of 0.5523 applies to the radius; half of it is used here because it
    // multiplies the full width. A width of 100 gives 27 after truncation.
    const int kx = int((r.right - r.left) * 0.2761423749154), ky = int((r.bottom - r.top) * 0.2761423749154);
    const POINT pts[13] = {{r.left, cy},       {r.left, cy - ky},   {cx - kx, r.top},    {cx, r.top},
                           {cx + kx, r.top},   {r.right, cy - ky},  {r.right, cy},       {r.right, cy + ky},
                           {cx + kx, r.bottom}, {cx, r.bottom},     {cx - kx, r.bottom}, {r.left, cy + ky},
                           {r.left, cy}};
    std::copy(pts, pts + 13, out);
}

// The four dashed styles have consecutive values. MulDiv rounds the limit of 2.5 up to 3, so a pen
// of width 2 is left to the DC.
bool CDrawDashLine::Dashed() const
{
    return m_penStyle >= PS_DASH && m_penStyle <= PS_DASHDOTDOT && m_penWidth >= kDashMinWidth;
}

// Expects a finished path in the DC and uses it up. If the pen can't be made, the path is dropped,
// so that it doesn't linger in the DC.
void CDrawDashLine::StrokeWith(CDC* dc, int width, bool roundEnds, DWORD join)
{
    CPen pen;
    const DWORD style = DWORD(PS_GEOMETRIC | PS_SOLID) | (roundEnds ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT) | join;
    if (!pen.ExtCreatePen(style, DWORD(std::max(width, 0)), &m_brush)) {
        dc->AbortPath();
        return;
    }
    CPen* old = dc->SelectObject(&pen);
    dc->StrokePath();
    // The old pen goes back in before the local one is destroyed.
    dc->SelectObject(old);
}

// The center line for a stroke that stays within the rectangle. An odd width puts the larger half
// on the right and bottom: with width 5, 0 to 100 becomes 2 to 97.
RECT CDrawDashLine::InnerRect(const RECT& rect) const
{
    CRect r(rect);
    r.NormalizeRect();
    const int half = m_penWidth / 2;
    return RECT{r.left + half, r.top + half, r.right - (m_penWidth - half), r.bottom - (m_penWidth - half)};
}

// Fills the shape with the DC's current brush and draws no outline. It has to run before
// BeginPath, or the shape would become part of the path to be stroked.
void CDrawDashLine::FillWithNullPen(CDC* dc, int shape, const RECT& r, int cw, int ch, const POINT* pts, int count)
{
    CGdiObject* old = dc->SelectStockObject(NULL_PEN);
    switch (shape) {
    case kShapeRect: dc->Rectangle(&r); break;
    case kShapeRoundRect: dc->RoundRect(r.left, r.top, r.right, r.bottom, cw, ch); break;
    case kShapeEllipse: dc->Ellipse(&r); break;
    default: dc->Polygon(pts, count); break;
    }
    if (old)
        dc->SelectObject(static_cast<CPen*>(old));
}

void CDrawDashLine::DrawLine(CDC* dc, POINT from, POINT to)
{
    if (!dc)
        return;
    // Steep means at least twice as high as wide: 10 across and 20 down counts, 10 and 19 doesn't.
    const bool steep = std::abs(to.y - from.y) >= 2 * std::abs(to.x - from.x);
    const int width = m_penWidth + ((m_compensation == 2 && steep) ? 1 : 0);
    if (Dashed()) {
        dc->BeginPath();
        DashWalker walker(dc, DashPattern(m_penStyle, m_penWidth, m_roundEnds));
        walker.MoveTo(from);
        walker.LineTo(to);
        dc->EndPath();
        StrokeWith(dc, width, m_roundEnds, PS_JOIN_MITER);
    } else if (m_penWidth >= kDashMinWidth && m_penStyle != PS_NULL) {
        // A solid pen of enough width is stroked as a path too, so that it gets the chosen line
        // ends. Thinner and null pens use the DC's pen as it is.
        dc->BeginPath();
        dc->MoveTo(from);
        dc->LineTo(to);
        dc->EndPath();
        StrokeWith(dc, width, m_roundEnds, PS_JOIN_MITER);
    } else {
        dc->MoveTo(from);
        dc->LineTo(to);
    }
}

void CDrawDashLine::DrawPolyline(CDC* dc, const POINT* points, int count)
{
    if (!dc || !points || count < 2)
        return;
    // Makes a geometric pen of the same style for the chosen ends. No join is named, which means
    // round, as PS_JOIN_ROUND is 0; the dashed way below asks for the same.
    if (!Dashed()) {
        CPen pen;
        const DWORD style = DWORD(PS_GEOMETRIC | m_penStyle) | (m_roundEnds ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT);
        if (!pen.ExtCreatePen(style, DWORD(std::max(m_penWidth, 0)), &m_brush))
            return;
        CPen* old = dc->SelectObject(&pen);
        dc->Polyline(points, count);
        dc->SelectObject(old);
        return;
    }
    dc->BeginPath();
    DashWalker walker(dc, DashPattern(m_penStyle, m_penWidth, m_roundEnds));
    walker.MoveTo(points[0]);
    for (int i = 1; i < count; ++i)
        walker.LineTo(points[i]);
    dc->EndPath();
    StrokeWith(dc, m_penWidth, m_roundEnds, PS_JOIN_ROUND);
}

void CDrawDashLine::DrawPolygon(CDC* dc, const POINT* points, int count)
{
    if (!dc || !points || count < 2)
        return;
    if (!Dashed()) {
        dc->Polygon(points, count);
        return;
    }
    FillWithNullPen(dc, kShapePolygon, RECT{}, 0, 0, points, count);
    dc->BeginPath();
    DashWalker walker(dc, DashPattern(m_penStyle, m_penWidth, false));
    walker.MoveTo(points[0]);
    for (int i = 1; i < count; ++i)
        walker.LineTo(points[i]);
    // With two points the closing line would run back over the first one and fill its gaps.
    if (count > 2)
        walker.LineTo(points[0]);
    dc->EndPath();
    StrokeWith(dc, m_penWidth, false, PS_JOIN_MITER);
}

// Tries the dashed way first, then the compensated and the thin one; whatever is left goes to the
// DC's own Rectangle.
void CDrawDashLine::DrawRect(CDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    CRect outer(rect);
    outer.NormalizeRect();
    if (Dashed()) {
        FillWithNullPen(dc, kShapeRect, outer, 0, 0, nullptr, 0);
        const RECT in = InnerRect(outer);
        // One open path round the rectangle, so that the pattern runs on across the corners.
        dc->BeginPath();
        DashWalker walker(dc, DashPattern(m_penStyle, m_penWidth, false));
        // The path starts and ends at the bottom left, where it has no join. With m_plainStroke
        // both ends run on to the outer edge, so that they cover that corner together.
        walker.MoveTo(POINT{m_plainStroke ? outer.left : in.left, in.bottom});
        walker.LineTo(POINT{in.right, in.bottom});
        walker.LineTo(POINT{in.right, in.top});
        walker.LineTo(POINT{in.left, in.top});
        walker.LineTo(POINT{in.left, m_plainStroke ? outer.bottom : in.bottom});
        dc->EndPath();
        StrokeWith(dc, m_penWidth, false, PS_JOIN_MITER);
        return;
    }
    if (m_compensation == 2) {
        FillWithNullPen(dc, kShapeRect, outer, 0, 0, nullptr, 0);
        RECT in = InnerRect(outer);
        in.right -= 1;
        in.bottom -= 1;
        // Across: the rows at the inner top and bottom, then the columns one unit wider.
        dc->BeginPath();
        // Rows and columns run from outer edge to outer edge and overlap at the corners, which
        // fills them without joins. They are two paths because their widths differ.
        dc->MoveTo(outer.left, in.top);
        dc->LineTo(outer.right, in.top);
        dc->MoveTo(outer.left, in.bottom);
        dc->LineTo(outer.right, in.bottom);
        dc->EndPath();
        StrokeWith(dc, m_penWidth, false, PS_JOIN_MITER);
        dc->BeginPath();
        dc->MoveTo(in.left, outer.top);
        dc->LineTo(in.left, outer.bottom);
        dc->MoveTo(in.right, outer.top);
        dc->LineTo(in.right, outer.bottom);
        dc->EndPath();
        StrokeWith(dc, m_penWidth + 1, false, PS_JOIN_MITER);
        return;
    }
    if (m_thinLine) {
        // Rectangle and pen width are converted while the old mapping is still in force; once
        // MM_TEXT is set, the device numbers can be used directly.
        CRect device(outer);
        dc->LPtoDP(&device);
        device.NormalizeRect();
        SIZE w{m_penWidth, m_penWidth};
        dc->LPtoDP(&w);
        const int save = dc->SaveDC();
        dc->SetMapMode(MM_TEXT);
        dc->SetWindowOrg(0, 0);
        dc->SetViewportOrg(0, 0);
        CPen pen;
        // The pen is at least one device unit wide, even if the scaled width comes to 0.
        LOGPEN lp{UINT(m_penStyle), POINT{std::max(1, std::abs(int(w.cx))), 0}, m_penColor};
        if (pen.CreatePenIndirect(&lp)) {
            CPen* old = dc->SelectObject(&pen);
            dc->Rectangle(&device);
            dc->SelectObject(old);
        }
        dc->RestoreDC(save);
        return;
    }
    dc->Rectangle(&outer);
}

// Strokes the level sides, the upright sides and the corners as three paths, since the upright
// ones may need one unit more. The pattern starts anew on each side and corner.
void CDrawDashLine::DrawRoundRect(CDC* dc, const RECT& rect, int cornerWidth, int cornerHeight)
{
    if (!dc)
        return;
    CRect outer(rect);
    outer.NormalizeRect();
    if (!Dashed()) {
        dc->RoundRect(outer.left, outer.top, outer.right, outer.bottom, cornerWidth, cornerHeight);
        return;
    }
    FillWithNullPen(dc, kShapeRoundRect, outer, cornerWidth, cornerHeight, nullptr, 0);
    const RECT in = InnerRect(outer);
    // The corner ellipses measure the corner size less the pen width.
    const int ew = std::clamp(cornerWidth - m_penWidth, 0, std::max(cornerWidth, 0));
    // With a corner of 20 and a pen of 5 this is 15, and a side starts 7 from the inner edge,
    // where the quarter ellipse ends. A corner smaller than the pen gives 0, a square corner.
    const int eh = std::clamp(cornerHeight - m_penWidth, 0, std::max(cornerHeight, 0));
    const std::vector<int> pattern = DashPattern(m_penStyle, m_penWidth, false);
    dc->BeginPath();
    {
        DashWalker walker(dc, pattern);
        walker.MoveTo(POINT{in.left + ew / 2, in.top});
        walker.LineTo(POINT{in.right - ew / 2, in.top});
        walker.MoveTo(POINT{in.right - ew / 2, in.bottom});
        walker.LineTo(POINT{in.left + ew / 2, in.bottom});
    }
    dc->EndPath();
    StrokeWith(dc, m_penWidth, false, PS_JOIN_MITER);
    dc->BeginPath();
    {
        DashWalker walker(dc, pattern);
        walker.MoveTo(POINT{in.right, in.top + eh / 2});
        walker.LineTo(POINT{in.right, in.bottom - eh / 2});
        walker.MoveTo(POINT{in.left, in.bottom - eh / 2});
        walker.LineTo(POINT{in.left, in.top + eh / 2});
    }
    dc->EndPath();
    StrokeWith(dc, m_penWidth + (m_compensation == 2 ? 1 : 0), false, PS_JOIN_MITER);
    // Each corner is the quarter of its ellipse that faces the corner.
    const RECT boxes[4] = {{in.left, in.top, in.left + ew, in.top + eh},
                           {in.right - ew, in.top, in.right, in.top + eh},
                           {in.right - ew, in.bottom - eh, in.right, in.bottom},
                           {in.left, in.bottom - eh, in.left + ew, in.bottom}};
    // Quarters of the 13 points: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
    dc->BeginPath();
    {
        DashWalker walker(dc, pattern);
        for (int c = 0; c < 4; ++c) {
            POINT e[13];
            EllipseBezierPoints(boxes[c], e);
            // Quarter c starts at point 3c, so the bottom right one, c = 2, uses points 6 to 9.
            const int at = 3 * c;
            walker.MoveTo(e[at]);
            walker.BezierTo(PointD{double(e[at + 1].x), double(e[at + 1].y)},
                            PointD{double(e[at + 2].x), double(e[at + 2].y)},
                            PointD{double(e[at + 3].x), double(e[at + 3].y)});
        }
    }
    dc->EndPath();
    StrokeWith(dc, m_penWidth, false, PS_JOIN_MITER);
}

void CDrawDashLine::DrawEllipse(CDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    CRect outer(rect);
    outer.NormalizeRect();
    if (!Dashed()) {
        dc->Ellipse(&outer);
        return;
    }
    FillWithNullPen(dc, kShapeEllipse, outer, 0, 0, nullptr, 0);
    POINT e[13];
    EllipseBezierPoints(InnerRect(outer), e);
    dc->BeginPath();
    DashWalker walker(dc, DashPattern(m_penStyle, m_penWidth, false));
    walker.MoveTo(e[0]);
    // Runs for i = 1, 4, 7 and 10, the four quarters. There is a single MoveTo before them, so the
    // pattern runs on all the way round.
    for (int i = 1; i + 2 < 13; i += 3)
        walker.BezierTo(PointD{double(e[i].x), double(e[i].y)}, PointD{double(e[i + 1].x), double(e[i + 1].y)},
                        PointD{double(e[i + 2].x), double(e[i + 2].y)});
    dc->EndPath();
    StrokeWith(dc, m_penWidth, false, PS_JOIN_MITER);
}
