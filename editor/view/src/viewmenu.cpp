// The label view's context menu and its merge-field submenu.
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/textobj/arrange.h"
#include "vx/ui/app.h"
#include "vx/ui/menu.h"
#include "vx/document/cutline.h"
#include "vx/view/selstate.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"
#include "vx/document/fieldtypes.h"

#include <vector>

namespace {

// The ids in this group belong to the menu resource and must match it: the numbers written
// directly further down, such as 704 or 905, are items of the same menu.
constexpr UINT kContextMenu = 2200;
constexpr UINT kObjectPlaceholder = 909;
constexpr UINT kOptionsItem = 907;
// Menu ids from here up carry the field choice: 12000 itself means no field, and 12001 onwards are
// the entries of m_fieldList.m_fields in order, so 12003 is index 2.
constexpr UINT kNoField = 12000;
// Marks the place where the field names go in and also ends their id range, so at most 99 fields,
// 12001 to 12099, get an entry.
constexpr UINT kFieldPlaceholder = 12100;
constexpr int kUndoChangeField = 415;
// Popups of the menu resource besides the first.
enum { kPopupObject = 1, kPopupConvert = 2, kPopupCutLine = 3, kPopupLinked = 4, kPopupOrder = 5, kPopupFields = 6 };

// The first position whose item has the id, or -1. A popup reports UINT(-1) instead of an id, so
// it never matches a real one.
int PositionOf(HMENU menu, UINT id)
{
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i)
        if (GetMenuItemID(menu, i) == id)
            return i;
    return -1;
}

// The items of source, copied before the item id of target (at the end when it is missing).
void CopyItemsBefore(HMENU target, UINT id, HMENU source)
{
    const int n = GetMenuItemCount(source);
    for (int i = 0; i < n; ++i) {
        const UINT item = GetMenuItemID(source, i);
        // A submenu has no id to copy it by; it is left out here, and MovePopupBefore handles
        // whole popups.
        if (item == UINT(-1))
            continue;
        // Looked up again for each item, because every insertion pushes the target item one place
        // down. Inserting before it each time keeps the order of the source.
        int at = PositionOf(target, id);
        if (at < 0)
            at = GetMenuItemCount(target);
        // Separators report the id 0.
        if (item == 0) {
            InsertMenu(target, UINT(at), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            continue;
        }
        CString text;
        CMenu::FromHandle(source)->GetMenuString(UINT(i), text, MF_BYPOSITION);
        InsertMenu(target, UINT(at), MF_BYPOSITION | MF_STRING, item, text.GetString());
    }
}

// Moves the popup of the resource menu, with its text, before the item id of target; the
// target's position of it, -1 when it was not there.
int MovePopupBefore(HMENU resource, HMENU popup, HMENU target, UINT id)
{
    const int n = GetMenuItemCount(resource);
    for (int i = 0; i < n; ++i) {
        if (GetSubMenu(resource, i) != popup)
            continue;
        CString text;
        CMenu::FromHandle(resource)->GetMenuString(UINT(i), text, MF_BYPOSITION);
        // RemoveMenu detaches the popup without destroying it, so its handle is still good for the
        // insertion below; DeleteMenu would destroy it. From then on the target menu owns the
        // popup.
        RemoveMenu(resource, UINT(i), MF_BYPOSITION);
        int at = PositionOf(target, id);
        if (at < 0)
            at = GetMenuItemCount(target);
        InsertMenu(target, UINT(at), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.GetString());
        return at;
    }
    return -1;
}

} // namespace

// In cell mode GetCellObject gives the object of the cell, and that alone is the target; otherwise
// the targets are the selected objects in list order, none when nothing is selected.
std::vector<CVxObj*> CVxView::GetFieldTargets()
{
    std::vector<CVxObj*> out;
    if (CVxObj* cell = GetCellObject()) {
        out.push_back(cell);
        return out;
    }
    for (POSITION pos = m_selection.GetHeadPosition(); pos;)
        out.push_back(static_cast<CVxObj*>(m_selection.GetNext(pos)));
    return out;
}

