// The main frame: where it first opens, what it stores on close and takes on the next start,
// the preview row, each side's list style, the menus of the view modes and the program's
// private messages.
#include "framefixture.h"

#include "vx/ui/menu.h"
#include "vx/ui/placement.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <set>
#include <thread>

using frametest::FrameTest;

namespace {

// The suite adds nothing to its fixture, which opens and closes the frame and reads the stored
// layout.
class MainFrame : public FrameTest {};

// Every command of the menu bar, popups searched; a separator counts as 0.
std::multiset<UINT> Commands(HMENU menu)
{
    // A multiset keeps repeats: a command found in two popups is counted twice, where a set would
    // hide the second one.
    std::multiset<UINT> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // An entry that opens a popup is replaced by what the popup holds, to whatever depth; the
        // entry itself is not counted.
        if (HMENU sub = GetSubMenu(menu, i)) {
            auto inner = Commands(sub);
            out.insert(inner.begin(), inner.end());
        } else {
            out.insert(GetMenuItemID(menu, i));
        }
    }
    return out;
}

// One level of a menu in its order, a popup as UINT(-1) and a separator as 0. Commands loses the
// order and the place of the separators; comparing with this list checks both.
std::vector<UINT> Items(HMENU menu)
{
    std::vector<UINT> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        out.push_back(GetSubMenu(menu, i) ? UINT(-1) : GetMenuItemID(menu, i));
    return out;
}

} // namespace

TEST_F(MainFrame, FirstStartOpensAtHundredHundredWithThreeQuartersOfTheScreenLessHundred)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    // The expected size is worked out from the screen the test runs on, without its reserved
    // areas, so no screen size is assumed.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect g = f->GetWidget()->geometry();
    EXPECT_EQ(g.x(), 100);
    EXPECT_EQ(g.y(), 100);
    // On an area of 800 by 600 this is 800 * 3 / 4 - 100 = 500 wide and 350 high. The floor of 10
    // matters on a tiny screen: a width of 140 would give 105 - 100 = 5.
    EXPECT_EQ(g.width(), std::max(area.width() * 3 / 4 - 100, 10));
    EXPECT_EQ(g.height(), std::max(area.height() * 3 / 4 - 100, 10));
    EXPECT_FALSE(f->IsZoomed());
    // The panes of both splitters, answered by their classes.
    EXPECT_NE(f->GetFolderPane(), nullptr);
    EXPECT_NE(f->GetListPane(), nullptr);
    EXPECT_NE(f->GetPreviewPane(), nullptr);
    EXPECT_EQ(GetShelverDoc(), doc.get());
    EXPECT_TRUE(f->IsPreviewShown());
    // The tree column takes a quarter of the client width, the list row half its height.
    CRect client;
    f->GetClientRect(&client);
    EXPECT_NEAR(f->GetBarX(), client.Width() / 4, 2);
    EXPECT_NEAR(f->GetBarY(), client.Height() / 2, 2);
    // GetBarX is the frame's own figure; the splitter is asked as well, so that the two cannot
    // drift apart unnoticed.
    int cur = 0, min = 0;
    f->GetTreeSplitter().GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, f->GetBarX());
    // Other programs find the library's window by its property.
    EXPECT_EQ(vx::FindWindowByProp(u"LabelManagerWindow"), f->GetSafeHwnd());
    // The layout values below are read from the profile after the close, because closing is what
    // stores them.
    CloseFrame();
    // The first two numbers are the placement's flags and show command, 1 being a normal window.
    // The rest depends on the screen and is not compared.
    EXPECT_EQ(LayoutString(u"WindowPos").Left(4), CString(u"0,1,"));
    EXPECT_EQ(LayoutInt(u"Preview"), 1);
}

