// Splitter windows: panes in rows and columns, separated by bars the user drags.
//
// A static splitter has a fixed number of rows and columns whose panes the caller makes with
// CreateView. A dynamic splitter starts with one pane of the creation context's view class and
// splits (SplitRow, SplitColumn) up to its maximum, making each new pane of the same class on
// the same document; a row or column dragged below its minimum goes away again.
//
// Layout rule (RecalcLayout): rows (and columns alike) get their ideal size in order, as far as
// the inside allows; a row whose ideal is below its minimum is hidden (size 0); the last row
// takes whatever is left; a gap of m_cySplitterGap lies between shown rows. Pane windows have
// the ids AFX_IDW_PANE_FIRST + 16 * row + column.
#pragma once
#include "vx/ui/doc.h"
#include "vx/ui/wnd.h"

#include <vector>

constexpr DWORD SPLS_DYNAMIC_SPLIT = 0x0001;

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd() = default;
    ~CSplitterWnd() override = default;

    // A dynamic splitter (at most 2 x 2 panes); pane (0, 0) is made from pContext's view class.
    BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                UINT nID = AFX_IDW_PANE_FIRST);
    // A static splitter of up to 16 x 16 panes; the caller makes every pane with CreateView (or
    // as a window with the pane's id, e.g. a nested splitter).
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // Makes the pane's window from the class; sizeInit becomes the row's and column's ideal size.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetMaxRowCount() const { return m_nMaxRows; }
    int GetMaxColumnCount() const { return m_nMaxCols; }
    BOOL IsDynamic() const { return (m_dwSplitStyle & SPLS_DYNAMIC_SPLIT) != 0; }
    // Current size (after the last layout) and minimum.
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const;
    int IdFromRowCol(int row, int col) const { return int(AFX_IDW_PANE_FIRST) + row * 16 + col; }
    virtual void RecalcLayout();

    // The pane holding the frame's active view (or the focus); nullptr when none.
    virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
    virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);
    virtual BOOL CanActivateNext(BOOL bPrev = FALSE);
    // The next (previous) pane in row order, wrapping around.
    virtual void ActivateNext(BOOL bPrev = FALSE);

    // Dynamic splitters: a new last row (column) after the first cyBefore pixels.
    virtual BOOL SplitRow(int cyBefore);
    virtual BOOL SplitColumn(int cxBefore);
    virtual void DeleteRow(int rowDelete);
    virtual void DeleteColumn(int colDelete);
    virtual void DeleteView(int row, int col);

    // 0 nowhere; 101 + row on the bar below a row, 201 + column on the bar right of a column,
    // 301 + 15 * row + column where the two cross.
    virtual int HitTest(CPoint pt) const;
    // The user dropped the bar below the row at y (client coordinates): the row's new ideal
    // size. A row left below its minimum disappears, and so does a neighbour it leaves below
    // its minimum (a dynamic splitter then deletes it).
    virtual void TrackRowSize(int y, int row);
    virtual void TrackColumnSize(int x, int col);

    void OnSize(UINT nType, int cx, int cy);
    // Over a bar the cursor shows the direction it moves in.
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

protected:
    struct CRowColInfo {
        int nMinSize = 0;
        int nIdealSize = 0;
        int nCurSize = 0;
    };
    BOOL CreateCommon(CWnd* pParentWnd, int nMaxRows, int nMaxCols, DWORD dwStyle, UINT nID);
    // Rows or columns the tracking left at size 0: hidden in a static splitter, deleted in a
    // dynamic one.
    void RemoveVanished();
    void RenumberPanes();
    int RowTop(int row) const;
    int ColumnLeft(int col) const;

    std::vector<CRowColInfo> m_rows, m_cols;
    int m_nRows = 0, m_nCols = 0, m_nMaxRows = 0, m_nMaxCols = 0;
    DWORD m_dwSplitStyle = 0;
    CRuntimeClass* m_pDynamicViewClass = nullptr;
    SIZE m_sizeMin{0, 0};
    int m_cxSplitterGap = 6;
    int m_cySplitterGap = 6;
    int m_nTracking = 0; // the hit code being dragged

    DECLARE_MESSAGE_MAP()
};
