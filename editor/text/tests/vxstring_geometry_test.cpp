// Geometry of text runs: placement, widths, hit tests, caret and range boxes, highlighting,
// the ink box and fitting. Most cases use runs whose shaping results are set by hand; the ink
// box and fitting also run on the text layer's own fonts.
#include "font_test_env.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"

#include <QImage>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// tmHeight 100, tmAveCharWidth 40, tmMaxCharWidth 110; ascent 90, descent 30.
constexpr int kAscent = 90;
constexpr int kDescent = 30;

// Shapes an empty run by hand: every glyph's box is its advance wide and 100 high, 80 above the
// baseline. clusters gives each character's first glyph; empty: one glyph per character, in
// visual order.
void Shape(CVxString& run, const std::u16string& text, const std::vector<int>& advances,
           const std::vector<int>& clusters = {}, bool rtl = false)
{
    run.Insert(0, text.data(), int(text.size()));
    const int glyphs = int(advances.size());
    run.m_glyphs.SetSize(glyphs);
    run.m_advance.SetSize(glyphs);
    run.m_glyphOffset.SetSize(glyphs);
    run.m_glyphMetrics.SetSize(glyphs);
    for (int g = 0; g < glyphs; ++g) {
        run.m_glyphs[g] = WORD(g + 1);
        run.m_advance[g] = UINT(advances[std::size_t(g)]);
        run.m_glyphOffset[g] = GOFFSET{0, 0};
        GLYPHMETRICS gm{};
        gm.gmBlackBoxX = UINT(advances[std::size_t(g)]);
        gm.gmBlackBoxY = 100;
        gm.gmptGlyphOrigin = POINT{0, 80};
        gm.gmCellIncX = SHORT(advances[std::size_t(g)]);
        run.m_glyphMetrics[g] = gm;
    }
    run.m_logClust.SetSize(INT_PTR(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i)
        run.m_logClust[INT_PTR(i)] = WORD(clusters.empty() ? (rtl ? text.size() - 1 - i : i) : clusters[i]);
    run.m_item.a.fRTL = rtl ? 1 : 0;
    run.m_extraSpace.SetSize(INT_PTR(text.size()));
    run.m_cx = std::accumulate(advances.begin(), advances.end(), 0);
    run.m_cy = kAscent + kDescent;
    run.m_nAscent = kAscent;
    run.m_nMaxAscent = kAscent;
    run.m_nMaxDescent = kDescent;
    TEXTMETRICW& tm = run.m_otm.otmTextMetrics;
    tm.tmHeight = 100;
    tm.tmAscent = 75;
    tm.tmDescent = 25;
    tm.tmAveCharWidth = 40;
    tm.tmMaxCharWidth = 110;
}

void SetExtra(CVxString& run, const std::vector<int>& extra)
{
    for (std::size_t i = 0; i < extra.size(); ++i)
        run.m_extraSpace[INT_PTR(i)] = UINT(extra[i]);
}

std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// An inner object that answers a turn by a quarter by swapping its sides about its top left.
class TurningObj : public CVxObj {
public:
    explicit TurningObj(const RECT& r) : CVxObj(r) {}
    BOOL SetAngle(int angle) override
    {
        turnedTo = angle;
        if ((angle - m_angle) % 180 != 0)
            m_rect = RECT{m_rect.left, m_rect.top, m_rect.left + (m_rect.bottom - m_rect.top),
                          m_rect.top + (m_rect.right - m_rect.left)};
        m_angle = angle;
        return TRUE;
    }
    int turnedTo = -1;
};

class RunGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
};

TEST_F(RunGeometryTest, PlaceInLineAtEachAngle)
{
    const RECT line{100, 200, 900, 400};
    struct Case {
        int angle;
        POINT at;
        RECT inner; // the 100 x 50 inner object after the move (ink left -3, ascent 40)
    } cases[] = {
        {0, {155, 230}, {152, 190, 252, 240}},
        {900, {870, 255}, {810, 252, 910, 302}},
        {1800, {845, 370}, {748, 360, 848, 410}},
        {2700, {130, 345}, {90, 298, 190, 348}},
        {450, {130, 345}, {90, 298, 190, 348}}, // any other angle is placed as 2700
    };
    for (const Case& c : cases) {
        CVxString plain;
        plain.m_nLineShift = 5;
        EXPECT_EQ(plain.PlaceInLine(c.angle, line, 50, 30), 55) << c.angle;
        EXPECT_EQ(plain.m_ptPos.x, c.at.x) << c.angle;
        EXPECT_EQ(plain.m_ptPos.y, c.at.y) << c.angle;

        CVxString run(new CVxObj(RECT{10, 20, 110, 70}));
        run.m_nLineShift = 5;
        run.m_nInkLeft = -3;
        run.m_nAscent = 40;
        EXPECT_EQ(run.PlaceInLine(c.angle, line, 50, 30), 55) << c.angle;
        EXPECT_EQ(run.m_ptPos.x, c.at.x) << c.angle;
        EXPECT_EQ(run.m_ptPos.y, c.at.y) << c.angle;
        EXPECT_EQ(Str(run.m_pInner->m_rect), Str(c.inner)) << c.angle;
    }
}

