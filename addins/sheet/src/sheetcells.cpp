/*
 * Turns a spreadsheet selection into the block of records handed to the editor. SheetCommand reads
 * the selection into a CSheetCells, gets a layout text from the setup dialog or the settings, and
 * has the layout expanded once for each row. Tags in a layout name a column by its letters; the
 * heading after the colon is only for the reader. The settings live under the Excel host's
 * registry key and are read anew at each use, so what the dialog stored applies to the block built
 * after it. The finished block is cached until the grid changes.
 */
#include "vx/addin/sheetcells.h"

#include "vx/addin/settings.h"
#include "vx/addin/text.h"

#include <algorithm>
#include <functional>
#include <map>

namespace vx::addin {
namespace {

constexpr int kCellTextMax = 1024;
constexpr unsigned kFirstColumns = 6;
constexpr std::uint64_t kRecordsLimit = 0xFFF4;

// The heading is the cell's first line: "Price [EUR]", a line feed and "net" give "Price [EUR]".
CString Header(const CString& text)
{
    const int lf = text.Find(u'\n');
    return lf < 0 ? text : text.Left(lf);
}

// Brackets mark the ends of a tag, so a heading must not bring its own: "B:Price [EUR]" becomes
// "B:Price EUR".
CString WithoutBrackets(const CString& text)
{
    CString t = text;
    t.Remove(u'[');
    t.Remove(u']');
    return t;
}

// The tag scan of a line: resolve gives a named tag's output.
CString ScanLine(const CString& line, const std::function<CString(const CString&)>& resolve)
{
    // An empty tag stays as "[]" and does not reach resolve, which may therefore look at name[0].
    return ScanTags(line, [&](CString& out, const CString& name) { out += name.IsEmpty() ? CString(u"[]") : resolve(name); });
}

// A line with a tag to scan: an opening bracket, and a closing one after its first character.
bool HasTags(const CString& line)
{
    return line.Find(u'[') >= 0 && line.Find(u']', 1) >= 0;
}

CString Key(const CString& name)
{
    const int colon = name.Find(u':');
    return colon < 0 ? name : name.Left(colon);
}

CString ExcelKey()
{
    return HostKey(Host::Excel);
}

// missing is the answer when the value can't be read; otherwise every number but zero counts as
// true.
bool Flag(const char16_t* name, bool missing)
{
    DWORD v = 0;
    if (!ReadRegistryDword(HKEY_CURRENT_USER, ExcelKey(), name, v))
        return missing;
    return v != 0;
}

} // namespace

// Letters count from 1 with no digit for zero, hence the n - 1: 28 gives B (27 % 26 = 1), then 27
// / 26 = 1 gives A, so "AB"; 26 gives "Z". Zero and below give an empty string.
CString ColumnLetters(long column)
{
    std::u16string s;
    for (long n = column; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), char16_t(u'A' + (n - 1) % 26));
    return CString(s);
}

bool SheetSettings::ShowDialog() { return Flag(u"AddinDispExcelDlg", true); }
bool SheetSettings::UseLastSetup() { return Flag(u"AddinExcelLastSetup", false); }
bool SheetSettings::RemoveSpaceRow() { return Flag(u"AddinExcelRemoveSpaceRow", false); }

bool SheetSettings::LastSetupText(CString& text)
{
    text.Empty();
    return ReadRegistryString(HKEY_CURRENT_USER, ExcelKey(), u"AddinExcelText", text);
}

CString SheetSettings::CodeColumn()
{
    CString code;
    ReadRegistryString(HKEY_CURRENT_USER, ExcelKey(), u"AddinExcelCode", code);
    return code;
}

