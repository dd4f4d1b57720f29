// Connecting the label window to a database of several tables: the open sheet asks which
// table, Finish binds it and Cancel leaves the window unbound.
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbview.h"
#include "vx/base/registry.h"
#include "vx/document/vxdoc.h"
#include "vx/launcher/dbsheets.h"
#include "vx/merge/dbmerge.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/propsheet.h"
#include "vx/view/vxview.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Drives modal database sheets from inside the very calls that open them. OpenDatabase and the
// connect commands return only once their sheet is closed, so a test first hands OnSheet a
// callback; its timer fires in the dialog's own message loop, gets past the editing-mode dialog
// and lets the callback read and answer the sheet. Checks after the call then look at the window's
// document and pane. The fixture opens editor windows for each test, with this otherwise empty
// class as their view, and counts the open sheets seen.
class DBOpenSheetTestView : public CVxView {
    DECLARE_DYNCREATE(DBOpenSheetTestView)
};
IMPLEMENT_DYNCREATE(DBOpenSheetTestView, CVxView)

namespace {

// Registered while statics are initialised, because GoogleTest wants its environments before
// RUN_ALL_TESTS; it also takes ownership of the object. The variable exists for its initialiser.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Wide;

class DBOpenSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in a helper returns from that helper alone, so the wrapper is what
        // stops SetUp before it uses an app or frame that was not opened.
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame, RUNTIME_CLASS(DBOpenSheetTestView)));
        // What the program's start installs.
        vx::launcher::InstallDBSheets();
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
    }
    void TearDown() override { frametest::CloseEditorWindows(app, frame); }
    std::string Database(const std::string& name, const std::string& sql)
    {
        const std::string path = dir.path() + "/" + name;
        vx::test::Sql(path, sql);
        return path;
    }
    // Answers the editing-mode dialog with read-only and runs f on the open sheet once it is
    // up; counts the sheets shown.
    void OnSheet(std::function<void(vx::launcher::CDBOpenSheet&)> f)
    {
        // OnSheet returns at once and the timer does the work later, so whatever f captures by
        // reference has to live until the sheet has been answered. As a child of owner, the timer
        // goes with the fixture even when no sheet comes.
        auto* timer = new QTimer(&owner);
        QObject::connect(timer, &QTimer::timeout, [this, f, timer] {
            CWnd* modal = CWnd::FromWidget(QApplication::activeModalWidget());
            if (auto* mode = dynamic_cast<CDBModeDlg*>(modal)) {
                // Read when the dialog appears, not when OnSheet is called. Without it the
                // dialog's preset choice is confirmed unchanged.
                if (writable) {
                    // Moving the radio mark is not a click in Win32 terms, so BN_CLICKED follows
                    // to tell the dialog about the new choice.
                    mode->CheckRadioButton(IDC_DB_MODE_READONLY, IDC_DB_MODE_ORIGINAL, IDC_DB_MODE_ORIGINAL);
                    mode->SendMessage(WM_COMMAND, MAKELONG(IDC_DB_MODE_ORIGINAL, BN_CLICKED));
                }
                // The timer keeps running here, since the open sheet comes after this dialog and a
                // later tick has to find it.
                mode->SendMessage(WM_COMMAND, IDOK);
            } else if (auto* sheet = dynamic_cast<vx::launcher::CDBOpenSheet*>(modal)) {
                // Stopped before the pumping below, which could otherwise let this timer fire
                // again and run f a second time on the same sheet.
                timer->stop();
                for (int i = 0; i < 20; ++i)
                    vx::PumpMessages();
                ++sheets;
                f(*sheet);
            }
        });
        timer->start(5);
    }

    QObject owner;
    bool writable = false;
    vx::test::TempDir dir;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
    // Adds up over the whole test and leaves out mode dialogs and import sheets. Opening a
    // database and then changing its table gives 2.
    int sheets = 0;
};

// The tables differ in size, People with one row and Towns with two, so a record or row count
// tells which one was bound.
constexpr const char* kTwoTables = "CREATE TABLE People (Name TEXT); INSERT INTO People VALUES ('Anna');"
                                   "CREATE TABLE Towns (Town TEXT, Code INTEGER);"
                                   "INSERT INTO Towns VALUES ('Pécs', 7), ('Eger', 3);";

