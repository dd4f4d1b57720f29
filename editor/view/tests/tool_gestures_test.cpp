// The table tool's mouse gestures on an offscreen view: cells selected by click, Shift+click and
// drag, a click into a cell's text, grid lines dragged, a cell's object dragged into another
// cell or out of the table, a press outside the table, and the cursors over the cells. The text
// tool's line margin, the handles and the sheet end it hands to the select tool, and its drop
// caret.
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/capture.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Sends mouse events and commands to a view and reads the outcome from the page's objects, the
// view's selection records, the current tool and the undo steps. ToolView opens the document and
// the view; the table and text fixtures run its SetUp first and then add their table or their
// active view. Tests give points in document units, and At turns them into the client pixels that
// the events carry. The table tests enter cell editing through EditCells, which also puts the
// current cell back between cases. A gesture that changes the table has to leave a single undo
// step, and one that is refused or only selects has to leave none.
class TestView : public viewtest::WindowedView {
public:
    // The size leaves room around the sheet: the sheet's corner falls at client (360, 264), and
    // the test that drags it 20 and 10 pixels further still ends inside 500 by 300.
    explicit TestView(CVxDoc* doc) : WindowedView(doc, CRect(0, 0, 500, 300))
    {
        m_bActive = TRUE;
        m_bUntouched = FALSE;
    }
};

// 10 document units a pixel: zoom 750 at 96 dpi; the sheet's origin at client (72, 48).
constexpr int kOriginX = 72, kOriginY = 48;
// The division drops what is below a whole pixel, so points stay exact only in steps of 10 units:
// (1020, 350) becomes client (174, 83), and 1025 would give the same x.
QPoint At(int x, int y) { return QPoint(kOriginX + x / 10, kOriginY + y / 10); }
QPoint At(CPoint p) { return At(p.x, p.y); }
// A tool's OnSetCursor takes the same place twice, in client pixels and in document units; this
// gives the first from the second.
CPoint Client(CPoint p) { return CPoint(At(p).x(), At(p).y()); }

// A view of a fixed sheet with the tools at their start.
class ToolView : public viewtest::ToolFixture<TestView> {
protected:
    // A fatal assertion inside Open only returns from Open; the macro carries the failure up, so
    // that SetUp stops as well.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(u"VxToolRestTest")); }

    CVxObjList& Objects() const { return doc->GetActivePage()->m_objects; }
    // The left button counts as held unless the caller says otherwise, so a plain Move is one step
    // of a running drag, and Hover is the same move with no button down.
    void Move(QPoint p, Qt::KeyboardModifiers mods = {}, Qt::MouseButtons held = Qt::LeftButton)
    {
        SendMove(p, held, mods);
    }
    void Hover(QPoint p) { Move(p, {}, Qt::NoButton); }
};

class TableGestures : public ToolView {
protected:
    void SetUp() override
    {
        // The base has to run first, because the table goes into the document that it opens.
        ASSERT_NO_FATAL_FAILURE(ToolView::SetUp());
        // Three columns of 500 and two rows of 500 from (1000, 100); a grid line 20 wide, so
        // that a cell's edge strip is 41 units.
        table = new CTableObj(CRect(1000, 100, 2500, 1100));
        table->m_logPen.lopnWidth.x = 20;
        table->SetGridSize(3, 2);
        // Columns and rows count from 1, as they do in Cell, Id and Middle.
        for (int row = 1; row <= 2; ++row)
            for (int column = 1; column <= 3; ++column)
                table->AddCell(column, row);
        table->ScaleGridToRect();
        doc->AddObject(table, FALSE, 0);
    }

