// The view's commands that make or remake objects from the selection: grouping, filling the
// print area, the kinds' defaults, linked copies and the insert commands.
#include "vx/barcode/bcdobj.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/calendarobj.h"
#include "vx/objects/capture.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/gallery.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/document/cutline.h"
#include "vx/view/tool.h"
#include "vx/view/viewhandlers.h"
#include "vx/view/vxview.h"

#include "viewselection.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Step codes handed to AddUndoStep and RecordUndoInPendingStep. kUndoSize serves both OnFitToArea
// and the mapping of objects into a pattern frame, since both resize objects that exist already.
constexpr int kUndoGroup = 409;
constexpr int kUndoUngroup = 414;
constexpr int kUndoSize = 413;
constexpr int kUndoChangeObject = 404;

using vx::viewcmd::NotifyFontBars;

// One coordinate mapped from [from0, from1] onto [to0, to1]; a source of no extent maps to
// the target's middle.
LONG MapCoordinate(LONG v, LONG from0, LONG from1, LONG to0, LONG to1)
{
    // Without this exit the division below would be by zero. A line of no width, mapped onto 100
    // to 300, lands at 200.
    if (from1 == from0)
        return LONG((int64_t(to0) + to1) / 2);
    // The product is taken in 64 bits because two LONG extents can overflow 32. For example 30 in
    // 10..50 mapped onto 100..300 gives 100 + 20 * 200 / 40 = 200. The division drops fractions.
    return LONG(to0 + (int64_t(v) - from0) * (int64_t(to1) - to0) / (int64_t(from1) - from0));
}

// A rectangle mapped linearly from one rectangle into another, keeping its orientation.
CRect MapRect(const RECT& r, const CRect& from, const CRect& to)
{
    // Each edge is mapped on its own and the result is not normalized, so a rectangle stored with
    // left greater than right stays that way round when both frames are normalized.
    return CRect(MapCoordinate(r.left, from.left, from.right, to.left, to.right),
                 MapCoordinate(r.top, from.top, from.bottom, to.top, to.bottom),
                 MapCoordinate(r.right, from.left, from.right, to.left, to.right),
                 MapCoordinate(r.bottom, from.top, from.bottom, to.top, to.bottom));
}

// A text fits itself into the mapped rectangle; other objects take it as it is.
void TakeMappedRect(CVxView* view, CVxObj* obj, const CRect& mapped)
{
    // Invalidated before and after the change, so that both the old place and the new one are
    // repainted.
    obj->Invalidate(view);
    if (obj->IsKindOf(RUNTIME_CLASS(CTextObj)))
        obj->FitToRect(mapped, 4, 0);
    else
        obj->SetRect(mapped);
    obj->Invalidate(view);
    if (CVxDoc* doc = view->GetVxDoc())
        doc->SetModifiedFlag(TRUE);
}

// The step the next records go into. Records of a group's member list go there directly: the
// manager's own recording takes a grouped object for its whole group.
CUndoList* CurrentUndoStep(CVxDoc* doc)
{
    // Takes the newest step, so callers open theirs with AddUndoStep first. The result is null
    // without a manager or without steps, and callers then skip their records.
    CUndoManager* undo = GetActiveUndoManager(doc);
    return undo && undo->GetStepCount() > 0 ? undo->GetStep(undo->GetStepCount() - 1) : nullptr;
}

} // namespace

// ---- groups ----------------------------------------------------------------------------------

void CVxView::OnGroup()
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page || m_selection.GetCount() < 2)
        return;
    // The sort comes before the copy, so that the members enter the group in drawing order and the
    // list's tail can mark the group's place on the page.
    SortSelectionByZOrder();
    CVxObjList members;
    for (CVxObj* obj : vx::viewcmd::SelectionOf(this))
        members.AddTail(obj);
    CVxObj* top = members.GetObjAt(members.GetTailPosition());
    auto* group = new CGrpObj;
    doc->AddUndoStep(kUndoGroup);
    // The group is inserted while the marking object is still in the page's list; after
    // DetachObjects there would be nothing to place it by. FALSE keeps the insertion in the step
    // just opened.
    doc->AddObject(group, FALSE, top);
    doc->DetachObjects(&members);
    CUndoList* step = CurrentUndoStep(doc);
    for (POSITION pos = members.GetHeadPosition(); pos;) {
        CVxObj* obj = members.GetNextObj(pos);
        obj->Invalidate(this);
        group->AddMember(obj);
        // The insertion is recorded after AddMember, when the object already has its position in
        // the group's list. OnUngroup keeps the same order for its insertions.
        if (step)
            step->AddRecord(&group->m_objects, obj, VX_UNDO_REINSERTED);
    }
    Select(group, FALSE);
    group->Invalidate(this);
    doc->SetModifiedFlag(TRUE);
}

