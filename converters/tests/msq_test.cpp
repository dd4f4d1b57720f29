// msq message files to message transfer files, through the exported interface.
#include "lcx_dll.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using namespace lcxtest;

constexpr std::int64_t kSourceTime = 1700000000;  // 2023-11-14 22:13:20 UTC

// Call it after the file's last write, which would reset the time. A failed assertion returns from
// this function only, so the calling test goes on and is marked as failed.
void SetWriteTime(const std::string& path, std::int64_t unixSeconds)
{
    timespec t[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The body's words at a record's print or display block.
std::vector<unsigned> Words(const Bytes& file, size_t at, size_t n)
{
    std::vector<unsigned> w;
    // Words are stored low byte first. The range is not checked, so the caller must first know
    // that the file is long enough.
    for (size_t i = 0; i < n; ++i)
        w.push_back(file[at + 2 * i] | file[at + 2 * i + 1] << 8);
    return w;
}
constexpr size_t kBody = 64;
// The body opens with a two-byte message count, then come ten records of 164 bytes: a flag, the
// print length, 64 print codes, the display length and 15 display codes, two bytes each. Messages
// count from 1: record 1 starts at 66 and record 2 at 230. Number 11 would give 1706, the file's
// end.
size_t RecordAt(int k) { return kBody + 2 + 164 * size_t(k - 1); }

class LcxMsq : public ::testing::Test {
protected:
    // Converts text as an msq file named name; the file's bytes, or empty when it failed.
    Bytes Convert(Dll& d, const std::string& text, std::string name = "")
    {
        // A new name each time: the INI cache knows a file by its identity and write time.
        if (name.empty())
            name = "m" + std::to_string(++serial) + ".msq";
        const std::string src = dir / name;
        vx::test::WriteAll(src, text);
        SetWriteTime(src, kSourceTime);
        const std::string dst = dir / "out.tq3";
        // With the old output gone, a file found after the call was made by this call.
        std::remove(dst.c_str());
        result = d.CnvMsqToTq3(src.c_str(), dst.c_str());
        // Read at once, since the next conversion on the same library sets it again.
        error = d.TcGetLastError();
        return Exists(dst) ? ToBytes(vx::test::ReadAll(dst)) : Bytes{};
    }
    vx::test::TempDir dir;
    // Both start at -1, which is neither success nor failure, so a test that never converted
    // cannot pass by chance.
    int result = -1;
    int error = -1;
    int serial = 0;
};

TEST_F(LcxMsq, WholeFileIsByteExact)
{
    FreshDll d("LcxZN70");
    ASSERT_NE(d.handle, nullptr);
    d.Initialize("3135");
    const Bytes file = Convert(d,
                               "[Message]\r\nPrinterID=3135\r\n"
                               "[MsgData1]\r\nSelected=2\r\nPrintMsg=AB\r\nDispMsg=\"Hi\"\r\n",
                               "Greeting.v1.msq");
    ASSERT_EQ(result, 1);
    EXPECT_EQ(error, 0);

    Bytes body;
    Le16(body, 10);
    Le16(body, 1);  // "Selected" 2 is written as 1
    // Lengths count bytes, not characters: two codes of two bytes each.
    Le16(body, 4);
    Le16(body, 0x1441);
    Le16(body, 0x1442);
    // Unused places stay in the file as zeros: 62 of the 64 print codes here and 13 of the 15
    // display codes below.
    body.resize(body.size() + 62 * 2);
    Le16(body, 4);
    Le16(body, 'H');
    Le16(body, 'i');
    body.resize(body.size() + 13 * 2);
    // The nine messages the text does not mention still take a full record each, which makes 2 +
    // 10 * 164 = 1642.
    body.resize(body.size() + 9 * 164);
    ASSERT_EQ(body.size(), 1642u);

    Bytes expected = {0x90, 0x40, 0x35, 0x31, 0x30, 0x00};
    Le16(expected, 0x900);
    expected.resize(14);
    // The header's sum adds single bytes, so a code such as 0x1441 counts as 0x41 and 0x14.
    Le16(expected, 367);  // 10 + 1 + 4 + 0x41 + 0x14 + 0x42 + 0x14 + 4 + 'H' + 'i'
    Le32(expected, 1642);
    const std::uint64_t t = std::uint64_t(Ticks(kSourceTime));
    Le32(expected, std::uint32_t(t));
    Le32(expected, std::uint32_t(t >> 32));
    expected.resize(32);
    // The title ends at the first dot, so .v1 is dropped along with the extension.
    Append(expected, "Greeting");
    expected.resize(64);
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(file, expected);
}

TEST_F(LcxMsq, LimitsAndMissingSections)
{
    FreshDll d("LcxZN70");
    ASSERT_NE(d.handle, nullptr);
    d.Initialize("3135");
    const std::string seventy(70, 'x');
    const Bytes file = Convert(d, "[Message]\nPrinterID=3135\n[MsgData1]\nSelected=abc\nPrintMsg=" + seventy +
                                      "\nDispMsg=0123456789ABCDEFGH\n[MsgData3]\nSelected=-1\n");
    ASSERT_EQ(result, 1);
    ASSERT_EQ(file.size(), 64u + 1642u);
    // Message 1's flag reads abc, which is no number and counts as 0, while -1 in message 3 is not
    // zero and is stored as 1.
    const size_t r1 = RecordAt(1);
    EXPECT_EQ(Words(file, r1, 2), (std::vector<unsigned>{0, 128}));
    // The codes start 4 bytes into the record, so the 64th lies 126 bytes further on. Of the 70
    // letters given, 64 are kept, hence the length of 128.
    EXPECT_EQ(Words(file, r1 + 4 + 126, 1)[0], 0x1478u) << "the 64th code is kept";
    EXPECT_EQ(Words(file, r1 + 132, 1)[0], 30u) << "display text cut at 15 codes";
    EXPECT_EQ(Words(file, r1 + 134 + 28, 1)[0], unsigned('E'));
    // Message 2 is missing: 164 zero bytes; message 3 only has a selected flag.
    EXPECT_EQ(Bytes(file.begin() + RecordAt(2), file.begin() + RecordAt(3)), Bytes(164, 0));
    EXPECT_EQ(Words(file, RecordAt(3), 2), (std::vector<unsigned>{1, 0}));
    EXPECT_EQ(Bytes(file.begin() + RecordAt(4), file.end()), Bytes(7 * 164, 0));
}

TEST_F(LcxMsq, JapaneseText)
{
    FreshDll d("LcxZN70");
    ASSERT_NE(d.handle, nullptr);
    // The page must be set before the QueryInfo call below, which is what makes the library take
    // it over for text.
    ASSERT_EQ(d.LcxSetAnsiCodePage(932), 1);
    d.Initialize("3135");
    ASSERT_EQ(d.QueryInfo(6, '1', 0), 1);
    // Display: fourteen kana of one cell, then ga, which needs two cells: only its first is kept.
    std::string disp;
    for (int i = 0; i < 14; ++i)
        disp += "\x82\xA0";  // a
    disp += "\x82\xAA";      // ga
    // The literal is split after \xA0 because a hexadecimal escape would otherwise take in the A
    // that follows.
    const Bytes file = Convert(d, "[Message]\nPrinterID=3135\n[MsgData1]\nPrintMsg=\x82\xA0" "A\xB1\n"
                                  "DispMsg=" + disp + "\n[MsgData2]\nDispMsg=\x82\xAA\x82\xAA\n");
    ASSERT_EQ(result, 1);
    // Three characters give three codes, 6 bytes, though the first one takes two bytes in the
    // source.
    EXPECT_EQ(Words(file, RecordAt(1) + 2, 4), (std::vector<unsigned>{6, 0x2422, 0x1041, 0x1151}));
    const auto display = Words(file, RecordAt(1) + 132, 16);
    // Fourteen single cells and one of the two for ga fill the 15 places, 30 bytes. Where there is
    // room, as in message 2, each ga becomes 0xB6 and 0xDE.
    EXPECT_EQ(display[0], 30u);
    EXPECT_EQ(display[1], 0xB1u);
    EXPECT_EQ(display[15], 0xB6u);
    EXPECT_EQ(Words(file, RecordAt(2) + 132, 5), (std::vector<unsigned>{8, 0xB6, 0xDE, 0xB6, 0xDE}));
}

TEST_F(LcxMsq, TextModePerBuild)
{
    // 'A' and an e with acute: the builds' starting text modes and code-page rows.
    struct Row {
        const char* build;
        const char* code;
        int language;  // 0: no QueryInfo type 6 call
        unsigned a, e;
    };
    // The first two rows differ only in the QueryInfo call, and the accented letter changes from
    // 0x1629 to 0x1829: the page takes effect with that call and not when the library is loaded.
    const std::vector<Row> rows = {
        {"LcxZN70", "3135", 0, 0x1441, 0x1629},      // code page 0 before the first call
        {"LcxZN70", "3135", '0', 0x1441, 0x1829},    // records the library's page, 1250
        {"LcxWB62", "5030", 0, 0x1041, 0x122A},      // starts in double-byte mode
        {"LcxHX48", "3432", '0', 0x1441, 0x1B29},    // always the 1252 rows
        {"LcxWB33T", "5130", 0, 0x1441, 0x1B29},
        {"LcxWB33T", "5130", '1', 0x1041, 0x122A},   // its language value picks the mode per body
        {"LcxVX740C", "6230", '2', 0x1041, 0x2121},  // simplified Chinese
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.build) + " " + std::to_string(r.language));
        // The language chosen through QueryInfo stays in the library, so a shared handle would
        // pass one row's mode on to the next.
        FreshDll d(r.build);
        ASSERT_NE(d.handle, nullptr);
        d.Initialize(r.code);
        if (r.language)
            d.QueryInfo(6, r.language, 0);
        const Bytes file = Convert(d, std::string("[Message]\nPrinterID=") + r.code + "\n[MsgData1]\nPrintMsg=A\xE9\n");
        ASSERT_EQ(result, 1);
        // The offset of 4 skips the flag and the print length.
        EXPECT_EQ(Words(file, RecordAt(1) + 4, 2), (std::vector<unsigned>{r.a, r.e}));
    }
}

