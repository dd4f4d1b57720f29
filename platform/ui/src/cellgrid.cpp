/*
 * Implements a scrolling grid of cells, each holding one pointer-sized value: a text the grid
 * owns, or a value that only its owner understands. Painting, hit testing and scrolling share one
 * geometry, the client area divided by columns and visible rows and shifted by the top row. A cell
 * is offered to the parent for drawing first, and the same path renders the whole list into an
 * image for the clipboard. A press selects a cell and can start a drag, a timer scrolls while the
 * pointer rests near an edge, and the release moves the cell. User selections, finished moves and
 * drops are reported to the parent by messages.
 */
#include "vx/ui/cellgrid.h"

#include "vx/base/profile.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/capture.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// OnTimer hands every other timer id to the default handler, so this value must stay distinct from
// timers a derived class sets on the same window.
constexpr UINT_PTR kHoverTimer = 0x4DF;
// Moves within this many pixels of where the pointer came to rest still count as resting.
constexpr int kHoverSlack = 2;
// Paints below the window it lies over.
constexpr DWORD kExTransparent = 0x00000020;
constexpr UINT kIdsCopyList = 321;
// The classic DrawText flags (the text layer, which defines them, lies above this one).
constexpr UINT kDrawTextFlags = 0x0001 /*center*/ | 0x0004 /*vcenter*/ | 0x0020 /*single line*/ |
                                0x0800 /*no prefix*/ | 0x8000 /*end ellipsis*/;

} // namespace

// A fixed palette, independent of the desktop theme; an index without a case gets a light grey.
COLORREF MultiCellSysColor(int index)
{
    switch (index) {
    case MultiCellColor::kWindow:
        return RGB(255, 255, 255);
    case MultiCellColor::kWindowText:
        return RGB(0, 0, 0);
    case MultiCellColor::kInactiveCaption:
        return RGB(191, 205, 219);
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
        return RGB(192, 192, 192);
    }
}

// Turns the four callbacks of a drop on the grid into its messages 0x52D, 0x52E, 0x52C and
// 0x52F; the grid's handlers hand them on (OnCellDragEnter ...).
class CVxDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override
    {
        // The first member is the drop effect, which is not settled before the drop, hence -1. The
        // record lives on the stack, so a handler must not keep its address after the message
        // returns.
        VXCELLDROP record{-1, int(dwKeyState), point.x, point.y};
        return DROPEFFECT(pWnd->SendMessage(VXM_CELL_DRAGENTER, reinterpret_cast<WPARAM>(pDataObject),
                                            reinterpret_cast<LPARAM>(&record)));
    }
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override
    {
        VXCELLDROP record{-1, int(dwKeyState), point.x, point.y};
        return DROPEFFECT(pWnd->SendMessage(VXM_CELL_DRAGOVER, reinterpret_cast<WPARAM>(pDataObject),
                                            reinterpret_cast<LPARAM>(&record)));
    }
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override
    {
        // Here the effect is known and the key state is not supplied, so the -1 changes places
        // compared with the enter and over records.
        VXCELLDROP record{int(dropEffect), -1, point.x, point.y};
        return pWnd->SendMessage(VXM_CELL_OLE_DROP, reinterpret_cast<WPARAM>(pDataObject),
                                 reinterpret_cast<LPARAM>(&record)) != 0;
    }
    void OnDragLeave(CWnd* pWnd) override { pWnd->SendMessage(VXM_CELL_DRAGLEAVE, 0, 0); }
};

// The window starts hidden and BeginDragImage shows it. WS_EX_NOINHERITLAYOUT keeps it
// left-to-right although its parent is mirrored, which the drag image coordinates depend on.
BOOL CRTLDragWnd::Create(CWnd* parent, int width, int height)
{
    return CreateEx(kExTransparent | WS_EX_NOINHERITLAYOUT, nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS,
                    CRect(0, 0, width, height), parent, 0);
}

LRESULT CRTLDragWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        if (CWnd* grid = GetParent()) {
            // The same place of the screen in the grid's own (mirrored) coordinates.
            CPoint at{int(short(LOWORD(DWORD(lParam)))), int(short(HIWORD(DWORD(lParam))))};
            ClientToScreen(&at);
            grid->ScreenToClient(&at);
            // The casts to WORD keep negative coordinates in 16 bits, matching the read through
            // short above: -5 travels as 0xFFFB and comes back as -5.
            grid->PostMessage(WM_LBUTTONDOWN, wParam, MAKELPARAM(WORD(at.x), WORD(at.y)));
        }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// The region a paint of the grid is for, taken from the paint event before the window's own
