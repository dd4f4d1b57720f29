/*
 * Draws, edits, hit-tests and stores a line shaped as a sine wave or a circular arc within the
 * object's rectangle. Two percentages across the rectangle define it: m_base places the centre
 * line and m_minMax the crest, both measured from the edge the crest faces. WaveFrame turns
 * positions along and across the wave into points for the four right angles, so the curve is
 * computed only once. Edit mode 2 offers a handle for each percentage, and dragging one runs the
 * handle placement backwards.
 */
#include "vx/objects/waveobj.h"

#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/document/objdraw.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/objects/dashline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_SERIAL(CSineObj, CVxObj, 0)

namespace {

// A rectangle seen along the wave: u runs along it from its start, v across it from the edge
// the crest faces (the top at 0 degrees).
struct WaveFrame {
    int left, top, right, bottom;
    int angle;
    int Length() const { return (angle == 90 || angle == 270) ? bottom - top : right - left; }
    int Extent() const { return (angle == 90 || angle == 270) ? right - left : bottom - top; }
    POINT At(int u, int v) const
    {
        switch (angle) {
        case 90: return POINT{right - v, top + u};
        case 180: return POINT{right - u, bottom - v};
        case 270: return POINT{left + v, bottom - u};
        default: return POINT{left + u, top + v};
        }
    }
};

// Brings negative and large angles into 0 to 359: -90 becomes 270 and 450 becomes 90. The added
// 360 is needed because % keeps the sign of a negative angle.
int NormalAngle(int angle)
{
    return ((angle % 360) + 360) % 360;
}

} // namespace

CSineObj::CSineObj() = default;

CSineObj::CSineObj(const RECT& r) : CVxObj(r) {}

// Fills the caller's array, which must have room for kPointCount points, and returns how many were
// written.
int CSineObj::BuildPoints(POINT* points, int left, int top, int right, int bottom)
{
    if (!points)
        return 0;
    const WaveFrame f{left, top, right, bottom, NormalAngle(m_angle)};
    const int length = f.Length(), extent = f.Extent();
    // With an extent of 200, a base of 50 and a minMax of 20, the centre line lies at 100 and the
    // swing is 60, which puts the crest at 40.
    const int centre = m_base * extent / 100;
    const int swing = (m_base - m_minMax) * extent / 100;
    if (m_shape != ARC) {
        // One cycle takes 100 points. The added half turn makes the wave leave the centre line
        // towards the crest: at point 25 the sine is about -1, giving centre minus swing.
        const int step = length / 99;
        for (int i = 0; i < kPointCount; ++i)
            points[i] = f.At(i * step, centre + int(swing * std::sin(i * 6.28 / 100 + 3.14)));
        return kPointCount;
    }
    // The circle through both ends on the centre line and the crest halfway.
    const double x1 = 0, y1 = centre, x2 = length / 2, y2 = centre - swing, x3 = length, y3 = centre;
    // This works out to 2 * length * swing, so it is zero when the crest lies on the centre line
    // or the wave has no length. No circle exists then, and a straight line is drawn.
    const double d = 2 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    if (d == 0) {
        for (int i = 0; i < kPointCount; ++i)
            points[i] = f.At(i * length / 100, centre);
        return kPointCount;
    }
    const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    const double cxf = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d;
    const double cyf = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d;
    // For a length of 200, a centre of 100 and a swing of 50, the circle's centre is (100, 175)
    // and its radius 125. Halfway along, 175 - 125 gives the crest at 50.
    const double radius = std::hypot(x1 - cxf, y1 - cyf);
    const int cx = int(cxf), cy = int(cyf);
    for (int i = 0; i < kPointCount; ++i) {
        const int u = i * length / 100;
        // Rounding the centre to whole units can push this below zero near the ends, so it is held
        // at 1 or more to keep the square root valid.
        double q = radius * radius - double(u - cx) * (u - cx);
        if (q <= 1)
            q = 1;
        points[i] = f.At(u, cy - int(std::sqrt(q)));
    }
    return kPointCount;
}

int CSineObj::GetHandleCount(int mode)
{
    return mode == 2 ? 2 : CVxObj::GetHandleCount(mode);
}

