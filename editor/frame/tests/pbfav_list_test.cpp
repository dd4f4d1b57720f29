// The Express bar's favourites list in the main frame, driven as the user drives it: clicks,
// Enter, its menu and drags with the mouse insert the favourites into the label, move them
// within the list, delete and rename them; the details view shows when each file was written.
#include "vx/base/profile.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/exppropbar.h"
#include "vx/frame/pbfav.h"
#include "vx/frame/sidebardock.h"
#include "vx/launcher/folders.h"
#include "vx/objects/rectobj.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"
#include "editorwindows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using frametest::Wide;

// Returns a copy, so the text outlives a temporary CString such as the result of GetItemText.
std::u16string Text(const CString& s) { return std::u16string(s.View()); }

// Each test runs in a whole main frame with a new label, the side bar and the Express bar's
// favourites page, both lists reading one temporary folder. Input goes in as Qt events sent
// straight to the list's widgets. Effects are read back in three places: the rows of the page
// (Items), the side bar's favourites (Names) and the number of objects in the label.
class FavouritesListInTheFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null key removes the whole section. This comes before the windows open, so that no bar
        // layout or view style stored by an earlier run decides what the tests see; TearDown does
        // the same for the tests that follow.
        vx::CurrentProfile().WriteProfileStringW(u"ExpPropertyBar", nullptr, nullptr);
        vx::CurrentProfile().WriteProfileStringW(u"ObjectDock", nullptr, nullptr);
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        view = frame->GetActiveLabelView();
        ASSERT_TRUE(view);
        doc = view->GetVxDoc();
        bar = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
        ASSERT_TRUE(bar);
        // Three favourites of one rectangle each, written as favourites are.
        doc->AddObject(new CRectObj(RECT{10, 10, 110, 80}), FALSE, 0);
        {
            // The inner block ends the CFile's life and so closes a.lbp before the loop below
            // copies it; a copy of a file still open for writing could miss data.
            CFile file;
            ASSERT_TRUE(file.Open(Wide(dir / "a.lbp"), CFile::modeCreate | CFile::modeWrite));
            LblSerializeClipObjects(*doc, &file, 80u << 16, nullptr);
        }
        for (const char* name : {"b.lbp", "c.lbp"})
            fs::copy_file(dir / "a.lbp", dir / name);
        // Both the known folder and the side bar's list point to the temporary folder before the
        // page is shown, so the page fills with these three files and not with the user's own
        // favourites.
        vx::launcher::SetKnownFolder(vx::launcher::kFolderFavorites, Wide(dir.path()), nullptr);
        bar->m_pane.m_favorites.SetFolder(Wide(dir.path()));
        frame->GetExpressBar()->ShowPage(VX_ROW_FAVORITES);
        page = vx::DynamicDowncast<CNaviFavorite>(frame->GetExpressBar()->GetPageWnd(VX_ROW_FAVORITES));
        ASSERT_TRUE(page);
        // The tests address favourites by row, so they rely on this starting order: 0 is a, 1 is
        // b, 2 is c.
        ASSERT_EQ(Items(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
        tree = qobject_cast<QTreeWidget*>(page->m_list.GetWidget());
        ASSERT_TRUE(tree);
        // Clicks and drags aim at item rectangles and screen points, which are of use only while
        // the tree is laid out on the screen.
        ASSERT_TRUE(tree->isVisible());
    }
    void TearDown() override
    {
        // A handler may hold references to locals of a test body that has already ended, so it
        // goes before closing the windows can call it.
        vx::SetPopupMenuHandler({});
        frametest::CloseEditorWindows(app, frame);
        // The temporary folder is deleted with the fixture, after TearDown, so the known folder
        // must stop naming it first.
        vx::launcher::SetKnownFolder(vx::launcher::kFolderFavorites, nullptr, nullptr);
        vx::CurrentProfile().WriteProfileStringW(u"ExpPropertyBar", nullptr, nullptr);
        vx::CurrentProfile().WriteProfileStringW(u"ObjectDock", nullptr, nullptr);
    }
    std::vector<std::u16string> Items()
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < page->m_list.GetItemCount(); ++i)
            out.push_back(Text(page->m_list.GetItemText(i, 0)));
        return out;
    }
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> out;
        for (const CString& name : bar->m_pane.m_favorites.GetNames())
            out.push_back(Text(name));
        return out;
    }
    // A label without an object list counts as empty. SetUp has already put one rectangle into the
    // label, so tests compare with a count taken at their start.
    int ObjectCount() { return doc->GetObjectList() ? int(doc->GetObjectList()->GetCount()) : 0; }
    QWidget* Port() { return tree->viewport(); }
    QPoint ItemCentre(int item) { return tree->visualItemRect(tree->topLevelItem(item)).center(); }
    QPoint Global(int item) { return Port()->mapToGlobal(ItemCentre(item)); }
    // A mouse event on the list's surface at a screen point.
    void Mouse(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event is delivered at once and the real pointer stays where it is; only the event
        // carries the position. It goes to the list's viewport even when the point lies outside
        // it, as happens to a widget that holds the mouse during a drag.
        const QPoint local = Port()->mapFromGlobal(global);
        QMouseEvent e(type, QPointF(local), QPointF(global), button, buttons, modifiers);
        QCoreApplication::sendEvent(Port(), &e);
    }
    void Click(int item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // In a Qt mouse event the buttons are those held after it: the press includes its own
        // button, the release no longer does. The item's place is worked out again for the
        // release, so the item must survive the press.
        Mouse(QEvent::MouseButtonPress, Global(item), button, button, modifiers);
        Mouse(QEvent::MouseButtonRelease, Global(item), button, Qt::NoButton, modifiers);
        vx::PumpMessages();
    }
    // Presses on an item, moves away and on to a screen point and releases there.
    void Drag(int item, QPoint end)
    {
        Mouse(QEvent::MouseButtonPress, Global(item), Qt::LeftButton, Qt::LeftButton);
        // The first move, 30 pixels down, is what starts the drag; the second carries it to the
        // target. The end point was computed by the caller before the press, so it refers to the
        // list as it was then.
        Mouse(QEvent::MouseMove, Global(item) + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        vx::PumpMessages();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // Keys go to the tree itself, which takes the keyboard focus, while mouse events go to
            // its viewport.
            QKeyEvent e(type, key, modifiers);
            QCoreApplication::sendEvent(tree, &e);
        }
        vx::PumpMessages();
    }
    void Select(int item)
    {
        // Index -1 addresses all items, so every old selection is cleared and exactly one row is
        // selected afterwards.
        page->m_list.SetItemState(-1, 0, LVIS_SELECTED);
        page->m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    QPoint ViewCentre()
    {
        CRect rc;
        view->GetWindowRect(&rc);
        return QPoint(rc.CenterPoint().x, rc.CenterPoint().y);
    }

    // Only the application is owned here. The pointers below are looked up in SetUp and end with
    // the windows; view and doc end earlier if a test closes all documents.
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CVxView* view = nullptr;
    CVxDoc* doc = nullptr;
    CSideBarDock* bar = nullptr;
    CNaviFavorite* page = nullptr;
    QTreeWidget* tree = nullptr;
    vx::test::TempDir dir;
};

