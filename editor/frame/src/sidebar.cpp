#include "vx/frame/sidebar.h"

#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"
#include "vx/view/selstate.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include <QtGui/QImage>

#include <algorithm>

namespace {

// The classic DrawText flags of a cell's name: word-wrapped, ellipsis at the end, no prefix.
constexpr UINT kNameFlags = 0x0010 /*word break*/ | 0x0800 /*no prefix*/ | 0x40000 /*word ellipsis*/;
constexpr COLORREF kSelectedCell = RGB(220, 220, 255);
constexpr BYTE kUndoKindOrder = 3;
constexpr UINT kCalcRect = 0x0400;
constexpr COLORREF kGroundNoView = RGB(240, 240, 240);
// The ground of a cell's drag picture, left out of it.
constexpr COLORREF kDragGround = RGB(128, 128, 128);

// The device rectangle that a rectangle of a right-to-left DC covers, as logical coordinates of
// the same DC laid out left to right.
CRect UnmirroredRect(CDC* dc, const CRect& r)
{
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    dc->LPtoDP(&a);
    dc->LPtoDP(&b);
    const int width = dc->GetDeviceCaps(HORZRES);
    POINT pts[2] = {{width - b.x, a.y}, {width - a.x, b.y}};
    dc->DPtoLP(pts, 2);
    return CRect(std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
                 std::max(pts[0].y, pts[1].y));
}

// A right-to-left layout whose mirror turns the cell over within its own place, where the grid
// shows it and takes its clicks.
void MirrorWithinCell(CDC* dc, const RECT& cell)
{
    POINT a{cell.left, cell.top}, b{cell.right, cell.bottom};
    dc->LPtoDP(&a);
    dc->LPtoDP(&b);
    dc->SetLayout(LAYOUT_RTL);
    dc->OffsetViewportOrg(dc->GetDeviceCaps(HORZRES) - a.x - b.x, 0);
}

} // namespace

BOOL CSideBarClickFilter::Accept(ULONGLONG tick)
{
    if (m_any && tick != m_last && tick - m_last < VX_TAB_CLICK_GAP_MS)
        return FALSE;
    m_any = true;
    m_last = tick;
    return TRUE;
}

CObjectDock::CObjectDock() = default;

CObjectDock::~CObjectDock()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CObjectDock::CreatePane(CWnd* parent, const RECT& rect, UINT id)
{
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    if (!CreateEx(0, nullptr, nullptr, style, rect, parent, id))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    return m_orderGrid.Create(0, WS_CHILD | WS_VISIBLE | WS_VSCROLL, client, this, VX_IDC_ORDER_GRID);
}

CWnd* CObjectDock::CommandTarget() const
{
    if (m_pCommandTarget)
        return m_pCommandTarget;
    return GetActiveVxView();
}

void CObjectDock::FillOrder(CVxDoc* doc)
{
    std::vector<CVxObj*> objects;
    if (CVxObjList* list = doc ? doc->GetObjectList() : nullptr) {
        // The page list runs from back to front.
        POSITION pos = list->GetTailPosition();
        while (pos) {
            auto* obj = reinterpret_cast<CVxObj*>(list->GetPrev(pos));
            // A text just placed and still empty is not an object of the page yet.
            auto* text = vx::DynamicDowncast<CTextObj>(obj);
            if (obj && !(text && text->IsBlankNew()))
                objects.push_back(obj);
        }
    }
    CRect client;
    if (m_orderGrid.GetSafeHwnd())
        m_orderGrid.GetClientRect(&client);
    const int rows = std::max(1, client.Height() / 60);
    const int selected = m_orderGrid.GetSelectedCell();
    m_pFilledDoc = doc;
    m_orderGrid.SetCellCount(int(objects.size()), 1, rows, TRUE);
    for (int i = 0; i < int(objects.size()); ++i)
        m_orderGrid.SetCellData(i, reinterpret_cast<std::uintptr_t>(objects[std::size_t(i)]));
    if (selected >= 0 && selected < int(objects.size()))
        m_orderGrid.SelectCell(selected);
}

void CObjectDock::OnOrderCellMoved(int oldIndex, int newIndex)
{
    const int count = m_orderGrid.GetCellCount();
    auto* view = vx::DynamicDowncast<CVxView>(CommandTarget());
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    if (oldIndex == newIndex || count <= 0 || !doc || view->m_selection.IsEmpty() || !doc->GetObjectList() ||
        doc->GetObjectList()->IsEmpty())
        return;
    // To the top or the bottom the view's own commands do it, with their own undo step.
    if (newIndex == 0) {
        view->SendMessage(WM_COMMAND, VX_ID_BRING_TO_FRONT, 0);
        return;
    }
    if (newIndex == count - 1) {
        view->SendMessage(WM_COMMAND, VX_ID_SEND_TO_BACK, 0);
        return;
    }
    // The object the target cell showed before the move.
    const bool down = newIndex > oldIndex;
    auto* anchor = reinterpret_cast<CVxObj*>(m_orderGrid.GetCellData(down ? newIndex - 1 : newIndex + 1));
    view->SortSelectionByZOrder();
    CVxObjList moving;
    POSITION pos = view->m_selection.GetHeadPosition();
    while (pos)
        moving.AddTail(view->m_selection.GetNext(pos));
    if (!anchor || moving.Find(anchor))
        return;
    doc->AddUndoStep(int(VX_IDS_ORDER_UNDO));
    doc->DetachObjects(&moving);
    // Lower in the grid is further back in the page list.
    if (down)
        doc->InsertObjectsBefore(&moving, anchor, kUndoKindOrder);
    else
        doc->InsertObjectsAfter(&moving, anchor, kUndoKindOrder);
    doc->SetModifiedFlag(TRUE);
    FillOrder(doc);
}

