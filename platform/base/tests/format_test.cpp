/*
 * Checks what CString formatting prints, by running real format strings with real arguments and
 * comparing the text with literals. The helpers W and A format through the wide and the narrow
 * string class, and most tests build a table of label, result and expected text that Check
 * compares row by row. The rows that depend on the ANSI code page use a fixture that sets the page
 * before the test and restores it afterwards. The later tests cover arguments that do not fit
 * their conversion, limits on width and precision, and a string that is its own argument.
 */
#include "vx/base/cstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Results compared as UTF-8 so that failures read well.
template <class... Args>
std::string W(const char16_t* fmt, const Args&... args)
{
    CStringW s;
    // The parameters are const references, so an array reaches this call with its size still in
    // its type. The "%s array" row depends on that: its four characters have no terminator.
    s.Format(fmt, args...);
    return vx::ToUtf8(s.View());
}

// Returns the bytes as they are, in the ANSI code page, so expected texts for this helper are
// written as code page bytes such as \xE9.
template <class... Args>
std::string A(const char* fmt, const Args&... args)
{
    CStringA s;
    s.Format(fmt, args...);
    return s.Str();
}

// The result is formatted while the row is being built, so any state it depends on, such as the
// code page, must be set before the table. The label only names the row in a failure message.
struct Case {
    const char* what;
    std::string got;
    std::string want;
};

void Check(const std::vector<Case>& cases)
{
    // EXPECT rather than ASSERT, so one wrong row does not hide those after it. A failure is
    // reported at the same place for every row, and only the label tells them apart.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// Holds the code page for tests that convert between narrow and wide text. TearDown restores the
// saved page even when the test itself switched to another one.
class FmtAnsi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the next line, or TearDown would restore 1250 instead of the page that
        // was in force.
        m_saved = vx::GetAnsiCodePage();
        ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    }
    void TearDown() override { vx::SetAnsiCodePage(m_saved); }

private:
    UINT m_saved = 1250;
};

// Passed straight to %d in the enum row, which expects the value 3 without a cast.
enum Colour { Red = 3 };

