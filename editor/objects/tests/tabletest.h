// What the table tests share: a cell selection double and tables built from a grid.
#pragma once
#include "lineobj_testenv.h"
#include "vx/objects/tableobj.h"

#include <memory>

namespace tabletest {

// The view's cell selection as the table uses it: the widened range of anchor and end.
class FakeSelection : public ITableCellSelection {
public:
    explicit FakeSelection(CTableObj* t) : table(t) {}
    int GetState() const override { return state; }
    void SetState(int s) override { state = s; }
    int GetAnchorId() const override { return anchor; }
    int GetEndId() const override { return end; }
    BOOL GetSelectionRect(RECT& cells) override
    {
        const CRect r = table->GetWidenedRange(anchor, end);
        cells = r;
        return !r.IsRectEmpty();
    }
    void CollapseToAnchor() override
    {
        end = anchor;
        ++collapses;
    }
    int CountCellsInRange() override
    {
        const CPoint a = table->DecodeCellId(anchor), b = table->DecodeCellId(end);
        const CRect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
        int n = 0;
        for (POSITION pos = table->m_cells.GetHeadPosition(); pos;) {
            const CTableCell* c = table->m_cells.GetNext(pos);
            n += r.PtInRect(CPoint(c->m_column, c->m_row)) ? 1 : 0;
        }
        return n;
    }
    void ReduceToTopLeft() override
    {
        for (int* id : {&anchor, &end})
            if (const CTableCell* c = table->GetCellByIndex(*id))
                *id = table->MakeCellId(c->m_column, c->m_row);
    }
    void SetCells(int a, int e) override
    {
        anchor = a;
        end = e;
    }
    // Selects (x0, y0) to (x1, y1).
    void Select(int x0, int y0, int x1, int y1)
    {
        anchor = table->MakeCellId(x0, y0);
        end = table->MakeCellId(x1, y1);
    }

    CTableObj* table;
    int state = 1;
    int anchor = 0;
    int end = 0;
    int collapses = 0;
};

// A table of the given grid, no pen, columns and rows of the given sizes, cells made.
inline std::unique_ptr<CTableObj> MakeTable(int columns, int rows, int columnWidth = 200, int rowHeight = 100)
{
    auto t = std::make_unique<CTableObj>(RECT{0, 0, 0, 0});
    t->SetLogPen(PS_NULL, 0, 0, 0);
    t->m_autoSize = FALSE;
    t->m_keepSize = FALSE;
    t->SetGridSize(columns, rows);
    for (int i = 1; i <= columns; ++i)
        t->m_columnGrid[i] = i * columnWidth;
    for (int i = 1; i <= rows; ++i)
        t->m_rowGrid[i] = i * rowHeight;
    t->FitRectToGrid();
    t->NormalizeCells();
    return t;
}

// A label object that only marks where it is.
inline CVxObj* Marker(int x = 0, int y = 0)
{
    auto* o = new CVxObj(RECT{x, y, x + 20, y + 20});
    return o;
}

} // namespace tabletest
