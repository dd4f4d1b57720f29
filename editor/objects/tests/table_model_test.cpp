// Tables: cell ids, normalisation, cell objects, the table commands, CSV and the cell fill.
#include "tabletest.h"
#include "vx/base/fsutil.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tabledlg.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/menu.h"

#include <fstream>
#include <sstream>

namespace {

using shapetest::ShapeTest;
using tabletest::FakeSelection;
using tabletest::MakeTable;
using tabletest::Marker;

class TableTest : public ShapeTest {};

struct CellShape {
    int x, y, spanX, spanY;
};

// Flattens the cells in list order, so that a test can check the order itself as well as positions
// and spans.
std::vector<CellShape> Shapes(const CTableObj& t)
{
    std::vector<CellShape> out;
    for (POSITION pos = t.m_cells.GetHeadPosition(); pos;) {
        const CTableCell* c = t.m_cells.GetNext(pos);
        out.push_back({c->m_column, c->m_row, c->m_spanX, c->m_spanY});
    }
    return out;
}

TEST_F(TableTest, CellIdsFollowTheFormula)
{
    auto t = MakeTable(5, 3);
    EXPECT_EQ(t->MakeCellId(1, 1), 1024);
    // (y - 1) x columns + x + 1023: (3, 2) of five columns is 1031 and decodes back.
    EXPECT_EQ(t->MakeCellId(3, 2), 1031);
    EXPECT_EQ(t->DecodeCellId(1031), CPoint(3, 2));
    // One past the last cell of a five-column row: 1029 - 1024 is 5, which is column 1 of the
    // second row.
    EXPECT_EQ(t->DecodeCellId(1024 + 5), CPoint(1, 2));
    EXPECT_EQ(MakeTable(1, 1)->MakeCellId(1, 1), 1024);
    // Codes below 1024 are handles and lines, never cells.
    for (int code : {0, 1, 8, 9, 14, 15, 18, 1023})
        EXPECT_EQ(t->DecodeCellId(code), CPoint(0, 0)) << code;
    // Five columns have six lines, codes 9 to 14, and three rows have four, codes 15 to 18. The
    // row codes begin at 10 + columns, so the same code can mean another line in a table of
    // another width. Codes from 19 to 1023 belong to nothing in this table.
    const struct {
        int code, kind;
    } kinds[] = {{0, 0}, {1, 1}, {8, 1}, {9, 3}, {14, 3}, {15, 4}, {18, 4}, {19, 6}, {1023, 6}, {1024, 5}};
    for (const auto& k : kinds)
        EXPECT_EQ(t->GetHitKind(k.code), k.kind) << k.code;
    // Eight frame handles, 5 + 1 column lines and 3 + 1 row lines make 18, the highest code in use
    // below the cells.
    EXPECT_EQ(t->GetHandleCount(1), 8 + 5 + 3 + 2);
}

TEST_F(TableTest, NormalisationKeepsTheFirstPlacedCellAndFillsHoles)
{
    // A 2 x 1 cell at (1, 1) and a 1 x 1 cell at (2, 1): the small one goes, in either order.
    for (bool wideFirst : {true, false}) {
        auto t = MakeTable(2, 1);
        // The cells the table was made with are removed first, so the list holds just what the
        // test adds, in its order.
        t->DeleteAllCells();
        auto* wideObj = Marker();
        auto* smallObj = Marker();
        auto add = [&](bool wide) {
            CTableCell* c = wide ? t->AddCell(1, 1, 2, 1) : t->AddCell(2, 1);
            c->AttachObject(wide ? wideObj : smallObj);
        };
        add(wideFirst);
        add(!wideFirst);
        // In both orders the cell that loses is the one whose top-left position lies under the
        // other. List order alone does not decide.
        t->NormalizeCells();
        ASSERT_EQ(t->m_cells.GetCount(), 1) << wideFirst;
        EXPECT_EQ(t->m_cells.GetHead()->m_object, wideObj);
        EXPECT_EQ(t->m_cells.GetHead()->m_spanX, 2);
    }
    // A span of 4 from column 3 of 4 becomes 2; cells beyond the grid go; holes are filled row
    // by row at the end of the list.
    auto t = MakeTable(4, 2);
    t->DeleteAllCells();
    t->AddCell(3, 1, 4, 1);
    CTableCell* outside = t->AddCell(1, 1);
    // The column is changed after AddCell, which leaves a cell beyond the four columns for
    // normalisation to find.
    outside->m_column = 5;
    t->NormalizeCells();
    const std::vector<CellShape> shapes = Shapes(*t);
    // The cut cell covers (3, 1) and (4, 1). The other six of the eight positions get a cell each,
    // which makes seven.
    ASSERT_EQ(shapes.size(), 7u);
    EXPECT_EQ(shapes[0].x, 3);
    EXPECT_EQ(shapes[0].spanX, 2);
    const int order[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shapes[size_t(i + 1)].x, order[i][0]) << i;
        EXPECT_EQ(shapes[size_t(i + 1)].y, order[i][1]) << i;
    }
}

