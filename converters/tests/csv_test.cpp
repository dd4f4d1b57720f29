// The CSV dialect, the table it gives and the database transfer file.
#include "lcx/csv.h"

#include "lcx_dll.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace lcxtest;
using namespace std::string_literals;
using Fields = std::vector<std::string>;

// Checks the CSV path from a single line to a finished transfer file. The first tests split lines
// and read whole texts into a CsvTable, with the dialects below choosing how line breaks and the
// end mark are treated. The next ones write such a table with WriteIndexedBody and look into the
// bytes of the index. The fixture at the end drives CnvCsvToTq3 of loaded builds and compares the
// result with a header and body put together by hand, so the sizes, offsets and checksum there
// have to agree with each other.
const lcx::CsvDialect kMain{true, true};
// With the first flag off a field ends at its first line break, and what follows up to the next
// comma is dropped.
const lcx::CsvDialect kCut{false, true};
// With the second flag off too, a line reading [Template] is an ordinary record.
const lcx::CsvDialect kNoEndMark{false, false};

lcx::CsvTable Read(const std::string& text, const lcx::CsvDialect& dialect)
{
    lcx::CsvTable t;
    lcx::ReadCsvText(text, dialect, t);
    return t;
}

TEST(LcxCsvSplit, FieldsOfOneLine)
{
    struct Case {
        std::string line;
        Fields main;  // the main code line
        Fields cut;   // the builds that cut fields at line breaks
    };
    const std::vector<Case> cases = {
        {"a,\"b \"\"c\"\" \"\"d\"\"\",e\n", {"a", "b \"c\" \"d\"", "e"}, {"a", "b \"c\" \"d\"", "e"}},
        {"x\"y\",z", {"y", "z"}, {"y", "z"}},            // a quote inside a field opens a quoted field
        {"\"a\"junk,b\n", {"a", "b"}, {"a", "b"}},        // text after the closing quote is dropped
        {"\"unclosed,b\n", {}, {}},                        // the line ends at the missing quote
        {"a,\"open\n", {"a"}, {"a"}},
        {"\n", {""}, {""}},                                // an empty line is one empty field
        {"a,b\n\n", {"a", "b\n"}, {"a", "b"}},             // only one final line feed goes
        {"\"l1\nl2\",b\n", {"l1\nl2", "b"}, {"l1", "b"}},  // a quoted field over two lines
        {"a\rb,c", {"a\rb", "c"}, {"a", "c"}},
        {",,", {"", "", ""}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        lcx::CsvTable main, cut;
        lcx::SplitCsvLine(c.line, kMain, main);
        lcx::SplitCsvLine(c.line, kCut, cut);
        EXPECT_EQ(main.Record(0), c.main) << c.line;
        EXPECT_EQ(cut.Record(0), c.cut) << c.line;
        EXPECT_EQ(main.lineCount, 1u);
    }
}

TEST(LcxCsvRead, LinesRecordsAndTheEndMark)
{
    auto t = Read("a,1\r\nb,2\r\n[Template]\r\nc,3\r\n", kMain);
    EXPECT_EQ(t.lineCount, 2u);
    EXPECT_EQ(t.Record(1), (Fields{"b", "2"}));
    // The mark has to fill its line; with ,x behind it the line is data.
    t = Read("a,1\n[Template],x\nc,3", kMain);  // a last line without a line feed is read
    ASSERT_EQ(t.lineCount, 3u);
    EXPECT_EQ(t.Record(1), (Fields{"[Template]", "x"}));
    EXPECT_EQ(t.Record(2), (Fields{"c", "3"}));
    t = Read("a,1\n[Template]\nc,3\n", kNoEndMark);
    EXPECT_EQ(t.lineCount, 3u);
    // The literal is split because a hex escape takes every hex digit after it, and c is one.
    t = Read("a,1\nb,2\x1A" "c,3\n", kMain);  // 0x1A ends the text
    EXPECT_EQ(t.lineCount, 2u);
    t = Read("k,\"one\r\ntwo\",x\r\n", kMain);
    ASSERT_EQ(t.lineCount, 1u);
    EXPECT_EQ(t.Record(0), (Fields{"k", "one\ntwo", "x"}));
    EXPECT_EQ(Read("", kMain).lineCount, 0u);
}

// The records reach the printer in the ANSI code page (1250) whatever the file was written in.
TEST(LcxCsvRead, Utf8FilesGiveTheirRecordsInTheAnsiCodePage)
{
    // One word in three encodings with one expected result. The bytes of the last row are not
    // valid UTF-8, so it shows that such a text is taken as already being in the code page.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"UTF-8 without a mark", "\"\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91\",1\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF\"\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91\",1\n"},
        {"code page 1250", "\"\xC1rv\xEDzt\xFBr\xF5\",1\n"},
    };
    for (const auto& c : cases) {
        const auto t = Read(c.text, kMain);
        ASSERT_EQ(t.lineCount, 1u) << c.what;
        EXPECT_EQ(t.Record(0), (Fields{"\xC1rv\xEDzt\xFBr\xF5", "1"})) << c.what;
    }
}

