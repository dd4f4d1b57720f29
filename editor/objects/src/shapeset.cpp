/*
 * Draws vector shapes that come from a shared library loaded at run time. CShapeSet asks the
 * library for a shape at a given size and angle, copies each piece into a CPolyPolygon it owns and
 * gives the library's record back at once. The draw methods turn the target rectangle into device
 * pixels, load the shape, move or stretch the copied points, paint them and delete the pieces
 * again. They differ in placement: each piece centred alone, all pieces centred together, a square
 * shape scaled to a rectangle, or a frame stretched with its ends kept.
 */
#include "vx/objects/shapeset.h"

#include "devicepixels.h"
#include "vx/base/file.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/region.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <new>

IMPLEMENT_DYNAMIC(CPolyPolygon, CObject)

namespace {

// The table of library calls is usable as a whole or not at all. The tried flag is separate from
// handle, so a failed load is remembered too and is not repeated on each call.
struct ShapeLibrary {
    void* handle = nullptr;
    int (*isSetAvailable)(int) = nullptr;
    const VxShapeRecord* (*getShape)(int, int, const RECT*, int) = nullptr;
    void (*freeShape)(const VxShapeRecord*) = nullptr;
    int (*getShapeFlags)(int, int) = nullptr;
    bool tried = false;
};

// Held while the library is loaded or its path is replaced.
std::mutex g_libraryMutex;
ShapeLibrary g_library;
std::string g_libraryPath;

// The caller holds g_libraryMutex, which is not recursive, so it must not be locked here. The
// reset also clears tried, and the next use loads again.
void Unload()
{
    if (g_library.handle)
        dlclose(g_library.handle);
    g_library = ShapeLibrary{};
}

// Loaded on first use and kept; a library that lacks any of the four calls counts as missing.
const ShapeLibrary& Library()
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (g_library.tried)
        return g_library;
    g_library.tried = true;
    const std::string path = g_libraryPath.empty() ? vx::ProgramFolder() + "/libZorbdata.so" : g_libraryPath;
    // RTLD_NOW makes a library with unresolved functions fail here and not at its first call;
    // RTLD_LOCAL keeps its symbols out of later lookups by other libraries.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return g_library;
    g_library.handle = h;
    g_library.isSetAvailable = reinterpret_cast<int (*)(int)>(dlsym(h, "Zorbdata_IsSetAvailable"));
    g_library.getShape =
        reinterpret_cast<const VxShapeRecord* (*)(int, int, const RECT*, int)>(dlsym(h, "Zorbdata_GetShape"));
    g_library.freeShape = reinterpret_cast<void (*)(const VxShapeRecord*)>(dlsym(h, "Zorbdata_FreeShape"));
    g_library.getShapeFlags = reinterpret_cast<int (*)(int, int)>(dlsym(h, "Zorbdata_GetShapeFlags"));
    if (!g_library.isSetAvailable || !g_library.getShape || !g_library.freeShape || !g_library.getShapeFlags) {
        dlclose(h);
        // The pointers found so far lead into the closed library and have to go. The reset clears
        // tried as well, so it is set again.
        g_library = ShapeLibrary{};
        g_library.tried = true;
    }
    return g_library;
}

