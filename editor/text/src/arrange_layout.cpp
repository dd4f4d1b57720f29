// Arranged text layout and drawing: the text shaped as one run, the characters measured and
// spread over the used part of the guide, each glyph's outline filled at its place and angle.
#include "vx/textobj/arrange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "vx/base/locale.h"
#include "vx/gdi/dc.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/waveobj.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/glyphpoly.h"
#include "vx/textobj/vxstring.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// With this bit in the draw flags the colours come from the DC instead of the object.
constexpr UINT kMaskFlag = 0x40;

// Works on a copy, since a shape's rectangle may be stored with its sides swapped.
CRect Normal(const RECT& r)
{
    CRect n(r);
    n.NormalizeRect();
    return n;
}

int Mod3600(int a)
{
    // The % of C++ keeps the sign of a negative angle; the second step lifts it into 0 to 3599, so
    // -50 becomes 3550.
    return ((a % 3600) + 3600) % 3600;
}

int Mod360(int a)
{
    return ((a % 360) + 360) % 360;
}

} // namespace

// ---- shaping ----------------------------------------------------------------------------

void CArrangeObj::ShapeText()
{
    // The three arrays run in step, one entry per glyph in visual order, and layout and drawing
    // index them with the same number. The glyph numbers belong to the current font, so a change
    // of text or font calls for shaping again.
    m_glyphs.RemoveAll();
    m_advance.RemoveAll();
    m_glyphOffset.RemoveAll();
    m_bGlyphIndex = TRUE;
    const int n = m_strText.GetLength();
    {
        // The average width is the font's own: an empty run measures it without shaping.
        CVxString whole(m_font);
        whole.CalcMetrics();
        // Set even for an empty text. Character gaps are percentages of this width, and the glyph
        // fonts are sized from it.
        m_nAveCharWidth = whole.m_nAveCharWidth;
    }
    if (n == 0)
        return;
    // Items in the reading direction's bidi order, each shaped as a run of its own and its
    // glyphs appended in visual order.
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    state.fGcpClusters = 1;
    state.uBidiLevel = IsRightToLeftReading() ? 1 : 0;
    // The user's digit settings are kept between calls and recorded again when the locale changes.
    // The impossible starting locale forces the first recording.
    static SCRIPT_DIGITSUBSTITUTE digits{};
    static LCID digitsLocale = LCID(-1);
    const LCID locale = GetUserDefaultLCID();
    if (locale != digitsLocale) {
        ScriptRecordDigitSubstitution(locale, &digits);
        digitsLocale = locale;
    }
    ScriptApplyDigitSubstitution(&digits, &control, &state);
    // At most one item per character, plus the closing item that ScriptItemize appends.
    std::vector<SCRIPT_ITEM> items(size_t(n) + 1);
    int count = 0;
    if (FAILED(ScriptItemize(m_strText.GetString(), n, n + 1, &control, &state, items.data(), &count)) || count <= 0) {
        // If the text can't be split, it goes through as one item with default analysis, followed
        // by a closing item at n.
        items.assign(2, SCRIPT_ITEM{});
        items[1].iCharPos = n;
        count = 1;
    }
    // The bidi levels decide the order in which the items stand on the line; a single item needs
    // no ordering.
    std::vector<BYTE> levels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        levels[size_t(i)] = BYTE(items[size_t(i)].a.s.uBidiLevel);
    std::vector<int> visualToLogical(static_cast<size_t>(count)), logicalToVisual(static_cast<size_t>(count));
    if (count > 1)
        ScriptLayout(count, levels.data(), visualToLogical.data(), logicalToVisual.data());
    else
        visualToLogical[0] = 0;
    for (int v = 0; v < count; ++v) {
        const int i = std::clamp(visualToLogical[size_t(v)], 0, count - 1);
        const int from = items[size_t(i)].iCharPos;
        // An item ends where its logical successor begins, whatever the visual order; the last one
        // ends with the text.
        const int to = i + 1 < count ? items[size_t(i) + 1].iCharPos : n;
        if (to <= from)
            continue;
        CVxString run(m_font);
        // The item's analysis is attached once the text is in and before the metrics are taken, so
        // that the run is shaped with it.
        run.Insert(0, m_strText.GetString() + from, to - from);
        run.SetScriptItem(items[size_t(i)]);
        run.CalcMetrics();
        const INT_PTR glyphs = run.m_glyphs.GetSize();
        // Missing advances or offsets are filled with zeros, which keeps the three arrays at one
        // length.
        for (INT_PTR g = 0; g < glyphs; ++g) {
            m_glyphs.Add(run.m_glyphs[g]);
            m_advance.Add(g < run.m_advance.GetSize() ? run.m_advance[g] : 0);
            m_glyphOffset.Add(g < run.m_glyphOffset.GetSize() ? run.m_glyphOffset[g] : GOFFSET{});
        }
    }
}

// ---- guide geometry ---------------------------------------------------------------------

