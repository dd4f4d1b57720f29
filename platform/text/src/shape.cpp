/*
 * Turns UTF-16 text into positioned glyphs. ScriptItemize cuts text into items of one direction
 * and one script, ScriptLayout puts the items in visual order, ScriptShape yields glyphs and
 * ScriptPlace their advances and offsets. Shaping goes through ShapeText, which looks in a cache
 * shared by all threads under one mutex and calls HarfBuzz on a miss. ScriptShape also notes its
 * runs per thread, so ScriptPlace should follow it on the same thread to get kerned positions
 * instead of plain advances. LayoutLine performs the whole sequence for one line, and MeasureLine
 * adds up its advances.
 */
#include "vx/text/shape.h"

#include "font_impl.h"

#include <hb-ot.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vx {

// Script numbers here are ICU's plus one, which leaves 0 free for "no script of its own": common,
// inherited and unknown characters, and ICU's negative error value. Arabic is 2 in ICU and so 3
// here. The limit of 1023 keeps the result within the ten bits that ScriptItemize stores in
// eScript.
WORD ScriptFromIcu(int icuScript) {
  if (icuScript <= USCRIPT_INHERITED || icuScript == USCRIPT_UNKNOWN || icuScript >= 1023) return 0;
  return WORD(icuScript + 1);
}
// Inverse of ScriptFromIcu, except that 0 comes back as common, whichever of the scriptless values
// it stood for.
int IcuFromScript(WORD eScript) { return eScript == 0 ? USCRIPT_COMMON : int(eScript) - 1; }

// Lists the scripts that count as simple, so a script ICU adds later is taken as complex.
// ShapeUncached runs its font coverage check for complex scripts alone, and script 0 never gets
// that check.
bool IsComplexScript(WORD eScript) {
  switch (IcuFromScript(eScript)) {
    case USCRIPT_COMMON: case USCRIPT_INHERITED: case USCRIPT_LATIN: case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC: case USCRIPT_HAN: case USCRIPT_HIRAGANA: case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL: case USCRIPT_BOPOMOFO: case USCRIPT_ARMENIAN: case USCRIPT_GEORGIAN:
      return false;
    default:
      return true;
  }
}

// Sums in 64 bits and clamps at the end, so a very long run saturates instead of overflowing an
// int.
int ShapedRun::Width() const {
  long long w = 0;
  for (int a : advances) w += a;
  return int(std::clamp<long long>(w, INT32_MIN, INT32_MAX));
}

