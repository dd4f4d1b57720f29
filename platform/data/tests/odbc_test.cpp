// Sources through unixODBC: a private data source on the SQLite ODBC driver, reached by a SQL
// Server connection string (its Data Source names the data source) and by an ODBC one.
#include "fixture.h"

#include "vx/data/catalog.h"
#include "vx/testing/odbcsource.h"

namespace vx::data::test {
namespace {

// Gives a test its own database and a data source that points to it. Edits go through the
// connection and are checked with SqlText on db_, which bypasses the recordset under test.
class OdbcTest : public DataTest {
protected:
    void SetUp() override
    {
        // The base class sets the locale, so it must run even though this class overrides SetUp.
        DataTest::SetUp();
        db_ = dir_ / "shop.db";
        // People has a primary key and a row of nulls; Notes has no key. The writing test depends
        // on that difference.
        Sql(db_, "CREATE TABLE People (ID INTEGER PRIMARY KEY, Name VARCHAR(40), Age INTEGER, Score DOUBLE,"
                 " Born TIMESTAMP, Photo BLOB);"
                 "INSERT INTO People VALUES (1, 'Ann', 31, 2.5, '2000-01-31 12:30:00', x'0102');"
                 "INSERT INTO People VALUES (2, 'Béla', NULL, NULL, NULL, NULL);"
                 "CREATE TABLE Notes (Text VARCHAR(10));"
                 "INSERT INTO Notes VALUES ('a'), ('b');");
        // Made after the tables exist. VxShop is the name both connection strings below use, so
        // the three must agree.
        source_ = std::make_unique<vx::test::OdbcSource>(dir_.path(), "VxShop", db_);
    }
    // Read-only unless a caller asks for more; the refusal of edits in a later test rests on this
    // default.
    ConnectionPtr Server(long mode = adModeRead | adModeShareDenyNone)
    {
        auto c = Connection::Create();
        c->PutMode(mode);
        // The password holds a semicolon and is therefore quoted; without the quotes its value
        // would end there.
        c->Open(u"Provider=SQLOLEDB;Data Source=VxShop;User ID=sa;Password=\"s3cr;et\";initial Catalog=");
        return c;
    }
    ConnectionPtr Odbc(long mode)
    {
        auto c = Connection::Create();
        c->PutMode(mode);
        c->Open(u"Provider=MSDASQL;DSN=VxShop");
        return c;
    }
    std::string db_;
    // Destroyed before db_ and before the temporary folder of the base class, since members go in
    // reverse order and the base goes last.
    std::unique_ptr<vx::test::OdbcSource> source_;
};

TEST_F(OdbcTest, AServerStringReadsTablesColumnsAndRows)
{
    auto c = Server();
    auto tables = c->OpenSchema(adSchemaTables);
    std::string names = Values(*tables, u"TABLE_NAME");
    EXPECT_EQ(names, "Notes|People");

    auto rs = OpenRs(c, u"SELECT * FROM [People] ORDER BY [ID]", adLockReadOnly);
    ASSERT_EQ(rs->GetRecordCount(), 2);
    // A reference to the recordset's own fields, so after MoveNext the same f gives the values of
    // the second row.
    Fields& f = rs->GetFields();
    struct Case {
        const char16_t* field;
        DataTypeEnum type;
        Variant first;
    } cases[] = {
        {u"ID", adInteger, Variant::I4(1)},
        {u"Name", adVarChar, Variant::Bstr(u"Ann")},
        {u"Age", adInteger, Variant::I4(31)},
        {u"Score", adDouble, Variant::R8(2.5)},
        {u"Born", adDBTimeStamp, Variant::Date(36556 + 0.5 + 1.0 / 48)},
        {u"Photo", adBinary, Variant::Bytes({1, 2})}, // the driver calls a BLOB SQL_BINARY
    };
    for (const auto& k : cases) {
        EXPECT_EQ(f.Item(k.field).GetType(), k.type) << vx::ToUtf8(k.field);
        EXPECT_EQ(f.Item(k.field).GetValue(), k.first) << vx::ToUtf8(k.field);
    }
    rs->MoveNext();
    EXPECT_EQ(f.Item(u"Name").GetValue(), Variant::Bstr(u"Béla"));
    for (auto* name : {u"Age", u"Score", u"Born", u"Photo"})
        EXPECT_TRUE(f.Item(name).GetValue().IsNull()) << vx::ToUtf8(name);

    // The engine's own criteria work on the server's rows.
    auto found = OpenRs(c, u"SELECT [Name] FROM [People] WHERE [Name] LIKE 'b*'", adLockReadOnly);
    // The pattern uses * as its wildcard and ignores case, so 'b*' finds "Béla".
    EXPECT_EQ(Values(*found, u"Name"), "Béla");
    // A table the source does not have.
    EXPECT_EQ(ErrorOf([&] { OpenRs(c, u"SELECT * FROM [Nowhere]", adLockReadOnly); }), DB_E_NOTABLE);
}

// OpenRs asks for an optimistic lock by default, so the refusal comes from the connection's mode
// and not from the lock.
TEST_F(OdbcTest, ARecordsetOfAReadOnlyServerConnectionCannotBeChanged)
{
    auto c = Server();
    auto rs = OpenRs(c, u"SELECT * FROM [People]");
    // Both calls are inside the lambda, so the test accepts the error from the assignment or from
    // Update.
    EXPECT_EQ(ErrorOf([&] {
                  rs->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"Zoe"));
                  rs->Update();
              }),
              E_FAIL);
    EXPECT_EQ(SqlText(db_, "SELECT Name FROM People WHERE ID = 1"), "Ann");
}

