/*
 * Checks the symbol object from storage to screen: its archive record and XML element, its answers
 * to state queries, the fitting of its rectangle to a measured glyph, its property sheet and its
 * drawing. The grid functions, which turn character codes into cells and back, are tested on their
 * own without the fixture. Tests that open the sheet first install a runner function, which fills
 * in or records the page in place of a window. The runner and the data folder are shared by the
 * whole program, so the fixture resets them after each test.
 */
#include "clipart_testenv.h"
#include "vx/objects/symbolobj.h"
#include "vx/objects/symbolobjfonts.h"
#include "vx/objects/symbolpick.h"
#include "vx/print/models.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

using cliptest::N;

namespace {

// Also the face that a new page and a style element without a font name fall back to, so some
// tests expect it without having set it.
constexpr char16_t kFace[] = u"DE Rodevozi 1";

class SymbolTest : public shapetest::ShapeTest {
protected:
    void SetUp() override
    {
        shapetest::ShapeTest::SetUp();
        // Symbols are drawn through the program's text layer, as in the editor.
        vx::InstallTextLayer();
        vx::print::SetDataFolder(std::string(VxTestPath("VX_SOURCE_DIR")) + "/data");
        vx::RegisterProgramFonts();
    }
    // A runner left in place would answer the sheets of the next test. The base class is torn down
    // last, the reverse of SetUp.
    void TearDown() override
    {
        vx::SetSymbolSheetRunner(nullptr);
        vx::print::SetDataFolder(std::string());
        shapetest::ShapeTest::TearDown();
    }
};

TEST_F(SymbolTest, TheArchiveRecordIsVersion120WithFourEmptyBytes)
{
    CSymbolObj s(RECT{0, 0, 100, 100});
    s.m_charCode = 0x41;
    s.m_faceName = u"Ab";
    const std::vector<BYTE> all = shapetest::Store([&](CArchive& ar) { s.Serialize(ar); });
    // The qualified call writes only the base class's part. Its length tells where the symbol's
    // own bytes begin in the full record, so the test does not depend on the layout of the base.
    const std::vector<BYTE> base = shapetest::Store([&](CArchive& ar) { s.CVxObj::Serialize(ar); });
    const std::vector<BYTE> tail(all.begin() + std::ptrdiff_t(base.size()), all.end());
    // 120, the code, the name (wide: FF FE FF, length 2, UTF-16), then length 4 and 4 zeros.
    const std::vector<BYTE> want = {0x78, 0x00, 0x41, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x02, 'A', 0, 'b', 0,
                                    4,    0,    0,    0, 0, 0, 0, 0};
    EXPECT_EQ(tail, want);
    CSymbolObj back;
    shapetest::Load(all, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_charCode, 0x41u);
    EXPECT_EQ(N(back.m_faceName), "Ab");
}

TEST_F(SymbolTest, LaterVersionsBytesAreSkippedByTheirLength)
{
    CSymbolObj s(RECT{0, 0, 10, 10});
    std::vector<BYTE> bytes = shapetest::Store([&](CArchive& ar) { s.CVxObj::Serialize(ar); });
    // Version 121, one above the version written, with code 0x22, the name "X" and a trailing
    // block of length 6 in place of the usual 4. The reader has to go by the stored length.
    const std::vector<BYTE> rest = {0x79, 0x00, 0x22, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x01, 'X', 0, 6, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    CSymbolObj back;
    shapetest::Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_charCode, 0x22u);
    EXPECT_EQ(N(back.m_faceName), "X");
    // A length beyond the record ends in the archive's error.
    bytes[bytes.size() - 10] = 0xFF;
    // The length field starts ten bytes from the end: four bytes of its own and six of data. With
    // its two low bytes at FF it claims 65535 bytes where six are left.
    bytes[bytes.size() - 9] = 0xFF;
    CSymbolObj lying;
    EXPECT_THROW(shapetest::Load(bytes, [&](CArchive& ar) { lying.Serialize(ar); }), CArchiveException);
}

TEST_F(SymbolTest, TheSymbolStyleElementCarriesFaceAndCode)
{
    CSymbolObj s(RECT{0, 0, 100, 100});
    s.m_charCode = 161;
    s.m_faceName = kFace;
    vx::XmlElement e = NewElement(u"draw:symbol");
    // TRUE writes the object into the element; FALSE, further down, reads it back.
    ASSERT_TRUE(s.XmlExchange(&m_file, e, TRUE));
    const vx::XmlElement style = XmlGetChildElement(e, u"draw:symbolStyle", 0);
    ASSERT_TRUE(style);
    EXPECT_EQ(N(XmlGetAttrString(u"fontName", style, CString())), "DE Rodevozi 1");
    EXPECT_EQ(XmlGetAttrInt(u"code", style, 0), 161);
    CSymbolObj back;
    ASSERT_TRUE(back.XmlExchange(&m_file, e, FALSE));
    EXPECT_EQ(back.m_charCode, 161u);
    EXPECT_EQ(N(back.m_faceName), "DE Rodevozi 1");
    // Missing attributes take the defaults; a missing element leaves the fields.
    vx::XmlElement bare = NewElement(u"draw:symbol");
    // A plain base object writes the common part only, so the element is readable but has no
    // draw:symbolStyle child.
    CVxObj(RECT{0, 0, 10, 10}).XmlExchange(&m_file, bare, TRUE);
    CSymbolObj keep;
    // 7 is neither the default code nor one stored in the file, so it shows whether reading
    // touched the field.
    keep.m_charCode = 7;
    ASSERT_TRUE(keep.XmlExchange(&m_file, bare, FALSE));
    EXPECT_EQ(keep.m_charCode, 7u);
    // The child now exists but has no attributes, which counts as a style with defaults: code 0
    // and the standard face replace the former values.
    m_file.CreateChildElement(u"draw:symbolStyle", bare);
    ASSERT_TRUE(keep.XmlExchange(&m_file, bare, FALSE));
    EXPECT_EQ(keep.m_charCode, 0u);
    EXPECT_EQ(N(keep.m_faceName), "DE Rodevozi 1");
}

TEST_F(SymbolTest, StateAnswersAndStyles)
{
    CSymbolObj s(RECT{0, 0, 100, 40});
    RECT square{};
    EXPECT_EQ(s.QueryState(VxQuery::DrawRect, 0, &square), 1);
    // The largest centred square: the side is the height, 40, and (100 - 40) / 2 = 30 is left free
    // on either side.
    EXPECT_EQ(CRect(square), CRect(30, 0, 70, 40));
    struct Case {
        VxQuery code;
        INT_PTR want;
    } cases[] = {{VxQuery::IsPicture, 1},   {VxQuery::StyleKind, 85},  {VxQuery::PlaceholderKind, 0},
                 {VxQuery::KeepsAspect, 1}, {VxQuery::ChangeImage, 1025}};
    for (const Case& c : cases)
        EXPECT_EQ(s.QueryState(c.code), c.want) << int(c.code);
    // Pasting no data succeeds and turns the symbol into a placeholder, so the same query that
    // gave 0 above gives 2 from here on.
    EXPECT_TRUE(s.PasteData(nullptr, 0, 0)); // an empty placeholder
    EXPECT_EQ(s.QueryState(VxQuery::PlaceholderKind), 2);
    // HasStyle returns those of the asked bits that the symbol has: 0x29 is 0x20, 0x08 and 0x01,
    // so asking for 2 gives 0.
    EXPECT_EQ(s.HasStyle(0xFFFF), 0x29u);
    EXPECT_EQ(s.HasStyle(2), 0u);
    CString name;
    s.GetTypeName(name);
    EXPECT_EQ(N(name), "Szimbólum");
    s.m_charCode = 99;
    s.m_faceName = kFace;
    // Clone hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CVxObj> copy(s.Clone());
    auto* c = dynamic_cast<CSymbolObj*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_charCode, 99u);
    EXPECT_EQ(N(c->m_faceName), "DE Rodevozi 1");
    EXPECT_EQ(CRect(c->m_rect), CRect(0, 0, 100, 40));
}

