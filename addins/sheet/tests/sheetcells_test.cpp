// The spreadsheet add-in's grid, layouts and records over an in-memory sheet.
#include "vx/addin/sheetcells.h"
#include "vx/addin/text.h"
#include "vx/addintest/stubenv.h"

#include <gtest/gtest.h>

#include <map>

using namespace vx::addin;
using vx::addintest::RecordingUi;
using vx::addintest::StubEnv;

namespace {

// A worksheet: cells by A1 name, the selection's areas, the used range from the cells.
class Sheet : public SheetHost {
public:
    // Keyed by row, then column, both counted from 1 as in the sheet: {2, 1} is A2. A key with an
    // empty text still counts as a used cell.
    std::map<std::pair<long, long>, CString> cells;
    std::vector<SheetArea> areas;
    bool worksheet = true;
    bool range = true;
    int reads = 0;

    void Put(long row, long column, const CString& text) { cells[{row, column}] = text; }
    // Rows of texts from A1 on.
    void Fill(const std::vector<std::vector<CString>>& rows)
    {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                Put(long(r) + 1, long(c) + 1, rows[r][c]);
    }
    // Adds an area to the ones already selected, so repeated calls build a multiple selection in
    // the order it was picked.
    void Select(long row, long column, long rows, long columns) { areas.push_back({row, column, rows, columns}); }

    bool ActiveSheetIsWorksheet() override { return worksheet; }
    // The areas are handed out even when the answer is false, so a caller has to go by the return
    // value and not by what it finds in out.
    bool SelectionAreas(std::vector<SheetArea>& out) override
    {
        out = areas;
        return range;
    }
    // Row and column are maximised separately, so the corner reported may itself hold no cell: A6
    // and E1 give E6. A sheet without cells reports A1.
    bool LastUsedCell(long& row, long& column) override
    {
        row = column = 1;
        for (const auto& [at, text] : cells) {
            row = std::max(row, at.first);
            column = std::max(column, at.second);
        }
        return true;
    }
    CString CellText(long row, long column) override
    {
        ++reads;
        auto it = cells.find({row, column});
        return it == cells.end() ? CString() : it->second;
    }
};

// Takes the letters from grid row 0, the row that decides the columns. A grid without columns
// gives an empty list and no cell is asked for.
std::vector<CString> ColumnsOf(const CSheetCells& grid)
{
    std::vector<CString> out;
    for (unsigned c = 0; c < grid.ColumnCount(); ++c)
        out.push_back(grid.GetCell(0, c).letters);
    return out;
}

// Each grid row's number as its first cell's text says ("r<row>").
std::vector<CString> RowsOf(const CSheetCells& grid)
{
    std::vector<CString> out;
    for (unsigned r = 0; r < grid.RowCount(); ++r)
        out.push_back(grid.GetCell(r, 0).text);
    return out;
}

// Builds the expected form of one record: U+0002 opens it and U+0001 stands between fields, none
// after the last. Empty fields keep their separators, so three empty fields give U+0002 U+0001
// U+0001.
std::u16string Rec(std::initializer_list<const char16_t*> fields)
{
    std::u16string r = u"\x0002";
    bool first = true;
    for (const char16_t* f : fields) {
        if (!first)
            r += u'\x0001';
        r += f;
        first = false;
    }
    return r;
}

} // namespace

TEST(SheetCells, ColumnLettersCountInBase26WithoutZero)
{
    // The cases sit on both sides of each change of length, where an ordinary base 26 with a zero
    // digit would go wrong. 702 is 26 x 26 + 26, hence ZZ, and 16384 is 24 x 676 + 6 x 26 + 4,
    // hence XFD.
    const std::pair<long, const char16_t*> cases[] = {{1, u"A"},    {26, u"Z"},    {27, u"AA"},    {52, u"AZ"},
                                                      {53, u"BA"},  {702, u"ZZ"},  {703, u"AAA"},  {16384, u"XFD"}};
    for (const auto& [n, letters] : cases)
        EXPECT_EQ(ColumnLetters(n), CString(letters)) << n;
}