TEST_F(MainFrame, StoredPlacementIsTakenAndAShortOrEmptyOneIsRefused)
{
    struct Case {
        const char16_t* stored;
        bool taken;
    };
    // The ten numbers are flags, show command, the minimised and maximised positions as two pairs,
    // then left, top, right and bottom of the normal rectangle. 40,50,640,530 therefore gives a
    // window at 40,50 of 600 by 480. In the third case right equals left.
    const Case cases[] = {
        {u"0,1,-1,-1,-1,-1,40,50,640,530", true},
        {u"0,1,-1,-1,-1,-1,40,50,640", false},   // nine numbers
        {u"0,1,-1,-1,-1,-1,40,50,40,530", false}, // no width
        {u"garbage", false},
    };
    for (const Case& c : cases) {
        // Written anew in each round, since closing the frame in the round before stored a
        // placement of its own over it.
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"WindowPos", c.stored);
        CMainFrame* f = OpenFrame();
        ASSERT_NE(f, nullptr);
        const QRect g = f->GetWidget()->geometry();
        if (c.taken)
            EXPECT_EQ(g, QRect(40, 50, 600, 480)) << vx::ToUtf8(c.stored);
        else
            EXPECT_EQ(g.topLeft(), QPoint(100, 100)) << vx::ToUtf8(c.stored);
        CloseFrame();
    }
}

TEST_F(MainFrame, ClosedMaximisedItReopensMaximisedWithItsNormalRectangle)
{
    // A known normal rectangle to start from, so the numbers expected after the close do not
    // depend on the screen.
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"WindowPos", u"0,1,-1,-1,-1,-1,30,40,530,440");
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    f->ShowWindow(SW_SHOWMAXIMIZED);
    // Lets the change of window state arrive before the frame is asked about it.
    QApplication::processEvents();
    ASSERT_TRUE(f->IsZoomed());
    CloseFrame();
    // Flags 2 mean that the window is restored to maximised, show command 3 that it is maximised
    // now. The last four numbers are still the rectangle from before maximising, not the size of
    // the screen.
    EXPECT_EQ(LayoutString(u"WindowPos"), CString(u"2,3,-1,-1,-1,-1,30,40,530,440"));

    f = OpenFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsZoomed());
    // The normal rectangle has to survive the second start too, or restoring the window would
    // leave it at its maximised size.
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(GetWindowPlacement(f, &wp));
    EXPECT_EQ(wp.rcNormalPosition.left, 30);
    EXPECT_EQ(wp.rcNormalPosition.right, 530);
}

TEST_F(MainFrame, AHiddenPreviewStaysHiddenAndTheListRowKeepsItsHeight)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    f->SendMessage(WM_COMMAND, ID_VX_TOGGLE_PREVIEW);
    EXPECT_FALSE(f->IsPreviewShown());
    // Read after the preview is hidden: the frame goes on answering the height for the split view,
    // not the whole height the list now fills. This is the value that must reach the profile and
    // come back.
    const int rowBefore = f->GetBarY();
    ASSERT_GT(rowBefore, 0);
    QApplication::processEvents();
    EXPECT_FALSE(f->GetPreviewPane()->GetWidget()->isVisible());
    CloseFrame();
    EXPECT_EQ(LayoutInt(u"Preview"), 0);
    EXPECT_EQ(LayoutInt(u"BarY"), rowBefore);

    f = OpenFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->IsPreviewShown());
    EXPECT_FALSE(f->GetPreviewPane()->GetWidget()->isVisible());
    EXPECT_EQ(f->GetBarY(), rowBefore);
    // While the list takes the whole height its bar cannot be dragged.
    CSplitterWndEx& rows = f->GetListSplitter();
    EXPECT_TRUE(rows.IsFirstRowLocked());
    int lockedHeight = 0, lockedMin = 0;
    // The splitter's real height while the list fills the window. The minimum is not checked;
    // lockedMin just receives it.
    rows.GetRowInfo(0, lockedHeight, lockedMin);
    // Does what a drag of the bar to 40 would do. With the first row locked the height must stay
    // as it was.
    rows.TrackRowSize(40, 0);
    int afterDrag = 0;
    rows.GetRowInfo(0, afterDrag, lockedMin);
    EXPECT_EQ(afterDrag, lockedHeight);
    // Shown again, the list row takes the height it had.
    f->SendMessage(WM_COMMAND, ID_VX_TOGGLE_PREVIEW);
    QApplication::processEvents();
    EXPECT_TRUE(f->IsPreviewShown());
    int cur = 0, min = 0;
    // Asked of the splitter, not of the frame, so that the layout itself is shown to have gone
    // back to the remembered height.
    f->GetListSplitter().GetRowInfo(0, cur, min);
    EXPECT_EQ(cur, rowBefore);
    EXPECT_FALSE(f->GetListSplitter().IsFirstRowLocked());
    EXPECT_TRUE(f->GetPreviewPane()->GetWidget()->isVisible());
}

