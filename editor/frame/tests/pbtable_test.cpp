// The table page: a chosen fill goes to the selected cells of the one selected table in one
// undo step; without cells it is the table's own fill.
#include "pbpagekit.h"

#include "vx/frame/pbtable.h"
#include "vx/objects/tableobj.h"

#include <algorithm>

namespace {

// The view's cell selection as the table asks it: the widened range of two cells.
class CellRange : public ITableCellSelection {
public:
    explicit CellRange(CTableObj* t) : table(t) {}
    int GetState() const override { return 1; }
    void SetState(int) override {}
    int GetAnchorId() const override { return anchor; }
    int GetEndId() const override { return end; }
    BOOL GetSelectionRect(RECT& cells) override
    {
        const CRect r = table->GetWidenedRange(anchor, end);
        cells = r;
        return !r.IsRectEmpty();
    }
    void CollapseToAnchor() override { end = anchor; }
    int CountCellsInRange() override { return 1; }
    void ReduceToTopLeft() override {}
    void SetCells(int a, int e) override
    {
        anchor = a;
        end = e;
    }
    CTableObj* table;
    int anchor = 0;
    int end = 0;
};

class TablePage : public pbtest::PageTest {
protected:
    // Two cells side by side, selected on the view.
    CTableObj* AddTable()
    {
        auto* t = new CTableObj(RECT{0, 0, 0, 0});
        t->m_autoSize = FALSE;
        t->m_keepSize = FALSE;
        t->SetGridSize(2, 1);
        t->m_columnGrid[1] = 200;
        t->m_columnGrid[2] = 400;
        t->m_rowGrid[1] = 100;
        t->FitRectToGrid();
        t->NormalizeCells();
        doc->AddObject(t, FALSE, 0);
        view->m_selection.AddTail(t);
        return t;
    }
    CUndoManager& Undo() { return doc->GetActivePage()->m_undo; }
    // The pattern whose item data is 5 (pattern 4) chosen on the page as the user does.
    void ChooseHatchPattern(CNaviPropTable& page)
    {
        const int at = page.m_patternCombo.FindItemData(5);
        ASSERT_GE(at, 0);
        page.m_patternCombo.SetCurSel(at);
        Command(page, VX_IDC_DRAW_PATTERN, CBN_SELCHANGE);
    }
};

TEST_F(TablePage, PatternGoesToTheSelectedCellsInOneStep)
{
    CTableObj* table = AddTable();
    CellRange cells(table);
    cells.SetCells(table->MakeCellId(1, 1), table->MakeCellId(2, 1));
    table->SetCellSelection(&cells);
    const UINT tableBrush = table->GetLogBrush().lbStyle;
    CNaviPropTable page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_PROP_TABLE));
    const int before = Undo().CountUndoable();
    ASSERT_NO_FATAL_FAILURE(ChooseHatchPattern(page));
    for (int column : {1, 2}) {
        EXPECT_EQ(table->FindCell(column, 1, FALSE)->m_brushStyle, UINT(BS_PATTERN)) << column;
        EXPECT_EQ(table->FindCell(column, 1, FALSE)->m_patternId, 4) << column;
    }
    EXPECT_EQ(table->GetLogBrush().lbStyle, tableBrush);
    EXPECT_EQ(Undo().CountUndoable(), before + 1);
    table->SetCellSelection(nullptr);
    page.DestroyWindow();
}

TEST_F(TablePage, WithoutSelectedCellsTheTableTakesTheFill)
{
    CTableObj* table = AddTable();
    CNaviPropTable page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_PROP_TABLE));
    const int before = Undo().CountUndoable();
    ASSERT_NO_FATAL_FAILURE(ChooseHatchPattern(page));
    EXPECT_EQ(table->GetLogBrush().lbStyle, UINT(BS_PATTERN));
    EXPECT_EQ(table->GetLogBrush().lbHatch, 4u);
    EXPECT_EQ(Undo().CountUndoable(), before + 1);
    page.DestroyWindow();
}

} // namespace
