// The record form on real SQLite tables: rows built from the template's samples, their ids and
// access keys, values by field type, the keyboard walk and the writes back.
#include "dbwindow_env.h"

#include "vx/data/adodefs.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/doc.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"

#include <algorithm>

namespace dbwtest {
namespace {

// Drives the record form over real tables and checks its rows, focus, scrolling, menus and what
// reaches the database file. A document connects and opens a table, a form is created for it, and
// RebuildForm turns the fields into rows of label, edit, combo and check box. The tests then call
// the form's handlers or send it the messages its controls would send, and read the results from
// the controls or with SQL. FormTest uses a form without a parent, while FormFrameTest puts it
// beside a label view in an MDI child to follow the menu changes. Forms are destroyed before the
// documents they show.
class FormTest : public DBWindowTest {
protected:
    void Open(const std::string& create, const std::string& table)
    {
        db = Path("form.mdb");
        Sql(db, create);
        ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = U(table);
        ASSERT_TRUE(doc.OpenCurrentTable());
        // The document is a fixture member, so it must not delete itself when its last view goes.
        doc.m_bAutoDelete = FALSE;
        form = new CDBFormView;
        ASSERT_TRUE(form->CreateForDocument(&doc, nullptr, CRect(0, 0, 500, 400)));
        form->ShowWindow(SW_SHOW);
        form->RebuildForm(FALSE);
    }
    void TearDown() override
    {
        // A test that failed before creating the form has nothing to destroy. Otherwise the window
        // goes here, while the document member is still alive.
        if (form) {
            form->DestroyWindow();
            form = nullptr;
        }
        DBWindowTest::TearDown();
    }
    std::string Text(CWnd* w)
    {
        CString s;
        if (w)
            w->GetWindowText(s);
        return N(s);
    }
    // A table of n text fields F0.. with three records.
    static std::string Wide(int n)
    {
        std::string columns, values[3];
        for (int i = 0; i < n; ++i) {
            columns += (i ? ", F" : "F") + std::to_string(i) + " TEXT";
            // Each value names its own place, counted from 0: record 1, field 0 holds 'r1f0', so a
            // wrong row or record shows up in the text.
            for (int r = 0; r < 3; ++r)
                values[r] += std::string(i ? ", " : "") + "'r" + std::to_string(r) + "f" + std::to_string(i) + "'";
        }
        std::string sql = "CREATE TABLE Wide (" + columns + ");";
        for (const std::string& v : values)
            sql += "INSERT INTO Wide VALUES (" + v + ");";
        return sql;
    }
    std::string db;
    CDBDocEx doc;
    CDBFormView* form = nullptr;
};

TEST_F(FormTest, RowsTakeTheirIdsAndAccessKeys)
{
    Open(Wide(28), "Wide");
    const int n = 28;
    ASSERT_EQ(form->GetRowCount(), n);
    // Rows 0 and 1 start the numbering, 25 is the last row with a letter of its own, and 26 and 27
    // lie beyond the alphabet.
    for (int k : {0, 1, 25, 26, 27}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(form->GetLabel(k)->GetDlgCtrlID(), 12201 + k);
        // Labels take the first n ids, then each row takes two more: one shared by edit and combo,
        // the next for the check box. With n = 28 the labels end at 12228; row 0 has 12229 and
        // 12230, row 3 has 12235 and 12236.
        EXPECT_EQ(form->GetEdit(k)->GetDlgCtrlID(), 12201 + n + 2 * k);
        EXPECT_EQ(form->GetCombo(k)->GetDlgCtrlID(), 12201 + n + 2 * k);
        EXPECT_EQ(form->GetCheck(k)->GetDlgCtrlID(), 12202 + n + 2 * k);
        EXPECT_EQ(form->GetDlgItem(12201 + k), form->GetLabel(k));
    }
    const std::string labels[] = {"F0(&A):", "F1(&B):", "F25(&Z):", "F26(&Z):"};
    const int rows[] = {0, 1, 25, 26};
    for (int i = 0; i < 4; ++i) {
        const std::string text = Text(form->GetLabel(rows[i]));
        // Label texts are filled up to 64 characters, so only their beginning is compared.
        EXPECT_EQ(text.size(), 64u);
        EXPECT_EQ(text.substr(0, labels[i].size()), labels[i]);
    }
    EXPECT_EQ(Text(form->GetEdit(3)), "r0f3");
    EXPECT_TRUE(form->GetEdit(3)->IsWindowVisible());
    EXPECT_FALSE(form->GetCheck(3)->IsWindowVisible());
    EXPECT_FALSE(form->GetCombo(3)->IsWindowVisible());
    // The samples themselves are never shown.
    EXPECT_EQ(form->GetDlgItem(IDC_FORM_EDIT), nullptr);
}

TEST_F(FormTest, AltAndALetterGoToItsRow)
{
    Open(Wide(28), "Wide");
    // The first argument is the row the key was pressed in, and the letter gives the target: C is
    // the third letter, hence row 2.
    form->OnFocusFieldByKey(0, 'C');
    EXPECT_EQ(form->GetFocusRow(), 2);
    form->OnFocusFieldByKey(2, 'Z');
    EXPECT_EQ(form->GetFocusRow(), 25);
    // From the 26th row on, Z walks on and comes back to the 26th after the last.
    form->OnFocusFieldByKey(25, 'Z');
    EXPECT_EQ(form->GetFocusRow(), 26);
    form->OnFocusFieldByKey(26, 'Z');
    EXPECT_EQ(form->GetFocusRow(), 27);
    form->OnFocusFieldByKey(27, 'Z');
    EXPECT_EQ(form->GetFocusRow(), 25);
    // The keys arrive as posted messages from the field controls.
    MSG msg{};
    msg.hwnd = form->GetEdit(4)->GetSafeHwnd();
    msg.message = WM_SYSKEYDOWN;
    msg.wParam = 'B';
    // TRUE means the key was consumed. The focus moves only when the posted message is handled, so
    // the queue is pumped before checking.
    EXPECT_TRUE(form->PreTranslateMessage(&msg));
    vx::PumpMessages();
    EXPECT_EQ(form->GetFocusRow(), 1);
}

TEST_F(FormTest, TabWalksTheFieldsAndTheRecords)
{
    Open(Wide(3), "Wide");
    CDBCtl* ctl = doc.GetDBCtl();
    // The second argument is the row being left.
    form->OnNavigateField(0, 0);
    EXPECT_EQ(form->GetFocusRow(), 1);
    // From the last field to the next record's first.
    form->OnNavigateField(0, 2);
    EXPECT_EQ(ctl->GetAbsolutePosition(), 2);
    EXPECT_EQ(form->GetFocusRow(), 0);
    // Record positions count from 1 but the texts from 0, so position 2 shows "r1f0".
    EXPECT_EQ(Text(form->GetEdit(0)), "r1f0");
    // Shift+Tab in the first field goes back to the previous record's last field.
    form->OnNavigateField(0, 0, TRUE);
    EXPECT_EQ(ctl->GetAbsolutePosition(), 1);
    EXPECT_EQ(form->GetFocusRow(), 2);
    // On the first record it stays and focuses the last field.
    form->OnNavigateField(0, 0, TRUE);
    EXPECT_EQ(ctl->GetAbsolutePosition(), 1);
    EXPECT_EQ(form->GetFocusRow(), 2);
    // Tab in the last field of the last record keeps the record and wraps to the first field.
    ctl->MoveLast();
    // Moving the control directly bypasses the form, so its fields are reloaded by hand before the
    // walk goes on.
    form->RefreshFieldValues();
    form->OnNavigateField(0, 2);
    EXPECT_EQ(ctl->GetAbsolutePosition(), 3);
    EXPECT_EQ(form->GetFocusRow(), 0);
    EXPECT_EQ(form->GetCurrentField(), 0);
    // Tab arrives from the control as a posted message.
    MSG msg{};
    msg.hwnd = form->GetEdit(0)->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_TAB;
    EXPECT_TRUE(form->PreTranslateMessage(&msg));
    vx::PumpMessages();
    EXPECT_EQ(form->GetFocusRow(), 1);
}

TEST_F(FormTest, EditsAreWrittenAndARequiredFieldKeepsItsValue)
{
    Open("CREATE TABLE T (Name TEXT, Count INTEGER NOT NULL, Done BOOLEAN);"
         "INSERT INTO T VALUES ('Anna', 5, 1);",
         "T");
    // A boolean shows only its check box.
    EXPECT_TRUE(form->GetCheck(2)->IsWindowVisible());
    EXPECT_FALSE(form->GetEdit(2)->IsWindowVisible());
    EXPECT_EQ(form->GetCheck(2)->GetCheck(), BST_CHECKED);

    form->GetEdit(0)->SetWindowText(u"Anikó");
    // Text set from code counts as a change too. Committing writes it and clears the modified
    // state, so a second commit would find nothing to write here.
    EXPECT_TRUE(form->IsEditModified(0));
    form->CommitModifiedEdits();
    EXPECT_FALSE(form->IsEditModified(0));
    EXPECT_EQ(SqlText(db, "SELECT Name FROM T"), "Anikó");
    // Leaving a changed edit writes it.
    form->GetEdit(0)->SetWindowText(u"Adél");
    // The notification is sent by hand, without moving the real focus. The id alone would also fit
    // the row's combo, so the last parameter names the edit.
    form->SendMessage(WM_COMMAND, MAKELONG(form->GetEdit(0)->GetDlgCtrlID(), EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(form->GetEdit(0)->GetSafeHwnd()));
    EXPECT_EQ(SqlText(db, "SELECT Name FROM T"), "Adél");

    // Emptying a field that needs a value: message 11765 and the old text back.
    ScriptBoxes({});
    form->GetEdit(1)->SetWindowText(u"");
    form->OnCommitEdit(1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Meg kell adnia egy mezőt. Adjon meg egy értéket."});
    EXPECT_EQ(Text(form->GetEdit(1)), "5");
    EXPECT_EQ(SqlText(db, "SELECT Count FROM T"), "5");

    // The check box writes at once.
    form->GetCheck(2)->SetCheck(BST_UNCHECKED);
    // SetCheck sends no click notification, so the click is sent separately; no further commit
    // call follows before the file is read.
    form->SendMessage(WM_COMMAND, MAKELONG(form->GetCheck(2)->GetDlgCtrlID(), BN_CLICKED),
                      reinterpret_cast<LPARAM>(form->GetCheck(2)->GetSafeHwnd()));
    EXPECT_EQ(SqlText(db, "SELECT Done FROM T"), "0");
}

TEST_F(FormTest, AReadOnlyConnectionShowsReadOnlyEdits)
{
    db = Path("ro.mdb");
    Sql(db, "CREATE TABLE T (Name TEXT, Done BOOLEAN); INSERT INTO T VALUES ('Anna', 1);");
    // The second argument is 1 here where Open passes 0, which is why this test builds its form
    // itself.
    ASSERT_TRUE(doc.Connect(U(db), 1, u"", u"", u"", TRUE));
    doc.m_strTableName = u"T";
    ASSERT_TRUE(doc.OpenCurrentTable());
    doc.m_bAutoDelete = FALSE;
    form = new CDBFormView;
    ASSERT_TRUE(form->CreateForDocument(&doc, nullptr, CRect(0, 0, 500, 400)));
    form->RebuildForm(FALSE);
    ASSERT_EQ(form->GetRowCount(), 2);
    EXPECT_TRUE(form->GetEdit(0)->GetStyle() & ES_READONLY);
    // A check box has no read-only style like an edit's, so it is disabled instead.
    EXPECT_FALSE(form->GetCheck(1)->IsWindowEnabled());
}

TEST_F(FormTest, AFocusedEditIsScrolledWhollyIntoView)
{
    Open(Wide(28), "Wide");
    // Announces the focus to the form as the edit would, then returns the edit's rectangle and the
    // client area. Window rectangles are in screen coordinates, so the edit's is converted to make
    // the two comparable.
    auto focus = [&](int row) {
        CEdit* edit = form->GetEdit(row);
        form->SendMessage(WM_COMMAND, MAKELONG(edit->GetDlgCtrlID(), EN_SETFOCUS),
                          reinterpret_cast<LPARAM>(edit->GetSafeHwnd()));
        RECT r{}, client{};
        edit->GetWindowRect(&r);
        form->ScreenToClient(&r);
        form->GetClientRect(&client);
        return std::pair<RECT, RECT>(r, client);
    };
    // The unscrolled place of the first row, kept for the last check of this test.
    RECT top0{};
    form->GetEdit(0)->GetWindowRect(&top0);
    form->ScreenToClient(&top0);
    // Below the client area: its bottom comes to the client's bottom.
    auto [last, client] = focus(27);
    EXPECT_GT(form->GetScrollPosition().y, 0);
    EXPECT_EQ(last.bottom, client.bottom);
    // A row in view does not scroll.
    const int y = form->GetScrollPosition().y;
    auto [near, client2] = focus(26);
    EXPECT_EQ(form->GetScrollPosition().y, y);
    EXPECT_GE(near.top, client2.top);
    // Above it: its top comes to the client's top.
    auto [first, client3] = focus(0);
    EXPECT_EQ(first.top, client3.top);
    EXPECT_LT(form->GetScrollPosition().y, y);
    // The scroll bar moves the rows by what the position moved.
    const int before = form->GetScrollPosition().y;
    form->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    const int moved = form->GetScrollPosition().y - before;
    ASSERT_GT(moved, 0);
    RECT r{};
    form->GetEdit(0)->GetWindowRect(&r);
    form->ScreenToClient(&r);
    // Scrolling down by some amount moves the rows up by the same amount.
    EXPECT_EQ(r.top, first.top - moved);
    form->GetLabel(0)->GetWindowRect(&r);
    RECT labelBefore = r;
    form->SendMessage(WM_VSCROLL, SB_TOP, 0);
    form->GetLabel(0)->GetWindowRect(&r);
    // Going to the top undoes the whole position, not just the last page. Were before 10 and moved
    // 300, the label would come down by 310. Checking a label here shows that labels scroll along
    // with the edits.
    EXPECT_EQ(r.top - labelBefore.top, before + moved);
    // A window tall enough for every row clamps the position back to the top, rows with it.
    focus(27);
    ASSERT_GT(form->GetScrollPosition().y, 0);
    form->MoveWindow(0, 0, 500, 3000);
    EXPECT_EQ(form->GetScrollPosition().y, 0);
    form->GetEdit(0)->GetWindowRect(&r);
    form->ScreenToClient(&r);
    EXPECT_EQ(r.top, top0.top);
}

TEST_F(FormTest, CopyTakesTheFocusedEditsSelection)
{
    Open(Wide(3), "Wide");
    struct Ui : CCmdUI {
        void Enable(BOOL on) override { enabled = on; }
        // Starts as neither TRUE nor FALSE, so an update that never calls Enable fails the
        // comparison.
        BOOL enabled = -1;
    };
    // Returns the clipboard's Unicode text, or an empty string when there is none or the clipboard
    // cannot be opened.
    auto clipboard = [] {
        std::string out;
        if (::OpenClipboard(nullptr)) {
            if (HANDLE h = ::GetClipboardData(CF_UNICODETEXT)) {
                if (auto* p = static_cast<const char16_t*>(GlobalLock(h))) {
                    out = N(CString(p));
                    GlobalUnlock(h);
                }
            }
            ::CloseClipboard();
        }
        return out;
    };
    form->OnFocusFieldByKey(0, 'B');
    CEdit* edit = form->GetEdit(1);
    ASSERT_EQ(Text(edit), "r0f1");
    // (selection start, end) -> enabled, copied text
    const struct {
        int start, end;
        BOOL enabled;
        const char* copied;
    } cases[] = {{1, 3, TRUE, "0f"}, {0, 4, TRUE, "r0f1"}, {2, 2, FALSE, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // The clipboard is emptied for each case; otherwise the last one would still find the text
        // copied by the case before it.
        if (::OpenClipboard(nullptr)) {
            ::EmptyClipboard();
            ::CloseClipboard();
        }
        edit->SetSel(c.start, c.end);
        Ui ui;
        ui.m_nID = ID_EDIT_COPY;
        EXPECT_TRUE(form->OnCmdMsg(ID_EDIT_COPY, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_EQ(ui.enabled, c.enabled);
        EXPECT_TRUE(form->OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr));
        // Nothing selected copies nothing.
        EXPECT_EQ(clipboard(), c.copied);
    }
}

// The label window the form stands in: a child of a main frame, its label view active.
class FormFrameTest : public DBWindowTest {
protected:
    class LabelView : public CView {
    public:
        void OnDraw(CDC*) override {}
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_COMMAND)
                commands.push_back(UINT(LOWORD(w)));
            return CView::WindowProc(m, w, l);
        }
        std::vector<UINT> commands;
    };
    void SetUp() override
    {
        DBWindowTest::SetUp();
        // An application object may already exist in the test process. One is made only when
        // needed, and the main window and document manager found are put back in TearDown.
        if (!AfxGetApp())
            ownApp = std::make_unique<CWinApp>(u"FormFrameTest");
        app = AfxGetApp();
        ASSERT_NE(app, nullptr);
        savedMain = app->m_pMainWnd;
        savedManager = app->m_pDocManager;
        // The label windows' template with their shared menu.
        auto* tpl = new CMultiDocTemplate(2001, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CMDIChildWnd),
                                          RUNTIME_CLASS(CView));
        labelMenu = LoadMenu(nullptr, 2001);
        ASSERT_NE(labelMenu, nullptr);
        // The template and the child window share this one handle, so tests recognise the label
        // menu by comparing handles.
        tpl->m_hMenuShared = labelMenu;
        manager.AddDocTemplate(tpl);
        app->m_pDocManager = &manager;
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500), nullptr, 0));
        app->m_pMainWnd = main;
        child = new CMDIChildWnd;
        CCreateContext ctx;
        ASSERT_TRUE(child->LoadFrame(0, WS_OVERLAPPEDWINDOW, main, &ctx));
        child->SetChildMenu(labelMenu);
        child->MDIActivate();
        label = new LabelView;
        ASSERT_TRUE(label->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), child, 1));
        // The label view is active first, so activating the form really means leaving it.
        child->SetActiveView(label);
        db = People();
        doc = std::make_unique<CDBDocEx>(&binding);
        doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc->Connect(U(db), 0, u"", u"", u"", TRUE));
        doc->m_strTableName = u"People";
        ASSERT_TRUE(doc->OpenCurrentTable());
        form = new CDBFormView;
        ASSERT_TRUE(form->CreateForDocument(doc.get(), child, CRect(300, 0, 600, 300)));
        form->RebuildForm(FALSE);
    }
    void TearDown() override
    {
        // The handler captures locals of the test that set it, so it must not outlive that test.
        vx::SetPopupMenuHandler({});
        if (main)
            main->DestroyWindow();
        // Messages still queued after the windows are destroyed are handled while the document
        // exists; only then is it released.
        vx::PumpMessages();
        doc.reset();
        if (app) {
            app->m_pMainWnd = savedMain;
            app->m_pDocManager = savedManager;
        }
        ownApp.reset();
        DBWindowTest::TearDown();
    }
    HMENU Shown() const { return main->GetMenu() ? main->GetMenu()->GetSafeHmenu() : nullptr; }

    std::unique_ptr<CWinApp> ownApp;
    CWinApp* app = nullptr;
    CWnd* savedMain = nullptr;
    CDocManager* savedManager = nullptr;
    CDocManager manager;
    HMENU labelMenu = nullptr;
    CMDIFrameWnd* main = nullptr;
    CMDIChildWnd* child = nullptr;
    LabelView* label = nullptr;
    std::string db;
    CDBMergeEx binding;
    std::unique_ptr<CDBDocEx> doc;
    CDBFormView* form = nullptr;
};