// handler runs (the window layer passes no update region with WM_PAINT).
struct CMultiCell::PaintTap : QObject {
    QRegion region;
    // True from a paint event until OnPaint has used the region, so that one region serves one
    // paint and an old one cannot limit a later paint.
    bool known = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            region = static_cast<QPaintEvent*>(e)->region();
            known = true;
        }
        // False lets the event go on to the widget; the filter only listens.
        return false;
    }
};

IMPLEMENT_DYNAMIC(CMultiCell, CWnd)

BEGIN_MESSAGE_MAP(CMultiCell, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_SIZE()
    ON_WM_CONTEXTMENU()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMultiCell::CMultiCell() : m_bkColor(MultiCellSysColor(MultiCellColor::kButtonFace)) {}

// The window is destroyed here because virtual calls made from the base destructor would no longer
// reach this class, and OnDestroy must still run to release the timer, the drag image and the drop
// target.
CMultiCell::~CMultiCell()
{
    FreeTexts();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CMultiCell::Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateEx(exStyle, nullptr, nullptr, style, rect, parent, id))
        return FALSE;
    RegisterDropTarget();
    UpdateScrollBar();
    return TRUE;
}

// Does nothing without the drop option or when a target is already registered. Both creation
// functions call it, so the option has to be set before the window is created to take effect
// there.
void CMultiCell::RegisterDropTarget()
{
    if (!(m_options & VX_CELLGRID_DROPTARGET) || m_dropTarget)
        return;
    m_dropTarget = std::make_unique<CVxDropTarget>();
    // A target that failed to register is dropped again, which leaves a later call free to retry.
    if (!m_dropTarget->Register(this))
        m_dropTarget.reset();
}

void CMultiCell::OnDestroy()
{
    // The drag image may be shown in m_dragWnd, so it is taken off before that window is destroyed
    // below.
    if (m_dragImageIn)
        EndDragImage();
    KillTimer(kHoverTimer);
    m_dropTarget.reset();
    if (m_dragWnd.GetSafeHwnd())
        m_dragWnd.DestroyWindow();
    Default();
}

// Replaces a dialog control with this grid, keeping its id, position, extended style and some of
// its style bits. If creation fails, the placeholder is left untouched.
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
    // Only now can the placeholder go: the call above still needed it as the window to insert the
    // grid behind.
    placeholder->DestroyWindow();
    RegisterDropTarget();
    UpdateScrollBar();
    return TRUE;
}

// Tells the grid's own texts from values set through SetCellData. The value is only compared with
// the owned addresses, not dereferenced, so arbitrary integers are fine. The search is linear in
// the number of texts.
bool CMultiCell::IsOwnText(std::uintptr_t data) const
{
    if (!data)
        return false;
    for (const auto& t : m_texts)
        if (reinterpret_cast<std::uintptr_t>(t.get()) == data)
            return true;
    return false;
}

void CMultiCell::FreeTexts() { m_texts.clear(); }

