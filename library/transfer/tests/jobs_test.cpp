// The engine against the real peers: a private cupsd whose queues lead to the fake printer on
// a pseudo-terminal (serial:) or on port 9100 (socket://), with testing/snmp's agent beside it.
#include "fixture.h"

#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/libtransfer/links.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/fakeprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/sendcoreanswer.h"
#include "vx/testing/snmpagent.h"
#include "vx/transfer/unitfilesinternal.h"

#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using namespace vx::xfer;
using vx::test::W;

using vx::test::FixedPrinterList;

// Runs whole jobs against fake printers behind a private spooler: status checks, sending, listing,
// backup, deletion and cancelling. PeersTest starts the spooler and binds the transports;
// LocalTest adds a printer on a pseudo-terminal, and NetworkTest one on a socket with an SNMP
// agent answering beside it. A queue must exist before the printer list that names it is selected.
// The transfer manager is shared by the cases, so they give it a list of their own. Outcomes are
// read from the message boxes, the job status and what the fake printer recorded.
constexpr const char* kDriver = "Quillon Q-L62 Sample";

class PeersTest : public vx::test::TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // The skip returns from this function only, so derived SetUps must test IsSkipped before
        // they go on.
        if (!cups_.Ok())
            GTEST_SKIP() << "private cupsd did not start";
        // Turns the id check back on, in case an earlier case ended before doing so.
        SetNoCheckPrinterId(0);
        ASSERT_TRUE(BindTransportLibraries());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the transports go before the base class resets the
        // converter and hooks.
        UnbindTransportLibraries();
        TransferTest::TearDown();
    }
    bool Queue(const std::string& name, const std::string& uri) { return cups_.AddQueueUri(name, uri, "q-l62.ppd"); }
    // Makes the list hold the entries and selects the first.
    bool Select(std::vector<TransferPrinterEntry> entries)
    {
        auto list = std::make_unique<FixedPrinterList>();
        list->entries = std::move(entries);
        // Copied first, because the list is moved into the manager on the next line. The entries
        // must not be empty, since front() is read.
        const CString first = list->entries.front().name;
        GetTransferManager().SetPrinterList(std::move(list));
        return GetTransferManager().SetTransferPrinter(first);
    }
    // File i is titled FILEi and holds size * i bytes of the letter 'a' + i, so a mix-up shows in
    // both length and content. With size 5000, file 3 is 15000 times 'd'.
    std::vector<CString> WriteFiles(uint16_t id, int n, size_t size)
    {
        std::vector<CString> paths;
        for (int i = 1; i <= n; ++i) {
            const std::string path = dir_ / ("file" + std::to_string(i) + ".tq3");
            vx::test::WriteBytes(path, vx::test::Tq3(id, 0x100, "FILE" + std::to_string(i), std::string(size * i, char('a' + i))));
            paths.push_back(W(path));
        }
        return paths;
    }

    vx::test::PrivateCups cups_;
};

// One printer on a serial queue. The fake's state is shared with the port's handler, so a case can
// change the status or inject a failure while the port is running.
class LocalTest : public PeersTest {
protected:
    void SetUp() override
    {
        PeersTest::SetUp();
        // Without this a skipped base SetUp would be followed by queue calls to a spooler that did
        // not start.
        if (IsSkipped())
            return;
        ASSERT_TRUE(port_.Start());
        port_.AddHandler(vx::test::SendcoreHandler(printer_));
        printer_->status = vx::test::StatusRecord(0x4C34, true, 0, '1');
        ASSERT_TRUE(Queue("VxLocal", "serial:" + port_.path()));
        ASSERT_TRUE(Select({{u"VxLocal", W("serial:" + port_.path()), W(kDriver), 0x4C34, true}}));
        EXPECT_FALSE(IsNetworkTransport());
    }
    void TearDown() override
    {
        // The port stops while the spooler and the transports still exist.
        port_.Stop();
        PeersTest::TearDown();
    }
    vx::test::FakePortPrinter port_;
    std::shared_ptr<vx::test::SendcorePrinter> printer_ = std::make_shared<vx::test::SendcorePrinter>();
};

