/*
 * Runs the ScriptItemize, ScriptShape and ScriptPlace calls, and the vx helpers for measuring and
 * layout, against a few fixed faces and compares glyphs, advances and cluster maps. The usual path
 * splits a string with Items, takes the SCRIPT_ANALYSIS of one item and passes it with that item's
 * characters to Shape, which shapes and then places them. The two cache tests call vx::ShapeText
 * instead and compare the runs it returns. They share one cache with whatever ran before them, so
 * they clear it before their first shaping call.
 */
#include "text_test_env.h"

#include "vx/text/shape.h"

#include <cstring>
#include <numeric>
#include <string>
#include <unicode/uscript.h>
#include <vector>

using vxtest::Desc;

class TextShape : public vxtest::TextTest {
 protected:
  // After success, glyphs, va, adv and off hold one entry per glyph, while clusters holds one per
  // UTF-16 unit. After a failure glyphs and va keep their full capacity and adv and off stay
  // empty, so look at hr before reading the rest.
  struct Out {
    HRESULT hr;
    std::vector<WORD> glyphs, clusters;
    std::vector<SCRIPT_VISATTR> va;
    std::vector<int> adv;
    std::vector<GOFFSET> off;
  };
  static Out Shape(const vx::Font& f, std::u16string_view s, SCRIPT_ANALYSIS sa) {
    Out o;
    // Two glyphs per UTF-16 unit plus 16 spare: "Hello" gets 26 slots. A run that needed more
    // would come back as E_OUTOFMEMORY.
    int cap = int(s.size()) * 2 + 16, n = 0;
    o.glyphs.resize(size_t(cap));
    o.clusters.resize(s.size());
    o.va.resize(size_t(cap));
    // sa is this function's own copy. ScriptPlace below gets the same one, so whatever ScriptShape
    // changes in it carries over to placing, while the caller's analysis stays as it was and can
    // be used again.
    o.hr = ScriptShape(f, s.data(), int(s.size()), cap, &sa, o.glyphs.data(), o.clusters.data(), o.va.data(), &n);
    if (FAILED(o.hr)) return o;
    o.glyphs.resize(size_t(n));
    o.va.resize(size_t(n));
    o.adv.resize(size_t(n));
    o.off.resize(size_t(n));
    EXPECT_EQ(ScriptPlace(f, o.glyphs.data(), n, o.va.data(), &sa, o.adv.data(), o.off.data(), nullptr), S_OK);
    return o;
  }
  // Only the lowest bit of base counts: 1 makes the paragraph right-to-left. The result ends with
  // a terminating item whose iCharPos is the text length, so one run gives a size of 2 and item i
  // ends where item i + 1 starts.
  static std::vector<SCRIPT_ITEM> Items(std::u16string_view s, int base = 0) {
    SCRIPT_STATE st{};
    st.uBidiLevel = base & 1;
    // Worst case: every unit is an item of its own, plus the terminating one.
    std::vector<SCRIPT_ITEM> items(s.size() + 1);
    int n = 0;
    EXPECT_EQ(ScriptItemize(s.data(), int(s.size()), int(items.size()), nullptr, &st, items.data(), &n), S_OK);
    // n leaves out the terminating item; the extra entry keeps it.
    items.resize(size_t(n) + 1);
    return items;
  }
};

// A negative height sets the em size. Liberation Sans has 2048 units to the em, so -2048 gives the
// design advances and -100 scales them: 1479 * 100 / 2048 = 72.2, rounded to 72 for the H.
TEST_F(TextShape, HelloAdvancesAndWidth) {
  struct Case {
    LONG height, width;
    std::vector<int> advances;
  } cases[] = {
      {-100, 0, {72, 56, 22, 22, 56}},
      {-2048, 0, {1479, 1139, 455, 455, 1139}},
      {-2048, 604, {740, 570, 228, 228, 570}},  // half the average width: half the advances
  };
  for (const auto& c : cases) {
    auto f = vx::Font::Get(Desc(u"Liberation Sans", c.height, c.width));
    auto items = Items(u"Hello");
    ASSERT_EQ(items.size(), 2u);
    Out o = Shape(*f, u"Hello", items[0].a);
    ASSERT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.adv, c.advances) << c.height << " " << c.width;
    EXPECT_EQ(o.clusters, (std::vector<WORD>{0, 1, 2, 3, 4}));
    for (auto g : o.glyphs) EXPECT_NE(g, 0);
    // The line width has to be the sum of the rounded advances, 72 + 56 + 22 + 22 + 56 = 228 in
    // the first case, not a rounded sum of exact ones.
    EXPECT_EQ(vx::MeasureLine(*f, u"Hello"), std::accumulate(c.advances.begin(), c.advances.end(), 0));
  }
}

