/*
 * Checks CSummaryInfo, the record of title, author, dates and counts that is stored as a property
 * stream. One stream laid out by hand anchors the format: the writer must produce it exactly, the
 * reader must accept it, and damaged copies of it must be refused. Other tests cover the revision
 * counter, the edit timer, text outside the code page, storage access and dates. The fixture
 * replaces the clock with g_now and sets code page 1250, since strings are stored in the ANSI code
 * page; the date tests also switch time zone and locale.
 */
#include "docenv.h"
#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/locale.h"
#include "vx/document/summaryinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A summary stream laid out by hand: one section, the properties in the editor's order, the
// dictionary last with its single empty name.
const char* const kFixtureHex =
    "feff00000a000200e0859ff2f94f6810ab9108002b27b3d901000000e0859ff2f94f6810ab9108002b27b3d930000000"
    "7c0100001300000001000000a000000002000000a800000003000000b800000004000000c400000005000000d0000000"
    "06000000dc00000007000000e800000008000000f400000009000000000100000a0000000c0100000b00000018010000"
    "0d000000240100000c000000300100000e0000003c0100000f00000044010000100000004c0100001200000054010000"
    "0200008064010000000000006c01000002000000e20400001e000000060000004c6162656c0000001e00000001000000"
    "000000001e00000004000000416e6e001e00000001000000000000001e00000001000000000000001e00000001000000"
    "000000001e00000004000000416e6e001e00000002000000330000004000000000d2496b000000004000000000000000"
    "0000000040000000020000000000d00140000000010000000000d0010300000001000000030000000000000003000000"
    "000000001e0000000700000056656c6c69780000030000000000000001000000000000000100000000000000";