    // The table in cell editing with the first cell current.
    void EditCells()
    {
        // The table is selected before the command turns cell editing on, and the target is set
        // last, so each call ends with cell (1, 1) current whatever an earlier case had selected.
        view->Select(table, FALSE);
        Command(VX_ID_TABLE_CELL_MODE);
        view->SetCellTarget(table, Id(1, 1));
    }
    int Id(int column, int row) const { return table->MakeCellId(column, row); }
    // The middle of a cell.
    CPoint Middle(int column, int row) const { return CPoint(1000 + 500 * (column - 1) + 250, 100 + 500 * (row - 1) + 250); }
    CTableCell* Cell(int column, int row) const { return table->FindCell(column, row, FALSE); }
    // The object is attached straight to the cell, without a command, so it adds no undo step and
    // the tests can go on counting from zero. PositionObject then moves it from (0, 0) to its
    // place in the cell.
    CVxObj* PutRect(int column, int row)
    {
        auto* obj = new CRectObj(CRect(0, 0, 200, 200));
        Cell(column, row)->AttachObject(obj);
        Cell(column, row)->PositionObject();
        return obj;
    }

    // The view keeps a cell as a packed id; decoded, x is the column and y the row, so a result
    // compares directly with a pair such as {3, 2}.
    CPoint Selected() const { return table->DecodeCellId(view->m_selectTable.m_nAnchor); }
    CPoint SelectedEnd() const { return table->DecodeCellId(view->m_selectTable.m_nEnd); }

    // The document receives this object in SetUp and the fixture doesn't delete it. Tests use the
    // pointer only up to an undo; after that they take the table from the page again, so they hold
    // even if undo puts another object in its place.
    CTableObj* table = nullptr;
};

TEST_F(TableGestures, PressesAndDragsSelectCellsWithoutAnUndoStep)
{
    PutRect(3, 1);
    struct Case {
        const char* what;
        CPoint from;
        CPoint to;
        Qt::KeyboardModifiers mods;
        CPoint anchor;
        CPoint end;
    };
    // As an example, the drag to Middle(3, 2) ends at document point (2250, 850), which is client
    // (297, 133). The Shift case has its anchor at {1, 1} because EditCells made that cell
    // current.
    const Case cases[] = {
        {"a click on an empty cell", Middle(2, 2), Middle(2, 2), {}, {2, 2}, {2, 2}},
        {"a drag over the cells", Middle(1, 1), Middle(3, 2), {}, {1, 1}, {3, 2}},
        {"a drag back again", Middle(3, 2), Middle(2, 1), {}, {3, 2}, {2, 1}},
        // Deep inside a cell that holds an object the press selects the cell.
        {"a click inside an object's cell", Middle(3, 1), Middle(3, 1), {}, {3, 1}, {3, 1}},
        {"Shift+click from the first cell", Middle(2, 2), Middle(2, 2), Qt::ShiftModifier, {1, 1}, {2, 2}},
    };
    for (const Case& c : cases) {
        EditCells();
        // Equal ends mean a click; anything else is pressed at the first point and released at the
        // second.
        if (c.from == c.to)
            QTest::mouseClick(W(), Qt::LeftButton, c.mods, At(c.from));
        else
            Drag(At(c.from), At(c.to), c.mods);
        EXPECT_EQ(Selected(), c.anchor) << c.what;
        EXPECT_EQ(SelectedEnd(), c.end) << c.what;
        EXPECT_EQ(vx::CurrentTool(), VX_TOOL_TABLE) << c.what;
        EXPECT_EQ(view->m_nHandleMode, 2) << c.what;
        // A press that selects cells leaves 4 here after the release, while a finished grid line
        // drag or object drag goes back to 0.
        EXPECT_EQ(CTableTool::CellGesture(), 4) << c.what;
        EXPECT_EQ(view->m_selectText.m_pTextObj, nullptr) << c.what;
    }
    // The presses and drags across the occupied cell only selected it; its object was neither
    // taken out nor moved on.
    EXPECT_NE(Cell(3, 1)->m_object, nullptr);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(TableGestures, AClickOnACellsTextEditsItUnlessTheTextIsLocked)
{
    // The cell starts out empty, so the text has to come from this call; the tests that pass TRUE
    // assert the result before they use it.
    CTextObj* text = Cell(2, 1)->GetTextObj(TRUE);
    ASSERT_NE(text, nullptr);
    text->m_lock |= VX_LOCK_TEXT;
    EditCells();
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(Middle(2, 1)));
    EXPECT_EQ(view->m_selectText.m_pTextObj, nullptr);
    EXPECT_EQ(Selected(), CPoint(2, 1));
    EXPECT_EQ(CTableTool::CellGesture(), 4);

    // Only the lock bit changes between the two halves: same text, same cell and same click, so
    // the lock alone decides between selecting the cell and editing its text.
    text->m_lock &= ~VX_LOCK_TEXT;
    EditCells();
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(Middle(2, 1)));
    EXPECT_EQ(view->m_selectText.m_pTextObj, text);
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_TEXT);
}

