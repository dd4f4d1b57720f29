// The merge binding's refresh of the database window: the grid drops sort and filter and shows
// the source again, and the pane of the label window builds its form anew.
#include "dbwindow_env.h"

#include "vx/base/file.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbsource.h"
#include "vx/merge/dbwindowhost.h"
#include "vx/ui/frame.h"

namespace dbwtest {
namespace {

// A label window as the binding records it: its database pane is the lower row it shows.
class LabelWindow : public CFrameWnd, public IVxDatabaseWindow {
public:
    BOOL OpenDatabasePane(CDBMerge*) override { return FALSE; }
    void CloseDatabasePane() override {}
    CView* GetDatabaseView() override { return pane ? pane->GetGridView() : nullptr; }
    void SetGridColumnWidths(const std::vector<int>&) override {}
    CDBMainWnd* pane = nullptr;
};

class RefreshTest : public DBWindowTest {
protected:
    void TearDown() override
    {
        // The window takes the pane with it and deletes itself.
        if (window && window->GetSafeHwnd())
            window->DestroyWindow();
        window = nullptr;
        doc.SetMergeBinding(nullptr);
        merge.SetDBDoc(nullptr);
        DBWindowTest::TearDown();
    }
    void ShowInWindow()
    {
        doc.m_bAutoDelete = FALSE;
        merge.SetDBDoc(&doc);
        doc.SetMergeBinding(&merge);
        window = new LabelWindow;
        ASSERT_TRUE(window->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 500), nullptr, 0));
        window->pane = new CDBMainWnd;
        ASSERT_TRUE(window->pane->CreatePane(window, CRect(0, 0, 800, 400), &doc));
        merge.m_frame = window;
    }
    CDBViewEx& Grid() { return *window->pane->GetGridView(); }
    std::string Column(long c)
    {
        CDBGrid* g = Grid().GetGrid();
        std::string out;
        for (long r = 1; g && r < g->GetRows(); ++r)
            out += (r > 1 ? "," : "") + N(g->GetTextMatrix(r, c));
        return out;
    }

    // The binding outlives the document, which detaches itself from it.
    CDBMergeEx merge;
    CDBDocEx doc;
    LabelWindow* window = nullptr;
};

TEST_F(RefreshTest, TheGridShowsTheSourceAgainAndTheShownFormIsBuiltAnew)
{
    const std::string folder = Path("texts");
    vx::CreateFolderTree(std::string_view(folder));
    const std::string csv = folder + "/names.csv";
    vx::test::WriteAll(csv, "Name,Town\nAnna,Pecs\nBela,Gyor\nCili,Eger\n");
    ASSERT_TRUE(doc.OpenTextFile(U(csv), TRUE));
    ASSERT_TRUE(doc.OpenCurrentTable());
    ASSERT_NO_FATAL_FAILURE(ShowInWindow());
    Grid().GetGrid()->SetCol(2);
    Grid().SortDescending();
    Grid().ApplyFilter(u"[Name] Like 'B%'");
    ASSERT_EQ(Column(2), "Bela");
    ASSERT_FALSE(doc.m_sortKey[0].IsEmpty());
    window->pane->ShowFormView();
    CDBFormView* form = window->pane->GetFormView();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetRowCount(), 2);

    // The file gains a column and a record while the label shows it.
    vx::test::WriteAll(csv, "Name,Town,Zip\nAnna,Pecs,7600\nBela,Gyor,9000\nCili,Eger,3300\nDani,Vac,2600\n");
    merge.RefreshDatabaseView();
    EXPECT_TRUE(doc.m_sortKey[0].IsEmpty());
    EXPECT_EQ(doc.m_sortDir[0], 0);
    EXPECT_TRUE(doc.GetFilter().IsEmpty());
    EXPECT_TRUE(doc.IsTableOpen());
    EXPECT_EQ(Column(2), "Anna,Bela,Cili,Dani");
    EXPECT_EQ(Column(4), "7600,9000,3300,2600");
    // The form follows the grid's new columns.
    EXPECT_EQ(form->GetRowCount(), 3);
    EXPECT_EQ(window->pane->GetCurrentView(), 1);
}

