// The text object's layout: itemisation and visual order, line breaking inside the frame
// (around avoided pictures), line metrics, placement of the block and of every display run,
// and the fitting mode that chooses among them. Runs are measured in tenths of a point
// whatever the device, so screen and paper break their lines alike.
#include "vx/base/locale.h"
#include "vx/document/layoutpage.h"
#include "vx/document/pictobj.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/grpobj.h"
#include "vx/document/fontobj.h"
#include "vx/objects/datetimeobj.h"
#include "vx/text/font.h"
#include "vx/textobj/textobj.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <vector>

namespace {

CVxString* Run(CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

bool EndsWithCR(const CVxString* r) { return r->GetSize() > 0 && r->GetAt(r->GetSize() - 1) == 0x0D; }
// A break mark closes just a segment of a line, but it counts here too, since BuildDisplayRuns
// orders each segment by itself.
bool EndsLine(const CVxString* r) { return EndsWithCR(r) || r->m_bLineEnd || r->m_bBreakMark; }
bool IsSpace(WCHAR c) { return c == 0x20 || c == g_chWideSpace || c == 0x3000; }

// The advance of character i of a run along its line, character spacing included.
int CharAdvance(const CVxString* r, int i)
{
    // The width of a run of one character is already its advance, which saves asking for an
    // extent. The spacing gap is added by hand because m_cx does not hold it.
    if (r->GetSize() == 1)
        return r->m_cx + (r->m_nCharSpacing ? r->GetSpacingGap() : 0);
    return int(r->GetExtent(nullptr, i, i, TRUE, FALSE).cx);
}

// Edges of a rectangle seen along and across the lines of an effective angle (degrees).
struct LineFrame {
    // One of 0, 90, 180 or 270. The edge functions treat any other value as 270, so callers reduce
    // the effective angle to below 360 first.
    int angle;
    bool alongX() const { return angle == 0 || angle == 180; }
    // Start and end of the along extent, lead and trail of the across extent.
    LONG& AlongStart(RECT& r) const { return angle == 0 ? r.left : angle == 90 ? r.top : angle == 180 ? r.right : r.bottom; }
    // At 180 degrees lines run from right to left on the screen, so the end of a line is the
    // rectangle's left side. The functions return references, so callers move edges through them.
    LONG& AlongEnd(RECT& r) const { return angle == 0 ? r.right : angle == 90 ? r.bottom : angle == 180 ? r.left : r.top; }
    // At 90 degrees the first line stands at the right side and the following ones to its left,
    // which makes right the lead and left the trail.
    LONG& AcrossLead(RECT& r) const { return angle == 0 ? r.top : angle == 90 ? r.right : angle == 180 ? r.bottom : r.left; }
    LONG& AcrossTrail(RECT& r) const { return angle == 0 ? r.bottom : angle == 90 ? r.left : angle == 180 ? r.top : r.right; }
    // +1 when the along (across) coordinate grows in the screen axis.
    int AlongSign() const { return angle == 0 || angle == 90 ? 1 : -1; }
    int AcrossSign() const { return angle == 0 || angle == 270 ? 1 : -1; }
    // Negative for a rectangle whose sides are crossed; callers that pass the raw frame have to
    // deal with the sign.
    int Along(const RECT& r) const { return alongX() ? r.right - r.left : r.bottom - r.top; }
    int Across(const RECT& r) const { return alongX() ? r.bottom - r.top : r.right - r.left; }
};

int RightAngleOf(int degrees)
{
    // Negative and large angles are first brought into 0 to 359, then rounded to the nearest
    // quarter turn: -90 becomes 270, 44 becomes 0, 45 becomes 90 and 315 becomes 0.
    degrees = ((degrees % 360) + 360) % 360;
    return degrees < 45 ? 0 : degrees < 135 ? 90 : degrees < 225 ? 180 : degrees < 315 ? 270 : 0;
}

// The division of the in-line placement share, guarded against spacings out of range.
int LineShareAscent(int ascent, int descent, int lineSpace, bool first)
{
    // The first line carries no line spacing in its ascent, and without spacing there is nothing
    // to take out.
    if (first || lineSpace == 0)
        return ascent;
    // Takes the descent's share of the line spacing back out of the ascent. With a spacing of 50,
    // an ascent of 130 and a descent of 20, the divisor is 2 and the result (260 - 20) / 2 = 120.
    // A spacing above 100 makes the divisor 0, and the ascent is used as it is.
    const int divisor = 100 / lineSpace;
    if (divisor == 0)
        return ascent;
    return (ascent * 100 / lineSpace - descent) / divisor;
}

} // namespace

// One switch for all text objects, handed out by reference so that callers can set it. While it is
// on, FindLineBreaks passes over the preferred breaks and ends a line at the last break of any
// kind.
BOOL& CTextObj::CharacterLevelBreaking()
{
    static BOOL on = FALSE;
    return on;
}

// The direction for a text object without a document; with one, the document's own text direction
// decides.
BOOL& CTextObj::DefaultRightToLeft()
{
    static BOOL on = FALSE;
    return on;
}

// Finds the run that holds a text index, starting from the run found last, so a walk through the
// lines does not begin at the head each time. Whoever changes runs before the cursor must set
// m_seekRun to null first. With runs of 4, 3 and 5 characters, index 8 gives the third run and a
// start of 7.
POSITION CTextObj::SeekRun(int index, int& runStart)
{
    POSITION pos = m_seekRun;
    int start = m_seekStart;
    if (!pos) {
        pos = m_runs.GetHeadPosition();
        start = 0;
    }
    // Back to an earlier run when asked for an index before the cursor.
    while (pos && start > index) {
        // The step back is made on a copy, because GetPrev turns the position into null at the
        // head. In that case the cursor stays on the first run and its start is set to 0.
        POSITION prev = pos;
        m_runs.GetPrev(prev);
        if (!prev) {
            start = 0;
            break;
        }
        pos = prev;
        start -= int(Run(m_runs, pos)->GetSize());
    }
    while (pos) {
        const int len = int(Run(m_runs, pos)->GetSize());
        POSITION next = pos;
        m_runs.GetNext(next);
        // An index at or past the end of the text yields the last run, not null, so null comes
        // back just for an empty list. Empty runs before the last are stepped over, as no index
        // lies inside them.
        if (index < start + len || !next)
            break;
        start += len;
        pos = next;
    }
    m_seekRun = pos;
    m_seekStart = start;
    runStart = start;
    return pos;
}

int CTextObj::GetInnerMargin() const
{
    // Style 5 is PS_NULL, a pen that draws nothing, so the text may use the frame right up to its
    // sides.
    if (int(m_logPen.lopnStyle & 0xF) == 5)
        return 0;
    // A pen width below zero (read from a damaged file) draws as none: the margin never shrinks
    // the frame past the text, which would cross its sides.
    return std::max(0, int(m_logPen.lopnWidth.x)) + 10;
}

RECT CTextObj::GetInnerFrame() const
{
    // The frame may be stored with its sides crossed, so it is put in order before it is deflated.
    // A frame 200 wide with a pen of 5 has a margin of 15 and leaves 170. A frame narrower than
    // two margins comes out crossed, which FitWrappedToFrame tests for.
    CRect r(m_rect);
    r.NormalizeRect();
    const int m = GetInnerMargin();
    r.DeflateRect(m, m);
    return r;
}

int CTextObj::GetFontCellHeight(CDC*, const CVxFontInfo& font, int size)
{
    LOGFONTW lf = font.m_logFont;
    // A negative height asks for the character height without internal leading, while the tmHeight
    // returned includes it. The size is kept at 1 or more because a height of 0 would let GDI
    // choose a default one.
    lf.lfHeight = -std::max(size, 1);
    lf.lfWidth = 0;
    lf.lfEscapement = lf.lfOrientation = 0;
    auto f = vx::Font::Get(lf);
    if (!f)
        return 24;
    return int(f->GetTextMetrics().tmHeight);
}

// ---- itemisation ------------------------------------------------------------------------

int CTextObj::ItemizeText()
{
    // Neighbouring runs of one font become one, shaped once when the merging is done (the
    // pieces of a text wrapped into many lines would otherwise reshape the growing run each).
    if (m_runs.GetCount() >= 2) {
        POSITION prev = m_runs.GetHeadPosition();
        POSITION pos = prev;
        m_runs.GetNext(pos);
        bool merged = false;
        while (pos) {
            const POSITION here = pos;
            CVxString* r = Run(m_runs, here);
            m_runs.GetNext(pos);
            CVxString* p = Run(m_runs, prev);
            // This joins again what an earlier layout cut at its line ends, so that the new breaks
            // are searched on whole runs. A run that ends with CR and a run that holds an inner
            // object stay alone.
            if (!EndsWithCR(p) && !p->m_pInner && !r->m_pInner && p->m_font.IsEqual(r->m_font)) {
                p->Append(*r, FALSE);
                merged = true;
                m_runs.RemoveAt(here);
                delete r;
            } else {
                // The stretch of joined runs is over, so its first run is measured now, once for
                // the whole stretch.
                if (merged)
                    p->CalcMetrics(nullptr, FALSE);
                merged = false;
                prev = here;
            }
        }
        if (merged)
            Run(m_runs, prev)->CalcMetrics(nullptr, FALSE);
    }
    // A paragraph end closes its run: a run is cut after each of its inner CRs at once.
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        POSITION here = pos;
        CVxString* r = Run(m_runs, here);
        m_runs.GetNext(pos);
        const int len = int(r->GetSize());
        // For "ab", CR, "cd", CR, "ef" the first CR sets firstEnd and from to 3, the second copies
        // the piece 3 to 5 and moves from to 6. The rest "ef" is copied last, and then the run
        // itself is cut to 3.
        int firstEnd = -1, from = -1;
        // The last character is left out, since a CR there already ends the run.
        for (int k = 0; k + 1 < len; ++k) {
            if (r->GetAt(k) != 0x0D)
                continue;
            if (firstEnd < 0)
                firstEnd = k + 1;
            else
                here = m_runs.InsertAfter(here, r->CopyPiece(from, k + 1 - from));
            from = k + 1;
        }
        if (firstEnd < 0)
            continue;
        m_runs.InsertAfter(here, r->CopyPiece(from, len - from));
        // The run is shortened after all copies are taken, because CopyPiece reads the pieces from
        // it.
        r->SetSize(firstEnd);
        r->m_bUnshaped = TRUE;
    }
    m_plainText = m_plainText.Left(m_textLength);
    const int n = m_textLength;
    m_itemCount = 0;
    m_visualToLogical.RemoveAll();
    m_logicalToVisual.RemoveAll();
    std::vector<SCRIPT_ITEM> items(std::size_t(n) + 1);
    if (n > 0) {
        SCRIPT_CONTROL control{};
        SCRIPT_STATE state{};
        state.fGcpClusters = 1;
        const BOOL rtl = m_document ? m_document->m_textDirection == 1 : DefaultRightToLeft();
        // The base level decides the order of the items in the line: 1 puts the first item at the
        // right, 0 at the left.
        state.uBidiLevel = rtl ? 1 : 0;
        // Digits take the shapes of the user's locale; its record is made again only when the
        // locale changes.
        static SCRIPT_DIGITSUBSTITUTE digits{};
        static LCID digitsLocale = LCID(-1);
        const LCID locale = GetUserDefaultLCID();
        if (locale != digitsLocale) {
            ScriptRecordDigitSubstitution(locale, &digits);
            digitsLocale = locale;
        }
        ScriptApplyDigitSubstitution(&digits, &control, &state);
        int count = 0;
        if (SUCCEEDED(ScriptItemize(m_plainText.GetString(), n, n + 1, &control, &state, items.data(), &count)))
            m_itemCount = count;
        if (m_itemCount > 0) {
            std::vector<BYTE> levels(static_cast<std::size_t>(m_itemCount));
            for (int i = 0; i < m_itemCount; ++i)
                levels[std::size_t(i)] = BYTE(items[std::size_t(i)].a.s.uBidiLevel);
            std::vector<int> v2l(static_cast<std::size_t>(m_itemCount)), l2v(static_cast<std::size_t>(m_itemCount));
            // ScriptLayout needs just the embedding level of each item. BuildDisplayRuns later
            // reads m_logicalToVisual to find where an item stands on its line.
            ScriptLayout(m_itemCount, levels.data(), v2l.data(), l2v.data());
            m_visualToLogical.SetSize(m_itemCount);
            m_logicalToVisual.SetSize(m_itemCount);
            for (int i = 0; i < m_itemCount; ++i) {
                m_visualToLogical[i] = UINT(v2l[std::size_t(i)]);
                m_logicalToVisual[i] = UINT(l2v[std::size_t(i)]);
            }
        }
    }
    // Runs split at item starts, then each run takes the item it starts in.
    int start = 0, item = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const POSITION here = pos;
        CVxString* r = Run(m_runs, here);
        m_runs.GetNext(pos);
        const int len = int(r->GetSize());
        // Runs that begin past the text or its items are deleted. An empty run is kept while items
        // remain, but it takes no item.
        if (item >= m_itemCount || start >= n || len == 0) {
            if (len > 0 || item >= m_itemCount) {
                // Nothing of the text is left for it.
                m_runs.RemoveAt(here);
                delete r;
            }
            continue;
        }
        // Both runs and items are in text order, so the item index moves forward alone and one
        // pass is enough.
        while (item + 1 < m_itemCount && items[std::size_t(item) + 1].iCharPos <= start)
            ++item;
        const int next = item + 1 < m_itemCount ? items[std::size_t(item) + 1].iCharPos : n;
        // With items at 0 and 5, a run from 3 with six characters crosses the item start, so it
        // keeps 2 and a tail of 4 is made. pos is set to the tail, so the next turn gives it the
        // following item.
        if (next > start && next < start + len) {
            auto* tail = new CVxString(*r);
            tail->Delete(0, next - start);
            r->Delete(next - start, len - (next - start));
            pos = m_runs.InsertAfter(here, tail);
        }
        r->SetScriptItem(items[std::size_t(item)]);
        r->m_nItem = item;
        // Multi-byte faces are to be handled by character codes instead of glyph indices. The flag
        // sits in the run's own item, so it has to be set after SetScriptItem has filled that.
        if (r->m_font.GetMultiByteKind() != 0)
            r->m_item.a.fNoGlyphIndex = 1;
        start += int(r->GetSize());
    }
    // Length and plain text are emptied together, so they do not speak of characters that no run
    // holds.
    if (m_textLength > 0 && m_runs.IsEmpty())
        m_textLength = 0, m_plainText.Empty();
    BuildDisplayRuns(m_runs, m_displayRuns, TRUE);
    return 0;
}

