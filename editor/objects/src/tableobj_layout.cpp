// The table's grids, layout, geometry (handles, hits, resizing, turning, dragging lines) and
// drawing.
#include "vx/objects/tableobj.h"

#include "vx/document/objdraw.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/region.h"
#include "vx/textobj/textobj.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Brings an angle into 0 to 359, negative ones too: -90 gives -90 + 360 = 270.
int Normalized(int angle) { return ((angle % 360) + 360) % 360; }

CRect Norm(const RECT& r)
{
    CRect n(r);
    n.NormalizeRect();
    return n;
}

// Lengths converted to device units (at least 0), along x and y.
CSize ToDeviceSize(CDC* dc, int cx, int cy)
{
    // Without a device context the lengths stay in table units, so GetCellRect can serve both
    // layout and drawing.
    if (!dc)
        return CSize(cx, cy);
    CSize s(cx, cy);
    dc->LPtoDP(&s);
    return CSize(std::abs(int(s.cx)), std::abs(int(s.cy)));
}

BOOL HasGrid(const CTableObj& t)
{
    return t.m_columnGrid.GetSize() == t.m_columns + 1 && t.m_rowGrid.GetSize() == t.m_rows + 1;
}

} // namespace

// ---- grids ----------------------------------------------------------------------------------

CRect CTableObj::GetInnerFrame() const
{
    // The outer lines are centred on the edge of this frame, so half the pen width comes off on
    // each side. FitRectToGrid adds the same amount back.
    CRect r = Norm(m_rect);
    r.DeflateRect(HalfPen(), HalfPen());
    return r;
}

void CTableObj::SetGridSize(int columns, int rows)
{
    m_columns = std::clamp(columns, 1, 100);
    m_rows = std::clamp(rows, 1, 100);
    m_columnGrid.SetSize(m_columns + 1);
    m_rowGrid.SetSize(m_rows + 1);
    m_columnGrid[0] = 0;
    m_rowGrid[0] = 0;
}

// Gives the lines starting values. Mode 0 shares the frame out evenly on an axis whose count has
// changed, mode 1 gives every cell the minimum size, and mode 2 keeps the old lines and adds new
// ones as wide as the last old cell.
void CTableObj::InitGrid(int mode, int oldColumns, int oldRows)
{
    SetGridSize(m_columns, m_rows);
    const CRect inner = GetInnerFrame();
    const int extents[2] = {IsQuarterTurned() ? inner.Height() : inner.Width(),
                            IsQuarterTurned() ? inner.Width() : inner.Height()};
    for (int axis = 0; axis < 2; ++axis) {
        CTableGrid& g = axis == 0 ? m_columnGrid : m_rowGrid;
        const int count = axis == 0 ? m_columns : m_rows;
        const int old = axis == 0 ? oldColumns : oldRows;
        if (mode == 0) {
            if (count == old)
                continue;
            const int q = extents[axis] / count, r = extents[axis] % count;
            for (int i = 1; i <= count; ++i)
                g[i] = g[i - 1] + std::max(i <= r ? q + 1 : q, MinCellSize()) - 1;
        } else if (mode == 1) {
            for (int i = 1; i <= count; ++i)
                g[i] = g[i - 1] + MinCellSize();
        } else if (mode == 2 && old >= 1 && old < count) {
            const int width = g[old] - g[old - 1];
            for (int i = old + 1; i <= count; ++i)
                g[i] = g[i - 1] + width;
        }
    }
}

// Makes the frame follow the grid, the reverse of ScaleGridToRect. A last line at 100 and a half
// pen of 5 give 100 + 1 + 10 = 111.
void CTableObj::FitRectToGrid()
{
    if (!HasGrid(*this))
        return;
    int w = m_columnGrid[m_columns] + 1, h = m_rowGrid[m_rows] + 1;
    if (IsQuarterTurned())
        std::swap(w, h);
    w += 2 * HalfPen();
    h += 2 * HalfPen();
    const CRect r = Norm(m_rect);
    // The corner that holds the table's first cell stays in place: top left unturned, top right at
    // 90, bottom right at 180, bottom left at 270.
    switch (Normalized(m_angle)) {
    case 90: m_rect = RECT{r.right - w, r.top, r.right, r.top + h}; break;
    case 180: m_rect = RECT{r.right - w, r.bottom - h, r.right, r.bottom}; break;
    case 270: m_rect = RECT{r.left, r.bottom - h, r.left + w, r.bottom}; break;
    default: m_rect = RECT{r.left, r.top, r.left + w, r.top + h}; break;
    }
}

// Stretches or shrinks the lines so that the last one meets the frame. A count of 0 or less means
// the table's own count; a smaller count leaves the lines beyond it alone.
void CTableObj::ScaleGridToRect(int columns, int rows)
{
    if (columns <= 0)
        columns = m_columns;
    if (rows <= 0)
        rows = m_rows;
    const CRect inner = GetInnerFrame();
    int w = inner.Width(), h = inner.Height();
    if (IsQuarterTurned())
        std::swap(w, h);
    auto scale = [](CTableGrid& g, int n, int extent) {
        if (n < 1 || g.GetSize() < n + 1)
            return;
        g[0] = 0;
        const int last = g[n];
        for (int i = 1; i <= n; ++i)
            g[i] = last > 0 ? MulDiv(g[i], std::max(extent - 1, 0), last) : MulDiv(i, std::max(extent - 1, 0), n);
    };
    scale(m_columnGrid, columns, w);
    scale(m_rowGrid, rows, h);
}

