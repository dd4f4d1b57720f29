// Readiness, status and file list against a private snmpd serving the printer's objects.
#include "vx/base/registry.h"
#include "vx/testing/fakeprinter.h"
#include "vx/testing/snmpagent.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/transfer/unitfilesinternal.h"
#include "vx/transfer/vxunitfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using vx::test::SnmpAgent;

// Drives the transfer library's exported calls over real SNMP exchanges on loopback and checks
// return values, buffer bytes and the number of exchanges made. The fixture points the registry at
// a temporary directory, sets the session, picks a fresh address and opens the library; a test
// then starts the agent there, or leaves it off to get a silent printer. Expected values are
// planted in the agent first and then read back through the library. The session, the exchange
// hook, the exchange count and the registry roots are state shared by the whole process, so the
// tests compare counts as differences and the fixture sets up the rest again each time.
constexpr int kAgentPort = 1161;
// Fourteen numbers, the length the tests pass beside the array. It has to stay the same object as
// kStatusText, which names it to the agent.
const uint32_t kStatusOid[] = {1, 3, 6, 1, 4, 1, 7093, 3, 3, 9, 1, 6, 3, 0};
const uint32_t kCountOid[] = {1, 3, 6, 1, 4, 1, 7093, 3, 3, 9, 1, 6, 4, 0};
const char kStatusText[] = "1.3.6.1.4.1.7093.3.3.9.1.6.3.0";

// Builds one 128-byte file record: four leading bytes, then the title at offset 32, zeros
// elsewhere. The copy has no bound of its own, so a title may be at most 96 characters. A mark of
// 0x90 gives a record the library accepts; 0x91 gives one it passes over.
std::string Header(const std::string& title, uint8_t mark = 0x90)
{
    std::string h(128, '\0');
    h[0] = char(mark);
    h[1] = char(0x80);
    h[2] = 0x21;
    h[3] = 0x4A;
    std::memcpy(&h[32], title.data(), title.size());
    return h;
}

// A relay in front of the agent that swallows the first requests, as a busy printer drops
// them: the library's second try is what gets through.
class DroppingRelay {
public:
    // Listens on the printer's port at one address and talks to the agent from a second socket.
    // The thread starts last, once the agent's address is filled in, and only if every step
    // worked; otherwise it stays unjoinable and ok() tells the test.
    DroppingRelay(const std::string& address, const std::string& agent, int drop) : drop_(drop)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        up_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa = Address(address);
        // The chain stops at the first failure, so the pipe is made only after the bind worked.
        // Until then its ends stay -1, which the destructor takes as nothing to close.
        ok_ = fd_ >= 0 && up_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && pipe(wake_) == 0;
        agent_ = Address(agent);
        if (ok_)
            thread_ = std::thread([this] { Run(); });
    }
    // The byte in the pipe wakes the poll, which has no timeout and would otherwise keep join
    // waiting forever. The descriptors are closed only after the join, because the thread uses
    // them until it returns.
    ~DroppingRelay()
    {
        if (thread_.joinable()) {
            (void)!write(wake_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {fd_, up_, wake_[0], wake_[1]})
            if (fd >= 0)
                close(fd);
    }
    bool ok() const { return ok_; }
    int dropped() const { return dropped_; }

private:
    static sockaddr_in Address(const std::string& host)
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(kAgentPort);
        inet_pton(AF_INET, host.c_str(), &sa.sin_addr);
        return sa;
    }
    // Passes requests from fd_ to the agent and answers from up_ back to the client, until the
    // pipe becomes readable or poll fails. One thread does both directions, so client and buf need
    // no lock.
    void Run()
    {
        sockaddr_in client{};
        for (;;) {
            pollfd p[3] = {{fd_, POLLIN, 0}, {up_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(p, 3, -1) <= 0 || p[2].revents)
                return;
            char buf[4096];
            if (p[0].revents & POLLIN) {
                // Set again for each datagram, because recvfrom overwrites it with the length of
                // the sender's address.
                socklen_t len = sizeof client;
                const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&client), &len);
                // With drop_ at 1, the first request finds 0 < 1 and is only counted; the second
                // finds 1 < 1 false and goes on to the agent.
                if (n > 0 && dropped_ < drop_)
                    ++dropped_;
                else if (n > 0)
                    sendto(up_, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&agent_), sizeof agent_);
            }
            // The answer goes to whoever sent the latest request, so the relay serves one client
            // at a time.
            if (p[1].revents & POLLIN) {
                const ssize_t n = recv(up_, buf, sizeof buf, 0);
                if (n > 0)
                    sendto(fd_, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
            }
        }
    }

    int fd_ = -1, up_ = -1, wake_[2] = {-1, -1};
    bool ok_ = false;
    int drop_;
    // Atomic because the test reads it while the relay's thread may be counting.
    std::atomic<int> dropped_{0};
    sockaddr_in agent_{};
    std::thread thread_;
};

class VxUnitFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any query, so that a community written by a test lands in its own temporary
        // directory and the others still see the default.
        vx::SetRegistryRoots(dir / "hkcu", dir / "hklm");
        // One long try: a repeated get would move the agent on to the next file of the list.
        vx::unitfiles::SetSession({kAgentPort, 5000, 0});
        vx::unitfiles::SetExchangeHook({});
        address = vx::test::UniqueLoopbackAddress();
        ASSERT_EQ(Open(), 1);
    }
    // The hook is cleared here as well as in SetUp, since it may hold references to locals of a
    // test that ended early.
    void TearDown() override
    {
        vx::unitfiles::SetExchangeHook({});
        Close();
        vx::ResetRegistryRoots();
    }
    void StartAgent(const std::string& community = "vorlak")
    {
        ASSERT_TRUE(agent.Start(address, kAgentPort, community)) << agent.error();
        agent.SetReady(0, 0);
    }
    void SetCommunity(const char16_t* value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(vx::unitfiles::kSettingsKey), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
        // The size is in bytes and includes the terminator: "quorra7" has 7 units, so (7 + 1) * 2
        // = 16.
        const DWORD size = DWORD((std::char_traits<char16_t>::length(value) + 1) * 2);
        ASSERT_EQ(RegSetValueExW(key, reinterpret_cast<LPCWSTR>(vx::unitfiles::kCommunityValue), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value), size),
                  0);
        RegCloseKey(key);
    }

    vx::test::TempDir dir;
    std::string address;
    SnmpAgent agent;
};

TEST(VxUnitFilesExports, LibraryExportsExactlyTheFileListApi)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL keeps
    // the library's names out of the global scope, so the RTLD_DEFAULT lookup below finds the
    // process's own function.
    void* lib = dlopen(VxTestPath("VX_TRANSFER_LIBRARIES"), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"Open", "Close", "DllMain", "GetFileList", "GetTransferStatus", "IsReady"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "snmp_sess_open"), dlsym(RTLD_DEFAULT, "snmp_sess_open")); // not its own copy
    // The mangled name of vx::unitfiles::Community(), an internal function that must stay hidden.
    // The string has to follow any change of its name or signature, or the lookup finds nothing
    // for the wrong reason.
    EXPECT_EQ(dlsym(lib, "_ZN2vx9unitfiles9CommunityB5cxx11Ev"), nullptr);
    dlclose(lib);
}

TEST_F(VxUnitFiles, QueriesBeforeOpenAnswerNothing)
{
    // Undoes the Open of SetUp. The address used below is well formed, so the refusals come from
    // the closed library, and the unchanged count shows that no request was sent.
    Close();
    const int before = vx::unitfiles::ExchangeCount();
    uint8_t out[128];
    uint8_t list[128];
    EXPECT_EQ(IsReady("127.0.0.1"), 0);
    EXPECT_EQ(GetTransferStatus("127.0.0.1", kStatusOid, 14, out), 0);
    EXPECT_EQ(GetFileList("127.0.0.1", list, 1), 0);
    EXPECT_EQ(vx::unitfiles::ExchangeCount(), before);
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(Open(), 1); // once bound, bound
}

