/*
 * Implements the base drawing object of the editor: its rectangle, angle and anchor, pen, brush
 * and colours, merge field and link, and their exchange with property pages. Style travels both
 * ways: a new object loads it from a panel, SaveStyleToPanel puts it back, and HasStyle decides
 * which parts take part. Changing the rectangle does not repaint; Invalidate is a separate call.
 * Handles and anchors share one numbering: 1 to 3 along the top, 4 and 5 at the sides, 6 to 8
 * along the bottom, 9 in the middle.
 */
#include "vx/document/objdraw.h"
#include "vx/document/vxobj.h"

#include "vx/document/objstyle.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/objects/grpobj.h"
#include "vx/document/frameservices.h"
#include "vx/document/drawdlg.h"
#include "vx/objects/tableobj.h"
#include "vx/document/pagerecords.h"
#include "vx/document/docview.h"
#include "vx/ui/view.h"
#include "vx/ui/res.h"

#include <cstdlib>

IMPLEMENT_SERIAL(CVxObj, CCmdTarget, 0)

// ---- the object list -------------------------------------------------------------------

POSITION CVxObjList::FindObj(const CVxObj* obj) const
{
    // The search compares addresses, so the object's contents are not read.
    return Find(reinterpret_cast<CObject*>(const_cast<CVxObj*>(obj)));
}

// The index is zero-based, and -1 means the object is not in the list.
int CVxObjList::IndexOf(const CVxObj* obj) const
{
    int i = 0;
    for (POSITION pos = GetHeadPosition(); pos; ++i)
        if (GetNext(pos) == reinterpret_cast<const CObject*>(obj))
            return i;
    return -1;
}

// ---- free functions --------------------------------------------------------------------

int AnchorColumn(int a)
{
    // Together with AnchorRow this is the inverse of AnchorFromGrid: anchor 5 gives column 2 and
    // row 1, and grid[1][2] is 5 again. The three tables have to change together.
    switch (a) {
    case 1: case 4: case 6: return 0;
    case 2: case 7: case 9: return 1;
    case 3: case 5: case 8: return 2;
    default: return -1;
    }
}

int AnchorRow(int a)
{
    switch (a) {
    case 1: case 2: case 3: return 0;
    case 4: case 5: case 9: return 1;
    case 6: case 7: case 8: return 2;
    default: return -1;
    }
}

// Returns 0 for a cell outside the grid, which also covers the -1 that AnchorColumn and AnchorRow
// give for an unknown anchor.
int AnchorFromGrid(int column, int row)
{
    static constexpr int grid[3][3] = {{1, 2, 3}, {4, 9, 5}, {6, 7, 8}};
    if (column < 0 || row < 0 || column > 2 || row > 2)
        return 0;
    return grid[row][column];
}

// The rectangle is used as it stands: if left is greater than right, handle 1 lies on the
// right-hand side. Numbers outside 2 to 9 give the left-top corner.
CPoint GetHandlePoint(const RECT& r, int n)
{
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (n) {
    case 2: return {cx, r.top};
    case 3: return {r.right, r.top};
    case 4: return {r.left, cy};
    case 5: return {r.right, cy};
    case 6: return {r.left, r.bottom};
    case 7: return {cx, r.bottom};
    case 8: return {r.right, r.bottom};
    case 9: return {cx, cy};
    default: return {r.left, r.top};
    }
}

// Moves just the edges that the handle touches; x is ignored for 2 and 7, and y for 4 and 5. A
// handle dragged past the opposite edge leaves the rectangle inverted. Number 9 has no case and
// moves the left-top corner.
void CalcHandleMove(int n, int x, int y, RECT& r)
{
    switch (n) {
    case 2: r.top = y; break;
    case 3: r.right = x; r.top = y; break;
    case 4: r.left = x; break;
    case 5: r.right = x; break;
    case 6: r.left = x; r.bottom = y; break;
    case 7: r.bottom = y; break;
    case 8: r.right = x; r.bottom = y; break;
    default: r.left = x; r.top = y; break;
    }
}

// Places a rectangle of sizeRect's size so that its anchor point falls on the same point of ref;
// the position of sizeRect does not matter. In 0,0,100,100 a 20x10 rectangle with anchor 8 lands
// at 80,90,100,100 and with anchor 9 at 40,45,60,55. Any other anchor number gives the left-top
// corner.
CRect AlignRectByAnchor(const RECT& ref, const RECT& sizeRect, int anchor)
{
    CRect nref(ref);
    nref.NormalizeRect();
    const int w = sizeRect.right - sizeRect.left, h = sizeRect.bottom - sizeRect.top;
    int ox = 0, oy = 0;
    switch (anchor) {
    case 2: ox = w / 2; break;
    case 3: ox = w; break;
    case 4: oy = h / 2; break;
    case 5: ox = w; oy = h / 2; break;
    case 6: oy = h; break;
    case 7: ox = w / 2; oy = h; break;
    case 8: ox = w; oy = h; break;
    case 9: ox = w / 2; oy = h / 2; break;
    default: break;
    }
    const CPoint p = (anchor >= 1 && anchor <= 9) ? GetHandlePoint(nref, anchor) : CPoint(nref.left, nref.top);
    return CRect(p.x - ox, p.y - oy, p.x - ox + w, p.y - oy + h);
}

// Because 8 and 9 leave mask alone, the caller has to initialise it first. Modes other than 4, 8
// and 9 clear both switches, and SwitchesToRop turns that pair into 13.
void RopToSwitches(int rop, BOOL& mask, BOOL& invert)
{
    switch (rop) {
    case 4: mask = FALSE; invert = TRUE; break;
    // 8 and 9 set only the invert switch; the mask switch keeps what the page showed.
    case 8: invert = TRUE; break;
    case 9: invert = FALSE; break;
    default: mask = FALSE; invert = FALSE; break;
    }
}

int SwitchesToRop(BOOL mask, BOOL invert)
{
    if (!mask)
        return invert ? 4 : 13;
    return invert ? 8 : 9;
}

// ---- construction ----------------------------------------------------------------------

const LOGPEN& CVxObj::DefaultLogPen()
{
    // ResetStyleToDefaults writes the same pen and brush values as literals, so a change here has
    // to be made there too.
    static const LOGPEN pen{6, {5, 5}, 0};
    return pen;
}

