/*
 * Checks the HTML import in the order the data flows: raw bytes become text, text becomes tags and
 * styled runs, and a whole page becomes a tree of elements. ReadRuns steps through a fragment and
 * collects its text with the style in force. Body imports a full page and leaves the tree as
 * built, so a test that wants merged texts or table cells calls NormalizeTree itself. The fetcher
 * is set apart from the import object, so Body installs its own and clears it again.
 */
#include "vx/view/htmlelement.h"
#include "vx/view/htmlimport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using str = std::u16string;

// Goes through unsigned char so that a byte above 0x7F keeps its value: 0xE9 becomes U+00E9, where
// a signed char would widen to 0xFFE9.
str W(const std::string& s)
{
    str out;
    for (unsigned char c : s)
        out.push_back(c);
    return out;
}

std::u16string Decode(const std::string& bytes)
{
    return DecodeHtmlBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

// The body's element tree of an HTML text (a fetcher that finds nothing).
struct Body {
    explicit Body(const std::string& html) : import(W(html))
    {
        // The stub goes in before GetBodyElements, so a linked sheet counts as not found and the
        // test needs no network. Clearing it afterwards keeps it from reaching later tests.
        SetHtmlFetcher([](const str&, size_t, std::string&) { return false; });
        import.GetBodyElements();
        SetHtmlFetcher({});
    }
    // Null when the import made no element, as for a page without BODY. The element belongs to
    // import, so the pointer is good only while this Body lives.
    CHtmlElement* Root() const { return import.Elements().empty() ? nullptr : import.Elements()[0].get(); }
    CHtmlImport import;
};

const CHtmlText* AsText(const CHtmlElement* e) { return dynamic_cast<const CHtmlText*>(e); }

// Every run of a text read by a nested import, with its style, up to the end mark.
struct RunOf {
    str text;
    HtmlStyle style;
};
// The end mark closes the last text with a tag, and that tag's text stops the loop. A run arrives
// together with the tag that ends it, so it is stored before the check, and its style is the one
// from before that tag takes effect. Empty runs between adjacent tags are dropped.
std::vector<RunOf> ReadRuns(const str& html, const CCssStyleSheet* sheet = nullptr)
{
    const str text = html + kHtmlEndMark;
    CHtmlImport imp(text, 0, sheet);
    std::vector<RunOf> runs;
    while (imp.Next() > 0) {
        if (!imp.Run().empty())
            runs.push_back({imp.Run(), imp.m_state});
        if (imp.TagText() == u"Dummy")
            break;
    }
    return runs;
}

TEST(HtmlSource, Utf8DecoderChecksEverySequence)
{
    // A good sequence joins its payload bits: C3 A9 is 3 shifted left by 6 plus 0x29, or 0xE9.
    // After a bad byte, decoding goes on at the very next one, so the 0x28 in E2 28 A1 survives as
    // a bracket.
    struct Case {
        std::string bytes;
        str text;
    } cases[] = {
        {"a\xC3\xA9z", u"a\u00E9z"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
        // A lead byte whose continuation is not one: each bad byte gives one U+FFFD.
        {"\xC3(", u"\uFFFD("},
        {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"},
        // Cut at the end of the buffer: never read past it.
        {"ab\xE2\x82", u"ab\uFFFD\uFFFD"},
        {"\xF0\x9F", u"\uFFFD\uFFFD"},
        // Overlong, surrogate and stray continuation bytes.
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\x80x", u"\uFFFDx"},
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeUtf8(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size()), c.text);
    }
}

TEST(HtmlSource, CharsetOfFileAndClipboardData)
{
    const std::string m = kHtmlFileMarker;
    // Without the marker the bytes count as UTF-8, even where E9 is not valid. With it, an
    // unquoted charset name in the meta tag decides, while the quoted name and windows-1252 come
    // out as Shift_JIS. With no meta tag the bytes decide: 82 A0 gives Shift_JIS, A4 A2 gives
    // EUC-JP and pure ASCII gives ISO-2022-JP.
    struct Case {
        std::string bytes;
        int code;
    } cases[] = {
        {"<html>\xE9</html>", VX_HTML_UTF8},
        {m + "<meta charset=EUC-JP>", VX_HTML_EUCJP},
        {m + "<meta charset=utf-8>", VX_HTML_UTF8},
        {m + "<meta charset=iso-2022-jp>", VX_HTML_ISO2022JP},
        {m + "<meta charset=windows-1252>", VX_HTML_SHIFTJIS},
        {m + "<meta charset=\"EUC-JP\">", VX_HTML_SHIFTJIS},
        {m + "plain \x82\xA0", VX_HTML_SHIFTJIS},
        {m + "plain \xA4\xA2", VX_HTML_EUCJP},
        {m + "plain ascii", VX_HTML_ISO2022JP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DetectHtmlCharset(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size()), c.code);
    }
    // Japanese "a" (hiragana) in each form reads the same.
    EXPECT_NE(Decode(m + "\x82\xA0").find(u'\u3042'), str::npos);
    EXPECT_NE(Decode(m + "<meta charset=EUC-JP>\xA4\xA2").find(u'\u3042'), str::npos);
    // ESC $ B switches to two-byte JIS and ESC ( B back to ASCII. The EUC-JP form above is the
    // same code with the high bits set: 24 22 becomes A4 A2.
    EXPECT_NE(Decode(m + "<meta charset=ISO-2022-JP>\x1B$B\x24\x22\x1B(B").find(u'\u3042'), str::npos);
    EXPECT_EQ(Decode(m + "plain ascii").substr(m.size()), u"plain ascii");
}

TEST(HtmlSource, SourceAddressAndRelativeAddresses)
{
    CHtmlImport imp(W("Version:0.9\r\nSourceURL:http://example.test/docs/page.html\r\n<html>"));
    EXPECT_EQ(imp.GetSourceUrl(), u"http://example.test/docs/");
    // Each ../ removes one folder, and surplus ones stop at the host, so four of them from folder
    // a still give x right under h. A leading slash starts again from the host, and an address
    // with its own scheme ignores the base.
    struct Case {
        str address, base, result;
    } cases[] = {
        {u"pic.gif", u"http://h/a/b/", u"http://h/a/b/pic.gif"},
        {u"../pic.gif", u"http://h/a/b/", u"http://h/a/pic.gif"},
        {u"./pic.gif", u"http://h/a/", u"http://h/a/pic.gif"},
        {u"/pic.gif", u"http://h/a/b/", u"http://h/pic.gif"},
        {u"../../../../x", u"http://h/a/", u"http://h/x"},
        {u"http://other/x.gif", u"http://h/a/", u"http://other/x.gif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativeUrl(c.address, c.base), c.result) << std::string(c.address.begin(), c.address.end());
    EXPECT_EQ(FixPictureUrl(u"http://h/a b.gif width=3", u""), u"http://h/a b.gif");
    // Beyond the first 300 characters there is no source address.
    CHtmlImport late(str(295, u' ') + u"SourceURL:http://x/\r\n");
    // The SourceURL key starts at index 295 and is ten characters long with its colon, so it
    // crosses the limit of 300.
    EXPECT_EQ(late.GetSourceUrl(), u"");
}

TEST(HtmlReader, EntitiesAttributesAndSkippedContent)
{
    // Decoding makes one pass: the ampersand that comes out of the first entity is not joined with
    // the lt behind it. In the next case the numeric reference and the copy entity stay as
    // written.
    EXPECT_EQ(DecodeHtmlEntities(u"&amp;lt;"), u"&lt;");
    EXPECT_EQ(DecodeHtmlEntities(u"a&lt;b&gt;&quot;&nbsp;&#65;&copy;"), u"a<b>\" &#65;&copy;");
    // Names match in either case. The search has to pass over quoted values, or the width=3 inside
    // alt would win over the real width of 5. An attribute without a value gives an empty string.
    struct Case {
        str tag, name, value;
    } cases[] = {
        {u"FONT color=red size=+1", u"COLOR", u"red"},
        {u"FONT color=red size=+1", u"size", u"+1"},
        {u"IMG alt=\"a width=3\" width=5", u"WIDTH", u"5"},
        {u"A HREF = \"x y\"", u"href", u"x y"},
        {u"INPUT value=name name=z", u"NAME", u"z"},
        {u"TD nowrap", u"NOWRAP", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetHtmlAttribute(c.tag, c.name), c.value);
    EXPECT_EQ(HtmlTagCode(u" B"), VX_TAG_B);
    EXPECT_EQ(HtmlTagCode(u"/b"), VX_TAG_B | VX_TAG_END);
    EXPECT_EQ(HtmlTagCode(u"B\nclass=x"), 0);
    EXPECT_EQ(HtmlTagCode(u"TH"), 14);
    EXPECT_EQ(HtmlTagCode(u"TD"), 0x400D);

    std::vector<RunOf> runs = ReadRuns(u"a<TITLE>title</TITLE>b<HEAD>head</HEAD>c<OBJECT>o</OBJECT>d");
    str all;
    for (const RunOf& r : runs)
        all += r.text;
    EXPECT_EQ(all, u"abcd");
}

TEST(HtmlReader, StylesOfRunsComeBackAfterTagsClosedOutOfOrder)
{
    std::vector<RunOf> runs = ReadRuns(u"<B><I>x</B>y</I>z");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].style.IsBold() && runs[0].style.IsItalic());
    EXPECT_TRUE(!runs[1].style.IsBold() && runs[1].style.IsItalic());
    EXPECT_TRUE(!runs[2].style.IsBold() && !runs[2].style.IsItalic());

    // A link gets underline and blue, which is 0xFF0000 with blue in the high byte; an anchor with
    // NAME alone keeps the default colour. BR ends the run and adds its line break to the text
    // before it.
    runs = ReadRuns(u"<b>x</b><A HREF=x>l</A><A NAME=x>n</A>a<BR>b");
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_TRUE(runs[0].style.IsBold());
    EXPECT_TRUE(runs[1].style.IsUnderline());
    EXPECT_EQ(runs[1].style.color, 0xFF0000u);
    EXPECT_EQ(runs[2].style.color, 0u);
    EXPECT_EQ(runs[3].text, u"a\r\n");
    EXPECT_EQ(runs[4].text, u"b");
}

TEST(HtmlStyles, FontSizesOfTagsAndProperties)
{
    // Sizes in pt and px come out halved: 12pt gives 6, and 16px gives 8, still in px. 10mm gives
    // 28.3, that is 10 times 2.83. A bare 12 and a SIZE of 123 or -9 leave the default of 5.5.
    // SIZE=+2 raises 5.5 to 7.5, SIZE=-7 ends at 3.5, and five nested BIG tags stop at 9.5, the
    // same as SIZE=7. In the font shorthand the size is the part before the slash, so 24pt/30pt
    // gives 12.
    struct Case {
        str html;
        double points;
        int unit;
        bool bold;
    } cases[] = {
        {u"<SPAN STYLE=\"font-size:12pt\">x</SPAN>", 6, VX_UNIT_PT, false},
        {u"<SPAN STYLE=\"font-size:10mm\">x</SPAN>", 28.3, VX_UNIT_PT, false},
        {u"<SPAN STYLE=\"font-size:16px\">x</SPAN>", 8, VX_UNIT_PX, false},
        {u"<SPAN STYLE=\"font-size:12\">x</SPAN>", 5.5, VX_UNIT_PT, false},
        {u"<FONT SIZE=7>x</FONT>", 9.5, VX_UNIT_PT, false},
        {u"<FONT SIZE=+2>x</FONT>", 7.5, VX_UNIT_PT, false},
        {u"<FONT SIZE=-7>x</FONT>", 3.5, VX_UNIT_PT, false},
        {u"<FONT SIZE=-9>x</FONT>", 5.5, VX_UNIT_PT, false},
        {u"<FONT SIZE=123>x</FONT>", 5.5, VX_UNIT_PT, false},
        {u"<BIG><BIG><BIG><BIG><BIG>x", 9.5, VX_UNIT_PT, false},
        {u"<SPAN STYLE=\"font-weight:bold\">x</SPAN>", 5.5, VX_UNIT_PT, true},
        {u"<SPAN STYLE=\"font-weight:400\">x</SPAN>", 5.5, VX_UNIT_PT, false},
        {u"<SPAN STYLE=\"font:italic bold 24pt/30pt Arial\">x</SPAN>", 12, VX_UNIT_PT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.html.begin(), c.html.end()));
        const std::vector<RunOf> runs = ReadRuns(c.html);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].style.fontSize.value, c.points, 1e-6);
        EXPECT_EQ(runs[0].style.fontSize.unit, c.unit);
        EXPECT_EQ(runs[0].style.IsBold(), c.bold);
    }
    EXPECT_DOUBLE_EQ(FontSizeOfIndex(7), 9.5);

    // A heading through the built-in sheet.
    Body body("<BODY><H1>Title</H1></BODY>");
    ASSERT_NE(body.Root(), nullptr);
    NormalizeTree(body.Root());
    ASSERT_EQ(body.Root()->m_children.size(), 1u);
    const CHtmlText* h1 = AsText(body.Root()->m_children[0].get());
    ASSERT_NE(h1, nullptr);
    const std::vector<RunOf> runs = ReadRuns(h1->PlainText(), body.import.Sheet());
    ASSERT_EQ(runs.size(), 1u);
    CHtmlAttribute start(h1->m_state);
    EXPECT_DOUBLE_EQ(h1->m_state.fontSize.value, 10);
    EXPECT_TRUE(h1->m_state.IsBold());
}

