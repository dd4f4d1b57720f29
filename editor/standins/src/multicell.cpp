/*
 * Implements a scrolling grid of text cells that replaces a placeholder control in a dialog. The
 * cells form one list, row by row, and the column count and top row turn an index into a place on
 * screen and back. Mouse and keyboard input goes through SelectByUser, which tells the parent
 * about a change, while SelectCell called from code stays silent. In painting, the parent is
 * offered each cell first and the grid draws those it declines. Cell count and texts can be set
 * before the window exists.
 */
#include "vx/standins/multicell.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/document/frameservices.h"
#include "vx/text/textdraw.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <utility>

namespace {

bool LessNoCase(const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; }

} // namespace

// Five colours are fixed so that they do not vary with the system's settings; other indices are
// passed on.
COLORREF MultiCellSysColor(int index)
{
    switch (index) {
    case MultiCellColor::kAppWorkspace:
        return RGB(171, 171, 171);
    case MultiCellColor::kHighlight:
        return RGB(0, 120, 215);
    case MultiCellColor::kHighlightText:
        return RGB(255, 255, 255);
    case MultiCellColor::kButtonFace:
        return RGB(240, 240, 240);
    case MultiCellColor::kInactiveCaptionText:
        return RGB(67, 78, 84);
    default:
        return VxGetSysColor(index);
    }
}

// ---- CMultiCell ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMultiCell, CWnd)

