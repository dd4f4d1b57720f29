/*
 * Implements a document object that is a rectangle, a rounded rectangle or an ellipse, chosen by
 * m_shape, with m_cornerWidth and m_cornerHeight giving the full size of the corner ellipse.
 * Changes to the frame, the angle or the corner handle also update the corner sizes, and
 * AdjustCornerRadius keeps them inside the frame after a resize or a handle move. Drawing fills a
 * device-space region first when the brush is a texture or pattern, then draws the outline over
 * it. State is stored in the archive and in XML, and can be read from a short legacy record.
 */
#include "vx/objects/rectobj.h"

#include "vx/document/lbxfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/objdraw.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/region.h"
#include "vx/object/archive.h"
#include "vx/objects/dashline.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_SERIAL(CRectObj, CVxObj, 0)

const char16_t* const kRectShapeKeywords = u"RECTANGLE,ROUNDRECTANGLE,ELLIPSE";

namespace {

// Works on absolute differences, so a rectangle dragged inside out gives the same answer as a
// normalized one.
int ShorterSide(const RECT& r)
{
    return std::min(std::abs(int(r.right - r.left)), std::abs(int(r.bottom - r.top)));
}

// Low byte first, then sign-extended through short, so the bytes FF FF give -1 and not 65535.
int Le16(const BYTE* p) { return int(short(WORD(p[0] | (p[1] << 8)))); }

// Fill patterns of the oldest files by their own numbers.
constexpr int kLegacyPatterns[22] = {0, 7, 6, 5, 32, 4, 3, 2, 19, 16, 25, 13, 10, 22, 42, 41, 55, 56, 39, 37, 45, 1};

} // namespace

CRectObj::CRectObj() = default;

CRectObj::CRectObj(const RECT& r) : CVxObj(r)
{
    CRect n(r);
    n.NormalizeRect();
    // A new frame of 200 by 80 starts with corners of 20 by 20, a quarter of the shorter side.
    m_cornerWidth = m_cornerHeight = ShorterSide(n) / 4;
}

CVxObj* CRectObj::Clone()
{
    // The base assignment copies just the CVxObj part, so each field this class adds has to be
    // copied by hand below. The caller owns the new object.
    auto* o = new CRectObj;
    *static_cast<CVxObj*>(o) = *this;
    o->m_shape = m_shape;
    o->m_cornerWidth = m_cornerWidth;
    o->m_cornerHeight = m_cornerHeight;
    return o;
}

void CRectObj::GetTypeName(CString& text)
{
    const UINT id = m_shape == ROUNDRECT ? 17305 : m_shape == ELLIPSE ? 17300 : 17304;
    text = vx::LoadStringOrEmpty(id);
}

UINT CRectObj::HasStyle(UINT mask)
{
    return mask & 0x303F;
}

int CRectObj::GetHandleCount(int mode)
{
    // The extra handle sets the corner rounding and answers to number 9 in GetHandle and
    // MoveHandleTo; the other shapes do not have it.
    return CVxObj::GetHandleCount(mode) + (m_shape == ROUNDRECT ? 1 : 0);
}

CPoint CRectObj::GetHandle(int n, int mode)
{
    if (n == 9 && m_shape == ROUNDRECT) {
        CRect r(m_rect);
        r.NormalizeRect();
        // The handle sits at the centre of the top left corner ellipse. With the frame at (100,
        // 100) and corners of 40 by 20 it is at (120, 110).
        return CPoint(r.left + m_cornerWidth / 2, r.top + m_cornerHeight / 2);
    }
    return CVxObj::GetHandle(n, mode);
}

BOOL CRectObj::MoveHandleTo(int n, CPoint point, int mode)
{
    if (n == 9 && m_shape == ROUNDRECT) {
        CRect r(m_rect);
        r.NormalizeRect();
        const int w = m_cornerWidth, h = m_cornerHeight;
        // Inverse of GetHandle: the distance from the frame's edge is half a corner size, so it is
        // doubled. A point 20 right of the edge gives a width of 40.
        m_cornerWidth = 2 * (point.x - r.left);
        m_cornerHeight = 2 * (point.y - r.top);
        // A point left of or above the frame gives a negative size, which the clamp lifts to 1
        // before the comparison with the old values.
        AdjustCornerRadius(FALSE);
        return (w != m_cornerWidth || h != m_cornerHeight) ? TRUE : FALSE;
    }
    return CVxObj::MoveHandleTo(n, point, mode);
}

