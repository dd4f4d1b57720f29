// The grid view's commands on real SQLite tables: when paste is offered, the sorts that keep the
// current record and column, the search's text, whole-value and number or date modes, the keys
// the view window answers and Ctrl+Enter in the cell editor.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbsearch.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/userprofile.h"
#include "vx/merge/dbctl.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>

#include <cstring>
#include <functional>

namespace dbwtest {
namespace {

void PutTextOnClipboard(const char16_t* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (text) {
        const std::size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(h), text, bytes);
        GlobalUnlock(h);
        SetClipboardData(CF_UNICODETEXT, h);
    }
    CloseClipboard();
}

class GridCommandsTest : public DBWindowTest {
protected:
    void TearDown() override
    {
        if (view)
            view->DestroyWindow();
        view = nullptr;
        PutTextOnClipboard(nullptr);
        DBWindowTest::TearDown();
    }
    // A SQLite table and a grid view over it; the base view unless extended is asked for.
    void OpenSql(const std::string& create, const std::string& table, bool extended = true)
    {
        db = Path("grid.mdb");
        Sql(db, create);
        ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = U(table);
        ASSERT_TRUE(doc.OpenCurrentTable());
        doc.m_bAutoDelete = FALSE;
        view = extended ? new CDBViewEx : new CDBView;
        ASSERT_TRUE(view->CreateForDocument(&doc, nullptr, CRect(0, 0, 600, 300)));
        ASSERT_NE(view->GetGrid(), nullptr);
    }
    CDBGrid& G() { return *view->GetGrid(); }
    CDBCtl& Ctl() { return *doc.GetDBCtl(); }
    std::string Cell(long r, long c) { return N(G().GetTextMatrix(r, c)); }
    std::string Column(long c)
    {
        std::string out;
        for (long r = 1; r < G().GetRows(); ++r)
            out += (r > 1 ? "," : "") + Cell(r, c);
        return out;
    }
    void Select(long row1, long col1, long row2, long col2)
    {
        G().SetRow(row1);
        G().SetCol(col1);
        G().SetRowSel(row2);
        G().SetColSel(col2);
    }
    bool Enabled(UINT id)
    {
        CStateCmdUI ui;
        ui.m_nID = id;
        ui.m_bEnabled = FALSE;
        EXPECT_TRUE(view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
        return ui.m_bEnabled;
    }
    // The current record's value of a field, as the recordset holds it.
    std::string Current(const char16_t* field)
    {
        vx::data::Variant v;
        if (!Ctl().GetFieldValueByName(field, v, FALSE))
            return "?";
        return N(Ctl().FormatFieldValue(v, 1));
    }

    std::string db;
    CDBDocEx doc;
    CDBView* view = nullptr;
};

const char kPeople[] = "CREATE TABLE People (id INTEGER PRIMARY KEY, Name TEXT, City TEXT);"
                       "INSERT INTO People (Name, City) VALUES ('Anna', 'Pécs');"
                       "INSERT INTO People (Name, City) VALUES ('Béla', 'Győr');"
                       "INSERT INTO People (Name, City) VALUES ('Cili', 'Eger');";

TEST_F(GridCommandsTest, PasteIsOfferedOnlyForTextOverAWritableField)
{
    // id is the counter (not writable), Name and City are.
    OpenSql(kPeople, "People", false);
    Ctl().m_bReadOnly = FALSE;
    PutTextOnClipboard(u"x");
    Select(1, 3, 1, 3);
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    // A range: the field of its left column decides, whichever corner is current.
    Select(2, 4, 1, 2);
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    Select(2, 2, 1, 4);
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    Select(2, 4, 1, 3);
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    } cases[] = {
        {"no text", [] { PutTextOnClipboard(nullptr); }, [] { PutTextOnClipboard(u"x"); }},
        {"read-only", [&] { Ctl().m_bReadOnly = TRUE; }, [&] { Ctl().m_bReadOnly = FALSE; }},
        {"editing", [&] { BOOL c = FALSE; view->OnGridBeforeEdit(1, 3, c); }, [&] { view->OnGridAfterEdit(1, 3); }},
        {"hidden column", [&] { G().SetColHidden(3, TRUE); }, [&] { G().SetColHidden(3, FALSE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(1, 3, 1, 3);
        ASSERT_TRUE(Enabled(ID_EDIT_PASTE));
        c.change();
        Select(1, 3, 1, 3);
        EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
        c.undo();
    }
}

TEST_F(GridCommandsTest, PasteIsNotOfferedOverAnEmptyTable)
{
    OpenSql("CREATE TABLE T (a TEXT, b TEXT);", "T", false);
    Ctl().m_bReadOnly = FALSE;
    PutTextOnClipboard(u"x");
    ASSERT_EQ(G().GetRows(), 1);
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
}

// Sorting by a column keeps the record of the same counter value current and the column in
// view; the record number changes with the order.
TEST_F(GridCommandsTest, SortsKeepTheCurrentRecordAndColumn)
{
    // Name is the last of many columns, out of view when the grid shows its first ones.
    std::string create = "CREATE TABLE People (id INTEGER PRIMARY KEY";
    for (int i = 0; i < 30; ++i)
        create += ", F" + std::to_string(i) + " TEXT";
    create += ", City TEXT, Name TEXT);"
              "INSERT INTO People (Name, City) VALUES ('Anna', 'Pécs');"
              "INSERT INTO People (Name, City) VALUES ('Béla', 'Győr');"
              "INSERT INTO People (Name, City) VALUES ('Cili', 'Eger');"
              "INSERT INTO People (Name, City) VALUES ('Dani', 'Vác');";
    OpenSql(create, "People");
    const long last = G().GetCols() - 1;
    ASSERT_EQ(last, 34);
    // Béla, with the last column current.
    G().SetRow(2);
    G().SetCol(last);
    ASSERT_EQ(Current(u"Name"), "Béla");
    struct Step {
        const char* what;
        std::function<void()> sort;
        std::string names;
        long row;
    } steps[] = {
        {"descending", [&] { view->SortDescending(); }, "Dani,Cili,Béla,Anna", 3},
        {"cleared", [&] { view->ClearSort(); }, "Anna,Béla,Cili,Dani", 2},
        {"ascending", [&] { view->SortAscending(); }, "Anna,Béla,Cili,Dani", 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        G().SetCol(last);
        G().SetLeftCol(2);
        ASSERT_EQ(view->GetCurrentFieldIndex(), 32);
        s.sort();
        EXPECT_EQ(Column(last), s.names);
        EXPECT_EQ(G().GetRow(), s.row);
        EXPECT_EQ(Current(u"Name"), "Béla");
        EXPECT_EQ(G().GetCol(), last);
        EXPECT_EQ(G().GetLeftCol(), last);
    }
}

TEST_F(GridCommandsTest, SortWithoutACounterGoesToTheFirstRecord)
{
    OpenSql("CREATE TABLE T (Name TEXT, City TEXT);"
            "INSERT INTO T VALUES ('Anna', 'Pécs'); INSERT INTO T VALUES ('Béla', 'Győr');"
            "INSERT INTO T VALUES ('Cili', 'Eger');",
            "T");
    G().SetRow(2);
    G().SetCol(3);
    view->SortDescending();
    EXPECT_EQ(Column(3), "Pécs,Győr,Eger");
    EXPECT_EQ(G().GetRow(), 1);
    EXPECT_EQ(G().GetCol(), 3);
    EXPECT_EQ(Current(u"City"), "Pécs");
}

// The sort dialog re-queries with its keys and starts again at the first column and record.
TEST_F(GridCommandsTest, SortDialogStartsAtTheFirstColumnAndRecord)
{
    OpenSql(kPeople, "People");
    G().SetRow(2);
    G().SetCol(4);
    WhenDialog<CDBSortDlg>([&](CDBSortDlg& d) {
        auto* key = dynamic_cast<CComboBox*>(d.GetDlgItem(11201));
        ASSERT_NE(key, nullptr);
        key->SetCurSel(3); // City
        d.SendMessage(WM_COMMAND, MAKELONG(11201, CBN_SELCHANGE), 0);
        d.CheckRadioButton(11202, 11203, 11203);
        d.SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
    });
    view->SortDialog();
    EXPECT_EQ(Column(4), "Pécs,Győr,Eger");
    EXPECT_EQ(G().GetCol(), 2);
    EXPECT_EQ(G().GetRow(), 1);
    EXPECT_EQ(Current(u"Name"), "Anna");
}

TEST(SearchText, NumbersAndDatesOfTheLocale)
{
    vx::EnsureTestApplication();
    vx::SetUserLocale("en_US");
    struct Case {
        const char16_t* text;
        bool numeric;
    } cases[] = {
        {u"12.5", true},      {u"1,234.5", true}, {u"-3", true},     {u"3/15/2024", true}, {u"12:30", true},
        {u"\uFF11\uFF12", true}, {u"1e3", true},     {u"abc", false},   {u"12a", false},      {u"am", false},
        {u"$", false},        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx::dbwindow::IsNumericSearchText(c.text), c.numeric) << N(CString(c.text));
    EXPECT_TRUE(vx::dbwindow::HasNumericField({adVarWChar, adInteger}));
    EXPECT_TRUE(vx::dbwindow::HasNumericField({adDate}));
    EXPECT_TRUE(vx::dbwindow::HasNumericField({adNumeric}));
    EXPECT_FALSE(vx::dbwindow::HasNumericField({adVarWChar, adBoolean, adLongVarWChar}));
    vx::ResetUserLocale();
}

class SearchModeTest : public GridCommandsTest {
protected:
    void SetUp() override
    {
        GridCommandsTest::SetUp();
        // Numbers shown grouped ("12,345") and dates in their long form; the search reads the
        // stored values.
        savedFormat_ = vx::AppUserProfile().m_settings[kDBFormat];
        vx::AppUserProfile().m_settings[kDBFormat] = 0x02000001;
        OpenSql("CREATE TABLE Items (id INTEGER PRIMARY KEY, Name TEXT, Amount INTEGER, Born DATE);"
                "INSERT INTO Items (Name, Amount, Born) VALUES ('Anna', 12345, '2024-03-15');"
                "INSERT INTO Items (Name, Amount, Born) VALUES ('B12345', 5, '2023-01-02');"
                "INSERT INTO Items (Name, Amount, Born) VALUES ('Cili', 123456, '2024-03-16');",
                "Items");
    }
    void TearDown() override
    {
        vx::AppUserProfile().m_settings[kDBFormat] = savedFormat_;
        GridCommandsTest::TearDown();
    }
    // Finds until the search has gone through all records: the cells found, row:column.
    std::string Walk(const char16_t* text, bool backward = false)
    {
        view->m_strSearchText = text;
        view->m_lastFound.Clear();
        ScriptBoxes({IDOK});
        std::string out;
        for (int i = 0; i < 6 && view->FindNext(backward); ++i)
            out += (out.empty() ? "" : " ") + std::to_string(G().GetRow()) + ":" + std::to_string(G().GetCol());
        EXPECT_EQ(Boxes(), std::vector<std::string>{"A keresés valamennyi bejegyzésre kiterjedt."});
        return out;
    }
    static constexpr std::size_t kDBFormat = 23;
    DWORD savedFormat_ = 0;
};

TEST_F(SearchModeTest, ANumberIsFoundByItsStoredValueInNumberAndTextFields)
{
    ASSERT_EQ(Cell(1, 4), "12,345");
    // Columns: 2 id, 3 Name, 4 Amount, 5 Born.
    EXPECT_EQ(Walk(u"12345"), "1:4 2:3 3:4");
    // The record follows each match.
    view->m_strSearchText = u"12345";
    view->m_lastFound.Clear();
    ASSERT_TRUE(view->FindNext());
    ASSERT_TRUE(view->FindNext());
    EXPECT_EQ(Current(u"Name"), "B12345");
    // Backwards from the last record.
    EXPECT_EQ(Walk(u"12345", true), "3:4 2:3 1:4");
}

TEST_F(SearchModeTest, WholeValuesCompareEachFieldAsItsTypeReadsTheText)
{
    view->m_bSearchWhole = TRUE;
    EXPECT_EQ(Walk(u"12345"), "1:4");
    EXPECT_EQ(Walk(u"b12345"), "2:3");
    EXPECT_EQ(Walk(u"5"), "2:4");
}

TEST_F(SearchModeTest, ADateIsFoundInTheDateField)
{
    // Shown in the long form, found by the short one as well.
    ASSERT_EQ(Cell(1, 5), "March 15, 2024");
    EXPECT_EQ(Walk(u"3/15/2024"), "1:5");
    EXPECT_EQ(Walk(u"2024"), "1:5 3:5");
}

TEST_F(SearchModeTest, TextSearchPassesOverNumbers)
{
    // Not a number: only the text fields are searched.
    EXPECT_EQ(Walk(u"i"), "3:3");
    EXPECT_EQ(Walk(u"nn"), "1:3");
}

TEST_F(SearchModeTest, TheDialogsRangeLimitsRowsAndColumns)
{
    view->m_strSearchText = u"12345";
    // Rows 2 to 3, the Amount column only.
    const long range[4] = {2, 4, 3, 4};
    ASSERT_TRUE(view->SearchFromDialog(TRUE, FALSE, range));
    EXPECT_EQ(G().GetRow(), 3);
    EXPECT_EQ(G().GetCol(), 4);
    EXPECT_FALSE(view->SearchFromDialog(FALSE, FALSE, range));
    // Collecting lists each record of the range once.
    const long all[4] = {1, 2, 3, 5};
    ASSERT_TRUE(view->SearchFromDialog(TRUE, TRUE, all));
    EXPECT_EQ(view->m_foundRows, (std::vector<long>{1, 2, 3}));
    ASSERT_TRUE(view->SearchFromDialog(TRUE, TRUE, range));
    EXPECT_EQ(view->m_foundRows, (std::vector<long>{3}));
}

// Over a sorted and filtered table the range and the rows found are the grid's rows, in text and
// whole-value searches alike.
TEST_F(GridCommandsTest, SearchRowsFollowTheGridsSortAndFilter)
{
    OpenSql("CREATE TABLE People (id INTEGER PRIMARY KEY, Name TEXT, Age INTEGER);"
            "INSERT INTO People (Name, Age) VALUES ('Anna', 30); INSERT INTO People (Name, Age) VALUES ('Bence', 12);"
            "INSERT INTO People (Name, Age) VALUES ('Cili', 41); INSERT INTO People (Name, Age) VALUES ('Dani', 12);"
            "INSERT INTO People (Name, Age) VALUES ('Emma', 25); INSERT INTO People (Name, Age) VALUES ('Feri', 12);",
            "People");
    G().SetCol(3);
    view->SortDescending();
    view->ApplyFilter(u"[Age] < 40");
    ASSERT_EQ(Column(3), "Feri,Emma,Dani,Bence,Anna");
    struct Case {
        BOOL whole;
        const char16_t* text;
        std::vector<long> all, inRange;
        std::string steps;
    } cases[] = {
        {FALSE, u"e", {1, 2, 4}, {2, 4}, "Emma Bence"},
        {TRUE, u"12", {1, 3, 4}, {3, 4}, "Dani Bence"},
    };
    // Rows 2 to 4 of the Name and Age columns.
    const long range[4] = {2, 3, 4, 4}, all[4] = {1, 2, 5, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(N(CString(c.text)));
        view->m_bSearchWhole = c.whole;
        view->m_strSearchText = c.text;
        ASSERT_TRUE(view->SearchFromDialog(TRUE, TRUE, all));
        EXPECT_EQ(view->m_foundRows, c.all);
        ASSERT_TRUE(view->SearchFromDialog(TRUE, TRUE, range));
        EXPECT_EQ(view->m_foundRows, c.inRange);
        std::string steps;
        for (BOOL restart = TRUE; view->SearchFromDialog(restart, FALSE, range) && steps.size() < 40; restart = FALSE)
            steps += (steps.empty() ? "" : " ") + Current(u"Name");
        EXPECT_EQ(steps, c.steps);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(GridCommandsTest, KeysOfTheViewWindowStepThroughColumnsAndRecords)
{
    OpenSql("CREATE TABLE People (id INTEGER PRIMARY KEY, Name TEXT, City TEXT, Note TEXT);"
            "INSERT INTO People (Name, City, Note) VALUES ('Anna', 'Pécs', 'a');"
            "INSERT INTO People (Name, City, Note) VALUES ('Béla', 'Győr', 'b');"
            "INSERT INTO People (Name, City, Note) VALUES ('Cili', 'Eger', 'c');",
            "People");
    G().SetColHidden(4, TRUE);
    auto at = [&] { return std::to_string(G().GetRow()) + ":" + std::to_string(G().GetCol()); };
    struct Step {
        UINT key;
        int shift;
        const char* where;
    } steps[] = {
        {VK_RIGHT, 0, "1:3"}, {VK_RIGHT, 0, "1:5"}, {VK_RIGHT, 0, "1:5"}, // the hidden City is passed over
        {VK_TAB, 0, "2:2"},   {VK_TAB, 1, "1:5"},   {VK_LEFT, 0, "1:3"},  {VK_LEFT, 0, "1:2"},
        {VK_LEFT, 0, "1:2"},  {VK_TAB, 1, "1:2"}, // no record before the first
        {VK_UP, 0, "1:2"},    {VK_DOWN, 0, "2:2"},  {VK_DOWN, 0, "3:2"},  {VK_DOWN, 0, "3:2"},
        {VK_RIGHT, 0, "3:3"}, {VK_RIGHT, 0, "3:5"}, {VK_TAB, 0, "3:5"}, // none after the last
        {VK_UP, 0, "2:5"},
    };
    G().SetRow(1);
    G().SetCol(2);
    for (const Step& s : steps) {
        view->OnViewKeyDown(s.key, s.shift);
        EXPECT_EQ(at(), s.where) << "key " << s.key << " shift " << s.shift;
        // The record follows the grid's row.
        EXPECT_EQ(Ctl().GetAbsolutePosition(), G().GetRow());
    }
    // The window's own key message takes the same way.
    view->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(at(), "2:3");
    // Delete clears the cells as in the grid.
    Ctl().m_bReadOnly = FALSE;
    view->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People WHERE id = 2"), "");
}

// Enter in the cell editor: Ctrl+Enter types a carriage return, Shift+Enter does nothing and
// Enter alone writes the text.
TEST_F(GridCommandsTest, CtrlEnterInTheCellEditorTypesACarriageReturn)
{
    OpenSql(kPeople, "People");
    Ctl().m_bReadOnly = FALSE;
    G().SetEditable(2);
    view->ShowWindow(SW_SHOW);
    auto* table = qobject_cast<QTableView*>(G().GetWidget());
    if (!table)
        table = G().GetWidget()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    G().SetRow(2);
    G().SetCol(3);
    const QModelIndex cell = table->model()->index(2, 3);
    table->setCurrentIndex(cell);
    table->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(cell));
    if (!editor)
        editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("ab");
    auto press = [&](Qt::KeyboardModifiers m) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, m, m & Qt::ControlModifier ? QString("\n") : QString("\r"));
        QApplication::sendEvent(editor, &down);
        QApplication::processEvents();
    };
    press(Qt::ControlModifier);
    EXPECT_EQ(editor->text().toStdString(), "ab\r");
    press(Qt::ShiftModifier);
    EXPECT_EQ(editor->text().toStdString(), "ab\r");
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People WHERE id = 2"), "Béla");
    editor->insert("c");
    press(Qt::NoModifier);
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People WHERE id = 2"), "ab\rc");
}

} // namespace
} // namespace dbwtest
