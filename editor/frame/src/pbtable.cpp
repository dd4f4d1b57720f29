/*
 * Extends the drawing pane to tables. A fill goes to the selected cells when the selection is
 * exactly one table and it accepts the change; otherwise the drawing pane's own handling applies.
 * On a refresh the cells' brush is read into the same members that ApplyBrush later writes from,
 * so pane and cells stay in step. The table buttons start disabled and wait for the update pass.
 * The two docked classes add a collapse button.
 */
#include "vx/frame/pbtable.h"

#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/pblayout.h"
#include "vx/objects/tableobj.h"
#include "vx/ui/cmdui.h"
#include "vx/view/vxview.h"

IMPLEMENT_DYNCREATE(CNaviPropTable, CNaviPropDraw)
IMPLEMENT_DYNCREATE(CPropDockDraw, CNaviPropTable)
IMPLEMENT_DYNCREATE(CPropDockTable, CNaviPropTable)

BEGIN_MESSAGE_MAP(CNaviPropTable, CNaviPropDraw)
    ON_UPDATE_COMMAND_UI_RANGE(VX_IDC_TABLE_FIRST_BUTTON, VX_IDC_TABLE_LAST_BUTTON, OnUpdateTableButton)
    ON_MESSAGE(PBM_REFRESH, OnRefreshMsg)
END_MESSAGE_MAP()

void CNaviPropTable::AttachIcons()
{
    // The drawing pane's template has no table buttons: the set skips them.
    IconButtonEntry buttons[VX_IDC_TABLE_LAST_BUTTON - VX_IDC_TABLE_FIRST_BUTTON + 1];
    // The image number is the id's distance from the first button, so the ids must be consecutive
    // and in the order of the image strip.
    for (UINT id = VX_IDC_TABLE_FIRST_BUTTON; id <= VX_IDC_TABLE_LAST_BUTTON; ++id)
        buttons[id - VX_IDC_TABLE_FIRST_BUTTON] = {id, WORD(id - VX_IDC_TABLE_FIRST_BUTTON), 0};
    m_icons[0].Attach(this, buttons, int(std::size(buttons)), 2052, 10);
}

BOOL CNaviPropTable::OnInitDialog()
{
    CNaviPropDraw::OnInitDialog();
    SetupTitle(VX_IDC_TABLE_TITLE);
    // Enabled by the update pass only.
    for (UINT id = VX_IDC_TABLE_FIRST_BUTTON; id <= VX_IDC_TABLE_LAST_BUTTON; ++id)
        if (CWnd* button = GetDlgItem(int(id)))
            button->EnableWindow(FALSE);
    return TRUE;
}

BOOL CNaviPropTable::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (vx::RoutePageCommandToView(this, nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CNaviPropDraw::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Null when several objects are selected, even if one of them is a table.
CTableObj* CNaviPropTable::GetSingleTable()
{
    const std::vector<CVxObj*> selection = vx::LiveSelection(GetActiveVxView());
    return selection.size() == 1 ? vx::DynamicDowncast<CTableObj>(selection.front()) : nullptr;
}

void CNaviPropTable::ApplyBrush()
{
    // The selected cells of one table take the fill in the table's own undo step.
    if (CTableObj* table = GetSingleTable()) {
        // Works on copies, so the pane's members keep their values whatever the call does with its
        // arguments.
        LOGBRUSH brush = m_brush;
        BOOL pattern = m_patternCommon, texture = m_textureCommon;
        // TRUE writes to the cells; OnRefreshMsg passes FALSE to read. If the table does not take
        // the fill, the base class handles it.
        if (table->ExchangeSelectedCellProps(brush, pattern, texture, TRUE)) {
            table->Invalidate(GetActiveVxView());
            return;
        }
    }
    CNaviPropDraw::ApplyBrush();
}

void CNaviPropTable::OnUpdateTableButton(CCmdUI* cmd)
{
    // The view decides first; without its answer a button needs exactly one table.
    CVxView* view = GetActiveVxView();
    if (view && view->GetSafeHwnd() && view->OnCmdMsg(cmd->m_nID, CN_UPDATE_COMMAND_UI, cmd, nullptr))
        return;
    cmd->Enable(GetSingleTable() != nullptr);
}

LRESULT CNaviPropTable::OnRefreshMsg(WPARAM, LPARAM)
{
    // The combo boxes are filled before UpdateData selects values in them.
    FillCombos();
    CTableObj* table = GetSingleTable();
    if (table && table->GetCellSelection()) {
        LOGBRUSH brush = m_brush;
        BOOL pattern = TRUE, texture = TRUE;
        // The members change only after a successful read, so a failed one leaves the values the
        // pane had.
        if (table->ExchangeSelectedCellProps(brush, pattern, texture, FALSE)) {
            m_brush = brush;
            m_patternCommon = pattern;
            m_textureCommon = texture;
            UpdateData(FALSE);
        }
    }
    ShowWindow(SW_SHOW);
    return 1;
}

BOOL CPropDockDraw::OnInitDialog()
{
    CNaviPropTable::OnInitDialog();
    AttachCollapseButton(VX_IDC_DOCK_DRAW_COLLAPSE, 5);
    return TRUE;
}

BOOL CPropDockTable::OnInitDialog()
{
    CNaviPropTable::OnInitDialog();
    AttachCollapseButton(VX_IDC_DOCK_TABLE_COLLAPSE, 6);
    return TRUE;
}
