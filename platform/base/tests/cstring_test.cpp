/*
 * Fixes what callers may expect of CStringW and CStringA, from construction and conversion to
 * searching, editing, tokenizing, buffer access and hashing, and of the exception classes. Wide
 * text follows Unicode rules for case and white space, while 8-bit text follows ASCII ones.
 * Out-of-range arguments are treated in two ways: substring, insert and delete calls clamp them,
 * whereas element access throws CInvalidArgException. Converting between widths depends on the
 * ANSI code page, which is shared state, so the StrAnsi fixture sets it and puts the old one back.
 * Several tests edit one string step by step, so their line order matters.
 */
#include "vx/base/cstring.h"

#include <gtest/gtest.h>

#include <ostream>
#include <unordered_map>

// GoogleTest finds these by argument type, so they sit in the global namespace beside the string
// classes. They are static because collections_test.cpp defines the same function.
[[maybe_unused]] static void PrintTo(const CStringW& s, std::ostream* os) { *os << "u\"" << vx::ToUtf8(s.View()) << '"'; }
[[maybe_unused]] static void PrintTo(const CStringA& s, std::ostream* os) { *os << '"' << s.Str() << '"'; }

namespace {

// The conversions under test assume the Hungarian page; other tests may change it.
class StrAnsi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the change: TearDown also runs when the assertion below fails, and it must
        // have the real earlier page to restore.
        m_saved = vx::GetAnsiCodePage();
        ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    }
    void TearDown() override { vx::SetAnsiCodePage(m_saved); }

private:
    UINT m_saved = 1250;
};

TEST(StrConstruct, NullEmptyAndCounts)
{
    EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString(nullptr).IsEmpty());
    EXPECT_EQ(CString(u'x', 3), u"xxx");
    EXPECT_TRUE(CString(u'x', 0).IsEmpty());
    // A repeat count below zero just gives an empty string, but a negative length with a pointer
    // throws, as does null with a length above zero.
    EXPECT_TRUE(CString(u'x', -2).IsEmpty());
    EXPECT_EQ(CString(u"abcdef", 3), u"abc");
    EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr), 0).IsEmpty());
    EXPECT_THROW(CString(static_cast<const char16_t*>(nullptr), 2), CInvalidArgException);
    EXPECT_THROW(CString(u"abc", -1), CInvalidArgException);
    EXPECT_EQ(CString(std::u16string(u"std")), u"std");
    EXPECT_EQ(CString(std::u16string_view(u"view")), u"view");

    CString s = u"first";
    s = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = u'z';
    EXPECT_EQ(s, u"z");
    s = std::u16string_view(u"sv");
    EXPECT_EQ(s, u"sv");
}

TEST(StrConstruct, EmbeddedNulKeepsLengthButPointerStopsAtIt)
{
    const CString s(u"ab\0cd", 5);
    EXPECT_EQ(s.GetLength(), 5);
    // Passing s as a plain pointer loses its length, so counting ends at the first null character.
    // The comparison and the hash below must use the full five units.
    EXPECT_EQ(lstrlenW(s), 2);
    EXPECT_EQ(s.GetAt(3), u'c');
    EXPECT_NE(s, CString(u"ab"));
    EXPECT_NE(std::hash<CString>{}(s), std::hash<CString>{}(CString(u"ab")));
}

TEST_F(StrAnsi, WidthConversionGoesThroughAnsiCodePage)
{
    const char* ansi = "\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p";
    const char16_t* wide = u"Árvíztűrő tükörfúrógép";
    EXPECT_EQ(CStringW(ansi), wide);
    EXPECT_EQ(CStringA(wide), ansi);
    EXPECT_EQ(CStringW(CStringA(ansi)), wide);
    EXPECT_EQ(CStringA(CStringW(wide)), ansi);

    CStringW w;
    w = ansi;
    EXPECT_EQ(w, wide);
    CStringA a;
    a = CStringW(wide);
    EXPECT_EQ(a, ansi);
    a = u"\u4E2D"; // not in 1250
    EXPECT_EQ(a, "?");
    w += " \xE9";
    EXPECT_EQ(w, u"Árvíztűrő tükörfúrógép é");
}

