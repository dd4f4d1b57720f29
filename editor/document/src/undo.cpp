/*
 * Keeps the undo history as steps, each a list of records that can swap their saved state with the
 * live one. A second Exchange reverses the first, so undo and redo run the same code and differ in
 * direction: undo takes records from last to first, redo from first to last. Object records find
 * their target by list and index, which makes that order essential. The manager's m_current is -1
 * while nothing is undone, and otherwise the index of the oldest undone step.
 */
#include "vx/document/undo.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/bkgrobj.h"
#include "vx/objects/grpobj.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CUndoBuf, CObject)
IMPLEMENT_DYNAMIC(CUndoBufSheet, CUndoBuf)

namespace {
int g_undoMax = 10;
}

int GetUndoMax()
{
    return g_undoMax;
}

void SetUndoMax(int steps)
{
    // A limit of 0 would make NewStep take the front of an empty list.
    g_undoMax = steps < 1 ? 1 : steps;
}

// ---- CUndoBuf --------------------------------------------------------------------------

CUndoBuf::~CUndoBuf()
{
    // Removed objects (kind 2) and clones (kinds 3 and 7) are the record's; detached objects
    // (kind 5) live on elsewhere.
    if (m_object && (m_kind == VX_UNDO_REMOVED || m_kind == VX_UNDO_CHANGED || m_kind == VX_UNDO_TEXT))
        m_object->Delete();
    m_object = nullptr;
}

// The object must still be in the list when this is called, and a change or move must not have
// happened yet, because the clone or rectangle taken here is the state to return to.
BOOL CUndoBuf::Init(CVxObjList* list, CVxObj* obj, BYTE kind)
{
    if (!list || !obj)
        return FALSE;
    const int index = list->IndexOf(obj);
    if (index < 0)
        return FALSE;
    switch (kind) {
    case VX_UNDO_ADDED:
    case VX_UNDO_REINSERTED:
        // Kept only to identify the object. With m_object left null, the record owns nothing.
        m_subject = obj;
        break;
    case VX_UNDO_CHANGED:
    case VX_UNDO_TEXT:
        m_object = obj->Clone();
        if (!m_object)
            return FALSE;
        break;
    case VX_UNDO_MOVED:
        m_rect = obj->m_rect;
        break;
    case VX_UNDO_REMOVED:
    case VX_UNDO_DETACHED:
        // The caller takes the object out of the list next; the record keeps it from then on.
        m_object = obj;
        break;
    default:
        break;
    }
    m_index = index;
    m_list = list;
    m_kind = kind;
    // Exchange clears the object's parent group on removal, so the group is remembered here for
    // putting it back.
    m_listOwner = obj->m_parentGroup;
    return TRUE;
}

namespace {

// Null for an index at or past the end, which Exchange takes as a request to append when it
// reinserts.
CVxObj* LiveAt(CVxObjList* list, int index)
{
    if (!list || index < 0)
        return nullptr;
    POSITION pos = list->FindIndex(index);
    return pos ? list->GetObjAt(pos) : nullptr;
}

CVxDoc* DocOf(CVxObj* a, CVxObj* b = nullptr)
{
    if (a && a->m_document)
        return a->m_document;
    return b ? b->m_document : nullptr;
}

} // namespace

