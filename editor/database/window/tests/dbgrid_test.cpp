// The grid view and the pane on real CSV and SQLite files: filling, check marks, clipboard
// texts, paste and clear rules, widths, the check-mark warning, search, the refresh timer and
// the header click on the fake clock, and the pane's counter and navigation.
#include "dbwindow_env.h"

#include "vx/base/file.h"
#include "vx/dbwindow/dbfilter.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbsearch.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/dbvalue.h"
#include "vx/dbwindow/dbview.h"
#include "vx/base/codepage.h"
#include "vx/document/userprofile.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/mergeclip.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/menu.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTableView>

#include <array>
#include <cstring>

namespace dbwtest {
namespace {

using vx::dbwindow::FilterRow;

// Opens the clipboard without an owner window, as emptying needs it open. If it cannot be opened
// the contents stay as they were.
void EmptyClipboardForTest()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// A test either works on a bare view made by MakeView or puts a pane into the host window. Both
// are kept as plain pointers because the windows delete themselves when destroyed, so a test that
// destroys one early has to null its pointer, or TearDown would use it again.
class GridTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        // The settings record belongs to the whole process, so a test that changes it would
        // otherwise affect the ones after it.
        savedSettings_ = vx::AppUserProfile().m_settings;
    }
    void TearDown() override
    {
        vx::AppUserProfile().m_settings = savedSettings_;
        // The windows go while the document is still alive, since it is a member and outlives
        // TearDown. The pane goes before the host window it was created in.
        if (pane) {
            pane->DestroyWindow();
            pane = nullptr;
        }
        if (view) {
            view->DestroyWindow();
            view = nullptr;
        }
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        DBWindowTest::TearDown();
    }
    // A SQLite table and a grid view over it.
    void OpenSql(const std::string& create, const std::string& table)
    {
        db = Path("grid.mdb");
        Sql(db, create);
        // A failing ASSERT in a helper leaves only the helper. The calling test goes on, so later
        // failures may have their cause here.
        ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = U(table);
        ASSERT_TRUE(doc.OpenCurrentTable());
        MakeView();
    }
    void MakeView()
    {
        // With automatic deletion on, the document would delete itself when its last view closes,
        // but here it is a member of the fixture.
        doc.m_bAutoDelete = FALSE;
        view = new CDBViewEx;
        ASSERT_TRUE(view->CreateForDocument(&doc, nullptr, CRect(0, 0, 600, 300)));
        ASSERT_NE(view->GetGrid(), nullptr);
    }
    CDBGrid& G() { return *view->GetGrid(); }
    std::string Cell(long r, long c) { return N(G().GetTextMatrix(r, c)); }
    // Joins the texts of the record rows and leaves out the fixed row 0, so an empty table gives
    // an empty text. Column 0 holds the check boxes and column 1 the record numbers, which puts
    // the first field in column 2.
    std::string Column(long c)
    {
        std::string out;
        for (long r = 1; r < G().GetRows(); ++r)
            out += (r > 1 ? "," : "") + Cell(r, c);
        return out;
    }
    // Sets the current cell first and the opposite corner after it. The corners may come in either
    // order: the export test selects columns 4 to 3.
    void Select(long row1, long col1, long row2, long col2)
    {
        G().SetRow(row1);
        G().SetCol(col1);
        G().SetRowSel(row2);
        G().SetColSel(col2);
    }

    // The path of the database file. Tests query it with SqlText to see what was really stored,
    // independently of what the grid shows.
    std::string db;
    CDBDocEx doc;
    CDBViewEx* view = nullptr;
    CDBMainWnd* pane = nullptr;
    CWnd host;
    std::array<DWORD, 32> savedSettings_{};
};

// The place of "LabelListAutoWidth" in the user settings record.
constexpr size_t kAutoWidthSetting = 30;

// The counter gives the ids 1 to 3, so at first the id equals the row number. In the grid id is
// column 2, Name column 3 and City column 4.
const char kPeople[] = "CREATE TABLE People (id INTEGER PRIMARY KEY, Name TEXT, City TEXT);"
                       "INSERT INTO People (Name, City) VALUES ('Anna', 'Pécs');"
                       "INSERT INTO People (Name, City) VALUES ('Béla', 'Győr');"
                       "INSERT INTO People (Name, City) VALUES ('Cili', 'Eger');";

TEST(FilterText, ConditionsOfEveryKind)
{
    vx::EnsureTestApplication();
    // The expected texts depend on the locale: the date comes out with the month first and the
    // number has a decimal point. It is set back at the end for the tests that follow.
    vx::SetUserLocale("en_US");
    // Text conditions come in pairs, the odd one negating the even one: the whole value, its
    // start, its end, any part. A star typed by the user becomes a percent sign. Three of the
    // negated forms differ only in spacing, and conditions 3 and 5 have no leading space. An empty
    // text value gives an empty condition, while a yes/no field needs no value at all.
    struct Case {
        const char* value;
        int kind;
        int condition;
        const char* text;
    } cases[] = {
        {"Ab*c", vx::dbwindow::kFilterText, 0, " Like 'Ab%c'"},
        {"Ab*c", vx::dbwindow::kFilterText, 1, " Not Like 'Ab%c'"},
        {"Ab*c", vx::dbwindow::kFilterText, 2, " Like 'Ab%c%'"},
        {"Ab*c", vx::dbwindow::kFilterText, 3, "Not Like 'Ab%c%'"},
        {"Ab*c", vx::dbwindow::kFilterText, 4, " Like '%Ab%c'"},
        {"Ab*c", vx::dbwindow::kFilterText, 5, "Not Like '%Ab%c'"},
        {"Ab*c", vx::dbwindow::kFilterText, 6, " Like '%Ab%c%'"},
        {"Ab*c", vx::dbwindow::kFilterText, 7, " Not Like '%Ab%c%'"},
        {"Ab", vx::dbwindow::kFilterText, 8, ""},
        {"", vx::dbwindow::kFilterText, 2, ""},
        {"", vx::dbwindow::kFilterYesNo, 0, " = -1"},
        {"", vx::dbwindow::kFilterYesNo, 1, " = 0"},
        {"12", vx::dbwindow::kFilterNumber, 0, " = 12"},
        {"12.5", vx::dbwindow::kFilterNumber, 3, " >= 12.5"},
        {"7", vx::dbwindow::kFilterCurrency, 5, " <= 7"},
        {"2024-03-05", vx::dbwindow::kFilterDate, 4, " < #3/5/2024#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + std::string(" ") + std::to_string(c.kind) + "/" + std::to_string(c.condition));
        CString out;
        EXPECT_TRUE(vx::dbwindow::BuildFilterCondition(U(c.value), c.kind, c.condition, FALSE, out));
        EXPECT_EQ(N(out), c.text);
    }
    CString out;
    // A value that cannot be read as the field's type makes the build fail, unlike an empty text
    // value, which succeeds with an empty result.
    EXPECT_FALSE(vx::dbwindow::BuildFilterCondition(u"abc", vx::dbwindow::kFilterNumber, 0, FALSE, out));
    EXPECT_FALSE(vx::dbwindow::BuildFilterCondition(u"no date", vx::dbwindow::kFilterDate, 0, FALSE, out));
    vx::ResetUserLocale();
}

TEST_F(GridTest, FilterRowsJoinAndRefuseWithOneMessage)
{
    ScriptBoxes({IDOK, IDOK, IDOK});
    CString text;
    {
        // The empty middle row is skipped, and the two filled ones are joined with a single AND.
        FilterRow rows[3] = {{u"Név", vx::dbwindow::kFilterText, 2, u"Ab*c"},
                             {},
                             {u"X", vx::dbwindow::kFilterYesNo, 0, u""}};
        ASSERT_TRUE(vx::dbwindow::BuildFilterText(rows, text));
        EXPECT_EQ(N(text), "[Név] Like 'Ab%c%' AND [X] = -1");
    }
    {
        FilterRow rows[3] = {{u"Név", vx::dbwindow::kFilterText, 3, u"Ab*c"}, {}, {}};
        ASSERT_TRUE(vx::dbwindow::BuildFilterText(rows, text));
        EXPECT_EQ(N(text), "[Név]Not Like 'Ab%c%'");
    }
    // A name holding brackets cannot close its own bracket.
    {
        // The closing bracket is taken out of the name, so the field is written as [ab].
        FilterRow rows[3] = {{u"a]b", vx::dbwindow::kFilterYesNo, 1, u""}, {}, {}};
        ASSERT_TRUE(vx::dbwindow::BuildFilterText(rows, text));
        EXPECT_EQ(N(text), "[ab] = 0");
    }
    EXPECT_TRUE(Boxes().empty());
    for (const char* bad : {"a_b", "it's", "x[y", "q\"", "p|q", "\xEF\xBC\xBB"}) {
        SCOPED_TRACE(bad);
        // Scripted anew for each value, so that the message compared below is the one this value
        // caused.
        ScriptBoxes({IDOK});
        FilterRow rows[3] = {{u"Név", vx::dbwindow::kFilterText, 0, U(bad)}, {}, {}};
        EXPECT_FALSE(vx::dbwindow::BuildFilterText(rows, text));
        EXPECT_EQ(Boxes(), std::vector<std::string>{"A bevitt adat nem felel meg a mező formátumának."});
    }
    // Two failing rows: the first one's message only.
    ScriptBoxes({IDOK, IDOK});
    FilterRow rows[3] = {{u"D", vx::dbwindow::kFilterDate, 0, u"nodate"}, {u"N", vx::dbwindow::kFilterNumber, 0, u"x"}, {}};
    EXPECT_FALSE(vx::dbwindow::BuildFilterText(rows, text));
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(GridTest, FilterAppliedThroughTheDataLayer)
{
    OpenSql(kPeople, "People");
    FilterRow rows[3] = {{u"Name", vx::dbwindow::kFilterText, 3, u"B*"}, {}, {}};
    CString text;
    ASSERT_TRUE(vx::dbwindow::BuildFilterText(rows, text));
    // The document puts the condition in parentheses. The star became a percent sign and the
    // "starts with" form added its own, hence the two percent signs in the stored filter.
    view->ApplyFilter(text);
    EXPECT_EQ(N(doc.GetFilter()), "([Name]Not Like 'B%%')");
    EXPECT_EQ(Column(3), "Anna,Cili");
    // The record numbers show the filter.
    EXPECT_NE(G().GetCell(flexcpForeColor, 1, 1), 0);
    // The filter was applied without the dialog, so a dialog row is filled in by hand to show that
    // StopFilter clears the remembered rows together with the filter.
    doc.m_filterConditions[0].value = u"B*";
    view->StopFilter();
    EXPECT_EQ(Column(3), "Anna,Béla,Cili");
    EXPECT_TRUE(doc.m_filterConditions[0].value.IsEmpty());
    EXPECT_EQ(G().GetCell(flexcpForeColor, 1, 1), 0);
}

TEST_F(GridTest, FilterDialogBuildsStoresAndReopensItsRows)
{
    OpenSql("CREATE TABLE T (Name TEXT, Age INTEGER, Ok BOOLEAN, Pic BLOB);"
            "INSERT INTO T VALUES ('Anna', 31, 1, NULL);"
            "INSERT INTO T VALUES ('Adam', 12, 0, NULL);"
            "INSERT INTO T VALUES ('Béla', 45, 1, NULL);",
            "T");
    auto combo = [](CDialog& d, int id) { return dynamic_cast<CComboBox*>(d.GetDlgItem(id)); };
    // Setting a combo box's selection from code does not notify the dialog, so each change is
    // followed by the message that a user's action would send.
    auto command = [](CDialog& d, int id, int code) { d.SendMessage(WM_COMMAND, MAKELONG(id, code), 0); };
    std::vector<std::string> seen;
    // The function is registered first and runs while FilterSettings below has the dialog open. It
    // must end by closing the dialog, or FilterSettings would not return.
    WhenDialog<CDBAutoFilterDlg>([&](CDBAutoFilterDlg& d) {
        // The binary field is not offered.
        seen.push_back(std::to_string(combo(d, 11350)->GetCount()));
        seen.push_back(d.GetDlgItem(IDOK)->IsWindowEnabled() ? "ok" : "no ok");
        combo(d, 11350)->SetCurSel(0);
        command(d, 11350, CBN_SELCHANGE);
        seen.push_back(std::to_string(combo(d, 11352)->GetCount()));
        // Condition 2 is "starts with". With the value A* it gives the pattern A%%.
        combo(d, 11352)->SetCurSel(2);
        d.SetDlgItemText(11351, u"A*");
        command(d, 11351, EN_CHANGE);
        // A yes/no row needs no value and disables its edit.
        combo(d, 11353)->SetCurSel(2);
        command(d, 11353, CBN_SELCHANGE);
        seen.push_back(d.GetDlgItem(11354)->IsWindowEnabled() ? "edit" : "no edit");
        seen.push_back(d.GetDlgItem(IDOK)->IsWindowEnabled() ? "ok" : "no ok");
        command(d, IDOK, BN_CLICKED);
    });
    view->FilterSettings();
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "no ok", "8", "no edit", "ok"}));
    // Both rows have to hold: Adam starts with A but his yes/no field is 0, and Béla has it set
    // but starts with B. Only Anna is left.
    EXPECT_EQ(N(doc.GetFilter()), "([Name] Like 'A%%' AND [Ok] = -1)");
    EXPECT_EQ(Column(2), "Anna");
    // Reopened, the dialog shows the rows chosen last time.
    seen.clear();
    WhenDialog<CDBAutoFilterDlg>([&](CDBAutoFilterDlg& d) {
        CString value;
        d.GetDlgItemText(11351, value);
        // Joins field, condition, value and second field into one text. The value is expected as
        // typed, with its star, and not in the form that went into the filter.
        seen.push_back(std::to_string(combo(d, 11350)->GetCurSel()) + "/" + std::to_string(combo(d, 11352)->GetCurSel()) +
                       "/" + N(value) + "/" + std::to_string(combo(d, 11353)->GetCurSel()));
        command(d, IDCANCEL, BN_CLICKED);
    });
    view->FilterSettings();
    EXPECT_EQ(seen, std::vector<std::string>{"0/2/A*/2"});
    EXPECT_EQ(Column(2), "Anna");
}