// Fills target with the runs of source in the order they are drawn, line by line. Both lists point
// to the same run objects, so the target has to be built again after runs are added to or deleted
// from the source.
void CTextObj::BuildDisplayRuns(CObList& source, CObList& target, BOOL clearMarks)
{
    target.RemoveAll();
    POSITION pos = source.GetHeadPosition();
    while (pos) {
        std::vector<CVxString*> line;
        CVxString* crRun = nullptr;
        bool marked = false, lineEnd = false, breakMark = false;
        while (pos) {
            CVxString* r = Run(source, pos);
            source.GetNext(pos);
            const bool last = EndsLine(r) || !pos;
            if (r->m_bLineEnd || r->m_bBreakMark) {
                marked = true;
                lineEnd = lineEnd || r->m_bLineEnd;
                breakMark = breakMark || r->m_bBreakMark;
            }
            // The run with the paragraph's CR is kept out of the sorting and appended at the end,
            // so it closes the line even when its item would stand elsewhere. One that carries a
            // mark is sorted with the others.
            if (EndsWithCR(r) && !r->m_bLineEnd && !r->m_bBreakMark)
                crRun = r;
            else
                line.push_back(r);
            if (last)
                break;
        }
        // Runs by the visual position of their item, in logical order within one position;
        // right-to-left runs of a position stand in reverse.
        std::vector<std::pair<int, std::size_t>> order;
        order.reserve(line.size());
        for (std::size_t i = 0; i < line.size(); ++i) {
            const int k = line[i]->m_nItem;
            // A run without a valid item counts as standing at position 0.
            order.emplace_back(k >= 0 && k < m_logicalToVisual.GetSize() ? int(m_logicalToVisual[k]) : 0, i);
        }
        // The sort has to be stable: runs of one item share a position, and the loop below relies
        // on finding them in their logical order.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<CVxString*> out;
        out.reserve(line.size() + 1);
        for (std::size_t g = 0; g < order.size();) {
            std::size_t h = g;
            std::vector<CVxString*> temp;
            for (; h < order.size() && order[h].first == order[g].first; ++h) {
                CVxString* r = line[order[h].second];
                if (r->IsRightToLeft())
                    temp.insert(temp.begin(), r);
                else
                    temp.push_back(r);
            }
            out.insert(out.end(), temp.begin(), temp.end());
            g = h;
        }
        // The marks were set on the run that is last in the text, but readers of the display list
        // look for them on the run drawn last. As the run objects are shared, the move shows in
        // the source list too.
        if (clearMarks && marked) {
            for (CVxString* r : out)
                r->m_bLineEnd = r->m_bLineEndHold = r->m_bBreakMark = r->m_bBreakMarkHold = FALSE;
            if (!out.empty()) {
                out.back()->m_bLineEnd = out.back()->m_bLineEndHold = lineEnd;
                out.back()->m_bBreakMark = out.back()->m_bBreakMarkHold = breakMark;
            }
        }
        if (crRun)
            out.push_back(crRun);
        for (CVxString* r : out)
            target.AddTail(r);
    }
}

// ---- areas, intervals and breaks --------------------------------------------------------

void CTextObj::CollectAvoidRects()
{
    // The list is emptied before the early returns, so a text that avoids nothing, has no page or
    // is not on it is laid out without obstacles.
    m_areaRects.RemoveAll();
    if (!m_document || !m_avoidImage)
        return;
    CLayoutPage* page = m_document->GetActivePage();
    if (!page)
        return;
    CVxObjList& list = page->m_objects;
    POSITION pos = list.FindObj(this);
    if (!pos)
        return;
    // The search begins behind this object in the page's list, so objects that stand before it are
    // not avoided.
    list.GetNext(pos);
    while (pos) {
        CVxObj* obj = list.GetNextObj(pos);
        if (!obj->IsKindOf(RUNTIME_CLASS(CImageObj)) && !obj->IsKindOf(RUNTIME_CLASS(CGrpObj)))
            continue;
        if (!obj->Intersects(m_rect))
            continue;
        CRect r(obj->m_rect);
        // The areas are kept relative to the frame's upper left corner and are 10 units larger on
        // each side, which leaves a gap between picture and text. LayoutWrapped shifts them back
        // to the page when it needs them there.
        r.OffsetRect(-std::min(m_rect.left, m_rect.right), -std::min(m_rect.top, m_rect.bottom));
        r.InflateRect(10, 10);
        r.NormalizeRect();
        m_areaRects.Add(r);
    }
}