namespace {

// Decodes the character starting at unit i, which must be below t.size(). The pair D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
char32_t CodePointAt(std::u16string_view t, size_t i) {
  char16_t c = t[i];
  if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000)
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (t[i + 1] - 0xDC00);
  // Half a pair gives U+FFFD. That includes an index pointing at the low half of a valid pair, so
  // callers that walk unit by unit must deal with low halves themselves.
  if (c >= 0xD800 && c < 0xE000) return 0xFFFD;
  return c;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The zero of the digits an item's European digits take, or 0 when they stay.
char16_t NativeZero(const SCRIPT_ANALYSIS& sa) {
  // The flag and the kind are set per item by MarkDigitItems. With Persian digits the zero is
  // 0x06F0, so ShapeUncached turns '5' into 0x06F5.
  if (!sa.s.fDigitSubstitute) return 0;
  switch (sa.s.fEngineReserved) {
    case kDigitsArabicIndic: return 0x0660;
    case kDigitsPersian: return 0x06F0;
    default: return IcuFromScript(sa.eScript) == USCRIPT_ARABIC ? 0x0660 : 0;
  }
}

// Does the shaping for ShapeText without touching the cache. Glyph arrays come out in visual
// order, left to right, while logClust is indexed by character in logical order. A failure is
// reported in run->hr with the glyph arrays left empty.
std::shared_ptr<ShapedRun> ShapeUncached(const Font& font, std::u16string_view text, const SCRIPT_ANALYSIS& sa) {
  auto run = std::make_shared<ShapedRun>();
  const FontImpl& im = font.Impl();
  const size_t n = text.size();
  const bool rtl = sa.fRTL;
  const char16_t zero = NativeZero(sa);
  std::u16string substituted;
  if (zero) {
    substituted.assign(text);
    for (auto& c : substituted)
      if (c >= u'0' && c <= u'9') c = char16_t(zero + (c - u'0'));
  }
  // Digit substitution swaps one unit for one unit, so indexes into work are also indexes into the
  // caller's text.
  const std::u16string_view work = zero ? std::u16string_view(substituted) : text;
  const UINT blank = font.GlyphForChar(' ');

  if (sa.fNoGlyphIndex) {
    // By character codes: one entry per UTF-16 unit.
    run->glyphs.resize(n);
    run->logClust.resize(n);
    run->visAttr.assign(n, SCRIPT_VISATTR{});
    run->advances.resize(n);
    run->offsets.assign(n, GOFFSET{0, 0});
    for (size_t i = 0; i < n; ++i) {
      size_t g = rtl ? n - 1 - i : i;
      char16_t c = work[i];
      run->glyphs[g] = c;
      run->logClust[i] = WORD(g);
      // A surrogate pair fills two entries. The high half carries the advance of the whole
      // character and the low half gets 0, so the pair is not measured twice.
      bool low = c >= 0xDC00 && c < 0xE000 && i > 0 && work[i - 1] >= 0xD800 && work[i - 1] < 0xDC00;
      char32_t cp = low ? 0 : CodePointAt(work, i);
      run->advances[g] = (low || IsControl(cp)) ? 0 : font.GlyphAdvance(font.GlyphForChar(cp));
      run->visAttr[g].fClusterStart = 1;
      run->visAttr[g].uJustification = c == u' ' ? SCRIPT_JUSTIFY_BLANK : SCRIPT_JUSTIFY_CHARACTER;
    }
    return run;
  }

  // A complex script is refused only if the text has characters of that script and the font maps
  // none of them. One mapped character is enough to go on, and text of spaces or digits alone
  // passes too.
  if (IsComplexScript(sa.eScript)) {
    bool any = false;
    for (size_t i = 0; i < n && !any; ++i) {
      char32_t cp = CodePointAt(work, i);
      UErrorCode err = U_ZERO_ERROR;
      int sc = uscript_getScript(UChar32(cp), &err);
      if (ScriptFromIcu(sc) == sa.eScript && font.GlyphForChar(cp) != 0) any = true;
    }
    bool hasScriptChar = false;
    for (size_t i = 0; i < n; ++i) {
      UErrorCode err = U_ZERO_ERROR;
      if (ScriptFromIcu(uscript_getScript(UChar32(CodePointAt(work, i)), &err)) == sa.eScript) hasScriptChar = true;
    }
    if (hasScriptChar && !any) {
      // The caller can shape again with eScript set to 0, which skips this check; LayoutLine does
      // so.
      run->hr = USP_E_SCRIPT_NOT_IN_FONT;
      return run;
    }
  }

  // One buffer per thread, reset to its new state for each run: shaping a merge's fresh value
  // for every record need not allocate one.
  thread_local std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> kept(hb_buffer_create(), &hb_buffer_destroy);
  hb_buffer_t* buf = kept.get();
  hb_buffer_reset(buf);
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(work.data()), int(n), 0, int(n));
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // With eScript 0 the script stays unset, and the guess below takes it from the text. The guess
  // fills in only what is still unset, so the direction set above holds.
  if (sa.eScript) {
    const char* tag = uscript_getShortName(UScriptCode(IcuFromScript(sa.eScript)));
    if (tag) hb_buffer_set_script(buf, hb_script_from_string(tag, -1));
  }
  hb_buffer_guess_segment_properties(buf);
  std::vector<hb_feature_t> feats;
  // Vertical fonts ask for the vertical alternate forms; both features cover the whole run, from 0
  // to UINT_MAX.
  if (im.vertical) {
    feats.push_back({HB_TAG('v', 'e', 'r', 't'), 1, 0, UINT_MAX});
    feats.push_back({HB_TAG('v', 'r', 't', '2'), 1, 0, UINT_MAX});
  }
  if (sa.s.fInhibitLigate) {
    feats.push_back({HB_TAG('l', 'i', 'g', 'a'), 0, 0, UINT_MAX});
    feats.push_back({HB_TAG('c', 'l', 'i', 'g'), 0, 0, UINT_MAX});
  }
  hb_shape(im.hb, buf, feats.data(), unsigned(feats.size()));
  unsigned count = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  hb_face_t* face = hb_font_get_face(im.hb);
  run->glyphs.resize(count);
  run->visAttr.assign(count, SCRIPT_VISATTR{});
  run->advances.resize(count);
  run->offsets.resize(count);
  for (unsigned g = 0; g < count; ++g) {
    // A cluster is the index of a character in work. The clamp keeps the lookup inside the text,
    // and an empty text reads no character at all.
    unsigned cl = std::min<unsigned>(info[g].cluster, unsigned(n ? n - 1 : 0));
    char32_t cp = n ? CodePointAt(work, cl) : 0;
    WORD gi = WORD(info[g].codepoint);
    // Positions are handled as 1/64 units and rounded glyph by glyph: an advance of 650 is 10.16
    // and becomes 10. Widths are sums of these rounded values, so measuring and drawing agree.
    int adv = int(std::lround(pos[g].x_advance / 64.0));
    GOFFSET off{LONG(std::lround(pos[g].x_offset / 64.0)), LONG(std::lround(pos[g].y_offset / 64.0))};
    auto& va = run->visAttr[g];
    if (IsControl(cp)) {
      // Controls show nothing and take no room.
      gi = WORD(blank);
      adv = 0;
      off = {0, 0};
    }
    // Marks and controls with no advance must stay at 0, or bold text would push a mark's base and
    // the next letter apart.
    if (adv != 0) adv += im.boldExtra;
    // This comes after the bold step on purpose: a rotated glyph advances by the full text height,
    // with no bold extra, and drops its offset.
    if (font.IsRotatedGlyph(gi)) {
      adv = im.tm.tmHeight;
      off = {0, 0};
    }
    va.fDiacritic = hb_ot_layout_get_glyph_class(face, gi) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
    // Invisible format characters (joiners, marks of direction) come out with no advance.
    va.fZeroWidth = !IsControl(cp) && adv == 0 && !va.fDiacritic;
    va.uJustification = va.fDiacritic ? SCRIPT_JUSTIFY_NONE : (cp == U' ' ? SCRIPT_JUSTIFY_BLANK : SCRIPT_JUSTIFY_CHARACTER);
    run->glyphs[g] = gi;
    run->advances[g] = adv;
    run->offsets[g] = off;
  }
  // Log clusters: each character points at its cluster's logically first glyph (the leftmost
  // for LTR, the rightmost for RTL); characters without glyphs join the cluster before them.
  run->logClust.assign(n, 0);
  thread_local std::vector<int> first;
  first.assign(n, -1);
  // Walks the glyphs in logical order, which is right to left for RTL, and keeps the first glyph
  // seen for each cluster. A ligature of two characters followed by a third gives clusters 0 and
  // 2, so first becomes 0, -1, 1 and logClust becomes 0, 0, 1. Three plain RTL letters give
  // logClust 2, 1, 0.
  for (unsigned k = 0; k < count; ++k) {
    unsigned g = rtl ? count - 1 - k : k;
    unsigned cl = info[g].cluster;
    if (cl < n && first[cl] < 0) first[cl] = int(g);
  }
  // Characters ahead of the first recorded cluster start from the logically first glyph, the last
  // one in the array for RTL.
  int cur = count ? (rtl ? int(count) - 1 : 0) : 0;
  for (size_t i = 0; i < n; ++i) {
    if (first[i] >= 0) cur = first[i];
    run->logClust[i] = WORD(cur);
  }
  for (size_t i = 0; i < n; ++i)
    if (first[i] >= 0) run->visAttr[first[i]].fClusterStart = 1;
  return run;
}

