// HTML tables ("HTML Import") and persisted recordsets ("Provider=MSPersist"), both read from
// files written byte for byte.
#include "fixture.h"

#include "vx/data/htmltables.h"
#include "vx/data/persistxml.h"

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace vx::data::test {
namespace {

using MarkupTest = DataTest;

// The extended properties go into the string as given. A value with a semicolon of its own must
// bring its quotes along, or the semicolon would end the property.
ConnectionPtr OpenHtml(const std::string& path, std::u16string_view extended = u"HTML Import")
{
    auto c = Connection::Create();
    c->PutMode(adModeRead | adModeShareDenyNone);
    c->Open(u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(path) + u";Extended Properties=" + std::u16string(extended));
    return c;
}

// Tables are numbered by where they open, nested ones included: People is 1, the one without a
// caption 2, Inner 3 and the second People 4. That is why the names made from numbers are Table2
// and Table4.
constexpr char kPage[] =
    "<html><head><title>Shop</title></head><body>\n"
    "<table><caption> People </caption>\n"
    "<thead><tr><th>Name</th><th>Age</th><th>Born</th></tr></thead>\n"
    "<tbody><tr><td>Ann &amp; Bob</td><td>31</td><td>1/31/2000</td></tr>\n"
    "<tr><td>  B\xC3\xA9la\n  Kiss </td><td></td><td>2/1/2000</td></tr>\n"
    "<tr><td colspan=2>wide</td><td>3/1/2000</td></tr></tbody></table>\n"
    "<table><tr><td>x</td><td>y<table><caption>Inner</caption><tr><td>i</td></tr><tr><td>j</td></tr></table></td></tr>\n"
    "<tr><td>1</td><td>2</td></tr></table>\n"
    "<table><caption>People</caption><tr><td>again</td></tr></table>\n"
    "</body></html>\n";

// The first row supplies the column names and the rest are typed as delimited text would be, so
// blank cells do not stop Age from being an integer column.
TEST_F(MarkupTest, EachHtmlTableIsATableWithTheTextDriversRules)
{
    const std::string path = dir_ / "shop.htm";
    vx::test::WriteAll(path, kPage);
    auto c = OpenHtml(path);
    // Captions name tables; one without, or with a caption used before, takes its number.
    EXPECT_EQ(Values(*c->OpenSchema(adSchemaTables), u"TABLE_NAME"), "Inner|People|Table2|Table4");

    // The caption is "People" with blanks around it; the lookup trims them and ignores case.
    auto rs = OpenRs(c, u"SELECT * FROM [people]", adLockReadOnly);
    Fields& f = rs->GetFields();
    ASSERT_EQ(f.GetCount(), 3);
    EXPECT_EQ(f.Item(0L).GetName(), u"Name");
    EXPECT_EQ(f.Item(u"Age").GetType(), adInteger);
    EXPECT_EQ(f.Item(u"Born").GetType(), adDate);
    // Entities are decoded, and the line break and blanks inside a cell shrink to one blank.
    EXPECT_EQ(Values(*rs, u"Name"), "Ann & Bob|Béla Kiss|wide");
    // The cell "wide" spans two columns: its text lands in the first, the second is null, and the
    // date after it stays under Born.
    EXPECT_EQ(Values(*rs, u"Age"), "31|null|null");

    // A nested table is its own, and not its cell's text.
    auto outer = OpenRs(c, u"SELECT * FROM [Table2]", adLockReadOnly);
    // The header cell reads "y" although a whole table sits inside it; had the nested text been
    // added, this field name would not be found.
    EXPECT_EQ(Values(*outer, u"y"), "2");
    EXPECT_EQ(Values(*OpenRs(c, u"SELECT * FROM [Inner]", adLockReadOnly), u"i"), "j");

    // HDR=NO: every row is data, the names are F1..Fn.
    auto plain = OpenHtml(path, u"\"HTML Import;HDR=NO\"");
    auto all = OpenRs(plain, u"SELECT * FROM [People]", adLockReadOnly);
    // The header cell "Name" is now the first value, so this table has four records instead of
    // three.
    EXPECT_EQ(Values(*all, u"F1"), "Name|Ann & Bob|Béla Kiss|wide");
    EXPECT_EQ(ErrorOf([&] { OpenRs(c, u"SELECT * FROM [Nowhere]", adLockReadOnly); }), DB_E_NOTABLE);
}

// A page of 100,000 tables bound by caption: naming them, listing them and reading the last one
// each finish in one pass over the page (comparing every caption with every earlier name, and
// parsing the page again for each question, never finished). Every tenth caption repeats an
// earlier one and takes its number.
TEST_F(MarkupTest, APageOfAHundredThousandTablesIsNamedListedAndReadInOnePass)
{
    constexpr int kTables = 100000;
    std::string page = "<html><body>\n";
    for (int i = 1; i <= kTables; ++i) {
        // The repeats are in lower case, so they collide only if case is ignored: table 10 is
        // captioned "c5" after "C5" and becomes Table10. i - 5 ends in 5, so it points at a table
        // that kept its own caption.
        const std::string caption = i % 10 == 0 ? "c" + std::to_string(i - 5) : "C" + std::to_string(i);
        // The only data cell holds the table's number, so the value read back proves which table
        // was opened.
        page += "<table><caption>" + caption + "</caption><tr><th>n</th></tr><tr><td>" + std::to_string(i) +
                "</td></tr></table>\n";
    }
    page += "</body></html>\n";
    const std::string path = dir_ / "many.html";
    vx::test::WriteAll(path, page);
    // In a child of its own, stopped at a bound well inside the one a hung run is stopped at:
    // a fault bound, not a speed goal.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The child sends its answer through the pipe. At 27 bytes it fits the pipe's buffer, so the
    // child can write and exit while the parent is still only polling.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it does not return into the test framework or run the
    // destructors and exit handlers it inherited from the parent.
    if (child == 0) {
        auto c = OpenHtml(path);
        auto schema = c->OpenSchema(adSchemaTables);
        long count = 0;
        bool numbered = false;
        // Walks the whole listing for the count; the flag stays set once the numbered name has
        // been seen.
        for (; !schema->GetEOF(); schema->MoveNext(), ++count)
            numbered = numbered || schema->GetFields().Item(u"TABLE_NAME").GetValue().AsString() == u"Table99990";
        const std::string answer = std::to_string(count) + (numbered ? " numbered " : " ") +
                                   Values(*OpenRs(c, u"SELECT * FROM [c99999]", adLockReadOnly), u"n") + " " +
                                   Values(*OpenRs(c, u"SELECT * FROM [Table99990]", adLockReadOnly), u"n");
        const bool written = ::write(out[1], answer.data(), answer.size()) == ssize_t(answer.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    int status = 0;
    pid_t done = 0;
    // Polls ten times a second for up to 1800 rounds, about three minutes of sleep. done stays 0
    // as long as the child is running.
    for (int waited = 0; waited < 1800 && (done = ::waitpid(child, &status, WNOHANG)) == 0; ++waited)
        ::usleep(100 * 1000);
    // A child that ran out of time is killed and then reaped. With it gone and the parent's write
    // end closed, the read below meets the end of the pipe instead of waiting.
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::string answer(64, '\0');
    const ssize_t n = ::read(out[0], answer.data(), answer.size());
    ::close(out[0]);
    // Cuts the buffer to what arrived; a failed or empty read gives an empty answer.
    answer.resize(n > 0 ? std::size_t(n) : 0);
    // Tested only now because a failed ASSERT returns at once, and the pipe and the child have to
    // be cleaned up first.
    ASSERT_NE(done, 0) << "the page never finished";
    EXPECT_EQ(answer, "100000 numbered 99999 99990");
}

TEST_F(MarkupTest, HtmlInputThatIsNoTableFailsOrGivesNothing)
{
    struct Case {
        const char* what;
        // Inputs with zero bytes are built with an explicit length, since a plain literal would
        // end at the first zero.
        std::string bytes;
        std::size_t tables; // SIZE_MAX: refused
    } cases[] = {
        {"binary", std::string("SQLite format 3\0\x10\x00", 19), SIZE_MAX},
        {"no table", "<p>hello</p>", 0},
        {"empty", "", 0},
        {"unclosed", "<table><tr><td>a<td>b<tr><td>c", 1},
        {"rows without cells", "<table><tr></tr><tr></tr></table>", 1},
        {"a span past every cap", "<table><tr><td colspan=99999999>a</td></tr></table>", 1},
        {"UTF-16", std::string("\xFF\xFE<\0t\0a\0b\0l\0e\0>\0<\0t\0r\0>\0<\0t\0d\0>\0\xE9\0", 34), 1},
    };
    for (const auto& k : cases) {
        std::vector<HtmlTable> tables;
        const bool ok = ReadHtmlTables(k.bytes, &tables);
        // Keeps a refusal apart from a readable page without tables: the first counts as SIZE_MAX,
        // the second as 0.
        EXPECT_EQ(ok ? tables.size() : SIZE_MAX, k.tables) << k.what;
        for (auto& t : tables) {
            CsvTable rows;
            // A table without cells must still convert, so having no columns is a result and not
            // an error.
            EXPECT_TRUE(HtmlTableToRows(t, CsvOptions{}, &rows)) << k.what;
            // The span of 99999999 may not become that many columns; the width stops at 255 or
            // below.
            EXPECT_LE(rows.columns.size(), 255u) << k.what;
        }
    }
    std::vector<HtmlTable> tables;
    // Index 6 is the UTF-16 case, so a case added before it means changing this number too.
    ASSERT_TRUE(ReadHtmlTables(cases[6].bytes, &tables));
    ASSERT_EQ(tables[0].rows.size(), 1u);
    // The bytes E9 00 are U+00E9, handed out as the UTF-8 pair C3 A9. The cell is never closed,
    // and the end of the input completes it.
    EXPECT_EQ(tables[0].rows[0], std::vector<std::string>{"\xC3\xA9"});
}

// As a recordset's Save writes it, with a pending insert, update and deletion.
constexpr char kRowset[] =
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00805FC79235'\n"
    "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
    "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
    "\txmlns:z='#RowsetSchema'>\n"
    "<s:Schema id='RowsetSchema'>\n"
    "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\n"
    "\t\t<s:AttributeType name='ID' rs:number='1' rs:basetable='People' rs:basecolumn='ID' rs:keycolumn='true' rs:autoincrement='true'>\n"
    "\t\t\t<s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true' rs:maybenull='false'/>\n"
    "\t\t</s:AttributeType>\n"
    "\t\t<s:AttributeType name='c1' rs:name='Full Name' rs:number='2' rs:nullable='true'>\n"
    "\t\t\t<s:datatype dt:type='string' dt:maxLength='50'/>\n"
    "\t\t</s:AttributeType>\n"
    "\t\t<s:AttributeType name='Fee' rs:number='3' rs:nullable='true'>\n"
    "\t\t\t<s:datatype dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='19' rs:fixedlength='true'/>\n"
    "\t\t</s:AttributeType>\n"
    "\t\t<s:AttributeType name='Born' rs:number='4' rs:nullable='true'>\n"
    "\t\t\t<s:datatype dt:type='dateTime' rs:dbtype='variantdate' dt:maxLength='16' rs:fixedlength='true'/>\n"
    "\t\t</s:AttributeType>\n"
    "\t\t<s:AttributeType name='Member' rs:number='5'>\n"
    "\t\t\t<s:datatype dt:type='boolean' dt:maxLength='2' rs:fixedlength='true' rs:maybenull='false'/>\n"
    "\t\t</s:AttributeType>\n"
    "\t\t<s:AttributeType name='Note' rs:number='6' rs:nullable='true'>\n"
    "\t\t\t<s:datatype dt:type='string' dt:maxLength='536870910' rs:long='true'/>\n"
    "\t\t</s:AttributeType>\n"
    "\t\t<s:extends type='rs:rowbase'/>\n"
    "\t</s:ElementType>\n"
    "</s:Schema>\n"
    "<rs:data>\n"
    "\t<z:row ID='1' c1='Ann &amp; Bob' Fee='12.5' Born='2000-01-31T12:30:00' Member='True' Note='line&#x0A;two'/>\n"
    "\t<z:row ID='2' Member='False'/>\n"
    "\t<rs:update>\n"
    "\t\t<rs:original><z:row ID='3' c1='Old' Member='False'/></rs:original>\n"
    "\t\t<z:row ID='3' c1='New' Member='False'/>\n"
    "\t</rs:update>\n"
    "\t<rs:insert><z:row ID='4' c1='Added' Member='True'/></rs:insert>\n"
    "\t<rs:delete><z:row ID='5' c1='Gone' Member='False'/></rs:delete>\n"
    "</rs:data>\n"
    "</xml>";

TEST_F(MarkupTest, APersistedRecordsetIsReadByItsPath)
{
    const std::string path = dir_ / "people.xml";
    vx::test::WriteAll(path, kRowset);
    auto c = Connection::Create();
    c->PutMode(adModeRead);
    // The connection names no file; the path is given to Execute as the command text.
    c->Open(u"Provider=MSPersist");
    auto rs = c->Execute(U(path));
    ASSERT_EQ(rs->GetState(), adStateOpen);
    Fields& f = rs->GetFields();
    struct Case {
        // The name shown to users: the attribute c1 carries rs:name='Full Name', and that is what
        // the field is called.
        const char16_t* field;
        DataTypeEnum type;
        // Currency is held in ten-thousandths, so 12.5 is 125000. Day 36556 is 2000-01-31, with
        // 0.5 for noon and 1/48 for the half hour after it.
        Variant first;
    } cases[] = {
        {u"ID", adInteger, Variant::I4(1)},
        {u"Full Name", adVarWChar, Variant::Bstr(u"Ann & Bob")},
        {u"Fee", adCurrency, Variant::Currency(CY{125000})},
        {u"Born", adDate, Variant::Date(36556 + 0.5 + 1.0 / 48)},
        {u"Member", adBoolean, Variant::Bool(true)},
        {u"Note", adLongVarWChar, Variant::Bstr(u"line\ntwo")},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(f.Item(k.field).GetType(), k.type) << vx::ToUtf8(k.field);
        EXPECT_EQ(f.Item(k.field).GetValue(), k.first) << vx::ToUtf8(k.field);
    }
    // Pending changes show as if applied: row 3 has its new values, the inserted row 4 is there,
    // and the deleted row 5 is not.
    EXPECT_EQ(Values(*rs, u"ID"), "1|2|3|4");
    // Row 2 has no c1 attribute, which reads as null. "Old" from the original part of the update
    // does not appear.
    EXPECT_EQ(Values(*rs, u"Full Name"), "Ann & Bob|null|New|Added");
    EXPECT_EQ(Values(*rs, u"Member"), "True|False|False|True");
    // The engine's filter and sort over the file's rows; the rows cannot be written.
    rs->PutFilter(u"[Member] = -1");
    // True compares as -1, so the filter keeps rows 1 and 4.
    EXPECT_EQ(Values(*rs, u"ID"), "1|4");
    EXPECT_EQ(ErrorOf([&] { f.Item(u"Full Name").PutValue(Variant::Bstr(u"x")); }), adErrFeatureNotAvailable);
    EXPECT_EQ(ErrorOf([&] { c->Execute(U(dir_ / "missing.xml")); }), E_FAIL);
}

TEST_F(MarkupTest, DamagedPersistedRecordsetsAreRefused)
{
    const std::string good = kRowset;
    // Changes the first match in a fresh copy and leaves good as it is. The text must occur in it,
    // because replace throws when find gives npos.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        // A refused file leaves no rows behind. A bad value or an unknown attribute costs only the
        // cells concerned, so those files keep their four rows.
        std::size_t rows;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2), false, 0},
        {"no schema", "<xml><rs:data xmlns:rs='urn:schemas-microsoft-com:rowset'/></xml>", false, 0},
        {"an entity", "<!DOCTYPE x [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><xml>&e;</xml>", false, 0},
        {"two columns of one name", replaced("name='Fee'", "name='ID'"), false, 0},
        {"values that are not their type", replaced("ID='2'", "ID='two'"), true, 4},
        {"a row of unknown attributes", replaced("<z:row ID='2' Member='False'/>", "<z:row Nope='1'/>"), true, 4},
    };
    for (const auto& k : cases) {
        RowSet rs;
        EXPECT_EQ(ReadPersistedRecordset(k.bytes, PersistLimits{}, &rs), k.ok) << k.what;
        EXPECT_EQ(rs.rows.size(), k.rows) << k.what;
        // Rows have one value per column even when attributes are absent, so code may index values
        // by column number.
        for (auto& r : rs.rows)
            EXPECT_EQ(r.values.size(), rs.columns.size()) << k.what;
    }
    RowSet rs;
    ASSERT_TRUE(ReadPersistedRecordset(cases[4].bytes, PersistLimits{}, &rs));
    // 'two' is no integer, so the ID of the second row is null while the row itself remains.
    EXPECT_TRUE(rs.rows[1].values[0].IsNull());
    PersistLimits tight;
    // Six columns by three rows allow 18 cells. The four visible rows need 24, so the file that
    // was readable before is now refused.
    tight.maxCells = 6 * 3;
    EXPECT_FALSE(ReadPersistedRecordset(good, tight, &rs));
}

} // namespace
} // namespace vx::data::test