// Gives the free stretches of one line, measured along it from its start, for the band from top to
// bottom across the lines. A stretch that lies wholly under an area stays in the list, marked as
// covered.
int CTextObj::GetLineIntervals(int top, int bottom, CIntervalArray& out)
{
    const LineFrame f{GetEffectiveAngle(m_angle) % 360};
    const RECT inner = GetInnerFrame();
    const int length = f.Along(inner);
    out.RemoveAll();
    out.Add(CLineInterval{0, std::max(length, 0), FALSE});
    if (!m_avoidImage)
        return int(out.GetSize());
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    const int margin = GetInnerMargin();
    const BOOL rtl = m_document ? m_document->m_textDirection == 1 : DefaultRightToLeft();
    for (INT_PTR k = 0; k < m_areaRects.GetSize(); ++k) {
        CRect r = m_areaRects[k];
        // The areas count from the outer frame but the intervals from the inner one, hence the
        // shift by the margin.
        r.OffsetRect(-margin, -margin);
        int a, b, t, u;
        // Turns the area into a range a to b along the line and t to u across the lines. At 90
        // degrees lines are counted from the right side: in an inner frame 300 wide, an area from
        // 50 to 100 has t = 200 and u = 250.
        switch (f.angle) {
        case 90: a = r.top, b = r.bottom, t = w - r.right, u = w - r.left; break;
        case 180: a = w - r.right, b = w - r.left, t = h - r.bottom, u = h - r.top; break;
        case 270: a = h - r.bottom, b = h - r.top, t = r.left, u = r.right; break;
        default: a = r.left, b = r.right, t = r.top, u = r.bottom; break;
        }
        // A band that just touches the area counts as meeting it.
        if (!(bottom >= t && u >= top))
            continue;
        for (INT_PTR i = 0; i < out.GetSize(); ++i) {
            CLineInterval& iv = out[i];
            if (iv.covered)
                continue;
            if (iv.start >= a && iv.end <= b) {
                iv = CLineInterval{0, 0, TRUE};
            } else if (iv.start >= a && iv.start < b && iv.end > b) {
                iv.start = b;
            } else if (iv.start < a && iv.end > a && iv.end <= b) {
                iv.end = a;
            } else if (iv.start < a && iv.end > b) {
                // A line of 0 to 500 with an area at 200 to 300 becomes 0 to 200 and 300 to 500.
                // In right-to-left text the right piece comes first, so it is filled first. Both
                // pieces are copied out before the array changes, since the insertion can move
                // what iv refers to.
                const CLineInterval leftPiece{iv.start, a, FALSE}, rightPiece{b, iv.end, FALSE};
                out[i] = rtl ? rightPiece : leftPiece;
                out.InsertAt(i + 1, rtl ? leftPiece : rightPiece);
                // The second piece ends or begins at the area's edge, so it need not be tested
                // against the same area again.
                ++i;
            }
        }
    }
    return int(out.GetSize());
}

// Fills the intervals of one line in turn, beginning at index s, and returns the index at which
// the next line starts. A return of s itself tells the caller that nothing could be placed. Breaks
// are either collected in m_pendingBreaks or cut into the runs at once.
int CTextObj::FindLineBreaks(int s, CIntervalArray& intervals)
{
    const LineFrame frame{GetEffectiveAngle(m_angle) % 360};
    const int fullLength = frame.Along(GetInnerFrame());
    const bool charLevel = CharacterLevelBreaking() != 0;
    int start = s;
    for (INT_PTR iv = 0; iv < intervals.GetSize(); ++iv) {
        const CLineInterval& interval = intervals[iv];
        const bool lastInterval = iv == intervals.GetSize() - 1;
        if (interval.covered || start >= m_textLength)
            continue;
        const int W = interval.end - interval.start;
        // The last place a break is allowed in this interval, and the last one that
        // IsBreakableChar prefers. Both hold the index of the character that would end the line,
        // or -1.
        int anyBreak = -1, preferred = -1;
        int x = 0, end = -2, fitted = start - 1;
        bool paragraphEnd = false, full = false;
        int index = 0;
        CVxString* firstRun = nullptr;
        POSITION from = SeekRun(start, index);
        for (POSITION pos = from; pos && !full && !paragraphEnd;) {
            CVxString* r = Run(m_runs, pos);
            m_runs.GetNext(pos);
            const int len = int(r->GetSize());
            if (index + len <= start) {
                index += len;
                continue;
            }
            for (int k = std::max(start - index, 0); k < len; ++k) {
                const int i = index + k;
                const WCHAR c = WCHAR(r->GetAt(k));
                // A paragraph end is accepted before any width is added, so a CR fits on a line
                // that is already full.
                if (c == 0x0D) {
                    paragraphEnd = true;
                    end = i;
                    break;
                }
                const int adv = CharAdvance(r, k);
                // In a width of 100 with advances of 30, characters 0 to 2 reach 90 and the next
                // would reach 120, so fitted stays 2. If character 1 was a preferred break, the
                // line ends there and the next one begins with character 2.
                if (x + adv > W) {
                    full = true;
                    const bool firstOfLine = i == start;
                    const bool firstOfRun = k == 0;
                    if (firstOfLine || (!firstRun && firstOfRun) || r->m_bVertical) {
                        end = i - 1;
                    } else {
                        end = fitted;
                    }
                    // The chosen end: a preferred break, any break, else the last that fits.
                    if (!charLevel && preferred >= start)
                        end = preferred;
                    else if (anyBreak >= start)
                        end = anyBreak;
                    else if (end == fitted && IsLineStartProhibited(c) && fitted > start &&
                             !r->IsZeroAdvance(std::max(k - 1, 0)))
                        end = fitted - 1;
                    break;
                }
                x += adv;
                fitted = i;
                if (!firstRun)
                    firstRun = r;
                // A break after this character.
                // The character after it, from this run or the next one with characters.
                WCHAR next = 0;
                // The following character may stand in a later run, since a change of font is no
                // place to break. Empty runs on the way are skipped.
                if (k + 1 < len) {
                    next = WCHAR(r->GetAt(k + 1));
                } else {
                    for (POSITION p = pos; p;) {
                        const CVxString* n = Run(m_runs, p);
                        m_runs.GetNext(p);
                        if (n->GetSize() > 0) {
                            next = WCHAR(n->GetAt(0));
                            break;
                        }
                    }
                }
                bool breakable = !IsLineEndProhibited(c);
                // A break may not separate a base character from its marks. The test asks about
                // neighbours in the same run and is left out for vertical runs.
                if (breakable && !r->m_bVertical && k + 1 < len)
                    breakable = !r->IsInsideCluster(k + 1, TRUE) && !r->IsZeroAdvance(k + 1);
                // A character that may not begin a line takes the one before it along.
                if (breakable && next && IsLineStartProhibited(next))
                    breakable = false;
                if (breakable) {
                    anyBreak = i;
                    if (IsBreakableChar(c))
                        preferred = i;
                }
            }
            index += len;
        }
        if (!full && !paragraphEnd) {
            // The text ends inside this interval.
            return m_textLength;
        }
        // No mark is set here, because the CR at the end of its run already closes the line.
        if (paragraphEnd)
            return end + 1;
        // An interval of the whole line length takes at least one character, or a character wider
        // than the frame would find no place on any line. A shorter interval beside an area may
        // stay empty and leave the character to the next one.
        if (interval.end - interval.start >= fullLength && end < start)
            end = start;
        // Keeps start from moving backward when nothing was placed: end + 1 is then start again.
        if (end < start - 1)
            end = start - 1;
        // While BuildLines collects breaks, the runs stay whole and just the last character and
        // the kind of break are noted. CutRunsAtBreaks makes the cuts afterwards in one pass.
        if (end >= start && m_pendingBreaks) {
            m_pendingBreaks->emplace_back(end, lastInterval);
        } else if (end >= start) {
            // The run holding the end character ends there and carries the mark.
            // The run holding the end is cut after it; both parts are measured again.
            int runStart = 0;
            const POSITION at = SeekRun(end, runStart);
            CVxString* r = at ? Run(m_runs, at) : nullptr;
            if (r && end + 1 < runStart + int(r->GetSize())) {
                const int k = end + 1 - runStart;
                // The tail is a copy without its front and keeps the script item, because the text
                // is not itemised again during this layout. The mark is set on the front part
                // after the copy has been taken.
                auto* tail = new CVxString(*r);
                tail->m_item = r->m_item;
                tail->m_nItem = r->m_nItem;
                tail->Delete(0, k);
                r->Delete(k, int(r->GetSize()) - k);
                m_runs.InsertAfter(at, tail);
                r->CalcMetrics(nullptr, TRUE);
                tail->CalcMetrics(nullptr, TRUE);
            }
            if (r) {
                // The end of the last interval ends the line; the end of an earlier one just
                // closes a segment, and the text goes on in the same line behind the area.
                if (lastInterval) {
                    r->m_bLineEnd = r->m_bLineEndHold = TRUE;
                } else {
                    r->m_bBreakMark = r->m_bBreakMarkHold = TRUE;
                }
            }
        }
        start = end + 1;
        if (lastInterval)
            return start;
    }
    return std::max(start, s + (start == s && s < m_textLength ? 0 : 0));
}

// ---- line builders ----------------------------------------------------------------------