TEST_F(TableTest, PositionsOnlyARemovedCellReachedGetCellsOfTheirOwn)
{
    // The tail cell (1, 2) spanning 2 x 1 is placed first, then (1, 1) spanning 1 x 2 covers its
    // top-left: it goes, and (2, 2), which only it covered, gets a cell.
    auto t = MakeTable(2, 2);
    t->DeleteAllCells();
    t->AddCell(1, 1, 1, 2);
    t->AddCell(2, 1);
    t->AddCell(1, 2, 2, 1);
    t->NormalizeCells();
    ASSERT_NE(t->FindCell(2, 2, TRUE), nullptr);
    EXPECT_EQ(t->FindCell(2, 2, TRUE)->m_spanX, 1);
    // Left are (1, 1) spanning two rows, (2, 1) and the new cell (2, 2), which together cover all
    // four positions.
    EXPECT_EQ(t->m_cells.GetCount(), 3);
}

TEST_F(TableTest, ASecondObjectMakesAGroupKeepingItsOffset)
{
    auto t = MakeTable(1, 1);
    CTableCell* c = t->m_cells.GetHead();
    auto* first = new CVxObj(RECT{100, 100, 200, 200});
    auto* second = new CVxObj(RECT{500, 400, 520, 420});
    c->AddObject(first);
    EXPECT_EQ(c->m_object, first);
    // The cell has room for one object pointer, so the first object moves into a new group
    // together with the second, and the group takes its place.
    c->AddObject(second);
    auto* group = DYNAMIC_DOWNCAST(CGrpObj, c->m_object);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_objects.GetCount(), 2);
    // The second object keeps its size of 20 by 20, and its top-left goes from (500, 400) to that
    // of the first.
    EXPECT_EQ(CRect(second->m_rect), CRect(100, 100, 120, 120));
}

TEST_F(TableTest, InsertRowsStopsAtAHundred)
{
    auto t = MakeTable(1, 99, 200, 10);
    FakeSelection sel(t.get());
    t->SetCellSelection(&sel);
    // As many rows are inserted as are selected: three more than 99 would make 102, so the command
    // is off. One selected row brings the table to exactly 100.
    sel.Select(1, 5, 1, 7);
    EXPECT_FALSE(t->IsCommandEnabled(ID_TABLE_INSERT_ROWS));
    sel.Select(1, 5, 1, 5);
    ASSERT_TRUE(t->IsCommandEnabled(ID_TABLE_INSERT_ROWS));
    t->ExecuteCommand(ID_TABLE_INSERT_ROWS);
    EXPECT_EQ(t->m_rows, 100);
    EXPECT_EQ(t->m_cells.GetCount(), 100);
    EXPECT_EQ(t->m_rowGrid.GetSize(), 101);
    // The selection is still a single row, but the table is now full, so not even one more is
    // offered.
    EXPECT_FALSE(t->IsCommandEnabled(ID_TABLE_INSERT_ROWS));
    // Deleting every row is not offered.
    sel.Select(1, 1, 1, 100);
    EXPECT_FALSE(t->IsCommandEnabled(ID_TABLE_DELETE_ROWS));
    // The table holds a plain pointer to the selection. The selection is declared after the table
    // and so destroyed before it, which means the pointer has to be taken back first.
    t->SetCellSelection(nullptr);
}

