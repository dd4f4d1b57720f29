// Glyph outlines as filled polygons: the program-wide point buffer, the conversion of native
// outlines into it and the fill with the effect pens. Text runs and arranged text share them.
#pragma once
#include "vx/base/types.h"
#include "vx/text/font.h"

#include <functional>

class CDC;

constexpr int VX_OUTLINE_POINTS = 10000;
// Polygons kept of one glyph; the counts arrays hold this many entries.
constexpr int VX_GLYPH_POLYGONS = 100;
// A polygon is begun only while more points than this are free in the buffer.
constexpr int VX_POLYGON_START_ROOM = 259;

// The polygons of the glyph being drawn, in device pixels with y upwards.
extern POINT g_outlinePoints[VX_OUTLINE_POINTS];

// One quadratic segment from p0 (not written) to p2 as 2^k points written to out, k from the
// segment's bend and g_nFontPixelUnit (1 finest, 64 coarsest), at most 8. Returns the count,
// or -1 with nothing written when they do not fit in room.
int FlattenQuadratic(const POINTFX& p0, const POINTFX& p1, const POINTFX& p2, POINT* out, int room);
// The same for a cubic segment (the records of CFF outlines), by the same rule: its bend is
// weighed so that it keeps the flatness a quadratic of that bend gets.
int FlattenCubic(const POINTFX& p0, const POINTFX& p1, const POINTFX& p2, const POINTFX& p3, POINT* out, int room);

// The polygons of a native outline of size bytes: their points go to points (capacity points),
// their point counts to counts (room for VX_GLYPH_POLYGONS). Each polygon is closed by its start
// point and its first point once more. Only whole polygons are kept: the walk stops before a
// polygon that would not fit, at the polygon limit and at a malformed record. Returns the count.
int OutlineToPolygons(const BYTE* outline, DWORD size, POINT* points, int capacity, INT* counts);

// The polygons of one glyph of the DC's font (format GGO_NATIVE, with GGO_GLYPH_INDEX when key is
// a glyph index) in g_outlinePoints; gm gets the glyph's metrics. An empty box or an outline
// error gives no polygons, and the box becomes the cell increments.
int GetGlyphPolygons(CDC* dc, GLYPHMETRICS& gm, UINT key, UINT format, INT* counts);

// Fills the polygons of g_outlinePoints with the colour, their origin at the device pixel
// (x, y) and one point one device pixel; a pen width above 0 also strokes them with a pen of
// that many pixels. The DC's state is kept.
void FillGlyphPolygons(CDC* dc, int x, int y, const INT* counts, int polyCount, int penWidth, COLORREF color);

// The box of the polygons of g_outlinePoints relative to their origin, y downwards; its right
// and bottom are the last covered pixels, not past them.
RECT GlyphPolygonBounds(const INT* counts, int polyCount);

// The DC's clip box in device pixels.
RECT DeviceClipBox(CDC* dc);

// Fills the polygons like FillGlyphPolygons (no pen) and then gives back their former pixels to
// the rows of area (device pixels) for which restoreRow holds; it gets the row counted from the
// top of the drawn part of area and from the top of the clip box. whiteFirst clears the kept
// copy before it is taken.
void FillGlyphPolygonsInBands(CDC* dc, int x, int y, const INT* counts, int polyCount, COLORREF color,
                              const RECT& area, bool whiteFirst,
                              const std::function<bool(int fromCut, int fromClip)>& restoreRow);
