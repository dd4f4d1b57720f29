// The GDI state prepared for one object's drawing, and the pattern, texture and bitmap fills
// the objects draw with.
#pragma once
#include "vx/base/types.h"
#include "vx/gdi/gdiobj.h"

#include <memory>

class CDC;
class CVxObj;

// The GDI state for drawing one object: made on the stack, prepared, used, restored.
class CVxGdi {
public:
    CVxGdi() = default;
    ~CVxGdi();
    CVxGdi(const CVxGdi&) = delete;
    CVxGdi& operator=(const CVxGdi&) = delete;

    void Prepare(CDC* dc, CVxObj* obj, UINT flags, BOOL devicePattern);
    void Restore(CDC* dc);
    BOOL DrawMaskPass(CDC* dc, CVxObj* obj, UINT flags);
    // Transparent copies: black-masked bits, then (unless flag 0x100) the colours over them.
    void BlitMasked(CDC* dc, int x, int y, int w, int h, CDC* src, int sx, int sy);
    void BlitMaskedTiled(CDC* dc, int x, int y, int w, int h, CDC* src, int sx, int sy, int tileW, int tileH);

    // The pen width after the output-device corrections of flags 0x80 and 0x100000.
    static int CorrectPenWidth(int width, UINT flags);

    CBitmap m_patternBitmap;
    CBrush m_brush;
    CPen m_pen;
    CBrush* m_oldBrush = nullptr;
    CPen* m_oldPen = nullptr;
    int m_oldRop = 0;
    COLORREF m_oldTextColor = 0;
    COLORREF m_oldBkColor = 0;
    UINT m_flags = 0;
    bool m_prepared = false;
    bool m_brushReplaced = false;
    bool m_penReplaced = false;
    // What Prepare chose, for callers and tests.
    LOGPEN m_usedPen{};
    LOGBRUSH m_usedBrush{};
    COLORREF m_usedBkColor = 0;
};

class CRgn;

// Tiles a bitmap over a rectangle (pattern and texture fills), cut to clip when given.
void DrawPatternTiled(CDC* dc, const RECT& rect, CBitmap* bitmap, CRgn* clip, BOOL isTexture);
// A bitmap of the resource library (a BMP file there); FALSE when it is missing or damaged.
BOOL LoadResourceBitmap(CBitmap& bitmap, UINT id);
// Pattern n cut from the pattern strip (8 by 8 cells, 16 by 16 for large printer mappings).
BOOL CreatePatternBitmap(CBitmap& bitmap, int n, CDC* dc);
void FillRectWithPattern(CDC* dc, const RECT& rect, int n, CRgn* clip, BOOL flag);
// Texture n (from 1) of the outside texture library tiled over the rectangle: bitmap 530 + n - 1
// in colour, or 560 + n - 1 (monochrome) from the second set. Nothing is drawn when the
// library or the bitmap is missing.
void FillRectWithTexture(CDC* dc, const RECT& rect, int n, CRgn* clip, BOOL secondSet);
namespace vx {
class ResourceLibrary;
// The texture library's bitmaps in place of the library file of the program folder (tests;
// null restores the file).
void SetTextureLibraryForTests(std::shared_ptr<ResourceLibrary> lib);
} // namespace vx
// Frames a rectangle with the halftone brush, width times, one pixel further in each time.
void DrawHalftoneFrame(CDC* dc, const RECT& rect, BOOL inflate, int width);
// A bitmap at its pixel size at the anchor position of a rectangle, cut to it.
void DrawBitmapAtAnchor(CDC* dc, const RECT& rect, int anchor, CBitmap* bitmap);
// Outlines of pens wider than one device pixel stay inside the object.
void ApplyAdjustDraw(CDC* dc, RECT& rect);
