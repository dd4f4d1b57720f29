// Art text drawn on its own: the characters measured, laid out between the two guides and drawn
// one by one as outlines.
#include "vx/gdi/dc.h"
#include "vx/textobj/arrangepanel.h"
#include "vx/textobj/arttext.h"
#include "vx/textobj/vxstring.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMeasureSize = 480;

struct PointF {
    double x, y;
};

double Distance(PointF a, PointF b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The direction of a segment as the layout measures it: atan2(dx, dy), 100 for none.
double Direction(PointF a, PointF b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dx == 0 && dy == 0 ? 100.0 : std::atan2(dx, dy);
}

PointF Along(PointF p, double direction, double d)
{
    return PointF{p.x + d * std::sin(direction), p.y + d * std::cos(direction)};
}

} // namespace

CArtObj::~CArtObj() = default;

BOOL CArtObj::SetRect(const RECT& rect)
{
    m_layoutDirty = 3;
    return CFontObj::SetRect(rect);
}

BOOL CArtObj::SetAngle(int angle)
{
    m_layoutDirty = 3;
    return CFontObj::SetAngle(angle);
}

CPoint CArtObj::GuidePoint(int handle, const RECT& frame) const
{
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const auto percent = [&](int i) { return std::clamp(m_guideParams[i], 0, 100); };
    switch (m_guideStyle) {
    case 1:
    case 4:
    case 5: {
        static const double kBent[6] = {0.05, 0.5, 0.95, 0.05, 0.5, 0.95};
        static const double kWave[6] = {0.05, 0.275, 0.95, 0.05, 0.275, 0.95};
        const int i = std::clamp(handle - 9, 0, 5);
        const double f = m_guideStyle == 5 ? kWave[i] : kBent[i];
        return CPoint(frame.left + int(w * f + 0.5), frame.top + h - int(double(h) * percent(i) / 100 + 0.5));
    }
    case 2:
    case 3: {
        // Each ring handle sits on the diagonal of its box, centred in the frame.
        const int i = handle == 10 ? 2 : 0;
        return CPoint(frame.left + w / 2 - (w / 2) * percent(i) / 100, frame.top + h / 2 - (h / 2) * percent(i + 1) / 100);
    }
    default: {
        static const double kAlong[4] = {0.05, 0.95, 0.05, 0.95};
        const int i = std::clamp(handle - 9, 0, 3);
        return CPoint(frame.left + int(w * kAlong[i]), frame.top + h - int(double(h) * percent(i) / 100));
    }
    }
}

int CArtObj::MeasureCharacters()
{
    const int n = std::min(m_text.GetLength(), kMaxChars);
    m_cells.assign(size_t(n), ArtCharCell{});
    for (int i = 0; i < n; ++i)
        m_cells[size_t(i)].ch = WCHAR(m_text[m_distance ? n - 1 - i : i]);
    CVxString run(m_font);
    run.SetFontSize(0, kMeasureSize);
    run.m_nTextAlign = 30;
    const bool upright = m_orient == 2 || m_orient == 4;
    int sum = 0;
    for (ArtCharCell& c : m_cells) {
        run.Delete(0, int(run.GetSize()));
        run.Insert(0, &c.ch, 1);
        run.CalcMetrics();
        if (run.m_cx != 0 || run.m_cy != 0) {
            c.width = run.m_cx;
            c.height = run.m_cy;
        }
        sum += upright ? c.height : c.width;
    }
    return sum;
}

