/*
 * Exercises locale selection and the Windows-style calls that answer from it: a locale id comes
 * from environment variables or from SetUserLocale, and GetLocaleInfoW, GetNumberFormatW and
 * GetUserDefaultLCID read their data through it. Both the environment and the chosen locale belong
 * to the whole process, so the fixture saves the variables before a test and puts them back after
 * it. Tests that change variables call vx::ResetUserLocale before they look at the result, whereas
 * SetUserLocale shows at once. The expectations sit largely in tables, and the helpers turn the
 * count-and-buffer protocol into strings that can be compared.
 */
#include "vx/base/locale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

namespace {

std::string Show(const char16_t* s)
{
    std::string out;
    for (; *s; ++s) {
        if (*s >= 0x20 && *s < 0x7F) {
            out.push_back(char(*s));
        } else {
            // Backslash, u, four digits and the terminator need 7 bytes, and a 16-bit unit never
            // takes more than four hex digits.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(*s));
            out += hex;
        }
    }
    return out;
}

// Every test leaves the user locale and the locale variables as it found them.
class LocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable leaves its slot empty, which is not the same as a variable set to an
        // empty string. The text is copied because the pointer from getenv may not survive a later
        // setenv.
        for (const char* name : kVars)
            if (const char* v = std::getenv(name))
                saved_[Index(name)] = v;
    }
    void TearDown() override
    {
        for (const char* name : kVars) {
            if (const auto& v = saved_[Index(name)])
                setenv(name, v->c_str(), 1);
            else
                unsetenv(name);
        }
        // This follows the restored variables, so that a locale chosen later comes from them and
        // not from what the test had set.
        vx::ResetUserLocale();
    }

    // The count returned includes the terminator, hence n - 1 characters. A failed call gives a
    // marker text, which keeps it apart from a value that is present but empty, where n would be
    // 1.
    static std::u16string Info(LCID lcid, LCTYPE type)
    {
        char16_t buf[64];
        const int n = GetLocaleInfoW(lcid, type, buf, 64);
        return n > 0 ? std::u16string(buf, size_t(n - 1)) : u"<fail>";
    }

    // Passes no flags, so tests of flags call GetNumberFormatW directly. A null fmt leaves the
    // separators, digits and grouping to the locale.
    static std::u16string Format(const char16_t* value, const NUMBERFMTW* fmt, LCID lcid = LOCALE_USER_DEFAULT)
    {
        char16_t buf[128];
        const int n = GetNumberFormatW(lcid, 0, value, fmt, buf, 128);
        return n > 0 ? std::u16string(buf, size_t(n - 1)) : u"<fail>";
    }

    // The first three must stay in this order, since the environment test below pairs them by
    // index with its own three columns.
    static constexpr const char* kVars[] = {"LC_ALL", "LC_NUMERIC", "LANG", "LC_TIME"};

private:
    // Compares the text, not the pointers. An unknown name would land in the slot of LC_ALL, so
    // only names from kVars may be passed.
    static size_t Index(const char* name)
    {
        for (size_t i = 0; i < std::size(kVars); ++i)
            if (std::string(kVars[i]) == name)
                return i;
        return 0;
    }
    std::optional<std::string> saved_[std::size(kVars)];
};

TEST_F(LocTest, UserLocaleComesFromTheEnvironmentInOrder)
{
    // A null column means an unset variable. The first variable with text decides, even if it
    // names no usable locale: POSIX in LC_ALL gives en_US although LANG says hu_HU. The encoding
    // and the @ modifier are dropped from the id.
    struct Case {
        const char *lcAll, *lcNumeric, *lang, *expected;
    } cases[] = {
        {nullptr, nullptr, "hu_HU.UTF-8", "hu_HU"},
        {"de_DE.UTF-8", "fr_FR.UTF-8", "hu_HU.UTF-8", "de_DE"},
        {"", "fr_FR@euro", "hu_HU", "fr_FR"}, // an empty variable does not count
        {nullptr, nullptr, "ja_JP.eucJP", "ja_JP"},
        {nullptr, nullptr, "C.UTF-8", "en_US"},
        {"POSIX", nullptr, "hu_HU", "en_US"},
        {nullptr, nullptr, "", "en_US"},
        {nullptr, nullptr, nullptr, "en_US"},
        {nullptr, nullptr, "xx_YY.UTF-8", "en_US"}, // no locale data for it
    };
    for (const auto& c : cases) {
        const char* values[] = {c.lcAll, c.lcNumeric, c.lang};
        for (size_t i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kVars[i], values[i], 1);
            else
                unsetenv(kVars[i]);
        }
        // Without this the id could still be the one chosen for the previous row.
        vx::ResetUserLocale();
        EXPECT_EQ(vx::UserLocaleId(), c.expected) << (c.lang ? c.lang : "(unset)");
    }
}

