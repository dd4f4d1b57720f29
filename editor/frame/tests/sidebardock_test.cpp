// The side bar docked in the main frame: its tabs, the insert list and its menu, the
// favourites list and the order grid, driven through messages and commands.
#include "vx/base/profile.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/frame/sidebardock.h"
#include "vx/frame/sidebarsetup.h"
#include "vx/gdi/dc.h"
#include "vx/objects/montage.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"

#include "editorwindows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using frametest::Wide;

constexpr char16_t kSection[] = u"ObjectDock";

std::u16string Text(const CString& s) { return std::u16string(s.View()); }

class SideBarInFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::CurrentProfile().WriteProfileStringW(kSection, nullptr, nullptr);
        // The montage's fonts may be missing here: the list is the same on every machine.
        vx::SetMontageAvailableForTests(1);
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        view = frame->GetActiveLabelView();
        ASSERT_TRUE(view);
        doc = view->GetVxDoc();
        ASSERT_TRUE(doc);
        bar = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
        ASSERT_TRUE(bar);
    }
    void TearDown() override
    {
        vx::SetPopupMenuHandler({});
        frametest::CloseEditorWindows(app, frame);
        vx::SetMontageAvailableForTests(-1);
    }
    std::vector<std::u16string> Items()
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < bar->m_list.GetItemCount(); ++i)
            out.push_back(Text(bar->m_list.GetItemText(i, 0)));
        return out;
    }
    int ObjectCount() { return doc->GetObjectList() ? int(doc->GetObjectList()->GetCount()) : 0; }
    void ClickTab(int tab)
    {
        if (CWnd* button = bar->GetDlgItem(int(VX_IDC_SIDEBAR_TAB0) + tab))
            button->SendMessage(BM_CLICK, 0, 0);
    }
    // A click on a list item as the list reports it.
    void ClickItem(int item)
    {
        bar->m_list.SetItemState(-1, 0, LVIS_SELECTED);
        bar->m_list.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
        NMITEMACTIVATE nm{};
        nm.hdr.hwndFrom = bar->m_list.GetSafeHwnd();
        nm.hdr.idFrom = VX_IDC_SIDEBAR_LIST;
        nm.hdr.code = NM_CLICK;
        nm.iItem = item;
        bar->SendMessage(WM_NOTIFY, VX_IDC_SIDEBAR_LIST, reinterpret_cast<LPARAM>(&nm));
        vx::PumpMessages();
    }
    bool Visible(CWnd* w) { return w && (w->GetStyle() & WS_VISIBLE); }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CVxView* view = nullptr;
    CVxDoc* doc = nullptr;
    CSideBarDock* bar = nullptr;
};

TEST_F(SideBarInFrame, DocksAtTheRightWithTheInsertListOfTheAvailableKinds)
{
    EXPECT_TRUE(frame->HasObjectDock());
    EXPECT_EQ(bar->GetDockBarID(), UINT(AFX_IDW_DOCKBAR_RIGHT));
    CString caption;
    bar->GetWindowText(caption);
    EXPECT_EQ(Text(caption), u"Oldaleszköztár");
    EXPECT_EQ(frame->GetObjectDockTab(), VX_SBTAB_INSERT);
    CString head;
    bar->GetDlgItem(int(VX_IDC_SIDEBAR_HEAD))->GetWindowText(head);
    EXPECT_EQ(Text(head), u"Objektumok");
    // The fixed order, the general shape left out, and the postal code too: its library is
    // not installed here.
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"Szöveg", u"Elrendezett szöveg", u"Vonalkód", u"Keret",
                                                    u"Táblázat", u"Kép", u"Képernyőrögzítés", u"Clipart", u"Szimbólum",
                                                    u"Kép készítése", u"Montázs", u"Dátum és idő", u"Naptár"}));
    EXPECT_EQ(bar->m_list.GetItemData(0), 0u);
    EXPECT_EQ(bar->m_list.GetItemData(2), 2u);
    // Tooltips and the columns of the details view.
    EXPECT_EQ(bar->GetDlgItem(int(VX_IDC_SIDEBAR_TAB0) + 1)->GetWidget()->toolTip().toStdString(), "Kedvencek");
    EXPECT_EQ(bar->m_list.GetColumnCount(), 2);
}

// The tab buttons are tabs: a gradient face above the slanted lower edge, nothing below it;
// the current tab's face runs to white, the others' to the shadow colour.
TEST_F(SideBarInFrame, TheInsertListShowsTheObjectIconsOfBothSizes)
{
    EXPECT_EQ(bar->m_iconsLarge.GetImageCount(), 18);
    EXPECT_EQ(bar->m_iconsSmall.GetImageCount(), 18);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(bar->m_iconsLarge, &cx, &cy));
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);
    ASSERT_TRUE(ImageList_GetIconSize(bar->m_iconsSmall, &cx, &cy));
    EXPECT_EQ(cx, 16);
    bar->SelectTab(VX_SBTAB_INSERT);
    EXPECT_EQ(bar->m_list.GetImageList(LVSIL_NORMAL), &bar->m_iconsLarge);
    EXPECT_EQ(bar->m_list.GetImageList(LVSIL_SMALL), &bar->m_iconsSmall);
}

TEST_F(SideBarInFrame, TabButtonsDrawATabWithAGradientFace)
{
    ASSERT_EQ(bar->m_tabs[0].GetCheckState(), 1);
    ASSERT_EQ(bar->m_tabs[1].GetCheckState(), 0);
    QImage current, other;
    bar->m_tabs[0].Render(current, 0);
    bar->m_tabs[1].Render(other, 0);
    ASSERT_GT(other.width(), 8);
    ASSERT_GT(other.height(), 20);
    const int w = other.width(), h = other.height();
    const int h4 = ((h - 1) / 5) * 4;
    // Below the slant, at the right: the plain background.
    EXPECT_EQ(other.pixelColor(w - 2, h - 2), QColor(240, 240, 240));
    // Near the top: the first colour, the button face.
    const QColor top = other.pixelColor(w / 2, 2);
    EXPECT_NEAR(top.red(), 240, 6);
    // Lower down the resting tab darkens towards the shadow; the current one lightens.
    const int y = h4 - 2;
    EXPECT_LT(other.pixelColor(w - 3, y).red(), top.red() - 20);
    EXPECT_GT(current.pixelColor(w - 3, y).red(), top.red());
    // The outline in grey text colour along the top edge.
    EXPECT_LT(other.pixelColor(w / 2, 0).red(), 200);
    // Each tab shows its own picture (bitmap 8502), not a caption.
    EXPECT_EQ(bar->m_tabImages.GetImageCount(), 4);
    QImage third;
    bar->m_tabs[2].Render(third, 0);
    EXPECT_NE(other.copy(0, h / 4, w, h / 2), third.copy(0, h / 4, w, h / 2));
}

TEST_F(SideBarInFrame, TheBarKeepsItsSettingsWhenTheFrameCloses)
{
    bar->SelectTab(VX_SBTAB_ORDER);
    bar->SendMessage(WM_COMMAND, VX_ID_SBLIST_LARGE + 3, 0); // details
    frametest::CloseEditorWindows(app, frame);
    frame = nullptr;
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(kSection, u"TabNumber", 9), 2u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(kSection, u"ListViewStyle", 9), 1u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(kSection, u"ObjAllCount", 0), 15u);
    // The next frame's bar opens on the stored tab.
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    auto* again = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetCurrentTab(), VX_SBTAB_ORDER);
    EXPECT_EQ(again->m_list.GetStyle() & LVS_TYPEMASK, LVS_REPORT);
}

TEST_F(SideBarInFrame, SettingsHideAndReorderTheInsertList)
{
    std::vector<UINT> order = bar->m_pane.m_settings.m_order;
    std::vector<BOOL> shown(order.size(), TRUE);
    std::swap(order[0], order[2]);
    shown[1] = FALSE; // arranged text
    bar->ApplySettings(order, shown, {});
    const std::vector<std::u16string> items = Items();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], u"Vonalkód");
    EXPECT_EQ(items[1], u"Szöveg");
    EXPECT_EQ(items[2], u"Keret");
    EXPECT_EQ(items.size(), 12u);
    // Kept at exit and read again by the next bar.
    bar->SaveSettings();
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(kSection, u"ObjIcon").substr(0, 6), u"2,1,0,");
    CObjectDockSettings stored;
    stored.Load(vx::CurrentProfile());
    EXPECT_FALSE(stored.m_entries[1].shown);
}

