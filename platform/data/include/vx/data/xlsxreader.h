// Spreadsheets as tables. The .xlsx reader takes the workbook's bytes (a zip of XML parts) and
// gives the sheet names in workbook order and one sheet's cells: numbers VT_R8, text VT_BSTR
// (shared or inline), booleans VT_BOOL, numbers with a date format VT_DATE (as OLE dates, in the
// workbook's 1900 or 1904 system), errors and blanks VT_EMPTY. SheetToRowSet then makes a table of
// a grid of such cells, with the spreadsheet driver's header and type rules; the .xls provider
// shares it.
#pragma once

#include "vx/data/provider.h"
#include "vx/data/variant.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::data {

struct XlsxLimits {
    // Caps on what one workbook may make; a larger one is refused, never half read.
    std::size_t maxPartBytes = std::size_t(128) << 20; // one XML part, uncompressed
    std::size_t maxCells = std::size_t(4) << 20;       // rows times columns of the grid
    std::size_t maxStrings = std::size_t(4) << 20;     // shared strings
};

using SheetGrid = std::vector<std::vector<Variant>>;

// The names of the workbook's sheets. False, with a reason, for a damaged workbook.
bool ReadXlsxSheetNames(std::string_view bytes, std::vector<std::u16string>* names, std::u16string* error = nullptr);
// The cells of the sheet of that name (exact), rows of equal length. False, with a reason, for
// a damaged workbook, a missing sheet, or one over the limits.
bool ReadXlsxSheet(std::string_view bytes, std::u16string_view sheet, const XlsxLimits& limits, SheetGrid* grid,
                   std::u16string* error = nullptr);

struct SheetOptions {
    bool header = true;  // HDR=YES
    int maxScanRows = 8; // rows read to guess the types; 0 means every row
};

// A table of a grid. Types: a column whose scanned cells (blank ones aside) are all booleans is
// adBoolean, all dates adDate, all numbers (dates among them) adDouble, anything else text,
// adLongVarWChar when a scanned value is over 255 characters. In a text column other cells read
// as their text; elsewhere a cell that does not fit reads as null, and so does every blank cell.
// Names: HDR=NO or a blank name gives F1..Fn; '.' becomes '#'; a name used before gets F and its
// position. At most 255 columns.
RowSet SheetToRowSet(const SheetGrid& grid, const SheetOptions& options, std::u16string_view table);

// "Sheet1$", the name the spreadsheet driver gives a sheet, quoted as it does ('My Sheet$')
// when the name holds other than letters, digits and '_'.
std::u16string SheetTableName(std::u16string_view sheet);

} // namespace vx::data
