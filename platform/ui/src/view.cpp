/*
 * Ties a window to a document and adds a scrolling variant. OnCreate joins the document named in
 * the creation context, painting runs OnPrepareDC before OnDraw, and commands the view does not
 * take go on to the document. The scrolling view keeps its sizes in logical units and in pixels,
 * while the bars hold the position in pixels. SetScrollSizes sets the mapping mode and sizes that
 * UpdateBars and the scroll handlers rely on.
 */
#include "vx/ui/view.h"
#include "vx/gdi/dc.h"
#include "vx/ui/frame.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView()
{
    // A view whose window was never created gets no PostNcDestroy, so it leaves its document here.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    // Any creation parameter given to a view must be a CCreateContext, because the cast cannot
    // check it.
    if (lpcs && lpcs->lpCreateParams) {
        auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
        if (context->m_pCurrentDoc)
            context->m_pCurrentDoc->AddView(this);
    }
    return 0;
}

void CView::OnDestroy()
{
    // A view inside a frame inside a frame may be the outer frame's active view too.
    for (CFrameWnd* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
        if (frame->m_pViewActive == this)
            frame->m_pViewActive = nullptr;
}

void CView::PostNcDestroy()
{
    // Views must come from new, and nothing may use the object after this call.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    // Views belong to their window.
    delete this;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnDraw(CDC*) {}

void CView::OnPaint()
{
    if (!GetWidget())
        return;
    CPaintDC dc(GetWidget());
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }
void CView::OnActivateView(BOOL, CView*, CView*) {}
DWORD CView::OnDragEnter(COleDataObject*, DWORD, CPoint) { return 0; }
DWORD CView::OnDragOver(COleDataObject*, DWORD, CPoint) { return 0; }
void CView::OnDragLeave() {}
BOOL CView::OnDrop(COleDataObject*, DWORD, CPoint) { return FALSE; }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view's own handlers win over the document's.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// Logical units per inch of the fixed mapping modes (0: one unit is one pixel).
int UnitsPerInch(int mapMode)
{
    switch (mapMode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
    }
}

// The scroll codes by value (their names live with the controls for now).
constexpr UINT kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5, kTop = 6,
               kBottom = 7;

} // namespace

// Turns logical units into pixels. In MM_LOMETRIC at 96 dpi, 508 units give 508 * 96 / 254 = 192
// pixels.
int CScrollView::ToDevice(int v, bool vertical) const
{
    const int upi = UnitsPerInch(m_nMapMode);
    if (!upi)
        return v;
    int dpi = 96;
    if (QWidget* w = GetWidget())
        dpi = vertical ? w->logicalDpiY() : w->logicalDpiX();
    return MulDiv(v, dpi > 0 ? dpi : 96, upi);
}

// The reverse of ToDevice, but not exact: 10 units of MM_HIMETRIC are less than half a pixel at 96
// dpi, become 0 and come back as 0.
int CScrollView::ToLogical(int v, bool vertical) const
{
    const int upi = UnitsPerInch(m_nMapMode);
    if (!upi)
        return v;
    int dpi = 96;
    if (QWidget* w = GetWidget())
        dpi = vertical ? w->logicalDpiY() : w->logicalDpiX();
    return MulDiv(v, upi, dpi > 0 ? dpi : 96);
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    // The mode is set first because ToDevice reads it below.
    m_nMapMode = nMapMode;
    m_totalLog = SIZE{std::max(sizeTotal.cx, LONG(0)), std::max(sizeTotal.cy, LONG(0))};
    m_pageLog = sizePage;
    // A missing page is a tenth of the total and a missing line a tenth of the page, so a total of
    // 1000 gives 100 and 10.
    if (m_pageLog.cx <= 0)
        m_pageLog.cx = m_totalLog.cx / 10;
    if (m_pageLog.cy <= 0)
        m_pageLog.cy = m_totalLog.cy / 10;
    m_lineLog = sizeLine;
    if (m_lineLog.cx <= 0)
        m_lineLog.cx = m_pageLog.cx / 10;
    if (m_lineLog.cy <= 0)
        m_lineLog.cy = m_pageLog.cy / 10;
    m_totalDev = SIZE{ToDevice(m_totalLog.cx, false), ToDevice(m_totalLog.cy, true)};
    m_pageDev = SIZE{ToDevice(m_pageLog.cx, false), ToDevice(m_pageLog.cy, true)};
    // Small documents can give a line of 0, so at least one pixel keeps the arrows moving.
    m_lineDev = SIZE{std::max(ToDevice(m_lineLog.cx, false), 1), std::max(ToDevice(m_lineLog.cy, true), 1)};
    UpdateBars();
    Invalidate();
}

void CScrollView::UpdateBars()
{
    // OnSize calls this method too; the flag stops a size message that arrives during the update
    // from starting it again.
    if (!GetSafeHwnd() || m_bInsideUpdate)
        return;
    m_bInsideUpdate = true;
    // Showing one bar narrows the client area, which may call for the other one.
    for (int pass = 0; pass < 3; ++pass) {
        // With 16-pixel bars, content of 190 x 300 in a 200 x 200 window first needs only the
        // vertical bar. That leaves a width of 184, so the second pass adds the horizontal bar,
        // and the third finds nothing to change.
        CRect client;
        GetClientRect(&client);
        const bool needH = m_totalDev.cx > client.Width();
        const bool needV = m_totalDev.cy > client.Height();
        const bool changed = needH != bool(IsScrollBarShown(SB_HORZ)) || needV != bool(IsScrollBarShown(SB_VERT));
        ShowScrollBar(SB_HORZ, needH);
        ShowScrollBar(SB_VERT, needV);
        if (!changed)
            break;
    }
    CRect client;
    GetClientRect(&client);
    const int sizes[2] = {int(m_totalDev.cx), int(m_totalDev.cy)};
    const int views[2] = {client.Width(), client.Height()};
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        // A hidden bar gets an empty range, which puts its position back to 0.
        if (IsScrollBarShown(bar)) {
            // The range ends at the last pixel: 300 pixels in a view of 200 give 299, and the
            // limit is 299 - 199 = 100.
            si.nMax = sizes[bar] - 1;
            si.nPage = UINT(std::max(views[bar], 0));
            si.nPos = GetScrollPos(bar);
        }
        SetScrollInfo(bar, &si, TRUE);
    }
    m_bInsideUpdate = false;
}

