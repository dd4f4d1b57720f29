// The database pane's bar in a label window bound to a SQLite table: its buttons are icon
// buttons over the pictures of bitmap 8003, the record arrows swap their pictures right to
// left, and the pressed states of the view switch and the filter show on the buttons.
#include "dbinplace.h"
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/imagelist.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Wide;

class DBPaneBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        const std::string db = dir.path() + "/people.mdb";
        vx::test::Sql(db, "CREATE TABLE People (Name TEXT, City TEXT);"
                          "INSERT INTO People VALUES ('Anna', 'Pécs');"
                          "INSERT INTO People VALUES ('Béla', 'Győr');");
        // The file opens for editing in place.
        ASSERT_TRUE(frametest::OpenDatabaseInPlace(child, db));
        pane = child->GetDBPane();
        ASSERT_NE(pane, nullptr);
    }
    void TearDown() override { frametest::CloseEditorWindows(app, frame); }
    CIconButton* Button(UINT id) { return dynamic_cast<CIconButton*>(pane->GetToolBar().GetDlgItem(int(id))); }

    vx::test::TempDir dir;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
    CDBMainWnd* pane = nullptr;
};

constexpr UINT kBarButtons[] = {ID_DB_FIRST_RECORD, ID_DB_PREV_RECORD, ID_DB_NEXT_RECORD, ID_DB_LAST_RECORD,
                                ID_DB_SHOW_GRID,    ID_DB_SHOW_FORM,   ID_DB_SORT_ASCENDING, ID_DB_SORT_DESCENDING,
                                ID_DB_SEARCH,       ID_DB_FILTER_TOGGLE};

TEST_F(DBPaneBar, EveryButtonIsAGlossyIconButtonOverTheBitmapsCells)
{
    auto set = std::static_pointer_cast<CIconButtonSet>(pane->GetToolBar().m_buttons);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->GetImageList(), nullptr);
    EXPECT_EQ(set->GetImageList()->GetImageCount(), 11);
    int cx = 0, cy = 0;
    ASSERT_TRUE(set->GetImageList()->GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    for (UINT id : kBarButtons) {
        SCOPED_TRACE(id);
        CIconButton* b = Button(id);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->m_hasImage);
        EXPECT_EQ(b->m_flags, CIconButton::GlossyOutline);
        EXPECT_EQ(b->GetStyle() & 0xF, BS_OWNERDRAW);
    }
    // The filter and the view switch keep their check and radio behaviour.
    EXPECT_TRUE(Button(ID_DB_FILTER_TOGGLE)->m_toggles);
    EXPECT_TRUE(Button(ID_DB_SHOW_GRID)->IsRadio());
    EXPECT_TRUE(Button(ID_DB_SHOW_FORM)->IsRadio());
    EXPECT_FALSE(Button(ID_DB_SEARCH)->m_toggles);
    // The change-database picture has no button on the bar.
    ASSERT_NE(set->GetButton(10), nullptr);
    EXPECT_EQ(set->GetButton(10)->GetSafeHwnd(), nullptr);
}

TEST_F(DBPaneBar, TheViewSwitchAndTheFilterShowPressed)
{
    CDBToolBar& bar = pane->GetToolBar();
    bar.OnUpdateCmdUI(pane, TRUE);
    EXPECT_EQ(Button(ID_DB_SHOW_GRID)->GetCheckState(), 1);
    EXPECT_EQ(Button(ID_DB_SHOW_FORM)->GetCheckState(), 0);
    EXPECT_EQ(Button(ID_DB_FILTER_TOGGLE)->GetCheckState(), 0);
    EXPECT_TRUE(Button(ID_DB_SEARCH)->IsWindowEnabled());
    // A click on the form button shows the form; the update presses that one alone.
    Button(ID_DB_SHOW_FORM)->Click();
    EXPECT_EQ(pane->GetCurrentView(), 1);
    child->GetDBDocument()->SetFilter(u"([City] = 'Győr')");
    bar.OnUpdateCmdUI(pane, TRUE);
    EXPECT_EQ(Button(ID_DB_SHOW_GRID)->GetCheckState(), 0);
    EXPECT_EQ(Button(ID_DB_SHOW_FORM)->GetCheckState(), 1);
    EXPECT_EQ(Button(ID_DB_FILTER_TOGGLE)->GetCheckState(), 1);
    EXPECT_FALSE(Button(ID_DB_SORT_ASCENDING)->IsWindowEnabled());
    Button(ID_DB_SHOW_GRID)->Click();
    EXPECT_EQ(pane->GetCurrentView(), 0);
    bar.OnUpdateCmdUI(pane, TRUE);
    EXPECT_EQ(Button(ID_DB_SHOW_GRID)->GetCheckState(), 1);
    EXPECT_EQ(Button(ID_DB_SHOW_FORM)->GetCheckState(), 0);
}

TEST_F(DBPaneBar, RightToLeftTheRecordArrowsSwapTheirPicturesOnce)
{
    CDBToolBar& bar = pane->GetToolBar();
    bar.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    ASSERT_TRUE(bar.AttachButtons());
    const UINT arrows[] = {ID_DB_FIRST_RECORD, ID_DB_PREV_RECORD, ID_DB_NEXT_RECORD, ID_DB_LAST_RECORD};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CDBToolBar::ButtonImage(arrows[i]), 3 - i) << arrows[i];
    // The other pictures stay where they were; the buttons were made again over them.
    EXPECT_EQ(CDBToolBar::ButtonImage(ID_DB_SHOW_GRID), 4);
    for (UINT id : kBarButtons)
        EXPECT_TRUE(Button(id) && Button(id)->m_hasImage) << id;
    // Attaching again changes the table no further.
    ASSERT_TRUE(bar.AttachButtons());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CDBToolBar::ButtonImage(arrows[i]), 3 - i) << arrows[i];
}

} // namespace