TEST_F(GridTest, FillShowsRecordsNumbersAndUncheckedBoxes)
{
    OpenSql(kPeople, "People");
    CDBGrid& g = G();
    // Three records and the fixed row; three fields and the two columns in front of them.
    EXPECT_EQ(g.GetRows(), 4);
    EXPECT_EQ(g.GetCols(), 5);
    EXPECT_EQ(Cell(0, 0), " ");
    EXPECT_EQ(Cell(0, 3), "Name");
    EXPECT_EQ(Column(1), "1,2,3");
    EXPECT_EQ(Column(3), "Anna,Béla,Cili");
    EXPECT_EQ(g.GetColWidth(0), 256);
    EXPECT_EQ(g.GetColWidth(1), 512);
    EXPECT_EQ(g.GetCol(), 2);
    EXPECT_EQ(g.GetRow(), 1);
    for (long r = 1; r < 4; ++r)
        EXPECT_EQ(g.GetCell(flexcpChecked, r, 0), flexUnchecked);
    // Grid column 3 is field 1, since two columns precede the fields. The number column belongs to
    // no field and gives -1.
    EXPECT_EQ(view->GetColumnField(3), 1);
    EXPECT_EQ(view->GetColumnField(1), -1);
    // The grid follows the recordset's record and the other way round.
    g.SetRow(3);
    EXPECT_EQ(doc.GetAbsolutePosition(), 3);
    // A click on column 0 flips the check box; column 1 selects whole rows.
    g.UserClick(2, 0);
    EXPECT_TRUE(view->IsRecordChecked(2));
    g.UserClick(2, 0);
    EXPECT_FALSE(view->IsRecordChecked(2));
    // The click on the number column changes the selection mode but not the check box.
    g.UserClick(2, 1);
    EXPECT_EQ(g.GetSelectionMode(), flexSelectionListBox);
    EXPECT_FALSE(view->IsRecordChecked(2));
}

TEST_F(GridTest, EmptyTableKeepsOneRow)
{
    OpenSql("CREATE TABLE T (a TEXT, b BLOB);", "T");
    EXPECT_EQ(G().GetRows(), 1);
    // The binary field gets no column.
    EXPECT_EQ(G().GetCols(), 3);
    EXPECT_EQ(G().GetColWidth(0), 256);
    EXPECT_EQ(G().GetColWidth(1), 512);
}

TEST_F(GridTest, CheckMarksFollowTheirRecordsAcrossASort)
{
    OpenSql(kPeople, "People");
    view->SetRecordChecked(1, TRUE); // Anna
    view->SaveCheckMarks();
    // The sort takes its key from the current column, here Name.
    G().SetCol(3);
    // Sorting descending with the warning answered Yes, then put the marks back by record.
    ScriptBoxes({IDYES});
    view->SortDescending();
    EXPECT_EQ(Column(3), "Cili,Béla,Anna");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Ha ezt a műveletet végrehajtja a jelölés megszűnik. Folytatja?"});
    view->SaveCheckMarks();
    view->RestoreCheckMarks();
    // Anna is now in row 3. Her mark was given up with the Yes, and saving and restoring after the
    // sort does not bring it back.
    EXPECT_FALSE(view->IsRecordChecked(3));
}

TEST_F(GridTest, WarningBeforeASortThatLosesCheckMarks)
{
    OpenSql(kPeople, "People");
    G().SetCol(3);
    // No marks: no question.
    ScriptBoxes({});
    view->SortDescending();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Column(3), "Cili,Béla,Anna");
    view->SetRecordChecked(2, TRUE);
    // The plus sign turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not stand in one list.
    for (auto act : {+[](CDBViewEx& v) { v.SortAscending(); }, +[](CDBViewEx& v) { v.ClearSort(); },
                     +[](CDBViewEx& v) { v.StopFilter(); }}) {
        ScriptBoxes({IDNO});
        act(*view);
        EXPECT_EQ(Boxes().size(), 1u);
        // No leaves everything: order, keys and marks.
        EXPECT_EQ(Column(3), "Cili,Béla,Anna");
        // A direction of 1 is descending, -1 ascending and 0 no sort. The 1 comes from the first
        // sort of this test.
        EXPECT_EQ(doc.m_sortDir[0], 1);
        EXPECT_TRUE(view->IsRecordChecked(2));
    }
    ScriptBoxes({IDYES});
    view->SortAscending();
    EXPECT_EQ(Column(3), "Anna,Béla,Cili");
    // Answering Yes drops the marks for good, so none is left on Béla after the sort.
    EXPECT_EQ(view->CountCheckedRows(), 0);
}

TEST_F(GridTest, HeaderClickSortsOnlyWhenHeldPastTheDoubleClickTime)
{
    OpenSql(kPeople, "People");
    // Installed before the first press, since the press and the release are compared by this
    // clock.
    vx::FakeTimerClock clock;
    // A quick click does not sort.
    G().UserClick(0, 3);
    clock.Advance(kDBDoubleClickMilliseconds - 100);
    view->OnHeaderRelease(3, 0, 0);
    // Messages are pumped before every check, so that a sort posted by the release would already
    // have run when the direction is read.
    vx::PumpMessages();
    EXPECT_EQ(doc.m_sortDir[0], 0);
    // Held longer but moved: a drag, no sort.
    G().UserClick(0, 3);
    clock.Advance(kDBDoubleClickMilliseconds + 100);
    // The last two values are how far the mouse moved. Three pixels count as a drag, while one
    // pixel each way further down still counts as holding still.
    view->OnHeaderRelease(3, 3, 0);
    vx::PumpMessages();
    EXPECT_EQ(doc.m_sortDir[0], 0);
    // Held and still: ascending, then descending, then no sort.
    for (short dir : {-1, 1, 0}) {
        G().UserClick(0, 3);
        clock.Advance(kDBDoubleClickMilliseconds + 100);
        view->OnHeaderRelease(3, 1, 1);
        vx::PumpMessages();
        EXPECT_EQ(doc.m_sortDir[0], dir);
    }
    EXPECT_EQ(Column(3), "Anna,Béla,Cili");
}

TEST_F(GridTest, ClipboardTextsOfARange)
{
    OpenSql("CREATE TABLE T (a TEXT, b TEXT);"
            "INSERT INTO T VALUES ('say \"hi\"', 'x');"
            "INSERT INTO T VALUES ('two', 'y');",
            "T");
    CString csv, tabs;
    // The range is rows 1 to 2 and columns 2 to 3. The CSV quotes every cell and ends lines with
    // CR LF, the tabbed text quotes nothing and uses a bare LF. Neither has a line end after the
    // last row.
    vx::dbwindow::GridRangeTexts(G(), 1, 2, 2, 3, csv, tabs);
    // Inner quotes are doubled, so the CSV reads back to the same cells.
    EXPECT_EQ(N(csv), "\"say \"\"hi\"\"\",\"x\"\r\n\"two\",\"y\"");
    EXPECT_EQ(N(tabs), "say \"hi\"\tx\ntwo\ty");
    // The hidden column is left out of the range: columns 1 to 3 give only the record number and
    // b.
    G().SetColHidden(2, TRUE);
    vx::dbwindow::GridRangeTexts(G(), 1, 1, 1, 3, csv, tabs);
    EXPECT_EQ(N(csv), "\"1\",\"x\"");
}

TEST_F(GridTest, CopyOffersTheFormatsOfItsRange)
{
    OpenSql(kPeople, "People");
    const UINT csv = RegisterClipboardFormatW(u"csv");
    const UINT merge = GetMergeClipboardFormat();
    auto has = [](UINT f) { return IsClipboardFormatAvailable(f) != FALSE; };
    // A single cell offers its text and the merge field but no CSV. The selection of two rows and
    // two columns below adds it.
    Select(2, 3, 2, 3);
    view->OnEditCopy();
    EXPECT_TRUE(has(CF_TEXT));
    EXPECT_TRUE(has(CF_UNICODETEXT));
    EXPECT_TRUE(has(merge));
    EXPECT_FALSE(has(csv));
    Select(1, 3, 2, 4);
    view->OnEditCopy();
    EXPECT_TRUE(has(csv));
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    std::vector<BYTE> bytes;
    ASSERT_TRUE(data.GetBytes(csv, bytes));
    // The text is taken up to its zero byte and not by the size of the data, and is converted from
    // the system's code page before the comparison.
    EXPECT_EQ(vx::FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()))),
              U("\"Anna\",\"Pécs\"\r\n\"Béla\",\"Győr\""));
    CDBMergeList list;
    ASSERT_TRUE(data.GetBytes(merge, bytes));
    ASSERT_TRUE(ReadMergePayload(bytes.data(), bytes.size(), list));
    // The merge format carries fields and not cells, so two rows over two columns still give two
    // entries.
    ASSERT_EQ(list.m_fields.size(), 2u);
    EXPECT_EQ(N(list.m_fields[1]->m_fieldName), "City");
    // No record cell: nothing is copied.
    EmptyClipboardForTest();
    // Emptied beforehand, since the formats of the previous copy would otherwise still be there
    // and hide that this one adds nothing.
    Select(0, 3, 0, 3);
    view->OnEditCopy();
    EXPECT_FALSE(has(CF_UNICODETEXT));
}

