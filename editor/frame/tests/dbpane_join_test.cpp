// The database pane in the label window: shown under the label while a database is bound,
// gone when it is not; the window's database commands and messages.
#include "vx/ui/cmdui.h"
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class DBJoinTestView : public CVxView {
    DECLARE_DYNCREATE(DBJoinTestView)
};
IMPLEMENT_DYNCREATE(DBJoinTestView, CVxView)

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// The database window's message (vx/dbwindow/dbdoc.h, whose name the frame's services reuse).
constexpr UINT kMsgDBChanged = 0x0C12;

using frametest::Wide;

std::string Narrow(const CString& s)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.GetString()), s.GetLength()).toStdString();
}

class DBPaneJoin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame, RUNTIME_CLASS(DBJoinTestView)));
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        csv = dir.path() + "/names.csv";
        vx::test::WriteAll(csv, "Name,Town\nAnna,Pécs\nBéla,Győr\nCili,Eger\n");
    }
    void TearDown() override
    {
        frametest::CloseEditorWindows(app, frame);
        vx::CurrentTool() = 0;
    }
    std::string Counter()
    {
        CDBMainWnd* pane = child->GetDBPane();
        if (!pane)
            return "no pane";
        CString s;
        pane->GetToolBar().GetDlgItem(int(IDC_DB_PANE_COUNTER))->GetWindowText(s);
        return Narrow(s);
    }
    BOOL Enabled(UINT id)
    {
        CStateCmdUI ui;
        ui.m_nID = id;
        child->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnableChanged && ui.m_bEnabled;
    }

    vx::test::TempDir dir;
    std::string csv;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
};

TEST_F(DBPaneJoin, ThePaneFollowsTheBinding)
{
    CMainSplitWnd& split = child->GetMainSplitter();
    EXPECT_EQ(split.GetRowCount(), 1);
    EXPECT_EQ(child->GetDBPane(), nullptr);
    ASSERT_TRUE(child->OpenDatabase(Wide(csv), 0));
    CDBMainWnd* pane = child->GetDBPane();
    ASSERT_NE(pane, nullptr);
    // Under the label, in the splitter's lower row.
    EXPECT_EQ(split.GetRowCount(), 2);
    EXPECT_EQ(split.GetPane(1, 0), static_cast<CWnd*>(pane));
    EXPECT_TRUE(pane->IsWindowVisible());
    CRect label, db;
    split.GetPane(0, 0)->GetWindowRect(&label);
    pane->GetWindowRect(&db);
    EXPECT_GE(db.top, label.bottom);
    EXPECT_EQ(db.left, label.left);
    EXPECT_GT(db.Height(), 0);
    EXPECT_GT(label.Height(), 0);
    // The label's binding holds the pane's document.
    ASSERT_NE(child->GetDBDocument(), nullptr);
    EXPECT_EQ(pane->GetDocument(), child->GetDBDocument());
    EXPECT_EQ(Counter(), "1/3");
    // The bar's navigation reaches the pane through the window's routing.
    child->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    EXPECT_EQ(Counter(), "2/3");
    // The change notice refreshes the label bound to that document.
    EXPECT_EQ(child->SendMessage(kMsgDBChanged, 0, LPARAM(child->GetLabelDocument()->GetMergeBinding()->GetDBDoc())), 1);
    EXPECT_EQ(child->SendMessage(kMsgDBChanged, 0, LPARAM(frame)), 0);
    EXPECT_EQ(Counter(), "2/3");
    // A CSV is not compacted.
    EXPECT_FALSE(Enabled(ID_DB_COMPACT));
    // Connect again only once the user database is gone; disconnect only while there is one.
    EXPECT_FALSE(Enabled(11901));
    EXPECT_TRUE(Enabled(11902));
    child->SendMessage(WM_COMMAND, 11902, 0);
    EXPECT_EQ(child->GetDBPane(), nullptr);
    EXPECT_EQ(split.GetRowCount(), 1);
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    EXPECT_TRUE(Enabled(11901));
    EXPECT_FALSE(Enabled(11902));
    // Commands of the pane without one do nothing.
    child->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    EXPECT_EQ(Counter(), "no pane");
}

TEST_F(DBPaneJoin, AFileThatIsNoDatabaseLeavesTheLabelUnbound)
{
    const std::string missing = dir.path() + "/gone.csv";
    EXPECT_FALSE(child->OpenDatabase(Wide(missing), 0));
    EXPECT_EQ(child->GetDBPane(), nullptr);
    EXPECT_EQ(child->GetMainSplitter().GetRowCount(), 1);
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    for (const CString& path : vx::dbwindow::ReadRecentDatabases())
        EXPECT_NE(Narrow(path), missing);
}

TEST_F(DBPaneJoin, DroppedAndRecentDatabasesOpenInThePane)
{
    // A dropped file comes as a number for its path.
    child->SendMessage(VXM_DB_OPEN_DROPPED, vx::dbwindow::AddDroppedPath(Wide(csv)), 0);
    ASSERT_NE(child->GetDBPane(), nullptr);
    EXPECT_EQ(Counter(), "1/3");
    auto recent = vx::dbwindow::ReadRecentDatabases();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(Narrow(recent[0]), csv);
    // The first recent entry opens the same file again, from its first record.
    child->SendMessage(WM_COMMAND, ID_DB_LAST_RECORD, 0);
    EXPECT_EQ(Counter(), "3/3");
    EXPECT_TRUE(Enabled(11920));
    EXPECT_FALSE(Enabled(11935));
    child->SendMessage(WM_COMMAND, 11920, 0);
    ASSERT_NE(child->GetDBPane(), nullptr);
    EXPECT_EQ(Counter(), "1/3");
    EXPECT_EQ(child->GetMainSplitter().GetRowCount(), 2);
}

TEST_F(DBPaneJoin, TheLabelListOverAUserDatabaseAsksFirst)
{
    ASSERT_TRUE(child->OpenDatabase(Wide(csv), 0));
    CDBMainWnd* pane = child->GetDBPane();
    vx::ScriptMessageBoxes({IDCANCEL});
    const size_t before = vx::MessageBoxRecord().size();
    child->SendMessage(WM_COMMAND, 11905, 0);
    ASSERT_EQ(vx::MessageBoxRecord().size(), before + 1);
    EXPECT_EQ(Narrow(vx::MessageBoxRecord().back().text), "A parancs végrehajtása esetén names.csv bezárul.\nFolytatja?");
    // Cancel keeps the database and its pane.
    EXPECT_EQ(child->GetDBPane(), pane);
    EXPECT_EQ(Counter(), "1/3");
}

} // namespace
