// Variant conversions, the SQL text helpers and the kana/width mappings.
#include "fixture.h"

#include "vx/data/sqltext.h"
#include "vx/data/textmap.h"
#include "vx/data/variant.h"

namespace vx::data::test {
namespace {

using ValuesTest = DataTest;

// Separators are held to the locale's grouping: in en_US "1,234.5" reads as 1234.5, while "1,5"
// and "12,34,567" are type mismatches because their groups are not of three digits. A number that
// parses but does not fit the target, such as 40000 in VT_I2, is an overflow instead.
TEST_F(ValuesTest, TextConvertsToNumbersWithTheLocalesSigns)
{
    struct Case {
        const char* locale;
        const char16_t* text;
        VARTYPE vt;
        HRESULT hr;
        double value;
    } cases[] = {
        {"en_US", u"12", VT_I4, S_OK, 12},
        {"en_US", u" -7 ", VT_I2, S_OK, -7},
        {"en_US", u"12a", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"en_US", u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"en_US", u"1,234.5", VT_R8, S_OK, 1234.5},
        {"en_US", u"1,5", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {"en_US", u"12,34,567", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {"en_US", u"1,234,567", VT_I4, S_OK, 1234567},
        {"en_US", u"2.5", VT_I4, S_OK, 2},     // ties go to the even number
        {"en_US", u"3.5", VT_I4, S_OK, 4},
        {"en_US", u"40000", VT_I2, DISP_E_OVERFLOW, 0},
        {"en_US", u"-1", VT_UI1, DISP_E_OVERFLOW, 0},
        {"en_US", u"255", VT_UI1, S_OK, 255},
        {"en_US", u"4000000000", VT_UI4, S_OK, 4000000000.0},
        {"en_US", u"12.34", VT_CY, S_OK, 12.34},
        {"hu_HU", u"1,5", VT_R8, S_OK, 1.5},
        {"hu_HU", u"1\u00a0234,5", VT_R8, S_OK, 1234.5},
        {"de_DE", u"1.234,5", VT_R8, S_OK, 1234.5},
    };
    for (const auto& c : cases) {
        vx::SetUserLocale(c.locale);
        Variant out;
        HRESULT hr = ChangeType(Variant::Bstr(c.text), c.vt, &out);
        EXPECT_EQ(hr, c.hr) << vx::ToUtf8(c.text) << " in " << c.locale;
        // The value column of failing rows is a filler 0, so it is compared on success alone.
        // AsDouble lets one column serve integers, doubles and currency.
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(out.vt(), c.vt);
            EXPECT_DOUBLE_EQ(out.AsDouble(), c.value) << vx::ToUtf8(c.text);
        }
    }
}

// Date text depends on which parts of the value are set: 45356 is a whole day and prints no time,
// adding 14.5 / 24 prints 14:30:00 after the day, and 0.25, whose day part is zero, prints 6:00:00
// alone. A CY counts ten-thousandths, so 123400 prints as 12.34.
TEST_F(ValuesTest, ValuesBecomeTheLocalesText)
{
    struct Case {
        const char* locale;
        Variant value;
        const char16_t* text;
    } cases[] = {
        {"en_US", Variant::R8(1.5), u"1.5"},
        {"hu_HU", Variant::R8(1.5), u"1,5"},
        {"en_US", Variant::R4(0.1f), u"0.1"},
        {"en_US", Variant::R8(1e20), u"1E+20"},
        {"en_US", Variant::I4(-42), u"-42"},
        {"en_US", Variant::UI4(4000000000u), u"4000000000"},
        {"en_US", Variant::Currency(CY{123400}), u"12.34"},
        {"en_US", Variant::Bool(true), u"True"},
        {"hu_HU", Variant::Date(45356.0), u"2024. 03. 05."},
        {"hu_HU", Variant::Date(45356.0 + 14.5 / 24), u"2024. 03. 05. 14:30:00"},
        {"hu_HU", Variant::Date(0.25), u"6:00:00"},
    };
    for (const auto& c : cases) {
        vx::SetUserLocale(c.locale);
        Variant out;
        ASSERT_EQ(ChangeType(c.value, VT_BSTR, &out), S_OK);
        EXPECT_EQ(out.AsString(), c.text);
    }
}

TEST_F(ValuesTest, DatesReadInTheLocalesOrderAndIsoAlways)
{
    struct Case {
        const char* locale;
        const char16_t* text;
        bool ok;
        double date;
    } cases[] = {
        {"en_US", u"3/5/2024", true, 45356.0},
        {"de_DE", u"05.03.2024", true, 45356.0},
        {"hu_HU", u"2024. 03. 05.", true, 45356.0},
        {"en_US", u"2024-03-05 14:30", true, 45356.0 + 14.5 / 24},
        {"en_US", u"2:30 PM", true, 14.5 / 24},
        {"en_US", u"2/30/2024", false, 0},
        {"en_US", u"12", false, 0},
        {"en_US", u"1899-12-29 06:00", true, -1.25},
    };
    for (const auto& c : cases) {
        vx::SetUserLocale(c.locale);
        double d = 0;
        EXPECT_EQ(DateFromText(c.text, &d), c.ok) << vx::ToUtf8(c.text);
        if (c.ok) {
            EXPECT_NEAR(d, c.date, 1e-9) << vx::ToUtf8(c.text);
        }
    }
    LONG l = 0;
    EXPECT_EQ(VarI4FromStr(u"12a", LOCALE_USER_DEFAULT, 0, &l), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VarI4FromStr(u"-12", LOCALE_USER_DEFAULT, 0, &l), S_OK);
    EXPECT_EQ(l, -12);
    std::u16string text;
    // A billion days lies far past the year 9999, where OLE dates end. The currency line after it
    // gives -15000 / 10000 = -1.5, with a point because the last row above left en_US set.
    EXPECT_EQ(VarBstrFromDate(1e9, LOCALE_USER_DEFAULT, 0, &text), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VarBstrFromCy(CY{-15000}, LOCALE_USER_DEFAULT, 0, &text), S_OK);
    EXPECT_EQ(text, u"-1.5");
}

TEST_F(ValuesTest, NullConvertsOnlyToNull)
{
    Variant out;
    EXPECT_EQ(ChangeType(Variant::Null(), VT_BSTR, &out), DISP_E_TYPEMISMATCH);
    // An empty variant, unlike Null, has a text: the empty string.
    EXPECT_EQ(ChangeType(Variant(), VT_BSTR, &out), S_OK);
    EXPECT_EQ(out.AsString(), u"");
    EXPECT_EQ(ChangeType(Variant::Bytes({1, 2}), VT_BSTR, &out), DISP_E_TYPEMISMATCH);
}

TEST(SqlText, NamesAreBracketedAndValuesQuoted)
{
    struct Case {
        const char16_t* name;
        const char16_t* remove;
        const char16_t* bracketed;
    } cases[] = {
        {u"a[b]c", u"", u"[abc]"},
        {u"x.y!z", u".!", u"[xyz]"},
        {u"a.b", u"", u"[a.b]"},
        {u"a.b", u".", u"[ab]"},
        {u"]]", u"", u"[]"},
    };
    // Brackets are dropped from the name, along with each character listed in remove, before the
    // outer pair is added; a point stays unless remove names it.
    for (const auto& c : cases)
        EXPECT_EQ(BracketName(c.name, c.remove), c.bracketed);
    // Seventy characters are cut to 64, with the brackets not counted.
    EXPECT_EQ(BracketName(std::u16string(70, u'n')), u"[" + std::u16string(64, u'n') + u"]");
    EXPECT_EQ(QuoteText(u"it's"), u"'it''s'");
    // The second and third arguments go around the escaped text as live wildcards, while the same
    // characters inside the text are wrapped in brackets and match literally, as the next line
    // shows.
    EXPECT_EQ(QuoteLikePattern(u"it's", u"%", u"%"), u"'%it''s%'");
    EXPECT_EQ(QuoteLikePattern(u"5%_*[x"), u"'5[%][_][*][[]x'");
    EXPECT_EQ(QuoteIdentifier(u"a\"b"), u"\"a\"\"b\"");
}

TEST(TextMap, KanaAndWidthFold)
{
    // Full-width hiragana "ga ki" to half-width katakana: the voiced "ga" takes two characters.
    const std::u16string hiragana = u"\u304C\u304D";
    const std::u16string halfKatakana = u"\uFF76\uFF9E\uFF77";
    EXPECT_EQ(MapText(hiragana, LCMAP_KATAKANA | LCMAP_HALFWIDTH), halfKatakana);
    EXPECT_EQ(MapText(u"\uFF21bc", LCMAP_HALFWIDTH | LCMAP_LOWERCASE), u"abc");
    EXPECT_EQ(MapText(u"xABCx", LCMAP_KATAKANA | LCMAP_LOWERCASE), u"xabcx");

    // The classic size protocol: asking first, a short buffer failing.
    int need = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_KATAKANA | LCMAP_HALFWIDTH, hiragana.c_str(), 2, nullptr, 0);
    EXPECT_EQ(need, 3);
    // Exactly three units, with no room for a terminator: the source length is passed as 2, so
    // only the mapped characters are written and the string below is built by length.
    char16_t buf[3];
    EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_KATAKANA | LCMAP_HALFWIDTH, hiragana.c_str(), 2, buf, 2), 0);
    EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_KATAKANA | LCMAP_HALFWIDTH, hiragana.c_str(), 2, buf, 3), 3);
    EXPECT_EQ(std::u16string(buf, 3), halfKatakana);
}

} // namespace
} // namespace vx::data::test