// Equality compares the full text, so two texts with the same hash never share a run. The text
// field carries one extra unit at its end, added by ShapeText.
struct CacheKey {
  std::uint64_t font;
  WORD flags;
  std::u16string text;
  bool operator==(const CacheKey& o) const { return font == o.font && flags == o.flags && text == o.text; }
};
// Hashed rather than ordered: a lookup in a full generation is one probe, not a dozen string
// comparisons through scattered tree nodes.
struct CacheKeyHash {
  size_t operator()(const CacheKey& k) const {
    const size_t h = std::hash<std::u16string_view>()(k.text);
    return h ^ (size_t(k.font) * 0x9E3779B97F4A7C15ull + k.flags + (h << 6) + (h >> 2));
  }
};
// Two generations: when the newer is full it becomes the older one, and a run found only there
// moves up. A merge that shapes new values for every record keeps a cache of bounded size, in
// which a lookup does not slow down with the records printed, while the runs still in use
// (a fitting pass through many sizes, the fixed texts of a label) stay.
using ShapeCache = std::unordered_map<CacheKey, std::shared_ptr<const ShapedRun>, CacheKeyHash>;
std::mutex g_cacheMutex;
// Both maps and g_cacheChars are guarded by g_cacheMutex. The runs are shared and const, so a
// caller may go on using one after it has left the cache.
ShapeCache g_cache, g_older;
size_t g_cacheChars = 0;
// Bounds the newer generation by the total of its key lengths, not by its number of runs. The
// older one was filled under the same bound.
constexpr size_t kCacheLimitChars = 32u << 10;