// Converting a double outside the range of int is undefined in C++, so such values stop at the
// limits. Others lose their fraction towards zero: -2.7 gives -2.
int Trunc(double v)
{
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

RECT ToDevice(CDC* dc, const RECT& rect)
{
    RECT r = rect;
    dc->LPtoDP(&r);
    // A mapping mode with an upward axis turns top and bottom round in the conversion, so the
    // edges are sorted afterwards.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Keeps rectangles of no width or height in the result, so a piece that is a straight line still
// counts.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

} // namespace

// ---- the library's calls --------------------------------------------------------------------

BOOL vx::ShapeLibraryIsSetAvailable(int set)
{
    const ShapeLibrary& lib = Library();
    return lib.isSetAvailable && lib.isSetAvailable(set) != 0;
}

const VxShapeRecord* vx::ShapeLibraryGetShape(int set, int index, const RECT& rect, int angle)
{
    // The record returned belongs to the library and has to go back through ShapeLibraryFreeShape.
    // Null means no library or no shape.
    const ShapeLibrary& lib = Library();
    return lib.getShape ? lib.getShape(set, index, &rect, angle) : nullptr;
}

void vx::ShapeLibraryFreeShape(const VxShapeRecord* shape)
{
    const ShapeLibrary& lib = Library();
    if (shape && lib.freeShape)
        lib.freeShape(shape);
}

int vx::ShapeLibraryGetShapeFlags(int set, int index)
{
    const ShapeLibrary& lib = Library();
    return lib.getShapeFlags ? lib.getShapeFlags(set, index) : 0;
}

void vx::SetShapeLibraryPathForTests(const std::string& nativePath)
{
    // One lock spans the unload and the new path, so no other thread can load the old path in
    // between.
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    Unload();
    g_libraryPath = nativePath;
}

// ---- CPolyPolygon ---------------------------------------------------------------------------

BOOL CPolyPolygon::CopyFromLibrary(const VxShapePieceRecord& piece)
{
    // The piece is emptied first, so each failure below leaves it with no polygons, and Draw then
    // refuses it. The colour is kept even then.
    m_polyCount = 0;
    m_counts.clear();
    m_points.clear();
    m_color = piece.color;
    // No polygons at all is a valid empty piece; a negative count or a missing array beside a
    // positive count is a failure.
    if (piece.polyCount <= 0 || !piece.counts || !piece.points)
        return piece.polyCount == 0;
    try {
        std::vector<int> counts(piece.counts, piece.counts + piece.polyCount);
        // Summed in 64 bits, so the total cannot wrap before it is compared with INT_MAX. Counts
        // of 4 and 3 mean that 7 points are read from the record.
        std::int64_t total = 0;
        for (int c : counts) {
            if (c < 0)
                return FALSE;
            total += c;
        }
        if (total > INT_MAX)
            return FALSE;
        std::vector<POINT> points(piece.points, piece.points + total);
        // Both copies exist before either member changes, so counts and points cannot get out of
        // step when memory runs out.
        m_counts.swap(counts);
        m_points.swap(points);
        m_polyCount = piece.polyCount;
    } catch (const std::bad_alloc&) {
        m_counts.clear();
        m_points.clear();
        return FALSE;
    }
    return TRUE;
}

int CPolyPolygon::GetPointCount() const
{
    std::int64_t total = 0;
    for (int c : m_counts)
        total += c;
    return int(std::min<std::int64_t>(total, INT_MAX));
}

BOOL CPolyPolygon::Draw(CDC* dc) const
{
    if (!dc || m_polyCount <= 0 || m_counts.empty())
        return FALSE;
    if (m_polyCount == 1)
        dc->Polygon(m_points.data(), m_counts[0]);
    else
        dc->PolyPolygon(m_points.data(), m_counts.data(), m_polyCount);
    return TRUE;
}

void CPolyPolygon::OffsetPoints(int count, POINT* points, int dx, int dy)
{
    for (int i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
}

RECT CPolyPolygon::GetPointBounds(int count, const POINT* points)
{
    if (!points || count <= 0)
        return RECT{};
    // The right and bottom edges are the largest coordinates themselves, not one past them: x
    // values 10, 20 and 30 give a width of 20.
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}

BOOL CPolyPolygon::DrawCentred(CDC* dc, CPolyPolygon* piece, const RECT& rect)
{
    if (!piece)
        return FALSE;
    const int n = piece->GetPointCount();
    const RECT b = GetPointBounds(n, piece->m_points.data());
    // Half the spare room, less the piece's own left edge, plus the target's. A piece from 0 to 40
    // in a target from 100 to 200 moves by 30 + 100 = 130 and ends up from 130 to 170.
    const int dx = (rect.right - b.right + b.left - rect.left) / 2 - b.left + rect.left;
    const int dy = (rect.bottom - b.bottom + b.top - rect.top) / 2 - b.top + rect.top;
    // The piece's own points are moved, so its old position is lost after the call.
    OffsetPoints(n, piece->m_points.data(), dx, dy);
    piece->Draw(dc);
    return TRUE;
}

void CPolyPolygon::PlaceInRect(int angle, int l, int t, int r, int b, const RECT& generation, CPolyPolygon* piece)
{
    const int gw = generation.right - generation.left, gh = generation.bottom - generation.top;
    if (!piece || gw == 0 || gh == 0)
        return;
    // Just the size of generation is used, so the points are expected to be relative to an origin
    // at zero. A target 200 wide and a generation width of 100 double each x.
    const double fx = double(r - l) / gw, fy = double(b - t) / gh;
    int ox = 0, oy = 0;
    switch (angle) {
    case 0:
        ox = l;
        oy = t;
        break;
    case 90:
        // The shift is 12 percent of the target's width: for a width of 200 the origin lies 24
        // right of l here and 24 left of it at 270.
        ox = l - Trunc(-120.0 * (r - l) / 1000);
        oy = b;
        break;
    case 180:
        ox = l;
        oy = 2 * b - t;
        break;
    case 270:
        ox = l - Trunc(120.0 * (r - l) / 1000);
        oy = b;
        break;
    // At other angles the points are scaled but not moved.
    default:
        break;
    }
    for (POINT& p : piece->m_points) {
        p.x = Trunc(p.x * fx) + ox;
        p.y = Trunc(p.y * fy) + oy;
    }
}

// ---- CShapeSet ------------------------------------------------------------------------------

CShapeSet::CShapeSet(int set) : m_set(set) {}

CShapeSet::~CShapeSet() { DeletePieces(); }

void CShapeSet::DeletePieces()
{
    // The list holds bare pointers that this object owns. GetNext moves pos on before the piece is
    // deleted.
    for (POSITION pos = m_pieces.GetHeadPosition(); pos;)
        delete static_cast<CPolyPolygon*>(m_pieces.GetNext(pos));
    m_pieces.RemoveAll();
}

BOOL CShapeSet::Load(int index, const RECT& rect, int angle)
{
    // An empty rectangle clears m_valid, and while that is FALSE GetPiece returns null and the
    // draw methods leave at once. Pieces of an earlier load stay in the list.
    if (rect.right == rect.left || rect.bottom == rect.top) {
        m_valid = FALSE;
        return FALSE;
    }
    m_rect = rect;
    DeletePieces();
    const VxShapeRecord* shape = vx::ShapeLibraryGetShape(m_set, index, rect, angle);
    if (!shape)
        return FALSE;
    for (int i = 0; shape->pieces && i < shape->count; ++i) {
        auto* piece = new CPolyPolygon;
        // A piece that could not be copied is still added, empty, so positions in the list match
        // the library's piece numbers.
        piece->CopyFromLibrary(shape->pieces[i]);
        m_pieces.AddTail(piece);
    }
    // The pieces hold their own copies by now, so the record can go back before anything is drawn.
    vx::ShapeLibraryFreeShape(shape);
    return TRUE;
}

CPolyPolygon* CShapeSet::GetPiece(int i) const
{
    // Returns null for an index out of range. The set keeps ownership, and the pointer dies with
    // the next DeletePieces or Load that gets past the empty test.
    if (!m_valid || i < 0 || i >= int(m_pieces.GetCount()))
        return nullptr;
    return static_cast<CPolyPolygon*>(m_pieces.GetAt(m_pieces.FindIndex(i)));
}

BOOL CShapeSet::FitToRect()
{
    if (m_pieces.IsEmpty())
        return FALSE;
    // First pass: the common bounds of all pieces, needed before a single point may move.
    RECT all{};
    bool first = true;
    for (POSITION pos = m_pieces.GetHeadPosition(); pos;) {
        auto* piece = static_cast<CPolyPolygon*>(m_pieces.GetNext(pos));
        if (!piece)
            return FALSE;
        const RECT b = CPolyPolygon::GetPointBounds(piece->GetPointCount(), piece->m_points.data());
        all = first ? b : Union(all, b);
        first = false;
    }
    const std::int64_t uw = std::int64_t(all.right) - all.left, uh = std::int64_t(all.bottom) - all.top;
    // The extents are divisors in the second pass, so a shape with no width or height is left as
    // it is.
    if (uw < 1 || uh < 1)
        return FALSE;
    const std::int64_t w = std::int64_t(m_rect.right) - m_rect.left, h = std::int64_t(m_rect.bottom) - m_rect.top;
    for (POSITION pos = m_pieces.GetHeadPosition(); pos;) {
        auto* piece = static_cast<CPolyPolygon*>(m_pieces.GetNext(pos));
        for (POINT& p : piece->m_points) {
            // Multiplies before dividing, in 64 bits, to keep precision. With bounds from 10 to 60
            // and a target from 0 to 100, x = 35 becomes 25 * 100 / 50 = 50.
            p.x = int((p.x - all.left) * w / uw + m_rect.left);
            p.y = int((p.y - all.top) * h / uh + m_rect.top);
        }
    }
    return TRUE;
}

void CShapeSet::DrawPieces(CDC* dc, int index, const RECT& rect, int angle)
{
    if (!dc || !m_valid || index < 1)
        return;
    // The library builds the shape in device pixels, so the rectangle is converted before
    // DevicePixels is set up for the drawing.
    const RECT device = ToDevice(dc, rect);
    if (!Load(index, device, angle))
        return;
    for (POSITION pos = m_pieces.GetHeadPosition(); pos;) {
        auto* piece = static_cast<CPolyPolygon*>(m_pieces.GetNext(pos));
        vx::objdraw::DevicePixels pixels(dc);
        // Each piece is centred for itself, so their positions relative to each other are not
        // kept; DrawTwoTone keeps them.
        CPolyPolygon::DrawCentred(dc, piece, device);
    }
    DeletePieces();
}

void CShapeSet::DrawTwoTone(CDC* dc, int index, const RECT& rect, int mode, int angle, COLORREF colourA,
                            COLORREF colourB)
{
    if (!dc || !m_valid || index < 1)
        return;
    const RECT device = ToDevice(dc, rect);
    if (!Load(index, device, angle) || m_pieces.IsEmpty())
        return;
    RECT all{};
    bool first = true;
    for (POSITION pos = m_pieces.GetHeadPosition(); pos;) {
        auto* piece = static_cast<CPolyPolygon*>(m_pieces.GetNext(pos));
        const RECT b = CPolyPolygon::GetPointBounds(piece->GetPointCount(), piece->m_points.data());
        all = first ? b : Union(all, b);
        first = false;
    }
    // One offset from the common bounds serves all pieces, so the shape moves as a whole.
    const int dx = (device.right - all.right + all.left - device.left) / 2 - all.left + device.left;
    const int dy = (device.bottom - all.bottom + all.top - device.top) / 2 - all.top + device.top;
    const BOOL outlineRule = (vx::ShapeLibraryGetShapeFlags(m_set, index) & 7) != 0;
    {
        vx::objdraw::DevicePixels pixels(dc);
        // With the winding rule, polygons that overlap and run the same way stay filled; the
        // alternate rule would leave holes there.
        dc->SetPolyFillMode(WINDING);
        int i = 0;
        for (POSITION pos = m_pieces.GetHeadPosition(); pos; ++i) {
            auto* piece = static_cast<CPolyPolygon*>(m_pieces.GetNext(pos));
            CPolyPolygon::OffsetPoints(piece->GetPointCount(), piece->m_points.data(), dx, dy);
            COLORREF colour = 0;
            int penWidth = 0;
            if (mode == 1) {
                const int c = piece->m_color;
                // 384 is three channels of 128: grey 100 sums to 300 and counts as dark, grey 200
                // sums to 600 and counts as light.
                const bool dark = GetRValue(COLORREF(c)) + GetGValue(COLORREF(c)) + GetBValue(COLORREF(c)) < 384;
                colour = dark ? dc->GetTextColor() : dc->GetBkColor();
                // Light pieces after the first take the text colour and a wider pen if the shape
                // has one of its low three flags set.
                if (!dark && i >= 1 && outlineRule) {
                    colour = dc->GetTextColor();
                    penWidth = 1;
                }
            } else {
                colour = piece->m_color != 0 ? colourB : colourA;
            }
            CPen pen;
            CBrush brush;
            // A piece without its pen or brush is skipped, and the loop goes on with the next.
            if (!pen.CreatePen(PS_SOLID, penWidth, colour) || !brush.CreateSolidBrush(colour))
                continue;
            CPen* oldPen = dc->SelectObject(&pen);
            CBrush* oldBrush = dc->SelectObject(&brush);
            piece->Draw(dc);
            // The old objects go back in before pen and brush are destroyed at the end of the
            // pass.
            dc->SelectObject(oldBrush);
            dc->SelectObject(oldPen);
        }
    }
    DeletePieces();
}

BOOL CShapeSet::DrawRotatedPair(CDC* dc, int shapeA, int shapeB, const RECT& rect, int angle)
{
    if (!dc || !m_valid)
        return FALSE;
    if (shapeA <= 0 && shapeB <= 0)
        return TRUE;
    const RECT device = ToDevice(dc, rect);
    // Both shapes are made in a square on the longer side and scaled down from there: a target of
    // 200 by 100 uses a square of 200, with factors 1 and 0.5.
    const int s = std::max(device.right - device.left, device.bottom - device.top);
    const RECT square{0, 0, s, s};
    vx::objdraw::DevicePixels pixels(dc);
    for (int shape : {shapeA, shapeB}) {
        // A number of 0 or less means that half of the pair is unused, and a shape that fails to
        // load does not stop the other one.
        if (shape <= 0 || !Load(shape, square, angle))
            continue;
        if (CPolyPolygon* piece = GetPiece(0)) {
            CPolyPolygon::PlaceInRect(angle, device.left, device.top, device.right, device.bottom, square, piece);
            piece->Draw(dc);
        }
        DeletePieces();
    }
    return TRUE;
}

BOOL CShapeSet::DrawFrameDecoration(CDC* dc, int index, const RECT& rect, int angle, BOOL keepEnds)
{
    if (!dc || !m_valid)
        return FALSE;
    const RECT device = ToDevice(dc, rect);
    const int w = device.right - device.left, h = device.bottom - device.top;
    // Brings the angle into 0 to 179, negative ones too: 200 becomes 20 and -30 becomes 150. Half
    // turns thus share a layout.
    const int a = ((angle % 180) + 180) % 180;
    const bool across = a < 45; // the ends lie left and right
    // The shape is made in a square on the frame's cross size. A lying frame of 400 by 40 asks for
    // 40 by 40, which is stretched below.
    const RECT square = across ? RECT{device.left, device.top, device.left + h, device.top + h}
                               : RECT{device.left, device.top, device.left + w, device.top + w};
    if (!Load(index, square, angle))
        return FALSE;
    CPolyPolygon* piece = GetPiece(0);
    if (!piece) {
        DeletePieces();
        return FALSE;
    }
    const RECT b = CPolyPolygon::GetPointBounds(piece->GetPointCount(), piece->m_points.data());
    // At least 1, since both are divisors.
    const std::int64_t bw = std::max<std::int64_t>(1, std::int64_t(b.right) - b.left);
    const std::int64_t bh = std::max<std::int64_t>(1, std::int64_t(b.bottom) - b.top);
    // Each end zone takes 5/11 of the shape, so a width of 110 has ends of 50 and a middle of 10.
    const std::int64_t zoneX = bw * 5 / 11, zoneY = bh * 5 / 11;
    // The device's pixels per 1440 logical units, for shapes on non-square pixels.
    SIZE unit{1440, 1440};
    dc->LPtoDP(&unit);
    const double ratio = unit.cx && unit.cy ? std::abs(double(unit.cy) / unit.cx) : 1.0;
    // True when the shape, scaled evenly to the cross size, is shorter than the frame. Only then
    // is there length left for the middle to take up.
    const bool longer = across ? MulDiv(h, int(bw), int(bh)) < w : MulDiv(w, int(bh), int(bw)) < h;
    for (POINT& p : piece->m_points) {
        const std::int64_t px = std::int64_t(p.x) - b.left, py = std::int64_t(p.y) - b.top;
        // Plain stretch over the whole frame, which stands unless the ends are to be kept.
        std::int64_t x = px * w / bw + device.left, y = py * h / bh + device.top;
        if (keepEnds && longer) {
            if (across) {
                // For a shape 110 square in a frame of 400 by 40 with square pixels, the scale is
                // 0.364 and each end takes 18 pixels. The middle point, 55, lands at 18 + 5 * 364
                // / 10 = 200, the frame's centre.
                const double scale = double(h) / bh / ratio; // the cross size sets the scale
                const std::int64_t endZone = std::int64_t(zoneX * scale);
                if (px < zoneX)
                    x = device.left + std::int64_t(px * scale);
                else if (bw - px <= zoneX)
                    x = device.right - std::int64_t((bw - px) * scale) - 1;
                else
                    x = device.left + endZone + (px - zoneX) * (w - 2 * endZone) / std::max<std::int64_t>(1, bw - 2 * zoneX);
            } else {
                // The same split for a standing frame. The scale now comes from the width, so the
                // pixel ratio multiplies where it divided before.
                const double scale = double(w) / bw * ratio;
                const std::int64_t endZone = std::int64_t(zoneY * scale);
                if (py < zoneY)
                    y = device.top + std::int64_t(py * scale);
                else if (bh - py <= zoneY)
                    y = device.bottom - std::int64_t((bh - py) * scale) - 1;
                else
                    y = device.top + endZone + (py - zoneY) * (h - 2 * endZone) / std::max<std::int64_t>(1, bh - 2 * zoneY);
            }
        }
        p.x = int(x);
        p.y = int(y);
    }
    {
        vx::objdraw::DevicePixels pixels(dc);
        piece->Draw(dc);
    }
    DeletePieces();
    return TRUE;
}