TEST_F(FormFrameTest, TheActiveFormBringsTheDatabaseMenu)
{
    HMENU dbMenu = doc->m_dbMenu.GetSafeHmenu();
    ASSERT_NE(dbMenu, nullptr);
    ASSERT_EQ(Shown(), labelMenu);
    child->SetActiveView(form);
    EXPECT_EQ(Shown(), dbMenu);
    EXPECT_TRUE(::GetMenuState(dbMenu, ID_DB_SHOW_FORM, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(::GetMenuState(dbMenu, ID_DB_SHOW_GRID, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(child->GetActiveView(), form);
    // The label view was told to close an object active in place first.
    EXPECT_EQ(label->commands, std::vector<UINT>{ID_CLOSE_IN_PLACE_ITEM});
    // Back to the label view: the label menu again.
    child->SetActiveView(label);
    EXPECT_EQ(Shown(), labelMenu);

    // Coming from or going to the grid view changes no menu.
    CDBViewEx grid;
    // The arguments are whether the form is being activated, the view gaining activation and the
    // view losing it. The label menu is showing, so a wrong switch to the database menu would be
    // noticed.
    form->OnActivateView(TRUE, form, &grid);
    EXPECT_EQ(Shown(), labelMenu);
    form->OnActivateView(FALSE, &grid, form);
    // Arriving from the label view does switch, which sets up the opposite check: leaving for the
    // grid must keep the database menu.
    form->OnActivateView(TRUE, form, label);
    EXPECT_EQ(Shown(), dbMenu);
    form->OnActivateView(FALSE, &grid, form);
    EXPECT_EQ(Shown(), dbMenu);
}

TEST_F(FormFrameTest, TheActiveGridBringsTheDatabaseMenuAndHandsItToTheForm)
{
    HMENU dbMenu = doc->m_dbMenu.GetSafeHmenu();
    auto* grid = new CDBViewEx;
    ASSERT_TRUE(grid->CreateForDocument(doc.get(), child, CRect(0, 300, 600, 400)));
    child->SetActiveView(grid);
    EXPECT_EQ(Shown(), dbMenu);
    EXPECT_TRUE(::GetMenuState(dbMenu, ID_DB_SHOW_GRID, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(label->commands, std::vector<UINT>{ID_CLOSE_IN_PLACE_ITEM});
    // Between the pane's views the menu stays; the label view takes its own back.
    child->SetActiveView(form);
    EXPECT_EQ(Shown(), dbMenu);
    child->SetActiveView(grid);
    EXPECT_EQ(Shown(), dbMenu);
    child->SetActiveView(label);
    EXPECT_EQ(Shown(), labelMenu);
}

TEST_F(FormFrameTest, TheContextMenuLeavesOutCutAndPaste)
{
    std::vector<UINT> ids;
    UINT formState = 0, gridState = 0;
    POINT at{};
    HWND owner = nullptr;
    // Takes the place of the real popup: it records the menu's items, place and owner, and returns
    // 0 so that no command is chosen.
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT pt, HWND wnd) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            ids.push_back(::GetMenuItemID(menu, i));
        formState = ::GetMenuState(menu, ID_DB_SHOW_FORM, MF_BYCOMMAND);
        gridState = ::GetMenuState(menu, ID_DB_SHOW_GRID, MF_BYCOMMAND);
        at = pt;
        owner = wnd;
        return 0;
    });
    // The point is packed with x in the low half and y in the high half, and must arrive unchanged
    // as 40 and 60.
    form->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form->GetSafeHwnd()), MAKELONG(40, 60));
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ID_EDIT_CUT), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ID_EDIT_PASTE), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 57634u), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 11958u), 1);
    EXPECT_TRUE(formState & MF_CHECKED);
    EXPECT_FALSE(gridState & MF_CHECKED);
    EXPECT_EQ(at.x, 40);
    EXPECT_EQ(at.y, 60);
    // The main frame owns the popup, not the form that received the message.
    EXPECT_EQ(owner, main->GetSafeHwnd());
}

