// A label window with a SQLite database: database changes while the Snap window stands in for
// the editor, and the undo of a database edit from the window itself.
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/base/profile.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbctl.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cmdui.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Wide;

class ChildFrameDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        db = dir.path() + "/people.mdb";
        vx::test::Sql(db, "CREATE TABLE People (Name TEXT, City TEXT);"
                          "INSERT INTO People VALUES ('Anna', 'Pécs');"
                          "INSERT INTO People VALUES ('Béla', 'Győr');"
                          "INSERT INTO People VALUES ('Cili', 'Eger');");
        // The file opens for editing in place.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (auto* mode = dynamic_cast<CDBModeDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
                mode->CheckRadioButton(IDC_DB_MODE_READONLY, IDC_DB_MODE_ORIGINAL, IDC_DB_MODE_ORIGINAL);
                mode->SendMessage(WM_COMMAND, MAKELONG(IDC_DB_MODE_ORIGINAL, BN_CLICKED));
                mode->SendMessage(WM_COMMAND, IDOK);
            }
        });
        timer.start(10);
        ASSERT_TRUE(child->OpenDatabase(Wide(db), 0));
        timer.stop();
        ASSERT_NE(child->GetDBPane(), nullptr);
    }
    void TearDown() override
    {
        if (frame && frame->GetMode() == VX_MODE_SNAP)
            frame->ReturnFromSnap();
        frametest::CloseEditorWindows(app, frame);
    }
    std::string Counter()
    {
        CString s;
        child->GetDBPane()->GetToolBar().GetDlgItem(int(IDC_DB_PANE_COUNTER))->GetWindowText(s);
        return vx::ToUtf8(s.View());
    }
    LRESULT Changed()
    {
        return child->SendMessage(VXM_DB_CHANGED, 0, reinterpret_cast<LPARAM>(static_cast<CDocument*>(child->GetDBDocument())));
    }
    std::string City()
    {
        vx::data::Variant v;
        if (!child->GetDBDocument()->GetDBCtl()->GetFieldValueByName(u"City", v, FALSE))
            return "<none>";
        return vx::ToUtf8(v.AsString());
    }
    BOOL UndoEnabled()
    {
        CStateCmdUI ui;
        ui.m_nID = ID_DB_EDIT_UNDO;
        child->OnCmdMsg(ID_DB_EDIT_UNDO, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnableChanged && ui.m_bEnabled;
    }

    vx::test::TempDir dir;
    std::string db;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
};

TEST_F(ChildFrameDatabase, InSnapModeADatabaseChangeRefreshesNothing)
{
    CDBCtl* ctl = child->GetDBDocument()->GetDBCtl();
    ASSERT_EQ(Changed(), 1);
    EXPECT_EQ(Counter(), "1/3");
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 1);
    frame->EnterSnapMode(0);
    ASSERT_EQ(frame->GetMode(), VX_MODE_SNAP);
    ASSERT_TRUE(ctl->MoveTo(2));
    EXPECT_EQ(Changed(), 0);
    EXPECT_EQ(Counter(), "1/3");
    frame->ReturnFromSnap();
    EXPECT_EQ(Changed(), 1);
    EXPECT_EQ(Counter(), "2/3");
}

TEST_F(ChildFrameDatabase, UndoPutsBackTheEditWhileTheFormIsActive)
{
    CDBMainWnd* pane = child->GetDBPane();
    pane->ShowFormView();
    ASSERT_NE(pane->GetFormView(), nullptr);
    child->SetActiveView(pane->GetFormView());
    CDBDocEx* doc = child->GetDBDocument();
    CDBCtl* ctl = doc->GetDBCtl();
    EXPECT_FALSE(UndoEnabled());
    ASSERT_TRUE(ctl->MoveTo(2));
    doc->RememberFieldEdit(u"City");
    ASSERT_TRUE(ctl->SetFieldValueByName(u"City", vx::data::Variant(std::u16string(u"Tata"))));
    ASSERT_TRUE(ctl->MoveTo(3));
    EXPECT_TRUE(UndoEnabled());
    child->SendMessage(WM_COMMAND, ID_DB_EDIT_UNDO, 0);
    EXPECT_EQ(vx::test::SqlText(db, "SELECT City FROM People WHERE Name = 'Béla'"), "Győr");
    EXPECT_EQ(ctl->GetAbsolutePosition(), 2);
    EXPECT_EQ(City(), "Győr");
    EXPECT_FALSE(UndoEnabled());
}

} // namespace
