// Art text drawn on its own: the characters measured, laid out between the two guides and drawn
// one by one as outlines.
#include "vx/gdi/dc.h"
#include "vx/textobj/arttext.h"
#include "vx/textobj/vxstring.h"

#include <algorithm>
#include <cmath>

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
    static const double kAlong[4] = {0.05, 0.95, 0.05, 0.95};
    const int i = std::clamp(handle - 9, 0, 3);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const int p = std::clamp(m_guideParams[i], 0, 100);
    return CPoint(frame.left + int(w * kAlong[i]), frame.top + h - int(double(h) * p / 100));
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

BOOL CArtObj::LayoutTwoLines(const RECT& frame, int sum)
{
    const auto pf = [&](int handle) {
        const CPoint p = GuidePoint(handle, frame);
        return PointF{double(p.x), double(p.y)};
    };
    const PointF a = pf(9), b = pf(10), c = pf(11), d = pf(12);
    const int length = int(Distance(c, d));
    const int n = int(m_cells.size());
    if (length < 1 || n == 0 || sum < 1)
        return FALSE;
    const bool upright = m_orient == 2 || m_orient == 4;
    const double dirCD = Direction(c, d), dirAB = Direction(a, b);
    double scale = 0, start = 0, gap = 0;
    if (m_sqFont) {
        scale = double(length) / sum;
    } else {
        const int first = std::max(m_cells.front().height, 1);
        scale = (Distance(d, b) + Distance(c, a)) * 0.5 / first;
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
    for (ArtCharCell& cell : m_cells) {
        const int advance = int((upright ? cell.height : cell.width) * scale + 0.5);
        const double t = start + fAlong * advance;
        const PointF p = Along(c, dirCD, t);
        const PointF q = Along(a, dirAB, t);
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
            cell.rotation -= int((dirCD - kPi / 2) * 1800 / kPi); // frame y runs down the page
        start += used + gap;
    }
    return TRUE;
}

void CArtObj::BuildCharacterStrings(const RECT& frame)
{
    m_strings.clear();
    const CPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    const double turn = m_angle * kPi / 180;
    for (const ArtCharCell& cell : m_cells) {
        auto run = std::make_unique<CVxString>(m_font);
        // The anchor turned with the frame about its centre.
        const double dx = cell.x - centre.x, dy = cell.y - centre.y;
        const int x = centre.x + int(dx * std::cos(turn) + dy * std::sin(turn));
        const int y = centre.y + int(-dx * std::sin(turn) + dy * std::cos(turn));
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
}

void CArtObj::Draw(CDC* dc, UINT flags)
{
    if (!dc || m_text.IsEmpty())
        return;
    CRect frame(m_rect);
    frame.NormalizeRect();
    if (m_layoutDirty || m_strings.size() != m_cells.size() || m_cells.empty()) {
        m_strings.clear();
        const int sum = MeasureCharacters();
        // Only the two straight guides are laid out so far.
        if (m_guideStyle != 0 || !LayoutTwoLines(frame, sum))
            return;
        BuildCharacterStrings(frame);
        m_layoutDirty = 0;
    }
    const int saved = dc->SaveDC();
    for (const auto& run : m_strings) {
        run->m_font.m_textColor = m_font.m_textColor;
        run->DrawArtChar(dc, flags);
    }
    dc->RestoreDC(saved);
}
