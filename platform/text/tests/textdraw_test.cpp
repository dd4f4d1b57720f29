// Text drawn on image DCs: where the ink lands, what is filled, what is measured.
#include "vx/text/textdraw.h"

#include "text_test_env.h"

#include "vx/testing/testapp.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void EnsureApp() { vx::EnsureTestApplication(); }

// Starts inside out, so the first pixel found sets all four edges, and right stays -1 until then.
// Width and Height mean nothing while Empty is true; with inclusive edges, left 10 and right 12
// make a width of 3.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive pixels
    bool Empty() const { return right < 0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Pixels that are neither white nor the given background.
Ink InkOf(const QImage& img, QRgb bk = qRgb(255, 255, 255))
{
    Ink k;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Drops the alpha byte so that only the colours are compared. Blended pixels at glyph
            // edges match neither colour and count as ink.
            QRgb c = img.pixel(x, y) & 0xFFFFFF;
            if (c == (qRgb(255, 255, 255) & 0xFFFFFF) || c == (bk & 0xFFFFFF)) continue;
            k.left = std::min(k.left, x);
            k.right = std::max(k.right, x);
            k.top = std::min(k.top, y);
            k.bottom = std::max(k.bottom, y);
        }
    }
    return k;
}

class TextDraw : public vxtest::TextTest {
protected:
    void SetUp() override
    {
        // Comes first so that, on the first test, FONTCONFIG_FILE is set before the Qt application
        // starts.
        vxtest::TextTest::SetUp();
        EnsureApp();
        vx::InstallTextLayer();
        Attach(96);
    }
    // font_ is destroyed before dc_, as members go in reverse order, so the DC gets its own font
    // back while both still exist.
    void TearDown() override { dc_.SelectObject(old_); }

    // Gives the fixture a new image and a fresh DC state. Font, mapping mode and alignment have to
    // be set again afterwards.
    void Attach(int dpi, int w = 400, int h = 300)
    {
        if (old_) dc_.SelectObject(old_);
        // Cleared so that the next UseFont records the original font of the new attachment, not of
        // the old one.
        old_ = nullptr;
        // The DC draws on img_ through a pointer, so it lets go before the image is replaced.
        dc_.DeleteDC();
        img_ = QImage(w, h, QImage::Format_RGB32);
        img_.fill(Qt::white);
        ASSERT_TRUE(dc_.AttachImage(&img_, dpi, dpi));
        dc_.SetBkMode(TRANSPARENT);
    }
    void UseFont(LONG height, LONG escapement = 0, bool underline = false, bool strike = false)
    {
        LOGFONTW lf = vxtest::Desc(u"Liberation Sans", height);
        lf.lfEscapement = escapement;
        lf.lfUnderline = underline;
        lf.lfStrikeOut = strike;
        auto font = std::make_unique<CFont>();
        ASSERT_TRUE(font->CreateFontIndirect(&lf));
        CFont* prev = dc_.SelectObject(font.get());
        // Only the first selection returns the DC's own font. Later ones return the fixture's
        // previous font, which is destroyed on the next line and must not be restored.
        if (!old_) old_ = prev;
        font_ = std::move(font);  // the one it replaces is no longer selected
    }
    CSize Extent(std::u16string_view s) { return dc_.GetTextExtent(s.data(), int(s.size())); }
    void Out(int x, int y, std::u16string_view s) { dc_.TextOut(x, y, s.data(), int(s.size())); }

    // Declared before dc_ so that the image outlives the DC that draws on it.
    QImage img_;
    CDC dc_;
    std::unique_ptr<CFont> font_;
    CFont* old_ = nullptr;
};

TEST_F(TextDraw, InkStaysInsideTheReportedExtent)
{
    UseFont(-40);
    const std::u16string s = u"Hxgj Wq";
    CSize ext = Extent(s);
    TEXTMETRICW tm;
    ASSERT_TRUE(dc_.GetTextMetrics(&tm));
    EXPECT_EQ(ext.cy, tm.tmHeight);
    EXPECT_GT(ext.cx, 100);
    Out(50, 60, s);
    Ink k = InkOf(img_);
    ASSERT_FALSE(k.Empty());
    // One pixel of slack for smoothing at the left edge of the glyph.
    EXPECT_GE(k.left, 50 - 1);
    EXPECT_LE(k.right, 50 + ext.cx);
    EXPECT_GE(k.top, 60);
    EXPECT_LE(k.bottom, 60 + ext.cy);
    // The ink fills most of the cell: nothing was drawn at a wrong scale.
    EXPECT_GT(k.Width(), ext.cx * 8 / 10);
    EXPECT_GT(k.Height(), ext.cy * 6 / 10);
}

