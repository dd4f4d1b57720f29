// The pane's and the record form's commands in a label window: the filter commands and the form
// built again after them, joined fields, the import's start folder, next and previous pane,
// inserting into the layout, Ctrl with a Shift key in the form's edits, and the colours the
// search dialog paints the searched range in.
#include "dbwindow_env.h"

#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/dbwindow/dbeditjoint.h"
#include "vx/dbwindow/dbfilter.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbsearch.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/frame.h"
#include "vx/ui/splitter.h"

#include <QtGui/QKeyEvent>

#include <tuple>

namespace dbwtest {
namespace {

// A command state as the menus and bars ask for it.
struct State : CCmdUI {
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int check) override { checked = check; }
    // The value -1 means that no handler called Enable. A test that expects FALSE therefore fails
    // when nobody answered, instead of taking silence for a disabled command.
    BOOL enabled = -1;
    int checked = -1;
};

// The result of OnCmdMsg is dropped on purpose: an unhandled command shows up as -1 in both fields
// of the returned state.
State Ask(CCmdTarget& target, UINT id)
{
    State ui;
    ui.m_nID = id;
    target.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui;
}

// The label window: a frame whose lower row is the pane; it notes the commands posted to it.
class LabelWindow : public CFrameWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the command, the high word the notification code. The command
        // is noted before the frame handles it, so it is on record whether or not the frame knows
        // it.
        if (message == WM_COMMAND)
            commands.push_back(UINT(LOWORD(wParam)));
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
};

// The frame's bars, noting what they are told.
class Bars : public IVxFrameServices {
public:
    // The object is the frame services for as long as it lives. The destructor sets them to null
    // and not to an earlier object, so two of these must not overlap.
    Bars() { vx::SetFrameServices(this); }
    ~Bars() override { vx::SetFrameServices(nullptr); }
    int GetEditorMode() override { return 2; }
    bool AreBarsCreated() override { return true; }
    BOOL PostToPropertyBars(UINT m, WPARAM w, LPARAM l) override
    {
        // The property bars and the object dock write to the same list. That keeps the order
        // between them, but a notice does not tell which of the two it was posted to.
        notices.emplace_back(m, w, l);
        return TRUE;
    }
    LRESULT SendToPropertyBars(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToTextBoxBar(UINT, WPARAM, LPARAM) override { return TRUE; }
    void RefreshPropertyBars() override {}
    bool HasObjectDock() override { return true; }
    BOOL PostToObjectDock(UINT m, WPARAM w, LPARAM l) override
    {
        notices.emplace_back(m, w, l);
        return TRUE;
    }
    LRESULT SendToObjectDock(UINT, WPARAM, LPARAM) override { return 0; }
    int GetObjectDockTab() override { return 0; }
    void RefreshObjectDockTab(int, BOOL) override {}
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> notices;
};

// A pane on the People table with a real label document behind it. The label makes the merge
// binding, the document is built on that binding, and the pane is a child of the window; TearDown
// undoes this from the window inwards.
class PaneTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        label = std::make_unique<CVxDoc>();
        merge = label->CreateMergeBinding();
        doc = std::make_unique<CDBDocEx>(merge);
        // An MFC document with this flag set deletes itself when its last view goes. Here the
        // unique_ptr owns it, so a second deletion has to be ruled out.
        doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc->Connect(U(People()), 0, u"", u"", u"", TRUE));
        doc->m_strTableName = u"People";
        ASSERT_TRUE(doc->OpenCurrentTable());
        merge->SetDBDoc(doc.get());
        window = new LabelWindow;
        ASSERT_TRUE(window->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 500), nullptr, 0));
        pane = new CDBMainWnd;
        ASSERT_TRUE(pane->CreatePane(window, CRect(0, 0, 800, 400), doc.get()));
        ASSERT_NE(pane->GetFormView(), nullptr);
    }
    void TearDown() override
    {
        // The window goes first and takes the pane with it. Messages still in the queue are then
        // handled while the document exists. The binding lets go of the document before that is
        // freed, and the label, from which the binding came, goes last.
        if (window && window->GetSafeHwnd())
            window->DestroyWindow();
        window = nullptr;
        vx::PumpMessages();
        merge->SetDBDoc(nullptr);
        doc.reset();
        label.reset();
        DBWindowTest::TearDown();
    }
    CDBFormView& Form() { return *pane->GetFormView(); }
    // Gives an empty string for a row without an edit, so a missing row fails a comparison rather
    // than crashing the test.
    std::string FormText(int row)
    {
        CString s;
        if (CEdit* e = Form().GetEdit(row))
            e->GetWindowText(s);
        return N(s);
    }
    // The command goes straight to the pane and is carried out before Run returns. The result
    // tells only that it was handled, not that it changed anything.
    BOOL Run(UINT id) { return pane->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

    std::unique_ptr<CVxDoc> label;
    CDBMerge* merge = nullptr;
    std::unique_ptr<CDBDocEx> doc;
    LabelWindow* window = nullptr;
    CDBMainWnd* pane = nullptr;
};

