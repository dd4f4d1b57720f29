// The file list over a real library document in a temporary folder, driven by the list's
// notifications and the view's commands, checked by its items, records and message boxes.
#include "listfixture.h"

#include "vx/archive/shelverview.h"
#include "vx/base/profile.h"
#include "vx/contents/shelverdoc.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/dropblock.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using vx::contents::FolderNode;

// Registered during static initialisation, because googletest must know its environments before
// RUN_ALL_TESTS starts. The framework takes ownership and deletes the environment itself, so
// nothing here may free it; the pointer exists just to make the call run.
static ::testing::Environment* const g_listSettings =
    ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// Base of the view tests. A test builds library folders with NewFolder and Add, fills the list
// with Show, drives it with Select, Notify or a command, and then compares Names, the records and
// the recorded message boxes. The view is null until the first Show, so the helpers that go
// through it must come after that call.
class ShelverViewTest : public vx::test::ListDocTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first; Open then provides the document that NewFolder, Add and
        // Show work on.
        ListDocTest::SetUp();
        Open();
    }
    void TearDown() override
    {
        // Both handlers may hold references to locals of the test body, such as the maps of the
        // menu test or the Seen struct of the drag test. Those are gone by now, so the handlers
        // are dropped before the base class takes the windows down.
        vx::SetPopupMenuHandler({});
        vx::SetDragDropHandler({});
        ListDocTest::TearDown();
    }
    // The view on the folder, made and first updated as the frame does, or refilled.
    CShelverView& Show(FolderNode* folder)
    {
        // The first call makes the view. Later calls point the same view at another folder and
        // refill it, so state such as the sort order or the view style carries over from one Show
        // to the next within a test.
        if (!view)
            return MakeView(folder);
        view->SetSelectedFolderOverride(folder);
        view->RefreshItems(-1, false, true);
        return *view;
    }
    CListCtrl& List() { return view->GetListCtrl(); }
    int Count() { return List().GetItemCount(); }
    std::vector<std::u16string> Names()
    {
        // Names come in display order, from item 0 down. Tests that do not care about the order
        // sort the result or compare a single name.
        std::vector<std::u16string> out;
        for (int i = 0; i < Count(); ++i)
            out.emplace_back(view->GetItemName(i).View());
        return out;
    }
    FolderNode* Folder(const CString& path) { return doc->GetFolderByPath(path); }
    FolderNode* NewFolder(FolderNode* parent, const CString& name)
    {
        FolderNode* node = doc->NewFolderNode(parent, name);
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded and the null pointer still reaches the caller.
        EXPECT_NE(node, nullptr);
        return node;
    }
    void Add(const CString& file, const CString& folder, const CString& name = CString())
    {
        // The assertion leaves this helper alone, not the test that called it; a failed Add is
        // therefore reported with the file's path while the test runs on.
        ASSERT_TRUE(doc->AddFile(file, folder, name, CString(), CString(), CString(), 0, false, nullptr, true, false, 0))
            << vx::ToUtf8(file.View());
    }
    LRESULT Notify(UINT code, NMHDR& hdr)
    {
        // Fills the header as the list control would and sends it to the view as its parent. The
        // header must be the one inside the full notification struct, since the handler casts the
        // address back to NMLISTVIEW or NMLVDISPINFO and reads beyond the header. The send is
        // synchronous, so the view's answer is the return value.
        hdr.hwndFrom = List().GetSafeHwnd();
        hdr.idFrom = CListView::kListId;
        hdr.code = code;
        return view->SendMessage(WM_NOTIFY, CListView::kListId, reinterpret_cast<LPARAM>(&hdr));
    }
    void Select(int item)
    {
        // Item -1 means every item, so the old selection and focus are cleared first. After the
        // second call exactly one item is selected and focused, which GetCurrentItem needs: with
        // several selected it gives -1.
        List().SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        List().SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // The end of a label edit with the text; the view's answer.
    LRESULT EndEdit(const CString& text)
    {
        NMLVDISPINFO info{};
        // The edit applies to the current item, so a test must call Select first. An answer of 1
        // accepts the new text and 0 refuses it.
        info.item.iItem = view->GetCurrentItem();
        info.item.pszText = const_cast<LPWSTR>(text.GetString());
        return Notify(LVN_ENDLABELEDIT, info.hdr);
    }
    LRESULT BeginEdit()
    {
        // The sense is the reverse of EndEdit: 0 lets the edit start, and any other answer forbids
        // it.
        NMLVDISPINFO info{};
        info.item.iItem = view->GetCurrentItem();
        return Notify(LVN_BEGINLABELEDIT, info.hdr);
    }
    CString Config() const { return u"~ConfigFolder_Vellix VX-500"; }
};

// ---- filling ------------------------------------------------------------------------------------