// Dissolves each selected group into the page's list, in one undo step for all of them. The former
// members end up selected in place of the groups.
void CVxView::OnUngroup()
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return;
    // The groups are gathered first because the selection is cleared and then refilled with
    // members while they are being dissolved.
    std::vector<CGrpObj*> groups;
    for (CVxObj* obj : vx::viewcmd::SelectionOf(this))
        if (auto* group = DYNAMIC_DOWNCAST(CGrpObj, obj))
            groups.push_back(group);
    if (groups.empty())
        return;
    doc->AddUndoStep(kUndoUngroup);
    CUndoList* step = CurrentUndoStep(doc);
    CVxObjList& list = page->m_objects;
    Select(nullptr, FALSE);
    for (CGrpObj* group : groups) {
        // A group that is not directly in the page's list has no place there to put its members,
        // so it is skipped.
        if (!list.FindObj(group))
            continue;
        group->Invalidate(this);
        // Taking the head each time and inserting it before the group keeps the drawing order.
        // With X, G, Y on the page and A, B in G, the list becomes X, A, G, Y, then X, A, B, G, Y,
        // and finally X, A, B, Y.
        while (!group->m_objects.IsEmpty()) {
            CVxObj* member = group->m_objects.GetObjAt(group->m_objects.GetHeadPosition());
            // A detachment is recorded before the member leaves the list, while its position there
            // can still be found; the insertion into the page is recorded after it has happened.
            if (step)
                step->AddRecord(&group->m_objects, member, VX_UNDO_DETACHED);
            group->m_objects.RemoveHead();
            // Cleared before the member joins the page, so that it no longer refers to a group
            // that is about to be removed.
            member->m_parentGroup = nullptr;
            list.InsertBefore(list.FindObj(group), member);
            if (step)
                step->AddRecord(&list, member, VX_UNDO_REINSERTED);
            Select(member, TRUE);
            member->Invalidate(this);
        }
        // The group goes last because it marks the insertion point for its members. It is empty by
        // now, so the records above are what bring the members back on undo.
        doc->RecordUndo(group, VX_UNDO_REMOVED, 0);
        doc->RemoveObject(group, FALSE);
    }
    doc->SetModifiedFlag(TRUE);
    NotifySelectionChangedToBars();
}

void CVxView::OnUpdateGroup(CCmdUI* cmd) { cmd->Enable(m_selection.GetCount() >= 2 && !HasTableCellSelection()); }

void CVxView::OnUpdateUngroup(CCmdUI* cmd)
{
    // One group anywhere in the selection is enough, as OnUngroup passes over the other objects.
    bool any = false;
    for (CVxObj* obj : vx::viewcmd::SelectionOf(this))
        any = any || obj->IsKindOf(RUNTIME_CLASS(CGrpObj));
    cmd->Enable(any);
}

// ---- filling the print area ------------------------------------------------------------------

CRect CVxView::GetPieceRectForSelection(const RECT& fallback, CPoint centre)
{
    // Finds the piece between cuts that holds the given centre, by taking the first one whose far
    // edge reaches it. With pieces ending at 100, 200 and 300, a centre of 150 gives the second
    // and 100 still gives the first. A centre of 350 lies past them all and gives the last. The
    // fallback is returned when there is no page.
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return CRect(fallback);
    CCutline& cuts = page->m_cutlines;
    // The loop runs to count inclusive because n cuts leave n + 1 pieces.
    const int count = cuts.GetCutCount(FALSE);
    // The pieces follow each other along the tape.
    const bool down = page->m_sheet.m_orientation != 0;
    CRect piece(fallback);
    for (int i = 0; i <= count; ++i) {
        piece = cuts.GetLabelRect(i, FALSE);
        piece.NormalizeRect();
        if ((down ? piece.bottom : piece.right) >= (down ? centre.y : centre.x))
            break;
    }
    return piece;
}

