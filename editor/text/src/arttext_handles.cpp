// Art text's guide handles: where they stand on the turned frame, how dragging them moves the
// guides, the guide drawn with the tracker and the hit region the guides enclose.
#include "vx/gdi/dc.h"
#include "vx/gdi/region.h"
#include "vx/textobj/arttext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// A wave segment has one point per unit along; a huge frame from a damaged file is sampled more
// coarsely rather than allocating without bound.
constexpr long long kMaxWavePoints = 1 << 16;

CRect Normal(const RECT& r)
{
    CRect n(r);
    n.NormalizeRect();
    return n;
}

CPoint Centre(const RECT& r)
{
    const CRect n = Normal(r);
    return CPoint((n.left + n.right) / 2, (n.top + n.bottom) / 2);
}

int Mod360(int a)
{
    a %= 360;
    return a < 0 ? a + 360 : a;
}

// Sine and cosine of a whole-degree angle, exact for quarter turns so that turned handles do
// not lose a unit to rounding.
void SinCos(int degrees, double& s, double& c)
{
    switch (Mod360(degrees)) {
    case 0: s = 0; c = 1; return;
    case 90: s = 1; c = 0; return;
    case 180: s = 0; c = -1; return;
    case 270: s = -1; c = 0; return;
    default: break;
    }
    s = std::sin(degrees * kPi / 180);
    c = std::cos(degrees * kPi / 180);
}

bool IsLineStyle(int style)
{
    return style == 0 || style == 1 || style == 4 || style == 5;
}

} // namespace

int CArtObj::GuideHandleCount(int style)
{
    static const int kCounts[6] = {4, 6, 2, 2, 6, 6};
    return style >= 0 && style <= 5 ? kCounts[style] : 4;
}

CRect CArtObj::UnrotatedFrame() const
{
    const CRect r = Normal(m_rect);
    if (Mod360(m_angle) % 180 != 90)
        return r;
    const CPoint c = Centre(r);
    const int w = r.Width(), h = r.Height();
    return CRect(c.x - h / 2, c.y - w / 2, c.x - h / 2 + h, c.y - w / 2 + w);
}

CPoint CArtObj::ToFrame(CPoint p) const
{
    const CPoint c = Centre(m_rect);
    double s = 0, co = 1;
    SinCos(m_angle, s, co);
    const double dx = p.x - c.x, dy = p.y - c.y;
    return CPoint(c.x + int(std::lround(dx * co - dy * s)), c.y + int(std::lround(dx * s + dy * co)));
}

CPoint CArtObj::FromFrame(CPoint p) const
{
    const CPoint c = Centre(m_rect);
    double s = 0, co = 1;
    SinCos(m_angle, s, co);
    const double dx = p.x - c.x, dy = p.y - c.y;
    return CPoint(c.x + int(std::lround(dx * co + dy * s)), c.y + int(std::lround(-dx * s + dy * co)));
}

int CArtObj::GetHandleCount(int mode)
{
    return CFontObj::GetHandleCount(mode) + GuideHandleCount(m_guideStyle);
}

CPoint CArtObj::GetHandle(int n, int mode)
{
    if (n <= 8 || n > 8 + GuideHandleCount(m_guideStyle))
        return CFontObj::GetHandle(n, mode);
    return ToFrame(GuidePoint(n, UnrotatedFrame()));
}

BOOL CArtObj::MoveHandleTo(int n, CPoint point, int mode)
{
    const int count = GuideHandleCount(m_guideStyle);
    if (n <= 8)
        return CFontObj::MoveHandleTo(n, point, mode);
    if (n > 8 + count)
        return FALSE;
    const CRect frame = UnrotatedFrame();
    const CPoint p = FromFrame(point);
    const int w = frame.Width(), h = frame.Height();
    const int i = n - 9;
    int old[6];
    std::copy(m_guideParams, m_guideParams + 6, old);
    if (IsLineStyle(m_guideStyle)) {
        if (h <= 0)
            return FALSE;
        // Upper handles come first, the lower ones under them follow: the band between the
        // two guides never closes below 5 per cent.
        const int half = count / 2;
        const int percent = int(double(frame.bottom - p.y) * 100 / h);
        if (i < half)
            m_guideParams[i] = std::max(std::min(percent, 95), m_guideParams[i + half] + 5);
        else
            m_guideParams[i] = std::min(std::max(percent, 5), m_guideParams[i - half] - 5);
    } else {
        const int hw = w / 2, hh = h / 2;
        if (hw <= 0 || hh <= 0)
            return FALSE;
        // A ring handle places its box's corner; the outer ring stays outside the inner one.
        const int px = int(double(frame.left + hw - p.x) * 100 / hw);
        const int py = int(double(frame.top + hh - p.y) * 100 / hh);
        int* own = m_guideParams + 2 * i;
        const int* other = m_guideParams + 2 * (1 - i);
        for (int k = 0; k < 2; ++k) {
            const int v = k == 0 ? px : py;
            own[k] = i == 0 ? std::max(std::min(v, 100), other[k] + 5) : std::min(std::max(v, 5), other[k] - 5);
        }
    }
    m_layoutDirty = 3;
    return std::equal(old, old + 6, m_guideParams) ? FALSE : TRUE;
}