TEST_F(GridTest, HeaderDragCarriesTheSelectedFields)
{
    OpenSql(kPeople, "People");
    std::vector<std::string> names;
    DWORD allowed = 0;
    // Stands in for the drag loop: StartFieldDrag calls it with the offered data, and what it
    // returns is taken as the result of the drop.
    vx::SetDragDropHandler([&](COleDataSource& source, DWORD effects) -> DROPEFFECT {
        allowed = effects;
        COleDataObject data;
        data.Attach(&source);
        std::vector<BYTE> bytes;
        CDBMergeList list;
        if (data.GetBytes(GetMergeClipboardFormat(), bytes) && ReadMergePayload(bytes.data(), bytes.size(), list))
            for (CDBMergeField* f : list.m_fields)
                names.push_back(N(f->m_fieldName));
        return DROPEFFECT_COPY;
    });
    Select(1, 3, 1, 4);
    // The press on the header comes after the selection, and the drag then takes both selected
    // columns, not just the one pressed.
    G().UserClick(0, 3);
    EXPECT_EQ(view->StartFieldDrag(), DROPEFFECT_COPY);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "City"}));
    EXPECT_EQ(allowed, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
    // A drag is no header click: no sort follows.
    G().UserHeaderRelease(3, 0, 0);
    vx::PumpMessages();
    EXPECT_EQ(doc.m_sortDir[0], 0);
    // A press on a record row drags nothing.
    names.clear();
    G().UserClick(2, 3);
    EXPECT_EQ(view->StartFieldDrag(), DROPEFFECT_NONE);
    EXPECT_TRUE(names.empty());
    // The handler refers to locals of this test, so it must be gone before they are.
    vx::SetDragDropHandler({});
}

TEST(PasteText, LinesAndFields)
{
    // In the expected texts a bar separates fields and a semicolon lines. A line end at the very
    // end adds no empty line, but a lone tab makes two empty fields.
    struct Case {
        const char* text;
        const char* parsed;
    } cases[] = {
        {"a\tb\nc", "a|b;c"},
        // The CR of a CR LF goes with the line end.
        {"a\r\nb\r\n", "a;b"},
        {"a\tb\r\nc\td", "a|b;c|d"},
        {"one", "one"},
        {"\t", "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        for (const auto& line : vx::dbwindow::SplitPasteText(U(c.text), 65535)) {
            if (!out.empty())
                out += ";";
            for (std::size_t j = 0; j < line.size(); ++j)
                out += (j ? "|" : "") + N(line[j]);
        }
        EXPECT_EQ(out, c.parsed);
    }
    // The second argument limits the length of a field; what is beyond it is cut off without
    // failing the split.
    EXPECT_EQ(vx::dbwindow::SplitPasteText(u"abcdef", 3)[0][0], u"abc");
}

TEST_F(GridTest, PasteRules)
{
    OpenSql("CREATE TABLE T (a TEXT, b TEXT, c TEXT);"
            "INSERT INTO T VALUES ('1', '2', '3');"
            "INSERT INTO T VALUES ('4', '5', '6');",
            "T");
    // A two-line text into one cell goes whole into it.
    Select(1, 3, 1, 3);
    view->PasteText(u"x\ty\r\nz");
    // With one cell selected the tab and the line end are taken as part of the value and not as
    // separators.
    EXPECT_EQ(Cell(1, 3), "x\ty\r\nz");
    EXPECT_EQ(SqlText(db, "SELECT b FROM T WHERE a = '1'"), "x\ty\r\nz");
    // A larger paste is cut to the selection.
    Select(1, 2, 2, 3);
    view->PasteText(u"p\tq\tr\ns\tt\tu\nv");
    // Three lines of up to three fields meet a selection of two by two. The r, the u and the whole
    // v line are dropped, and column c keeps 3 and 6.
    EXPECT_EQ(SqlText(db, "SELECT a, b, c FROM T"), "p|q|3;s|t|6");
    // The label list's first field refuses.
    doc.m_bLabelListMode = TRUE;
    Select(1, 2, 1, 2);
    view->PasteText(u"w");
    EXPECT_EQ(Cell(1, 2), "p");
    BOOL cancel = FALSE;
    // The same field also refuses the cell editor: the handler sets cancel, which starts as FALSE
    // here so that the change shows.
    view->OnGridBeforeEdit(1, 2, cancel);
    EXPECT_TRUE(cancel);
}

TEST_F(GridTest, ClearSelectedCellsSparesReadOnlyFields)
{
    OpenSql(kPeople, "People");
    Select(1, 2, 2, 4);
    view->ClearSelectedCells();
    // The counter keeps its values; the writable fields are emptied.
    EXPECT_EQ(SqlText(db, "SELECT id, coalesce(Name, 'NULL'), coalesce(City, 'NULL') FROM People"),
              "1||;2||;3|Cili|Eger");
}

TEST_F(GridTest, ValueTheFieldRejectsShows11723)
{
    OpenSql("CREATE TABLE T (n INTEGER, s TEXT); INSERT INTO T VALUES (1, 'a');", "T");
    // SQLite itself would store such text in an ordinary INTEGER column, so the refusal has to
    // come from the layer above it. The query below checks that the old value stayed.
    ScriptBoxes({IDOK});
    EXPECT_FALSE(G().UserEdit(1, 2, u"abc"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"A bevitt adat nem felel meg a mező formátumának."});
    EXPECT_EQ(SqlText(db, "SELECT n FROM T"), "1");
    EXPECT_TRUE(G().UserEdit(1, 2, u"7"));
    EXPECT_EQ(SqlText(db, "SELECT n FROM T"), "7");
}

TEST_F(GridTest, StoredCellWidths)
{
    OpenSql(kPeople, "People");
    // With automatic widths on, columns are fitted to their contents, which would hide the stored
    // values.
    vx::AppUserProfile().m_settings[kAutoWidthSetting] = 0;
    // The stored list starts with column 1, since the check column keeps its 256. A number is read
    // up to the first character that does not belong to it, so 9x gives 9 and abc gives 0.
    struct Case {
        const char16_t* stored;
        std::vector<long> widths;
    } cases[] = {
        // Too few: the rest keep their widths.
        {u"600,700", {256, 600, 700, 1000, 1000}},
        // Too many: the extra ones are ignored.
        {u"600,700,800,900,111,222", {256, 600, 700, 800, 900}},
        // Not a number reads as 0.
        {u"600,abc,800,9x", {256, 600, 0, 800, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(N(CString(c.stored)));
        // Gives every column a width that no stored text contains, so a column the restore did not
        // touch can be told apart.
        for (long col = 1; col < G().GetCols(); ++col)
            G().SetColWidth(col, 1000);
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"CellWidths", c.stored);
        // The qualified call runs the base class's version even if the view's own class overrides
        // it.
        view->CDBView::RestoreColumnWidths();
        EXPECT_EQ(view->GetColumnWidths(), c.widths);
    }
    G().SetColWidth(2, 345);
    view->CDBView::SaveColumnWidths();
    // The widths are those of the last case with column 2 changed, and the check column is again
    // left out.
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"CellWidths", u""), u"600,345,800,9");
    // Widths of another column count are not taken.
    view->SetColumnWidths({256, 1, 2});
    // Three widths were offered to a grid of five columns, so none was taken and column 1 still
    // has 600 and not 1.
    EXPECT_EQ(G().GetColWidth(1), 600);
}

TEST_F(GridTest, SearchReports11727AfterTheLastMatch)
{
    OpenSql(kPeople, "People");
    // The capital A also finds small letters, as in Béla, so the search ignores case.
    view->m_strSearchText = u"A";
    ScriptBoxes({IDOK});
    ASSERT_TRUE(view->FindNext());
    EXPECT_EQ(G().GetRow(), 1); // Anna
    EXPECT_EQ(G().GetCol(), 3);
    // "Cili" and "Eger" hold no "a".
    ASSERT_TRUE(view->FindNext());
    EXPECT_EQ(G().GetRow(), 2); // Béla
    // Running out of matches gives the message and leaves the current cell alone. Only the next
    // call starts from the top again.
    EXPECT_FALSE(view->FindNext());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"A keresés valamennyi bejegyzésre kiterjedt."});
    EXPECT_EQ(G().GetRow(), 2);
    // The next search starts from the beginning.
    ASSERT_TRUE(view->FindNext());
    EXPECT_EQ(G().GetRow(), 1);
}

TEST_F(GridTest, SearchDialogStepsRefusesAndCollects)
{
    OpenSql(kPeople, "People");
    auto command = [](CDialog& d, int id, int code) { d.SendMessage(WM_COMMAND, MAKELONG(id, code), 0); };
    std::vector<std::string> rows;
    // Two answers: one for the refused character and one for the message after the last match.
    ScriptBoxes({IDOK, IDOK});
    WhenDialog<CDBSearchDlg>([&](CDBSearchDlg& d) {
        // One row in free selection: the selected-cells option is off.
        rows.push_back(d.IsDlgButtonChecked(11176) ? "selected" : "all");
        rows.push_back(d.GetDlgItem(11181)->IsWindowEnabled() ? "next" : "no next");
        // The apostrophe is among the refused characters, so the press gives a message and the row
        // stays at 1.
        d.SetDlgItemText(11171, u"it's");
        command(d, 11171, EN_CHANGE);
        command(d, 11181, BN_CLICKED);
        rows.push_back(std::to_string(G().GetRow()));
        d.SetDlgItemText(11171, u"a");
        command(d, 11171, EN_CHANGE);
        // Four presses: Anna, Béla, the message with the row unchanged, then Anna again. That
        // accounts for the last four entries 1, 2, 2, 1.
        for (int i = 0; i < 4; ++i) {
            command(d, 11181, BN_CLICKED);
            rows.push_back(std::to_string(G().GetRow()));
        }
        command(d, IDCANCEL, BN_CLICKED);
    });
    view->Search();
    // After the last match the record stays; the press after the message starts again.
    EXPECT_EQ(rows, (std::vector<std::string>{"all", "no next", "1", "1", "2", "2", "1"}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"\",',|,[ és ] nem kereshető.", "A keresés valamennyi bejegyzésre kiterjedt."}));
    EXPECT_EQ(N(view->m_strSearchText), "a");
    // Collecting every match selects the rows and, asked to, checks them.
    WhenDialog<CDBSearchDlg>([&](CDBSearchDlg& d) {
        d.CheckDlgButton(11179, 1);
        command(d, 11178, BN_CLICKED);
    });
    view->Search();
    EXPECT_EQ(G().GetSelectionMode(), flexSelectionListBox);
    EXPECT_TRUE(G().GetIsSelected(1));
    EXPECT_TRUE(G().GetIsSelected(2));
    EXPECT_FALSE(G().GetIsSelected(3));
    // Rows 1 and 2 match. Cili's row is neither selected nor checked.
    EXPECT_TRUE(view->IsRecordChecked(1));
    EXPECT_FALSE(view->IsRecordChecked(3));
}

