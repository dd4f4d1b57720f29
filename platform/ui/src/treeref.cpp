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