TEST(HtmlCss, ColoursLengthsAndSelectors)
{
    // Red sits in the low byte, so #102030 becomes 0x302010. Parts of rgb() may be percent, hex or
    // octal: 0x10 is 16 and 010 is 8. A part above 255 is not clamped: 300 is 0x12C, so 0x2C stays
    // in red and 0x01 lands in green. Unreadable text gives 0, black.
    struct Colour {
        str text;
        COLORREF value;
    } colours[] = {
        {u"#0F0", 0x00FF00}, {u"#102030", 0x302010}, {u"rgb(100%,0,0)", 0x0000FF}, {u"rgb(300,0,0)", 0x00012C},
        {u"rgb(0,0x10,010)", 0x081000}, {u"Navy", 0x800000}, {u"#12", 0}, {u"nonsense", 0},
    };
    for (const Colour& c : colours)
        EXPECT_EQ(ParseHtmlColor(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(ParseHtmlColor(u"rgb(300,0,0)") & 0xFF, 0x2Cu);
    EXPECT_EQ((ParseHtmlColor(u"rgb(300,0,0)") >> 8) & 0xFF, 0x01u);

    // The context decides what a bare number means: 12 is pixels in context 7, but in context 0 it
    // is no length and gives -1. Keywords give value 0 and a unit code; auto and xx-small both
    // give 10, so the code has to be read with its context.
    struct Len {
        str text;
        int context;
        double value;
        int unit;
    } lengths[] = {
        {u"0", 3, 0, VX_UNIT_PT}, {u"12pt", 0, 12, VX_UNIT_PT}, {u" 1.5 em", 0, 1.5, VX_UNIT_EM},
        {u"x-small", 0, 0, 11}, {u"small", 0, 0, 12}, {u"xx-small", 0, 0, 10}, {u"larger", 0, 0, 18},
        {u"auto", 3, 0, 10}, {u"12", 7, 12, VX_UNIT_PX}, {u"12", 0, -1, VX_UNIT_NONE},
    };
    for (const Len& l : lengths) {
        const HtmlLength r = ParseCssLength(l.text, l.context);
        EXPECT_DOUBLE_EQ(r.value, l.value) << std::string(l.text.begin(), l.text.end());
        EXPECT_EQ(r.unit, l.unit) << std::string(l.text.begin(), l.text.end());
    }

    CCssStyleSheet sheet;
    ParseStyleSheet(sheet, u"P.note {color:red}\nH1, H2 {color:red; bogus:1}\nDIV P {color:red}\n.x {color:blue}");
    auto colourOf = [&](const str& html) {
        const std::vector<RunOf> runs = ReadRuns(html, &sheet);
        return runs.empty() ? COLORREF(0xFFFFFFFF) : runs[0].style.color;
    };
    EXPECT_EQ(colourOf(u"<P CLASS=note>a</P>"), 0x0000FFu);
    EXPECT_EQ(colourOf(u"<P>a</P>"), 0u);
    EXPECT_EQ(colourOf(u"<H2>a</H2>"), 0x0000FFu);
    EXPECT_EQ(colourOf(u"<DIV><P>a</P></DIV>"), 0u);
    EXPECT_EQ(colourOf(u"<B CLASS=x>a</B>"), 0xFF0000u);
    // A structural tag takes a style only from a rule of its own name.
    EXPECT_EQ(colourOf(u"<SPAN CLASS=x>a</SPAN>"), 0u);
    ASSERT_NE(FindSelector(sheet, u"h1"), nullptr);
    // The unknown property is dropped, which leaves one of the two, and the lower-case name finds
    // the rule written in capitals.
    EXPECT_EQ(FindSelector(sheet, u"h1")->properties.size(), 1u);
    // A nested "{" ends the sheet; rules before it stay.
    CCssStyleSheet broken;
    ParseStyleSheet(broken, u"B {color:red} I {color:{blue}} U {color:green}");
    EXPECT_NE(FindSelector(broken, u"B"), nullptr);
    EXPECT_EQ(FindSelector(broken, u"U"), nullptr);
}

TEST(HtmlTree, TableGridSpansAndDroppedLastCell)
{
    struct Cell {
        str text;
        int column, row, spanX;
    };
    // Columns and rows count from 1. A cell that spans down blocks its place in the next row: with
    // ROWSPAN=2 on a, the cell c moves to column 2. A last cell without its own end tag is lost
    // when the table ends, while b, ended by the next TD, is kept. A header cell carries its bold
    // as tags in the text.
    struct Case {
        std::string html;
        int columns, rows;
        std::vector<Cell> cells;
    } cases[] = {
        {"<BODY><TABLE><TR><TD COLSPAN=2>a<TR><TD>b<TD>c</TD></TABLE></BODY>", 2, 2,
         {{u"a", 1, 1, 2}, {u"b", 1, 2, 1}, {u"c", 2, 2, 1}}},
        {"<BODY><TABLE><TR><TD COLSPAN=2>a<TR><TD>b<TD>c</TABLE></BODY>", 2, 2, {{u"a", 1, 1, 2}, {u"b", 1, 2, 1}}},
        {"<BODY><TABLE><TR><TD ROWSPAN=2>a<TD>b<TR><TD>c</TD></TABLE></BODY>", 2, 2,
         {{u"a", 1, 1, 1}, {u"b", 2, 1, 1}, {u"c", 2, 2, 1}}},
        {"<BODY><TABLE><TR><TH>h<TD></TD></TABLE></BODY>", 2, 1, {{u"<B>h</B>", 1, 1, 1}, {u"", 2, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        Body body(c.html);
        ASSERT_NE(body.Root(), nullptr);
        NormalizeTree(body.Root());
        ASSERT_EQ(body.Root()->m_children.size(), 1u);
        auto* table = dynamic_cast<CHtmlTable*>(body.Root()->m_children[0].get());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->m_columns, c.columns);
        EXPECT_EQ(table->m_rows, c.rows);
        ASSERT_EQ(table->m_children.size(), c.cells.size());
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const CHtmlText* t = AsText(table->m_children[i].get());
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->PlainText(), c.cells[i].text);
            EXPECT_EQ(t->m_column, c.cells[i].column);
            EXPECT_EQ(t->m_row, c.cells[i].row);
            EXPECT_EQ(t->m_colSpan, c.cells[i].spanX);
        }
    }
    // A table without its end tag fails the whole import.
    EXPECT_EQ(Body("<BODY>x<TABLE><TR><TD>a</BODY>").Root(), nullptr);
    // A nested table sits in the cell of the outer one.
    Body nested("<BODY><TABLE><TR><TD>a<TD><TABLE><TR><TD>x</TD></TABLE></TD></TABLE></BODY>");
    ASSERT_NE(nested.Root(), nullptr);
    NormalizeTree(nested.Root());
    auto* outer = dynamic_cast<CHtmlTable*>(nested.Root()->m_children.at(0).get());
    ASSERT_NE(outer, nullptr);
    const CHtmlTable* inner = nullptr;
    // The inner table is itself a child of the outer one and carries the position of its cell, so
    // the loop looks for it by type.
    for (auto& child : outer->m_children)
        if (auto* t = dynamic_cast<const CHtmlTable*>(child.get()))
            inner = t;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->m_column, 2);
    EXPECT_EQ(inner->m_row, 1);
}

TEST(HtmlTree, ParagraphsListsAndMerging)
{
    {
        Body body("<BODY><P>one<P>two</BODY>");
        ASSERT_NE(body.Root(), nullptr);
        ASSERT_EQ(body.Root()->m_children.size(), 2u);
        EXPECT_EQ(body.Root()->m_children[0]->m_kind, VX_HTML_BOX);
        NormalizeTree(body.Root());
        // Each box gives way to its text, and the two equal texts become one.
        ASSERT_EQ(body.Root()->m_children.size(), 1u);
        const CHtmlText* t = AsText(body.Root()->m_children[0].get());
        ASSERT_NE(t, nullptr);
        // Merged texts are joined by \n\r, in this order, unlike the \r\n that BR adds to a run.
        EXPECT_EQ(t->PlainText(), u"one\n\rtwo");
        EXPECT_EQ(t->m_lines, 2);
    }
    {
        Body body("<BODY><P></P><B>bold</B><P>plain</BODY>");
        ASSERT_NE(body.Root(), nullptr);
        NormalizeTree(body.Root());
        // The empty paragraph leaves nothing; the bold text keeps its tags for the text object.
        ASSERT_EQ(body.Root()->m_children.size(), 1u);
        EXPECT_EQ(AsText(body.Root()->m_children[0].get())->PlainText(), u"<B>bold</B>\n\rplain");
    }
    {
        // The empty UL leaves no element, so two lists remain. TYPE on the list sets the style of
        // its items, and TYPE on an item overrides it for that item: a gives 1 and A gives 8.
        Body body("<BODY><UL><LI>a<LI>b</UL><OL TYPE=a><LI>x<LI TYPE=A>y</OL><UL></UL></BODY>");
        ASSERT_NE(body.Root(), nullptr);
        ASSERT_EQ(body.Root()->m_children.size(), 2u);
        const auto& ul = body.Root()->m_children[0];
        ASSERT_EQ(ul->m_kind, VX_HTML_LIST);
        ASSERT_EQ(ul->m_children.size(), 2u);
        auto* a = dynamic_cast<CHtmlListContents*>(ul->m_children[0].get());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->PlainText(), u"a");
        EXPECT_EQ(a->m_itemKind, 1);
        const auto& ol = body.Root()->m_children[1];
        ASSERT_EQ(ol->m_children.size(), 2u);
        EXPECT_EQ(dynamic_cast<CHtmlListContents*>(ol->m_children[0].get())->m_listStyle, 1);
        EXPECT_EQ(dynamic_cast<CHtmlListContents*>(ol->m_children[1].get())->m_listStyle, 8);
    }
    EXPECT_EQ(Body("<HTML><P>no body</P></HTML>").Root(), nullptr);
}

TEST(HtmlTree, BrokenMarkupNeverReadsPastTheText)
{
    // Nothing is expected of the result; getting through each input without a crash is the test.
    // Root() may be null here, as for an unclosed table, so NormalizeTree runs only on a tree that
    // exists.
    const char* inputs[] = {
        "<BODY><", "<BODY>a<b", "<BODY><TABLE><TR><TD COLSPAN=99999999>x</TABLE>", "<BODY><P><P><P></BODY",
        "<BODY><!-- unclosed", "<BODY><SCRIPT>x", "<BODY><TABLE><TABLE><TABLE></TABLE>",
        "<BODY><UL><LI><UL><LI><OL><LI>x</BODY>", "<BODY><TABLE><CAPTION>c<TR><TD>a</TD></TABLE>",
    };
    for (const char* html : inputs) {
        SCOPED_TRACE(html);
        Body body(html);
        if (body.Root())
            NormalizeTree(body.Root());
    }
}

} // namespace
