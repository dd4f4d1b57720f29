/*
 * Divides a window into a grid of panes with gaps that the mouse can drag. Ideal and minimum sizes
 * are the input; RecalcLayout turns them into current sizes and places the panes, and RowTop,
 * ColumnLeft and HitTest read those current sizes, so a new ideal shows only after RecalcLayout.
 * Panes are not stored: they are child windows found by an id made from row and column. A static
 * splitter has all its cells from the start and waits for CreateView to fill them, while a dynamic
 * one starts with one pane and gains or loses rows and columns.
 */
#include "vx/ui/splitter.h"
#include "vx/ui/cursor.h"
#include "vx/ui/frame.h"
#include "vx/ui/view.h"

#include <QtWidgets/QWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

// RenumberPanes takes pane ids apart with 16 columns to a row, so a higher limit would make the
// ids of neighbouring rows overlap.
constexpr int kMaxPanes = 16;

// Sizes in order of their ideal, hidden below the minimum, the last taking the rest.
void Layout(std::vector<int>& cur, const std::vector<int>& ideal, const std::vector<int>& minimum, int n, int inside,
            int gap)
{
    int remaining = std::max(inside, 0);
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        // With 100 inside, a gap of 5 and ideals of 40 and 30 before a last pane, the sizes are
        // 40, 30 and 20. An ideal larger than what remains is cut, which can leave the panes after
        // it with 0.
        int size = last ? remaining : std::min(ideal[size_t(i)], remaining);
        // The ideal is tested, not the size after cutting, so a pane short of space may be shown
        // below its minimum. The last pane is not tested at all.
        if (!last && ideal[size_t(i)] < minimum[size_t(i)])
            size = 0;
        cur[size_t(i)] = size;
        remaining -= size;
        // A hidden pane takes no gap either; RowTop and ColumnLeft count the same way and must
        // stay in step with this.
        if (!last && size > 0)
            remaining = std::max(remaining - gap, 0);
    }
}

} // namespace

// Shared part of both ways to create. It fails if the window already exists, and leaves the row
// and column counts to its callers.
BOOL CSplitterWnd::CreateCommon(CWnd* pParentWnd, int nMaxRows, int nMaxCols, DWORD dwStyle, UINT nID)
{
    if (m_hWnd || !pParentWnd || nMaxRows < 1 || nMaxCols < 1 || nMaxRows > kMaxPanes || nMaxCols > kMaxPanes)
        return FALSE;
    m_nMaxRows = nMaxRows;
    m_nMaxCols = nMaxCols;
    // The tables have an entry for every possible row and column, so a split only raises a count.
    m_rows.assign(size_t(nMaxRows), CRowColInfo{});
    m_cols.assign(size_t(nMaxCols), CRowColInfo{});
    m_dwSplitStyle = dwStyle & SPLS_DYNAMIC_SPLIT;
    // The split flag is remembered apart and is no window style; scroll bar bits are dropped so
    // that the splitter window gets no bars itself.
    const DWORD style = (dwStyle & ~(SPLS_DYNAMIC_SPLIT | WS_HSCROLL | WS_VSCROLL)) | WS_CHILD;
    if (!CWnd::Create(u"VxSplitter", nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    // In a frame the splitter fills the client area; in another splitter that one places it.
    if (auto* frame = vx::DynamicDowncast<CFrameWnd>(pParentWnd))
        frame->AddToClient(this);
    return TRUE;
}

// Here the maximum is also the actual count. The cells are still empty, and the caller fills each
// with CreateView.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    if (!CreateCommon(pParentWnd, nRows, nCols, dwStyle & ~SPLS_DYNAMIC_SPLIT, nID))
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    return TRUE;
}

// A dynamic splitter has at most two rows and two columns. The view class is required because
// later splits create their panes from it.
BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                          DWORD dwStyle, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass || nMaxRows > 2 || nMaxCols > 2)
        return FALSE;
    if (!CreateCommon(pParentWnd, nMaxRows, nMaxCols, dwStyle | SPLS_DYNAMIC_SPLIT, nID))
        return FALSE;
    m_sizeMin = sizeMin;
    for (auto& r : m_rows)
        r.nMinSize = sizeMin.cy;
    for (auto& c : m_cols)
        c.nMinSize = sizeMin.cx;
    m_pDynamicViewClass = pContext->m_pNewViewClass;
    // Has to precede CreateView, which refuses a cell outside the current counts.
    m_nRows = m_nCols = 1;
    if (!CreateView(0, 0, pContext->m_pNewViewClass, SIZE{0, 0}, pContext)) {
        DestroyWindow();
        return FALSE;
    }
    // The one pane fills the splitter whatever its creation said.
    m_rows[0].nIdealSize = m_cols[0].nIdealSize = 0x7FFF;
    return TRUE;
}