void CArrangeObj::BuildGuidePath(CVxObj* shape, std::vector<POINT>& points, std::vector<int>& lengths)
{
    // Yields the guide as a chain of points and the lengths of its segments in tenths of a unit,
    // one length fewer than points. A missing shape gives two empty vectors.
    points.clear();
    lengths.clear();
    if (!shape)
        return;
    const CRect r = Normal(shape->m_rect);
    if (auto* sine = dynamic_cast<CSineObj*>(shape)) {
        POINT buf[CSineObj::kPointCount];
        const int n = sine->BuildPoints(buf, r.left, r.top, r.right, r.bottom);
        points.assign(buf, buf + std::clamp(n, 0, CSineObj::kPointCount));
    } else if (auto* poly = dynamic_cast<CPolyObj*>(shape)) {
        // Takes the rectangle as stored, not the normalised copy, so swapped sides reach
        // PointsInRect.
        points = poly->PointsInRect(shape->m_rect);
    } else {
        const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
        const int mx = (l + rt) / 2, my = (t + b) / 2;
        // The outline starts and ends in the middle of a side picked by the object's angle, so the
        // starting side appears as two halves. At angle 0 a 100 by 40 rectangle at the origin
        // starts at (50,40) and has the lengths 500, 400, 1000, 400 and 500; half of the 2800
        // falls at (50,0), the middle of the top. Angles other than 90, 180 and 270 use the start
        // for 0.
        switch (Mod360(m_angle)) {
        case 90: points = {{l, my}, {l, t}, {rt, t}, {rt, b}, {l, b}, {l, my}}; break;
        case 180: points = {{mx, t}, {rt, t}, {rt, b}, {l, b}, {l, t}, {mx, t}}; break;
        case 270: points = {{rt, my}, {rt, b}, {l, b}, {l, t}, {rt, t}, {rt, my}}; break;
        default: points = {{mx, b}, {l, b}, {l, t}, {rt, t}, {rt, b}, {mx, b}}; break;
        }
    }
    for (size_t i = 1; i < points.size(); ++i) {
        // Points that coincide still count as 1, so no segment is zero and the division in
        // PointAndAngleAt holds.
        const int len = int(10 * std::hypot(double(points[i].x - points[i - 1].x), double(points[i].y - points[i - 1].y)));
        lengths.push_back(len < 2 ? 1 : len);
    }
}

// The meaning of parameter depends on the category: on a circle tenths of a degree,
// counterclockwise from the right, on other guides thousandths of the path length. The angle is in
// tenths of a degree, as fonts take it, with the orientation applied. On FALSE neither output is
// written.
BOOL CArrangeObj::PointAndAngleAt(CVxObj* shape, int parameter, POINT& point, int& angle)
{
    if (!shape)
        return FALSE;
    int guideAngle = 0;
    if (m_nCategory == CIRCLE) {
        const CRect r = Normal(shape->m_rect);
        const double a = (r.right - r.left) / 2, b = (r.bottom - r.top) / 2;
        const CPoint c = r.CenterPoint();
        // The point is where the ray at angle p meets the ellipse. The root makes x positive and y
        // follows the sign of the tangent, so the left half mirrors both. At 900 and 2700 x
        // shrinks to almost 0 and y to about b; the bounds of the test put 900 at the top and 2700
        // at the bottom.
        const int p = Mod3600(parameter);
        const double t = std::tan(p * kPi / 1800);
        const double den = b * b + a * a * t * t;
        const double x = den != 0 ? std::sqrt(a * a * b * b / den) : std::sqrt(a * a * b * b);
        const double y = x * t;
        // Denominator of the ellipse's slope. It vanishes at the left and right ends, where the
        // tangent is vertical; the floor of 0.1 turns that into a very steep finite slope. The
        // test inside keeps rounding from giving the root a negative value.
        double d = (a != 0 && 1 - x * x / (a * a) >= 0) ? 2 * a * a * std::sqrt(1 - x * x / (a * a)) : 0;
        d = std::max(d, 0.1);
        if (p >= 901 && p <= 2700)
            point = POINT{c.x - int(x), c.y + int(y)};
        else
            point = POINT{c.x + int(x), c.y - int(y)};
        const double m = d != 0 ? -2 * b * x / d : 3600;
        const int phi = int(std::atan2(1.0, m) * 1800 / kPi);
        // Each quarter turns phi into the direction of clockwise text. At the top phi is 900, so
        // 900 + 2700 wraps to 0, upright. At the right end phi is near 1800, and 900 - 1800 gives
        // 2700, running down; at the left end 2700 - 1800 gives 900, running up.
        if (p < 900)
            guideAngle = 900 - phi;
        else if (p < 1800)
            guideAngle = phi + 2700;
        else if (p < 2700)
            guideAngle = 2700 - phi;
        else
            guideAngle = phi + 900;
        guideAngle = Mod3600(guideAngle);
    } else {
        std::vector<POINT> pts;
        std::vector<int> lens;
        BuildGuidePath(shape, pts, lens);
        if (pts.empty())
            return FALSE;
        // A single point has no direction, so the guide angle counts as 0.
        if (lens.empty()) {
            point = pts[0];
            angle = ArrangeApplyOrientation(m_nOrient, 0, m_angle);
            return TRUE;
        }
        long long total = 0;
        for (int l : lens)
            total += l;
        // Computed in 64 bits, since a long path times the parameter could overflow an int.
        const long long target = total * parameter / 1000;
        size_t i = 0;
        long long before = 0;
        for (; i < lens.size(); ++i) {
            // The last segment takes whatever is left. As rest isn't limited, a parameter below 0
            // or above 1000 runs on in a straight line along the first or last segment.
            if (before + lens[i] > target || i + 1 == lens.size())
                break;
            before += lens[i];
        }
        const long long rest = target - before;
        const POINT p0 = pts[i], p1 = pts[i + 1];
        if (lens[i] == 0)
            point = p0;
        else
            point = POINT{int(p0.x + (p1.x - p0.x) * rest / lens[i]), int(p0.y + (p1.y - p0.y) * rest / lens[i])};
        // The y axis points down while font angles turn counterclockwise, hence the subtraction: a
        // segment going straight up has -900 and becomes 4500, which wraps to 900.
        guideAngle = Mod3600(3600 - int(std::atan2(double(p1.y - p0.y), double(p1.x - p0.x)) * 1800 / kPi));
    }
    angle = ArrangeApplyOrientation(m_nOrient, guideAngle, m_angle);
    return TRUE;
}