// Turns the crossing of column line c and row line r into a page point, or a device point when dc
// is given. The position is interpolated within the current m_rect, so cells have usable places
// even before the grid has been scaled to a new frame. Line numbers out of range go to the nearest
// outer line.
CPoint CTableObj::GetGridPoint(int c, int r, int angle, CDC* dc) const
{
    if (!HasGrid(*this))
        return CPoint(0, 0);
    c = std::clamp(c, 0, m_columns);
    r = std::clamp(r, 0, m_rows);
    const int X = m_columnGrid[c], Y = m_rowGrid[r];
    const int Wc = std::max(m_columnGrid[m_columns], 1), Hr = std::max(m_rowGrid[m_rows], 1);
    CPoint p;
    int totalX = Wc, totalY = Hr;
    switch (Normalized(angle)) {
    case 90: p = CPoint(Hr - Y, X); totalX = Hr; totalY = Wc; break;
    case 180: p = CPoint(Wc - X, Hr - Y); break;
    case 270: p = CPoint(Y, Wc - X); totalX = Hr; totalY = Wc; break;
    default: p = CPoint(X, Y); break;
    }
    CRect inner = GetInnerFrame();
    // The frame is converted once and the lines are placed in device units inside it, instead of
    // converting each finished point.
    if (dc) {
        inner = Norm(m_rect);
        dc->LPtoDP(&inner);
        inner.NormalizeRect();
        const CSize half = ToDeviceSize(dc, HalfPen(), HalfPen());
        inner.DeflateRect(half.cx, half.cy);
    }
    return CPoint(inner.left + MulDiv(p.x, std::max(int(inner.Width()) - 1, 0), totalX),
                  inner.top + MulDiv(p.y, std::max(int(inner.Height()) - 1, 0), totalY));
}

CRect CTableObj::GetCellRangeRect(int x, int y, int xEnd, int yEnd, CDC* dc) const
{
    const CPoint a = GetGridPoint(x - 1, y - 1, m_angle, dc);
    const CPoint b = GetGridPoint(xEnd - 1, yEnd - 1, m_angle, dc);
    CRect r(a, b);
    // In a turned table the first crossing need not be the top left one. The 1 added afterwards
    // takes in the far line, as the right and bottom of a rectangle are exclusive.
    r.NormalizeRect();
    r.right += 1;
    r.bottom += 1;
    return r;
}

// The result is in cell numbers, not in lengths, again with exclusive ends. Without a selection it
// covers the whole table.
CRect CTableObj::GetRangeRect(ITableCellSelection* selection) const
{
    RECT cells{};
    if (selection && selection->GetSelectionRect(cells))
        return CRect(cells);
    return CRect(1, 1, m_columns + 1, m_rows + 1);
}

// Form 1 is the full cell up to and including its lines, form 2 leaves the wide margin free, and
// other forms give the content area in which objects are placed.
CRect CTableObj::GetCellRect(const CTableCell* cell, int form, CDC* dc) const
{
    if (!cell)
        return CRect();
    CRect r = GetCellRangeRect(cell->m_column, cell->m_row, cell->m_column + cell->m_spanX,
                               cell->m_row + cell->m_spanY, dc);
    if (form == 1)
        return r;
    const int shrink = (form == 2 ? WideMargin() : ContentMargin()) + 1;
    const CSize d = ToDeviceSize(dc, shrink, shrink);
    r.DeflateRect(d.cx, d.cy);
    return r;
}

CRect CTableObj::GetCellRectByIndex(int id, int form, CDC* dc) const
{
    const CTableCell* c = GetCellByIndex(id);
    return c ? GetCellRect(c, form, dc) : CRect();
}

// ---- layout ---------------------------------------------------------------------------------

void CTableObj::UpdateLayout(int mode)
{
    // Called before and after the change, so that both the old and the new area are repainted.
    Invalidate(nullptr);
    if (!HasGrid(*this))
        return;
    // With automatic size and mode 0 the cells close up around their objects, which keep their
    // size. Otherwise the objects are first fitted to the cells, and the lines then move only as
    // far as the contents demand.
    if (!m_autoSize || mode != 0) {
        FitCellObjects(0);
        ScaleGridToRect();
        AutoSize(mode == 1 ? 1 : 3);
    } else {
        ScaleGridToRect();
        AutoSize(0);
    }
    // The sizing may have moved the last line, and object positions are interpolated from the
    // frame. The frame must therefore follow the grid before the objects are placed.
    FitRectToGrid();
    FitCellObjects(1);
    Invalidate(nullptr);
}

void CTableObj::AutoSizeColumns(int mode) { AutoSizeAxis(FALSE, mode); }

void CTableObj::AutoSizeRows(int mode) { AutoSizeAxis(TRUE, mode); }

