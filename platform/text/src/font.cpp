#include "vx/font.h"

#include "font_impl.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <unicode/uchar.h>
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace vx {

namespace {

std::recursive_mutex g_mutex;           // guards the cache, fontconfig config and the FreeType library
FT_Library g_ft = nullptr;
FcConfig* g_config = nullptr;  // owned reference; null = fontconfig's current one
std::map<std::string, std::shared_ptr<const Font>> g_fonts;

FT_Library Library() {
  if (!g_ft) FT_Init_FreeType(&g_ft);
  return g_ft;
}

FcConfig* Config() {
  if (!g_config) {
    FcInit();
    g_config = FcConfigReference(nullptr);
  }
  return g_config;
}

std::string Utf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16(const char* s) {
  std::u16string out;
  if (!s) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    char32_t c = *p;
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    c = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++p;
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

std::u16string FaceOf(const LogFont& lf) {
  size_t n = 0;
  while (n < 32 && lf.lfFaceName[n]) ++n;
  return std::u16string(lf.lfFaceName, n);
}

LONG Round(double v) { return LONG(std::lround(v)); }

struct CharSetRule {
  BYTE set;
  const char* lang;        // language fontconfig must report, or null
  char32_t chars[4];       // characters the font must have, 0 = unused
  const char16_t* script;  // enumeration's script name
};
const CharSetRule kCharSets[] = {
    {ANSI_CHARSET, nullptr, {0xE9, 0xFC, 0xDF, 0xC5}, u"Western"},
    {EASTEUROPE_CHARSET, nullptr, {0x151, 0x171, 0x10D, 0x142}, u"Central European"},
    {RUSSIAN_CHARSET, nullptr, {0x416, 0x44F, 0x401, 0}, u"Cyrillic"},
    {GREEK_CHARSET, nullptr, {0x3B1, 0x3A9, 0x386, 0}, u"Greek"},
    {TURKISH_CHARSET, nullptr, {0x11F, 0x15F, 0x130, 0x131}, u"Turkish"},
    {BALTIC_CHARSET, nullptr, {0x117, 0x173, 0x12F, 0x101}, u"Baltic"},
    {VIETNAMESE_CHARSET, nullptr, {0x1A1, 0x1B0, 0x1EA1, 0x20AB}, u"Vietnamese"},
    {HEBREW_CHARSET, "he", {0x5D0, 0x5EA, 0, 0}, u"Hebrew"},
    {ARABIC_CHARSET, "ar", {0x627, 0x644, 0, 0}, u"Arabic"},
    {THAI_CHARSET, "th", {0xE01, 0xE2E, 0, 0}, u"Thai"},
    {SHIFTJIS_CHARSET, "ja", {0x3042, 0x30A2, 0x65E5, 0}, u"Japanese"},
    {GB2312_CHARSET, "zh-cn", {0x4E2D, 0x6C49, 0, 0}, u"CHINESE_GB2312"},
    {HANGUL_CHARSET, "ko", {0xAC00, 0xD55C, 0, 0}, u"Hangul"},
    {CHINESEBIG5_CHARSET, "zh-tw", {0x4E2D, 0x6F22, 0, 0}, u"CHINESE_BIG5"},
};

std::vector<BYTE> CharSetsOfPattern(FcPattern* p) {
  FcBool symbol = FcFalse;
  if (FcPatternGetBool(p, "symbol", 0, &symbol) == FcResultMatch && symbol)
    return {SYMBOL_CHARSET};
  FcCharSet* cs = nullptr;
  FcLangSet* ls = nullptr;
  FcPatternGetCharSet(p, FC_CHARSET, 0, &cs);
  FcPatternGetLangSet(p, FC_LANG, 0, &ls);
  std::vector<BYTE> out;
  for (const auto& r : kCharSets) {
    bool ok = cs != nullptr;
    for (char32_t c : r.chars)
      if (c && ok && !FcCharSetHasChar(cs, c)) ok = false;
    if (ok && r.lang) ok = ls && FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>(r.lang)) == FcLangEqual;
    if (ok) out.push_back(r.set);
  }
  return out;
}

const char16_t* ScriptName(BYTE set) {
  if (set == SYMBOL_CHARSET) return u"Symbol";
  for (const auto& r : kCharSets)
    if (r.set == set) return r.script;
  return u"";
}

void CopyW(WCHAR* dst, size_t cap, std::u16string_view s) {
  size_t n = std::min(s.size(), cap - 1);
  std::copy_n(s.data(), n, dst);
  std::fill(dst + n, dst + cap, u'\0');
}

std::string CacheKey(const LogFont& lf) {
  LogFont k = lf;
  bool end = false;
  for (auto& c : k.lfFaceName) {
    if (end) c = 0;
    else if (!c) end = true;
  }
  k.lfFaceName[31] = 0;
  return std::string(reinterpret_cast<const char*>(&k), sizeof k);
}

// Matches a description against the installed fonts; returns file, index and family.
bool MatchLocked(const LogFont& lf, std::string& file, int& index, std::u16string& family,
                 std::vector<BYTE>& sets) {
  std::u16string face = FaceOf(lf);
  if (!face.empty() && face[0] == u'@') face.erase(0, 1);
  FcPattern* pat = FcPatternCreate();
  if (!face.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(Utf8(face).c_str()));
  int weight = lf.lfWeight <= 0 ? 400 : std::min<int>(lf.lfWeight, 1000);
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  for (const auto& r : kCharSets)
    if (r.set == lf.lfCharSet && r.lang && face.empty())
      FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(r.lang));
  FcConfigSubstitute(Config(), pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(Config(), pat, &res);
  FcPatternDestroy(pat);
  if (!m) return false;
  FcChar8* f = nullptr;
  FcChar8* fam = nullptr;
  bool ok = FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch;
  if (ok) {
    file = reinterpret_cast<const char*>(f);
    if (FcPatternGetInteger(m, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch)
      family = Utf16(reinterpret_cast<const char*>(fam));
    sets = CharSetsOfPattern(m);
  }
  FcPatternDestroy(m);
  return ok;
}

BYTE PitchAndFamily(FT_Face face, const TT_OS2* os2, const TT_Postscript* post) {
  bool fixed = (post && post->isFixedPitch) || (os2 && os2->panose[3] == 9) || FT_IS_FIXED_WIDTH(face);
  BYTE family = FF_DONTCARE;
  if (fixed) {
    family = FF_MODERN;
  } else if (os2) {
    switch (os2->sFamilyClass >> 8) {
      case 1: case 2: case 3: case 4: case 5: case 7: family = FF_ROMAN; break;
      case 8: family = FF_SWISS; break;
      case 10: family = FF_SCRIPT; break;
      case 9: case 12: family = FF_DECORATIVE; break;
      default:
        switch (os2->panose[0]) {
          case 2: family = (os2->panose[1] >= 11 && os2->panose[1] <= 13) ? FF_SWISS : FF_ROMAN; break;
          case 3: family = FF_SCRIPT; break;
          case 4: case 5: family = FF_DECORATIVE; break;
          default: break;
        }
    }
  }
  return BYTE(family | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
}

}  // namespace

void SetFaceName(LogFont& lf, std::u16string_view face) { CopyW(lf.lfFaceName, 32, face); }

FontImpl::~FontImpl() {
  if (hb) hb_font_destroy(hb);
  if (face) {
    std::lock_guard lock(g_mutex);
    FT_Done_Face(face);
  }
}

std::shared_ptr<const Font> Font::Get(const LogFont& lfIn) {
  std::lock_guard lock(g_mutex);
  std::string key = CacheKey(lfIn);
  if (auto it = g_fonts.find(key); it != g_fonts.end()) return it->second;

  auto impl = std::make_unique<FontImpl>();
  impl->desc = lfIn;
  impl->desc.lfFaceName[31] = 0;
  std::u16string face = FaceOf(impl->desc);
  impl->vertical = !face.empty() && face[0] == u'@';
  int index = 0;
  if (!MatchLocked(impl->desc, impl->path, index, impl->family, impl->charsets)) return nullptr;
  if (FT_New_Face(Library(), impl->path.c_str(), index, &impl->face) != 0) return nullptr;
  FT_Face f = impl->face;
  impl->symbol = false;
  for (int i = 0; i < f->num_charmaps; ++i)
    if (f->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) impl->symbol = true;
  if (impl->symbol) impl->charsets = {SYMBOL_CHARSET};
  if (!FT_IS_SFNT(f) || f->units_per_EM == 0) return nullptr;
  impl->cff = !FT_IS_TRICKY(f) && FT_Get_Sfnt_Table(f, FT_SFNT_OS2) != nullptr &&
              std::strcmp(FT_Get_Font_Format(f), "CFF") == 0;

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  const double upem = f->units_per_EM;
  double winAsc = os2 && (os2->usWinAscent + os2->usWinDescent) ? os2->usWinAscent : (hhea ? hhea->Ascender : f->ascender);
  double winDesc = os2 && (os2->usWinAscent + os2->usWinDescent) ? os2->usWinDescent : (hhea ? -hhea->Descender : -f->descender);
  double cell = winAsc + winDesc;
  if (cell <= 0) cell = upem;
  LONG h = impl->desc.lfHeight;
  if (h < 0) impl->em = -double(h);
  else impl->em = (h == 0 ? 120.0 : double(h)) * upem / cell;
  impl->em = std::min(impl->em, 1.0e6);
  const double s = impl->em / upem;
  impl->scale = s;
  double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
  impl->scaleX = 1.0;
  if (impl->desc.lfWidth != 0) impl->scaleX = std::min(std::abs(double(impl->desc.lfWidth)) / (avgUnits * s), 1000.0);
  const double sx = s * impl->scaleX;

  TextMetric& tm = impl->tm;
  tm.tmAscent = Round(winAsc * s);
  tm.tmDescent = Round(winDesc * s);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Round(impl->em));
  if (hhea) {
    double gap = hhea->Line_Gap - ((winAsc + winDesc) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = std::max<LONG>(0, Round(gap * s));
  }
  tm.tmAveCharWidth = impl->desc.lfWidth != 0 ? std::abs(impl->desc.lfWidth) : Round(avgUnits * s);
  tm.tmMaxCharWidth = Round((hhea ? hhea->advance_Width_Max : f->max_advance_width) * sx);
  tm.tmWeight = os2 ? os2->usWeightClass : (impl->desc.lfWeight ? impl->desc.lfWeight : 400);
  tm.tmFirstChar = os2 ? os2->usFirstCharIndex : 0x20;
  tm.tmLastChar = os2 ? os2->usLastCharIndex : 0xFFFF;
  tm.tmDefaultChar = os2 && os2->version >= 2 && os2->usDefaultChar ? os2->usDefaultChar : 0x1F;
  tm.tmBreakChar = os2 && os2->version >= 2 && os2->usBreakChar ? os2->usBreakChar : 0x20;
  tm.tmItalic = impl->desc.lfItalic ? 255 : 0;
  tm.tmUnderlined = impl->desc.lfUnderline ? 255 : 0;
  tm.tmStruckOut = impl->desc.lfStrikeOut ? 255 : 0;
  BYTE pf = PitchAndFamily(f, os2, post);
  impl->fixed = (pf & 3) == FIXED_PITCH;
  impl->pitchAndFamily = pf;
  tm.tmPitchAndFamily = BYTE((pf & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE | (impl->fixed ? 0 : TMPF_FIXED_PITCH));
  BYTE want = impl->desc.lfCharSet;
  const auto& sets = impl->charsets;
  if (std::find(sets.begin(), sets.end(), want) != sets.end()) tm.tmCharSet = want;
  else tm.tmCharSet = sets.empty() ? ANSI_CHARSET : sets.front();

  OutlineTextMetric& otm = impl->otm;
  otm.otmTextMetrics = tm;
  otm.otmEMSquare = f->units_per_EM;
  if (os2) {
    std::copy_n(os2->panose, 10, otm.otmPanoseNumber);
    otm.otmfsSelection = os2->fsSelection;
    otm.otmfsType = os2->fsType;
    otm.otmAscent = Round(os2->sTypoAscender * s);
    otm.otmDescent = Round(os2->sTypoDescender * s);
    otm.otmLineGap = UINT(std::max<LONG>(0, Round(os2->sTypoLineGap * s)));
    if (os2->version >= 2) {
      otm.otmsCapEmHeight = UINT(std::max<LONG>(0, Round(os2->sCapHeight * s)));
      otm.otmsXHeight = UINT(std::max<LONG>(0, Round(os2->sxHeight * s)));
    }
    otm.otmsStrikeoutSize = UINT(std::max<LONG>(0, Round(os2->yStrikeoutSize * s)));
    otm.otmsStrikeoutPosition = Round(os2->yStrikeoutPosition * s);
  }
  otm.otmrcFontBox = {Round(f->bbox.xMin * sx), Round(f->bbox.yMax * s), Round(f->bbox.xMax * sx), Round(f->bbox.yMin * s)};
  if (hhea) {
    otm.otmMacAscent = Round(hhea->Ascender * s);
    otm.otmMacDescent = Round(hhea->Descender * s);
    otm.otmMacLineGap = UINT(std::max<LONG>(0, Round(hhea->Line_Gap * s)));
  }
  if (post) {
    otm.otmItalicAngle = int(std::lround(post->italicAngle / 65536.0 * 10));
    otm.otmsUnderscoreSize = Round(post->underlineThickness * s);
    otm.otmsUnderscorePosition = Round(post->underlinePosition * s);
  }
  if (impl->desc.lfItalic) {
    otm.otmsCharSlopeRise = 100;
    otm.otmsCharSlopeRun = 20;  // synthesised slant for faces without an italic
  }

  hb_blob_t* blob = hb_blob_create_from_file(impl->path.c_str());
  hb_face_t* hface = hb_face_create(blob, unsigned(index));
  hb_blob_destroy(blob);
  impl->hb = hb_font_create(hface);
  hb_ot_font_set_funcs(impl->hb);
  hb_font_set_scale(impl->hb, int(std::lround(impl->em * impl->scaleX * 64)), int(std::lround(impl->em * 64)));
  if (impl->vertical) {
    // Upright glyphs of a vertical face: what the cmap gives for upright characters, and what
    // the vertical-forms substitution can produce.
    FT_UInt gi = 0;
    for (FT_ULong c = FT_Get_First_Char(f, &gi); gi != 0; c = FT_Get_Next_Char(f, c, &gi)) {
      int vo = u_getIntPropertyValue(UChar32(c), UCHAR_VERTICAL_ORIENTATION);
      if (vo == U_VO_UPRIGHT || vo == U_VO_TRANSFORMED_UPRIGHT || vo == U_VO_TRANSFORMED_ROTATED)
        impl->rotated.insert(gi);
    }
    hb_tag_t feats[] = {HB_TAG('v', 'e', 'r', 't'), HB_TAG('v', 'r', 't', '2'), HB_TAG_NONE};
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(hface, HB_OT_TAG_GSUB, nullptr, nullptr, feats, lookups);
    hb_set_t* out = hb_set_create();
    for (hb_codepoint_t l = HB_SET_VALUE_INVALID; hb_set_next(lookups, &l);)
      hb_ot_layout_lookup_collect_glyphs(hface, HB_OT_TAG_GSUB, l, nullptr, nullptr, nullptr, out);
    for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(out, &g);) impl->rotated.insert(g);
    hb_set_destroy(out);
    hb_set_destroy(lookups);
  }
  hb_face_destroy(hface);

  static std::uint64_t nextId = 0;
  impl->id = ++nextId;
  std::shared_ptr<const Font> font(new Font(std::move(impl)));
  if (g_fonts.size() >= 512) g_fonts.clear();  // fitting passes try many sizes; keep it bounded
  g_fonts.emplace(std::move(key), font);
  return font;
}

Font::Font(std::unique_ptr<FontImpl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

const LogFont& Font::Desc() const { return impl_->desc; }
std::u16string Font::FaceName() const { return (impl_->vertical ? u"@" : u"") + impl_->family; }
std::string Font::FilePath() const { return impl_->path; }
bool Font::IsVertical() const { return impl_->vertical; }
bool Font::IsSymbol() const { return impl_->symbol; }
bool Font::IsFixedPitch() const { return impl_->fixed; }
bool Font::IsCff() const { return impl_->cff; }
double Font::EmSize() const { return impl_->em; }
double Font::ScaleX() const { return impl_->scaleX; }
const TextMetric& Font::GetTextMetrics() const { return impl_->tm; }
const OutlineTextMetric& Font::GetOutlineTextMetrics() const { return impl_->otm; }

UINT Font::GlyphForChar(char32_t c) const {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(impl_->hb, c, &g)) {
    // Symbol fonts map their characters into the private-use block.
    if (!(impl_->symbol && c < 0x100 && hb_font_get_nominal_glyph(impl_->hb, 0xF000 + c, &g))) return 0;
  }
  return g;
}

bool Font::IsRotatedGlyph(UINT glyph) const { return impl_->vertical && impl_->rotated.count(glyph) != 0; }

int Font::GlyphAdvance(UINT glyph) const {
  if (IsRotatedGlyph(glyph)) return impl_->tm.tmHeight;
  return int(std::lround(hb_font_get_glyph_h_advance(impl_->hb, glyph) / 64.0));
}

namespace {

struct OutlineBuilder {
  GlyphOutline* out;
  double sx, sy;
  bool rotate;
  double shiftX, shiftY;
  FixedPoint last{};

  FixedPoint Map(const FT_Vector* v) const {
    double x = v->x * sx, y = v->y * sy;
    if (rotate) {
      double nx = y + shiftX, ny = -x + shiftY;
      x = nx;
      y = ny;
    }
    return {std::int32_t(std::clamp(std::llround(x * 65536.0), -0x7FFFFFFFLL, 0x7FFFFFFFLL)),
            std::int32_t(std::clamp(std::llround(y * 65536.0), -0x7FFFFFFFLL, 0x7FFFFFFFLL))};
  }
  void Add(WORD type, FixedPoint p) {
    if (out->empty()) out->push_back({});
    auto& curves = out->back().curves;
    if (type != TT_PRIM_LINE || curves.empty() || curves.back().wType != TT_PRIM_LINE) curves.push_back({type, {}});
    curves.back().points.push_back(p);
  }
};

int MoveTo(const FT_Vector* to, void* u) {
  auto* b = static_cast<OutlineBuilder*>(u);
  b->out->push_back({b->Map(to), {}});
  b->last = b->out->back().start;
  return 0;
}
int LineTo(const FT_Vector* to, void* u) {
  auto* b = static_cast<OutlineBuilder*>(u);
  b->last = b->Map(to);
  b->Add(TT_PRIM_LINE, b->last);
  return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* b = static_cast<OutlineBuilder*>(u);
  FixedPoint pc = b->Map(c), pt = b->Map(to);
  b->out->back().curves.push_back({TT_PRIM_QSPLINE, {pc, pt}});
  b->last = pt;
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  // The native form has no cubic segments: flatten into lines.
  auto* b = static_cast<OutlineBuilder*>(u);
  FixedPoint p0 = b->last, p1 = b->Map(c1), p2 = b->Map(c2), p3 = b->Map(to);
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    double t = double(i) / kSteps, m = 1 - t;
    double x = m * m * m * p0.x + 3 * m * m * t * p1.x + 3 * m * t * t * p2.x + t * t * t * p3.x;
    double y = m * m * m * p0.y + 3 * m * m * t * p1.y + 3 * m * t * t * p2.y + t * t * t * p3.y;
    b->Add(TT_PRIM_LINE, i == kSteps ? p3 : FixedPoint{std::int32_t(std::lround(x)), std::int32_t(std::lround(y))});
  }
  b->last = p3;
  return 0;
}

}  // namespace

bool Font::GetGlyphOutline(UINT glyph, GlyphMetrics& gm, GlyphOutline* outline) const {
  gm = {};
  if (outline) outline->clear();
  FontImpl& im = *impl_;
  std::lock_guard lock(im.mutex);
  if (glyph >= UINT(im.face->num_glyphs)) return false;
  if (FT_Load_Glyph(im.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = im.face->glyph;
  const bool rot = IsRotatedGlyph(glyph);
  const double sx = im.scale * im.scaleX, sy = im.scale;
  const int adv = GlyphAdvance(glyph);
  // A turned glyph: its em box stands on the baseline, centred between ascent and descent.
  const double shiftX = im.tm.tmDescent;
  const double shiftY = (im.tm.tmAscent - im.tm.tmDescent) / 2.0 + hb_font_get_glyph_h_advance(im.hb, glyph) / 128.0;
  gm.gmCellIncX = SHORT(std::clamp(adv, -32768, 32767));
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return true;
  FT_BBox bb;
  FT_Outline_Get_BBox(&slot->outline, &bb);
  double x0 = bb.xMin * sx, x1 = bb.xMax * sx, y0 = bb.yMin * sy, y1 = bb.yMax * sy;
  if (rot) {
    double nx0 = y0 + shiftX, nx1 = y1 + shiftX, ny0 = -x1 + shiftY, ny1 = -x0 + shiftY;
    x0 = nx0; x1 = nx1; y0 = ny0; y1 = ny1;
  }
  LONG l = LONG(std::floor(x0)), r = LONG(std::ceil(x1)), b = LONG(std::floor(y0)), t = LONG(std::ceil(y1));
  gm.gmBlackBoxX = UINT(std::max<LONG>(1, r - l));
  gm.gmBlackBoxY = UINT(std::max<LONG>(1, t - b));
  gm.gmptGlyphOrigin = {l, t};
  if (outline) {
    OutlineBuilder ob{outline, sx, sy, rot, shiftX, shiftY};
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &ob) != 0) return false;
  }
  return true;
}

DWORD Font::GetGlyphOutline(UINT code, UINT format, GlyphMetrics* gm, DWORD bufSize, void* buf) const {
  UINT glyph = (format & GGO_GLYPH_INDEX) ? code : GlyphForChar(char32_t(code));
  GlyphMetrics m;
  GlyphOutline outline;
  const UINT kind = format & 0x7F;
  if (kind != GGO_METRICS && kind != GGO_NATIVE) return GDI_ERROR;
  if (!GetGlyphOutline(glyph, m, kind == GGO_NATIVE ? &outline : nullptr)) return GDI_ERROR;
  if (gm) *gm = m;
  if (kind == GGO_METRICS) return 1;
  std::vector<BYTE> bytes = EncodeNativeOutline(outline);
  if (!buf || bufSize == 0) return DWORD(bytes.size());
  if (bufSize < bytes.size()) return GDI_ERROR;
  std::memcpy(buf, bytes.data(), bytes.size());
  return DWORD(bytes.size());
}

std::vector<BYTE> EncodeNativeOutline(const GlyphOutline& outline) {
  std::vector<BYTE> out;
  auto put16 = [&](std::uint16_t v) { out.push_back(BYTE(v)); out.push_back(BYTE(v >> 8)); };
  auto put32 = [&](std::uint32_t v) { put16(std::uint16_t(v)); put16(std::uint16_t(v >> 16)); };
  for (const auto& c : outline) {
    size_t start = out.size();
    put32(0);
    put32(TT_POLYGON_TYPE);
    put32(std::uint32_t(c.start.x));
    put32(std::uint32_t(c.start.y));
    for (const auto& cv : c.curves) {
      // cpfx is 16 bits: long runs go out as several records of the same kind.
      for (size_t i = 0; i < cv.points.size(); i += 0xFFFF) {
        size_t n = std::min<size_t>(0xFFFF, cv.points.size() - i);
        put16(cv.wType);
        put16(std::uint16_t(n));
        for (size_t k = 0; k < n; ++k) {
          put32(std::uint32_t(cv.points[i + k].x));
          put32(std::uint32_t(cv.points[i + k].y));
        }
      }
    }
    std::uint32_t cb = std::uint32_t(out.size() - start);
    for (int k = 0; k < 4; ++k) out[start + k] = BYTE(cb >> (8 * k));
  }
  return out;
}

std::vector<BYTE> FontCharSets(const std::string& filePath, int faceIndex) {
  int count = 0;
  FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(filePath.c_str()), faceIndex, nullptr, &count);
  if (!p) return {};
  std::vector<BYTE> sets = CharSetsOfPattern(p);
  FcPatternDestroy(p);
  return sets;
}

std::u16string MatchFaceName(const LogFont& lf) {
  std::lock_guard lock(g_mutex);
  std::string file;
  int index = 0;
  std::u16string family;
  std::vector<BYTE> sets;
  if (!MatchLocked(lf, file, index, family, sets)) return {};
  return family;
}

namespace {
struct ListedFace {
  std::u16string family, style, fullName;
  int weight = 400;
  bool italic = false;
  std::vector<BYTE> sets;
};

std::vector<ListedFace> ListFaces(const std::u16string& family) {
  std::lock_guard lock(g_mutex);
  FcPattern* pat = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(Utf8(family).c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT, FC_SLANT, FC_CHARSET, FC_LANG, "symbol", nullptr);
  FcFontSet* fs = FcFontList(Config(), pat, os);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  std::vector<ListedFace> out;
  if (!fs) return out;
  for (int i = 0; i < fs->nfont; ++i) {
    FcPattern* p = fs->fonts[i];
    FcChar8* s = nullptr;
    ListedFace lf;
    if (FcPatternGetString(p, FC_FAMILY, 0, &s) != FcResultMatch) continue;
    lf.family = Utf16(reinterpret_cast<const char*>(s));
    if (FcPatternGetString(p, FC_STYLE, 0, &s) == FcResultMatch) lf.style = Utf16(reinterpret_cast<const char*>(s));
    if (FcPatternGetString(p, FC_FULLNAME, 0, &s) == FcResultMatch) lf.fullName = Utf16(reinterpret_cast<const char*>(s));
    else lf.fullName = lf.family + u" " + lf.style;
    int w = FC_WEIGHT_REGULAR, sl = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &w);
    FcPatternGetInteger(p, FC_SLANT, 0, &sl);
    lf.weight = FcWeightToOpenType(w);
    lf.italic = sl != FC_SLANT_ROMAN;
    lf.sets = CharSetsOfPattern(p);
    out.push_back(std::move(lf));
  }
  FcFontSetDestroy(fs);
  std::sort(out.begin(), out.end(), [](const ListedFace& a, const ListedFace& b) {
    if (a.family != b.family) return a.family < b.family;
    if (a.italic != b.italic) return !a.italic;
    if (a.weight != b.weight) return std::abs(a.weight - 400) < std::abs(b.weight - 400);
    return a.style < b.style;
  });
  return out;
}

bool SameFace(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x < 128) x = char16_t(std::tolower(x));
    if (y < 128) y = char16_t(std::tolower(y));
    if (x != y) return false;
  }
  return true;
}
}  // namespace

