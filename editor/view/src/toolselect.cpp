// The select tool: clicks and the rubber band select, a drag moves (Ctrl: copies) the selection
// or drags a handle, the sheet end and the free cut lines.
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/capture.h"
#include "vx/document/cutline.h"
#include "vx/view/selstate.h"
#include "vx/view/tool.h"
#include "vx/view/toolfeedback.h"
#include "vx/view/viewhandlers.h"
#include "vx/view/vxview.h"

#include <algorithm>
#include <map>

namespace {

// Null while no text is being edited. The gesture code asks this first, because an edited text
// takes precedence over the selection as the object being dragged.
CVxObj* EditedText(CVxView* view) { return view->m_selectText.m_pTextObj; }

// The topmost object at the point that is not in the exclusion list (none: any).
CVxObj* TopmostAt(CVxDoc* doc, CPoint point, CObList* exclude)
{
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    for (POSITION pos = objs.GetTailPosition(); pos;) {
        CVxObj* obj = objs.GetPrevObj(pos);
        if (exclude && exclude->Find(obj))
            continue;
        CRect r(obj->m_rect);
        r.NormalizeRect();
        // PtInRect leaves out the right and bottom edges, and a line can have no width at all.
        // With the extra unit a rectangle from 10 to 20 accepts 9 to 20, and a vertical line at 10
        // accepts 9 and 10. Intersects then decides on the real shape.
        r.InflateRect(1, 1);
        if (r.PtInRect(point) && obj->Intersects(CRect(point.x, point.y, point.x + 1, point.y + 1)))
            return obj;
    }
    return nullptr;
}

// The topmost selected object whose rectangle the point touches.
CVxObj* TopmostSelectedAt(CVxView* view, CPoint point)
{
    CVxDoc* doc = view->GetVxDoc();
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    for (POSITION pos = objs.GetTailPosition(); pos;) {
        CVxObj* obj = objs.GetPrevObj(pos);
        if (!view->IsSelected(obj))
            continue;
        CRect r(obj->m_rect);
        r.NormalizeRect();
        r.InflateRect(1, 1);
        // Unlike TopmostAt, this does not ask Intersects. A selected object can therefore be
        // grabbed through an empty part of its rectangle, even with an unselected object lying
        // above it.
        if (r.PtInRect(point))
            return obj;
    }
    return nullptr;
}

// Converts to document coordinates without the grid. ClientToDocPoint changes its argument, hence
// the local copy.
CPoint Unsnapped(CVxView* view, CPoint client)
{
    CPoint q = client;
    view->ClientToDocPoint(q);
    return q;
}

} // namespace

// The tip window is created first, so a failure leaves the mode at None and OnLButtonDown can give
// up before a gesture begins.
BOOL CSelectTool::BeginSheetLengthDrag(CVxView* view)
{
    if (!vx::CreateTapeLengthTip(view))
        return FALSE;
    State().selectMode = SelectMode::SheetLength;
    if (m_bHighlight) {
        m_bHighlight = FALSE;
        view->Invalidate(FALSE);
    }
    return TRUE;
}

// Adds the distance from the press to the edges named by sheetHandleCursor, so the edge keeps its
// gap to the pointer. With the right edge at 1000, a press at 990 and the pointer now at 1040, it
// lies at 1050. Dragging past the opposite edge stops at a size of one unit. The rectangle is
// empty without a document.
CRect CSelectTool::GetSheetRectForLength(CVxView* view, CPoint point)
{
    VxToolState& s = State();
    CVxDoc* doc = view->GetVxDoc();
    CRect sheet(0, 0, 0, 0);
    if (!doc)
        return sheet;
    doc->CalcSheetRect(&sheet, nullptr, TRUE);
    if (s.sheetHandleCursor == VX_CURSOR_SHEET_CORNER || s.sheetHandleCursor == VX_CURSOR_SHEET_RIGHT)
        sheet.right += point.x - s.downPoint.x;
    if (s.sheetHandleCursor == VX_CURSOR_SHEET_CORNER || s.sheetHandleCursor == VX_CURSOR_SHEET_BOTTOM)
        sheet.bottom += point.y - s.downPoint.y;
    sheet.right = std::max(sheet.right, sheet.left + 1);
    sheet.bottom = std::max(sheet.bottom, sheet.top + 1);
    return sheet;
}