namespace {

// Measures one segment's runs in visual order into its record and the line's maxima.
void MeasureSegment(const std::vector<CVxString*>& runs, CAreaInfo& area, CLineInfo& line, int& globalIndex,
                    bool endsParagraph, int margin)
{
    // The extremes make the first run decide. They are replaced by 0 at the end if the segment had
    // no runs.
    area.inkLeft = INT_MAX;
    area.inkRight = INT_MIN;
    int advance = 0;
    bool seenNonSpace = false;
    for (std::size_t n = 0; n < runs.size(); ++n) {
        CVxString* r = runs[n];
        // The run's ink overhangs: the left one from its start, the right one from its end.
        area.inkLeft = std::min(area.inkLeft, advance + r->m_nInkLeft);
        advance += r->m_cx;
        area.inkRight = std::max(area.inkRight, advance + r->m_nInkRight);
        // The spacing gap is added between two runs when the following one has a width, so a
        // closing CR run without width adds none.
        const bool nextHasWidth = n + 1 < runs.size() && runs[n + 1]->m_cx > 0;
        if (nextHasWidth && r->m_nCharSpacing)
            advance += r->GetSpacingGap();
        // Ascent and descent have separate maxima, since runs share a baseline: the line can be
        // higher than its highest run.
        line.ascent = std::max(line.ascent, r->m_nAscent);
        line.descent = std::max(line.descent, r->m_cy - r->m_nAscent);
        line.leading = std::max(line.leading, int(r->m_otm.otmTextMetrics.tmInternalLeading));
        // An inner object that is neither text nor date grows the line evenly above and below.
        // With an ascent of 40, a descent of 10 and an object of 100, the missing 50 is split,
        // which gives 65 and 35.
        if (r->m_pInner && !r->m_pInner->IsKindOf(RUNTIME_CLASS(CTextObj)) &&
            !r->m_pInner->IsKindOf(RUNTIME_CLASS(CDateTimeObj))) {
            const int h = std::abs(int(r->m_pInner->m_rect.bottom - r->m_pInner->m_rect.top)) - 2 * margin;
            const int over = h - (line.ascent + line.descent);
            if (over > 0) {
                line.ascent += over / 2;
                line.descent += over - over / 2;
            }
        }
        const int len = int(r->GetSize());
        const bool rtl = r->IsRightToLeft();
        bool runSeenNonSpace = false;
        for (int k = 0; k < len; ++k, ++globalIndex) {
            const WCHAR c = WCHAR(r->GetAt(k));
            // Marks that belong to the character before them are not counted, so later spacing is
            // not put inside a cluster. The running index still passes over them, as it counts
            // characters of the text.
            if (k > 0 && r->IsInsideCluster(k, TRUE))
                continue;
            ++area.charCount;
            ++area.gapCount;
            if (IsSpace(c)) {
                // The gap is noted at the character before the first space after a word, so a row
                // of spaces makes one gap. In "ab cd" at the start of the text it is index 1.
                // Spaces before the first word make none.
                if (seenNonSpace && area.trailSpaceCount == 0)
                    area.wordGaps.Add(UINT(globalIndex - 1));
                // Leading spaces of a right-to-left first run are counted apart, because
                // PositionRuns lets them hang before the start of the line.
                if (rtl && !runSeenNonSpace && n == 0) {
                    ++area.leadSpaceCount;
                    area.leadSpaceWidth += CharAdvance(r, k);
                } else {
                    if (area.trailSpaceCount == 0)
                        area.firstTrailIndex = globalIndex;
                    ++area.trailSpaceCount;
                    area.trailSpaceWidth += CharAdvance(r, k);
                }
            } else if (c != 0x0D) {
                // Any other character shows that the spaces before it were not trailing, so the
                // trailing count begins again.
                seenNonSpace = runSeenNonSpace = true;
                area.trailSpaceCount = 0;
                area.trailSpaceWidth = 0;
            }
        }
        if (r->m_bLineEnd && !EndsWithCR(r)) {
            // Spaces that end a wrapped line are not drawn at its end.
            for (int k = len - 1; k >= 0 && IsSpace(WCHAR(r->GetAt(k))); --k) {
                ++area.cutSpaceCount;
                area.cutSpaceWidth += CharAdvance(r, k);
            }
            // The cut spaces were counted as trailing ones above. They are taken out there, so
            // that no space is counted twice when the widths are added up.
            area.trailSpaceCount = std::max(area.trailSpaceCount - area.cutSpaceCount, 0);
            area.trailSpaceWidth = std::max(area.trailSpaceWidth - area.cutSpaceWidth, 0);
        }
    }
    // A closing CR is treated like one trailing space, so it takes no part in the spread of
    // spacing.
    if (!runs.empty() && EndsWithCR(runs.back()))
        ++area.trailSpaceCount;
    // What remains is the number of steps between characters. For "ab c" and a CR the count is 5,
    // less 1 and less 1 for the CR, which gives the 3 gaps between four characters.
    area.charCount -= 1 + area.trailSpaceCount;
    area.gapCount -= 1 + area.trailSpaceCount + area.leadSpaceCount + area.cutSpaceCount;
    area.advance = advance;
    if (area.inkLeft == INT_MAX)
        area.inkLeft = 0;
    // The right ink edge becomes an overhang past the whole advance. A run of 100 with ink up to
    // 105, followed by one of 2 without overhang, ends at 102 and leaves 3.
    area.inkRight = area.inkRight == INT_MIN ? 0 : area.inkRight - advance;
    if (endsParagraph)
        area.wordGaps.RemoveAll(); // the last line of a paragraph is never justified
}

} // namespace

// Cuts the runs at all breaks in one pass through the list. The breaks must be in ascending order;
// each holds the index of the last character before the cut and whether it ends the line or just a
// segment.
void CTextObj::CutRunsAtBreaks(const std::vector<std::pair<int, bool>>& breaks)
{
    auto mark = [](CVxString* r, bool lineEnd) {
        if (lineEnd)
            r->m_bLineEnd = r->m_bLineEndHold = TRUE;
        else
            r->m_bBreakMark = r->m_bBreakMarkHold = TRUE;
    };
    std::size_t b = 0;
    int runStart = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos && b < breaks.size();) {
        POSITION here = pos;
        CVxString* r = Run(m_runs, here);
        m_runs.GetNext(pos);
        const int len = int(r->GetSize());
        const int runEnd = runStart + len;
        while (b < breaks.size() && breaks[b].first < runStart)
            ++b;
        // The run's first piece keeps the run; the others are new runs after it.
        int pieceStart = runStart, firstEnd = -1;
        bool firstMark = false, firstLineEnd = false;
        for (; b < breaks.size() && breaks[b].first < runEnd; ++b) {
            // For a run of ten characters from 0 and breaks after 3 and 6, the run keeps 0 to 3, a
            // new piece takes 4 to 6 and the tail takes 7 to 9.
            const int cut = breaks[b].first + 1;
            if (pieceStart == runStart) {
                firstEnd = cut;
                firstMark = true;
                firstLineEnd = breaks[b].second;
            } else {
                CVxString* piece = r->CopyPiece(pieceStart - runStart, cut - pieceStart);
                here = m_runs.InsertAfter(here, piece);
                mark(piece, breaks[b].second);
                piece->CalcMetrics(nullptr, TRUE);
            }
            pieceStart = cut;
        }
        // A break after the run's last character leaves no tail to make; the run or its last piece
        // is just marked.
        if (firstEnd >= 0 && pieceStart < runEnd) {
            CVxString* tail = r->CopyPiece(pieceStart - runStart, runEnd - pieceStart);
            m_runs.InsertAfter(here, tail);
            tail->CalcMetrics(nullptr, TRUE);
        }
        if (firstMark) {
            // The run is shortened last, since the pieces and the tail are copied out of it.
            if (firstEnd < runEnd) {
                r->SetSize(firstEnd - runStart);
                r->CalcMetrics(nullptr, TRUE);
            }
            mark(r, firstLineEnd);
        }
        // The end was computed before the cuts and pos was fetched before the insertions, so the
        // new pieces are not visited and the count stays right.
        runStart = runEnd;
    }
}

// Measures the characters from start up to next as one line, adds its record to lines, and moves y
// and widest on. The runs must already be cut at both ends of the line and at its segment marks.
void CTextObj::BuildLineRecord(int start, int next, const CIntervalArray& intervals, CLineArray& lines, int& y,
                                int& widest, int margin, int L)
{
    // The line's record: its segments in visual order.
    int index = 0;
    CLineInfo line;
    std::vector<std::vector<CVxString*>> segments(1);
    for (POSITION pos = SeekRun(start, index); pos && index <= next;) {
        CVxString* r = Run(m_runs, pos);
        m_runs.GetNext(pos);
        const int len = int(r->GetSize());
        if (index >= start && index < next) {
            segments.back().push_back(r);
            // A segment mark opens a new segment if more of this line follows; at the line's end
            // it would leave an empty one.
            if (r->m_bBreakMark && index + len < next)
                segments.emplace_back();
        } else if (len == 0 && index == next && index > start && !segments.back().empty()) {
            segments.back().push_back(r);
        }
        index += len;
    }
    int seg = 0;
    int globalIndex = start;
    for (INT_PTR iv = 0; iv < intervals.GetSize() && seg < int(segments.size()); ++iv) {
        // Covered intervals took no text, so they use up no segment and the pairing of segments
        // and intervals stays in step.
        if (intervals[iv].covered)
            continue;
        CObList src, ordered;
        for (CVxString* r : segments[std::size_t(seg)])
            src.AddTail(r);
        // The marks stay where they are, because the final BuildDisplayRuns over all runs still
        // needs them.
        BuildDisplayRuns(src, ordered, FALSE);
        std::vector<CVxString*> visual;
        for (POSITION p = ordered.GetHeadPosition(); p;)
            visual.push_back(static_cast<CVxString*>(ordered.GetNext(p)));
        for (CVxString* r : visual)
            r->m_nLineShift = intervals[iv].start;
        CAreaInfo area;
        area.length = intervals[iv].end - intervals[iv].start;
        const bool endsParagraph =
            next >= m_textLength || (!visual.empty() && EndsWithCR(segments[std::size_t(seg)].back()));
        MeasureSegment(visual, area, line, globalIndex, endsParagraph && seg + 1 == int(segments.size()),
                       margin);
        widest = std::max(widest, area.inkRight - area.inkLeft + area.advance);
        line.areas.Add(area);
        ++seg;
    }
    // Each line has at least one area, so the loops over areas need no special case for an empty
    // line.
    if (line.areas.IsEmpty()) {
        CAreaInfo area;
        area.length = L;
        line.areas.Add(area);
    }
    // The line spacing goes into the ascent of each line after the first, so it lies above the
    // line. With a spacing of 50, an ascent of 80 and a descent of 20 become 130 and 20.
    if (y != 0)
        line.ascent += (line.ascent + line.descent) * m_lineSpace / 100;
    y += line.ascent + line.descent;
    lines.Add(line);
}

