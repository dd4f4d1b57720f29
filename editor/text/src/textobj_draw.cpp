// Painting a laid-out text object: frame and fill through the object machinery, then the
// display runs at the points the layout gave them, frame-out boxes and numbering marks.
#include "vx/document/layoutpage.h"
#include "vx/document/objdraw.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/textobj/textobj.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Paints in layers: fill and outline, the base object, the frame-out boxes, the display runs over
// them, and last the marks of number areas. Draw sets up the clip and decides which layers apply;
// the box methods gather runs and hand them to DrawJoinedFrameOuts, while DrawRuns paints the
// text. Inner texts are drawn through their run, and m_drawnAsInner tells them to leave boxes and
// marks to the text that holds them. The range highlight is separate and walks the stored runs,
// not the display runs.
CVxString* Run(CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

// Neighbouring runs with the effect share one box: each run is told whether the box comes in
// from the left and goes on to the right.
void DrawJoinedFrameOuts(CDC* dc, UINT flags, const std::vector<CVxString*>& runs)
{
    CVxString* prev = nullptr;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        CVxString* r = runs[i];
        CVxString* next = i + 1 < runs.size() ? runs[i + 1] : nullptr;
        const bool endsLine = r->GetBreakKind() != 0;
        // A run of no width that just ends the line gets no box. Without this test a framed line
        // end would leave an empty box behind the last word.
        if (r->m_font.m_effect == VX_FRAMEOUT && !(r->m_cx == 0 && endsLine)) {
            // A break on the previous run means that it stands on the line above, so the box opens
            // anew here even though both have the effect.
            const bool fromLeft = prev && prev->m_font.m_effect == VX_FRAMEOUT && prev->GetBreakKind() == 0;
            // The box stays open to the right only if the next run will draw its own part. For a
            // framed word followed by a framed line end of width 0 this is false, and the word
            // closes its box itself.
            const bool toRight = !endsLine && next && next->m_font.m_effect == VX_FRAMEOUT &&
                                 (next->m_cx > 0 || next->GetBreakKind() == 0);
            r->DrawFrameOut(dc, flags, fromLeft, toRight, 0);
        }
        prev = r;
    }
}

} // namespace

void CTextObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    bool skipText = false;
    if (m_nullBlock) {
        // A placeholder shows its halftone frame and its text while it is not edited and flag 0x20
        // is clear; otherwise its text is left out. It does not go through the empty-frame test
        // below.
        if (!m_editing && !(flags & 0x20))
            DrawHalftoneFrame(dc, m_rect, FALSE, 2);
        else
            skipText = true;
    } else if (m_rect.left == m_rect.right || m_rect.top == m_rect.bottom) {
        return;
    }
    RECT clip{};
    // Read before the frame narrows the clip, since DrawRuns uses this box to skip lines outside
    // the area being repainted.
    dc->GetClipBox(&clip);

    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, FALSE);
    if (HasPatternBrush() || HasDibPatternBrush())
        FillBackground(dc, m_rect, flags);
    if (!gdi.DrawMaskPass(dc, this, flags))
        DrawOutline(dc, m_rect, flags);
    // Undoes what Prepare selected into the DC before the base class and the text draw with it.
    gdi.Restore(dc);
    CVxObj::Draw(dc, flags);

    // The background mode and the narrowed clip last until RestoreDC, so no return may be added
    // between the two.
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    CRect frame(m_rect);
    frame.NormalizeRect();
    if (!m_clipFrame) {
        // Other texts may overhang their frame by two device pixels.
        SIZE two{2, 2};
        dc->DPtoLP(&two);
        // DPtoLP can give a negative height when the mapping mode's y axis points up, hence the
        // absolute values: a negative amount would shrink the frame.
        frame.InflateRect(std::abs(int(two.cx)), std::abs(int(two.cy)));
    }
    dc->IntersectClipRect(&frame);
    if (!skipText) {
        // The text that holds this one draws its boxes.
        if (!m_drawnAsInner) {
            // On a common baseline the runs' own positions already join up. Other alignments shift
            // runs of different height against each other, so the boxes are built from levelled
            // copies.
            if (m_inLineAlignment == VX_INLINE_BASELINE)
                DrawFrameOutBoxes(dc, flags);
            else
                DrawFrameOutBoxesByLine(dc, flags);
        }
        // The runs come after the boxes so that the characters lie on top of them.
        DrawRuns(dc, flags, clip, GetEffectiveAngle(m_angle));
        if ((flags & 2) && !(flags & 0x20))
            DrawNumberAreaMarks(dc, flags);
    }
    dc->RestoreDC(saved);
}

void CTextObj::DrawFrameOutBoxes(CDC* dc, UINT flags)
{
    std::vector<CVxString*> runs;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;)
        runs.push_back(Run(m_displayRuns, pos)), m_displayRuns.GetNext(pos);
    DrawJoinedFrameOuts(dc, flags, runs);
}