// Chooses the one mode that OnMouseMove, DrawFeedback and OnLButtonUp later switch on. The three
// steps run in order of precedence, and a later one acts only while the mode is still None.
void CSelectTool::OnLButtonDown(CVxView* view, UINT flags, CPoint point)
{
    VxToolState& s = State();
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    CPoint q;
    // Hit tests use the unsnapped q, so the grid can't pull a press off the object under the
    // pointer. The snapped p is the starting point for moving and resizing.
    const CPoint p = ClientToDocSnapped(view, point, &q);
    s.selectMode = SelectMode::None;
    CVxObj* edited = EditedText(view);

    // 1. A handle of the single selection or of the edited text.
    if ((view->m_selection.GetCount() == 1 || edited) && !m_bHighlight) {
        CVxObj* cand = edited ? edited : static_cast<CVxObj*>(view->m_selection.GetHead());
        // Zero means no handle was hit. In that case, or when the object is locked against moving,
        // the mode stays None and the next step looks at the press.
        s.dragHandle = cand->HitTest(q, view, view->m_nHandleMode);
        if (s.dragHandle && !(cand->m_lock & VX_LOCK_MOVE)) {
            // In handle mode 2 a press can pick an object inside a table cell. dragHandle then
            // names that cell until EndCellObjectDrag takes the object out.
            if (view->m_nHandleMode == 2 && cand->QueryState(VxQuery::TableCell, 2, &s.dragHandle)) {
                s.selectMode = SelectMode::CellObjectDrag;
                s.dragObject = cand;
            } else if (!(s.dragHandle == 9 && cand->IsKindOf(RUNTIME_CLASS(CTextObj)))) {
                // A text hit with result 9 does not get here. Its mode stays None, so step 2 can
                // still turn the press into a move.
                s.selectMode = SelectMode::Resize;
            }
        }
    } else {
        view->m_nHandleMode = 1;
    }

    // 2. Text to edit, or an object to move.
    if (s.selectMode == SelectMode::None && !m_bHighlight) {
        CVxObj* text = FindEditableTextAt(view, q);
        if (text && !edited && text->HitTest(q, view, 2) == 10) {
            // SendMessage returns only after the command has been handled, so the same press can
            // then be given to the text tool. No select gesture is started for it.
            view->SendMessage(WM_COMMAND, VX_ID_TEXT_ENTRY, 0);
            vx::ToolLocked() = FALSE;
            if (CVxTool* tool = FindTool(VX_TOOL_TEXT))
                tool->OnLButtonDown(view, flags, point);
            return;
        }
        CVxObj* hit = TopmostSelectedAt(view, q);
        if (!hit)
            hit = TopmostAt(doc, q, nullptr);
        // An object locked against moving is never picked: the press starts a rubber band.
        if (hit && !(hit->m_lock & VX_LOCK_MOVE)) {
            s.selectMode = SelectMode::Move;
            // dragObject records whether the object was selected before this press. It stays null
            // when the press itself selects the object, and OnLButtonUp then leaves the selection
            // alone instead of switching to another object in the stack on the first click.
            if (view->IsSelected(hit) || edited) {
                s.dragObject = hit;
            } else {
                s.dragObject = nullptr;
                view->Select(hit, (flags & (MK_SHIFT | MK_CONTROL)) != 0);
                view->SortSelectionByZOrder();
            }
        }
    }

    // 3. The sheet end, a cut line or a rubber band, from the unsnapped point.
    CPoint start = p;
    if (s.selectMode == SelectMode::None) {
        const int sheetEnd = HitSheetEnd(view, point);
        if (sheetEnd) {
            // Besides the cursor to show, this value tells GetSheetRectForLength which edges
            // follow the pointer.
            s.sheetHandleCursor = sheetEnd;
            // Without its tip window the press is ignored.
            if (!BeginSheetLengthDrag(view))
                return;
        } else {
            const int cut = HitCutLine(view, point, q);
            s.selectMode = cut == VX_CURSOR_SHEET_RIGHT || cut == VX_CURSOR_SHEET_BOTTOM ? SelectMode::CutLine : SelectMode::RubberBand;
            if (s.selectMode == SelectMode::CutLine)
                s.sheetHandleCursor = cut;
        }
        // OnMouseMove leaves these modes on the unsnapped point too. Starting from the snapped one
        // would add a grid offset to the drag distance.
        start = q;
    }
    BeginGesture(view, flags, point, start);
    // Move feedback and handle constraints are measured from this rectangle, so for an edited text
    // it must be set before the first DrawFeedback.
    if (edited)
        s.selectionRectAtPress = CRect(edited->m_rect);
    DrawFeedback(view, start.x, start.y);
}