TEST_F(MainFrame, PaneSizesOfZeroOrLessTakeTheDefaults)
{
    // Zero and a negative number are tried, one for each bar, as both would leave a pane without
    // any size.
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"BarX", 0);
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"BarY", -5);
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    // These defaults are fixed numbers, unlike the quarter and the half of the client area that
    // the first start gives.
    EXPECT_EQ(f->GetBarX(), 200);
    EXPECT_EQ(f->GetBarY(), 300);
}

TEST_F(MainFrame, EachSideKeepsItsOwnListStyle)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    CShelverView* list = f->GetListPane();
    f->SwitchViewMode(VX_VIEW_LIBRARY);
    EXPECT_EQ(list->GetStyle(), 0); // the library side's default
    // The style commands are consecutive, so the distance from the first one is the style: + 3
    // selects style 3.
    f->SendMessage(WM_COMMAND, ID_VX_STYLE_FIRST + 3);
    EXPECT_EQ(list->GetStyle(), 3);
    f->SwitchViewMode(VX_VIEW_TRANSFER);
    EXPECT_EQ(GetViewMode(), VX_VIEW_TRANSFER);
    EXPECT_EQ(list->GetStyle(), 4); // the transfer side's default
    f->SendMessage(WM_COMMAND, ID_VX_STYLE_FIRST + 1);
    // Going back and forth shows that the choice on one side leaves the other alone: the library
    // returns to 3 after the transfer side took 1, and the transfer side then returns to 1, not to
    // its default 4.
    f->SwitchViewMode(VX_VIEW_LIBRARY);
    EXPECT_EQ(list->GetStyle(), 3);
    f->SwitchViewMode(VX_VIEW_TRANSFER);
    EXPECT_EQ(list->GetStyle(), 1);
    // Read while the frame is still open, so the library's style must be stored by then and not
    // just at the close.
    EXPECT_EQ(LayoutInt(u"LibViewStyle"), 3);
}

TEST_F(MainFrame, MenusFollowTheModeAndNeverDuplicateItems)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    // The handle is taken once and used for all the modes below, so the menus have to be changed
    // in place on this same bar.
    HMENU bar = *f->GetMenu();
    const UINT sep = 0;
    struct Expect {
        short mode;
        std::vector<UINT> file;
        bool tools;
    };
    const std::vector<UINT> transferGroup = {sep, ID_VX_TRANSFER, ID_VX_TRANSFER_PACKAGE, ID_VX_BACKUP_FROM_PRINTER};
    const std::vector<UINT> packageGroup = {sep, ID_VX_IMPORT_PACKAGE, ID_VX_EXPORT_PACKAGE};
    // Builds the File menu expected for a mode. The mode is tested by its bits, so one with both
    // bits gets the transfer groups and the print entry together. Each group brings its own
    // leading separator; a separator left behind by a removed group therefore shows as a
    // difference.
    auto file = [&](short mode) {
        std::vector<UINT> v = {ID_VX_IMPORT_FILES};
        if (mode & VX_VIEW_TRANSFER) {
            v.insert(v.end(), transferGroup.begin(), transferGroup.end());
            v.insert(v.end(), packageGroup.begin(), packageGroup.end());
        }
        v.insert(v.end(), {sep, ID_FILE_OPEN, ID_VX_EDIT});
        if (mode & VX_VIEW_LIBRARY)
            v.insert(v.end(), {sep, ID_VX_PRINT_ITEM});
        v.insert(v.end(), {sep, 57665});
        return v;
    };
    // The modes follow one another in differing orders, and two of them are repeated at once, so
    // that a group added twice or not taken out again is noticed.
    const short sequence[] = {VX_VIEW_LIBRARY, VX_VIEW_TRANSFER, VX_VIEW_BOTH, VX_VIEW_LIBRARY, VX_VIEW_TRANSFER,
                              VX_VIEW_TRANSFER, VX_VIEW_BOTH, VX_VIEW_BOTH, VX_VIEW_LIBRARY};
    for (short mode : sequence) {
        f->SwitchViewMode(mode);
        f->UpdateFileMenu(); // the list's refill calls it again
        EXPECT_EQ(Items(GetSubMenu(bar, 0)), file(mode)) << "mode " << mode;
        HMENU tools = GetSubMenu(bar, 3);
        const bool hasTools = (mode & VX_VIEW_TRANSFER) != 0;
        // The printer settings come first in the Tools menu just when the transfer side is shown;
        // with them the menu has five entries, otherwise one.
        EXPECT_EQ(GetMenuItemID(tools, 0) == ID_VX_PRINTER_SETTINGS, hasTools) << "mode " << mode;
        EXPECT_EQ(GetMenuItemCount(tools), hasTools ? 5 : 1) << "mode " << mode;
        // Separators are left out of the count, as their 0 may repeat.
        for (UINT id : Commands(bar))
            if (id != 0)
                EXPECT_EQ(Commands(bar).count(id), 1u) << "command " << id << " twice in mode " << mode;
        // The check mark is looked up by command, which searches the popups too, so the bar's
        // handle is enough. With both sides shown no mark is expected here.
        if (mode != VX_VIEW_BOTH) {
            const UINT marked = mode == VX_VIEW_LIBRARY ? ID_VX_VIEW_LIBRARY : ID_VX_VIEW_TRANSFER;
            EXPECT_TRUE(GetMenuState(bar, marked, MF_BYCOMMAND) & MF_CHECKED);
        }
    }
}