// The caller must hold g_cacheMutex. When the new key would pass the limit, the newer generation
// replaces the older one, whose runs are dropped unless moved up before. A key longer than the
// limit is still stored, and the next insertion then starts a new generation.
void CacheRun(CacheKey&& key, std::shared_ptr<const ShapedRun> run) {
  const size_t chars = key.text.size();
  if (g_cacheChars + chars > kCacheLimitChars) {
    g_older = std::move(g_cache);
    g_cache.clear();
    g_cacheChars = 0;
  }
  g_cacheChars += chars;
  g_cache.emplace(std::move(key), std::move(run));
}

}  // namespace

// Returns the cached run for this font, text and analysis, or shapes and caches it. Failed runs
// are cached as well, so a script the font lacks is not looked up character by character each
// time.
std::shared_ptr<const ShapedRun> ShapeText(const Font& font, std::u16string_view text, const SCRIPT_ANALYSIS& sa) {
  WORD w;
  std::memcpy(&w, &sa, sizeof w);
  WORD s;
  std::memcpy(&s, &sa.s, sizeof s);
  // The key of a lookup is kept per thread, so that a lookup allocates nothing; a run cached
  // takes a copy.
  thread_local CacheKey key;
  key.font = font.Impl().id;
  key.flags = WORD(w);
  key.text.assign(text);
  // The mask keeps bits 8, 9, 14 and 15 of the state word. The embedding level is left out, so the
  // same text at levels 0 and 2 shares one run; direction is already part of the flags. The unit
  // is always appended, even when 0, so it cannot be confused with the text's own last character.
  key.text.push_back(char16_t(s & 0xC300));  // digit substitution and ligature bits shape too
  {
    std::lock_guard lock(g_cacheMutex);
    if (auto it = g_cache.find(key); it != g_cache.end()) return it->second;
    if (auto it = g_older.find(key); it != g_older.end()) {
      // The pointer is copied before the erase, which destroys the map's own. Erasing first also
      // keeps the run from sitting in both generations.
      std::shared_ptr<const ShapedRun> run = it->second;
      g_older.erase(it);
      CacheRun(CacheKey(key), run);
      return run;
    }
  }
  // Shaping runs outside the lock, so other threads can look up meanwhile. Two threads may shape
  // the same text at once; emplace then keeps the entry that came first, and each thread returns
  // its own equal run.
  CacheKey owned(key);
  std::shared_ptr<const ShapedRun> run = ShapeUncached(font, text, sa);
  std::lock_guard lock(g_cacheMutex);
  CacheRun(std::move(owned), run);
  return run;
}

// Runs already handed out, and those in the per-thread recent list, live on through their shared
// pointers.
void ClearShapeCache() {
  std::lock_guard lock(g_cacheMutex);
  g_cache.clear();
  g_older.clear();
  g_cacheChars = 0;
}

namespace {
// The last runs shaped on this thread, so placing finds their kerning and mark positions.
struct Recent {
  std::uint64_t font = 0;
  std::shared_ptr<const ShapedRun> run;
};
// A ring of eight: t_next counts up without end and is taken modulo 8, so the newest run
// overwrites the oldest.
thread_local Recent t_recent[8];
thread_local unsigned t_next = 0;
}  // namespace

}  // namespace vx

using vx::Font;

namespace {

WORD DigitsOfLanguage(WORD primary) {
  // The low ten bits are the primary language, so 0x0429 and 0x29 both select Persian digits.
  switch (primary & 0x3FF) {
    case 0x01: return vx::kDigitsArabicIndic;  // Arabic
    case 0x29: case 0x20: case 0x63: case 0x8C: return vx::kDigitsPersian;  // Farsi, Urdu, Pashto, Dari
    default: return vx::kDigitsByScript;
  }
}

// Which items draw their European digits as native digits. National and traditional
// substitution: every item, in the digits of the control's language. Context substitution:
// items whose letters (or, for digits alone, the letters before them) are Arabic; digits with
// no letters before them follow fArabicNumContext.
void MarkDigitItems(std::u16string_view text, const SCRIPT_CONTROL* sc, const SCRIPT_STATE* ss,
                    SCRIPT_ITEM* items, int count) {
  const bool on = ss && ss->fDigitSubstitute;
  const WORD lang = sc ? WORD(sc->uDefaultLanguage) : 0;
  const bool context = !sc || sc->fContextDigits;
  const WORD own = DigitsOfLanguage(lang);
  for (int i = 0; i < count; ++i) {
    SCRIPT_ANALYSIS& a = items[i].a;
    a.s.fDigitSubstitute = 0;
    a.s.fEngineReserved = 0;
    if (!on) continue;
    // Reads the start of the following item as this one's end, so items must hold a terminating
    // entry at index count. ScriptItemize writes it before calling here.
    const size_t from = size_t(items[i].iCharPos), to = size_t(items[i + 1].iCharPos);
    bool digits = false;
    for (size_t k = from; k < to && !digits; ++k) digits = text[k] >= u'0' && text[k] <= u'9';
    if (!digits) continue;
    WORD kind = vx::kDigitsByScript;
    if (!context) {
      kind = own;
    } else {
      int script = vx::IcuFromScript(a.eScript);
      if (a.eScript == 0) {
        bool arabic = ss->fArabicNumContext;
        for (size_t k = from; k-- > 0;) {
          UErrorCode e = U_ZERO_ERROR;
          int sk = uscript_getScript(UChar32(text[k]), &e);
          if (sk > USCRIPT_INHERITED && sk != USCRIPT_UNKNOWN) {
            arabic = sk == USCRIPT_ARABIC;
            break;
          }
        }
        script = arabic ? USCRIPT_ARABIC : USCRIPT_COMMON;
      }
      // In context mode only Arabic items change, and the language merely picks the digit shapes.
      // With Farsi as the language, Arabic text gets Persian digits and Latin text keeps its
      // European ones; with no control given, Arabic text gets Arabic-Indic digits.
      if (script == USCRIPT_ARABIC) kind = own != vx::kDigitsByScript ? own : WORD(vx::kDigitsArabicIndic);
    }
    if (kind == vx::kDigitsByScript) continue;
    a.s.fDigitSubstitute = 1;
    a.s.fEngineReserved = kind & 3;
  }
}

}  // namespace

