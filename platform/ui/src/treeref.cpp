/*
 * Pairs an item handle with its tree control so that callers can walk and grow a tree without
 * passing the control around. Calls go through the paired tree; a reference without one answers
 * with an empty reference, an empty string or 0.
 */
#include "vx/ui/treeref.h"

CTreeItemRef CTreeCtrlEx::InsertItemRef(const TVINSERTSTRUCT* insert)
{
    return CTreeItemRef(insert ? InsertItem(insert) : nullptr, this);
}

CTreeItemRef CTreeItemRef::InsertChild(const CString& text, int image, HTREEITEM after) const
{
    if (!m_pTree)
        return CTreeItemRef();
    TVINSERTSTRUCT insert{};
    // A reference that has a tree but no item stands for the root, so inserting below it makes a
    // top-level item.
    insert.hParent = m_hItem ? m_hItem : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(text.GetString());
    if (image != -1) {
        insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.iImage = image;
        insert.item.iSelectedImage = image;
    }
    return m_pTree->InsertItemRef(&insert);
}

CTreeItemRef CTreeItemRef::InsertItem(const TVINSERTSTRUCT& insert) const
{
    return m_pTree ? m_pTree->InsertItemRef(&insert) : CTreeItemRef();
}

CTreeItemRef CTreeItemRef::GetNextItem(UINT code) const
{
    // Root, caret and drop highlight need no starting item. For other codes an empty item gives an
    // empty reference that keeps its tree.
    if (!m_pTree || (!m_hItem && code != TVGN_ROOT && code != TVGN_CARET && code != TVGN_DROPHILITE))
        return CTreeItemRef(nullptr, m_pTree);
    return CTreeItemRef(m_pTree->GetNextItem(m_hItem, code), m_pTree);
}

CTreeItemRef CTreeItemRef::GetCaretItem() const
{
    return m_pTree ? m_pTree->GetSelectedItem() : CTreeItemRef();
}

CTreeItemRef CTreeItemRef::GetRootItem() const
{
    return m_pTree ? m_pTree->GetRootItem() : CTreeItemRef();
}

CString CTreeItemRef::GetText() const
{
    return m_pTree && m_hItem ? m_pTree->GetItemText(m_hItem) : CString();
}

DWORD_PTR CTreeItemRef::GetData() const
{
    return m_pTree && m_hItem ? m_pTree->GetItemData(m_hItem) : 0;
}

CTreeItemRef CTreeItemRef::HitTest(CPoint point) const
{
    return m_pTree ? CTreeItemRef(m_pTree->HitTest(point), m_pTree) : CTreeItemRef();
}
