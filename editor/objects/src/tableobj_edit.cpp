// The table's commands, cell objects in and out, CSV paste and export, the cell fill pages,
// state answers and the operations handed on to the cell objects.
#include "vx/objects/tableobj.h"

#include "vx/document/csvreader.h"
#include "vx/objects/tabledlg.h"
#include "vx/document/drawdlg.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/pagerecords.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/menu.h"
#include "vx/ui/wnd.h"

#include <algorithm>
#include <vector>

namespace {

// Hit tests and emptiness checks need left <= right and top <= bottom, and a stored rectangle may
// be flipped, so it is straightened in a copy and the caller's rectangle stays as it was.
CRect Norm(const RECT& r)
{
    CRect n(r);
    n.NormalizeRect();
    return n;
}

// The upper limit for both rows and columns. IsCommandEnabled holds inserts to it and FillFromCsv
// cuts a new table down to it, so the two must go on sharing this constant.
constexpr int kMaxLines = 100;

// A replaceable hook, so that SetLineSize can get its value without the built-in dialog. It is
// shared by the tables of the whole process.
vx::TableCellSizeDialog g_sizeDialog = VxRunTableCellSizeDialog;

// Clears the link state of every object in a table's cells (a dropped or pasted table).
void ClearCellLinks(CVxObj* obj)
{
    // An object that is not a table falls through here untouched and keeps its own link state.
    if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj))
        for (POSITION pos = table->m_cells.GetHeadPosition(); pos;)
            if (CVxObj* inner = table->m_cells.GetNext(pos)->m_object)
                inner->ClearLink();
}

} // namespace

void vx::SetTableCellSizeDialog(TableCellSizeDialog dialog) { g_sizeDialog = dialog; }

// A negative result means that no size was chosen. A null hook gives -1 too, so SetLineSize then
// leaves the table alone.
int vx::RunTableCellSizeDialog(BOOL height, int minimum, int maximum, int value)
{
    return g_sizeDialog ? g_sizeDialog(height, minimum, maximum, value) : -1;
}

// ---- cell objects in and out ----------------------------------------------------------------

void CTableObj::SelectCell(CVxView* view, int column, int row)
{
    ITableView* link = vx::ResolveTableView(view);
    // With a view at hand the table itself must be selected before one of its cells can be.
    // Nothing is sent when tool 10 is already current.
    if (link && link->GetCurrentTool() != 10) {
        if (!link->IsSelected(this))
            link->SelectObject(this);
        link->SendCommand(822);
    }
    // The view, when there is one, sets the cell selection through its own call. Without one the
    // selection object is set directly, with the same id as start and end, which makes a one-cell
    // range.
    const int id = MakeCellId(column, row);
    if (link)
        link->SelectTableCell(this, id);
    else if (m_cellSelection)
        m_cellSelection->SetCells(id, id);
    // A null view leaves the last known one in place, because CopyCellObjects and
    // PasteIntoCurrentCell reach the clipboard through m_editView.
    if (view)
        m_editView = view;
    m_currentCellId = id;
    Invalidate(nullptr);
}

// Replaces whatever the current cell holds. With clone set the caller keeps obj and the cell gets
// a copy; otherwise the cell takes obj itself. On FALSE nothing was attached and obj is still the
// caller's.
BOOL CTableObj::SetCellObject(CVxObj* obj, CVxView* view, BOOL clone)
{
    if (!obj)
        return FALSE;
    CTableCell* cell = GetCurrentCell();
    if (!cell)
        return FALSE;
    obj->SetDocument(m_document);
    // The old content goes before obj is cloned or attached, so obj must not be the object already
    // sitting in this cell.
    cell->DeleteObject();
    CVxObj* placed = clone ? obj->Clone() : obj;
    cell->AttachObject(placed);
    FitCellObjects(0);
    // Text editing starts on the placed object, not on obj, since with clone set those are two
    // different objects.
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, placed); text && view)
        if (ITableView* link = vx::ResolveTableView(view))
            link->BeginTextEdit(text);
    UpdateLayout(0);
    Invalidate(nullptr);
    return TRUE;
}

// A point outside the cells gives FALSE just as an occupied cell does, so FALSE alone does not
// mean that something is there.
BOOL CTableObj::IsCellEmptyAtPoint(CPoint point, CVxView* view)
{
    const CTableCell* cell = GetCellByIndex(HitTest(point, view, 2));
    return cell && !cell->m_object;
}

// Unlike SetCellObject this never replaces: an occupied cell refuses the drop. The target comes
// from the point, not from the current cell, and on FALSE the caller still holds obj.
BOOL CTableObj::DropObjectIntoCell(CPoint point, CVxView* view, CVxObj* obj, BOOL clone)
{
    if (!obj)
        return FALSE;
    CTableCell* cell = GetCellByIndex(HitTest(point, view, 2));
    if (!cell || cell->m_object)
        return FALSE;
    CVxObj* placed = clone ? obj->Clone() : obj;
    // Links are cleared on the object that is placed, so with clone set the caller's original
    // keeps its links.
    ClearCellLinks(placed);
    cell->AttachObject(placed);
    UpdateLayout(0);
    FitCellObjects(0);
    return TRUE;
}