void CSelectTool::OnMouseMove(CVxView* view, UINT flags, CPoint point)
{
    VxToolState& s = State();
    if (m_bHighlight) {
        m_bHighlight = FALSE;
        view->Invalidate(FALSE);
    }
    CPoint q;
    const CPoint p = ClientToDocSnapped(view, point, &q);
    if (!HasCapture(view)) {
        OnSetCursor(view, flags, point, q);
        return;
    }
    CPoint n = q;
    switch (s.selectMode) {
    case SelectMode::Move: {
        CVxObj* edited = EditedText(view);
        // A text inside a group can't be dragged out while it is edited. Returning here leaves
        // lastPoint and the drawn feedback as they were.
        if (edited && edited->m_parentGroup) {
            ShowCursor(VX_CURSOR_MOVE);
            return;
        }
        CRect client;
        view->GetClientRect(&client);
        view->ClientToDocRect(client);
        // The mouse is captured and can leave the window; the clamp keeps the drag point within
        // the visible area.
        n = CPoint(std::clamp(p.x, client.left, client.right), std::clamp(p.y, client.top, client.bottom));
        n = ConstrainMove(flags, n, s.downPoint);
        // The moved selection's top-left corner lies on the grid.
        CRect r = s.selectionRectAtPress;
        r.OffsetRect(n.x - s.downPoint.x, n.y - s.downPoint.y);
        // The corner is snapped, not the pointer, and the correction is carried back into n. With
        // a press at 100, the selection's left at 43 and the pointer at 115, the left would be 58.
        // If the grid makes that 60, n becomes 100 + 60 - 43 = 117, a shift of exactly 17.
        const CRect snapped = SnapRectCorner(view->GetVxDoc(), r);
        n = CPoint(s.downPoint.x + snapped.left - s.selectionRectAtPress.left, s.downPoint.y + snapped.top - s.selectionRectAtPress.top);
        break;
    }
    case SelectMode::Resize: {
        CVxObj* obj = EditedText(view);
        if (!obj && !view->m_selection.IsEmpty())
            obj = static_cast<CVxObj*>(view->m_selection.GetHead());
        // Resizing follows the snapped point. With Shift, or for objects that keep their aspect,
        // the object itself corrects the point, working from the rectangle at the press.
        n = p;
        if (obj && ((flags & MK_SHIFT) || obj->QueryState(VxQuery::KeepsAspect)))
            n = obj->ConstrainHandlePoint(s.dragHandle, p, view->m_nHandleMode, s.selectionRectAtPress);
        break;
    }
    default:
        break;
    }
    if (n != s.lastPoint) {
        // The first call erases the old shape by inverting it again, so it must use exactly the
        // point last drawn. Updating lastPoint before this call would leave a trail on the layer.
        DrawFeedback(view, s.lastPoint.x, s.lastPoint.y);
        DrawFeedback(view, n.x, n.y);
        s.lastPoint = n;
    }
    SetDragCursor(view, flags);
}

// Runs after each captured move that reaches its end, so pressing or releasing Ctrl changes
// between the copy and move cursors at the next mouse movement.
void CSelectTool::SetDragCursor(CVxView* view, UINT flags)
{
    VxToolState& s = State();
    switch (s.selectMode) {
    case SelectMode::Move:
    case SelectMode::CellObjectDrag:
        if (s.dragObject && s.dragObject->PlaceholderKind() == 2)
            ShowCursor(VX_CURSOR_HAND);
        else
            ShowCursor((flags & MK_CONTROL) ? VX_CURSOR_COPY : VX_CURSOR_MOVE);
        break;
    case SelectMode::Resize: {
        CVxObj* obj = EditedText(view);
        if (!obj && !view->m_selection.IsEmpty())
            obj = static_cast<CVxObj*>(view->m_selection.GetHead());
        ShowCursor(obj ? obj->GetHandleCursor(s.dragHandle) : 0);
        break;
    }
    case SelectMode::SheetLength:
    case SelectMode::CutLine:
        if (s.sheetHandleCursor)
            ShowCursor(s.sheetHandleCursor);
        break;
    default:
        ShowCursor(0);
        break;
    }
}

