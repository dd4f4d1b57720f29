// The editor's grid of owner-drawn cells (CMultiCell): a fixed number of columns and visible
// rows of equal cells, one selected cell, scrolling by whole rows, keyboard, wheel and mouse
// selection, cells reordered by dragging, OLE drops handed to the parent and a copy of all
// cells to the clipboard as one picture. The parent paints each cell's content on request.
// It sits in the framework layer because the label document's pickers and the frame's bars
// both build on it.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/ownerdraw.h"
#include "vx/ui/wnd.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDC;
class CVxDropTarget;
class QImage;

// System colours the grid and the cells drawn on it paint with.
struct MultiCellColor {
    enum {
        kWindow = 5,
        kWindowText = 8,
        kAppWorkspace = 12,
        kHighlight = 13,
        kHighlightText = 14,
        kButtonFace = 15,
        kInactiveCaption = 3,
        kInactiveCaptionText = 19,
    };
};
COLORREF MultiCellSysColor(int index);

// The owner-draw message a grid sends its parent for every visible cell (the parent returns
// non-zero when it drew the cell; otherwise the grid draws it itself through DrawItem).
constexpr UINT VXM_DRAWITEM = WM_DRAWITEM;

// Messages of the grid to its parent: an OLE drop, a cell moved by dragging (lParam: old index
// in the high word, new index in the low word), a mouse move during a drag (lParam: address
// of the client point), and the drag enter, over and leave of an OLE drop.
constexpr UINT VXM_CELL_DROP = 0x4DC;
constexpr UINT VXM_CELL_MOVED = 0x4DE;
constexpr UINT VXM_CELL_DRAGMOVE = 0x4DF;
constexpr UINT VXM_CELL_OLE_DROP = 0x52C;
constexpr UINT VXM_CELL_DRAGENTER = 0x52D;
constexpr UINT VXM_CELL_DRAGOVER = 0x52E;
constexpr UINT VXM_CELL_DRAGLEAVE = 0x52F;

// Option bits: register an OLE drop target at creation; allow dragging cells.
constexpr UINT VX_CELLGRID_DROPTARGET = 0x1;
constexpr UINT VX_CELLGRID_DRAGCELLS = 0x2;

// What an OLE drop passes: drop effect, key state and point (-1 where it does not apply).
struct VXCELLDROP {
    int effect = -1;
    int keyState = -1;
    int x = -1;
    int y = -1;
};

// The window that carries the drag image over a grid laid out right to left: a child over the
// whole grid that keeps the left-to-right layout, so the image is not mirrored. A press on it
// reaches the grid at the same place of the screen.
class CRTLDragWnd : public CWnd {
public:
    BOOL Create(CWnd* parent, int width, int height);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}
};

// The hover time of a drag resting near the top or bottom edge, before the grid scrolls a row.
constexpr UINT VX_CELLGRID_HOVER_MS = 300;

class CMultiCell : public CWnd {
    DECLARE_DYNAMIC(CMultiCell)
public:
    CMultiCell();
    ~CMultiCell() override;

    BOOL Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Made in place of the dialog's placeholder control (its rectangle, id and place in the
    // tab order), which goes; FALSE when there is none.
    BOOL CreateFromDlgItem(CWnd* dialog, int placeholderId);
    // Before the window is made for the drop-target bit to count.
    void SetOptions(UINT bits) { m_options = bits; }
    UINT GetOptions() const { return m_options; }