// Each result is joined with "&& ok" after its write, so one failure does not keep the later
// values from being written.
bool SheetSettings::Store(const CString& code, bool lastSetup, const CString& layout, bool removeSpaceRow)
{
    const CString key = ExcelKey();
    bool ok = WriteRegistryString(HKEY_CURRENT_USER, key, u"AddinExcelCode", code);
    ok = WriteRegistryDword(HKEY_CURRENT_USER, key, u"AddinExcelLastSetup", lastSetup ? 1 : 0) && ok;
    // Without reuse, an earlier stored layout stays as it is.
    if (lastSetup)
        ok = WriteRegistryString(HKEY_CURRENT_USER, key, u"AddinExcelText", layout) && ok;
    return WriteRegistryDword(HKEY_CURRENT_USER, key, u"AddinExcelRemoveSpaceRow", removeSpaceRow ? 1 : 0) && ok;
}

void CSheetCells::Clear()
{
    rows_.clear();
    columns_ = 0;
    block_.clear();
    // The cached block belongs to the old grid and must be built again.
    built_ = false;
}

// Every row gets exactly one cell for each column: short rows are filled with empty cells and
// surplus texts ignored. The methods below rely on this when they index rows_ by a column below
// columns_.
void CSheetCells::SetGrid(const std::vector<long>& columns, const std::vector<std::vector<CString>>& texts)
{
    Clear();
    bool anyText = false;
    for (const auto& rowTexts : texts) {
        std::vector<Cell> row;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            Cell cell;
            cell.letters = ColumnLetters(columns[c]);
            // The record's structure is the add-in's: no cell adds fields or records.
            CString text = c < rowTexts.size() ? StripControls(rowTexts[c]) : CString();
            if (text.GetLength() > kCellTextMax)
                text = text.Left(kCellTextMax);
            anyText = anyText || !text.IsEmpty();
            cell.text = text;
            row.push_back(std::move(cell));
        }
        rows_.push_back(std::move(row));
    }
    columns_ = unsigned(columns.size());
    // A grid without text is dropped whole, so RowCount() == 0 is all a caller needs to test.
    if (rows_.empty() || !anyText)
        Clear();
}

// Rows come from all areas, columns only from those that reach the topmost row. With A1:B1 and D5
// picked, the grid has rows 1 and 5 and columns A and B, so D5 itself is not read.
void CSheetCells::ReadSelection(SheetHost& host)
{
    Clear();
    std::vector<SheetArea> areas;
    if (!host.SelectionAreas(areas) || areas.empty())
        return;
    long lastRow = 0, lastColumn = 0;
    if (!host.LastUsedCell(lastRow, lastColumn))
        return;
    long topRow = areas.front().row;
    for (const SheetArea& a : areas)
        topRow = std::min(topRow, a.row);
    // The rows in the order met, and the columns of the topmost row (twice when picked twice).
    std::vector<long> rowList;
    std::vector<long> columnList;
    std::map<long, bool> seen;
    for (const SheetArea& a : areas) {
        const long top = a.row, left = a.column;
        // Cut to the used part of the sheet, so that picking whole columns doesn't read every
        // empty row below the data.
        const long bottom = std::min(top + a.rows - 1, lastRow);
        const long right = std::min(left + a.columns - 1, lastColumn);
        for (long r = top; r <= bottom; ++r) {
            for (long c = left; c <= right; ++c) {
                if (!seen.count(r)) {
                    seen[r] = true;
                    rowList.push_back(r);
                }
                if (r == topRow)
                    columnList.push_back(c);
            }
        }
    }
    // Rows go into sheet order whatever order they were picked in; columns keep the order of
    // picking.
    std::sort(rowList.begin(), rowList.end());
    std::vector<std::vector<CString>> texts;
    for (long r : rowList) {
        std::vector<CString> row;
        for (long c : columnList)
            row.push_back(host.CellText(r, c));
        texts.push_back(std::move(row));
    }
    // Empty when the topmost row has no picked cell within the used part; the grid then stays
    // cleared.
    if (columnList.empty())
        return;
    SetGrid(columnList, texts);
}

// Outside the grid the result is an empty cell, so callers need no range check of their own.
CSheetCells::Cell CSheetCells::GetCell(unsigned row, unsigned column) const
{
    if (row >= rows_.size() || column >= columns_)
        return Cell();
    return rows_[row][column];
}