// Fills one empty cell; a cell that already has a pane is refused. The size given becomes the
// ideal of the whole row and column, so the last pane created in a row decides its height.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    if (!m_hWnd || row < 0 || col < 0 || row >= m_nRows || col >= m_nCols || !pViewClass || GetPane(row, col))
        return FALSE;
    CObject* obj = pViewClass->CreateObject();
    auto* wnd = vx::DynamicDowncast<CWnd>(obj);
    if (!wnd) {
        delete obj;
        return FALSE;
    }
    CCreateContext context;
    if (pContext) {
        context = *pContext;
    } else if (CWnd* first = GetPane(0, 0)) {
        // A pane made by a split shows the document of the first pane.
        if (auto* v = vx::DynamicDowncast<CView>(first))
            context.m_pCurrentDoc = v->GetDocument();
    }
    // Set on the local copy, which leaves the caller's context as it was.
    context.m_pNewViewClass = pViewClass;
    m_rows[size_t(row)].nIdealSize = sizeInit.cy;
    m_cols[size_t(col)].nIdealSize = sizeInit.cx;
    if (!wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, UINT(IdFromRowCol(row, col)),
                     &context))
        return FALSE; // a view that fails deletes itself
    if (auto* v = vx::DynamicDowncast<CView>(wnd)) {
        CFrameWnd* frame = GetParentFrame();
        // Only the first view becomes active this way; later ones don't take over from it.
        if (frame && !frame->GetActiveView())
            frame->SetActiveView(v, FALSE);
    }
    // The pane was created with an empty rectangle and gets its real place here.
    RecalcLayout();
    return TRUE;
}

// Checks against the maximum, so a row not yet split off can be asked about too. A row out of
// range gives zeros.
void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    cyCur = cyMin = 0;
    if (row >= 0 && row < m_nMaxRows) {
        cyCur = m_rows[size_t(row)].nCurSize;
        cyMin = m_rows[size_t(row)].nMinSize;
    }
}

// Only stores the sizes, negative ones as 0; the caller runs RecalcLayout to apply them. For a row
// not yet split off the minimum lasts, but CreateView overwrites the ideal.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= m_nMaxRows)
        return;
    m_rows[size_t(row)].nIdealSize = std::max(cyIdeal, 0);
    m_rows[size_t(row)].nMinSize = std::max(cyMin, 0);
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = cxMin = 0;
    if (col >= 0 && col < m_nMaxCols) {
        cxCur = m_cols[size_t(col)].nCurSize;
        cxMin = m_cols[size_t(col)].nMinSize;
    }
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= m_nMaxCols)
        return;
    m_cols[size_t(col)].nIdealSize = std::max(cxIdeal, 0);
    m_cols[size_t(col)].nMinSize = std::max(cxMin, 0);
}