// The C locale names no date conventions: dates speak the program's language there, while
// numbers keep the C locale's separators.
TEST_F(LocTest, DatesFollowLcTimeAndTheProgramsLanguageUnderC)
{
    // Dates look at LC_ALL, LC_TIME and LANG in that order, and numbers ignore LC_TIME: with de_DE
    // there and en_US in LANG, the time locale is German and the user locale American. The week
    // day counts from Monday as 0, so 6 is Sunday. A locale without data falls back to en_US, not
    // to the program's hu_HU, which is kept for C, POSIX and an empty environment.
    struct Case {
        const char *lcAll, *lcTime, *lang, *time, *user, *firstDay;
    } cases[] = {
        {nullptr, nullptr, "C.UTF-8", "hu_HU", "en_US", "0"},
        {"C", nullptr, "de_DE.UTF-8", "hu_HU", "en_US", "0"},
        {nullptr, nullptr, nullptr, "hu_HU", "en_US", "0"},
        {nullptr, "POSIX", "", "hu_HU", "en_US", "0"},
        {nullptr, "en_US.UTF-8", "C.UTF-8", "en_US", "en_US", "6"},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", "de_DE", "en_US", "0"},
        {nullptr, nullptr, "en_GB.UTF-8", "en_GB", "en_GB", "0"},
        {nullptr, nullptr, "xx_YY.UTF-8", "en_US", "en_US", "6"}, // no locale data for it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcTime ? c.lcTime : "-") + " " +
                     (c.lang ? c.lang : "-"));
        // LC_NUMERIC is cleared for each row, because a value from the calling shell would come
        // before LANG and change the user column.
        const std::pair<const char*, const char*> values[] = {
            {"LC_ALL", c.lcAll}, {"LC_TIME", c.lcTime}, {"LANG", c.lang}, {"LC_NUMERIC", nullptr}};
        for (const auto& [name, value] : values)
            value ? setenv(name, value, 1) : unsetenv(name);
        vx::ResetUserLocale();
        EXPECT_EQ(vx::TimeLocaleId(), c.time);
        EXPECT_EQ(vx::UserLocaleId(), c.user);
        char16_t day[8] = {};
        ASSERT_GT(vx::GetTimeLocaleInfo(LOCALE_IFIRSTDAYOFWEEK, day, 8), 0);
        EXPECT_EQ(Show(day), c.firstDay);
    }
    // A locale set by the program serves dates too.
    vx::SetUserLocale("en_US");
    EXPECT_EQ(vx::TimeLocaleId(), "en_US");
    char16_t pm[16] = {};
    ASSERT_GT(vx::GetTimeLocaleInfo(LOCALE_S2359, pm, 16), 0);
    EXPECT_EQ(Show(pm), "PM");
}

// The environment stays German throughout, so each step shows which source is in charge.
TEST_F(LocTest, InjectedLocaleWinsUntilReset)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    vx::ResetUserLocale();
    // The hyphenated form is accepted and read back with an underscore.
    vx::SetUserLocale("hu-HU");
    EXPECT_EQ(vx::UserLocaleId(), "hu_HU");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), u",");
    // German has a decimal comma as well, so it is this number that tells Hungarian from the
    // environment's locale.
    EXPECT_EQ(GetUserDefaultLCID(), 0x040Eu);
    vx::SetUserLocale("en_US");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), u".");
    // Null withdraws the set locale, and the choice falls back to LC_ALL.
    vx::SetUserLocale(nullptr);
    EXPECT_EQ(vx::UserLocaleId(), "de_DE");
}

TEST_F(LocTest, UserDefaultLcidMapsTheClassicValues)
{
    // The low ten bits of an LCID are the language and the bits above them the regional variant:
    // 0x0409 and 0x0809 are both language 9, with variants 1 and 2. A locale without a known
    // number reports 0x0409 instead of failing.
    struct Case {
        const char* id;
        LCID lcid;
    } cases[] = {
        {"hu_HU", 0x040E}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"de_DE", 0x0407}, {"ja_JP", 0x0411},
        {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"ko_KR", 0x0412}, {"th_TH", 0x041E}, {"ar_SA", 0x0401},
        {"he_IL", 0x040D}, {"fa_IR", 0x0429}, {"fr_FR", 0x040C},
        {"hu", 0x040E},         // the country comes from the likely region
        {"zh_Hant_TW", 0x0404}, // the script does not matter
        {"sr_RS", 0x0409},      // no classic number known here
    };
    for (const auto& c : cases) {
        vx::SetUserLocale(c.id);
        EXPECT_EQ(GetUserDefaultLCID(), c.lcid) << c.id;
    }
}

