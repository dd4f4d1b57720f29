// Regions: sets of device pixels built from rectangles, ellipses and polygons, combined with
// the classic operations and return codes.
#pragma once

#include "vx/gdi/gdiobj.h"

#include <QtGui/QRegion>

constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

constexpr DWORD RDH_RECTANGLES = 1;

// Region data: a header followed by nCount RECTs.
struct RGNDATAHEADER {
    DWORD dwSize = 32;
    DWORD iType = RDH_RECTANGLES;
    DWORD nCount = 0;
    DWORD nRgnSize = 0;
    RECT rcBound{};
};
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};
static_assert(sizeof(RGNDATAHEADER) == 32);

struct XFORM {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

class CRgn : public CGdiObject {
public:
    CRgn() : CGdiObject(Kind::Region) {}
    BOOL CreateRectRgn(int l, int t, int r, int b);
    BOOL CreateRectRgnIndirect(const RECT* rc);
    BOOL CreateEllipticRgn(int l, int t, int r, int b);
    BOOL CreateEllipticRgnIndirect(const RECT* rc);
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
    BOOL CreatePolygonRgn(const POINT* pts, int count, int fillMode);
    BOOL CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polyCount, int fillMode);
    // From region data of `count` bytes: the rectangles after the header (dwSize bytes) are
    // joined; empty ones are skipped. The transform (may be null) may scale and move only.
    // FALSE when the header or its rectangle count does not fit the bytes, or a corner lies
    // beyond +-2^27.
    BOOL CreateFromData(const XFORM* xf, int count, const RGNDATA* data);
    // The region as data with its rectangles in bands; returns the bytes needed (data null)
    // or written, 0 when count is too small.
    int GetRegionData(RGNDATA* data, int count) const;
    // this = a op b (b ignored for RGN_COPY); returns the region kind or ERROR.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
    int OffsetRgn(int dx, int dy);
    int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL RectInRegion(const RECT* rc) const;
    int GetRgnBox(RECT* rc) const;
    BOOL EqualRgn(const CRgn* other) const;
    BOOL SetRectRgn(int l, int t, int r, int b);
    // NULLREGION, SIMPLEREGION or COMPLEXREGION of the current contents.
    int Kind() const;

    QRegion m_region;

protected:
    void Reset() override { m_region = QRegion(); }
};

namespace vx {
int RegionKind(const QRegion& r);
// The pixels of a polygon under the fill mode, with the classic rule that a pixel belongs
// to the polygon when its top-left corner point is inside.
QRegion PolygonRegion(const POINT* pts, int count, int fillMode);
}  // namespace vx