BEGIN_MESSAGE_MAP(CMultiCell, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMultiCell::CMultiCell() = default;

// The window is destroyed while the object is still a CMultiCell; in the base destructor the
// members and overrides of this class would be gone.
CMultiCell::~CMultiCell()
{
    if (m_hWnd)
        DestroyWindow();
}

// Takes over the placeholder's rectangle, id, tab position and some of its styles. The placeholder
// is destroyed only after the grid was created, so a failure leaves the dialog as it was.
BOOL CMultiCell::CreateFromDlgItem(CWnd* dialog, int placeholderId)
{
    CWnd* placeholder = dialog ? dialog->GetDlgItem(placeholderId) : nullptr;
    if (!placeholder)
        return FALSE;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    // Shown unless the placeholder was hidden itself (a hidden dialog shows none of its children).
    QWidget* widget = placeholder->GetWidget();
    const DWORD shown = widget && !widget->isHidden() ? WS_VISIBLE : 0;
    const DWORD style = (placeholder->GetStyle() & (WS_DISABLED | WS_BORDER | WS_GROUP)) | shown | WS_CHILD |
                        WS_TABSTOP | WS_VSCROLL;
    if (!CreateEx(placeholder->GetExStyle(), nullptr, nullptr, style, rect, dialog, UINT(placeholderId)))
        return FALSE;
    // The grid takes the placeholder's place in the tab order.
    SetWindowPos(placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    placeholder->DestroyWindow();
    // Needed here because the call in SetCellCount does nothing while there is no window.
    UpdateScrollBar();
    return TRUE;
}

// Without clear, the texts up to the new count, the selection and the scroll position are kept as
// far as they still fit. Columns and visible rows are at least 1 because the other methods divide
// by them.
void CMultiCell::SetCellCount(int count, int columns, int visibleRows, BOOL clear)
{
    m_cellCount = std::max(0, count);
    m_columns = std::max(1, columns);
    m_visibleRows = std::max(1, visibleRows);
    if (clear) {
        m_texts.clear();
        m_selected = 0;
        m_topRow = 0;
    }
    m_texts.resize(size_t(m_cellCount));
    if (m_selected >= m_cellCount)
        m_selected = std::max(0, m_cellCount - 1);
    UpdateScrollBar();
    // Brings the old top row back into the new range. It repaints only when the row changes, hence
    // the separate Invalidate.
    ScrollToRow(m_topRow);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Does not repaint, and ignores an index out of range; call it after SetCellCount has made room.
void CMultiCell::SetCellText(int index, LPCTSTR text)
{
    if (index < 0 || index >= m_cellCount)
        return;
    m_texts[size_t(index)] = text ? text : u"";
}

void CMultiCell::GetCellText(int index, CString& text) const
{
    if (index < 0 || index >= m_cellCount)
        text.Empty();
    else
        text = m_texts[size_t(index)];
}

// Sorts the first count cells without regard to case and leaves the rest in place. The selection
// stays on its index, not on its text.
void CMultiCell::SortCells(int count)
{
    count = std::clamp(count, 0, m_cellCount);
    std::stable_sort(m_texts.begin(), m_texts.begin() + count, LessNoCase);
}

// Scrolls just far enough to show the cell: with 5 visible rows from row 0, selecting a cell in
// row 7 makes row 3 the top.
void CMultiCell::SelectCell(int index)
{
    m_selected = std::clamp(index, 0, std::max(0, m_cellCount - 1));
    const int row = m_selected / m_columns;
    if (row < m_topRow)
        ScrollToRow(row);
    else if (row >= m_topRow + m_visibleRows)
        ScrollToRow(row - m_visibleRows + 1);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Searches from start to the end without wrapping round and ignores case. If nothing matches, cell
// 0 becomes selected and the result is -1.
int CMultiCell::SelectCellByText(int start, LPCTSTR text)
{
    for (int i = std::max(0, start); i < m_cellCount; ++i)
        if (m_texts[size_t(i)].CompareNoCase(text ? text : u"") == 0) {
            SelectCell(i);
            return i;
        }
    SelectCell(0);
    return -1;
}

// Cells share the client area evenly: 200 by 100 with 4 columns and 5 rows gives 50 by 20, so cell
// 6 lies at 100, 20 when row 0 is on top. One row beyond the visible ones is allowed for the strip
// left at the bottom; cells further out give an empty rectangle.
CRect CMultiCell::GetCellRect(int index) const
{
    if (index < 0 || index >= m_cellCount || !m_hWnd)
        return CRect();
    const int row = index / m_columns - m_topRow;
    if (row < 0 || row >= m_visibleRows + 1)
        return CRect();
    CRect client;
    GetClientRect(&client);
    const int w = std::max(1, client.Width() / m_columns);
    const int h = std::max(1, client.Height() / m_visibleRows);
    const int column = index % m_columns;
    return CRect(column * w, row * h, column * w + w, row * h + h);
}

int CMultiCell::HitTestCell(CPoint point) const
{
    if (!m_hWnd)
        return -1;
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
        return -1;
    const int w = std::max(1, client.Width() / m_columns);
    const int h = std::max(1, client.Height() / m_visibleRows);
    const int column = point.x / w;
    // Pixels left over by the division belong to no cell: at a width of 203 with 4 columns, x =
    // 201 gives column 4 and misses.
    if (column >= m_columns)
        return -1;
    const int index = (m_topRow + point.y / h) * m_columns + column;
    return index < m_cellCount ? index : -1;
}

// Paints the background and text first, so that the marks from OnDrawCell lie on top. The saved
// state is restored in between to undo the font and colour choices.
void CMultiCell::DrawItem(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    CDC* dc = item->pDC;
    dc->FillSolidRect(&item->rcItem, MultiCellSysColor(MultiCellColor::kButtonFace));
    CString text;
    GetCellText(int(item->itemID), text);
    if (!text.IsEmpty()) {
        RECT r = item->rcItem;
        const int saved = dc->SaveDC();
        dc->SelectStockObject(DEFAULT_GUI_FONT);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(VxGetSysColor(VX_COLOR_WINDOWTEXT));
        dc->DrawText(text, text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        dc->RestoreDC(saved);
    }
    OnDrawCell(item);
}

void CMultiCell::OnDrawCell(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    CDC* dc = item->pDC;
    CRect r(item->rcItem);
    if (item->itemState & VX_ODS_SELECTED) {
        CBrush frame(MultiCellSysColor(MultiCellColor::kHighlight));
        // Two nested one-pixel frames make the border, and each shrinks the rectangle, so the
        // focus line drawn next falls inside them.
        for (int i = 0; i < 2 && r.Width() > 2 && r.Height() > 2; ++i) {
            dc->FrameRect(&r, &frame);
            r.DeflateRect(1, 1);
        }
    }
    if (item->itemState & VX_ODS_FOCUS) {
        CPen pen(PS_DOT, 1, VxGetSysColor(VX_COLOR_WINDOWTEXT));
        const int saved = dc->SaveDC();
        dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&r);
        dc->RestoreDC(saved);
    }
}

std::unique_ptr<QImage> CMultiCell::CreateCellImage(int, const CSize&)
{
    return nullptr;
}

void CMultiCell::OnPaint()
{
    CPaintDC dc(GetWidget());
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    dc.FillSolidRect(&client, VxGetSysColor(VX_COLOR_WINDOW));
    CWnd* parent = GetParent();
    const bool focused = CWnd::GetFocus() == this;
    const int first = m_topRow * m_columns;
    // Includes the partly visible row: with 4 columns, 5 visible rows and top row 2, cells 8 to 31
    // are drawn if that many exist.
    const int last = std::min(m_cellCount, (m_topRow + m_visibleRows + 1) * m_columns);
    for (int i = first; i < last; ++i) {
        VXDRAWITEM item;
        item.CtlID = UINT(GetDlgCtrlID());
        item.itemID = UINT(i);
        item.itemState = (i == m_selected ? VX_ODS_SELECTED | (focused ? VX_ODS_FOCUS : 0) : 0);
        item.pWnd = this;
        item.pDC = &dc;
        item.rcItem = GetCellRect(i);
        // Keeps what the parent changes in the device context from affecting the next cell.
        const int saved = dc.SaveDC();
        // The owner draws first; a parent that does not answers 0 and the grid draws itself.
        if (!parent || !parent->SendMessage(VXM_DRAWITEM, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&item)))
            DrawItem(&item);
        dc.RestoreDC(saved);
    }
}

// Reports in the form a list box uses, with the control id and code in one parameter and the
// window handle in the other.
void CMultiCell::NotifyParent(UINT code)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(GetDlgCtrlID()), WORD(code))),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

// Compares after SelectCell has clamped the index, so choosing the selected cell again sends
// nothing.
void CMultiCell::SelectByUser(int index)
{
    if (m_cellCount <= 0)
        return;
    const int before = m_selected;
    SelectCell(index);
    if (m_selected != before)
        NotifyParent(LBN_SELCHANGE);
}

void CMultiCell::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    const int hit = HitTestCell(point);
    if (hit >= 0)
        SelectByUser(hit);
}