// Besides sizes, the rows fix how flags combine. A precision or a minus sign switches zero padding
// off: %08.3d of 7 gives five spaces and 007. The 0x prefix counts towards the width, so %#08x of
// 0xab has eight characters in all, and zero gets no prefix. A negative * width means left
// alignment, and %.0d of 0 prints nothing.
TEST(FmtInteger, Conversions)
{
    // The l prefix keeps 32 bits whatever the size of long, so %lx prints this as 23456789,
    // without the leading 1.
    const long big = 0x123456789L; // long is 64-bit here, 32-bit on the classic platform
    // Without a size prefix the argument's own width counts: %x of an int64 -1 gives sixteen f's,
    // of a short -1 eight. A prefix cuts or widens first: h turns 65537 (0x10001) into 1, hh turns
    // 255 into -1, and ll extends an int -1 to 64 bits. The conversion letter, not the argument,
    // decides the sign, so %d shows DWORD 0xFFFFFFFF as -1.
    Check({
        {"%d", W(u"%d", 42), "42"},
        {"%i", W(u"%i", -42), "-42"},
        {"%d min", W(u"%d", INT_MIN), "-2147483648"},
        {"%u -1", W(u"%u", -1), "4294967295"},
        {"%d DWORD", W(u"%d", DWORD(0xFFFFFFFF)), "-1"},
        {"%x -1", W(u"%x", -1), "ffffffff"},
        {"%x int64 -1", W(u"%x", std::int64_t(-1)), "ffffffffffffffff"},
        {"%X", W(u"%X", 0xABCDEF), "ABCDEF"},
        {"%04X", W(u"%04X", 0xA), "000A"},
        {"%04X wide", W(u"%04X", 0x12345), "12345"},
        {"%lx long", W(u"%lx", big), "23456789"},
        {"%lu -1L", W(u"%lu", -1L), "4294967295"},
        {"%ld", W(u"%ld", LONG(-5)), "-5"},
        {"%llx int", W(u"%llx", -1), "ffffffffffffffff"},
        {"%llu", W(u"%llu", ULLONG_MAX), "18446744073709551615"},
        {"%I64d", W(u"%I64d", LLONG_MIN), "-9223372036854775808"},
        {"%I64x", W(u"%I64x", 0x1122334455667788LL), "1122334455667788"},
        {"%I32d", W(u"%I32d", std::int64_t(0x100000005LL)), "5"},
        {"%zu", W(u"%zu", std::size_t(123)), "123"},
        {"%Id", W(u"%Id", std::ptrdiff_t(-9)), "-9"},
        {"%hd", W(u"%hd", 65537), "1"},
        {"%hx", W(u"%hx", -1), "ffff"},
        {"%hhd", W(u"%hhd", 255), "-1"},
        {"%o", W(u"%o", 8), "10"},
        {"%#o", W(u"%#o", 8), "010"},
        {"%#o 0", W(u"%#o", 0), "0"},
        {"%#x", W(u"%#x", 255), "0xff"},
        {"%#X", W(u"%#X", 255), "0XFF"},
        {"%#x 0", W(u"%#x", 0), "0"},
        {"%+d", W(u"%+d", 5), "+5"},
        {"% d", W(u"% d", 5), " 5"},
        {"%+ d", W(u"%+ d", 5), "+5"},
        {"%+u", W(u"%+u", 5), "5"},
        {"%05d", W(u"%05d", -42), "-0042"},
        {"%5d", W(u"%5d", -42), "  -42"},
        {"%-5d|", W(u"%-5d|", 42), "42   |"},
        {"%-05d|", W(u"%-05d|", 42), "42   |"},
        {"%.3d", W(u"%.3d", 7), "007"},
        {"%.0d 0", W(u"%.0d", 0), ""},
        {"%08.3d", W(u"%08.3d", 7), "     007"},
        {"%#08x", W(u"%#08x", 0xab), "0x0000ab"},
        {"%*d", W(u"%*d", 5, 42), "   42"},
        {"%-*d", W(u"%*d|", -5, 42), "42   |"},
        {"%.*d", W(u"%.*d", 4, 42), "0042"},
        {"bool", W(u"%d", true), "1"},
        {"enum", W(u"%d", Red), "3"},
        {"char", W(u"%d", 'A'), "65"},
        {"short", W(u"%x", short(-1)), "ffffffff"},
        {"uint8", W(u"%u", BYTE(200)), "200"},
    });
}