// Null for a cell outside the current counts or not yet filled, so rows must be counted before
// their panes can be found.
CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols)
        return nullptr;
    return GetDlgItem(IdFromRowCol(row, col));
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const
{
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) {
            // The null test matters because GetPane also returns null for an empty cell. The
            // outputs are written only on a match.
            if (pWnd && GetPane(r, c) == pWnd) {
                if (pRow)
                    *pRow = r;
                if (pCol)
                    *pCol = c;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_pWidget)
        return;
    CRect client;
    GetClientRect(&client);
    std::vector<int> curR(static_cast<size_t>(m_nRows)), curC(static_cast<size_t>(m_nCols));
    std::vector<int> idealR, minR, idealC, minC;
    for (int r = 0; r < m_nRows; ++r) {
        idealR.push_back(m_rows[size_t(r)].nIdealSize);
        minR.push_back(m_rows[size_t(r)].nMinSize);
    }
    for (int c = 0; c < m_nCols; ++c) {
        idealC.push_back(m_cols[size_t(c)].nIdealSize);
        minC.push_back(m_cols[size_t(c)].nMinSize);
    }
    Layout(curR, idealR, minR, m_nRows, client.Height(), m_cySplitterGap);
    Layout(curC, idealC, minC, m_nCols, client.Width(), m_cxSplitterGap);
    // Stored before the panes are moved, since RowTop and ColumnLeft add up these values.
    for (int r = 0; r < m_nRows; ++r)
        m_rows[size_t(r)].nCurSize = curR[size_t(r)];
    for (int c = 0; c < m_nCols; ++c)
        m_cols[size_t(c)].nCurSize = curC[size_t(c)];
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) {
            CWnd* pane = GetPane(r, c);
            if (!pane || !pane->GetWidget())
                continue;
            const int w = curC[size_t(c)], h = curR[size_t(r)];
            // A pane goes out of sight if either its row or its column has no size.
            if (w <= 0 || h <= 0) {
                pane->GetWidget()->hide();
                continue;
            }
            pane->MoveWindow(ColumnLeft(c), RowTop(r), w, h);
            pane->GetWidget()->show();
            // A hidden window hears of its new size only when shown: a nested splitter lays
            // itself out now.
            if (auto* nested = vx::DynamicDowncast<CSplitterWnd>(pane))
                nested->RecalcLayout();
        }
    }
}

// Heights of 40, 0 and 30 with a gap of 5 put row 2 at 45: the hidden row adds nothing.
int CSplitterWnd::RowTop(int row) const
{
    int y = 0;
    for (int r = 0; r < row && r < m_nRows; ++r) {
        if (m_rows[size_t(r)].nCurSize > 0)
            y += m_rows[size_t(r)].nCurSize + m_cySplitterGap;
    }
    return y;
}

int CSplitterWnd::ColumnLeft(int col) const
{
    int x = 0;
    for (int c = 0; c < col && c < m_nCols; ++c) {
        if (m_cols[size_t(c)].nCurSize > 0)
            x += m_cols[size_t(c)].nCurSize + m_cxSplitterGap;
    }
    return x;
}

CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    CWnd* candidate = nullptr;
    if (CFrameWnd* frame = GetParentFrame())
        candidate = frame->GetActiveView();
    // The frame's active view may lie outside this splitter, and a pane need not be a view, so the
    // focus window is tried next.
    if (!IsChildPane(candidate, pRow, pCol)) {
        candidate = CWnd::GetFocus();
        if (!IsChildPane(candidate, pRow, pCol))
            return nullptr;
    }
    return candidate;
}

// A window passed in takes precedence over row and column.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    CWnd* pane = pWnd ? pWnd : GetPane(row, col);
    if (!pane)
        return;
    if (auto* v = vx::DynamicDowncast<CView>(pane)) {
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(v, TRUE);
    }
    pane->SetFocus();
}

BOOL CSplitterWnd::CanActivateNext(BOOL)
{
    return GetActivePane() != nullptr && m_nRows * m_nCols > 1;
}

void CSplitterWnd::ActivateNext(BOOL bPrev)
{
    int row = 0, col = 0;
    if (!GetActivePane(&row, &col)) {
        SetActivePane(0, 0);
        return;
    }
    const int count = m_nRows * m_nCols;
    int index = row * m_nCols + col;
    // Goes round the cells row by row, skipping empty and hidden ones. The last step comes back to
    // the starting pane, so the loop ends after one full turn.
    for (int step = 0; step < count; ++step) {
        // Adding count keeps the backward step from going negative: in a 2 by 2 grid, index 0 goes
        // back to 3.
        index = bPrev ? (index + count - 1) % count : (index + 1) % count;
        const int r = index / m_nCols, c = index % m_nCols;
        if (CWnd* pane = GetPane(r, c); pane && m_rows[size_t(r)].nCurSize > 0 && m_cols[size_t(c)].nCurSize > 0) {
            SetActivePane(r, c, pane);
            return;
        }
    }
}