// Without band the answer is the guide's own point. With band it also gets the distance between
// guide and sub line at this parameter, and the point follows the vertical alignment: on the
// guide, on the sub line for TOP, or halfway for VCENTER.
POINT CArrangeObj::PointOnGuides(int parameter, int* angle, int* band)
{
    POINT p{};
    int a0 = 0;
    PointAndAngleAt(m_pGuide, parameter, p, a0);
    if (!band) {
        if (angle)
            *angle = a0;
        return p;
    }
    // A missing sub line is a band of height 0 on the guide.
    if (!m_pSubLine) {
        *band = 0;
        if (angle)
            *angle = a0;
        return p;
    }
    // Two lines on the same rectangle would leave no room for text, so the guide is pulled in by
    // 10 on each side. This changes the guide itself, not a copy; later calls then find two
    // different rectangles.
    if (m_pGuide && EqualRect(&m_pGuide->m_rect, &m_pSubLine->m_rect)) {
        CRect g = Normal(m_pGuide->m_rect);
        g.DeflateRect(10, 10);
        m_pGuide->SetRect(g);
        PointAndAngleAt(m_pGuide, parameter, p, a0);
    }
    // Both lines are asked at the same parameter. For a rectangle the band is the larger of the
    // two differences, because at a corner the straight distance would be too long: an offset of
    // (10,10) is a band of 10, not 14.
    POINT q{};
    int a1 = 0;
    PointAndAngleAt(m_pSubLine, parameter, q, a1);
    *band = m_nCategory == RECTANGLE ? std::max(std::abs(p.x - q.x), std::abs(p.y - q.y))
                                     : int(std::hypot(double(p.x - q.x), double(p.y - q.y)));
    const POINT mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
    int am = (a0 + a1) / 2;
    // Two directions on either side of 0 have a useless mean: 3590 and 10 would give 1800, upside
    // down. The larger one, 3590, is used instead.
    if (m_nCategory != POLYLINE && std::abs(a0 - a1) > 1800)
        am = std::max(a0, a1);
    if (m_nCategory == POLYLINE && m_nOrient == 0 && Mod360(m_angle) == 0)
        am *= 2;
    POINT chosen = p;
    int ca = a0;
    if (m_nVAlignment == TOP) {
        chosen = q;
        ca = a1;
    } else if (m_nVAlignment == VCENTER) {
        chosen = mid;
        ca = am;
    }
    // A chosen angle of 0 isn't written, so the caller has to set its variable to 0 beforehand.
    if (angle && ca != 0)
        *angle = ca;
    return chosen;
}

// ---- positions --------------------------------------------------------------------------

