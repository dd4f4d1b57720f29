// The grid view of the database pane: the open table of the pane's database document in one
// grid, with a check box and the record number in front of the fields. The grid follows the
// recordset's current record, writes edits through to it and keeps widths, check marks and the
// current record across re-queries. CDBViewEx adds the label-list behaviour, the warning before
// a re-query loses check marks and the 50-second refresh.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbxls.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/view.h"

#include <map>
#include <memory>
#include <vector>

class CDBDoc;
class CDBDocEx;
class CDBCtl;
class COleDropTarget;
class COleDataSource;

// Message and string ids of the grid.
constexpr UINT IDS_DB_SEARCH_DONE = 11727;
constexpr UINT IDS_DB_SEARCH_REFUSED = 11728;
constexpr UINT IDS_DB_CHECKS_LOST = 11763;
constexpr UINT IDS_DB_GRID_MISSING = 11767;
constexpr UINT IDS_DB_RECORD_WORD = 11708;
constexpr UINT IDS_DB_UNSUPPORTED = 61473;
constexpr UINT IDS_DB_DELETE_RECORD = 12806;
constexpr UINT VXM_DB_OPEN_DROPPED = 0x0C15;
// To the main frame: the reading direction of every grid (wParam 1 right to left, 0 left to right).
constexpr UINT VXM_DB_READING_DIRECTION_CHANGE = 0x493;
constexpr UINT_PTR IDT_DB_REFRESH = 1;
constexpr UINT kDBRefreshMilliseconds = 50000;
// A header press held at least this long without moving is a click that sorts.
constexpr UINT kDBDoubleClickMilliseconds = 500;

// Grid commands.
constexpr UINT ID_DB_SORT_DIALOG = 11949;
constexpr UINT ID_DB_SEARCH_COMMAND = 11945;
constexpr UINT ID_DB_FIND_ACCEL = 2355;
constexpr UINT ID_DB_SORT_ASCENDING = 11950;
constexpr UINT ID_DB_SORT_DESCENDING = 11951;
constexpr UINT ID_DB_FILTER_SETTINGS = 11955;
constexpr UINT ID_DB_STOP_FILTER = 11956;
constexpr UINT ID_DB_FILTER_TOGGLE = 11957;
constexpr UINT ID_DB_NEW_RECORD = 11958;
constexpr UINT ID_DB_DELETE_RECORD = 11959;
constexpr UINT ID_DB_EXPORT = 11968;
constexpr UINT ID_DB_INSERT_INTO_LAYOUT = 11952;
// Posted to the main frame (export) and to the label window (insert a database field).
constexpr UINT ID_DB_MAIN_EXPORT = 653;
constexpr UINT ID_DB_INSERT_FIELD = 6005;
// The framework's print commands (vx/ui/cmdids.h) go to the grid's own print; the preview
// has no page view for a grid here and stays disabled.
constexpr UINT ID_DB_CHECK_ON = 11963;
constexpr UINT ID_DB_CHECK_OFF = 11964;
constexpr UINT ID_DB_CHECK_INVERT = 11965;
constexpr UINT ID_DB_CHECK_ALL = 11966;
constexpr UINT ID_DB_UNCHECK_ALL = 11967;

namespace vx::dbwindow {
// Clipboard text of a grid range: CSV (cells in quotes, inner quotes doubled, "," and CR LF)
// and tab-separated (tab and LF). Rows and columns are grid numbers; hidden columns are left out.
void GridRangeTexts(const CDBGrid& grid, long row1, long col1, long row2, long col2, CString& csv, CString& tabs);
// A pasted text as lines of fields: split at LF, the CR of a CR LF dropped, fields at tabs and
// cut to maxChars.
std::vector<std::vector<CString>> SplitPasteText(const CString& text, int maxChars);
// The path of a dropped database travels with 0x0C15 as a number (wParam), as a global atom
// would: the receiver takes the path once; 0 and unknown numbers give an empty text.
UINT AddDroppedPath(const CString& path);
CString TakeDroppedPath(UINT atom);
// How the warning before a re-query that loses check marks is asked: the frame's box the
// user can silence (IDYES, IDNO, or -1 once silenced). Without one a plain yes/no box asks.
using CheckMarkQuestion = int (*)(UINT messageId);
void SetCheckMarkQuestion(CheckMarkQuestion ask);
bool HasCheckMarkQuestion();
} // namespace vx::dbwindow

class CDBView : public CView, public IDBGridEvents {
    DECLARE_DYNCREATE(CDBView)
public:
    CDBView();
    ~CDBView() override;

    // Attaches the view to the document and makes its window, a child of parent.
    BOOL CreateForDocument(CDBDoc* doc, CWnd* parent, const RECT& rect, UINT id = 59664);
    CDBDoc* GetDBDoc() const;
    CDBGrid* GetGrid() const { return m_bGridCreated ? m_pGrid.get() : nullptr; }