// Handle 1 sits at the start of the centre line and handle 2 on the crest, which is a quarter of
// the way along for a sine and halfway for an arc. At 90 and 180 degrees the percentage counts
// from the right or bottom edge, hence 100 - value.
CPoint CSineObj::GetHandle(int n, int mode)
{
    if (mode != 2)
        return CVxObj::GetHandle(n, mode);
    CRect r(m_rect);
    r.NormalizeRect();
    const int value = n == 2 ? m_minMax : m_base;
    const int w = r.Width(), h = r.Height();
    const int along = n == 2 ? 1 : 0;
    const int divisor = m_shape == ARC ? 2 : 4;
    switch (NormalAngle(m_angle)) {
    case 90: return CPoint(r.left + (100 - value) * w / 100, r.top + along * h / divisor);
    case 180: return CPoint(r.right - along * w / divisor, r.top + (100 - value) * h / 100);
    case 270: return CPoint(r.left + value * w / 100, r.bottom - along * h / divisor);
    default: return CPoint(r.left + along * w / divisor, r.top + value * h / 100);
    }
}

int CSineObj::GetHandleCursor(int n, int mode)
{
    if (mode != 2)
        return CVxObj::GetHandleCursor(n);
    const int a = NormalAngle(m_angle);
    return (a == 90 || a == 270) ? VX_IDC_SIZEWE : VX_IDC_SIZENS;
}

// The inverse of GetHandle's placement across the wave. It fails when the rectangle has no size in
// that direction, which would mean dividing by zero, and a point outside the rectangle is held to
// 0 or 100.
BOOL CSineObj::PercentAcross(CPoint p, int& percent) const
{
    CRect r(m_rect);
    r.NormalizeRect();
    const int w = r.Width(), h = r.Height();
    int v = 0;
    switch (NormalAngle(m_angle)) {
    case 90:
        if (w == 0)
            return FALSE;
        v = (r.right - p.x) * 100 / w;
        break;
    case 180:
        if (h == 0)
            return FALSE;
        v = (r.bottom - p.y) * 100 / h;
        break;
    case 270:
        if (w == 0)
            return FALSE;
        v = (p.x - r.left) * 100 / w;
        break;
    default:
        if (h == 0)
            return FALSE;
        v = (p.y - r.top) * 100 / h;
        break;
    }
    percent = std::clamp(v, 0, 100);
    return TRUE;
}

// Returns TRUE only when a percentage really changed. A sine lets the two percentages cross, while
// an arc keeps them apart.
BOOL CSineObj::MoveHandleTo(int n, CPoint point, int mode)
{
    if (mode != 2)
        return CVxObj::MoveHandleTo(n, point, mode);
    int p = 0;
    if (!PercentAcross(point, p))
        return FALSE;
    const int base = m_base, minMax = m_minMax;
    if (m_shape != ARC) {
        if (n == 1)
            m_base = p;
        else if (n == 2)
            m_minMax = p;
    } else if (n == 1) {
        // The centre line stays at least 10 percent below the crest.
        int v = std::max(p, m_minMax + 10);
        // Holds the centre line to 10 to 100. With the crest at 30, a drag to 35 gives 40.
        if (v < 11)
            v = 10;
        else if (v > 99)
            v = 100;
        m_base = v;
    } else if (n == 2) {
        // The crest stays at least 10 percent before the centre line and within 0 to 90: with a
        // base of 50, a drag to 48 gives 40.
        int v = std::min(p, m_base - 10);
        if (v < 1)
            v = 0;
        else if (v >= 90)
            v = 90;
        m_minMax = v;
    }
    return (base != m_base || minMax != m_minMax) ? TRUE : FALSE;
}

// First a coarse test against the rectangle grown by the pen width, at least 30 units, then one
// against the band the wave covers. The band runs from the crest to its mirror image across the
// centre line: a base of 50 and a minMax of 20 give 20 to 80 percent.
BOOL CSineObj::Intersects(const RECT& rect)
{
    CRect r(m_rect);
    r.NormalizeRect();
    CRect grown(r);
    const int margin = std::max(30, int(m_logPen.lopnWidth.x));
    grown.InflateRect(margin, margin);
    CRect test(rect), o;
    test.NormalizeRect();
    if (!o.IntersectRect(&grown, &test))
        return FALSE;
    const WaveFrame f{r.left, r.top, r.right, r.bottom, NormalAngle(m_angle)};
    const int extent = f.Extent();
    const POINT a = f.At(0, m_minMax * extent / 100);
    const POINT b = f.At(f.Length(), (2 * m_base - m_minMax) * extent / 100);
    CRect band(a.x, a.y, b.x, b.y);
    // At the turned angles the two corners come out swapped, and the intersection needs them in
    // order.
    band.NormalizeRect();
    // A band of no height still counts where the wave lies.
    if (band.Height() == 0)
        band.bottom += 1;
    if (band.Width() == 0)
        band.right += 1;
    return o.IntersectRect(&band, &test);
}

