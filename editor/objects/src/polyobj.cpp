#include "vx/objects/polyobj.h"

#include "vx/document/docview.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/objdraw.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/region.h"
#include "vx/object/archive.h"
#include "vx/objects/arrowhead.h"
#include "vx/objects/dashline.h"
#include "vx/ui/view.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_SERIAL(CPolyObj, CVxObj, 0)

const char16_t* const kPolyShapeKeywords = u"POLYGON,POLYLINE,LINE";
// Files of earlier versions wrote every arrow head as ARROW1, which still reads as the small one.
const char16_t* const kPolyLineEndKeywords = u"SQUARE,ROUND,,,,,,,,,,,,,,,ARROW1,,ARROW2,ARROW3";

namespace {

int MapAxis(int v, int from0, int from1, int to0, int to1)
{
    if (from1 == from0)
        return to0 + (to1 - to0) / 2;
    return MulDiv(v - from0, to1 - to0, from1 - from0) + to0;
}

POINT MapPoint(POINT p, const RECT& from, const RECT& to)
{
    if (from == to)
        return p;
    return POINT{MapAxis(p.x, from.left, from.right, to.left, to.right),
                 MapAxis(p.y, from.top, from.bottom, to.top, to.bottom)};
}

CRect Normal(const RECT& r)
{
    CRect n(r);
    n.NormalizeRect();
    return n;
}

int Sign(long long v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

int Le16(const BYTE* p) { return int(short(WORD(p[0] | (p[1] << 8)))); }

} // namespace

CPolyObj::CPolyObj() = default;

CPolyObj::CPolyObj(const RECT& r) : CVxObj(r), m_frame(r) {}

void CPolyObj::Reserve(int capacity)
{
    m_capacity = std::max(capacity, m_pointCount);
    m_points.resize(size_t(m_capacity));
}

POINT CPolyObj::ToFrame(CPoint p) const
{
    return MapPoint(p, Normal(m_rect), m_frame);
}

CPoint CPolyObj::GetPointInRect(int i, const RECT& rect) const
{
    if (i < 0 || i >= m_pointCount)
        return CPoint(0, 0);
    return CPoint(MapPoint(m_points[size_t(i)], m_frame, Normal(rect)));
}

std::vector<POINT> CPolyObj::PointsInRect(const RECT& rect) const
{
    std::vector<POINT> out(static_cast<size_t>(m_pointCount));
    const CRect to = Normal(rect);
    for (int i = 0; i < m_pointCount; ++i)
        out[size_t(i)] = MapPoint(m_points[size_t(i)], m_frame, to);
    return out;
}

int CPolyObj::AddPoint(CPoint point, CVxView* view, BOOL merge)
{
    if (m_pointCount >= m_capacity)
        Reserve(m_capacity + kGrowBy);
    const POINT p = ToFrame(point);
    if (merge && m_pointCount >= 2) {
        const POINT a = m_points[size_t(m_pointCount - 2)], b = m_points[size_t(m_pointCount - 1)];
        const long long ax = b.x - a.x, ay = b.y - a.y, bx = p.x - b.x, by = p.y - b.y;
        if (ax * by - ay * bx == 0 && Sign(ax) == Sign(bx) && Sign(ay) == Sign(by))
            --m_pointCount;
    }
    if (m_pointCount > 0 && m_points[size_t(m_pointCount - 1)] == p)
        return 0;
    m_points[size_t(m_pointCount++)] = p;
    RecalcFrame(TRUE);
    if (m_document) {
        Invalidate(view);
        m_document->SetModifiedFlag();
    }
    return m_pointCount;
}

int CPolyObj::TruncatePoints(int n)
{
    m_pointCount = std::min(std::max(n, 2), m_pointCount);
    RecalcFrame(TRUE);
    return m_pointCount;
}

BOOL CPolyObj::RecalcFrame(BOOL adjust)
{
    if (m_pointCount <= 0)
        return FALSE;
    const int half = (int(m_logPen.lopnWidth.x) + 1) / 2;
    const CRect rect = Normal(m_rect);
    if (adjust && !(rect == m_frame)) {
        CRect from(m_frame);
        from.DeflateRect(half, half);
        CRect to(rect);
        to.DeflateRect(std::min(half, rect.Width() / 2), std::min(half, rect.Height() / 2));
        for (int i = 0; i < m_pointCount; ++i)
            m_points[size_t(i)] = MapPoint(m_points[size_t(i)], from, to);
    }
    CRect box(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y);
    for (int i = 1; i < m_pointCount; ++i) {
        const POINT p = m_points[size_t(i)];
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    box.InflateRect(half, half);
    if (box == m_frame) {
        if (m_pointCount == 2 && adjust) {
            m_rect = m_frame;
            return TRUE;
        }
        return FALSE;
    }
    m_frame = box;
    if (adjust)
        m_rect = m_frame;
    return TRUE;
}

int CPolyObj::GetHandleCount(int mode)
{
    if (m_shape == LINE || mode == 2)
        return m_pointCount;
    return CVxObj::GetHandleCount(mode);
}

CPoint CPolyObj::GetHandle(int n, int mode)
{
    if (m_shape == LINE || mode == 2)
        return GetPointInRect(n - 1, m_rect);
    return CVxObj::GetHandle(n, mode);
}

int CPolyObj::GetHandleCursor(int n, int mode)
{
    if ((m_shape != LINE && mode != 2) || m_pointCount < 2 || n < 1 || n > m_pointCount)
        return CVxObj::GetHandleCursor(n);
    const int i = n - 1, last = m_pointCount - 1;
    const CPoint p = GetPointInRect(i, m_rect);
    CPoint d;
    if (m_shape != POLYGON && (i == 0 || i == last)) {
        d = p - GetPointInRect(i == 0 ? 1 : last - 1, m_rect);
    } else {
        const CPoint prev = GetPointInRect(i == 0 ? last : i - 1, m_rect);
        const CPoint next = GetPointInRect(i == last ? 0 : i + 1, m_rect);
        d = p - CPoint((prev.x + next.x) / 2, (prev.y + next.y) / 2);
    }
    const long long ax = std::abs(d.x), ay = std::abs(d.y);
    if (ax * 8 > ay && ay * 8 > ax)
        return (long long)(d.x) * d.y >= 0 ? VX_IDC_SIZENWSE : VX_IDC_SIZENESW;
    return ax * 8 > ay ? VX_IDC_SIZEWE : VX_IDC_SIZENS;
}

BOOL CPolyObj::Intersects(const RECT& rect)
{
    const int m = std::max({30, int(m_logPen.lopnWidth.x), ArrowHeadLength(m_arrowBegin, m_arrowEnd, int(m_logPen.lopnWidth.x))});
    const CRect test = Normal(rect);
    CRect grown = Normal(m_rect);
    grown.InflateRect(m, m);
    CRect hit;
    if (!hit.IntersectRect(&grown, &test))
        return FALSE;
    // The part hit, in the points' own frame.
    const POINT a = ToFrame(hit.TopLeft()), b = ToFrame(hit.BottomRight());
    CRect probe(a.x, a.y, b.x, b.y);
    probe.NormalizeRect();
    if (probe.Width() < 1)
        probe.right = probe.left + 1;
    if (probe.Height() < 1)
        probe.bottom = probe.top + 1;
    if (m_shape == POLYGON) {
        if (m_pointCount < 3)
            return TRUE;
        CRgn region;
        if (!region.CreatePolygonRgn(m_points.data(), m_pointCount, ALTERNATE))
            return TRUE;
        return region.RectInRegion(&probe);
    }
    const int segments = m_shape == LINE ? std::min(m_pointCount, 2) : m_pointCount;
    for (int i = 0; i + 1 < segments; ++i) {
        const POINT p1 = m_points[size_t(i)], p2 = m_points[size_t(i + 1)];
        const int dx = p2.x - p1.x, dy = p2.y - p1.y;
        const int adx = std::abs(dx), ady = std::abs(dy);
        const int s = (long long)(dx) * dy < 1 ? 1 : -1;
        POINT o;
        if (adx > ady)
            o = POINT{MulDiv(s * m, ady, std::max(adx, 1)), m};
        else if (adx < ady)
            o = POINT{s * m, MulDiv(m, adx, std::max(ady, 1))};
        else
            o = POINT{s * m, m};
        const POINT band[4] = {{p1.x - o.x, p1.y - o.y}, {p1.x + o.x, p1.y + o.y}, {p2.x + o.x, p2.y + o.y},
                               {p2.x - o.x, p2.y - o.y}};
        CRgn region;
        if (!region.CreatePolygonRgn(band, 4, ALTERNATE) || region.RectInRegion(&probe))
            return TRUE;
    }
    return FALSE;
}

BOOL CPolyObj::MoveHandleTo(int n, CPoint point, int mode)
{
    if (m_shape != LINE && mode != 2)
        return CVxObj::MoveHandleTo(n, point, mode);
    if (n < 1 || n > m_pointCount)
        return FALSE;
    const POINT p = ToFrame(point);
    if (m_points[size_t(n - 1)] == p)
        return FALSE;
    m_points[size_t(n - 1)] = p;
    RecalcFrame(TRUE);
    return TRUE;
}

CPoint CPolyObj::ConstrainHandlePoint(int n, CPoint point, int mode, const RECT& ref)
{
    if (m_shape != LINE || mode != 1 || m_pointCount < 2)
        return CVxObj::ConstrainHandlePoint(n, point, mode, ref);
    // The dragged end keeps the slope of the reference rectangle from the other end.
    const CPoint anchor = GetPointInRect(n % 2, m_rect);
    const int dx = point.x - anchor.x, dy = point.y - anchor.y;
    const int pen = int(m_logPen.lopnWidth.x) + 1;
    const int w = std::max(0, std::abs(int(ref.right - ref.left)) - pen);
    const int h = std::max(0, std::abs(int(ref.bottom - ref.top)) - pen);
    CPoint out = point;
    if (w == 0) {
        out.x = anchor.x;
    } else if (h == 0) {
        out.y = anchor.y;
    } else {
        const int nx = int(std::llabs((long long)(dy) * w / h));
        if (nx < std::abs(dx))
            out.x = anchor.x + (dx < 0 ? -nx : nx);
        const int ny = int(std::llabs((long long)(dx) * h / w));
        if (ny < std::abs(dy))
            out.y = anchor.y + (dy < 0 ? -ny : ny);
    }
    return out;
}

void CPolyObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(m_shape == POLYGON ? 17302 : m_shape == LINE ? 17301 : 17303);
}

UINT CPolyObj::HasStyle(UINT mask)
{
    return mask & (m_shape == POLYGON ? 0x303F : 0x207A);
}

CVxObj* CPolyObj::Clone()
{
    auto* o = new CPolyObj;
    o->m_shape = m_shape;
    o->m_capacity = m_capacity;
    o->m_pointCount = m_pointCount;
    o->m_frame = m_frame;
    o->m_points = m_points;
    *static_cast<CVxObj*>(o) = *this;
    return o;
}

void CPolyObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, TRUE);
    const CRect rect = Normal(m_rect);
    if (m_shape == POLYGON && m_pointCount >= 3 && (HasDibPatternBrush() || HasTexturePattern())) {
        std::vector<POINT> device = PointsInRect(rect);
        dc->LPtoDP(device.data(), int(device.size()));
        CRgn region;
        if (region.CreatePolygonRgn(device.data(), int(device.size()), ALTERNATE)) {
            const BOOL mask = (flags & 0x40) ? TRUE : FALSE;
            if (HasDibPatternBrush())
                FillRectWithTexture(dc, rect, int(m_logBrush.lbHatch), &region, mask);
            else
                FillRectWithPattern(dc, rect, int(m_logBrush.lbHatch), &region, mask);
        }
    }
    if (!gdi.DrawMaskPass(dc, this, flags)) {
        RECT r = rect;
        ApplyAdjustDraw(dc, r);
        const std::vector<POINT> pts = PointsInRect(r);
        const int n = int(pts.size());
        CDrawDashLine line(dc, m_arrowBegin, m_arrowEnd, flags, m_document);
        CDrawArrow arrow(dc);
        switch (m_shape) {
        case POLYGON:
            line.DrawPolygon(dc, pts.data(), n);
            break;
        case POLYLINE:
            if (n >= 2) {
                arrow.ComputePolylineHeads(dc, pts.data(), n, m_arrowBegin, m_arrowEnd);
                line.DrawPolyline(dc, pts.data(), n);
                arrow.DrawHeads(dc);
            }
            break;
        default:
            if (n >= 2) {
                arrow.ComputeLineHeads(dc, pts[0], pts[1], m_arrowBegin, m_arrowEnd);
                line.DrawLine(dc, arrow.m_lineFrom, arrow.m_lineTo);
                arrow.DrawHeads(dc);
            }
            break;
        }
    }
    gdi.Restore(dc);
    CVxObj::Draw(dc, flags);
}

