// Printer adaptation and the frame geometry of text objects, on the text layer's own fonts.
#include "font_test_env.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Checks how a text object is reduced to what a printer can draw, and how its frame, cell capacity
// and insert settings are worked out. The helpers build objects with a known face and size, so
// expected numbers follow from what a test passes in. The adaptation tests pass printer flag bits
// and then read the object's fields back, because the object itself is rewritten. Tests that need
// a sheet or a printable area put the object into a document before asking for either.
class TextPrinterTest : public UiPackFontTest {
protected:
    static CVxFontInfo Font(int size = 100, int effect = VX_NOEFFECT)
    {
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(size, size);
        f.m_effect = effect;
        return f;
    }
    static std::unique_ptr<CTextObj> Text(const char16_t* text, const RECT& frame, int control, int size = 100,
                                          int effect = VX_NOEFFECT)
    {
        auto t = std::make_unique<CTextObj>(frame);
        t->m_font = Font(size, effect);
        t->m_orgPoint = size;
        t->m_control = control;
        t->m_frameFollowsText = FALSE;
        t->m_verticalAlignment = VX_VALIGN_TOP;
        t->SetText(text);
        return t;
    }
};

// LimitLineSpace takes the spacing as a percentage of the font size and lowers it until the feed
// fits the printer's limit. Size 1200 at 100 asks for 1200: a limit of 1020 leaves 1020 * 100 /
// 1200 = 85, and a limit of 612 leaves 51.
TEST_F(TextPrinterTest, LineSpaceStaysWithinWhatThePrinterFeeds)
{
    struct Case {
        UINT flags;
        int size, lineSpace, expected;
    } cases[] = {
        {1, 1200, 50, 50},   // 600 below the 1020 of 180 dpi
        {1, 1200, 100, 85},  // 1200 above it
        {0, 1200, 100, 51},  // 300 dpi: 612
        {2, 100, 100, 100},
        {1, 100, -40, 0},    // no negative spacing
    };
    for (const Case& c : cases) {
        CTextObj t(RECT{0, 0, 1000, 1000});
        t.m_font = Font(c.size);
        t.m_lineSpace = c.lineSpace;
        t.LimitLineSpace(c.flags);
        EXPECT_EQ(t.m_lineSpace, c.expected) << c.flags << " " << c.lineSpace;
    }
    // The resolution comes from flag bits, and bit 4 outweighs bit 8 when both are set.
    EXPECT_EQ(CTextObj::PrinterResolution(8), 360);
    EXPECT_EQ(CTextObj::PrinterResolution(8 | 4), 300);
}

// Bit 16 selects the restricted model. The adaptation changes text, control mode, alignment and
// spacing in place, but it depends on the text having a numbering area.
TEST_F(TextPrinterTest, TheRestrictedModelKeepsOneNumberedLine)
{
    auto t = Text(u"No. 0001\rsecond line", RECT{0, 0, 2000, 600}, VX_LONGTEXT);
    // The area is half open: 4 to 8 covers the digits of "No. 0001", which is 8 characters long.
    // Cutting at the paragraph end therefore leaves the area whole.
    t->m_numAreas.Add(VXNUMAREA{4, 8});
    t->m_horizontalAlignment = VX_HALIGN_JUSTIFY;
    t->m_charSpace = 20;
    EXPECT_TRUE(t->AdaptToPrinter(16));
    CString text;
    t->GetText(text);
    EXPECT_EQ(text, CString(u"No. 0001"));
    EXPECT_EQ(t->m_control, VX_FIXEDFRAME);
    EXPECT_TRUE(t->m_shrink);
    EXPECT_TRUE(t->m_aspectNormal);
    EXPECT_EQ(t->m_horizontalAlignment, VX_HALIGN_LEFT);
    EXPECT_EQ(t->m_verticalAlignment, VX_VALIGN_CENTER);
    EXPECT_EQ(t->m_charSpace, 0);
    EXPECT_EQ(int(t->m_logPen.lopnStyle), 5);
    EXPECT_EQ(t->m_numAreas.GetSize(), 1);
    EXPECT_FALSE(CTextObj::CharacterLevelBreaking());
    // Without numbering the restricted model leaves a text alone.
    auto plain = Text(u"a\rb", RECT{0, 0, 2000, 600}, VX_LONGTEXT);
    // The restricted model would turn JUSTIFY into LEFT, as it did above, so finding it unchanged
    // shows that the text was passed over.
    plain->m_horizontalAlignment = VX_HALIGN_JUSTIFY;
    plain->AdaptToPrinter(16);
    plain->GetText(text);
    EXPECT_EQ(text, CString(u"a\r\nb"));
    EXPECT_EQ(plain->m_horizontalAlignment, VX_HALIGN_JUSTIFY);
    EXPECT_EQ(plain->m_control, VX_LONGTEXT);
}

