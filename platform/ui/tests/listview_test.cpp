// The list view (a view holding one list control), the list's type, right clicks and drag
// starts, merged drag images and the desktop's file icons.
#include "vx/ui/listview.h"

#include "vx/ui/dragimage.h"
#include "vx/ui/dropblock.h"
#include "vx/base/codepage.h"
#include "vx/ui/fileicon.h"
#include "vx/ui/imagelist.h"
#include "vx/testing/testapp.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A view that records what its list tells it. codes and items grow together, so the last entries
// of both describe the same notification.
class NoteView : public CListView {
public:
    std::vector<UINT> codes;
    std::vector<int> items;
    int contextMenus = 0;
    LRESULT rclickAnswer = 0;
    void OnChanged(NMHDR* h, LRESULT* r) { Note(h, r); }
    // Note writes 0 to the result, so the test's answer has to be stored after it.
    void OnRClick(NMHDR* h, LRESULT* r)
    {
        Note(h, r);
        *r = rclickAnswer;
    }
    void OnBeginDrag(NMHDR* h, LRESULT* r) { Note(h, r); }
    void OnContextMenu(CWnd*, CPoint) { ++contextMenus; }
    // In MFC a view deletes itself here. This one is a member of the fixture, not a heap object,
    // so the override does nothing.
    void PostNcDestroy() override {}

private:
    // The item index is read through NMLISTVIEW for the right click too; the click's own structure
    // has its item index in the same place, right after the header.
    void Note(NMHDR* h, LRESULT* r)
    {
        codes.push_back(h->code);
        items.push_back(reinterpret_cast<NMLISTVIEW*>(h)->iItem);
        *r = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NoteView, CListView)
    ON_NOTIFY(LVN_ITEMCHANGED, CListView::kListId, OnChanged)
    ON_NOTIFY(NM_RCLICK, CListView::kListId, OnRClick)
    ON_NOTIFY(LVN_BEGINDRAG, CListView::kListId, OnBeginDrag)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class ListViewTest : public ::testing::Test {
protected:
    // The host comes first because the view is created as its child. The view makes the list
    // itself, which is why the column and rows are added only after that.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(host.CreateEx(0, nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 300), &host, 1));
        list().InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
        for (int i = 0; i < 3; ++i)
            list().InsertItem(i, (u"item " + std::u16string(1, char16_t(u'0' + i))).c_str());
    }
    // Destroying the host takes its child view with it, so the view is not destroyed separately.
    void TearDown() override { host.DestroyWindow(); }
    CListCtrl& list() { return view.GetListCtrl(); }
    QTreeWidget* tree() { return qobject_cast<QTreeWidget*>(list().GetWidget()); }

    CWnd host;
    NoteView view;
};

TEST_F(ListViewTest, TheListFillsTheViewAndTellsItOfChanges)
{
    ASSERT_TRUE(list().GetSafeHwnd());
    EXPECT_EQ(list().GetStyle() & LVS_TYPEMASK, LVS_REPORT);
    host.ShowWindow(SW_SHOW);
    // The list has to follow the view's new size exactly, with no border or margin between them.
    view.MoveWindow(0, 0, 300, 200);
    CRect rc;
    list().GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 300);
    EXPECT_EQ(rc.Height(), 200);
    list().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_FALSE(view.codes.empty());
    EXPECT_EQ(view.codes.back(), LVN_ITEMCHANGED);
    EXPECT_EQ(view.items.back(), 1);
}

// The list type is a field of several bits, not a set of flags, and LVS_ICON is 0. The whole
// LVS_TYPEMASK must be removed before a type is added, or the old type's bits would remain.
TEST_F(ListViewTest, OnlyTheReportTypeShowsTheHeader)
{
    EXPECT_FALSE(tree()->isHeaderHidden());
    list().ModifyStyle(LVS_TYPEMASK, LVS_ICON);
    EXPECT_TRUE(tree()->isHeaderHidden());
    list().ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    EXPECT_FALSE(tree()->isHeaderHidden());
}

TEST_F(ListViewTest, ARightClickTellsTheViewAndThenAsksForTheMenu)
{
    // The host is not shown in this test, so the tree gets a size of its own for its rows to have
    // rectangles to click in.
    tree()->resize(400, 300);
    const QRect cell = tree()->visualItemRect(tree()->topLevelItem(2));
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), tree()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(tree()->viewport(), &event);
    ASSERT_FALSE(view.codes.empty());
    EXPECT_EQ(view.codes.back(), NM_RCLICK);
    EXPECT_EQ(view.items.back(), 2);
    EXPECT_EQ(view.contextMenus, 1);
    // A view that handled the click gets no context menu message.
    view.rclickAnswer = 1;
    // The same event is sent again. The count stays at 1 because the nonzero answer to the right
    // click stops the context menu message.
    QApplication::sendEvent(tree()->viewport(), &event);
    EXPECT_EQ(view.contextMenus, 1);
}