TEST_F(TableGestures, APressOutsideTheTableLeavesCellEditingAndSelectsNothingElse)
{
    // The rectangle lies below the table, which ends at y 1100, and the click at (300, 1500) falls
    // inside it. The press is used up by leaving cell editing, so the rectangle stays unselected.
    auto* other = new CRectObj(CRect(100, 1300, 600, 1800));
    doc->AddObject(other, FALSE, 0);
    EditCells();
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(300, 1500));
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_SELECT);
    // The handle mode is 2 during cell editing and 1 again once the select tool is back.
    EXPECT_EQ(view->m_nHandleMode, 1);
    EXPECT_FALSE(view->IsSelected(other));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(TableGestures, AGridLineDragResizesTheColumnsAsOneUndoStep)
{
    EditCells();
    // The width is measured instead of taken as 500, so the check doesn't depend on how the grid
    // line's own width is shared between neighbouring cells.
    const int before = table->GetCellRect(Cell(1, 1), 1).Width();
    // The line between the first two columns lies at x 1000 + 500 = 1500. If this point weren't on
    // it, the drag below would test some other gesture.
    ASSERT_TRUE(table->IsGridLineHit(table->HitTest(CPoint(1500, 350), view.get(), 2)));
    Drag(At(1500, 350), At(1700, 350));
    // The line lands where it was dropped, give or take the grid line's own width.
    EXPECT_NEAR(table->GetCellRect(Cell(1, 1), 1).Width(), before + 200, 10);
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_TABLE);
    EXPECT_EQ(CTableTool::CellGesture(), 0);
    // The count is asserted before the undo, so that the undo runs only when exactly the drag's
    // own step is there to take back.
    ASSERT_EQ(Steps(), 1);
    Undo()->Undo(1);
    auto* restored = DYNAMIC_DOWNCAST(CTableObj, static_cast<CVxObj*>(doc->GetActivePage()->m_objects.GetHead()));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetCellRect(restored->FindCell(1, 1, FALSE), 1).Width(), before);
}

TEST_F(TableGestures, ACellsObjectDraggedByItsEdgeMovesIntoAFreeCellAsOneUndoStep)
{
    PutRect(1, 1);
    EditCells();
    // 20 units inside the cell's left edge: beside the grid line, within the edge strip.
    const CPoint edge(1020, 350);
    // A grid line takes the press before the object does, so the point has to be clear of it for
    // the drag to move the object.
    ASSERT_FALSE(table->IsGridLineHit(table->HitTest(edge, view.get(), 2)));
    EXPECT_EQ(CVxTool::FindTool(VX_TOOL_TABLE)->OnSetCursor(view.get(), 0, Client(edge), edge), VX_CURSOR_MOVE);
    Drag(At(edge), At(Middle(2, 1)));
    EXPECT_EQ(Cell(1, 1)->m_object, nullptr);
    ASSERT_NE(Cell(2, 1)->m_object, nullptr);
    // The class is checked and not the pointer, so the test holds whether the cell receives the
    // same object or a copy.
    EXPECT_TRUE(Cell(2, 1)->m_object->IsKindOf(RUNTIME_CLASS(CRectObj)));
    EXPECT_EQ(Selected(), CPoint(2, 1));
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_TABLE);
    ASSERT_EQ(Steps(), 1);
    // Emptying one cell and filling the other counts as one change of the table; an object that
    // leaves the table for the page is recorded under another code.
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_CHANGE_OBJECT);
    Undo()->Undo(1);
    auto* restored = DYNAMIC_DOWNCAST(CTableObj, static_cast<CVxObj*>(doc->GetActivePage()->m_objects.GetHead()));
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored->FindCell(1, 1, FALSE)->m_object, nullptr);
    EXPECT_EQ(restored->FindCell(2, 1, FALSE)->m_object, nullptr);
}

