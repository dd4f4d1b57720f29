// The arranged-text object: construction, its guide shapes and their geometry, text and state.
#include "vx/textobj/arrange.h"

#include <algorithm>
#include <cmath>

#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/waveobj.h"
#include "vx/textobj/arrangepanel.h"
#include "vx/textobj/arttext.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

// Lays text out along guide shapes: a main guide and, where present, a sub line and a centre line,
// all owned by the object. The places of the guide and sub line are kept as percentages of the
// object's rectangle as it stands unrotated. PercentRectToRect turns them into coordinates when
// the rectangle or the angle changes, and turns a dragged shape back into percentages. An object
// can start empty, take a clone of a drawn shape as its guide, or take over font and text of an
// art text. Text goes through SetText, which flattens line breaks and shapes the glyphs.
// CreateGuidesAndFit counts those glyphs, so it belongs after the text is set.
IMPLEMENT_SERIAL(CArrangeObj, CFontObj, 0)

namespace {

// Brings whole degrees into 0..359. The remainder keeps the sign of a negative angle, hence the
// added turn: -90 gives -90 + 360 = 270.
int NormalAngle(int angle)
{
    return ((angle % 360) + 360) % 360;
}

CRect Normal(const RECT& r)
{
    CRect n(r);
    n.NormalizeRect();
    return n;
}

// Default percentage rectangles of the guide, sub line and centre line by category.
struct GuideDefaults {
    // Each rectangle holds percentages 0..100 of the object's unrotated frame, not coordinates.
    RECT guide, sub, center;
};

// ARC has its own set, and any category not named here falls to the sine set, in line with
// CreateGuides, which turns an unknown category into SINE.
const GuideDefaults& DefaultsFor(int category)
{
    static const GuideDefaults kLine{{10, 60, 90, 80}, {10, 20, 90, 40}, {10, 20, 90, 40}};
    static const GuideDefaults kRing{{25, 25, 75, 75}, {0, 0, 100, 100}, {0, 0, 100, 100}};
    static const GuideDefaults kArc{{10, 60, 90, 90}, {10, 10, 90, 70}, {10, 10, 90, 70}};
    static const GuideDefaults kSine{{0, 40, 100, 99}, {0, 0, 100, 60}, {0, 0, 100, 60}};
    switch (category) {
    case CArrangeObj::LINE:
    case CArrangeObj::POLYLINE: return kLine;
    case CArrangeObj::CIRCLE:
    case CArrangeObj::RECTANGLE: return kRing;
    case CArrangeObj::ARC: return kArc;
    default: return kSine;
    }
}

} // namespace

// Mixes two units: guideAngle and the result are in tenths of a degree, objectAngle is in whole
// degrees. Orientations 0 and 1 follow the guide, the second turned by half; 2 to 5 ignore the
// guide and subtract the object's own rotation, a quarter turn apart. Orientation 3 on an object
// at 90 gives 6300 - 900 = 5400, which wraps to 1800. An unknown orientation acts like 0.
int ArrangeApplyOrientation(int orient, int guideAngle, int objectAngle)
{
    int a = guideAngle;
    switch (orient) {
    case 0: a = guideAngle; break;
    case 1: a = guideAngle + 1800; break;
    case 2: a = 3600 - objectAngle * 10; break;
    case 3: a = 6300 - objectAngle * 10; break;
    case 4: a = 5400 - objectAngle * 10; break;
    case 5: a = 4500 - objectAngle * 10; break;
    default: break;
    }
    return ((a % 3600) + 3600) % 3600;
}

BOOL CanAddTextAlongObject(CVxObj* obj, int command)
{
    if (!obj)
        return FALSE;
    // Command 715 accepts only the rectangular form of CRectObj, while the other commands take its
    // other forms and CPolyObj as well.
    if (command == 715)
        return obj->IsKindOf(RUNTIME_CLASS(CRectObj)) && static_cast<CRectObj*>(obj)->m_shape == CRectObj::RECTANGLE;
    return obj->IsKindOf(RUNTIME_CLASS(CPolyObj)) || obj->IsKindOf(RUNTIME_CLASS(CRectObj));
}

// ---- construction -----------------------------------------------------------------------

CArrangeObj::CArrangeObj()
{
    Init();
}

CArrangeObj::CArrangeObj(const RECT& r) : CFontObj(r)
{
    Init();
}

