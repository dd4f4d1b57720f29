/*
 * Builds GDI-style regions on top of QRegion: the creators turn rectangles, ellipses, polygons or
 * serialized rectangles into a QRegion, store it in m_region and set m_created. That flag
 * separates a region created empty from one that was not created, and OffsetRgn, GetRgnBox and
 * GetRegionData fail without it. Calls that report a region type all get it from Kind(), after
 * m_region has its final value. RECT edges are exclusive on the right and bottom, so they are
 * converted through widths and heights in both directions.
 */
#include "vx/gdi/region.h"

#include <QtGui/QPainterPath>
#include <QtGui/QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

int vx::RegionKind(const QRegion& r)
{
    // Emptiness is tested first because an empty region has zero rectangles and would otherwise be
    // reported as COMPLEXREGION.
    if (r.isEmpty()) {
        return NULLREGION;
    }
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion vx::PolygonRegion(const POINT* pts, int count, int fillMode)
{
    // Fewer than three points enclose no area, so the result is an empty region rather than an
    // error.
    if (!pts || count < 3) {
        return {};
    }
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i) {
        poly << QPoint(pts[i].x, pts[i].y);
    }
    return QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

namespace {
// Puts swapped edges in order and goes through width and height, because QRect::right() is left +
// width - 1. For example, l = 10 and r = 2 give left 2 and width 8, covering x from 2 to 9.
QRect Norm(int l, int t, int r, int b)
{
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}
}  // namespace

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b)
{
    // Equal edges give an empty region, which still counts as created and returns TRUE.
    m_region = QRegion(Norm(l, t, r, b));
    m_created = true;
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rc)
{
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : FALSE;
}

BOOL CRgn::SetRectRgn(int l, int t, int r, int b) { return CreateRectRgn(l, t, r, b); }

BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b)
{
    const QRect rc = Norm(l, t, r, b);
    m_region = rc.isEmpty() ? QRegion() : QRegion(rc, QRegion::Ellipse);
    m_created = true;
    return TRUE;
}

BOOL CRgn::CreateEllipticRgnIndirect(const RECT* rc)
{
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : FALSE;
}

BOOL CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
{
    const QRect rc = Norm(l, t, r, b);
    QPainterPath path;
    // w and h are the full size of the corner ellipse while addRoundedRect takes radii, so w = 10
    // becomes a radius of 5; the sign is ignored.
    path.addRoundedRect(QRectF(rc), std::abs(w) / 2.0, std::abs(h) / 2.0);
    QRegion rg;
    for (const QPolygonF& poly : path.toFillPolygons()) {
        rg = rg.united(QRegion(poly.toPolygon(), Qt::WindingFill));
    }
    // Clipping to the rectangle keeps points rounded by toPolygon from adding pixels outside it.
    m_region = rg.intersected(rc);
    m_created = true;
    return TRUE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* pts, int count, int fillMode)
{
    // Two points are accepted here, but PolygonRegion makes them an empty region, so the call
    // succeeds with NULLREGION as its kind.
    if (!pts || count < 2) {
        return FALSE;
    }
    m_region = vx::PolygonRegion(pts, count, fillMode);
    m_created = true;
    return TRUE;
}

// Reads pts as polyCount runs of points laid end to end, with the length of each run in counts.
// Failure returns come before m_region is assigned, so a refused call leaves the old region in
// place.
BOOL CRgn::CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polyCount, int fillMode)
{
    if (!pts || !counts || polyCount <= 0) {
        return FALSE;
    }
    // One polygon set so that WINDING counts across the polygons.
    QPainterPath path;
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const POINT* p = pts;
    for (int i = 0; i < polyCount; ++i) {
        if (counts[i] < 0) {
            return FALSE;
        }
        QPolygon poly;
        for (int k = 0; k < counts[i]; ++k) {
            poly << QPoint(p[k].x, p[k].y);
        }
        // The cursor moves on even when a run is too short to be added, or the later polygons
        // would start at the wrong point.
        p += counts[i];
        if (poly.size() >= 3) {
            path.addPolygon(QPolygonF(poly));
            path.closeSubpath();
        }
    }
    QRegion rg;
    if (polyCount == 1) {
        rg = vx::PolygonRegion(pts, counts[0], fillMode);
    } else if (fillMode == WINDING) {
        rg = QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    } else {
        // XOR of the separate odd-even regions gives parity across all polygons: a pixel inside
        // two of them drops out, and one inside three stays.
        p = pts;
        for (int i = 0; i < polyCount; ++i) {
            rg = rg.xored(vx::PolygonRegion(p, counts[i], ALTERNATE));
            p += counts[i];
        }
    }
    m_region = rg;
    m_created = true;
    return TRUE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    // Only RGN_COPY may go without b. This and the default case return before m_region or
    // m_created changes.
    if (!a || (mode != RGN_COPY && !b)) {
        return ERROR;
    }
    switch (mode) {
    // QRegion operations return a new value before the assignment, so a or b may be this same
    // object.
    case RGN_AND: m_region = a->m_region.intersected(b->m_region); break;
    case RGN_OR: m_region = a->m_region.united(b->m_region); break;
    case RGN_XOR: m_region = a->m_region.xored(b->m_region); break;
    case RGN_DIFF: m_region = a->m_region.subtracted(b->m_region); break;
    case RGN_COPY: m_region = a->m_region; break;
    default: return ERROR;
    }
    m_created = true;
    return Kind();
}