TEST_F(GridTest, SortDialogStoresKeysAndDirections)
{
    // Long texts cannot be sort keys: Note is not offered.
    OpenSql("CREATE TABLE People (id INTEGER PRIMARY KEY, Name VARCHAR(40), City VARCHAR(40), Note TEXT);"
            "INSERT INTO People (Name, City) VALUES ('Anna', 'Pécs');"
            "INSERT INTO People (Name, City) VALUES ('Béla', 'Győr');"
            "INSERT INTO People (Name, City) VALUES ('Cili', 'Eger');",
            "People");
    auto combo = [](CDialog& d, int id) { return dynamic_cast<CComboBox*>(d.GetDlgItem(id)); };
    std::vector<std::string> seen;
    WhenDialog<CDBSortDlg>([&](CDBSortDlg& d) {
        seen.push_back(d.GetDlgItem(IDOK)->IsWindowEnabled() ? "ok" : "no ok");
        CString first;
        combo(d, 11201)->GetLBText(0, first);
        seen.push_back(N(first));
        seen.push_back(std::to_string(combo(d, 11201)->GetCount()));
        // Entry 0 is the "none" choice, so the three fields that may be sorted are entries 1 to 3.
        // Note would have been a fifth entry.
        combo(d, 11201)->SetCurSel(3); // City
        d.SendMessage(WM_COMMAND, MAKELONG(11201, CBN_SELCHANGE), 0);
        d.CheckRadioButton(11202, 11203, 11203);
        seen.push_back(d.GetDlgItem(IDOK)->IsWindowEnabled() ? "ok" : "no ok");
        d.SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
    });
    view->SortDialog();
    EXPECT_EQ(seen, (std::vector<std::string>{"no ok", "(Nincs)", "4", "ok"}));
    EXPECT_EQ(N(doc.m_sortKey[0]), "City");
    // The second radio button gives descending. The unused second key stays at 0.
    EXPECT_EQ(doc.m_sortDir[0], 1);
    EXPECT_EQ(doc.m_sortDir[1], 0);
    EXPECT_EQ(Column(4), "Pécs,Győr,Eger");
}

TEST_F(GridTest, RefreshEveryFiftySeconds)
{
    // Created before the view, so that the view's refresh timer runs on it.
    vx::FakeTimerClock clock;
    OpenSql(kPeople, "People");
    view->SetRecordChecked(2, TRUE);
    // Added through the data layer and not through the view, so the grid does not know of it until
    // it refreshes.
    ASSERT_TRUE(doc.GetDBCtl()->AddRecord(vx::data::Variant(std::u16string(u"Name")), vx::data::Variant(std::u16string(u"Dani"))));
    EXPECT_EQ(G().GetRows(), 4);
    // One millisecond short of the interval and then the last one, which pins the refresh to the
    // exact time.
    clock.Advance(kDBRefreshMilliseconds - 1);
    EXPECT_EQ(G().GetRows(), 4);
    clock.Advance(1);
    EXPECT_EQ(G().GetRows(), 5);
    EXPECT_EQ(Cell(4, 3), "Dani");
    EXPECT_EQ(Cell(4, 1), "4");
    // The refresh fills the grid again but keeps the mark with its record, and a record that
    // appeared since starts unchecked.
    EXPECT_TRUE(view->IsRecordChecked(2));
    EXPECT_FALSE(view->IsRecordChecked(4));
}

