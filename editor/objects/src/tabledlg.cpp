/*
 * Runs the dialogs that change a table: its property sheet, the fill of its selected cells, and
 * the width or height of cells. The table sheet edits a copy of four table values and writes it
 * back only on OK. The cell size dialog keeps m_value in model units between m_minimum and
 * m_maximum: typed text reaches it through CommitEdit after a pause or on loss of focus, spin
 * steps reach it through OnNotify, and Show writes it back to the controls.
 */
#include "vx/objects/tabledlg.h"

#include "vx/document/propsheetobj.h"

#include <algorithm>

namespace {

constexpr UINT_PTR kEntryTimer = 20;
constexpr UINT kEntryDelay = 1500;

} // namespace

// The sheet of a table: its own page first, then the shared pages.
BOOL VxRunTablePropertySheet(CTableObj& table)
{
    CVxObjProperty sheet(static_cast<UINT>(IDS_TABLE_TYPE));
    CTableDlg page;
    page.m_table.m_columns = table.m_columns;
    page.m_table.m_rows = table.m_rows;
    page.m_table.m_autoSize = table.m_autoSize;
    page.m_table.m_keepSize = table.m_keepSize;
    sheet.AddPage(&page);
    if (sheet.SetupPages(&table, VX_PAGE_DRAW | VX_PAGE_COLOR | VX_PAGE_POSITION | VX_PAGE_EXTRA) != IDOK)
        return FALSE;
    // Only the values are stored here; the cell list is not adapted to the new counts.
    table.m_columns = page.m_table.m_columns;
    table.m_rows = page.m_table.m_rows;
    table.m_autoSize = page.m_table.m_autoSize;
    table.m_keepSize = page.m_table.m_keepSize;
    return TRUE;
}

// Returns the chosen size on OK and -1 on Cancel, so -1 must not be a valid size between minimum
// and maximum.
int VxRunTableCellSizeDialog(BOOL height, int minimum, int maximum, int value)
{
    if (height) {
        CTableCellHeightDlg dlg(minimum, maximum, value);
        return dlg.DoModal() == IDOK ? dlg.m_value : -1;
    }
    CTableCellWidthDlg dlg(minimum, maximum, value);
    return dlg.DoModal() == IDOK ? dlg.m_value : -1;
}

BOOL CTableObj::EditTableProperties()
{
    // The line/fill and colour pages show and set the selected cells' fill.
    m_editingCells = TRUE;
    CVxObjProperty sheet(static_cast<UINT>(IDS_TABLE_TYPE));
    const BOOL ok = sheet.SetupPages(this, VX_PAGE_DRAW | VX_PAGE_COLOR) == IDOK;
    m_editingCells = FALSE;
    if (ok)
        Invalidate(nullptr);
    return ok;
}

// ---- the table page -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTableDlg, CPropertyPageHelp)

CTableDlg::CTableDlg() : CPropertyPageHelp(22050) {}

void CTableDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, 22071, m_rowSpin);
    DDX_Control(pDX, 22074, m_columnSpin);
    UINT columns = UINT(m_table.m_columns), rows = UINT(m_table.m_rows);
    DDX_Text(pDX, 22073, columns);
    DDX_Text(pDX, 22070, rows);
    DDV_MinMaxUInt(pDX, rows, 1, 100);
    // Both edits were exchanged before the checks, which leaves the rows edit as the last prepared
    // control. This makes a failed column check point at the columns edit.
    pDX->PrepareEditCtrl(22073);
    DDV_MinMaxUInt(pDX, columns, 1, 100);
    // Stored after the checks, whose failure leaves by exception, so a typed count such as 0 or
    // 101 does not reach m_table.
    m_table.m_columns = int(columns);
    m_table.m_rows = int(rows);
    int autoSize = m_table.m_autoSize ? 1 : 0, keepSize = m_table.m_keepSize ? 1 : 0;
    DDX_Check(pDX, 22076, autoSize);
    DDX_Check(pDX, 22077, keepSize);
    m_table.m_autoSize = autoSize ? TRUE : FALSE;
    m_table.m_keepSize = keepSize ? TRUE : FALSE;
}