TEST_F(ShelverViewTest, UnclassifiedListsEachFileOnceAndLeavesOutMissingFiles)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    FolderNode* other = NewFolder(&doc->UnclassifiedRoot(), u"Other");
    const CString a = File("a.lbx"), gone = File("gone.lbx");
    Add(a, doc->GetFolderPath(shop));
    Add(a, doc->GetFolderPath(other));
    Add(gone, doc->GetFolderPath(shop));
    // The file is removed after Add, so its record is in the document while nothing is left on the
    // disk. That is the case the list has to leave out.
    std::filesystem::remove(vx::NativePath(gone.View()));

    // The root gathers the records of its subfolders. Both Shop and Other hold a record of the
    // same a.lbx, and the two come out as one row.
    Show(&doc->UnclassifiedRoot());
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"a.lbx"});
    // The folder itself lists its existing records only.
    Show(shop);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"a.lbx"});
    // Shown through its own folder, the row carries the record of Shop and not the one in Other.
    EXPECT_EQ(view->GetItemRecord(0)->strFolder, doc->GetFolderPath(shop));
}

TEST_F(ShelverViewTest, LabelFilterShowsLabelsAndTemplatesButNoDatabases)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    // One file of each extension goes into a single folder, so the two filters below have to
    // divide these four between them: three for filter 0 and the csv for filter 1.
    for (const char* name : {"a.lbl", "b.lbx", "c.tdx", "d.csv"})
        Add(File(name), doc->GetFolderPath(shop));
    Show(&doc->FilterFolder(0));
    std::vector<std::u16string> names = Names();
    // The order of the rows is not under test here, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.lbl", u"b.lbx", u"c.tdx"}));
    Show(&doc->FilterFolder(1));
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"d.csv"});
}

TEST_F(ShelverViewTest, SizesShowWholeKilobytesAndAtLeastOne)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    // Sizes on both sides of the steps: 0 and 1023 would divide to 0KB and are raised to 1KB, 2047
    // / 1024 is cut to 1KB, and 2048 is the first to show 2KB.
    const std::pair<const char*, size_t> files[] = {{"s0.lbx", 0}, {"s1023.lbx", 1023}, {"s2047.lbx", 2047}, {"s2048.lbx", 2048}};
    for (const auto& [name, size] : files)
        Add(File(name, std::string(size, 'x')), doc->GetFolderPath(shop));
    Show(shop).ShowDetails(false);
    ASSERT_EQ(Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const CString name = view->GetItemName(i);
        // Rows are matched by name, so the check holds in whatever order the list shows them.
        const CString want = name == u"s2048.lbx" ? u"2KB" : u"1KB";
        EXPECT_EQ(List().GetItemText(i, 1), want) << vx::ToUtf8(name.View());
        EXPECT_EQ(view->GetItemSizeText(i), want);
    }
}

TEST_F(ShelverViewTest, PrinterFileRecordsComeFromTheirHeaders)
{
    BYTE h[128] = {};
    // The offsets are those of the printer's file header: the kind at 6, the key at 12, the size
    // in bytes at 16, the title at 32 and the linked file name at 48. The array starts zeroed, so
    // the two memcpy calls below need no terminator of their own.
    vx::xfer::SetHeaderWord(h, 6, 0x100);
    vx::xfer::SetHeaderWord(h, 12, 2);
    vx::xfer::SetHeaderDword(h, 16, 2048);
    std::memcpy(h + 32, "Shelf label", 11);
    std::memcpy(h + 48, "prices.csv", 10);
    FILEOBJECT r = CShelverView::MakePrinterRecord(h, u"PrtFolder", u"VX-500 queue", true);
    EXPECT_EQ(r.strTitle, u"Shelf label");
    EXPECT_EQ(r.strTime, u"-") << "a zero file time";
    EXPECT_EQ(r.dtTime, 0.0);
    // 2048 bytes give 2: strSize holds the text for the column, and nSize holds the same count of
    // kilobytes as a number.
    EXPECT_EQ(r.strSize, u"2KB");
    EXPECT_EQ(r.nSize, 2u);
    EXPECT_EQ(r.nKey, 2);
    EXPECT_EQ(r.strKeyName, u"2");
    EXPECT_EQ(r.strName, u"prices.csv");
    EXPECT_EQ(r.strPath, u"VX-500 queue");
    EXPECT_EQ(r.nFolderId, 12);
    // No linked names, or no template: "-"; a body under 1024 bytes is 1KB.
    EXPECT_EQ(CShelverView::MakePrinterRecord(h, u"PrtFolder", u"q", false).strName, u"-");
    // The linked name is still in the header and the flag is still true, so the kind alone now
    // decides that the name becomes "-".
    vx::xfer::SetHeaderWord(h, 6, 0x200);
    vx::xfer::SetHeaderDword(h, 16, 10);
    r = CShelverView::MakePrinterRecord(h, u"PrtFolder", u"q", true);
    EXPECT_EQ(r.strName, u"-");
    EXPECT_EQ(r.strSize, u"1KB");
    // A title that fills its 16 bytes without a zero is cut at 15 characters.
    std::memset(h + 32, 'T', 16);
    EXPECT_EQ(CShelverView::MakePrinterRecord(h, u"PrtFolder", u"q", true).strTitle, CString(u"TTTTTTTTTTTTTTT"));
}

// ---- columns and widths ---------------------------------------------------------------------------

