// The recordset engine over a real SQLite table: cursor, bookmarks, clones, filter, sort,
// find, SELECTs the engine evaluates, edits, transactions and events.
#include "fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace vx::data::test {
namespace {

// Five people chosen for their edge cases: 'bob' in lower case, Cecil without age or pay, Dóra
// without a birth date, a quote in 'it''s Emil' and letters outside ASCII. The tests read them
// through conn_ and check the file itself with SqlText on path_.
class RecordsetTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        path_ = dir_ / "people.idx";
        // The literal of Pécs is split because a hex escape takes in as many hex digits as follow:
        // the c would otherwise become part of \xA9. AUTOINCREMENT makes 6 the next id.
        Sql(path_, "CREATE TABLE people (id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50), City VARCHAR(50),"
                   " Age INTEGER, Active BOOLEAN, Born DATETIME, Pay CURRENCY);"
                   "INSERT INTO people VALUES (1, 'Anna', 'Budapest', 30, 1, '1994-05-01 00:00:00', 1200.5);"
                   "INSERT INTO people VALUES (2, 'bob', 'Szeged', 25, 0, '1999-01-15 00:00:00', 900);"
                   "INSERT INTO people VALUES (3, 'Cecil', 'Budapest', NULL, 1, '1980-12-24 12:00:00', NULL);"
                   "INSERT INTO people VALUES (4, 'D\xC3\xB3ra', 'P\xC3\xA9" "cs', 41, 0, NULL, 2000);"
                   "INSERT INTO people VALUES (5, 'it''s Emil', 'Gy\xC5\x91r', 33, 1, '2001-07-07 00:00:00', 1500);"
                   "CREATE TABLE empty (a INTEGER);");
        conn_ = OpenFile(path_);
    }
    // Without ORDER BY the tests expect the records by id, so position and id agree until
    // something is deleted.
    RecordsetPtr People(LockTypeEnum lock = adLockOptimistic) { return OpenRs(conn_, u"SELECT * FROM [people]", lock); }
    std::string path_;
    ConnectionPtr conn_;
};

TEST_F(RecordsetTest, CursorMovesLikeAStaticCursor)
{
    auto rs = People();
    EXPECT_EQ(rs->GetRecordCount(), 5);
    EXPECT_FALSE(rs->GetBOF());
    EXPECT_EQ(rs->GetAbsolutePosition(), 1);
    EXPECT_EQ(rs->GetFields().Item(u"name").GetValue(), Variant::Bstr(u"Anna"));
    EXPECT_EQ(rs->GetFields().Item(3).GetValue(), Variant::I4(30));
    rs->MoveLast();
    EXPECT_EQ(rs->GetAbsolutePosition(), 5);
    // Stepping off the last record is allowed and leads to EOF; only the next step from there
    // fails. BOF behaves the same way below.
    rs->MoveNext();
    EXPECT_TRUE(rs->GetEOF());
    EXPECT_EQ(rs->GetAbsolutePosition(), adPosEOF);
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->GetFields().Item(0).GetValue(); }), adErrNoCurrentRecord);
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->GetBOF());
    EXPECT_EQ(rs->GetAbsolutePosition(), adPosBOF);
    EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }), adErrNoCurrentRecord);
    rs->MoveFirst();
    rs->Move(3);
    EXPECT_EQ(rs->GetAbsolutePosition(), 4);
    // From position 1, Move(3) leads to 4 and Move(-2) back to 2.
    rs->Move(-2);
    EXPECT_EQ(rs->GetAbsolutePosition(), 2);
    // Ten records on from position 2 of 5 would be past the end, so the cursor stops at EOF
    // without an error.
    rs->Move(10);
    EXPECT_TRUE(rs->GetEOF());
    // A position can be set from EOF, where there is no current record; 6 of 5 is refused below.
    rs->PutAbsolutePosition(3);
    EXPECT_EQ(rs->GetFields().Item(u"Name").GetValue(), Variant::Bstr(u"Cecil"));
    EXPECT_EQ(ErrorOf([&] { rs->PutAbsolutePosition(6); }), adErrInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->GetFields().Item(u"Nope"); }), adErrItemNotFound);

    // Values keep their types.
    EXPECT_EQ(rs->GetFields().Item(u"Active").GetValue(), Variant::Bool(true));
    // Day 29579 counted from 1899-12-30 is 1980-12-24, and the half is noon.
    EXPECT_EQ(rs->GetFields().Item(u"Born").GetValue(), Variant::Date(29579.5));
    EXPECT_TRUE(rs->GetFields().Item(u"Pay").GetValue().IsNull());
    rs->MoveFirst();
    // Currency is held in ten-thousandths: 1200.5 * 10000 = 12005000.
    EXPECT_EQ(rs->GetFields().Item(u"Pay").GetValue(), Variant::Currency(CY{12005000}));
    struct Type {
        const char16_t* field;
        DataTypeEnum type;
        // For text the size is the 50 characters of the declaration; for the other types it is the
        // bytes of the value, such as 2 for a boolean.
        long size;
    } types[] = {{u"id", adInteger, 4}, {u"Name", adVarWChar, 50}, {u"Active", adBoolean, 2},
                 {u"Born", adDate, 8}, {u"Pay", adCurrency, 8}};
    for (auto& t : types) {
        EXPECT_EQ(rs->GetFields().Item(t.field).GetType(), t.type);
        EXPECT_EQ(rs->GetFields().Item(t.field).GetDefinedSize(), t.size);
    }
    EXPECT_EQ(rs->GetFields().Item(u"id").GetProperties().Item(u"ISAUTOINCREMENT").GetValue(), Variant::Bool(true));
    EXPECT_EQ(rs->GetFields().Item(u"Name").GetProperties().Item(u"BASETABLENAME").GetValue(), Variant::Bstr(u"people"));
    EXPECT_TRUE(rs->GetFields().Item(u"Name").GetAttributes() & adFldUpdatable);
    // The file numbers the id itself, so the field is not offered for writing.
    EXPECT_FALSE(rs->GetFields().Item(u"id").GetAttributes() & adFldUpdatable);

    auto empty = OpenRs(conn_, u"SELECT * FROM [empty]");
    // With no records the cursor is at both ends at once, and its position is unknown rather than
    // one of them.
    EXPECT_TRUE(empty->GetBOF());
    EXPECT_TRUE(empty->GetEOF());
    EXPECT_EQ(empty->GetRecordCount(), 0);
    EXPECT_EQ(empty->GetAbsolutePosition(), adPosUnknown);
    EXPECT_EQ(ErrorOf([&] { empty->MoveFirst(); }), adErrNoCurrentRecord);
}