TEST_F(LocTest, LocaleInfoValues)
{
    // Numeric settings come back as text too. In a grouping a final 0 repeats the size before it:
    // 3;0 is threes all the way, 3;2;0 is one group of three and then twos. A measure of 0 is
    // metric and 1 is US, and negative order 1 puts the sign directly before the number.
    // LOCALE_NOUSEROVERRIDE may be combined with a type and does not change these answers.
    struct Case {
        const char* locale;
        LCTYPE type;
        const char16_t* expected;
    } cases[] = {
        {"hu_HU", LOCALE_SDECIMAL, u","},
        {"hu_HU", LOCALE_STHOUSAND, u"\u00A0"},
        {"hu_HU", LOCALE_SGROUPING, u"3;0"},
        {"hu_HU", LOCALE_ILZERO, u"1"},
        {"hu_HU", LOCALE_INEGNUMBER, u"1"},
        {"hu_HU", LOCALE_IDIGITS, u"2"},
        {"hu_HU", LOCALE_ICURRDIGITS, u"2"},
        {"hu_HU", LOCALE_IMEASURE, u"0"},
        {"hu_HU", LOCALE_SLIST, u";"},
        {"hu_HU", LOCALE_SISO639LANGNAME, u"hu"},
        {"hu_HU", LOCALE_SISO3166CTRYNAME, u"HU"},
        {"hu_HU", LOCALE_IFIRSTDAYOFWEEK, u"0"},
        {"hu_HU", LOCALE_S1159, u"de."},
        {"hu_HU", LOCALE_S2359, u"du."},
        {"hu_HU", LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, u","},
        {"en_US", LOCALE_SDECIMAL, u"."},
        {"en_US", LOCALE_STHOUSAND, u","},
        {"en_US", LOCALE_IMEASURE, u"1"},
        {"en_US", LOCALE_SLIST, u","},
        {"en_US", LOCALE_IFIRSTDAYOFWEEK, u"6"},
        {"en_US", LOCALE_S1159, u"AM"},
        {"en_US", LOCALE_S2359, u"PM"},
        {"en_GB", LOCALE_IMEASURE, u"0"},
        {"en_GB", LOCALE_IFIRSTDAYOFWEEK, u"0"},
        {"de_DE", LOCALE_SDECIMAL, u","},
        {"de_DE", LOCALE_STHOUSAND, u"."},
        {"de_DE", LOCALE_SLIST, u";"},
        {"ja_JP", LOCALE_ICURRDIGITS, u"0"},
        {"ja_JP", LOCALE_SISO3166CTRYNAME, u"JP"},
        {"hi_IN", LOCALE_SGROUPING, u"3;2;0"},
        {"fa_IR", LOCALE_IFIRSTDAYOFWEEK, u"5"}, // Saturday
        {"he_IL", LOCALE_INEGNUMBER, u"1"},      // behind a bidi mark
        {"sv_SE", LOCALE_INEGNUMBER, u"1"},      // U+2212 minus
        {"ar_SA", LOCALE_SDECIMAL, u"."},        // separators of the Latin digits
        {"hu", LOCALE_SISO3166CTRYNAME, u"HU"},
    };
    for (const auto& c : cases) {
        vx::SetUserLocale(c.locale);
        EXPECT_EQ(Info(LOCALE_USER_DEFAULT, c.type), c.expected) << c.locale << " type 0x" << std::hex << c.type;
    }
}

TEST_F(LocTest, LocaleArgumentSelectsTheData)
{
    // American data has neither a decimal comma nor a no-break space, so those two answers can
    // only come from the LCID argument.
    vx::SetUserLocale("en_US");
    EXPECT_EQ(Info(0x0407, LOCALE_SDECIMAL), u",");
    EXPECT_EQ(Info(0x040E, LOCALE_STHOUSAND), u"\u00A0");
    EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL), u".");
    EXPECT_EQ(Info(LOCALE_NEUTRAL, LOCALE_SDECIMAL), u".");
    // The filling shows that a refused call writes nothing, not even a terminator.
    char16_t buf[8] = u"xxxxxxx";
    EXPECT_EQ(GetLocaleInfoW(0x1234, LOCALE_SDECIMAL, buf, 8), 0);
    EXPECT_EQ(GetLocaleInfoW(0x1234, LOCALE_SDECIMAL, nullptr, 0), 0);
    EXPECT_EQ(std::u16string(buf), u"xxxxxxx");
}

