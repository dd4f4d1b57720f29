/*
 * Exercises how separate editor processes talk over local sockets and how the editor starts its
 * companion programs. The fixture moves the runtime folder into a temporary one and starts a
 * request server inside the test process; the sending functions then connect to it as a second
 * program would. A sender's answer only says that the request was taken: the callback that fills
 * opened or notices runs when the test pumps the Qt queue, so a test pumps before it looks at
 * those lists. The last test replaces the companion programs with scripts that write down how they
 * were called.
 */
#include "vx/frame/interprog.h"

#include "otherprogram.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/server.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vx::ipc;

// Runs the UI thread's queue until the condition holds (or a few seconds pass).
bool PumpUntil(const std::function<bool()>& done)
{
    // Up to 500 rounds with 5 ms of sleep give at least 2.5 seconds. The condition is checked
    // after the events have run, so work already queued counts in the first round.
    for (int i = 0; i < 500; ++i) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Runs the queue for the full time without a condition. It serves to show that something does not
// arrive, which PumpUntil cannot do.
void PumpFor(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class InterProg : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Must come before a server starts or a request is sent, so that the sockets lie in the
        // test's folder and an editor the user has running is not reached.
        SetRuntimeFolderForTests(dir.path());
    }
    void TearDown() override
    {
        // Stopped here and not left to the destructor: opened and notices are declared after
        // editor and so are destroyed before it, while its callbacks write to them.
        editor.Stop();
        SetRuntimeFolderForTests({});
    }
    // Servers started here share the fixture's two lists, so a request that reached a second
    // server would show up in the same counts.
    bool StartEditor(CVxRequestServer& s)
    {
        CVxRequestServer::Callbacks cb;
        cb.openFile = [this](const CString& p) { opened.push_back(p); };
        cb.labelListChanged = [this](WPARAM w, LPARAM l) { notices.push_back({w, l}); };
        return s.Start(cb);
    }

    vx::test::TempDir dir;
    CVxRequestServer editor;
    std::vector<CString> opened;
    std::vector<std::pair<WPARAM, LPARAM>> notices;
};

TEST_F(InterProg, ASecondStartHandsItsFileToTheRunningEditor)
{
    // With no editor running the answer is false, which tells a starting program that nobody took
    // its file.
    EXPECT_FALSE(VxSendFileToRunningEditor(u"/labels/a.lbx"));
    ASSERT_TRUE(StartEditor(editor));
    EXPECT_TRUE(editor.HoldsRole());
    // Longer than an atom could hold, and relative: it arrives whole and absolute.
    const CString longPath = CString(u"/labels/") + CString(u'x', 300) + u".lbx";
    // The path has 312 characters, 8 + 300 + 4, while an atom holds at most 255.
    EXPECT_TRUE(VxSendFileToRunningEditor(longPath));
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The relative name is completed with the sender's current folder, since the receiver may run
    // in another one.
    EXPECT_TRUE(VxSendFileToRunningEditor(u"b.lbx"));
    ASSERT_TRUE(PumpUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[0], longPath);
    EXPECT_EQ(opened[1], CString(vx::FromUtf8(std::string(cwd) + "/b.lbx").c_str()));
    EXPECT_FALSE(VxSendFileToRunningEditor(u""));

    // A second editor finds the first and leaves it the role.
    CVxRequestServer second;
    // Start succeeds although the role is taken; only HoldsRole tells the two servers apart.
    // Stopping the second must leave the first reachable, as the next send shows.
    ASSERT_TRUE(StartEditor(second));
    EXPECT_FALSE(second.HoldsRole());
    second.Stop();
    EXPECT_TRUE(VxSendFileToRunningEditor(u"/c.lbx"));
    ASSERT_TRUE(PumpUntil([&] { return opened.size() == 3; }));

    // A request taken just before the editor stops is not run after it.
    EXPECT_TRUE(VxSendFileToRunningEditor(u"/late.lbx"));
    editor.Stop();
    // Gives the queued request time to run if it had survived Stop; the count must stay at 3.
    PumpFor(50);
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(InterProg, BadPathsAreRefusedAndTheEditorGoesOn)
{
    ASSERT_TRUE(StartEditor(editor));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
    };
    // The length is given because the string would otherwise end at the NUL: 6 characters, the NUL
    // and 11 more make 18.
    const CString withNul(std::u16string(u"/a.lbx\0/etc/passwd", 18));
    const Case cases[] = {
        {"NUL inside", PayloadWriter().Str(withNul).Take()},
        {"relative", PayloadWriter().Str(u"a.lbx").Take()},
        {"empty", PayloadWriter().Str(u"").Take()},
        {"no string", {1, 2}},
        {"trailing bytes", PayloadWriter().Str(u"/a.lbx").U32(0).Take()},
    };
    for (const Case& c : cases) {
        // A fresh connection per case, so one refused request cannot influence the next. A bad
        // payload is still answered, with a status, and not met with silence.
        Connection conn = Connection::ConnectRole(VX_DESIGNER_ROLE);
        auto reply = conn.Call(VX_REQ_OPEN_FILE, c.payload, 3000);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, kStatusBadRequest) << c.what;
    }
    // An oversized frame drops only its own connection.
    Connection conn = Connection::ConnectRole(VX_DESIGNER_ROLE);
    // Builds the frame header by hand, since its announced length is one above the limit. No
    // payload follows, so the server has to decide from the header alone.
    PayloadWriter header;
    header.Data() = {'V', 'X', 'R', 'Q'};
    header.U32(VX_REQ_OPEN_FILE).U32(0).U32(kMaxPayload + 1);
    ASSERT_TRUE(conn.SendRaw(header.Data().data(), header.Data().size()));
    Reply reply;
    EXPECT_FALSE(conn.ReceiveReply(reply, 3000));

    EXPECT_TRUE(VxSendFileToRunningEditor(u"/ok.lbx"));
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    // The whole list is compared, which also shows that none of the refused paths was opened.
    EXPECT_EQ(opened, std::vector<CString>{CString(u"/ok.lbx")});
}