// Inverts the shape for the given point, so calls come in pairs: one draws, the next with the same
// point erases. Each mode also stores its rectangle in feedbackRect, which OnLButtonUp reads for
// the move offset and the cut position. An erasing call therefore sets that result as well.
void CSelectTool::DrawFeedback(CVxView* view, int x, int y)
{
    VxToolState& s = State();
    const CPoint d(x - s.downPoint.x, y - s.downPoint.y);
    switch (s.selectMode) {
    case SelectMode::RubberBand: {
        s.feedbackRect = CRect(s.downPoint, CPoint(x, y));
        s.feedbackRect.NormalizeRect();
        CFeedbackDC dc(view);
        dc.FocusRect(dc.ToClient(s.feedbackRect));
        break;
    }
    case SelectMode::Move: {
        s.feedbackRect = s.selectionRectAtPress;
        s.feedbackRect.OffsetRect(d);
        CFeedbackDC dc(view);
        dc.SelectShapePen();
        auto draw = [&](CVxObj* obj) {
            CRect r(obj->m_rect);
            r.OffsetRect(d);
            obj->DrawShape(&dc, r);
        };
        if (CVxObj* edited = EditedText(view)) {
            draw(edited);
        } else {
            for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
                auto* obj = static_cast<CVxObj*>(view->m_selection.GetNext(pos));
                // Locked objects show no outline because the release does not move them either.
                if (!(obj->m_lock & VX_LOCK_MOVE))
                    draw(obj);
            }
        }
        break;
    }
    case SelectMode::Resize: {
        CFeedbackDC dc(view);
        dc.SelectShapePen();
        // The same out pointer goes to each DragHandle call in turn, so feedbackRect ends up with
        // whatever the last of them left there.
        RECT out = s.feedbackRect;
        if (CVxObj* edited = EditedText(view)) {
            edited->DragHandle(&dc, s.dragHandle, CPoint(x, y), view->m_nHandleMode, &out);
        } else {
            for (POSITION pos = view->m_selection.GetHeadPosition(); pos;)
                static_cast<CVxObj*>(view->m_selection.GetNext(pos))->DragHandle(&dc, s.dragHandle, CPoint(x, y), view->m_nHandleMode, &out);
        }
        s.feedbackRect = out;
        break;
    }
    case SelectMode::SheetLength: {
        s.feedbackRect = GetSheetRectForLength(view, CPoint(x, y));
        CFeedbackDC dc(view);
        dc.DragRect(dc.ToClient(s.feedbackRect), CSize(3, 3));
        vx::UpdateTapeLengthTip(view, s.feedbackRect, s.sheetHandleCursor, s.lastPoint);
        break;
    }
    case SelectMode::CutLine: {
        CVxDoc* doc = view->GetVxDoc();
        CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
        if (!page)
            break;
        const bool vertical = page->m_sheet.m_orientation == 0;
        CRect range;
        page->m_cutlines.GetDragRange(range);
        CRect paper;
        doc->CalcSheetRect(&paper, nullptr, TRUE);
        if (vertical) {
            // std::clamp needs its upper bound to be no lower than the lower one. If the range is
            // reversed, say left 200 and right 150, the max makes both bounds 200 and the line
            // stays there.
            const LONG at = std::clamp(LONG(x), range.left, std::max(range.left, range.right));
            s.feedbackRect = CRect(at, paper.top, at, paper.bottom);
        } else {
            const LONG at = std::clamp(LONG(y), range.top, std::max(range.top, range.bottom));
            s.feedbackRect = CRect(paper.left, at, paper.right, at);
        }
        CFeedbackDC dc(view);
        CRect r = dc.ToClient(s.feedbackRect);
        // The line has no thickness of its own. At client x 100 it grows to 98 to 102, and
        // DragRect's border of 2 leaves nothing inside, so a solid bar 4 pixels wide is inverted.
        if (vertical)
            r.InflateRect(2, 0);
        else
            r.InflateRect(0, 2);
        dc.DragRect(r, CSize(2, 2));
        break;
    }
    default:
        break;
    }
}

