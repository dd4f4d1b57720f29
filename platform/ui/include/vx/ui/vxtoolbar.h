// The suite's tool bars: framework tool bars that may offer a menu of the program's bars on a
// right click. The editor's bars and the label library's bar share this class, so both
// programs lay out and handle their bars alike.
#pragma once
#include "vx/ui/bars.h"

#include <vector>

class CVxToolBar : public CToolBar {
    DECLARE_DYNAMIC(CVxToolBar)
public:
    // The popup a right click on the bar offers: the menu resource and the positions that lead
    // to the popup inside it. Without one (menu 0) the click offers nothing.
    void SetBarsMenu(UINT nMenuId, std::vector<int> popupPath);
    UINT GetBarsMenuId() const { return m_nBarsMenu; }
    void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    UINT m_nBarsMenu = 0;
    std::vector<int> m_barsMenuPath;
};