TEST_F(GridTest, PaneOverAThreeRowCsv)
{
    const std::string folder = Path("texts");
    vx::CreateFolderTree(std::string_view(folder));
    vx::test::WriteAll(folder + "/names.csv", "Name,Town\nAnna,Pécs\nBéla,Győr\nCili,Eger\n");
    ASSERT_TRUE(doc.OpenTextFile(U(folder + "/names.csv"), TRUE));
    ASSERT_TRUE(doc.OpenCurrentTable());
    doc.m_bAutoDelete = FALSE;
    // The pane needs a parent window, and the fixture's host serves as one. It is destroyed after
    // the pane.
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
    pane = new CDBMainWnd;
    ASSERT_TRUE(pane->CreatePane(&host, CRect(0, 0, 800, 400), &doc));
    auto counter = [&] {
        CString s;
        pane->GetToolBar().GetDlgItem(int(IDC_DB_PANE_COUNTER))->GetWindowText(s);
        return N(s);
    };
    // One digit per command in the order first, previous, next, last. It relies on the four ids
    // being consecutive. On the first record this gives 0011, on a middle one 1111 and on the last
    // 1100.
    auto enabled = [&] {
        std::string out;
        for (UINT id = ID_DB_FIRST_RECORD; id <= ID_DB_LAST_RECORD; ++id)
            out += pane->CanNavigate(id) ? "1" : "0";
        return out;
    };
    EXPECT_EQ(counter(), "1/3");
    EXPECT_EQ(enabled(), "0011");
    ASSERT_NE(pane->GetGridView(), nullptr);
    CDBGrid* g = pane->GetGridView()->GetGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetRows(), 4);
    pane->Navigate(ID_DB_NEXT_RECORD);
    EXPECT_EQ(counter(), "2/3");
    EXPECT_EQ(enabled(), "1111");
    EXPECT_EQ(g->GetRow(), 2);
    pane->Navigate(ID_DB_LAST_RECORD);
    EXPECT_EQ(counter(), "3/3");
    EXPECT_EQ(enabled(), "1100");
    // Moving past the end is refused.
    pane->Navigate(ID_DB_NEXT_RECORD);
    // The command is ignored on the last record even when it is called directly and not through a
    // disabled button.
    EXPECT_EQ(counter(), "3/3");
    pane->Navigate(ID_DB_FIRST_RECORD);
    EXPECT_EQ(counter(), "1/3");
    // The grid's own moves reach the bar.
    g->SetRow(3);
    EXPECT_EQ(doc.GetAbsolutePosition(), 3);
    EXPECT_EQ(counter(), "3/3");
    // So does the change notice after a move elsewhere.
    doc.GetDBCtl()->MoveTo(2);
    // Moving through the data layer alone does not update the pane. The message makes both the
    // counter and the grid's row follow.
    pane->SendMessage(VXM_DB_CHANGED, 0, 0);
    EXPECT_EQ(counter(), "2/3");
    EXPECT_EQ(g->GetRow(), 2);
    // The command route asks the same rule.
    CCmdUI ui;
    ui.m_nID = ID_DB_LAST_RECORD;
    // The return value shows that the pane handled the update request itself, as the toolbar or
    // menu would ask it.
    EXPECT_TRUE(pane->OnCmdMsg(ID_DB_LAST_RECORD, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    // A CSV is read-only: the grid does not edit.
    EXPECT_EQ(g->GetEditable(), 0);
    // The view switch: the shown view carries the first id.
    ASSERT_NE(pane->GetFormView(), nullptr);
    pane->ShowFormView();
    EXPECT_EQ(pane->GetCurrentView(), 1);
    // The two views exchange their control ids when switched, so the id names the place in the
    // pane and not a particular view.
    EXPECT_EQ(pane->GetFormView()->GetDlgCtrlID(), int(ID_DB_GRID_VIEW));
    EXPECT_EQ(pane->GetActiveView(), static_cast<CView*>(pane->GetFormView()));
    EXPECT_EQ(doc.m_nFormRangeStart, -1);
    // The form shows the current record and the bar follows its moves.
    pane->Navigate(ID_DB_PREV_RECORD);
    EXPECT_EQ(counter(), "1/3");
    pane->ShowRecordView();
    EXPECT_EQ(pane->GetCurrentView(), 0);
    EXPECT_EQ(pane->GetGridView()->GetDlgCtrlID(), int(ID_DB_GRID_VIEW));
    // The form moved to the first record while the grid was hidden, and the grid is expected on
    // the same record when it is shown again.
    EXPECT_EQ(g->GetRow(), 1);
}

// A file list of one path, as the desktop drops it.
std::vector<BYTE> FileList(const std::u16string& path)
{
    // The list follows the header as UTF-16 text, two bytes a character, and ends with two zero
    // characters: one for the path and one for the list. A path of 10 characters takes 24 bytes
    // after the header.
    std::vector<BYTE> bytes(sizeof(DROPFILES) + (path.size() + 2) * 2, 0);
    DROPFILES head{};
    // The offset from the start of the block to the first path. The wide flag below tells the
    // reader that the characters are two bytes each.
    head.pFiles = sizeof(DROPFILES);
    head.fWide = TRUE;
    std::memcpy(bytes.data(), &head, sizeof head);
    std::memcpy(bytes.data() + sizeof head, path.data(), path.size() * 2);
    return bytes;
}

TEST_F(GridTest, DroppedFileOpensOnlyWhenItIsADatabase)
{
    OpenSql(kPeople, "People");
    vx::test::WriteAll(Path("notes.png"), "not a database");
    // Inside a pane, so that the drop has a label window to go to.
    doc.RemoveView(view);
    // The view made by OpenSql is taken off the document and closed, because the pane creates its
    // own. The pointer is nulled so that TearDown does not destroy it again.
    view->DestroyWindow();
    view = nullptr;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
    pane = new CDBMainWnd;
    ASSERT_TRUE(pane->CreatePane(&host, CRect(0, 0, 800, 400), &doc));
    CDBViewEx* grid = pane->GetGridView();
    // The file other.csv is never created here and still gives TRUE, so the answer does not depend
    // on the file being there. The picture file exists and is refused.
    struct Case {
        std::string path;
        BOOL opens;
    } cases[] = {{Path("notes.png"), FALSE}, {db, TRUE}, {Path("other.csv"), TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        COleDataSource source;
        const auto bytes = FileList(U(c.path));
        source.CacheData(CF_HDROP, bytes.data(), bytes.size());
        COleDataObject data;
        data.Attach(&source);
        // While hovering, every file list is accepted, even that of the picture. Only the drop
        // looks at what kind of file it is.
        EXPECT_EQ(grid->OnDragOver(&data, 0, CPoint(5, 5)), DROPEFFECT_LINK);
        EXPECT_EQ(grid->OnDrop(&data, DROPEFFECT_LINK, CPoint(5, 5)), c.opens);
    }
    // Text is no file list.
    COleDataSource text;
    text.CacheData(CF_UNICODETEXT, u"x", 4);
    COleDataObject data;
    data.Attach(&text);
    // Text over the grid is offered as a move, yet a drop of it is refused. Four bytes hold the
    // one character and its terminator.
    EXPECT_EQ(grid->OnDragOver(&data, 0, CPoint(5, 5)), DROPEFFECT_MOVE);
    EXPECT_FALSE(grid->OnDrop(&data, DROPEFFECT_LINK, CPoint(5, 5)));
    // Whatever the accepted drops posted is handled here, while the pane and the document still
    // exist.
    vx::PumpMessages();
}

TEST_F(GridTest, CompactOnlyWritableSqliteAndReopenAsBefore)
{
    OpenSql(kPeople, "People");
    doc.m_sortKey[0] = u"City";
    doc.m_sortDir[0] = 1;
    // Only Cili contains an i, which is why the grid has two rows: the fixed one and hers.
    doc.SetFilter(u"([Name] Like '%i%')");
    ASSERT_TRUE(doc.OpenCurrentTable());
    doc.RemoveView(view);
    view->DestroyWindow();
    view = nullptr;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
    pane = new CDBMainWnd;
    ASSERT_TRUE(pane->CreatePane(&host, CRect(0, 0, 800, 400), &doc));
    EXPECT_TRUE(pane->CanCompact());
    CDBGrid* g = pane->GetGridView()->GetGrid();
    ASSERT_EQ(g->GetRows(), 2);
    // No leaves the grid as it was.
    ScriptBoxes({IDNO});
    // Answering No still returns TRUE, so the return value does not tell whether the file was
    // compacted.
    EXPECT_TRUE(pane->CompactAndRepair());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Folytatja grid.mdb tömörítését és javítását?"});
    EXPECT_EQ(g->GetRows(), 2);
    ScriptBoxes({IDYES});
    EXPECT_TRUE(pane->CompactAndRepair());
    // Fetched again, since compacting has to close and reopen the database and the earlier pointer
    // must not be relied on.
    g = pane->GetGridView()->GetGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetRows(), 2);
    EXPECT_EQ(N(g->GetTextMatrix(1, 3)), "Cili");
    EXPECT_EQ(N(doc.m_sortKey[0]), "City");
    EXPECT_EQ(N(doc.GetFilter()), "([Name] Like '%i%')");
    // The filter hides two records, but compacting must keep them in the file.
    EXPECT_EQ(SqlText(db, "SELECT count(*) FROM People"), "3");
}

TEST_F(GridTest, NoCompactForTextFiles)
{
    const std::string folder = Path("texts");
    vx::CreateFolderTree(std::string_view(folder));
    vx::test::WriteAll(folder + "/names.csv", "Name\nAnna\n");
    ASSERT_TRUE(doc.OpenTextFile(U(folder + "/names.csv"), TRUE));
    ASSERT_TRUE(doc.OpenCurrentTable());
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
    pane = new CDBMainWnd;
    ASSERT_TRUE(pane->CreatePane(&host, CRect(0, 0, 800, 400), &doc));
    // The pane is fully set up over an open table, so the refusal comes from the kind of source
    // and not from a missing one.
    EXPECT_FALSE(pane->CanCompact());
}

TEST_F(GridTest, RecentDatabasesNewestFirst)
{
    // The last path differs from the first only in case. It counts as the same file, moves to the
    // front in its new spelling and drops the old entry, which leaves A.MDB, c and b.
    for (const char16_t* p : {u"/d/a.mdb", u"/d/b.mdb", u"/d/c.csv", u"/D/A.MDB"})
        vx::dbwindow::AddRecentDatabase(p, 3);
    auto list = vx::dbwindow::ReadRecentDatabases(3);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(N(list[0]), "/D/A.MDB");
    EXPECT_EQ(N(list[1]), "/d/c.csv");
    EXPECT_EQ(N(list[2]), "/d/b.mdb");
    vx::dbwindow::AddRecentDatabase(u"/d/e.mdb", 3);
    list = vx::dbwindow::ReadRecentDatabases(3);
    // With the limit of 3 the new path pushes out b, the oldest, and c becomes the last.
    EXPECT_EQ(N(list[2]), "/d/c.csv");
}

TEST(Counter, TextsOfTheBar)
{
    // The third argument is the right-to-left layout, which puts the count in front. Negative
    // numbers, such as the position -1 with no record, are shown as 0.
    EXPECT_EQ(N(CDBToolBar::CounterText(1, 3, FALSE)), "1/3");
    EXPECT_EQ(N(CDBToolBar::CounterText(1, 3, TRUE)), "3/1");
    EXPECT_EQ(N(CDBToolBar::CounterText(-1, 0, FALSE)), "0/0");
    EXPECT_EQ(N(CDBToolBar::CounterText(2, -5, FALSE)), "2/0");
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

// ---- new and deleted records, cut, select all, undo, the context menu

const char kRequired[] = "CREATE TABLE T (id INTEGER PRIMARY KEY, note TEXT, n INTEGER NOT NULL DEFAULT 5,"
                         " flag BOOLEAN NOT NULL, req INTEGER NOT NULL);"
                         "INSERT INTO T (note, n, flag, req) VALUES ('a', 1, 0, 10);";

TEST_F(GridTest, NewRecordGivesRequiredFieldsTheirValuesAndAsksForTheRest)
{
    OpenSql(kRequired, "T");
    ASSERT_TRUE(view->CanNewRecord());
    // Marked so that the refill after adding can be checked to keep marks on old records and give
    // none to the new one.
    view->SetRecordChecked(1, TRUE);
    // The field without a default is asked for; Cancel adds nothing.
    WhenDialog<CDBAddNewDlg>([](CDBAddNewDlg& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); });
    view->NewRecord();
    EXPECT_EQ(SqlText(db, "SELECT count(*) FROM T"), "1");
    // Cancelling must also give up the started record, or the document would be left in the middle
    // of an edit.
    EXPECT_FALSE(doc.HasPendingEdit());
    std::string asked;
    WhenDialog<CDBAddNewDlg>([&](CDBAddNewDlg& d) {
        asked = N(d.m_strFieldName);
        d.SetDlgItemText(11371, u"42");
        // Tells the dialog that its text changed, so that it takes the value before OK is pressed.
        d.SendMessage(WM_COMMAND, MAKELONG(11371, EN_CHANGE), 0);
        d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->NewRecord();
    // Only req is asked for: id is a counter, note may be NULL, n has the default 5 and the
    // boolean starts as false.
    EXPECT_EQ(asked, "req");
    // The nullable text stays NULL, the default and the boolean's false are written.
    EXPECT_EQ(SqlText(db, "SELECT id, coalesce(note, 'NULL'), n, flag, req FROM T WHERE id = 2"), "2|NULL|5|0|42");
    EXPECT_EQ(G().GetRows(), 3);
    EXPECT_TRUE(view->IsRecordChecked(1));
    EXPECT_FALSE(view->IsRecordChecked(2));
    // The new record is the document's edit to undo, with no field.
    EXPECT_TRUE(view->CanUndo());
    EXPECT_EQ(N(doc.m_strEditedField), "");
}

TEST_F(GridTest, NewAndDeleteAreRefusedWhereTheTableCannotChange)
{
    OpenSql(kPeople, "People");
    EXPECT_TRUE(view->CanNewRecord());
    EXPECT_TRUE(view->CanDeleteRecord());
    // A query takes no new records.
    doc.m_nTableMode = 1;
    EXPECT_FALSE(view->CanNewRecord());
    EXPECT_FALSE(view->CanDeleteRecord());
    doc.m_nTableMode = 0;
    doc.m_strKind = u"XLSX";
    // For this kind adding and deleting differ: a record can be added but not taken out.
    EXPECT_TRUE(view->CanNewRecord());
    EXPECT_FALSE(view->CanDeleteRecord());
    doc.m_strKind = u"mdb";
    doc.GetDBCtl()->m_bReadOnly = TRUE;
    EXPECT_FALSE(view->CanNewRecord());
    EXPECT_FALSE(view->CanDeleteRecord());
    doc.GetDBCtl()->m_bReadOnly = FALSE;
    // The update handlers say the same through the command routing.
    CStateCmdUI ui;
    ui.m_nID = ID_DB_NEW_RECORD;
    // Starts as disabled, so that the enabled state below can only come from the view's handler.
    ui.m_bEnabled = FALSE;
    EXPECT_TRUE(view->OnCmdMsg(ID_DB_NEW_RECORD, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_TRUE(ui.m_bEnabled);
}

TEST_F(GridTest, DeleteAsksThenDeletesTheCurrentTheSelectedOrAllRecords)
{
    OpenSql(kPeople, "People");
    // No keeps everything.
    ScriptBoxes({IDNO});
    G().SetRow(2);
    view->DeleteRecord();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People"), "Anna;Béla;Cili");
    // Yes deletes the current record; the check mark of another record stays with it.
    view->SetRecordChecked(3, TRUE);
    ScriptBoxes({IDYES});
    G().SetRow(2);
    G().SetCol(3);
    view->DeleteRecord();
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People"), "Anna;Cili");
    EXPECT_EQ(G().GetRows(), 3);
    EXPECT_EQ(Column(3), "Anna,Cili");
    EXPECT_FALSE(view->IsRecordChecked(1));
    EXPECT_TRUE(view->IsRecordChecked(2));
    // Deleting the last record moves back to the one before.
    ScriptBoxes({IDYES});
    G().SetRow(2);
    view->DeleteRecord();
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People"), "Anna");
    // Row 2 was the last record, so the position falls back to 1 and does not stay past the end.
    EXPECT_EQ(doc.GetAbsolutePosition(), 1);
}

TEST_F(GridTest, DeleteTakesTheRowsOfAListSelection)
{
    OpenSql(kPeople, "People");
    // In this mode rows are selected one by one, so records 1 and 3 go and Béla between them
    // stays, regardless of which record is current.
    G().SetSelectionMode(flexSelectionListBox);
    G().SetIsSelected(1, TRUE);
    G().SetIsSelected(3, TRUE);
    ScriptBoxes({IDYES});
    view->DeleteRecord();
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People"), "Béla");
    // Select all, then delete: nothing is left.
    view->OnEditSelectAll();
    EXPECT_EQ(G().GetSelectionMode(), flexSelectionListBox);
    EXPECT_TRUE(G().GetIsSelected(1));
    ScriptBoxes({IDYES});
    view->DeleteRecord();
    EXPECT_EQ(SqlText(db, "SELECT count(*) FROM People"), "0");
    // With no record left there is nothing to delete, and the command is disabled.
    EXPECT_FALSE(view->CanDeleteRecord());
}

TEST_F(GridTest, CutTakesOneWritableNullableCell)
{
    OpenSql("CREATE TABLE T (a TEXT, id INTEGER PRIMARY KEY, b TEXT NOT NULL);"
            "INSERT INTO T (a, b) VALUES ('Anna', 'Pécs');"
            "INSERT INTO T (a, b) VALUES ('Béla', 'Győr');",
            "T");
    // Neither the key, nor a field that must hold a value, nor a range.
    Select(1, 3, 1, 3);
    EXPECT_FALSE(view->CanCut());
    Select(1, 4, 1, 4);
    EXPECT_FALSE(view->CanCut());
    Select(1, 2, 2, 2);
    EXPECT_FALSE(view->CanCut());
    // The label list's first field is never cut.
    doc.m_bLabelListMode = TRUE;
    Select(2, 2, 2, 2);
    // The same cell can be cut as soon as the label list mode is off, so the refusal comes from
    // the mode alone.
    EXPECT_FALSE(view->CanCut());
    doc.m_bLabelListMode = FALSE;
    ASSERT_TRUE(view->CanCut());
    view->OnEditCut();
    // The cut cell holds an empty text and not NULL, since coalesce returns nothing visible.
    EXPECT_EQ(SqlText(db, "SELECT coalesce(a, 'NULL') FROM T WHERE id = 2"), "");
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    std::vector<BYTE> bytes;
    ASSERT_TRUE(data.GetBytes(CF_UNICODETEXT, bytes));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data())), u"Béla");
    // An empty cell: only the clipboard is emptied.
    EXPECT_FALSE(view->CanCut());
    view->OnEditCut();
    // The cell is empty by now, so the copy has nothing to offer, but the earlier text is gone
    // from the clipboard all the same.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(GridTest, UndoPutsBackTheLastEditAndSelectsItsColumn)
{
    OpenSql(kPeople, "People");
    EXPECT_FALSE(view->CanUndo());
    ASSERT_TRUE(G().UserEdit(2, 4, u"Tata"));
    EXPECT_EQ(SqlText(db, "SELECT City FROM People WHERE id = 2"), "Tata");
    // Moves to another record and column first, so that the undo has to find the edited cell by
    // itself.
    G().SetRow(3);
    G().SetCol(2);
    ASSERT_TRUE(view->CanUndo());
    view->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(SqlText(db, "SELECT City FROM People WHERE id = 2"), "Győr");
    EXPECT_EQ(Cell(2, 4), "Győr");
    EXPECT_EQ(G().GetCol(), 4);
    // One edit is kept: after it has been put back there is nothing more to undo.
    EXPECT_FALSE(view->CanUndo());
}

TEST_F(GridTest, ContextMenuOffersTheGridCommands)
{
    OpenSql(kPeople, "People");
    std::vector<UINT> ids;
    // Stands in for the popup menu: it notes the commands offered and returns the one that the
    // user would have chosen.
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) -> UINT {
        CMenu* m = CMenu::FromHandle(menu);
        for (int i = 0; i < m->GetMenuItemCount(); ++i)
            ids.push_back(m->GetMenuItemID(i));
        return ID_DB_CHECK_ALL;
    });
    view->SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
    vx::SetPopupMenuHandler(nullptr);
    // Lets a command that the menu posted reach the view before the marks are counted.
    vx::PumpMessages();
    // Guards the indexed checks below, which would otherwise read past the end of a shorter menu.
    ASSERT_GE(ids.size(), 6u);
    EXPECT_EQ(ids[0], ID_DB_SHOW_GRID);
    EXPECT_EQ(ids[3], ID_DB_NEW_RECORD);
    EXPECT_EQ(ids[4], ID_DB_DELETE_RECORD);
    // The chosen command reaches the view.
    EXPECT_EQ(view->CountCheckedRows(), 3);
}

TEST_F(GridTest, ScrollTipNamesTheRecordWithinTheCount)
{
    OpenSql(kPeople, "People");
    EXPECT_EQ(N(view->ScrollTipText(2)), "Rekord:2/3");
    // A row beyond the last record is limited to the count, so 9 of 3 reads as 3/3.
    EXPECT_EQ(N(view->ScrollTipText(9)), "Rekord:3/3");
    // The grid asks the view while its scroll box is dragged.
    EXPECT_EQ(N(G().ScrollTipFor(1)), "Rekord:1/3");
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

// ---- the table choice through the open sheet's runner

// What the scripted sheet does: the table it opens and its answer.
struct SheetScript {
    int calls = 0;
    // Starts at a value that stands for "not called", and is overwritten with the mode the sheet
    // was opened in.
    int mode = -1;
    CString table;
    INT_PTR answer = IDOK;
} g_sheet;

// Takes the place of the open sheet. The runner is a plain function pointer and cannot capture
// anything, so the tests pass their wishes and read the results through g_sheet. It opens the
// table whatever the answer is, which leaves the caller to undo that on Cancel.
INT_PTR ScriptedSheet(CDBDocEx* doc, int mode)
{
    ++g_sheet.calls;
    g_sheet.mode = mode;
    doc->m_strTableName = g_sheet.table;
    doc->OpenCurrentTable();
    return g_sheet.answer;
}

class TableChoiceTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // The script is shared by all tests of this group, so the counter and the answer of the
        // previous test are cleared.
        g_sheet = SheetScript();
        vx::dbwindow::SetOpenSheetRunner(&ScriptedSheet);
    }
    void TearDown() override
    {
        // Removed before the windows go, so that later tests get the ordinary sheet.
        vx::dbwindow::SetOpenSheetRunner(nullptr);
        GridTest::TearDown();
    }
    void OpenTwoTables()
    {
        OpenSql("CREATE TABLE A (x TEXT); INSERT INTO A VALUES ('a1'), ('a2');"
                "CREATE TABLE B (y TEXT, z TEXT); INSERT INTO B VALUES ('b1', 'c1');",
                "A");
        // The choice is refused for text kinds, so the kind is set to a database before the view
        // is set up.
        doc.m_strKind = u"mdb";
        view->OnInitialUpdate();
    }
};

