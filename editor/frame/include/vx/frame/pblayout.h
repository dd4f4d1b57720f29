// The layout page of the property bars (align, resize, rotate and order the selected objects)
// and the routing its neighbours share: their controls are editor commands that the active
// label view carries out.
#pragma once
#include "vx/frame/proppage.h"

struct AFX_CMDHANDLERINFO;

constexpr UINT VX_IDD_NAVI_LAYOUT = 8106;
constexpr UINT VX_IDD_DOCK_LAYOUT = 8206;
constexpr UINT VX_IDC_LAYOUT_TITLE = 6590;
constexpr UINT VX_IDC_LAYOUT_COLLAPSE = 8356;
constexpr UINT VX_IDB_NAVI_LAYOUT = 6503;

namespace vx {
// Commands and command-state requests below 0xF000 go to the active label view first; a
// command the view carried out gives it the focus back. TRUE when the view handled it.
BOOL RoutePageCommandToView(CNaviDlg* page, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);
} // namespace vx

class CNaviLayout : public CNaviDlg {
    DECLARE_DYNCREATE(CNaviLayout)
public:
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The page's buttons take the pictures of bitmap 6503 (20 cells).
    void AttachIcons() override;
};

// The dock's layout pane (pane 3, collapse button 8356).
class CPropDockLayout : public CNaviLayout {
    DECLARE_DYNCREATE(CPropDockLayout)
public:
    int GetPaneSlot() const override { return VX_PANE_LAYOUT; }
    BOOL OnInitDialog() override;
    // The pane's buttons take the pictures of bitmap 8004 (25 cells).
    void AttachIcons() override;
};
