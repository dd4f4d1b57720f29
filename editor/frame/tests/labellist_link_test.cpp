// The label list between running editors: the database window's notice leaves for the other
// editors, the merge binding knows the list's file, and a notice that arrives makes the label
// windows showing the list read it again.
#include "vx/frame/vxapp.h"

#include "editorwindows.h"
#include "otherprogram.h"

#include "vx/base/codepage.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/labellist.h"
#include "vx/document/doctemplate.h"
#include "vx/document/vedoc.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/server.h"
#include "vx/ipc/wire.h"
#include "vx/merge/dbmerge.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

CString Wide(const std::string& s) { return CString(vx::FromUtf8(s).c_str()); }

class LabelListLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
        vx::ScriptMessageBoxes({});
        vx::ipc::SetRuntimeFolderForTests(dir.path());
        const char* data = std::getenv("XDG_DATA_HOME");
        oldData = data ? std::string(data) : std::string();
        hadData = data != nullptr;
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        vx::dbwindow::SetLabelListBroadcast(nullptr);
        SetLabelListPathSource(nullptr);
    }
    void TearDown() override
    {
        vx::dbwindow::SetLabelListBroadcast(nullptr);
        SetLabelListPathSource(nullptr);
        hadData ? setenv("XDG_DATA_HOME", oldData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        vx::ipc::SetRuntimeFolderForTests({});
        vx::ScriptMessageBoxes({}, false);
    }

    vx::test::TempDir dir;
    std::string oldData;
    bool hadData = false;
};

TEST_F(LabelListLinks, TheNoticeReachesTheOtherEditorsAndTheBindingKnowsTheFile)
{
    // Another editor, which writes down the label-list notices it gets.
    OtherProcessServer other;
    ASSERT_TRUE(other.Start(vx::ipc::kEditorRole, vx::ipc::kReqLabelListChanged));
    // Before start-up the database window's notice goes nowhere and the binding knows no list.
    vx::dbwindow::BroadcastLabelListChanged(1);
    EXPECT_TRUE(other.Received().empty());
    EXPECT_TRUE(GetLabelListFilePath().IsEmpty());

    VxInstallLabelListLinks();
    vx::dbwindow::BroadcastLabelListChanged(5);
    EXPECT_EQ(other.Received(), vx::ipc::PayloadWriter().U64(0).U64(5).Take());
    const CString path = GetLabelListFilePath();
    EXPECT_FALSE(path.IsEmpty());
    EXPECT_EQ(path, vx::dbwindow::GetLabelListPath());
    EXPECT_EQ(path.Left(Wide(dir.path()).GetLength()), Wide(dir.path()));
}

TEST_F(LabelListLinks, ANoticeFromAnotherEditorRereadsTheLabelListWindows)
{
    auto app = std::make_unique<CVxApp>();
    VxInstallLabelWindowDatabaseLinks();
    VxInstallToolBarRecorder();
    ASSERT_TRUE(app->CreateEditorWindows());
    CWnd* frame = app->m_pMainWnd;
    auto* listLabel = vx::DynamicDowncast<CVxDoc>(app->GetDocTemplate()->OpenDocumentFile(nullptr, FALSE));
    auto* userLabel = vx::DynamicDowncast<CVxDoc>(app->GetDocTemplate()->OpenDocumentFile(nullptr, FALSE));
    ASSERT_TRUE(listLabel && userLabel);

    // One label window shows the label list, the other a user database of the same shape.
    const CString list = Wide(dir / "list.idx");
    const CString user = Wide(dir / "user.idx");
    CDBDocEx shown, users, writer;
    ASSERT_TRUE(shown.OpenDatabaseFile(list, TRUE));
    ASSERT_TRUE(shown.OpenMergeTable(TRUE));
    ASSERT_TRUE(users.OpenDatabaseFile(user, TRUE));
    ASSERT_TRUE(users.OpenMergeTable(TRUE));
    users.m_bLabelListMode = FALSE;
    listLabel->GetMergeBinding()->SetDBDoc(&shown);
    userLabel->GetMergeBinding()->SetDBDoc(&users);
    EXPECT_EQ(shown.GetRecordCount(), 0);

    // Another editor adds a record to each file.
    for (const CString& path : {list, user}) {
        ASSERT_TRUE(writer.OpenDatabaseFile(path, TRUE));
        ASSERT_TRUE(writer.OpenMergeTable(TRUE));
        ASSERT_TRUE(writer.GetDBCtl()->AddEmptyRecord());
        writer.GetDBCtl()->CloseConnection();
    }
    EXPECT_EQ(VxRequeryLabelLists(app->GetDocTemplate()), 1);
    EXPECT_EQ(shown.GetRecordCount(), 1);

    listLabel->GetMergeBinding()->SetDBDoc(nullptr);
    userLabel->GetMergeBinding()->SetDBDoc(nullptr);
    shown.GetDBCtl()->CloseConnection();
    users.GetDBCtl()->CloseConnection();
    app->CloseAllDocuments(TRUE);
    if (frame && frame->GetSafeHwnd())
        frame->DestroyWindow();
    app->m_pMainWnd = nullptr;
}

} // namespace
