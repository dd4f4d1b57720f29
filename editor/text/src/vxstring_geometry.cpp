// Geometry of a measured text run: placement on a line, range widths, hit testing, caret and
// selection boxes, the ink box, and fitting the run into a box by its font size and width.
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"

#include <algorithm>

namespace {

// Every effect stroke takes at least this much room, however small the font.
constexpr int kMinEffectStroke = 6;

// Placement and caret geometry only know the four right angles.
int RightAngle(int angle)
{
    // Only brings the angle into 0..3599; it does not snap to a right angle. Slanted angles reach
    // the default branches of the callers and are handled like upright text.
    angle %= 3600;
    if (angle < 0)
        angle += 3600;
    return angle;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Along and across the line, moved by the placement point and normalised.
RECT PlacedRect(int left, int top, int right, int bottom, POINT at)
{
    // Callers compute edges by mirroring, so left and right or top and bottom may arrive swapped.
    // Normalising makes width and height positive.
    CRect r(left, top, right, bottom);
    r.OffsetRect(at.x, at.y);
    r.NormalizeRect();
    return r;
}

// The text object inside a run keeps its own fitting settings; while the run is fitted it lays
// itself out freely, without shrinking or breaking lines.
class FreeLayoutScope {
public:
    // Accepts null and then does nothing, so FitToBox can create it whether or not there is an
    // inner text. The text is not owned and must outlive the scope. The destructor restores the
    // settings on every way out, early returns included.
    explicit FreeLayoutScope(CTextObj* text) : m_text(text)
    {
        if (!m_text)
            return;
        m_control = m_text->m_control;
        m_shrink = m_text->m_shrink;
        m_autoLF = m_text->m_autoLF;
        m_text->m_control = 3;
        m_text->m_shrink = FALSE;
        m_text->m_autoLF = FALSE;
    }
    ~FreeLayoutScope()
    {
        if (!m_text)
            return;
        m_text->m_control = m_control;
        m_text->m_shrink = m_shrink;
        m_text->m_autoLF = m_autoLF;
    }
    // A copy would restore the settings a second time, perhaps after someone had changed them
    // again.
    FreeLayoutScope(const FreeLayoutScope&) = delete;
    FreeLayoutScope& operator=(const FreeLayoutScope&) = delete;

private:
    CTextObj* m_text;
    int m_control = 0;
    BOOL m_shrink = FALSE;
    BOOL m_autoLF = FALSE;
};

} // namespace

// Turns a position along and across a line into the run's placement point, counting from the
// corner where a line of that angle begins. An inner object is moved to match. The return value is
// the position along the line with the run's own shift added.
int CVxString::PlaceInLine(int lineAngle, const RECT& line, int along, int across)
{
    along += m_nLineShift;
    RECT inner{};
    if (m_pInner) {
        // The object is turned before its rectangle is read, because the move below is measured
        // from the turned box. It takes whole degrees, while the run holds tenths.
        m_pInner->SetAngle(m_nAngle / 10);
        inner = m_pInner->m_rect;
    }
    int x, y, dx, dy;
    switch (lineAngle) {
    case 0:
        x = line.left + along;
        y = line.top + across;
        // The object's left edge should land at x + m_nInkLeft. With x = 150, inner.left = 20 and
        // m_nInkLeft = -5, dx is 125 and the edge ends at 145.
        dx = x - inner.left + m_nInkLeft;
        dy = y - m_nAscent - inner.top;
        break;
    case 900:
        x = line.right - across;
        y = line.top + along;
        // The line runs down here, so the ascent points to the right, and it is the object's right
        // edge that is lined up.
        dx = x + m_nAscent - inner.right;
        dy = y - inner.top + m_nInkLeft;
        break;
    case 1800:
        x = line.right - along;
        y = line.bottom - across;
        dx = x - inner.right - m_nInkLeft;
        dy = y + m_nAscent - inner.bottom;
        break;
    default:
        // This branch serves 2700, where the line runs upwards from the bottom, and also takes any
        // other angle.
        x = line.left + across;
        y = line.bottom - along;
        dx = x - m_nAscent - inner.left;
        dy = y - inner.bottom - m_nInkLeft;
        break;
    }
    m_ptPos = POINT{x, y};
    if (m_pInner)
        m_pInner->MoveBy(dx, dy);
    return along;
}

// Gives the metrics of the whole cluster that starts at character i. Characters inside a cluster
// get zeros, so adding up the cell widths over a range counts every cluster once.
void CVxString::GetCharMetrics(int i, GLYPHMETRICS& gm) const
{
    gm = GLYPHMETRICS{};
    const int length = int(GetSize());
    if (i < 0 || i >= length || i >= m_logClust.GetSize() || IsInsideCluster(i, TRUE))
        return;
    const int glyphs = int(m_glyphs.GetSize());
    const int k = m_logClust[i];
    if (k >= glyphs)
        return;
    const bool rtl = IsRightToLeft();
    // The cluster runs up to the first glyph of the next cluster; right-to-left glyphs are in
    // visual order, so their clusters count downwards.
    int n = rtl ? k + 1 : glyphs - k;
    for (int j = i + 1; j < length && j < m_logClust.GetSize(); ++j) {
        if (!IsInsideCluster(j, TRUE)) {
            // The number of glyphs in the cluster. Left to right, clusters {0, 0, 2} give
            // character 0 two glyphs. Right to left, clusters {3, 3, 1} give it 3 - 1 = 2. The
            // last cluster keeps the value set before the loop.
            n = rtl ? k - int(m_logClust[j]) : int(m_logClust[j]) - k;
            break;
        }
    }
    n = std::max(n, 1);
    const TEXTMETRICW& tm = m_otm.otmTextMetrics;
    auto advance = [&](int g) { return g < m_advance.GetSize() ? int(m_advance[g]) : 0; };
    if (IsVerticalSingleByte()) {
        // One cell of the font height per glyph down the column.
        if (advance(k) != 0) {
            gm.gmBlackBoxX = UINT(tm.tmHeight);
            gm.gmCellIncX = SHORT(tm.tmHeight);
            gm.gmBlackBoxY = UINT(tm.tmAveCharWidth);
        }
    } else if (k < m_glyphMetrics.GetSize()) {
        const GLYPHMETRICS& first = m_glyphMetrics[k];
        int left = first.gmptGlyphOrigin.x, top = first.gmptGlyphOrigin.y;
        int right = left + int(first.gmBlackBoxX), bottom = top + int(first.gmBlackBoxY);
        int incX = advance(k), incY = first.gmCellIncY;
        int pen = advance(k);
        for (int step = 1; step < n; ++step) {
            const int g = rtl ? k - step : k + step;
            if (g < 0 || g >= glyphs || g >= m_glyphMetrics.GetSize())
                break;
            const GLYPHMETRICS& m = m_glyphMetrics[g];
            // The further glyphs of a cluster are placed relative to its first one: px is the pen
            // so far, corrected by the offset from shaping. The box grows to hold them all, while
            // the increments are simply added up.
            const int px = pen - (g < m_glyphOffset.GetSize() ? int(m_glyphOffset[g].du) : 0);
            left = std::min(left, px + int(m.gmptGlyphOrigin.x));
            top = std::min(top, int(m.gmptGlyphOrigin.y));
            right = std::max(right, px + int(m.gmptGlyphOrigin.x) + int(m.gmBlackBoxX));
            bottom = std::max(bottom, int(m.gmptGlyphOrigin.y) + int(m.gmBlackBoxY));
            incX += advance(g);
            incY += m.gmCellIncY;
            pen += advance(g);
        }
        gm.gmptGlyphOrigin = POINT{left, top};
        gm.gmBlackBoxX = UINT(right - left);
        gm.gmBlackBoxY = UINT(bottom - top);
        gm.gmCellIncX = SHORT(incX);
        gm.gmCellIncY = SHORT(incY);
    }
    RECT margin{};
    // The margins widen the black box only. The cell increments stay as they are, so effects do
    // not change the widths that GetExtent adds up.
    GetEffectMargins(margin, std::max(m_nEffectWidth, kMinEffectStroke));
    gm.gmBlackBoxX += UINT(margin.left + margin.right + 8);
    gm.gmBlackBoxY += UINT(margin.top + margin.bottom);
    gm.gmptGlyphOrigin.x += 4 - margin.left;
}

// The width of the characters first to last, both included, with the run's height. Caret,
// selection and hit testing all build on it, so a change here moves them together.
CSize CVxString::GetExtent(CDC*, int first, int last, BOOL keepCR, BOOL withSpacing) const
{
    const int length = int(GetSize());
    // An empty range is a normal request: the callers pass last = -1 for the part before the first
    // character and expect 0.
    if (last < first)
        return CSize(0, m_cy);
    auto extra = [&](int i) { return i >= 0 && i < m_extraSpace.GetSize() ? int(m_extraSpace[i]) : 0; };
    const bool rtl = IsRightToLeft();
    // The complete run uses its measured width and not a sum. A run with an inner object cannot be
    // divided, so any range that is not empty has its full width.
    if ((first == 0 && last == length - 1) || m_pInner) {
        int width = m_cx + (rtl ? m_nExtraBefore : extra(last));
        // withSpacing makes a difference only here. In a partial range the gap is part of each
        // cluster's width.
        if (withSpacing && m_nCharSpacing != 0)
            width += GetSpacingGap();
        return CSize(width, m_cy);
    }
    first = std::max(first, 0);
    last = std::min(last, length - 1);
    const bool endsWithCR = length > 0 && GetAt(length - 1) == 0x0D;
    // A paragraph end takes no width in a partial range.
    if (last == length - 1 && endsWithCR)
        --last;
    const int gap = GetSpacingGap();
    const TEXTMETRICW& tm = m_otm.otmTextMetrics;
    int width = 0;
    GLYPHMETRICS gm;
    if (IsVerticalSingleByte()) {
        for (int i = first; i <= last; ++i) {
            // The owner's space belongs to characters and is added even inside a cluster; the cell
            // and the gap below are added once per cluster.
            width += extra(i);
            if (IsInsideCluster(i, TRUE) || i >= m_logClust.GetSize())
                continue;
            const int g = m_logClust[i];
            if (g < m_advance.GetSize() && m_advance[g] != 0)
                width += tm.tmHeight + gap;
        }
    } else if (rtl) {
        for (int i = first; i <= last; ++i) {
            // The owner's spacing follows the characters in visual order.
            const bool spaceAfter = i == last && i + 1 < length && GetAt(i) != 0x20 && GetAt(i + 1) == 0x20;
            // Spaces are stored in visual order. In a run of 4, character 0 takes entry 2,
            // character 2 takes entry 0, and character 3 takes m_nExtraBefore, the space ahead of
            // the run.
            if (!spaceAfter)
                width += i == length - 1 ? m_nExtraBefore : extra(length - i - 2);
            if (IsInsideCluster(i, TRUE))
                continue;
            GetCharMetrics(!keepCR && endsWithCR ? i - 1 : i, gm);
            width += gm.gmCellIncX;
            // No gap after a cluster without an advance, in keeping with PenStep, so that measured
            // and drawn positions agree.
            if (gm.gmCellIncX > 0)
                width += gap;
        }
    } else {
        for (int i = first; i <= last; ++i) {
            width += extra(i);
            if (IsInsideCluster(i, TRUE))
                continue;
            GetCharMetrics(i, gm);
            width += gm.gmCellIncX;
            if (gm.gmCellIncX > 0)
                width += gap;
        }
    }
    return CSize(width, m_cy);
}

// Finds the character boundary nearest to a point. Only the distance along the line counts; how
// far the point lies above or below it is ignored.
int CVxString::HitTest(CDC* dc, int lineAngle, int x, int y, BOOL keepCR) const
{
    const int length = int(GetSize());
    // The paragraph end is left out, so a hit beyond the text lands before it.
    const int n = length > 0 && GetAt(length - 1) == 0x0D ? length - 1 : length;
    int d;
    switch (lineAngle) {
    case 1800: d = m_ptPos.x - x; break;
    case 900: d = y - m_ptPos.y; break;
    case 2700: d = m_ptPos.y - y; break;
    default: d = x - m_ptPos.x; break;
    }
    const bool rtl = IsRightToLeft();
    // Points outside the run go to its nearer end. In right-to-left text the left end is the end
    // of the text, hence the swapped results.
    if (d < 0)
        return rtl ? n : 0;
    if (d >= m_cx)
        return rtl ? 0 : n;
    // From here the distance counts from the right edge, where right-to-left text begins, so the
    // loop can go through the characters in logical order either way.
    if (rtl)
        d = m_cx - d;
    const int glyphs = int(m_glyphs.GetSize());
    for (int i = 0; i <= n; ++i) {
        if (IsInsideCluster(i, TRUE))
            continue;
        if (i == n)
            return n;
        const int w = i == 0 ? 0 : int(GetExtent(dc, 0, i - 1, keepCR, TRUE).cx);
        if (i >= m_logClust.GetSize())
            continue;
        const int g = m_logClust[i];
        // A character without an advance offers no place of its own to hit.
        if (g >= m_advance.GetSize() || m_advance[g] == 0)
            continue;
        int h = 0;
        if (g < m_glyphMetrics.GetSize()) {
            const GLYPHMETRICS& m = m_glyphMetrics[g];
            if (g == 0 || g == glyphs - 1) {
                // The outer glyphs count by their ink, which may reach beyond the advance.
                const int du = i < m_glyphOffset.GetSize() ? int(m_glyphOffset[i].du) : 0;
                // The middle of the ink, not of the advance: an origin of 4 and a black box of 30
                // give (8 + 30) / 2 = 19.
                h = (2 * int(m.gmptGlyphOrigin.x) - du + int(m.gmBlackBoxX)) / 2;
            } else {
                h = int(m_advance[g]) / 2;
            }
        }
        // The first character whose middle lies beyond the point wins. With three characters 10
        // wide and no spacing, 12 gives 1 (10 + 5 > 12) and 16 gives 2 (20 + 5 > 16). Past the
        // last middle the loop ends at n.
        if (w + h > d)
            return i;
    }
    return n;
}

// The box of the characters from up to but not including to, as tall as the run's largest ascent
// and descent.
void CVxString::GetRangeRect(RECT& out, CDC* dc, int from, int to, BOOL keepCR) const
{
    const int a = GetExtent(dc, 0, from - 1, keepCR, TRUE).cx;
    const int e = a + int(GetExtent(dc, from, to - 1, keepCR, TRUE).cx);
    const int A = m_nMaxAscent, D = m_nMaxDescent;
    switch (RightAngle(GetEffectiveAngle())) {
    case 900: out = PlacedRect(-D, a, A, e, m_ptPos); break;
    case 1800: out = PlacedRect(-e, -D, -a, A, m_ptPos); break;
    case 2700: out = PlacedRect(-A, -e, D, -a, m_ptPos); break;
    default:
        // Right-to-left text is mirrored only in this upright case. HighlightRange does its own
        // mirroring for all angles and does not call this method for such runs.
        if (IsRightToLeft())
            out = PlacedRect(m_cx - e, -A, m_cx - a, D, m_ptPos);
        else
            out = PlacedRect(a, -A, e, D, m_ptPos);
        break;
    }
}

// Gives the caret as the upper left corner and the size of a bar one unit thick across the line.
void CVxString::GetCaretPos(CDC* dc, int pos, SIZE& size, POINT& point, BOOL keepCR) const
{
    // A position inside a cluster goes back to the cluster's start, so the caret does not cut
    // through a ligature or come between a base and its mark.
    const int k = FindClusterStart(pos, FALSE);
    const int a = GetExtent(dc, 0, k - 1, keepCR, TRUE).cx;
    const int A = m_nMaxAscent, D = m_nMaxDescent;
    const int x0 = m_ptPos.x, y0 = m_ptPos.y;
    const int angle = RightAngle(GetEffectiveAngle());
    int along = a;
    if (IsRightToLeft()) {
        int w = m_cx;
        // Before the first character the caret passes a trailing mark that takes no advance.
        const int last = int(m_glyphs.GetSize()) - 1;
        if (k == 0 && last >= 0 && last < m_advance.GetSize() && m_advance[last] == 0 && last < m_glyphMetrics.GetSize())
            w += m_glyphMetrics[last].gmCellIncX;
        // Right-to-left text starts at the right edge, so the width before the caret is taken off
        // the full width.
        along = w - a;
    }
    switch (angle) {
    case 900: point = POINT{x0 - D, y0 + along}; break;
    case 1800: point = POINT{x0 - along, y0 - D}; break;
    case 2700: point = POINT{x0 - A, y0 - along}; break;
    default: point = POINT{x0 + along, y0 - A}; break;
    }
    size = angle == 900 || angle == 2700 ? SIZE{A + D, 1} : SIZE{1, A + D};
}

// The rectangle is set before the DC is looked at, so a caller without a DC can use this to get
// the selection box alone.
void CVxString::HighlightRange(RECT& out, CDC* dc, int from, int to, BOOL outlineOnly, BOOL keepCR) const
{
    const int angle = RightAngle(GetEffectiveAngle());
    if (IsRightToLeft()) {
        // Distances from the logical start, which lies at the right. With a width of 100, a = 20
        // and e = 50 mark the stretch from 50 to 80 at angle 0.
        const int a = GetExtent(dc, 0, from - 1, keepCR, TRUE).cx;
        const int e = a + int(GetExtent(dc, from, to - 1, keepCR, TRUE).cx);
        const int A = m_nMaxAscent, D = m_nMaxDescent, w = m_cx;
        // Mirrored along the line at every angle.
        switch (angle) {
        case 900: out = PlacedRect(-D, w - e, A, w - a, m_ptPos); break;
        case 1800: out = PlacedRect(-(w - a), -D, -(w - e), A, m_ptPos); break;
        case 2700: out = PlacedRect(-A, -(w - a), D, -(w - e), m_ptPos); break;
        default: out = PlacedRect(w - e, -A, w - a, D, m_ptPos); break;
        }
    } else {
        GetRangeRect(out, dc, from, to, keepCR);
    }
    if (!dc)
        return;
    // Both marks are their own inverse, so drawing the same range again removes it.
    if (outlineOnly) {
        CPen pen(PS_DOT, 1, dc->GetTextColor());
        const int saved = dc->SaveDC();
        dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        // R2_NOT inverts whatever is on the surface, so the pen's colour has no effect on the
        // result.
        dc->SetROP2(R2_NOT);
        dc->Rectangle(&out);
        // Restoring also takes the pen out of the DC, which has to happen before the pen is
        // destroyed at the end of the block.
        dc->RestoreDC(saved);
    } else {
        dc->PatBlt(out.left, out.top, Width(out), Height(out), DSTINVERT);
    }
}

// The run's box relative to its own pen start, with the baseline at 0; the placement point is not
// added. It measures the run again first, so it is not const and replaces the stored metrics.
void CVxString::GetInkRect(RECT& out, CDC* dc)
{
    CalcMetrics(dc, TRUE);
    const TEXTMETRICW& tm = m_otm.otmTextMetrics;
    const int length = int(GetSize());
    if (IsVerticalSingleByte()) {
        out = RECT{0, 0, length * int(tm.tmHeight), int(tm.tmMaxCharWidth)};
        return;
    }
    // The shortest of the arrays limits the loop, so the advance and the metrics can be read
    // without checks. The offsets may be shorter and are tested one by one.
    const int glyphs = int(std::min({m_glyphs.GetSize(), m_advance.GetSize(), m_glyphMetrics.GetSize()}));
    if (glyphs == 0) {
        out = RECT{};
        return;
    }
    RECT m{};
    GetEffectMargins(m, std::max(m_nEffectWidth, kMinEffectStroke));
    int px = 0, py = 0;
    RECT box{};
    for (int g = 0; g < glyphs; ++g) {
        const GLYPHMETRICS& gm = m_glyphMetrics[g];
        const int du = g < m_glyphOffset.GetSize() ? int(m_glyphOffset[g].du) : 0;
        // Along the line the glyph's black box counts. Across it the font's full ascent and
        // descent are used, so the height does not depend on which letters the run holds.
        const RECT r{px + int(gm.gmptGlyphOrigin.x) - int(m.left), py - int(m.top) - int(tm.tmAscent),
                     px + int(m.right) - du + int(gm.gmBlackBoxX) + int(gm.gmptGlyphOrigin.x),
                     py + int(m.bottom) + int(tm.tmDescent)};
        if (g == 0) {
            // The first glyph sets the box. Uniting it with an empty rectangle would always
            // include the origin, even where no ink reaches it.
            box = r;
        } else {
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
        px += int(m_advance[g]);
        py += gm.gmCellIncY;
    }
    box.right += 8;
    out = box;
}

// Changes the run's font until the run fills the box without exceeding it. With a sizeLimit above
// 0 one factor serves both directions and the size stays within the limit; otherwise width and
// size are fitted separately. FALSE means that the run has no height to scale from.
BOOL CVxString::FitToBox(CDC* dc, int width, int height, int sizeLimit)
{
    const int angle = RightAngle(GetEffectiveAngle());
    const bool turned = angle == 900 || angle == 2700;
    auto* innerText = dynamic_cast<CTextObj*>(m_pInner);
    if (m_pInner && !innerText) {
        // An object is stretched to the box; the run's font follows it in proportion.
        const RECT old = m_pInner->m_rect;
        const int oldAlong = turned ? Height(old) : Width(old);
        const int oldAcross = turned ? Width(old) : Height(old);
        // The box is given along and across the run, so for a turned run its width becomes the
        // height of the object's rectangle.
        m_pInner->SetRect(turned ? RECT{old.left, old.top, old.left + height, old.top + width}
                                 : RECT{old.left, old.top, old.left + width, old.top + height});
        // A degenerate old rectangle leaves the font's scale unchanged; dividing by its zero side
        // would not give a usable factor.
        const double sy = oldAcross != 0 ? double(height) / oldAcross : 1.0;
        const double sx = oldAlong != 0 ? double(width) / oldAlong : 1.0;
        SetFontSize(int(m_font.m_logFont.lfWidth * sx), int(m_font.m_size * sy));
        CalcMetrics(dc, FALSE);
        return TRUE;
    }

    // A vertical single-byte column: the size sets its length, lfWidth its thickness.
    const bool column = IsVerticalSingleByte() != 0;
    const bool limited = sizeLimit > 0;
    // It has to stay alive until the method returns: every layout of the inner text below depends
    // on the free settings.
    FreeLayoutScope freeLayout(innerText);
    // Must follow each change of the font, so that the next measuring sees the inner text laid out
    // in the new size.
    auto followFont = [&] {
        if (innerText) {
            innerText->SetFontSettings(m_font);
            innerText->RecalcLayout(1, 1, 0);
        }
    };
    // At least 1, because the scale factor below divides by it.
    auto inkWidth = [&] { return std::max(m_nInkRight - m_nInkLeft + m_cx, 1); };
    // A reference into the run's font, so assigning to it changes the font that CalcMetrics
    // measures next.
    LONG& lfWidth = m_font.m_logFont.lfWidth;

    if (!column && GetSize() == 1 && GetAt(0) == 0x0D) {
        // A lone paragraph end has no ink: only its height matters.
        if (m_cy == 0)
            return FALSE;
        m_font.SetPoint(std::max(int(double(m_font.m_size) * height / m_cy), 10));
        followFont();
        return TRUE;
    }
    // Text does not grow in exact proportion to its font, so the scaling is repeated on fresh
    // measurements, each pass starting closer to the goal.
    for (int pass = 0; pass < 3; ++pass) {
        CalcMetrics(dc, TRUE);
        // Separate fitting needs a real width to multiply. With a limit a 0 may stay: GDI then
        // derives the width from the size.
        if (!limited && lfWidth == 0)
            lfWidth = m_otm.otmTextMetrics.tmAveCharWidth;
        if (m_cy == 0)
            return FALSE;
        const double sx = double(width) / inkWidth();
        const double sy = double(height) / m_cy;
        double widthFactor = column ? sy : sx, sizeFactor = column ? sx : sy;
        // A box of 300 by 50 and a run of 200 by 100 give factors of 1.5 and 0.5. With a limit
        // both become 0.5, so the run fits without being distorted. Without one, an lfWidth of 40
        // goes to 60 and a size of 200 to 100.
        if (limited)
            widthFactor = sizeFactor = std::min(sx, sy);
        if (lfWidth != 0)
            lfWidth = std::max(LONG(lfWidth * widthFactor), LONG(10));
        m_font.SetPoint(int(m_font.m_size * sizeFactor));
        if (limited && m_font.m_size > sizeLimit)
            m_font.SetPoint(sizeLimit);
        followFont();
    }
    // The scaling may end slightly too large, so the font is now reduced one unit at a time and
    // measured after each step. The pass count and the smallest values below bound the loop.
    for (int pass = 0; pass < 1000; ++pass) {
        CalcMetrics(dc, TRUE);
        if (m_font.m_size < 11 || (!limited && lfWidth < 11))
            break;
        const bool tooWide = inkWidth() > width, tooHigh = m_cy > height;
        if (!tooWide && !tooHigh)
            break;
        if (tooWide) {
            // The value to reduce is the one that governs this direction: in a column the size
            // sets the length. With a limit the size governs both, so a run too wide and too high
            // loses two units in one pass.
            if (limited || column)
                m_font.SetPoint(m_font.m_size - 1);
            else
                --lfWidth;
        }
        if (tooHigh) {
            if (limited || !column)
                m_font.SetPoint(m_font.m_size - 1);
            else
                --lfWidth;
        }
        followFont();
    }
    // Also reached when the font has become as small as allowed, so the result does not promise
    // that the run fits.
    return TRUE;
}