void CVxView::OnFitToArea(UINT command)
{
    // Works out a target rectangle from the sheet, narrows it for round media or cut pieces, and
    // maps the selected objects from their common bounds into it. Command 3833 keeps the
    // proportions of those bounds; the others stretch them to the target.
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    RECT bounds;
    if (!page || m_selection.IsEmpty() || !GetSelectionRect(bounds))
        return;
    const CRect source(bounds);
    CRect target;
    if (!doc->CalcSheetRect(nullptr, &target, command == 3832)) {
        // When the sheet calculation reports failure, the rectangle it left is widened to a square
        // on its longer side, from the same top left corner: 300 by 120 becomes 300 by 300.
        // Normalizing first keeps width and height from being negative.
        target.NormalizeRect();
        const int side = std::max(target.Width(), target.Height());
        target.right = target.left + side;
        target.bottom = target.top + side;
    }
    target.NormalizeRect();
    const CLayoutSheet& sheet = page->m_sheet;
    if ((sheet.m_options & 0x200) || (sheet.GetMediaFlags() & 0x1000)) {
        // The square inside a round print area.
        const LONG cx = (target.left + target.right) / 2, cy = (target.top + target.bottom) / 2;
        // The factor is half of one over the square root of two. A circle 1000 wide gives 353 on
        // each side of the centre, a square of 706 whose diagonal of about 998 stays inside the
        // circle.
        const LONG hx = LONG(0.35355339 * target.Width()), hy = LONG(0.35355339 * target.Height());
        target = CRect(cx - hx, cy - hy, cx + hx, cy + hy);
    } else if (page->m_cutlines.HasCutLines()) {
        // Cut pieces count only when the area is not round. The centre of the whole selection
        // picks one piece for all of its objects.
        target = GetPieceRectForSelection(target, source.CenterPoint());
    }
    if (command == 3833 && source.Width() > 0 && source.Height() > 0) {
        // The selection's proportions inside the target, kept inside it.
        CRect fitted = target;
        // The two proportions are compared by cross products, which avoids rounding. A 200 by 100
        // selection in a 300 by 300 target gives 60000 > 30000, so the width is filled and the
        // height becomes 300 * 100 / 200 = 150.
        if (int64_t(source.Width()) * target.Height() > int64_t(target.Width()) * source.Height())
            fitted.bottom = fitted.top + LONG(int64_t(target.Width()) * source.Height() / source.Width());
        else
            fitted.right = fitted.left + LONG(int64_t(target.Height()) * source.Width() / source.Height());
        if (fitted.right > target.right)
            fitted.OffsetRect(target.right - fitted.right, 0);
        if (fitted.bottom > target.bottom)
            fitted.OffsetRect(0, target.bottom - fitted.bottom);
        target = fitted;
    }
    // A selection that already fills the target leaves no undo step and does not mark the document
    // as modified.
    if (target == source)
        return;
    // The one variable is passed by address for every object of the loop, so that their records
    // share a step and a single undo restores them all.
    int code = kUndoSize;
    for (CVxObj* obj : vx::viewcmd::SelectionOf(this)) {
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        // All objects are mapped with the same source and target, not each from its own rectangle,
        // so their positions relative to each other are kept. The undo record has to come first,
        // while the object still has its old rectangle.
        TakeMappedRect(this, obj, MapRect(obj->m_rect, source, target));
    }
    NotifyFontBars(this);
}

// ---- defaults and linked copies ----------------------------------------------------------------

