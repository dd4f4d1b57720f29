// The access object's navigation, working copy, fields, record edits and error report.
#include "fixture.h"

using namespace mergetest;
using vx::data::ComError;
using vx::data::Variant;

namespace {

class AccessTest : public MergeTest {};

// Having no records is not an error: MoveFirst succeeds, the count is 0 and no message box
// appears.
TEST_F(AccessTest, EmptyTableMovesWithoutRecordsAndReadsNothing)
{
    const std::string path = dir_ / "empty.mdb";
    Sql(path, "CREATE TABLE T (A TEXT);");
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"T"));
    EXPECT_TRUE(doc.ctl.MoveFirst());
    EXPECT_FALSE(doc.ctl.MoveNext());
    // Starts with a value so the test can tell a cleared output from one left untouched.
    Variant v = Variant::I4(5);
    EXPECT_FALSE(doc.ctl.GetFieldValue(0, v, FALSE));
    EXPECT_TRUE(v.IsEmpty());
    // No position: MoveTo refuses without moving.
    EXPECT_FALSE(doc.ctl.MoveTo(1));
    EXPECT_EQ(doc.ctl.GetRecordCount(), 0);
    EXPECT_TRUE(Boxes().empty());
}

// Calls nearly the whole interface without a connection. Each call must give its failure value
// quietly, with no exception and no message box.
TEST_F(AccessTest, UnconnectedObjectGivesFailureValues)
{
    TestDoc doc;
    CDBCtl& c = doc.ctl;
    Variant v;
    CUIntArray fields;
    fields.Add(0);
    CStringArray names;
    int cursor = 0;
    EXPECT_FALSE(c.MoveFirst());
    EXPECT_FALSE(c.MoveNext());
    EXPECT_FALSE(c.MoveTo(1));
    // Counts answer -1 here, which keeps a missing recordset apart from an empty table's 0.
    EXPECT_EQ(c.GetRecordCount(), -1);
    EXPECT_EQ(c.GetFieldCount(), -1);
    EXPECT_FALSE(c.GetBookmark(v, FALSE));
    EXPECT_FALSE(c.GetFieldValue(0, v, TRUE));
    EXPECT_FALSE(c.SetFieldValue(0, Variant(u"x"), FALSE));
    EXPECT_FALSE(c.AddEmptyRecord());
    EXPECT_FALSE(c.OpenWorkRecordset(FALSE));
    EXPECT_FALSE(OpenPlain(c, u"People"));
    EXPECT_FALSE(c.OpenCommandText(u"SELECT * FROM [People]"));
    EXPECT_FALSE(c.OpenSearchClone(u"a", fields, FALSE));
    EXPECT_FALSE(c.FindMatchingRecords(v, Variant(), u"a", fields, cursor, FALSE, FALSE, 1, 1, nullptr, nullptr, 0));
    EXPECT_FALSE(c.FindRecordByValue(u"INDEX", 1));
    EXPECT_EQ(c.GetTableCount(), -1);
    // Calls that collect names report how many they found, so their failure value is 0 and not -1.
    EXPECT_EQ(c.GetViewNames(names), 0);
    EXPECT_TRUE(c.GetTableName(0).IsEmpty());
    EXPECT_EQ(c.GetColumnValues(u"T", u"F", names), 0);
    EXPECT_EQ(c.IsFieldUpdatable(0), 0);
    EXPECT_FALSE(c.IsPrimaryKeyField(u"T", u"F"));
    // Closing what was never opened counts as success, so clean-up code can call both without
    // asking first.
    EXPECT_TRUE(c.CloseRecordset());
    EXPECT_TRUE(c.CloseConnection());
    EXPECT_TRUE(Boxes().empty());
}

