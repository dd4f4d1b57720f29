// The text layout: line breaks inside the frame, visual order, line metrics and placement,
// measured on the text layer's own fonts (Liberation Mono: 60 units a character at 10 pt).
#include "font_test_env.h"
#include "vx/base/locale.h"
#include "vx/document/vxdoc.h"
#include "vx/document/layoutpage.h"
#include "vx/objects/bitmapobj.h"
#include "vx/document/fontobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int kChar = 60;

class TextLayoutTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        SetLineBreakProhibition(TRUE, CString(u"!%),.:;?]}"));
        SetLineBreakProhibition(FALSE, CString(u"$([\\{"));
    }
    static CVxFontInfo Font(const char16_t* face = u"Liberation Mono", int size = 100, bool bold = false)
    {
        CVxFontInfo f;
        f.SetFace(face, bold ? 2 : 0);
        f.SetPoint(size, size);
        return f;
    }
    // A text wrapped at a frame `chars` characters wide.
    static std::unique_ptr<CTextObj> Wrapped(const char16_t* text, int chars, int align = VX_HALIGN_LEFT)
    {
        auto t = std::make_unique<CTextObj>(RECT{0, 0, chars * kChar, 200});
        t->m_font = Font();
        t->m_control = VX_LONGTEXT;
        t->m_frameFollowsText = FALSE;
        t->m_horizontalAlignment = align;
        t->m_verticalAlignment = VX_VALIGN_TOP;
        t->SetText(text);
        return t;
    }
    static std::unique_ptr<CTextObj> Free(const char16_t* text)
    {
        auto t = std::make_unique<CTextObj>(RECT{100, 100, 200, 200});
        t->m_font = Font();
        t->m_verticalAlignment = VX_VALIGN_TOP;
        t->SetText(text);
        return t;
    }
    // The display lines, each the characters of its runs in display order.
    static std::vector<std::u16string> Lines(const CTextObj& t)
    {
        std::vector<std::u16string> lines(1);
        for (POSITION pos = t.m_displayRuns.GetHeadPosition(); pos;) {
            auto* r = static_cast<CVxString*>(t.m_displayRuns.GetNext(pos));
            for (INT_PTR i = 0; i < r->GetSize(); ++i)
                if (r->GetAt(i) != 0x0D)
                    lines.back() += char16_t(r->GetAt(i));
            if (r->GetBreakKind() != 0 && pos)
                lines.emplace_back();
        }
        return lines;
    }
    static int Extra(const CVxString* r)
    {
        int sum = 0;
        for (INT_PTR i = 0; i < r->m_extraSpace.GetSize(); ++i)
            sum += int(r->m_extraSpace[i]);
        return sum;
    }
};

TEST_F(TextLayoutTest, LinesBreakAtTheRightPlace)
{
    struct Case {
        const char16_t* text;
        int chars;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"aaa bbb", 6, {u"aaa ", u"bbb"}},              // after the space, not inside the word
        {u"abcdefghij", 4, {u"abcd", u"efgh", u"ij"}},   // a word longer than the line
        {u"ab cd ef", 5, {u"ab ", u"cd ef"}},
        {u"abcd)", 4, {u"abc", u"d)"}},                  // ")" may not begin a line
        {u"ab (cd", 4, {u"ab ", u"(cd"}},                // "(" may not end one
        {u"a\\b", 2, {u"a", u"\\b"}},                    // the backslash may not end a line
        {u"one\rtwo", 10, {u"one", u"two"}},
        {u"x", 0, {u"x"}},                                // a line holds at least one character
    };
    for (const Case& c : cases) {
        auto t = Wrapped(c.text, c.chars);
        EXPECT_EQ(Lines(*t), c.lines) << std::u16string(c.text).size() << " " << c.chars;
    }
    EXPECT_TRUE(IsLineEndProhibited(u'\\'));
}