TEST_F(RecordsetTest, BookmarksAndClonesShareTheRecords)
{
    auto rs = People();
    rs->PutSort(u"[Name] DESC");
    // Under [Name] DESC the third record is Cecil; most of this test turns on his bookmark.
    rs->PutAbsolutePosition(3);
    Variant third = rs->GetBookmark();
    EXPECT_EQ(third.vt(), VT_R8);

    auto clone = rs->Clone(adLockReadOnly);
    // A clone starts on its first record, wherever the original stands, but takes over the sort.
    EXPECT_EQ(clone->GetAbsolutePosition(), 1);
    EXPECT_EQ(clone->GetSort(), u"[Name] DESC");
    EXPECT_EQ(Values(*clone, u"Name"), "it's Emil|D\xC3\xB3ra|Cecil|bob|Anna");
    clone->PutBookmark(third);
    EXPECT_EQ(clone->GetFields().Item(u"Name").GetValue(), Variant::Bstr(u"Cecil"));
    EXPECT_EQ(rs->CompareBookmarks(third, clone->GetBookmark()), adCompareEqual);
    // The new clone stands on it's Emil, the first in the sort, so its bookmark comes before that
    // of the third record.
    EXPECT_EQ(rs->CompareBookmarks(rs->Clone()->GetBookmark(), third), adCompareLessThan);

    // An edit through the original shows in the clone; the read-only clone cannot edit.
    rs->GetFields().Item(u"City").PutValue(Variant::Bstr(u"Vác"));
    rs->Update();
    EXPECT_EQ(clone->GetFields().Item(u"City").GetValue(), Variant::Bstr(u"Vác"));
    EXPECT_EQ(ErrorOf([&] { clone->GetFields().Item(u"City").PutValue(Variant::Bstr(u"x")); }), adErrFeatureNotAvailable);

    // The filter is the recordset's own: a clone of a filtered recordset sees every record,
    // and a bookmark of a hidden record is refused.
    rs->PutFilter(u"[City] = 'Szeged'");
    EXPECT_EQ(rs->Clone()->GetRecordCount(), 5);
    auto work = rs->Clone();
    // A clone comes without the filter, so it is handed over by hand.
    work->PutFilter(rs->GetFilter());
    EXPECT_EQ(Values(*work, u"Name"), "bob");
    // Cecil now lives in Vác, so the filter on Szeged hides him. The next two bookmarks are an
    // empty value and a number of the right type that belongs to no record.
    EXPECT_EQ(ErrorOf([&] { rs->PutBookmark(third); }), adErrInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->PutBookmark(Variant()); }), adErrInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->PutBookmark(Variant::R8(99)); }), adErrInvalidArgument);

    // A record deleted through one cursor reads as deleted in another that stands on it.
    rs->PutFilter(long(adFilterNone));
    auto other = rs->Clone();
    // Both cursors stand on Cecil before one of them deletes him.
    other->PutBookmark(third);
    rs->PutBookmark(third);
    rs->Delete();
    EXPECT_EQ(ErrorOf([&] { other->GetFields().Item(u"Name").GetValue(); }), DB_E_DELETEDROW);
    EXPECT_EQ(other->GetRecordCount(), 4);
    // The move goes on from the place of the deleted record: after Cecil comes bob in the
    // descending order.
    other->MoveNext();
    EXPECT_EQ(other->GetFields().Item(u"Name").GetValue(), Variant::Bstr(u"bob"));
}