void CVxView::OnSetObjectDefault()
{
    if (m_selection.IsEmpty())
        return;
    // The first selected object supplies the style. The bars are refreshed only after a successful
    // save, because otherwise nothing in the panel's defaults has changed.
    CVxObj* obj = static_cast<CVxObj*>(m_selection.GetHead());
    CVxPanel* panel = obj->GetPanel();
    if (!panel || !obj->SaveStyleToPanel(UINT(-1), 0, panel))
        return;
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->RefreshPropertyBars();
}

void CVxView::OnUpdateSetObjectDefault(CCmdUI* cmd)
{
    // No OLE objects exist here, so exactly one selected object is enough.
    cmd->Enable(m_selection.GetCount() == 1);
}

// Makes a text (6050), an arranged object (6051) or a barcode that shares the selected object's
// link id and text. A source of the wanted kind is cloned, so the copy keeps its look; otherwise a
// fresh object of that kind is created.
void CVxView::OnInsertLinkedObject(UINT command)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || m_selection.GetCount() != 1)
        return;
    CVxObj* source = static_cast<CVxObj*>(m_selection.GetHead());
    const CRuntimeClass* kind = command == 6050   ? RUNTIME_CLASS(CTextObj)
                                : command == 6051 ? RUNTIME_CLASS(CArrangeObj)
                                                  : RUNTIME_CLASS(CBcdObj);
    RECT rect{};
    // The linked commands borrow the insertion rectangle of the plain insert command for the same
    // kind of object.
    GetInsertRect(rect, command == 6050 ? 6012 : command == 6051 ? 6000 : 6001);
    CVxObj* made = nullptr;
    if (source->IsKindOf(kind)) {
        made = source->Clone();
        if (!made)
            return;
        // The clone's field is passed to the document's merge, and the value returned replaces the
        // one copied from the source.
        if (made->m_mergeField)
            if (CDBMerge* merge = doc->GetMergeBinding())
                made->m_mergeField = merge->AddMergeField(made->m_mergeField);
        // A lock on the source must not carry over to the copy.
        made->m_lock = 0;
        made->m_templateMerge = 0;
        CRect r(made->m_rect);
        // The rectangle may be stored the wrong way round, so the smaller coordinate is its real
        // corner. With left 80 and right 20, the move is measured from 20. The clone keeps its own
        // size.
        made->MoveBy(rect.left - std::min(r.left, r.right), rect.top - std::min(r.top, r.bottom));
    } else if (command == 6050) {
        auto* text = new CTextObj(rect);
        text->InitForInsert(doc, 6012, FALSE);
        made = text;
    } else if (command == 6051) {
        made = new CArrangeObj(rect);
    } else {
        made = new CBcdObj(rect);
    }
    // This runs for a clone as well as for a new object, so a merge field taken over above is
    // dropped again for this kind.
    if (command == 6051)
        made->SetMergeField(nullptr, 0);
    doc->AddUndoStep(kUndoChangeObject);
    // The source is recorded too, and before the next lines, because it may receive a link id
    // here. Undo must return it to its unlinked state along with removing the copy.
    doc->RecordUndo(source, VX_UNDO_CHANGED, 0);
    // A source that is a parent already keeps its id; a new one would cut it off from the children
    // that carry the old one.
    if (!(source->LinkStatus() & VX_LINK_PARENT))
        doc->AssignFreeLinkId(source);
    made->m_linkId = source->m_linkId;
    made->m_linkStatus |= VX_LINK_CHILD;
    CString text;
    source->GetText(text);
    made->SetLinkedText(text, source->m_linkId);
    // FALSE puts the new object into the step opened above, together with the change of the
    // source.
    doc->AddObject(made, FALSE, 0);
    FitObjectInPage(made, nullptr);
    Select(made, FALSE);
    made->Invalidate(this);
    doc->SetModifiedFlag(TRUE);
}

void CVxView::OnUpdateInsertLinkedObject(CCmdUI* cmd)
{
    bool ok = m_selection.GetCount() == 1;
    if (ok) {
        CVxObj* obj = static_cast<CVxObj*>(m_selection.GetHead());
        // An object that is itself a linked child cannot become a parent, so links do not form
        // chains.
        ok = obj->QueryState(VxQuery::CanBeLinkParent) && !(obj->LinkStatus() & VX_LINK_CHILD);
    }
    // The linked barcode needs the same media flag as the plain barcode command in
    // OnUpdateInsertCommand.
    if (ok && cmd->m_nID == 6052) {
        CVxDoc* doc = GetVxDoc();
        CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
        ok = page && (page->m_sheet.GetMediaFlags() & 0x1);
    }
    cmd->Enable(ok);
}

