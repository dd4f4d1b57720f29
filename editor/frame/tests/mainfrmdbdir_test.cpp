// The main window's database reading direction (0x493): taken only with a right-to-left
// keyboard, then every label window's database grid and form read that way.
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/base/profile.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/ctl.h"
#include "vx/ui/inputlocale.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class DBDirTestView : public CVxView {
    DECLARE_DYNCREATE(DBDirTestView)
};
IMPLEMENT_DYNCREATE(DBDirTestView, CVxView)

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

class DBReadingDirection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame, RUNTIME_CLASS(DBDirTestView)));
        CDBView::SetRightToLeftMode(FALSE);
        const std::string csv = dir.path() + "/names.csv";
        vx::test::WriteAll(csv, "Name,Town\nAnna,Pécs\nBéla,Győr\n");
        // Two label windows, each with the database in its pane; the second shows the form.
        for (int i = 0; i < 2; ++i) {
            app->OnFileNew();
            CChildFrame* child = frame->GetActiveChildFrame();
            ASSERT_NE(child, nullptr);
            ASSERT_TRUE(child->OpenDatabase(frametest::Wide(csv), 0));
            ASSERT_NE(child->GetDBPane(), nullptr);
            panes.push_back(child->GetDBPane());
        }
        panes[1]->ShowFormView();
        ASSERT_GT(Form().GetRowCount(), 0);
    }
    void TearDown() override
    {
        vx::SetInputLanguageForTests(-1);
        CDBView::SetRightToLeftMode(FALSE);
        frametest::CloseEditorWindows(app, frame);
    }
    CDBFormView& Form() { return *panes[1]->GetFormView(); }
    // The direction each view shows: grids of both windows, then the form's first edit.
    std::string Directions()
    {
        std::string out;
        for (CDBMainWnd* pane : panes)
            out += pane->GetGridView()->GetGrid()->GetRightToLeft() ? "R" : "L";
        out += (Form().GetEdit(0)->GetExStyle() & WS_EX_RTLREADING) ? "R" : "L";
        return out;
    }

    vx::test::TempDir dir;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    std::vector<CDBMainWnd*> panes;
};

TEST_F(DBReadingDirection, OnlyARightToLeftKeyboardTurnsEveryDatabaseView)
{
    struct Case {
        int language;
        WPARAM direction;
        const char* shown;
    };
    const Case cases[] = {
        // English and Hungarian keyboards: the message changes nothing.
        {0x09, 1, "LLL"},
        {0x0E, 1, "LLL"},
        // Hebrew, Arabic and Farsi do.
        {0x0D, 1, "RRR"},
        {0x01, 0, "LLL"},
        {0x29, 1, "RRR"},
        {0x09, 0, "RRR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + std::to_string(c.direction));
        vx::SetInputLanguageForTests(c.language);
        EXPECT_EQ(frame->SendMessage(VXM_DB_READING_DIRECTION, c.direction, 0), 0);
        EXPECT_EQ(Directions(), c.shown);
        EXPECT_EQ(bool(CDBView::GetRightToLeftMode()), c.shown[0] == 'R');
        EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Database", u"RTLMode", 9), c.shown[0] == 'R' ? 1u : 0u);
    }
}

TEST_F(DBReadingDirection, AFormBuiltAgainKeepsTheDirection)
{
    vx::SetInputLanguageForTests(0x0D);
    frame->SendMessage(VXM_DB_READING_DIRECTION, 1, 0);
    ASSERT_EQ(Directions(), "RRR");
    // Back to the grid and to the form again: the form's rows are made anew.
    panes[1]->ShowRecordView();
    panes[1]->ShowFormView();
    EXPECT_EQ(Directions(), "RRR");
    // A grid made afterwards reads the same way.
    app->OnFileNew();
    CChildFrame* child = frame->GetActiveChildFrame();
    ASSERT_TRUE(child->OpenDatabase(frametest::Wide(dir.path() + "/names.csv"), 0));
    ASSERT_NE(child->GetDBPane(), nullptr);
    EXPECT_TRUE(child->GetDBPane()->GetGridView()->GetGrid()->GetRightToLeft());
}

} // namespace
