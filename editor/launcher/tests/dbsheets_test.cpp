// The database window's wizards: the open sheet's pages, titles and presets by mode, the SQL
// Server sheet's presets and Cancel, and the import wizard over a SQLite table and a CSV file.
#include "launchsheet_fixture.h"

#include "vx/base/registry.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/document/vedoc.h"
#include "vx/frame/sidebarextras.h"
#include "vx/launcher/dbsheets.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/sqlsheet.h"
#include "vx/document/doctemplate.h"
#include "vx/testing/sqlfile.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/propsheet.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>

using namespace vx::launcher;
using launchertest::N;
using launchertest::W;

namespace {

// Joins the shipped resource scripts with a small string table of the texts these tests compare
// against, such as "(Nincs)", the first entry in the import choices. The library is built on the
// first call and shared by the later ones.
std::shared_ptr<vx::ResourceLibrary> SheetStrings()
{
    static std::shared_ptr<vx::ResourceLibrary> lib = launchertest::ShippedScripts(
        {"launcher.vxrc", "wizard.vxrc", "dbsheets.vxrc", "dbicons.vxrc"},
        "STRINGTABLE\nBEGIN\n    309 \"(Nincs)\"\n    602 \"A fájlt nem lehet megnyitni!\"\n"
        "    11703 \"Adatbázis megnyitása\"\n    11705 \"lekérdezés\"\n"
        "    11716 \"Igen/Nem\\nBe/Ki\\nIgaz/Hamis\"\n    22851 \"Mind\"\nEND\n");
    return lib;
}

class DBSheets : public launchertest::LauncherTest {
protected:
    // The application comes first, then the base fixture, then the strings, so that they are in
    // place before the document or a sheet is created. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        LauncherTest::SetUp();
        ASSERT_TRUE(SheetStrings());
        vx::SetResourceLibrary(SheetStrings());
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
    }
    CVeDoc doc;
};

// Checks the pages straight after AddModePages, without showing a window. Mode 1, for example,
// must give two pages, the table page at index 0 and the field page at index 1, both under the
// table title.
TEST_F(DBSheets, TheModeChoosesThePagesAndTheirTitle)
{
    struct Case {
        int mode;
        // The numbers index the array named all below, so its order and this key have to stay in
        // step.
        std::vector<int> pages; // 0 file, 1 text, 2 server, 3 table, 4 fields
        const char* title;
    };
    for (const Case& c : {Case{0, {4}, "Adatmező"}, Case{1, {3, 4}, "Táblázatkijelölés"},
                          Case{2, {0, 1, 2, 3, 4}, "Adatbázis megnyitása"},
                          Case{5, {0, 1, 2, 3, 4}, "Adatbázis megnyitása"}}) {
        CDBOpenSheet sheet(&doc, c.mode);
        sheet.AddModePages();
        const CPropertyPage* all[] = {&sheet.m_filePage, &sheet.m_csvPage, &sheet.m_sqlPage, &sheet.m_tablePage,
                                      &sheet.m_fieldPage};
        // The count is asserted first, so the loop below does not ask the sheet for a page it
        // lacks.
        ASSERT_EQ(sheet.GetPageCount(), int(c.pages.size())) << c.mode;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(sheet.GetPage(int(i)), all[c.pages[i]]) << c.mode;
            EXPECT_EQ(N(sheet.GetPage(int(i))->GetCaption()), c.title) << c.mode;
        }
        EXPECT_TRUE(sheet.IsWizard());
        EXPECT_EQ(sheet.GetWizardDocument(), &doc);
    }
}