CString CSheetCells::ColumnTag(unsigned column) const
{
    const Cell head = GetCell(0, column);
    return u'[' + WithoutBrackets(head.letters + u':' + Header(head.text)) + u']';
}

// Unlike the tag, the list item keeps the brackets of the heading.
CString CSheetCells::ColumnItem(unsigned column) const
{
    const Cell head = GetCell(0, column);
    return head.letters + u':' + Header(head.text);
}

// Finds the first column whose letters equal the part of the name before the colon. With shorten,
// the last character is dropped until something matches: "AB" finds column A if the grid has no
// AB.
std::optional<unsigned> CSheetCells::FindCell(unsigned row, const CString& name, bool shorten) const
{
    if (row >= rows_.size())
        return std::nullopt;
    CString key = Key(name);
    while (!key.IsEmpty()) {
        for (unsigned c = 0; c < columns_; ++c)
            if (rows_[row][c].letters == key)
                return c;
        if (!shorten)
            break;
        key = key.Left(key.GetLength() - 1);
    }
    return std::nullopt;
}

// Fits a stored layout to the present grid. A tag whose column is there gets the current heading,
// so "[A:Old]" becomes "[A:Name]"; one whose column is missing is removed.
CString CSheetCells::RefreshTagNames(const CString& layout) const
{
    CString out;
    for (const CString& line : SplitLines(layout)) {
        CString built = line;
        if (HasTags(line)) {
            built = ScanLine(line, [this](const CString& name) -> CString {
                // A name that doesn't begin with a capital letter can't be a column and is put
                // back with its brackets.
                if (name[0] < u'A' || name[0] > u'Z')
                    return u'[' + name + u']';
                if (auto c = FindCell(0, name, false))
                    return ColumnTag(*c);
                return CString();
            });
        }
        if (!out.IsEmpty())
            out += u"\r\n";
        out += built;
    }
    return out;
}

CString CSheetCells::ExpandLayout(const CString& layout, unsigned row, bool dropBlankLines) const
{
    return ExpandLines(layout, dropBlankLines, HasTags, [this, row](const CString& line) {
        return ScanLine(line, [this, row](const CString& name) -> CString {
            if (auto c = FindCell(row, name, true))
                return rows_[row][*c].text;
            // An unknown tag stays visible in the text, where RefreshTagNames would have removed a
            // column's tag.
            return u'[' + name + u']';
        });
    });
}

CString CSheetCells::GetLayoutText() const
{
    if (SheetSettings::UseLastSetup()) {
        CString text;
        // With reuse on but no stored text the layout is empty; the default tags are not used in
        // its place.
        return SheetSettings::LastSetupText(text) ? RefreshTagNames(text) : CString();
    }
    CString out;
    for (unsigned c = 0; c < columns_; ++c) {
        if (c)
            out += u' ';
        out += ColumnTag(c);
    }
    return out;
}

// The letters must match exactly, with no shortening as in ExpandLayout. If the column was picked
// twice, the first one counts.
CString CSheetCells::GetCodeText(unsigned row) const
{
    const CString code = SheetSettings::CodeColumn();
    if (code.IsEmpty() || row >= rows_.size())
        return CString();
    for (unsigned c = 0; c < columns_; ++c)
        if (rows_[row][c].letters == code)
            return rows_[row][c].text;
    return CString();
}

CString CSheetCells::GetFirstColumnsText(unsigned row) const
{
    CString out;
    if (row >= rows_.size())
        return out;
    for (unsigned c = 0; c < std::min(columns_, kFirstColumns); ++c) {
        if (c)
            out += kFieldSeparator;
        out += rows_[row][c].text;
    }
    return out;
}