TEST_F(TextShape, HebrewAndLatinItemsAndClusters) {
  const std::u16string s = u"\u05E9\u05DC\u05D5\u05DD abc";
  auto items = Items(s);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].iCharPos, 0);
  EXPECT_EQ(items[0].a.s.uBidiLevel, 1);
  EXPECT_EQ(items[0].a.fRTL, 1);
  EXPECT_EQ(vx::IcuFromScript(items[0].a.eScript), USCRIPT_HEBREW);
  EXPECT_TRUE(vx::IsComplexScript(items[0].a.eScript));
  // The space at index 4 belongs to the Latin item: between a right-to-left and a left-to-right
  // run it takes the level of the paragraph, here 0.
  EXPECT_EQ(items[1].iCharPos, 4);
  EXPECT_EQ(items[1].a.s.uBidiLevel, 0);
  EXPECT_EQ(items[1].a.fRTL, 0);
  EXPECT_EQ(vx::IcuFromScript(items[1].a.eScript), USCRIPT_LATIN);
  EXPECT_EQ(items[2].iCharPos, int(s.size()));
  // Pins the bit layout for code that reads the analysis as a raw word: eScript fills the low ten
  // bits, so fRTL is bit 10, 0x400.
  uint16_t word;
  std::memcpy(&word, &items[0].a, 2);
  EXPECT_TRUE(word & 0x400);

  auto f = vx::Font::Get(Desc(u"DejaVu Sans", -100));
  Out he = Shape(*f, std::u16string_view(s).substr(0, 4), items[0].a);
  ASSERT_EQ(he.hr, S_OK);
  ASSERT_EQ(he.glyphs.size(), 4u);
  EXPECT_EQ(he.clusters, (std::vector<WORD>{3, 2, 1, 0}));  // visual order, first letter rightmost
  EXPECT_EQ(he.glyphs[3], f->GlyphForChar(0x05E9));
  Out la = Shape(*f, std::u16string_view(s).substr(4), items[1].a);
  EXPECT_EQ(la.clusters, (std::vector<WORD>{0, 1, 2, 3}));

  BYTE levels[] = {1, 0};
  int v2l[2], l2v[2];
  ASSERT_EQ(ScriptLayout(2, levels, v2l, l2v), S_OK);
  EXPECT_EQ(v2l[0], 0);  // LTR paragraph: the Hebrew item stays on the left
  EXPECT_EQ(v2l[1], 1);
  BYTE rtl[] = {1, 2, 1};
  ASSERT_EQ(ScriptLayout(3, rtl, v2l, nullptr), S_OK);
  int v3[3];
  ScriptLayout(3, rtl, v3, nullptr);
  // Levels 1, 2, 1 are reversed from the highest down: at level 2 only the middle item, which
  // changes nothing, then at level 1 all three, giving 2, 1, 0.
  EXPECT_EQ(v3[0], 2);
  EXPECT_EQ(v3[1], 1);
  EXPECT_EQ(v3[2], 0);
}

TEST_F(TextShape, RtlClusterOfBaseAndMark) {
  // Hebrew letter with a point: one cluster of two glyphs; both characters point at its
  // logically first glyph, the rightmost.
  const std::u16string s = u"\u05D1\u05BC\u05D2";
  auto items = Items(s, 1);
  ASSERT_EQ(items.size(), 2u);
  auto f = vx::Font::Get(Desc(u"DejaVu Sans", -100));
  Out o = Shape(*f, s, items[0].a);
  ASSERT_EQ(o.hr, S_OK);
  // A font may compose letter and point into one glyph, so the checks count from the end of the
  // run: three glyphs give clusters {2, 2, 0}, two give {1, 1, 0}.
  ASSERT_GE(o.glyphs.size(), 2u);
  EXPECT_EQ(o.clusters[0], o.clusters[1]);
  EXPECT_EQ(o.clusters[0], WORD(o.glyphs.size() - 1));
  EXPECT_EQ(o.clusters[2], 0);
  EXPECT_TRUE(o.va[o.clusters[0]].fClusterStart);
}

