/*
 * Keeps a label document's active page in step with its undo history, its views and the frame's
 * bars. An edit works on the list from GetObjectList: it may open an undo step, records the
 * object, changes the list, and often ends in SetModifiedFlag, which drops the cached sheet
 * rectangle and arms the idle pass. Undo history lives in the page, so a step has to be opened
 * before the records meant for it. Changed objects collect in m_changedObjects, which borrows
 * pointers, until FlushChangedObjects empties it. Linked objects share a number between one parent
 * and its children, and UpdateLinkStates repairs those roles after edits.
 */
#include "vx/document/vxdoc.h"

#include "vx/document/doccmd.h"
#include "vx/document/filehelpers.h"
#include "vx/document/layoutstyle.h"
#include "vx/gdi/dc.h"
#include "vx/objects/grpobj.h"
#include "vx/document/frameservices.h"
#include "vx/document/fontobj.h"
#include "vx/objects/tableobj.h"
#include "vx/document/cutline.h"
#include "vx/document/docview.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/view.h"

#include <algorithm>
#include <functional>

IMPLEMENT_DYNCREATE(CVxDoc, COleDocument)

BEGIN_MESSAGE_MAP(CVxDoc, COleDocument)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
    ON_COMMAND(VX_ID_BACKGROUND, OnBackground)
    ON_UPDATE_COMMAND_UI(VX_ID_COLOR_STYLE, OnUpdateColor)
    ON_COMMAND(VX_ID_MONOCHROME, OnMonochrome)
    ON_UPDATE_COMMAND_UI(VX_ID_MONOCHROME, OnUpdateMonochrome)
    ON_COMMAND(VX_ID_SNAP_TO_GRID, OnSnapToGrid)
    ON_UPDATE_COMMAND_UI(VX_ID_SNAP_TO_GRID, OnUpdateSnapToGrid)
    ON_COMMAND(VX_ID_REFRESH_VIEWS, RefreshViews)
    ON_COMMAND(VX_ID_LAST_USED_LAYOUT, OnLastUsedLayout)
    ON_COMMAND_RANGE(VX_ID_THEME_FIRST, VX_ID_THEME_LAST, OnBackgroundTheme)
    ON_UPDATE_COMMAND_UI(VX_ID_THEME_FIRST, OnUpdateBackgroundTheme)
    VX_DOC_SETTINGS_COMMANDS
    ON_COMMAND_RANGE(VX_ID_THEME_ALT_FIRST, VX_ID_THEME_ALT_LAST, OnBackgroundThemeAlt)
    ON_UPDATE_COMMAND_UI(VX_ID_THEME_ALT_FIRST, OnUpdateBackgroundThemeAlt)
    ON_COMMAND(VX_ID_REGISTER_CONTENTS, OnRegisterContents)
    ON_UPDATE_COMMAND_UI(VX_ID_REGISTER_CONTENTS, OnUpdateRegisterContents)
    ON_COMMAND(VX_ID_TRANSFER, OnTransfer)
    ON_UPDATE_COMMAND_UI(VX_ID_TRANSFER, OnUpdateTransfer)
    ON_UPDATE_COMMAND_UI(VX_ID_FILE_EXPORT, OnUpdateExport)
    VX_LAYOUT_STYLE_COMMANDS
END_MESSAGE_MAP()

namespace {

// The commands the label view answers on its selection or at its context-menu point.
bool IsLabelViewCommand(UINT id)
{
    // The range test relies on the cut line ids lying next to each other, from
    // VX_ID_CUTLINE_SETTINGS up to VX_ID_CUTLINE_REMOVE.
    return id == VX_ID_DRAW_STYLE || id == VX_ID_COLOR_STYLE || id == VX_ID_FRAME_PATTERN || id == VX_ID_FILE_EXPORT ||
           (id >= VX_ID_CUTLINE_SETTINGS && id <= VX_ID_CUTLINE_REMOVE);
}

} // namespace

BOOL CVxDoc::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (IsLabelViewCommand(id)) {
        // The active label view is asked first; the view the frame calls active is only the
        // fallback when the document has no such view.
        IVxDocView* view = GetFirstLabelDocView();
        if (!view)
            view = vx::DocView(GetActiveVxView());
        // If a view exists but declines a plain command, the routing ends here with FALSE. Other
        // notification codes, such as menu updates, still go on to the base class.
        if (view && view->RunViewCommand(id, code, extra, info))
            return TRUE;
        // Without a view they have nothing to act on: taken, and no handler to offer. Their
        // update handlers that stay here (colour, export) still answer.
        if (code == CN_COMMAND)
            return !view && !info;
    }
    return COleDocument::OnCmdMsg(id, code, extra, info);
}

CUndoManager* GetActiveUndoManager(CVxDoc* doc)
{
    // The history belongs to the active page, so changing pages changes which history is used. A
    // null document or a missing page gives null, and callers have to test for it.
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    return page ? &page->m_undo : nullptr;
}

CVxDoc::CVxDoc()
{
    m_pages = new CLayoutPageList(this);
    if (CLayoutPage* page = m_pages->GetActivePage())
        page->m_background.SetDocument(this);
    // -1 means that no step has been opened through RecordUndoFirstTime yet; its first call turns
    // the latch to 0.
    m_undoLatch = -1;
    m_pathFlags = 0;
    m_objectCounter = 0;
    m_shadowColor = VxGetSysColor(VX_COLOR_3DDKSHADOW);
}

CVxDoc::~CVxDoc()
{
    // The changed-object list only points into the pages: empty it before the objects go, so
    // that nothing can read it afterwards.
    m_changedObjects.RemoveAll();
    delete m_pages;
    m_pages = nullptr;
    m_lockFilePath.Empty();
    if (!m_tempFilePath.IsEmpty())
        DeleteFileSafe(m_tempFilePath);
    delete m_merge;
    m_merge = nullptr;
}