// Recomputes all lines of one axis from left to right. A holds the new lines, where 0 means still
// open, and B marks those that can give way. Mode 0 fits the cells tightly to their objects, mode
// 1 lets them only grow, mode 2 lets a growing cell take room from the next one, and mode 3 takes
// growth back from cells without an object.
void CTableObj::AutoSizeAxis(BOOL rows, int mode)
{
    if (!HasGrid(*this))
        return;
    CTableGrid& grid = rows ? m_rowGrid : m_columnGrid;
    const int n = rows ? m_rows : m_columns;
    // Objects are measured across the table's own axes.
    const BOOL useHeight = rows != IsQuarterTurned();
    std::vector<int> A(size_t(n) + 1, 0), B(size_t(n) + 1, 0);
    int flexible = 0;
    for (int i = 1; i <= n; ++i) {
        bool withObject = false, anyEnds = false;
        int kept = 0;
        for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
            CTableCell* c = m_cells.GetNext(pos);
            int& start = rows ? c->m_row : c->m_column;
            int& span = rows ? c->m_spanY : c->m_spanX;
            if (start < 1 || start > n)
                continue;
            // The variables are references, so the cut is stored in the cell itself. With 4 lines,
            // start 3 and span 5, the span becomes 2.
            span = std::min(span, n - start + 1);
            // A cell is measured at the line where it ends, because the new place of its starting
            // line has been worked out by then.
            if (start + span - 1 != i)
                continue;
            int need = 2 * ContentMargin();
            if (c->m_object) {
                const CRect o = Norm(c->m_object->m_rect);
                need += useHeight ? o.Height() : o.Width();
                withObject = true;
            }
            anyEnds = true;
            const int current = grid[i] - grid[start - 1] - 1;
            const int base = A[size_t(start - 1)] + 1;
            int candidate;
            if (mode == 0) {
                kept = base + current;
                candidate = base + need;
            } else {
                candidate = base + std::max(need, current);
                if (mode == 2)
                    grid[i] = candidate;
            }
            // In mode 0 an empty cell does not widen the line.
            if (mode != 0 || c->m_object)
                A[size_t(i)] = std::max(A[size_t(i)], candidate);
        }
        // With no object ending here, mode 0 keeps the present distance, or leaves the line open
        // when no cell ends here at all.
        if (mode == 0 && !withObject)
            A[size_t(i)] = anyEnds ? kept : 0;
        if (mode == 3 && A[size_t(i)] >= 1 && !withObject) {
            B[size_t(i)] = -1;
            ++flexible;
        }
    }
    if (mode == 3 && flexible > 0) {
        // The part of the new end that goes beyond the old one is taken from the cells without an
        // object.
        const int excess = A[size_t(n)] - grid[n];
        if (excess > 0) {
            const int share = excess / flexible;
            int seen = 0, shift = 0, previous = 0;
            for (int i = 1; i <= n; ++i) {
                if (A[size_t(i)] <= 0)
                    continue;
                const int width = A[size_t(i)] - previous;
                previous = A[size_t(i)];
                if (B[size_t(i)] == -1) {
                    ++seen;
                    // The last one takes the remainder: an excess of 10 over three cells is asked
                    // for as 3, 3 and 4. None is pushed below the minimum size, and what a narrow
                    // cell cannot give is not asked of the others, so the table may still grow.
                    const int want = seen == flexible ? excess - (flexible - 1) * share : share;
                    shift += std::clamp(width - MinCellSize(), 0, want);
                }
                // The shift adds up, since every line further on also moves by what the earlier
                // cells gave.
                A[size_t(i)] -= shift;
            }
        }
    }
    // Entries still open are shared out evenly between the set ones around them.
    if (A[size_t(n)] <= 0) {
        int last = 0;
        for (int i = n - 1; i >= 1; --i)
            if (A[size_t(i)] > 0) {
                last = i;
                break;
            }
        // The end needs a value before the gaps can be filled. It stays at the old end, but at
        // least one unit is left for each open line after the last set one.
        A[size_t(n)] = std::max(grid[n], A[size_t(last)] + (n - last));
    }
    int p = 0;
    for (int q = 1; q <= n; ++q) {
        if (A[size_t(q)] <= 0)
            continue;
        const int steps = q - p;
        if (steps > 1) {
            const int span = A[size_t(q)] - A[size_t(p)];
            const int unit = span / steps, extra = span % steps;
            for (int k = 1; k < steps; ++k)
                A[size_t(p + k)] = A[size_t(p)] + k * unit + std::min(k, extra);
        }
        p = q;
    }
    for (int i = 0; i <= n; ++i)
        grid[i] = A[size_t(i)];
}

// Mode 0 sizes the objects to their cells, mode 1 only places them, and mode 2 fits just those
// that are too wide. The result is about mode 0: FALSE when an object still exceeds its cell. The
// other modes return TRUE.
BOOL CTableObj::FitCellObjects(int mode)
{
    BOOL fits = TRUE;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        CVxObj* obj = c->m_object;
        if (!obj)
            continue;
        const CRect area = GetCellRect(c, 0);
        if (mode == 0) {
            if (auto* text = DYNAMIC_DOWNCAST(CTextObj, obj)) {
                text->SetCellFitting(m_autoSize);
                // A free text keeps its own size: its frame follows the text.
                if (!m_autoSize)
                    text->SetRect(area);
            } else if (obj->QueryState(VxQuery::KeepsAspect)) {
                obj->FitToRect(area, 1, 8);
            } else {
                obj->SetRect(area);
            }
            const CRect now = Norm(obj->m_rect);
            if (now.Width() > area.Width() || now.Height() > area.Height())
                fits = FALSE;
        } else if (mode == 2) {
            if (Norm(obj->m_rect).Width() > area.Width())
                obj->FitToRect(area, 2, 8);
        }
        c->PositionObject();
    }
    return fits;
}

