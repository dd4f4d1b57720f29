// The editing commands on the selection: align, space evenly, larger and smaller, drawing
// order, rotation and links. Each opens its undo step with the first object that really
// changes, so a command that changes nothing leaves no step.
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewselection.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using vx::viewcmd::NotifyFontBars;
using vx::viewcmd::SelectionOf;

// Reads the stored setting on each call, so a toggle takes effect with the next command or menu
// update. Nonzero makes the printable area the reference for aligning and spacing, zero the
// selection's own rectangle. Without an application object the answer is off.
BOOL AlignModeOn()
{
    CWinApp* app = AfxGetApp();
    return app && app->GetProfileInt(u"Layout Settings", u"AlignMode", 0) != 0;
}

CRect PrintArea(CVxDoc* doc)
{
    CRect area(0, 0, 0, 0);
    doc->CalcSheetRect(nullptr, &area, TRUE);
    return area;
}

// An object's rectangle can be mirrored, with left greater than right or top greater than bottom.
// Taking the smaller or larger edge finds the visual side whichever way it is stored.
LONG Lo(LONG a, LONG b) { return std::min(a, b); }
LONG Hi(LONG a, LONG b) { return std::max(a, b); }

} // namespace

// ---- align and space evenly ----------------------------------------------------------------

void CVxView::OnAlign(UINT command)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage() || m_selection.IsEmpty())
        return;
    // Commands from 3815 up always align to the paper and 3809 to 3814 always to the selection,
    // while the range from 3800 follows the stored mode. The offset within a range picks the edge:
    // 3811 gives kind 2, right edges within the selection, and 3817 gives the same kind against
    // the paper.
    int kind = 0;
    bool toPaper = false;
    if (command >= 3815) {
        kind = int(command - 3815);
        toPaper = true;
    } else if (command >= 3809) {
        kind = int(command - 3809);
    } else {
        kind = int(command - 3800);
        toPaper = AlignModeOn() != FALSE;
    }
    CRect ref;
    if (toPaper) {
        ref = PrintArea(doc);
    } else {
        GetSelectionRect(ref);
        ref.NormalizeRect();
    }
    const LONG cx = (ref.left + ref.right) / 2, cy = (ref.top + ref.bottom) / 2;
    // One variable serves every record call of the command, so it must stay outside the loop for
    // the objects to share a single step.
    int code = VX_ACTION_ALIGN;
    // Objects already in place are held back here, because recording them at once would open a
    // step even when nothing moves.
    std::vector<CVxObj*> unmoved;
    bool moved = false;
    for (CVxObj* obj : SelectionOf(this)) {
        const RECT& r = obj->m_rect;
        LONG dx = 0, dy = 0;
        // Kinds 0 to 2 set only dx (left, centre, right) and 3 to 5 only dy (top, middle, bottom),
        // so an object never shifts along the other axis.
        switch (kind) {
        case 0: dx = ref.left - Lo(r.left, r.right); break;
        case 1: dx = cx - (r.left + r.right) / 2; break;
        case 2: dx = ref.right - Hi(r.left, r.right); break;
        case 3: dy = ref.top - Lo(r.top, r.bottom); break;
        case 4: dy = cy - (r.top + r.bottom) / 2; break;
        default: dy = ref.bottom - Hi(r.top, r.bottom); break;
        }
        if (dx == 0 && dy == 0) {
            unmoved.push_back(obj);
            continue;
        }
        // The old state has to be recorded before MoveBy changes it. Invalidate runs on both sides
        // of the move so that the place left behind and the new place are both repainted.
        doc->RecordUndoInPendingStep(obj, VX_UNDO_MOVED, &code);
        obj->Invalidate(this);
        obj->MoveBy(int(dx), int(dy));
        obj->Invalidate(this);
        doc->SetModifiedFlag(TRUE);
        moved = true;
    }
    // Once one moved, the step holds every selected object.
    if (moved)
        for (CVxObj* obj : unmoved)
            doc->RecordUndoInPendingStep(obj, VX_UNDO_MOVED, &code);
}

