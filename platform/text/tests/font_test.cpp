/*
 * Checks how a font description becomes a font, what that font reports about itself, and which
 * fonts enumeration finds. The matching and metrics tests ask vx::Font::Get for a font and compare
 * its name, text metrics and glyph metrics with known values of the test fonts. The enumeration
 * tests hand a callback to EnumFontFamiliesEx and collect results through its LPARAM. The expected
 * numbers hold only for the particular font files used, so changing those files means working them
 * out again.
 */
#include "text_test_env.h"

#include "vx/text/font.h"

#include <algorithm>
#include <set>
#include <string>

using vxtest::Desc;

class TextFontMatch : public vxtest::TextTest {};
class TextMetrics : public vxtest::TextTest {};
class TextFontEnum : public vxtest::TextTest {};

TEST_F(TextFontMatch, FacesAndSubstitutes) {
  struct Case {
    const char16_t* asked;
    const char16_t* used;
  } cases[] = {
      {u"Liberation Sans", u"Liberation Sans"},
      {u"Arial", u"Liberation Sans"},
      {u"Times New Roman", u"Liberation Serif"},
      {u"Courier New", u"Liberation Mono"},
      {u"IPAGothic", u"IPAGothic"},
      {u"OCR B", u"OCR B"},
  };
  for (const auto& c : cases) {
    auto f = vx::Font::Get(Desc(c.asked, -100));
    ASSERT_TRUE(f) << std::string(c.asked, c.asked + std::char_traits<char16_t>::length(c.asked)).size();
    EXPECT_EQ(f->FaceName(), c.used);
  }
  // A face that is not installed still gives a usable font.
  auto missing = vx::Font::Get(Desc(u"No Such Face 123", -100));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->FaceName().empty());
  EXPECT_GT(missing->GetTextMetrics().tmHeight, 0);
  EXPECT_FALSE(vx::IsFaceInstalled(u"No Such Face 123"));
  // Face names are compared without regard to case.
  EXPECT_TRUE(vx::IsFaceInstalled(u"liberation sans"));
  // The at sign asks for the vertical variant of a face, so the lookup has to find the face behind
  // it.
  EXPECT_TRUE(vx::IsFaceInstalled(u"@IPAGothic"));
}

TEST_F(TextFontMatch, VerticalFaceKeepsAtSign) {
  auto f = vx::Font::Get(Desc(u"@IPAGothic", -100));
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->IsVertical());
  EXPECT_EQ(f->FaceName(), u"@IPAGothic");
  auto h = vx::Font::Get(Desc(u"IPAGothic", -100));
  EXPECT_FALSE(h->IsVertical());
  // The same glyph index is put to both fonts below, which shows that rotation depends on the face
  // asked for and not on the glyph alone.
  UINT g = f->GlyphForChar(U'\u65E5');
  EXPECT_TRUE(f->IsRotatedGlyph(g));
  EXPECT_FALSE(h->IsRotatedGlyph(g));
  // A turned ideograph advances by the height of the cell instead of its own width. Latin letters
  // such as A are not turned, even in the vertical face.
  EXPECT_EQ(f->GlyphAdvance(g), f->GetTextMetrics().tmHeight);
  EXPECT_FALSE(f->IsRotatedGlyph(f->GlyphForChar('A')));
}

