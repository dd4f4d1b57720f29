// The label list between running editors: the database window's notice leaves for the other
// editors, the merge binding knows the list's file, and a notice that arrives makes the label
// windows showing the list read it again.
#include "vx/frame/vxapp.h"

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

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

CString Wide(const std::string& s) { return CString(vx::FromUtf8(s).c_str()); }

// Another editor: a server of the editor's role in a process of its own, which hands back the
// payload of the first label-list notice it gets.
class OtherEditor {
public:
    ~OtherEditor()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Start()
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(got_) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            vx::ipc::RequestServer s;
            const int out = got_[1];
            const bool ok = s.Start(vx::ipc::kEditorRole, [out](vx::ipc::Session&, vx::ipc::Request& r) {
                if (r.code == vx::ipc::kReqLabelListChanged)
                    [[maybe_unused]] ssize_t n = ::write(out, r.payload.data(), r.payload.size());
                return vx::ipc::Reply{};
            });
            const char c = ok ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        ::close(got_[1]);
        char c = 0;
        const bool ok = ::read(ready[0], &c, 1) == 1 && c == 1;
        ::close(ready[0]);
        return ok;
    }
    // What arrived (a notice is answered after it was written, so it is all in the pipe).
    std::vector<std::uint8_t> Received()
    {
        std::vector<std::uint8_t> out;
        pollfd p{got_[0], POLLIN, 0};
        std::uint8_t buf[64];
        while (::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::read(got_[0], buf, sizeof buf);
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

private:
    pid_t pid_ = -1;
    int got_[2] = {-1, -1};
};

class LabelListLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
        ASSERT_TRUE(lib);
        vx::SetResourceLibrary(lib);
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
    OtherEditor other;
    ASSERT_TRUE(other.Start());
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
