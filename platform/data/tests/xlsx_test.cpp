// Spreadsheet providers: workbooks of XML parts written here with libzip, byte for byte, and the
// .xls provider's refusals of what freexl cannot read.
#include "fixture.h"

#include "vx/data/xlsxreader.h"
#include "vx/testing/bounded.h"
#include "vx/testing/testpaths.h"

#include <zip.h>

#include <map>

namespace vx::data::test {
namespace {

using Parts = std::map<std::string, std::string>;

// Builds the archive in memory: the parts are added to an archive over an empty growable buffer
// source, closing it compresses them into that buffer, and the buffer is then read back as the
// result. The texts given to libzip are not copied, so parts must stay alive until zip_close. If
// the finished source cannot be examined or opened, the result is an empty string.
std::string Zip(const Parts& parts)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    // zip_close drops the archive's reference to the source. This extra one keeps the written
    // bytes readable afterwards, and zip_source_free gives it up at the end.
    zip_source_keep(out);
    for (auto& [name, text] : parts) {
        zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    std::string bytes;
    zip_stat_t st;
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        bytes.resize(std::size_t(st.size));
        zip_source_read(out, bytes.data(), st.size);
        zip_source_close(out);
    }
    zip_source_free(out);
    zip_error_fini(&err);
    return bytes;
}

const char* const kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// rows is placed as raw XML, so a test can pass malformed markup or cells without references. The
// dimension element is written only when asked for and may contradict the rows.
std::string Sheet(const std::string& rows, const std::string& dimension = "")
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + kNs + ">" +
           (dimension.empty() ? "" : "<dimension ref=\"" + dimension + "\"/>") + "<sheetData>" + rows +
           "</sheetData></worksheet>";
}

// A workbook of the sheets given (name, part body); sheet parts are named out of order through
// the relationships, as writers may.
Parts Workbook(const std::vector<std::pair<std::string, std::string>>& sheets, const std::string& shared = "",
               bool date1904 = false)
{
    Parts p;
    std::string wb = std::string("<?xml version=\"1.0\"?><workbook ") + kNs + ">" +
                     (date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>") + "<sheets>";
    std::string rels = "<?xml version=\"1.0\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Numbers run backwards: of two sheets the first gets rId2 and data2.xml, the second rId1
        // and data1.xml. A reader that paired sheets with parts by position or file name would
        // return the wrong sheet.
        std::string n = std::to_string(sheets.size() - i);
        wb += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"ws\" Target=\"worksheets/data" + n + ".xml\"/>";
        p["xl/worksheets/data" + n + ".xml"] = sheets[i].second;
    }
    p["xl/workbook.xml"] = wb + "</sheets></workbook>";
    p["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    // Style 0 general, 1 a built-in date, 2 a custom date code, 3 a custom code with a quoted "d".
    p["xl/styles.xml"] = std::string("<?xml version=\"1.0\"?><styleSheet ") + kNs +
                         "><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/>"
                         "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot; d&quot;\"/></numFmts>"
                         "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                         "<xf numFmtId=\"165\"/></cellXfs></styleSheet>";
    if (!shared.empty())
        p["xl/sharedStrings.xml"] = std::string("<?xml version=\"1.0\"?><sst ") + kNs + ">" + shared + "</sst>";
    p["[Content_Types].xml"] = "<?xml version=\"1.0\"?><Types/>";
    return p;
}

class XlsxTest : public DataTest {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = dir_ / name;
        vx::test::WriteAll(path, bytes);
        return path;
    }
    // The connection string the access layer builds for a read-only .xlsx.
    static ConnectionPtr OpenBook(const std::string& path, const std::u16string& options = u"HDR=YES;MaxScanRows=0;IMEX=1")
    {
        auto c = Connection::Create();
        // ADO takes the mode only while the connection is closed, so it is set before Open.
        c->PutMode(adModeRead | adModeShareDenyNone);
        // The options are themselves separated by semicolons, so the whole Extended Properties
        // value stands in double quotes to keep them from ending it.
        c->Open(u"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + U(path) + u";Extended Properties=\"Excel 12.0 Xml;" +
                options + u"\"");
        return c;
    }
};

