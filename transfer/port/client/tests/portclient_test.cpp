// The port client against the real libvxport.so, a private spooler whose queue's port is the
// fake printer's pseudo-terminal.
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/transfer/portclient.h"
#include "vx/transfer/portinternal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vx::port;

const std::string kQueue = "VX-Q10-pty";

// Builds the string byte by byte, so zeros inside it count: Bytes({5, 0}) has length 2, where a
// string literal converted from a pointer would end after the 5.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += char(c);
    return s;
}

class PortClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lock files go to a private runtime folder of this test.
        ASSERT_FALSE(runtime.path().empty());
        chmod(runtime.path().c_str(), 0700);
        // Set before the library is loaded and a printer opened, so that the lock paths lead into
        // this folder and not into the user's own.
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ASSERT_TRUE(cups.Ok());
        ASSERT_TRUE(printer.Start());
        const std::string ppd = cups.RepoData() + "/models/ppd/vx-t12.ppd";
        // The queue is given the fake printer's address, which is why the printer is started
        // first.
        ASSERT_TRUE(cups.Lpadmin("-p '" + kQueue + "' -v '" + printer.DeviceUri() + "' -P '" + ppd + "' -E"));
        ASSERT_TRUE(client.Load(VxTestPath("VX_PORT_LIBRARY_DIR"))) << client.LoadError();
    }
    std::string Sent() const
    {
        std::string all;
        for (const auto& c : printer.Commands())
            all += c;
        return all;
    }
    // Tries the lock through a file description of its own. flock conflicts between descriptions
    // even within one process, so a lock held by the client shows up here. LOCK_NB answers at
    // once, and close drops the lock the trial took. A file that cannot be opened counts as not
    // free.
    bool LockIsFree()
    {
        const int fd = open(LockFilePath(printer.DeviceUri()).c_str(), O_RDWR | O_CREAT, 0600);
        const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }

    // Members are destroyed in reverse order: the client goes first and can still give back its
    // lock while the printer, the spooler and the folder exist.
    vx::test::TempDir runtime;
    vx::test::PrivateCups cups;
    vx::test::FakePortPrinter printer;
    PortClient client;
};

TEST(PortClientBinding, WithoutTheLibraryEveryOperationRefusesAndNothingIsCalled)
{
    vx::test::TempDir empty;
    PortClient client;
    EXPECT_FALSE(client.Load(empty.path()));
    EXPECT_FALSE(client.Loaded());
    EXPECT_FALSE(client.LoadError().empty());
    EXPECT_EQ(client.LibraryPath(), empty.path() + "/libvxport.so");
    // id and got start with values that the calls must overwrite, so the checks show that a
    // refusal fills them too.
    char id[10] = {'x'};
    EXPECT_EQ(client.Open("Any printer", id), kPortUnbound);
    EXPECT_EQ(std::string(id, 9), "000000000");
    EXPECT_FALSE(client.IsOpen());
    uint8_t answer[32] = {};
    uint32_t got = 7;
    const std::string status = Bytes({0x1B, 0x69, 0x58, 0x53});
    // Open answered 29, yet the commands answer 2: they test for an open printer before they look
    // at the bound functions.
    EXPECT_EQ(client.Exchange(status.data(), 4, answer, sizeof answer, &got, 100), kPortNotOpen);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(client.Send(status.data(), 4, 100), kPortNotOpen);
    EXPECT_EQ(client.Read(answer, sizeof answer, &got, 100), kPortNotOpen);
    EXPECT_EQ(client.Lock(), kPortNotOpen);
    EXPECT_EQ(client.Unlock(), kPortNotOpen);
}

TEST(PortClientBinding, ALibraryWithoutAllEightNamesIsBoundUpToTheFirstMissingOne)
{
    PortClient client;
    EXPECT_FALSE(client.Load(VxTestPath("VX_PARTIAL_PORT_DIR")));
    EXPECT_TRUE(client.Loaded()); // it stays loaded
    EXPECT_FALSE(client.AllBound());
    EXPECT_NE(client.LoadError().find("VXWriteFileEz"), std::string::npos) << client.LoadError();
    // RTLD_NOLOAD gives a handle to the copy already in memory, so this reads the same counter
    // that the client's calls raise.
    auto calls = reinterpret_cast<int (*)()>(dlsym(dlopen(client.LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD),
                                                   "PartialPortCalls"));
    ASSERT_NE(calls, nullptr);
    // The open function is there and takes the printer; what is missing answers 29 uncalled.
    char id[10] = {};
    EXPECT_EQ(client.Open("Any printer", id), kPortDone);
    EXPECT_EQ(std::string(id), "123456789");
    // The one call is VXFileInit. Open also resets the port, but VXResetPort is unbound here and
    // is skipped.
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(client.Lock(), kPortUnbound);
    EXPECT_EQ(client.Unlock(), kPortUnbound);
    uint8_t answer[2] = {};
    uint32_t got = 0;
    // Ends in Lock, as VXLockPort is unbound too. In the literal the hex escape stops at 'i',
    // which is no hex digit, so the request is the four bytes 1B 69 58 53.
    EXPECT_EQ(client.Exchange("\x1BiXS", 4, answer, sizeof answer, &got, 100), kPortUnbound);
    EXPECT_EQ(client.Send("\x1BiX0", 4, 100), kPortUnbound);
    EXPECT_EQ(client.Read(answer, sizeof answer, &got, 100), kPortUnbound);
    // Still the one call from Open: none of the refused operations reached the library.
    EXPECT_EQ(calls(), 1);
}

