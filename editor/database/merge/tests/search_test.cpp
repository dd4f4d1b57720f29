// Schema lists, the record search on the scan clone, the sort and the column questions.
#include "fixture.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace mergetest;
using vx::data::Variant;

namespace {

// Shared helpers for the search tests: a table is opened through Open, field lists go in through
// Fields, and number lists come back through Positions as text that is easy to compare. A test
// with its own data still names its table People, because Open asks for that name.
class SearchTest : public MergeTest {
protected:
    // A failed ASSERT_ here ends only this helper, not the calling test, and is reported as a
    // failure there. The connection must come first, since the table is opened on it.
    void Open(TestDoc& doc, const std::string& path)
    {
        ASSERT_TRUE(ConnectFile(doc.ctl, path));
        ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    }
    // Serves two numberings: field indexes, which count from 0, and allowed record positions,
    // which count from 1.
    static CUIntArray Fields(std::initializer_list<UINT> list)
    {
        CUIntArray a;
        for (UINT f : list)
            a.Add(f);
        return a;
    }
    // Joins the numbers with commas, so 1, 2, 3 become "1,2,3" and an empty array becomes an empty
    // string. The numbers need not be positions: the INDEX values 20 and 30 are compared the same
    // way.
    static std::string Positions(const CUIntArray& a)
    {
        std::string out;
        for (INT_PTR i = 0; i < a.GetSize(); ++i)
            out += (i ? "," : "") + std::to_string(a[i]);
        return out;
    }
};

TEST_F(SearchTest, PartialCriterionDoublesQuotesAndSkipsNumbersAndDates)
{
    TestDoc doc;
    Open(doc, People());
    // All four fields are offered, but the criterion expected below names only the two text
    // fields. The quote in the text is doubled because the filter puts its literals between single
    // quotes, where a lone one would end the literal early.
    ASSERT_TRUE(doc.ctl.OpenSearchClone(u"it's", Fields({0, 1, 2, 3}), FALSE));
    // The state tells which criterion the clone carries: 1 after a partial one, 2 after an exact
    // one, and 0 when no clone is open.
    EXPECT_EQ(doc.ctl.m_nCloneState, 1);
    EXPECT_EQ(N(CString(doc.ctl.m_pClone->GetFilter().AsString())),
              "[Name] LIKE '%it''s%' OR [City] LIKE '%it''s%'");
    EXPECT_EQ(doc.ctl.m_pClone->GetRecordCount(), 2);
    // Numbers and dates only: no criterion, the clone closed.
    EXPECT_FALSE(doc.ctl.OpenSearchClone(u"12", Fields({2, 3}), FALSE));
    // The state was 1 from the search before, so 0 shows that the refused call also ended the
    // earlier clone.
    EXPECT_EQ(doc.ctl.m_nCloneState, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SearchTest, ExactCriterionTakesTheFieldsTheTextConvertsTo)
{
    TestDoc doc;
    Open(doc, People());
    // The exact form has no percent signs round the text, so a LIKE must cover the whole value.
    // "12" converts to an integer, which lets Age into the criterion beside Name.
    ASSERT_TRUE(doc.ctl.OpenSearchClone(u"12", Fields({0, 2}), TRUE));
    EXPECT_EQ(doc.ctl.m_nCloneState, 2);
    EXPECT_EQ(N(CString(doc.ctl.m_pClone->GetFilter().AsString())), "[Name] LIKE '12' OR [Age] LIKE '12'");
    EXPECT_EQ(doc.ctl.m_pClone->GetRecordCount(), 2);
    // "12a" is no integer: the integer field is left out, the text field still searched.
    ASSERT_TRUE(doc.ctl.OpenSearchClone(u"12a", Fields({0, 2}), TRUE));
    EXPECT_EQ(N(CString(doc.ctl.m_pClone->GetFilter().AsString())), "[Name] LIKE '12a'");
}

// Wildcard characters in the searched text match only themselves.
TEST_F(SearchTest, WildcardsInTheTextAreLiteral)
{
    const std::string path = dir_ / "codes.mdb";
    // The rows come in pairs: one holds the wildcard character itself, the other is what it would
    // match if it were live. A live % in "50%" would also find 500, a live _ in "a_b" would find
    // axb, a live * in "x*y" would find xzzy, and [q] read as a set would find q.
    Sql(path, "CREATE TABLE People (Code TEXT);"
              "INSERT INTO People VALUES ('50%');  INSERT INTO People VALUES ('500');"
              "INSERT INTO People VALUES ('a_b');  INSERT INTO People VALUES ('axb');"
              "INSERT INTO People VALUES ('x*y');  INSERT INTO People VALUES ('xzzy');"
              "INSERT INTO People VALUES ('[q]');  INSERT INTO People VALUES ('q');");
    TestDoc doc;
    Open(doc, path);
    struct Case {
        const char16_t* text;
        BOOL exact;
        std::string found;
    } cases[] = {
        {u"50%", FALSE, "50%"}, {u"a_b", FALSE, "a_b"}, {u"x*y", TRUE, "x*y"}, {u"[q]", FALSE, "[q]"},
        {u"[q", TRUE, ""},
    };
    for (const Case& c : cases) {
        Variant found;
        int cursor = -1;
        CUIntArray results;
        // The result array turns the call into a find-all over rows 1 to 8. The last argument is
        // the mode: 0 searches for a part of the value, 1 for the whole value.
        doc.ctl.FindMatchingRecords(found, Variant(), c.text, Fields({0}), cursor, FALSE, FALSE, 1, 8, nullptr,
                                    &results, c.exact ? 1 : 0);
        // The records the criterion lets through.
        std::string names;
        // The clone keeps its criterion after the search, so walking it shows which records the
        // criterion alone lets through. It is touched only when the state says that one is open.
        if (doc.ctl.m_nCloneState != 0)
            for (doc.ctl.m_pClone->MoveFirst(); !doc.ctl.m_pClone->GetEOF(); doc.ctl.m_pClone->MoveNext())
                names += (names.empty() ? "" : ",") +
                         N(CString(doc.ctl.m_pClone->GetFields().Item(0L).GetValue().AsString()));
        EXPECT_EQ(names, c.found) << N(CString(c.text));
        // The result list is checked apart from the clone's records, because a criterion that is
        // too loose could be hidden by the later test of each field.
        EXPECT_EQ(long(results.GetSize()), c.found.empty() ? 0 : 1);
    }
}

TEST_F(SearchTest, FindNextContinuesInTheSameRecordAndFindAllListsEachRecordOnce)
{
    const std::string path = dir_ / "pairs.mdb";
    // Record 1 matches "red" in both fields, record 2 in neither, and record 3 only in B. This
    // makes the step within a record, the skipped record and the match in the second field visible
    // one after another.
    Sql(path, "CREATE TABLE People (A TEXT, B TEXT);"
              "INSERT INTO People VALUES ('red', 'red');  INSERT INTO People VALUES ('blue', 'green');"
              "INSERT INTO People VALUES ('green', 'reddish');");
    TestDoc doc;
    Open(doc, path);
    const CUIntArray fields = Fields({0, 1});
    Variant found;
    int cursor = -1;
    // An empty start value and cursor -1 begin a new search. The cursor comes back as the index in
    // the field list of the field that matched, here 0 for A.
    ASSERT_TRUE(doc.ctl.FindMatchingRecords(found, Variant(), u"RED", fields, cursor, FALSE, FALSE, 1, 3, nullptr,
                                            nullptr, 0));
    EXPECT_EQ(cursor, 0);
    // Next: field B of the same record, then the third record.
    Variant next;
    // The place to go on from is the pair of the last found record and the cursor. With record 1
    // and cursor 0 the search resumes at field 1 of that same record.
    ASSERT_TRUE(doc.ctl.FindMatchingRecords(next, found, u"RED", fields, cursor, FALSE, FALSE, 1, 3, nullptr,
                                            nullptr, 0));
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(doc.ctl.m_pClone->GetAbsolutePosition(), 1);
    // The two variants swap roles: next is now the start and found receives the new hit. Field 1
    // of record 1 was the last field there, so the search moves on, passes record 2 and stops at
    // record 3.
    ASSERT_TRUE(doc.ctl.FindMatchingRecords(found, next, u"RED", fields, cursor, FALSE, FALSE, 1, 3, nullptr,
                                            nullptr, 0));
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(N(CString(doc.ctl.m_pClone->GetFields().Item(1L).GetValue().AsString())), "reddish");
    // Match case: "RED" is in no record as written.
    cursor = -1;
    // The cursor was set back to -1 so that this is a new search and not a continuation from field
    // B.
    EXPECT_FALSE(doc.ctl.FindMatchingRecords(found, Variant(), u"RED", fields, cursor, TRUE, FALSE, 1, 3, nullptr,
                                             nullptr, 0));

    // Find all over the table's own filter (mode 2): each record once, then FALSE and cursor -1.
    CUIntArray results;
    // Any value other than -1 will do here, so that the check after the call proves that the
    // search sets the cursor itself.
    cursor = 5;
    // "re" is in both fields of records 1 and 3 and in field B of record 2, which makes five
    // matching fields but three list entries.
    EXPECT_FALSE(doc.ctl.FindMatchingRecords(found, Variant(), u"re", fields, cursor, FALSE, FALSE, 1, 3, nullptr,
                                             &results, 2));
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(Positions(results), "1,2,3");
    // Backward, with a list of allowed positions.
    CUIntArray allowed = Fields({1, 2});
    // Emptied so that the list checked below comes from the backward search alone.
    results.RemoveAll();
    // A backward search takes the higher limit first, here 3 down to 1. "green" is in records 2
    // and 3, but 3 is not in the allowed list, which leaves 2.
    EXPECT_FALSE(doc.ctl.FindMatchingRecordsBackward(found, Variant(), u"green", fields, cursor, FALSE, FALSE, 3, 1,
                                                     &allowed, &results, 2));
    EXPECT_EQ(Positions(results), "2");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SearchTest, FoldedTestsIgnoreKanaKindWidthAndCase)
{
    const std::string path = dir_ / "kana.mdb";
    // The order of the rows matters, because the test steps through them with MoveNext. The
    // Japanese values are written as UTF-8 bytes, and their readable form stands beside them.
    Sql(path, "CREATE TABLE People (A TEXT);"
              "INSERT INTO People VALUES ('xABCx');"
              "INSERT INTO People VALUES ('\xE3\x81\x8B\xE3\x81\x9F\xE3\x81\x8B\xE3\x81\xAA');" // かたかな
              "INSERT INTO People VALUES ('\xEF\xBC\xA1\xEF\xBC\xA2');"); // ＡＢ
    TestDoc doc;
    Open(doc, path);
    // The field tests read the current record of m_pClone, so the clone is made by hand, without a
    // criterion, and each row can be tested whether or not a search would reach it.
    doc.ctl.m_pClone = doc.ctl.m_pRecordset->Clone(adLockReadOnly);
    doc.ctl.m_nCloneState = 3;
    EXPECT_TRUE(doc.ctl.CloneFieldContains(0, u"abc", FALSE, FALSE));
    // The third argument asks for matching case. The text and the record are the same as in the
    // check above, so the flag alone turns the answer.
    EXPECT_FALSE(doc.ctl.CloneFieldContains(0, u"abc", TRUE, FALSE));
    // Here the text must cover the whole value: "XABCX" equals "xABCx" once case is folded, while
    // "abc" is only a part of it.
    EXPECT_TRUE(doc.ctl.CloneFieldEquals(0, u"XABCX", FALSE, FALSE));
    doc.ctl.m_pClone->MoveNext();
    // Half-width katakana finds full-width hiragana unless the width must match.
    const std::u16string halfKata = u"\uFF76\uFF80\uFF76\uFF85";
    EXPECT_TRUE(doc.ctl.CloneFieldContains(0, halfKata, FALSE, FALSE));
    // The value consists of exactly these four characters, so the test holds for a whole-value
    // comparison as well as for a partial one.
    EXPECT_TRUE(doc.ctl.SearchTestByMode(1, 0, halfKata, FALSE, FALSE));
    doc.ctl.m_pClone->MoveNext();
    // Full-width letters: found by their narrow forms unless the width must match.
    EXPECT_TRUE(doc.ctl.CloneFieldContains(0, u"ab", FALSE, FALSE));
    EXPECT_FALSE(doc.ctl.CloneFieldContains(0, u"ab", FALSE, TRUE));
    EXPECT_FALSE(doc.ctl.SearchTestByMode(2, 0, u"ab", FALSE, TRUE));
}

TEST_F(SearchTest, FindRecordByValueAndIndexColumnValues)
{
    const std::string path = dir_ / "list.mdb";
    // The column name is in brackets because INDEX is a reserved word in SQL.
    Sql(path, "CREATE TABLE People (Name TEXT, [INDEX] INTEGER);"
              "INSERT INTO People VALUES ('a', 10); INSERT INTO People VALUES ('b', 20);"
              "INSERT INTO People VALUES ('c', 30);");
    TestDoc doc;
    Open(doc, path);
    EXPECT_TRUE(doc.ctl.FindRecordByValue(u"INDEX", 20));
    // A hit leaves the table recordset on the record found: the value 20 is in the second row.
    EXPECT_EQ(doc.ctl.GetAbsolutePosition(), 2);
    EXPECT_FALSE(doc.ctl.FindRecordByValue(u"INDEX", 99));
    // A miss does not stay on the earlier hit at 2 but leaves the recordset on the first record.
    EXPECT_EQ(doc.ctl.GetAbsolutePosition(), 1);
    // The values are read through the table's own filter: of 10, 20 and 30 the first drops out.
    // The state checked afterwards shows that no scan clone is left open.
    doc.ctl.m_pRecordset->PutFilter(u"[INDEX] > 10");
    CUIntArray values;
    EXPECT_TRUE(doc.ctl.GetIndexColumnValues(values));
    EXPECT_EQ(Positions(values), "20,30");
    EXPECT_EQ(doc.ctl.m_nCloneState, 0);

    // One value that is not a number makes the whole read fail. A second TestDoc opens the table
    // after the update, so it starts without the filter set above.
    Sql(path, "UPDATE People SET [INDEX] = 'x' WHERE Name = 'c';");
    TestDoc other;
    ASSERT_TRUE(ConnectFile(other.ctl, path));
    ASSERT_TRUE(OpenPlain(other.ctl, u"People"));
    EXPECT_FALSE(other.ctl.GetIndexColumnValues(values));
}

TEST_F(SearchTest, SortKeysAndDirections)
{
    TestDoc doc;
    Open(doc, People());
    // Direction 1 gives DESC and -1 gives ASC. The empty second key is left out together with its
    // direction, and the dot and exclamation mark are taken out of the third, so "Na.m!e" sorts by
    // Name.
    EXPECT_TRUE(doc.ctl.SortByField(u"Age", u"", u"Na.m!e", 1, 1, -1));
    EXPECT_EQ(N(CString(doc.ctl.m_pRecordset->GetSort())), "[Age] DESC, [Name] ASC");
    EXPECT_EQ(Column(doc.ctl, 0), "it's me|Anna|Béla|Dóra");
    // No key: the sort stays.
    EXPECT_TRUE(doc.ctl.SortByField(u"", u"", u"", 1, 1, 1));
    EXPECT_EQ(N(CString(doc.ctl.m_pRecordset->GetSort())), "[Age] DESC, [Name] ASC");
}

TEST_F(SearchTest, QueryNamesHideTheEnginesAndTheServersOwn)
{
    // An empty shown name means that the query is hidden. The sp_ and fn_ names are hidden and the
    // ";1" ending is cut only with the server flag set, while the ~sq_ name is hidden without it.
    // ";1" alone stays as it is, since cutting it would leave no name.
    struct Case {
        const char16_t* name;
        BOOL server;
        std::string shown;
    } cases[] = {
        {u"sp_help", TRUE, ""},      {u"orders;1", TRUE, "orders"}, {u"sp_help", FALSE, "sp_help"},
        {u"~sq_cForm", FALSE, ""},  {u";1", TRUE, ";1"},            {u"fn_x", TRUE, ""},
        {u"orders;1", FALSE, "orders;1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(N(CDBCtl::QueryDisplayName(c.name, c.server)), c.shown) << N(CString(c.name));
}

TEST_F(SearchTest, ViewsAndProceduresOfAFile)
{
    const std::string path = People();
    // The view is created before the connection is opened, so it is already there when the names
    // are read.
    Sql(path, "CREATE VIEW Young AS SELECT * FROM People WHERE Age < 20;");
    TestDoc doc;
    Open(doc, path);
    CStringArray views;
    EXPECT_EQ(doc.ctl.GetViewNames(views), 1);
    EXPECT_EQ(N(views[0]), "Young");
    // The lookup gives an index counted from 0, or -1 when there is no such view, and it tells
    // capitals from small letters.
    EXPECT_EQ(doc.ctl.FindView(u"Young"), 0);
    EXPECT_EQ(doc.ctl.FindView(u"young"), -1);
    EXPECT_EQ(doc.ctl.GetQueryCount(), 0);
    // With no query in the file, index 0 is already out of range, and the answer is an empty name.
    // The view counts neither as a query nor as a procedure.
    EXPECT_EQ(N(doc.ctl.GetQueryName(0)), "");
    EXPECT_EQ(doc.ctl.FindProcedure(u"Young"), -1);
}

TEST_F(SearchTest, WorkingColumnsAndColumnQuestions)
{
    const std::string path = dir_ / "labels.mdb";
    TestDoc doc;
    CStringArray names;
    names.Add(u"Title");
    names.Add(u"Done");
    CUIntArray types;
    types.Add(adVarWChar);
    types.Add(adBoolean);
    // Names and types are parallel arrays, so entry i of one belongs to entry i of the other. Only
    // two columns are asked for; INDEX and Temporary are added behind them, at 2 and 3.
    ASSERT_TRUE(doc.ctl.CreateDatabase(CString(U(path)), u"LabelList", names, types));
    // Creating the database leaves no connection behind, so the test has to connect before it can
    // open the table.
    EXPECT_FALSE(doc.ctl.m_bConnected);
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"LabelList"));
    EXPECT_EQ(N(doc.ctl.GetFieldName(2)), "INDEX");
    EXPECT_EQ(N(doc.ctl.GetFieldName(3)), "Temporary");
    EXPECT_TRUE(doc.ctl.IsAutoIncrementField(u"INDEX"));
    EXPECT_FALSE(doc.ctl.IsAutoIncrementField(u"Title"));
    EXPECT_TRUE(doc.ctl.IsPrimaryKeyField(u"LabelList", u"INDEX"));
    EXPECT_FALSE(doc.ctl.IsPrimaryKeyField(u"LabelList", u"Title"));
    // The result is a set of flags, so only the nullable bit is compared. The text column has it
    // and the boolean column does not.
    EXPECT_EQ(doc.ctl.GetColumnAttributesOfField(u"Title") & adColNullable, adColNullable);
    EXPECT_EQ(doc.ctl.GetColumnAttributesOfField(u"Done") & adColNullable, 0);
    // Field 2 is INDEX, whose values the engine numbers itself, so it cannot be written; field 0
    // is Title.
    EXPECT_EQ(doc.ctl.IsFieldUpdatable(2), 0);
    EXPECT_EQ(doc.ctl.IsFieldUpdatable(0), 1);
    // Fields and values are parallel arrays again. INDEX is not passed, and the rows get 1 and 2
    // in the order in which they are added.
    EXPECT_TRUE(doc.ctl.AddRecord(Variant::Array({Variant(u"Title")}), Variant::Array({Variant(u"one")})));
    EXPECT_TRUE(doc.ctl.AddRecord(Variant::Array({Variant(u"Title")}), Variant::Array({Variant(u"two")})));
    EXPECT_EQ(SqlText(path, "SELECT Title, [INDEX] FROM LabelList ORDER BY [INDEX]"), "one|1;two|2");
    EXPECT_TRUE(Boxes().empty());
}

} // namespace

namespace {

TEST_F(SearchTest, CurrencyEqualsItsTypedFormWithSymbolAndGrouping)
{
    const std::string path = dir_ / "prices.mdb";
    Sql(path, "CREATE TABLE People (Price CURRENCY); INSERT INTO People VALUES (1234);"
              "INSERT INTO People VALUES (1234.5);");
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, path));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    // The type is asserted first, because the comparisons below are about currency and would say
    // nothing for a column read as another type.
    ASSERT_EQ(doc.ctl.GetFieldType(0), adCurrency);
    doc.ctl.m_pClone = doc.ctl.m_pRecordset->Clone(adLockReadOnly);
    // The stored value is plain 1234; the dollar sign and the comma exist only in the typed text
    // and must not count against it.
    EXPECT_TRUE(doc.ctl.CloneFieldEquals(0, u"$1,234.00", FALSE, FALSE));
    // A whole value is compared with all its currency digits.
    EXPECT_TRUE(doc.ctl.CloneFieldEquals(0, u"1 234.00", FALSE, FALSE));
    EXPECT_FALSE(doc.ctl.CloneFieldEquals(0, u"1234", FALSE, FALSE));
    // Only the last whole digit differs, which shows that leaving out symbol and grouping does not
    // loosen the comparison of the digits.
    EXPECT_FALSE(doc.ctl.CloneFieldEquals(0, u"$1,235.00", FALSE, FALSE));
    doc.ctl.m_pClone->MoveNext();
    // The second value, 1234.5, is matched with its one decimal as typed, unlike the whole value
    // above, which needs its two zeros.
    EXPECT_TRUE(doc.ctl.CloneFieldEquals(0, u"1,234.5", FALSE, FALSE));
}

} // namespace

