// The record form on real SQLite tables: rows built from the template's samples, their ids and
// access keys, values by field type, the keyboard walk and the writes back.
#include "dbwindow_env.h"

#include "vx/data/adodefs.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/ui/ctl.h"

namespace dbwtest {
namespace {

class FormTest : public DBWindowTest {
protected:
    void Open(const std::string& create, const std::string& table)
    {
        db = Path("form.mdb");
        Sql(db, create);
        ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = U(table);
        ASSERT_TRUE(doc.OpenCurrentTable());
        doc.m_bAutoDelete = FALSE;
        form = new CDBFormView;
        ASSERT_TRUE(form->CreateForDocument(&doc, nullptr, CRect(0, 0, 500, 400)));
        form->ShowWindow(SW_SHOW);
        form->RebuildForm(FALSE);
    }
    void TearDown() override
    {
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
    for (int k : {0, 1, 25, 26, 27}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(form->GetLabel(k)->GetDlgCtrlID(), 12201 + k);
        EXPECT_EQ(form->GetEdit(k)->GetDlgCtrlID(), 12201 + n + 2 * k);
        EXPECT_EQ(form->GetCombo(k)->GetDlgCtrlID(), 12201 + n + 2 * k);
        EXPECT_EQ(form->GetCheck(k)->GetDlgCtrlID(), 12202 + n + 2 * k);
        EXPECT_EQ(form->GetDlgItem(12201 + k), form->GetLabel(k));
    }
    const std::string labels[] = {"F0(&A):", "F1(&B):", "F25(&Z):", "F26(&Z):"};
    const int rows[] = {0, 1, 25, 26};
    for (int i = 0; i < 4; ++i) {
        const std::string text = Text(form->GetLabel(rows[i]));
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
    EXPECT_TRUE(form->PreTranslateMessage(&msg));
    vx::PumpMessages();
    EXPECT_EQ(form->GetFocusRow(), 1);
}

TEST_F(FormTest, TabWalksTheFieldsAndTheRecords)
{
    Open(Wide(3), "Wide");
    CDBCtl* ctl = doc.GetDBCtl();
    form->OnNavigateField(0, 0);
    EXPECT_EQ(form->GetFocusRow(), 1);
    // From the last field to the next record's first.
    form->OnNavigateField(0, 2);
    EXPECT_EQ(ctl->GetAbsolutePosition(), 2);
    EXPECT_EQ(form->GetFocusRow(), 0);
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
    EXPECT_TRUE(form->IsEditModified(0));
    form->CommitModifiedEdits();
    EXPECT_FALSE(form->IsEditModified(0));
    EXPECT_EQ(SqlText(db, "SELECT Name FROM T"), "Anikó");
    // Leaving a changed edit writes it.
    form->GetEdit(0)->SetWindowText(u"Adél");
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
    form->SendMessage(WM_COMMAND, MAKELONG(form->GetCheck(2)->GetDlgCtrlID(), BN_CLICKED),
                      reinterpret_cast<LPARAM>(form->GetCheck(2)->GetSafeHwnd()));
    EXPECT_EQ(SqlText(db, "SELECT Done FROM T"), "0");
}

TEST_F(FormTest, AReadOnlyConnectionShowsReadOnlyEdits)
{
    db = Path("ro.mdb");
    Sql(db, "CREATE TABLE T (Name TEXT, Done BOOLEAN); INSERT INTO T VALUES ('Anna', 1);");
    ASSERT_TRUE(doc.Connect(U(db), 1, u"", u"", u"", TRUE));
    doc.m_strTableName = u"T";
    ASSERT_TRUE(doc.OpenCurrentTable());
    doc.m_bAutoDelete = FALSE;
    form = new CDBFormView;
    ASSERT_TRUE(form->CreateForDocument(&doc, nullptr, CRect(0, 0, 500, 400)));
    form->RebuildForm(FALSE);
    ASSERT_EQ(form->GetRowCount(), 2);
    EXPECT_TRUE(form->GetEdit(0)->GetStyle() & ES_READONLY);
    EXPECT_FALSE(form->GetCheck(1)->IsWindowEnabled());
}

TEST_F(DBWindowTest, TheLabelListFormHasATallBodyAndAFixedDate)
{
    CDBDocEx doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OpenDatabaseFile(U(Path("list/VxLabel1038.idx")), TRUE));
    ASSERT_TRUE(doc.OpenMergeTable(TRUE));
    ASSERT_TRUE(doc.GetDBCtl()->AddEmptyRecord());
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
    EXPECT_EQ(code.top - title.top, 2 * (body.top - title.top) + 2 * h);
    form->DestroyWindow();
}

} // namespace
} // namespace dbwtest