// Returns the bits of the mask that this object supports, not a plain yes or no.
UINT CSineObj::HasStyle(UINT mask)
{
    return mask & 0x203E;
}

INT_PTR CSineObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::Recalc:
    case VxQuery::CellAtPoint:
    case VxQuery::Fillable:
        return 1;
    default:
        return CVxObj::QueryState(code, arg, out);
    }
}

// The base assignment copies the common state; the wave's own fields are copied by hand, so a new
// field must be added here too. The caller receives a newly allocated object.
CVxObj* CSineObj::Clone()
{
    auto* o = new CSineObj;
    *static_cast<CVxObj*>(o) = *this;
    o->m_shape = m_shape;
    o->m_base = m_base;
    o->m_minMax = m_minMax;
    return o;
}

// Draws the bare curve with whatever pen is selected in the DC, without the dashes and arrows that
// Draw adds.
void CSineObj::DrawShape(CDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    CRect r(rect);
    r.NormalizeRect();
    RECT adjusted = r;
    ApplyAdjustDraw(dc, adjusted);
    POINT pts[kPointCount];
    const int n = BuildPoints(pts, adjusted.left, adjusted.top, adjusted.right, adjusted.bottom);
    dc->Polyline(pts, n);
}

void CSineObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, FALSE);
    // The line is drawn only when the mask pass has not already handled the drawing. Restore must
    // run in both cases to undo Prepare.
    if (!gdi.DrawMaskPass(dc, this, flags)) {
        CRect r(m_rect);
        r.NormalizeRect();
        RECT adjusted = r;
        ApplyAdjustDraw(dc, adjusted);
        POINT pts[kPointCount];
        const int n = BuildPoints(pts, adjusted.left, adjusted.top, adjusted.right, adjusted.bottom);
        CDrawDashLine line(dc, m_arrowBegin, m_arrowEnd, flags, m_document);
        line.DrawPolyline(dc, pts, n);
    }
    gdi.Restore(dc);
    CVxObj::Draw(dc, flags);
}

void CSineObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // Six words in a fixed order that loading relies on. The first two and the last are read
        // back but not used.
        ar << WORD(0) << WORD(1) << WORD(m_base) << WORD(m_minMax) << WORD(m_shape) << WORD(0);
        return;
    }
    WORD w[6]{};
    for (WORD& v : w)
        ar >> v;
    // The words are unsigned, so only the upper limit needs checking. An unknown shape number
    // loads as a sine.
    m_base = std::min(int(w[2]), 100);
    m_minMax = std::min(int(w[3]), 100);
    m_shape = w[4] == ARC ? ARC : SINE;
}

BOOL CSineObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"draw:sineStyle", element);
        if (!style)
            return FALSE;
        XmlSetAttrString(u"base", XmlFormatLength(m_base), style);
        XmlSetAttrString(u"minMax", XmlFormatLength(m_minMax), style);
        XmlSetAttrInt(u"shape", m_shape, style);
        return TRUE;
    }
    const vx::XmlElement style = XmlGetChildElement(element, u"draw:sineStyle", 0);
    // An element without a wave style still loads, and the object keeps its present values.
    if (!style)
        return TRUE;
    // The percentages are stored through the length formatter, so they are read with the length
    // parser and then limited to 0 to 100.
    m_base = std::clamp(XmlParseLength(XmlGetAttrString(u"base", style, u"5pt")), 0, 100);
    m_minMax = std::clamp(XmlParseLength(XmlGetAttrString(u"minMax", style, u"0pt")), 0, 100);
    const long shape = XmlGetAttrInt(u"shape", style, 0);
    m_shape = shape == ARC ? ARC : SINE;
    return TRUE;
}