TEST_F(PaneTest, FilterCommandsFollowTheFilterAndTheTableMode)
{
    struct Case {
        const char16_t* filter;
        int tableMode;
        BOOL settings, stop, toggle;
        int pressed;
    };
    const Case cases[] = {
        {u"", 0, TRUE, FALSE, TRUE, 0},
        {u"([Name] Like 'C%')", 0, TRUE, TRUE, TRUE, 1},
        // A query cannot be filtered, but a filter that is set can be stopped.
        {u"", 1, FALSE, FALSE, FALSE, 0},
        {u"([Name] Like 'C%')", 1, FALSE, TRUE, FALSE, 1},
    };
    // The three commands follow different things: the settings and the toggle need table mode 0,
    // stopping needs a filter that is set. The pressed state follows the filter alone, so in the
    // last case the toggle is pressed and disabled at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(N(CString(c.filter)) + " mode " + std::to_string(c.tableMode));
        doc->SetFilter(c.filter);
        doc->m_nTableMode = c.tableMode;
        EXPECT_EQ(Ask(*pane, ID_DB_FILTER_SETTINGS).enabled, c.settings);
        EXPECT_EQ(Ask(*pane, ID_DB_STOP_FILTER).enabled, c.stop);
        const State toggle = Ask(*pane, ID_DB_FILTER_TOGGLE);
        EXPECT_EQ(toggle.enabled, c.toggle);
        EXPECT_EQ(toggle.checked, c.pressed);
    }
    doc->SetFilter(u"");
    doc->m_nTableMode = 0;
}

TEST_F(PaneTest, TheShownFormIsBuiltAgainAfterTheFilterChanges)
{
    auto combo = [](CDialog& d, int id) { return dynamic_cast<CComboBox*>(d.GetDlgItem(id)); };
    // Does what a control does when it notifies its dialog: the command id in the low word, the
    // notification code in the high word.
    auto command = [](CDialog& d, int id, int code) { d.SendMessage(WM_COMMAND, MAKELONG(id, code), 0); };
    // The form shows the third field only.
    CDBGrid* g = pane->GetGridView()->GetGrid();
    ASSERT_NE(g, nullptr);
    pane->ShowFormView();
    ASSERT_EQ(pane->GetCurrentView(), 1);
    ASSERT_EQ(FormText(0), "Anna");
    // The filter dialog keeps the names that start with C.
    WhenDialog<CDBAutoFilterDlg>([&](CDBAutoFilterDlg& d) {
        // SetCurSel sends no CBN_SELCHANGE of its own, so the dialog learns of the chosen field
        // only through the message sent after it.
        CComboBox* field = combo(d, 11350);
        field->SetCurSel(field->FindStringExact(-1, u"Name"));
        command(d, 11350, CBN_SELCHANGE);
        combo(d, 11352)->SetCurSel(2);
        d.SetDlgItemText(11351, u"C*");
        command(d, 11351, EN_CHANGE);
        command(d, IDOK, BN_CLICKED);
    });
    // The dialog runs inside this call, which is why its script is registered beforehand. With no
    // filter set the toggle opens the dialog; with one set it stops the filter without asking.
    EXPECT_TRUE(Run(ID_DB_FILTER_TOGGLE));
    // The typed "C*" has become a Like pattern: the star is stored as two percent signs, and the
    // condition stands in brackets.
    ASSERT_EQ(N(doc->GetFilter()), "([Name] Like 'C%%')");
    EXPECT_EQ(doc->GetRecordCount(), 1);
    EXPECT_EQ(FormText(0), "Cili");
    // Pressed again, the button stops the filter: the form shows the first of all records.
    EXPECT_TRUE(Run(ID_DB_FILTER_TOGGLE));
    EXPECT_TRUE(doc->GetFilter().IsEmpty());
    EXPECT_EQ(FormText(0), "Anna");
    // Building the form again must not throw the user back to the grid.
    EXPECT_EQ(pane->GetCurrentView(), 1);
}