TEST_F(RecordsetTest, FilterEvaluatesJetsCriteria)
{
    // The names are listed in the order of the ids. A comparison with a null is neither true nor
    // false, so NOT ([Age] > 28) gives bob but not Cecil. * and % both stand for any run of
    // characters, _ for one, and [%] for a real percent sign, which no name has. True equals -1.
    struct Case {
        const char16_t* criteria;
        const char* names;
    } cases[] = {
        {u"[City] = 'budapest'", "Anna|Cecil"},
        {u"[Name] LIKE 'b*'", "bob"},
        {u"[Name] LIKE '%nn%'", "Anna"},
        {u"[Name] LIKE '_ob'", "bob"},
        {u"[Name] LIKE '[ab]*'", "Anna|bob"},
        {u"[Name] NOT LIKE '*e*'", "Anna|bob|D\xC3\xB3ra"},
        {u"[Active] = -1", "Anna|Cecil|it's Emil"},
        {u"[Active] = True", "Anna|Cecil|it's Emil"},
        {u"[Active] = 0", "bob|D\xC3\xB3ra"},
        {u"[Born] > #1/1/1995#", "bob|it's Emil"},
        {u"[Born] >= #1994-05-01#", "Anna|bob|it's Emil"},
        {u"[Age] > 30 AND [City] <> 'P\u00e9cs'", "it's Emil"},
        {u"[Age] IS NULL OR [Pay] IS NULL", "Cecil"},
        {u"NOT ([Age] > 28)", "bob"},
        {u"[Pay] > 1000.25", "Anna|D\xC3\xB3ra|it's Emil"},
        {u"[Age] = '25'", "bob"},
        {u"[Name] LIKE '%it''s%' OR [City] LIKE '%it''s%'", "it's Emil"},
        {u"[Name] LIKE '%[%]%'", ""},
    };
    auto rs = People();
    for (const auto& c : cases) {
        // Each filter replaces the one before, so the cases do not narrow one another.
        rs->PutFilter(c.criteria);
        EXPECT_EQ(Values(*rs, u"Name"), c.names) << vx::ToUtf8(c.criteria);
    }
    // The last case matched nothing, and a filter without matches leaves the cursor at both ends.
    EXPECT_TRUE(rs->GetBOF());
    EXPECT_TRUE(rs->GetEOF());
    EXPECT_EQ(ErrorOf([&] { rs->PutFilter(u"[Nope] = 1"); }), adErrInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->PutFilter(u"[Age] ="); }), adErrInvalidArgument);
    // A search over many fields reads; a hostile nesting is refused, not followed to the
    // stack's end.
    std::u16string many = u"[Name] LIKE 'x'";
    // The criteria grow long but not deeply nested. No name is 'x' and only Szeged contains "zeg",
    // so the answer is bob.
    for (int i = 0; i < 300; ++i)
        many += u" OR [City] LIKE '%zeg%'";
    rs->PutFilter(many);
    EXPECT_EQ(Values(*rs, u"Name"), "bob");
    EXPECT_EQ(ErrorOf([&] { rs->PutFilter(std::u16string(100000, u'(') + u"[Age] = 1"); }), adErrInvalidArgument);
    std::u16string nots;
    // The prefix operator repeats here instead of an opening parenthesis, which is another way to
    // nest deeply and needs its own limit.
    for (int i = 0; i < 100000; ++i)
        nots += u"NOT ";
    EXPECT_EQ(ErrorOf([&] { rs->PutFilter(nots + u"[Age] = 1"); }), adErrInvalidArgument);
    rs->PutFilter(long(adFilterNone));
    EXPECT_EQ(rs->GetRecordCount(), 5);
    // Taking the filter off leaves the constant as the filter's value, not the last criteria.
    EXPECT_EQ(rs->GetFilter(), Variant::I4(adFilterNone));
}

