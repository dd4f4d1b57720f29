// A text object brought within what a simpler printer model can print, and the small frame
// geometry the other text code asks for: a frame from the font height, the reference size
// from a frame, the LONGTEXT frame fit and the printable area of the page.
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/textobj.h"

#include <algorithm>

namespace {

CVxString* Run(CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

// The nth CR (from 0) of a text handed out with CR LF line ends; -1 when there is none.
int NthCR(const CString& text, int n)
{
    // The count goes down only at a CR, since the second test is skipped for other characters. In
    // "a", CR, LF, "b", CR, LF the CR number 1 is at index 4.
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] == 0x0D && n-- == 0)
            return i;
    return -1;
}

} // namespace

// The area is the paper of the active page less its margins. Without a document or an active page
// the answer is FALSE and out keeps its old value.
BOOL CTextObj::GetPrintableArea(RECT& out) const
{
    if (!m_document)
        return FALSE;
    CLayoutPage* page = m_document->GetActivePage();
    if (!page)
        return FALSE;
    out = page->m_sheet.GetMarginRect(page->m_sheet.GetPaperRect());
    return TRUE;
}

// Works on a normalized copy, so a frame with swapped edges is judged correctly. A frame that just
// touches the area does not exceed it.
BOOL CTextObj::FrameExceeds(const RECT& area) const
{
    CRect f(m_rect);
    f.NormalizeRect();
    return f.left < area.left || f.top < area.top || f.right > area.right || f.bottom > area.bottom;
}

// Cuts the frame back at the printable area without moving it. The near edges, top and left or,
// for vertical text, top and right, are always subject to this; clampFar1 adds the opposite side
// and clampFar2 the bottom.
void CTextObj::ClampToPrintableArea(BOOL clampFar1, BOOL clampFar2)
{
    RECT area{};
    if (!GetPrintableArea(area) || !FrameExceeds(area))
        return;
    CRect f(m_rect);
    f.NormalizeRect();
    // An edge moves onto the area's only when the frame crosses that edge of the area.
    auto crossesX = [&](LONG x) { return f.left < x && f.right > x; };
    auto crossesY = [&](LONG y) { return f.top < y && f.bottom > y; };
    const bool left = m_vertical ? clampFar1 != 0 : true;
    const bool right = m_vertical ? true : clampFar1 != 0;
    const bool bottom = clampFar2 != 0;
    CRect out = f;
    if (left && crossesX(area.left))
        out.left = area.left;
    if (right && crossesX(area.right))
        out.right = area.right;
    if (crossesY(area.top))
        out.top = area.top;
    if (bottom && crossesY(area.bottom))
        out.bottom = area.bottom;
    m_rect = out;
}

// Shortens a numbered text at a line end, then limits the control and the frame of every text,
// numbered or not. It may change m_control, which the later steps of AdaptToPrinter read.
void CTextObj::RestrictNumberedText(UINT flags)
{
    if (!m_numAreas.IsEmpty()) {
        CString text;
        GetText(text);
        if (flags & 16) {
            m_control = VX_FIXEDFRAME;
            m_shrink = TRUE;
            // With flag 16 only the first line stays, wherever the numbering area lies.
            const int cr = NthCR(text, 0);
            if (cr >= 0)
                SetText(text.Left(cr));
        } else {
            // A CR inside the first area ends the text.
            const VXNUMAREA area = m_numAreas[0];
            // GetText hands out CR LF, so an index in m_plainText does not fit there; the CRs are
            // counted instead. For "ab", CR, "cd", CR and area 3..6, the CR at 5 is number 1 and
            // is found at 6 in the longer text.
            int crs = 0;
            for (int i = 0; i < std::min(m_plainText.GetLength(), m_textLength); ++i) {
                if (m_plainText[i] != 0x0D)
                    continue;
                if (i >= area.bgn && i < area.end) {
                    const int cr = NthCR(text, crs);
                    if (cr >= 0)
                        SetText(text.Left(cr));
                    break;
                }
                ++crs;
            }
        }
    }
    // Done ahead of the switch, so that such a text gets the fixed frame treatment as well.
    if (m_control == VX_LONGTEXTFIXED)
        m_control = VX_FIXEDFRAME;
    switch (m_control) {
    case VX_FIXEDFRAME:
        // Automatic line feed in a fixed frame is exchanged for shrinking the text into it.
        if (m_autoLF) {
            m_autoLF = FALSE;
            m_clipFrame = FALSE;
            m_shrink = TRUE;
        }
        ClampToPrintableArea(TRUE, TRUE);
        break;
    case VX_LONGTEXT:
        m_avoidImage = FALSE;
        // The far edge along the lines.
        ClampToPrintableArea(!m_vertical, m_vertical);
        break;
    case VX_AUTOLEN:
        // The far edge across the lines.
        ClampToPrintableArea(m_vertical, !m_vertical);
        break;
    // Other controls have only their near edges limited; the far ones may still exceed the area,
    // which CutToPrintableArea deals with later.
    default: ClampToPrintableArea(FALSE, FALSE); break;
    }
    m_aspectNormal = TRUE;
}

