#pragma once
// Fonts for measuring and drawing text: description, metrics as the classic system reports
// them, glyph metrics and outlines. One device unit is whatever lfHeight is given in; the
// editor measures at one unit per tenth of a point.
#include "vx/base/types.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The classic structures of the font queries (global, as the callers name them).
struct FIXED {
  WORD fract;
  SHORT value;
};
struct POINTFX {
  FIXED x, y;
};
// Transformation of glyph outlines: x' = eM11 x + eM21 y, y' = eM12 x + eM22 y (y up).
struct MAT2 {
  FIXED eM11, eM12, eM21, eM22;
};
struct TTPOLYGONHEADER {
  DWORD cb;
  DWORD dwType;
  POINTFX pfxStart;
};
struct TTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
};
struct GLYPHMETRICS {
  UINT gmBlackBoxX = 0, gmBlackBoxY = 0;
  POINT gmptGlyphOrigin{};  // top-left of the black box, y up from the baseline
  SHORT gmCellIncX = 0;     // advance to the next glyph's origin, device direction
  SHORT gmCellIncY = 0;     // (y grows downwards)
};
struct PANOSE {
  BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle,
      bLetterform, bMidline, bXHeight;
};
// 216 bytes as the callers allocate it. The four name fields hold byte offsets from the start
// of the record to UTF-16 strings that follow it when the buffer has room for them.
struct OUTLINETEXTMETRICW {
  UINT otmSize = 0;
  TEXTMETRICW otmTextMetrics;
  BYTE otmFiller = 0;
  PANOSE otmPanoseNumber{};
  UINT otmfsSelection = 0, otmfsType = 0;
  int otmsCharSlopeRise = 1, otmsCharSlopeRun = 0, otmItalicAngle = 0;  // angle in tenths
  UINT otmEMSquare = 0;               // font design units per em
  int otmAscent = 0, otmDescent = 0;  // typographic, scaled
  UINT otmLineGap = 0, otmsCapEmHeight = 0, otmsXHeight = 0;
  RECT otmrcFontBox{};
  int otmMacAscent = 0, otmMacDescent = 0;
  UINT otmMacLineGap = 0, otmusMinimumPPEM = 0;
  POINT otmptSubscriptSize{}, otmptSubscriptOffset{}, otmptSuperscriptSize{}, otmptSuperscriptOffset{};
  UINT otmsStrikeoutSize = 0;
  int otmsStrikeoutPosition = 0;
  int otmsUnderscoreSize = 0, otmsUnderscorePosition = 0;
  DWORD otmpFamilyName = 0, otmpFaceName = 0, otmpStyleName = 0, otmpFullName = 0;
};
static_assert(sizeof(OUTLINETEXTMETRICW) == 216, "the classic record size");

// Formats of the glyph-outline query.
constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_NATIVE = 2;
constexpr UINT GGO_GLYPH_INDEX = 0x80;
constexpr UINT GGO_UNHINTED = 0x100;
constexpr WORD TT_PRIM_LINE = 1, TT_PRIM_QSPLINE = 2, TT_PRIM_CSPLINE = 3;
constexpr DWORD TT_POLYGON_TYPE = 24;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

// Language information of a font (GetFontLanguageInfo).
constexpr DWORD GCP_DBCS = 0x0001;
constexpr DWORD GCP_REORDER = 0x0002;
constexpr DWORD GCP_USEKERNING = 0x0008;
constexpr DWORD GCP_GLYPHSHAPE = 0x0010;
constexpr DWORD GCP_LIGATE = 0x0020;
constexpr DWORD GCP_DIACRITIC = 0x0100;
constexpr DWORD GCP_KASHIDA = 0x0400;
constexpr DWORD FLI_GLYPHS = 0x00040000;

namespace vx {

using LogFont = ::LOGFONTW;

void SetFaceName(LogFont& lf, std::u16string_view face);  // cut to 31 units

using TextMetric = ::TEXTMETRICW;
using OutlineTextMetric = ::OUTLINETEXTMETRICW;
using GlyphMetrics = ::GLYPHMETRICS;

// 16.16 fixed point as the native outline format carries it.
struct FixedPoint {
  std::int32_t x = 0, y = 0;  // value * 65536
};
struct OutlineCurve {
  WORD wType = TT_PRIM_LINE;
  std::vector<FixedPoint> points;
};
struct OutlineContour {
  FixedPoint start;
  std::vector<OutlineCurve> curves;
};
using GlyphOutline = std::vector<OutlineContour>;

// A linear map of glyph space (y up) applied after the font's own forms: x' = xx x + xy y,
// y' = yx x + yy y.
struct GlyphTransform {
  double xx = 1, xy = 0, yx = 0, yy = 1;
  bool IsIdentity() const { return xx == 1 && xy == 0 && yx == 0 && yy == 1; }
};
GlyphTransform FromMat2(const MAT2& m);
// Counter-clockwise by tenths of a degree, as an escapement turns text.
GlyphTransform Rotation(int tenths);
GlyphTransform operator*(const GlyphTransform& a, const GlyphTransform& b);  // b first, then a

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
  // A face without the asked weight or slant is drawn and measured emboldened or slanted:
  // outlines grow by a 24th of the em (up and to the right), every advance by one device unit.
  bool IsSyntheticBold() const;
  bool IsSyntheticItalic() const;
  int BoldExtra() const;             // device units added to each non-zero advance
  double EmSize() const;             // device units per em
  double ScaleX() const;             // horizontal stretch from lfWidth (1 = natural)

  const TextMetric& GetTextMetrics() const;
  const OutlineTextMetric& GetOutlineTextMetrics() const;

  UINT GlyphForChar(char32_t c) const;  // 0 when the font lacks it
  int GlyphAdvance(UINT glyph) const;   // rounded device units (horizontal)
  bool IsRotatedGlyph(UINT glyph) const;  // vertical face: drawn turned by a quarter

  // Names of the face as its font reports them (the matched face, before any synthesis).
  std::u16string FamilyName() const;
  std::u16string StyleName() const;
  std::u16string FullName() const;
  // GCP_ flags of the character set and FLI_GLYPHS when the face has glyphs that no character
  // of its character set's code page reaches.
  DWORD LanguageInfo() const;

  // Classic glyph-outline query: code is a glyph index with GGO_GLYPH_INDEX, else a
  // character. Returns the native outline's byte size (GGO_NATIVE) or 1 (metrics only),
  // GDI_ERROR on failure. Bytes are written only when bufSize is big enough. The transform
  // (may be null) turns outline, box and cell increments.
  DWORD GetGlyphOutline(UINT code, UINT format, GlyphMetrics* gm, DWORD bufSize, void* buf,
                        const GlyphTransform* transform = nullptr) const;
  bool GetGlyphOutline(UINT glyph, GlyphMetrics& gm, GlyphOutline* outline,
                       const GlyphTransform* transform = nullptr) const;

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

// The program's own font files, for this process's font matching. AddFontResourceW takes a
// font file or a font resource file that names one and returns the faces added (0 on
// failure); each call needs its RemoveFontResourceW. CreateScalableFontResourceW writes such a
// resource file for a font file (an absolute path, or one relative to currentPath); it fails
// when the resource file exists. The hidden flag means nothing here.
int AddFontResourceW(LPCWSTR file);
BOOL RemoveFontResourceW(LPCWSTR file);
BOOL CreateScalableFontResourceW(DWORD hidden, LPCWSTR resFile, LPCWSTR fontFile, LPCWSTR currentPath);
