// The favourites page of the Express bar in the main frame: its list shows the side bar's
// favourites, and Delete, F2 and F5 act on them through the side bar.
#include "vx/base/profile.h"
#include "vx/frame/exppropbar.h"
#include "vx/frame/pbfav.h"
#include "vx/frame/sidebardock.h"
#include "vx/launcher/folders.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/rectobj.h"
#include "vx/testing/testsupport.h"
#include "vx/view/vxview.h"
#include "vx/ui/msgbox.h"
#include "editorwindows.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using frametest::Wide;

// Drives a favourites page over a temporary folder of .lbp files and checks that its list, the
// side bar's list and the files on disk agree. The fixture opens the editor windows and points the
// side bar's favourites at that folder; a page made afterwards lists the same names. Tests send
// key events to the list's widget or call ReloadList, then read the item texts back in display
// order. The derived fixture also registers the folder as the known favourites folder and uses the
// Express bar's own page.
std::u16string Text(const CString& s) { return std::u16string(s.View()); }

// sendEvent delivers at once and leaves ownership with the caller, so the event can live on the
// stack and its direct effects can be checked right after the call.
void Key(QWidget* widget, Qt::Key key)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    }
}

class FavouritesPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null entry name drops the whole section, so a view style stored by an earlier test
        // cannot reach this one.
        vx::CurrentProfile().WriteProfileStringW(u"ExpPropertyBar", nullptr, nullptr);
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        bar = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
        ASSERT_TRUE(bar);
        for (const char* name : {"apple", "berry"})
            vx::test::WriteAll(dir / (std::string(name) + ".lbp"), "parts");
        // Set after both files are written, so the favourites find apple and berry whenever they
        // read the folder.
        bar->m_pane.m_favorites.SetFolder(Wide(dir.path()));
    }
    void TearDown() override
    {
        // The page was created with the frame as its parent, so it goes while the frame still
        // exists.
        page.reset();
        frametest::CloseEditorWindows(app, frame);
        vx::CurrentProfile().WriteProfileStringW(u"ExpPropertyBar", nullptr, nullptr);
    }
    void Open()
    {
        page = std::make_unique<CNaviFavorite>();
        ASSERT_TRUE(page->CreatePage(frame, 0, 0, VX_IDD_NAVI_FAVORITE));
        ASSERT_TRUE(page->m_list.GetSafeHwnd());
    }
    // Reads column 0 from top to bottom, so comparing the result checks the order as well as the
    // names.
    static std::vector<std::u16string> Items(CListCtrl& list)
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.push_back(Text(list.GetItemText(i, 0)));
        return out;
    }
    void Select(int item)
    {
        // Index -1 addresses every item, which clears the old selection first; a key then has
        // exactly one target.
        page->m_list.SetItemState(-1, 0, LVIS_SELECTED);
        page->m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    QWidget* List() { return page->m_list.GetWidget(); }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CSideBarDock* bar = nullptr;
    vx::test::TempDir dir;
    std::unique_ptr<CNaviFavorite> page;
};

TEST_F(FavouritesPage, TheListShowsTheSideBarsFavouritesInTheStoredViewStyle)
{
    // The command is not 8750 plus the style: style 1 is the report view with 8753, while styles 2
    // and 3 give 8751 and 8752.
    struct Case {
        int style;
        UINT command;
        DWORD listStyle;
    } cases[] = {{0, 8750, LVS_ICON}, {1, 8753, LVS_REPORT}, {2, 8751, LVS_SMALLICON}, {3, 8752, LVS_LIST}};
    for (const Case& c : cases) {
        // Stored before Open, because each round builds a new page that has to pick the style up.
        vx::CurrentProfile().WriteProfileInt(u"ExpPropertyBar", u"FavListViewStyle", c.style);
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(page->GetViewCommand(), c.command) << c.style;
        EXPECT_EQ(page->m_list.GetStyle() & LVS_TYPEMASK, c.listStyle) << c.style;
        EXPECT_EQ(Items(page->m_list), (std::vector<std::u16string>{u"apple", u"berry"})) << c.style;
        // Each item knows its favourite by the index of the name.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(int(page->m_list.GetItemData(i)), i) << c.style;
        // The page is destroyed before the profile is read, so a write on closing would be noticed
        // too. The default 99 matches no case, so a missing entry also fails.
        page.reset();
        // The page leaves the section holding its style alone.
        EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"ExpPropertyBar", u"FavListViewStyle", 99), UINT(c.style));
    }
}

