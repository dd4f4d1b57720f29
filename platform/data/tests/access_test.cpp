// Jet files through mdbtools: files made by the test's own writer (vx/testing/jetwriter.h),
// checked first with mdb-export, then read through the connection, and damaged ones refused.
#include "fixture.h"

#include "vx/data/catalog.h"
#include "vx/testing/bounded.h"
#include "vx/testing/jetwriter.h"
#include "vx/testing/testpaths.h"

#include <fstream>

namespace vx::data::test {
namespace {

using vx::test::JetTable;
using vx::test::JetType;

// Row 1 fills every column, row 2 is null wherever the column can show it, and row 3 holds the
// edges: empty text, negatives and day zero. Values are given as text whatever the type. Money is
// in ten-thousandths, so "125000" is 12.5000, and dates are day numbers, so 36526.5 is noon on 1
// January 2000.
JetTable People()
{
    return JetTable{"People",
                    {{"ID", JetType::Long},
                     {"Name", JetType::Text, 40},
                     {"Age", JetType::Int},
                     {"Member", JetType::Bool},
                     {"Born", JetType::DateTime},
                     {"Note", JetType::Memo},
                     {"Score", JetType::Double},
                     {"Fee", JetType::Money}},
                    {{"1", "Ann", "31", "1", "36526.5", "likes \"quotes\", commas", "2.5", "125000"},
                     {"2", "Béla", std::nullopt, "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                     {"3", "", "-7", "1", "0", "", "-0.25", "-10000"}}};
}

class AccessTest : public DataTest {
protected:
    // Returns the path so that it can go straight into OpenFile or a command line. Calls that
    // leave out the name share one path within the test's directory.
    std::string Write(const std::vector<JetTable>& tables, const char* name = "list.mdb")
    {
        const std::string path = dir_ / name;
        vx::test::WriteAll(path, vx::test::MakeJetDatabase(tables));
        return path;
    }
};

TEST_F(AccessTest, TheWrittenFileIsWhatMdbToolsReads)
{
    // The second table has a column but no rows, which shows that a table is listed even when it
    // holds nothing.
    const std::string path = Write({People(), JetTable{"Empty", {{"x", JetType::Text, 10}}, {}}});
    bool ok = false;
    EXPECT_EQ(vx::test::CommandOutput("mdb-tables -1 '" + path + "'", &ok), "People\nEmpty\n");
    EXPECT_TRUE(ok);
    // The C locale keeps the dates and decimals the same on every machine. In the output null and
    // empty text look alike, as in Note for rows 2 and 3, so the difference is left to the test
    // that reads through the connection. The year 99 in row 3 is 1899, day zero of the date type.
    EXPECT_EQ(vx::test::CommandOutput("LC_ALL=C mdb-export '" + path + "' People", &ok),
              "ID,Name,Age,Member,Born,Note,Score,Fee\n"
              "1,\"Ann\",31,1,\"01/01/00 12:00:00\",\"likes \"\"quotes\"\", commas\",2.5,12.5000\n"
              "2,\"Béla\",,0,,,,\n"
              "3,,-7,1,\"12/30/99 00:00:00\",,-0.25,-1.0000\n");
    EXPECT_TRUE(ok);
}

TEST_F(AccessTest, TablesColumnsAndRowsComeWithJetsTypes)
{
    auto c = OpenFile(Write({People(), JetTable{"Empty", {{"x", JetType::Text, 10}}, {}}}), adModeRead | adModeShareDenyNone);
    Catalog cat;
    cat.PutActiveConnection(c);
    std::vector<std::pair<std::u16string, std::u16string>> tables;
    for (long i = 0; i < cat.Tables().GetCount(); ++i)
        tables.emplace_back(cat.Tables().Item(i).Name, cat.Tables().Item(i).Type);
    // The catalog is expected in name order, not in the order written: People went into the file
    // first but comes last here. Jet's own table is listed too, told apart by its type.
    EXPECT_EQ(tables, (std::vector<std::pair<std::u16string, std::u16string>>{
                          {u"Empty", u"TABLE"}, {u"MSysObjects", u"SYSTEM TABLE"}, {u"People", u"TABLE"}}));

    // The lower-case name checks that tables are found whatever the case. The ORDER BY matters as
    // well, since the loop below matches rows to expectations by position.
    auto rs = OpenRs(c, u"SELECT * FROM [people] ORDER BY [ID]", adLockReadOnly);
    ASSERT_EQ(rs->GetRecordCount(), 3);
    Fields& f = rs->GetFields();
    // One entry for each column, with its values in rows 1 to 3. Types without a length report
    // size 0. Row 3 was written with empty text in both Name and Note, but only the memo is
    // expected to come back as empty text.
    struct Case {
        const char16_t* field;
        DataTypeEnum type;
        long size;
        Variant first, second, third;
    } cases[] = {
        {u"ID", adInteger, 0, Variant::I4(1), Variant::I4(2), Variant::I4(3)},
        // mdbtools reads a zero-length text as null.
        {u"Name", adVarWChar, 40, Variant::Bstr(u"Ann"), Variant::Bstr(u"Béla"), Variant::Null()},
        {u"Age", adSmallInt, 0, Variant::I2(31), Variant::Null(), Variant::I2(-7)},
        {u"Member", adBoolean, 0, Variant::Bool(true), Variant::Bool(false), Variant::Bool(true)},
        {u"Born", adDate, 0, Variant::Date(36526.5), Variant::Null(), Variant::Date(0)},
        {u"Note", adLongVarWChar, 536870910, Variant::Bstr(u"likes \"quotes\", commas"), Variant::Null(), Variant::Bstr(u"")},
        {u"Score", adDouble, 0, Variant::R8(2.5), Variant::Null(), Variant::R8(-0.25)},
        {u"Fee", adCurrency, 0, Variant::Currency(CY{125000}), Variant::Null(), Variant::Currency(CY{-10000})},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(f.Item(k.field).GetType(), k.type) << vx::ToUtf8(k.field);
        EXPECT_EQ(f.Item(k.field).GetDefinedSize(), k.size) << vx::ToUtf8(k.field);
    }
    // f is taken once and follows the recordset's current row, so MoveNext has to come after all
    // the columns of a row are compared.
    for (int row = 0; row < 3; ++row) {
        for (const auto& k : cases) {
            const Variant& want = row == 0 ? k.first : row == 1 ? k.second : k.third;
            EXPECT_EQ(f.Item(k.field).GetValue(), want) << vx::ToUtf8(k.field) << " row " << row;
        }
        rs->MoveNext();
    }
    // Jet's criteria over the file's rows.
    EXPECT_EQ(Values(*OpenRs(c, u"SELECT * FROM [People] WHERE [Member] = -1 AND [Name] LIKE 'A*'", adLockReadOnly), u"ID"), "1");
    // A table without rows opens with a count of 0, while a table that does not exist is an error.
    EXPECT_EQ(OpenRs(c, u"SELECT * FROM [Empty]", adLockReadOnly)->GetRecordCount(), 0);
    EXPECT_EQ(ErrorOf([&] { OpenRs(c, u"SELECT * FROM [Missing]", adLockReadOnly); }), DB_E_NOTABLE);
}

TEST_F(AccessTest, RowsOverSeveralPagesAreAllRead)
{
    // 500 rows of 60 characters are at least 30000 bytes, more than seven pages of 4096, so the
    // rows cannot share one page.
    JetTable t{"Big", {{"n", JetType::Long}, {"s", JetType::Text, 100}}, {}};
    for (int i = 0; i < 500; ++i)
        t.rows.push_back({std::to_string(i), std::string(60, char('a' + i % 26))});
    auto c = OpenFile(Write({t}), adModeRead);
    // The two rows asked for were written last, so a reader that stopped after the first page
    // would find neither. The count below then covers the rows between.
    auto rs = OpenRs(c, u"SELECT * FROM [Big] WHERE [n] >= 498", adLockReadOnly);
    EXPECT_EQ(Values(*rs, u"n"), "498|499");
    EXPECT_EQ(OpenRs(c, u"SELECT * FROM [Big]", adLockReadOnly)->GetRecordCount(), 500);
}

TEST_F(AccessTest, AnAccessFileIsReadOnlyWhateverTheMode)
{
    // One mode asks for nothing in particular and the other asks outright for writing; both must
    // give the same refusals.
    for (long mode : {long(adModeUnknown), long(adModeReadWrite | adModeShareDenyNone)}) {
        auto c = OpenFile(Write({People()}), mode);
        auto rs = OpenRs(c, u"SELECT * FROM [People]");
        // Opening the recordset succeeds and the refusal comes when a field is assigned. A DELETE
        // sent as a command is refused with a different code.
        HRESULT hr = ErrorOf([&] { rs->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"Zoe")); });
        EXPECT_EQ(hr, adErrFeatureNotAvailable) << mode;
        EXPECT_EQ(ErrorOf([&] { c->Execute(u"DELETE FROM [People]", nullptr, adExecuteNoRecords); }), DB_E_ERRORSINCOMMAND);
    }
}

TEST_F(AccessTest, DamagedFilesFailWithoutCrashing)
{
    const std::string good = vx::test::MakeJetDatabase({People()});
    // Overwrites bytes in place on a fresh copy, so the file keeps its length and each case
    // carries only its own damage.
    auto with = [&](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // Offsets are page number times 4096 and rest on how the test's writer lays out a file with a
    // single table. If that layout changes, or a second table is added, these must change too or
    // the damage lands elsewhere.
    const std::size_t catalogData = 3 * 4096, peopleDef = 4 * 4096, peopleData = 5 * 4096;
    // Row 2's offset within page 1, stored low byte first: bytes 0x34 0x0F would give 0x0F34. The
    // casts keep a byte above 0x7F from being widened as a negative char, which would set all the
    // upper bits.
    const std::size_t mapRow = std::uint8_t(good[4096 + 18]) | std::uint8_t(good[4096 + 19]) << 8;
    // The first three cases shorten the file; the others leave its length alone and change what is
    // inside.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one page", good.substr(0, 4096)},
        {"cut inside a page", good.substr(0, good.size() - 100)},
        {"cut before the rows", good.substr(0, peopleData)},
        {"a version past Jet's", with(0x14, std::string("\x09\0\0\0", 4))},
        {"the catalog's rows lie about their count", with(catalogData + 12, "\xFF\x03")},
        {"a row offset past the page", with(peopleData + 14, "\xF0\x7F")},
        {"a column count that lies", with(peopleDef + 45, "\xFF\x00")},
        {"a usage map on no page", with(peopleDef + 55, "\x05\xFF\xFF\x00")},
        {"a text longer than its row", with(peopleData + 4096 - 40, std::string(40, '\xFF'))},
        {"an encrypted file", with(0x3E, "\x01\x02\x03\x04")},
        // Row 2 of page 1, the table's usage map, made empty: it ends where row 1 starts.
        {"an empty usage map", with(4096 + 14 + 2 * 2, good.substr(4096 + 14 + 2 * 1, 2))},
        // The same map as a list of map pages, the first one far past the file.
        {"a usage map of pages past the file", with(4096 + mapRow, std::string("\x01\xFF\xFF\xFF\x00", 5))},
    };
    for (const auto& k : cases) {
        const std::string path = dir_ / "bad.mdb";
        vx::test::WriteAll(path, k.bytes);
        // Opening alone is not enough, as some damage shows only when the page that holds it is
        // read. So every field of every row is fetched and its value thrown away.
        HRESULT hr = ErrorOf([&] {
            auto c = OpenFile(path, adModeRead);
            auto rs = OpenRs(c, u"SELECT * FROM [People]", adLockReadOnly);
            while (!rs->GetEOF()) {
                for (long i = 0; i < rs->GetFields().GetCount(); ++i)
                    rs->GetFields().Item(i).GetValue();
                rs->MoveNext();
            }
        });
        // Either refused or read as far as it holds together; never past the file.
        EXPECT_TRUE(hr == S_OK || hr == E_FAIL || hr == DB_E_NOTABLE) << k.what << ": " << std::hex << hr;
    }
}


// The fuzzer's find: a catalog row whose long value starts far outside its page (mdbtools
// copied its head from there, and died of it under a sanitizer). The rows are checked before
// the library sees them, so the file is refused naming it, in this process as in the walk's
// child, and the seed kept for the fuzzer is that same file.
TEST_F(AccessTest, ACatalogRowPointingOutsideItsPageIsRefusedNamingTheFile)
{
    // Kept in a variable because the same bytes are compared with the stored seed at the end.
    const std::string bytes = vx::test::MakeJetCatalogRowOutsideItsPage({People()});
    const std::string path = dir_ / "outside.mdb";
    vx::test::WriteAll(path, bytes);
    const auto run = vx::test::RunBounded(
        [&] {
            // The outcome is handed back as text, since run.result is what the checks below
            // compare. "opened" can never equal the expected message, so a file that is wrongly
            // accepted fails the test.
            try {
                OpenFile(path, adModeRead);
                return std::string("opened");
            } catch (const ComError& e) {
                return vx::ToUtf8(e.Description());
            }
        },
        30, 2048);
    // Asserted first, because the result means nothing unless the run came to its own end.
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.signal, 0) << run.Describe();
    EXPECT_EQ(run.result, "Unrecognized database format '" + path + "'.") << run.Describe();
    EXPECT_LT(run.seconds, 10) << run.Describe();
    EXPECT_LT(run.peakMb, 300) << run.Describe();
    // The same file once more, now in the test's own process and checked by its error code instead
    // of its message.
    EXPECT_EQ(ErrorOf([&] { OpenFile(path, adModeRead); }), E_FAIL);
    // The undamaged file of the same table still opens.
    EXPECT_EQ(ErrorOf([&] { OpenFile(Write({People()}), adModeRead); }), S_OK);
    // Compared byte for byte, so a change in what the generator writes fails here until the stored
    // seed is made again. A seed that cannot be opened reads as empty and fails as well.
    std::ifstream seed(std::string(VxTestPath("VX_SOURCE_DIR")) + "/platform/data/fuzz/corpus/accessfile_fuzz/catalogoutside.mdb",
                       std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seed), {}), bytes) << "the seed is made by the generator";
}

} // namespace
} // namespace vx::data::test
