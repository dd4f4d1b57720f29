// The table tool: cell selection by click, Shift+click and drag, grid-line drags, a cell's
// object dragged into another cell, the cell walk by arrow keys, Tab and Enter on a table at
// any angle, Delete and the first character of a cell.
#include "vx/document/frameservices.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/wnd.h"
#include "vx/view/tool.h"
#include "vx/view/toolfeedback.h"
#include "vx/view/vxview.h"

#include <algorithm>
#include <vector>

namespace vx {

namespace {

// Brings the angle into 0 to 359 and maps it to a column of kKeys. Each quarter turn owns the
// angles around it: 45 still gives column 0, 46 to 135 give 1, 136 to 225 give 2, 226 to 315 give
// 3, and 316 to 359 fall through to 0 again.
int AngleColumn(int angle)
{
    // The remainder keeps the sign of the angle, so -90 stays -90 here and the addition below
    // makes it 270, which is column 3.
    angle %= 360;
    if (angle < 0)
        angle += 360;
    if (angle >= 46 && angle <= 135)
        return 1;
    if (angle >= 136 && angle <= 225)
        return 2;
    if (angle >= 226 && angle <= 315)
        return 3;
    return 0;
}

// Rows: logical left, right, up, down; columns: 0, 90, 180, 270 degrees.
constexpr UINT kKeys[4][4] = {
    {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN},
    {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP},
    {VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT},
    {VK_DOWN, VK_LEFT, VK_UP, VK_RIGHT},
};

// The row order must match the rows of kKeys. The -1 for other keys lets TableKeyForDirection hand
// them back unchanged instead of indexing the table.
int DirectionRow(UINT key)
{
    switch (key) {
    case VK_LEFT: return 0;
    case VK_RIGHT: return 1;
    case VK_UP: return 2;
    case VK_DOWN: return 3;
    default: return -1;
    }
}

} // namespace

// Gives the arrow key that points in a logical direction on the turned table. At 90 degrees
// VK_RIGHT is row 1, column 1, so the result is VK_DOWN.
UINT TableKeyForDirection(int angle, UINT logicalKey)
{
    const int row = DirectionRow(logicalKey);
    return row < 0 ? logicalKey : kKeys[row][AngleColumn(angle)];
}

// The inverse of TableKeyForDirection: it searches the angle's column for the pressed key and
// returns the logical direction from column 0. At 90 degrees VK_DOWN is found in row 1 and becomes
// VK_RIGHT. Each column holds the four arrows once, so there is one match at most, and other keys
// come back as they are.
UINT TableDirectionOfKey(int angle, UINT key)
{
    const int column = AngleColumn(angle);
    for (int row = 0; row < 4; ++row)
        if (kKeys[row][column] == key)
            return kKeys[row][0];
    return key;
}

// Computes one step on 1-based columns and rows, then asks the grid which cell covers the place
// reached. The key must already be a logical direction. False means that there is no cell to go to
// or that the key does not walk; the caller then stays where it is. Shift reverses Tab and Enter
// and has no effect on the arrows.
bool WalkTableCell(const IVxTableGrid& grid, const VxTableCellPos& from, UINT key, bool shift, VxTableCellPos& to)
{
    int column = from.column, row = from.row;
    if (key == VK_LEFT || (key == VK_TAB && shift)) {
        column -= 1;
        // Shift+Tab wraps to the last column of the row above.
        if (key == VK_TAB && column < 1) {
            column = grid.Columns();
            row -= 1;
        }
    } else if (key == VK_RIGHT || key == VK_TAB) {
        // The step forward skips the whole span. From a cell at column 2 that spans 2, Right
        // reaches column 4; in a table of 3 columns Tab then goes on to column 1 of the next row,
        // while Right fails the range test below.
        column += from.columnSpan;
        // Tab wraps to the first column of the next row.
        if (key == VK_TAB && column > grid.Columns()) {
            column = 1;
            row += 1;
        }
    } else if (key == VK_UP || (key == VK_RETURN && shift)) {
        // One row up is enough even below a merged cell, since the lookup at the end finds the
        // cell that covers the place.
        row -= 1;
    } else if (key == VK_DOWN || key == VK_RETURN) {
        row += from.rowSpan;
    } else {
        return false;
    }
    // Arrows stop at the border. Tab in the last column of the last row ends here too, because its
    // wrapped row is beyond Rows(), and so does Shift+Tab in the first cell with row 0.
    if (column < 1 || row < 1 || column > grid.Columns() || row > grid.Rows())
        return false;
    return grid.FindCellCovering(column, row, to);
}

} // namespace vx