// The anchors 0 to 7 go clockwise from the top left corner in steps of half a side, and 8 is the
// centre. Objects other than texts are centred.
void CTableCell::PositionObject()
{
    if (!m_object || !m_table)
        return;
    int anchor = 8;
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, m_object)) {
        const CVxDoc* doc = m_table->m_document;
        const BOOL rtl = doc ? doc->m_textDirection == 1 : CTextObj::DefaultRightToLeft();
        const int k = (text->m_vertical || rtl) ? 2 : 0;
        // A text is held at the corner or side where it begins, so that it grows away from there.
        // Turned by 90 it gets 90 / 45 = 2, top right; a vertical one at that angle gets 4, bottom
        // right.
        anchor = (((m_object->m_angle % 360) + 360) % 360 / 45 + k) % 8;
    }
    const CRect area = m_table->GetCellRect(this, 0);
    const CRect o = Norm(m_object->m_rect);
    int x, y;
    switch (anchor) {
    case 1: case 5: case 8: x = area.left + (area.Width() - o.Width()) / 2; break;
    case 2: case 3: case 4: x = area.right - o.Width(); break;
    default: x = area.left; break;
    }
    switch (anchor) {
    case 3: case 7: case 8: y = area.top + (area.Height() - o.Height()) / 2; break;
    case 4: case 5: case 6: y = area.bottom - o.Height(); break;
    default: y = area.top; break;
    }
    m_object->MoveBy(x - o.left, y - o.top);
}

// Gives nullptr when the cell is already taken or has no table. The new text belongs to the cell,
// and the returned pointer is for further use by the caller.
CTextObj* CTableCell::CreateTextObj(BOOL vertical, BOOL fullFrame)
{
    if (m_object || !m_table)
        return nullptr;
    const CRect area = m_table->GetCellRect(this, 0);
    auto* text = new CTextObj(area);
    text->SetDocument(m_table->m_document);
    text->SetCellFitting(m_table->m_autoSize);
    text->m_vertical = vertical;
    // The angle is that of the table, plus a quarter turn for vertical text.
    text->m_angle = vertical ? (m_table->m_angle + 90) % 360 : m_table->m_angle;
    CRect frame = area;
    if (fullFrame) {
        text->m_shrink = FALSE;
    } else {
        // Collapsed to the edge where the text starts.
        const CVxDoc* doc = m_table->m_document;
        const BOOL rtl = doc ? doc->m_textDirection == 1 : CTextObj::DefaultRightToLeft();
        // The collapsed frame is one font size high, or the whole cell when no size is set, and
        // never higher than the cell.
        const int size = text->m_font.m_size > 0 ? int(text->m_font.m_size) : frame.Height();
        if (vertical) {
            frame.left = frame.right;
            frame.bottom = frame.top + std::min(int(frame.Height()), size);
        } else {
            if (rtl)
                frame.left = frame.right;
            else
                frame.right = frame.left;
            frame.bottom = frame.top + std::min(int(frame.Height()), size);
        }
    }
    text->m_rect = frame;
    AttachObject(text);
    PositionObject();
    return text;
}

// Starts from the smallest grid because AutoSize(0) leaves cells without an object at their
// present width: empty ones stay minimal and the others open up to their objects. Only the width
// decides whether the table is then fitted to the limits.
void CTableObj::ResetLayout(int maxWidth, int maxHeight)
{
    NormalizeCells();
    InitGrid(1, m_columns, m_rows);
    AutoSize(0);
    FitRectToGrid();
    const CRect r = Norm(m_rect);
    if (r.Width() > maxWidth)
        FitToRect(RECT{0, 0, maxWidth, maxHeight}, 2, 1);
}

// ---- grid lines -----------------------------------------------------------------------------

int CTableObj::GetLineEdgeHandle(int code, int angle, BOOL ctrl) const
{
    // Says which side handle of the frame a line corresponds to, 0 for an inner line. With Ctrl an
    // inner line counts as the right or bottom side, because all lines after it move too.
    int handle = 0;
    const int kind = GetHitKind(code);
    if (kind == VX_TABLE_HIT_COLUMN_LINE) {
        // Codes 9 and up are the column lines, followed by the row lines. With 3 columns and 2
        // rows, 9 to 12 are columns and 13 to 15 are rows.
        const int i = code - 9;
        handle = i == 0 ? 4 : (i == m_columns || ctrl) ? 5 : 0;
    } else if (kind == VX_TABLE_HIT_ROW_LINE) {
        const int i = code - m_columns - 10;
        handle = i == 0 ? 2 : (i == m_rows || ctrl) ? 7 : 0;
    }
    if (handle == 0)
        return 0;
    // The sides in clockwise order: top, right, bottom, left. A quarter turn goes one step on, so
    // the left line, 4, becomes the top side, 2, at 90.
    static const int cycle[4] = {2, 5, 7, 4};
    int at = 0;
    while (cycle[at] != handle)
        ++at;
    return cycle[(at + Normalized(angle) / 90) % 4];
}