TEST_F(TextLayoutTest, ALongRunIsCutIntoMeasuredLines)
{
    // One run wrapped into many lines: every line's piece is its own shaped run with the
    // line-end mark, and laying out again (the pieces merged and cut anew) gives the same.
    auto t = Wrapped(u"aaaa bbbb cccc dddd eeee ffff gggg", 5);
    const std::vector<std::u16string> expected = {u"aaaa ", u"bbbb ", u"cccc ", u"dddd ", u"eeee ", u"ffff ", u"gggg"};
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Lines(*t), expected) << pass;
        std::vector<CVxString*> runs = DisplayRuns(*t);
        ASSERT_EQ(runs.size(), expected.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i]->m_cx, kChar * int(runs[i]->GetSize())) << i;
            EXPECT_EQ(int(runs[i]->m_glyphs.GetSize()), int(runs[i]->GetSize())) << i;
            EXPECT_EQ(runs[i]->GetBreakKind(), i + 1 < runs.size() ? 2 : 0) << i;
        }
        t->m_rect = RECT{0, 0, 5 * kChar, 200};
        t->RecalcLayout(1, 1, 0);
    }
    // Paragraphs of one run each keep their own lines.
    auto p = Wrapped(u"aa bb\rcc dd\ree", 3);
    EXPECT_EQ(Lines(*p), (std::vector<std::u16string>{u"aa ", u"bb", u"cc ", u"dd", u"ee"}));
}

TEST_F(TextLayoutTest, DigitsTakeTheShapesOfTheUsersLocale)
{
    // After Arabic letters the digits are Arabic-Indic for an Arabic user, European otherwise.
    auto digitGlyph = [](const char* locale) {
        vx::SetUserLocale(locale);
        CTextObj t(RECT{0, 0, 2000, 400});
        t.m_font = Font(u"DejaVu Sans");
        t.SetText(u"\u0628 12");
        vx::SetUserLocale(nullptr);
        for (CVxString* r : DisplayRuns(t))
            if (r->GetSize() > 0 && r->GetAt(r->GetSize() - 1) == u'2')
                return std::make_pair(bool(r->m_item.a.s.fDigitSubstitute),
                                      r->m_glyphs.GetSize() ? WORD(r->m_glyphs[0]) : WORD(0));
        return std::make_pair(false, WORD(0));
    };
    auto font = vx::Font::Get(Font(u"DejaVu Sans").m_logFont);
    ASSERT_TRUE(font);
    const auto arabic = digitGlyph("ar_SA");
    const auto hungarian = digitGlyph("hu_HU");
    EXPECT_TRUE(arabic.first);
    EXPECT_FALSE(hungarian.first);
    const WORD indic1 = font->GlyphForChar(0x0661), indic2 = font->GlyphForChar(0x0662);
    EXPECT_TRUE(arabic.second == indic1 || arabic.second == indic2) << arabic.second;
    EXPECT_NE(hungarian.second, indic1);
    EXPECT_NE(hungarian.second, indic2);
}