// Sets the shape and keeps both divisors, columns and visible rows, at 1 or more. Without clear,
// the cells that still fit keep their values, and added ones start at 0. With clear, the values,
// texts, selection and scroll position are all reset.
void CMultiCell::SetCellCount(int count, int columns, int visibleRows, BOOL clear)
{
    m_cellCount = std::max(0, count);
    m_columns = std::max(1, columns);
    m_visibleRows = std::max(1, visibleRows);
    if (clear) {
        m_cells.assign(size_t(m_cellCount), 0);
        // The cells were zeroed just before, so none is left holding the address of a freed text.
        FreeTexts();
        m_selected = 0;
        m_topRow = 0;
    }
    m_cells.resize(size_t(m_cellCount), 0);
    // With a count of 0 this gives -1, the value for no selection.
    if (m_selected >= m_cellCount)
        m_selected = m_cellCount - 1;
    UpdateScrollBar();
    // Fits the old top row to the new row count: with 4 visible rows and top row 6, shrinking from
    // 10 rows to 5 moves the top to row 1.
    ScrollToRow(m_topRow);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Returns the index as given, also when it was out of range and nothing was stored. The value
// stays the caller's: the grid neither copies nor frees what it may point to, and no repaint is
// requested.
int CMultiCell::SetCellData(int index, std::uintptr_t data)
{
    if (index >= 0 && index < m_cellCount)
        m_cells[size_t(index)] = data;
    return index;
}

std::uintptr_t CMultiCell::GetCellData(int index) const
{
    return index >= 0 && index < m_cellCount ? m_cells[size_t(index)] : 0;
}

void CMultiCell::SetCellText(int index, LPCTSTR text)
{
    if (index < 0 || index >= m_cellCount)
        return;
    // The cell holds the address of the CString object, which stays put when the vector grows
    // because only the unique_ptr moves. A text replaced here remains owned until FreeTexts.
    m_texts.push_back(std::make_unique<CString>(text ? text : u""));
    SetCellData(index, reinterpret_cast<std::uintptr_t>(m_texts.back().get()));
}

// Gives an empty text for a bad index, an unset cell or a value the grid does not own, so an
// owner's raw data is not mistaken for a string.
void CMultiCell::GetCellText(int index, CString& text) const
{
    const std::uintptr_t data = GetCellData(index);
    if (IsOwnText(data))
        text = *reinterpret_cast<const CString*>(data);
    else
        text.Empty();
}

CString CMultiCell::GetCellText(int index) const
{
    CString text;
    GetCellText(index, text);
    return text;
}

// Sorts the first count cells by text, ignoring case, and leaves the rest in place. m_selected
// keeps its index, so it can stand on a different text afterwards.
void CMultiCell::SortCells(int count)
{
    count = std::clamp(count, 0, m_cellCount);
    // Cells without a text of the grid compare equal to anything: a stable insertion sort
    // keeps that well defined.
    auto less = [this](std::uintptr_t a, std::uintptr_t b) {
        if (!IsOwnText(a) || !IsOwnText(b))
            return false;
        return reinterpret_cast<const CString*>(a)->CompareNoCase(*reinterpret_cast<const CString*>(b)) < 0;
    };
    for (int i = 1; i < count; ++i) {
        const std::uintptr_t v = m_cells[size_t(i)];
        int j = i;
        // Larger texts shift right until v fits: b, a, c becomes a, b, c. A cell without a text
        // ends the shifting, since less is false for it both ways.
        while (j > 0 && less(v, m_cells[size_t(j - 1)])) {
            m_cells[size_t(j)] = m_cells[size_t(j - 1)];
            --j;
        }
        m_cells[size_t(j)] = v;
    }
}

// Clamps the index, or selects -1 in an empty grid, and scrolls just far enough to show the row.
// It does not notify the parent; the input handlers do that themselves.
void CMultiCell::SelectCell(int index)
{
    m_selected = m_cellCount > 0 ? std::clamp(index, 0, m_cellCount - 1) : -1;
    const int row = std::max(0, m_selected) / m_columns;
    if (row < m_topRow)
        ScrollToRow(row);
    else if (row >= m_topRow + m_visibleRows)
        ScrollToRow(row - m_visibleRows + 1);
    UpdateScrollBar();
    if (m_hWnd)
        Invalidate(FALSE);
}

// Finds the first whole-text match at or after start, ignoring case. If there is none it still
// changes the selection, to the first cell, and returns -1, so callers must check the result
// rather than the selection.
int CMultiCell::SelectCellByText(int start, LPCTSTR text)
{
    const CString wanted(text ? text : u"");
    for (int i = std::max(0, start); i < m_cellCount; ++i) {
        const std::uintptr_t data = m_cells[size_t(i)];
        if (IsOwnText(data) && reinterpret_cast<const CString*>(data)->CompareNoCase(wanted) == 0) {
            SelectCell(i);
            return i;
        }
    }
    SelectCell(0);
    return -1;
}

// The size of one cell, with both divisions rounded down. A client of 403 by 205 pixels with 4
// columns and 10 rows gives 100 by 20, leaving 3 pixels at the right and 5 at the bottom.
CRect CMultiCell::GetCellRect() const
{
    if (!m_hWnd)
        return CRect();
    CRect client;
    GetClientRect(&client);
    return CRect(0, 0, client.Width() / m_columns, client.Height() / m_visibleRows);
}

CRect CMultiCell::GetCellRect(int index) const
{
    if (index < 0 || index >= m_cellCount || !m_hWnd)
        return CRect();
    const int row = index / m_columns - m_topRow;
    // One row more than m_visibleRows is accepted, because the pixels left over by the rounded row
    // height show the top of that next row.
    if (row < 0 || row >= m_visibleRows + 1)
        return CRect();
    const CRect cell = GetCellRect();
    const int w = cell.Width();
    const int h = cell.Height();
    const int column = index % m_columns;
    return CRect(column * w, row * h, column * w + w, row * h + h);
}

// Returns an index that can lie past the last cell, so callers compare it with m_cellCount or
// clamp it. With 4 columns, cells of 100 by 20 and top row 2, the point (250, 45) gives (2 + 2) *
// 4 + 2 = 18.
int CMultiCell::CellFromPoint(CPoint point) const
{
    if (!m_hWnd || point.x < 0 || point.y < 0)
        return -1;
    // The cell size the painting uses, so that a click always lands on the cell drawn under it.
    const CRect cell = GetCellRect();
    // A very small window can make the cell size 0; at least 1 keeps the divisions below defined.
    const int w = std::max(1, cell.Width());
    const int h = std::max(1, cell.Height());
    return (m_topRow + point.y / h) * m_columns + point.x / w;
}

int CMultiCell::HitTestCell(CPoint point) const
{
    if (!m_hWnd)
        return -1;
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
        return -1;
    const CRect cell = GetCellRect();
    // Without this test the strip right of the columns would count as the start of the next row:
    // with 4 columns of 100 pixels, x = 401 gives column 4.
    if (point.x / std::max(1, cell.Width()) >= m_columns)
        return -1;
    const int index = CellFromPoint(point);
    return index >= 0 && index < m_cellCount ? index : -1;
}

// The grid's own drawing, used when the parent declines: background, then the centred text if the
// cell has one, then OnDrawCell for the selection mark.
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
        dc->SetTextColor(MultiCellSysColor(MultiCellColor::kWindowText));
        dc->DrawText(text, text.GetLength(), &r, kDrawTextFlags);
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
    const bool selected = (item->itemState & VX_ODS_SELECTED) != 0;
    const bool focused = (item->itemState & VX_ODS_FOCUS) != 0;
    if (m_selectionFrame == 0) {
        if (!selected)
            return;
        dc->FillSolidRect(&r, MultiCellSysColor(focused ? MultiCellColor::kHighlight : MultiCellColor::kInactiveCaption));
        if (focused) {
            // The pen must outlive its selection into the DC: RestoreDC puts the old pen back
            // before this one goes out of scope.
            CPen pen(PS_DOT, 1, MultiCellSysColor(MultiCellColor::kWindowText));
            const int saved = dc->SaveDC();
            dc->SelectObject(&pen);
            // Rectangle also fills its inside with the current brush; the null brush leaves the
            // colour drawn above visible.
            dc->SelectStockObject(NULL_BRUSH);
            dc->Rectangle(&r);
            dc->RestoreDC(saved);
        }
        return;
    }
    if (!selected)
        return;
    CBrush frame(MultiCellSysColor(MultiCellColor::kHighlight));
    const int width = focused ? 3 : 2;
    // Nested one-pixel frames form the thick border, 3 with the focus and 2 without. The size test
    // stops the shrinking before a tiny cell's rectangle collapses.
    for (int i = 0; i < width && r.Width() > 2 && r.Height() > 2; ++i) {
        dc->FrameRect(&r, &frame);
        r.DeflateRect(1, 1);
    }
}

