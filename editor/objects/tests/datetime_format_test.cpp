// The date/time format catalogue and the formatting of values: offered lists, resource
// patterns in three user locales, the system formats, era names, kanji numerals, offsets on
// the fixed clock and the clamp of impossible stored dates.
#include "datetime_testenv.h"
#include "vx/objects/datetimedraw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using dttest::Narrow;
using dttest::Utc;

// Checks the path from a format code to displayed text: codes map to format ids, ids to patterns
// or system formats, and a date or time is then written out under the current locale and code
// page. The later tests start from CDateTimeDraw, which first settles which moment to show, either
// the stored fields or the clock moved by an offset, and then formats it. Locale, code page,
// environment and clock are shared state, so a test sets those it depends on before it formats.
class DateTimeFormatTest : public dttest::DateTimeTest {};

// Copies the library's array into a vector, which can be compared as a whole, and checks that the
// returned count matches the number of ids filled in.
std::vector<UINT> Ids(int kind)
{
    CUIntArray ids;
    const int n = GetDateTimeFormatIds(kind, ids);
    std::vector<UINT> out;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        out.push_back(ids[i]);
    EXPECT_EQ(n, int(out.size()));
    return out;
}

TEST_F(DateTimeFormatTest, CodesMapToIdsAndListsOfferWhatTheLibraryHolds)
{
    // The ids run on within blocks of codes but jump between them. Dates go 18717 + code up to 29
    // (18746), then 18730 + code from 30 (18760) to 99 (18829); from 100 the block starts again at
    // 18710. Times run on without the jump at 30, 18903 + code up to 99 (19002), and start again
    // at 18900 for code 100.
    struct {
        int code;
        UINT date, time;
    } cases[] = {{1000, 18735, 18735}, {1001, 18736, 18736}, {1002, 18899, 18899}, {0, 18717, 18903},
                 {29, 18746, 18932},   {30, 18760, 18933},   {99, 18829, 19002},   {100, 18710, 18900},
                 {105, 18715, 18905},  {199, 18809, 18999},  {200, 18740, 19000},  {201, 18741, 19001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DateFormatIdFromCode(c.code), c.date);
        if (c.code >= 1000 || c.code < 200)
            EXPECT_EQ(TimeFormatIdFromCode(c.code), c.time);
    }
    // Offered in the order of the codes; ids without a string are left out, the three
    // system formats never.
    EXPECT_EQ(Ids(0), (std::vector<UINT>{18735, 18736, 18717, 18718, 18725, 18726, 18727, 18719, 18720, 18721,
                                         18722, 18723, 18724, 18728, 18729, 18730, 18731, 18732, 18733}));
    // 18899 is the id of code 1002 and heads the times, as 18735 and 18736, from codes 1000 and
    // 1001, head the dates.
    EXPECT_EQ(Ids(1), (std::vector<UINT>{18899, 18903, 18904, 18905}));
    EXPECT_EQ(Ids(2), (std::vector<UINT>{18304, 18305}));
    EXPECT_EQ(Narrow(GetDateTimeFormatCaption(18722)), "h4 n2, é4");
    EXPECT_EQ(Narrow(GetDateTimePattern(24102)), "%I:%M %P");
}