// ---- inserting object kinds --------------------------------------------------------------------

namespace {

// These kinds skip the properties dialog. Command 6014 also makes a CTextObj but is not among
// them, so its dialog does appear.
bool IsTextCommand(UINT command) { return command == 6012 || command == 6016 || command == 6017; }

// Clip art, shapes, montage, composed picture and symbol: the gallery sheet makes them.
bool IsGalleryCommand(UINT command)
{
    switch (command) {
    case 6002: case 6006: case 6009: case 6010: case 6011:
        return true;
    default:
        return false;
    }
}

// Command 6015 is listed although MakeObjectOfKind has no case for it: InsertObjectOfKind passes
// it to the screen capture before any object is made.
bool IsMadeHere(UINT command)
{
    switch (command) {
    case 6000: case 6001: case 6003: case 6004: case 6007: case 6008: case 6012: case 6013: case 6015: case 6016:
    case 6017:
        return true;
    default:
        return IsGalleryCommand(command);
    }
}

// The object of a gallery command, as the sheet made it; null when it was left without one.
CVxObj* MakeObjectInGallery(UINT command, const RECT& rect)
{
    CImageGallery gallery;
    CVxObj* made = nullptr;
    if (gallery.EditObject(command, rect, &made) != IDOK)
        return nullptr;
    return made;
}

// The object of an insert command; null for a kind that is not made here.
CVxObj* MakeObjectOfKind(UINT command, const RECT& rect)
{
    switch (command) {
    case 6000: return new CArrangeObj(rect);
    case 6001: return new CBcdObj(rect);
    case 6003: return new CCalendarObj(rect);
    case 6004: return new CDateTimeObj(rect);
    case 6007: return new CFrameObj(rect);
    case 6008: return new CBitmapObj(rect);
    case 6012:
    case 6014:
    case 6016:
    case 6017: return new CTextObj(rect);
    case 6013: return new CTableObj(rect);
    default: return nullptr;
    }
}

// The screen capture's area goes in as a paste of its picture, at no point.
BOOL InsertScreenCapture(CVxView* view)
{
    CCaptWnd capture(AfxGetMainWnd());
    // A capture that is abandoned or yields no data returns FALSE before the document is touched.
    if (!capture.DoCapture())
        return FALSE;
    COleDataSource source;
    UINT format = 0;
    if (!capture.GetResultData(&source, &format))
        return FALSE;
    COleDataObject data;
    data.Attach(&source);
    const BOOL done = view->DropDataObject(data, format, 0);
    data.Release();
    return done;
}

// What lies under a new pattern frame's border moves into its hole: every object of the page
// that meets the frame and is not inside the hole already is mapped linearly from the frame's
// rectangle into the hole, in one step 413. TRUE when anything moved.
BOOL MapObjectsIntoFrame(CVxView* view, CFrameObj* frame)
{
    CVxDoc* doc = view->GetVxDoc();
    RECT inner{};
    if (!doc || !frame || !frame->GetHole(inner))
        return FALSE;
    const CRect hole(inner);
    // An empty hole would squeeze every mapped object down to no width or height.
    if (hole.IsRectEmpty())
        return FALSE;
    CRect outer(frame->m_rect);
    outer.NormalizeRect();
    std::vector<CVxObj*> under;
    // The caller adds the frame to the document only after this call. Were it in the list already,
    // it would meet its own rectangle and be mapped into its own hole.
    CVxObjList* list = doc->GetObjectList();
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        CRect r(obj->m_rect);
        r.NormalizeRect();
        // Touching the hole's edge still counts as inside, so an object that fits exactly is left
        // alone.
        const bool inside = r.left >= hole.left && r.top >= hole.top && r.right <= hole.right && r.bottom <= hole.bottom;
        if (!inside && obj->Intersects(outer))
            under.push_back(obj);
    }
    int code = kUndoSize;
    for (CVxObj* obj : under) {
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        // With a frame of 0..1000 and a hole of 100..900, an object from 0 to 500 becomes 100 to
        // 500. A part reaching beyond the frame is mapped by the same line, so 1200 becomes 1060
        // and still lies outside the hole.
        TakeMappedRect(view, obj, MapRect(obj->m_rect, outer, hole));
    }
    return under.empty() ? FALSE : TRUE;
}

} // namespace