std::unique_ptr<QImage> CMultiCell::CreateCellImage(int, const CSize&)
{
    return nullptr;
}

// Draws one cell for both the screen and the copied image. The record, including the raw cell
// value, lives on the stack and is valid only during the message.
void CMultiCell::SendDrawItem(int index, CDC* dc, const RECT& rect, UINT state)
{
    VXDRAWITEM item;
    item.CtlID = UINT(GetDlgCtrlID());
    item.itemID = UINT(index);
    item.itemState = state;
    item.pWnd = this;
    item.pDC = dc;
    item.rcItem = rect;
    item.itemData = GetCellData(index);
    // Colours, fonts or modes that the owner changes while drawing are undone afterwards, so they
    // do not leak into the next cell.
    const int saved = dc->SaveDC();
    CWnd* parent = GetParent();
    // The owner draws first; a parent that does not answers 0 and the grid draws itself.
    if (!parent || !parent->SendMessage(VXM_DRAWITEM, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&item)))
        DrawItem(&item);
    dc->RestoreDC(saved);
}

// Draws only what the update region touches. The opaque-paint attribute set at creation means
// nothing is erased beforehand, so the background, the strip and the unused cell places must all
// be filled here.
void CMultiCell::OnPaint()
{
    CPaintDC dc(GetWidget());
    CRect client;
    GetClientRect(&client);
    const QRect whole(client.left, client.top, client.Width(), client.Height());
    // A paint that came without its event (asked for directly) draws everything.
    const QRegion update = m_paintTap && m_paintTap->known ? m_paintTap->region : QRegion(whole);
    if (m_paintTap)
        m_paintTap->known = false;
    if (client.IsRectEmpty())
        return;
    const CRect cell = GetCellRect();
    // Nothing left after the subtraction means that the whole client area is to be painted.
    if (QRegion(whole).subtracted(update).isEmpty()) {
        dc.FillSolidRect(&client, m_bkColor);
    } else {
        // The strip right of the columns is background.
        const QRect strip(m_columns * cell.Width(), 0, client.Width() - m_columns * cell.Width(), client.Height());
        for (const QRect& r : update.intersected(strip)) {
            const CRect part(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
            dc.FillSolidRect(&part, m_bkColor);
        }
    }
    const bool focused = CWnd::GetFocus() == this;
    const int first = m_topRow * m_columns;
    // Includes the row that is partly visible at the bottom, and may run past m_cellCount; those
    // places are filled with the background.
    const int last = (m_topRow + m_visibleRows + 1) * m_columns;
    for (int i = first; i < last; ++i) {
        const int row = i / m_columns - m_topRow, column = i % m_columns;
        const CRect rect(column * cell.Width(), row * cell.Height(), (column + 1) * cell.Width(),
                         (row + 1) * cell.Height());
        // Only the cells the paint is for: after a scroll, the rows it uncovered.
        if (!update.intersects(QRect(rect.left, rect.top, rect.Width(), rect.Height())))
            continue;
        if (i < m_cellCount) {
            const UINT state = i == m_selected ? VX_ODS_SELECTED | (focused ? VX_ODS_FOCUS : 0) : 0;
            SendDrawItem(i, &dc, rect, state);
        } else {
            dc.FillSolidRect(&rect, m_bkColor);
        }
    }
}

// Only invalidates; the drawing happens in a later paint, which reads the selection and focus of
// that moment. An index of -1 is accepted and ignored, so callers can pass m_selected unchecked.
void CMultiCell::RedrawCell(int index)
{
    if (!m_hWnd || index < 0 || index >= m_cellCount)
        return;
    const int row = index / m_columns;
    if (row < m_topRow || row >= m_topRow + m_visibleRows + 1)
        return;
    const CRect rect = GetCellRect(index);
    InvalidateRect(&rect, FALSE);
}

void CMultiCell::MoveCell(int newIndex, int oldIndex)
{
    if (oldIndex < 0 || oldIndex >= m_cellCount || newIndex < 0 || newIndex >= m_cellCount)
        return;
    const std::uintptr_t data = m_cells[size_t(oldIndex)];
    m_cells.erase(m_cells.begin() + oldIndex);
    // newIndex is the final position, counted after the removal. Moving 0 to 2 in A B C D leaves B
    // C D first, then gives B C A D.
    m_cells.insert(m_cells.begin() + newIndex, data);
    SelectCell(newIndex);
}

int CMultiCell::CopyZoomPercent()
{
    // A percentage, 150 unless the profile sets another, limited to 10 to 1000.
    const int zoom = int(vx::CurrentProfile().GetProfileIntW(u"Settings", u"CopyListZoom", 150));
    return std::clamp(zoom, 10, 1000);
}

// Draws every cell, not just those in view, at the zoomed size: a cell 80 pixels wide at 150
// percent becomes 120. Returns a null image without a window, without cells, or when a side rounds
// down to 0.
QImage CMultiCell::RenderAllCells()
{
    const int zoom = CopyZoomPercent();
    const CRect cell = GetCellRect();
    const int w = cell.Width() * zoom / 100;
    const int h = cell.Height() * zoom / 100;
    const int rows = TotalRows();
    if (w <= 0 || h <= 0 || rows <= 0)
        return QImage();
    QImage image(w * m_columns, h * rows, QImage::Format_RGB32);
    // Places after the last cell in an incomplete final row are not drawn, so they keep this
    // white.
    image.fill(Qt::white);
    CDC dc;
    if (!dc.AttachImage(&image))
        return QImage();
    for (int i = 0; i < m_cellCount; ++i) {
        const int x = (i % m_columns) * w;
        const int y = (i / m_columns) * h;
        // State 0 leaves the selection and focus marks out of the copy.
        SendDrawItem(i, &dc, CRect(x, y, x + w, y + h), 0);
    }
    // The DC draws into this local image, so it is released before the image is handed out.
    dc.DeleteDC();
    return image;
}

void CMultiCell::CopyAsImage()
{
    const QImage image = RenderAllCells();
    if (image.isNull())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image);
}

