// Native glyph outlines flattened into polygons of whole device pixels, and their fill.
#include "vx/textobj/glyphpoly.h"

#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/vxstring.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// One shared buffer: GetGlyphPolygons fills it, and FillGlyphPolygons and GlyphPolygonBounds read
// it with the counts returned for the same glyph. Fetching another glyph in between makes those
// counts wrong.
POINT g_outlinePoints[VX_OUTLINE_POINTS];

namespace {

using i64 = std::int64_t;

// A 16.16 value as one signed number.
i64 FixedOf(const FIXED& f) { return i64(f.value) * 65536 + f.fract; }

// Curves are flattened in 1/64 pixels.
struct P64 {
    i64 x, y;
};
// Dropping 10 of the 16 fraction bits leaves 6: 1.5 is 98304 in 16.16 and becomes 96.
P64 To64(const POINTFX& p) { return {FixedOf(p.x) >> 10, FixedOf(p.y) >> 10}; }
// Mostly rounds down: 60/64 still gives pixel 0, while 61/64 and above give pixel 1. The shift
// also rounds negative values down, so -4/64 gives -1.
POINT ToPixel(i64 x, i64 y) { return POINT{LONG((x + 3) >> 6), LONG((y + 3) >> 6)}; }

// The level k of a segment whose second differences are (ax, ay): 2^k points.
int FlattenLevel(i64 ax, i64 ay)
{
    // Twice the larger difference plus the smaller one stands in for the length of the vector.
    // Halving a segment quarters its distance from the curve, hence the shift by 2. If
    // g_nFontPixelUnit were 16, the differences 100 and 40 would give 240, 60, 15 and so level 3,
    // which is 8 points. Levels run from 1 to 8.
    i64 d = ax > ay ? 2 * ax + ay : ax + 2 * ay;
    int k = 1;
    while (d > 2 * i64(g_nFontPixelUnit) && k < 8) {
        d >>= 2;
        ++k;
    }
    return k;
}

// 2^k points of the quadratic by forward differences, in n^2-scaled 1/64 units.
POINT* ForwardQuadratic(P64 p0, P64 p1, P64 p2, int k, POINT* out)
{
    const int n = 1 << k, shift = 2 * k;
    const i64 half = i64(1) << (shift - 1);
    const i64 ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    i64 sx = p0.x << shift, sy = p0.y << shift;
    i64 dx = 2 * n * (p1.x - p0.x) + ax, dy = 2 * n * (p1.y - p0.y) + ay;
    for (int i = 0; i < n; ++i) {
        sx += dx;
        sy += dy;
        dx += 2 * ax;
        dy += 2 * ay;
        *out++ = ToPixel((sx + half) >> shift, (sy + half) >> shift);
    }
    return out;
}

// Fine levels split the curve at its middle first, so that the differences stay small.
POINT* QuadraticAt(P64 p0, P64 p1, P64 p2, int k, POINT* out)
{
    if (k < 6)
        return ForwardQuadratic(p0, p1, p2, k, out);
    const P64 a{(p0.x + p1.x + 1) >> 1, (p0.y + p1.y + 1) >> 1};
    const P64 b{(p1.x + p2.x + 1) >> 1, (p1.y + p2.y + 1) >> 1};
    const P64 m{(p0.x + 2 * p1.x + p2.x + 2) >> 2, (p0.y + 2 * p1.y + p2.y + 2) >> 2};
    out = QuadraticAt(p0, a, m, k - 1, out);
    return QuadraticAt(m, b, p2, k - 1, out);
}

} // namespace

// Returns the number of points written, or -1 with nothing written when they do not fit. The start
// point is not among them.
int FlattenQuadratic(const POINTFX& p0, const POINTFX& p1, const POINTFX& p2, POINT* out, int room)
{
    const P64 a = To64(p0), b = To64(p1), c = To64(p2);
    const int k = FlattenLevel(std::llabs(a.x - 2 * b.x + c.x), std::llabs(a.y - 2 * b.y + c.y));
    const int n = 1 << k;
    if (!out || n > room)
        return -1;
    QuadraticAt(a, b, c, k, out);
    return n;
}