TEST_F(LocalTest, StatusNamesThePrinterAndItsListFormat)
{
    // Bytes 3 and 4 hold the id, low byte first: 0x30 0x51 is 0x5130. Byte 5 is the language
    // digit. The length is given because the text ends in a zero byte.
    const std::string proof("\x81\x20\x42\x30\x51\x31\x01\x00", 8);
    printer_->status = proof + std::string(24, '\0');
    ASSERT_TRUE(Select({{u"VxLocal", W("serial:" + port_.path()), W(kDriver), 0x5130, true}}));
    EXPECT_EQ(CheckTransferStatus(), 2);
    EXPECT_EQ(ConversionLanguageDigit(), '1');
    // Byte 3 is now 0x31, so the printer names 0x5131 and no longer fits the entry's 0x5130.
    printer_->status = std::string("\x81\x20\x42\x31\x51\x31\x01\x00", 8) + std::string(24, '\0');
    EXPECT_EQ(CheckTransferStatus(), 0);
    SetNoCheckPrinterId(1);
    printer_->inits = 0;
    // With the check switched off the answer is 1 and the printer is not asked at all, as the
    // untouched init counter shows.
    EXPECT_EQ(CheckTransferStatus(), 1);
    EXPECT_EQ(printer_->inits, 0);
    SetNoCheckPrinterId(0);
}

TEST_F(LocalTest, SendListsReceiveDeleteOnThePort)
{
    const auto paths = WriteFiles(0x4C34, 3, 5000);
    SendFilesToPrinter(paths, false);
    // One box for the whole job, not one for each file.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], Text(10313));
    ASSERT_EQ(printer_->store->All().size(), 3u);
    EXPECT_EQ(printer_->store->All()[2].body, std::string(15000, 'd'));
    // Only bodies count: the three 64-byte headers are not in the 30000.
    EXPECT_EQ(GetTransferProgress().bytesDone.load(), 5000u + 10000u + 15000u);

    // The 128-byte list (byte 6 of the status), then the 64-byte one.
    std::vector<CTrFileHeader> list;
    ASSERT_EQ(GetPrinterFileList(list), 3);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Bytes()[1], 128);
    // The second argument switches the long list off, so the headers shrink to 64 bytes.
    printer_->status = vx::test::StatusRecord(0x4C34, false);
    ASSERT_EQ(GetPrinterFileList(list), 3);
    EXPECT_EQ(list[0].Bytes()[1], 64);
    printer_->status = vx::test::StatusRecord(0x4C34, true);

    // Backed up with their sums; a name that is there already gets the kind and key names.
    std::vector<tagFILELISTITEM> items;
    // Listed again, since the backup items below copy 128 header bytes each.
    ASSERT_EQ(GetPrinterFileList(list), 3);
    for (const auto& h : list) {
        tagFILELISTITEM item;
        std::strcpy(item.szFileName, HeaderTitle(h.Bytes()).c_str());
        std::memcpy(item.header, h.Bytes(), 128);
        items.push_back(item);
    }
    const std::string backup = dir_ / "backup";
    std::filesystem::create_directories(backup);
    // Occupies the first name so that the backup has to choose another.
    vx::test::WriteBytes(backup + "/FILE1.tq3", "taken");
    ResetBoxes();
    BackupFromPrinter(W(backup), items);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10313)});
    ASSERT_EQ(LastBackupFiles().size(), 3u);
    const std::string renamed = vx::ToUtf8(LastBackupFiles()[0].View());
    // The "-" is what the fake converter answers for key number 0.
    EXPECT_EQ(renamed, backup + "/FILE1(" + Text(1131) + ")(-).tq3");
    // The file was sent with a 64-byte header but comes back with the list's 128-byte one, so the
    // body starts at 128.
    EXPECT_EQ(vx::test::ReadBytes(renamed).substr(128), std::string(5000, 'b'));
    for (const CString& p : LastBackupFiles())
        EXPECT_TRUE(IsWholeTransferFile(p));

    DeletePrinterFiles(list);
    EXPECT_TRUE(printer_->store->All().empty());
    ResetBoxes();
    // An empty selection ends in a message of its own, 10312.
    DeletePrinterFiles({});
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10312)});
}

