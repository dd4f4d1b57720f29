// Choosing the provider from the connection string and the file's header, the text provider
// over a folder, the catalog and the schema lists.
#include "fixture.h"

#include "vx/base/registry.h"
#include "vx/data/catalog.h"
#include "vx/data/libraryschema.h"
#include "vx/data/provider.h"

#include <sys/stat.h>

namespace vx::data::test {
namespace {

using ProviderTest = DataTest;

// Gives the description of the ComError that f throws, or an empty string when f returns normally.
// Exceptions of other types pass through to the caller.
std::u16string DescriptionOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ComError& e) {
        return e.Description();
    }
    return {};
}

TEST_F(ProviderTest, AFileIsToldByItsHeader)
{
    // SQLite content under a Jet extension: the name must not decide how the file is opened.
    const std::string good = dir_ / "list.mdb";
    Sql(good, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7);");
    auto c = OpenFile(good);
    EXPECT_EQ(c->GetState(), adStateOpen);
    EXPECT_EQ(OpenRs(c, u"SELECT * FROM [t]")->GetFields().Item(0).GetValue(), Variant::I4(7));
    c->Close();
    EXPECT_EQ(c->GetState(), adStateClosed);

    // The signature fills bytes 4 to 18 of 64; the rest stays zero, so the header is recognizable
    // but no page follows it.
    std::string jet(64, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    vx::test::WriteAll(dir_ / "jet.mdb", jet);
    std::string full = vx::test::ReadAll(good);
    // The first 100 bytes are SQLite's whole file header, signature included, so a look at the
    // signature alone would accept this file.
    vx::test::WriteAll(dir_ / "cut.idx", full.substr(0, 100)); // a header and nothing more
    vx::test::WriteAll(dir_ / "empty.idx", "");
    vx::test::WriteAll(dir_ / "junk.idx", "this is no database at all, not even close");
    struct Case {
        const char* file;
        const char16_t* says;
    } cases[] = {
        {"jet.mdb", u"Unrecognized database format"}, // a Jet header and nothing behind it
        {"cut.idx", u"Unrecognized database format"},
        {"empty.idx", u"Unrecognized database format"},
        {"junk.idx", u"Unrecognized database format"},
        {"missing.idx", u"Could not find file"},
    };
    for (const auto& k : cases) {
        // Stays S_OK when nothing is thrown, which then fails the comparison with E_FAIL below.
        HRESULT hr = S_OK;
        std::u16string d = DescriptionOf([&] {
            try {
                // Open and first SELECT run in one attempt, so the error may come from either of
                // them.
                OpenRs(OpenFile(dir_ / k.file), u"SELECT * FROM [t]");
            } catch (const ComError& e) {
                hr = e.Error();
                // Thrown on after its code is kept, so that DescriptionOf can take the text from
                // the same error: one attempt yields both.
                throw;
            }
        });
        EXPECT_EQ(hr, E_FAIL) << k.file;
        // A search within the text, as the description may hold more than the expected words.
        EXPECT_NE(d.find(k.says), std::u16string::npos) << k.file << ": " << vx::ToUtf8(d);
    }
    // Opens a new connection with the string exactly as given and returns the error code, S_OK on
    // success.
    auto other = [&](const std::u16string& cs) {
        return ErrorOf([&] { Connection::Create()->Open(cs); });
    };
    // A database file is no HTML.
    EXPECT_EQ(other(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(good) +
                    u";Extended Properties=\"HTML Import;HDR=YES\""),
              E_FAIL);
    // The file itself is good; the refusal comes from the extended properties, and in the next
    // check from the provider's name.
    EXPECT_EQ(other(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(good) + u";Extended Properties=\"dBASE IV\""),
              adErrProviderNotFound);
    EXPECT_EQ(other(u"Provider=Nothing.Here;Data Source=" + U(good)), adErrProviderNotFound);
    EXPECT_EQ(other(u"Provider=SQLite;Data Source=" + U(good)), S_OK);
}

TEST_F(ProviderTest, ConnectionStringsSplitIntoQuotedValues)
{
    // The string holds the awkward cases: a blank before the first name, semicolons inside quotes,
    // and a doubled quote inside a quoted value.
    auto p = ConnectionProperties::Parse(
        u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a b/;Extended Properties=\"Text;HDR=NO;MaxScanRows=0\";"
        u"Jet OLEDB:Database Password=\"p;w\"\"d\"");
    // Names are found whatever their case, and without the blank that stood before Provider.
    EXPECT_EQ(p.Get(u"provider"), u"Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(p.Get(u"Data Source"), u"/a b/");
    EXPECT_EQ(p.Get(u"Extended Properties"), u"Text;HDR=NO;MaxScanRows=0");
    // Inside the quotes the semicolon is plain text and "" stands for one quote, so "p;w""d"
    // becomes p;w"d.
    EXPECT_EQ(p.Get(u"Jet OLEDB:Database Password"), u"p;w\"d");
    // The unquoted value is a property list itself and goes through the same parser. Text has no
    // equals sign there, yet Has must report it.
    auto e = ConnectionProperties::Parse(p.Get(u"Extended Properties"));
    EXPECT_TRUE(e.Has(u"Text"));
    EXPECT_EQ(e.Get(u"MaxScanRows"), u"0");
}

// A source that says who it is, to show that a registered factory is asked first.
class NamedProvider : public Provider {
public:
    bool IsWritable() const override { return false; }
    std::vector<TableInfo> ListTables() override { return {TableInfo{u"plugged", u"TABLE"}}; }
    // An empty description is enough here: the columns of the SELECT come with the rows from
    // ReadTable.
    TableSchema DescribeTable(std::u16string_view) override { return {}; }
    // Ignores the table name and returns one integer column v with the single value 1, which the
    // WHERE of the test below matches.
    RowSet ReadTable(std::u16string_view) override
    {
        RowSet r;
        ColumnInfo c;
        c.name = u"v";
        c.type = adInteger;
        r.columns.push_back(c);
        r.rows.push_back(RowData{{Variant::I4(1)}, 1});
        return r;
    }
};

TEST_F(ProviderTest, RegisteredFactoriesArePluggedIn)
{
    RegisterProviderFactory([](const ProviderRequest& req) -> std::unique_ptr<Provider> {
        // A null result declines the request. Without this check the factory would also claim
        // connections meant for other providers.
        if (req.provider != u"Vellix.Test")
            return nullptr;
        return std::make_unique<NamedProvider>();
    });
    auto c = Connection::Create();
    // No Data Source is given, so the connection must open without looking for a file.
    c->Open(u"Provider=Vellix.Test");
    auto tables = c->OpenSchema(adSchemaTables);
    EXPECT_EQ(tables->GetFields().Item(u"TABLE_NAME").GetValue(), Variant::Bstr(u"plugged"));
    // NamedProvider knows no SQL; the engine itself evaluates the WHERE over the rows from
    // ReadTable.
    auto rs = OpenRs(c, u"SELECT * FROM [plugged] WHERE [v] = 1", adLockReadOnly);
    EXPECT_EQ(rs->GetRecordCount(), 1);
}

// A folder with two text tables and one file of another kind, plus a CSV in the parent folder that
// must stay out of reach. The registry is redirected below dir_, so SetFormat changes nothing
// outside the test.
class TextFolderTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        vx::SetRegistryRoots(dir_ / "hkcu", dir_ / "hklm");
        folder_ = dir_ / "db";
        mkdir(folder_.c_str(), 0700);
        // The file begins with a UTF-8 byte order mark, which must not end up in the name of the
        // first column. The last record leaves its date empty.
        vx::test::WriteAll(folder_ + "/Data.csv", "\xEF\xBB\xBFName,Qty,When\r\nAlma,3,2024-03-05\r\nK\xC3\xB6rte,12,\r\n");
        vx::test::WriteAll(folder_ + "/other.txt", "x\n1\n");
        vx::test::WriteAll(folder_ + "/notes.doc", "not a table");
        vx::test::WriteAll(dir_ / "outside.csv", "secret\n1\n");
    }
    void TearDown() override
    {
        // The roots hold beyond this object, so without the reset later tests would go on with
        // this test's registry folders.
        vx::ResetRegistryRoots();
        DataTest::TearDown();
    }
    // Writes the delimiter setting of the Jet text driver, creating the key if needed. A failed
    // ASSERT leaves only this helper, not the calling test.
    void SetFormat(const char16_t* format)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Text", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
        std::u16string v = format;
        // The size is in bytes and includes the closing null: "Delimited(;)" has 12 characters, so
        // (12 + 1) * 2 = 26.
        RegSetValueExW(key, u"Format", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
        RegCloseKey(key);
    }
    std::string folder_;
};

