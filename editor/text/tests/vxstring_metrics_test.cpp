// Shaping and measuring of text runs on the text layer's own fonts, in tenths of a point.
#include "font_test_env.h"
#include "vx/document/vxobj.h"
#include "vx/objects/symbolobj.h"
#include "vx/document/fontobj.h"
#include "vx/textobj/vxstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the numbers a text run works out for itself: width, height, ascent, ink edges, glyphs and
// drawing font. Most tests build a run with Run(), set flags such as m_bVertical or an effect on
// it, call CalcMetrics() and then read the results from the run's fields. Expected values come
// from font design units, from a plain run measured alongside, or from Metrics(), which asks the
// text layer directly. Flags must be set before CalcMetrics(), as the results are stored rather
// than worked out on reading.
class RunMetricsTest : public FontEnvTest {
protected:
    // A run in the face at size tenths of a point.
    static CVxString Run(const std::u16string& text, const char16_t* face = u"Liberation Sans", int size = 100)
    {
        CVxFontInfo font;
        font.SetFace(face, 0);
        font.SetPoint(size, size);
        CVxString run(font);
        // Inserting only stores the text. The run goes back unmeasured, so a caller can still
        // change its font or flags before CalcMetrics().
        run.Insert(0, text.data(), int(text.size()));
        return run;
    }
    // The text layer's own metrics of the run's face, for what the run must take over.
    static TEXTMETRICW Metrics(const CVxString& run)
    {
        return vx::Font::Get(run.m_font.m_logFont)->GetTextMetrics();
    }
};

// Expected widths are units * 100 / 2048, rounded to nearest: 1366 units give 66.7, so 67. The
// "AW" case sums to 161 and expects 157, so kerning has to take off 4.
TEST_F(RunMetricsTest, AdvancesAreTenthsOfAPointFromTheDesign)
{
    // Liberation Sans has 2048 units per em; at 10 points an em is 100 tenths.
    struct Case {
        std::u16string text;
        int cx;
    } cases[] = {
        {u"A", 67},   // 1366 units
        {u"a", 56},   // 1139
        {u" ", 28},   // 569
        {u"W", 94},   // 1933
        {u"AW", 157}, // 67 + 94, less the A-W kerning pair
    };
    for (const Case& c : cases) {
        CVxString run = Run(c.text);
        run.CalcMetrics();
        EXPECT_EQ(run.m_cx, c.cx) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(run.m_glyphs.GetSize(), INT_PTR(c.text.size()));
        EXPECT_EQ(run.m_cy, Metrics(run).tmHeight);
    }
}

// Runs without visible glyphs still need sane boxes. An empty run keeps the full line height of
// its face, with no width, so a blank line does not collapse.
TEST_F(RunMetricsTest, EmptyRunsSpacesAndCarriageReturns)
{
    CVxString empty = Run(u"");
    empty.CalcMetrics();
    const TEXTMETRICW tm = Metrics(empty);
    EXPECT_EQ(empty.m_cx, 0);
    EXPECT_EQ(empty.m_cy, tm.tmHeight);
    EXPECT_EQ(empty.m_nAscent, tm.tmAscent);
    EXPECT_EQ(empty.m_nMaxDescent, tm.tmHeight - tm.tmAscent);

    // A space has no ink: its box is its cell, so the ink spans its advance (and the 4 of
    // room every run gets).
    CVxString space = Run(u" ");
    space.CalcMetrics();
    EXPECT_EQ(space.m_cx, 28);
    // The left ink edge is measured from the run's start and the right one from the end of its
    // advance. The ink here therefore goes from -4 to 28 + 4 = 32.
    EXPECT_EQ(space.m_nInkLeft, -4);
    EXPECT_EQ(space.m_nInkRight, 4);

    CVxString ab = Run(u"ab"), abCr = Run(u"ab\r"), cr = Run(u"\r");
    ab.CalcMetrics();
    abCr.CalcMetrics();
    cr.CalcMetrics();
    EXPECT_EQ(abCr.m_cx, ab.m_cx);
    EXPECT_EQ(abCr.m_nInkRight, ab.m_nInkRight);
    // A lone carriage return adds no width and, unlike the space, gets no ink room either.
    EXPECT_EQ(cr.m_cx, 0);
    EXPECT_EQ(cr.m_nInkLeft, 0);
    EXPECT_EQ(cr.m_nInkRight, 0);
}