TEST_F(TextDraw, AlignmentMovesTheCell)
{
    UseFont(-40);
    const std::u16string s = u"HHHH";  // no descender: ink ends on the baseline
    CSize ext = Extent(s);
    TEXTMETRICW tm;
    dc_.GetTextMetrics(&tm);
    const int x = 200, y = 150;
    struct Case {
        UINT align;
        int left, right;  // expected cell edges
        int baseline;
    } cases[] = {
        {TA_LEFT | TA_TOP, x, x + ext.cx, y + tm.tmAscent},
        {TA_RIGHT | TA_TOP, x - ext.cx, x, y + tm.tmAscent},
        {TA_CENTER | TA_TOP, x - ext.cx / 2, x + ext.cx / 2, y + tm.tmAscent},
        {TA_LEFT | TA_BASELINE, x, x + ext.cx, y},
        {TA_LEFT | TA_BOTTOM, x, x + ext.cx, y - tm.tmDescent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        img_.fill(Qt::white);
        dc_.SetTextAlign(c.align);
        Out(x, y, s);
        Ink k = InkOf(img_);
        ASSERT_FALSE(k.Empty());
        EXPECT_GE(k.left, c.left - 1);
        EXPECT_LE(k.right, c.right + 1);
        // k.bottom is the last inked row, so the edge of the ink is one further: letters standing
        // on a baseline of 150 end in row 149.
        EXPECT_LE(std::abs(k.bottom + 1 - c.baseline), 1);
        // The ink must also reach more than half the ascent above the baseline, so a stray line at
        // the right height does not pass.
        EXPECT_LT(k.top, c.baseline - tm.tmAscent / 2);
    }
}

TEST_F(TextDraw, OpaqueModeFillsTheCell)
{
    UseFont(-40);
    // Narrow letters and a space leave the cell corners free of ink, so the pixels read there show
    // the background alone.
    const std::u16string s = u"i i";
    CSize ext = Extent(s);
    dc_.SetBkColor(RGB(255, 0, 0));
    Out(20, 20, s);
    EXPECT_EQ(InkOf(img_).Empty(), false);
    EXPECT_EQ(img_.pixel(21, 21), qRgb(255, 255, 255)) << "transparent mode keeps the background";

    img_.fill(Qt::white);
    dc_.SetBkMode(OPAQUE);
    Out(20, 20, s);
    EXPECT_EQ(img_.pixel(21, 21), qRgb(255, 0, 0));
    // Two pixels inside the far corner are filled and, in the next checks, two pixels outside each
    // edge are not, which brackets the size of the filled cell.
    EXPECT_EQ(img_.pixel(20 + ext.cx - 2, 20 + ext.cy - 2), qRgb(255, 0, 0));
    EXPECT_EQ(img_.pixel(20 + ext.cx + 2, 20 + ext.cy / 2), qRgb(255, 255, 255));
    EXPECT_EQ(img_.pixel(20 + ext.cx / 2, 20 + ext.cy + 2), qRgb(255, 255, 255));
}

TEST_F(TextDraw, ExtTextOutOpaqueAndClippedRectangles)
{
    UseFont(-80);
    dc_.SetBkColor(RGB(0, 0, 255));
    RECT rc{10, 10, 60, 40};
    // Four wide letters at this size far exceed the 50 by 30 rectangle, so without clipping the
    // ink would run past it.
    const std::u16string s = u"WWWW";
    dc_.ExtTextOut(10, 10, ETO_OPAQUE | ETO_CLIPPED, &rc, s.data(), int(s.size()));
    EXPECT_EQ(img_.pixel(10, 10), qRgb(0, 0, 255));
    // Right and bottom are exclusive: with 60 and 40 the last filled pixel is (59, 39).
    EXPECT_EQ(img_.pixel(59, 39), qRgb(0, 0, 255));
    Ink k = InkOf(img_, qRgb(0, 0, 255));
    ASSERT_FALSE(k.Empty());
    EXPECT_GE(k.left, 10);
    EXPECT_GE(k.top, 10);
    EXPECT_LE(k.right, 59);
    EXPECT_LE(k.bottom, 39);
}

TEST_F(TextDraw, AdvancesAndGlyphIndices)
{
    UseFont(-40);
    const std::u16string s = u"HH";
    const INT dx[] = {150, 10};
    dc_.ExtTextOut(10, 10, 0, nullptr, s.data(), 2, dx);
    Ink spread = InkOf(img_);
    // The second H starts 150 pixels after the first, so the ink spans 150 plus the width of one
    // letter. The last advance, 10, moves no glyph and does not show.
    EXPECT_GT(spread.Width(), 150);
    EXPECT_LT(spread.Width(), 150 + Extent(u"H").cx);

    img_.fill(Qt::white);
    Out(10, 10, u"H");
    QImage byChar = img_.copy();
    img_.fill(Qt::white);
    LOGFONTW lf = font_->m_lf;
    // Looked up through the LOGFONT that the selected font was made from, since an index is valid
    // only in its own font. The two images can then be compared pixel by pixel.
    WCHAR glyph = WCHAR(vx::Font::Get(lf)->GlyphForChar(U'H'));
    ASSERT_NE(glyph, 0);
    dc_.ExtTextOut(10, 10, ETO_GLYPH_INDEX, nullptr, &glyph, 1);
    EXPECT_EQ(img_, byChar);
}

TEST_F(TextDraw, UpdateCpAdvancesThePosition)
{
    UseFont(-40);
    // In this mode the coordinates given to TextOut are ignored and the current position is used
    // and moved on, so the second "Hi" starts where the first ended.
    dc_.SetTextAlign(TA_UPDATECP);
    dc_.MoveTo(10, 50);
    Out(0, 0, u"Hi");
    Out(0, 0, u"Hi");
    EXPECT_NEAR(dc_.GetCurrentPosition().x, 10 + 2 * Extent(u"Hi").cx, 2);
    EXPECT_EQ(dc_.GetCurrentPosition().y, 50);
    EXPECT_GE(InkOf(img_).left, 9) << "drawn at the current position, not at (0, 0)";
}

TEST_F(TextDraw, UnderlineBelowAndStrikeOutAboveTheBaseline)
{
    dc_.SetTextAlign(TA_BASELINE);
    UseFont(-40, 0, true, false);
    // Spaces leave no ink of their own, so all that InkOf finds is the line. With baseline
    // alignment, y = 100 is the baseline itself.
    Out(20, 100, u"    ");
    Ink under = InkOf(img_);
    ASSERT_FALSE(under.Empty());
    EXPECT_GE(under.top, 100);
    EXPECT_GT(under.Width(), Extent(u"    ").cx - 3);

    img_.fill(Qt::white);
    UseFont(-40, 0, false, true);
    Out(20, 100, u"    ");
    Ink strike = InkOf(img_);
    ASSERT_FALSE(strike.Empty());
    EXPECT_LT(strike.bottom, 100);
    EXPECT_GT(strike.top, 100 - 30);
}

TEST_F(TextDraw, RotatedTextIsTallerThanWide)
{
    // Escapement counts tenths of a degree anticlockwise, so 900 is a quarter turn.
    UseFont(-30, 900);
    Out(200, 250, u"HHHHHH");
    Ink k = InkOf(img_);
    ASSERT_FALSE(k.Empty());
    EXPECT_GT(k.Height(), 2 * k.Width());
    EXPECT_LE(k.bottom, 251) << "a quarter turn runs upwards from the reference point";
}

TEST_F(TextDraw, LogicalMeasuresDoNotDependOnResolution)
{
    const std::u16string s = u"Label text 123";
    struct Measure {
        CSize ext;
        TEXTMETRICW tm;
    } at[2];
    const int dpis[2] = {96, 360};
    for (int i = 0; i < 2; ++i) {
        Attach(dpis[i]);
        // The extents set next take effect only in a mode that allows them. They make one unit
        // 1/720 inch: 100 units are 13.3 pixels at 96 dpi and 50 pixels at 360 dpi.
        dc_.SetMapMode(MM_ANISOTROPIC);
        dc_.SetWindowExt(720, 720);
        dc_.SetViewportExt(dpis[i], dpis[i]);
        UseFont(-100);  // 10 points
        at[i].ext = Extent(s);
        dc_.GetTextMetrics(&at[i].tm);
    }
    // The font height is rounded to device pixels: one pixel at 96 dpi is 7.5 units.
    EXPECT_NEAR(at[0].ext.cx, at[1].ext.cx, at[1].ext.cx * 0.05);
    EXPECT_NEAR(at[0].ext.cy, at[1].ext.cy, 8);
    EXPECT_NEAR(at[0].tm.tmAscent, at[1].tm.tmAscent, 8);
    EXPECT_NEAR(at[1].tm.tmHeight, 115, 10);  // about 1.15 em for this face
    // Drawn at 360 dpi, the ink fits the logical extent mapped back to pixels.
    Out(100, 100, s);
    Ink k = InkOf(img_);
    ASSERT_FALSE(k.Empty());
    // The loop leaves the 360 dpi image attached, where a unit is half a pixel: x = 100 lands on
    // pixel 50, and the extent is halved in the same way.
    EXPECT_GE(k.left, 50 - 1);
    EXPECT_LE(k.right, 50 + at[1].ext.cx / 2 + 1);
}

TEST_F(TextDraw, CalcRectWrapsAtWords)
{
    UseFont(-40);
    const std::u16string s = u"aaa aaa aaa aaa aaa";
    const int lineW = Extent(u"aaa aaa").cx;
    TEXTMETRICW tm;
    dc_.GetTextMetrics(&tm);

    // Two words fit with one pixel to spare, so five words make lines of two, two and one.
    RECT rc{10, 10, 10 + lineW + 1, 20};
    int h = dc_.DrawText(s.data(), -1, &rc, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, 3 * tm.tmHeight);
    EXPECT_EQ(rc.bottom, 10 + 3 * tm.tmHeight);
    EXPECT_EQ(rc.right, 10 + lineW + 1);
    EXPECT_TRUE(InkOf(img_).Empty()) << "DT_CALCRECT only measures";

    // On a single line nothing wraps, and the right edge moves from 20 to the end of the text.
    RECT one{10, 10, 20, 20};
    EXPECT_EQ(dc_.DrawText(s.data(), -1, &one, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(one.right, 10 + Extent(s).cx);

    // A word wider than the rectangle keeps its line and widens the rectangle.
    RECT narrow{0, 0, 5, 0};
    dc_.DrawText(u"wide words", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    // At 5 wide no word fits, so each gets its own line, and the right edge follows the wider of
    // the two.
    EXPECT_EQ(narrow.bottom, 2 * tm.tmHeight);
    EXPECT_EQ(narrow.right, Extent(u"words").cx);

    // Line breaks in the text start new lines.
    RECT lines{0, 0, 300, 0};
    // The pair \r\n counts as one break, otherwise there would be four lines.
    dc_.DrawText(u"a\r\nb\nc", -1, &lines, DT_CALCRECT);
    EXPECT_EQ(lines.bottom, 3 * tm.tmHeight);
}

TEST_F(TextDraw, DrawTextPlacesTheLineInTheRectangle)
{
    UseFont(-30);
    const std::u16string s = u"HHH";
    CSize ext = Extent(s);
    TEXTMETRICW tm;
    dc_.GetTextMetrics(&tm);
    const RECT rc{50, 40, 350, 240};
    struct Case {
        UINT format;
        int cellLeft, cellTop;
    } cases[] = {
        {DT_LEFT | DT_TOP | DT_SINGLELINE, 50, 40},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 350 - ext.cx, 240 - tm.tmHeight},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 50 + (300 - ext.cx) / 2, 40 + (200 - tm.tmHeight) / 2},
        {DT_CENTER | DT_VCENTER, 50 + (300 - ext.cx) / 2, 40},  // vertical centring needs one line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        img_.fill(Qt::white);
        RECT r = rc;
        EXPECT_EQ(dc_.DrawText(s.data(), int(s.size()), &r, c.format), tm.tmHeight);
        Ink k = InkOf(img_);
        ASSERT_FALSE(k.Empty());
        EXPECT_GE(k.left, c.cellLeft - 1);
        EXPECT_LE(k.right, c.cellLeft + ext.cx + 1);
        EXPECT_GE(k.top, c.cellTop);
        // Capital H has no descender, so the ink ends at the ascent and not at the bottom of the
        // cell.
        EXPECT_LE(k.bottom, c.cellTop + tm.tmAscent + 1);
    }
}

TEST_F(TextDraw, DrawTextWithTheYAxisUp)
{
    dc_.SetMapMode(MM_LOMETRIC);  // 0.1 mm, y grows upwards
    UseFont(-50);
    TEXTMETRICW tm;
    dc_.GetTextMetrics(&tm);
    // The em is 50 units and the cell about 1.15 em, so roughly 57. The tolerance covers rounding
    // to device pixels, each about 2.6 units at 96 dpi.
    EXPECT_NEAR(tm.tmHeight, 57, 6);
    RECT calc{100, -100, 100, -100};
    EXPECT_EQ(dc_.DrawText(u"a\nb", -1, &calc, DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_EQ(calc.bottom, -100 - 2 * tm.tmHeight) << "lines run towards smaller y";

    RECT rc{100, -100, 900, -600};
    dc_.DrawText(u"HHH", -1, &rc, DT_SINGLELINE | DT_BOTTOM);
    // Converted only after drawing, since DrawText takes logical units while InkOf reports pixels.
    dc_.LPtoDP(&rc);  // device pixels, top < bottom
    Ink k = InkOf(img_);
    ASSERT_FALSE(k.Empty());
    EXPECT_GE(k.left, rc.left - 1);
    EXPECT_LE(k.bottom, rc.bottom);
    // The line is about 22 pixels high, so 30 pixels from the lower edge contain it, while text at
    // the top of the rectangle would be far outside.
    EXPECT_GT(k.top, rc.bottom - 30) << "DT_BOTTOM puts the line at the lower edge";

    RECT empty{5, -5, 50, -50};
    // With no text there is no line: the height is 0 and the rectangle shrinks to its left top
    // corner.
    EXPECT_EQ(dc_.DrawText(u"", -1, &empty, DT_CALCRECT), 0);
    EXPECT_EQ(empty.right, 5);
    EXPECT_EQ(empty.bottom, -5);
}

TEST_F(TextDraw, PrefixCharacters)
{
    UseFont(-30);
    struct Case {
        const char16_t* text;
        UINT format;
        const char16_t* shown;
    } cases[] = {
        {u"&File", 0, u"File"},
        {u"&File", DT_NOPREFIX, u"&File"},
        {u"Save && Close", 0, u"Save & Close"},
        {u"E&xit", 0, u"Exit"},
    };
    for (const Case& c : cases) {
        // The strings are plain ASCII, so narrowing each unit to char keeps the trace readable.
        SCOPED_TRACE(std::string(c.shown, c.shown + std::char_traits<char16_t>::length(c.shown)));
        RECT r{0, 0, 0, 0};
        dc_.DrawText(c.text, -1, &r, DT_CALCRECT | DT_SINGLELINE | c.format);
        // The width must be that of the text as shown: a prefix that takes up room, or a doubled
        // "&" measured twice, would make it too wide.
        EXPECT_EQ(r.right, Extent(c.shown).cx);
    }
    // The marked character is underlined: ink below the baseline where "File" has none.
    TEXTMETRICW tm;
    dc_.GetTextMetrics(&tm);
    RECT r{10, 10, 300, 100};
    dc_.DrawText(u"File", -1, &r, DT_SINGLELINE);
    // "File" has no descender, so this unmarked drawing proves that ink found below the baseline
    // afterwards comes from the underline.
    EXPECT_LE(InkOf(img_).bottom, 10 + tm.tmAscent);
    img_.fill(Qt::white);
    dc_.DrawText(u"&File", -1, &r, DT_SINGLELINE);
    Ink k = InkOf(img_);
    EXPECT_GT(k.bottom, 10 + tm.tmAscent);
    EXPECT_LE(k.bottom, 10 + tm.tmHeight);
}

}  // namespace