TEST_F(TextLayoutTest, JustifyAndEqualLengthShareTheSlack)
{
    // JUSTIFY: the first line's slack goes to its one word gap; the paragraph's last line
    // stays as it is.
    auto j = Wrapped(u"aa bbbb cc", 8, VX_HALIGN_JUSTIFY);
    ASSERT_EQ(Lines(*j), (std::vector<std::u16string>{u"aa bbbb ", u"cc"}));
    std::vector<CVxString*> runs = DisplayRuns(*j);
    int first = 0, last = 0;
    bool inFirst = true;
    for (CVxString* r : runs) {
        (inFirst ? first : last) += Extra(r);
        if (r->GetBreakKind() != 0)
            inFirst = false;
    }
    EXPECT_GT(first, 0);
    EXPECT_LE(first, kChar + 10); // the trailing space's width plus the ink overhang
    EXPECT_EQ(last, 0);

    // EQUALLEN: the slack is spread over the character gaps, the remainder from the start.
    auto e = Wrapped(u"abc", 10, VX_HALIGN_EQUALLEN);
    runs = DisplayRuns(*e);
    ASSERT_EQ(runs.size(), 1u);
    const CVxString* r = runs[0];
    ASSERT_EQ(r->m_extraSpace.GetSize(), 3);
    EXPECT_GT(int(r->m_extraSpace[0]), 100);
    EXPECT_LE(std::abs(int(r->m_extraSpace[0]) - int(r->m_extraSpace[1])), 1);
    EXPECT_GE(r->m_extraSpace[0], r->m_extraSpace[1]);
    EXPECT_EQ(r->m_extraSpace[2], 0u);
    // The text then fills the line: its last character ends near the frame's end.
    EXPECT_NEAR(r->m_ptPos.x + r->m_cx, 600, 12);

    // Caret-joined Thai characters get no gap between them, and the line's last character,
    // whichever run holds it, none after it.
    auto thai = Wrapped(u"\u0E01\u0E02\u0E04ab", 12, VX_HALIGN_EQUALLEN);
    std::vector<int> extra;
    for (CVxString* run : DisplayRuns(*thai))
        for (INT_PTR i = 0; i < run->m_extraSpace.GetSize(); ++i)
            extra.push_back(int(run->m_extraSpace[i]));
    ASSERT_EQ(extra.size(), 5u);
    EXPECT_EQ(extra[0], 0);
    EXPECT_EQ(extra[1], 0);
    EXPECT_GT(extra[2], 0);
    EXPECT_GT(extra[3], 0);
    EXPECT_EQ(extra[4], 0);
}

TEST_F(TextLayoutTest, HebrewWithLatinInDisplayOrder)
{
    auto t = std::make_unique<CTextObj>(RECT{0, 0, 3000, 200});
    t->m_font = Font(u"DejaVu Sans");
    auto add = [&](const char16_t* chars, bool bold) {
        auto* r = new CVxString(Font(u"DejaVu Sans", 100, bold));
        r->Insert(0, chars, int(std::u16string(chars).size()));
        t->AppendRun(r);
    };
    add(u"abc \u05D0\u05D1\u05D2 ", false);
    add(u"\u05D3\u05D4\u05D5", true);
    add(u" xyz", false);
    t->SyncPlainText();
    t->RecalcLayout(1, 1, 0);
    std::vector<std::u16string> order;
    for (CVxString* r : DisplayRuns(*t)) {
        std::u16string s;
        for (INT_PTR i = 0; i < r->GetSize(); ++i)
            s += char16_t(r->GetAt(i));
        order.push_back(s);
    }
    // The right-to-left item's two runs stand in reverse logical order; the runs are split at
    // the item boundaries.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"abc ", u"\u05D3\u05D4\u05D5", u"\u05D0\u05D1\u05D2 ", u" xyz"}));
    std::vector<CVxString*> runs = DisplayRuns(*t);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[1]->IsRightToLeft());
    EXPECT_LT(runs[0]->m_ptPos.x, runs[1]->m_ptPos.x);
    EXPECT_LT(runs[1]->m_ptPos.x, runs[2]->m_ptPos.x);
    EXPECT_LT(runs[2]->m_ptPos.x, runs[3]->m_ptPos.x);
}