TEST(LcxCsvRead, ShortAndLongLinesKeepTheirRecords)
{
    // Another field count on one line does not move the fields of the lines after it.
    auto t = Read("a,b,c\nd\n\ne,f,g,h\ni,j,k\n", kMain);
    // The blank line counts as a record, and the field count of 3 comes from the first line, not
    // from the longest.
    ASSERT_EQ(t.lineCount, 5u);
    EXPECT_EQ(t.fieldCount, 3u);
    EXPECT_EQ(t.Field(1, 0), "d");
    // A field the line lacks reads as empty, and so does a row past the end of the table, such as
    // row 9 below.
    EXPECT_EQ(t.Field(1, 1), "");
    EXPECT_EQ(t.Field(2, 2), "");
    EXPECT_EQ(t.Field(3, 2), "g");
    EXPECT_EQ(t.Field(4, 0), "i");
    EXPECT_EQ(t.Field(4, 2), "k");
    EXPECT_EQ(t.Field(9, 0), "");
    // A line far longer than any read buffer stays one record.
    const std::string wide(20000, 'w');
    t = Read("k1," + wide + "\nk2,v\n", kMain);
    ASSERT_EQ(t.lineCount, 2u);
    EXPECT_EQ(t.Field(0, 1), wide);
    EXPECT_EQ(t.Field(1, 0), "k2");
    // The first line with a field sets the count.
    t = Read("\"open\na,b\n", kMain);
    // The quote never closes, so both line feeds belong to one line, which then yields no field at
    // all.
    EXPECT_EQ(t.fieldCount, 0u) << "an unclosed quote swallows the rest as one line";
    t = Read("\"x\nx\"\"y,z\n", kMain);
    EXPECT_EQ(t.lineCount, 1u);
}

TEST(LcxCsvBody, RecordLimitAndIndex)
{
    std::string text;
    for (int i = 0; i < 70000; ++i)
        text += "k" + std::to_string(i) + "\n";
    const lcx::ModelInfo& m = *lcx::FindModel("LcxVX740C");
    lcx::Library lib(m);
    const auto table = Read(text, kMain);
    EXPECT_EQ(table.lineCount, 70000u);
    EXPECT_EQ(table.RecordCount(), 65000u) << "lines past what a body can hold are only counted";
    lcx::Tq3File file(m);
    lcx::WriteIndexedBody(lib, table, file, false);
    const std::string& d = file.Data();
    auto word = [&](size_t at) { return unsigned(std::uint8_t(d[at]) | std::uint8_t(d[at + 1]) << 8); };
    // The body starts at 64, after the header: code page at 64, record count at 66, field count at
    // 68 and the length of the index at 72.
    EXPECT_EQ(word(66), 65000u);
    EXPECT_EQ(word(68), 1u);
    // The length needs both words: the digits of the 65000 keys add up to 313890 and 8 more bytes
    // per key make 833890, far past 16 bits.
    const std::uint32_t x = word(72) | word(74) << 16;
    // Keys k0 ... k64999 with their 7 bytes of tab, offset and end mark.
    size_t keys = 0;
    for (int i = 0; i < 65000; ++i)
        keys += 1 + std::to_string(i).size() + 7;
    EXPECT_EQ(x, keys);
}