TEST(SheetCells, TheSelectionBecomesRowsOfTheColumnsOfItsTopRow)
{
    struct Case {
        const char* what;
        std::vector<SheetArea> areas;
        long lastRow, lastColumn; // a cell put there makes the used range
        std::vector<CString> rows;
        std::vector<CString> columns;
    };
    // The topmost selected row fixes the columns for every row: in "two areas" rows 5 and 6 are
    // read in A and B although D and E were picked there. Rows come out in numeric order, a column
    // picked twice stays twice, and all is cut to the used range. When the top row has no column
    // inside that range the grid is empty, even if a lower area lies within it.
    const Case cases[] = {
        {"two areas", {{1, 1, 2, 2}, {5, 4, 2, 2}}, 6, 5, {u"r1", u"r2", u"r5", u"r6"}, {u"A", u"B"}},
        {"whole column", {{1, 1, 1048576, 1}}, 20, 3, {}, {u"A"}},
        {"lower area wider", {{1, 4, 1, 2}, {2, 1, 4, 2}}, 5, 5, {u"", u"", u"", u"", u""}, {u"D", u"E"}},
        {"overlap", {{1, 1, 1, 2}, {1, 2, 1, 2}}, 1, 3, {u"r1"}, {u"A", u"B", u"B", u"C"}},
        {"beyond the used range", {{9, 9, 1, 1}}, 3, 3, {}, {}},
        {"top row right of the used columns", {{1, 7, 1, 1}, {2, 1, 2, 1}}, 3, 3, {}, {}},
        {"picked out of order", {{10, 1, 1, 1}, {9, 1, 1, 1}, {100, 1, 1, 1}}, 100, 1, {u"r9", u"r10", u"r100"}, {u"A"}},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        // Column A of every used row names its row, which is what RowsOf reads back.
        for (long r = 1; r <= c.lastRow; ++r)
            sheet.Put(r, 1, u"r" + CString(vx::FromUtf8(std::to_string(r))));
        // The corner cell stretches the used range to the case's size. A text already there is
        // kept, because with lastColumn 1 the corner is a row label: "picked out of order" needs
        // its r100.
        sheet.Put(c.lastRow, c.lastColumn, sheet.CellText(c.lastRow, c.lastColumn).IsEmpty() ? CString(u"x")
                                                                                            : sheet.cells[{c.lastRow, c.lastColumn}]);
        sheet.areas = c.areas;
        CSheetCells grid;
        grid.ReadSelection(sheet);
        const std::string what = c.what;
        EXPECT_EQ(ColumnsOf(grid), c.columns) << what;
        // Here the case's row list is left empty and the count alone is compared: 1048576 selected
        // rows shrink to the 20 used ones.
        if (what == "whole column") {
            EXPECT_EQ(grid.RowCount(), 20u);
        } else if (what != "lower area wider") {
            EXPECT_EQ(RowsOf(grid), c.rows) << what;
        } else {
            EXPECT_EQ(grid.RowCount(), 5u);
        }
    }
}

