// Finding one program of a role by its process id.
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/instance.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/server.h"
#include "vx/ipc/sharedblock.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

using namespace vx::ipc;

namespace {

// The members are built before the constructor's body runs, so dir exists when its path is set. On
// the way out the setting is cleared first and the folder goes after it.
struct Folder {
    Folder() { SetRuntimeFolderForTests(dir.path()); }
    ~Folder() { SetRuntimeFolderForTests(std::string()); }
    vx::test::TempDir dir;
};

} // namespace

TEST(InstanceOf, OnlyTheSocketServedByThatProcessAnswers)
{
    Folder folder;
    // Atomic because the handler counts on the server's side while the test reads it.
    std::atomic<int> blocks{0};
    RequestServer server;
    ASSERT_TRUE(server.Start(kEditorRole, [&](Session&, Request& r) {
        Reply reply;
        std::uint64_t length = 0;
        // Counts a transfer only if its code, its payload and exactly one descriptor are right, so
        // the final count also proves that the block's handle came along.
        if (r.code == kReqAddinTransfer && ParseAddinTransfer(r.payload, length) && r.fds.size() == 1)
            ++blocks;
        else
            reply.status = kStatusBadRequest;
        return reply;
    }));
    EXPECT_TRUE(ConnectInstanceOf(kEditorRole, ::getpid()).IsOpen());
    EXPECT_FALSE(ConnectInstanceOf(kEditorRole, ::getpid() + 100000).IsOpen());
    EXPECT_FALSE(ConnectInstanceOf(kEditorRole, 0).IsOpen());

    // A socket named after another process but served by this one is not that process's.
    const pid_t other = ::getpid() + 100000;
    // The link has the name of an instance of the other process but leads to this server's socket.
    // Connecting would work, so only a check of who is at the other end can turn it down.
    const std::string fake = folder.dir.path() + "/vx-" + std::string(kEditorRole) + "." + std::to_string(other) + "-1.sock";
    std::filesystem::create_symlink(server.InstancePath(), fake);
    EXPECT_FALSE(ConnectInstanceOf(kEditorRole, other).IsOpen());

    SharedBlock block;
    ASSERT_TRUE(block.Create("t", 64));
    EXPECT_TRUE(SendAddinBlockToEditorPid(::getpid(), block.Handle(), 12));
    EXPECT_FALSE(SendAddinBlockToEditorPid(other, block.Handle(), 12));
    // Only the send to the real process id arrived; the one to the other id never reached the
    // handler.
    EXPECT_EQ(blocks.load(), 1);
    server.Stop();
    EXPECT_FALSE(ConnectInstanceOf(kEditorRole, ::getpid()).IsOpen());
}

TEST(InstanceOf, AProcessThatEndedIsNotAliveEvenBeforeItIsReaped)
{
    EXPECT_TRUE(IsProcessAlive(::getpid()));
    EXPECT_FALSE(IsProcessAlive(0));
    // The child ends at once and is reaped only by the last line, so until then its process id
    // still exists although nothing runs under it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Not reaped yet: a zombie.
    for (int i = 0; i < 200 && IsProcessAlive(child); ++i)
        ::usleep(10000);
    EXPECT_FALSE(IsProcessAlive(child));
    // Waiting for a process that ends gives up at once.
    EXPECT_FALSE(WaitForInstanceOf(kEditorRole, child, 60000));
    ::waitpid(child, nullptr, 0);
}