const LOGBRUSH& CVxObj::DefaultLogBrush()
{
    static const LOGBRUSH brush{1, 0, 0};
    return brush;
}

// With withStyle FALSE the pen, brush, colours, drawing mode and arrows keep their values; the
// constructors and Create then fill them from the panel.
void CVxObj::ResetMembers(BOOL withStyle)
{
    m_rect = RECT{};
    m_attributeId = 0;
    m_mergeField = nullptr;
    m_document = nullptr;
    m_parentGroup = nullptr;
    m_angle = 0;
    m_insertMark = 0;
    // A new object starts with the style lock, so IsInsertionField refuses it until that lock is
    // cleared.
    m_lock = VX_LOCK_STYLE;
    m_anchor = 1;
    m_templateMerge = 0;
    m_linkStatus = 0;
    m_linkId = 0;
    m_flip = 0;
    m_mergeValue = std::monostate{};
    m_contentSet = 0;
    if (withStyle) {
        m_logPen = DefaultLogPen();
        m_logBrush = DefaultLogBrush();
        m_backColor = 0xFFFFFF;
        m_ropMode = 13;
        m_arrowBegin = 0;
        m_arrowEnd = 0;
    }
}

// While this constructor runs no derived override can be reached, so the style is chosen by this
// class's HasStyle even when a derived object is being built.
CVxObj::CVxObj()
{
    m_logPen = DefaultLogPen();
    m_logBrush = DefaultLogBrush();
    ResetMembers(FALSE);
    CVxObj::LoadStyleFromPanel(UINT(-1), 0, nullptr);
}

CVxObj::CVxObj(const RECT& r)
{
    m_logPen = DefaultLogPen();
    m_logBrush = DefaultLogBrush();
    ResetMembers(FALSE);
    CVxObj::LoadStyleFromPanel(UINT(-1), 0, nullptr);
    CVxObj::Create(r, 0, 0);
}

CVxObj::~CVxObj() = default;

// Drops the object's document, group, field and link as well as its geometry, so those have to be
// set after this call.
BOOL CVxObj::Create(const RECT& rect, int, int)
{
    ResetMembers(FALSE);
    m_rect = rect;
    LoadStyleFromPanel(UINT(-1), 0, nullptr);
    return TRUE;
}

// Style goes through CopyStyleFrom, so a part this object does not support gets its default
// instead of the source's value. Document, field and group are copied as pointers: both objects
// refer to the same ones, and the copy is not entered in the group's own list here.
CVxObj& CVxObj::operator=(const CVxObj& src)
{
    if (&src == this)
        return *this;
    CopyStyleFrom(const_cast<CVxObj*>(&src), UINT(-1));
    m_rect = src.m_rect;
    m_angle = src.m_angle;
    m_document = src.m_document;
    m_mergeField = src.m_mergeField;
    m_attributeId = src.m_attributeId;
    m_parentGroup = src.m_parentGroup;
    m_insertMark = src.m_insertMark;
    m_lock = src.m_lock;
    m_objectName = src.m_objectName;
    m_anchor = src.m_anchor;
    m_contentSet = src.m_contentSet;
    m_mergeValue = src.m_mergeValue;
    m_templateMerge = src.m_templateMerge;
    m_linkStatus = src.m_linkStatus;
    m_linkId = src.m_linkId;
    m_flip = src.m_flip;
    return *this;
}

// The copy belongs to the caller. It is a plain CVxObj with the same group pointer and link id as
// the original.
CVxObj* CVxObj::Clone()
{
    auto* obj = new CVxObj(m_rect);
    *obj = *this;
    return obj;
}

// The object has to come from new, and nothing may use it after this call. It is not taken out of
// any list here.
void CVxObj::Delete()
{
    delete this;
}

// ---- handles and geometry --------------------------------------------------------------

void CVxObj::DrawTracker(CDC* dc, int mode, UINT)
{
    if (!dc || (mode != 1 && mode != 2))
        return;
    // The marker images belong to the application; the handles are drawn as small squares.
    const int n = GetHandleCount(mode);
    for (int i = 1; i <= n; ++i) {
        CPoint p = GetHandle(i, mode);
        // The point is converted while the drawing's mapping is still active. Then the mapping is
        // switched to pixels, so the mark is 7x7 pixels at any zoom. The state is restored inside
        // the loop because the next handle needs the logical mapping again.
        dc->LPtoDP(&p);
        const COLORREF c = (i <= 8 || mode == 2) ? 0x000000 : 0x808080;
        const int save = dc->SaveDC();
        dc->SetMapMode(MM_TEXT);
        dc->SetWindowOrg(0, 0);
        dc->SetViewportOrg(0, 0);
        dc->FillSolidRect(p.x - 3, p.y - 3, 7, 7, c);
        dc->RestoreDC(save);
    }
}

CPoint CVxObj::GetHandle(int n, int)
{
    return GetHandlePoint(m_rect, n);
}

int CVxObj::GetHandleCount(int)
{
    return 8;
}

// Without a document view the rectangle has no area, and PtInRect then matches no point.
CRect CVxObj::GetHandleRect(int n, CVxView* view, int mode)
{
    const CPoint p = GetHandle(n, mode);
    CRect r(p.x, p.y, p.x, p.y);
    if (IVxDocView* docView = vx::DocView(view)) {
        const CSize tolerance = docView->GetHitTolerance();
        r.InflateRect(tolerance.cx, tolerance.cy);
    }
    return r;
}

int CVxObj::GetHandleCursor(int n)
{
    switch (n) {
    case 1: case 8: return VX_IDC_SIZENWSE;
    case 2: case 7: return VX_IDC_SIZENS;
    case 3: case 6: return VX_IDC_SIZENESW;
    case 4: case 5: return VX_IDC_SIZEWE;
    default: return VX_IDC_PROGRAM_MOVE;
    }
}

// In modes 1 and 2 the result is a handle number, or 0, and the interior is not tested; in other
// modes it is 1 or 0 for the whole rectangle. The search runs from the highest number down, so on
// a tiny object whose handle areas overlap, 8 wins over 1.
int CVxObj::HitTest(CPoint point, CVxView* view, int mode)
{
    if (mode == 1 || mode == 2) {
        for (int n = GetHandleCount(mode); n >= 1; --n)
            if (GetHandleRect(n, view, mode).PtInRect(point))
                return n;
        return 0;
    }
    // PtInRect matches nothing in an inverted rectangle, which a handle dragged across the
    // opposite edge can leave behind.
    CRect r(m_rect);
    r.NormalizeRect();
    return r.PtInRect(point) ? 1 : 0;
}