std::vector<int> CArrangeObj::ComputeCharPositions(int* passAlignment, int* charWidthUsed)
{
    // Returns one guide parameter per place along the guide. The used length L is compared with
    // the text's length T, gap and then width are reduced until the text fits, the remainder D is
    // shared out by alignment, and the centres become parameters. Without glyphs or a guide the
    // result is n zeros, with a guide of no length an empty vector.
    const int n = int(m_glyphs.GetSize());
    std::vector<int> positions(size_t(std::max(n, 0)), 0);
    // The outputs are filled before the early returns, so callers get usable values from those as
    // well.
    int alignment = m_nAlignment;
    if (passAlignment)
        *passAlignment = alignment;
    if (charWidthUsed)
        *charWidthUsed = m_nCharWidth;
    if (n == 0 || !m_pGuide)
        return positions;
    const bool circle = m_nCategory == CIRCLE;
    int begin = m_nRangeBegin, end = m_nRangeEnd;
    // Other guides need no such shift: the object's angle enters their path or orientation
    // instead.
    if (circle) {
        begin += m_angle;
        end += m_angle;
    }
    // MeasureGuide.
    long long P = 0, L = 0;
    std::vector<int> chord;
    if (!circle) {
        std::vector<POINT> pts;
        std::vector<int> lens;
        BuildGuidePath(m_pGuide, pts, lens);
        long long sum = 0;
        for (int l : lens)
            sum += l;
        // Here the range is a percentage of the path. Lengths summing to 2800 tenths give P = 280,
        // and a range of 25 to 75 gives L = 140. Multiplying by 10 turns the bounds into the
        // thousandths that PointAndAngleAt expects.
        P = sum / 10;
        L = (end - begin) * P / 100;
        begin *= 10;
        end *= 10;
    } else {
        // A range that ends at or before its start runs on through the top: 270 to 90 becomes 270
        // to 450, and equal bounds mean the full turn.
        if (begin >= end)
            end += 360;
        chord.resize(360);
        long long sum = 0;
        // The ellipse is measured in 360 chords, each reaching half a degree to both sides of its
        // whole degree, with lengths in tenths.
        for (int i = 0; i < 360; ++i) {
            const POINT a = PointOnGuides(i * 10 + 5, nullptr, nullptr);
            const POINT b = PointOnGuides(i * 10 - 5, nullptr, nullptr);
            chord[size_t(i)] = int(10 * std::hypot(double(a.x - b.x), double(a.y - b.y)));
            sum += chord[size_t(i)];
        }
        P = sum / 10;
        long long part = 0;
        // Range degrees run clockwise from the top, guide parameters counterclockwise from the
        // right. The 450 converts between them: 0 becomes 90, 90 becomes 0 and 270 becomes 180.
        for (int g = begin; g < end; ++g)
            part += chord[size_t(Mod360(450 - Mod360(g)))];
        L = part / 10;
    }
    // A guide of no length places nothing.
    if (P <= 0)
        return {};

    const int ave = m_nAveCharWidth;
    // Slot 0 is the space ahead of the text, slot k + 1 the character at place k, and the last
    // slot the space behind it.
    std::vector<long long> w(size_t(n) + 2, 0);
    // In reversed text the first place on the guide belongs to the last glyph. DrawArrangedText
    // makes the same exchange when it looks up a position.
    auto glyphAt = [&](int k) { return m_bReverse ? n - 1 - k : k; };
    // Rebuilds w from scratch, so after any number of trials w matches the width and gap of the
    // latest call. The gap is a percentage of the average width: 20 at an average of 50 adds 10 to
    // each character.
    auto measure = [&](int widthPct, int gap) {
        long long total = 0;
        w.assign(size_t(n) + 2, 0);
        for (int k = 0; k < n; ++k) {
            const int g = glyphAt(k);
            const long long adv = m_advance[g] != 0 ? (long long)m_advance[g] * widthPct / 100 : 0;
            w[size_t(k) + 1] = adv + (long long)gap * ave / 100;
            total += w[size_t(k) + 1];
        }
        return total;
    };
    int gap = m_nCharGap;
    int width = m_nCharWidth;
    long long T = measure(width, gap);
    // Gaps are given up before the letters are narrowed. Ten advances of 100 with a gap of 5 each
    // need 1050; on a length of 900 the gap drops to 0, leaving 1000, and the loop below then
    // stops at a width of 90 percent.
    while (T > L && gap >= 1) {
        --gap;
        T = measure(width, gap);
    }
    if (T > L && m_nCharWidth >= 2) {
        bool fits = false;
        for (int k = m_nCharWidth; k >= 2; --k) {
            width = k;
            T = measure(k, gap);
            if (T <= L) {
                fits = true;
                break;
            }
        }
        // A text narrowed to fit nearly fills its range, so the little that remains is spread over
        // the characters instead of following the alignment.
        if (fits && alignment != JUSTIFY && !circle)
            alignment = FITTED;
    }
    if (passAlignment)
        *passAlignment = alignment;
    if (charWidthUsed)
        *charWidthUsed = width;

    // Negative if the text is too long even at the smallest width.
    const long long D = L - T;
    switch (alignment) {
    case LEFT: w[size_t(n) + 1] = 2 * D; break;
    case CENTER:
        if (!circle) {
            w[0] += D / 2;
            w[size_t(n) + 1] = w[0];
        } else {
            // The circle's steps below take half of w[0], so the lead is entered at twice its size
            // here and for RIGHT: D counts as D / 2, and 2 * D as D.
            w[0] += D;
            w[size_t(n) + 1] = w[0];
        }
        break;
    case RIGHT: w[0] += circle ? 2 * D : D; break;
    case JUSTIFY:
    case FITTED: {
        // Marks with no advance get no share, since they have to stay with their base.
        int zero = 0;
        for (int k = 0; k < n; ++k)
            if (int(m_advance[k]) <= 0)
                ++zero;
        const long long s = (long long)std::trunc(double(D) / (n - zero + 1) + 0.5);
        const long long h = s / 2;
        auto zeroAdvance = [&](int k) { return int(m_advance[glyphAt(k)]) <= 0; };
        // The space s at each boundary is split between the slots on both sides. Three characters
        // without marks and D = 40 give s = 10 and h = 5: the lead gets 5, each character 10 and
        // the tail 5, together 40.
        for (int k = 0; k <= n; ++k) {
            if (k == 0 || !zeroAdvance(k - 1))
                w[size_t(k)] += h;
            if (k == n || !zeroAdvance(k))
                w[size_t(k) + 1] += s - h;
        }
        break;
    }
    default: break;
    }

    if (!circle) {
        // A character is placed by its centre: what lies before it plus half its own slot, in
        // thousandths of the whole path. Three slots of 40 on P = 280 from begin 0 land at 71, 214
        // and 357. The cap keeps an overlong text inside the range.
        long long run = 0;
        for (int k = 0; k < n; ++k) {
            run += w[size_t(k)];
            const long long pos = (long long)std::trunc((run + w[size_t(k) + 1] / 2) * 1000.0 / double(P)) + begin;
            positions[size_t(k)] = int(std::min<long long>(pos, end - 1));
        }
        return positions;
    }
    // Here c is the distance from the start of the range to the character's centre; each step goes
    // from one centre to the next.
    long long c = 0;
    for (int k = 0; k < n; ++k) {
        long long step;
        if (alignment == JUSTIFY)
            step = k == 0 ? w[1] / 2 + w[0] : w[size_t(k) + 1] / 2 + w[size_t(k)] / 2;
        else if (alignment == FITTED)
            step = k == 0 ? L / n / 2 : L / n;
        else
            step = (w[size_t(k)] + w[size_t(k) + 1]) / 2;
        c += step;
        long long sum = 0;
        // A placement beyond the range end stays at the end.
        int pos = 10 * Mod360(450 - Mod360(end));
        for (int g = begin; g < end; ++g) {
            const int e = chord[size_t(Mod360(450 - Mod360(g)))];
            sum += e;
            // The scan stops in the degree that reaches the distance and goes back by the
            // overshoot, which adds to the parameter because parameters run against the scan. With
            // chords of 50, c = 12 and begin 0, the sums 50, 100 and 150 pass 120 at degree 2; the
            // overshoot of 30 is 6 tenths, giving 880 + 6 = 886.
            if (sum >= 10 * c) {
                pos = int((sum - 10 * c) * 10 / std::max(e, 1)) + 10 * Mod360(450 - Mod360(g));
                break;
            }
        }
        positions[size_t(k)] = pos;
    }
    return positions;
}

