// The grid view's printing into a PDF file, its background colour, the reload from its source,
// the merge fields leaving the clipboard with the view and the reading-direction keys.
#include "dbwindow_env.h"

#include "vx/base/file.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/userprofile.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/mergeclip.h"
#include "vx/print/devmode.h"
#include "vx/testing/privatecups.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/frame.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QTableView>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>

namespace dbwtest {
namespace {

// Fixture for the grid tests: a document over a database or text file, and one view on it. The
// document is a member and outlives the view, which TearDown destroys first. A test that destroys
// the view itself must set the pointer to null, or TearDown would destroy it a second time.
class GridViewTest : public DBWindowTest {
protected:
    void TearDown() override
    {
        if (view)
            view->DestroyWindow();
        view = nullptr;
        DBWindowTest::TearDown();
    }
    // Builds the database file from the SQL, connects the document, opens the given table and puts
    // a view on it. It returns void because the ASSERT macros can only be used in such functions.
    // A failed ASSERT leaves just this helper, not the test that called it.
    void OpenSql(const std::string& create, const std::string& table)
    {
        db = Path("grid.mdb");
        Sql(db, create);
        ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = U(table);
        ASSERT_TRUE(doc.OpenCurrentTable());
        MakeView();
    }
    void MakeView()
    {
        // The document is a member of the fixture, not a heap object, so it must not delete itself
        // when its last view goes away.
        doc.m_bAutoDelete = FALSE;
        view = new CDBViewEx;
        ASSERT_TRUE(view->CreateForDocument(&doc, nullptr, CRect(0, 0, 600, 300)));
        ASSERT_NE(view->GetGrid(), nullptr);
    }
    CDBGrid& G() { return *view->GetGrid(); }
    // Joins the cells of one grid column with commas, as in "a1,a2". Row 0 holds the headers, so
    // reading starts at 1, and a grid with nothing but its header gives an empty string.
    std::string Column(long c)
    {
        std::string out;
        for (long r = 1; r < G().GetRows(); ++r)
            out += (r > 1 ? "," : "") + N(G().GetTextMatrix(r, c));
        return out;
    }
    // The grid's widget may be the table view itself or a wrapper around it, so the cast is tried
    // before the search among the children. The result is null when neither finds one; callers
    // assert on that before they send key events.
    QTableView* Table()
    {
        auto* table = qobject_cast<QTableView*>(G().GetWidget());
        return table ? table : G().GetWidget()->findChild<QTableView*>();
    }

    // Kept after opening so that a test can query the file directly and see what the grid really
    // wrote.
    std::string db;
    CDBDocEx doc;
    CDBViewEx* view = nullptr;
};

// The ids are left out of the inserts, so SQLite numbers the records 1 to 3 in this order,
// matching grid rows 1 to 3. After the check and number columns, id is grid column 2, Name 3 and
// City 4.
const char kPeople[] = "CREATE TABLE People (id INTEGER PRIMARY KEY, Name TEXT, City TEXT);"
                       "INSERT INTO People (Name, City) VALUES ('Anna', 'Pécs');"
                       "INSERT INTO People (Name, City) VALUES ('Béla', 'Győr');"
                       "INSERT INTO People (Name, City) VALUES ('Cili', 'Eger');";

// Collects the standard output of a shell command in chunks of up to 4096 bytes until fread
// returns 0. The exit status is not looked at, and a command that cannot be started gives an empty
// string, so a failure shows up as missing text in the caller's checks.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0)
            out.append(buffer.data(), n);
        pclose(p);
    }
    return out;
}