TEST_F(RecordsetTest, SortOrdersByKeysIgnoringCaseWithNullsFirst)
{
    // Null sorts below every value: Cecil comes first by [Age], but after Anna within Budapest
    // when [Age] descends. True is -1 and so below False, which is why [Active] DESC begins with
    // bob and Dóra. Case is ignored, so bob stands between Anna and Cecil.
    struct Case {
        const char16_t* keys;
        const char* names;
    } cases[] = {
        {u"[City] ASC, [Age] DESC", "Anna|Cecil|it's Emil|D\xC3\xB3ra|bob"},
        {u"[Age]", "Cecil|bob|Anna|it's Emil|D\xC3\xB3ra"},
        {u"Name DESC", "it's Emil|D\xC3\xB3ra|Cecil|bob|Anna"},
        {u"[Active] DESC, [Name]", "bob|D\xC3\xB3ra|Anna|Cecil|it's Emil"},
        {u"", "Anna|bob|Cecil|D\xC3\xB3ra|it's Emil"},
    };
    auto rs = People();
    for (const auto& c : cases) {
        rs->PutSort(c.keys);
        EXPECT_EQ(Values(*rs, u"Name"), c.names) << vx::ToUtf8(c.keys);
    }
    // The filter stays under a new sort.
    rs->PutFilter(u"[City] = 'Budapest'");
    rs->PutSort(u"[Name] DESC");
    EXPECT_EQ(Values(*rs, u"Name"), "Cecil|Anna");
    // An unknown column gives "item not found" here, while a filter with an unknown field gives
    // "invalid argument".
    EXPECT_EQ(ErrorOf([&] { rs->PutSort(u"[x]"); }), adErrItemNotFound);
}