TEST_F(LocalTest, ProbingAnotherPrinterLeavesTheCurrentOne)
{
    // Both queues lead to the same port, so one fake printer answers for either, and only the ids
    // in the list differ.
    ASSERT_TRUE(Queue("VxLocalToo", "serial:" + port_.path()));
    ASSERT_TRUE(Select({{u"VxLocal", W("serial:" + port_.path()), W(kDriver), 0x4C34, true},
                        {u"VxLocalToo", W("serial:" + port_.path()), W(kDriver), 0x4C35, true}}));
    // The other printer's id is not the one the printer names.
    EXPECT_EQ(ProbePrinterStatus(u"VxLocalToo", W("serial:" + port_.path())), 0);
    // Probing must put the selection back, even when the probe failed.
    EXPECT_EQ(GetTransferPrinterName(), u"VxLocal");
    EXPECT_EQ(GetTransferPrinterId(), 0x4C34);
    printer_->status = vx::test::StatusRecord(0x4C35, false);
    EXPECT_EQ(ProbePrinterStatus(u"VxLocalToo", W("serial:" + port_.path())), 1);
    EXPECT_EQ(GetTransferPrinterId(), 0x4C34);
    // The fake still names 0x4C35, so the check of the current printer, expected to be 0x4C34, now
    // fails.
    EXPECT_EQ(CheckTransferStatus(), 0);
}

TEST_F(LocalTest, StartChoosesTheFirstPrinterOfEachIdUnlessOneIsSet)
{
    auto list = std::make_unique<FixedPrinterList>();
    // The first entry has no printer information and the third repeats an id, so two of the four
    // remain, one for each id.
    list->entries = {{u"NoInfo", u"usb://Quillon/X", W(kDriver), 0, false},
                     {u"VxLocal", W("serial:" + port_.path()), W(kDriver), 0x4C34, true},
                     {u"SameId", u"usb://Quillon/Y", W(kDriver), 0x4C34, true},
                     {u"OtherId", u"usb://Quillon/Z", W(kDriver), 0x4C35, true}};
    GetTransferManager().SetPrinterList(std::move(list));
    // An empty name means that no printer is set, which leaves the choice to the manager.
    ASSERT_TRUE(GetTransferManager().Initialize(u""));
    EXPECT_TRUE(GetTransferManager().IsInitialized());
    EXPECT_EQ(GetTransferManager().PrintersWithInfo().size(), 2u);
    EXPECT_EQ(GetTransferPrinterName(), u"VxLocal");
    EXPECT_EQ(GetTransferPrinterId(), 0x4C34);
    EXPECT_TRUE(Boxes().empty());

    // None with printer information: string 1919.
    auto none = std::make_unique<FixedPrinterList>();
    none->entries = {{u"NoInfo", u"usb://Quillon/X", W(kDriver), 0, false}};
    // A manager of its own, so the failed start does not touch the shared one.
    TransferManager manager;
    manager.SetPrinterList(std::move(none));
    EXPECT_FALSE(manager.Initialize(u""));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(1919)});
}