// Cells refer to these by position: 0 Name, 1 Qty, 2 Alma from two runs joined, 3 Körte without
// its phonetic text, 4 When, 5 Ok. With six entries, 6 is the first index past the list, which the
// damaged workbook test relies on.
const char* const kShared = "<si><t>Name</t></si><si><t>Qty</t></si><si><r><t>Al</t></r><r><t>ma</t></r></si>"
                            "<si><t>K\xC3\xB6rte</t><rPh><t>ignored</t></rPh></si><si><t>When</t></si><si><t>Ok</t></si>";

// Name (shared, rich and inline text), Qty (numbers), When (dates by two styles), Ok (booleans),
// with a blank cell and a row the writer left out.
std::string PeopleRows()
{
    // Row 3 is missing, as are B4, C5 and D5. C2 is a date by the built-in format of style 1 and
    // C4 by the custom code of style 2, while B5 carries style 3, whose quoted d must not turn -7
    // into a date.
    return "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>4</v></c>"
           "<c r=\"D1\" t=\"s\"><v>5</v></c></row>"
           "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>2.5</v></c><c r=\"C2\" s=\"1\"><v>45000</v></c>"
           "<c r=\"D2\" t=\"b\"><v>1</v></c></row>"
           "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>3</v></c><c r=\"C4\" s=\"2\"><v>1.5</v></c><c r=\"D4\" t=\"b\"><v>0</v></c></row>"
           "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>Zed</t></is></c><c r=\"B5\" s=\"3\"><v>-7</v></c></row>";
}

TEST_F(XlsxTest, SheetsAreTablesWithTypedColumns)
{
    std::string path = Write("book.xlsx", Zip(Workbook({{"People", Sheet(PeopleRows(), "A1:D5")},
                                                       {"My Data", Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}},
                                                      kShared)));
    auto c = OpenBook(path);
    EXPECT_EQ(Values(*c->OpenSchema(adSchemaTables), u"TABLE_NAME"), "'My Data$'|People$");

    auto rs = OpenRs(c, u"SELECT * FROM [People$]", adLockReadOnly);
    ASSERT_EQ(rs->GetFields().GetCount(), 4);
    // The row absent from the file still counts as a record, with null in its fields; dropping it
    // would shift the records below.
    EXPECT_EQ(Values(*rs, u"Name"), "Alma|null|K\xC3\xB6rte|Zed");
    struct Case {
        const char16_t* field;
        DataTypeEnum type;
        std::vector<Variant> values;
    };
    const Case cases[] = {
        {u"Name", adVarWChar, {Variant::Bstr(u"Alma"), Variant::Null(), Variant::Bstr(u"K\u00f6rte"), Variant::Bstr(u"Zed")}},
        {u"Qty", adDouble, {Variant::R8(2.5), Variant::Null(), Variant::Null(), Variant::R8(-7)}},
        // 45000 is 2023-03-15; 1.5 is noon of 1900-01-01, a day later as an OLE date.
        {u"When", adDate, {Variant::Date(45000), Variant::Null(), Variant::Date(2.5), Variant::Null()}},
        {u"Ok", adBoolean, {Variant::Bool(true), Variant::Null(), Variant::Bool(false), Variant::Null()}},
    };
    // Each column is walked from the first record again, and the EOF check after the last expected
    // value proves that there are exactly four records.
    for (auto& k : cases) {
        EXPECT_EQ(rs->GetFields().Item(k.field).GetType(), k.type) << vx::ToUtf8(k.field);
        rs->MoveFirst();
        for (auto& want : k.values) {
            EXPECT_EQ(rs->GetFields().Item(k.field).GetValue(), want) << vx::ToUtf8(k.field);
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->GetEOF());
    }
    // Table names match without regard to case, and so does LIKE, where the asterisk stands for
    // any run of characters: only Körte fits.
    EXPECT_EQ(OpenRs(c, u"SELECT * FROM [people$] WHERE [Name] LIKE 'k*'")->GetRecordCount(), 1);
    EXPECT_EQ(OpenRs(c, u"SELECT * FROM ['My Data$']")->GetRecordCount(), 0); // the one row is the header
    EXPECT_EQ(ErrorOf([&] { OpenRs(c, u"SELECT * FROM [People$]")->GetFields().Item(0).PutValue(Variant::Bstr(u"x")); }),
              adErrFeatureNotAvailable);
    // A sheet is reachable only with its closing dollar sign: the bare name, an unknown sheet and
    // a dollar in the middle all count as no such table.
    for (const char16_t* missing : {u"People", u"Other$", u"Peo$ple"})
        EXPECT_EQ(ErrorOf([&] { OpenRs(c, std::u16string(u"SELECT * FROM [") + missing + u"]"); }), DB_E_NOTABLE);
}

