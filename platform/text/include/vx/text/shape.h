#pragma once
// Script itemisation, bidi layout and glyph shaping with the classic script-processor
// structures. Fonts come as vx::Font (the device context's selected font); advances and
// offsets are in the font's device units.
#include "vx/base/error.h"
#include "vx/base/locale.h"
#include "vx/base/types.h"
#include "vx/text/font.h"

#include <memory>
#include <string_view>
#include <vector>

constexpr HRESULT USP_E_SCRIPT_NOT_IN_FONT = HRESULT(0x80040200u);

struct SCRIPT_STATE {
  WORD uBidiLevel : 5;
  WORD fOverrideDirection : 1;
  WORD fInhibitSymSwap : 1;
  WORD fCharShape : 1;
  WORD fDigitSubstitute : 1;
  WORD fInhibitLigate : 1;
  WORD fDisplayZWG : 1;
  WORD fArabicNumContext : 1;
  WORD fGcpClusters : 1;
  WORD fReserved : 1;
  WORD fEngineReserved : 2;
};

// The first word: script in bits 0-9, fRTL 0x400, fLayoutRTL 0x800, fLinkBefore 0x1000,
// fLinkAfter 0x2000, fLogicalOrder 0x4000, fNoGlyphIndex 0x8000.
struct SCRIPT_ANALYSIS {
  WORD eScript : 10;
  WORD fRTL : 1;
  WORD fLayoutRTL : 1;
  WORD fLinkBefore : 1;
  WORD fLinkAfter : 1;
  WORD fLogicalOrder : 1;
  WORD fNoGlyphIndex : 1;
  SCRIPT_STATE s;
};

struct SCRIPT_CONTROL {
  DWORD uDefaultLanguage : 16;
  DWORD fContextDigits : 1;
  DWORD fInvertPreBoundDir : 1;
  DWORD fInvertPostBoundDir : 1;
  DWORD fLinkStringBefore : 1;
  DWORD fLinkStringAfter : 1;
  DWORD fNeutralOverride : 1;
  DWORD fNumericOverride : 1;
  DWORD fLegacyBidiClass : 1;
  DWORD fMergeNeutralItems : 1;
  DWORD fReserved : 7;
};

struct SCRIPT_ITEM {
  int iCharPos;
  SCRIPT_ANALYSIS a;
};

enum : WORD {
  SCRIPT_JUSTIFY_NONE = 0, SCRIPT_JUSTIFY_ARABIC_BLANK = 1, SCRIPT_JUSTIFY_CHARACTER = 2,
  SCRIPT_JUSTIFY_BLANK = 4,
};

struct SCRIPT_VISATTR {
  WORD uJustification : 4;
  WORD fClusterStart : 1;
  WORD fDiacritic : 1;
  WORD fZeroWidth : 1;
  WORD fReserved : 1;
  WORD fShapeReserved : 8;
};

struct GOFFSET {
  LONG du;
  LONG dv;
};

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};

// What the script processor knows of a script (ScriptGetProperties, indexed by eScript).
struct SCRIPT_PROPERTIES {
  DWORD langid : 16;               // primary language of the script, 0 when there is none
  DWORD fNumeric : 1;
  DWORD fComplex : 1;              // needs shaping beyond one glyph per character
  DWORD fNeedsWordBreaking : 1;    // words are not separated by spaces
  DWORD fNeedsCaretInfo : 1;       // the caret stops only at cluster boundaries
  DWORD bCharSet : 8;              // the classic character set of the script (DEFAULT_CHARSET: none)
  DWORD fControl : 1;
  DWORD fPrivateUseArea : 1;
  DWORD fNeedsCharacterJustify : 1;
  DWORD fInvalidGlyph : 1;
  DWORD fInvalidLogAttr : 1;
  DWORD fCDM : 1;
  DWORD fAmbiguousCharSet : 1;     // several character sets hold the script
  DWORD fClusterSizeVaries : 1;
  DWORD fRejectInvalid : 1;
};

// Shaping state kept by callers between calls; the shaping cache is the process's own, so
// there is nothing in it to free.
using SCRIPT_CACHE = void*;

struct SCRIPT_FONTPROPERTIES {
  int cBytes = sizeof(SCRIPT_FONTPROPERTIES);
  WORD wgBlank = 0, wgDefault = 0, wgInvalid = 0, wgKashida = 0xFFFF;
  int iKashidaWidth = 0;
};