// Hands out a clone and then deletes the original, unless ctrl is set, in which case the cell
// keeps it and the call works as a copy. The caller must take charge of the returned object; null
// means there was no cell or no content.
CVxObj* CTableObj::TakeCellObject(int id, BOOL ctrl)
{
    CTableCell* cell = GetCellByIndex(id);
    if (!cell || !cell->m_object)
        return nullptr;
    CVxObj* copy = cell->m_object->Clone();
    // The clone must not go on pointing at a parent group it has left.
    copy->m_parentGroup = nullptr;
    if (!ctrl)
        cell->DeleteObject();
    // Applies only to text in VX_FREE mode; other text keeps the frame it had in the cell.
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, copy); text && text->m_control == VX_FREE)
        text->FreeFrameFromText();
    return copy;
}

// ---- CSV ------------------------------------------------------------------------------------

BOOL CTableObj::ExportCsv(LPCTSTR path, int)
{
    // One string for each grid position, row after row. Positions without a text object, such as
    // those holding a picture or covered by a merged cell, stay empty, so the columns of the file
    // still line up.
    std::vector<CString> grid(size_t(m_columns) * size_t(m_rows));
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        const CTableCell* c = m_cells.GetNext(pos);
        auto* text = DYNAMIC_DOWNCAST(CTextObj, c->m_object);
        if (!text || c->m_column < 1 || c->m_row < 1 || c->m_column > m_columns || c->m_row > m_rows)
            continue;
        CString value;
        text->GetText(value);
        // Cells count from 1 and the vector from 0: in a table of 3 columns, column 2 of row 3
        // lands at (3 - 1) * 3 + (2 - 1) = 7.
        grid[size_t(c->m_row - 1) * size_t(m_columns) + size_t(c->m_column - 1)] = value;
    }
    CCsvFile csv;
    csv.SetCells(m_rows, m_columns, std::move(grid));
    return csv.WriteToFile(path);
}

BOOL CTableObj::PasteCsv(const COleDataObject* data)
{
    CCsvFile csv;
    if (!csv.ReadFromDataObject(data))
        return FALSE;
    return FillFromCsv(csv);
}

BOOL CTableObj::PasteCsvText(const char* text, size_t size)
{
    CCsvFile csv;
    csv.ReadFromText(text, size);
    return FillFromCsv(csv);
}

// Both CSV paths end here. In a document the data is laid over the existing grid from the current
// cell on, and the table does not grow: fields that fall outside it are dropped. Data without rows
// or columns gives FALSE before anything is touched.
BOOL CTableObj::FillFromCsv(const CCsvFile& csv)
{
    const int C = csv.GetColumnCount(), R = csv.GetRowCount();
    if (C < 1 || R < 1)
        return FALSE;
    // Stays at the top left cell when the table is new or has no current cell.
    CPoint origin(1, 1);
    if (m_document) {
        if (const CTableCell* cell = GetCurrentCell())
            origin = CPoint(cell->m_column, cell->m_row);
    } else {
        // A table made from the clipboard takes the data's shape.
        CRect r = Norm(m_rect);
        // A new table may come without a frame. It needs a real size before the grid is built,
        // since the lines are later scaled to that rectangle.
        if (r.IsRectEmpty())
            m_rect = RECT{r.left, r.top, r.left + 720, r.top + 720};
        // The counts must be set before InitGrid, which is given m_columns and m_rows.
        SetGridSize(std::min(C, kMaxLines), std::min(R, kMaxLines));
        SaveStyleToPanel(0x80000000u, 0, nullptr);
        InitGrid(1, m_columns, m_rows);
        NormalizeCells();
    }
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        // The cell's place within the data. With the origin at column 2, row 3, the cell at column
        // 4, row 3 gives dx = 2, dy = 0 and reads field (0, 2); if the data has only two columns,
        // that cell is skipped and keeps its content.
        const int dx = c->m_column - origin.x, dy = c->m_row - origin.y;
        if (dx < 0 || dy < 0 || dx >= C || dy >= R)
            continue;
        // The old content goes even when the field is empty, so an empty field clears its cell.
        c->DeleteObject();
        const CString field = csv.GetCell(dy, dx);
        if (field.IsEmpty())
            continue;
        if (CTextObj* text = c->CreateTextObj(FALSE, TRUE))
            text->SetText(field);
    }
    // The grid is first brought to the current frame, then sized to the new text, then the frame
    // follows the grid, and last the objects are fitted to the final cells. Each step works on the
    // result of the one before.
    ScaleGridToRect();
    AutoSize(1);
    FitRectToGrid();
    FitCellObjects(1);
    return TRUE;
}

// ---- cell fill ------------------------------------------------------------------------------

void CTableObj::CollectSelectedCells(CArray<CTableCell*, CTableCell*>& out)
{
    // The output is emptied first, so a missing selection yields an empty array and not leftovers.
    // A merged cell counts by its top left position: it is taken only when that lies in the range.
    out.RemoveAll();
    RECT range{};
    if (!m_cellSelection || !m_cellSelection->GetSelectionRect(range))
        return;
    const CRect r(range);
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        if (r.PtInRect(CPoint(c->m_column, c->m_row)))
            out.Add(c);
    }
}