// Gives null without a page list or an active page. Many of the methods below use the result
// directly, so they need an active page.
CVxObjList* CVxDoc::GetObjectList() const
{
    CLayoutPage* page = m_pages ? m_pages->GetActivePage() : nullptr;
    return page ? &page->m_objects : nullptr;
}

void CVxDoc::SetModifiedFlag(BOOL modified)
{
    // The cached rectangle depends on where the objects lie, so a modification drops it and the
    // next CalcSheetRect measures again. This happens for a FALSE argument too.
    m_cachedSheetRect = RECT{};
    m_contentsChanged = 1;
    CLayoutPage* page = GetActivePage();
    // On an auto-length page an edit can change the size of the label itself, so the views have to
    // take in a new extent and not merely repaint.
    if (page && page->m_sheet.m_autoLength)
        UpdateAllViews(nullptr, VX_HINT_EXTENT);
    m_bModified = modified;
}

void CVxDoc::DeleteContents()
{
    // These pointers lead into the pages, so the list is emptied before Reset discards what they
    // point at.
    m_changedObjects.RemoveAll();
    if (m_merge)
        m_merge->Clear();
    m_pages->Reset();
    if (CLayoutPage* page = m_pages->GetActivePage()) {
        page->m_background.SetDocument(this);
        // The flag is read here before it is cleared below, and the sheet saved is that of the
        // page which is active after the reset.
        if (m_sheetChanged)
            page->m_sheet.SaveSheetDefaults();
    }
    m_sheetChanged = 0;
    m_libraryFilePath.Empty();
    m_objectCounter = 0;
    m_cachedSheetRect = RECT{};
    COleDocument::DeleteContents();
}

void CVxDoc::ApplyFieldDisplay(BOOL fieldNames, BOOL)
{
    // Remembered beyond this call: ApplyCurrentRecord uses the same setting later unless its
    // options ask for values.
    m_fieldNameDisplay = fieldNames;
    CVxObjList* list = GetObjectList();
    if (!list)
        return;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (obj->m_mergeField)
            obj->ApplyMergeRecord(m_merge, fieldNames);
    }
}

void CVxDoc::ApplyCurrentRecord(BOOL repaint, UINT options)
{
    // VX_RECORD_VALUES shows record values for this call only; the stored choice between names and
    // values stays as it is.
    const BOOL fieldNames = (options & VX_RECORD_VALUES) ? FALSE : m_fieldNameDisplay;
    const auto apply = [&](CVxObjList& objects) {
        for (POSITION pos = objects.GetHeadPosition(); pos;)
            if (CVxObj* obj = objects.GetNextObj(pos); obj && obj->IsBoundToField())
                obj->ApplyMergeRecord(m_merge, fieldNames);
    };
    // Without a merge binding no object is touched, but a requested repaint still takes place.
    if (m_merge) {
        if (options & VX_RECORD_ACTIVE_PAGE) {
            if (CVxObjList* objects = GetObjectList())
                apply(*objects);
        } else {
            for (int i = 0; i < m_pages->GetCount(); ++i)
                apply(m_pages->GetAt(i)->m_objects);
        }
    }
    if (!repaint)
        return;
    UpdateAllViews(nullptr, VX_HINT_RECT);
    // Painted now, not at the next idle moment: the label follows the grid as the user moves.
    for (POSITION pos = GetFirstViewPosition(); pos;)
        if (CView* view = GetNextView(pos); view && view->GetSafeHwnd())
            view->UpdateWindow();
}

int CVxDoc::RefreshForDatabase(CDocument* dbDoc, BOOL)
{
    // The return value says whether the given database document is the one this document is bound
    // to. The property bars are told in either case.
    const bool bound = m_merge && dbDoc && m_merge->GetDBDoc() == dbDoc;
    if (bound)
        ApplyCurrentRecord(TRUE);
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(PBM_DATABASE, 1, 0);
    return bound ? 1 : 0;
}

CDBMerge* CVxDoc::CreateMergeBinding()
{
    // Created on first use and owned by the document, whose destructor deletes it. Later calls
    // return the same binding.
    if (!m_merge)
        m_merge = new CDBMerge(this);
    return m_merge;
}

// ---- object list -----------------------------------------------------------------------

namespace {

CObject* AsObject(CVxObj* o) { return o; }

// Calls fn for the views that implement IVxDocView and passes over the rest. The cast is dynamic
// because a CView need not have that interface.
template <class Fn>
void ForEachView(CVxDoc* doc, Fn fn)
{
    for (CView* v : doc->GetViews())
        if (auto* view = dynamic_cast<IVxDocView*>(v))
            fn(view);
}

} // namespace

void CVxDoc::AddObject(CVxObj* obj, BOOL beginStep, int position)
{
    if (!obj)
        return;
    CVxObjList* list = GetObjectList();
    // The step is opened first so that the record of the added object falls into it. With
    // beginStep FALSE the record joins the step already open.
    if (beginStep)
        AddUndoStep(400);
    // -1 puts the object at the head, below the others; other values put it at the tail, which the
    // hit tests search first and so treat as topmost.
    if (position == -1)
        list->AddHead(AsObject(obj));
    else
        list->AddTail(AsObject(obj));
    // Recorded once the object is in the list, while removals are recorded before it leaves.
    // Either way the undo manager is handed a list that contains the object.
    RecordUndo(obj, VX_UNDO_ADDED, 0);
    obj->SetDocument(this);
    obj->m_parentGroup = nullptr;
    if (obj->m_mergeField) {
        obj->m_objectName = GetMergeFieldName(obj->m_mergeField);
    } else {
        // One counter serves all types, so numbers do not restart per type: with the counter at 4,
        // a type name "Text" gives "Text5". RemoveObject does not hand numbers back;
        // DeleteContents restarts them.
        ++m_objectCounter;
        obj->m_objectName.Format(u"%s%d", obj->GetTypeNameString(), m_objectCounter);
    }
    SetModifiedFlag(TRUE);
}