TEST_F(DBWindowTest, TheLabelListFormHasATallBodyAndAFixedDate)
{
    CDBDocEx doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OpenDatabaseFile(U(Path("list/VxLabel1038.idx")), TRUE));
    ASSERT_TRUE(doc.OpenMergeTable(TRUE));
    ASSERT_TRUE(doc.GetDBCtl()->AddEmptyRecord());
    // The new record is queried again and made current, so the form has a record to show.
    doc.GetDBCtl()->Requery();
    doc.GetDBCtl()->MoveFirst();
    auto* form = new CDBFormView;
    ASSERT_TRUE(form->CreateForDocument(&doc, nullptr, CRect(0, 0, 500, 600)));
    form->ShowWindow(SW_SHOW);
    form->RebuildForm(TRUE);
    // The ten fields without the two working columns.
    ASSERT_EQ(form->GetRowCount(), 10);
    EXPECT_TRUE(form->GetEdit(0)->GetStyle() & ES_READONLY);
    EXPECT_FALSE(form->GetEdit(1)->GetStyle() & ES_READONLY);
    RECT title{}, body{}, code{};
    form->GetEdit(1)->GetWindowRect(&title);
    form->GetEdit(2)->GetWindowRect(&body);
    form->GetEdit(3)->GetWindowRect(&code);
    const int h = title.bottom - title.top;
    EXPECT_EQ(body.bottom - body.top, 3 * h);
    // Two ordinary row steps, plus the body's two extra edit heights. With a height of 20 and a
    // step of 24 the code field starts 2 * 24 + 2 * 20 = 88 below the title.
    EXPECT_EQ(code.top - title.top, 2 * (body.top - title.top) + 2 * h);
    form->DestroyWindow();
}

