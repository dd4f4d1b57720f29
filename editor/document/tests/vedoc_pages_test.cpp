// The page commands of the label document, sent through a real frame and label view as the
// page tabs, the add-page button and the page menu send them.
#include "vedoc_testenv.h"
#include "vx/document/doccmd.h"
#include "vx/base/fsutil.h"
#include "vx/document/doctemplate.h"
#include "vx/document/pagedlg.h"
#include "vx/document/vedoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/oleitem.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pagecmdstest {

// Catches the addresses the desktop is asked to open (no file manager starts in tests).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // QDesktopServices reaches this slot through the meta-object by the name "open", so a rename
    // would still compile and yet no address would arrive here.
    void open(const QUrl& url) { urls.push_back(url); }
};

} // namespace pagecmdstest

// A frame that keeps the commands its children hand up to it (the page tabs' rename).
class PagesTestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(PagesTestFrame)
public:
    // The rename id is kept and answered with TRUE, which ends its way here. Other commands take
    // the base class route, on which the document gets them.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == VX_ID_PAGE_RENAME) {
            received.push_back(LOWORD(wParam));
            return TRUE;
        }
        return CFrameWnd::OnCommand(wParam, lParam);
    }
    // Static because the document template creates the frame from its runtime class, so a test has
    // no typed pointer to it. The list outlives a single test for the same reason, and SetUp
    // empties it.
    static inline std::vector<UINT> received;
};
IMPLEMENT_DYNCREATE(PagesTestFrame, CFrameWnd)

namespace {

std::shared_ptr<vx::ResourceLibrary> UiPack()
{
    // The first call loads the library and the static pointer holds it until the process ends. A
    // null result would be kept too, and SetUp's assertion then stops the test.
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

// Records the page-tab refreshes besides what the document frame records.
class TabFrame : public a10test::Frame {
public:
    // The count runs through the whole test, so tests note it before a command and compare it
    // afterwards.
    void RefreshPageTabs(CVxView*, LPCTSTR) override { ++tabRefreshes; }
    int tabRefreshes = 0;
};

// Runs f on the first shown dialog of class T (looking for up to five seconds).
template <class T>
void WhenDialog(std::function<void(T&)> f)
{
    // The command that opens a modal dialog does not return until the dialog closes, so this must
    // be called before the command: the timer then fires inside the dialog's own event loop. The
    // timer has no parent and is freed by deleteLater on both ways out.
    auto* timer = new QTimer;
    // Shared because the lambda holds its captures as constants; the count lives outside it and
    // goes away with the connection.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, f] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<T*>(CWnd::FromWidget(w));
            if (dialog && dialog->IsWindowVisible()) {
                // Stopped before f runs, since f may spin the event loop again and a further tick
                // would then run it on the same dialog twice.
                timer->stop();
                timer->deleteLater();
                f(*dialog);
                return;
            }
        }
        // 500 ticks of 10 ms make the five seconds. The 501st tick without a dialog gives up, and
        // f is then not run at all.
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

void Click(CWnd& parent, int id)
{
    CWnd* w = parent.GetDlgItem(id);
    // A fatal assertion returns from Click alone; the calling lambda carries on with its next
    // line.
    ASSERT_TRUE(w);
    // Sent rather than posted, so the dialog has handled the click by the time Click returns. The
    // id goes in the low word, the notification code in the high word, and the control's window in
    // lParam.
    parent.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), WORD(BN_CLICKED))), reinterpret_cast<LPARAM>(w->m_hWnd));
}

std::u16string Str(const CString& s) { return std::u16string(s.GetString()); }

CVxObj* First(CVxObjList& list)
{
    // GetNextObj returns the object at pos and moves pos on, so one call gives the head. An empty
    // list has no head position and gives null.
    POSITION pos = list.GetHeadPosition();
    return pos ? list.GetNextObj(pos) : nullptr;
}

class PageCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        ASSERT_TRUE(UiPack());
        vx::SetResourceLibrary(UiPack());
        vx::ScriptMessageBoxes({});
        PagesTestFrame::received.clear();
        app = std::make_unique<CWinApp>(u"vx_pagecmds_tests");
        tmpl = new CVxDocTemplate(1, RUNTIME_CLASS(CVeDoc), RUNTIME_CLASS(PagesTestFrame), RUNTIME_CLASS(A10TestView));
        // The fields are split by line breaks in the MFC order: window title (empty here),
        // document name, file-new name, filter name, filter extension, registered type id and
        // registered type name.
        tmpl->SetDocStrings(u"\nLabel\nLabel\nLabels (*.lbx)\n.lbx\nVx.Label\nLabel");
        app->AddDocTemplate(tmpl);
        // A null path makes a new untitled document, and FALSE keeps its frame hidden.
        doc = dynamic_cast<CVeDoc*>(tmpl->OpenDocumentFile(nullptr, FALSE));
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<A10TestView*>(vx::DocView(doc->GetFirstVxView()));
        ASSERT_NE(view, nullptr);
        view->m_bActive = TRUE;
        frameWnd = view->GetParentFrame();
        ASSERT_NE(frameWnd, nullptr);
        // Cleared last, so that a modified flag seen in a test comes from what the test did and
        // not from opening the document.
        doc->SetModifiedFlag(FALSE);
    }
    void TearDown() override
    {
        vx::ScriptCommonDialogs({}, false);
        // The pointer is still null when the template could not open a document, and TearDown runs
        // even then.
        if (doc)
            doc->SetModifiedFlag(FALSE);
        // Closing makes a fresh page, whose printer look-up may speak up: still scripted.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({});
        app->CloseAllDocuments(TRUE);
        // What closing has posted is handled while the application object still exists; the reset
        // below must stay after it.
        vx::PumpMessages();
        app.reset();
        vx::ScriptMessageBoxes({}, false);
        doctest::Prepare();
    }
    // As the page tabs and the menus send it: to the frame, which routes it to the document.
    void Run(UINT id) { frameWnd->SendMessage(WM_COMMAND, WPARAM(id), 0); }
    bool Enabled(UINT id)
    {
        // The document is asked directly, without the frame. FALSE tells DoUpdate not to disable a
        // command nobody handles, so a missing handler shows up as a failed expectation and not as
        // a disabled command.
        CStateCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(ui.DoUpdate(doc, FALSE)) << id;
        return ui.m_bEnabled != FALSE;
    }
    CLayoutPageList& Pages() { return *doc->GetPageList(); }
    int Active() { return Pages().IndexOf(doc->GetActivePage()); }
    void MakePages(int count)
    {
        // Pages are only added: a count at or below the present one changes nothing, so a test
        // that calls this repeatedly must go upwards. The page list is used directly, past the
        // commands under test.
        while (Pages().GetCount() < count)
            Pages().AddPage(nullptr, FALSE);
    }
    // The page-change notices to the property bars so far (the page's paper with -1).
    int PaperNotices()
    {
        // Counted from the start of the recording, so a single result says little; tests compare
        // the counts before and after a command.
        int n = 0;
        for (const auto& m : frame.messages)
            if (m.message == VXM_PAPER_CHANGED && m.w == WPARAM(-1))
                ++n;
        return n;
    }
    // Whether the last notice told the active page's paper.
    bool LastNoticeIsActivePage()
    {
        // Searched from the end, so the newest paper notice decides, whatever its wParam. The
        // sheet is compared by address: another page with equal paper does not pass, and without
        // any notice the answer is false.
        for (auto it = frame.messages.rbegin(); it != frame.messages.rend(); ++it)
            if (it->message == VXM_PAPER_CHANGED)
                return it->l == reinterpret_cast<LPARAM>(&doc->GetActivePage()->m_sheet);
        return false;
    }
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < Pages().GetCount(); ++i)
            out.push_back(Str(Pages().GetAt(i)->m_name));
        return out;
    }

    // Two different frames: this one records what the document asks of its surroundings, while
    // frameWnd is the window that receives the commands.
    TabFrame frame;
    std::unique_ptr<CWinApp> app;
    CVxDocTemplate* tmpl = nullptr;
    CVeDoc* doc = nullptr;
    A10TestView* view = nullptr;
    CFrameWnd* frameWnd = nullptr;
    vx::test::TempDir dir;
};

TEST_F(PageCommands, UpdateRulesFollowThePageCount)
{
    struct Case {
        int pages;
        bool add, remove;
    };
    // The counts sit on both sides of each limit: removing and moving need a second page, adding
    // needs fewer than sixteen. They must rise, because MakePages cannot take pages away.
    for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{15, true, true}, Case{16, false, true}}) {
        MakePages(c.pages);
        for (UINT id : {VX_ID_PAGE_ADD, VX_ID_PAGE_COPY, VX_ID_PAGE_IMPORT})
            EXPECT_EQ(Enabled(id), c.add) << c.pages << " pages, command " << id;
        for (UINT id : {VX_ID_PAGE_DELETE, VX_ID_PAGE_MOVE})
            EXPECT_EQ(Enabled(id), c.remove) << c.pages << " pages, command " << id;
    }
}

