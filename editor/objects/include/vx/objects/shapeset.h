// Ready-made shapes from the outside shape library (libZorbdata.so in the program folder):
// the trimming shapes of pictures (set 205), frame decorations (204), picture and clip-art
// shapes. A missing library, set or shape makes no shape; callers then draw none.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/types.h"
#include "vx/object/object.h"

#include <string>
#include <vector>

class CDC;

// The records the library answers a shape request with (its C layout).
struct VxShapePieceRecord {
    int polyCount;
    const int* counts;   // polyCount point counts
    const POINT* points; // the sum of the counts
    int color;           // a colour word: 0x00BBGGRR
};
struct VxShapeRecord {
    int count;
    const VxShapePieceRecord* pieces; // count records
};

namespace vx {
// The library's calls; each answers "nothing" (0 or null) while the library cannot be loaded.
BOOL ShapeLibraryIsSetAvailable(int set);
// The caller hands the result back to ShapeLibraryFreeShape.
const VxShapeRecord* ShapeLibraryGetShape(int set, int index, const RECT& rect, int angle);
void ShapeLibraryFreeShape(const VxShapeRecord* shape);
int ShapeLibraryGetShapeFlags(int set, int index);
// Loads the library from this native path from now on (empty: the program folder again);
// any library loaded before is let go.
void SetShapeLibraryPathForTests(const std::string& nativePath);
} // namespace vx

// Set numbers the program asks for.
constexpr int VX_SHAPES_PICTURE = 201;
constexpr int VX_SHAPES_FRAME_DECORATION = 204;
constexpr int VX_SHAPES_TRIMMING = 205;
constexpr int VX_SHAPES_CLIPART = 206;

// Trimming shapes of set 205, by index.
enum VxTrimmingShape {
    VX_TRIM_ZIGZAG = 1,
    VX_TRIM_SCALLOP = 2,
    VX_TRIM_BANNER = 3,
    VX_TRIM_EXPLOSION = 4,
    VX_TRIM_STAR = 5,
    VX_TRIM_HEART = 6,
};

// One piece of a shape: one or more closed polygons in one colour word.
class CPolyPolygon : public CObject {
    DECLARE_DYNAMIC(CPolyPolygon)
public:
    CPolyPolygon() = default;

    // Copies the library's piece; FALSE (the piece left empty) when it cannot be held.
    BOOL CopyFromLibrary(const VxShapePieceRecord& piece);
    int GetPointCount() const;
    // Polygon for one polygon, PolyPolygon for several; FALSE for none.
    BOOL Draw(CDC* dc) const;

    static void OffsetPoints(int count, POINT* points, int dx, int dy);
    static RECT GetPointBounds(int count, const POINT* points);
    // Moves the piece so that its bounds are centred in rect, then draws it.
    static BOOL DrawCentred(CDC* dc, CPolyPolygon* piece, const RECT& rect);
    // Scales the points made for the generation rectangle into (l, t, r, b) and moves them by
    // the angle's origin.
    static void PlaceInRect(int angle, int l, int t, int r, int b, const RECT& generation,
                            CPolyPolygon* piece);

    int m_polyCount = 0;
    std::vector<int> m_counts;
    std::vector<POINT> m_points;
    int m_color = 0;
};

// The pieces of one shape of a set, made for one rectangle.
class CShapeSet {
public:
    explicit CShapeSet(int set);
    ~CShapeSet();
    CShapeSet(const CShapeSet&) = delete;
    CShapeSet& operator=(const CShapeSet&) = delete;

    // Asks the library for shape index in rect; FALSE (and the set invalid for an empty rect)
    // when no shape comes.
    BOOL Load(int index, const RECT& rect, int angle);
    // Null when invalid, i negative or past the end.
    CPolyPolygon* GetPiece(int i) const;
    int GetPieceCount() const { return int(m_pieces.GetCount()); }
    // Stretches the union of the pieces' bounds onto the stored rectangle.
    BOOL FitToRect();
    void DeletePieces();

    // rect in logical units; each piece centred in it with the DC's pen and brush.
    void DrawPieces(CDC* dc, int index, const RECT& rect, int angle);
    // Each piece in a colour of its own (mode 1: the DC's text and background colours by the
    // piece's lightness; else colourA for colour word 0 and colourB for the others).
    void DrawTwoTone(CDC* dc, int index, const RECT& rect, int mode, int angle,
                     COLORREF colourA, COLORREF colourB);
    BOOL DrawRotatedPair(CDC* dc, int shapeA, int shapeB, const RECT& rect, int angle);
    // The decoration along rect's longer direction; keepEnds keeps the ends' proportions.
    BOOL DrawFrameDecoration(CDC* dc, int index, const RECT& rect, int angle, BOOL keepEnds);

    int GetSetNumber() const { return m_set; }
    BOOL IsValid() const { return m_valid; }
    const RECT& GetRect() const { return m_rect; }

private:
    CObList m_pieces;
    RECT m_rect{};
    BOOL m_valid = TRUE;
    int m_set = 0;
};
