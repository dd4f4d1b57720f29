// The main frame's part of the command bar's steps: the pages of the Express property bar.
#include "vx/frame/exppropbar.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/proppage.h"
#include "vx/view/vxview.h"

void CMainFrame::ShowExpressPage(int index)
{
    if (!m_expressBar || !m_expressBar->GetSafeHwnd())
        return;
    if (m_nMode == VX_MODE_EXPRESS && !m_expressBar->IsVisible())
        ShowControlBar(m_expressBar.get(), TRUE, FALSE);
    m_expressBar->ShowPage(index);
}

void CMainFrame::StartPictureStep()
{
    if (CVxView* view = GetActiveLabelView(); view && !view->m_selectText.m_pTable) {
        view->CancelTool();
        view->Select(nullptr, FALSE);
    }
    ShowExpressPage(VX_ROW_IMAGE);
}