// Both sides are normalised because IntersectRect treats an inverted rectangle as empty. An object
// with no width or no height intersects nothing.
BOOL CVxObj::Intersects(const RECT& rect)
{
    CRect a(m_rect), b(rect), o;
    a.NormalizeRect();
    b.NormalizeRect();
    return ::IntersectRect(&o, &a, &b) ? TRUE : FALSE;
}

CRect CVxObj::GetPrintedRect()
{
    CRect r(m_rect);
    r.NormalizeRect();
    return r;
}

// Returns FALSE when the drag leaves the rectangle as it was.
BOOL CVxObj::MoveHandleTo(int n, CPoint point, int)
{
    RECT r = m_rect;
    CalcHandleMove(n, point.x, point.y, r);
    return SetRect(r);
}

// Keeps the proportions of ref while a corner is dragged in mode 1; side handles and other modes
// pass the point through.
CPoint CVxObj::ConstrainHandlePoint(int n, CPoint point, int mode, const RECT& ref)
{
    if (mode != 1 || (n != 1 && n != 3 && n != 6 && n != 8))
        return point;
    // The opposite corner stays fixed, and distances are measured from it.
    const int x0 = (n == 1 || n == 6) ? m_rect.right : m_rect.left;
    const int y0 = (n == 1 || n == 3) ? m_rect.bottom : m_rect.top;
    const int w = ref.right - ref.left, h = ref.bottom - ref.top;
    const int dx = point.x - x0, dy = point.y - y0;
    if (w == 0)
        return CPoint(x0, point.y);
    if (h == 0)
        return CPoint(point.x, y0);
    // The axis that falls short is lengthened to match the other. With ref 200x100, the fixed
    // corner at (0,0) and the point at (100,80), nx is 160, so x grows to 160; ny is 50, below 80,
    // so y stays and the result is (160,80). The sign of dx or dy keeps the drag on its own side.
    CPoint out = point;
    const int nx = std::abs(dy * w / h);
    if (nx > std::abs(dx))
        out.x = dx < 0 ? x0 - nx : x0 + nx;
    const int ny = std::abs(dx * h / w);
    if (ny > std::abs(dy))
        out.y = dy < 0 ? y0 - ny : y0 + ny;
    return out;
}

BYTE CVxObj::SetInsertMark(BYTE mark)
{
    m_insertMark = mark;
    return mark;
}

void CVxObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(2451);
}

void CVxObj::SetDocument(CVxDoc* doc)
{
    m_document = doc;
}

void CVxObj::DrawShape(CDC* dc, const RECT& rect)
{
    if (dc)
        dc->Rectangle(&rect);
}

// Changes the object itself for the drawing and then moves the handle back to where it was. That
// restores the rectangle for handles 1 to 8 because MoveHandleTo does not normalise: after a drag
// past the opposite edge, the same number still moves the same edge.
void CVxObj::DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect)
{
    const CPoint back = GetHandle(n, mode);
    MoveHandleTo(n, point, mode);
    DrawShape(dc, m_rect);
    if (outRect)
        *outRect = m_rect;
    MoveHandleTo(n, back, mode);
}

// Works on a copy of the rectangle, so unlike DragHandle the object is not changed even for a
// moment.
void CVxObj::DragHandleOutline(CDC* dc, int n, CPoint point, int, RECT* outRect)
{
    RECT r = m_rect;
    CalcHandleMove(n, point.x, point.y, r);
    DrawShape(dc, r);
    if (outRect)
        *outRect = r;
}

BOOL CVxObj::MoveBy(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return FALSE;
    OffsetRect(&m_rect, dx, dy);
    return TRUE;
}

// With keepAspect 1 the present rectangle supplies the proportions and the result is fitted inside
// rect, at its left-top or at the given anchor. A 200x100 object put into 0,0,100,100 with anchor
// 9 is fitted to 100x50 and lands at 0,25,100,75.
BOOL CVxObj::FitToRect(const RECT& rect, int keepAspect, int anchor, int)
{
    RECT target = rect;
    if (keepAspect == 1) {
        RECT fitted;
        FitRectAspectAnchored(rect, m_rect, fitted, 0);
        target = anchor ? RECT(AlignRectByAnchor(rect, fitted, anchor)) : fitted;
    }
    return SetRect(target);
}

// Stores the rectangle unnormalised and reports whether it changed.
BOOL CVxObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    m_rect = rect;
    return TRUE;
}

BOOL CVxObj::Activate(CVxView*)
{
    return EditProperties();
}

// EditProperties is defined beside the object property sheet (propsheetobj.cpp).