TEST(ShelverViewWidths, StoredWidthsFillTheirFieldsAndJunkKeepsTheDefaults)
{
    struct Case {
        const char16_t* stored;
        std::array<int, 5> lib;
        std::array<int, 6> trn;
    };
    // The stored text is one list of up to eleven numbers, the five library widths first and then
    // the six transfer widths. Reading stops at the first field that is not a usable width: in
    // "300,x,9" the 300 is taken, x ends the list and the 9 is not used. A negative or overflowing
    // first field leaves all the defaults, even though 70 follows it.
    const Case cases[] = {
        {u"200,80", {200, 80, 120, 600, 120}, {150, 60, 120, 120, 120, 240}},
        {u"junk", {150, 60, 120, 600, 120}, {150, 60, 120, 120, 120, 240}},
        {u"1,2,3,4,5,6,7,8,9,10,11", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}},
        {u"300,x,9", {300, 60, 120, 600, 120}, {150, 60, 120, 120, 120, 240}},
        {u"-5,70", {150, 60, 120, 600, 120}, {150, 60, 120, 120, 120, 240}},
        {u"99999999999999,70", {150, 60, 120, 600, 120}, {150, 60, 120, 120, 120, 240}},
    };
    for (const Case& c : cases) {
        // The parser writes just the fields it could read, so the caller has to put the defaults
        // into both arrays beforehand.
        int lib[5] = {150, 60, 120, 600, 120};
        int trn[6] = {150, 60, 120, 120, 120, 240};
        ParseColumnWidths(c.stored, lib, trn);
        EXPECT_TRUE(std::equal(lib, lib + 5, c.lib.begin())) << vx::ToUtf8(c.stored);
        EXPECT_TRUE(std::equal(trn, trn + 6, c.trn.begin())) << vx::ToUtf8(c.stored);
    }
    int lib[5] = {1, 2, 3, 4, 5};
    int trn[6] = {6, 7, 8, 9, 10, 11};
    // Writing uses the same order as reading, so this text parses back into the same eleven
    // widths.
    EXPECT_EQ(FormatColumnWidths(lib, trn), u"1,2,3,4,5,6,7,8,9,10,11");
}

TEST_F(ShelverViewTest, TheProfilesWidthsReachTheReportColumns)
{
    // The profile is written before the first Show, because that call makes the view whose widths
    // are checked.
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"ViewColumnWidth", u"200,80");
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    Show(shop).ShowDetails(false);
    // The library set has five widths but this folder shows four columns. The two stored numbers
    // land in the first two, and the other two keep the defaults 120 and 600.
    ASSERT_EQ(List().GetColumnCount(), 4);
    EXPECT_EQ(List().GetColumnWidth(0), 200);
    EXPECT_EQ(List().GetColumnWidth(1), 80);
    EXPECT_EQ(List().GetColumnWidth(2), 120);
    EXPECT_EQ(List().GetColumnWidth(3), 600);
    const int* trn = view->GetTransferWidths();
    EXPECT_EQ(std::vector<int>(trn, trn + 6), (std::vector<int>{150, 60, 120, 120, 120, 240}));
    // The settings folder shows the transfer set, its titles from string 10404's fields.
    Show(Folder(Config())).ShowDetails(false);
    ASSERT_EQ(List().GetColumnCount(), 6);
    LVCOLUMN col{};
    char16_t text[64] = {};
    col.mask = LVCF_TEXT;
    col.pszText = text;
    // The limit counts characters, not bytes, and must match the buffer above.
    col.cchTextMax = 64;
    ASSERT_TRUE(List().SendMessage(LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&col)));
    EXPECT_EQ(CString(text), u"Átviteli név");
}

// ---- sorting ------------------------------------------------------------------------------------

TEST_F(ShelverViewTest, ClicksOnAColumnSortUpDownUpAndSizesByTheirBytes)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    // The files are added as b, a, c, so the ascending result cannot come from the order of
    // adding. Their sizes of 1024, 1023 and 5000 bytes put them in the same order as their names.
    Add(File("b.lbx", std::string(1024, 'x')), doc->GetFolderPath(shop));
    Add(File("a.lbx", std::string(1023, 'x')), doc->GetFolderPath(shop));
    Add(File("c.lbx", std::string(5000, 'x')), doc->GetFolderPath(shop));
    Show(shop).ShowDetails(false);
    NMLISTVIEW click{};
    click.iSubItem = 0;
    const std::vector<std::u16string> up{u"a.lbx", u"b.lbx", u"c.lbx"}, down{u"c.lbx", u"b.lbx", u"a.lbx"};
    // The first click on a column sorts it ascending, and each further click on the same column
    // turns the direction round.
    Notify(LVN_COLUMNCLICK, click.hdr);
    EXPECT_EQ(Names(), up);
    Notify(LVN_COLUMNCLICK, click.hdr);
    EXPECT_EQ(Names(), down);
    Notify(LVN_COLUMNCLICK, click.hdr);
    EXPECT_EQ(Names(), up);
    // Another column starts ascending; 1023 bytes before 1024 though both show 1KB.
    NMLISTVIEW size{};
    size.iSubItem = 1;
    Notify(LVN_COLUMNCLICK, size.hdr);
    EXPECT_EQ(view->GetSortColumn(), 1);
    EXPECT_EQ(view->GetSortDirection(), 1);
    EXPECT_EQ(Names(), up);
    // By size the descending order is 5000, 1024, 1023. The shown texts could not give it, since
    // the last two both read 1KB; the comparison has to use the byte counts.
    Notify(LVN_COLUMNCLICK, size.hdr);
    EXPECT_EQ(Names(), down);
    // A refill keeps the order.
    view->RefreshItems(-1, false, false);
    EXPECT_EQ(Names(), down);
}

