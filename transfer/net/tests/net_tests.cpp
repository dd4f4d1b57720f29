// Network transfer against the fake printer on a loopback address of the test's own.
#include "vx/testing/fakeprinter.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/transfer/netinternal.h"
#include "vx/transfer/vxnetsend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <sstream>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using vx::test::FakePrinter;
using vx::test::PrinterEvent;

std::vector<int> g_progress;
int g_cancelAt = -1; // index of the progress call that answers "cancel"

int Progress(int percent)
{
    g_progress.push_back(percent);
    return int(g_progress.size()) - 1 == g_cancelAt ? 0 : 1;
}

// A transfer file: a 64-byte header (mark, length, printer id, kind, body length, title) and body.
std::string Tq3(uint16_t printerId, const std::string& title, const std::string& body)
{
    std::string h(64, '\0');
    h[0] = char(0x90);
    h[1] = 64;
    h[2] = char(printerId & 0xFF);
    h[3] = char(printerId >> 8);
    h[7] = 1;
    const uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        h[16 + i] = char((n >> (8 * i)) & 0xFF);
    std::memcpy(&h[32], title.data(), std::min<size_t>(title.size(), 15));
    return h + body;
}

// The package around a transfer file, as the converters write it.
std::string Package(const std::string& model, const std::string& tq3)
{
    std::string p = "\x1B%-12345X@PJL ENTER LANGUAGE=PCL\x0A\x1B\x0D!12355F";
    p += model;
    p += '\0';
    if (p.size() & 1)
        p += '\0';
    p += "\x1BiFI\x1BiFD";
    p += tq3.substr(0, 64);
    if (tq3.size() > 64) {
        p += tq3.substr(16, 4);
        p += tq3.substr(64);
    }
    if (tq3.size() & 1)
        p += '\0';
    return p;
}

std::string Body(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 31 + 7) & 0xFF);
    return s;
}

class VxNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::net::SetTimings({300, 20000, 1, 0});
        g_progress.clear();
        g_cancelAt = -1;
        UnlockPort();
    }
    void TearDown() override { UnlockPort(); }
    void StartPrinter(const FakePrinter::Options& options = {})
    {
        ASSERT_TRUE(printer.Start(options));
        ASSERT_EQ(VXFileInitNet(printer.address().c_str()), 1);
    }

    vx::test::TempDir dir;
    FakePrinter printer;
};

TEST(VxNetExports, LibraryExportsExactlyTheNetworkApi)
{
    void* lib = dlopen(VxTestPath("VX_TRANSFER_LIBRARIES"), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"GetIPByNodeName", "Get_VersionInfo", "LockPort", "VXFileInitNet", "VXWriteFileNet",
                             "SendFileLk", "UnlockPort", "WinsockClose", "WinsockStart"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "_ZN2vx3net10SetTimingsERKNS0_7TimingsE"), nullptr);
    dlclose(lib);
}

TEST(VxNetNames, HostNamesResolveToDottedAddresses)
{
    char out[16];
    EXPECT_EQ(GetIPByNodeName("127.10.20.30", out), 0);
    EXPECT_STREQ(out, "127.10.20.30");
    EXPECT_EQ(GetIPByNodeName("255.255.255.255", out), 0);
    EXPECT_STREQ(out, "255.255.255.255");
    EXPECT_EQ(GetIPByNodeName("no-such-host.invalid", out), -1);
    EXPECT_EQ(GetIPByNodeName(nullptr, out), -1);
    double version = 0;
    EXPECT_EQ(Get_VersionInfo(&version), 0);
    EXPECT_EQ(version, 1.5);
    EXPECT_EQ(WinsockStart(), 1);
    EXPECT_EQ(WinsockStart(), 1);
}