TEST_F(TableTest, MergeKeepsTheTopLeftObjectAndSplitGivesSixCells)
{
    auto t = MakeTable(3, 2);
    FakeSelection sel(t.get());
    t->SetCellSelection(&sel);
    auto* keep = Marker();
    t->FindCell(1, 1, FALSE)->AttachObject(keep);
    // This second object shows what merging drops: the merged cell has one object, and it comes
    // from the top-left.
    t->FindCell(3, 2, FALSE)->AttachObject(Marker());
    sel.Select(1, 1, 3, 2);
    ASSERT_TRUE(t->IsCommandEnabled(ID_TABLE_MERGE));
    EXPECT_FALSE(t->IsCommandEnabled(ID_TABLE_SPLIT));
    t->ExecuteCommand(ID_TABLE_MERGE);
    ASSERT_EQ(t->m_cells.GetCount(), 1);
    EXPECT_EQ(t->m_cells.GetHead()->m_object, keep);
    EXPECT_EQ(t->m_cells.GetHead()->m_spanX, 3);
    EXPECT_EQ(t->m_cells.GetHead()->m_spanY, 2);
    // The cell at the far end of the selection is gone after merging, so the selection shrinks to
    // its anchor.
    EXPECT_EQ(sel.end, sel.anchor);

    sel.Select(1, 1, 1, 1);
    ASSERT_TRUE(t->IsCommandEnabled(ID_TABLE_SPLIT));
    t->ExecuteCommand(ID_TABLE_SPLIT);
    ASSERT_EQ(t->m_cells.GetCount(), 6);
    int empty = 0;
    for (POSITION pos = t->m_cells.GetHeadPosition(); pos;)
        empty += t->m_cells.GetNext(pos)->m_object ? 0 : 1;
    // The merged cell covered 3 by 2 positions, so splitting gives six cells. The kept object
    // stays in one and the other five are empty.
    EXPECT_EQ(empty, 5);
    t->SetCellSelection(nullptr);
}

// Columns count from 1 and edges from 0, so column n lies between edges n - 1 and n. Column 0
// would read before the start of the grid.
int WidthOf(const CTableObj& t, int column) { return t.m_columnGrid[column] - t.m_columnGrid[column - 1]; }

TEST_F(TableTest, CellWidthSetsTheSelectedColumnsAndMovesTheRest)
{
    auto t = MakeTable(4, 1, 300, 100);
    t->m_columnGrid[4] = 1300; // the last column 400 wide
    t->FitRectToGrid();
    FakeSelection sel(t.get());
    t->SetCellSelection(&sel);
    sel.Select(2, 1, 3, 1);
    // A static local can be used in the lambda without capturing it, so the lambda stays
    // convertible to a plain function pointer.
    static int asked = 0;
    vx::SetTableCellSizeDialog([](BOOL height, int minimum, int maximum, int value) {
        asked = value;
        EXPECT_FALSE(height);
        EXPECT_EQ(minimum, 2);
        EXPECT_EQ(maximum, 7200);
        return 720;
    });
    t->ExecuteCommand(ID_TABLE_CELL_WIDTH);
    // The dialog function is shared by all tables, so the real one goes back before the checks.
    vx::SetTableCellSizeDialog(VxRunTableCellSizeDialog);
    EXPECT_EQ(asked, 300);
    EXPECT_EQ(WidthOf(*t, 1), 300);
    EXPECT_EQ(WidthOf(*t, 2), 720);
    EXPECT_EQ(WidthOf(*t, 3), 720);
    // Two columns each grew by 420, so the last one moved 840 to the right and kept its 400.
    EXPECT_EQ(WidthOf(*t, 4), 400);
    // The rectangle includes the last edge, hence the 1 on top of the widths.
    EXPECT_EQ(CRect(t->m_rect).Width(), 300 + 720 + 720 + 400 + 1);
    t->SetCellSelection(nullptr);
}

// Gives an empty string for a missing cell, an empty one and one whose object is not a text. A
// test that must tell these apart has to look at m_object.
CString CellText(CTableObj& t, int x, int y)
{
    CString s;
    if (CTableCell* c = t.FindCell(x, y, FALSE))
        if (auto* text = DYNAMIC_DOWNCAST(CTextObj, c->m_object))
            text->GetText(s);
    return s;
}