void CRectObj::DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect)
{
    // The corner sizes are put back after the base call, so a drag in progress leaves them as they
    // were whatever the base does.
    const int w = m_cornerWidth, h = m_cornerHeight;
    CVxObj::DragHandle(dc, n, point, mode, outRect);
    m_cornerWidth = w;
    m_cornerHeight = h;
}

BOOL CRectObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    // Both shorter sides are needed for the scaling, so the old one is taken before m_rect is
    // replaced. Going from 200 by 80 to 400 by 40 halves the shorter side, and corners of 20
    // become 10.
    const int before = ShorterSide(m_rect);
    m_rect = rect;
    const int after = ShorterSide(m_rect);
    m_cornerWidth = MulDiv(m_cornerWidth, after, before);
    m_cornerHeight = MulDiv(m_cornerHeight, after, before);
    // Scaling can round a corner down to 0 or leave it wider than the new frame, and MulDiv gives
    // -1 if the old shorter side was 0. The clamp brings these back into range.
    AdjustCornerRadius(FALSE);
    return TRUE;
}

BOOL CRectObj::SetAngle(int angle)
{
    // Read before the base call, which may change m_angle.
    const int before = m_angle;
    if (!CVxObj::SetAngle(angle))
        return FALSE;
    // A quarter turn exchanges the horizontal and vertical corner sizes; a half turn, such as 90
    // to 270, leaves them alone.
    if ((angle - before) % 180 != 0 && m_shape == ROUNDRECT)
        std::swap(m_cornerWidth, m_cornerHeight);
    return TRUE;
}

BOOL CRectObj::Intersects(const RECT& rect)
{
    // The base test comes first, and the region is built just for shapes whose outline leaves the
    // corners of the frame empty.
    if (!CVxObj::Intersects(rect))
        return FALSE;
    if (m_shape != ROUNDRECT && m_shape != ELLIPSE)
        return TRUE;
    CRect r(m_rect);
    r.NormalizeRect();
    CRect test(rect);
    test.NormalizeRect();
    // The region is built with its top left at the origin, so the tested rectangle has to move by
    // the same offset.
    test.OffsetRect(-r.left, -r.top);
    CRgn region;
    const BOOL made = m_shape == ROUNDRECT
                          ? region.CreateRoundRectRgn(0, 0, r.Width(), r.Height(), m_cornerWidth, m_cornerHeight)
                          : region.CreateEllipticRgn(0, 0, r.Width(), r.Height());
    // Without a region the base test's answer stands.
    if (!made)
        return TRUE;
    return region.RectInRegion(&test);
}

void CRectObj::DrawShape(CDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    RECT r = rect;
    // The adjustment works on a copy, so drawing does not move the object itself.
    ApplyAdjustDraw(dc, r);
    switch (m_shape) {
    case ROUNDRECT: dc->RoundRect(r.left, r.top, r.right, r.bottom, m_cornerWidth, m_cornerHeight); break;
    case ELLIPSE: dc->Ellipse(&r); break;
    default: dc->Rectangle(&r); break;
    }
}

void CRectObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, TRUE);
    RECT r = m_rect;
    ApplyAdjustDraw(dc, r);
    if (HasDibPatternBrush() || HasTexturePattern()) {
        CRect device(r);
        device.NormalizeRect();
        dc->LPtoDP(&device);
        device.NormalizeRect();
        // With a visible pen the fill shrinks by one device pixel on each side, keeping it within
        // the outline drawn later.
        if (m_logPen.lopnStyle != UINT(PS_NULL))
            device.DeflateRect(1, 1);
        // Converted as a size, not as a point, so the origin has no part in it. The absolute
        // values below cover mappings whose axis runs the other way.
        SIZE corner{m_cornerWidth, m_cornerHeight};
        dc->LPtoDP(&corner);
        CRgn region;
        BOOL made = FALSE;
        switch (m_shape) {
        case ROUNDRECT:
            made = region.CreateRoundRectRgn(device.left, device.top, device.right, device.bottom,
                                             std::abs(int(corner.cx)), std::abs(int(corner.cy)));
            break;
        case ELLIPSE: made = region.CreateEllipticRgnIndirect(&device); break;
        default: made = region.CreateRectRgnIndirect(&device); break;
        }
        if (made) {
            const BOOL mask = (flags & 0x40) ? TRUE : FALSE;
            if (HasDibPatternBrush())
                FillRectWithTexture(dc, r, int(m_logBrush.lbHatch), &region, mask);
            else
                FillRectWithPattern(dc, r, int(m_logBrush.lbHatch), &region, mask);
        }
    }
    // A nonzero result from DrawMaskPass leaves out the normal outline.
    if (!gdi.DrawMaskPass(dc, this, flags)) {
        CDrawDashLine line(dc, m_arrowBegin, m_arrowEnd, flags, m_document);
        switch (m_shape) {
        case ROUNDRECT: line.DrawRoundRect(dc, r, m_cornerWidth, m_cornerHeight); break;
        case ELLIPSE: line.DrawEllipse(dc, r); break;
        default: line.DrawRect(dc, r); break;
        }
    }
    // The device context gets its old state back before the base class draws.
    gdi.Restore(dc);
    CVxObj::Draw(dc, flags);
}

void CRectObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // Reading takes the four values in this same order and widths; the leading zero word is
        // read and dropped.
        ar << WORD(0) << WORD(m_shape) << int(m_cornerWidth) << int(m_cornerHeight);
        return;
    }
    WORD skip = 0, shape = 0;
    int w = 0, h = 0;
    ar >> skip >> shape >> w >> h;
    // A stored number above ELLIPSE falls back to a plain rectangle.
    m_shape = shape <= ELLIPSE ? int(shape) : RECTANGLE;
    m_cornerWidth = w;
    m_cornerHeight = h;
}

BOOL CRectObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"draw:rectStyle", element);
        if (!style)
            return FALSE;
        XmlSetAttrEnum(u"shape", m_shape, kRectShapeKeywords, style);
        XmlSetAttrString(u"roundnessX", XmlFormatLength(m_cornerWidth), style);
        XmlSetAttrString(u"roundnessY", XmlFormatLength(m_cornerHeight), style);
        return TRUE;
    }
    const vx::XmlElement style = XmlGetChildElement(element, u"draw:rectStyle", 0);
    // An element without the style child is accepted and leaves shape and corners unchanged, while
    // a failure to create the child when storing is an error.
    if (!style)
        return TRUE;
    m_shape = XmlGetAttrEnum(u"shape", style, kRectShapeKeywords, RECTANGLE);
    m_cornerWidth = XmlParseLength(XmlGetAttrString(u"roundnessX", style, u"0.1pt"));
    m_cornerHeight = XmlParseLength(XmlGetAttrString(u"roundnessY", style, u"0.1pt"));
    return TRUE;
}

std::size_t CRectObj::ReadLegacy(const BYTE* data, std::size_t size)
{
    // Returns the number of bytes used, 14, or 0 with nothing changed when the record is too
    // short.
    if (!data || size < 14)
        return 0;
    const int code = Le16(data);
    m_shape = code == 1 ? ELLIPSE : code == 3 ? ROUNDRECT : RECTANGLE;
    const int penStyle = Le16(data + 2);
    m_logPen.lopnStyle = UINT(penStyle == 0 ? PS_INSIDEFRAME : penStyle);
    // Widths are scaled by 2.5 with rounding, so 4 becomes 10 and 3 becomes 8.
    const int width = MulDiv(Le16(data + 4), 10, 4);
    m_logPen.lopnWidth = POINT{width, width};
    if (Le16(data + 8) == 1) {
        m_logBrush.lbStyle = BS_NULL;
    } else {
        m_logBrush.lbStyle = BS_PATTERN;
        // The clamp keeps the index inside the table of 22 entries: 30 is read as 21, and -1 as 0.
        m_logBrush.lbHatch = ULONG_PTR(kLegacyPatterns[std::clamp(Le16(data + 6), 0, 21)]);
    }
    m_ropMode = 13;
    if (m_shape == ROUNDRECT) {
        CRect r(m_rect);
        r.NormalizeRect();
        // m_rect has to be set before this call. A frame of 1000 by 200 gets corners of 120 by 50,
        // as the quarter of the width is capped.
        m_cornerWidth = std::min(r.Width() / 4, 120);
        m_cornerHeight = std::min(r.Height() / 4, 120);
    }
    return 14;
}

void CRectObj::AdjustCornerRadius(BOOL quarter)
{
    CRect r(m_rect);
    r.NormalizeRect();
    if (quarter) {
        m_cornerWidth = m_cornerHeight = ShorterSide(r) / 4;
        return;
    }
    // The lower limit is applied first and the frame's size last, so a corner is at least 1 except
    // in a frame of no width or height, where it becomes 0.
    m_cornerWidth = std::min(std::max(m_cornerWidth, 1), int(r.Width()));
    m_cornerHeight = std::min(std::max(m_cornerHeight, 1), int(r.Height()));
}