int FlattenCubic(const POINTFX& p0, const POINTFX& p1, const POINTFX& p2, const POINTFX& p3, POINT* out, int room)
{
    const P64 a = To64(p0), b = To64(p1), c = To64(p2), d = To64(p3);
    // A cubic bends up to three times as much as a quadratic of the same second differences.
    const i64 ax = 3 * std::max(std::llabs(a.x - 2 * b.x + c.x), std::llabs(b.x - 2 * c.x + d.x));
    const i64 ay = 3 * std::max(std::llabs(a.y - 2 * b.y + c.y), std::llabs(b.y - 2 * c.y + d.y));
    const int k = FlattenLevel(ax, ay);
    const int n = 1 << k;
    if (!out || n > room)
        return -1;
    // Forward differences scaled by n^3: exact in 64 bits at every level.
    const int shift = 3 * k;
    const i64 half = i64(1) << (shift - 1);
    // Handles one axis of v0 + At + Bt^2 + Ct^3. Scaled by n^3, the first step is An^2 + Bn + C,
    // its growth 2Bn + 6C, and that grows by 6C each time. Two additions and a shift give each
    // point, and the last one is exactly v3.
    auto run = [&](i64 v0, i64 v1, i64 v2, i64 v3, int axis) {
        const i64 A = 3 * (v1 - v0), B = 3 * (v0 - 2 * v1 + v2), C = v3 - 3 * v2 + 3 * v1 - v0;
        i64 s = v0 << shift;
        i64 d1 = A * n * n + B * n + C, d2 = 2 * B * n + 6 * C;
        const i64 d3 = 6 * C;
        for (int i = 0; i < n; ++i) {
            s += d1;
            d1 += d2;
            d2 += d3;
            const i64 v = ((s + half) >> shift);
            LONG& target = axis == 0 ? out[i].x : out[i].y;
            target = LONG((v + 3) >> 6);
        }
    };
    run(a.x, b.x, c.x, d.x, 0);
    run(a.y, b.y, c.y, d.y, 1);
    return n;
}