int CRgn::OffsetRgn(int dx, int dy)
{
    if (!m_created) {
        return ERROR;
    }
    m_region.translate(dx, dy);
    return Kind();
}

BOOL CRgn::PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)) ? TRUE : FALSE; }

BOOL CRgn::RectInRegion(const RECT* rc) const
{
    if (!rc) {
        return FALSE;
    }
    const QRect r = Norm(rc->left, rc->top, rc->right, rc->bottom);
    // The explicit empty test makes a rectangle without area report FALSE wherever it lies.
    return !r.isEmpty() && m_region.intersects(r) ? TRUE : FALSE;
}

int CRgn::GetRgnBox(RECT* rc) const
{
    if (!rc || !m_created) {
        return ERROR;
    }
    // Left + width restores the exclusive right edge; b.right() would be one too small. A region
    // created empty yields a zero rectangle and NULLREGION.
    const QRect b = m_region.boundingRect();
    if (m_region.isEmpty()) {
        *rc = RECT{};
    } else {
        *rc = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    }
    return Kind();
}

BOOL CRgn::EqualRgn(const CRgn* other) const
{
    // Equal areas: QRegion's bands of one area can differ with the order the rectangles came in.
    return other && m_region.xored(other->m_region).isEmpty() ? TRUE : FALSE;
}

int CRgn::Kind() const { return vx::RegionKind(m_region); }

// Rebuilds a region from serialized rectangles, optionally scaled and shifted by xf. Everything is
// gathered in a local region, so a refusal at any point leaves the current one untouched.
BOOL CRgn::CreateFromData(const XFORM* xf, int count, const RGNDATA* data)
{
    if (!data || count < int(sizeof(RGNDATAHEADER))) return FALSE;
    const RGNDATAHEADER& h = data->rdh;
    if (h.iType != RDH_RECTANGLES || h.dwSize < sizeof(RGNDATAHEADER)) return FALSE;
    // The sum is done in 64 bits because nCount times the rectangle size could wrap in 32:
    // 0x10000000 rectangles of 16 bytes would come to 0 and pass.
    if (std::uint64_t(h.dwSize) + std::uint64_t(h.nCount) * sizeof(RECT) > std::uint64_t(count)) return FALSE;
    // Only scale and shift are applied below, which keep rectangles axis-aligned; rotation and
    // shear terms are refused.
    if (xf && (xf->eM12 != 0 || xf->eM21 != 0)) return FALSE;
    const auto* base = reinterpret_cast<const BYTE*>(data) + h.dwSize;
    QRegion r;
    // Coordinates beyond the 28-bit space of device coordinates are refused.
    constexpr double kLimit = double(1 << 27);
    auto fits = [&](double v) { return std::isfinite(v) && v >= -kLimit && v <= kLimit; };
    for (DWORD i = 0; i < h.nCount; ++i) {
        RECT rc;
        // Copied out bytewise because dwSize may put the rectangles at an address not aligned for
        // RECT.
        std::memcpy(&rc, base + std::size_t(i) * sizeof(RECT), sizeof rc);
        double l = rc.left, t = rc.top, rr = rc.right, b = rc.bottom;
        if (xf) {
            l = l * xf->eM11 + xf->eDx;
            rr = rr * xf->eM11 + xf->eDx;
            t = t * xf->eM22 + xf->eDy;
            b = b * xf->eM22 + xf->eDy;
        }
        // Must come before lround, so that NaN, infinities and huge values from the transform
        // never reach the integer conversion.
        if (!fits(l) || !fits(t) || !fits(rr) || !fits(b)) return FALSE;
        // A negative scale swaps the edges: 2 and 5 with eM11 = -1 become -2 and -5, which min and
        // max turn into x0 = -5 and x1 = -2.
        const long x0 = std::lround(std::min(l, rr)), x1 = std::lround(std::max(l, rr));
        const long y0 = std::lround(std::min(t, b)), y1 = std::lround(std::max(t, b));
        // Rectangles that shrink to nothing in rounding are skipped, such as 0 to 1 scaled by
        // 0.25.
        if (x1 <= x0 || y1 <= y0) continue;
        r += QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    }
    m_region = r;
    m_created = true;
    return TRUE;
}

int CRgn::GetRegionData(RGNDATA* data, int count) const
{
    if (!m_created) return 0;
    const int n = int(m_region.rectCount());
    const int need = int(sizeof(RGNDATAHEADER)) + n * int(sizeof(RECT));
    // A null buffer asks for the size, so callers can query, allocate and call again. A buffer
    // that is too small returns 0 with nothing written.
    if (!data) return need;
    if (count < need) return 0;
    RGNDATAHEADER h;
    h.nCount = DWORD(n);
    h.nRgnSize = DWORD(n * int(sizeof(RECT)));
    const QRect b = m_region.boundingRect();
    if (n) h.rcBound = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    std::memcpy(static_cast<void*>(data), &h, sizeof h);
    auto* out = reinterpret_cast<BYTE*>(data) + sizeof h;
    int i = 0;
    for (const QRect& q : m_region) {
        const RECT rc{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
        std::memcpy(out + std::size_t(i++) * sizeof(RECT), &rc, sizeof rc);
    }
    return need;
}