TEST_F(VxUnitFiles, ReadyWhenBothReadinessObjectsAreZero)
{
    StartAgent();
    const struct {
        long first, second;
        int ready;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {3, 0, 0}, {-1, -1, 0}};
    for (const auto& c : cases) {
        agent.SetReady(c.first, c.second);
        EXPECT_EQ(IsReady(address.c_str()), c.ready) << c.first << "," << c.second;
    }
    // A missing object or one that is no number is no readiness.
    agent.Remove("1.3.6.1.4.1.11.2.3.9.1.1.2.18.0");
    EXPECT_EQ(IsReady(address.c_str()), 0);
    // Four zero bytes would read as the number 0 if the value's type were not checked.
    agent.SetOctets("1.3.6.1.4.1.11.2.3.9.1.1.2.18.0", std::string(4, '\0'));
    EXPECT_EQ(IsReady(address.c_str()), 0);
    EXPECT_EQ(IsReady(nullptr), 0);
}

TEST_F(VxUnitFiles, TransferStatusIsCopiedNoFurtherThanItsValue)
{
    StartAgent();
    const std::string record = vx::test::StatusRecord(0x4A21, true, 5000);
    agent.SetStatus(record);
    uint8_t out[128];
    // The 0xEE fill tells bytes the call set to zero from bytes it never wrote: 32 bytes of
    // record, then 96 zeros, make up the 128.
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(GetTransferStatus(address.c_str(), kStatusOid, 14, out), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 32), record);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 32, 96), std::string(96, '\0'));

    // The file count: two bytes, low first.
    agent.SetFileCount(0x0102);
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(GetTransferStatus(address.c_str(), kCountOid, 14, out), 1);
    EXPECT_EQ(out[0], 0x02);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(out[2], 0);

    // A value longer than the record is cut at 128 bytes.
    agent.SetStatus(std::string(300, 'L'));
    ASSERT_EQ(GetTransferStatus(address.c_str(), kStatusOid, 14, out), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 128), std::string(128, 'L'));
}

TEST_F(VxUnitFiles, MistypedOrMissingStatusLeavesTheBufferAlone)
{
    StartAgent();
    uint8_t out[128];
    std::memset(out, 0xEE, sizeof out);
    agent.SetInteger(kStatusText, 129);
    EXPECT_EQ(GetTransferStatus(address.c_str(), kStatusOid, 14, out), 0);
    agent.Remove(kStatusText);
    EXPECT_EQ(GetTransferStatus(address.c_str(), kStatusOid, 14, out), 0);
    // One check covers both refusals above, as the buffer is not filled again between them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 128), std::string(128, '\xEE'));
    EXPECT_EQ(GetTransferStatus(address.c_str(), kStatusOid, 0, out), 0);
    EXPECT_EQ(GetTransferStatus(address.c_str(), kStatusOid, 14, nullptr), 0);
}

TEST_F(VxUnitFiles, FileListReadsOneHeaderPerRecord)
{
    StartAgent();
    const std::string a = Header("LABEL1"), b = Header("DB"), c = Header("IMG");
    agent.SetFileList({a, b, c});
    std::string buffer(3 * 128, '\xEE');
    ASSERT_EQ(GetFileList(address.c_str(), buffer.data(), 3), 1);
    EXPECT_EQ(buffer, a + b + c);
}

// A rejected record costs only its own slot: the third is still read and placed at offset 256. The
// short one keeps its leading bytes and title, and its 40 bytes are followed by 88 zeros.
TEST_F(VxUnitFiles, FileListKeepsRecordsWhoseAnswerIsNoHeader)
{
    StartAgent();
    const std::string good = Header("GOOD"), bad = Header("BAD", 0x91);
    const std::string shortOne = Header("SHORT").substr(0, 40);
    agent.SetFileList({good, bad, shortOne});
    std::string buffer(3 * 128, '\xEE');
    ASSERT_EQ(GetFileList(address.c_str(), buffer.data(), 3), 1);
    EXPECT_EQ(buffer.substr(0, 128), good);
    EXPECT_EQ(buffer.substr(128, 128), std::string(128, '\xEE')); // untouched
    EXPECT_EQ(buffer.substr(256), shortOne + std::string(88, '\0')); // never past the value
}