void CVxView::OnUpdateAlign(CCmdUI* cmd)
{
    // Uses the same ID ranges as OnAlign. One object is enough against the paper, but aligning to
    // the selection needs two, since a single object is its own reference.
    const bool toPaper = cmd->m_nID >= 3815 || (cmd->m_nID <= 3805 && AlignModeOn());
    cmd->Enable(m_selection.GetCount() >= (toPaper ? 1 : 2) && !HasTableCellSelection());
}

void CVxView::OnToggleAlignMode()
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(u"Layout Settings", u"AlignMode", AlignModeOn() ? 0 : 1);
}

void CVxView::OnUpdateAlignMode(CCmdUI* cmd) { cmd->SetCheck(AlignModeOn() ? 1 : 0); }

void CVxView::OnDistribute(UINT command)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || m_selection.IsEmpty())
        return;
    // Command 3806 spaces from left to right; any other ID spaces from top to bottom.
    const bool horizontal = command == 3806;
    CRect ref;
    if (AlignModeOn()) {
        ref = PrintArea(doc);
    } else {
        GetSelectionRect(ref);
        ref.NormalizeRect();
    }
    std::vector<CVxObj*> objs = SelectionOf(this);
    // The gap below is divided by the count less one, so a single object must not get that far.
    if (objs.size() < 2)
        return;
    auto lead = [horizontal](const CVxObj* o) { return horizontal ? Lo(o->m_rect.left, o->m_rect.right) : Lo(o->m_rect.top, o->m_rect.bottom); };
    auto extent = [horizontal](const CVxObj* o) {
        return horizontal ? std::abs(o->m_rect.right - o->m_rect.left) : std::abs(o->m_rect.bottom - o->m_rect.top);
    };
    // Spacing follows position, not the order of selection. The stable sort keeps objects with
    // equal leading edges in their incoming order.
    std::stable_sort(objs.begin(), objs.end(), [&](const CVxObj* a, const CVxObj* b) { return lead(a) < lead(b); });
    LONG sum = 0;
    for (const CVxObj* o : objs)
        sum += extent(o);
    // Objects wider together than the reference overlap evenly (a negative gap).
    const LONG span = horizontal ? ref.Width() : ref.Height();
    // Widths 100, 200 and 300 in a span of 1000 give a gap of 200 and leading edges at 0, 300 and
    // 700 from the reference. The cast keeps the division signed: a span of 500 gives -50. The
    // division drops its remainder, so the last object can end a few units off the far edge.
    const LONG gap = (span - sum) / LONG(objs.size() - 1);
    LONG edge = horizontal ? ref.left : ref.top;
    int code = VX_ACTION_ALIGN;
    for (CVxObj* obj : objs) {
        const LONG d = edge - lead(obj);
        if (d != 0) {
            doc->RecordUndoInPendingStep(obj, VX_UNDO_MOVED, &code);
            obj->Invalidate(this);
            obj->MoveBy(horizontal ? int(d) : 0, horizontal ? 0 : int(d));
            obj->Invalidate(this);
            doc->SetModifiedFlag(TRUE);
        }
        // Advances for objects that did not move as well, because each position is counted from
        // the one before.
        edge += extent(obj) + gap;
    }
}

// Against the selection's own rectangle two objects normally sit at its ends already, so a third
// is needed to have something to space.
void CVxView::OnUpdateDistribute(CCmdUI* cmd) { cmd->Enable(m_selection.GetCount() >= (AlignModeOn() ? 2 : 3)); }

// ---- larger and smaller --------------------------------------------------------------------