// The box spans points of the guide and leaves out the height of the letters. Without a guide it
// is the object's own rectangle.
CRect CArrangeObj::GetTextBounds()
{
    if (!m_pGuide)
        return CRect(Normal(m_rect));
    // Parameters run against the range, so its end gives the lower one. For 270 to 90 that is 0,
    // and the begin gives 1800; a begin that falls below gets a full turn added.
    const int a0 = 10 * Mod360(450 - Mod360(m_nRangeEnd));
    int e = 10 * Mod360(450 - Mod360(m_nRangeBegin));
    if (e < a0)
        e += 3600;
    POINT p = PointOnGuides(a0, nullptr, nullptr);
    CRect r(p.x, p.y, p.x, p.y);
    // Sampled every 20 parameter units, two degrees on a circle, which is a close approximation
    // and not the exact extent.
    for (int a = a0 + 1; a <= e; a += 20) {
        p = PointOnGuides(a, nullptr, nullptr);
        r.left = std::min<LONG>(r.left, p.x);
        r.top = std::min<LONG>(r.top, p.y);
        r.right = std::max<LONG>(r.right, p.x);
        r.bottom = std::max<LONG>(r.bottom, p.y);
    }
    return r;
}

// Tells inside from outside and doesn't find a character: 0 anywhere in the box, -1 elsewhere.
// PtInRect leaves out the right and bottom edges.
int CArrangeObj::HitTestText(CPoint point)
{
    const CRect r = GetTextBounds();
    return r.PtInRect(point) ? 0 : -1;
}

// ---- drawing ----------------------------------------------------------------------------