// Chooses the table on the sheet's table page and finishes.
void ChooseTableAndFinish(vx::launcher::CDBOpenSheet& sheet, const char16_t* name)
{
    // The table page has to be showing already. A sheet in mode 2 starts on its file page, so
    // callers there press Next first.
    ASSERT_EQ(sheet.GetActivePage(), &sheet.m_tablePage);
    CTreeCtrl& tree = sheet.m_tablePage.m_tree;
    // Stays null when no child of the group has the name, which the assertion after the loop
    // reports.
    HTREEITEM item = nullptr;
    for (HTREEITEM h = tree.GetChildItem(sheet.m_tablePage.m_group1); h; h = tree.GetNextSiblingItem(h))
        if (tree.GetItemText(h) == CString(name))
            item = h;
    ASSERT_NE(item, nullptr);
    tree.SelectItem(item);
    sheet.SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
    for (int i = 0; i < 20; ++i)
        vx::PumpMessages();
    // Next may already have completed the sheet while messages were pumped. Finish is pressed only
    // if the window still exists and the result is negative, as it is while the sheet is
    // undecided.
    if (sheet.GetSafeHwnd() && sheet.GetResult() < 0)
        sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
}

TEST_F(DBOpenSheet, TheChosenTableOfSeveralIsBound)
{
    const std::string db = Database("two.mdb", kTwoTables);
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) {
        // Mode 1 is what a file already given to OpenDatabase leads to: the sheet starts on the
        // table page, as ChooseTableAndFinish requires.
        EXPECT_EQ(sheet.m_mode, 1);
        ChooseTableAndFinish(sheet, u"Towns");
    });
    ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
    EXPECT_EQ(sheets, 1);
    CDBDocEx* doc = child->GetDBDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsTableOpen());
    EXPECT_EQ(doc->m_strTableName, CString(u"Towns"));
    EXPECT_EQ(doc->GetRecordCount(), 2);
    EXPECT_NE(child->GetDBPane(), nullptr);
}

TEST_F(DBOpenSheet, CancelLeavesTheWindowUnbound)
{
    const std::string db = Database("two.mdb", kTwoTables);
    // Posted, not sent: the modal loop then handles the cancel after this callback has returned,
    // not while the sheet is still in use here.
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) { sheet.PostMessage(WM_COMMAND, IDCANCEL, 0); });
    EXPECT_FALSE(child->OpenDatabase(Wide(db), 0));
    // One sheet seen means the false result comes from Cancel and not from a failure before the
    // sheet.
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    EXPECT_EQ(child->GetDBPane(), nullptr);
}

TEST_F(DBOpenSheet, ALoneTableIsTakenWithoutWaitingForTheUser)
{
    const std::string db = Database("one.mdb", "CREATE TABLE People (Name TEXT); INSERT INTO People VALUES ('Anna');");
    // A sheet still waiting for the user is cancelled here.
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) {
        // A result of 0 or more means the sheet finished by itself during OnSheet's pumping. The
        // cancel makes a sheet that still waits fail OpenDatabase instead of hanging the test.
        if (sheet.GetResult() < 0)
            sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
    ASSERT_NE(child->GetDBDocument(), nullptr);
    EXPECT_EQ(child->GetDBDocument()->m_strTableName, CString(u"People"));
}