// Reads the number after "Pages:" in the output of pdfinfo. A missing or unreadable PDF has no
// such line and counts as 0 pages, which fails the callers' page assertions.
int PageCount(const std::string& pdf)
{
    std::smatch m;
    const std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
    return std::regex_search(info, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : 0;
}

// Giving the same number as first and last page limits pdftotext to that page; the "-" sends the
// text to standard output, where Shell picks it up.
std::string PageText(const std::string& pdf, int page)
{
    const std::string n = std::to_string(page);
    return Shell("pdftotext -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null");
}

// Counts occurrences that do not overlap, since each search resumes behind the previous match. The
// word must not be empty: the position would then never advance and the loop would not end.
size_t Count(const std::string& text, const std::string& word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

// A printer of the label-tape model that never reaches a spooler.
constexpr char16_t kPrinter[] = u"VxGridTape";

class GridPrintTest : public GridViewTest {
protected:
    // The printer is registered from a PPD file in the source tree, so these tests need no
    // installed printer. PrintGrid then finds it by the name in kPrinter.
    void SetUp() override
    {
        GridViewTest::SetUp();
        const std::string ppd = std::string(VxTestPath("VX_SOURCE_DIR")) + "/data/models/ppd/q-l62.ppd";
        std::string error;
        ASSERT_TRUE(vx::print::AddFileDevice(kPrinter, u"Vellix grid tape", ppd, &error)) << error;
    }
    void TearDown() override
    {
        vx::print::ForgetDeviceInfo();
        GridViewTest::TearDown();
    }
};

// The records hold only "Rec" and "T" with a number, so "Name" and "Town" in a page's text can
// come from the header alone, and one match per page means one header per page.
TEST_F(GridPrintTest, EveryRecordPrintsOnceUnderTheHeaderOfItsPage)
{
    std::string sql = "CREATE TABLE Items (Name TEXT, Town TEXT);";
    for (int i = 1; i <= 60; ++i)
        sql += "INSERT INTO Items VALUES ('Rec" + std::to_string(i) + "', 'T" + std::to_string(i) + "');";
    OpenSql(sql, "Items");
    // Narrow columns: one band across the tape.
    for (long c = 2; c < G().GetCols(); ++c)
        G().SetColWidth(c, 900);
    const std::string pdf = Path("items.pdf");
    ASSERT_TRUE(view->PrintGrid(u"Items", FALSE, kPrinter, U(pdf).c_str()));
    const int pages = PageCount(pdf);
    // Three pages at least, so that the header is also checked on a page that is neither first nor
    // last.
    ASSERT_GE(pages, 3);
    std::string all;
    for (int p = 1; p <= pages; ++p) {
        const std::string text = PageText(pdf, p);
        EXPECT_EQ(Count(text, "Name"), 1u) << "page " << p;
        EXPECT_EQ(Count(text, "Town"), 1u) << "page " << p;
        // The added line break ends the last word of a page, which the record count below relies
        // on.
        all += text + "\n";
    }
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(Count(all, "Rec" + std::to_string(i) + "\n") + Count(all, "Rec" + std::to_string(i) + " "), 1u)
            << "Rec" << i;
    EXPECT_NE(all.find("T60"), std::string::npos);
    EXPECT_NE(PageText(pdf, pages).find("Rec60"), std::string::npos);
}

TEST_F(GridPrintTest, ColumnsWiderThanThePageGoOnFurtherPagesAndHiddenOnesStayOut)
{
    OpenSql(kPeople, "People");
    // Check, number and Name fit the tape's width; City goes on to the next page.
    for (long c = 2; c < G().GetCols(); ++c)
        G().SetColWidth(c, 2000);
    // The id column is hidden: its header never prints.
    G().SetColHidden(2, TRUE);
    const std::string pdf = Path("people.pdf");
    ASSERT_TRUE(view->PrintGrid(CString(), FALSE, kPrinter, U(pdf).c_str()));
    ASSERT_EQ(PageCount(pdf), 2);
    const std::string first = PageText(pdf, 1), second = PageText(pdf, 2);
    EXPECT_NE(first.find("Name"), std::string::npos);
    EXPECT_NE(first.find("Béla"), std::string::npos);
    // Name and City of the same record must be split between the pages: "Béla" on the first,
    // "Győr" on the second.
    EXPECT_EQ(first.find("Győr"), std::string::npos);
    EXPECT_NE(second.find("City"), std::string::npos);
    EXPECT_NE(second.find("Győr"), std::string::npos);
    // The letters "id" occur in none of the names, cities or other headers, so finding them would
    // mean that the hidden column was printed.
    EXPECT_EQ((first + second).find("id"), std::string::npos);
    // The document's title is the default name.
    EXPECT_NE(Shell("pdfinfo '" + pdf + "'").find("Vellix Database"), std::string::npos);
}

TEST_F(GridPrintTest, NothingPrintsWithoutAPrinterOrAGrid)
{
    OpenSql(kPeople, "People");
    const std::string pdf = Path("none.pdf");
    EXPECT_FALSE(view->PrintGrid(u"x", FALSE, u"NoSuchPrinter", U(pdf).c_str()));
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // This view was never created and so has no grid. The printer name is a valid one here, which
    // leaves the missing grid as the reason for the refusal.
    CDBViewEx bare;
    EXPECT_FALSE(bare.PrintGrid(u"x", FALSE, kPrinter, U(pdf).c_str()));
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// Whether the view enables a command.
BOOL Enabled(CView& view, UINT id)
{
    CStateCmdUI ui;
    ui.m_nID = id;
    EXPECT_TRUE(view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
    return ui.m_bEnableChanged && ui.m_bEnabled;
}

// Ctrl+P in the grid of a label's window prints the label: the view neither enables nor runs
// print and print direct (they go on to the window), prints nothing itself, and keeps the
// preview off.
TEST_F(GridViewTest, PrintAndPrintDirectAreLeftToTheLabelAndThePreviewStaysOff)
{
    vx::test::PrivateCups cups;
    ASSERT_TRUE(cups.Ok());
    ASSERT_TRUE(cups.AddQueue("VxGridQueue", "q-l62.ppd"));
    // With a working default queue in place, an absent print job cannot be put down to a missing
    // printer.
    ASSERT_TRUE(cups.SetDefault("VxGridQueue"));
    OpenSql(kPeople, "People");
    for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT}) {
        SCOPED_TRACE(id);
        CStateCmdUI ui;
        ui.m_nID = id;
        // FALSE means that the view did not take the command, which lets it travel on to the
        // window. The untouched enable state shows that the view did not decide about it in
        // passing either.
        EXPECT_FALSE(view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_FALSE(ui.m_bEnableChanged);
        EXPECT_FALSE(view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
    }
    EXPECT_FALSE(Enabled(*view, ID_FILE_PRINT_PREVIEW));
    const std::string out = cups.Output("VxGridQueue");
    // The commands are now sent as window messages, to cover the route a real key or menu takes
    // and not just OnCmdMsg. The wait below gives a job time to arrive before its absence is
    // accepted.
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
    EXPECT_FALSE(vx::test::WaitForFile(out, 20));
}

TEST_F(GridViewTest, TheBackgroundColourPaintsOnlyTheEmptyArea)
{
    // The grid starts with the user's setting.
    auto& settings = vx::AppUserProfile().m_settings;
    const DWORD saved = settings[19];
    settings[19] = 0x00336699;
    OpenSql(kPeople, "People");
    // The setting is shared by the whole process, so it is put back as soon as the view has read
    // it. The grid must go on using the colour it took when it was created.
    settings[19] = saved;
    EXPECT_EQ(G().GetBackColorBkg(), COLORREF(0x00336699));
    view->SetBackgroundColor(0x00123456);
    EXPECT_EQ(G().GetBackColorBkg(), COLORREF(0x00123456));
    QTableView* table = Table();
    ASSERT_NE(table, nullptr);
    // A COLORREF holds its bytes as blue, green, red from the top, while QColor takes red first:
    // 0x00123456 becomes red 0x56, green 0x34, blue 0x12.
    EXPECT_EQ(table->palette().color(QPalette::Base), QColor(0x56, 0x34, 0x12));
    // A data cell keeps the window colour.
    const QVariant back = table->model()->data(table->model()->index(2, 3), Qt::BackgroundRole);
    EXPECT_EQ(back.value<QBrush>().color(), QColor(Qt::white));
}

TEST_F(GridViewTest, TheMergeFieldsLeaveTheClipboardWithTheView)
{
    OpenSql(kPeople, "People");
    // Row and Col set one corner of the selection, RowSel and ColSel the opposite one. Equal pairs
    // select a single cell, here the Name of the first record.
    G().SetRow(1);
    G().SetCol(3);
    G().SetRowSel(1);
    G().SetColSel(3);
    view->OnEditCopy();
    ASSERT_TRUE(IsClipboardFormatAvailable(GetMergeClipboardFormat()));
    view->DestroyWindow();
    view = nullptr;
    // Only the merge format goes with the view. The plain text copied alongside it must stay, so
    // that "Anna" can still be pasted elsewhere.
    EXPECT_FALSE(IsClipboardFormatAvailable(GetMergeClipboardFormat()));
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    std::vector<BYTE> bytes;
    ASSERT_TRUE(data.GetBytes(CF_UNICODETEXT, bytes));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data())), u"Anna");
}

struct SheetCalls {
    int calls = 0;
    int mode = -1;
} g_sheet;

// Takes the place of the sheet in which a user would choose a table: it notes the call, picks
// table A and opens it, and answers IDOK or IDCANCEL by the result.
INT_PTR ReopenA(CDBDocEx* doc, int mode)
{
    ++g_sheet.calls;
    g_sheet.mode = mode;
    doc->m_strTableName = u"A";
    return doc->OpenCurrentTable() ? IDOK : IDCANCEL;
}

TEST_F(GridViewTest, AReloadChoosesTheTableOfADatabaseAgain)
{
    // The record is global and outlives a test, so it starts from fresh values here.
    g_sheet = SheetCalls();
    vx::dbwindow::SetOpenSheetRunner(&ReopenA);
    OpenSql("CREATE TABLE A (x TEXT); INSERT INTO A VALUES ('a1'), ('a2');"
            "CREATE TABLE B (y TEXT); INSERT INTO B VALUES ('b1');",
            "A");
    // The reload goes by the kind of the source, so it is set by hand to take the database route.
    doc.m_strKind = u"mdb";
    // With the table still open nothing happens.
    view->ReloadFromSource();
    EXPECT_EQ(g_sheet.calls, 0);
    doc.m_sortKey[0] = u"x";
    doc.m_sortDir[0] = 1;
    // Clears the sort key and direction, then closes and reopens the source. As the table is no
    // longer open at that point, the runner is called this time, once and with mode 1.
    view->ClearSortFilterAndReload(FALSE);
    // The fixture knows nothing of the runner, so the test removes it itself, before the checks.
    vx::dbwindow::SetOpenSheetRunner(nullptr);
    EXPECT_EQ(g_sheet.calls, 1);
    EXPECT_EQ(g_sheet.mode, 1);
    EXPECT_TRUE(doc.m_sortKey[0].IsEmpty());
    EXPECT_EQ(doc.m_sortDir[0], 0);
    EXPECT_TRUE(doc.IsTableOpen());
    EXPECT_EQ(Column(2), "a1,a2");
}

// The same reload for a text file, which is opened again directly without asking for a table. A
// cell is copied first, to see that the merge fields leave the clipboard on a reload too, while
// the view lives on.
TEST_F(GridViewTest, AReloadOpensATextFileAgainWithoutItsFilter)
{
    const std::string folder = Path("texts");
    vx::CreateFolderTree(std::string_view(folder));
    vx::test::WriteAll(folder + "/names.csv", "Name,Town\nAnna,Pecs\nBela,Gyor\nCili,Eger\n");
    ASSERT_TRUE(doc.OpenTextFile(U(folder + "/names.csv"), TRUE));
    ASSERT_TRUE(doc.OpenCurrentTable());
    MakeView();
    G().SetRow(1);
    G().SetCol(2);
    G().SetRowSel(1);
    G().SetColSel(2);
    view->OnEditCopy();
    ASSERT_TRUE(IsClipboardFormatAvailable(GetMergeClipboardFormat()));
    view->ApplyFilter(u"[Name] Like 'B%'");
    // Shows that the filter took effect, so that the three names after the reload prove it was
    // removed.
    ASSERT_EQ(Column(2), "Bela");
    view->ClearSortFilterAndReload(FALSE);
    EXPECT_TRUE(doc.IsTableOpen());
    EXPECT_TRUE(doc.GetFilter().IsEmpty());
    EXPECT_EQ(Column(2), "Anna,Bela,Cili");
    EXPECT_FALSE(IsClipboardFormatAvailable(GetMergeClipboardFormat()));
    // A source of another kind is left closed with an empty grid.
    doc.m_strKind = u"dbf";
    view->ClearSortFilterAndReload(FALSE);
    EXPECT_FALSE(doc.IsTableOpen());
    // The one row left is the header.
    EXPECT_EQ(G().GetRows(), 1);
}

// The main window, recording the reading-direction notices it is sent.
class MainWindow : public CFrameWnd {
public:
    // Recording does not use up the message; it still goes on to the frame's own handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == VXM_DB_READING_DIRECTION_CHANGE)
            notices.push_back(int(wParam));
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> notices;
};

TEST_F(GridViewTest, ShiftWithCtrlTellsTheMainWindowTheReadingDirection)
{
    OpenSql(kPeople, "People");
    std::unique_ptr<CWinApp> ownApp;
    // The main window is looked up through the application object, so one is made for this test
    // when the process has none.
    if (!AfxGetApp())
        ownApp = std::make_unique<CWinApp>(u"GridKeysTest");
    CWinApp* app = AfxGetApp();
    CWnd* savedMain = app->m_pMainWnd;
    auto* main = new MainWindow;
    ASSERT_TRUE(main->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
    app->m_pMainWnd = main;
    QTableView* table = Table();
    ASSERT_NE(table, nullptr);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers before; // the keys held when it goes down
        quint32 scan;                 // X11 key code: 62 right Shift, 50 left Shift, 37 left Ctrl
        std::vector<int> notices;
        quint32 keySym = 0;
    };
    // The cases run in order on the same table and are not independent: right Shift pressed alone
    // sends nothing but is remembered, and the Ctrl press in the next case then reports 1. In the
    // notices, 1 stands for the right Shift key and 0 for the left.
    const Case cases[] = {
        {Qt::Key_Shift, Qt::ControlModifier, 62, {1}},
        {Qt::Key_Shift, Qt::ControlModifier, 50, {0}},
        // Without a key code the key symbol tells the two Shift keys apart.
        {Qt::Key_Shift, Qt::ControlModifier, 0, {1}, 0xFFE2},
        {Qt::Key_Shift, Qt::ControlModifier, 0, {0}, 0xFFE1},
        // Ctrl going down last: the Shift key noted before decides.
        {Qt::Key_Shift, Qt::NoModifier, 62, {}},
        {Qt::Key_Control, Qt::ShiftModifier, 37, {1}},
        {Qt::Key_Control, Qt::NoModifier, 37, {}},
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, 38, {}},
    };
    for (const Case& c : cases) {
        main->notices.clear();
        // The scan code and key symbol go in as the native values of the event, since
        // Qt::Key_Shift is the same for both Shift keys.
        QKeyEvent press(QEvent::KeyPress, c.key, c.before, c.scan, c.keySym, 0);
        QApplication::sendEvent(table, &press);
        EXPECT_EQ(main->notices, c.notices) << c.key << " " << c.scan;
    }
    // Put back before the window is destroyed, so that the application never points to a dead
    // window.
    app->m_pMainWnd = savedMain;
    main->DestroyWindow();
}

