/*
 * Checks the date and time layer by moving known instants between FILETIME ticks, SYSTEMTIME
 * fields, OLE day numbers, COleDateTime and formatted text. Most comparisons go through Show, so
 * one string check covers all fields and a failure prints both dates. The clock and the time zone
 * are shared settings seen by all threads; a test that replaces them uses a scoped object or
 * resets them before it ends. Failure paths matter as much as results: many tests preset the
 * output and check that a refused conversion left it alone.
 */
#include "vx/base/datetime.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The values are stored unchecked, so tests can build dates that do not exist, such as month 13 or
// hour 24. The weekday is not assigned here; a test that compares it fills in the expected value
// separately.
SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME st;
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    st.wMilliseconds = WORD(ms);
    return st;
}

// Prints all eight fields, so equal strings mean equal structures. Even with five digits in each
// WORD the text takes 50 characters and the NUL, which fits the 64 of the buffer.
std::string Show(const SYSTEMTIME& st)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow%u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return buf;
}

// Builds the expected text for a comparison with the other overload; here the weekday has to be
// given, as it is part of the string.
std::string Show(int y, int mo, int d, int h, int mi, int s, int ms, int dow)
{
    SYSTEMTIME st = Make(y, mo, d, h, mi, s, ms);
    st.wDayOfWeek = WORD(dow);
    return Show(st);
}

// Meant for dates that convert. The check is EXPECT_TRUE because the ASSERT macros return without
// a value and so cannot be used in a function that returns one.
FILETIME Ft(const SYSTEMTIME& st)
{
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft)) << Show(st);
    return ft;
}

// A refused conversion becomes the text "<fail>", so success and failure can both be checked with
// one string comparison.
std::string ShowTicks(std::int64_t ticks)
{
    SYSTEMTIME st;
    const FILETIME ft = vx::FileTimeFromTicks(ticks);
    return FileTimeToSystemTime(&ft, &st) ? Show(st) : "<fail>";
}

// ---- FILETIME and SYSTEMTIME ----

TEST(DateFileTime, KnownValuesBothWays)
{
    // Ticks are 100 ns steps from 1601-01-01 UTC. For 1970 that is 134774 days * 86400 s *
    // 10000000 = 116444736000000000.
    struct Case {
        std::int64_t ticks;
        SYSTEMTIME st;
        // Counted from Sunday = 0, as in SYSTEMTIME: 1970-01-01 was a Thursday, hence 4.
        int dayOfWeek;
    } cases[] = {
        {0, Make(1601, 1, 1), 1},
        {116444736000000000, Make(1970, 1, 1), 4},
        {125911584000000000, Make(2000, 1, 1), 6},
        {125962560000000000 + 123 * 10000, Make(2000, 2, 29, 0, 0, 0, 123), 2},
        {0x7FFFFFFFFFFFFFFF, Make(30828, 9, 14, 2, 48, 5, 477), 4}, // the last FILETIME
    };
    for (const auto& c : cases) {
        // The two directions have different limits: SystemTimeToFileTime stops after year 30827,
        // while the largest tick count still converts to a day in 30828. That last row is
        // therefore checked from ticks to fields only.
        if (c.st.wYear <= 30827) {
            FILETIME ft;
            ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << Show(c.st);
            EXPECT_EQ(vx::FileTimeTicks(ft), c.ticks) << Show(c.st);
        }
        // Takes the date from the row and adds the weekday, which the conversion from ticks has to
        // work out by itself.
        SYSTEMTIME expected = c.st;
        expected.wDayOfWeek = WORD(c.dayOfWeek);
        EXPECT_EQ(ShowTicks(c.ticks), Show(expected));
    }
    // Sub-millisecond ticks are dropped, not rounded.
    EXPECT_EQ(ShowTicks(116444736000000000 + 9999), Show(1970, 1, 1, 0, 0, 0, 0, 4));
    // A negative tick count has the top bit of the high word set, and the conversion refuses it.
    EXPECT_EQ(ShowTicks(-1), "<fail>");
}