TEST_F(VxNet, PackageGoesOutInBlocksWithProgress)
{
    StartPrinter();
    const std::string tq3 = Tq3(0x4A21, "LABEL1", Body(2900));
    const std::string package = Package("ZN-70", tq3);
    vx::test::WriteAll(dir / "label.qpk", package);

    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "label.qpk").c_str(), Progress), 0);
    EXPECT_GE(vx::net::CurrentSocket(), 0); // the connection stays for the next file
    EXPECT_EQ(UnlockPort(), 0);
    ASSERT_TRUE(printer.WaitForConnections(1));

    EXPECT_EQ(printer.Connections()[0], package);
    const auto events = vx::test::ParsePrinterStream(package);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PrinterEvent::Package);
    EXPECT_EQ(events[0].model, "ZN-70");
    EXPECT_EQ(events[0].header, tq3.substr(0, 64));
    EXPECT_EQ(events[0].body, tq3.substr(64));
    ASSERT_EQ(printer.Files().size(), 1u);
    EXPECT_EQ(printer.Files()[0].substr(32, 6), "LABEL1");

    // One call per send: rising, ending at 100, never past it.
    ASSERT_GE(g_progress.size(), (package.size() + 1023) / 1024);
    EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));
    EXPECT_EQ(g_progress.back(), 100);
    EXPECT_EQ(g_progress.front(), int(1024 * 100 / package.size()));
}

TEST_F(VxNet, CancelStopsTheSendAndSaysSo)
{
    StartPrinter();
    const std::string data = Body(5 << 20);
    vx::test::WriteAll(dir / "raw.bin", data);
    g_cancelAt = 0;
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "raw.bin").c_str(), Progress), 1);
    EXPECT_EQ(g_progress.size(), 1u); // nothing more goes out after the answer
    UnlockPort();
    ASSERT_TRUE(printer.WaitForConnections(1));
    EXPECT_EQ(printer.Received().size(), 1024u);
    EXPECT_TRUE(printer.Received() == data.substr(0, 1024));
}

std::atomic<bool> g_cancelNow{false};
int CancelWhenAsked(int) { return g_cancelNow ? 0 : 1; }

TEST_F(VxNet, CancelReachesASendThePrinterHoldsUp)
{
    // The printer takes nothing; without the cancel the send would wait the whole 20 s and fail.
    StartPrinter({true, 0, 4096});
    vx::net::SetTimings({20000, 60000, 1, 4096});
    vx::test::WriteAll(dir / "big.bin", Body(8 << 20));
    g_cancelNow = false;
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        g_cancelNow = true;
    });
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "big.bin").c_str(), CancelWhenAsked), 1);
    user.join();
}

// A send is done only when the printer has taken every byte: one that answers while it reads
// slowly still gets the file whole when the connection ends right after the send.
TEST_F(VxNet, AnsweringPrinterGetsTheWholeFile)
{
    FakePrinter::Options options;
    options.answer = vx::test::StatusRecord(0x4A21);
    options.receiveBuffer = 16384;
    options.readPauseMs = 1;
    StartPrinter(options);
    vx::net::SetTimings({5000, 60000, 1, 0});
    const std::string data = Body(2 << 20);
    vx::test::WriteAll(dir / "big.bin", data);
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "big.bin").c_str(), Progress), 0);
    UnlockPort();
    ASSERT_TRUE(printer.WaitForConnections(1));
    EXPECT_EQ(printer.Received().size(), data.size());
    EXPECT_TRUE(printer.Received() == data);
}

TEST_F(VxNet, SeveralFilesShareOneConnection)
{
    StartPrinter();
    const std::string a = Tq3(7, "A", Body(100)), b = Tq3(7, "B", Body(1));
    vx::test::WriteAll(dir / "a.tq3", a);
    vx::test::WriteAll(dir / "b.tq3", b);
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "a.tq3").c_str(), nullptr), 0);
    EXPECT_EQ(SendFileLk((dir / "b.tq3").c_str(), Progress), 0);
    UnlockPort();
    ASSERT_TRUE(printer.WaitForConnections(1));
    EXPECT_EQ(printer.Connections()[0], a + b);
    EXPECT_EQ(printer.Files().size(), 2u);
}

