// A sheet's grid as a table, with the spreadsheet driver's header and type rules.
#include "vx/data/xlsxreader.h"

#include "vx/base/codepage.h"

#include <algorithm>
#include <string>

namespace vx::data {

namespace {

// Counted from the first used column, not from column A. Cells beyond the cap are dropped without
// an error.
constexpr std::size_t kMaxTableColumns = 255;

// ASCII only, so an accented letter, a space or a hyphen is enough to have the sheet name quoted.
bool IsPlainNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

// The dollar sign marks a sheet and goes inside the quotes when there are any: Sheet1 gives
// Sheet1$, My Sheet gives 'My Sheet$', and Bob's gives 'Bob''s$'.
std::u16string SheetTableName(std::u16string_view sheet)
{
    // all_of is true for no characters at all, so the empty name is ruled out separately and takes
    // the quoted form.
    bool plain = !sheet.empty() && std::all_of(sheet.begin(), sheet.end(), IsPlainNameChar);
    if (plain)
        return std::u16string(sheet) + u"$";
    std::u16string out = u"'";
    for (char16_t c : sheet) {
        out.push_back(c);
        if (c == u'\'')
            out.push_back(c);
    }
    return out + u"$'";
}

RowSet SheetToRowSet(const SheetGrid& grid, const SheetOptions& options, std::u16string_view table)
{
    // The used range starts at the first row and column that hold anything.
    std::size_t firstRow = 0;
    // A row with no cells also counts as blank. If every row is blank, firstRow ends at
    // grid.size() and the result has neither columns nor rows.
    while (firstRow < grid.size() &&
           std::all_of(grid[firstRow].begin(), grid[firstRow].end(), [](const Variant& v) { return v.IsEmpty(); }))
        ++firstRow;
    // width is one past the last used column, measured from column 0. Cells in columns 2 to 4 give
    // width 5 and firstCol 2, hence 3 table columns.
    std::size_t width = 0, firstCol = SIZE_MAX;
    for (std::size_t r = firstRow; r < grid.size(); ++r)
        for (std::size_t c = 0; c < grid[r].size(); ++c)
            if (!grid[r][c].IsEmpty()) {
                width = std::max(width, c + 1);
                firstCol = std::min(firstCol, c);
            }
    // With nothing found firstCol is still SIZE_MAX, so the subtraction is made only when width is
    // not 0.
    std::size_t ncols = width == 0 ? 0 : std::min(width - firstCol, kMaxTableColumns);
    // r is a grid row, but c counts from firstCol. Rows may be shorter than the used range; the
    // static empty value gives those cells something that outlives the call to refer to.
    auto cell = [&](std::size_t r, std::size_t c) -> const Variant& {
        static const Variant empty;
        const auto& row = grid[r];
        return firstCol + c < row.size() ? row[firstCol + c] : empty;
    };

    RowSet rs;
    std::size_t dataStart = firstRow + (options.header && firstRow < grid.size() ? 1 : 0);
    for (std::size_t c = 0; c < ncols; ++c) {
        ColumnInfo info;
        std::u16string name;
        if (options.header && firstRow < grid.size()) {
            Variant t;
            const Variant& h = cell(firstRow, c);
            // A heading such as the number 2020 becomes text. A blank or unconvertible one leaves
            // name empty, which leads to the positional name below.
            if (!h.IsEmpty() && SUCCEEDED(ChangeType(h, VT_BSTR, &t)))
                name = t.AsString();
            // Done before the duplicate check, so "a.b" after "a#b" counts as a repeat.
            std::replace(name.begin(), name.end(), u'.', u'#');
        }
        // F1 is the first used column, wherever it stands in the sheet. A repeated heading keeps
        // its name in the earlier column, and the later one gets its F number.
        std::u16string positional = u"F" + vx::FromUtf8(std::to_string(c + 1));
        bool used = name.empty();
        for (auto& prev : rs.columns)
            if (prev.name == name)
                used = true;
        info.name = used ? positional : name;

        // The type from the scanned rows.
        bool any = false, allBool = true, allDate = true, allNumber = true, long_ = false;
        std::size_t scanned = 0;
        for (std::size_t r = dataStart; r < grid.size(); ++r) {
            // Blank cells use up the limit too: with 8, the first 8 data rows are looked at. Zero
            // or less scans them all.
            if (options.maxScanRows > 0 && scanned++ >= std::size_t(options.maxScanRows))
                break;
            const Variant& v = cell(r, c);
            if (v.IsEmpty())
                continue;
            any = true;
            VARTYPE vt = v.vt();
            allBool = allBool && vt == VT_BOOL;
            allDate = allDate && vt == VT_DATE;
            // Dates pass as numbers, so dates mixed with numbers make a double column. That is why
            // allDate must be tested before allNumber below.
            allNumber = allNumber && (vt == VT_R8 || vt == VT_DATE);
            if (vt == VT_BSTR && v.AsString().size() > 255)
                long_ = true;
        }
        // The all flags start true, so without any a blank column would come out as boolean. It
        // becomes adVarWChar instead.
        if (any && allBool)
            info.type = adBoolean;
        else if (any && allDate)
            info.type = adDate;
        else if (any && allNumber)
            info.type = adDouble;
        else
            info.type = long_ ? adLongVarWChar : adVarWChar;
        info.definedSize = info.type == adVarWChar ? 255 : info.type == adLongVarWChar ? 536870910 : 0;
        info.baseTable = std::u16string(table);
        info.baseColumn = info.name;
        info.attributes = adFldIsNullable | adFldMayBeNull | (info.type == adLongVarWChar ? adFldLong : 0) |
                          (info.type == adVarWChar || info.type == adLongVarWChar ? 0 : adFldFixed);
        rs.columns.push_back(std::move(info));
    }

    static const VARTYPE kTypeOf[] = {VT_BOOL, VT_DATE, VT_R8, VT_BSTR};
    std::vector<VARTYPE> want(ncols);
    for (std::size_t c = 0; c < ncols; ++c) {
        DataTypeEnum t = rs.columns[c].type;
        // Both text types fall through to VT_BSTR.
        want[c] = t == adBoolean ? kTypeOf[0] : t == adDate ? kTypeOf[1] : t == adDouble ? kTypeOf[2] : kTypeOf[3];
    }
    // Keys run from 1 in sheet order. Blank rows below the start are kept as rows of nulls and
    // take a key as well.
    std::int64_t key = 0;
    for (std::size_t r = dataStart; r < grid.size(); ++r) {
        RowData row;
        row.key = ++key;
        row.values.reserve(ncols);
        for (std::size_t c = 0; c < ncols; ++c) {
            const Variant& v = cell(r, c);
            Variant out = Variant::Null();
            if (v.IsEmpty()) {
            } else if (v.vt() == want[c]) {
                out = v;
            } else if (want[c] == VT_BSTR || (want[c] == VT_R8 && v.vt() == VT_DATE)) {
                // Only text columns take any kind of value, and number columns take dates.
                // Whatever else differs stays null: with two rows scanned, a column of 1, 2, "n/a"
                // is a double column and its third value is null.
                Variant t;
                if (SUCCEEDED(ChangeType(v, want[c], &t)))
                    out = std::move(t);
            }
            row.values.push_back(std::move(out));
        }
        rs.rows.push_back(std::move(row));
    }
    return rs;
}

} // namespace vx::data
