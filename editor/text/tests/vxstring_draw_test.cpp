// Drawing of text runs: the pen and start-point rules on hand-set runs, the device-aspect
// correction, and renders of measured runs on the text layer's fonts, offscreen and into PDF.
#include "font_test_env.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/vxstring.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kQuarter = 3.1415926535 / 2;

// A run with hand-set glyph arrays: advances, log clusters and text metrics.
CVxString HandRun(const std::u16string& text, const std::vector<UINT>& advances, const std::vector<WORD>& clusters)
{
    CVxString run;
    run.Insert(0, text.data(), int(text.size()));
    run.m_glyphs.SetSize(INT_PTR(advances.size()));
    run.m_advance.SetSize(INT_PTR(advances.size()));
    for (std::size_t i = 0; i < advances.size(); ++i) {
        run.m_glyphs[INT_PTR(i)] = WORD(36 + i);
        run.m_advance[INT_PTR(i)] = advances[i];
    }
    run.m_logClust.SetSize(INT_PTR(clusters.size()));
    for (std::size_t i = 0; i < clusters.size(); ++i)
        run.m_logClust[INT_PTR(i)] = clusters[i];
    run.m_otm.otmTextMetrics.tmHeight = 100;
    run.m_otm.otmTextMetrics.tmAscent = 80;
    run.m_otm.otmTextMetrics.tmAveCharWidth = 40;
    run.m_bUnshaped = FALSE;
    return run;
}

// Pen positions after each glyph, from (1000, 1000).
std::vector<POINT> Walk(const CVxString& run, int angle)
{
    std::vector<POINT> out;
    int x = 1000, y = 1000;
    for (int i = 0; i < run.m_glyphs.GetSize(); ++i) {
        run.AdvancePen(x, y, run.m_otm.otmTextMetrics, i, angle, FALSE);
        out.push_back(POINT{x, y});
    }
    return out;
}

std::string Positions(const std::vector<POINT>& ps)
{
    std::string s;
    for (const POINT& p : ps)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

} // namespace

