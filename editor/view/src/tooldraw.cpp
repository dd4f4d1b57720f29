// The drawing tools: a shape is added to the page at the press and stretched by the mouse.
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/ui/capture.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include <algorithm>

namespace {

// The tail is the most recent entry; right after AddShape it is the new shape, which is then the
// only one selected.
CVxObj* LastSelected(CVxView* view)
{
    return view->m_selection.IsEmpty() ? nullptr : static_cast<CVxObj*>(view->m_selection.GetTail());
}

// A click made an empty shape: it leaves the page with its creation step.
void DiscardShape(CVxView* view, CVxObj* obj)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !obj)
        return;
    // Without an undo manager the shape is still removed. Callers that keep the object in
    // newObject must clear that pointer afterwards.
    if (CUndoManager* undo = GetActiveUndoManager(doc))
        undo->DiscardObjectCreation(obj);
    // Done while the object is still on the page, so the area it covered gets repainted.
    obj->Invalidate(view);
    doc->RemoveObject(obj, TRUE);
}

// The new shape joins the page in a step of its own and becomes the only selection.
void AddShape(CVxView* view, CVxObj* obj)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !obj) {
        view->Select(nullptr, FALSE);
        return;
    }
    doc->AddObject(obj, TRUE, 0);
    // Set before Select, so the view already counts as creating while the selection changes.
    // CVxTool::OnLButtonUp clears it.
    view->m_bCreating = TRUE;
    view->Select(obj, FALSE);
}

} // namespace

// ---- shared --------------------------------------------------------------------------------

void CDrawTool::EndDrawing()
{
    if (!vx::ToolLocked() && vx::CurrentTool() != VX_TOOL_CURVE)
        vx::CurrentTool() = VX_TOOL_SELECT;
}

void CDrawTool::InvalidateAndRelease(CVxView* view, UINT flags, CPoint point)
{
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;)
        static_cast<CVxObj*>(view->m_selection.GetNext(pos))->Invalidate(view);
    // The qualified call runs the base release even from a tool that overrides OnLButtonUp.
    // CPolyTool ends a curve from its own override, and an unqualified call would enter it again.
    CVxTool::OnLButtonUp(view, flags, point);
}

void CDrawTool::EndShapeDrag(CVxView* view, UINT flags, CPoint point)
{
    // Must be asked before the release below gives up the capture. Without a capture no drag was
    // running, so nothing is discarded and the tool does not change.
    if (HasCapture(view)) {
        // A click makes nothing and keeps the tool.
        if (IsClick(point, State().downPointClient) && !view->m_selection.IsEmpty())
            DiscardShape(view, LastSelected(view));
        else
            EndDrawing();
    }
    InvalidateAndRelease(view, flags, point);
}

// Moves the drag handle of each selected object to the pointer. Mode 1 applies the line
// constraint, 2 the square one, and 0 leaves the point as snapped.
void CDrawTool::Stretch(CVxView* view, UINT flags, CPoint client, int mode)
{
    if (!HasCapture(view))
        return;
    VxToolState& s = State();
    CVxDoc* doc = view->GetVxDoc();
    CPoint p = ClientToDocSnapped(view, client);
    if (mode == 1)
        p = ConstrainMove(flags, p, s.downPoint);
    else if (mode == 2)
        p = ConstrainSquare(flags, p, s.downPoint);
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
        CVxObj* obj = static_cast<CVxObj*>(view->m_selection.GetNext(pos));
        CPoint q = p;
        // With Shift, each object may correct the point further, using the selection rectangle
        // saved at the press. It starts from p every time, so one object's correction does not
        // reach the next.
        if (flags & MK_SHIFT)
            q = obj->ConstrainHandlePoint(s.dragHandle, q, 2, s.selectionRectAtPress);
        if (s.dragHandle) {
            // The old area is invalidated before the handle moves and the new one after it;
            // otherwise traces of the previous outline would remain.
            obj->Invalidate(view);
            if (obj->MoveHandleTo(s.dragHandle, q, 2) && doc)
                doc->SetModifiedFlag(TRUE);
        }
        obj->Invalidate(view);
        s.feedbackRect = obj->m_rect;
        // The corner radius depends on the size, so it is adjusted after each step of the stretch.
        if (auto* rect = DYNAMIC_DOWNCAST(CRectObj, obj))
            rect->AdjustCornerRadius(TRUE);
    }
    // The constrained point is stored first, because NotifyRulers then posts the state's feedback
    // rectangle to the parent.
    s.lastPoint = p;
    NotifyRulers(view, flags, client);
}

// ---- rectangle, rounded rectangle, ellipse, frame ------------------------------------------

