/*
 * Implements an object that holds other objects as its members, in the same coordinates as its own
 * rectangle and not relative to it. Moving, resizing and turning are therefore passed down to the
 * members, and after a resize or a turn RecalcRect rebuilds the group's rectangle from theirs.
 * Members point back through m_parentGroup, which must be kept in step whenever they enter or
 * leave m_objects. The group owns what is in that list and deletes it when destroyed, so members
 * handed on have to be taken out first. Merge data and linked text also pass through to the
 * members, followed by a RecalcRect.
 */
#include "vx/objects/grpobj.h"

#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lbxfile.h"
#include "vx/document/legacyimport.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_SERIAL(CGrpObj, CVxObj, 0)

namespace {

// Groups read from a label file nest no deeper than this: a deeper file is damaged and would
// only exhaust the stack.
constexpr int kMaxXmlNesting = 64;
thread_local int g_xmlDepth = 0;

// Joins the bytes low one first and keeps the sign: FE FF gives 0xFFFE, which is -2.
int Le16s(const BYTE* p) { return int(std::int16_t(WORD(p[0] | (p[1] << 8)))); }
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

// One coordinate of the old group extent [from, from + oldExtent] on the new one.
int MapCoordinate(int v, int from, int oldExtent, int to, int newExtent)
{
    // With no old extent there is no ratio to scale by, so the coordinate goes to the middle of
    // the new extent.
    if (oldExtent == 0)
        return to + newExtent / 2;
    // MulDiv keeps the product in 64 bits and rounds to nearest. For example, 150 in an old extent
    // of 200 from 100 lands at 100 in a new extent of 400 from 0.
    return to + MulDiv(v - from, newExtent, oldExtent);
}

} // namespace

// Returns the 24 bytes consumed, or 0 with the object untouched. The header must have 110 bytes
// because the resolution takes up bytes 106 to 109.
int VxReadLegacyCommonRecord(CVxObj& obj, const BYTE* data, std::size_t size, const LegacyRecordHeader& header)
{
    if (!data || size < 24 || header.raw.size() < 110)
        return 0;
    const DWORD resolution = Le32(header.raw.data() + 106);
    if (resolution == 0)
        return 0;
    // Scales file units to 720 per resolution unit, and the results are cut towards zero: at
    // resolution 1440 the factor is 0.5, so -5 becomes -2.
    const double scale = 720.0 / double(resolution);
    obj.m_rect.left = LONG(std::trunc(Le16s(data + 8) * scale));
    obj.m_rect.top = LONG(std::trunc(Le16s(data + 10) * scale));
    obj.m_rect.right = LONG(std::trunc(Le16s(data + 12) * scale));
    obj.m_rect.bottom = LONG(std::trunc(Le16s(data + 14) * scale));
    obj.m_angle = (data[2] & 0x10) ? 270 : 0;
    // The index is capped at 4, so the furthest colour read starts at header byte 98 and stays
    // within the length checked above.
    const int colour = std::min<int>(WORD(data[4] | (data[5] << 8)), 4);
    const COLORREF ink = Le32(header.raw.data() + 82 + 4 * colour) & 0x00FFFFFF;
    obj.m_logPen.lopnColor = ink;
    obj.m_logBrush.lbColor = ink;
    obj.m_backColor = Le32(header.raw.data() + 78) & 0x00FFFFFF;
    return 24;
}

CGrpObj::~CGrpObj()
{
    // GetNextObj moves pos on before Delete runs, so the walk does not depend on the deleted
    // member.
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->Delete();
    m_objects.RemoveAll();
}

// The group takes ownership of the object and widens its rectangle to take it in. A null object is
// ignored.
void CGrpObj::AddMember(CVxObj* obj)
{
    if (!obj)
        return;
    obj->SetDocument(m_document);
    obj->m_parentGroup = this;
    m_objects.AddTail(obj);
    RECT all{};
    UnionRectZeroEmpty(all, m_rect, obj->m_rect);
    m_rect = all;
}