// The drop reaches the parent under a different message, VXM_CELL_DROP, whereas enter, over and
// leave are passed on under their own numbers. Without a parent the answer is 0, which OnDrop
// turns into FALSE.
LRESULT CMultiCell::OnCellDrop(void* data, VXCELLDROP* record)
{
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(VXM_CELL_DROP, reinterpret_cast<WPARAM>(data), reinterpret_cast<LPARAM>(record))
                  : 0;
}

LRESULT CMultiCell::OnCellDragEnter(void* data, VXCELLDROP* record)
{
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(VXM_CELL_DRAGENTER, reinterpret_cast<WPARAM>(data),
                                        reinterpret_cast<LPARAM>(record))
                  : 0;
}

LRESULT CMultiCell::OnCellDragOver(void* data, VXCELLDROP* record)
{
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(VXM_CELL_DRAGOVER, reinterpret_cast<WPARAM>(data),
                                        reinterpret_cast<LPARAM>(record))
                  : 0;
}

LRESULT CMultiCell::OnCellDragLeave()
{
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(VXM_CELL_DRAGLEAVE, 0, 0) : 0;
}

LRESULT CMultiCell::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both casts are made for any message but are meaningful only in the cell drag cases, where
    // the parameters really carry these pointers.
    auto* record = reinterpret_cast<VXCELLDROP*>(lParam);
    auto* data = reinterpret_cast<void*>(wParam);
    switch (message) {
    case VXM_CELL_OLE_DROP:
        return OnCellDrop(data, record);
    case VXM_CELL_DRAGENTER:
        return OnCellDragEnter(data, record);
    case VXM_CELL_DRAGOVER:
        return OnCellDragOver(data, record);
    case VXM_CELL_DRAGLEAVE:
        return OnCellDragLeave();
    case WM_CREATE:
        if (const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam))
            TakeShapeFromText(cs->lpszName);
        if (QWidget* widget = GetWidget()) {
            if (!m_paintTap)
                m_paintTap = std::make_unique<PaintTap>();
            // A region left from an earlier window must not limit the first paint of this one.
            m_paintTap->known = false;
            widget->installEventFilter(m_paintTap.get());
            // Every pixel is painted, so a scroll may move the ones already there.
            widget->setAttribute(Qt::WA_OpaquePaintEvent);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The selected cell shows whether the grid has the focus.
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        RedrawCell(m_selected);
        return r;
    }
    case WM_COMMAND:
        // An lParam of 0 marks a menu or accelerator command; a control's notification carries its
        // window handle there.
        if (LOWORD(DWORD(wParam)) == ID_EDIT_COPY && lParam == 0) {
            if (m_cellCount > 0)
                CopyAsImage();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CMultiCell::TakeShapeFromText(LPCTSTR text)
{
    // "columns,rows", each at least 1; any other text leaves the shape as it is.
    if (!text)
        return;
    const CString s(text);
    const int comma = s.Find(u',');
    // Rejects a missing comma, for which Find gives -1, and a comma at either end of the text.
    if (comma <= 0 || comma + 1 >= s.GetLength())
        return;
    auto number = [](CString part, int& out) {
        part.Trim();
        const bool negative = !part.IsEmpty() && part[0] == u'-';
        const int from = negative ? 1 : 0;
        // Requires one to six digits after the optional sign, so value stays at or below 999999
        // and cannot overflow an int.
        if (part.GetLength() <= from || part.GetLength() > from + 6)
            return false;
        int value = 0;
        for (int i = from; i < part.GetLength(); ++i) {
            if (part[i] < u'0' || part[i] > u'9')
                return false;
            value = value * 10 + (part[i] - u'0');
        }
        out = negative ? -value : value;
        return true;
    };
    int columns = 0, rows = 0;
    // Both numbers must parse before either member changes: "4,x" alters nothing, while "-3, 5" is
    // accepted and gives 1 column and 5 rows.
    if (!number(s.Left(comma), columns) || !number(s.Mid(comma + 1), rows))
        return;
    m_columns = std::max(1, columns);
    m_visibleRows = std::max(1, rows);
}

// Reports in the form of a list box notification: control id in the low word, code in the high
// word, window handle in lParam.
void CMultiCell::NotifyParent(UINT code)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(GetDlgCtrlID()), WORD(code))),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