void CObjectDock::OnOrderCellPressed()
{
    auto* view = vx::DynamicDowncast<CVxView>(CommandTarget());
    const int cell = m_orderGrid.GetSelectedCell();
    if (!view || !view->GetSafeHwnd() || view->GetVxDoc() != m_pFilledDoc || cell < 0 ||
        cell >= m_orderGrid.GetCellCount())
        return;
    auto* obj = reinterpret_cast<CVxObj*>(m_orderGrid.GetCellData(cell));
    if (!obj)
        return;
    // What the view does next (a drag, the order menu) acts on the pressed cell's object.
    view->CancelTool();
    view->Select(nullptr, FALSE);
    view->Select(obj, FALSE);
    view->SetFocus();
    view->SendMessage(WM_COMMAND, VX_ID_TOOL_SELECT_UNLOCK, 0);
}

void CObjectDock::DrawCellObject(CDC* dc, const RECT& cell, CVxObj* obj)
{
    // Only an object that is still on the current page is drawn; a removed one keeps its name.
    CVxView* view = vx::DynamicDowncast<CVxView>(CommandTarget());
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    CVxObjList* page = doc ? doc->GetObjectList() : nullptr;
    if (!page || !page->Find(obj))
        return;
    CRect area(cell);
    area.right = area.left + area.Width() / 2;
    area.DeflateRect(5, 5);
    const CRect r(obj->m_rect);
    if (area.Width() <= 0 || area.Height() <= 0 || r.Width() <= 0 || r.Height() <= 0)
        return;
    // A whole-number reduction that fits the object into the area, centred there.
    const int scale = 1 + std::max(r.Width() / area.Width(), r.Height() / area.Height());
    const int saved = dc->SaveDC();
    // In a right-to-left cell the object shows at the mirrored place but is not turned over.
    if (dc->GetLayout() & LAYOUT_RTL) {
        area = UnmirroredRect(dc, area);
        dc->SetLayout(LAYOUT_BITMAPORIENTATIONPRESERVED);
    }
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(scale, scale);
    dc->SetViewportExt(1, 1);
    dc->SetWindowOrg(r.left, r.top);
    dc->SetViewportOrg(area.left + (area.Width() - r.Width() / scale) / 2,
                       area.top + (area.Height() - r.Height() / scale) / 2);
    // The flags the page itself is drawn with: monochrome, field values, the media's shape.
    UINT flags = RenderSettings().drawObject & VX_DRAW_FIELD_VALUES;
    if (CLayoutPage* active = doc->GetActivePage()) {
        if (active->m_sheet.m_monochrome)
            flags |= VX_DRAW_MONO;
        if (active->m_sheet.GetMediaFlags() & 0x400)
            flags |= VX_DRAW_MEDIA_400;
    }
    obj->Draw(dc, flags);
    dc->RestoreDC(saved);
}

void CObjectDock::DrawOrderCell(VXDRAWITEM* item)
{
    CDC* dc = item->pDC;
    // The grid restores the DC after each cell.
    if (item->pWnd && (item->pWnd->GetExStyle() & WS_EX_LAYOUTRTL) && !(dc->GetLayout() & LAYOUT_RTL))
        MirrorWithinCell(dc, item->rcItem);
    dc->FillSolidRect(&item->rcItem, (item->itemState & VX_ODS_SELECTED) ? kSelectedCell : RGB(255, 255, 255));
    // Cells of a document that is no longer the view's may point at freed objects.
    auto* view = vx::DynamicDowncast<CVxView>(CommandTarget());
    if (!view || view->GetVxDoc() != m_pFilledDoc)
        return;
    if (auto* obj = reinterpret_cast<CVxObj*>(item->itemData))
        DrawCellContent(dc, item->rcItem, obj);
}

