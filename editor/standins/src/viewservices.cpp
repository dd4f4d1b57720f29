/*
 * Stores the page tab's name and counts refreshes; a null name keeps the old tab but still counts.
 */
#include "vx/standins/viewservices.h"

IMPLEMENT_DYNAMIC(CLayoutSplitWnd, CWnd)

void CLayoutSplitWnd::RefreshPageTabs(LPCTSTR pageName)
{
    if (pageName)
        m_currentTab = pageName;
    ++m_refreshCount;
}