TEST_F(XlsxTest, HeaderScanRowsAndDateSystemComeFromTheWorkbookAndOptions)
{
    // A column of numbers whose fourth value is text.
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>v.1</t></is></c>"
                       "<c r=\"B1\" t=\"inlineStr\"><is><t>v.1</t></is></c></row>"
                       "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" s=\"1\"><v>43538</v></c></row>"
                       "<row r=\"3\"><c r=\"A3\"><v>2</v></c></row>"
                       "<row r=\"4\"><c r=\"A4\" t=\"str\"><v>three</v></c></row>";
    std::string path = Write("scan.xlsx", Zip(Workbook({{"S", Sheet(rows)}}, "", true)));
    struct Case {
        const char16_t* options;
        const char* names;
        DataTypeEnum type;
        const char* values;
    };
    // The scan depth settles the type: two rows see 1 and 2 and make a double column, in which
    // "three" reads as null, while 0 scans every row, meets the text and makes the column text.
    // The header v.1 becomes v#1, and its duplicate takes the name of its position, F2. With
    // HDR=NO the header row is data.
    const Case cases[] = {
        {u"HDR=YES;MaxScanRows=0", "v#1|F2", adVarWChar, "1|2|three"},
        {u"HDR=YES;MaxScanRows=2", "v#1|F2", adDouble, "1|2|null"},
        {u"HDR=NO;MaxScanRows=0", "F1|F2", adVarWChar, "v.1|1|2|three"},
    };
    for (auto& k : cases) {
        auto rs = OpenRs(OpenBook(path, k.options), u"SELECT * FROM [S$]", adLockReadOnly);
        std::string names = vx::ToUtf8(rs->GetFields().Item(0).GetName()) + "|" + vx::ToUtf8(rs->GetFields().Item(1).GetName());
        EXPECT_EQ(names, k.names) << vx::ToUtf8(k.options);
        EXPECT_EQ(rs->GetFields().Item(0).GetType(), k.type) << vx::ToUtf8(k.options);
        EXPECT_EQ(Values(*rs, rs->GetFields().Item(0).GetName()), k.values) << vx::ToUtf8(k.options);
    }
    // In the 1904 system serial 43538 is 2023-03-15.
    auto rs = OpenRs(OpenBook(path, u"HDR=YES"), u"SELECT * FROM [S$]", adLockReadOnly);
    // The 1904 system starts 1462 days later, so 43538 + 1462 = 45000 as an OLE date.
    EXPECT_EQ(rs->GetFields().Item(1).GetValue(), Variant::Date(45000));
}