TEST_F(TableGestures, ACellsObjectDroppedOnAnOccupiedCellLeavesBothCells)
{
    // The pointers are kept because a refused drop has to leave the very same objects in place,
    // not equal ones.
    CVxObj* first = PutRect(1, 1);
    CVxObj* second = PutRect(2, 1);
    EditCells();
    Drag(At(1020, 350), At(Middle(2, 1)));
    EXPECT_EQ(Cell(1, 1)->m_object, first);
    EXPECT_EQ(Cell(2, 1)->m_object, second);
    // Its own cell takes nothing either.
    Drag(At(1020, 350), At(Middle(1, 1)));
    EXPECT_EQ(Cell(1, 1)->m_object, first);
    EXPECT_EQ(Steps(), 0);
    // A refused drop still ends the gesture, so the next press starts afresh.
    EXPECT_EQ(CTableTool::CellGesture(), 0);
}

TEST_F(TableGestures, TheCursorShowsADraggableObjectOrACell)
{
    PutRect(1, 1);
    EditCells();
    CVxTool* tool = CVxTool::FindTool(VX_TOOL_TABLE);
    struct Case {
        CPoint at;
        int cursor;
    };
    // The first and third points both lie 20 units inside their cell's left edge, so only the
    // object in the first cell makes the difference; the second lies 250 units in, well past the
    // 41 unit strip.
    const Case cases[] = {
        {{1020, 350}, VX_CURSOR_MOVE},   // the edge of a cell with an object
        {{1250, 350}, VX_CURSOR_TABLE},  // deep inside it
        {{1520, 350}, VX_CURSOR_TABLE},  // the edge of an empty cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(tool->OnSetCursor(view.get(), 0, Client(c.at), c.at), c.cursor) << c.at.x << "," << c.at.y;
    // A grid line keeps its resize cursor.
    EXPECT_EQ(tool->OnSetCursor(view.get(), 0, Client(CPoint(1500, 350)), CPoint(1500, 350)), table->GetHandleCursor(table->HitTest(CPoint(1500, 350), view.get(), 2)));
}

} // namespace

namespace {

TEST_F(TableGestures, ACellsObjectDraggedOutOfTheTableGoesOntoThePageAsOneUndoStep)
{
    PutRect(1, 1);
    EditCells();
    // The rectangle is copied before the drag, since afterwards the cell has no object left to
    // ask.
    const CRect inCell(Cell(1, 1)->m_object->m_rect);
    Drag(At(1020, 350), At(1020, 1550));
    EXPECT_EQ(Cell(1, 1)->m_object, nullptr);
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    ASSERT_EQ(objs.GetCount(), 2);
    // The object that left the table is expected at the end of the page's list, behind the table.
    auto* out = static_cast<CVxObj*>(objs.GetTail());
    EXPECT_TRUE(out->IsKindOf(RUNTIME_CLASS(CRectObj)));
    // The drag runs from y 350 to 1550 with x unchanged, so the rectangle keeps its size and moves
    // down by exactly 1200.
    EXPECT_EQ(CRect(out->m_rect), CRect(inCell.left, inCell.top + 1200, inCell.right, inCell.bottom + 1200));
    EXPECT_TRUE(view->IsSelected(out));
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_SELECT);
    EXPECT_EQ(view->m_nHandleMode, 1);
    ASSERT_EQ(Steps(), 1);
    // Leaving the cell and arriving on the page share one step, so a single undo must both remove
    // the object from the page and put it back into its cell.
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_UNGROUP);
    Undo()->Undo(1);
    ASSERT_EQ(objs.GetCount(), 1);
    auto* restored = DYNAMIC_DOWNCAST(CTableObj, static_cast<CVxObj*>(objs.GetHead()));
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored->FindCell(1, 1, FALSE)->m_object, nullptr);
}