void CVxDoc::AddObject(CVxObj* obj, BOOL beginStep, CVxObj* position)
{
    if (!obj)
        return;
    CVxObjList* list = GetObjectList();
    POSITION at = position ? list->FindObj(position) : nullptr;
    if (!at) {
        // The literal 0 picks the int overload, which appends at the tail. It also opens the undo
        // step, so none may be opened before this point.
        AddObject(obj, beginStep, 0);
        return;
    }
    if (beginStep)
        AddUndoStep(400);
    // The new object lands directly below the given one in drawing order.
    list->InsertBefore(at, AsObject(obj));
    RecordUndo(obj, VX_UNDO_ADDED, 0);
    obj->SetDocument(this);
    obj->m_parentGroup = nullptr;
    if (obj->m_mergeField) {
        obj->m_objectName = GetMergeFieldName(obj->m_mergeField);
    } else {
        ++m_objectCounter;
        obj->m_objectName.Format(u"%s%d", obj->GetTypeNameString(), m_objectCounter);
    }
    SetModifiedFlag(TRUE);
}

void CVxDoc::RemoveObject(CVxObj* obj, BOOL destroy)
{
    if (!obj)
        return;
    CVxObjList* list = GetObjectList();
    // An object that is not in the active page's list skips only this removal; the steps below
    // still run for it.
    if (POSITION pos = list->FindObj(obj))
        list->RemoveAt(pos);
    SetModifiedFlag(TRUE);
    // Views drop the object even when it stays alive, since it is no longer on the page and must
    // not remain selected there.
    ForEachView(this, [&](IVxDocView* v) { v->ForgetObject(obj); });
    // With destroy FALSE the object survives, as ReplaceObject needs after recording it for undo.
    // With TRUE, the repaint request and the removal of remaining pointers have to come before
    // Delete, while the object still exists.
    if (destroy) {
        obj->Invalidate(nullptr);
        // Only the record of this object's creation goes with it; the rest of the history
        // stays.
        if (CUndoManager* undo = GetActiveUndoManager(this))
            undo->DiscardObjectCreation(obj);
        if (POSITION pos = m_changedObjects.FindObj(obj))
            m_changedObjects.RemoveAt(pos);
        obj->Delete();
    }
}

void CVxDoc::ReplaceObject(CVxObj* oldObj, CVxObj* newObj, int* pendingCode)
{
    // Opens a step only while the pending code is nonzero and then zeroes it, so a loop that
    // passes the same variable puts all its replacements into one step.
    BeginPendingUndoStep(pendingCode);
    // The new object goes in while the old one is still there to mark the place, which keeps the
    // drawing order. If the old one is not in the list, the new one goes to the tail.
    AddObject(newObj, FALSE, oldObj);
    RecordUndo(oldObj, VX_UNDO_REMOVED, 0);
    RemoveObject(oldObj, FALSE);
}

void CVxDoc::DetachObjects(CVxObjList* objects)
{
    if (!objects)
        return;
    CVxObjList* list = GetObjectList();
    for (POSITION pos = objects->GetHeadPosition(); pos;) {
        CVxObj* obj = objects->GetNextObj(pos);
        // Objects that are not directly on the active page are passed over. The record comes
        // before the removal; the objects are not deleted, and the caller keeps its own list of
        // them.
        if (list->FindObj(obj)) {
            RecordUndo(obj, VX_UNDO_DETACHED, 0);
            list->RemoveAt(list->FindObj(obj));
        }
    }
}

namespace {

// Inserting before walks the objects from the tail, after from the head, so that either way
// they keep their order; each one joins the document the same way.
void InsertObjects(CVxDoc* doc, CVxObjList* objects, CVxObj* position, BYTE kind, bool before)
{
    if (!objects)
        return;
    CVxObjList* list = doc->GetObjectList();
    POSITION at = position ? list->FindObj(position) : nullptr;
    for (POSITION pos = before ? objects->GetTailPosition() : objects->GetHeadPosition(); pos;) {
        CVxObj* obj = before ? objects->GetPrevObj(pos) : objects->GetNextObj(pos);
        // Joining the page makes these top-level objects, so the link to a former group is cut.
        // Unlike AddObject, this path leaves names and the object counter alone and does not set
        // the modified flag.
        obj->SetDocument(doc);
        obj->m_parentGroup = nullptr;
        // The insertion point moves to the object just placed. For A, B before X: B goes before X,
        // then A before B, giving A B X. For A, B after X: A follows X, then B follows A, giving X
        // A B.
        at = before ? list->InsertBefore(at, AsObject(obj)) : list->InsertAfter(at, AsObject(obj));
        doc->RecordUndo(obj, kind, 0);
        obj->Invalidate(nullptr);
    }
}

} // namespace

void CVxDoc::InsertObjectsBefore(CVxObjList* objects, CVxObj* position, BYTE kind)
{
    InsertObjects(this, objects, position, kind, true);
}

void CVxDoc::InsertObjectsAfter(CVxObjList* objects, CVxObj* position, BYTE kind)
{
    InsertObjects(this, objects, position, kind, false);
}

void CVxDoc::MoveAllObjects(int dx, int dy, BOOL record)
{
    CVxObjList* list = GetObjectList();
    // A separate first pass, so that each object is recorded while the whole page still stands in
    // its old position.
    if (record)
        for (POSITION pos = list->GetHeadPosition(); pos;)
            RecordUndo(list->GetNextObj(pos), VX_UNDO_MOVED, 0);
    for (POSITION pos = list->GetHeadPosition(); pos;)
        list->GetNextObj(pos)->MoveBy(dx, dy);
}

CVxObj* CVxDoc::FindObjectByKind(int kind, CVxObjList* list)
{
    if (!list)
        list = GetObjectList();
    // Kind 13 is searched for as kind 1, so objects whose placeholder kind is 13 are not matched
    // by asking for 13.
    if (kind == 13)
        kind = 1;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        // Only the low 16 bits of the object's kind are compared, so a requested kind outside 0 to
        // 65535 matches nothing.
        if (WORD(obj->PlaceholderKind()) == kind)
            return obj;
    }
    return nullptr;
}