// Each refused row breaks a single rule, so a failure points at the check concerned. The leap rows
// cover the century rule: 1900 and 2100 divide by 100 but not by 400 and have no 29 February,
// while 2000 has one. 1601 and 30827 are the first and last years accepted.
TEST(DateFileTime, SystemTimeFieldsAreChecked)
{
    struct Case {
        SYSTEMTIME st;
        bool valid;
    } cases[] = {
        {Make(2000, 2, 29), true},  {Make(2024, 2, 29), true},   {Make(1900, 2, 29), false},
        {Make(2100, 2, 29), false}, {Make(2023, 2, 29), false},  {Make(2023, 4, 31), false},
        {Make(2023, 12, 31, 23, 59, 59, 999), true},             {Make(2023, 0, 1), false},
        {Make(2023, 13, 1), false}, {Make(2023, 1, 0), false},   {Make(2023, 1, 32), false},
        {Make(2023, 1, 1, 24), false}, {Make(2023, 1, 1, 0, 60), false}, {Make(2023, 1, 1, 0, 0, 60), false},
        {Make(2023, 1, 1, 0, 0, 0, 1000), false}, {Make(1601, 1, 1), true}, {Make(1600, 12, 31), false},
        {Make(30827, 12, 31, 23, 59, 59, 999), true}, {Make(30828, 1, 1), false},
    };
    for (const auto& c : cases) {
        // Recognisable values in both words show that a refused conversion does not write to its
        // output.
        FILETIME ft{0x1234, 0x5678};
        EXPECT_EQ(SystemTimeToFileTime(&c.st, &ft) != 0, c.valid) << Show(c.st);
        if (!c.valid) {
            EXPECT_EQ(ft.dwLowDateTime, 0x1234u);
            EXPECT_EQ(ft.dwHighDateTime, 0x5678u);
        }
    }
    SYSTEMTIME withDay = Make(2000, 1, 1);
    withDay.wDayOfWeek = 3; // wrong, and ignored
    EXPECT_EQ(vx::FileTimeTicks(Ft(withDay)), 125911584000000000);
}

// The high word decides first, and without a sign. Read as a signed number, high would be negative
// and sort before lowWordOnly; read as unsigned, 0x80000000 in the high word outweighs a full low
// word.
TEST(DateFileTime, CompareIsUnsignedAndThreeWay)
{
    const FILETIME a = vx::FileTimeFromTicks(5), b = vx::FileTimeFromTicks(6);
    const FILETIME high{0, 0x80000000u}, lowWordOnly{0xFFFFFFFFu, 0};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
    EXPECT_EQ(CompareFileTime(&lowWordOnly, &high), -1);
}

// ---- clock ----

TEST(DateClock, FixedClockFeedsEveryNow)
{
    // Budapest is two hours ahead of UTC in July, so the fixed 10:30 must appear as 12:30 in
    // GetLocalTime and GetCurrentTime but stay 10:30 in the two UTC calls.
    const vx::ScopedTimeZone zone("Europe/Budapest");
    const vx::ScopedFixedClock clock(Make(2024, 7, 1, 10, 30, 15, 250));
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    EXPECT_EQ(ShowTicks(vx::FileTimeTicks(ft)), Show(2024, 7, 1, 10, 30, 15, 250, 1));
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(Show(st), Show(2024, 7, 1, 10, 30, 15, 250, 1));
    GetLocalTime(&st);
    EXPECT_EQ(Show(st), Show(2024, 7, 1, 12, 30, 15, 250, 1));
    const COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(now.GetHour(), 12);
    EXPECT_EQ(now.GetSecond(), 15);
}

// Leaving the inner scope has to bring back the outer fixed time, not the real clock. The last
// part installs a clock function directly and then returns to real time.
TEST(DateClock, ScopesNestAndRestore)
{
    SYSTEMTIME st;
    {
        const vx::ScopedFixedClock outer(Make(2001, 1, 1));
        {
            const vx::ScopedFixedClock inner(Make(2002, 2, 2));
            GetSystemTime(&st);
            EXPECT_EQ(st.wYear, 2002);
        }
        GetSystemTime(&st);
        EXPECT_EQ(st.wYear, 2001);
    }
    // A date that cannot be converted is refused in the constructor, so no scope object comes into
    // being.
    EXPECT_THROW(vx::ScopedFixedClock(Make(2023, 2, 29)), std::invalid_argument);

    std::int64_t ticks = 116444736000000000;
    // Each call moves the time on by one second, so the results also count the calls: the first
    // GetSystemTime shows second 1 and the next shows second 2, which means one clock call for
    // each read.
    vx::SetClock([&ticks] { return vx::FileTimeFromTicks(ticks += 10000000); });
    GetSystemTime(&st);
    EXPECT_EQ(Show(st), Show(1970, 1, 1, 0, 0, 1, 0, 4));
    GetSystemTime(&st);
    EXPECT_EQ(st.wSecond, 2);
    // Has to run before the test ends, because the installed function refers to the local variable
    // ticks.
    vx::ResetClock();

    // Back on the real clock.
    const std::int64_t before = std::time(nullptr);
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const std::int64_t after = std::time(nullptr);
    // The file time is read between two calls of time(), so the check holds even if a second
    // passes in the middle.
    EXPECT_GE(vx::UnixFromFileTime(ft), before);
    EXPECT_LE(vx::UnixFromFileTime(ft), after);
}