TEST_F(TextLayoutTest, AvoidedImageSplitsTheLinesItCrosses)
{
    // No printer here: the printer list's complaint answers itself.
    vx::ScriptMessageBoxes({});
    CVxDoc doc;
    auto* t = new CTextObj(RECT{0, 0, 20 * kChar, 600});
    t->m_font = Font();
    t->m_control = VX_LONGTEXT;
    t->m_frameFollowsText = FALSE;
    t->m_avoidImage = TRUE;
    t->m_clipFrame = TRUE;
    doc.AddObject(t, FALSE, 0);
    // A picture over the middle of the first lines.
    doc.AddObject(new CBitmapObj(RECT{8 * kChar, 0, 11 * kChar, 150}), FALSE, 0);
    t->SetText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj");
    ASSERT_EQ(t->m_areaRects.GetSize(), 1);
    // The first line holds two segments: before the picture and after it.
    std::vector<CVxString*> runs = DisplayRuns(*t);
    ASSERT_FALSE(runs.empty());
    bool segmented = false;
    int shifted = -1;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i)
        if (runs[i]->m_bBreakMark) {
            segmented = true;
            shifted = runs[i + 1]->m_nLineShift;
            break;
        }
    EXPECT_TRUE(segmented);
    EXPECT_EQ(shifted, 11 * kChar + 10);
    // The block is aligned to the top when the picture meets the frame.
    EXPECT_EQ(t->m_textRect.top, 0);
    for (CVxString* r : runs) {
        if (r->m_nLineShift > 0) {
            EXPECT_GE(r->m_ptPos.x, 11 * kChar + 10 - 4);
        }
    }
    vx::ScriptMessageBoxes({}, false);
}

TEST_F(TextLayoutTest, LineSpacingEmptyTextAndAFinalReturn)
{
    // Two lines: their baselines lie the line height apart, 1.5 times it with 50 percent.
    int pitch0 = 0;
    for (int space : {0, 50, 100}) {
        auto t = Free(u"a\rb");
        t->m_lineSpace = space;
        t->RecalcLayout(1, 1, 0);
        std::vector<CVxString*> runs = DisplayRuns(*t);
        ASSERT_EQ(runs.size(), 2u);
        const int pitch = runs[1]->m_ptPos.y - runs[0]->m_ptPos.y;
        const int height = runs[0]->m_cy;
        if (space == 0) {
            EXPECT_EQ(pitch, height);
            pitch0 = pitch;
        } else {
            EXPECT_NEAR(pitch, pitch0 + height * space / 100, 2) << space;
        }
    }
    // A spacing out of range is cut before the layout divides by it.
    auto wide = Free(u"a\rb");
    wide->m_lineSpace = 150;
    wide->m_inLineAlignment = VX_INLINE_CENTER;
    wide->RecalcLayout(1, 1, 0);
    EXPECT_EQ(wide->m_lineSpace, 100);

    // An empty text is one empty line of its font high.
    auto empty = Free(u"");
    const int cell = CTextObj::GetFontCellHeight(nullptr, empty->m_font, empty->m_font.m_size);
    EXPECT_GT(cell, 100);
    EXPECT_EQ(empty->m_textRect.bottom - empty->m_textRect.top, cell);
    // A final paragraph end adds one more line.
    auto one = Free(u"a");
    auto two = Free(u"a\r");
    EXPECT_EQ(two->m_textRect.bottom - two->m_textRect.top,
              one->m_textRect.bottom - one->m_textRect.top + CTextObj::GetFontCellHeight(nullptr, Font(), 100));
}

TEST_F(TextLayoutTest, VerticalTopAlignsToTheRightEdge)
{
    auto t = std::make_unique<CTextObj>(RECT{0, 0, 600, 600});
    t->m_font = Font(u"IPAGothic");
    t->m_control = VX_FIXEDFRAME;
    t->m_shrink = FALSE;
    t->m_frameFollowsText = FALSE;
    t->m_vertical = TRUE;
    t->m_verticalAlignment = VX_VALIGN_TOP;
    t->SetText(u"\u65E5\u672C");
    EXPECT_EQ(t->m_textRect.right, 600);
    EXPECT_EQ(t->m_textRect.top, 0);
    EXPECT_LT(t->m_textRect.left, 600);
    // The frame of a fixed text stays.
    EXPECT_EQ(CRect(t->m_rect), CRect(0, 0, 600, 600));
}