// Moves one line of the grid and then the frame. With update the objects are fitted and laid out
// as well; without it only the grids and m_rect change, so that DragHandle can restore them after
// drawing its preview.
void CTableObj::MoveGridLine(int code, CPoint point, BOOL ctrl, BOOL update)
{
    const int kind = GetHitKind(code);
    if ((kind != VX_TABLE_HIT_COLUMN_LINE && kind != VX_TABLE_HIT_ROW_LINE) || !HasGrid(*this))
        return;
    const BOOL rows = kind == VX_TABLE_HIT_ROW_LINE;
    // Worked at angle 0 with the point turned back about the centre.
    const CRect before = Norm(m_rect);
    const int angle = m_angle;
    CPoint centre = before.CenterPoint();
    CPoint p = point;
    const int back = (360 - Normalized(angle)) % 360;
    for (int k = 0; k < back / 90; ++k) {
        const CPoint d(p.x - centre.x, p.y - centre.y);
        p = CPoint(centre.x + d.y, centre.y - d.x);
    }
    if (IsQuarterTurned()) {
        const int w = before.Width(), h = before.Height();
        m_rect = RECT{centre.x - h / 2, centre.y - w / 2, centre.x - h / 2 + h, centre.y - w / 2 + w};
    }
    m_angle = 0;
    CTableGrid& g = rows ? m_rowGrid : m_columnGrid;
    const int n = rows ? m_rows : m_columns;
    const int i = rows ? code - m_columns - 10 : code - 9;
    const CPoint at = GetGridPoint(rows ? 0 : i, rows ? i : 0, 0);
    const int moved = rows ? p.y - at.y : p.x - at.x;
    const int old = g[i];
    int value = old + moved;
    const int minimum = MinCellSize();
    if (!ctrl && i < n)
        value = std::min(value, g[i + 1] - minimum);
    if (i > 0)
        value = std::max(value, g[i - 1] + minimum);
    // When the neighbours are too close together to keep both minimum sizes, the line stays where
    // it was.
    if (!ctrl && i < n && value > g[i + 1] - minimum)
        value = old;
    const int delta = value - old;
    g[i] = value;
    if (ctrl && i >= 1)
        for (int k = i + 1; k <= n; ++k)
            g[k] += delta;
    for (CTableGrid* grid : {&m_columnGrid, &m_rowGrid}) {
        const int first = (*grid)[0];
        for (INT_PTR k = 0; k < grid->GetSize(); ++k)
            (*grid)[k] -= first;
    }
    m_rect = before;
    m_angle = angle;
    const CRect kept = Norm(m_rect);
    FitRectToGrid();
    if (update) {
        FitCellObjects(0);
        AutoSize(2);
        UpdateLayout(1);
    }
    const CRect now = Norm(m_rect);
    // FitRectToGrid keeps the corner of the first cell, which depends on the angle. This shift
    // brings the top left corner of the page rectangle back to where it was.
    const int shiftX = kept.left - now.left, shiftY = kept.top - now.top;
    // MoveBy also places the cell objects anew. The preview must not touch them, as DragHandle
    // does not put them back.
    if (update)
        MoveBy(shiftX, shiftY);
    else
        m_rect = RECT{now.left + shiftX, now.top + shiftY, now.right + shiftX, now.bottom + shiftY};
    const int a = Normalized(angle);
    const int edge = GetLineEdgeHandle(code, angle, ctrl);
    int dx = 0, dy = 0;
    // When the moved line is the left or top side on the page, that side has to move and the
    // opposite one to stay. Moving the left line of an unturned table by 20 makes it 20 narrower,
    // so the frame goes 20 to the right.
    if (edge == 4)
        dx = (a == 0 || a == 270) ? delta : -delta;
    else if (edge == 2)
        dy = (a == 0 || a == 90) ? delta : -delta;
    if (dx || dy) {
        if (update)
            MoveBy(dx, dy);
        else
            m_rect = RECT{m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy};
    }
}

// ---- geometric operations -------------------------------------------------------------------