TEST_F(RecordsetTest, TheEngineEvaluatesSimpleSelectsAndPassesOthersOn)
{
    // Jet's -1 for true and its * wildcard work here. [Active] is not among the selected columns
    // but can still be tested. Cecil has no age and comes after Emil's 33.
    auto rs = OpenRs(conn_, u"SELECT [Name], [Age] FROM [people] WHERE [Active] = -1 AND [Name] LIKE '*i*' ORDER BY [Age] DESC");
    EXPECT_EQ(rs->GetFields().GetCount(), 2);
    EXPECT_EQ(Values(*rs, u"Name"), "it's Emil|Cecil");
    // Names work without brackets too. Dóra has no birth date and does not match.
    rs = OpenRs(conn_, u"SELECT * FROM people WHERE [Born] < #12/31/1990#");
    EXPECT_EQ(Values(*rs, u"Name"), "Cecil");
    // The provider's own SQL for what the engine does not read.
    rs = OpenRs(conn_, u"SELECT count(*) AS n FROM people WHERE Age > 26");
    EXPECT_EQ(rs->GetFields().Item(u"n").GetValue(), Variant::I4(3));
    // As in Jet, a name that is no column is taken for a parameter without a value, whether it
    // stands in the list, the WHERE or the ORDER BY.
    EXPECT_EQ(ErrorOf([&] { OpenRs(conn_, u"SELECT [Nope] FROM [people]"); }), DB_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(ErrorOf([&] { OpenRs(conn_, u"SELECT * FROM [people] WHERE [Nope] = 1"); }), DB_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(ErrorOf([&] { OpenRs(conn_, u"SELECT * FROM [people] ORDER BY [Nope]"); }), DB_E_PARAMNOTOPTIONAL);
    // The engine does not read functions, so the statement goes on to SQLite, where only bob has
    // three letters.
    EXPECT_EQ(OpenRs(conn_, u"SELECT * FROM people WHERE length(Name) = 3")->GetRecordCount(), 1);
    EXPECT_EQ(ErrorOf([&] { OpenRs(conn_, u"SELECT * FROM [missing]"); }), DB_E_NOTABLE);
    // Parameters of the provider's own SQL, by position.
    auto cmd = Command::Create();
    cmd->PutActiveConnection(conn_);
    cmd->PutCommandText(u"SELECT Name FROM people WHERE City = ? AND Age > ?");
    // The first value fills the first question mark; the names of the parameters do not occur in
    // the text. Their order must therefore follow the SQL.
    cmd->Parameters().push_back(Parameter{u"city", adVarWChar, adParamInput, 50, Variant::Bstr(u"Budapest")});
    cmd->Parameters().push_back(Parameter{u"age", adInteger, adParamInput, 4, Variant::I4(20)});
    EXPECT_EQ(Values(*cmd->Execute(), u"Name"), "Anna");
    // The parameters stay when the text changes, so the new statement must need the same two
    // values in the same order.
    cmd->PutCommandText(u"UPDATE people SET Age = Age + 1 WHERE City = ? AND Age > ?");
    long affected = 0;
    // A statement without rows still returns a recordset object, but a closed one.
    EXPECT_EQ(cmd->Execute(&affected)->GetState(), adStateClosed);
    EXPECT_EQ(affected, 1);
    // A table by name.
    auto t = Recordset::Create();
    t->Open(u"people", conn_, adOpenKeyset, adLockOptimistic, adCmdTable);
    EXPECT_EQ(t->GetRecordCount(), 5);
    EXPECT_EQ(t->GetCursorType(), adOpenKeyset);
}

TEST_F(RecordsetTest, FindSearchesFromTheCurrentRecord)
{
    auto rs = People();
    // The search includes the current record: Anna matches, so the cursor stays at 1.
    rs->Find(u"[City] = 'Budapest'");
    EXPECT_EQ(rs->GetAbsolutePosition(), 1);
    // Skipping one record starts the search at 2 and finds Cecil at 3. The same call again starts
    // at 4, finds nothing and ends at EOF.
    rs->Find(u"[City] = 'Budapest'", 1);
    EXPECT_EQ(rs->GetAbsolutePosition(), 3);
    rs->Find(u"[City] = 'Budapest'", 1);
    EXPECT_TRUE(rs->GetEOF());
    rs->MoveLast();
    rs->Find(u"[City] LIKE 'Buda*'", 0, adSearchBackward);
    EXPECT_EQ(rs->GetAbsolutePosition(), 3);
    // A backward search without a match ends at BOF, as a forward one ends at EOF.
    rs->Find(u"[Age] > 100", 0, adSearchBackward);
    EXPECT_TRUE(rs->GetBOF());
    // The cursor stands at BOF, so the start is given: the first record.
    rs->Find(u"[Age] = 41", 0, adSearchForward, Variant::I4(adBookmarkFirst));
    EXPECT_EQ(rs->GetFields().Item(u"Name").GetValue(), Variant::Bstr(u"D\u00f3ra"));
    // Unlike a filter, Find takes a single comparison and refuses two joined by AND.
    EXPECT_EQ(ErrorOf([&] { rs->Find(u"[Age] > 30 AND [Age] < 40"); }), adErrInvalidArgument);
}

TEST_F(RecordsetTest, EditsReachTheFile)
{
    auto rs = People();
    rs->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"Anne"));
    EXPECT_EQ(rs->GetEditMode(), adEditInProgress);
    EXPECT_EQ(rs->GetFields().Item(u"Name").GetOriginalValue(), Variant::Bstr(u"Anna"));
    // Text that is no number is refused, but the edit in progress goes on: the changed name is
    // still written below.
    EXPECT_EQ(ErrorOf([&] { rs->GetFields().Item(u"Age").PutValue(Variant::Bstr(u"abc")); }), DISP_E_TYPEMISMATCH);
    // Text that reads as a number is converted to the field's type, so the value comes back as the
    // integer 42.
    rs->GetFields().Item(u"Age").PutValue(Variant::Bstr(u"42"));
    EXPECT_EQ(rs->GetFields().Item(u"Age").GetValue(), Variant::I4(42));
    rs->MoveNext(); // writes the pending edit
    EXPECT_EQ(SqlText(path_, "SELECT Name, Age FROM people WHERE id = 1"), "Anne|42");

    // With fields and values given, the record is written at once; the file is checked below
    // without an Update.
    rs->AddNew(Variant::Array({Variant::Bstr(u"Name"), Variant::Bstr(u"Active"), Variant::Bstr(u"Born")}),
               Variant::Array({Variant::Bstr(u"Zoe"), Variant::Bool(true), Variant::Date(45356.5)}));
    EXPECT_EQ(rs->GetRecordCount(), 6);
    EXPECT_EQ(rs->GetFields().Item(u"id").GetValue(), Variant::I4(6));
    // Day 45356 is 2024-03-05, and the half is noon.
    EXPECT_EQ(SqlText(path_, "SELECT Name, Active, Born FROM people WHERE id = 6"), "Zoe|1|2024-03-05 12:00:00");

    // Dates past the calendar's ends (an old index's or a sheet's any number) once overflowed on
    // their way to the file; they are stored at those ends, and no number as the day zero.
    const struct {
        // Day 2958465 is 9999-12-31, the last of the calendar, so 2958465.5 is still within it and
        // keeps its noon. 1e300 is beyond the end and gets the last second instead.
        double date;
        const char* stored;
    } odd[] = {{1e300, "9999-12-31 23:59:59"}, {-1e300, "0100-01-01 00:00:00"},
               {std::nan(""), "1899-12-30 00:00:00"}, {2958465.5, "9999-12-31 12:00:00"}};
    for (const auto& o : odd) {
        rs->AddNew(Variant::Array({Variant::Bstr(u"Name"), Variant::Bstr(u"Born")}),
                   Variant::Array({Variant::Bstr(u"Odd"), Variant::Date(o.date)}));
        rs->Update();
        // The id is read back from the record, since AUTOINCREMENT does not reuse the ids of the
        // records deleted in earlier rounds.
        const std::string id = std::to_string(rs->GetFields().Item(u"id").GetValue().AsInt64());
        EXPECT_EQ(SqlText(path_, ("SELECT Born FROM people WHERE id = " + id).c_str()), o.stored) << o.date;
        // Removes the record again, so that the table holds the same six people after the loop.
        rs->Delete();
    }

    // A deleted record stays current until the cursor moves, and positions close up.
    rs->PutAbsolutePosition(2);
    rs->Delete();
    EXPECT_EQ(ErrorOf([&] { rs->GetFields().Item(u"Name").GetValue(); }), DB_E_DELETEDROW);
    EXPECT_EQ(rs->GetRecordCount(), 5);
    rs->MoveNext();
    EXPECT_EQ(rs->GetFields().Item(u"Name").GetValue(), Variant::Bstr(u"Cecil"));
    EXPECT_EQ(rs->GetAbsolutePosition(), 2);

    // Deleting the records at positions 2 and 3: bookmarks first, as the positions shift.
    std::vector<Variant> marks;
    for (long p : {2L, 3L}) {
        // Positions 2 and 3 are Cecil and Dóra. Once Cecil is gone, position 3 would be Emil, so
        // the positions could not be used for deleting.
        rs->PutAbsolutePosition(p);
        marks.push_back(rs->GetBookmark());
    }
    for (auto& m : marks) {
        rs->PutBookmark(m);
        rs->Delete();
    }
    EXPECT_EQ(Values(*rs, u"Name"), "Anne|it's Emil|Zoe");
    EXPECT_EQ(SqlText(path_, "SELECT group_concat(Name, '|') FROM (SELECT Name FROM people ORDER BY id)"), "Anne|it's Emil|Zoe");
}