// Liberation Sans: 2048 units per em, win ascent 1854, descent 434, average width 1208.
TEST_F(TextMetrics, LiberationSansAtTenPoints) {
  auto f = vx::Font::Get(Desc(u"Liberation Sans", -100));
  const auto& tm = f->GetTextMetrics();
  // Each value is scaled by 100/2048 and rounded: 1854 gives 90.5 and so 91, 434 gives 21.2 and so
  // 21, and 1208 gives 58.98 and so 59. The height is 91 + 21 = 112, and the internal leading is
  // what exceeds the character height, 112 - 100 = 12.
  EXPECT_EQ(tm.tmAscent, 91);
  EXPECT_EQ(tm.tmDescent, 21);
  EXPECT_EQ(tm.tmHeight, 112);
  EXPECT_EQ(tm.tmInternalLeading, 12);
  EXPECT_EQ(tm.tmAveCharWidth, 59);
  EXPECT_EQ(tm.tmWeight, 400);
  EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, vx::FF_SWISS);
  EXPECT_TRUE(tm.tmPitchAndFamily & vx::TMPF_FIXED_PITCH);  // set = variable pitch
  EXPECT_TRUE(tm.tmPitchAndFamily & vx::TMPF_TRUETYPE);
  const auto& otm = f->GetOutlineTextMetrics();
  EXPECT_EQ(otm.otmEMSquare, 2048u);
  EXPECT_GT(otm.otmsStrikeoutSize, 0u);
  EXPECT_GT(otm.otmsStrikeoutPosition, 0);
  // Positions are measured upwards from the baseline, so the underline is negative and the
  // strikeout positive.
  EXPECT_LT(otm.otmsUnderscorePosition, 0);
  EXPECT_GT(otm.otmsUnderscoreSize, 0);
}

TEST_F(TextMetrics, HeightConventionAndWidth) {
  // Positive height is the cell: 112 gives the same font as character height 100.
  auto cell = vx::Font::Get(Desc(u"Liberation Sans", 112));
  EXPECT_EQ(cell->GetTextMetrics().tmHeight, 112);
  // The cell spans 1854 + 434 = 2288 units, so a cell of 112 gives an em of about 100.25. The em
  // size keeps its fraction and is not rounded to 100.
  EXPECT_NEAR(cell->EmSize(), 112.0 * 2048 / 2288, 1e-9);
  // Width scales horizontally by exactly the asked average width.
  auto narrow = vx::Font::Get(Desc(u"Liberation Sans", -2048, 604));
  // At an em of 2048 one unit is one pixel, so the natural average width is 1208 and asking for
  // 604 halves it. The height stays at 2288 because only the horizontal scale changes.
  EXPECT_DOUBLE_EQ(narrow->ScaleX(), 0.5);
  EXPECT_EQ(narrow->GetTextMetrics().tmAveCharWidth, 604);
  EXPECT_EQ(narrow->GetTextMetrics().tmHeight, 2288);
  auto odd = vx::Font::Get(Desc(u"Liberation Sans", -2048, 1000));
  // A width that does not divide evenly keeps the exact ratio, about 0.828.
  EXPECT_DOUBLE_EQ(odd->ScaleX(), 1000.0 / 1208.0);
}

TEST_F(TextMetrics, FixedPitchAndGlyphMetrics) {
  auto mono = vx::Font::Get(Desc(u"Liberation Mono", -100));
  EXPECT_TRUE(mono->IsFixedPitch());
  EXPECT_FALSE(mono->GetTextMetrics().tmPitchAndFamily & vx::TMPF_FIXED_PITCH);
  EXPECT_EQ(mono->GetTextMetrics().tmPitchAndFamily & 0xF0, vx::FF_MODERN);

  // With an em of 2048 pixels the metrics come out in the font's own units, so they can be
  // compared without rounding.
  auto f = vx::Font::Get(Desc(u"Liberation Sans", -2048));
  vx::GlyphMetrics gm;
  // 'H' of Liberation Sans: advance 1479, stems from 161 to 1318, cap height 1409.
  ASSERT_NE(f->GetGlyphOutline('H', GGO_METRICS, &gm, 0, nullptr), GDI_ERROR);
  EXPECT_EQ(gm.gmCellIncX, 1479);
  EXPECT_EQ(gm.gmCellIncY, 0);
  // The origin's y is the top of the black box above the baseline. H stands on the baseline, so
  // its box is just as high, 1409.
  EXPECT_EQ(gm.gmptGlyphOrigin.y, 1409);
  EXPECT_GT(gm.gmptGlyphOrigin.x, 0);
  EXPECT_EQ(LONG(gm.gmBlackBoxY), 1409);
  // Space: no ink, only the cell.
  ASSERT_NE(f->GetGlyphOutline(' ', GGO_METRICS, &gm, 0, nullptr), GDI_ERROR);
  EXPECT_EQ(gm.gmBlackBoxX, 0u);
  EXPECT_EQ(gm.gmCellIncX, 569);
  // A glyph index beyond the font fails.
  EXPECT_EQ(f->GetGlyphOutline(60000, GGO_METRICS | GGO_GLYPH_INDEX, &gm, 0, nullptr), GDI_ERROR);
}