TEST_F(RunGeometryTest, PlaceInLineTurnsTheInnerObjectBeforeReadingItsBox)
{
    auto* obj = new TurningObj(RECT{10, 20, 110, 70});
    CVxString run(obj);
    run.m_nAngle = 900;
    run.m_nAscent = 40;
    run.PlaceInLine(1800, RECT{100, 200, 900, 400}, 50, 30);
    EXPECT_EQ(obj->turnedTo, 90);
    // Turned it is 50 x 100; its right edge goes to the placement point (850, 370), its bottom
    // the ascent below it.
    EXPECT_EQ(Str(obj->m_rect), Str(RECT{800, 310, 850, 410}));
}

TEST_F(RunGeometryTest, CharMetricsCombineTheClusterAndAddTheEffectRoom)
{
    // "x", then e with a combining acute that reaches beyond the e.
    CVxString run;
    Shape(run, u"xe\u0301", {50, 55, 0}, {0, 1, 1});
    GLYPHMETRICS& acute = run.m_glyphMetrics[2];
    acute.gmptGlyphOrigin = POINT{-10, 130};
    acute.gmBlackBoxX = 30;
    acute.gmBlackBoxY = 20;
    acute.gmCellIncY = 3;
    run.m_glyphMetrics[1].gmCellIncY = 2;

    GLYPHMETRICS gm;
    run.GetCharMetrics(0, gm);
    EXPECT_EQ(gm.gmBlackBoxX, 50u + 8);
    EXPECT_EQ(gm.gmBlackBoxY, 100u);
    EXPECT_EQ(gm.gmptGlyphOrigin.x, 4);
    EXPECT_EQ(gm.gmCellIncX, 50);

    run.GetCharMetrics(1, gm);
    EXPECT_EQ(gm.gmCellIncX, 55);
    EXPECT_EQ(gm.gmCellIncY, 5);
    // The acute sits at pen 55: its box 45..75 widens the e's 0..55 to 75.
    EXPECT_EQ(gm.gmBlackBoxX, 75u + 8);
    EXPECT_EQ(gm.gmptGlyphOrigin.x, 4);

    run.GetCharMetrics(2, gm);
    EXPECT_EQ(gm.gmBlackBoxX, 0u);
    EXPECT_EQ(gm.gmCellIncX, 0);

    // SHADOW with a thin stroke still takes 6: margins 6, 6, 12, 12.
    run.m_font.m_effect = VX_SHADOW;
    run.m_nEffectWidth = 3;
    run.GetCharMetrics(0, gm);
    EXPECT_EQ(gm.gmBlackBoxX, 50u + 18 + 8);
    EXPECT_EQ(gm.gmBlackBoxY, 100u + 18);
    EXPECT_EQ(gm.gmptGlyphOrigin.x, 4 - 6);
    run.m_nEffectWidth = 10;
    run.GetCharMetrics(0, gm);
    EXPECT_EQ(gm.gmBlackBoxX, 50u + 30 + 8);
}

TEST_F(RunGeometryTest, CharMetricsOfLigaturesRightToLeftAndColumns)
{
    // One glyph for two characters.
    CVxString fi;
    Shape(fi, u"fi", {70}, {0, 0});
    GLYPHMETRICS gm;
    fi.GetCharMetrics(0, gm);
    EXPECT_EQ(gm.gmCellIncX, 70);
    fi.GetCharMetrics(1, gm);
    EXPECT_EQ(gm.gmCellIncX, 0);

    // Right to left the glyphs run in visual order: character 0 has glyphs 3 and 2, the
    // next character starts at glyph 1.
    CVxString rtl;
    Shape(rtl, u"abc", {10, 20, 30, 40}, {3, 1, 0}, true);
    rtl.GetCharMetrics(0, gm);
    EXPECT_EQ(gm.gmCellIncX, 40 + 30);
    rtl.GetCharMetrics(1, gm);
    EXPECT_EQ(gm.gmCellIncX, 20);
    rtl.GetCharMetrics(2, gm);
    EXPECT_EQ(gm.gmCellIncX, 10);

    // A single-byte column: a cell of the font height per glyph with an advance.
    CVxString column;
    Shape(column, u"ab", {60, 0});
    column.m_bVertical = TRUE;
    column.GetCharMetrics(0, gm);
    EXPECT_EQ(gm.gmCellIncX, 100);
    EXPECT_EQ(gm.gmBlackBoxX, 100u + 8);
    EXPECT_EQ(gm.gmBlackBoxY, 40u);
    column.GetCharMetrics(1, gm);
    EXPECT_EQ(gm.gmCellIncX, 0);
    EXPECT_EQ(gm.gmBlackBoxY, 0u);
}