TEST_F(LocalTest, UsablePrintersAreKnownAtStartAndFollowQueuesAddedAndRemoved)
{
    // The library's own printer list over the spooler.
    GetTransferManager().SetPrinterList(MakeLibraryPrinterList());
    const auto usable = [] {
        std::vector<std::u16string> names;
        for (const TransferPrinterEntry& e : GetTransferManager().TransferPrinters())
            names.emplace_back(e.name.GetString());
        return names;
    };
    using Names = std::vector<std::u16string>;
    ASSERT_TRUE(GetTransferManager().Initialize(u""));
    // Known when the start ends, before any poll: what opens next builds on them.
    EXPECT_EQ(usable(), Names{u"VxLocal"});
    // Nothing changed since the start, so the first poll reports no change.
    EXPECT_FALSE(GetTransferManager().RefreshTransferPrinters());

    struct Step {
        std::string lpadmin;  // empty: a queue added
        bool changed;
        Names names;
    };
    // The steps build on each other: the second removes the queue the first added. The third
    // alters a setting of a queue without adding or removing one, which must not count as a
    // change.
    const Step steps[] = {
        {"", true, {u"VxLocal", u"VxLater"}},
        {"-x VxLater", true, {u"VxLocal"}},
        {"-p VxLocal -o printer-is-shared=false", false, {u"VxLocal"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lpadmin);
        if (s.lpadmin.empty())
            ASSERT_TRUE(Queue("VxLater", "serial:" + port_.path()));
        else
            ASSERT_TRUE(cups_.Lpadmin(s.lpadmin));
        EXPECT_EQ(GetTransferManager().RefreshTransferPrinters(), s.changed);
        EXPECT_EQ(usable(), s.names);
        // The one-per-model list follows too.
        EXPECT_EQ(GetTransferManager().PrintersWithInfo().size(), 1u);
    }
    // Replaces the list over the spooler with an empty one, as this case's spooler ends with the
    // fixture while the manager lives on.
    GetTransferManager().SetPrinterList(std::make_unique<FixedPrinterList>());
}

TEST_F(LocalTest, FailingBackupKeepsTheFilesReceivedWhole)
{
    SendFilesToPrinter(WriteFiles(0x4C34, 4, 3000), false);
    std::vector<CTrFileHeader> list;
    ASSERT_EQ(GetPrinterFileList(list), 4);
    std::vector<tagFILELISTITEM> items;
    for (const auto& h : list) {
        tagFILELISTITEM item;
        std::strcpy(item.szFileName, HeaderTitle(h.Bytes()).c_str());
        std::memcpy(item.header, h.Bytes(), 128);
        items.push_back(item);
    }
    // The third receive is refused, so two files are complete and the fourth is not to be left
    // behind either.
    printer_->refuseReceiveAt = 3;
    ResetBoxes();
    BackupFromPrinter(W(dir_.path()), items);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10315)});
    EXPECT_TRUE(std::filesystem::exists(dir_ / "FILE1.tq3") && std::filesystem::exists(dir_ / "FILE2.tq3"));
    // The record lists just the files that were received whole.
    EXPECT_EQ(LastBackupFiles().size(), 2u);
    // file1..4.tq3 are the sent ones; the backup's third and fourth are gone.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "FILE3.tq3"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "FILE4.tq3"));

    // A body whose sum differs: status 16, the file removed.
    printer_->refuseReceiveAt = 0;
    printer_->corruptReceived = true;
    ResetBoxes();
    // A fresh folder, so that FILE1.tq3 is free and nothing from the first backup can be mistaken
    // for a result.
    std::filesystem::create_directories(dir_ / "x");
    BackupFromPrinter(W(dir_ / "x"), {items[0]});
    EXPECT_EQ(TransferJobStatus(), 16);
    EXPECT_TRUE(LastBackupFiles().empty());
}

TEST_F(LocalTest, FileForAnotherPrinterIsRefusedBeforeSending)
{
    SendFilesToPrinter(WriteFiles(0x1111, 1, 10), false);
    // The first box explains the refused file, the second closes the job as failed.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[0].find(Text(1917)), std::string::npos);
    EXPECT_EQ(Boxes()[1], Text(10315));
    EXPECT_EQ(TransferJobStatus(), 16);
    // The id in the header is compared before any byte of the file goes out.
    EXPECT_TRUE(printer_->store->All().empty());
}