// Makes one object and puts it either into the current table cell or onto the page. Until then
// this method holds the object, so every exit before that point must call Delete on it. Nothing
// has been recorded for undo by then either, so a cancelled dialog leaves no step. TRUE also
// covers content taken by a text being edited, where no object is made.
BOOL CVxView::InsertObjectOfKind(UINT command, const RECT& rect, BOOL noDialog)
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return FALSE;
    // A text edited in place takes a date/time field or a symbol itself.
    if (auto* edited = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj); edited && (command == 6004 || command == 6011)) {
        // When the text declines the content, the code goes on and makes a separate object. When
        // it accepts, linked texts are brought up to date as well.
        if (edited->InsertSpecialContent(this, command)) {
            doc->PropagateLinkedText(edited);
            return TRUE;
        }
    }
    if (command == 6015)
        return InsertScreenCapture(this);
    // With the table tool, the current cell of the selected table takes the new object.
    CTableObj* cellTable = nullptr;
    CTableCell* targetCell = nullptr;
    if (vx::CurrentTool() == VX_TOOL_TABLE && !m_selection.IsEmpty()) {
        cellTable = DYNAMIC_DOWNCAST(CTableObj, static_cast<CVxObj*>(m_selection.GetHead()));
        // An index that matches no cell gives null, and the object then goes onto the page like
        // any other.
        targetCell = cellTable ? cellTable->GetCellByIndex(m_nHandleCell) : nullptr;
    }
    const bool fromGallery = IsGalleryCommand(command);
    CVxObj* obj = fromGallery ? MakeObjectInGallery(command, rect) : MakeObjectOfKind(command, rect);
    if (!obj)
        return FALSE;
    // The address text is what the postal-code conversion gives; without an answer it goes.
    if (command == 6014) {
        CString address;
        if (!vx::viewcmd::ConvertPostalCode(address)) {
            obj->Delete();
            return FALSE;
        }
        obj->SetText(address, 0);
    }
    // The gallery's sheet was the object's dialog.
    if (fromGallery)
        noDialog = TRUE;
    // The table tool is left on, since the cell chosen with it is about to receive the object.
    if (vx::CurrentTool() != VX_TOOL_TABLE)
        SetToolFromCommand(821);
    if (command == 6007 && page->m_sheet.m_orientation == 0)
        obj->SetAngle(90);
    // In a cell the size is settled by FitCellObjects below, so the sheet's measure is not used
    // there.
    if (auto* date = DYNAMIC_DOWNCAST(CDateTimeObj, obj); date && !targetCell)
        date->FitNewFieldToSheet(page->m_sheet);
    if (!noDialog && !IsTextCommand(command) && !obj->EditProperties()) {
        obj->Delete();
        return FALSE;
    }
    if (targetCell) {
        obj->SetDocument(doc);
        // The whole table is recorded, and before the cell's old object is deleted, so that undo
        // can bring that object back.
        doc->RecordUndo(cellTable, VX_UNDO_CHANGED, VX_ACTION_ADD);
        cellTable->Invalidate(this);
        targetCell->DeleteObject();
        targetCell->AttachObject(obj);
        cellTable->FitCellObjects(0);
        cellTable->UpdateLayout(0);
        cellTable->Invalidate(this);
        doc->SetModifiedFlag(TRUE);
        if (auto* text = DYNAMIC_DOWNCAST(CTextObj, obj); text && (command == 6012 || command == 6017))
            CTableTool::StartCellTextEdit(this, text);
        return TRUE;
    }
    obj->SetDocument(doc);
    FitObjectInPage(obj, nullptr);
    // Read before the object is added, because adding it may change the flag that is restored for
    // an in-place text below.
    const BOOL wasModified = doc->IsModified();
    if (command == 6007) {
        // A pattern frame goes behind everything, into the step of the objects it moved.
        const BOOL moved = MapObjectsIntoFrame(this, DYNAMIC_DOWNCAST(CFrameObj, obj));
        // The second argument opens a separate step. When objects were moved it is FALSE, so one
        // undo takes the frame away and puts them back; when none moved, the frame needs a step of
        // its own.
        doc->AddObject(obj, !moved, -1);
    } else {
        doc->AddObject(obj, TRUE, 0);
    }
    obj->Invalidate(this);
    auto* text = DYNAMIC_DOWNCAST(CTextObj, obj);
    if (text)
        text->InitForInsert(doc, command, FALSE);
    if (text && (command == 6012 || command == 6017)) {
        Select(nullptr, FALSE);
        text->StartInPlaceEdit(this);
        // Opening a new text for typing does not by itself count as a change: the document goes
        // back to the modified state it had before the insertion.
        doc->SetModifiedFlag(wasModified);
    } else {
        Select(obj, FALSE);
    }
    return TRUE;
}