TEST_F(SideBarInFrame, ClickingTheCurrentTabFoldsAndUnfoldsThePane)
{
    vx::FakeTimerClock clock;
    clock.Advance(10000);
    CWnd* grid = &bar->m_pane;
    ClickTab(VX_SBTAB_ORDER);
    EXPECT_EQ(bar->GetCurrentTab(), VX_SBTAB_ORDER);
    EXPECT_EQ(frame->GetObjectDockTab(), VX_SBTAB_ORDER);
    EXPECT_TRUE(Visible(grid));
    EXPECT_FALSE(Visible(&bar->m_list));
    struct Case {
        const char* what;
        UINT wait;
        BOOL paneShown;
    } cases[] = {
        {"again: folds", 600, FALSE},
        {"300 ms later: the same click", 300, FALSE},
        {"once more: unfolds", 600, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Advance(c.wait);
        ClickTab(VX_SBTAB_ORDER);
        EXPECT_EQ(bar->IsPaneShown(), c.paneShown);
        EXPECT_EQ(Visible(grid), bool(c.paneShown));
    }
    // A folded pane opens on any tab, showing that tab.
    clock.Advance(600);
    ClickTab(VX_SBTAB_ORDER);
    ASSERT_FALSE(bar->IsPaneShown());
    clock.Advance(600);
    ClickTab(VX_SBTAB_INSERT);
    EXPECT_TRUE(bar->IsPaneShown());
    EXPECT_TRUE(Visible(&bar->m_list));
    EXPECT_FALSE(Visible(grid));
    // The collapse button folds too; the state is stored.
    bar->SendMessage(WM_COMMAND, VX_IDC_SIDEBAR_COLLAPSE, 0);
    EXPECT_FALSE(Visible(&bar->m_list));
    bar->SaveSettings();
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(kSection, u"ShowSideBar", 9), 0u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(kSection, u"TabNumber", 9), 0u);
}

TEST_F(SideBarInFrame, AClickOnAnItemInsertsItsKind)
{
    ASSERT_EQ(ObjectCount(), 0);
    // Dropped at a point: the view's insert at a point (its placing is the view's).
    bar->m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED); // Szöveg
    const POINT at{140, 150};
    bar->InsertSelected(&at);
    vx::PumpMessages();
    ASSERT_EQ(ObjectCount(), 1);
    auto* first = static_cast<CVxObj*>(doc->GetObjectList()->GetTail());
    EXPECT_EQ(bar->m_list.GetSelectedCount(), 0u);
    // A click inserts it through the insert command (the blank text before it is given up).
    ClickItem(0);
    ASSERT_GE(ObjectCount(), 1);
    EXPECT_NE(doc->GetObjectList()->GetTail(), first);
    // The order tab lists the page's objects, front-most first, but not the texts just
    // placed that are still empty.
    auto* rect = new CRectObj(RECT{10, 10, 110, 80});
    doc->AddObject(rect, FALSE, 0);
    bar->SelectTab(VX_SBTAB_ORDER);
    EXPECT_EQ(bar->m_pane.m_orderGrid.GetCellCount(), 1);
    EXPECT_EQ(bar->m_pane.m_orderGrid.GetCellData(0), reinterpret_cast<std::uintptr_t>(rect));
}

// Presses on a list item, moves to a screen point and releases there, as the mouse does.
void DragItem(CListCtrl& list, int item, QPoint globalEnd)
{
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    ASSERT_TRUE(tree);
    QWidget* port = tree->viewport();
    const QPoint start = tree->visualItemRect(tree->topLevelItem(item)).center();
    auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), QPointF(port->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(0, 30), Qt::LeftButton);
    send(QEvent::MouseMove, port->mapFromGlobal(globalEnd), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, port->mapFromGlobal(globalEnd), Qt::NoButton);
}

TEST_F(SideBarInFrame, DraggingAnItemMovesItInTheListOrInsertsItOnTheLabel)
{
    auto* tree = qobject_cast<QTreeWidget*>(bar->m_list.GetWidget());
    ASSERT_TRUE(tree);
    // Onto the third item: the first kind moves there.
    const QPoint third = tree->viewport()->mapToGlobal(tree->visualItemRect(tree->topLevelItem(2)).center());
    ASSERT_NO_FATAL_FAILURE(DragItem(bar->m_list, 0, third));
    EXPECT_FALSE(bar->IsDragging());
    std::vector<std::u16string> items = Items();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], u"Elrendezett szöveg");
    EXPECT_EQ(items[1], u"Vonalkód");
    EXPECT_EQ(items[2], u"Szöveg");
    EXPECT_EQ(ObjectCount(), 0);
    // Onto the label view: inserted there.
    CRect rc;
    view->GetWindowRect(&rc);
    ASSERT_NO_FATAL_FAILURE(DragItem(bar->m_list, 2, QPoint(rc.CenterPoint().x, rc.CenterPoint().y)));
    vx::PumpMessages();
    EXPECT_EQ(ObjectCount(), 1);
    // Nowhere: nothing.
    ASSERT_NO_FATAL_FAILURE(DragItem(bar->m_list, 2, QPoint(-3000, -3000)));
    vx::PumpMessages();
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_EQ(Items()[2], u"Szöveg");
}

TEST_F(SideBarInFrame, TheListMenuFollowsTabViewAndItem)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(VX_IDM_SIDEBAR_LIST));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_TRUE(popup);
    bar->PrepareListMenu(*popup, -1);
    auto grayed = [&](UINT id) { return (popup->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    auto present = [&](UINT id) { return popup->GetMenuState(id, MF_BYCOMMAND) != UINT(-1); };
    EXPECT_TRUE(grayed(VX_ID_SBLIST_INSERT));
    EXPECT_FALSE(grayed(VX_ID_SBLIST_SETTINGS));
    // No OLE entry selected.
    EXPECT_TRUE(grayed(VX_ID_SBLIST_DELETE));
    EXPECT_FALSE(present(VX_ID_SBLIST_RENAME));
    EXPECT_FALSE(present(VX_ID_SBLIST_CLEARHISTORY));
    EXPECT_TRUE(popup->GetMenuState(VX_ID_SBLIST_DOCK, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(popup->GetMenuState(VX_ID_SBLIST_LARGE, MF_BYCOMMAND) & MF_CHECKED);

    // Shown through the bar's context menu: the chosen view style is taken and kept.
    std::vector<bool> insertGrayed;
    vx::SetPopupMenuHandler([&](HMENU h, UINT, POINT, HWND) -> UINT {
        CMenu* shown = CMenu::FromHandle(h);
        insertGrayed.push_back((shown->GetMenuState(VX_ID_SBLIST_INSERT, MF_BYCOMMAND) & MF_GRAYED) != 0);
        return VX_ID_SBLIST_LARGE + 2; // list
    });
    bar->SendMessage(WM_CONTEXTMENU, WPARAM(bar->m_list.GetSafeHwnd()), MAKELPARAM(-5000, -5000));
    vx::PumpMessages();
    ASSERT_EQ(insertGrayed.size(), 1u);
    EXPECT_TRUE(insertGrayed[0]);
    EXPECT_EQ(bar->m_list.GetStyle() & LVS_TYPEMASK, LVS_LIST);
    EXPECT_EQ(bar->m_pane.m_settings.m_listViewStyle, 3);
}

TEST_F(SideBarInFrame, FavouritesShowTheirFilesAndDeleteOne)
{
    vx::test::TempDir dir;
    for (const char* name : {"b", "a"})
        vx::test::WriteAll(dir / (std::string(name) + ".lbp"), "parts");
    bar->m_pane.m_favorites.SetFolder(Wide(dir.path()));
    bar->SelectTab(VX_SBTAB_FAVORITES);
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"a", u"b"}));
    CString head;
    bar->GetDlgItem(int(VX_IDC_SIDEBAR_HEAD))->GetWindowText(head);
    EXPECT_EQ(Text(head), u"Kedvencek");
    EXPECT_TRUE(Visible(bar->GetDlgItem(int(VX_IDC_SIDEBAR_ADDFAV))));
    // The time the file was written, as yyyy/mm/dd hh:mm.
    EXPECT_EQ(bar->m_list.GetItemText(0, 1).GetLength(), 16);
    bar->m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    bar->SendMessage(WM_COMMAND, VX_ID_SBLIST_DELETE, 0);
    EXPECT_FALSE(fs::exists(dir / "a.lbp"));
    EXPECT_TRUE(fs::exists(dir / "b.lbp"));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"b"}));
    // A file that does not read as layout parts refreshes the list; it is not inserted.
    const int before = ObjectCount();
    ClickItem(0);
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"b"}));
}