// Ends the gesture in a fixed order: erase the feedback, let the base class handle the release,
// then apply the result. A press that hardly travelled counts as a click and changes the selection
// or cell; anything longer is a drag and goes by the mode.
void CSelectTool::OnLButtonUp(CVxView* view, UINT flags, CPoint point)
{
    // Comes before the capture test, so the tip also disappears when the capture was lost during
    // the drag.
    vx::DestroyTapeLengthTip();
    VxToolState& s = State();
    if (!HasCapture(view)) {
        CVxTool::OnLButtonUp(view, flags, point);
        return;
    }
    // Erases the last shape and at the same time leaves feedbackRect at its final position, from
    // which the offset below is taken.
    DrawFeedback(view, s.lastPoint.x, s.lastPoint.y);
    CVxTool::OnLButtonUp(view, flags, point);
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    const CPoint q = Unsnapped(view, point);
    // Based on the last feedback drawn, not on the release point, so objects land where the
    // outline was. A left edge of 43 at the press and 60 in the feedback gives 17.
    const CSize offset(s.feedbackRect.left - s.selectionRectAtPress.left, s.feedbackRect.top - s.selectionRectAtPress.top);
    CVxObj* edited = EditedText(view);

    if (!IsClick(point, s.downPointClient)) {
        if (edited && s.selectMode != SelectMode::SheetLength) {
            // Only the edited text is affected.
            if (doc->GetActivePage()->m_objects.FindObj(edited) == nullptr)
                return;
            // Called before and again after the change, so both the old and the new area are
            // repainted.
            edited->Invalidate(view);
            if (s.selectMode == SelectMode::Move && (flags & MK_CONTROL)) {
                CVxObj* clone = edited->Clone();
                view->SendMessage(WM_COMMAND, VX_ID_TOOL_SELECT_UNLOCK, 0);
                if (clone) {
                    clone->MoveBy(offset.cx, offset.cy);
                    doc->AddObject(clone, TRUE, 0);
                    doc->UpdateLinkStates(&doc->GetActivePage()->m_objects, TRUE);
                    view->Select(clone, FALSE);
                }
            } else if (s.selectMode == SelectMode::Move) {
                // The record has to be made before the text moves, since it must hold the state to
                // return to.
                doc->RecordUndo(edited, VX_UNDO_TEXT, VX_ACTION_CHANGE_TEXT);
                edited->MoveBy(offset.cx, offset.cy);
            } else if (s.selectMode == SelectMode::Resize) {
                CPoint at = s.lastPoint;
                // Shift is read again at the release, so pressing it after the last mouse movement
                // still constrains the handle.
                if (flags & MK_SHIFT)
                    at = edited->ConstrainHandlePoint(s.dragHandle, at, view->m_nHandleMode, s.selectionRectAtPress);
                doc->RecordUndo(edited, VX_UNDO_TEXT, VX_ACTION_CHANGE_TEXT);
                edited->MoveHandleTo(s.dragHandle, at, view->m_nHandleMode);
            }
            edited->Invalidate(view);
            doc->SetModifiedFlag(TRUE);
            return;
        }
        // Sent here with the selection as it stands and once more after the switch, so the views
        // hear of it both before and after the change. The list travels as a cast pointer under
        // VX_HINT_LIST.
        doc->UpdateAllViews(nullptr, VX_HINT_LIST, reinterpret_cast<CObject*>(&view->m_selection));
        switch (s.selectMode) {
        case SelectMode::RubberBand: {
            CRect r(s.downPoint, s.lastPoint);
            r.NormalizeRect();
            // Shift and Ctrl both set the second argument; only Ctrl sets the third.
            view->SelectInRect(r, (flags & (MK_SHIFT | MK_CONTROL)) != 0, (flags & MK_CONTROL) != 0);
            break;
        }
        case SelectMode::Move: {
            // A drag that snapped back to its start changes nothing, so it leaves no undo step and
            // does not mark the document as modified.
            if (view->m_selection.IsEmpty() || (offset.cx == 0 && offset.cy == 0))
                break;
            // TRUE means the drop has done its own moving and undo records; shifting the selection
            // as well would displace what was just placed.
            if (DropOnTarget(view, flags, q, TRUE))
                break;
            // Ctrl leaves the originals and moves copies.
            if (flags & MK_CONTROL) {
                view->DuplicateSelection();
            } else {
                int code = VX_ACTION_MOVE;
                // The records share one code variable through its address and so form a single
                // step: one undo returns the whole selection.
                for (POSITION pos = view->m_selection.GetHeadPosition(); pos;)
                    doc->RecordUndoInPendingStep(static_cast<CVxObj*>(view->m_selection.GetNext(pos)), VX_UNDO_MOVED, &code);
            }
            for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
                auto* obj = static_cast<CVxObj*>(view->m_selection.GetNext(pos));
                if (!(obj->m_lock & VX_LOCK_MOVE))
                    obj->MoveBy(offset.cx, offset.cy);
            }
            doc->SetModifiedFlag(TRUE);
            break;
        }
        case SelectMode::Resize: {
            // One step is opened for the whole selection, and the records in the loop pass 0
            // instead of an action of their own.
            doc->AddUndoStep(VX_ACTION_SIZE);
            for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
                auto* obj = static_cast<CVxObj*>(view->m_selection.GetNext(pos));
                doc->RecordUndo(obj, VX_UNDO_CHANGED, 0);
                CPoint at = s.lastPoint;
                if (flags & MK_SHIFT)
                    at = obj->ConstrainHandlePoint(s.dragHandle, at, view->m_nHandleMode, s.selectionRectAtPress);
                obj->MoveHandleTo(s.dragHandle, at, view->m_nHandleMode);
            }
            doc->SetModifiedFlag(TRUE);
            break;
        }
        case SelectMode::SheetLength: {
            CRect r = GetSheetRectForLength(view, s.lastPoint);
            // The message carries the address of a local rectangle. That works because SendMessage
            // waits for the handler; a posted message would arrive after r is gone.
            view->SendMessage(VXM_SHEET_CHANGE, 1024, reinterpret_cast<LPARAM>(&r));
            break;
        }
        case SelectMode::CellObjectDrag:
            EndCellObjectDrag(view, flags, q);
            break;
        case SelectMode::CutLine: {
            CLayoutPage* page = doc->GetActivePage();
            // feedbackRect holds the clamped position from the last DrawFeedback, and the press
            // point goes along with it as the place where the drag began.
            page->m_cutlines.MoveFreeCut(s.feedbackRect.left, s.feedbackRect.top, s.downPoint.x, s.downPoint.y);
            view->Invalidate(FALSE);
            break;
        }
        default:
            break;
        }
        doc->UpdateAllViews(nullptr, VX_HINT_LIST, reinterpret_cast<CObject*>(&view->m_selection));
        return;
    }

    // A click.
    switch (s.selectMode) {
    case SelectMode::RubberBand:
        view->Select(nullptr, (flags & MK_SHIFT) != 0);
        break;
    case SelectMode::Move: {
        if (!s.dragObject)
            break;
        if (edited) {
            view->SendMessage(WM_COMMAND, VX_ID_TOOL_SELECT, 0);
            vx::ToolLocked() = FALSE;
            // The command has just switched tools, which may change the page's objects, so the
            // text is looked up again before it is selected.
            if (doc->GetActivePage()->m_objects.FindObj(edited))
                view->Select(edited, (flags & MK_SHIFT) != 0);
            break;
        }
        // Ctrl takes an object out of the selection only if it was selected before the press. One
        // added by this very press has a null dragObject and has already left the case.
        if (flags & MK_CONTROL) {
            if (CVxObj* top = TopmostAt(doc, q, nullptr))
                view->Deselect(top);
            break;
        }
        // Repeated clicks cycle through the stacked objects under the point.
        CVxObj* next = TopmostAt(doc, q, &view->m_selection);
        if (!next)
            next = TopmostAt(doc, q, nullptr);
        if (next)
            view->Select(next, (flags & MK_SHIFT) != 0);
        // A click on the selected table goes into its cells.
        CPoint at = q;
        // next equals dragObject only if it was selected before the press and the search came back
        // to it. The first click on a table thus selects it and a later one enters the cell.
        if (next && next == s.dragObject && view->m_selection.GetCount() == 1 &&
            next->QueryState(VxQuery::CellAtPoint, 0, &at)) {
            const int cell = next->HitTest(q, view, 2);
            if (vx::IsTableObject(next) && vx::CurrentTool() != VX_TOOL_TABLE)
                view->SendMessage(WM_COMMAND, VX_ID_TABLE_CELL_MODE, 0);
            // With handle mode 2 the next press asks for TableCell, so the object in the cell can
            // then be dragged out.
            view->m_nHandleMode = 2;
            s.dragHandle = cell;
            view->SetCellTarget(next, cell);
            next->Invalidate(view);
        }
        break;
    }
    case SelectMode::CellObjectDrag:
        if (s.dragObject) {
            // The cell is picked anew at the release point. Outside the cells the handle can be 0,
            // and that is passed on as the target too.
            s.dragHandle = s.dragObject->HitTest(q, view, 2);
            if (s.dragHandle)
                s.dragObject->Invalidate(view);
            view->SetCellTarget(s.dragObject, s.dragHandle);
        }
        break;
    default:
        break;
    }
}

