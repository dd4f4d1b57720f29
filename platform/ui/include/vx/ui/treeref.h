// Tree items passed around as small values: an item with the tree that holds it.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/commctl.h"

class CTreeCtrlEx;

class CTreeItemRef {
public:
    CTreeItemRef() = default;
    CTreeItemRef(HTREEITEM item, CTreeCtrlEx* tree) : m_hItem(item), m_pTree(tree) {}
    CTreeItemRef(const CTreeItemRef&) = default;
    CTreeItemRef& operator=(const CTreeItemRef& other)
    {
        if (this != &other) {
            m_hItem = other.m_hItem;
            m_pTree = other.m_pTree;
        }
        return *this;
    }
    // A child of this item: text only, or text and both images for an image index other than -1.
    CTreeItemRef InsertChild(const CString& text, int image = -1, HTREEITEM after = TVI_LAST) const;
    // The parent item, in the same tree (a null item for a root).
    CTreeItemRef GetParent() const;
    // A child after the item's last child.
    CTreeItemRef AddChild(const CString& text, int image = -1) const;

    HTREEITEM m_hItem = nullptr;
    CTreeCtrlEx* m_pTree = nullptr;
};

class CTreeCtrlEx : public CTreeCtrl {
public:
    // The new item in this tree (a null item when the insertion fails).
    CTreeItemRef InsertItemRef(const TVINSERTSTRUCT* insert);
    // References into this tree; the item is null when there is none.
    CTreeItemRef GetRootItem() const;
    CTreeItemRef GetSelectedItem() const;
    CTreeItemRef GetParentItemRef(HTREEITEM item) const;
    // A child after the parent's last child (a root item for a null parent).
    CTreeItemRef AddChildItem(HTREEITEM parent, const CString& text, int image = -1);
};
