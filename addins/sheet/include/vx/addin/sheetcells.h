// The spreadsheet add-in without its host: the selected cells as a grid, the layout text with
// its column tags, the records and the click.
#pragma once
#include "vx/addin/handover.h"
#include "vx/addin/strings.h"
#include "vx/addin/ui.h"
#include "vx/base/cstring.h"

#include <optional>
#include <string>
#include <vector>

namespace vx::addin {

// Icon-library strings of the spreadsheet add-in.
constexpr UINT kMsgNoWorksheet = 2;
constexpr UINT kMsgNoRange = 3;
constexpr UINT kMsgNoText = 8;
constexpr UINT kMsgSheetTooLarge = 11;
constexpr UINT kCodeColumnNone = 54;

// One area of the selection: its top-left cell (1-based) and its size.
struct SheetArea {
    long row = 1;
    long column = 1;
    long rows = 1;
    long columns = 1;
};

// What the spreadsheet tells the add-in (the host issue implements it). A call may throw
// HostError, which ends the click without a message.
class SheetHost {
public:
    virtual ~SheetHost() = default;
    virtual bool ActiveSheetIsWorksheet() = 0;
    // False when the selection is no range of cells.
    virtual bool SelectionAreas(std::vector<SheetArea>& areas) = 0;
    // The last cell of the used range (SpecialCells(11)); false when the sheet has none.
    virtual bool LastUsedCell(long& row, long& column) = 0;
    // The text the sheet shows for the cell.
    virtual CString CellText(long row, long column) = 0;
};

// The spreadsheet's column naming: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA, 16384 XFD.
CString ColumnLetters(long column);

// The settings under "...\VxDesigner\Excel", read afresh each time.
struct SheetSettings {
    static bool ShowDialog();        // AddinDispExcelDlg: missing counts as set
    static bool UseLastSetup();      // AddinExcelLastSetup
    static bool LastSetupText(CString& text); // AddinExcelText; false when missing
    static bool RemoveSpaceRow();    // AddinExcelRemoveSpaceRow
    static CString CodeColumn();     // AddinExcelCode
    // The setup dialog's OK: the code column, the reuse flag and (only when it is set) the
    // layout, the blank-line flag.
    static bool Store(const CString& code, bool lastSetup, const CString& layout, bool removeSpaceRow);
};

class CSheetCells {
public:
    struct Cell {
        CString letters;
        CString text;
    };

    CSheetCells() = default;

    // Clears the grid and reads the selection of the active worksheet into it.
    void ReadSelection(SheetHost& host);
    // Fills the grid directly: row texts by column numbers (used by tests and by hosts that
    // gather cells themselves).
    void SetGrid(const std::vector<long>& columns, const std::vector<std::vector<CString>>& texts);
    void Clear();

    unsigned RowCount() const { return unsigned(rows_.size()); }
    unsigned ColumnCount() const { return columns_; }
    Cell GetCell(unsigned row, unsigned column) const;

    // The column tag "[letters:header]" (brackets inside taken out) and the dialog's item
    // "letters:header" for a grid column.
    CString ColumnTag(unsigned column) const;
    CString ColumnItem(unsigned column) const;

    // The first cell of the row whose letters equal the tag name up to its ":"; with
    // shortening, the key loses its last character until one matches.
    std::optional<unsigned> FindCell(unsigned row, const CString& name, bool shorten) const;
    CString RefreshTagNames(const CString& layout) const;
    CString ExpandLayout(const CString& layout, unsigned row, bool dropBlankLines) const;
    CString GetLayoutText() const;
    CString GetCodeText(unsigned row) const;
    CString GetFirstColumnsText(unsigned row) const;

    // The block text: the head and a record per row; empty (after message 11 when a ui is
    // given) when the records would not fit. Built once per grid.
    std::u16string GetBlockText(const CString& layout, AddinUi* ui);
    // Whether a block text holds a record beside the head.
    static bool HasRecords(const std::u16string& block);

private:
    std::u16string BuildRecords(const CString& layout, AddinUi* ui) const;
    std::vector<std::vector<Cell>> rows_;
    unsigned columns_ = 0;
    std::u16string block_;
    bool built_ = false;
};

// The spreadsheet's setup dialog (the host issue runs it in a program of ours): given the
// grid, it answers the layout text, or false on cancel.
class SheetSetup {
public:
    virtual ~SheetSetup() = default;
    virtual bool Run(CSheetCells& cells, CString& layout) = 0;
};

class SheetCommand {
public:
    SheetCommand(AddinUi* ui, SheetSetup* setup, const StringSource* strings = nullptr);
    // Menucommand::OnButtonClick of the spreadsheet: 1 when a block was handed over or tried.
    int OnButtonClick(SheetHost* host);
    EditorLink& Link() { return link_; }

private:
    void Show(UINT id);
    AddinUi* ui_;
    SheetSetup* setup_;
    const StringSource* strings_;
    bool busy_ = false;
    EditorLink link_;
};

} // namespace vx::addin

namespace vx::addin {

// The grid as text for the setup dialog program: "columns" and the column numbers, then a
// "row" line of texts per grid row, fields separated by tabs, UTF-8, with tab, CR, LF and
// backslash escaped. GridFromText refuses (false, grid cleared) anything else.
std::string GridToText(const CSheetCells& cells);
bool GridFromText(const std::string& text, CSheetCells& cells);
// The column number of column letters (A 1, XFD 16384); 0 for anything but capital letters.
long ColumnNumber(const CString& letters);

} // namespace vx::addin