namespace {

CVxObj* FindIn(CVxObjList* list, VxQuery code, CVxObj* start, BOOL tables, BOOL* found, bool reverse)
{
    // Cleared up front, so the early returns report that the start object was not met.
    if (found)
        *found = FALSE;
    if (!list)
        return nullptr;
    POSITION pos = reverse ? list->GetTailPosition() : list->GetHeadPosition();
    // Returns the object at pos and steps pos in the search direction, which lets both loops below
    // serve forward and reverse searches.
    auto next = [&]() { return reverse ? list->GetPrevObj(pos) : list->GetNextObj(pos); };
    // The search resumes after start, which is itself not tested. If start is a table, its cells
    // are passed over as well, because the walk goes on with the next object in the list.
    if (start) {
        bool met = false;
        while (pos) {
            CVxObj* obj = next();
            if (obj == start) {
                met = true;
                break;
            }
            // The start may be a cell, which the outer list does not contain, so each table passed
            // on the way is searched for it too.
            if (tables) {
                if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
                    CVxObjList cells;
                    table->GetRangeRect(cells, nullptr);
                    if (!cells.IsEmpty()) {
                        // Tells two empty results apart: the start was in this table but nothing
                        // after it matched, or it was not there at all. Take A, a table with c1
                        // and c2, then B, with start c1: c2 is tested first, and if it fails, the
                        // outer search goes on with B.
                        BOOL inner = FALSE;
                        if (CVxObj* hit = FindIn(&cells, code, start, FALSE, &inner, reverse)) {
                            if (found)
                                *found = TRUE;
                            return hit;
                        }
                        if (inner) {
                            met = true;
                            break;
                        }
                    }
                }
            }
        }
        // An unknown start gives null with found still FALSE; a known start without a later match
        // gives null with found TRUE.
        if (!met)
            return nullptr;
        if (found)
            *found = TRUE;
    }
    while (pos) {
        CVxObj* obj = next();
        // A table is tested itself before its cells, in reverse searches too. The cells are
        // searched with tables FALSE, so a table inside a cell is not opened.
        if (obj->QueryState(code, 0, nullptr))
            return obj;
        if (tables) {
            if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
                CVxObjList cells;
                table->GetRangeRect(cells, nullptr);
                if (CVxObj* hit = FindIn(&cells, code, nullptr, FALSE, nullptr, reverse))
                    return hit;
            }
        }
    }
    return nullptr;
}

} // namespace

CVxObj* CVxDoc::FindObjectInList(CVxObjList* list, VxQuery code, CVxObj* start, BOOL tables, BOOL* found)
{
    return FindIn(list, code, start, tables, found, false);
}

CVxObj* CVxDoc::FindObjectInListReverse(CVxObjList* list, VxQuery code, CVxObj* start, BOOL tables, BOOL* found)
{
    return FindIn(list, code, start, tables, found, true);
}

void CVxDoc::PruneObjectList(CVxObjList* list, UINT flags)
{
    if (!list)
        return;
    for (POSITION pos = list->GetTailPosition(); pos;) {
        // GetPrevObj moves pos on before the object is removed, so removing at the saved position
        // does not disturb the walk.
        POSITION at = pos;
        CVxObj* obj = list->GetPrevObj(pos);
        if (!obj->RefreshContent(flags)) {
            list->RemoveAt(at);
            // The object is deleted outright, with no undo record and no word to the views, so the
            // list must own its objects and nothing else may still point at them.
            delete obj;
        }
    }
}

// ---- hit tests and extents -------------------------------------------------------------

namespace {
// A rectangle one unit wide and high, because an empty one intersects nothing: point (10, 20)
// becomes (10, 20, 11, 21).
CRect Probe(CPoint p) { return CRect(p.x, p.y, p.x + 1, p.y + 1); }
} // namespace

CVxObj* CVxDoc::HitTestObjects(CPoint point, const CRuntimeClass* cls)
{
    CVxObjList* list = GetObjectList();
    const CRect probe = Probe(point);
    // Walks from the tail so that the topmost object at the point wins. With a class given, an
    // object of another class on top does not hide a matching one beneath it.
    for (POSITION pos = list->GetTailPosition(); pos;) {
        CVxObj* obj = list->GetPrevObj(pos);
        if (obj->Intersects(probe) && (!cls || obj->IsKindOf(cls)))
            return obj;
    }
    return nullptr;
}

CVxObj* CVxDoc::HitTestObjectsInList(CPoint point, CVxObjList* list)
{
    if (!list)
        return nullptr;
    const CRect probe = Probe(point);
    for (POSITION pos = list->GetTailPosition(); pos;) {
        CVxObj* obj = list->GetPrevObj(pos);
        if (obj->Intersects(probe))
            return obj;
    }
    return nullptr;
}

CVxObj* CVxDoc::FindNextObjectAt(CPoint point, CVxObjList* list, BOOL backwards, VxQuery code)
{
    CVxObjList* page = GetObjectList();
    const CRect probe = Probe(point);
    // Objects already in the given list are passed over, so repeated calls can step through a
    // stack of overlapping objects.
    auto walk = [&](POSITION pos) -> CVxObj* {
        while (pos) {
            CVxObj* obj = backwards ? page->GetPrevObj(pos) : page->GetNextObj(pos);
            if (!obj->Intersects(probe))
                continue;
            if (list && list->FindObj(obj))
                continue;
            if (code == VxQuery::None || obj->QueryState(code, 0, nullptr))
                return obj;
        }
        return nullptr;
    };
    // Starts next to the topmost listed object under the point. With A, B, C stacked there and B
    // listed, going backwards gives A.
    if (CVxObj* hit = HitTestObjectsInList(point, list)) {
        if (POSITION pos = page->FindObj(hit)) {
            if (backwards)
                page->GetPrev(pos);
            else
                page->GetNext(pos);
            if (CVxObj* found = walk(pos))
                return found;
        }
    }
    // Wraps round to the other end. With A listed and going backwards, nothing lies below it, so
    // the walk restarts at the tail and gives C. If all candidates at the point are listed, the
    // result is null.
    return walk(backwards ? page->GetTailPosition() : page->GetHeadPosition());
}

