/*
 * Checks menus built by hand, menus tracked as popups or shown on a frame's menu bar, and menus
 * loaded from a compiled resource script. A frame records the commands it runs, and its update
 * handlers disable one item and check and rename another. A handler set by the test stands in for
 * the user's choice in a tracked popup; the chosen command is posted, so messages must be pumped
 * before it shows in the frame's record. The resource tests must compile the script and set it as
 * the resource handle before anything is loaded by id.
 */
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/view.h"
#include "vxrc_helper.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtTest/QTest>

#include <string>
#include <vector>

namespace {

// The values run without gaps because the radio test marks a range from ID_A to ID_C. The resource
// script further down writes them as plain numbers, so the two must be changed together.
constexpr UINT ID_A = 42001, ID_B = 42002, ID_C = 42003, ID_D = 42004, ID_E = 42005;

TEST(UiMenu, ItemsByPositionAndCommand)
{
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    HMENU file = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(sub, MF_STRING, ID_D, u"&Deep"));
    ASSERT_TRUE(AppendMenuW(file, MF_STRING, ID_A, u"&A\tCtrl+A"));
    ASSERT_TRUE(AppendMenuW(file, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(file, MF_STRING | MF_GRAYED, ID_C, u"&C"));
    ASSERT_TRUE(AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More"));
    ASSERT_TRUE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File"));
    // A menu cannot hold itself.
    EXPECT_FALSE(AppendMenuW(sub, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"loop"));

    // By command the popups are searched; the item goes before the one found.
    ASSERT_TRUE(bar.InsertMenu(ID_C, MF_BYCOMMAND | MF_STRING, ID_B, u"&B"));
    // The popup now holds A, the separator, B, C and More at positions 0 to 4; the checks by
    // position below rely on this order.
    ASSERT_EQ(GetMenuItemCount(file), 5);
    EXPECT_EQ(GetMenuItemID(file, 0), ID_A);
    EXPECT_EQ(GetMenuItemID(file, 1), 0u);      // separator
    EXPECT_EQ(GetMenuItemID(file, 2), ID_B);
    EXPECT_EQ(GetMenuItemID(file, 4), UINT(-1)); // popup
    EXPECT_EQ(GetMenuItemID(file, 9), UINT(-1));
    EXPECT_EQ(bar.GetSubMenu(0)->GetSafeHmenu(), file);
    // The wrapper for a handle is shared: asking for the submenu and asking by handle give the
    // same CMenu object.
    EXPECT_EQ(bar.GetSubMenu(0), CMenu::FromHandle(file));
    EXPECT_EQ(GetSubMenu(file, 4), sub);

    CString text;
    EXPECT_EQ(bar.GetMenuString(ID_D, text, MF_BYCOMMAND), 5);
    EXPECT_EQ(text, CString(u"&Deep"));
    // Room for three characters and the terminator, so the text of the first item is cut after the
    // tab, and the returned length counts only what was copied.
    WCHAR small[4];
    EXPECT_EQ(GetMenuStringW(file, 0, small, 4, MF_BYPOSITION), 3);
    EXPECT_EQ(std::u16string(small), u"&A\t");

    // State changes report the state before, or -1 for a missing item.
    EXPECT_EQ(bar.EnableMenuItem(ID_C, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(bar.EnableMenuItem(ID_C, MF_GRAYED), 0u);
    EXPECT_EQ(bar.EnableMenuItem(49999, MF_GRAYED), UINT(-1));
    EXPECT_EQ(bar.CheckMenuItem(ID_A, MF_CHECKED), 0u);
    EXPECT_EQ(bar.CheckMenuItem(ID_A, MF_UNCHECKED), MF_CHECKED);
    // For a popup the state also carries its number of items in the second byte; More holds one
    // item, hence 1 << 8.
    EXPECT_EQ(GetMenuState(file, 4, MF_BYPOSITION), MF_POPUP | (1u << 8));

    // Marking one item of the range clears the others, so the second call, for A, must take the
    // mark off B. An id that is not in the menu makes the call fail.
    ASSERT_TRUE(bar.CheckMenuRadioItem(ID_A, ID_C, ID_B, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(file, ID_B, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK), MF_CHECKED | MFT_RADIOCHECK);
    ASSERT_TRUE(bar.CheckMenuRadioItem(ID_A, ID_C, ID_A, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(file, ID_B, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_FALSE(bar.CheckMenuRadioItem(ID_A, ID_C, 49999, MF_BYCOMMAND));

    // The item is replaced where it stands, id included: position 2 now answers with ID_E, and
    // ID_B is no longer found.
    ASSERT_TRUE(bar.ModifyMenu(ID_B, MF_BYCOMMAND | MF_STRING, ID_E, u"&E"));
    EXPECT_EQ(GetMenuItemID(file, 2), ID_E);
    EXPECT_EQ(GetMenuState(file, ID_B, MF_BYCOMMAND), UINT(-1));

    // Removing keeps a popup, deleting destroys it.
    ASSERT_TRUE(RemoveMenu(file, 4, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub));
    ASSERT_TRUE(AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More"));
    ASSERT_TRUE(DeleteMenu(file, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    // Four items are left at positions 0 to 3, so there is no position 4 to delete a second time.
    EXPECT_FALSE(DeleteMenu(file, 4, MF_BYPOSITION));
    EXPECT_FALSE(AppendMenuW(sub, MF_STRING, 1, u"x"));

    // Detaching hands the menu over to the plain handle, so bar no longer owns it and the test has
    // to destroy it.
    HMENU h = bar.Detach();
    EXPECT_TRUE(IsMenu(h));
    ASSERT_TRUE(DestroyMenu(h));
    EXPECT_FALSE(IsMenu(file)); // popups go with their menu
}

// Records the commands that reach it. B has a command handler as well as an update handler that
// disables it, so B missing from ran shows that the disabling worked. C has no handler here at
// all.
class UiMenuFrame : public CFrameWnd {
public:
    void OnA() { ran.push_back(ID_A); }
    void OnB() { ran.push_back(ID_B); }
    void OnUpdateB(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnD() { ran.push_back(ID_D); }
    void OnUpdateD(CCmdUI* ui)
    {
        ui->SetCheck(1);
        ui->SetText(u"Checked D");
    }
    std::vector<UINT> ran;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(UiMenuFrame, CFrameWnd)
    ON_COMMAND(ID_A, OnA)
    ON_COMMAND(ID_B, OnB)
    ON_UPDATE_COMMAND_UI(ID_B, OnUpdateB)
    ON_COMMAND(ID_D, OnD)
    ON_UPDATE_COMMAND_UI(ID_D, OnUpdateD)
END_MESSAGE_MAP()

class UiMenuTrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Made with new and never deleted here: in MFC a frame window deletes itself once its
        // window is destroyed.
        frame = new UiMenuFrame;
        ASSERT_TRUE(frame->Create(nullptr, u"f", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
        ASSERT_TRUE(popup.CreatePopupMenu());
        popup.AppendMenu(MF_STRING, ID_A, u"A");
        popup.AppendMenu(MF_STRING, ID_B, u"B");
        popup.AppendMenu(MF_STRING, ID_C, u"C (no handler)");
        popup.AppendMenu(MF_SEPARATOR);
        popup.AppendMenu(MF_STRING, ID_D, u"D");
    }
    void TearDown() override
    {
        // The handler refers to local variables of the test body, which are gone by now, so it is
        // removed before the window is destroyed and messages are pumped.
        vx::SetPopupMenuHandler(nullptr);
        frame->DestroyWindow();
        vx::PumpMessages();
    }
    UiMenuFrame* frame = nullptr;
    CMenu popup;
};

TEST_F(UiMenuTrack, UpdateUiRunsBeforeTheMenuShowsAndOnlyEnabledItemsCount)
{
    UINT stateB = 0, stateC = 0, stateD = 0;
    CString textD;
    POINT seenAt{};
    // Called in place of showing the popup, after the update handlers have run, so the states read
    // in here are what a user would see. The returned id counts as the item chosen.
    vx::SetPopupMenuHandler([&](HMENU m, UINT, POINT pt, HWND owner) -> UINT {
        EXPECT_EQ(owner, frame->GetSafeHwnd());
        seenAt = pt;
        stateB = GetMenuState(m, ID_B, MF_BYCOMMAND);
        stateC = GetMenuState(m, ID_C, MF_BYCOMMAND);
        stateD = GetMenuState(m, ID_D, MF_BYCOMMAND);
        CMenu::FromHandle(m)->GetMenuString(ID_D, textD, MF_BYCOMMAND);
        return ID_A;
    });
    // With TPM_RETURNCMD the result is the chosen id itself; without it, as in the cases below, it
    // only says whether a command was chosen.
    EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 20, frame), BOOL(ID_A));
    EXPECT_EQ(seenAt.x, 10);
    EXPECT_EQ(seenAt.y, 20);
    EXPECT_TRUE(stateB & MF_GRAYED);  // its update handler said so
    EXPECT_TRUE(stateC & MF_GRAYED);  // no handler anywhere
    EXPECT_TRUE(stateD & MF_CHECKED); // update-UI checks and renames
    EXPECT_EQ(textD, CString(u"Checked D"));
    vx::PumpMessages();
    EXPECT_TRUE(frame->ran.empty()); // TPM_RETURNCMD does not run the command

    struct Case {
        UINT chosen;
        BOOL result;
        std::vector<UINT> ran;
    };
    const Case cases[] = {
        {ID_A, TRUE, {ID_A}},
        {ID_D, TRUE, {ID_D}},
        {ID_B, FALSE, {}}, // disabled by update-UI: cannot be chosen
        {ID_C, FALSE, {}},
        {0, FALSE, {}},    // dismissed
        {49999, FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        frame->ran.clear();
        // Replaced on each turn, because it refers to the current case.
        vx::SetPopupMenuHandler([&](HMENU, UINT, POINT, HWND) -> UINT { return c.chosen; });
        EXPECT_EQ(popup.TrackPopupMenu(TPM_LEFTALIGN, 0, 0, frame), c.result);
        EXPECT_TRUE(frame->ran.empty()); // posted, not sent
        vx::PumpMessages();
        EXPECT_EQ(frame->ran, c.ran);
    }
}

TEST_F(UiMenuTrack, MenuBarPopupsShowTheMenuAsUpdated)
{
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    // The popup is detached as it passes to the bar, so that only one owner is left to destroy it.
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), u"&Edit");
    ASSERT_TRUE(frame->SetMenu(&bar));
    EXPECT_EQ(frame->GetMenu(), CMenu::FromHandle(bar));
    // The update handlers are run explicitly, since no user opens the menu; the Qt actions read
    // below depend on it.
    frame->UpdateMenuCmdUI();
    QMenu* edit = frame->GetMenuBar()->actions().at(0)->menu();
    ASSERT_NE(edit, nullptr);
    QList<QAction*> items = edit->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_FALSE(items[2]->isEnabled());
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_TRUE(items[4]->isChecked());
    EXPECT_EQ(items[4]->text(), QStringLiteral("Checked D"));
    // Triggering an action on the bar runs its command at once: the record is checked with no
    // pumping in between, unlike for a tracked popup.
    items[0]->trigger();
    EXPECT_EQ(frame->ran, std::vector<UINT>{ID_A});
    // A change to the menu shows once the bar is drawn again.
    bar.GetSubMenu(0)->DeleteMenu(ID_A, MF_BYCOMMAND);
    frame->DrawMenuBar();
    frame->UpdateMenuCmdUI();
    // The popup is looked up again from the bar rather than through the pointers taken before the
    // redraw. Of five items, four are left.
    EXPECT_EQ(frame->GetMenuBar()->actions().at(0)->menu()->actions().size(), 4);
    // The cast makes the argument a null CMenu pointer. Setting no menu empties the bar.
    frame->SetMenu(static_cast<CMenu*>(nullptr));
    EXPECT_TRUE(frame->GetMenuBar()->actions().isEmpty());
}

// ---- menus, accelerators, titles and icons from the resource library ----------------------------

class UiMenuNamedView : public CView {
    // The document template creates its views and documents from their runtime classes, which
    // needs the dynamic creation support declared here and in the document class.
    DECLARE_DYNCREATE(UiMenuNamedView)
};
IMPLEMENT_DYNCREATE(UiMenuNamedView, CView)

class UiMenuDoc : public CDocument {
    DECLARE_DYNCREATE(UiMenuDoc)
};
IMPLEMENT_DYNCREATE(UiMenuDoc, CDocument)

class UiMenuResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        // The script names this file, so it must exist before the script is compiled.
        ASSERT_TRUE(icon.save(QString::fromStdString(dir.path() + "/app.png"), "PNG"));
        // The string, menu, accelerators and icon share id 128 because LoadFrame takes a single id
        // for all of them. Menu 128 has one popup and menu 129 has two, so the number of actions
        // on the bar tells which menu is showing.
        lib = vxtest::CompileScript(dir.path(), R"(
STRINGTABLE BEGIN
  128 "Címke\nLabel"
  129 "\nLabel\nCímke"
END
MENU 128 BEGIN
  POPUP "&Fájl" BEGIN
    MENUITEM "&A", 42001
    MENUITEM "&C", 42003, GRAYED
  END
END
MENU 129 BEGIN
  POPUP "&Fájl" BEGIN MENUITEM "&A", 42001 END
  POPUP "&Szerkesztés" BEGIN MENUITEM "&D", 42004, CHECKED END
END
ACCELERATORS 128 BEGIN
  VK_F2, 42001, VIRTKEY
END
ICON 128 "app.png"
)");
        ASSERT_TRUE(lib);
        AfxSetResourceHandle(lib.get());
    }
    void TearDown() override
    {
        // The handle is a plain pointer into lib, so it is cleared while the library still exists;
        // lib is released only afterwards, with the fixture.
        AfxSetResourceHandle(nullptr);
        vx::PumpMessages();
    }
    vx::test::TempDir dir;
    std::shared_ptr<vx::ResourceLibrary> lib;
};

TEST_F(UiMenuResources, LoadMenuKeepsTheTemplatesFlags)
{
    CMenu m;
    ASSERT_TRUE(m.LoadMenu(129));
    ASSERT_EQ(m.GetMenuItemCount(), 2u);
    // The item lies inside the second popup, so finding it by command also shows that loaded
    // popups are searched.
    EXPECT_EQ(m.GetMenuState(ID_D, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    CMenu missing;
    // The script has no menu with id 7, so loading fails, both through the class and through the
    // plain function.
    EXPECT_FALSE(missing.LoadMenu(7));
    EXPECT_EQ(LoadMenuW(nullptr, 7), nullptr);
}

TEST_F(UiMenuResources, LoadFrameTakesMenuAcceleratorsTitleAndIcon)
{
    auto* frame = new UiMenuFrame;
    ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
    CString title;
    frame->GetWindowText(title);
    // The title is the part of string 128 before its first line break.
    EXPECT_EQ(title, CString(u"Címke"));
    ASSERT_NE(frame->GetMenu(), nullptr);
    EXPECT_EQ(frame->GetMenu()->GetMenuState(ID_C, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(frame->GetMenuBar()->actions().size(), 1);
    EXPECT_FALSE(frame->GetWidget()->windowIcon().isNull());
    ASSERT_NE(frame->m_hAccelTable, nullptr);
    // The loaded accelerator table turns F2 into command 42001, which is ID_A, so the key press
    // ends in the frame's own handler.
    QTest::keyClick(frame->GetWidget(), Qt::Key_F2);
    EXPECT_EQ(frame->ran, std::vector<UINT>{ID_A});
    frame->DestroyWindow();
}

TEST_F(UiMenuResources, DocumentKindsBringTheirTemplatesMenu)
{
    CWinApp app(u"UiMenuTest");
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(main->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
    // Opening documents through the template needs the main frame to put child windows in, so it
    // is set before any document is opened.
    app.m_pMainWnd = main;
    auto* tpl = new CMultiDocTemplate(129, RUNTIME_CLASS(UiMenuDoc), RUNTIME_CLASS(CMDIChildWnd),
                                      RUNTIME_CLASS(UiMenuNamedView));
    app.AddDocTemplate(tpl);
    // No document: the frame's own menu.
    EXPECT_EQ(main->GetMenuBar()->actions().size(), 1);
    // A null path opens a new, empty document. Its child frame becomes active, and the bar changes
    // from the one popup of menu 128 to the two of menu 129.
    CDocument* a = tpl->OpenDocumentFile(nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(tpl->m_hMenuShared, nullptr);
    EXPECT_EQ(main->GetMenuBar()->actions().size(), 2);
    CDocument* b = tpl->OpenDocumentFile(nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<CMDIChildWnd*> children = main->GetChildFrames();
    ASSERT_EQ(children.size(), 2u);
    // Both frames share the template's menu.
    EXPECT_EQ(children[0]->GetChildMenu(), static_cast<HMENU>(tpl->m_hMenuShared));
    EXPECT_EQ(children[1]->GetChildMenu(), static_cast<HMENU>(tpl->m_hMenuShared));
    // Closing both documents must bring the frame's own menu back. Messages are pumped first so
    // that work left over from closing is done before the bar is read.
    app.CloseAllDocuments(FALSE);
    vx::PumpMessages();
    EXPECT_EQ(main->GetMenuBar()->actions().size(), 1);
    // app lives until the end of the test, longer than the frame, so its pointer is cleared before
    // the frame is destroyed.
    app.m_pMainWnd = nullptr;
    main->DestroyWindow();
}

} // namespace