TEST_F(PaneTest, StopFilterBuildsTheFormAgain)
{
    // The filter is set through the grid, without the dialog, and the form is shown afterwards. It
    // therefore starts out on the one matching record, and the stop has to move it back to Anna.
    pane->GetGridView()->ApplyFilter(u"[Name] Like 'C%'");
    pane->ShowFormView();
    ASSERT_EQ(FormText(0), "Cili");
    EXPECT_TRUE(Run(ID_DB_STOP_FILTER));
    EXPECT_TRUE(doc->GetFilter().IsEmpty());
    EXPECT_EQ(doc->GetRecordCount(), 3);
    EXPECT_EQ(FormText(0), "Anna");
}

TEST_F(PaneTest, JoinedFieldsAfterOkRelinkRebindAndTellTheBars)
{
    Bars bars;
    for (int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button);
        bars.notices.clear();
        // Only the difference counts, since the binding may have been linked before. Cancel must
        // leave the number as it is, OK must raise it by exactly one.
        const int before = merge->m_linkJointCalls;
        // A bare button id as WPARAM has 0 in its high word, which is BN_CLICKED, so this is a
        // click on Cancel or OK.
        WhenDialog<CDBEditJointDlg>([&](CDBEditJointDlg& d) { d.SendMessage(WM_COMMAND, WPARAM(button)); });
        EXPECT_TRUE(Run(ID_DB_JOINED_FIELDS));
        if (button == IDCANCEL) {
            EXPECT_EQ(merge->m_linkJointCalls, before);
            EXPECT_TRUE(bars.notices.empty());
        } else {
            EXPECT_EQ(merge->m_linkJointCalls, before + 1);
            using Notice = std::tuple<UINT, WPARAM, LPARAM>;
            // The whole list is compared, so the order counts and a third notice would fail the
            // test too.
            EXPECT_EQ(bars.notices, (std::vector<Notice>{Notice{PBM_DATABASE, 0x8000, 1}, Notice{VXM_SIDEBAR_RELOAD, 1, 0}}));
        }
    }
}

// The folder memory the launcher keeps, as a test double.
std::vector<std::string> g_folderCalls;
// The folder memory is set as plain function pointers, which carry no object with them; hence the
// global list. The folder returned is the same for all arguments, so finding it in a dialog proves
// that the dialog asked here.
CString TestInitialFolder(int kind, const CString& path)
{
    g_folderCalls.push_back("start " + std::to_string(kind) + " " + N(path));
    return u"/remembered/folder";
}
void TestRememberFolder(int kind, const CString& path)
{
    g_folderCalls.push_back("remember " + std::to_string(kind) + " " + N(path));
}