enum : DWORD {
  SCRIPT_DIGITSUBSTITUTE_CONTEXT = 0, SCRIPT_DIGITSUBSTITUTE_NONE = 1,
  SCRIPT_DIGITSUBSTITUTE_NATIONAL = 2, SCRIPT_DIGITSUBSTITUTE_TRADITIONAL = 3,
};
struct SCRIPT_DIGITSUBSTITUTE {
  DWORD NationalDigitLanguage : 16;
  DWORD TraditionalDigitLanguage : 16;
  DWORD DigitSubstitute : 8;
  DWORD dwReserved;
};

// Splits text into items of one script and bidi level. items needs room for the item count
// plus one (the last entry's iCharPos is cch). The base level is psState->uBidiLevel. With
// psState->fDigitSubstitute, items whose digits take native shapes keep fDigitSubstitute (the
// others lose it); psControl gives the language and whether the context decides.
HRESULT ScriptItemize(const WCHAR* text, int cch, int cMaxItems, const SCRIPT_CONTROL* psControl,
                      const SCRIPT_STATE* psState, SCRIPT_ITEM* items, int* pcItems);
// Visual and logical orders of runs from their bidi levels (either map may be null).
HRESULT ScriptLayout(int cRuns, const BYTE* levels, int* visualToLogical, int* logicalToVisual);
// Glyphs in visual order (left to right even for RTL), log clusters per character.
// E_OUTOFMEMORY when cMaxGlyphs is too small; USP_E_SCRIPT_NOT_IN_FONT when the item's
// complex script has no glyphs in the font. With fNoGlyphIndex the glyphs are character codes.
HRESULT ScriptShape(const vx::Font& font, const WCHAR* chars, int cChars, int cMaxGlyphs,
                    SCRIPT_ANALYSIS* psa, WORD* glyphs, WORD* logClust, SCRIPT_VISATTR* visAttr,
                    int* pcGlyphs);
// Advances and offsets of glyphs shaped before (kerning and mark positions kept).
HRESULT ScriptPlace(const vx::Font& font, const WORD* glyphs, int cGlyphs, const SCRIPT_VISATTR* visAttr,
                    SCRIPT_ANALYSIS* psa, int* advance, GOFFSET* offset, ABC* abc);
HRESULT ScriptGetFontProperties(const vx::Font& font, SCRIPT_FONTPROPERTIES* props);
// The table of every script number this layer hands out (0 to the last ICU script + 1); it
// lives as long as the process.
HRESULT ScriptGetProperties(const SCRIPT_PROPERTIES*** ppSp, int* piNumScripts);
HRESULT ScriptFreeCache(SCRIPT_CACHE* psc);  // sets *psc to null
HRESULT ScriptRecordDigitSubstitution(LCID locale, SCRIPT_DIGITSUBSTITUTE* sds);
HRESULT ScriptApplyDigitSubstitution(const SCRIPT_DIGITSUBSTITUTE* sds, SCRIPT_CONTROL* sc, SCRIPT_STATE* ss);

namespace vx {

// The digits an item shapes its European digits as: SCRIPT_STATE::fEngineReserved of an item
// with fDigitSubstitute (by script: Arabic-Indic in Arabic items, else none).
enum : WORD { kDigitsByScript = 0, kDigitsArabicIndic = 1, kDigitsPersian = 2 };

// Script numbers: 0 = undefined (common characters only), else the ICU script code + 1.
WORD ScriptFromIcu(int icuScript);
int IcuFromScript(WORD eScript);
// The script processor needs shaping beyond one glyph per character (Arabic, Hebrew, Indic...).
bool IsComplexScript(WORD eScript);

// One shaped text, cached per font, analysis and text.
struct ShapedRun {
  std::vector<WORD> glyphs;  // visual order
  std::vector<WORD> logClust;
  std::vector<SCRIPT_VISATTR> visAttr;
  std::vector<int> advances;
  std::vector<GOFFSET> offsets;
  HRESULT hr = S_OK;
  int Width() const;
};
std::shared_ptr<const ShapedRun> ShapeText(const Font& font, std::u16string_view text, const SCRIPT_ANALYSIS& sa);

// Text of mixed scripts in logical order, itemised and shaped with the base direction;
// glyph positions along the baseline in visual order.
struct LaidOutGlyph {
  WORD glyph;
  bool byCharCode;  // glyph holds a character code
  int x;            // pen position of the glyph
  GOFFSET offset;
  int advance;
};
std::vector<LaidOutGlyph> LayoutLine(const Font& font, std::u16string_view text, bool rtl = false);
int MeasureLine(const Font& font, std::u16string_view text);

void ClearShapeCache();

}  // namespace vx
