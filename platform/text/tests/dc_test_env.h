/*
 * Lets a test draw through a device context onto a white in-memory image and then measure where
 * the ink landed. SetUp attaches a 400 by 300 image; the test selects a font, draws, and passes
 * img_ to InkOf. Clear whitens the image and keeps the font, while Attach starts over with no test
 * font selected.
 */
#pragma once
// An image device context with a font of the test fonts selected, and where its ink lands.
#include "text_test_env.h"

#include "vx/testing/testapp.h"
#include "vx/text/textdraw.h"

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>

namespace vxtest {

// Starts inverted, so the first inked pixel sets all four edges through min and max. Check Empty
// before using Width or Height.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive pixels
  bool Empty() const { return right < 0; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// Pixels that are not white.
inline Ink InkOf(const QImage& img) {
  Ink k;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
      k.left = std::min(k.left, x);
      k.right = std::max(k.right, x);
      k.top = std::min(k.top, y);
      k.bottom = std::max(k.bottom, y);
    }
  return k;
}

class DcTextTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    vx::EnsureTestApplication();
    vx::InstallTextLayer();
    Attach();
  }
  void TearDown() override {
    // font_ is declared after dc_ and so is destroyed first; the DC must let go of it here.
    if (old_) dc_.SelectObject(old_);
  }
  void Attach(int w = 400, int h = 300) {
    if (old_) dc_.SelectObject(old_);
    // Makes the next Select remember the font of the newly attached DC.
    old_ = nullptr;
    dc_.DeleteDC();
    img_ = QImage(w, h, QImage::Format_RGB32);
    img_.fill(Qt::white);
    ASSERT_TRUE(dc_.AttachImage(&img_, 96, 96));
    dc_.SetBkMode(TRANSPARENT);
  }
  void Clear() { img_.fill(Qt::white); }
  void Select(const LOGFONTW& lf) {
    auto font = std::make_unique<CFont>();
    ASSERT_TRUE(font->CreateFontIndirect(&lf));
    CFont* prev = dc_.SelectObject(font.get());
    // Only the first Select sees the DC's own font; later ones get back the fixture's previous
    // font, which the next line frees.
    if (!old_) old_ = prev;
    font_ = std::move(font);  // the one it replaces is no longer selected
  }
  void UseFont(std::u16string_view face, LONG height) { Select(Desc(face, height)); }
  int Draw(std::u16string_view s, RECT r, UINT format) { return dc_.DrawText(s.data(), int(s.size()), &r, format); }
  int Width(std::u16string_view s) { return int(dc_.GetTextExtent(s.data(), int(s.size())).cx); }
  void Out(int x, int y, std::u16string_view s) { dc_.TextOut(x, y, s.data(), int(s.size())); }

  QImage img_;
  CDC dc_;
  std::unique_ptr<CFont> font_;
  CFont* old_ = nullptr;
};

}  // namespace vxtest