TEST_F(PageCommands, AddMakesUpToSixteenPagesAndEachIsShown)
{
    // The new document already has one page, so n is the count expected after the command, and the
    // added page, at the end of the list, has index n - 1.
    for (int n = 2; n <= VX_MAX_PAGES; ++n) {
        ASSERT_TRUE(Enabled(VX_ID_PAGE_ADD));
        const int tabs = frame.tabRefreshes;
        const int notices = PaperNotices();
        // Cleared in each round; otherwise the flag left by the previous page would satisfy the
        // check below.
        doc->SetModifiedFlag(FALSE);
        Run(VX_ID_PAGE_ADD);
        ASSERT_EQ(Pages().GetCount(), n);
        EXPECT_EQ(Active(), n - 1);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_GT(frame.tabRefreshes, tabs);
        EXPECT_GT(PaperNotices(), notices);
        EXPECT_TRUE(LastNoticeIsActivePage());
    }
    EXPECT_EQ(Names().back(), u"Lap 16");
    EXPECT_FALSE(Enabled(VX_ID_PAGE_ADD));
    // Sent anyway (a posted command), the seventeenth changes nothing.
    doc->SetModifiedFlag(FALSE);
    for (UINT id : {VX_ID_PAGE_ADD, VX_ID_PAGE_COPY}) {
        Run(id);
        EXPECT_EQ(Pages().GetCount(), VX_MAX_PAGES);
    }
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(PageCommands, CopyAddsTheActivePageWithItsObjects)
{
    // The document takes the object over, and the test does not delete it.
    auto* obj = new CVxObj(RECT{10, 20, 300, 200});
    doc->AddObject(obj, FALSE, -1);
    // Set before the command, so that the value found in the copy shows that the sheet is copied
    // along with the objects.
    doc->GetActivePage()->m_sheet.m_orientation = 1;
    const int tabs = frame.tabRefreshes;
    Run(VX_ID_PAGE_COPY);
    ASSERT_EQ(Pages().GetCount(), 2);
    EXPECT_EQ(Active(), 1);
    CLayoutPage* copy = doc->GetActivePage();
    ASSERT_EQ(copy->m_objects.GetCount(), 1);
    CVxObj* cloned = First(copy->m_objects);
    // The copy needs an object of its own at the same place; a shared pointer would let an edit on
    // one page change the other.
    EXPECT_NE(cloned, obj);
    EXPECT_EQ(CRect(cloned->m_rect), CRect(10, 20, 300, 200));
    EXPECT_EQ(copy->m_sheet.m_orientation, 1);
    // The source page keeps its object, so the command copies and does not move.
    EXPECT_EQ(Pages().GetAt(0)->m_objects.GetCount(), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_GT(frame.tabRefreshes, tabs);
}

TEST_F(PageCommands, DeleteAsksAndOnlyOkDeletes)
{
    MakePages(3);
    // The middle page has a neighbour on both sides, which shows below that the following page,
    // not the preceding one, becomes active.
    Pages().SetCurrentPage(Pages().GetAt(1));
    vx::ScriptMessageBoxes({IDCANCEL});
    Run(VX_ID_PAGE_DELETE);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Lap 1", u"Lap 2", u"Lap 3"}));
    const auto record = vx::MessageBoxRecord();
    ASSERT_FALSE(record.empty());
    // The low four bits of the type hold the button set; icon and default-button bits lie above
    // them and are left out of the comparison.
    EXPECT_EQ(record.back().type & 0xF, UINT(MB_OKCANCEL));
    EXPECT_NE(Str(record.back().text).find(u"Biztosan törli"), std::u16string::npos);

    vx::ScriptMessageBoxes({IDOK});
    const int tabs = frame.tabRefreshes;
    Run(VX_ID_PAGE_DELETE);
    // The remaining pages are not renumbered: "Lap 3" moves to index 1 and keeps its name.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Lap 1", u"Lap 3"}));
    EXPECT_EQ(Str(doc->GetActivePage()->m_name), u"Lap 3");
    // The whole list is compared, so the cancelled attempt must not have reported a removed tab
    // either.
    EXPECT_EQ(frame.removedTabs, std::vector<std::u16string>{u"Lap 2"});
    EXPECT_TRUE(LastNoticeIsActivePage());
    EXPECT_GT(frame.tabRefreshes, tabs);
}

TEST_F(PageCommands, SelectAndStepStopAtBothEnds)
{
    MakePages(3);
    Run(VX_ID_PAGE_FIRST);
    EXPECT_EQ(Active(), 0);
    // Nothing before the first page, nothing past the last, nothing for a missing entry and
    // no notice for the page already shown.
    struct Step {
        UINT id;
        int active;
        bool notice;
    };
    // Each step starts where the one before it ended, so the order matters. With three pages, NEXT
    // goes 0, 1, 2 and then stays at 2; FIRST + 2 names the page already shown, FIRST + 5 names
    // none, FIRST + 1 goes to 1 and PREVIOUS back to 0.
    const Step steps[] = {
        {VX_ID_PAGE_PREVIOUS, 0, false}, {VX_ID_PAGE_NEXT, 1, true},      {VX_ID_PAGE_NEXT, 2, true},
        {VX_ID_PAGE_NEXT, 2, false},     {VX_ID_PAGE_FIRST + 2, 2, false}, {VX_ID_PAGE_FIRST + 5, 2, false},
        {VX_ID_PAGE_FIRST + 1, 1, true}, {VX_ID_PAGE_PREVIOUS, 0, true},
    };
    for (const Step& s : steps) {
        const int tabs = frame.tabRefreshes;
        const int notices = PaperNotices();
        Run(s.id);
        EXPECT_EQ(Active(), s.active) << s.id;
        // Compared for equality, so a silent step fails if it refreshes the tabs even once.
        EXPECT_EQ(frame.tabRefreshes > tabs, s.notice) << s.id;
        EXPECT_EQ(PaperNotices() > notices, s.notice) << s.id;
        // In a silent step this looks at an earlier notice, which must still name the page shown.
        EXPECT_TRUE(LastNoticeIsActivePage()) << s.id;
    }
}

TEST_F(PageCommands, ThePageMenuListsThePagesAndAnEntryOutsideAMenuShowsItsPage)
{
    MakePages(3);
    Pages().SetCurrentPage(Pages().GetAt(1));
    CStateCmdUI ui;
    // Page entries are numbered from VX_ID_PAGE_FIRST by page index, so this is the second page,
    // the current one, and it must be checked.
    ui.m_nID = VX_ID_PAGE_FIRST + 1;
    ASSERT_TRUE(ui.DoUpdate(doc, FALSE));
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
    CStateCmdUI missing;
    // Three pages have indexes 0 to 2. Index 3 is still answered by the document, as the assertion
    // on DoUpdate demands, but as disabled.
    missing.m_nID = VX_ID_PAGE_FIRST + 3;
    ASSERT_TRUE(missing.DoUpdate(doc, FALSE));
    EXPECT_FALSE(missing.m_bEnabled);

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, VX_ID_PAGE_NEXT, u"&Next");
    menu.AppendMenu(MF_STRING, VX_ID_PAGE_FIRST, u"(pages)");
    // The second argument is the position of the "(pages)" placeholder. The update replaces it
    // with one entry for each page, so the two items become 1 + 3 = 4 and "&Next" stays at
    // position 0.
    CMenuCmdUI item(menu.GetSafeHmenu(), 1);
    item.m_nID = VX_ID_PAGE_FIRST;
    item.m_nIndexMax = menu.GetMenuItemCount();
    ASSERT_TRUE(item.DoUpdate(doc, FALSE));
    ASSERT_EQ(menu.GetMenuItemCount(), 4u);
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(Str(text), u"&Next");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.GetMenuItemID(i + 1), VX_ID_PAGE_FIRST + UINT(i));
        menu.GetMenuString(UINT(i + 1), text, MF_BYPOSITION);
        // The page number is also the access key: for i = 1 the text is "&2 Lap 2".
        EXPECT_EQ(Str(text), u"&" + std::u16string(1, char16_t(u'1' + i)) + u" Lap " + std::u16string(1, char16_t(u'1' + i)));
        EXPECT_EQ((menu.GetMenuState(UINT(i + 1), MF_BYPOSITION) & MF_CHECKED) != 0, i == 1);
    }
}