TEST_F(TextShape, JapaneseWithIpaGothic) {
  const std::u16string s = u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8";
  auto f = vx::Font::Get(Desc(u"IPAGothic", -100));
  auto glyphs = vx::LayoutLine(*f, s);
  ASSERT_EQ(glyphs.size(), s.size());
  for (const auto& g : glyphs) {
    EXPECT_NE(g.glyph, 0);
    EXPECT_EQ(g.advance, 100);  // full width
  }
  // By character codes, as multi-byte fonts are drawn.
  auto items = Items(s);
  SCRIPT_ANALYSIS sa = items[0].a;
  // With this flag the glyph array carries character codes instead of glyph indices, which is why
  // 0x65E5 itself is expected below.
  sa.fNoGlyphIndex = 1;
  // The text mixes kanji and katakana, so only the characters up to the second entry are shaped
  // with the first item's analysis.
  int len = items[1].iCharPos;
  Out o = Shape(*f, std::u16string_view(s).substr(0, size_t(len)), sa);
  ASSERT_EQ(o.hr, S_OK);
  EXPECT_EQ(o.glyphs[0], 0x65E5);
  EXPECT_EQ(o.adv[0], 100);
  // A Latin-only font has no glyphs for it: the default glyph shows.
  auto latin = vx::Font::Get(Desc(u"Liberation Sans", -100));
  SCRIPT_FONTPROPERTIES fp;
  ScriptGetFontProperties(*latin, &fp);
  // Unlike the Thai text in ScriptMissingFromFontThenRetry, this script does not fail when the
  // font lacks it: the call succeeds and the gap is visible in the glyphs.
  Out miss = Shape(*latin, std::u16string_view(s).substr(0, size_t(len)), items[0].a);
  ASSERT_EQ(miss.hr, S_OK);
  EXPECT_EQ(miss.glyphs[0], fp.wgDefault);
  EXPECT_NE(fp.wgBlank, fp.wgDefault);
}

TEST_F(TextShape, VerticalFormsInAtFace) {
  auto v = vx::Font::Get(Desc(u"@IPAGothic", -100));
  auto h = vx::Font::Get(Desc(u"IPAGothic", -100));
  const std::u16string s = u"\u30FC";  // prolonged sound mark has a vertical form
  SCRIPT_ANALYSIS sa = Items(s)[0].a;
  Out ov = Shape(*v, s, sa), oh = Shape(*h, s, sa);
  ASSERT_EQ(ov.glyphs.size(), 1u);
  // The "@" asks for the vertical variant of the same face, so differing indices mean that the
  // glyph was replaced by its vertical form.
  EXPECT_NE(ov.glyphs[0], oh.glyphs[0]);
  EXPECT_EQ(ov.adv[0], v->GetTextMetrics().tmHeight);
}

TEST_F(TextShape, ScriptMissingFromFontThenRetry) {
  const std::u16string s = u"\u0E2A\u0E27\u0E31\u0E2A";  // Thai: not in Liberation Sans
  auto f = vx::Font::Get(Desc(u"Liberation Sans", -100));
  SCRIPT_ANALYSIS sa = Items(s)[0].a;
  EXPECT_EQ(vx::IcuFromScript(sa.eScript), USCRIPT_THAI);
  EXPECT_EQ(Shape(*f, s, sa).hr, USP_E_SCRIPT_NOT_IN_FONT);
  // Script 0 shapes without script rules, so the call no longer fails for want of the script. Only
  // eScript changes; the rest of the analysis is still the itemised one.
  sa.eScript = 0;
  Out o = Shape(*f, s, sa);
  EXPECT_EQ(o.hr, S_OK);
  EXPECT_FALSE(o.glyphs.empty());
}