// Empties the group without deleting the members, so they must already have another owner, or the
// caller must give them one. The parent pointer is cleared before a member is recorded for undo.
void CGrpObj::ReleaseChildren()
{
    CLayoutPage* page = m_document && m_document->GetPageList() ? m_document->GetActivePage() : nullptr;
    CUndoManager* undo = m_document ? GetActiveUndoManager(m_document) : nullptr;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* child = m_objects.GetNextObj(pos);
        child->m_parentGroup = nullptr;
        if (undo && page)
            undo->RecordObject(&page->m_objects, child, 5);
    }
    m_objects.RemoveAll();
}

// Returns TRUE only if the rectangle changed. An empty group keeps the one it has.
BOOL CGrpObj::RecalcRect()
{
    RECT all{};
    bool first = true;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* child = m_objects.GetNextObj(pos);
        // Inner groups are brought up to date first, since their rectangles are read just below.
        if (auto* inner = DYNAMIC_DOWNCAST(CGrpObj, child))
            inner->RecalcRect();
        CRect r(child->m_rect);
        r.NormalizeRect();
        // The first member sets the bounds outright; merging it with the zeroed start value would
        // pull the origin into the group.
        if (first)
            all = r;
        else
            all = RECT{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                       std::max(all.bottom, r.bottom)};
        first = false;
    }
    if (first || all == m_rect)
        return FALSE;
    m_rect = all;
    return TRUE;
}

// Swaps contents between the live group and this copy, so that the live object keeps its address.
void CGrpObj::ExchangeWithCopy(CGrpObj* live, CUndoBuf* record)
{
    if (!live)
        return;
    CUndoManager* undo = m_document ? GetActiveUndoManager(m_document) : nullptr;
    POSITION a = live->m_objects.GetHeadPosition(), b = m_objects.GetHeadPosition();
    // Members are paired by position, so the undo records must be redirected before the lists are
    // swapped.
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

    // Assigning through CVxObj exchanges the base part alone and leaves the lists swapped above as
    // they are.
    CVxObj base;
    base = *live;
    static_cast<CVxObj&>(*live) = *this;
    static_cast<CVxObj&>(*this) = base;
}

void CGrpObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(1) << m_name;
        LblSerializeObjectList(ar, m_objects);
        return;
    }
    WORD version = 0;
    ar >> version;
    // Version 0 records carry no name, so reading one there would consume the start of the member
    // list.
    if (version != 0)
        ar >> m_name;
    // Members read so far belong to the group, so a failing record frees them with it.
    {
        LblMemberScope open(this);
        LblSerializeObjectList(ar, m_objects);
    }
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* member = m_objects.GetNextObj(pos);
        member->m_parentGroup = this;
        if (m_document)
            member->SetDocument(m_document);
    }
}

void CGrpObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(2450);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

// Answers for the low seven bits whatever the members are: a mask of 0x85 gives 5.
UINT CGrpObj::HasStyle(UINT mask) { return mask & 127; }

void CGrpObj::SetDocument(CVxDoc* doc)
{
    CVxObj::SetDocument(doc);
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->SetDocument(doc);
}

// Makes a deep copy, as an inner group clones its own members in turn; AddMember sets the new
// parent pointers.
CVxObj* CGrpObj::Clone()
{
    auto* g = new CGrpObj;
    static_cast<CVxObj&>(*g) = *this;
    g->m_name = m_name;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        g->AddMember(m_objects.GetNextObj(pos)->Clone());
    return g;
}

void CGrpObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    // The focus outline is the group's, drawn once around all members.
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->Draw(dc, flags & ~1u);
    CVxObj::Draw(dc, flags);
}

void CGrpObj::DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect)
{
    DragHandleOutline(dc, n, point, mode, outRect);
}

