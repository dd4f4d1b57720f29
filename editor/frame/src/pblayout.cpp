/*
 * Implements the two layout pages, whose buttons act mainly through the active view. OnCommand
 * first turns certain double clicks into ordinary clicks, then OnCmdMsg offers the command to the
 * view and falls back to the page's own handlers. The dock variant inherits this path and adds its
 * own icons and a collapse button.
 */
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
    // FALSE means the view did not take the command, and the caller goes on with its normal
    // routing.
    if (id >= kFrameworkCommands)
        return FALSE;
    CVxView* view = GetActiveVxView();
    if (!view || !view->GetSafeHwnd() || !view->OnCmdMsg(id, code, extra, info))
        return FALSE;
    // A non-null info means the framework only asks who would handle the command, so the focus
    // moves just for a command that was really carried out.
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
    // In quick clicking, the second click arrives as BN_DOUBLECLICKED. For the listed ids it is
    // passed on as BN_CLICKED, so two fast clicks on 3830 act twice; for other buttons it is
    // swallowed.
    if (HIWORD(wParam) == BN_DOUBLECLICKED) {
        for (UINT repeat : kRepeatOnDoubleClick)
            if (repeat == id)
                return CNaviDlg::OnCommand(WPARAM(MAKELONG(WORD(id), WORD(BN_CLICKED))), lParam);
        return TRUE;
    }
    return CNaviDlg::OnCommand(wParam, lParam);
}

void CNaviLayout::AttachIcons()
{
    static const IconButtonEntry kButtons[] = {
        {3809, 0, 0},  {3810, 1, 0},  {3811, 2, 0},  {3812, 3, 0},  {3813, 4, 0},  {3814, 5, 0},  {3815, 6, 0},
        {3816, 7, 0},  {3817, 8, 0},  {3818, 9, 0},  {3819, 10, 0}, {3820, 11, 0}, {3830, 12, 0}, {3831, 13, 0},
        {3832, 14, 0}, {3833, 15, 0}, {2357, 16, 0}, {2358, 17, 0}, {2355, 18, 0}, {2354, 19, 0},
    };
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), VX_IDB_NAVI_LAYOUT, 20);
}

// The icon indices differ from those of the base page, so the tables can't be shared: button 2357
// has index 16 there and 12 here.
void CPropDockLayout::AttachIcons()
{
    static const IconButtonEntry kButtons[] = {
        {3800, 0, 0},  {3801, 1, 0},  {3802, 2, 0},  {3803, 3, 0},  {3804, 4, 0},  {3805, 5, 0},
        {2357, 12, 0}, {2358, 13, 0}, {2355, 14, 0}, {2354, 15, 0}, {2350, 16, 0}, {2351, 17, 0},
        {3830, 18, 0}, {3831, 19, 0}, {3832, 20, 0}, {3833, 21, 0}, {3808, 22, 0}, {3806, 23, 0},
        {3807, 24, 0},
    };
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), 8004, 25);
}

BOOL CPropDockLayout::OnInitDialog()
{
    CNaviLayout::OnInitDialog();
    AttachCollapseButton(VX_IDC_LAYOUT_COLLAPSE, 3);
    return TRUE;
}