// Needs room for the items plus one terminator, hence at least 2 entries. An item ends where the
// embedding level or the resolved script changes. If cMaxItems is too small the result is
// E_OUTOFMEMORY, pcItems is not set and the entries already written must be ignored.
HRESULT ScriptItemize(const WCHAR* text, int cch, int cMaxItems, const SCRIPT_CONTROL* psControl,
                      const SCRIPT_STATE* psState, SCRIPT_ITEM* items, int* pcItems) {
  if (!text || cch <= 0 || !items || cMaxItems < 2) return E_INVALIDARG;
  const int base = psState ? (psState->uBidiLevel & 1) : 0;
  // Starts out with the base level throughout, so if ICU fails the text is still itemized in the
  // paragraph's direction.
  std::vector<UBiDiLevel> levels(static_cast<size_t>(cch), UBiDiLevel(base));
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(cch, 0, &err);
  if (U_SUCCESS(err)) ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text), cch, UBiDiLevel(base), nullptr, &err);
  if (U_SUCCESS(err)) {
    const UBiDiLevel* lv = ubidi_getLevels(bidi, &err);
    if (U_SUCCESS(err) && lv) std::copy_n(lv, cch, levels.begin());
  }
  if (bidi) ubidi_close(bidi);
  // Script per unit; common and inherited characters take the script before them, or after
  // them at the start of a level run.
  std::vector<WORD> script(static_cast<size_t>(cch), WORD(0));
  for (int i = 0; i < cch;) {
    char32_t cp = vx::CodePointAt(std::u16string_view(text, size_t(cch)), size_t(i));
    UErrorCode e = U_ZERO_ERROR;
    WORD sc = vx::ScriptFromIcu(uscript_getScript(UChar32(cp), &e));
    int len = cp >= 0x10000 ? 2 : 1;
    // Both halves of a pair get the same script, so a script change cannot split it.
    for (int k = 0; k < len; ++k) script[size_t(i + k)] = sc;
    i += len;
  }
  for (int i = 0; i < cch;) {
    int j = i;
    while (j < cch && levels[size_t(j)] == levels[size_t(i)]) ++j;
    // Forward pass: in "ab, " the comma and the space become Latin. Characters before the first
    // letter stay 0 and are filled by the backward pass, so the bracket in "(ab" becomes Latin as
    // well.
    WORD last = 0;
    for (int k = i; k < j; ++k) {
      if (script[size_t(k)]) last = script[size_t(k)];
      else script[size_t(k)] = last;
    }
    WORD next = 0;
    for (int k = j - 1; k >= i; --k) {
      if (script[size_t(k)]) next = script[size_t(k)];
      else script[size_t(k)] = next;
    }
    // A run of digits or punctuation alone (numbers inside right-to-left text) belongs to
    // the text before it, so context digit shapes follow the letters.
    if (!last && i > 0)
      for (int k = i; k < j; ++k) script[size_t(k)] = script[size_t(i - 1)];
    i = j;
  }
  int count = 0;
  for (int i = 0; i < cch;) {
    int j = i + 1;
    while (j < cch && levels[size_t(j)] == levels[size_t(i)] && script[size_t(j)] == script[size_t(i)]) ++j;
    // Keeps one entry free for the terminator.
    if (count + 1 >= cMaxItems) return E_OUTOFMEMORY;
    SCRIPT_ITEM& it = items[count++];
    std::memset(&it, 0, sizeof it);
    it.iCharPos = i;
    // The caller's state is copied first, then the level is replaced by the item's own.
    // MarkDigitItems later overwrites the digit fields.
    if (psState) it.a.s = *psState;
    it.a.eScript = script[size_t(i)] & 0x3FF;
    it.a.fRTL = levels[size_t(i)] & 1;
    it.a.fLayoutRTL = levels[size_t(i)] & 1;
    it.a.s.uBidiLevel = levels[size_t(i)] & 0x1F;
    i = j;
  }
  std::memset(&items[count], 0, sizeof(SCRIPT_ITEM));
  // The terminator's position is the text length, so the length of item i is items[i + 1].iCharPos
  // - items[i].iCharPos, also for the last one.
  items[count].iCharPos = cch;
  MarkDigitItems(std::u16string_view(text, size_t(cch)), psControl, psState, items, count);
  if (pcItems) *pcItems = count;
  return S_OK;
}