// Each row gives one record of four fields: the first line of the expanded layout, the whole
// expanded layout, the code and the first columns. Rows dropped as blank don't count towards the
// size.
std::u16string CSheetCells::BuildRecords(const CString& layout, AddinUi* ui) const
{
    std::u16string records;
    std::uint64_t size = 0;
    for (unsigned r = 0; r < rows_.size(); ++r) {
        const bool drop = SheetSettings::RemoveSpaceRow();
        const CString f2 = ExpandLayout(layout, r, drop);
        const CString f1 = FirstLine(f2);
        const CString f3 = GetCodeText(r);
        const CString f4 = GetFirstColumnsText(r);
        if (drop) {
            // Blank cells make a blank record: the separators between the column texts of
            // field 4 do not count as text.
            CString all = f1 + f2 + f3 + f4;
            all.Remove(u' ');
            all.Remove(kFieldSeparator);
            if (all.IsEmpty())
                continue;
        }
        // Size in bytes: two for each UTF-16 unit and 8 for each record, so fields of 4, 10, 1 and
        // 5 units count 2 * 20 + 8 = 48.
        size += 2 * std::uint64_t(f1.GetLength() + f2.GetLength() + f3.GetLength() + f4.GetLength()) + 8;
        if (size >= kRecordsLimit) {
            // Without the right-to-left switch, as the original showed it.
            if (ui)
                ui->MessageBox(IconLibrary().Load(kMsgSheetTooLarge), kAddinCaption, kMbIconInformation);
            // Too large means no block at all, not a shortened one; HasRecords is false for the
            // empty string.
            return std::u16string();
        }
        AppendRecord(records, {f1, f2, f3, f4});
    }
    return BlockHead() + records;
}

std::u16string CSheetCells::GetBlockText(const CString& layout, AddinUi* ui)
{
    // Only the first call uses layout; later ones return the same block until Clear or SetGrid. An
    // empty result is kept too, so the size message isn't shown again.
    if (!built_) {
        block_ = BuildRecords(layout, ui);
        built_ = true;
    }
    return block_;
}

bool CSheetCells::HasRecords(const std::u16string& block)
{
    return block.size() > kHeadUnits;
}

namespace {

LinkMessages SheetMessages(const StringSource* strings)
{
    LinkMessages m;
    m.strings = strings;
    m.rtl = RtlRule::NotZero;
    return m;
}

} // namespace

SheetCommand::SheetCommand(AddinUi* ui, SheetSetup* setup, const StringSource* strings)
    : ui_(ui), setup_(setup), strings_(strings ? strings : &IconLibrary()),
      link_(Host::Excel, ui, SheetMessages(strings_))
{
}

void SheetCommand::Show(UINT id)
{
    ShowAddinMessage(ui_, strings_->Load(id), kAddinCaption, kMbIconInformation, RtlRule::NotZero);
}

// Returns 1 only when a block went to the editor; cancel, a message or a host error gives 0.
int SheetCommand::OnButtonClick(SheetHost* host)
{
    // A click that comes in while an earlier one is still at work, for instance with its dialog
    // open, is ignored.
    if (!CheckIconLibrary(ui_) || busy_)
        return 0;
    const BusyScope busy(busy_);
    try {
        if (!host || !host->ActiveSheetIsWorksheet()) {
            Show(kMsgNoWorksheet);
            return 0;
        }
        std::vector<SheetArea> areas;
        // ReadSelection asks for the areas again; asking here first separates "no range" from "no
        // text" in the messages.
        if (!host->SelectionAreas(areas) || areas.empty()) {
            Show(kMsgNoRange);
            return 0;
        }
        CSheetCells cells;
        cells.ReadSelection(*host);
        if (cells.RowCount() == 0) {
            Show(kMsgNoText);
            return 0;
        }
        CString layout;
        if (SheetSettings::ShowDialog()) {
            if (!setup_ || !setup_->Run(cells, layout))
                return 0;
        } else {
            // With the dialog turned off, the layout is the last one stored or a tag for each
            // column.
            layout = cells.GetLayoutText();
        }
        const std::u16string block = cells.GetBlockText(layout, ui_);
        // A head without records (every row dropped) is nothing to hand over.
        if (!CSheetCells::HasRecords(block))
            return 0;
        link_.SendToEditor(block);
        return 1;
    } catch (const HostError&) {
        return 0;
    }
}

} // namespace vx::addin
