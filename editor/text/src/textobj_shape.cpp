// The text object's shape in the view: its handles, tracker, outline, hit rectangle and the
// area it repaints stand outside the frame by the handle size, around the hatched edit border.
#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/textobj/textobj.h"

#include <algorithm>

namespace {

int HandleSizeOf(CVxView* view)
{
    if (!view)
        return 0;
    const auto& hooks = vx::GetTextEditViewHooks();
    return hooks.handleSize ? hooks.handleSize(view) : 10;
}

CRect NormalFrame(const RECT& r)
{
    CRect frame(r);
    frame.NormalizeRect();
    return frame;
}

} // namespace

void CTextObj::DrawTracker(CDC* dc, int mode, UINT)
{
    if (!dc || (mode != 1 && mode != 2))
        return;
    const int hs = HandleSizeOf(GetActiveVxView());
    CRect around = NormalFrame(m_rect);
    around.InflateRect(hs, hs);
    const int count = mode == 2 ? GetHandleCount(mode) : std::min(GetHandleCount(mode), 8);
    // The handles are measured on the inflated frame for the duration, as GetHandle reads m_rect.
    const CRect saved(m_rect);
    m_rect = around;
    for (int n = 1; n <= count; ++n) {
        CPoint p = GetHandle(n, mode);
        dc->LPtoDP(&p);
        const int state = dc->SaveDC();
        dc->SetMapMode(MM_TEXT);
        dc->SetWindowOrg(0, 0);
        dc->SetViewportOrg(0, 0);
        dc->FillSolidRect(p.x - 3, p.y - 3, 7, 7, 0x000000);
        dc->RestoreDC(state);
    }
    m_rect = saved;
}

CRect CTextObj::GetHandleRect(int n, CVxView* view, int mode)
{
    if (!view)
        return CRect(m_rect);
    const int hs = HandleSizeOf(view);
    const CRect saved(m_rect);
    // Normalised, as the hit test finds the handles.
    CRect around = NormalFrame(m_rect);
    around.InflateRect(hs, hs);
    m_rect = around;
    const CPoint p = GetHandle(n, mode);
    m_rect = saved;
    return CRect(p.x - hs, p.y - hs, p.x + hs, p.y + hs);
}

BOOL CTextObj::Intersects(const RECT& rect)
{
    const int hs = HandleSizeOf(GetActiveVxView());
    CRect frame = NormalFrame(m_rect);
    frame.InflateRect(2 * hs, 2 * hs);
    CRect other = NormalFrame(rect), out;
    return ::IntersectRect(&out, &frame, &other) ? TRUE : FALSE;
}

void CTextObj::DrawShape(CDC* dc, const RECT&)
{
    if (dc) {
        const CRect frame = NormalFrame(m_rect);
        dc->Rectangle(&frame);
    }
}

void CTextObj::Invalidate(CVxView* view)
{
    const auto& hooks = vx::GetTextEditViewHooks();
    if (!view || !hooks.invalidate) {
        CFontObj::Invalidate(view);
        return;
    }
    if (m_document)
        m_document->NoteChangedObject(this);
    // Twelve pixels take in the hatched border and the handles outside it.
    hooks.invalidate(view, m_rect, 12);
}