TEST_F(RecordsetTest, ReadOnlyRecordsetsAndConnectionsRefuseEdits)
{
    auto ro = People(adLockReadOnly);
    // The lock type of the recordset refuses the edit here, although the connection could write.
    EXPECT_EQ(ErrorOf([&] { ro->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"x")); }), adErrFeatureNotAvailable);
    EXPECT_EQ(ErrorOf([&] { ro->AddNew(); }), adErrFeatureNotAvailable);
    EXPECT_EQ(ErrorOf([&] { ro->Delete(); }), adErrFeatureNotAvailable);
    // The other case: the recordset asks for a lock that permits edits, but its connection is open
    // for reading only. The error is then E_FAIL.
    auto readConn = OpenFile(path_, adModeRead | adModeShareDenyNone);
    auto rs = OpenRs(readConn, u"SELECT * FROM [people]", adLockOptimistic);
    EXPECT_EQ(ErrorOf([&] { rs->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"x")); }), E_FAIL);
    EXPECT_EQ(ErrorOf([&] { readConn->Execute(u"UPDATE [people] SET [Age] = 1"); }), E_FAIL);
    // Nobody is 1 year old in the first data, so 0 shows that the refused UPDATE changed nothing.
    EXPECT_EQ(SqlText(path_, "SELECT count(*) FROM people WHERE Age = 1"), "0");
    long affected = 0;
    conn_->Execute(u"UPDATE [people] SET [Age] = 1 WHERE [Age] > 30", &affected);
    // Only 41 and 33 are above 30; Anna's 30 and Cecil's missing age stay out.
    EXPECT_EQ(affected, 2);
}