// Opaque pixels darker than the grey ground, in columns from x0 to x1.
int DarkOpaque(const QImage& image, int x0, int x1)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < x1 && x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) < 100;
    return n;
}

// The dragged item's picture: held where the item was pressed, over the list and the label,
// gone where nothing can be dropped; the cursor says which.
TEST_F(SideBarInFrame, TheDraggedItemsPictureFollowsThePointerWhereItCanBeDropped)
{
    auto* tree = qobject_cast<QTreeWidget*>(bar->m_list.GetWidget());
    ASSERT_TRUE(tree);
    QWidget* port = tree->viewport();
    const QRect item = tree->visualItemRect(tree->topLevelItem(0));
    const QPoint press = item.center();
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        const QPoint local = port->mapFromGlobal(global);
        QMouseEvent e(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
    };
    send(QEvent::MouseButtonPress, port->mapToGlobal(press), Qt::LeftButton);
    const QPoint inList = port->mapToGlobal(press + QPoint(0, 30));
    send(QEvent::MouseMove, inList, Qt::LeftButton);
    ASSERT_TRUE(bar->IsDragging());
    QWidget* picture = vx::DragImageWidget();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isWindow());
    EXPECT_EQ(picture->pos(), inList - (press - item.topLeft()));
    EXPECT_EQ(port->cursor().shape(), Qt::ArrowCursor);
    // The item's text on a ground that is left out.
    POINT hot{};
    const QImage image = vx::ImageListImage(ImageList_GetDragImage(nullptr, &hot), 0);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0);
    EXPECT_GT(DarkOpaque(image, 0, image.width()), 5);
    // Over the label the drop cursor.
    CRect rc;
    view->GetWindowRect(&rc);
    const QPoint overView(rc.CenterPoint().x, rc.CenterPoint().y);
    send(QEvent::MouseMove, overView, Qt::LeftButton);
    ASSERT_TRUE(vx::DragImageWidget());
    EXPECT_EQ(vx::DragImageWidget()->pos(), overView - QPoint(hot.x, hot.y));
    ASSERT_TRUE(vx::CursorShape(LoadCursor(nullptr, 53)));
    EXPECT_EQ(port->cursor().shape(), Qt::BitmapCursor);
    // Nowhere: no picture, the no-entry cursor; the release there ends the drag.
    send(QEvent::MouseMove, QPoint(-3000, -3000), Qt::LeftButton);
    EXPECT_FALSE(vx::DragImageWidget());
    EXPECT_EQ(port->cursor().shape(), Qt::ForbiddenCursor);
    send(QEvent::MouseButtonRelease, QPoint(-3000, -3000), Qt::NoButton);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_FALSE(ImageList_GetDragImage(nullptr, nullptr));
    vx::PumpMessages();
    EXPECT_EQ(ObjectCount(), 0);
}

// A dragged order cell carries the object and its name; the grey ground is left out.
TEST_F(SideBarInFrame, ADraggedOrderCellShowsItsObjectAndName)
{
    vx::InstallTextLayer();
    auto* rect = new CRectObj(RECT{10, 10, 310, 210});
    doc->AddObject(rect, FALSE, 0);
    rect->m_objectName = u"Doboz";
    bar->SelectTab(VX_SBTAB_ORDER);
    CSidebarCell& grid = bar->m_pane.m_orderGrid;
    ASSERT_EQ(grid.GetCellCount(), 1);
    const CRect cell = grid.GetCellRect();
    QWidget* widget = grid.GetWidget();
    const QPoint at(cell.Width() / 4, cell.Height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    ASSERT_TRUE(grid.CanDrag());
    ASSERT_TRUE(vx::DragImageWidget());
    const QImage image = vx::ImageListImage(ImageList_GetDragImage(nullptr, nullptr), 0);
    ASSERT_EQ(image.size(), QSize(cell.Width(), cell.Height()));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_GT(DarkOpaque(image, 0, cell.Width() / 2), 10);
    EXPECT_GT(DarkOpaque(image, cell.Width() / 2, cell.Width()), 5);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
    EXPECT_FALSE(grid.CanDrag());
    EXPECT_FALSE(vx::DragImageWidget());
    EXPECT_FALSE(ImageList_GetDragImage(nullptr, nullptr));
}

// An order cell shows the object reduced in its left half while it is on the page, and only
// its name once it has left the page.
TEST_F(SideBarInFrame, AnOrderCellDrawsItsObjectWhileItIsOnThePage)
{
    auto* rect = new CRectObj(RECT{10, 10, 310, 210});
    doc->AddObject(rect, FALSE, 0);
    bar->SelectTab(VX_SBTAB_ORDER);
    ASSERT_EQ(bar->m_pane.m_orderGrid.GetCellCount(), 1);
    auto draw = [&] {
        QImage image(160, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            CDC dc;
            EXPECT_TRUE(dc.AttachImage(&image, 96, 96));
            VXDRAWITEM item;
            item.CtlID = VX_IDC_ORDER_GRID;
            item.pDC = &dc;
            item.rcItem = RECT{0, 0, 160, 60};
            item.itemData = bar->m_pane.m_orderGrid.GetCellData(0);
            bar->m_pane.SendMessage(VXM_DRAWITEM, VX_IDC_ORDER_GRID, reinterpret_cast<LPARAM>(&item));
        }
        int dark = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(draw(), 10);
    CVxObjList gone;
    gone.AddTail(rect);
    doc->DetachObjects(&gone);
    EXPECT_EQ(draw(), 0);
    delete rect;
}

// The view's selection reaches the order grid and the extras page through the frame; the
// frame's idle notice (direction 1) leaves the object as it is.
TEST_F(SideBarInFrame, TheSelectionReachesTheOrderGridAndTheExtrasPage)
{
    auto* back = new CRectObj(RECT{10, 10, 110, 80});
    auto* front = new CRectObj(RECT{20, 20, 120, 90});
    doc->AddObject(back, FALSE, 0);
    doc->AddObject(front, FALSE, 0);
    back->m_objectName = u"hátsó";
    bar->SelectTab(VX_SBTAB_ORDER);
    ASSERT_EQ(bar->m_pane.m_orderGrid.GetCellCount(), 2);
    view->m_selection.AddTail(back);
    frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 1, 0);
    EXPECT_EQ(bar->m_pane.m_orderGrid.GetSelectedCell(), 1);
    EXPECT_EQ(bar->m_pane.m_extras.GetObject(), back);
    bar->m_pane.m_extras.m_page.name = u"más";
    bar->m_pane.m_extras.m_page.changed = TRUE;
    frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 1);
    EXPECT_EQ(std::u16string(back->m_objectName.View()), u"hátsó");
    view->m_selection.RemoveAll();
    frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 0);
    EXPECT_FALSE(bar->m_pane.m_extras.IsEnabled());
}

