// DrawText formats beyond placement: tabs, ellipses, reading order; and what text output
// takes from the DC (raster operation, orientation).
#include "dc_test_env.h"

#include <cstring>
#include <string>

using vxtest::Desc;
using vxtest::InkOf;

namespace {

class TextDrawFormat : public vxtest::DcTextTest {
 protected:
  void SetUp() override {
    DcTextTest::SetUp();
    UseFont(u"Liberation Sans", -20);
    dc_.GetTextMetrics(&tm_);
  }
  int CalcWidth(std::u16string_view s, UINT format) {
    RECT r{10, 10, 10, 10};
    dc_.DrawText(s.data(), int(s.size()), &r, format | DT_CALCRECT);
    return int(r.right - r.left);
  }
  // What DT_MODIFYSTRING leaves in a buffer holding s, and whether the units after it stayed.
  std::u16string Modified(std::u16string_view s, int width, UINT format, bool* guardKept) {
    std::u16string buf(s);
    buf += u'\0';
    buf += u"GUARD";
    RECT r{0, 0, width, 100};
    dc_.DrawText(buf.data(), -1, &r, format | DT_MODIFYSTRING | DT_SINGLELINE);
    *guardKept = buf.substr(s.size() + 1) == u"GUARD";
    return std::u16string(buf.c_str());
  }
  TEXTMETRICW tm_;
};

}  // namespace

TEST_F(TextDrawFormat, TabsExpandToStopsOfAverageCharacters) {
  const int ave = int(tm_.tmAveCharWidth);
  const int b = Width(u"b");
  EXPECT_EQ(CalcWidth(u"a\tb", DT_SINGLELINE | DT_EXPANDTABS), 8 * ave + b);
  EXPECT_EQ(CalcWidth(u"\t\tb", DT_SINGLELINE | DT_EXPANDTABS), 16 * ave + b);
  // A piece that reaches a stop goes on to the next one.
  const std::u16string wide(size_t(8 * ave / Width(u"m") + 1), u'm');
  EXPECT_EQ(CalcWidth(wide + u"\tb", DT_SINGLELINE | DT_EXPANDTABS), 16 * ave + b);
  // Without the flag a tab takes no room.
  EXPECT_EQ(CalcWidth(u"a\tb", DT_SINGLELINE), Width(u"ab"));

  // The tab size sits where DT_CALCRECT would be: with DT_TABSTOP it is a size, and the text draws.
  RECT r{20, 20, 380, 80};
  const RECT before = r;
  const std::u16string s = u"a\tb";
  EXPECT_EQ(dc_.DrawText(s.data(), int(s.size()), &r, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8)),
            tm_.tmHeight);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  auto ink = InkOf(img_);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.right, 20 + 4 * ave);
  EXPECT_LE(ink.right, 20 + 4 * ave + b);
}