// The last row shrinks to cyBefore and a new row below it takes the rest, with one new view for
// each column.
BOOL CSplitterWnd::SplitRow(int cyBefore)
{
    if (!IsDynamic() || m_nRows >= m_nMaxRows || !m_pDynamicViewClass)
        return FALSE;
    const int row = m_nRows;
    m_rows[size_t(row - 1)].nIdealSize = std::max(cyBefore, 0);
    // Raised first, as CreateView and GetPane accept only counted rows. For the same reason the
    // panes are deleted before it is lowered again on failure.
    ++m_nRows;
    for (int c = 0; c < m_nCols; ++c) {
        // The column's own ideal is passed back in because CreateView would otherwise overwrite
        // the width.
        if (!CreateView(row, c, m_pDynamicViewClass, SIZE{m_cols[size_t(c)].nIdealSize, 0}, nullptr)) {
            for (int k = 0; k < c; ++k)
                DeleteView(row, k);
            --m_nRows;
            RecalcLayout();
            return FALSE;
        }
    }
    RecalcLayout();
    return TRUE;
}

// Works as SplitRow does, with the row's ideal height passed through so that it survives
// CreateView.
BOOL CSplitterWnd::SplitColumn(int cxBefore)
{
    if (!IsDynamic() || m_nCols >= m_nMaxCols || !m_pDynamicViewClass)
        return FALSE;
    const int col = m_nCols;
    m_cols[size_t(col - 1)].nIdealSize = std::max(cxBefore, 0);
    ++m_nCols;
    for (int r = 0; r < m_nRows; ++r) {
        if (!CreateView(r, col, m_pDynamicViewClass, SIZE{0, m_rows[size_t(r)].nIdealSize}, nullptr)) {
            for (int k = 0; k < r; ++k)
                DeleteView(k, col);
            --m_nCols;
            RecalcLayout();
            return FALSE;
        }
    }
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::DeleteView(int row, int col)
{
    CWnd* pane = GetPane(row, col);
    if (!pane)
        return;
    // The frame's active view moves to another pane before this one goes.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == pane) {
        CView* other = nullptr;
        for (int r = 0; r < m_nRows && !other; ++r) {
            for (int c = 0; c < m_nCols && !other; ++c) {
                // The first other view in row order is taken, or null if there is none. While a
                // row is being deleted this may be a pane of that same row; its own deletion then
                // moves the active view on.
                if (r != row || c != col)
                    other = vx::DynamicDowncast<CView>(GetPane(r, c));
            }
        }
        frame->SetActiveView(other, TRUE);
    }
    pane->DestroyWindow();
}

void CSplitterWnd::DeleteRow(int rowDelete)
{
    if (rowDelete < 0 || rowDelete >= m_nRows || m_nRows < 2)
        return;
    for (int c = 0; c < m_nCols; ++c)
        DeleteView(rowDelete, c);
    // Later rows move up one entry, and a fresh one with the default minimum keeps the table at
    // its full length.
    m_rows.erase(m_rows.begin() + rowDelete);
    m_rows.push_back(CRowColInfo{m_sizeMin.cy, 0, 0});
    --m_nRows;
    // Must come before the layout, which finds panes by id: the ids still name the old rows.
    RenumberPanes();
    RecalcLayout();
}

void CSplitterWnd::DeleteColumn(int colDelete)
{
    if (colDelete < 0 || colDelete >= m_nCols || m_nCols < 2)
        return;
    for (int r = 0; r < m_nRows; ++r)
        DeleteView(r, colDelete);
    m_cols.erase(m_cols.begin() + colDelete);
    m_cols.push_back(CRowColInfo{m_sizeMin.cx, 0, 0});
    --m_nCols;
    RenumberPanes();
    RecalcLayout();
}