TEST(StrIndex, RangeChecked)
{
    CString s = u"abc";
    EXPECT_EQ(s.GetAt(0), u'a');
    // Reading at the length gives the terminator, but SetAt at the same index throws below, since
    // overwriting it would leave the text unterminated.
    EXPECT_EQ(s.GetAt(3), u'\0');
    EXPECT_THROW(s.GetAt(4), CInvalidArgException);
    EXPECT_THROW(s.GetAt(-1), CInvalidArgException);
    EXPECT_EQ(s[std::size_t(2)], u'c');
    EXPECT_EQ(s[1], u'b');
    EXPECT_THROW(s[std::size_t(9)], CInvalidArgException);
    EXPECT_THROW(s[-1], CInvalidArgException);
    s.SetAt(1, u'X');
    EXPECT_EQ(s, u"aXc");
    EXPECT_THROW(s.SetAt(3, u'Y'), CInvalidArgException);
    EXPECT_THROW(s.SetAt(-1, u'Y'), CInvalidArgException);
    EXPECT_EQ(s, u"aXc");
}

TEST(StrCompare, OperatorsAndCompare)
{
    const CString a = u"apple", b = u"banana";
    EXPECT_TRUE(a == u"apple");
    EXPECT_TRUE(u"apple" == a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= u"apple");
    EXPECT_TRUE(b > u"apple");
    EXPECT_TRUE(u"b" >= a);
    EXPECT_TRUE(CString() == static_cast<const char16_t*>(nullptr));
    EXPECT_LT(a.Compare(u"apples"), 0);
    EXPECT_GT(a.Compare(u"Apple"), 0);
    EXPECT_EQ(a.Compare(u"apple"), 0);
    // Code unit order: U+E000 sorts after a surrogate pair.
    EXPECT_GT(CString(u"\uE000").Compare(u"\U00010000"), 0);
    EXPECT_EQ(CString(u"Árvíztűrő").CompareNoCase(u"ÁRVÍZTŰRŐ"), 0);
    EXPECT_LT(CString(u"abc").CompareNoCase(u"ABD"), 0);
    // The 8-bit form folds ASCII only: á (E1) and Á (C1) stay different.
    EXPECT_EQ(CStringA("HeLLo").CompareNoCase("hello"), 0);
    EXPECT_NE(CStringA("\xE1").CompareNoCase("\xC1"), 0);
    EXPECT_GT(CStringA("\x80").Compare("a"), 0);
}

TEST(StrConcat, AllOperandKinds)
{
    CString s = u"a";
    EXPECT_EQ(s + u"b", u"ab");
    EXPECT_EQ(u"b" + s, u"ba");
    EXPECT_EQ(s + u'c', u"ac");
    EXPECT_EQ(u'c' + s, u"ca");
    EXPECT_EQ(s + CString(u"d"), u"ad");
    s += s;
    EXPECT_EQ(s, u"aa");
    // The argument points into the buffer that has to grow, so its text must outlive any
    // reallocation.
    s += s.GetString();
    EXPECT_EQ(s, u"aaaa");
    s += static_cast<const char16_t*>(nullptr);
    s += u'!';
    EXPECT_EQ(s, u"aaaa!");
}

TEST(StrSubstring, MidLeftRightClampLikeTheClassicClass)
{
    const CString s = u"abcdef";
    // A negative first becomes 0 and leaves count as it is, so (-2, 2) gives "ab". A count past
    // the end is cut: (4, 10) gives "ef".
    struct {
        int first, count;
        const char16_t* want;
    } const mids[] = {
        {0, 3, u"abc"}, {2, 2, u"cd"}, {4, 10, u"ef"}, {-2, 2, u"ab"}, {6, 1, u""}, {9, 1, u""}, {1, -1, u""}, {1, 0, u""},
    };
    for (const auto& c : mids)
        EXPECT_EQ(s.Mid(c.first, c.count), c.want) << c.first << "," << c.count;
    EXPECT_EQ(s.Mid(3), u"def");
    EXPECT_EQ(s.Mid(-1), u"abcdef");
    EXPECT_EQ(s.Mid(7), u"");
    EXPECT_EQ(s.Left(2), u"ab");
    EXPECT_EQ(s.Left(99), u"abcdef");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Right(2), u"ef");
    EXPECT_EQ(s.Right(99), u"abcdef");
    EXPECT_EQ(s.Right(-5), u"");
}