int CVxDoc::GetObjectsExtent(RECT& out, const RECT* filter, BOOL printed)
{
    CVxObjList* list = GetObjectList();
    CRect all;
    int count = 0;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (filter && !obj->Intersects(*filter))
            continue;
        CRect r(obj->m_rect);
        r.NormalizeRect();
        // Emptiness is judged on the object's own rectangle, before the printed one replaces it.
        // Objects without width or height neither count nor widen the extent.
        if (r.IsRectEmpty())
            continue;
        if (printed)
            r = obj->GetPrintedRect();
        // The first counted rectangle is taken as it is, so the initial empty rectangle at the
        // origin has no part in the result.
        all = count ? (all | r) : r;
        ++count;
    }
    if (all.IsRectEmpty()) {
        out = RECT{};
        return 0;
    }
    out = all;
    return count;
}

void CVxDoc::GetObjectListRect(RECT& out, CVxObjList* list)
{
    if (!list) {
        // A null list gives a one-unit rectangle, whereas an empty list gives an empty one.
        out = RECT{0, 0, 1, 1};
        return;
    }
    CRect all;
    bool first = true;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CRect r(list->GetNextObj(pos)->m_rect);
        r.NormalizeRect();
        // Joined by minimum and maximum, since UnionRect ignores rectangles without width or
        // height and would lose a straight line. (0,0,10,10) with the vertical line (50,5,50,30)
        // gives (0,0,50,30).
        if (first)
            all = r;
        else
            all = CRect(std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                        std::max(all.bottom, r.bottom));
        first = false;
    }
    out = all;
}

int CVxDoc::CalcSheetRect(RECT* labelOut, RECT* drawingOut, BOOL autoLength)
{
    CLayoutPage* page = GetActivePage();
    CLayoutSheet& sheet = page->m_sheet;
    CRect label = sheet.GetPaperRect();
    CRect drawing = sheet.GetMarginRect(label);
    // Stays 1 for a sheet of fixed length, or when the caller does not ask for auto length.
    // Otherwise it becomes the number of objects in the drawing area, and 0 means an empty label.
    int result = 1;
    if (autoLength && sheet.m_autoLength) {
        // Only the label rectangle is cached. The drawing area is derived from it again, and the
        // objects are counted afresh.
        if (!CRect(m_cachedSheetRect).IsRectEmpty()) {
            label = m_cachedSheetRect;
            drawing = sheet.GetMarginRect(label);
            RECT extent;
            result = GetObjectsExtent(extent, &drawing);
        } else {
            // The label grows to what is printed, which may reach beyond a frame.
            RECT ext{};
            result = GetObjectsExtent(ext, &drawing, TRUE);
            // References to the two edges along the label's length let one calculation serve both
            // orientations and write straight into ext and drawing. On tape, with the drawing area
            // starting at 20 and objects from 50 to 300, the lead of 30 moves the end to 330.
            const bool vertical = sheet.m_orientation != 0;
            LONG& extStart = vertical ? ext.top : ext.left;
            LONG& extEnd = vertical ? ext.bottom : ext.right;
            LONG& drawStart = vertical ? drawing.top : drawing.left;
            LONG& drawEnd = vertical ? drawing.bottom : drawing.right;
            // The blank lead before the first object is repeated after the last one.
            if (sheet.IsTapeMedia() && sheet.IsTapeMediaNoAG() && result)
                extEnd += std::max<LONG>(0, extStart - drawStart);
            RECT smallest{};
            sheet.GetMinimumSheetRects(&smallest, nullptr);
            const CRect smallestDrawing = sheet.GetMarginRect(smallest);
            // Content shorter than the smallest sheet is raised to that sheet's drawing end.
            extEnd = std::max<LONG>(extEnd, vertical ? smallestDrawing.bottom : smallestDrawing.right);
            // Taken before drawEnd shrinks, so the floor for an empty label cannot exceed the full
            // sheet: a drawing end of 500 gives 500, one of 2000 gives 720.
            const LONG minimum = drawEnd <= 720 ? drawEnd : 720;
            // The label is only ever shortened here; content reaching past the sheet's own drawing
            // area does not lengthen it.
            if (extEnd < drawEnd)
                drawEnd = extEnd;
            // An empty label has no content to measure. With the drawing area starting at 20, an
            // end of 300 and a minimum length of 400, the end becomes 420, and the floor of 720
            // then raises it to 720.
            if (!result) {
                drawEnd = std::max<LONG>(drawEnd, drawStart + sheet.m_minLength);
                drawEnd = std::max<LONG>(drawEnd, minimum);
            }
            // The end margin is added back to get from the drawing area to the outer label edge;
            // the index picks the margin at the end that moves.
            const int endMargin = sheet.GetMargin(vertical ? 3 : 2);
            if (vertical)
                label.bottom = endMargin + drawing.bottom;
            else
                label.right = endMargin + drawing.right;
            // Valid until SetModifiedFlag or DeleteContents empties it.
            m_cachedSheetRect = label;
        }
    }
    if (labelOut)
        *labelOut = label;
    if (drawingOut)
        *drawingOut = drawing;
    return result;
}

int CVxDoc::GetPrinterToScreenScale()
{
    // The screen's logical inch: the offscreen and desktop platforms both report 96.
    const int screenDpi = 96;
    // The ratio is in thousandths: a 300 dpi printer gives 300 * 1000 / 96 = 3125. Only the
    // horizontal resolution is used.
    return MulDiv(GetActivePage()->m_sheet.GetPrinterResolution().cx, 1000, screenDpi);
}