// Bit 4 alone keeps shadow and outline but drops the other two effects; with bit 16 added, shadow
// goes too. Underline and in-line centring are cleared in every row, whichever effect survives.
TEST_F(TextPrinterTest, EffectsAndLinesThePrinterCannotDrawGo)
{
    struct Case {
        int effect;
        UINT flags;
        int expected;
    } cases[] = {
        {VX_SHADOW, 4, VX_SHADOW},
        {VX_OUTLINE, 4, VX_OUTLINE},
        {VX_SURROUND, 4, VX_NOEFFECT},
        {VX_FRAMEOUT, 4, VX_NOEFFECT},
        {VX_SHADOW, 16 | 4, VX_NOEFFECT},
    };
    for (const Case& c : cases) {
        auto t = Text(u"No. 1", RECT{0, 0, 2000, 600}, VX_FREE, 100, c.effect);
        // The row with bit 16 needs this area over the "1", since the restricted model skips a
        // text without numbering.
        t->m_numAreas.Add(VXNUMAREA{4, 5});
        t->m_font.m_underline = 1;
        t->m_inLineAlignment = VX_INLINE_CENTER;
        t->AdaptToPrinter(c.flags);
        EXPECT_EQ(t->m_font.m_effect, c.expected) << c.effect << " " << c.flags;
        EXPECT_EQ(t->m_font.m_underline, 0);
        EXPECT_EQ(t->m_inLineAlignment, VX_INLINE_BASELINE);
        // Display runs carry fonts of their own, so changing m_font alone would leave the old
        // effect on them.
        for (POSITION pos = t->m_displayRuns.GetHeadPosition(); pos;)
            EXPECT_EQ(static_cast<CVxString*>(t->m_displayRuns.GetNext(pos))->m_font.m_effect, c.expected);
    }
    // A locked text is left as it is.
    auto locked = Text(u"x", RECT{0, 0, 2000, 600}, VX_FREE, 100, VX_SURROUND);
    locked->m_lock = VX_LOCK_TEXT;
    locked->AdaptToPrinter(4);
    EXPECT_EQ(locked->m_font.m_effect, VX_SURROUND);
}

