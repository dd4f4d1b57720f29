/*
 * Checks number parsing, number formatting, string comparison and buffer helpers on wide and 8-bit
 * text. Larger tests walk a table of inputs with expected results and print the failing input as
 * UTF-8; single checks after them cover null pointers, limits and the 8-bit variants. The buffer
 * test reuses one array, so its steps depend on what the step before left there.
 */
#include "vx/base/crt.h"

#include "vx/base/codepage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Comparison functions promise just the sign of their result, so it is reduced to -1, 0 or 1
// before it meets the table.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(CrtToInt, WtoiAndWtolStopAndSaturate)
{
    // Parsing skips leading white space, U+3000 included, takes one sign and then digits up to the
    // first other character: "  -17xyz" gives -17. A sign must touch its digit, so "- 5" gives 0,
    // and values out of range clamp to the nearest limit.
    struct {
        const char16_t* in;
        int want;
    } const cases[] = {
        {u"42", 42},
        {u"  -17xyz", -17},
        {u"+5", 5},
        {u"\t\n 8", 8},
        {u"\u3000 12", 12},
        {u"", 0},
        {u"abc", 0},
        {u"- 5", 0},
        {u"--5", 0},
        {u"12.9", 12},
        {u"2147483647", INT_MAX},
        {u"2147483648", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"-2147483649", INT_MIN},
        {u"99999999999999999999999", INT_MAX},
        {u"0000000000000000000000012", 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_wtoi(c.in), c.want) << vx::ToUtf8(c.in);
        EXPECT_EQ(_wtol(c.in), LONG(c.want));
    }
    EXPECT_EQ(_wtoi(nullptr), 0);
    EXPECT_EQ(_wtoi64(u"9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(_wtoi64(u"9223372036854775808"), LLONG_MAX);
    // This value fits exactly, though its magnitude is one more than LLONG_MAX; the next line is
    // the real clamp.
    EXPECT_EQ(_wtoi64(u"-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(_wtoi64(u"-99999999999999999999"), LLONG_MIN);
    EXPECT_EQ(_wtoi64(u" 5000000000 "), 5000000000LL);
}

TEST(CrtToFloat, ClassicGrammar)
{
    const double inf = std::numeric_limits<double>::infinity();
    // D works as an exponent letter like E, and an exponent without digits is dropped, so "1e+"
    // gives 1. The exponent has to be combined with the digits before range is judged: 1e-33
    // written out with e340 is 1e307, not infinity.
    struct {
        const char16_t* in;
        double want;
    } const cases[] = {
        {u"1.5", 1.5},
        {u"  -2.5e3", -2500.0},
        {u"1d2", 100.0},
        {u"1D-2", 0.01},
        {u"2E+1", 20.0},
        {u"3.e2", 300.0},
        {u".5", 0.5},
        {u"-.5x", -0.5},
        {u"5.", 5.0},
        {u"1e", 1.0},
        {u"1e+", 1.0},
        {u"1ex", 1.0},
        {u"7d", 7.0},
        {u".", 0.0},
        {u"-", 0.0},
        {u"", 0.0},
        {u"e5", 0.0},
        {u"inf", 0.0},
        {u"nan", 0.0},
        {u"0x1A", 0.0},
        {u"1,5", 1.0},
        {u"12abc", 12.0},
        {u"1e999", inf},
        {u"-1e999", -inf},
        {u"1e-999", 0.0},
        {u"0e999999", 0.0},
        {u"0.000000000000000000000000000000001e340", 1e307},
        {u"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_wtof(c.in), c.want) << vx::ToUtf8(c.in);
    EXPECT_EQ(_wtof(nullptr), 0.0);
    // Negative zero equals zero, so it takes the sign bit to show that the minus survived the
    // underflow.
    EXPECT_TRUE(std::signbit(_wtof(u"-1e-999")));

    EXPECT_EQ(vx::AtoF("  -2.5D2mm"), -250.0);
    EXPECT_EQ(vx::AtoF("0.1"), 0.1);
    EXPECT_EQ(vx::AtoF("3,25"), 3.0);
    EXPECT_EQ(vx::AtoF(nullptr), 0.0);
}

TEST(CrtToInt, StrToLongBasesAndEnd)
{
    // used counts white space and sign too. With base 0 a leading 0 selects octal, so "019" stops
    // at 9 with value 1 after two characters. "0x" without a hex digit after it consumes just the
    // 0, and "zz" is 35 * 36 + 35 = 1295.
    struct {
        const char16_t* in;
        int base;
        LONG want;
        int used; // characters consumed; 0 means end == str
    } const cases[] = {
        {u"0x1A", 16, 26, 4},
        {u"0x1A", 0, 26, 4},
        {u"1A", 16, 26, 2},
        {u"017", 0, 15, 3},
        {u"019", 0, 1, 2},
        {u"0x", 16, 0, 1},
        {u"0xg", 0, 0, 1},
        {u"zz", 36, 1295, 2},
        {u"  -123abc", 10, -123, 6},
        {u"99999999999", 10, std::numeric_limits<LONG>::max(), 11},
        {u"-2147483648", 10, std::numeric_limits<LONG>::min(), 11},
        {u"-80000001", 16, std::numeric_limits<LONG>::min(), 9},
        {u"xyz", 10, 0, 0},
        {u"  ", 10, 0, 0},
        {u"12", 1, 0, 0},
        {u"12", 37, 0, 0},
    };
    for (const auto& c : cases) {
        // Starts as null, so the check below also proves that end is set when nothing could be
        // converted.
        char16_t* end = nullptr;
        EXPECT_EQ(vx::StrToLong(c.in, &end, c.base), c.want) << vx::ToUtf8(c.in);
        EXPECT_EQ(end - c.in, c.used) << vx::ToUtf8(c.in);
    }
    EXPECT_EQ(vx::StrToLong(u"77", nullptr, 8), 63);
}

TEST(CrtToString, IntToStringUsesTheArgumentWidth)
{
    // In base 16 a negative number shows the bits of its own type, so -1 has eight digits as int
    // and four as short. Base 10 keeps the minus.
    EXPECT_EQ(vx::IntToString(-1, 16), u"ffffffff");
    EXPECT_EQ(vx::IntToString(-1LL, 16), u"ffffffffffffffff");
    EXPECT_EQ(vx::IntToString(short(-1), 16), u"ffff");
    EXPECT_EQ(vx::IntToString(-255), u"-255");
    EXPECT_EQ(vx::IntToString(255, 2), u"11111111");
    EXPECT_EQ(vx::IntToString(0), u"0");
    EXPECT_EQ(vx::IntToString(35, 36), u"z");
    EXPECT_EQ(vx::IntToString(LLONG_MIN), u"-9223372036854775808");
    EXPECT_EQ(vx::IntToString(4294967295u), u"4294967295");
    EXPECT_EQ(vx::IntToString(10, 37), u"");
    EXPECT_EQ(vx::IntToString(10, 1), u"");
}

TEST(CrtCompare, CaseInsensitiveFolding)
{
    struct {
        const char16_t* a;
        const char16_t* b;
        int want;
    } const cases[] = {
        {u"Árvíztűrő tükörfúrógép", u"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP", 0},
        {u"abc", u"ABD", -1},
        {u"ABD", u"abc", 1},
        {u"a", u"AB", -1},
        {u"", u"", 0},
        {u"ς", u"Σ", 0},           // final sigma folds to sigma
        {u"\U00010428", u"\U00010400", 0}, // Deseret, outside the BMP
        {u"_", u"A", -1},          // folding goes to lower case: '_' < 'a'
        {u"\uFF21", u"\U00010000", 1}, // code unit order after folding
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(_wcsicmp(c.a, c.b)), c.want) << vx::ToUtf8(c.a) << " / " << vx::ToUtf8(c.b);
        EXPECT_EQ(Sign(lstrcmpiW(c.a, c.b)), c.want);
    }
    EXPECT_EQ(_wcsicmp(nullptr, u""), 0);
    EXPECT_LT(_wcsicmp(nullptr, u"a"), 0);

    // Bounded: these buffers have no terminator within n.
    const char16_t x[3] = {u'A', u'B', u'C'};
    const char16_t y[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(_wcsnicmp(x, y, 3), 0);
    EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcY", 3), 0);
    EXPECT_NE(_wcsnicmp(u"ABCx", u"abcY", 4), 0);
    EXPECT_EQ(_wcsnicmp(u"ab", u"AB", 10), 0);
    EXPECT_EQ(_wcsnicmp(u"x", u"y", 0), 0);
}

TEST(CrtCompare, OrdinalAndNarrow)
{
    EXPECT_LT(lstrcmpW(u"Apple", u"apple"), 0);
    EXPECT_EQ(lstrcmpW(u"same", u"same"), 0);
    EXPECT_GT(lstrcmpW(u"b", u"abc"), 0);
    EXPECT_EQ(lstrcmpW(nullptr, u""), 0);

    EXPECT_EQ(_stricmp("HeLLo", "hello"), 0);
    EXPECT_LT(_stricmp("_", "A"), 0);
    EXPECT_NE(_stricmp("\xE1", "\xC1"), 0); // not ASCII: compared as is
    EXPECT_EQ(_strnicmp("ABCdef", "abcXYZ", 3), 0);
    EXPECT_NE(_strnicmp("ABCdef", "abcXYZ", 4), 0);
    EXPECT_GT(lstrcmpA("\x80", "a"), 0); // bytes compare unsigned
    EXPECT_EQ(lstrcmpiA("MiXed", "mixED"), 0);
    EXPECT_LT(lstrcmpA(nullptr, "a"), 0);
}

TEST(CrtBuffer, LengthCopyAndCaseInPlace)
{
    EXPECT_EQ(lstrlenW(u"hello"), 5);
    EXPECT_EQ(lstrlenW(nullptr), 0);

    char16_t buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // The count includes the terminator, so 5 leaves room for four characters, and the # at index
    // 5 shows nothing was written beyond.
    EXPECT_EQ(lstrcpynW(buf, u"hello world", 5), buf);
    EXPECT_EQ(std::u16string(buf), u"hell");
    EXPECT_EQ(buf[5], u'#');
    lstrcpynW(buf, u"ab", 5);
    EXPECT_EQ(std::u16string(buf), u"ab");
    // Count 1 writes just the terminator, so the b of the earlier copy stays at index 1.
    lstrcpynW(buf, u"xyz", 1);
    EXPECT_EQ(buf[0], u'\0');
    EXPECT_EQ(buf[1], u'b');
    buf[0] = u'q';
    lstrcpynW(buf, u"xyz", 0);
    EXPECT_EQ(buf[0], u'q');
    lstrcpynW(buf, nullptr, 4);
    EXPECT_EQ(buf[0], u'\0');
    EXPECT_EQ(lstrcpynW(nullptr, u"a", 3), nullptr);

    char16_t text[] = u"árvíz \U00010428 ok";
    EXPECT_EQ(_wcsupr(text), text);
    EXPECT_EQ(std::u16string(text), u"ÁRVÍZ \U00010400 OK");
    _wcslwr(text);
    EXPECT_EQ(std::u16string(text), u"árvíz \U00010428 ok");
    EXPECT_EQ(_wcsupr(nullptr), nullptr);
}

} // namespace