void CVxDoc::SetPaperColors(CDC* dc)
{
    if (!dc)
        return;
    const CLayoutSheet& sheet = GetActivePage()->m_sheet;
    // Only a monochrome sheet uses its own ink and paper colours; others are drawn in black on
    // white.
    if (sheet.m_monochrome) {
        dc->SetTextColor(sheet.m_inkColor);
        dc->SetBkColor(sheet.m_paperColor);
    } else {
        dc->SetTextColor(0);
        dc->SetBkColor(0xFFFFFF);
    }
}

// ---- changed objects -------------------------------------------------------------------

void CVxDoc::NoteChangedObject(CVxObj* obj)
{
    // An object already noted is not added again, so it appears once however often it changes
    // between two flushes.
    if (obj && !m_changedObjects.FindObj(obj))
        m_changedObjects.AddTail(AsObject(obj));
}

void CVxDoc::FlushChangedObjects(BOOL all)
{
    IVxFrameServices* frame = vx::FrameServices();
    // Returning here leaves the noted objects in the list, so they wait for a flush that finds the
    // frame's bars created.
    if (!frame || !m_pDocTemplate || !frame->AreBarsCreated())
        return;
    if (frame->GetEditorMode() == 2 && frame->HasObjectDock() && frame->GetObjectDockTab() == 2) {
        if (all) {
            CVxObjList* list = GetObjectList();
            for (POSITION pos = list->GetHeadPosition(); pos;)
                NoteChangedObject(list->GetNextObj(pos));
        }
        frame->RefreshObjectDockTab(2, TRUE);
    }
    // The notes are also dropped when the dock shows something else, so they do not pile up for a
    // tab nobody sees.
    m_changedObjects.RemoveAll();
}

void CVxDoc::OnIdleNotifyChanged(LPARAM value)
{
    // SetModifiedFlag only raises this flag, so a burst of edits costs a single pass over the page
    // at idle time.
    if (m_contentsChanged) {
        CVxObjList* list = GetObjectList();
        for (POSITION pos = list->GetHeadPosition(); pos;)
            list->GetNextObj(pos)->QueryState(VxQuery::ContentsChanged, value);
        FlushChangedObjects(FALSE);
    }
    // Cleared after the pass, so a flag raised again while the objects answer the query does not
    // start another pass.
    m_contentsChanged = 0;
}

// ---- views and frame -------------------------------------------------------------------

void CVxDoc::SelectInViews(CVxObj* obj, BOOL add)
{
    ForEachView(this, [&](IVxDocView* v) {
        v->Select(obj, add);
        v->AdjustToSelection(obj);
    });
}

void CVxDoc::EndSelection()
{
    // A null object without add stands for an empty selection; the text edit is then closed
    // separately.
    SelectInViews(nullptr, FALSE);
    SetActiveTextObject(nullptr);
}

void CVxDoc::SetActiveTextObject(CVxObj* obj)
{
    // Only text objects can be edited in place. Another kind counts as none, which ends text
    // editing in the views.
    if (obj && !obj->IsKindOf(RUNTIME_CLASS(CTextObj)))
        obj = nullptr;
    ForEachView(this, [&](IVxDocView* v) { v->SetEditedText(obj); });
    if (IVxDocView* first = GetFirstLabelDocView())
        first->ShowTextEdit(obj != nullptr);
}

IVxDocView* CVxDoc::GetFirstLabelDocView()
{
    // Asks for the view that reports itself as the active label view, where GetFirstDocView takes
    // the first document view of whatever state. Null means there is none.
    for (CView* v : GetViews())
        if (auto* view = dynamic_cast<IVxDocView*>(v); view && view->IsActiveLabelView())
            return view;
    return nullptr;
}

IVxDocView* CVxDoc::GetFirstDocView()
{
    for (CView* v : GetViews())
        if (auto* view = dynamic_cast<IVxDocView*>(v))
            return view;
    return nullptr;
}

CView* CVxDoc::GetFirstLabelWindow()
{
    IVxDocView* view = GetFirstLabelDocView();
    return view ? view->GetViewWindow() : nullptr;
}

CVxView* CVxDoc::GetFirstLabelView()
{
    IVxDocView* view = GetFirstLabelDocView();
    return view ? view->GetVxView() : nullptr;
}

CVxView* CVxDoc::GetFirstVxView()
{
    IVxDocView* view = GetFirstDocView();
    return view ? view->GetVxView() : nullptr;
}

void CVxDoc::NotifyPropertyBarsPageChanged()
{
    // The message carries the address of the active page's own sheet, not a copy.
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->SendToPropertyBars(VXM_PAPER_CHANGED, WPARAM(-1), reinterpret_cast<LPARAM>(&GetActivePage()->m_sheet));
}

void CVxDoc::UpdateModeBarState()
{
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->UpdateModeBarState();
}

void CVxDoc::NotifySideBarPageState()
{
    IVxFrameServices* frame = vx::FrameServices();
    if (!frame || !frame->HasObjectDock())
        return;
    const CLayoutSheet& sheet = GetActivePage()->m_sheet;
    frame->SendToObjectDock(VXM_SIDEBAR_MEDIA, 6001, LPARAM(sheet.GetMediaFlags() & 1));
    // An open merge table sets this to 1 whatever the sheet's orientation is.
    const WPARAM w = (m_merge && m_merge->IsTableOpen()) ? 1 : WPARAM(sheet.m_orientation);
    frame->PostToObjectDock(VXM_SIDEBAR_ORIENT, w, 0);
}

void CVxDoc::RefreshViews()
{
    // The zoom is brought up to date before the repaint is requested, and the last step flushes
    // with TRUE so that the whole page counts as changed.
    ForEachView(this, [&](IVxDocView* v) { v->RefreshZoom(); });
    UpdateAllViews(nullptr, VX_HINT_RECT);
    RefreshSplitWindows(nullptr);
    FlushChangedObjects(TRUE);
}

void CVxDoc::RefreshSplitWindows(LPCTSTR pageName)
{
    IVxFrameServices* frame = vx::FrameServices();
    if (!frame)
        return;
    ForEachView(this, [&](IVxDocView* v) { frame->RefreshPageTabs(v->GetVxView(), pageName); });
}