TEST_F(VxNet, FilePathIsAnsiText)
{
    StartPrinter();
    vx::test::WriteAll(dir / "c\xC3\xADmke.tq3", "data"); // "címke" on disk (UTF-8)
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "c\xEDmke.tq3").c_str(), nullptr), 0); // the same name in code page 1250
    UnlockPort();
    ASSERT_TRUE(printer.WaitForConnections(1));
    EXPECT_EQ(printer.Received(), "data");
}

TEST_F(VxNet, SendWithoutConnectionOrFileFailsAndCreatesNothing)
{
    StartPrinter();
    const std::string missing = dir / "missing.tq3";
    EXPECT_EQ(SendFileLk(missing.c_str(), Progress), 3); // not connected
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk(missing.c_str(), Progress), 3);
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
    EXPECT_EQ(vx::net::CurrentSocket(), -1); // a failed send closes the connection
    EXPECT_EQ(SendFileLk(dir.path().c_str(), Progress), 3); // a folder is no file
    EXPECT_TRUE(g_progress.empty());
}

TEST_F(VxNet, EmptyFileReportsAHundredPercent)
{
    StartPrinter();
    vx::test::WriteAll(dir / "empty.tq3", "");
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "empty.tq3").c_str(), Progress), 0);
    EXPECT_EQ(g_progress, std::vector<int>{100});
    g_cancelAt = 1;
    EXPECT_EQ(SendFileLk((dir / "empty.tq3").c_str(), Progress), 1);
}

TEST_F(VxNet, PrinterThatStopsReadingEndsTheSendAfterTheWait)
{
    StartPrinter({true, 0, 4096});
    vx::net::SetTimings({100, 20000, 1, 4096});
    vx::test::WriteAll(dir / "big.bin", Body(8 << 20));
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "big.bin").c_str(), Progress), 3);
    EXPECT_EQ(vx::net::CurrentSocket(), -1);
    EXPECT_LT(g_progress.back(), 100);
    // The caller unlocks after a failed run; a later write connects afresh.
    EXPECT_EQ(UnlockPort(), 0);
}

TEST_F(VxNet, ConnectionResetHalfwayFailsTheSend)
{
    StartPrinter({false, 10000, 0});
    vx::test::WriteAll(dir / "big.bin", Body(4 << 20));
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "big.bin").c_str(), Progress), 3);
    EXPECT_EQ(vx::net::CurrentSocket(), -1);
    ASSERT_TRUE(printer.WaitForConnections(1));
    EXPECT_EQ(printer.Connections()[0], Body(10000));
}

TEST_F(VxNet, FileSentPastItsDeadlineFails)
{
    StartPrinter();
    vx::net::SetTimings({300, 0, 1, 0});
    vx::test::WriteAll(dir / "two.bin", Body(3000));
    ASSERT_EQ(LockPort(), 0);
    EXPECT_EQ(SendFileLk((dir / "two.bin").c_str(), Progress), 3);
    EXPECT_EQ(g_progress.size(), 1u); // the first block went, then the time was up
}

TEST_F(VxNet, OneShotCommandsConnectSendAndDisconnect)
{
    StartPrinter();
    int sent = 0;
    EXPECT_EQ(VXWriteFileNet("\x1BiFI", 4, &sent), 1);
    EXPECT_EQ(sent, 4);
    EXPECT_EQ(vx::net::CurrentSocket(), -1);
    ASSERT_TRUE(printer.WaitForConnections(1));
    EXPECT_EQ(printer.Connections()[0], "\x1BiFI");

    // A delete command takes as many header bytes as the header's byte 1 gives.
    std::string header(128, '\0');
    header[0] = char(0x90);
    header[1] = char(0x80);
    std::memcpy(&header[32], "OLD", 3);
    printer.SetFiles({header});
    const std::string command = "\x1BiFR" + header;
    EXPECT_EQ(VXWriteFileNet(command.data(), int(command.size()), &sent), 1);
    EXPECT_EQ(sent, 132);
    ASSERT_TRUE(printer.WaitForConnections(2));
    const auto events = vx::test::ParsePrinterStream(printer.Connections()[1]);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PrinterEvent::FileDelete);
    EXPECT_TRUE(printer.Files().empty());
}

