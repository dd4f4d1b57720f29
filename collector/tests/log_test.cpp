// The collector's log: stamped lines, cut messages, the 8-bit file.
#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/collector/log.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace vx::collector;

// Follows a message through the log: AddLog formats and stamps it, CutLogMessage bounds a message
// in UTF-16 units, LogLineBytes bounds the finished line in bytes of the ANSI code page, and
// WriteLog appends the lines to a file. The log is one object for the process, so the fixture
// clears it before and after a test; it also sets page 1250 again, because one test switches to
// 932.
SYSTEMTIME At(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms)
{
    SYSTEMTIME st;
    st.wYear = y, st.wMonth = mo, st.wDay = d, st.wHour = h, st.wMinute = mi, st.wSecond = s, st.wMilliseconds = ms;
    return st;
}

class CollectorLogTest : public ::testing::Test {
protected:
    void SetUp() override { CollectorLog::Instance().Clear(); }
    void TearDown() override
    {
        CollectorLog::Instance().Clear();
        vx::SetAnsiCodePage(1250);
    }
    vx::test::TempDir dir;
};

TEST_F(CollectorLogTest, LineCarriesTheLocalTimeWithMilliseconds)
{
    const vx::ScopedTimeZone zone("Europe/Budapest");
    // The clock is set in UTC, and Budapest is one hour ahead in early March. The 42 milliseconds
    // are padded to "042", which keeps the stamp at a fixed 25 units.
    const vx::ScopedFixedClock clock(At(2024, 3, 5, 13, 7, 9, 42)); // 14:07 in Budapest
    AddLog(u"[INFO] Start Collect (System Info)");
    AddLog(u"[WARNING] PVinfo - GetPrt err=0x%x, printer=%s", 4, u"VX-T12");
    const auto lines = CollectorLog::Instance().Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"2024-03-05 14:07:09 042, [INFO] Start Collect (System Info)\r\n");
    EXPECT_EQ(lines[1], u"2024-03-05 14:07:09 042, [WARNING] PVinfo - GetPrt err=0x4, printer=VX-T12\r\n");
}

TEST_F(CollectorLogTest, LongMessagesAreCutTo511UnitsNeverInsideACharacter)
{
    // In the last case the two halves of the character are units 510 and 511, so it just fits; in
    // the one before they would be 511 and 512, so the cut moves back to 510.
    struct Case {
        std::u16string message;
        size_t kept;
    } cases[] = {
        {std::u16string(600, u'a'), 511},
        {std::u16string(511, u'b'), 511},
        // A character beyond the BMP whose first half would be unit 511 goes whole.
        {std::u16string(510, u'c') + u"\U0001F600" + u"tail", 510},
        {std::u16string(509, u'd') + u"\U0001F600" + u"tail", 511},
    };
    for (const auto& c : cases) {
        const std::u16string cut = CutLogMessage(c.message);
        EXPECT_EQ(cut.size(), c.kept);
        EXPECT_EQ(cut, c.message.substr(0, c.kept));
    }
}

TEST_F(CollectorLogTest, ALineTooLongForTheFileIsCutAtACharacterAndKeepsItsEnd)
{
    struct Case {
        UINT page;
        std::u16string body;
        std::string expected;
    } cases[] = {
        {1250, u"short", "short\r\n"},
        {1250, std::u16string(510, u'x'), std::string(510, 'x') + "\r\n"},
        {1250, std::u16string(511, u'x'), std::string(510, 'x') + "\r\n"},
        {1250, std::u16string(700, u'\u0151'), std::string(510, '\xF5') + "\r\n"},
        // Double-byte characters: 255 of them fill 510 bytes; an odd room never splits one.
        {932, u"a" + std::u16string(300, u'\u3042'), ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(vx::SetAnsiCodePage(c.page));
        std::string expected = c.expected;
        // An empty expectation marks the double-byte case, whose bytes need the page set first.
        // The "a" and 254 pairs take 509 bytes; one more pair would need 511 where 510 are
        // allowed, so a byte stays free.
        if (expected.empty()) {
            const std::string two = vx::ToAnsi(u"\u3042");
            ASSERT_EQ(two.size(), 2u);
            expected = "a";
            for (int i = 0; i < 254; ++i)
                expected += two;
            expected += "\r\n";
        }
        EXPECT_EQ(LogLineBytes(c.body + u"\r\n"), expected) << c.body.size();
    }
}

TEST_F(CollectorLogTest, FileHoldsEveryLineInOrderAndGrowsWithEachWrite)
{
    const vx::ScopedTimeZone zone("UTC");
    const vx::ScopedFixedClock clock(At(2024, 3, 5, 14, 7, 9, 42));
    AddLog(u"[INFO] before");
    AddLog(u"[INFO] %s", std::u16string(600, u'p'));
    AddLog(u"[INFO] after \u0151");
    const std::string path = dir / "vxgather.log";
    WriteLog(path);
    const std::string stamp = "2024-03-05 14:07:09 042, ";
    // The long line is cut to fit the file: 25 bytes of stamp, 7 of "[INFO] " and 478 letters make
    // 510, then the line end follows.
    const std::string once = stamp + "[INFO] before\r\n" +
                             (stamp + "[INFO] " + std::string(510 - stamp.size() - 7, 'p')) + "\r\n" + stamp +
                             "[INFO] after \xF5\r\n";
    EXPECT_EQ(vx::test::ReadAll(path), once);
    // Writing does not empty the log, so a second write appends the same three lines again.
    WriteLog(path);
    EXPECT_EQ(vx::test::ReadAll(path), once + once);
}

TEST_F(CollectorLogTest, NothingIsWrittenThroughALinkOrForAnEmptyPath)
{
    AddLog(u"[INFO] x");
    const std::string target = dir / "elsewhere.txt";
    vx::test::WriteAll(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), (dir / "vxgather.log").c_str()), 0);
    // Following the link would add the line to elsewhere.txt; the empty path is ignored.
    WriteLog(dir / "vxgather.log");
    WriteLog("");
    EXPECT_EQ(vx::test::ReadAll(target), "keep");
}

} // namespace