TEST(SymbolGrid, DingbatsFontsSkipTheCodesBetweenTheirRanges)
{
    // Codes 33 to 126 fill 94 cells and 161 to 233 another 73, 167 together. Other fonts run from
    // 33 to 255 without a gap, 223 cells.
    EXPECT_EQ(VxSymbolCellCount(kFace), 167);
    EXPECT_EQ(VxSymbolCellCount(u"DE Rodevozi 2"), 167);
    EXPECT_EQ(VxSymbolCellCount(u"Other Symbols"), 223);
    // Codes outside the ranges are clamped: 10 gives cell 0, 250 the last cell, 166, and 300 in
    // another font 222. A code in the gap is not clamped but counted from 33, so 140 gives 107.
    struct Case {
        const char16_t* face;
        DWORD code;
        int cell;
    } cases[] = {
        {kFace, 33, 0}, {kFace, 126, 93}, {kFace, 161, 94}, {kFace, 140, 107}, {kFace, 233, 166}, {kFace, 250, 166},
        {kFace, 10, 0}, {u"Other", 33, 0}, {u"Other", 255, 222}, {u"Other", 161, 128}, {u"Other", 300, 222},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VxSymbolCellOfCode(c.face, c.code), c.cell) << N(c.face) << " " << c.code;
    // Cell 107 is the fourteenth of the second range, 161 + 13 = 174. Code 140 leads to this cell
    // too, so going from a code to its cell and back returns the same code only for codes within
    // the ranges.
    EXPECT_EQ(VxSymbolCellCode(kFace, 107), 174u);
    EXPECT_EQ(VxSymbolCellCode(kFace, 94), 161u);
    EXPECT_EQ(VxSymbolCellCode(kFace, 93), 126u);
    EXPECT_EQ(VxSymbolCellCode(u"Other", 128), 161u);
}