// Breaks the text into lines inside the frame, sizes textRect to the block and returns the widest
// line. Without areas all breaks are found first and cut together; with areas each line is broken
// by itself, because its height decides which areas it meets.
int CTextObj::BuildLines(RECT& textRect, CLineArray& lines)
{
    const LineFrame frame{GetEffectiveAngle(m_angle) % 360};
    const int margin = GetInnerMargin();
    // The frame may be stored with crossed sides, so the length is made positive before the two
    // margins are taken off.
    const int L = frame.Along(m_rect) < 0 ? -frame.Along(m_rect) - 2 * margin : frame.Along(m_rect) - 2 * margin;
    CollectAvoidRects();
    lines.RemoveAll();
    m_seekRun = nullptr;
    int y = 0, widest = 0, start = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_runs, pos);
        m_runs.GetNext(pos);
        r->m_bLineEnd = r->m_bLineEndHold = r->m_bBreakMark = r->m_bBreakMarkHold = FALSE;
        r->m_nLineShift = 0;
    }
    CIntervalArray intervals;
    // Without areas to avoid every line has the one interval of the whole length, whatever its
    // height: the breaks are all found first on the uncut runs, which are then cut once.
    const bool avoiding = m_avoidImage && !m_areaRects.IsEmpty();
    std::vector<int> lineEnds;
    if (!avoiding && m_textLength > 0) {
        std::vector<std::pair<int, bool>> breaks;
        {
            // The destructor resets m_pendingBreaks on any way out of the block. A pointer left
            // behind would refer to a vanished vector, and FindLineBreaks would go on collecting
            // instead of cutting.
            struct Pending {
                std::vector<std::pair<int, bool>>*& slot;
                ~Pending() { slot = nullptr; }
            } pending{m_pendingBreaks};
            m_pendingBreaks = &breaks;
            GetLineIntervals(0, 0, intervals);
            for (int at = 0; at < m_textLength;) {
                int next = FindLineBreaks(at, intervals);
                // At least one character goes on each line, so the loop comes to an end even where
                // nothing fits.
                if (next <= at)
                    next = at + 1;
                lineEnds.push_back(next);
                at = next;
            }
        }
        CutRunsAtBreaks(breaks);
        // The cursor was set on the uncut runs, so it is dropped before the lines are read from
        // the cut ones.
        m_seekRun = nullptr;
    }
    std::size_t lineNumber = 0;
    int guard = 0;
    while (start < m_textLength && guard++ < 100000) {
        if (!avoiding) {
            const int next = lineNumber < lineEnds.size() ? lineEnds[lineNumber] : m_textLength;
            ++lineNumber;
            BuildLineRecord(start, next, intervals, lines, y, widest, margin, L);
            start = next;
            continue;
        }
        // A first guess of the line's height from the runs that fill it.
        int h = 0, sum = 0, index = 0;
        for (POSITION pos = SeekRun(start, index); pos;) {
            CVxString* r = Run(m_runs, pos);
            m_runs.GetNext(pos);
            const int len = int(r->GetSize());
            if (index + len > start) {
                // Runs are added until their widths exceed the line length, so the guess covers
                // about what the line can hold.
                h = std::max(h, r->m_cy);
                sum += r->m_cx;
                if (sum > L)
                    break;
            }
            index += len;
        }
        int next = start;
        // The line's height decides which areas it meets, the areas decide which runs fit, and
        // those decide the height. The line is broken again while its tallest run exceeds the
        // assumed height, which just grows, and for eight passes at most.
        for (int pass = 0; pass < 8; ++pass) {
            // Only this line's marks go (the last pass set them up to its end); the lines
            // above keep theirs.
            for (POSITION pos = SeekRun(start, index); pos && index <= next;) {
                CVxString* r = Run(m_runs, pos);
                m_runs.GetNext(pos);
                if (index >= start)
                    r->m_bLineEnd = r->m_bLineEndHold = r->m_bBreakMark = r->m_bBreakMarkHold = FALSE;
                index += int(r->GetSize());
            }
            // The band begins below the line spacing, except on the first line. With y = 100, a
            // height of 40 and a spacing of 50 it reaches from 120 to 160.
            const int t = y == 0 ? y : y + m_lineSpace * h / 100;
            GetLineIntervals(t, t + h, intervals);
            next = FindLineBreaks(start, intervals);
            // The tallest run of the line decides the band.
            int tallest = 0;
            for (POSITION pos = SeekRun(start, index); pos && index < std::max(next, start + 1);) {
                CVxString* r = Run(m_runs, pos);
                m_runs.GetNext(pos);
                const int len = int(r->GetSize());
                if (index + len > start)
                    tallest = std::max(tallest, r->m_cy);
                index += len;
            }
            if (tallest <= h)
                break;
            h = tallest;
        }
        if (next <= start)
            next = start + 1;
        BuildLineRecord(start, next, intervals, lines, y, widest, margin, L);
        start = next;
    }
    // One more empty line after a final paragraph end, or for an empty text.
    CVxString* last = m_runs.IsEmpty() ? nullptr : Run(m_runs, m_runs.GetTailPosition());
    // The extra line has no record in lines and just adds to the block's height. After text, its
    // size includes the line spacing: a size of 240 with a spacing of 50 counts as 360.
    if (!last || EndsWithCR(last)) {
        int size = last ? last->m_font.m_size : m_font.m_size;
        if (last)
            size = size * (100 + m_lineSpace) / 100;
        y += GetFontCellHeight(nullptr, last ? last->m_font : m_font, size);
    }
    m_seekRun = nullptr;
    BuildDisplayRuns(m_runs, m_displayRuns, TRUE);
    int length = L;
    // In the long text mode the block keeps the frame's length. In other modes a line that is
    // wider than the frame widens the block.
    if (m_control != VX_LONGTEXT)
        length = std::max(length, widest);
    PlaceTextRect(textRect, length, y);
    return widest;
}

// Builds one line for each paragraph from the display runs, without wrapping, and sizes textRect
// to the block. Callers that want the bare size of the text pass empty rectangles for both.
int CTextObj::BuildParagraphLines(RECT& textRect, CLineArray& lines, const RECT& reference, BOOL)
{
    const LineFrame frame{GetEffectiveAngle(m_angle) % 360};
    const int margin = GetInnerMargin();
    lines.RemoveAll();
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        r->m_bLineEnd = r->m_bLineEndHold = r->m_bBreakMark = r->m_bBreakMarkHold = FALSE;
        r->m_nLineShift = 0;
    }
    int widest = 0;
    // In a fixed frame the block is at least as long as the rectangles passed in. ShrinkToFrame
    // sets m_textRect to the inner frame for this reason before it measures.
    if (IsFixedFrameFit() && (!m_frameFollowsText || m_horizontalAlignment == VX_HALIGN_EQUALLEN)) {
        RECT t = textRect, ref = reference;
        widest = std::max(std::abs(frame.Along(t)), std::abs(frame.Along(ref)));
    }
    int y = 0;
    int globalIndex = 0;
    POSITION pos = m_displayRuns.GetHeadPosition();
    while (pos) {
        std::vector<CVxString*> runs;
        while (pos) {
            CVxString* r = Run(m_displayRuns, pos);
            m_displayRuns.GetNext(pos);
            runs.push_back(r);
            if (r->GetBreakKind() != 0)
                break;
        }
        CLineInfo line;
        CAreaInfo area;
        const bool endsCR = !runs.empty() && EndsWithCR(runs.back());
        MeasureSegment(runs, area, line, globalIndex, true, margin);
        if (endsCR) {
            --area.charCount;
            --area.gapCount;
        }
        widest = std::max(widest, area.inkRight - area.inkLeft + area.advance);
        line.areas.Add(area);
        if (y != 0)
            line.ascent += (line.ascent + line.descent) * m_lineSpace / 100;
        y += line.ascent + line.descent;
        lines.Add(line);
    }
    CVxString* last = m_displayRuns.IsEmpty() ? nullptr : Run(m_displayRuns, m_displayRuns.GetTailPosition());
    // A text that is empty or ends with a break has one more line for the caret, which adds height
    // but no record.
    if (!last || last->GetBreakKind() != 0) {
        if (!last) {
            y += GetFontCellHeight(nullptr, m_font, m_font.m_size * m_widthScale / 10000);
        } else if (m_vertical && last->m_font.GetMultiByteKind() == 0) {
            y += last->m_cy * (m_lineSpace + 100) / 100;
        } else {
            y += GetFontCellHeight(nullptr, last->m_font, last->m_font.m_size * (100 + m_lineSpace) / 100);
        }
    }
    PlaceTextRect(textRect, widest, y);
    // Every line is aligned inside the block, which is as long as its widest line.
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        for (INT_PTR a = 0; a < lines[i].areas.GetSize(); ++a)
            lines[i].areas[a].length = frame.Along(textRect);
    return widest;
}

// ---- placement --------------------------------------------------------------------------

void CTextObj::PlaceTextRect(RECT& rect, int lineLength, int blockHeight)
{
    const LineFrame f{GetEffectiveAngle(m_angle) % 360};
    CRect norm(rect);
    norm.NormalizeRect();
    RECT r = norm;
    const RECT inner = GetInnerFrame();
    RECT in = inner;
    // Across the lines by the vertical alignment.
    const int oldAcross = f.Across(r);
    // The sign lets one formula serve all angles: adding s * height moves from the lead toward the
    // trail in either screen direction.
    const int s = f.AcrossSign();
    switch (m_verticalAlignment) {
    case VX_VALIGN_BOTTOM: f.AcrossLead(r) = f.AcrossTrail(r) - s * blockHeight; break;
    case VX_VALIGN_CENTER: {
        const int change = blockHeight - oldAcross;
        // A centred block grows evenly on both sides: from 100 to 160 its lead moves back by 30
        // and its trail follows from the new height.
        f.AcrossLead(r) -= s * (change / 2);
        f.AcrossTrail(r) = f.AcrossLead(r) + s * blockHeight;
        break;
    }
    default: f.AcrossTrail(r) = f.AcrossLead(r) + s * blockHeight; break;
    }
    const int a = f.AlongSign();
    const int oldAlong = f.Along(r);
    switch (m_horizontalAlignment) {
    case VX_HALIGN_CENTER: {
        const int change = lineLength - oldAlong;
        f.AlongStart(r) -= a * (change / 2);
        f.AlongEnd(r) = f.AlongStart(r) + a * lineLength;
        break;
    }
    case VX_HALIGN_RIGHT: f.AlongStart(r) = f.AlongEnd(r) - a * lineLength; break;
    case VX_HALIGN_EQUALLEN:
        // Text spread to equal length starts at the inner frame's edge, wherever the old rectangle
        // began.
        f.AlongStart(r) = f.AlongStart(in);
        f.AlongEnd(r) = f.AlongStart(r) + a * lineLength;
        break;
    default: f.AlongEnd(r) = f.AlongStart(r) + a * lineLength; break;
    }
    CRect out(r);
    out.NormalizeRect();
    rect = out;
}