TEST_F(MainFrame, SortMenuHoldsTheLibraryOrderWithoutATransferFolder)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    // Both menus are found by position, so an entry added before the sort popup moves it away from
    // 12.
    HMENU sort = GetSubMenu(GetSubMenu(*f->GetMenu(), 2), 12);
    ASSERT_NE(sort, nullptr);
    // Repeated calls must rebuild the same four entries and not append to them.
    for (int i = 0; i < 3; ++i)
        f->UpdateSortMenu();
    EXPECT_EQ(Items(sort), (std::vector<UINT>{20000, 10108, 20004, 10110}));
}

TEST_F(MainFrame, LibraryChangedRefreshesTheDatabaseCache)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    auto& ctl = doc->GetContentCtl();
    ASSERT_TRUE(ctl.OpenFolder(CString(vx::contents::kUnclassifiedName), false));
    // Without an open recordset here, finding it closed below would prove nothing.
    ASSERT_TRUE(ctl.IsRecordsetOpen());
    // Posted by the editor as it does after writing the database.
    PostMessage(f->GetSafeHwnd(), WM_VX_LIBRARY_CHANGED, 0, 0);
    // Posting just queues the message; the handler runs in this call.
    vx::PumpMessages();
    EXPECT_FALSE(ctl.IsRecordsetOpen());
    EXPECT_EQ(f->SendMessage(WM_VX_LIBRARY_CHANGED, 1, 0), 0);
}

TEST_F(MainFrame, PrinterNoticeRebuildsTheToolBarOnTheWindowsThread)
{
    // The mode is set before the frame opens, so the tool bar is first built with the transfer
    // button.
    app->ViewMode = VX_VIEW_TRANSFER;
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    CCntToolBar& bar = f->GetToolBarCtl();
    // Changes the mode behind the frame's back: the bar keeps its old buttons until something
    // rebuilds it.
    app->ViewMode = VX_VIEW_LIBRARY;
    // The poll thread posts; the rebuild runs when the window's thread takes the message.
    std::thread poll([hwnd = f->GetSafeHwnd()] { PostMessage(hwnd, WM_VX_PRINTERS_CHANGED, 0, 0); });
    // After the join the message is certainly queued, so the button still found at index 0 shows
    // that posting alone rebuilds nothing. It is gone, index -1, once this thread has pumped its
    // messages.
    poll.join();
    EXPECT_EQ(bar.CommandToIndex(ID_VX_TRANSFER), 0);
    vx::PumpMessages();
    EXPECT_EQ(bar.CommandToIndex(ID_VX_TRANSFER), -1);
    EXPECT_EQ(f->SendMessage(WM_VX_PRINTERS_CHANGED, 0, 0), 1);
}

