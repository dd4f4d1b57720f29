// A new label saved, closed and reopened through the editor's commands and keys, and the
// label windows of the Window menu.
#include "labelwindows.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxobj.h"

#include "vx/frame/childfrm.h"
#include "vx/frame/exppropbar.h"
#include "vx/frame/proppage.h"
#include "vx/frame/mainfrm.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Drives the main frame, with one new label open, through window messages and Qt key events, and
// checks the outcome in files, captions, menus and the document. The fixture scripts the common
// dialogs, so they are answered from a list and kept in a record that the tests count. A test that
// needs its own answer calls ScriptCommonDialogs twice, first with false and then with the
// answers, which also starts the record anew. SendMessage has done its work when it returns;
// posted messages and keys are checked only after PumpMessages.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// A key pressed and released on the widget, as the window system delivers it.
void KeyClick(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The text is worked out for Key_A to Key_Z only. With Ctrl it is the control character, as a
    // keyboard gives it: for S, 115 - 97 + 1 = 19. Shift does not change it, so Ctrl+Shift+G
    // carries the same text as Ctrl+G.
    const QChar letter = QChar(u'a' + (int(key) - int(Qt::Key_A)));
    const QString text = (mods & Qt::ControlModifier) ? QString(QChar(letter.unicode() - u'a' + 1)) : QString(letter);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &release);
    // The modifier goes up last, so no later key sees it held.
    if (mods & Qt::ControlModifier) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }
}

// Adds a temporary folder, scripted dialogs and small probes to the new-label fixture, from which
// app, frame, doc and view come.
class SaveAndKeys : public frametest::NewLabelTest {
protected:
    void SetUp() override
    {
        // If the label cannot be opened, SetUp ends here and the test body is skipped, but gtest
        // still runs TearDown.
        ASSERT_NO_FATAL_FAILURE(OpenNewLabel());
        vx::ScriptCommonDialogs({});
    }
    void TearDown() override
    {
        // Drops the script, so that an answer left over by one test cannot reach the next.
        vx::ScriptCommonDialogs({}, false);
        CloseNewLabel();
    }
    CString Path(const char* name) const { return frametest::Wide(dir / name); }
    bool Exists(const char* name) const { return ::access((dir / name).c_str(), F_OK) == 0; }
    // Asks the frame as a menu would before showing the item. The TRUE disables a command that has
    // no handler, so a true result also means that something handles it.
    bool Enabled(UINT id)
    {
        CStateCmdUI state;
        state.m_nID = id;
        state.DoUpdate(frame, TRUE);
        return state.m_bEnabled != FALSE;
    }
    // Counts the dialogs of one kind, such as "save" or "open", in the present record.
    size_t Dialogs(const char16_t* kind)
    {
        size_t n = 0;
        for (const vx::CommonDialogCall& c : vx::CommonDialogRecord())
            n += c.kind == CString(kind) ? 1 : 0;
        return n;
    }
    static CString Caption(CWnd* w)
    {
        CString s;
        w->GetWindowText(s);
        return s;
    }
    // The popup of the main frame's menu that holds the command.
    HMENU PopupWith(UINT id)
    {
        HMENU bar = frame->GetMenu() ? frame->GetMenu()->GetSafeHmenu() : nullptr;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            HMENU sub = GetSubMenu(bar, i);
            // GetMenuState answers -1 for a command the popup does not hold; a null popup is a bar
            // item without a submenu.
            if (sub && GetMenuState(sub, id, MF_BYCOMMAND) != UINT(-1))
                return sub;
        }
        return nullptr;
    }

    vx::test::TempDir dir;
};