TEST_F(ListViewTest, APressOnAnItemMovedPastTheDragDistanceStartsOneDrag)
{
    tree()->resize(400, 300);
    QWidget* vp = tree()->viewport();
    const QPoint at = tree()->visualItemRect(tree()->topLevelItem(1)).center();
    // Qt tells the button that caused the event from the buttons held after it: a move has no
    // causing button but the left one held, and a release names the left button with none held.
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), vp->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    view.codes.clear();
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    // Counts only drag starts, because the press may also report selection changes.
    auto drags = [&] { return std::count(view.codes.begin(), view.codes.end(), LVN_BEGINDRAG); };
    EXPECT_EQ(drags(), 0) << "within the drag distance";
    // Measured from the platform's own drag distance, so the move is past it whatever the setting,
    // and it stays in the row that was pressed. The further move after it must not start a second
    // drag.
    const QPoint far = at + QPoint(QApplication::startDragDistance() + 5, 0);
    send(QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, far + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, far, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(drags(), 1);
    EXPECT_EQ(view.items.back(), 1);
}

TEST(ImageListMergeTest, TheSecondImageLiesAtItsOffsetOverTheFirst)
{
    vx::EnsureTestApplication();
    // Makes a list with one image of 10 by 10 in a single colour. The icon is destroyed before the
    // list is used, so the list must hold its own copy of the picture.
    auto make = [](QRgb colour) {
        QImage img(10, 10, QImage::Format_ARGB32);
        img.fill(colour);
        HIMAGELIST l = ImageList_Create(10, 10, ILC_COLOR32 | ILC_MASK, 1, 1);
        HICON icon = vx::CreateIconFromImage(img);
        ImageList_AddIcon(l, icon);
        DestroyIcon(icon);
        return l;
    };
    HIMAGELIST red = make(qRgb(255, 0, 0)), blue = make(qRgb(0, 0, 255));
    // Blue lies at (5, 2) over red, so the merged image is 5 + 10 = 15 wide and 2 + 10 = 12 high.
    // Pixel (14, 0) is right of red and above blue, so it stays transparent.
    HIMAGELIST right = ImageList_Merge(red, 0, blue, 0, 5, 2);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(right, &cx, &cy));
    EXPECT_EQ(cx, 15);
    EXPECT_EQ(cy, 12);
    QImage img = vx::ImageListImage(right, 0);
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(14, 11), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(img.pixel(14, 0)), 0) << "outside both";
    // A negative offset moves the first image right and down.
    HIMAGELIST left = ImageList_Merge(red, 0, blue, 0, -16, -16);
    // With an offset of -16 blue takes the corner at (0, 0) and red moves to (16, 16), which gives
    // 16 + 10 = 26 each way and leaves red in the last pixel, (25, 25).
    ASSERT_TRUE(ImageList_GetIconSize(left, &cx, &cy));
    EXPECT_EQ(cx, 26);
    EXPECT_EQ(cy, 26);
    img = vx::ImageListImage(left, 0);
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(25, 25), qRgb(255, 0, 0));
    // The first list has a single image, so index 3 names none and the merge gives null.
    EXPECT_EQ(ImageList_Merge(red, 3, blue, 0, 0, 0), nullptr);
    for (HIMAGELIST l : {red, blue, right, left})
        ImageList_Destroy(l);
}

TEST(FileIconTest, EveryFileKindGetsAnIconOfTheSize)
{
    vx::EnsureTestApplication();
    // Bare names are enough; the test creates no such files. An unknown extension and a missing
    // one must still give an icon.
    for (const char16_t* name : {u"a.txt", u"b.png", u"c.unknownkind", u"noextension"}) {
        HICON icon = vx::LoadFileTypeIcon(name, 32);
        ASSERT_NE(icon, nullptr);
        const QImage img = vx::IconImage(icon);
        EXPECT_EQ(img.width(), 32);
        EXPECT_EQ(img.height(), 32);
        DestroyIcon(icon);
    }
    // A size of 0 gives no icon, not an empty one.
    EXPECT_EQ(vx::LoadFileTypeIcon(u"a.txt", 0), nullptr);
}

TEST(DropBlockTest, EightBitBlocksReadWithTheFileDropFunctions)
{
    // The accented letters go through the 8-bit code page on the way into the block and must come
    // back unchanged from the wide query. The code page is set first so that it can hold them.
    vx::SetAnsiCodePage(1250);
    HANDLE h = vx::MakeDropBlock(vx::ToAnsi(u"~Lib\\árvíz.lbx|/x/a.lbx\nb|/y\n"));
    ASSERT_NE(h, nullptr);
    // An index of 0xFFFFFFFF asks for the number of entries. Entries are split at line ends only,
    // so the bars stay inside them, and the final line end adds no empty third entry.
    EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), 2u);
    char16_t buf[64] = {};
    // The length leaves out the terminator: 14 characters before the bar, the bar itself and 8
    // after it make 23.
    ASSERT_EQ(DragQueryFileW(h, 0, buf, 64), 23u);
    EXPECT_EQ(std::u16string(buf), u"~Lib\\árvíz.lbx|/x/a.lbx");
    EXPECT_EQ(DragQueryFileW(h, 1, buf, 64), 4u);
    EXPECT_EQ(std::u16string(buf), u"b|/y");
    GlobalFree(h);
}

} // namespace