TEST(FmtFloat, Conversions)
{
    // Infinity and NaN print as words, in capitals for %F and %G. Zero padding does not apply to
    // them: %05f gives two spaces and inf.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // %g turns to exponent form below 1e-4 or once the exponent reaches the precision, judged
    // after rounding: 999999.5 becomes 1e+06 at six digits, while 100000 stays plain. A precision
    // of 0 counts as 1 there, and the tie 2.5 goes to the even 2. A negative * precision counts as
    // none given, so -1 yields the usual six decimals.
    Check({
        {"%f", W(u"%f", 3.14159), "3.141590"},
        {"%.2f", W(u"%.2f", 3.14159), "3.14"},
        {"%.*f", W(u"%.*f", 3, 2.0), "2.000"},
        {"%.*f negative", W(u"%.*f", -1, 2.0), "2.000000"},
        {"%5.2f", W(u"%5.2f", 3.14159), " 3.14"},
        {"%08.3f", W(u"%08.3f", -3.14159), "-003.142"},
        {"%-8.1f|", W(u"%-8.1f|", 2.26), "2.3     |"},
        {"%+.1f", W(u"%+.1f", 2.0), "+2.0"},
        {"% .1f", W(u"% .1f", 2.0), " 2.0"},
        {"%.0f", W(u"%.0f", 0.4), "0"},
        {"%#.0f", W(u"%#.0f", 3.0), "3."},
        {"%.1f -0", W(u"%.1f", -0.0), "-0.0"},
        {"%f big", W(u"%f", 1e20), "100000000000000000000.000000"},
        {"%f float", W(u"%f", 0.5f), "0.500000"},
        {"%e", W(u"%e", 12345.678), "1.234568e+04"},
        {"%E", W(u"%E", 12345.678), "1.234568E+04"},
        {"%e 0", W(u"%e", 0.0), "0.000000e+00"},
        {"%.2e small", W(u"%.2e", 1.5e-300), "1.50e-300"},
        {"%#.0e", W(u"%#.0e", 5.0), "5.e+00"},
        {"%g 1e6", W(u"%g", 1000000.0), "1e+06"},
        {"%g 1e5", W(u"%g", 100000.0), "100000"},
        {"%g 1e-4", W(u"%g", 0.0001), "0.0001"},
        {"%g 1e-5", W(u"%g", 0.00001), "1e-05"},
        {"%g pi", W(u"%g", 3.14159265), "3.14159"},
        {"%g 0", W(u"%g", 0.0), "0"},
        {"%g 1.5", W(u"%g", 1.5), "1.5"},
        {"%g 100", W(u"%g", 100.0), "100"},
        {"%g round up", W(u"%g", 999999.5), "1e+06"},
        {"%g 1e100", W(u"%g", 1e100), "1e+100"},
        {"%g large", W(u"%g", 123456789.0), "1.23457e+08"},
        {"%.3g", W(u"%.3g", 1234.5), "1.23e+03"},
        {"%.0g", W(u"%.0g", 2.5), "2"},
        {"%#g", W(u"%#g", 1.0), "1.00000"},
        {"%#g 1e6", W(u"%#g", 1e6), "1.00000e+06"},
        {"%G", W(u"%G", 1e-10), "1E-10"},
        {"%10.4g|", W(u"%10.4g|", 3.14159), "     3.142|"},
        {"%f inf", W(u"%f", inf), "inf"},
        {"%f -inf", W(u"%f", -inf), "-inf"},
        {"%+f inf", W(u"%+f", inf), "+inf"},
        {"%F", W(u"%F", 1.5), "1.500000"},
        {"%F inf", W(u"%F", inf), "INF"},
        {"%e nan", W(u"%e", nan), "nan"},
        {"%G nan", W(u"%G", nan), "NAN"},
        {"%g -nan", W(u"%g", -nan), "-nan"},
        {"%05f inf", W(u"%05f", inf), "  inf"},
    });
}

TEST(FmtText, StringsCharsPointers)
{
    // Four characters and no terminator: the length has to come from the array type, as a search
    // for a NUL would run past the end.
    const char16_t noNul[4] = {u'a', u'b', u'c', u'd'};
    // Typed null pointers, so that they arrive as missing strings and print (null). The precision
    // cuts that text as well: %.3s leaves "(nu".
    const char* nullNarrow = nullptr;
    const char16_t* nullWide = nullptr;
    // %s stops at the first NUL, so five characters holding ab, NUL, cd print as ab. A precision
    // counts UTF-16 units but does not leave half a surrogate pair: "a" and an emoji are three
    // units, and a cut at two keeps only "a". An unknown or incomplete conversion is copied as it
    // stands and uses up no argument, which is why the 5 after %y still reaches %d.
    Check({
        {"%s", W(u"<%s>", u"szöveg"), "<szöveg>"},
        {"%s CString", W(u"%s", CString(u"cs")), "cs"},
        {"%s std", W(u"%s", std::u16string(u"std")), "std"},
        {"%s view", W(u"%s", std::u16string_view(u"view")), "view"},
        {"%s embedded NUL", W(u"%s", CString(u"ab\0cd", 5)), "ab"},
        {"%s array", W(u"%s", noNul), "abcd"},
        {"%s null", W(u"%s", nullWide), "(null)"},
        {"%S null", W(u"%S", nullNarrow), "(null)"},
        {"%.3s null", W(u"%.3s", nullWide), "(nu"},
        {"%.3s", W(u"%.3s", u"abcdef"), "abc"},
        {"%.0s", W(u"[%.0s]", u"abc"), "[]"},
        {"%-8s|", W(u"%-8s|", u"ab"), "ab      |"},
        {"%8s|", W(u"%8s|", u"ab"), "      ab|"},
        {"%5.2s|", W(u"%5.2s|", u"abcdef"), "   ab|"},
        {"%05s", W(u"%05s", u"ab"), "000ab"},
        {"%*s", W(u"%*s|", 4, u"x"), "   x|"},
        {"%.2s pair", W(u"%.2s", u"a\U0001F600"), "a"},
        {"%c", W(u"%c", u'Ő'), "Ő"},
        {"%c int", W(u"%c", 0x151), "ő"},
        {"%c 65", W(u"%c", 65), "A"},
        {"%3c", W(u"%3c|", u'x'), "  x|"},
        {"%-3c", W(u"%-3c|", u'x'), "x  |"},
        {"%p null", W(u"%p", nullptr), "0000000000000000"},
        {"%p", W(u"%p", reinterpret_cast<void*>(std::uintptr_t(0xABC123))), "0000000000ABC123"},
        {"%20p", W(u"%20p|", reinterpret_cast<void*>(std::uintptr_t(0x10))), "    0000000000000010|"},
        {"%%", W(u"100%%"), "100%"},
        {"%% with args", W(u"%d%%", 5), "5%"},
        {"lone %", W(u"50%"), "50%"},
        {"unknown", W(u"%y %d", 5), "%y 5"},
        {"incomplete", W(u"a %-5", 5), "a %-5"},
        {"no format", W(static_cast<const char16_t*>(nullptr), 5), ""},
        {"plain", W(u"no specs"), "no specs"},
    });
}