TEST_F(TextFolderTest, EveryTextFileOfTheFolderIsATable)
{
    auto c = OpenFolder(folder_);
    auto tables = c->OpenSchema(adSchemaTables);
    // The dot of a file name is shown as #, and notes.doc is not listed.
    EXPECT_EQ(Values(*tables, u"TABLE_NAME"), "Data#csv|other#txt");
    auto rs = OpenRs(c, u"SELECT * FROM [data#csv] ORDER BY [Qty] DESC", adLockReadOnly);
    // 12 comes before 3 only when Qty is compared as a number; as text the descending order would
    // be the reverse.
    EXPECT_EQ(Values(*rs, u"Name"), "K\xC3\xB6rte|Alma");
    EXPECT_EQ(rs->GetFields().Item(u"Qty").GetType(), adInteger);
    // One date and one empty value still make a date column.
    EXPECT_EQ(rs->GetFields().Item(u"When").GetType(), adDate);
    // The name with its dot opens the same table, and the pattern 'k*' finds the capital K.
    EXPECT_EQ(OpenRs(c, u"SELECT * FROM [Data.csv] WHERE [Name] LIKE 'k*'")->GetRecordCount(), 1);
    EXPECT_EQ(ErrorOf([&] { OpenRs(c, u"SELECT * FROM [Data#csv]")->GetFields().Item(0).PutValue(Variant::Bstr(u"x")); }),
              adErrFeatureNotAvailable);
    // Names never leave the folder.
    for (const char16_t* bad : {u"SELECT * FROM [../outside#csv]", u"SELECT * FROM [notes#doc]", u"SELECT * FROM [..]"})
        EXPECT_EQ(ErrorOf([&] { OpenRs(c, bad); }), DB_E_NOTABLE) << vx::ToUtf8(bad);
    // A SELECT over two tables is refused as a whole, not answered from the first of them.
    EXPECT_EQ(ErrorOf([&] { OpenRs(c, u"SELECT a.* FROM [Data#csv] a, [other#txt] b"); }), DB_E_ERRORSINCOMMAND);
    // As in Jet, an unknown name in the criteria counts as a parameter without a value.
    EXPECT_EQ(ErrorOf([&] { OpenRs(c, u"SELECT * FROM [Data#csv] WHERE [Nope] = 1"); }), DB_E_PARAMNOTOPTIONAL);

    // With HDR=NO the first line is a record like the others and the column gets the name F1. The
    // values x and 1 are then both read.
    auto noHeader = OpenFolder(folder_, u"HDR=NO;MaxScanRows=0");
    rs = OpenRs(noHeader, u"SELECT * FROM [other#txt]");
    EXPECT_EQ(rs->GetFields().Item(0).GetName(), u"F1");
    EXPECT_EQ(Values(*rs, u"F1"), "x|1");
}

