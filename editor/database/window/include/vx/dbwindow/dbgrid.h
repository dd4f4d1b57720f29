// The grid control of the database pane: rows and columns with fixed ones in front, bound to a
// recordset whose rows it reads only as they are shown, per-cell settings (alignment, picture,
// check state, colours), widths in twips, free or whole-row selection and in-place editing that
// writes through to the recordset. The window is a table view over a model of this state; every
// operation works on the state alone, so the grid also serves without being shown.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/data/recordset.h"
#include "vx/data/variant.h"
#include "vx/gdi/gdidefs.h"
#include "vx/ui/wnd.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CPrinterDC;
class IVSFlexDataSource;
class QWidget;

// Cell settings (the grid's Cell property).
enum DBGridCellSetting {
    flexcpAlignment = 2,
    flexcpPicture = 3,
    flexcpPictureAlignment = 4,
    flexcpChecked = 5,
    flexcpBackColor = 6,
    flexcpForeColor = 7,
    flexcpCustomFormat = 21,
};
constexpr short flexChecked = 1;
constexpr short flexUnchecked = 2;
constexpr long flexSelectionFree = 0;
constexpr long flexSelectionListBox = 3;
constexpr long flexDTBoolean = 11;
constexpr long flexDTCurrency = 6;
constexpr long flexAlignLeftCenter = 1;
constexpr long flexAlignRightCenter = 7;
constexpr long flexAlignGeneral = 9;
constexpr UINT IDC_DB_GRID = 11604;

// What the grid tells its owner; each handler may cancel where it has a flag.
class IDBGridEvents {
public:
    virtual ~IDBGridEvents() = default;
    virtual void OnGridRowColChange() {}
    virtual void OnGridBeforeEdit(long, long, BOOL&) {}
    // The text about to be written into a bound cell; cancel keeps the old value.
    virtual void OnGridValidateEdit(long, long, const CString&, BOOL&) {}
    virtual void OnGridAfterEdit(long, long) {}
    virtual void OnGridBeforeMouseDown(int, int) {}
    virtual void OnGridMouseDown(int, int) {}
    virtual void OnGridKeyDown(UINT, int) {}
    // Keys in the cell editor: one going down (key 0 swallows it) and a typed character (10
    // for Ctrl+Enter; the owner may change it, 0 types nothing).
    virtual void OnGridKeyDownEdit(long, long, UINT&, int) {}
    virtual void OnGridKeyPressEdit(long, long, UINT&) {}
    // A press on a header cell ended: dx, dy how far the mouse moved in pixels.
    virtual void OnGridHeaderRelease(long, int, int) {}
    // The mouse, pressed on a header cell, moved far enough to drag.
    virtual void OnGridStartDrag() {}
    // A write the recordset refused (130 a value of the wrong kind, else another error).
    virtual void OnGridError(long) {}
    // The tip shown while the vertical scroll box is dragged to a row; empty shows none.
    virtual CString OnGridScrollTip(long) { return CString(); }
    // The user is about to size a column (row -1) or a row (col -1); cancel keeps its size.
    virtual void OnGridBeforeUserResize(long, long, BOOL&) {}
    // The user has sized a column (row -1) or a row (col -1).
    virtual void OnGridAfterUserResize(long, long) {}
    // The user's options for grids changed (kGridOption... bits); every open grid is told.
    virtual void OnGridOptionsChanged(UINT) {}
};

constexpr UINT kGridOptionFont = 0x1;      // the grid font ("Database\Font")
constexpr UINT kGridOptionLabelList = 0x2; // the label list's lines per row and automatic widths
// Tells the owner of every open grid that options of the kinds changed.
void NotifyGridOptionsChanged(UINT what);

// The grid font under "Database\Font" (Name, Width, Weight, Italic, StrikeOut, Underline, Size,
// CharSet), its height member in points; the stock GUI font when no name is stored. Saving it
// is the options' change of it: every open grid is told (kGridOptionFont).
void LoadDatabaseGridFont(LOGFONTW& font);
void SaveDatabaseGridFont(const LOGFONTW& font);

