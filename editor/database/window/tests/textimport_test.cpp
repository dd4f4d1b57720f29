// The delimited text reader and the document's import into real SQLite tables.
#include "dbwindow_env.h"

#include "vx/base/datetime.h"
#include "vx/dbwindow/textimport.h"

namespace dbwtest {
namespace {

std::vector<std::string> Read(const std::string& path, char16_t separator = u',')
{
    CStringList list;
    EXPECT_TRUE(ReadDelimitedTextFile(U(path), &list, separator));
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(N(list.GetNext(pos)));
    return out;
}

TEST_F(DBWindowTest, TheReaderTurnsLinesIntoTabSeparatedRecords)
{
    struct Case {
        const char* name;
        std::string text;
        char16_t separator;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"quoted separator", "a,\"x,y\",b\n", u',', {"a\tx,y\tb"}},
        {"quoted field over two lines", "a,\"x\ny\",b\nc,d,e\n", u',', {"a\tx\ny\tb", "c\td\te"}},
        {"doubled quote inside quotes", "\"x\"\"y\",z\n", u',', {"xy\tz"}},
        {"stray quote in an unquoted field", "ab\"c,d\n", u',', {"abc\td"}},
        {"empty lines give no records", "a,b\n\n\r\n1,2\n\n", u',', {"a\tb", "1\t2"}},
        {"CR LF line ends", "a;b\r\n1;2\r\n", u';', {"a\tb", "1\t2"}},
        {"a tab inside a comma file becomes a blank", "a\tb,c\n", u',', {"a b\tc"}},
        {"a trailing separator ends an empty field", "a,b,\n", u',', {"a\tb\t"}},
        {"no line end at the end", "a,b", u',', {"a\tb"}},
        // UTF-8 without a mark, as LibreOffice writes it, and with one; 1250 bytes stay 1250.
        {"UTF-8 without a mark", "\"\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91\",1\n", u',', {"Árvíztűrő\t1"}},
        {"UTF-8 with a mark", "\xEF\xBB\xBFt\xC3\xBCk\xC3\xB6r;2\n", u';', {"tükör\t2"}},
        {"code page 1250", "\xC1rv\xEDzt\xFBr\xF5,3\n", u',', {"Árvíztűrő\t3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("in.csv");
        vx::test::WriteAll(path, c.text);
        EXPECT_EQ(Read(path, c.separator), c.records);
    }
}

TEST_F(DBWindowTest, TheReaderTakesLongLinesWholeAndStrayBytes)
{
    // A line of two megabytes is one record, not pieces of 4095 bytes.
    const std::string big(2 << 20, 'x');
    vx::test::WriteAll(Path("big.csv"), "a,b\n" + big + ",y\n");
    const std::vector<std::string> records = Read(Path("big.csv"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], big + "\ty");
    // Bytes of the ANSI code page (1250) come back as their characters, NUL and controls kept.
    vx::test::WriteAll(Path("odd.csv"), std::string("\xE1rv\xED,\x01\x7F\xFF\n", 9));
    EXPECT_EQ(Read(Path("odd.csv")), std::vector<std::string>{"árví\t\x01\x7F˙"});
    CStringList none;
    EXPECT_FALSE(ReadDelimitedTextFile(U(Path("gone.csv")), &none, u','));
}

class ImportTest : public DBWindowTest {
protected:
    // A short text, a required text, a required number with a default, a text, a date and a
    // counter.
    void SetUp() override
    {
        DBWindowTest::SetUp();
        db = Path("import.mdb");
        Sql(db, "CREATE TABLE Items (Id INTEGER PRIMARY KEY, Name VARCHAR(5), Code TEXT NOT NULL, "
                "Qty INTEGER NOT NULL DEFAULT 7, Note TEXT, Made DATETIME);");
        ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = u"Items";
        ASSERT_TRUE(doc.OpenCurrentTable());
    }
    std::string db;
    CDBDocEx doc;
};

TEST_F(ImportTest, ColumnsGoToTheirMappedFieldsAndTheRestTakeDefaults)
{
    vx::test::WriteAll(Path("in.csv"), "name,code,when\n"
                                       "Kovacs Janos,K1,2024-05-06\n"
                                       "Ede,,not a date\n");
    doc.m_importFieldMap.SetAt(u"Name", u"name");
    doc.m_importFieldMap.SetAt(u"Note", u"code");
    doc.m_importFieldMap.SetAt(u"Made", u"when");
    EXPECT_EQ(doc.ImportTextFile(U(Path("in.csv")), L',', TRUE), 3);
    EXPECT_EQ(doc.GetRecordCount(), 2);
    doc.GetDBCtl()->CloseConnection();
    // The long name is cut to the field's five characters; an empty mapped text and an
    // unreadable date have no value; the required text is empty and the required number takes
    // its default.
    EXPECT_EQ(SqlText(db, "SELECT Name, Code, Qty, Note, Made FROM Items ORDER BY Id"),
              "Kovac||7|K1|2024-05-06 00:00:00;Ede||7|NULL|NULL");
}

TEST_F(ImportTest, WithoutAHeaderTheFirstLineIsARecord)
{
    vx::test::WriteAll(Path("in.csv"), "Ann;x\nBob;y\n");
    doc.m_importFieldMap.SetAt(u"Name", u"Ann");
    EXPECT_EQ(doc.ImportTextFile(U(Path("in.csv")), L';', FALSE), 2);
    doc.GetDBCtl()->CloseConnection();
    EXPECT_EQ(SqlText(db, "SELECT Name FROM Items ORDER BY Id"), "Ann;Bob");
}

TEST_F(DBWindowTest, TheLabelListDatesImportsWithoutADateToday)
{
    CDBDocEx doc;
    const std::string list = Path("list/VxLabel1038.idx");
    ASSERT_TRUE(doc.OpenDatabaseFile(U(list), TRUE));
    ASSERT_TRUE(doc.OpenMergeTable(TRUE));
    vx::test::WriteAll(Path("in.csv"), "title,body\nT1,B1\n");
    doc.m_importFieldMap.SetAt(u"Cím", u"title");
    doc.m_importFieldMap.SetAt(u"Szövegtest", u"body");
    EXPECT_EQ(doc.ImportTextFile(U(Path("in.csv")), L',', TRUE), 2);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char today[16];
    std::snprintf(today, sizeof today, "%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
    doc.GetDBCtl()->CloseConnection();
    EXPECT_EQ(SqlText(list, "SELECT Dátum, Cím, Szövegtest, Temporary FROM LabelList"),
              std::string(today) + " 00:00:00|T1|B1|1");
}

TEST_F(DBWindowTest, AClosedTableImportsNothing)
{
    CDBDocEx doc;
    vx::test::WriteAll(Path("in.csv"), "a\n1\n");
    EXPECT_EQ(doc.ImportTextFile(U(Path("in.csv")), L',', TRUE), 0);
}

} // namespace
} // namespace dbwtest