TEST(SymbolGrid, OnlySymbolTrueTypeFontsThatAreNeitherVerticalNorFaceFontsAreListed)
{
    // Type 4 is TRUETYPE_FONTTYPE and charset 2 is SYMBOL_CHARSET; both are required. The prefix
    // "QU Face" is compared with its case and without regard to word ends, so "QU Facets" is left
    // out while "qu face j1" is listed.
    struct Case {
        const char16_t* face;
        DWORD type;
        BYTE charset;
        bool listed;
    } cases[] = {
        {u"DE Rodevozi 1", 4, 2, true}, {u"@DE Rodevozi 1", 4, 2, false}, {u"Raster", 1, 2, false},
        {u"Text", 4, 0, false},         {u"QU Face J1", 4, 2, false},     {u"QU Facets", 4, 2, false},
        {u"qu face j1", 4, 2, true},    {u"", 4, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VxIsListedSymbolFont(c.face, c.type, c.charset), c.listed) << N(c.face);
}

TEST_F(SymbolTest, TheProgramsSymbolFontIsListedAndMeasured)
{
    const std::vector<CString> fonts = VxListSymbolFonts();
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), CString(kFace)), fonts.end());
    for (const CString& f : fonts)
        EXPECT_TRUE(f.Left(7) != u"QU Face" && f.Left(1) != u"@") << N(f);
    VxSymbolGlyph g;
    ASSERT_TRUE(VxMeasureSymbolGlyph(kFace, 1000, 33, g));
    EXPECT_EQ(g.cellHeight, 1000);
    EXPECT_GT(g.b, 100);
    EXPECT_LT(g.b, 1000);
}

TEST_F(SymbolTest, MeasuringKeepsTheCornerThatStaysForTheAngle)
{
    VxSymbolGlyph g;
    ASSERT_TRUE(VxMeasureSymbolGlyph(kFace, 200, 40, g));
    // The corner that stays is the top left at 0, the top right at 90, the bottom right at 180 and
    // the bottom left at 270. At 90 and 270 the cell height lies along x: with a height of 200,
    // the left edge at 90 degrees is 500 - 200 = 300.
    struct Case {
        int angle;
        CRect want;
    } cases[] = {
        {0, CRect(100, 100, 100 + g.b, 100 + g.cellHeight)},
        {90, CRect(500 - g.cellHeight, 100, 500, 100 + g.b)},
        {180, CRect(500 - g.b, 300 - g.cellHeight, 500, 300)},
        {270, CRect(100, 300 - g.b, 100 + g.cellHeight, 300)},
    };
    for (const Case& c : cases) {
        CSymbolObj s(RECT{100, 100, 500, 300});
        s.m_faceName = kFace;
        s.m_charCode = 40;
        s.m_angle = c.angle;
        s.MeasureGlyph(200);
        EXPECT_EQ(CRect(s.m_rect), c.want) << c.angle;
    }
    // Fitting at 90 degrees keeps the width and grows downward.
    CSymbolObj turned(RECT{100, 100, 300, 150});
    turned.m_faceName = kFace;
    turned.m_charCode = 40;
    turned.m_angle = 90;
    VxSymbolGlyph across;
    // Turned by 90 degrees, the rectangle's width of 200 is the height of the glyph, so the
    // comparison glyph is measured at 200. The old height of 50 plays no part in the result.
    ASSERT_TRUE(VxMeasureSymbolGlyph(kFace, 200, 40, across));
    turned.FitWidthToGlyph();
    EXPECT_EQ(CRect(turned.m_rect), CRect(100, 100, 300, 100 + across.b));
}