TEST_F(LocalTest, ModeChangeFollowsTheDriversSetting)
{
    // The selection in SetUp ran without the setting and sent no mode change.
    EXPECT_EQ(printer_->modeChanges, 0);
    HKEY key = nullptr;
    // The key ends in the driver's name, so it must match the driver given in the printer entry.
    const CString path = CString(u"SOFTWARE\\Quillon Industries, Ltd.\\Vellix\\Driver\\3.0\\") + W(kDriver);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.GetString(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              0);
    const DWORD one = 1;
    RegSetValueExW(key, u"TransferChangeCmd", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    // The setting is read at selection, so choosing the same printer again is enough to send the
    // command once.
    EXPECT_TRUE(GetTransferManager().SetTransferPrinter(u"VxLocal"));
    EXPECT_EQ(printer_->modeChanges, 1);
    // Removed again, because the key would otherwise make later selections send the command too.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.GetString());
}

TEST_F(PeersTest, PortTableOfTheSpoolersQueues)
{
    ASSERT_TRUE(Queue("VxUsb", "usb://Quillon/QL62?serial=1"));
    ASSERT_TRUE(Queue("VxSerial", "serial:/dev/ttyS9"));
    ASSERT_TRUE(Queue("VxNet", "socket://127.0.0.9"));
    ASSERT_TRUE(Queue("VxParallel", "parallel:/dev/lp9"));
    ASSERT_TRUE(Queue("VxStopped", "usb://Quillon/QL62?serial=2"));
    ASSERT_TRUE(Queue("VxRejecting", "serial:/dev/ttyS8"));
    ASSERT_TRUE(Queue("TORVUsb", "usb://Quillon/QL62?serial=3"));
    // Disabling stops a queue from printing while it still accepts jobs; rejecting, on the next
    // line, is the opposite state. CUPS_SERVER points the commands at the private spooler instead
    // of the system's.
    ASSERT_EQ(std::system(("CUPS_SERVER='" + cups_.Socket() + "' cupsdisable VxStopped").c_str()), 0);
    ASSERT_EQ(std::system(("CUPS_SERVER='" + cups_.Socket() + "' cupsreject VxRejecting").c_str()), 0);
    auto list = std::make_unique<FixedPrinterList>();
    // The port is left empty, so the choice has to rest on what the spooler says of each queue.
    for (const char* name : {"VxUsb", "VxSerial", "VxNet", "VxParallel", "VxStopped", "VxRejecting", "TORVUsb"})
        list->entries.push_back({W(name), CString(), W(kDriver), 0x4C34, true});
    GetTransferManager().SetPrinterList(std::move(list));
    std::vector<TransferPrinterEntry> chosen;
    ChooseTransferPorts(chosen);
    std::vector<std::string> names;
    for (const auto& e : chosen)
        names.push_back(vx::ToUtf8(e.name.View()));
    // The queue name does not decide the port; the TORV rule is the support check's.
    EXPECT_EQ(names, (std::vector<std::string>{"VxUsb", "VxSerial", "VxNet", "TORVUsb"}));
    EXPECT_TRUE(IsSupportedPrinter(u"VxUsb"));
    EXPECT_FALSE(IsSupportedPrinter(u"TORVUsb"));
    EXPECT_FALSE(IsSupportedPrinter(u"NoSuchQueue"));
    // With this registry key the TORV queue counts as supported; the empty key below brings the
    // rule back.
    vx::CurrentProfile().SetRegistryKey(u"TORV");
    EXPECT_TRUE(IsSupportedPrinter(u"TORVUsb"));
    vx::CurrentProfile().SetRegistryKey(u"");
    // The first refresh takes over the new list and reports a change; the second finds the same
    // printers.
    EXPECT_TRUE(GetTransferManager().RefreshTransferPrinters());
    EXPECT_FALSE(GetTransferManager().RefreshTransferPrinters());
}

// One printer on a socket queue. Files travel over the connection, while status and file lists
// come from the agent, so a case can change either side by itself.
class NetworkTest : public PeersTest {
protected:
    void SetUp() override
    {
        PeersTest::SetUp();
        if (IsSkipped())
            return;
        vx::test::FakePrinter::Options options;
        options.printerId = 0x4C34;
        ASSERT_TRUE(printer_.Start(options));
        // The engine reads the agent's port from this setting, so it must be the port the agent is
        // started on.
        ASSERT_TRUE(vx::test::UseAgentPort(1161));
        if (!agent_.Start(printer_.address(), 1161))
            GTEST_SKIP() << agent_.error();
        // From here the agent answers with the printer's own state until a case overrides it.
        agent_.ServeFrom(printer_);
        ASSERT_TRUE(Queue("VxNet", "socket://" + printer_.address()));
        ASSERT_TRUE(Select({{u"VxNet", W("socket://" + printer_.address()), W(kDriver), 0x4C34, true}}));
        EXPECT_TRUE(IsNetworkTransport());
    }
    void TearDown() override
    {
        // The agent stops first, since it serves from the printer.
        agent_.Stop();
        printer_.Stop();
        PeersTest::TearDown();
    }
    vx::test::FakePrinter printer_;
    vx::test::SnmpAgent agent_;
};

TEST_F(NetworkTest, ThreeFilesBecomeThreeTransfers)
{
    EXPECT_EQ(CheckTransferStatus(), 2);
    SendFilesToPrinter(WriteFiles(0x4C34, 3, 100), false);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10313)});
    // The printer takes the files when the job's connection ends.
    for (int i = 0; i < 400 && printer_.Files().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(printer_.Files().size(), 3u);
}