// Reads two digits per byte and stops at the terminator; a single digit left at the end is
// dropped. std::stoi throws on a pair that does not start with a hex digit.
std::vector<BYTE> FromHex(const char* hex)
{
    std::vector<BYTE> out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out.push_back(BYTE(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

// Global because the clock is installed as a plain function pointer, which cannot carry state of
// its own. Tests move time by assigning to it.
VxFileTime g_now = 0;
VxFileTime FakeClock() { return g_now; }
// File times count steps of 100 ns, so 60 seconds are 600,000,000 of them.
constexpr VxFileTime kMinute = 600000000ULL;

class L10Summary : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        vx::SetAnsiCodePage(1250);
        // Set afresh for each test, since some tests move the clock forward.
        g_now = 0x01D0000000000000ULL;
        CSummaryInfo::SetClockForTesting(&FakeClock);
    }
    // The replacement clock belongs to the class, not to one record, so it would outlast the test
    // if it were not removed.
    void TearDown() override { CSummaryInfo::SetClockForTesting(nullptr); }
};

TEST_F(L10Summary, WritesHandMadeFixtureByteForByte)
{
    // Two values can be followed into the bytes. "Label" is stored with a count of 6, which
    // includes the terminator, then padded with two zeros to a multiple of four. Three minutes are
    // 1,800,000,000 ticks, or 0x6B49D200, which appears low byte first as 00 d2 49 6b.
    CSummaryInfo info;
    info.SetTitle(u"Label");
    info.SetAuthor(u"Ann");
    info.SetLastAuthor(info.GetAuthor());
    info.SetRevisionText(u"3");
    info.SetEditTimeMinutes(u"3");
    info.SetFileTime(12, 0x01D0000000000001ULL);
    info.SetFileTime(13, 0x01D0000000000002ULL);
    info.SetPageCount(1);
    info.SetAppName(u"Vellix");
    std::vector<BYTE> bytes;
    ASSERT_TRUE(info.WriteBytes(bytes));
    EXPECT_EQ(bytes, FromHex(kFixtureHex));
}

TEST_F(L10Summary, ReadsFixtureAndWritesItBackUnchanged)
{
    const auto fixture = FromHex(kFixtureHex);
    CSummaryInfo info;
    ASSERT_TRUE(info.ReadBytes(fixture));
    EXPECT_EQ(std::u16string(info.GetTitle().GetString()), u"Label");
    EXPECT_EQ(std::u16string(info.GetAuthor().GetString()), u"Ann");
    EXPECT_EQ(std::u16string(info.GetAppName().GetString()), u"Vellix");
    EXPECT_EQ(std::u16string(info.GetRevision().GetString()), u"3");
    EXPECT_EQ(std::u16string(info.GetPageCountText().GetString()), u"1");
    EXPECT_EQ(info.GetEditTime(), 3 * kMinute);
    std::vector<BYTE> again;
    // Reading must not stamp a date or raise the revision, or the second stream would differ from
    // the first.
    ASSERT_TRUE(info.WriteBytes(again));
    EXPECT_EQ(again, fixture);
}

TEST_F(L10Summary, OtherByteOrderAndVersionStillRead)
{
    auto bytes = FromHex(kFixtureHex);
    // Only the mark is swapped; the numbers after it stay little-endian. The title still reads, so
    // the mark must not make the reader swap bytes, and version 7 must not make it refuse the
    // stream.
    bytes[0] = 0xFE;
    bytes[1] = 0xFF;
    bytes[2] = 7;
    CSummaryInfo info;
    ASSERT_TRUE(info.ReadBytes(bytes));
    EXPECT_EQ(std::u16string(info.GetTitle().GetString()), u"Label");
}

TEST_F(L10Summary, DamagedStreamsAreRefusedAndRecordKept)
{
    const auto good = FromHex(kFixtureHex);
    struct Damage {
        const char* what;
        size_t at;
        std::vector<BYTE> bytes;
        size_t cut;
    };
    // The offsets follow the layout: a 28-byte header ending in the section count at 24, a 16-byte
    // section id, the section offset at 44, and the section itself at 48. Its property count is at
    // 52 and the first property's offset at 60. The title value starts 0xA8 into the section, with
    // its type first and its character count 4 bytes later. Cutting to 27 leaves the header one
    // byte short.
    const std::vector<Damage> cases = {
        {"section count huge", 24, {0xFF, 0xFF, 0xFF, 0x7F}, 0},
        {"section offset past end", 44, {0xFF, 0xFF, 0, 0}, 0},
        {"property count huge", 52, {0xFF, 0xFF, 0xFF, 0x0F}, 0},
        {"property offset past end", 60, {0x00, 0x10, 0, 0}, 0},
        {"string count past end", 48 + 0xA8 + 4, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"truncated", 0, {}, 200},
        {"header only", 0, {}, 27},
    };
    for (const auto& c : cases) {
        auto bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + std::ptrdiff_t(c.at));
        // A cut of 0 keeps the full length, so those rows test only the overwritten bytes.
        if (c.cut)
            bad.resize(c.cut);
        CSummaryInfo info;
        // A title set beforehand shows that a refused stream leaves the earlier record whole, not
        // half replaced, and that it can still be written.
        info.SetTitle(u"kept");
        EXPECT_FALSE(info.ReadBytes(bad)) << c.what;
        EXPECT_EQ(std::u16string(info.GetTitle().GetString()), u"kept") << c.what;
        std::vector<BYTE> out;
        EXPECT_TRUE(info.WriteBytes(out)) << c.what;
    }
}

TEST_F(L10Summary, RevisionCountsSaves)
{
    // The revision is text but counts as a number: an empty one starts from 0, so ten saves give
    // 10. Text that does not begin with a digit, such as x9, also counts as 0 and becomes 1.
    CSummaryInfo info;
    for (int i = 0; i < 10; ++i)
        info.IncrementRevision();
    EXPECT_EQ(std::u16string(info.GetRevision().GetString()), u"10");
    info.SetRevisionText(u"41");
    info.IncrementRevision();
    EXPECT_EQ(std::u16string(info.GetRevision().GetString()), u"42");
    info.SetRevisionText(u"x9");
    info.IncrementRevision();
    EXPECT_EQ(std::u16string(info.GetRevision().GetString()), u"1");
}