TEST_F(TableTest, CsvFillsTheRangeFromTheCurrentCell)
{
    auto t = MakeTable(3, 3);
    CVxDoc doc;
    t->SetDocument(&doc);
    FakeSelection sel(t.get());
    t->SetCellSelection(&sel);
    sel.Select(2, 2, 2, 2);
    // This object lies where the empty field of the second line lands; the one at (1, 1) lies
    // outside the pasted range.
    t->FindCell(3, 3, FALSE)->AttachObject(Marker());
    t->FindCell(1, 1, FALSE)->AttachObject(Marker());
    const char csv[] = "a,b,c\r\nd,,f\r\n";
    // The length leaves out the terminating zero of the literal. From (2, 2) on, a and b fill
    // columns 2 and 3, while c and f would need a column 4 and are dropped.
    ASSERT_TRUE(t->PasteCsvText(csv, sizeof csv - 1));
    EXPECT_EQ(CellText(*t, 2, 2), CString(u"a"));
    EXPECT_EQ(CellText(*t, 3, 2), CString(u"b"));
    EXPECT_EQ(CellText(*t, 2, 3), CString(u"d"));
    // An empty field empties its cell; the third field has no column; (1, 1) is untouched.
    EXPECT_EQ(t->FindCell(3, 3, FALSE)->m_object, nullptr);
    EXPECT_NE(t->FindCell(1, 1, FALSE)->m_object, nullptr);
    // A table that belongs to a document keeps its size when data is pasted. Without a document it
    // takes the size of the data, as the next test shows.
    EXPECT_EQ(t->m_columns, 3);
    EXPECT_EQ(t->m_rows, 3);

    // The export writes the texts at their cells' positions.
    const std::string path = m_dir->path() + "/cells.csv";
    ASSERT_TRUE(t->ExportCsv(CString(vx::FromUtf8(path).c_str())));
    // Binary mode keeps the line ends as written, so the \r\n can be compared.
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    // Every field is quoted, also the empty ones. The object at (1, 1) has no text to give and so
    // appears as an empty field.
    EXPECT_EQ(got.str(), "\"\",\"\",\"\"\r\n\"\",\"a\",\"b\"\r\n\"\",\"d\",\"\"\r\n");
    t->SetCellSelection(nullptr);
    t->SetDocument(nullptr);
}

TEST_F(TableTest, ACsvTableWithoutDocumentTakesTheDataShape)
{
    CTableObj t(RECT{100, 100, 100, 100});
    const char csv[] = "1,2\r\n3,4\r\n5,6\r\n";
    ASSERT_TRUE(t.PasteCsvText(csv, sizeof csv - 1));
    EXPECT_EQ(t.m_columns, 2);
    EXPECT_EQ(t.m_rows, 3);
    // Three lines of two fields make the table 2 by 3 with six cells, although its rectangle
    // started without any size.
    EXPECT_EQ(t.m_cells.GetCount(), 6);
    EXPECT_EQ(CellText(t, 2, 3), CString(u"6"));
    // The counts also go to the shared panel, from which later new tables take theirs.
    EXPECT_EQ(GetTablePanel()->m_columns, 2);
    EXPECT_EQ(GetTablePanel()->m_rows, 3);
}

TEST_F(TableTest, CellBrushesAreEditedTogether)
{
    auto t = MakeTable(2, 1);
    FakeSelection sel(t.get());
    t->SetCellSelection(&sel);
    sel.Select(1, 1, 2, 1);
    t->FindCell(1, 1, FALSE)->m_brushStyle = 3;
    t->FindCell(1, 1, FALSE)->m_patternId = 4;
    LOGBRUSH brush{};
    BOOL pattern = FALSE, texture = FALSE;
    // With FALSE the call reads: the brush comes from the first selected cell, and each flag tells
    // whether the selected cells agree. They differ in style and pattern here, so one flag comes
    // back FALSE.
    t->ExchangeSelectedCellProps(brush, pattern, texture, FALSE);
    EXPECT_EQ(brush.lbStyle, 3u);
    EXPECT_FALSE(pattern);
    EXPECT_TRUE(texture);
    // Cells that disagree take nothing.
    brush = LOGBRUSH{5, 0x112233, 2};
    // With TRUE the call writes, and the flags now say what may be written. The FALSE left over
    // from reading stops the brush, so a dialog that changed nothing cannot level out differing
    // cells.
    EXPECT_FALSE(t->ExchangeSelectedCellProps(brush, pattern, texture, TRUE));
    pattern = TRUE;
    EXPECT_TRUE(t->ExchangeSelectedCellProps(brush, pattern, texture, TRUE));
    // The second cell is the one to look at, because its brush differed from the first one's
    // before.
    EXPECT_EQ(t->FindCell(2, 1, FALSE)->m_brushStyle, 5u);
    EXPECT_EQ(t->FindCell(2, 1, FALSE)->m_brushColor, 0x112233u);
    t->SetCellSelection(nullptr);
}