// The advance, one character-spacing gap before each next character (not after the last),
// the owner's extra space after the character that ends there, along the effective angle.
TEST(RunPen, AdvancesGapsAndExtraSpaceAlongTheAngle)
{
    // "abc": 30, 20, 10; 50 % of the average width 40 is a gap of 20.
    CVxString run = HandRun(u"abc", {30, 20, 10}, {0, 1, 2});
    run.m_nCharSpacing = 50;
    run.m_extraSpace.SetSize(3);
    run.m_extraSpace[0] = 5;
    run.m_extraSpace[1] = 7;
    run.m_extraSpace[2] = 100; // after the run: not the run's
    struct Case {
        int angle;
        const char* want;
    } cases[] = {
        {0, "(1055,1000)(1102,1000)(1112,1000)"},
        {900, "(1000,1055)(1000,1102)(1000,1112)"},
        {1800, "(945,1000)(898,1000)(888,1000)"},
        {2700, "(1000,945)(1000,898)(1000,888)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Positions(Walk(run, c.angle)), c.want) << c.angle;

    // A zero advance that follows (a mark) takes no gap; its cluster shares the base's entry.
    CVxString marked = HandRun(u"e\u0301x", {30, 0, 10}, {0, 0, 2});
    marked.m_nCharSpacing = 50;
    EXPECT_EQ(Positions(Walk(marked, 0)), "(1030,1000)(1050,1000)(1060,1000)");

    // Right to left: the character whose first glyph this is gives the extra space from the end.
    CVxString rtl = HandRun(u"abc", {30, 20, 10}, {2, 1, 0});
    rtl.m_item.a.fRTL = 1;
    rtl.m_extraSpace.SetSize(3);
    rtl.m_extraSpace[0] = 1;
    rtl.m_extraSpace[1] = 2;
    rtl.m_extraSpace[2] = 4;
    // Glyph 0 is character 2 (space [0]), glyph 1 character 1 ([1]), glyph 2 character 0 ([2]).
    EXPECT_EQ(Positions(Walk(rtl, 0)), "(1031,1000)(1053,1000)(1067,1000)");
}

// A vertical single-byte run steps one font height per glyph down its column, while another
// glyph with an advance follows.
TEST(RunPen, VerticalSingleByteRunsStepByCells)
{
    CVxString run = HandRun(u"abc", {30, 20, 10}, {0, 1, 2});
    run.m_bVertical = TRUE;
    EXPECT_EQ(Positions(Walk(run, 900)), "(1000,1100)(1000,1200)(1000,1200)");
    run.m_advance[2] = 0;
    EXPECT_EQ(Positions(Walk(run, 900)), "(1000,1100)(1000,1100)(1000,1100)");
    int x = 0, y = 0;
    run.AdvancePen(x, y, run.m_otm.otmTextMetrics, 2, 900, TRUE);
    EXPECT_EQ(y, 100);
}

TEST(RunPen, StartPointByAlignmentAndWriting)
{
    const std::vector<BYTE> sets = vx::MultiByteCharSets();
    vx::MultiByteCharSets() = {SHIFTJIS_CHARSET};
    TEXTMETRICW tm{};
    tm.tmAscent = 80;
    tm.tmHeight = 100;
    struct Case {
        UINT textAlign;
        BOOL vertical;
        BYTE charSet;
        double angle;
        UINT flags;
        POINT moved;
    } cases[] = {
        // Baseline-centred: back by the ink's left plus half the ink width (10 - 2 + 30 = 38).
        {30, FALSE, 0, 0, 24, {1000 - (-2 + 38 / 2), 500}},
        {30, FALSE, 0, kQuarter, 24, {1000, 500 - 17}},
        {24, FALSE, 0, 0, 24, {1000, 500}},
        // Single-byte glyphs in a column stand centred.
        {24, TRUE, 0, kQuarter, 30, {1000, 500}},
        // A vertical face has its baseline through the middle of the cell: 80 - 50.
        {24, TRUE, SHIFTJIS_CHARSET, kQuarter, 24, {1000 - 30, 500}},
        {24, TRUE, SHIFTJIS_CHARSET, 0, 24, {1000, 500 + 30}},
    };
    for (const Case& c : cases) {
        CVxString run;
        run.m_nTextAlign = c.textAlign;
        run.m_bVertical = c.vertical;
        run.m_font.m_logFont.lfCharSet = c.charSet;
        run.m_nInkLeft = -2;
        run.m_nInkRight = 10;
        int x = 1000, y = 500;
        EXPECT_EQ(run.AlignStart(x, y, tm, c.angle, 38), c.flags);
        EXPECT_EQ(x, c.moved.x) << c.textAlign << " " << c.angle;
        EXPECT_EQ(y, c.moved.y) << c.textAlign << " " << c.angle;
    }
    vx::MultiByteCharSets() = sets;
}

// Only a turned font on a device of unequal extents changes, and only with flag 0x20; the
// printer's factor (1000 + adjust) / 1000 is the only other factor.
TEST(RunDeviceAspect, TurnedFontsFollowTheViewport)
{
    CDC dc;
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(200, 100);
    struct Case {
        LONG escapement;
        UINT flags;
        BOOL printer;
        int adjust;
        LONG width, height;
    } cases[] = {
        // 90 degrees, no memory DC, no adjustment, no printer flag: width halved, height doubled.
        {2700, 0x20, FALSE, 0, 20, -200},
        {900, 0x20, FALSE, 0, 20, -200},
        {0, 0x20, FALSE, 0, 0, -100},
        {1800, 0x20, FALSE, 0, 0, -100},
        {2700, 0, FALSE, 0, 0, -100},
        // A memory DC takes the printer's factor: 1.25 without the printer flag divides the
        // width and multiplies the height, with it the other way round.
        {2700, 0x220, FALSE, 250, 32, -125},
        {2700, 0x220, TRUE, 250, 50, -80},
        // With the printer flag: the aspect when vx x f differs from vy.
        {2700, 0x20, TRUE, 0, 20, -200},
    };
    for (const Case& c : cases) {
        CVxString run;
        run.m_otm.otmTextMetrics.tmAveCharWidth = 40;
        run.m_bPrinterFlag = c.printer;
        run.m_nWidthAdjust = c.adjust;
        LOGFONTW lf{};
        lf.lfHeight = -100;
        lf.lfEscapement = c.escapement;
        run.AdjustFontForDevice(&dc, c.flags, lf);
        EXPECT_EQ(lf.lfWidth, c.width) << c.escapement << " " << c.flags;
        EXPECT_EQ(lf.lfHeight, c.height) << c.escapement << " " << c.flags;
    }
    // Equal extents change nothing.
    dc.SetViewportExt(100, 100);
    CVxString run;
    LOGFONTW lf{};
    lf.lfHeight = -100;
    lf.lfEscapement = 2700;
    run.AdjustFontForDevice(&dc, 0x20, lf);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfHeight, -100);
}

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // inclusive pixels
    bool Empty() const { return right < 0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

bool Inked(QRgb c) { return (c & 0xFFFFFF) != 0xFFFFFF; }

Box InkOf(const QImage& img, QRect area = {})
{
    area = area.isNull() ? img.rect() : area.intersected(img.rect());
    Box b;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Inked(img.pixel(x, y))) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// An inner object that shows each drawing it is asked for.
class DrawnObj : public CVxObj {
public:
    explicit DrawnObj(const RECT& r) : CVxObj(r) {}
    void Draw(CDC*, UINT flags) override
    {
        ++m_draws;
        m_flags = flags;
    }
    CVxObj* Clone() override { return new DrawnObj(m_rect); }
    int m_draws = 0;
    UINT m_flags = 0;
};

class RunDrawTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        vx::InstallTextLayer();
        Attach(900, 400);
    }
    void Attach(int w, int h)
    {
        m_dc.DeleteDC();
        m_image = QImage(w, h, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        ASSERT_TRUE(m_dc.AttachImage(&m_image));
    }
    // A measured run of Liberation Sans at size tenths, drawn 1:1 on the image.
    static CVxString Run(const std::u16string& text, int size = 200, int effect = VX_NOEFFECT,
                         const char16_t* face = u"Liberation Sans")
    {
        CVxFontInfo font;
        font.SetFace(face, 0);
        font.SetPoint(size, size);
        font.m_effect = effect;
        CVxString run(font);
        run.Insert(0, text.data(), int(text.size()));
        run.CalcMetrics();
        return run;
    }
    Box Ink() const { return InkOf(m_image); }
    int Count(QRgb colour) const
    {
        int n = 0;
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                n += (m_image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }

    QImage m_image;
    CDC m_dc;
};

} // namespace

// The underline of kind 2 is two lines of the strikeout thickness, 2 x otmsStrikeoutSize apart,
// the first a quarter of the descent below the baseline.
TEST_F(RunDrawTest, DoubleUnderlineRows)
{
    CVxString run = Run(u"T", 400);
    run.m_font.m_underline = 2;
    run.CalcMetrics();
    run.SetOffset(100, 250);
    run.Draw(&m_dc, 0);
    const int s = int(run.m_otm.otmsStrikeoutSize);
    ASSERT_GE(s, 10);
    const int first = 250 + (run.m_cy - run.m_nAscent) / 4;
    // The rows inked below the baseline down the stem of the "T", which ends on it.
    const int column = 100 + run.m_cx / 2;
    std::vector<int> rows;
    for (int y = 253; y < m_image.height(); ++y)
        if (Inked(m_image.pixel(column, y)))
            rows.push_back(y);
    ASSERT_FALSE(rows.empty());
    // Two bands of s rows, centred on first and first + 2s.
    std::vector<std::pair<int, int>> bands;
    for (int y : rows)
        if (bands.empty() || y != bands.back().second + 1)
            bands.push_back({y, y});
        else
            bands.back().second = y;
    ASSERT_EQ(bands.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(bands[std::size_t(k)].second - bands[std::size_t(k)].first + 1, s, 1) << k;
        EXPECT_NEAR((bands[std::size_t(k)].first + bands[std::size_t(k)].second + 1) / 2.0, first + 2 * s * k, 1) << k;
    }
    // The lines run the run's whole length.
    EXPECT_TRUE(Inked(m_image.pixel(101, first)));
    EXPECT_TRUE(Inked(m_image.pixel(100 + run.m_cx - 2, first + 2 * s)));
}

// Colours of the fill: the run's colour, or in a mask pass (0x40) the DC's; REVERSAL fills with
// the complement of that.
TEST_F(RunDrawTest, MaskPassAndReversalColours)
{
    struct Case {
        int effect;
        UINT flags;
        COLORREF want, never;
    } cases[] = {
        {VX_OUTLINE, 0, RGB(255, 0, 0), RGB(0, 0, 255)},
        {VX_OUTLINE, 0x40, RGB(0, 0, 255), RGB(255, 0, 0)},
        {VX_REVERSAL, 0, RGB(0, 255, 255), RGB(255, 0, 0)},
        {VX_REVERSAL, 0x40, RGB(255, 255, 0), RGB(0, 0, 255)},
        {VX_NOEFFECT, 0x40, RGB(0, 0, 255), RGB(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect * 1000 + int(c.flags));
        m_image.fill(Qt::white);
        CVxString run = Run(u"HI", 200, c.effect);
        run.m_font.m_textColor = RGB(255, 0, 0);
        run.SetOffset(50, 250);
        m_dc.SetTextColor(RGB(0, 0, 255));
        run.Draw(&m_dc, c.flags);
        const QRgb want = qRgb(GetRValue(c.want), GetGValue(c.want), GetBValue(c.want));
        const QRgb never = qRgb(GetRValue(c.never), GetGValue(c.never), GetBValue(c.never));
        EXPECT_GT(Count(want), 2000);
        EXPECT_EQ(Count(never), 0);
        EXPECT_EQ(m_dc.GetTextColor(), RGB(0, 0, 255));
    }
}

// HORIZONTAL leaves out bands six logical units high every eighteen, counted from the top of
// the clip box.
TEST_F(RunDrawTest, HorizontalGapsFromTheClipBoxTop)
{
    CVxString run = Run(u"I", 400, VX_HORIZONTAL);
    run.SetOffset(100, 330);
    m_dc.IntersectClipRect(0, 7, 900, 400);
    run.Draw(&m_dc, 0);
    const Box ink = Ink();
    ASSERT_FALSE(ink.Empty());
    ASSERT_GT(ink.Height(), 150);
    const int column = (ink.left + ink.right) / 2;
    for (int y = ink.top + 3; y < ink.bottom - 3; ++y)
        EXPECT_EQ(Inked(m_image.pixel(column, y)), (y - 7) % 18 >= 6) << y;
}

// The missing glyph (0) and the glyph of a final CR are never drawn, in any path.
TEST_F(RunDrawTest, MissingGlyphsAndFinalBreaksAreNotDrawn)
{
    auto font = vx::Font::Get(Run(u"A").m_font.m_logFont);
    vx::GlyphMetrics notdef;
    ASSERT_TRUE(font->GetGlyphOutline(0, notdef, nullptr));
    ASSERT_GT(notdef.gmBlackBoxX, 1u); // the missing glyph has ink of its own
    for (int effect : {VX_NOEFFECT, VX_OUTLINE, VX_HORIZONTAL, VX_FRAMEOUT}) {
        SCOPED_TRACE(effect);
        // U+4E00 is not in Liberation Sans: glyph 0 between the two letters.
        m_image.fill(Qt::white);
        CVxString missing = Run(u"A\u4E00A", 200, effect);
        ASSERT_EQ(missing.m_glyphs[1], 0);
        missing.SetOffset(50, 250);
        missing.Draw(&m_dc, 0);
        const int a = int(missing.m_advance[0]);
        const Box gap = InkOf(m_image, QRect(50 + a + 8, 0, int(missing.m_advance[1]) - 16, 400));
        EXPECT_TRUE(gap.Empty()) << gap.left;

        // The break's glyph made visible: still not drawn.
        m_image.fill(Qt::white);
        CVxString broken = Run(u"AB\r", 200, effect);
        ASSERT_EQ(broken.m_glyphs.GetSize(), 3);
        broken.m_glyphs[2] = WORD(font->GlyphForChar(U'X'));
        broken.SetOffset(50, 250);
        broken.Draw(&m_dc, 0);
        const int end = 50 + int(broken.m_advance[0] + broken.m_advance[1]);
        EXPECT_LE(Ink().right, end + 8);
        EXPECT_FALSE(Ink().Empty());
    }
}

// Three FRAMEOUT runs side by side make one box: the first open to the right, the middle one
// only its top and bottom, the last open to the left.
TEST_F(RunDrawTest, FrameOutRunsJoinIntoOneBox)
{
    CVxString runs[] = {Run(u"Ab", 200, VX_FRAMEOUT), Run(u"cd", 200, VX_FRAMEOUT), Run(u"ef", 200, VX_FRAMEOUT)};
    int x = 100;
    for (CVxString& run : runs) {
        run.SetOffset(x, 200);
        x += run.m_cx;
    }
    EXPECT_TRUE(runs[0].DrawFrameOut(&m_dc, 0, FALSE, TRUE, 100));
    EXPECT_TRUE(runs[1].DrawFrameOut(&m_dc, 0, TRUE, TRUE, 100));
    EXPECT_TRUE(runs[2].DrawFrameOut(&m_dc, 0, TRUE, FALSE, 100));
    const Box box = Ink();
    ASSERT_FALSE(box.Empty());
    const int w = std::max(runs[0].m_nEffectWidth, 6), h = (w / 2) / 2;
    EXPECT_NEAR(box.left, 100 + runs[0].m_nInkLeft + h, 2);
    EXPECT_NEAR(box.right, x + runs[2].m_nInkRight - h, 2);
    // Top and bottom run unbroken from edge to edge; inside, only the two outer sides.
    const int top = box.top + 1, bottom = box.bottom - 1;
    for (int px = box.left + 2; px <= box.right - 2; ++px) {
        ASSERT_TRUE(Inked(m_image.pixel(px, top))) << px;
        ASSERT_TRUE(Inked(m_image.pixel(px, bottom))) << px;
    }
    const Box inside = InkOf(m_image, QRect(box.left + w, box.top + w, box.Width() - 2 * w, box.Height() - 2 * w));
    EXPECT_TRUE(inside.Empty()) << inside.left;
    EXPECT_TRUE(Inked(m_image.pixel(box.left + 1, (box.top + box.bottom) / 2)));
    EXPECT_TRUE(Inked(m_image.pixel(box.right - 1, (box.top + box.bottom) / 2)));

    // Other effects have no box.
    m_image.fill(Qt::white);
    CVxString plain = Run(u"Ab");
    EXPECT_FALSE(plain.DrawFrameOut(&m_dc, 0, FALSE, FALSE, 100));
    EXPECT_TRUE(Ink().Empty());
}

// A run at 90 degrees on a device twice as wide as high in its units: with flag 0x20 the turned
// glyphs keep their shape on the device, without it they come out squeezed.
TEST_F(RunDrawTest, TurnedRunKeepsItsShapeOnAnUnevenDevice)
{
    CVxString upright = Run(u"H");
    upright.SetOffset(100, 300);
    upright.Draw(&m_dc, 0);
    const Box h = Ink();
    ASSERT_FALSE(h.Empty());

    auto turned = [&](UINT flags) {
        m_image.fill(Qt::white);
        CVxString run = Run(u"H");
        run.SetAngle(900);
        run.CalcMetrics();
        run.SetOffset(100, 50);
        const int saved = m_dc.SaveDC();
        m_dc.SetMapMode(MM_ANISOTROPIC);
        m_dc.SetWindowExt(1, 1);
        m_dc.SetViewportExt(2, 1);
        run.Draw(&m_dc, flags);
        m_dc.RestoreDC(saved);
        return Ink();
    };
    // Along the device's x the glyph's height at twice the scale, along y its width at once.
    const Box corrected = turned(0x20);
    ASSERT_FALSE(corrected.Empty());
    EXPECT_NEAR(corrected.Width(), 2 * h.Height(), 4);
    EXPECT_NEAR(corrected.Height(), h.Width(), 4);
    const Box plain = turned(0);
    EXPECT_NEAR(plain.Height(), 2 * h.Width(), 4);
}

// A combining mark sits on its base in every path: shaping gives its offset from the pen at the
// mark, which stands after its base.
TEST_F(RunDrawTest, MarksSitOnTheirBase)
{
    for (int effect : {VX_NOEFFECT, VX_OUTLINE}) {
        SCOPED_TRACE(effect);
        m_image.fill(Qt::white);
        CVxString run = Run(u"q\u0301", 300, effect, u"DejaVu Sans");
        ASSERT_EQ(run.m_glyphs.GetSize(), 2);
        ASSERT_EQ(run.m_advance[1], 0u);
        run.SetOffset(200, 300);
        run.Draw(&m_dc, 0);
        // The base's x-height top is at about 300 - 0.53 em; the accent is above it.
        const Box base = InkOf(m_image, QRect(0, 300 - 150, 900, 250));
        const Box accent = InkOf(m_image, QRect(0, 0, 900, 300 - 175));
        ASSERT_FALSE(base.Empty());
        ASSERT_FALSE(accent.Empty());
        EXPECT_GE(accent.left, base.left);
        EXPECT_LE(accent.right, base.right + 10);
    }
}

// A vertical run in a single-byte font stacks its upright glyphs down a column centred on the
// run's point, one font height per glyph, whether drawn as text or as outlines.
TEST_F(RunDrawTest, VerticalColumnsStandCentred)
{
    for (int effect : {VX_NOEFFECT, VX_OUTLINE}) {
        SCOPED_TRACE(effect);
        m_image.fill(Qt::white);
        CVxString run = Run(u"IW", 150, effect);
        run.SetVertical(TRUE);
        run.CalcMetrics();
        run.SetOffset(300, 20);
        run.Draw(&m_dc, 0);
        const int height = int(run.m_otm.otmTextMetrics.tmHeight);
        // The "I" in the first cell, the "W" in the second, both about the column's middle.
        const Box i = InkOf(m_image, QRect(0, 0, 900, 20 + height));
        const Box w = InkOf(m_image, QRect(0, 20 + height, 900, height));
        ASSERT_FALSE(i.Empty());
        ASSERT_FALSE(w.Empty());
        const int slack = 2;
        EXPECT_NEAR((i.left + i.right) / 2.0, 300, slack);
        EXPECT_NEAR((w.left + w.right) / 2.0, 300, slack);
        EXPECT_GT(w.Width(), 3 * i.Width());
    }
}

// An art character is the run's first character alone, its box centred on the run's point
// along the run's angle, with its effect passes.
TEST_F(RunDrawTest, ArtCharactersAreCentredOnTheirPoint)
{
    struct Case {
        int angle;
        int effect;
    } cases[] = {{0, VX_NOEFFECT}, {900, VX_NOEFFECT}, {0, VX_SHADOW}, {0, VX_HORIZONTAL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle + c.effect);
        m_image.fill(Qt::white);
        CVxString run = Run(u"HW", 200, c.effect);
        run.SetAngle(c.angle);
        run.CalcMetrics();
        run.SetOffset(400, 200);
        run.DrawArtChar(&m_dc, 0);
        const Box ink = Ink();
        ASSERT_FALSE(ink.Empty());
        const Box h = [&] {
            QImage alone(900, 400, QImage::Format_RGB32);
            alone.fill(Qt::white);
            CDC dc;
            dc.AttachImage(&alone);
            CVxString one = Run(u"H");
            one.SetOffset(100, 300);
            one.Draw(&dc, 0);
            return InkOf(alone);
        }();
        const int slack = c.effect == VX_SHADOW ? 12 : 3;
        if (c.angle == 0) {
            EXPECT_NEAR((ink.left + ink.right) / 2.0, 400, slack);
            EXPECT_NEAR(ink.Width(), h.Width(), slack);
            // The last rows of a striped glyph may fall in a gap.
            EXPECT_NEAR(ink.bottom, 199, c.effect == VX_HORIZONTAL ? 18 : slack);
        } else {
            EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 200, slack);
            EXPECT_NEAR(ink.Height(), h.Width(), slack);
            EXPECT_NEAR(ink.right, 400 + h.Height(), slack);
        }
        if (c.effect == VX_HORIZONTAL) {
            // Bands of 6 rows every 18 from the top of the glyph's box.
            const int column = (ink.left + 3);
            int gaps = 0;
            for (int y = ink.top; y <= ink.bottom; ++y)
                gaps += !Inked(m_image.pixel(column, y));
            EXPECT_GT(gaps, ink.Height() / 2);
        }
    }
}

// The inner object draws itself, whatever glyph the run holds; a run edited since it was shaped
// holds no glyphs yet and draws none.
TEST_F(RunDrawTest, InnerObjectsAndUnshapedRuns)
{
    auto* inner = new DrawnObj(RECT{0, 0, 300, 120});
    CVxString run(inner);
    run.m_glyphs[0] = WORD(vx::Font::Get(Run(u"A").m_font.m_logFont)->GlyphForChar(U'A'));
    run.m_font = Run(u"A").m_font;
    run.m_bUnshaped = FALSE;
    run.SetOffset(100, 200);
    run.Draw(&m_dc, 0x240);
    EXPECT_EQ(inner->m_draws, 1);
    EXPECT_EQ(inner->m_flags, 0x240u);
    EXPECT_TRUE(Ink().Empty());

    CVxString edited = Run(u"AB");
    edited.SetOffset(100, 200);
    edited.Insert(1, u"x", 1);
    edited.Draw(&m_dc, 0);
    EXPECT_TRUE(Ink().Empty());
    edited.CalcMetrics();
    edited.Draw(&m_dc, 0);
    EXPECT_FALSE(Ink().Empty());
}

// A plain run drawn into a PDF is text a reader finds; an outlined one is not.
TEST_F(RunDrawTest, PlainRunsStayTextInPdf)
{
    vx::test::TempDir dir;
    const std::string path = dir.path() + "/run.pdf";
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(720);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(100, 40), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&writer));
        CVxString plain = Run(u"Vellix labels", 200);
        plain.SetOffset(100, 300);
        plain.Draw(&dc, 0);
        CVxString outlined = Run(u"Outlined", 200, VX_OUTLINE);
        outlined.SetOffset(100, 700);
        outlined.Draw(&dc, 0);
        dc.DeleteDC();
    }
    const std::string text = vx::test::CommandOutput("pdftotext -q '" + path + "' -");
    EXPECT_NE(text.find("Vellix labels"), std::string::npos) << text;
    EXPECT_EQ(text.find("Outlined"), std::string::npos) << text;
}

// A merged field as long as a label takes (64 Ki characters, the most a run's clusters can
// index) is drawn in time linear in its length (the pen used to look for each glyph's extra space
// among all the run's characters, seconds for such a run), and every glyph but the last gets its
// extra space.
TEST_F(RunDrawTest, LongRunsDrawInLinearTime)
{
    std::u16string text;
    for (int i = 0; text.size() < 65000; ++i)
        text += u"label " + std::u16string(1, char16_t(u'a' + i % 26));
    CVxString run = Run(text, 80);
    ASSERT_EQ(run.m_glyphs.GetSize(), INT_PTR(text.size()));
    run.m_extraSpace.SetSize(run.GetSize());
    for (INT_PTR i = 0; i < run.GetSize(); ++i)
        run.m_extraSpace[i] = 1;
    run.SetOffset(0, 200);
    const auto start = std::chrono::steady_clock::now();
    run.Draw(&m_dc, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 4.0) << "drawing " << text.size() << " characters";
    // Every character but the last has its extra unit after it.
    const std::vector<int> extras = run.PenExtras();
    long long sum = 0;
    for (int e : extras)
        sum += e;
    EXPECT_EQ(sum, (long long)(text.size()) - 1);
}