// Takes the object out of its cell, puts it on the page at the dragged distance, and then tries it
// as a normal drop. The press must have left the table in dragObject and the cell in dragHandle;
// otherwise nothing happens.
void CSelectTool::EndCellObjectDrag(CVxView* view, UINT flags, CPoint point)
{
    VxToolState& s = State();
    CVxDoc* doc = view->GetVxDoc();
    auto* table = DYNAMIC_DOWNCAST(CTableObj, s.dragObject);
    // The object of the cell the press picked.
    int cell = s.dragHandle;
    if (!doc || !table || !table->QueryState(VxQuery::TableCell, 1, &cell))
        return;
    // Recorded before TakeCellObject, so that undo gets back the table with its cell still filled.
    doc->RecordUndo(table, VX_UNDO_CHANGED, VX_ACTION_UNGROUP);
    table->Invalidate(view);
    CVxObj* obj = table->TakeCellObject(cell);
    if (!obj)
        return;
    obj->MoveBy(s.lastPoint.x - s.downPoint.x, s.lastPoint.y - s.downPoint.y);
    // The object has left the table, so it must join the page before it can be selected or
    // dropped. DropOnTarget works on the selection, which has to hold just this object.
    doc->AddObject(obj, FALSE, 0);
    obj->Invalidate(view);
    view->Select(obj, FALSE);
    // It may land in another table's cell.
    DropOnTarget(view, flags, point, FALSE);
    table->Invalidate(view);
    doc->SetModifiedFlag(TRUE);
    view->m_nHandleMode = 1;
    view->SetCellTarget(nullptr, 0);
}

CTableObj* CSelectTool::FindCellDropTarget(CVxView* view, UINT flags, CPoint point)
{
    CVxDoc* doc = view->GetVxDoc();
    // Only a single object fits a cell. Holding Alt, read from the high bit of the key state,
    // turns cell dropping off so that an object can be laid over a table.
    if (!doc || (GetKeyState(VK_MENU) & 0x8000) || view->m_selection.GetCount() != 1)
        return nullptr;
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    for (POSITION pos = objs.GetTailPosition(); pos;) {
        auto* table = DYNAMIC_DOWNCAST(CTableObj, objs.GetPrevObj(pos));
        if (!table || view->IsSelected(table))
            continue;
        CRect r(table->m_rect);
        r.NormalizeRect();
        // The topmost unselected table at the point decides alone. If its cell is taken the search
        // ends, and a table underneath is not tried.
        if (r.PtInRect(point))
            return table->IsCellFreeAt(point, view) ? table : nullptr;
    }
    (void)flags;
    return nullptr;
}

