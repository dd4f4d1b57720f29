#include "vx/frame/sidebar.h"

#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/view/vxview.h"

#include <algorithm>

namespace {

// The classic DrawText flags of a cell's name: word-wrapped, ellipsis at the end, no prefix.
constexpr UINT kNameFlags = 0x0010 /*word break*/ | 0x0800 /*no prefix*/ | 0x40000 /*word ellipsis*/;
constexpr COLORREF kSelectedCell = RGB(220, 220, 255);
constexpr BYTE kUndoKindOrder = 3;
constexpr UINT kDrawMono = 0x40;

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
            if (obj)
                objects.push_back(obj);
        }
    }
    CRect client;
    if (m_orderGrid.GetSafeHwnd())
        m_orderGrid.GetClientRect(&client);
    const int rows = std::max(1, client.Height() / 60);
    const int selected = m_orderGrid.GetSelectedCell();
    m_orderGrid.SetCellCount(int(objects.size()), 1, rows, TRUE);
    for (int i = 0; i < int(objects.size()); ++i)
        m_orderGrid.SetCellData(i, reinterpret_cast<std::uintptr_t>(objects[std::size_t(i)]));
    if (selected >= 0 && selected < int(objects.size()))
        m_orderGrid.SelectCell(selected);
}

void CObjectDock::OnOrderCellMoved(int oldIndex, int newIndex)
{
    const int count = m_orderGrid.GetCellCount();
    CWnd* target = CommandTarget();
    if (oldIndex == newIndex || !target || count <= 0)
        return;
    // To the top or the bottom the view's own commands do it, with their own undo step.
    if (newIndex == 0) {
        target->SendMessage(WM_COMMAND, VX_ID_BRING_TO_FRONT, 0);
        return;
    }
    if (newIndex == count - 1) {
        target->SendMessage(WM_COMMAND, VX_ID_SEND_TO_BACK, 0);
        return;
    }
    auto* view = vx::DynamicDowncast<CVxView>(target);
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    if (!doc || view->m_selection.IsEmpty() || !doc->GetObjectList() || doc->GetObjectList()->IsEmpty())
        return;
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
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(scale, scale);
    dc->SetViewportExt(1, 1);
    dc->SetWindowOrg(r.left, r.top);
    dc->SetViewportOrg(area.left + (area.Width() - r.Width() / scale) / 2,
                       area.top + (area.Height() - r.Height() / scale) / 2);
    CLayoutPage* active = doc->GetActivePage();
    obj->Draw(dc, active && active->m_sheet.m_monochrome ? kDrawMono : 0);
    dc->RestoreDC(saved);
}

void CObjectDock::DrawOrderCell(VXDRAWITEM* item)
{
    CDC* dc = item->pDC;
    dc->FillSolidRect(&item->rcItem, (item->itemState & VX_ODS_SELECTED) ? kSelectedCell : RGB(255, 255, 255));
    auto* obj = reinterpret_cast<CVxObj*>(item->itemData);
    if (!obj)
        return;
    DrawCellObject(dc, item->rcItem, obj);
    CRect name(item->rcItem);
    name.left = name.left + name.Width() / 2 + 5;
    name.DeflateRect(0, 5, 5, 5);
    const CString text = obj->GetDisplayName();
    dc->SetBkMode(TRANSPARENT);
    dc->SelectStockObject(DEFAULT_GUI_FONT);
    dc->DrawText(text, text.GetLength(), &name, kNameFlags);
}

void CObjectDock::OnSelectionChanged(BOOL force, BOOL direction)
{
    auto* view = vx::DynamicDowncast<CVxView>(CommandTarget());
    CVxObj* first = view && !view->m_selection.IsEmpty() ? static_cast<CVxObj*>(view->m_selection.GetHead()) : nullptr;
    for (int i = 0; first && i < m_orderGrid.GetCellCount(); ++i)
        if (m_orderGrid.GetCellData(i) == reinterpret_cast<std::uintptr_t>(first)) {
            // The frame sends this at every idle: only a change repaints the grid.
            if (m_orderGrid.GetSelectedCell() != i)
                m_orderGrid.SelectCell(i);
            break;
        }
    CVxObj* one = view && view->m_selection.GetCount() == 1 ? first : nullptr;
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
        // A double click on a cell opens the object's properties in the view.
        if (HIWORD(DWORD(wParam)) == LBN_DBLCLK)
            if (CWnd* target = CommandTarget())
                target->SendMessage(WM_COMMAND, VX_ID_OBJECT_PROPERTIES, 0);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
