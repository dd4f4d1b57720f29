// The states the pane gives its search, sort and export commands in the menus and on the bar:
// an item the pane cannot carry out is grayed, not left to the menu's "a handler exists".
#include "panefixture.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/frame.h"

#include <memory>

namespace dbwtest {
namespace {

// Asks the pane for the state of one command at a time and compares it with what the open table,
// the cursor's column and the shown view allow. Open loads a table into document and grid,
// OnColumn puts the cursor on a field, and Ask sends the update request with a State that records
// the answer instead of touching a menu. The state of the document and of the grid carries over
// from one question to the next, so the tests set it in that order and reset what they changed.
struct State : CCmdUI {
    void Enable(BOOL on) override { enabled = on; }
    BOOL enabled = -1;
};

class PaneStateTest : public PaneFixture {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakePane("CREATE TABLE Items (Name VARCHAR(40), Note MEMO, Age INTEGER);"
                                         "INSERT INTO Items VALUES ('Anna', 'a', 31);"
                                         "INSERT INTO Items VALUES ('Béla', 'b', 12);"
                                         "INSERT INTO Items VALUES ('Cili', 'c', 45);"
                                         "CREATE TABLE One (Name VARCHAR(40));"
                                         "INSERT INTO One VALUES ('Vác');"
                                         "CREATE TABLE Empty (Name VARCHAR(40));"));
        Open(u"Items");
    }
    void Open(const char16_t* table)
    {
        // The grid is emptied before the document moves to another table and filled once the new
        // table is open.
        CDBView* grid = pane->GetGridView();
        grid->ClearGrid();
        doc->m_strTableName = table;
        ASSERT_TRUE(doc->OpenCurrentTable());
        grid->FillGrid();
    }
    // Puts the grid's cursor on the named field's column.
    void OnColumn(const char16_t* field)
    {
        CDBGrid* g = pane->GetGridView()->GetGrid();
        // Column 1 holds the record number, so the search for a field starts at 2.
        for (long c = 2; c < g->GetCols(); ++c) {
            // A negative index marks a column without a field; it is tested first so that
            // GetFieldName is not called with it.
            const long index = pane->GetGridView()->GetColumnField(c);
            if (index >= 0 && doc->GetDBCtl()->GetFieldName(index) == CString(field)) {
                g->SetCol(c);
                return;
            }
        }
        FAIL() << "no column";
    }
    BOOL Ask(UINT id)
    {
        // A fresh State starts at -1 and keeps that if nothing calls Enable, which equals neither
        // TRUE nor FALSE in the comparisons of the sort cases.
        State ui;
        ui.m_nID = id;
        pane->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.enabled;
    }

};

TEST_F(PaneStateTest, SortNeedsAShownGridASortableColumnAndTwoRecords)
{
    struct Case {
        const char* what;
        const char16_t* table;
        const char16_t* column;
        int view;
        int tableMode;
        const char16_t* kind;
        BOOL labelList;
        BOOL dialog, ascending, descending;
    };
    // The first row is the plain case with all three commands on. The later rows change what the
    // row's name says: "one record", for example, differs from it just in the table. Long text
    // keeps the dialog while both direct sorts go off.
    const Case cases[] = {
        {"short text", u"Items", u"Name", 0, 0, u"mdb", FALSE, TRUE, TRUE, TRUE},
        {"number", u"Items", u"Age", 0, 0, u"mdb", FALSE, TRUE, TRUE, TRUE},
        // Long text sorts only in the label list.
        {"long text", u"Items", u"Note", 0, 0, u"mdb", FALSE, TRUE, FALSE, FALSE},
        {"long text in the label list", u"Items", u"Note", 0, 0, u"mdb", TRUE, TRUE, TRUE, TRUE},
        {"form shown", u"Items", u"Name", 1, 0, u"mdb", FALSE, FALSE, FALSE, FALSE},
        {"a query", u"Items", u"Name", 0, 1, u"mdb", FALSE, FALSE, FALSE, FALSE},
        {"an xml file", u"Items", u"Name", 0, 0, u"xml", FALSE, FALSE, FALSE, FALSE},
        {"one record", u"One", u"Name", 0, 0, u"mdb", FALSE, FALSE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.table);
        // The column is looked up in the table just opened, so this has to follow Open.
        OnColumn(c.column);
        if (c.view == 1)
            pane->ShowFormView();
        else
            pane->ShowRecordView();
        ASSERT_EQ(pane->GetCurrentView(), c.view);
        // These three are set straight on the document after the table is open; the same records
        // then count as a query, an xml file or a label list.
        doc->m_nTableMode = c.tableMode;
        doc->m_strKind = c.kind;
        doc->m_bLabelListMode = c.labelList;
        EXPECT_EQ(Ask(ID_DB_SORT_DIALOG), c.dialog);
        EXPECT_EQ(Ask(ID_DB_SORT_ASCENDING), c.ascending);
        EXPECT_EQ(Ask(ID_DB_SORT_DESCENDING), c.descending);
        // The document outlives the case, so the plain values return before the next case opens
        // its table.
        doc->m_nTableMode = 0;
        doc->m_strKind = u"mdb";
        doc->m_bLabelListMode = FALSE;
    }
    // A cursor on no field column (the record number column) sorts nothing.
    pane->ShowRecordView();
    // The last case left One open, whose single record would gray the sort by itself. Items has
    // three records, so the cursor's column is the reason for the answers below.
    Open(u"Items");
    pane->GetGridView()->GetGrid()->SetCol(1);
    EXPECT_FALSE(Ask(ID_DB_SORT_DIALOG));
    EXPECT_FALSE(Ask(ID_DB_SORT_ASCENDING));
}

TEST_F(PaneStateTest, SearchAndExportNeedRecordsOrExportAnObjectOfThePage)
{
    for (int view : {0, 1}) {
        SCOPED_TRACE(view);
        if (view == 1)
            pane->ShowFormView();
        else
            pane->ShowRecordView();
        // One record is enough to search and export, while sorting needs two.
        Open(u"One");
        EXPECT_TRUE(Ask(ID_DB_SEARCH));
        EXPECT_TRUE(Ask(ID_DB_EXPORT));
        Open(u"Empty");
        EXPECT_FALSE(Ask(ID_DB_SEARCH));
        EXPECT_FALSE(Ask(ID_DB_EXPORT));
    }
    // The page's objects export even without records; an object without extent does not count.
    label->AddObject(new CVxObj(RECT{10, 10, 10, 40}), FALSE, 0);
    // Empty is still the open table. The object's left and right are both 10, so it has no width
    // and export stays off.
    EXPECT_FALSE(Ask(ID_DB_EXPORT));
    // This one is 40 wide and 30 high, which turns export on though the table has no records;
    // search still depends on records alone.
    label->AddObject(new CVxObj(RECT{10, 10, 50, 40}), FALSE, 0);
    EXPECT_TRUE(Ask(ID_DB_EXPORT));
    EXPECT_FALSE(Ask(ID_DB_SEARCH));
}

} // namespace
} // namespace dbwtest