// The topmost layout-style placeholder at the point (state query 23), not one of the selection.
static CVxObj* PlaceholderAt(CVxView* view, CPoint point)
{
    CVxObjList& objs = view->GetVxDoc()->GetActivePage()->m_objects;
    for (POSITION pos = objs.GetTailPosition(); pos;) {
        CVxObj* obj = objs.GetPrevObj(pos);
        // Selected objects are skipped, so a placeholder that is being dragged can't become its
        // own target.
        if (view->IsSelected(obj) || !obj->PlaceholderKind())
            continue;
        CRect r(obj->m_rect);
        r.NormalizeRect();
        r.InflateRect(1, 1);
        if (r.PtInRect(point) && obj->Intersects(CRect(point.x, point.y, point.x + 1, point.y + 1)))
            return obj;
    }
    return nullptr;
}

// Fills a placeholder with the dragged objects, or puts them in its place.
static BOOL DropOnPlaceholder(CVxView* view, UINT flags, CVxObj* target)
{
    CVxDoc* doc = view->GetVxDoc();
    // The work is done on separate lists, because Deselect below changes the view's selection
    // during the loop.
    CVxObjList selected, dragged;
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;)
        selected.AddTail(view->m_selection.GetNext(pos));
    CollectObjectsSortedByPosition(&selected, dragged, TRUE, target, FALSE);
    if (dragged.IsEmpty())
        return FALSE;
    // Every record of a placeholder drop goes into one move step.
    int code = VX_ACTION_MOVE;
    const BOOL copy = (flags & MK_CONTROL) != 0;
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, target)) {
        const CRect before(text->m_rect);
        BOOL merged = FALSE, refused = FALSE;
        for (POSITION pos = dragged.GetHeadPosition(); pos;) {
            CVxObj* obj = dragged.GetNextObj(pos);
            if (!target->IsKindOf(obj->GetRuntimeClass())) {
                refused = TRUE;
                break;
            }
            // Field-bound texts are passed over and stay as they are. If nothing else could be
            // merged, the function returns FALSE and they move like any other selection.
            if (obj->IsBoundToField())
                continue;
            // The target is recorded just once, ahead of the first insertion, so the record holds
            // its original text. A drop that merges nothing leaves no record.
            if (!merged)
                doc->RecordUndoInPendingStep(text, VX_UNDO_CHANGED, &code);
            text->InsertFromString(static_cast<CTextObj*>(obj), 2);
            merged = TRUE;
            if (!copy) {
                doc->RecordUndoInPendingStep(obj, VX_UNDO_REMOVED, &code);
                obj->Invalidate(view);
                view->Deselect(obj);
                doc->RemoveObject(obj, FALSE);
            }
        }
        if (!merged)
            return FALSE;
        // Inserting text may change the object's size, so the rectangle saved before the loop is
        // used to fit the result to the placeholder's area.
        text->FitToRect(before, 3, 0);
        text->Invalidate(view);
        doc->SetModifiedFlag(TRUE);
        // A refused object ends the drop; it and the rest then move as usual.
        if (refused)
            return FALSE;
        view->Select(text, FALSE);
        return TRUE;
    }
    const INT_PTR kind = target->QueryState(VxQuery::StyleKind);
    // Other kinds take no objects, and FALSE lets the caller carry out an ordinary move.
    if (kind != 85 && kind != 197)
        return FALSE;
    std::map<CVxObj*, RECT> placed;
    FitObjectsToRect(&dragged, target->m_rect, placed, target->QueryState(VxQuery::KeepsAspect) ? TRUE : FALSE, target);
    for (POSITION pos = dragged.GetHeadPosition(); pos;) {
        CVxObj* obj = dragged.GetNextObj(pos);
        // Only objects that FitObjectsToRect gave a rectangle are placed; the rest keep their
        // position.
        auto it = placed.find(obj);
        if (it == placed.end())
            continue;
        CVxObj* dest = obj;
        if (copy) {
            dest = obj->Clone();
            if (!dest)
                continue;
            dest->m_rect = it->second;
            doc->AddObject(dest, FALSE, obj);
            // A copy is recorded once it is in the document, whereas a moved original below is
            // recorded before its rectangle is replaced.
            doc->RecordUndoInPendingStep(dest, VX_UNDO_ADDED, &code);
        } else {
            doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
            obj->Invalidate(view);
            obj->m_rect = it->second;
        }
        dest->Invalidate(view);
    }
    doc->RecordUndoInPendingStep(target, VX_UNDO_REMOVED, &code);
    target->Invalidate(view);
    doc->RemoveObject(target, FALSE);
    doc->SetModifiedFlag(TRUE);
    return TRUE;
}