// Returns the brush of the first selected cell. The two flags tell whether the others agree with
// it in pattern and in texture; a FALSE flag means the returned brush does not speak for the whole
// selection.
LOGBRUSH CTableObj::GetCommonCellBrush(BOOL& patternValid, BOOL& textureValid)
{
    patternValid = textureValid = TRUE;
    CArray<CTableCell*, CTableCell*> cells;
    CollectSelectedCells(cells);
    auto brushOf = [](const CTableCell* c) {
        // The hatch field carries the cell's pattern id. The code that applies a brush casts it
        // back to int, so both directions must change together.
        return LOGBRUSH{c->m_brushStyle, c->m_brushColor, ULONG_PTR(c->m_patternId)};
    };
    // Without selected cells there is nothing to disagree, so both flags are still TRUE.
    if (cells.IsEmpty())
        return LOGBRUSH{1, 0, 0};
    const LOGBRUSH first = brushOf(cells[0]);
    for (INT_PTR i = 1; i < cells.GetSize(); ++i) {
        const LOGBRUSH b = brushOf(cells[i]);
        if (!SamePatternBrush(first, b))
            patternValid = FALSE;
        if (!SameTextureBrush(first, b))
            textureValid = FALSE;
    }
    return first;
}

// Reads or writes the fill of the selected cells, depending on apply. Writing is refused while
// either flag is FALSE, since a mixed selection would otherwise be flattened to the brush of its
// first cell.
BOOL CTableObj::ExchangeSelectedCellProps(LOGBRUSH& brush, BOOL& patternValid, BOOL& textureValid, BOOL apply)
{
    if (!apply) {
        brush = GetCommonCellBrush(patternValid, textureValid);
        return TRUE;
    }
    if (!m_cellSelection || !patternValid || !textureValid)
        return FALSE;
    CArray<CTableCell*, CTableCell*> cells;
    CollectSelectedCells(cells);
    if (cells.IsEmpty())
        return FALSE;
    // The latch is armed and the undo step recorded before the first cell changes, so that the
    // step holds the old fills. The empty-selection test comes earlier and so leaves no idle step
    // behind.
    if (m_document)
        m_document->ArmUndoLatch();
    RecordUndoStep();
    for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
        cells[i]->m_brushStyle = brush.lbStyle;
        cells[i]->m_brushColor = brush.lbColor;
        cells[i]->m_patternId = int(brush.lbHatch);
    }
    Invalidate(nullptr);
    return TRUE;
}

void CTableObj::InitDrawPage(CDrawDlg* page, BOOL apply)
{
    // Outside cell editing the page belongs to the table as a whole, and the base class handles
    // it.
    if (!m_editingCells || !page) {
        CVxObj::InitDrawPage(page, apply);
        return;
    }
    if (!apply) {
        CVxObj::InitDrawPage(page, FALSE);
        // The base class fills the page first. The brush is then overwritten with that of the
        // cells, and the pen, raster operation and arrow controls are switched off, as only the
        // fill is applied to cells.
        page->m_brush = GetCommonCellBrush(page->m_patternValid, page->m_textureValid);
        page->m_enablePen = page->m_enableRop = page->m_enableArrows = FALSE;
        page->m_mediaSwitches = 0;
        return;
    }
    // An untouched page or a still mixed brush writes nothing, so confirming the sheet does not
    // level out differing cells.
    if (!page->IsModified() || !m_cellSelection || !page->m_patternValid || !page->m_textureValid)
        return;
    CArray<CTableCell*, CTableCell*> cells;
    CollectSelectedCells(cells);
    for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
        cells[i]->m_brushStyle = page->m_brush.lbStyle;
        cells[i]->m_brushColor = page->m_brush.lbColor;
        cells[i]->m_patternId = int(page->m_brush.lbHatch);
    }
}

void CTableObj::InitColorPage(CColorPage* page, BOOL apply)
{
    if (!m_editingCells || !page) {
        CVxObj::InitColorPage(page, apply);
        return;
    }
    if (!apply) {
        CVxObj::InitColorPage(page, FALSE);
        // The page shows the colours of the current cell alone and has no mixed state. Applying a
        // change then gives both colours to the whole selection, even if only one was edited.
        if (const CTableCell* c = GetCurrentCell()) {
            page->brush = c->m_brushColor;
            page->back = c->m_backColor;
        }
        page->penOn = FALSE;
        return;
    }
    if (!page->changed)
        return;
    CArray<CTableCell*, CTableCell*> cells;
    CollectSelectedCells(cells);
    for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
        cells[i]->m_brushColor = page->brush;
        cells[i]->m_backColor = page->back;
    }
}

// ---- commands -------------------------------------------------------------------------------

BOOL CTableObj::GetCommandRange(CRect& range)
{
    RECT r{};
    if (!m_cellSelection || !GetCurrentCell() || !m_cellSelection->GetSelectionRect(r))
        return FALSE;
    range = r;
    return !range.IsRectEmpty();
}