void CUndoBuf::Exchange()
{
    if (!m_list)
        return;
    CVxObj* live = LiveAt(m_list, m_index);
    switch (m_kind) {
    case VX_UNDO_ADDED:
    case VX_UNDO_REINSERTED:
        if (!live)
            return;
        live->Invalidate(nullptr);
        m_object = live;
        m_subject = live;
        m_list->RemoveAt(m_list->FindIndex(m_index));
        live->m_parentGroup = nullptr;
        // Flipping the kind makes the next call reverse this one. It also settles ownership: the
        // destructor deletes a removed object but not a detached one.
        m_kind = m_kind == VX_UNDO_ADDED ? VX_UNDO_REMOVED : VX_UNDO_DETACHED;
        return;
    case VX_UNDO_REMOVED:
    case VX_UNDO_DETACHED: {
        if (!m_object)
            return;
        if (!live) {
            // The index is corrected to the real place. With a recorded index of 3 and only 2
            // objects left, the object lands at 2, where the next Exchange will look for it.
            m_index = int(m_list->GetCount());
            m_list->AddTail(m_object);
        } else {
            m_list->InsertBefore(m_list->FindIndex(m_index), m_object);
        }
        CVxObj* back = m_object;
        // The list holds the object again, so the record lets go of it.
        m_object = nullptr;
        m_subject = back;
        back->m_parentGroup = m_listOwner;
        m_kind = m_kind == VX_UNDO_REMOVED ? VX_UNDO_ADDED : VX_UNDO_REINSERTED;
        // A group's member is never selected on its own.
        if (CVxDoc* doc = DocOf(back); doc && !m_listOwner)
            doc->SelectInViews(back, TRUE);
        return;
    }
    case VX_UNDO_MOVED: {
        if (!live)
            return;
        live->Invalidate(nullptr);
        const RECT previous = live->m_rect;
        live->SetRect(m_rect);
        // The old rectangle becomes the saved one, ready for the opposite move.
        m_rect = previous;
        if (CVxDoc* doc = DocOf(live))
            doc->SelectInViews(live, TRUE);
        return;
    }
    case VX_UNDO_CHANGED:
    case VX_UNDO_TEXT: {
        if (!live || !m_object)
            return;
        live->Invalidate(nullptr);
        CVxDoc* doc = DocOf(live, m_object);
        if (auto* liveGroup = DYNAMIC_DOWNCAST(CGrpObj, live)) {
            if (auto* copy = DYNAMIC_DOWNCAST(CGrpObj, m_object)) {
                // The group stays in its list slot and the swap is left to the copy, so m_object
                // keeps holding the copy.
                copy->ExchangeWithCopy(liveGroup, this);
                if (doc)
                    doc->SelectInViews(liveGroup, TRUE);
            }
            return;
        }
        CVxObj* clone = m_object;
        m_list->SetAt(m_list->FindIndex(m_index), clone);
        if (doc) {
            if (CUndoManager* undo = GetActiveUndoManager(doc))
                undo->ReplaceObjectInRecords(live, clone, this);
            if (m_kind == VX_UNDO_TEXT) {
                // The answer to this query is a pointer carried as an integer. If there is one,
                // that object becomes the active text instead of the clone.
                auto* text = reinterpret_cast<CVxObj*>(clone->QueryState(VxQuery::TableCell));
                doc->SetActiveTextObject(text ? text : clone);
                clone->Invalidate(nullptr);
            } else {
                doc->SelectInViews(clone, TRUE);
            }
            // Text that others are linked to has changed with the swap, so it is passed on. For a
            // table this is done cell by cell.
            if (clone->LinkStatus() & VX_LINK_PARENT) {
                doc->PropagateLinkedText(clone);
            } else if (auto* table = DYNAMIC_DOWNCAST(CTableObj, clone)) {
                CVxObjList cells;
                table->GetRangeRect(cells, nullptr);
                for (POSITION pos = cells.GetHeadPosition(); pos;) {
                    CVxObj* cell = cells.GetNextObj(pos);
                    if (cell->LinkStatus() & VX_LINK_PARENT)
                        doc->PropagateLinkedText(cell);
                }
            }
        }
        // The displaced object is now the saved state, and the record owns it until the next swap.
        m_object = live;
        return;
    }
    default:
        return;
    }
}

// ---- CUndoBufSheet ---------------------------------------------------------------------

CUndoBufSheet::~CUndoBufSheet()
{
    delete m_sheet;
    m_sheet = nullptr;
    // The base destructor doesn't delete objects of this kind, so the background clone is freed
    // here.
    if (m_object && m_kind == VX_UNDO_BACKGROUND)
        m_object->Delete();
    m_object = nullptr;
}