// Positions count from 1, so the four records run from 1 to 4.
TEST_F(AccessTest, NavigationAndBookmarks)
{
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    EXPECT_EQ(doc.ctl.GetRecordCount(), 4);
    EXPECT_TRUE(doc.ctl.MoveTo(3));
    EXPECT_EQ(doc.ctl.GetAbsolutePosition(), 3);
    // Taken at record 3 and used again from beyond the end, which shows that a bookmark also works
    // when there is no current record.
    Variant mark;
    ASSERT_TRUE(doc.ctl.GetBookmark(mark, FALSE));
    EXPECT_TRUE(doc.ctl.MoveLast());
    EXPECT_FALSE(doc.ctl.MoveNext()); // off the end
    EXPECT_TRUE(doc.ctl.IsEOF());
    EXPECT_TRUE(doc.ctl.GoToBookmark(mark, FALSE));
    EXPECT_EQ(doc.ctl.GetAbsolutePosition(), 3);
    // An empty or null bookmark is refused without touching the recordset.
    EXPECT_FALSE(doc.ctl.GoToBookmark(Variant(), FALSE));
    EXPECT_FALSE(doc.ctl.GoToBookmark(Variant::Null(), FALSE));
    EXPECT_EQ(doc.ctl.GetAbsolutePosition(), 3);
    EXPECT_TRUE(doc.ctl.MoveFirst());
    // Stepping back from the first record answers FALSE without a report, like stepping off the
    // end.
    EXPECT_FALSE(doc.ctl.MovePrev());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AccessTest, WorkingCopyCarriesTheFilterAndStaysInsideTheTable)
{
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    // The filter leaves Béla and Dóra out of four records. A copy that ignored it would start at
    // Anna.
    doc.ctl.m_pRecordset->PutFilter(u"[Age] = 12");
    ASSERT_TRUE(doc.ctl.OpenWorkRecordset(TRUE));
    EXPECT_TRUE(doc.ctl.HasWorkRecordset());
    Variant v;
    // TRUE as the last argument reads from the working copy instead of the table recordset.
    ASSERT_TRUE(doc.ctl.GetFieldValue(0, v, TRUE));
    EXPECT_EQ(v.AsString(), u"Béla");
    EXPECT_TRUE(doc.ctl.MoveNextWork());
    ASSERT_TRUE(doc.ctl.GetFieldValueByName(u"Name", v, TRUE));
    EXPECT_EQ(v.AsString(), u"Dóra");
    // At the table recordset's record count the working copy does not move on.
    EXPECT_TRUE(doc.ctl.MoveNextWork());
    // The copy holds two records, so the MoveNextWork above answered TRUE but stayed at position
    // 2. A loop cannot rely on that result to end.
    EXPECT_EQ(doc.ctl.GetAbsolutePositionWork(), 2);
    EXPECT_TRUE(doc.ctl.MovePrevWork());
    EXPECT_TRUE(doc.ctl.MovePrevWork()); // below position 2 nothing moves
    // The first step back went from 2 to 1 and the second changed nothing, though both answered
    // TRUE.
    EXPECT_EQ(doc.ctl.GetAbsolutePositionWork(), 1);
    // The table recordset stays where it was.
    EXPECT_EQ(doc.ctl.GetAbsolutePosition(), 1);
    EXPECT_TRUE(doc.ctl.CloseWorkRecordset());
    EXPECT_FALSE(doc.ctl.HasWorkRecordset());
    // Closing a closed copy fails inside but still answers TRUE and clears the flag.
    EXPECT_TRUE(doc.ctl.CloseWorkRecordset());
    EXPECT_FALSE(doc.ctl.HasWorkRecordset());
}

TEST_F(AccessTest, FieldsDescribeTheTable)
{
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    EXPECT_EQ(doc.ctl.GetFieldCount(), 4);
    EXPECT_EQ(N(doc.ctl.GetFieldName(2)), "Age");
    EXPECT_EQ(doc.ctl.GetFieldType(2), adInteger);
    EXPECT_EQ(doc.ctl.GetFieldTypeByName(u"Born"), adDate);
    // Field indexes count from 0, unlike record positions: City is the second column and has index
    // 1.
    EXPECT_EQ(doc.ctl.GetFieldIndex(u"City"), 1);
    EXPECT_EQ(doc.ctl.GetFieldIndex(u"city"), -1); // exact names only
    // An unknown name gives -1 instead of an exception or a message box.
    EXPECT_EQ(doc.ctl.GetFieldTypeByName(u"nothing"), -1);
    DBFieldInfo info;
    doc.ctl.GetFieldInfo(1, info);
    EXPECT_EQ(N(info.name), "City");
    EXPECT_EQ(info.type, adLongVarWChar);
    EXPECT_EQ(info.index, 1);
    EXPECT_TRUE(Boxes().empty());
}

// Each edit is checked through separate SQL on the file, which proves that the value was written
// and not just held in the recordset.
TEST_F(AccessTest, EditsWriteThroughAndFailuresLeaveTheRecord)
{
    const std::string path = People();
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    // Opening the table made its first record, Anna, current, so column 1 is her City.
    EXPECT_TRUE(doc.ctl.SetFieldValue(1, Variant(u"Szeged"), FALSE));
    EXPECT_EQ(SqlText(path, "SELECT City FROM People WHERE Name = 'Anna'"), "Szeged");
    EXPECT_TRUE(doc.ctl.SetFieldValueByName(u"Age", Variant::I4(32)));
    EXPECT_EQ(SqlText(path, "SELECT Age FROM People WHERE Name = 'Anna'"), "32");
    // A value the field cannot take: the type-mismatch text, the edit cancelled.
    EXPECT_FALSE(doc.ctl.SetFieldValue(2, Variant(u"many"), FALSE));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"type mismatch"});
    // An edit left pending would spoil later moves and edits, so the failed one must be cancelled.
    EXPECT_EQ(doc.ctl.m_pRecordset->GetEditMode(), adEditNone);
    EXPECT_EQ(SqlText(path, "SELECT Age FROM People WHERE Name = 'Anna'"), "32");

    // The two arrays run in parallel: Name takes Ede and Age takes 7. Columns that are not named
    // get no value.
    EXPECT_TRUE(doc.ctl.AddRecord(Variant::Array({Variant(u"Name"), Variant(u"Age")}),
                                  Variant::Array({Variant(u"Ede"), Variant::I4(7)})));
    EXPECT_TRUE(doc.ctl.AddEmptyRecord());
    // Four original records, plus Ede and the empty one, make 6.
    EXPECT_EQ(SqlText(path, "SELECT count(*) FROM People"), "6");
    EXPECT_EQ(SqlText(path, "SELECT Age FROM People WHERE Name = 'Ede'"), "7");
}