// Four threads read local time while this one swaps the clock and the zone 500 times. Noon UTC is
// 13 h in Budapest in January, 14 h there in July and 21 h in Tokyo in both months, so any other
// month or hour means a thread saw a half-changed setting.
TEST(DateClock, WorkersReadWhileTheClockAndZoneChange)
{
    const FILETIME a = Ft(Make(2024, 1, 1, 12, 0)), b = Ft(Make(2024, 7, 1, 12, 0));
    std::atomic<bool> stop{false};
    // The threads only count mismatches; the check itself is made once, in the main thread, after
    // they have ended.
    std::atomic<int> wrong{0};
    // The clock and the zone are set before the first thread starts. Otherwise an early read would
    // see the real time and be counted as wrong.
    vx::SetClock([a] { return a; });
    vx::SetTimeZone("Europe/Budapest");
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            while (!stop) {
                SYSTEMTIME st;
                GetLocalTime(&st);
                // January or July, at noon UTC in Budapest or Tokyo.
                if (!((st.wMonth == 1 || st.wMonth == 7) && (st.wHour == 13 || st.wHour == 14 || st.wHour == 21)))
                    ++wrong;
            }
        });
    for (int i = 0; i < 500; ++i) {
        // The steps of 2 and 3 run through all four pairs of clock and zone in six rounds. The
        // function holds its own copy of the FILETIME, so it does not depend on the loop.
        vx::SetClock([t = i % 2 ? a : b] { return t; });
        vx::SetTimeZone(i % 3 ? "Europe/Budapest" : "Asia/Tokyo");
    }
    stop = true;
    for (auto& w : workers)
        w.join();
    // The resets wait until the threads have joined, since a thread still running would then read
    // the real time and raise the count.
    vx::ResetClock();
    vx::ResetTimeZone();
    EXPECT_EQ(wrong, 0);
}

// ---- time zone ----

class DateZone : public ::testing::Test {
protected:
    // Copies TZ before a test overwrites it, because the pointer from getenv may not survive a
    // later setenv.
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            savedTz_ = tz;
    }
    void TearDown() override
    {
        // The environment is put back first, because ResetTimeZone takes the default zone from TZ.
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        vx::ResetTimeZone();
    }
    // Holds no value when TZ was not set at all, which differs from TZ being set to an empty text,
    // and the two are restored differently.
    std::optional<std::string> savedTz_;
};

// Both changes in 2024 happen at 01:00 UTC. In March the local clock goes from 01:59:59 to
// 03:00:00, in October from 02:59:59 back to 02:00:00, so the rows stand on the last second before
// and the first second after each change.
TEST_F(DateZone, BudapestAcrossDaylightSavingChanges)
{
    const vx::ScopedTimeZone zone("Europe/Budapest");
    struct Case {
        SYSTEMTIME utc, local;
    } cases[] = {
        {Make(2024, 1, 15, 12, 0), Make(2024, 1, 15, 13, 0)},
        {Make(2024, 3, 31, 0, 59, 59), Make(2024, 3, 31, 1, 59, 59)}, // last second of CET
        {Make(2024, 3, 31, 1, 0, 0), Make(2024, 3, 31, 3, 0, 0)},     // CEST begins
        {Make(2024, 7, 1, 10, 0), Make(2024, 7, 1, 12, 0)},
        {Make(2024, 10, 27, 0, 59, 59), Make(2024, 10, 27, 2, 59, 59)}, // last second of CEST
        {Make(2024, 10, 27, 1, 0, 0), Make(2024, 10, 27, 2, 0, 0)},     // CET again
        {Make(1601, 1, 1, 0, 0, 0), Make(1601, 1, 1, 1, 16, 20)},       // local mean time before any zone
    };
    for (const auto& c : cases) {
        const FILETIME utc = Ft(c.utc);
        FILETIME local, back;
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local)) << Show(c.utc);
        EXPECT_EQ(vx::FileTimeTicks(local), vx::FileTimeTicks(Ft(c.local))) << Show(c.utc);
        // The way back is left out for the 1601 row and for the October row just before the
        // change: 02:59:59 occurs twice that day and converts back to 01:59:59 UTC, not to the
        // 00:59:59 it came from.
        if (c.utc.wYear > 1601 && !(c.utc.wMonth == 10 && c.utc.wHour == 0)) { // overlap checked below
            ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
            EXPECT_EQ(vx::FileTimeTicks(back), vx::FileTimeTicks(utc)) << Show(c.local);
        }
    }
}

