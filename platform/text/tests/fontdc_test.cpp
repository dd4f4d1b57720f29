// The font calls of a device context and the styles a face lacks.
#include "dc_test_env.h"

#include "vx/text/shape.h"

#include <cstring>
#include <string>
#include <vector>

using vxtest::Desc;
using vxtest::InkOf;

namespace {

// One on the diagonal and zero elsewhere. The empty braces clear the fractions and the
// off-diagonal terms, so setting the two whole parts is enough. GetGlyphOutlineW has to be given
// such a matrix even when nothing is to be transformed.
MAT2 Identity() {
  MAT2 m{};
  m.eM11.value = 1;
  m.eM22.value = 1;
  return m;
}

// Takes a byte offset from the start of the buffer and joins two bytes at a time, low byte first,
// so a name needs no alignment. It stops at the terminator or at the end of the buffer, and an
// offset past the end gives an empty string. A last name without its terminator would run on into
// the 0xCC filler and fail its comparison.
std::u16string NameAt(const std::vector<BYTE>& buf, DWORD offset) {
  std::u16string s;
  for (size_t i = offset; i + 1 < buf.size(); i += 2) {
    char16_t c = char16_t(buf[i] | (buf[i + 1] << 8));
    if (!c) break;
    s += c;
  }
  return s;
}

// TextSynth asks vx::Font directly and needs no device context; the other two go through dc_.
class TextDcFont : public vxtest::DcTextTest {};
class TextSynth : public vxtest::TextTest {};
class TextSynthDraw : public vxtest::DcTextTest {};

}  // namespace

TEST_F(TextDcFont, OutlineMetricsRecordAndNames) {
  UseFont(u"Arial", -100);
  const UINT size = GetOutlineTextMetricsW(&dc_, 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICW));
  // The size from the first call covers the record and the names behind it. The 16 extra bytes
  // keep their 0xCC unless the second call writes past that size.
  std::vector<BYTE> buf(size + 16, 0xCC);
  ASSERT_EQ(GetOutlineTextMetricsW(&dc_, size, reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data())), size);
  EXPECT_EQ(buf[size], 0xCC);
  OUTLINETEXTMETRICW otm;
  std::memcpy(&otm, buf.data(), sizeof otm);
  EXPECT_EQ(otm.otmSize, size);
  EXPECT_EQ(otm.otmEMSquare, 2048u);
  TEXTMETRICW tm;
  ASSERT_TRUE(dc_.GetTextMetrics(&tm));
  EXPECT_EQ(std::memcmp(&otm.otmTextMetrics, &tm, sizeof tm), 0);
  // 1491 * 100 / 2048 is 72.8, rounded to 73.
  EXPECT_EQ(otm.otmAscent, 73);  // typographic ascender 1491 of 2048 units
  EXPECT_LT(otm.otmsUnderscorePosition, 0);
  EXPECT_GT(otm.otmsUnderscoreSize, 0);
  EXPECT_EQ(otm.otmPanoseNumber.bFamilyType, 2);
  // The name fields hold byte offsets from the start of the record, not addresses, so each must
  // lie behind the fixed part and inside the returned size.
  for (DWORD off : {otm.otmpFamilyName, otm.otmpFaceName, otm.otmpStyleName, otm.otmpFullName}) {
    EXPECT_GE(off, sizeof otm);
    EXPECT_LT(off, size);
  }
  EXPECT_EQ(NameAt(buf, otm.otmpFamilyName), u"Liberation Sans");
  EXPECT_EQ(NameAt(buf, otm.otmpStyleName), u"Regular");
  EXPECT_FALSE(NameAt(buf, otm.otmpFaceName).empty());

  // The callers' fixed-size record: 216 bytes, nothing past them.
  std::vector<BYTE> fixed(300, 0xCC);
  EXPECT_EQ(GetOutlineTextMetricsW(&dc_, 216, reinterpret_cast<OUTLINETEXTMETRICW*>(fixed.data())), 216u);
  // The short copy is a plain prefix of the full record: its otmSize still tells the full length
  // and its name offsets are unchanged, although the names themselves are not copied.
  EXPECT_EQ(std::memcmp(fixed.data(), buf.data(), 216), 0);
  EXPECT_EQ(fixed[216], 0xCC);
  EXPECT_EQ(GetOutlineTextMetricsW(nullptr, 216, &otm), 0u);
}

