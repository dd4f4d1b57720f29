// Resizing a text object: setting its rectangle, dragging a handle, fitting it into a target
// and turning it. Fixed frames keep their text and lay it out again; frames that follow their
// text scale the fonts with the frame.
#include "vx/textobj/textobj.h"

#include <algorithm>
#include <cmath>

namespace {

// The cast is unchecked, so the list must hold CVxString objects and pos must be a valid, non-null
// position from that same list.
CVxString* Run(CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

// Only multiples of 180 count as lines lying along x. 90 and 270, and also a slanted angle such as
// 45, take the other branch, where the axes are swapped.
bool AlongX(int angle) { return angle % 180 == 0; }
// Measures the extent in the direction of the lines, with Across as its counterpart. A box 300
// wide and 100 high gives 300 at angle 0 but 100 at angle 90. The absolute value lets an
// unnormalized rectangle through.
int Along(const RECT& r, int angle) { return std::abs(int(AlongX(angle) ? r.right - r.left : r.bottom - r.top)); }
int Across(const RECT& r, int angle) { return std::abs(int(AlongX(angle) ? r.bottom - r.top : r.right - r.left)); }

} // namespace

// Works in two stages: three proportional passes bring the text close to the frame, then single
// steps shrink what still sticks out. Only the display runs and their inner objects are resized;
// Resize sets m_rect and m_font afterwards. newRect goes in as the wanted outer frame and comes
// back possibly larger, so the caller must read it again. Handle 0 means that nothing is being
// dragged.
void CTextObj::ScaleFontsToFrame(RECT& newRect, int handle)
{
    const bool drag = handle > 0;
    const int angle = GetEffectiveAngle(m_angle) % 360;
    const int m = GetInnerMargin();
    CRect R(newRect);
    // Text is measured without the margin, so the margin comes off before any comparison and goes
    // back on at the end.
    R.DeflateRect(m, m);
    // A handle at an end of the lines scales both ways by the length alone.
    const bool endHandle = AlongX(angle) ? (handle == 4 || handle == 5) : (handle == 2 || handle == 7);
    const bool joined = m_control == VX_AUTOLEN || (m_control == VX_FREE && m_aspectNormal);
    // Each pass measures the text anew, so rounding and rewrapping from one pass are corrected by
    // the next. With 200 available and text 100 long the ratio is 2; if layout then gives 190, the
    // next ratio is about 1.05.
    for (int pass = 0; pass < 3; ++pass) {
        // The lower bound of 1 keeps an empty text rectangle from causing a division by zero.
        double along = double(std::max(Along(R, angle), 1)) / std::max(Along(m_textRect, angle), 1);
        double across = double(std::max(Across(R, angle), 1)) / std::max(Across(m_textRect, angle), 1);
        if (joined) {
            if (!drag)
                along = across = std::min(along, across);
            else if (endHandle)
                across = along;
        }
        for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
            CVxString* r = Run(m_displayRuns, pos);
            m_displayRuns.GetNext(pos);
            // For these runs the two ratios trade places: the font size follows the length of the
            // line and the character width follows the extent across it.
            const bool column = r->IsVerticalSingleByte() != 0;
            const double sizeRatio = column ? along : across, widthRatio = column ? across : along;
            // Starts from the measured average width rather than lfWidth, which may be 0 in a
            // LOGFONT and would stay 0 under any ratio. The result is cut to an integer and held
            // at 10 or more: 7 times 1.2 gives 8, which becomes 10.
            const int width = std::max(int(r->m_otm.otmTextMetrics.tmAveCharWidth * widthRatio), 10);
            r->SetFontSize(width, int(r->m_font.m_size * sizeRatio));
            if (r->m_pInner) {
                const RECT o = r->m_pInner->m_rect;
                // Turns the line-based ratios back into page axes. At angle 90 with along 2 and
                // across 1.5, an inner object 50 wide and 20 high becomes 75 by 40, with its top
                // left corner kept.
                const double sx = AlongX(angle) ? along : across, sy = AlongX(angle) ? across : along;
                r->m_pInner->SetRect(RECT{o.left, o.top, o.left + int((o.right - o.left) * sx),
                                          o.top + int((o.bottom - o.top) * sy)});
            }
        }
        RecalcLayout(drag ? 0 : 1, 1, 0);
    }
    // A drag at an end of the lines of a text that keeps its aspect takes the height the text
    // got: the frame grows across with it.
    if (joined && drag && endHandle) {
        // If the text is 60 across and the frame 45, the frame gains 15: at the bottom for lines
        // along x, otherwise on the left. A negative difference is ignored, so the frame is not
        // reduced here.
        const int grow = Across(m_textRect, angle) - Across(R, angle);
        if (grow > 0) {
            if (AlongX(angle))
                R.bottom += grow;
            else
                R.left -= grow;
        }
    }
    // Then smaller steps while the text still changes and does not fit.
    RECT before = m_textRect;
    // Ends when the text fits, when a layout leaves the text rectangle as it was, or after 5000
    // steps. Both directions are judged once per step, before any run changes, so all runs react
    // to the same measurement.
    for (int guard = 0; guard < 5000; ++guard) {
        const bool longer = Along(m_textRect, angle) > Along(R, angle);
        const bool higher = Across(m_textRect, angle) > Across(R, angle);
        if (!longer && !higher)
            break;
        for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
            CVxString* r = Run(m_displayRuns, pos);
            m_displayRuns.GetNext(pos);
            const bool column = r->IsVerticalSingleByte() != 0;
            LONG width = r->m_font.m_logFont.lfWidth;
            int size = r->m_font.m_size;
            // A value of 10 still drops to 9, while 9 or less stays. Once nothing can drop
            // further, the unchanged text rectangle ends the loop.
            if (column ? higher : longer)
                width = width >= 10 ? width - 1 : width;
            if (column ? longer : higher)
                size = size >= 10 ? size - 1 : size;
            r->SetFontSize(width, size);
            r->CalcMetrics(nullptr, TRUE);
        }
        RecalcLayout(0, 1, 0);
        if (EqualRect(&before, &m_textRect))
            break;
        before = m_textRect;
    }
    R.InflateRect(m, m);
    newRect = R;
}