void CSplitterWnd::RenumberPanes()
{
    // Panes keep their order; their ids follow their new row and column.
    std::vector<CWnd*> panes;
    for (CWnd* child : GetChildren()) {
        const int id = child->GetDlgCtrlID() - int(AFX_IDW_PANE_FIRST);
        // Children whose ids lie outside the pane range are left alone.
        if (id >= 0 && id < 16 * 16)
            panes.push_back(child);
    }
    std::sort(panes.begin(), panes.end(), [](CWnd* a, CWnd* b) { return a->GetDlgCtrlID() < b->GetDlgCtrlID(); });
    std::vector<std::pair<CWnd*, int>> moves;
    for (CWnd* p : panes) {
        const int id = p->GetDlgCtrlID() - int(AFX_IDW_PANE_FIRST);
        moves.emplace_back(p, id);
    }
    // Rows and columns are compacted: the k-th distinct row becomes row k.
    std::vector<int> rows, cols;
    // With row 0 gone from a 2 by 2 grid, the offsets left are 16 and 17: row 1, columns 0 and 1.
    // Row 1 is the only distinct row and so becomes row 0.
    for (auto& [p, id] : moves) {
        rows.push_back(id / 16);
        cols.push_back(id % 16);
    }
    std::vector<int> ur = rows, uc = cols;
    std::sort(ur.begin(), ur.end());
    ur.erase(std::unique(ur.begin(), ur.end()), ur.end());
    std::sort(uc.begin(), uc.end());
    uc.erase(std::unique(uc.begin(), uc.end()), uc.end());
    for (size_t i = 0; i < moves.size(); ++i) {
        const int r = int(std::lower_bound(ur.begin(), ur.end(), rows[i]) - ur.begin());
        const int c = int(std::lower_bound(uc.begin(), uc.end(), cols[i]) - uc.begin());
        // Panes are taken in ascending order and an id can only stay or fall, so none lands on an
        // id still in use by a later pane.
        moves[i].first->SetDlgCtrlID(IdFromRowCol(r, c));
    }
}

// Returns 0 off the gaps, 101 + row or 201 + column on a bar, and 301 + 15 * row + column where
// two bars cross. The last row and column have no gap after them, so with 16 the highest index is
// 14 and 15 values per row are enough. Row 1, column 2 gives 318.
int CSplitterWnd::HitTest(CPoint pt) const
{
    int row = -1, col = -1;
    for (int r = 0; r + 1 < m_nRows; ++r) {
        const int top = RowTop(r) + m_rows[size_t(r)].nCurSize;
        if (m_rows[size_t(r)].nCurSize > 0 && pt.y >= top && pt.y < top + m_cySplitterGap)
            row = r;
    }
    for (int c = 0; c + 1 < m_nCols; ++c) {
        const int left = ColumnLeft(c) + m_cols[size_t(c)].nCurSize;
        if (m_cols[size_t(c)].nCurSize > 0 && pt.x >= left && pt.x < left + m_cxSplitterGap)
            col = c;
    }
    if (row >= 0 && col >= 0)
        return 301 + 15 * row + col;
    if (row >= 0)
        return 101 + row;
    if (col >= 0)
        return 201 + col;
    return 0;
}

// Sets the ideal height for a bar dropped at y, without laying out. With the row at the top of a
// height of 100, a gap of 5 and minimums of 20, y = 60 gives 60, y = 10 gives 0 and y = 90 gives
// 100, because only 5 would be left below.
void CSplitterWnd::TrackRowSize(int y, int row)
{
    if (row < 0 || row >= m_nRows)
        return;
    CRect client;
    GetClientRect(&client);
    int ideal = std::max(y - RowTop(row), 0);
    if (ideal < m_rows[size_t(row)].nMinSize)
        ideal = 0;
    // The neighbour below keeps the rest; below its minimum it goes and this row takes all.
    if (row + 1 < m_nRows) {
        int rest = client.Height() - (RowTop(row) + ideal + (ideal > 0 ? m_cySplitterGap : 0));
        if (rest < m_rows[size_t(row + 1)].nMinSize)
            ideal = client.Height() - RowTop(row);
    }
    m_rows[size_t(row)].nIdealSize = ideal;
}