CArrangeObj::CArrangeObj(CVxObj* source) : CFontObj(source ? source->m_rect : RECT{})
{
    Init();
    if (!source)
        return;
    // A lock on the source is not carried over.
    m_lock = 0;
    m_angle = source->m_angle;
    if (source->IsKindOf(RUNTIME_CLASS(CArtObj)))
        InitFromArtText(source);
    else
        InitFromShape(source);
    // Guide layout knows quarter turns only, so the angle is rounded down to one: 135 becomes 90,
    // and -45 becomes 315 and then 270. This comes last because either branch may have worked on
    // the object after the angle was taken.
    m_angle = (NormalAngle(m_angle) / 90) * 90;
}

CArrangeObj::~CArrangeObj()
{
    DeleteShapes();
}

// The object owns its three shapes. The pointers are cleared so that a second call, or the
// creation of new guides, finds empty slots.
void CArrangeObj::DeleteShapes()
{
    delete m_pGuide;
    delete m_pSubLine;
    delete m_pCenterLine;
    m_pGuide = m_pSubLine = m_pCenterLine = nullptr;
}

void CArrangeObj::Init()
{
    m_rcGuide = m_rcSubLine = m_rcCenterLine = RECT{};
    m_bReverse = m_bKeepShape = FALSE;
    m_nCategory = LINE;
    m_nCharWidth = 100;
    m_nCharGap = 0;
    m_nOrient = 0;
    m_nBaselineOffset = 0;
    m_nRangeBegin = 0;
    m_nRangeEnd = 100;
    m_nAlignment = CENTER;
    m_nVAlignment = BOTTOM;
    m_bPreviewGuide = m_bPreviewScale = FALSE;
    m_fontKept.Clear();
    // The panel is applied over the plain defaults above, and the pen and brush are set after it
    // so that panel values cannot replace them.
    LoadStyleFromPanel(0xFFFFFFFF, 0, GetPanel());
    // No pen and a hollow brush of its own from construction on: they only draw the guides.
    m_logPen.lopnStyle = 5;
    m_logBrush.lbStyle = 1;
}

// Takes a clone, so the source stays untouched and the guide belongs to this object. If the clone
// fails, the object is left without a guide and with the defaults of Init. No sub line is made
// here.
void CArrangeObj::InitFromShape(CVxObj* source)
{
    m_pGuide = source->Clone();
    if (!m_pGuide)
        return;
    m_pGuide->m_rect = Normal(m_pGuide->m_rect);
    m_document = m_pGuide->m_document;
    // A shape that is neither a CPolyObj nor a CRectObj keeps the LINE category from Init. Every
    // CRectObj form other than the rectangle counts as a circle and gets its own text range in
    // place of 0..100.
    if (auto* poly = dynamic_cast<CPolyObj*>(m_pGuide)) {
        m_nCategory = poly->m_shape == CPolyObj::LINE ? LINE : POLYLINE;
    } else if (auto* rect = dynamic_cast<CRectObj*>(m_pGuide)) {
        if (rect->m_shape == CRectObj::RECTANGLE) {
            m_nCategory = RECTANGLE;
        } else {
            m_nCategory = CIRCLE;
            m_nRangeBegin = 270;
            m_nRangeEnd = 90;
        }
    }
    FitAroundGuide();
}

void CArrangeObj::InitFromArtText(CVxObj* source)
{
    auto* art = static_cast<CArtObj*>(source);
    // The size is saved because the base assignment below replaces the whole font; it is put back
    // with SetPoint once the art text's font has been taken.
    const int size = m_font.m_size;
    static_cast<CFontObj&>(*this) = *art;
    // Cleared again after the base assignment, since SetText refuses to work while VX_LOCK_TEXT is
    // set.
    m_lock = 0;
    CFontObj::SetFontSettings(art->m_font);
    // The art text's fill colour becomes the text colour, because this object's own brush is made
    // hollow just below.
    m_font.m_textColor = art->m_logBrush.lbColor;
    m_font.SetPoint(size, 0);
    m_logPen.lopnStyle = 5;
    m_logBrush.lbStyle = 1;
    CString text;
    art->GetText(text);
    SetText(text);
    m_nCategory = art->m_guideStyle;
    if (m_nCategory < LINE || m_nCategory > SINE)
        m_nCategory = SINE;
    m_nAlignment = CENTER;
    m_nVAlignment = BOTTOM;
    // Translates the art text's orientation numbers into those of ArrangeApplyOrientation: 5
    // becomes 1, the half turn, and 1..4 move up by one. A number outside 0..5 is kept, and
    // ArrangeApplyOrientation then treats it as 0.
    static const int kOrient[6] = {0, 2, 3, 4, 5, 1};
    m_nOrient = art->m_orient >= 0 && art->m_orient <= 5 ? kOrient[art->m_orient] : art->m_orient;
    m_bReverse = art->m_distance != 0;
    if (m_nCategory == CIRCLE) {
        m_nRangeBegin = 180;
        m_nRangeEnd = 180;
    } else {
        m_nRangeBegin = 0;
        m_nRangeEnd = 100;
    }
}

