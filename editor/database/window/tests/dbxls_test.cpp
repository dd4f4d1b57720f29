// The grid's data source over a writable recordset of the engine: counts, names, cell texts,
// writes through its own clone and the check marks of the first column.
#include "dbwindow_env.h"

#include "vx/data/adodefs.h"
#include "vx/dbwindow/dbxls.h"

namespace dbwtest {
namespace {

// Opens a three-record table through a CDBDocEx, attaches a CDBXls to the recordset behind it, and
// checks what the source reports, marks and writes. Cell is the common way of reading: it asks for
// one text and expects success. Columns 0 and 1 are the check mark and the record number, so table
// fields begin at column 2, while records count from 0. After a sort or a filter the tests call
// Attach again before they read.
class XlsTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        db = Path("sheet.mdb");
        Sql(db, "CREATE TABLE Sheet (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT);"
                "INSERT INTO Sheet VALUES (1, 'Anna', 'Pécs');"
                "INSERT INTO Sheet VALUES (2, 'Béla', 'Győr');"
                "INSERT INTO Sheet VALUES (3, 'Cili', 'Eger');");
        ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = u"Sheet";
        ASSERT_TRUE(doc.OpenCurrentTable());
        source.SetDocument(&doc);
        source.Attach(doc.GetDBCtl()->m_pRecordset);
    }
    std::string Cell(long field, long record)
    {
        CString text;
        EXPECT_EQ(source.GetData(field, record, &text), S_OK);
        return N(text);
    }
    std::string db;
    CDBDocEx doc;
    CDBXls source;
};

TEST_F(XlsTest, CountsNamesAndCells)
{
    long count = 0;
    EXPECT_EQ(source.GetFieldCount(&count), S_OK);
    // Two leading columns and the three table fields: 2 + 3 = 5.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(source.GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    // The first two columns have no field name: the calls succeed but leave the string alone, so
    // the earlier text must survive both.
    CString name = u"kept";
    EXPECT_EQ(source.GetFieldName(0, &name), S_OK);
    EXPECT_EQ(source.GetFieldName(1, &name), S_OK);
    EXPECT_EQ(N(name), "kept");
    EXPECT_EQ(source.GetFieldName(3, &name), S_OK);
    EXPECT_EQ(N(name), "Name");
    EXPECT_EQ(Cell(1, 0), "1");
    EXPECT_EQ(Cell(3, 2), "Cili");
    EXPECT_EQ(Cell(4, 1), "Győr");
    // Reading never moves the document's own record.
    EXPECT_EQ(doc.GetAbsolutePosition(), 1);
    // An unwritten row is unchecked.
    EXPECT_EQ(Cell(0, 1), "0");

    void* out = nullptr;
    EXPECT_EQ(source.QueryInterface(IID_IVSFlexDataSource, &out), S_OK);
    EXPECT_EQ(out, &source);
    const VxInterfaceId other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(source.QueryInterface(other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The successful QueryInterface above holds one reference, so this one makes two. The source
    // is a fixture member, so dropping to zero and below must not delete it.
    EXPECT_EQ(source.AddRef(), 2);
    EXPECT_EQ(source.Release(), 1);
    EXPECT_EQ(source.Release(), 0);
    EXPECT_EQ(source.Release(), -1);
}

TEST_F(XlsTest, CheckMarksByText)
{
    struct Case {
        const char16_t* text;
        const char* shown;
    };
    // This is not a plain non-zero test: "2" reads back unchecked, while an empty text and a
    // non-number read back checked.
    const Case cases[] = {{u"1", "1"}, {u"0", "0"}, {u"-1", "1"}, {u"2", "0"}, {u"", "1"}, {u"x", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(N(c.text));
        EXPECT_EQ(source.SetData(0, 1, c.text), S_OK);
        EXPECT_EQ(Cell(0, 1), c.shown);
    }
    // The record-number column is not written.
    EXPECT_EQ(source.SetData(1, 0, u"9"), S_OK);
    EXPECT_EQ(Cell(1, 0), "1");
}

TEST_F(XlsTest, CheckMarksFollowTheirRecordThroughSortAndRefill)
{
    source.SetData(0, 0, u"1"); // Anna
    // Field 1 is Name and the order becomes Cili, Béla, Anna, so the mark set on record 0 must now
    // show on record 2.
    ASSERT_TRUE(doc.SortByField(1, TRUE));
    source.Attach(doc.GetDBCtl()->m_pRecordset);
    EXPECT_EQ(Cell(3, 0), "Cili");
    EXPECT_EQ(Cell(0, 0), "0");
    EXPECT_EQ(Cell(3, 2), "Anna");
    EXPECT_EQ(Cell(0, 2), "1");
    // Filtered away and back again, the mark is still Anna's.
    doc.SetFilter(u"[Name] <> 'Anna'");
    ASSERT_TRUE(doc.ReapplySort());
    source.Attach(doc.GetDBCtl()->m_pRecordset);
    EXPECT_EQ(Cell(0, 0), "0");
    EXPECT_EQ(Cell(0, 1), "0");
    doc.SetFilter(u"");
    ASSERT_TRUE(doc.ReapplySort());
    source.Attach(doc.GetDBCtl()->m_pRecordset);
    EXPECT_EQ(Cell(0, 2), "1");
}

TEST_F(XlsTest, WritesGoThroughTheCloneAndEmptyIsNoValue)
{
    EXPECT_EQ(source.SetData(3, 1, u"Berta"), S_OK);
    EXPECT_EQ(source.SetData(4, 2, u""), S_OK);
    EXPECT_EQ(Cell(3, 1), "Berta");
    // The control's connection is closed first, then the file is read back independently.
    doc.GetDBCtl()->CloseConnection();
    EXPECT_EQ(SqlText(db, "SELECT Name, City FROM Sheet ORDER BY Id"), "Anna|Pécs;Berta|Győr;Cili|NULL");
}

TEST_F(DBWindowTest, ATableWithoutFieldsHasTheTwoLeadingColumns)
{
    CDBDocEx doc;
    CDBXls source;
    source.SetDocument(&doc);
    // The odd start value shows that the count is really set, even with no table open and nothing
    // attached.
    long count = -5;
    source.GetFieldCount(&count);
    EXPECT_EQ(count, 2);
}

} // namespace
} // namespace dbwtest