TEST_F(TableChoiceTest, FinishShowsTheChosenTable)
{
    OpenTwoTables();
    // The fields copied from the old table leave the clipboard; the text stays.
    Select(1, 2, 1, 2);
    view->OnEditCopy();
    ASSERT_TRUE(IsClipboardFormatAvailable(GetMergeClipboardFormat()));
    g_sheet.table = u"B";
    EXPECT_TRUE(view->ChooseTable(TRUE));
    // The merge fields name columns of table A and would mean nothing in B. The plain text is
    // still valid and is kept.
    EXPECT_FALSE(IsClipboardFormatAvailable(GetMergeClipboardFormat()));
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    std::vector<BYTE> bytes;
    ASSERT_TRUE(data.GetBytes(CF_UNICODETEXT, bytes));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data())), u"a1");
    EXPECT_EQ(g_sheet.mode, 1);
    EXPECT_EQ(N(doc.m_strTableName), "B");
    // Table B has one record, and its fields y and z are in columns 2 and 3.
    EXPECT_EQ(G().GetRows(), 2);
    EXPECT_EQ(Cell(0, 3), "z");
    EXPECT_EQ(Cell(1, 2), "b1");
    EXPECT_EQ(G().GetCol(), 2);
}

TEST_F(TableChoiceTest, CancelPutsTheOldTableBack)
{
    OpenTwoTables();
    g_sheet.table = u"B";
    g_sheet.answer = IDCANCEL;
    EXPECT_FALSE(view->ChooseTable(TRUE));
    // By the time of the answer the document already has B open. ChooseTable has to put the name
    // back, open A again and fill the grid from it.
    EXPECT_EQ(N(doc.m_strTableName), "A");
    EXPECT_TRUE(doc.IsTableOpen());
    EXPECT_EQ(Column(2), "a1,a2");
}