TEST_F(TextPrinterTest, TextBeyondThePrintableAreaIsCut)
{
    CVxDoc doc;
    auto* t = new CTextObj(RECT{0, 0, 100, 100});
    doc.AddObject(t, FALSE, 0);
    RECT area{};
    ASSERT_TRUE(t->GetPrintableArea(area));
    // A LONGTEXT text whose lines reach below the area: the frame crosses the bottom edge.
    t->m_font = Font(200);
    t->m_control = VX_LONGTEXT;
    t->m_frameFollowsText = FALSE;
    t->m_verticalAlignment = VX_VALIGN_TOP;
    // The frame starts 200 high and ends 100 above the area's bottom. Six paragraphs at size 200
    // need far more, so SetText makes the LONGTEXT frame grow past the edge although
    // m_frameFollowsText is off.
    t->m_rect = RECT{area.left + 10, area.bottom - 300, area.left + 1500, area.bottom - 100};
    t->SetText(u"one\rtwo\rthree\rfour\rfive\rsix");
    ASSERT_GT(CRect(t->m_rect).bottom, area.bottom);
    t->CutToPrintableArea();
    const CString kept(t->m_plainText);
    EXPECT_GT(kept.GetLength(), 0);
    // The full text has 27 characters, five of them paragraph ends, so at least two must be gone.
    // The exact number depends on the area and the line height.
    EXPECT_LT(kept.GetLength(), 26);
    EXPECT_EQ(CString(u"one\rtwo\rthree\rfour\rfive\rsix").Left(kept.GetLength()).Left(3), kept.Left(3));
    EXPECT_EQ(t->GetTextLength(), kept.GetLength());
    // A frame inside the area loses nothing.
    auto* inside = new CTextObj(RECT{0, 0, 100, 100});
    doc.AddObject(inside, FALSE, 0);
    inside->m_font = Font(100);
    inside->m_control = VX_LONGTEXT;
    inside->m_frameFollowsText = FALSE;
    inside->m_rect = RECT{area.left + 10, area.top + 10, area.left + 1000, area.top + 200};
    inside->SetText(u"ab");
    inside->CutToPrintableArea();
    EXPECT_EQ(inside->GetTextLength(), 2);
    // Clamping moves only the edges that cross the area.
    auto* free = new CTextObj(RECT{0, 0, 100, 100});
    doc.AddObject(free, FALSE, 0);
    free->m_rect = RECT{area.left - 50, area.top + 20, area.right + 50, area.top + 120};
    // The first flag decides whether the right edge may move. With FALSE only the left edge is
    // pulled in; the second call passes TRUE and brings in the right one as well.
    free->ClampToPrintableArea(FALSE, FALSE);
    EXPECT_EQ(free->m_rect.left, area.left);
    EXPECT_EQ(free->m_rect.right, area.right + 50);
    free->ClampToPrintableArea(TRUE, FALSE);
    EXPECT_EQ(free->m_rect.right, area.right);
    EXPECT_EQ(free->m_rect.top, area.top + 20);
}

TEST_F(TextPrinterTest, FrameGeometry)
{
    // A LONGTEXT frame aligned to the top moves only its bottom edge onto the text.
    auto t = Text(u"ab", RECT{100, 100, 1100, 900}, VX_LONGTEXT);
    t->m_logPen.lopnStyle = 0;
    t->m_logPen.lopnWidth.x = 4;
    const CRect before(t->m_rect);
    t->FitFrameToText();
    EXPECT_EQ(t->m_rect.left, before.left);
    EXPECT_EQ(t->m_rect.top, before.top);
    EXPECT_EQ(t->m_rect.right, before.right);
    EXPECT_EQ(t->m_rect.bottom, t->m_textRect.bottom + 14);

    CTextObj c(RECT{0, 0, 1000, 410});
    c.m_font = Font(200);
    int columns = 0, rows = 0;
    // A cell is half the font size wide and the full size high: 1000 / 100 gives 10 columns and
    // 410 / 200 gives 2 rows, with the remainder dropped. At 90 degrees the sides change places,
    // so 410 / 100 gives 4 and 1000 / 200 gives 5.
    c.GetCharCellCapacity(columns, rows);
    EXPECT_EQ(columns, 10);
    EXPECT_EQ(rows, 2);
    c.m_angle = 90;
    c.GetCharCellCapacity(columns, rows);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, 5);

    CTextObj f(RECT{0, 0, 10, 10});
    f.m_font = Font(200);
    RECT line{100, 500, 900, 500};
    // A line without height becomes a frame centred on it: half of the font size 200 goes to each
    // side of y = 500.
    f.FrameFromFontHeight(line);
    EXPECT_EQ(CRect(f.m_rect), CRect(100, 400, 900, 600));
    EXPECT_EQ(CRect(f.m_textRect), CRect(f.m_rect));
    f.m_widthScale = 5000;
    f.SetOrgPointFromFrame();
    EXPECT_EQ(f.m_orgPoint, 200);
    EXPECT_EQ(f.m_widthScale, 10000);
}

} // namespace