CPoint CArtObj::ConstrainHandlePoint(int n, CPoint point, int mode, const RECT& ref)
{
    if (n <= 8 || n > 8 + GuideHandleCount(m_guideStyle))
        return CFontObj::ConstrainHandlePoint(n, point, mode, ref);
    const CRect frame = UnrotatedFrame();
    CPoint p = FromFrame(point);
    if (m_guideStyle == 1 || m_guideStyle == 4) {
        // The two ends of a guide are levelled with each other.
        int partner = 0;
        switch (n) {
        case 9: partner = 11; break;
        case 11: partner = 9; break;
        case 12: partner = 14; break;
        case 14: partner = 12; break;
        default: return point;
        }
        p.y = GuidePoint(partner, frame).y;
        return ToFrame(p);
    }
    if (m_guideStyle == 2 || m_guideStyle == 3) {
        // The box stays the frame's shape: both percentages take the larger one.
        const int hw = frame.Width() / 2, hh = frame.Height() / 2;
        if (hw <= 0 || hh <= 0)
            return point;
        const int cx = frame.left + hw, cy = frame.top + hh;
        const int percent = std::max(MulDiv(cx - p.x, 100, hw), MulDiv(cy - p.y, 100, hh));
        return ToFrame(CPoint(cx - MulDiv(hw, percent, 100), cy - MulDiv(hh, percent, 100)));
    }
    return point;
}

std::vector<POINT> CArtObj::WaveSegment(CPoint p1, CPoint p2, int k)
{
    const int dx = p2.x - p1.x, dy = p2.y - p1.y;
    const long long n = std::llabs(dx) * k * k + 2;
    const double half = k == 1 ? 2.0 * double(n) : double(n / 2);
    const int step = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const long long m = std::min(n, kMaxWavePoints);
    std::vector<POINT> points;
    points.reserve(size_t(m));
    for (long long j = 0; j < m; ++j) {
        const long long i = m == n ? j : j * (n - 1) / (m - 1);
        points.push_back(POINT{LONG(p1.x + i * step), LONG(p1.y + int(dy * std::sin(kPi * double(i) / half)))});
    }
    return points;
}