void CPolyObj::DrawShape(CDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    RECT r = Normal(rect);
    ApplyAdjustDraw(dc, r);
    const std::vector<POINT> pts = PointsInRect(r);
    const int n = int(pts.size());
    if (m_shape == POLYGON) {
        if (n >= 2)
            dc->Polygon(pts.data(), n);
    } else if (m_shape == POLYLINE) {
        if (n >= 2)
            dc->Polyline(pts.data(), n);
    } else if (n >= 2) {
        dc->MoveTo(pts[0]);
        dc->LineTo(pts[1]);
    }
}

BOOL CPolyObj::SetRect(const RECT& rect)
{
    const BOOL changed = CVxObj::SetRect(rect);
    if (m_pointCount == 2)
        RecalcFrame(TRUE);
    return changed;
}

BOOL CPolyObj::EditProperties()
{
    if (!CVxObj::EditProperties())
        return FALSE;
    RecalcFrame(m_pointCount == 2);
    return TRUE;
}

BOOL CPolyObj::SetAngle(int angle)
{
    const int before = m_angle;
    if (!CVxObj::SetAngle(angle))
        return FALSE;
    const RECT centre = m_frame;
    if (m_pointCount > 0)
        RotatePointAround(centre, m_points.data(), m_pointCount, angle - before);
    POINT corners[2] = {{m_frame.left, m_frame.top}, {m_frame.right, m_frame.bottom}};
    RotatePointAround(centre, corners, 2, angle - before);
    m_frame = Normal(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
    return TRUE;
}

void CPolyObj::Invalidate(CVxView* handle)
{
    if (m_document)
        m_document->NoteChangedObject(this);
    IVxDocView* view = vx::DocView(handle);
    if (!view) {
        if (m_document)
            m_document->UpdateAllViews(nullptr, 1, this);
        return;
    }
    // The heads reach beyond the rectangle by their length less the hit margin.
    CRect r = Normal(m_rect);
    const int pen = int(m_logPen.lopnWidth.x);
    const int heads = ArrowHeadLength(m_arrowBegin, m_arrowEnd, pen) - std::max(30, pen);
    if (heads > 0)
        r.InflateRect(heads, heads);
    RECT client = r;
    view->DocToClientRect(client);
    const int more = (view->IsActiveLabelView() || PlaceholderKind()) ? 6 : 1;
    InflateRect(&client, more, more);
    view->GetViewWindow()->InvalidateRect(&client, FALSE);
}

INT_PTR CPolyObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::Recalc:
        if (m_pointCount == 2)
            RecalcFrame(TRUE);
        return 1;
    case VxQuery::Fillable:
        return 1;
    default:
        return CVxObj::QueryState(code, arg, out);
    }
}

void CPolyObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        const int count = std::min(m_pointCount, 0xFFFF);
        const int capacity = std::min(std::max(m_capacity, count), 0xFFFF);
        ar << WORD(1) << WORD(m_shape) << BYTE(m_arrowBegin) << BYTE(m_arrowEnd) << WORD(1) << WORD(count)
           << WORD(capacity);
        ar << int(m_frame.left) << int(m_frame.top) << int(m_frame.right) << int(m_frame.bottom);
        for (int i = 0; i < count; ++i)
            ar << int(m_points[size_t(i)].x) << int(m_points[size_t(i)].y);
        return;
    }
    WORD version = 0, shape = 0, one = 0, count = 0, capacity = 0;
    BYTE begin = 0, end = 0;
    ar >> version >> shape >> begin >> end >> one >> count >> capacity;
    int l = 0, t = 0, r = 0, b = 0;
    ar >> l >> t >> r >> b;
    // The points are read before anything is given room for them: a count beyond the record's
    // bytes ends the reading, and a count beyond the stated capacity becomes the capacity.
    std::vector<POINT> points;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        ar >> x >> y;
        points.push_back(POINT{x, y});
    }
    m_shape = shape <= LINE ? int(shape) : POLYGON;
    m_arrowBegin = version == 0 ? VX_LINEEND_ROUND : begin;
    m_arrowEnd = version == 0 ? VX_LINEEND_ROUND : end;
    m_frame = RECT{l, t, r, b};
    m_pointCount = count;
    m_capacity = std::max(int(capacity), int(count));
    points.resize(size_t(m_capacity));
    m_points = std::move(points);
}