TEST_F(DateTimeFormatTest, PatternsAndSystemFormatsFollowThePinnedLocale)
{
    const double date = COleDateTime(2024, 3, 10, 0, 0, 0);
    const double evening = COleDateTime(1991, 3, 20, 19, 5, 0);
    // Resource patterns fix the order of the parts and the locale supplies just the names, so
    // 18722 gives "március 10, 2024" under hu_HU. The system formats 18735, 18736 and 18899 take
    // the order from the locale as well: "2024. március 10.".
    struct Case {
        const char* locale;
        UINT codePage;
        UINT id;
        bool time;
        const char* expected;
    } cases[] = {
        {"en_US", 1252, 18722, false, "March 10, 2024"},
        {"hu_HU", 1250, 18722, false, "március 10, 2024"},
        {"en_US", 1252, 18721, false, "Mar. 10, 2024"},
        {"hu_HU", 1250, 18727, false, "3/10/2024"},
        {"hu_HU", 1250, 24011, false, "2024.03.10"},
        {"hu_HU", 1250, 24005, false, "10-3-2024"},
        // A multi-byte code page formats the pattern dates in the C locale.
        {"ja_JP", 932, 18722, false, "March 10, 2024"},
        {"en_US", 1252, 18735, false, "3/10/2024"},
        {"hu_HU", 1250, 18735, false, "2024. 03. 10."},
        {"ja_JP", 932, 18735, false, "2024/03/10"},
        {"en_US", 1252, 18736, false, "March 10, 2024"},
        {"hu_HU", 1250, 18736, false, "2024. március 10."},
        {"ja_JP", 932, 18736, false, "2024年3月10日"},
        {"en_US", 1252, 18899, true, "7:05 PM"},
        {"hu_HU", 1250, 18899, true, "19:05"},
        {"ja_JP", 932, 18899, true, "19:05"},
        {"en_US", 1252, 18903, true, "07:05 PM"},
        {"en_US", 1252, 24100, true, "7:05 PM"},
        // The lower-case designator of the printer's "%P".
        {"en_US", 1252, 24102, true, "07:05 pm"},
        {"hu_HU", 1250, 18904, true, "19:05"},
        {"hu_HU", 1250, 24103, true, "19:05"},
        // A time format without a string falls back to 18903.
        {"en_US", 1252, 18910, true, "07:05 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.id));
        vx::SetUserLocale(c.locale);
        // The code page matters as well as the locale, since a multi-byte one changes the language
        // of the pattern dates. Both are set for each case, so none depends on the one before.
        vx::SetAnsiCodePage(c.codePage);
        const CString text = c.time ? FormatTimeByFormatId(evening, c.id) : FormatDateByFormatId(date, c.id);
        EXPECT_EQ(Narrow(text), c.expected);
    }
}

// A system in the C locale (no locale chosen) gets the dates of the program's language, in
// the system formats and in the patterns with names and designators.
TEST_F(DateTimeFormatTest, TheCLocaleGivesHungarianDates)
{
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* old = std::getenv(name);
        // The value is copied before the variable is removed, as the pointer from getenv may not
        // outlast the change. nullopt keeps an unset variable apart from an empty one.
        m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        unsetenv(name);
    }
    // LC_ALL and LC_TIME take precedence over LANG, so this has an effect only because the loop
    // has removed them.
    setenv("LANG", "C.UTF-8", 1);
    vx::ResetUserLocale();
    const double date = COleDateTime(2026, 12, 17, 0, 0, 0);
    const double evening = COleDateTime(1991, 3, 20, 19, 5, 0);
    EXPECT_EQ(Narrow(FormatDateByFormatId(date, 18736)), "2026. december 17.");
    EXPECT_EQ(Narrow(FormatDateByFormatId(date, 18735)), "2026. 12. 17.");
    EXPECT_EQ(Narrow(FormatDateByFormatId(date, 18722)), "december 17, 2026");
    EXPECT_EQ(Narrow(FormatTimeByFormatId(evening, 18903)), "07:05 du.");
    EXPECT_EQ(Narrow(FormatTimeByFormatId(evening, 18899)), "19:05");
}

TEST_F(DateTimeFormatTest, EraNamesKanjiNumeralsAndFullWidthDigits)
{
    // The era changes on a day, not at new year: 7 January 1989 is still the 64th year (1989 -
    // 1925) and the next day is year 1. A date before the first known era, as on 22 October 1868,
    // keeps its western year. Text around the mark stays.
    EXPECT_EQ(Narrow(vx::ApplyJapaneseEra(u"x%w2y", 1989, 1, 7)), "x昭和64y");
    EXPECT_EQ(Narrow(vx::ApplyJapaneseEra(u"%w2", 1989, 1, 8)), "平成1");
    EXPECT_EQ(Narrow(vx::ApplyJapaneseEra(u"%w2", 1912, 7, 30)), "大正1");
    EXPECT_EQ(Narrow(vx::ApplyJapaneseEra(u"%w2", 1868, 10, 22)), "1868");

    // The first field is written digit by digit, 21 as 二一, while the later ones use the sign for
    // ten: 12 is 十二 and 25 is 二十五.
    struct {
        const char16_t* in;
        const char* out;
    } kanji[] = {{u"21/12/25", "二一/十二/二十五"}, {u"1/10", "一/十"}, {u"7/20", "七/二十"}, {u"05/03", "〇五/〇十三"}};
    for (const auto& k : kanji) {
        CString s(k.in);
        EXPECT_TRUE(vx::ToKanjiNumerals(s));
        EXPECT_EQ(Narrow(s), k.out);
    }
    CString plain(u"abc");
    EXPECT_FALSE(vx::ToKanjiNumerals(plain));
    CString digits(u"12:05");
    EXPECT_TRUE(vx::ToFullWidthDigits(digits));
    EXPECT_EQ(Narrow(digits), "１２:０５");
}