TEST_F(RunGeometryTest, ExtentOfLeftToRightRanges)
{
    CVxString run;
    Shape(run, u"abc\r", {60, 50, 40, 30});
    run.m_cx = 150; // measured without the CR
    SetExtra(run, {5, 6, 7, 8});
    struct Case {
        int first, last, spacing, width;
    } cases[] = {
        {2, 1, 0, 0},             // ends before it starts
        {0, 1, 0, 5 + 60 + 6 + 50},
        {-3, 0, 0, 5 + 60},        // first raised to 0
        {1, 3, 0, 6 + 50 + 7 + 40}, // the final CR left out
        {1, 9, 0, 6 + 50 + 7 + 40},
        {0, 1, 50, 5 + 60 + 20 + 6 + 50 + 20}, // a gap of 50% of 40 after every character
        {0, 3, 0, 150 + 8},        // the whole run: its width and the last extra space
        {0, 3, 50, 150 + 8 + 20},
    };
    for (const Case& c : cases) {
        run.m_nCharSpacing = c.spacing;
        const CSize size = run.GetExtent(nullptr, c.first, c.last, FALSE, TRUE);
        EXPECT_EQ(size.cx, c.width) << c.first << ".." << c.last << " spacing " << c.spacing;
        EXPECT_EQ(size.cy, kAscent + kDescent);
    }
    // Only the whole run leaves its one gap out when asked to.
    run.m_nCharSpacing = 50;
    EXPECT_EQ(run.GetExtent(nullptr, 0, 3, FALSE, FALSE).cx, 158);
    EXPECT_EQ(run.GetExtent(nullptr, 0, 1, FALSE, FALSE).cx, 5 + 60 + 20 + 6 + 50 + 20);

    // A cluster counts once, at its first character.
    CVxString accent;
    Shape(accent, u"xe\u0301y", {50, 55, 0, 45}, {0, 1, 1, 3});
    EXPECT_EQ(accent.GetExtent(nullptr, 1, 2, FALSE, TRUE).cx, 55);
    EXPECT_EQ(accent.GetExtent(nullptr, 2, 3, FALSE, TRUE).cx, 45);

    // A run with an inner object is always the whole run.
    CVxString inner(new CVxObj(RECT{0, 0, 200, 100}));
    inner.m_extraSpace.SetSize(1);
    inner.m_extraSpace[0] = 9;
    EXPECT_EQ(inner.GetExtent(nullptr, 0, 0, FALSE, TRUE).cx, 209);
    EXPECT_EQ(inner.GetExtent(nullptr, 0, -1, FALSE, TRUE).cx, 0);
}

TEST_F(RunGeometryTest, ExtentOfRightToLeftRangesAndColumns)
{
    // Logical "abc" shown as "cba": glyphs c, b, a.
    CVxString rtl;
    Shape(rtl, u"abc", {40, 50, 60}, {}, true);
    SetExtra(rtl, {5, 6, 7});
    rtl.m_nExtraBefore = 9;
    // The extra space of the mirrored character; the last character takes the one before.
    EXPECT_EQ(rtl.GetExtent(nullptr, 0, 1, FALSE, TRUE).cx, 6 + 60 + 5 + 50);
    EXPECT_EQ(rtl.GetExtent(nullptr, 1, 2, FALSE, TRUE).cx, 5 + 50 + 9 + 40);
    EXPECT_EQ(rtl.GetExtent(nullptr, 0, 2, FALSE, TRUE).cx, 150 + 9);

    // At the end of the range a letter before a space takes no extra space.
    CVxString spaced;
    Shape(spaced, u"ab c", {40, 20, 50, 60}, {}, true);
    SetExtra(spaced, {5, 6, 7, 8});
    EXPECT_EQ(spaced.GetExtent(nullptr, 0, 1, FALSE, TRUE).cx, 7 + 60 + 50);
    EXPECT_EQ(spaced.GetExtent(nullptr, 0, 2, FALSE, TRUE).cx, 7 + 60 + 6 + 50 + 5 + 20);

    // Before a final CR, without keeping it, each character is measured by its predecessor.
    CVxString crRun;
    Shape(crRun, u"ab\r", {10, 50, 60}, {}, true);
    EXPECT_EQ(crRun.GetExtent(nullptr, 1, 1, TRUE, TRUE).cx, 50);
    EXPECT_EQ(crRun.GetExtent(nullptr, 1, 1, FALSE, TRUE).cx, 60);

    // A single-byte column: the font height per glyph with an advance, gaps of its percent.
    CVxString column;
    Shape(column, u"abc", {60, 0, 40});
    column.m_bVertical = TRUE;
    SetExtra(column, {1, 2, 3});
    column.m_nCharSpacing = 10;
    EXPECT_EQ(column.GetExtent(nullptr, 0, 1, FALSE, TRUE).cx, 1 + 100 + 10 + 2);
    EXPECT_EQ(column.GetExtent(nullptr, 1, 2, FALSE, TRUE).cx, 2 + 3 + 100 + 10);
}