// ---- label editing ------------------------------------------------------------------------------

TEST_F(ShelverViewTest, SettingsFolderNamesKeepToTheConvertersLimitOf15Bytes)
{
    const CString label = File("a.lbx");
    Add(label, Config());
    // The converter's own limit is set to none, just above the rule and far above it. The answers
    // must be the same in all three rounds, as names in the settings folder stop at 15 whatever
    // the converter reports.
    for (int limit : {0, 16, 40}) {
        converter.limit = limit;
        Show(Folder(Config()));
        ASSERT_EQ(Count(), 1);
        Select(0);
        ASSERT_EQ(view->GetCurrentItem(), 0);
        EXPECT_EQ(BeginEdit(), 0);
        ResetBoxes();
        // Sixteen letters, one too many: the view refuses the text with a single message. The next
        // attempt drops the P, has exactly 15 letters, and is accepted without a message.
        EXPECT_EQ(EndEdit(u"ABCDEFGHIJKLMNOP"), 0) << limit;
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], vx::LoadStringOrEmpty(3014));
        ResetBoxes();
        EXPECT_EQ(EndEdit(u"ABCDEFGHIJKLMNO"), 1) << limit;
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(view->GetItemRecord(0)->strTitle, u"ABCDEFGHIJKLMNO");
        // The rename is one undo step.
        ASSERT_GE(doc->GetUndoManager().GetCount(), 1);
        EXPECT_EQ(doc->GetUndoManager().Steps().back()->GetCode(), 3);
    }
}

TEST_F(ShelverViewTest, TransferFilesAndDeletedContentsCannotBeRenamed)
{
    struct Probe : CCmdUI {
        // The start value is neither TRUE nor FALSE, so a handler that never calls Enable fails
        // the comparison instead of passing by chance.
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
    };
    Add(File("t.tq3"), Config());
    Show(Folder(Config())).ShowDetails(false);
    ASSERT_EQ(Count(), 1);
    Select(0);
    // A precondition: the refusal below is expected while the document's setting for editable tq3
    // names is 0.
    ASSERT_EQ(doc->GetEditableTq3(), 0);
    EXPECT_NE(BeginEdit(), 0);
    Probe probe;
    view->OnUpdateRename(&probe);
    EXPECT_EQ(probe.enabled, FALSE);
    // In the deleted contents nothing is renamed.
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    Add(File("d.lbx"), doc->GetFolderPath(shop));
    CString name = u"d.lbx";
    // Moves the record out of Shop into the deleted contents. Shop is empty again afterwards,
    // which is why it counts one item once n.lbx has been added.
    ASSERT_TRUE(doc->TransferItems(name, doc->GetFolderPath(shop), u"~DeletedContents", false, false));
    Show(&doc->DeletedRoot());
    ASSERT_EQ(Count(), 1);
    Select(0);
    EXPECT_NE(BeginEdit(), 0);
    Probe inDeleted;
    view->OnUpdateRename(&inDeleted);
    EXPECT_EQ(inDeleted.enabled, FALSE);
    // A label elsewhere is renamed, but not in thumbnails.
    Add(File("n.lbx"), doc->GetFolderPath(shop));
    Show(shop);
    ASSERT_EQ(Count(), 1);
    Select(0);
    EXPECT_EQ(BeginEdit(), 0);
    // Same file and same folder; just the view style changes, and that alone turns the answer of
    // BeginEdit from 0 to a refusal.
    view->ShowThumbnails(false);
    ASSERT_EQ(Count(), 1);
    Select(0);
    EXPECT_NE(BeginEdit(), 0);
}

// ---- deleting -----------------------------------------------------------------------------------

TEST_F(ShelverViewTest, DeletingFromUnclassifiedTakesTheFilesOtherRecordsAndClearsUndo)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    FolderNode* other = NewFolder(&doc->UnclassifiedRoot(), u"Other");
    const CString a = File("a.lbx"), b = File("b.lbx");
    Add(a, doc->GetFolderPath(shop));
    Add(a, doc->GetFolderPath(other));
    Add(b, doc->GetFolderPath(other));
    auto& undo = doc->GetUndoManager();
    // Puts a foreign step into the history, so that the count of 1 at the end can be told apart
    // from a step simply added to it.
    undo.BeginStep(3);
    undo.AddEntry(u"x\\new", u"x\\old", 3, CString());
    ASSERT_EQ(undo.GetCount(), 1);

    Show(&doc->UnclassifiedRoot());
    ASSERT_EQ(Count(), 2);
    // The order of the two rows is not assumed; the index of a.lbx is looked up.
    int item = view->GetItemName(0) == u"a.lbx" ? 0 : 1;
    Select(item);
    ResetBoxes();
    // Sent as a command message, so the view's command routing is tested together with the
    // deletion.
    view->SendMessage(WM_COMMAND, 20030);
    EXPECT_TRUE(BoxTexts().empty()) << "no question outside the deleted contents";
    // The one row in the root stood for the records in Shop and in Other, so both must go. b.lbx
    // keeps its record, and the deleted contents receive a.lbx once, not once for each record.
    EXPECT_EQ(RecordNames(doc->GetFolderPath(shop)), std::vector<std::u16string>{});
    EXPECT_EQ(RecordNames(doc->GetFolderPath(other)), std::vector<std::u16string>{u"b.lbx"});
    EXPECT_EQ(RecordNames(u"~DeletedContents"), std::vector<std::u16string>{u"a.lbx"});
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"b.lbx"});
    // The history held one step before; now only the deletion.
    ASSERT_EQ(undo.GetCount(), 1);
    auto& entries = undo.Steps()[0]->Entries();
    ASSERT_EQ(entries.size(), 1u);
    // The entry names the root that was shown, not the subfolder Shop that held the record, and
    // pairs it with the new place in the deleted contents.
    EXPECT_EQ(entries[0]->GetPath(), u"~UnclassifiedFolder\\a.lbx");
    EXPECT_EQ(entries[0]->GetName(), u"~DeletedContents\\a.lbx");
}