TEST_F(RecordsetTest, RollbackUndoesTheFileAndTheRecords)
{
    auto rs = People();
    auto clone = rs->Clone();
    // BeginTrans returns the depth of nesting, 1 for the outermost.
    EXPECT_EQ(conn_->BeginTrans(), 1);
    rs->GetFields().Item(u"Name").PutValue(Variant::Bstr(u"Anne"));
    rs->Update();
    rs->AddNew(Variant::Bstr(u"Name"), Variant::Bstr(u"Zoe"));
    rs->PutAbsolutePosition(2);
    rs->Delete();
    // The clone shares the records and shows the edit, the new record and the deletion before the
    // transaction ends.
    EXPECT_EQ(Values(*clone, u"Name"), "Anne|Cecil|D\xC3\xB3ra|it's Emil|Zoe");
    conn_->RollbackTrans();
    const char* original = "Anna|bob|Cecil|D\xC3\xB3ra|it's Emil";
    // No Requery comes before this: the rollback itself must bring back the records in memory, for
    // the recordset and its clone alike.
    EXPECT_EQ(Values(*rs, u"Name"), original);
    EXPECT_EQ(Values(*clone, u"Name"), original);
    EXPECT_EQ(SqlText(path_, "SELECT count(*), min(Name) FROM people"), "5|Anna");

    // An inner rollback undoes only its own level.
    conn_->BeginTrans();
    rs->MoveFirst();
    rs->GetFields().Item(u"Age").PutValue(Variant::I4(31));
    rs->Update();
    EXPECT_EQ(conn_->BeginTrans(), 2);
    rs->GetFields().Item(u"Age").PutValue(Variant::I4(99));
    rs->Update();
    // Takes back 99 but keeps the 31 of the outer transaction, which the commit below then writes
    // for good.
    conn_->RollbackTrans();
    EXPECT_EQ(rs->GetFields().Item(u"Age").GetValue(), Variant::I4(31));
    conn_->CommitTrans();
    EXPECT_EQ(SqlText(path_, "SELECT Age FROM people WHERE id = 1"), "31");
    // Both levels have ended, so neither a commit nor a rollback has anything to act on.
    EXPECT_EQ(ErrorOf([&] { conn_->CommitTrans(); }), adErrNoCurrentTransaction);
    EXPECT_EQ(ErrorOf([&] { conn_->RollbackTrans(); }), adErrNoCurrentTransaction);
}

TEST_F(RecordsetTest, RequeryReadsAgainAndClosingEndsTheRecordsets)
{
    auto rs = People();
    rs->PutFilter(u"[City] = 'Budapest'");
    rs->PutSort(u"[Name] DESC");
    // Written past the recordset: Bea comes in and Anna, id 1, goes out.
    Sql(path_, "INSERT INTO people (Name, City) VALUES ('Bea', 'Budapest'); DELETE FROM people WHERE id = 1;");
    // The records are those of the time of reading, so the change does not show until Requery.
    EXPECT_EQ(Values(*rs, u"Name"), "Cecil|Anna");
    rs->Requery();
    // Filter and sort survive the new read: Bea appears because she lives in Budapest, and the
    // names still descend.
    EXPECT_EQ(Values(*rs, u"Name"), "Cecil|Bea");
    EXPECT_EQ(rs->GetAbsolutePosition(), 1);

    // The reference is kept across the close on purpose: the field must still answer, with an
    // error, when its recordset is closed.
    Field& name = rs->GetFields().Item(u"Name");
    auto clone = rs->Clone();
    // Closing the connection closes the recordsets opened on it, and their clones as well.
    conn_->Close();
    EXPECT_EQ(rs->GetState(), adStateClosed);
    EXPECT_EQ(clone->GetState(), adStateClosed);
    EXPECT_EQ(ErrorOf([&] { name.GetValue(); }), adErrObjectClosed);
    EXPECT_EQ(ErrorOf([&] { name.GetName(); }), adErrObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), adErrObjectClosed);
    EXPECT_EQ(ErrorOf([&] { OpenRs(conn_, u"SELECT * FROM [people]"); }), adErrInvalidConnection);
    EXPECT_EQ(ErrorOf([&] { conn_->Close(); }), adErrObjectClosed);
}