TEST_F(NetworkTest, CancelEndsTheJobWithoutTheRest)
{
    unsigned slept = 0;
    TransferHooks hooks;
    hooks.sleep = [&](unsigned ms) { slept += ms; };
    hooks.run = [](const std::function<void()>& job, UINT) {
        // Set before the worker starts, so the point of the cancel does not depend on timing.
        GetTransferProgress().cancelRequested = true;
        std::thread worker(job);
        // Joined, so that the job has ended before its boxes and status are checked.
        worker.join();
    };
    SetTransferHooks(hooks);
    SendFilesToPrinter(WriteFiles(0x4C34, 2, 200000), false);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10314)});
    EXPECT_EQ(TransferJobStatus(), 8);
    // A cancelled job must not go on to the waits that follow sending.
    EXPECT_EQ(slept, 0u);
    // The status check's connection and the job's: the job's ended after its first block.
    ASSERT_TRUE(printer_.WaitForConnections(2));
    // Connection 0 belongs to the status check. Fewer bytes than the first body shows that sending
    // broke off inside the first file.
    EXPECT_LT(printer_.Connections()[1].size(), 200000u);
    EXPECT_TRUE(printer_.Files().empty());
}

TEST_F(NetworkTest, AccentedNameGoesOverTheNetwork)
{
    const std::string path = dir_ / "c\xC3\xADmke \xC5\x91sz.tq3"; // "címke ősz", both in code page 1250
    const std::string file = vx::test::Tq3(0x4C34, 0x100, "CIMKE", std::string(3000, 'x'));
    vx::test::WriteBytes(path, file);
    SendFilesToPrinter({W(path)}, false);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10313)});
    EXPECT_EQ(TransferJobStatus(), 0);
    ASSERT_TRUE(printer_.WaitForConnections(2));
    // The header and body must arrive unbroken, byte for byte, inside the job's data.
    EXPECT_TRUE(printer_.Connections()[1].find(file) != std::string::npos);
}

// A file whose header announces a body other than the one it holds is refused before the job.
TEST_F(NetworkTest, FileThatLiesAboutItsSizeIsRefused)
{
    const struct {
        const char* name;
        int announcedMinusHeld;
    } cases[] = {{"says more", 10}, {"says less", -10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetBoxes();
        const std::string path = dir_ / "liar.tq3";
        std::string file = vx::test::Tq3(0x4C34, 0x100, "LIAR", std::string(3000, 'x'));
        // 3010 or 2990 bytes announced, against 3000 held.
        const uint32_t announced = uint32_t(3000 + c.announcedMinusHeld);
        for (int i = 0; i < 4; ++i)
            file[16 + i] = char((announced >> (8 * i)) & 0xFF);
        vx::test::WriteBytes(path, file);
        // Counted anew in each round, since the connections of earlier rounds stay recorded.
        const size_t before = printer_.Connections().size();
        SendFilesToPrinter({W(path)}, false);
        EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10315)});
        EXPECT_EQ(TransferJobStatus(), 16);
        // Only the status check's file init went out.
        ASSERT_TRUE(printer_.WaitForConnections(before + 1));
        // Gives a job that was started by mistake time to connect before the count is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(printer_.Connections().size(), before + 1);
        EXPECT_EQ(printer_.Connections().back(), "\x1BiFI");
    }
}

