// Connections by file kind, their connection strings, closing, and creating and compacting files.
#include "fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace mergetest;
using vx::data::Variant;

namespace {

class ConnectTest : public MergeTest {};

// Checks the built text and share mode only, so the paths under /d/ need no files behind them.
// Access and workbook kinds put the whole file path in Data Source; csv and txt put the folder
// there, as in /d/p.csv giving Data Source=/d/.
TEST_F(ConnectTest, ConnectionStringsByKind)
{
    TestDoc doc;
    // Comes back as MaxScanRows=0 in the workbook and text rows; the database, htm and xml strings
    // have no such part.
    doc.ctl.m_nMaxScanRows = 0;
    struct Case {
        const char16_t* path;
        const char16_t* file;
        const char16_t* kind;
        // header turns into HDR=YES or HDR=NO, and unicode adds CharacterSet=Unicode to a text
        // file. readOnly picks the mode for databases and workbooks, while htm, csv and txt get
        // adModeRead even with readOnly FALSE.
        BOOL header, readOnly, unicode;
        // The value for m_nImex, which is not always what the string says. A writable workbook
        // given 1 gets IMEX=2, a read-only one given 0 gets no IMEX part, and a text file given 3
        // gets none either.
        int imex;
        // Compared character for character, including the leading space that all but the MSPersist
        // string start with.
        std::string text;
        // A writable workbook is the one kind opened with adModeShareExclusive; a writable mdb
        // still lets others in with adModeShareDenyNone. The xml row expects adModeRead with no
        // share flag.
        long mode;
    } cases[] = {
        {u"/d/a.xls", u"a.xls", u"xls", TRUE, TRUE, FALSE, 1,
         " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.xls;Extended Properties=\"Excel 8.0;HDR=YES;"
         "MaxScanRows=0;IMEX=1\"",
         adModeRead | adModeShareDenyNone},
        {u"/d/a.xls", u"a.xls", u"xls", FALSE, TRUE, FALSE, 0,
         " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.xls;Extended Properties=\"Excel 8.0;HDR=NO;"
         "MaxScanRows=0\"",
         adModeRead | adModeShareDenyNone},
        {u"/d/a.xlsx", u"a.xlsx", u"XLSX", TRUE, FALSE, FALSE, 1,
         " Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/a.xlsx;Extended Properties=\"Excel 12.0;HDR=YES;"
         "MaxScanRows=0;IMEX=2\"",
         adModeReadWrite | adModeShareExclusive},
        {u"/d/a.mdb", u"a.mdb", u"MDB", TRUE, FALSE, FALSE, 1, " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.mdb",
         adModeReadWrite | adModeShareDenyNone},
        {u"/d/a.accdb", u"a.accdb", u"accdb", TRUE, TRUE, FALSE, 1,
         " Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/a.accdb", adModeRead | adModeShareDenyNone},
        {u"/d/t.htm", u"t.htm", u"htm", TRUE, FALSE, FALSE, 1,
         " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/t.htm;Extended Properties=HTML Import",
         adModeRead | adModeShareDenyNone},
        {u"/d/p.csv", u"p.csv", u"csv", TRUE, FALSE, TRUE, 2,
         " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/;Extended Properties=\"Text;HDR=YES;MaxScanRows=0;"
         "CharacterSet=Unicode;IMEX=2\"",
         adModeRead | adModeShareDenyNone},
        {u"/d/p.txt", u"p.txt", u"txt", FALSE, FALSE, FALSE, 3,
         " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/;Extended Properties=\"Text;HDR=NO;MaxScanRows=0\"",
         adModeRead | adModeShareDenyNone},
        {u"/d/r.xml", u"r.xml", u"xml", TRUE, FALSE, FALSE, 1, "Provider=MSPersist", adModeRead},
        // A name that holds the connection string's separator or quote is quoted, the quote doubled.
        {u"/d/\u00e1rak;2024.xlsx", u"\u00e1rak;2024.xlsx", u"xlsx", TRUE, TRUE, FALSE, 1,
         " Provider=Microsoft.ACE.OLEDB.12.0;Data Source=\"/d/\xC3\xA1rak;2024.xlsx\";Extended Properties=\"Excel 12.0;"
         "HDR=YES;MaxScanRows=0;IMEX=1\"",
         adModeRead | adModeShareDenyNone},
        {u"/d;x/p.csv", u"p.csv", u"csv", TRUE, FALSE, FALSE, 1,
         " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/d;x/\";Extended Properties=\"Text;HDR=YES;MaxScanRows=0;"
         "IMEX=1\"",
         adModeRead | adModeShareDenyNone},
        {u"/d/say \"hi\".mdb", u"say \"hi\".mdb", u"mdb", TRUE, TRUE, FALSE, 1,
         " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/d/say \"\"hi\"\".mdb\"", adModeRead | adModeShareDenyNone},
    };
    for (const Case& c : cases) {
        // IMEX is taken from the control rather than passed as an argument, so it has to be set
        // before each build.
        doc.ctl.m_nImex = c.imex;
        CString text;
        // Starts at a value no row expects, so a call that returns TRUE without setting the mode
        // fails the comparison below.
        long mode = -1;
        ASSERT_TRUE(doc.ctl.BuildFileConnectionString(c.path, c.file, c.kind, c.header, c.readOnly, c.unicode, text,
                                                      mode));
        EXPECT_EQ(N(text), c.text);
        // The expected text is added to the message because a bare mode number would not tell
        // which row failed.
        EXPECT_EQ(mode, c.mode) << c.text;
    }
    CString text;
    long mode = 0;
    // An unlisted kind is refused by the return value; text and mode are not looked at afterwards.
    EXPECT_FALSE(doc.ctl.BuildFileConnectionString(u"/d/a.dbf", u"a.dbf", u"dbf", TRUE, TRUE, FALSE, text, mode));
}

// The read-only counterpart of the locked workbook test below: here the failure is shown to the
// user, there it is silent.
TEST_F(ConnectTest, ReadOnlyWorkbookConnectsWithItsExtendedProperties)
{
    const std::string path = dir_ / "book.xls";
    vx::test::WriteAll(path, std::string("\xD0\xCF\x11\xE0", 4));
    TestDoc doc;
    doc.ctl.m_nMaxScanRows = 0;
    doc.ctl.m_nImex = 1;
    // No workbook provider yet: the report, and the connection string as it was given.
    EXPECT_FALSE(ConnectFile(doc.ctl, path, TRUE));
    EXPECT_FALSE(doc.ctl.m_bConnected);
    // Exactly one message, so the failed open is not reported a second time further up the call.
    EXPECT_EQ(Boxes().size(), 1u);
    // The connection object outlives the failed open, which is what lets the test read the string
    // that was tried.
    EXPECT_EQ(N(CString(doc.ctl.m_pConnection->GetConnectionString())),
              " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
                  ";Extended Properties=\"Excel 8.0;HDR=YES;MaxScanRows=0;IMEX=1\"");
}

TEST_F(ConnectTest, WritableWorkbookHeldByAnotherProgramFailsSilently)
{
    const std::string path = dir_ / "book.xls";
    vx::test::WriteAll(path, "x");
    // flock locks belong to the open file description, not to the process. A lock taken through
    // this descriptor therefore conflicts with a lock tried through another open of the same file,
    // just as if another program held it.
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    TestDoc doc;
    EXPECT_FALSE(ConnectFile(doc.ctl, path, FALSE));
    // The missing message is what tells this case from the failed open of the read-only workbook,
    // which shows one.
    EXPECT_TRUE(Boxes().empty());
    ::close(fd);
}

// One control goes through three encodings in turn without closing between them, so each connect
// also has to drop the kind, encoding and column types of the file before it.
TEST_F(ConnectTest, TextFilesOpenByTheirFolderWithTheirEncoding)
{
    // UTF-16 with its mark; the kind is kept as the caller wrote it.
    std::string utf16 = "\xFF\xFE";
    // Each ASCII character becomes two bytes, low byte first: N is written as 4E 00. The zero is
    // appended as a char because a string literal would end at it.
    for (char c : std::string("Name,Age\r\nAnna,31\r\nBela,12\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    vx::test::WriteAll(dir_ / "people.csv", utf16);
    TestDoc doc;
    doc.ctl.m_nImex = 1;
    ASSERT_TRUE(ConnectFile(doc.ctl, dir_ / "people.csv"));
    EXPECT_EQ(N(doc.ctl.m_strKind), "csv");
    EXPECT_FALSE(doc.ctl.m_bServer);
    EXPECT_EQ(N(CString(doc.ctl.m_pConnection->GetConnectionString())),
              " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.path() +
                  "/;Extended Properties=\"Text;HDR=YES;MaxScanRows=0;CharacterSet=Unicode;IMEX=1\"");
    // The table is named after the file with the dot replaced by #, so people.csv opens as
    // people#csv.
    ASSERT_TRUE(OpenPlain(doc.ctl, u"people#csv"));
    // Both ages, 31 and 12, are whole numbers, so the column is typed as integer; 1.5 and 2 in the
    // next file make it a double.
    EXPECT_EQ(doc.ctl.GetFieldType(1), adInteger);
    EXPECT_EQ(Column(doc.ctl, 0), "Anna|Bela");

    // UTF-8 with its mark, no header row: F1..Fn and no CharacterSet.
    vx::test::WriteAll(dir_ / "plain.CSV", "\xEF\xBB\xBFP\xC3\xA9" "cs,1.5\r\nGy\xC5\x91r,2\r\n");
    // The last argument says there is no header row, so the line with Pécs counts as a record and
    // the columns get made-up names.
    ASSERT_TRUE(ConnectFile(doc.ctl, dir_ / "plain.CSV", TRUE, FALSE));
    // The upper-case extension is still recognized as a text kind, yet m_strKind keeps its
    // spelling.
    EXPECT_EQ(N(doc.ctl.m_strKind), "CSV");
    EXPECT_EQ(N(CString(doc.ctl.m_pConnection->GetConnectionString())).find("CharacterSet"), std::string::npos);
    ASSERT_TRUE(OpenPlain(doc.ctl, u"plain#csv"));
    EXPECT_EQ(N(doc.ctl.GetFieldName(0)), "F1");
    EXPECT_EQ(doc.ctl.GetFieldType(1), adDouble);
    EXPECT_EQ(Column(doc.ctl, 0), "Pécs|Győr");

    // No mark: the ANSI code page (1250); a column of dates.
    vx::test::WriteAll(dir_ / "ansi.txt", "City,Since\r\nP\xE9" "cs,2001-02-03\r\nGy\xF5r,\r\n");
    ASSERT_TRUE(ConnectFile(doc.ctl, dir_ / "ansi.txt", TRUE));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"ansi#txt"));
    // The second record has no date, and an empty value does not turn the column into text.
    EXPECT_EQ(doc.ctl.GetFieldType(1), adDate);
    // Byte F5 is ő in code page 1250 but õ in 1252, so this value shows which page was used.
    EXPECT_EQ(Column(doc.ctl, 0), "Pécs|Győr");

    // A text file that cannot be read fails without a message.
    EXPECT_FALSE(ConnectFile(doc.ctl, dir_ / "missing.csv"));
    // Looks back over the whole test: neither the three good files nor the missing one showed a
    // message.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ConnectTest, OpeningAnotherFileClosesTheFirst)
{
    const std::string a = People("a.mdb"), b = People("b.idx");
    TestDoc doc;
    ASSERT_TRUE(ConnectFile(doc.ctl, a));
    ASSERT_TRUE(OpenPlain(doc.ctl, u"People"));
    // Keeps a handle on the first connection, since m_pConnection refers to another one after the
    // next connect and the old state could no longer be asked.
    auto first = doc.ctl.m_pConnection;
    ASSERT_TRUE(ConnectFile(doc.ctl, b, TRUE));
    EXPECT_EQ(first->GetState(), adStateClosed);
    // Connecting closes the open table as well; the new file has no table open until one is asked
    // for.
    EXPECT_FALSE(doc.ctl.m_bTableOpen);
    EXPECT_EQ(N(doc.ctl.m_strKind), "idx");
    EXPECT_TRUE(doc.ctl.IsReadOnly());
    EXPECT_TRUE(doc.ctl.CloseConnection());
    // Closing again with nothing open still succeeds, so callers need not check m_bConnected
    // first.
    EXPECT_TRUE(doc.ctl.CloseConnection());
    EXPECT_FALSE(doc.ctl.m_bConnected);
    EXPECT_TRUE(doc.ctl.m_strKind.IsEmpty());
    // Kinds outside the list fail without a message.
    EXPECT_FALSE(doc.ctl.Connect(CString(U(a)), u"a.mdb", u"dbf", TRUE, FALSE));
    // The file behind the refused call is a real mdb; the kind that was passed in decides, not the
    // extension.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ConnectTest, ServerConnectionFailureNeverShowsThePassword)
{
    TestDoc doc;
    // The last argument chooses the login: FALSE sends the user and password, TRUE, as further
    // down, puts Integrated Security=SSPI in their place.
    EXPECT_FALSE(doc.ctl.ConnectSqlServer(u"srv", u"sa", u"s3cr;et", u"Shop", FALSE));
    EXPECT_FALSE(doc.ctl.m_bConnected);
    ASSERT_EQ(Boxes().size(), 1u);
    // Searches for the part before the semicolon, so a password cut at the separator would be
    // noticed too.
    EXPECT_EQ(Boxes()[0].find("s3cr"), std::string::npos);
    // The value with a semicolon stays one value.
    EXPECT_EQ(N(CString(doc.ctl.m_pConnection->GetConnectionString())),
              "Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=\"s3cr;et\";initial Catalog=Shop");
    EXPECT_FALSE(doc.ctl.ConnectSqlServer(u"srv", u"", u"", u"Shop", TRUE));
    EXPECT_EQ(N(CString(doc.ctl.m_pConnection->GetConnectionString())),
              "Provider=SQLOLEDB;Data Source=srv;Integrated Security=SSPI;initial Catalog=Shop");
}

TEST_F(ConnectTest, CreateAndCompactDatabases)
{
    const std::string path = dir_ / "list.mdb";
    TestDoc doc;
    CStringArray names;
    CUIntArray types;
    // No columns yet, so creation is refused. It must also leave no file behind, because the next
    // create on the same path would then be refused as well.
    EXPECT_FALSE(doc.ctl.CreateDatabase(CString(U(path)), u"LabelList", names, types));
    names.Add(u"Title");
    types.Add(adVarWChar);
    ASSERT_TRUE(doc.ctl.CreateDatabase(CString(U(path)), u"LabelList", names, types));
    // An existing file is never replaced.
    EXPECT_FALSE(doc.ctl.CreateDatabase(CString(U(path)), u"LabelList", names, types));
    EXPECT_EQ(Boxes().size(), 1u);
    // A row to look for after compacting, which shows that the contents came through and not just
    // the file.
    Sql(path, "INSERT INTO LabelList (Title) VALUES ('kept');");

    // Takes the first numbered name beside list.mdb, so compacting has to leave a neighbour's file
    // alone and work under some other name.
    vx::test::WriteAll(dir_ / "list1.mdb", "other");
    ASSERT_TRUE(doc.ctl.CompactDatabase(CString(U(path))));
    EXPECT_EQ(vx::test::ReadAll(dir_ / "list1.mdb"), "other");
    // No numbered working file stays behind after success; the bad1.mdb check below asks the same
    // after a failure.
    EXPECT_FALSE(std::ifstream(dir_ / "list2.mdb").good());
    EXPECT_EQ(SqlText(path, "SELECT Title FROM LabelList"), "kept");
    // Compacting works on a path and does not leave the control connected to it.
    EXPECT_FALSE(doc.ctl.m_bConnected);
    // A file that is no database stays as it was.
    vx::test::WriteAll(dir_ / "bad.mdb", "not a database");
    EXPECT_FALSE(doc.ctl.CompactDatabase(CString(U(dir_ / "bad.mdb"))));
    EXPECT_EQ(vx::test::ReadAll(dir_ / "bad.mdb"), "not a database");
    EXPECT_FALSE(std::ifstream(dir_ / "bad1.mdb").good());
}

TEST_F(ConnectTest, JetCacheAndVersion)
{
    TestDoc doc;
    // Without a connection there is no cache to refresh, so the call fails; the same call succeeds
    // once a file is open.
    EXPECT_FALSE(doc.ctl.RefreshJetCache());
    ASSERT_TRUE(ConnectFile(doc.ctl, People()));
    EXPECT_TRUE(doc.ctl.RefreshJetCache());
    DWORD ms = 1, ls = 1;
    // Refused even though a file is connected, so callers must be ready to go without a version.
    EXPECT_FALSE(doc.ctl.GetJetVersion(ms, ls));
}

} // namespace