TEST_F(FavouritesListInTheFrame, TheTimeColumnShowsWhenEachFileWasWritten)
{
    // The single-digit month, day, hour and minute of the first case check the padding: 5 March
    // 2024, 7:09 must read 2024/03/05 07:09.
    struct Case {
        const char* file;
        QDateTime time;
        const char16_t* shown;
    } cases[] = {
        {"a.lbp", QDateTime(QDate(2024, 3, 5), QTime(7, 9)), u"2024/03/05 07:09"},
        {"b.lbp", QDateTime(QDate(1999, 12, 31), QTime(23, 58)), u"1999/12/31 23:58"},
    };
    for (const Case& c : cases) {
        QFile file(QString::fromStdString(dir / c.file));
        // Setting a file time needs an open file. ReadWrite keeps the contents, whereas WriteOnly
        // alone would empty the file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(c.time, QFileDevice::FileModificationTime));
    }
    // The rows were filled in SetUp with the times of the copying, so they have to be read again.
    page->FillList(TRUE);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Text(page->m_list.GetItemText(i, 1)), cases[i].shown) << cases[i].file;
}

TEST_F(FavouritesListInTheFrame, AClickOrEnterOnOneFavouriteInsertsItButNotWithCtrlOrShift)
{
    const int before = ObjectCount();
    Click(1);
    EXPECT_EQ(ObjectCount(), before + 1);
    // Inserted, the item is no longer selected and the label has the focus.
    EXPECT_EQ(page->m_list.GetSelectedCount(), 0u);
    // Ctrl or Shift held, a click only selects.
    for (Qt::KeyboardModifier held : {Qt::ControlModifier, Qt::ShiftModifier}) {
        Click(0, Qt::LeftButton, held);
        EXPECT_EQ(ObjectCount(), before + 1) << int(held);
    }
    // Enter on the one selected favourite inserts it, and the page stays.
    Select(2);
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectCount(), before + 2);
    // Enter in a dialog commonly means its default button, which would close the page; here it
    // must only insert.
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST_F(FavouritesListInTheFrame, AFavouriteWhoseFileWentIsNotInsertedAndTheListIsReadAgain)
{
    // The file goes behind the list's back, so row 1 still shows b when it is clicked. The
    // insertion that fails is what makes both the page and the side bar read the folder again.
    fs::remove(dir / "b.lbp");
    const int before = ObjectCount();
    Click(1);
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"a", u"c"}));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"c"}));
}