TEST_F(PaneTest, TheImportStartsInTheDatabaseFolderAndRemembersTheChosenOne)
{
    g_folderCalls.clear();
    vx::dbwindow::SetFileFolderMemory(&TestInitialFolder, &TestRememberFolder);
    const std::string csv = Path("import.csv");
    vx::test::WriteAll(csv, "Name,City,Age\nDani,Vac,20\n");
    // Chosen, then cancelled: only the choice is remembered.
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {CString(U(csv))}}, vx::CommonDialogAnswer{IDCANCEL, {}}});
    // Each run takes one of the two scripted answers: the first gets the file, the second Cancel.
    // Both count as handled.
    EXPECT_TRUE(Run(ID_DB_IMPORT));
    EXPECT_TRUE(Run(ID_DB_IMPORT));
    const auto calls = vx::CommonDialogRecord();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(N(calls[0].initialDir), "/remembered/folder");
    EXPECT_EQ(N(calls[1].initialDir), "/remembered/folder");
    // The first run asks for the start folder and remembers the full path of the file, the second
    // only asks. The path handed over with the question is empty both times, and the kind is 1
    // throughout.
    EXPECT_EQ(g_folderCalls, (std::vector<std::string>{"start 1 ", "remember 1 " + csv, "start 1 "}));
    vx::dbwindow::SetFileFolderMemory(nullptr, nullptr);
}

TEST_F(PaneTest, TheFormInsertsIntoTheLayoutAsTheGridDoes)
{
    pane->ShowFormView();
    EXPECT_EQ(Ask(Form(), ID_DB_INSERT_INTO_LAYOUT).enabled, TRUE);
    // Drops whatever the set-up and the change to the form have sent, so that exactly one command
    // can be expected below.
    window->commands.clear();
    EXPECT_TRUE(Form().OnCmdMsg(ID_DB_INSERT_INTO_LAYOUT, CN_COMMAND, nullptr, nullptr));
    // The form posts its command to the label window, so it arrives only when the queue is worked
    // off. It arrives as ID_DB_INSERT_FIELD, not under the id the form was given.
    vx::PumpMessages();
    EXPECT_EQ(window->commands, std::vector<UINT>{ID_DB_INSERT_FIELD});
    // Without a table there is nothing to insert.
    doc->GetDBCtl()->CloseConnection();
    // FALSE and not -1: the form must still answer for the command, only with a refusal.
    EXPECT_EQ(Ask(Form(), ID_DB_INSERT_INTO_LAYOUT).enabled, FALSE);
}

// A splitter that notes which way it was asked to move the activation.
class NotingSplitter : public CSplitterWnd {
public:
    // The base is not called, so nothing is really activated and the test needs no views in the
    // splitter.
    void ActivateNext(BOOL bPrev) override { moves.push_back(bPrev ? "previous" : "next"); }
    std::vector<std::string> moves;
};

