// The frame page.
#include "vx/objects/framedlg.h"

#include "celldraw.h"
#include "vx/gdi/dc.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

namespace {

// Combo order: SIMPLE, THIN, THICK, SPECIAL, SPECIAL2.
constexpr int kItemCategory[5] = {VX_FRAME_SIMPLE, VX_FRAME_THIN, VX_FRAME_THICK, VX_FRAME_SPECIAL, VX_FRAME_SPECIAL2};
// Inverse of kItemCategory, indexed by category: SIMPLE gives item 0, and kItemCategory[0] gives
// SIMPLE back. Both tables and the order of the names in the string resource must change together.
constexpr int kCategoryItem[5] = {1, 2, 3, 0, 4};
constexpr UINT kCategoryNames = 17551;

} // namespace

IMPLEMENT_DYNAMIC(CFrameDlg, CPropertyPageHelp)

CFrameDlg::CFrameDlg() : CPropertyPageHelp(kTemplate) {}

int CFrameDlg::CategoryOfItem(int item) { return item >= 0 && item < 5 ? kItemCategory[item] : VX_FRAME_THIN; }

int CFrameDlg::ItemOfCategory(int category) { return kCategoryItem[category >= 0 && category < 5 ? category : VX_FRAME_THIN]; }

BOOL CFrameDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    m_grid.CreateFromDlgItem(this, kGrid);
    if (auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kCategory))) {
        combo->ResetContent();
        const CString names = vx::LoadStringOrEmpty(kCategoryNames);
        int start = 0;
        // Splits the names at the bars: "A|B" adds A, then B. The IsEmpty test keeps a missing
        // string from adding one blank item.
        while (start <= names.GetLength() && !names.IsEmpty()) {
            int bar = names.Find(u'|', start);
            if (bar < 0)
                bar = names.GetLength();
            combo->AddString(names.Mid(start, bar - start));
            start = bar + 1;
        }
        // Must come before BuildGrid, which reads the category back from the combo.
        combo->SetCurSel(ItemOfCategory(m_frame.m_category));
    }
    BuildGrid();
    return TRUE;
}

// Brings grid and check box in line with the category chosen in the combo; runs at the start and
// after each change of category.
void CFrameDlg::BuildGrid()
{
    if (auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kCategory)); combo && combo->GetCurSel() >= 0)
        m_frame.m_category = CategoryOfItem(combo->GetCurSel());
    const BOOL special = CFrameObj::IsSpecialCategory(m_frame.m_category);
    if (m_grid.GetSafeHwnd()) {
        // The shape designs are wide: two to a row.
        m_grid.SetCellCount(VxFrameDesignCount(m_frame.m_category), special ? 2 : 3, special ? 4 : 3, TRUE);
        m_grid.SelectCell(m_frame.m_frameStyle);
        m_grid.Invalidate();
    }
    if (auto* check = DYNAMIC_DOWNCAST(CButton, GetDlgItem(kStretch))) {
        check->EnableWindow(special);
        // Tile categories show the box checked and disabled. m_stretchCentre is not touched, so
        // the user's choice is back when a special category is chosen again.
        check->SetCheck(!special || m_frame.m_stretchCentre ? BST_CHECKED : BST_UNCHECKED);
    }
}

BOOL CFrameDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const UINT code = HIWORD(wParam);
    if (id == kCategory && code == CBN_SELCHANGE) {
        BuildGrid();
        return TRUE;
    }
    if (id == kGrid && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const int cell = m_grid.GetSelectedCell();
        // -1 stands for no selection; the frame's drawing code clamps it to design 0.
        m_frame.m_frameStyle = cell >= 0 && cell < m_grid.GetCellCount() ? cell : -1;
        // A double click chooses the design and closes the sheet as with OK.
        if (code == LBN_DBLCLK)
            if (auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, GetParent()))
                sheet->PressButton(PSBTN_OK);
        return TRUE;
    }
    if (id == kStretch && code == BN_CLICKED) {
        if (CFrameObj::IsSpecialCategory(m_frame.m_category))
            m_frame.m_stretchCentre = IsDlgButtonChecked(kStretch) == BST_CHECKED;
        return TRUE;
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

BOOL CFrameDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // DrawGridCell sees each message first; those it does not handle go on to the base page.
    if (vx::objdraw::DrawGridCell(message, wParam, lParam, pResult, kGrid, [this](VXDRAWITEM* item) { DrawCell(item); }))
        return TRUE;
    return CPropertyPageHelp::OnWndMsg(message, wParam, lParam, pResult);
}

void CFrameDlg::DrawCell(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    m_grid.OnDrawCell(item);
    CRect cell(item->rcItem);
    cell.DeflateRect(4, 5);
    // The page's frame shows each design in turn: pixels, in the cell's colours.
    const int style = m_frame.m_frameStyle;
    const RECT rect = m_frame.m_rect;
    m_frame.m_frameStyle = int(item->itemID);
    m_frame.m_rect = cell;
    // The 0x8000 flag makes one tile pixel one unit of the cell and switches the centre stretch
    // off, so the preview is not scaled like a frame on the page.
    m_frame.Draw(item->pDC, 0x8000 | 0x40);
    // Style and rectangle were only borrowed for this cell. Without putting them back, painting
    // the grid would change the settings that the sheet's caller reads from m_frame.
    m_frame.m_frameStyle = style;
    m_frame.m_rect = rect;
}

// Reads the controls once more, so m_frame agrees with them even if no change was notified.
void CFrameDlg::OnOK()
{
    if (auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kCategory)); combo && combo->GetCurSel() >= 0)
        m_frame.m_category = CategoryOfItem(combo->GetCurSel());
    const int cell = m_grid.GetSafeHwnd() ? m_grid.GetSelectedCell() : -1;
    m_frame.m_frameStyle = cell >= 0 && cell < m_grid.GetCellCount() ? cell : -1;
    // For tile categories the box is shown checked whatever the setting, so reading it there would
    // overwrite the stored choice.
    if (CFrameObj::IsSpecialCategory(m_frame.m_category))
        m_frame.m_stretchCentre = IsDlgButtonChecked(kStretch) == BST_CHECKED;
    CPropertyPageHelp::OnOK();
}