TEST_F(TableTest, LayoutFollowsPenAndObjects)
{
    auto t = MakeTable(2, 1, 400, 200);
    // A pen of 10: half pen 5, minimum cell 72, content margin 15, inner area 16 inside.
    t->SetLogPen(PS_INSIDEFRAME, 10, 10, 0);
    EXPECT_EQ(t->HalfPen(), 5);
    EXPECT_EQ(t->MinCellSize(), 72);
    EXPECT_EQ(t->ContentMargin(), 15);
    const CTableCell* c = t->FindCell(1, 1, FALSE);
    const CRect whole = t->GetCellRect(c, 1), inner = t->GetCellRect(c, 0);
    // The inner area starts the content margin of 15 plus 1 inside the whole cell, on the right
    // and bottom as well.
    EXPECT_EQ(inner.left - whole.left, 16);
    EXPECT_EQ(whole.bottom - inner.bottom, 16);
    // Auto size: a column with a wider object gets its width plus the margins.
    t->m_autoSize = TRUE;
    t->FindCell(1, 1, FALSE)->AttachObject(new CVxObj(RECT{0, 0, 600, 50}));
    t->UpdateLayout(0);
    // 600 + 30 + 1 is 631, more than the 400 the column had.
    EXPECT_EQ(WidthOf(*t, 1), 600 + 2 * 15 + 1);
}

} // namespace