CPoint CScrollView::GetDeviceScrollPosition() const { return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)); }

CPoint CScrollView::GetScrollPosition() const
{
    CPoint d = GetDeviceScrollPosition();
    return CPoint(ToLogical(d.x, false), ToLogical(d.y, true));
}

void CScrollView::ScrollToPosition(POINT pt)
{
    CPoint old = GetDeviceScrollPosition();
    SetScrollPos(SB_HORZ, ToDevice(pt.x, false));
    SetScrollPos(SB_VERT, ToDevice(pt.y, true));
    // SetScrollPos clamps, so the shift comes from the positions read back, not from the point
    // asked for.
    if (GetDeviceScrollPosition() != old)
        ScrollWindow(old.x - GetScrollPos(SB_HORZ), old.y - GetScrollPos(SB_VERT));
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    if (!pDC)
        return;
    if (m_nMapMode)
        pDC->SetMapMode(m_nMapMode);
    // Printing draws the document from its start.
    if (!pInfo && !pDC->IsPrinting()) {
        // Moving the origin up and left by the scroll position lets OnDraw use document
        // coordinates throughout.
        CPoint d = GetDeviceScrollPosition();
        pDC->SetViewportOrg(-d.x, -d.y);
    }
    CView::OnPrepareDC(pDC, pInfo);
}

BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    CPoint old = GetDeviceScrollPosition();
    CPoint want(old.x + sizeScroll.cx, old.y + sizeScroll.cy);
    // An axis without a bar stays where it is, whatever distance was asked for.
    if (!IsScrollBarShown(SB_HORZ))
        want.x = old.x;
    if (!IsScrollBarShown(SB_VERT))
        want.y = old.y;
    want.x = std::clamp(LONG(want.x), LONG(0), LONG(std::max(GetScrollLimit(SB_HORZ), 0)));
    want.y = std::clamp(LONG(want.y), LONG(0), LONG(std::max(GetScrollLimit(SB_VERT), 0)));
    // FALSE means that nothing would move, so a call with bDoScroll off can test whether scrolling
    // is possible.
    if (want == old)
        return FALSE;
    if (bDoScroll) {
        SetScrollPos(SB_HORZ, want.x);
        SetScrollPos(SB_VERT, want.y);
        ScrollWindow(old.x - want.x, old.y - want.y);
    }
    return TRUE;
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, int nBar)
{
    const bool vertical = nBar == SB_VERT;
    const int cur = GetScrollPos(nBar);
    const int line = vertical ? m_lineDev.cy : m_lineDev.cx;
    const int page = vertical ? m_pageDev.cy : m_pageDev.cx;
    int target = cur;
    switch (nScrollCode) {
    case kLineUp: target = cur - line; break;
    case kLineDown: target = cur + line; break;
    case kPageUp: target = cur - page; break;
    case kPageDown: target = cur + page; break;
    case kTop: target = 0; break;
    case kBottom: target = GetScrollLimit(nBar); break;
    case kThumbPosition:
    case kThumbTrack: target = int(nPos); break;
    default: return FALSE;
    }
    // The target may lie outside the range here; OnScrollBy clamps it.
    return OnScrollBy(vertical ? CSize(0, target - cur) : CSize(target - cur, 0), TRUE);
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CWnd*) { OnScroll(nSBCode, nPos, SB_HORZ); }
void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CWnd*) { OnScroll(nSBCode, nPos, SB_VERT); }
void CScrollView::OnSize(UINT, int, int) { UpdateBars(); }
