/*
 * Lets the user pick a frame design for the one selected frame object. m_preview is the page's
 * working copy: Refresh loads it from the selection, the category combo and the design grid change
 * it, and Apply writes category and style back after recording undo. The same m_preview also
 * paints the grid's sample cells, with the frame's own pen. Most handlers do nothing unless
 * exactly one frame is selected.
 */
#include "vx/frame/pbframe.h"

#include "vx/document/undo.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/pbdraw.h"
#include "vx/gdi/dc.h"
#include "vx/ui/ctl.h"
#include "vx/view/vxview.h"

#include <algorithm>

namespace {

// The index is the entry in the category combo, so the order has to match the strings loaded from
// VX_IDS_FRAME_CATEGORIES. The two functions below repeat the length 5 and must grow with the
// table.
constexpr int kCategoryOfEntry[] = {VX_FRAME_SIMPLE, VX_FRAME_THIN, VX_FRAME_THICK, VX_FRAME_SPECIAL,
                                    VX_FRAME_SPECIAL2};
// The preview is drawn as a sample, not as a label object.
constexpr UINT kDrawSample = 0x8000;

} // namespace

// Entry 2 gives VX_FRAME_THICK; an entry outside 0 to 4, such as the -1 of an empty selection,
// falls back to VX_FRAME_THIN.
int vx::FrameCategoryOfEntry(int entry) { return entry >= 0 && entry < 5 ? kCategoryOfEntry[entry] : VX_FRAME_THIN; }

// A category missing from the table gives entry 1, which is VX_FRAME_THIN, so both directions
// share one fallback.
int vx::FrameEntryOfCategory(int category)
{
    for (int entry = 0; entry < 5; ++entry)
        if (kCategoryOfEntry[entry] == category)
            return entry;
    return 1;
}

IMPLEMENT_DYNCREATE(CNaviFrame, CNaviDlg)

BEGIN_MESSAGE_MAP(CNaviFrame, CNaviDlg)
    ON_CBN_SELCHANGE(VX_IDC_FRAME_CATEGORY, OnCategoryChosen)
    ON_LBN_SELCHANGE(VX_IDC_FRAME_STYLES, OnStyleChosen)
    ON_BN_CLICKED(VX_IDC_FRAME_STRETCH, OnStretchClicked)
    ON_WM_SIZE()
    ON_MESSAGE(VXM_DRAWITEM, OnDrawCell)
    ON_MESSAGE(PBM_REFRESH, OnRefreshMsg)
END_MESSAGE_MAP()

BOOL CNaviFrame::OnInitDialog()
{
    SetupTitle(VX_IDC_FRAME_TITLE);
    SetupHeading(3672);
    SetupHeading(3673);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(int(VX_IDC_FRAME_CATEGORY))))
        FillComboFromResource(combo, VX_IDS_FRAME_CATEGORIES);
    // The grid takes the list box's place.
    if (CWnd* placeholder = GetDlgItem(int(VX_IDC_FRAME_STYLES))) {
        // The rectangle must be read before the placeholder is destroyed, and turned into client
        // coordinates because the grid is created as a child. The grid takes over the control id,
        // which keeps the ON_LBN_SELCHANGE entry of the message map working.
        CRect rect;
        placeholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        placeholder->DestroyWindow();
        m_grid.Create(0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_BORDER, rect, this, VX_IDC_FRAME_STYLES);
    }
    if (CWnd* stretch = GetDlgItem(int(VX_IDC_FRAME_STRETCH)))
        stretch->ShowWindow(SW_HIDE);
    CNaviDlg::OnInitDialog();
    Refresh();
    return TRUE;
}

// Null for an empty or multiple selection and for a single object that is no frame; callers have
// to test it.
CFrameObj* CNaviFrame::GetSelectedFrame()
{
    const std::vector<CVxObj*> selection = vx::LiveSelection(GetActiveVxView());
    return selection.size() == 1 ? vx::DynamicDowncast<CFrameObj>(selection.front()) : nullptr;
}

void CNaviFrame::ShowStretch()
{
    const BOOL special = CFrameObj::IsSpecialCategory(m_preview.m_category);
    if (GetDlgItem(int(VX_IDC_FRAME_STRETCH))) {
        CheckDlgButton(int(VX_IDC_FRAME_STRETCH), special && m_preview.m_stretchCentre ? BST_CHECKED : BST_UNCHECKED);
        GetDlgItem(int(VX_IDC_FRAME_STRETCH))->EnableWindow(special);
    }
}

