#include "vx/frame/pblayout.h"

#include "vx/ui/msg.h"
#include "vx/view/vxview.h"

namespace {

// The buttons a double click runs once more (as a second click).
constexpr UINT kRepeatOnDoubleClick[] = {3830, 3831, 2357, 2358};
constexpr UINT kFrameworkCommands = 0xF000;

} // namespace

BOOL vx::RoutePageCommandToView(CNaviDlg* page, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (id >= kFrameworkCommands)
        return FALSE;
    CVxView* view = GetActiveVxView();
    if (!view || !view->GetSafeHwnd() || !view->OnCmdMsg(id, code, extra, info))
        return FALSE;
    if (code == CN_COMMAND && !info && page)
        page->FocusView();
    return TRUE;
}

IMPLEMENT_DYNCREATE(CNaviLayout, CNaviDlg)
IMPLEMENT_DYNCREATE(CPropDockLayout, CNaviLayout)

BOOL CNaviLayout::OnInitDialog()
{
    SetupTitle(VX_IDC_LAYOUT_TITLE);
    for (UINT id = 6592; id <= 6596; ++id)
        SetupHeading(id);
    CNaviDlg::OnInitDialog();
    return TRUE;
}

BOOL CNaviLayout::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (vx::RoutePageCommandToView(this, nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CNaviDlg::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CNaviLayout::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_DOUBLECLICKED) {
        for (UINT repeat : kRepeatOnDoubleClick)
            if (repeat == id)
                return CNaviDlg::OnCommand(WPARAM(MAKELONG(WORD(id), WORD(BN_CLICKED))), lParam);
        return TRUE;
    }
    return CNaviDlg::OnCommand(wParam, lParam);
}

BOOL CPropDockLayout::OnInitDialog()
{
    CNaviLayout::OnInitDialog();
    AttachCollapseButton(VX_IDC_LAYOUT_COLLAPSE, 3);
    return TRUE;
}