// The extras page's window (template 8552) over the pane, driven through its controls.
class SideBarExtrasInFrame : public SideBarInFrame {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SideBarInFrame::SetUp());
        back = new CRectObj(RECT{10, 10, 110, 80});
        front = new CRectObj(RECT{20, 20, 120, 90});
        doc->AddObject(back, FALSE, 0);
        doc->AddObject(front, FALSE, 0);
        back->m_objectName = u"hátsó";
        bar->SelectTab(VX_SBTAB_EXTRAS);
        page = &bar->m_pane.m_extras.m_wnd;
        ASSERT_TRUE(page->GetSafeHwnd());
    }
    void SelectOnly(std::initializer_list<CVxObj*> objects)
    {
        view->m_selection.RemoveAll();
        for (CVxObj* o : objects)
            view->m_selection.AddTail(o);
        frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 0);
    }
    void Idle() { frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 1); }
    std::u16string NameText()
    {
        CString s;
        page->GetDlgItemText(3510, s);
        return Text(s);
    }
    void Click(int id)
    {
        if (CWnd* w = page->GetDlgItem(id))
            w->SendMessage(BM_CLICK, 0, 0);
    }
    void LeaveName(const char16_t* typed)
    {
        page->SetDlgItemText(3510, typed);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(3510, EN_KILLFOCUS)), LPARAM(page->GetDlgItem(3510)->GetSafeHwnd()));
    }
    int Steps() { return doc->GetActivePage()->m_undo.GetStepCount(); }
    bool Enabled(int id) { return page->GetDlgItem(id) && page->GetDlgItem(id)->IsWindowEnabled(); }

    CRectObj* back = nullptr;
    CRectObj* front = nullptr;
    CDialog* page = nullptr;
};

TEST_F(SideBarExtrasInFrame, ThePageShowsOnTheExtrasTabFilledFromTheOneSelectedObject)
{
    EXPECT_TRUE(Visible(page));
    EXPECT_FALSE(Visible(&bar->m_list));
    back->m_lock = VX_LOCK_MOVE;
    SelectOnly({back});
    EXPECT_EQ(NameText(), u"hátsó");
    EXPECT_EQ(page->IsDlgButtonChecked(3515), UINT(BST_CHECKED));
    for (int id : {3510, 3515})
        EXPECT_TRUE(Enabled(id)) << id;
    // A shape has no layout-style data and takes no field, in a label without a database.
    EXPECT_EQ(page->IsDlgButtonChecked(3517), UINT(BST_UNCHECKED));
    for (int id : {3517, 3519, 3521, 3528})
        EXPECT_FALSE(Enabled(id)) << id;

    // Two objects: the page is cleared and disabled; one again fills it.
    SelectOnly({back, front});
    EXPECT_EQ(NameText(), u"");
    EXPECT_EQ(page->IsDlgButtonChecked(3515), UINT(BST_UNCHECKED));
    for (int id : {3510, 3513, 3514, 3515, 3517, 3519, 3521, 3528})
        EXPECT_FALSE(Enabled(id)) << id;
    const int steps = Steps();
    Click(3515);
    EXPECT_EQ(Steps(), steps);
    SelectOnly({back});
    EXPECT_EQ(NameText(), u"hátsó");
    EXPECT_TRUE(Enabled(3515));
    bar->SelectTab(VX_SBTAB_INSERT);
    EXPECT_FALSE(Visible(page));
}

TEST_F(SideBarExtrasInFrame, ASwitchReachesTheObjectAtTheNextIdleAfterOneUndoStep)
{
    SelectOnly({back});
    const int steps = Steps();
    doc->SetModifiedFlag(FALSE);
    Click(3515);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(back->m_lock & VX_LOCK_MOVE);
    Idle();
    EXPECT_TRUE(back->m_lock & VX_LOCK_MOVE);
    EXPECT_EQ(Steps(), steps + 1);
    // Without a change made in the page the idle does not write it back: a change made
    // elsewhere stays and shows.
    back->m_objectName = u"máshol";
    back->m_lock = 0;
    Idle();
    EXPECT_EQ(std::u16string(back->m_objectName.View()), u"máshol");
    EXPECT_FALSE(back->m_lock & VX_LOCK_MOVE);
    EXPECT_EQ(NameText(), u"máshol");
    EXPECT_EQ(page->IsDlgButtonChecked(3515), UINT(BST_UNCHECKED));
}

TEST_F(SideBarExtrasInFrame, ANameIsWrittenWhenTheEditLosesTheFocusAsOneUndoStep)
{
    SelectOnly({back});
    const int steps = Steps();
    LeaveName(u"új név");
    EXPECT_EQ(std::u16string(back->m_objectName.View()), u"új név");
    EXPECT_EQ(Steps(), steps + 1);
    // Leaving the edit again with the same name is no change.
    LeaveName(u"új név");
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(SideBarInFrame, SelectingInTheViewReachesTheExtrasPage)
{
    auto* obj = new CRectObj(RECT{10, 10, 110, 80});
    doc->AddObject(obj, FALSE, 0);
    obj->m_objectName = u"egy";
    bar->SelectTab(VX_SBTAB_EXTRAS);
    view->Select(obj, FALSE);
    vx::PumpMessages();
    EXPECT_EQ(bar->m_pane.m_extras.GetObject(), obj);
    CString name;
    bar->m_pane.m_extras.m_wnd.GetDlgItemText(3510, name);
    EXPECT_EQ(Text(name), u"egy");
}

TEST_F(SideBarInFrame, TheOrderMenuGreysWhatCannotMoveTheSelectedCell)
{
    struct Case {
        int objects;
        int cell;
        std::vector<UINT> greyed;
        std::vector<UINT> enabled;
        bool subMenuGreyed;
    };
    const std::vector<Case> cases = {
        {1, 0, {}, {}, true},
        {3, 0, {2355, 2353}, {2354, 2352}, false},
        {3, 1, {}, {2355, 2353, 2354, 2352}, false},
        {3, 2, {2354, 2352}, {2355, 2353}, false},
    };
    std::vector<CRectObj*> objects;
    for (const Case& c : cases) {
        while (int(objects.size()) < c.objects) {
            objects.push_back(new CRectObj(RECT{10, 10, 110, 80}));
            doc->AddObject(objects.back(), FALSE, 0);
        }
        bar->SelectTab(VX_SBTAB_ORDER);
        bar->RefreshTab(VX_SBTAB_ORDER, TRUE);
        ASSERT_EQ(bar->m_pane.m_orderGrid.GetCellCount(), c.objects);
        bar->m_pane.m_orderGrid.SelectCell(c.cell);
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(VX_IDM_SIDEBAR_ORDER));
        CMenu* popup = menu.GetSubMenu(0);
        ASSERT_TRUE(popup);
        bar->PrepareOrderMenu(*popup);
        SCOPED_TRACE(testing::Message() << c.objects << " objects, cell " << c.cell);
        // The stacking sub-menu comes first, the placeholder and the list's items are gone.
        ASSERT_TRUE(popup->GetSubMenu(0));
        EXPECT_EQ(popup->GetMenuState(2374, MF_BYCOMMAND), UINT(-1));
        EXPECT_EQ(popup->GetMenuState(VX_ID_SBLIST_INSERT, MF_BYCOMMAND), UINT(-1));
        EXPECT_EQ((popup->GetMenuState(0, MF_BYPOSITION) & MF_GRAYED) != 0, c.subMenuGreyed);
        EXPECT_FALSE(popup->GetMenuState(popup->GetMenuItemCount() - 1, MF_BYPOSITION) & MF_SEPARATOR);
        CMenu* order = popup->GetSubMenu(0);
        for (UINT id : c.greyed)
            EXPECT_TRUE(order->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) << id;
        for (UINT id : c.enabled)
            EXPECT_FALSE(order->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) << id;
        EXPECT_TRUE(popup->GetMenuState(VX_ID_SBLIST_DOCK, MF_BYCOMMAND) & MF_CHECKED);
    }
}

TEST_F(SideBarInFrame, TheOrderMenuSendsItsStackingCommandToTheView)
{
    auto* back = new CRectObj(RECT{10, 10, 110, 80});
    auto* front = new CRectObj(RECT{20, 20, 120, 90});
    doc->AddObject(back, FALSE, 0);
    doc->AddObject(front, FALSE, 0);
    bar->SelectTab(VX_SBTAB_ORDER);
    view->Select(back, FALSE);
    bar->m_pane.m_orderGrid.SelectCell(1);
    int shown = 0;
    vx::SetPopupMenuHandler([&](HMENU, UINT, POINT, HWND) -> UINT {
        ++shown;
        return VX_ID_BRING_TO_FRONT;
    });
    bar->SendMessage(WM_CONTEXTMENU, WPARAM(bar->m_pane.m_orderGrid.GetSafeHwnd()), MAKELPARAM(-5000, -5000));
    vx::PumpMessages();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(doc->GetObjectList()->GetTail(), back);
}