TEST_F(TableChoiceTest, OnlyDatabasesOfTablesOfferTheChoice)
{
    OpenTwoTables();
    for (const char16_t* kind : {u"csv", u"txt", u"xml"}) {
        doc.m_strKind = kind;
        EXPECT_FALSE(view->ChooseTable(TRUE));
    }
    // The refusal comes before the sheet is shown, not after it.
    EXPECT_EQ(g_sheet.calls, 0);
    // A server source is a database of tables to the pane's grid.
    doc.m_strServerName = u"srv";
    g_sheet.table = u"A";
    // The kind is still xml from the loop, so it is the server name alone that allows the choice
    // here.
    EXPECT_TRUE(view->ChooseTable(TRUE));
    EXPECT_EQ(g_sheet.calls, 1);
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(GridTest, AFieldOfAnotherTablesValuesEditsInADropDownList)
{
    OpenSql("CREATE TABLE Towns (Town TEXT PRIMARY KEY);"
            "INSERT INTO Towns VALUES ('Pécs'), ('Eger'), ('Győr');"
            "CREATE TABLE P (Name TEXT, Town TEXT REFERENCES Towns(Town));"
            "INSERT INTO P VALUES ('Anna', 'Eger');",
            "P");
    EXPECT_EQ(N(G().GetColComboList(2)), "");
    // The values come sorted and not in the order they were inserted. The leading bar adds no
    // empty entry: the editor below has three items and can be typed into.
    EXPECT_EQ(N(G().GetColComboList(3)), "|Eger|Győr|Pécs");
    // The cell editor offers the values and takes a typed one.
    auto* table = G().GetWidget() ? G().GetWidget()->findChild<QTableView*>() : nullptr;
    if (!table)
        table = qobject_cast<QTableView*>(G().GetWidget());
    ASSERT_NE(table, nullptr);
    // Declared before the editors, so that they are destroyed first. The other way round the
    // parent would delete its child and the smart pointer would delete it a second time.
    QWidget parent;
    const QModelIndex cell = table->model()->index(1, 3);
    std::unique_ptr<QWidget> editor(table->itemDelegate()->createEditor(&parent, QStyleOptionViewItem(), cell));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0).toStdString(), "Eger");
    combo->setCurrentText(QString::fromUtf8("Győr"));
    // Hands the text over as the view does when editing ends. It goes all the way into the
    // database and not just into the cell.
    table->itemDelegate()->setModelData(combo, table->model(), cell);
    EXPECT_EQ(SqlText(db, "SELECT Town FROM P"), "Győr");
    // A plain column keeps the line editor.
    std::unique_ptr<QWidget> plain(table->itemDelegate()->createEditor(&parent, QStyleOptionViewItem(), table->model()->index(1, 2)));
    EXPECT_EQ(qobject_cast<QComboBox*>(plain.get()), nullptr);
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(GridTest, RightToLeftAlignsByFieldTypeAndIsSharedByEveryGrid)
{
    OpenSql("CREATE TABLE T (Name TEXT, Age INTEGER); INSERT INTO T VALUES ('Anna', 31);", "T");
    // The direction is shared by all grids, so this test has to start from left to right and must
    // set it back before it ends.
    ASSERT_FALSE(CDBView::GetRightToLeftMode());
    view->SetRightToLeft(TRUE, FALSE);
    EXPECT_TRUE(G().GetRightToLeft());
    // The text column goes to the right and the number column to the left, mirrored from the usual
    // layout.
    EXPECT_EQ(G().GetColAlignment(2), flexAlignRightCenter);
    EXPECT_EQ(G().GetColAlignment(3), flexAlignLeftCenter);
    EXPECT_EQ(G().GetCell(flexcpAlignment, 1, 1), flexAlignRightCenter);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Database", u"RTLMode", 0), 1u);
    // A grid made afterwards takes the setting.
    // (The view deletes itself with its window.)
    auto* second = new CDBViewEx;
    ASSERT_TRUE(second->CreateForDocument(&doc, nullptr, CRect(0, 0, 300, 200)));
    ASSERT_NE(second->GetGrid(), nullptr);
    EXPECT_TRUE(second->GetGrid()->GetRightToLeft());
    EXPECT_EQ(second->GetGrid()->GetColAlignment(2), flexAlignRightCenter);
    second->DestroyWindow();
    view->SetRightToLeft(FALSE, FALSE);
    EXPECT_EQ(G().GetColAlignment(2), flexAlignGeneral);
    EXPECT_EQ(G().GetCell(flexcpAlignment, 1, 1), flexAlignLeftCenter);
    EXPECT_FALSE(CDBView::GetRightToLeftMode());
    // The default passed here is 1, so a 0 proves that the value was written. The earlier check
    // does the same with a default of 0.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Database", u"RTLMode", 1), 0u);
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(GridTest, ExportWritesTheSelectedColumnsOrEveryColumn)
{
    OpenSql(kPeople, "People");
    CDBMergeEx binding;
    binding.SetDBDoc(&doc);
    doc.SetMergeBinding(&binding);
    const std::string all = Path("all.csv"), some = Path("some.csv");
    // Without every record selected the selection does not count.
    Select(1, 3, 2, 3);
    ASSERT_TRUE(view->ExportRecords(U(all), TRUE, FALSE));
    EXPECT_EQ(vx::test::ReadAll(all).substr(0, 18), "\"id\",\"Name\",\"City\"");
    // All records over the Name and City columns: only those.
    Select(1, 4, 3, 3);
    // The corners are given from City back to Name, yet the header keeps the order of the columns.
    ASSERT_TRUE(view->IsAllRowsSelected());
    ASSERT_TRUE(view->ExportRecords(U(some), TRUE, FALSE));
    const std::string text = vx::test::ReadAll(some);
    EXPECT_EQ(text.substr(0, text.find('\r')), "\"Name\",\"City\"");
    EXPECT_NE(text.find("Cili"), std::string::npos);
    // The binding is a local and ends before the fixture's document, so both links are cut first.
    doc.SetMergeBinding(nullptr);
    binding.SetDBDoc(nullptr);
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

// The dark pixels of each pixel column of a cell as the table shows it, left to right; the
// number column's texts are blanked so that only the marker is dark.
std::vector<int> DarkColumns(QTableView& table, long r, long c)
{
    // Takes the picture of what the table really paints, so the result depends on the drawn marker
    // and not on a stored property.
    const QImage image = table.viewport()->grab().toImage();
    const QRect cell = table.visualRect(table.model()->index(int(r), int(c)));
    std::vector<int> dark;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            n += qGray(image.pixel(x, y)) < 100;
        dark.push_back(n);
    }
    return dark;
}

TEST_F(GridTest, TheCurrentRecordShowsTheMarkerPointingTheWayTheTextReads)
{
    OpenSql("CREATE TABLE T (Name TEXT); INSERT INTO T VALUES ('Anna'); INSERT INTO T VALUES ('Béla');", "T");
    auto* table = qobject_cast<QTableView*>(G().GetWidget());
    ASSERT_NE(table, nullptr);
    G().SetRow(1);
    G().SetCol(2);
    view->HighlightCurrentCell();
    struct Case { BOOL rtl; bool atRight; };
    for (const Case& k : {Case{FALSE, true}, Case{TRUE, false}}) {
        SCOPED_TRACE(k.rtl ? "right to left" : "left to right");
        view->SetRightToLeft(k.rtl, FALSE);
        view->HighlightCurrentCell();
        // The number texts of both compared rows are blanked after the highlighting, or their
        // digits would be counted as part of the marker.
        G().SetTextMatrix(1, 1, u"");
        G().SetTextMatrix(2, 1, u"");
        const std::vector<int> marked = DarkColumns(*table, 1, 1);
        const std::vector<int> plain = DarkColumns(*table, 2, 1);
        ASSERT_FALSE(marked.empty());
        EXPECT_EQ(std::count(plain.begin(), plain.end(), 0), long(plain.size()));
        const auto first = std::find_if(marked.begin(), marked.end(), [](int n) { return n > 0; });
        ASSERT_NE(first, marked.end());
        const auto last = std::find_if(marked.rbegin(), marked.rend(), [](int n) { return n > 0; });
        // Both are positions counted from the left. If a 10 pixel wide cell is dark from 6 to 8,
        // the search from the right stops one step in, rend minus last is 9, and taking off one
        // gives 8.
        const long from = long(first - marked.begin()), to = long(marked.rend() - last) - 1;
        const long width = long(marked.size());
        // The marker sits at the cell's edge given by its picture alignment...
        if (k.atRight)
            EXPECT_GT(from, width / 2);
        else
            EXPECT_LT(to, width / 2);
        // ...and is an arrow: tall at its back, a point at its tip.
        EXPECT_GT(to - from, 1);
        // The back is the left side when the text reads to the right and the right side otherwise,
        // so one comparison serves both directions.
        const int back = k.rtl ? marked[size_t(to)] : marked[size_t(from)];
        const int tip = k.rtl ? marked[size_t(from)] : marked[size_t(to)];
        EXPECT_GT(back, tip + 2);
    }
    view->SetRightToLeft(FALSE, FALSE);
    // A record left loses the marker.
    G().SetRow(2);
    view->HighlightCurrentCell();
    const std::vector<int> left = DarkColumns(*table, 1, 1);
    // The highlight has moved to row 2, and row 1 must be repainted without any dark pixel.
    EXPECT_EQ(std::count(left.begin(), left.end(), 0), long(left.size()));
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(GridTest, TheRefreshTimerWaitsWhileTheSearchDialogIsOpen)
{
    OpenSql(kPeople, "People");
    // A refresh sets the check column's width again, which shows whether it ran.
    const long checkWidth = G().GetColWidth(0);
    // Widens the check column, delivers the timer message and returns the width. A refresh puts
    // the width back, so the widened value means that none ran. The message is sent directly, so
    // no clock is needed.
    auto tick = [&] {
        G().SetColWidth(0, checkWidth + 300);
        view->SendMessage(WM_TIMER, IDT_DB_REFRESH, 0);
        return G().GetColWidth(0);
    };
    long duringSearch = -1;
    // The tick falls while the dialog is open, since Search does not return before the dialog is
    // closed.
    WhenDialog<CDBSearchDlg>([&](CDBSearchDlg& d) {
        duringSearch = tick();
        d.SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
    });
    view->Search();
    EXPECT_EQ(duringSearch, checkWidth + 300);
    // Once the dialog is closed the next tick refreshes.
    EXPECT_EQ(tick(), checkWidth);
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

// A press, two moves and a release of the left button on the table's cells, as the mouse sends
// them; the mouse first rests over the press point.
void DragOnTable(QTableView& table, QPoint from, QPoint to)
{
    QWidget* area = table.viewport();
    // Sends the event straight to the viewport, with the global position worked out from the local
    // one. For a move the button is none and only the held buttons tell of the drag.
    auto send = [area](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), QPointF(area->mapToGlobal(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    };
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A stop halfway, so that the sizing has to follow the mouse and not just compare the two end
    // points.
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

std::u16string StoredWidths()
{
    // The dash as default tells a missing entry from an empty one.
    return vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"CellWidths", u"-");
}

TEST_F(GridTest, TheUserSizesColumnsAndRowsByTheFixedCellsBordersAndTheLabelListKeepsTheWidths)
{
    OpenSql("CREATE TABLE T (a TEXT, b TEXT, c TEXT, d TEXT); INSERT INTO T VALUES ('1', '2', '3', '4');"
            "INSERT INTO T VALUES ('5', '6', '7', '8');",
            "T");
    auto& profile = vx::CurrentProfile();
    // Automatic widths are off for this first fill, so that the stored ones are taken.
    vx::AppUserProfile().m_settings[kAutoWidthSetting] = 0;
    // Five widths for columns 1 to 5: the record number and the four fields.
    profile.WriteProfileStringW(u"Layout Settings", u"CellWidths", u"512,1500,1200,900,600");
    doc.m_bLabelListMode = TRUE;
    view->ClearGrid();
    ASSERT_TRUE(view->FillGrid());
    ASSERT_EQ(view->GetColumnWidths(), (std::vector<long>{256, 512, 1500, 1200, 900, 600}));
    // Automatic widths were on: the user's sizing turns them off in the settings the options
    // show and the exit saves.
    vx::AppUserProfile().m_settings[kAutoWidthSetting] = 1;
    auto* table = qobject_cast<QTableView*>(G().GetWidget());
    ASSERT_NE(table, nullptr);

    // One pixel is 15 twips, so 20 pixels make 300 and column 2 grows from 1500 to 1800, while -4
    // takes column 1 from 512 to 452. Each case goes on from the widths the one before it left.
    struct Case {
        const char* what;
        BOOL rtl;
        long col;      // the column whose border is dragged in the fixed row, or -1
        long row;      // the row whose border is dragged in the record-number column, or -1
        int by;        // pixels, along the text's direction or downwards
        const char16_t* stored;
        long change;   // of the column's width or the row's height, in twips
    } cases[] = {
        {"a field column wider", FALSE, 2, -1, 20, u"512,1800,1200,900,600", 300},
        {"the number column narrower", FALSE, 1, -1, -4, u"452,1800,1200,900,600", -60},
        {"the check column is refused", FALSE, 0, -1, 20, u"452,1800,1200,900,600", 0},
        {"right to left: its border is at its left", TRUE, 3, -1, 10, u"452,1800,1350,900,600", 150},
        {"a record row taller", FALSE, -1, 1, 10, u"452,1800,1350,900,600", 150},
        {"the fixed row is refused", FALSE, -1, 0, 10, u"452,1800,1350,900,600", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->SetRightToLeft(c.rtl, FALSE);
        QPoint from, to;
        if (c.col >= 0) {
            const int left = table->columnViewportPosition(int(c.col));
            const int edge = c.rtl ? left : left + table->columnWidth(int(c.col));
            // The press is one pixel inside the column whose border is meant, which is towards the
            // right when its border is at the left.
            const int inward = c.rtl ? 1 : -1;
            from = QPoint(edge + inward, table->rowViewportPosition(0) + table->rowHeight(0) / 2);
            // With the text running to the left a column grows to the left, so the direction of
            // the drag is turned round.
            to = from + QPoint(c.rtl ? -c.by : c.by, 0);
        } else {
            const int edge = table->rowViewportPosition(int(c.row)) + table->rowHeight(int(c.row));
            from = QPoint(table->columnViewportPosition(1) + table->columnWidth(1) / 2, edge - 1);
            to = from + QPoint(0, c.by);
        }
        auto size = [&] { return c.col >= 0 ? G().GetColWidth(c.col) : G().GetRowHeight(c.row); };
        const long before = size();
        // A refused sizing writes nothing.
        profile.WriteProfileStringW(u"Layout Settings", u"CellWidths", u"unchanged");
        DragOnTable(*table, from, to);
        const bool refused = (c.col == 0) || (c.row == 0);
        EXPECT_EQ(StoredWidths(), refused ? std::u16string(u"unchanged") : std::u16string(c.stored));
        EXPECT_EQ(size(), before + c.change);
        // The table shows the size as well.
        EXPECT_EQ(c.col >= 0 ? table->columnWidth(int(c.col)) : table->rowHeight(int(c.row)), int(size() / 15));
        // The press was the sizing's: no click selected the fixed cell's row or started a sort.
        EXPECT_EQ(G().GetRow(), 1);
    }
    view->SetRightToLeft(FALSE, FALSE);
    // The setting was 1 before the drags, so it is the user's sizing that turned it off.
    EXPECT_EQ(vx::AppUserProfile().m_settings[kAutoWidthSetting], 0u);

    // The stored widths come back with the next fill of the label list.
    profile.WriteProfileStringW(u"Layout Settings", u"CellWidths", u"452,1800,1350,900,600");
    view->ClearGrid();
    ASSERT_TRUE(view->FillGrid());
    EXPECT_EQ(view->GetColumnWidths(), (std::vector<long>{256, 452, 1800, 1350, 900, 600}));

    // Another table is sized as the user likes but keeps nothing.
    doc.m_bLabelListMode = FALSE;
    view->ClearGrid();
    ASSERT_TRUE(view->FillGrid());
    const long before = G().GetColWidth(2);
    const int edge = table->columnViewportPosition(2) + table->columnWidth(2);
    // Ten pixels make 150 twips. The column grows as before, but outside the label list the stored
    // text is not touched.
    DragOnTable(*table, QPoint(edge - 1, table->rowHeight(0) / 2), QPoint(edge + 9, table->rowHeight(0) / 2));
    EXPECT_EQ(G().GetColWidth(2), before + 150);
    EXPECT_EQ(StoredWidths(), u"452,1800,1350,900,600");
}

TEST_F(GridTest, TheMouseOverAFixedCellsBorderShowsTheSizingCursor)
{
    OpenSql(kPeople, "People");
    auto* table = qobject_cast<QTableView*>(G().GetWidget());
    ASSERT_NE(table, nullptr);
    QWidget* area = table->viewport();
    // Sends a move with no button held and reads the cursor that the viewport shows afterwards.
    auto hover = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(area->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(area, &e);
        return area->cursor().shape();
    };
    const int headerY = table->rowHeight(0) / 2;
    const int colEdge = table->columnViewportPosition(2) + table->columnWidth(2);
    const int rowEdge = table->rowViewportPosition(1) + table->rowHeight(1);
    const int numberX = table->columnViewportPosition(1) + 3;
    // Column borders are caught in the fixed row and row borders in the number column; the last
    // two checks aim at the same borders from among the field cells.
    EXPECT_EQ(hover(QPoint(colEdge, headerY)), Qt::SplitHCursor);
    EXPECT_EQ(hover(QPoint(numberX, rowEdge)), Qt::SplitVCursor);
    // A field cell's border sizes nothing.
    EXPECT_EQ(hover(QPoint(colEdge, rowEdge + 5)), Qt::ArrowCursor);
    EXPECT_EQ(hover(QPoint(table->columnViewportPosition(2) + 10, rowEdge)), Qt::ArrowCursor);
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(GridTest, TheOptionsGridFontReachesEveryOpenGrid)
{
    OpenSql(kPeople, "People");
    auto* other = new CDBViewEx;
    ASSERT_TRUE(other->CreateForDocument(&doc, nullptr, CRect(0, 0, 400, 200)));
    ASSERT_NE(other->GetGrid(), nullptr);
    // The stock font keeps the grid's own row height.
    EXPECT_EQ(G().GetRowHeight(1), 285);
    const long fitted = G().GetColWidth(2);
    // A width far from the fitted one in both grids, so that fitting again is certain to change
    // it.
    for (CDBView* v : {static_cast<CDBView*>(view), static_cast<CDBView*>(other)})
        v->GetGrid()->SetColWidth(2, 5000);

    LOGFONTW font{};
    const std::u16string face = u"DejaVu Sans";
    // Copies no terminator; the structure was zeroed when declared and that ends the name.
    std::copy(face.begin(), face.end(), font.lfFaceName);
    font.lfHeight = 20;
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    // The database options page stores the font it chose.
    SaveDatabaseGridFont(font);
    for (CDBView* v : {static_cast<CDBView*>(view), static_cast<CDBView*>(other)}) {
        CDBGrid& g = *v->GetGrid();
        auto* table = qobject_cast<QTableView*>(g.GetWidget());
        ASSERT_NE(table, nullptr);
        const QFont shown = table->font();
        EXPECT_EQ(shown.family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(shown.pointSize(), 20);
        EXPECT_TRUE(shown.bold());
        EXPECT_TRUE(shown.italic());
        EXPECT_FALSE(shown.underline());
        EXPECT_EQ(g.GetGridFont().lfHeight, 20);
        // A line of the taller font fits its row, here and on the table.
        EXPECT_GE(g.GetRowHeight(1), (QFontMetrics(shown).height() + 6) * 15);
        EXPECT_EQ(table->rowHeight(1), int(g.GetRowHeight(1) / 15));
        // The widths were restored: sized automatically again, for the wider characters.
        EXPECT_GT(g.GetColWidth(2), fitted);
        EXPECT_LT(g.GetColWidth(2), 5000);
    }
    const long tall = G().GetRowHeight(1);
    // A grid closed meanwhile is not told.
    other->DestroyWindow();
    font.lfHeight = 9;
    font.lfWeight = FW_NORMAL;
    // A grid that is destroyed must have left the list of those notified, or this call would reach
    // a deleted object.
    SaveDatabaseGridFont(font);
    EXPECT_EQ(qobject_cast<QTableView*>(G().GetWidget())->font().pointSize(), 9);
    EXPECT_LT(G().GetRowHeight(1), tall);
}

TEST_F(GridTest, TheLabelListOptionsLayTheListOutAgain)
{
    OpenSql("CREATE TABLE T (a TEXT, b TEXT, c TEXT, d TEXT); INSERT INTO T VALUES ('1', '2', '3', '4');"
            "INSERT INTO T VALUES ('5', '6', '7', '8');",
            "T");
    auto& settings = vx::AppUserProfile().m_settings;
    constexpr size_t kLines = 29;
    // Starts with two lines a row, so the change to three below is a real one.
    settings[kLines] = 2;
    settings[kAutoWidthSetting] = 0;
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"CellWidths", u"512,1500,1200,900,600");
    doc.m_bLabelListMode = TRUE;
    view->ClearGrid();
    ASSERT_TRUE(view->FillGrid());
    // The user made a row taller and a column wider.
    G().SetRowHeight(1, 900);
    G().SetColWidth(2, 4000);

    // More lines a row: every record row takes them, the user's too; the widths stay.
    settings[kLines] = 3;
    NotifyGridOptionsChanged(kGridOptionLabelList);
    // One line takes 240 twips and the frame 45, so three lines make 765. This replaces the 900
    // set by hand in row 1.
    EXPECT_EQ(G().GetRowHeight(1), (285 - 45) * 3 + 45);
    EXPECT_EQ(G().GetRowHeight(2), (285 - 45) * 3 + 45);
    EXPECT_EQ(G().GetColWidth(2), 4000);
    // Automatic widths on: the columns are fitted.
    settings[kAutoWidthSetting] = 1;
    NotifyGridOptionsChanged(kGridOptionLabelList);
    EXPECT_NE(G().GetColWidth(2), 4000);
    // Fitting is for the field columns; the number column keeps its stored width.
    EXPECT_EQ(G().GetColWidth(1), 512);

    // Another table keeps its layout.
    doc.m_bLabelListMode = FALSE;
    G().SetRowHeight(1, 900);
    G().SetColWidth(2, 4000);
    // The settings are unchanged and still call for three lines and fitted columns, but outside
    // the label list the notice does nothing.
    NotifyGridOptionsChanged(kGridOptionLabelList);
    EXPECT_EQ(G().GetRowHeight(1), 900);
    EXPECT_EQ(G().GetColWidth(2), 4000);
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(GridTest, CurrencyColumnsTakeTheDecimalsOfTheUsersCurrency)
{
    OpenSql("CREATE TABLE T (Name TEXT, Price CURRENCY); INSERT INTO T VALUES ('a', 12.5);", "T");
    // The dollar has two decimals, the yen none and the Kuwaiti dinar three. With none the decimal
    // point is dropped as well.
    struct Case {
        const char* locale;
        const char* format;
    } cases[] = {
        {"en_US", "$,###.##"},
        {"ja_JP", "$,###"},
        {"ar_KW", "$,###.###"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        vx::SetUserLocale(c.locale);
        // The format is worked out when the grid is filled, so a new locale shows only after
        // clearing and filling again.
        view->ClearGrid();
        ASSERT_TRUE(view->FillGrid());
        ASSERT_EQ(G().GetColDataType(3), flexDTCurrency);
        EXPECT_EQ(N(G().GetColFormat(3)), c.format);
        // Only currency columns get a format.
        EXPECT_EQ(N(G().GetColFormat(2)), "");
    }
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(GridTest, ARecordDeletedElsewhereIsNotEditedButLeavesTheGrid)
{
    OpenSql(kPeople, "People");
    ASSERT_EQ(G().GetRows(), 4);
    G().SetRow(2);
    CDBCtl* ctl = doc.GetDBCtl();
    ASSERT_EQ(ctl->GetAbsolutePosition(), 2);
    // Another cursor over the same records deletes the grid's current one.
    vx::data::RecordsetPtr other = ctl->m_pRecordset->Clone();
    other->PutBookmark(G().GetRowBookmark(2));
    other->Delete();
    ASSERT_TRUE(ctl->IsCurrentRecordDeleted());

    // The edit finds the record gone, so it is refused without a message and the row is taken out
    // instead. The new text must not land in Cili, who moves up into row 2.
    EXPECT_FALSE(G().UserEdit(2, 3, u"Bruno"));
    EXPECT_FALSE(view->IsEditing());
    EXPECT_EQ(G().GetRows(), 3);
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People ORDER BY id"), "Anna;Cili");
    EXPECT_TRUE(Boxes().empty());
    // The records left are numbered again, and the one now in the row is current.
    EXPECT_EQ(Column(1), "1,2");
    EXPECT_EQ(Cell(2, 3), "Cili");
    EXPECT_FALSE(ctl->IsCurrentRecordDeleted());
    // The cursor is on a living record again, so the same row can be edited at once.
    EXPECT_TRUE(G().UserEdit(2, 3, u"Cecil"));
    EXPECT_EQ(SqlText(db, "SELECT Name FROM People ORDER BY id"), "Anna;Cecil");

    // In the label list too, whichever column the edit was in (its first one is never edited).
    doc.m_bLabelListMode = TRUE;
    G().SetRow(1);
    other->PutBookmark(G().GetRowBookmark(1));
    other->Delete();
    // The deletion is noticed before the rule that protects the first field, so the row still
    // goes.
    EXPECT_FALSE(G().UserEdit(1, 2, u"9"));
    EXPECT_EQ(G().GetRows(), 2);
    EXPECT_EQ(Cell(1, 3), "Cecil");
    // The same call again, now on an existing record: the first field refuses the edit and no row
    // is lost.
    EXPECT_FALSE(G().UserEdit(1, 2, u"9"));
    EXPECT_FALSE(view->IsEditing());
    EXPECT_EQ(G().GetRows(), 2);
    doc.m_bLabelListMode = FALSE;
}

} // namespace
} // namespace dbwtest

namespace dbwtest {
namespace {

TEST_F(GridTest, AViewMadeForABindingStartsAtTheBindingsRecord)
{
    db = Path("grid.mdb");
    Sql(db, kPeople);
    ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
    doc.m_strTableName = u"People";
    ASSERT_TRUE(doc.OpenCurrentTable());
    CDBMergeEx binding;
    binding.SetDBDoc(&doc);
    doc.SetMergeBinding(&binding);
    // The stored record is used when it exists. 9 is beyond the three records, so the view starts
    // at the first.
    struct Case {
        int stored;
        long row;
    } cases[] = {{3, 3}, {1, 1}, {9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Set before the view is made, since it is read when the view opens.
        binding.m_store.m_nCurrentRecord = c.stored;
        MakeView();
        EXPECT_EQ(G().GetRow(), c.row);
        EXPECT_EQ(doc.GetDBCtl()->GetAbsolutePosition(), c.row);
        // Each pass closes its view so that the next starts afresh. The document survives this
        // because MakeView turned its automatic deletion off.
        view->DestroyWindow();
        view = nullptr;
    }
    // The binding is a local that ends before the document, which must not keep a pointer to it.
    doc.SetMergeBinding(nullptr);
}

} // namespace
} // namespace dbwtest