TEST_F(TextDcFont, OutlineMetricsInLogicalUnits) {
  UseFont(u"Liberation Sans", -100);
  OUTLINETEXTMETRICW text;
  ASSERT_EQ(GetOutlineTextMetricsW(&dc_, sizeof text, &text), sizeof text);
  // Two logical units per pixel: the font is realised at 50 pixels, reported in logical units.
  dc_.SetMapMode(MM_ANISOTROPIC);
  // The font stays selected while the mapping changes, so the next query has to realise it for the
  // mapping in force at that moment. One pixel is now two logical units, so rounding to a whole
  // pixel can move a value by up to 2, hence the tolerance below.
  dc_.SetWindowExt(200, 200);
  dc_.SetViewportExt(100, 100);
  OUTLINETEXTMETRICW scaled;
  ASSERT_EQ(GetOutlineTextMetricsW(&dc_, sizeof scaled, &scaled), sizeof scaled);
  EXPECT_NEAR(scaled.otmAscent, text.otmAscent, 2);
  EXPECT_NEAR(scaled.otmDescent, text.otmDescent, 2);
  EXPECT_LT(scaled.otmDescent, 0);
  EXPECT_NEAR(scaled.otmTextMetrics.tmHeight, text.otmTextMetrics.tmHeight, 2);
  EXPECT_NEAR(scaled.otmrcFontBox.right, text.otmrcFontBox.right, 2);
  // The em square counts design units, which no mapping scales.
  EXPECT_EQ(scaled.otmEMSquare, text.otmEMSquare);
}

TEST_F(TextDcFont, GlyphOutlineTurnsWithEscapementAndMatrix) {
  // 'l' at one pixel per design unit: x 138..318, y 0..1484, advance 455.
  const MAT2 id = Identity();
  GLYPHMETRICS gm;
  UseFont(u"Liberation Sans", -2048);
  ASSERT_EQ(GetGlyphOutlineW(&dc_, 'l', GGO_METRICS, &gm, 0, nullptr, &id), 1u);
  EXPECT_EQ(gm.gmptGlyphOrigin.x, 138);
  EXPECT_EQ(gm.gmptGlyphOrigin.y, 1484);
  EXPECT_EQ(gm.gmBlackBoxX, 180u);
  EXPECT_EQ(gm.gmBlackBoxY, 1484u);
  EXPECT_EQ(gm.gmCellIncX, 455);
  EXPECT_EQ(gm.gmCellIncY, 0);
  // A missing matrix is an error and does not stand for the identity.
  EXPECT_EQ(GetGlyphOutlineW(&dc_, 'l', GGO_METRICS, &gm, 0, nullptr, nullptr), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineW(nullptr, 'l', GGO_METRICS, &gm, 0, nullptr, &id), GDI_ERROR);

  struct Case {
    LONG escapement, orientation;
    MAT2 m;
    LONG originX, originY;
    UINT boxX, boxY;
    SHORT incX, incY;
  };
  MAT2 wide = id;
  wide.eM11.value = 2;
  MAT2 half = id;
  // The fraction comes first in the pair: 0x8000 of 65536 is one half, so the height of 1484
  // becomes 742.
  half.eM22 = {0x8000, 0};
  // A quarter turn takes a point (x, y) to (-y, x): x 138..318 and y 0..1484 become x -1484..0 and
  // y 138..318, so the origin, the top left corner, is (-1484, 318) and the box 1484 by 180. The
  // origin counts y upwards but the cell increment counts it downwards, so an advance up the page
  // is -455. In the last case, doubling x before the turn would give a box of 1484 by 360 instead
  // of 2968 by 180.
  const Case cases[] = {
      {0, 900, id, 138, 1484, 180, 1484, 455, 0},     // orientation alone turns nothing
      {900, 0, id, -1484, 318, 1484, 180, 0, -455},   // a quarter turn: up the page
      {1800, 0, id, -318, 0, 180, 1484, -455, 0},
      {2700, 2700, id, 0, -138, 1484, 180, 0, 455},
      {0, 0, wide, 276, 1484, 360, 1484, 910, 0},
      {0, 0, half, 138, 742, 180, 742, 455, 0},
      {900, 0, wide, -2968, 318, 2968, 180, 0, -455},  // the matrix works on the turned glyph
  };
  for (const Case& c : cases) {
    LOGFONTW lf = Desc(u"Liberation Sans", -2048);
    lf.lfEscapement = c.escapement;
    lf.lfOrientation = c.orientation;
    // The turn belongs to the selected font, so each case selects its own; the matrix goes with
    // the call.
    Select(lf);
    ASSERT_EQ(GetGlyphOutlineW(&dc_, 'l', GGO_METRICS, &gm, 0, nullptr, &c.m), 1u);
    SCOPED_TRACE(testing::Message() << c.escapement << " " << c.m.eM11.value);
    EXPECT_EQ(gm.gmptGlyphOrigin.x, c.originX);
    EXPECT_EQ(gm.gmptGlyphOrigin.y, c.originY);
    EXPECT_EQ(gm.gmBlackBoxX, c.boxX);
    EXPECT_EQ(gm.gmBlackBoxY, c.boxY);
    EXPECT_EQ(gm.gmCellIncX, c.incX);
    EXPECT_EQ(gm.gmCellIncY, c.incY);
  }
}