// The one place that decides what is allowed, for menu state and for execution alike. An unknown
// id is disabled.
BOOL CTableObj::IsCommandEnabled(UINT id)
{
    CRect range;
    const BOOL selected = GetCommandRange(range);
    auto anyObject = [&] {
        if (!selected)
            return false;
        for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
            const CTableCell* c = m_cells.GetNext(pos);
            if (c->m_object && range.PtInRect(CPoint(c->m_column, c->m_row)))
                return true;
        }
        return false;
    };
    switch (id) {
    // As many lines are inserted as are selected, and the total may reach the limit but not pass
    // it: with 98 rows, two selected rows are accepted and three are refused.
    case ID_TABLE_INSERT_ROWS: return selected && range.Height() >= 1 && m_rows + range.Height() <= kMaxLines;
    case ID_TABLE_INSERT_COLUMNS: return selected && range.Width() >= 1 && m_columns + range.Width() <= kMaxLines;
    // Strictly less, so that at least one row is left. The same holds for columns.
    case ID_TABLE_DELETE_ROWS: return selected && range.Height() >= 1 && range.Height() < m_rows;
    case ID_TABLE_DELETE_COLUMNS: return selected && range.Width() >= 1 && range.Width() < m_columns;
    case ID_TABLE_EQUAL_ROWS: return selected && range.Height() > 1;
    case ID_TABLE_EQUAL_COLUMNS: return selected && range.Width() > 1;
    case ID_TABLE_MERGE: return selected && m_cellSelection->CountCellsInRange() > 1;
    case ID_TABLE_SPLIT:
        if (!selected)
            return FALSE;
        for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
            const CTableCell* c = m_cells.GetNext(pos);
            if ((c->m_spanX != 1 || c->m_spanY != 1) && range.PtInRect(CPoint(c->m_column, c->m_row)))
                return TRUE;
        }
        return FALSE;
    case ID_TABLE_CELL_WIDTH:
    case ID_TABLE_CELL_HEIGHT: return selected;
    case ID_TABLE_CUT:
    case ID_TABLE_COPY:
    case ID_TABLE_CLEAR: return anyObject();
    // Looks only at the target cell, not at the clipboard, so the command may be enabled and still
    // find nothing to paste.
    case ID_TABLE_PASTE: return GetCurrentCell() != nullptr;
    default: return FALSE;
    }
}

void CTableObj::OnUpdateCommand(CCmdUI* cmd)
{
    if (cmd)
        cmd->Enable(IsCommandEnabled(cmd->m_nID));
}

BOOL CTableObj::OnCommand(UINT id)
{
    // The command counts as handled even when ExecuteCommand declined it.
    ExecuteCommand(id);
    return TRUE;
}

void CTableObj::ExecuteCommand(UINT id)
{
    // Checked again here because a command can arrive without its menu state having been asked
    // for. The editing methods rely on these limits, DeleteLines for one on a line being left
    // over.
    if (!IsCommandEnabled(id))
        return;
    switch (id) {
    case ID_TABLE_INSERT_ROWS: InsertLines(TRUE); break;
    case ID_TABLE_INSERT_COLUMNS: InsertLines(FALSE); break;
    case ID_TABLE_DELETE_ROWS: DeleteLines(TRUE); break;
    case ID_TABLE_DELETE_COLUMNS: DeleteLines(FALSE); break;
    case ID_TABLE_EQUAL_ROWS: EqualizeLines(TRUE); break;
    case ID_TABLE_EQUAL_COLUMNS: EqualizeLines(FALSE); break;
    case ID_TABLE_MERGE: MergeCells(); break;
    case ID_TABLE_SPLIT: SplitCells(); break;
    case ID_TABLE_CELL_WIDTH: SetLineSize(FALSE); break;
    case ID_TABLE_CELL_HEIGHT: SetLineSize(TRUE); break;
    case ID_TABLE_CUT: CopyCellObjects(TRUE); break;
    case ID_TABLE_COPY: CopyCellObjects(FALSE); break;
    case ID_TABLE_PASTE: PasteIntoCurrentCell(); break;
    case ID_TABLE_CLEAR: DeleteSelectedCellContents(); break;
    default: break;
    }
}

// Inserts as many lines as are selected, in front of the selection. Grid entry i is the far edge
// of line i and entry 0 the near edge of the table, so line i has the size g[i] - g[i - 1].
void CTableObj::InsertLines(BOOL rows)
{
    CRect range;
    if (!GetCommandRange(range))
        return;
    const CPoint anchor = DecodeCellId(m_cellSelection->GetAnchorId());
    RecordUndoStep();
    Invalidate(nullptr);
    // The frame is saved before the grid changes it; EndLineChange gives it back to a table of
    // kept size.
    const RECT kept = m_rect;
    ScaleGridToRect();
    CTableGrid& g = rows ? m_rowGrid : m_columnGrid;
    const int n = rows ? range.Height() : range.Width();
    const int at = rows ? range.top : range.left;
    const int model = rows ? anchor.y : anchor.x;
    // New lines take the size of the anchor's line, read before the insertion moves the indexes.
    const int size = g[model] - g[model - 1];
    // With edges 0, 100, 250, inserting two lines at 2 with size 150 adds the edges 250 and 400.
    // The loop after this moves the old edge 250 on by 300 to 550, so the old second line keeps
    // its 150.
    for (int k = 0; k < n; ++k)
        g.InsertAt(at + k, g[at - 1] + (k + 1) * size);
    for (INT_PTR i = at + n; i < g.GetSize(); ++i)
        g[i] += n * size;
    (rows ? m_rows : m_columns) += n;
    FitRectToGrid();
    for (POSITION pos = m_cells.GetTailPosition(); pos;) {
        CTableCell* c = m_cells.GetPrev(pos);
        int& line = rows ? c->m_row : c->m_column;
        if (line >= at)
            line += n;
    }
    EndLineChange(anchor, kept);
}