class CDBGrid : public CWnd {
public:
    CDBGrid();
    ~CDBGrid() override;

    void SetEvents(IDBGridEvents* events) { m_pEvents = events; }

    // Layout.
    long GetRows() const { return m_nRows; }
    void SetRows(long rows);
    long GetCols() const { return m_nCols; }
    void SetCols(long cols);
    long GetFixedRows() const { return m_nFixedRows; }
    void SetFixedRows(long n) { m_nFixedRows = n; }
    long GetFixedCols() const { return m_nFixedCols; }
    void SetFixedCols(long n) { m_nFixedCols = n; }

    // The current cell and the other corner of the selection.
    long GetRow() const { return m_nRow; }
    void SetRow(long row);
    long GetCol() const { return m_nCol; }
    void SetCol(long col);
    long GetRowSel() const { return m_nRowSel; }
    void SetRowSel(long row);
    long GetColSel() const { return m_nColSel; }
    void SetColSel(long col);
    void GetSelection(long& row1, long& col1, long& row2, long& col2) const;
    long GetSelectionMode() const { return m_nSelectionMode; }
    void SetSelectionMode(long mode);
    BOOL GetIsSelected(long row) const;
    void SetIsSelected(long row, BOOL selected);
    // The row the table shows at its top and the first column at its leading edge: setting
    // either scrolls the table (as far as it scrolls), and both follow the user's scrolling.
    long GetTopRow() const { return m_nTopRow; }
    void SetTopRow(long row);
    long GetLeftCol() const { return m_nLeftCol; }
    void SetLeftCol(long col);
    BOOL GetColIsVisible(long col) const;
    void ShowCell(long row, long col);
    long GetMouseRow() const { return m_nMouseRow; }
    long GetMouseCol() const { return m_nMouseCol; }
    void SetMouseCell(long row, long col) { m_nMouseRow = row, m_nMouseCol = col; }

    // Behaviour.
    long GetEditable() const { return m_nEditable; }
    void SetEditable(long editable) { m_nEditable = editable; }
    long GetEditMaxLength() const { return m_nEditMaxLength; }
    void SetEditMaxLength(long n) { m_nEditMaxLength = n; }
    // 0 off: changes are not shown until redraw comes back on (any other value).
    void SetRedraw(long redraw);
    long GetRedraw() const { return m_nRedraw; }
    BOOL GetRightToLeft() const { return m_bRightToLeft; }
    void SetRightToLeft(BOOL rtl);
    // The colour of the area no cell covers; the cells keep their own.
    void SetBackColorBkg(COLORREF color);
    COLORREF GetBackColorBkg() const { return m_backColorBkg; }
    // The colours the selected cells are drawn in.
    void SetSelectionColors(COLORREF back, COLORREF fore);
    COLORREF GetBackColorSel() const { return m_backColorSel; }
    COLORREF GetForeColorSel() const { return m_foreColorSel; }
    // The cells' font, its height member in points: the stored one, read when the window is made.
    const LOGFONTW& GetGridFont() const { return m_gridFont; }
    // Name, size in points, bold (weight 700), italic, underline and strikethrough of the font
    // given; rows of the default height grow with a taller font.
    void SetGridFont(const LOGFONTW& font);
    IDBGridEvents* GetEvents() const { return m_pEvents; }