TEST(StrSearch, FindReverseFindFindOneOf)
{
    const CString s = u"a,b;a,b";
    // Empty text is found at the start index up to and including the length, so 7 matches and 8
    // does not. A negative start finds nothing instead of being clamped.
    struct {
        const char16_t* sub;
        int start, want;
    } const subs[] = {
        {u"a,b", 0, 0}, {u"a,b", 1, 4}, {u"a,b", 5, -1}, {u"", 3, 3}, {u"", 7, 7}, {u"", 8, -1}, {u"x", 0, -1}, {u"b", -1, -1},
    };
    for (const auto& c : subs)
        EXPECT_EQ(s.Find(c.sub, c.start), c.want) << c.start;
    EXPECT_EQ(s.Find(static_cast<const char16_t*>(nullptr)), -1);
    EXPECT_EQ(s.Find(u';'), 3);
    EXPECT_EQ(s.Find(u'a', 1), 4);
    EXPECT_EQ(s.Find(u'a', 7), -1);
    EXPECT_EQ(s.Find(u'a', -3), -1);
    EXPECT_EQ(s.ReverseFind(u'a'), 4);
    EXPECT_EQ(s.ReverseFind(u'z'), -1);
    EXPECT_EQ(s.FindOneOf(u";,"), 1);
    EXPECT_EQ(s.FindOneOf(u"xyz"), -1);
    EXPECT_EQ(s.FindOneOf(u""), -1);
    EXPECT_EQ(CString(u"ab\0cd", 5).Find(u'c'), 3);
}

TEST(StrEdit, ReplaceRemoveInsertDelete)
{
    CString s = u"banana";
    EXPECT_EQ(s.Replace(u'a', u'o'), 3);
    EXPECT_EQ(s, u"bonono");
    EXPECT_EQ(s.Replace(u'o', u'o'), 0);

    s = u"aaa";
    // Matches do not overlap: the first two letters become b, and the single a left cannot match.
    EXPECT_EQ(s.Replace(u"aa", u"b"), 1);
    EXPECT_EQ(s, u"ba");
    s = u"aXa";
    EXPECT_EQ(s.Replace(u"a", u"aa"), 2); // the replacement is not searched again
    EXPECT_EQ(s, u"aaXaa");
    EXPECT_EQ(s.Replace(u"", u"z"), 0);
    EXPECT_EQ(s.Replace(u"X", static_cast<const char16_t*>(nullptr)), 1);
    EXPECT_EQ(s, u"aaaa");
    EXPECT_EQ(s.Remove(u'a'), 4);
    EXPECT_TRUE(s.IsEmpty());

    s = u"ace";
    EXPECT_EQ(s.Insert(1, u'b'), 4);
    EXPECT_EQ(s.Insert(99, u"fg"), 6);
    EXPECT_EQ(s.Insert(-4, u"_"), 7);
    EXPECT_EQ(s, u"_abcefg");
    EXPECT_EQ(s.Delete(4, 2), 5);
    EXPECT_EQ(s, u"_abcg");
    EXPECT_EQ(s.Delete(3, 99), 3);
    // The start clamps to 0 and the default count is one, so "_ab" loses its underscore. The two
    // calls after it delete nothing.
    EXPECT_EQ(s.Delete(-1), 2);
    EXPECT_EQ(s.Delete(5, 1), 2);
    EXPECT_EQ(s.Delete(0, -1), 2);
    EXPECT_EQ(s, u"ab");
}