// Local times do not all belong to exactly one instant. On the spring day 02:30 less the old
// offset of one hour is 01:30 UTC, which would convert forward to 03:30, so that trip does not
// return to its start. The last two rows lie just outside the autumn overlap and use the offsets
// +2 and +1.
TEST_F(DateZone, LocalTimesInTheGapAndTheOverlap)
{
    const vx::ScopedTimeZone zone("Europe/Budapest");
    struct Case {
        SYSTEMTIME local, utc;
    } cases[] = {
        // 02:30 does not exist on the spring day: the offset before the change applies.
        {Make(2024, 3, 31, 2, 30), Make(2024, 3, 31, 1, 30)},
        // 02:30 happens twice on the autumn day: standard time, the later one.
        {Make(2024, 10, 27, 2, 30), Make(2024, 10, 27, 1, 30)},
        {Make(2024, 10, 27, 1, 59, 59), Make(2024, 10, 26, 23, 59, 59)},
        {Make(2024, 10, 27, 3, 0), Make(2024, 10, 27, 2, 0)},
    };
    for (const auto& c : cases) {
        const FILETIME local = Ft(c.local);
        FILETIME utc;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        // Compared as text so that a failure shows dates instead of tick counts.
        EXPECT_EQ(ShowTicks(vx::FileTimeTicks(utc)), ShowTicks(vx::FileTimeTicks(Ft(c.utc)))) << Show(c.local);
    }
}

TEST_F(DateZone, EdgesOfTheFileTimeRange)
{
    // Preset to 1 and 2; all four refused calls below must leave these values in place.
    FILETIME out{1, 2};
    const FILETIME negative{0, 0x80000000u};
    EXPECT_FALSE(FileTimeToLocalFileTime(&negative, &out));
    EXPECT_FALSE(LocalFileTimeToFileTime(&negative, &out));
    {
        const vx::ScopedTimeZone zone("Asia/Tokyo");
        // Tokyo is nine hours ahead of UTC, and the sum would not fit into the positive tick
        // range.
        const FILETIME last = vx::FileTimeFromTicks(0x7FFFFFFFFFFFFFFF);
        EXPECT_FALSE(FileTimeToLocalFileTime(&last, &out)); // would pass the end
    }
    {
        const vx::ScopedTimeZone zone("America/New_York");
        // New York is behind UTC, so the local time of tick 0 would be negative.
        const FILETIME first = vx::FileTimeFromTicks(0);
        EXPECT_FALSE(FileTimeToLocalFileTime(&first, &out)); // would go before 1601
    }
    EXPECT_EQ(out.dwLowDateTime, 1u);
    EXPECT_EQ(out.dwHighDateTime, 2u);
}

// The explicit choice, the scoped choice and the default from TZ are checked in turn. An unknown
// name returns false from SetTimeZone and keeps the zone in force, while the scoped form throws.
TEST_F(DateZone, SelectionScopesAndDefault)
{
    EXPECT_TRUE(vx::SetTimeZone("Asia/Tokyo"));
    EXPECT_EQ(vx::TimeZoneId(), "Asia/Tokyo");
    EXPECT_FALSE(vx::SetTimeZone("Nowhere/Atlantis"));
    EXPECT_EQ(vx::TimeZoneId(), "Asia/Tokyo");
    {
        // On leaving this block the zone must return to Tokyo, the one chosen before it, not to
        // the default.
        const vx::ScopedTimeZone zone("Europe/Budapest");
        EXPECT_EQ(vx::TimeZoneId(), "Europe/Budapest");
        const vx::ScopedFixedClock clock(Make(2024, 1, 1, 0, 0));
        SYSTEMTIME st;
        GetLocalTime(&st);
        EXPECT_EQ(st.wHour, 1);
    }
    EXPECT_EQ(vx::TimeZoneId(), "Asia/Tokyo");
    EXPECT_THROW(vx::ScopedTimeZone("Nowhere/Atlantis"), std::invalid_argument);

    struct Case {
        const char* tz;
        const char* id;
    } cases[] = {
        {"Europe/Budapest", "Europe/Budapest"},
        {":Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/America/New_York", "America/New_York"},
        {"", "Etc/UTC"},
    };
    for (const auto& c : cases) {
        setenv("TZ", c.tz, 1);
        // Drops the chosen zone and reads TZ again, so it has to follow each setenv. A leading
        // colon or the zoneinfo folder is cut off to leave the plain zone name.
        vx::ResetTimeZone();
        EXPECT_EQ(vx::TimeZoneId(), c.id) << c.tz;
    }
}

