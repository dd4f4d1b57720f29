// The older version's label list imported while the label list is shown filtered: the filter
// stops first (through the label window's pane where there is one), and the grid shows every
// record of the list afterwards, the imported ones among them.
#include "dbwindow_env.h"

#include "vx/base/file.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/dbwindow/labellist.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbwindowhost.h"
#include "vx/ui/frame.h"

#include <algorithm>

namespace dbwtest {
namespace {

// A label window as the child frame is: the database commands go to its pane.
class LabelWindow : public CFrameWnd, public IVxDatabaseWindow {
public:
    BOOL OpenDatabasePane(CDBMerge*) override { return FALSE; }
    void CloseDatabasePane() override {}
    CView* GetDatabaseView() override { return pane ? pane->GetGridView() : nullptr; }
    void SetGridColumnWidths(const std::vector<int>&) override {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nCode == CN_COMMAND)
            commands.push_back(nID);
        if (pane && pane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    CDBMainWnd* pane = nullptr;
    std::vector<UINT> commands;
};

class OldListImportTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        vx::dbwindow::SetResourceLanguageId(0x040E);
        list_ = vx::dbwindow::GetLabelListPath();
        // Today's list with two titles of its own; the question is put off (Cancel).
        ScriptBoxes({IDCANCEL});
        {
            CDBDocEx made;
            ASSERT_TRUE(made.OpenDatabaseFile(list_, TRUE));
            made.GetDBCtl()->CloseConnection();
        }
        Sql(N(list_), "INSERT INTO LabelList ([Cím], [Szövegtest], [Temporary]) VALUES ('Mine', 'A', 0);"
                      "INSERT INTO LabelList ([Cím], [Szövegtest], [Temporary]) VALUES ('Yours', 'B', 0);");
        // The older version's list beside it: the ten fields and [INDEX], one title.
        const std::string folder = dir_ / "data/vellix/Vellix Editor/4.1";
        vx::CreateFolderTree(std::string_view(folder));
        Sql(folder + "/VxLabel.idx",
            "CREATE TABLE LabelList ([Dátum] DATETIME, [Cím] TEXT, [Szövegtest] TEXT, [Kód] TEXT, [Memo1] TEXT, "
            "[Memo2] TEXT, [Memo3] TEXT, [Memo4] TEXT, [Memo5] TEXT, [Memo6] TEXT, [INDEX] INTEGER PRIMARY KEY);"
            "INSERT INTO LabelList ([Dátum], [Cím], [Szövegtest]) VALUES ('2020-01-02 00:00:00', 'Old', 'Body');");
        // The list shown filtered to one title, as the filter dialog leaves it.
        ASSERT_TRUE(doc.OpenDatabaseFile(list_, TRUE));
        doc.SetFilter(u"[Cím] = 'Mine'");
        doc.m_filterConditions[0] = DBFilterCondition{1, 0, u"Mine"};
        ASSERT_TRUE(doc.OpenMergeTable(TRUE));
        ASSERT_EQ(doc.GetRecordCount(), 1);
    }
    void TearDown() override
    {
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
    // The titles the grid shows, in alphabetical order.
    std::string GridTitles()
    {
        CDBGrid* g = window->pane->GetGridView()->GetGrid();
        std::vector<std::string> titles;
        for (long r = 1; g && r < g->GetRows(); ++r)
            titles.push_back(N(g->GetTextMatrix(r, 3)));
        std::sort(titles.begin(), titles.end());
        std::string out;
        for (const std::string& t : titles)
            out += (out.empty() ? "" : ",") + t;
        return out;
    }
    // The titles of the document's open table, in alphabetical order.
    std::string TableTitles()
    {
        CDBCtl* ctl = doc.GetDBCtl();
        std::vector<std::string> titles;
        for (ctl->MoveFirst(); !ctl->IsEOF(); ctl->MoveNext()) {
            vx::data::Variant v;
            ctl->GetFieldValue(1, v, FALSE);
            titles.push_back(N(ctl->FormatFieldValue(v, 1)));
        }
        std::sort(titles.begin(), titles.end());
        std::string out;
        for (const std::string& t : titles)
            out += (out.empty() ? "" : ",") + t;
        return out;
    }
    void ExpectFilterStopped()
    {
        EXPECT_TRUE(doc.GetFilter().IsEmpty());
        for (const DBFilterCondition& c : doc.m_filterConditions) {
            EXPECT_EQ(c.field, 0);
            EXPECT_TRUE(c.value.IsEmpty());
        }
        EXPECT_TRUE(doc.IsLabelListMode());
        EXPECT_EQ(TableTitles(), "Mine,Old,Yours");
    }

    CString list_;
    CDBMergeEx merge;
    CDBDocEx doc;
    LabelWindow* window = nullptr;
};

TEST_F(OldListImportTest, ThePaneStopsTheFilterAndTheGridShowsEveryRecordAfterTheImport)
{
    ASSERT_NO_FATAL_FAILURE(ShowInWindow());
    ASSERT_EQ(GridTitles(), "Mine");
    ScriptBoxes({IDYES});
    doc.OfferOldLabelListImport();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Importálja a címkelistát a Vellix Editor 4.1. verziójából?"});
    // The stop reached this label window's pane, not some other window.
    EXPECT_EQ(std::count(window->commands.begin(), window->commands.end(), ID_DB_STOP_FILTER), 1);
    ExpectFilterStopped();
    EXPECT_EQ(GridTitles(), "Mine,Old,Yours");
}

TEST_F(OldListImportTest, WithoutAPaneTheDocumentStopsTheFilterItself)
{
    ScriptBoxes({IDYES});
    doc.OfferOldLabelListImport();
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectFilterStopped();
    doc.GetDBCtl()->CloseConnection();
    EXPECT_EQ(SqlText(N(list_), "SELECT COUNT(*) FROM LabelList"), "3");
}

} // namespace
} // namespace dbwtest