TEST(StrCase, UnicodeForWideAsciiForNarrow)
{
    CString s = u"árvíztűrő tükörfúrógép ß \U00010428";
    s.MakeUpper();
    EXPECT_EQ(s, u"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP ß \U00010400"); // simple mapping: ß stays
    s.MakeLower();
    EXPECT_EQ(s, u"árvíztűrő tükörfúrógép ß \U00010428");

    CStringA a = "Abc \xE1\xC1";
    a.MakeUpper();
    EXPECT_EQ(a, "ABC \xE1\xC1");
    a.MakeLower();
    EXPECT_EQ(a, "abc \xE1\xC1");
}

TEST(StrCase, ReverseKeepsSurrogatePairs)
{
    CString s = u"ab\U0001F600c";
    // Swapping single units would put the low surrogate first and break the character, so the pair
    // moves as one.
    s.MakeReverse();
    EXPECT_EQ(s, u"c\U0001F600ba");
    CStringA a = "xyz";
    EXPECT_EQ(a.MakeReverse(), "zyx");
}

TEST(StrTrim, WhiteSpaceCharAndSet)
{
    struct {
        const char16_t* in;
        const char16_t* both;
        const char16_t* left;
        const char16_t* right;
    } const cases[] = {
        {u"  a b  ", u"a b", u"a b  ", u"  a b"},
        {u"\t\r\n\u3000\u00A0x\u2003", u"x", u"x\u2003", u"\t\r\n\u3000\u00A0x"},
        {u"   ", u"", u"", u""},
        {u"", u"", u"", u""},
        {u"x", u"x", u"x", u"x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.in).Trim(), c.both);
        EXPECT_EQ(CString(c.in).TrimLeft(), c.left);
        EXPECT_EQ(CString(c.in).TrimRight(), c.right);
    }
    EXPECT_EQ(CString(u"xxaxx").Trim(u'x'), u"a");
    EXPECT_EQ(CString(u"xxxx").TrimLeft(u'x'), u"");
    EXPECT_EQ(CString(u"-=a=-").Trim(u"=-"), u"a");
    EXPECT_EQ(CString(u"-=a=-").TrimRight(u"-"), u"-=a=");
    // An empty or null set trims nothing; it does not fall back to white space.
    EXPECT_EQ(CString(u" a ").Trim(u""), u" a ");
    EXPECT_EQ(CString(u" a ").Trim(static_cast<const char16_t*>(nullptr)), u" a ");
    // 8-bit: the C set only, so a no-break space (A0 in 1250) stays.
    EXPECT_EQ(CStringA("\xA0 a\t\n").Trim(), "\xA0 a");
}

TEST(StrTrim, Spans)
{
    const CString s = u"123abc456";
    EXPECT_EQ(s.SpanIncluding(u"0123456789"), u"123");
    EXPECT_EQ(s.SpanIncluding(u"abc"), u"");
    // With an empty set no character is included, and below none is excluded, so the results are
    // opposite: nothing and the whole text.
    EXPECT_EQ(s.SpanIncluding(u""), u"");
    EXPECT_EQ(s.SpanExcluding(u"abc"), u"123");
    EXPECT_EQ(s.SpanExcluding(u"xyz"), u"123abc456");
    EXPECT_EQ(s.SpanExcluding(u""), u"123abc456");
}

std::vector<CString> AllTokens(const CString& s, const char16_t* delims)
{
    std::vector<CString> out;
    int pos = 0;
    CString tok = s.Tokenize(delims, pos);
    // pos turns -1 when no token was found, not together with the last one, so testing it before
    // the push keeps the last token.
    while (pos != -1) {
        out.push_back(tok);
        tok = s.Tokenize(delims, pos);
        // Stops a loop that would otherwise run forever if pos did not become -1.
        if (out.size() > 100)
            break;
    }
    EXPECT_TRUE(tok.IsEmpty());
    return out;
}

TEST(StrTokenize, ClassicLoop)
{
    using V = std::vector<CString>;
    EXPECT_EQ(AllTokens(u"  a,b,,c  ", u" ,"), (V{u"a", u"b", u"c"}));
    EXPECT_EQ(AllTokens(u"one", u","), (V{u"one"}));
    EXPECT_EQ(AllTokens(u",,,", u","), V{});
    EXPECT_EQ(AllTokens(u"", u","), V{});
    EXPECT_EQ(AllTokens(u"a b", u""), (V{u"a b"}));
    EXPECT_EQ(AllTokens(u"a b", nullptr), (V{u"a b"}));
    EXPECT_EQ(AllTokens(u"x;y;", u";"), (V{u"x", u"y"}));
}

TEST(StrTokenize, StartPositions)
{
    const CString s = u"ab,cd";
    int pos = 0;
    EXPECT_EQ(s.Tokenize(u",", pos), u"ab");
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(s.Tokenize(u",", pos), u"cd");
    // The last token ends at 5, the length, yet pos moves one further to 6. The next call finds
    // nothing there and sets -1.
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(s.Tokenize(u",", pos), u"");
    EXPECT_EQ(pos, -1);
    pos = 99;
    EXPECT_EQ(s.Tokenize(u",", pos), u"");
    EXPECT_EQ(pos, -1);
    // A finished loop must not call again with the -1 it was given: that throws, unlike a start
    // past the end.
    pos = -1;
    EXPECT_THROW(s.Tokenize(u",", pos), CInvalidArgException);
}

TEST(StrBuffer, GetAndRelease)
{
    CString s = u"abc";
    char16_t* p = s.GetBuffer(10);
    // GetBuffer(10) leaves room for ten characters plus the terminator, hence 11 here.
    lstrcpynW(p, u"hello", 11);
    // Without a length the text is measured up to its terminator, so the buffer must hold one.
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"hello");
    EXPECT_EQ(s.GetLength(), 5);

    p = s.GetBuffer(); // the current text, length unchanged
    p[0] = u'J';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, u"Jel");

    s.ReleaseBuffer(50); // never longer than the buffer
    EXPECT_EQ(s, u"Jel");

    p = s.GetBufferSetLength(4);
    p[3] = u'!';
    EXPECT_EQ(s.GetLength(), 4);
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, u"Jel!");

    p = s.GetBufferSetLength(2);
    EXPECT_EQ(s, u"Je");
    EXPECT_EQ(p[2], u'\0');

    CStringA a;
    char* q = a.GetBuffer(8);
    q[0] = 'o';
    q[1] = 'k';
    q[2] = '\0';
    a.ReleaseBuffer();
    EXPECT_EQ(a, "ok");
}