TEST_F(TableGestures, ASecondClickOnATableEntersItsCellUnderThePointer)
{
    // The table isn't selected yet, so this click only selects it and the select tool stays; the
    // same click again enters the cell.
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(Middle(2, 2)));
    EXPECT_TRUE(view->IsSelected(table));
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_SELECT);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(Middle(2, 2)));
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_TABLE);
    EXPECT_EQ(view->m_nHandleMode, 2);
    EXPECT_EQ(Selected(), CPoint(2, 2));
    // The next click selects another cell.
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(Middle(3, 1)));
    EXPECT_EQ(Selected(), CPoint(3, 1));
    EXPECT_EQ(Steps(), 0);
}

} // namespace

namespace {

class TextTool : public ToolView {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ToolView::SetUp());
        // The frame's active view: the texts' hit margins are its handle size.
        vx::SetActiveVxView(view.get());
    }
    void TearDown() override
    {
        // The active view is set outside the fixture, so it is cleared before the base tears down
        // and no later test finds this view there.
        vx::SetActiveVxView(nullptr);
        ToolView::TearDown();
    }
    // A text typed at the point with the text tool chosen by its command; its handles and
    // margin 10 units wide.
    CTextObj* Type(CPoint at, const char* chars)
    {
        // The tolerance of 10 units is one pixel at this zoom; the tests aim 10 units outside a
        // frame to hit its margin or its handles.
        view->m_sizeHitTolerance = CSize(10, 10);
        Command(VX_ID_TOOL_TEXT);
        QTest::mouseClick(W(), Qt::LeftButton, {}, At(at));
        // The result is null when the click opened no text, and then nothing is typed either, so
        // the callers assert it first.
        auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
        if (text)
            QTest::keyClicks(W(), chars);
        return text;
    }
    static QPoint Client(const CVxView* v, CPoint doc)
    {
        // The view does the mapping here, where At works with a fixed zoom and origin. The point
        // is a by-value copy, so overwriting it leaves the caller's alone. Within this fixture the
        // name hides the free Client function.
        const_cast<CVxView*>(v)->DocToClientPoint(doc);
        return QPoint(int(doc.x), int(doc.y));
    }
};

TEST_F(TextTool, AClickInTheLineMarginSelectsTheLineWithItsBreak)
{
    CTextObj* text = Type({500, 1300}, "ab");
    ASSERT_NE(text, nullptr);
    // The line break straight in: the offscreen platform gives Enter no character.
    text->InsertChar(WCHAR(13), nullptr, FALSE, -1);
    // The break went in past the keyboard path, so the layout is brought up to date here before
    // typing goes on.
    text->RecalcLayout(0, 1, 0);
    QTest::keyClicks(W(), "cd");
    // The break counts as one character: 2 + 1 + 2 = 5.
    ASSERT_EQ(text->GetTextLength(), 5);
    CRect frame(text->m_rect);
    frame.NormalizeRect();
    ASSERT_GT(frame.Height(), 80);
    // One pixel left of the frame, and 30 units below its top so that the point lies beside the
    // first line.
    const CPoint margin(frame.left - 10, frame.top + 30);
    ASSERT_EQ(text->HitTest(margin, view.get(), 2), VX_HIT_MOVE_BAR);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(margin));
    EXPECT_EQ(view->m_selectText.m_pTextObj, text);
    // The selection's start may be the larger end, so the two are ordered before comparing. The
    // first line covers 0 to 3: "ab" and the break.
    EXPECT_EQ(std::min(text->m_selStart, text->m_selEnd), 0);
    EXPECT_EQ(std::max(text->m_selStart, text->m_selEnd), 3);
    // The last line has no break after it.
    const CPoint last(frame.left - 10, frame.bottom - 20);
    ASSERT_EQ(text->HitTest(last, view.get(), 2), VX_HIT_MOVE_BAR);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(last));
    EXPECT_EQ(std::min(text->m_selStart, text->m_selEnd), 3);
    EXPECT_EQ(std::max(text->m_selStart, text->m_selEnd), 5);
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
}