TEST_F(L10Summary, EditTimeCountsEachStretchOnce)
{
    CSummaryInfo info;
    info.StartEditTimer(); // opened at 10:00
    // Both times are measured from the opening. The first pass adds 5 minutes and restarts the
    // timer, so the second adds only 2, for a total of 7. Counting both from the opening would
    // give 12.
    for (int minutes : {5, 7}) {
        g_now = 0x01D0000000000000ULL + VxFileTime(minutes) * kMinute;
        info.AccumulateEditTime();
        info.StartEditTimer();
    }
    EXPECT_EQ(info.GetEditTime(), 7 * kMinute);
    // The running stretch is included in the text without being accumulated first: 7 + 1.5 is 8.5
    // minutes, cut to whole minutes.
    g_now += kMinute + kMinute / 2;
    EXPECT_EQ(std::u16string(info.GetEditTimeText().GetString()), u"8 min");
}

TEST_F(L10Summary, TextOutsideCodePageStoredEmptyMirrorKept)
{
    CSummaryInfo info;
    // These characters do not exist in code page 1250. The record in memory keeps them, but the
    // stream gets an empty string, so only the copy read back loses the title.
    info.SetTitle(u"\u65E5\u672C");
    EXPECT_EQ(std::u16string(info.GetTitle().GetString()), u"\u65E5\u672C");
    std::vector<BYTE> bytes;
    ASSERT_TRUE(info.WriteBytes(bytes));
    CSummaryInfo back;
    ASSERT_TRUE(back.ReadBytes(bytes));
    EXPECT_TRUE(back.GetTitle().IsEmpty());
    // Counts and times that were not set read as 0, not as an error.
    EXPECT_TRUE(info.GetPageCountText() == u"0");
    EXPECT_EQ(info.GetFileTime(11), 0u);
}

TEST_F(L10Summary, StorageRoundTrip)
{
    vx::CompoundStorage root;
    CSummaryInfo info;
    // The accented letter exists in code page 1250, so unlike the title in the test above it
    // survives being stored.
    info.SetSubject(u"S\u00E1rga");
    ASSERT_TRUE(info.WriteToStorage(&root));
    ASSERT_NE(root.OpenStream(kSummaryStreamName), nullptr);
    CSummaryInfo back;
    ASSERT_TRUE(back.ReadFromStorage(&root));
    EXPECT_EQ(std::u16string(back.GetSubject().GetString()), u"S\u00E1rga");
    vx::CompoundStorage empty;
    // A storage without the summary stream and a null storage both count as a failed read.
    EXPECT_FALSE(back.ReadFromStorage(&empty));
    EXPECT_FALSE(back.ReadFromStorage(nullptr));
}


// ---- dates -------------------------------------------------------------------------------

class A10SummaryDates : public L10Summary {};

// Gets the expected file time through the system's calendar conversion, so the date tests do not
// check CSummaryInfo against itself. ASSERT_TRUE cannot be used here because the function returns
// a value.
VxFileTime Ticks(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD sec)
{
    SYSTEMTIME st;
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = sec;
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return VxFileTime(vx::FileTimeTicks(ft));
}