void CObjectDock::DrawCellContent(CDC* dc, const RECT& cell, CVxObj* obj)
{
    if (!obj)
        return;
    DrawCellObject(dc, cell, obj);
    CRect name(cell);
    name.left = name.left + name.Width() / 2 + 5;
    name.DeflateRect(0, 5, 5, 5);
    const CString text = obj->GetDisplayName();
    dc->SetBkMode(TRANSPARENT);
    dc->SelectStockObject(DEFAULT_GUI_FONT);
    // Centred vertically: measured first, at the width it will be drawn in.
    CRect measured(name);
    dc->DrawText(text, text.GetLength(), &measured, kNameFlags | kCalcRect);
    if (measured.Height() < name.Height())
        name.top += (name.Height() - measured.Height()) / 2;
    dc->DrawText(text, text.GetLength(), &name, kNameFlags);
}

LRESULT CSidebarCell::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RBUTTONDOWN: {
        const UINT options = GetOptions();
        SetOptions(options & ~VX_CELLGRID_DRAGCELLS);
        OnLButtonDown(UINT(wParam), CPoint(vx::LoSigned(lParam), vx::HiSigned(lParam)));
        SetOptions(options);
        return 0;
    }
    case WM_CONTEXTMENU:
        // The side bar's order menu, not the grid's own.
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_PAINT:
        m_bkColor = GetActiveVxView() ? RGB(255, 255, 255) : kGroundNoView;
        break;
    default: break;
    }
    return CMultiCell::WindowProc(message, wParam, lParam);
}

void CSidebarCell::PrepareDragImage()
{
    auto* pane = dynamic_cast<CObjectDock*>(GetParent());
    auto* obj = reinterpret_cast<CVxObj*>(GetCellData(GetSelectedCell()));
    const CRect cell = GetCellRect();
    if (!pane || !obj || cell.IsRectEmpty())
        return;
    QImage picture(cell.Width(), cell.Height(), QImage::Format_RGB32);
    picture.fill(QColor(GetRValue(kDragGround), GetGValue(kDragGround), GetBValue(kDragGround)));
    {
        CDC dc;
        if (!dc.AttachImage(&picture))
            return;
        pane->DrawCellContent(&dc, cell, obj);
    }
    CBitmap bitmap;
    if (!bitmap.FromImage(picture) || !m_dragImage.Create(cell.Width(), cell.Height(), ILC_COLOR24 | ILC_MASK, 0, 1))
        return;
    if (m_dragImage.Add(&bitmap, kDragGround) < 0)
        m_dragImage.DeleteImageList();
}

void CObjectDock::OnSelectionChanged(BOOL force, BOOL direction)
{
    auto* view = vx::DynamicDowncast<CVxView>(CommandTarget());
    CVxObj* first = view && !view->m_selection.IsEmpty() ? static_cast<CVxObj*>(view->m_selection.GetHead()) : nullptr;
    // A text edited in place is not selected: its cell is that of the group around it.
    CVxObj* edited = view ? vx::EditedText() : nullptr;
    CVxObj* shown = first;
    if (!shown && edited) {
        CVxObj* group = edited->GetOutermostGroup();
        shown = group ? group : edited;
    }
    for (int i = 0; shown && i < m_orderGrid.GetCellCount(); ++i)
        if (m_orderGrid.GetCellData(i) == reinterpret_cast<std::uintptr_t>(shown)) {
            // The frame sends this at every idle: only a change repaints the grid.
            if (m_orderGrid.GetSelectedCell() != i)
                m_orderGrid.SelectCell(i);
            break;
        }
    CVxObj* one = view && view->m_selection.GetCount() == 1 ? first : nullptr;
    if (!one && view && view->m_selection.IsEmpty())
        one = edited;
    // Of a table the page shows the object of its current cell.
    if (auto* table = vx::DynamicDowncast<CTableObj>(one)) {
        CTableCell* cell = table->GetCurrentCell();
        if (cell && cell->m_object)
            one = cell->m_object;
    }
    if (!one) {
        m_extras.Enable(FALSE);
        return;
    }
    if (one == m_extras.GetObject() && !force) {
        // The same object: the page and the object exchange their values.
        if (direction)
            m_extras.ExchangeWithObject();
        else
            m_extras.ShowObject(one);
        return;
    }
    m_extras.ShowObject(one);
}

LRESULT CObjectDock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == VXM_SIDEBAR_SELECTION) {
        OnSelectionChanged(BOOL(wParam != 0), BOOL(lParam != 0));
        return 0;
    }
    if (message == VXM_CELL_MOVED) {
        const DWORD moved = DWORD(lParam);
        OnOrderCellMoved(int(HIWORD(moved)), int(LOWORD(moved)));
        return 0;
    }
    if (message == VXM_DRAWITEM && wParam == VX_IDC_ORDER_GRID) {
        DrawOrderCell(reinterpret_cast<VXDRAWITEM*>(lParam));
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(DWORD(wParam)) == VX_IDC_ORDER_GRID) {
        if (HIWORD(DWORD(wParam)) == LBN_SELCHANGE)
            OnOrderCellPressed();
        // A double click on a cell opens the object's properties in the view.
        if (HIWORD(DWORD(wParam)) == LBN_DBLCLK)
            if (CWnd* target = CommandTarget())
                target->SendMessage(WM_COMMAND, VX_ID_OBJECT_PROPERTIES, 0);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