// The caller owns the copy, which gets clones of the shapes and shares none with this object.
// Members of this class are copied one by one, so a new member that must survive cloning needs its
// own line here.
CVxObj* CArrangeObj::Clone()
{
    auto* copy = new CArrangeObj;
    if (m_pGuide)
        copy->m_pGuide = m_pGuide->Clone();
    if (m_pSubLine)
        copy->m_pSubLine = m_pSubLine->Clone();
    if (m_pCenterLine)
        copy->m_pCenterLine = m_pCenterLine->Clone();
    static_cast<CFontObj&>(*copy) = *this;
    copy->m_glyphs.Append(m_glyphs);
    copy->m_advance.Append(m_advance);
    copy->m_glyphOffset.Append(m_glyphOffset);
    copy->m_bGlyphIndex = m_bGlyphIndex;
    copy->m_nAveCharWidth = m_nAveCharWidth;
    copy->m_fontKept = m_fontKept;
    copy->m_nAlignment = m_nAlignment;
    copy->m_nVAlignment = m_nVAlignment;
    copy->m_nRangeBegin = m_nRangeBegin;
    copy->m_nRangeEnd = m_nRangeEnd;
    copy->m_nCharGap = m_nCharGap;
    copy->m_nCharWidth = m_nCharWidth;
    copy->m_rcGuide = m_rcGuide;
    copy->m_rcSubLine = m_rcSubLine;
    copy->m_nCategory = m_nCategory;
    copy->m_nOrient = m_nOrient;
    copy->m_nBaselineOffset = m_nBaselineOffset;
    copy->m_bReverse = m_bReverse;
    // Assigned directly, as the glyphs were copied above. SetText would shape them again, refuse
    // under a text lock and could pass the text on to linked objects.
    copy->m_strText = m_strText;
    return copy;
}

// ---- guides -----------------------------------------------------------------------------

CVxObj* CArrangeObj::MakeGuideShape() const
{
    switch (m_nCategory) {
    case LINE:
    case POLYLINE: return new CPolyObj;
    case CIRCLE:
    case RECTANGLE: return new CRectObj;
    default: return new CSineObj;
    }
}

// Fills only the empty slots. A shape that already exists, such as the guide cloned from a source,
// keeps its geometry and percentages, but gets the document and angle in the last loop like the
// new ones.
void CArrangeObj::CreateGuides()
{
    if (m_nCategory < LINE || m_nCategory > SINE)
        m_nCategory = SINE;
    const GuideDefaults& d = DefaultsFor(m_nCategory);
    struct Slot {
        CVxObj** shape;
        RECT* percent;
        RECT def;
        BOOL guide;
    };
    Slot entries[] = {{&m_pGuide, &m_rcGuide, d.guide, TRUE},
                 {&m_pSubLine, &m_rcSubLine, d.sub, FALSE},
                 {&m_pCenterLine, &m_rcCenterLine, d.center, FALSE}};
    for (Slot& s : entries) {
        if (*s.shape)
            continue;
        *s.percent = s.def;
        RECT r;
        // For a LINE object of 200 by 100 at the origin and angle 0, the guide's 10, 60, 90, 80
        // becomes 20, 60, 180, 80.
        PercentRectToRect(r, s.def, 0);
        switch (m_nCategory) {
        case LINE:
        case POLYLINE: {
            auto* poly = new CPolyObj(r);
            poly->m_angle = m_angle;
            // No pen margin yet, so that the points land on the percentage rectangle's corners.
            poly->m_logPen.lopnWidth = POINT{0, 0};
            SetGuidePoints(poly, r.left, r.top, r.right, r.bottom, s.guide);
            *s.shape = poly;
            // Runs after the points are in, so that the finished shape as a whole is fitted to the
            // rectangle.
            AdjustGuideRect(poly, r);
            break;
        }
        case CIRCLE:
        case RECTANGLE: {
            auto* rect = new CRectObj(r);
            rect->m_shape = m_nCategory == CIRCLE ? CRectObj::ELLIPSE : CRectObj::RECTANGLE;
            *s.shape = rect;
            break;
        }
        default: {
            auto* sine = new CSineObj(r);
            sine->m_shape = m_nCategory == ARC ? CSineObj::ARC : CSineObj::SINE;
            *s.shape = sine;
            break;
        }
        }
    }
    for (CVxObj* shape : {m_pGuide, m_pSubLine, m_pCenterLine}) {
        if (!shape)
            continue;
        shape->SetDocument(m_document);
        shape->m_angle = m_angle;
    }
}