// For strings and typed characters the argument's own type decides whether it is converted, so %s
// takes narrow or wide text in both classes. A plain integer has no such type, so there the letter
// decides: %C reads 0xD5 as a code page byte in a wide string, but 0x151 as a UTF-16 unit in a
// narrow one. A character the page lacks becomes a question mark.
TEST_F(FmtAnsi, WidthConversions)
{
    // é is E9 and Ő is D5 in 1250.
    Check({
        {"W %S narrow", W(u"%S", "k\xE9p"), "kép"},
        {"W %s narrow arg", W(u"%s", "k\xE9p"), "kép"},
        {"W %hs", W(u"%hs", "k\xE9p"), "kép"},
        {"W %s CStringA", W(u"%s", CStringA("\xD5")), "Ő"},
        {"W %c narrow char", W(u"%c", '\xD5'), "Ő"},
        {"W %C int", W(u"%C", 0xD5), "Ő"},
        {"W %hc int", W(u"%hc", 0xE9), "é"},
        {"A %s", A("%s", "k\xE9p"), "k\xE9p"},
        {"A %S wide", A("%S", u"kép"), "k\xE9p"},
        {"A %s wide arg", A("%s", u"Ő"), "\xD5"},
        {"A %ls", A("%ls", u"é"), "\xE9"},
        {"A %s CStringW", A("%s", CStringW(u"é")), "\xE9"},
        {"A %s unmappable", A("%s", u"\u4E2D"), "?"},
        {"A %c", A("%c", 'x'), "x"},
        {"A %c int", A("%c", 0xE9), "\xE9"},
        {"A %C int", A("%C", 0x151), "\xF5"},
        {"A %c wide char", A("%c", u'ő'), "\xF5"},
        {"A %d", A("%05.1f|%-4d|%x", 2.26, 7, 255u), "002.3|7   |ff"},
        {"A %.2s", A("%.2s", u"éáú"), "\xE9\xE1"},
    });
}

TEST_F(FmtAnsi, PrecisionDoesNotSplitDoubleByteCharacters)
{
    // Replaces the 1250 of SetUp for this test only.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    // "a" then two double-byte characters: 3 bytes would end inside the second one.
    EXPECT_EQ(A("%.4s", "a\x82\xA0\x82\xA2"), "a\x82\xA0");
    // The precision counts bytes: 1 + 2 + 2 = 5 takes the whole text. With 4, only the lead byte
    // of the last character would fit, so that character is left out.
    EXPECT_EQ(A("%.5s", "a\x82\xA0\x82\xA2"), "a\x82\xA0\x82\xA2");
}