    void OnInitialUpdate() override;
    // The database menu comes with the view and goes with it; the form view takes it over.
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnDraw(CDC*) override {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A dropped file list offers a link; a database file among the kinds the editor opens is
    // handed to the label window (0x0C15); anything else is refused.
    DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point) override;

    // The view's operations.
    virtual BOOL FillGrid();
    virtual BOOL ClearGrid();
    virtual void RestoreColumnWidths();
    virtual void SaveColumnWidths();
    virtual void SaveCheckMarks();
    virtual void RestoreCheckMarks();
    virtual void SortAscending();
    virtual void SortDescending();
    virtual void ClearSort();
    virtual void FilterSettings();
    virtual void StopFilter();
    virtual void ClearSelectedCells();
    virtual void Paste();
    virtual void RefreshData();
    virtual void FormatCurrencyColumns();
    virtual void HighlightCurrentCell();
    // New and deleted records (11958, 11959) and their enabling.
    virtual void NewRecord();
    virtual void DeleteRecord();
    virtual BOOL CanNewRecord() const;
    virtual BOOL CanDeleteRecord() const;
    // The selected rows' records (list-box selection), all of them (the whole grid selected),
    // else the current one; TRUE when something was deleted.
    BOOL DeleteSelectedRecords(BOOL currentOnly);
    virtual BOOL CanCut() const;
    // Paste (57637) needs text on the clipboard and a writable field at the selection's first
    // column.
    virtual BOOL CanPaste() const;
    // The context menu (11081's first popup) at a screen point.
    virtual void ShowContextMenu(POINT screen);
    // The open sheet's table choice for an open database of several tables: TRUE when the
    // user finished it (the grid shows the chosen table); Cancel puts the old table back.
    virtual BOOL ChooseTable(BOOL ask);

    BOOL CreateGrid(BOOL testOnly);
    // The colour of the grid's empty area (the user's "BkgrColor" when the grid is made).
    void SetBackgroundColor(COLORREF color);
    // The grid's font (its height member in points); the column widths are restored after it.
    void SetGridFont(const LOGFONTW& font);
    // Prints the grid as a document of the name ("Vellix Database" when empty) on the printer
    // (the spooler's default when null), into the file output instead when given; FALSE when
    // nothing was printed. No printer dialog exists here, so showDialog asks nothing.
    BOOL PrintGrid(const CString& name, BOOL showDialog, LPCWSTR printer = nullptr, LPCWSTR output = nullptr);
    // Print (57607) and print direct (57608) are the label's: the view leaves them to the
    // label window.
    // With no table open after the source changed: the grid shows the source again (a table
    // chosen again from a database of tables, a text or XML file's own table reopened).
    virtual void ReloadFromSource();
    // Right-to-left layout of the grid (one setting for every grid view, "Database" "RTLMode"):
    // text columns right-aligned, number and date columns left-aligned, back to general
    // alignment without it. Nothing when the grid has it already, unless forced.
    void SetRightToLeft(BOOL rtl, BOOL force);
    static BOOL GetRightToLeftMode();
    // The setting itself, for the views made from now on (the profile keeps it).
    static void SetRightToLeftMode(BOOL rtl);
    // The label list's columns take their texts' widths ("LabelListAutoWidth" of the options).
    static BOOL IsLabelListAutoWidth();
    // A search dialog is open: no grid refreshes on its timer meanwhile.
    static BOOL IsSearchOpen();
    BOOL IsRecordChecked(long row) const;
    void SetRecordChecked(long row, BOOL checked);
    long CountCheckedRows() const;
    BOOL IsAllRowsSelected() const;
    long GetColSelFieldIndex() const;
    long GetCurrentFieldIndex() const;
    long GetColumnField(long col) const;
    void SelectColumnByName(const CString& name);
    void SelectColumnByField(long field);
    void SelectFoundRows(BOOL check);
    BOOL IsEditing() const { return m_bEditing; }
    // Cols widths in twips, element 0 always 256; empty when Cols < 2.
    std::vector<long> GetColumnWidths() const;
    void SetColumnWidths(const std::vector<long>& widths);