TEST_F(RunGeometryTest, HitTestFindsTheNearestCaretStop)
{
    // 60, 50, 40 wide from (1000, 500); the outer glyphs count by their ink.
    CVxString run;
    Shape(run, u"abc\r", {60, 50, 40, 0});
    run.m_cx = 150;
    run.m_ptPos = POINT{1000, 500};
    struct Case {
        int angle, x, y, want;
    } cases[] = {
        {0, 999, 0, 0},   {0, 1029, 0, 0},  {0, 1030, 0, 1}, {0, 1084, 0, 1}, {0, 1085, 0, 2},
        {0, 1129, 0, 2},  {0, 1130, 0, 3},  {0, 1150, 0, 3}, {0, 5000, 0, 3}, // length less the CR
        {1800, 1001, 0, 0}, {1800, 940, 0, 1}, {1800, 800, 0, 3},
        {900, 0, 499, 0},   {900, 0, 560, 1},  {900, 0, 700, 3},
        {2700, 0, 501, 0},  {2700, 0, 440, 1}, {2700, 0, 300, 3},
        {450, 1060, 0, 1}, // any other angle measures along x
    };
    for (const Case& c : cases)
        EXPECT_EQ(run.HitTest(nullptr, c.angle, c.x, c.y, FALSE), c.want) << c.angle << " " << c.x << "," << c.y;

    // Right to left the ends swap and the distance counts from the logical start, at the right.
    CVxString rtl;
    Shape(rtl, u"abc", {40, 50, 60}, {}, true);
    rtl.m_ptPos = POINT{1000, 500};
    struct RtlCase {
        int x, want;
    } rtlCases[] = {{999, 3}, {1150, 0}, {1149, 0}, {1121, 0}, {1120, 1}, {1066, 1}, {1065, 2}, {1021, 2}, {1020, 3}};
    for (const RtlCase& c : rtlCases)
        EXPECT_EQ(rtl.HitTest(nullptr, 0, c.x, 500, FALSE), c.want) << c.x;
}

TEST_F(RunGeometryTest, HitTestSkipsClusterMembersAndZeroAdvances)
{
    // e with a combining acute: no stop between them.
    CVxString accent;
    Shape(accent, u"xe\u0301y", {50, 56, 0, 40}, {0, 1, 1, 3});
    accent.m_cx = 146;
    EXPECT_EQ(accent.HitTest(nullptr, 0, 77, 0, FALSE), 1);
    EXPECT_EQ(accent.HitTest(nullptr, 0, 78, 0, FALSE), 3);
    EXPECT_EQ(accent.HitTest(nullptr, 0, 125, 0, FALSE), 3);
    EXPECT_EQ(accent.HitTest(nullptr, 0, 126, 0, FALSE), 4);

    // A glyph without an advance is never a stop of its own.
    CVxString mark;
    Shape(mark, u"abc", {60, 0, 40});
    mark.m_cx = 100;
    EXPECT_EQ(mark.HitTest(nullptr, 0, 29, 0, FALSE), 0);
    EXPECT_EQ(mark.HitTest(nullptr, 0, 30, 0, FALSE), 2);
    EXPECT_EQ(mark.HitTest(nullptr, 0, 79, 0, FALSE), 2);
    EXPECT_EQ(mark.HitTest(nullptr, 0, 80, 0, FALSE), 3);

    // An outer glyph whose ink starts left of the pen counts its half from there.
    CVxString ink;
    Shape(ink, u"ab", {60, 40});
    ink.m_glyphMetrics[0].gmptGlyphOrigin.x = -10;
    ink.m_glyphMetrics[0].gmBlackBoxX = 80;
    EXPECT_EQ(ink.HitTest(nullptr, 0, 29, 0, FALSE), 0);
    EXPECT_EQ(ink.HitTest(nullptr, 0, 30, 0, FALSE), 1);
    // So does the last glyph: its half is 30 of ink, not 20 of advance.
    CVxString last;
    Shape(last, u"abc", {60, 50, 40});
    last.m_glyphMetrics[2].gmptGlyphOrigin.x = 10;
    EXPECT_EQ(last.HitTest(nullptr, 0, 139, 0, FALSE), 2);
    EXPECT_EQ(last.HitTest(nullptr, 0, 140, 0, FALSE), 3);
}