// Puts the merge fields in place of the placeholder and checks the one the targets share. The
// result is 0 when there are no fields or a target's text is locked, otherwise one more than the
// entries inserted: three fields leave id at 12004 and give 4. It also refills m_fieldList, which
// OnMergeField needs to turn an id back into a field.
int CVxView::BuildFieldMenu(CMenu* menu)
{
    CVxDoc* doc = GetVxDoc();
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!menu)
        return 0;
    if (!merge || merge->IsFieldListEmpty()) {
        menu->DeleteMenu(kFieldPlaceholder, MF_BYCOMMAND);
        return 0;
    }
    bool any = false, differ = false, locked = false;
    const CDBMergeField* common = nullptr;
    for (CVxObj* obj : GetFieldTargets()) {
        if (!obj->QueryState(VxQuery::FieldTypes))
            continue;
        if (obj->m_lock & VX_LOCK_TEXT)
            locked = true;
        const CDBMergeField* field = obj->m_mergeField;
        // The first target that takes fields sets the common one. A later target differs when just
        // one of the two is unbound or when the names are unequal; names are compared rather than
        // pointers.
        if (!any)
            common = field;
        else if ((field == nullptr) != (common == nullptr) || (field && GetMergeFieldName(field) != GetMergeFieldName(common)))
            differ = true;
        any = true;
    }
    m_fieldList.InitFromMerge(merge);
    m_fieldList.BuildFields(VX_FIELDS_LONG_TEXT, merge);
    UINT id = kNoField + 1;
    for (const CDBMergeField* field : m_fieldList.m_fields) {
        if (id >= kFieldPlaceholder)
            break;
        const CString name = GetMergeFieldName(field);
        UINT flags = MF_BYCOMMAND | MF_STRING;
        if (!differ && common && name == GetMergeFieldName(common))
            flags |= MF_CHECKED;
        // Inserting before the placeholder each time keeps the list order, which the ids depend
        // on. The placeholder can go only after the last entry is in.
        menu->InsertMenu(kFieldPlaceholder, flags, id++, name.GetString());
    }
    menu->DeleteMenu(kFieldPlaceholder, MF_BYCOMMAND);
    // No target is bound to a field. This also holds when no target took part, since common is
    // then still null.
    if (!differ && !common)
        menu->CheckMenuRadioItem(kNoField, kNoField, kNoField, MF_BYCOMMAND);
    return locked ? 0 : int(id - kNoField);
}

// The commands need at least one target that takes fields, and a single locked text among them
// disables them all. While m_fieldList is empty the ids stand for no field, so they stay disabled
// too.
void CVxView::OnUpdateMergeField(CCmdUI* cmd)
{
    if (m_fieldList.m_fields.empty()) {
        cmd->Enable(FALSE);
        return;
    }
    bool any = false;
    for (CVxObj* obj : GetFieldTargets()) {
        if (!obj->QueryState(VxQuery::FieldTypes))
            continue;
        if (obj->m_lock & VX_LOCK_TEXT) {
            cmd->Enable(FALSE);
            return;
        }
        any = true;
    }
    cmd->Enable(any);
}

// Binds the unlocked targets to the chosen field, or passes a null field for 12000 to unbind them.
// Targets that already have that field are passed over, so they get no undo record and no redraw.
void CVxView::OnMergeField(UINT id)
{
    CVxDoc* doc = GetVxDoc();
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!merge || !merge->IsTableOpen())
        return;
    CDBMergeField* field = nullptr;
    if (id != kNoField) {
        // 12001 is index 0. An id past the end of the list as it stands now is refused.
        const size_t index = size_t(id - kNoField - 1);
        if (index >= m_fieldList.m_fields.size())
            return;
        field = m_fieldList.m_fields[index];
    }
    int code = kUndoChangeField;
    bool changed = false;
    for (CVxObj* obj : GetFieldTargets()) {
        if (!obj->QueryState(VxQuery::FieldTypes) || (obj->m_lock & VX_LOCK_TEXT))
            continue;
        const bool same = field ? (obj->m_mergeField && GetMergeFieldName(obj->m_mergeField) == GetMergeFieldName(field))
                                : obj->m_mergeField == nullptr;
        if (same)
            continue;
        // Redrawn before and after the change, as the new value may cover a different area. The
        // undo record has to be taken while the object still has its old binding.
        obj->Invalidate(this);
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        if (!merge->BindObjectToField(obj, field))
            continue;
        obj->ClearMergeValue();
        obj->ApplyMergeRecord(merge, doc->IsFieldNameDisplay());
        obj->Invalidate(this);
        doc->SetModifiedFlag(TRUE);
        changed = true;
    }
    // One notice after the loop, however many objects changed.
    if (changed)
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->PostToObjectDock(VXM_SIDEBAR_RELOAD, 0, 0);
}