    // Commands.
    void OnEditCopy();
    // Takes the merge fields off the clipboard and keeps its other formats: the copied fields
    // name this view's table, which a table change replaces.
    static void RemoveMergeFormatFromClipboard();
    void OnEditCut();
    void OnEditSelectAll();
    void OnEditUndo();
    BOOL CanUndo() const;
    // Export (11968) is the main frame's (653); it asks ExportRecords for the grid's fields:
    // those of the selected columns when every record is selected and selectionOnly is set,
    // else of every column.
    void OnExport();
    BOOL ExportRecords(const CString& path, BOOL selectionOnly, BOOL unicode);
    // 11952: the label window inserts a database field.
    void OnInsertIntoLayout();
    // "Rekord:row/count", the row no larger than the count.
    CString ScrollTipText(long row) const;
    // The grid's paste of a given text (Paste reads the clipboard).
    virtual void PasteText(const CString& text);
    void OnCheckOn() { CheckRows(1); }
    void OnCheckOff() { CheckRows(2); }
    void OnCheckInvert() { CheckRows(0); }
    void OnCheckAll();
    void OnUncheckAll();
    // The filter expression a dialog built, applied as "(" + expression + ")".
    virtual void ApplyFilter(const CString& expression);
    // Finds the next (or previous) record whose searched fields hold the text; 11727 and FALSE
    // without one.
    BOOL FindNext(BOOL backward = FALSE);
    // The search dialog's run with its own text and options: restart forgets the last match
    // and the found rows; collectAll lists every matching row in m_foundRows; range (first row,
    // first column, last row, last column) limits the search when given. No message here.
    BOOL SearchFromDialog(BOOL restart, BOOL collectAll, const long* range);
    // The search dialog (11945); the sort dialog (11949), then the keys it stored.
    virtual void Search();
    virtual void SortDialog();

    // Search state the search dialog writes.
    CString m_strSearchText;
    BOOL m_bSearchMatchCase = FALSE;
    BOOL m_bSearchWhole = FALSE;
    BOOL m_bSearchSelected = FALSE;
    BOOL m_bSearchMarkFound = FALSE;
    vx::data::Variant m_lastFound;
    std::vector<long> m_foundRows;
    // The colours the current cell's marker gives back to a cell it leaves.
    void SetSavedCellColors(long back, long fore)
    {
        m_savedBack = back;
        m_savedFore = fore;
    }

    // Grid events.
    void OnGridRowColChange() override;
    void OnGridBeforeEdit(long row, long col, BOOL& cancel) override;
    void OnGridValidateEdit(long row, long col, const CString& text, BOOL& cancel) override;
    void OnGridAfterEdit(long, long) override { m_bEditing = FALSE; }
    void OnGridBeforeMouseDown(int button, int shift) override;
    void OnGridMouseDown(int button, int shift) override;
    void OnGridKeyDown(UINT key, int shift) override;
    // In the cell editor Ctrl+Enter (a line feed) types a carriage return; Shift+Enter does
    // nothing.
    void OnGridKeyDownEdit(long row, long col, UINT& key, int shift) override;
    void OnGridKeyPressEdit(long row, long col, UINT& key) override;
    // A key that reaches the view window itself (the grid without the focus): the arrows and
    // Tab step through the visible columns and the records; Enter, Delete, F3 and Shift with
    // Ctrl as in the grid. shift: 1 Shift, 2 Ctrl.
    virtual void OnViewKeyDown(UINT key, int shift);
    void OnGridError(long number) override;
    CString OnGridScrollTip(long row) override { return ScrollTipText(row); }
    // The fixed row's height and the check column's width are not the user's to change.
    void OnGridBeforeUserResize(long row, long col, BOOL& cancel) override
    {
        if (row < 1 && col < 1)
            cancel = TRUE;
    }
    void OnGridAfterUserResize(long, long) override { SaveColumnWidths(); }
    // The stored grid font taken again; the label list's rows laid out again by its lines per
    // row, and its columns fitted when automatic widths are on (dbviewoptions.cpp).
    void OnGridOptionsChanged(UINT what) override;
    // The end of a press on a header cell: a click that sorts when held long enough without
    // moving (x, y in pixels).
    void OnHeaderRelease(long col, int dx, int dy);
    void OnGridHeaderRelease(long col, int dx, int dy) override { OnHeaderRelease(col, dx, dy); }
    // Drags the fields of the columns from Col to ColSel (the pressed column alone without
    // records) as merge fields, with copy, move and link allowed; the effect the drop chose.
    DWORD StartFieldDrag();
    void OnGridStartDrag() override { StartFieldDrag(); }

protected:
    CDBCtl* Ctl() const;
    BOOL IsLabelListMode() const;
    BOOL IsFilterSet() const;
    void FormatRecordColumn();
    void CheckRows(short how);
    void AddMergeFields(long col1, long col2, COleDataSource& source);
    // Sorts by the current column's field (direction 1 descending, -1 ascending).
    void SortByCurrent(BOOL descending);
    // Where a re-sort puts the user back: the current column, scrolled into view, and the
    // record of the same counter value (the first record without a counter).
    struct RecordPlace {
        long col = -1;
        CString counterName;
        long counterValue = 0;
    };
    RecordPlace NoteRecordPlace() const;
    void ReturnToRecordPlace(const RecordPlace& place);
    void Reopen();
    // The search through the access layer's scan from after the last match (backward towards
    // the first record), over the shown fields of the range's columns (every column without
    // one) that are not boolean; matches outside the range's rows are passed over.
    BOOL RunSearch(BOOL backward, BOOL restart, BOOL collectAll, const long* range);
    // Columns of clear and paste start here (3 in label-list mode).
    virtual long FirstEditableColumn() const { return 2; }
    // The table choice itself; a server source counts as a database of tables when asked.
    BOOL ChooseTableOf(BOOL serverToo);
    // Whether the export of all columns writes the column.
    virtual BOOL ExportsColumn(long) const { return TRUE; }