CPoint CTableObj::GetHandle(int n, int mode)
{
    // The handle of a line is its midpoint and that of a cell its centre. The numbers 1 to 8 are
    // left to the base class.
    const int kind = GetHitKind(n);
    if (kind == VX_TABLE_HIT_COLUMN_LINE) {
        const CPoint a = GetGridPoint(n - 9, 0, m_angle), b = GetGridPoint(n - 9, m_rows, m_angle);
        return CPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    if (kind == VX_TABLE_HIT_ROW_LINE) {
        const int i = n - m_columns - 10;
        const CPoint a = GetGridPoint(0, i, m_angle), b = GetGridPoint(m_columns, i, m_angle);
        return CPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    if (kind == VX_TABLE_HIT_CELL) {
        const CPoint p = DecodeCellId(n);
        return GetCellRangeRect(p.x, p.y, p.x + 1, p.y + 1).CenterPoint();
    }
    return CVxObj::GetHandle(n, mode);
}

// Eight frame handles, m_columns + 1 column lines and m_rows + 1 row lines. The last number is
// thus also the code of the last row line, which HitTest counts on.
int CTableObj::GetHandleCount(int) { return 8 + m_columns + m_rows + 2; }

// A line can be grabbed along its whole length, in a band around it. Cells give an empty
// rectangle, so no point falls on them here.
CRect CTableObj::GetHandleRect(int n, CVxView* view, int mode)
{
    const int kind = GetHitKind(n);
    if (kind == VX_TABLE_HIT_CELL)
        return CRect();
    if (kind != VX_TABLE_HIT_COLUMN_LINE && kind != VX_TABLE_HIT_ROW_LINE)
        return CVxObj::GetHandleRect(n, view, mode);
    const CPoint p = GetHandle(n, mode);
    const CRect r = Norm(m_rect);
    // Half the pen width, rounded up, but at least 10: a pen of 30 gives 15, a pen of 10 still
    // gives 10.
    const int tolerance = std::max(10, (int(m_logPen.lopnWidth.x) + 1) / 2);
    // Lines that run down the page: column lines unturned or half turned, row lines turned.
    const BOOL down = (kind == VX_TABLE_HIT_COLUMN_LINE) != IsQuarterTurned();
    if (down)
        return CRect(p.x - tolerance, p.y - r.Height() / 2, p.x + tolerance, p.y + r.Height() / 2);
    return CRect(p.x - r.Width() / 2, p.y - tolerance, p.x + r.Width() / 2, p.y + tolerance);
}

int CTableObj::GetHandleCursor(int n)
{
    const int kind = GetHitKind(n);
    if (kind == VX_TABLE_HIT_COLUMN_LINE || kind == VX_TABLE_HIT_ROW_LINE)
        return ((kind == VX_TABLE_HIT_COLUMN_LINE) != IsQuarterTurned()) ? 59 : 60;
    if (kind == VX_TABLE_HIT_CELL)
        return 32512; // the standard arrow
    return CVxObj::GetHandleCursor(n);
}

// Mode 1 looks for the frame handles and then the lines, mode 2 for the lines and then the cells.
// The result is a handle number, a line code or a cell id, and 0 for nothing.
int CTableObj::HitTest(CPoint point, CVxView* view, int mode)
{
    if (mode != 1 && mode != 2)
        return CVxObj::HitTest(point, view, mode);
    if (mode == 1)
        for (int n = 1; n <= 8; ++n)
            if (GetHandleRect(n, view, mode).PtInRect(point))
                return n;
    int line = 0;
    // Counting down lets a row line win over a column line where they cross, and a later line over
    // an earlier one when their bands overlap.
    for (int n = GetHandleCount(mode); n >= 9; --n)
        if (GetHandleRect(n, view, mode).PtInRect(point)) {
            line = n;
            break;
        }
    if (line) {
        // A merged cell hides the lines inside it.
        for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
            CTableCell* c = m_cells.GetNext(pos);
            if ((c->m_spanX != 1 || c->m_spanY != 1) && GetCellRect(c, 0).PtInRect(point)) {
                line = 0;
                break;
            }
        }
        if (line || mode == 1)
            return line;
    }
    if (mode == 1)
        return 0;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        // The full cell counts, margins included. Neighbours share the line between them, and
        // there the first one in the list is taken.
        if (GetCellRect(c, 1).PtInRect(point))
            return MakeCellId(c->m_column, c->m_row);
    }
    return 0;
}

BOOL CTableObj::MoveHandleTo(int n, CPoint point, int mode)
{
    if (n >= 1 && n <= 8)
        return CVxObj::MoveHandleTo(n, point, mode);
    if (IsGridLineHit(n)) {
        MoveGridLine(n, point, (GetKeyState(VK_CONTROL) & 0x8000) != 0, TRUE);
        return TRUE;
    }
    return FALSE;
}

// Draws the outline of what a drag would give and leaves the table as it was. outRect receives the
// outlined rectangle.
void CTableObj::DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect)
{
    if (n >= 1 && n <= 8) {
        DragHandleOutline(dc, n, point, mode, outRect);
        return;
    }
    if (!dc)
        return;
    if (IsGridLineHit(n)) {
        // MoveGridLine works on the members themselves, so grids and frame are copied before and
        // put back after drawing. Any further member changed in the preview would have to be saved
        // here too.
        CTableGrid columns, rows;
        columns.Copy(m_columnGrid);
        rows.Copy(m_rowGrid);
        const RECT saved = m_rect;
        MoveGridLine(n, point, (GetKeyState(VK_CONTROL) & 0x8000) != 0, FALSE);
        // The outer lines are covered by the frame drawn below.
        if (IsInnerLine(n)) {
            const BOOL isRow = GetHitKind(n) == VX_TABLE_HIT_ROW_LINE;
            const int i = isRow ? n - m_columns - 10 : n - 9;
            const CPoint a = GetGridPoint(isRow ? 0 : i, isRow ? i : 0, m_angle);
            const CPoint b = GetGridPoint(isRow ? m_columns : i, isRow ? i : m_rows, m_angle);
            dc->MoveTo(a);
            dc->LineTo(b);
        }
        const CRect r = Norm(m_rect);
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.right, r.top);
        dc->LineTo(r.right, r.bottom);
        dc->LineTo(r.left, r.bottom);
        dc->LineTo(r.left, r.top);
        if (outRect)
            *outRect = r;
        m_columnGrid.Copy(columns);
        m_rowGrid.Copy(rows);
        m_rect = saved;
        return;
    }
    if (GetHitKind(n) == VX_TABLE_HIT_CELL)
        if (CVxObj* obj = GetCellObjectById(n)) {
            const CPoint h = GetHandle(n, mode);
            CRect r = Norm(obj->m_rect);
            // The object keeps its distance from the pointer as measured from the cell's centre,
            // which is the handle of a cell.
            r.OffsetRect(point.x - h.x, point.y - h.y);
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.right, r.top);
            dc->LineTo(r.right, r.bottom);
            dc->LineTo(r.left, r.bottom);
            dc->LineTo(r.left, r.top);
            if (outRect)
                *outRect = r;
        }
}

BOOL CTableObj::MoveBy(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return FALSE;
    m_rect = RECT{m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy};
    // The objects are placed again from their cells instead of being moved by the same amount,
    // which also corrects one that was out of place.
    FitCellObjects(1);
    return TRUE;
}

