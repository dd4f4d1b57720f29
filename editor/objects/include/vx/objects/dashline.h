// Outlines of shapes drawn with the pen selected into a DC: dash patterns of our own that scale
// with the pen width and run on across corners, wide lines stroked as paths with flat or round
// ends, and the print compensation for printers whose dots come out thinner one way. Made on the
// stack for one drawing call, after the object's pen and brush are selected.
#pragma once
#include "vx/base/types.h"
#include "vx/gdi/gdidefs.h"

#include <vector>

class CDC;
class CVxDoc;

class CDrawDashLine {
public:
    // The two line-end kinds of the shape (vx/objects/arrowhead.h), the draw flags of the call
    // and the document (may be null).
    CDrawDashLine(CDC* dc, BYTE beginKind, BYTE endKind, UINT drawFlags, CVxDoc* doc);
    ~CDrawDashLine();
    CDrawDashLine(const CDrawDashLine&) = delete;
    CDrawDashLine& operator=(const CDrawDashLine&) = delete;

    void DrawLine(CDC* dc, POINT from, POINT to);
    void DrawPolyline(CDC* dc, const POINT* points, int count);
    // Filled with the selected brush and outlined; closed.
    void DrawPolygon(CDC* dc, const POINT* points, int count);
    void DrawRect(CDC* dc, const RECT& rect);
    void DrawRoundRect(CDC* dc, const RECT& rect, int cornerWidth, int cornerHeight);
    void DrawEllipse(CDC* dc, const RECT& rect);

    // Dash and gap lengths in logical units for a pen style (1 dash, 2 dot, 3 dash-dot,
    // 4 dash-dot-dot); empty for every other style, which is solid.
    static std::vector<int> DashPattern(int penStyle, int penWidth, bool roundEnds);
    // An ellipse as four cubic Bezier quarters from the left middle over the top: 13 points.
    static void EllipseBezierPoints(const RECT& rect, POINT out[13]);

    BOOL m_roundEnds = FALSE;
    int m_penWidth = 0;
    int m_penStyle = 0;
    COLORREF m_penColor = 0;
    LOGBRUSH m_brush{};
    // The closing stroke of a rectangle starts and ends on the outer edge.
    BOOL m_plainStroke = TRUE;
    // 0 none; 2 portrait pages printed with a pen of 5 units: steep strokes one unit wider.
    int m_compensation = 0;
    // Printing with a pen no wider than a device pixel on a square mapping of 200 to 224:
    // rectangles are drawn in device pixels.
    BOOL m_thinLine = FALSE;

private:
    bool Dashed() const;
    // Strokes the path of the DC with a solid geometric pen of the width.
    void StrokeWith(CDC* dc, int width, bool roundEnds, DWORD join);
    RECT InnerRect(const RECT& rect) const;
    void FillWithNullPen(CDC* dc, int shape, const RECT& r, int cw, int ch, const POINT* pts, int count);
};