TEST_F(SideBarInFrame, AFavouriteIsInsertedFromItsFileWithAThumbnailPerName)
{
    vx::test::TempDir dir;
    // A parts file of one rectangle, written as the favourites are.
    doc->AddObject(new CRectObj(RECT{10, 10, 110, 80}), FALSE, 0);
    {
        CFile file;
        ASSERT_TRUE(file.Open(Wide(dir / "rect.lbp"), CFile::modeCreate | CFile::modeWrite));
        LblSerializeClipObjects(*doc, &file, 80u << 16, nullptr);
    }
    vx::test::WriteAll(dir / "broken.lbp", "parts");
    bar->m_pane.m_favorites.SetFolder(Wide(dir.path()));
    bar->SelectTab(VX_SBTAB_FAVORITES);
    ASSERT_EQ(Items(), (std::vector<std::u16string>{u"broken", u"rect"}));
    EXPECT_EQ(bar->m_list.GetImageList(LVSIL_NORMAL), &bar->m_favLarge);
    EXPECT_EQ(bar->m_list.GetImageList(LVSIL_SMALL), &bar->m_favSmall);
    EXPECT_EQ(bar->m_favLarge.GetImageCount(), 2);
    EXPECT_EQ(bar->m_favSmall.GetImageCount(), 2);
    int cx = 0, cy = 0;
    ASSERT_TRUE(bar->m_favSmall.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    const int before = ObjectCount();
    ClickItem(1);
    EXPECT_EQ(ObjectCount(), before + 1);
}

TEST_F(SideBarInFrame, AFileThatDoesNotDrawShowsItsListsIconInPlaceOfAThumbnail)
{
    vx::test::TempDir favourites, history;
    vx::test::WriteAll(favourites / "broken.lbp", "parts");
    vx::test::WriteAll(history / "broken.lbp", "parts");
    bar->m_pane.m_favorites.SetFolder(Wide(favourites.path()));
    bar->m_pane.m_history.SetFolder(Wide(history.path()));
    struct Case {
        int tab;
        CImageList* large;
        CImageList* small;
        int icon;
    } cases[] = {{VX_SBTAB_FAVORITES, &bar->m_favLarge, &bar->m_favSmall, 16},
                 {VX_SBTAB_HISTORY, &bar->m_histLarge, &bar->m_histSmall, 17}};
    // The two icons differ, so each list is seen to take its own.
    ASSERT_NE(vx::ImageListImage(bar->m_iconsLarge, 16), vx::ImageListImage(bar->m_iconsLarge, 17));
    for (const Case& c : cases) {
        bar->SelectTab(c.tab);
        for (auto [thumbs, icons] : {std::pair{c.large, &bar->m_iconsLarge}, {c.small, &bar->m_iconsSmall}}) {
            ASSERT_EQ(thumbs->GetImageCount(), 1) << c.tab;
            const QImage thumb = vx::ImageListImage(*thumbs, 0);
            const QImage icon = vx::ImageListImage(*icons, c.icon);
            ASSERT_EQ(thumb.size(), icon.size()) << c.tab;
            int opaque = 0, same = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    if (qAlpha(icon.pixel(x, y)) == 255) {
                        ++opaque;
                        same += thumb.pixel(x, y) == icon.pixel(x, y);
                    }
            EXPECT_GT(opaque, icon.width()) << c.tab << " " << icon.width();
            EXPECT_EQ(same, opaque) << c.tab << " " << icon.width();
        }
    }
}

TEST_F(SideBarInFrame, EnteringProfessionalModeSelectsTheShownBarsTabAgain)
{
    vx::test::TempDir history;
    bar->m_pane.m_history.SetFolder(Wide(history.path()));
    struct Case {
        const char* what;
        BOOL sideBarShown;
        std::size_t items;
    } cases[] = {
        {"hidden: the list is left as it was", FALSE, 2},
        {"shown: the tab is filled again", TRUE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"one", "two"})
            vx::test::WriteAll(history / (std::string(name) + ".lbp"), "parts");
        bar->SelectTab(VX_SBTAB_HISTORY);
        ASSERT_EQ(Items().size(), 2u);
        fs::remove(history / "two.lbp");
        frame->m_bSideBarShown = c.sideBarShown;
        frame->EnterProfessionalMode(1);
        EXPECT_EQ(bar->GetCurrentTab(), VX_SBTAB_HISTORY);
        EXPECT_EQ(Items().size(), c.items);
    }
}

// A key pressed and let go on a widget, as the keyboard does.
void Key(QWidget* widget, Qt::Key key)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    }
}

// Favourites as files of a folder of their own, the bar on tab 1 over them.
class SideBarFavourites : public SideBarInFrame {
protected:
    void SetUp() override
    {
        SideBarInFrame::SetUp();
        if (HasFatalFailure())
            return;
        vx::ScriptMessageBoxes({});
        for (const char* name : {"apple", "berry"})
            vx::test::WriteAll(dir / (std::string(name) + ".lbp"), "parts");
        bar->m_pane.m_favorites.SetFolder(Wide(dir.path()));
        bar->SelectTab(VX_SBTAB_FAVORITES);
        ASSERT_EQ(Items(), (std::vector<std::u16string>{u"apple", u"berry"}));
    }
    void TearDown() override
    {
        SideBarInFrame::TearDown();
        vx::ScriptMessageBoxes({}, false);
    }
    // The boxes of message 14614 asked so far (the thumbnails may ask for a printer too).
    std::size_t Boxes14614()
    {
        std::size_t n = 0;
        for (const auto& box : vx::MessageBoxRecord())
            n += std::u16string(box.text.View()).find(u"nem haszn\u00e1lhat\u00f3ak") != std::u16string::npos;
        return n;
    }
    QTreeWidget* Tree() { return qobject_cast<QTreeWidget*>(bar->m_list.GetWidget()); }
    void Select(int item)
    {
        bar->m_list.SetItemState(-1, 0, LVIS_SELECTED);
        bar->m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    vx::test::TempDir dir;
};

TEST_F(SideBarFavourites, F2RenamesTheFavouriteThroughItsLabel)
{
    struct Case {
        const char* what;
        const char16_t* typed;
        std::vector<std::u16string> items;
        std::size_t messages;
    };
    const Case cases[] = {
        {"a colon: message 14614, the old name", u"a:b", {u"apple", u"berry"}, 1},
        {"another favourite's name in other case: kept silently", u"BERRY", {u"apple", u"berry"}, 1},
        {"a free name: the file moves", u"cherry", {u"cherry", u"berry"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(0);
        Key(Tree(), Qt::Key_F2);
        CEdit* edit = bar->m_list.GetEditControl();
        ASSERT_TRUE(edit);
        // While the name is edited the bar's keys are the edit's.
        Key(edit->GetWidget(), Qt::Key_Delete);
        EXPECT_TRUE(fs::exists(dir / (Text(bar->m_list.GetItemText(0, 0)) == u"apple" ? "apple.lbp" : "cherry.lbp")));
        qobject_cast<QLineEdit*>(edit->GetWidget())->setText(QString::fromStdU16String(c.typed));
        Key(edit->GetWidget(), Qt::Key_Return);
        EXPECT_EQ(bar->m_list.GetEditControl(), nullptr);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(Boxes14614(), c.messages);
    }
    EXPECT_TRUE(fs::exists(dir / "cherry.lbp"));
    EXPECT_FALSE(fs::exists(dir / "apple.lbp"));
    // The insert list's names are not edited.
    bar->SelectTab(VX_SBTAB_INSERT);
    EXPECT_EQ(bar->m_list.EditLabel(0), nullptr);
}

TEST_F(SideBarFavourites, DeleteAndF5ActOnTheFavouritesEnterInsertsOnTheInsertList)
{
    Select(1);
    Key(Tree(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(dir / "berry.lbp"));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"apple"}));
    // A file copied into the folder shows up at the end after F5.
    vx::test::WriteAll(dir / "0new.lbp", "parts");
    Key(Tree(), Qt::Key_F5);
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"apple", u"0new"}));
    // On the insert list Delete deletes nothing, Enter inserts the selected kind.
    bar->SelectTab(VX_SBTAB_INSERT);
    const std::size_t kinds = Items().size();
    Select(0);
    Key(Tree(), Qt::Key_Delete);
    EXPECT_EQ(Items().size(), kinds);
    const int before = ObjectCount();
    Key(Tree(), Qt::Key_Return);
    vx::PumpMessages();
    EXPECT_EQ(ObjectCount(), before + 1);
}

