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
    // From a full insertion record (its parent and position as given).
    CTreeItemRef InsertItem(const TVINSERTSTRUCT& insert) const;
    CTreeItemRef InsertChildFirst(const CString& text, int image = -1) const { return InsertChild(text, image, TVI_FIRST); }
    CTreeItemRef InsertChildLast(const CString& text, int image = -1) const { return InsertChild(text, image, TVI_LAST); }
    CTreeItemRef InsertChildAfter(const CString& text, const CTreeItemRef& sibling, int image = -1) const
    {
        return InsertChild(text, image, sibling.m_hItem ? sibling.m_hItem : TVI_LAST);
    }
    // The item in the relation (TVGN_NEXT, TVGN_PREVIOUS, TVGN_CHILD ...) to this one.
    CTreeItemRef GetNextItem(UINT code) const;
    CTreeItemRef GetChild() const { return GetNextItem(TVGN_CHILD); }
    CTreeItemRef GetNextSibling() const { return GetNextItem(TVGN_NEXT); }
    CTreeItemRef GetPrevSibling() const { return GetNextItem(TVGN_PREVIOUS); }
    // The tree's selected item and its first top-level item.
    CTreeItemRef GetCaretItem() const;
    CTreeItemRef GetRootItem() const;
    CString GetText() const;
    DWORD_PTR GetData() const;
    // The item under a client point of the tree.
    CTreeItemRef HitTest(CPoint point) const;
    bool IsNull() const { return !m_hItem || !m_pTree; }
    bool operator==(const CTreeItemRef& other) const { return m_hItem == other.m_hItem && m_pTree == other.m_pTree; }
    bool operator!=(const CTreeItemRef& other) const { return !(*this == other); }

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