TEST_F(TextDrawFormat, EndEllipsisFitsAndModifiesWithinTheBuffer) {
  const std::u16string s = u"Shipping label for the warehouse";
  const int w = Width(u"Shipping label");
  bool guard = false;
  std::u16string shown = Modified(s, w, DT_END_ELLIPSIS, &guard);
  EXPECT_TRUE(guard);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_EQ(s.substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));
  EXPECT_LE(Width(shown), w);
  EXPECT_GT(Width(shown + u"x"), w - Width(u"mm"));  // as much as fits is kept
  // Text that fits stays, and so does the buffer.
  EXPECT_EQ(Modified(u"Label", w, DT_END_ELLIPSIS, &guard), u"Label");
  // Without DT_MODIFYSTRING nothing is written.
  std::u16string keep = s;
  RECT r{0, 0, w, 100};
  dc_.DrawText(keep.data(), int(keep.size()), &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(keep, s);
  // A very short buffer is never written past, even when the ellipsis would not fit in it.
  std::u16string tiny = u"WWWW";
  tiny += u"Z";
  RECT narrow{0, 0, Width(u"W") + 1, 100};
  dc_.DrawText(tiny.data(), 4, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(tiny[4], u'Z');
  // The calculated rectangle is that of the shortened text.
  EXPECT_LE(CalcWidth(s, DT_SINGLELINE | DT_END_ELLIPSIS), CalcWidth(s, DT_SINGLELINE));
  RECT calc{0, 0, w, 0};
  dc_.DrawText(s.data(), int(s.size()), &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(calc.right, w);
}

TEST_F(TextDrawFormat, PathEllipsisKeepsTheFileName) {
  struct Case {
    const char16_t* path;
    const char16_t* tail;
  } cases[] = {
      {u"/home/user/documents/labels/address.lbx", u"/address.lbx"},
      {u"C:\\Users\\someone\\Documents\\Labels\\shipping.lbx", u"\\shipping.lbx"},
  };
  for (const auto& c : cases) {
    const std::u16string p = c.path, tail = c.tail;
    const int w = Width(p) * 2 / 3;
    bool guard = false;
    std::u16string shown = Modified(p, w, DT_PATH_ELLIPSIS, &guard);
    EXPECT_TRUE(guard);
    ASSERT_GT(shown.size(), tail.size() + 3);
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
    EXPECT_EQ(shown.substr(shown.size() - tail.size() - 3, 3), u"...");
    EXPECT_EQ(shown.substr(0, 3), p.substr(0, 3));
    EXPECT_LE(Width(shown), w);
  }
  // No separator: the end goes.
  bool guard = false;
  std::u16string shown = Modified(u"averyveryverylongname", Width(u"averyvery"), DT_PATH_ELLIPSIS, &guard);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_EQ(shown.substr(0, 5), u"avery");
}

TEST_F(TextDrawFormat, WrappedTextEndsWithTheEllipsisWhereTheRectangleEnds) {
  const std::u16string s = u"one two three four five six seven eight nine ten eleven twelve";
  const int w = Width(u"one two three");
  const int h = int(tm_.tmHeight);
  RECT r{20, 20, 20 + w, 20 + 2 * h + h / 2};  // room for two whole lines
  Draw(s, r, DT_WORDBREAK | DT_NOCLIP);
  const auto all = InkOf(img_);
  EXPECT_GT(all.bottom, 20 + 3 * h);  // unclipped, every line shows
  Clear();
  Draw(s, r, DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
  const auto cut = InkOf(img_);
  ASSERT_FALSE(cut.Empty());
  EXPECT_LT(cut.bottom, 20 + 2 * h);
  EXPECT_LE(cut.right, 20 + w);
  // A word wider than the line: cut with an ellipsis under DT_WORD_ELLIPSIS.
  Clear();
  const std::u16string word = u"Abcdefghijklmnopqrstuvwxyz";
  RECT n{20, 20, 20 + Width(word) / 2, 200};
  Draw(word, n, DT_WORDBREAK | DT_NOCLIP);
  EXPECT_GT(InkOf(img_).right, n.right);
  Clear();
  Draw(word, n, DT_WORDBREAK | DT_NOCLIP | DT_WORD_ELLIPSIS);
  EXPECT_LE(InkOf(img_).right, n.right);
}

TEST_F(TextDrawFormat, RtlReadingOrdersTheLineFromTheRight) {
  // Latin then alef: read from the right the alef comes first, on the left.
  RECT r{20, 20, 380, 80};
  Draw(u"b\u05D0", r, DT_SINGLELINE | DT_NOCLIP | DT_RTLREADING);
  const QImage rtl = img_.copy();
  Clear();
  Draw(u"\u05D0b", r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_TRUE(rtl == img_);
  Clear();
  Draw(u"b\u05D0", r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_FALSE(rtl == img_);
  EXPECT_EQ(CalcWidth(u"b\u05D0", DT_SINGLELINE | DT_RTLREADING), CalcWidth(u"b\u05D0", DT_SINGLELINE));
}

TEST_F(TextDrawFormat, TextIgnoresTheRasterOperation) {
  // Raster operations are for pens and brushes: text under XOR draws as under copy, and
  // drawing it twice does not take it away.
  Out(30, 30, u"Label 42");
  const QImage copy = img_.copy();
  const auto ink = InkOf(copy);
  for (int rop : {R2_XORPEN, R2_NOT}) {
    Clear();
    dc_.SetROP2(rop);
    Out(30, 30, u"Label 42");
    EXPECT_TRUE(img_ == copy) << rop;
    Out(30, 30, u"Label 42");
    const auto twice = InkOf(img_);
    EXPECT_EQ(twice.left, ink.left);
    EXPECT_EQ(twice.right, ink.right);
    EXPECT_EQ(twice.Height(), ink.Height());
  }
  dc_.SetROP2(R2_COPYPEN);
}

TEST_F(TextDrawFormat, OrientationFollowsTheEscapement) {
  Out(100, 150, u"Label");
  const QImage plain = img_.copy();
  Clear();
  LOGFONTW lf = Desc(u"Liberation Sans", -20);
  lf.lfOrientation = 900;
  Select(lf);
  Out(100, 150, u"Label");
  EXPECT_TRUE(img_ == plain);
  Clear();
  lf.lfEscapement = 900;
  lf.lfOrientation = 0;
  Select(lf);
  Out(100, 150, u"Label");
  const auto k = InkOf(img_);
  EXPECT_GT(k.Height(), 2 * k.Width());
}