// Turns the outline bytes into closed polygons, one after another in points, with their lengths in
// counts, and returns how many there are. Broken or oversized data ends the walk and keeps the
// polygons finished before it; only a header of length zero voids the whole result.
int OutlineToPolygons(const BYTE* outline, DWORD size, POINT* points, int capacity, INT* counts)
{
    if (!outline || !points || !counts || capacity <= 0)
        return 0;
    constexpr DWORD kHeader = sizeof(TTPOLYGONHEADER);
    static_assert(kHeader == 16);
    int polygons = 0;
    int used = 0;
    DWORD at = 0;
    while (at + kHeader <= size && polygons < VX_GLYPH_POLYGONS) {
        TTPOLYGONHEADER header;
        std::memcpy(&header, outline + at, kHeader);
        if (header.cb == 0)
            return 0;
        // The loop condition keeps at below size, so the subtraction cannot wrap around.
        if (header.dwType != TT_POLYGON_TYPE || header.cb < kHeader || header.cb > size - at)
            break;
        if (capacity - used <= VX_POLYGON_START_ROOM)
            break;
        const int first = used;
        bool overrun = false;
        auto add = [&](POINT p) {
            if (used >= capacity) {
                overrun = true;
                return;
            }
            points[used++] = p;
        };
        auto addCurve = [&](int n) {
            if (n < 0)
                overrun = true;
            else
                used += n;
        };
        // The pen position: each curve starts where the previous record ended. The polygon's start
        // point is not stored here but added when the polygon is closed.
        POINTFX last = header.pfxStart;
        const DWORD end = at + header.cb;
        DWORD c = at + kHeader;
        while (!overrun && c + 4 <= end) {
            WORD type = 0, n = 0;
            std::memcpy(&type, outline + c, 2);
            std::memcpy(&n, outline + c + 2, 2);
            // The largest count, 65535 points of 8 bytes, still fits a DWORD, and the loop
            // condition keeps the right side from going below zero.
            if (DWORD(n) * sizeof(POINTFX) > end - c - 4)
                break; // a record that runs past its polygon ends it
            const BYTE* record = outline + c + 4;
            // Points are copied out with memcpy because the byte buffer gives no promise of
            // alignment for them.
            auto q = [record](int k) {
                POINTFX p;
                std::memcpy(&p, record + std::size_t(k) * sizeof(POINTFX), sizeof p);
                return p;
            };
            c += 4 + DWORD(n) * sizeof(POINTFX);
            int i = 0;
            if (type == TT_PRIM_QSPLINE && n >= 2) {
                // Between two off-curve points the curve passes their midpoint.
                for (; i + 1 < n && !overrun; ++i) {
                    const POINTFX off = q(i);
                    POINTFX to = q(i + 1);
                    // Only the last point of the record lies on the curve. With points A, B, E
                    // there are two curves: one with control point A to the middle of A and B, and
                    // one from there with control point B to E.
                    if (i + 2 < n) {
                        const i64 mx = (FixedOf(off.x) + FixedOf(to.x)) >> 1;
                        const i64 my = (FixedOf(off.y) + FixedOf(to.y)) >> 1;
                        // Splits the value back into a signed whole part and a fraction counted
                        // upwards: -0.5 becomes -1 and 0x8000.
                        to.x = FIXED{WORD(mx & 0xFFFF), SHORT(mx >> 16)};
                        to.y = FIXED{WORD(my & 0xFFFF), SHORT(my >> 16)};
                    }
                    addCurve(FlattenQuadratic(last, off, to, points + used, capacity - used));
                    last = to;
                }
                // Marks the record as used up, so that the loop for lines below does not add its
                // end point again.
                i = n;
            } else if (type == TT_PRIM_CSPLINE) {
                for (; i + 2 < n && !overrun; i += 3) {
                    const POINTFX to = q(i + 2);
                    addCurve(FlattenCubic(last, q(i), q(i + 1), to, points + used, capacity - used));
                    last = to;
                }
            }
            // Lines, and what is left of a curve record that does not make a whole segment.
            for (; i < n && !overrun; ++i) {
                last = q(i);
                // Only the whole part is used, so line points round down, while curve points go
                // through ToPixel.
                add(POINT{last.x.value, last.y.value});
            }
        }
        if (!overrun && used > first) {
            const POINT start = points[first];
            // Closes the polygon through its start point and back to the first stored point. A
            // start S with a line record A, B gives A, B, S, A and a count of 4.
            add(POINT{header.pfxStart.x.value, header.pfxStart.y.value});
            add(start);
        }
        if (overrun)
            break; // a glyph keeps its first whole polygons only
        if (used > first)
            counts[polygons++] = used - first;
        // The header's length decides where the next polygon begins, even if the records inside
        // stopped early.
        at = end;
    }
    return polygons;
}

// Asks GDI for the size first and then for the data. A glyph without an outline, such as a space,
// or a failed call gives 0 polygons, and the black box is set to the cell's advance so that
// callers still have an extent.
int GetGlyphPolygons(CDC* dc, GLYPHMETRICS& gm, UINT key, UINT format, INT* counts)
{
    // FIXED holds the fraction first, so {0, 1} is 1.0.
    static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const DWORD size = GetGlyphOutlineW(dc, key, format, &gm, 0, nullptr, &identity);
    auto blank = [&] {
        gm.gmBlackBoxX = UINT(int(gm.gmCellIncX));
        gm.gmBlackBoxY = UINT(int(gm.gmCellIncY));
        return 0;
    };
    if (size == GDI_ERROR || size == 0 || gm.gmBlackBoxX == 0 || gm.gmBlackBoxY == 0)
        return blank();
    std::vector<BYTE> outline(size);
    if (GetGlyphOutlineW(dc, key, format, &gm, size, outline.data(), &identity) == GDI_ERROR)
        return blank();
    return OutlineToPolygons(outline.data(), size, g_outlinePoints, VX_OUTLINE_POINTS, counts);
}