TEST(SheetCells, TwoByTwoCellsWithoutDialogOrLayoutGiveTheseRecords)
{
    // Has to stand before anything that reads settings: it points the registry and the editor
    // folder at a temporary folder, so no layout or code column is stored yet. Its destructor ends
    // the stub editor that the click starts.
    StubEnv env;
    Sheet sheet;
    sheet.Fill({{u"Name", u"City"}, {u"Ann", u"Rome"}});
    sheet.Select(1, 1, 2, 2);
    CSheetCells grid;
    grid.ReadSelection(sheet);
    EXPECT_EQ(grid.GetLayoutText(), CString(u"[A:Name] [B:City]"));
    // The heading row gives a record like any other. Fields 1 and 2 both hold the expanded layout,
    // field 3 is empty as no code column is set, and the cells follow.
    const std::u16string expected = BlockHead() + Rec({u"Name City", u"Name City", u"", u"Name", u"City"}) +
                                    Rec({u"Ann Rome", u"Ann Rome", u"", u"Ann", u"Rome"});
    EXPECT_EQ(grid.GetBlockText(grid.GetLayoutText(), nullptr), expected);

    // The click hands exactly that to the editor.
    WriteRegistryDword(HKEY_CURRENT_USER, HostKey(Host::Excel), u"AddinDispExcelDlg", 0);
    RecordingUi ui;
    SheetCommand command(&ui, nullptr);
    EXPECT_EQ(command.OnButtonClick(&sheet), 1);
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The stub logs the bytes from offset 4 on, so the text with its head must begin right there
    // in the shared block.
    EXPECT_EQ(lines[0].hex, vx::addintest::Utf16Hex(expected));
    EXPECT_TRUE(ui.shown.empty());
}

