// The one-bit tile strips of the tiled frame designs. They are our own drawings, computed
// here: each design is a set of bands parallel to the tile's outer edges (mitred at the
// corners, so that the bands run on around the frame) with an ornament in the corner cells
// for some designs. The centre cell is never inked.
#include "vx/document/objdraw.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/frameobj.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cstdlib>

namespace {

// Bands in eighths of a cell, measured from the tile's outer edge: pairs of [from, to).
struct Bands {
    int count;
    int edges[6];
};
constexpr Bands kBands[10] = {
    {1, {2, 3}},       {1, {1, 3}},       {2, {1, 2, 4, 5}}, {2, {0, 2, 3, 4}}, {1, {2, 6}},
    {3, {1, 2, 3, 4, 5, 6}}, {2, {0, 1, 2, 5}}, {1, {3, 5}}, {2, {1, 4, 5, 6}}, {3, {0, 3, 4, 5, 6, 7}},
};

struct Strip {
    int tile;   // tile size in pixels
    int count;  // designs
    int variant; // shifts the band table, so the strips differ
};

bool StripOf(UINT id, Strip& out)
{
    switch (id) {
    case 17403: out = {24, 20, 0}; return true;  // THIN
    case 17402: out = {48, 20, 0}; return true;
    case 17400: out = {48, 10, 3}; return true;  // THICK
    case 17401: out = {96, 10, 3}; return true;
    case 17405: out = {24, 12, 6}; return true;  // SIMPLE 0-11
    case 17404: out = {48, 12, 6}; return true;
    case 17406: out = {36, 9, 1}; return true;   // SIMPLE 12-20
    case 17407: out = {72, 9, 1}; return true;
    default: return false;
    }
}

bool Inked(int design, int variant, int t, int x, int y)
{
    const int c = t / 3;
    const int dx = std::min(x, t - 1 - x), dy = std::min(y, t - 1 - y);
    const int d = std::min(dx, dy);
    if (d >= c)
        return false; // the centre cell
    const Bands& bands = kBands[(design + variant) % 10];
    const int eighth = d * 8 / c;
    for (int i = 0; i < bands.count; ++i)
        if (eighth >= bands.edges[2 * i] && eighth < bands.edges[2 * i + 1])
            return true;
    // Ornaments of the corner cells: a diamond or a square knot at the cell's centre.
    const int ornament = (design / 10 + design) % 3;
    if (dx < c && dy < c && ornament != 0) {
        const int cx = std::abs(dx - c / 2), cy = std::abs(dy - c / 2);
        if (ornament == 1)
            return cx + cy <= c / 5;
        return cx <= c / 6 && cy <= c / 6;
    }
    return false;
}

QImage DrawStrip(const Strip& s)
{
    const int rows = (s.count + 9) / 10;
    QImage image(10 * s.tile, rows * s.tile, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    for (int n = 0; n < s.count; ++n) {
        const int ox = (n % 10) * s.tile, oy = (n / 10) * s.tile;
        for (int y = 0; y < s.tile; ++y)
            for (int x = 0; x < s.tile; ++x)
                if (Inked(n, s.variant, s.tile, x, y))
                    image.setPixel(ox + x, oy + y, 0);
    }
    return image;
}

} // namespace

BOOL LoadFrameTileStrip(CBitmap& bitmap, UINT id)
{
    Strip strip{};
    if (!StripOf(id, strip))
        return FALSE;
    CBitmap resource;
    if (LoadResourceBitmap(resource, id))
        return bitmap.FromImage(resource.ToImage().convertToFormat(QImage::Format_Mono));
    static QImage cache[8];
    QImage& image = cache[id - 17400];
    if (image.isNull())
        image = DrawStrip(strip);
    return bitmap.FromImage(image);
}