TEST_F(LcxMsq, HeaderIdentityPerBuild)
{
    struct Row {
        const char* build;
        const char* code;
        std::uint8_t id0, id1, byte4;
    };
    // The two identity bytes are the code's halves read as hexadecimal and swapped: 3235 becomes
    // 35 32. The fifth byte is not part of the code and depends on the build.
    const std::vector<Row> rows = {
        {"LcxZN75N", "3235", 0x35, 0x32, 0x30}, {"LcxWB28N", "3334", 0x34, 0x33, 0x30},
        {"LcxWB64N", "3434", 0x34, 0x34, 0x30}, {"LcxVX740C", "6230", 0x30, 0x62, 0x30},
        {"LcxVX750CN", "6130", 0x30, 0x61, 0x30}, {"LcxWB62", "5030", 0x30, 0x50, 0x30},
        {"LcxHX48", "3432", 0x32, 0x34, 0x31}, {"LcxHX43B", "3532", 0x32, 0x35, 0x31},
        {"LcxWB33T", "5130", 0x30, 0x51, 0x00},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.build);
        Dll* d = Load(r.build);
        ASSERT_NE(d, nullptr);
        const Bytes file = Convert(*d, std::string("[Message]\nPrinterID=") + r.code + "\n");
        ASSERT_EQ(result, 1);
        ASSERT_EQ(file.size(), 64u + 1642u);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x90, 0x40, r.id0, r.id1, r.byte4, 0, 0x00, 0x09}));
        // Another build's code is refused.
        Convert(*d, "[Message]\nPrinterID=3136\n");
        // The refusal comes from the PrinterID in the file, so each build takes only messages
        // written for it.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, 11);
    }
}