TEST_F(TextTool, AHandleOfTheEditedTextResizesItThroughTheSelectTool)
{
    Command(VX_ID_TOOL_TEXT);
    view->m_sizeHitTolerance = CSize(10, 10);
    // With the text tool a drag creates the text with a frame of the dragged size, which gives the
    // test a corner to pull.
    Drag(At(500, 1300), At(1500, 1800));
    auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
    ASSERT_NE(text, nullptr);
    const CRect before(text->m_rect);
    const CPoint corner(before.right + 10, before.bottom + 10);
    const int handle = text->HitTest(corner, view.get(), 1);
    // Handles answer 1 to 8. The check makes sure that the corner is a handle before the drag
    // relies on it.
    ASSERT_GE(handle, 1);
    ASSERT_LE(handle, 8);
    // Creating the text may have left steps of its own, so the resize is counted from here.
    const int steps = Steps();
    Hover(At(corner));
    Drag(At(corner), At(corner.x + 400, corner.y + 200));
    const CRect after(text->m_rect);
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
    // The drag covers 400 by 200 units; the bounds leave 100 units of slack each way, while the
    // top-left corner must not move at all.
    EXPECT_GT(after.right, before.right + 300);
    EXPECT_GT(after.bottom, before.bottom + 100);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_CHANGE_TEXT);
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
}

TEST_F(TextTool, TheSheetEndBesideTheEditedTextIsDraggedThroughTheSelectTool)
{
    CTextObj* text = Type({500, 500}, "ab");
    ASSERT_NE(text, nullptr);
    // At gives client (360, 264) for the sheet's far corner; one pixel back, (359, 263), is still
    // on the sheet.
    const QPoint corner = At(2880, 2160) - QPoint(1, 1);
    Hover(corner);
    EXPECT_EQ(CVxTool::State().sheetHandleCursor, VX_CURSOR_SHEET_CORNER);
    // The move of 20 by 10 pixels is 200 by 100 units. No new text may come of it, although the
    // text tool was chosen.
    Drag(corner, corner + QPoint(20, 10));
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
    const CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    EXPECT_GT(sheet.m_width, 2880);
    EXPECT_GT(sheet.m_height, 2160);
}

TEST_F(TextTool, DraggedTextShowsADropCaretOutsideItsRangeOnly)
{
    CTextObj* text = Type({500, 500}, "abcdef");
    ASSERT_NE(text, nullptr);
    text->SetCaretFromPoint(view.get(), 0, 3);
    // Along the line: a point on the selected "abc", one on "ef".
    const int y = (text->m_rect.top + text->m_rect.bottom) / 2;
    // Negative coordinates mean that no point has been found yet.
    CPoint on(-1, -1), beside(-1, -1);
    // The scan goes one pixel at a time. It keeps the first point on the selection but overwrites
    // the other with each later hit, so that one ends near the end of the line, right of the
    // selection.
    for (int x = text->m_rect.left; x < text->m_rect.right; x += 10) {
        const int h = text->HitTest(CPoint(x, y), view.get(), 2);
        if (h == VX_HIT_SELECTION && on.x < 0)
            on = CPoint(x, y);
        if (h == VX_HIT_TEXT && on.x >= 0)
            beside = CPoint(x, y);
    }
    ASSERT_GE(on.x, 0);
    ASSERT_GE(beside.x, 0);
    auto* tool = static_cast<CTextTool*>(CVxTool::FindTool(VX_TOOL_TEXT));
    // A press on selected text starts dragging it. The moves that follow keep the left button
    // held, and the release drops the text.
    QTest::mousePress(W(), Qt::LeftButton, {}, Client(view.get(), on));
    Move(Client(view.get(), beside));
    EXPECT_FALSE(tool->m_dropCaretRect.IsRectEmpty());
    Move(Client(view.get(), on));
    EXPECT_TRUE(tool->m_dropCaretRect.IsRectEmpty());
    Move(Client(view.get(), beside));
    EXPECT_FALSE(tool->m_dropCaretRect.IsRectEmpty());
    QTest::mouseRelease(W(), Qt::LeftButton, {}, Client(view.get(), beside));
    EXPECT_TRUE(tool->m_dropCaretRect.IsRectEmpty());
    CString s;
    text->GetText(s);
    // A move keeps the length at 6 and changes only the order; a copy of the three dragged
    // characters would make it 9.
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_NE(s, CString(u"abcdef"));
}

} // namespace

