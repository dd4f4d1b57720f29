// The tree view: its tree's notifications reach the view, label edits ask before and after,
// hit tests and item rectangles agree, the drop highlight is one item, drags are reported, and
// item references walk and insert.
#include "vx/testing/testapp.h"
#include "vx/ui/treeview.h"

#include <QtCore/QPoint>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a tree view through its control's calls and through Qt input events, then checks both the
// results and what the view was told. The fixture builds a fresh parent window, view and small
// tree for each test. NotedTreeView logs the notifications and keys it receives and answers label
// edits from two fields, which a test sets before the call that raises the notification. Items are
// addressed by raw handle on the control or by CTreeItemRef, and the tests expect both to name the
// same item.
std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

class NotedTreeView : public CTreeView {
public:
    std::vector<UINT> codes;
    // Given as the result of TVN_BEGINLABELEDIT: 0 lets the edit start, nonzero refuses it.
    LRESULT beginAnswer = 0;
    // Given as the result of TVN_ENDLABELEDIT: nonzero lets the item take the new text, 0 leaves
    // its old one.
    LRESULT endAnswer = 1;
    std::u16string endText;
    bool endCancelled = false;
    HTREEITEM dragged = nullptr;
    std::vector<UINT> keys;

protected:
    // Logs the code before any branch, so answered notifications are in the list too. Only the two
    // label edits and the drag start are claimed with TRUE; the rest return FALSE and stay
    // unhandled here.
    BOOL OnTreeNotify(NMHDR* hdr, LRESULT* result) override
    {
        codes.push_back(hdr->code);
        if (hdr->code == TVN_BEGINLABELEDIT) {
            *result = beginAnswer;
            return TRUE;
        }
        if (hdr->code == TVN_ENDLABELEDIT) {
            auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
            // A null text is how a cancelled edit is told from one that ended with an empty label;
            // endText is empty in both cases, so only this flag separates them.
            endCancelled = info->item.pszText == nullptr;
            endText = info->item.pszText ? info->item.pszText : u"";
            *result = endAnswer;
            return TRUE;
        }
        if (hdr->code == TVN_BEGINDRAG) {
            dragged = reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem;
            return TRUE;
        }
        return FALSE;
    }
    // Returning FALSE leaves the key unconsumed, so the tree still handles it and TVN_KEYDOWN
    // follows.
    BOOL OnTreeKey(MSG* msg) override
    {
        keys.push_back(UINT(msg->wParam));
        return FALSE;
    }
};

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 300, 400), nullptr, 0));
        view = new NotedTreeView;
        ASSERT_TRUE(view->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, CRect(0, 0, 300, 400), &parent,
                                   AFX_IDW_PANE_FIRST));
        parent.ShowWindow(SW_SHOW);
        // A reference with a null item stands for the level above the top items, so inserting a
        // child through it makes a top-level item.
        const CTreeItemRef top(nullptr, &view->GetTreeCtrl());
        root = top.InsertChildLast(u"Gyökér", 0);
        // The three inserts leave an order unlike that of the calls: Első; then Második, Első;
        // then Második, Harmadik, Első.
        first = root.InsertChildLast(u"Első");
        second = root.InsertChildFirst(u"Második");
        third = root.InsertChildAfter(u"Harmadik", second);
        // The children must be showing, because the hit test and drag tests need their rectangles
        // on screen.
        view->GetTreeCtrl().Expand(root.m_hItem, TVE_EXPAND);
    }
    void TearDown() override { parent.DestroyWindow(); }
    CWnd parent;
    NotedTreeView* view = nullptr;
    CTreeItemRef root, first, second, third;
};

TEST_F(TreeViewTest, ReferencesInsertWhereAskedAndWalkTheTree)
{
    std::vector<std::u16string> texts;
    // The walk ends on a null reference, which is what the last sibling gives as its next.
    for (CTreeItemRef c = root.GetChild(); !c.IsNull(); c = c.GetNextSibling())
        texts.push_back(U(c.GetText()));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Második", u"Harmadik", u"Első"}));
    EXPECT_EQ(first.GetPrevSibling(), third);
    EXPECT_EQ(first.GetParent(), root);
    EXPECT_EQ(first.GetRootItem(), root);
    EXPECT_TRUE(first.GetNextSibling().IsNull());
    view->GetTreeCtrl().SelectItem(third.m_hItem);
    // The caret belongs to the tree, not to the item asked, so a reference to first reports third.
    EXPECT_EQ(first.GetCaretItem(), third);
    TVINSERTSTRUCT insert{};
    insert.hParent = third.m_hItem;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(u"Lent");
    insert.item.lParam = 42;
    // The parent comes from insert.hParent and not from the reference the call is made on: called
    // on root, it still inserts under third.
    const CTreeItemRef below = root.InsertItem(insert);
    EXPECT_EQ(below.GetParent(), third);
    EXPECT_EQ(below.GetData(), DWORD_PTR(42));
    // The view heard the selection.
    EXPECT_NE(std::find(view->codes.begin(), view->codes.end(), TVN_SELCHANGED), view->codes.end());
}