// Chooses between three routes after normalizing the rectangle. Fixed kinds whose frame does not
// follow the text take the rectangle and lay out again; an undragged object in a cell goes to
// FitToCell; the rest scale their fonts through ScaleFontsToFrame.
BOOL CTextObj::Resize(const RECT& rect, int handle)
{
    const bool drag = handle > 0;
    CRect r(rect);
    r.NormalizeRect();
    const int angle = GetEffectiveAngle(m_angle) % 360;
    // Caps the font at the frame's extent across the lines: size 240 in a frame 180 high becomes
    // 180. An extent of 0 leaves the font alone.
    if (m_nullBlock && WrapsLines()) {
        const int across = Across(r, angle);
        if (across > 0 && m_font.m_size > across)
            m_font.SetPoint(across, m_font.m_orgSize);
    }
    const bool fixedKind = m_control == VX_FIXEDFRAME || m_control == VX_LONGTEXT || m_control == VX_LONGTEXTFIXED;
    if (fixedKind && !m_frameFollowsText) {
        m_rect = r;
        RecalcLayout(1, drag ? 1 : 0, 0);
        // GetHeadPosition returns null for an empty list, so the emptiness test has to come before
        // Run.
        if (drag && !m_aspectNormal && !m_runs.IsEmpty())
            m_font = Run(m_runs, m_runs.GetHeadPosition())->m_font;
        return TRUE;
    }
    if (!drag && m_cellOwner)
        return FitToCell(r);
    // Must be copied before m_rect is overwritten, since the edge comparison further down needs
    // the earlier frame.
    const CRect old(m_rect);
    RECT scaled = r;
    ScaleFontsToFrame(scaled, handle);
    r = scaled;
    m_rect = r;
    if (drag) {
        RecalcLayout(1, 1, 0);
    } else {
        // The text stays on the sides that did not move.
        CRect before(old);
        before.NormalizeRect();
        // One bit per unmoved side: 1 left, 2 top, 4 right, 8 bottom. Going from 0,0,100,50 to
        // 0,0,200,50 moves only the right side and gives 1 + 2 + 8 = 11.
        int edges = 0;
        if (r.left == before.left)
            edges |= 1;
        if (r.top == before.top)
            edges |= 2;
        if (r.right == before.right)
            edges |= 4;
        if (r.bottom == before.bottom)
            edges |= 8;
        RecalcLayout(0, 0, edges);
    }
    // Scaling changed only the runs, so the object's own font is brought level with the first of
    // them.
    if (!m_runs.IsEmpty())
        m_font = Run(m_runs, m_runs.GetHeadPosition())->m_font;
    return TRUE;
}