namespace {

// Rows 0 and 1 differ only in the area's width: 2000 gives a justified fixed frame, 800 an
// auto-length text written vertically. Row 2 has the narrow side as its height, so the writing
// stays horizontal. With m_autoLength off, the large area of row 3 gives LONGTEXT and the narrow
// ones of rows 4 and 5 give LONGTEXTFIXED.
TEST_F(TextPrinterTest, InsertedTextsTakeTheSettingsOfTheirSheet)
{
    struct Case {
        WORD mediaKind;
        int orientation;
        BOOL autoLength;
        int command;
        RECT area;
        int control, horizontal, vertical;
        BOOL verticalWriting;
    } cases[] = {
        {0, 1, TRUE, 6012, {0, 0, 2000, 3000}, VX_FIXEDFRAME, VX_HALIGN_JUSTIFY, VX_VALIGN_CENTER, FALSE},
        {0, 1, TRUE, 6012, {0, 0, 800, 3000}, VX_AUTOLEN, VX_HALIGN_LEFT, VX_VALIGN_TOP, TRUE},
        {0, 0, TRUE, 6012, {0, 0, 3000, 800}, VX_AUTOLEN, VX_HALIGN_LEFT, VX_VALIGN_TOP, FALSE},
        {2, 0, FALSE, 6012, {0, 0, 3000, 2000}, VX_LONGTEXT, VX_HALIGN_LEFT, VX_VALIGN_TOP, FALSE},
        {0, 1, FALSE, 6012, {0, 0, 800, 3000}, VX_LONGTEXTFIXED, VX_HALIGN_JUSTIFY, VX_VALIGN_CENTER, TRUE},
        {10, 0, FALSE, 6012, {0, 0, 3000, 800}, VX_LONGTEXTFIXED, VX_HALIGN_JUSTIFY, VX_VALIGN_CENTER, FALSE},
    };
    for (const Case& c : cases) {
        CVxDoc doc;
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.m_mediaKind = c.mediaKind;
        sheet.m_orientation = c.orientation;
        sheet.m_autoLength = c.autoLength;
        auto* t = new CTextObj(RECT{100, 100, 100, 100});
        t->m_font = Font(200);
        doc.AddObject(t, FALSE, 0);
        t->ApplyInsertDefaults(c.command, &sheet, c.area);
        const int row = int(&c - cases);
        EXPECT_EQ(t->m_control, c.control) << row;
        EXPECT_EQ(t->m_horizontalAlignment, c.horizontal) << row;
        EXPECT_EQ(t->m_verticalAlignment, c.vertical) << row;
        EXPECT_EQ(t->m_vertical, c.verticalWriting) << row;
        if (c.control == VX_FIXEDFRAME) {
            // At most five lines high.
            EXPECT_LE(CRect(t->m_rect).Height(), 5 * t->m_font.m_size) << row;
            EXPECT_FALSE(t->m_frameFollowsText);
        }
        if (c.control == VX_LONGTEXTFIXED)
            EXPECT_LE(t->m_font.m_size, 240) << row;
        if (c.control == VX_AUTOLEN || c.control == VX_LONGTEXT)
            EXPECT_TRUE(t->m_frameFollowsText) << row;
    }
}

// The limit is exclusive: a width of 1000 turns the text vertical, 1080 does not. The call returns
// TRUE for both widths, and in both the frame moves.
TEST_F(TextPrinterTest, ANewTextOnANarrowPortraitTapeWritesVertically)
{
    for (int width : {1000, 1080}) {
        CVxDoc doc;
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.m_orientation = 1;
        sheet.m_width = width;
        sheet.m_height = 3000;
        // With zero margins the usable area starts at 0,0, the corner checked below.
        sheet.m_margins = RECT{};
        auto* t = new CTextObj(RECT{300, 400, 300, 400});
        t->m_font = Font(100);
        t->m_control = VX_LONGTEXT;
        t->m_frameFollowsText = TRUE;
        doc.AddObject(t, FALSE, 0);
        EXPECT_TRUE(t->FitNewObjectToSheet(&doc));
        EXPECT_EQ(t->m_vertical, width < 1080) << width;
        // The empty frame moves to the area's corner.
        EXPECT_EQ(std::min(t->m_rect.left, t->m_rect.right), 0) << width;
        EXPECT_EQ(std::min(t->m_rect.top, t->m_rect.bottom), 0) << width;
    }
    // A text with characters, or a FREE one, is left alone.
    CVxDoc doc;
    auto* free = new CTextObj(RECT{300, 400, 300, 400});
    free->m_control = VX_FREE;
    doc.AddObject(free, FALSE, 0);
    EXPECT_FALSE(free->FitNewObjectToSheet(&doc));
}

} // namespace