    // Binding: one row per record after the fixed row, one column per field (binary fields get
    // none) after the fixed columns. Null unbinds.
    void SetDataSource(vx::data::RecordsetPtr recordset);
    vx::data::RecordsetPtr GetDataSource() const { return m_pSource; }
    // Fed by a source instead (not owned; null unbinds): one row per record, one column per
    // field, its columns from 2 on showing its fields from 2 on. The check states of column 0
    // are the source's. Either binding replaces the other.
    void SetFlexDataSource(IVSFlexDataSource* source);
    IVSFlexDataSource* GetFlexDataSource() const { return m_pFlex; }
    // Bound to a recordset or fed by a source.
    BOOL IsBound() const { return m_pSource || m_pFlex; }
    // Reads the bound data again (record count, fields); cell settings of rows that remain stay.
    void DataRefresh();
    // The field ordinal a bound column shows, -1 for none.
    long GetBoundField(long col) const;
    // The recordset bookmark of a record row; empty for other rows.
    vx::data::Variant GetRowBookmark(long row) const;
    // How a bound value becomes cell text; the default is the value's own text.
    void SetValueFormatter(std::function<CString(const vx::data::Variant&)> f) { m_formatter = std::move(f); }

    // Columns and rows.
    long GetColWidth(long col) const;
    void SetColWidth(long col, long twips);
    long GetRowHeight(long row) const;
    // -1 restores the default.
    void SetRowHeight(long row, long twips);
    long GetColData(long col) const;
    void SetColData(long col, long data);
    BOOL GetColHidden(long col) const;
    void SetColHidden(long col, BOOL hidden);
    long GetColDataType(long col) const;
    void SetColDataType(long col, long type);
    long GetColAlignment(long col) const;
    void SetColAlignment(long col, long alignment);
    CString GetColComboList(long col) const;
    void SetColComboList(long col, const CString& list);
    CString GetColFormat(long col) const;
    void SetColFormat(long col, const CString& format);
    // Automatic widths of columns col1..col2 from their header and shown texts, wider for a
    // wider font.
    void AutoSize(long col1, long col2);
    // The widest AutoSize makes a column (setting 174), in twips; 0 keeps the built-in limit.
    void SetAutoSizeMaxWidth(long twips) { m_nAutoSizeMax = twips > 0 ? twips : 0; }
    long GetAutoSizeMaxWidth() const { return m_nAutoSizeMax; }

    // Cells.
    CString GetTextMatrix(long row, long col) const;
    // A bound data cell writes through to its record (FALSE when the recordset refused).
    BOOL SetTextMatrix(long row, long col, const CString& text);
    long GetCell(int setting, long row, long col) const;
    // Puts the setting over the range; custom format false removes all per-cell settings.
    void SetCell(int setting, long row1, long col1, long row2, long col2, long value);
    // Empties the grid: texts and cell settings.
    void Clear();
    // Removes a row (a deleted record's).
    void RemoveItem(long row);

    // Prints the grid as one document into a printer context no document was started on: the
    // shown columns at their widths (in bands across as many pages as they need), every row,
    // the fixed row heading each page. output names a file to write instead of the printer.
    // The number of pages printed, 0 when the job failed.
    int PrintGrid(CPrinterDC& dc, const CString& docName, LPCWSTR output = nullptr) const;

