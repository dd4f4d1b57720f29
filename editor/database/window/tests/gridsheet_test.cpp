// The grid fed by the spreadsheet data source: a writable "xls" or "xlsx" table (here a
// writable SQLite table whose document says it is a spreadsheet, as spreadsheets never are
// writable on this system) shows through the view's own source, which keeps the check marks.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbview.h"
#include "vx/dbwindow/dbxls.h"
#include "vx/merge/dbctl.h"

#include <QtWidgets/QTableView>

namespace dbwtest {
namespace {

const char kSheet[] = "CREATE TABLE Sheet (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT);"
                      "INSERT INTO Sheet VALUES (1, 'Anna', 'Pécs');"
                      "INSERT INTO Sheet VALUES (2, 'Béla', 'Győr');"
                      "INSERT INTO Sheet VALUES (3, 'Cili', 'Eger');";

class GridSheetTest : public DBWindowTest {
protected:
    void TearDown() override
    {
        if (view)
            view->DestroyWindow();
        view = nullptr;
        DBWindowTest::TearDown();
    }
    void Open(const char16_t* kind, int mode = 0)
    {
        db = Path("sheet" + std::to_string(++opened) + ".mdb");
        Sql(db, kSheet);
        ASSERT_TRUE(doc.Connect(U(db), mode, u"", u"", u"", TRUE));
        doc.m_strKind = kind;
        doc.m_strTableName = u"Sheet";
        ASSERT_TRUE(doc.OpenCurrentTable());
        doc.m_bAutoDelete = FALSE;
        view = new CDBViewEx;
        ASSERT_TRUE(view->CreateForDocument(&doc, nullptr, CRect(0, 0, 600, 300)));
        ASSERT_NE(view->GetGrid(), nullptr);
    }
    CDBGrid& G() { return *view->GetGrid(); }
    std::string Column(long c)
    {
        std::string out;
        for (long r = 1; r < G().GetRows(); ++r)
            out += (r > 1 ? "," : "") + N(G().GetTextMatrix(r, c));
        return out;
    }
    std::string Checks()
    {
        std::string out;
        for (long r = 1; r < G().GetRows(); ++r)
            out += view->IsRecordChecked(r) ? "1" : "0";
        return out;
    }