BOOL CGrpObj::MoveBy(int dx, int dy)
{
    // The base class decides first; if it refuses the move, the members stay where they are.
    if (!CVxObj::MoveBy(dx, dy))
        return FALSE;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->MoveBy(dx, dy);
    return TRUE;
}

// Mode 2 stacks the members from the top of the rectangle in list order, modes other than 1 and 2
// scale the group, and mode 1 is left to the base class. Stacked from 100, members 50 and 30 high
// end up at 100 to 150 and 150 to 180.
BOOL CGrpObj::FitToRect(const RECT& rect, int mode, int anchor, int reserved)
{
    if (mode == 1)
        return CVxObj::FitToRect(rect, mode, anchor, reserved);
    if (mode != 2)
        return SetRect(rect);
    const int width = rect.right - rect.left;
    int top = rect.top;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* child = m_objects.GetNextObj(pos);
        CRect r(child->m_rect);
        r.NormalizeRect();
        if (r.Width() <= width)
            child->MoveBy(rect.left - r.left, top - r.top);
        else
            child->FitToRect(RECT{rect.left, top, rect.right, top + (rect.bottom - rect.top)}, 2, anchor, reserved);
        // The rectangle is read again because fitting may have changed the height, and the next
        // member starts at this bottom edge.
        CRect now(child->m_rect);
        now.NormalizeRect();
        top = now.bottom;
    }
    RecalcRect();
    return TRUE;
}

BOOL CGrpObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    const RECT old = m_rect;
    const int ow = old.right - old.left, oh = old.bottom - old.top;
    const int nw = rect.right - rect.left, nh = rect.bottom - rect.top;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* child = m_objects.GetNextObj(pos);
        RECT r = child->m_rect;
        // A group without any extent offers no proportions, so each member gets the whole new
        // rectangle.
        if (ow == 0 && oh == 0) {
            r = rect;
        } else {
            r.left = MapCoordinate(r.left, old.left, ow, rect.left, nw);
            r.right = MapCoordinate(r.right, old.left, ow, rect.left, nw);
            r.top = MapCoordinate(r.top, old.top, oh, rect.top, nh);
            r.bottom = MapCoordinate(r.bottom, old.top, oh, rect.top, nh);
        }
        child->SetRect(r);
    }
    m_rect = rect;
    // Members may round or adjust what they were given, so the final bounds come from them and not
    // from the request.
    RecalcRect();
    return TRUE;
}

BOOL CGrpObj::EditProperties()
{
    if (!m_document)
        return FALSE;
    CVxObjProperty sheet(2450u);
    return sheet.SetupPages(this, VX_PAGE_POSITION) == IDOK;
}

// Each member's centre is turned around the group's centre by the change in angle, then the member
// itself is turned by the same amount.
BOOL CGrpObj::SetAngle(int angle)
{
    const int delta = angle - m_angle;
    if (delta != 0) {
        for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
            CVxObj* child = m_objects.GetNextObj(pos);
            CRect r(child->m_rect);
            r.NormalizeRect();
            // Centres at twice their value, so that odd extents turn without rounding.
            const RECT doubled{2 * m_rect.left, 2 * m_rect.top, 2 * m_rect.right, 2 * m_rect.bottom};
            POINT centre{r.left + r.right, r.top + r.bottom};
            const POINT before = centre;
            // The double remainder brings the angle into 0 to 359: a change of -450 leaves -90,
            // which becomes 270.
            RotatePointAround(doubled, &centre, 1, ((delta % 360) + 360) % 360);
            child->MoveBy((centre.x - before.x) / 2, (centre.y - before.y) / 2);
            child->SetAngle((((child->m_angle + delta) % 360) + 360) % 360);
        }
        // The rectangle is rebuilt only after the loop, because each pass takes the turning centre
        // from m_rect.
        RecalcRect();
    }
    m_angle = angle;
    return TRUE;
}

