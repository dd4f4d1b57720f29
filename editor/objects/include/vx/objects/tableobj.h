// The table: a label object whose rectangle is divided into a grid of columns and rows; each
// cell (possibly merged over several columns and rows) holds at most one other label object.
// Lengths are tenths of a point along the table's own axes.
#pragma once
#include "vx/base/collections.h"
#include "vx/document/objstyle.h"
#include "vx/document/vxobj.h"

class CTableObj;
class CTextObj;
class CVxView;
class CCsvFile;
class COleDataObject;
class CLbxFile;

// Hit and handle codes: 0 nothing, 1..8 resize handles, 9..9+columns the column lines,
// 10+columns..10+columns+rows the row lines, 1024 and above cell ids.
constexpr int VX_TABLE_FIRST_CELL_ID = 1024;
enum {
    VX_TABLE_HIT_NONE = 0,
    VX_TABLE_HIT_RESIZE = 1,
    VX_TABLE_HIT_COLUMN_LINE = 3,
    VX_TABLE_HIT_ROW_LINE = 4,
    VX_TABLE_HIT_CELL = 5,
    VX_TABLE_HIT_OTHER = 6,
};

// Table commands of the context menu and their menu resource.
enum : UINT {
    ID_TABLE_INSERT_ROWS = 36000,
    ID_TABLE_INSERT_COLUMNS = 36001,
    ID_TABLE_DELETE_ROWS = 36002,
    ID_TABLE_DELETE_COLUMNS = 36003,
    ID_TABLE_EQUAL_ROWS = 36004,
    ID_TABLE_EQUAL_COLUMNS = 36005,
    ID_TABLE_MERGE = 36006,
    ID_TABLE_SPLIT = 36007,
    ID_TABLE_CELL_WIDTH = 36008,
    ID_TABLE_CELL_HEIGHT = 36009,
    ID_TABLE_CUT = 36020,
    ID_TABLE_COPY = 36021,
    ID_TABLE_PASTE = 36022,
    ID_TABLE_CLEAR = 36023,
    IDR_TABLE_MENU = 22001,
    IDS_TABLE_TYPE = 22350,
};

// The view's cell selection as the table sees it (the view owns it and sets it on the table
// while the table tool edits the table).
class ITableCellSelection {
public:
    virtual ~ITableCellSelection() = default;
    virtual int GetState() const = 0;
    virtual void SetState(int state) = 0;
    virtual int GetAnchorId() const = 0;
    virtual int GetEndId() const = 0;
    // The selected range in cell coordinates (right and bottom one past the last), widened
    // over merged cells; FALSE without a selection.
    virtual BOOL GetSelectionRect(RECT& cells) = 0;
    // The selection becomes its anchor and is redrawn.
    virtual void CollapseToAnchor() = 0;
    // The number of cells whose top-left position lies in the range of anchor and end.
    virtual int CountCellsInRange() = 0;
    // Anchor and end become the top-left positions of the cells that cover them.
    virtual void ReduceToTopLeft() = 0;
    virtual void SetCells(int anchorId, int endId) = 0;
};

// The view's table tool, for the view's callers that act on the active table.
class ITableTool {
public:
    virtual ~ITableTool() = default;
    // (0, 0) when no table is being edited.
    virtual CPoint GetAnchorCell() = 0;
    virtual void SelectCell(int column, int row) = 0;
    virtual BOOL CollectSelectedCellObjects(CVxObjList& list) = 0;
    virtual BOOL DeleteSelectedCellObjects() = 0;
};

// What the table asks of the view it is edited in.
class ITableView {
public:
    virtual ~ITableView() = default;
    // 10 is the table tool.
    virtual int GetCurrentTool() = 0;
    // 822 switches to the table tool.
    virtual void SendCommand(UINT id) = 0;
    virtual BOOL IsSelected(CVxObj* obj) = 0;
    virtual void SelectObject(CVxObj* obj) = 0;
    // Sets the view's cell selection to one cell of the table (its selection object then
    // reaches the table through SetCellSelection).
    virtual void SelectTableCell(CTableObj* table, int cellId) = 0;
    // A text put into a cell is edited in place.
    virtual void BeginTextEdit(CTextObj* text) = 0;
    // The clipboard in the label-object formats.
    virtual BOOL CopyObjectsToClipboard(CVxObjList& objects) = 0;
    virtual BOOL ReadObjectsFromClipboard(CVxObjList& objects) = 0;
    // The clipboard's "Csv" data, or null.
    virtual COleDataObject* GetClipboardData() = 0;
};