TEST(PortClientBinding, TheBuiltLibraryBindsAllEightNames)
{
    PortClient client;
    ASSERT_TRUE(client.Load(VxTestPath("VX_PORT_LIBRARY_DIR"))) << client.LoadError();
    EXPECT_TRUE(client.AllBound());
    // A printer the spooler does not have is not accepted and leaves the port closed.
    EXPECT_EQ(client.Open("No such printer"), kPortNotAccepted);
    EXPECT_FALSE(client.IsOpen());
    EXPECT_TRUE(client.LockName().empty());
    // 300 bytes are over the limit of 259, so the client refuses this name itself without asking
    // the library.
    EXPECT_EQ(client.Open(std::string(300, 'a')), kPortNotAccepted);
    client.Free();
    EXPECT_FALSE(client.Loaded());
    // The same name now gives 29 instead of 1, because Free cleared the open function.
    EXPECT_EQ(client.Open("No such printer"), kPortUnbound);
}

TEST_F(PortClientTest, ExchangesTakeTheAnswerAndFreeTheLockOnEveryPath)
{
    char id[10] = {};
    ASSERT_EQ(client.Open(kQueue, id), kPortDone);
    EXPECT_TRUE(client.IsOpen());
    EXPECT_EQ(client.LockName(), kQueue);
    EXPECT_EQ(id[9], '\0');

    const std::string status = Bytes({0x1B, 0x69, 0x58, 0x53});
    const std::string full = vx::test::SettingsStatusRecord(0x19);
    // answerSize is what the client asks for and received what it must report. An exchange ends
    // with the first bytes that arrive, so 10 bytes of a 32-byte status are a success, and a limit
    // of 12 cuts a full one to 12.
    struct Case {
        const char* what;
        std::string answer; // what the printer answers to the status request
        size_t answerSize;
        int result;
        size_t received;
    } cases[] = {
        {"a whole status", full, 32, kPortDone, 32},
        {"a short status", full.substr(0, 10), 32, kPortDone, 10},
        {"an answer larger than asked for", full, 12, kPortDone, 12},
        {"no answer", "", 32, kPortNoAnswer, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printer.SetStatus(c.answer);
        printer.ClearCommands();
        uint8_t answer[32] = {};
        // Starts at 99 so that the case without an answer proves the count is set to 0.
        uint32_t got = 99;
        EXPECT_EQ(client.Exchange(status.data(), status.size(), answer, c.answerSize, &got, 300), c.result);
        EXPECT_EQ(got, c.received);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), got), c.answer.substr(0, got));
        // The printer saw the request exactly once, also when no answer came: the client polls
        // again but does not write again.
        EXPECT_EQ(Sent(), status);
        EXPECT_FALSE(client.IsLocked());
        EXPECT_TRUE(LockIsFree());
        // The rest of an answer larger than asked for is not handed to the next command.
        usleep(50 * 1000);
    }

    // A command without an answer, then one more read that finds nothing.
    printer.ClearCommands();
    EXPECT_EQ(client.Send("\x1BiX0", 4, 300), kPortDone);
    // Send returns once the bytes are written, which may be before the printer has taken them in,
    // so the test waits before asking for its mode.
    ASSERT_TRUE(printer.WaitForCommands(1));
    EXPECT_TRUE(printer.InSettingsMode());
    uint8_t rest[8] = {};
    uint32_t got = 5;
    EXPECT_EQ(client.Read(rest, sizeof rest, &got, 200), kPortNoAnswer);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(LockIsFree());
    EXPECT_EQ(client.Unlock(), kPortDone); // no lock held: nothing to do
}

