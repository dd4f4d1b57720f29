// The finders with the icon library's real sets, in the build's language and in others.
#include "vx/addin/postal.h"
#include "vx/addintest/stubenv.h"

#include <gtest/gtest.h>

using namespace vx::addin;

TEST(PostalCodeFinders, EachLanguageFindsItsCodeShape)
{
    vx::addintest::StubEnv env;
    struct Case {
        const char16_t* language; // string 70; null: the build's own
        const char16_t* text;
        const char16_t* code;     // empty: none found
    };
    const Case cases[] = {
        // United States: ZIP+4 wins over its five digits, which a hyphen spoils.
        {u"409", u"Jane Doe\r\n1 Main St\r\nSpringfield, IL 62704-1234", u"62704-1234"},
        {u"409", u"Springfield, IL 62704\x2010" u"1234", u"62704\x2010" u"1234"},
        {u"409", u"12345 Oak Road\r\nTown 67890", u"67890"},
        {u"409", u"Order 123456", u""},
        {u"409", u"Box 123456789", u"123456789"},
        {u"409", u"", u""},
        // An id the table does not list searches as the United States.
        {u"999", u"Town 12345", u"12345"},
        {u"zz", u"Town 12345", u"12345"},
        // Netherlands: a blank between the groups.
        {u"413", u"Damrak 1\r\n1234 AB Amsterdam", u"1234 AB"},
        {u"413", u"Damrak 1\r\n1234AB Amsterdam", u""},
        // United Kingdom: upper case only.
        {u"809", u"10 Downing St\r\nLondon SW1A 2AA", u"SW1A 2AA"},
        {u"809", u"Flat 2\r\nLondon SW1A 1AA\r\nUK", u"SW1A 1AA"},
        {u"809", u"London sw1a 1aa", u""},
        {u"809", u"Leeds LS1 4AP", u"LS1 4AP"},
        // Japan: the code nearer the start wins.
        {u"411", u"Tokyo 123-4567\r\n7654321 Osaka", u"123-4567"},
        {u"411", u"7654321 Osaka\r\nTokyo 123-4567", u"7654321"},
        // Sweden: the no-break space is a blank.
        {u"41D", u"Storgatan 1\r\n123\x00A0" u"45 Stockholm", u"123\x00A0" u"45"},
        // Poland from the end, Hungary (the build's language) from the start.
        {u"415", u"ul. Długa 5\r\n00-950 Warszawa", u"00-950"},
        {nullptr, u"1051 Budapest, Fő utca 1234", u"1051"},
    };
    for (const Case& c : cases) {
        const OverrideStrings strings(&IconLibrary(),
                                      c.language ? std::map<UINT, CString>{{kLanguageId, c.language}}
                                                 : std::map<UINT, CString>{});
        CString code;
        const bool found = FindPostalCode(c.text, code, strings);
        EXPECT_EQ(found, *c.code != 0) << vx::ToUtf8(c.text);
        EXPECT_EQ(code, CString(c.code)) << vx::ToUtf8(c.text);
    }
}

TEST(PostalCodeFinders, ASearchReportsWhereItsMatchBegins)
{
    vx::addintest::StubEnv env;
    PostalPattern p;
    p.fromStart = true;
    p.firstLength = 4;
    p.firstSet = kDigitSet;
    CPostalCodeFinderBase finder(IconLibrary(), p);
    CString code;
    int position = 0;
    ASSERT_TRUE(finder.Search(u"Utca 1\r\n1051 Budapest", code, position));
    EXPECT_EQ(code, CString(u"1051"));
    // CR LF counts as one line feed.
    EXPECT_EQ(position, 7);
    EXPECT_FALSE(finder.Search(u"12345", code, position));
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(code.IsEmpty());
}