BOOL CVxObj::SetAngle(int angle)
{
    if (!HasStyle(VX_STYLE_ROTATE) || angle == m_angle)
        return FALSE;
    POINT pts[2] = {{m_rect.left, m_rect.top}, {m_rect.right, m_rect.bottom}};
    // Turns by the difference from the present angle, because m_rect already reflects that angle.
    // From 0 to 90, 0,0,100,40 has its corners moved to (70,-30) and (30,70); normalised that is
    // 30,-30,70,70, the same centre with width and height exchanged.
    RotatePointAround(m_rect, pts, 2, angle - m_angle);
    CRect r(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
    r.NormalizeRect();
    m_rect = r;
    m_angle = angle;
    return TRUE;
}

BOOL CVxObj::BreakApart(CVxObjList*)
{
    return FALSE;
}

// The document is told of the change in any case. With a document view, just that view is marked
// for repainting; otherwise all views are updated. The marked area is the present rectangle, not
// the one the object had before a move.
void CVxObj::Invalidate(CVxView* handle)
{
    if (m_document)
        m_document->NoteChangedObject(this);
    if (IVxDocView* view = vx::DocView(handle)) {
        RECT r = m_rect;
        view->DocToClientRect(r);
        // The margin is added after conversion, so it is in client pixels. The handle squares of
        // DrawTracker reach 3 pixels beyond the rectangle, which a margin of 1 would cut off.
        const int inflate = (view->IsActiveLabelView() || PlaceholderKind()) ? 6 : 1;
        InflateRect(&r, inflate, inflate);
        view->GetViewWindow()->InvalidateRect(&r, FALSE);
    } else if (m_document) {
        m_document->UpdateAllViews(nullptr, 1, this);
    }
}

// ---- state and content -----------------------------------------------------------------

INT_PTR CVxObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    // The emptiness tests use the normalised copy, since an inverted rectangle would count as
    // empty.
    CRect n(m_rect);
    n.NormalizeRect();
    switch (code) {
    case VxQuery::Usable:
    case VxQuery::Fillable:
        return 1;
    // The answer goes through out; the return value is 0 here even when the rectangle was
    // delivered.
    case VxQuery::DrawRect:
        if (out)
            *static_cast<RECT*>(out) = m_rect;
        return 0;
    case VxQuery::BoundToField:
        return m_mergeField ? 1 : 0;
    case VxQuery::EmptyRect:
        return n.IsRectEmpty() ? 1 : 0;
    // An empty rectangle is still worth storing when a merge field is bound to the object.
    case VxQuery::WorthStoring:
    case VxQuery::WorthStoringOld:
        return (!n.IsRectEmpty() || m_mergeField) ? 1 : 0;
    // An arg of 0 asks for the status whatever the link id; another value gets it just when the id
    // matches.
    case VxQuery::LinkStatus:
        return (arg == 0 || arg == m_linkId) ? m_linkStatus : 0;
    // StyleKind, AnchorEditable and Mirrorable end here, so by this class's answers the position
    // page cannot edit the anchor and PasteData refuses everything.
    default:
        return 0;
    }
}

void CVxObj::GetText(CString& text, int)
{
    text.Empty();
}

// This class has no text to keep: the argument is dropped and the object is merely marked as
// having been given content.
BOOL CVxObj::SetText(LPCTSTR, int)
{
    m_contentSet = 1;
    return TRUE;
}

void CVxObj::GetMergeText(CString& text, int mode)
{
    if (mode == 0)
        text = GetTypeNameString();
    else if (mode == 2)
        text = GetAttributeName(m_attributeId);
    else
        text.Empty();
}

// Accepts just a call without data on an object whose StyleKind is 85, and then notes that content
// was set.
BOOL CVxObj::PasteData(void* data, UINT, int)
{
    if (!data && QueryState(VxQuery::StyleKind) == 85) {
        m_contentSet = 1;
        return TRUE;
    }
    return FALSE;
}

BOOL CVxObj::CacheClipboardData(void*, UINT)
{
    return FALSE;
}

// Stores the pointer alone; the field is not copied, and a previous one is not released here.
BOOL CVxObj::SetMergeField(CDBMergeField* field, DWORD)
{
    m_mergeField = field;
    return TRUE;
}

// Caption mode takes precedence over the record. With neither a caption nor a merge source the
// text is empty, and SetText still receives it.
void CVxObj::ApplyMergeRecord(CDBMerge* merge, BOOL captionMode)
{
    CString text;
    if (captionMode)
        FormatMergeFieldCaption(text, m_mergeField);
    else if (merge)
        merge->GetFieldText(text, m_mergeField, 0, 1);
    SetText(text, 0);
}

void CVxObj::IncrementNumbering(int) {}

// Called for an object whatever its link: one that is not a child of this link id ignores it. The
// status is compared for equality, so a status with further bits set does not match.
void CVxObj::SetLinkedText(LPCTSTR text, int linkId)
{
    if (linkId == m_linkId && m_linkStatus == VX_LINK_CHILD) {
        SetText(text, 0);
        Invalidate(nullptr);
    }
}

void CVxObj::ClearMergeValue()
{
    m_mergeValue = std::monostate{};
}

// Works in two directions: apply FALSE fills the page from the object, TRUE takes the page's
// values back. Colours are not taken back here; InitColorPage handles them.
void CVxObj::InitDrawPage(CDrawDlg* page, BOOL apply)
{
    if (!page)
        return;
    if (!apply) {
        // The page counts line width in steps of 2.5 stored units, from 1 to 24. The default 5
        // shows as 2 and returns as 5, while 7 shows as 3 and returns as 8, because MulDiv rounds
        // both ways.
        page->m_lineWidth = std::clamp(MulDiv(int(m_logPen.lopnWidth.x), 4, 10), 1, 24);
        page->m_pen = m_logPen;
        page->m_brush = m_logBrush;
        page->m_arrowBegin = m_arrowBegin;
        page->m_arrowEnd = m_arrowEnd;
        RopToSwitches(m_ropMode, page->m_mask, page->m_invert);
        page->m_enableBrush = HasStyle(VX_STYLE_BRUSH) ? TRUE : FALSE;
        page->m_enablePen = HasStyle(VX_STYLE_PEN) ? TRUE : FALSE;
        page->m_enableRop = HasStyle(VX_STYLE_ROP) ? TRUE : FALSE;
        page->m_enableArrows = HasStyle(VX_STYLE_ARROWS) ? TRUE : FALSE;
        page->m_enableExtra = QueryState(VxQuery::Fillable) ? TRUE : FALSE;
        return;
    }
    // A page that was not used must not overwrite the object, since the width conversion alone
    // could alter the pen.
    if (!page->m_used)
        return;
    m_logBrush.lbStyle = page->m_brush.lbStyle;
    m_logBrush.lbHatch = page->m_brush.lbHatch;
    m_logPen.lopnStyle = page->m_pen.lopnStyle;
    const int w = MulDiv(page->m_lineWidth, 10, 4);
    m_logPen.lopnWidth.x = w;
    m_logPen.lopnWidth.y = w;
    m_arrowBegin = page->m_arrowBegin;
    m_arrowEnd = page->m_arrowEnd;
    m_ropMode = SwitchesToRop(page->m_mask, page->m_invert);
}

// Selector 1 is the brush, 2 the pen, and every other value the background; SetColor uses the same
// mapping.
COLORREF CVxObj::GetColor(int which)
{
    if (which == 1)
        return m_logBrush.lbColor;
    if (which == 2)
        return m_logPen.lopnColor;
    return m_backColor;
}