// Selects before the drag is set up, because OnLButtonUp takes m_selected as the cell being moved.
void CMultiCell::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    const int hit = CellFromPoint(point);
    if (hit >= 0 && hit < m_cellCount && hit != m_selected) {
        RedrawCell(m_selected);
        SelectCell(hit);
    }
    if ((m_options & VX_CELLGRID_DRAGCELLS) && hit >= 0 && hit < m_cellCount) {
        // A press whose release never came ends that drag first.
        EndDragImage();
        m_dragging = TRUE;
        // Must follow EndDragImage, which deletes m_dragImage, and precede BeginDragImage, which
        // shows nothing when that list is empty.
        PrepareDragImage();
        BeginDragImage(point);
        ::SetCapture(m_hWnd);
        m_dragPoint = m_hoverFrom = point;
        SetTimer(kHoverTimer, VX_CELLGRID_HOVER_MS);
    }
    // Every press reports, also one that hit no cell.
    NotifyParent(LBN_SELCHANGE);
}

// Converts only when the drag image is, or is about to be, in the drag window. An image shown in
// the grid itself uses the grid's own point unchanged.
CPoint CMultiCell::DragImagePoint(CPoint point) const
{
    if (!m_dragWnd.GetSafeHwnd() || (m_dragImageIn && m_dragImageIn != m_dragWnd.GetSafeHwnd()))
        return point;
    // The drag window keeps the left-to-right layout: the grid's point is mirrored into it
    // wherever the grid's own coordinates are.
    CPoint at(point);
    ClientToScreen(&at);
    m_dragWnd.ScreenToClient(&at);
    return at;
}