namespace {

// The positions a search takes and gives are those of the table recordset, its order and filter
// included (the grid's rows), whatever criterion the scan clone carries.
class SearchPositionsTest : public SearchTest {
protected:
    // Mode 0 searches for a part, 1 for the whole value, and 2 searches without a criterion of its
    // own. The field list does not own its elements, so a copy of a Search must not outlive the
    // object that was initialised with the braces.
    struct Search {
        int mode;
        const char16_t* text;
        std::initializer_list<UINT> fields;
    };
    // Each find-next from the start on: the table position of every record found.
    std::vector<long> Walk(TestDoc& doc, const Search& s, bool backward, long first, long last,
                           const CUIntArray* allowed)
    {
        std::vector<long> out;
        const CUIntArray fields = Fields(s.fields);
        Variant start;
        int cursor = -1;
        // The tables here have at most six rows, so ten steps are enough. A search that stopped
        // advancing would end here with a wrong list and not loop for ever.
        for (int i = 0; i < 10; ++i) {
            Variant found;
            // The limits stay the same on each step; only start and cursor carry the progress.
            const BOOL hit = backward ? doc.ctl.FindMatchingRecordsBackward(found, start, s.text, fields, cursor, FALSE,
                                                                            FALSE, first, last, allowed, nullptr, s.mode)
                                      : doc.ctl.FindMatchingRecords(found, start, s.text, fields, cursor, FALSE, FALSE,
                                                                    first, last, allowed, nullptr, s.mode);
            if (!hit)
                break;
            // The bookmark comes from the search but is applied to the table recordset, so the
            // position read next is a row of the table and not one of the narrowed clone.
            EXPECT_TRUE(doc.ctl.GoToBookmark(found, FALSE));
            out.push_back(doc.ctl.GetAbsolutePosition());
            start = found;
        }
        return out;
    }
    // One find-all: the result list.
    std::vector<long> All(TestDoc& doc, const Search& s, bool backward, long first, long last,
                          const CUIntArray* allowed)
    {
        const CUIntArray fields = Fields(s.fields);
        CUIntArray results;
        Variant found;
        int cursor = -1;
        const BOOL hit = backward ? doc.ctl.FindMatchingRecordsBackward(found, Variant(), s.text, fields, cursor, FALSE,
                                                                        FALSE, first, last, allowed, &results, s.mode)
                                  : doc.ctl.FindMatchingRecords(found, Variant(), s.text, fields, cursor, FALSE, FALSE,
                                                                first, last, allowed, &results, s.mode);
        // A find-all returns FALSE even when it has found records; the hits are only in the result
        // list.
        EXPECT_FALSE(hit);
        EXPECT_EQ(cursor, -1);
        std::vector<long> out;
        for (INT_PTR i = 0; i < results.GetSize(); ++i)
            out.push_back(long(results[i]));
        return out;
    }
};

TEST_F(SearchPositionsTest, ResultsLimitsAndAllowedListSpeakOfTableRowsInEveryMode)
{
    const std::string path = dir_ / "ages.mdb";
    Sql(path, "CREATE TABLE People (Name TEXT, Age INTEGER);"
              "INSERT INTO People VALUES ('Anna', 30); INSERT INTO People VALUES ('Bence', 12);"
              "INSERT INTO People VALUES ('Cili', 41); INSERT INTO People VALUES ('Dani', 12);"
              "INSERT INTO People VALUES ('Emma', 25); INSERT INTO People VALUES ('Feri', 12);");
    // "e" is in Bence, Emma and Feri; 12 is the age of Bence, Dani and Feri.
    const Search partial{0, u"e", {0}}, exact{1, u"12", {1}}, numeric{2, u"12", {0, 1}};
    // Each shape opens the same data in another order or with another filter and gives the rows
    // expected for the three searches. Ordered by age downwards and then by name, Emma is row 3,
    // Bence 4 and Feri 6, so "e" gives 3, 4, 6. Emma counts only because case is ignored.
    struct Case {
        const char* shape;
        std::function<bool(CDBCtl&)> open;
        long count;
        std::vector<long> partial, exact, numeric;
    } cases[] = {
        {"natural order", [](CDBCtl& c) { return OpenPlain(c, u"People") != FALSE; }, 6, {2, 5, 6}, {2, 4, 6},
         {2, 4, 6}},
        // Cili, Anna, Emma, Bence, Dani, Feri.
        {"ordered by the query",
         [](CDBCtl& c) { return c.OpenTable(u"People", u"Age", 1, u"Name", -1, u"", 0, 0, u"") != FALSE; }, 6,
         {3, 4, 6}, {4, 5, 6}, {4, 5, 6}},
        {"sorted by the recordset",
         [](CDBCtl& c) { return OpenPlain(c, u"People") && c.SortByField(u"Age", u"Name", u"", 1, -1, 0); }, 6,
         {3, 4, 6}, {4, 5, 6}, {4, 5, 6}},
        // Anna, Bence, Dani, Emma, Feri.
        {"filtered by the query", [](CDBCtl& c) { return OpenPlain(c, u"People", u"[Age] < 40") != FALSE; }, 5,
         {2, 4, 5}, {2, 3, 5}, {2, 3, 5}},
        // Anna, Cili, Dani, Emma, Feri: Bence matches but has no row.
        {"filtered by the recordset",
         [](CDBCtl& c) {
             if (!OpenPlain(c, u"People"))
                 return false;
             // Without Bence the rows close up: Dani becomes 3, Emma 4 and Feri 5. "e" therefore
             // gives 4, 5 and the age 12 gives 3, 5.
             c.m_pRecordset->PutFilter(u"[Name] <> 'Bence'");
             return true;
         },
         5, {4, 5}, {3, 5}, {3, 5}},
    };
    for (const Case& c : cases) {
        // A new document for each shape keeps the order or filter of one from reaching the next.
        TestDoc doc;
        ASSERT_TRUE(ConnectFile(doc.ctl, path));
        ASSERT_TRUE(c.open(doc.ctl)) << c.shape;
        // The count also serves as the limit of the searches below, so a wrong one ends the test
        // here.
        ASSERT_EQ(doc.ctl.GetRecordCount(), c.count) << c.shape;
        const std::pair<const Search*, const std::vector<long>*> searches[] = {
            {&partial, &c.partial}, {&exact, &c.exact}, {&numeric, &c.numeric}};
        for (const auto& [search, rows] : searches) {
            const std::string what = std::string(c.shape) + ", mode " + std::to_string(search->mode);
            // Derives the expected rows of a narrowed search from the full list; an empty third
            // argument means no restriction. In natural order the exact rows 2, 4, 6 become just 4
            // within 3 to 4.
            auto within = [&](long low, long high, const std::vector<long>& only) {
                std::vector<long> out;
                for (long r : *rows)
                    if (r >= low && r <= high && (only.empty() || std::find(only.begin(), only.end(), r) != only.end()))
                        out.push_back(r);
                return out;
            };
            auto reversed = [](std::vector<long> v) { return std::vector<long>(v.rbegin(), v.rend()); };
            // Every row; forwards, and backwards from one past the last row.
            EXPECT_EQ(All(doc, *search, false, 1, c.count, nullptr), *rows) << what;
            EXPECT_EQ(Walk(doc, *search, false, 1, c.count, nullptr), *rows) << what;
            EXPECT_EQ(All(doc, *search, true, c.count + 1, 1, nullptr), reversed(*rows)) << what;
            EXPECT_EQ(Walk(doc, *search, true, c.count + 1, 1, nullptr), reversed(*rows)) << what;
            // Rows 3 to 4 (a first row that need not match).
            EXPECT_EQ(All(doc, *search, false, 3, 4, nullptr), within(3, 4, {})) << what;
            EXPECT_EQ(Walk(doc, *search, false, 3, 4, nullptr), within(3, 4, {})) << what;
            // Backwards the limits are swapped, and both ends still belong to the range.
            EXPECT_EQ(All(doc, *search, true, 4, 3, nullptr), reversed(within(3, 4, {}))) << what;
            EXPECT_EQ(Walk(doc, *search, true, 4, 3, nullptr), reversed(within(3, 4, {}))) << what;
            // Only the allowed rows count.
            const CUIntArray allowed = Fields({1, 3, 5});
            // In natural order the partial rows 2, 5, 6 shrink to 5, and the exact rows 2, 4, 6 to
            // none, so the empty result is covered too.
            EXPECT_EQ(All(doc, *search, false, 1, c.count, &allowed), within(1, c.count, {1, 3, 5})) << what;
            EXPECT_EQ(Walk(doc, *search, true, c.count + 1, 1, &allowed), reversed(within(1, c.count, {1, 3, 5})))
                << what;
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

} // namespace