TEST(StrHash, KeysUnorderedMaps)
{
    std::unordered_map<CString, int> m;
    m[u"Key"] = 1;
    m[CString(u"key")] = 2;
    EXPECT_EQ(m.size(), 2u);
    // The key is built in a different buffer, so finding it needs hash and equality to go by
    // content.
    EXPECT_EQ(m.at(CString(u"K") + u"ey"), 1);
    std::unordered_map<CStringA, int> n{{"x", 5}};
    EXPECT_EQ(n.at("x"), 5);
}

TEST(StrException, MessagesAndBase)
{
    char16_t buf[8];
    const CInvalidArgException e;
    UINT help = 77;
    // Eight units hold seven letters and the terminator, which cuts "Invalid argument." after the
    // first word.
    EXPECT_TRUE(e.GetErrorMessage(buf, 8, &help));
    EXPECT_EQ(std::u16string(buf), u"Invalid");
    EXPECT_EQ(help, 0u);
    EXPECT_STREQ(e.what(), "Invalid argument.");

    const CNotSupportedException n(u"Nem támogatott");
    EXPECT_STREQ(n.what(), "Nem támogatott");
    EXPECT_TRUE(n.GetErrorMessage(buf, 1));
    EXPECT_EQ(buf[0], u'\0');

    const CUserException u;
    // The x shows that the buffer is cleared even when there is no message and the call returns
    // false.
    buf[0] = u'x';
    EXPECT_FALSE(u.GetErrorMessage(buf, 8));
    EXPECT_EQ(buf[0], u'\0');
    EXPECT_FALSE(u.GetErrorMessage(nullptr, 0));

    try {
        throw CMemoryException();
    } catch (CException& ex) {
        // Delete must not destroy an exception thrown by value, so reading its message afterwards
        // has to work.
        ex.Delete();
        EXPECT_TRUE(ex.GetErrorMessage(buf, 8));
    }
}

} // namespace
