// The line ends of open shapes: the kinds an object stores for the begin and the end of its
// outline, and the filled triangles drawn for the three arrow heads.
#pragma once
#include "vx/base/types.h"
#include "vx/gdi/gdidefs.h"

class CDC;

// Line-end kinds (one byte per end). Any other value has no head.
constexpr BYTE VX_LINEEND_SQUARE = 0;
constexpr BYTE VX_LINEEND_ROUND = 1;
constexpr BYTE VX_LINEEND_ARROW_SMALL = 16;
constexpr BYTE VX_LINEEND_ARROW_MEDIUM = 18;
constexpr BYTE VX_LINEEND_ARROW_LARGE = 19;

// Head length in logical units of one kind for a pen width (q is the width over 4): 4.5q + 30,
// 5.5q + 40 and 7q + 50 for the three heads, truncated; 0 for every other kind.
int LineEndHeadLength(int kind, int penWidth);
// The length of the larger of the two kinds' heads.
int ArrowHeadLength(int beginKind, int endKind, int penWidth);

// Computes and fills the heads of one outline; reads the pen selected into the DC.
class CDrawArrow {
public:
    explicit CDrawArrow(CDC* dc);

    // Both heads of a straight line and the line to draw between them, which stops inside the
    // heads (0.9 of their length) so that it never shows beyond their apexes.
    void ComputeLineHeads(CDC* dc, POINT first, POINT second, int beginKind, int endKind);
    // Both heads of an open polyline, placed with their centroids on the end points; nothing
    // below two points.
    void ComputePolylineHeads(CDC* dc, const POINT* points, int count, int beginKind, int endKind);
    // Fills both triangles in the pen colour; nothing with the null pen.
    void DrawHeads(CDC* dc);

    // Apex first.
    POINT m_begin[3]{};
    POINT m_end[3]{};
    POINT m_lineFrom{};
    POINT m_lineTo{};
    int m_penWidth = 0;
    LOGPEN m_pen{};
    LOGBRUSH m_brush{};

private:
    int m_beginLength = 0;
    int m_endLength = 0;
};