// The same m_presetPath is a file path in the first block and a database name in the second;
// calling SetPresetServer makes the difference. In both blocks the page that is not meant must
// stay empty.
TEST_F(DBSheets, APresetPathGoesToTheFilePageUnlessAServerWasPreset)
{
    {
        // The server page's own default server is no preset.
        CDBOpenSheet sheet(&doc, 2);
        sheet.m_presetPath = u"/data/people.mdb";
        sheet.m_firstRowHoldsNames = 0;
        sheet.AddModePages();
        EXPECT_EQ(N(sheet.m_filePage.m_path), "/data/people.mdb");
        EXPECT_EQ(sheet.m_filePage.m_header, 0);
        EXPECT_TRUE(sheet.m_sqlPage.m_database.IsEmpty());
    }
    {
        CDBOpenSheet sheet(&doc, 2);
        sheet.m_presetPath = u"Stock";
        // The server is preset before AddModePages, and the page members are read only after that
        // call.
        sheet.SetPresetServer(u"srv1", 1);
        sheet.AddModePages();
        EXPECT_EQ(N(sheet.m_sqlPage.m_database), "Stock");
        EXPECT_EQ(N(sheet.m_sqlPage.m_server), "srv1");
        EXPECT_EQ(sheet.m_sqlPage.m_keepServer, 1);
        EXPECT_TRUE(sheet.m_filePage.m_path.IsEmpty());
    }
}