TEST_F(PageCommands, MoveTakesTheDialogsOrderOnlyOnOk)
{
    MakePages(3);
    // The page made current here is the one that "move down" shifts in the dialog, as the order
    // after OK shows.
    Pages().SetCurrentPage(Pages().GetAt(0));
    WhenDialog<CLayoutMoveDlg>([](CLayoutMoveDlg& dlg) {
        Click(dlg, VX_IDC_MOVE_DOWN);
        Click(dlg, IDCANCEL);
    });
    Run(VX_ID_PAGE_MOVE);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Lap 1", u"Lap 2", u"Lap 3"}));
    EXPECT_FALSE(doc->IsModified());

    const int tabs = frame.tabRefreshes;
    // The same move, now confirmed. "Lap 1" goes from index 0 to index 1; had the cancelled move
    // been kept, the result would be a different order.
    WhenDialog<CLayoutMoveDlg>([](CLayoutMoveDlg& dlg) {
        Click(dlg, VX_IDC_MOVE_DOWN);
        Click(dlg, IDOK);
    });
    Run(VX_ID_PAGE_MOVE);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Lap 2", u"Lap 1", u"Lap 3"}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_GT(frame.tabRefreshes, tabs);
}

// An embedded object the user edits in place in the label view.
class InPlaceItem : public COleClientItem {
public:
    // The state is set by hand, so the item counts as active in this view without any server being
    // started.
    InPlaceItem(COleDocument* doc, CView* view) : COleClientItem(doc)
    {
        m_pView = view;
        m_nItemState = activeUIState;
    }
    // The item stays in the document, merely loaded, which is enough for the page commands to work
    // again.
    void Deactivate() { m_nItemState = loadedState; }
};