TEST_F(TextLayoutTest, FreeFrameFollowsTheTextAndAlignmentsPlaceIt)
{
    auto t = Free(u"abc");
    EXPECT_EQ(t->m_rect.left, 100);
    EXPECT_EQ(t->m_rect.right - t->m_rect.left, t->m_textRect.right - t->m_textRect.left);
    EXPECT_NEAR(t->m_textRect.right - t->m_textRect.left, 3 * kChar, 8);
    // A fixed frame with the text centred both ways.
    auto c = std::make_unique<CTextObj>(RECT{0, 0, 1000, 500});
    c->m_font = Font();
    c->m_control = VX_FIXEDFRAME;
    c->m_shrink = FALSE;
    c->m_frameFollowsText = FALSE;
    c->m_horizontalAlignment = VX_HALIGN_CENTER;
    c->m_verticalAlignment = VX_VALIGN_CENTER;
    c->SetText(u"abcd");
    EXPECT_NEAR((c->m_textRect.left + c->m_textRect.right) / 2, 500, 1);
    EXPECT_NEAR((c->m_textRect.top + c->m_textRect.bottom) / 2, 250, 1);
    std::vector<CVxString*> runs = DisplayRuns(*c);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0]->m_ptPos.x + runs[0]->m_cx / 2, 500, 8);
}

TEST_F(TextLayoutTest, ShrinkingFitsTheFixedFrame)
{
    auto t = std::make_unique<CTextObj>(RECT{0, 0, 300, 200});
    t->m_font = Font(u"Liberation Mono", 200);
    t->m_orgPoint = 200;
    t->m_control = VX_FIXEDFRAME;
    t->m_shrink = TRUE;
    t->m_aspectNormal = TRUE;
    t->m_frameFollowsText = FALSE;
    t->SetText(u"abcdefghij");
    CRect text(t->m_textRect);
    EXPECT_LE(text.Width(), 300);
    EXPECT_LE(text.Height(), 200);
    EXPECT_LT(static_cast<CVxString*>(t->m_displayRuns.GetHead())->m_font.m_size, 200);
    EXPECT_EQ(CRect(t->m_rect), CRect(0, 0, 300, 200));
}

} // namespace

namespace {

TEST_F(TextLayoutTest, FontsForInsertedTextAndTheTape)
{
    CTextObj t(RECT{0, 0, 100, 100});
    t.m_font = Font(u"Liberation Sans", 120, true);
    t.m_fontComplex = Font(u"DejaVu Sans");
    vx::RightToLeftScriptFlag() = TRUE;
    t.UseComplexScriptFont();
    EXPECT_EQ(t.m_font.GetFaceName(), CString(u"DejaVu Sans"));
    EXPECT_EQ(t.m_font.m_logFont.lfWeight, 700); // weight, italic and width stay
    vx::RightToLeftScriptFlag() = FALSE;

    vx::ScriptMessageBoxes({});
    {
        CVxDoc doc;
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.m_orientation = 1; // portrait: the width is across the tape
        auto* text = new CTextObj(RECT{0, 0, 100, 100});
        text->m_control = VX_AUTOLEN;
        doc.AddObject(text, FALSE, 0);
        RECT drawing{};
        doc.CalcSheetRect(nullptr, &drawing, TRUE);
        const int extent = std::abs(int(drawing.right - drawing.left));
        ASSERT_GT(extent, 50);
        text->FitFontToTape(0);
        // An empty auto-length text: the character body fills the tape, so the size is less.
        EXPECT_LT(text->m_font.m_size, std::min(extent, 9999));
        EXPECT_GT(text->m_font.m_size, std::min(extent, 9999) * 6 / 10);
        EXPECT_EQ(text->m_orgPoint, text->m_font.m_size);
        text->FitFontToTape(100);
        EXPECT_LE(text->m_font.m_size, 100);
    }
    vx::ScriptMessageBoxes({}, false);
}

} // namespace