// Deleting by position alone would go wrong: once record 2 is gone, the old record 3 is number 2,
// and a second delete at 3 would hit Dóra. Bookmarks taken beforehand still point to the intended
// records.
TEST_F(AccessTest, DeleteRecordsTakesBookmarksBeforeThePositionsShift)
{
    const std::string path = People();
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    CUIntArray positions;
    positions.Add(2);
    positions.Add(3);
    EXPECT_TRUE(doc.ctl.DeleteRecords(positions));
    EXPECT_EQ(SqlText(path, "SELECT Name FROM People ORDER BY rowid"), "Anna;Dóra");

    // The record deleted last stays current and reads as deleted until the cursor moves.
    EXPECT_TRUE(doc.ctl.MoveFirst());
    EXPECT_FALSE(doc.ctl.IsCurrentRecordDeleted());
    EXPECT_TRUE(doc.ctl.DeleteCurrentRecord());
    EXPECT_TRUE(doc.ctl.IsCurrentRecordDeleted());
    EXPECT_EQ(SqlText(path, "SELECT Name FROM People"), "Dóra");
}

TEST_F(AccessTest, ReadOnlyDatabaseRefusesEditsWithAReport)
{
    const std::string path = People();
    TestDoc doc;
    // The third argument asks for a read-only connection.
    ASSERT_TRUE(ConnectFile(doc.ctl, path, TRUE));
    EXPECT_TRUE(doc.ctl.IsReadOnly());
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    EXPECT_FALSE(doc.ctl.SetFieldValue(0, Variant(u"X"), FALSE));
    EXPECT_FALSE(doc.ctl.AddEmptyRecord());
    // One box for each refused edit. The query that follows confirms that nothing reached the
    // file.
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(SqlText(path, "SELECT count(*) FROM People WHERE Name = 'X'"), "0");
}

TEST_F(AccessTest, ErrorReportTexts)
{
    TestDoc doc;
    // The table name has to be set because one of the expected messages contains it.
    doc.table = u"Orders";
    // Descriptions marked "ignored" show that the code has a fixed text. E_FAIL shows its own
    // description, and the last case, with an empty one, falls back to the report with the code in
    // hexadecimal.
    struct Case {
        HRESULT hr;
        std::u16string description;
        std::string shown;
    } cases[] = {
        {DISP_E_TYPEMISMATCH, u"ignored", "type mismatch"},
        {DB_E_PARAMNOTOPTIONAL, u"ignored", "The query Orders cannot be opened."},
        {DB_E_NOTABLE, u"ignored", "no such table"},
        {E_FAIL, u"Disk full.", "Disk full."},
        {HRESULT(0x80040E4Cu), u"", "Code = 80040e4c  Msg:   Source: Vellix data\nDescription: "},
    };
    for (const Case& c : cases) {
        // The record of boxes keeps growing, so each case compares the size before and after to
        // prove exactly one new box.
        const std::size_t before = Boxes().size();
        doc.ctl.ReportComError(ComError(c.hr, c.description));
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), c.shown) << std::hex << c.hr;
    }
}

TEST_F(AccessTest, DatabaseProfileValuesAreReadAndKept)
{
    // Written before the document exists, since the access object picks the values up when it is
    // created.
    vx::CurrentProfile().WriteProfileInt(u"Database", u"MaxScanRows", 8);
    vx::CurrentProfile().WriteProfileInt(u"Database", u"Imex", 2);
    {
        // The block ends the document's life, which is when the changed value goes back to the
        // profile.
        TestDoc doc;
        EXPECT_EQ(doc.ctl.m_nMaxScanRows, 8);
        EXPECT_EQ(doc.ctl.m_nImex, 2);
        doc.ctl.m_nImex = 0;
    }
    // The default of 1 differs from both expected values, so a missing entry could not pass as a
    // stored one.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Database", u"Imex", 1), 0u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Database", u"MaxScanRows", 1), 8u);
}

} // namespace