// Draws the polygons of the last GetGlyphPolygons call with the glyph origin at device point x, y.
// A pen width of 0 fills without an outline.
void FillGlyphPolygons(CDC* dc, int x, int y, const INT* counts, int polyCount, int penWidth, COLORREF color)
{
    if (!dc || !counts || polyCount <= 0)
        return;
    const int saved = dc->SaveDC();
    if (saved <= 0)
        return;
    // One logical unit per device pixel, y upwards from the glyph origin.
    dc->SetMapMode(MM_ANISOTROPIC);
    // The extents can be set only in a mode such as MM_ANISOTROPIC, so the mode comes first. The
    // viewport extent of -1 turns the y axis upwards, as glyph outlines have it.
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(1, 1);
    dc->SetViewportExt(1, -1);
    dc->SetViewportOrg(x, y);
    CBrush brush(color);
    CPen pen;
    if (penWidth > 0) {
        pen.CreatePen(PS_SOLID, penWidth, color);
        dc->SelectObject(&pen);
    } else {
        dc->SelectStockObject(NULL_PEN);
    }
    dc->SelectObject(&brush);
    dc->PolyPolygon(g_outlinePoints, counts, polyCount);
    // Also takes the brush and pen out of the DC before their destructors run at the end of the
    // function.
    dc->RestoreDC(saved);
}

// Bounds relative to the glyph origin, with y turned to grow downwards. The right and bottom edges
// are the largest points themselves, not one past them. Without points the result is inverted,
// with left above right.
RECT GlyphPolygonBounds(const INT* counts, int polyCount)
{
    int l = 1 << 30, top = 1 << 30, r = -(1 << 30), bottom = -(1 << 30);
    int at = 0;
    for (int k = 0; k < polyCount; ++k)
        for (int j = 0; j < counts[k]; ++j, ++at) {
            l = std::min(l, int(g_outlinePoints[at].x));
            r = std::max(r, int(g_outlinePoints[at].x));
            top = std::min(top, -int(g_outlinePoints[at].y));
            bottom = std::max(bottom, -int(g_outlinePoints[at].y));
        }
    return RECT{l, top, r, bottom};
}

// The clip box in device pixels: GetClipBox answers in logical units, so the mapping is set to one
// to one for the call and then restored.
RECT DeviceClipBox(CDC* dc)
{
    RECT box{};
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->SetViewportOrg(0, 0);
    dc->GetClipBox(&box);
    dc->RestoreDC(saved);
    return box;
}

// Fills the glyph in full and then puts back the rows that restoreRow picks, from a copy taken
// beforehand. The copy covers only the part of the area inside the clip box, and nothing is drawn
// when that part is empty.
void FillGlyphPolygonsInBands(CDC* dc, int x, int y, const INT* counts, int polyCount, COLORREF color,
                              const RECT& area, bool whiteFirst,
                              const std::function<bool(int fromCut, int fromClip)>& restoreRow)
{
    const RECT clip = DeviceClipBox(dc);
    RECT cut{};
    if (!IntersectRect(&cut, &area, &clip))
        return;
    const int cw = int(cut.right - cut.left), ch = int(cut.bottom - cut.top);
    const int inner = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->SetViewportOrg(0, 0);
    CDC keep;
    keep.CreateCompatibleDC(dc);
    CBitmap pixels;
    pixels.CreateBitmap(cw, ch, 1, 32, nullptr);
    CBitmap* oldBitmap = keep.SelectObject(&pixels);
    if (whiteFirst)
        keep.PatBlt(0, 0, cw, ch, WHITENESS);
    // Must happen before the fill, since these pixels are the background the rows are restored
    // from.
    keep.BitBlt(0, 0, cw, ch, dc, cut.left, cut.top, SRCCOPY);
    FillGlyphPolygons(dc, x, y, counts, polyCount, 0, color);
    for (int i = 0; i < ch; ++i)
        if (restoreRow(i, int(cut.top) + i - int(clip.top)))
            dc->BitBlt(cut.left, cut.top + i, cw, 1, &keep, 0, i, SRCCOPY);
    // The bitmap must leave the memory DC before it is destroyed, and as the later local it is
    // destroyed first.
    keep.SelectObject(oldBitmap);
    dc->RestoreDC(inner);
}