TEST_F(FavouritesListInTheFrame, TheMenuOffersOnlyTheListsCommandsGreyedWithoutAnItemOrALabel)
{
    struct Shown {
        std::vector<UINT> ids;
        std::vector<bool> greyed; // 8756, 8757, 8755
        bool detailsChecked = false;
    };
    std::vector<Shown> shown;
    // The handler stands in for the open menu: it sees the menu as prepared, and the value it
    // returns is the command chosen. Returning 0 chooses nothing, so these clicks only record the
    // menu.
    vx::SetPopupMenuHandler([&](HMENU h, UINT, POINT, HWND) -> UINT {
        CMenu* menu = CMenu::FromHandle(h);
        Shown s;
        for (int i = 0; i < int(menu->GetMenuItemCount()); ++i)
            s.ids.push_back(menu->GetMenuItemID(i));
        for (UINT id : {VX_ID_SBLIST_INSERT, VX_ID_SBLIST_DELETE, VX_ID_SBLIST_RENAME})
            s.greyed.push_back((menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0);
        s.detailsChecked = (menu->GetMenuState(VX_ID_SBLIST_DETAILS, MF_BYCOMMAND) & MF_CHECKED) != 0;
        shown.push_back(s);
        return 0;
    });
    // A right click on an item: insert, delete, rename and the view styles, nothing after them.
    Click(0, Qt::RightButton);
    ASSERT_EQ(shown.size(), 1u);
    // The 0 in the list is the separator, for which GetMenuItemID returns 0.
    EXPECT_EQ(shown[0].ids, (std::vector<UINT>{8756, 8757, 8755, 0, 8750, 8751, 8752, 8753}));
    EXPECT_EQ(shown[0].greyed, (std::vector<bool>{false, false, false}));
    // On empty space the three are greyed.
    const QPoint below = Port()->mapToGlobal(QPoint(5, Port()->height() - 3));
    // The point is 3 pixels above the bottom of the list. The check makes sure that the three rows
    // do not reach down there; ListItemAt takes screen coordinates and answers below zero for no
    // item.
    ASSERT_LT(page->ListItemAt(CPoint(below.x(), below.y())), 0);
    Mouse(QEvent::MouseButtonPress, below, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, below, Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].greyed, (std::vector<bool>{true, true, true}));
    // The view style chosen is the list's and is kept; the menu marks it next time.
    vx::SetPopupMenuHandler([](HMENU, UINT, POINT, HWND) -> UINT { return VX_ID_SBLIST_DETAILS; });
    Click(0, Qt::RightButton);
    // The mask leaves only the bits that tell the view style, so other style flags of the list do
    // not disturb the comparison.
    EXPECT_EQ(page->m_list.GetStyle() & LVS_TYPEMASK, DWORD(LVS_REPORT));
    EXPECT_EQ(page->GetViewStyle(), 1);
    EXPECT_EQ(page->GetViewCommand(), UINT(VX_ID_SBLIST_DETAILS));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(VX_IDM_SIDEBAR_LIST));
    // From here the menu is prepared directly, without a click, so that its state can be read with
    // no menu open. The second argument is the row under the pointer.
    page->PrepareListMenu(*menu.GetSubMenu(0), 0);
    EXPECT_TRUE(menu.GetSubMenu(0)->GetMenuState(VX_ID_SBLIST_DETAILS, MF_BYCOMMAND) & MF_CHECKED);
    // Without a label the three are greyed even over an item.
    app->CloseAllDocuments(TRUE);
    // Closing can leave work in the message queue; it is carried out before the next line checks
    // that no label is left. From here on view and doc must not be used, so ObjectCount is out of
    // bounds too.
    vx::PumpMessages();
    ASSERT_FALSE(GetActiveVxView());
    // A freshly loaded menu, so that its grey items come from this preparation and not from an
    // earlier one.
    CMenu again;
    ASSERT_TRUE(again.LoadMenu(VX_IDM_SIDEBAR_LIST));
    page->PrepareListMenu(*again.GetSubMenu(0), 0);
    for (UINT id : {VX_ID_SBLIST_INSERT, VX_ID_SBLIST_DELETE, VX_ID_SBLIST_RENAME})
        EXPECT_TRUE(again.GetSubMenu(0)->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) << id;
}