// Scales the runs to the cell, steps them down until the text fits, then lays out once more with
// the text held at the cell sides it touches. Unlike ScaleFontsToFrame, it never enlarges the
// frame: m_rect ends as the given rectangle.
BOOL CTextObj::FitToCell(const RECT& rect)
{
    const CRect r(rect);
    const int angle = GetEffectiveAngle(m_angle) % 360;
    const int m = GetInnerMargin();
    CRect R(r);
    R.DeflateRect(m, m);
    // A cell keeps the text's proportions: one ratio, the smaller, both ways.
    for (int pass = 0; pass < 3; ++pass) {
        // For a 200 by 40 space and text of 100 by 50, the ratios are 2 and 0.8, so 0.8 is used.
        const double s = std::min(double(std::max(Along(R, angle), 1)) / std::max(Along(m_textRect, angle), 1),
                                  double(std::max(Across(R, angle), 1)) / std::max(Across(m_textRect, angle), 1));
        for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
            CVxString* run = Run(m_displayRuns, pos);
            m_displayRuns.GetNext(pos);
            // With m_aspectNormal a width of 0 is passed; otherwise the run's stored width goes in
            // unscaled.
            run->SetFontSize(m_aspectNormal ? 0 : run->m_font.m_logFont.lfWidth, int(run->m_font.m_size * s));
        }
        RecalcLayout(0, 1, 0);
    }
    RECT before = m_textRect;
    for (int guard = 0; guard < 10000; ++guard) {
        if (Along(m_textRect, angle) <= Along(R, angle) && Across(m_textRect, angle) <= Across(R, angle))
            break;
        for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
            CVxString* run = Run(m_displayRuns, pos);
            m_displayRuns.GetNext(pos);
            run->SetFontSize(run->m_font.m_logFont.lfWidth, run->m_font.m_size - 1);
        }
        RecalcLayout(0, 1, 0);
        if (EqualRect(&before, &m_textRect))
            break;
        before = m_textRect;
    }
    m_rect = r;
    // The text stays at the cell edges it touches.
    const CRect text(m_textRect);
    // Compares the text with the full cell, not the deflated one, and only exact equality sets a
    // bit. The sides must be read before the final layout, which takes them as input.
    int edges = 0;
    if (text.left == r.left)
        edges |= 1;
    if (text.top == r.top)
        edges |= 2;
    if (text.right == r.right)
        edges |= 4;
    if (text.bottom == r.bottom)
        edges |= 8;
    RecalcLayout(0, 0, edges);
    // Layout can alter the frame, so the cell rectangle is written again after it.
    m_rect = r;
    if (!m_runs.IsEmpty())
        m_font = Run(m_runs, m_runs.GetHeadPosition())->m_font;
    return TRUE;
}

BOOL CTextObj::SetRect(const RECT& rect) { return Resize(rect, 0); }

// CalcHandleMove gets n as given, while the clamp keeps the handle at 1 or more so that Resize
// treats the call as a drag.
BOOL CTextObj::MoveHandleTo(int n, CPoint point, int)
{
    RECT r = m_rect;
    CalcHandleMove(n, point.x, point.y, r);
    return Resize(r, std::clamp(n, 1, 9));
}