// Removes the selected lines and closes the gap. Cells that start before them and reach in are
// shortened, later ones move up, and those that start inside are deleted with their content.
void CTableObj::DeleteLines(BOOL rows)
{
    CRect range;
    if (!GetCommandRange(range))
        return;
    CPoint anchor = DecodeCellId(m_cellSelection->GetAnchorId());
    RecordUndoStep();
    Invalidate(nullptr);
    const RECT kept = m_rect;
    ScaleGridToRect();
    CTableGrid& g = rows ? m_rowGrid : m_columnGrid;
    const int n = rows ? range.Height() : range.Width();
    const int at = rows ? range.top : range.left;
    const int d = g[at + n - 1] - g[at - 1];
    g.RemoveAt(at, n);
    for (INT_PTR i = at; i < g.GetSize(); ++i)
        g[i] -= d;
    (rows ? m_rows : m_columns) -= n;
    FitRectToGrid();
    for (POSITION pos = m_cells.GetTailPosition(); pos;) {
        // GetPrev moves pos on before the cell is judged, so the cell's own position must be kept
        // for RemoveAt.
        const POSITION here = pos;
        CTableCell* c = m_cells.GetPrev(pos);
        int& line = rows ? c->m_row : c->m_column;
        int& span = rows ? c->m_spanY : c->m_spanX;
        const int last = line + span - 1;
        if (line >= at && line <= at + n - 1) {
            m_cells.RemoveAt(here);
            delete c;
        } else if (line < at && last >= at) {
            span -= std::min(n, last + 1 - at);
        } else if (line >= at + n) {
            line -= n;
        }
    }
    EndLineChange(anchor, kept);
}

// After rows or columns were added or taken away: the anchor cell, moved inside the table,
// becomes the selection, and a table of kept size gets its former frame back.
void CTableObj::EndLineChange(CPoint anchor, const RECT& kept)
{
    NormalizeCells();
    UpdateLayout(0);
    // After a deletion the anchor may lie past the end: row 5 of 5 with two rows gone becomes row
    // 3. The id must be built after this.
    anchor.x = std::min(int(anchor.x), m_columns);
    anchor.y = std::min(int(anchor.y), m_rows);
    const int id = MakeCellId(anchor.x, anchor.y);
    m_cellSelection->SetCells(id, id);
    m_currentCellId = id;
    // Comes after the layout, which works with the new lines; the saved frame then replaces the
    // size that the change produced.
    if (m_keepSize)
        SetRect(kept);
    m_cellSelection->CollapseToAnchor();
    Invalidate(nullptr);
}

void CTableObj::EqualizeLines(BOOL rows)
{
    CRect range;
    if (!GetCommandRange(range))
        return;
    RecordUndoStep();
    Invalidate(nullptr);
    ScaleGridToRect();
    CTableGrid& g = rows ? m_rowGrid : m_columnGrid;
    const int n = rows ? range.Height() : range.Width();
    const int at = rows ? range.top : range.left;
    const int total = g[at + n - 1] - g[at - 1];
    // Integer division leaves a remainder, which is handed out one unit at a time to the first
    // lines: 301 over three lines gives 101, 100 and 100.
    const int q = total / n, extra = total % n;
    // Stops before the last line, whose far edge stays where it is, so the selection keeps its
    // total size and the lines after it do not move.
    for (int k = 0; k < n - 1; ++k)
        g[at + k] = g[at + k - 1] + q + (k < extra ? 1 : 0);
    FitRectToGrid();
    FitCellObjects(0);
    UpdateLayout(1);
    m_cellSelection->CollapseToAnchor();
    Invalidate(nullptr);
}

void CTableObj::SetLineSize(BOOL rows)
{
    CRect range;
    if (!GetCommandRange(range))
        return;
    const CTableCell* current = GetCurrentCell();
    const CTableGrid& before = rows ? m_rowGrid : m_columnGrid;
    const int line = rows ? current->m_row : current->m_column;
    // Asked before the undo step is recorded, so a cancelled dialog leaves no trace. The current
    // line's size is offered as the starting value.
    const int value = vx::RunTableCellSizeDialog(rows, MinCellSize(), 7200, before[line] - before[line - 1]);
    if (value < 0)
        return;
    RecordUndoStep();
    Invalidate(nullptr);
    ScaleGridToRect();
    CTableGrid& g = rows ? m_rowGrid : m_columnGrid;
    const int n = rows ? range.Height() : range.Width();
    const int at = rows ? range.top : range.left;
    std::vector<int> sizes;
    for (INT_PTR i = 1; i < g.GetSize(); ++i)
        sizes.push_back(g[i] - g[i - 1]);
    // The value is limited again, since a replaced dialog hook need not respect the bounds it was
    // given.
    for (int k = 0; k < n; ++k)
        sizes[size_t(at - 1 + k)] = std::clamp(value, MinCellSize(), 7200);
    for (INT_PTR i = 1; i < g.GetSize(); ++i)
        g[i] = g[i - 1] + sizes[size_t(i - 1)];
    FitRectToGrid();
    UpdateLayout(1);
    m_cellSelection->CollapseToAnchor();
    Invalidate(nullptr);
}

void CTableObj::MergeCells()
{
    CRect range;
    if (!GetCommandRange(range))
        return;
    RecordUndoStep();
    Invalidate(nullptr);
    // The cell found for the top left corner is moved to that corner and stretched over the range.
    // The remaining cells are not handled here but left to NormalizeCells, which must therefore
    // run before the layout.
    if (CTableCell* c = FindCell(range.left, range.top, TRUE)) {
        c->m_column = range.left;
        c->m_row = range.top;
        c->m_spanX = range.Width();
        c->m_spanY = range.Height();
    }
    NormalizeCells();
    UpdateLayout(0);
    m_cellSelection->ReduceToTopLeft();
    m_cellSelection->CollapseToAnchor();
    Invalidate(nullptr);
}