// Takes one level per run and fills whichever maps are given. Levels 0, 1, 1, 0 give a
// visualToLogical of 0, 2, 1, 3.
HRESULT ScriptLayout(int cRuns, const BYTE* levels, int* visualToLogical, int* logicalToVisual) {
  if (cRuns <= 0 || !levels) return E_INVALIDARG;
  std::vector<UBiDiLevel> lv(levels, levels + cRuns);
  // ICU does not reorder when a level is above this bound, which would leave the output maps
  // unfilled.
  for (auto& l : lv) l = UBiDiLevel(std::min<int>(l, UBIDI_MAX_EXPLICIT_LEVEL + 1));
  if (visualToLogical) ubidi_reorderVisual(lv.data(), cRuns, visualToLogical);
  if (logicalToVisual) ubidi_reorderLogical(lv.data(), cRuns, logicalToVisual);
  return S_OK;
}

// Writes to the caller's arrays only once every check has passed. logClust needs cChars entries,
// the glyph arrays up to cMaxGlyphs. After E_OUTOFMEMORY a second call with larger arrays can
// usually take the run from the cache.
HRESULT ScriptShape(const Font& font, const WCHAR* chars, int cChars, int cMaxGlyphs, SCRIPT_ANALYSIS* psa,
                    WORD* glyphs, WORD* logClust, SCRIPT_VISATTR* visAttr, int* pcGlyphs) {
  if (!chars || cChars <= 0 || !psa || !glyphs || !logClust || !pcGlyphs || cMaxGlyphs <= 0) return E_INVALIDARG;
  auto run = vx::ShapeText(font, std::u16string_view(chars, size_t(cChars)), *psa);
  if (FAILED(run->hr)) return run->hr;
  if (run->glyphs.size() > size_t(cMaxGlyphs)) return E_OUTOFMEMORY;
  std::copy(run->glyphs.begin(), run->glyphs.end(), glyphs);
  std::copy(run->logClust.begin(), run->logClust.end(), logClust);
  if (visAttr) std::copy(run->visAttr.begin(), run->visAttr.end(), visAttr);
  *pcGlyphs = int(run->glyphs.size());
  vx::t_recent[vx::t_next++ % 8] = {font.Impl().id, run};
  return S_OK;
}

// Looks for a recent run of this thread with the same font and identical glyphs, and copies its
// advances and offsets. Without one it uses the font's plain advances and zero offsets, so kerning
// and mark placement are lost.
HRESULT ScriptPlace(const Font& font, const WORD* glyphs, int cGlyphs, const SCRIPT_VISATTR* visAttr,
                    SCRIPT_ANALYSIS* psa, int* advance, GOFFSET* offset, ABC* abc) {
  (void)visAttr;
  if (!glyphs || cGlyphs <= 0 || !advance || !psa) return E_INVALIDARG;
  const vx::ShapedRun* found = nullptr;
  for (unsigned k = 0; k < 8 && !found; ++k) {
    // Searches from newest to oldest: with t_next at 3, k = 0 gives (3 + 7) % 8 = 2, the slot
    // written last. The slot keeps the run alive while found points into it.
    const auto& r = vx::t_recent[(vx::t_next + 7 - k) % 8];
    if (r.run && r.font == font.Impl().id && r.run->glyphs.size() == size_t(cGlyphs) &&
        std::equal(r.run->glyphs.begin(), r.run->glyphs.end(), glyphs))
      found = r.run.get();
  }
  long long total = 0;
  for (int g = 0; g < cGlyphs; ++g) {
    int a;
    GOFFSET o{0, 0};
    if (found) {
      a = found->advances[size_t(g)];
      o = found->offsets[size_t(g)];
    } else if (psa->fNoGlyphIndex) {
      // In this mode the entries are character codes, not glyph indexes, so they are mapped first.
      a = font.GlyphAdvance(font.GlyphForChar(glyphs[g]));
    } else {
      a = font.GlyphAdvance(glyphs[g]);
    }
    advance[g] = a;
    if (offset) offset[g] = o;
    total += a;
  }
  // The whole width goes into the middle member with no side bearings. It is unsigned, so a
  // negative total becomes 0.
  if (abc) *abc = {0, UINT(std::max<long long>(0, total)), 0};
  return S_OK;
}