// Plays a user who picks a cell and presses OK: the choice goes into the page, and IDOK makes the
// symbol take it over. 174 is the code of cell 107.
INT_PTR ChooseCell(CSymbolObj&, CSymbolDlg& page, int mask)
{
    EXPECT_EQ(mask, 14);
    page.m_fontName = kFace;
    page.m_code = 174;
    return IDOK;
}

TEST_F(SymbolTest, ANewSymbolTakesThePageAndStoresItAsTheDefaults)
{
    CSymbolDlg page;
    EXPECT_EQ(N(page.m_fontName), "DE Rodevozi 1");
    EXPECT_EQ(page.m_code, 0u);
    page.FillGrid(); // no window: only the code of cell 0
    EXPECT_EQ(page.m_code, 33u);

    vx::SetSymbolSheetRunner(ChooseCell);
    CSymbolObj s(RECT{0, 0, 400, 200});
    ASSERT_TRUE(s.EditProperties());
    EXPECT_EQ(s.m_charCode, 174u);
    EXPECT_EQ(N(s.m_faceName), "DE Rodevozi 1");
    VxSymbolGlyph g;
    ASSERT_TRUE(VxMeasureSymbolGlyph(kFace, 200, 174, g));
    // The height of 200 is kept and the width follows the glyph's proportions. The left edge is at
    // 0, so the right edge equals the width.
    EXPECT_EQ(s.m_rect.right, LONG(std::llround(200.0 * g.b / g.cellHeight)));
    CSymbolDlg next;
    // A value that the stored defaults do not hold, so 174 afterwards must come from the exchange.
    next.m_code = 5;
    CSymbolObj other;
    s.ExchangeWithPage(&next, FALSE); // no document: the page loads the defaults
    EXPECT_EQ(next.m_code, 174u);
}

// The sheet's page mask and the symbol's owner as the sheet saw them; the sheet is cancelled.
int g_shownMask = -1;
CVxObj* g_shownOwner = nullptr;
// Only records what it was given. The cancel makes EditProperties and InsertSpecialContent return
// FALSE in the test below, which is expected there and no failure to open the sheet.
INT_PTR RecordSheet(CSymbolObj& symbol, CSymbolDlg&, int pageMask)
{
    g_shownMask = pageMask;
    g_shownOwner = symbol.m_owner;
    return IDCANCEL;
}

TEST_F(SymbolTest, ASymbolInsideATextGetsOnlyTheColourPage)
{
    vx::SetSymbolSheetRunner(RecordSheet);
    vx::SetTextInnerObjectDialog({}); // the symbol's own sheet
    CTextObj text(RECT{0, 0, 2000, 400});
    text.SetText(u"ab");
    // Insertion needs a text being edited; the caret stands between the two letters.
    text.m_editing = TRUE;
    text.m_caretPos = 1;
    // No real mask, so the 2 checked below proves that the runner was called.
    g_shownMask = -1;
    EXPECT_FALSE(text.InsertSpecialContent(nullptr, 6011));
    // The owner has to be set before the sheet opens, since the choice of pages differs between a
    // symbol inside a text and one on a page.
    EXPECT_EQ(g_shownOwner, &text);
    EXPECT_EQ(g_shownMask, 2);
    // On a page: colour, position and extras.
    CSymbolObj onPage(RECT{0, 0, 400, 200});
    EXPECT_FALSE(onPage.EditProperties());
    EXPECT_EQ(g_shownOwner, nullptr);
    EXPECT_EQ(g_shownMask, 14);
}

TEST_F(SymbolTest, ASymbolIsDrawnInItsBrushColour)
{
    NewImage(200, 200);
    CSymbolObj s(RECT{20, 20, 180, 180});
    s.m_faceName = kFace;
    s.m_charCode = 33;
    // A COLORREF keeps red in its low byte, so this is red, not blue.
    s.m_logBrush.lbColor = 0x0000FF;
    s.Draw(m_dc.get(), 0);
    int red = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor c(m_image.pixel(x, y));
            // The limits leave some room around pure red, while the blended pixels at the glyph's
            // edges are mostly not counted.
            red += (c.red() > 200 && c.green() < 60 && c.blue() < 60) ? 1 : 0;
        }
    // The rectangle has 160 x 160 = 25600 pixels, so about 4 percent of it must be red: enough to
    // tell a drawn glyph from stray pixels without fixing its exact shape.
    EXPECT_GT(red, 1000);
}

} // namespace