void CTableObj::SplitCells()
{
    CRect range;
    if (!GetCommandRange(range))
        return;
    RecordUndoStep();
    Invalidate(nullptr);
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        const CRect cell(c->m_column, c->m_row, c->m_column + c->m_spanX, c->m_row + c->m_spanY);
        CRect overlap;
        // Tests the full area of a cell, so a merged cell that only reaches into the selection is
        // split as well. Unmerged cells are set to the 1 they already have.
        if (overlap.IntersectRect(&cell, &range))
            c->m_spanX = c->m_spanY = 1;
    }
    NormalizeCells();
    UpdateLayout(0);
    m_cellSelection->CollapseToAnchor();
    Invalidate(nullptr);
}

void CTableObj::CopyCellObjects(BOOL cut)
{
    CVxObjList objects;
    if (!GetRangeRect(objects, m_cellSelection))
        return;
    // Only what reached the clipboard is cut: without a view to copy through, nothing goes.
    ITableView* link = vx::ResolveTableView(m_editView);
    const BOOL copied = link && link->CopyObjectsToClipboard(objects);
    objects.RemoveAll();
    if (!cut || !copied)
        return;
    RecordUndoStep();
    CArray<CTableCell*, CTableCell*> cells;
    CollectSelectedCells(cells);
    for (INT_PTR i = 0; i < cells.GetSize(); ++i)
        cells[i]->DeleteObject();
    Invalidate(nullptr);
}

void CTableObj::DeleteSelectedCellContents()
{
    CArray<CTableCell*, CTableCell*> cells;
    CollectSelectedCells(cells);
    // The undo step must come before the deletion, or it would hold cells that are already empty.
    RecordUndoStep();
    for (INT_PTR i = 0; i < cells.GetSize(); ++i)
        cells[i]->DeleteObject();
    // The removed objects may have taken part in links, so the states on the active page are
    // worked out again. The page list and page are tested first, as a document may have neither.
    if (m_document && m_document->GetPageList() && m_document->GetActivePage())
        m_document->UpdateLinkStates(&m_document->GetActivePage()->m_objects, FALSE);
    Invalidate(nullptr);
}

// Layout objects on the clipboard win over plain data. Only the first object goes into the cell
// and the rest are deleted; if no objects can be read, the clipboard data is tried as CSV.
void CTableObj::PasteIntoCurrentCell()
{
    CTableCell* cell = GetCurrentCell();
    ITableView* link = vx::ResolveTableView(m_editView);
    if (!cell || !link)
        return;
    CVxObjList objects;
    if (link->ReadObjectsFromClipboard(objects)) {
        // The read succeeded but gave nothing. The cell keeps its content, as it is only cleared
        // once there is a replacement.
        if (objects.IsEmpty())
            return;
        RecordUndoStep();
        auto* first = reinterpret_cast<CVxObj*>(objects.RemoveHead());
        // These objects came from the clipboard into this list alone, so they must be deleted
        // here.
        while (!objects.IsEmpty())
            reinterpret_cast<CVxObj*>(objects.RemoveHead())->Delete();
        ClearCellLinks(first);
        cell->DeleteObject();
        cell->AttachObject(first);
        UpdateLayout(0);
    } else if (COleDataObject* data = link->GetClipboardData()) {
        PasteCsv(data);
    }
    if (m_document && m_document->GetPageList() && m_document->GetActivePage())
        m_document->UpdateLinkStates(&m_document->GetActivePage()->m_objects, FALSE);
    Invalidate(nullptr);
}

void CTableObj::ShowContextMenu(CPoint screen)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_TABLE_MENU))
        return;
    CMenu* object = menu.GetSubMenu(0);
    CMenu* operations = menu.GetSubMenu(1);
    if (!object || !operations)
        return;
    CString title;
    // The title is read now because the operations menu is taken out of its place further down.
    menu.GetMenuString(1, title, MF_BYPOSITION);
    for (UINT i = 0; i < object->GetMenuItemCount(); ++i)
        if (object->GetMenuItemID(int(i)) == 36030) {
            // Inserting at i pushes the placeholder item to i + 1, where it is removed. The
            // operations popup is then detached from its old parent with RemoveMenu, which does
            // not destroy it, so it has one parent and is destroyed once with the menu.
            object->InsertMenu(i, MF_BYPOSITION | MF_POPUP, UINT_PTR(operations->GetSafeHmenu()), title);
            object->RemoveMenu(i + 1, MF_BYPOSITION);
            menu.RemoveMenu(1, MF_BYPOSITION);
            break;
        }
    // The image command stays only if the current cell's object says that it supports it.
    CTableCell* cell = GetCurrentCell();
    if (!cell || !cell->m_object || !cell->m_object->QueryState(VxQuery::ChangeImage))
        object->DeleteMenu(704, MF_BYCOMMAND);
    object->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, AfxGetMainWnd());
}

// ---- property sheet of the cells ------------------------------------------------------------