TEST_F(RunMetricsTest, CharacterSpacingGoesBetweenCharactersOnly)
{
    CVxString plain = Run(u"abc"), spaced = Run(u"abc");
    spaced.m_nCharSpacing = 50;
    plain.CalcMetrics();
    spaced.CalcMetrics();
    // The spacing is a percentage of the average character width, cut down to a whole number: with
    // a width of 45, 50 * 45 / 100 gives 22.
    const int gap = 50 * int(spaced.m_otm.otmTextMetrics.tmAveCharWidth) / 100;
    // With a gap of zero the comparisons below would hold even if spacing were ignored.
    ASSERT_GT(gap, 0);
    EXPECT_EQ(spaced.GetSpacingGap(), gap);
    // Three characters have two gaps between them; nothing is added after the last.
    EXPECT_EQ(spaced.m_cx, plain.m_cx + 2 * gap);
}

// In a column the axes swap roles: m_cx runs down the column, one line height per glyph, while
// m_cy is the column's breadth and the ascent marks its middle.
TEST_F(RunMetricsTest, VerticalSingleByteRunsTakeOneCellPerGlyph)
{
    CVxString run = Run(u"abc");
    run.m_bVertical = TRUE;
    run.CalcMetrics();
    const TEXTMETRICW tm = Metrics(run);
    EXPECT_TRUE(run.IsVerticalSingleByte());
    EXPECT_EQ(run.m_cx, 3 * tm.tmHeight);
    EXPECT_EQ(run.m_cy, tm.tmMaxCharWidth);
    EXPECT_EQ(run.m_nAscent, tm.tmMaxCharWidth / 2);
}

TEST_F(RunMetricsTest, EffectsAndUnderlinesMakeRoom)
{
    CVxString plain = Run(u"Ab"), shadow = Run(u"Ab");
    shadow.m_font.m_effect = VX_SHADOW;
    plain.CalcMetrics();
    shadow.CalcMetrics();
    ASSERT_EQ(shadow.m_nEffectWidth, 3); // 10 points: under 120 tenths high
    // The stroke is at least 6: margins 6, 6, 12, 12.
    EXPECT_EQ(shadow.m_nAscent, plain.m_nAscent + 6);
    // Top and bottom margins both count towards the height, 6 + 12 = 18. The advance stays as it
    // was, so an effect widens the ink without moving the text that follows.
    EXPECT_EQ(shadow.m_cy, plain.m_cy + 18);
    EXPECT_EQ(shadow.m_nInkRight, plain.m_nInkRight + 12);
    EXPECT_EQ(shadow.m_nInkLeft, plain.m_nInkLeft - 6);
    EXPECT_EQ(shadow.m_cx, plain.m_cx);

    for (int kind : {1, 2}) {
        CVxString under = Run(u"Ab");
        under.m_font.m_underline = kind;
        under.CalcMetrics();
        const int below = plain.m_cy - plain.m_nAscent;
        const int need = plain.m_nAscent + below / 4 + 2 * int(under.m_otm.otmsStrikeoutSize) * kind;
        // The line grows only when the underline does not fit in the space below the baseline.
        // With 22 below and a stroke size of 5, one line needs 5 + 10 = 15 and fits, while two
        // need 5 + 20 = 25 and add 3.
        EXPECT_EQ(under.m_cy, std::max(plain.m_cy, need)) << kind;
    }
    CVxString column = Run(u"Ab");
    column.m_bVertical = TRUE;
    // Copied before either is measured, so the two differ in the underline alone.
    CVxString underColumn = column;
    underColumn.m_font.m_underline = 1;
    column.CalcMetrics();
    underColumn.CalcMetrics();
    EXPECT_EQ(underColumn.m_cy, column.m_cy + column.m_cy / 3);
    // Half of the added third goes on the ascent side: a breadth of 33 grows by 11, and the ascent
    // by 5.
    EXPECT_EQ(underColumn.m_nAscent, column.m_nAscent + column.m_cy / 6);
}