TEST_F(DBOpenSheet, ThePaneImportsThroughTheWizard)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Text", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              0);
    const std::u16string format = u"CSVDelimited";
    // The size is in bytes and includes the terminating null: 12 characters plus 1, times 2, is
    // 26.
    RegSetValueExW(h, u"Format", 0, REG_SZ, reinterpret_cast<const BYTE*>(format.c_str()), DWORD((format.size() + 1) * 2));
    RegCloseKey(h);
    const std::string db = Database("items.mdb", "CREATE TABLE Items (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
                                                 "Qty INTEGER); INSERT INTO Items (Name, Qty) VALUES ('Old', 1);");
    const std::string csv = dir.path() + "/in.csv";
    vx::test::WriteAll(csv, "Name,Qty\nAnna,3\nBela,4\n");
    // Has to precede OpenDatabase, since the timer reads it as soon as the mode dialog is up.
    writable = true;
    // With a single table there is nothing to choose, but OnSheet is still needed to answer the
    // mode dialog.
    OnSheet([](vx::launcher::CDBOpenSheet&) {});
    ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
    CDBMainWnd* pane = child->GetDBPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->CanImport());
    // Cancel imports nothing.
    auto* cancel = new QTimer(&owner);
    // OnSheet looks for the open sheet, so the import sheet, a different class, gets a timer of
    // its own.
    QObject::connect(cancel, &QTimer::timeout, [cancel] {
        if (auto* sheet = dynamic_cast<vx::launcher::CDBImportSheet*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
            // Left running, this timer would also cancel the second import further down.
            cancel->stop();
            sheet->PostMessage(WM_COMMAND, IDCANCEL, 0);
        }
    });
    cancel->start(5);
    EXPECT_FALSE(pane->ImportTextFile(Wide(csv)));
    // Just the record inserted with the table; the two CSV rows have not been added.
    EXPECT_EQ(child->GetDBDocument()->GetRecordCount(), 1);
    struct Seen {
        int sheets = 0;
        CString firstField, firstChoice;
    } seen;
    auto* timer = new QTimer(&owner);
    // Capturing seen by reference works because ImportTextFile does not return until this sheet is
    // closed.
    QObject::connect(timer, &QTimer::timeout, [&seen, timer] {
        auto* sheet = dynamic_cast<vx::launcher::CDBImportSheet*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!sheet)
            return;
        timer->stop();
        ++seen.sheets;
        for (int i = 0; i < 20; ++i)
            vx::PumpMessages();
        sheet->SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
        for (int i = 0; i < 20; ++i)
            vx::PumpMessages();
        // Row 1 reads Name in both columns although the table's first column is Id: the CSV column
        // is paired with the field of the same name without a choice by the user.
        seen.firstField = sheet->m_importPage.CellText(1, 0);
        seen.firstChoice = sheet->m_importPage.CellText(1, 1);
        sheet->SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    });
    timer->start(5);
    EXPECT_TRUE(pane->ImportTextFile(Wide(csv)));
    EXPECT_EQ(seen.sheets, 1);
    EXPECT_EQ(seen.firstField, CString(u"Name"));
    EXPECT_EQ(seen.firstChoice, CString(u"Name"));
    CDBDocEx* doc = child->GetDBDocument();
    ASSERT_NE(doc, nullptr);
    // The old record plus Anna and Bela from the file.
    EXPECT_EQ(doc->GetRecordCount(), 3);
    ASSERT_NE(pane->GetGridView(), nullptr);
    ASSERT_NE(pane->GetGridView()->GetGrid(), nullptr);
    // The header row and the three records.
    EXPECT_EQ(pane->GetGridView()->GetGrid()->GetRows(), 4);
}

TEST_F(DBOpenSheet, ChangeTableShowsTheChosenTableInThePane)
{
    const std::string db = Database("two.mdb", kTwoTables);
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) { ChooseTableAndFinish(sheet, u"Towns"); });
    ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
    CStateCmdUI ui;
    ui.m_nID = 11904;
    child->OnUpdateChangeTable(&ui);
    EXPECT_TRUE(ui.m_bEnabled);
    // Starts at -1, so the later check for 1 also proves that the callback ran.
    int mode = -1;
    OnSheet([&mode](vx::launcher::CDBOpenSheet& sheet) {
        mode = sheet.m_mode;
        ChooseTableAndFinish(sheet, u"People");
    });
    child->SendMessage(WM_COMMAND, 11904, 0);
    // One sheet from OpenDatabase and one from the command.
    EXPECT_EQ(sheets, 2);
    EXPECT_EQ(mode, 1);
    CDBDocEx* doc = child->GetDBDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_strTableName, CString(u"People"));
    CDBGrid* grid = child->GetDBPane()->GetGridView()->GetGrid();
    ASSERT_NE(grid, nullptr);
    // The header row and Anna's record; Towns would give 3.
    EXPECT_EQ(grid->GetRows(), 2);
    // Row 0 is the header. The single field of People is found in column 2.
    EXPECT_EQ(grid->GetTextMatrix(1, 2), CString(u"Anna"));
}

TEST_F(DBOpenSheet, ChangeDatabaseStartsTheFivePagesFromTheOpenDatabase)
{
    const std::string db = Database("two.mdb", kTwoTables);
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) { ChooseTableAndFinish(sheet, u"Towns"); });
    ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
    struct Seen {
        int mode = -1, pages = 0;
        CString path;
    } seen;
    OnSheet([&seen](vx::launcher::CDBOpenSheet& sheet) {
        // Copied out here, because the sheet is already closed when the test compares the values.
        seen.mode = sheet.m_mode;
        seen.pages = sheet.GetPageCount();
        seen.path = sheet.m_filePage.m_path;
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    child->SendMessage(WM_COMMAND, 11903, 0);
    EXPECT_EQ(seen.mode, 2);
    EXPECT_EQ(seen.pages, 5);
    EXPECT_EQ(seen.path, CString(Wide(db)));
    // Cancel leaves the label without a database.
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    EXPECT_EQ(child->GetDBPane(), nullptr);
    // Going on from the preset file to another table binds that one.
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) { ChooseTableAndFinish(sheet, u"Towns"); });
    // The cancel dropped the binding, so the database is opened afresh before the command is tried
    // again.
    ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) {
        // The file page already holds the open database's path, so Next can go on to the table
        // page without typing.
        sheet.SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
        for (int i = 0; i < 40; ++i)
            vx::PumpMessages();
        ChooseTableAndFinish(sheet, u"People");
    });
    child->SendMessage(WM_COMMAND, 11903, 0);
    CDBDocEx* doc = child->GetDBDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_strTableName, CString(u"People"));
    EXPECT_NE(child->GetDBPane(), nullptr);
}