namespace {

TEST_F(TableGestures, AnInsertedObjectGoesIntoTheCurrentCellAsOneUndoStep)
{
    EditCells();
    // This replaces the cell (1, 1) that EditCells had made current, so the check that (1, 1)
    // stays empty shows that the target is followed.
    view->SetCellTarget(table, Id(2, 1));
    Command(6012);
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    EXPECT_EQ(objs.GetCount(), 1);
    ASSERT_NE(Cell(2, 1)->m_object, nullptr);
    EXPECT_TRUE(Cell(2, 1)->m_object->IsKindOf(RUNTIME_CLASS(CTextObj)));
    EXPECT_EQ(Cell(1, 1)->m_object, nullptr);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ADD);
    Command(821);
    Undo()->Undo(1);
    ASSERT_EQ(objs.GetCount(), 1);
    auto* restored = DYNAMIC_DOWNCAST(CTableObj, static_cast<CVxObj*>(objs.GetHead()));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->FindCell(2, 1, FALSE)->m_object, nullptr);
}

// Bold or a size from the property bar reaches every cell of a range dragged in cell editing
// and no cell outside it; with the whole table selected every cell.
TEST_F(TableGestures, TheBarsFontReachesEveryCellOfTheDraggedRange)
{
    struct Case {
        const char* what;
        int part;
        bool wholeTable;
    };
    const Case cases[] = {
        {"bold on a range", VX_FONTSTATUS_STYLE, false},
        {"a size on a range", VX_FONTSTATUS_SIZE, false},
        {"bold on the whole table", VX_FONTSTATUS_STYLE, true},
    };
    for (const Case& c : cases) {
        // Each case first puts the six cells back to weight 400 and size 100, so nothing the case
        // before it had set can pass for its own result.
        for (int row = 1; row <= 2; ++row)
            for (int column = 1; column <= 3; ++column) {
                CTextObj* text = Cell(column, row)->GetTextObj(TRUE);
                ASSERT_NE(text, nullptr);
                text->SetText(u"ab");
                text->m_font.m_logFont.lfWeight = 400;
                text->m_font.SetPoint(100);
            }
        if (c.wholeTable) {
            // Cell editing ends and the selection is emptied first, so that the table is then
            // selected as a whole and not through a range left from the case before.
            view->CancelTool();
            view->Select(nullptr, FALSE);
            view->Select(table, FALSE);
        } else {
            EditCells();
            Drag(At(Middle(1, 1)), At(Middle(2, 2)));
            ASSERT_EQ(SelectedEnd(), CPoint(2, 2)) << c.what;
        }
        CFontStatus status;
        status.m_style = 2;
        status.m_size = 200;
        // The message carries a pointer to a local, which is fine because SendMessage returns only
        // after the view has handled it. The part says which of the two filled fields is meant.
        view->SendMessage(VXM_FONT_STATUS, WPARAM(c.part), LPARAM(&status));
        for (int row = 1; row <= 2; ++row)
            for (int column = 1; column <= 3; ++column) {
                // The range from (1, 1) to (2, 2) spans both rows, so the column alone tells
                // whether a cell is in it: four cells change and the two in column 3 don't.
                const bool chosen = c.wholeTable || column <= 2;
                auto* text = DYNAMIC_DOWNCAST(CTextObj, Cell(column, row)->m_object);
                ASSERT_NE(text, nullptr);
                if (c.part == VX_FONTSTATUS_STYLE)
                    EXPECT_EQ(text->m_font.IsBold() != FALSE, chosen) << c.what << " " << column << "," << row;
                else
                    EXPECT_EQ(text->m_font.m_size, chosen ? 200 : 100) << c.what << " " << column << "," << row;
            }
    }
}

TEST_F(TableGestures, OutsideTheTableToolAnInsertedObjectGoesOntoThePage)
{
    view->Select(table, FALSE);
    // A target cell is set here as well, but cell editing was never turned on, so the target alone
    // must not draw the new object into the table.
    view->SetCellTarget(table, Id(2, 1));
    Command(6012);
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 2);
    EXPECT_EQ(Cell(2, 1)->m_object, nullptr);
}

} // namespace

