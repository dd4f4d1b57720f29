// Closed polygons, open polylines and straight lines with line ends. The points keep a frame of
// their own and are mapped into the object's rectangle when drawn, so resizing the object scales
// the shape without touching them.
#pragma once
#include "vx/document/vxobj.h"

#include <cstddef>
#include <vector>

class CPolyObj : public CVxObj {
    DECLARE_SERIAL(CPolyObj)
public:
    enum { POLYGON = 0, POLYLINE = 1, LINE = 2 };
    // Points added while drawing grow the array by this many.
    static constexpr int kGrowBy = 10;

    CPolyObj();
    // No points; the frame is the rectangle.
    explicit CPolyObj(const RECT& r);

    // A point in object coordinates. With merge, a point that continues the last segment in
    // the same direction replaces the last point. Answers the new count, 0 when the point
    // equals the last one and is not added.
    int AddPoint(CPoint point, CVxView* view, BOOL merge);
    // Keeps the first n points (at least 2, at most all); answers the count.
    int TruncatePoints(int n);
    // The frame becomes the points' bounding box grown by half the pen width; adjust re-expresses
    // the points in the object's rectangle first and gives the rectangle the new frame.
    BOOL RecalcFrame(BOOL adjust);
    // Point i (from 0) in object coordinates of the rectangle given (the object's by default).
    CPoint GetPointInRect(int i, const RECT& rect) const;
    std::vector<POINT> PointsInRect(const RECT& rect) const;

    int GetHandleCount(int mode) override;
    CPoint GetHandle(int n, int mode) override;
    using CVxObj::GetHandleCursor;
    int GetHandleCursor(int n, int mode);
    BOOL Intersects(const RECT& rect) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    CPoint ConstrainHandlePoint(int n, CPoint point, int mode, const RECT& ref) override;
    void GetTypeName(CString& text) override;
    UINT HasStyle(UINT mask) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    void DrawShape(CDC* dc, const RECT& rect) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL EditProperties() override;
    BOOL SetAngle(int angle) override;
    void Invalidate(CVxView* view) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    // After the common part: version 1, shape, both line ends, 1, count, capacity, the frame and
    // the points.
    void Serialize(CArchive& ar) override;
    // draw:polyStyle, draw:polyOrgPos and draw:polyLinePoints.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The 14 bytes of the oldest files' record after its common part (whose rectangle the
    // object holds and whose kind code is given): shape, pen style and width. A kind 4 record
    // is a line through its rectangle's corners. 14, or 0 when fewer bytes are given.
    std::size_t ReadLegacy(const BYTE* data, std::size_t size, int kindCode);
    // The oldest files' multi-stroke record after its common part (copied from base): each
    // stroke becomes a polyline appended to list. Answers the bytes used, 0 when the record is
    // short.
    static std::size_t ReadLegacyStrokes(const BYTE* data, std::size_t size, const CVxObj& base,
                                         CVxObjList& list, CVxDoc* doc);

    int m_shape = POLYGON;
    int m_pointCount = 0;
    int m_capacity = 0;
    std::vector<POINT> m_points; // m_capacity entries, the first m_pointCount used
    RECT m_frame{};

private:
    POINT ToFrame(CPoint p) const;
    void Reserve(int capacity);
};

// Keywords of draw:polyStyle: the shapes, and the line ends by kind (each arrow size its own).
extern const char16_t* const kPolyShapeKeywords;
extern const char16_t* const kPolyLineEndKeywords;