TEST_F(TextFolderTest, TheDriversFormatSetsTheDelimiter)
{
    vx::test::WriteAll(folder_ + "/semi.csv", "a;b\n1;x,y\n");
    SetFormat(u"Delimited(;)");
    // The folder is opened anew after each change of the format, so the setting in force is the
    // one just written.
    auto rs = OpenRs(OpenFolder(folder_), u"SELECT * FROM [semi#csv]");
    EXPECT_EQ(rs->GetFields().GetCount(), 2);
    EXPECT_EQ(rs->GetFields().Item(u"b").GetValue(), Variant::Bstr(u"x,y"));
    SetFormat(u"CSVDelimited");
    rs = OpenRs(OpenFolder(folder_), u"SELECT * FROM [semi#csv]");
    // Split at commas, the heading "a;b" is one name, while the line "1;x,y" gives "1;x" and "y".
    // The second column therefore comes from the record, not from the heading.
    EXPECT_EQ(rs->GetFields().GetCount(), 2);
    EXPECT_EQ(rs->GetFields().Item(0).GetName(), u"a;b");
}

TEST_F(ProviderTest, TheCatalogCreatesSqliteFilesAndTables)
{
    const std::string path = dir_ / "library.idx";
    const std::u16string cs = u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(path);
    Catalog cat;
    auto conn = cat.Create(cs);
    // The string names the Jet provider, but the new file is SQLite's, and its header is on disk
    // before the first table is made.
    EXPECT_EQ(vx::test::ReadAll(path).substr(0, 15), "SQLite format 3");
    // An existing file is refused, not overwritten.
    EXPECT_EQ(ErrorOf([&] { Catalog().Create(cs); }), DB_E_DUPLICATEDATASOURCE);

    // The label list's shape: own columns, then [INDEX] counting with both keys, and [Temporary].
    Table t(u"LabelList");
    t.Columns().Append(Column(u"Title", adVarWChar));
    // Append was handed a temporary, so the attributes are set on the column that the collection
    // holds.
    t.Columns().Items().back()->Attributes = adColNullable;
    t.Columns().Append(Column(u"Date", adDate));
    t.Columns().Items().back()->Attributes = adColNullable;
    t.Columns().Append(Column(u"INDEX", adInteger));
    t.Columns().Items().back()->GetProperties().Set(u"Autoincrement", Variant::Bool(true));
    t.Columns().Append(Column(u"Temporary", adInteger));
    t.Columns().Items().back()->Attributes = adColNullable;
    Key pk;
    pk.Name = u"PrimaryKey";
    pk.Type = adKeyPrimary;
    pk.RelatedTable = u"LabelList";
    // The key refers to the column by name. Its type here differs from the adInteger of the
    // table's own INDEX and must not replace it: the counter below still yields integers.
    pk.Columns().Append(Column(u"INDEX", adVarWChar));
    t.Keys().Append(pk);
    // The copy brings the INDEX column along, so both keys cover the same column.
    Key uk = pk;
    uk.Name = u"UniqueKey";
    uk.Type = adKeyUnique;
    t.Keys().Append(uk);
    cat.AppendTable(t);
    conn->Execute(u"CREATE TABLE child (id INTEGER PRIMARY KEY, label INTEGER REFERENCES LabelList([INDEX]))");
    conn->Execute(u"CREATE VIEW recent AS SELECT Title FROM LabelList");

    auto& tables = cat.Tables();
    // SQLite creates sqlite_sequence for a table with AUTOINCREMENT, so the count also shows how
    // INDEX was declared.
    ASSERT_EQ(tables.GetCount(), 4); // child, LabelList, recent and SQLite's own sequence table
    EXPECT_EQ(tables.Item(u"labellist").Type, u"TABLE");
    EXPECT_EQ(tables.Item(u"recent").Type, u"VIEW");
    EXPECT_EQ(tables.Item(u"sqlite_sequence").Type, u"SYSTEM TABLE");
    Table& list = tables.Item(u"LabelList");
    EXPECT_EQ(list.Columns().GetCount(), 4);
    EXPECT_EQ(list.Columns().Item(u"INDEX").GetProperties().Item(u"Autoincrement").GetValue(), Variant::Bool(true));
    EXPECT_EQ(list.Columns().Item(u"Title").Type, adVarWChar);
    // Title was appended without a size and gets 255.
    EXPECT_EQ(list.Columns().Item(u"Title").DefinedSize, 255);
    EXPECT_EQ(list.Columns().Item(u"Date").Type, adDate);
    EXPECT_EQ(list.Keys().Item(u"PrimaryKey").Type, adKeyPrimary);
    EXPECT_EQ(list.Keys().Item(u"PrimaryKey").Columns().Item(0).Name, u"INDEX");
    // The child table also declares a primary key; the foreign key is the second item.
    Key& fk = tables.Item(u"child").Keys().Item(1);
    EXPECT_EQ(fk.Type, adKeyForeign);
    EXPECT_EQ(fk.RelatedTable, u"LabelList");
    EXPECT_EQ(fk.Columns().Item(0).Name, u"label");
    EXPECT_EQ(fk.Columns().Item(0).RelatedColumn, u"INDEX");
    EXPECT_EQ(cat.Views().GetCount(), 1);
    // The text is the SELECT alone, without the CREATE VIEW before it.
    EXPECT_EQ(cat.Views().Item(0).CommandText, u"SELECT Title FROM LabelList");
    EXPECT_EQ(cat.Procedures().GetCount(), 0);

    // The counter fills itself; text keys ignore case as Jet's do.
    auto rs = OpenRs(conn, u"SELECT * FROM [LabelList]");
    rs->AddNew(Variant::Bstr(u"Title"), Variant::Bstr(u"abc"));
    rs->AddNew(Variant::Bstr(u"Title"), Variant::Bstr(u"def"));
    // The cursor stands on the record just added, which already carries its number: the second
    // insert got 2.
    EXPECT_EQ(rs->GetFields().Item(u"INDEX").GetValue(), Variant::I4(2));
    // An empty record, as the grid's new row adds it, takes the defaults.
    conn->BeginTrans();
    rs->AddNew();
    rs->Update();
    conn->CommitTrans();
    EXPECT_EQ(rs->GetFields().Item(u"INDEX").GetValue(), Variant::I4(3));
    EXPECT_TRUE(rs->GetFields().Item(u"Title").GetValue().IsNull());
    rs->Delete();
    // Leaves the deleted record, so that the write tried below meets a live one.
    rs->MoveFirst();
    EXPECT_EQ(SqlText(path, "SELECT count(*) FROM LabelList"), "2");
    // Plain SQL finds 'abc' as 'ABC', so the case rule is part of the column in the file and not
    // only of the engine.
    EXPECT_EQ(SqlText(path, "SELECT count(*) FROM LabelList WHERE Title = 'ABC'"), "1");
    EXPECT_EQ(ErrorOf([&] { rs->GetFields().Item(u"INDEX").PutValue(Variant::I4(9)); }), DB_E_ERRORSOCCURRED);
    // A view reads like a table and cannot be written.
    auto view = Recordset::Create();
    view->Open(u"[recent]", conn, adOpenStatic, adLockOptimistic, adCmdTable);
    EXPECT_EQ(Values(*view, u"Title"), "abc|def");
    EXPECT_EQ(ErrorOf([&] { view->GetFields().Item(0).PutValue(Variant::Bstr(u"x")); }), adErrFeatureNotAvailable);

    auto columns = conn->OpenSchema(adSchemaColumns);
    columns->PutFilter(u"[TABLE_NAME] = 'LabelList'");
    // The schema list can be filtered like any recordset and gives the columns in the order they
    // were appended.
    EXPECT_EQ(Values(*columns, u"COLUMN_NAME"), "Title|Date|INDEX|Temporary");
}

} // namespace
} // namespace vx::data::test