// Moves m_textRect against the inner frame without changing its size. The edges of a line frame
// are used, so left means the start of the line at any angle.
void CTextObj::AlignTextRect(int horizontal, int vertical, int edges)
{
    const LineFrame f{GetEffectiveAngle(m_angle) % 360};
    RECT in = GetInnerFrame();
    RECT& t = m_textRect;
    auto moveX = [&](int dx) { t.left += dx, t.right += dx; };
    auto moveY = [&](int dy) { t.top += dy, t.bottom += dy; };
    auto moveAlong = [&](int d) { f.alongX() ? moveX(d) : moveY(d); };
    auto moveAcross = [&](int d) { f.alongX() ? moveY(d) : moveX(d); };
    if (!m_verticalChangePending) {
        if (horizontal == VX_HALIGN_LEFT || horizontal == VX_HALIGN_JUSTIFY || horizontal == VX_HALIGN_EQUALLEN)
            moveAlong(f.AlongStart(in) - f.AlongStart(t));
        else if (horizontal == VX_HALIGN_RIGHT)
            moveAlong(f.AlongEnd(in) - f.AlongEnd(t));
        if (vertical == VX_VALIGN_TOP)
            moveAcross(f.AcrossLead(in) - f.AcrossLead(t));
        else if (vertical == VX_VALIGN_BOTTOM)
            moveAcross(f.AcrossTrail(in) - f.AcrossTrail(t));
    }
    if (horizontal == VX_HALIGN_CENTER) {
        const int d = f.alongX() ? (in.left + in.right) / 2 - (t.left + t.right) / 2
                                 : (in.top + in.bottom) / 2 - (t.top + t.bottom) / 2;
        moveAlong(d);
    }
    if (vertical == VX_VALIGN_CENTER) {
        const int d = f.alongX() ? (in.top + in.bottom) / 2 - (t.top + t.bottom) / 2
                                 : (in.left + in.right) / 2 - (t.left + t.right) / 2;
        moveAcross(d);
    }
    // After a change between horizontal and vertical writing the block goes to the upper left
    // corner, whatever the moves above did. The flag serves for one layout and is cleared here.
    if (m_verticalChangePending) {
        moveX(in.left - t.left);
        moveY(in.top - t.top);
        m_verticalChangePending = FALSE;
    } else if (edges) {
        // The bits name screen sides: 1 left, 2 top, 4 right, 8 bottom. A value of 3 pins the
        // upper left corner, and a later bit wins over an earlier one on the same axis.
        if (edges & 1) moveX(in.left - t.left);
        if (edges & 2) moveY(in.top - t.top);
        if (edges & 4) moveX(in.right - t.right);
        if (edges & 8) moveY(in.bottom - t.bottom);
    }
}

// Takes the runs for each measured area from the display list in sequence, up to the next mark.
// The list must still have the order and the marks from which lines was built, or runs would get
// the offsets of other lines.
void CTextObj::PositionRuns(CLineArray& lines, int, int angle)
{
    const int lineAngle = RightAngleOf(angle) * 10;
    const BOOL rtlDoc = m_document ? m_document->m_textDirection == 1 : DefaultRightToLeft();
    // Where each run starts in the text.
    std::unordered_map<const CVxString*, int> starts;
    int first = 0;
    for (POSITION p = m_runs.GetHeadPosition(); p;) {
        const CVxString* r = Run(m_runs, p);
        m_runs.GetNext(p);
        starts[r] = first;
        first += int(r->GetSize());
    }
    POSITION pos = m_displayRuns.GetHeadPosition();
    int baseline = 0;
    for (INT_PTR li = 0; li < lines.GetSize() && pos; ++li) {
        CLineInfo& line = lines[li];
        baseline += line.ascent;
        const int A = LineShareAscent(line.ascent, line.descent, m_lineSpace, li == 0);
        for (INT_PTR ai = 0; ai < line.areas.GetSize() && pos; ++ai) {
            CAreaInfo& area = line.areas[ai];
            int align = m_horizontalAlignment;
            // In a right-to-left document a line that cannot be stretched, such as the last of a
            // paragraph, stands at the right.
            if (rtlDoc && ((align == VX_HALIGN_JUSTIFY && area.wordGaps.IsEmpty()) ||
                           (align == VX_HALIGN_EQUALLEN && area.gapCount < 1)))
                align = VX_HALIGN_RIGHT;
            int offset;
            switch (align) {
            case VX_HALIGN_CENTER:
                // The ink is centred, not the advance. With a length of 500, an advance of 300 and
                // ink from -4 to 6 past the end, the offset is (500 - 300 - 10) / 2 + 4 = 99.
                offset = (area.length - area.advance - (area.inkRight - area.inkLeft)) / 2 - area.inkLeft;
                break;
            // Trailing and cut spaces hang beyond the end, leading ones of a right-to-left
            // run before the start.
            case VX_HALIGN_RIGHT:
                offset = area.length - area.advance - area.inkRight + area.trailSpaceWidth + area.cutSpaceWidth;
                break;
            default: offset = -area.leadSpaceWidth - area.inkLeft; break;
            }
            const int slack = area.length - area.advance - (area.inkRight - area.inkLeft) + area.trailSpaceWidth +
                              area.leadSpaceWidth + area.cutSpaceWidth;
            // The segment's runs: up to a segment mark or the line's end.
            std::vector<CVxString*> runs;
            while (pos) {
                CVxString* r = Run(m_displayRuns, pos);
                m_displayRuns.GetNext(pos);
                runs.push_back(r);
                if (r->m_bBreakMark || r->GetBreakKind() != 0)
                    break;
            }
            // Extra advances per character position of the segment.
            int segmentChars = 0;
            for (CVxString* r : runs)
                segmentChars += int(r->GetSize());
            CUIntArray extra;
            extra.SetSize(segmentChars);
            // A line that already fills its length has no slack and is left as measured; spacing
            // is spread but not taken away.
            const bool stretch = (align == VX_HALIGN_JUSTIFY || align == VX_HALIGN_EQUALLEN) && slack > 0;
            if (stretch && align == VX_HALIGN_EQUALLEN && area.gapCount > 0) {
                // The remainder goes to the first gaps, one unit each: a slack of 10 over 4 gaps
                // gives 3, 3, 2 and 2.
                const int share = slack / area.gapCount;
                int remainder = slack % area.gapCount;
                // A gap follows a character when a character of its own follows it on the
                // line: not a cluster continuation, not caret-joined to it, not a CR, and not
                // one of the spaces cut at a wrapped line's end.
                std::vector<std::pair<CVxString*, int>> chars;
                chars.reserve(std::size_t(segmentChars));
                for (CVxString* r : runs)
                    for (int k = 0; k < int(r->GetSize()); ++k)
                        chars.emplace_back(r, k);
                const int drawn = int(chars.size()) - area.cutSpaceCount;
                int eligible = 0;
                for (int at = 0; at + 1 < drawn && eligible < area.gapCount; ++at) {
                    const auto [r, k] = chars[std::size_t(at)];
                    const auto [n, j] = chars[std::size_t(at) + 1];
                    if (r->GetAt(k) == 0x0D || n->GetAt(j) == 0x0D)
                        continue;
                    if (n == r && (r->IsInsideCluster(j, TRUE) || r->IsJoinedPair(j, TRUE)))
                        continue;
                    ++eligible;
                    extra[at] = UINT(share + (remainder > 0 ? 1 : 0));
                    if (remainder > 0)
                        --remainder;
                }
            } else if (stretch && align == VX_HALIGN_JUSTIFY && !area.wordGaps.IsEmpty()) {
                // Word gaps are text indices: each run's characters from its start in the text.
                const int share = slack / int(area.wordGaps.GetSize());
                int at = 0;
                for (CVxString* r : runs) {
                    // A run missing from the map gets -1 and so no extra spacing, since its
                    // characters cannot be matched with the gaps.
                    const auto found = starts.find(r);
                    const int first = found == starts.end() ? -1 : found->second;
                    for (int k = 0; k < int(r->GetSize()); ++k, ++at)
                        for (INT_PTR g = 0; g < area.wordGaps.GetSize(); ++g)
                            if (first >= 0 && int(area.wordGaps[g]) == first + k)
                                extra[at] = UINT(share);
                }
            }
            int at = 0;
            for (CVxString* r : runs) {
                if (stretch) {
                    r->SetExtraSpacing(&extra, at);
                    // The new spacing changes the run's width, so it is measured again before m_cx
                    // moves the offset for the next run.
                    r->CalcMetrics(nullptr, FALSE);
                }
                at += int(r->GetSize());
                int across = baseline;
                const int runAscent = r->m_nAscent;
                switch (m_inLineAlignment) {
                case VX_INLINE_TOP:
                    across = baseline - A + line.leading + (runAscent - int(r->m_otm.otmTextMetrics.tmInternalLeading));
                    break;
                case VX_INLINE_CENTER:
                    // Centres the run in the band of the line. With A = 80, a descent of 20 and a
                    // run 50 high with an ascent of 40, its baseline lies 80 - 25 - 40 = 15 above
                    // the line's.
                    across = baseline - A + (A + line.descent - r->m_cy) / 2 + runAscent;
                    break;
                case VX_INLINE_BOTTOM:
                    // The run's lower edge is set on the line's lower edge, so a run with less
                    // descent than the line moves down.
                    across = baseline + line.descent - (r->m_cy - runAscent);
                    break;
                default: break;
                }
                // The spaces cut from a wrapped right-to-left run lie at its left, so it is placed
                // earlier by their width. For other runs they lie at the end, and the offset is
                // taken back after placing.
                if (r->m_bLineEnd && r->IsRightToLeft())
                    offset -= area.cutSpaceWidth;
                r->PlaceInLine(lineAngle, m_textRect, offset, across);
                offset += r->m_cx;
                if (r->m_nCharSpacing)
                    offset += r->GetSpacingGap();
                if (r->m_bLineEnd && !r->IsRightToLeft())
                    offset -= area.cutSpaceWidth;
            }
        }
        baseline += line.descent;
    }
}

// ---- fitting modes ----------------------------------------------------------------------

void CTextObj::FollowTextWithFrame(int angle)
{
    const int m = GetInnerMargin();
    CRect inflated(m_textRect);
    inflated.InflateRect(m, m);
    switch (m_control) {
    case VX_FIXEDFRAME:
    case VX_LONGTEXTFIXED:
        // A fixed frame stays as it is unless it is set to follow its text.
        if (m_frameFollowsText)
            m_rect = inflated;
        break;
    case VX_LONGTEXT:
        if (m_frameFollowsText) {
            m_rect = inflated;
        } else {
            CRect u;
            CRect frame(m_rect);
            // A long text widens its frame where needed but does not shrink it. If both rectangles
            // are empty the union is null, and the inflated block is used.
            u.UnionRect(&frame, &inflated);
            m_rect = u.IsRectNull() ? RECT(inflated) : RECT(u);
        }
        break;
    case VX_AUTOLEN:
        if (m_fitAlongOnly) {
            // Just the two sides along the lines follow the text; the size across the lines was
            // given and is what the font was fitted to.
            if (angle % 180 == 0)
                m_rect.left = inflated.left, m_rect.right = inflated.right;
            else
                m_rect.top = inflated.top, m_rect.bottom = inflated.bottom;
        } else {
            m_rect = inflated;
        }
        break;
    default: m_rect = inflated; break;
    }
}