// The parent frame of a grid, recording the commands the grid sends it.
class GridFrame : public CFrameWnd {
public:
    // Answers TRUE for the delete command without running it, so the records stay in the database
    // and the test can tell the request from the deletion. Other commands and codes take the usual
    // route.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nCode == CN_COMMAND && nID == ID_DB_DELETE_RECORD) {
            commands.push_back(nID);
            return TRUE;
        }
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    std::vector<UINT> commands;
};

// Repeats the steps of OpenSql by hand, because the view needs a parent frame here to receive the
// commands it sends.
TEST_F(GridViewTest, TheTablesKeysReachTheGrid)
{
    db = Path("grid.mdb");
    Sql(db, kPeople);
    ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    doc.m_bAutoDelete = FALSE;
    auto* frame = new GridFrame;
    ASSERT_TRUE(frame->Create(nullptr, u"Pane", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 400), nullptr, 0));
    view = new CDBViewEx;
    ASSERT_TRUE(view->CreateForDocument(&doc, frame, CRect(0, 0, 600, 300)));
    ASSERT_NE(view->GetGrid(), nullptr);
    QTableView* table = Table();
    ASSERT_NE(table, nullptr);
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(table, &e);
    };
    const long name = 3; // check, number, id, Name, City

    // Enter walks the records only while the cells are not edited in place.
    struct Walk {
        long editable;
        long from;
        Qt::KeyboardModifiers modifiers;
        long to;
    };
    // Enter goes from record 1 to 2 and stays on 3, the last; with Shift it goes from 2 to 1 and
    // stays on 1. With editable 2 the row does not move.
    for (const Walk& w : {Walk{0, 1, Qt::NoModifier, 2}, Walk{0, 3, Qt::NoModifier, 3}, Walk{0, 2, Qt::ShiftModifier, 1},
                          Walk{0, 1, Qt::ShiftModifier, 1}, Walk{2, 1, Qt::NoModifier, 1}}) {
        SCOPED_TRACE("editable " + std::to_string(w.editable) + " from " + std::to_string(w.from));
        G().SetEditable(w.editable);
        G().SetRow(w.from);
        // Set anew before each key press, so that a change to free selection can only come from
        // that key. The document's position is checked as well, because it has to follow the
        // grid's row.
        G().SetSelectionMode(flexSelectionListBox);
        press(Qt::Key_Return, w.modifiers);
        EXPECT_EQ(G().GetRow(), w.to);
        EXPECT_EQ(doc.GetAbsolutePosition(), w.to);
        EXPECT_EQ(G().GetSelectionMode(), w.editable == 0 ? flexSelectionFree : flexSelectionListBox);
    }
    G().SetEditable(2);

    // Tab and the arrows, and F3 without a search, leave the list-box selection.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Left, Qt::Key_Down, Qt::Key_F3}) {
        G().SetSelectionMode(flexSelectionListBox);
        press(key);
        EXPECT_EQ(G().GetSelectionMode(), flexSelectionFree) << key;
    }
    // Shift+F3 finds the previous match.
    view->m_strSearchText = u"Béla";
    // The search starts below the match: from row 3 backwards, "Béla" is found in row 2.
    G().SetRow(3);
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(G().GetRow(), 2);

    // Delete empties the selected cells; over every data column it deletes the records.
    G().SetRow(1);
    G().SetCol(name);
    G().SetColSel(name);
    press(Qt::Key_Delete);
    // The coalesce makes NULL and an empty text look alike, so the check holds whichever of them
    // the grid stores.
    EXPECT_EQ(SqlText(db, "SELECT coalesce(Name, '') FROM People WHERE id = 1"), "");
    EXPECT_TRUE(frame->commands.empty());
    // From id to the last column covers all the data without the check and number columns. That is
    // enough for Delete to ask the frame to delete the record instead of emptying cells.
    G().SetCol(2);
    G().SetColSel(G().GetCols() - 1);
    press(Qt::Key_Delete);
    EXPECT_EQ(frame->commands, std::vector<UINT>{ID_DB_DELETE_RECORD});
    EXPECT_EQ(SqlText(db, "SELECT count(*) FROM People"), "3");

    // The view is a child of the frame, so it goes first, and the null pointer keeps TearDown from
    // touching it again.
    view->DestroyWindow();
    view = nullptr;
    frame->DestroyWindow();
}

} // namespace
} // namespace dbwtest