void CVxDoc::SetTextDirection(int direction)
{
    // Nothing happens unless right-to-left support is on and the direction differs, so the objects
    // are not laid out again for no reason.
    if (!vx::AppState().rightToLeftEnabled || direction == m_textDirection)
        return;
    m_textDirection = direction;
    CVxObjList* list = GetObjectList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        obj->SetRightToLeft(direction, GetActiveVxView());
        NoteChangedObject(obj);
    }
    FlushChangedObjects(FALSE);
}

void CVxDoc::RefreshTextObjects()
{
    CVxObjList* list = GetObjectList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (auto* font = DYNAMIC_DOWNCAST(CFontObj, obj)) {
            font->RefreshFont();
        } else if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            // Cells are not in the page's list, so the fonts inside a table have to be reached
            // through its range of cells.
            CVxObjList cells;
            table->GetRangeRect(cells, nullptr);
            for (POSITION c = cells.GetHeadPosition(); c;)
                if (auto* cf = DYNAMIC_DOWNCAST(CFontObj, cells.GetNextObj(c)))
                    cf->RefreshFont();
        }
    }
}

void CVxDoc::RefreshFontObjects()
{
    CVxObjList* list = GetObjectList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (obj->HasStyle(256))
            if (auto* font = DYNAMIC_DOWNCAST(CFontObj, obj))
                font->IsFontChanged();
    }
    UpdateAllViews(nullptr, VX_HINT_RECT);
    if (IVxDocView* first = GetFirstLabelDocView())
        first->ShowTextEdit(FALSE);
}

// ---- undo hooks ------------------------------------------------------------------------

void CVxDoc::AddUndoStep(int code)
{
    if (CUndoManager* undo = GetActiveUndoManager(this))
        undo->NewStep(code);
}

void CVxDoc::BeginPendingUndoStep(int* code)
{
    // Zeroing the caller's code after the step is opened makes later calls with the same variable
    // join that step. A null pointer or a zero code opens nothing.
    if (code && *code) {
        AddUndoStep(*code);
        *code = 0;
    }
}

void CVxDoc::RecordUndo(CVxObj* obj, BYTE kind, int code)
{
    // A nonzero code starts a new step for this record; 0 adds it to the current one.
    if (code)
        AddUndoStep(code);
    if (CUndoManager* undo = GetActiveUndoManager(this))
        undo->RecordObject(GetObjectList(), obj, kind);
}

void CVxDoc::RecordUndoInPendingStep(CVxObj* obj, BYTE kind, int* code)
{
    BeginPendingUndoStep(code);
    RecordUndo(obj, kind, 0);
}

void CVxDoc::RecordUndoFirstTime(CVxObj* obj, BYTE kind, int code)
{
    // The first call opens a step and leaves the latch at 0, so later calls only add records and
    // ignore their code. The latch must be set back to a negative value before another step can
    // open this way.
    if (m_undoLatch < 0) {
        m_undoLatch = code;
        BeginPendingUndoStep(&m_undoLatch);
    }
    RecordUndo(obj, kind, 0);
}

void CVxDoc::DiscardUndoSteps(int code)
{
    if (CUndoManager* undo = GetActiveUndoManager(this))
        undo->DiscardStepsUntil(code);
}

// ---- linked objects --------------------------------------------------------------------

namespace {

// Asked with 0 to learn whether an object takes part in links at all, and with a link number for
// its role in that one link.
INT_PTR LinkQuery(CVxObj* obj, int n) { return obj->LinkStatus(n); }

// Visits the objects of a list that take part in links, table cells included; groups are
// entered when asked (their members visited in the same order) and never visited themselves.
void VisitLinked(CVxObjList* list, bool reverse, bool intoGroups, const std::function<void(CVxObj*)>& fn)
{
    if (!list)
        return;
    // Works on a copy of the pointers, which makes the reverse order simple and keeps the walk
    // independent of changes to the list by fn. Fn must not delete objects still to come.
    std::vector<CVxObj*> items;
    for (POSITION pos = list->GetHeadPosition(); pos;)
        items.push_back(list->GetNextObj(pos));
    if (reverse)
        std::reverse(items.begin(), items.end());
    for (CVxObj* obj : items) {
        if (auto* grp = DYNAMIC_DOWNCAST(CGrpObj, obj)) {
            if (intoGroups)
                VisitLinked(&grp->m_objects, reverse, intoGroups, fn);
            continue;
        }
        // A table that is itself linked is visited as one object, and its cells are then left out.
        if (LinkQuery(obj, 0)) {
            fn(obj);
            continue;
        }
        if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            CVxObjList cells;
            table->GetRangeRect(cells, nullptr);
            VisitLinked(&cells, reverse, false, fn);
        }
    }
}

void CollectUsedIds(CVxObjList* list, std::vector<bool>& used, int depth)
{
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (auto* grp = DYNAMIC_DOWNCAST(CGrpObj, obj)) {
            // Groups are opened only at page level; a group inside another group or in a cell adds
            // no numbers.
            if (depth == 0)
                CollectUsedIds(&grp->m_objects, used, depth + 1);
            continue;
        }
        if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            CVxObjList cells;
            table->GetRangeRect(cells, nullptr);
            CollectUsedIds(&cells, used, depth + 1);
        }
        // Below page level a number counts as used even when the object reports no link. The
        // bounds keep the index inside the 256 entries and leave out 0, which means no number.
        if ((depth > 0 || LinkQuery(obj, 0)) && obj->m_linkId > 0 && obj->m_linkId < 256)
            used[std::size_t(obj->m_linkId)] = true;
    }
}

} // namespace

void CVxDoc::AssignFreeLinkId(CVxObj* obj)
{
    if (!obj)
        return;
    std::vector<bool> used(256, false);
    CollectUsedIds(GetObjectList(), used, 0);
    int id = 0;
    // Takes the lowest free number: with 1, 2 and 4 in use, the result is 3. The object's own old
    // number counts as used if it is already linked on the page.
    for (int n = 1; n <= 255; ++n) {
        if (!used[std::size_t(n)]) {
            id = n;
            break;
        }
    }
    // All 255 numbers taken: the object still becomes a parent, with no number that another
    // link uses; the next state repair makes it ordinary again.
    obj->m_linkStatus |= VX_LINK_PARENT;
    obj->m_linkId = id;
}