// Tries a placeholder first, then a free table cell. The placeholder's answer is final, even if a
// table lies at the same point. FALSE tells OnLButtonUp to go on with a plain move or copy.
BOOL CSelectTool::DropOnTarget(CVxView* view, UINT flags, CPoint point, BOOL withUndo)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return FALSE;
    if (CVxObj* target = PlaceholderAt(view, point))
        return DropOnPlaceholder(view, flags, target);
    CTableObj* table = FindCellDropTarget(view, flags, point);
    if (!table)
        return FALSE;
    auto* obj = static_cast<CVxObj*>(view->m_selection.GetHead());
    // With withUndo the drop gets its own move action. EndCellObjectDrag passes FALSE because it
    // has already made a record with an action for the same gesture.
    if (withUndo)
        doc->RecordUndo(table, VX_UNDO_CHANGED, VX_ACTION_MOVE);
    else
        doc->RecordUndo(table, VX_UNDO_CHANGED, 0);
    table->Invalidate(view);
    if (!table->DropObjectIntoCell(point, view, obj, TRUE))
        return FALSE;
    if (!(flags & MK_CONTROL)) {
        // The cell holds a copy; the removal record keeps the original.
        doc->RecordUndo(obj, VX_UNDO_REMOVED, 0);
        obj->Invalidate(view);
        doc->RemoveObject(obj, FALSE);
    }
    doc->UpdateLinkStates(&doc->GetActivePage()->m_objects, TRUE);
    // Replaces the selection, which after a move would otherwise still hold the object just taken
    // off the page.
    view->Select(table, FALSE);
    table->Invalidate(view);
    doc->SetModifiedFlag(TRUE);
    return TRUE;
}

void CSelectTool::OnLButtonDblClk(CVxView* view, UINT flags, CPoint point)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    const CPoint q = Unsnapped(view, point);
    CVxObj* obj = EditedText(view);
    if (!obj)
        obj = TopmostAt(doc, q, nullptr);
    if (obj && (flags & MK_SHIFT)) {
        view->Deselect(obj);
        return;
    }
    if (!obj) {
        // Empty places open their settings: the sheet end the page setup, a cut line its
        // settings, the paper the background, beside it the options.
        UINT command = 907;
        CRect sheet;
        doc->CalcSheetRect(&sheet, nullptr, TRUE);
        // The order matters: sheet ends and cut lines can lie on the paper, so the paper test
        // comes last or it would hide them.
        if (HitSheetEnd(view, point))
            command = ID_FILE_PAGE_SETUP;
        else if (HitCutLine(view, point, q))
            command = 709;
        else if (sheet.PtInRect(q))
            command = 904;
        // Posted, so this handler returns before the command runs. The high word 1 is the code
        // WM_COMMAND uses for accelerators.
        view->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(command), WORD(1))), 0);
        return;
    }
    // Only a hit inside plain text starts editing. A field-bound text, or one whose link status
    // has its lowest bit set, goes on to Activate instead.
    if (obj->IsKindOf(RUNTIME_CLASS(CTextObj)) && obj->HitTest(q, view, 2) == 10 && !obj->IsBoundToField() &&
        !(obj->m_linkStatus & 1)) {
        view->SendMessage(WM_COMMAND, VX_ID_TEXT_ENTRY, 0);
        vx::ToolLocked() = FALSE;
        if (CVxTool* tool = FindTool(VX_TOOL_TEXT))
            tool->OnLButtonDown(view, flags, point);
        doc->RecordUndo(obj, VX_UNDO_CHANGED, VX_ACTION_CHANGE_OBJECT);
        return;
    }
    // The record is taken before Activate because the object may change during that call. If it
    // reports no change, the step is discarded and undo gains no empty entry.
    doc->RecordUndo(obj, VX_UNDO_CHANGED, VX_ACTION_CHANGE_OBJECT);
    if (obj->Activate(view)) {
        doc->SetModifiedFlag(TRUE);
        obj->Invalidate(view);
    } else {
        doc->DiscardUndoSteps(VX_ACTION_CHANGE_OBJECT);
    }
}

void CSelectTool::OnProperties(CVxView* view, UINT command)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || view->m_selection.GetCount() != 1)
        return;
    auto* obj = static_cast<CVxObj*>(view->m_selection.GetHead());
    doc->RecordUndo(obj, VX_UNDO_CHANGED, VX_ACTION_CHANGE_OBJECT);
    // The qualified call for command 702 bypasses virtual dispatch and runs CVxObj's own
    // EditProperties, even if the object's class overrides it. Other commands use the override.
    const BOOL changed = command == 702 ? obj->CVxObj::EditProperties() : obj->EditProperties();
    if (changed) {
        doc->SetModifiedFlag(TRUE);
        obj->Invalidate(view);
    } else {
        doc->DiscardUndoSteps(VX_ACTION_CHANGE_OBJECT);
    }
}