TEST_F(LocTest, LocaleInfoSizeProtocol)
{
    vx::SetUserLocale("hi_IN");
    // A size of 0 asks for the length: five characters of 3;2;0 and the terminator make 6.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, nullptr, 0), 6);

    char16_t buf[8] = u"xxxxxxx";
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, buf, 5), 0); // one short
    EXPECT_EQ(std::u16string(buf), u"xxxxxxx");
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, buf, 6), 6);
    EXPECT_EQ(std::u16string(buf), u"3;2;0");
    // Index 6 is the first unit past the six reported, and it must keep its old content.
    EXPECT_EQ(buf[6], u'x');

    char16_t other[8] = u"xxxxxxx";
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, other, 8), 0); // unknown type
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, nullptr, 0), 0);
    // A negative size is refused, and so is a null buffer with a size other than 0.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, other, -1), 0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 8), 0);
    EXPECT_EQ(std::u16string(other), u"xxxxxxx");
}

TEST_F(LocTest, NumberFormatClassicRules)
{
    // NUMBERFMTW holds pointers to non-const text, so literals cannot be passed directly. The last
    // two separators are longer than one character and must be inserted whole.
    char16_t dot[] = u".", comma[] = u",", space2[] = u"  ", word[] = u"<d>";
    // Rounding comes before grouping: 999999.5 without decimals becomes 1000000 and then gets two
    // separators. Grouping 32 means a group of three followed by twos, and 0 means no groups.
    // Without a leading zero 0.5 gives .50, yet a result with no other digit still prints 0. The
    // sign is decided after rounding, so -0.004 loses it at two digits and -0.005 keeps it.
    struct Case {
        const char16_t* value;
        UINT digits, leadingZero, grouping;
        char16_t *dec, *thousand;
        UINT negative;
        const char16_t* expected;
    } cases[] = {
        {u"1234567.891", 2, 1, 3, dot, comma, 1, u"1,234,567.89"},
        {u"2.345", 2, 1, 3, dot, comma, 1, u"2.35"}, // half up on the decimal digits
        {u"2.3449", 2, 1, 3, dot, comma, 1, u"2.34"},
        {u"9.995", 2, 1, 3, dot, comma, 1, u"10.00"},
        {u"999999.5", 0, 1, 3, dot, comma, 1, u"1,000,000"},
        {u"0.999", 2, 0, 3, dot, comma, 1, u"1.00"},
        {u"5.", 2, 1, 3, dot, comma, 1, u"5.00"},
        {u".5", 1, 1, 3, dot, comma, 1, u"0.5"},
        {u"007.50", 1, 1, 3, dot, comma, 1, u"7.5"},
        {u"0.5", 2, 0, 3, dot, comma, 1, u".50"},
        {u"0.5", 2, 1, 3, dot, comma, 1, u"0.50"},
        {u"0.4", 0, 0, 3, dot, comma, 1, u"0"},
        {u"1234567", 0, 1, 32, dot, comma, 1, u"12,34,567"},
        {u"123456789", 0, 1, 32, dot, comma, 1, u"12,34,56,789"},
        {u"1234", 0, 1, 32, dot, comma, 1, u"1,234"},
        {u"123", 0, 1, 32, dot, comma, 1, u"123"},
        {u"1234567", 0, 1, 0, dot, comma, 1, u"1234567"},
        {u"1234", 0, 1, 1, dot, comma, 1, u"1,2,3,4"},
        {u"1234567.5", 1, 1, 3, word, space2, 1, u"1  234  567<d>5"},
        {u"-1.1", 1, 1, 3, dot, comma, 0, u"(1.1)"},
        {u"-1.1", 1, 1, 3, dot, comma, 1, u"-1.1"},
        {u"-1.1", 1, 1, 3, dot, comma, 2, u"- 1.1"},
        {u"-1.1", 1, 1, 3, dot, comma, 3, u"1.1-"},
        {u"-1.1", 1, 1, 3, dot, comma, 4, u"1.1 -"},
        {u"-1234.5", 0, 1, 3, dot, comma, 0, u"(1,235)"},
        {u"-0.5", 2, 0, 3, dot, comma, 1, u"-.50"},
        {u"-0.004", 2, 1, 3, dot, comma, 0, u"0.00"}, // rounds to zero: no sign
        {u"-0.005", 2, 1, 3, dot, comma, 1, u"-0.01"},
        {u"-0", 0, 1, 3, dot, comma, 1, u"0"},
    };
    for (const auto& c : cases) {
        const NUMBERFMTW fmt{c.digits, c.leadingZero, c.grouping, c.dec, c.thousand, c.negative};
        EXPECT_EQ(Format(c.value, &fmt), c.expected) << Show(c.value);
    }
}