    // The user's actions, as the window passes them on (tests call them directly).
    void UserClick(long row, long col, int button = 1, int shift = 0);
    // An edit of the cell by the user: before-edit, validate, write, after-edit; FALSE when any
    // step refused.
    BOOL UserEdit(long row, long col, const CString& text);
    // shift: 1 Shift, 2 Ctrl, 4 Alt held. The window passes the Shift and Ctrl keys on and
    // notes which Shift key went down last.
    void UserKeyDown(UINT key, int shift);
    // The cell editor's keys as the owner answers them: the key going down (0 when swallowed)
    // and the character to type (0 for none).
    UINT UserEditKeyDown(long row, long col, UINT key, int shift);
    UINT UserEditKeyPress(long row, long col, UINT ch);
    BOOL IsRightShiftDown() const { return m_bRightShift; }
    void SetRightShiftDown(BOOL right) { m_bRightShift = right; }
    void UserHeaderRelease(long col, int dx, int dy);
    void UserDragHeader();
    // The user sizes a column (row -1) by dragging its border in the fixed rows, or a row
    // (col -1) by dragging its border in the fixed columns: the start asks the owner (FALSE
    // when it refused), the end tells it.
    BOOL UserBeginResize(long row, long col);
    void UserEndResize(long row, long col);
    // The tip of a drag of the vertical scroll box to the row (what the owner answers).
    CString ScrollTipFor(long row) const { return m_pEvents ? m_pEvents->OnGridScrollTip(row) : CString(); }
    // The rows the view shows have been asked for (the model calls it as they are painted).
    void NoteRowsShown(long first, long last);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    struct CellFormat {
        short checked = 0;
        long alignment = -1;
        long pictureAlignment = -1;
        long picture = 0;
        long back = -1;
        long fore = -1;
    };
    struct Column {
        long width = -1;
        long data = 0;
        BOOL hidden = FALSE;
        long dataType = 0;
        long alignment = flexAlignGeneral;
        CString comboList;
        CString format;
    };
    static unsigned long long Key(long row, long col) { return (unsigned long long)(unsigned long)row << 32 | (unsigned long)col; }
    Column& Col(long col);
    const Column* ColIf(long col) const;
    const std::vector<CString>& BoundRow(long row) const;
    void FlexRefresh();
    bool IsFlexCheckCell(long row, long col) const { return m_pFlex && col == 0 && row >= m_nFixedRows && row < m_nRows; }
    void Changed(bool layout);
    void ClampCursor();
    // The table scrolls by whole rows and columns: the scroll position of a row or column counts
    // the shown ones before it, and a position names the shown one it stands at.
    enum class Axis { Rows, Cols };
    bool IsHiddenOn(Axis axis, long index) const;
    int ScrollPositionOf(Axis axis, long index) const;
    long IndexAtScrollPosition(Axis axis, int position) const;
    long& ScrollPlace(Axis axis) { return axis == Axis::Rows ? m_nTopRow : m_nLeftCol; }
    bool& PendingScroll(Axis axis) { return axis == Axis::Rows ? m_bPendingTopRow : m_bPendingLeftCol; }
    void SetScrollPlace(Axis axis, long index);
    void ScrollToPlace(Axis axis);

    long m_nRows = 1;
    long m_nCols = 1;
    long m_nFixedRows = 1;
    long m_nFixedCols = 0;
    long m_nRow = 0;
    long m_nCol = 0;
    long m_nRowSel = 0;
    long m_nColSel = 0;
    long m_nTopRow = 0;
    long m_nLeftCol = 0;
    long m_nMouseRow = -1;
    long m_nMouseCol = -1;
    long m_nSelectionMode = flexSelectionFree;
    long m_nEditable = 0;
    long m_nEditMaxLength = 65535;
    long m_nAutoSizeMax = 0;
    long m_nRedraw = 2;
    long m_nDefaultRowHeight = 0;
    // The average character's width that AutoSize sizes by.
    long m_nCharTwips = 105;
    bool m_bPendingChange = false;
    bool m_bPendingLayout = false;
    bool m_bPendingTopRow = false;
    bool m_bPendingLeftCol = false;
    BOOL m_bRightToLeft = FALSE;
    BOOL m_bRightShift = FALSE;
    COLORREF m_backColorBkg = 0xFFFFFF;
    COLORREF m_backColorSel = 0xD77800;
    COLORREF m_foreColorSel = 0xFFFFFF;
    LOGFONTW m_gridFont{};
    std::vector<Column> m_columns;
    std::unordered_map<unsigned long long, CString> m_texts;
    std::unordered_map<unsigned long long, CellFormat> m_formats;
    std::vector<char> m_selected;
    std::unordered_map<long, long> m_rowHeights;
    vx::data::RecordsetPtr m_pSource;
    IVSFlexDataSource* m_pFlex = nullptr;
    vx::data::RecordsetPtr m_pReader;
    std::vector<long> m_boundFields;
    mutable long m_nCachedRow = -1;
    mutable std::vector<CString> m_cachedValues;
    std::function<CString(const vx::data::Variant&)> m_formatter;
    IDBGridEvents* m_pEvents = nullptr;
    struct ViewLink;
    std::unique_ptr<ViewLink> m_view;
    friend class DBGridModel;
};
