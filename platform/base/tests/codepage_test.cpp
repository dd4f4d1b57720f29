/*
 * Checks conversion between UTF-16 and code pages, through both the string functions and the
 * classic buffer calls, mostly with tables of known byte sequences. The ANSI code page is state
 * shared by the tests, so those that change it hold a guard that puts the old page back.
 */
#include "vx/base/codepage.h"

#include <gtest/gtest.h>

namespace {

// Saves the ANSI page when built and restores it on scope exit, even if an ASSERT leaves the test
// early. Without it, page 932 chosen in one test would carry over into the next.
struct AnsiPageGuard {
    UINT saved = vx::GetAnsiCodePage();
    ~AnsiPageGuard() { vx::SetAnsiCodePage(saved); }
};

// Takes ints because values such as 0xF5 would be a narrowing error in a list of signed chars.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s.push_back(char(c));
    return s;
}

} // namespace

TEST(CodePage, RoundTripsPerPage)
{
    struct Case {
        UINT page;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {1250, u"\u0151\u0171\u0150\u0170", Bytes({0xF5, 0xFB, 0xD5, 0xDB})}, // ő ű Ő Ű
        {1250, u"\u20AC", Bytes({0x80})},
        {1252, u"\u00E9\u20AC", Bytes({0xE9, 0x80})},
        {932, u"\u65E5\u672C", Bytes({0x93, 0xFA, 0x96, 0x7B})},                 // 日本
        {932, u"\uFF71", Bytes({0xB1})},                                          // half-width katakana
        {936, u"\u4E2D", Bytes({0xD6, 0xD0})},
        {949, u"\uD55C", Bytes({0xC7, 0xD1})},
        {950, u"\u4E2D", Bytes({0xA4, 0xA4})},
        {874, u"\u0E01", Bytes({0xA1})},
        {CP_UTF8, u"\u0151", Bytes({0xC5, 0x91})},
    };
    for (const auto& c : cases) {
        // Starts true so that the check below proves the call clears the flag.
        bool lossy = true;
        EXPECT_EQ(vx::WideToMultiByte(c.page, c.text, &lossy), c.bytes) << c.page;
        EXPECT_FALSE(lossy) << c.page;
        EXPECT_EQ(vx::MultiByteToWide(c.page, c.bytes), c.text) << c.page;
    }
}

TEST(CodePage, AnsiDefaultsTo1250AndIsSelectable)
{
    AnsiPageGuard guard;
    // Holds only while no earlier test has left another page selected.
    EXPECT_EQ(GetACP(), 1250u);
    EXPECT_EQ(vx::ToAnsi(u"\u0151"), Bytes({0xF5}));
    EXPECT_TRUE(vx::SetAnsiCodePage(932));
    EXPECT_EQ(vx::FromAnsi(Bytes({0x93, 0xFA})), u"\u65E5");
    // A refused page must leave the current one, 932, in place.
    EXPECT_FALSE(vx::SetAnsiCodePage(437));
    EXPECT_EQ(GetACP(), 932u);
}

TEST(CodePage, LossyConversionSaysSo)
{
    bool lossy = false;
    EXPECT_EQ(vx::WideToMultiByte(1252, u"a\u0151b", &lossy), "a?b");
    EXPECT_TRUE(lossy);
    // Reset before each conversion, or the previous loss would satisfy the next check.
    lossy = false;
    EXPECT_EQ(vx::WideToMultiByte(1250, u"\u65E5", &lossy), "?");
    EXPECT_TRUE(lossy);
    lossy = false;
    // A surrogate without its partner can't be encoded, so U+FFFD takes its place, as the bytes EF
    // BF BD.
    EXPECT_EQ(vx::WideToMultiByte(CP_UTF8, std::u16string(1, char16_t(0xD800)), &lossy), "\xEF\xBF\xBD");
    EXPECT_TRUE(lossy);

    char buf[8] = {};
    BOOL used = FALSE;
    // The explicit length of 2 leaves the terminator out of the count, and the caller's "#"
    // replaces the usual "?".
    EXPECT_EQ(WideCharToMultiByte(1250, 0, u"x\u65E5", 2, buf, sizeof buf, "#", &used), 2);
    EXPECT_EQ(std::string(buf, 2), "x#");
    EXPECT_TRUE(used);
}

TEST(CodePage, UndefinedSingleBytesSurviveRoundTrip)
{
    // 0x81 has no character in 1250; it must not turn into something else on the way back.
    const std::string raw = Bytes({0x41, 0x81, 0x98});
    const std::u16string wide = vx::MultiByteToWide(1250, raw);
    // One unit per byte shows that the undefined bytes were neither dropped nor merged.
    EXPECT_EQ(wide.size(), 3u);
    bool lossy = true;
    EXPECT_EQ(vx::WideToMultiByte(1250, wide, &lossy), raw);
    EXPECT_FALSE(lossy);
}

