/*
 * Shows a popup menu at the point of a context-menu message on a toolbar, found by following a
 * stored path of submenu positions through a menu resource, with the main window as its owner.
 */
#include "vx/ui/vxtoolbar.h"

#include "vx/ui/app.h"
#include "vx/ui/menu.h"

IMPLEMENT_DYNAMIC(CVxToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CVxToolBar, CToolBar)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

void CVxToolBar::SetBarsMenu(UINT nMenuId, std::vector<int> popupPath)
{
    m_nBarsMenu = nMenuId;
    m_barsMenuPath = std::move(popupPath);
}

void CVxToolBar::OnContextMenu(CWnd*, CPoint point)
{
    if (!m_nBarsMenu)
        return;
    CMenu menu;
    if (!menu.LoadMenu(m_nBarsMenu))
        return;
    CMenu* popup = &menu;
    for (int pos : m_barsMenuPath) {
        popup = popup ? popup->GetSubMenu(pos) : nullptr;
    }
    // With an empty path nothing opens.
    if (popup && popup != &menu)
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
}