TEST_F(RunGeometryTest, RangeRectAtEachAngle)
{
    // The first two characters are 200 wide, the next two 150, in either direction.
    CVxString ltr, rtl;
    Shape(ltr, u"abcd", {100, 100, 75, 75});
    Shape(rtl, u"abcd", {75, 75, 100, 100}, {}, true);
    struct Case {
        int angle;
        bool rtl;
        RECT want;
    } cases[] = {
        {0, false, {200, -90, 350, 30}},
        {900, false, {-30, 200, 90, 350}},
        {1800, false, {-350, -30, -200, 90}},
        {2700, false, {-90, -350, 30, -200}},
        {0, true, {0, -90, 150, 30}},
        {900, true, {-30, 200, 90, 350}}, // right to left only mirrors at angle 0
    };
    for (const Case& c : cases) {
        CVxString& run = c.rtl ? rtl : ltr;
        run.m_ptPos = POINT{1000, 500};
        run.m_nAngle = c.angle;
        RECT r;
        run.GetRangeRect(r, nullptr, 2, 4, FALSE);
        const RECT want{c.want.left + 1000, c.want.top + 500, c.want.right + 1000, c.want.bottom + 500};
        EXPECT_EQ(Str(r), Str(want)) << c.angle << (c.rtl ? " rtl" : "");
    }
    // A vertical run adds a quarter turn; its single-byte cells are 100 high.
    CVxString column;
    Shape(column, u"abcd", {100, 100, 75, 75});
    column.m_bVertical = TRUE;
    RECT r;
    column.GetRangeRect(r, nullptr, 2, 4, FALSE);
    EXPECT_EQ(Str(r), Str(RECT{-30, 200, 90, 400}));
}

TEST_F(RunGeometryTest, CaretSitsBeforeItsClusterAcrossTheLine)
{
    CVxString run;
    Shape(run, u"abxe\u0301", {100, 100, 75, 75, 0}, {0, 1, 2, 3, 3});
    run.m_ptPos = POINT{1000, 500};
    struct Case {
        int angle;
        POINT at;
        SIZE size;
    } cases[] = {
        {0, {1200, 410}, {1, 120}},
        {900, {970, 700}, {120, 1}}, // D left of the baseline start, a below it
        {1800, {800, 470}, {1, 120}},
        {2700, {910, 300}, {120, 1}},
    };
    for (const Case& c : cases) {
        run.m_nAngle = c.angle;
        SIZE size;
        POINT at;
        run.GetCaretPos(nullptr, 2, size, at, FALSE);
        EXPECT_EQ(at.x, c.at.x) << c.angle;
        EXPECT_EQ(at.y, c.at.y) << c.angle;
        EXPECT_EQ(size.cx, c.size.cx) << c.angle;
        EXPECT_EQ(size.cy, c.size.cy) << c.angle;
    }
    // Inside the cluster e + acute the caret goes back to the e.
    run.m_nAngle = 0;
    SIZE size;
    POINT at;
    run.GetCaretPos(nullptr, 4, size, at, FALSE);
    EXPECT_EQ(at.x, 1000 + 275);

    // Right to left it counts back from the right end.
    CVxString rtl;
    Shape(rtl, u"abcd", {75, 75, 100, 100}, {}, true);
    rtl.m_ptPos = POINT{1000, 500};
    rtl.GetCaretPos(nullptr, 1, size, at, FALSE);
    EXPECT_EQ(at.x, 1000 + 350 - 100);
    rtl.m_nAngle = 1800;
    rtl.GetCaretPos(nullptr, 1, size, at, FALSE);
    EXPECT_EQ(at.x, 1000 - 350 + 100);
    EXPECT_EQ(at.y, 500 - kDescent);
    // At the start a last glyph without advance adds its cell.
    rtl.m_nAngle = 0;
    rtl.m_advance[3] = 0;
    rtl.m_glyphMetrics[3].gmCellIncX = 12;
    rtl.GetCaretPos(nullptr, 0, size, at, FALSE);
    EXPECT_EQ(at.x, 1000 + 350 + 12);
    rtl.GetCaretPos(nullptr, 1, size, at, FALSE);
    EXPECT_EQ(at.x, 1000 + 350);
}

