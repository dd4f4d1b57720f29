// GDI objects: pens, brushes, bitmaps, fonts and palettes as value holders that a CDC reads
// when it draws. Regions are in vx/region.h.
#pragma once

#include "vx/base/types.h"
#include "vx/gdi/gdidefs.h"
#include "vx/object/object.h"

#include <QtGui/QImage>

#include <memory>
#include <vector>

class CGdiObject : public CObject {
public:
    enum class Kind { None, Pen, Brush, Bitmap, Region, Font, Palette };
    ~CGdiObject() override = default;
    Kind GetKind() const { return m_kind; }
    // Non-null while the object holds a created value.
    void* GetSafeHandle() const { return m_created ? const_cast<CGdiObject*>(this) : nullptr; }
    BOOL DeleteObject();
    // The object's description: LOGPEN, LOGBRUSH, LOGFONTW, BITMAP (or DIBSECTION for a DIB
    // section when count allows it) or, for a palette, its entry count as a WORD. With out
    // null returns the size needed; 0 when the object holds nothing or count is too small.
    int GetObject(int count, void* out) const;
    // Brushes and palettes: the next use takes the brush origin (or palette) afresh.
    BOOL UnrealizeObject() { return m_created && (m_kind == Kind::Brush || m_kind == Kind::Palette); }
    // A shared stock object; nullptr for an unknown index.
    static CGdiObject* GetStockObject(int index);
    BOOL CreateStockObject(int index);

protected:
    explicit CGdiObject(Kind k) : m_kind(k) {}
    virtual void Reset() = 0;
    Kind m_kind;
    bool m_created = false;
};

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(Kind::Pen) {}
    CPen(int style, int width, COLORREF color) : CPen() { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePenIndirect(const LOGPEN* lp);
    // Geometric or cosmetic pen; for PS_USERSTYLE the dash and gap lengths in logical units.
    BOOL ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount = 0,
                      const DWORD* styles = nullptr);
    int GetLogPen(LOGPEN* lp) const;

    DWORD m_style = PS_SOLID;  // full style word, type and cap/join bits included
    int m_width = 0;
    COLORREF m_color = 0;
    std::vector<DWORD> m_userStyle;

protected:
    void Reset() override;
};

class CBitmap;

class CBrush : public CGdiObject {
public:
    CBrush() : CGdiObject(Kind::Brush) {}
    explicit CBrush(COLORREF color) : CBrush() { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) : CBrush() { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int index, COLORREF color);
    // Pattern from a bitmap (8x8 or 16x16 usual); a monochrome one takes the DC's text colour
    // for 0 bits and background colour for 1 bits when used.
    BOOL CreatePatternBrush(const CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* lb);
    int GetLogBrush(LOGBRUSH* lb) const;

    UINT m_style = BS_SOLID;
    COLORREF m_color = 0;
    int m_hatch = 0;
    QImage m_pattern;     // RGB32
    bool m_patternMono = false;

protected:
    void Reset() override;
};

// A bitmap keeps its pixels in 32 bits and its nominal depth (1, 4, 8, 16, 24 or 32); drawing
// into a 1-bit, paletted or 16-bit bitmap is done in 32 bits and reduced back to its colours.
// A 1-bit bitmap is black and white: its set bits are white.
class CBitmap : public CGdiObject {
public:
    CBitmap() : CGdiObject(Kind::Bitmap) {}
    // bits (may be null) holds top-down rows in the given depth, each padded to 16 bits, as
    // SetBitmapBits takes them. 4 bits start with the sixteen VGA colours, 8 bits with a
    // colour cube and grey ramp; 16 bits are 5-5-5.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // Same depth as the DC's current bitmap (32 for a DC without one).
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    // Takes an image as it is; its depth follows the image format.
    BOOL FromImage(const QImage& image);
    int GetBitmap(BITMAP* bm) const;
    // The stored physical size in 0.1 mm: (0, 0) until set; it travels with the bitmap only.
    CSize GetBitmapDimension() const { return m_dimension; }
    CSize SetBitmapDimension(int cx, int cy);
    // The pixels as device-dependent bits: top-down rows in the bitmap's depth, each padded to
    // 16 bits (1 bit: set = white, most significant bit first; 4 and 8 bits: colour-table
    // indices; 16 bits: 5-5-5; 24 bits: blue, green, red; 32 bits: blue, green, red, 0).
    // Copies at most count bytes (whole pixels only) and returns the bytes copied.
    DWORD GetBitmapBits(DWORD count, void* bits) const;
    DWORD SetBitmapBits(DWORD count, const void* bits);
    // Bytes of GetBitmapBits for the whole bitmap.
    DWORD GetBitmapBitsSize() const;
    int GetDepth() const { return m_bpp; }
    // The pixels in the bitmap's own format (Mono, Indexed8, RGB888 or RGB32).
    QImage ToImage() const;
    // Reduces 32-bit pixels back to the bitmap's colours after drawing.
    void Quantize();

    QImage m_image;  // Format_RGB32
    int m_bpp = 32;
    QList<QRgb> m_colorTable;  // for 4 and 8 bits
    CSize m_dimension{0, 0};

protected:
    void Reset() override;
};

class CFont : public CGdiObject {
public:
    CFont() : CGdiObject(Kind::Font) {}
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    BOOL CreatePointFont(int pointSizeTenths, LPCWSTR face, class CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* lf) const;
    LOGFONTW m_lf{};

protected:
    void Reset() override;
};

class CPalette : public CGdiObject {
public:
    CPalette() : CGdiObject(Kind::Palette) {}
    BOOL CreatePalette(const PALETTEENTRY* entries, int count);
    // palNumEntries entries follow the header; version must be 0x300.
    BOOL CreatePalette(const LOGPALETTE* lp);
    int GetEntryCount() const { return int(m_entries.size()); }
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const;
    UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* in);
    BOOL ResizePalette(UINT count);
    // The entry closest to the colour (squared distance of red, green and blue); CLR_INVALID
    // for an empty palette.
    UINT GetNearestPaletteIndex(COLORREF c) const;
    std::vector<PALETTEENTRY> m_entries;

protected:
    void Reset() override;
};

namespace vx {
inline QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
// The 8x8 hatch mask row for a hatch style: bit 7 is the leftmost pixel, set = hatch line.
BYTE HatchRow(int hatch, int row);
}  // namespace vx
