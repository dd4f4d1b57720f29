// Which digits the items of a text take under the classic digit-substitution settings.
#include "text_test_env.h"

#include "vx/text/shape.h"

#include <unicode/uscript.h>

#include <algorithm>
#include <string>
#include <vector>

using vxtest::Desc;

namespace {

// Reads digit forms back from glyph indices. These are comparable only within one font, so shaping
// and lookup both go through font_.
class TextDigits : public vxtest::TextTest {
 protected:
  // The glyphs of a text shaped item by item, after substitution recorded for a locale.
  std::vector<WORD> Glyphs(std::u16string_view s, LCID locale, int mode, bool rtl = false, bool numContext = false) {
    SCRIPT_DIGITSUBSTITUTE sds;
    EXPECT_EQ(ScriptRecordDigitSubstitution(locale, &sds), S_OK);
    // A mode of zero or more replaces the recorded one but leaves the recorded national language
    // in place, which is how a national mode still knows whose digits to use. Zero is itself a
    // mode, so "as recorded" has to be negative.
    if (mode >= 0) sds.DigitSubstitute = DWORD(mode);
    SCRIPT_CONTROL sc{};
    SCRIPT_STATE ss{};
    EXPECT_EQ(ScriptApplyDigitSubstitution(&sds, &sc, &ss), S_OK);
    // Set after ScriptApplyDigitSubstitution, which writes to the same structure. Level 1 makes
    // the paragraph right to left.
    ss.uBidiLevel = rtl ? 1 : 0;
    ss.fArabicNumContext = numContext;
    // One entry more than there are characters: at worst each character is an item, and a closing
    // entry follows the last item.
    std::vector<SCRIPT_ITEM> items(s.size() + 1);
    int n = 0;
    EXPECT_EQ(ScriptItemize(s.data(), int(s.size()), int(items.size()), &sc, &ss, items.data(), &n), S_OK);
    std::vector<WORD> out;
    for (int i = 0; i < n; ++i) {
      // An item ends where the next one starts. For the last item the closing entry gives the end
      // of the text, so i + 1 stays valid.
      const int from = items[size_t(i)].iCharPos, to = items[size_t(i) + 1].iCharPos;
      auto run = vx::ShapeText(*font_, s.substr(size_t(from), size_t(to - from)), items[size_t(i)].a);
      out.insert(out.end(), run->glyphs.begin(), run->glyphs.end());
    }
    return out;
  }
  // Which form of the digit two the text shows: '2', U+0662 or U+06F2.
  char16_t Two(const std::vector<WORD>& g) {
    // The first form found wins, so a text should contain a single two. Zero means that none of
    // the three glyphs came out, and it matches no expected value.
    for (char16_t c : {u'2', u'\u0662', u'\u06F2'})
      if (std::find(g.begin(), g.end(), WORD(font_->GlyphForChar(c))) != g.end()) return c;
    return 0;
  }
  void SetUp() override {
    TextTest::SetUp();
    font_ = vx::Font::Get(Desc(u"DejaVu Sans", -100));
  }
  std::shared_ptr<const vx::Font> font_;
};

constexpr LCID kArabic = 0x0401, kFarsi = 0x0429, kHungarian = 0x040E;
constexpr int kRecorded = -1;

}  // namespace