// Runs f on the settings dialog once command 8760 has opened it; f closes it.
void WithSettings(CSideBarDock* bar, std::function<void(CObjectDockSetup&)> f)
{
    bool ran = false;
    int tries = 0;
    QTimer wait;
    wait.setInterval(0);
    QObject::connect(&wait, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CObjectDockSetup*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!dialog) {
            if (++tries > 1000)
                wait.stop();
            return;
        }
        wait.stop();
        ran = true;
        f(*dialog);
        // A case that stopped early leaves the dialog open: it is cancelled.
        QTimer::singleShot(0, [] {
            if (auto* open = dynamic_cast<CObjectDockSetup*>(CWnd::FromWidget(QApplication::activeModalWidget())))
                open->EndDialog(IDCANCEL);
        });
    });
    wait.start();
    bar->SendMessage(WM_COMMAND, VX_ID_SBLIST_SETTINGS, 0);
    vx::PumpMessages();
    EXPECT_TRUE(ran);
}

std::vector<std::u16string> Rows(CListCtrl& list)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(Text(list.GetItemText(i, 0)));
    return out;
}

TEST_F(SideBarInFrame, TheSettingsDialogHidesAndMovesEntries)
{
    WithSettings(bar, [this](CObjectDockSetup& dlg) {
        CListCtrl& list = dlg.m_list;
        // Every available entry, checked as it shows; the general shape is not offered.
        EXPECT_EQ(list.GetItemCount(), 13);
        EXPECT_EQ(Rows(list)[0], u"Szöveg");
        // Each row with the entry's small icon ("Vonalkód" is icon 1).
        ASSERT_TRUE(list.GetImageList(LVSIL_SMALL));
        EXPECT_EQ(list.GetImageList(LVSIL_SMALL)->GetSafeHandle(), bar->m_iconsSmall.GetSafeHandle());
        LVITEM barcode{};
        barcode.mask = LVIF_IMAGE;
        barcode.iItem = 2;
        ASSERT_TRUE(list.GetItem(&barcode));
        EXPECT_EQ(barcode.iImage, 1);
        EXPECT_TRUE(list.GetCheck(1));
        auto enabled = [&](UINT id) { return dlg.GetDlgItem(int(id))->IsWindowEnabled() != FALSE; };
        // Nothing selected: no moves; the first row: down only; a built-in entry is not deleted.
        EXPECT_FALSE(enabled(VX_IDC_SETUP_UP));
        EXPECT_FALSE(enabled(VX_IDC_SETUP_DOWN));
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_FALSE(enabled(VX_IDC_SETUP_UP));
        EXPECT_TRUE(enabled(VX_IDC_SETUP_DOWN));
        EXPECT_FALSE(enabled(VX_IDC_SETUP_DELETE));
        EXPECT_TRUE(enabled(VX_IDC_SETUP_RENAME));
        // The user unchecks "Elrendezett szöveg" and moves "Szöveg" down past it.
        qobject_cast<QTreeWidget*>(list.GetWidget())->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        dlg.GetDlgItem(int(VX_IDC_SETUP_DOWN))->SendMessage(BM_CLICK, 0, 0);
        EXPECT_EQ(Rows(list)[0], u"Elrendezett szöveg");
        EXPECT_FALSE(list.GetCheck(0));
        EXPECT_TRUE(list.GetCheck(1));
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
        EXPECT_TRUE(enabled(VX_IDC_SETUP_UP));
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // The hidden entry leaves the list; the others keep their order.
    const std::vector<std::u16string> items = Items();
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0], u"Szöveg");
    EXPECT_EQ(items[1], u"Vonalkód");
    EXPECT_EQ(bar->m_pane.m_settings.m_order[0], 1u);
    EXPECT_EQ(bar->m_pane.m_settings.m_order[1], 0u);
}

TEST_F(SideBarInFrame, TheSettingsDialogDeletesOleClassesOnlyOnOk)
{
    const CString cls = u"{00000000-0000-0000-C000-000000000046}";
    ASSERT_TRUE(bar->m_pane.m_settings.RegisterOleClass(cls));
    bar->RefreshTab(VX_SBTAB_INSERT, TRUE);
    ASSERT_EQ(Items().size(), 14u);
    for (UINT answer : {UINT(IDCANCEL), UINT(IDOK)}) {
        SCOPED_TRACE(answer);
        WithSettings(bar, [answer](CObjectDockSetup& dlg) {
            CListCtrl& list = dlg.m_list;
            ASSERT_EQ(Rows(list).back(), u"None");
            list.SetItemState(list.GetItemCount() - 1, LVIS_SELECTED, LVIS_SELECTED);
            EXPECT_TRUE(dlg.GetDlgItem(int(VX_IDC_SETUP_DELETE))->IsWindowEnabled());
            dlg.GetDlgItem(int(VX_IDC_SETUP_DELETE))->SendMessage(BM_CLICK, 0, 0);
            EXPECT_EQ(list.GetItemCount(), 13);
            dlg.SendMessage(WM_COMMAND, answer, 0);
        });
        EXPECT_EQ(bar->m_pane.m_settings.m_entries.size(), answer == IDOK ? 15u : 16u);
        EXPECT_EQ(Items().size(), answer == IDOK ? 13u : 14u);
    }
}

TEST_F(SideBarInFrame, TheSettingsDialogDocksAFloatingBarAndKeepsTheOleSwitch)
{
    bar->SendMessage(WM_COMMAND, VX_ID_SBLIST_DOCK, 0);
    ASSERT_TRUE(bar->IsFloating());
    WithSettings(bar, [](CObjectDockSetup& dlg) {
        EXPECT_EQ(dlg.IsDlgButtonChecked(VX_IDC_SETUP_DOCKED), UINT(BST_UNCHECKED));
        EXPECT_EQ(dlg.IsDlgButtonChecked(VX_IDC_SETUP_OLE), UINT(BST_CHECKED));
        dlg.CheckDlgButton(VX_IDC_SETUP_DOCKED, BST_CHECKED);
        dlg.CheckDlgButton(VX_IDC_SETUP_OLE, BST_UNCHECKED);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_EQ(bar->m_pane.m_settings.m_oleRegst, 0);
}

TEST_F(SideBarFavourites, ASettingsRowTakesNoFavouritesNameNorAnotherRowsName)
{
    struct Case {
        const char16_t* typed;
        const char16_t* row;
        std::size_t messages;
    };
    const Case cases[] = {
        {u"APPLE", u"Szöveg", 0},   // a favourite's name
        {u"vonalkód", u"Szöveg", 0}, // another row's
        {u"a|b", u"Szöveg", 1},
        {u"Betű", u"Betű", 1},
    };
    WithSettings(bar, [&](CObjectDockSetup& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(int(&c - cases));
            dlg.m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            dlg.GetDlgItem(int(VX_IDC_SETUP_RENAME))->SendMessage(BM_CLICK, 0, 0);
            CEdit* edit = dlg.m_list.GetEditControl();
            ASSERT_TRUE(edit);
            qobject_cast<QLineEdit*>(edit->GetWidget())->setText(QString::fromStdU16String(c.typed));
            Key(edit->GetWidget(), Qt::Key_Return);
            EXPECT_EQ(Text(dlg.m_list.GetItemText(0, 0)), c.row);
            EXPECT_EQ(Boxes14614(), c.messages);
        }
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
}

// Pressing an order cell makes its object the view's one selection with the select tool, so
// that a drag of the cell moves that object; a right press selects too but never drags.
TEST_F(SideBarInFrame, PressingAnOrderCellSelectsItsObjectInTheView)
{
    auto* back = new CRectObj(RECT{10, 10, 110, 80});
    auto* front = new CRectObj(RECT{20, 20, 120, 90});
    doc->AddObject(back, FALSE, 0);
    doc->AddObject(front, FALSE, 0);
    bar->SelectTab(VX_SBTAB_ORDER);
    CSidebarCell& grid = bar->m_pane.m_orderGrid;
    ASSERT_EQ(grid.GetCellCount(), 2);
    const int height = grid.GetCellRect().Height();
    view->Select(front, FALSE);
    view->SendMessage(WM_COMMAND, 827 /* the rectangle tool */, 0);
    ASSERT_NE(vx::CurrentTool(), 0);
    // Press the back object's cell and let go on the top cell: the back object comes forward.
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, height + height / 2));
    ASSERT_EQ(view->m_selection.GetCount(), 1);
    EXPECT_EQ(view->m_selection.GetHead(), back);
    EXPECT_EQ(vx::CurrentTool(), 0);
    grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, height / 2));
    EXPECT_EQ(doc->GetObjectList()->GetTail(), back);
    // The grid now shows back first; a right press on the second cell selects front.
    bar->RefreshTab(VX_SBTAB_ORDER, TRUE);
    ASSERT_EQ(reinterpret_cast<CVxObj*>(grid.GetCellData(1)), front);
    grid.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, height + height / 2));
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    EXPECT_FALSE(grid.CanDrag());
    ASSERT_EQ(view->m_selection.GetCount(), 1);
    EXPECT_EQ(view->m_selection.GetHead(), front);
    // The menu that follows is the side bar's order menu, not the grid's own Copy.
    int items = 0;
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) -> UINT {
        items = GetMenuItemCount(menu);
        return 0;
    });
    grid.SendMessage(WM_CONTEXTMENU, WPARAM(grid.GetSafeHwnd()), MAKELPARAM(-5000, -5000));
    vx::PumpMessages();
    EXPECT_GT(items, 1);
    view->m_selection.RemoveAll();
}