TEST_F(RefreshTest, TheGridShowsWhatTheBindingsSourceSortsAndReopens)
{
    // The binding opens its file with no window, as a label read from a file does.
    const std::string csv = Path("names.csv");
    vx::test::WriteAll(csv, "Name,Town\nBela,Gyor\nAnna,Pecs\nCili,Eger\n");
    auto list = std::make_unique<CDBMergeList>();
    list->m_path = U(csv);
    list->m_table = u"names#csv";
    merge.m_store.m_lists.push_back(std::move(list));
    merge.m_store.m_strDatabasePath = U(csv);
    merge.m_store.m_strMergeTable = u"names#csv";
    merge.m_store.m_nMergeTableType = VX_DB_TABLE_TABLE;
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    ASSERT_EQ(merge.GetDBDoc(), nullptr);
    // The label window's pane shows the binding's source in a document made for it.
    auto shown = std::make_unique<CDBDocEx>(&merge);
    shown->m_bAutoDelete = FALSE;
    merge.SetDBDoc(shown.get());
    ASSERT_EQ(merge.GetSource(), shown->GetRecordSource());
    window = new LabelWindow;
    ASSERT_TRUE(window->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 500), nullptr, 0));
    window->pane = new CDBMainWnd;
    ASSERT_TRUE(window->pane->CreatePane(window, CRect(0, 0, 800, 400), shown.get()));
    merge.m_frame = window;
    ASSERT_EQ(Column(2), "Bela,Anna,Cili");

    merge.GetSource()->SortByField(0, TRUE);
    EXPECT_EQ(shown->m_sortDir[0], 1);
    EXPECT_EQ(Column(2), "Cili,Bela,Anna");

    vx::test::WriteAll(csv, "Name,Town\nBela,Gyor\nAnna,Pecs\nCili,Eger\nDani,Vac\n");
    ASSERT_TRUE(merge.ReopenDatabase(nullptr, TRUE));
    EXPECT_EQ(Column(2), "Bela,Anna,Cili,Dani");
    EXPECT_EQ(merge.GetRecordCount(), 4);

    // The grid's own sort is the grid's to show, as before.
    Grid().GetGrid()->SetCol(2);
    Grid().SortAscending();
    EXPECT_EQ(Column(2), "Anna,Bela,Cili,Dani");
    EXPECT_EQ(merge.GetSource()->m_sortDir[0], -1);

    window->DestroyWindow();
    window = nullptr;
    merge.SetDBDoc(nullptr);
    shown.reset();
    // The document that went closed the connection the binding no longer merges from.
    EXPECT_FALSE(merge.RecordSource().GetDBCtl()->m_bConnected);
}

TEST_F(RefreshTest, TheLabelListReopensOnlyForABindingOfTheLabelList)
{
    struct Case {
        int kind;
        bool reopened;
    };
    const Case cases[] = {{1, true}, {2, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(doc.OpenDatabaseFile(U(Path("list" + std::to_string(c.kind) + ".idx")), TRUE));
        ASSERT_TRUE(doc.OpenMergeTable(TRUE));
        ASSERT_NO_FATAL_FAILURE(ShowInWindow());
        doc.m_sortKey[0] = u"Cím";
        doc.m_sortDir[0] = 1;
        merge.m_sourceKind = c.kind;
        merge.RefreshDatabaseView();
        EXPECT_TRUE(doc.m_sortKey[0].IsEmpty());
        EXPECT_EQ(bool(doc.IsTableOpen()), c.reopened);
        CDBGrid* g = Grid().GetGrid();
        ASSERT_NE(g, nullptr);
        // The list's ten fields after the two leading columns, its working columns hidden.
        EXPECT_EQ(g->GetCols(), c.reopened ? 14 : 1);
        if (c.reopened) {
            EXPECT_TRUE(g->GetColHidden(13));
        }
        window->DestroyWindow();
        window = nullptr;
        doc.GetDBCtl()->CloseConnection();
    }
}

TEST_F(RefreshTest, WithoutADocumentOrAWindowNothingIsRefreshed)
{
    // No document: nothing to do, nothing asked.
    merge.RefreshDatabaseView();
    // A window that shows no pane: the document's grid still reloads.
    const std::string folder = Path("texts");
    vx::CreateFolderTree(std::string_view(folder));
    vx::test::WriteAll(folder + "/a.csv", "X\n1\n2\n");
    ASSERT_TRUE(doc.OpenTextFile(U(folder + "/a.csv"), TRUE));
    ASSERT_TRUE(doc.OpenCurrentTable());
    ASSERT_NO_FATAL_FAILURE(ShowInWindow());
    CDBMainWnd* pane = window->pane;
    window->pane = nullptr;
    CDBViewEx* grid = pane->GetGridView();
    grid->ApplyFilter(u"[X] = 2");
    ASSERT_EQ(grid->GetGrid()->GetRows(), 2);
    merge.RefreshDatabaseView();
    EXPECT_EQ(grid->GetGrid()->GetRows(), 3);
    window->pane = pane;
}

} // namespace
} // namespace dbwtest