// The modes act only on text that wraps. Mode 1 scales by the tighter side, mode 2 takes the
// target's width and lets the height follow, and modes 3 and 4 scale by area. Other cases go
// straight to the base class. An unchanged rectangle returns FALSE at once.
BOOL CTextObj::FitToRect(const RECT& rect, int mode, int anchor, int reserved)
{
    if (EqualRect(&rect, &m_rect))
        return FALSE;
    // Resize and mode 4 can change m_font, so the copy is taken first and put back at the end for
    // a null block.
    const CVxFontInfo savedFont = m_font;
    CRect frame(m_rect);
    frame.NormalizeRect();
    CRect target(rect);
    target.NormalizeRect();
    if (WrapsLines() && mode == 1) {
        // A 400 by 100 frame and a 200 by 80 target give 0.5 and 0.8. The smaller wins, so the
        // frame becomes 200 by 50 at its old top left corner.
        const double s = std::min(double(target.Height()) / std::max(frame.Height(), 1),
                                  double(target.Width()) / std::max(frame.Width(), 1));
        ScaleDisplayFonts(s);
        CRect scaled(frame.left, frame.top, frame.left + int(frame.Width() * s), frame.top + int(frame.Height() * s));
        m_rect = scaled;
        if (m_textLength == 0)
            return TRUE;
        RecalcLayout(1, 1, 0);
        bool floor = false;
        for (int guard = 0; guard < 10000 && !floor; ++guard) {
            CRect t(m_textRect);
            if (t.Width() <= scaled.Width() && t.Height() <= scaled.Height())
                break;
            for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
                CVxString* r = Run(m_displayRuns, pos);
                m_displayRuns.GetNext(pos);
                // One run at 10 or below stops the shrinking for all of them, though the current
                // step is still completed and laid out.
                floor = floor || r->m_font.m_size <= 10;
                r->SetFontSize(r->m_font.m_logFont.lfWidth, r->m_font.m_size - 1);
            }
            RecalcLayout(1, 1, 0);
        }
        m_rect = scaled;
    } else if (WrapsLines() && mode == 2) {
        // One unit high: the wrapping layout lets the frame grow across to the text. The
        // cell is left out of that call: the text takes the width as a text on the page does.
        m_clipFrame = FALSE;
        CVxObj* owner = m_cellOwner;
        // Without an owner, Resize passes over its FitToCell branch. The pointer is restored right
        // after the call.
        m_cellOwner = nullptr;
        Resize(RECT{target.left, target.top, target.right, target.top + 1}, 0);
        m_cellOwner = owner;
        FitInnerObjectsToFrame(mode, anchor, reserved);
    } else if (WrapsLines() && (mode == 3 || mode == 4)) {
        const int margin = GetInnerMargin();
        CRect deflated(target);
        deflated.DeflateRect(margin, margin);
        const RECT inner = GetInnerFrame();
        const double innerArea = std::max(double(inner.right - inner.left) * (inner.bottom - inner.top), 1.0);
        // Wrapped text fills an area, and that area grows with the square of the font size, hence
        // the root. An inner frame of 200 by 100 and a target of 100 by 50 give 5000 / 20000 =
        // 0.25, so s is 0.5.
        const double s = std::sqrt(std::max(double(deflated.Width()) * deflated.Height(), 0.0) / innerArea);
        // Mode 3 scales up or down; mode 4 acts only when the text has to shrink.
        if (mode == 3 || s < 1.0) {
            // Stored in ten-thousandths and capped at full width: 0.5 gives 5000, 1.4 gives 10000.
            m_widthScale = std::min(int(s * 10000), 10000);
            if (mode == 4 && m_textLength > 0)
                m_font.SetPoint(int(m_font.m_size * s), m_font.m_orgSize);
            ScaleDisplayFonts(s);
            m_rect = target;
            if (m_textLength == 0) {
                AlignTextRect(m_horizontalAlignment, m_verticalAlignment, 0);
                return TRUE;
            }
            RecalcLayout(1, 1, 0);
            for (int guard = 0; guard < 10000; ++guard) {
                CRect t(m_textRect);
                if (t.Width() <= deflated.Width() && t.Height() <= deflated.Height())
                    break;
                if (mode == 4)
                    m_font.SetPoint(m_font.m_size - 1, m_font.m_orgSize);
                // Here each run stops at 10 by itself while larger ones go on shrinking, unlike in
                // mode 1. The loop ends when no run is left to shrink.
                bool shrunk = false;
                for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
                    CVxString* r = Run(m_displayRuns, pos);
                    m_displayRuns.GetNext(pos);
                    if (r->m_font.m_size > 10) {
                        r->SetFontSize(r->m_font.m_logFont.lfWidth, r->m_font.m_size - 1);
                        shrunk = true;
                    }
                }
                if (!shrunk)
                    break;
                RecalcLayout(1, 1, 0);
            }
        }
    }
    if (m_nullBlock)
        m_font = savedFont;
    return CFontObj::FitToRect(rect, mode, anchor, reserved);
}

