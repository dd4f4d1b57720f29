#include "vx/view.h"
#include "vx/dc.h"
#include "vx/frame.h"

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
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (lpcs && lpcs->lpCreateParams) {
        auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
        if (context->m_pCurrentDoc)
            context->m_pCurrentDoc->AddView(this);
    }
    return 0;
}

void CView::OnDestroy()
{
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->m_pViewActive == this)
        frame->m_pViewActive = nullptr;
}

void CView::PostNcDestroy()
{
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
    OnDraw(&dc);
}
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }
void CView::OnActivateView(BOOL, CView*, CView*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = SIZE{std::max(sizeTotal.cx, LONG(0)), std::max(sizeTotal.cy, LONG(0))};
    // Zero steps take the classic defaults: a tenth of the total per page, a tenth of that per line.
    m_pageLog = sizePage;
    if (m_pageLog.cx == 0)
        m_pageLog.cx = m_totalLog.cx / 10;
    if (m_pageLog.cy == 0)
        m_pageLog.cy = m_totalLog.cy / 10;
    m_lineLog = sizeLine;
    if (m_lineLog.cx == 0)
        m_lineLog.cx = m_pageLog.cx / 10;
    if (m_lineLog.cy == 0)
        m_lineLog.cy = m_pageLog.cy / 10;
    ScrollToPosition(m_pos);
}

void CScrollView::ScrollToPosition(POINT pt)
{
    CRect client;
    GetClientRect(&client);
    LONG maxX = std::max(LONG(0), LONG(m_totalLog.cx - client.Width()));
    LONG maxY = std::max(LONG(0), LONG(m_totalLog.cy - client.Height()));
    POINT old = m_pos;
    m_pos = POINT{std::clamp(LONG(pt.x), LONG(0), maxX), std::clamp(LONG(pt.y), LONG(0), maxY)};
    if (old.x != m_pos.x || old.y != m_pos.y)
        Invalidate();
}