namespace {

// Where a character sits on a guide: the point on the lower guide, the matching point on the
// upper one, and the lower guide's direction there.
struct GuideSample {
    PointF lower, upper;
    double direction;
};

// A guide as the layout walks it: its length along the lower guide, the band height that sets
// the scale when the text is not stretched, and the sample for a character that starts at
// start with the advance a (its anchor at start + fAlong x a).
struct GuidePath {
    int length = 0;
    double band = 0;
    // Open guides end: a character starting beyond the length is not placed.
    bool ends = true;
    std::function<GuideSample(double start, double advance, double fAlong)> at;
};

PointF Lerp(PointF a, PointF b, double f)
{
    return PointF{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

} // namespace

BOOL CArtObj::LayoutTwoLines(const RECT& frame, int sum)
{
    const BYTE style = m_guideStyle;
    m_guideStyle = 0;
    const BOOL laid = LayoutGuide(frame, sum);
    m_guideStyle = style;
    return laid;
}

BOOL CArtObj::LayoutGuide(const RECT& frame, int sum)
{
    const auto pf = [&](int handle) {
        const CPoint p = GuidePoint(handle, frame);
        return PointF{double(p.x), double(p.y)};
    };
    GuidePath path;
    switch (m_guideStyle) {
    case 1: {
        // Two bent lines: the lower one's two segments in turn, the upper point at the same
        // share of the matching upper segment.
        const PointF u[3] = {pf(9), pf(10), pf(11)}, l[3] = {pf(12), pf(13), pf(14)};
        const double first = Distance(l[0], l[1]), second = Distance(l[1], l[2]);
        path.length = int(first + second);
        path.band = (Distance(l[0], u[0]) + Distance(l[2], u[2])) * 0.5;
        path.at = [=](double start, double advance, double fAlong) {
            const double t = start + fAlong * advance;
            const int seg = t < first || second <= 0 ? 0 : 1;
            const double local = seg == 0 ? t : t - first;
            const double segLength = seg == 0 ? first : second;
            const double dir = Direction(l[seg], l[seg + 1]);
            const PointF p = Along(l[seg], dir, local);
            const PointF q = Lerp(u[seg], u[seg + 1], segLength > 0 ? local / segLength : 0);
            return GuideSample{p, q, dir};
        };
        break;
    }
    case 2:
    case 3: {
        // Two rings about the frame centre: the inner one through handle 10 carries the text,
        // walked clockwise from the bottom so that a centred text stands at the top.
        const PointF c{double(frame.left + (frame.right - frame.left) / 2),
                       double(frame.top + (frame.bottom - frame.top) / 2)};
        const PointF outer = pf(9), inner = pf(10);
        const double rx = std::abs(inner.x - c.x), ry = std::abs(inner.y - c.y);
        const double ox = std::abs(outer.x - c.x), oy = std::abs(outer.y - c.y);
        path.band = std::abs((ox - rx) + (oy - ry)) * 0.5;
        if (m_guideStyle == 2) {
            const double r = (rx + ry) * 0.5;
            path.length = int(2 * kPi * r);
            path.at = [=](double start, double advance, double fAlong) {
                const double phi = r > 0 ? (start + fAlong * advance) / r : 0;
                const PointF p{c.x - rx * std::sin(phi), c.y + ry * std::cos(phi)};
                const PointF q{c.x - ox * std::sin(phi), c.y + oy * std::cos(phi)};
                const double tx = -rx * std::cos(phi), ty = -ry * std::sin(phi);
                return GuideSample{p, q, tx == 0 && ty == 0 ? 100.0 : std::atan2(tx, ty)};
            };
        } else {
            path.length = int(4 * (rx + ry));
            path.at = [=](double start, double advance, double fAlong) {
                // Bottom centre to the left, up, along the top, down, back to the centre.
                const double sides[5] = {rx, 2 * ry, 2 * rx, 2 * ry, rx};
                static const double kDx[5] = {-1, 0, 1, 0, -1}, kDy[5] = {0, -1, 0, 1, 0};
                double t = std::max(start + fAlong * advance, 0.0);
                PointF p{c.x, c.y + ry};
                int side = 0;
                for (; side < 4 && t > sides[side]; ++side) {
                    p = PointF{p.x + kDx[side] * sides[side], p.y + kDy[side] * sides[side]};
                    t -= sides[side];
                }
                p = PointF{p.x + kDx[side] * t, p.y + kDy[side] * t};
                const PointF q{c.x + (rx > 0 ? (p.x - c.x) * ox / rx : 0.0), c.y + (ry > 0 ? (p.y - c.y) * oy / ry : 0.0)};
                return GuideSample{p, q, std::atan2(kDx[side], kDy[side])};
            };
        }
        break;
    }
    case 4:
    case 5: {
        // Waves: heights by the sine of the position across the frame.
        const CPoint h[6] = {GuidePoint(9, frame),  GuidePoint(10, frame), GuidePoint(11, frame),
                             GuidePoint(12, frame), GuidePoint(13, frame), GuidePoint(14, frame)};
        const int length = h[5].x - h[3].x;
        const bool half = m_guideStyle == 4;
        path.length = length;
        path.band = std::abs(h[3].y - h[0].y);
        const auto height = [=](int from, double x) {
            // Style 4: half-period arches through the three handles of a guide; style 5 one
            // full period from the first handle through the second.
            const double theta = (half ? kPi : 2 * kPi) * x / length;
            const bool right = half && x >= length / 2.0;
            const int end = right ? h[from + 2].y : h[from].y;
            return double(end - int((end - h[from + 1].y) * std::sin(theta)));
        };
        const int x9 = h[0].x;
        path.at = [=](double start, double advance, double fAlong) {
            const double xc = start + advance / 2;
            const double x = int(fAlong * advance) + x9 + start;
            const PointF p{x, height(3, xc)}, q{x, height(0, xc)};
            const PointF from{start, height(3, start)}, to{start + advance, height(3, start + advance)};
            return GuideSample{p, q, Direction(from, to)};
        };
        break;
    }
    default: {
        const PointF a = pf(9), b = pf(10), c = pf(11), d = pf(12);
        const double dirCD = Direction(c, d), dirAB = Direction(a, b);
        path.length = int(Distance(c, d));
        path.band = (Distance(d, b) + Distance(c, a)) * 0.5;
        path.ends = false;
        path.at = [=](double start, double advance, double fAlong) {
            const double t = start + fAlong * advance;
            return GuideSample{Along(c, dirCD, t), Along(a, dirAB, t), dirCD};
        };
        break;
    }
    }

    const int length = path.length;
    const int n = int(m_cells.size());
    if (length < 1 || n == 0 || sum < 1)
        return FALSE;
    const bool upright = m_orient == 2 || m_orient == 4;
    double scale = 0, start = 0, gap = 0;
    if (m_sqFont) {
        scale = double(length) / sum;
    } else {
        const int first = std::max(m_cells.front().height, 1);
        scale = path.band / first;
        double s = 0;
        for (const ArtCharCell& cell : m_cells)
            s += (upright ? cell.height : cell.width) * scale;
        double used = 0;
        if (n > 1) {
            gap = double(int(m_space * s * 0.3)) / (n - 1);
            used = s + (n - 1) * gap;
        } else {
            used = (m_space * 0.3 + 1) * s;
        }
        start = int((length - used) / 2);
    }
    const double fAlong = m_orient == 2 ? 0.15 : (m_orient == 4 ? 0.85 : 0.5);
    const double fAcross = upright ? 0.5 : (m_orient == 3 ? 0.85 : 0.15);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        ArtCharCell& cell = m_cells[i];
        if (path.ends && start > length) {
            // The guide ends here: the text is drawn up to the previous character.
            m_cells.resize(i);
            break;
        }
        const int advance = int((upright ? cell.height : cell.width) * scale + 0.5);
        const GuideSample at = path.at(start, advance, fAlong);
        const PointF p = at.lower, q = at.upper;
        const double across = Distance(p, q);
        const PointF anchor{p.x + (q.x - p.x) * fAcross, p.y + (q.y - p.y) * fAcross};
        cell.x = int(anchor.x);
        cell.y = int(anchor.y);
        // The cell spans the band across and its share of the guide along.
        const int band = std::max(int(across), 1);
        if (m_sqFont && upright) {
            cell.height = band;
        } else if (cell.height > 0) {
            cell.width = std::max(int(double(cell.width) * band / cell.height), 1);
        }
        const double step = (m_space * 0.3 + 1) * (m_sqFont ? (upright ? cell.height : cell.width) : advance);
        if (int(step) == 0)
            return FALSE;
        cell.height = band;
        if (m_sqFont && upright)
            cell.height = int(cell.height * advance / step);
        else
            cell.width = int(cell.width * advance / step);
        if (cell.width == 0)
            return FALSE;
        const int used = (!m_sqFont && upright) ? band : advance;
        if (upright)
            std::swap(cell.height, cell.width);
        // The characters turn with the frame, and with the guide unless they stand upright.
        cell.rotation = -10 * m_angle;
        if (m_orient != 0 && m_orient != 5)
            cell.rotation = -10 * m_angle - m_orient * 900 + 900;
        else
            cell.rotation -= int((at.direction - kPi / 2) * 1800 / kPi); // frame y runs down the page
        start += used + gap;
    }
    return !m_cells.empty();
}

void CArtObj::BuildCharacterStrings(const RECT& frame)
{
    m_strings.clear();
    const CPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    const CPoint shift = centre - ToFrame(centre);
    for (const ArtCharCell& cell : m_cells) {
        auto run = std::make_unique<CVxString>(m_font);
        // The anchor turned with the frame about its centre, as the guide handles are.
        const CPoint turned = ToFrame(CPoint(cell.x, cell.y)) + shift;
        const int x = turned.x, y = turned.y;
        run->m_nTextAlign = m_orient == 5 ? 6 : 30;
        run->Insert(0, &cell.ch, 1);
        run->SetFontSize(0, std::max(cell.height, 10));
        run->SetAngle(-(m_orient == 5 ? cell.rotation + 1800 : cell.rotation));
        run->CalcMetrics();
        const bool upright = m_orient == 2 || m_orient == 4;
        run->FitToBox(nullptr, upright ? cell.height : cell.width, upright ? cell.width : cell.height, 0);
        run->SetOffset(x, y);
        m_strings.push_back(std::move(run));
    }
    // Where the characters stand side by side along the guide they share one character width,
    // so that narrow and wide letters keep an even weight.
    const bool rings = m_guideStyle == 2 || m_guideStyle == 3;
    const bool even = rings ? (m_orient == 0 || m_orient == 5) : (m_orient != 2 && m_orient != 4);
    if (!even || m_strings.empty())
        return;
    long long sum = 0;
    for (const auto& run : m_strings)
        sum += run->m_font.m_logFont.lfWidth;
    const LONG average = LONG(sum / (long long)m_strings.size());
    for (const auto& run : m_strings) {
        if (run->m_font.m_logFont.lfWidth == average)
            continue;
        run->m_font.m_logFont.lfWidth = average;
        run->CalcMetrics();
    }
}

CSize CArtObj::DefaultLayoutSize()
{
    if (m_text.IsEmpty())
        return CSize(0, 0);
    // The extent at 50 points, in units of a font 50 high (measured ten times larger for
    // whole units), against the size of the kind's default font.
    CVxString run(m_font);
    run.SetFontSize(0, 500);
    run.Insert(0, m_text.GetString(), std::min(m_text.GetLength(), kMaxChars));
    run.CalcMetrics();
    const double cx = run.m_cx / 10, cy = run.m_cy / 10;
    CVxFontInfo font;
    GetArrangePanel()->GetDefaultFont(font);
    const double size = font.m_size;
    if (m_guideStyle == 2 || m_guideStyle == 3) {
        const int side = int(size * cx / 62.83185577392578);
        return CSize(side, side);
    }
    return CSize(int(size * cx / 60), int(size * cy / 30));
}

CSize CArtObj::GetDefaultSize()
{
    const CSize size = DefaultLayoutSize();
    const int a = m_angle;
    return a == 90 || a == 270 || a == -90 || a == -270 ? CSize(size.cy, size.cx) : size;
}

namespace {

// The factor a layout size takes to reach a frame size, on a viewport extent: at least one
// unit, keeping the extent's sign.
int ScaleExtent(int extent, int frame, int layout)
{
    const int scaled = MulDiv(extent, frame, layout);
    return scaled != 0 ? scaled : (extent < 0 ? -1 : 1);
}

} // namespace

void CArtObj::Draw(CDC* dc, UINT flags)
{
    if (!dc || m_text.IsEmpty())
        return;
    // The layout is made in the frame as it was before turning; the anchors are turned after.
    const CRect frame = UnrotatedFrame();
    // Stretched into the frame: laid out at the default size grown until it covers the frame,
    // then drawn with the viewport scaled from that size to the frame's on each side.
    CRect layout = frame;
    if (m_fitFont) {
        const CSize def = DefaultLayoutSize();
        if (def.cx > 0 && def.cy > 0 && frame.Width() > 0 && frame.Height() > 0) {
            const double k = std::max(double(frame.Width()) / def.cx, double(frame.Height()) / def.cy);
            const CRect grown(0, 0, int(k * def.cx), int(k * def.cy));
            if (grown.Width() > 0 && grown.Height() > 0)
                layout = grown;
        }
    }
    if (m_layoutDirty || m_strings.size() != m_cells.size() || m_cells.empty() || m_layoutFrame != layout) {
        m_strings.clear();
        const int sum = MeasureCharacters();
        if (!LayoutGuide(layout, sum))
            return;
        BuildCharacterStrings(layout);
        m_layoutDirty = 0;
        m_layoutFrame = layout;
    }
    const bool stretched = layout != frame;
    // The sides of the frame lie across the page's axes after a quarter turn.
    const int turn = ((m_angle % 180) + 180) % 180;
    const bool across = turn > 45 && turn < 135;
    const int saved = dc->SaveDC();
    if (stretched && dc->GetMapMode() != MM_ANISOTROPIC) {
        const CSize win = dc->GetWindowExt(), vp = dc->GetViewportExt();
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(win);
        dc->SetViewportExt(vp);
    }
    POINT centre{frame.left + frame.Width() / 2, frame.top + frame.Height() / 2};
    const CPoint layoutCentre(layout.left + layout.Width() / 2, layout.top + layout.Height() / 2);
    dc->LPtoDP(&centre, 1);
    const CSize vp = dc->GetViewportExt();
    const int fx = across ? frame.Height() : frame.Width(), lx = across ? layout.Height() : layout.Width();
    const int fy = across ? frame.Width() : frame.Height(), ly = across ? layout.Width() : layout.Height();
    for (const auto& run : m_strings) {
        run->m_font.m_textColor = m_font.m_textColor;
        if (!stretched) {
            run->DrawArtChar(dc, flags);
            continue;
        }
        // The layout's centre on the frame's: the characters keep their place in the frame.
        const int one = dc->SaveDC();
        dc->SetViewportExt(ScaleExtent(int(vp.cx), fx, lx), ScaleExtent(int(vp.cy), fy, ly));
        dc->SetWindowOrg(layoutCentre.x, layoutCentre.y);
        dc->SetViewportOrg(int(centre.x), int(centre.y));
        run->DrawArtChar(dc, flags);
        dc->RestoreDC(one);
    }
    dc->RestoreDC(saved);
}