void CRectTool::OnLButtonDown(CVxView* view, UINT flags, CPoint point)
{
    const CPoint p = ClientToDocSnapped(view, point);
    BeginGesture(view, flags, point, p);
    // The shape starts with no size at the press point; Stretch gives it its extent, and a plain
    // click has it discarded in EndShapeDrag.
    const CRect at(p, p);
    CVxObj* obj = nullptr;
    if (m_nTool == VX_TOOL_FRAME) {
        obj = new CFrameObj(at);
    } else {
        auto* rect = new CRectObj(at);
        rect->m_shape = m_nTool == VX_TOOL_ROUNDRECT ? CRectObj::ROUNDRECT : m_nTool == VX_TOOL_ELLIPSE ? CRectObj::ELLIPSE : CRectObj::RECTANGLE;
        obj = rect;
    }
    AddShape(view, obj);
    // Stretch skips moving anything while this is 0, so the handle must be set before the first
    // mouse move.
    State().dragHandle = 8;
}

void CRectTool::OnLButtonUp(CVxView* view, UINT flags, CPoint point) { EndShapeDrag(view, flags, point); }

void CRectTool::OnMouseMove(CVxView* view, UINT flags, CPoint point)
{
    ShowCursor(VX_CURSOR_CROSS);
    Stretch(view, flags, point, 2);
}

// Fills the printable area with the last selected shape, making one first if nothing is selected.
void CRectTool::OnLButtonDblClk(CVxView* view, UINT flags, CPoint point)
{
    if (view->m_selection.IsEmpty()) {
        OnLButtonDown(view, flags, point);
        // The first click's shape was already discarded as a click. Calling the base release here
        // avoids that test, so the new empty shape stays and can be enlarged.
        CVxTool::OnLButtonUp(view, flags, point);
        if (view->m_selection.IsEmpty())
            return;
    }
    CVxDoc* doc = view->GetVxDoc();
    CVxObj* obj = LastSelected(view);
    if (!doc || !obj || !doc->GetActivePage())
        return;
    CRect area;
    doc->CalcSheetRect(nullptr, &area, TRUE);
    const CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    if (sheet.m_autoLength) {
        // Along the tape the rectangle is as long as it is wide or high.
        const LONG side = std::max(area.Width(), area.Height());
        if (sheet.m_orientation == 0)
            area.right = area.left + side;
        else
            area.bottom = area.top + side;
    }
    obj->Invalidate(view);
    obj->SetRect(area);
    if (auto* rect = DYNAMIC_DOWNCAST(CRectObj, obj))
        rect->AdjustCornerRadius(TRUE);
    obj->Invalidate(view);
    EndDrawing();
}

// ---- line ----------------------------------------------------------------------------------

void CLineTool::OnLButtonDown(CVxView* view, UINT flags, CPoint point)
{
    const CPoint p = ClientToDocSnapped(view, point);
    BeginGesture(view, flags, point, p);
    auto* line = new CPolyObj(CRect(p, p));
    line->m_shape = CPolyObj::LINE;
    AddShape(view, line);
    line->AddPoint(p, view, FALSE);
    // The second point lies one unit to the right so that the two ends differ from the start. The
    // last handle, taken next, is the end that follows the mouse.
    line->AddPoint(CPoint(p.x + 1, p.y), view, FALSE);
    State().dragHandle = line->GetHandleCount(2);
}

void CLineTool::OnLButtonUp(CVxView* view, UINT flags, CPoint point) { EndShapeDrag(view, flags, point); }

void CLineTool::OnMouseMove(CVxView* view, UINT flags, CPoint point)
{
    ShowCursor(VX_CURSOR_CROSS);
    Stretch(view, flags, point, 1);
}

// ---- polygon and curve ---------------------------------------------------------------------

void CPolyTool::OnLButtonDown(CVxView* view, UINT flags, CPoint point)
{
    ReleaseNewObject(view);
    VxToolState& s = State();
    // Saved before BeginGesture overwrites it: the Shift constraint below must start from the
    // previous vertex, not from this press.
    const CPoint previous = s.downPoint;
    CPoint p = ClientToDocSnapped(view, point);
    BeginGesture(view, flags, point, p);
    auto* poly = DYNAMIC_DOWNCAST(CPolyObj, s.newObject);
    if (!poly) {
        poly = new CPolyObj(CRect(p, p));
        poly->m_shape = m_nTool == VX_TOOL_POLYGON ? CPolyObj::POLYGON : CPolyObj::POLYLINE;
        poly->AddPoint(p, view, FALSE);
        AddShape(view, poly);
        s.newObject = poly;
    } else {
        p = ConstrainMove(flags, p, previous);
        // Puts the constrained point back, so the next segment is measured from where the vertex
        // really lies.
        s.downPoint = p;
        if (poly->m_pointCount > 0 && poly->GetPointInRect(0, poly->m_rect) == p) {
            // Closed on the first vertex: the rubber-band vertex goes.
            poly->Invalidate(view);
            --poly->m_pointCount;
            // After the first press there are two points, so pressing the same spot again leaves
            // one, and the shape is discarded. With one more vertex placed, two remain and the
            // shape is kept.
            if (poly->m_pointCount < 2) {
                DiscardShape(view, poly);
            } else {
                poly->RecalcFrame(TRUE);
                poly->Invalidate(view);
            }
            s.newObject = nullptr;
            InvalidateAndRelease(view, flags, point);
            return;
        }
    }
    // The one-unit offset is also how OnLButtonDblClk recognises a rubber-band vertex that was
    // never moved.
    poly->AddPoint(CPoint(p.x + 1, p.y), view, FALSE);
    s.dragHandle = poly->GetHandleCount(2);
    s.prevHandle = s.dragHandle - 1;
}