// Mode 1 goes to the base class and mode 2 is handled here; others only set the rectangle. In mode
// 2 the result may differ from the given rectangle, since the frame follows the cells in the end.
BOOL CTableObj::FitToRect(const RECT& rect, int mode, int anchor, int reserved)
{
    if (mode == 1)
        return CVxObj::FitToRect(rect, mode, anchor, reserved);
    if (mode != 2)
        return SetRect(rect);
    m_rect = Norm(rect);
    // Possible before the grid is scaled, because GetGridPoint already spreads the old lines over
    // the new frame. AutoSize(0) needs the reduced objects to measure by.
    FitCellObjects(2);
    ScaleGridToRect();
    AutoSize(0);
    FitRectToGrid();
    FitCellObjects(1);
    return TRUE;
}

BOOL CTableObj::SetRect(const RECT& rect)
{
    const CRect n = Norm(rect);
    // An unchanged rectangle costs no layout, which counts for nested tables that are given their
    // cell's area again and again. After a change, UpdateLayout may still alter the frame to fit
    // the contents.
    if (n == CRect(m_rect))
        return FALSE;
    m_rect = n;
    // The layout fits the cell objects itself: fitting them here too would lay every table in
    // a first cell out twice, twice again for each level of nesting.
    UpdateLayout(2);
    return TRUE;
}

BOOL CTableObj::SetAngle(int angle)
{
    const int old = m_angle;
    CVxObj::SetAngle(angle);
    // The difference is taken from m_angle after the base class has set it, not from the argument.
    // Objects turn by the same amount and keep their angle relative to the table: one at 270 in a
    // table turned from 0 to 90 ends at 0.
    const int delta = m_angle - old;
    if (delta != 0) {
        for (POSITION pos = m_cells.GetHeadPosition(); pos;)
            if (CVxObj* obj = m_cells.GetNext(pos)->m_object)
                obj->SetAngle(Normalized(obj->m_angle + delta));
        FitCellObjects(1);
    }
    return TRUE;
}

// ---- drawing --------------------------------------------------------------------------------

void CTableObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    if (PlaceholderKind() && !(flags & 32))
        DrawHalftoneFrame(dc, Norm(m_rect), TRUE, 1);
    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, TRUE);
    LOGPEN pen = m_logPen;
    const bool screen = !dc->IsPrinting() && !(flags & 0x10000);
    if (pen.lopnStyle == UINT(PS_NULL) && screen) {
        // The usual light grey 0xC0C0C0 is 192 in each channel and would be lost on such a
        // background, so a channel of 192 switches to the darker grey.
        const bool dark = GetRValue(m_backColor) == 192 || GetGValue(m_backColor) == 192 || GetBValue(m_backColor) == 192;
        pen.lopnStyle = PS_SOLID;
        pen.lopnColor = dark ? 0x808080 : 0xC0C0C0;
        if (pen.lopnWidth.x == 0)
            pen.lopnWidth = POINT{1, 1};
    }
    const bool mask = (flags & 0x40) != 0;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        UINT style = c->m_brushStyle;
        int pattern = c->m_patternId;
        COLORREF ink = c->m_brushColor, back = c->m_backColor;
        // A cell's own brush counts only for the styles PATTERN, DIBPATTERN and DIBPATTERNPT. Any
        // other style falls back to the table's brush, and if that is none of the three either,
        // the cell is not filled here.
        if (style != 3 && style != 5 && style != 6) {
            style = m_logBrush.lbStyle;
            pattern = int(m_logBrush.lbHatch);
            ink = m_logBrush.lbColor;
            back = m_backColor;
        }
        if (style != 3 && style != 5 && style != 6)
            continue;
        RECT r = GetCellRect(c, 1);
        ApplyAdjustDraw(dc, r);
        // GDI clips by regions in device units, so the rectangle is converted for the region while
        // the fill itself gets the logical one.
        CRect device(r);
        dc->LPtoDP(&device);
        device.NormalizeRect();
        CRgn region;
        if (!region.CreateRectRgnIndirect(&device))
            continue;
        const int saved = dc->SaveDC();
        if (!mask) {
            dc->SetTextColor(ink);
            dc->SetBkColor(back);
        }
        if (style == 3)
            FillRectWithPattern(dc, r, pattern, &region, mask);
        else
            FillRectWithTexture(dc, r, pattern, &region, mask);
        dc->RestoreDC(saved);
    }
    if (pen.lopnStyle != UINT(PS_NULL)) {
        const CSize w = ToDeviceSize(dc, int(pen.lopnWidth.x), int(pen.lopnWidth.x));
        const int wx = std::max(int(w.cx), 1), wy = std::max(int(w.cy), 1);
        for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
            CTableCell* c = m_cells.GetNext(pos);
            CRect r = GetCellRect(c, 1);
            // Takes off the 1 that GetCellRangeRect added, so that right and bottom lie on the
            // lines themselves.
            r.right -= 1;
            r.bottom -= 1;
            dc->LPtoDP(&r);
            r.NormalizeRect();
            const bool lastRow = c->LastRow() >= m_rows, lastColumn = c->LastColumn() >= m_columns;
            const int saved = dc->SaveDC();
            // From here on coordinates are device pixels. The conversion above has to come first,
            // as it needs the old mapping.
            dc->SetMapMode(MM_TEXT);
            dc->SetWindowOrg(0, 0);
            dc->SetViewportOrg(0, 0);
            // One-pixel lines side by side are whole device pixels: filled as bands, ends
            // exclusive as GDI draws its lines.
            const int x0 = r.left - (wx - 1) / 2, x1 = r.right + wx / 2;
            const int y0 = r.top - (wy - 1) / 2, y1 = r.bottom + wy / 2;
            for (int edge = 0; edge < 2; ++edge) {
                // With a width of 4, an inner line at 100 covers 99 to 102, both as the bottom of
                // one cell and as the top of the next, so the two bands coincide. At the last row
                // the band covers 98 to 101 instead.
                const int y = edge == 0 ? r.top - (wy - 1) / 2 : r.bottom - (lastRow ? wy / 2 : (wy - 1) / 2);
                dc->FillSolidRect(x0, y, x1 - x0, wy, pen.lopnColor);
            }
            for (int edge = 0; edge < 2; ++edge) {
                const int x = edge == 0 ? r.left - (wx - 1) / 2 : r.right - (lastColumn ? wx / 2 : (wx - 1) / 2);
                dc->FillSolidRect(x, y0, wx, y1 - y0, pen.lopnColor);
            }
            dc->RestoreDC(saved);
        }
    }
    gdi.Restore(dc);
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CVxObj* obj = m_cells.GetNext(pos)->m_object;
        if (!obj)
            continue;
        // Under this flag, objects whose TdxKind is neither 0 nor 4 are left out of the drawing.
        if ((flags & 0x10000)) {
            const INT_PTR kind = obj->QueryState(VxQuery::TdxKind);
            if (kind != 0 && kind != 4)
                continue;
        }
        obj->Draw(dc, flags & ~1u);
    }
    CVxObj::Draw(dc, flags);
}

