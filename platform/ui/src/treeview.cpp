/*
 * Hosts a tree control inside a view: OnCreate makes the tree as a child, and later sizing, focus
 * and style changes are passed on to it. The tree's notifications go to OnTreeNotify first and to
 * the normal routing only if that declines.
 */
#include "vx/ui/treeview.h"

#include "vx/ui/msg.h"

IMPLEMENT_DYNAMIC(CTreeView, CView)

BEGIN_MESSAGE_MAP(CTreeView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

namespace {

// The tree's own style bits; the rest stay the view's.
constexpr DWORD kTreeStyles = 0xFFFF;

} // namespace

CTreeView::~CTreeView() = default;

int CTreeView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    const DWORD style = WS_CHILD | WS_VISIBLE | (lpcs ? DWORD(lpcs->style) & kTreeStyles : 0);
    if (!m_tree.CreateEx(0, u"SysTreeView32", u"", style, client, this, AFX_IDW_PANE_FIRST))
        return -1;
    return 0;
}

void CTreeView::OnSize(UINT, int cx, int cy)
{
    if (m_tree.GetSafeHwnd())
        m_tree.MoveWindow(0, 0, cx, cy);
}

void CTreeView::OnSetFocus(CWnd*)
{
    if (m_tree.GetSafeHwnd())
        m_tree.SetFocus();
}

void CTreeView::ModifyTreeStyle(DWORD remove, DWORD add)
{
    // The view changes too, so the low style bits of both windows stay in step.
    ModifyStyle(remove & kTreeStyles, add & kTreeStyles);
    if (m_tree.GetSafeHwnd())
        m_tree.ModifyStyle(remove & kTreeStyles, add & kTreeStyles);
}

BOOL CTreeView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && m_tree.GetSafeHwnd() && hdr->hwndFrom == m_tree.GetSafeHwnd()) {
        LRESULT result = 0;
        if (OnTreeNotify(hdr, &result)) {
            if (pResult)
                *pResult = result;
            return TRUE;
        }
    }
    return CView::OnNotify(wParam, lParam, pResult);
}

BOOL CTreeView::OnTreeNotify(NMHDR*, LRESULT*) { return FALSE; }

BOOL CTreeView::PreTranslateMessage(MSG* pMsg)
{
    const bool key = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN;
    // Climbing from the message's window also catches keys typed in a child of the tree.
    if (key && m_tree.GetSafeHwnd() && pMsg->hwnd != GetSafeHwnd()) {
        for (CWnd* w = CWnd::FromHandle(pMsg->hwnd); w && w != this; w = w->GetParent())
            if (w == &m_tree)
                return OnTreeKey(pMsg);
    }
    return CView::PreTranslateMessage(pMsg);
}

BOOL CTreeView::OnTreeKey(MSG* pMsg)
{
    // The view's own message map gets to see the key, and FALSE then lets the tree handle it as
    // well.
    SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
    return FALSE;
}