CVxObj* CVxDoc::FindLinkPartner(CVxObjList* list, int linkId, CVxObj* skip)
{
    CVxObj* found = nullptr;
    VisitLinked(list, false, true, [&](CVxObj* obj) {
        // The visit cannot be stopped early, so the test on found keeps the first match, which is
        // the lowest parent in drawing order. Skip lets a parent search for rivals without finding
        // itself.
        if (!found && obj != skip && (LinkQuery(obj, linkId) & VX_LINK_PARENT))
            found = obj;
    });
    return found;
}

int CVxDoc::CountLinkedObjects(CVxObjList* list, int linkId, CVxObjList* out, CVxObj* skip)
{
    int count = 0;
    VisitLinked(list, false, true, [&](CVxObj* obj) {
        if (obj != skip && (LinkQuery(obj, linkId) & VX_LINK_CHILD)) {
            ++count;
            // Matches are appended to the caller's list, which is not emptied first.
            if (out)
                out->AddTail(AsObject(obj));
        }
    });
    return count;
}

namespace {
void HandTextToChildren(CVxObjList* page, CVxObj* parent)
{
    CString text;
    parent->GetText(text);
    const int id = parent->m_linkId;
    for (POSITION pos = page->GetHeadPosition(); pos;) {
        CVxObj* obj = page->GetNextObj(pos);
        if (obj == parent)
            continue;
        // A table receives the text whatever its own state, because the children may be among its
        // cells; the number goes along so that it can tell which link is meant.
        if ((LinkQuery(obj, id) & VX_LINK_CHILD) || obj->IsKindOf(RUNTIME_CLASS(CTableObj)))
            obj->SetLinkedText(text, id);
    }
}
} // namespace

void CVxDoc::PropagateLinkedText(CVxObj* parent)
{
    if (!parent)
        return;
    HandTextToChildren(GetObjectList(), parent);
    RefreshViews();
}

void CVxDoc::PropagateAllLinkedText(CVxObjList* list)
{
    CVxObjList* page = GetObjectList();
    // Parents come from the given list, children from the active page. Going from top to bottom
    // lets the lowest of several parents with one number write last, the same one UpdateLinkStates
    // keeps. Unlike PropagateLinkedText, this does not refresh the views.
    VisitLinked(list, true, true, [&](CVxObj* obj) {
        if (obj->m_linkStatus & VX_LINK_PARENT)
            HandTextToChildren(page, obj);
    });
}

void CVxDoc::ClearLinks(CVxObjList* list)
{
    if (!list)
        return;
    for (POSITION pos = list->GetTailPosition(); pos;) {
        CVxObj* obj = list->GetPrevObj(pos);
        if (auto* grp = DYNAMIC_DOWNCAST(CGrpObj, obj)) {
            // Members are cleared at whatever depth they lie, and the group's own link afterwards.
            // Nothing is recorded for undo here.
            ClearLinks(&grp->m_objects);
            grp->ClearLink();
            continue;
        }
        if (LinkQuery(obj, 0)) {
            obj->ClearLink();
            continue;
        }
        if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            CVxObjList cells;
            table->GetRangeRect(cells, nullptr);
            ClearLinks(&cells);
        }
    }
}

void CVxDoc::UpdateLinkStates(CVxObjList* list, BOOL recordUndo)
{
    if (!list)
        return;
    // Partners are looked for on the whole active page, not just in the given list, so a few
    // objects can be checked against the rest.
    CVxObjList* page = GetObjectList();
    auto record = [&](CVxObj* obj) {
        // Has to run before the link fields change, so that the undo manager is given the old
        // state. The records join the current step.
        if (recordUndo)
            RecordUndo(obj, VX_UNDO_CHANGED, 0);
    };
    // Children whose parent is gone.
    VisitLinked(list, true, true, [&](CVxObj* obj) {
        if (!(obj->m_linkStatus & VX_LINK_CHILD))
            return;
        // Number 0 belongs to no link, so the leftover child flag is removed without an undo
        // record or a repaint.
        if (obj->m_linkId == 0) {
            obj->m_linkStatus &= ~VX_LINK_CHILD;
        } else if (!FindLinkPartner(page, obj->m_linkId, nullptr)) {
            record(obj);
            obj->m_linkStatus &= ~VX_LINK_CHILD;
            obj->m_linkId = 0;
            obj->Invalidate(nullptr);
        }
    });
    // Parents without children.
    VisitLinked(list, true, false, [&](CVxObj* obj) {
        // Parents inside groups are not visited in this pass or the next, so they keep their role.
        // Children inside groups do count and keep a parent alive.
        if ((obj->m_linkStatus & VX_LINK_PARENT) && CountLinkedObjects(page, obj->m_linkId, nullptr, nullptr) < 1) {
            record(obj);
            obj->m_linkStatus &= ~VX_LINK_PARENT;
            obj->m_linkId = 0;
            obj->Invalidate(nullptr);
        }
    });
    // Of several parents with one number, the lowest in the drawing order keeps it.
    VisitLinked(list, true, false, [&](CVxObj* obj) {
        // With two parents numbered 5, the upper one is visited first, finds the lower and gives
        // up its number; the lower then finds no rival and keeps it. The children stay linked
        // throughout, since one parent remains.
        if ((obj->m_linkStatus & VX_LINK_PARENT) && FindLinkPartner(page, obj->m_linkId, obj)) {
            record(obj);
            obj->m_linkStatus &= ~VX_LINK_PARENT;
            obj->m_linkId = 0;
        }
    });
    if (m_pDocTemplate)
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->PostToObjectDock(VXM_SIDEBAR_RELOAD, 1, 0);
}