    std::unique_ptr<CDBGrid> m_pGrid;
    std::unique_ptr<COleDropTarget> m_pDropTarget;
    BOOL m_bGridCreated = FALSE;
    BOOL m_bInitialised = FALSE;
    BOOL m_bEditing = FALSE;
    BOOL m_bActive = FALSE;
    std::map<double, short> m_checkMarks;
    long m_highlightRow = 0;
    long m_highlightCol = 0;
    long m_savedBack = -1;
    long m_savedFore = -1;
    ULONGLONG m_pressTick = 0;
    long m_pressCol = -1;
};

class CDBViewEx : public CDBView {
    DECLARE_DYNCREATE(CDBViewEx)
public:
    ~CDBViewEx() override;
    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A writable spreadsheet table ("xls", "xlsx") feeds the grid through the view's own data
    // source, which keeps the check marks; every other table is bound to the recordset.
    BOOL FillGrid() override;
    BOOL ClearGrid() override;
    BOOL IsSpreadsheetSource() const { return m_bXlsSource; }
    CDBXls& GetSpreadsheetSource() { return m_xls; }
    void SaveCheckMarks() override;
    void RestoreCheckMarks() override;
    // With the spreadsheet source the document's record follows the grid's row.
    void HighlightCurrentCell() override;
    void RestoreColumnWidths() override;
    void SaveColumnWidths() override;
    void SortAscending() override;
    void SortDescending() override;
    void ClearSort() override;
    void SortDialog() override;
    void FilterSettings() override;
    void StopFilter() override;
    void ApplyFilter(const CString& expression) override;
    void Paste() override;
    void OnGridBeforeEdit(long row, long col, BOOL& cancel) override;
    void NewRecord() override;
    void DeleteRecord() override;
    BOOL CanNewRecord() const override;
    BOOL CanDeleteRecord() const override;
    BOOL CanCut() const override;
    BOOL ChooseTable(BOOL ask) override;
    void RefreshData() override;
    // The drop-down lists of the columns whose fields take another table's values.
    void FillValueLists();

    // The check-mark warning before a re-query: TRUE to go on.
    BOOL ConfirmLosingCheckMarks();
    void PasteText(const CString& text) override;
    void OnRefreshTimer();
    // The label windows' shared menu back in the label window (the database pane goes away).
    void RestoreFrameMenu();
    // The reload of the base, the label list (labelList) reopened as well.
    void ReloadFromSource() override;
    void ReloadFromSource(BOOL labelList);
    // The source's sort and filter were dropped: the table is closed, the sort keys emptied,
    // then the reload.
    void ClearSortFilterAndReload(BOOL labelList);
    // The label list's row heights (dbviewex.cpp): saved row by row before a refresh and put
    // back after it, so that a row the user sized keeps its height; new rows and a reset get
    // "LabelListHeight" lines. Other tables keep the grid's heights.
    void SaveRowHeights();
    void ApplyRowHeights(BOOL reset);
    // Check marks kept by the label list's [INDEX] values across a re-query that renumbers the
    // rows (another window or editor changed the list).
    void SaveCheckMarksByIndex();
    void RestoreCheckMarksByIndex();

protected:
    // After the grid's data was read (a fill or a refresh): the widest automatic column fits
    // the window, the row heights go back, and the heights are the user's to keep again.
    void FormatAfterDataRefresh();
    // The widest a column may grow when sized automatically: the grid's width inside its
    // scroll bars, without the check column.
    void LimitAutoWidth();
    long FirstEditableColumn() const override { return IsLabelListMode() ? 3 : 2; }
    BOOL ExportsColumn(long col) const override;
    BOOL IsWritableSpreadsheet() const;
    BOOL FillFromSpreadsheet();

    CDBXls m_xls;
    BOOL m_bXlsSource = FALSE;
    // Saved heights of the record rows (element r for row r).
    std::vector<long> m_rowHeights;
    // Set by a fill and the sort dialog until the next refresh was formatted: the rows then
    // show other records, so their heights are not saved.
    BOOL m_bKeepHeightsOff = TRUE;
    // Checked state by the list's index value.
    std::map<UINT, BYTE> m_checksByIndex;
};