void CVxView::OnSizeStep(UINT command)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return;
    const int step = command == 3830 ? 24 : -24;
    int code = VX_ACTION_SIZE;
    for (CVxObj* obj : SelectionOf(this)) {
        const CRect r(obj->m_rect);
        // The far edges move away from (toward) the near ones, never across them.
        auto stepEdge = [step](LONG nearEdge, LONG farEdge) {
            // Shrinking stops at the near edge: near 100, far 110 and a step of -24 give 100, not
            // 86. The second branch does the same for a mirrored rectangle, where the far edge is
            // the smaller one.
            if (farEdge >= nearEdge)
                return std::max(nearEdge, farEdge + step);
            return std::min(nearEdge, farEdge - step);
        };
        const LONG w = std::abs(r.right - r.left), h = std::abs(r.bottom - r.top);
        LONG nw = std::abs(stepEdge(r.left, r.right) - r.left), nh = std::abs(stepEdge(r.top, r.bottom) - r.top);
        // The object's aspect ratio, anchored at its first corner: the largest rectangle inside
        // when growing, the smallest covering one when shrinking.
        if (w > 0 && h > 0) {
            // Cross products compare the two scale factors without fractions, in 64 bits so large
            // sides do not overflow. A 200 by 100 object first grows to 224 by 124; 22400 is less
            // than 24800, so the height becomes 112. Shrinking gives 176 by 76, and the height is
            // raised to 88.
            const int64_t byWidth = int64_t(nw) * h, byHeight = int64_t(nh) * w;
            if ((step > 0) == (byWidth < byHeight))
                nh = LONG(byWidth / w);
            else
                nw = LONG(byHeight / h);
        }
        // An object that would have a side above 28800 is left as it is, while the rest of the
        // selection still grows.
        if (step > 0 && !(nw < 28801 && nh < 28801))
            continue;
        // The limit is on the sum of both sides: a result of 40 by 20 is refused, one of 41 by 20
        // accepted.
        if (step < 0 && !(nw + nh > 60))
            continue;
        // Rebuilds the rectangle from the fixed first corner and keeps its orientation, so a
        // mirrored object stays mirrored.
        CRect next(r.left, r.top, r.right >= r.left ? r.left + nw : r.left - nw, r.bottom >= r.top ? r.top + nh : r.top - nh);
        if (next == r)
            continue;
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        obj->Invalidate(this);
        obj->FitToRect(next, 5, 0);
        obj->Invalidate(this);
        doc->SetModifiedFlag(TRUE);
    }
    NotifyFontBars(this);
}

void CVxView::OnUpdateSizeStep(CCmdUI* cmd) { cmd->Enable(!m_selection.IsEmpty() && !HasTableCellSelection()); }

// ---- drawing order -------------------------------------------------------------------------

void CVxView::OnSendToBackOrFront(UINT command)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage() || m_selection.IsEmpty())
        return;
    CVxObjList& page = doc->GetActivePage()->m_objects;
    if (page.IsEmpty())
        return;
    // The objects are reinserted in the order of this list, so sorting first keeps their stacking
    // relative to one another.
    SortSelectionByZOrder();
    CVxObjList moving;
    moving.AddTail(&m_selection);
    doc->AddUndoStep(VX_ACTION_ORDER);
    doc->DetachObjects(&moving);
    // The page's head and tail are read only after the detach, so the reference is an object that
    // stayed on the page. It is null when every object was selected.
    if (command == 2354)
        doc->InsertObjectsBefore(&moving, page.IsEmpty() ? nullptr : static_cast<CVxObj*>(page.GetHead()), VX_UNDO_REINSERTED);
    else
        doc->InsertObjectsAfter(&moving, page.IsEmpty() ? nullptr : static_cast<CVxObj*>(page.GetTail()), VX_UNDO_REINSERTED);
    doc->SetModifiedFlag(TRUE);
    InvalidateSelection();
}