TEST_F(FavouritesListInTheFrame, TheMenusCommandsInsertDeleteAndRename)
{
    UINT choice = 0;
    int menus = 0;
    // The handler captures choice by reference, so each step below sets the command first and then
    // opens the menu with a right click.
    vx::SetPopupMenuHandler([&](HMENU, UINT, POINT, HWND) -> UINT {
        ++menus;
        return choice;
    });
    const int before = ObjectCount();
    choice = VX_ID_SBLIST_INSERT;
    Select(2);
    Click(2, Qt::RightButton);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(ObjectCount(), before + 1);
    choice = VX_ID_SBLIST_DELETE;
    Select(0);
    Click(0, Qt::RightButton);
    // Delete removes the file from the disk as well as the row. The rows move up, so row 1 in the
    // rename step below is c.
    EXPECT_FALSE(fs::exists(dir / "a.lbp"));
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"b", u"c"}));
    choice = VX_ID_SBLIST_RENAME;
    Select(1);
    Click(1, Qt::RightButton);
    // Rename only opens the edit field in the row; no new name is entered, so the files stay as
    // they are.
    EXPECT_TRUE(page->m_list.GetEditControl());
}

TEST_F(FavouritesListInTheFrame, DraggingAFavouriteMovesItInTheListOrInsertsItOnTheLabel)
{
    // Down onto the third: after it, in the side bar's favourites and their pictures too.
    Drag(0, Global(2));
    EXPECT_FALSE(page->IsDragging());
    // Row 0 (a) dropped on row 2 (c) lands behind it, turning a, b, c into b, c, a.
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"b", u"c", u"a"}));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"b", u"c", u"a"}));
    // Still three pictures: the move must neither lose the favourite's picture nor leave a second
    // copy.
    EXPECT_EQ(bar->m_favLarge.GetImageCount(), 3);
    // Up onto the first: before it.
    Drag(1, Global(0));
    // Row 1 of b, c, a is c; dropped on row 0 it goes in front of b, which gives c, b, a.
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"c", u"b", u"a"}));
    // The order is the one stored.
    bar->m_pane.m_favorites.SaveOrder();
    // A second list over the same folder shows what was really stored. Without a stored order the
    // files came up as a, b, c in SetUp, so c in front can come only from SaveOrder.
    CFavoriteList reread(CFavoriteList::Favorites);
    reread.SetFolder(Wide(dir.path()));
    reread.Synchronize();
    EXPECT_EQ(reread.GetNames().front(), CString(u"c"));
    const int before = ObjectCount();
    // Onto the label: inserted where it was dropped.
    Drag(1, ViewCentre());
    EXPECT_EQ(ObjectCount(), before + 1);
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"c", u"b", u"a"}));
    // Nowhere: nothing happens.
    Drag(1, QPoint(-3000, -3000));
    EXPECT_EQ(ObjectCount(), before + 1);
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"c", u"b", u"a"}));
}