namespace {

void Append(std::vector<POINT>& to, const std::vector<POINT>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::vector<POINT> CArtObj::GuideOutline() const
{
    const CRect frame = UnrotatedFrame();
    const auto at = [&](int handle) { return GuidePoint(handle, frame); };
    std::vector<POINT> upper, lower;
    switch (m_guideStyle) {
    case 0:
        upper = {at(9), at(10)};
        lower = {at(11), at(12)};
        break;
    case 1:
        upper = {at(9), at(10), at(11)};
        lower = {at(12), at(13), at(14)};
        break;
    case 4:
        upper = WaveSegment(at(9), at(10), 1);
        Append(upper, WaveSegment(at(10), at(11), 1));
        lower = WaveSegment(at(12), at(13), 1);
        Append(lower, WaveSegment(at(13), at(14), 1));
        break;
    case 5:
        upper = WaveSegment(at(9), at(10), 2);
        lower = WaveSegment(at(12), at(13), 2);
        break;
    default: return {};
    }
    std::vector<POINT> outline = upper;
    outline.insert(outline.end(), lower.rbegin(), lower.rend());
    for (POINT& p : outline)
        p = ToFrame(p);
    return outline;
}

BOOL CArtObj::Intersects(const RECT& rect)
{
    if (!CFontObj::Intersects(rect))
        return FALSE;
    const CRect r = Normal(m_rect);
    CRect test = Normal(rect);
    test.OffsetRect(-r.left, -r.top);
    CRgn region;
    BOOL made = FALSE;
    if (m_guideStyle == 2 || m_guideStyle == 3) {
        // The outer ring, bounded by its handle and that handle's mirror through the centre.
        const CPoint c = Centre(m_rect), q = GetHandle(9, 1);
        CRect box(q.x, q.y, 2 * c.x - q.x, 2 * c.y - q.y);
        box.NormalizeRect();
        box.OffsetRect(-r.left, -r.top);
        made = m_guideStyle == 2 ? region.CreateEllipticRgn(box.left, box.top, box.right, box.bottom)
                                 : region.CreateRectRgn(box.left, box.top, box.right, box.bottom);
    } else {
        std::vector<POINT> outline = GuideOutline();
        for (POINT& p : outline) {
            p.x -= r.left;
            p.y -= r.top;
        }
        made = region.CreatePolygonRgn(outline.data(), int(outline.size()), WINDING);
    }
    if (!made)
        return TRUE;
    return region.RectInRegion(&test);
}

void CArtObj::DrawGuide(CDC* dc)
{
    if (!dc)
        return;
    const CRect frame = UnrotatedFrame();
    const auto at = [&](int handle) { return ToFrame(GuidePoint(handle, frame)); };
    const auto polyline = [&](std::vector<POINT> points) {
        for (POINT& p : points)
            p = ToFrame(p);
        dc->Polyline(points.data(), int(points.size()));
    };
    const auto wave = [&](int from, int to, int k) {
        polyline(WaveSegment(GuidePoint(from, frame), GuidePoint(to, frame), k));
    };
    switch (m_guideStyle) {
    case 1: {
        const POINT upper[3] = {at(9), at(10), at(11)}, lower[3] = {at(12), at(13), at(14)};
        dc->Polyline(upper, 3);
        dc->Polyline(lower, 3);
        break;
    }
    case 2:
    case 3: {
        // Each ring is bounded by its handle and the handle's mirror through the centre; the
        // guide is an outline only, whatever brush the DC holds.
        const CPoint c = Centre(m_rect);
        const int saved = dc->SaveDC();
        dc->SelectStockObject(NULL_BRUSH);
        for (int handle : {9, 10}) {
            const CPoint q = GetHandle(handle, 1);
            CRect box(q.x, q.y, 2 * c.x - q.x, 2 * c.y - q.y);
            box.NormalizeRect();
            if (m_guideStyle == 2)
                dc->Ellipse(&box);
            else
                dc->Rectangle(&box);
        }
        dc->RestoreDC(saved);
        break;
    }
    case 4:
        wave(9, 10, 1);
        wave(10, 11, 1);
        wave(12, 13, 1);
        wave(13, 14, 1);
        break;
    case 5:
        wave(9, 10, 2);
        wave(12, 13, 2);
        break;
    default:
        dc->MoveTo(at(9));
        dc->LineTo(at(10));
        dc->MoveTo(at(11));
        dc->LineTo(at(12));
        break;
    }
}

void CArtObj::DrawTrackerWithGuide(CDC* dc, int state)
{
    if (!dc)
        return;
    if (m_guideEnable && (state == 1 || state == 2))
        DrawGuide(dc);
    CFontObj::DrawTracker(dc, state, 0);
}

void CArtObj::DrawTracker(CDC* dc, int mode, UINT)
{
    DrawTrackerWithGuide(dc, mode);
}

void CArtObj::DrawShape(CDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    // The rubber band of a drag: the guide as it would stand in that frame, and the lines
    // that join the ends of the two guides.
    const RECT saved = m_rect;
    m_rect = rect;
    DrawGuide(dc);
    int pairs[2][2] = {{0, 0}, {0, 0}};
    if (m_guideStyle == 0)
        pairs[0][0] = 9, pairs[0][1] = 11, pairs[1][0] = 10, pairs[1][1] = 12;
    else if (m_guideStyle == 1 || m_guideStyle == 4 || m_guideStyle == 5)
        pairs[0][0] = 9, pairs[0][1] = 12, pairs[1][0] = 11, pairs[1][1] = 14;
    for (const auto& pair : pairs) {
        if (pair[0] == 0)
            continue;
        dc->MoveTo(GetHandle(pair[0], 1));
        dc->LineTo(GetHandle(pair[1], 1));
    }
    m_rect = saved;
}

void CArtObj::DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect)
{
    // Moving a guide handle back to where it stood can come out a percent lower (both ways
    // truncate), so the guide is put back as it was rather than moved back.
    int params[6];
    std::copy(m_guideParams, m_guideParams + 6, params);
    const int dirty = m_layoutDirty;
    CFontObj::DragHandle(dc, n, point, mode, outRect);
    if (n > 8) {
        std::copy(params, params + 6, m_guideParams);
        m_layoutDirty = dirty;
    }
}