TEST_F(InterProg, StaleSocketOfACrashedEditorIsCleanedUp)
{
    const std::string path = RoleSocketPath(VX_DESIGNER_ROLE);
    // Binding creates the socket file, and closing the descriptor does not remove it. That leaves
    // what a crashed editor leaves: a file with nobody listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    EXPECT_FALSE(VxSendFileToRunningEditor(u"/a.lbx"));
    // The failed attempt to send has already removed the dead file, before a new editor starts.
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    ASSERT_TRUE(StartEditor(editor));
    EXPECT_TRUE(editor.HoldsRole());
    EXPECT_TRUE(VxSendFileToRunningEditor(u"/a.lbx"));
}

TEST_F(InterProg, LabelListNoticeReachesEveryOtherEditor)
{
    ASSERT_TRUE(StartEditor(editor));
    // A second editor of this program is no other editor; two of other programs are.
    CVxRequestServer same;
    ASSERT_TRUE(StartEditor(same));
    OtherProcessServer other1, other2;
    ASSERT_TRUE(other1.Start(VX_DESIGNER_ROLE, VX_REQ_LABEL_LIST_CHANGED));
    ASSERT_TRUE(other2.Start(VX_DESIGNER_ROLE, VX_REQ_LABEL_LIST_CHANGED));
    // Four servers are running, but the two in this process are not counted, so the answer is 2.
    EXPECT_EQ(VxNotifyOtherEditors(WPARAM(0x1234), LPARAM(-2)), 2);
    // The notice carries both values as 64-bit numbers; -2 travels as 2 to the power of 64 minus 2
    // and must keep its bits.
    const auto expected = PayloadWriter().U64(0x1234).U64(std::uint64_t(-2)).Take();
    EXPECT_EQ(other1.Received(), expected);
    EXPECT_EQ(other2.Received(), expected);
    PumpFor(100);
    EXPECT_TRUE(notices.empty());
    other1.Stop();
    other2.Stop();
    EXPECT_EQ(VxNotifyOtherEditors(1, 1), 0);
    // Leaves editor as the only running instance, so the first entry taken from RunningInstances
    // below is certain to be this one.
    same.Stop();

    // And this editor is reached when another program sends the notice.
    Connection conn = Connection::ConnectPath(RunningInstances(VX_DESIGNER_ROLE).at(0));
    auto reply = conn.Call(VX_REQ_LABEL_LIST_CHANGED, PayloadWriter().U64(5).U64(6).Take(), 3000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, kStatusOk);
    ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices, (std::vector<std::pair<WPARAM, LPARAM>>{{5, 6}}));
}

TEST_F(InterProg, ProgramsStartFromTheEditorsFolder)
{
    const std::string bin = dir / "bin";
    const std::string out = dir / "out";
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((bin + "/Addins").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    const std::string work = dir / "work";
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((work + "/Addins").c_str(), 0700), 0);
    for (const std::string name : {"VxArchive", "vxgather", "Addins/OfficeLinker"}) {
        // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is kept;
        // "Addins/OfficeLinker" becomes "OfficeLinker".
        const std::string base = name.substr(name.rfind('/') + 1);
        // The script writes the argument count, the first argument and its working folder to a
        // temporary file and then renames it, so the waiting test cannot read a half-written line.
        vx::test::WriteAll(bin + "/" + name,
                           "#!/bin/sh\necho \"$#|$1|$(pwd)\" > '" + out + "/" + base + ".tmp'\nmv '" + out + "/" +
                               base + ".tmp' '" + out + "/" + base + "'\n");
        ::chmod((bin + "/" + name).c_str(), 0700);
    }
    vx::SetProgramPathForTests(bin + "/VxDesigner");
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // The current folder belongs to the whole process, so it is changed just for the three starts
    // and put back before the results are checked.
    ASSERT_EQ(::chdir(work.c_str()), 0);
    VxStartLibraryProgram();
    VxStartCollector();
    VxStartOfficeLinker();
    ASSERT_EQ(::chdir(old), 0);
    // The programs run on their own after the start calls return, so their output is polled, 300
    // times 10 ms or about 3 seconds. An empty result means the program did not report in that
    // time.
    auto wait = [&](const std::string& name) {
        std::string got;
        for (int i = 0; i < 300 && got.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            got = vx::test::ReadAll(out + "/" + name);
        }
        return got;
    };
    EXPECT_EQ(wait("VxArchive"), "1|/lib|" + work + "\n");
    EXPECT_EQ(wait("vxgather"), "0||" + work + "\n");
    // The add-in setup runs in the "Addins" folder below the current one when there is one, unlike
    // the other two programs, which keep the current folder.
    EXPECT_EQ(wait("OfficeLinker"), "1|/noadd|" + work + "/Addins\n");
    // Started from a folder without "Addins" below it, the add-in setup runs in its own folder.
    ASSERT_EQ(::unlink((out + "/OfficeLinker").c_str()), 0);
    ASSERT_EQ(::chdir(out.c_str()), 0);
    VxStartOfficeLinker();
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(wait("OfficeLinker"), "1|/noadd|" + bin + "/Addins\n");
    // A missing program is no error to report.
    vx::SetProgramPathForTests(dir / "nothing/VxDesigner");
    // Nothing is asserted here: the calls only have to return normally when the programs do not
    // exist.
    VxStartLibraryProgram();
    VxStartCollector();
    VxStartOfficeLinker();
    vx::SetProgramPathForTests("");
}

} // namespace
