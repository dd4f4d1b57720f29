// Arranged text's reading direction (the order its items are shaped in and the alignment that
// follows it) and its far-east texts (the face's multi-byte form, fonts that cannot show them
// refused).
#include "font_test_env.h"
#include "vx/document/frameservices.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"

#include <gtest/gtest.h>

namespace {

class ArrangeDirectionTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        CTextObj::DefaultRightToLeft() = FALSE;
    }
    void TearDown() override
    {
        CTextObj::DefaultRightToLeft() = FALSE;
        vx::DeletePanels();
        FontEnvTest::TearDown();
    }
    static CVxFontInfo Font(const char16_t* face)
    {
        CVxFontInfo f;
        f.SetFace(face, 0);
        f.SetPoint(240, 240);
        return f;
    }
    static WORD Glyph(const CVxFontInfo& font, char16_t c)
    {
        CVxString run(font);
        run.Insert(0, &c, 1);
        run.CalcMetrics();
        return run.m_glyphs.GetSize() > 0 ? run.m_glyphs[0] : 0;
    }
    static std::vector<WORD> Glyphs(const CArrangeObj& a)
    {
        std::vector<WORD> out;
        for (INT_PTR i = 0; i < a.m_glyphs.GetSize(); ++i)
            out.push_back(a.m_glyphs[i]);
        return out;
    }
};

// Latin then Hebrew: left to right the Latin stands first and the Hebrew reads backwards after
// it; right to left the Hebrew item comes first on the line, the Latin last.
TEST_F(ArrangeDirectionTest, ItemsFollowTheReadingDirection)
{
    const CVxFontInfo font = Font(u"DejaVu Sans");
    const WORD A = Glyph(font, u'A'), B = Glyph(font, u'B'), alef = Glyph(font, u'\u05D0'), bet = Glyph(font, u'\u05D1');
    ASSERT_NE(alef, 0);
    ASSERT_NE(bet, 0);
    const char16_t* text = u"AB \u05D0\u05D1";
    for (BOOL rtl : {FALSE, TRUE}) {
        SCOPED_TRACE(rtl);
        CTextObj::DefaultRightToLeft() = rtl;
        CArrangeObj a(RECT{0, 0, 2000, 1000});
        a.m_font = font;
        ASSERT_EQ(a.IsRightToLeftReading(), rtl);
        a.SetText(text);
        const std::vector<WORD> g = Glyphs(a);
        ASSERT_EQ(g.size(), 5u);
        if (!rtl) {
            EXPECT_EQ(g[0], A);
            EXPECT_EQ(g[1], B);
            EXPECT_EQ(g[3], bet);
            EXPECT_EQ(g[4], alef);
        } else {
            EXPECT_EQ(g[0], bet);
            EXPECT_EQ(g[1], alef);
            EXPECT_EQ(g[3], A);
            EXPECT_EQ(g[4], B);
        }
    }
}

// Switching the direction shapes again and swaps LEFT and RIGHT; the other alignments stay.
TEST_F(ArrangeDirectionTest, SwitchingTheDirectionTurnsLeftAndRight)
{
    struct Case {
        int before;
        BOOL rtl;
        int after;
    };
    const Case cases[] = {
        {CArrangeObj::LEFT, TRUE, CArrangeObj::RIGHT},     {CArrangeObj::RIGHT, FALSE, CArrangeObj::LEFT},
        {CArrangeObj::RIGHT, TRUE, CArrangeObj::RIGHT},    {CArrangeObj::LEFT, FALSE, CArrangeObj::LEFT},
        {CArrangeObj::CENTER, TRUE, CArrangeObj::CENTER},  {CArrangeObj::JUSTIFY, TRUE, CArrangeObj::JUSTIFY},
        {CArrangeObj::JUSTIFY, FALSE, CArrangeObj::JUSTIFY},
    };
    const CVxFontInfo font = Font(u"DejaVu Sans");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.rtl);
        CArrangeObj a(RECT{0, 0, 2000, 1000});
        a.m_font = font;
        a.m_nAlignment = c.before;
        a.SetText(u"AB \u05D0\u05D1");
        CTextObj::DefaultRightToLeft() = c.rtl;
        a.SetReadingDirection(c.rtl);
        EXPECT_EQ(a.m_nAlignment, c.after);
        ASSERT_EQ(a.m_glyphs.GetSize(), 5);
        EXPECT_EQ(a.m_glyphs[0], Glyph(font, c.rtl ? u'\u05D1' : u'A'));
        CTextObj::DefaultRightToLeft() = FALSE;
    }
}

// A far-east text in a face of no multi-byte set takes the face's installed form, which has
// one; a single-byte font is then refused, a multi-byte one taken.
TEST_F(ArrangeDirectionTest, FarEastTextKeepsAFontThatShowsIt)
{
    CArrangeObj a(RECT{0, 0, 2000, 1000});
    CVxFontInfo gothic = Font(u"IPAGothic");
    ASSERT_NE(gothic.GetMultiByteKind(), 0);
    gothic.m_logFont.lfCharSet = ANSI_CHARSET;
    ASSERT_EQ(gothic.GetMultiByteKind(), 0);
    a.m_font = gothic;
    a.SetText(u"\u65E5\u672C");
    EXPECT_NE(a.m_font.GetMultiByteKind(), 0);
    EXPECT_EQ(CString(a.m_font.m_logFont.lfFaceName), CString(u"IPAGothic"));
    ASSERT_EQ(a.m_glyphs.GetSize(), 2);
    EXPECT_NE(a.m_glyphs[0], 0);

    a.SetFontSettings(Font(u"Liberation Sans"));
    EXPECT_EQ(CString(a.m_font.m_logFont.lfFaceName), CString(u"IPAGothic"));
    CVxFontInfo other = Font(u"IPAGothic");
    other.SetPoint(300, 300);
    a.SetFontSettings(other);
    EXPECT_EQ(a.m_font.m_size, 300);

    // A Latin text takes any font.
    CArrangeObj latin(RECT{0, 0, 2000, 1000});
    latin.m_font = Font(u"IPAGothic");
    latin.SetText(u"Label");
    latin.SetFontSettings(Font(u"Liberation Sans"));
    EXPECT_EQ(CString(latin.m_font.m_logFont.lfFaceName), CString(u"Liberation Sans"));
    EXPECT_EQ(latin.m_font.GetMultiByteKind(), 0);
}

} // namespace