class HighlightTest : public RunGeometryTest {
protected:
    void SetUp() override
    {
        RunGeometryTest::SetUp();
        m_image = QImage(64, 64, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        ASSERT_TRUE(m_dc.AttachImage(&m_image));
        m_original = m_image.copy();
        // Four characters of 10 from (10, 40); 20 above the baseline, 8 below.
        Shape(m_run, u"abcd", {10, 10, 10, 10});
        m_run.m_ptPos = POINT{10, 40};
        m_run.m_nMaxAscent = 20;
        m_run.m_nMaxDescent = 8;
    }
    bool Changed(int x, int y) const { return m_image.pixel(x, y) != m_original.pixel(x, y); }

    QImage m_image, m_original;
    CDC m_dc;
    CVxString m_run;
};

TEST_F(HighlightTest, InvertingMarksTheRangeAndUndoesItself)
{
    RECT r;
    m_run.HighlightRange(r, &m_dc, 1, 3, FALSE, FALSE);
    EXPECT_EQ(Str(r), Str(RECT{20, 20, 40, 48}));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 20 && x < 40 && y >= 20 && y < 48;
            ASSERT_EQ(Changed(x, y), inside) << x << "," << y;
        }
    EXPECT_EQ(m_image.pixel(25, 30) & 0xFFFFFF, 0u);
    m_run.HighlightRange(r, &m_dc, 1, 3, FALSE, FALSE);
    EXPECT_EQ(m_image, m_original);
}

TEST_F(HighlightTest, OutlineOnlyDotsTheBorderAndUndoesItself)
{
    m_dc.SetTextColor(RGB(255, 255, 255)); // the mark inverts whatever the pen's colour
    RECT r;
    m_run.HighlightRange(r, &m_dc, 1, 3, TRUE, FALSE);
    EXPECT_EQ(Str(r), Str(RECT{20, 20, 40, 48}));
    int border = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool onBorder = (x == 20 || x == 39 || y == 20 || y == 47) && x >= 20 && x < 40 && y >= 20 && y < 48;
            if (onBorder)
                border += Changed(x, y);
            else
                ASSERT_FALSE(Changed(x, y)) << x << "," << y;
        }
    // Dotted: some of the border, not all of it.
    EXPECT_GT(border, 10);
    EXPECT_LT(border, 2 * (20 + 28) - 4);
    m_run.HighlightRange(r, &m_dc, 1, 3, TRUE, FALSE);
    EXPECT_EQ(m_image, m_original);
}

TEST_F(HighlightTest, RightToLeftIsMirroredAtEveryAngle)
{
    m_run.m_item.a.fRTL = 1;
    m_run.m_ptPos = POINT{0, 0};
    struct Case {
        int angle;
        RECT want; // w 40, a 0, e 10
    } cases[] = {
        {0, {30, -20, 40, 8}},
        {900, {-8, 30, 20, 40}},
        {1800, {-40, -8, -30, 20}},
        {2700, {-20, -40, 8, -30}},
    };
    for (const Case& c : cases) {
        m_run.m_nAngle = c.angle;
        RECT r;
        m_run.HighlightRange(r, nullptr, 0, 1, FALSE, FALSE);
        EXPECT_EQ(Str(r), Str(c.want)) << c.angle;
    }
}

TEST_F(RunGeometryTest, FittingAnInnerObjectStretchesItAndScalesTheFont)
{
    struct Case {
        int runAngle, objAngle;
        RECT rect, want;
    } cases[] = {
        {0, 0, {10, 20, 210, 120}, {10, 20, 410, 170}},
        // Turned a quarter: the object's width runs across the line.
        {900, 90, {10, 20, 110, 220}, {10, 20, 160, 420}},
    };
    for (const Case& c : cases) {
        auto* obj = new CVxObj(c.rect);
        obj->m_angle = c.objAngle;
        CVxString run(obj);
        run.m_nAngle = c.runAngle;
        run.SetFontSize(40, 100);
        EXPECT_TRUE(run.FitToBox(nullptr, 400, 150, 0));
        EXPECT_EQ(Str(obj->m_rect), Str(c.want)) << c.runAngle;
        EXPECT_EQ(run.m_font.m_size, 150) << c.runAngle;
        EXPECT_EQ(run.m_font.m_logFont.lfHeight, -150) << c.runAngle;
        EXPECT_EQ(run.m_font.m_logFont.lfWidth, 80) << c.runAngle;
    }
}

TEST_F(RunGeometryTest, FittingALoneParagraphEndSetsOnlyItsHeight)
{
    struct Case {
        int height, size;
    } cases[] = {{240, 200}, {60, 50}, {6, 10}};
    for (const Case& c : cases) {
        CVxString cr;
        Shape(cr, u"\r", {0});
        cr.SetFontSize(40, 100);
        EXPECT_TRUE(cr.FitToBox(nullptr, 1, c.height, 0));
        EXPECT_EQ(cr.m_font.m_size, c.size) << c.height;
        EXPECT_EQ(cr.m_font.m_logFont.lfWidth, 40) << c.height;
    }
}