void CNaviFrame::Refresh()
{
    CFrameObj* frame = GetSelectedFrame();
    if (!frame)
        return;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(int(VX_IDC_FRAME_CATEGORY))))
        combo->SetCurSel(vx::FrameEntryOfCategory(frame->m_category));
    m_preview.m_category = frame->m_category;
    m_preview.m_frameStyle = frame->m_frameStyle;
    m_preview.m_stretchCentre = frame->m_stretchCentre;
    const LOGPEN pen = frame->GetLogPen();
    m_preview.SetLogPen(pen.lopnStyle, pen.lopnWidth.x, pen.lopnWidth.y, pen.lopnColor);
    ShowStretch();
    LayoutGrid();
}

// Rows depend on the category and on the grid's height, so this runs again after a change of
// either. A client height of 300 gives 6 rows in one column for a special category (300 / 50) and
// 5 rows in two columns otherwise (300 / 60); a very low grid still gets one row.
void CNaviFrame::LayoutGrid()
{
    if (!m_grid.GetSafeHwnd())
        return;
    const BOOL special = CFrameObj::IsSpecialCategory(m_preview.m_category);
    CRect rect;
    m_grid.GetClientRect(&rect);
    const int rows = std::max(1, int(rect.Height()) / (special ? 50 : 60));
    m_grid.SetCellCount(VxFrameDesignCount(m_preview.m_category), special ? 1 : 2, rows, TRUE);
    m_grid.SelectCell(m_preview.m_frameStyle);
}

void CNaviFrame::Apply()
{
    CFrameObj* frame = GetSelectedFrame();
    CVxDoc* doc = frame ? frame->m_document : nullptr;
    if (!frame || !doc)
        return;
    // Undo is recorded before the fields change, so that it captures the old design.
    doc->RecordUndo(frame, VX_UNDO_CHANGED, VX_UNDO_STEP_PAGE);
    frame->m_category = m_preview.m_category;
    frame->m_frameStyle = m_preview.m_frameStyle;
    frame->Invalidate(GetActiveVxView());
}

void CNaviFrame::OnCategoryChosen()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(int(VX_IDC_FRAME_CATEGORY)));
    if (!combo || combo->GetCurSel() < 0)
        return;
    m_preview.m_category = vx::FrameCategoryOfEntry(combo->GetCurSel());
    // A style is an index into the designs of one category, so the old index means nothing in the
    // new one and the choice restarts at design 0.
    m_preview.m_frameStyle = 0;
    LayoutGrid();
    ShowStretch();
    Apply();
}

void CNaviFrame::OnStyleChosen()
{
    const int cell = m_grid.GetSelectedCell();
    // A cell beyond the last design is stored as -1: with 7 designs, cell 6 stays 6 and cell 7
    // becomes -1.
    m_preview.m_frameStyle = cell < m_grid.GetCellCount() ? cell : -1;
    Apply();
}

void CNaviFrame::OnStretchClicked()
{
    CFrameObj* frame = GetSelectedFrame();
    if (!frame || !CFrameObj::IsSpecialCategory(frame->m_category))
        return;
    frame->m_stretchCentre = IsDlgButtonChecked(int(VX_IDC_FRAME_STRETCH)) == BST_CHECKED;
    m_preview.m_stretchCentre = frame->m_stretchCentre;
    frame->Invalidate(GetActiveVxView());
}

void CNaviFrame::OnSize(UINT, int, int cy)
{
    // A size message can arrive before OnInitDialog has created the grid.
    if (!m_grid.GetSafeHwnd())
        return;
    CRect rect;
    m_grid.GetWindowRect(&rect);
    ScreenToClient(&rect);
    // The grid reaches the page's bottom.
    if (cy > rect.top) {
        m_grid.MoveWindow(rect.left, rect.top, rect.Width(), cy - rect.top);
        LayoutGrid();
    }
}

LRESULT CNaviFrame::OnDrawCell(WPARAM, LPARAM lParam)
{
    auto* item = reinterpret_cast<VXDRAWITEM*>(lParam);
    if (!item || !item->pDC)
        return 0;
    m_grid.OnDrawCell(item);
    // The cell's index is lent to m_preview for one drawing and the chosen style is put back
    // afterwards. Without that, painting the grid would change the style that Apply later writes
    // to the frame.
    const int style = m_preview.m_frameStyle;
    m_preview.m_frameStyle = int(item->itemID);
    CRect cell(item->rcItem);
    cell.DeflateRect(4, 5);
    m_preview.SetRect(cell);
    m_preview.Draw(item->pDC, kDrawSample);
    m_preview.m_frameStyle = style;
    return 1;
}

LRESULT CNaviFrame::OnRefreshMsg(WPARAM, LPARAM)
{
    Refresh();
    return 1;
}