    std::string db;
    int opened = 0;
    CDBDocEx doc;
    CDBViewEx* view = nullptr;
};

TEST_F(GridSheetTest, OnlyAWritableSpreadsheetIsFedThroughTheSource)
{
    struct Case {
        const char16_t* kind;
        int mode;
        bool source;
    };
    const Case cases[] = {{u"xlsx", 0, true}, {u"XLS", 0, true}, {u"xls", 1, false}, {u"mdb", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(N(c.kind) + " mode " + std::to_string(c.mode));
        Open(c.kind, c.mode);
        EXPECT_EQ(bool(view->IsSpreadsheetSource()), c.source);
        EXPECT_EQ(G().GetFlexDataSource() != nullptr, c.source);
        // A read-only spreadsheet is bound to the recordset like any other table.
        EXPECT_EQ(G().GetDataSource() != nullptr, !c.source);
        // Either way the grid shows the same rows.
        EXPECT_EQ(N(G().GetTextMatrix(0, 3)), "Name");
        EXPECT_EQ(Column(1), "1,2,3");
        EXPECT_EQ(Column(3), "Anna,Béla,Cili");
        EXPECT_EQ(Column(4), "Pécs,Győr,Eger");
        EXPECT_EQ(view->GetColumnField(3), 1);
        view->DestroyWindow();
        view = nullptr;
        doc.GetDBCtl()->CloseConnection();
    }
}

TEST_F(GridSheetTest, TheSourceShowsEditsAndMovesTheDocumentsRecord)
{
    Open(u"xlsx");
    EXPECT_EQ(G().GetEditable(), 2);
    EXPECT_EQ(G().GetEditMaxLength(), 1700);
    EXPECT_EQ(G().GetFixedCols(), 2);
    EXPECT_EQ(G().GetCols(), 5);
    EXPECT_EQ(G().GetRow(), 1);
    EXPECT_EQ(G().GetCol(), 2);
    // The grid's row takes the document's record with it.
    G().SetRow(3);
    EXPECT_EQ(doc.GetAbsolutePosition(), 3);
    G().SetRow(2);
    EXPECT_EQ(doc.GetAbsolutePosition(), 2);
    // And the other way round.
    doc.GetDBCtl()->MoveTo(1);
    doc.UpdateViews();
    EXPECT_EQ(G().GetRow(), 1);
    // An edit goes through the source into the table.
    EXPECT_TRUE(G().UserEdit(2, 3, u"Berta"));
    EXPECT_EQ(N(G().GetTextMatrix(2, 3)), "Berta");
    // The record-number column takes no edit.
    EXPECT_FALSE(G().UserEdit(2, 1, u"9"));
    EXPECT_EQ(N(G().GetTextMatrix(2, 1)), "2");
    view->DestroyWindow();
    view = nullptr;
    doc.GetDBCtl()->CloseConnection();
    EXPECT_EQ(SqlText(db, "SELECT Name FROM Sheet ORDER BY Id"), "Anna;Berta;Cili");
}

TEST_F(GridSheetTest, CheckMarksLiveInTheSourceAndFollowTheirRecords)
{
    Open(u"xlsx");
    CDBXls& source = view->GetSpreadsheetSource();
    // A click on the check box of Anna's row.
    G().UserClick(1, 0);
    EXPECT_EQ(Checks(), "100");
    CString text;
    source.GetData(0, 0, &text);
    EXPECT_EQ(N(text), "1");
    EXPECT_EQ(view->CountCheckedRows(), 1);
    // The sort warns that marks are lost; with the source they are not.
    ScriptBoxes({IDYES});
    G().SetCol(3);
    view->SortDescending();
    ASSERT_TRUE(view->IsSpreadsheetSource());
    EXPECT_EQ(Column(3), "Cili,Béla,Anna");
    EXPECT_EQ(Checks(), "001");
    // A filter that hides Anna, and one that shows her again.
    view->ApplyFilter(u"[Name] <> 'Anna'");
    EXPECT_EQ(Column(3), "Cili,Béla");
    EXPECT_EQ(Checks(), "00");
    view->StopFilter();
    EXPECT_EQ(Checks(), "001");
    // Unchecking writes the grid's unchecked state, which the source takes as no mark.
    view->OnUncheckAll();
    EXPECT_EQ(Checks(), "000");
    source.GetData(0, 2, &text);
    EXPECT_EQ(N(text), "0");
    view->OnCheckAll();
    EXPECT_EQ(Checks(), "111");
}

TEST_F(GridSheetTest, ClearingTheGridEndsTheSourceAndANewRecordIsNoEditToUndo)
{
    Open(u"xlsx");
    ASSERT_TRUE(view->CanNewRecord());
    view->NewRecord();
    EXPECT_EQ(G().GetRows(), 5);
    EXPECT_EQ(G().GetRow(), 4);
    EXPECT_EQ(N(G().GetTextMatrix(4, 1)), "4");
    EXPECT_FALSE(doc.HasPendingEdit());
    // Spreadsheet rows are never deleted.
    EXPECT_FALSE(view->CanDeleteRecord());
    view->ClearGrid();
    EXPECT_FALSE(view->IsSpreadsheetSource());
    EXPECT_EQ(G().GetFlexDataSource(), nullptr);
    EXPECT_EQ(G().GetRows(), 1);
    // Filled again, the source comes back.
    ASSERT_TRUE(view->FillGrid());
    EXPECT_TRUE(view->IsSpreadsheetSource());
    EXPECT_EQ(G().GetRows(), 5);
}

TEST_F(GridSheetTest, TheTableShowsTheSourcesCheckStates)
{
    Open(u"xlsx");
    view->GetSpreadsheetSource().SetData(0, 1, u"1");
    auto* table = qobject_cast<QTableView*>(G().GetWidget());
    ASSERT_NE(table, nullptr);
    QAbstractItemModel* model = table->model();
    EXPECT_EQ(model->data(model->index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model->data(model->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(model->data(model->index(3, 3), Qt::DisplayRole).toString(), QString::fromUtf8("Cili"));
}

} // namespace
} // namespace dbwtest
