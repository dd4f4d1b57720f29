// In-place editing of a text object: the selection record, the caret box and its steps, the
// character under a point and the object's hit codes.
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"

#include <QtCore/QRectF>
#include <QtCore/QVariant>
#include <QtGui/QFont>

#include <algorithm>
#include <climits>

namespace {

// The static is built on the first call, so the hooks exist however early another file asks for
// them. One set serves every text object, and any hook in it may be empty, which is why callers
// test a hook before they call it.
vx::TextEditViewHooks& Hooks()
{
    static vx::TextEditViewHooks hooks;
    return hooks;
}

// The cast is unchecked: the list must hold only CVxString objects and pos must not be null.
CVxString* RunOf(const CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

// Coordinates turned so that the text runs along +a and the lines advance along +b.
int AlongOf(int angle, POINT p)
{
    // At 90 degrees the text runs down the page and its lines advance leftward, so the point (100,
    // 40) has 40 along and -100 across. Any angle other than 90, 180 or 270 counts as upright.
    switch (angle) {
    case 90: return p.y;
    case 180: return -p.x;
    case 270: return -p.y;
    default: return p.x;
    }
}
int AcrossOf(int angle, POINT p)
{
    switch (angle) {
    case 90: return -p.x;
    case 180: return -p.y;
    case 270: return p.x;
    default: return p.y;
    }
}

// One laid-out line: its display runs and its extent across the lines.
struct LineBand {
    // The pointers are borrowed from the display list, so a band must not outlive the runs in that
    // list.
    std::vector<CVxString*> runs;
    // The extent starts inside out, so the first run added sets both ends through min and max.
    int lo = INT_MAX;
    int hi = INT_MIN;
};

// Splits the display runs into lines, closing a line at each run with a break. A break on the last
// run opens no further line, and an empty list gives an empty vector, so callers must check before
// they use back().
std::vector<LineBand> CollectLines(const CObList& display, int angle)
{
    std::vector<LineBand> lines(1);
    for (POSITION pos = display.GetHeadPosition(); pos;) {
        CVxString* run = RunOf(display, pos);
        // Moving on before the break test makes a null pos mean that this run was the last one.
        display.GetNext(pos);
        LineBand& line = lines.back();
        line.runs.push_back(run);
        const int base = AcrossOf(angle, run->m_ptPos);
        // Ascent is subtracted because lines advance along +b: a base of 100 with ascent 20 and
        // descent 5 covers 80 to 105. The tallest run on the line sets each end.
        line.lo = std::min(line.lo, base - run->m_nMaxAscent);
        line.hi = std::max(line.hi, base + run->m_nMaxDescent);
        if (run->GetBreakKind() != 0 && pos)
            lines.emplace_back();
    }
    if (lines.back().runs.empty())
        lines.pop_back();
    return lines;
}

// The table whose cell holds the text: the one the cell named, its owner, else the table of
// its document's page that holds it in a cell.
const CTableObj* OwningTable(const CTextObj* text)
{
    // The first owner that is set decides alone. If it isn't a table the answer is null, and the
    // page isn't searched.
    if (text->m_cellOwner)
        return DYNAMIC_DOWNCAST(CTableObj, text->m_cellOwner);
    if (text->m_parentGroup)
        return DYNAMIC_DOWNCAST(CTableObj, reinterpret_cast<CVxObj*>(text->m_parentGroup));
    CVxObjList* page = text->m_document ? text->m_document->GetObjectList() : nullptr;
    if (!page)
        return nullptr;
    for (POSITION pos = page->GetHeadPosition(); pos;)
        if (const auto* table = DYNAMIC_DOWNCAST(CTableObj, page->GetNextObj(pos)))
            if (table->GetCellOfObject(text))
                return table;
    return nullptr;
}

// The rectangle of the table cell that holds the text; empty outside a table.
CRect CellRectOf(const CTextObj* text)
{
    const CTableObj* table = OwningTable(text);
    if (!table)
        return CRect();
    CRect r = table->GetCellRect(table->GetCellOfObject(text), 0);
    // Callers test this rectangle for emptiness and take its width and height, which needs its
    // edges in order.
    r.NormalizeRect();
    return r;
}

} // namespace

namespace vx {
// Replaces the whole set, so a hook left empty in the new set is switched off.
void SetTextEditViewHooks(TextEditViewHooks hooks) { Hooks() = std::move(hooks); }
const TextEditViewHooks& GetTextEditViewHooks() { return Hooks(); }
} // namespace vx

// ---- the selection record -----------------------------------------------------------------

BOOL CTextObj::LinkSelection()
{
    // Text inside a group may have no document of its own and then uses its group's. With no
    // document or no hook the link is null, and the selection lives only in this object's members.
    CVxDoc* doc = m_document;
    if (!doc && m_parentGroup)
        doc = reinterpret_cast<CVxObj*>(m_parentGroup)->m_document;
    m_selectionLink = doc && Hooks().selectionRecord ? Hooks().selectionRecord(doc) : nullptr;
    return TRUE;
}

// The linked record holds three ints: start, end and caret. Each is clamped to the present text,
// so a record of 2, 9, 9 read against five characters gives 2, 5, 5. Start may be greater than
// end, as the order shows which way the selection was made.
void CTextObj::LoadSelection()
{
    if (!m_selectionLink)
        return;
    m_selStart = std::clamp(m_selectionLink[0], 0, m_textLength);
    m_selEnd = std::clamp(m_selectionLink[1], 0, m_textLength);
    m_caretPos = std::clamp(m_selectionLink[2], 0, m_textLength);
}

// Writes all three values, so call LoadSelection before changing any of them; otherwise stale
// members would overwrite the record.
void CTextObj::StoreSelection()
{
    if (!m_selectionLink)
        return;
    m_selectionLink[0] = m_selStart;
    m_selectionLink[1] = m_selEnd;
    m_selectionLink[2] = m_caretPos;
}

void CTextObj::EndEditAndInvalidate()
{
    m_editing = FALSE;
    m_frameFollowsText = FALSE;
    Invalidate(nullptr);
}

void CTextObj::ResetSelectionAndInvalidate()
{
    // The load comes first so that the selection collapses onto the recorded caret and not onto an
    // older one held in the members.
    LoadSelection();
    m_selStart = m_selEnd = m_caretPos;
    StoreSelection();
    Invalidate(nullptr);
}

BOOL CTextObj::IsRightToLeftDocument() const
{
    // A document's own direction wins, and the default counts only for text with no document.
    return m_document ? m_document->m_textDirection == 1 : DefaultRightToLeft();
}

BOOL CTextObj::IsWordSeparator(WCHAR c)
{
    // Space, comma, round brackets, full stop, line feed, carriage return, both straight quotes
    // and curly brackets. The apostrophe is among them, so a word step treats "don't" as two
    // words; a tab or a hyphen doesn't part words.
    switch (c) {
    case 0x20: case 0x2C: case 0x28: case 0x29: case 0x2E: case 0x0A: case 0x0D: case 0x27: case 0x22:
    case 0x7B: case 0x7D:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CTextObj::IsCaretStop(int index) const
{
    // Both ends of the text are always stops. The loops in StepCaret rely on this to come to rest,
    // and an empty text still has one place for the caret.
    if (index <= 0 || index >= m_textLength)
        return TRUE;
    return !IsInsideClusterAt(index) && !IsZeroAdvanceAt(index);
}

// ---- the caret box ------------------------------------------------------------------------

void CTextObj::GetCaretBox(CDC* dc, SIZE& size, POINT& point, int index)
{
    // A negative index asks for the caret's own position.
    const int i = std::clamp(index < 0 ? m_caretPos : index, 0, m_textLength);
    const BOOL rtlDoc = IsRightToLeftDocument();
    // After a final carriage return the caret stands on a new line that has no character yet, so
    // no run can place it and the code below the run branch does.
    const bool afterBreak = i == m_textLength && i > 0 && GetCharAtChecked(i - 1) == 0x0D;
    if (m_textLength > 0 && !afterBreak && !m_runs.IsEmpty()) {
        POSITION pos = i >= m_textLength ? m_runs.GetTailPosition() : GetRunNodeAt(i, TRUE);
        CVxString* run = RunOf(m_runs, pos);
        int offset = i - GetRunOffset(pos);
        // The start of a run is also the end of the run before it, and the two places can differ
        // on the page. The caret moves to the earlier run's end where the direction changes within
        // a line, or where this run is a lone carriage return after a run of more than one
        // character that doesn't itself end in one.
        if (offset == 0 && i < m_textLength) {
            POSITION prevPos = pos;
            // GetPrev steps prevPos back and leaves it null when the run is the first.
            m_runs.GetPrev(prevPos);
            if (prevPos) {
                CVxString* prev = RunOf(m_runs, prevPos);
                const bool lone = run->GetSize() == 1 && run->GetAt(0) == 0x0D;
                const bool prevCR = prev->GetSize() > 0 && prev->GetAt(prev->GetSize() - 1) == 0x0D;
                if ((prev->IsRightToLeft() != run->IsRightToLeft() && prev->GetBreakKind() == 0) ||
                    (lone && !prevCR && prev->GetSize() > 1)) {
                    run = prev;
                    offset = int(prev->GetSize());
                }
            }
        }
        run->GetCaretPos(dc, offset, size, point, FALSE);
        // Here the alignment, not the character, places the caret along the line. In left-to-right
        // text, a run at x 100 that is 60 wide puts it at 160 when right aligned and at 130 when
        // centred; left alignment keeps the run's own answer.
        if (m_nullBlock) {
            const int advance = run->m_cx;
            const int h = m_horizontalAlignment;
            if (m_vertical) {
                if (h == VX_HALIGN_RIGHT)
                    point.y = run->m_ptPos.y + advance;
                else if (h == VX_HALIGN_CENTER)
                    point.y = run->m_ptPos.y + advance / 2;
            } else if (rtlDoc) {
                if (h == VX_HALIGN_CENTER)
                    point.x += (m_textRect.right - m_textRect.left) / 2;
                else if (h == VX_HALIGN_RIGHT || h == VX_HALIGN_JUSTIFY || h == VX_HALIGN_EQUALLEN)
                    point.x = m_textRect.right;
            } else if (h == VX_HALIGN_RIGHT) {
                point.x = run->m_ptPos.x + advance;
            } else if (h == VX_HALIGN_CENTER) {
                point.x = run->m_ptPos.x + advance / 2;
            }
        }
        return;
    }
    // No character to stand by: a caret one font cell high at the text's start edge.
    int h = GetFontCellHeight(dc, m_font, m_font.m_size);
    // Line spacing is a percentage added to the height: 40 with a spacing of 60 gives 64.
    if (m_textLength > 0)
        h += h * m_lineSpace / 100;
    if (IsFixedFrameFit() && !WrapsLines()) {
        if (i == 0) {
            CRect f(m_rect);
            f.NormalizeRect();
            // The room across the lines is the frame's width when the text is turned sideways and
            // its height otherwise.
            const int across = GetEffectiveAngle(m_angle) % 180 ? f.Width() : f.Height();
            h = std::min(m_orgPoint, across);
        } else {
            // Spacing counts in hundredths and m_widthScale in ten-thousandths, hence the divisor:
            // a height of 40, spacing 50 and scale 5000 gives 40 * 150 * 5000 / 1000000 = 30. The
            // product is taken in 64 bits because 1200 * 200 * 10000 already exceeds a 32-bit int.
            h = int(std::int64_t(GetFontCellHeight(dc, m_font, m_orgPoint)) * (m_lineSpace + 100) * m_widthScale /
                    1000000);
        }
    }
    h = std::max(h, 1);
    CRect t(m_textRect);
    const int angle = GetEffectiveAngle(m_angle);
    const bool across = angle % 180 != 0;
    // An empty text in a table cell stands where the cell's alignments put its first line; a
    // frame collapsed to no length along the line is placed inside the cell first.
    const CRect cell = m_textLength == 0 ? CellRectOf(this) : CRect();
    const bool inCell = !cell.IsRectEmpty();
    // This must come before the two steps below, which would otherwise give the collapsed frame a
    // thickness of its own and leave it where it was.
    if (inCell && (across ? t.Height() : t.Width()) == 0)
        t = cell;
    if (!across && t.Height() == 0)
        t.bottom = t.top + h;
    // Lines advance leftward at 90 degrees, so a rectangle with no width grows from its right
    // edge.
    if (across && t.Width() == 0)
        t.left = t.right - h;
    // Where the first line starts across the lines: 0 at the block's start, 1 centred, 2 at its end.
    const int acrossAlign = inCell ? std::clamp(m_verticalAlignment, 0, 2) : 0;
    const int align = m_horizontalAlignment;
    if (!across) {
        size = SIZE{1, h};
        // x begins at the reading start, the right edge in a right-to-left document. Alignments
        // not named below, such as justified, keep that edge.
        int x = rtlDoc ? t.right : t.left;
        if (align == VX_HALIGN_CENTER)
            x = (t.left + t.right) / 2;
        else if (align == VX_HALIGN_RIGHT && !rtlDoc)
            x = t.right;
        else if (align == VX_HALIGN_LEFT && rtlDoc)
            x = t.left;
        // A text that gets here with characters usually ends in a break, so its caret belongs on
        // the last line: a rectangle from 100 to 300 with h 40 gives 260. An empty text starts at
        // the top.
        int y = m_textLength > 0 ? std::max(t.top, t.bottom - h) : t.top;
        // Upside-down text mirrors x within the rectangle, and its first line lies at the bottom
        // and its last at the top.
        if (angle == 180)
            x = t.left + t.right - x, y = m_textLength > 0 ? t.top : std::max(t.top, t.bottom - h);
        if (inCell) {
            const int start = angle == 180 ? int(t.bottom) - h : int(t.top);
            const int end = angle == 180 ? int(t.top) : int(t.bottom) - h;
            // In a cell from 100 to 300 with h 40, the upright caret's top is 100 at the start,
            // 180 centred and 260 at the end.
            y = acrossAlign == 0 ? start : acrossAlign == 2 ? end : (int(t.top) + int(t.bottom)) / 2 - h / 2;
        }
        point = POINT{x, y};
    } else {
        // Sideways text has a lying caret, h wide and one unit high.
        size = SIZE{h, 1};
        // Text runs down from the top at 90 degrees and up from the bottom at 270, so right
        // alignment swaps the two edges.
        int y = angle == 90 ? t.top : t.bottom;
        if (align == VX_HALIGN_CENTER)
            y = (t.top + t.bottom) / 2;
        else if (align == VX_HALIGN_RIGHT)
            y = angle == 90 ? t.bottom : t.top;
        int x = angle == 90 ? (m_textLength > 0 ? t.left : std::max(t.left, t.right - h)) : t.left;
        if (inCell) {
            // Lines advance leftward at 90 degrees, rightward at 270.
            const int start = angle == 90 ? int(t.right) - h : int(t.left);
            const int end = angle == 90 ? int(t.left) : int(t.right) - h;
            x = acrossAlign == 0 ? start : acrossAlign == 2 ? end : (int(t.left) + int(t.right)) / 2 - h / 2;
        }
        point = POINT{x, y};
    }
}

RECT CTextObj::GetShownCaretBox(CDC* dc)
{
    SIZE size{};
    POINT point{};
    GetCaretBox(dc, size, point, -1);
    CRect box(point.x, point.y, point.x + size.cx, point.y + size.cy);
    // Only frames that limit their text pull the caret inside. Elsewhere it may stand outside the
    // frame.
    const bool keepInside = m_parentGroup || IsFixedFrameFit() || IsCondensedShrink() || WrapsLines();
    if (keepInside) {
        CRect f(m_rect);
        f.NormalizeRect();
        const bool wide = size.cx > size.cy;
        if (wide) {
            // A caret at least as wide as the frame can't fit beside its edges, so in an empty
            // text it takes the frame's exact width.
            if (m_textLength == 0 && f.Width() <= box.Width()) {
                box.left = f.left;
                box.right = f.right;
            }
            // The near edge is applied first and the far edge second, so if the caret is larger
            // than the frame the far edge wins.
            box.OffsetRect(0, std::max(LONG(0), f.top - box.top));
            box.OffsetRect(0, std::min(LONG(0), (f.bottom - box.Height()) - box.top));
        } else {
            box.OffsetRect(std::max(LONG(0), f.left - box.left), 0);
            // Two caret widths are kept free at the right: with the frame's right edge at 200, a
            // caret one unit wide has its left at 198 at most.
            box.OffsetRect(std::min(LONG(0), (f.right - box.Width() * 2) - box.left), 0);
        }
    }
    // A cell text's caret never leaves its cell.
    if (const CRect cell = CellRectOf(this); !cell.IsRectEmpty()) {
        // Here the order is reversed, so top and left win when the caret is larger than the cell.
        // Shifting comes before the intersection, which then trims only what can't fit; trimming
        // first would leave nothing of a caret that lay wholly outside.
        box.OffsetRect(0, std::min(LONG(0), cell.bottom - box.bottom));
        box.OffsetRect(0, std::max(LONG(0), cell.top - box.top));
        box.OffsetRect(std::min(LONG(0), cell.right - box.right), 0);
        box.OffsetRect(std::max(LONG(0), cell.left - box.left), 0);
        box.IntersectRect(&box, &cell);
    }
    return box;
}

void CTextObj::UpdateCaret(CVxView* view)
{
    const vx::TextEditViewHooks& hooks = Hooks();
    // Without a focus hook the caret is shown as if the view had focus.
    if (!view || (hooks.hasFocus && !hooks.hasFocus(view)))
        return;
    LoadSelection();
    const RECT box = GetShownCaretBox(nullptr);
    if (hooks.showCaret)
        hooks.showCaret(view, box);
}

QVariant CTextObj::InputMethodQuery(int query)
{
    switch (Qt::InputMethodQuery(query)) {
    case Qt::ImCursorRectangle: {
        LoadSelection();
        CRect box(GetShownCaretBox(nullptr));
        // An empty inner text in a fitted frame shows the composition one caret square wide.
        if (m_parentGroup && m_textLength == 0 && (IsFixedFrameFit() || IsCondensedShrink() || WrapsLines())) {
            // The longer side is taken before the box is collapsed, so a lying caret of 40 by 1
            // becomes a box of no width and height 40.
            const int side = std::max(box.Width(), box.Height());
            box.right = box.left;
            box.bottom = box.top + side;
        }
        return QRectF(box.left, box.top, box.Width(), box.Height());
    }
    case Qt::ImFont: {
        QFont font(QString::fromUtf16(m_font.GetFaceName().GetString()));
        // Font sizes are tenths of a point; the view maps the units to its pixels. An empty
        // inner text in a fitted frame composes at its caret's size, not at its font's.
        int height = m_font.m_size;
        if (m_parentGroup && m_textLength == 0 && (IsFixedFrameFit() || IsCondensedShrink() || WrapsLines())) {
            LoadSelection();
            const CRect box(GetShownCaretBox(nullptr));
            height = std::max(box.Width(), box.Height());
        }
        // Qt accepts only pixel sizes above zero.
        font.setPixelSize(std::max(1, height));
        font.setBold(m_font.IsBold());
        font.setItalic(m_font.IsItalic());
        return font;
    }
    default:
        return QVariant();
    }
}

// ---- caret steps --------------------------------------------------------------------------

int CTextObj::StepCaretLeft(BOOL byWord) { return StepCaret(IsRightToLeftDocument(), byWord); }

// Left and right follow the document's direction, not that of the run under the caret: in a
// right-to-left document a step right goes back through the text.
int CTextObj::StepCaretRight(BOOL byWord) { return StepCaret(!IsRightToLeftDocument(), byWord); }

// Works out the new index and returns it; neither the caret nor the record is changed, so the
// caller must set the position itself.
int CTextObj::StepCaret(BOOL forward, BOOL byWord)
{
    LoadSelection();
    int i = m_caretPos;
    const CString& t = m_plainText;
    // Indexes outside the string count as no separator, so the loops can probe past an end.
    auto sep = [&](int k) { return k >= 0 && k < t.GetLength() && IsWordSeparator(t[k]); };
    if (!forward) {
        // Back over separators, then over the word.
        if (byWord) {
            // In "ab, cd" a word step back from 4 passes the space and the comma to reach 2, then
            // the word to reach 0.
            while (i > 0 && sep(i - 1))
                --i;
            while (i > 0 && !sep(i - 1))
                --i;
        } else if (i > 0) {
            --i;
        }
        // A step may land inside a cluster or before a character with no advance; going on in the
        // same direction keeps the caret from sticking there.
        while (i > 0 && !IsCaretStop(i))
            --i;
    } else {
        // The rest of the word, one separator, then further separators.
        if (byWord) {
            // In "ab, cd" a step from 0 stops at the comma, 2, takes it to reach 3, then takes the
            // space and ends at 4, the start of the next word.
            while (i < m_textLength && !sep(i))
                ++i;
            if (i < m_textLength)
                ++i;
            while (i < m_textLength && sep(i))
                ++i;
        } else if (i < m_textLength) {
            ++i;
        }
        while (i < m_textLength && !IsCaretStop(i))
            ++i;
    }
    return i;
}

int CTextObj::GetLineStart(BOOL toLineStart)
{
    LoadSelection();
    // With the flag set the answer is the start of the whole text, whatever line the caret is on.
    if (toLineStart)
        return 0;
    const POSITION caretRun = GetRunNodeAt(m_caretPos, TRUE);
    int start = 0, lineStart = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos && pos != caretRun;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        // Adds up the runs before the caret's run, and each break moves the line start to the
        // character after it. With "abc" ending a line before "def", a caret at 5 gives 3.
        start += int(run->GetSize());
        if (run->GetBreakKind() != 0)
            lineStart = start;
    }
    // The caret right after a line's end stands at the next line's start.
    if (caretRun && m_caretPos == m_textLength && m_textLength > 0) {
        // The loop stopped before the caret's own run, so a break at the end of that run has to be
        // looked at here.
        const CVxString* last = RunOf(m_runs, caretRun);
        if (last->GetBreakKind() == 1)
            lineStart = m_textLength;
    }
    return lineStart;
}

int CTextObj::GetLineEnd(BOOL toLineEnd)
{
    LoadSelection();
    if (toLineEnd)
        return m_textLength;
    int start = 0;
    bool reached = false;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        const CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        const int end = start + int(run->GetSize());
        // The last run counts as reached even when the caret stands at its end, where no run
        // contains it.
        if (!reached && (m_caretPos < end || !pos))
            reached = true;
        // Once the caret's run is reached, later runs are tried until one has a break. The end is
        // one before that run's end, so that typing goes in front of the break: a run ending at 4
        // with the caret at 1 gives 3.
        if (reached && run->GetBreakKind() != 0 && end > m_caretPos)
            return std::max(end - 1, m_caretPos);
        start = end;
    }
    return m_textLength;
}

// Aims a point half the previous line's height beyond the caret box and asks HitTestChar for the
// character there. On the first line the step stays 10, and as HitTestChar pulls the point back
// into the text rectangle the answer stays on that line.
int CTextObj::GetCaretAbove(CDC* dc, int angle)
{
    LoadSelection();
    SIZE size{};
    POINT p{};
    GetCaretBox(dc, size, p, -1);
    const std::vector<LineBand> lines = CollectLines(m_displayRuns, GetEffectiveAngle(m_angle));
    int half = 10;
    // One unit past the box's corner, so that a caret on the border of two lines is counted with
    // the second.
    const int across = AcrossOf(GetEffectiveAngle(m_angle), p) + 1;
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (lines[k].lo <= across && across < lines[k].hi + 1)
            half = (lines[k - 1].hi - lines[k - 1].lo) / 2;
    // Brings a negative angle into range: -90 becomes 270. At 90 degrees the line above lies to
    // the right, so the box's width is added first.
    switch (((angle % 360) + 360) % 360) {
    case 90: p.x += size.cx + half; break;
    case 180: p.y += size.cy + half; break;
    case 270: p.x -= half; break;
    default: p.y -= half; break;
    }
    return HitTestChar(dc, p.x, p.y);
}

int CTextObj::GetCaretBelow(CDC* dc, int angle)
{
    LoadSelection();
    SIZE size{};
    POINT p{};
    GetCaretBox(dc, size, p, -1);
    const std::vector<LineBand> lines = CollectLines(m_displayRuns, GetEffectiveAngle(m_angle));
    int half = 10;
    const int across = AcrossOf(GetEffectiveAngle(m_angle), p) + 1;
    // The test is written k + 1 < size because size - 1 would wrap to a huge number when there are
    // no lines.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        if (lines[k].lo <= across && across < lines[k].hi + 1)
            half = (lines[k + 1].hi - lines[k + 1].lo) / 2;
    // Below is measured from the far side of the caret box, so an upright caret adds its full
    // height before half of the next line.
    switch (((angle % 360) + 360) % 360) {
    case 90: p.x -= half; break;
    case 180: p.y -= half; break;
    case 270: p.x += size.cx + half; break;
    default: p.y += size.cy + half; break;
    }
    return HitTestChar(dc, p.x, p.y);
}

// ---- the selection ------------------------------------------------------------------------

void CTextObj::CollapseSelection(CDC* dc)
{
    LoadSelection();
    // The highlight call needs the old range, so it comes before the members collapse.
    if (dc && m_selStart != m_selEnd)
        DrawRangeHighlight(dc, m_selStart, m_selEnd, FALSE);
    m_selStart = m_selEnd = m_caretPos;
    StoreSelection();
}

void CTextObj::SetCaretPos(CDC* dc, int index)
{
    LoadSelection();
    if (dc && m_selStart != m_selEnd)
        DrawRangeHighlight(dc, m_selStart, m_selEnd, FALSE);
    m_caretPos = m_selStart = m_selEnd = std::clamp(index, 0, m_textLength);
    StoreSelection();
}

// from is the fixed end and to the moving one, which the caret follows; from may be the greater.
void CTextObj::SetCaretFromPoint(CVxView* view, int from, int to)
{
    if (m_nullBlock)
        return;
    LoadSelection();
    m_selStart = std::clamp(from, 0, m_textLength);
    m_selEnd = m_caretPos = std::clamp(to, 0, m_textLength);
    // Storing has to come before UpdateCaret, which reloads the record and would bring back the
    // old caret.
    StoreSelection();
    Invalidate(view);
    UpdateCaret(view);
    SyncFontAtCaret(FALSE);
}

void CTextObj::ExtendSelectionToPoint(CDC* dc, CPoint point)
{
    LoadSelection();
    const int hit = HitTestChar(dc, point.x, point.y);
    // The start stays as the anchor, so only the stretch between the old end and the new one is
    // redrawn: moving the end from 8 to 12 touches just that part.
    if (dc && hit != m_selEnd)
        DrawRangeHighlight(dc, m_selEnd, hit, FALSE);
    m_selEnd = m_caretPos = hit;
    StoreSelection();
}

// Unites the caret boxes of the characters from index to last and returns how many were covered.
// It gives -1 for a reversed range, 1 with the plain caret box when the first character is a
// carriage return, and 0 with an empty box when index is past the text. A later carriage return
// ends the count.
int CTextObj::GetRangeBox(CDC* dc, RECT& box, int index, int last)
{
    box = RECT{};
    if (index > last)
        return -1;
    SIZE size{};
    POINT p{};
    if (GetCharAtChecked(index) == 0x0D) {
        GetCaretBox(dc, size, p, index);
        box = RECT{p.x, p.y, p.x + size.cx, p.y + size.cy};
        return 1;
    }
    int count = 0;
    CRect all;
    for (int i = index; i <= last && i < m_textLength && GetCharAtChecked(i) != 0x0D; ++i, ++count) {
        GetCaretBox(dc, size, p, i);
        CRect r(p.x + 1, p.y + 1, p.x + size.cx - 2, p.y + size.cy - 2);
        // The inset turns a thin caret inside out: at x 100 and one unit wide it runs from 101 to
        // 99. Put in order it is 99 to 101; left reversed, the union would ignore it as empty.
        r.NormalizeRect();
        if (count == 0)
            all = r;
        else
            all.UnionRect(&all, &r);
    }
    box = all;
    return count;
}

// ---- hit tests ----------------------------------------------------------------------------

int CTextObj::HitTestChar(CDC* dc, int x, int y)
{
    if (m_displayRuns.IsEmpty() || m_nullBlock)
        return 0;
    CRect t(m_textRect);
    t.NormalizeRect();
    // A point outside is moved to the nearest place in the text. The right and bottom edges don't
    // belong to the rectangle, hence the -1, and the max keeps the upper limit from falling below
    // the lower, which std::clamp doesn't allow.
    x = std::clamp(x, int(t.left), std::max(int(t.left), int(t.right) - 1));
    y = std::clamp(y, int(t.top), std::max(int(t.top), int(t.bottom) - 1));
    const int angle = GetEffectiveAngle(m_angle);
    const POINT p{x, y};
    const std::vector<LineBand> lines = CollectLines(m_displayRuns, angle);
    if (lines.empty())
        return 0;
    const int across = AcrossOf(angle, p);
    // Takes the first line whose far edge lies beyond the point, so a point in a gap belongs to
    // the line after it, and one past all lines to the last.
    const LineBand* line = &lines.back();
    for (const LineBand& l : lines)
        if (across < l.hi) {
            line = &l;
            break;
        }
    const int along = AlongOf(angle, p);
    CVxString* hit = nullptr;
    for (CVxString* run : line->runs) {
        const int s = AlongOf(angle, run->m_ptPos);
        if (along >= s && along < s + run->m_cx) {
            // A run with m_pInner is hit only within its own height; above or below it the search
            // goes on along the line.
            if (run->m_pInner) {
                const int b = AcrossOf(angle, run->m_ptPos);
                if (across < b - run->m_nMaxAscent || across >= b + run->m_nMaxDescent)
                    continue;
            }
            hit = run;
            break;
        }
    }
    if (!hit) {
        // Before the line its first run, after it its last.
        hit = along < AlongOf(angle, line->runs.front()->m_ptPos) ? line->runs.front() : line->runs.back();
    }
    // The display list gives the order on the page and m_runs the order in the text. Looking the
    // run up by pointer works only while both lists share the same objects.
    const int start = GetRunOffset(m_runs.Find(hit));
    // The run takes its angle in tenths of a degree, so 90 is passed as 900.
    const int offset = hit->HitTest(dc, angle * 10, x, y, FALSE);
    return std::clamp(start + offset, 0, m_textLength);
}

// Modes 1 and 2 return a handle number or a VX_HIT code, and other modes just 1 or 0 for inside
// the frame. The order of the tests sets the priority: handles, move bar, frame, selection, then
// text.
int CTextObj::HitTest(CPoint point, CVxView* view, int mode)
{
    if (!view)
        return 0;
    if (mode == 2 && (m_lock & VX_LOCK_TEXT))
        return 0;
    if (mode != 1 && mode != 2) {
        CRect r(m_rect);
        r.NormalizeRect();
        return r.PtInRect(point) ? 1 : 0;
    }
    const int hs = Hooks().handleSize ? Hooks().handleSize(view) : 10;
    CRect frame(m_rect);
    frame.NormalizeRect();
    CRect inner(frame);
    inner.DeflateRect(hs / 2, hs / 2);
    if (frame.IsRectEmpty())
        return inner.PtInRect(point) || frame.PtInRect(point) ? VX_HIT_TEXT : 0;
    CRect outer(frame);
    outer.InflateRect(2 * hs, 2 * hs);
    // Text inside a group has no handles of its own to hit.
    if (!m_parentGroup) {
        CRect around(frame);
        around.InflateRect(hs, hs);
        const int count = std::min(GetHandleCount(mode), mode == 2 ? GetHandleCount(mode) : 8);
        // Counting down lets the higher-numbered handle win where two squares overlap, as they do
        // on a small frame.
        for (int n = count; n >= 1; --n) {
            const CPoint h = GetHandlePoint(around, n);
            CRect square(h.x - hs, h.y - hs, h.x + hs, h.y + hs);
            if (square.PtInRect(point))
                return n;
        }
    }
    if (mode == 2) {
        CRect bar;
        // The bar lies on the side where the lines begin for that angle: left when upright, top at
        // 90, right at 180 and bottom at 270.
        switch (GetEffectiveAngle(m_angle)) {
        case 90: bar = CRect(frame.left, frame.top - hs, frame.right, frame.top); break;
        case 180: bar = CRect(frame.right, frame.top, frame.right + hs, frame.bottom); break;
        case 270: bar = CRect(frame.left, frame.bottom, frame.right, frame.bottom + hs); break;
        default: bar = CRect(frame.left - hs, frame.top, frame.left, frame.bottom); break;
        }
        if (bar.PtInRect(point))
            return VX_HIT_MOVE_BAR;
    }
    // Inner is smaller than the frame by half a handle, so the frame's grip reaches a little
    // inside its edge as well as outside.
    if (!inner.PtInRect(point))
        return outer.PtInRect(point) ? VX_HIT_FRAME : 0;
    if (mode == 1)
        return 0;
    LoadSelection();
    if (m_selStart != m_selEnd) {
        // A selection made backwards has its start after its end, so the two are put in order
        // first.
        const int a = std::min(m_selStart, m_selEnd), b = std::max(m_selStart, m_selEnd);
        int start = 0;
        for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
            CVxString* run = RunOf(m_runs, pos);
            m_runs.GetNext(pos);
            const int n = int(run->GetSize());
            // Cuts the selection down to this run, in the run's own indexes. Selecting 3 to 8 with
            // a run of six starting at 5 gives 0 to 3, passed on as 0 to 2 because GetRangeRect
            // takes the last character inclusively.
            const int from = std::max(a, start) - start, to = std::min(b, start + n) - start;
            if (from < to) {
                RECT r{};
                run->GetRangeRect(r, nullptr, from, to - 1, FALSE);
                CRect rr(r);
                rr.NormalizeRect();
                if (rr.PtInRect(point))
                    return VX_HIT_SELECTION;
            }
            start += n;
        }
    }
    return VX_HIT_TEXT;
}