BOOL CPolyObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"draw:polyStyle", element);
        if (!style)
            return FALSE;
        XmlSetAttrEnum(u"shape", m_shape, kPolyShapeKeywords, style);
        XmlSetAttrEnum(u"arrowBegin", m_arrowBegin, kPolyLineEndKeywords, style);
        XmlSetAttrEnum(u"arrowEnd", m_arrowEnd, kPolyLineEndKeywords, style);
        if (vx::XmlElement org = file->CreateChildElement(u"draw:polyOrgPos", element)) {
            XmlSetAttrString(u"x", XmlFormatLength(m_frame.left), org);
            XmlSetAttrString(u"y", XmlFormatLength(m_frame.top), org);
            XmlSetAttrString(u"width", XmlFormatLength(m_frame.right - m_frame.left), org);
            XmlSetAttrString(u"height", XmlFormatLength(m_frame.bottom - m_frame.top), org);
        }
        if (m_pointCount > 0) {
            CString text;
            for (int i = 0; i < m_pointCount; ++i) {
                if (i)
                    text += u" ";
                text += XmlFormatLength(m_points[size_t(i)].x);
                text += u",";
                text += XmlFormatLength(m_points[size_t(i)].y);
            }
            if (vx::XmlElement pts = file->CreateChildElement(u"draw:polyLinePoints", element))
                XmlSetAttrString(u"points", text, pts);
        }
        return TRUE;
    }
    const vx::XmlElement style = XmlGetChildElement(element, u"draw:polyStyle", 0);
    if (!style)
        return TRUE;
    m_shape = XmlGetAttrEnum(u"shape", style, kPolyShapeKeywords, POLYGON);
    m_arrowBegin = BYTE(XmlGetAttrEnum(u"arrowBegin", style, kPolyLineEndKeywords, VX_LINEEND_SQUARE));
    m_arrowEnd = BYTE(XmlGetAttrEnum(u"arrowEnd", style, kPolyLineEndKeywords, VX_LINEEND_SQUARE));
    const vx::XmlElement org = XmlGetChildElement(element, u"draw:polyOrgPos", 0);
    const int x = XmlParseLength(XmlGetAttrString(u"x", org, u"0pt"));
    const int y = XmlParseLength(XmlGetAttrString(u"y", org, u"0pt"));
    const int w = XmlParseLength(XmlGetAttrString(u"width", org, u"0pt"));
    const int h = XmlParseLength(XmlGetAttrString(u"height", org, u"0pt"));
    m_frame = RECT{x, y, x + w, y + h};
    const CString text = XmlGetAttrString(u"points", XmlGetChildElement(element, u"draw:polyLinePoints", 0), CString());
    std::vector<POINT> points;
    for (int start = 0; start < text.GetLength() && !text.IsEmpty();) {
        int space = text.Find(u' ', start);
        if (space < 0)
            space = text.GetLength();
        const CString token = text.Mid(start, space - start);
        const int comma = token.Find(u',');
        const CString px = comma < 0 ? token : token.Left(comma);
        const CString py = comma < 0 ? CString() : token.Mid(comma + 1);
        points.push_back(POINT{XmlParseLength(px), XmlParseLength(py)});
        start = space + 1;
    }
    m_pointCount = int(points.size());
    m_capacity = (m_pointCount / kGrowBy + 1) * kGrowBy;
    points.resize(size_t(m_capacity));
    m_points = std::move(points);
    return TRUE;
}