void CTextObj::DrawFrameOutBoxesByLine(CDC* dc, UINT flags)
{
    // Copies of the runs, each line's on one baseline and as high as the line, so that the
    // boxes of a line join whatever the in-line alignment moved.
    std::vector<std::unique_ptr<CVxString>> copies;
    std::vector<CVxString*> line;
    const int angle = GetEffectiveAngle(m_angle) % 360;
    CRect text(m_textRect);
    text.NormalizeRect();
    int across = 0;
    auto placeLine = [&] {
        int ascent = 0, descent = 0;
        for (const CVxString* r : line) {
            ascent = std::max(ascent, r->m_nMaxAscent);
            descent = std::max(descent, r->m_nMaxDescent);
        }
        // across is the distance from the text's first edge to the current baseline, measured in
        // the direction in which lines follow. With top 100, a first line of ascent 20 and descent
        // 5 and a second of ascent 30, the baselines are 120 and 155.
        across += ascent;
        for (const CVxString* r : line) {
            // The display runs keep the positions from the layout; the levelled baseline and the
            // line's common height go into copies, which live until the boxes are drawn.
            auto copy = std::make_unique<CVxString>();
            *copy = *r;
            copy->m_otm = r->m_otm;
            copy->m_nMaxAscent = ascent;
            copy->m_nMaxDescent = descent;
            // Just the coordinate across the line is replaced. At 90 degrees lines follow from
            // right to left, at 180 from bottom to top, at 270 from left to right.
            switch (angle) {
            case 90: copy->m_ptPos.x = text.right - across; break;
            case 180: copy->m_ptPos.y = text.bottom - across; break;
            case 270: copy->m_ptPos.x = text.left + across; break;
            default: copy->m_ptPos.y = text.top + across; break;
            }
            copies.push_back(std::move(copy));
        }
        across += descent;
        line.clear();
    };
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        line.push_back(r);
        if (r->GetBreakKind() != 0)
            placeLine();
    }
    // The last line may have no run with a break, and its boxes would be missing without this
    // call.
    if (!line.empty())
        placeLine();
    std::vector<CVxString*> runs;
    for (auto& c : copies)
        runs.push_back(c.get());
    DrawJoinedFrameOuts(dc, flags, runs);
}

void CTextObj::DrawRuns(CDC* dc, UINT flags, const RECT& clip, int angle)
{
    const bool wraps = WrapsLines() != 0;
    const CLayoutPageList* pages = m_document ? m_document->GetPageList() : nullptr;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        if (r->GetSize() == 0)
            continue;
        if (wraps) {
            // Lines wholly before the clip box in the direction the lines follow.
            const POINT p = r->m_ptPos;
            // m_ptPos lies on the baseline, so the far edge of the line is the descent away. With
            // clip.top 100, a baseline at 80 and a descent of 5, 85 is above the clip and the run
            // is skipped; a baseline at 97 reaches 102 and is drawn.
            const int descent = r->m_cy - r->m_nAscent;
            bool before = false;
            switch (angle % 360) {
            case 0: before = p.y + descent < clip.top; break;
            case 90: before = p.x - descent > clip.right; break;
            case 180: before = p.y - descent > clip.bottom; break;
            default: before = p.x + descent < clip.left; break;
            }
            if (before)
                continue;
        }
        if (m_document) {
            r->SetPrinterInfo(pages);
            r->TakeBackColor(this);
        }
        // An inner text is drawn as part of this one: its frame-out boxes are this text's.
        auto* innerText = dynamic_cast<CTextObj*>(r->m_pInner);
        if (innerText)
            innerText->m_drawnAsInner = TRUE;
        const int effect = r->m_font.m_effect;
        // The effect is taken off for the one Draw call and put back right after it, because the
        // run belongs to the document's content and must keep its font.
        if (m_drawnAsInner && effect == VX_FRAMEOUT)
            r->m_font.m_effect = VX_NOEFFECT;
        r->Draw(dc, flags);
        r->m_font.m_effect = effect;
        if (innerText)
            innerText->m_drawnAsInner = FALSE;
    }
}

void CTextObj::DrawNumberAreaMarks(CDC* dc, UINT)
{
    if (m_numAreas.IsEmpty() || m_drawnAsInner)
        return;
    // R2_NOT inverts what is on the surface, so the marks show on light and dark ground alike and
    // the pen's colour plays no part.
    const int oldRop = dc->SetROP2(R2_NOT);
    CPen dotted(PS_DOT, 1, dc->GetTextColor());
    CPen* oldPen = dc->SelectObject(&dotted);
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    for (INT_PTR a = 0; a < m_numAreas.GetSize(); ++a) {
        int index = 0;
        for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
            CVxString* r = Run(m_runs, pos);
            m_runs.GetNext(pos);
            const int len = int(r->GetSize());
            // Cuts the area down to this run. An area from 3 to 8 over runs of 5 and 6 characters
            // gives 3 to 5 in the first and 0 to 3 in the second; a run outside the area gives
            // from >= to.
            const int from = std::max(m_numAreas[a].bgn - index, 0);
            const int to = std::min(m_numAreas[a].end - index, len);
            if (from < to) {
                RECT box{};
                r->GetRangeRect(box, dc, from, to, FALSE);
                CRect piece;
                if (piece.IntersectRect(&box, &m_textRect))
                    dc->Rectangle(&piece);
            }
            index += len;
        }
    }
    // The dotted pen is a local object and has to be out of the DC before its destructor deletes
    // it.
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(static_cast<CBrush*>(oldBrush));
    dc->SetROP2(oldRop);
}

void CTextObj::DrawRangeHighlight(CDC* dc, int first, int end, BOOL withMarker)
{
    if (!dc)
        return;
    // The ends may come in either order, as a selection made backwards does, and may lie outside
    // the text.
    const int from = std::clamp(std::min(first, end), 0, m_textLength);
    const int to = std::clamp(std::max(first, end), 0, m_textLength);
    if (from == to)
        return;
    const int saved = dc->SaveDC();
    CRect frame(m_rect);
    frame.NormalizeRect();
    dc->IntersectClipRect(&frame);
    int index = 0;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_runs, pos);
        m_runs.GetNext(pos);
        const int len = int(r->GetSize());
        const int a = std::max(from - index, 0), b = std::min(to - index, len);
        // Advanced before the test below, so that skipped runs still count towards the index of
        // the next one.
        index += len;
        if (a >= b)
            continue;
        RECT box{};
        // The marker is an outline of its own; without it the range is inverted.
        r->HighlightRange(box, dc, a, b, withMarker, FALSE);
    }
    dc->RestoreDC(saved);
}
