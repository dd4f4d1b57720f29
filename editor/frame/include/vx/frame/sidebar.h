// What of the side bar stands on its own: the tab buttons' click filter, the order
// grid of tab 2 (the current page's objects from front to back) and the pane that turns a
// cell moved in it into the view's stacking commands.
#pragma once
#include "vx/frame/favlist.h"
#include "vx/frame/objdock.h"
#include "vx/frame/sidebarextras.h"
#include "vx/ui/cellgrid.h"

class CDC;
class CVxDoc;
class CVxObj;

constexpr UINT VX_IDC_ORDER_GRID = 8574;
constexpr UINT VX_ID_SEND_BACKWARD = 2352;
constexpr UINT VX_ID_BRING_FORWARD = 2353;
constexpr UINT VX_ID_SEND_TO_BACK = 2354;
constexpr UINT VX_ID_BRING_TO_FRONT = 2355;
constexpr UINT VX_ID_OBJECT_PROPERTIES = 701;
// The view's selection changed: wParam refresh even the same object, lParam 1 writes the
// extras page into the object first.
constexpr UINT VXM_SIDEBAR_SELECTION = 0x471;
// "Sorrendbe rendez": the undo step of a move inside the stacking order.
constexpr UINT VX_IDS_ORDER_UNDO = 411;
// A click on a tab button this soon after the last one counts as the same click.
constexpr ULONGLONG VX_TAB_CLICK_GAP_MS = 500;

// The tab buttons' filter: a click less than 500 ms after the last accepted one is swallowed
// (one with the very same tick count is not).
class CSideBarClickFilter {
public:
    BOOL Accept(ULONGLONG tick);

private:
    ULONGLONG m_last = 0;
    bool m_any = false;
};

// The order grid: cells may be dragged and take OLE drops; each cell's data is a label object
// of the current page (not owned).
class CSidebarCell : public CMultiCell {
public:
    CSidebarCell() { SetOptions(VX_CELLGRID_DROPTARGET | VX_CELLGRID_DRAGCELLS); }
    // The dragged cell's object and name on grey, which the picture leaves out.
    void PrepareDragImage() override;

protected:
    // A right press selects like a left one but never drags; the context menu is the side
    // bar's; the ground is white while a label view is active.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The order pane of the side bar: the grid and what a moved cell means.
class CObjectDock : public CWnd {
public:
    CObjectDock();
    ~CObjectDock() override;

    BOOL CreatePane(CWnd* parent, const RECT& rect, UINT id = 0);
    // The window that gets the stacking commands; without one, the active label view.
    void SetCommandTarget(CWnd* target) { m_pCommandTarget = target; }
    // The cells: the document's objects of its active page from the front-most one, blank new
    // text objects left out; none without a document.
    void FillOrder(CVxDoc* doc);
    // A cell's object and name, without its ground.
    void DrawCellContent(CDC* dc, const RECT& cell, CVxObj* obj);

    CSidebarCell m_orderGrid;
    CObjectDockSettings m_settings;
    CFavoriteList m_favorites{CFavoriteList::Favorites};
    CFavoriteList m_history{CFavoriteList::History};
    CSideBarExtraDlg m_extras;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // 0x4DE from the order grid: the grid has moved the cell already.
    void OnOrderCellMoved(int oldIndex, int newIndex);
    // Notice 1 of the grid: the view drops its tool and its selection, selects the cell's
    // object, takes the focus and the select tool.
    void OnOrderCellPressed();
    void DrawOrderCell(VXDRAWITEM* item);
    // The object reduced into the left half of the cell, while it is on the current page.
    void DrawCellObject(CDC* dc, const RECT& cell, CVxObj* obj);
    // 0x471: the order grid selects the view's first selected object; the extras page shows
    // the one selected object, or is disabled.
    void OnSelectionChanged(BOOL force, BOOL direction);
    CWnd* CommandTarget() const;
    void PostNcDestroy() override {}

    CWnd* m_pCommandTarget = nullptr;
    // The document the cells were taken from: cells of another one (or of none) are not read.
    CVxDoc* m_pFilledDoc = nullptr;
};