TEST_F(LcxMsq, FailuresLeaveNoOutput)
{
    Dll* d = Load("LcxZN70");
    ASSERT_NE(d, nullptr);
    const std::string dst = dir / "keep.tq3";
    // Known content in the destination shows that a refused source is noticed before the output is
    // opened for writing.
    vx::test::WriteAll(dst, "old");
    vx::test::WriteAll(dir / "bad.msq", "[Message]\nPrinterID=3136\n");
    EXPECT_EQ(d->CnvMsqToTq3((dir / "bad.msq").c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 11);
    // A source that does not exist reads as one without a PrinterID, so it gives the same error as
    // a wrong code.
    EXPECT_EQ(d->CnvMsqToTq3((dir / "none.msq").c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 11) << "a missing PrinterID";
    EXPECT_EQ(vx::test::ReadAll(dst), "old");
    // The destination folder does not exist.
    vx::test::WriteAll(dir / "good.msq", "[Message]\nPrinterID=3135\n");
    // Here the source is good and only the output cannot be created, which has its own error, 6.
    EXPECT_EQ(d->CnvMsqToTq3((dir / "good.msq").c_str(), (dir / "no/such/out.tq3").c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 6);
    // A good conversion replaces the old file.
    EXPECT_EQ(d->CnvMsqToTq3((dir / "good.msq").c_str(), dst.c_str()), 1);
    EXPECT_EQ(vx::test::ReadAll(dst).size(), 1706u);
}

} // namespace

namespace {

TEST(LcxMsqPaths, RelativeSourceIsReadFromTheWorkingFolder)
{
    vx::test::TempDir dir;
    lcxtest::Dll* d = lcxtest::Load("LcxZN70");
    ASSERT_NE(d, nullptr);
    vx::test::WriteAll(dir / "rel.msq", "[Message]\nPrinterID=3135\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working folder belongs to the whole process. Both results are stored and checked only
    // after the return to the old folder, so a failed check cannot leave later tests in a folder
    // that is about to be deleted.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const int r = d->CnvMsqToTq3("rel.msq", "rel.tq3");
    const int e = d->TcGetLastError();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(e, 0);
    // Read by its full path, which shows that the relative output name was also taken from the
    // working folder.
    EXPECT_EQ(vx::test::ReadAll(dir / "rel.tq3").size(), 1706u);
}

} // namespace
