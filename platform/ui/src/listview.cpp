/*
 * Hosts a SysListView32 child that fills the view: it is created once the base view exists,
 * follows each resize, and receives the focus given to the view.
 */
#include "vx/ui/listview.h"

IMPLEMENT_DYNAMIC(CListView, CView)

BEGIN_MESSAGE_MAP(CListView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CListView::CListView() = default;
CListView::~CListView() = default;

int CListView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // The list styles are the control's; the window styles stay the view's.
    const DWORD listStyle = (lpcs ? DWORD(lpcs->style) : 0) & 0xFFFF;
    CRect rc;
    GetClientRect(&rc);
    if (!m_list.Create(u"SysListView32", u"", WS_CHILD | WS_VISIBLE | listStyle, rc, this, kListId))
        return -1;
    return 0;
}

void CListView::OnSize(UINT, int cx, int cy)
{
    // The handle is null until OnCreate has made the list, so an earlier size message is ignored.
    if (m_list.GetSafeHwnd())
        m_list.MoveWindow(0, 0, cx, cy);
}

void CListView::OnSetFocus(CWnd*)
{
    if (m_list.GetSafeHwnd())
        m_list.SetFocus();
}