TEST_F(VxUnitFiles, FakePrinterStateReadsBack)
{
    // What the fake printer holds is what the agent serves, the way the library program reads it.
    vx::test::FakePrinter::Options options;
    options.printerId = 0x1234;
    options.list128 = true;
    options.cancelThreshold = 70000;
    vx::test::FakePrinter printer;
    ASSERT_TRUE(printer.Start(options));
    printer.SetFiles({Header("ONE"), Header("TWO")});
    StartAgent();
    agent.ServeFrom(printer);

    EXPECT_EQ(IsReady(address.c_str()), 1);
    uint8_t status[128];
    ASSERT_EQ(GetTransferStatus(address.c_str(), kStatusOid, 14, status), 1);
    // Numbers are stored low byte first: the id 0x1234 gives 0x34, 0x12 at offsets 3 and 4, and
    // the threshold 70000, which is 0x11170, gives 0x70, 0x11, 0x01, 0 from offset 24.
    const uint8_t expected[32] = {0x81, 0x20, 0x42, 0x34, 0x12, 0x30, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0,    0,    0,    0,    0,    0,    0, 0, 0x70, 0x11, 0x01, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(status, expected, 32), 0);
    uint8_t count[128];
    ASSERT_EQ(GetTransferStatus(address.c_str(), kCountOid, 14, count), 1);
    // An ASSERT, because the buffer and the call below are sized for exactly two records.
    ASSERT_EQ(count[0] | count[1] << 8, 2);
    std::string buffer(2 * 128, '\0');
    ASSERT_EQ(GetFileList(address.c_str(), buffer.data(), 2), 1);
    EXPECT_EQ(buffer, printer.Files()[0] + printer.Files()[1]);
}

TEST_F(VxUnitFiles, CommunityComesFromTheSettings)
{
    StartAgent("quorra7");
    // The refused query waits out its full time on each of its two tries, so 200 ms keeps that to
    // about 0.4 s. The long wait returns before the query that must succeed.
    vx::unitfiles::SetSession({kAgentPort, 200, 0});
    EXPECT_EQ(vx::unitfiles::Community(), "vorlak");
    EXPECT_EQ(IsReady(address.c_str()), 0); // the agent ignores the default community
    SetCommunity(u"quorra7");
    // The new value shows without another Close and Open, so the setting is not fixed when the
    // library is opened.
    EXPECT_EQ(vx::unitfiles::Community(), "quorra7");
    vx::unitfiles::SetSession({kAgentPort, 5000, 0});
    EXPECT_EQ(IsReady(address.c_str()), 1);
}