TEST_F(TextDcFont, GlyphOutlineNativeRecordsAtDeviceSize) {
  const MAT2 id = Identity();
  // Half a pixel per logical unit: a -200 font is realised at 100 pixels.
  dc_.SetMapMode(MM_ANISOTROPIC);
  dc_.SetWindowExt(200, 200);
  dc_.SetViewportExt(100, 100);
  UseFont(u"Liberation Sans", -200);
  GLYPHMETRICS gm;
  const DWORD size = GetGlyphOutlineW(&dc_, 'o', GGO_NATIVE, &gm, 0, nullptr, &id);
  // The reference is asked for at the device size and knows no mapping. Equal results show that
  // glyph metrics and outlines stay in device units, unlike the outline text metrics, which are
  // converted back to logical ones.
  auto direct = vx::Font::Get(Desc(u"Liberation Sans", -100));
  GLYPHMETRICS want;
  ASSERT_EQ(direct->GetGlyphOutline('o', GGO_NATIVE, &want, 0, nullptr), size);
  EXPECT_EQ(std::memcmp(&gm, &want, sizeof gm), 0);
  std::vector<BYTE> a(size), b(size);
  // Asking for the unhinted outline must not change a byte of the records.
  ASSERT_EQ(GetGlyphOutlineW(&dc_, 'o', GGO_NATIVE | GGO_UNHINTED, &gm, size, a.data(), &id), size);
  ASSERT_EQ(direct->GetGlyphOutline('o', GGO_NATIVE, &want, size, b.data()), size);
  EXPECT_EQ(a, b);
  // By glyph index, and a glyph the font does not have.
  const UINT glyph = direct->GlyphForChar('o');
  EXPECT_EQ(GetGlyphOutlineW(&dc_, glyph, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, 0, nullptr, &id), size);
  EXPECT_EQ(GetGlyphOutlineW(&dc_, 65000, GGO_METRICS | GGO_GLYPH_INDEX, &gm, 0, nullptr, &id), GDI_ERROR);
  // A blank has no outline, and a short buffer gets nothing.
  EXPECT_EQ(GetGlyphOutlineW(&dc_, ' ', GGO_NATIVE, &gm, 0, nullptr, &id), 0u);
  EXPECT_EQ(GetGlyphOutlineW(&dc_, 'o', GGO_NATIVE, &gm, size - 1, a.data(), &id), GDI_ERROR);
}

TEST_F(TextDcFont, TextFaceProtocol) {
  UseFont(u"Arial", -100);
  // Without a buffer the result counts the terminator; a copy returns the characters without it,
  // so the same name gives 16 here and 15 below. The name is that of the face in use, not the one
  // asked for.
  EXPECT_EQ(GetTextFaceW(&dc_, 0, nullptr), 16);  // "Liberation Sans" and its terminator
  WCHAR face[32];
  std::fill(std::begin(face), std::end(face), u'#');
  EXPECT_EQ(GetTextFaceW(&dc_, 32, face), 15);
  EXPECT_EQ(std::u16string(face), u"Liberation Sans");
  std::fill(std::begin(face), std::end(face), u'#');
  // Five places hold four characters and the terminator, and the sixth keeps its filler.
  EXPECT_EQ(GetTextFaceW(&dc_, 5, face), 4);
  EXPECT_EQ(std::u16string(face), u"Libe");
  EXPECT_EQ(face[5], u'#');
  // With a buffer, a count of zero copies nothing and returns 0; the length is told when the
  // pointer is null.
  EXPECT_EQ(GetTextFaceW(&dc_, 0, face), 0);
  UseFont(u"@IPAGothic", -100);
  GetTextFaceW(&dc_, 32, face);
  EXPECT_EQ(std::u16string(face), u"@IPAGothic");
  UseFont(u"No Such Face 123", -100);
  // An unknown name falls back to some installed face. Which one is left open, but its real name
  // must be reported.
  ASSERT_GT(GetTextFaceW(&dc_, 32, face), 0);
  EXPECT_TRUE(vx::IsFaceInstalled(face));
  EXPECT_EQ(GetTextFaceW(nullptr, 32, face), 0);
}

