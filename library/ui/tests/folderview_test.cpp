// The folder tree on a real library: the view modes' groups, the printer choice, lookups,
// label editing, new folders, deletion, drops and the folder drag block.
#include "treefixture.h"

#include "vx/archive/shelverview.h"
#include "vx/libtransfer/transfer.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include <QtCore/QCoreApplication>

#include <unistd.h>

#include <thread>

#include <cstring>

namespace ct = vx::contents;
using vx::test::U;

namespace {

// Settings, registry and spooler of this test program are private.
::testing::Environment* const g_settings =
    ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

CString Res(UINT id) { return vx::LoadStringOrEmpty(id); }

// The resource string is itself the format, so an expected text follows the string table and the
// tests hold no copy of its wording.
CString Fmt(UINT id, const CString& arg)
{
    CString s;
    s.Format(Res(id).GetString(), arg.GetString());
    return s;
}

// A "QuContentsFile" block: the file-drop layout with the entries.
void AddEntries(COleDataSource& source, UINT format, const std::vector<CString>& entries)
{
    // Each entry is followed by its own zero. Two entries of 3 characters give 4 + 4 units plus
    // the closing zero, 9 units or 18 bytes behind the header.
    std::u16string names;
    for (const auto& e : entries)
        names += std::u16string(e.View()) + u'\0';
    // The extra zero makes an empty name, which ends the list. Without it a reader can't tell the
    // last entry from a list that was cut off.
    names += u'\0';
    std::vector<BYTE> block(sizeof(DROPFILES) + names.size() * 2);
    // The first field is the offset of the names, directly behind the header. The last one says
    // that they are 16-bit characters; with FALSE there the same bytes would be read as 8-bit
    // names.
    DROPFILES df{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
    std::memcpy(block.data(), &df, sizeof df);
    std::memcpy(block.data() + sizeof df, names.data(), names.size() * 2);
    source.CacheData(format, block.data(), block.size());
}

} // namespace

// Adds nothing to the fixture but a suite name. Tests that need folders or records make them after
// Open, close the library and drop the document, and then call Show, so the tree is built from
// what the library kept and not from nodes still in memory. Node pointers taken before the reset
// must not be used after Show; carry paths over instead.
class FolderViewTest : public vx::test::TreeTest {};

// Switches one open view from mode 1 to mode 3 and back. The item references taken in mode 1 are
// used through to the end, so the test also fails if a refresh throws the library side away and
// builds it anew.
TEST_F(FolderViewTest, TransferViewAddsTheFilterGroupAfterUnclassifiedAndTheTransferRootWithoutRebuilding)
{
    app.mode = 1;
    ASSERT_NO_FATAL_FAILURE(Show());
    const CTreeItemRef library = view->LibraryItem();
    ASSERT_FALSE(library.IsNull());
    EXPECT_EQ(ChildTexts(library), (std::vector<std::u16string>{U(Res(3079)), U(Res(3051)), U(Res(3555))}));
    EXPECT_TRUE(library.GetNextSibling().IsNull());
    // Kept for the comparison after the refresh: a rebuilt item would have the same text but
    // another handle, and the text checks alone would not notice.
    const CTreeItemRef unclassified = view->UnclassifiedItem();

    app.mode = 3;
    // Comes before the refresh because the printer groups checked below are made from the
    // document's transfer folders.
    ASSERT_TRUE(doc->RebuildTransferFolders());
    view->RefreshTree(FALSE);
    // The order counts as well as the content: the filter group 10200 has to come second, between
    // the unclassified folder and the two fixed folders behind it.
    EXPECT_EQ(ChildTexts(library), (std::vector<std::u16string>{U(Res(3079)), U(Res(10200)), U(Res(3051)), U(Res(3555))}));
    EXPECT_EQ(view->UnclassifiedItem(), unclassified) << "the library side is kept, not rebuilt";
    EXPECT_EQ(ChildTexts(view->FilterItem()), (std::vector<std::u16string>{U(Res(10201)), U(Res(10202)), U(Res(10203))}));
    const CTreeItemRef transfer = library.GetNextSibling();
    EXPECT_EQ(transfer, view->TransferItem());
    CString pc0, pc1;
    // String 10205 is a format that takes the printer's name, so each printer group has its own
    // label while the two folders below it, 10206 and 10207, have fixed ones.
    pc0.Format(Res(10205).GetString(), u"Vellix VX-500");
    pc1.Format(Res(10205).GetString(), u"Vellix VX-700");
    EXPECT_EQ(ChildTexts(transfer), (std::vector<std::u16string>{U(pc0), U(pc1)}));
    EXPECT_EQ(ChildTexts(view->PrinterItem(0)), (std::vector<std::u16string>{U(Res(10206)), U(Res(10207))}));

    // Back to the library view: both groups go again.
    app.mode = 1;
    view->RefreshTree(FALSE);
    EXPECT_EQ(ChildTexts(library), (std::vector<std::u16string>{U(Res(3079)), U(Res(3051)), U(Res(3555))}));
    // The view has to forget its transfer item together with the tree. A handle kept here would
    // point to an item that is gone.
    EXPECT_TRUE(view->TransferItem().IsNull());
}

// The selection is put inside the group of printer 1 before printer 0 is chosen, so the refresh
// has to remove the very branch that holds the selected item.
TEST_F(FolderViewTest, OnePrinterChosenRemovesTheOthersGroupsAndMovesASelectionInThem)
{
    Open();
    // Printer set 1 is the one that loses its group below. A folder in set 0 would survive the
    // choice and leave the selection where it was.
    ASSERT_TRUE(NewFolder(&doc->PrinterSet(1).config, u"Raktár"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    view->SelectFolderByPath(CString(ct::kConfigPrefix) + u"Vellix VX-700\\Raktár");
    ASSERT_EQ(U(view->SelectedItem().GetText()), u"Raktár");

    // The choice takes effect at the next refresh, not at the assignment; the empty name further
    // down means no choice, which shows both printers.
    printers.chosenName = u"Vellix VX-500";
    view->RefreshTree(FALSE);
    EXPECT_FALSE(view->PrinterItem(0).IsNull());
    EXPECT_TRUE(view->PrinterItem(1).IsNull());
    EXPECT_EQ(ChildTexts(view->TransferItem()).size(), 1u);
    // The view's own idea of the selection and the tree control's are read separately, since one
    // could move to the unclassified folder while the other stays behind.
    EXPECT_EQ(view->SelectedItem(), view->UnclassifiedItem());
    EXPECT_EQ(Tree().GetSelectedItem(), view->UnclassifiedItem());
    // The other printer's folders are no longer found.
    EXPECT_EQ(view->FindItemByPath(CString(ct::kConfigPrefix) + u"Vellix VX-700"), view->UnclassifiedItem());

    // All printers again: the group comes back.
    printers.chosenName = CString();
    view->RefreshTree(FALSE);
    EXPECT_FALSE(view->PrinterItem(1).IsNull());
    // The user's folder has to return too, not just the printer's group: hiding a printer takes
    // away its tree items and leaves the folders in the document.
    EXPECT_EQ(U(view->FindItemByPath(CString(ct::kConfigPrefix) + u"Vellix VX-700\\Raktár").GetText()), u"Raktár");
}

// Checks the lookup by whole path parts, the fallback for paths that lead nowhere, and the two
// ways a path is shown to the user.
TEST_F(FolderViewTest, PathsFindTheirItemsAndAnUnknownPathFindsUnclassified)
{
    Open();
    ct::FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    ASSERT_TRUE(NewFolder(shop, u"Polc"));
    // Starts with the full name of its neighbour "Shop", so a lookup that compares just the
    // beginning of a part could stop at the wrong one of the two.
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Shopping"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    // "Sho" is the start of two existing names and still has to miss. "Shop\Nincs" has a good
    // parent and a bad last part; the result is the unclassified folder, not the deepest part that
    // matched.
    const struct {
        const char16_t* path;
        const char16_t* text; // null: "~UnclassifiedFolder"
    } cases[] = {
        {u"~UnclassifiedFolder\\Shop", u"Shop"},
        {u"~UnclassifiedFolder\\Shopping", u"Shopping"},
        {u"~UnclassifiedFolder\\Shop\\Polc", u"Polc"},
        {u"~UnclassifiedFolder\\Sho", nullptr},
        {u"~UnclassifiedFolder\\Shop\\Nincs", nullptr},
        {u"Nincs ilyen\\mappa", nullptr},
        {u"~DeletedContents", u"Törölt elemek"},
        {u"~FindFolder", u"Keresés eredménye"},
    };
    for (const auto& c : cases) {
        // The lookup gives an item for an unknown path too, so callers can't use a null result to
        // learn that a folder is missing.
        const CTreeItemRef item = view->FindItemByPath(c.path);
        if (c.text)
            EXPECT_EQ(U(item.GetText()), c.text) << vx::ToUtf8(c.path);
        else
            EXPECT_EQ(item, view->UnclassifiedItem()) << vx::ToUtf8(c.path);
    }
    // Selecting by path moves the caret; the display path leaves the library root out.
    view->SelectFolderByPath(u"~UnclassifiedFolder\\Shop\\Polc");
    EXPECT_EQ(U(Tree().GetSelectedItem().GetText()), u"Polc");
    // The folder node is checked beside the tree text, because commands work on the node while the
    // user sees the item.
    EXPECT_EQ(U(view->GetSelectedFolder()->name), u"Polc");
    // The stored root name is replaced by string 3079 and the rest is kept as it is:
    // "~UnclassifiedFolder\Shop\Polc" becomes that string followed by "\Shop\Polc".
    EXPECT_EQ(U(GetFolderDisplayPath(u"~UnclassifiedFolder\\Shop\\Polc")), U(Res(3079)) + u"\\Shop\\Polc");
    // On the printer side one stored part becomes two shown ones: the prefix with "Vellix VX-500"
    // turns into the 10205 label of the printer, a backslash and the 10206 label, and then "\a"
    // follows.
    EXPECT_EQ(U(GetFolderDisplayPath(CString(ct::kConfigPrefix) + u"Vellix VX-500\\a")),
              U(Fmt(10205, u"Vellix VX-500")) + u"\\" + U(Res(10206)) + u"\\a");
}

// Entries are counted after repeated updates, after a printer choice, after a call from another
// thread and after a rebuild from the manager's list.
TEST_F(FolderViewTest, TransferPrintersAreOneEntryEachAndARebuildReplacesThem)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    std::vector<vx::xfer::TransferPrinterEntry> list(2);
    list[0].name = u"VX-500 queue";
    list[0].driver = u"Vellix VX-500";
    list[0].port = u"socket://192.0.2.10:9100";
    list[1].name = u"VX-700 queue";
    list[1].driver = u"Vellix VX-700";
    list[1].port = u"usb://Vellix/VX-700";
    // The entries share this one node, which is how the loop below tells them from the printer
    // groups that are also children of the transfer item.
    ct::FolderNode* node = &doc->PrinterContentsRoot();
    // The second round passes the same list again. Entries that were added instead of replaced
    // would make 4 of them, not 2.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(view->UpdateTransferPrinters(node, list));
        EXPECT_EQ(view->GetPrinterEntryCount(), 2);
        std::vector<CTreeItemRef> entries;
        for (CTreeItemRef c = view->TransferItem().GetChild(); !c.IsNull(); c = c.GetNextSibling())
            if (view->NodeOf(c) == node)
                entries.push_back(c);
        ASSERT_EQ(entries.size(), 2u) << "round " << round;
        int image = -1, selected = -1;
        Tree().GetItemImage(entries[0].m_hItem, image, selected);
        // The icon depends on the port: the socket address of the first printer gives 5, the USB
        // address of the second gives 8.
        EXPECT_EQ(image, 5) << "a standard TCP/IP port";
        Tree().GetItemImage(entries[1].m_hItem, image, selected);
        EXPECT_EQ(image, 8);
        EXPECT_EQ(U(entries[1].GetText()), u"VX-700 queue");
    }
    // One printer chosen: only its entry.
    printers.chosenName = u"Vellix VX-700";
    ASSERT_TRUE(view->UpdateTransferPrinters(node, list));
    EXPECT_EQ(view->GetPrinterEntryCount(), 1);
    // From another thread the tree is not touched there: the view's own thread rebuilds from
    // the transfer manager's list (none here) when it gets to the message.
    printers.chosenName = CString();
    // The join makes sure that the call is over before the count is read. The count is still 1
    // then, which shows that the other thread left the tree alone and the work is waiting for this
    // thread.
    std::thread([&] { view->UpdateTransferPrinters(node, {}); }).join();
    EXPECT_EQ(view->GetPrinterEntryCount(), 1);
    // Runs the waiting message. The loop stops as soon as the count is 0, and its limit of 20
    // rounds turns a lost message into a failed check instead of a hang.
    for (int i = 0; i < 20 && view->GetPrinterEntryCount() != 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view->GetPrinterEntryCount(), 0);
    // Fills the tree once more, as the count is already 0 here and the rebuild below would
    // otherwise have nothing to remove.
    ASSERT_TRUE(view->UpdateTransferPrinters(node, list));
    view->RebuildTransferPrinters();
    EXPECT_EQ(view->GetPrinterEntryCount(), 0);
}

// Goes through fixed folders and user folders on both sides of the tree; the fixed ones must not
// open an edit field.
TEST_F(FolderViewTest, F2StartsAnEditOnlyWhereARenameIsAllowed)
{
    Open();
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Bolt"));
    ASSERT_TRUE(NewFolder(&doc->PrinterSet(0).config, u"Sablonok"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    const CString config = CString(ct::kConfigPrefix) + u"Vellix VX-500";
    const struct {
        CString path;
        bool edits;
    } cases[] = {
        {ct::kUnclassifiedName, false},
        {config, false},
        {ct::kDeletedName, false},
        {ct::kFindName, false},
        {u"~UnclassifiedFolder\\Bolt", true},
        {config + u"\\Sablonok", true},
    };
    for (const auto& c : cases) {
        const CTreeItemRef item = view->FindItemByPath(c.path);
        Tree().SelectItem(item.m_hItem);
        // The key is sent to the view, not to the tree control, so it is the view's own key
        // handling that decides whether an edit starts.
        view->SendMessage(WM_KEYDOWN, 0x71);
        EXPECT_EQ(Tree().GetEditControl() != nullptr, c.edits) << vx::ToUtf8(c.path.View());
        EXPECT_EQ(view->IsEditingLabel(), c.edits);
        // TRUE cancels the edit. The names stay as they were, so the paths of the following cases
        // still find their items, and no edit is left open for the next round.
        Tree().EndEditLabelNow(TRUE);
        EXPECT_FALSE(view->IsEditingLabel());
    }
}

TEST_F(FolderViewTest, RenamesToReservedOrInvalidNamesAreRefusedWith3014)
{
    Open();
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Bolt"));
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Raktár"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    // In order: the shown name of a fixed folder, the stored name of another, two names with
    // characters that are refused, the name of the neighbour "Raktár" in capitals, and blanks
    // alone. The fifth one needs a comparison that ignores case for accented letters too.
    const CString refusals[] = {Res(3079), u"~DeletedContents", u"a_b", u"50%", u"RAKTÁR", u"   "};
    for (const CString& name : refusals) {
        // Starts an empty record for this name. The check for exactly one box depends on it, since
        // boxes of earlier rounds would otherwise be counted as well.
        vx::test::ScriptBoxes({});
        const CTreeItemRef item = view->FindItemByPath(u"~UnclassifiedFolder\\Bolt");
        ASSERT_FALSE(item.IsNull());
        CEdit* edit = Tree().EditLabel(item.m_hItem);
        ASSERT_TRUE(edit);
        edit->SetWindowText(name);
        // FALSE takes the typed text, as Enter would. With TRUE the edit would be dropped, the
        // name would stay "Bolt" and no refusal would be tested.
        Tree().EndEditLabelNow(FALSE);
        EXPECT_EQ(U(item.GetText()), u"Bolt") << vx::ToUtf8(name.View());
        // The item's text and the node's name are stored apart. A refusal that restored just one
        // of them would leave the tree and the library with different names.
        EXPECT_EQ(U(view->NodeOf(item)->name), u"Bolt");
        const auto record = vx::MessageBoxRecord();
        ASSERT_EQ(record.size(), 1u) << vx::ToUtf8(name.View());
        EXPECT_EQ(U(record[0].text), U(Res(3014)));
    }
    // A good name is taken by the item and the node.
    vx::test::ScriptBoxes({});
    const CTreeItemRef item = view->FindItemByPath(u"~UnclassifiedFolder\\Bolt");
    Tree().EditLabel(item.m_hItem)->SetWindowText(u"Üzlet");
    Tree().EndEditLabelNow(FALSE);
    EXPECT_EQ(U(item.GetText()), u"Üzlet");
    EXPECT_EQ(U(view->NodeOf(item)->name), u"Üzlet");
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
}

// Follows one folder from its creation through the deleted folder to its final removal, checking
// the document and the tree after the steps that change them.
TEST_F(FolderViewTest, NewFoldersAreNumberedAndDeleteMovesToDeletedThenAsks)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    Tree().SelectItem(view->UnclassifiedItem().m_hItem);
    view->NewFolder(false);
    EXPECT_TRUE(view->IsEditingLabel()) << "a new folder starts its label edit";
    // Cancelling the label edit drops the typing, not the folder: it stays with its default name,
    // string 3090.
    Tree().EndEditLabelNow(TRUE);
    // Selected again so that the second folder is asked for under the same parent. There it meets
    // the first one's name and becomes "(2)".
    Tree().SelectItem(view->UnclassifiedItem().m_hItem);
    view->NewFolder(false);
    Tree().EndEditLabelNow(TRUE);
    const CString first = Res(3090);
    EXPECT_EQ(ChildTexts(view->UnclassifiedItem()), (std::vector<std::u16string>{U(first), U(first) + u"(2)"}));

    // Delete below "~UnclassifiedFolder": moved without a question.
    vx::test::ScriptBoxes({});
    view->SelectFolderByPath(CString(ct::kUnclassifiedName) + u"\\" + first);
    view->SendMessage(WM_KEYDOWN, VK_DELETE);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    // The folder must be in the document's deleted root and also below the tree's deleted item, so
    // both are read.
    ASSERT_EQ(doc->DeletedRoot().children.size(), 1u);
    EXPECT_EQ(U(doc->DeletedRoot().children[0]->name), U(first));
    EXPECT_EQ(ChildTexts(view->DeletedItem()), (std::vector<std::u16string>{U(first)}));
    EXPECT_EQ(ChildTexts(view->UnclassifiedItem()), (std::vector<std::u16string>{U(first) + u"(2)"}));

    // Delete inside "~DeletedContents": asked with 3068; Cancel keeps it, OK removes it.
    view->SelectFolderByPath(CString(ct::kDeletedName) + u"\\" + first);
    // The scripted answer is given to the question that the key brings up; the record then shows
    // which text was asked.
    vx::test::ScriptBoxes({IDCANCEL});
    view->SendMessage(WM_KEYDOWN, VK_DELETE);
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(U(vx::MessageBoxRecord()[0].text), U(Fmt(3068, first)));
    EXPECT_EQ(doc->DeletedRoot().children.size(), 1u);
    // Cancel has left the folder selected, so the same key works on it a second time without
    // another selection.
    vx::test::ScriptBoxes({IDOK});
    view->SendMessage(WM_KEYDOWN, VK_DELETE);
    EXPECT_TRUE(doc->DeletedRoot().children.empty());
    EXPECT_TRUE(ChildTexts(view->DeletedItem()).empty());
}

// A drop is tried twice with the same two files, first with one of them unsuitable for the printer
// and then with both accepted.
TEST_F(FolderViewTest, FilesDraggedIntoASettingsFolderCopyUnlessOneFailsTheTemplateCheck)
{
    Open();
    const CString a = File("a.lbx"), b = File("b.lbx");
    doc->ImportFileRecord(a, ct::kUnclassifiedName);
    doc->ImportFileRecord(b, ct::kUnclassifiedName);
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    view->SelectFolderByPath(ct::kUnclassifiedName);
    const CTreeItemRef settings = view->PrinterSettingsItem(0);
    ASSERT_FALSE(settings.IsNull());
    // An entry has two halves around a bar: the record's place in the tree, with its file name,
    // and the file on disk. The first half tells the target where the files come from.
    const std::vector<CString> entries = {CString(ct::kUnclassifiedName) + u"\\a.lbx|" + a,
                                          CString(ct::kUnclassifiedName) + u"\\b.lbx|" + b};
    {
        // One bad file out of two is enough to refuse the drop as a whole; "a.lbx" alone is not
        // copied.
        converter2.unsuitable = {b};
        COleDataSource source;
        AddEntries(source, doc->GetFileClipFormat(), entries);
        EXPECT_EQ(vx::DropOn(view, source, 0, PointOf(settings)), DROPEFFECT_NONE);
    }
    converter2.unsuitable.clear();
    COleDataSource source;
    AddEntries(source, doc->GetFileClipFormat(), entries);
    EXPECT_EQ(vx::DropOn(view, source, 0, PointOf(settings)), DROPEFFECT_COPY) << "copied even without Ctrl";
    const CString config = CString(ct::kConfigPrefix) + u"Vellix VX-500";
    // Both files are now in the settings folder, while the next check finds both still in the
    // library, which is what separates a copy from a move.
    EXPECT_EQ(Names(config).size(), 2u);
    EXPECT_EQ(Names(ct::kUnclassifiedName).size(), 2u) << "the library keeps its records";
}

// Two rules about the drop effect: a backup file may go to another folder of its own printer but
// not to another printer, and Ctrl does not turn a move out of the deleted folder into a copy.
TEST_F(FolderViewTest, BackupFilesStayWithTheirPrinterAndCtrlOutOfDeletedMoves)
{
    Open();
    ct::FolderNode* backup0 = NewFolder(&doc->PrinterSet(0).backup, u"hetfo");
    ct::FolderNode* backup1 = NewFolder(&doc->PrinterSet(1).backup, u"kedd");
    ct::FolderNode* other0 = NewFolder(&doc->PrinterSet(0).backup, u"szerda");
    ct::FolderNode* shelf = NewFolder(&doc->UnclassifiedRoot(), u"Polc");
    ASSERT_TRUE(backup0 && backup1 && other0 && shelf);
    const CString tq3 = File("c.tq3");
    const CString lbx = File("d.lbx");
    doc->ImportFileRecord(tq3, doc->GetFolderPath(backup0));
    doc->ImportFileRecord(lbx, ct::kDeletedName);
    // Taken as text now, because the node it comes from belongs to the document that is reset
    // below.
    const CString backupPath = doc->GetFolderPath(backup0);
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());

    // The source folder is selected before the drop, as it would be when the files are dragged out
    // of its list.
    view->SelectFolderByPath(backupPath);
    const std::vector<CString> fromBackup = {backupPath + u"\\c.tq3|" + tq3};
    {
        COleDataSource source;
        AddEntries(source, doc->GetFileClipFormat(), fromBackup);
        const CTreeItemRef otherPrinter = view->FindItemByPath(doc->GetFolderPath(&doc->PrinterSet(1).backup) + u"\\kedd");
        EXPECT_EQ(vx::DropOn(view, source, 0, PointOf(otherPrinter)), DROPEFFECT_NONE) << "another printer's backup";
    }
    {
        COleDataSource source;
        AddEntries(source, doc->GetFileClipFormat(), fromBackup);
        const CTreeItemRef samePrinter = view->FindItemByPath(doc->GetFolderPath(&doc->PrinterSet(0).backup) + u"\\szerda");
        EXPECT_EQ(vx::DropOn(view, source, 0, PointOf(samePrinter)), DROPEFFECT_MOVE);
    }

    view->SelectFolderByPath(ct::kDeletedName);
    COleDataSource source;
    AddEntries(source, doc->GetFileClipFormat(), {CString(ct::kDeletedName) + u"\\d.lbx|" + lbx});
    // Ctrl usually asks for a copy. Here the result still has to be a move, so the record leaves
    // the deleted folder and appears in "Polc".
    EXPECT_EQ(vx::DropOn(view, source, MK_CONTROL, PointOf(view->FindItemByPath(u"~UnclassifiedFolder\\Polc"))),
              DROPEFFECT_MOVE);
    EXPECT_TRUE(Names(ct::kDeletedName).empty());
    EXPECT_EQ(Names(u"~UnclassifiedFolder\\Polc"), (std::vector<std::u16string>{u"d.lbx"}));
}

// Takes a valid block and spoils one part of it at a time. The later half drops a foreign and an
// own block on the tree, to show that the view uses the same test as the reader.
TEST_F(FolderViewTest, FolderBlocksCarryAPathAndAreRefusedFromAnotherProcess)
{
    const std::vector<BYTE> block = MakeFolderDragBlock(u"~UnclassifiedFolder\\Bolt");
    CString path;
    ASSERT_TRUE(ReadFolderDragBlock(block.data(), block.size(), path));
    EXPECT_EQ(U(path), u"~UnclassifiedFolder\\Bolt");
    std::vector<BYTE> foreign = block;
    // A block starts with 4 bytes that hold the process id. One more than our own is enough to
    // differ, whether or not such a process exists.
    const DWORD otherPid = DWORD(::getpid()) + 1;
    std::memcpy(foreign.data(), &otherPid, 4);
    EXPECT_FALSE(ReadFolderDragBlock(foreign.data(), foreign.size(), path));
    // A length past the block, a missing terminator, a short block.
    std::vector<BYTE> lying = block;
    // The length is in the second 4 bytes. The path has 24 characters, so 500 points far behind
    // the end, and a reader that trusted it would run out of the block.
    const DWORD longer = 500;
    std::memcpy(lying.data() + 4, &longer, 4);
    EXPECT_FALSE(ReadFolderDragBlock(lying.data(), lying.size(), path));
    std::vector<BYTE> open = block;
    // The last two bytes are the closing zero of the 16-bit text. Changing the first of them
    // leaves the text without an end.
    open[open.size() - 2] = 'x';
    EXPECT_FALSE(ReadFolderDragBlock(open.data(), open.size(), path));
    // 6 bytes hold the process id but just half of the length, so the size has to be checked
    // before the fields are read.
    EXPECT_FALSE(ReadFolderDragBlock(block.data(), 6, path));

    // Dropped on the tree: the foreign block moves nothing, this process's block moves.
    Open();
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Bolt"));
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Polc"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    view->SelectFolderByPath(u"~UnclassifiedFolder\\Bolt");
    const CPoint shelf = PointOf(view->FindItemByPath(u"~UnclassifiedFolder\\Polc"));
    {
        COleDataSource source;
        source.CacheData(doc->GetFolderClipFormat(), foreign.data(), foreign.size());
        EXPECT_EQ(vx::DropOn(view, source, 0, shelf), DROPEFFECT_NONE);
        // Both folders are still side by side; a move would have left one child here.
        EXPECT_EQ(doc->UnclassifiedRoot().children.size(), 2u);
    }
    COleDataSource source;
    // The block was made before the library was opened. That is fine, since it carries a path and
    // no node, and the path is looked up at the drop.
    source.CacheData(doc->GetFolderClipFormat(), block.data(), block.size());
    EXPECT_EQ(vx::DropOn(view, source, 0, shelf), DROPEFFECT_MOVE);
    EXPECT_EQ(U(view->FindItemByPath(u"~UnclassifiedFolder\\Polc\\Bolt").GetText()), u"Bolt");
}

// For each kind of folder the menu is opened away from the selection, except for "Bolt" itself,
// which is both selected and target.
TEST_F(FolderViewTest, TheContextMenuSelectsItsFolderWhileOpenAndKeepsTheCommandsOfItsKind)
{
    Open();
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Bolt"));
    ASSERT_TRUE(NewFolder(&doc->PrinterSet(0).config, u"Sablonok"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    const CString config = CString(ct::kConfigPrefix) + u"Vellix VX-500";
    // The commands are listed in menu order and compared as a sequence, so moving an entry in the
    // menu breaks a case as surely as adding one.
    const struct {
        CString path;
        std::vector<UINT> commands;
    } cases[] = {
        {ct::kUnclassifiedName, {20090, 20094}},
        {u"~UnclassifiedFolder\\Bolt", {20090, 20091, 20092, 20094}},
        {ct::kDeletedName, {20093, 20094}},
        {ct::kFindName, {20094}},
        {config, {20090, 20095, 20094}},
        {config + u"\\Sablonok", {20091, 20092, 20095, 20094}},
        {CString(ct::kBackupPrefix) + u"Vellix VX-500", {20094}},
    };
    for (const auto& c : cases) {
        view->SelectFolderByPath(u"~UnclassifiedFolder\\Bolt");
        const CTreeItemRef before = view->SelectedItem();
        const CTreeItemRef target = view->FindItemByPath(c.path);
        std::vector<UINT> shown;
        CTreeItemRef selectedWhileOpen;
        // Takes the place of the popup: it notes what the menu holds and which item is selected at
        // that moment. Returning 0 means that no command was chosen.
        vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) -> UINT {
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                if (GetMenuItemID(menu, i) != 0 && GetMenuItemID(menu, i) != UINT(-1))
                    shown.push_back(GetMenuItemID(menu, i));
            selectedWhileOpen = Tree().GetSelectedItem();
            return 0;
        });
        CPoint at = PointOf(target);
        // PointOf gives a place inside the tree, while the menu is asked for at a screen position.
        Tree().ClientToScreen(&at);
        view->ShowContextMenu(at);
        // The handler refers to variables of this round, so it has to be removed before they go
        // out of scope.
        vx::SetPopupMenuHandler(nullptr);
        EXPECT_EQ(shown, c.commands) << vx::ToUtf8(c.path.View());
        EXPECT_EQ(selectedWhileOpen, target);
        // The context item outlasts the menu, although the selection has already gone back: a
        // command chosen from the menu still needs to know its folder.
        EXPECT_EQ(view->ContextItem(), target);
        EXPECT_EQ(Tree().GetSelectedItem(), before) << "the selection comes back";
    }
}

// Needs no library or view, as the reader works on plain bytes. Blocks with a missing end, a wrong
// offset or an overlong name must give no entries at all.
TEST(FolderViewEntries, AnEntryBlockWithoutItsEndOrWithALongNameGivesNothing)
{
    // Builds a block whose header and names can disagree with what a reader expects; the names go
    // in exactly as given, with no zero added.
    auto block = [](const std::u16string& names, DWORD offset = sizeof(DROPFILES), BOOL wide = TRUE) {
        std::vector<BYTE> b(offset + names.size() * 2, 0);
        DROPFILES df{offset, {0, 0}, FALSE, wide};
        std::memcpy(b.data(), &df, sizeof df);
        std::memcpy(b.data() + offset, names.data(), names.size() * 2);
        return b;
    };
    std::vector<CString> entries;
    // The length is given because the text contains zeros and would otherwise end at the first
    // one. Each entry has 14 characters: 15 with its zero, 29 for both entries, and 31 with the
    // last two zeros.
    const auto good = block(std::u16string(u"a\\x.lbx|/x.lbx\0b\\y.csv|/y.csv\0\0", 31));
    ASSERT_TRUE(ParseFileEntryBlock(good.data(), good.size(), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(U(entries[1]), u"b\\y.csv|/y.csv");
    const std::vector<std::vector<BYTE>> bad = {
        block(std::u16string(u"a\\x.lbx|/x.lbx\0b\\y.csv", 22)), // the last name has no zero
        block(std::u16string(u"a\\x.lbx|/x.lbx\0", 15)),         // the list has no end
        block(std::u16string(1025, u'n') + std::u16string(u"\0\0", 2)),
    };
    std::vector<std::vector<BYTE>> all = bad;
    // Names said to start past the block.
    all.push_back(good);
    // Overwrites the offset field at the start of the header. The names take just 62 bytes, so
    // 4000 lies behind the end of the block.
    const DWORD past = 4000;
    std::memcpy(all.back().data(), &past, 4);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(ParseFileEntryBlock(all[i].data(), all[i].size(), entries)) << i;
        // The entries still hold the two names of the good block when the first bad one is read,
        // so a failed read has to empty the list and not merely leave it unchanged.
        EXPECT_TRUE(entries.empty()) << i;
    }
    // 1024 characters are still a name.
    const auto longest = block(std::u16string(1024, u'n') + std::u16string(u"\0\0", 2));
    EXPECT_TRUE(ParseFileEntryBlock(longest.data(), longest.size(), entries));
    // The list's own cut, copy and drag give 8-bit names: the tree reads them as well.
    HANDLE own = MakeEntryBlock(u"~UnclassifiedFolder\\Polc\\Címke.lbx|/x/Címke.lbx\n");
    ASSERT_NE(own, nullptr);
    const auto* p = static_cast<const BYTE*>(GlobalLock(own));
    // The bytes are copied so that the memory can be unlocked and freed before the parsing. The
    // accented letter in the name checks that the 8-bit text is converted back correctly.
    const std::vector<BYTE> ansi(p, p + GlobalSize(own));
    GlobalUnlock(own);
    GlobalFree(own);
    ASSERT_TRUE(ParseFileEntryBlock(ansi.data(), ansi.size(), entries));
    EXPECT_EQ(entries, std::vector<CString>{u"~UnclassifiedFolder\\Polc\\Címke.lbx|/x/Címke.lbx"});
}

// Starts a drag through the tree's own notification and finishes it with a drop on the same view,
// so the source and the target side are tested together.
TEST_F(FolderViewTest, AFolderDraggedOutOfTheTreeCarriesItsPathAndMovesOnce)
{
    Open();
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Bolt"));
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Polc"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    const CTreeItemRef dragged = view->FindItemByPath(u"~UnclassifiedFolder\\Bolt");
    const CPoint shelf = PointOf(view->FindItemByPath(u"~UnclassifiedFolder\\Polc"));
    CString carried;
    DWORD allowed = 0;
    // Runs in place of the mouse loop: it notes the allowed effects, reads the path from the
    // folder format and drops the source on "Polc". Its return value is what the drag's starter
    // gets as the result.
    vx::SetDragDropHandler([&](COleDataSource& source, DWORD effects) -> DROPEFFECT {
        allowed = effects;
        for (const auto& [format, block] : source.Formats())
            if (format == doc->GetFolderClipFormat()) {
                const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
                // The result is not needed here: if the block can't be read, the carried path
                // stays empty and the check after the drag fails.
                ReadFolderDragBlock(bytes, GlobalSize(block), carried);
                GlobalUnlock(block);
            }
        return vx::DropOn(view, source, 0, shelf);
    });
    NMTREEVIEW nm{};
    nm.hdr.hwndFrom = Tree().GetSafeHwnd();
    nm.hdr.idFrom = AFX_IDW_PANE_FIRST;
    nm.hdr.code = TVN_BEGINDRAG;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
    nm.itemNew.hItem = dragged.m_hItem;
    // The item's data goes along with its handle, as in a real notification; for the fixed folder
    // further down it is the address of the folder's node.
    nm.itemNew.lParam = LPARAM(Tree().GetItemData(dragged.m_hItem));
    view->SendMessage(WM_NOTIFY, AFX_IDW_PANE_FIRST, LPARAM(&nm));
    vx::SetDragDropHandler(nullptr);
    EXPECT_EQ(U(carried), u"~UnclassifiedFolder\\Bolt");
    EXPECT_EQ(allowed, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
    // The view is both source and target of the move. If both sides acted on it, the folder could
    // be moved or removed twice, so its old place, its new place and its path in the document are
    // checked.
    EXPECT_EQ(ChildTexts(view->UnclassifiedItem()), (std::vector<std::u16string>{u"Polc"}));
    EXPECT_EQ(ChildTexts(view->FindItemByPath(u"~UnclassifiedFolder\\Polc")), (std::vector<std::u16string>{u"Bolt"}));
    EXPECT_EQ(U(doc->GetFolderPath(doc->UnclassifiedRoot().children[0]->children[0])), u"~UnclassifiedFolder\\Polc\\Bolt");

    // The fixed folders are not dragged.
    bool started = false;
    vx::SetDragDropHandler([&](COleDataSource&, DWORD) -> DROPEFFECT {
        started = true;
        return DROPEFFECT_NONE;
    });
    // The same notification is used again with a fixed folder. The handler must not be reached at
    // all, which is a stronger check than a drag that ends with no effect.
    nm.itemNew.hItem = view->UnclassifiedItem().m_hItem;
    nm.itemNew.lParam = LPARAM(&doc->UnclassifiedRoot());
    view->SendMessage(WM_NOTIFY, AFX_IDW_PANE_FIRST, LPARAM(&nm));
    vx::SetDragDropHandler(nullptr);
    EXPECT_FALSE(started);
}

namespace {

// Records the state that an update handler sets. It starts at -1, which is neither TRUE nor FALSE,
// so a handler that sets nothing is not taken for one that enabled the command.
struct EnableProbe : CCmdUI {
    BOOL enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
};

} // namespace

// The clipboard content is set once per group and the target folder is changed under it, so each
// answer depends on the pair of source and target.
TEST_F(FolderViewTest, PasteIsOfferedOnlyWhereEveryLibraryFileMayGo)
{
    Open();
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Bolt"));
    ASSERT_TRUE(NewFolder(&doc->PrinterSet(0).config, u"Sablonok"));
    ASSERT_TRUE(NewFolder(&doc->PrinterSet(0).backup, u"hetfo"));
    const CString lbx = File("e.lbx");
    const CString tq3 = File("f.tq3");
    doc->ImportFileRecord(lbx, ct::kUnclassifiedName);
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    const CString config = CString(ct::kConfigPrefix) + u"Vellix VX-500";
    const CString backup = CString(ct::kBackupPrefix) + u"Vellix VX-500";
    auto offer = [&](const std::vector<CString>& entries) {
        COleDataSource source;
        AddEntries(source, doc->GetFileClipFormat(), entries);
        ASSERT_TRUE(source.SetClipboard());
    };
    auto enabledAt = [&](const CString& path) {
        // The selected folder is the paste target, so it has to be set before the command state is
        // asked for.
        view->SelectFolderByPath(path);
        EnableProbe probe;
        probe.m_nID = 57637;
        view->OnUpdatePaste(&probe);
        return probe.enabled == TRUE;
    };
    offer({CString(ct::kUnclassifiedName) + u"\\e.lbx|" + lbx});
    EXPECT_FALSE(enabledAt(ct::kUnclassifiedName)) << "the files' own folder";
    EXPECT_TRUE(enabledAt(u"~UnclassifiedFolder\\Bolt"));
    EXPECT_TRUE(enabledAt(config + u"\\Sablonok"));
    EXPECT_FALSE(enabledAt(ct::kDeletedName));
    EXPECT_FALSE(enabledAt(backup)) << "a backup folder itself";
    EXPECT_FALSE(enabledAt(backup + u"\\hetfo")) << "only transfer files of the same printer";
    // This file was not imported as a record. The entry's first half alone says that it comes from
    // the settings folder, and the refusals below follow from that.
    offer({config + u"\\f.tq3|" + tq3});
    EXPECT_FALSE(enabledAt(u"~UnclassifiedFolder\\Bolt")) << "from the transfer side to the library side";
    EXPECT_FALSE(enabledAt(backup + u"\\hetfo")) << "from settings into a backup folder";
}

// Undo has to lead the user back to the folder it changed. Before each undo another folder is
// selected, so a selection that simply stayed where it was can't pass.
TEST_F(FolderViewTest, UndoOfAFolderRenameOrMoveSelectsThatFolder)
{
    Open();
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Bolt"));
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Raktár"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    const CTreeItemRef unclassified = view->FindItemByPath(u"~UnclassifiedFolder");
    // Goes from the selected item to its node and asks the document for the path, so the result is
    // where the folder is now and not the text the tree shows.
    auto selectedPath = [&] { return U(doc->GetFolderPath(view->NodeOf(Tree().GetSelectedItem()))); };

    // A rename through the tree, another folder chosen, then the undo.
    vx::test::ScriptBoxes({});
    const CTreeItemRef bolt = view->FindItemByPath(u"~UnclassifiedFolder\\Bolt");
    ASSERT_FALSE(bolt.IsNull());
    Tree().EditLabel(bolt.m_hItem)->SetWindowText(u"Üzlet");
    Tree().EndEditLabelNow(FALSE);
    // One rename must be one undo step; otherwise the single Undo below would not bring the old
    // name back.
    ASSERT_EQ(doc->GetUndoManager().GetCount(), 1);
    Tree().SelectItem(unclassified.m_hItem);
    doc->Undo();
    EXPECT_EQ(selectedPath(), u"~UnclassifiedFolder\\Bolt");

    // A move under another folder, taken back: the folder is selected where it is again.
    vx::contents::FolderNode* node = doc->GetFolderByPath(u"~UnclassifiedFolder\\Bolt");
    vx::contents::FolderNode* store = doc->GetFolderByPath(u"~UnclassifiedFolder\\Raktár");
    ASSERT_TRUE(node && store);
    ASSERT_TRUE(doc->MoveFolder(node, store, 1));
    // The move was made on the document directly, so the view has to be told before its tree is
    // used again.
    doc->UpdateAllViews(nullptr, 0, nullptr);
    Tree().SelectItem(view->FindItemByPath(u"~UnclassifiedFolder\\Raktár").m_hItem);
    doc->Undo();
    EXPECT_EQ(selectedPath(), u"~UnclassifiedFolder\\Bolt");
    // The record was emptied before the rename, so this covers both undo steps: neither of them
    // may show a message.
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
}