TEST_F(DBWindowTest, TheFormAsksTheLabelWindowsSplitterForTheNextAndPreviousPane)
{
    CDBDocEx doc;
    // The document lives on the stack. If it deleted itself when the first form closes, the second
    // form would stand on freed memory and the delete itself would be invalid.
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.Connect(U(People()), 0, u"", u"", u"", TRUE));
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    // Alone, the form still offers the commands.
    auto* alone = new CDBFormView;
    ASSERT_TRUE(alone->CreateForDocument(&doc, nullptr, CRect(0, 0, 300, 200)));
    EXPECT_EQ(Ask(*alone, ID_NEXT_PANE).enabled, TRUE);
    EXPECT_EQ(Ask(*alone, ID_PREV_PANE).enabled, TRUE);
    // Without a splitter above it there is no pane to go to, but the command still counts as
    // handled.
    EXPECT_TRUE(alone->OnCmdMsg(ID_NEXT_PANE, CN_COMMAND, nullptr, nullptr));
    alone->DestroyWindow();

    NotingSplitter splitter;
    CWnd lower;
    // The frame deletes itself with its window.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400), nullptr, 0));
    ASSERT_TRUE(splitter.CreateStatic(frame, 2, 1));
    // The id taken from row 1, column 0 is what makes this window the splitter's lower pane. The
    // form is put inside it, so it finds the splitter two parents up rather than directly above.
    ASSERT_TRUE(lower.CreateEx(0, nullptr, u"pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &splitter,
                               UINT(splitter.IdFromRowCol(1, 0))));
    auto* form = new CDBFormView;
    ASSERT_TRUE(form->CreateForDocument(&doc, &lower, CRect(0, 0, 300, 200)));
    EXPECT_TRUE(form->OnCmdMsg(ID_NEXT_PANE, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(form->OnCmdMsg(ID_PREV_PANE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(splitter.moves, (std::vector<std::string>{"next", "previous"}));
    form->DestroyWindow();
    // The splitter and the lower window are locals. Destroying the frame here takes their windows
    // down while both objects still exist.
    frame->DestroyWindow();
}

// The main window, noting the reading directions it is told.
class MainWindow : public CFrameWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The direction travels in wParam: 1 after the right Shift key, 0 after the left one.
        if (message == VXM_DB_READING_DIRECTION_CHANGE)
            directions.push_back(int(wParam));
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> directions;
};

TEST_F(PaneTest, CtrlWithAShiftKeyInAFormEditSetsTheReadingDirection)
{
    std::unique_ptr<CWinApp> ownApp;
    // Another test may already have made the application object. A new one is made only when there
    // is none, and it goes with the end of this test.
    if (!AfxGetApp())
        ownApp = std::make_unique<CWinApp>(u"FormKeysTest");
    CWinApp* app = AfxGetApp();
    CWnd* savedMain = app->m_pMainWnd;
    auto* main = new MainWindow;
    ASSERT_TRUE(main->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
    app->m_pMainWnd = main;
    pane->ShowFormView();
    CEdit* edit = Form().GetEdit(0);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(FormText(0), "Anna");
    QWidget* widget = edit->GetWidget();
    ASSERT_NE(widget, nullptr);
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint32 keyCode; // X11: 50 left Shift, 62 right Shift, 22 Backspace
        std::vector<int> directions;
        const char* text; // the edit's text afterwards
    };
    // Qt reports both Shift keys as Key_Shift. Only the native scan code tells left from right, so
    // the first two rows differ in nothing but that number and the expected direction.
    const Press presses[] = {
        {Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, 62, {1}, "Anna"},
        {Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, 50, {0}, "Anna"},
        // Without Ctrl the Shift keys tell nothing.
        {Qt::Key_Shift, Qt::ShiftModifier, 62, {}, "Anna"},
        // Other keys with Ctrl do not reach the edit: the word stays.
        {Qt::Key_Backspace, Qt::ControlModifier, 22, {}, "Anna"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.keyCode);
        main->directions.clear();
        edit->SetFocus();
        // The caret stands behind the four letters of "Anna". There a Ctrl+Backspace that got
        // through would delete the word, so the unchanged text shows that it was held back.
        edit->SetSel(4, 4);
        QKeyEvent e(QEvent::KeyPress, p.key, p.modifiers, p.keyCode, 0, 0);
        // sendEvent returns after the key has been handled, and no messages are pumped before the
        // checks. The direction must have reached the main window by then.
        QApplication::sendEvent(widget, &e);
        EXPECT_EQ(main->directions, p.directions);
        EXPECT_EQ(FormText(0), p.text);
    }
    // Put back before the window is destroyed, so the application does not keep a pointer to a
    // dead main window.
    app->m_pMainWnd = savedMain;
    main->DestroyWindow();
}

// The grid view alone, without a pane or a frame. Backs turns the cell colours into a short text,
// so a painted range can be compared as one string.
class SearchColorTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.Connect(U(People()), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = u"People";
        ASSERT_TRUE(doc.OpenCurrentTable());
        view = new CDBViewEx;
        ASSERT_TRUE(view->CreateForDocument(&doc, nullptr, CRect(0, 0, 600, 300)));
        ASSERT_NE(view->GetGrid(), nullptr);
    }
    void TearDown() override
    {
        // The view goes before the document it shows, which is a member and lives until the
        // fixture itself is destroyed. It is null when SetUp stopped early.
        if (view)
            view->DestroyWindow();
        DBWindowTest::TearDown();
    }
    CDBGrid& G() { return *view->GetGrid(); }
    // The back colours of rows 1 to 3, columns 2 to 4, as "h" (highlight), "w" (window), "-".
    std::string Backs()
    {
        std::string out;
        for (long r = 1; r <= 3; ++r) {
            for (long c = 2; c <= 4; ++c) {
                const long back = G().GetCell(flexcpBackColor, r, c);
                // A COLORREF holds blue, green and red from the high byte down, so 0xD77800 is the
                // blue with red 0, green 120 and blue 215. A cell in neither colour gives "-",
                // also when it was never painted.
                out += back == 0xD77800 ? 'h' : back == 0xFFFFFF ? 'w' : '-';
            }
            out += r < 3 ? "|" : "";
        }
        return out;
    }
    CDBDocEx doc;
    CDBViewEx* view = nullptr;
};

TEST_F(SearchColorTest, TheSearchedRangeStaysVisibleUntilTheDialogCloses)
{
    auto command = [](CDialog& d, int id, int code) { d.SendMessage(WM_COMMAND, MAKELONG(id, code), 0); };
    // Rows 1 and 2, fields Name and City.
    G().SetRow(1);
    G().SetCol(2);
    G().SetRowSel(2);
    G().SetColSel(3);
    std::vector<std::string> seen;
    WhenDialog<CDBSearchDlg>([&](CDBSearchDlg& d) {
        d.CheckDlgButton(11176, 1);
        d.SetDlgItemText(11171, u"zzz");
        command(d, 11171, EN_CHANGE);
        // The answer is queued before the click because the message box comes up while that
        // command is still running.
        ScriptBoxes({IDOK});
        command(d, 11180, BN_CLICKED);
        // Read while the dialog is open, since closing it paints the cells again.
        seen.push_back(Backs());
        seen.push_back(G().GetBackColorSel() == 0 && G().GetForeColorSel() == 0xFFFFFF ? "black" : "other");
        command(d, IDCANCEL, BN_CLICKED);
    });
    view->Search();
    // Guards the two accesses below, and also proves that the dialog appeared and its script ran
    // to the end.
    ASSERT_EQ(seen.size(), 2u);
    // Rows 1 and 2 are lit in Name and City only; the third field and the third row stay as they
    // were.
    EXPECT_EQ(seen[0], "hh-|hh-|---");
    EXPECT_EQ(seen[1], "black");
    // Closed: the range in the window colours, the selection in those of a grid not active.
    EXPECT_EQ(Backs(), "ww-|ww-|---");
    EXPECT_EQ(G().GetBackColorSel(), COLORREF(0xDBCDBF));
}

TEST_F(SearchColorTest, SelectedRowsArePaintedAndGivenBackAtTheClose)
{
    auto command = [](CDialog& d, int id, int code) { d.SendMessage(WM_COMMAND, MAKELONG(id, code), 0); };
    G().SetSelectionMode(flexSelectionListBox);
    G().SetIsSelected(1, TRUE);
    G().SetIsSelected(3, TRUE);
    std::vector<std::string> seen;
    WhenDialog<CDBSearchDlg>([&](CDBSearchDlg& d) {
        // Nothing is ticked for the range here: the rows selected in list box mode are painted
        // without it.
        d.SetDlgItemText(11171, u"zzz");
        command(d, 11171, EN_CHANGE);
        ScriptBoxes({IDOK});
        command(d, 11181, BN_CLICKED);
        seen.push_back(Backs());
        seen.push_back(std::to_string(G().GetSelectionMode()));
        command(d, IDCANCEL, BN_CLICKED);
    });
    view->Search();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "hhh|---|hhh");
    // The search takes the grid out of list box mode while the dialog is open, so the mode has to
    // be read inside the script as well.
    EXPECT_EQ(seen[1], std::to_string(flexSelectionFree));
    // Only rows 1 and 3 get the window colour. Row 2 was not selected and still has no colour of
    // its own, so the close repaints just what the search had painted.
    EXPECT_EQ(Backs(), "www|---|www");
}

} // namespace
} // namespace dbwtest
