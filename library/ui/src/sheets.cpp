/*
 * Mirrors property sheets for right-to-left frames, locks a splitter's first row while the second
 * is collapsed, and builds the help path. MirrorSheetWithFrame must run before the sheet is shown,
 * since OnInitDialog reads the flag it sets.
 */
#include "vx/archive/sheets.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/ui/app.h"
#include "vx/ui/commctl.h"

CRtlPropertySheet::CRtlPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage)
{
}

CRtlPropertySheet::CRtlPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
}

BOOL CRtlPropertySheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    if (m_psh.dwFlags & VX_PSH_RTLREADING) {
        if (CTabCtrl* tabs = GetTabControl())
            tabs->ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
        ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
    }
    return result;
}

void MirrorSheetWithFrame(CRtlPropertySheet& sheet, CWnd* pFrame)
{
    if (pFrame && pFrame->GetSafeHwnd() && (pFrame->GetExStyle() & WS_EX_LAYOUTRTL))
        sheet.m_psh.dwFlags |= VX_PSH_RTLREADING;
}

void CSplitterWndEx::CollapseToFirstRow()
{
    // An ideal height this large gives row 0 all the room; row 1 gets none.
    SetRowInfo(0, 65535, 0);
    SetRowInfo(1, 0, 0);
    RecalcLayout();
    m_bFirstRowLocked = TRUE;
}

void CSplitterWndEx::RestoreFirstRow(int cyFirst)
{
    // Row 1 needs no height of its own: the last row takes what is left.
    SetRowInfo(0, cyFirst, 0);
    RecalcLayout();
    m_bFirstRowLocked = FALSE;
}

void CSplitterWndEx::TrackRowSize(int y, int row)
{
    // While locked, dragging the bar changes nothing.
    if (!m_bFirstRowLocked)
        CSplitterWnd::TrackRowSize(y, row);
}

CString GetHelpTopicPath(bool bPopups)
{
    const std::string folder = vx::ProgramFolder() + "/help";
    return CString(vx::WidePath(bPopups ? folder + "/pop.txt" : folder));
}