// A nested text that notes the layout settings it is asked to lay itself out under.
class NotingTextObj : public CTextObj {
public:
    explicit NotingTextObj(const RECT& r) : CTextObj(r) {}
    void SetFontSettings(const CVxFontInfo& font) override
    {
        CTextObj::SetFontSettings(font);
        seen.push_back({m_control, m_shrink, m_autoLF, font.m_size});
    }
    struct Seen {
        int control;
        BOOL shrink, autoLF;
        int size;
    };
    std::vector<Seen> seen;
};

class RealFontGeometryTest : public FontEnvTest {
protected:
    static CVxString Run(const std::u16string& text, int size = 100)
    {
        CVxFontInfo font;
        font.SetFace(u"Liberation Sans", 0);
        font.SetPoint(size, size);
        CVxString run(font);
        run.Insert(0, text.data(), int(text.size()));
        return run;
    }
    static int InkWidth(const CVxString& run) { return run.m_nInkRight - run.m_nInkLeft + run.m_cx; }
};

TEST_F(RealFontGeometryTest, InnerTextLaysItselfOutFreelyWhileFitted)
{
    auto* text = new NotingTextObj(RECT{0, 0, 300, 100});
    text->m_control = 1;
    text->m_shrink = TRUE;
    text->m_autoLF = TRUE;
    CVxString run(static_cast<CVxObj*>(text)); // as the inner object, not the owner
    run.m_font = Run(u"x").m_font;
    EXPECT_TRUE(run.FitToBox(nullptr, 600, 200, 0));
    ASSERT_FALSE(text->seen.empty());
    for (const NotingTextObj::Seen& s : text->seen) {
        EXPECT_EQ(s.control, 3);
        EXPECT_FALSE(s.shrink);
        EXPECT_FALSE(s.autoLF);
    }
    EXPECT_EQ(text->seen.back().size, run.m_font.m_size);
    EXPECT_EQ(text->m_control, 1);
    EXPECT_TRUE(text->m_shrink);
    EXPECT_TRUE(text->m_autoLF);
}

TEST_F(RealFontGeometryTest, InkRectHoldsTheMeasuredInkAndEffectRoom)
{
    struct Case {
        std::u16string text;
        int effect;
        int angle;
    } cases[] = {
        {u"A", VX_NOEFFECT, 0},       {u"Label", VX_NOEFFECT, 0}, {u"fjord", VX_SHADOW, 0},
        {u"Wave", VX_SURROUND, 0},    {u" ", VX_OUTLINE, 0},      {u"Tilt", VX_SHADOW, 900},
        {u"AVA", VX_SHADOWLIGHT, 1800},
    };
    for (const Case& c : cases) {
        CVxString run = Run(c.text, 240);
        run.m_font.m_effect = c.effect;
        run.m_nAngle = c.angle;
        RECT ink;
        run.GetInkRect(ink, nullptr);
        ASSERT_GT(run.m_cx, 0);
        // The measured ink bounds carry 4 of room either side; the box carries 8 on the right.
        const std::string what = std::string(c.text.begin(), c.text.end()) + " " + std::to_string(c.effect);
        EXPECT_EQ(ink.left, run.m_nInkLeft + 4) << what;
        EXPECT_EQ(ink.right, run.m_cx + run.m_nInkRight + 4) << what;
        EXPECT_EQ(ink.top, -run.m_nAscent) << what;
        EXPECT_EQ(ink.bottom, run.m_cy - run.m_nAscent) << what;
    }

    // The shadow's margins (6, 6, 12, 12 for a thin stroke) widen the box of the plain text.
    CVxString plain = Run(u"Ab"), shadow = Run(u"Ab");
    shadow.m_font.m_effect = VX_SHADOW;
    RECT a, b;
    plain.GetInkRect(a, nullptr);
    shadow.GetInkRect(b, nullptr);
    ASSERT_LT(shadow.m_nEffectWidth, 6);
    EXPECT_EQ(Str(b), Str(RECT{a.left - 6, a.top - 6, a.right + 12, a.bottom + 12}));

    // A single-byte column is one cell of the font height per character.
    CVxString column = Run(u"abc", 240);
    column.m_bVertical = TRUE;
    RECT c;
    column.GetInkRect(c, nullptr);
    const TEXTMETRICW& tm = column.m_otm.otmTextMetrics;
    ASSERT_GT(tm.tmHeight, 0);
    EXPECT_EQ(Str(c), Str(RECT{0, 0, 3 * int(tm.tmHeight), int(tm.tmMaxCharWidth)}));
}