TEST_F(SaveAndKeys, ANewLabelIsSavedUnderTheChosenNameAndReopens)
{
    for (UINT id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS})
        EXPECT_TRUE(Enabled(id)) << id;
    // Copied out before the label closes, because the reopened label is another document object.
    const INT_PTR before = doc->GetActivePage()->m_objects.GetCount();
    const int width = doc->GetActivePage()->m_sheet.m_width, height = doc->GetActivePage()->m_sheet.m_height;
    vx::ScriptCommonDialogs({}, false);
    // The chosen name has no extension. The save must add it, so the file, the path name and the
    // caption are all expected as "first.lbx".
    vx::ScriptCommonDialogs({{IDOK, {Path("first")}}});
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    ASSERT_EQ(Dialogs(u"save"), 1u);
    EXPECT_TRUE(vx::CommonDialogRecord()[0].filter.Find(u"*.lbx") >= 0);
    ASSERT_TRUE(Exists("first.lbx"));
    EXPECT_EQ(doc->GetPathName(), Path("first.lbx"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Caption(frame->GetActiveChildFrame()), CString(u"first.lbx"));

    frame->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    EXPECT_EQ(frame->GetActiveChildFrame(), nullptr);
    auto* again = dynamic_cast<CVxDoc*>(app->OpenDocumentFile(Path("first.lbx")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetActivePage()->m_objects.GetCount(), before);
    EXPECT_EQ(again->GetActivePage()->m_sheet.m_width, width);
    EXPECT_EQ(again->GetActivePage()->m_sheet.m_height, height);
}

TEST_F(SaveAndKeys, TheBarsSaveButtonsReachTheSameCommands)
{
    // The command bar posts Save; a page of the property bars posts Save As with its id.
    struct Post {
        UINT command;
        LPARAM lParam;
        const char* name;
    };
    // The order matters: Save asks for a name only because the label has none yet. After the first
    // round it is bar.lbx, and Save As must still ask.
    const Post posts[] = {{ID_FILE_SAVE, 0, "bar.lbx"}, {ID_FILE_SAVE_AS, 6601, "page.lbx"}};
    for (const Post& p : posts) {
        doc->SetModifiedFlag();
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptCommonDialogs({{IDOK, {Path(p.name)}}});
        // Only queues the command, so the dialog and the file exist no sooner than PumpMessages
        // returns.
        frame->PostMessage(WM_COMMAND, p.command, p.lParam);
        vx::PumpMessages();
        EXPECT_EQ(Dialogs(u"save"), 1u) << p.name;
        EXPECT_TRUE(Exists(p.name)) << p.name;
    }
}

TEST_F(SaveAndKeys, YesOnTheCloseQuestionSavesAndACancelledDialogKeepsTheWindow)
{
    doc->SetModifiedFlag();
    // The record may already hold boxes, so the one question is counted from this length.
    const size_t boxes = vx::MessageBoxRecord().size();
    vx::ScriptMessageBoxes({IDYES});
    vx::ScriptCommonDialogs({}, false);
    // Yes on the question leads to the save dialog; cancelling that must stop the close too,
    // leaving the window open and the label modified.
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    frame->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    ASSERT_EQ(vx::MessageBoxRecord().size(), boxes + 1);
    EXPECT_EQ(Dialogs(u"save"), 1u);
    ASSERT_NE(frame->GetActiveChildFrame(), nullptr);
    EXPECT_TRUE(doc->IsModified());

    vx::ScriptMessageBoxes({IDYES});
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDOK, {Path("closed.lbx")}}});
    frame->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    EXPECT_EQ(frame->GetActiveChildFrame(), nullptr);
    EXPECT_TRUE(Exists("closed.lbx"));
}

TEST_F(SaveAndKeys, EveryAcceleratorOfTheFrameReachesAHandler)
{
    const std::vector<ACCEL>* table = vx::CurrentResourceLibrary()->FindAccelerators(90);
    ASSERT_NE(table, nullptr);
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(table->empty());
    for (const ACCEL& a : *table) {
        // With an info structure given, OnCmdMsg only looks the handler up and does not run it, so
        // even commands that would close or change something can be tried here.
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        EXPECT_TRUE(frame->OnCmdMsg(a.cmd, CN_COMMAND, nullptr, &info)) << a.cmd;
    }
}