namespace {

// With this bit the effect's stroke is measured along x, and the stretch for unequal view scales
// is left off.
constexpr UINT kMemoryFlag = 0x200;

// One glyph of g_outlinePoints painted at the device pixel (x, y) with the font's effect: c the
// text colour, b the background colour, t the effect's stroke and u the smallest stroke, both
// in device pixels; stripe and period the rows of the horizontal stripes.
void PaintGlyphEffect(CDC* dc, int effect, int x, int y, const INT* counts, int polygons, COLORREF c, COLORREF b,
                      int t, int u, int stripe, int period)
{
    // The outline itself comes from the shared g_outlinePoints, so another glyph must not be
    // fetched before the effect is finished.
    const auto fill = [&](int dx, int dy, int pen, COLORREF colour) {
        FillGlyphPolygons(dc, x + dx, y + dy, counts, polygons, pen, colour);
    };
    // Rounds up to an even width of at least 2, so that a stroke centred on the outline has equal
    // halves: 1 becomes 2 and 3 becomes 4.
    const auto even = [](int v) { return std::max(v + (v & 1), 2); };
    switch (effect) {
    case VX_SHADOWLIGHT: {
        // The shadow is a trail of copies, each a pixel further right and down. The face in the
        // background colour has to come last, or the copies would cover it. A stroke of 6 with a
        // smallest stroke of 1 gives m = 5.
        const int m = t < 3 ? t + 1 : std::max(u, MulDiv(t, 2, 3) + 1);
        for (int i = 0; i <= m; ++i)
            fill(i, i, 0, c);
        fill(0, 0, 0, b);
        break;
    }
    case VX_SHADOW: {
        // As above, but the copies carry a pen as well, which makes the shadow heavier and
        // outlines the face. A stroke of 6 gives a pen of 4 and four steps.
        const int pen = even(std::max(u, MulDiv(t, 2, 3)));
        const int m = t <= 2 ? t : std::max(u, MulDiv(t, 2, 3));
        for (int i = 0; i <= m; ++i)
            fill(i, i, pen, c);
        fill(0, 0, 0, b);
        break;
    }
    case VX_HORIZONTAL: {
        // The face shows in bands: the rows of the gaps, counted from the clip box's top, get
        // the pixels they had back.
        const RECT box = GlyphPolygonBounds(counts, polygons);
        const RECT area{x + box.left - 1, y + box.top - 1, x + box.right + 2, y + box.bottom + 2};
        FillGlyphPolygonsInBands(dc, x, y, counts, polygons, c, area, false,
                                 [&](int, int fromClip) { return fromClip % period < stripe; });
        break;
    }
    case VX_OUTLINE:
        // The face painted over the stroke hides its inner half, so the outer half remains as the
        // contour.
        fill(0, 0, even(std::max(u, t)), c);
        fill(0, 0, 0, b);
        break;
    case VX_SURROUND: {
        // Three layers from the widest to the face. With t = 3 and u = 1, e is 4: the text colour
        // reaches 4 pixels out, the background colour covers the inner 2 of them, and the face
        // goes on top.
        const int e = t <= u ? u : t + (t & 1);
        fill(0, 0, 2 * e, c);
        fill(0, 0, e, b);
        fill(0, 0, 0, c);
        break;
    }
    case VX_REVERSAL:
        fill(0, 0, 0, RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)));
        break;
    default:
        fill(0, 0, 0, c);
        break;
    }
}

} // namespace


void CArrangeObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    // Done ahead of the layout, because glyphs and sizes below are taken from m_font.
    if (m_font.GetMultiByteKind() == 0 && HasFarEastText())
        UseFarEastFont();
    const int saved = dc->SaveDC();
    m_rect = Normal(m_rect);
    // Pen style 5 is PS_NULL. For the preview such a guide is shown solid; the object's pen is
    // changed just long enough for CopyStyleFrom to pass it on, and restored below.
    const UINT penStyle = m_logPen.lopnStyle;
    if (m_bPreviewGuide && penStyle == 5)
        m_logPen.lopnStyle = 0;
    if (m_pGuide) {
        m_pGuide->CopyStyleFrom(this, 0xFFFFFFFF);
        if (m_pSubLine) {
            m_pSubLine->CopyStyleFrom(this, 0xFFFFFFFF);
            m_pSubLine->Draw(dc, flags & ~1u);
        }
        // The guide is drawn over the sub line, so it gets a hollow brush (style 1) for its fill
        // not to cover it. The object's own brush style is back before the guide draws.
        const UINT brush = m_logBrush.lbStyle;
        m_logBrush.lbStyle = 1;
        m_pGuide->CopyStyleFrom(this, VX_STYLE_BRUSH);
        m_logBrush.lbStyle = brush;
        m_pGuide->Draw(dc, flags & ~1u);
    }
    m_logPen.lopnStyle = penStyle;
    // Effect 6 adds a frame along the object's rectangle. The pen is selected out again before it
    // goes out of scope.
    if (m_font.m_effect == 6) {
        CPen pen(PS_SOLID, 1, (flags & kMaskFlag) ? dc->GetTextColor() : m_font.m_textColor);
        CPen* old = dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&m_rect);
        dc->SelectObject(old);
    }
    // Equal bounds are an empty range on an open guide but a full turn on a circle, so the circle
    // is let through.
    if (m_pGuide && m_glyphs.GetSize() > 0 && (m_nCategory == CIRCLE || m_nRangeBegin != m_nRangeEnd))
        DrawArrangedText(dc, flags);
    CVxObj::Draw(dc, flags);
    dc->RestoreDC(saved);
}