namespace {

// A tool bar whose groups last chose the vertical text, the ellipse and the arranged text.
std::vector<UINT>& Recorded()
{
    // The recorder is a plain function without access to the fixture, so the commands it sees are
    // kept in one list that lasts across tests and has to be cleared.
    static std::vector<UINT> commands;
    return commands;
}
UINT GroupsChoseOthers(CVxView*, UINT command)
{
    // The command is noted as it came in, before any replacement: 6400 is recorded as 6400 even
    // though the vertical text tool is returned.
    Recorded().push_back(command);
    switch (command) {
    case 6400: return VX_ID_TOOL_VTEXT;
    case 6401: return VX_ID_TOOL_ELLIPSE;
    default: return command;
    }
}

class ToolBarGroups : public ToolView {
protected:
    void TearDown() override
    {
        // The recorder is set for the whole program, so it is taken out again; otherwise later
        // tests would have their group commands replaced.
        vx::SetToolBarRecorder(nullptr);
        Recorded().clear();
        ToolView::TearDown();
    }
};

TEST_F(ToolBarGroups, GroupButtonsGiveTheirGroupsToolThroughTheToolBar)
{
    struct Case {
        bool toolBar;
        UINT command;
        int tool;
    };
    const Case cases[] = {
        // Without a tool bar a group button gives its first tool.
        {false, 6400, VX_TOOL_TEXT},
        {false, 6401, VX_TOOL_LINE},
        {false, 6402, VX_TOOL_RECT},
        {true, 6400, VX_TOOL_VTEXT},
        {true, 6401, VX_TOOL_ELLIPSE},
    };
    for (const Case& c : cases) {
        vx::SetToolBarRecorder(c.toolBar ? &GroupsChoseOthers : nullptr);
        // Each case starts from the select tool, so a tool left by the case before can't satisfy
        // the check. This command is recorded too, hence the clearing after it.
        Command(VX_ID_TOOL_SELECT_UNLOCK);
        Recorded().clear();
        Command(c.command);
        EXPECT_EQ(vx::CurrentTool(), c.tool) << c.command << (c.toolBar ? " with" : " without") << " a tool bar";
        if (c.toolBar)
            EXPECT_EQ(Recorded(), std::vector<UINT>{c.command}) << c.command;
    }
}

TEST_F(ToolBarGroups, ToolAndInsertCommandsAreRecordedInTheToolBar)
{
    vx::SetToolBarRecorder(&GroupsChoseOthers);
    Command(VX_ID_TOOL_LINE);
    Command(VX_ID_TOOL_TEXT);
    // One insert command leads to two further commands, so three commands sent here give five
    // recorded ones, in the order they ran.
    Command(6012);
    // The inserted text returns to selecting and is then edited in place.
    EXPECT_EQ(Recorded(), (std::vector<UINT>{VX_ID_TOOL_LINE, VX_ID_TOOL_TEXT, 6012, VX_ID_TOOL_SELECT_UNLOCK, VX_ID_TEXT_ENTRY}));
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
}

} // namespace

namespace {

TEST_F(TableGestures, ABlankCellTextLeavesItsCellWhenEditingMovesOnOrEnds)
{
    // The text tool is used without entering cell editing first; its click on an empty cell puts a
    // text into that cell and edits it.
    Command(VX_ID_TOOL_TEXT);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(Middle(1, 1)));
    ASSERT_NE(Cell(1, 1)->m_object, nullptr);
    EXPECT_EQ(view->m_selectText.m_pTextObj, Cell(1, 1)->m_object);
    // A press on the page: the blank cell text goes, a new text starts there.
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(300, 1500));
    EXPECT_EQ(Cell(1, 1)->m_object, nullptr);
    // The count is the table and the new text on the page; a cell's text isn't in the page's own
    // list.
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 2);
    // Into another cell and out by a tool command.
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(Middle(2, 2)));
    ASSERT_NE(Cell(2, 2)->m_object, nullptr);
    // The text begun on the page was blank as well, so it goes when editing moves into the cell,
    // and only the table is left.
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
    Command(VX_ID_TOOL_SELECT_UNLOCK);
    EXPECT_EQ(Cell(2, 2)->m_object, nullptr);
    EXPECT_EQ(view->m_selectText.m_pTextObj, nullptr);
    EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
}

} // namespace