// The same rule for widths: a column dropped below its minimum gets 0, and one that leaves its
// neighbour too little takes everything up to the right edge.
void CSplitterWnd::TrackColumnSize(int x, int col)
{
    if (col < 0 || col >= m_nCols)
        return;
    CRect client;
    GetClientRect(&client);
    int ideal = std::max(x - ColumnLeft(col), 0);
    if (ideal < m_cols[size_t(col)].nMinSize)
        ideal = 0;
    if (col + 1 < m_nCols) {
        int rest = client.Width() - (ColumnLeft(col) + ideal + (ideal > 0 ? m_cxSplitterGap : 0));
        if (rest < m_cols[size_t(col + 1)].nMinSize)
            ideal = client.Width() - ColumnLeft(col);
    }
    m_cols[size_t(col)].nIdealSize = ideal;
}

void CSplitterWnd::RemoveVanished()
{
    // Brings the current sizes up to date, since the tests below depend on them.
    RecalcLayout();
    // A static splitter keeps its hidden rows and columns, and they can come back with a later
    // size.
    if (!IsDynamic())
        return;
    // At most one row and one column go per call; DeleteRow shifts the entries and lays out again,
    // so the loop stops there.
    for (int r = m_nRows - 1; r >= 0 && m_nRows > 1; --r) {
        if (m_rows[size_t(r)].nCurSize <= 0) {
            DeleteRow(r);
            break;
        }
    }
    for (int c = m_nCols - 1; c >= 0 && m_nCols > 1; --c) {
        if (m_cols[size_t(c)].nCurSize <= 0) {
            DeleteColumn(c);
            break;
        }
    }
    // A deleted row leaves its space to the others.
    if (m_nRows == 1)
        m_rows[0].nIdealSize = 0x7FFF;
    if (m_nCols == 1)
        m_cols[0].nIdealSize = 0x7FFF;
    RecalcLayout();
}

void CSplitterWnd::OnSize(UINT, int, int) { RecalcLayout(); }

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // Messages that come from a pane get the default handling; only the splitter's own area shows
    // the sizing cursors.
    if (pWnd != this || !m_pWidget)
        return BOOL(Default());
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    const int hit = HitTest(p);
    // Tested from the highest range down, because a crossing code is also above 201 and 101.
    const UINT shape = hit >= 301 ? IDC_SIZEALL : hit >= 201 ? IDC_SIZEWE : hit >= 101 ? IDC_SIZENS : IDC_ARROW;
    SetCursor(LoadCursorW(nullptr, shape));
    (void)nHitTest;
    (void)message;
    return TRUE;
}

// Only notes which bar was hit, 0 for none; the sizes change when the button is released.
void CSplitterWnd::OnLButtonDown(UINT, CPoint point) { m_nTracking = HitTest(point); }

void CSplitterWnd::OnLButtonUp(UINT, CPoint point)
{
    const int hit = m_nTracking;
    // Cleared at once, so a release without a new press on a bar does nothing.
    m_nTracking = 0;
    const auto rowsBefore = m_rows;
    const auto colsBefore = m_cols;
    const int nRows = m_nRows, nCols = m_nCols;
    if (hit >= 301) {
        // Undoes the code from HitTest: 318 - 301 is 17, which gives row 1 and column 2. Both
        // sizes are worked out from the old layout, as RemoveVanished lays out only afterwards.
        TrackRowSize(point.y, (hit - 301) / 15);
        TrackColumnSize(point.x, (hit - 301) % 15);
    } else if (hit >= 201) {
        TrackColumnSize(point.x, hit - 201);
    } else if (hit >= 101) {
        TrackRowSize(point.y, hit - 101);
    } else {
        return;
    }
    RemoveVanished();
    // A dynamic splitter that refused to delete the vanished row or column keeps the old sizes.
    if (IsDynamic() && m_nRows == nRows && m_nCols == nCols) {
        bool vanished = false;
        for (int r = 0; r < m_nRows; ++r)
            vanished = vanished || m_rows[size_t(r)].nCurSize <= 0;
        for (int c = 0; c < m_nCols; ++c)
            vanished = vanished || m_cols[size_t(c)].nCurSize <= 0;
        if (vanished) {
            // The saved tables still match the panes, since the counts have not changed.
            m_rows = rowsBefore;
            m_cols = colsBefore;
            RecalcLayout();
        }
    }
}