class CVxView;
namespace vx {
// How the table reaches a view's services; the view module installs it, tests a double.
void SetTableViewResolver(ITableView* (*resolver)(CVxView* view));
ITableView* ResolveTableView(CVxView* view);
// The active table tool (none: null).
void SetActiveTableTool(ITableTool* tool);
ITableTool* ActiveTableTool();
} // namespace vx

// Cumulative line positions of one direction: entry 0 is 0, entry n the inner extent - 1.
class CTableGrid : public CArray<int, int> {
public:
    // One grid as one attribute: lengths separated by single blanks.
    void XmlExchange(CLbxFile* file, vx::XmlElement element, LPCTSTR attribute, BOOL saving);
};

class CTableCell : public CObject {
    DECLARE_SERIAL(CTableCell)
public:
    CTableCell() = default;
    CTableCell(int column, int row) : m_column(column), m_row(row) {}
    ~CTableCell() override;
    CTableCell(const CTableCell&) = delete;
    CTableCell& operator=(const CTableCell&) = delete;

    void Serialize(CArchive& ar) override;
    virtual CTableCell* Clone();
    virtual void XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL saving);

    void AttachObject(CVxObj* obj);
    CVxObj* DetachObject();
    BOOL DeleteObject();
    CVxObj* CloneObject() const;
    void SetTable(CTableObj* table);
    // A second object makes the content a group of both.
    void AddObject(CVxObj* obj);
    // The cell's text object; with create an empty cell gets one.
    CTextObj* GetTextObj(BOOL create);
    // A new text in the inner area (null when the cell holds an object already).
    CTextObj* CreateTextObj(BOOL vertical, BOOL fullFrame);
    // Moves the object to its anchor inside the inner area.
    void PositionObject();
    int LastColumn() const { return m_column + m_spanX - 1; }
    int LastRow() const { return m_row + m_spanY - 1; }
    BOOL Covers(int x, int y) const
    {
        return x >= m_column && x <= LastColumn() && y >= m_row && y <= LastRow();
    }

    int m_column = 0;
    int m_row = 0;
    int m_spanX = 1;
    int m_spanY = 1;
    UINT m_brushStyle = 1; // NULL
    COLORREF m_brushColor = 0;
    int m_patternId = 0;
    COLORREF m_backColor = 0xFFFFFF;
    CTableObj* m_table = nullptr;
    CVxObj* m_object = nullptr;
};

// The cells in drawing and saving order; owns them.
class CTableCellList : public CList<CTableCell*, CTableCell*> {
public:
    void DeleteAll();
    void XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL saving, CTableObj* table);
};

// Defaults of new tables (profile section "Objects\Table").
class CTablePanel : public CVxPanel {
    DECLARE_DYNCREATE(CTablePanel)
public:
    CTablePanel() = default;
    void Serialize(CArchive& ar) override;
    void SaveDefaults() override;
    void LoadDefaults() override;

    int m_columns = 2;
    int m_rows = 2;
    int m_autoSize = 0;
    int m_keepSize = 1;
};
CTablePanel* GetTablePanel();

class CTableObj : public CVxObj {
    DECLARE_SERIAL(CTableObj)
public:
    CTableObj();
    explicit CTableObj(const RECT& r);
    ~CTableObj() override;

    // ---- model (tableobj.cpp) ----
    static int MakeCellId(int column, int row, int columns) { return (row - 1) * columns + column + 1023; }
    int MakeCellId(int column, int row) const { return MakeCellId(column, row, m_columns); }
    // Column and row of a cell id; (0, 0) for any other code.
    CPoint DecodeCellId(int code) const;
    // Kind of a hit or handle code (VX_TABLE_HIT_*).
    int GetHitKind(int code) const;
    BOOL IsGridLineHit(int code) const { return code >= 9 && code <= 10 + m_columns + m_rows; }
    BOOL IsInnerLine(int code) const;

    CTableCell* FindCell(int x, int y, BOOL covering) const;
    CTableCell* FindCellCovering(CPoint cell) const { return FindCell(cell.x, cell.y, TRUE); }
    CTableCell* GetCellByIndex(int id) const;
    CTableCell* GetCellOfObject(const CVxObj* obj) const;
    int GetCellIdByPos(const CVxObj* obj) const;
    CVxObj* GetCellObjectById(int id) const;
    CTableCell* GetCurrentCell() const;
    CTableCell* CellFromPoint(int x, int y, int area) const;
    CVxObj* ObjectFromPoint(int x, int y, int area) const;
    CTextObj* GetTextObjAtPoint(CPoint point, BOOL create, BOOL vertical, BOOL innerOnly = FALSE);
    CTextObj* GetCurrentCellTextObj(BOOL create);
    // The objects of the cells in the range (all cells without a selection); their number.
    int GetRangeRect(CVxObjList& out, ITableCellSelection* selection);