namespace {

// One step along the page from the first (backward) or last (forward) selected object to the
// nearest object that is not selected.
void StepOrder(CVxView* view, bool forward)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage() || view->m_selection.IsEmpty())
        return;
    CVxObjList& page = doc->GetActivePage()->m_objects;
    // Takes the ends of the selection list as its lowest and highest objects, which presumes the
    // list is in page order.
    CVxObj* from = static_cast<CVxObj*>(forward ? view->m_selection.GetTail() : view->m_selection.GetHead());
    POSITION pos = page.FindObj(from);
    if (!pos)
        return;
    CVxObj* ref = nullptr;
    // This first call only steps past the starting object itself; the loop then begins with its
    // neighbour.
    if (forward)
        page.GetNext(pos);
    else
        page.GetPrev(pos);
    // On a page A B C D with B and C selected, forward starts at C and finds D, giving A D B C;
    // backward starts at B and finds A, giving B C A D. The reference is never a selected object,
    // so it is still on the page after the detach below.
    while (pos) {
        CVxObj* obj = forward ? page.GetNextObj(pos) : page.GetPrevObj(pos);
        if (!view->IsSelected(obj)) {
            ref = obj;
            break;
        }
    }
    CVxObjList moving;
    moving.AddTail(&view->m_selection);
    doc->AddUndoStep(VX_ACTION_ORDER);
    doc->DetachObjects(&moving);
    // With no reference the objects go to the bottom (backward) or the top (forward).
    if (forward)
        doc->InsertObjectsAfter(&moving, ref ? ref : (page.IsEmpty() ? nullptr : static_cast<CVxObj*>(page.GetTail())), VX_UNDO_REINSERTED);
    else
        doc->InsertObjectsBefore(&moving, ref ? ref : (page.IsEmpty() ? nullptr : static_cast<CVxObj*>(page.GetHead())), VX_UNDO_REINSERTED);
    doc->SetModifiedFlag(TRUE);
    view->InvalidateSelection();
}

// Enabled when the page has objects, something but not everything is selected and the end
// object of the selection is not already at that end of the page.
BOOL CanStepOrder(CVxView* view, bool forward)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage() || view->m_selection.IsEmpty())
        return FALSE;
    CVxObjList& page = doc->GetActivePage()->m_objects;
    // With everything selected there is no other object to step past.
    if (page.IsEmpty() || view->m_selection.GetCount() >= page.GetCount())
        return FALSE;
    CObject* end = forward ? view->m_selection.GetTail() : view->m_selection.GetHead();
    return end != (forward ? page.GetTail() : page.GetHead());
}

} // namespace

void CVxView::OnSendBackward() { StepOrder(this, false); }
void CVxView::OnBringForward() { StepOrder(this, true); }
void CVxView::OnUpdateBackward(CCmdUI* cmd) { cmd->Enable(CanStepOrder(this, false)); }
void CVxView::OnUpdateForward(CCmdUI* cmd) { cmd->Enable(CanStepOrder(this, true)); }

// ---- rotation ------------------------------------------------------------------------------

namespace {

// The IDs do not run in the order of the angles, so they are mapped one by one; an ID not listed
// means upright.
int AngleOfCommand(UINT command)
{
    switch (command) {
    case 2361: return 90;
    case 2359: return 180;
    case 2360: return 270;
    default: return 0;
    }
}

// The callback turns an object's present angle into the wanted one. Objects without the rotate
// style or already at that angle are skipped before anything is recorded, so they cannot open an
// undo step.
void RotateSelection(CVxView* view, const std::function<int(int)>& next)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc)
        return;
    int code = VX_ACTION_ROTATE;
    for (CVxObj* obj : SelectionOf(view)) {
        if (!obj->HasStyle(VX_STYLE_ROTATE))
            continue;
        const int angle = next(obj->m_angle);
        if (angle == obj->m_angle)
            continue;
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        obj->Invalidate(view);
        obj->SetAngle(angle);
        obj->Invalidate(view);
        doc->SetModifiedFlag(TRUE);
    }
}

} // namespace

BOOL CVxView::CanRotateSelection()
{
    if (HasTableCellSelection())
        return FALSE;
    // One rotatable object is enough, since RotateSelection passes over the others.
    for (CVxObj* obj : SelectionOf(this))
        if (obj->HasStyle(VX_STYLE_ROTATE))
            return TRUE;
    return FALSE;
}

void CVxView::OnRotateTo(UINT command)
{
    const int angle = AngleOfCommand(command);
    RotateSelection(this, [angle](int) { return angle; });
}

void CVxView::OnRotateBy90(UINT command)
{
    // A quarter turn back is added as 270 so that the remainder does not go negative: 0 becomes
    // 270, and 270 becomes 180.
    const int by = command == 2357 ? 270 : 90;
    RotateSelection(this, [by](int a) { return (a + by) % 360; });
}

