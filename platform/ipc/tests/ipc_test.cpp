#include "vx/ipc/connection.h"
#include "vx/ipc/lock.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/server.h"
#include "vx/ipc/sharedblock.h"
#include "vx/ipc/spawn.h"

#include "vx/testing/forkedpeer.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vx::ipc;

constexpr std::uint32_t kEcho = 1;
constexpr std::uint32_t kBlock = 2;

// A server of the role in a process of its own, as another program of the user runs it: it
// writes down the payload of every request of one code.
class OtherProcessServer : public vx::test::ForkedPeer {
public:
    bool Start(const char* role, std::uint32_t code)
    {
        return ForkedPeer::Start([role, code](int out, const auto& serve) {
            RequestServer s;
            serve(s.Start(role, [out, code](Session&, Request& r) {
                if (r.code == code)
                    [[maybe_unused]] ssize_t n = ::write(out, r.payload.data(), r.payload.size());
                return Reply{};
            }));
            s.Stop();
        });
    }
};

// Every test works in a folder of its own, as the user's runtime folder.
class Ipc : public ::testing::Test {
protected:
    void SetUp() override { SetRuntimeFolderForTests(dir.path()); }
    void TearDown() override
    {
        server.Stop();
        SetRuntimeFolderForTests({});
    }

    // Echoes kEcho; for kBlock maps the passed block, adds 1 to every byte and answers its size.
    bool StartEcho(RequestServer& s, const std::string& role = "tester")
    {
        return s.Start(role, [this](Session&, Request& r) {
            ++calls;
            Reply reply;
            if (r.code == kEcho) {
                reply.payload = r.payload;
            } else if (r.code == kBlock && r.fds.size() == 1) {
                SharedBlock block;
                if (!block.Attach(r.fds.Release(0), true)) {
                    reply.status = kStatusBadRequest;
                } else {
                    for (std::size_t i = 0; i < block.Size(); ++i)
                        block.Data()[i] = std::uint8_t(block.Data()[i] + 1);
                    reply.payload = PayloadWriter().U32(std::uint32_t(block.Size())).Take();
                }
            } else {
                reply.status = kStatusUnknownRequest;
            }
            return reply;
        });
    }

    // Sends the bytes on a fresh connection and tells whether the server dropped it without
    // answering.
    bool DroppedAfter(const std::vector<std::uint8_t>& bytes, const FdList* fds = nullptr)
    {
        Connection c = Connection::ConnectRole("tester");
        if (!c.IsOpen())
            return false;
        if (fds) {
            // The descriptors go with the first byte, as a sender of a frame would send them.
            msghdr msg{};
            iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
            msg.msg_control = control;
            msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds->size());
            cmsghdr* cm = CMSG_FIRSTHDR(&msg);
            cm->cmsg_level = SOL_SOCKET;
            cm->cmsg_type = SCM_RIGHTS;
            cm->cmsg_len = CMSG_LEN(sizeof(int) * fds->size());
            for (std::size_t i = 0; i < fds->size(); ++i) {
                const int fd = (*fds)[i];
                std::memcpy(CMSG_DATA(cm) + i * sizeof(int), &fd, sizeof(int));
            }
            if (::sendmsg(c.Handle(), &msg, MSG_NOSIGNAL) != ssize_t(bytes.size()))
                return false;
        } else if (!c.SendRaw(bytes.data(), bytes.size())) {
            return false;
        }
        // Dropped: the end of the stream comes at once (within the frame timeout), no answer.
        pollfd p{c.Handle(), POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            return false;
        std::uint8_t byte;
        return ::recv(c.Handle(), &byte, 1, 0) == 0;
    }

    static std::vector<std::uint8_t> Header(const char* magic, std::uint32_t code, std::uint32_t reserved,
                                            std::uint32_t length)
    {
        PayloadWriter w;
        w.Data().insert(w.Data().end(), magic, magic + 4);
        w.U32(code).U32(reserved).U32(length);
        return w.Take();
    }