// Paints glyph by glyph: the position on the guides, a font sized to the band and turned to the
// angle, the outline taken from that font, and the filling in device pixels. Nothing is drawn if
// the layout returns no positions.
void CArrangeObj::DrawArrangedText(CDC* dc, UINT flags)
{
    int pass = m_nAlignment, width = m_nCharWidth;
    const std::vector<int> positions = ComputeCharPositions(&pass, &width);
    const int n = int(positions.size());
    if (n == 0)
        return;
    auto paramAt = [&](int k) { return positions[size_t(m_bReverse ? n - 1 - k : k)]; };
    m_nCharHeight = m_font.m_size;
    // A first pass finds the widest band, against which each character's height is measured later.
    // The character height may not exceed it. Without any band the 10 is a stand-by divisor, and
    // the font's own height is used.
    int maxBand = 0;
    for (int k = 0; k < n; ++k) {
        int band = 0;
        PointOnGuides(paramAt(k), nullptr, &band);
        maxBand = std::max(maxBand, band);
    }
    m_nBandHeight = maxBand > 0 ? maxBand : 10;
    m_nCharHeight = std::min(m_nCharHeight, m_nBandHeight);

    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    const COLORREF colour = (flags & kMaskFlag) ? dc->GetTextColor() : m_font.m_textColor;
    const COLORREF back = (flags & kMaskFlag) ? dc->GetBkColor() : GetColor(3);
    // The effect's strokes: a thirtieth of the font size and the 6-unit minimum, in pixels.
    SIZE stroke{m_font.m_size / 30, m_font.m_size / 30}, least{6, 6};
    dc->LPtoDP(&stroke);
    dc->LPtoDP(&least);
    const int effectStroke = std::max((flags & kMemoryFlag) ? std::abs(int(stroke.cx)) : std::abs(int(stroke.cy)), 1);
    const int leastStroke = std::max(std::min(std::abs(int(least.cx)), std::abs(int(least.cy))), 1);
    // Gaps of 0.6 point every 1.8 points.
    const CSize win = dc->GetWindowExt(), vp = dc->GetViewportExt();
    const int stripe = win.cy != 0 ? std::max(std::abs(MulDiv(vp.cy, 6, win.cy)), 1) : 1;
    // At least one row more than the stripe, so part of the face survives however small the view.
    const int period = win.cy != 0 ? std::max(std::abs(MulDiv(vp.cy, 18, win.cy)), stripe + 1) : 2;

    // Proportions of the font's cell.
    TEXTMETRICW tm{};
    {
        // Measured on a DC of its own in pixels, without width or turning, because just the ratios
        // matter and the view's mapping would distort them. If the font can't be made, both ratios
        // are 1.
        CDC measure;
        measure.CreateCompatibleDC(nullptr);
        measure.SetMapMode(MM_TEXT);
        LOGFONTW lf = m_font.m_logFont;
        lf.lfWidth = 0;
        lf.lfEscapement = lf.lfOrientation = 0;
        CFont f;
        if (f.CreateFontIndirect(&lf)) {
            CFont* old = measure.SelectObject(&f);
            measure.GetTextMetrics(&tm);
            measure.SelectObject(old);
        }
    }
    const double H = tm.tmHeight;
    // With a height of 20, an ascent of 16, a descent of 4 and an internal leading of 4, the cell
    // ratio is 1.4 and the ascent ratio 0.6.
    const double cellRatio = H > 0 ? double(tm.tmInternalLeading) / H + double(tm.tmDescent) / H + 1 : 1.0;
    const double ascentRatio =
        H > 0 ? double(tm.tmAscent - tm.tmInternalLeading - tm.tmExternalLeading) / H : 1.0;
    // A view whose x and y scales differ: each glyph is shaped and turned at the y scale, then
    // stretched along the device's x, so that turned glyphs follow the view as the guides do.
    // Memory pictures are drawn at the device's own proportions. The scales are compared, not
    // the viewport's sides, so that unequal window sides are not taken for a stretch.
    const long long scaleX = std::llabs((long long)vp.cx * win.cy), scaleY = std::llabs((long long)vp.cy * win.cx);
    // Cross products compare the two scales without dividing. A window of 1000 by 1000 on a
    // viewport of 2000 by 1000 gives a ratio of 200 and a stretch of 2000 thousandths.
    const int ratio = scaleY != 0 ? int(scaleX * 100 / scaleY) : 100;
    const bool stretch = !(flags & kMemoryFlag) && scaleX != scaleY && ratio != 0;
    const int stretchX = stretch ? int(scaleX * 1000 / scaleY) : 1000;

    int placement = 0;
    // A mark stands where shaping put it: at the pen after its base, moved by its offset.
    int baseAdvance = 0;
    for (int k = 0; k < n; ++k) {
        // Moves on for glyphs with an advance; a mark keeps the place of its base.
        if (k > 0 && m_advance[k] != 0)
            ++placement;
        placement = std::min(placement, n - 1);
        int angle = 0, band = 0;
        POINT anchor = PointOnGuides(paramAt(placement), &angle, &band);
        LOGFONTW lf = m_font.m_logFont;
        // Letters shrink where the band narrows. At half the widest band, a character height of
        // 120 and a cell ratio of 1.4 give about 84, and lfHeight below about -60. It is negative
        // because GDI then takes it as the letter height without the internal leading.
        const int height = band == 0 ? std::abs(int(lf.lfHeight))
                                     : int(double(band) / m_nBandHeight * cellRatio * m_nCharHeight);
        if (height <= 0)
            continue;
        lf.lfHeight = -int(height / cellRatio);
        // The width follows the height and the fitted percentage. It stays at 1 or more, as 0
        // would tell GDI to choose the width.
        lf.lfWidth = m_nAveCharWidth > 0 ? std::max(1, int((long long)m_nAveCharWidth * width / 100 * height /
                                                           std::max(1, m_font.m_size) / cellRatio))
                                         : 0;
        // A width of 0 is the font's own proportion, which the stretch keeps.
        if (stretch && lf.lfWidth != 0)
            lf.lfWidth = std::max(1, int(lf.lfWidth) * 100 / ratio);
        lf.lfEscapement = lf.lfOrientation = angle;
        const double theta = angle * kPi / 1800;
        // The offset is a percentage of the character height along the glyph's own upward
        // direction, so a positive one lifts upright text and moves text that runs upward to the
        // left.
        const int o = m_nBaselineOffset * m_nCharHeight / 100;
        anchor.x -= int(std::sin(theta) * o);
        anchor.y -= int(std::cos(theta) * o);
        const double glyphAscent = ascentRatio * std::abs(lf.lfHeight);
        // For TOP this cancels the shift by across below, so the glyph stays on the sub line's
        // point. For BOTTOM across is 0, and one ascent remains.
        if (m_nOrient == 1 && (m_nVAlignment == TOP || m_nVAlignment == BOTTOM)) {
            const int sign = m_nVAlignment == BOTTOM ? 1 : -1;
            anchor.x += sign * int(std::sin(theta) * glyphAscent);
            anchor.y += sign * int(std::cos(theta) * glyphAscent);
        }
        // The character's top on the sub line for TOP, its middle between the lines for CENTER.
        const double across = m_nVAlignment == TOP ? glyphAscent : m_nVAlignment == VCENTER ? glyphAscent / 2 : 0;
        anchor.x += int(std::sin(theta) * across);
        anchor.y += int(std::cos(theta) * across);

        CFont font;
        if (!font.CreateFontIndirect(&lf))
            continue;
        CFont* old = dc->SelectObject(&font);
        INT counts[VX_GLYPH_POLYGONS];
        GLYPHMETRICS gm{};
        // Fills g_outlinePoints, which the stretch and PaintGlyphEffect then use. The font is
        // selected out at once because it ends with this pass of the loop.
        const int polygons = GetGlyphPolygons(dc, gm, m_glyphs[k], GGO_NATIVE | GGO_GLYPH_INDEX, counts);
        dc->SelectObject(old);
        // A blank has nothing to paint, but its place has already been counted above.
        if (polygons <= 0)
            continue;
        if (stretch) {
            // The counts add up to the number of points in use; the rest of the buffer isn't
            // touched.
            int points = 0;
            for (int i = 0; i < polygons; ++i)
                points += counts[i];
            for (int i = 0; i < points; ++i)
                g_outlinePoints[i].x = MulDiv(g_outlinePoints[i].x, stretchX, 1000);
        }
        // The glyph centred on its half advance, along the character's direction; a glyph
        // offset from shaping (tenths of a point at the font's size) scales with the glyph.
        const GOFFSET off = k < m_glyphOffset.GetSize() ? m_glyphOffset[k] : GOFFSET{};
        const bool mark = m_advance[k] == 0;
        if (off.du != 0 || off.dv != 0) {
            // Shaping measured the offset at the font's full height. A glyph drawn at 60 instead
            // of 120 moves by half of it, along and across its own direction.
            const double scale = double(std::abs(int(lf.lfHeight))) / std::max(1, std::abs(int(m_font.m_logFont.lfHeight)));
            const double along = off.du * scale, up = off.dv * scale;
            anchor.x += int(std::cos(theta) * along - std::sin(theta) * up);
            anchor.y += int(-std::sin(theta) * along - std::cos(theta) * up);
        }
        POINT origin = anchor;
        dc->LPtoDP(&origin);
        // The cell increments of a turned glyph form a vector whose length is the advance: (30,40)
        // gives 50.
        const int adv = !mark ? int(std::hypot(double(gm.gmCellIncX), double(gm.gmCellIncY))) : 0;
        if (!mark)
            baseAdvance = adv;
        // The pen of a mark is the end of its base.
        const int shift = mark ? -baseAdvance : adv;
        const int hx = MulDiv(int(std::cos(theta) * shift / 2), stretchX, 1000);
        const int hy = int(std::sin(theta) * shift / 2);
        PaintGlyphEffect(dc, m_font.m_effect, origin.x - hx, origin.y + hy, counts, polygons, colour, back, effectStroke,
                         leastStroke, stripe, period);
    }
    dc->RestoreDC(saved);
}
