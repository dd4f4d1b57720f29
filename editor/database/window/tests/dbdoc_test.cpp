// The database document on real SQLite and text files: connecting by kind, the editing-mode
// choice and the editable copy, the table open with its fallbacks, sorting, table kinds and the
// undo of the last field edit.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/ctl.h"
#include "vx/ui/frame.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <sys/stat.h>

namespace dbwtest {
namespace {

// Joins the first field of the records in their present order, as in "Anna|Cili", so one
// comparison checks both filter and sorting. It leaves the cursor past the last record, so a test
// that needs a position must move there afterwards.
std::string Names(CDBDoc& doc)
{
    CDBCtl* ctl = doc.GetDBCtl();
    std::string out;
    for (ctl->MoveFirst(); !ctl->IsEOF(); ctl->MoveNext()) {
        vx::data::Variant v;
        ctl->GetFieldValue(0, v, FALSE);
        out += (out.empty() ? "" : "|") + N(ctl->FormatFieldValue(v, 1));
    }
    return out;
}

// The extension decides, whatever its case. A .csv counts as text only when the second argument of
// IsPlainTextFileName is TRUE, and the dot in the folder name of "/d.x/plain" must not be taken
// for an extension.
TEST_F(DBWindowTest, FileKindsFollowTheFilters)
{
    struct Case {
        const char16_t* path;
        int type;
        BOOL text;
        BOOL textOrCsv;
    };
    const Case cases[] = {
        {u"/d/a.mdb", 1, FALSE, FALSE},  {u"/d/a.ACCDB", 1, FALSE, FALSE}, {u"/d/a.xls", 2, FALSE, FALSE},
        {u"/d/a.xlsx", 2, FALSE, FALSE}, {u"/d/a.csv", 3, FALSE, TRUE},    {u"/d/a.TXT", -1, TRUE, TRUE},
        {u"/d/a.prn", -1, TRUE, TRUE},   {u"/d.x/plain", -1, FALSE, FALSE}, {u"/d/a.idx", -1, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(N(c.path));
        EXPECT_EQ(GetDatabaseFileType(c.path), c.type);
        EXPECT_EQ(IsPlainTextFileName(c.path, FALSE), c.text);
        EXPECT_EQ(IsPlainTextFileName(c.path, TRUE), c.textOrCsv);
    }
    EXPECT_TRUE(IsNewAccessProviderRegistered());
    EXPECT_TRUE(IsDialogResourcePresent(IDD_DB_MODE));
    EXPECT_FALSE(IsDialogResourcePresent(4242));
}

// The extension alone is not enough: locked.mdb fails by its file permission and old.mdb by its
// content, while the .idx file passes because it is a SQLite file that can be written.
TEST_F(DBWindowTest, OnlyWritableSQLiteFilesAreEditable)
{
    const std::string db = People();
    const std::string locked = People("locked.mdb");
    ::chmod(locked.c_str(), 0444);
    const std::string list = People("list.idx");
    const std::string jet = Path("old.mdb");
    // The length 20 is given because the text holds zero bytes, at which a plain C string would
    // end; the filler brings the file to 4096 bytes.
    vx::test::WriteAll(jet, std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(4076, '\0'));
    const std::string csv = Path("a.csv");
    vx::test::WriteAll(csv, "a\n1\n");
    const std::string sheet = Path("b.xls");
    vx::test::WriteAll(sheet, "not a workbook");
    struct Case {
        std::string path;
        BOOL writable;
    };
    // The last two paths do not exist, one with a known extension and one with none.
    const Case cases[] = {{db, TRUE},   {list, TRUE},  {locked, FALSE},           {jet, FALSE},
                          {csv, FALSE}, {sheet, FALSE}, {Path("gone.mdb"), FALSE}, {Path("noext"), FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsDatabaseFileWritable(U(c.path)), c.writable);
    }
}

// A refused name must leave the path, the table name and the open table as they were, whichever of
// the two ways in was used.
TEST_F(DBWindowTest, ANameWithoutExtensionIsRefusedAndLeavesTheDocument)
{
    CDBDocEx doc;
    const std::string db = People();
    ASSERT_TRUE(doc.OpenTextFile(U(db), TRUE));
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    ScriptBoxes({});
    EXPECT_FALSE(doc.OpenTextFile(U(Path("people")), TRUE));
    EXPECT_FALSE(doc.Connect(U(Path("people")), 0, u"", u"", u"", TRUE));
    // One message from OpenTextFile and one from Connect.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"A kiterjesztés nem felismerhető.", "A kiterjesztés nem felismerhető."}));
    EXPECT_EQ(N(doc.m_strPath), db);
    EXPECT_EQ(N(doc.m_strTableName), "People");
    EXPECT_TRUE(doc.IsTableOpen());
    // A missing file fails without a word.
    ScriptBoxes({});
    EXPECT_FALSE(doc.OpenTextFile(U(Path("gone.mdb")), TRUE));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DBWindowTest, TheModeDialogIsOfferedForWritableFilesOnly)
{
    const std::string db = People();
    struct Seen {
        bool shown = false;
        // Each flag starts as the opposite of what is expected, so the checks fail if the callback
        // below never runs.
        bool copyVisible = true;
    } seen;
    // The dialog runs scripted from its own loop.
    {
        CDBDocEx doc;
        // The callback has to be registered before OpenWithModeChoice, which does not return until
        // the dialog is closed.
        WhenDialog<CDBModeDlg>([&](CDBModeDlg& dialog) {
            seen.shown = true;
            seen.copyVisible = dialog.GetDlgItem(IDC_DB_MODE_COPY)->IsWindowVisible();
            EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_DB_MODE_READONLY));
            dialog.CheckRadioButton(IDC_DB_MODE_READONLY, IDC_DB_MODE_ORIGINAL, IDC_DB_MODE_ORIGINAL);
            // CheckRadioButton changes only the buttons' look; the click message tells the dialog
            // about the choice before OK is sent.
            dialog.SendMessage(WM_COMMAND, MAKELONG(IDC_DB_MODE_ORIGINAL, BN_CLICKED));
            dialog.SendMessage(WM_COMMAND, IDOK);
        });
        ASSERT_TRUE(doc.OpenWithModeChoice(U(db), FALSE));
        EXPECT_TRUE(seen.shown);
        // The copy button is hidden in this dialog, so only reading and editing the original are
        // on offer.
        EXPECT_FALSE(seen.copyVisible);
        EXPECT_FALSE(doc.GetDBCtl()->IsReadOnly());
    }
    {
        // Cancel leaves the document closed and empty.
        CDBDocEx doc;
        WhenDialog<CDBModeDlg>([](CDBModeDlg& dialog) { dialog.SendMessage(WM_COMMAND, IDCANCEL); });
        EXPECT_FALSE(doc.OpenWithModeChoice(U(db), FALSE));
        EXPECT_TRUE(doc.m_strPath.IsEmpty());
        EXPECT_FALSE(doc.GetDBCtl()->m_bConnected);
    }
    {
        // A read-only file and a text file connect read-only without asking.
        const std::string locked = People("locked.mdb");
        ::chmod(locked.c_str(), 0444);
        // One path for each reason to skip the question: no write permission, and a kind of file
        // that is not editable. No dialog callback is registered for them.
        const std::string csv = Path("a.csv");
        vx::test::WriteAll(csv, "a\n1\n");
        for (const std::string& path : {locked, csv}) {
            CDBDocEx doc;
            ASSERT_TRUE(doc.OpenWithModeChoice(U(path), FALSE)) << path;
            EXPECT_TRUE(doc.GetDBCtl()->IsReadOnly());
        }
        // The label list edits its own file and never asks.
        CDBDocEx doc;
        // The same file that brought up the dialog above opens for editing at once when the second
        // argument is TRUE.
        ASSERT_TRUE(doc.OpenWithModeChoice(U(db), TRUE));
        EXPECT_FALSE(doc.GetDBCtl()->IsReadOnly());
    }
}

// Mode 2 makes Connect ask for a file name and work on a copy saved there. The three answers tried
// are the source itself, a cancelled dialog and a new name.
TEST_F(DBWindowTest, TheEditableCopyRefusesItselfAndWorksOnTheCopy)
{
    const std::string db = People();
    // The bytes are taken before the first connection, so the last check covers everything the
    // test does.
    const std::string original = vx::test::ReadAll(db);
    CDBDocEx doc;
    ASSERT_TRUE(doc.OpenTextFile(U(db), TRUE));
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    // The copy onto the file itself: message 61696 and the document as it was.
    vx::CommonDialogAnswer same;
    same.paths = {U(db)};
    vx::ScriptCommonDialogs({same});
    ScriptBoxes({IDYES}); // the save dialog's replace question
    EXPECT_FALSE(doc.Connect(U(db), 2, u"", u"", u"", TRUE));
    // The first box is the replace question answered above, the second the refusal, which is why
    // only the last one is compared.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes().back(), "Érvénytelen fájlnév.");
    EXPECT_EQ(N(doc.m_strTableName), "People");
    EXPECT_TRUE(doc.IsTableOpen());
    // Cancelled: nothing happens.
    vx::ScriptCommonDialogs({});
    // With no answer scripted the save dialog counts as cancelled, and the document stays on its
    // old path.
    EXPECT_FALSE(doc.Connect(U(db), 2, u"", u"", u"", TRUE));
    EXPECT_EQ(N(doc.m_strPath), db);
    // Another name: the document works on the copy, the original stays as it was.
    vx::CommonDialogAnswer other;
    other.paths = {U(Path("copy.mdb"))};
    vx::ScriptCommonDialogs({other});
    ASSERT_TRUE(doc.Connect(U(db), 2, u"", u"", u"", TRUE));
    EXPECT_EQ(N(doc.m_strPath), Path("copy.mdb"));
    EXPECT_EQ(N(doc.m_strFileName), "copy.mdb");
    EXPECT_EQ(vx::test::ReadAll(Path("copy.mdb")), original);
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    ASSERT_TRUE(doc.GetDBCtl()->SetFieldValue(0, vx::data::Variant::Bstr(u"Zoé"), FALSE));
    // The connection is closed before the file is queried by itself, so the answer comes from what
    // was saved in the copy.
    doc.GetDBCtl()->CloseConnection();
    EXPECT_EQ(SqlText(Path("copy.mdb"), "SELECT Name FROM People WHERE Name = 'Zoé'"), "Zoé");
    EXPECT_EQ(vx::test::ReadAll(db), original);
}

// Log of the two folder functions below, one text for each call. They are plain functions without
// captured state, so the log is global and has to be cleared before use.
std::vector<std::string> g_folderCalls;
CString RememberedFolder(int kind, const CString& path)
{
    g_folderCalls.push_back("start " + std::to_string(kind) + " " + N(path));
    return u"/remembered/folder";
}
void RememberFolder(int kind, const CString& path)
{
    g_folderCalls.push_back("remember " + std::to_string(kind) + " " + N(path));
}

// Runs the copy dialog first without and then with the folder functions installed, and compares
// the starting folder the dialog was given.
TEST_F(DBWindowTest, TheEditableCopyStartsInTheDatabaseFolderAndRemembersTheChosenOne)
{
    const std::string db = People("book.mdb");
    vx::CommonDialogAnswer copy;
    copy.paths = {U(Path("copy.mdb"))};
    // Without the folder memory the dialog starts beside the source.
    {
        CDBDocEx doc;
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptCommonDialogs({copy});
        ASSERT_TRUE(doc.Connect(U(db), 2, u"", u"", u"", TRUE));
        ASSERT_EQ(vx::CommonDialogRecord().size(), 1u);
        // The expected folder keeps its closing slash, since the cut is made one past the last
        // one.
        EXPECT_EQ(N(vx::CommonDialogRecord()[0].initialDir), db.substr(0, db.rfind('/') + 1));
        doc.GetDBCtl()->CloseConnection();
    }
    // With it: the database kind's folder, and the chosen copy's folder remembered; a cancelled
    // dialog remembers nothing.
    g_folderCalls.clear();
    vx::dbwindow::SetFileFolderMemory(&RememberedFolder, &RememberFolder);
    {
        CDBDocEx doc;
        vx::ScriptCommonDialogs({}, false);
        vx::CommonDialogAnswer cancel;
        cancel.result = IDCANCEL;
        // The answers are used in order: the first Connect gets the copy's name, the second the
        // cancel.
        vx::ScriptCommonDialogs({copy, cancel});
        ScriptBoxes({IDYES}); // the copy is there already: replace it
        ASSERT_TRUE(doc.Connect(U(db), 2, u"", u"", u"", TRUE));
        EXPECT_FALSE(doc.Connect(U(db), 2, u"", u"", u"", TRUE));
        const auto calls = vx::CommonDialogRecord();
        // The count covers this block alone; the dialog of the block before must no longer be on
        // record.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(N(calls[0].kind), "save");
        EXPECT_EQ(N(calls[0].initialDir), "/remembered/folder");
        EXPECT_EQ(N(calls[1].initialDir), "/remembered/folder");
        doc.GetDBCtl()->CloseConnection();
    }
    // The functions are installed for the whole program and would otherwise stay in place for the
    // tests that follow.
    vx::dbwindow::SetFileFolderMemory(nullptr, nullptr);
    // The texts "start 1 " end in a space because the path passed is empty. No "remember" follows
    // the second start, as that dialog was cancelled.
    EXPECT_EQ(g_folderCalls, (std::vector<std::string>{"start 1 ", "remember 1 " + Path("copy.mdb"), "start 1 "}));
}

// Follows OpenCurrentTable through its fallbacks: first the last filter that worked, then an open
// without filter and sorting, then the previous table. Only the last of these is reported as a
// failure.
TEST_F(DBWindowTest, AFailingOpenFallsBackStepByStep)
{
    const std::string db = People();
    CDBDocEx doc;
    ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
    doc.m_strTableName = u"People";
    // SetFilter only stores the text; the open that follows tries it and makes it the last good
    // filter.
    doc.SetFilter(u"[Age] > 20");
    ASSERT_TRUE(doc.OpenCurrentTable());
    EXPECT_EQ(Names(doc), "Anna|Cili");

    // A filter that cannot open gives way to the last good one; the call succeeds.
    ScriptBoxes({});
    doc.SetFilter(u"[NoSuchField] = 1");
    // TRUE does not mean that the requested filter was used, so a caller has to read GetFilter to
    // learn which one is in force.
    ASSERT_TRUE(doc.OpenCurrentTable());
    EXPECT_EQ(N(doc.GetFilter()), "[Age] > 20");
    EXPECT_EQ(Names(doc), "Anna|Cili");

    // Sorted by name, descending.
    ASSERT_TRUE(doc.SortByField(0, TRUE));
    EXPECT_EQ(Names(doc), "Cili|Anna");
    EXPECT_EQ(doc.m_sortDir[0], 1);

    // A table that cannot open: the last good filter fails too, then the unsorted open fails,
    // and the previous table comes back while the call still reports failure.
    doc.m_strTableName = u"Gone";
    // This filter would work on People; it is the missing table that makes both filtered opens
    // fail.
    doc.SetFilter(u"[Age] > 1");
    EXPECT_FALSE(doc.OpenCurrentTable());
    EXPECT_EQ(N(doc.m_strTableName), "People");
    EXPECT_TRUE(doc.IsTableOpen());
    EXPECT_TRUE(doc.GetFilter().IsEmpty());
    EXPECT_EQ(doc.m_sortDir[0], 0);
    EXPECT_TRUE(doc.m_sortKey[0].IsEmpty());
    // With filter and sorting gone, all three people are back in stored order.
    EXPECT_EQ(Names(doc), "Anna|Béla|Cili");
    // The last table stays the one that opened.
    EXPECT_EQ(N(doc.GetRecordSource()->m_strLastTable), "People");
}

TEST_F(DBWindowTest, ASortOnANamelessFieldIsRefused)
{
    const std::string db = People();
    CDBDocEx doc;
    ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
    // Without an open table there is no field to sort by, so the call is refused.
    EXPECT_FALSE(doc.SortByField(0, FALSE)); // no table open yet
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    ASSERT_TRUE(doc.SortByField(2, FALSE));
    EXPECT_EQ(Names(doc), "Béla|Anna|Cili");
    // A second sort key is set by hand, so that the refusal below is seen to clear every level and
    // not just the first.
    doc.m_sortDir[1] = 1;
    doc.m_sortKey[1] = u"City";
    // The table has no field 99, so no name is found to sort by.
    EXPECT_FALSE(doc.SortByField(99, TRUE));
    EXPECT_EQ(doc.m_sortDir[0], 0);
    EXPECT_EQ(doc.m_sortDir[1], 0);
    EXPECT_EQ(doc.m_sortDir[2], 0);
    EXPECT_TRUE(doc.m_sortKey[1].IsEmpty());
}

// GetTableKind gives 1 for a table, 2 for a view and 0 for a name the catalog does not hold. How
// names are compared depends on the kind of database.
TEST_F(DBWindowTest, TableKindsByCatalogName)
{
    const std::string folder = Path("texts");
    vx::CreateFolderTree(std::string_view(folder));
    vx::test::WriteAll(folder + "/list.csv", "a,b\n1,2\n");
    CDBDocEx text;
    ASSERT_TRUE(text.OpenTextFile(U(folder + "/list.csv"), TRUE));
    // For a text file the table is the file itself, so opening it already sets the table name.
    EXPECT_EQ(N(text.m_strTableName), "list.csv");
    EXPECT_EQ(text.GetTableKind(u"list.csv"), 1);
    // Text tables are found in any letter case, and with # written in place of the dot.
    EXPECT_EQ(text.GetTableKind(u"LIST.CSV"), 1);
    EXPECT_EQ(text.GetTableKind(u"list#csv"), 1);
    EXPECT_EQ(text.GetTableKind(u"other.csv"), 0);
    ASSERT_TRUE(text.OpenCurrentTable());
    EXPECT_EQ(text.GetRecordCount(), 1);

    const std::string db = People();
    // The view selects from the same table, so kind 2 comes from its being a view and not from its
    // content.
    Sql(db, "CREATE VIEW Young AS SELECT * FROM People WHERE Age < 20;");
    CDBDocEx access;
    ASSERT_TRUE(access.OpenTextFile(U(db), TRUE));
    EXPECT_EQ(access.GetTableKind(u"People"), 1);
    // Other kinds compare names exactly.
    EXPECT_EQ(access.GetTableKind(u"people"), 0);
    EXPECT_EQ(access.GetTableKind(u"Young"), 2);
}

// Changes the city of the second record, leaves the record so that the change is saved, then
// undoes it from another position.
TEST_F(DBWindowTest, UndoRestoresTheLastFieldEditAfterAMove)
{
    const std::string db = People();
    CDBDocEx doc;
    ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    EXPECT_FALSE(doc.HasPendingEdit());
    doc.UndoFieldEdit(); // nothing remembered: nothing happens
    // Record 2 is Béla, whose city is Győr at the start.
    ASSERT_TRUE(doc.GetDBCtl()->MoveTo(2));
    // The access layer's will-change event remembers the old value.
    ASSERT_TRUE(doc.GetDBCtl()->SetFieldValue(1, vx::data::Variant::Bstr(u"Szeged"), FALSE));
    EXPECT_TRUE(doc.HasPendingEdit());
    EXPECT_EQ(N(doc.m_strEditedField), "City");
    // Leaving the record writes the change to the file, as the query below confirms, so the undo
    // has to write the old value and cannot merely cancel an edit.
    doc.GetDBCtl()->MoveLast();
    EXPECT_EQ(SqlText(db, "SELECT City FROM People WHERE Name = 'Béla'"), "Szeged");
    doc.UndoFieldEdit();
    EXPECT_FALSE(doc.HasPendingEdit());
    // The undo went back to the edited record and stayed there, although the cursor stood on the
    // last one.
    EXPECT_EQ(doc.GetAbsolutePosition(), 2);
    // Moving away once more writes the restored value before the file is queried.
    doc.GetDBCtl()->MoveFirst();
    EXPECT_EQ(SqlText(db, "SELECT City FROM People WHERE Name = 'Béla'"), "Győr");
}

// Checks that UpdateViews tells the label's frame twice, once at once and once through the message
// queue, and that a deleted document is no longer held by its binding.
TEST_F(DBWindowTest, NotificationsReachTheLabelWindow)
{
    // The label's child frame as the binding recorded it.
    class Frame : public CFrameWnd {
    public:
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            // Only the message's wParam is kept, in order of arrival; the message still goes on to
            // the base class.
            if (m == VXM_DB_CHANGED)
                seen.push_back(int(w));
            return CFrameWnd::WindowProc(m, w, l);
        }
        // The test owns the frame.
        void PostNcDestroy() override {}
        std::vector<int> seen;
    };
    // The frame lives on the stack, while MFC's own PostNcDestroy would delete it; the empty
    // override above prevents that.
    Frame frame;
    ASSERT_TRUE(frame.Create(nullptr, u"frame", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    CDBMergeEx binding;
    binding.m_frame = &frame;
    const std::string db = People();
    // Made on the heap so that it can be deleted before the binding, which the end of the test
    // depends on.
    auto* doc = new CDBDocEx(&binding);
    binding.SetDBDoc(doc);
    ASSERT_TRUE(doc->Connect(U(db), 0, u"", u"", u"", TRUE));
    doc->m_strTableName = u"People";
    ASSERT_TRUE(doc->OpenCurrentTable());
    doc->UpdateViews();
    // The 0 is there as soon as UpdateViews returns; the 1 was posted and arrives only when the
    // messages are pumped.
    EXPECT_EQ(frame.seen, std::vector<int>{0});
    vx::PumpMessages();
    EXPECT_EQ(frame.seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(doc->GetDBMainWnd(), &frame);
    // The document leaves the binding when it goes.
    delete doc;
    EXPECT_EQ(binding.GetDBDoc(), nullptr);
    frame.DestroyWindow();
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(DBWindowTest, TheGridRowFollowsTheRecordOnUpdate)
{
    const std::string db = People();
    CDBDocEx doc;
    // The document is a local variable, so the framework must not delete it when its last view
    // closes.
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    auto* view = new CDBViewEx;
    ASSERT_TRUE(view->CreateForDocument(&doc, nullptr, CRect(0, 0, 400, 200)));
    CDBGrid* grid = view->GetGrid();
    ASSERT_NE(grid, nullptr);
    // Three records and the heading row, so record n stands in grid row n.
    ASSERT_EQ(grid->GetRows(), 4);
    CDBCtl* ctl = doc.GetDBCtl();
    // Record position -> grid row after the update, from grid row 1.
    const std::pair<int, long> cases[] = {{1, 1}, {2, 2}, {3, 3}};
    for (const auto& [moves, row] : cases) {
        SCOPED_TRACE(moves);
        // Each case starts from row 1, so a row left by the case before cannot pass for the right
        // one.
        grid->SetRow(1);
        ctl->MoveFirst();
        // Counting starts at 1 because MoveFirst already stands on record 1: moves = 3 takes two
        // steps.
        for (int i = 1; i < moves; ++i)
            ctl->MoveNext();
        ASSERT_EQ(ctl->GetAbsolutePosition(), moves);
        doc.UpdateViews();
        EXPECT_EQ(grid->GetRow(), row);
        // The update may move the grid's row but not the record cursor it was taken from.
        EXPECT_EQ(ctl->GetAbsolutePosition(), moves);
    }
    // Past the last record the grid keeps its row.
    grid->SetRow(2);
    ctl->MoveLast();
    // One step past the last record leaves no current record for the grid to follow.
    ctl->MoveNext();
    doc.UpdateViews();
    EXPECT_EQ(grid->GetRow(), 2);
    // The view goes while the document it shows still exists.
    view->DestroyWindow();
}

// The option for a header row applies only to some kinds of file. OnTypeChange is called directly,
// so no dialog has to be run.
TEST_F(DBWindowTest, TheHeaderOptionFollowsTheChosenFilter)
{
    CDBFileDialog dialog(TRUE, TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, BuildDatabaseFilter());
    EXPECT_TRUE(dialog.HasHeaderOption());
    EXPECT_TRUE(dialog.m_bFirstRowHoldsNames);
    dialog.m_bFirstRowHoldsNames = FALSE;
    dialog.OnTypeChange(2); // Access names its own fields
    EXPECT_FALSE(dialog.IsHeaderOptionEnabled());
    dialog.OnTypeChange(3);
    EXPECT_TRUE(dialog.IsHeaderOptionEnabled());
    // The cleared choice survives the change to a kind without the option and back.
    EXPECT_FALSE(dialog.m_bFirstRowHoldsNames);
    EXPECT_EQ(dialog.GetFilters().size(), 5u);
}

// Five letters become five bytes, as the two accented ones take one byte each in the code page.
// The caller owns the buffer and frees it with delete[].
TEST_F(DBWindowTest, TextToTheCodePageEndsInTwoZeroBytes)
{
    CDBDoc doc;
    char* bytes = doc.ToMultiByte(u"árvíz", 5);
    // Building the string stops at the first zero byte, so what follows the text has to be checked
    // separately.
    EXPECT_EQ(std::string(bytes), "\xE1rv\xEDz");
    // The buffer has room for (5 + 2) * 4 = 28 bytes, and bytes 5 to 27 must all be zero, not just
    // the one after the text.
    for (int i = 5; i < (5 + 2) * 4; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    delete[] bytes;
}

} // namespace
} // namespace dbwtest