TEST(FmtMismatch, NeverCrashesNorReadsMemory)
{
    // A double given to %d is cut towards zero, NaN becomes 0 and 1e300 stops at the largest
    // 64-bit value. Text given to a number conversion is printed as text, with the width still
    // applied. A conversion without an argument prints nothing, and surplus arguments are ignored.
    // A string in the place of a * width is used up without effect, so the 3 after it is still the
    // number printed.
    Check({
        {"%d double", W(u"%d", 3.9), "3"},
        {"%d -double", W(u"%d", -3.9), "-3"},
        {"%x double", W(u"%x", 255.0), "ff"},
        {"%d nan", W(u"%d", std::nan("")), "0"},
        {"%d huge", W(u"%d", 1e300), "9223372036854775807"},
        {"%d string", W(u"%d", u"abc"), "abc"},
        {"%5d string", W(u"%5d|", u"ab"), "   ab|"},
        {"%x pointer", W(u"%x", reinterpret_cast<void*>(std::uintptr_t(0xbeef))), "beef"},
        {"%s int", W(u"%s", 42), "42"},
        {"%s negative", W(u"%s", -7), "-7"},
        {"%s unsigned", W(u"%s", 4000000000u), "4000000000"},
        {"%s double", W(u"%s", 2.5), "2.5"},
        {"%-4s int", W(u"%-4s|", 1), "1   |"},
        {"%s null pointer", W(u"%s", static_cast<void*>(nullptr)), "(null)"},
        {"%s pointer", W(u"%s", reinterpret_cast<void*>(std::uintptr_t(0x20))), "0000000000000020"},
        {"%f int", W(u"%f", 2), "2.000000"},
        {"%g int64", W(u"%g", std::int64_t(-1000000)), "-1e+06"},
        {"%f string", W(u"%f", u"txt"), "txt"},
        {"%c string", W(u"%c", u"str"), "str"},
        {"%c double", W(u"%c", 65.7), "A"},
        {"%p int", W(u"%p", 0x1234), "0000000000001234"},
        {"missing", W(u"%d|%d|%s", 1), "1||"},
        {"none", W(u"[%s]"), "[]"},
        {"missing *", W(u"[%*d]"), "[]"},
        {"* given string", W(u"[%*d]", u"w", 3), "[3]"},
        {"%n", W(u"a%nb", 0), "ab"},
        {"extra args", W(u"%d", 1, 2, 3), "1"},
    });
}

TEST(FmtLimits, WidthAndPrecisionAreBounded)
{
    // The width is cut to 100000, so a format string cannot ask for a huge allocation.
    EXPECT_EQ(W(u"%999999999d", 1).size(), 100000u);
    // The precision has the same bound: "1." and 100000 decimals make 100002 characters.
    EXPECT_EQ(W(u"%.999999999f", 1.0).size(), 100002u);
    // A negative * width is normally negated, but the negation of INT_MIN does not fit an int. The
    // bound has to hold here too.
    EXPECT_EQ(W(u"%*d", INT_MIN, 1).size(), 100000u);
}

TEST(FmtString, FormatReplacesAppendFormatAppends)
{
    CString s = u"old";
    s.Format(u"%d-%s", 1, u"a");
    EXPECT_EQ(s, u"1-a");
    // Appends to what Format left, and the 02 pads 7 to 07.
    s.AppendFormat(u"+%02d", 7);
    EXPECT_EQ(s, u"1-a+07");
    s.Format(u"<%s>", s); // the argument is read before the string changes
    EXPECT_EQ(s, u"<1-a+07>");
    // The string is both source and destination: its eight characters must be read before it
    // grows, and the result has sixteen.
    s.AppendFormat(u"%s", s);
    EXPECT_EQ(s, u"<1-a+07><1-a+07>");
    // An empty format clears the string rather than leaving the old text.
    s.Format(u"");
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