void CTextObj::ClearCharSpace()
{
    m_charSpace = 0;
    // The run is used before GetNext moves pos on; the comma fixes that order.
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;)
        Run(m_displayRuns, pos)->SetLayoutOption(0), m_displayRuns.GetNext(pos);
}

// Gives dots per inch. The tests run in order of priority, so flag 1 wins over flag 2, and flag 8
// counts only without 4 and 16.
int CTextObj::PrinterResolution(UINT flags)
{
    if (flags & 1)
        return 180;
    if (flags & 2)
        return 203;
    if ((flags & 8) && !(flags & (4 | 16)))
        return 360;
    return 300;
}

// The line space is a percentage of the font size, and negative values become 0. At 300 dots per
// inch the limit is 183600 / 300 = 612, so size 200 with 400 percent, which is 800, is brought
// down to 306 percent.
void CTextObj::LimitLineSpace(UINT flags)
{
    if (m_lineSpace < 0) {
        m_lineSpace = 0;
        return;
    }
    // 255 printer dots in tenths of a point.
    const int limit = 183600 / PrinterResolution(flags);
    // At least 1, as the size is a divisor below.
    const int size = std::max(m_font.m_size, 1);
    if (size * m_lineSpace / 100 > limit)
        m_lineSpace = ClampLineSpace(limit * 100 / size);
}

// Depends on m_control as RestrictNumberedText left it. A free text, or a fixed frame without flag
// 16, keeps its vertical alignment.
void CTextObj::LimitAlignment(UINT flags)
{
    if (m_horizontalAlignment == VX_HALIGN_JUSTIFY || m_horizontalAlignment == VX_HALIGN_EQUALLEN)
        m_horizontalAlignment = VX_HALIGN_LEFT;
    if (m_control == VX_AUTOLEN || (m_control == VX_FIXEDFRAME && (flags & 16)))
        m_verticalAlignment = VX_VALIGN_CENTER;
    else if (m_control == VX_LONGTEXT)
        m_verticalAlignment = VX_VALIGN_TOP;
    m_inLineAlignment = VX_INLINE_BASELINE;
}

// The attributes exist in the three fonts of the text, in the LOGFONT of the main one and in each
// display run, and have to go from all of them to stay consistent.
void CTextObj::ClearUnderlineAndStrikeout()
{
    for (CVxFontInfo* f : {&m_font, &m_fontSingleByte, &m_fontMultiByte}) {
        f->m_underline = 0;
        f->m_strikeout = 0;
    }
    m_font.m_logFont.lfUnderline = 0;
    m_font.m_logFont.lfStrikeOut = 0;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        r->m_font.m_underline = 0;
        r->m_font.m_strikeout = 0;
    }
}

// The effect of the text's own font decides for all display runs: flag 16 removes any effect,
// otherwise only the four listed lead to removal.
void CTextObj::LimitEffects(UINT flags)
{
    const int e = m_font.m_effect;
    const bool unprintable = e == VX_HORIZONTAL || e == VX_SURROUND || e == VX_FRAMEOUT || e == VX_REVERSAL;
    if (!(flags & 16) && !unprintable)
        return;
    m_font.m_effect = VX_NOEFFECT;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;)
        Run(m_displayRuns, pos)->m_font.m_effect = VX_NOEFFECT, m_displayRuns.GetNext(pos);
}

void CTextObj::ClearFrameAndFill()
{
    m_logPen.lopnStyle = 5;
    m_logBrush.lbStyle = 1;
}