TEST_F(TextShape, ArgumentsAndBuffers) {
  auto f = vx::Font::Get(Desc(u"Liberation Sans", -100));
  SCRIPT_ANALYSIS sa{};
  WORD g[2], c[5];
  SCRIPT_VISATTR va[2];
  int n = 0;
  // Five letters need five glyphs and only two slots are offered.
  EXPECT_EQ(ScriptShape(*f, u"Hello", 5, 2, &sa, g, c, va, &n), E_OUTOFMEMORY);
  EXPECT_EQ(ScriptShape(*f, u"", 0, 2, &sa, g, c, va, &n), E_INVALIDARG);
  SCRIPT_ITEM items[2];
  // Latin and Hebrew make two items, and the terminating one needs a third entry.
  EXPECT_EQ(ScriptItemize(u"ab\u05D0", 3, 2, nullptr, nullptr, items, &n), E_OUTOFMEMORY);
  EXPECT_EQ(ScriptItemize(u"ab", 0, 2, nullptr, nullptr, items, &n), E_INVALIDARG);
}

TEST_F(TextShape, HostileText) {
  auto f = vx::Font::Get(Desc(u"Liberation Sans", -100));
  // The literal is cut after \xD800 and \x200D because a hex escape swallows all hex digits that
  // follow, and "b" and "c" are such digits. By index: a 0, lone high surrogate 1, b 2, lone low
  // surrogate 3, CR 4, LF 5, tab 6, U+0001 7, joiner 8, c 9.
  std::u16string bad = u"a\xD800" u"b\xDC00\r\n\t\x0001\x200D" u"c";
  std::u16string longText;
  for (int i = 0; i < 100000; ++i) longText += char16_t(u'a' + i % 26);
  // A high surrogate followed by a Hebrew letter instead of its low half: unpaired, and next to a
  // change of script and direction.
  longText[500] = 0xD801;
  longText[501] = u'\x05D0';
  for (const auto* text : {&bad, &longText}) {
    auto items = Items(*text);
    ASSERT_GE(items.size(), 2u);
    // Stops before the terminating item, which has no characters and only supplies the end of the
    // last real one.
    for (size_t i = 0; i + 1 < items.size(); ++i) {
      int start = items[i].iCharPos, len = items[i + 1].iCharPos - start;
      SCRIPT_ANALYSIS sa = items[i].a;
      Out o = Shape(*f, std::u16string_view(*text).substr(size_t(start), size_t(len)), sa);
      if (o.hr == USP_E_SCRIPT_NOT_IN_FONT) {  // the Hebrew letter: retried without script
        sa.eScript = 0;
        o = Shape(*f, std::u16string_view(*text).substr(size_t(start), size_t(len)), sa);
      }
      ASSERT_EQ(o.hr, S_OK);
      for (WORD cl : o.clusters) EXPECT_LT(cl, o.glyphs.size());
    }
  }
  // Controls take no room; the zero-width joiner is marked zero width.
  SCRIPT_ANALYSIS sa = Items(bad)[0].a;
  // The whole string goes through under the first item's analysis, so string indices work directly
  // on clusters: index 4 is the carriage return.
  Out o = Shape(*f, bad, sa);
  SCRIPT_FONTPROPERTIES fp;
  ScriptGetFontProperties(*f, &fp);
  EXPECT_EQ(o.glyphs[o.clusters[4]], fp.wgBlank);
  EXPECT_EQ(o.adv[o.clusters[4]], 0);
  // A control has no advance but does not carry the flag; the joiner below has both.
  EXPECT_FALSE(o.va[o.clusters[4]].fZeroWidth);
  Out zwj = Shape(*f, u"a\u200Db", sa);
  ASSERT_EQ(zwj.glyphs.size(), 3u);
  EXPECT_TRUE(zwj.va[1].fZeroWidth);
  EXPECT_EQ(zwj.adv[1], 0);
  EXPECT_FALSE(zwj.va[0].fZeroWidth);
  EXPECT_GT(vx::MeasureLine(*f, longText), 0);
}