// Adds the points in text direction, so the start corner turns with the object: a line runs from
// bottom left to top right at 0 and from top left to bottom right at 90. A polyline guide peaks
// where its sub line dips, so the two mirror each other. Angles other than quarter turns use the
// points for 0. The points are added to those the shape has, so it should come in without any.
void CArrangeObj::SetGuidePoints(CPolyObj* shape, int left, int top, int right, int bottom, BOOL guide)
{
    if (!shape)
        return;
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    std::vector<CPoint> pts;
    const int angle = NormalAngle(m_angle);
    if (m_nCategory == LINE) {
        shape->m_shape = CPolyObj::LINE;
        switch (angle) {
        case 90: pts = {{left, top}, {right, bottom}}; break;
        case 180: pts = {{right, top}, {left, bottom}}; break;
        case 270: pts = {{right, bottom}, {left, top}}; break;
        default: pts = {{left, bottom}, {right, top}}; break;
        }
    } else {
        shape->m_shape = CPolyObj::POLYLINE;
        switch (angle) {
        case 90:
            pts = guide ? std::vector<CPoint>{{left, top}, {right, midY}, {left, bottom}}
                        : std::vector<CPoint>{{right, top}, {left, midY}, {right, bottom}};
            break;
        case 180:
            pts = guide ? std::vector<CPoint>{{right, top}, {midX, bottom}, {left, top}}
                        : std::vector<CPoint>{{right, bottom}, {midX, top}, {left, bottom}};
            break;
        case 270:
            pts = guide ? std::vector<CPoint>{{right, bottom}, {left, midY}, {right, top}}
                        : std::vector<CPoint>{{left, bottom}, {right, midY}, {left, top}};
            break;
        default:
            pts = guide ? std::vector<CPoint>{{left, bottom}, {midX, top}, {right, bottom}}
                        : std::vector<CPoint>{{left, top}, {midX, bottom}, {right, top}};
            break;
        }
    }
    for (const CPoint& p : pts)
        shape->AddPoint(p, nullptr, FALSE);
}

// Mode 0 turns percentages into coordinates, any other mode does the reverse. Percentages describe
// the unrotated object, so each quarter turn swaps or mirrors the sides. In a 200 by 100 object at
// the origin turned by 90, the percentages 10, 60, 90, 80 give 40, 10, 80, 90, and mode 1 leads
// back to the same four numbers. Division drops fractions, so other values may shift slightly on
// the way there and back.
void CArrangeObj::PercentRectToRect(RECT& out, const RECT& p, int mode) const
{
    const CRect R = Normal(m_rect);
    const int l = R.left, t = R.top, r = R.right, b = R.bottom;
    long long w = r - l, h = b - t;
    RECT o{};
    const int angle = NormalAngle(m_angle);
    if (mode == 0) {
        switch (angle) {
        case 90:
            o = {int(r - p.bottom * w / 100), int(t + p.left * h / 100), int(r - p.top * w / 100), int(t + p.right * h / 100)};
            break;
        case 180:
            o = {int(r - p.right * w / 100), int(b - p.bottom * h / 100), int(r - p.left * w / 100), int(b - p.top * h / 100)};
            break;
        case 270:
            o = {int(l + p.top * w / 100), int(b - p.right * h / 100), int(l + p.bottom * w / 100), int(b - p.left * h / 100)};
            break;
        default:
            o = {int(l + p.left * w / 100), int(t + p.top * h / 100), int(l + p.right * w / 100), int(t + p.bottom * h / 100)};
            break;
        }
    } else {
        if (w == 0)
            w = 100;
        if (h == 0)
            h = 100;
        const RECT& x = p;
        switch (angle) {
        case 90:
            o = {int((x.top - t) * 100 / h), int((r - x.right) * 100 / w), int((x.bottom - t) * 100 / h), int((r - x.left) * 100 / w)};
            break;
        case 180:
            o = {int((r - x.right) * 100 / w), int((b - x.bottom) * 100 / h), int((r - x.left) * 100 / w), int((b - x.top) * 100 / h)};
            break;
        case 270:
            o = {int((b - x.bottom) * 100 / h), int((x.left - l) * 100 / w), int((b - x.top) * 100 / h), int((x.right - l) * 100 / w)};
            break;
        default:
            o = {int((x.left - l) * 100 / w), int((x.top - t) * 100 / h), int((x.right - l) * 100 / w), int((x.bottom - t) * 100 / h)};
            break;
        }
    }
    out = Normal(o);
}