// Follows the pen through the glyphs of each display run and deletes the characters from the first
// glyph that starts beyond a limit. Each run is checked by itself, so a cut in one does not end
// the search in the next. At the end the plain text is rebuilt from what remains.
void CTextObj::CutCharsBeyond(BOOL cutBottom, BOOL cutSide, int bottomLimit, int sideLimit)
{
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        // CR runs are passed over and so survive even below the limit.
        if (r->GetSize() == 0 || r->GetAt(0) == 0x0D)
            continue;
        const int angle = r->GetEffectiveAngle();
        const TEXTMETRICW& tm = r->m_otm.otmTextMetrics;
        int x = r->m_ptPos.x, y = r->m_ptPos.y;
        const int glyphs = int(r->m_glyphs.GetSize());
        const std::vector<int> extras = r->PenExtras();
        for (int g = 0; g < glyphs; ++g) {
            // The start of the glyph counts: one that begins exactly on the limit stays, even if
            // its body reaches over it.
            const bool below = cutBottom && y > bottomLimit;
            // Vertical lines follow each other to the left, so there the side limit is a left edge
            // and beyond means smaller.
            const bool beyond = cutSide && (m_vertical ? x < sideLimit : x > sideLimit);
            if (below || beyond) {
                // The characters of this glyph on.
                int from = int(r->GetSize());
                // m_logClust gives the glyph for each character, so the first character mapped to
                // g is where the cut begins. If none maps to it, from stays at the size and
                // nothing is deleted.
                for (int j = 0; j < std::min(int(r->GetSize()), int(r->m_logClust.GetSize())); ++j)
                    if (int(r->m_logClust[j]) == g) {
                        from = j;
                        break;
                    }
                if (from < r->GetSize()) {
                    r->Delete(from, int(r->GetSize()) - from);
                    r->CalcMetrics(nullptr, TRUE);
                }
                break;
            }
            // Moves x and y to the next glyph; the tests at the top of the loop then see its
            // start.
            r->AdvancePen(x, y, tm, g, angle, FALSE, extras);
        }
    }
    // The text is what the display runs kept.
    CString text;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        const CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        for (INT_PTR i = 0; i < r->GetSize(); ++i)
            text += WCHAR(r->GetAt(i));
    }
    m_plainText = text;
    m_textLength = text.GetLength();
}

// Picks the limits and directions for CutCharsBeyond. A fixed frame that clips is cut at its own
// edges even if it lies within the printable area; the other controls are cut only if the frame
// exceeds that area.
void CTextObj::CutToPrintableArea()
{
    RECT area{};
    const BOOL haveArea = GetPrintableArea(area);
    const bool fixedClip = m_control == VX_FIXEDFRAME && m_clipFrame;
    if (!fixedClip && !(haveArea && FrameExceeds(area)))
        return;
    CRect frame(m_rect);
    frame.NormalizeRect();
    int side = m_vertical ? area.left : area.right, bottom = area.bottom;
    // Without a printable area the values taken from it are just zeros, so the frame has to supply
    // the limits.
    if (m_control == VX_FIXEDFRAME || !haveArea) {
        side = m_vertical ? frame.left : frame.right;
        bottom = frame.bottom;
    }
    BOOL cutBottom = FALSE, cutSide = FALSE;
    switch (m_control) {
    case VX_FIXEDFRAME: cutBottom = cutSide = m_clipFrame; break;
    case VX_FREE: cutBottom = cutSide = TRUE; break;
    // A LONGTEXT loses only lines beyond the area, in the direction the lines follow each other;
    // AUTOLEN below is cut along the line instead.
    case VX_LONGTEXT: cutBottom = !m_vertical, cutSide = m_vertical; break;
    case VX_AUTOLEN: cutSide = !m_vertical, cutBottom = m_vertical; break;
    default: break;
    }
    if (cutBottom || cutSide)
        CutCharsBeyond(cutBottom, cutSide, bottom, side);
}