TEST_F(MainFrame, ActivationReachesTheApplicationAndThePropertyGoesWithTheWindow)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    f->SendMessage(0x001C, 1, 0);
    EXPECT_TRUE(app->m_bAppActive);
    f->SendMessage(0x001C, 0, 0);
    EXPECT_FALSE(app->m_bAppActive);
    CloseFrame();
    EXPECT_EQ(vx::FindWindowByProp(u"LabelManagerWindow"), nullptr);
}

TEST_F(MainFrame, PrinterSettingsAreAvailableOnlyWithTheirPrinter)
{
    for (WORD id : {WORD(0x5130), WORD(0x5131)}) {
        // Replaced before the frame opens, so each round knows exactly one printer.
        printers.printers = {{u"q", u"Vellix", id}};
        CMainFrame* f = OpenFrame();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->IsPrinterSettingsAvailable(), id == 0x5130);
        CloseFrame();
    }
}

TEST_F(MainFrame, TheEntriesAfterTheSearchItemGoOnceWhenTheMenuFirstShows)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    HMENU edit = GetSubMenu(*f->GetMenu(), 1);
    // Taken before the first update, which is the one that removes entries.
    const std::vector<UINT> before = Items(edit);
    for (int i = 0; i < 3; ++i)
        f->UpdateMenuCmdUI();
    std::vector<UINT> expected = before;
    const auto find = std::find(expected.begin(), expected.end(), ID_EDIT_FIND);
    ASSERT_NE(find, expected.end());
    // The two entries next to the search item stay and the two after them go: with the search item
    // at index 5, 6 and 7 are kept and 8 and 9 removed. Two more updates must not take out another
    // pair.
    expected.erase(find + 3, find + 5);
    EXPECT_EQ(Items(edit), expected);
}

// The printer folders a tree shows for the usable printers: each settings folder with its node.
std::vector<std::u16string> ShownSettingsFolders(CFolderView* tree, CShelverDoc* doc)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < doc->GetPrinterSetCount(); ++i) {
        const CTreeItemRef item = tree->PrinterSettingsItem(i);
        // The item must lead to the very node the document holds now; an item left over from an
        // earlier set of printers is not counted.
        if (!item.IsNull() && tree->NodeOf(item) == &doc->PrinterSet(i).config)
            out.emplace_back(doc->PrinterSet(i).config.name.GetString());
    }
    return out;
}

TEST_F(MainFrame, APrinterNoticeBuildsTheFoldersOfQueuesThatCameAndDropsThoseThatWent)
{
    // The library opened before any printer was known to be usable.
    printers.printers.clear();
    ASSERT_TRUE(doc->RebuildTransferFolders());
    app->ViewMode = VX_VIEW_TRANSFER;
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    f->InitialUpdateFrame(doc.get(), TRUE);
    CFolderView* tree = f->GetFolderPane();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(doc->GetPrinterSetCount(), 0);
    const vx::contents::TransferPrinterEntry q10{u"VX-Q10 queue", u"Quillon VX-Q10 Sample", 0x5130};
    const vx::contents::TransferPrinterEntry t12{u"VX-T12 queue", u"Quillon VX-T12 Sample", 0x5430};
    struct Step {
        std::vector<vx::contents::TransferPrinterEntry> usable;
        std::vector<std::u16string> folders;
    };
    // One printer comes, a second joins it, the first goes and then the last. In the third step
    // the remaining printer moves from index 1 to 0, so tree and document must renumber together.
    // The folder names are made from the driver name, not the queue name.
    const Step steps[] = {
        {{q10}, {u"~ConfigFolder_Quillon VX-Q10 Sample"}},
        {{q10, t12}, {u"~ConfigFolder_Quillon VX-Q10 Sample", u"~ConfigFolder_Quillon VX-T12 Sample"}},
        {{t12}, {u"~ConfigFolder_Quillon VX-T12 Sample"}},
        {{}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.folders.size());
        printers.printers = s.usable;
        // As the poll posts it, taken on the window's thread.
        PostMessage(f->GetSafeHwnd(), WM_VX_PRINTERS_CHANGED, 0, 0);
        vx::PumpMessages();
        EXPECT_EQ(ShownSettingsFolders(tree, doc.get()), s.folders);
        // The helper above skips sets that have no item in the tree, so the document's own count
        // is compared as well.
        EXPECT_EQ(doc->GetPrinterSetCount(), int(s.folders.size()));
    }
}