// The Object menu's keys on the label: Ctrl+G groups the selection, Ctrl+Shift+G ungroups it,
// Ctrl+R and Ctrl+Shift+R turn it a quarter each way.
TEST_F(SaveAndKeys, TheObjectMenusKeysGroupUngroupAndRotate)
{
    for (const char* text : {"Egy", "Kettő"}) {
        view->SendMessage(WM_COMMAND, 6012, 0);
        // Sends the text byte by byte: "Kettő" goes out as six messages, since ő takes two bytes
        // in UTF-8. The cast keeps bytes above 127 from turning into huge WPARAM values where char
        // is signed.
        for (const char* c = text; *c; ++c)
            view->SendMessage(WM_CHAR, WPARAM(static_cast<unsigned char>(*c)), 1);
        view->SendMessage(WM_COMMAND, 821, 0);
    }
    CObList& objects = doc->GetActivePage()->m_objects;
    ASSERT_EQ(objects.GetCount(), 2);
    QWidget* label = view->GetWidget();
    view->SendMessage(WM_COMMAND, 57642, 0);
    KeyClick(label, Qt::Key_G, Qt::ControlModifier);
    vx::PumpMessages();
    EXPECT_EQ(objects.GetCount(), 1) << "grouped";
    view->SendMessage(WM_COMMAND, 57642, 0);
    auto* group = static_cast<CVxObj*>(objects.GetHead());
    // A copy, because the turn changes the rectangle of the object itself.
    const CRect before(group->m_rect);
    KeyClick(label, Qt::Key_R, Qt::ControlModifier);
    vx::PumpMessages();
    // The head is fetched from the list again, so the check does not depend on the turn keeping
    // the same object. A difference of up to 2 passes: a width of 100 allows heights from 98 to
    // 102.
    const CRect turned(static_cast<CVxObj*>(objects.GetHead())->m_rect);
    // Upright, the group's length runs down the label (its texts lay themselves out anew).
    EXPECT_NEAR(turned.Height(), before.Width(), 2) << "turned a quarter";
    KeyClick(label, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    vx::PumpMessages();
    EXPECT_NEAR(CRect(static_cast<CVxObj*>(objects.GetHead())->m_rect).Width(), before.Width(), 2) << "turned back";
    KeyClick(label, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    vx::PumpMessages();
    EXPECT_EQ(objects.GetCount(), 2) << "ungrouped";
}

TEST_F(SaveAndKeys, CtrlKeysOnTheLabelAndInTheModeBarRunTheirCommands)
{
    QWidget* label = view->GetWidget();
    // Ctrl+S asks for the new label's name.
    vx::ScriptCommonDialogs({}, false);
    // Cancelling leaves the label without a name and the test without a file.
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    KeyClick(label, Qt::Key_S, Qt::ControlModifier);
    vx::PumpMessages();
    EXPECT_EQ(Dialogs(u"save"), 1u);
    // Ctrl+O the open dialog, Ctrl+N a new label.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    KeyClick(label, Qt::Key_O, Qt::ControlModifier);
    vx::PumpMessages();
    EXPECT_EQ(Dialogs(u"open"), 1u);
    const size_t windows = frame->GetChildFrames().size();
    KeyClick(label, Qt::Key_N, Qt::ControlModifier);
    vx::PumpMessages();
    EXPECT_EQ(frame->GetChildFrames().size(), windows + 1);
    // A plain letter is no command.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({});
    // Ctrl+N has made another label window active, so the key goes to that window's view and no
    // longer to the first label.
    KeyClick(frame->GetActiveLabelView()->GetWidget(), Qt::Key_S);
    vx::PumpMessages();
    EXPECT_TRUE(vx::CommonDialogRecord().empty());

    // A key in the mode bar still reaches the frame's accelerators.
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({{IDCANCEL, {}}});
    KeyClick(frame->GetModeBar().GetWidget(), Qt::Key_S, Qt::ControlModifier);
    vx::PumpMessages();
    EXPECT_EQ(Dialogs(u"save"), 1u);
}

// What is typed into a field of a bar stays in that field: a combo box with a field of its
// own (the text page's size box) takes Ctrl+A, Ctrl+S and digits as an edit does.
TEST_F(SaveAndKeys, KeysTypedIntoABarsFieldStayInTheField)
{
    CExpPropertyBar* bar = frame->GetExpressBar();
    ASSERT_NE(bar, nullptr);
    bar->ShowPage(VX_ROW_TEXT);
    vx::PumpMessages();
    CNaviDlg* page = bar->GetPageWnd(VX_ROW_TEXT);
    ASSERT_NE(page, nullptr);
    auto* size = qobject_cast<QComboBox*>(page->GetDlgItem(14403)->GetWidget());
    ASSERT_NE(size, nullptr);
    // lineEdit() is null for a combo box that is not editable, and the steps below use it.
    ASSERT_TRUE(size->isEditable());
    // Qt gives the keyboard focus only within the active window, so the window is activated before
    // setFocus.
    QApplication::setActiveWindow(size->window());
    size->setFocus();
    ASSERT_TRUE(size->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == size);
    // setText leaves the cursor at the end. Had Ctrl+A not selected the text, the digit would make
    // "103", which does not start with 3.
    size->lineEdit()->setText(QStringLiteral("10"));
    vx::ScriptCommonDialogs({}, false);
    vx::ScriptCommonDialogs({});
    KeyClick(size, Qt::Key_A, Qt::ControlModifier);
    KeyClick(size, Qt::Key_S, Qt::ControlModifier);
    // Built by hand because KeyClick's text is for letters only: for Key_3 it would work out 97 +
    // 51 - 65 = 83, an "S".
    QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    QCoreApplication::sendEvent(size, &three);
    vx::PumpMessages();
    // Ctrl+A selected the field's text, so the digit replaced it (the box may complete it
    // from its list of sizes); no save was asked for.
    EXPECT_TRUE(size->lineEdit()->text().startsWith(u'3')) << size->lineEdit()->text().toStdString();
    EXPECT_TRUE(vx::CommonDialogRecord().empty());
}

TEST_F(SaveAndKeys, TheWindowMenuListsTheLabelWindowsWithTheirNumbers)
{
    CChildFrame* first = frame->GetActiveChildFrame();
    ASSERT_NE(first, nullptr);
    const CString title = doc->GetTitle();
    EXPECT_EQ(Caption(first), title);
    ASSERT_TRUE(Enabled(ID_WINDOW_NEW));
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    CChildFrame* second = frame->GetActiveChildFrame();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetActiveDocument(), doc);
    // The first window's caption gains its number only once the label has a second window.
    EXPECT_EQ(Caption(first), title + u":1");
    EXPECT_EQ(Caption(second), title + u":2");

    HMENU window = PopupWith(ID_WINDOW_NEW);
    ASSERT_NE(window, nullptr);
    // The window entries are filled in when the menu opens, so this message must come before the
    // items are counted.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window), 0);
    const int n = GetMenuItemCount(window);
    ASSERT_GE(n, 3);
    char16_t text[128] = {};
    // The label windows are the last two items: in a menu of 5 they stand at positions 3 and 4.
    // The second window is the active one and so carries the check mark.
    GetMenuStringW(window, UINT(n - 2), text, 128, MF_BYPOSITION);
    EXPECT_EQ(CString(text), u"&1 " + title + u":1");
    GetMenuStringW(window, UINT(n - 1), text, 128, MF_BYPOSITION);
    EXPECT_EQ(CString(text), u"&2 " + title + u":2");
    EXPECT_EQ(GetMenuState(window, UINT(n - 1), MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    frame->SendMessage(WM_COMMAND, AFX_IDM_FIRST_MDICHILD, 0);
    EXPECT_EQ(frame->GetActiveChildFrame(), first);
}

TEST_F(SaveAndKeys, RestoringAMaximisedLabelWindowGivesAUsableSize)
{
    CChildFrame* child = frame->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    child->ShowWindow(SW_SHOWMAXIMIZED);
    vx::PumpMessages();
    ASSERT_TRUE(child->IsZoomed());
    EXPECT_EQ(CChildFrame::RememberedShowState(), SW_SHOWMAXIMIZED);
    child->ShowWindow(SW_RESTORE);
    vx::PumpMessages();
    EXPECT_FALSE(child->IsZoomed());
    // The child's widget sits inside the MDI subwindow, and it is the subwindow's size, frame
    // included, that is held against the area.
    auto* sub = qobject_cast<QMdiSubWindow*>(child->GetWidget()->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QSize area = frame->GetMdiArea()->viewport()->size();
    EXPECT_GE(sub->height(), area.height() / 2) << sub->height() << " of " << area.height();
    EXPECT_GE(sub->width(), area.width() / 2) << sub->width() << " of " << area.width();
    // The remembered state belongs to the class, not to this window, and would carry over into
    // later tests in the same process.
    CChildFrame::RememberedShowState() = SW_SHOWMAXIMIZED;
}

} // namespace