void CVxView::OnUpdateRotateTo(CCmdUI* cmd)
{
    const BOOL can = CanRotateSelection();
    cmd->Enable(can);
    // Here -1 means no object seen yet. The command is ticked only when all selected objects share
    // its angle, including those that cannot rotate.
    int common = -1;
    bool mixed = false;
    for (CVxObj* obj : SelectionOf(this)) {
        if (common < 0)
            common = obj->m_angle;
        else if (common != obj->m_angle)
            mixed = true;
    }
    cmd->SetCheck(!mixed && common >= 0 && AngleOfCommand(cmd->m_nID) == common ? 1 : 0);
}

void CVxView::OnUpdateRotateBy90(CCmdUI* cmd) { cmd->Enable(CanRotateSelection()); }

// ---- links ---------------------------------------------------------------------------------

void CVxView::OnLinkObjects()
{
    CVxDoc* doc = GetVxDoc();
    std::vector<CVxObj*> objs = SelectionOf(this);
    if (!doc || objs.size() < 2)
        return;
    int code = VX_ACTION_CHANGE_OBJECT;
    CVxObj* master = nullptr;
    int linked = 0;
    for (CVxObj* obj : objs) {
        if (!obj->QueryState(VxQuery::CanBeLinkParent))
            continue;
        // The first object that qualifies becomes the master and gets a free link ID, which the
        // later ones copy. It is recorded before the ID is assigned, so undo can bring back its
        // earlier state.
        if (!master) {
            master = obj;
            doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
            doc->AssignFreeLinkId(obj);
            continue;
        }
        // Tested only after a master is chosen: an object bound to a field may lead a link but not
        // join one as a child.
        if (obj->IsBoundToField())
            continue;
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        obj->m_linkStatus |= VX_LINK_CHILD;
        obj->m_templateMerge = 0;
        obj->m_linkId = master->m_linkId;
        ++linked;
    }
    if (!master)
        return;
    if (!linked) {
        // Nothing joined the master: no link and no step remain.
        master->ClearLink();
        doc->DiscardUndoSteps(VX_ACTION_CHANGE_OBJECT);
        return;
    }
    // Waits until the loop is over, when every child already carries the master's link ID.
    doc->PropagateLinkedText(master);
    master->Invalidate(this);
    doc->SetModifiedFlag(TRUE);
}

void CVxView::OnUpdateLinkObjects(CCmdUI* cmd)
{
    std::vector<CVxObj*> objs = SelectionOf(this);
    bool ok = objs.size() >= 2;
    // Stricter than the command itself, which skips unsuitable objects: here each one must be
    // unlinked and able to be a link parent, and only the first may be bound to a field.
    for (std::size_t i = 0; ok && i < objs.size(); ++i)
        ok = objs[i]->LinkStatus() <= 0 && objs[i]->QueryState(VxQuery::CanBeLinkParent) &&
             (i == 0 || !objs[i]->IsBoundToField());
    cmd->Enable(ok);
}

void CVxView::OnUnlinkObjects()
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return;
    int code = VX_ACTION_CHANGE_OBJECT;
    bool changed = false;
    for (CVxObj* obj : SelectionOf(this)) {
        // Only children are released here; a selected master is not changed by this loop.
        if (!(obj->m_linkStatus & VX_LINK_CHILD))
            continue;
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        obj->ClearLink();
        obj->Invalidate(this);
        changed = true;
    }
    if (changed)
        doc->SetModifiedFlag(TRUE);
    // Covers the whole page and not just the selection, because the other objects of a dropped
    // link may be unselected.
    if (doc->GetActivePage())
        doc->UpdateLinkStates(&doc->GetActivePage()->m_objects, TRUE);
}

void CVxView::OnUpdateUnlinkObjects(CCmdUI* cmd)
{
    // At least one object must be linked and every one able to be a link parent. An empty
    // selection leaves the first flag false, so the command is disabled.
    bool some = false, all = true;
    for (CVxObj* obj : SelectionOf(this)) {
        some = some || obj->LinkStatus() > 0;
        all = all && obj->QueryState(VxQuery::CanBeLinkParent);
    }
    cmd->Enable(some && all);
}