TEST_F(PageCommands, NothingChangesWhileAnObjectIsEditedInPlace)
{
    MakePages(2);
    Pages().SetCurrentPage(Pages().GetAt(0));
    // Constructing the item enters it in the document's item list, as the next line checks, so the
    // test keeps the pointer just to change the state.
    auto* item = new InPlaceItem(doc, view);
    ASSERT_EQ(doc->GetDocItems().size(), 1u);
    doc->SetModifiedFlag(FALSE);
    for (UINT id : {VX_ID_PAGE_ADD, VX_ID_PAGE_COPY, VX_ID_PAGE_IMPORT, VX_ID_PAGE_NEXT})
        Run(id);
    // No file dialog came up, so the import gave up before asking and not after a file was chosen.
    EXPECT_TRUE(vx::CommonDialogRecord().empty());
    EXPECT_EQ(Pages().GetCount(), 2);
    EXPECT_EQ(Active(), 0);
    EXPECT_FALSE(doc->IsModified());
    // Two of the refused commands are repeated after the state change alone, which ties the
    // refusal to the active item.
    item->Deactivate();
    Run(VX_ID_PAGE_NEXT);
    EXPECT_EQ(Active(), 1);
    Run(VX_ID_PAGE_ADD);
    EXPECT_EQ(Pages().GetCount(), 3);
}

TEST_F(PageCommands, RenameGoesToTheViewsParent)
{
    // Run sends to the view's parent frame, whose OnCommand keeps the id. Comparing the whole list
    // shows that it arrived once.
    Run(VX_ID_PAGE_RENAME);
    EXPECT_EQ(PagesTestFrame::received, std::vector<UINT>{VX_ID_PAGE_RENAME});
}

// The known folders as the label library would give them.
class FolderServices : public CDocCommandServices {
public:
    // The object registers itself for as long as it lives, and the destructor takes the pointer
    // out again so that no later command calls a dead object.
    FolderServices() { vx::SetDocCommandServices(this); }
    ~FolderServices() override { vx::SetDocCommandServices(nullptr); }
    CString GetKnownFolder(int kind) override
    {
        // The kind is noted and the same folder is returned for any kind, so a test must check
        // asked to know which folder was wanted.
        asked.push_back(kind);
        return folder;
    }
    CString folder;
    std::vector<int> asked;
};

TEST_F(PageCommands, TheLayoutStyleFolderOpensOnlyWhenItExists)
{
    pagecmdstest::UrlCatcher catcher;
    // The handler refers to the local catcher, so it has to be unset again before the test ends.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    FolderServices folders;
    const std::string styles = dir.path() + "/styles";
    // The styles folder is created at the end of the first round, after the empty path, and so
    // exists when the third round asks for it. The missing path is not created.
    for (const std::string& path : {std::string(), dir.path() + "/missing", styles}) {
        folders.folder = vx::WidePath(path).c_str();
        Run(VX_ID_SHOW_LAYOUT_STYLE_FOLDER);
        if (path.empty())
            ASSERT_EQ(::mkdir(styles.c_str(), 0700), 0);
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The folder is looked up afresh for each command, also when nothing is opened in the end.
    EXPECT_EQ(folders.asked, (std::vector<int>{4, 4, 4}));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), styles);
}