void CVxView::OnInsertCommand(UINT command)
{
    // The returned command replaces the requested one, and all choices below depend on it.
    command = vx::RecordToolCommand(this, command);
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    RECT rect{};
    BOOL noDialog = FALSE;
    CRect sheet;
    const BOOL sheetKnown = doc->CalcSheetRect(nullptr, &sheet, TRUE);
    // The three text commands share the insertion rectangle of 6012 and go without a dialog.
    if (IsTextCommand(command)) {
        GetInsertRect(rect, 6012);
        noDialog = TRUE;
    } else if (command == 6007 && sheetKnown) {
        rect = sheet;
    } else if (command == 6013 && sheetKnown && !doc->GetActivePage()->m_sheet.m_autoLength) {
        rect = sheet;
    } else {
        GetInsertRect(rect, command);
    }
    InsertObjectOfKind(command, rect, noDialog);
}

void CVxView::OnUpdateInsertCommand(CCmdUI* cmd)
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    bool ok = page && IsMadeHere(cmd->m_nID);
    // Barcodes only where the medium can carry them.
    if (ok && cmd->m_nID == 6001)
        ok = (page->m_sheet.GetMediaFlags() & 0x1) != 0;
    // A symbol has nowhere to go in a text edited in place that shows no caret and takes no
    // text: it neither enters that text nor replaces the edit by a new object.
    if (ok && cmd->m_nID == 6011)
        if (CVxObj* edited = m_selectText.m_pTextObj)
            ok = m_selectText.m_bActive || !(edited->m_lock & VX_LOCK_TEXT);
    cmd->Enable(ok);
}

// Inserts an object centred on a point given in client coordinates; a zero point means that the
// default place is used. For a 200 by 100 rectangle and a document point of 500, 300 the object
// covers 400, 250 to 600, 350.
LRESULT CVxView::OnInsertAtPoint(WPARAM command, LPARAM point)
{
    RECT rect{};
    GetInsertRect(rect, UINT(command));
    if (point) {
        // The halves are read as signed values, because client coordinates can be negative.
        CPoint at(vx::LoSigned(point), vx::HiSigned(point));
        ClientToDocPoint(at);
        CRect r(rect);
        r.OffsetRect(at - r.CenterPoint());
        rect = r;
    }
    InsertObjectOfKind(UINT(command), rect, FALSE);
    return 0;
}

// ---- text on shapes and the edited text's own commands ---------------------------------------

