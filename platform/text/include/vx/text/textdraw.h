#pragma once
// Text on device contexts: the text layer behind CDC::ExtTextOut, GetTextExtent,
// GetTextMetrics and DrawText. It opens the selected font at the DC's device size, shapes the
// text and paints the glyph outlines through the DC's painter.
#include "vx/gdi/dc.h"
#include "vx/text/font.h"

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_TABSTOP = 0x0080;  // bits 8-15 give the characters per tab stop
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_MODIFYSTRING = 0x10000;
constexpr UINT DT_RTLREADING = 0x20000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

// The font calls of a device context, for the font selected into it. A null DC fails.
// The outline text metrics in the DC's logical units, followed by the family, face, style and
// full names. Null otm: the size the whole record needs; else min(cbData, that size) bytes are
// written (216 give the record without names) and that count returned; 0 on failure.
UINT GetOutlineTextMetricsW(CDC* dc, UINT cbData, OUTLINETEXTMETRICW* otm);
// Glyph metrics and outlines in device units, of the font realised at the device's size, turned
// by its escapement (the orientation follows the escapement) and then by mat, which is required.
// GGO_METRICS and GGO_NATIVE (with GGO_GLYPH_INDEX, GGO_UNHINTED), buffer protocol as classic.
DWORD GetGlyphOutlineW(CDC* dc, UINT ch, UINT format, GLYPHMETRICS* gm, DWORD cbBuffer, LPVOID buffer,
                       const MAT2* mat);
// The face the DC's font really uses ("@" kept for a vertical face). Null face: its length with
// the terminator; else the characters copied (without the terminator, cut to count - 1).
int GetTextFaceW(CDC* dc, int count, LPWSTR face);
// GCP_ flags and FLI_GLYPHS of the DC's font; GDI_ERROR without a DC.
DWORD GetFontLanguageInfo(CDC* dc);

namespace vx {

// Installs the text layer for every DC of the process (idempotent).
void InstallTextLayer();

// A printer or PDF page, where the layer writes glyphs as text; elsewhere it paints outlines.
bool IsVectorDevice(const CDC& dc);

// Each of the n characters (glyph indices with ETO_GLYPH_INDEX) drawn alone at its logical
// point at[k], as ExtTextOut with that one unit would. On a printer or PDF page, units on one
// upright baseline go out as one line, each on the device pixel it would take alone.
void TextOutEach(CDC& dc, UINT options, const WCHAR* units, const POINT* at, size_t n);

}  // namespace vx