// ---- OLE dates ----

TEST(DateOle, KnownDatesBothWays)
{
    // A DATE counts days from 1899-12-30. For negative values the whole part picks the day and the
    // fraction still runs forward from midnight: -1.25 is day -1, 29 December, plus a quarter day,
    // 06:00.
    struct Case {
        DATE date;
        SYSTEMTIME st;
        int dayOfWeek;
        // False for -0.5, since the way back from that instant gives 0.5.
        bool reversible;
    } cases[] = {
        {0.0, Make(1899, 12, 30), 6, true},
        {2.5, Make(1900, 1, 1, 12), 1, true},
        {-1.25, Make(1899, 12, 29, 6), 5, true}, // the fraction counts forward
        {-0.5, Make(1899, 12, 30, 12), 6, false}, // same instant as 0.5
        {0.5, Make(1899, 12, 30, 12), 6, true},
        {36526.0, Make(2000, 1, 1), 6, true},
        {36585.75, Make(2000, 2, 29, 18), 2, true},
        {25569.0, Make(1970, 1, 1), 4, true},
        {-657434.0, Make(100, 1, 1), 5, true},
        {-657434.5, Make(100, 1, 1, 12), 5, true},
        {2958465.0 + 86399.0 / 86400.0, Make(9999, 12, 31, 23, 59, 59), 5, true},
    };
    for (const auto& c : cases) {
        SYSTEMTIME st;
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st)) << c.date;
        SYSTEMTIME expected = c.st;
        expected.wDayOfWeek = WORD(c.dayOfWeek);
        EXPECT_EQ(Show(st), Show(expected)) << c.date;
        if (c.reversible) {
            // Starts at a value that fits no row, so a call that reports success without writing
            // is noticed.
            DATE d = 1234;
            ASSERT_TRUE(SystemTimeToVariantTime(&c.st, &d)) << Show(c.st);
            // The tolerance of 1e-9 days is about 0.09 ms, far below the one second these dates
            // resolve.
            EXPECT_NEAR(d, c.date, 1e-9) << Show(c.st);
        }
    }
}

// The fraction is turned into seconds before rounding, and a carry may change the day. For -2.0 +
// 0.2 s the whole part is -1, 29 December, and the fraction gives 23:59:59.8, which rounds up to
// midnight on the 30th.
TEST(DateOle, RoundsToTheSecondAndDropsMilliseconds)
{
    const double second = 1.0 / 86400.0;
    struct Case {
        DATE date;
        SYSTEMTIME st;
    } cases[] = {
        {0.5 + 0.4 * second, Make(1899, 12, 30, 12, 0, 0)},
        {0.5 + 0.6 * second, Make(1899, 12, 30, 12, 0, 1)},
        {1.0 - 0.2 * second, Make(1899, 12, 31, 0, 0, 0)},      // rounds into the next day
        {-1.0 - 0.6 * second, Make(1899, 12, 29, 0, 0, 1)},     // negative: the fraction counts forward
        {-2.0 + 0.2 * second, Make(1899, 12, 30, 0, 0, 0)},     // Dec 29 23:59:59.8
    };
    for (const auto& c : cases) {
        SYSTEMTIME st;
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st)) << c.date;
        // The rows do not state a weekday, so it is taken out of the comparison.
        st.wDayOfWeek = 0;
        EXPECT_EQ(Show(st), Show(c.st)) << c.date;
    }
    DATE d = 0;
    // In this direction nothing is rounded: 12:00:00.999 gives exactly 0.5.
    const SYSTEMTIME withMs = Make(1899, 12, 30, 12, 0, 0, 999);
    ASSERT_TRUE(SystemTimeToVariantTime(&withMs, &d));
    EXPECT_EQ(d, 0.5);
}