BOOL CUndoBufSheet::Init(CVxDoc* doc, CLayoutSheet* sheet, BYTE kind)
{
    if (!doc || !sheet)
        return FALSE;
    CLayoutPage* page = doc->GetActivePage();
    // The sheet must be the active page's own, compared by address, because Exchange works on the
    // active page and not on a stored sheet pointer.
    if (!page || &page->m_sheet != sheet)
        return FALSE;
    if (kind == VX_UNDO_PAPER) {
        m_sheet = new CLayoutSheet(*sheet);
    } else if (kind == VX_UNDO_BACKGROUND) {
        m_object = page->m_background.Clone();
        if (!m_object)
            return FALSE;
    }
    m_document = doc;
    m_kind = kind;
    return TRUE;
}

void CUndoBufSheet::Exchange()
{
    if (!m_document)
        return;
    CLayoutPage* page = m_document->GetActivePage();
    if (!page)
        return;
    if (m_kind == VX_UNDO_PAPER && m_sheet) {
        // Contents are swapped by copying through a temporary, so the page's sheet keeps its
        // address.
        CLayoutSheet temp(page->m_sheet);
        page->m_sheet.CopyFrom(*m_sheet);
        m_sheet->CopyFrom(temp);
        m_document->RefreshViews();
    } else if (m_kind == VX_UNDO_BACKGROUND && m_object) {
        CBkgrObj temp;
        CopyObjectFrom(&temp, &page->m_background);
        CopyObjectFrom(&page->m_background, m_object);
        CopyObjectFrom(m_object, &temp);
        m_document->RefreshViews();
    }
}

// ---- CUndoList -------------------------------------------------------------------------

CUndoList::~CUndoList()
{
    for (CUndoBuf* r : m_records)
        delete r;
}

BOOL CUndoList::AddRecord(CVxObjList* list, CVxObj* obj, BYTE kind)
{
    auto* r = new CUndoBuf;
    if (!r->Init(list, obj, kind)) {
        delete r;
        return FALSE;
    }
    m_records.push_back(r);
    return TRUE;
}

BOOL CUndoList::AddSheetRecord(CVxDoc* doc, CLayoutSheet* sheet, BYTE kind)
{
    auto* r = new CUndoBufSheet;
    if (!r->Init(doc, sheet, kind)) {
        delete r;
        return FALSE;
    }
    m_records.push_back(r);
    return TRUE;
}

// Goes backwards because an index is valid only with the later changes taken back. If A is added
// at 0 and then B at 0, B's record must remove index 0 first; in the other order A's record would
// take out B. Returns TRUE if the step held a sheet record.
BOOL CUndoList::UndoAll()
{
    BOOL sheet = FALSE;
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        sheet = sheet || (*it)->IsKindOf(RUNTIME_CLASS(CUndoBufSheet));
        (*it)->Exchange();
    }
    return sheet;
}

BOOL CUndoList::RedoAll()
{
    BOOL sheet = FALSE;
    for (CUndoBuf* r : m_records) {
        sheet = sheet || r->IsKindOf(RUNTIME_CLASS(CUndoBufSheet));
        r->Exchange();
    }
    return sheet;
}

// ---- CUndoManager ----------------------------------------------------------------------

CUndoManager::~CUndoManager()
{
    Clear();
}

void CUndoManager::DeleteFrom(int index)
{
    while (int(m_steps.size()) > index) {
        delete m_steps.back();
        m_steps.pop_back();
    }
}

void CUndoManager::Clear()
{
    DeleteFrom(0);
    m_current = -1;
}

void CUndoManager::NewStep(int code)
{
    // A new action drops the undone steps, so they can no longer be redone.
    if (m_current >= 0)
        DeleteFrom(m_current);
    m_current = -1;
    // With a limit of 10 and 10 steps stored, the oldest goes and the count stays at 10.
    if (int(m_steps.size()) >= GetUndoMax()) {
        delete m_steps.front();
        m_steps.erase(m_steps.begin());
    }
    m_steps.push_back(new CUndoList(code));
}

void CUndoManager::RecordObject(CVxObjList* list, CVxObj* obj, BYTE kind)
{
    if (m_steps.empty() || !obj)
        return;
    // A group's member is recorded as its outermost group, and unless the kind is text it becomes
    // a change, which clones the whole group. The list passed in must hold that group, or no
    // record is added.
    if (CGrpObj* top = obj->GetOutermostGroup()) {
        obj = top;
        if (kind != VX_UNDO_TEXT)
            kind = VX_UNDO_CHANGED;
    }
    m_steps.back()->AddRecord(list, obj, kind);
    if (kind == VX_UNDO_TEXT)
        obj->m_insertMark = 0;
}