namespace {
// What the callback gathers: the distinct pairs of face and character set, and the number of
// calls. A negative stopAfter means no limit.
struct Seen {
  std::set<std::pair<std::u16string, int>> sets;
  int calls = 0;
  int stopAfter = -1;
};
int Collect(const vx::EnumLogFontEx* e, const vx::TextMetric* tm, DWORD type, LPARAM lp) {
  auto* s = reinterpret_cast<Seen*>(lp);
  EXPECT_EQ(type, vx::TRUETYPE_FONTTYPE);
  EXPECT_EQ(tm->tmCharSet, e->elfLogFont.lfCharSet);
  s->sets.insert({e->elfLogFont.lfFaceName, e->elfLogFont.lfCharSet});
  ++s->calls;
  // Nonzero goes on and zero stops. With stopAfter 2 the first call returns 1, since 1 < 2, and
  // the second returns 0.
  return s->stopAfter < 0 || s->calls < s->stopAfter;
}
}  // namespace

TEST_F(TextFontEnum, FamiliesWithCharacterSets) {
  Seen s;
  vx::LogFont lf;
  lf.lfCharSet = DEFAULT_CHARSET;
  // The result is the callback's last return value, so it is nonzero after a full run and zero
  // when the callback stopped it, as at the end of this test.
  EXPECT_NE(vx::EnumFontFamiliesEx(lf, Collect, LPARAM(&s)), 0);
  auto has = [&](const char16_t* f, int set) { return s.sets.count({f, set}) != 0; };
  EXPECT_TRUE(has(u"Liberation Sans", ANSI_CHARSET));
  EXPECT_TRUE(has(u"Liberation Sans", EASTEUROPE_CHARSET));
  EXPECT_TRUE(has(u"DejaVu Sans", vx::HEBREW_CHARSET));
  EXPECT_TRUE(has(u"IPAGothic", SHIFTJIS_CHARSET));
  EXPECT_FALSE(has(u"Liberation Sans", SHIFTJIS_CHARSET));
  EXPECT_TRUE(has(u"DejaVu Sans", vx::ARABIC_CHARSET));
  EXPECT_EQ(s.calls, int(s.sets.size()));  // one call per family and set without a face

  // Asking for one character set must filter the results, not merely relabel them.
  Seen jp;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  vx::EnumFontFamiliesEx(lf, Collect, LPARAM(&jp));
  for (const auto& e : jp.sets) EXPECT_EQ(e.second, SHIFTJIS_CHARSET);
  EXPECT_TRUE(jp.sets.count({u"IPAGothic", SHIFTJIS_CHARSET}));

  Seen stop;
  stop.stopAfter = 2;
  lf.lfCharSet = DEFAULT_CHARSET;
  EXPECT_EQ(vx::EnumFontFamiliesEx(lf, Collect, LPARAM(&stop)), 0);
  EXPECT_EQ(stop.calls, 2);
}

TEST_F(TextFontEnum, StylesOfOneFace) {
  // Naming a face lists its styles. A set makes the comparison independent of the order in which
  // they arrive.
  std::set<std::u16string> styles;
  vx::LogFont lf;
  lf.lfCharSet = ANSI_CHARSET;
  vx::SetFaceName(lf, u"Liberation Serif");
  vx::EnumFontFamiliesEx(
      lf,
      [](const vx::EnumLogFontEx* e, const vx::TextMetric*, DWORD, LPARAM lp) {
        EXPECT_EQ(std::u16string(e->elfLogFont.lfFaceName), u"Liberation Serif");
        EXPECT_EQ(e->elfLogFont.lfPitchAndFamily, vx::FF_ROMAN | vx::VARIABLE_PITCH);
        reinterpret_cast<std::set<std::u16string>*>(lp)->insert(e->elfStyle);
        return 1;
      },
      LPARAM(&styles));
  EXPECT_EQ(styles, (std::set<std::u16string>{u"Regular", u"Bold", u"Italic", u"Bold Italic"}));
}