TEST_F(TextShape, DigitSubstitution) {
  SCRIPT_DIGITSUBSTITUTE sds;
  SCRIPT_CONTROL sc{};
  SCRIPT_STATE ss{};
  ASSERT_EQ(ScriptRecordDigitSubstitution(0x040E, &sds), S_OK);  // Hungarian
  EXPECT_EQ(sds.DigitSubstitute, SCRIPT_DIGITSUBSTITUTE_NONE);
  // The same sc and ss go through both locales and then into ScriptItemize, so the Arabic settings
  // have to be applied last.
  ScriptApplyDigitSubstitution(&sds, &sc, &ss);
  EXPECT_FALSE(ss.fDigitSubstitute);
  ASSERT_EQ(ScriptRecordDigitSubstitution(0x0401, &sds), S_OK);  // Arabic
  EXPECT_EQ(sds.DigitSubstitute, SCRIPT_DIGITSUBSTITUTE_CONTEXT);
  ScriptApplyDigitSubstitution(&sds, &sc, &ss);
  EXPECT_TRUE(ss.fDigitSubstitute);
  EXPECT_TRUE(sc.fContextDigits);
  // Digits after Arabic letters take Arabic-Indic shapes.
  auto f = vx::Font::Get(Desc(u"DejaVu Sans", -100));
  const std::u16string s = u"\u0628 12";
  std::vector<SCRIPT_ITEM> items(s.size() + 1);
  int n = 0;
  // Items passes no SCRIPT_CONTROL, so the call is made directly here to hand over the digit
  // settings.
  ASSERT_EQ(ScriptItemize(s.data(), int(s.size()), int(items.size()), &sc, &ss, items.data(), &n), S_OK);
  SCRIPT_ANALYSIS digits = items[size_t(n - 1)].a;
  int start = items[size_t(n - 1)].iCharPos;
  EXPECT_EQ(vx::IcuFromScript(digits.eScript), USCRIPT_ARABIC);
  Out o = Shape(*f, std::u16string_view(s).substr(size_t(start)), digits);
  ASSERT_EQ(o.hr, S_OK);
  // The 2 is the last character of the run. Looking at both ends makes the check independent of
  // the direction in which the digit glyphs are stored.
  EXPECT_EQ(o.glyphs.back() == f->GlyphForChar(0x0662) || o.glyphs.front() == f->GlyphForChar(0x0662), true);
}

TEST_F(TextShape, ScriptPropertiesTable) {
  const SCRIPT_PROPERTIES** props = nullptr;
  int n = 0;
  ASSERT_EQ(ScriptGetProperties(&props, &n), S_OK);
  // Every script number itemisation hands out has an entry.
  const std::u16string s = u"Label \u05D0\u05D1 \u0628\u0629 \u0E01\u0E02 \u65E5\u672C";
  for (const auto& it : Items(s)) {
    if (it.iCharPos == int(s.size())) break;
    ASSERT_LT(int(it.a.eScript), n);
    EXPECT_EQ(bool(props[it.a.eScript]->fComplex), vx::IsComplexScript(it.a.eScript));
  }
  struct Case {
    int icu;
    bool complex, wordBreaking;
    BYTE charSet;
  } cases[] = {
      {USCRIPT_LATIN, false, false, 0},   {USCRIPT_HEBREW, true, false, 177}, {USCRIPT_ARABIC, true, false, 178},
      {USCRIPT_THAI, true, true, 222},    {USCRIPT_HAN, false, false, 128},   {USCRIPT_CYRILLIC, false, false, 204},
  };
  for (const auto& c : cases) {
    // The table is indexed by script number, not by ICU code, hence the conversion first.
    const SCRIPT_PROPERTIES* p = props[vx::ScriptFromIcu(c.icu)];
    EXPECT_EQ(bool(p->fComplex), c.complex) << c.icu;
    EXPECT_EQ(bool(p->fNeedsWordBreaking), c.wordBreaking) << c.icu;
    EXPECT_EQ(p->bCharSet, c.charSet) << c.icu;
  }
  EXPECT_FALSE(props[0]->fComplex);
  int again = 0;
  // The table pointer may be null when only the count is wanted, but not both pointers.
  EXPECT_EQ(ScriptGetProperties(nullptr, &again), S_OK);
  EXPECT_EQ(again, n);
  EXPECT_EQ(ScriptGetProperties(nullptr, nullptr), E_INVALIDARG);
  // Any non-null value will do. It points at a local variable, so the call must only reset the
  // handle and not release what it points to.
  SCRIPT_CACHE cache = &again;
  EXPECT_EQ(ScriptFreeCache(&cache), S_OK);
  EXPECT_EQ(cache, nullptr);
}