// The first two values lie one day outside each end. The third is within the last day, but its
// 86399.6 seconds round up to midnight of year 10000 and so leave the range too.
TEST(DateOle, RangeIsYear100To9999)
{
    SYSTEMTIME st;
    for (DATE d : {-657435.0, 2958466.0, 2958465.0 + 86399.6 / 86400.0, std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_FALSE(VariantTimeToSystemTime(d, &st)) << d;
    DATE d = 0;
    for (const SYSTEMTIME& bad : {Make(99, 12, 31), Make(10000, 1, 1), Make(2023, 2, 29), Make(2023, 1, 1, 24)})
        EXPECT_FALSE(SystemTimeToVariantTime(&bad, &d)) << Show(bad);
    // Still the starting value, so none of the four refused dates wrote to d.
    EXPECT_EQ(d, 0.0);
}

// Unlike the VariantTime calls, this pair must return the same tick count for a time with
// milliseconds. Near day 45418 neighbouring doubles lie about 0.6 microseconds apart, some six
// ticks, so the raw product is not precise enough for that.
TEST(DateOle, FileTimeConversionsKeepMilliseconds)
{
    DATE d = 0;
    ASSERT_TRUE(vx::FileTimeToOleDate(vx::FileTimeFromTicks(vx::kUnixEpochTicks), &d));
    EXPECT_EQ(d, 25569.0);

    const FILETIME ft = Ft(Make(2024, 5, 6, 7, 8, 9, 123));
    ASSERT_TRUE(vx::FileTimeToOleDate(ft, &d));
    FILETIME back;
    ASSERT_TRUE(vx::OleDateToFileTime(d, &back));
    EXPECT_EQ(vx::FileTimeTicks(back), vx::FileTimeTicks(ft));

    // 1601 is the first day a FILETIME holds; 9999 the last day an OLE date holds.
    EXPECT_FALSE(vx::OleDateToFileTime(-109206.0, &back)); // 1600-12-31
    ASSERT_TRUE(vx::OleDateToFileTime(-109205.0, &back));
    EXPECT_EQ(vx::FileTimeTicks(back), 0);
    EXPECT_FALSE(vx::FileTimeToOleDate(Ft(Make(10000, 1, 1)), &d));
    EXPECT_FALSE(vx::FileTimeToOleDate(FILETIME{0, 0x80000000u}, &d));
}

// ---- COleDateTime ----

TEST(DateOleDateTime, PartsAndStatus)
{
    COleDateTime dt;
    // Returns 0 for a valid date and 1 for a refused one; the status carries the same answer.
    EXPECT_EQ(dt.SetDateTime(2000, 2, 29, 13, 45, 7), 0);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(dt.GetYear(), 2000);
    EXPECT_EQ(dt.GetMonth(), 2);
    EXPECT_EQ(dt.GetDay(), 29);
    EXPECT_EQ(dt.GetHour(), 13);
    EXPECT_EQ(dt.GetMinute(), 45);
    EXPECT_EQ(dt.GetSecond(), 7);
    // Counted from Sunday = 1 here, one more than the wDayOfWeek of SYSTEMTIME for the same day.
    EXPECT_EQ(dt.GetDayOfWeek(), 3); // Tuesday
    // 31 days of January and 29 of February.
    EXPECT_EQ(dt.GetDayOfYear(), 60);

    EXPECT_EQ(COleDateTime(2000, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
    EXPECT_EQ(COleDateTime(2000, 1, 1, 0, 0, 0).GetDayOfWeek(), 7);
    EXPECT_EQ(DATE(COleDateTime(2000, 1, 1, 0, 0, 0)), 36526.0);

    for (const auto& bad : {std::array{2023, 2, 29, 0, 0, 0}, std::array{1999, 13, 1, 0, 0, 0},
                            std::array{99, 1, 1, 0, 0, 0}, std::array{2000, 1, 1, 24, 0, 0},
                            std::array{2000, 1, 1, 0, -1, 0}, std::array{2000, 1, 1, 0, 0, 60}}) {
        // Starts out valid, so the refused call has to change the status. After that the parts
        // read as -1.
        COleDateTime d(2000, 1, 1, 0, 0, 0);
        EXPECT_EQ(d.SetDateTime(bad[0], bad[1], bad[2], bad[3], bad[4], bad[5]), 1) << bad[0] << "-" << bad[1];
        EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(d.GetYear(), -1);
        EXPECT_EQ(d.GetDayOfWeek(), -1);
    }
    COleDateTime date;
    EXPECT_EQ(date.SetDate(1899, 12, 29), 0);
    EXPECT_EQ(DATE(date), -1.0);
    EXPECT_EQ(COleDateTime(2958466.0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(-1.25).GetHour(), 6);
}

TEST(DateOleDateTime, FromSystemTimeAndFileTime)
{
    // A SYSTEMTIME is taken as it stands, without a zone. The 600 ms must not round the second up
    // to 1.
    const COleDateTime fromSt(Make(2024, 7, 1, 10, 0, 0, 600));
    EXPECT_EQ(fromSt.GetSecond(), 0); // milliseconds dropped
    SYSTEMTIME st;
    ASSERT_TRUE(fromSt.GetAsSystemTime(st));
    EXPECT_EQ(Show(st), Show(2024, 7, 1, 10, 0, 0, 0, 1));
    EXPECT_EQ(COleDateTime(Make(2024, 2, 30)).GetStatus(), COleDateTime::invalid);

    // Matters for the FILETIME constructor, which takes UTC and adds the two summer hours: 10:00
    // becomes 12:00.
    const vx::ScopedTimeZone zone("Europe/Budapest");
    const COleDateTime fromFt(Ft(Make(2024, 7, 1, 10, 0)));
    EXPECT_EQ(fromFt.GetHour(), 12); // held as local time
    EXPECT_EQ(COleDateTime(FILETIME{0, 0x80000000u}).GetStatus(), COleDateTime::invalid);
}

// Before the epoch the raw numbers run backwards within a day: -1.5 is noon and later than -1.25,
// which is 06:00. Order and arithmetic must therefore work on the instant, not on the stored
// double.
TEST(DateOleDateTime, ArithmeticAndOrderBeforeTheEpoch)
{
    const COleDateTime morning(-1.25); // 1899-12-29 06:00
    const COleDateTime noon(-1.5);     // 1899-12-29 12:00
    EXPECT_LT(morning, noon);
    EXPECT_GT(noon, morning);
    // As a steady count of days -1.25 is -1 + 0.25 = -0.75. Adding 0.25 gives -0.5, which is noon
    // of day -1 and is stored as -1.5.
    EXPECT_EQ(DATE(morning + COleDateTimeSpan(0.25)), -1.5);
    EXPECT_EQ(DATE(COleDateTime(0.25) - COleDateTimeSpan(0.5)), -1.75); // across the epoch
    EXPECT_NEAR(double(noon - morning), 0.25, 1e-12);
    EXPECT_NEAR(double(COleDateTime(0.5) - COleDateTime(-1.5)), 1.0, 1e-12);
    EXPECT_EQ(COleDateTime(-0.5), COleDateTime(0.5)); // the same instant
    EXPECT_LE(COleDateTime(-0.5), COleDateTime(0.5));

    COleDateTime leap(2000, 2, 28, 0, 0, 0);
    leap += COleDateTimeSpan(1, 12, 0, 0);
    EXPECT_EQ(leap.GetDay(), 29);
    EXPECT_EQ(leap.GetHour(), 12);
    EXPECT_EQ((COleDateTime(2000, 3, 1, 0, 0, 0) - COleDateTime(2000, 2, 28, 0, 0, 0)).GetDays(), 2);

    // A result past the last day of 9999 is marked invalid instead of being stored as a date.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    // The status passes through arithmetic, and null wins when null meets invalid. An invalid date
    // is not less than a valid one and not equal to it, while two invalid dates are equal.
    COleDateTime bad(2023, 2, 29, 0, 0, 0), null;
    null.SetStatus(COleDateTime::null);
    EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((null + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
    EXPECT_EQ((null - bad).GetStatus(), COleDateTimeSpan::null);
    EXPECT_EQ((bad - morning).GetStatus(), COleDateTimeSpan::invalid);
    EXPECT_FALSE(bad < morning);
    EXPECT_NE(bad, morning);
    EXPECT_EQ(bad, COleDateTime(2023, 4, 31, 0, 0, 0)); // two invalid dates
}

// The totals are whole units with the rest cut off: 1 day 2:03:04 is 26 hours, 26 * 60 + 3 = 1563
// minutes and 1563 * 60 + 4 = 93784 seconds.
TEST(DateOleDateTime, SpanPartsRoundToTheSecond)
{
    const COleDateTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalHours(), 26.0);
    EXPECT_EQ(span.GetTotalMinutes(), 1563.0);
    EXPECT_EQ(span.GetTotalSeconds(), 93784.0);

    // All parts of a negated span carry the sign.
    const COleDateTimeSpan negative = -span;
    EXPECT_EQ(negative.GetDays(), -1);
    EXPECT_EQ(negative.GetHours(), -2);
    EXPECT_EQ(negative.GetSeconds(), -4);
    EXPECT_EQ(negative.GetTotalSeconds(), -93784.0);

    // Rounds to 60 whole seconds first and is split afterwards, so it reads as 1 minute 0 seconds
    // and not as 59 or 60 seconds.
    const COleDateTimeSpan almost(59.6 / 86400.0);
    EXPECT_EQ(almost.GetMinutes(), 1);
    EXPECT_EQ(almost.GetSeconds(), 0);
    EXPECT_EQ(COleDateTimeSpan(0.99999).GetTotalDays(), 0.0); // 86399 s
    // 0.999999 days are 86399.9 seconds, which round to a full 86400 and so count as one day; the
    // line above falls one second short.
    EXPECT_EQ(COleDateTimeSpan(0.999999).GetTotalDays(), 1.0);

    EXPECT_LT(negative, span);
    EXPECT_EQ(span + negative, COleDateTimeSpan(0.0));
    COleDateTimeSpan bad(1.0);
    bad.SetStatus(COleDateTimeSpan::invalid);
    EXPECT_EQ((span - bad).GetStatus(), COleDateTimeSpan::invalid);
}

// ---- strftime-style ----

class DateFormat : public ::testing::Test {
protected:
    // Keeps the zone fixed for the life of each test object, so the expected texts do not depend
    // on the machine.
    vx::ScopedTimeZone zone_{"Europe/Budapest"};
    // 2000-02-29 12:45:07 UTC, 13:45:07 in Budapest.
    static constexpr std::int64_t kWinter = 951828307;
};

// The date and time forms and the English names are fixed texts here. Day 060 is 31 + 29, and
// characters outside ASCII pass through unchanged.
TEST_F(DateFormat, Conversions)
{
    struct Case {
        const char16_t* format;
        const char16_t* expected;
    } cases[] = {
        {u"%Y-%m-%d %H:%M:%S", u"2000-02-29 13:45:07"},
        {u"%y|%j|%a|%A|%b|%B|%p", u"00|060|Tue|Tuesday|Feb|February|PM"},
        {u"%c", u"02/29/00 13:45:07"},
        {u"%x", u"02/29/00"},
        {u"%X", u"13:45:07"},
        {u"100%% [%d]", u"100% [29]"},
        {u"\u00E1rv\u00EDzt\u0171r\u0151 %H", u"\u00E1rv\u00EDzt\u0171r\u0151 13"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vx::FormatLocalTime(c.format, kWinter, 256), c.expected);

    // Summer time, a morning and the first day of the year.
    EXPECT_EQ(vx::FormatLocalTime(u"%H %p %j", 962434800, 256), u"09 AM 183"); // 2000-07-01 07:00 UTC
    EXPECT_EQ(vx::FormatLocalTime(u"%Y-%m-%d %H %j %a", 946684800, 256), u"2000-01-01 01 001 Sat");
    // Time 0 is a valid time, shown one hour ahead of UTC.
    EXPECT_EQ(vx::FormatLocalTime(u"%Y-%m-%d %H:%M:%S", 0, 256), u"1970-01-01 01:00:00");
}

// The last argument is the room in characters with the NUL included, and an empty result stands
// for failure: no room, an unknown conversion, a lone percent sign at the end, no format, or a
// time out of range.
TEST_F(DateFormat, EmptyWhenItCannot)
{
    EXPECT_EQ(vx::FormatLocalTime(u"%Y-%m-%d", kWinter, 11), u"2000-02-29"); // ten characters and the NUL
    EXPECT_EQ(vx::FormatLocalTime(u"%Y-%m-%d", kWinter, 10), u"");
    EXPECT_EQ(vx::FormatLocalTime(u"abc", kWinter, 0), u"");
    EXPECT_EQ(vx::FormatLocalTime(u"%Q", kWinter, 256), u"");
    EXPECT_EQ(vx::FormatLocalTime(u"50%", kWinter, 256), u"");
    EXPECT_EQ(vx::FormatLocalTime(nullptr, kWinter, 256), u"");
    EXPECT_EQ(vx::FormatLocalTime(u"%Y", -1, 256), u"");
    EXPECT_EQ(vx::FormatLocalTime(u"%Y", 32535215999, 256), u"3001"); // 3000-12-31 23:59:59 UTC
    // The upper limit applies to the UTC value. One second earlier is still accepted, although its
    // local year is already 3001.
    EXPECT_EQ(vx::FormatLocalTime(u"%Y", 32535216000, 256), u"");
}

} // namespace