TEST_F(OdbcTest, AWritableSourceTakesEditsAdditionsAndDeletions)
{
    auto c = Odbc(adModeReadWrite);
    auto rs = OpenRs(c, u"SELECT * FROM [People] ORDER BY [ID]");
    // Two fields change under one Update, and both must reach the source.
    rs->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"Anna"));
    rs->GetFields().Item(u"Age").PutValue(Variant::I4(32));
    rs->Update();
    EXPECT_EQ(SqlText(db_, "SELECT Name, Age FROM People WHERE ID = 1"), "Anna|32");

    rs->AddNew();
    rs->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"Cyd"));
    rs->Update();
    EXPECT_EQ(SqlText(db_, "SELECT ID, Name FROM People WHERE Name = 'Cyd'"), "3|Cyd");
    // No ID was given, so SQLite assigned the next one, 3. The recordset has to fetch it back to
    // be able to address the new row later.
    EXPECT_EQ(rs->GetFields().Item(u"ID").GetValue(), Variant::I4(3));

    // Steps from the first record to the second, ID 2, so the deletion leaves 1 and 3.
    rs->MoveFirst();
    rs->MoveNext();
    rs->Delete();
    EXPECT_EQ(SqlText(db_, "SELECT group_concat(ID) FROM People"), "1,3");

    // Rolled back at the source and in the rows; ODBC has no nested level.
    c->BeginTrans();
    // The refused second call leaves the first transaction open, and the rollback below relies on
    // that.
    EXPECT_EQ(ErrorOf([&] { c->BeginTrans(); }), adErrFeatureNotAvailable);
    rs->MoveFirst();
    rs->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"Gone"));
    rs->Update();
    c->RollbackTrans();
    EXPECT_EQ(SqlText(db_, "SELECT Name FROM People WHERE ID = 1"), "Anna");
    // The recordset stays on the same record and drops "Gone" as well; otherwise it would show a
    // value the source no longer has.
    EXPECT_EQ(rs->GetFields().Item(u"Name").GetValue(), Variant::Bstr(u"Anna"));

    // Without a key the rows stay read-only.
    auto notes = OpenRs(c, u"SELECT * FROM [Notes]");
    // The assignment itself fails, before any Update.
    EXPECT_EQ(ErrorOf([&] { notes->GetFields().Item(u"Text").PutValue(Variant::Bstr(u"c")); }), adErrFeatureNotAvailable);
    // The missing key limits only the recordset. A statement sent directly still deletes, and as
    // it yields no records the returned recordset is closed.
    EXPECT_EQ(c->Execute(u"DELETE FROM Notes WHERE Text = 'a'", nullptr, adExecuteNoRecords)->GetState(), adStateClosed);
    EXPECT_EQ(SqlText(db_, "SELECT group_concat(Text) FROM Notes"), "b");
}

TEST_F(OdbcTest, AFailedConnectionNamesNoPassword)
{
    struct Case {
        const char16_t* text;
        HRESULT error;
    } cases[] = {
        // Nothing listens on port 1: refused at once, not after a time-out.
        {u"Provider=SQLOLEDB;Data Source=127.0.0.1,1;User ID=sa;Password=hush-hush;initial Catalog=Shop", E_FAIL},
        {u"Provider=MSDASQL;DSN=NoSuchSource;PWD=hush-hush", E_FAIL},
        {u"Provider=SQLOLEDB;User ID=sa;Password=hush-hush", E_FAIL},
    };
    // Covers a server that does not answer, a data source name that is unknown and a string that
    // names no source at all.
    for (const auto& k : cases) {
        auto c = Connection::Create();
        try {
            c->Open(k.text);
            ADD_FAILURE() << vx::ToUtf8(k.text);
        } catch (const ComError& e) {
            EXPECT_EQ(e.Error(), k.error) << vx::ToUtf8(k.text);
            // Searches for the first part of the password only, so a message that quotes it cut
            // short fails too.
            EXPECT_EQ(e.Description().find(u"hush"), std::u16string::npos) << vx::ToUtf8(e.Description());
        }
        // A failed Open must leave the object closed, not half open.
        EXPECT_EQ(c->GetState(), adStateClosed);
    }
}

} // namespace
} // namespace vx::data::test