// A value that comes back after some thousand other new values, as a street or city of an
// address list does, is still shaped: the merge does not shape it again.
TEST_F(TextShape, CacheKeepsAValueThatComesBackAfterThousandsOfOthers) {
  vx::ClearShapeCache();
  auto sans = vx::Font::Get(Desc(u"Liberation Sans", -100, 0));
  const SCRIPT_ANALYSIS sa = Items(u"Hello")[0].a;
  const auto street = vx::ShapeText(*sans, u"Szőke-Nagy u. 12/B", sa);
  size_t chars = 0;
  // Names take 8 to 11 characters, so passing 40000 characters takes 3738 of them.
  for (int i = 0; chars < 40000; ++i) {
    std::u16string name = u"Person ";
    for (char c : std::to_string(i)) name.push_back(char16_t(c));
    vx::ShapeText(*sans, name, sa);
    chars += name.size();
  }
  // Compares the returned pointers, not the glyphs: an equal run shaped anew would fail.
  EXPECT_EQ(vx::ShapeText(*sans, u"Szőke-Nagy u. 12/B", sa), street);
  vx::ClearShapeCache();
}

// A merge shapes new values on every record: the cache turns over, a text still in use keeps
// its run, and every text, old or new, in either font, shapes as it does alone.
TEST_F(TextShape, CacheTurnsOverAndAnswersEachTextAsAlone) {
  vx::ClearShapeCache();
  auto sans = vx::Font::Get(Desc(u"Liberation Sans", -100, 0));
  auto other = vx::Font::Get(Desc(u"DejaVu Sans", -100, 0));
  const SCRIPT_ANALYSIS sa = Items(u"Hello")[0].a;
  const auto kept = vx::ShapeText(*sans, u"Hello", sa);
  // Copies of the runs, so the values to compare with do not depend on the cache keeping the
  // originals.
  const vx::ShapedRun first = *vx::ShapeText(*sans, u"Record 1", sa);
  const vx::ShapedRun firstOther = *vx::ShapeText(*other, u"Record 1", sa);
  // If both fonts gave the same advances, the comparison after the loop could not notice a run
  // returned for the wrong font.
  ASSERT_NE(first.advances, firstOther.advances);
  // Far more characters than the cache holds.
  std::u16string text;
  // Comes to about 700000 characters in each test run. "Hello" is asked for every 1000 texts, at
  // most 12000 characters apart, which is what keeps it in use.
  for (int i = 2; i < 60000; ++i) {
    text = u"Record ";
    for (char c : std::to_string(i)) text.push_back(char16_t(c));
    ASSERT_EQ(vx::ShapeText(*sans, text, sa)->glyphs.size(), text.size());
    if (i % 1000 == 0) EXPECT_EQ(vx::ShapeText(*sans, u"Hello", sa), kept) << i;
  }
  for (const auto& [font, run] : {std::pair{sans, &first}, std::pair{other, &firstOther}}) {
    const auto again = vx::ShapeText(*font, u"Record 1", sa);
    EXPECT_EQ(again->glyphs, run->glyphs);
    EXPECT_EQ(again->advances, run->advances);
  }
  // text still holds "Record 59999" from the loop. Clearing the cache forces it to be shaped
  // afresh, and both results must agree.
  const vx::ShapedRun last = *vx::ShapeText(*sans, text, sa);
  vx::ClearShapeCache();
  const auto alone = vx::ShapeText(*sans, text, sa);
  EXPECT_EQ(alone->glyphs, last.glyphs);
  EXPECT_EQ(alone->advances, last.advances);
}