BOOL CTableDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    for (CSpinButtonCtrl* s : {&m_rowSpin, &m_columnSpin}) {
        s->SetRange32(1, 100);
        s->SetBase(10);
    }
    m_rowSpin.SetPos32(m_table.m_rows);
    m_columnSpin.SetPos32(m_table.m_columns);
    return TRUE;
}

// ---- the cell size dialogs ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTableCellSizeDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CTableCellSizeDlg, CDialogHelp)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CTableCellSizeDlg::CTableCellSizeDlg(UINT templateId, int editId, int spinId, int minimum, int maximum, int value,
                                     CWnd* parent)
    : CDialogHelp(templateId, parent), m_editId(editId), m_spinId(spinId), m_maximum(maximum), m_minimum(minimum),
      m_value(value)
{
}

BOOL CTableCellSizeDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    m_unit.Set(GetDisplayUnit(TRUE), 720);
    m_edit = GetDlgItem(m_editId);
    m_spin.SubclassDlgItem(UINT(m_spinId), this);
    // The spin control counts in display steps, not model units, so its range needs the same
    // ScaleByUnit as its position in Show.
    m_spin.SetRange32(m_unit.ScaleByUnit(m_minimum), m_unit.ScaleByUnit(m_maximum));
    m_spin.SetBase(10);
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    Show(TRUE);
    return TRUE;
}

void CTableCellSizeDlg::Show(BOOL spin)
{
    // SetWindowText sends EN_CHANGE from inside the call; the flag keeps OnCommand from starting
    // the timer for text the dialog wrote itself.
    m_showing = TRUE;
    if (m_edit)
        m_edit->SetWindowText(m_unit.Format(m_value, TRUE, FALSE).GetString());
    m_showing = FALSE;
    if (spin)
        m_spin.SetPos32(m_unit.ScaleByUnit(m_value));
}

BOOL CTableCellSizeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (int(LOWORD(wParam)) == m_editId) {
        switch (HIWORD(wParam)) {
        case EN_CHANGE:
            // Typing restarts the wait; the text shown from here does not.
            if (!m_showing)
                m_timer = SetTimer(kEntryTimer, kEntryDelay);
            return TRUE;
        case EN_KILLFOCUS: CommitEdit(); return TRUE;
        default: break;
        }
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

BOOL CTableCellSizeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && int(hdr->idFrom) == m_spinId && hdr->code == UDN_DELTAPOS) {
        auto* ud = reinterpret_cast<NMUPDOWN*>(lParam);
        m_value = std::clamp(m_unit.ScaleSpinToModel(ud->iPos, ud->iDelta), m_minimum, m_maximum);
        // The spin position is left alone, because the control applies the step itself once the
        // result 0 allows it.
        Show(FALSE);
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CDialogHelp::OnNotify(wParam, lParam, pResult);
}

void CTableCellSizeDlg::OnTimer(UINT_PTR id)
{
    if (id != kEntryTimer)
        return;
    if (EditHasFocus())
        CommitEdit();
}

BOOL CTableCellSizeDlg::EditHasFocus() const { return m_edit && CWnd::GetFocus() == m_edit; }

void CTableCellSizeDlg::CommitEdit()
{
    // Stopped first, so that a commit caused by losing focus is not followed by a timed one.
    if (m_timer) {
        KillTimer(kEntryTimer);
        m_timer = 0;
    }
    if (!m_edit)
        return;
    CString text;
    m_edit->GetWindowText(text);
    // Unchanged text is not parsed: the shown number may be rounded, and reading it back could
    // shift m_value.
    if (text == m_unit.Format(m_value, TRUE, FALSE))
        return;
    // Empty text keeps the old value, which Show then puts back into the edit.
    m_value = std::clamp(text.IsEmpty() ? m_value : m_unit.Parse(text, m_value), m_minimum, m_maximum);
    Show(TRUE);
}