    CTableCell* AddCell(int x, int y, int spanX = 1, int spanY = 1);
    void DeleteAllCells();
    void ResetCells(BOOL init);
    void NormalizeCells();
    BOOL RemoveObjectFromCell(CVxObj* obj);
    // The view sets its selection (and the view it belongs to) while it edits the table.
    void SetCellSelection(ITableCellSelection* selection, CVxView* view = nullptr)
    {
        m_cellSelection = selection;
        m_editView = selection ? view : nullptr;
    }
    ITableCellSelection* GetCellSelection() const { return m_cellSelection; }

    // ---- layout and drawing (tableobj_layout.cpp) ----
    int HalfPen() const { return (int(m_logPen.lopnWidth.x) + 1) / 2; }
    int MinCellSize() const { return m_logPen.lopnWidth.x == 0 ? 2 : 2 * (HalfPen() + 30) + 2; }
    int ContentMargin() const { return m_logPen.lopnWidth.x == 0 ? 0 : HalfPen() + 10; }
    int WideMargin() const { return m_logPen.lopnWidth.x == 0 ? 0 : HalfPen() + 30; }
    CRect GetInnerFrame() const;
    BOOL IsQuarterTurned() const { return m_angle % 180 == 90; }

    void SetGridSize(int columns, int rows);
    void InitGrid(int mode, int oldColumns, int oldRows);
    void FitRectToGrid();
    void ScaleGridToRect(int columns = 0, int rows = 0);
    CPoint GetGridPoint(int columnLine, int rowLine, int angle, CDC* dc = nullptr) const;
    CRect GetCellRangeRect(int x, int y, int xEnd, int yEnd, CDC* dc = nullptr) const;
    CRect GetRangeRect(ITableCellSelection* selection) const;
    // Form 0 inner area, 1 whole cell, 2 inner area with the wide margin.
    CRect GetCellRect(const CTableCell* cell, int form, CDC* dc = nullptr) const;
    CRect GetCellRectByIndex(int id, int form, CDC* dc = nullptr) const;
    void UpdateLayout(int mode);
    void AutoSizeColumns(int mode);
    void AutoSizeRows(int mode);
    void AutoSize(int mode)
    {
        AutoSizeColumns(mode);
        AutoSizeRows(mode);
    }
    BOOL FitCellObjects(int mode);
    void ResetLayout(int maxWidth, int maxHeight);
    int GetLineEdgeHandle(int code, int angle, BOOL ctrl) const;
    void MoveGridLine(int code, CPoint point, BOOL ctrl, BOOL update);
    void DrawSelection(CDC* dc, int anchorId, int endId);
    // The range of two ids widened over merged cells (right and bottom exclusive); empty when
    // it lies outside the grid.
    CRect GetWidenedRange(int anchorId, int endId) const;

    // ---- editing (tableobj_edit.cpp) ----
    void SelectCell(CVxView* view, int column, int row);
    BOOL SetCellObject(CVxObj* obj, CVxView* view, BOOL clone);
    BOOL DropObjectIntoCell(CPoint point, CVxView* view, CVxObj* obj, BOOL clone);
    BOOL IsCellEmptyAtPoint(CPoint point, CVxView* view);
    BOOL IsCellFreeAt(CPoint point, CVxView* view) { return IsCellEmptyAtPoint(point, view); }
    CVxObj* TakeCellObject(int id, BOOL ctrl = FALSE);
    BOOL ExportCsv(LPCTSTR path, int reserved = 0);
    BOOL PasteCsv(const COleDataObject* data);
    // The cells filled from CSV text (what PasteCsv does after reading the data).
    BOOL PasteCsvText(const char* text, size_t size);
    BOOL EditTableProperties();
    BOOL ExchangeSelectedCellProps(LOGBRUSH& brush, BOOL& patternValid, BOOL& textureValid, BOOL apply);
    void DeleteSelectedCellContents();
    void InitFromHtml(int columns, int rows, int border, BOOL list);
    // The brush of the first selected cell and whether all selected cells agree on it.
    LOGBRUSH GetCommonCellBrush(BOOL& patternValid, BOOL& textureValid);
    // The cells whose top-left position lies in the selection's range.
    void CollectSelectedCells(CArray<CTableCell*, CTableCell*>& out);
    // Commands and their enabling, also called directly.
    BOOL IsCommandEnabled(UINT id);
    void ExecuteCommand(UINT id);

