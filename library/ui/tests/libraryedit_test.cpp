// Editing the library in the program's window as a user does it: keys on the focused pane, the
// item and folder menus through the frame's command states, paste and undo, F2 and the exit
// command, over a real library document in a temporary folder.
#include "framefixture.h"

#include "vx/archive/finddlg.h"
#include "vx/contents/undo.h"
#include "vx/data/libraryschema.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/menu.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLineEdit>

#include <fstream>
#include <iterator>
#include <set>

using frametest::FrameTest;

namespace {

using vx::contents::FolderNode;

// Drives the library window through its real widgets and checks the result in the document, on
// disk and on screen. Shelves files one label, opens the frame and leaves the label's folder
// chosen; Show and Key then act as the user's clicks and keys, while Records and Bytes read back
// what is stored. Popup menus and drags go through handlers that a case installs in place of the
// user, and TearDown removes them before the frame closes.
class LibraryEditing : public FrameTest {
protected:
    void TearDown() override
    {
        // The handlers capture locals of the case by reference, and those are gone by now.
        // Clearing them here also covers a case that a failed assertion ended early.
        vx::SetPopupMenuHandler(nullptr);
        vx::SetDragDropHandler({});
        FrameTest::TearDown();
    }
    // Two shelves, the first holding a label file of known bytes; the frame on them.
    void Shelves()
    {
        label = dir.path() + "/Címke.lbx";
        std::ofstream(label, std::ios::binary) << kLabelBytes;
        // Both folders must exist before AddFile, which names its target by the path kPolc.
        ASSERT_NE(doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Polc"), nullptr);
        ASSERT_NE(doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Bolt"), nullptr);
        ASSERT_TRUE(doc->AddFile(Wide(label), kPolc, CString(), CString(), CString(), CString(), 0, false, nullptr,
                                 true, false, 0));
        // OpenFrame stores the window in frame, which the following lines use. The panes are taken
        // from it afterwards and may not be used once it is closed.
        ASSERT_NE(OpenFrame(), nullptr);
        // The document's template gives the frame its first update.
        frame->InitialUpdateFrame(doc.get(), TRUE);
        doc->UpdateAllViews(nullptr);
        QApplication::processEvents();
        tree = frame->GetFolderPane();
        list = frame->GetListPane();
        ASSERT_TRUE(tree && list);
        // The details style: thumbnails take no names.
        frame->SendMessage(WM_COMMAND, ID_VX_STYLE_FIRST + 4);
        // Cases rely on this starting state: "Polc" chosen in the tree and its one label in row 0
        // of the list.
        Show(kPolc);
        ASSERT_EQ(list->GetItemCount(), 1);
    }
    // The folder chosen in the tree as a click chooses it.
    void Show(const CString& folder)
    {
        // The item is selected in the tree control itself, so the list follows through the
        // control's selection change, as it does for a click.
        tree->GetTreeCtrl().SelectItem(tree->FindItemByPath(folder).m_hItem);
        QApplication::processEvents();
    }
    QWidget* ListWidget() { return list->GetListCtrl().GetWidget(); }
    QWidget* TreeWidget() { return tree->GetTreeCtrl().GetWidget(); }
    // The key as the window system gives it to the focused control.
    void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // This takes the focus from whatever has it, an open name editor included. Cases therefore
        // type into the editor with QTest directly and use Key just for the panes.
        w->setFocus();
        QApplication::processEvents();
        // The key goes to the widget that really holds the focus, which may be another than w; w
        // itself is used when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, key, mods);
        QApplication::processEvents();
    }
    // The folder's records: (name, file path).
    std::vector<std::pair<std::u16string, std::u16string>> Records(const CString& folder)
    {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        // This is the document's own content control, not a copy, so its record set is closed
        // again below, also when the folder did not open. Such a folder gives an empty result,
        // just like one without records.
        auto& c = doc->GetContentCtl();
        if (c.OpenFolder(folder, false)) {
            c.MoveFirst();
            while (!c.IsEOF()) {
                out.emplace_back(c.GetFieldText(vx::data::kContentsVFileName).View(),
                                 c.GetFieldText(vx::data::kContentsFilePath).View());
                c.MoveNext();
            }
        }
        c.CloseRecordset();
        return out;
    }
    static std::string Bytes(const std::u16string& path)
    {
        // A file that cannot be opened gives an empty string, which never equals the label's
        // bytes.
        std::ifstream in(vx::ToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The states of the commands in the popup the frame shows, with the point it was asked at.
    struct Shown {
        bool shown = false;
        POINT at{};
        // Holds just the ids found in the menu. Reading a missing id with [] gives false, so an
        // expected true means that the entry is both present and enabled.
        std::map<UINT, bool> enabled;
    };
    void Record(Shown& s, std::initializer_list<UINT> ids)
    {
        // Copied because the handler runs after this call has returned, when the array behind the
        // initializer list is gone. The Shown is held by reference and has to outlive the
        // handler's use.
        std::vector<UINT> wanted(ids);
        vx::SetPopupMenuHandler([&s, wanted](HMENU menu, UINT, POINT pt, HWND) -> UINT {
            s.shown = true;
            s.at = pt;
            for (UINT id : wanted) {
                const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
                // GetMenuState gives UINT(-1) for an id the menu lacks; its bits would otherwise
                // be read as a greyed entry.
                if (state != UINT(-1))
                    s.enabled[id] = !(state & (MF_GRAYED | MF_DISABLED));
            }
            // Zero means that nothing was chosen, so looking at the menu runs no command.
            return 0;
        });
    }

    // The space after \x04 is needed: a hex escape takes every hex digit that follows, so "\x04a"
    // would be one character. The text must hold no zero byte either, as writing it and turning it
    // into a std::string both stop there.
    static constexpr char kLabelBytes[] = "PK\x03\x04 a label's own bytes";
    const CString kPolc = u"~UnclassifiedFolder\\Polc";
    const CString kBolt = u"~UnclassifiedFolder\\Bolt";
    std::string label;
    // Set by Shelves; both panes stay null in a case that opens the frame by itself.
    CFolderView* tree = nullptr;
    CShelverView* list = nullptr;
};

TEST_F(LibraryEditing, CtrlCOnALabelAndCtrlVOnAnotherFolderFileTheLabelAndUndoTakesItBack)
{
    // A fatal assertion inside a helper returns from the helper alone. This wrapper stops the case
    // as well, before it uses panes that were never set.
    ASSERT_NO_FATAL_FAILURE(Shelves());
    list->SelectItemFocused(0);
    Key(ListWidget(), Qt::Key_C, Qt::ControlModifier);
    {
        // The block ends the data object's hold on the clipboard before the paste below.
        COleDataObject clip;
        ASSERT_TRUE(clip.AttachClipboard());
        EXPECT_TRUE(clip.IsDataAvailable(doc->GetFileClipFormat())) << "the label's entry, not its name as text";
        EXPECT_FALSE(clip.IsDataAvailable(CF_UNICODETEXT));
    }
    Show(kBolt);
    ASSERT_EQ(list->GetItemCount(), 0);
    // The paste goes to the tree, where "Bolt" is chosen, while the copy came from the list: each
    // pane handles the key for itself.
    Key(TreeWidget(), Qt::Key_V, Qt::ControlModifier);
    const auto pasted = Records(kBolt);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].first, u"Címke.lbx");
    // Read through the path in the new record, so this checks the file that the pasted entry
    // points to.
    EXPECT_EQ(Bytes(pasted[0].second), std::string(kLabelBytes));
    EXPECT_EQ(list->GetItemCount(), 1) << "the list shows the pasted label";
    EXPECT_EQ(Records(kPolc).size(), 1u) << "a copy leaves the source";

    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    QApplication::processEvents();
    EXPECT_TRUE(Records(kBolt).empty());
    EXPECT_EQ(Records(kPolc).size(), 1u);
    EXPECT_EQ(Bytes(Wide(label).GetString()), std::string(kLabelBytes)) << "the file stays";
}

TEST_F(LibraryEditing, UndoAfterARenameAndAPasteTakesBackThePasteFirst)
{
    ASSERT_NO_FATAL_FAILURE(Shelves());
    list->SelectItemFocused(0);
    Key(ListWidget(), Qt::Key_F2);
    // The cast gives null when the focused widget is not a line edit, which is how a key that
    // opened no editor is noticed.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr) << "F2 opens the name for editing";
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Címke.lbx")) << "the whole name is selected";
    // Typing replaces the selected text. If just a part of the name were selected, the rest of it
    // would remain in the new name.
    QTest::keyClicks(edit, QStringLiteral("Ár.lbx"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(Records(kPolc).size(), 1u);
    EXPECT_EQ(Records(kPolc)[0].first, u"Ár.lbx") << "the typed name replaces the old one";

    list->SelectItemFocused(0);
    Key(ListWidget(), Qt::Key_C, Qt::ControlModifier);
    Show(kBolt);
    Key(TreeWidget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Records(kBolt).size(), 1u);
    // Undo runs backwards through the steps: the rename came first and the paste second, so this
    // call removes the paste and the next one the rename.
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    EXPECT_TRUE(Records(kBolt).empty()) << "the paste goes first";
    EXPECT_EQ(Records(kPolc)[0].first, u"Ár.lbx") << "the rename stays";
    // The list shows the name given back; the tree keeps its folders open and "Polc" chosen.
    Show(kPolc);
    const CTreeItemRef unclassified = tree->FindItemByPath(u"~UnclassifiedFolder");
    // The folder is opened before the second undo, so a refresh that rebuilds the tree closed
    // would show in the last check.
    ASSERT_TRUE(tree->GetTreeCtrl().Expand(unclassified.m_hItem, TVE_EXPAND));
    frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    QApplication::processEvents();
    EXPECT_EQ(Records(kPolc)[0].first, u"Címke.lbx");
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemName(0), CString(u"Címke.lbx")) << "the list is not left with the undone name";
    EXPECT_EQ(tree->GetSelectedFolder(), doc->GetFolderByPath(kPolc));
    // The item is looked up anew, since a refresh may have replaced the handle found earlier.
    EXPECT_TRUE(tree->GetTreeCtrl().GetItemState(tree->FindItemByPath(u"~UnclassifiedFolder").m_hItem, TVIS_EXPANDED) &
                TVIS_EXPANDED);
}

TEST_F(LibraryEditing, TheItemMenuOpensAtTheClickAndEnablesTheCommandsOfASelection)
{
    ASSERT_NO_FATAL_FAILURE(Shelves());
    // The tree had the focus last: the menu still asks the list for its commands.
    TreeWidget()->setFocus();
    QApplication::processEvents();
    auto* rows = qobject_cast<QAbstractItemView*>(ListWidget());
    ASSERT_NE(rows, nullptr);
    // visualRect is in viewport coordinates, so the centre is mapped to the screen from the
    // viewport and the event is sent there too.
    const QRect cell = rows->visualRect(rows->model()->index(0, 0));
    const QPoint click = cell.center();
    Shown withItem;
    Record(withItem, {57635, 57634, 20030, 20031, 20032});
    list->SelectItemFocused(0);
    const QPoint screen = rows->viewport()->mapToGlobal(click);
    // The pointer was last seen somewhere else; the window system asks for the menu at the click.
    QCursor::setPos(rows->mapToGlobal(QPoint(2, 2)));
    QContextMenuEvent ask(QContextMenuEvent::Mouse, click, screen);
    QApplication::sendEvent(rows->viewport(), &ask);
    QApplication::processEvents();
    ASSERT_TRUE(withItem.shown);
    // The pointer was moved near the corner of the list, so a menu placed by the pointer instead
    // of the event would fail here.
    EXPECT_EQ(withItem.at.x, screen.x());
    EXPECT_EQ(withItem.at.y, screen.y());
    for (UINT id : {57635u, 57634u, 20030u, 20031u, 20032u})
        EXPECT_TRUE(withItem.enabled[id]) << id;

    // Without a selection they are grey.
    Shown none;
    Record(none, {57635, 57634, 20030, 20031, 20032});
    // Index -1 addresses all rows; state 0 under this mask clears both the selection and the focus
    // mark.
    list->GetListCtrl().SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list->ShowItemMenu(40, 40);
    ASSERT_TRUE(none.shown);
    for (UINT id : {57635u, 57634u, 20030u, 20031u, 20032u})
        EXPECT_FALSE(none.enabled[id]) << id;
}

TEST_F(LibraryEditing, ARightClickOnAFolderOpensItsMenuAtTheClick)
{
    ASSERT_NO_FATAL_FAILURE(Shelves());
    ListWidget()->setFocus();
    QApplication::processEvents();
    auto* rows = qobject_cast<QAbstractItemView*>(TreeWidget());
    ASSERT_NE(rows, nullptr);
    CRect r;
    const CTreeItemRef bolt = tree->FindItemByPath(kBolt);
    ASSERT_TRUE(tree->GetTreeCtrl().GetItemRect(bolt.m_hItem, &r, TRUE));
    // The item's rectangle is the control's; the viewport's point lies under the header, if any.
    const QPoint inTree(r.left + r.Width() / 2, r.top + r.Height() / 2);
    // GetItemRect counts from the control's corner and the mouse event from the viewport's. Under
    // a header 20 pixels high, y = 50 in the control is y = 30 in the viewport.
    const QPoint click = rows->viewport()->mapFrom(rows, inTree);
    // The pointer was last seen somewhere else.
    QCursor::setPos(rows->mapToGlobal(QPoint(2, 2)));
    Shown menu;
    Record(menu, {20090, 20091, 20092, 20094});
    QTest::mouseClick(rows->viewport(), Qt::RightButton, Qt::NoModifier, click);
    QApplication::processEvents();
    ASSERT_TRUE(menu.shown) << "the folder has its menu";
    const QPoint screen = rows->viewport()->mapToGlobal(click);
    EXPECT_EQ(menu.at.x, screen.x());
    EXPECT_EQ(menu.at.y, screen.y());
    for (UINT id : {20090u, 20091u, 20092u, 20094u})
        EXPECT_TRUE(menu.enabled[id]) << id;
    // Shelves left "Polc" chosen. The menu was for "Bolt", so its commands need that folder just
    // while the menu is open, and afterwards the old choice has to stand again.
    EXPECT_EQ(tree->GetSelectedFolder(), doc->GetFolderByPath(kPolc)) << "the selection comes back";
}

TEST_F(LibraryEditing, ALabelDraggedFromTheListOntoAFolderMovesOrWithCtrlIsCopied)
{
    ASSERT_NO_FATAL_FAILURE(Shelves());
    // Gives the middle of a folder's text in the tree's coordinates, looked up at each drop
    // because the rows move when folders are added.
    auto pointOf = [&](const CString& path) {
        CRect r;
        const CTreeItemRef item = tree->FindItemByPath(path);
        EXPECT_TRUE(tree->GetTreeCtrl().GetItemRect(item.m_hItem, &r, TRUE));
        return CPoint(r.left + r.Width() / 2, r.top + r.Height() / 2);
    };
    // The list's own drag, dropped on the tree as the desktop delivers it.
    auto drag = [&](const CString& onto, DWORD keys) {
        // Stays at none if the list never starts a drag, so the comparisons below fail in that
        // case too.
        DROPEFFECT dropped = DROPEFFECT_NONE;
        // Takes the place of the desktop's drag loop: the list's data goes straight to the tree,
        // and the effect returned tells the list how the drag ended.
        vx::SetDragDropHandler([&](COleDataSource& source, DWORD) {
            dropped = vx::DropOn(tree, source, keys, pointOf(onto));
            return dropped;
        });
        list->SelectItemFocused(0);
        // The notice that a list control sends its parent when a drag starts, built by hand for
        // row 0, the row selected just before.
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = list->GetListCtrl().GetSafeHwnd();
        nm.hdr.idFrom = CListView::kListId;
        nm.hdr.code = LVN_BEGINDRAG;
        nm.iItem = 0;
        list->SendMessage(WM_NOTIFY, CListView::kListId, reinterpret_cast<LPARAM>(&nm));
        // Removed at once, as the handler refers to locals of this call.
        vx::SetDragDropHandler({});
        QApplication::processEvents();
        return dropped;
    };
    EXPECT_EQ(drag(kBolt, MK_CONTROL), DROPEFFECT_COPY);
    EXPECT_EQ(Records(kPolc).size(), 1u);
    ASSERT_EQ(Records(kBolt).size(), 1u);
    EXPECT_EQ(Bytes(Records(kBolt)[0].second), std::string(kLabelBytes));

    const CString kDoboz = u"~UnclassifiedFolder\\Doboz";
    ASSERT_NE(doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Doboz"), nullptr);
    // The tree needs a row for the new folder before pointOf can aim at it. "Bolt" already holds
    // the copy, so the move gets an empty target of its own.
    doc->UpdateAllViews(nullptr);
    Show(kPolc);
    ASSERT_EQ(list->GetItemCount(), 1);
    // Without a modifier key the same drag moves: the source folder must end up empty and the
    // target must hold the one record.
    EXPECT_EQ(drag(kDoboz, 0), DROPEFFECT_MOVE);
    EXPECT_TRUE(Records(kPolc).empty()) << "moved out";
    ASSERT_EQ(Records(kDoboz).size(), 1u);
    EXPECT_EQ(Records(kDoboz)[0].first, u"Címke.lbx");
}

// A search made while a folder is shown shows the results and their title (the list and the
// window's title stayed the folder's); the results then follow what is done to the labels they
// show: a rename there and its undo, a rename in the label's own folder, a delete there.
TEST_F(LibraryEditing, TheSearchResultsFollowASearchARenameItsUndoAndADelete)
{
    ASSERT_NO_FATAL_FAILURE(Shelves());
    // With a second label in the folder, the two views can be told apart: the folder lists 2 rows
    // and the search just 1.
    const std::string other = dir.path() + "/Másik.lbx";
    std::ofstream(other, std::ios::binary) << kLabelBytes;
    ASSERT_TRUE(doc->AddFile(Wide(other), kPolc, CString(), CString(), CString(), CString(), 0, false, nullptr, true,
                             false, 0));
    Show(kBolt);
    Show(kPolc);
    ASSERT_EQ(list->GetItemCount(), 2);
    // A set, because the order of the records does not matter to these checks.
    auto names = [&] {
        std::set<std::u16string> out;
        for (const auto& r : Records(kPolc))
            out.insert(r.first);
        return out;
    };
    using Names = std::set<std::u16string>;
    CFindDlg find;
    find.SetDocument(doc.get());
    ASSERT_TRUE(find.Create(131, frame));
    // The search text is in lower case and has no extension, yet it has to find "Címke.lbx".
    find.SetDlgItemText(1003, u"címke");
    find.SendMessage(WM_COMMAND, IDOK);
    QApplication::processEvents();
    ASSERT_EQ(tree->GetSelectedFolder(), &doc->FindRoot());
    ASSERT_EQ(list->GetItemCount(), 1) << "the results, not the folder shown before";
    EXPECT_EQ(list->GetItemName(0), CString(u"Címke.lbx"));
    CString title;
    frame->GetWindowText(title);
    // Find returns the position of the match, so 0 means that the title begins with string 3555;
    // what follows it is left open.
    EXPECT_EQ(title.Find(vx::LoadStringOrEmpty(3555)), 0) << vx::ToUtf8(title.View());

    list->SelectItemFocused(0);
    Key(ListWidget(), Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("Ár.lbx"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(names(), (Names{u"Ár.lbx", u"Másik.lbx"}));
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemName(0), CString(u"Ár.lbx"));

    // The undo is sent as a key to the list, where the results are showing, so it must neither
    // leave them nor empty them.
    Key(ListWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(names(), (Names{u"Címke.lbx", u"Másik.lbx"}));
    ASSERT_EQ(list->GetItemCount(), 1) << "the results stay shown after the undo";
    EXPECT_EQ(list->GetItemName(0), CString(u"Címke.lbx"));
    EXPECT_EQ(tree->GetSelectedFolder(), &doc->FindRoot());

    // Renamed in its own folder, the found label shows its new name when the results are back.
    Show(kPolc);
    // The folder holds two labels in an order that is not fixed here. If row 0 is not the wanted
    // one, it has to be row 1.
    list->SelectItemFocused(list->GetItemName(0) == CString(u"Címke.lbx") ? 0 : 1);
    Key(ListWidget(), Qt::Key_F2);
    edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("Polcon.lbx"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    // Going back to the results without a new search: the row must show the name given meanwhile
    // in the folder.
    tree->GetTreeCtrl().SelectItem(tree->FindItemByPath(vx::contents::kFindName).m_hItem);
    QApplication::processEvents();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemName(0), CString(u"Polcon.lbx"));

    list->SelectItemFocused(0);
    Key(ListWidget(), Qt::Key_Delete);
    EXPECT_EQ(names(), (Names{u"Másik.lbx"}));
    EXPECT_EQ(list->GetItemCount(), 0) << "a deleted label leaves the results";
    EXPECT_EQ(tree->GetSelectedFolder(), &doc->FindRoot());
    // The dialog is a child of the frame and a local of this case, so it is destroyed before
    // TearDown closes the frame.
    find.DestroyWindow();
}

TEST_F(LibraryEditing, FileExitIsEnabledAndClosesTheWindow)
{
    ASSERT_NE(OpenFrame(), nullptr);
    CMenu* bar = frame->GetMenu();
    ASSERT_NE(bar, nullptr);
    CMenu* file = bar->GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    // The frame brings a menu's entries up to date when it is about to open. This message triggers
    // that, so the state read next is the one a user would see.
    frame->SendMessage(WM_INITMENUPOPUP, WPARAM(file->GetSafeHmenu()), 0);
    const UINT state = file->GetMenuState(ID_APP_EXIT, MF_BYCOMMAND);
    // Checked first, because the missing-entry value has the grey bits set as well and would be
    // taken for a disabled command.
    ASSERT_NE(state, UINT(-1));
    EXPECT_FALSE(state & (MF_GRAYED | MF_DISABLED));
    // The handle is kept because the frame object may not be used after the exit command.
    const HWND hwnd = frame->GetSafeHwnd();
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    QApplication::processEvents();
    EXPECT_FALSE(IsWindow(hwnd));
    // The window is already gone. Left set, the pointer would be used again by CloseFrame in
    // TearDown.
    frame = nullptr;
    app->m_pMainWnd = nullptr;
}

} // namespace
