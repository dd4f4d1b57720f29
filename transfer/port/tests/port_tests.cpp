// The port API against pseudo-terminals and files standing in for printer ports.
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/transfer/portinternal.h"
#include "vx/transfer/vxport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace vx::port;

// A pseudo-terminal: the library opens the slave path as its port, the test plays the
// printer on the master.
struct Pty {
    // The slave stays open here too: on Linux, reads on the master fail once the last slave
    // descriptor is closed, and Drain would lose its source between one-shot calls.
    int master = -1, slave = -1;
    std::string path;
    Pty()
    {
        char name[256] = {};
        // On failure the path stays empty, which SetUp checks before a case runs.
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = name;
            termios t{};
            tcgetattr(slave, &t);
            // Raw mode stops the terminal from echoing what Send writes back into Drain and from
            // translating line ends.
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
            // Non-blocking, so a read in Drain cannot hang the test.
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty()
    {
        close(master);
        close(slave);
    }
    // ASSERT_EQ leaves only this function; the calling test goes on after a failed send.
    void Send(std::string_view bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Everything the port has written so far.
    std::string Drain() const
    {
        std::string all;
        char buf[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            // 50 ms of silence counts as the end of the data, so each call lasts at least that
            // long when the terminal stays open and quiet.
            if (poll(&p, 1, 50) <= 0)
                break;
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            all.append(buf, size_t(n));
        }
        return all;
    }
};

// Byte i is (i * 7 + 3) mod 256: 3, 10, 17, up to 255 at i = 36, then 6. As 7 is odd, all 256
// values occur, control bytes included, and a lost or doubled byte shifts everything behind it.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + 3) & 0xFF);
    return s;
}

// Each case gets its own lock folder and terminal, while the library's settings and counters are
// process-wide and have to be put back by SetUp and TearDown.
class VxPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        SetLockFolder(dir.path());
        SetTimings({20, 20, 20, 1});
        // The map is searched at the time of the call, so a case can add printers after SetUp.
        SetPrinterLookup([this](const std::string& name) -> std::optional<std::string> {
            auto it = printers.find(name);
            if (it == printers.end())
                return std::nullopt;
            return it->second;
        });
        SetLockStepHook({});
        VXFileInit(nullptr, nullptr); // no printer remembered from an earlier case
        // Cleared after the calls above, so a case counts its own work from zero.
        GetStats() = {};
        ASSERT_FALSE(pty.path.empty());
        printers["VX-700 on pty"] = pty.path;
    }
    void TearDown() override
    {
        // A case may end with its port locked. The lock has to go here, before the fixture's
        // terminal and folder are destroyed.
        VXUnlockPort();
        VXResetPort();
        // A hook may refer to locals of the test body, which are gone by now.
        SetLockStepHook({});
    }
    // Holds a port's lock as another program would.
    int HoldLock(const std::string& port)
    {
        // flock locks belong to the open file description, so a second open of the same file
        // conflicts even within one process. The caller owns the descriptor; closing it frees the
        // lock.
        const int fd = open(LockFilePath(port).c_str(), O_RDWR | O_CREAT, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    }
    bool LockIsFree(const std::string& port)
    {
        const int fd = open(LockFilePath(port).c_str(), O_RDWR | O_CREAT, 0600);
        const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Also drops the lock just taken, so asking does not leave the port busy.
        close(fd);
        return free;
    }

    vx::test::TempDir dir;
    Pty pty;
    std::map<std::string, std::string> printers;
};