void CTableObj::InitFromHtml(int columns, int rows, int border, BOOL list)
{
    m_keepSize = FALSE;
    m_autoSize = TRUE;
    m_logPen = CVxObj::DefaultLogPen();
    m_logPen.lopnStyle = PS_INSIDEFRAME;
    m_logPen.lopnWidth = POINT{5, 5};
    m_logPen.lopnColor = 0;
    m_logBrush.lbStyle = BS_NULL;
    m_backColor = 0xFFFFFF;
    m_ropMode = 9;
    // A list is laid out as a table of one column and, whatever border was passed, gets no frame.
    SetGridSize(list ? 1 : columns, rows);
    if (!list && border > 0) {
        // The border is capped at 24 and scaled by 10/4 with rounding: 1 gives 3, 4 gives 10, and
        // 24 or more gives 60.
        const int w = MulDiv(std::min(border, 24), 10, 4);
        m_logPen.lopnStyle = PS_INSIDEFRAME;
        m_logPen.lopnWidth = POINT{w, w};
    } else {
        m_logPen.lopnStyle = PS_NULL;
        // The zero width matters beyond drawing: QueryState and BreakApart read it as the sign of
        // a table without a frame.
        m_logPen.lopnWidth = POINT{0, 0};
    }
}

// ---- state answers and hand-ons -------------------------------------------------------------

void CTableObj::Invalidate(CVxView* view)
{
    CVxObj::Invalidate(view);
    // A null view means all views, so the document passes the change on. A call for one view stays
    // with that view.
    if (!view && m_document)
        m_document->UpdateAllViews(nullptr, 7, this);
}

// Answers questions about the table, partly by asking the cell objects; codes not listed go to the
// base class. The meaning of arg and out depends on the code, and out is sometimes an input, so
// callers must match the case they use.
INT_PTR CTableObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    // Cells are asked in list order and the first non-zero answer ends the search; later cells are
    // then not asked.
    auto firstOfCells = [&](VxQuery c) -> INT_PTR {
        for (POSITION pos = m_cells.GetHeadPosition(); pos;)
            if (CVxObj* obj = m_cells.GetNext(pos)->m_object)
                if (INT_PTR answer = obj->QueryState(c, arg, out))
                    return answer;
        return 0;
    };
    switch (code) {
    case VxQuery::PasteFormat: {
        auto* data = static_cast<const COleDataObject*>(reinterpret_cast<void*>(arg));
        if (!data)
            return 0;
        for (const char16_t* f : {u"Vellix Layout40", u"Vellix Layout3", u"Csv"})
            if (data->IsDataAvailable(RegisterClipboardFormatW(f)))
                return 1;
        return 0;
    }
    case VxQuery::DrawRect:
        if (out)
            *static_cast<RECT*>(out) = Norm(m_rect);
        return 1;
    case VxQuery::Recalc:
        // Invalidated before and after, since the layout may change the area the table covers.
        Invalidate(nullptr);
        UpdateLayout(0);
        Invalidate(nullptr);
        return 1;
    case VxQuery::HasNumbering:
    case VxQuery::BoundToField:
    case VxQuery::AcceptsPaste: return firstOfCells(code);
    case VxQuery::EmptyRect: {
        if (arg != 1)
            return CVxObj::QueryState(code, arg, out);
        // A framed table is never empty. Without a frame it is empty only if no cell object denies
        // it, so a table with no objects at all answers 1.
        if (m_logPen.lopnWidth.x != 0)
            return 0;
        for (POSITION pos = m_cells.GetHeadPosition(); pos;)
            if (CVxObj* obj = m_cells.GetNext(pos)->m_object)
                if (obj->QueryState(VxQuery::EmptyRect, 1) == 0)
                    return 0;
        return 1;
    }
    case VxQuery::CellAtPoint: {
        const CPoint p(int(arg & 0xFFFFFFFF), 0);
        // Here out carries the point to test and is not written to.
        const POINT* point = static_cast<const POINT*>(out);
        const CPoint at = point ? CPoint(*point) : p;
        for (POSITION pos = m_cells.GetHeadPosition(); pos;)
            if (GetCellRect(m_cells.GetNext(pos), 1).PtInRect(at))
                return 1;
        return 0;
    }
    case VxQuery::TableCell: {
        // arg picks the question. Cases 1 and 2 read a cell or hit id through out, and a null out
        // counts as id 0.
        switch (int(arg)) {
        case 0: return reinterpret_cast<INT_PTR>(GetCellObjectById(m_currentCellId));
        case 1: return reinterpret_cast<INT_PTR>(GetCellObjectById(out ? *static_cast<const int*>(out) : 0));
        case 2: return GetHitKind(out ? *static_cast<const int*>(out) : 0) == VX_TABLE_HIT_CELL ? 1 : 0;
        case 3: return m_cellSelection ? m_cellSelection->GetAnchorId() : 0;
        default: return 0;
        }
    }
    case VxQuery::StyleKind: return 65;
    case VxQuery::PlaceholderKind: {
        // Applies only after PasteData was called without data, and ends as soon as a cell holds
        // an object.
        if (!m_placeholder)
            return 0;
        for (POSITION pos = m_cells.GetHeadPosition(); pos;)
            if (m_cells.GetNext(pos)->m_object)
                return 0;
        return 4;
    }
    case VxQuery::CellDropTarget: return 1;
    case VxQuery::CellMenu:
        if (GetHitKind(int(arg)) != VX_TABLE_HIT_CELL)
            return 0;
        ShowContextMenu(out ? CPoint(*static_cast<const POINT*>(out)) : CPoint(0, 0));
        return 1;
    case VxQuery::TableReserved: return 0;
    case VxQuery::TdxKind: return 4;
    default: return CVxObj::QueryState(code, arg, out);
    }
}