HRESULT ScriptGetFontProperties(const Font& font, SCRIPT_FONTPROPERTIES* props) {
  if (!props) return E_INVALIDARG;
  props->wgBlank = WORD(font.GlyphForChar(' '));
  props->wgDefault = 0;
  props->wgInvalid = 0;
  // U+0640 is the Arabic tatweel, the stroke that lengthens joined letters. A font without it
  // reports 0xFFFF and width 0.
  UINT k = font.GlyphForChar(0x0640);
  props->wgKashida = k ? WORD(k) : 0xFFFF;
  props->iKashidaWidth = k ? font.GlyphAdvance(k) : 0;
  return S_OK;
}

// Hands out a table indexed directly by eScript, entry 0 being text without a script. The table
// belongs to this function and lives until the program ends, so callers must not free it.
HRESULT ScriptGetProperties(const SCRIPT_PROPERTIES*** ppSp, int* piNumScripts) {
  if (!ppSp && !piNumScripts) return E_INVALIDARG;
  struct Table {
    std::vector<SCRIPT_PROPERTIES> props;
    std::vector<const SCRIPT_PROPERTIES*> ptrs;
  };
  static Table table = [] {  // never changed after it is built
    Table t;
    const int count = USCRIPT_CODE_LIMIT + 1;
    t.props.resize(size_t(count));
    for (int e = 0; e < count; ++e) {
      SCRIPT_PROPERTIES& p = t.props[size_t(e)];
      std::memset(&p, 0, sizeof p);
      const int icu = vx::IcuFromScript(WORD(e));
      p.fComplex = e != 0 && vx::IsComplexScript(WORD(e));
      p.bCharSet = DEFAULT_CHARSET;
      switch (icu) {
        case USCRIPT_LATIN: p.bCharSet = ANSI_CHARSET; p.fAmbiguousCharSet = 1; break;
        case USCRIPT_GREEK: p.bCharSet = vx::GREEK_CHARSET; p.langid = 0x08; break;
        case USCRIPT_CYRILLIC: p.bCharSet = vx::RUSSIAN_CHARSET; p.langid = 0x19; p.fAmbiguousCharSet = 1; break;
        case USCRIPT_HEBREW: p.bCharSet = vx::HEBREW_CHARSET; p.langid = 0x0D; p.fNeedsCaretInfo = 1; break;
        case USCRIPT_ARABIC: p.bCharSet = vx::ARABIC_CHARSET; p.langid = 0x01; p.fNeedsCaretInfo = 1; break;
        case USCRIPT_THAI: p.bCharSet = vx::THAI_CHARSET; p.langid = 0x1E; p.fNeedsWordBreaking = 1; p.fNeedsCaretInfo = 1; break;
        case USCRIPT_LAO: case USCRIPT_KHMER: case USCRIPT_MYANMAR:
          p.fNeedsWordBreaking = 1;
          p.fNeedsCaretInfo = 1;
          break;
        case USCRIPT_HIRAGANA: case USCRIPT_KATAKANA: p.bCharSet = SHIFTJIS_CHARSET; p.langid = 0x11; break;
        case USCRIPT_HANGUL: p.bCharSet = vx::HANGUL_CHARSET; p.langid = 0x12; break;
        case USCRIPT_HAN: p.bCharSet = SHIFTJIS_CHARSET; p.fAmbiguousCharSet = 1; break;
        default:
          if (p.fComplex) p.fNeedsCaretInfo = 1;
          break;
      }
      p.fClusterSizeVaries = p.fComplex;
    }
    // The pointers are taken after props has its final size, since growing it would move the
    // entries. Moving the table keeps them valid, but a copy would point into the original.
    for (const auto& p : t.props) t.ptrs.push_back(&p);
    return t;
  }();
  if (ppSp) *ppSp = table.ptrs.data();
  if (piNumScripts) *piNumScripts = int(table.ptrs.size());
  return S_OK;
}

// Resets only the caller's handle. Shaped runs live in the shared cache, which ClearShapeCache
// empties.
HRESULT ScriptFreeCache(SCRIPT_CACHE* psc) {
  if (!psc) return E_INVALIDARG;
  *psc = nullptr;
  return S_OK;
}