std::size_t CPolyObj::ReadLegacy(const BYTE* data, std::size_t size, int kindCode)
{
    if (!data || size < 14)
        return 0;
    m_shape = Le16(data) == 2 ? LINE : POLYLINE;
    const int style = Le16(data + 2);
    m_logPen.lopnStyle = UINT(style == 0 ? PS_INSIDEFRAME : style);
    const int width = MulDiv(Le16(data + 4), 10, 4);
    m_logPen.lopnWidth = POINT{width, width};
    m_ropMode = 9;
    const CPoint topLeft(m_rect.left, m_rect.top), bottomRight(m_rect.right, m_rect.bottom);
    m_rect = RECT{};
    m_frame = RECT{};
    m_pointCount = 0;
    if (kindCode == 4) {
        AddPoint(topLeft, nullptr, FALSE);
        AddPoint(bottomRight, nullptr, FALSE);
    }
    return 14;
}

std::size_t CPolyObj::ReadLegacyStrokes(const BYTE* data, std::size_t size, const CVxObj& base, CVxObjList& list,
                                        CVxDoc* doc)
{
    constexpr std::size_t kHeader = 30;
    if (!data || size < kHeader)
        return 0;
    const int style = Le16(data + 2);
    const int width = MulDiv(Le16(data + 4), 10, 4);
    const RECT source{Le16(data + 14), Le16(data + 16), Le16(data + 18), Le16(data + 20)};
    const int count = Le16(data + 24);
    if (count <= 1)
        return kHeader;
    if (std::size_t(count) * 4 > size - kHeader)
        return 0;
    const CRect target = Normal(base.m_rect);
    const BYTE* p = data + kHeader;
    std::vector<POINT> stroke;
    auto finish = [&]() {
        // A stroke of fewer than two points draws nothing and is left out.
        if (stroke.size() >= 2) {
            auto* obj = new CPolyObj(base.m_rect);
            *static_cast<CVxObj*>(obj) = base;
            obj->m_frame = obj->m_rect;
            obj->m_shape = POLYLINE;
            obj->m_logPen.lopnStyle = UINT(style == 0 ? PS_INSIDEFRAME : style);
            obj->m_logPen.lopnWidth = POINT{width, width};
            obj->m_ropMode = 9;
            obj->m_document = nullptr;
            for (const POINT& s : stroke)
                obj->AddPoint(CPoint(MapPoint(s, source, target)), nullptr, FALSE);
            list.AddTail(obj);
            if (doc)
                obj->SetDocument(doc);
        }
        stroke.clear();
    };
    for (int i = 0; i < count; ++i, p += 4) {
        const POINT s{Le16(p), Le16(p + 2)};
        if (s.x == 0x7FFF && s.y == 0x7FFF)
            finish();
        else
            stroke.push_back(s);
    }
    finish();
    return kHeader + std::size_t(count) * 4;
}