void CMultiCell::OnLButtonDblClk(UINT, CPoint point)
{
    const int hit = HitTestCell(point);
    if (hit < 0)
        return;
    // The selection moves first, so the parent already sees the new cell when the double click
    // arrives.
    SelectByUser(hit);
    NotifyParent(LBN_DBLCLK);
}

void CMultiCell::OnKeyDown(UINT key, UINT, UINT)
{
    int target = m_selected;
    switch (key) {
    case VK_LEFT:
        target -= 1;
        break;
    case VK_RIGHT:
        target += 1;
        break;
    case VK_UP:
        target -= m_columns;
        break;
    case VK_DOWN:
        target += m_columns;
        break;
    case VK_PRIOR:
        target -= m_columns * m_visibleRows;
        break;
    case VK_NEXT:
        target += m_columns * m_visibleRows;
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = m_cellCount - 1;
        break;
    default:
        Default();
        return;
    }
    // Moves past either end stop there: with 10 cells in 4 columns, Down from cell 8 aims at 12
    // and lands on 9.
    SelectByUser(std::clamp(target, 0, std::max(0, m_cellCount - 1)));
}

// Rounds up, so 10 cells in 4 columns take 3 rows.
int CMultiCell::TotalRows() const { return (m_cellCount + m_columns - 1) / m_columns; }

// Keeps the top row low enough that the last page is filled, and does nothing if it is unchanged.
// The other scrolling methods rely on this clamp and pass values out of range.
void CMultiCell::ScrollToRow(int row)
{
    const int top = std::clamp(row, 0, std::max(0, TotalRows() - m_visibleRows));
    if (top == m_topRow)
        return;
    m_topRow = top;
    if (m_hWnd) {
        SetScrollPos(SB_VERT, m_topRow);
        Invalidate(FALSE);
    }
}

void CMultiCell::UpdateScrollBar()
{
    if (!m_hWnd)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // With this range and page size the bar's last position equals the limit in ScrollToRow: 10
    // rows with 4 visible give a maximum of 9 and a last position of 6. The disable flag keeps the
    // bar in view, greyed, when all rows fit.
    si.nMax = std::max(0, TotalRows() - 1);
    si.nPage = UINT(m_visibleRows);
    si.nPos = m_topRow;
    SetScrollInfo(SB_VERT, &si);
}

void CMultiCell::OnVScroll(UINT code, UINT pos, CWnd*)
{
    switch (code) {
    case SB_LINEUP:
        ScrollToRow(m_topRow - 1);
        break;
    case SB_LINEDOWN:
        ScrollToRow(m_topRow + 1);
        break;
    case SB_PAGEUP:
        ScrollToRow(m_topRow - m_visibleRows);
        break;
    case SB_PAGEDOWN:
        ScrollToRow(m_topRow + m_visibleRows);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollToRow(int(pos));
        break;
    case SB_TOP:
        ScrollToRow(0);
        break;
    case SB_BOTTOM:
        ScrollToRow(TotalRows());
        break;
    default:
        break;
    }
}

// Moves one row for each message, however large the delta is; a positive delta scrolls up.
BOOL CMultiCell::OnMouseWheel(UINT, short delta, CPoint)
{
    ScrollToRow(m_topRow + (delta > 0 ? -1 : 1));
    return TRUE;
}

// Cell sizes come from the client area, so a new size moves all cells and not only the uncovered
// strip.
void CMultiCell::OnSize(UINT, int, int)
{
    Invalidate(FALSE);
}