BOOL CArrangeObj::AdjustGuideRect(CVxObj* shape, const RECT& rect)
{
    if (!shape)
        return FALSE;
    RECT r = rect;
    if (shape->IsKindOf(RUNTIME_CLASS(CPolyObj))) {
        // A straight horizontal or vertical line can have no height or width, so a poly shape gets
        // at least twice this object's pen width plus one: with a pen of 10, at least 21 each way.
        // The other shapes take the rectangle as it is.
        const int pen = m_logPen.lopnWidth.x;
        r.right = std::max<LONG>(r.right, r.left + 2 * pen + 1);
        r.bottom = std::max<LONG>(r.bottom, r.top + 2 * pen + 1);
    }
    shape->SetRect(r);
    return TRUE;
}

// Estimates the gap between guide and sub line from four points at equal parameters on both, or
// returns -1 if either is missing. A circle uses quarter turns in tenths of a degree and reports
// the narrowest gap. The others report the middle of the extremes: gaps of 40, 60, 50 and 40 give
// (40 + 60) / 2 = 50.
int CArrangeObj::GetGuideSpacing()
{
    if (!m_pSubLine || !m_pGuide)
        return -1;
    const bool circle = m_nCategory == CIRCLE;
    int smallest = 0, largest = 0;
    for (int i = 0; i < 4; ++i) {
        const int parameter = circle ? i * 900 : i * 250;
        POINT p{}, q{};
        int a = 0;
        PointAndAngleAt(m_pGuide, parameter, p, a);
        PointAndAngleAt(m_pSubLine, parameter, q, a);
        const int d = int(std::hypot(double(p.x - q.x), double(p.y - q.y)));
        smallest = i == 0 ? d : std::min(smallest, d);
        largest = i == 0 ? d : std::max(largest, d);
    }
    if (circle)
        return smallest;
    if (m_nCategory == RECTANGLE && largest == 0)
        largest = smallest;
    return (smallest + largest) / 2;
}

void CArrangeObj::CreateGuidesAndFit()
{
    CreateGuides();
    if (m_nCategory != CIRCLE && m_nCategory != RECTANGLE) {
        const int s = GetGuideSpacing();
        if (s > 0) {
            CRect r = Normal(m_rect);
            // Allows half the guide gap per glyph and never narrows the object: 30 glyphs at a gap
            // of 40 need 600, so a width of 500 grows and one of 800 stays. SetRect then moves the
            // guides along.
            const int width = std::max<int>(int(m_glyphs.GetSize() * s / 2), r.Width());
            r.right = r.left + width;
            SetRect(r);
        }
    }
    if (m_pGuide)
        m_pGuide->CopyStyleFrom(this, 0xFFFFFFFF);
}

void CArrangeObj::FitAroundGuide()
{
    if (!m_pGuide)
        return;
    // The margin is the font size scaled by the baseline offset in percent: size 120 gives 120 at
    // offset 0 and 180 at offset 50. The product is formed in 64 bits.
    const long long d = (long long)(m_nBaselineOffset + 100) * m_font.m_size * 720 / 72000;
    CRect r = Normal(m_pGuide->m_rect);
    r.InflateRect(int(d), int(d));
    // Set directly, because SetRect would place the guide from m_rcGuide, which is only worked out
    // below.
    m_rect = r;
    const int p = int(100 * d / (2 * d + 100));
    m_rcGuide = RECT{p, p, 100 - p, 100 - p};
}

