// The table property page: the drawing page's fill and line controls for the selected table's
// cells, and the table editing buttons (editor commands the active label view carries out).
// The dock's drawing pane is this page on a template without table buttons.
#pragma once
#include "vx/frame/pbdraw.h"

constexpr UINT VX_IDC_TABLE_TITLE = 6680;
constexpr UINT VX_IDC_TABLE_FIRST_BUTTON = 36000;
constexpr UINT VX_IDC_TABLE_LAST_BUTTON = 36009;
constexpr UINT VX_IDC_DOCK_DRAW_COLLAPSE = 3662;
constexpr UINT VX_IDC_DOCK_TABLE_COLLAPSE = 3664;

class CTableObj;

class CNaviPropTable : public CNaviPropDraw {
    DECLARE_DYNCREATE(CNaviPropTable)
public:
    BOOL OnInitDialog() override;
    // The table buttons take the pictures of bitmap 2052 (10 cells).
    void AttachIcons() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // With exactly one table selected its selected cells take the page's fill; otherwise (or
    // when the cells refuse) as the drawing page.
    void ApplyBrush() override;
    // The one selected table, or null.
    CTableObj* GetSingleTable();

protected:
    void OnUpdateTableButton(CCmdUI* cmd);
    LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The dock's drawing pane (pane 5) and table pane (pane 6).
class CPropDockDraw : public CNaviPropTable {
    DECLARE_DYNCREATE(CPropDockDraw)
public:
    int GetPaneSlot() const override { return VX_PANE_DRAWING; }
    BOOL OnInitDialog() override;
};

class CPropDockTable : public CNaviPropTable {
    DECLARE_DYNCREATE(CPropDockTable)
public:
    int GetPaneSlot() const override { return VX_PANE_TABLE; }
    BOOL OnInitDialog() override;
};