TEST_F(DateTimeFormatTest, PrintTimeValuesMoveByTheirOffsetOnTheClock)
{
    // Months and years keep the day if the target month has it and otherwise take its last: 31
    // January plus a month is 28 February 2023 or 29 February 2024. Years stop at 1900, so 2000 -
    // 120 does not give 1880. Hours and minutes carry into the date: 23:00 plus 2 hours is the
    // next day.
    struct Case {
        SYSTEMTIME now;
        int units, amount;
        int y, m, d;
    } cases[] = {
        {Utc(2023, 1, 31, 8), VX_DT_MONTHS, 1, 2023, 2, 28},
        {Utc(2024, 1, 31, 8), VX_DT_MONTHS, 1, 2024, 2, 29},
        {Utc(2024, 1, 15, 8), VX_DT_MONTHS, -13, 2022, 12, 15},
        {Utc(2024, 3, 15, 8), VX_DT_MONTHS, -3, 2023, 12, 15},
        {Utc(2024, 2, 29, 8), VX_DT_YEARS, 1, 2025, 2, 28},
        {Utc(2000, 6, 1, 8), VX_DT_YEARS, -120, 1900, 6, 1},
        {Utc(2024, 3, 10, 8), VX_DT_DAYS, 7, 2024, 3, 17},
        {Utc(2024, 3, 10, 8), VX_DT_WEEKS, -2, 2024, 2, 25},
        {Utc(2024, 3, 10, 23), VX_DT_HOURS, 2, 2024, 3, 11},
        {Utc(2024, 3, 10, 23, 50), VX_DT_MINUTES, 15, 2024, 3, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " " + std::to_string(c.amount));
        SetClock(c.now);
        CDateTimeDraw s;
        s.atPrint = 1;
        s.addtion = 1;
        s.units = c.units;
        s.addPeriod = c.amount;
        const COleDateTime v = s.GetDateValue();
        EXPECT_EQ(v.GetYear(), c.y);
        EXPECT_EQ(v.GetMonth(), c.m);
        EXPECT_EQ(v.GetDay(), c.d);
    }

    // A time moves by minutes for any unit but hours; a fixed time shows on 1991-03-20.
    SetClock(Utc(2024, 3, 10, 10, 0));
    CDateTimeDraw t;
    t.mode = 1;
    t.format = 18904;
    t.atPrint = 1;
    t.addtion = 1;
    t.units = VX_DT_DAYS;
    t.addPeriod = 5;
    // The unit is days, yet the 5 is added as minutes: 10:00 becomes 10:05. With hours it becomes
    // 15:00.
    EXPECT_EQ(Narrow(t.GetTimeText()), "10:05");
    t.units = VX_DT_HOURS;
    EXPECT_EQ(Narrow(t.GetTimeText()), "15:00");
    // The offset is still set to 5 hours, but without atPrint the stored 7:09 is shown unmoved.
    t.atPrint = 0;
    t.hour = 7;
    t.minute = 9;
    EXPECT_EQ(t.GetTimeValue().GetYear(), 1991);
    EXPECT_EQ(Narrow(t.GetTimeText()), "07:09");
    // Without atPrint the offset is not applied to a date either.
    CDateTimeDraw d;
    d.format = 18726;
    d.year = 2020;
    d.month = 5;
    d.day = 6;
    d.addtion = 1;
    d.addPeriod = 3;
    EXPECT_EQ(Narrow(d.GetDateText()), "20-05-06");
}

TEST_F(DateTimeFormatTest, ImpossibleStoredDatesShowTheMonthsLastDay)
{
    CDateTimeDraw s;
    s.format = 18726;
    // The day is held to the length of its month, leap years included: 30 February 2007 shows as
    // the 28th, 31 February 2024 as the 29th. Month 13 drops to 12 and day 0 rises to 1.
    struct {
        int y, m, d;
        const char* text;
    } cases[] = {{2007, 2, 30, "07-02-28"}, {2024, 2, 31, "24-02-29"}, {2024, 4, 31, "24-04-30"}, {2024, 13, 0, "24-12-01"}};
    for (const auto& c : cases) {
        s.year = c.y;
        s.month = c.m;
        s.day = c.d;
        EXPECT_EQ(Narrow(s.GetDateText()), c.text);
    }
}

} // namespace