TEST_F(TextDigits, NativeDigitsByLocaleAndContext) {
  // The cases pair a text and locale with either the recorded mode or a forced one. With the
  // contextual mode the letters before the digits decide; with nothing before them numContext
  // does, as the two cases starting with the digits show.
  struct Case {
    const char16_t* text;
    LCID locale;
    int mode;
    bool rtl, numContext;
    char16_t two;
  } cases[] = {
      {u"\u0628 12", kArabic, kRecorded, false, false, u'\u0662'},  // after Arabic letters
      {u"\u0628 12", kFarsi, kRecorded, false, false, u'\u06F2'},   // Persian shapes
      {u"\u0628 12", kFarsi, kRecorded, true, false, u'\u06F2'},
      {u"ab 12", kArabic, kRecorded, false, false, u'2'},           // after Latin letters
      {u"ab 12 \u0628", kFarsi, kRecorded, true, false, u'2'},
      {u"12 \u0628", kArabic, kRecorded, true, false, u'2'},        // nothing before them
      {u"12 \u0628", kArabic, kRecorded, true, true, u'\u0662'},    // ... in an Arabic context
      {u"ab 12", kFarsi, SCRIPT_DIGITSUBSTITUTE_NATIONAL, false, false, u'\u06F2'},
      {u"ab 12", kArabic, SCRIPT_DIGITSUBSTITUTE_TRADITIONAL, false, false, u'\u0662'},
      {u"\u0628 12", kArabic, SCRIPT_DIGITSUBSTITUTE_NONE, false, false, u'2'},
      {u"\u0628 12", kHungarian, kRecorded, false, false, u'2'},    // no substitution there
      {u"ab 12", kHungarian, SCRIPT_DIGITSUBSTITUTE_NATIONAL, false, false, u'2'},  // no native digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.locale << " mode " << c.mode << " rtl " << c.rtl);
    // Compared as int so that a failure prints code point numbers.
    EXPECT_EQ(int(Two(Glyphs(c.text, c.locale, c.mode, c.rtl, c.numContext))), int(c.two));
  }
}

TEST_F(TextDigits, ItemsCarryTheirDigitForms) {
  SCRIPT_DIGITSUBSTITUTE sds;
  ASSERT_EQ(ScriptRecordDigitSubstitution(kFarsi, &sds), S_OK);
  EXPECT_EQ(sds.DigitSubstitute, SCRIPT_DIGITSUBSTITUTE_CONTEXT);
  // The primary language is the low ten bits of the locale: 0x0429 & 0x3FF is 0x29.
  EXPECT_EQ(sds.NationalDigitLanguage, 0x29u);
  SCRIPT_CONTROL sc{};
  SCRIPT_STATE ss{};
  ScriptApplyDigitSubstitution(&sds, &sc, &ss);
  EXPECT_TRUE(ss.fDigitSubstitute);
  EXPECT_TRUE(sc.fContextDigits);
  EXPECT_EQ(sc.uDefaultLanguage, 0x29u);
  // Two groups of digits in one text: 34 follows Arabic letters and 56 follows Latin ones, so
  // context must substitute the first and leave the second.
  const std::u16string s = u"\u0628\u0628 34 ab 56";
  std::vector<SCRIPT_ITEM> items(s.size() + 1);
  int n = 0;
  ASSERT_EQ(ScriptItemize(s.data(), int(s.size()), int(items.size()), &sc, &ss, items.data(), &n), S_OK);
  int persian = 0;
  for (int i = 0; i < n; ++i) {
    const auto& a = items[size_t(i)].a;
    const bool digits = s.substr(size_t(items[size_t(i)].iCharPos), size_t(items[size_t(i) + 1].iCharPos - items[size_t(i)].iCharPos))
                            .find_first_of(u"0123456789") != std::u16string::npos;
    // The flag belongs to the item, so it must not appear on items made of letters or spaces
    // alone.
    if (a.s.fDigitSubstitute) {
      EXPECT_TRUE(digits);
      EXPECT_EQ(a.s.fEngineReserved, vx::kDigitsPersian);
      ++persian;
    }
  }
  EXPECT_EQ(persian, 1) << "the digits after Latin letters stay European";
  // The same text shaped with Arabic-Indic and with Persian digits: two cached runs.
  SCRIPT_ANALYSIS a{};
  // The analysis is filled in by hand, without the itemizer, so that the two calls differ in the
  // digit form alone. A cache key that left out fEngineReserved would return the first run again.
  a.eScript = vx::ScriptFromIcu(USCRIPT_ARABIC);
  a.s.fDigitSubstitute = 1;
  a.s.fEngineReserved = vx::kDigitsArabicIndic;
  auto arabic = vx::ShapeText(*font_, u"45", a);
  a.s.fEngineReserved = vx::kDigitsPersian;
  auto farsi = vx::ShapeText(*font_, u"45", a);
  EXPECT_EQ(arabic->glyphs[0], font_->GlyphForChar(0x0664));
  EXPECT_EQ(farsi->glyphs[0], font_->GlyphForChar(0x06F4));
  // Four is drawn differently in the two sets, so equal glyphs would mean that the form was
  // ignored.
  EXPECT_NE(arabic->glyphs[0], farsi->glyphs[0]);
}