TEST(CodePage, LeadBytes)
{
    // The 932 rows probe both ends of its two lead ranges, 0x81 to 0x9F and 0xE0 to 0xFC, and
    // values outside them. In UTF-8, 0xC5 does start a sequence but is not a double-byte lead.
    struct Case {
        UINT page;
        int byte;
        bool lead;
    } cases[] = {
        {932, 0x81, true}, {932, 0x9F, true}, {932, 0xE0, true}, {932, 0xFC, true},
        {932, 0x80, false}, {932, 0xA0, false}, {932, 0xB1, false}, {932, 0x41, false},
        {936, 0x81, true}, {949, 0xB0, true}, {950, 0xA4, true}, {950, 0x41, false},
        {1250, 0x81, false}, {1250, 0xF5, false}, {CP_UTF8, 0xC5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDBCSLeadByteEx(c.page, BYTE(c.byte)) != 0, c.lead) << c.page << " " << c.byte;
}

TEST(CodePage, ClassicSizeProtocol)
{
    const char16_t* text = u"\u0151r";
    // Length -1 means the text ends at its NUL, and a zero-sized buffer asks for the space needed:
    // two characters and the NUL.
    EXPECT_EQ(WideCharToMultiByte(1250, 0, text, -1, nullptr, 0, nullptr, nullptr), 3); // with the NUL
    char small[2];
    // A buffer one byte short reports 0, not a truncated count.
    EXPECT_EQ(WideCharToMultiByte(1250, 0, text, -1, small, 2, nullptr, nullptr), 0);
    char buf[3];
    EXPECT_EQ(WideCharToMultiByte(1250, 0, text, -1, buf, 3, nullptr, nullptr), 3);
    // Building the string from the pointer relies on the NUL having been written.
    EXPECT_EQ(std::string(buf), Bytes({0xF5, 'r'}));

    char16_t wbuf[4];
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA", 2, nullptr, 0), 1);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA", 2, wbuf, 4), 1);
    EXPECT_EQ(wbuf[0], u'\u65E5');
    EXPECT_EQ(MultiByteToWideChar(437, 0, "a", 1, wbuf, 4), 0);
}

// Text from outside without a byte-order mark: valid UTF-8 is UTF-8, the rest the ANSI page.
TEST(CodePage, OutsideTextIsUtf8OnlyWhenItIsValidUtf8)
{
    AnsiPageGuard guard;
    // An ASSERT, since the accented rows and the last check mean nothing under another page.
    ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    const std::u16string accents = u"\u00c1rv\u00edzt\u0171r\u0151 t\u00fck\u00f6rf\u00far\u00f3g\u00e9p";
    const std::string utf8 = vx::ToUtf8(accents);
    // The prefix flag says the bytes are only the head of a longer text, so a character cut off at
    // the very end is forgiven. The single byte 0xC3 therefore counts as UTF-8 with the flag and
    // as ANSI without it, while 0xC3 followed by 0x41 is wrong either way.
    struct Case {
        const char* what;
        std::string bytes;
        bool prefix;
        UINT page;
    } cases[] = {
        {"UTF-8 as a Linux program writes it", "\"" + utf8 + "\",1\n", false, CP_UTF8},
        {"plain ASCII", "Name,Qty\nplain,1\n", false, CP_UTF8},
        {"code page 1250 with accents", vx::WideToMultiByte(1250, accents), false, CP_ACP},
        {"an overlong form", Bytes({'a', 0xC0, 0x80}), false, CP_ACP},
        {"an encoded surrogate", Bytes({0xED, 0xA0, 0x80}), false, CP_ACP},
        {"past U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), false, CP_ACP},
        {"a lone continuation byte", Bytes({'a', 0x80}), false, CP_ACP},
        {"a character cut at the end of the whole text", utf8.substr(0, 1), false, CP_ACP},
        {"a character cut at the end of a head", utf8.substr(0, 1), true, CP_UTF8},
        {"a bad byte inside a head", Bytes({0xC3, 0x41, 0xC3}), true, CP_ACP},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vx::OutsideTextCodePage(c.bytes, c.prefix), c.page) << c.what;
        // Ties both functions together: UTF-8 is chosen exactly when the validity check passes.
        EXPECT_EQ(vx::IsValidUtf8(c.bytes, c.prefix), c.page == CP_UTF8) << c.what;
    }
    EXPECT_EQ(vx::FromOutsideText(utf8), accents);
    EXPECT_EQ(vx::FromOutsideText(vx::WideToMultiByte(1250, accents)), accents);
}

TEST(CodePage, LongTextsOfASingleBytePageDecodeAsTheirShortRuns)
{
    // Long texts take the page's table, short ones the converter: both give the same text.
    std::string bytes;
    // Since 7 is odd, b * 7 modulo 256 visits each byte value once per round, and the round shifts
    // the order; three rounds make 768 bytes.
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += char((b * 7 + round) & 0xFF);
    for (UINT page : {1250u, 1252u, 874u}) {
        std::u16string shortRuns;
        // Cutting at any offset is harmless here because each byte of these pages is a whole
        // character.
        for (size_t at = 0; at < bytes.size(); at += 16)
            shortRuns += vx::MultiByteToWide(page, std::string_view(bytes).substr(at, 16));
        EXPECT_EQ(vx::MultiByteToWide(page, bytes), shortRuns) << page;
    }
    // A page of two-byte characters keeps its pairs in a long text.
    const std::string japanese = std::string(300, 'a') + "\x82\xA0" + "b";
    // The pair 82 A0 must give the single unit U+3042; decoding byte by byte would give two.
    EXPECT_EQ(vx::MultiByteToWide(932, japanese), std::u16string(300, u'a') + u"\u3042" + u"b");
}