TEST_F(A10SummaryDates, DatesAreUtcFileTimesAndRoundTripByteExact)
{
    CSummaryInfo info;
    const COleDateTime created(2012, 5, 4, 9, 30, 0);
    const COleDateTime saved(2013, 12, 31, 23, 59, 58);
    const COleDateTime printed(1999, 1, 2, 3, 4, 5);
    ASSERT_TRUE(info.SetCreateDate(created));
    ASSERT_TRUE(info.SetSaveDate(saved));
    // Ids 12, 13 and 11 hold the creation, save and print times in the checks below.
    ASSERT_TRUE(info.SetPrintDate(printed));
    // The date value is taken as UTC, with no time zone in between.
    vx::ScopedTimeZone zone("Asia/Tokyo");
    EXPECT_EQ(info.GetFileTime(12), Ticks(2012, 5, 4, 9, 30, 0));
    EXPECT_EQ(info.GetFileTime(13), Ticks(2013, 12, 31, 23, 59, 58));
    EXPECT_EQ(info.GetFileTime(11), Ticks(1999, 1, 2, 3, 4, 5));

    std::vector<BYTE> bytes;
    ASSERT_TRUE(info.WriteBytes(bytes));
    // The three times sit in the stream as little-endian 64-bit file times of type 64.
    const VxFileTime want = Ticks(2012, 5, 4, 9, 30, 0);
    // The type 64 takes four bytes, and the loop adds the time low byte first. Searching for both
    // together avoids relying on where the property lies in the stream.
    std::vector<BYTE> pattern = {64, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        pattern.push_back(BYTE(want >> (8 * i)));
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()), bytes.end());

    CSummaryInfo back;
    ASSERT_TRUE(back.ReadBytes(bytes));
    COleDateTime c, sv, pr;
    ASSERT_TRUE(back.GetCreateDate(c));
    ASSERT_TRUE(back.GetSaveDate(sv));
    ASSERT_TRUE(back.GetPrintDate(pr));
    EXPECT_TRUE(c == created);
    EXPECT_TRUE(sv == saved);
    EXPECT_TRUE(pr == printed);
    EXPECT_EQ(c.GetHour(), 9);
    std::vector<BYTE> again;
    ASSERT_TRUE(back.WriteBytes(again));
    EXPECT_EQ(again, bytes);
}

TEST_F(A10SummaryDates, BadDatesLeaveTheRecordAndNeverPrintedIsEmpty)
{
    CSummaryInfo info;
    ASSERT_TRUE(info.SetCreateDate(COleDateTime(2020, 2, 29, 12, 0, 0)));
    const VxFileTime before = info.GetFileTime(12);
    COleDateTime bad;
    // The two refusals differ: this date is marked invalid, while the one below is a real date
    // earlier than 1601, where file times begin. Neither may disturb the creation date already
    // stored.
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(info.SetCreateDate(bad));
    // Before the file-time epoch: no file time can hold it.
    EXPECT_FALSE(info.SetCreateDate(COleDateTime(1500, 1, 1, 0, 0, 0)));
    EXPECT_EQ(info.GetFileTime(12), before);

    // A time that was never set makes the getter return false and its text stay empty, instead of
    // showing the first day of the file-time epoch.
    COleDateTime out(2001, 1, 1, 0, 0, 0);
    EXPECT_FALSE(info.GetPrintDate(out));
    EXPECT_TRUE(info.GetPrintDateText().IsEmpty());
    EXPECT_FALSE(info.GetSaveDate(out));
    EXPECT_TRUE(info.GetSaveDateText().IsEmpty());
}

TEST_F(A10SummaryDates, DateTextIsLocalTimeInTheUserLocale)
{
    // One date in summer and one in winter show that the offset is taken for the date itself: two
    // hours in May, one in December. Using today's offset for both would fail one of them.
    vx::ScopedTimeZone zone("Europe/Budapest");
    vx::SetUserLocale("hu_HU");
    CSummaryInfo info;
    // 09:30 UTC is 11:30 in Budapest in summer and 10:30 in winter.
    ASSERT_TRUE(info.SetCreateDate(COleDateTime(2012, 5, 4, 9, 30, 0)));
    ASSERT_TRUE(info.SetSaveDate(COleDateTime(2012, 12, 4, 9, 30, 0)));
    // The texts are built while the Hungarian locale is active and copied, so the locale can be
    // reset before any check runs. The checks look for fragments because the full date layout
    // depends on the locale data.
    const std::u16string summer(info.GetCreateDateText().GetString());
    const std::u16string winter(info.GetSaveDateText().GetString());
    vx::ResetUserLocale();
    EXPECT_NE(summer.find(u"11:30"), std::u16string::npos) << vx::ToUtf8(summer);
    EXPECT_NE(summer.find(u"2012"), std::u16string::npos) << vx::ToUtf8(summer);
    EXPECT_NE(winter.find(u"10:30"), std::u16string::npos) << vx::ToUtf8(winter);
}

} // namespace