TEST(SheetCells, LayoutsExpandRowByRow)
{
    StubEnv env;
    CSheetCells grid;
    // The first list gives sheet column numbers, not positions: the fourth grid column is 17, so
    // the tag [Q] finds it. Rows count from 0, which makes row 1 Ann and row 2 Bob.
    grid.SetGrid({1, 2, 3, 17}, {{u"Name", u"Street", u"City", u"Q"}, {u"Ann", u"", u"Rome", u"q"},
                                 {u"Bob", u"Via 1", u"", u"q"}});
    struct Case {
        const char16_t* layout;
        unsigned row;
        bool drop;
        const char16_t* expected;
    };
    // Dropping removes a line that expands to nothing, but not the line break before it when it is
    // the last one, so Bob's text still ends in CR LF. A tag that no column answers stays as
    // typed. In "[A[C]" the first bracket opens the tag, and its text shortens to A, so column C
    // is not used.
    const Case cases[] = {
        {u"[A:Name]\r\n[B:Street]\r\n[C:City]", 1, true, u"Ann\r\nRome"},
        {u"[A:Name]\r\n[B:Street]\r\n[C:City]", 2, true, u"Bob\r\nVia 1\r\n"},
        {u"[A:Name]\r\n[B:Street]\r\n[C:City]", 1, false, u"Ann\r\n\r\nRome"},
        {u"[B]\r\n[A]", 1, true, u"Ann"},
        // Tags as typed: small letters, unknown columns, empty, doubled and unbalanced brackets.
        {u"[a] [Z] []", 1, false, u"[a] [Z] []"},
        {u"[[A]", 1, false, u"[Ann"},
        {u"x] [A", 1, false, u"x] [A"},
        {u"] [A]", 1, false, u"] Ann"},
        {u"[A[C]", 1, false, u"Ann"},
        // A tag shortened until a column answers: AB has none, A has.
        {u"[AB:anything]", 1, false, u"Ann"},
        {u"[Q]", 1, false, u"q"},
        {u"no tags here", 1, true, u"no tags here"},
        {u"", 1, true, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.ExpandLayout(c.layout, c.row, c.drop), CString(c.expected)) << vx::ToUtf8(c.layout);
}

TEST(SheetCells, RefreshedLayoutsNameTheColumnsByTheirCurrentHeaders)
{
    StubEnv env;
    CSheetCells grid;
    grid.SetGrid({1, 2}, {{u"Name", u"Price [EUR]\nnet"}, {u"Ann", u"5"}});
    // The tag loses the header's brackets, which would otherwise close it early, and both forms
    // stop at the line feed. The item keeps the brackets.
    EXPECT_EQ(grid.ColumnTag(1), CString(u"[B:Price EUR]"));
    EXPECT_EQ(grid.ColumnItem(1), CString(u"B:Price [EUR]"));
    // Unlike expansion, refreshing removes a capital-letter tag whose column is not in the grid,
    // here [Q], while [a] stays as plain text. Blank lines at the start go too.
    const struct {
        const char16_t* layout;
        const char16_t* refreshed;
    } cases[] = {
        {u"[B] and [B:old title]", u"[B:Price EUR] and [B:Price EUR]"},
        {u"[Q] [a] [A]", u" [a] [A:Name]"},
        {u"\r\n\r\n[A]\r\nplain", u"[A:Name]\r\nplain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.RefreshTagNames(c.layout), CString(c.refreshed)) << vx::ToUtf8(c.layout);
    // A line feed inside a cell stays in the fields.
    const std::u16string block = grid.GetBlockText(u"[B]", nullptr);
    EXPECT_NE(block.find(u"Price [EUR]\nnet"), std::u16string::npos);
}

TEST(SheetCells, TheStoredLayoutAndCodeColumnShapeTheRecords)
{
    StubEnv env;
    CSheetCells grid;
    // Eight columns, two more than field 4 takes, so that G and H can show that the code column
    // and the layout still reach beyond the sixth.
    grid.SetGrid({1, 2, 3, 4, 5, 6, 7, 8}, {{u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"h7", u"h8"},
                                            {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}});
    const CString key = HostKey(Host::Excel);
    WriteRegistryDword(HKEY_CURRENT_USER, key, u"AddinExcelLastSetup", 1);
    // Set, but no text stored: an empty layout.
    EXPECT_EQ(grid.GetLayoutText(), CString());
    WriteRegistryString(HKEY_CURRENT_USER, key, u"AddinExcelText", u"[C:old]-[H]");
    EXPECT_EQ(grid.GetLayoutText(), CString(u"[C:h3]-[H:h8]"));
    WriteRegistryString(HKEY_CURRENT_USER, key, u"AddinExcelCode", u"G");
    const std::u16string block = grid.GetBlockText(grid.GetLayoutText(), nullptr);
    // Field 4 holds the first six columns only.
    EXPECT_EQ(block, BlockHead() + Rec({u"h3-h8", u"h3-h8", u"h7", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"}) +
                         Rec({u"c-h", u"c-h", u"g", u"a", u"b", u"c", u"d", u"e", u"f"}));
}

TEST(SheetCells, CellTextsCannotAddFieldsOrRecords)
{
    StubEnv env;
    CSheetCells grid;
    // The literal is split because a hex escape takes in every hex digit after it: joined up, the
    // B and the C would become part of the character codes.
    grid.SetGrid({1}, {{u"A\x0001" u"B\x0002" u"C"}});
    EXPECT_EQ(grid.GetCell(0, 0).text, CString(u"ABC"));
    grid.SetGrid({1}, {{CString(std::u16string(2000, u'z'))}});
    EXPECT_EQ(grid.GetCell(0, 0).text.GetLength(), 1024);
}

// Text grows in units of two bytes, so 65522 and 65524 are neighbouring sizes and the pair pins
// the limit exactly. The 8 bytes are the record mark and three separators; the head is not
// counted.
TEST(SheetCells, RecordsOf65522BytesPassAndOf65524AreRefused)
{
    StubEnv env;
    // One column of m characters and a layout of k tags: fields k x m, k x m, "", m, so the
    // record takes 2 x (2km + m) + 8 bytes.
    auto block = [](int m, int k, RecordingUi& ui) {
        CSheetCells grid;
        grid.SetGrid({1}, {{CString(std::u16string(std::size_t(m), u'a'))}});
        CString layout;
        for (int i = 0; i < k; ++i)
            layout += u"[A]";
        return grid.GetBlockText(layout, &ui);
    };
    RecordingUi ui;
    // 179 x 91 = 16289 characters in each of the first two fields, plus 179 for the cell, makes
    // 32757.
    const std::u16string passed = block(179, 91, ui); // 2 x 32757 + 8 = 65522
    EXPECT_EQ(2 * (passed.size() - kHeadUnits), 65522u);
    EXPECT_TRUE(ui.shown.empty());
    // 22 x 744 = 16368 twice, plus 22, makes 32758, one character more. The whole block is then
    // refused: the result is empty, without even the head.
    const std::u16string refused = block(22, 744, ui); // 2 x 32758 + 8 = 65524
    EXPECT_TRUE(refused.empty());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, IconLibrary().Load(kMsgSheetTooLarge));
    EXPECT_EQ(ui.shown[0].style, kMbIconInformation);
}

TEST(SheetCells, RowsBlankWithDroppingGiveNoRecordAndAHeadAloneIsNotHandedOver)
{
    StubEnv env;
    const CString key = HostKey(Host::Excel);
    WriteRegistryDword(HKEY_CURRENT_USER, key, u"AddinExcelRemoveSpaceRow", 1);
    WriteRegistryDword(HKEY_CURRENT_USER, key, u"AddinDispExcelDlg", 0);
    WriteRegistryDword(HKEY_CURRENT_USER, key, u"AddinExcelLastSetup", 1);
    WriteRegistryString(HKEY_CURRENT_USER, key, u"AddinExcelText", u"[A]");
    CSheetCells grid;
    // Whether a row is dropped depends on its cells, not on the layout's text. Row 0 holds a space
    // and nothing, so it goes; row 1 expands [A] to nothing but has an x in B, so it stays with
    // empty leading fields.
    grid.SetGrid({1, 2}, {{u" ", u""}, {u"", u"x"}});
    EXPECT_EQ(grid.GetBlockText(u"[A]", nullptr), BlockHead() + Rec({u"", u"", u"", u"", u"x"}));

    // Every row blank: the block would hold the head alone, and nothing is handed over.
    Sheet sheet;
    // Spaces count as text when the selection is read, so the click gets past the check that
    // reports kMsgNoText and ends silently once every row has been dropped.
    sheet.Fill({{u" ", u" "}, {u" ", u"  "}});
    sheet.Select(1, 1, 2, 2);
    RecordingUi ui;
    SheetCommand command(&ui, nullptr);
    EXPECT_EQ(command.OnButtonClick(&sheet), 0);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(env.Lines().empty());
}

TEST(SheetCells, AClickShowsWhyNothingWasSent)
{
    StubEnv env;
    WriteRegistryDword(HKEY_CURRENT_USER, HostKey(Host::Excel), u"AddinDispExcelDlg", 0);
    struct Case {
        const char* what;
        UINT message;
    };
    // Each case spoils one thing in a sheet that could otherwise be sent. "shape" still has areas
    // but answers false, "no areas" answers true with none, and both must give the same message.
    for (const Case& c : {Case{"chart sheet", kMsgNoWorksheet}, Case{"shape", kMsgNoRange},
                          Case{"no areas", kMsgNoRange}, Case{"beyond", kMsgNoText}, Case{"empty", kMsgNoText}}) {
        const std::string what = c.what;
        Sheet sheet;
        sheet.Fill({{u"a"}});
        sheet.Select(1, 1, 1, 1);
        sheet.worksheet = what != "chart sheet";
        sheet.range = what != "shape";
        if (what == "no areas")
            sheet.areas.clear();
        if (what == "beyond")
            sheet.areas = {{4, 4, 1, 1}};
        // The key stays in the map, so A1 remains the used range and the selection lies inside it;
        // what is missing is the text. "beyond" reaches the same message with D4, outside that
        // range.
        if (what == "empty")
            sheet.cells[{1, 1}] = u"";
        RecordingUi ui;
        SheetCommand command(&ui, nullptr);
        EXPECT_EQ(command.OnButtonClick(&sheet), 0) << what;
        ASSERT_EQ(ui.shown.size(), 1u) << what;
        EXPECT_EQ(ui.shown[0].text, IconLibrary().Load(c.message)) << what;
        EXPECT_TRUE(env.Lines().empty()) << what;
    }
}