// Trims inner objects sideways only; top and bottom stay. With a frame from 0 to 100, an object
// from 80 to 130 is fitted to 80 to 100, while one wholly outside is left as it is.
void CTextObj::FitInnerObjectsToFrame(int mode, int anchor, int reserved)
{
    CRect frame(m_rect);
    frame.NormalizeRect();
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* run = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        if (!run->m_pInner)
            continue;
        CRect own(run->m_pInner->m_rect);
        own.NormalizeRect();
        CRect fitted = own;
        if (fitted.left < frame.left && fitted.right > frame.left)
            fitted.left = frame.left;
        if (fitted.left < frame.right && fitted.right > frame.right)
            fitted.right = frame.right;
        if (fitted != own)
            run->m_pInner->FitToRect(fitted, mode, anchor, reserved);
    }
}

BOOL CTextObj::SetAngle(int angle)
{
    // Combined vertical text is stored a quarter turn off: a request for 90 becomes 360, which
    // wraps to 0.
    if (m_combinedChars && m_vertical)
        angle = (angle + 270) % 360;
    if (!CFontObj::SetAngle(angle))
        return FALSE;
    CRect r(m_rect);
    r.NormalizeRect();
    m_rect = r;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* run = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        // Runs take tenths of a degree, so 90 becomes 900. m_angle is read after the base class
        // has accepted the new angle.
        run->SetAngle((m_angle * 10) % 3600);
    }
    // Layout can change the area the object covers, so it is invalidated both before and after.
    Invalidate(nullptr);
    RecalcLayout(0, 0, 0);
    Invalidate(nullptr);
    return TRUE;
}

// Does nothing unless a fixed frame overflows and shrinking is still off. Both flags are set
// before the layout so that it runs under the new settings.
void CTextObj::EnableShrinkIfOverflow()
{
    if (m_control != VX_FIXEDFRAME || m_shrink || TextFitsFrame())
        return;
    m_clipFrame = FALSE;
    m_shrink = TRUE;
    RecalcLayout(0, 1, 0);
}

void CTextObj::SnapFontSize(UINT flags)
{
    if (flags & 2)
        return; // no size classes: sizes stay
    // The :: is required, as the plain name would find this member function instead.
    const int smallest = ::SnapFontSize(0, flags);
    if ((m_control == VX_FIXEDFRAME && !m_clipFrame) || m_control == VX_LONGTEXTFIXED ||
        (m_control == VX_AUTOLEN && m_vertical)) {
        const int fit = ComputeFitSize();
        m_font.SetPoint(fit, m_font.m_orgSize);
        // Read back from m_font, so it matches the size SetPoint actually stored.
        m_orgPoint = m_font.m_size;
    }
    int size = m_font.m_size;
    if (size >= smallest) {
        size = ::SnapFontSize(size, flags);
    } else {
        // A size below the smallest class is raised to it, and the object gives up its frame kind
        // for VX_FREE.
        m_control = VX_FREE;
        size = smallest;
    }
    m_font.SetPoint(size, m_font.m_orgSize);
    m_orgPoint = m_font.m_size;
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        CVxString* r = Run(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        // Each run gets the object's one size, which levels mixed sizes, but keeps its own width.
        r->SetFontSize(r->m_font.m_logFont.lfWidth, m_font.m_size);
    }
}