void CTextObj::LayoutWrapped(int recompute)
{
    bool force = recompute != 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_runs, pos);
        m_runs.GetNext(pos);
        r->SetExtraSpacing(nullptr, 0);
        // Wrapped text uses natural character widths. Resetting a width makes the old metrics
        // invalid, and a run with an inner object is measured anew as well; from the first such
        // run on, the following runs are too.
        if (r->m_font.m_logFont.lfWidth != 0 || r->m_pInner) {
            r->m_font.m_logFont.lfWidth = 0;
            force = true;
        }
        r->CalcMetrics(nullptr, force);
        r->m_bLineEnd = r->m_bLineEndHold = r->m_bBreakMark = r->m_bBreakMarkHold = FALSE;
    }
    CLineArray lines;
    BuildLines(m_textRect, lines);
    int vertical = m_verticalAlignment;
    if (m_avoidImage)
        for (INT_PTR i = 0; i < m_areaRects.GetSize(); ++i) {
            CRect a = m_areaRects[i];
            a.OffsetRect(std::min(m_rect.left, m_rect.right), std::min(m_rect.top, m_rect.bottom));
            CRect frame(m_rect), x;
            frame.NormalizeRect();
            // The breaks around an area were computed for lines that start at the top of the
            // frame. Moving the block to the middle or bottom would push the lines onto the
            // picture.
            if (x.IntersectRect(&a, &frame))
                vertical = VX_VALIGN_TOP;
        }
    AlignTextRect(m_horizontalAlignment, vertical, 0);
    // Unless the frame clips its text, it grows to take in the whole block with its margin.
    if (!m_clipFrame) {
        const int m = GetInnerMargin();
        CRect inflated(m_textRect), u;
        inflated.InflateRect(m, m);
        CRect frame(m_rect);
        frame.NormalizeRect();
        u.UnionRect(&frame, &inflated);
        m_rect = u.IsRectNull() ? RECT(inflated) : RECT(u);
    }
    // The runs come last, because their places are computed from m_textRect, which the alignment
    // has just moved.
    if (m_textLength > 0)
        PositionRuns(lines, 0, GetEffectiveAngle(m_angle));
}

void CTextObj::LayoutUnwrapped(int followFrame, int edges)
{
    const RECT reference = GetInnerFrame();
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        // With normal aspect a width left from an earlier fitting is dropped before the run is
        // measured.
        if (m_aspectNormal && r->m_font.m_logFont.lfWidth != 0)
            r->m_font.m_logFont.lfWidth = 0;
        r->SetExtraSpacing(nullptr, 0);
        r->m_bBreakMark = r->m_bBreakMarkHold = FALSE;
        r->m_nLineShift = 0;
        r->CalcMetrics(nullptr, FALSE);
        r->m_bLineEnd = r->m_bLineEndHold = FALSE;
    }
    LayoutParagraphs(GetEffectiveAngle(m_angle), reference, followFrame, edges);
}

void CTextObj::LayoutParagraphs(int angle, const RECT& reference, int followFrame, int edges)
{
    // The order matters: the lines give the block its size, the alignment its place, the frame
    // then follows it, and the runs are placed in the finished block.
    CLineArray lines;
    BuildParagraphLines(m_textRect, lines, reference, FALSE);
    AlignTextRect(m_horizontalAlignment, m_verticalAlignment, edges);
    if (followFrame)
        FollowTextWithFrame(angle);
    if (m_textLength > 0)
        PositionRuns(lines, 0, angle);
}

void CTextObj::LayoutAutoLengthAlong(int followFrame, int edges)
{
    const LineFrame f{GetEffectiveAngle(m_angle) % 360};
    const RECT inner = GetInnerFrame();
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        r->m_font.m_logFont.lfWidth = 0;
        r->SetExtraSpacing(nullptr, 0);
        r->CalcMetrics(nullptr, TRUE);
    }
    CLineArray lines;
    RECT text{};
    BuildParagraphLines(text, lines, RECT{}, FALSE);
    // The text is measured at its present size in an empty rectangle, and the ratio tells how far
    // it must grow to fill the frame across the lines: 300 over 200 gives 1.5. Both sides are held
    // at 1 or more to avoid a division by zero.
    const double ratio = double(std::max(f.Across(inner), 1)) / std::max(f.Across(text), 1);
    // Every run is fitted, keeping its aspect, to its own length times the ratio and to the
    // inner frame's whole extent across the lines, so that the ratio alone decides its size.
    const int across = std::max(f.Across(inner), 1);
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        r->SetExtraSpacing(nullptr, 0);
        // The width includes the ink overhangs. A run of 120 at a ratio of 1.5 is fitted to 180.
        int width = int((r->m_cx + r->m_nInkRight - r->m_nInkLeft) * ratio);
        if (width < 9)
            width = 8;
        r->FitToBox(nullptr, width, across, INT_MAX);
    }
    m_font.SetPoint(int(m_font.m_size * ratio), m_font.m_orgSize);
    LayoutParagraphs(GetEffectiveAngle(m_angle), inner, followFrame, edges);
}

void CTextObj::ShrinkToFrame(int followFrame)
{
    const LineFrame f{GetEffectiveAngle(m_angle) % 360};
    const RECT inner = GetInnerFrame();
    int m = 1;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;)
        m = std::max(m, Run(m_displayRuns, pos)->m_font.m_size), m_displayRuns.GetNext(pos);
    // With normal aspect the runs first go back to the starting size, so a text shrunk earlier can
    // grow again. If the largest run has 240 and the starting size is 480, the factor is 2, and
    // the runs keep their sizes relative to each other.
    const double f0 = m_aspectNormal && m_orgPoint > 0 ? double(m_orgPoint) / m : 1.0;
    std::vector<int> sizes;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        const int width = m_aspectNormal ? 0 : int(r->m_font.m_logFont.lfWidth * f0 + 0.5);
        r->SetFontSize(width, int(r->m_font.m_size * f0 + 0.5));
        r->SetExtraSpacing(nullptr, 0);
        r->CalcMetrics(nullptr, TRUE);
        // The sizes are remembered as a base, so later factors are applied to them and rounding
        // does not add up from step to step.
        sizes.push_back(r->m_font.m_size);
    }
    CLineArray lines;
    RECT text{};
    BuildParagraphLines(text, lines, RECT{}, FALSE);
    const int textAlong = std::max(f.Along(text), 1), textAcross = std::max(f.Across(text), 1);
    const bool empty = m_textLength == 0;
    // Ratios of the frame to the text along and across the lines. An empty text has nothing to
    // compare, and 1 leaves it unscaled.
    const double A = empty ? 1.0 : double(f.Along(inner)) / textAlong;
    const double C = empty ? 1.0 : double(f.Across(inner)) / textAcross;
    // Where the aspect may change, each run is squeezed along and across the lines independently;
    // the branch below shrinks both by one factor.
    if (!m_aspectNormal || empty) {
        m_widthScale = std::min(int(A * 10000), 10000);
        for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
            CVxString* r = Run(m_displayRuns, pos);
            m_displayRuns.GetNext(pos);
            r->SetExtraSpacing(nullptr, 0);
            const int width = std::max(int((r->m_cx + r->m_nInkRight - r->m_nInkLeft) * A), 8);
            if (empty && m_aspectNormal) {
                r->m_font.m_logFont.lfWidth = 0;
                r->FitToBox(nullptr, width, int(r->m_cy * C), m_orgPoint);
            } else {
                r->FitToBox(nullptr, width, int(r->m_cy * C), 0);
            }
        }
        if (A < 1)
            m_font.SetPoint(int(m_font.m_size * A), m_font.m_orgSize);
    } else {
        // The tighter direction decides, and a text that already fits is not enlarged beyond its
        // starting size.
        double r = std::min(A, C);
        if (r >= 1.0)
            r = 1.0;
        m_widthScale = std::min(int(r * 10000), 10000);
        auto apply = [&](double factor) {
            bool changed = false;
            std::size_t i = 0;
            for (POSITION pos = m_displayRuns.GetHeadPosition(); pos; ++i) {
                CVxString* run = Run(m_displayRuns, pos);
                m_displayRuns.GetNext(pos);
                // Sizes below 10, one point, are not applied; such a run keeps the size it had.
                const int size = int(sizes[i] * factor);
                if (size >= 10 && size != run->m_font.m_size) {
                    run->SetFontSize(0, size);
                    run->CalcMetrics(nullptr, TRUE);
                    changed = true;
                }
            }
            return changed;
        };
        apply(r);
        // The block is measured from the inner frame: a text rectangle left from a layout that
        // overflowed would otherwise count as the narrowest the block may be.
        m_textRect = inner;
        // Shrinks in small steps until the block fits the frame.
        while (r > 0) {
            // A copy is measured, since BuildParagraphLines resizes the rectangle it gets, and the
            // next round has to start from the inner frame again.
            RECT t = m_textRect;
            BuildParagraphLines(t, lines, inner, FALSE);
            if (f.Along(t) <= f.Along(inner) && f.Across(t) <= f.Across(inner))
                break;
            r -= 0.001;
            if (!apply(r))
                break;
        }
    }
    LayoutParagraphs(GetEffectiveAngle(m_angle), inner, followFrame, 0);
}