COLORREF CVxObj::SetColor(int which, COLORREF colour)
{
    COLORREF old = GetColor(which);
    if (which == 1)
        m_logBrush.lbColor = colour;
    else if (which == 2)
        m_logPen.lopnColor = colour;
    else
        m_backColor = colour;
    return old;
}

BOOL CVxObj::CanBeInsertionField(BOOL)
{
    return IsInsertionField();
}

LOGPEN CVxObj::GetLogPen() { return m_logPen; }

void CVxObj::SetLogPen(UINT style, int widthX, int widthY, COLORREF colour)
{
    m_logPen.lopnStyle = style;
    m_logPen.lopnWidth.x = widthX;
    m_logPen.lopnWidth.y = widthY;
    m_logPen.lopnColor = colour;
}

LOGBRUSH CVxObj::GetLogBrush() { return m_logBrush; }

void CVxObj::SetLogBrush(UINT style, COLORREF colour, ULONG_PTR hatch)
{
    m_logBrush.lbStyle = style;
    m_logBrush.lbColor = colour;
    m_logBrush.lbHatch = hatch;
}

void CVxObj::SetRightToLeft(BOOL, CVxView*) {}

BOOL CVxObj::RefreshContent(UINT)
{
    return TRUE;
}

// ---- styles ----------------------------------------------------------------------------

UINT CVxObj::HasStyle(UINT mask)
{
    // Returns the supported bits of mask, so with several bits a non-zero answer means at least
    // one is supported, not all.
    return mask & 0x307F;
}

namespace {
UINT ExpandMask(UINT mask)
{
    // Two values stand for every style: all bits set, and the top bit alone.
    return (mask == UINT(-1) || mask == 0x80000000u) ? VX_STYLE_ALL : mask;
}
constexpr UINT kStyleBits = VX_STYLE_BRUSH | VX_STYLE_PEN | VX_STYLE_COLORS | VX_STYLE_ROP | VX_STYLE_ARROWS;
} // namespace

// Resets just the parts named in mask. Pen and brush colours belong to the colour part, so
// resetting the pen or brush part leaves them alone.
void CVxObj::ResetStyleToDefaults(UINT mask)
{
    if (mask & VX_STYLE_BRUSH) {
        m_logBrush.lbStyle = 1;
        m_logBrush.lbHatch = 0;
    }
    if (mask & VX_STYLE_PEN) {
        m_logPen.lopnStyle = 6;
        m_logPen.lopnWidth = POINT{5, 5};
    }
    if (mask & VX_STYLE_ARROWS) {
        m_arrowBegin = 0;
        m_arrowEnd = 0;
    }
    if (mask & VX_STYLE_COLORS) {
        m_logPen.lopnColor = 0;
        m_logBrush.lbColor = 0;
        m_backColor = 0xFFFFFF;
    }
    if (mask & VX_STYLE_ROP)
        m_ropMode = 13;
}

namespace {

// Objects and panels carry the same style fields: one copy rule serves both.
template <class Source>
void CopyStyleParts(CVxObj& dst, const Source& src, UINT mask)
{
    // Each part is handled separately because the object may support some and not others. Copying
    // the pen part brings style and width; its colour comes with the colour part.
    for (UINT part : {VX_STYLE_BRUSH, VX_STYLE_PEN, VX_STYLE_ARROWS, VX_STYLE_COLORS, VX_STYLE_ROP}) {
        if (!(mask & part))
            continue;
        // An unsupported part is set to its default, so the object does not keep a stale value
        // that it has no means to change.
        if (!dst.HasStyle(part)) {
            dst.ResetStyleToDefaults(part);
            continue;
        }
        switch (part) {
        case VX_STYLE_BRUSH:
            dst.m_logBrush.lbStyle = src.m_logBrush.lbStyle;
            dst.m_logBrush.lbHatch = src.m_logBrush.lbHatch;
            break;
        case VX_STYLE_PEN:
            dst.m_logPen.lopnStyle = src.m_logPen.lopnStyle;
            dst.m_logPen.lopnWidth = src.m_logPen.lopnWidth;
            break;
        case VX_STYLE_ARROWS:
            dst.m_arrowBegin = src.m_arrowBegin;
            dst.m_arrowEnd = src.m_arrowEnd;
            break;
        case VX_STYLE_COLORS:
            dst.m_logPen.lopnColor = src.m_logPen.lopnColor;
            dst.m_logBrush.lbColor = src.m_logBrush.lbColor;
            dst.m_backColor = src.m_backColor;
            break;
        case VX_STYLE_ROP:
            dst.m_ropMode = src.m_ropMode;
            break;
        }
    }
}

} // namespace

BOOL CVxObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    mask = ExpandMask(mask);
    if (!src)
        return FALSE;
    CopyStyleParts(*this, *src, mask);
    return TRUE;
}

// A null panel means the shared one from GetPanel. The mask is tested first, so a request with no
// panel style in it neither looks for a panel nor creates one.
BOOL CVxObj::LoadStyleFromPanel(UINT mask, int, CVxPanel* panel)
{
    mask = ExpandMask(mask);
    if (!(mask & kStyleBits))
        return FALSE;
    if (!panel)
        panel = GetPanel();
    if (!panel)
        return FALSE;
    CopyStyleParts(*this, *panel, mask);
    return TRUE;
}