TEST_F(VxUnitFiles, SecondQueryWhileOneRunsGetsNothingWithoutAnExchange)
{
    StartAgent();
    agent.SetStatus(vx::test::StatusRecord(1));
    // Starting at -1 makes the checks for 0 fail if the hook never ran.
    int inner = -1, innerStatus = -1, innerList = -1, exchanges = -1;
    vx::unitfiles::SetExchangeHook([&] {
        // Lets the hook act on the first exchange only, so a later one does not start the thread
        // again.
        vx::unitfiles::SetExchangeHook({});
        const int before = vx::unitfiles::ExchangeCount();
        std::thread other([&] {
            uint8_t out[128];
            inner = IsReady(address.c_str());
            innerStatus = GetTransferStatus(address.c_str(), kStatusOid, 14, out);
            innerList = GetFileList(address.c_str(), out, 1);
        });
        // Joining inside the hook holds the outer query open until all three inner calls have
        // returned.
        other.join();
        exchanges = vx::unitfiles::ExchangeCount() - before;
    });
    EXPECT_EQ(IsReady(address.c_str()), 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(innerStatus, 0);
    EXPECT_EQ(innerList, 0);
    EXPECT_EQ(exchanges, 0);
    EXPECT_EQ(IsReady(address.c_str()), 1); // the flag is free again
}

TEST_F(VxUnitFiles, PrinterThatAnswersOnlyTheSecondCallStillCounts)
{
    StartAgent();
    agent.SetStatus(vx::test::StatusRecord(0x4A21));
    // One try per call, so the repeated call is what answers; the lost request never comes back,
    // so its wait is spent whole, and the wait is long enough for a loaded machine's agent.
    vx::unitfiles::SetSession({kAgentPort, 2000, 0});
    const std::string front = vx::test::UniqueLoopbackAddress();
    {
        DroppingRelay relay(front, address, 1);
        ASSERT_TRUE(relay.ok());
        EXPECT_EQ(IsReady(front.c_str()), 1);
        EXPECT_EQ(relay.dropped(), 1);
    }
    {
        // A new relay starts its drop count at 0 again. It can bind the same address because the
        // first one closed its sockets at the end of its block.
        DroppingRelay relay(front, address, 1);
        ASSERT_TRUE(relay.ok());
        uint8_t out[128];
        EXPECT_EQ(GetTransferStatus(front.c_str(), kStatusOid, 14, out), 1);
        EXPECT_EQ(out[0], 0x81);
    }
}

TEST_F(VxUnitFiles, AddressesOtherThanIpv4TextAreRefused)
{
    const int before = vx::unitfiles::ExchangeCount();
    uint8_t out[128];
    // Net-SNMP itself takes host names, ports and transport prefixes in a peer name, so these must
    // be turned away before it sees them. The unchanged count shows that happens before any
    // exchange.
    for (const char* bad : {"", "printer.example", "127.0.0.1:161", "tcp:127.0.0.1", "udp6:[::1]"}) {
        EXPECT_EQ(IsReady(bad), 0) << bad;
        EXPECT_EQ(GetTransferStatus(bad, kStatusOid, 14, out), 0) << bad;
        EXPECT_EQ(GetFileList(bad, out, 1), 0) << bad;
    }
    EXPECT_EQ(vx::unitfiles::ExchangeCount(), before);
}

TEST_F(VxUnitFiles, SilentPrinterAnswersNotReadyAfterTwoTries)
{
    vx::unitfiles::SetSession({kAgentPort, 50, 0});
    const int before = vx::unitfiles::ExchangeCount();
    EXPECT_EQ(IsReady(address.c_str()), 0); // nothing listens there
    EXPECT_EQ(vx::unitfiles::ExchangeCount() - before, 2);
    uint8_t list[256];
    std::memset(list, 0xEE, sizeof list);
    // The result 1 does not promise records: a caller can tell an empty slot only by what it put
    // in the buffer beforehand.
    EXPECT_EQ(GetFileList(address.c_str(), list, 2), 1); // the query ran; nothing came
    EXPECT_EQ(std::string(reinterpret_cast<char*>(list), 256), std::string(256, '\xEE'));
}

// A count of 4096 from a printer that then stays silent: one try, not one per record.
TEST_F(VxUnitFiles, SilentFileListEndsAtItsFirstUnansweredRecord)
{
    vx::unitfiles::SetSession({kAgentPort, 50, 0});
    std::vector<uint8_t> list(4096 * 128, 0xEE);
    const int before = vx::unitfiles::ExchangeCount();
    // At 50 ms a record, waiting for all 4096 would take over 200 seconds.
    EXPECT_EQ(GetFileList(address.c_str(), list.data(), 4096), 1);
    EXPECT_EQ(vx::unitfiles::ExchangeCount() - before, 1);
    EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](uint8_t b) { return b == 0xEE; }));
}

// A printer that answers every record, but slowly: the list ends when its time is up.
TEST_F(VxUnitFiles, FileListEndsWhenItsTimeIsUp)
{
    StartAgent();
    agent.SetFileList({Header("A"), Header("B"), Header("C")});
    vx::unitfiles::Session session{kAgentPort, 1000, 2};
    // A budget of zero is used up before the first record, so the outcome does not depend on
    // timing: no exchange and an untouched buffer, although the agent would answer.
    session.listBudgetMs = 0;
    vx::unitfiles::SetSession(session);
    std::string buffer(3 * 128, '\xEE');
    const int before = vx::unitfiles::ExchangeCount();
    EXPECT_EQ(GetFileList(address.c_str(), buffer.data(), 3), 1);
    EXPECT_EQ(vx::unitfiles::ExchangeCount() - before, 0);
    EXPECT_EQ(buffer, std::string(3 * 128, '\xEE'));
}

} // namespace
