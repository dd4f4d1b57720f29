#include "vx/archive/mainfrm.h"

#include "vx/archive/folderview.h"
#include "vx/archive/preview.h"
#include "vx/archive/shelverview.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

void CMainFrame::SwitchViewMode(short) {}
void CMainFrame::UpdateFileMenu() {}
void CMainFrame::UpdateViewModeCheck() {}
void CMainFrame::UpdateToolsMenu() {}
void CMainFrame::UpdateSortMenu() {}
void CMainFrame::ShowPreviewPane(BOOL bShow)
{
    m_bPreviewShown = bShow;
}
CFolderView* CMainFrame::GetFolderPane() const
{
    return nullptr;
}
CShelverView* CMainFrame::GetListPane() const
{
    return nullptr;
}
CPreView* CMainFrame::GetPreviewPane() const
{
    return nullptr;
}