int CTextObj::GetHandleCursor(int code, int mode)
{
    if (code == VX_HIT_TEXT && mode == 2) {
        const bool turned = m_angle == 90 || m_angle == 270;
        // Vertical writing and a quarter turn cancel each other out, so the sideways cursor
        // appears when just one of them holds.
        return turned != bool(m_vertical) ? VX_IDC_VERTICAL_IBEAM : VX_IDC_IBEAM;
    }
    if (code == VX_HIT_FRAME || code == VX_HIT_TEXT)
        return VX_IDC_TEXT_MOVE;
    return CFontObj::GetHandleCursor(code);
}

void CTextObj::DrawEditFrame(CDC* dc)
{
    if (!dc)
        return;
    CRect frame(m_rect);
    frame.NormalizeRect();
    // An empty text gets no border while its frame has no real size or still follows the text.
    if (m_textLength == 0 && (frame.IsRectEmpty() || (m_editing && (frame.Width() < 2 || frame.Height() < 2)) ||
                              m_frameFollowsText))
        return;
    // A hatched border ten units wide around the frame.
    CBrush hatch(HS_BDIAGONAL, RGB(0, 0, 0));
    CRect outer(frame);
    outer.InflateRect(10, 10);
    // Top and bottom take the corners while left and right cover only the frame's height, so no
    // part is filled twice and the text area stays untouched.
    const RECT sides[4] = {{outer.left, outer.top, outer.right, frame.top},
                           {outer.left, frame.bottom, outer.right, outer.bottom},
                           {outer.left, frame.top, frame.left, frame.bottom},
                           {frame.right, frame.top, outer.right, frame.bottom}};
    for (const RECT& r : sides)
        dc->FillRect(&r, &hatch);
    if (!m_parentGroup)
        DrawTracker(dc, 2, 0);
}