// Returns TRUE once a panel is found, even if no part could be stored.
BOOL CVxObj::SaveStyleToPanel(UINT mask, int colourSel, CVxPanel* panel)
{
    mask = ExpandMask(mask);
    if (!(mask & kStyleBits))
        return FALSE;
    if (!panel)
        panel = GetPanel();
    if (!panel)
        return FALSE;
    // Both the object and the panel have to support a part. Unlike loading, a part that fails this
    // leaves the panel's value as it was instead of resetting it.
    auto both = [&](UINT part) { return (mask & part) && HasStyle(part) && panel->Supports(part); };
    if (both(VX_STYLE_BRUSH)) {
        panel->m_logBrush.lbStyle = m_logBrush.lbStyle;
        panel->m_logBrush.lbHatch = m_logBrush.lbHatch;
    }
    if (both(VX_STYLE_PEN)) {
        panel->m_logPen.lopnStyle = m_logPen.lopnStyle;
        panel->m_logPen.lopnWidth = m_logPen.lopnWidth;
    }
    if (both(VX_STYLE_ARROWS)) {
        panel->m_arrowBegin = m_arrowBegin;
        panel->m_arrowEnd = m_arrowEnd;
    }
    if (both(VX_STYLE_COLORS)) {
        IVxFrameServices* frame = vx::FrameServices();
        auto post = [&](int which, COLORREF c) {
            if (frame)
                frame->PostToPropertyBars(VXM_DEFAULT_COLOR, WPARAM(which), LPARAM(c));
        };
        // colourSel 0 stores all three colours; 1, 2 and 3 pick brush, pen and background. Each
        // stored colour is also posted to the property bars, so that they can follow the new
        // default.
        if (colourSel == 0 || colourSel == 1) {
            panel->m_logBrush.lbColor = m_logBrush.lbColor;
            post(1, m_logBrush.lbColor);
        }
        if (colourSel == 0 || colourSel == 2) {
            panel->m_logPen.lopnColor = m_logPen.lopnColor;
            post(2, m_logPen.lopnColor);
        }
        if (colourSel == 0 || colourSel == 3) {
            panel->m_backColor = m_backColor;
            post(3, m_backColor);
        }
    }
    if (both(VX_STYLE_ROP))
        panel->m_ropMode = m_ropMode;
    return TRUE;
}

CVxPanel* CVxObj::GetPanel()
{
    if (CVxPanel* p = vx::FindPanelExact(RUNTIME_CLASS(CVxPanel)))
        return p;
    // The panel gets its defaults before it is registered, so a later lookup cannot find it half
    // filled. It is not freed here.
    auto* p = new CVxPanel;
    p->LoadDefaults();
    vx::AddPanel(p);
    return p;
}

// ---- drawing ---------------------------------------------------------------------------

void CVxObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    if (flags & 1) {
        // GDI draws dotted pens just at a width of 1.
        CPen dotted(PS_DOT, 1, dc->GetTextColor());
        CPen* oldPen = dc->SelectObject(&dotted);
        CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        dc->Rectangle(&m_rect);
        // The old pen has to be selected back before the local one is destroyed at the end of the
        // block, since a GDI object still selected into a DC cannot be deleted.
        dc->SelectObject(oldPen);
        if (oldBrush)
            dc->SelectObject(static_cast<CBrush*>(oldBrush));
        dc->SetBkMode(oldMode);
    }
    // This flag ends the drawing before the field mark and the link badge, while the dotted frame
    // above is still drawn.
    if (flags & 0x20)
        return;
    if ((flags & 8) && m_mergeField) {
        // The mark goes to anchor 3, the right-top corner; if its bitmap cannot be loaded, drawing
        // goes on without it.
        CBitmap mark;
        if (LoadResourceBitmap(mark, 11001))
            DrawBitmapAtAnchor(dc, m_rect, 3, &mark);
    }
    if ((flags & 0x80000) && m_linkStatus)
        DrawLinkBadge(dc);
}

void CVxObj::FillRectBackground(CDC* dc, UINT bitmapId)
{
    // The filled background and its frame are for the screen and are left out of print.
    if (!dc || dc->IsPrinting())
        return;
    CRect r(m_rect);
    r.NormalizeRect();
    dc->FillSolidRect(&r, dc->GetBkColor());
    CBitmap picture;
    if (bitmapId && LoadResourceBitmap(picture, bitmapId))
        DrawBitmapAtAnchor(dc, r, 9, &picture);
    DrawHalftoneFrame(dc, r, FALSE, 2);
}

void CVxObj::DrawLinkBadge(CDC* dc)
{
    const int save = dc->SaveDC();
    // Ids above 99 get a badge 24 pixels wide instead of 16. The cast to unsigned makes a negative
    // id count as large, so it gets the wide one too.
    SIZE sz{unsigned(m_linkId) > 99 ? 24 : 16, 16};
    // Sizes in pixels are converted so that the badge stays the same size on screen at any zoom.
    // The absolute values are needed because a mapping mode can turn an axis round.
    dc->DPtoLP(&sz);
    const int w = std::abs(int(sz.cx)), h = std::abs(int(sz.cy));
    CRect badge(m_rect.right - w, m_rect.top + h / 4, m_rect.right, m_rect.top + h / 4 + h);
    if (m_mergeField) {
        // The field mark (13 pixels wide) stands at the top-right corner.
        SIZE mark{13, 0};
        dc->DPtoLP(&mark);
        badge.OffsetRect(-std::abs(int(mark.cx)), 0);
    }
    // The grey square is the shadow, and the coloured one is drawn over it a quarter of its height
    // further up and left. With h at 16, the shadow starts 4 below the top of the object and the
    // coloured square level with it.
    dc->FillSolidRect(&badge, 0x808080);
    badge.OffsetRect(-h / 4, -h / 4);
    dc->FillSolidRect(&badge, (m_linkStatus & VX_LINK_PARENT) ? RGB(255, 0, 0) : RGB(0, 0, 255));
    LOGFONTW lf{};
    lf.lfHeight = h;
    lf.lfWeight = 700;
    lf.lfOutPrecision = 7;
    std::u16string_view face = u"Arial";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    CFont font;
    if (font.CreateFontIndirect(&lf)) {
        CFont* oldFont = dc->SelectObject(&font);
        dc->SetTextColor(0xFFFFFF);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextAlign(TA_CENTER);
        CString id;
        id.Format(u"%d", m_linkId);
        dc->TextOut((badge.left + badge.right) / 2, badge.top, id, id.GetLength());
        // The font is deselected here because it is destroyed at the end of this block, before
        // RestoreDC runs. RestoreDC brings back the text colour, background mode and alignment.
        dc->SelectObject(oldFont);
    }
    dc->RestoreDC(save);
}

// ---- names and helpers -----------------------------------------------------------------

CString CVxObj::GetTypeNameString()
{
    CString s;
    GetTypeName(s);
    return s;
}