// With a stroke of 1 the shadow's sides are 2 and the others 1. Angles are tenths of a degree, and
// a vertical run acts as if turned a further 900: vertical at 0 matches 900, and vertical at 2700
// comes round to the plain 0 row. The slanted 450 shares the margins of 2700.
TEST_F(RunMetricsTest, EffectMarginsTurnWithTheRun)
{
    struct Case {
        int angle;
        BOOL vertical;
        RECT expected;
    } cases[] = {
        {0, FALSE, {1, 1, 2, 2}},    {900, FALSE, {1, 2, 2, 1}}, {1800, FALSE, {2, 2, 1, 1}},
        {2700, FALSE, {2, 1, 1, 2}}, {0, TRUE, {1, 2, 2, 1}},    {2700, TRUE, {1, 1, 2, 2}},
        {450, FALSE, {2, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        CVxString run = Run(u"A");
        run.m_font.m_effect = VX_SHADOW;
        run.m_nAngle = c.angle;
        run.m_bVertical = c.vertical;
        RECT m;
        run.GetEffectMargins(m, 1);
        EXPECT_EQ(m.left, c.expected.left) << c.angle << " " << c.vertical;
        EXPECT_EQ(m.top, c.expected.top) << c.angle << " " << c.vertical;
        EXPECT_EQ(m.right, c.expected.right) << c.angle << " " << c.vertical;
        EXPECT_EQ(m.bottom, c.expected.bottom) << c.angle << " " << c.vertical;
    }
}

TEST_F(RunMetricsTest, DrawFontTurnsAndTakesTheVerticalFace)
{
    CVxString latin = Run(u"A");
    latin.m_nAngle = 900;
    LOGFONTW lf;
    latin.GetDrawLogFont(lf);
    // The escapement counts the opposite way to m_nAngle: 3600 - 900 = 2700.
    EXPECT_EQ(lf.lfEscapement, 2700);
    EXPECT_EQ(std::u16string_view(lf.lfFaceName), u"Liberation Sans");

    CVxString japanese = Run(u"\u3042", u"IPAGothic");
    // The vertical face is expected here for a multi-byte font, so the checks below depend on
    // this.
    ASSERT_NE(japanese.m_font.GetMultiByteKind(), 0);
    japanese.m_bVertical = TRUE;
    japanese.GetDrawLogFont(lf);
    EXPECT_EQ(std::u16string_view(lf.lfFaceName), u"@IPAGothic");
    EXPECT_EQ(lf.lfEscapement, 2700);
    // Embedding drops both the "@" face and the quarter turn, though the run is still vertical.
    japanese.m_bEmbedded = TRUE;
    japanese.GetDrawLogFont(lf);
    EXPECT_EQ(std::u16string_view(lf.lfFaceName), u"IPAGothic");
    EXPECT_EQ(lf.lfEscapement, 0);

    // Multi-byte runs shape by character codes.
    japanese.m_bEmbedded = FALSE;
    japanese.CalcMetrics();
    EXPECT_TRUE(japanese.m_item.a.fNoGlyphIndex);
    ASSERT_EQ(japanese.m_glyphs.GetSize(), 1);
    // The entry is the character's own code, not an index into the face, so code reading m_glyphs
    // has to heed fNoGlyphIndex.
    EXPECT_EQ(japanese.m_glyphs[0], 0x3042);
    EXPECT_GT(japanese.m_cx, 0);
}

TEST_F(RunMetricsTest, AFailedGlyphQueryMeasuresAsASpace)
{
    CVxString run = Run(u"  ");
    run.CalcMetrics();
    const GLYPHMETRICS space = run.m_glyphMetrics[0];
    run.m_glyphs[1] = 0xFFF0; // beyond the face's glyphs
    // Measuring directly, without shaping again, makes the planted index the one that is looked
    // up. Glyph 0 stays a real space.
    run.MeasureGlyphs(*vx::Font::Get(run.m_font.m_logFont), 2);
    EXPECT_EQ(run.m_glyphMetrics[1].gmBlackBoxX, space.gmBlackBoxX);
    EXPECT_EQ(run.m_glyphMetrics[1].gmCellIncX, space.gmCellIncX);
}

TEST_F(RunMetricsTest, ShapingClearsTheUnshapedFlagAndDroppedLeadingShrinksTheLine)
{
    CVxString run = Run(u"Hi");
    EXPECT_TRUE(run.m_bUnshaped);
    run.CalcMetrics();
    EXPECT_FALSE(run.m_bUnshaped);
    const TEXTMETRICW tm = Metrics(run);
    ASSERT_GT(tm.tmInternalLeading, 0);
    g_bDropInternalLeading = TRUE;
    run.CalcMetrics();
    // The switch is global, so it is put back before the checks; left on, it would change the
    // metrics of later tests.
    g_bDropInternalLeading = FALSE;
    EXPECT_EQ(run.m_cy, tm.tmHeight - tm.tmInternalLeading);
    EXPECT_EQ(run.m_nAscent, tm.tmAscent - tm.tmInternalLeading);
}

// The answer depends on the font passed in, not the run's own: these runs are all in Liberation
// Sans, yet the kana pass for IPAGothic. No CalcMetrics() is needed first. A carriage return does
// not count against a font, and an empty run passes.
TEST_F(RunMetricsTest, CanDisplayAsksTheFontForEveryCharacter)
{
    CVxFontInfo sans, gothic;
    sans.SetFace(u"Liberation Sans", 0);
    gothic.SetFace(u"IPAGothic", 0);
    EXPECT_TRUE(Run(u"Label 12").CanDisplay(sans));
    EXPECT_TRUE(Run(u"ab\r").CanDisplay(sans));
    EXPECT_FALSE(Run(u"\u3042\u3044").CanDisplay(sans));
    EXPECT_TRUE(Run(u"\u3042\u3044").CanDisplay(gothic));
    EXPECT_TRUE(Run(u"").CanDisplay(sans));
}

// An inner object acts as a single glyph whose advance is the run's width. A plain object is
// centred on the line, its ascent being half its height, and a vertical run swaps its sides: 200
// by 100 becomes 100 by 200. A symbol keeps only its width of 80 and takes height and ascent from
// the font, ignoring its own 60.
TEST_F(RunMetricsTest, InnerObjectsGiveTheirBox)
{
    struct Case {
        CVxObj* inner;
        BOOL vertical;
        int cx, cy, ascent;
    };
    const TEXTMETRICW tm = Metrics(Run(u"A"));
    CSymbolObj* symbol = new CSymbolObj;
    symbol->m_rect = CRect(0, 0, 80, 60);
    Case cases[] = {
        {new CVxObj(CRect(0, 0, 200, 100)), FALSE, 200, 100, 50},
        {new CVxObj(CRect(0, 0, 200, 100)), TRUE, 100, 200, 100},
        {symbol, FALSE, 80, int(tm.tmHeight), int(tm.tmAscent)},
    };
    for (const Case& c : cases) {
        CVxString run(c.inner);
        // The symbol case reads its line height from this font, so it must match the face behind
        // tm.
        run.m_font = Run(u"A").m_font;
        run.m_bVertical = c.vertical;
        run.CalcMetrics();
        EXPECT_EQ(run.m_cx, c.cx) << c.vertical;
        EXPECT_EQ(run.m_cy, c.cy) << c.vertical;
        EXPECT_EQ(run.m_nAscent, c.ascent) << c.vertical;
        ASSERT_EQ(run.m_advance.GetSize(), 1);
        EXPECT_EQ(int(run.m_advance[0]), c.cx);
        EXPECT_EQ(run.m_glyphMetrics[0].gmCellIncX, c.cx);
    }
}

} // namespace