TEST_F(RealFontGeometryTest, FittingWithoutALimitScalesWidthAndSizeApart)
{
    CVxString probe = Run(u"Label");
    probe.CalcMetrics();
    const int iw = InkWidth(probe), cy = probe.m_cy, ave = probe.m_otm.otmTextMetrics.tmAveCharWidth;
    ASSERT_GT(iw, 0);

    // Twice as wide, as high: the characters widen, the size stays.
    CVxString wide = Run(u"Label");
    EXPECT_TRUE(wide.FitToBox(nullptr, 2 * iw, cy, 0));
    wide.CalcMetrics();
    EXPECT_LE(InkWidth(wide), 2 * iw);
    EXPECT_GE(InkWidth(wide), 2 * iw * 9 / 10);
    EXPECT_LE(wide.m_cy, cy);
    EXPECT_GE(wide.m_font.m_size, 95);
    EXPECT_LE(wide.m_font.m_size, 100);
    EXPECT_GE(wide.m_font.m_logFont.lfWidth, ave * 18 / 10);

    // As wide, twice as high: the size doubles, the characters keep their width.
    CVxString tall = Run(u"Label");
    EXPECT_TRUE(tall.FitToBox(nullptr, iw, 2 * cy, 0));
    tall.CalcMetrics();
    EXPECT_LE(InkWidth(tall), iw);
    EXPECT_LE(tall.m_cy, 2 * cy);
    EXPECT_GE(tall.m_font.m_size, 180);
    EXPECT_LE(tall.m_font.m_logFont.lfWidth, ave * 11 / 10);

    // Too small a box: the run shrinks until it fits.
    CVxString small = Run(u"Label");
    EXPECT_TRUE(small.FitToBox(nullptr, iw / 2, cy / 2, 0));
    small.CalcMetrics();
    EXPECT_LE(InkWidth(small), iw / 2);
    EXPECT_LE(small.m_cy, cy / 2);
}

TEST_F(RealFontGeometryTest, FittingWithALimitKeepsTheAspect)
{
    CVxString probe = Run(u"Label");
    probe.CalcMetrics();
    const int iw = InkWidth(probe), cy = probe.m_cy;

    struct Case {
        int width, height, limit, minSize, maxSize;
    } cases[] = {
        {2 * iw, 2 * cy, 9999, 185, 200}, // doubled
        {2 * iw, 2 * cy, 150, 150, 150},  // up to the limit
        {2 * iw, cy, 9999, 95, 100},      // the smaller factor wins
        {iw / 2, 4 * cy, 9999, 40, 50},   // shrunk by the width alone
        // Widths where scaling leaves the run a little too wide and shrinking takes over.
        {134, 1000, 9999, 45, 60},
        {185, 1000, 9999, 65, 82},
        {272, 1000, 9999, 100, 120},
    };
    for (const Case& c : cases) {
        CVxString run = Run(u"Label");
        EXPECT_TRUE(run.FitToBox(nullptr, c.width, c.height, c.limit));
        run.CalcMetrics();
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.limit);
        EXPECT_EQ(run.m_font.m_logFont.lfWidth, 0) << what;
        EXPECT_GE(run.m_font.m_size, c.minSize) << what;
        EXPECT_LE(run.m_font.m_size, c.maxSize) << what;
        EXPECT_LE(InkWidth(run), c.width) << what;
        EXPECT_LE(run.m_cy, c.height) << what;
    }
}

TEST_F(RealFontGeometryTest, FittingAColumnSwapsLengthAndThickness)
{
    CVxString probe = Run(u"ABC");
    probe.m_bVertical = TRUE;
    probe.CalcMetrics();
    const int length = InkWidth(probe), thickness = probe.m_cy;
    ASSERT_GT(length, 0);

    // Twice as long, as thick: the size (the column's length) doubles.
    CVxString column = Run(u"ABC");
    column.m_bVertical = TRUE;
    EXPECT_TRUE(column.FitToBox(nullptr, 2 * length, thickness, 0));
    column.CalcMetrics();
    EXPECT_GE(column.m_font.m_size, 180);
    EXPECT_LE(InkWidth(column), 2 * length);
    EXPECT_LE(column.m_cy, thickness);
}

TEST_F(RealFontGeometryTest, TheSmallestSizeStopsShrinkingAtOnce)
{
    for (int limit : {0, 500}) {
        CVxString run = Run(u"Label", 10);
        EXPECT_TRUE(run.FitToBox(nullptr, 5, 5, limit)) << limit;
        EXPECT_EQ(run.m_font.m_size, 10) << limit;
        EXPECT_EQ(run.m_font.m_logFont.lfWidth, limit ? 0 : 10) << limit;

        // A nested text is told of every change: a few for scaling, none for shrinking.
        auto* text = new NotingTextObj(RECT{0, 0, 300, 100});
        CVxString nested(static_cast<CVxObj*>(text));
        nested.m_font = Run(u"x", 10).m_font;
        EXPECT_TRUE(nested.FitToBox(nullptr, 5, 5, limit)) << limit;
        EXPECT_EQ(nested.m_font.m_size, 10) << limit;
        EXPECT_LE(text->seen.size(), 10u) << limit;
    }
}

} // namespace
