// The pane's commands as the label window's bar and menus reach them: record moves tell the
// label window of the new record, whichever view the pane shows, and a menu that only asks
// whether a command has a handler runs nothing.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/frame.h"

#include <vector>

namespace dbwtest {
namespace {

// The label window the binding records; it notes each change notice with the record current
// when the notice arrives.
class LabelWindow : public CFrameWnd {
public:
    struct Notice {
        LPARAM document;
        long position;
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == VXM_DB_CHANGED) {
            auto* doc = reinterpret_cast<CDBDoc*>(lParam);
            notices.push_back({lParam, doc ? long(doc->GetAbsolutePosition()) : -1});
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<Notice> notices;
};

class PaneMoveTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.Connect(U(People()), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = u"People";
        ASSERT_TRUE(doc.OpenCurrentTable());
        merge.SetDBDoc(&doc);
        doc.SetMergeBinding(&merge);
        window = new LabelWindow;
        ASSERT_TRUE(window->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 500), nullptr, 0));
        pane = new CDBMainWnd;
        ASSERT_TRUE(pane->CreatePane(window, CRect(0, 0, 800, 400), &doc));
        merge.m_frame = window;
    }
    void TearDown() override
    {
        if (window && window->GetSafeHwnd())
            window->DestroyWindow();
        window = nullptr;
        vx::PumpMessages();
        doc.SetMergeBinding(nullptr);
        merge.SetDBDoc(nullptr);
        DBWindowTest::TearDown();
    }

    CDBMergeEx merge;
    CDBDocEx doc;
    LabelWindow* window = nullptr;
    CDBMainWnd* pane = nullptr;
};

TEST_F(PaneMoveTest, EveryMoveOfTheBarTellsTheLabelWindowOfTheNewRecord)
{
    struct Case {
        long from;
        UINT command;
        long to;
    };
    const Case cases[] = {
        {1, ID_DB_NEXT_RECORD, 2},
        {3, ID_DB_PREV_RECORD, 2},
        {3, ID_DB_FIRST_RECORD, 1},
        {1, ID_DB_LAST_RECORD, 3},
    };
    for (int view : {0, 1}) {
        if (view == 1)
            pane->ShowFormView();
        else
            pane->ShowRecordView();
        ASSERT_EQ(pane->GetCurrentView(), view);
        for (const Case& c : cases) {
            SCOPED_TRACE("view " + std::to_string(view) + " command " + std::to_string(c.command));
            ASSERT_TRUE(doc.GetDBCtl()->MoveTo(c.from));
            pane->RefreshFromDocument();
            vx::PumpMessages();
            window->notices.clear();
            ASSERT_TRUE(pane->OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr));
            vx::PumpMessages();
            EXPECT_EQ(doc.GetAbsolutePosition(), c.to);
            ASSERT_FALSE(window->notices.empty());
            EXPECT_EQ(window->notices.back().document, reinterpret_cast<LPARAM>(&doc));
            EXPECT_EQ(window->notices.back().position, c.to);
            if (view == 0)
                EXPECT_EQ(pane->GetGridView()->GetGrid()->GetRow(), c.to);
        }
    }
}

TEST_F(PaneMoveTest, AMenuAskingForAHandlerRunsNoCommand)
{
    CDBGrid* g = pane->GetGridView()->GetGrid();
    ASSERT_NE(g, nullptr);
    g->SetCol(2);
    // Nothing enables these in the menu, so the menu asks whether they have a handler.
    for (UINT id : {UINT(ID_DB_SORT_ASCENDING), UINT(ID_DB_SORT_DESCENDING)}) {
        for (int view : {0, 1}) {
            SCOPED_TRACE(std::to_string(id) + " view " + std::to_string(view));
            if (view == 1)
                pane->ShowFormView();
            else
                pane->ShowRecordView();
            CCmdUI ui;
            ui.m_nID = id;
            ui.DoUpdate(pane, TRUE);
            EXPECT_TRUE(doc.m_sortKey[0].IsEmpty());
            EXPECT_EQ(doc.m_sortDir[0], 0);
        }
    }
    // The same question put to the grid view itself.
    CCmdUI ui;
    ui.m_nID = ID_DB_SORT_ASCENDING;
    ui.DoUpdate(pane->GetGridView(), TRUE);
    EXPECT_TRUE(doc.m_sortKey[0].IsEmpty());
}

} // namespace
} // namespace dbwtest