TEST(LcxCsvBody, TheIndexKeepsTheBuildsByteOrder)
{
    using namespace std::string_literals;
    for (bool big : {false, true}) {
        lcx::ModelInfo m = *lcx::FindModel("LcxVX740C");
        m.bigEndianBody = big;
        lcx::Library lib(m);
        const auto table = Read("ab,1\ncd,2\n", kMain);
        lcx::Tq3File file(m);
        lcx::WriteIndexedBody(lib, table, file, false);
        // The same body through the file's own writers of numbers.
        lcx::Tq3File expected(m);
        expected.WriteHeaderPlaceholder();
        expected.Put16(std::uint16_t(lib.AnsiCodePage()));
        expected.Put16(2);
        expected.Put32(2);
        expected.Put32(2 * (2 + 7));
        // The second record starts at 6, after the four bytes of ab, tab and 1 and the two of the
        // end mark.
        for (const auto& [key, offset] : {std::pair<std::string, std::uint32_t>{"ab", 0}, {"cd", 6}}) {
            expected.PutBytes(key);
            expected.Put8(0x09);
            expected.Put32(offset);
            expected.Put8(0x0E);
            expected.Put8(0xF0);
        }
        expected.PutBytes("ab\t1\x0E\xF0" "cd\t2\x0E\xF0"s);
        EXPECT_EQ(file.Data(), expected.Data()) << big;
    }
}

constexpr std::int64_t kSourceTime = 1700000000;
constexpr std::int64_t kNowUtc = 1709294400;       // 2024-03-01 12:00:00 UTC
constexpr std::int64_t kNowBudapest = 1709298000;  // the same instant as local time there