void CPolyTool::OnLButtonUp(CVxView* view, UINT flags, CPoint point)
{
    // A curve ends when the button goes up; a polygon keeps the mouse for its next vertex.
    auto* poly = DYNAMIC_DOWNCAST(CPolyObj, State().newObject);
    if (poly && poly->m_shape == CPolyObj::POLYLINE)
        OnLButtonDblClk(view, flags, point);
}

void CPolyTool::OnMouseMove(CVxView* view, UINT flags, CPoint point)
{
    ShowCursor(m_nTool == VX_TOOL_CURVE ? VX_CURSOR_PENCIL : VX_CURSOR_CROSS);
    VxToolState& s = State();
    auto* poly = DYNAMIC_DOWNCAST(CPolyObj, s.newObject);
    // While the button is down a curve gains a point on every move. The points are not snapped,
    // since grid steps would spoil a freehand line.
    if (poly && poly->m_shape == CPolyObj::POLYLINE && (flags & MK_LBUTTON)) {
        CPoint q;
        ClientToDocSnapped(view, point, &q);
        poly->AddPoint(q, view, TRUE);
        s.dragHandle = poly->GetHandleCount(2);
        s.downPoint = q;
        s.lastPoint = q;
        s.feedbackRect = poly->m_rect;
        NotifyRulers(view, flags, point);
        return;
    }
    Stretch(view, flags, point, 1);
}

// Finishes the shape for a polygon's double click and for a curve's button release, which
// OnLButtonUp passes on to here.
void CPolyTool::OnLButtonDblClk(CVxView* view, UINT flags, CPoint point)
{
    VxToolState& s = State();
    InvalidateAndRelease(view, flags, point);
    auto* poly = DYNAMIC_DOWNCAST(CPolyObj, s.newObject);
    if (poly) {
        if (poly->m_pointCount > 2) {
            // The rubber-band vertex that never moved.
            const POINT a = poly->m_points[size_t(poly->m_pointCount - 2)];
            const POINT b = poly->m_points[size_t(poly->m_pointCount - 1)];
            const CPoint da = poly->GetPointInRect(poly->m_pointCount - 2, poly->m_rect);
            const CPoint db = poly->GetPointInRect(poly->m_pointCount - 1, poly->m_rect);
            // Two cases count as unmoved: the last two points are equal, or the last lies exactly
            // one unit to the right, as (200, 150) and (201, 150).
            if ((a.x == b.x && a.y == b.y) || (db.y == da.y && db.x == da.x + 1)) {
                poly->Invalidate(view);
                --poly->m_pointCount;
                poly->RecalcFrame(TRUE);
            }
            poly->Invalidate(view);
        }
        // Two points enclose nothing and are stored as a plain line, including when the removal
        // above has just brought the count down to two.
        if (poly->m_pointCount == 2) {
            poly->m_shape = CPolyObj::LINE;
            poly->Invalidate(view);
        }
    }
    s.newObject = nullptr;
    EndDrawing();
}

// Takes back a polygon's last vertex while enough handles remain; otherwise, and for a curve, the
// whole shape is dropped. With no shape in progress nothing happens.
void CPolyTool::OnRButtonDown(CVxView* view, UINT flags, CPoint point)
{
    VxToolState& s = State();
    auto* poly = DYNAMIC_DOWNCAST(CPolyObj, s.newObject);
    if (!poly)
        return;
    if (m_nTool == VX_TOOL_POLYGON && s.dragHandle > 2) {
        poly->Invalidate(view);
        s.dragHandle = poly->TruncatePoints(s.prevHandle);
        s.prevHandle = s.dragHandle - 1;
        // Handles count from 1 and points from 0, so if the drag handle is now 3, the fixed vertex
        // before it is point 1. It becomes the new start for the Shift constraint.
        const int before = std::max(s.dragHandle - 2, 0);
        s.downPoint = poly->GetPointInRect(before, poly->m_rect);
        CPoint client = s.downPoint;
        view->DocToClientPoint(client);
        s.downPointClient = client;
        poly->Invalidate(view);
        // Moves the remaining rubber-band vertex to the pointer at once, without waiting for the
        // next mouse move.
        Stretch(view, flags, point, 0);
        return;
    }
    DiscardShape(view, poly);
    s.newObject = nullptr;
    InvalidateAndRelease(view, flags, point);
}

// Ends the gesture but leaves the shape drawn so far on the page. Clearing the pointer makes the
// next press start a new one.
void CPolyTool::OnCancel(CVxView* view)
{
    VxToolState& s = State();
    InvalidateAndRelease(view, MK_SHIFT, s.downPointClient);
    s.newObject = nullptr;
    view->m_nHandleMode = 1;
}