// ---- geometry -----------------------------------------------------------------------------

BOOL CArrangeObj::SetRect(const RECT& rect)
{
    // With an unchanged rectangle the guides are not laid out again, so code that changes only the
    // percentages must call ApplyGuideRects itself.
    if (EqualRect(&rect, &m_rect))
        return FALSE;
    m_rect = rect;
    ApplyGuideRects();
    return TRUE;
}

void CArrangeObj::ApplyGuideRects()
{
    RECT r;
    if (m_pGuide) {
        PercentRectToRect(r, m_rcGuide, 0);
        AdjustGuideRect(m_pGuide, r);
    }
    if (m_pSubLine) {
        PercentRectToRect(r, m_rcSubLine, 0);
        AdjustGuideRect(m_pSubLine, r);
    }
}

// Mode 2 counts the handles of the guides inside the object: one per ring shape, three per
// polyline and two per line, arc or sine, doubled when there is a sub line.
int CArrangeObj::GetHandleCount(int mode)
{
    if (mode != 2)
        return CFontObj::GetHandleCount(mode);
    int n = 2;
    if (m_nCategory == CIRCLE || m_nCategory == RECTANGLE)
        n = 1;
    else if (m_nCategory == POLYLINE)
        n = 3;
    return m_pSubLine ? 2 * n : n;
}

CPoint CArrangeObj::GetHandle(int n, int mode)
{
    if (mode != 2)
        return CFontObj::GetHandle(n, mode);
    const bool ring = m_nCategory == CIRCLE || m_nCategory == RECTANGLE || (m_nCategory == POLYLINE && !m_pSubLine);
    if (!ring) {
        const int c = m_pGuide ? m_pGuide->GetHandleCount(2) : 0;
        // Handles are numbered from 1, the guide's first. With two guide handles, handle 3 is the
        // first one of the second shape.
        if (m_pGuide && n <= c)
            return m_pGuide->GetHandle(n, 2);
        if (m_pSubLine)
            return m_pSubLine->GetHandle(n - c, 2);
        if (m_pCenterLine)
            return m_pCenterLine->GetHandle(n - c, 2);
        return CPoint(m_rect.left, m_rect.top);
    }
    CVxObj* shape = n == 1 ? m_pGuide : (m_pSubLine ? m_pSubLine : m_pCenterLine);
    if (!shape)
        return CPoint(m_rect.left, m_rect.top);
    // A ring shape shows one handle, at the corner that is top left in the unrotated object; at 90
    // that corner has moved to the top right.
    const CRect r = Normal(shape->m_rect);
    switch (NormalAngle(m_angle)) {
    case 90: return CPoint(r.right, r.top);
    case 180: return CPoint(r.right, r.bottom);
    case 270: return CPoint(r.left, r.bottom);
    default: return CPoint(r.left, r.top);
    }
}

