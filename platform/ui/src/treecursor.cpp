/*
 * Pairs item handles with the tree they belong to, so that a reference can move to a parent or add
 * a child by calling back into that tree. The lookups are const, but a reference can change the
 * tree, hence the const_cast.
 */
#include "vx/ui/treeref.h"

// The tree's items as references: a caller walks the tree without carrying the control along.
CTreeItemRef CTreeCtrlEx::GetRootItem() const
{
    return CTreeItemRef(GetNextItem(nullptr, TVGN_ROOT), const_cast<CTreeCtrlEx*>(this));
}

CTreeItemRef CTreeCtrlEx::GetSelectedItem() const
{
    return CTreeItemRef(GetNextItem(nullptr, TVGN_CARET), const_cast<CTreeCtrlEx*>(this));
}

CTreeItemRef CTreeCtrlEx::GetParentItemRef(HTREEITEM item) const
{
    // A null item gives a reference with no item that still knows its tree.
    return CTreeItemRef(item ? GetNextItem(item, TVGN_PARENT) : nullptr, const_cast<CTreeCtrlEx*>(this));
}

CTreeItemRef CTreeItemRef::GetParent() const
{
    return m_pTree ? m_pTree->GetParentItemRef(m_hItem) : CTreeItemRef();
}

CTreeItemRef CTreeItemRef::AddChild(const CString& text, int image) const
{
    return InsertChild(text, image, TVI_LAST);
}

CTreeItemRef CTreeCtrlEx::AddChildItem(HTREEITEM parent, const CString& text, int image)
{
    return CTreeItemRef(parent, this).AddChild(text, image);
}