TEST_F(LocTest, NumberFormatRefusesBadInput)
{
    char16_t dot[] = u".", comma[] = u",";
    const NUMBERFMTW good{2, 1, 3, dot, comma, 1};
    // Accepted text is an optional minus, ASCII digits and at most one point, with at least one
    // digit. Group separators, a plus, exponents, blanks and digits of other scripts, such as
    // U+0661, are refused.
    for (const char16_t* value : {u"", u"-", u".", u"-.", u"1.2.3", u"+1", u"1e5", u" 1", u"1 ", u"1,5", u"--1", u"1-",
                                  u"\u0661"}) {
        EXPECT_EQ(Format(value, &good), u"<fail>") << Show(value);
    }
    // Each row spoils a single field of the good format, so a refusal can be traced to that field.
    const NUMBERFMTW bad[] = {
        {10, 1, 3, dot, comma, 1}, {2, 2, 3, dot, comma, 1},     {2, 1, 33, dot, comma, 1},
        {2, 1, 10, dot, comma, 1}, {2, 1, 3, dot, comma, 5},     {2, 1, 3, nullptr, comma, 1},
        {2, 1, 3, dot, nullptr, 1},
    };
    for (const auto& f : bad)
        EXPECT_EQ(Format(u"1", &f), u"<fail>");

    char16_t buf[16];
    // A flag and an explicit format exclude each other; the last call here shows the same flag
    // accepted with a null format.
    EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, u"1", &good, buf, 16), 0);
    EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 1, u"1", nullptr, buf, 16), 0);
    EXPECT_EQ(GetNumberFormatW(0x1234, 0, u"1", nullptr, buf, 16), 0);
    // The locale is checked even when the format already supplies everything.
    EXPECT_EQ(GetNumberFormatW(0x1234, 0, u"1", &good, buf, 16), 0);
    EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, nullptr, &good, buf, 16), 0);
    EXPECT_GT(GetNumberFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, u"1", nullptr, buf, 16), 0);
}

TEST_F(LocTest, NumberFormatFromTheLocale)
{
    // With no format given, the locale decides all parts at once: hi_IN turns 1234567 into
    // 12,34,567.00 with its own grouping and two decimals.
    struct Case {
        const char* locale;
        const char16_t* value;
        const char16_t* expected;
    } cases[] = {
        {"hu_HU", u"-1234567.891", u"-1\u00A0234\u00A0567,89"},
        {"hu_HU", u"0.5", u"0,50"},
        {"en_US", u"1234.5", u"1,234.50"},
        {"en_US", u"-2.345", u"-2.35"},
        {"de_DE", u"1234567.5", u"1.234.567,50"},
        {"hi_IN", u"1234567", u"12,34,567.00"},
    };
    for (const auto& c : cases) {
        vx::SetUserLocale(c.locale);
        EXPECT_EQ(Format(c.value, nullptr), c.expected) << c.locale;
    }
    vx::SetUserLocale("en_US");
    EXPECT_EQ(Format(u"1234.5", nullptr, 0x0407), u"1.234,50");
}

TEST_F(LocTest, NumberFormatSizeProtocol)
{
    char16_t dot[] = u".", comma[] = u",";
    const NUMBERFMTW fmt{2, 1, 3, dot, comma, 0};
    EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"-1234", &fmt, nullptr, 0), 11); // "(1,234.00)"
    char16_t buf[16] = u"xxxxxxxxxxxxxxx";
    // Ten units would hold the text but not its terminator, so nothing is written.
    EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"-1234", &fmt, buf, 10), 0);
    EXPECT_EQ(std::u16string(buf), u"xxxxxxxxxxxxxxx");
    EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"-1234", &fmt, buf, 11), 11);
    EXPECT_EQ(std::u16string(buf), u"(1,234.00)");
    EXPECT_EQ(buf[11], u'x');
    EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"1", &fmt, buf, -1), 0);
    EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"1", &fmt, nullptr, 4), 0);
}

} // namespace
