// Opening tables, stored queries and the label list; the list of tables and the field questions.
#include "fixture.h"

using namespace mergetest;
using vx::data::Variant;

namespace {

// Checks how the database control opens tables, stored queries, the label list and command text,
// and what it then says about tables and fields. A test typically writes a small database file
// with People, Sql or CreateDatabase, connects the control of a TestDoc to it and opens a
// recordset. Results are read back through the control, or with SqlText from the file itself where
// the control has written something. Connecting has to come before opening or importing, and the
// reports shown to the user are read through Boxes.
class OpenTest : public MergeTest {};

TEST_F(OpenTest, SelectTexts)
{
    struct Case {
        const char16_t* table;
        const char16_t *f1, *f2, *f3;
        // The sign is the sort direction: -1 gives ASC, 1 gives DESC, and 0 leaves the key out. A
        // value outside that range, such as the 2 in the last case, also leaves it out, and so
        // does an empty name whatever its direction.
        short d1, d2, d3;
        const char16_t* filter;
        // With server set, the dot is taken out of the table name as well: a.b becomes [ab]
        // instead of [a.b]. Sort names lose it in either case, as x.y!z shows.
        BOOL server;
        std::string text;
    } cases[] = {
        {u"a[b]c", u"x.y!z", u"y", u"k", -1, 0, 1, u"", FALSE, "SELECT * FROM [abc] ORDER BY [xyz] ASC, [k] DESC"},
        {u"a[b]c", u"x", u"y", u"", 0, 0, 1, u"", FALSE, "SELECT * FROM [abc]"},
        {u"a.b", u"", u"y", u"", 0, 1, 0, u"[n] > 3", FALSE, "SELECT * FROM [a.b] WHERE [n] > 3 ORDER BY [y] DESC"},
        {u"a.b", u"", u"", u"", 0, 0, 0, u"", TRUE, "SELECT * FROM [ab]"},
        // A name cannot end the brackets early.
        {u"t] ; DROP TABLE [x", u"", u"", u"", 0, 0, 0, u"", FALSE, "SELECT * FROM [t ; DROP TABLE x]"},
        {u"t", u"a]b", u"", u"", 2, 0, 0, u"", FALSE, "SELECT * FROM [t]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(N(CDBCtl::BuildSelectText(c.table, c.f1, c.d1, c.f2, c.d2, c.f3, c.d3, c.filter, c.server)), c.text);
}

TEST_F(OpenTest, TablesOpenWithFilterAndSortAndTheCursorOfTheirKind)
{
    const std::string path = People();
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    // The brackets in the name are dropped, so this opens People. The empty second key is skipped,
    // which leaves Age descending, then Name ascending.
    ASSERT_TRUE(doc.ctl.OpenTable(u"Peo[ple]", u"Age", 1, u"", 0, u"Name", -1, 0, u"[Age] < 40"));
    EXPECT_TRUE(doc.ctl.m_bTableOpen);
    // Béla and Dóra are both 12, so the Name key decides between them; Anna is older and comes
    // first.
    EXPECT_EQ(Column(doc.ctl, 0), "Anna|Béla|Dóra");
    EXPECT_EQ(doc.ctl.m_pRecordset->GetCursorType(), adOpenKeyset);
    EXPECT_EQ(doc.ctl.m_pRecordset->GetLockType(), adLockOptimistic);

    const std::string idx = People("library.idx");
    struct Case {
        BOOL readOnly;
        CursorTypeEnum cursor;
        LockTypeEnum lock;
    } cases[] = {{TRUE, adOpenStatic, adLockReadOnly}, {FALSE, adOpenKeyset, adLockOptimistic}};
    for (const Case& c : cases) {
        // The control still holds the table of the pass before, so this also checks that
        // connecting again works without closing first.
        ASSERT_TRUE(ConnectFile(doc.ctl, idx, c.readOnly));
        ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
        EXPECT_EQ(doc.ctl.m_pRecordset->GetCursorType(), c.cursor);
        EXPECT_EQ(doc.ctl.m_pRecordset->GetLockType(), c.lock);
    }
    // A missing table: the report, no table open.
    EXPECT_FALSE(OpenPlain(doc.ctl, u"Nothing"));
    // The table that was open before the failed call does not stay open behind it.
    EXPECT_FALSE(doc.ctl.m_bTableOpen);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"no such table"});
    // Closing succeeds even though no table is open.
    EXPECT_TRUE(doc.ctl.CloseRecordset());
}

TEST_F(OpenTest, StoredQueriesOpenViewsAndMissingOnesAreReported)
{
    const std::string path = People();
    Sql(path, "CREATE VIEW Young AS SELECT Name FROM People WHERE Age < 20;");
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    // The 1 near the end asks for a stored query; a plain table is opened with 0 there.
    ASSERT_TRUE(doc.ctl.OpenTable(u"Young", u"", 0, u"", 0, u"", 0, 1, u""));
    EXPECT_EQ(doc.ctl.GetRecordCount(), 2);
    // The view opens read-only, although People in such a file opens with optimistic locking.
    EXPECT_EQ(doc.ctl.m_pRecordset->GetLockType(), adLockReadOnly);
    // Neither a procedure nor a view: no table open, nothing shown.
    EXPECT_FALSE(doc.ctl.OpenTable(u"Old", u"", 0, u"", 0, u"", 0, 1, u""));
    EXPECT_FALSE(doc.ctl.m_bTableOpen);
    EXPECT_TRUE(Boxes().empty());
    // People exists, so it is the unknown kind 2 that is refused here.
    EXPECT_FALSE(doc.ctl.OpenTable(u"People", u"", 0, u"", 0, u"", 0, 2, u""));
}

TEST_F(OpenTest, LabelListListsTemporaryRecordsFirst)
{
    const std::string path = dir_ / "labels.mdb";
    TestDoc doc;
    doc.table = u"LabelList";
    CStringArray names;
    names.Add(u"Title");
    names.Add(u"Code");
    CUIntArray types;
    types.Add(adVarWChar);
    types.Add(adVarWChar);
    // Two columns are named here, but the table gets four: INDEX and Temporary are added to those
    // asked for.
    ASSERT_TRUE(doc.ctl.CreateDatabase(CString(U(path)), u"LabelList", names, types));
    Sql(path, "INSERT INTO LabelList (Title, Code, Temporary) VALUES ('b', '2', 0);"
              "INSERT INTO LabelList (Title, Code, Temporary) VALUES ('a', '2', 1);"
              "INSERT INTO LabelList (Title, Code, Temporary) VALUES ('c', '1', 0);"
              "INSERT INTO LabelList (Title, Code, Temporary) VALUES ('d', '1', 1);");
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    // The sort key that is no listed field is ignored.
    ASSERT_TRUE(doc.ctl.OpenLabelListTable(u"LabelList", names, u"Code", -1, u"Other", 1, u"", 0, u""));
    EXPECT_EQ(N(CString(doc.ctl.m_pRecordset->GetSource())),
              "SELECT [Title],[Code],[INDEX],[Temporary] FROM [LabelList] ORDER BY [Temporary] DESC, [Code] ASC, "
              "[INDEX] ASC");
    // Temporary descending puts "a" and "d" in front, and Code ascending then gives d (1), a (2)
    // and after them c (1), b (2). INDEX would decide only between records equal in both.
    EXPECT_EQ(Column(doc.ctl, 0), "d|a|c|b");
    EXPECT_EQ(doc.ctl.GetFieldCount(), 4);
    doc.ctl.MarkAllTemporary();
    // Two of the four records were temporary before the call.
    EXPECT_EQ(SqlText(path, "SELECT count(*) FROM LabelList WHERE Temporary = 1"), "4");
}

TEST_F(OpenTest, TableListHidesDefinitionAndEngineTables)
{
    const std::string path = People();
    // Three names begin with a tilde and the fourth has "~#" inside it; both forms are hidden. The
    // view must not turn up among the tables either.
    Sql(path, "CREATE TABLE [~#Jointctrl] (A TEXT); CREATE TABLE [~~VETEMP] (A TEXT);"
              "CREATE TABLE [~sq_x] (A TEXT); CREATE TABLE [Items~#1] (A TEXT);"
              "CREATE VIEW V AS SELECT * FROM People;");
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    std::vector<std::string> shown;
    const long count = doc.ctl.GetTableCount();
    // A hidden table comes back as an empty name, so a caller has to test each name and cannot
    // take the count as the number of tables to show.
    for (long i = 0; i < count; ++i)
        if (const CString name = doc.ctl.GetTableName(i); !name.IsEmpty())
            shown.push_back(N(name));
    EXPECT_EQ(shown, std::vector<std::string>{"People"});
    // An index just past the end or below zero gives an empty name instead of failing.
    EXPECT_TRUE(doc.ctl.GetTableName(count).IsEmpty());
    EXPECT_TRUE(doc.ctl.GetTableName(-1).IsEmpty());
}

TEST_F(OpenTest, ForeignKeyValuesAndUpdatableFields)
{
    const std::string path = dir_ / "shop.mdb";
    Sql(path, "CREATE TABLE Cities (Name TEXT PRIMARY KEY);"
              "INSERT INTO Cities VALUES ('Pécs'); INSERT INTO Cities VALUES ('Eger');"
              "CREATE TABLE Orders (Id INTEGER PRIMARY KEY, City TEXT REFERENCES Cities(Name), Note TEXT);"
              "INSERT INTO Orders (City, Note) VALUES ('Eger', 'x');");
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"Orders"));
    CStringArray values;
    // No order uses Pécs, so the values are read from the referenced table Cities and not from
    // Orders. They come back sorted, although Pécs was inserted first.
    EXPECT_EQ(doc.ctl.GetColumnValues(u"Orders", u"City", values), 2);
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_EQ(N(values[0]), "Eger");
    EXPECT_EQ(N(values[1]), "Pécs");
    EXPECT_EQ(doc.ctl.GetColumnValues(u"Orders", u"Note", values), 0);
    EXPECT_EQ(doc.ctl.IsFieldUpdatable(0), 0); // the counter
    // The answer has three values: 0 for a field that cannot be written, 1 for an ordinary one,
    // and 2 for one bound to a foreign key.
    EXPECT_EQ(doc.ctl.IsFieldUpdatable(1), 2);
    EXPECT_EQ(doc.ctl.IsFieldUpdatable(2), 1);
    EXPECT_TRUE(doc.ctl.IsForeignKeyColumn(u"Orders", u"City"));
    // The column name is compared with its case: "city" does not find City.
    EXPECT_FALSE(doc.ctl.IsForeignKeyColumn(u"Orders", u"city"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(OpenTest, CommandTextBecomesTheTableRecordset)
{
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    ASSERT_TRUE(doc.ctl.OpenCommandText(u"SELECT [Name] FROM [People] WHERE [Age] = 12"));
    EXPECT_EQ(doc.ctl.GetRecordCount(), 2);
    // Emptied after the open, so that the two entries below come from MoveNext alone.
    doc.log.clear();
    doc.ctl.MoveNext();
    EXPECT_EQ(doc.log.size(), 2u);
    EXPECT_TRUE(doc.ctl.CloseRecordset());
    EXPECT_FALSE(doc.ctl.m_bTableOpen);
}

} // namespace

namespace {

TEST_F(OpenTest, OlderLabelListIsAppendedAsTemporaryRecords)
{
    const std::string path = dir_ / "labels.mdb", old = dir_ / "old.mdb";
    TestDoc doc;
    doc.table = u"LabelList";
    CStringArray names;
    names.Add(u"Date");
    names.Add(u"Title");
    names.Add(u"Body");
    CUIntArray types;
    types.Add(adDate);
    types.Add(adVarWChar);
    types.Add(adLongVarWChar);
    ASSERT_TRUE(doc.ctl.CreateDatabase(CString(U(path)), u"LabelList", names, types));
    // The older table has no Temporary column: four columns against the five of the label list
    // created above.
    Sql(old, "CREATE TABLE LabelList (Date DATETIME, Title TEXT, Body TEXT, [INDEX] INTEGER PRIMARY KEY);"
             "INSERT INTO LabelList VALUES ('2001-02-03 00:00:00', 'T', 'B', 7);"
             "INSERT INTO LabelList VALUES (NULL, NULL, 'only body', 8);"
             "INSERT INTO LabelList VALUES (NULL, 'no body', NULL, 9);");
    // Without a writable open label list nothing is imported.
    EXPECT_FALSE(doc.ctl.ImportLabelList(CString(U(old)), u"LabelList", 1));
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"LabelList"));
    ASSERT_TRUE(doc.ctl.ImportLabelList(CString(U(old)), u"LabelList", 1));
    // The title is put in front of the body as its first line, so T and B give "T", a line break
    // and "B"; the query shows the break as "/". A null title leaves an empty first line, a null
    // body stays null. The old numbers 7 to 9 become 1 to 3, and the records are marked temporary.
    EXPECT_EQ(SqlText(path, "SELECT Title, replace(Body, char(13, 10), '/'), [INDEX], Temporary FROM LabelList "
                            "ORDER BY [INDEX]"),
              "T|T/B|1|1;NULL|/only body|2|1;no body|NULL|3|1");
    // A table with as many columns as the label list is refused before anything is written.
    EXPECT_FALSE(doc.ctl.ImportLabelList(CString(U(path)), u"LabelList", 1));
    EXPECT_EQ(SqlText(path, "SELECT count(*) FROM LabelList"), "3");
}

} // namespace