namespace vx::data::test {
namespace {

// Only a key declared exactly INTEGER is SQLite's row id and numbered by itself; the library's
// folder tables keep FOLDERID as a plain key the program sets.
TEST_F(ProviderTest, ALoneIntegerKeyIsNumberedOnlyWhenItIsTheRowId)
{
    const std::string path = dir_ / "library.idx";
    ASSERT_TRUE(CreateLibraryIndex(U(path)));
    // The second table is in the same file, so the two integer keys differ in their declaration
    // alone.
    Sql(path, "CREATE TABLE own (id INTEGER PRIMARY KEY, name TEXT);");
    auto c = OpenFile(path);
    auto own = OpenRs(c, u"SELECT * FROM [own]");
    EXPECT_EQ(own->GetFields().Item(u"id").GetProperties().Item(u"ISAUTOINCREMENT").GetValue(), Variant::Bool(true));
    auto folders = OpenRs(c, u"SELECT * FROM [FolderLibrary]");
    EXPECT_EQ(folders->GetFields().Item(u"FOLDERID").GetProperties().Item(u"ISAUTOINCREMENT").GetValue(),
              Variant::Bool(false));
    // Names and values pair up by position, and the key is given by hand because nothing numbers
    // it.
    folders->AddNew(Variant::Array({Variant::Bstr(u"LOCATION"), Variant::Bstr(u"FOLDERID")}),
                    Variant::Array({Variant::Bstr(u"~UnclassifiedFolder\\A"), Variant::I4(100)}));
    // Closed and opened again so that 100 is read from the file, not from the records in memory.
    folders->Close();
    folders = OpenRs(c, u"SELECT * FROM [FolderLibrary]");
    ASSERT_FALSE(folders->GetEOF());
    EXPECT_EQ(folders->GetFields().Item(u"FOLDERID").GetValue(), Variant::I4(100));
    c->Close();
}

} // namespace
} // namespace vx::data::test