class PageImport : public PageCommands {
protected:
    // A label of two pages, "Front" empty and "Back" with one object.
    std::u16string WriteTwoPageLabel()
    {
        // A separate document without a frame writes the file and is gone before the import reads
        // it.
        CVeDoc src;
        EXPECT_TRUE(src.InitNewDocument(FALSE));
        src.GetPageList()->GetAt(0)->m_name = u"Front";
        src.GetPageList()->AddPage(nullptr, FALSE)->m_name = u"Back";
        // The object lands on "Back" because the page added last is the current one.
        src.AddObject(new CTextObj(RECT{0, 0, 400, 100}), FALSE, -1);
        const std::u16string path = vx::WidePath(dir.path() + "/two.lbx");
        EXPECT_TRUE(src.OnSaveDocument(path.c_str())) << src.GetLastFileMessage();
        return path;
    }
    static void Choose(int index, int button)
    {
        // Index and button are captured by value, since the lambda runs after Choose has returned.
        // The row in the list equals the page's index in the file.
        WhenDialog<CLayoutSelectDlg>([index, button](CLayoutSelectDlg& dlg) {
            dlg.m_list.SetCurSel(index);
            Click(dlg, button);
        });
    }
};

TEST_F(PageImport, ThePageChosenIsAddedWithItsNameUnlessTaken)
{
    const std::u16string path = WriteTwoPageLabel();
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {CString(path.c_str())}}});
    Choose(1, IDOK);
    const int notices = PaperNotices();
    Run(VX_ID_PAGE_IMPORT);
    ASSERT_EQ(Pages().GetCount(), 2);
    EXPECT_EQ(Active(), 1);
    EXPECT_EQ(Str(doc->GetActivePage()->m_name), u"Back");
    ASSERT_EQ(doc->GetActivePage()->m_objects.GetCount(), 1);
    CVxObj* obj = First(doc->GetActivePage()->m_objects);
    // The object was read as part of another document and must now point to the one it was added
    // to.
    EXPECT_EQ(obj->m_document, doc);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_GT(PaperNotices(), notices);
    EXPECT_TRUE(LastNoticeIsActivePage());

    const auto calls = vx::CommonDialogRecord();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Str(calls[0].kind), u"open");
    // Masked to the two flags of interest, so further flags may be set without failing the test.
    EXPECT_EQ(calls[0].flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY), DWORD(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
    EXPECT_EQ(Str(calls[0].filter),
              u"Elrendezés fájl (*.lbx)|*.lbx|Elrendezés 2.0-4.2 (*.lbl)|*.lbl|Minden fájl (*.*)|*.*|");

    // The same page again: the name is taken, the page keeps the name it was given.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {CString(path.c_str())}}});
    Choose(1, IDOK);
    Run(VX_ID_PAGE_IMPORT);
    // "Back" already exists at index 1, so the third page keeps the default name for its place,
    // "Lap 3".
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Lap 1", u"Back", u"Lap 3"}));
}

TEST_F(PageImport, CancelAnywhereAddsNothing)
{
    const std::u16string path = WriteTwoPageLabel();
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDCANCEL, {}}});
    // No page dialog is prepared here, because a cancelled file choice ends the import before the
    // pages are offered.
    Run(VX_ID_PAGE_IMPORT);
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {CString(path.c_str())}}});
    // A row is selected before the cancel, so the button alone decides and not the selection.
    Choose(0, IDCANCEL);
    Run(VX_ID_PAGE_IMPORT);
    EXPECT_EQ(Pages().GetCount(), 1);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(PageImport, ALabelOfOnePageIsAddedWithoutAsking)
{
    CVeDoc src;
    ASSERT_TRUE(src.InitNewDocument(FALSE));
    src.GetPageList()->GetAt(0)->m_name = u"Only";
    const std::u16string path = vx::WidePath(dir.path() + "/one.lbx");
    ASSERT_TRUE(src.OnSaveDocument(path.c_str()));
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {CString(path.c_str())}}});
    // No handler waits for a page dialog; if one opened, nothing would close it. The name "Only"
    // is free and is therefore kept.
    Run(VX_ID_PAGE_IMPORT);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Lap 1", u"Only"}));
}

} // namespace

#include "vedoc_pages_test.moc"