    bool EchoWorks()
    {
        Connection c = Connection::ConnectRole("tester");
        auto reply = c.Call(kEcho, {7, 8, 9}, 3000);
        return reply && reply->status == kStatusOk && reply->payload == std::vector<std::uint8_t>{7, 8, 9};
    }

    vx::test::TempDir dir;
    RequestServer server;
    std::atomic<int> calls{0};
};

TEST_F(Ipc, NamesNeverLeaveTheFolder)
{
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"VxDesignerProp", true},
        {"role-1_x", true},
        {"", false},
        {"../x", false},
        {"a/b", false},
        {"a.b", false},
        {"a b", false},
        {std::string("a\0b", 3), false},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidName(c.name), c.valid) << c.name;
    EXPECT_EQ(RoleSocketPath("VxDesignerProp"), dir.path() + "/vx-VxDesignerProp.sock");
    EXPECT_TRUE(RoleSocketPath("../x").empty());
    // A role leaves room for the suffixes of its sockets and lock.
    EXPECT_FALSE(RoleSocketPath(std::string(40, 'r')).empty());
    EXPECT_TRUE(RoleSocketPath(std::string(41, 'r')).empty());
}

TEST_F(Ipc, RuntimeFolderMustBePrivate)
{
    SetRuntimeFolderForTests({});
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    const std::string priv = dir / "run";
    ASSERT_EQ(::mkdir(priv.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", (priv + "/").c_str(), 1);
    EXPECT_EQ(RuntimeFolder(), priv);
    // Open to others: the private fallback under /tmp instead.
    ::chmod(priv.c_str(), 0755);
    const std::string fallback = RuntimeFolder();
    EXPECT_EQ(fallback, "/tmp/vx-ipc-" + std::to_string(::geteuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(Ipc, FramesAreByteExact)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    Connection a(sv[0]);
    Connection b(sv[1]);
    ASSERT_TRUE(a.SendRequest(0x48C, PayloadWriter().Str(u"/a").U32(0x01020304).Take()));
    std::uint8_t buf[64];
    ASSERT_EQ(::recv(sv[1], buf, sizeof buf, 0), 16 + 8 + 4);
    const std::uint8_t expected[] = {'V', 'X', 'R', 'Q', 0x8C, 0x04, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0,
                                     2,   0,   0,   0,   '/',  0,    'a', 0, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(buf, expected, sizeof expected), 0);

    Reply reply;
    reply.status = -2;
    reply.payload = {0xAA};
    ASSERT_TRUE(b.SendReply(reply));
    ASSERT_EQ(::recv(sv[0], buf, sizeof buf, 0), 17);
    const std::uint8_t expectedReply[] = {'V', 'X', 'R', 'S', 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 0xAA};
    EXPECT_EQ(std::memcmp(buf, expectedReply, sizeof expectedReply), 0);
}

TEST_F(Ipc, PayloadLengthsAreCheckedBeforeCopying)
{
    // A string of 3 code units needs 6 bytes; bytes of length 5 need 5.
    const std::vector<std::uint8_t> shortString = {3, 0, 0, 0, 'a', 0, 'b', 0};
    const std::vector<std::uint8_t> hugeBytes = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
    CString s;
    std::vector<std::uint8_t> b;
    PayloadReader r1(shortString);
    EXPECT_FALSE(r1.Str(s));
    PayloadReader r2(hugeBytes);
    EXPECT_FALSE(r2.Bytes(b));
    std::uint32_t v = 0;
    EXPECT_FALSE(r2.U32(v)); // stays failed
    EXPECT_FALSE(r2.Ok());

    const auto data = PayloadWriter().Str(u"x\u00e9").Bytes("\0\1", 2).U64(0x1122334455667788ull).I32(-5).Take();
    PayloadReader r(data);
    std::uint64_t u = 0;
    std::int32_t i = 0;
    ASSERT_TRUE(r.Str(s) && r.Bytes(b) && r.U64(u) && r.I32(i));
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(s, CString(u"x\u00e9"));
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(u, 0x1122334455667788ull);
    EXPECT_EQ(i, -5);
}

TEST_F(Ipc, ServerAnswersAndHoldsTheRole)
{
    EXPECT_FALSE(IsRoleRunning("tester"));
    ASSERT_TRUE(StartEcho(server));
    EXPECT_TRUE(server.HoldsRole());
    EXPECT_TRUE(IsRoleRunning("tester"));
    struct stat st {};
    ASSERT_EQ(::stat(RoleSocketPath("tester").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(EchoWorks());
    // One connection carries many requests; an unknown one is answered, not dropped.
    Connection c = Connection::ConnectRole("tester");
    auto unknown = c.Call(99, {}, 3000);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, kStatusUnknownRequest);
    auto again = c.Call(kEcho, {1}, 3000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->payload, std::vector<std::uint8_t>{1});

    server.Stop();
    EXPECT_FALSE(IsRoleRunning("tester"));
    EXPECT_NE(::access(RoleSocketPath("tester").c_str(), F_OK), 0);
    EXPECT_NE(::access(server.InstancePath().c_str(), F_OK), 0);
}

TEST_F(Ipc, SecondServerOfARoleFindsTheFirst)
{
    ASSERT_TRUE(StartEcho(server));
    RequestServer second;
    ASSERT_TRUE(StartEcho(second));
    EXPECT_TRUE(server.HoldsRole());
    EXPECT_FALSE(second.HoldsRole());
    auto all = RunningInstances("tester");
    std::sort(all.begin(), all.end());
    std::vector<std::string> both = {server.InstancePath(), second.InstancePath()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(all, both);
    EXPECT_EQ(RunningInstances("tester", second.InstancePath()), std::vector<std::string>{server.InstancePath()});
    // Of other programs there are none yet; one in a process of its own is one.
    EXPECT_TRUE(OtherInstances("tester").empty());
    OtherProcessServer other;
    ASSERT_TRUE(other.Start("tester", kEcho));
    EXPECT_EQ(OtherInstances("tester").size(), 1u);
    other.Stop();
    EXPECT_TRUE(OtherInstances("tester").empty());
    // Both are reached by their own sockets.
    for (const auto& path : both) {
        Connection c = Connection::ConnectPath(path);
        auto reply = c.Call(kEcho, {5}, 3000);
        ASSERT_TRUE(reply) << path;
    }
    // The first one's going leaves the role free: a third program takes it.
    server.Stop();
    EXPECT_FALSE(IsRoleRunning("tester"));
    RequestServer third;
    ASSERT_TRUE(StartEcho(third));
    EXPECT_TRUE(third.HoldsRole());
    second.Stop();
    // The second one's socket went with it; it never touched the role's.
    EXPECT_TRUE(IsRoleRunning("tester"));
}

TEST_F(Ipc, StaleSocketOfACrashedProgramIsRemoved)
{
    // A socket bound and left without a listener: what a crashed program leaves.
    auto leaveStale = [](const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    };
    const std::string role = RoleSocketPath("tester");
    ASSERT_TRUE(leaveStale(role));
    EXPECT_FALSE(IsRoleRunning("tester"));
    EXPECT_NE(::access(role.c_str(), F_OK), 0);

    // A stale instance socket is dropped from the list; a new server takes over a stale role.
    const std::string instance = dir / "vx-tester.999999-1.sock";
    ASSERT_TRUE(leaveStale(instance));
    ASSERT_TRUE(leaveStale(role));
    ASSERT_TRUE(StartEcho(server));
    EXPECT_TRUE(server.HoldsRole());
    EXPECT_EQ(RunningInstances("tester"), std::vector<std::string>{server.InstancePath()});
    EXPECT_NE(::access(instance.c_str(), F_OK), 0);
    EXPECT_TRUE(EchoWorks());
}

TEST_F(Ipc, MalformedAndOversizedFramesDropTheConnection)
{
    server.SetFrameTimeout(300);
    ASSERT_TRUE(StartEcho(server));
    SharedBlock blocks[kMaxPassedFds + 1];
    FdList tooMany;
    for (auto& b : blocks) {
        ASSERT_TRUE(b.Create("x", 8));
        tooMany.Add(b.DupHandle());
    }
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const FdList* fds;
    };
    const Case cases[] = {
        {"wrong magic", Header("VXRS", kEcho, 0, 0), nullptr},
        {"reserved word set", Header("VXRQ", kEcho, 1, 0), nullptr},
        {"oversized payload", Header("VXRQ", kEcho, 0, kMaxPayload + 1), nullptr},
        {"length beyond the sent bytes", Header("VXRQ", kEcho, 0, 100), nullptr},
        {"half a header", {'V', 'X', 'R'}, nullptr},
        {"too many descriptors", Header("VXRQ", kEcho, 0, 0), &tooMany},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(DroppedAfter(c.bytes, c.fds)) << c.what;
        EXPECT_TRUE(EchoWorks()) << "after " << c.what;
    }
    EXPECT_EQ(calls, int(std::size(cases))); // only the echoes reached the handler
}

// Connections that send nothing are dropped after the frame time-out, and one program holds
// only so many places: a flood of idle connections from one process locks no other one out.
TEST_F(Ipc, IdleConnectionsAreDroppedAndOnePeerCannotTakeEveryPlace)
{
    server.SetFrameTimeout(400);
    ASSERT_TRUE(StartEcho(server));
    std::vector<Connection> idle;
    for (int i = 0; i < 32; ++i)
        idle.push_back(Connection::ConnectRole("tester"));
    // Another program gets its answer while this one's places are taken.
    vx::test::ForkedPeer other;
    ASSERT_TRUE(other.Start([this](int out, const auto& serve) {
        const char ok = EchoWorks() ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(out, &ok, 1);
        serve(true);
    }));
    EXPECT_EQ(other.Received(), std::vector<std::uint8_t>{'y'});
    other.Stop();
    // Every idle one has its end within the time-out, the ones over the cap at once.
    const auto start = std::chrono::steady_clock::now();
    int ended = 0;
    for (Connection& c : idle) {
        pollfd p{c.Handle(), POLLIN, 0};
        std::uint8_t byte;
        ended += c.IsOpen() && ::poll(&p, 1, 3000) == 1 && ::recv(c.Handle(), &byte, 1, 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(ended, 32);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // A session that has begun may wait between its frames.
    Connection session = Connection::ConnectRole("tester");
    ASSERT_TRUE(session.Call(kEcho, {1}, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    auto again = session.Call(kEcho, {2}, 3000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->payload, std::vector<std::uint8_t>{2});
    EXPECT_TRUE(EchoWorks());
}

// Programs that keep their sessions open without calling (four of them with eight each) take
// every place: a new client still gets its answer at once, as the one that waited longest
// makes room.
TEST_F(Ipc, IdleSessionsOfOtherProgramsNeverLockANewClientOut)
{
    ASSERT_TRUE(StartEcho(server));
    std::vector<std::unique_ptr<vx::test::ForkedPeer>> holders;
    for (int i = 0; i < 4; ++i) {
        auto& holder = holders.emplace_back(std::make_unique<vx::test::ForkedPeer>());
        ASSERT_TRUE(holder->Start([](int out, const auto& serve) {
            std::vector<Connection> held;
            for (int k = 0; k < 8; ++k) {
                Connection& c = held.emplace_back(Connection::ConnectRole("tester"));
                const char ok = c.Call(kEcho, {1}, 3000) ? 'y' : 'n';
                [[maybe_unused]] ssize_t n = ::write(out, &ok, 1);
            }
            serve(true);
        }));
        EXPECT_EQ(holder->Received(), std::vector<std::uint8_t>(8, 'y'));
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(EchoWorks());
    EXPECT_TRUE(EchoWorks());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    for (auto& holder : holders)
        holder->Stop();
}

// A received block cannot be shrunk under its reader (the reader would die of SIGBUS): a memory
// file is sealed when it is attached, a plain file is read as a copy, and a plain file cannot
// be attached for writing.
TEST_F(Ipc, ReceivedBlocksCannotShrinkUnderTheReader)
{
    SharedBlock sent;
    ASSERT_TRUE(sent.Create("shrinking", 1 << 16));
    std::memset(sent.Data(), 0x41, sent.Size());
    SharedBlock received;
    ASSERT_TRUE(received.Attach(sent.DupHandle(), true));
    EXPECT_NE(::ftruncate(sent.Handle(), 0), 0) << "the sender could shrink an attached block";
    std::size_t sum = 0;
    for (std::size_t i = 0; i < received.Size(); ++i)
        sum += received.Data()[i];
    EXPECT_EQ(sum, std::size_t(0x41) << 16);

    const std::string path = dir.path() + "/plain.bin";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string bytes(8192, 'z');
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    SharedBlock copy;
    ASSERT_TRUE(copy.Attach(::fcntl(fd, F_DUPFD_CLOEXEC, 0), false));
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Data()), copy.Size()), bytes);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    SharedBlock writable;
    EXPECT_FALSE(writable.Attach(::fcntl(fd, F_DUPFD_CLOEXEC, 0), true));
    ::close(fd);
}

TEST_F(Ipc, PeerOfAnotherUserIsRefused)
{
    EXPECT_TRUE(IsTrustedPeer(1000, 1000));
    EXPECT_FALSE(IsTrustedPeer(1001, 1000));
    EXPECT_FALSE(IsTrustedPeer(0, 1000));
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching users needs root";
    ASSERT_TRUE(StartEcho(server));
    // Open the way as a careless setup would; only the peer check stands then.
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(RoleSocketPath("tester").c_str(), 0666);
    const std::string path = RoleSocketPath("tester");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(3);
        Connection c(fd);
        auto reply = c.Call(kEcho, {1}, 3000);
        ::_exit(reply ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: no user switch, 3: no connect";
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(EchoWorks());
}

TEST_F(Ipc, SharedBlockWrittenByOneSideIsReadByTheOther)
{
    ASSERT_TRUE(StartEcho(server));
    SharedBlock block;
    ASSERT_TRUE(block.Create("handover", 4096));
    ASSERT_TRUE(block.SealSize());
    for (std::size_t i = 0; i < block.Size(); ++i)
        block.Data()[i] = std::uint8_t(i);
    FdList fds;
    fds.Add(block.DupHandle());
    Connection c = Connection::ConnectRole("tester");
    auto reply = c.Call(kBlock, {}, 3000, &fds);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, kStatusOk);
    PayloadReader r(reply->payload);
    std::uint32_t size = 0;
    ASSERT_TRUE(r.U32(size));
    EXPECT_EQ(size, 4096u);
    for (std::size_t i = 0; i < block.Size(); ++i)
        ASSERT_EQ(block.Data()[i], std::uint8_t(i + 1)) << i;

    // Only a memory or plain file is a block, and only up to the size the receiver allows.
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    SharedBlock other;
    EXPECT_FALSE(other.Attach(sv[0]));
    ::close(sv[1]);
    EXPECT_FALSE(other.Attach(block.DupHandle(), false, 4095));
    EXPECT_TRUE(other.Attach(block.DupHandle(), false, 4096));
    EXPECT_EQ(other.Size(), 4096u);
    SharedBlock empty;
    EXPECT_FALSE(empty.Create("none", 0));
}

TEST_F(Ipc, LockFilesAreNamedMutexes)
{
    NamedLock a, b;
    ASSERT_TRUE(a.Open("Quillon_LabelManager"));
    ASSERT_TRUE(b.Open("Quillon_LabelManager"));
    EXPECT_TRUE(a.TryLock());
    EXPECT_FALSE(b.TryLock());
    a.Unlock();
    EXPECT_TRUE(b.TryLock());
    EXPECT_TRUE(b.IsHeld());
    // A holder that goes away gives the lock up.
    b.Close();
    EXPECT_TRUE(a.TryLock());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "vx-Quillon_LabelManager.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    NamedLock bad;
    EXPECT_FALSE(bad.Open("../escape"));
}

TEST_F(Ipc, ProgramsStartFromTheirFolderWithoutAShell)
{
    const std::string bin = dir / "bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    const std::string out = dir / "out.txt";
    vx::test::WriteAll(bin + "/VxArchive", "#!/bin/sh\necho \"$0|$1|$2|$(pwd)\" > '" + out + "'\n");
    ::chmod((bin + "/VxArchive").c_str(), 0700);
    const std::string work = dir / "work";
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    // An argument a shell would expand stays as it is.
    const pid_t pid = StartProgram(bin, "VxArchive", {"/lib", "$HOME *"}, work);
    ASSERT_GT(pid, 0);
    std::string got;
    for (int i = 0; i < 300 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        got = vx::test::ReadAll(out);
    }
    EXPECT_EQ(got, bin + "/VxArchive|/lib|$HOME *|" + work + "\n");

    EXPECT_EQ(StartProgram(bin, "../bin/VxArchive", {}), -1);
    EXPECT_EQ(StartDetached(bin + "/missing", {}), -1);
    EXPECT_EQ(StartProgram(bin, "missing", {}), -1);
    EXPECT_EQ(StartProgram(bin, "VxArchive", {}, dir / "no-such-folder"), -1);
}

// A started program holds none of its starter's descriptors: a caller that reads the starter's
// output to its end (x=$(vxaddin-send ...)) sees the end when the starter ends, though the
// started program runs on, and that program's standard descriptors are /dev/null.
TEST_F(Ipc, AStartedProgramKeepsNoneOfItsStartersPipes)
{
    const std::string bin = dir / "bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    const std::string report = dir / "report.txt";
    vx::test::WriteAll(bin + "/VxDesigner", "#!/bin/sh\necho $$ > '" + report + ".new'\nmv '" + report + ".new' '" +
                                                report + "'\nexec sleep 30\n");
    ::chmod((bin + "/VxDesigner").c_str(), 0700);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The starter: its output and error are the pipe, and it holds one more copy of its own.
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::_exit(StartProgram(bin, "VxDesigner", {}) > 0 ? 0 : 1);
    }
    ::close(out[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pollfd p{out[0], POLLIN, 0};
    char byte;
    EXPECT_TRUE(::poll(&p, 1, 3000) == 1 && ::read(out[0], &byte, 1) == 0) << "the started program holds the pipe";
    ::close(out[0]);
    std::string got;
    for (int i = 0; i < 300 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        got = vx::test::ReadAll(report);
    }
    const pid_t started = pid_t(std::atoi(got.c_str()));
    ASSERT_GT(started, 0) << got;
    // Its descriptors once it runs the program it became.
    const std::string proc = "/proc/" + std::to_string(started);
    for (int i = 0; i < 300 && vx::test::ReadAll(proc + "/comm") != "sleep\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> fds;
    for (const auto& e : std::filesystem::directory_iterator(proc + "/fd"))
        fds.push_back(e.path().filename().string() + " " + std::filesystem::read_symlink(e.path()).string());
    std::sort(fds.begin(), fds.end());
    ::kill(started, SIGTERM);
    EXPECT_EQ(fds, (std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null"}));
}

TEST_F(Ipc, HandlersActOnTheUiThreadAndStopNeverWaitsForIt)
{
    // The test's thread plays the UI thread: posted tasks wait in a queue until it runs them.
    std::mutex m;
    std::vector<std::function<void()>> queue;
    Poster post = [&](std::function<void()> t) {
        std::lock_guard<std::mutex> lock(m);
        queue.push_back(std::move(t));
    };
    auto runQueue = [&] {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m);
            tasks.swap(queue);
        }
        for (auto& t : tasks)
            t();
        return tasks.size();
    };
    const std::thread::id ui = std::this_thread::get_id();
    std::atomic<int> ranOnUi{0};
    std::atomic<bool> answered{false};
    ASSERT_TRUE(server.Start("tester", [&](Session&, Request&) {
        Reply reply;
        int local = 0;
        if (!RunPosted(post, server, [&] {
                local = std::this_thread::get_id() == ui ? 1 : 0;
                ranOnUi += local;
            }))
            reply.status = kStatusFailed;
        reply.payload = PayloadWriter().U32(std::uint32_t(local)).Take();
        return reply;
    }));
    std::optional<Reply> first;
    std::thread client([&] {
        Connection c = Connection::ConnectRole("tester");
        first = c.Call(kEcho, {}, 5000);
        answered = true;
    });
    for (int i = 0; i < 500 && !answered; ++i) {
        runQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    client.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, kStatusOk);
    EXPECT_EQ(first->payload, PayloadWriter().U32(1).Take());
    EXPECT_EQ(ranOnUi, 1);

    // A request waiting for the UI thread when it stops the server: Stop returns, and the
    // task, run late, does nothing.
    std::thread late([&] {
        Connection c = Connection::ConnectRole("tester");
        c.Call(kEcho, {}, 5000);
    });
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> lock(m);
            if (!queue.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server.Stop();
    late.join();
    EXPECT_EQ(runQueue(), 1u);
    EXPECT_EQ(ranOnUi, 1);
}

} // namespace

namespace {

// The library waits for the editor while the editor, to answer, needs something the library's
// own loop serves (the clipboard it owns): the wait pump runs that loop meanwhile.
TEST_F(Ipc, ACallRunsTheWaitPumpSoAPeerThatNeedsTheCallerStillAnswers)
{
    std::mutex m;
    std::vector<std::function<void()>> queue;
    Poster post = [&](std::function<void()> t) {
        std::lock_guard<std::mutex> lock(m);
        queue.push_back(std::move(t));
    };
    auto runQueue = [&] {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m);
            tasks.swap(queue);
        }
        for (auto& t : tasks)
            t();
    };
    ASSERT_TRUE(server.Start("tester", [&](Session&, Request& r) {
        Reply reply;
        // The peer's answer waits for a task on the caller's thread.
        if (!RunPosted(post, server, [] {}))
            reply.status = kStatusFailed;
        reply.payload = r.payload;
        return reply;
    }));
    Connection c = Connection::ConnectRole("tester");
    ASSERT_TRUE(c.IsOpen());
    int pumped = 0;
    std::optional<Reply> nested;
    SetWaitPump([&] {
        ++pumped;
        // A call from the pump on the waiting connection would cross the reply: refused.
        if (pumped == 1)
            nested = c.Call(kEcho, {1}, 1000);
        runQueue();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto reply = c.Call(kEcho, {4, 2}, 5000);
    SetWaitPump(nullptr);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, kStatusOk);
    EXPECT_EQ(reply->payload, (std::vector<std::uint8_t>{4, 2}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_GE(pumped, 1);
    EXPECT_FALSE(nested);
    EXPECT_TRUE(c.IsOpen()) << "the refused call leaves the connection to the waiting one";
    // And the connection goes on serving calls.
    SetWaitPump(runQueue);
    const auto again = c.Call(kEcho, {9}, 5000);
    SetWaitPump(nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->payload, std::vector<std::uint8_t>{9});
}

} // namespace