class LcxCsvConvert : public ::testing::Test {
protected:
    // Writes the file first and sets its times afterwards, since writing would move the
    // modification time that Header expects.
    std::string Source(const std::string& name, const std::string& text)
    {
        const std::string path = dir / name;
        vx::test::WriteAll(path, text);
        timespec t[2] = {{kSourceTime, 0}, {kSourceTime, 0}};
        utimensat(AT_FDCWD, path.c_str(), t, 0);
        return path;
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
    // Builds the 64 expected header bytes. The resize calls fill the gaps with zeros up to the
    // fixed positions: checksum at 14, body length at 16, source time at 20 and title at 32. The
    // body has to be complete, padding included, before it is passed in, because its length and
    // byte sum are taken here.
    static Bytes Header(unsigned id, const Bytes& body, const std::string& title)
    {
        Bytes h = {0x90, 0x40, std::uint8_t(id), std::uint8_t(id >> 8), 0x30, 0x00};
        Le16(h, 0x200);
        h.resize(14);
        unsigned sum = 0;
        for (auto b : body)
            sum += b;
        Le16(h, sum & 0xFFFF);
        Le32(h, std::uint32_t(body.size()));
        const auto t = std::uint64_t(Ticks(kSourceTime));
        Le32(h, std::uint32_t(t));
        Le32(h, std::uint32_t(t >> 32));
        h.resize(32);
        Append(h, title);
        h.resize(64);
        return h;
    }
    vx::test::TempDir dir;
};

TEST_F(LcxCsvConvert, DatabaseFileIsByteExact)
{
    FreshDll d("LcxZN70");
    ASSERT_NE(d.handle, nullptr);
    ASSERT_EQ(d.LcxSetAnsiCodePage(1252), 1);
    ASSERT_EQ(d.LcxSetTimeZone("Europe/Budapest"), 1);
    // The clock is given in UTC; the body below holds it as Budapest time, one hour later, while
    // the header keeps the source's time without such a shift.
    d.LcxSetClock(Ticks(kNowUtc));
    d.Initialize("3135");
    // The s suffix at the end keeps the zero byte, which would cut a plain C string short.
    const std::string src = Source("Parts list.2024.csv",
                                   "k1,\"a \"\"q\"\" b\",x\r\n"
                                   "k2,y\r\n"
                                   "\r\n"
                                   "\"k\n4\",z,w\r\n"
                                   "c\rr,\0,n\r\n"
                                   "[Template]\r\nDatabaseFile=x.csv\r\n"s);
    const std::string dst = dir / "db.tq3";
    ASSERT_EQ(d.CnvCsvToTq3(src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(d.TcGetLastError(), 0);

    Bytes body;
    Le16(body, 1252);
    Le16(body, 5);
    Le32(body, 3);
    const auto now = std::uint64_t(Ticks(kNowBudapest));
    Le32(body, std::uint32_t(now));
    Le32(body, std::uint32_t(now >> 32));
    // Length of the index: each key plus 7 bytes, for keys of 2, 2, 0, 1 and 1 bytes, 41 in all.
    Le32(body, 9 + 9 + 7 + 8 + 8);
    auto entry = [&](const std::string& key, std::uint32_t offset) {
        Append(body, key);
        body.push_back(0x09);
        Le32(body, offset);
        Append(body, "\x0E\xF0");
    };
    // Offsets count from the first record. That of k1 has 12 bytes and the end mark, so k2 starts
    // at 14, the blank record 7 later at 21 and the next one 4 later at 25.
    entry("k1", 0);
    entry("k2", 14);
    entry("", 21);
    entry("k", 25);      // the key stops at its line feed
    entry("c", 34);      // ... and at a carriage return
    Append(body, "k1\ta \"q\" b\tx\x0E\xF0");
    Append(body, "k2\ty\t\x0E\xF0");  // the short line gets an empty field
    Append(body, "\t\t\x0E\xF0");
    Append(body, "k\n4\tz\tw\x0E\xF0");
    Append(body, "c\nr\t\tn\x0E\xF0");  // first carriage return made a line feed; the zero byte ends its field
    ASSERT_EQ(body.size() % 2, 1u);
    body.push_back(0);
    // The title is the file name up to its first dot, not its last.
    Bytes expected = Header(0x3135, body, "Parts list");
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(ToBytes(vx::test::ReadAll(dst)), expected);
}

TEST_F(LcxCsvConvert, BodyWithoutTimeAndPadding)
{
    FreshDll d("LcxVX740C");
    ASSERT_NE(d.handle, nullptr);
    d.Initialize("6230");
    const std::string dst = dir / "o.tq3";
    ASSERT_EQ(d.CnvCsvToTq3(Source("a.csv", "k,v\n").c_str(), dst.c_str()), 1);
    Bytes body;
    Le16(body, 1250);  // the library's page by default
    Le16(body, 1);
    Le32(body, 2);
    Le32(body, 8);
    Append(body, "k\x09");
    Le32(body, 0);
    Append(body, "\x0E\xF0k\tv\x0E\xF0");
    body.push_back(0);  // to an even length
    Bytes expected = Header(0x6230, body, "a");
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(ToBytes(vx::test::ReadAll(dst)), expected);

    // Length before padding 512: two zero bytes; 513: one. 64 + 20 + 2 * key + value bytes.
    FreshDll zn("LcxZN70");
    ASSERT_NE(zn.handle, nullptr);
    const std::string key(200, 'k');
    // The file has 494 bytes plus the value: 64 of header, 20 fixed, 207 of index and 203 of
    // record. So 18 gives 512, which grows by two although it is even, and 20 gives 514, which
    // stays.
    for (auto [value, total] : {std::pair{18, 514}, std::pair{19, 514}, std::pair{20, 514}}) {
        ASSERT_EQ(zn.CnvCsvToTq3(Source("p.csv", key + "," + std::string(size_t(value), 'v')).c_str(), dst.c_str()), 1);
        EXPECT_EQ(vx::test::ReadAll(dst).size(), size_t(total)) << value;
    }
}

TEST_F(LcxCsvConvert, BuildsWithoutDatabaseConversion)
{
    struct Row {
        const char* build;
        int result, error;
    };
    // A result of 1 does not prove that a file was written: the first five builds report success
    // and leave none. LcxWB33T returns 0 with the error at 0, so the error alone does not tell
    // either.
    const std::vector<Row> rows = {
        {"LcxWB28N", 1, 0}, {"LcxWB64N", 1, 0}, {"LcxWB62", 1, 0}, {"LcxHX48", 1, 0}, {"LcxHX43B", 1, 0},
        {"LcxWB33T", 0, 0}, {"LcxHX41", 0, 14},
    };
    const std::string src = Source("s.csv", "a,b\n");
    const std::string dst = dir / "none.tq3";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.build);
        Dll* d = Load(r.build);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->CnvCsvToTq3(src.c_str(), dst.c_str()), r.result);
        EXPECT_EQ(d->TcGetLastError(), r.error);
        EXPECT_FALSE(Exists(dst));
    }
}

TEST_F(LcxCsvConvert, FailureKeepsTheOldDestination)
{
    Dll* d = Load("LcxZN70");
    ASSERT_NE(d, nullptr);
    const std::string dst = dir / "keep.tq3";
    vx::test::WriteAll(dst, "old");
    EXPECT_EQ(d->CnvCsvToTq3((dir / "missing.csv").c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 1);
    EXPECT_EQ(vx::test::ReadAll(dst), "old");
    EXPECT_EQ(d->CnvCsvToTq3(nullptr, dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 1);
    EXPECT_EQ(d->CnvCsvToTq3(Source("ok.csv", "a\n").c_str(), (dir / "no/dir/x.tq3").c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 6);
    EXPECT_EQ(d->CnvCsvToTq3(Source("ok2.csv", "a\n").c_str(), dst.c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
}

} // namespace