TEST_F(FavouritesListInTheFrame, TheDraggedFavouriteShowsWhereItCanBeDropped)
{
    // The drag is sent event by event instead of through Drag, because the picture and the cursor
    // between the moves are what is tested.
    Mouse(QEvent::MouseButtonPress, Global(0), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, Global(0) + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(page->IsDragging());
    EXPECT_TRUE(vx::DragImageWidget());
    EXPECT_EQ(Port()->cursor().shape(), Qt::ArrowCursor);
    Mouse(QEvent::MouseMove, ViewCentre(), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(vx::DragImageWidget());
    // A cursor made from a picture reports BitmapCursor. Where the cursor resource yields no
    // shape, the page has to fall back to Qt's own copy cursor, so the expectation follows what
    // can be loaded.
    const bool dropCursor = vx::CursorShape(LoadCursor(nullptr, 53)) != nullptr;
    EXPECT_EQ(Port()->cursor().shape(), dropCursor ? Qt::BitmapCursor : Qt::DragCopyCursor);
    Mouse(QEvent::MouseMove, QPoint(-3000, -3000), Qt::NoButton, Qt::LeftButton);
    // Where nothing can be dropped the picture is hidden, although the drag goes on until the
    // button is released.
    EXPECT_FALSE(vx::DragImageWidget());
    EXPECT_EQ(Port()->cursor().shape(), Qt::ForbiddenCursor);
    Mouse(QEvent::MouseButtonRelease, QPoint(-3000, -3000), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(page->IsDragging());
    // The drag image is shared state outside the page, so it has to be given up when the drag
    // ends, even without a drop.
    EXPECT_FALSE(ImageList_GetDragImage(nullptr, nullptr));
}

// The pressed item leaves the list (say it was inserted and the list filled again) before the
// pointer has moved far enough: no drag starts, and the list does not keep the mouse. The side
// bar's list and this one drag alike.
TEST_F(FavouritesListInTheFrame, AnItemGoneBeforeTheDragStartsLeavesTheMouseFree)
{
    // Brings up the side bar's insert tab so that its list has rows to press; the loop checks that
    // there are at least two.
    bar->SelectTab(VX_SBTAB_INSERT);
    struct Case {
        const char* name;
        CListCtrl* list;
        std::function<BOOL()> dragging;
    };
    const Case cases[] = {
        {"side bar", &bar->m_list, [this] { return bar->IsDragging(); }},
        {"favourites", &page->m_list, [this] { return page->IsDragging(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* list = qobject_cast<QTreeWidget*>(c.list->GetWidget());
        ASSERT_TRUE(list);
        QWidget* port = list->viewport();
        // The fixture's Mouse reaches only the favourites list, so each case sends its events to
        // its own list's viewport.
        auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(local), QPointF(port->mapToGlobal(local)), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(port, &e);
        };
        // The last row is taken because no other row moves into its place when it is deleted: the
        // pressed index then points past the end. At least one more row must remain, so that the
        // list is not simply empty.
        const int last = c.list->GetItemCount() - 1;
        ASSERT_GE(last, 1);
        const QPoint start = list->visualItemRect(list->topLevelItem(last)).center();
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        c.list->DeleteItem(last);
        // The same 30 pixels start a drag in the other tests, so it is the missing item that
        // prevents it here.
        send(QEvent::MouseMove, start + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
        EXPECT_FALSE(c.dragging());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        send(QEvent::MouseButtonRelease, start + QPoint(0, 30), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // Reached only after the check above has failed: the grab is released so that one failure
        // does not take the mouse from the next case or test.
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    }
}

// As over the side bar's favourites: the prompt to insert a favourite over an item, the list's
// hint over empty space, the idle text once the pointer has left; a drag changes none of it.
TEST_F(FavouritesListInTheFrame, TheStatusBarTellsWhatThePointerIsOver)
{
    // Moves the pointer and returns the status text as it stands right after the move, before any
    // queued work runs.
    auto move = [&](QPoint global, Qt::MouseButtons buttons = Qt::NoButton) {
        Mouse(QEvent::MouseMove, global, Qt::NoButton, buttons);
        return Text(vx::GetMainFrameStatusText());
    };
    const CString idle = vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE);
    vx::SetMainFrameStatusText(idle);
    const QPoint empty = Port()->mapToGlobal(QPoint(5, Port()->height() - 3));
    ASSERT_LT(page->ListItemAt(CPoint(empty.x(), empty.y())), 0);
    // The texts are compared word for word, so this holds only while the loaded strings are the
    // Hungarian ones.
    EXPECT_EQ(move(Global(0)), u"Kedvenc beillesztése az elrendezésbe");
    EXPECT_EQ(move(empty), u"Kattintson egy elemre a beillesztéshez");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Port(), &leave);
    EXPECT_EQ(Text(vx::GetMainFrameStatusText()), Text(idle));
    // Leaving again says nothing more.
    vx::SetMainFrameStatusText(u"other");
    // The marker text would be overwritten if the page set the idle text on every leave; it may do
    // so only once after having shown a text of its own.
    QCoreApplication::sendEvent(Port(), &leave);
    EXPECT_EQ(Text(vx::GetMainFrameStatusText()), u"other");
    Mouse(QEvent::MouseButtonPress, Global(0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(move(Global(0) + QPoint(0, 30), Qt::LeftButton), u"other");
    ASSERT_TRUE(page->IsDragging());
    EXPECT_EQ(move(empty, Qt::LeftButton), u"other");
    // Released far outside the windows, the drag ends without a move in the list or an insertion.
    Mouse(QEvent::MouseButtonRelease, QPoint(-3000, -3000), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(page->IsDragging());
}

// The page's help hit test (page client coordinates): the favourites list's topic over the
// list, none elsewhere.
TEST_F(FavouritesListInTheFrame, ThePageAnswersHelpOverItsListOnly)
{
    // Sends the centre of a window in the page's client coordinates. The casts to WORD keep the
    // low 16 bits, so a negative coordinate survives the packing: -20 travels as 0xFFEC.
    auto hit = [&](CWnd* over) {
        CRect rc;
        over->GetWindowRect(&rc);
        page->ScreenToClient(&rc);
        const CPoint at = rc.CenterPoint();
        return page->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(WORD(at.x), WORD(at.y)));
    };
    EXPECT_EQ(hit(&page->m_list), LRESULT(0xA1662BC1));
    CWnd* title = page->GetDlgItem(int(VX_IDC_FAV_TITLE));
    ASSERT_TRUE(title);
    EXPECT_EQ(hit(title), 0);
    EXPECT_EQ(page->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(WORD(-20), WORD(-20))), 0);

    // The bar hands the request to the page under the point and answers the rest itself.
    CExpPropertyBar* express = frame->GetExpressBar();
    CRect list, whole;
    // The same spot as in the direct request, but now in the bar's client coordinates; the bar has
    // to convert it before asking the page.
    page->m_list.GetWindowRect(&list);
    express->ScreenToClient(&list);
    const CPoint overList = list.CenterPoint();
    EXPECT_EQ(express->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(WORD(overList.x), WORD(overList.y))),
              LRESULT(0xA1662BC1));
    page->GetWindowRect(&whole);
    express->ScreenToClient(&whole);
    const CPoint beside(whole.left - 1, whole.top - 1);
    // One pixel above and left of the page the bar answers with its own template: the id plus
    // 0x8000 in the upper half, so an id of 100 would give 0x80640000. The cast comes before the
    // shift, which therefore runs in LRESULT's width.
    EXPECT_EQ(express->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(WORD(beside.x), WORD(beside.y))),
              LRESULT(express->GetTemplateId() + 0x8000) << 16);
}

} // namespace