TEST_F(ShelverViewTest, DeletingInTheDeletedContentsAsksOnceForSeveral)
{
    Add(File("a.lbx"), u"~DeletedContents");
    Add(File("b.lbx"), u"~DeletedContents");
    Show(&doc->DeletedRoot());
    ASSERT_EQ(Count(), 2);
    view->OnSelectAll();
    // The scripted answers are used up by the boxes as they appear. One answer for two files is
    // enough, because a deletion of several asks a single question.
    ResetBoxes({IDCANCEL});
    view->OnDelete();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], vx::LoadStringOrEmpty(3572));
    EXPECT_EQ(Count(), 2) << "cancelled";
    ResetBoxes({IDOK});
    view->OnSelectAll();
    view->OnDelete();
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(Count(), 0);
}

// ---- the item menu ------------------------------------------------------------------------------

TEST_F(ShelverViewTest, AMessageFilesKeyMenuHasNoEntryForNoKey)
{
    Add(File("m.msq"), Config());
    Add(File("t.lbx"), Config());
    Show(Folder(Config()));
    ASSERT_EQ(Count(), 2);
    std::map<std::u16string, bool> hasNoKey;
    std::map<std::u16string, UINT> keyCount;
    // Stands in for the popup menu: it inspects the menu that would be shown and returns 0,
    // meaning that no command was chosen. The keys are the submenu at position 1, and command
    // 40000 is the entry for no key.
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) -> UINT {
        CMenu* popup = CMenu::FromHandle(menu);
        CMenu* keys = popup ? popup->GetSubMenu(1) : nullptr;
        const std::u16string name(view->GetFileName().View());
        HMENU owner = nullptr;
        UINT pos = 0;
        hasNoKey[name] = keys && vx::FindMenuCommand(keys->GetSafeHmenu(), 40000, &owner, &pos);
        keyCount[name] = keys ? keys->GetMenuItemCount() : 0;
        return 0;
    });
    for (int i = 0; i < 2; ++i) {
        Select(i);
        view->ShowItemMenu(10, 10);
    }
    // Indexing a map with an unknown name would also give false here, so it is the count of 3 for
    // m.msq below that proves its menu was really built.
    EXPECT_FALSE(hasNoKey[u"m.msq"]);
    EXPECT_TRUE(hasNoKey[u"t.lbx"]);
    EXPECT_EQ(keyCount[u"t.lbx"], 4u) << "no key and keys 1-3";
    EXPECT_EQ(keyCount[u"m.msq"], 3u);
}

// ---- clipboard and drag -------------------------------------------------------------------------