namespace {

// The table tool as the table's commands see it: the table in cell mode and its view's cell
// selection (anchor and end, widened to the cells that cover them).
class TableToolServices : public ITableTool {
public:
    // The point carries the column in x and the row in y. (0, 0) stands for no selection, which is
    // unambiguous because cells count from 1.
    CPoint GetAnchorCell() override
    {
        CSelectTable* sel = nullptr;
        CTableObj* table = Active(sel);
        return table ? table->DecodeCellId(sel->m_nAnchor) : CPoint(0, 0);
    }
    // Moves a cell selection that exists already: without one Active returns null and the call
    // does nothing. Positions outside the table are ignored as well.
    void SelectCell(int column, int row) override
    {
        CSelectTable* sel = nullptr;
        CTableObj* table = Active(sel);
        if (!table || column < 1 || row < 1 || column > table->m_columns || row > table->m_rows)
            return;
        sel->Select(table, table->MakeCellId(column, row));
    }
    // The list is emptied first, so a caller that gets FALSE also holds an empty list. It receives
    // pointers to objects that stay in their cells.
    BOOL CollectSelectedCellObjects(CVxObjList& list) override
    {
        list.RemoveAll();
        CSelectTable* sel = nullptr;
        CTableObj* table = Active(sel);
        if (!table)
            return FALSE;
        for (CTableCell* cell : Cells(table, sel))
            list.AddTail(cell->m_object);
        return !list.IsEmpty();
    }
    // Returns whether at least one cell gave up its object. The link states are updated once after
    // the loop, and not at all when nothing was deleted.
    BOOL DeleteSelectedCellObjects() override
    {
        CSelectTable* sel = nullptr;
        CTableObj* table = Active(sel);
        if (!table)
            return FALSE;
        bool any = false;
        // The call stands before any in the condition on purpose. The other way round, the first
        // success would short-circuit the rest and leave the later objects in their cells.
        for (CTableCell* cell : Cells(table, sel))
            any = cell->DeleteObject() || any;
        if (any && table->m_document && table->m_document->GetActivePage())
            table->m_document->UpdateLinkStates(&table->m_document->GetActivePage()->m_objects, FALSE);
        return any;
    }

private:
    // Finds the table in cell mode and the selection of the view that owns it. The result is null
    // without a table, an owner or a selection; sel may be set even then, so callers test the
    // table before they use sel.
    static CTableObj* Active(CSelectTable*& sel)
    {
        auto* table = DYNAMIC_DOWNCAST(CTableObj, vx::CellModeTable());
        sel = table ? vx::TableOwner(table) : nullptr;
        return sel && sel->HasSelection() ? table : nullptr;
    }
    // The cells with an object whose position lies in the range of anchor and end.
    static std::vector<CTableCell*> Cells(CTableObj* table, CSelectTable* sel)
    {
        std::vector<CTableCell*> out;
        const CPoint a = table->DecodeCellId(sel->m_nAnchor), b = table->DecodeCellId(sel->m_nEnd);
        // Anchor and end may lie in any order, so the corners are sorted: anchor (3, 2) and end
        // (1, 4) give columns 1 to 3 and rows 2 to 4. Unlike in an ordinary CRect, right and
        // bottom belong to the range, hence the <= tests below.
        const CRect range(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        for (POSITION pos = table->m_cells.GetHeadPosition(); pos;) {
            CTableCell* cell = table->m_cells.GetNext(pos);
            if (cell->m_object && cell->m_column >= range.left && cell->m_column <= range.right && cell->m_row >= range.top &&
                cell->m_row <= range.bottom)
                out.push_back(cell);
        }
        return out;
    }
};

// One instance, built on the first call and kept until the program ends, so the pointer that
// RegisterServices hands out stays valid.
TableToolServices& Services()
{
    static TableToolServices services;
    return services;
}

} // namespace

void CTableTool::RegisterServices() { vx::SetActiveTableTool(&Services()); }

// The state that ties press, move, release and keys together: 0 is idle, 1 a grid line being
// dragged, 2 an object being dragged out of its cell, 3 a range being selected, 4 a finished range
// that Shift+arrow can extend. It is static and therefore shared by all views.
int& CTableTool::CellGesture()
{
    static int gesture = 0;
    return gesture;
}

void CTableTool::OnCancel(CVxView* view)
{
    // The gesture and the cell target are cleared before the base class cancels, so no
    // half-finished drag carries over into the next press.
    CellGesture() = 0;
    view->SetCellTarget(nullptr, 0);
    CVxTool::OnCancel(view);
}

namespace {

// The walk's view of a table.
class TableGrid : public vx::IVxTableGrid {
public:
    // Keeps a plain pointer and owns nothing, so the table must outlive the adapter. OnKeyDown
    // builds it as a temporary for the length of one walk.
    explicit TableGrid(const CTableObj* table) : m_table(table) {}
    int Columns() const override { return m_table->m_columns; }
    int Rows() const override { return m_table->m_rows; }
    // Leaves out untouched when the table has no cell at the place. Otherwise out describes the
    // cell found, whose own column and row may differ from those asked for when it is merged.
    bool FindCellCovering(int column, int row, vx::VxTableCellPos& out) const override
    {
        const CTableCell* cell = m_table->FindCell(column, row, TRUE);
        if (!cell)
            return false;
        out = {cell->m_column, cell->m_row, cell->m_spanX, cell->m_spanY};
        return true;
    }

private:
    const CTableObj* m_table;
};

vx::VxTableCellPos PosOf(const CTableCell* cell) { return {cell->m_column, cell->m_row, cell->m_spanX, cell->m_spanY}; }

// The table in cell editing: the single selected table in view mode 2.
CTableObj* ActiveTable(CVxView* view)
{
    // Both conditions are needed: a table that is merely selected is not in cell editing. The
    // handlers below take null as the sign to leave the event to their base class.
    if (view->m_nHandleMode != 2 || view->m_selection.GetCount() != 1)
        return nullptr;
    return DYNAMIC_DOWNCAST(CTableObj, static_cast<CVxObj*>(view->m_selection.GetHead()));
}

// The high bit tells that the key is down. The low bit holds the toggle state and must not count.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The messages are posted, so the bars handle them after the current handler has finished its
// changes. Without frame services nothing is sent.
void NotifyCellBars()
{
    if (IVxFrameServices* frame = vx::FrameServices()) {
        frame->PostToPropertyBars(VXM_TEXT_STATUS, 0, 0);
        frame->PostToPropertyBars(VXM_FONT_STATUS, WPARAM(-1), 0);
        frame->PostToTextBoxBar(VXM_TEXT_STATUS, 0, 0);
    }
}

} // namespace

// Serves two situations. While the text tool is current, it moves the editing from one cell's text
// to the next. Otherwise it works on the table in cell mode, where a key moves the target cell,
// extends the range, deletes contents or starts typing.
void CTableTool::OnKeyDown(CVxView* view, UINT key, UINT repeat, UINT keyFlags)
{
    const bool shift = KeyDown(VK_SHIFT);
    // A text edited in a cell passed Tab or an arrow on: the next or previous cell.
    if (vx::CurrentTool() == VX_TOOL_TEXT) {
        CVxObj* text = view->m_selectText.m_pTextObj;
        auto* table = DYNAMIC_DOWNCAST(CTableObj, view->m_selectText.m_pTable);
        const CTableCell* cell = table && text ? table->GetCellOfObject(text) : nullptr;
        if (!cell)
            return;
        UINT logical = 0;
        if (key == VK_LEFT || key == VK_RIGHT)
            logical = key;
        else if (key == VK_TAB)
            logical = VK_TAB;
        else
            return;
        vx::VxTableCellPos to;
        // Shift counts with Tab alone here, so Shift+Left walks like Left. At the end of the table
        // the walk fails and the text stays in editing.
        if (!vx::WalkTableCell(TableGrid(table), PosOf(cell), logical, shift && key == VK_TAB, to))
            return;
        const int id = table->MakeCellId(to.column, to.row);
        // The table's current cell text is taken if it lies in the target cell, otherwise the
        // object stored there if it is a text. For a cell with neither, the table is selected and
        // switched to cell mode, so that the walk can go on from there.
        if (CTextObj* next = table->GetCurrentCellTextObj(FALSE); next && table->GetCellIdByPos(next) == id) {
            next->StartInPlaceEdit(view);
        } else if (CVxObj* obj = table->GetCellObjectById(id); obj && obj->IsKindOf(RUNTIME_CLASS(CTextObj))) {
            static_cast<CTextObj*>(obj)->StartInPlaceEdit(view);
        } else {
            view->Select(table, FALSE);
            view->SendMessage(WM_COMMAND, VX_ID_TABLE_CELL_MODE, 0);
        }
        view->SetCellTarget(table, id);
        table->Invalidate(view);
        return;
    }
    CTableObj* table = ActiveTable(view);
    if (!table) {
        CVxTool::OnKeyDown(view, key, repeat, keyFlags);
        return;
    }
    // The four arrow codes are consecutive, from VK_LEFT over VK_UP and VK_RIGHT to VK_DOWN, so a
    // range test covers them.
    const bool arrow = key >= VK_LEFT && key <= VK_DOWN;
    int reference = view->m_nHandleCell;
    if (shift && arrow) {
        // The first Shift+arrow starts the range at the current cell. Later ones find the gesture
        // at 4 and walk on from the range's end, so two presses of Shift+Right widen the range by
        // two steps instead of measuring twice from the same cell.
        if (CellGesture() == 0) {
            CellGesture() = 3;
            view->m_selectTable.SetEnd(view->m_nHandleCell);
        }
        reference = view->m_selectTable.m_nEnd;
    }
    const CPoint at = table->DecodeCellId(reference);
    // (0, 0) means that the reference names no cell, so the key is left to the base tool.
    if (at == CPoint(0, 0)) {
        CVxTool::OnKeyDown(view, key, repeat, keyFlags);
        return;
    }
    CTableCell* cell = table->FindCell(at.x, at.y, TRUE);
    if (!cell)
        return;
    CVxDoc* doc = view->GetVxDoc();
    if (key == VK_DELETE) {
        // The undo record is taken before the contents go, since it has to hold the table as it
        // was.
        if (doc)
            doc->RecordUndo(table, VX_UNDO_CHANGED, VX_ACTION_CHANGE_OBJECT);
        table->DeleteSelectedCellContents();
        table->Invalidate(view);
        return;
    }
    UINT logical = 0;
    // Arrows follow what the user sees: on a table turned by 90 degrees the Down key becomes the
    // logical Right. Tab and Enter already name logical steps and need no translation.
    if (arrow)
        logical = vx::TableDirectionOfKey(table->m_angle, key);
    else if (key == VK_TAB || key == VK_RETURN)
        logical = key;
    if (!logical) {
        // A character starts the text of the cell the view is on; its WM_CHAR follows to the
        // text tool.
        if (key >= 0x30 && key <= 0x5A) {
            if (CTextObj* text = cell->GetTextObj(TRUE); text && !(text->m_lock & VX_LOCK_TEXT) && !(text->m_linkStatus & 1)) {
                view->Select(nullptr, FALSE);
                text->StartInPlaceEdit(view);
                if (CVxTool* tool = FindTool(VX_TOOL_TEXT))
                    tool->OnKeyDown(view, key, repeat, keyFlags);
            }
        }
        return;
    }
    vx::VxTableCellPos to;
    if (!vx::WalkTableCell(TableGrid(table), PosOf(cell), logical, shift, to))
        return;
    const int id = table->MakeCellId(to.column, to.row);
    if (shift && arrow) {
        // Shift and an arrow extend the range.
        CellGesture() = 4;
        // The anchor stays where it is and just the end moves, so going back towards the anchor
        // narrows the range again.
        view->m_selectTable.SetEnd(id);
        view->Invalidate(FALSE);
        return;
    }
    // A step without Shift gives up the range: the gesture returns to idle and the new cell
    // becomes the target.
    CellGesture() = 0;
    view->SetCellTarget(table, id);
    table->Invalidate(view);
    NotifyCellBars();
}

// Returns FALSE without touching the view when the object is not a text that may be edited. On
// success the table is no longer the view's selection, so a caller should stop working in cell
// mode; OnLButtonUp returns at once for this reason.
BOOL CTableTool::StartCellTextEdit(CVxView* view, CVxObj* obj)
{
    auto* text = DYNAMIC_DOWNCAST(CTextObj, obj);
    if (!text || (text->m_lock & VX_LOCK_TEXT) || (text->m_linkStatus & 1))
        return FALSE;
    view->Select(nullptr, FALSE);
    return text->StartInPlaceEdit(view);
}

namespace {

// The table's hit code at a document point: 0 unless the table's rectangle touches it.
int TableHit(CTableObj* table, CVxView* view, CPoint q)
{
    // Works on a normalized copy, because PtInRect finds nothing in a reversed rectangle. PtInRect
    // also leaves out the right and bottom edges, so both grow by 1: with a right edge of 100, a
    // point at x = 100 still hits the outer grid line.
    CRect r(table->m_rect);
    r.NormalizeRect();
    r.InflateRect(0, 0, 1, 1);
    return r.PtInRect(q) ? table->HitTest(q, view, 2) : 0;
}

// For a cell the hit code is also the cell's id, which is why the handlers pass it straight to
// SetEnd, SetCellTarget and GetCellObjectById. Test with this function before using a code that
// way.
bool IsCellHit(const CTableObj* table, int code) { return table->GetHitKind(code) == VX_TABLE_HIT_CELL; }

// A press or hover near the edge of a cell that holds a movable object: that object can be
// dragged out of its cell. Deep inside a cell the press selects the cell.
bool IsCellObjectEdge(const CTableObj* table, CPoint q)
{
    // OnLButtonDown and OnSetCursor both ask this question, so the move cursor appears where a
    // press would really drag the object.
    CVxObj* obj = table->ObjectFromPoint(q.x, q.y, 1);
    return obj && !(obj->m_lock & VX_LOCK_MOVE) && !table->CellFromPoint(q.x, q.y, 2);
}

CPoint DocPoint(CVxView* view, CPoint client)
{
    CPoint q = client;
    view->ClientToDocPoint(q);
    return q;
}

} // namespace

// Sorts the press by what lies under it and notes the kind in CellGesture, which OnMouseMove and
// OnLButtonUp rely on. The order is outside, grid line, other parts, inside of a cell, edge of a
// cell's object.
void CTableTool::OnLButtonDown(CVxView* view, UINT flags, CPoint point)
{
    CTableObj* table = ActiveTable(view);
    if (!table) {
        CSelectTool::OnLButtonDown(view, flags, point);
        return;
    }
    VxToolState& s = State();
    const CPoint q = DocPoint(view, point);
    const int h = TableHit(table, view, q);
    if (h == 0) {
        // Outside the table: back to selecting, nothing else.
        view->SendMessage(WM_COMMAND, VX_ID_TOOL_SELECT_UNLOCK, 0);
        return;
    }
    // The select tool carries out grid-line drags. Gesture 1 has no case of its own on release and
    // ends in the default branch there.
    if (table->IsGridLineHit(h)) {
        CellGesture() = 1;
        CSelectTool::OnLButtonDown(view, flags, point);
        return;
    }
    if (!IsCellHit(table, h))
        return;
    if (!IsCellObjectEdge(table, q)) {
        // Selecting cells goes past CSelectTool straight to CVxTool, with the select mode cleared.
        // Shift keeps the anchor and moves the end; a plain press makes the cell the new target
        // and the table's current cell.
        CellGesture() = 3;
        s.selectMode = SelectMode::None;
        if (flags & MK_SHIFT) {
            view->m_selectTable.SetEnd(h);
            view->Invalidate(FALSE);
        } else {
            s.dragHandle = h;
            view->SetCellTarget(table, h);
            table->m_currentCellId = h;
            table->Invalidate(view);
            NotifyCellBars();
        }
        CVxTool::OnLButtonDown(view, flags, point);
        return;
    }
    CellGesture() = 2;
    // The handle remembers the source cell. DrawFeedback takes the outline from it and OnLButtonUp
    // takes the object out of it.
    s.dragHandle = h;
    CSelectTool::OnLButtonDown(view, flags, point);
}

void CTableTool::OnMouseMove(CVxView* view, UINT flags, CPoint point)
{
    CTableObj* table = ActiveTable(view);
    if (table && CellGesture() == 3 && HasCapture(view)) {
        // Dragging over the cells widens the range from the anchor.
        const int h = TableHit(table, view, DocPoint(view, point));
        // Over anything but a cell the range keeps its last end, and a move within the same cell
        // causes no repaint.
        if (IsCellHit(table, h) && h != view->m_selectTable.m_nEnd) {
            view->m_selectTable.SetEnd(h);
            view->Invalidate(FALSE);
        }
        return;
    }
    CSelectTool::OnMouseMove(view, flags, point);
}

void CTableTool::DrawFeedback(CVxView* view, int x, int y)
{
    CTableObj* table = ActiveTable(view);
    VxToolState& s = State();
    if (!table || table->IsGridLineHit(s.dragHandle)) {
        CSelectTool::DrawFeedback(view, x, y);
        return;
    }
    // The outline of the cell's object where it would land.
    CVxObj* obj = IsCellHit(table, s.dragHandle) ? table->GetCellObjectById(s.dragHandle) : nullptr;
    if (!obj)
        return;
    CFeedbackDC dc(view);
    dc.SelectShapePen();
    CRect r(obj->m_rect);
    // The outline shifts by the way from the press. Pressed at (100, 50) and now at (130, 40), it
    // moves 30 to the right and 10 up.
    r.OffsetRect(x - s.downPoint.x, y - s.downPoint.y);
    obj->DrawShape(&dc, r);
}

// Finishes what OnLButtonDown noted in CellGesture. The table is repainted at the end, except when
// a click has opened a cell's text.
void CTableTool::OnLButtonUp(CVxView* view, UINT flags, CPoint point)
{
    CTableObj* table = ActiveTable(view);
    if (!table) {
        CSelectTool::OnLButtonUp(view, flags, point);
        return;
    }
    VxToolState& s = State();
    CVxDoc* doc = view->GetVxDoc();
    const CPoint q = DocPoint(view, point);
    switch (CellGesture()) {
    case 3: {
        CVxTool::OnLButtonUp(view, flags, point);
        CSelectTable& sel = view->m_selectTable;
        // A click on a single cell types into its text.
        if (IsClick(point, s.downPointClient) && sel.m_nAnchor == sel.m_nEnd &&
            StartCellTextEdit(view, table->GetCellObjectById(sel.m_nAnchor)))
            return;
        CellGesture() = 4;
        break;
    }
    case 2: {
        const int target = TableHit(table, view, q);
        // Released away from the cells, the object is left to the select tool, and the view then
        // goes back to selecting.
        if (!IsCellHit(table, target)) {
            CellGesture() = 0;
            CSelectTool::OnLButtonUp(view, flags, point);
            view->SendMessage(WM_COMMAND, VX_ID_TOOL_SELECT_UNLOCK, 0);
            break;
        }
        DrawFeedback(view, s.lastPoint.x, s.lastPoint.y);
        CVxTool::OnLButtonUp(view, flags, point);
        CellGesture() = 0;
        s.selectMode = SelectMode::None;
        const CTableCell* to = table->GetCellByIndex(target);
        // An occupied cell (the object's own included) takes nothing.
        if (!doc || !to || to->m_object || !table->GetCellObjectById(s.dragHandle))
            break;
        // Recorded after the checks, so a refused drop leaves no undo step, and before the object
        // is taken out, so the step holds the old arrangement.
        doc->RecordUndo(table, VX_UNDO_CHANGED, VX_ACTION_CHANGE_OBJECT);
        table->Invalidate(view);
        // From here until the drop succeeds no cell owns the object. If the target does not take
        // it, it has to be deleted here.
        CVxObj* obj = table->TakeCellObject(s.dragHandle);
        if (obj && !table->DropObjectIntoCell(q, view, obj, FALSE))
            delete obj;
        view->SetCellTarget(table, target);
        table->m_currentCellId = target;
        doc->SetModifiedFlag(TRUE);
        break;
    }
    default:
        CellGesture() = 0;
        CSelectTool::OnLButtonUp(view, flags, point);
        break;
    }
    table->Invalidate(view);
}

void CTableTool::OnLButtonDblClk(CVxView* view, UINT flags, CPoint point)
{
    if (ActiveTable(view) && view->m_selectTable.HasSelection())
        view->m_selectTable.m_reserved = 1;
    CSelectTool::OnLButtonDblClk(view, flags, point);
}

// Unlike the mouse handlers, this asks just for a single selected table and not for cell mode.
// Command 702 opens the dialog of the CVxObj base and 703 the table's own; any other command goes
// to the object in the current cell or, if there is none, to the table properties.
void CTableTool::OnProperties(CVxView* view, UINT command)
{
    CVxDoc* doc = view->GetVxDoc();
    auto* table = view->m_selection.GetCount() == 1 ? DYNAMIC_DOWNCAST(CTableObj, static_cast<CVxObj*>(view->m_selection.GetHead())) : nullptr;
    if (!doc || !table) {
        CSelectTool::OnProperties(view, command);
        return;
    }
    // The dialogs change the object directly, so the undo step is recorded before they open and
    // discarded below if nothing was changed.
    doc->RecordUndo(table, VX_UNDO_CHANGED, VX_ACTION_CHANGE_OBJECT);
    BOOL changed = FALSE;
    if (command == 702) {
        changed = table->CVxObj::EditProperties();
    } else if (command == 703) {
        changed = table->EditProperties();
    } else if (CVxObj* obj = table->GetCellObjectById(view->m_nHandleCell)) {
        changed = obj->EditProperties();
        // A changed object in a cell can affect the table around it, so the table recalculates
        // before it is repainted.
        if (changed)
            table->QueryState(VxQuery::Recalc);
    } else {
        changed = table->EditTableProperties();
    }
    if (changed) {
        doc->SetModifiedFlag(TRUE);
        table->Invalidate(view);
    } else {
        doc->DiscardUndoSteps(VX_ACTION_CHANGE_OBJECT);
    }
}

int CTableTool::OnSetCursor(CVxView* view, UINT flags, CPoint client, CPoint point)
{
    CTableObj* table = ActiveTable(view);
    // The hit test takes the point in document units, not the client one. Grid lines are left to
    // the select tool, and the object edge is tested before the cell because it is the narrower
    // case.
    if (table && !table->IsGridLineHit(TableHit(table, view, point))) {
        int id = 0;
        if (IsCellObjectEdge(table, point))
            id = VX_CURSOR_MOVE;
        else if (table->CellFromPoint(point.x, point.y, 1))
            id = VX_CURSOR_TABLE;
        if (id) {
            ShowCursor(id);
            return id;
        }
    }
    return CSelectTool::OnSetCursor(view, flags, client, point);
}