void CUndoManager::AddToCurrentStep(CVxDoc* doc, CLayoutSheet* sheet, BYTE kind)
{
    if (m_steps.empty())
        return;
    m_steps.back()->AddSheetRecord(doc, sheet, kind);
}

// With 5 steps and m_current at 3, steps 0 to 2 can be undone and steps 3 and 4 redone.
int CUndoManager::CountUndoable() const
{
    return m_current < 0 ? int(m_steps.size()) : m_current;
}

int CUndoManager::CountRedoable() const
{
    return m_current < 0 ? 0 : int(m_steps.size()) - m_current;
}

BOOL CUndoManager::Undo(int n)
{
    n = std::min(n, CountUndoable());
    BOOL sheet = FALSE;
    int i = m_current < 0 ? int(m_steps.size()) - 1 : m_current - 1;
    for (; n > 0 && i >= 0; --n, --i) {
        if (m_steps[std::size_t(i)]->UndoAll())
            sheet = TRUE;
        // Marks this step as the oldest undone one. Undoing 2 of 5 steps runs 4, then 3, and
        // leaves 3 here.
        m_current = i;
    }
    return sheet;
}

BOOL CUndoManager::Redo(int n)
{
    n = std::min(n, CountRedoable());
    BOOL sheet = FALSE;
    for (; n > 0; --n) {
        if (m_current < 0 || m_current >= int(m_steps.size())) {
            m_current = -1;
            return sheet;
        }
        if (m_steps[std::size_t(m_current)]->RedoAll())
            sheet = TRUE;
        ++m_current;
    }
    // Once the last step is redone nothing is undone any more, which is written as -1 and not as
    // the step count.
    if (m_current >= int(m_steps.size()))
        m_current = -1;
    return sheet;
}

int CUndoManager::GetCurrentActionCode() const
{
    if (m_current >= 0 || m_steps.empty())
        return 0;
    return m_steps.back()->m_code;
}

// Drops steps from the newest back to the first one with this code, that one included. If no step
// has it, all of them go. A code of 0 deletes nothing and only resets the position.
void CUndoManager::DiscardStepsUntil(int code)
{
    if (code != 0) {
        while (!m_steps.empty()) {
            const bool last = m_steps.back()->m_code == code;
            delete m_steps.back();
            m_steps.pop_back();
            if (last)
                break;
        }
    }
    m_current = -1;
}

// Searches from the newest step for the record that added this object, and removes it without
// deleting the object.
BOOL CUndoManager::DiscardObjectCreation(CVxObj* obj)
{
    if (!obj)
        return FALSE;
    for (int i = int(m_steps.size()) - 1; i >= 0; --i) {
        auto& records = m_steps[std::size_t(i)]->m_records;
        for (auto it = records.begin(); it != records.end(); ++it) {
            CUndoBuf* r = *it;
            if (r->m_kind != VX_UNDO_ADDED || r->m_subject != obj)
                continue;
            delete r;
            records.erase(it);
            if (records.empty()) {
                delete m_steps[std::size_t(i)];
                m_steps.erase(m_steps.begin() + i);
                // Removing an earlier step moves the later ones down: with m_current at 3 and step
                // 1 gone, it becomes 2.
                if (m_current > i)
                    --m_current;
                if (m_current >= int(m_steps.size()))
                    m_current = -1;
            }
            return TRUE;
        }
    }
    return FALSE;
}

// Works from the oldest record up to the stop record, which is left alone together with everything
// after it.
void CUndoManager::ReplaceObjectInRecords(CVxObj* oldObj, CVxObj* newObj, CUndoBuf* stop)
{
    for (CUndoList* step : m_steps) {
        for (CUndoBuf* r : step->m_records) {
            if (r == stop)
                return;
            r->ReplaceObject(oldObj, newObj);
        }
    }
}
