/*
 * Turns a logical font description into a realised font and answers questions about it: metrics,
 * glyph advances, outlines, character sets and face lists. Font::Get is the centre: it asks
 * fontconfig for a file, opens it with FreeType, derives scale and metrics from the font's tables,
 * and builds a HarfBuzz font for glyph lookup and advances. Matches and finished fonts are kept in
 * two process-wide caches under one lock. Changing the configuration or the set of registered font
 * files empties both caches, because the same description may then lead to another file.
 */
#include "vx/text/font.h"

#include "font_impl.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include "vx/base/codepage.h"
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace vx {

namespace {

// Recursive because ~FontImpl takes it too: dropping cache entries, or leaving Font::Get early
// with a half-built FontImpl, runs that destructor while the same thread already holds the lock.
std::recursive_mutex g_mutex;           // guards the cache, fontconfig config and the FreeType library
FT_Library g_ft = nullptr;
FcConfig* g_config = nullptr;  // owned reference; null = fontconfig's current one
// Keyed by the raw bytes of the description, see CacheKey. The cache shares ownership, so clearing
// it leaves fonts that callers still hold alive.
std::map<std::string, std::shared_ptr<const Font>> g_fonts;

// Created on first use; the caller holds g_mutex.
FT_Library Library() {
  if (!g_ft) FT_Init_FreeType(&g_ft);
  return g_ft;
}

// The reference taken here is what SetFontConfigFile later releases when it installs another
// configuration. The caller holds g_mutex.
FcConfig* Config() {
  if (!g_config) {
    FcInit();
    g_config = FcConfigReference(nullptr);
  }
  return g_config;
}

// Encodes UTF-16 as UTF-8 for fontconfig and file names. A surrogate without its partner becomes
// U+FFFD, so the result is well-formed whatever the input holds.
std::string Utf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // Each surrogate carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600, written below as F0 9F 98 80.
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

// Decodes the names fontconfig returns; null gives an empty string. The lead byte sets how many
// continuation bytes to expect: E2 82 AC gives 2, then 0x82, then 0x20AC.
std::u16string Utf16(const char* s) {
  std::u16string out;
  if (!s) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    char32_t c = *p;
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    c = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++p;
    // Stops at the first byte that is not a continuation. The terminating zero is not one, so a
    // sequence cut short cannot carry the loop past the end of the string.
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

// The name field may be filled to its last element without a terminator, hence the bound of 32
// next to the test for zero.
std::u16string FaceOf(const LogFont& lf) {
  size_t n = 0;
  while (n < 32 && lf.lfFaceName[n]) ++n;
  return std::u16string(lf.lfFaceName, n);
}

LONG Round(double v) { return LONG(std::lround(v)); }

constexpr double kSynthSlant = 0.2;  // x grows by a fifth of y for a synthesised italic

// One character set and the evidence a font must show to be credited with it: the listed
// characters and, where lang is given, fontconfig's statement that the font covers that language.
struct CharSetRule {
  BYTE set;
  const char* lang;        // language fontconfig must report, or null
  char32_t chars[4];       // characters the font must have, 0 = unused
  const char16_t* script;  // enumeration's script name
};
// The order matters: when a font lacks the character set asked for, Font::Get reports the first
// one found here, so a font that passes the ANSI_CHARSET test reports that set before the others.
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

// A symbol font has SYMBOL_CHARSET and nothing else. Otherwise each rule is tested in table order.
// The character and language sets belong to the pattern, so they are not freed here and must not
// outlive it.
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
    // FcLangEqual demands the same territory as well. The weaker answer, same language in another
    // territory, would credit a font made for zh-tw with zh-cn too.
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

// Cuts to cap - 1 units and clears the rest of the field, so the result is terminated and equal
// names give equal bytes. cap must be at least 1.
void CopyW(WCHAR* dst, size_t cap, std::u16string_view s) {
  size_t n = std::min(s.size(), cap - 1);
  std::copy_n(s.data(), n, dst);
  std::fill(dst + n, dst + cap, u'\0');
}

// Uses the bytes of the whole structure as the key, so a difference in any field, size included,
// means another font.
std::string CacheKey(const LogFont& lf) {
  LogFont k = lf;
  bool end = false;
  // What follows the terminator in the name field may be leftovers of an earlier name. Zeroing it
  // keeps two equal descriptions from getting two cache entries.
  for (auto& c : k.lfFaceName) {
    if (end) c = 0;
    else if (!c) end = true;
  }
  k.lfFaceName[31] = 0;
  return std::string(reinterpret_cast<const char*>(&k), sizeof k);
}

// Matches a description against the installed fonts; returns file, index and family.
struct Matched {
  std::string file;
  int index = 0;
  std::u16string family, style, fullName;
  std::vector<BYTE> sets;
};

// Matches by the parts of a description that choose a face; sizes do not, and fitting tries
// many of them.
std::map<std::string, Matched> g_matches;

// Does the actual fontconfig match behind MatchLocked; the caller holds g_mutex.
bool MatchUncachedLocked(const LogFont& lf, Matched& out);

// Puts a cache in front of MatchUncachedLocked, keyed by face name, weight, italic and character
// set. Asking for one face at heights 10, 11 and 12 costs one fontconfig match. Failures are not
// remembered and are tried again. The caller holds g_mutex.
bool MatchLocked(const LogFont& lf, Matched& out) {
  std::u16string face = FaceOf(lf);
  std::string key = Utf8(face);
  // The zero byte separates the name from the numbers, so a name ending in digits cannot run into
  // the weight.
  key += '\0';
  key += std::to_string(lf.lfWeight) + ',' + std::to_string(int(lf.lfItalic)) + ',' + std::to_string(int(lf.lfCharSet));
  if (auto it = g_matches.find(key); it != g_matches.end()) {
    out = it->second;
    return true;
  }
  if (!MatchUncachedLocked(lf, out)) return false;
  if (g_matches.size() >= 1024) g_matches.clear();
  g_matches.emplace(std::move(key), out);
  return true;
}

bool MatchUncachedLocked(const LogFont& lf, Matched& out) {
  std::u16string face = FaceOf(lf);
  // The "@" only asks for the vertical variant; fontconfig knows the family without it.
  if (!face.empty() && face[0] == u'@') face.erase(0, 1);
  FcPattern* pat = FcPatternCreate();
  // fontconfig copies the string, so the temporary from Utf8 may end with this statement.
  if (!face.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(Utf8(face).c_str()));
  int weight = lf.lfWeight <= 0 ? 400 : std::min<int>(lf.lfWeight, 1000);
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The character set steers the match only when no face is named. With a name, the language would
  // compete with the family that was asked for.
  for (const auto& r : kCharSets)
    if (r.set == lf.lfCharSet && r.lang && face.empty())
      FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(r.lang));
  // FcFontMatch expects both substitutions to have run on the pattern first: this one applies the
  // configuration's rules such as aliases, the next fills in what is still unset.
  FcConfigSubstitute(Config(), pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(Config(), pat, &res);
  FcPatternDestroy(pat);
  if (!m) return false;
  // The strings read below point into the matched pattern, so they are copied into out before the
  // pattern is destroyed.
  FcChar8* f = nullptr;
  FcChar8* str = nullptr;
  bool ok = FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch;
  if (ok) {
    out.file = reinterpret_cast<const char*>(f);
    if (FcPatternGetInteger(m, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    if (FcPatternGetString(m, FC_FAMILY, 0, &str) == FcResultMatch)
      out.family = Utf16(reinterpret_cast<const char*>(str));
    if (FcPatternGetString(m, FC_STYLE, 0, &str) == FcResultMatch)
      out.style = Utf16(reinterpret_cast<const char*>(str));
    if (FcPatternGetString(m, FC_FULLNAME, 0, &str) == FcResultMatch)
      out.fullName = Utf16(reinterpret_cast<const char*>(str));
    else
      out.fullName = out.style.empty() ? out.family : out.family + u" " + out.style;
    out.sets = CharSetsOfPattern(m);
  }
  FcPatternDestroy(m);
  return ok;
}

// Builds the classic byte with the family in the high four bits and the pitch in the low ones. Any
// one sign of fixed pitch (post table, PANOSE or FreeType) is enough, and it makes the family
// FF_MODERN whatever the class says.
BYTE PitchAndFamily(FT_Face face, const TT_OS2* os2, const TT_Postscript* post) {
  bool fixed = (post && post->isFixedPitch) || (os2 && os2->panose[3] == 9) || FT_IS_FIXED_WIDTH(face);
  BYTE family = FF_DONTCARE;
  if (fixed) {
    family = FF_MODERN;
  } else if (os2) {
    // The high byte of sFamilyClass is the class proper. When it says nothing useful, the PANOSE
    // digits decide instead, and without a match there the family stays FF_DONTCARE.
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

// The HarfBuzz font reads the file through its own blob, not through the FreeType face, so the two
// can go in this order. FT_Done_Face changes the shared library object and therefore needs
// g_mutex.
FontImpl::~FontImpl() {
  if (hb) hb_font_destroy(hb);
  if (face) {
    std::lock_guard lock(g_mutex);
    FT_Done_Face(face);
  }
}

// Returns the cached font for this description or builds one: match, open, metrics, HarfBuzz font,
// vertical glyph set, then insertion. Null means that nothing matched, the file did not open, or
// it is not a scalable SFNT font. The lock is held throughout, so two threads asking for the same
// description get one object.
std::shared_ptr<const Font> Font::Get(const LogFont& lfIn) {
  std::lock_guard lock(g_mutex);
  std::string key = CacheKey(lfIn);
  if (auto it = g_fonts.find(key); it != g_fonts.end()) return it->second;

  auto impl = std::make_unique<FontImpl>();
  impl->desc = lfIn;
  impl->desc.lfFaceName[31] = 0;
  std::u16string face = FaceOf(impl->desc);
  // Recorded before matching, because the match drops the "@" and the family it returns does not
  // show it.
  impl->vertical = !face.empty() && face[0] == u'@';
  Matched match;
  if (!MatchLocked(impl->desc, match)) return nullptr;
  impl->path = match.file;
  impl->faceIndex = match.index;
  const int index = match.index;
  impl->family = match.family;
  impl->style = match.style;
  impl->fullName = match.fullName;
  impl->charsets = match.sets;
  if (FT_New_Face(Library(), impl->path.c_str(), index, &impl->face) != 0) return nullptr;
  FT_Face f = impl->face;
  impl->symbol = false;
  for (int i = 0; i < f->num_charmaps; ++i)
    if (f->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) impl->symbol = true;
  // The font's own symbol charmap overrides what fontconfig reported for the file.
  if (impl->symbol) impl->charsets = {SYMBOL_CHARSET};
  // The code below relies on SFNT tables and divides by the em size. Leaving here destroys impl,
  // which closes the face.
  if (!FT_IS_SFNT(f) || f->units_per_EM == 0) return nullptr;
  impl->cff = !FT_IS_TRICKY(f) && FT_Get_Sfnt_Table(f, FT_SFNT_OS2) != nullptr &&
              std::strcmp(FT_Get_Font_Format(f), "CFF") == 0;

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  // FreeType marks a missing OS/2 table with version 0xFFFF; from here on a null os2 stands for
  // that.
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  const double upem = f->units_per_EM;
  // What the face lacks of the asked weight and slant is synthesised.
  const int faceWeight = os2 && os2->usWeightClass >= 100 ? os2->usWeightClass
                         : (f->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  const bool faceItalic = (f->style_flags & FT_STYLE_FLAG_ITALIC) || (os2 && (os2->fsSelection & 0x0201));
  const int wantWeight = impl->desc.lfWeight <= 0 ? 400 : std::min<int>(impl->desc.lfWeight, 1000);
  // Emboldens only across a real gap: 700 asked of a face of weight 400 is synthesised, while 600
  // asked of a face of weight 500 is 100 apart and uses the face as it is.
  impl->synthBold = wantWeight >= 600 && wantWeight - faceWeight >= 200;
  impl->synthItalic = impl->desc.lfItalic && !faceItalic;
  impl->boldExtra = impl->synthBold ? 1 : 0;
  // The cell is the OS/2 win ascent plus descent, else hhea, else FreeType's own values. The other
  // two sources give the descender as a negative number, so its sign is turned to make winDesc
  // count downwards.
  double winAsc = os2 && (os2->usWinAscent + os2->usWinDescent) ? os2->usWinAscent : (hhea ? hhea->Ascender : f->ascender);
  double winDesc = os2 && (os2->usWinAscent + os2->usWinDescent) ? os2->usWinDescent : (hhea ? -hhea->Descender : -f->descender);
  double cell = winAsc + winDesc;
  if (cell <= 0) cell = upem;
  LONG h = impl->desc.lfHeight;
  // A negative height is the em size itself; a positive one is the cell height and is converted.
  // With 1000 units per em and a cell of 900 + 300, height 24 gives an em of 24 * 1000 / 1200 =
  // 20. Zero stands for a cell height of 120.
  if (h < 0) impl->em = -double(h);
  else impl->em = (h == 0 ? 120.0 : double(h)) * upem / cell;
  impl->em = std::min(impl->em, 1.0e6);
  const double s = impl->em / upem;
  impl->scale = s;
  // Without a usable average width in the font, half the em is assumed, which also keeps the
  // division below away from zero.
  double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
  impl->scaleX = 1.0;
  if (impl->desc.lfWidth != 0) {
    // The emboldening's extra unit is part of the asked average width.
    double natural = std::max(1.0, std::abs(double(impl->desc.lfWidth)) - impl->boldExtra);
    // The horizontal stretch is the asked average width over the natural one: 500 units at scale
    // 0.02 are 10 wide, so lfWidth 15 gives 1.5. The sign of lfWidth is ignored, and the clamp
    // keeps extreme requests finite and above zero.
    impl->scaleX = std::clamp(natural / (avgUnits * s), 1.0e-3, 1000.0);
  }
  const double sx = s * impl->scaleX;

  TextMetric& tm = impl->tm;
  tm.tmAscent = Round(winAsc * s);
  tm.tmDescent = Round(winDesc * s);
  // Summed from the rounded parts, so ascent plus descent equals the height exactly. At scale
  // 0.02, 900 and 300 units give 18 + 6 = 24, and an em of 20 leaves an internal leading of 4.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Round(impl->em));
  if (hhea) {
    // The part of the hhea line gap that the win cell has not already used up. A gap of 200 with a
    // win cell of 1200 and an hhea height of 1100 leaves 100 units, or 2 at scale 0.02. A negative
    // rest counts as none.
    double gap = hhea->Line_Gap - ((winAsc + winDesc) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = std::max<LONG>(0, Round(gap * s));
  }
  tm.tmAveCharWidth = impl->desc.lfWidth != 0 ? std::abs(impl->desc.lfWidth) : Round(avgUnits * s) + impl->boldExtra;
  tm.tmMaxCharWidth = Round((hhea ? hhea->advance_Width_Max : f->max_advance_width) * sx) + impl->boldExtra;
  tm.tmWeight = impl->synthBold ? wantWeight : faceWeight;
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
  // TMPF_FIXED_PITCH is named the wrong way round in the classic interface: the bit set means
  // variable pitch. That is why it is added when the font is not fixed.
  tm.tmPitchAndFamily = BYTE((pf & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE | (impl->fixed ? 0 : TMPF_FIXED_PITCH));
  BYTE want = impl->desc.lfCharSet;
  const auto& sets = impl->charsets;
  // The asked character set is reported only if the font really has it; otherwise the first set
  // found for the font, or ANSI_CHARSET when none was.
  if (std::find(sets.begin(), sets.end(), want) != sets.end()) tm.tmCharSet = want;
  else tm.tmCharSet = sets.empty() ? ANSI_CHARSET : sets.front();

  OutlineTextMetric& otm = impl->otm;
  otm.otmSize = sizeof otm;  // the record alone; the device context's call adds the names
  // Copied here, so the fields of tm must be final by this point.
  otm.otmTextMetrics = tm;
  otm.otmEMSquare = f->units_per_EM;
  if (os2) {
    std::memcpy(&otm.otmPanoseNumber, os2->panose, sizeof otm.otmPanoseNumber);
    otm.otmfsSelection = os2->fsSelection;
    otm.otmptSubscriptSize = {Round(os2->ySubscriptXSize * sx), Round(os2->ySubscriptYSize * s)};
    otm.otmptSubscriptOffset = {Round(os2->ySubscriptXOffset * sx), Round(os2->ySubscriptYOffset * s)};
    otm.otmptSuperscriptSize = {Round(os2->ySuperscriptXSize * sx), Round(os2->ySuperscriptYSize * s)};
    otm.otmptSuperscriptOffset = {Round(os2->ySuperscriptXOffset * sx), Round(os2->ySuperscriptYOffset * s)};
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
  // Widths take sx and heights s, as in the rest of this record. The y axis points up, so yMax is
  // the top edge.
  otm.otmrcFontBox = {Round(f->bbox.xMin * sx), Round(f->bbox.yMax * s), Round(f->bbox.xMax * sx), Round(f->bbox.yMin * s)};
  if (hhea) {
    otm.otmMacAscent = Round(hhea->Ascender * s);
    otm.otmMacDescent = Round(hhea->Descender * s);
    otm.otmMacLineGap = UINT(std::max<LONG>(0, Round(hhea->Line_Gap * s)));
  }
  if (post) {
    // The table holds degrees as 16.16 fixed point, the record tenths of a degree: -12 degrees is
    // -786432, which gives -120.
    otm.otmItalicAngle = int(std::lround(post->italicAngle / 65536.0 * 10));
    otm.otmsUnderscoreSize = Round(post->underlineThickness * s);
    otm.otmsUnderscorePosition = Round(post->underlinePosition * s);
  }
  if (hhea && hhea->caret_Slope_Rise != 0) {
    otm.otmsCharSlopeRise = hhea->caret_Slope_Rise;
    otm.otmsCharSlopeRun = hhea->caret_Slope_Run;
  }
  // Describes the slant that GetGlyphOutline will apply instead of the upright face's own values:
  // a slope of 100 to 20 and atan(0.2), about 11.3 degrees, so -113 tenths.
  if (impl->synthItalic) {
    otm.otmsCharSlopeRise = 100;
    otm.otmsCharSlopeRun = int(std::lround(100 * kSynthSlant));
    otm.otmItalicAngle = -int(std::lround(std::atan(kSynthSlant) * 1800 / M_PI));
    otm.otmfsSelection |= 0x0001;
  }
  if (impl->synthBold) otm.otmfsSelection = (otm.otmfsSelection & ~0x0040u) | 0x0020u;

  hb_blob_t* blob = hb_blob_create_from_file(impl->path.c_str());
  hb_face_t* hface = hb_face_create(blob, unsigned(index));
  // The face keeps its own reference to the blob, as the font does to the face, so the local
  // references can be dropped once each is handed on.
  hb_blob_destroy(blob);
  impl->hb = hb_font_create(hface);
  hb_ot_font_set_funcs(impl->hb);
  // The scale is 64 steps per device unit, so advances come back with six fraction bits: an em of
  // 20 gives a vertical scale of 1280. GlyphAdvance and GetGlyphOutline divide accordingly.
  hb_font_set_scale(impl->hb, int(std::lround(impl->em * impl->scaleX * 64)), int(std::lround(impl->em * 64)));
  if (impl->vertical) {
    // Upright glyphs of a vertical face: what the cmap gives for upright characters, and what
    // the vertical-forms substitution can produce.
    FT_UInt gi = 0;
    // A glyph index of 0 ends FreeType's walk over the charmap.
    for (FT_ULong c = FT_Get_First_Char(f, &gi); gi != 0; c = FT_Get_Next_Char(f, c, &gi)) {
      int vo = u_getIntPropertyValue(UChar32(c), UCHAR_VERTICAL_ORIENTATION);
      if (vo == U_VO_UPRIGHT || vo == U_VO_TRANSFORMED_UPRIGHT || vo == U_VO_TRANSFORMED_ROTATED)
        impl->rotated.insert(gi);
    }
    hb_tag_t feats[] = {HB_TAG('v', 'e', 'r', 't'), HB_TAG('v', 'r', 't', '2'), HB_TAG_NONE};
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(hface, HB_OT_TAG_GSUB, nullptr, nullptr, feats, lookups);
    hb_set_t* out = hb_set_create();
    // HB_SET_VALUE_INVALID is the start value hb_set_next expects in order to return the first
    // member. The glyphs that the collected lookups touch are gathered in out, with no need to
    // shape any text.
    for (hb_codepoint_t l = HB_SET_VALUE_INVALID; hb_set_next(lookups, &l);)
      hb_ot_layout_lookup_collect_glyphs(hface, HB_OT_TAG_GSUB, l, nullptr, nullptr, nullptr, out);
    for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(out, &g);) impl->rotated.insert(g);
    hb_set_destroy(out);
    hb_set_destroy(lookups);
  }
  hb_face_destroy(hface);

  static std::uint64_t nextId = 0;
  // Numbers start at 1 and are not reused in the process, even when the same description is
  // realised again after a cache clear. The static counter is guarded by g_mutex.
  impl->id = ++nextId;
  std::shared_ptr<const Font> font(new Font(std::move(impl)));
  if (g_fonts.size() >= 512) {
    // Fitting passes try many sizes: the fonts nobody holds go first.
    std::erase_if(g_fonts, [](const auto& entry) { return entry.second.use_count() == 1; });
    // If callers hold that many fonts, the cache forgets them all. The fonts stay valid for their
    // holders, but a later request for the same description builds a second object with another
    // id.
    if (g_fonts.size() >= 512) g_fonts.clear();
  }
  g_fonts.emplace(std::move(key), font);
  return font;
}

Font::Font(std::unique_ptr<FontImpl> impl) : impl_(std::move(impl)) {}
// Defined here, where FontImpl is a complete type, as the unique_ptr needs for deleting it.
Font::~Font() = default;

// Desc, GetTextMetrics and GetOutlineTextMetrics return references into impl_, which are valid
// only as long as the Font is held.
const LogFont& Font::Desc() const { return impl_->desc; }
// The matched family, which may differ from the name asked for, with the "@" put back for a
// vertical font.
std::u16string Font::FaceName() const { return (impl_->vertical ? u"@" : u"") + impl_->family; }
std::string Font::FilePath() const { return impl_->path; }
bool Font::IsVertical() const { return impl_->vertical; }
bool Font::IsSymbol() const { return impl_->symbol; }
bool Font::IsFixedPitch() const { return impl_->fixed; }
bool Font::IsCff() const { return impl_->cff; }
bool Font::IsSyntheticBold() const { return impl_->synthBold; }
bool Font::IsSyntheticItalic() const { return impl_->synthItalic; }
int Font::BoldExtra() const { return impl_->boldExtra; }
std::u16string Font::FamilyName() const { return impl_->family; }
std::u16string Font::StyleName() const { return impl_->style; }
std::u16string Font::FullName() const { return impl_->fullName; }
double Font::EmSize() const { return impl_->em; }
double Font::ScaleX() const { return impl_->scaleX; }
const TextMetric& Font::GetTextMetrics() const { return impl_->tm; }
const OutlineTextMetric& Font::GetOutlineTextMetrics() const { return impl_->otm; }

namespace {

// The Windows code page behind a character set; 0 when there is none, which LanguageInfo takes as
// no characters to look up.
UINT CodePageOfCharSet(BYTE set) {
  switch (set) {
    case ANSI_CHARSET: return 1252;
    case EASTEUROPE_CHARSET: return 1250;
    case RUSSIAN_CHARSET: return 1251;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case VIETNAMESE_CHARSET: return 1258;
    case THAI_CHARSET: return 874;
    case SHIFTJIS_CHARSET: return 932;
    case GB2312_CHARSET: return 936;
    case HANGUL_CHARSET: return 949;
    case CHINESEBIG5_CHARSET: return 950;
    default: return 0;
  }
}

bool IsDoubleByte(UINT cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

// Every character a code page can encode.
std::u16string CodePageCharacters(UINT cp) {
  std::string bytes;
  // In a double-byte page the bytes from 0x80 up are not tried alone, since they can start a pair.
  // All pairs in the range are generated, valid or not; LanguageInfo skips those that decode to
  // U+FFFD.
  if (IsDoubleByte(cp)) {
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        bytes += char(lead);
        bytes += char(trail);
      }
  }
  for (int b = 0x20; b <= 0xFF; ++b)
    if (!IsDoubleByte(cp) || b < 0x80) bytes += char(b);
  if (IsCodePageSupported(cp)) return MultiByteToWide(cp, bytes);
  UErrorCode err = U_ZERO_ERROR;
  std::string name = "windows-" + std::to_string(cp);
  UConverter* conv = ucnv_open(name.c_str(), &err);
  if (U_FAILURE(err)) return {};
  // No byte yields more than one UTF-16 unit in these pages, so one unit per byte and a terminator
  // are enough.
  std::u16string out(bytes.size() + 1, u'\0');
  int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), bytes.data(),
                            int32_t(bytes.size()), &err);
  ucnv_close(conv);
  if (U_FAILURE(err)) return {};
  out.resize(size_t(n));
  return out;
}

}  // namespace

// Combines what the character set implies with what the font's tables offer. The set is the one
// the font reports in tmCharSet, not the one asked for.
DWORD Font::LanguageInfo() const {
  FontImpl& im = *impl_;
  const BYTE set = im.tm.tmCharSet;
  // The answer depends on the face and its character set only; layout asks it of every run
  // at every size it tries.
  static std::mutex cacheMutex;
  static std::map<std::tuple<std::string, int, BYTE>, DWORD> cache;
  // Found by file, face index and character set, so fonts that differ only in size share one
  // entry. The lock is released during the computation: two threads may do the work twice, but
  // they reach the same value and emplace keeps the first.
  const auto key = std::make_tuple(im.path, im.faceIndex, set);
  {
    std::lock_guard lock(cacheMutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  DWORD r = 0;
  switch (set) {
    case SHIFTJIS_CHARSET: case HANGUL_CHARSET: case GB2312_CHARSET: case CHINESEBIG5_CHARSET:
      r |= GCP_DBCS;
      break;
    case HEBREW_CHARSET: r |= GCP_REORDER | GCP_DIACRITIC; break;
    case ARABIC_CHARSET: r |= GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_DIACRITIC | GCP_KASHIDA; break;
    case THAI_CHARSET: r |= GCP_DIACRITIC; break;
    default: break;
  }
  hb_face_t* hface = hb_font_get_face(im.hb);
  if (FT_HAS_KERNING(im.face) || hb_ot_layout_has_positioning(hface)) r |= GCP_USEKERNING;
  // Glyphs beyond the code page: more glyphs than the page's characters reach.
  std::set<UINT> reached{0};
  if (im.symbol) {
    for (char32_t c = 0x20; c <= 0xFF; ++c) reached.insert(GlyphForChar(c));
  } else if (UINT cp = CodePageOfCharSet(set)) {
    std::u16string chars = CodePageCharacters(cp);
    for (size_t i = 0; i < chars.size(); ++i) {
      char16_t c = chars[i];
      if (c == 0xFFFD || (c >= 0xD800 && c < 0xE000)) continue;
      reached.insert(GlyphForChar(c));
    }
  }
  if (size_t(im.face->num_glyphs) > reached.size()) r |= FLI_GLYPHS;
  std::lock_guard lock(cacheMutex);
  if (cache.size() >= 256) cache.clear();
  cache.emplace(key, r);
  return r;
}

// Returns 0, the missing glyph, when the font does not map the character. In a symbol font the
// character 0x41 is tried again as 0xF041.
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
  // An upright glyph of a vertical font advances by the full cell height here, not by its design
  // width.
  if (IsRotatedGlyph(glyph)) return impl_->tm.tmHeight;
  int adv = int(std::lround(hb_font_get_glyph_h_advance(impl_->hb, glyph) / 64.0));
  // The emboldening adds its unit only to glyphs that advance at all; combining marks with a zero
  // advance must stay at zero or they would push the following text away. A raw 640 gives 10, or
  // 11 when emboldened.
  return adv != 0 ? adv + impl_->boldExtra : 0;
}

namespace {

// Receives the segments from FreeType's outline walk, maps them to device units, and collects the
// bounding box and, if wanted, the contours. lastX and lastY hold the mapped end of the previous
// segment, which the curve callbacks need as their start point.
struct OutlineBuilder {
  GlyphOutline* out;  // null: only the box is wanted
  double sx, sy;      // design units to device units
  bool rotate;        // upright glyph of a vertical face: a quarter turn into its cell
  double shiftX, shiftY;
  double slant;       // synthesised italic
  GlyphTransform t;
  double lastX = 0, lastY = 0;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;

  // The order is fixed: scale, quarter turn into the vertical cell, slant, then the caller's
  // transform. Slanting before the turn would tilt an upright glyph along the wrong axis.
  void Map(const FT_Vector* v, double& x, double& y) const {
    x = v->x * sx;
    y = v->y * sy;
    if (rotate) {
      // A clockwise quarter turn with y pointing up: the point (1, 0) goes to (0, -1) before the
      // shift is added.
      double nx = y + shiftX, ny = -x + shiftY;
      x = nx;
      y = ny;
    }
    x += slant * y;
    double nx = t.xx * x + t.xy * y, ny = t.yx * x + t.yy * y;
    x = nx;
    y = ny;
  }
  // 16.16 fixed point, so 1.5 becomes 98304; values beyond the range are held at its limits
  // instead of wrapping.
  static std::int32_t Fixed(double v) {
    return std::int32_t(std::clamp(std::llround(v * 65536.0), -0x7FFFFFFFLL, 0x7FFFFFFFLL));
  }
  void Grow(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  void Add(WORD type, double x, double y) {
    Grow(x, y);
    lastX = x;
    lastY = y;
    if (!out) return;
    if (out->empty()) out->push_back({});
    auto& curves = out->back().curves;
    // Consecutive lines share one polyline record, while a curve in between starts a new one. Two
    // lines, a curve and a line give three records.
    if (type != TT_PRIM_LINE || curves.empty() || curves.back().wType != TT_PRIM_LINE) curves.push_back({type, {}});
    curves.back().points.push_back({Fixed(x), Fixed(y)});
  }
};

// Extremum of one coordinate of a quadratic segment inside (0, 1), if any.
void QuadExtremum(double p0, double c, double p1, double& lo, double& hi) {
  double d = p0 - 2 * c + p1;
  if (d == 0) return;
  double t = (p0 - c) / d;
  if (t <= 0 || t >= 1) return;
  double v = (1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * c + t * t * p1;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

// Opens a new contour. The four callbacks return 0 because FreeType stops the walk on any other
// value.
int MoveTo(const FT_Vector* to, void* u) {
  auto* b = static_cast<OutlineBuilder*>(u);
  double x, y;
  b->Map(to, x, y);
  b->Grow(x, y);
  b->lastX = x;
  b->lastY = y;
  if (b->out) b->out->push_back({{OutlineBuilder::Fixed(x), OutlineBuilder::Fixed(y)}, {}});
  return 0;
}
int LineTo(const FT_Vector* to, void* u) {
  auto* b = static_cast<OutlineBuilder*>(u);
  double x, y;
  b->Map(to, x, y);
  b->Add(TT_PRIM_LINE, x, y);
  return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* b = static_cast<OutlineBuilder*>(u);
  double cx, cy, x, y;
  b->Map(c, cx, cy);
  b->Map(to, x, y);
  // Must run before lastX and lastY move on, since they are the start of this segment. The start
  // point is already in the box from the segment before.
  QuadExtremum(b->lastX, cx, x, b->minX, b->maxX);
  QuadExtremum(b->lastY, cy, y, b->minY, b->maxY);
  b->Grow(x, y);
  if (b->out) {
    if (b->out->empty()) b->out->push_back({});
    b->out->back().curves.push_back(
        {TT_PRIM_QSPLINE, {{OutlineBuilder::Fixed(cx), OutlineBuilder::Fixed(cy)}, {OutlineBuilder::Fixed(x), OutlineBuilder::Fixed(y)}}});
  }
  b->lastX = x;
  b->lastY = y;
  return 0;
}
// Evaluates the curve at eight equal steps. The box is therefore that of the flattened line,
// matching the points handed out.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  // The native form has no cubic segments: flatten into lines.
  auto* b = static_cast<OutlineBuilder*>(u);
  double x0 = b->lastX, y0 = b->lastY, x1, y1, x2, y2, x3, y3;
  b->Map(c1, x1, y1);
  b->Map(c2, x2, y2);
  b->Map(to, x3, y3);
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    double t = double(i) / kSteps, m = 1 - t;
    double x = m * m * m * x0 + 3 * m * m * t * x1 + 3 * m * t * t * x2 + t * t * t * x3;
    double y = m * m * m * y0 + 3 * m * m * t * y1 + 3 * m * t * t * y2 + t * t * t * y3;
    // The last step takes the given end point itself, so rounding in the polynomial cannot leave a
    // gap before the next segment.
    if (i == kSteps) x = x3, y = y3;
    b->Add(TT_PRIM_LINE, x, y);
  }
  return 0;
}

SHORT Short(double v) { return SHORT(std::clamp<long long>(std::llround(v), -32768, 32767)); }

}  // namespace

// FIXED keeps a signed whole part and an unsigned fraction: -0.5 is value -1 with fraction 0x8000.
// M21 lands in xy and M12 in yx, because x' is M11 * x + M21 * y in the classic matrix.
GlyphTransform FromMat2(const MAT2& m) {
  auto v = [](const FIXED& f) { return f.value + f.fract / 65536.0; };
  return {v(m.eM11), v(m.eM21), v(m.eM12), v(m.eM22)};
}

// The angle is in tenths of a degree, counterclockwise with y pointing up. Any value is first
// brought into 0 to 3599, so -900 is handled as 2700.
GlyphTransform Rotation(int tenths) {
  int a = ((tenths % 3600) + 3600) % 3600;
  // Exact quarter turns, so upright text keeps whole coordinates.
  if (a == 0) return {};
  if (a == 900) return {0, -1, 1, 0};
  if (a == 1800) return {-1, 0, 0, -1};
  if (a == 2700) return {0, 1, -1, 0};
  double r = a * M_PI / 1800.0, c = std::cos(r), s = std::sin(r);
  return {c, -s, s, c};
}

// The product applies b first and then a, so the order of the factors matters.
GlyphTransform operator*(const GlyphTransform& a, const GlyphTransform& b) {
  return {a.xx * b.xx + a.xy * b.yx, a.xx * b.xy + a.xy * b.yy, a.yx * b.xx + a.yy * b.yx, a.yx * b.xy + a.yy * b.yy};
}

// Fills gm and, if wanted, outline, in device units. False means a bad glyph index or a failed
// load or walk. A blank glyph such as a space succeeds with its advance set and an empty box.
bool Font::GetGlyphOutline(UINT glyph, GlyphMetrics& gm, GlyphOutline* outline, const GlyphTransform* transform) const {
  gm = {};
  if (outline) outline->clear();
  FontImpl& im = *impl_;
  // The face has a single glyph slot which the next load overwrites, so the lock is held until the
  // outline has been walked.
  std::lock_guard lock(im.mutex);
  if (glyph >= UINT(im.face->num_glyphs)) return false;
  // Loaded in unhinted design units; the builder does the scaling, so one route serves any size,
  // stretch and rotation.
  if (FT_Load_Glyph(im.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = im.face->glyph;
  const GlyphTransform t = transform ? *transform : GlyphTransform{};
  const bool rot = IsRotatedGlyph(glyph);
  const double sx = im.scale * im.scaleX, sy = im.scale;
  const int adv = GlyphAdvance(glyph);
  // The advance turns with the glyph; the classic y increment runs downwards.
  gm.gmCellIncX = Short(t.xx * adv);
  // For a turn of 900 tenths and an advance of 10, yx is 1, so the x increment is 0 and the y
  // increment -10, which is upwards.
  gm.gmCellIncY = Short(-(t.yx * adv));
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return true;
  if (im.synthBold) {
    // A 24th of the em wider and higher, in design units before the horizontal stretch.
    const double upem = im.face->units_per_EM;
    // The builder multiplies x by scaleX later, so the horizontal strength is divided by it here.
    // With 2400 units per em it is 100 units, or 50 at a stretch of 2, and ends up equally bold
    // both ways.
    FT_Outline_EmboldenXY(&slot->outline, FT_Pos(std::lround(upem / 24 / im.scaleX)), FT_Pos(std::lround(upem / 24)));
  }
  // A turned glyph: its em box stands on the baseline, centred between ascent and descent.
  const double shiftX = im.tm.tmDescent;
  // Dividing by 128 gives half the advance, which is in 64ths. With ascent 18, descent 6 and an
  // advance of 20 the shift is 6 + 10 = 16, so x from 0 to 20 becomes y from 16 to -4, centred on
  // 6, the middle of the cell.
  const double shiftY = (im.tm.tmAscent - im.tm.tmDescent) / 2.0 + hb_font_get_glyph_h_advance(im.hb, glyph) / 128.0;
  OutlineBuilder ob{outline, sx, sy, rot, shiftX, shiftY, im.synthItalic ? kSynthSlant : 0.0, t};
  FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  if (FT_Outline_Decompose(&slot->outline, &funcs, &ob) != 0) return false;
  if (ob.maxX < ob.minX) return true;
  auto clampL = [](double v) { return LONG(std::clamp(v, -2.0e9, 2.0e9)); };
  // Rounding noise of the scaled design units must not widen the box by a unit.
  constexpr double kEps = 1.0 / 1024;
  // The box goes outwards to whole units: a left edge of 2.9999 counts as 3 instead of widening to
  // 2, and a right edge of 7.0005 counts as 7.
  LONG l = clampL(std::floor(ob.minX + kEps)), r = clampL(std::ceil(ob.maxX - kEps));
  LONG b = clampL(std::floor(ob.minY + kEps)), top = clampL(std::ceil(ob.maxY - kEps));
  // Even a flat outline, such as a hairline, gets a box of at least one unit.
  gm.gmBlackBoxX = UINT(std::max<LONG>(1, r - l));
  gm.gmBlackBoxY = UINT(std::max<LONG>(1, top - b));
  gm.gmptGlyphOrigin = {l, top};
  return true;
}

// The classic buffer protocol on top of the other overload: no buffer or size 0 returns the bytes
// needed, and a buffer that is too small fails. gm is filled before the buffer is looked at, so a
// size query delivers the metrics as well. Formats other than metrics and native outlines give
// GDI_ERROR.
DWORD Font::GetGlyphOutline(UINT code, UINT format, GlyphMetrics* gm, DWORD bufSize, void* buf,
                            const GlyphTransform* transform) const {
  UINT glyph = (format & GGO_GLYPH_INDEX) ? code : GlyphForChar(char32_t(code));
  GlyphMetrics m;
  GlyphOutline outline;
  const UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
  if (kind != GGO_METRICS && kind != GGO_NATIVE) return GDI_ERROR;
  if (!GetGlyphOutline(glyph, m, kind == GGO_NATIVE ? &outline : nullptr, transform)) return GDI_ERROR;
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
  // The bytes are put out one by one, low byte first, so the layout does not depend on the host.
  auto put16 = [&](std::uint16_t v) { out.push_back(BYTE(v)); out.push_back(BYTE(v >> 8)); };
  auto put32 = [&](std::uint32_t v) { put16(std::uint16_t(v)); put16(std::uint16_t(v >> 16)); };
  for (const auto& c : outline) {
    size_t start = out.size();
    // A placeholder for the contour's byte count, which is known only after its curves are written
    // and is patched in below.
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
    // The count includes the 16-byte header. A contour with one line record of three points takes
    // 16 + 4 + 3 * 8 = 44 bytes.
    std::uint32_t cb = std::uint32_t(out.size() - start);
    for (int k = 0; k < 4; ++k) out[start + k] = BYTE(cb >> (8 * k));
  }
  return out;
}

// Reads the file directly, without the caches or the installed-font list, so the file need not be
// installed. An unreadable file gives an empty list.
std::vector<BYTE> FontCharSets(const std::string& filePath, int faceIndex) {
  int count = 0;
  FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(filePath.c_str()), faceIndex, nullptr, &count);
  if (!p) return {};
  std::vector<BYTE> sets = CharSetsOfPattern(p);
  FcPatternDestroy(p);
  return sets;
}

// The family that a description would really get, without opening the font. It is empty when
// nothing matches, and an "@" in the request is not carried over.
std::u16string MatchFaceName(const LogFont& lf) {
  std::lock_guard lock(g_mutex);
  Matched match;
  if (!MatchLocked(lf, match)) return {};
  return match.family;
}

namespace {
struct ListedFace {
  std::u16string family, style, fullName;
  int weight = 400;
  bool italic = false;
  std::vector<BYTE> sets;
};

// Lists the installed faces of a family, or of all families when the name is empty. Names are
// copied out, so the result does not depend on fontconfig's set, and the lock is gone when the
// function returns.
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
  // Within a family, upright faces come first, then weights nearest to 400: 300, 400 and 700 come
  // out as 400, 300, 700. EnumFontFamiliesEx relies on this when it shows one face per family.
  std::sort(out.begin(), out.end(), [](const ListedFace& a, const ListedFace& b) {
    if (a.family != b.family) return a.family < b.family;
    if (a.italic != b.italic) return !a.italic;
    if (a.weight != b.weight) return std::abs(a.weight - 400) < std::abs(b.weight - 400);
    return a.style < b.style;
  });
  return out;
}

// Folds case for ASCII letters only; other characters must be identical.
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

// Looks through the listed faces, since a match would offer a substitute for an unknown name. An
// empty name, or "@" alone, is not installed.
bool IsFaceInstalled(std::u16string_view face) {
  std::u16string f(face);
  if (!f.empty() && f[0] == u'@') f.erase(0, 1);
  if (f.empty()) return false;
  for (const auto& lf : ListFaces(f))
    if (SameFace(lf.family, f)) return true;
  return false;
}

// Calls proc once for each face and character set that passes the filter, and stops when it
// returns 0. The return value is that of the last call, or 1 when there was none. The list is a
// copy and the lock is free during the calls, so proc may use the font functions itself.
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
      // Without a face name, each family appears once per character set, represented by the first
      // face in the sorted list. With a name, each of its styles is reported.
      if (face.empty() && !seenFamily.insert({f.family, set}).second) continue;
      EnumLogFontEx e;
      SetFaceName(e.elfLogFont, f.family);
      e.elfLogFont.lfWeight = f.weight;
      e.elfLogFont.lfItalic = f.italic ? 255 : 0;
      e.elfLogFont.lfCharSet = set;
      // An em of 120 units serves as the sample size. The height reported afterwards is the
      // resulting cell height, which is positive.
      e.elfLogFont.lfHeight = -120;
      auto font = Font::Get(e.elfLogFont);
      if (!font) continue;
      TextMetric tm = font->GetTextMetrics();
      // The font may report another set if it was matched differently, so the set being listed is
      // written over it.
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

namespace {

// Font files registered by AddFontResourceW, by the name given: the font file and the count.
struct AppFont {
  std::string fontFile;
  int count = 0;
};
std::map<std::string, AppFont> g_appFonts;

constexpr std::string_view kResourceMagic = "VXFONTRES1\n";

// The font file a name stands for: itself, or the file a font resource file names.
std::string ResolveFontResource(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  char buf[4097];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::string_view head(buf, n);
  if (head.substr(0, kResourceMagic.size()) != kResourceMagic) return path;
  head.remove_prefix(kResourceMagic.size());
  const size_t end = head.find('\n');
  if (end == std::string_view::npos || end == 0 || head[0] != '/' || head.substr(0, end).find('\0') != std::string_view::npos)
    return {};
  return std::string(head.substr(0, end));
}

// 0 means that fontconfig cannot read the file as a font; AddFontResourceW and
// CreateScalableFontResourceW use this as their validity test. A collection counts each of its
// faces.
int FaceCount(const std::string& fontFile) {
  int count = 0;
  FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(fontFile.c_str()), 0, nullptr, &count);
  if (!p) return 0;
  FcPatternDestroy(p);
  return std::max(count, 1);
}

// Puts each registered file into the current configuration once, whatever its count. The caller
// holds g_mutex.
void AddAppFontsLocked() {
  for (const auto& [name, af] : g_appFonts)
    FcConfigAppFontAddFile(Config(), reinterpret_cast<const FcChar8*>(af.fontFile.c_str()));
}

}  // namespace

bool SetFontConfigFile(const std::string& path) {
  std::lock_guard lock(g_mutex);
  FcConfig* cfg = FcConfigCreate();
  // The new configuration is loaded completely before the old one is touched, so a failure leaves
  // everything as it was.
  if (!FcConfigParseAndLoad(cfg, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) || !FcConfigBuildFonts(cfg)) {
    FcConfigDestroy(cfg);
    return false;
  }
  if (g_config) FcConfigDestroy(g_config);
  g_config = cfg;
  // Application fonts live inside a configuration, so the registered ones must be added again to
  // the new one.
  AddAppFontsLocked();
  g_fonts.clear();
  g_matches.clear();
  return true;
}

}  // namespace vx

// Registers a font file, or the font a resource file names, and returns its number of faces, 0 on
// failure. Registrations are counted by the name given, so each successful call needs its own
// RemoveFontResourceW with the same name.
int AddFontResourceW(LPCWSTR file) {
  if (!file || !*file) return 0;
  std::lock_guard lock(vx::g_mutex);
  const std::string name = vx::Utf8(std::u16string_view(file));
  if (auto it = vx::g_appFonts.find(name); it != vx::g_appFonts.end()) {
    // fontconfig already has the file, so only the count rises and the caches stay.
    ++it->second.count;
    return vx::FaceCount(it->second.fontFile);
  }
  const std::string fontFile = vx::ResolveFontResource(name);
  if (fontFile.empty()) return 0;
  const int faces = vx::FaceCount(fontFile);
  if (faces == 0) return 0;
  if (!FcConfigAppFontAddFile(vx::Config(), reinterpret_cast<const FcChar8*>(fontFile.c_str()))) return 0;
  vx::g_appFonts[name] = {fontFile, 1};
  vx::g_fonts.clear();  // a description may match the new face now
  vx::g_matches.clear();
  return faces;
}

// Succeeds without further effect while other registrations of the name remain: after two adds,
// the first removal only lowers the count and the second takes the font out.
BOOL RemoveFontResourceW(LPCWSTR file) {
  if (!file) return FALSE;
  std::lock_guard lock(vx::g_mutex);
  auto it = vx::g_appFonts.find(vx::Utf8(std::u16string_view(file)));
  if (it == vx::g_appFonts.end()) return FALSE;
  if (--it->second.count > 0) return TRUE;
  // Must come before the fonts are added back, or the removed one would return with them.
  vx::g_appFonts.erase(it);
  // fontconfig drops application fonts only all at once: the others go back in.
  FcConfigAppFontClear(vx::Config());
  vx::AddAppFontsLocked();
  vx::g_fonts.clear();
  vx::g_matches.clear();
  return TRUE;
}

// Writes a small text file, the magic line followed by the font's path, which ResolveFontResource
// reads back. It fails if the font cannot be read or the resource file already exists.
BOOL CreateScalableFontResourceW(DWORD hidden, LPCWSTR resFile, LPCWSTR fontFile, LPCWSTR currentPath) {
  (void)hidden;
  if (!resFile || !*resFile || !fontFile || !*fontFile) return FALSE;
  std::string font = vx::Utf8(std::u16string_view(fontFile));
  if (font[0] != '/' && currentPath && *currentPath) {
    std::string dir = vx::Utf8(std::u16string_view(currentPath));
    if (dir.back() != '/') dir += '/';
    font = dir + font;
  }
  // The reader accepts only an absolute path that ends at the first newline, so a path that could
  // not be read back is refused before anything is written.
  if (font[0] != '/' || font.find('\n') != std::string::npos || vx::FaceCount(font) == 0) return FALSE;
  const std::string res = vx::Utf8(std::u16string_view(resFile));
  // Written beside its place and linked there, so it appears whole or not at all and an
  // existing file is never replaced.
  std::string tmp = res + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return FALSE;
  const std::string body = std::string(vx::kResourceMagic) + font + "\n";
  // A short write counts as a failure, and so does an error reported by close, because some write
  // errors show up only then.
  bool ok = ::write(fd, body.data(), body.size()) == ssize_t(body.size());
  ok = (::close(fd) == 0) && ok;
  // link fails when the target name exists, whereas a rename would replace it. The temporary name
  // is removed afterwards in either case.
  ok = ok && ::link(tmp.c_str(), res.c_str()) == 0;
  ::unlink(tmp.c_str());
  return ok ? TRUE : FALSE;
}