TEST(ShelverViewEntries, TheEntryBlockIsTheFileDropLayoutOfTheText)
{
    const CString line = u"~UnclassifiedFolder\\Shop\\a.lbx|C:\\Labels\\a.lbx";
    // The text is a list of lines, each ended by a newline; in the block that newline becomes a
    // zero byte.
    HANDLE h = MakeEntryBlock(line + u"\n");
    ASSERT_NE(h, nullptr);
    const size_t n = size_t(line.GetLength()) + 1;
    // The size is a 20-byte header, the characters at one byte each, the zero that ends the name
    // and two more zeros. With n counting the name and its zero, that is 20 + n + 2.
    ASSERT_EQ(GlobalSize(h), n + 22);
    // The first field, 0x14 or 20, is the offset of the names, right behind the header. The
    // remaining header bytes stay zero, among them the wide flag at 16 to 19, which marks the
    // names as single-byte text.
    std::vector<BYTE> want = {0x14, 0, 0, 0};
    want.resize(16, 0);
    want.resize(20, 0);
    for (int i = 0; i < line.GetLength(); ++i)
        want.push_back(BYTE(line[i]));
    want.push_back(0);
    want.push_back(0);
    want.push_back(0);
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    EXPECT_EQ(std::vector<BYTE>(p, p + GlobalSize(h)), want);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(ContentsListBlocks, ReadersRefuseLyingBlocksAndOverlongNames)
{
    // Copies the block into a vector and frees the handle, so each case below can damage its own
    // bytes.
    auto block = [](const std::string& text) {
        HANDLE h = vx::MakeDropBlock(text);
        const auto* p = static_cast<const BYTE*>(GlobalLock(h));
        std::vector<BYTE> bytes(p, p + GlobalSize(h));
        GlobalUnlock(h);
        GlobalFree(h);
        return bytes;
    };
    std::vector<CString> names;
    ASSERT_TRUE(vx::ReadDropBlock(block("a|x\nb|y\n"), names));
    EXPECT_EQ(names, (std::vector<CString>{u"a|x", u"b|y"}));

    std::vector<BYTE> lying = block("a\n");
    // The offset of the names now points beyond the end of this short block. The reader must
    // refuse it and also empty the names left from the good read above.
    lying[0] = 200;
    EXPECT_FALSE(vx::ReadDropBlock(lying, names));
    EXPECT_TRUE(names.empty());
    lying = block("a\n");
    lying[0] = 4;
    EXPECT_FALSE(vx::ReadDropBlock(lying, names)) << "first name inside the header";
    std::vector<BYTE> wide = block("a\n");
    // Byte 16 is the low byte of the wide flag; this reader takes single-byte names and refuses a
    // block that claims wide ones.
    wide[16] = 1;
    EXPECT_FALSE(vx::ReadDropBlock(wide, names));
    std::vector<BYTE> open = block("abc\n");
    // Cuts off the zeros at the end, so the name runs up to the last byte without a terminator.
    open.resize(open.size() - 3);
    EXPECT_FALSE(vx::ReadDropBlock(open, names)) << "no end inside the block";
    EXPECT_FALSE(vx::ReadDropBlock(std::vector<BYTE>(10, 0), names));
    // The longest name accepted has 1024 characters. The pair of checks fixes the boundary, with
    // 1025 being refused.
    EXPECT_TRUE(vx::ReadDropBlock(block(std::string(1024, 'n') + "\n"), names));
    EXPECT_FALSE(vx::ReadDropBlock(block(std::string(1025, 'n') + "\n"), names));
}

TEST_F(ShelverViewTest, CopyPutsTheEntriesOfTheSelectionOnTheClipboard)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    const CString a = File("a.lbx");
    Add(a, doc->GetFolderPath(shop));
    Show(shop);
    ASSERT_EQ(Count(), 1);
    Select(0);
    // 57635 is the standard Cut command and 57634, sent below, is Copy. The copy mode tells the
    // two apart, while the items carry the cut look after either one.
    view->SendMessage(WM_COMMAND, 57635);
    EXPECT_FALSE(view->GetCopyMode());
    EXPECT_EQ(List().GetItemState(0, LVIS_CUT), LVIS_CUT);
    view->SendMessage(WM_COMMAND, 57634);
    EXPECT_TRUE(view->GetCopyMode());
    EXPECT_EQ(List().GetItemState(0, LVIS_CUT), LVIS_CUT) << "a copy leaves the cut look";
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    std::vector<BYTE> bytes;
    ASSERT_TRUE(data.GetBytes(doc->GetFileClipFormat(), bytes));
    std::vector<CString> names;
    ASSERT_TRUE(vx::ReadDropBlock(bytes, names));
    // An entry is the record's path in the library, a bar, and then the file's path on the disk.
    EXPECT_EQ(names, std::vector<CString>{u"~UnclassifiedFolder\\Shop\\a.lbx|" + a});
    EXPECT_EQ(bytes.size(), size_t(names[0].GetLength()) + 1 + 22);
}

TEST_F(ShelverViewTest, DragImagesShowTheFirst32IconsOrTheFirstFourThumbnails)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    // Forty files exceed both limits, 32 icons and 4 thumbnails. Numbering from 100 keeps every
    // name at three digits.
    for (int i = 0; i < 40; ++i)
        Add(File("f" + std::to_string(100 + i) + ".txt"), doc->GetFolderPath(shop));
    struct Seen {
        bool image = false;
        POINT hot{};
        int cx = 0, cy = 0;
        std::vector<BYTE> entries, paths;
    } seen;
    // Runs in the middle of the drag, while the drag image exists, and reads the image and both
    // clipboard formats there. Returning no effect means nothing is moved, so the same 40 items
    // are still there for the second drag.
    vx::SetDragDropHandler([&](COleDataSource& source, DWORD) -> DROPEFFECT {
        POINT pt{};
        HIMAGELIST img = ImageList_GetDragImage(&pt, &seen.hot);
        seen.image = img != nullptr;
        ImageList_GetIconSize(img, &seen.cx, &seen.cy);
        COleDataObject data;
        data.Attach(&source);
        data.GetBytes(doc->GetFileClipFormat(), seen.entries);
        data.GetBytes(doc->GetExportClipFormat(), seen.paths);
        return DROPEFFECT_NONE;
    });
    Show(shop).ShowIcons(false);
    ASSERT_EQ(Count(), 40);
    view->OnSelectAll();
    NMLISTVIEW drag{};
    drag.iItem = 0;
    Notify(LVN_BEGINDRAG, drag.hdr);
    EXPECT_TRUE(seen.image);
    EXPECT_EQ(view->GetLastDragImageItems(), 32);
    // The image reaches from the first item down to the 32nd.
    POINT first{}, last{};
    ASSERT_TRUE(List().GetItemPosition(0, &first));
    ASSERT_TRUE(List().GetItemPosition(31, &last));
    EXPECT_GT(seen.cy, last.y - first.y);
    POINT fortieth{};
    ASSERT_TRUE(List().GetItemPosition(39, &fortieth));
    // Together with the check above, this brackets the height: tall enough to reach the 32nd item,
    // yet shorter than the way to the 40th. The limit applies to the picture alone; the dragged
    // data still names all 40 files.
    EXPECT_LT(seen.cy, fortieth.y - first.y);
    std::vector<CString> entries, paths;
    ASSERT_TRUE(vx::ReadDropBlock(seen.entries, entries));
    ASSERT_TRUE(vx::ReadDropBlock(seen.paths, paths));
    EXPECT_EQ(entries.size(), 40u);
    EXPECT_EQ(paths.size(), 40u);
    EXPECT_EQ(paths[0], view->GetItemPath(0));

    view->ShowThumbnails(false);
    ASSERT_EQ(Count(), 40);
    view->OnSelectAll();
    // Cleared so that the sizes and hot spot checked below must come from the second drag.
    seen = Seen{};
    Notify(LVN_BEGINDRAG, drag.hdr);
    EXPECT_EQ(view->GetLastDragImageItems(), 4);
    EXPECT_EQ(seen.hot.x, 48);
    EXPECT_EQ(seen.hot.y, 48);
    // Each merge puts the next thumbnail 16, 32 and 48 pixels above and left of what the
    // image held so far.
    EXPECT_EQ(seen.cx, 96 + 16 + 32 + 48);
    EXPECT_EQ(seen.cy, 96 + 16 + 32 + 48);
}

