// Tree items handed out as references to the tree that holds them.
#include "treekit.h"
#include "vx/frame/treeref.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeCursor, RootSelectionParentAndChildOrder)
{
    CWnd parent;
    CTreeCtrlEx tree;
    ASSERT_NO_FATAL_FAILURE(frametest::PlaceTree(parent, tree));
    // An empty tree: null items, still of this tree.
    for (const CTreeItemRef& empty : {tree.GetRootItem(), tree.GetSelectedItem()}) {
        EXPECT_EQ(empty.m_hItem, nullptr);
        EXPECT_EQ(empty.m_pTree, &tree);
    }
    CTreeItemRef root = CTreeItemRef(nullptr, &tree).InsertChild(u"Táblák");
    CTreeItemRef second = CTreeItemRef(nullptr, &tree).InsertChild(u"Lekérdezések");
    EXPECT_EQ(tree.GetRootItem().m_hItem, root.m_hItem);
    // A root's parent is a null item of the same tree.
    const CTreeItemRef none = root.GetParent();
    EXPECT_EQ(none.m_hItem, nullptr);
    EXPECT_EQ(none.m_pTree, &tree);
    const char16_t* names[] = {u"Vevők", u"Áruk", u"Számlák"};
    std::vector<CTreeItemRef> children;
    for (const char16_t* name : names)
        children.push_back(root.AddChild(name, 2));
    HTREEITEM at = tree.GetChildItem(root.m_hItem);
    for (size_t i = 0; i < children.size(); ++i, at = tree.GetNextSiblingItem(at)) {
        ASSERT_EQ(at, children[i].m_hItem) << i;
        EXPECT_EQ(tree.GetItemText(at), CString(names[i]));
        const CTreeItemRef up = children[i].GetParent();
        EXPECT_EQ(up.m_hItem, root.m_hItem);
        EXPECT_EQ(up.m_pTree, &tree);
    }
    EXPECT_EQ(tree.GetChildItem(second.m_hItem), nullptr);
    ASSERT_TRUE(tree.SelectItem(children[1].m_hItem));
    EXPECT_EQ(tree.GetSelectedItem().m_hItem, children[1].m_hItem);
    EXPECT_EQ(tree.GetSelectedItem().GetParent().m_hItem, root.m_hItem);
}

} // namespace