// Entry of the layout: passes the object's settings to the runs, itemises the text and picks the
// fitting mode. followFrame lets the frame follow the text in the unwrapped modes, recompute
// forces measuring in the wrapped one, and edges pins sides of the block.
void CTextObj::RecalcLayout(int followFrame, int recompute, int edges)
{
    m_lineSpace = ClampLineSpace(m_lineSpace);
    m_charSpace = ClampCharSpace(m_charSpace);
    const int angle10 = (m_angle * 10) % 3600;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_runs, pos);
        m_runs.GetNext(pos);
        // Direction, spacing and angle belong to the object, so each run is overwritten with them
        // before anything is measured.
        r->m_bVertical = m_vertical;
        r->m_nCharSpacing = m_charSpace;
        r->m_nAngle = angle10;
    }
    // All modes below read the script items and the display list, both of which are made here.
    ItemizeText();
    auto measure = [this] {
        for (POSITION pos = m_runs.GetHeadPosition(); pos;)
            Run(m_runs, pos)->CalcMetrics(nullptr, FALSE), m_runs.GetNext(pos);
    };
    if (!WrapsLines() && !m_frameFollowsText && m_control == VX_FIXEDFRAME && m_shrink) {
        measure();
        ShrinkToFrame(followFrame);
        return;
    }
    // A wrapped text in a fixed frame is fitted by changing its font size; any other wrapped text
    // keeps its size.
    if (WrapsLines() && !m_frameFollowsText) {
        measure();
        if (IsFixedFrameFit())
            FitWrappedToFrame(followFrame);
        else
            LayoutWrapped(recompute);
        return;
    }
    if (m_control == VX_AUTOLEN && m_fitAlongOnly) {
        measure();
        LayoutAutoLengthAlong(followFrame, edges);
        return;
    }
    // The display runs are the runs: LayoutUnwrapped measures each once, after resetting what
    // the measure depends on, so measuring them here first would be thrown away.
    LayoutUnwrapped(followFrame, edges);
}

// ---- fitting a wrapped text into its fixed frame ------------------------------------------

BOOL CTextObj::TextFitsFrame() const
{
    const RECT inner = GetInnerFrame();
    CRect t(m_textRect);
    t.NormalizeRect();
    // Sizes are compared, not places, and a block of exactly the frame's size fits.
    return t.Width() <= inner.right - inner.left && t.Height() <= inner.bottom - inner.top;
}

// The value of how chooses the change: 2 steps the size, 128 scales it by ten-thousandths, and
// 0x100 adds tenths of a point. With 128 and 9000 a size of 200 becomes 180. Runs are not measured
// here, so a layout must follow.
void CTextObj::ChangeFontSizes(UINT mask, int how, int amount)
{
    if (!(mask & VX_TEXT_PART_FONT))
        return;
    int last = -1;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_runs, pos);
        m_runs.GetNext(pos);
        // The text objects inside runs change along with the text around them.
        if (auto* inner = dynamic_cast<CTextObj*>(r->m_pInner))
            inner->ChangeFontSizes(mask, how, amount);
        CVxFontInfo f = r->m_font;
        if (how == 2)
            StepFontSize(f, amount);
        else if (how == 128 && amount != 10000)
            f.SetPoint(int(double(f.m_size) * amount / 10000), 0);
        else if (how == 0x100)
            f.SetPoint(f.m_size + amount, 0);
        r->SetFontSize(f.m_logFont.lfWidth, f.m_size);
        last = r->m_font.m_size;
    }
    // The object's font takes the size of the last run, which FitWrappedToFrame reads as the
    // current size in its loops.
    if (last > 0)
        m_font.SetPoint(last, m_font.m_orgSize);
}

void CTextObj::MergeItemRuns()
{
    if (m_runs.GetCount() < 2)
        return;
    POSITION prev = m_runs.GetHeadPosition();
    POSITION pos = prev;
    m_runs.GetNext(pos);
    bool merged = false;
    while (pos) {
        const POSITION here = pos;
        CVxString* r = Run(m_runs, here);
        m_runs.GetNext(pos);
        CVxString* p = Run(m_runs, prev);
        // Joins the pieces that line breaking cut from one item, so that the next try breaks whole
        // runs again. Unlike the merging in ItemizeText it does not cross items, as the items stay
        // valid here.
        if (p->m_nItem == r->m_nItem && !EndsWithCR(p) && !p->m_bBreakMark && !p->m_pInner && !r->m_pInner &&
            p->m_font.IsEqual(r->m_font)) {
            p->Append(*r, FALSE);
            // The end of the appended run is now the end of the joined one, so its segment mark
            // moves along.
            p->m_bBreakMark = r->m_bBreakMark;
            p->m_bBreakMarkHold = r->m_bBreakMarkHold;
            merged = true;
            m_runs.RemoveAt(here);
            delete r;
        } else {
            if (merged)
                p->CalcMetrics(nullptr, TRUE);
            merged = false;
            prev = here;
        }
    }
    if (merged)
        Run(m_runs, prev)->CalcMetrics(nullptr, TRUE);
    BuildDisplayRuns(m_runs, m_displayRuns, FALSE);
}

void CTextObj::ScaleDisplayFonts(double factor)
{
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        r->SetFontSize(0, int(r->m_font.m_size * factor));
    }
}

// Searches for the font size at which the wrapped text fits its frame, no larger than the starting
// size. Each try is a full wrapped layout, and frame, mode and editing state are put back at the
// end.
void CTextObj::FitWrappedToFrame(int)
{
    if (m_selectionLink) {
        m_selStart = std::clamp(m_selectionLink[0], 0, m_textLength);
        m_selEnd = std::clamp(m_selectionLink[1], 0, m_textLength);
    }
    const BOOL editing = m_editing;
    if (m_selStart == m_selEnd)
        m_editing = FALSE;
    const RECT frame = m_rect;
    const int control = m_control;
    // In this mode the block keeps the frame's length, so lines that are too wide cannot widen it
    // and the search turns on the height.
    m_control = VX_LONGTEXT;
    // The wrapping layout may grow the frame across; fitting is against the frame as it was.
    const RECT inner = GetInnerFrame();
    auto fits = [&] {
        CRect t(m_textRect);
        t.NormalizeRect();
        return t.Width() <= inner.right - inner.left && t.Height() <= inner.bottom - inner.top;
    };
    // One try: pieces are joined again, the frame is reset because LayoutWrapped may have grown
    // it, and the text is wrapped anew.
    auto layOut = [&] {
        MergeItemRuns();
        m_rect = frame;
        LayoutWrapped(1);
    };
    auto emptyInner = [&] { return inner.right <= inner.left || inner.bottom <= inner.top; };
    int largest = 10;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;)
        largest = std::max(largest, Run(m_runs, pos)->m_font.m_size), m_runs.GetNext(pos);
    bool done = false;
    // At the starting size or above there is no growing to consider; one layout shows whether the
    // text must shrink.
    if (largest >= m_orgPoint) {
        m_rect = frame;
        LayoutWrapped(1);
        done = true;
    } else {
        // Below the starting size: one tenth more shows whether there is room to grow.
        ChangeFontSizes(VX_TEXT_PART_FONT, 0x100, 1);
        m_rect = frame;
        LayoutWrapped(1);
        // If one tenth more no longer fits, the present size is already the largest possible, and
        // the search below is skipped as long as this size fits.
        done = !fits();
        ChangeFontSizes(VX_TEXT_PART_FONT, 0x100, -1);
        layOut();
    }
    if (m_textLength > 0 && (!done || !fits())) {
        // Coarse steps of 90 %, then tenths of a point.
        RECT before = m_textRect;
        // Steps of 90 % come near the size quickly: 240, 216, 194. They stop when the block no
        // longer changes or the frame has no inside.
        while (!fits() && !emptyInner()) {
            ChangeFontSizes(VX_TEXT_PART_FONT, 128, 9000);
            layOut();
            if (EqualRect(&before, &m_textRect))
                break;
            before = m_textRect;
        }
        if (!fits() && !emptyInner()) {
            // Here the coarse steps ended without a fit, so the size goes down by tenths until it
            // fits or reaches 10, which is one point.
            while (!fits() && m_font.m_size >= 11) {
                ChangeFontSizes(VX_TEXT_PART_FONT, 0x100, -1);
                layOut();
            }
        } else {
            bool grew = false;
            // A coarse step may have gone too far down, so the size grows by tenths up to the
            // starting size while the text fits.
            while (fits() && m_font.m_size < m_orgPoint) {
                ChangeFontSizes(VX_TEXT_PART_FONT, 0x100, 1);
                layOut();
                grew = true;
            }
            // The last tenth was one too many, so it is taken back and the text is laid out once
            // more.
            if (grew && !fits()) {
                ChangeFontSizes(VX_TEXT_PART_FONT, 0x100, -1);
                layOut();
            }
        }
    }
    BuildDisplayRuns(m_runs, m_displayRuns, TRUE);
    m_rect = frame;
    m_control = control;
    m_editing = editing;
}

int CTextObj::ComputeFitSize()
{
    if (m_displayRuns.IsEmpty())
        return m_orgPoint;
    // An empty text has no size to measure, so the probe size of 960 is returned as it is.
    if (m_textLength == 0)
        return 960;
    const LineFrame f{GetEffectiveAngle(m_angle) % 360};
    const CVxString* first = Run(m_displayRuns, m_displayRuns.GetHeadPosition());
    const TEXTMETRICW& tm = first->m_otm.otmTextMetrics;
    const double k = tm.tmHeight > 0 ? double(tm.tmInternalLeading) / tm.tmHeight : 0.0;
    // The text is measured at a probe size of 960, and the result is scaled from that. The
    // object's font, the starting size and the display runs are left at 960, so the caller must
    // set the size returned and lay the text out again.
    m_font.SetPoint(960, m_font.m_orgSize);
    m_orgPoint = 960;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        r->SetFontSize(r->m_font.m_logFont.lfWidth, 960);
        r->CalcMetrics(nullptr, TRUE);
    }
    CLineArray lines;
    RECT text{};
    BuildParagraphLines(text, lines, RECT{}, FALSE);
    const RECT inner = GetInnerFrame();
    // The height counts without the first run's share of internal leading. With an inner height of
    // 600, a share of 0.2 and a text 960 high, the factor is 600 * 0.8 / 960 = 0.5. If the width
    // allows more, the size becomes 480.
    const double fh = (inner.bottom - inner.top) * (1 - k) / std::max(int(text.bottom - text.top), 1);
    const double fw = double(inner.right - inner.left) / std::max(int(text.right - text.left), 1);
    (void)f;
    return int(std::min(fh, fw) * 960);
}