TEST_F(NetworkTest, PrinterUnreadyFor250SecondsFails)
{
    unsigned slept = 0;
    TransferHooks hooks;
    // Kept from before the job, so that the hook can give the agent a fitting answer again.
    const std::string good = printer_.Status();
    // Adds up the requested waits without waiting, so the case runs through minutes in moments.
    hooks.sleep = [&](unsigned ms) {
        slept += ms;
        if (slept >= 250000)
            agent_.SetStatus(good);
    };
    // Once the file went out, the printer answers with another's status until 250 s passed.
    hooks.run = [&](const std::function<void()>& job, UINT) {
        // Set only when the job starts; earlier, the status check before sending would already
        // have failed.
        agent_.SetStatus(vx::test::StatusRecord(0x1111));
        std::thread worker(job);
        worker.join();
    };
    SetTransferHooks(hooks);
    SendFilesToPrinter(WriteFiles(0x4C34, 1, 100), false);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10315)});
    EXPECT_EQ(TransferJobStatus(), 3);
    // The job gave up below the 250000 ms at which the hook restores the status, so it never saw a
    // fitting answer.
    EXPECT_EQ(slept, 199000u);
}

// The list is read on a thread of its own while the caller's thread keeps pumping its windows.
TEST_F(NetworkTest, FileListKeepsTheWindowsPumped)
{
    std::vector<std::string> headers;
    for (int i = 0; i < 20; ++i)
        headers.push_back(vx::test::Tq3(0x4C34, 0x100, "F" + std::to_string(i), "", 128).substr(0, 128));
    // The count and the list are separate answers of the agent and have to agree.
    agent_.SetFileCount(uint16_t(headers.size()));
    agent_.SetFileList(headers);
    const std::thread::id caller = std::this_thread::get_id();
    int pumped = 0;
    bool elsewhere = false;
    TransferHooks hooks;
    hooks.pump = [&] {
        ++pumped;
        // Remembers a single call from another thread, so one stray pump is enough to fail the
        // case.
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    };
    SetTransferHooks(hooks);
    std::vector<CTrFileHeader> list;
    EXPECT_EQ(GetPrinterFileList(list), 20);
    EXPECT_GT(pumped, 0);
    EXPECT_FALSE(elsewhere);
}

TEST_F(NetworkTest, FileListDeleteAndRefusedBackup)
{
    std::string h1 = vx::test::Tq3(0x4C34, 0x100, "ONE", "", 128).substr(0, 128);
    std::string h2 = vx::test::Tq3(0x4C34, 0x200, "TWO", "", 128).substr(0, 128);
    agent_.SetFileCount(2);
    agent_.SetFileList({h1, h2});
    std::vector<CTrFileHeader> list;
    EXPECT_EQ(GetPrinterFileList(list), 2);
    EXPECT_EQ(list.size(), 2u);
    std::string short1 = h1;
    // The header now claims 64 bytes. Over the network a list with such a header is refused as a
    // whole, with -1 and job status 4.
    short1[1] = 0x40;
    agent_.SetFileCount(1);
    agent_.SetFileList({short1});
    EXPECT_EQ(GetPrinterFileList(list), -1);
    EXPECT_EQ(TransferJobStatus(), 4);

    // Delete: ESC i F R and as many header bytes as byte 1 gives; above 128 nothing goes out.
    const size_t before = printer_.Connections().size();
    EXPECT_TRUE(SendFileDeleteCommand(reinterpret_cast<const BYTE*>(short1.data())));
    ASSERT_TRUE(printer_.WaitForConnections(before + 1));
    // Byte 1 is 0x40, so 64 of the 128 bytes follow the four command bytes.
    EXPECT_EQ(printer_.Connections().back(), std::string("\x1BiFR", 4) + short1.substr(0, 64));
    std::string big = h1;
    // 0x81 is 129, one more than the largest header.
    big[1] = char(0x81);
    EXPECT_FALSE(SendFileDeleteCommand(reinterpret_cast<const BYTE*>(big.data())));
    EXPECT_EQ(printer_.Connections().size(), before + 1);

    // No network receive: the backup is refused and makes no files.
    tagFILELISTITEM item;
    std::strcpy(item.szFileName, "ONE");
    std::memcpy(item.header, h1.data(), 128);
    ResetBoxes();
    BackupFromPrinter(W(dir_.path()), {item});
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10315)});
    // The refusal has to come before the destination file is created.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ONE.tq3"));
}

} // namespace