CString CVxObj::GetAttributeName(int id)
{
    // Pairs each attribute id with its string resource. An id that is not listed, or whose string
    // cannot be loaded, gets the text of id 0, and the built-in text if that is missing too.
    static constexpr struct {
        int id;
        UINT str;
    } table[27] = {
        {0, 309}, {1, 1400}, {10, 1401}, {11, 1402}, {12, 1403}, {13, 1404}, {14, 1405},
        {37, 1406}, {2, 1407}, {3, 1408}, {4, 1409}, {30, 1410}, {41, 1411}, {42, 1412},
        {43, 1413}, {40, 1414}, {44, 1415}, {45, 1416}, {46, 1417}, {36, 1418}, {35, 1419},
        {38, 1425}, {34, 1420}, {31, 1421}, {32, 1422}, {33, 1423}, {32767, 1424},
    };
    CString s;
    for (int i = 26; i >= 0; --i) {
        if (table[i].id == id) {
            if (vx::LoadString(s, table[i].str))
                return s;
            break;
        }
    }
    if (!vx::LoadString(s, 309))
        s = u"(Nincs)";
    return s;
}

// An attribute takes precedence over the object's own name.
CString CVxObj::GetDisplayName()
{
    return m_attributeId ? GetAttributeName(m_attributeId) : m_objectName;
}

// Puts the display name, or the type name if that is empty, in place of %1. With the built-in
// pattern, an object named Logo gives "Kattintson és adja meg Logo-et".
CString CVxObj::FormatDisplayName()
{
    CString name = GetDisplayName();
    if (name.IsEmpty())
        name = GetTypeNameString();
    CString pattern;
    if (!vx::LoadString(pattern, 14600))
        pattern = u"Kattintson és adja meg %1-et";
    pattern.Replace(u"%1", name.GetString());
    return pattern;
}

// With an attribute set, its id or its localised name may match and m_objectName is not looked at.
// An object with neither an attribute nor a name matches nothing, not even an empty name.
BOOL CVxObj::MatchesAttribute(int id, LPCTSTR name)
{
    const CString n(name ? name : u"");
    if (m_attributeId != 0)
        return (m_attributeId == id || GetAttributeName(m_attributeId) == n) ? TRUE : FALSE;
    if (!m_objectName.IsEmpty())
        return m_objectName == n ? TRUE : FALSE;
    return FALSE;
}

namespace {
// Returns the field at a zero-based index: for "a,b,c" index 1 gives "b" and index 3 an empty
// string.
CString Split(const CString& all, char16_t sep, int index)
{
    int start = 0;
    for (int i = 0; i < index; ++i) {
        const int at = all.Find(sep, start);
        if (at < 0)
            return CString();
        start = at + 1;
    }
    if (start > all.GetLength())
        return CString();
    const int end = all.Find(sep, start);
    return end < 0 ? all.Mid(start) : all.Mid(start, end - start);
}
} // namespace

// m_templateMerge packs a kind, a source and an id. The id means something different per kind: a
// position in the document's user fields, a string resource number, or a column of the chosen
// source.
CString CVxObj::GetTemplateMergeText()
{
    const int id = TemplateMergeId(m_templateMerge);
    switch (TemplateMergeKind(m_templateMerge)) {
    case VX_TM_USERDEF:
        if (m_document) {
            // FindIndex gives null for a position past the end, and the text is then empty.
            POSITION pos = m_document->m_userFields.FindIndex(id);
            if (pos)
                return m_document->m_userFields.GetAt(pos);
        }
        return CString();
    case VX_TM_PRISET:
        return vx::LoadStringOrEmpty(UINT(id));
    case VX_TM_FIELD:
        switch (TemplateMergeSource(m_templateMerge)) {
        case VX_TM_LABELLIST:
            return Split(vx::LoadStringOrEmpty(12801), u',', id);
        case VX_TM_ADDRESSBOOK:
            // The two strings are joined before splitting, so the index runs on from the first
            // into the second. They need a separator at the seam: "A|B|" and "C" give "C" at index
            // 2, whereas "A|B" and "C" would merge into "BC".
            return Split(vx::LoadStringOrEmpty(4701) + vx::LoadStringOrEmpty(4702), u'|', id);
        case VX_TM_DATABASE:
            if (m_document && m_document->GetMergeBinding())
                return m_document->GetMergeBinding()->GetColumnName(id);
            return CString();
        case VX_TM_USERINFO:
            return Split(vx::LoadStringOrEmpty(4705), u'|', id);
        default:
            return CString();
        }
    default:
        return CString();
    }
}

// Either lock rules the object out. Otherwise the reserved name, in any case, or a user
// information field makes it one.
BOOL CVxObj::IsInsertionField()
{
    if (m_lock & (VX_LOCK_TEXT | VX_LOCK_STYLE))
        return FALSE;
    if (m_objectName.CompareNoCase(u"[@INS_1]") == 0)
        return TRUE;
    return (TemplateMergeSource(m_templateMerge) == VX_TM_USERINFO && TemplateMergeKind(m_templateMerge) == VX_TM_FIELD)
               ? TRUE
               : FALSE;
}

// Returns null for an object that is in no group. The climb ends at the first object without a
// parent, so the parent chain must not form a loop.
CGrpObj* CVxObj::GetOutermostGroup()
{
    CGrpObj* top = nullptr;
    for (CVxObj* o = this; o->m_parentGroup; o = o->m_parentGroup)
        top = o->m_parentGroup;
    return top;
}

// Flag 0x40 replaces the object's colours with those of the DC: text colour for pen and brush,
// background colour for the rest.
COLORREF CVxObj::GetDrawColor(int which, CDC* dc, UINT flags)
{
    if ((flags & 0x40) && dc)
        return (which == 1 || which == 2) ? dc->GetTextColor() : dc->GetBkColor();
    return GetColor(which);
}

void CVxObj::TakeColorsFromDC(CDC* dc)
{
    if (!dc)
        return;
    m_logBrush.lbColor = dc->GetTextColor();
    m_logPen.lopnColor = dc->GetTextColor();
    m_backColor = dc->GetBkColor();
}

// The system window colour is used unless the brush or pen has that same colour and would vanish
// on it; then the object's own background is returned.
COLORREF CVxObj::GetPreviewBkColor()
{
    const COLORREF window = VxGetSysColor(VX_COLOR_WINDOW);
    if (window == m_logBrush.lbColor || window == m_logPen.lopnColor)
        return m_backColor;
    return window;
}

