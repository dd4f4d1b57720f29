// Sources made to exhaust the reader: SQLite views that never end, grow without bound or
// hold huge values, and sources that are not files. Each read runs in a child process of its
// own and must end in seconds, within hundreds of MB, refused with a message naming the table.
#include "fixture.h"

#include "vx/testing/bounded.h"

#include <sys/stat.h>

namespace vx::data::test {
namespace {

// What opening the table as the editor's binding does gives: the refusal's text, or "read N".
std::string ReadTable(const std::string& path, const std::u16string& table)
{
    try {
        auto c = OpenFile(path, adModeRead | adModeShareDenyNone);
        auto rs = OpenRs(c, u"SELECT * FROM [" + table + u"]", adLockReadOnly);
        return "read " + std::to_string(rs->GetRecordCount());
    } catch (const ComError& e) {
        return vx::ToUtf8(e.Description());
    }
}

class SourceLimits : public DataTest {};

TEST_F(SourceLimits, ViewsThatExhaustTheReaderAreRefused)
{
    const std::string path = dir_ / "views.db";
    Sql(path, "CREATE TABLE t(x INTEGER);"
              "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 3000) INSERT INTO t SELECT x FROM r;"
              "CREATE VIEW endless AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r;"
              "CREATE VIEW blobs AS SELECT zeroblob(200000000) AS b FROM t LIMIT 40;"
              "CREATE VIEW texts AS SELECT replace(hex(zeroblob(10000000)), '0', 'x') AS s FROM t LIMIT 40;"
              "CREATE VIEW crossed AS SELECT a.x FROM t a, t b, t c;"
              "CREATE VIEW counted AS SELECT count(*) AS n FROM t a, t b, t c;"
              "CREATE VIEW fine AS SELECT x FROM t;");
    // The file stays small: the sizes come from SQLite's own functions.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_LT(st.st_size, 64 * 1024);
    struct Case {
        const char16_t* view;
        const char* reason;
    } cases[] = {
        {u"endless", "more than 1048576 rows"},
        {u"blobs", "larger than 64 MiB"},
        {u"texts", "MiB of values"},
        {u"crossed", "more than 1048576 rows"},
        {u"counted", "took more than 15 seconds"},
    };
    for (const Case& c : cases) {
        const auto run = vx::test::RunBounded([&] { return ReadTable(path, c.view); }, 60, 4096);
        const std::string view = vx::ToUtf8(c.view);
        ASSERT_TRUE(run.exited) << view << ": " << run.Describe();
        EXPECT_NE(run.result.find("'" + view + "'"), std::string::npos) << view << ": " << run.Describe();
        EXPECT_NE(run.result.find(c.reason), std::string::npos) << view << ": " << run.Describe();
        EXPECT_LT(run.seconds, 40) << view << ": " << run.Describe();
        EXPECT_LT(run.peakMb, 900) << view << ": " << run.Describe();
    }
    // The caps leave an ordinary view alone.
    EXPECT_EQ(ReadTable(path, u"fine"), "read 3000");
}

// A FIFO or a device named as the source is refused at once; nothing waits for a writer.
TEST_F(SourceLimits, SourcesThatAreNoFilesAreRefusedAtOnce)
{
    const std::string fifo = dir_ / "names.xlsx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir_ / "csv";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((folder + "/people.csv").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"a FIFO as a workbook",
         [&] {
             auto c = Connection::Create();
             c->PutMode(adModeRead);
             c->Open(u"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + U(fifo) +
                     u";Extended Properties=\"Excel 12.0 Xml;HDR=YES\"");
             OpenRs(c, u"SELECT * FROM [Sheet1$]", adLockReadOnly);
         }},
        {"a FIFO in a text folder", [&] { OpenRs(OpenFolder(folder), u"SELECT * FROM [people#csv]", adLockReadOnly); }},
        {"a device as a database", [&] { OpenFile("/dev/zero"); }},
    };
    for (const Case& c : cases) {
        const auto run = vx::test::RunBounded(
            [&] {
                const HRESULT hr = ErrorOf(c.open);
                return std::string(FAILED(hr) ? "refused" : "opened");
            },
            20, 4096);
        EXPECT_TRUE(run.exited) << c.what << ": " << run.Describe();
        EXPECT_EQ(run.result, "refused") << c.what << ": " << run.Describe();
        EXPECT_LT(run.seconds, 5) << c.what << ": " << run.Describe();
    }
}

} // namespace
} // namespace vx::data::test