// Selects the object under the pointer, then builds the menu from one resource: its first popup is
// what gets shown, the other popups are copied or moved into it as the hit object, the selection
// and the sheet allow, and items that do not apply are deleted last.
void CVxView::OnContextMenu(CWnd*, CPoint screen)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return;
    CPoint client = screen;
    ScreenToClient(&client);
    CPoint point = client;
    ClientToDocPoint(point);
    // Kept in document units for the commands that act at the point of the menu.
    m_contextPoint = point;

    CVxObj* hit = nullptr;
    const int tool = vx::CurrentTool();
    if (tool == VX_TOOL_SELECT || tool == VX_TOOL_TABLE) {
        CVxObjList selected;
        for (POSITION pos = m_selection.GetHeadPosition(); pos;)
            selected.AddTail(static_cast<CVxObj*>(m_selection.GetNext(pos)));
        // Selected objects are tried first, so one that lies beneath another keeps the hit and the
        // selection stays as it is.
        hit = doc->HitTestObjectsInList(point, &selected);
        if (!hit)
            hit = doc->HitTestObjects(point);
        if (hit && !IsSelected(hit))
            Select(hit, FALSE);
        UpdateWindow();
        if (hit) {
            POINT at = screen;
            // A non-zero answer means the object has dealt with the click, so the view's own menu
            // is not shown.
            if (hit->QueryState(VxQuery::CellMenu, LPARAM(hit->HitTest(point, this, 2)), &at))
                return;
        }
    } else if (tool != VX_TOOL_TEXT && tool != VX_TOOL_VTEXT) {
        // Other tools get no menu. The two text tools go on without a hit object.
        return;
    }

    CMenu resource;
    if (!resource.LoadMenu(kContextMenu))
        return;
    HMENU res = resource;
    HMENU first = GetSubMenu(res, 0);
    if (!first)
        return;
    // The handles are taken before anything moves, because MovePopupBefore removes entries from
    // the resource and the positions behind them shift.
    HMENU popups[7] = {};
    for (int i = 1; i < 7; ++i)
        popups[i] = GetSubMenu(res, i);

    CDBMerge* merge = doc->GetMergeBinding();
    CLayoutPage* page = doc->GetActivePage();
    const DWORD mediaFlags = page ? page->m_sheet.GetMediaFlags() : 0;
    // Whatever is inserted before the placeholder 909 lands in the order of the calls: the object
    // items, then the popups for fields, order, links and conversion.
    if (popups[kPopupObject])
        CopyItemsBefore(first, kObjectPlaceholder, popups[kPopupObject]);
    if (hit && hit->QueryState(VxQuery::FieldTypes) && merge && merge->IsTableOpen() && !merge->IsFieldListEmpty() &&
        popups[kPopupFields]) {
        const int count = BuildFieldMenu(CMenu::FromHandle(popups[kPopupFields]));
        const int at = MovePopupBefore(res, popups[kPopupFields], first, kObjectPlaceholder);
        // The popup stays visible but grey when there is nothing to choose or a text is locked.
        if (count == 0 && at >= 0)
            EnableMenuItem(first, UINT(at), MF_BYPOSITION | MF_GRAYED);
    }
    if (!m_selection.IsEmpty() && popups[kPopupOrder])
        MovePopupBefore(res, popups[kPopupOrder], first, kObjectPlaceholder);
    if (hit && hit->QueryState(VxQuery::CanBeLinkParent) && popups[kPopupLinked]) {
        if (!(mediaFlags & 0x1))
            DeleteMenu(popups[kPopupLinked], 6052, MF_BYCOMMAND);
        MovePopupBefore(res, popups[kPopupLinked], first, kObjectPlaceholder);
    }
    if (IsConversionAvailable(0) && HasConvertibleText() && popups[kPopupConvert])
        MovePopupBefore(res, popups[kPopupConvert], first, kObjectPlaceholder);

    CRect sheet(0, 0, 0, 0);
    doc->CalcSheetRect(nullptr, &sheet, TRUE);
    sheet.NormalizeRect();
    if (!hit && page && page->m_cutlines.HasCutLines() && popups[kPopupCutLine]) {
        // The cut area reaches three hit tolerances towards the start of the feed.
        CRect area(sheet);
        // The tolerance is five screen pixels in document units at the current zoom, so this strip
        // is about 15 pixels deep at any zoom.
        if (page->m_sheet.m_orientation == 0)
            area.top -= 3 * m_sizeHitTolerance.cy;
        else
            area.left -= 3 * m_sizeHitTolerance.cx;
        if (area.PtInRect(point))
            MovePopupBefore(res, popups[kPopupCutLine], first, kOptionsItem);
    }

    const bool editing = m_selectText.m_pTextObj != nullptr;
    bool picture = false;
    for (POSITION pos = m_selection.GetHeadPosition(); pos && !picture;)
        picture = static_cast<CVxObj*>(m_selection.GetNext(pos))->QueryState(VxQuery::ChangeImage) != 0;
    CVxObj* single = m_selection.GetCount() == 1 ? static_cast<CVxObj*>(m_selection.GetHead()) : nullptr;
    std::vector<UINT> remove;
    if (!sheet.PtInRect(point))
        remove.push_back(904);
    // It marked the insertion point until now and is never shown.
    remove.push_back(kObjectPlaceholder);
    if (!picture)
        remove.push_back(704);
    if (!editing || !(mediaFlags & 0x40))
        remove.push_back(713);
    if (!editing) {
        remove.push_back(714);
        remove.push_back(6011);
    }
    if (!single || !CanAddTextAlongObject(single, 715))
        remove.push_back(715);
    remove.push_back(717);
    if (m_selection.IsEmpty())
        remove.push_back(905);
    // No OLE objects exist here, so their verbs never apply.
    remove.push_back(ID_OLE_VERB_FIRST);
    for (UINT id : remove)
        DeleteMenu(first, id, MF_BYCOMMAND);

    CWnd* owner = AfxGetMainWnd();
    // The popups moved into the first one are destroyed with the local resource menu, so tracking
    // has to end before this function returns. The view is the owner only when there is no main
    // window.
    CMenu::FromHandle(first)->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, owner ? owner : this);
}