void CVxView::OnAddTextToShape(UINT command)
{
    // Replaces each suitable selected shape by an object built from it: a text for command 715,
    // otherwise an arranged object whose properties are asked for first. Shapes that are not
    // directly in the page's list are passed over.
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    CVxObjList& page = doc->GetActivePage()->m_objects;
    std::vector<CVxObj*> made;
    CTextObj* edit = nullptr;
    bool stepOpen = false;
    for (CVxObj* shape : vx::viewcmd::SelectionOf(this)) {
        if (!CanAddTextAlongObject(shape, int(command)) || !page.FindObj(shape))
            continue;
        CVxObj* obj = nullptr;
        if (command == 715) {
            obj = new CTextObj(shape);
        } else {
            auto* arranged = new CArrangeObj(shape);
            arranged->LoadStyleFromPanel(256, 0, arranged->GetPanel());
            // Cancelling the dialog skips this shape alone; it stays on the page and the loop goes
            // on with the next.
            if (!arranged->EditProperties()) {
                arranged->Delete();
                continue;
            }
            obj = arranged;
        }
        // The step is opened with the first object really made, so cancelling every dialog leaves
        // no empty step behind.
        if (!stepOpen) {
            doc->AddUndoStep(400);
            stepOpen = true;
        }
        // The new object takes the shape's place in the drawing order.
        POSITION next = page.FindObj(shape);
        // GetNext moves the position on to the shape's successor, which must be found while the
        // shape is still listed. After the last shape it is null, and no successor is passed.
        page.GetNext(next);
        doc->AddObject(obj, FALSE, next ? page.GetObjAt(next) : nullptr);
        shape->Invalidate(this);
        doc->RecordUndo(shape, VX_UNDO_REMOVED, 0);
        doc->RemoveObject(shape, FALSE);
        obj->Invalidate(this);
        made.push_back(obj);
        if (command == 715 && !edit)
            edit = static_cast<CTextObj*>(obj);
    }
    if (made.empty())
        return;
    // The shapes have left the page, so they must not stay selected.
    Select(nullptr, FALSE);
    if (command == 715) {
        // Several texts may have been made, but just one can be edited in place, so the first gets
        // the caret.
        if (edit)
            edit->StartInPlaceEdit(this);
        return;
    }
    for (CVxObj* obj : made)
        Select(obj, TRUE);
}

void CVxView::OnUpdateAddTextToShape(CCmdUI* cmd)
{
    cmd->Enable(m_selection.GetCount() == 1 &&
                CanAddTextAlongObject(static_cast<CVxObj*>(m_selection.GetHead()), int(cmd->m_nID)));
}

// Applies numbering (713) or character combining to the text being edited. QueryState answers
// first, and zero means that the command does not apply, so nothing is recorded or changed.
void CVxView::OnEditedTextCommand(UINT command)
{
    auto* text = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj);
    CVxDoc* doc = GetVxDoc();
    if (!text || !doc)
        return;
    const INT_PTR answer = text->QueryState(command == 713 ? VxQuery::CanSetNumbering : VxQuery::NumberingState);
    if (!answer)
        return;
    // The change is recorded on the object of the page: the table when the text is in a cell.
    CVxObj* owner = m_selectText.m_pTable ? m_selectText.m_pTable : text;
    doc->RecordUndo(owner, VX_UNDO_TEXT, 405);
    text->Invalidate(this);
    if (command == 713) {
        // A selection dragged backwards has its start after its end. Start 8 and end 3 become the
        // range 3 to 8.
        const int from = std::min(m_selectText.m_nSelStart, m_selectText.m_nSelEnd);
        const int to = std::max(m_selectText.m_nSelStart, m_selectText.m_nSelEnd);
        // Answer 1 turns the numbering on and any other nonzero answer turns it off, which agrees
        // with the check mark shown for 2 in OnUpdateEditedTextCommand.
        text->SetNumbering(answer == 1, from, to);
    } else {
        text->CombineCharacters(this);
    }
    text->Invalidate(this);
    doc->SetModifiedFlag(TRUE);
}

// Asks the same question as OnEditedTextCommand, so the command is enabled exactly when that
// method would act. Without an edited text the answer is zero and the command is disabled.
void CVxView::OnUpdateEditedTextCommand(CCmdUI* cmd)
{
    auto* text = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj);
    const VxQuery question = cmd->m_nID == 713 ? VxQuery::CanSetNumbering : VxQuery::NumberingState;
    const INT_PTR answer = text ? text->QueryState(question) : 0;
    cmd->Enable(answer != 0);
    cmd->SetCheck(answer == 2 ? 1 : 0);
}