bool IsFaceInstalled(std::u16string_view face) {
  std::u16string f(face);
  if (!f.empty() && f[0] == u'@') f.erase(0, 1);
  if (f.empty()) return false;
  for (const auto& lf : ListFaces(f))
    if (SameFace(lf.family, f)) return true;
  return false;
}

int EnumFontFamiliesEx(const LogFont& lf, FontEnumProc proc, LPARAM lParam) {
  if (!proc) return 0;
  std::u16string face = FaceOf(lf);
  std::vector<ListedFace> faces = ListFaces(face);
  int result = 1;
  std::set<std::pair<std::u16string, BYTE>> seenFamily;
  for (const auto& f : faces) {
    if (!face.empty() && !SameFace(f.family, face)) continue;
    for (BYTE set : f.sets) {
      if (lf.lfCharSet != DEFAULT_CHARSET && set != lf.lfCharSet) continue;
      if (face.empty() && !seenFamily.insert({f.family, set}).second) continue;
      EnumLogFontEx e;
      SetFaceName(e.elfLogFont, f.family);
      e.elfLogFont.lfWeight = f.weight;
      e.elfLogFont.lfItalic = f.italic ? 255 : 0;
      e.elfLogFont.lfCharSet = set;
      e.elfLogFont.lfHeight = -120;
      auto font = Font::Get(e.elfLogFont);
      if (!font) continue;
      TextMetric tm = font->GetTextMetrics();
      tm.tmCharSet = set;
      e.elfLogFont.lfHeight = tm.tmHeight;
      e.elfLogFont.lfWidth = tm.tmAveCharWidth;
      e.elfLogFont.lfOutPrecision = 3;   // OUT_STROKE_PRECIS, as outline fonts report
      e.elfLogFont.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
      e.elfLogFont.lfQuality = 1;        // DRAFT_QUALITY
      e.elfLogFont.lfPitchAndFamily = font->Impl().pitchAndFamily;
      CopyW(e.elfFullName, 64, f.fullName);
      CopyW(e.elfStyle, 32, f.style);
      CopyW(e.elfScript, 32, ScriptName(set));
      result = proc(&e, &tm, TRUETYPE_FONTTYPE, lParam);
      if (result == 0) return 0;
    }
  }
  return result;
}

bool SetFontConfigFile(const std::string& path) {
  std::lock_guard lock(g_mutex);
  FcConfig* cfg = FcConfigCreate();
  if (!FcConfigParseAndLoad(cfg, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) || !FcConfigBuildFonts(cfg)) {
    FcConfigDestroy(cfg);
    return false;
  }
  if (g_config) FcConfigDestroy(g_config);
  g_config = cfg;
  g_fonts.clear();
  return true;
}

}  // namespace vx