TEST(VxPortExports, EachLibraryExportsExactlyThePortApi)
{
    std::stringstream paths(VxTestPath("VX_TRANSFER_LIBRARIES"));
    std::string path;
    int libraries = 0;
    while (std::getline(paths, path, ':')) {
        ++libraries;
        // RTLD_NOW makes an unresolved symbol fail here instead of at its first call; RTLD_LOCAL
        // keeps one library's symbols from serving the other.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        for (const char* name : {"VXWriteFile", "VXReadFile", "VXFileInit", "VXWriteFileEz", "VXReadFileEz",
                                 "VXResetPort", "VXLockPort", "VXUnlockPort"})
            EXPECT_NE(dlsym(lib, name), nullptr) << path << ": " << name;
        // Inner functions and the linked platform code stay hidden.
        EXPECT_EQ(dlsym(lib, "_ZN2vx4port10SetTimingsERKNS0_7TimingsE"), nullptr);
        EXPECT_EQ(dlsym(lib, "GetACP"), nullptr);
        dlclose(lib);
    }
    EXPECT_EQ(libraries, 2); // libvxsend.so and libvxport.so
}

TEST(VxPortNames, PortIdIsTheNineCharactersBeforeTheLastTwo)
{
    // Twelve characters are the least that yield an id: without KL, "ABCDEFGHIJKL" leaves ten, of
    // which the last nine count. Eleven or fewer give nine zeros.
    const struct {
        const char* port;
        const char* id;
    } cases[] = {
        {"usb://Vellix/VX-700?serial=E9Z123456XY", "E9Z123456"},
        {"ABCDEFGHIJKL", "BCDEFGHIJ"},
        {"ABCDEFGHIJK", "000000000"},
        {"/dev/ttyS0", "000000000"},
        {"", "000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortIdOf(c.port), c.id) << c.port;
}

TEST(VxPortNames, ShortReadModeFollowsTheModelOfThePort)
{
    const struct {
        const char* port;
        bool on;
    } cases[] = {
        {"usb://Vellix/VX-710C?serial=1", true},
        {"usb://Vellix/vx-705d", true},
        {"usb://Vellix/VX-700?serial=1", false},
        {"VXUSB(VX-710C)0001", true},
        {"VXUSB(VX-710C)", false}, // not longer than 15 characters
        {"/dev/usb/lp0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsShortReadPort(c.port), c.on) << c.port;
}

TEST(VxPortNames, UsbUrisAndDeviceIdsMatchByMakeModelAndSerial)
{
    auto uri = ParseUsbUri("usb://Vellix%20Inc/VX-700?serial=AB12&interface=1");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->make, "Vellix Inc");
    EXPECT_EQ(uri->model, "VX-700");
    EXPECT_EQ(uri->serial, "AB12");
    EXPECT_EQ(uri->interfaceNumber, 1);
    // No model, an interface that is not a number, and another scheme: each refuses the whole URI.
    EXPECT_FALSE(ParseUsbUri("usb://Vellix"));
    EXPECT_FALSE(ParseUsbUri("usb://Vellix/VX-700?interface=x"));
    EXPECT_FALSE(ParseUsbUri("socket://10.0.0.1"));

    const DeviceId id = ParseDeviceId("MFG:Vellix Inc;CMD:VXL;MDL:VX-700;CLS:PRINTER;SN:AB12;");
    EXPECT_EQ(id.make, "Vellix Inc");
    EXPECT_EQ(id.model, "VX-700");
    EXPECT_EQ(id.serial, "AB12");
    EXPECT_TRUE(UsbMatches(*uri, id, ""));
    // This id carries no serial and differs in case; the serial from the USB descriptor decides
    // the match.
    EXPECT_TRUE(UsbMatches(*uri, ParseDeviceId("MANUFACTURER:vellix inc;MODEL:vx-700;"), "AB12"));
    // Here both serial sources disagree with the URI, so equal make and model are not enough.
    EXPECT_FALSE(UsbMatches(*uri, ParseDeviceId("MFG:Vellix Inc;MDL:VX-700;SN:ZZ99;"), "ZZ99"));
    EXPECT_FALSE(UsbMatches(*uri, ParseDeviceId("MFG:Vellix Inc;MDL:VX-750;SN:AB12;"), ""));
}

TEST_F(VxPort, FileInitRemembersAnInstalledPrinterOnly)
{
    printers["Long"] = "usb://Vellix/VX-700?serial=E9Z123456XY";
    // Nine characters and the closing zero.
    char id[10];
    EXPECT_EQ(VXFileInit("Long", id), 1);
    EXPECT_STREQ(id, "E9Z123456");

    // A failed init also forgets "Long", remembered just before, so the Ez calls below have no
    // printer to use.
    EXPECT_EQ(VXFileInit("Not installed", id), 0);
    EXPECT_STREQ(id, "000000000");
    // Starts at 99 to show that a refused call sets the count to 0.
    uint32_t moved = 99;
    EXPECT_EQ(VXWriteFileEz("x", 1, &moved, 100), 0);
    EXPECT_EQ(moved, 0u);
    char buf[4];
    EXPECT_EQ(VXReadFileEz(buf, 1, &moved, 100), 0);
}

TEST_F(VxPort, OneShotWritesReachThePortInChunksOf512)
{
    const struct {
        size_t size;
        // 513 bytes go as 512 + 1, and 1500 as 512 + 512 + 476.
        int calls;
    } cases[] = {{4, 1}, {512, 1}, {513, 2}, {1500, 3}};
    for (const auto& c : cases) {
        GetStats() = {};
        const std::string data = Pattern(c.size);
        uint32_t written = 0;
        EXPECT_EQ(VXWriteFile("VX-700 on pty", nullptr, data.data(), uint32_t(data.size()), &written, 1000), 1);
        EXPECT_EQ(written, c.size);
        EXPECT_EQ(GetStats().writeCalls, c.calls) << c.size;
        EXPECT_EQ(pty.Drain(), data) << c.size;
        EXPECT_TRUE(LockIsFree(pty.path)); // a one-shot write lets the port go
    }
}

TEST_F(VxPort, WriteToAPortThatTakesNothingStopsAtTheTimeOutAndCountsWhatWent)
{
    // Nobody reads the terminal: its buffer fills, the chunks stall and the time-out ends it.
    const std::string data = Pattern(1 << 20);
    // The 1048576 bytes are far more than a terminal buffers.
    uint32_t written = 0;
    EXPECT_EQ(VXWriteFile(nullptr, pty.path.c_str(), data.data(), uint32_t(data.size()), &written, 100), 0);
    EXPECT_LT(written, data.size());
    const std::string arrived = pty.Drain();
    // The count must equal what the terminal took, or a caller resuming from it would lose or
    // repeat bytes.
    EXPECT_EQ(arrived.size(), written);
    EXPECT_EQ(arrived, data.substr(0, written)); // each byte once, in order
}

TEST_F(VxPort, ReadsComeFromTheReadAheadUntilReset)
{
    pty.Send("ABCDEFGH");
    char buf[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(VXReadFile("VX-700 on pty", nullptr, buf, 3, &got, 1000), 1);
    EXPECT_EQ(std::string(buf, got), "ABC");
    // The read asks the port for 64 bytes though the caller wants 3. All eight arrive, and "DEFGH"
    // is held back for later reads.
    EXPECT_EQ(GetStats().lastFetchSize, 64u);
    const int fetches = GetStats().fetches;
    // The bare path names the same port as the printer did, so the held bytes still serve it and
    // "FGH" remains.
    EXPECT_EQ(VXReadFile(nullptr, pty.path.c_str(), buf, 2, &got, 1000), 1);
    EXPECT_EQ(std::string(buf, got), "DE");
    EXPECT_EQ(GetStats().fetches, fetches); // served from the bytes fetched before

    // After a reset the rest of the old answer is gone.
    EXPECT_EQ(VXResetPort(), 1);
    // Sent after the reset, so these bytes are not among those it discards.
    pty.Send("xy");
    EXPECT_EQ(VXReadFile(nullptr, pty.path.c_str(), buf, 2, &got, 1000), 1);
    EXPECT_EQ(std::string(buf, got), "xy");
}

TEST_F(VxPort, ReadThatTimesOutReportsWhatArrived)
{
    pty.Send("AB");
    char buf[8];
    uint32_t got = 0;
    // The result is 0 because five bytes were asked for, yet the two that came are delivered and
    // counted.
    EXPECT_EQ(VXReadFile(nullptr, pty.path.c_str(), buf, 5, &got, 60), 0);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(buf, 2), "AB");
    EXPECT_EQ(GetStats().resets, 0); // only the short-read models reset
}

TEST_F(VxPort, ShortReadModelsFetchSixteenBytesAndResetAfterATimeOut)
{
    // A port name that carries the model after its first six characters.
    char pattern[] = "/tmp/aVX-710C-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string port = std::string(pattern) + "/tty";
    ASSERT_EQ(symlink(pty.path.c_str(), port.c_str()), 0);
    pty.Send("0123456789ABCDEFGHIJ");
    char buf[32];
    uint32_t got = 0;
    // Twenty bytes come in fetches of at most 16, then the wait for the missing five runs out. The
    // size checked below is the one asked for, not the one received.
    EXPECT_EQ(VXReadFile(nullptr, port.c_str(), buf, 25, &got, 80), 0);
    EXPECT_EQ(std::string(buf, got), "0123456789ABCDEFGHIJ");
    EXPECT_EQ(GetStats().lastFetchSize, 16u);
    EXPECT_GE(GetStats().resets, 1);
    // rmdir takes an empty folder only, so the link goes first.
    unlink(port.c_str());
    rmdir(pattern);
}

TEST_F(VxPort, LockedWritesAndReadsUseTheOpenPortWhateverTheyName)
{
    ASSERT_EQ(VXLockPort("VX-700 on pty", nullptr, 1000), 1);
    EXPECT_FALSE(LockIsFree(pty.path));
    uint32_t n = 0;
    // While a lock is held, neither the unknown printer nor the missing path is looked at.
    EXPECT_EQ(VXWriteFile("Not installed", "/nonexistent/port", "\x1BiS", 3, &n, 1000), 1);
    EXPECT_EQ(VXWriteFileEz("x", 1, &n, 1000), 0); // nothing remembered: the Ez form refuses
    EXPECT_EQ(pty.Drain(), "\x1BiS");
    pty.Send("OK");
    char buf[4];
    // With both names null, the held lock alone supplies the port.
    EXPECT_EQ(VXReadFile(nullptr, nullptr, buf, 2, &n, 1000), 1);
    EXPECT_EQ(std::string(buf, 2), "OK");
    EXPECT_EQ(VXUnlockPort(), 1);
    EXPECT_TRUE(LockIsFree(pty.path));
}

TEST_F(VxPort, EzFormsWorkOnTheRememberedPrinter)
{
    char id[10];
    ASSERT_EQ(VXFileInit("VX-700 on pty", id), 1);
    uint32_t n = 0;
    EXPECT_EQ(VXWriteFileEz("\x1BiXA", 4, &n, 1000), 1);
    EXPECT_EQ(pty.Drain(), "\x1BiXA");
    pty.Send("\x1BiX");
    char answer[3];
    EXPECT_EQ(VXReadFileEz(answer, 3, &n, 1000), 1); // one-shot on the remembered printer
    EXPECT_EQ(std::string(answer, 3), "\x1BiX");
    // The unlocked Ez calls took and released the port themselves, like the one-shot forms.
    EXPECT_TRUE(LockIsFree(pty.path));
    ASSERT_EQ(VXLockPort("VX-700 on pty", nullptr, 1000), 1);
    pty.Send("\x81\x20");
    char buf[2];
    EXPECT_EQ(VXReadFileEz(buf, 2, &n, 1000), 1);
    EXPECT_EQ(std::string(buf, 2), "\x81\x20");
}

TEST_F(VxPort, BusyPortIsWaitedForInStepsAndRefusedWhenTheTimeRunsOut)
{
    const int other = HoldLock(pty.path);
    // Two steps' worth of time-out: two waits, then the lock is refused.
    EXPECT_EQ(VXLockPort(nullptr, pty.path.c_str(), 40), 0);
    EXPECT_EQ(GetStats().lockSteps, 2);
    uint32_t n = 0;
    EXPECT_EQ(VXWriteFile(nullptr, pty.path.c_str(), "lost", 4, &n, 40), 0);
    EXPECT_EQ(pty.Drain(), "");

    // The other program lets go during the wait: the lock is had.
    GetStats() = {};
    // Closing the descriptor at the first step frees the lock, so the next try succeeds after a
    // single wait.
    SetLockStepHook([&](int step) {
        if (step == 1)
            close(other);
    });
    EXPECT_EQ(VXLockPort(nullptr, pty.path.c_str(), 1000), 1);
    EXPECT_EQ(GetStats().lockSteps, 1);
}

TEST_F(VxPort, LockFileIsPrivateAndStaysInItsFolder)
{
    const std::string port = "serial:/dev/../../etc/x?baud=9600";
    const std::string path = LockFilePath(port);
    // rfind with position 0 is a prefix test. Together with the next check it shows that slashes
    // and dots in the port name cannot lead out of the lock folder.
    EXPECT_EQ(path.rfind(dir.path() + "/", 0), 0u);
    EXPECT_EQ(path.find('/', dir.path().size() + 1), std::string::npos);
    // Locking creates the file; LockFilePath above was used for its name alone.
    ASSERT_EQ(VXLockPort(nullptr, pty.path.c_str(), 100), 1);
    struct stat st{};
    ASSERT_EQ(stat(LockFilePath(pty.path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(VxPort, SecondLockLetsTheFirstPortGo)
{
    Pty other;
    ASSERT_EQ(VXLockPort(nullptr, pty.path.c_str(), 100), 1);
    ASSERT_EQ(VXLockPort(nullptr, other.path.c_str(), 100), 1);
    EXPECT_TRUE(LockIsFree(pty.path));
    EXPECT_FALSE(LockIsFree(other.path));
    uint32_t n = 0;
    // Without a name the write goes to the lock held now, which is the second port.
    EXPECT_EQ(VXWriteFile(nullptr, nullptr, "B", 1, &n, 100), 1);
    EXPECT_EQ(other.Drain(), "B");
    EXPECT_EQ(pty.Drain(), "");
}

TEST_F(VxPort, PortsThatAreNotThereAreNeitherOpenedNorMade)
{
    const std::string missing = dir / "missing.prn";
    // The same missing file in three spellings, then a network port, a relative path and a USB
    // printer that matches no device.
    const std::string cases[] = {missing, "file:" + missing, "file://" + missing, "socket://127.0.0.1:9100",
                                 "relative/path", "usb://Nobody/Nothing?serial=0"};
    for (const std::string& port : cases) {
        EXPECT_EQ(VXLockPort(nullptr, port.c_str(), 100), 0) << port;
        uint32_t n = 7;
        EXPECT_EQ(VXWriteFile(nullptr, port.c_str(), "x", 1, &n, 100), 0) << port;
        EXPECT_EQ(n, 0u);
        // A failed open must also give back the lock taken for it.
        EXPECT_TRUE(LockIsFree(port)) << port;
    }
    // Opening must not create the file, or a mistyped port would seem to work.
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
    EXPECT_EQ(VXLockPort(nullptr, nullptr, 100), 0);
    // The port is valid here, yet the unknown name makes the call fail instead of falling back to
    // it.
    EXPECT_EQ(VXLockPort("Not installed", pty.path.c_str(), 100), 0); // a named printer wins over the port
}

TEST_F(VxPort, SerialPortsTakeTheLineSettingsOfTheirUri)
{
    const std::string port = "serial:" + pty.path + "?baud=9600+bits=7+parity=even+flow=soft";
    ASSERT_EQ(VXLockPort(nullptr, port.c_str(), 100), 1);
    termios t{};
    // Line settings belong to the terminal, not to a descriptor, so the slave held by the test
    // shows what the library set.
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    // A pseudo-terminal keeps the speed and flow control; it forces 8 bits without parity.
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    // The fixture's raw mode cleared IXON, so finding it set proves that flow=soft was applied.
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_FALSE(t.c_lflag & ICANON); // raw: bytes pass unchanged
    uint32_t n = 0;
    // Output processing would change these line ends on the way; they must arrive as sent.
    EXPECT_EQ(VXWriteFile(nullptr, nullptr, "\n\r", 2, &n, 100), 1);
    EXPECT_EQ(pty.Drain(), "\n\r");
    VXUnlockPort();
    EXPECT_EQ(VXLockPort(nullptr, ("serial:" + pty.path + "?baud=12345").c_str(), 100), 0); // no such speed
}

TEST_F(VxPort, FilePortCollectsEveryWrite)
{
    const std::string file = dir / "port.prn";
    // The file has to exist first, as ports are opened but not made.
    vx::test::WriteAll(file, "");
    printers["File printer"] = "file://" + file;
    uint32_t n = 0;
    EXPECT_EQ(VXWriteFile("File printer", nullptr, "first,", 6, &n, 100), 1);
    // A second one-shot write through the other spelling opens the file anew and must add to it,
    // not overwrite it.
    EXPECT_EQ(VXWriteFile(nullptr, ("file:" + file).c_str(), "second", 6, &n, 100), 1);
    EXPECT_EQ(vx::test::ReadAll(file), "first,second");
}

} // namespace

namespace {

// The printer name through the real print layer, against a private cupsd with a file: queue.
TEST(VxPortSpooler, PrinterNameResolvesThroughThePrintLayer)
{
    vx::test::TempDir dir;
    const std::string script = std::string(VxTestPath("VX_REPO_DIR")) + "/testing/cups/cupsd-private.sh";
    const std::string ppd = std::string(VxTestPath("VX_REPO_DIR")) + "/data/models/ppd/q-l62.ppd";
    // The script is run through sh, so being readable is enough.
    if (access(script.c_str(), X_OK) != 0 && access(script.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no private cupsd script";
    FILE* p = popen(("sh '" + script + "' start '" + dir.path() + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512] = {};
    const bool started = std::fgets(line, sizeof line, p) != nullptr;
    const int rc = pclose(p);
    // Made before the skip below, so that a half-started daemon is stopped too. It is destroyed
    // before dir, so the daemon ends while its folder still exists.
    struct Stop {
        std::string cmd;
        ~Stop() { std::system(cmd.c_str()); }
    } stop{"sh '" + script + "' stop '" + dir.path() + "'"};
    if (!started || rc != 0)
        GTEST_SKIP() << "private cupsd did not start";
    // The script's first output line names the socket; its line end must go before it can serve as
    // CUPS_SERVER.
    std::string socket = line;
    while (!socket.empty() && (socket.back() == '\n' || socket.back() == '\r'))
        socket.pop_back();
    setenv("CUPS_SERVER", socket.c_str(), 1);
    const std::string out = dir / "out/port.prn";
    vx::test::WriteAll(out, "");
    ASSERT_EQ(std::system(("sh '" + script + "' queue '" + dir.path() + "' VxPortQueue '" + ppd + "' '" + out + "'").c_str()),
              0);

    // Removes any lookup left by earlier cases, so the name goes to the real print layer.
    SetPrinterLookup({});
    SetLockFolder(dir.path());
    char id[10];
    ASSERT_EQ(VXFileInit("VxPortQueue", id), 1);
    // The id derives from the queue's device URI, which proves that the name was resolved to it.
    EXPECT_EQ(std::string(id), PortIdOf("file://" + out));
    uint32_t n = 0;
    EXPECT_EQ(VXWriteFileEz("\x1BiS", 3, &n, 1000), 1);
    EXPECT_EQ(vx::test::ReadAll(out), "\x1BiS");
    EXPECT_EQ(VXFileInit("NoSuchQueue", id), 0);
    unsetenv("CUPS_SERVER");
}

} // namespace
