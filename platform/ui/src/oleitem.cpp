/*
 * Keeps a container document's list of items and the state of each client item. The document owns
 * what is in its list and deletes it when it goes, while an item destroyed earlier takes itself
 * out through its back pointer, so list and pointer have to change together. Client items get a
 * number that is unique in the list when they are added. Several item methods are empty or return
 * FALSE here and serve as hooks for derived classes; state changes made through SetItemState are
 * announced by OnChange.
 */
#include "vx/ui/oleitem.h"

#include "vx/object/archive.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocItem, CCmdTarget)
IMPLEMENT_DYNAMIC(COleClientItem, CDocItem)

CDocItem::~CDocItem()
{
    if (m_pDocument)
        m_pDocument->RemoveItem(this);
}

// ---- the container's item list --------------------------------------------------------------

COleDocument::~COleDocument()
{
    // Each item leaves the list itself as it goes.
    while (!m_docItems.empty()) {
        CDocItem* item = m_docItems.back();
        m_docItems.pop_back();
        // Clearing the back pointer first keeps the item's destructor from calling RemoveItem on a
        // document that is being destroyed.
        item->m_pDocument = nullptr;
        delete item;
    }
}

void COleDocument::AddItem(CDocItem* pItem)
{
    if (!pItem || std::find(m_docItems.begin(), m_docItems.end(), pItem) != m_docItems.end())
        return;
    // An item is in one list at a time; left in both, it would be deleted twice.
    if (pItem->m_pDocument && pItem->m_pDocument != this)
        pItem->m_pDocument->RemoveItem(pItem);
    if (auto* client = dynamic_cast<COleClientItem*>(pItem)) {
        // Numbers name the items' storages, so two items never share one.
        bool taken = client->m_dwItemNumber == 0;
        for (CDocItem* other : m_docItems) {
            auto* c = dynamic_cast<COleClientItem*>(other);
            if (c && c->m_dwItemNumber == client->m_dwItemNumber)
                taken = true;
        }
        if (taken)
            client->m_dwItemNumber = GetNewItemNumber();
    }
    pItem->m_pDocument = this;
    m_docItems.push_back(pItem);
}

void COleDocument::RemoveItem(CDocItem* pItem)
{
    auto it = std::find(m_docItems.begin(), m_docItems.end(), pItem);
    if (it == m_docItems.end())
        return;
    m_docItems.erase(it);
    pItem->m_pDocument = nullptr;
}

// Goes one past the highest number in use, so gaps stay unused: items 1 and 4 give 5. With no
// client items the result is 1, which keeps 0 free to mean "not numbered".
DWORD COleDocument::GetNewItemNumber() const
{
    DWORD highest = 0;
    for (CDocItem* item : m_docItems)
        if (auto* c = dynamic_cast<COleClientItem*>(item))
            highest = std::max(highest, c->m_dwItemNumber);
    return highest + 1;
}

// ---- client items ----------------------------------------------------------------------------

COleClientItem::COleClientItem(COleDocument* pContainerDoc)
{
    if (pContainerDoc)
        pContainerDoc->AddItem(this);
}

COleClientItem::~COleClientItem() = default;

BOOL COleClientItem::GetCachedExtent(SIZE* lpSize, DVASPECT) const
{
    // On FALSE the caller's size is left untouched.
    if (!m_bHasExtent || !lpSize)
        return FALSE;
    *lpSize = m_cachedExtent;
    return TRUE;
}

BOOL COleClientItem::GetExtent(SIZE* lpSize, DVASPECT nDrawAspect) const
{
    return GetCachedExtent(lpSize, nDrawAspect);
}

void COleClientItem::SetCachedExtent(const SIZE& size)
{
    m_cachedExtent = size;
    m_bHasExtent = TRUE;
}

void COleClientItem::SetItemState(UINT nState)
{
    if (m_nItemState == nState)
        return;
    m_nItemState = nState;
    OnChange(OLE_CHANGED_STATE, nState);
}

void COleClientItem::Release(OLECLOSE)
{
    // The state is set directly, so OnChange is not called, unlike in Close.
    m_pView = nullptr;
    m_nItemState = emptyState;
}

void COleClientItem::Close(OLECLOSE)
{
    if (m_nItemState > loadedState)
        SetItemState(loadedState);
    m_pView = nullptr;
}

void COleClientItem::Delete(BOOL bAutoDelete)
{
    Release(OLECLOSE_NOSAVE);
    if (m_pDocument)
        m_pDocument->RemoveItem(this);
    // With bAutoDelete FALSE the item is already out of the document's list, so the caller owns it
    // from here on.
    if (bAutoDelete)
        delete this;
}

BOOL COleClientItem::CreateCloneFrom(const COleClientItem* pSrcItem)
{
    if (!pSrcItem || pSrcItem == this)
        return FALSE;
    m_nItemType = pSrcItem->m_nItemType;
    m_nDrawAspect = pSrcItem->m_nDrawAspect;
    m_dwMiscStatus = pSrcItem->m_dwMiscStatus;
    m_cachedExtent = pSrcItem->m_cachedExtent;
    m_bHasExtent = pSrcItem->m_bHasExtent;
    // A clone has nothing running, so an open or active source yields a loaded one. Item number,
    // document and view are not copied.
    m_nItemState = pSrcItem->m_nItemState == emptyState ? emptyState : loadedState;
    return TRUE;
}

BOOL COleClientItem::DoVerb(LONG, CView*, void*)
{
    return FALSE;
}

void COleClientItem::SetItemRects(LPCRECT, LPCRECT) {}

BOOL COleClientItem::Draw(CDC*, LPCRECT, DVASPECT)
{
    return FALSE;
}

void COleClientItem::OnChange(OLE_NOTIFICATION, DWORD) {}

void COleClientItem::OnGetItemPosition(CRect&) {}

BOOL COleClientItem::OnChangeItemPosition(const CRect& rectPos)
{
    SetItemRects(&rectPos);
    return TRUE;
}

void COleClientItem::OnActivate()
{
    SetItemState(activeState);
}

void COleClientItem::OnDeactivateUI(BOOL)
{
    // Other states are left alone, so an item that is already closed is not made active again.
    if (m_nItemState == activeUIState)
        SetItemState(activeState);
}

void COleClientItem::Serialize(CArchive& ar)
{
    CDocItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << DWORD(m_dwItemNumber) << WORD(m_nItemType) << DWORD(m_nDrawAspect);
        WriteItem(ar);
        return;
    }
    DWORD number = 0, aspect = 0;
    WORD type = 0;
    ar >> number >> type >> aspect;
    // The check comes before the assignments, so a bad type leaves these three fields as they
    // were. The read order must match the write order above.
    if (type > OT_STATIC)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    m_dwItemNumber = number;
    m_nItemType = OLE_OBJTYPE(type);
    m_nDrawAspect = aspect;
    ReadItem(ar);
    m_nItemState = loadedState;
}

void COleClientItem::WriteItem(CArchive&) {}

void COleClientItem::ReadItem(CArchive&) {}