// The answers are discarded, so this serves codes whose handling has an effect in the object. A
// container is asked before its contents, and nested groups are reached by recursion.
void CVxObj::BroadcastStateQuery(CVxObjList* list, VxQuery code)
{
    if (!list)
        return;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (!obj)
            continue;
        obj->QueryState(code);
        if (auto* grp = DYNAMIC_DOWNCAST(CGrpObj, obj))
            BroadcastStateQuery(&grp->m_objects, code);
        else if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            // A table's cells are gathered into a temporary list so that the same walk can serve
            // them.
            CVxObjList cells;
            table->GetRangeRect(cells, nullptr);
            BroadcastStateQuery(&cells, code);
        }
    }
}

// ---- property pages --------------------------------------------------------------------

void CVxObj::InitColorPage(CColorPage* page, BOOL apply)
{
    if (!page)
        return;
    if (!apply) {
        page->brush = m_logBrush.lbColor;
        page->pen = m_logPen.lopnColor;
        page->back = m_backColor;
        page->brushOn = HasStyle(VX_STYLE_BRUSH) ? TRUE : FALSE;
        page->penOn = HasStyle(VX_STYLE_PEN) ? TRUE : FALSE;
        page->backOn = HasStyle(VX_STYLE_BKCOLOR) ? TRUE : FALSE;
        return;
    }
    // An unchanged page writes nothing back; a changed one writes all three colours, including
    // those whose switch was off.
    if (!page->changed)
        return;
    m_logBrush.lbColor = page->brush;
    m_logPen.lopnColor = page->pen;
    m_backColor = page->back;
}

// Fills the record from the object, or with apply TRUE takes over just the parts flagged in
// changeMask: 1 rectangle, 2 angle, 4 anchor, 8 flip.
BOOL CVxObj::ExchangePositionData(CPositionRecord* record, BOOL apply)
{
    if (!record || !m_document)
        return FALSE;
    CLayoutPage* page = m_document->GetActivePage();
    const CLayoutSheet& sheet = page->m_sheet;
    // Stamp media show positions from the margin corner.
    const bool stamp = sheet.IsMediaKind10() != FALSE;
    // The margin is subtracted for display and added back on apply, so both directions have to use
    // the same offset. With a margin of 50, a left edge at 120 shows as 70, and an entered 80 is
    // stored as 130.
    const int dx = stamp ? sheet.GetMargin(0) : 0, dy = stamp ? sheet.GetMargin(1) : 0;
    if (!apply) {
        record->rect = m_rect;
        OffsetRect(&record->rect, -dx, -dy);
        record->angleIndex = m_angle / 90;
        record->rotationAllowed = HasStyle(VX_STYLE_ROTATE) ? TRUE : FALSE;
        // Anchor 0 tells the page that the anchor cannot be edited, as real anchors start at 1.
        record->anchor = QueryState(VxQuery::AnchorEditable) ? m_anchor : 0;
        record->flip = m_flip;
        // The value is 0 when mirroring is available; bit 2 means style 128 is missing, bit 1 that
        // the object does not report itself as mirrorable. By this class's HasStyle and QueryState
        // it is 3.
        record->mirrorAvailability = (HasStyle(128) ? 0 : 2) | (QueryState(VxQuery::Mirrorable) ? 0 : 1);
        return TRUE;
    }
    if (record->changeMask & 1) {
        RECT r = record->rect;
        OffsetRect(&r, dx, dy);
        SetRect(r);
    }
    // Comes after the rectangle because SetAngle turns the current one: an entered rectangle is
    // understood in the old orientation and then rotated.
    if (record->changeMask & 2)
        SetAngle(record->angleIndex * 90);
    if ((record->changeMask & 4) && QueryState(VxQuery::AnchorEditable))
        m_anchor = BYTE(record->anchor);
    if (record->changeMask & 8)
        m_flip = record->flip;
    return TRUE;
}

BOOL CVxObj::InitExtraPage(CExtraPage* page, BOOL apply)
{
    if (!page || !m_document)
        return FALSE;
    // A page inside a property sheet takes part just when the application setting allows it.
    if (page->inSheet && !vx::AppState().extraPageInSheet)
        return FALSE;
    if (!apply) {
        page->object = this;
        page->noEdit = (m_lock & VX_LOCK_TEXT) ? TRUE : FALSE;
        page->noMove = (m_lock & VX_LOCK_MOVE) ? TRUE : FALSE;
        page->modifyDataInStyles = (m_lock & VX_LOCK_STYLE) ? FALSE : TRUE;
        page->name = m_objectName;
        page->templateMerge = m_templateMerge;
        page->attributeId = m_attributeId;
        page->field = m_mergeField;
        ++page->listRefreshes;
        return TRUE;
    }
    // Nothing to store still counts as success.
    if (!page->changed)
        return TRUE;
    const bool group = IsKindOf(RUNTIME_CLASS(CGrpObj)) != FALSE;
    const bool table = IsKindOf(RUNTIME_CLASS(CTableObj)) != FALSE;
    DWORD lock = page->noMove ? VX_LOCK_MOVE : 0;
    bool rebound = false;
    // A group takes the move lock and the name from the page; its attribute, template value and
    // field stay as they are. A table takes everything except the field.
    if (!group) {
        if (page->noEdit)
            lock |= VX_LOCK_TEXT;
        if (!page->modifyDataInStyles)
            lock |= VX_LOCK_STYLE;
        m_attributeId = page->attributeId;
        m_templateMerge = page->templateMerge;
        // Names are compared as well as pointers, so another field object with the same name does
        // not cause a new binding. BindObject is given the object and the field, and m_mergeField
        // is not assigned here.
        if (!table && page->field != m_mergeField &&
            GetMergeFieldName(page->field) != GetMergeFieldName(m_mergeField)) {
            if (CDBMerge* merge = m_document->GetMergeBinding())
                rebound = merge->BindObject(this, page->field) != FALSE;
        }
    }
    m_lock = lock;
    m_objectName = page->name;
    // The stored value belonged to the previous field, so it is cleared before the document
    // applies its display mode, field names or data, again.
    if (rebound) {
        ClearMergeValue();
        m_document->ApplyFieldDisplay(m_document->IsFieldNameDisplay(), FALSE);
    }
    m_document->RefreshViews();
    // Clearing the flag makes a second apply without new input do nothing.
    page->changed = FALSE;
    return TRUE;
}