// Beside the grid the form's rows are the grid's field columns: a binary field, which the grid
// leaves out, has no row, and each row reads and writes the field of its column.
TEST_F(DBWindowTest, TheFormBesideTheGridSkipsBinaryFields)
{
    const std::string db = Path("photos.mdb");
    Sql(db, "CREATE TABLE T (Name TEXT, Photo BLOB, City TEXT, Done BOOLEAN);"
            "INSERT INTO T VALUES ('Anna', x'0102', 'Pécs', 1);");
    CDBDocEx doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
    doc.m_strTableName = u"T";
    ASSERT_TRUE(doc.OpenCurrentTable());
    auto* window = new CFrameWnd;
    ASSERT_TRUE(window->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 500), nullptr, 0));
    auto* pane = new CDBMainWnd;
    ASSERT_TRUE(pane->CreatePane(window, CRect(0, 0, 800, 400), &doc));
    pane->ShowFormView();
    CDBFormView* form = pane->GetFormView();
    ASSERT_NE(form, nullptr);
    // Four table fields less the binary one.
    ASSERT_EQ(form->GetRowCount(), 3);
    auto text = [](CWnd* w) {
        CString s;
        w->GetWindowText(s);
        return N(s);
    };
    // Rows and access keys are numbered after the skip: City is field 2 of the table but row 1 of
    // the form, so its key is B.
    EXPECT_EQ(text(form->GetLabel(1)).substr(0, 9), "City(&B):");
    EXPECT_EQ(text(form->GetEdit(1)), "Pécs");
    EXPECT_EQ(form->GetCheck(2)->GetCheck(), BST_CHECKED);
    form->GetEdit(1)->SetWindowText(u"Tata");
    form->OnCommitEdit(1);
    form->GetCheck(2)->SetCheck(BST_UNCHECKED);
    form->OnCommitCheck(2);
    // Photo is field 1, the same number as City's row, so a commit that took the row for the field
    // index would hit it. Its unchanged bytes show that the row was mapped.
    EXPECT_EQ(SqlText(db, "SELECT City || '/' || Done || '/' || hex(Photo) FROM T"), "Tata/0/0102");
    // Destroying the frame takes the pane and its form along while the local document is still
    // alive.
    window->DestroyWindow();
    vx::PumpMessages();
}

} // namespace
} // namespace dbwtest