BOOL CArrangeObj::MoveHandleTo(int n, CPoint point, int mode)
{
    if (mode != 2) {
        RECT r = m_rect;
        CalcHandleMove(n, point.x, point.y, r);
        return SetRect(r);
    }
    if (m_bKeepShape)
        point = ConstrainHandlePoint(n, point, mode, m_rect);
    // Normalized first because clamp needs its low bound below the high one. Keeping the point
    // inside the frame keeps the dragged handle within 0..100 percent.
    const CRect frame = Normal(m_rect);
    m_rect = frame;
    point.x = std::clamp<LONG>(point.x, frame.left, frame.right);
    point.y = std::clamp<LONG>(point.y, frame.top, frame.bottom);
    if (m_nCategory != CIRCLE && m_nCategory != RECTANGLE) {
        const int c = m_pGuide ? m_pGuide->GetHandleCount(2) : 0;
        CVxObj* shape = nullptr;
        RECT* percent = nullptr;
        if (n > c) {
            shape = m_pSubLine;
            percent = &m_rcSubLine;
            if (shape)
                shape->MoveHandleTo(n - c, point, 2);
        } else if (m_pGuide) {
            shape = m_pGuide;
            percent = &m_rcGuide;
            shape->MoveHandleTo(n, point, 2);
        }
        if (shape) {
            shape->m_rect = Normal(shape->m_rect);
            // The new percentages must be stored before ApplyGuideRects runs, since it places the
            // shapes from them and would otherwise undo the drag.
            PercentRectToRect(*percent, shape->m_rect, 1);
        }
        ApplyGuideRects();
        return TRUE;
    }
    CVxObj* shape = n == 1 ? m_pGuide : m_pSubLine;
    RECT* percent = n == 1 ? &m_rcGuide : &m_rcSubLine;
    if (!shape)
        return FALSE;
    // Resized about the object's centre: the far corner to the mirrored point, the near one
    // to the point.
    static const int kCorners[4][2] = {{8, 1}, {6, 3}, {1, 8}, {3, 6}};
    const int* pair = kCorners[NormalAngle(m_angle) / 90];
    // In a 200 by 100 frame at the origin, dragging to 50, 20 puts the opposite corner at 150, 80.
    // The shape stays centred and its percentages become 25, 20, 75, 80.
    const CPoint mirrored((frame.right + frame.left) - point.x, (frame.bottom + frame.top) - point.y);
    shape->MoveHandleTo(pair[0], mirrored, 0);
    shape->MoveHandleTo(pair[1], point, 0);
    shape->m_rect = Normal(shape->m_rect);
    PercentRectToRect(*percent, shape->m_rect, 1);
    return TRUE;
}

// The shapes hold absolute coordinates and have to move along; the percentages are relative and
// stay as they are.
BOOL CArrangeObj::MoveBy(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return FALSE;
    if (m_pGuide)
        m_pGuide->MoveBy(dx, dy);
    if (m_pSubLine)
        m_pSubLine->MoveBy(dx, dy);
    CFontObj::MoveBy(dx, dy);
    return TRUE;
}

BOOL CArrangeObj::SetAngle(int angle)
{
    if (angle == m_angle)
        return FALSE;
    CVxObj::SetAngle(angle);
    // Must be set before the conversions below, which read m_angle. The percentages themselves do
    // not change with the angle: the same numbers just land on other sides.
    m_angle = angle;
    RECT r;
    if (m_pGuide) {
        m_pGuide->SetAngle(angle);
        PercentRectToRect(r, m_rcGuide, 0);
        AdjustGuideRect(m_pGuide, r);
    }
    if (m_pSubLine) {
        m_pSubLine->SetAngle(angle);
        PercentRectToRect(r, m_rcSubLine, 0);
        AdjustGuideRect(m_pSubLine, r);
    }
    return TRUE;
}

void CArrangeObj::DrawShape(CDC* dc, const RECT& rect)
{
    const RECT saved = m_rect;
    // PercentRectToRect works from m_rect, so the target rectangle is swapped in for the drawing.
    // The guides' own rectangles stay untouched, and any new exit from this method must restore
    // m_rect first.
    m_rect = rect;
    RECT r;
    if (m_pGuide) {
        PercentRectToRect(r, m_rcGuide, 0);
        m_pGuide->DrawShape(dc, r);
    }
    if (m_pSubLine) {
        PercentRectToRect(r, m_rcSubLine, 0);
        m_pSubLine->DrawShape(dc, r);
    }
    m_rect = saved;
}

void CArrangeObj::SetDocument(CVxDoc* doc)
{
    CFontObj::SetDocument(doc);
    for (CVxObj* shape : {m_pGuide, m_pSubLine, m_pCenterLine})
        if (shape)
            shape->SetDocument(doc);
}

void CArrangeObj::GetTypeName(CString& text)
{
    CString s = vx::LoadStringOrEmpty(IDS_VX_ARRANGE_TYPE);
    // Only the part after the first line feed is used; a string without one is taken whole.
    const int nl = s.Find(u'\n');
    text = nl >= 0 ? s.Mid(nl + 1) : s;
}

UINT CArrangeObj::HasStyle(UINT mask)
{
    // Returns the supported bits among those asked for, not a plain yes or no: a mask of 0x41
    // gives 0x01.
    return mask & 0x313F;
}