BOOL CTableObj::PasteData(void* data, UINT format, int flag)
{
    // No data marks the table as a placeholder, and the call is passed on so that nested objects
    // are marked too.
    if (!data) {
        m_placeholder = TRUE;
        for (POSITION pos = m_cells.GetHeadPosition(); pos;)
            if (CVxObj* obj = m_cells.GetNext(pos)->m_object)
                obj->PasteData(nullptr, format, flag);
        return TRUE;
    }
    if (format == RegisterClipboardFormatW(u"Csv"))
        return PasteCsv(static_cast<const COleDataObject*>(data));
    BOOL any = FALSE;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CVxObj* obj = m_cells.GetNext(pos)->m_object;
        if (!obj || !obj->QueryState(VxQuery::AcceptsPaste))
            continue;
        // The frame is kept before the paste, because the new content may change the size and is
        // then fitted back into the old area.
        const RECT old = obj->m_rect;
        if (!obj->PasteData(data, format, flag))
            continue;
        any = TRUE;
        if (obj->QueryState(VxQuery::StyleKind) == 85 || obj->QueryState(VxQuery::KeepsAspect))
            obj->FitToRect(old, obj->QueryState(VxQuery::KeepsAspect) ? 1 : 0, 8);
        // With a flag below 2 the first object that takes the data ends the search; from 2 on, the
        // following objects get it as well.
        if (flag < 2)
            break;
    }
    return any;
}

BOOL CTableObj::SetMergeField(CDBMergeField* field, DWORD typeMask)
{
    BOOL any = FALSE;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CVxObj* obj = m_cells.GetNext(pos)->m_object;
        // Only objects already bound to a field are offered the new one. The layout is redone only
        // if one of them took it.
        if (obj && obj->IsBoundToField() && obj->SetMergeField(field, typeMask))
            any = TRUE;
    }
    if (any)
        UpdateLayout(0);
    return any;
}

void CTableObj::ApplyMergeRecord(CDBMerge* merge, BOOL captionMode)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CVxObj* obj = m_cells.GetNext(pos)->m_object;
        if (!obj || !obj->IsBoundToField())
            continue;
        // A field that the merge source does not have is unbound, so that the object is not left
        // pointing at it. A null merge skips this test and is passed on.
        if (merge && merge->GetFieldIndex(obj->m_mergeField) < 0)
            obj->SetMergeField(nullptr, 0);
        else
            obj->ApplyMergeRecord(merge, captionMode);
    }
    UpdateLayout(0);
}

BOOL CTableObj::RefreshContent(UINT flags)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* cell = m_cells.GetNext(pos);
        // An object that reports failure is dropped from its cell, but the table itself still
        // answers TRUE and stays. List positions belong to the cells, so deleting an object does
        // not upset the loop.
        if (cell->m_object && !cell->m_object->RefreshContent(flags))
            cell->DeleteObject();
    }
    UpdateLayout(0);
    return TRUE;
}

void CTableObj::IncrementNumbering(int step)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        if (CVxObj* obj = m_cells.GetNext(pos)->m_object)
            obj->IncrementNumbering(step);
    UpdateLayout(0);
}

void CTableObj::SetLinkedText(LPCTSTR text, int linkId)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CVxObj* obj = m_cells.GetNext(pos)->m_object;
        // A nested table is passed the text whatever its own link status, because the linked
        // object may sit in one of its cells.
        if (obj && ((obj->LinkStatus(linkId) & 1) || obj->IsKindOf(RUNTIME_CLASS(CTableObj))))
            obj->SetLinkedText(text, linkId);
    }
    UpdateLayout(0);
}

void CTableObj::ClearMergeValue()
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        if (CVxObj* obj = m_cells.GetNext(pos)->m_object)
            obj->ClearMergeValue();
}

// Moves the cell objects out into the list, leaving the table in it with empty cells. A table with
// a frame is refused, as is a null list, and then nothing has been detached.
BOOL CTableObj::BreakApart(CVxObjList* list)
{
    if (!list || m_logPen.lopnWidth.x != 0)
        return FALSE;
    // The objects go in right behind the table, in cell order, since at moves along with each one.
    // If the table is not in the list they are added at the end.
    POSITION at = list->FindObj(this);
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        CVxObj* obj = c->DetachObject();
        if (!obj)
            continue;
        // Objects that count as empty are not worth keeping, and having been detached they have no
        // other owner, so they are deleted here.
        if (obj->QueryState(VxQuery::EmptyRect, 1)) {
            obj->Delete();
            continue;
        }
        const CRect area = GetCellRect(c, 0);
        // Only the height is adjusted: an object whose top is at 340 in a cell starting at 300
        // moves by -40. Its horizontal place is kept.
        obj->MoveBy(0, area.top - Norm(obj->m_rect).top);
        // A merged cell counts by its last column, so text that reaches the right edge of the
        // table is marked even if it starts further left.
        if (auto* text = DYNAMIC_DOWNCAST(CTextObj, obj))
            text->SetInLastColumn(c->LastColumn() >= m_columns);
        at = at ? list->InsertAfter(at, obj) : list->AddTail(obj);
    }
    return TRUE;
}
