#include "vx/standins/viewservices.h"

#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"

IMPLEMENT_DYNAMIC(CVxView, CView)
IMPLEMENT_DYNAMIC(CLayoutSplitWnd, CWnd)

void CSelectText::SetTextObj(CVxObj* obj, BOOL)
{
    m_pTextObj = obj;
    m_bActive = FALSE;
}

void CSelectText::ActivateEdit(CVxView*, BOOL)
{
    m_bActive = m_pTextObj != nullptr;
}

void CVxView::Select(CVxObj* obj, BOOL add)
{
    if (!add)
        m_selection.RemoveAll();
    if (obj && !m_selection.Find(obj))
        m_selection.AddTail(obj);
}

void CVxView::AdjustToSelection(CVxObj*) {}

void CVxView::RemoveFromSelection(CVxObj* obj)
{
    if (POSITION pos = m_selection.Find(obj))
        m_selection.RemoveAt(pos);
}

void CVxView::SetZoom(int zoom)
{
    m_zoom = zoom;
    ++m_zoomApplied;
}

void CVxView::DocToClientRect(RECT& rect)
{
    CRect r(rect);
    r.NormalizeRect();
    rect = r;
}

void CVxView::ClientToDocRect(RECT& rect)
{
    CRect r(rect);
    r.NormalizeRect();
    rect = r;
}

void HideViewCaret(CVxView* view)
{
    if (view)
        view->m_caretHidden = TRUE;
}

void CLayoutSplitWnd::RefreshPageTabs(LPCTSTR pageName)
{
    if (pageName)
        m_currentTab = pageName;
    ++m_refreshCount;
}

CCutline& CCutline::operator=(const CCutline& other)
{
    if (&other != this) {
        m_kind = other.m_kind;
        m_interval = other.m_interval;
        m_positions.RemoveAll();
        m_collected.RemoveAll();
        for (INT_PTR i = 0; i < other.m_positions.GetSize(); ++i)
            m_positions.Add(other.m_positions[i]);
        for (INT_PTR i = 0; i < other.m_collected.GetSize(); ++i)
            m_collected.Add(other.m_collected[i]);
        m_document = other.m_document;
    }
    return *this;
}

void CCutline::CollectCuts()
{
    m_collected.RemoveAll();
    for (INT_PTR i = 0; i < m_positions.GetSize(); ++i)
        m_collected.Add(m_positions[i]);
}

int CCutline::GetCutCount(BOOL)
{
    return int(m_collected.GetSize());
}

int CCutline::GetDevicePositions(CDWordArray& out, CDC* dc, BOOL useY)
{
    if (!dc)
        return 0;
    const CDWordArray& cuts = dc->IsPrinting() ? m_collected : m_positions;
    for (INT_PTR i = 0; i < cuts.GetSize(); ++i) {
        POINT p{LONG(cuts[i]), LONG(cuts[i])};
        dc->LPtoDP(&p);
        out.Add(DWORD(useY ? p.y : p.x));
    }
    return int(cuts.GetSize());
}

int CCutline::ClipToLabelCells(CDC* dc)
{
    // The cells between the cuts tile the label, so their union is the label itself.
    if (!dc || !m_document || m_collected.IsEmpty())
        return 0;
    RECT paper{};
    m_document->CalcSheetRect(&paper, nullptr, TRUE);
    dc->IntersectClipRect(&paper);
    return int(m_collected.GetSize()) + 1;
}

BOOL CCutline::IsOutsidePrintableRange(int index) const
{
    if (!m_document || index < 0 || index >= m_positions.GetSize())
        return FALSE;
    for (INT_PTR i = 0; i < m_collected.GetSize(); ++i)
        if (m_collected[i] == m_positions[index])
            return FALSE;
    return TRUE;
}