// When the last label closes the order grid lets go of the cells, whose objects went with
// it, and its ground turns to the button face.
TEST_F(SideBarInFrame, TheOrderGridLetsGoOfItsCellsWhenTheLastLabelCloses)
{
    doc->AddObject(new CRectObj(RECT{10, 10, 110, 80}), FALSE, 0);
    bar->SelectTab(VX_SBTAB_ORDER);
    CSidebarCell& grid = bar->m_pane.m_orderGrid;
    ASSERT_EQ(grid.GetCellCount(), 1);
    grid.GetWidget()->grab();
    EXPECT_EQ(grid.m_bkColor, RGB(255, 255, 255));
    app->CloseAllDocuments(FALSE);
    view = nullptr;
    doc = nullptr;
    vx::PumpMessages();
    ASSERT_FALSE(GetActiveVxView());
    app->RunIdle();
    EXPECT_EQ(grid.GetCellCount(), 0);
    grid.GetWidget()->grab();
    EXPECT_EQ(grid.m_bkColor, RGB(240, 240, 240));
}

// The kinds that cannot be used are asked again when another label becomes active.
TEST_F(SideBarInFrame, ANewLabelAsksAgainWhichKindsCanBeUsed)
{
    auto hasMontage = [&] {
        const std::vector<std::u16string> items = Items();
        return std::find(items.begin(), items.end(), u"Montázs") != items.end();
    };
    for (int available : {0, 1}) {
        SCOPED_TRACE(available);
        vx::SetMontageAvailableForTests(available);
        app->OnFileNew();
        app->RunIdle();
        EXPECT_EQ(hasMontage(), available != 0);
    }
}

// Properties in the order menu: one selected object with the select tool, or a text being
// edited in place.
TEST_F(SideBarInFrame, TheOrderMenuOffersPropertiesWhileATextIsEditedInPlace)
{
    auto* obj = new CRectObj(RECT{10, 10, 110, 80});
    doc->AddObject(obj, FALSE, 0);
    bar->SelectTab(VX_SBTAB_ORDER);
    view->m_selection.RemoveAll();
    auto propertiesEnabled = [&] {
        CMenu menu;
        EXPECT_TRUE(menu.LoadMenu(VX_IDM_SIDEBAR_ORDER));
        CMenu* popup = menu.GetSubMenu(0);
        bar->PrepareOrderMenu(*popup);
        return !(popup->GetMenuState(VX_ID_OBJECT_PROPERTIES, MF_BYCOMMAND) & MF_GRAYED);
    };
    EXPECT_FALSE(propertiesEnabled());
    vx::SetEditedText(obj);
    EXPECT_TRUE(propertiesEnabled());
    vx::SetEditedText(nullptr);
}

// An order cell's name stands in the middle of the cell's height.
TEST_F(SideBarInFrame, AnOrderCellsNameIsCentredVertically)
{
    vx::InstallTextLayer();
    auto* rect = new CRectObj(RECT{10, 10, 310, 210});
    doc->AddObject(rect, FALSE, 0);
    rect->m_objectName = u"Doboz";
    bar->SelectTab(VX_SBTAB_ORDER);
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&image, 96, 96));
        VXDRAWITEM item;
        item.CtlID = VX_IDC_ORDER_GRID;
        item.pDC = &dc;
        item.rcItem = RECT{0, 0, 200, 120};
        item.itemData = bar->m_pane.m_orderGrid.GetCellData(0);
        bar->m_pane.SendMessage(VXM_DRAWITEM, VX_IDC_ORDER_GRID, reinterpret_cast<LPARAM>(&item));
    }
    int top = -1, bottom = -1;
    for (int y = 0; y < 120; ++y)
        for (int x = 100; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    EXPECT_NEAR((top + bottom) / 2, 60, 8);
}

// A text just placed and still empty has no cell; one with text has.
TEST_F(SideBarInFrame, ABlankNewTextHasNoOrderCell)
{
    auto* rect = new CRectObj(RECT{10, 10, 110, 80});
    auto* text = new CTextObj(RECT{20, 20, 220, 90});
    doc->AddObject(rect, FALSE, 0);
    doc->AddObject(text, FALSE, 0);
    ASSERT_TRUE(text->IsBlankNew());
    bar->SelectTab(VX_SBTAB_ORDER);
    CSidebarCell& grid = bar->m_pane.m_orderGrid;
    ASSERT_EQ(grid.GetCellCount(), 1);
    EXPECT_EQ(reinterpret_cast<CVxObj*>(grid.GetCellData(0)), rect);
}

// The selected cell and the extras page follow an object edited in place while nothing is
// selected, and of a selected table the object of its current cell.
class OneCellSelection : public ITableCellSelection {
public:
    explicit OneCellSelection(int id) : m_id(id) {}
    int GetState() const override { return 1; }
    void SetState(int) override {}
    int GetAnchorId() const override { return m_id; }
    int GetEndId() const override { return m_id; }
    BOOL GetSelectionRect(RECT&) override { return FALSE; }
    void CollapseToAnchor() override {}
    int CountCellsInRange() override { return 1; }
    void ReduceToTopLeft() override {}
    void SetCells(int, int) override {}
    int m_id;
};

TEST_F(SideBarInFrame, TheGridAndTheExtrasFollowInPlaceEditingAndATablesCurrentCell)
{
    auto* back = new CRectObj(RECT{10, 10, 110, 80});
    auto* front = new CRectObj(RECT{20, 20, 120, 90});
    doc->AddObject(back, FALSE, 0);
    doc->AddObject(front, FALSE, 0);
    bar->SelectTab(VX_SBTAB_ORDER);
    CSidebarCell& grid = bar->m_pane.m_orderGrid;
    ASSERT_EQ(grid.GetCellCount(), 2);
    grid.SelectCell(0);
    view->m_selection.RemoveAll();
    vx::SetEditedText(back);
    frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 0);
    EXPECT_EQ(grid.GetSelectedCell(), 1);
    EXPECT_EQ(bar->m_pane.m_extras.GetObject(), back);
    vx::SetEditedText(nullptr);

    auto* table = new CTableObj(RECT{200, 200, 600, 400});
    doc->AddObject(table, FALSE, 0);
    CTableCell* cell = table->AddCell(1, 1);
    ASSERT_TRUE(cell);
    auto* inner = new CRectObj(RECT{210, 210, 300, 290});
    cell->AttachObject(inner);
    OneCellSelection selection(table->MakeCellId(cell->m_column, cell->m_row));
    ASSERT_EQ(table->GetCurrentCell(), nullptr);
    table->SetCellSelection(&selection);
    ASSERT_EQ(table->GetCurrentCell(), cell);
    view->m_selection.AddTail(table);
    frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 0);
    EXPECT_EQ(bar->m_pane.m_extras.GetObject(), inner);
    view->m_selection.RemoveAll();
    frame->SendToObjectDock(VXM_SIDEBAR_SELECTION, 0, 0);
    table->SetCellSelection(nullptr);
}