TEST_F(TextDcFont, LanguageInfo) {
  // Flags in set must all be present and those in clear all absent; a flag in neither is not
  // checked. DejaVu Sans appears twice because the character set, and not the face alone, decides:
  // the kashida flag is required for one and ruled out for the other.
  struct Case {
    const char16_t* face;
    BYTE charSet;
    DWORD set, clear;
  } cases[] = {
      {u"Liberation Sans", 0, FLI_GLYPHS | GCP_USEKERNING, GCP_DBCS | GCP_REORDER},
      {u"IPAGothic", 128, GCP_DBCS | FLI_GLYPHS, GCP_REORDER},
      {u"DejaVu Sans", 178, GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_KASHIDA | FLI_GLYPHS, GCP_DBCS},
      {u"DejaVu Sans", 177, GCP_REORDER | GCP_DIACRITIC, GCP_KASHIDA | GCP_DBCS},
  };
  for (const auto& c : cases) {
    LOGFONTW lf = Desc(c.face, -100);
    lf.lfCharSet = c.charSet;
    Select(lf);
    TEXTMETRICW tm;
    dc_.GetTextMetrics(&tm);
    // If the font were realised with another character set, the flags below would be compared for
    // the wrong script.
    ASSERT_EQ(tm.tmCharSet, c.charSet);
    const DWORD info = GetFontLanguageInfo(&dc_);
    EXPECT_EQ(info & c.set, c.set) << std::hex << info;
    EXPECT_EQ(info & c.clear, 0u) << std::hex << info;
  }
  EXPECT_EQ(GetFontLanguageInfo(nullptr), GDI_ERROR);
}

TEST_F(TextSynth, BoldWhereTheFaceHasNone) {
  LOGFONTW lf = Desc(u"IPAGothic", -240);
  auto regular = vx::Font::Get(lf);
  lf.lfWeight = 700;
  auto bold = vx::Font::Get(lf);
  // The two descriptions differ in weight alone, so every difference measured below comes from the
  // emboldening.
  ASSERT_TRUE(bold->IsSyntheticBold());
  EXPECT_FALSE(regular->IsSyntheticBold());
  EXPECT_EQ(bold->BoldExtra(), 1);
  EXPECT_EQ(bold->GetTextMetrics().tmWeight, 700);
  EXPECT_EQ(bold->GetTextMetrics().tmAveCharWidth, regular->GetTextMetrics().tmAveCharWidth + 1);
  EXPECT_EQ(bold->GetTextMetrics().tmHeight, regular->GetTextMetrics().tmHeight);
  // Every advance grows by one unit, also after shaping.
  const UINT l = regular->GlyphForChar('l');
  EXPECT_EQ(bold->GlyphAdvance(l), regular->GlyphAdvance(l) + 1);
  EXPECT_EQ(vx::MeasureLine(*bold, u"lll"), vx::MeasureLine(*regular, u"lll") + 3);
  // The blank takes the extra unit too, although it has no ink.
  EXPECT_EQ(vx::MeasureLine(*bold, u"l l"), vx::MeasureLine(*regular, u"l l") + 3);
  // The ink grows by a 24th of the em (10 units at 240) to the right and upwards.
  GLYPHMETRICS r, b;
  ASSERT_TRUE(regular->GetGlyphOutline(l, r, nullptr));
  ASSERT_TRUE(bold->GetGlyphOutline(l, b, nullptr));
  EXPECT_NEAR(int(b.gmBlackBoxX), int(r.gmBlackBoxX) + 10, 1);
  EXPECT_NEAR(int(b.gmBlackBoxY), int(r.gmBlackBoxY) + 10, 1);
  EXPECT_NEAR(b.gmptGlyphOrigin.x, r.gmptGlyphOrigin.x, 1);
  // Origin minus box height is the lower edge of the ink, which stays put while the top rises.
  EXPECT_NEAR(b.gmptGlyphOrigin.y - int(b.gmBlackBoxY), r.gmptGlyphOrigin.y - int(r.gmBlackBoxY), 1);
  // The advance grows by 1 while the ink grows by 10, so the gap between neighbours shrinks.
  EXPECT_EQ(b.gmCellIncX, r.gmCellIncX + 1);

  // A family with a bold face uses it.
  LOGFONTW lib = Desc(u"Liberation Sans", -240);
  lib.lfWeight = 700;
  auto realBold = vx::Font::Get(lib);
  EXPECT_FALSE(realBold->IsSyntheticBold());
  EXPECT_EQ(realBold->StyleName(), u"Bold");
  EXPECT_EQ(realBold->GetTextMetrics().tmWeight, 700);
  // Semi-light requests stay as they are.
  lf.lfWeight = 500;
  EXPECT_FALSE(vx::Font::Get(lf)->IsSyntheticBold());
}