TEST_F(PortClientTest, AHeldLockFailsTheCommandAndSendsNothing)
{
    ASSERT_EQ(client.Open(kQueue), kPortDone);
    // Plays another program: a lock on a separate description of the same file keeps the library
    // from taking it.
    const int held = open(LockFilePath(printer.DeviceUri()).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    // Shortens the wait from 3000 ms, as the two commands below each wait it out.
    client.SetCommandLockTimeout(600);
    uint8_t answer[32] = {};
    uint32_t got = 3;
    EXPECT_EQ(client.Exchange("\x1BiXS", 4, answer, sizeof answer, &got, 300), kPortLockFailed);
    // The count is cleared before the lock is tried, so the 3 does not survive the failure.
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(client.Send("\x1BiX0", 4, 300), kPortLockFailed);
    EXPECT_EQ(client.Lock(600), kPortLockFailed);
    EXPECT_FALSE(client.IsLocked());
    close(held);
    // Gives bytes sent by mistake time to reach the printer; without the pause the empty list
    // would prove little.
    usleep(100 * 1000);
    EXPECT_TRUE(printer.Commands().empty());
    EXPECT_EQ(printer.Unparsed(), "");
    // Once the other program lets go, the same client goes through.
    EXPECT_EQ(client.Exchange("\x1BiXS", 4, answer, sizeof answer, &got, 300), kPortDone);
    EXPECT_EQ(got, 32u);
}

TEST_F(PortClientTest, AnExplicitLockIsKeptAcrossCommandsUntilUnlocked)
{
    ASSERT_EQ(client.Open(kQueue), kPortDone);
    ASSERT_EQ(client.Lock(), kPortDone);
    // Answered from the client's own flag. Another call into the library is not made, and one
    // Unlock is enough afterwards.
    EXPECT_EQ(client.Lock(), kPortDone); // already held
    EXPECT_TRUE(client.IsLocked());
    EXPECT_FALSE(LockIsFree());
    EXPECT_EQ(client.Unlock(), kPortDone);
    EXPECT_TRUE(LockIsFree());
    // Opening a printer that is not there closes the connection.
    EXPECT_EQ(client.Open("Gone"), kPortNotAccepted);
    // The failed Open left the port closed, so Send stops before the library is called and the
    // printer gets nothing.
    EXPECT_EQ(client.Send("\x1BiX0", 4, 300), kPortNotOpen);
    EXPECT_TRUE(printer.Commands().empty());
}

TEST_F(PortClientTest, ACountedAnswerIsReadWholeUnderOneLock)
{
    // The printer answers two length bytes and then the text, whole or cut short.
    const struct Case {
        // reply is what the printer sends. head and body are what must be left in the strings,
        // including the part that came before a time-out.
        std::string reply;
        int rc;
        std::string head, body;
    } cases[] = {
        {Bytes({5, 0}) + "hello", kPortDone, Bytes({5, 0}), "hello"},
        {Bytes({5, 0}) + "hel", kPortNoAnswer, Bytes({5, 0}), "hel"},
        {Bytes({5}), kPortNoAnswer, Bytes({5}), ""},
        {Bytes({0, 0}), kPortDone, Bytes({0, 0}), ""},
    };
    // Picks the reply for the handler; atomic so that the handler may run on another thread than
    // the loop that sets it.
    std::atomic<size_t> current{0};
    // Returns 0 while the bytes so far are a beginning of the request, such as 1B 69, -1 when they
    // differ from it, and otherwise the 4 bytes it used up.
    printer.AddHandler([&](std::string_view pending, std::string& answer) -> long {
        const std::string_view request = "\x1BiXG";
        if (pending.size() < request.size())
            return request.substr(0, pending.size()) == pending ? 0 : -1;
        if (pending.substr(0, request.size()) != request)
            return -1;
        answer = cases[current].reply;
        return long(request.size());
    });
    ASSERT_EQ(client.Open(kQueue), kPortDone);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Set before the request goes out, so the handler finds the matching reply.
        current = i;
        std::string head, body;
        // Low byte first: 5 and 0 give 5 | 0 << 8 = 5. Reading h[1] needs a full head; for the
        // one-byte reply the client times out on the head and does not call this.
        const auto length = [](std::string_view h) { return size_t(uint8_t(h[0]) | uint8_t(h[1]) << 8); };
        EXPECT_EQ(client.ExchangeCounted("\x1BiXG", 4, 2, length, head, body, 300), cases[i].rc);
        EXPECT_EQ(head, cases[i].head);
        EXPECT_EQ(body, cases[i].body);
        EXPECT_TRUE(LockIsFree());
    }
    // One request for each of the four cases: a part that falls short is not asked for again.
    EXPECT_EQ(Sent(), "\x1BiXG\x1BiXG\x1BiXG\x1BiXG");
}

} // namespace
