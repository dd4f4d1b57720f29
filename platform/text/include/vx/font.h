#pragma once
// Fonts for measuring and drawing text: description, metrics as the classic system reports
// them, glyph metrics and outlines. One device unit is whatever lfHeight is given in; the
// editor measures at one unit per tenth of a point.
#include "vx/dc.h"
#include "vx/gdiobj.h"
#include "vx/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

using LogFont = ::LOGFONTW;

void SetFaceName(LogFont& lf, std::u16string_view face);  // cut to 31 units

using TextMetric = ::TEXTMETRICW;

struct OutlineTextMetric {
  UINT otmSize = sizeof(OutlineTextMetric);
  TextMetric otmTextMetrics;
  BYTE otmPanoseNumber[10] = {};
  UINT otmfsSelection = 0, otmfsType = 0;
  int otmsCharSlopeRise = 1, otmsCharSlopeRun = 0, otmItalicAngle = 0;  // angle in tenths
  UINT otmEMSquare = 0;  // font design units per em
  int otmAscent = 0, otmDescent = 0;  // typographic, scaled
  UINT otmLineGap = 0, otmsCapEmHeight = 0, otmsXHeight = 0;
  RECT otmrcFontBox{};
  int otmMacAscent = 0, otmMacDescent = 0;
  UINT otmMacLineGap = 0, otmusMinimumPPEM = 0;
  UINT otmsStrikeoutSize = 0;
  int otmsStrikeoutPosition = 0;
  int otmsUnderscoreSize = 0, otmsUnderscorePosition = 0;
};

struct GlyphMetrics {
  UINT gmBlackBoxX = 0, gmBlackBoxY = 0;
  POINT gmptGlyphOrigin{};  // top-left of the black box, y up from the baseline
  SHORT gmCellIncX = 0, gmCellIncY = 0;
};

// 16.16 fixed point as the native outline format carries it.
struct FixedPoint {
  std::int32_t x = 0, y = 0;  // value * 65536
};
enum : WORD { TT_PRIM_LINE = 1, TT_PRIM_QSPLINE = 2, TT_PRIM_CSPLINE = 3 };
enum : DWORD { TT_POLYGON_TYPE = 24 };
struct OutlineCurve {
  WORD wType = TT_PRIM_LINE;
  std::vector<FixedPoint> points;
};
struct OutlineContour {
  FixedPoint start;
  std::vector<OutlineCurve> curves;
};
using GlyphOutline = std::vector<OutlineContour>;

// Serialises an outline as TTPOLYGONHEADER/TTPOLYCURVE records (little-endian, y up).
std::vector<BYTE> EncodeNativeOutline(const GlyphOutline& outline);

// Character sets of the classic font model beyond those of the drawing layer.
enum : BYTE {
  SYMBOL_CHARSET = 2, HANGUL_CHARSET = 129, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, GREEK_CHARSET = 161,
  TURKISH_CHARSET = 162, VIETNAMESE_CHARSET = 163, HEBREW_CHARSET = 177, ARABIC_CHARSET = 178,
  BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204, THAI_CHARSET = 222,
};
enum : BYTE {
  DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2,
  FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40,
  FF_DECORATIVE = 0x50,
};
// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means variable pitch, as classically.
enum : BYTE { TMPF_FIXED_PITCH = 1, TMPF_VECTOR = 2, TMPF_TRUETYPE = 4 };
enum : DWORD { RASTER_FONTTYPE = 1, DEVICE_FONTTYPE = 2, TRUETYPE_FONTTYPE = 4 };
// Flags of GetGlyphOutline-style calls.
enum : UINT { GGO_METRICS = 0, GGO_NATIVE = 2, GGO_GLYPH_INDEX = 0x80 };
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

struct FontImpl;

// An opened face at the size and width of a description. Immutable and thread-compatible;
// instances are shared through a process cache (Font::Get).
class Font {
 public:
  static std::shared_ptr<const Font> Get(const LogFont& lf);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const LogFont& Desc() const;
  std::u16string FaceName() const;   // family actually used ("@" kept for vertical faces)
  std::string FilePath() const;
  bool IsVertical() const;           // an "@" face
  bool IsSymbol() const;
  bool IsFixedPitch() const;
  bool IsCff() const;                // cubic outlines
  double EmSize() const;             // device units per em
  double ScaleX() const;             // horizontal stretch from lfWidth (1 = natural)

  const TextMetric& GetTextMetrics() const;
  const OutlineTextMetric& GetOutlineTextMetrics() const;

  UINT GlyphForChar(char32_t c) const;  // 0 when the font lacks it
  int GlyphAdvance(UINT glyph) const;   // rounded device units (horizontal)
  bool IsRotatedGlyph(UINT glyph) const;  // vertical face: drawn turned by a quarter

  // Classic glyph-outline query: code is a glyph index with GGO_GLYPH_INDEX, else a
  // character. Returns the native outline's byte size (GGO_NATIVE) or 1 (metrics only),
  // GDI_ERROR on failure. Bytes are written only when bufSize is big enough.
  DWORD GetGlyphOutline(UINT code, UINT format, GlyphMetrics* gm, DWORD bufSize, void* buf) const;
  bool GetGlyphOutline(UINT glyph, GlyphMetrics& gm, GlyphOutline* outline) const;

  FontImpl& Impl() const { return *impl_; }

 private:
  explicit Font(std::unique_ptr<FontImpl> impl);
  std::unique_ptr<FontImpl> impl_;
  friend struct FontImpl;
};

// Installed families with their character sets.
struct EnumLogFontEx {
  LogFont elfLogFont;
  WCHAR elfFullName[64] = {};
  WCHAR elfStyle[32] = {};
  WCHAR elfScript[32] = {};
};
using FontEnumProc = int (*)(const EnumLogFontEx* elf, const TextMetric* tm, DWORD fontType,
                             LPARAM lParam);
// lf.lfFaceName empty: one call per family and character set; a face: one per style and set.
// lf.lfCharSet DEFAULT_CHARSET: every set, else only that set. The callback returns 0 to stop;
// the last callback result is returned (1 when nothing was enumerated).
int EnumFontFamiliesEx(const LogFont& lf, FontEnumProc proc, LPARAM lParam);

// Character sets a font file covers, derived from its language and character coverage.
std::vector<BYTE> FontCharSets(const std::string& filePath, int faceIndex = 0);

// Face name the font system would use for the description ("Arial" -> a metric twin).
std::u16string MatchFaceName(const LogFont& lf);
bool IsFaceInstalled(std::u16string_view face);

// Points fontconfig at another configuration (tests); drops every cached font.
bool SetFontConfigFile(const std::string& path);

}  // namespace vx