// DoModal does not return until the sheet closes, so the callback that cancels it is registered
// beforehand. The command is posted rather than sent, which lets the callback finish before the
// sheet handles it.
TEST_F(DBSheets, CancelOnEitherSheetAnswersCancel)
{
    CDBOpenSheet open(&doc, 2);
    launchertest::WhenModal([&] { open.PostMessage(WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(open.DoModal(), IDCANCEL);

    CDBSqlSheet sql(&doc);
    sql.SetServerName(u"srv2");
    sql.SetDatabaseName(u"Stock");
    sql.SetUseIntegratedSecurity(0);
    sql.SetSaveServerName(1);
    launchertest::WhenModal([&] {
        EXPECT_EQ(sql.GetPageCount(), 1);
        EXPECT_EQ(sql.GetActivePage(), &sql.m_sqlPage);
        EXPECT_EQ(N(sql.m_sqlPage.GetCaption()), "Adatbázis megnyitása");
        sql.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sql.DoModal(), IDCANCEL);
    // What the setters stored has to survive Cancel: the page still holds the server, the database
    // and both flags after the sheet has closed.
    EXPECT_EQ(sql.GetSaveServerName(), 1);
    EXPECT_EQ(N(sql.m_sqlPage.m_server), "srv2");
    EXPECT_EQ(N(sql.m_sqlPage.m_database), "Stock");
    EXPECT_EQ(sql.m_sqlPage.m_integrated, 0);
}

// RunDBSqlSheet makes its own sheet, so the callback finds it as the active modal widget. With
// presetKeep true the box starts at the request's 1; with presetKeep false the same 1 is passed
// over and the box starts at 0. Ticking the box must bring 1 back in the request, even though the
// sheet is cancelled.
TEST_F(DBSheets, TheSqlSheetRunnerPresetsThePageAndReturnsTheKeepAnswer)
{
    struct Case {
        bool presetKeep;
        int keep;
        int expectedKeep; // the page's box when it is shown
    };
    for (const Case& c : {Case{true, 1, 1}, Case{false, 1, 0}}) {
        VxSqlSheetRequest request;
        request.serverName = u"srv3";
        request.databaseName = u"Orders";
        request.integratedSecurity = TRUE;
        request.presetKeepServerName = c.presetKeep;
        request.keepServerName = c.keep;
        // The page's values are copied out here because the sheet exists only while the runner is
        // working. The two numbers start at -1, a value no case expects, so a callback that did
        // not run shows up as a failure.
        struct Seen {
            CString server, database;
            int integrated = -1, keep = -1;
        } seen;
        launchertest::WhenModal([&] {
            auto* sheet = dynamic_cast<CDBSqlSheet*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            ASSERT_NE(sheet, nullptr);
            seen = {sheet->m_sqlPage.m_server, sheet->m_sqlPage.m_database, sheet->m_sqlPage.m_integrated,
                    sheet->m_sqlPage.m_keepServer};
            // The user ticks the keep box before cancelling.
            sheet->m_sqlPage.CheckDlgButton(10205, BST_CHECKED);
            // Moves the tick from the control into the page's members.
            sheet->m_sqlPage.UpdateData(TRUE);
            sheet->PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(RunDBSqlSheet(&doc, request), IDCANCEL);
        EXPECT_EQ(N(seen.server), "srv3");
        EXPECT_EQ(N(seen.database), "Orders");
        EXPECT_EQ(seen.integrated, 1);
        EXPECT_EQ(seen.keep, c.expectedKeep) << c.presetKeep;
        EXPECT_EQ(request.keepServerName, 1);
    }
}

// A label whose stored binding names a server: reopening it goes to the connection sheet.
class ServerReconnect : public DBSheets {
protected:
    void SetUp() override
    {
        DBSheets::SetUp();
        // The document is a fixture member and not a heap object, so TearDown takes it out of the
        // template again. The template belongs to the derived class and is therefore destroyed
        // before the document.
        tmpl.AddDocument(&doc);
        merge = doc.GetMergeBinding() ? doc.GetMergeBinding() : doc.CreateMergeBinding();
        ASSERT_NE(merge, nullptr);
        Bind();
    }
    // The stored binding as a label read from a file holds it.
    void Bind()
    {
        // Starts from nothing each time, because a test may call this repeatedly and a cancelled
        // reconnect clears the binding. The recorded requests are emptied too, so a later count
        // covers one reconnect only.
        merge->Clear();
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = u"Shop";
        list->m_table = u"People";
        CDBMergeField f(u"Name", 202);
        f.m_name = u"Name";
        list->AddField(f);
        // The store owns the list from here on, and the local pointer is empty afterwards.
        merge->m_store.m_lists.push_back(std::move(list));
        merge->m_store.m_bSqlServer = TRUE;
        merge->m_store.m_strDatabasePath = u"Shop";
        merge->m_store.m_strMergeTable = u"People";
        g_requests.clear();
    }
    void TearDown() override
    {
        SetSqlSheetRunner(nullptr);
        tmpl.RemoveDocument(&doc);
        DBSheets::TearDown();
    }
    // Takes the place of the connection sheet. It records the request before changing it, so the
    // tests see what the document asked, and then reports the keep box as ticked. It is passed as
    // a plain function pointer, which is why its state sits in static members.
    static INT_PTR Answer(CVxDoc*, VxSqlSheetRequest& request)
    {
        g_requests.push_back(request);
        request.keepServerName = 1;
        return g_answer;
    }
    static inline std::vector<VxSqlSheetRequest> g_requests;
    static inline INT_PTR g_answer = IDCANCEL;
    CVxDocTemplate tmpl{1, RUNTIME_CLASS(CVeDoc), nullptr, nullptr};
    CDBMerge* merge = nullptr;
};

// Each case runs one reconnect and expects exactly one request to the sheet. The first lacks
// integrated security and the second a server name, and both must come without a preset keep flag.
// The third has all its settings but fails to open, so it carries the stored keep flag, and it
// alone leaves the document modified.
TEST_F(ServerReconnect, AnIncompleteOrFailingServerAsksTheSheet)
{
    struct Case {
        const char* what;
        const char16_t* server;
        BOOL integrated;
        BOOL storedKeep;
        INT_PTR answer;
        bool presetKeep; // only after an open that failed
        bool modified;
    };
    const Case cases[] = {
        {"no integrated security, Cancel", u"srv", FALSE, TRUE, IDCANCEL, false, false},
        {"no server name, OK", u"", TRUE, FALSE, IDOK, false, false},
        {"a server that does not answer, OK", u"127.0.0.1,1", TRUE, TRUE, IDOK, true, true},
    };
    for (const Case& c : cases) {
        Bind();
        merge->m_store.m_strServerName = c.server;
        merge->m_store.m_bUseSSPI = c.integrated;
        merge->m_store.m_bServerNameSet = c.storedKeep;
        // Cleared after the binding is set up, so the flag read at the end of the case comes from
        // the reconnect.
        doc.SetModifiedFlag(FALSE);
        g_answer = c.answer;
        SetSqlSheetRunner(&Answer);
        doc.ReconnectDatabase(nullptr, u"/nowhere/label.lbx");
        // Has to be fatal, because the next line reads element 0.
        ASSERT_EQ(g_requests.size(), 1u) << c.what;
        const VxSqlSheetRequest& r = g_requests[0];
        EXPECT_EQ(r.serverName, CString(c.server)) << c.what;
        EXPECT_EQ(N(r.databaseName), "Shop") << c.what;
        EXPECT_EQ(r.integratedSecurity, c.integrated) << c.what;
        EXPECT_EQ(r.presetKeepServerName, c.presetKeep) << c.what;
        if (c.presetKeep)
            EXPECT_EQ(r.keepServerName, c.storedKeep ? 1 : 0) << c.what;
        if (c.answer == IDCANCEL) {
            // Cancel leaves the label without its binding.
            EXPECT_TRUE(merge->IsFieldListEmpty()) << c.what;
        } else {
            EXPECT_FALSE(merge->IsFieldListEmpty()) << c.what;
            // In the second case the stored flag was FALSE, so TRUE here can only come from the 1
            // that Answer put in the request.
            EXPECT_TRUE(merge->m_store.m_bServerNameSet) << c.what;
        }
        EXPECT_EQ(bool(doc.IsModified()), c.modified) << c.what;
    }
}

// No runner is installed here, since TearDown removes the one an earlier test may have set. The
// document has nobody to ask, and the result must match that of Cancel: an empty field list.
TEST_F(ServerReconnect, WithoutASheetTheBindingIsCleared)
{
    merge->m_store.m_strServerName = u"srv";
    doc.ReconnectDatabase(nullptr, u"/nowhere/label.lbx");
    EXPECT_TRUE(g_requests.empty());
    EXPECT_TRUE(merge->IsFieldListEmpty());
}

// Opens a table with a counter, a text, a number and a second text field, and gives each test a
// sheet that imports in.csv into it. A test calls Start with the file's contents and then moves on
// with Next.
class ImportWizard : public DBSheets {
protected:
    void SetUp() override
    {
        DBSheets::SetUp();
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Text", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  0);
        const std::u16string format = u"CSVDelimited";
        // The length is given in bytes and includes the closing zero: CSVDelimited has 12
        // characters, so (12 + 1) * 2 = 26.
        RegSetValueExW(h, u"Format", 0, REG_SZ, reinterpret_cast<const BYTE*>(format.c_str()),
                       DWORD((format.size() + 1) * 2));
        RegCloseKey(h);
        db = Path("items.mdb");
        vx::test::Sql(db, "CREATE TABLE Items (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Qty INTEGER, "
                          "Note TEXT);");
        ASSERT_TRUE(dbdoc.Connect(W(db), 0, u"", u"", u"", TRUE));
        dbdoc.m_strTableName = u"Items";
        ASSERT_TRUE(dbdoc.OpenCurrentTable());
        // A leftover assignment, planted so that a test can check that the import page drops it.
        dbdoc.m_importFieldMap.SetAt(u"Stale", u"x");
    }
    // The sheet is null when a test ended before Start, and may have no window when creation
    // failed. It goes before the base fixture is taken down.
    void TearDown() override
    {
        if (sheet && sheet->GetSafeHwnd())
            sheet->DestroyWindow();
        sheet.reset();
        DBSheets::TearDown();
    }
    // The file is written first, since the sheet is given its path on construction. The ASSERT
    // leaves only this helper, so the test body goes on and its own page checks have to catch a
    // failure.
    void Start(const std::string& csv)
    {
        vx::test::WriteAll(Path("in.csv"), csv);
        sheet = std::make_unique<CDBImportSheet>(&dbdoc, W(Path("in.csv")));
        sheet->AddSheetPages();
        ASSERT_TRUE(sheet->Create());
        Settle();
    }
    // Runs several rounds because handling one message may post another. The fixed number keeps a
    // message that posts itself again from hanging the test.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i)
            vx::PumpMessages();
    }
    void Next()
    {
        sheet->SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
        Settle();
    }
    std::string db;
    CDBDocEx dbdoc;
    std::unique_ptr<CDBImportSheet> sheet;
};

// Follows one import from the file to the stored rows: which columns each field is offered, which
// edits are accepted, what Finish puts into the document's map, and what the table holds
// afterwards.
TEST_F(ImportWizard, FieldsAreOfferedTheColumnsTheirTypeTakesAndFinishStoresTheAssignment)
{
    // "Qty" has a value that is no number: it is offered to the text fields only.
    Start("Name,Qty,Count\nAnna,3,1\nBela,x,2\n");
    EXPECT_EQ(sheet->GetActivePage(), &sheet->m_csvPage);
    Next();
    CDBImportPage& page = sheet->m_importPage;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    ASSERT_TRUE(page.m_grid);
    // Back and Finish, and Finish reads "OK".
    CWnd* finish = sheet->GetDlgItem(ID_WIZFINISH);
    ASSERT_TRUE(finish);
    CString finishText;
    finish->GetWindowText(finishText);
    EXPECT_EQ(N(finishText), "OK");
    EXPECT_TRUE(finish->IsWindowEnabled());
    // The counter field cannot be written: no row.
    ASSERT_EQ(page.m_grid->rowCount(), 4);
    EXPECT_EQ(N(page.CellText(0, 0)), "Adatbázis mező");
    EXPECT_EQ(N(page.CellText(0, 1)), "Importálandó mezők");
    struct Row {
        const char* field;
        const char* shown;
        const char* choices;
    };
    // Name is preset because a column has the same name. Qty also has a namesake, but the "x" in
    // it rules it out for a number field, which leaves Count. Note has no column of its name and
    // starts unassigned.
    const Row rows[] = {{"Name", "Name", "(Nincs)|Name|Qty|Count"},
                        {"Qty", "(Nincs)", "(Nincs)|Count"},
                        {"Note", "(Nincs)", "(Nincs)|Name|Qty|Count"}};
    ASSERT_EQ(page.m_choices.size(), 3u);
    // Grid row 0 is the heading, so field r stands in grid row r + 1 while its choices are at
    // index r.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(N(page.CellText(r + 1, 0)), rows[r].field);
        EXPECT_EQ(N(page.CellText(r + 1, 1)), rows[r].shown) << rows[r].field;
        EXPECT_EQ(N(page.m_choices[size_t(r)]), rows[r].choices) << rows[r].field;
    }
    // Column 0 is never edited; column 1 takes only a text of its row's list.
    EXPECT_FALSE(page.OnBeforeEdit(1, 0));
    EXPECT_TRUE(page.OnBeforeEdit(2, 1));
    // Row 0 holds the headings and cannot be edited in either column.
    EXPECT_FALSE(page.OnBeforeEdit(0, 1));
    // Grid row 2 is the number field, whose list lacks Qty, so this call must change nothing;
    // Count is on the list and is accepted.
    page.SetChoice(2, u"Qty");
    EXPECT_EQ(N(page.CellText(2, 1)), "(Nincs)");
    page.SetChoice(2, u"Count");
    EXPECT_EQ(N(page.CellText(2, 1)), "Count");
    // The old assignment went when the page came up.
    CString column;
    EXPECT_FALSE(dbdoc.m_importFieldMap.Lookup(u"Stale", column));
    sheet->SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    Settle();
    EXPECT_EQ(sheet->GetResult(), ID_WIZFINISH);
    ASSERT_TRUE(dbdoc.m_importFieldMap.Lookup(u"Name", column));
    EXPECT_EQ(N(column), "Name");
    ASSERT_TRUE(dbdoc.m_importFieldMap.Lookup(u"Qty", column));
    EXPECT_EQ(N(column), "Count");
    // The map leads from field to column. An unassigned field is still entered, with an empty
    // column name, so Lookup succeeds.
    ASSERT_TRUE(dbdoc.m_importFieldMap.Lookup(u"Note", column));
    EXPECT_TRUE(column.IsEmpty());
    // The document imports with that assignment.
    EXPECT_EQ(dbdoc.ImportTextFile(W(Path("in.csv")), L',', TRUE), 3);
    dbdoc.GetDBCtl()->CloseConnection();
    // Qty holds 1 and 2 from the Count column, so the "x" in the file's Qty column does no harm,
    // and the unassigned Note is stored as NULL.
    EXPECT_EQ(vx::test::SqlText(db, "SELECT Name, Qty, Note FROM Items ORDER BY Id"), "Anna|1|NULL;Bela|2|NULL");
}

TEST_F(ImportWizard, TheImportPageShowsItsIconAndItsCaptionAsAHeading)
{
    Start("Name,Qty\nAnna,3\n");
    Next();
    CDBImportPage& page = sheet->m_importPage;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    auto* icon = dynamic_cast<CStatic*>(page.GetDlgItem(11420));
    ASSERT_TRUE(icon);
    ASSERT_TRUE(icon->GetIcon());
    const QImage picture = vx::IconImage(icon->GetIcon());
    ASSERT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    // qRgb sets full opacity, so this checks that the point is opaque as well as its colour, while
    // the corner above has to be fully transparent.
    EXPECT_EQ(picture.pixel(2, 2), qRgb(60, 80, 130));
    auto* head = dynamic_cast<CHeadSignStaticText*>(page.GetDlgItem(11422));
    ASSERT_TRUE(head);
    // Alpha FF, then red 59, green 67 and blue C8: the same colour the pixel search below looks
    // for.
    EXPECT_EQ(head->GetColor(), 0xFF5967C8u);
    CString caption;
    head->GetWindowText(caption);
    EXPECT_EQ(N(caption), "Importált &mezők hozzárendelése");
    // The heading's square is drawn in the caption colour.
    CRect r;
    head->GetClientRect(&r);
    QImage drawn(r.Width(), r.Height(), QImage::Format_ARGB32);
    // The image starts fully transparent, so a matching pixel can only come from Render. The
    // search covers the left quarter and stops at the first hit.
    drawn.fill(0);
    head->Render(drawn);
    bool square = false;
    for (int y = 0; y < drawn.height() && !square; ++y)
        for (int x = 0; x < drawn.width() / 4 && !square; ++x)
            square = drawn.pixel(x, y) == qRgb(0x59, 0x67, 0xC8);
    EXPECT_TRUE(square);
}

// Next must be refused when the file has no content, so the import page does not become active.
TEST_F(ImportWizard, AnEmptyFileKeepsTheImportPageShut)
{
    Start("");
    Next();
    EXPECT_NE(sheet->GetActivePage(), &sheet->m_importPage);
}

} // namespace

namespace {

TEST_F(ImportWizard, TheImportPageGetsTheSourceAndTheDelimiterChosenOnTheConversionPage)
{
    Start("Name;Qty\nAnna;3\n");
    CDBCsvConvDlg& csv = sheet->m_csvPage;
    CWnd* combo = csv.GetDlgItem(11290);
    ASSERT_TRUE(combo);
    combo->SetWindowText(u";");
    // The text was set by the program, so the test sends the edit notification itself. The low
    // word is the control's number and the high word the notification code.
    csv.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(11290, CBN_EDITCHANGE)), LPARAM(combo->GetSafeHwnd()));
    Next();
    CDBImportPage& page = sheet->m_importPage;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    // The file itself, not a converted copy, with the delimiter chosen and its header row.
    EXPECT_EQ(N(page.m_convertedPath), Path("in.csv"));
    EXPECT_EQ(page.m_delimiter, u';');
    EXPECT_EQ(page.m_hasNames, 1);
    ASSERT_GE(page.m_choices.size(), 1u);
    // Two separate columns show that the header was split at the semicolon; the first list belongs
    // to the Name field, which takes text and so is offered both.
    EXPECT_EQ(N(page.m_choices[0]), "(Nincs)|Name|Qty");
}

} // namespace