    // Cell count (0 or more), columns and visible rows (each at least 1); clear drops every
    // cell's data and text and the selection returns to cell 0.
    void SetCellCount(int count, int columns, int visibleRows, BOOL clear);
    int GetCellCount() const { return m_cellCount; }
    int GetColumns() const { return m_columns; }
    int GetVisibleRows() const { return m_visibleRows; }
    // Stores a data word (not owned) in the cell; nothing for a cell that does not exist.
    int SetCellData(int index, std::uintptr_t data);
    std::uintptr_t GetCellData(int index) const;
    // The grid keeps its own copy of the text as the cell's data.
    void SetCellText(int index, LPCTSTR text);
    // Empty when the cell holds no text of the grid (or there is no such cell).
    void GetCellText(int index, CString& text) const;
    CString GetCellText(int index) const;
    // Sorts the first count cells by their text without regard to case.
    void SortCells(int count);
    // Clamped to the cells (-1 when there are none); the cell is scrolled into view.
    void SelectCell(int index);
    // The first cell from start (0 when negative) whose text equals text without regard to
    // case is selected and its index returned; else cell 0 is selected and -1 returned.
    int SelectCellByText(int start, LPCTSTR text);
    int GetSelectedCell() const { return m_selected; }
    // The first visible row.
    int GetTopRow() const { return m_topRow; }
    // The cell's rectangle in client pixels (empty when it is not on the screen).
    CRect GetCellRect(int index) const;
    // One cell's rectangle at the origin.
    CRect GetCellRect() const;
    // The cell under a client point, -1 for none.
    int HitTestCell(CPoint point) const;
    // The index under a client point as the cells are drawn; it may lie beyond the cell
    // count, and is -1 left of or above the grid.
    int CellFromPoint(CPoint point) const;
    // Draws a visible cell at once.
    void RedrawCell(int index);
    // Takes the cell's data out at oldIndex and puts it in at newIndex, which is selected.
    void MoveCell(int newIndex, int oldIndex);
    // A drag of a cell is under way.
    BOOL CanDrag() const { return m_dragging; }
    // All cells, drawn by the parent at "CopyListZoom" percent, as one picture on the
    // clipboard.
    void CopyAsImage();
    // "CopyListZoom" of "Settings" kept within 10 .. 1000 (default 150).
    static int CopyZoomPercent();
    // The picture CopyAsImage puts on the clipboard.
    QImage RenderAllCells();

    // Draws one cell; the parent's owner draw comes first. The base fills the cell, writes
    // its text and adds the selection and focus marks.
    virtual void DrawItem(VXDRAWITEM* item);
    // Draws the selection and focus state of a cell.
    void OnDrawCell(VXDRAWITEM* item);
    // The picture of a cell, made when the cell is first drawn; the base has none.
    virtual std::unique_ptr<QImage> CreateCellImage(int index, const CSize& size);
    // Called when a drag of a cell starts; the base makes no drag image. A grid that shows
    // one puts its picture in m_dragImage (image 0, the selected cell's size).
    virtual void PrepareDragImage() {}
    // OLE drops: the base hands them to the parent and returns its answer.
    virtual LRESULT OnCellDrop(void* data, VXCELLDROP* record);
    virtual LRESULT OnCellDragEnter(void* data, VXCELLDROP* record);
    virtual LRESULT OnCellDragOver(void* data, VXCELLDROP* record);
    virtual LRESULT OnCellDragLeave();

    int m_selected = 0;
    int m_cellCount = 0;
    // Painted where there is no cell.
    COLORREF m_bkColor;
    // 0: a selected cell is filled; otherwise it gets a frame.
    int m_selectionFrame = 0;
    // The picture that follows the pointer while a cell is dragged; emptied when it ends.
    CImageList m_dragImage;
    // Over a grid laid out right to left while a cell is dragged.
    CRTLDragWnd m_dragWnd;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnVScroll(UINT code, UINT pos, CWnd* bar);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnSize(UINT type, int cx, int cy);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()

    void NotifyParent(UINT code);
    // A window text "columns,rows" given at creation sets the shape.
    void TakeShapeFromText(LPCTSTR text);
    int TotalRows() const;
    void ScrollToRow(int row);
    void UpdateScrollBar();
    bool IsOwnText(std::uintptr_t data) const;
    void FreeTexts();
    void SendDrawItem(int index, CDC* dc, const RECT& rect, UINT state);
    void RegisterDropTarget();
    // Starts the drag image at a client point of the pressed cell; ends it and leaves the
    // window it entered.
    void BeginDragImage(CPoint point);
    void EndDragImage();
    // A client point of the grid in the window the drag image entered.
    CPoint DragImagePoint(CPoint point) const;
    // Scrolls a row when a resting drag is in the top or bottom tenth of the grid.
    void HoverScroll();

    int m_columns = 1;
    int m_visibleRows = 1;
    int m_topRow = 0;
    UINT m_options = 0;
    BOOL m_dragging = FALSE;
    // The window the drag image entered (null: none) and where the pointer rests.
    HWND m_dragImageIn = nullptr;
    CPoint m_dragPoint;
    CPoint m_hoverFrom;
    std::unique_ptr<CVxDropTarget> m_dropTarget;
    std::vector<std::uintptr_t> m_cells;
    std::vector<std::unique_ptr<CString>> m_texts;
    struct PaintTap;
    std::unique_ptr<PaintTap> m_paintTap;
};