TEST_F(VxNet, WritesOnAnOpenConnectionKeepIt)
{
    StartPrinter();
    ASSERT_EQ(LockPort(), 0);
    int sent = 0;
    EXPECT_EQ(VXWriteFileNet("\x1BiFI", 4, &sent), 1);
    EXPECT_EQ(VXWriteFileNet("\x1BiFI", 4, &sent), 1);
    EXPECT_GE(vx::net::CurrentSocket(), 0);
    UnlockPort();
    ASSERT_TRUE(printer.WaitForConnections(1));
    EXPECT_EQ(printer.Connections().size(), 1u);
    EXPECT_EQ(printer.Connections()[0], "\x1BiFI\x1BiFI");
}

// Printers on ports 9100, 9101 and 9102, as a print server serves several: the port after the
// address picks the one, and a bad port connects nowhere.
TEST_F(VxNet, PortAfterTheAddressPicksThePrinter)
{
    const int ports[] = {9100, 9101, 9102};
    FakePrinter printers[3];
    FakePrinter::Options options;
    options.port = 9101;
    ASSERT_TRUE(printers[1].Start(options));
    const std::string host = printers[1].address();
    options.port = 9102;
    ASSERT_TRUE(printers[2].Start(options));
    options.port = 9100;
    ASSERT_TRUE(printers[0].Start(options));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(ports[i]);
        const std::string address = printers[i].address() + ":" + std::to_string(ports[i]);
        ASSERT_EQ(VXFileInitNet(address.c_str()), 1);
        int sent = 0;
        const std::string data = "printer " + std::to_string(i);
        EXPECT_EQ(VXWriteFileNet(data.data(), int(data.size()), &sent), 1);
        ASSERT_TRUE(printers[i].WaitForConnections(1));
        EXPECT_EQ(printers[i].Received(), data);
        // Nobody listens on 9100 of the other printers' addresses.
        if (i > 0) {
            ASSERT_EQ(VXFileInitNet(printers[i].address().c_str()), 1);
            EXPECT_EQ(LockPort(), 2);
            UnlockPort();
        }
    }
    for (const char* bad : {":", ":0", ":65536", ":91a", ":-1"}) {
        ASSERT_EQ(VXFileInitNet((host + bad).c_str()), 1);
        EXPECT_EQ(LockPort(), 2) << bad;
        UnlockPort();
    }
    EXPECT_EQ(printers[1].Connections().size(), 1u);
}

TEST_F(VxNet, BadArgumentsAndAbsentPrintersAreRefused)
{
    int sent = 9;
    VXFileInitNet("");
    EXPECT_EQ(VXWriteFileNet("x", 1, &sent), 0);
    EXPECT_EQ(sent, 0);
    StartPrinter();
    EXPECT_EQ(VXWriteFileNet("x", -1, &sent), 0);
    // Nobody listens on a fresh loopback address: refused at once.
    VXFileInitNet(vx::test::UniqueLoopbackAddress().c_str());
    EXPECT_EQ(LockPort(), 2);
    EXPECT_EQ(vx::net::CurrentSocket(), -1);
    EXPECT_EQ(VXWriteFileNet("x", 1, &sent), 0);
    VXFileInitNet("printer.example");
    EXPECT_EQ(LockPort(), 2); // names are resolved by the caller first
    // An address longer than the field is cut, not copied past it.
    const std::string longText(400, '1');
    EXPECT_EQ(VXFileInitNet(longText.c_str()), 1);
    EXPECT_EQ(LockPort(), 2);
}

TEST_F(VxNet, SecondLockClosesTheFirstConnection)
{
    StartPrinter();
    ASSERT_EQ(LockPort(), 0);
    ASSERT_EQ(LockPort(), 0);
    // The printer sees the first connection end: its socket was closed, not left behind.
    ASSERT_TRUE(printer.WaitForConnections(1));
    EXPECT_TRUE(printer.Connections()[0].empty());
    EXPECT_GE(vx::net::CurrentSocket(), 0);
}

} // namespace