    // ---- virtual operations ----
    CVxObj* Clone() override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int colourSel, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int colourSel, CVxPanel* panel) override;
    void SetDocument(CVxDoc* doc) override;
    BYTE SetInsertMark(BYTE mark) override;
    void Draw(CDC* dc, UINT flags) override;
    void DrawTracker(CDC* dc, int mode, UINT flags) override;
    CPoint GetHandle(int n, int mode) override;
    int GetHandleCount(int mode) override;
    CRect GetHandleRect(int n, CVxView* view, int mode) override;
    int GetHandleCursor(int n) override;
    int HitTest(CPoint point, CVxView* view, int mode) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    void DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect) override;
    BOOL MoveBy(int dx, int dy) override;
    BOOL FitToRect(const RECT& rect, int mode, int anchor, int reserved = 0) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL SetAngle(int angle) override;
    BOOL EditProperties() override;
    void Invalidate(CVxView* view) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    BOOL PasteData(void* data, UINT format, int flag) override;
    BOOL SetMergeField(CDBMergeField* field, DWORD typeMask) override;
    void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode) override;
    void IncrementNumbering(int step) override;
    // The printer conversion of every cell's object; one that answers 0 leaves its cell.
    BOOL RefreshContent(UINT flags) override;
    void SetLinkedText(LPCTSTR text, int linkId) override;
    void ClearMergeValue() override;
    BOOL BreakApart(CVxObjList* list) override;
    void InitDrawPage(CDrawDlg* page, BOOL apply) override;
    void InitColorPage(CColorPage* page, BOOL apply) override;

    // ---- files (tableobj_file.cpp) ----
    void Serialize(CArchive& ar) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    // The table version the cells of the record being read consult.
    WORD GetReadVersion() const { return m_readVersion; }

    int m_columns = 2;
    int m_rows = 2;
    BOOL m_autoSize = FALSE;
    BOOL m_keepSize = TRUE;
    CTableGrid m_columnGrid;
    CTableGrid m_rowGrid;
    CTableCellList m_cells;
    ITableCellSelection* m_cellSelection = nullptr;
    CVxView* m_editView = nullptr;
    int m_currentCellId = 0;
    BOOL m_editingCells = FALSE;
    // Set by a paste without data: the table stands for what a later paste brings.
    BOOL m_placeholder = FALSE;

    // An undo step of the table before a change.
    void RecordUndoStep();

protected:
    DECLARE_MESSAGE_MAP()
    void OnUpdateCommand(CCmdUI* cmd);
    BOOL OnCommand(UINT id);

private:
    void InsertLines(BOOL rows);
    void DeleteLines(BOOL rows);
    void EndLineChange(CPoint anchor, const RECT& kept);
    void EqualizeLines(BOOL rows);
    void SetLineSize(BOOL rows);
    void MergeCells();
    void SplitCells();
    void CopyCellObjects(BOOL cut);
    void PasteIntoCurrentCell();
    void ShowContextMenu(CPoint screen);
    void AutoSizeAxis(BOOL rows, int mode);
    BOOL FillFromCsv(const CCsvFile& csv);
    // The selection's range, the current cell and the undo step every command starts with.
    BOOL GetCommandRange(CRect& range);
    // Empty cell texts taken out while the table is written, and put back.
    void TakeOutEmptyTexts(CArray<CTableCell*, CTableCell*>& cells, CVxObjList& texts);
    void PutBackTexts(CArray<CTableCell*, CTableCell*>& cells, CVxObjList& texts);
    // Normalisation without the document's link refresh (readers use it).
    void NormalizeCellList();
    // Counts, grids and cells of a table just read made consistent, then laid out.
    void FinishRead();
    WORD m_readVersion = 110;
};

namespace vx {
// The cell size dialogs and the table page as the table's commands run them; tests replace
// them. The dialog answers the value taken, or -1 for Cancel.
using TableCellSizeDialog = int (*)(BOOL height, int minimum, int maximum, int value);
void SetTableCellSizeDialog(TableCellSizeDialog dialog);
int RunTableCellSizeDialog(BOOL height, int minimum, int maximum, int value);
// The property sheet of a table: TRUE after OK, the table then holds the page's values.
using TablePropertiesDialog = BOOL (*)(CTableObj& table);
void SetTablePropertiesDialog(TablePropertiesDialog dialog);
} // namespace vx
