// Tree items handed out as references to the tree that holds them, and children inserted
// through a reference.
#include "vx/testing/testapp.h"
#include "vx/ui/treeref.h"
#include "vx/ui/wnd.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

// Call through ASSERT_NO_FATAL_FAILURE: a failure leaves the set-up.
void PlaceTree(CWnd& parent, CTreeCtrlEx& tree)
{
    vx::EnsureTestApplication();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    ASSERT_TRUE(tree.CreateEx(0, u"SysTreeView32", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 5));
}

// A tree object destroyed while its widget lives on until the next event pass leaves no input
// filter behind: the widget's events would reach the tree that is gone.
TEST(TreeCursor, ATreeDestroyedBeforeItsWidgetLeavesNoFilterOfItsOwn)
{
    CWnd parent;
    QPointer<QWidget> viewport;
    int objectsBefore = 0;
    {
        CTreeCtrlEx tree;
        ASSERT_NO_FATAL_FAILURE(PlaceTree(parent, tree));
        auto* widget = qobject_cast<QTreeWidget*>(tree.GetWidget());
        ASSERT_TRUE(widget);
        viewport = widget->viewport();
        objectsBefore = int(viewport->findChildren<QObject*>(Qt::FindDirectChildrenOnly).size());
    }
    if (!viewport)
        return;
    // The filter was the viewport's one plain child object.
    EXPECT_EQ(int(viewport->findChildren<QObject*>(Qt::FindDirectChildrenOnly).size()), objectsBefore - 1);
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
}

TEST(TreeCursor, RootSelectionParentAndChildOrder)
{
    CWnd parent;
    CTreeCtrlEx tree;
    ASSERT_NO_FATAL_FAILURE(PlaceTree(parent, tree));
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
    // Through the tree: after the parent's last child, or a last root for no parent.
    const CTreeItemRef fourth = tree.AddChildItem(root.m_hItem, u"Szállítók", 1);
    EXPECT_EQ(tree.GetNextSiblingItem(children.back().m_hItem), fourth.m_hItem);
    EXPECT_EQ(fourth.m_pTree, &tree);
    EXPECT_EQ(fourth.GetParent().m_hItem, root.m_hItem);
    const CTreeItemRef third = tree.AddChildItem(nullptr, u"Nézetek");
    EXPECT_EQ(tree.GetNextSiblingItem(second.m_hItem), third.m_hItem);
    EXPECT_EQ(third.GetParent().m_hItem, nullptr);
    ASSERT_TRUE(tree.SelectItem(children[1].m_hItem));
    EXPECT_EQ(tree.GetSelectedItem().m_hItem, children[1].m_hItem);
    EXPECT_EQ(tree.GetSelectedItem().GetParent().m_hItem, root.m_hItem);
}

TEST(TreeItemRef, ChildrenAndSelfAssignment)
{
    CWnd parent;
    CTreeCtrlEx tree;
    ASSERT_NO_FATAL_FAILURE(PlaceTree(parent, tree));
    CTreeItemRef root = CTreeItemRef(nullptr, &tree).InsertChild(u"Táblák");
    ASSERT_NE(root.m_hItem, nullptr);
    EXPECT_EQ(root.m_pTree, &tree);
    CTreeItemRef child = root.InsertChild(u"Vevők", 3);
    ASSERT_NE(child.m_hItem, nullptr);
    EXPECT_EQ(tree.GetParentItem(child.m_hItem), root.m_hItem);
    EXPECT_EQ(U(tree.GetItemText(child.m_hItem)), u"Vevők");
    auto images = [&](HTREEITEM h) {
        TVITEM item{};
        item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = h;
        EXPECT_TRUE(tree.GetItem(&item));
        return std::pair(item.iImage, item.iSelectedImage);
    };
    EXPECT_EQ(images(child.m_hItem), std::pair(3, 3));
    // Image -1 sets no image: the item has the tree's first image, as one inserted by text alone.
    const CTreeItemRef plain = root.InsertChild(u"Áruk");
    EXPECT_EQ(images(plain.m_hItem), std::pair(0, 0));
    CTreeItemRef same = child;
    same = same;
    EXPECT_EQ(same.m_hItem, child.m_hItem);
    EXPECT_EQ(same.m_pTree, &tree);
}

} // namespace
