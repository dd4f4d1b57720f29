// Stand-in for the frame module's grid of owner-drawn cells, which the launcher's gallery will
// share: scrolling, selection, keyboard and owner draw, as the label-file thumbnails use it.
// Replace this header and src/multicell.cpp when the frame module lands.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/wnd.h"

#include <memory>
#include <vector>

class CDC;
class QImage;

// System colours the grid and the cells drawn on it paint with.
struct MultiCellColor {
    enum {
        kAppWorkspace = 12,
        kHighlight = 13,
        kHighlightText = 14,
        kButtonFace = 15,
        kInactiveCaptionText = 19,
    };
};
COLORREF MultiCellSysColor(int index);

// The owner-draw message a grid sends its parent for every visible cell (the parent returns
// non-zero when it drew the cell; otherwise the grid draws it itself through DrawItem).
constexpr UINT VXM_DRAWITEM = 0x002B;
constexpr UINT VX_ODS_SELECTED = 0x0001;
constexpr UINT VX_ODS_FOCUS = 0x0010;

// The draw-item record of one cell.
struct VXDRAWITEM {
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemState = 0;
    CWnd* pWnd = nullptr;
    CDC* pDC = nullptr;
    RECT rcItem{};
};

class CMultiCell : public CWnd {
    DECLARE_DYNAMIC(CMultiCell)
public:
    CMultiCell();
    ~CMultiCell() override;

    // Made in place of the dialog's placeholder control (its rectangle, id and place in the
    // tab order), which goes; FALSE when there is none.
    BOOL CreateFromDlgItem(CWnd* dialog, int placeholderId);

    // Cell count (0 or more), columns and visible rows (each at least 1); clear drops every
    // cell's text and the selection returns to cell 0.
    void SetCellCount(int count, int columns, int visibleRows, BOOL clear);
    int GetCellCount() const { return m_cellCount; }
    int GetColumns() const { return m_columns; }
    int GetVisibleRows() const { return m_visibleRows; }
    void SetCellText(int index, LPCTSTR text);
    // Empty when the cell has none (or there is no such cell).
    void GetCellText(int index, CString& text) const;
    // Sorts the first count cells by their text without regard to case.
    void SortCells(int count);
    // Clamped to the cells; the cell is scrolled into view.
    void SelectCell(int index);
    // The first cell from start (0 when negative) whose text equals text without regard to
    // case is selected and its index returned; else cell 0 is selected and -1 returned.
    int SelectCellByText(int start, LPCTSTR text);
    int GetSelectedCell() const { return m_selected; }
    // The first visible row.
    int GetTopRow() const { return m_topRow; }
    // The cell's rectangle in client pixels (empty when it is not on the screen).
    CRect GetCellRect(int index) const;
    // The cell under a client point, -1 for none.
    int HitTestCell(CPoint point) const;

    // Draws one cell; the parent's owner draw comes first. The base fills the cell, writes
    // its text and adds the selection and focus marks.
    virtual void DrawItem(VXDRAWITEM* item);
    // Draws the selection and focus state of a cell.
    void OnDrawCell(VXDRAWITEM* item);
    // The picture of a cell, made when the cell is first drawn; the base has none.
    virtual std::unique_ptr<QImage> CreateCellImage(int index, const CSize& size);

    int m_selected = 0;
    int m_cellCount = 0;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnVScroll(UINT code, UINT pos, CWnd* bar);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnSize(UINT type, int cx, int cy);
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()

    // Selection by the user: the parent hears LBN_SELCHANGE when it moved.
    void SelectByUser(int index);
    void NotifyParent(UINT code);
    int TotalRows() const;
    void ScrollToRow(int row);
    void UpdateScrollBar();

    int m_columns = 1;
    int m_visibleRows = 1;
    int m_topRow = 0;
    std::vector<CString> m_texts;
};