namespace {

TEST_F(TextLayoutTest, PastedHtmlTakesItsFontWithinThePanelsBounds)
{
    CFontPanel* panel = GetFontPanel();
    const int autoMode = panel->m_autoMode, autoSize = panel->m_autoSize, minimum = panel->m_minimumPoint;
    panel->m_autoMode = 0;
    panel->m_autoSize = 1;
    panel->m_autoStyle = 1;
    panel->m_autoFont = 1;
    panel->m_minimumPoint = 50;
    struct Case {
        double points;
        BOOL bold, italic, underline;
        int size;
    } cases[] = {
        {36, TRUE, FALSE, TRUE, 120}, // never above 12 points
        {4, FALSE, TRUE, FALSE, 50},  // never below the panel's minimum
        {9.75, FALSE, FALSE, FALSE, 97},
    };
    for (const Case& c : cases) {
        CTextObj t(RECT{0, 0, 1000, 300});
        CHtmlTextElement e;
        e.text = u"Hello";
        e.face = u"Liberation Serif";
        e.pointSize = c.points;
        e.bold = c.bold;
        e.italic = c.italic;
        e.underline = c.underline;
        e.color = 0x0000FF;
        EXPECT_TRUE(t.TakeHtmlFont(e));
        EXPECT_EQ(CTextObj::GetHtmlElementText(e), CString(u"Hello"));
        EXPECT_EQ(t.m_font.m_size, c.size) << c.points;
        EXPECT_EQ(t.m_font.GetFaceName(), CString(u"Liberation Serif"));
        EXPECT_EQ(t.m_font.IsBold(), c.bold != 0) << c.points;
        EXPECT_EQ(t.m_font.m_logFont.lfItalic != 0, c.italic != 0) << c.points;
        EXPECT_EQ(t.m_font.m_underline, c.underline ? 1 : 0);
        EXPECT_EQ(t.m_font.m_textColor, COLORREF(0x0000FF));
    }
    // Without the automatic size the import font's size stays.
    panel->m_autoSize = 0;
    CVxFontInfo import;
    panel->GetImportFont(import);
    {
        CTextObj t(RECT{0, 0, 1000, 300});
        CHtmlTextElement e;
        e.pointSize = 36;
        t.TakeHtmlFont(e);
        EXPECT_EQ(t.m_font.m_size, std::min(std::max(import.m_size, 50), 120));
    }
    // A black text on black paper becomes white.
    vx::ScriptMessageBoxes({});
    {
        CVxDoc doc;
        doc.GetActivePage()->m_sheet.m_paperColor = 0;
        auto* t = new CTextObj(RECT{0, 0, 1000, 300});
        doc.AddObject(t, FALSE, 0);
        CHtmlTextElement e;
        e.pointSize = 10;
        e.color = 0;
        t->TakeHtmlFont(e);
        EXPECT_EQ(t->m_font.m_textColor, COLORREF(0xFFFFFF));
    }
    vx::ScriptMessageBoxes({}, false);
    panel->m_autoMode = autoMode;
    panel->m_autoSize = autoSize;
    panel->m_minimumPoint = minimum;
}

} // namespace

TEST_F(TextLayoutTest, APenWidthBelowZeroNeverCrossesTheFrame)
{
    // A damaged file's pen: the margin counts it as no width, so the frame that follows the
    // text keeps its sides the right way round and stays where it is from layout to layout.
    auto t = Free(u"");
    t->m_logPen.lopnStyle = PS_SOLID;
    t->m_logPen.lopnWidth = POINT{-392, -392};
    EXPECT_EQ(t->GetInnerMargin(), 10);
    t->m_vertical = TRUE;
    t->RecalcLayout(1, 1, 0);
    const RECT first = t->m_rect;
    EXPECT_LE(first.left, first.right);
    EXPECT_LE(first.top, first.bottom);
    t->RecalcLayout(1, 1, 0);
    EXPECT_EQ(t->m_rect.left, first.left);
    EXPECT_EQ(t->m_rect.top, first.top);
}