TEST_F(TextSynth, BoldWidthRoundTrip) {
  // The average width a bold face reports, asked for again, gives the natural width.
  LOGFONTW lf = Desc(u"IPAGothic", -100);
  lf.lfWeight = 700;
  auto natural = vx::Font::Get(lf);
  // The reported average already includes the extra unit of the bold. It has to be taken off again
  // before the horizontal scale is worked out, or each round trip would widen the text a little.
  lf.lfWidth = natural->GetTextMetrics().tmAveCharWidth;
  auto same = vx::Font::Get(lf);
  EXPECT_NEAR(same->ScaleX(), 1.0, 0.02);
  EXPECT_EQ(same->GetTextMetrics().tmAveCharWidth, lf.lfWidth);
  EXPECT_EQ(vx::MeasureLine(*same, u"label"), vx::MeasureLine(*natural, u"label"));
}

TEST_F(TextSynth, ItalicSlantsTheOutline) {
  LOGFONTW lf = Desc(u"IPAGothic", -1000);
  auto upright = vx::Font::Get(lf);
  lf.lfItalic = 255;
  auto italic = vx::Font::Get(lf);
  ASSERT_TRUE(italic->IsSyntheticItalic());
  EXPECT_EQ(italic->GetTextMetrics().tmItalic, 255);
  const auto& otm = italic->GetOutlineTextMetrics();
  EXPECT_EQ(otm.otmsCharSlopeRise, 100);
  // A run of 20 on a rise of 100 is a slant of one fifth, and its arc tangent is 11.3 degrees,
  // which gives the -113 below.
  EXPECT_EQ(otm.otmsCharSlopeRun, 20);
  EXPECT_TRUE(otm.otmfsSelection & 1);
  EXPECT_EQ(otm.otmItalicAngle, -113);  // tenths of a degree, leaning right
  // The square 'H' leans right by a fifth of its height; the baseline stays where it was.
  const UINT h = upright->GlyphForChar('H');
  GLYPHMETRICS u, i;
  ASSERT_TRUE(upright->GetGlyphOutline(h, u, nullptr));
  ASSERT_TRUE(italic->GetGlyphOutline(h, i, nullptr));
  EXPECT_NEAR(int(i.gmBlackBoxX), int(u.gmBlackBoxX) + int(u.gmBlackBoxY) / 5, 2);
  // The slant shifts a point by a fifth of its height above the baseline, so the lower left corner
  // moves by a fifth of the lower edge, which is about nothing for a letter standing on the
  // baseline.
  const LONG bottom = u.gmptGlyphOrigin.y - LONG(u.gmBlackBoxY);
  EXPECT_NEAR(i.gmptGlyphOrigin.x, u.gmptGlyphOrigin.x + bottom / 5, 1);
  EXPECT_EQ(i.gmBlackBoxY, u.gmBlackBoxY);
  // Unlike the bold, the slant leaves advances and line widths alone.
  EXPECT_EQ(i.gmCellIncX, u.gmCellIncX);
  EXPECT_EQ(vx::MeasureLine(*italic, u"label"), vx::MeasureLine(*upright, u"label"));
  // A family with an italic face uses it, with that face's own slope.
  LOGFONTW lib = Desc(u"Liberation Sans", -1000);
  lib.lfItalic = 255;
  auto real = vx::Font::Get(lib);
  EXPECT_FALSE(real->IsSyntheticItalic());
  EXPECT_EQ(real->StyleName(), u"Italic");
  EXPECT_GT(real->GetOutlineTextMetrics().otmsCharSlopeRun, 0);
  EXPECT_LT(real->GetOutlineTextMetrics().otmItalicAngle, 0);
}

TEST_F(TextSynthDraw, EmboldenedInkIsWider) {
  auto inkWidth = [&](LONG weight, BYTE italic) {
    // Ink left from the run before would count towards the measured width.
    Clear();
    LOGFONTW lf = Desc(u"IPAGothic", -96);
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    Select(lf);
    Out(20, 20, u"HHH");
    return InkOf(img_).Width();
  };
  const int regular = inkWidth(400, 0);
  const int bold = inkWidth(700, 0);
  // Three glyphs: each one unit further on, the last one four units (a 24th of 96) wider.
  EXPECT_NEAR(bold, regular + 2 + 4, 2);
  // A fifth of the height exceeds 10 once the letters are taller than 50 pixels.
  EXPECT_GT(inkWidth(400, 255), regular + 10);
}
