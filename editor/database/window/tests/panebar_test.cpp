// The pane's bar: its controls as the template lays them out, and the states its own update
// gives search, the view switch, the sorts and the filter, on the controls and through the
// update of one command.
#include "panefixture.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/frame.h"

#include <memory>

namespace dbwtest {
namespace {

// Button styles the bar's template uses.
constexpr DWORD kOwnerDrawn = 0xB;
// The BS_PUSHLIKE bit: a check box or radio button that carries it is drawn as a push button and
// stays down while checked.
constexpr DWORD kPushLike = 0x1000;

// Ask reads the answer the bar gives for one command without touching its controls, while Item
// reaches the control itself. The tests use the first for the rules and the second for what the
// user sees.
class PaneBarTest : public PaneFixture {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        // An ASSERT inside MakePane leaves only MakePane, so the wrapper is what stops SetUp here.
        // Open needs the pane and doc that it makes.
        ASSERT_NO_FATAL_FAILURE(MakePane("CREATE TABLE Items (Name VARCHAR(40), Age INTEGER);"
                                         "INSERT INTO Items VALUES ('Anna', 31);"
                                         "INSERT INTO Items VALUES ('Béla', 12);"
                                         "INSERT INTO Items VALUES ('Cili', 45);"
                                         "CREATE TABLE Empty (Name VARCHAR(40));"));
        Open(u"Items");
    }
    // Changes the table under the living pane. The grid is emptied before the table name changes
    // and filled again only once the new table is open, so it does not hold rows of a table that
    // is gone.
    void Open(const char16_t* table)
    {
        CDBView* grid = pane->GetGridView();
        grid->ClearGrid();
        doc->m_strTableName = table;
        ASSERT_TRUE(doc->OpenCurrentTable());
        grid->FillGrid();
        // The cursor on the first field's column.
        if (CDBGrid* g = grid->GetGrid(); g && g->GetCols() > 2)
            g->SetCol(2);
    }
    // The bar's own update of one command: (enabled, check).
    std::pair<BOOL, int> Ask(UINT id)
    {
        // An enabled state counts only if the handler really called Enable. A command whose update
        // leaves m_bEnableChanged unset reads as off, whatever m_bEnabled started as.
        CStateCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(pane->GetToolBar().OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
        return {ui.m_bEnableChanged && ui.m_bEnabled, ui.m_nCheck};
    }
    CWnd* Item(UINT id) { return pane->GetToolBar().GetDlgItem(int(id)); }
    std::string Text(UINT id)
    {
        CString s;
        Item(id)->GetWindowText(s);
        return N(s);
    }

};

TEST_F(PaneBarTest, TheBarCarriesBothSortsAndThePushLikeSwitches)
{
    CDBToolBar& bar = pane->GetToolBar();
    // The sort dialog is the menu's; the bar sorts either way at once.
    EXPECT_EQ(bar.GetDlgItem(int(ID_DB_SORT_DIALOG)), nullptr);
    struct Case {
        UINT id;
        DWORD type;
        bool group;
    };
    // Only the grid switch has the group flag. It opens the radio group that the form switch then
    // belongs to, so pressing one releases the other.
    const Case cases[] = {
        {ID_DB_FIRST_RECORD, kOwnerDrawn, false},    {ID_DB_PREV_RECORD, kOwnerDrawn, false},
        {ID_DB_NEXT_RECORD, kOwnerDrawn, false},     {ID_DB_LAST_RECORD, kOwnerDrawn, false},
        {ID_DB_SEARCH, kOwnerDrawn, false},          {ID_DB_FILTER_TOGGLE, BS_AUTOCHECKBOX, false},
        {ID_DB_SORT_ASCENDING, kOwnerDrawn, false},  {ID_DB_SORT_DESCENDING, kOwnerDrawn, false},
        {ID_DB_SHOW_GRID, BS_AUTORADIOBUTTON, true},  {ID_DB_SHOW_FORM, BS_AUTORADIOBUTTON, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CWnd* w = bar.GetDlgItem(int(c.id));
        ASSERT_NE(w, nullptr);
        const DWORD style = w->GetStyle();
        // The low four bits hold the button type, the rest are flags. A push-like
        // BS_AUTORADIOBUTTON is 0x1009 in these bits, and the mask leaves 9.
        EXPECT_EQ(style & 0xF, c.type);
        // Owner-drawn buttons paint themselves, so the push-like flag is asked only of the check
        // box and the two radio buttons.
        if (c.type != kOwnerDrawn)
            EXPECT_NE(style & kPushLike, 0u);
        EXPECT_EQ((style & WS_GROUP) != 0, c.group);
    }
    // One picture cell each, in the bitmap's order.
    const std::pair<UINT, int> images[] = {{ID_DB_SHOW_GRID, 4}, {ID_DB_SHOW_FORM, 5}, {ID_DB_SORT_ASCENDING, 6},
                                           {ID_DB_SORT_DESCENDING, 7}, {ID_DB_SEARCH, 8}, {ID_DB_FILTER_TOGGLE, 9},
                                           {11903, 10}, {ID_DB_SORT_DIALOG, -1}};
    // ButtonImage needs no bar object. It gives -1 for a command without a picture, as for the
    // sort dialog, which has no button here.
    for (const auto& [id, image] : images)
        EXPECT_EQ(CDBToolBar::ButtonImage(id), image) << id;
}

TEST_F(PaneBarTest, TheBarsOwnUpdateFollowsTheViewTheTableAndTheFilter)
{
    struct Case {
        const char* what;
        const char16_t* table;
        int view;
        int tableMode;
        const char16_t* filter;
        // search, ascending, descending, filter on, filter pressed, grid pressed, form pressed
        BOOL search, ascending, descending, filterOn;
        int filterCheck, gridCheck, formCheck;
    };
    // View 0 is the grid and 1 the form; table mode 1 is a query. Sorting needs the grid, a plain
    // table and records, while search needs only records and the filter only a plain table.
    const Case cases[] = {
        {"grid", u"Items", 0, 0, u"", TRUE, TRUE, TRUE, TRUE, 0, 1, 0},
        {"form", u"Items", 1, 0, u"", TRUE, FALSE, FALSE, TRUE, 0, 0, 1},
        {"filtered", u"Items", 0, 0, u"([Age] > 20)", TRUE, TRUE, TRUE, TRUE, 1, 1, 0},
        {"a query", u"Items", 0, 1, u"", TRUE, FALSE, FALSE, FALSE, 0, 1, 0},
        {"no records", u"Empty", 0, 0, u"", FALSE, FALSE, FALSE, TRUE, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have left the form showing, so each case starts from the grid. The
        // filter is set before Open so that it is in place when the table is opened.
        pane->ShowRecordView();
        doc->SetFilter(c.filter);
        Open(c.table);
        if (c.view == 1)
            pane->ShowFormView();
        ASSERT_EQ(pane->GetCurrentView(), c.view);
        // Set only after Open, so the table is opened as a plain one and just the updates below
        // see the query mode. It goes back to 0 at the end of the round, before the next Open.
        doc->m_nTableMode = c.tableMode;
        EXPECT_EQ(Ask(ID_DB_SEARCH).first, c.search);
        EXPECT_EQ(Ask(ID_DB_SORT_ASCENDING).first, c.ascending);
        EXPECT_EQ(Ask(ID_DB_SORT_DESCENDING).first, c.descending);
        // The pair compares both answers at once: with the filter "([Age] > 20)" it is (TRUE, 1),
        // in the query row (FALSE, 0).
        EXPECT_EQ(Ask(ID_DB_FILTER_TOGGLE), std::make_pair(c.filterOn, c.filterCheck));
        EXPECT_EQ(Ask(ID_DB_SHOW_GRID), std::make_pair(TRUE, c.gridCheck));
        EXPECT_EQ(Ask(ID_DB_SHOW_FORM), std::make_pair(TRUE, c.formCheck));
        doc->m_nTableMode = 0;
    }
    // A closed table leaves every button of the bar off.
    pane->ShowRecordView();
    doc->SetFilter(u"");
    // The grid lets go of its rows before the recordset under it is closed.
    pane->GetGridView()->ClearGrid();
    doc->GetDBCtl()->CloseRecordset();
    ASSERT_FALSE(doc->IsTableOpen());
    for (UINT id : {ID_DB_SEARCH, ID_DB_SORT_ASCENDING, ID_DB_SORT_DESCENDING, ID_DB_FILTER_TOGGLE, ID_DB_SHOW_GRID,
                    ID_DB_SHOW_FORM})
        EXPECT_FALSE(Ask(id).first) << id;
}

TEST_F(PaneBarTest, TheBarsControlsTakeTheStates)
{
    CDBToolBar& bar = pane->GetToolBar();
    // The controls are brought up to date by this call, so each group of checks comes after one of
    // its own.
    bar.OnUpdateCmdUI(pane, TRUE);
    EXPECT_EQ(Item(ID_DB_SHOW_GRID)->SendMessage(BM_GETCHECK), 1);
    EXPECT_EQ(Item(ID_DB_SHOW_FORM)->SendMessage(BM_GETCHECK), 0);
    EXPECT_TRUE(Item(ID_DB_SORT_ASCENDING)->IsWindowEnabled());
    EXPECT_EQ(Item(ID_DB_FILTER_TOGGLE)->SendMessage(BM_GETCHECK), 0);
    // The record buttons follow the pane's navigation rule: on the first record only forward.
    EXPECT_FALSE(Item(ID_DB_FIRST_RECORD)->IsWindowEnabled());
    EXPECT_TRUE(Item(ID_DB_LAST_RECORD)->IsWindowEnabled());
    pane->ShowFormView();
    // The table is not opened again here. The button goes down because the filter text is set, not
    // because fewer records are shown.
    doc->SetFilter(u"([Age] > 20)");
    bar.OnUpdateCmdUI(pane, TRUE);
    EXPECT_EQ(Item(ID_DB_SHOW_GRID)->SendMessage(BM_GETCHECK), 0);
    EXPECT_EQ(Item(ID_DB_SHOW_FORM)->SendMessage(BM_GETCHECK), 1);
    EXPECT_FALSE(Item(ID_DB_SORT_ASCENDING)->IsWindowEnabled());
    EXPECT_EQ(Item(ID_DB_FILTER_TOGGLE)->SendMessage(BM_GETCHECK), 1);
}

TEST_F(PaneBarTest, WithoutADocumentEveryButtonIsOffAndTheTextsEmpty)
{
    auto* bare = new CDBMainWnd;
    // The bar is made before the missing document fails the pane.
    EXPECT_FALSE(bare->CreatePane(window, CRect(0, 0, 800, 400), nullptr));
    CDBToolBar& bar = bare->GetToolBar();
    // CreatePane has failed, yet the bar's window must exist, since the update below has to work
    // on a half-made pane.
    ASSERT_TRUE(bar.GetSafeHwnd());
    // Both texts are filled in first. Otherwise the empty texts at the end would prove nothing, as
    // the controls could have been empty from the start.
    bar.GetDlgItem(int(IDC_DB_PANE_COUNTER))->SetWindowText(u"1/3");
    bar.GetDlgItem(int(IDC_DB_PANE_NAME))->SetWindowText(u"items.mdb");
    bar.OnUpdateCmdUI(bare, TRUE);
    for (UINT id : {ID_DB_FIRST_RECORD, ID_DB_PREV_RECORD, ID_DB_NEXT_RECORD, ID_DB_LAST_RECORD, ID_DB_SEARCH,
                    ID_DB_FILTER_TOGGLE, ID_DB_SORT_ASCENDING, ID_DB_SORT_DESCENDING, ID_DB_SHOW_GRID, ID_DB_SHOW_FORM})
        EXPECT_FALSE(bar.GetDlgItem(int(id))->IsWindowEnabled()) << id;
    CString counter, name;
    bar.GetDlgItem(int(IDC_DB_PANE_COUNTER))->GetWindowText(counter);
    bar.GetDlgItem(int(IDC_DB_PANE_NAME))->GetWindowText(name);
    EXPECT_TRUE(counter.IsEmpty());
    EXPECT_TRUE(name.IsEmpty());
    // Only this local pointer knows the half-made pane, so the test destroys its window itself.
    bare->DestroyWindow();
}

} // namespace
} // namespace dbwtest