namespace {

TEST_F(TableTest, GridLinesAreHitUnlessAMergedCellHidesThem)
{
    auto t = MakeTable(3, 2, 200, 100);
    // Column line 1 (code 10) at x 200, row line 1 (code 14) at y 100.
    EXPECT_EQ(t->HitTest(CPoint(202, 150), nullptr, 1), 10);
    // A point two units beside the line still hits it, while (300, 150) is far from any line and
    // gives the cell.
    EXPECT_EQ(t->HitTest(CPoint(300, 98), nullptr, 2), 14);
    EXPECT_EQ(t->HitTest(CPoint(300, 150), nullptr, 2), t->MakeCellId(2, 2));
    EXPECT_EQ(t->GetHandleCursor(10), 59);
    EXPECT_EQ(t->GetHandleCursor(14), 60);
    t->FindCell(1, 2, FALSE)->m_spanX = 2;
    t->NormalizeCells();
    EXPECT_EQ(t->HitTest(CPoint(202, 150), nullptr, 1), 0);
    EXPECT_EQ(t->HitTest(CPoint(202, 50), nullptr, 1), 10);
    // The lines as edge handles, turned with the table.
    const struct {
        int code, angle;
        BOOL ctrl;
        int handle;
    } edges[] = {{9, 0, FALSE, 4}, {12, 0, FALSE, 5}, {10, 0, FALSE, 0}, {10, 0, TRUE, 5},
                 {13, 0, FALSE, 2}, {15, 0, FALSE, 7}, {9, 90, FALSE, 2}, {13, 180, FALSE, 7}, {9, 270, FALSE, 7}};
    for (const auto& e : edges)
        EXPECT_EQ(t->GetLineEdgeHandle(e.code, e.angle, e.ctrl), e.handle) << e.code << " " << e.angle;
}

TEST_F(TableTest, DraggedLinesKeepTheMinimumCellSize)
{
    auto t = MakeTable(3, 1, 200, 100);
    t->SetLogPen(PS_INSIDEFRAME, 10, 10, 0);
    t->ScaleGridToRect();
    // The edges are copied out because dragging changes the live grid, and the check needs the
    // next line's position from before.
    const CTableGrid before = [&] {
        CTableGrid g;
        g.Copy(t->m_columnGrid);
        return g;
    }();
    // Without Ctrl the line stops 72 before the next one; the table keeps its width.
    const int width = CRect(t->m_rect).Width();
    t->MoveGridLine(10, CPoint(5000, 50), FALSE, FALSE);
    // The pointer is far outside at 5000, but the line stops one minimum cell, 72, before its
    // neighbour.
    EXPECT_EQ(t->m_columnGrid[1], before[2] - t->MinCellSize());
    EXPECT_EQ(CRect(t->m_rect).Width(), width);
    // With Ctrl the columns to the right keep their widths and the table grows.
    auto u = MakeTable(3, 1, 200, 100);
    const int w0 = CRect(u->m_rect).Width();
    // The line goes from 200 to 300 and all later edges move by the same 100, so column 2 stays
    // 200 wide and the table grows by 100.
    u->MoveGridLine(10, CPoint(300, 50), TRUE, FALSE);
    EXPECT_EQ(u->m_columnGrid[2] - u->m_columnGrid[1], 200);
    EXPECT_EQ(CRect(u->m_rect).Width(), w0 + 100);
}

TEST_F(TableTest, ATurnedTableKeepsItsTopRightCorner)
{
    auto t = MakeTable(2, 2, 200, 100);
    t->MoveBy(1000, 1000);
    t->m_angle = 90;
    // At 90 degrees the sides change places: 200 of rows give the page width of 201, and 400 of
    // columns the height of 401. Fitting such a matching rectangle must leave it as it is.
    t->m_rect = RECT{1000, 1000, 1201, 1401};
    t->FitRectToGrid();
    EXPECT_EQ(CRect(t->m_rect), CRect(1000, 1000, 1201, 1401));
    t->m_columnGrid[2] = 600;
    t->FitRectToGrid();
    // The column grid runs down the page at 90 degrees; the top-right corner stays.
    EXPECT_EQ(CRect(t->m_rect), CRect(1000, 1000, 1201, 1601));
    t->m_rowGrid[2] = 300;
    t->FitRectToGrid();
    EXPECT_EQ(t->m_rect.right, 1201);
    EXPECT_EQ(t->m_rect.top, 1000);
    // The rows now end at 300, so the width is 301. With the right side held at 1201, the left
    // side moves from 1000 to 900.
    EXPECT_EQ(CRect(t->m_rect).Width(), 301);
}

TEST_F(TableTest, DropsNeedAnEmptyCellAndTakingOutCanCopy)
{
    auto t = MakeTable(2, 1, 200, 100);
    auto* first = new CVxObj(RECT{0, 0, 10, 10});
    ASSERT_TRUE(t->DropObjectIntoCell(CPoint(50, 50), nullptr, first, FALSE));
    EXPECT_EQ(t->FindCell(1, 1, FALSE)->m_object, first);
    // This object is on the stack, so the refusal matters: a cell that took it would later delete
    // memory it does not own.
    CVxObj second(RECT{0, 0, 10, 10});
    EXPECT_FALSE(t->DropObjectIntoCell(CPoint(50, 50), nullptr, &second, TRUE));
    // With Ctrl a copy comes out and the cell keeps its object; without, the cell is emptied.
    CVxObj* copy = t->TakeCellObject(t->MakeCellId(1, 1), TRUE);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    EXPECT_EQ(t->FindCell(1, 1, FALSE)->m_object, first);
    copy->Delete();
    CVxObj* moved = t->TakeCellObject(t->MakeCellId(1, 1), FALSE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(t->FindCell(1, 1, FALSE)->m_object, nullptr);
    moved->Delete();
    EXPECT_EQ(t->TakeCellObject(t->MakeCellId(2, 1), FALSE), nullptr);
}

TEST_F(TableTest, CutWithoutAViewToCopyThroughKeepsTheCellObjects)
{
    auto t = MakeTable(2, 1);
    FakeSelection sel(t.get());
    t->SetCellSelection(&sel);
    auto* kept = Marker();
    t->FindCell(1, 1, FALSE)->AttachObject(kept);
    sel.Select(1, 1, 2, 1);
    ASSERT_TRUE(t->IsCommandEnabled(ID_TABLE_CUT));
    // Cutting means copying first and emptying the cells afterwards. Without a view the copy
    // fails, and emptying the cells then would lose their objects for good.
    t->ExecuteCommand(ID_TABLE_CUT);
    EXPECT_EQ(t->FindCell(1, 1, FALSE)->m_object, kept);
    t->SetCellSelection(nullptr);
}

TEST_F(TableTest, ANullPenShowsGreyOnScreenAndNothingInPrint)
{
    auto t = MakeTable(2, 1, 100, 50);
    t->MoveBy(10, 10);
    for (bool printing : {false, true}) {
        for (COLORREF back : {COLORREF(0xFFFFFF), COLORREF(0x00C000)}) {
            t->m_backColor = back;
            // A fresh image for each pass keeps the line of the previous pass from showing
            // through.
            NewImage(300, 100);
            m_dc->SetPrinting(printing);
            t->Draw(m_dc.get(), 0);
            // The table starts at x 10 and covers y 10 to 60, so this pixel lies on its left
            // border. The mask takes off the alpha part of the colour. On screen a white
            // background gives the lighter grey and any other the darker one; in print the spot
            // stays white.
            const QRgb at = m_image.pixel(10, 30);
            if (printing)
                EXPECT_EQ(at & 0xFFFFFF, 0xFFFFFFu);
            else
                EXPECT_EQ(at & 0xFFFFFF, back == 0xFFFFFF ? 0xC0C0C0u : 0x808080u) << std::hex << at;
        }
    }
}

} // namespace

namespace {

TEST_F(TableTest, ContextMenuPutsTheOperationsInPlaceOfThePlaceholder)
{
    auto t = MakeTable(2, 1);
    FakeSelection sel(t.get());
    t->SetCellSelection(&sel);
    sel.Select(1, 1, 1, 1);
    std::vector<UINT> ids;
    bool operations = false;
    // The handler stands in for the menu on screen: it notes the items and returns 0, as if
    // nothing had been chosen. It refers to locals of this test and so must be taken out again
    // before the test ends.
    vx::SetPopupMenuHandler([&](HMENU m, UINT, POINT, HWND) -> UINT {
        CMenu* menu = CMenu::FromHandle(m);
        for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
            ids.push_back(menu->GetMenuItemID(int(i)));
            if (CMenu* sub = menu->GetSubMenu(int(i)))
                operations = vx::FindMenuCommand(sub->GetSafeHmenu(), 36006, nullptr, nullptr);
        }
        return 0;
    });
    POINT at{5, 5};
    // A 2 x 1 table has its last line at code 13, so 14 is neither a line nor a cell and opens no
    // menu. If it did, its items would be in the list compared below.
    EXPECT_EQ(t->QueryState(VxQuery::CellMenu, LPARAM(14), &at), 0);
    EXPECT_EQ(t->QueryState(VxQuery::CellMenu, LPARAM(t->MakeCellId(1, 1)), &at), 1);
    vx::SetPopupMenuHandler({});
    // The picture command goes when the cell holds no picture.
    const std::vector<UINT> want{36020, 36021, 57637, 0, UINT(-1), 0, 703, 701};
    // In the expected list 0 is a separator and UINT(-1) the submenu, which has no command id of
    // its own. The submenu is where 36006 was looked for.
    EXPECT_EQ(ids, want);
    EXPECT_TRUE(operations);
    t->SetCellSelection(nullptr);
}

} // namespace