// Moves the members into the list right after the group, in their old order, or to the end if the
// group is not in it. The emptied group stays in the list for the caller to remove.
BOOL CGrpObj::BreakApart(CVxObjList* list)
{
    if (!list)
        return FALSE;
    POSITION at = list->FindObj(this);
    while (!m_objects.IsEmpty()) {
        CVxObj* child = reinterpret_cast<CVxObj*>(m_objects.RemoveHead());
        child->m_parentGroup = nullptr;
        // Members that report an empty rectangle are deleted, as they have already left the
        // group's list and would have no owner.
        if (child->QueryState(VxQuery::EmptyRect, 1)) {
            child->Delete();
            continue;
        }
        at = at ? list->InsertAfter(at, child) : list->AddTail(child);
    }
    return TRUE;
}

INT_PTR CGrpObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::Recalc:
        return RecalcRect();
    case VxQuery::BoundToField:
        // The first member with a nonzero answer decides, and the rest are not asked.
        for (POSITION pos = m_objects.GetHeadPosition(); pos;)
            if (INT_PTR answer = m_objects.GetNextObj(pos)->QueryState(VxQuery::BoundToField, arg, out))
                return answer;
        return 0;
    case VxQuery::ChangeImage:
        if (!m_name.IsEmpty())
            return 1025;
        return CVxObj::QueryState(code, arg, out);
    // Query 39 (link state) is the group's own: the page's link passes enter groups
    // themselves, and an answer for the members would hand linked text to grouped members
    // and make a pasted group look like the source of linked text.
    default:
        return CVxObj::QueryState(code, arg, out);
    }
}

// Only members already bound to a field are offered the new one; TRUE means at least one accepted
// it.
BOOL CGrpObj::SetMergeField(CDBMergeField* field, DWORD typeMask)
{
    BOOL any = FALSE;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* child = m_objects.GetNextObj(pos);
        if (child->IsBoundToField() && child->SetMergeField(field, typeMask))
            any = TRUE;
    }
    if (any)
        RecalcRect();
    return any;
}

void CGrpObj::ApplyMergeRecord(CDBMerge* merge, BOOL captionMode)
{
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* child = m_objects.GetNextObj(pos);
        if (!child->IsBoundToField())
            continue;
        // A binding the record does not hold is dropped rather than shown empty.
        const bool nested = DYNAMIC_DOWNCAST(CGrpObj, child) != nullptr;
        // Inner groups are excluded because they apply this test to their own members. Without
        // merge data, or in caption mode, bindings are kept.
        if (!nested && merge && !captionMode && merge->GetFieldIndex(child->m_mergeField) < 0)
            child->m_mergeField = nullptr;
        else
            child->ApplyMergeRecord(merge, captionMode);
    }
    RecalcRect();
}

void CGrpObj::SetLinkedText(LPCTSTR text, int linkId)
{
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->SetLinkedText(text, linkId);
    RecalcRect();
}

void CGrpObj::ClearMergeValue()
{
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->ClearMergeValue();
}

BOOL CGrpObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    // The depth counts the enclosing calls on this thread, so values 0 to 63 pass and a 65th level
    // fails, when storing as well as reading.
    if (g_xmlDepth >= kMaxXmlNesting)
        return FALSE;
    ++g_xmlDepth;
    CVxObjList read;
    LbxSerializeObjectList(file, element, storing ? &m_objects : &read, storing);
    --g_xmlDepth;
    if (storing)
        return TRUE;
    // Members are read into a separate list so that each one enters through AddMember, which sets
    // its parent and document.
    while (!read.IsEmpty())
        AddMember(reinterpret_cast<CVxObj*>(read.RemoveHead()));
    RecalcRect();
    return TRUE;
}

// Reads only the common part, so the group gets its place, angle and colours but no members.
int CGrpObj::ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header)
{
    return VxReadLegacyCommonRecord(*this, data, size, header);
}