TEST_F(ShelverViewTest, ListItemsDroppedBackOnTheListAddNothing)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    Add(File("a.lbx"), doc->GetFolderPath(shop));
    Show(shop);
    COleDataSource source;
    // The entry names the very record the list is showing, in the format that Copy and drags use,
    // so the list is offered its own item.
    source.CacheGlobalData(doc->GetFileClipFormat(), MakeEntryBlock(u"~UnclassifiedFolder\\Shop\\a.lbx|/x/a.lbx\n"));
    EXPECT_EQ(vx::DropOn(view, source, 0, POINT{5, 5}), DROPEFFECT(DROPEFFECT_NONE));
    EXPECT_EQ(Count(), 1);
}

// A file list as the desktop drops it.
void AddShellFiles(COleDataSource& source, const std::vector<CString>& files)
{
    // Each name is followed by a zero and one more zero ends the list, so a single two-letter name
    // takes four characters.
    std::u16string names;
    for (const auto& f : files)
        names += std::u16string(f.View()) + u'\0';
    names += u'\0';
    // The names are UTF-16 and take two bytes per character. The header gives its own size as the
    // offset of the names and sets the wide flag, so a reader looks for them behind it as wide
    // text.
    std::vector<BYTE> block(sizeof(DROPFILES) + names.size() * 2);
    const DROPFILES df{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
    std::memcpy(block.data(), &df, sizeof df);
    std::memcpy(block.data() + sizeof df, names.data(), names.size() * 2);
    source.CacheData(CF_HDROP, block.data(), block.size());
}

TEST_F(ShelverViewTest, ShellFilesAreLinkedIntoLibraryFoldersButNotIntoFilters)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    Add(File("old.lbx"), doc->GetFolderPath(shop));
    const CString dropped = File("new.lbx");
    COleDataSource source;
    AddShellFiles(source, {dropped});
    Show(&doc->FilterFolder(0));
    // The same source is offered twice. The refusal by the filter must leave nothing in Shop,
    // which the count of 1 after the next Show confirms.
    EXPECT_EQ(vx::DropOn(view, source, 0, POINT{5, 5}), DROPEFFECT(DROPEFFECT_NONE));
    Show(shop);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(vx::DropOn(view, source, 0, POINT{5, 5}), DROPEFFECT(DROPEFFECT_LINK));
    ASSERT_EQ(Count(), 2);
    // The added file is the selection.
    const int selected = List().GetNextItem(-1, LVNI_SELECTED);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(view->GetItemPath(selected), dropped);
    EXPECT_EQ(List().GetSelectedCount(), 1u);
}

TEST_F(ShelverViewTest, KeysOfTheListRunItsCommandsButNotThoseOfTheLabelEdit)
{
    Add(File("a.lbx"), u"~DeletedContents");
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    Add(File("b.lbx"), doc->GetFolderPath(shop));
    CString name = u"b.lbx";
    ASSERT_TRUE(doc->TransferItems(name, doc->GetFolderPath(shop), u"~DeletedContents", false, false));
    Show(&doc->DeletedRoot());
    ASSERT_GE(Count(), 1);
    Select(0);
    ResetBoxes({IDCANCEL});
    // Posted to the list and then pumped, so the key takes the way of a real key press through the
    // message loop. The answer is Cancel, which keeps both files in the deleted contents for the
    // final count.
    ASSERT_TRUE(List().PostMessage(WM_KEYDOWN, VK_DELETE, 0));
    vx::PumpMessages();
    ASSERT_EQ(BoxTexts().size(), 1u) << "Delete asks in the deleted contents";
    // F2 edits the name of a library file; Delete in the edit deletes nothing.
    Show(shop);
    Add(File("c.lbx"), doc->GetFolderPath(shop));
    Show(shop);
    ASSERT_EQ(Count(), 1);
    // The edit ends when it loses the focus: its window is the active one.
    host.ShowWindow(SW_SHOW);
    QApplication::setActiveWindow(host.GetWidget());
    Select(0);
    // VK_F1 + 1 is F2. The key is posted to the list, and the edit control exists only after the
    // messages have been pumped.
    ASSERT_TRUE(List().PostMessage(WM_KEYDOWN, VK_F1 + 1, 0));
    vx::PumpMessages();
    EXPECT_TRUE(view->IsEditing());
    CEdit* edit = List().GetEditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetLimitText(), 260u);
    ResetBoxes();
    ASSERT_TRUE(edit->PostMessage(WM_KEYDOWN, VK_DELETE, 0));
    vx::PumpMessages();
    EXPECT_EQ(Count(), 1);
    // The two are a.lbx and b.lbx from the start of the test. If the edit's Delete key had reached
    // the list, c.lbx would have made a third.
    EXPECT_TRUE(RecordNames(u"~DeletedContents").size() == 2u);
}

