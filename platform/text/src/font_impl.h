#pragma once
// Internal state of vx::Font shared by the font and shaping code.
#include "vx/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <mutex>
#include <set>

namespace vx {

struct FontImpl {
  ~FontImpl();
  LogFont desc;
  std::string path;
  std::u16string family, style, fullName;
  int faceIndex = 0;
  std::vector<BYTE> charsets;
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  double em = 0, scale = 0, scaleX = 1;
  bool vertical = false, symbol = false, fixed = false, cff = false;
  bool synthBold = false, synthItalic = false;
  int boldExtra = 0;  // device units added to each non-zero advance
  BYTE pitchAndFamily = 0;
  std::uint64_t id = 0;  // unique per opened font, keys the shaping cache
  TextMetric tm;
  OutlineTextMetric otm;
  std::set<unsigned> rotated;
  mutable std::mutex mutex;  // FreeType faces load one glyph at a time
};

}  // namespace vx