HRESULT ScriptRecordDigitSubstitution(LCID locale, SCRIPT_DIGITSUBSTITUTE* sds) {
  if (!sds) return E_INVALIDARG;
  std::memset(sds, 0, sizeof *sds);
  // Must come before the mask: the default locales are placeholders whose low ten bits are 0 and
  // would name no language.
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) locale = GetUserDefaultLCID();
  const DWORD primary = locale & 0x3FF;
  sds->NationalDigitLanguage = primary;
  sds->TraditionalDigitLanguage = primary;
  // Arabic and Farsi show digits by context; everyone else keeps European digits.
  sds->DigitSubstitute = (primary == 0x01 || primary == 0x29) ? SCRIPT_DIGITSUBSTITUTE_CONTEXT : SCRIPT_DIGITSUBSTITUTE_NONE;
  return S_OK;
}

// Turns the recorded choice into the control and state that ScriptItemize reads. For Farsi by
// context, uDefaultLanguage is 0x29 and both flags are set, so digits next to Arabic letters
// become Persian. For NONE the state flag is 0 and the language has no effect.
HRESULT ScriptApplyDigitSubstitution(const SCRIPT_DIGITSUBSTITUTE* sds, SCRIPT_CONTROL* sc, SCRIPT_STATE* ss) {
  if (!sds || !sc || !ss) return E_INVALIDARG;
  sc->uDefaultLanguage = sds->DigitSubstitute == SCRIPT_DIGITSUBSTITUTE_NATIONAL ? sds->NationalDigitLanguage
                                                                                : sds->TraditionalDigitLanguage;
  sc->fContextDigits = sds->DigitSubstitute == SCRIPT_DIGITSUBSTITUTE_CONTEXT;
  ss->fDigitSubstitute = sds->DigitSubstitute != SCRIPT_DIGITSUBSTITUTE_NONE;
  ss->fArabicNumContext = 0;
  return S_OK;
}

namespace vx {

// Returns the glyphs from left to right, each with its pen position x. Items are shaped in visual
// order, so x simply grows by each advance. No digit substitution is requested, so digits keep
// their European form. Empty text or a failed itemization gives an empty result.
std::vector<LaidOutGlyph> LayoutLine(const Font& font, std::u16string_view text, bool rtl) {
  std::vector<LaidOutGlyph> out;
  if (text.empty()) return out;
  const int n = int(std::min<size_t>(text.size(), 0x7FFFFFF));
  SCRIPT_STATE st{};
  st.uBidiLevel = rtl ? 1 : 0;
  // In the worst case each unit is an item of its own, plus the terminator, so itemizing cannot
  // run out of room.
  std::vector<SCRIPT_ITEM> items(static_cast<size_t>(n) + 1);
  int count = 0;
  if (FAILED(ScriptItemize(text.data(), n, n + 1, nullptr, &st, items.data(), &count))) return out;
  std::vector<BYTE> levels(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) levels[size_t(i)] = BYTE(items[size_t(i)].a.s.uBidiLevel);
  std::vector<int> v2l(static_cast<size_t>(count));
  ScriptLayout(count, levels.data(), v2l.data(), nullptr);
  int x = 0;
  for (int v = 0; v < count; ++v) {
    const SCRIPT_ITEM& it = items[size_t(v2l[size_t(v)])];
    const int end = items[size_t(v2l[size_t(v)]) + 1].iCharPos;
    SCRIPT_ANALYSIS sa = it.a;
    auto run = ShapeText(font, text.substr(size_t(it.iCharPos), size_t(end - it.iCharPos)), sa);
    if (run->hr == USP_E_SCRIPT_NOT_IN_FONT) {
      // Script 0 bypasses the coverage check, so the text still yields glyphs, possibly the font's
      // missing-glyph shape, instead of vanishing from the line.
      sa.eScript = 0;
      run = ShapeText(font, text.substr(size_t(it.iCharPos), size_t(end - it.iCharPos)), sa);
    }
    for (size_t g = 0; g < run->glyphs.size(); ++g) {
      out.push_back({run->glyphs[g], bool(sa.fNoGlyphIndex), x, run->offsets[g], run->advances[g]});
      x += run->advances[g];
    }
  }
  return out;
}

// Direction reorders the items but the width is a plain sum of advances, clamped like
// ShapedRun::Width.
int MeasureLine(const Font& font, std::u16string_view text) {
  long long w = 0;
  for (const auto& g : LayoutLine(font, text)) w += g.advance;
  return int(std::clamp<long long>(w, INT32_MIN, INT32_MAX));
}

}  // namespace vx