// Shows the prepared image, in the grid itself or, for a right-to-left grid, in the drag window
// over it. Each failure leaves m_dragImageIn null, and the drag then goes on without an image.
void CMultiCell::BeginDragImage(CPoint point)
{
    if (!m_dragImage.GetSafeHandle() || m_dragImage.GetImageCount() < 1)
        return;
    const int rowHeight = std::max(1, GetCellRect().Height());
    // The hot spot takes the whole x but only the y within its row: y = 47 with rows of 20 pixels
    // gives 7.
    const int inRow = std::max(0, point.y) % rowHeight;
    if (!(GetExStyle() & WS_EX_LAYOUTRTL)) {
        CRect window;
        GetWindowRect(&window);
        CPoint origin(0, 0);
        ClientToScreen(&origin);
        if (!ImageList_BeginDrag(m_dragImage, 0, point.x + origin.x - window.left, inRow + origin.y - window.top))
            return;
        if (ImageList_DragEnter(m_hWnd, point.x, point.y))
            m_dragImageIn = m_hWnd;
        else
            ImageList_EndDrag();
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (!m_dragWnd.GetSafeHwnd() && !m_dragWnd.Create(this, client.Width(), client.Height()))
        return;
    m_dragWnd.ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
    m_dragWnd.ShowWindow(SW_SHOWNA);
    const CPoint at = DragImagePoint(point);
    if (!ImageList_BeginDrag(m_dragImage, 0, at.x, inRow))
        return;
    Invalidate();
    // Paints the grid at once, so that the cells are up to date before the image appears above
    // them.
    UpdateWindow();
    if (ImageList_DragEnter(m_dragWnd.GetSafeHwnd(), at.x, at.y))
        m_dragImageIn = m_dragWnd.GetSafeHwnd();
    else
        ImageList_EndDrag();
}

// Can be called at any time: the drag is ended only if an image was entered, and the image list is
// deleted either way.
void CMultiCell::EndDragImage()
{
    if (m_dragImageIn) {
        ImageList_DragLeave(m_dragImageIn);
        ImageList_EndDrag();
        m_dragImageIn = nullptr;
    }
    m_dragImage.DeleteImageList();
}

void CMultiCell::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_dragging || !(flags & MK_LBUTTON))
        return;
    m_dragPoint = point;
    if (m_dragImageIn) {
        const CPoint at = DragImagePoint(point);
        // The image is hidden while it moves and shown again at its new place.
        ImageList_DragShowNolock(FALSE);
        ImageList_DragMove(at.x, at.y);
        ImageList_DragShowNolock(TRUE);
    }
    // Leaving the place where the pointer rested starts the hover time again.
    if (std::abs(point.x - m_hoverFrom.x) > kHoverSlack || std::abs(point.y - m_hoverFrom.y) > kHoverSlack) {
        m_hoverFrom = point;
        SetTimer(kHoverTimer, VX_CELLGRID_HOVER_MS);
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(VXM_CELL_DRAGMOVE, WPARAM(flags), reinterpret_cast<LPARAM>(&point));
}

void CMultiCell::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer) {
        Default();
        return;
    }
    // A tick can arrive after the drag has ended; it stops the timer instead of scrolling.
    if (!m_dragging) {
        KillTimer(kHoverTimer);
        return;
    }
    // The timer runs on while the pointer rests: each period is another hover.
    HoverScroll();
}

// Scrolls one row when the pointer rests in the top or bottom tenth. At a height of 200 that is y
// below 20 or from 180 on. Multiplying instead of dividing avoids rounding, and ScrollToRow stops
// at both ends.
void CMultiCell::HoverScroll()
{
    CRect client;
    GetClientRect(&client);
    const int height = client.Height();
    if (height <= 0 || !client.PtInRect(m_dragPoint))
        return;
    if (m_dragPoint.y * 10 < height)
        ScrollToRow(m_topRow - 1);
    else if (m_dragPoint.y * 10 >= height * 9)
        ScrollToRow(m_topRow + 1);
}

void CMultiCell::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_dragging)
        return;
    KillTimer(kHoverTimer);
    // The capture is released only if the grid still holds it, so another window's capture is left
    // alone.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    EndDragImage();
    int target = CellFromPoint(point);
    // A release left of or above the grid gives -1 and moves nothing. One past the last cell is
    // clamped, so the dragged cell goes to the end.
    if (target >= 0 && m_selected >= 0) {
        target = std::min(target, m_cellCount - 1);
        if (target != m_selected) {
            const int old = m_selected;
            MoveCell(target, old);
            // Sent after the move, so the parent already sees the new order. The new index is in
            // the low word and the old one in the high word, 16 bits each.
            if (CWnd* parent = GetParent())
                parent->SendMessage(VXM_CELL_MOVED, WPARAM(flags), LPARAM(MAKELONG(WORD(target), WORD(old))));
        }
    }
    // Only a right-to-left drag creates this window; the next such drag makes a new one at the
    // client size of that time.
    if (m_dragWnd.GetSafeHwnd())
        m_dragWnd.DestroyWindow();
    m_dragging = FALSE;
}