INT_PTR CArrangeObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    // The lowest link bit closes the text to editing, and for the same reason no field types are
    // offered.
    case VxQuery::TextEditable: return (m_linkStatus & 1) == 0;
    case VxQuery::FieldTypes: return (m_linkStatus & 1) ? 0 : VX_FIELDS_LONG_TEXT;
    case VxQuery::IsPicture: return 0;
    case VxQuery::CellAtPoint:
    case VxQuery::AnchorEditable:
    case VxQuery::CanBeLinkParent: return 1;
    case VxQuery::StyleKind: return 197;
    case VxQuery::Fillable:
        // The guide decides if there is one. Without it, the open curves polyline, arc and sine
        // answer no and the remaining categories yes.
        if (m_pGuide)
            return m_pGuide->QueryState(VxQuery::Fillable, arg, out);
        return !(m_nCategory == POLYLINE || m_nCategory == ARC || m_nCategory == SINE);
    default: return CFontObj::QueryState(code, arg, out);
    }
}

// ---- text -------------------------------------------------------------------------------

void CArrangeObj::GetText(CString& text, int)
{
    text = m_strText;
}

// Returns FALSE and changes nothing under a text lock. A null text counts as empty.
BOOL CArrangeObj::SetText(LPCTSTR text, int)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    m_glyphs.RemoveAll();
    CString s(text ? text : u"");
    // Pairs are replaced before single characters, so that a carriage return with its line feed
    // becomes one space and not two.
    s.Replace(u"\n\r", u" ");
    s.Replace(u"\r\n", u" ");
    s.Replace(u"\n", u" ");
    s.Replace(u"\r", u" ");
    m_strText = s;
    // HasFarEastText reads m_strText, so the new text must be stored by now. Each branch shapes
    // the text once, as UseFarEastFont ends with ShapeText.
    if (m_font.GetMultiByteKind() == 0 && HasFarEastText())
        UseFarEastFont();
    else
        ShapeText();
    // Comes last, so linked objects are told only when this one holds its new text and glyphs.
    if ((m_linkStatus & VX_LINK_PARENT) && m_document)
        m_document->PropagateLinkedText(this);
    return TRUE;
}

void CArrangeObj::UseFarEastFont()
{
    // The face's installed form of any character set, which brings the multi-byte set of a
    // face that has one.
    const int bits = (m_font.IsItalic() ? 1 : 0) | (m_font.IsBold() ? 2 : 0);
    // The name is copied out first because SetFace changes the very font it comes from.
    const CString face = m_font.GetFaceName();
    m_font.SetFace(face.GetString(), bits, -1);
    ShapeText();
}

// A refused font is dropped as a whole, its size and colours included, and the caller is not told.
void CArrangeObj::SetFontSettings(const CVxFontInfo& font)
{
    // Far-east characters keep a font that can show them.
    if (HasFarEastText() && font.GetMultiByteKind() == 0)
        return;
    CFontObj::SetFontSettings(font);
}

// The object's own document decides, then the active one, and the program default only when there
// is neither.
BOOL CArrangeObj::IsRightToLeftReading() const
{
    if (m_document)
        return m_document->m_textDirection == 1;
    if (CVxDoc* active = vx::GetActiveVxDoc())
        return active->m_textDirection == 1;
    return CTextObj::DefaultRightToLeft();
}

// Mirrors the alignment to suit the reading direction: LEFT becomes RIGHT for right-to-left text
// and the reverse, while other alignments such as CENTER stay. A second call with the same
// direction changes nothing more.
void CArrangeObj::SetReadingDirection(BOOL rightToLeft)
{
    ShapeText();
    int alignment = m_nAlignment;
    if (alignment == LEFT && rightToLeft)
        alignment = RIGHT;
    else if (alignment == RIGHT && !rightToLeft)
        alignment = LEFT;
    CArrangeTxtStatus status;
    status.m_alignment = alignment;
    LoadStyleFromPanel(0x200, VX_ARRANGE_ALIGNMENT, &status);
    Invalidate(nullptr);
}

// One matching character is enough. The test looks at single UTF-16 units, and surrogates lie
// outside all the ranges, so characters beyond the basic plane do not count. Empty text gives
// FALSE.
BOOL CArrangeObj::HasFarEastText() const
{
    for (int i = 0; i < m_strText.GetLength(); ++i) {
        const WCHAR c = m_strText[i];
        if ((c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
            (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF))
            return TRUE;
    }
    return FALSE;
}