TEST_F(ShelverViewTest, ThumbnailsShowNoTextAndTheWidthsAreKeptWhenTheListGoes)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    Add(File("a.lbx"), doc->GetFolderPath(shop));
    Show(shop).ShowThumbnails(false);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(List().GetItemText(0, 0), u"");
    view->ShowDetails(false);
    EXPECT_EQ(List().GetItemText(0, 0), u"a.lbx");
    List().SetColumnWidth(0, 222);
    // Destroying the host takes the view with it, and the widths are written to the profile on the
    // way. The pointer is cleared since the view is gone, and the profile can be read only after
    // this step.
    host.DestroyWindow();
    view = nullptr;
    const std::u16string stored = vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"ViewColumnWidth", u"");
    EXPECT_EQ(stored.substr(0, 4), u"222,");
    // The default of -1 makes a value that was not stored visible; 4 is what the details view, set
    // last, leaves behind.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"TrnViewStyle", -1), 4);
}

TEST_F(ShelverViewTest, AChosenPrinterHidesTheFilesThatDoNotSuitIt)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    const CString good = File("good.lbx"), other = File("other.lbx");
    Add(good, doc->GetFolderPath(shop));
    Add(other, doc->GetFolderPath(shop));
    converter.unsuitable = {other};
    Show(shop);
    EXPECT_EQ(Count(), 2) << "all printers";
    // Until now no printer was chosen and nothing was hidden. The choice takes effect with the
    // next refill, so each check follows a new Show.
    printers.chosenId = 0x5130;
    Show(shop);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"good.lbx"});
    Show(&doc->UnclassifiedRoot());
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"good.lbx"});
}

TEST_F(ShelverViewTest, SelectingByPathMovesTheOneSelection)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    const CString a = File("a.lbx"), b = File("b.lbx");
    Add(a, doc->GetFolderPath(shop));
    Add(b, doc->GetFolderPath(shop));
    Show(shop);
    // The first update selected the first item; the message file dialog starts from none.
    List().SetItemState(-1, 0, LVIS_SELECTED);
    view->SelectItemByPath(b);
    ASSERT_EQ(List().GetSelectedCount(), 1u);
    EXPECT_EQ(view->GetItemPath(List().GetNextItem(-1, LVNI_SELECTED)), b);
    // Nothing clears the selection between the two calls, so the count of 1 shows that the method
    // itself deselects b.
    view->SelectItemByPath(a);
    ASSERT_EQ(List().GetSelectedCount(), 1u);
    EXPECT_EQ(view->GetItemPath(List().GetNextItem(-1, LVNI_SELECTED)), a);
    // An unknown path deselects the last one and selects nothing.
    view->SelectItemByPath(u"/no/such.lbx");
    EXPECT_EQ(List().GetSelectedCount(), 0u);
}

TEST_F(ShelverViewTest, TheCurrentItemHasAnAddressWhenItsRecordStartsWithOne)
{
    FolderNode* shop = NewFolder(&doc->UnclassifiedRoot(), u"Shop");
    // The fourth argument is the record's address. It is in capitals and has no scheme, and must
    // still count as an address.
    ASSERT_TRUE(doc->AddFile(File("a.lbx"), doc->GetFolderPath(shop), CString(), u"WWW.example.invalid/a", CString(),
                             CString(), 0, false, nullptr, true, false, 0));
    Add(File("b.lbx"), doc->GetFolderPath(shop));
    Show(shop);
    ASSERT_EQ(Count(), 2);
    for (int i = 0; i < 2; ++i) {
        Select(i);
        EXPECT_EQ(view->GetCurrentItem(), i);
        // The BOOL is turned into a plain truth value before it is compared with the name test.
        // The row order is left open, so the name decides which item should have an address.
        EXPECT_EQ(view->HasAddress() != FALSE, view->GetItemName(i) == u"a.lbx") << i;
    }
    // Several selected: no current item.
    view->OnSelectAll();
    EXPECT_EQ(view->GetCurrentItem(), -1);
    EXPECT_FALSE(view->HasAddress());
    // The result is a kind and not a yes or no: file addresses give 2, and 0 means the text is not
    // taken as an address, as with ftp.
    EXPECT_EQ(IsAddressText(u"file://x"), 2);
    EXPECT_EQ(IsAddressText(u"ftp://x"), 0);
}

} // namespace
