/*
 * Composite objects of a document, a group and a table, together with the background object. Both
 * composites own the objects in their list, delete them on destruction, clone them deeply and pass
 * a new document pointer down to them. Group members carry a back pointer to their group, which
 * has to be set whenever a member moves in or out; table cells are added without one. The group's
 * rectangle is derived from its members and is recalculated when one is added or on a state query.
 */
#include "vx/graphicservices.h"

#include "vx/res.h"
#include "vx/undo.h"
#include "vx/vxdoc.h"

IMPLEMENT_SERIAL(CGrpObj, CVxObj, 0)
IMPLEMENT_SERIAL(CTableObj, CVxObj, 0)
IMPLEMENT_SERIAL(CBkgrObj, CVxObj, 0)

namespace {
// Objects are deleted first and the list is emptied afterwards, so the positions stay valid during
// the loop.
void DeleteAll(CVxObjList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        list.GetNextObj(pos)->Delete();
    list.RemoveAll();
}
} // namespace

// ---- CGrpObj ---------------------------------------------------------------------------

CGrpObj::~CGrpObj()
{
    DeleteAll(m_objects);
}

CVxObj* CGrpObj::Clone()
{
    auto* g = new CGrpObj;
    // Assigning through the base class leaves the clone's member list empty. It is then filled
    // with clones, since shared pointers would be deleted by both destructors.
    static_cast<CVxObj&>(*g) = *this;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* c = m_objects.GetNextObj(pos)->Clone();
        c->m_parentGroup = g;
        g->m_objects.AddTail(c);
    }
    return g;
}

void CGrpObj::SetDocument(CVxDoc* doc)
{
    CVxObj::SetDocument(doc);
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->SetDocument(doc);
}

INT_PTR CGrpObj::QueryState(int code, LPARAM arg, void* out)
{
    if (code == 6) {
        RecalcRect();
        return 1;
    }
    return CVxObj::QueryState(code, arg, out);
}

// The union of the members' normalised rectangles: (10,10,50,40) and (60,30,20,80), which
// normalises to (20,30,60,80), give (10,10,60,80). Min and max also count a member of zero width
// or height. A group without members keeps its old rectangle.
void CGrpObj::RecalcRect()
{
    CRect all;
    bool first = true;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CRect r(m_objects.GetNextObj(pos)->m_rect);
        r.NormalizeRect();
        if (first)
            all = r;
        else
            all = CRect(std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                        std::max(all.bottom, r.bottom));
        first = false;
    }
    if (!first)
        m_rect = all;
}

void CGrpObj::AddMember(CVxObj* obj)
{
    if (!obj)
        return;
    obj->m_parentGroup = this;
    obj->SetDocument(m_document);
    m_objects.AddTail(obj);
    RecalcRect();
}

// Members are taken from the tail and each is inserted directly behind the group, which restores
// their order: A, B, C ends up as group, A, B, C. A member with an empty rectangle is deleted
// instead of released. The group itself stays in the list, now without members.
BOOL CGrpObj::BreakApart(CVxObjList* list)
{
    if (!list)
        return FALSE;
    POSITION at = list->FindObj(this);
    while (!m_objects.IsEmpty()) {
        CVxObj* child = reinterpret_cast<CVxObj*>(m_objects.RemoveTail());
        child->m_parentGroup = nullptr;
        CRect r(child->m_rect);
        r.NormalizeRect();
        if (r.IsRectEmpty()) {
            child->Delete();
            continue;
        }
        if (at)
            list->InsertAfter(at, child);
        else
            list->AddTail(child);
    }
    return TRUE;
}

void CGrpObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(2450);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

void CGrpObj::ExchangeWithCopy(CGrpObj* live, CUndoBuf* record)
{
    if (!live)
        return;
    CUndoManager* undo = m_document ? GetActiveUndoManager(m_document) : nullptr;
    POSITION a = live->m_objects.GetHeadPosition(), b = m_objects.GetHeadPosition();
    // Members are paired by position before the lists are swapped, so the undo records can be
    // switched from the live member to its counterpart. The walk ends with the shorter list.
    while (a && b && undo) {
        CVxObj* liveMember = live->m_objects.GetNextObj(a);
        CVxObj* copyMember = m_objects.GetNextObj(b);
        undo->ReplaceObjectInRecords(liveMember, copyMember, record);
    }
    CVxObjList temp;
    temp.AddTail(&live->m_objects);
    live->m_objects.RemoveAll();
    live->m_objects.AddTail(&m_objects);
    m_objects.RemoveAll();
    m_objects.AddTail(&temp);
    for (POSITION p = live->m_objects.GetHeadPosition(); p;)
        live->m_objects.GetNextObj(p)->m_parentGroup = live;
    for (POSITION p = m_objects.GetHeadPosition(); p;)
        m_objects.GetNextObj(p)->m_parentGroup = this;

    // The CVxObj parts are swapped last, through a temporary; the member lists have already
    // changed places above.
    CVxObj base;
    base = *live;
    static_cast<CVxObj&>(*live) = *this;
    static_cast<CVxObj&>(*this) = base;
}

// ---- CTableObj -------------------------------------------------------------------------

CTableObj::~CTableObj()
{
    DeleteAll(m_cells);
}

CVxObj* CTableObj::Clone()
{
    auto* t = new CTableObj;
    static_cast<CVxObj&>(*t) = *this;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        t->m_cells.AddTail(m_cells.GetNextObj(pos)->Clone());
    return t;
}

void CTableObj::SetDocument(CVxDoc* doc)
{
    CVxObj::SetDocument(doc);
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetDocument(doc);
}

void CTableObj::SetLinkedText(LPCTSTR text, int linkId)
{
    // A null text is kept here as an empty string, while the cells receive the pointer as it was
    // passed.
    m_receivedTexts.Add(CString(text ? text : u""));
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetLinkedText(text, linkId);
}

BYTE CTableObj::SetInsertMark(BYTE mark)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetInsertMark(mark);
    return CVxObj::SetInsertMark(mark);
}

void CTableObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(22350);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

void CTableObj::GetRangeRect(CVxObjList& out, void*)
{
    // Hands out the cell pointers themselves, not clones; the table still deletes them, so the
    // receiver must not.
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        out.AddTail(m_cells.GetNext(pos));
}

void CTableObj::SetCellObject(int, CVxObj* obj)
{
    if (!obj)
        return;
    obj->SetDocument(m_document);
    m_cells.AddTail(obj);
}

// ---- CBkgrObj --------------------------------------------------------------------------

CBkgrObj::CBkgrObj()
{
    m_backColor = 0xFFFFFF;
}

CVxObj* CBkgrObj::Clone()
{
    auto* b = new CBkgrObj;
    *b = *this;
    return b;
}

void CopyObjectFrom(CVxObj* dst, CVxObj* src)
{
    if (!dst || !src || dst == src)
        return;
    *dst = *src;
    dst->CopyStyleFrom(src, UINT(-1));
}
