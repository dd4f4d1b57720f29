// The pane's record buttons while the label walks records held in its binding: they follow the
// binding's cursor, not the table the pane shows.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/frame.h"

#include <string>

namespace dbwtest {
namespace {

class PaneAddinMoves : public DBWindowTest {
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
        window = new CFrameWnd;
        ASSERT_TRUE(window->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 500), nullptr, 0));
        pane = new CDBMainWnd;
        ASSERT_TRUE(pane->CreatePane(window, CRect(0, 0, 800, 400), &doc));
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
    // The pane's own answer to the button's update.
    bool Enabled(UINT id)
    {
        CStateCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(pane->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return ui.m_bEnableChanged && ui.m_bEnabled;
    }
    std::string Buttons()
    {
        std::string out;
        for (UINT id : {ID_DB_FIRST_RECORD, ID_DB_PREV_RECORD, ID_DB_NEXT_RECORD, ID_DB_LAST_RECORD})
            out += Enabled(id) ? "1" : "0";
        return out;
    }

    CDBMergeEx merge;
    CDBDocEx doc;
    CFrameWnd* window = nullptr;
    CDBMainWnd* pane = nullptr;
};

TEST_F(PaneAddinMoves, TheButtonsFollowTheHandedOverRecords)
{
    CStringArray memos;
    for (const char16_t* title : {u"One", u"Two"})
        ASSERT_TRUE(merge.AddAddinRecord(0.0, title, u"", u"", memos));
    // The table stands on its first of three rows throughout.
    ASSERT_TRUE(doc.GetDBCtl()->MoveTo(1));
    EXPECT_EQ(Buttons(), "0011");
    merge.SetSourceKind(2);
    struct Case {
        bool last;
        const char* buttons;
    };
    for (const Case& c : {Case{true, "1100"}, Case{false, "0011"}}) {
        SCOPED_TRACE(c.last ? "on the last record" : "on the first record");
        ASSERT_TRUE(c.last ? merge.m_records.MoveLast() : merge.m_records.MoveFirst());
        EXPECT_EQ(Buttons(), c.buttons);
    }
    // Without records nothing can be walked, whatever the table holds.
    ASSERT_TRUE(merge.ClearAddinRecords());
    EXPECT_EQ(Buttons(), "0000");
}

} // namespace
} // namespace dbwtest