TEST_F(XlsxTest, DamagedWorkbooksFailWithoutCrashing)
{
    std::string good = Zip(Workbook({{"S", Sheet(PeopleRows())}}, kShared));
    auto withSheet = [](const std::string& sheetXml, const std::string& shared = kShared) {
        return Zip(Workbook({{"S", sheetXml}}, shared));
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Several rows sit one step past a limit: index 6 in a list of six strings, row 1048577 where
    // 1048576 is the last, column XFE just after XFD. Index 4294967295 is the largest 32-bit
    // value, where adding one would wrap to zero.
    const Case cases[] = {
        {"truncated zip", good.substr(0, good.size() / 2)},
        {"zip of something else", Zip({{"readme.txt", "hello"}})},
        {"bad sheet XML", withSheet("<worksheet><sheetData><row><c><v>1</v></row>")},
        {"bad shared strings", withSheet(Sheet(PeopleRows()), "<si><t>x</si>")},
        {"huge shared string index", withSheet(Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>4294967295</v></c></row>"))},
        {"shared string index past the list", withSheet(Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>6</v></c></row>"))},
        {"row past the last", withSheet(Sheet("<row r=\"1048577\"><c><v>1</v></c></row>"))},
        {"column past the last", withSheet(Sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"))},
        {"reference of no cell", withSheet(Sheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"))},
    };
    for (auto& k : cases) {
        std::string path = Write("bad.xlsx", k.bytes);
        HRESULT hr = S_OK;
        std::u16string why;
        // Opening and selecting share one try block, so the refusal may come from either. hr
        // starts as S_OK, so a workbook that is read without an exception fails the check below.
        try {
            OpenRs(OpenBook(path), u"SELECT * FROM [S$]");
        } catch (const ComError& e) {
            hr = e.Error();
            why = e.Description();
        }
        EXPECT_EQ(hr, E_FAIL) << k.what;
        EXPECT_NE(why.find(u"not in the expected format"), std::u16string::npos) << k.what << ": " << vx::ToUtf8(why);
    }
}

TEST_F(XlsxTest, TheGridIsSizedByItsCellsNotByWhatTheFileStates)
{
    // The dimension claims a million rows; the one far cell decides the size and the cap refuses it.
    std::string near = Zip(Workbook({{"S", Sheet("<row r=\"2\"><c r=\"B2\"><v>1</v></c></row>", "A1:XFD1048576")}}));
    SheetGrid grid;
    XlsxLimits limits;
    limits.maxCells = 100;
    ASSERT_TRUE(ReadXlsxSheet(near, u"S", limits, &grid));
    // B2 alone gives two rows of two columns, four cells and well under the cap of 100, although
    // the stated range would be 1048576 x 16384.
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[1].size(), 2u);
    EXPECT_EQ(grid[1][1], Variant::R8(1));

    std::string far = Zip(Workbook({{"S", Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>")}}));
    std::u16string error;
    // Only two cells are present, but a grid reaching from A1 to XFD1048576 would need about 17
    // billion, so the cap refuses it.
    EXPECT_FALSE(ReadXlsxSheet(far, u"S", limits, &grid, &error));
    EXPECT_NE(error.find(u"too many cells"), std::u16string::npos);
    EXPECT_FALSE(ReadXlsxSheet(near, u"T", limits, &grid));
}

TEST_F(XlsxTest, SheetNamesAreQuotedAsTheDriverQuotesThem)
{
    // A space, an apostrophe or a hyphen brings the quotes, the dollar sign goes inside them, and
    // an apostrophe in the name is doubled.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Sheet1", u"Sheet1$"}, {u"My Data", u"'My Data$'"}, {u"it's", u"'it''s$'"}, {u"A-1", u"'A-1$'"}};
    for (auto& [sheet, table] : cases)
        EXPECT_EQ(SheetTableName(sheet), table);
    std::string path = Write("q.xlsx", Zip(Workbook({{"it's", Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}})));
    EXPECT_EQ(OpenRs(OpenBook(path, u"HDR=NO"), u"SELECT * FROM ['it''s$']")->GetRecordCount(), 1);
}

// tests/data/people.xls was made once with Debian's python3-xlwt:
//   python3 -c 'import xlwt, datetime
//   b = xlwt.Workbook(); s = b.add_sheet("People"); d = xlwt.easyxf(num_format_str="yyyy-mm-dd")
//   for c, v in enumerate(["Name", "Qty", "When"]): s.write(0, c, v)
//   s.write(1, 0, "Alma"); s.write(1, 1, 2.5); s.write(1, 2, datetime.date(2023, 3, 15), d)
//   s.write(3, 0, "K\u00f6rte"); s.write(3, 1, -7)
//   b.add_sheet("My Data").write(0, 0, 1)
//   b.save("people.xls")'
TEST_F(XlsxTest, OldWorkbooksReadThroughFreexl)
{
    auto c = Connection::Create();
    c->PutMode(adModeRead | adModeShareDenyNone);
    c->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/people.xls") +
            u";Extended Properties=\"Excel 8.0;HDR=YES;MaxScanRows=0;IMEX=1\"");
    EXPECT_EQ(Values(*c->OpenSchema(adSchemaTables), u"TABLE_NAME"), "'My Data$'|People$");
    auto rs = OpenRs(c, u"SELECT * FROM [People$]", adLockReadOnly);
    EXPECT_EQ(rs->GetFields().Item(u"Name").GetType(), adVarWChar);
    EXPECT_EQ(rs->GetFields().Item(u"Qty").GetType(), adDouble);
    EXPECT_EQ(rs->GetFields().Item(u"When").GetType(), adDate);
    EXPECT_EQ(Values(*rs, u"Name"), "Alma|null|K\xC3\xB6rte");
    EXPECT_EQ(Values(*rs, u"Qty"), "2.5|null|-7");
    // Puts the cursor on Alma's record, which holds the date, whatever position the walks by
    // Values left it at.
    rs->MoveFirst();
    EXPECT_EQ(rs->GetFields().Item(u"When").GetValue(), Variant::Date(45000));
    EXPECT_EQ(ErrorOf([&] { OpenRs(c, u"SELECT * FROM [Missing$]"); }), DB_E_NOTABLE);
}

TEST_F(XlsxTest, OldWorkbooksThatFreexlCannotReadFail)
{
    // One file has a compound file signature with nothing but zero bytes behind it, the other
    // lacks the signature altogether, so both kinds of refusal are covered.
    std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compound += std::string(600, '\0');
    const std::pair<const char*, std::string> cases[] = {
        {"damaged compound file", compound},
        {"not a workbook", "SQLite format 3"},
    };
    for (auto& [what, bytes] : cases) {
        std::string path = Write("old.xls", bytes);
        auto c = Connection::Create();
        HRESULT hr = ErrorOf([&] {
            c->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(path) +
                    u";Extended Properties=\"Excel 8.0;HDR=YES;MaxScanRows=0;IMEX=1\"");
        });
        EXPECT_EQ(hr, E_FAIL) << what;
    }
}

// Workbooks of kilobytes that claim gigabytes: the used range, the shared strings and the cells
// are checked against the caps of a table while the file is read, and what the file states is
// checked against what it holds. Each read runs in a child of its own: it must be refused in
// seconds, within hundreds of MB, with a message that names the file and the cause.
TEST_F(XlsxTest, SmallWorkbooksThatClaimHugeTablesAreRefused)
{
    auto repeat = [](const std::string& unit, std::size_t n) {
        std::string out;
        out.reserve(unit.size() * n);
        for (std::size_t i = 0; i < n; ++i)
            out += unit;
        return out;
    };
    std::string rows;
    // Cells without references take their place from their order. A row is about 1.5 KB of XML and
    // 50000 of them about 75 MB, holding 100 x 50000 = five million cells.
    const std::string row = "<row>" + repeat("<c><v>1</v></c>", 100) + "</row>";
    rows = repeat(row, 50000);
    // Each workbook is large in another way. In the first, two cells span 1048576 rows by 32
    // columns (AF), some 33 million positions; in the second the shared strings are empty, so only
    // their count of five million gives them away.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"two cells a sheet apart",
         Zip(Workbook({{"S", Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                   "<row r=\"1048576\"><c r=\"AF1048576\"><v>2</v></c></row>")}})),
         "too many cells"},
        {"millions of empty shared strings",
         Zip(Workbook({{"S", Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}}, repeat("<si/>", 5000000))),
         "too many strings"},
        {"five million cells", Zip(Workbook({{"S", Sheet(rows)}})), "too many cells"},
    };
    rows.clear();
    for (const Case& c : cases) {
        EXPECT_LT(c.bytes.size(), 1u << 20) << c.what;
        const std::string path = Write("huge.xlsx", c.bytes);
        // The child reports by text in both outcomes: a record count if the read succeeds, the
        // error's description if it is refused. A successful read thus fails the search for the
        // reason below.
        const auto run = vx::test::RunBounded(
            [&] {
                try {
                    return "read " + std::to_string(OpenRs(OpenBook(path), u"SELECT * FROM [S$]")->GetRecordCount());
                } catch (const ComError& e) {
                    return vx::ToUtf8(e.Description());
                }
            },
            60, 4096);
        ASSERT_TRUE(run.exited) << c.what << ": " << run.Describe();
        EXPECT_NE(run.result.find(c.reason), std::string::npos) << c.what << ": " << run.Describe();
        EXPECT_NE(run.result.find("huge.xlsx"), std::string::npos) << c.what << ": " << run.Describe();
        EXPECT_LT(run.seconds, 30) << c.what << ": " << run.Describe();
        EXPECT_LT(run.peakMb, 900) << c.what << ": " << run.Describe();
    }
}

// An .xls whose sheet dimensions lie (the fixture with its DIMENSIONS records patched): refused
// with the file's name, and a grid past the caps of a table before the library makes its own
// cells for it (65535 x 255 takes it seconds and half a gigabyte).
TEST_F(XlsxTest, OldWorkbookDimensionsAreCheckedBeforeTheGridIsMade)
{
    std::string bytes = vx::test::ReadAll(std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/people.xls");
    ASSERT_FALSE(bytes.empty());
    // Returns a copy of the fixture with the last row and last column overwritten in each
    // DIMENSIONS record; the fixture bytes stay unchanged for the next case.
    auto patched = [&](std::uint32_t lastRow, std::uint16_t lastColumn) {
        std::string b = bytes;
        // Record type 0x0200 and body length 14, both little-endian. The length of 4 is passed
        // because the first byte is a zero, which would otherwise end the string at once.
        const std::string tag("\x00\x02\x0e\x00", 4);
        int found = 0;
        for (std::size_t i = b.find(tag); i != std::string::npos; i = b.find(tag, i + 1), ++found) {
            // The body starts at i + 4 with the first row, so the last row is at i + 8 and, after
            // the first column, the last column at i + 14. The low byte goes first: 130000000 is
            // 0x07BFA480 and is stored as 80 A4 BF 07.
            for (int k = 0; k < 4; ++k)
                b[i + 8 + k] = char(lastRow >> (8 * k));
            b[i + 14] = char(lastColumn & 0xFF);
            b[i + 15] = char(lastColumn >> 8);
        }
        // The fixture has two sheets with one record each. Another count would mean that the tag
        // also matched other data, or that a sheet kept its true size.
        EXPECT_EQ(found, 2);
        return b;
    };
    // Zero columns make rows times columns come to 0, so a cap on cells alone would let 130
    // million rows through. The last case is 65535 x 255, about 16.7 million cells.
    struct Case {
        const char* what;
        std::string bytes;
        const char* want;
    } cases[] = {
        {"130 million rows of no columns", patched(130000000, 0), "lying.xls"},
        {"130 million rows of three columns", patched(130000000, 3), "lying.xls"},
        {"the largest sheet the format states", patched(65535, 255), "too large to read"},
    };
    for (const Case& c : cases) {
        const std::string path = Write("lying.xls", c.bytes);
        const auto run = vx::test::RunBounded(
            [&] {
                try {
                    auto conn = Connection::Create();
                    conn->PutMode(adModeRead | adModeShareDenyNone);
                    conn->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(path) +
                               u";Extended Properties=\"Excel 8.0;HDR=YES;MaxScanRows=0;IMEX=1\"");
                    return "read " + std::to_string(OpenRs(conn, u"SELECT * FROM [People$]")->GetRecordCount());
                } catch (const ComError& e) {
                    return vx::ToUtf8(e.Description());
                }
            },
            60, 4096);
        ASSERT_TRUE(run.exited) << c.what << ": " << run.Describe();
        EXPECT_NE(run.result.find(c.want), std::string::npos) << c.what << ": " << run.Describe();
        EXPECT_LT(run.seconds, 5) << c.what << ": " << run.Describe();
        // The library's own grid for the largest sheet takes about half a gigabyte, so staying
        // below 200 MB shows that the check came before the grid was made.
        EXPECT_LT(run.peakMb, 200) << c.what << ": " << run.Describe();
    }
}

} // namespace
} // namespace vx::data::test