// The status bar over the list: the prompt to insert the item under the pointer, the list's
// hint over empty space, the idle text once the pointer has left; over a tab button the part
// of its string before the line break.
TEST_F(SideBarInFrame, TheStatusBarTellsWhatThePointerIsOver)
{
    bar->SelectTab(VX_SBTAB_INSERT);
    auto* tree = qobject_cast<QTreeWidget*>(bar->m_list.GetWidget());
    ASSERT_TRUE(tree);
    QWidget* port = tree->viewport();
    auto move = [&](QPoint local) {
        QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(port->mapToGlobal(local)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
        return Text(vx::GetMainFrameStatusText());
    };
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    ASSERT_FALSE(first.isEmpty());
    const CString idle = vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE);
    vx::SetMainFrameStatusText(idle);
    EXPECT_EQ(move(first.center()), u"Szöveg beillesztése az elrendezésbe");
    EXPECT_EQ(move(QPoint(port->width() - 2, port->height() - 2)), u"Kattintson egy elemre a beillesztéshez");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(port, &leave);
    EXPECT_EQ(Text(vx::GetMainFrameStatusText()), Text(idle));

    QWidget* tab = bar->GetDlgItem(int(VX_IDC_SIDEBAR_TAB0) + 2)->GetWidget();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(tab, &enter);
    EXPECT_EQ(Text(vx::GetMainFrameStatusText()), u"Objektumok sorrendje");
    QCoreApplication::sendEvent(tab, &leave);
    EXPECT_EQ(Text(vx::GetMainFrameStatusText()), Text(idle));
}

// Escape on a combo box of the extras page with its list dropped closes the list and goes no
// further; without a dropped list the key is not the bar's.
TEST_F(SideBarInFrame, EscapeClosesTheDroppedListOfTheFocusedCombo)
{
    auto* obj = new CRectObj(RECT{10, 10, 110, 80});
    doc->AddObject(obj, FALSE, 0);
    bar->SelectTab(VX_SBTAB_EXTRAS);
    CWnd* page = &bar->m_pane.m_extras.m_wnd;
    CWnd* comboWnd = page->GetDlgItem(3519);
    ASSERT_TRUE(comboWnd);
    auto* combo = qobject_cast<QComboBox*>(comboWnd->GetWidget());
    ASSERT_TRUE(combo);
    combo->setEnabled(true);
    combo->addItem(u"egy"_qs);
    combo->window()->activateWindow();
    QCoreApplication::processEvents();
    combo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), combo);
    MSG msg{};
    msg.hwnd = comboWnd->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    EXPECT_FALSE(bar->PreTranslateMessage(&msg));
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_TRUE(bar->PreTranslateMessage(&msg));
    EXPECT_FALSE(combo->view()->isVisible());
}

// Hiding the bar from its menu in Professional mode is remembered by the main frame: going
// to Express and back does not bring the bar back.
TEST_F(SideBarInFrame, HidingTheBarFromItsMenuIsRememberedInProfessionalMode)
{
    frame->EnterProfessionalMode(1);
    vx::PumpMessages();
    ASSERT_TRUE(bar->IsVisible());
    bar->SendMessage(WM_COMMAND, VX_ID_SBLIST_HIDE, 0);
    vx::PumpMessages();
    EXPECT_FALSE(bar->IsVisible());
    frame->EnterExpressMode(1);
    frame->EnterProfessionalMode(1);
    vx::PumpMessages();
    EXPECT_FALSE(bar->IsVisible());
    // The next frames start as they did: the bar shown, in Express mode.
    frame->SendMessage(WM_COMMAND, 753, 0);
    EXPECT_TRUE(bar->IsVisible());
    frame->EnterExpressMode(1);
}

// Folded while docked, the bar narrows to its tab column: the buttons move to x = 4 and the
// bar is as wide as from the buttons' place to its right edge, plus 4; unfolded it is whole.
TEST_F(SideBarInFrame, AFoldedBarNarrowsToItsTabColumn)
{
    CWnd* tab0 = bar->GetDlgItem(int(VX_IDC_SIDEBAR_TAB0));
    auto left = [&] {
        CRect r;
        tab0->GetWindowRect(&r);
        bar->ScreenToClient(&r);
        return r.left;
    };
    auto width = [&] {
        QCoreApplication::processEvents();
        CRect client;
        bar->GetClientRect(&client);
        return client.Width();
    };
    const int home = left();
    ASSERT_GT(home, 4);
    EXPECT_EQ(bar->GetFoldedWidth(), bar->m_sizeDefault.cx - home + 4);
    const int whole = width();
    bar->SendMessage(WM_COMMAND, VX_IDC_SIDEBAR_COLLAPSE, 0);
    EXPECT_EQ(left(), 4);
    EXPECT_EQ(width(), bar->GetFoldedWidth());
    vx::FakeTimerClock clock;
    clock.Advance(10000);
    ClickTab(VX_SBTAB_ORDER);
    EXPECT_TRUE(bar->IsPaneShown());
    EXPECT_EQ(left(), home);
    EXPECT_EQ(width(), whole);
}

// Copy and Paste keys in the list do nothing: the clipboard keeps what it held and nothing
// reaches the label.
TEST_F(SideBarInFrame, CopyAndPasteKeysInTheListDoNothing)
{
    auto* obj = new CRectObj(RECT{10, 10, 110, 80});
    doc->AddObject(obj, FALSE, 0);
    view->Select(obj, FALSE);
    bar->SelectTab(VX_SBTAB_INSERT);
    auto* tree = qobject_cast<QTreeWidget*>(bar->m_list.GetWidget());
    ASSERT_TRUE(tree);
    tree->setCurrentItem(tree->topLevelItem(0));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"előtte"_qs);
    for (Qt::Key key : {Qt::Key_C, Qt::Key_V, Qt::Key_Insert}) {
        SCOPED_TRACE(int(key));
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(tree, &press);
        vx::PumpMessages();
        EXPECT_EQ(clipboard->text().toStdString(), "előtte");
        EXPECT_EQ(ObjectCount(), 1);
    }
    view->m_selection.RemoveAll();
}

// The collapse and add-to-favourites buttons and the settings' up and down buttons show
// pictures; the collapse arrow points to the edge the bar is docked at.
TEST_F(SideBarInFrame, TheSmallButtonsShowPicturesTheCollapseArrowTowardsTheEdge)
{
    // Where an arrow on a button's face points: an arrow has its broad end behind it, so the
    // half with more dark pixels is the one it points away from; 0 for no picture.
    auto pointing = [](CIconButton& button) {
        QImage face;
        button.Render(face, 0);
        int left = 0, right = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (qGray(face.pixel(x, y)) < 100)
                    ++(x < face.width() / 2 ? left : right);
        return left == right ? 0 : left > right ? 1 : -1;
    };
    auto* collapse = vx::DynamicDowncast<CIconButton>(bar->GetDlgItem(int(VX_IDC_SIDEBAR_COLLAPSE)));
    auto* add = vx::DynamicDowncast<CIconButton>(bar->GetDlgItem(int(VX_IDC_SIDEBAR_ADDFAV)));
    ASSERT_TRUE(collapse);
    ASSERT_TRUE(add);
    EXPECT_EQ(pointing(*collapse), 1);
    frame->DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT);
    bar->SendMessage(WM_SIZE, 0, 0);
    EXPECT_EQ(pointing(*collapse), -1);
    frame->DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT);
    bar->SendMessage(WM_SIZE, 0, 0);
    EXPECT_EQ(pointing(*collapse), 1);
    WithSettings(bar, [](CObjectDockSetup& dlg) {
        EXPECT_TRUE(vx::DynamicDowncast<CIconButton>(dlg.GetDlgItem(int(VX_IDC_SETUP_UP))));
        EXPECT_TRUE(vx::DynamicDowncast<CIconButton>(dlg.GetDlgItem(int(VX_IDC_SETUP_DOWN))));
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
}

} // namespace