TEST_F(TreeViewTest, LabelEditsAskTheViewBeforeAndAfter)
{
    CTreeCtrlEx& tree = view->GetTreeCtrl();
    view->beginAnswer = 1;
    EXPECT_EQ(tree.EditLabel(first.m_hItem), nullptr) << "refused by the view";
    view->beginAnswer = 0;
    CEdit* edit = tree.EditLabel(first.m_hItem);
    ASSERT_TRUE(edit);
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_EQ(U(shown), u"Első");
    edit->SetWindowText(u"Új név");
    view->endAnswer = 0;
    // FALSE means the edit is ended without cancelling it. The notification arrives inside this
    // call, so endAnswer has to be set before it.
    tree.EndEditLabelNow(FALSE);
    EXPECT_EQ(view->endText, u"Új név");
    EXPECT_EQ(U(first.GetText()), u"Első") << "the view did not take it";
    view->endAnswer = 1;
    tree.EditLabel(first.m_hItem)->SetWindowText(u"Új név");
    tree.EndEditLabelNow(FALSE);
    EXPECT_EQ(U(first.GetText()), u"Új név");
    // Escape cancels; deleting the item ends the edit unreported.
    edit = tree.EditLabel(first.m_hItem);
    // The key goes to the edit control's own widget, since that is what has to turn Escape into a
    // cancel.
    QTest::keyClick(edit->GetWidget(), Qt::Key_Escape);
    EXPECT_TRUE(view->endCancelled);
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    tree.EditLabel(first.m_hItem);
    // Earlier edits have already logged TVN_ENDLABELEDIT, so only codes added from this position
    // on are counted below.
    const size_t heard = view->codes.size();
    tree.DeleteItem(first.m_hItem);
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    EXPECT_EQ(std::count(view->codes.begin() + long(heard), view->codes.end(), TVN_ENDLABELEDIT), 0);
}

TEST_F(TreeViewTest, HitTestsRectanglesAndTheDropHighlightAgree)
{
    CTreeCtrlEx& tree = view->GetTreeCtrl();
    for (const CTreeItemRef* item : {&root, &first, &second, &third}) {
        CRect r;
        // TRUE asks for the rectangle of the text alone, so a point two pixels inside its left
        // edge lies on the label.
        ASSERT_TRUE(tree.GetItemRect(item->m_hItem, &r, TRUE));
        UINT flags = 0;
        EXPECT_EQ(tree.HitTest(CPoint(r.left + 2, r.top + r.Height() / 2), &flags), item->m_hItem);
        EXPECT_TRUE(flags & TVHT_ONITEM);
        EXPECT_EQ(root.HitTest(CPoint(r.left + 2, r.top + r.Height() / 2)), *item);
    }
    // The view is 400 high and its four rows sit at the top, so a point at y 390 is below the last
    // item.
    EXPECT_EQ(tree.HitTest(CPoint(5, 390)), nullptr);
    EXPECT_TRUE(tree.SelectDropTarget(second.m_hItem));
    EXPECT_EQ(tree.GetDropHilightItem(), second.m_hItem);
    EXPECT_TRUE(tree.GetItemState(second.m_hItem, TVIS_DROPHILITED));
    tree.SelectDropTarget(third.m_hItem);
    // Moving the highlight must also clear the state bit of the item that had it.
    EXPECT_FALSE(tree.GetItemState(second.m_hItem, TVIS_DROPHILITED));
    tree.DeleteItem(third.m_hItem);
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr) << "a deleted item is no highlight";
}

TEST_F(TreeViewTest, APressAndMovePastTheDragDistanceBeginsADrag)
{
    CTreeCtrlEx& tree = view->GetTreeCtrl();
    auto* widget = qobject_cast<QTreeWidget*>(tree.GetWidget());
    ASSERT_TRUE(widget);
    QWidget* viewport = widget->viewport();
    // The item handle is the QTreeWidgetItem pointer itself, which lets the test ask Qt where the
    // row is.
    const QRect cell = widget->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(second.m_hItem));
    const QPoint at = cell.center();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    // The move is built by hand so that it carries the held left button. Its local position is 4
    // pixels past the drag threshold: with a start distance of 10 it lies 14 to the right of the
    // press.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(QApplication::startDragDistance() + 4, 0)),
                     QPointF(viewport->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(view->dragged, second.m_hItem);
    // A right press is a right click for the view.
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_NE(std::find(view->codes.begin(), view->codes.end(), NM_RCLICK), view->codes.end());
}

TEST_F(TreeViewTest, KeysOfTheTreeReachTheViewFirst)
{
    CTreeCtrlEx& tree = view->GetTreeCtrl();
    tree.SetFocus();
    QTest::keyClick(tree.GetWidget(), Qt::Key_F2);
    ASSERT_FALSE(view->keys.empty());
    // 0x71 is the Windows virtual key code of F2, so the view sees the translated code and not
    // Qt's key value.
    EXPECT_EQ(view->keys.back(), 0x71u);
    EXPECT_NE(std::find(view->codes.begin(), view->codes.end(), TVN_KEYDOWN), view->codes.end());
}

} // namespace