TEST_F(DBOpenSheet, TheFirstConnectGoesThroughTheFivePages)
{
    const std::string db = Database("two.mdb", kTwoTables);
    struct Seen {
        int mode = -1, pages = 0;
        // A non-empty start value, so the later check for an empty path fails if the callback
        // never ran.
        CString path = u"unset";
    } seen;
    // Cancel leaves the window unbound; a file typed on the first page then binds its table.
    OnSheet([&seen](vx::launcher::CDBOpenSheet& sheet) {
        seen.mode = sheet.m_mode;
        seen.pages = sheet.GetPageCount();
        seen.path = sheet.m_filePage.m_path;
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    child->SendMessage(WM_COMMAND, 11901, 0);
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(seen.mode, 2);
    EXPECT_EQ(seen.pages, 5);
    EXPECT_EQ(seen.path, CString());
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    EXPECT_EQ(child->GetDBPane(), nullptr);

    const CString path(Wide(db));
    OnSheet([path](vx::launcher::CDBOpenSheet& sheet) {
        sheet.m_filePage.SetDlgItemText(10160, path);
        // The page enables Next once it has seen the path.
        for (int i = 0; i < 20; ++i)
            vx::PumpMessages();
        sheet.SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
        for (int i = 0; i < 40; ++i)
            vx::PumpMessages();
        ChooseTableAndFinish(sheet, u"Towns");
    });
    // The same command as before the cancel, showing that a cancelled connect does not prevent a
    // later one.
    child->SendMessage(WM_COMMAND, 11901, 0);
    EXPECT_EQ(sheets, 2);
    CDBDocEx* doc = child->GetDBDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_strTableName, CString(u"Towns"));
    EXPECT_EQ(doc->GetRecordCount(), 2);
    EXPECT_NE(child->GetDBPane(), nullptr);
    const std::vector<CString> recent = vx::dbwindow::ReadRecentDatabases();
    ASSERT_FALSE(recent.empty());
    // Binding through the sheet also records the file, at the front of the recent list.
    EXPECT_EQ(recent.front(), path);
}

TEST_F(DBOpenSheet, MergeFieldsShowOnlyTheFieldPage)
{
    const std::string db = Database("two.mdb", kTwoTables);
    OnSheet([](vx::launcher::CDBOpenSheet& sheet) { ChooseTableAndFinish(sheet, u"Towns"); });
    ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
    // A label without objects that take a field offers no merge-field command.
    CStateCmdUI ui;
    ui.m_nID = 706;
    child->OnUpdateMergeFields(&ui);
    EXPECT_FALSE(ui.m_bEnabled);
    struct Seen {
        int mode = -1, pages = 0;
    } seen;
    // This callback may not run at all; seen then keeps its start values and the checks on it are
    // skipped.
    OnSheet([&seen](vx::launcher::CDBOpenSheet& sheet) {
        seen.mode = sheet.m_mode;
        seen.pages = sheet.GetPageCount();
        // OnSheet has pumped messages before this point, so the sheet may have finished already
        // and leave nothing to cancel.
        if (sheet.GetSafeHwnd() && sheet.GetResult() < 0)
            sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    // Called directly, so the disabled state reported above does not stop it.
    child->OnMergeFields();
    // With nothing to bind the field page may finish before the sheet is seen.
    if (sheets == 2) {
        // Mode 0 has the field page alone, against the five pages of mode 2. The count of 2
        // includes the sheet that OpenDatabase showed.
        EXPECT_EQ(seen.mode, 0);
        EXPECT_EQ(seen.pages, 1);
    }
    // Holds whether the field page was cancelled or finished by itself: the binding survives,
    // unlike after Cancel in mode 2.
    EXPECT_NE(child->GetDBDocument(), nullptr);
}

} // namespace