// Logs every event it hears; can refuse or give up one of them.
class Recorder : public RecordsetEvents {
public:
    std::vector<std::string> log;
    // Kept only to be compared with the recordset under test; the recorder does not own these
    // pointers.
    std::vector<Recordset*> sources;
    bool cancelMoves = false;
    bool unwantWillMove = false;
    // The event is logged before the answer is given, so a refused move appears in the log as
    // well. If both switches are on, the unwanted status replaces the cancel.
    HRESULT WillMove(EventReasonEnum reason, EventStatusEnum* status, Recordset* rs) override
    {
        log.push_back("WillMove " + std::to_string(reason));
        sources.push_back(rs);
        if (cancelMoves)
            *status = adStatusCancel;
        if (unwantWillMove)
            *status = adStatusUnwantedEvent;
        return S_OK;
    }
    HRESULT MoveComplete(EventReasonEnum reason, HRESULT, EventStatusEnum*, Recordset* rs) override
    {
        log.push_back("MoveComplete " + std::to_string(reason));
        sources.push_back(rs);
        return S_OK;
    }
    HRESULT WillChangeField(long count, const std::vector<Field*>& fields, EventStatusEnum*, Recordset*) override
    {
        // Names only the first field, so the list must not be empty.
        log.push_back("WillChangeField " + std::to_string(count) + " " + vx::ToUtf8(fields[0]->GetName()));
        return S_OK;
    }
    HRESULT FieldChangeComplete(long count, const std::vector<Field*>&, HRESULT, EventStatusEnum*, Recordset*) override
    {
        log.push_back("FieldChangeComplete " + std::to_string(count));
        return S_OK;
    }
};

// Puts the entries into one string, so that a single comparison checks their number, text and
// order.
std::string Joined(const std::vector<std::string>& log)
{
    std::string s;
    for (auto& l : log)
        s += (s.empty() ? "" : ", ") + l;
    return s;
}

TEST_F(RecordsetTest, EventsComeInOrderFromTheTableRecordsetOnly)
{
    auto rs = People();
    auto sink = std::make_shared<Recorder>();
    // Connected after the opening, so the log begins with the first move.
    DWORD cookie = rs->Advise(sink);
    rs->MoveNext();
    rs->MoveLast();
    rs->GetFields().Item(u"City").PutValue(Variant::Bstr(u"Eger"));
    // The number after an event is its reason: MoveNext gives 13 and MoveLast 15. Each action logs
    // its "will" event before its "complete" one.
    EXPECT_EQ(Joined(sink->log), "WillMove 13, MoveComplete 13, WillMove 15, MoveComplete 15, "
                                 "WillChangeField 1 City, FieldChangeComplete 1");
    for (auto* s : sink->sources)
        EXPECT_EQ(s, rs.get());
    // Writes the pending edit here, so that no later move has to do it.
    rs->Update();

    // A clone has no sinks of its own: moving it tells nobody.
    sink->log.clear();
    auto clone = rs->Clone();
    clone->MoveNext();
    clone->MoveLast();
    EXPECT_TRUE(sink->log.empty());

    // A refused move fails and leaves the cursor where it was.
    rs->MoveFirst();
    sink->cancelMoves = true;
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), adErrOperationCancelled);
    EXPECT_EQ(rs->GetAbsolutePosition(), 1);
    sink->cancelMoves = false;

    // An unwanted event is not raised to that sink again; the others still are.
    sink->unwantWillMove = true;
    // This move raises WillMove once more, and the sink answers that it does not want it. The log
    // is cleared afterwards, so only the next move counts.
    rs->MoveNext();
    sink->log.clear();
    rs->MoveNext();
    EXPECT_EQ(Joined(sink->log), "MoveComplete 13");

    EXPECT_TRUE(rs->Unadvise(cookie));
    // The cookie is valid once: a second Unadvise finds nothing to remove and says so.
    EXPECT_FALSE(rs->Unadvise(cookie));
    sink->log.clear();
    rs->MoveFirst();
    EXPECT_TRUE(sink->log.empty());
}

} // namespace
} // namespace vx::data::test