TEST_F(FavouritesPage, DeleteAndF5ActOnTheFavouritesAndTheSideBarFollows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The side bar's list shows one tab at a time; without this its items below would not be the
    // favourites.
    bar->SelectTab(VX_SBTAB_FAVORITES);
    Select(0);
    Key(List(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(dir / "apple.lbp"));
    EXPECT_TRUE(fs::exists(dir / "berry.lbp"));
    EXPECT_EQ(Items(page->m_list), (std::vector<std::u16string>{u"berry"}));
    EXPECT_EQ(Items(bar->m_list), (std::vector<std::u16string>{u"berry"}));
    // A file copied into the folder shows after F5, at the end.
    vx::test::WriteAll(dir / "0new.lbp", "parts");
    Key(List(), Qt::Key_F5);
    // By name 0new would come before berry, so its last place shows that a reload keeps the known
    // names where they are and appends new ones.
    EXPECT_EQ(Items(page->m_list), (std::vector<std::u16string>{u"berry", u"0new"}));
    // The Express bar's refresh of favourites reloads the list as it is.
    page->ReloadList();
    EXPECT_EQ(Items(page->m_list), (std::vector<std::u16string>{u"berry", u"0new"}));
}

TEST_F(FavouritesPage, F2RenamesThroughTheLabelAndDeleteWhileEditingDeletesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The rounds share one folder and run in order. The two refused names leave apple at index 0
    // for the next round, so the accepted rename has to come last. BERRY is refused against berry,
    // so the comparison ignores case.
    struct Case {
        const char* what;
        const char16_t* typed;
        std::vector<std::u16string> items;
    } cases[] = {
        {"a name with a colon stays the old one", u"a:b", {u"apple", u"berry"}},
        {"another favourite's name is refused", u"BERRY", {u"apple", u"berry"}},
        {"a free name moves the file", u"cherry", {u"cherry", u"berry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(0);
        Key(List(), Qt::Key_F2);
        CEdit* edit = page->m_list.GetEditControl();
        ASSERT_TRUE(edit);
        // Sent to the edit control while the label is open: the key belongs to the text, and both
        // favourites must remain.
        Key(edit->GetWidget(), Qt::Key_Delete);
        EXPECT_EQ(Items(page->m_list).size(), 2u);
        qobject_cast<QLineEdit*>(edit->GetWidget())->setText(QString::fromStdU16String(c.typed));
        Key(edit->GetWidget(), Qt::Key_Return);
        EXPECT_EQ(page->m_list.GetEditControl(), nullptr);
        // After the last round cherry is still at index 0 although it sorts after berry: a rename
        // keeps the item's place.
        EXPECT_EQ(Items(page->m_list), c.items);
    }
    EXPECT_TRUE(fs::exists(dir / "cherry.lbp"));
    EXPECT_FALSE(fs::exists(dir / "apple.lbp"));
    // Editing over, the keys work again.
    Select(1);
    Key(List(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(dir / "berry.lbp"));
}

TEST_F(FavouritesPage, ShowingThePageReadsTheFolderAgainAndTheSideBarsPicturesFollow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    bar->SelectTab(VX_SBTAB_INSERT);
    const int inserts = bar->m_list.GetItemCount();
    // One file comes and one goes, so the counts stay at two; pictures merely appended to the old
    // ones would give more.
    vx::test::WriteAll(dir / "0new.lbp", "parts");
    fs::remove(dir / "apple.lbp");
    // What the Express bar does each time it shows the page.
    page->ReloadList();
    EXPECT_EQ(Items(page->m_list), (std::vector<std::u16string>{u"berry", u"0new"}));
    // One thumbnail per name again, so the page keeps its pictures.
    EXPECT_EQ(bar->m_favLarge.GetImageCount(), 2);
    EXPECT_EQ(bar->m_favSmall.GetImageCount(), 2);
    // Compares addresses: the page's list uses the side bar's image list itself, not a copy.
    EXPECT_EQ(page->m_list.GetImageList(LVSIL_NORMAL), &bar->m_favLarge);
    // The side bar's own list still shows its insert tab.
    EXPECT_EQ(bar->m_list.GetItemCount(), inserts);
}

class FavouritesInTheFrame : public FavouritesPage {
protected:
    void SetUp() override
    {
        FavouritesPage::SetUp();
        // Follows the base SetUp, which fills the folder and opens the frame.
        vx::launcher::SetKnownFolder(vx::launcher::kFolderFavorites, Wide(dir.path()), nullptr);
    }
    void TearDown() override
    {
        vx::launcher::SetKnownFolder(vx::launcher::kFolderFavorites, nullptr, nullptr);
        FavouritesPage::TearDown();
    }
    // The row is shown before its window is asked for. The frame holds this page, so the fixture's
    // own page pointer stays empty; the result is null if the window has another type, so callers
    // check it.
    CNaviFavorite* ExpressPage()
    {
        frame->GetExpressBar()->ShowPage(VX_ROW_FAVORITES);
        return vx::DynamicDowncast<CNaviFavorite>(frame->GetExpressBar()->GetPageWnd(VX_ROW_FAVORITES));
    }
};

TEST_F(FavouritesInTheFrame, AFavouriteAddedInTheViewShowsInBothListsWithoutF5)
{
    bar->SelectTab(VX_SBTAB_FAVORITES);
    CNaviFavorite* express = ExpressPage();
    ASSERT_TRUE(express);
    ASSERT_EQ(Items(express->m_list).size(), 2u);
    CVxView* view = GetActiveVxView();
    ASSERT_TRUE(view);
    auto* rect = new CRectObj(RECT{10, 10, 110, 80});
    view->GetVxDoc()->AddObject(rect, FALSE, 0);
    view->m_selection.AddTail(rect);
    view->SendMessage(WM_COMMAND, VX_IDC_FAV_ADD, 0);
    // The command picks the new file's name, so the test reads the names from disk. Directory
    // order is unspecified, which is why only membership is checked below.
    std::vector<std::u16string> files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".lbp")
            files.push_back(entry.path().stem().u16string());
    ASSERT_EQ(files.size(), 3u);
    const std::vector<std::u16string> shown = Items(bar->m_list);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(Items(express->m_list), shown);
    EXPECT_NE(std::find(files.begin(), files.end(), shown.back()), files.end());
    EXPECT_EQ(bar->m_favLarge.GetImageCount(), 3);
    // Drops the pointer to the rectangle before TearDown closes the document.
    view->m_selection.RemoveAll();
}

TEST_F(FavouritesInTheFrame, EnteringProfessionalModeBringsTheFavouritesInLineWithTheFolder)
{
    // Visits the favourites once so that they are loaded, then leaves the insert tab showing,
    // whose item count must not change.
    bar->SelectTab(VX_SBTAB_FAVORITES);
    bar->SelectTab(VX_SBTAB_INSERT);
    ASSERT_EQ(bar->m_pane.m_favorites.GetNames().size(), 2u);
    const int inserts = bar->m_list.GetItemCount();
    vx::test::WriteAll(dir / "0new.lbp", "parts");
    frame->EnterProfessionalMode(1);
    EXPECT_EQ(bar->m_pane.m_favorites.GetNames().size(), 3u);
    EXPECT_EQ(bar->m_favLarge.GetImageCount(), 3);
    EXPECT_EQ(bar->m_list.GetItemCount(), inserts);
    bar->SelectTab(VX_SBTAB_FAVORITES);
    EXPECT_EQ(Items(bar->m_list).back(), u"0new");
}

} // namespace