// Runs the limiting steps in a fixed order: the control is settled before LimitAlignment reads it,
// and SnapFontSize comes before LimitLineSpace, which calculates with the font size. It answers
// TRUE even if it changes nothing, as for locked text or for flag 16 without numbering.
BOOL CTextObj::AdaptToPrinter(UINT flags)
{
    if (((flags & 16) && m_numAreas.IsEmpty()) || (m_lock & (VX_LOCK_TEXT | VX_LOCK_STYLE)))
        return TRUE;
    // The printer breaks lines anywhere, and its fonts have no internal leading.
    BOOL& charLevel = CharacterLevelBreaking();
    const BOOL savedCharLevel = charLevel;
    charLevel = TRUE;
    const BOOL savedLeading = g_bDropInternalLeading;
    g_bDropInternalLeading = TRUE;
    RestrictNumberedText(flags);
    SnapFontSize(flags);
    ClearCharSpace();
    LimitLineSpace(flags);
    LimitAlignment(flags);
    ClearUnderlineAndStrikeout();
    LimitEffects(flags);
    ClearFrameAndFill();
    ChooseDefaultFaces(flags);
    RefreshText();
    // Needs the glyph positions of the display runs, so it follows RefreshText; the cut changes
    // the text, so a new layout comes after it.
    CutToPrintableArea();
    RecalcLayout(1, 1, 0);
    // Both switches are restored only after the last layout, which still has to use the printer's
    // rules.
    g_bDropInternalLeading = savedLeading;
    charLevel = savedCharLevel;
    return TRUE;
}

// Flags of 0 mean no printer limits, and the content is left as it is.
BOOL CTextObj::RefreshContent(UINT flags)
{
    if (flags != 0)
        AdaptToPrinter(flags);
    return TRUE;
}

// Centres a frame of one font height on the top edge handed in, or on the left edge for vertical
// text: size 100 at top 500 gives 450 to 550. The caller's rect is changed as well, and its extent
// along the line is kept.
void CTextObj::FrameFromFontHeight(RECT& rect)
{
    const int size = m_font.m_size;
    if (m_vertical) {
        rect.left -= size / 2;
        rect.right = rect.left + size;
    } else {
        rect.top -= size / 2;
        rect.bottom = rect.top + size;
    }
    m_textRect = rect;
    m_rect = rect;
}

// Takes the frame's extent across the lines. That is the height for horizontal text at 0 or 180
// degrees and the width at 90 or 270; for vertical text it is the reverse.
void CTextObj::SetOrgPointFromFrame()
{
    CRect r(m_rect);
    r.NormalizeRect();
    const bool height = m_vertical ? (m_angle % 180 != 0) : (m_angle % 180 == 0);
    m_orgPoint = height ? r.Height() : r.Width();
    m_widthScale = 10000;
}

// The frame of a free text is derived from the text rectangle, widened by the inner margin on all
// four sides, so m_textRect must be up to date.
void CTextObj::FreeFrameFromText()
{
    if (m_control != VX_FREE)
        return;
    const int m = GetInnerMargin();
    CRect r(m_textRect);
    r.InflateRect(m, m);
    m_rect = r;
}

// Adapts a LONGTEXT frame to the space its lines take. Unless the text is centred, only the edge
// toward which lines are added moves: with text ending at 340 and a margin of 10, a bottom edge
// goes to 350 and the other three stay.
void CTextObj::FitFrameToText()
{
    if (m_control != VX_LONGTEXT)
        return;
    const int m = GetInnerMargin();
    const int angle = m_angle % 360;
    CRect text(m_textRect);
    text.NormalizeRect();
    CRect frame(m_rect);
    frame.NormalizeRect();
    // The edge toward which the lines follow each other.
    enum { kBottom, kLeft, kTop, kRight } edge;
    // Rotation and writing direction together decide the edge: vertical text at 0 degrees grows to
    // the left just as horizontal text at 90 does. The last branch takes what remains, horizontal
    // at 270 and vertical at 180.
    if ((angle == 0 && !m_vertical) || (angle == 270 && m_vertical))
        edge = kBottom;
    else if ((angle == 90 && !m_vertical) || (angle == 0 && m_vertical))
        edge = kLeft;
    else if ((angle == 180 && !m_vertical) || (angle == 90 && m_vertical))
        edge = kTop;
    else
        edge = kRight;
    // Tells whether the lines follow each other up or down on the page; unlike m_vertical it takes
    // the rotation into account.
    const bool vertical = edge == kBottom || edge == kTop;
    if (m_verticalAlignment != VX_VALIGN_CENTER) {
        switch (edge) {
        case kBottom: frame.bottom = text.bottom + m; break;
        case kLeft: frame.left = text.left - m; break;
        case kTop: frame.top = text.top - m; break;
        default: frame.right = text.right + m; break;
        }
    } else {
        // Centred on the text across the lines, the margin on both sides.
        frame.InflateRect(m, m);
        if (vertical) {
            frame.top = text.top - m;
            frame.bottom = text.bottom + m;
        } else {
            frame.left = text.left - m;
            frame.right = text.right + m;
        }
        frame.InflateRect(m, m);
    }
    m_rect = frame;
}