void CTableObj::DrawTracker(CDC* dc, int mode, UINT flags)
{
    if (!dc)
        return;
    if (mode == 1) {
        for (int i = 1; i <= 8; ++i) {
            // The handle is converted before the mapping is switched to pixels, so the square is 7
            // pixels wide at any zoom: 3 on each side of the point.
            CPoint p = GetHandle(i, mode);
            dc->LPtoDP(&p);
            const int save = dc->SaveDC();
            dc->SetMapMode(MM_TEXT);
            dc->SetWindowOrg(0, 0);
            dc->SetViewportOrg(0, 0);
            dc->FillSolidRect(p.x - 3, p.y - 3, 7, 7, 0x000000);
            dc->RestoreDC(save);
        }
        return;
    }
    (void)flags;
    if (mode == 2 && GetHitKind(m_currentCellId) == VX_TABLE_HIT_CELL) {
        const CTableCell* c = GetCellByIndex(m_currentCellId);
        // The current id may name a cell that no longer exists; the last cell of the list is
        // framed then.
        if (!c && !m_cells.IsEmpty())
            c = m_cells.GetTail();
        if (c) {
            CRect r = GetCellRect(c, 1);
            DrawHalftoneFrame(dc, r, FALSE, 5);
        }
    }
}

// Gives the block of cells between two cells in any order, in cell numbers with exclusive ends,
// and widens it until no merged cell is cut. From (1,1) to (2,1) the range is columns 1 to 3; a
// cell at column 2 with span 2 extends it to 4.
CRect CTableObj::GetWidenedRange(int anchorId, int endId) const
{
    const CPoint a = DecodeCellId(anchorId), b = DecodeCellId(endId);
    if (a.x == 0 || b.x == 0)
        return CRect();
    CRect range(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
    // Widening can reach into another merged cell, also one already passed in the list, so the
    // walk is repeated until nothing changes.
    for (bool grown = true; grown;) {
        grown = false;
        for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
            const CTableCell* c = m_cells.GetNext(pos);
            const CRect cell(c->m_column, c->m_row, c->m_column + c->m_spanX, c->m_row + c->m_spanY);
            CRect overlap;
            if (!overlap.IntersectRect(&cell, &range))
                continue;
            CRect both;
            both.UnionRect(&cell, &range);
            if (both != range) {
                range = both;
                grown = true;
            }
        }
    }
    // Cells that reach outside the table make the range invalid, and an empty one is returned.
    if (range.left < 1 || range.top < 1 || range.right > m_columns + 1 || range.bottom > m_rows + 1)
        return CRect();
    return range;
}

void CTableObj::DrawSelection(CDC* dc, int anchorId, int endId)
{
    if (!dc)
        return;
    const CRect range = GetWidenedRange(anchorId, endId);
    if (range.IsRectEmpty())
        return;
    int cells = 0;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        const CTableCell* c = m_cells.GetNext(pos);
        // A cell counts by its first column and row. After the widening, no merged cell lies
        // partly outside the range.
        cells += range.PtInRect(CPoint(c->m_column, c->m_row)) ? 1 : 0;
    }
    if (cells > 1) {
        const CRect r = GetCellRangeRect(range.left, range.top, range.right, range.bottom);
        const int saved = dc->SaveDC();
        // R2_NOT inverts what is on the screen, so drawing the same range a second time removes
        // it.
        dc->SetROP2(R2_NOT);
        dc->SetBkMode(TRANSPARENT);
        dc->SelectStockObject(BLACK_PEN);
        dc->SelectStockObject(BLACK_BRUSH);
        dc->Rectangle(&r);
        dc->RestoreDC(saved);
        return;
    }
    // A single cell shows a selection only while its text is being edited. The selection may have
    // been made backwards, hence the ordering of its two ends.
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, GetCellObjectById(anchorId)))
        if (text->m_editing)
            text->DrawRangeHighlight(dc, std::min(text->m_selStart, text->m_selEnd),
                                     std::max(text->m_selStart, text->m_selEnd), FALSE);
}