namespace {

TEST_F(TableTest, BreakingApartNeedsNoPenAndKeepsTheCellOrder)
{
    CVxObjList page;
    auto t = MakeTable(2, 1, 200, 100);
    auto* a = new CVxObj(RECT{0, 0, 50, 20});
    auto* b = new CVxObj(RECT{0, 0, 50, 20});
    t->FindCell(1, 1, FALSE)->AttachObject(a);
    t->FindCell(2, 1, FALSE)->AttachObject(b);
    t->FindCell(2, 1, FALSE)->PositionObject();
    page.AddTail(t.get());
    t->SetLogPen(PS_INSIDEFRAME, 10, 10, 0);
    // With a visible pen the table has borders that would be lost, so it is refused and the page
    // stays as it was.
    EXPECT_FALSE(t->BreakApart(&page));
    t->SetLogPen(PS_NULL, 0, 0, 0);
    ASSERT_TRUE(t->BreakApart(&page));
    // The table stays on the page, and its objects follow it in the order of their cells. The
    // GetNext below steps over the table.
    ASSERT_EQ(page.GetCount(), 3);
    POSITION pos = page.GetHeadPosition();
    page.GetNext(pos);
    EXPECT_EQ(page.GetNextObj(pos), a);
    EXPECT_EQ(page.GetNextObj(pos), b);
    // Moved to the top of their cells' inner areas.
    EXPECT_EQ(b->m_rect.top, t->GetCellRect(t->FindCell(2, 1, FALSE), 0).top);
    EXPECT_EQ(t->FindCell(1, 1, FALSE)->m_object, nullptr);
    page.RemoveAll();
    // The cells have given up their objects, and the page list does not own them, so the test
    // deletes them itself. The table is still held by its unique_ptr.
    a->Delete();
    b->Delete();
}

TEST_F(TableTest, TurningTurnsTheCellObjects)
{
    auto t = MakeTable(1, 1, 200, 200);
    auto* o = new CVxObj(RECT{0, 0, 50, 20});
    o->m_angle = 270;
    t->FindCell(1, 1, FALSE)->AttachObject(o);
    ASSERT_TRUE(t->SetAngle(180));
    EXPECT_EQ(t->m_angle, 180);
    // The turn is added to the object's own angle and wrapped: 270 + 180 is 450, which leaves 90.
    EXPECT_EQ(o->m_angle, 90);
}

TEST_F(TableTest, HtmlTablesTakeTheirBorder)
{
    const struct {
        int border;
        BOOL list;
        UINT style;
        int width;
    } cases[] = {{4, FALSE, PS_INSIDEFRAME, 10}, {40, FALSE, PS_INSIDEFRAME, 60}, {0, FALSE, PS_NULL, 0}, {3, TRUE, PS_NULL, 0}};
    for (const auto& c : cases) {
        CTableObj t(RECT{});
        // The pen does not grow evenly with the border: 4 gives a width of 10, while ten times as
        // much gives 60. A list gets no pen even with a border of 3, and one column in place of
        // the three asked for.
        t.InitFromHtml(3, 2, c.border, c.list);
        EXPECT_EQ(t.m_logPen.lopnStyle, c.style) << c.border;
        EXPECT_EQ(t.m_logPen.lopnWidth.x, c.width) << c.border;
        EXPECT_EQ(t.m_columns, c.list ? 1 : 3);
        EXPECT_EQ(t.m_rows, 2);
        EXPECT_EQ(t.m_ropMode, 9);
        EXPECT_TRUE(t.m_autoSize);
        EXPECT_FALSE(t.m_keepSize);
    }
}

TEST_F(TableTest, PanelKeepsItsFourValues)
{
    CTablePanel panel;
    panel.m_columns = 7;
    panel.m_rows = 3;
    panel.m_autoSize = 1;
    panel.m_keepSize = 0;
    panel.SaveDefaults();
    // A second panel object proves that the values went through the saved defaults.
    CTablePanel read;
    read.LoadDefaults();
    EXPECT_EQ(read.m_columns, 7);
    EXPECT_EQ(read.m_rows, 3);
    EXPECT_EQ(read.m_autoSize, 1);
    EXPECT_EQ(read.m_keepSize, 0);
    // The record: the common panel part, then four 16-bit words.
    const auto common = shapetest::Store([&](CArchive& ar) { panel.CVxPanel::Serialize(ar); });
    const auto all = shapetest::Store([&](CArchive& ar) { panel.Serialize(ar); });
    shapetest::Bytes want;
    want.add(common).w16(7).w16(3).w16(1).w16(0);
    EXPECT_EQ(all, want.b);
    // A new table takes them.
    vx::DeletePanels();
    CTableObj t;
    EXPECT_EQ(t.m_columns, 7);
    EXPECT_EQ(t.m_rows, 3);
    EXPECT_TRUE(t.m_autoSize);
    EXPECT_FALSE(t.m_keepSize);
}

} // namespace