// Ignores a double click that hits no cell. If it lands on an unselected cell, the selection
// change is reported before the double click, so the parent handles the latter with the right cell
// selected.
void CMultiCell::OnLButtonDblClk(UINT, CPoint point)
{
    const int hit = HitTestCell(point);
    if (hit < 0)
        return;
    if (hit != m_selected) {
        SelectCell(hit);
        NotifyParent(LBN_SELCHANGE);
    }
    NotifyParent(LBN_DBLCLK);
}

void CMultiCell::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_cellCount <= 0) {
        // In an empty grid the navigation keys are swallowed, while other keys still get their
        // default handling.
        if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN && key != VK_PRIOR &&
            key != VK_NEXT && key != VK_HOME && key != VK_END)
            Default();
        return;
    }
    const int current = std::max(0, m_selected);
    const bool rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    int target = current;
    switch (key) {
    case VK_LEFT:
        // In a mirrored grid the next cell lies to the left, so the left and right keys swap
        // directions.
        target += rtl ? 1 : -1;
        break;
    case VK_RIGHT:
        target += rtl ? -1 : 1;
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
    // Past either end the selection stays in its column: on the first row, or on the last row
    // that has a cell in that column.
    if (target < 0)
        target = current % m_columns;
    else if (target >= m_cellCount)
        target = current + ((m_cellCount - current - 1) / m_columns) * m_columns;
    if (target == m_selected)
        return;
    RedrawCell(m_selected);
    SelectCell(target);
    NotifyParent(LBN_SELCHANGE);
}

// Rounds up, so an incomplete last row counts: 10 cells in 4 columns make (10 + 3) / 4 = 3 rows.
int CMultiCell::TotalRows() const { return (m_cellCount + m_columns - 1) / m_columns; }

// All scrolling ends up here. The top row is clamped so that the last page stays full: 10 rows
// with 4 visible allow 0 to 6. Callers may therefore pass values out of range, and an unchanged
// row costs no repaint.
void CMultiCell::ScrollToRow(int row)
{
    const int top = std::clamp(row, 0, std::max(0, TotalRows() - m_visibleRows));
    if (top == m_topRow)
        return;
    const int moved = top - m_topRow;
    m_topRow = top;
    if (m_hWnd) {
        // The drag image is taken off while the cells move under it.
        const bool image = m_dragImageIn != nullptr;
        if (image)
            ImageList_DragShowNolock(FALSE);
        SetScrollPos(SB_VERT, m_topRow);
        // Rows still in view move by whole cells; only the rows they uncover are drawn again.
        CRect client;
        GetClientRect(&client);
        const int height = client.Height() / m_visibleRows;
        QWidget* widget = GetWidget();
        // Moving down one row of 20 pixels shifts the picture by -20. A jump of a full page or
        // more leaves no whole row to reuse, so everything is repainted.
        if (std::abs(moved) < m_visibleRows && widget && height > 0)
            widget->scroll(0, -moved * height, QRect(client.left, client.top, client.Width(), client.Height()));
        else
            Invalidate(FALSE);
        if (image) {
            // Paints the uncovered rows before the drag image returns; otherwise a later paint
            // would draw over it.
            UpdateWindow();
            ImageList_DragShowNolock(TRUE);
        }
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
    // Range and page together give the limit ScrollToRow uses: for 10 rows with 4 visible, 9 - 4 +
    // 1 = 6. When all rows fit, SIF_DISABLENOSCROLL disables the bar rather than hiding it, so the
    // client width stays the same.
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
        // One past the last row is passed on purpose simple terms; ScrollToRow clamps it to the
        // last full page.
        ScrollToRow(TotalRows());
        break;
    default:
        break;
    }
}

BOOL CMultiCell::OnMouseWheel(UINT, short delta, CPoint)
{
    // Each wheel message scrolls one row, whatever the size of delta; a positive delta scrolls up.
    ScrollToRow(m_topRow + (delta > 0 ? -1 : 1));
    return TRUE;
}

void CMultiCell::OnSize(UINT, int, int)
{
    // The cell size follows the client size, so a resize moves every cell and pixels already drawn
    // cannot be reused.
    Invalidate(FALSE);
}

void CMultiCell::OnContextMenu(CWnd*, CPoint point)
{
    CString text;
    if (!vx::LoadString(text, kIdsCopyList))
        text = u"&Copy the List Data";
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING | (m_cellCount > 0 ? 0 : MF_GRAYED), ID_EDIT_COPY, text);
    const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, this));
    // TPM_RETURNCMD makes the menu return the choice instead of sending a command, so it is sent
    // here and handled in WindowProc. A dismissed menu returns 0 and does nothing.
    if (chosen == ID_EDIT_COPY)
        SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
}
