// The file list of a printer's contents against the fake network printer: a private cupsd
// queue on its port 9100 and the SNMP agent that lists its files.
#include "listfixture.h"

#include "vx/archive/devicewait.h"
#include "vx/archive/shelverview.h"
#include "vx/base/registry.h"
#include "vx/contents/shelverdoc.h"
#include "vx/libtransfer/transfer.h"
#include "vx/testing/fakeprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/snmpagent.h"
#include "vx/testing/testapp.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace vx::xfer;

class FixedPrinterList : public ITransferPrinterList {
public:
    std::vector<TransferPrinterEntry> entries;
    int current = -1;
    void LoadPrinters() override {}
    int GetCount() const override { return int(entries.size()); }
    const TransferPrinterEntry& GetAt(int i) const override { return entries[size_t(i)]; }
    bool FindPrinter(const CString& name, bool) override
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return current = int(i), true;
        current = -1;
        return false;
    }
    CString CurrentName() const override { return current < 0 ? CString() : entries[size_t(current)].name; }
    WORD CurrentId() const override { return current < 0 ? 0 : entries[size_t(current)].printerId; }
    CString CurrentPort() const override { return current < 0 ? CString() : entries[size_t(current)].port; }
};

constexpr const char* kDriver = "Quillon Q-L62 Sample";
constexpr WORD kPrinterId = 0x4C34;

// A 128-byte file header as the printer lists it.
std::string Header(WORD kind, const std::string& title)
{
    std::string h(128, '\0');
    h[0] = char(0x90);
    h[1] = char(0x80);
    h[2] = char(kPrinterId & 0xFF);
    h[3] = char(kPrinterId >> 8);
    h[6] = char(kind & 0xFF);
    h[7] = char(kind >> 8);
    h[16] = 0x10;
    for (size_t i = 0; i < title.size() && i < 15; ++i)
        h[32 + i] = title[i];
    return h;
}

class ShelverViewNetworkTest : public vx::test::ListDocTest {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ListDocTest::SetUp();
        if (::testing::Test::IsSkipped() || HasFatalFailure())
            return;
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
            setenv("VX_REGISTRY_HKCU", (std::string(config) + "/hkcu").c_str(), 1);
            setenv("VX_REGISTRY_HKLM", (std::string(config) + "/../hklm").c_str(), 1);
        }
        if (!cups_.Ok())
            GTEST_SKIP() << "private cupsd did not start";
        SetNoCheckPrinterId(0);
        SetTransferHooks({});
        ASSERT_TRUE(BindTransportLibraries());
        vx::test::FakePrinter::Options options;
        options.printerId = kPrinterId;
        ASSERT_TRUE(printer_.Start(options));
        // The file-list library's agent port.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vellix\\vxunitfiles", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  0);
        const DWORD port = 1161;
        RegSetValueExW(key, u"Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
        RegCloseKey(key);
        if (!agent_.Start(printer_.address(), 1161))
            GTEST_SKIP() << agent_.error();
        printer_.SetFiles({Header(0x100, "ONE"), Header(0x200, "TWO"), Header(0x100, "THREE")});
        agent_.ServeFrom(printer_);
        ASSERT_TRUE(cups_.AddQueueUri("VxNet", "socket://" + printer_.address(), "q-l62.ppd"));
        auto list = std::make_unique<FixedPrinterList>();
        list->entries = {{u"VxNet", CString(vx::FromUtf8("socket://" + printer_.address())), CString(vx::FromUtf8(kDriver)),
                          kPrinterId, true}};
        GetTransferManager().SetPrinterList(std::move(list));
        ASSERT_TRUE(GetTransferManager().SetTransferPrinter(u"VxNet"));
        ASSERT_TRUE(IsNetworkTransport());
        Open();
    }
    void TearDown() override
    {
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        SetTransferHooks({});
        agent_.Stop();
        printer_.Stop();
        UnbindTransportLibraries();
        ListDocTest::TearDown();
    }

    vx::test::PrivateCups cups_;
    vx::test::FakePrinter printer_;
    vx::test::SnmpAgent agent_;
};

TEST_F(ShelverViewNetworkTest, ThreeFilesGoAfterOneQuestionOneWaitAndOneRefresh)
{
    CShelverView& listView = MakeView(&doc->PrinterContentsRoot());
    CListCtrl& list = listView.GetListCtrl();
    ASSERT_EQ(list.GetItemCount(), 3);
    // A standard TCP/IP port marks the printer networked though its list was read.
    EXPECT_TRUE(listView.IsNetworkPrinter());
    EXPECT_EQ(listView.GetItemRecord(0)->nFolderId, 12);
    listView.OnSelectAll();

    // The printer names another model until the program has waited once.
    agent_.SetStatus(vx::test::StatusRecord(0x1111));
    int sleeps = 0;
    TransferHooks hooks;
    hooks.sleep = [&](unsigned) {
        ++sleeps;
        // Ready again, and its list no longer names the deleted files (the fake printer
        // itself takes the deletions when the locked connection ends).
        agent_.ServeFrom(printer_);
        agent_.SetFileCount(0);
        agent_.SetFileList({});
    };
    SetTransferHooks(hooks);
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({IDOK}, true);
    listView.OnDelete();
    EXPECT_EQ(BoxTexts(), std::vector<CString>{vx::LoadStringOrEmpty(10320)});
    EXPECT_TRUE(printer_.Files().empty());
    EXPECT_EQ(sleeps, 1);
    // One refill, from the list the printer gives after the wait.
    EXPECT_EQ(list.GetItemCount(), 0);
    // The port was given back.
    EXPECT_TRUE(LockNetworkPort());
    UnlockNetworkPort();
}

// What a wait for the printer saw: the waiting window up, and the windows' own events handled
// while it lasted.
struct WaitWatch {
    int rounds = 0;
    bool windowShown = false;
    int ticksBefore = -1;
    int ticksAfter = -1;
};

class DeviceWaitTest : public ShelverViewNetworkTest {
protected:
    // The program's wait, shortened: the printer answers after the first round.
    TransferHooks Hooks()
    {
        TransferHooks hooks;
        hooks.sleep = [this](unsigned ms) {
            EXPECT_EQ(ms, 4000u);
            ++watch.rounds;
            CWnd* shown = vx::archive::CDeviceWaitWindow::Shown();
            watch.windowShown = shown && shown->IsWindowVisible();
            watch.ticksBefore = ticks;
            vx::archive::WaitKeepingWindows(150);
            watch.ticksAfter = ticks;
            agent_.ServeFrom(printer_);
            agent_.SetFileCount(0);
            agent_.SetFileList({});
        };
        hooks.deviceWindow = vx::archive::ShowDeviceWaitWindow;
        return hooks;
    }
    void StartTicking()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(10);
    }

    WaitWatch watch;
    int ticks = 0;
    QTimer timer;  // the windows' events: it fires only while events are handled
};

TEST_F(DeviceWaitTest, ANetworkDeleteFromTheListWaitsUnderItsWindowWhileTheWindowsAnswer)
{
    CShelverView& listView = MakeView(&doc->PrinterContentsRoot());
    ASSERT_EQ(listView.GetListCtrl().GetItemCount(), 3);
    listView.OnSelectAll();
    agent_.SetStatus(vx::test::StatusRecord(0x1111));  // busy until a round has passed
    SetTransferHooks(Hooks());
    StartTicking();
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({IDOK}, true);
    listView.OnDelete();
    EXPECT_EQ(watch.rounds, 1);
    EXPECT_TRUE(watch.windowShown) << "the waiting window is up during the wait";
    EXPECT_GT(watch.ticksAfter, watch.ticksBefore) << "the windows answer during the wait";
    EXPECT_EQ(vx::archive::CDeviceWaitWindow::Shown(), nullptr) << "the window goes when the printer answers";
    for (int i = 0; i < 200 && !printer_.Files().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(printer_.Files().empty());
    EXPECT_EQ(listView.GetListCtrl().GetItemCount(), 0);
}

TEST_F(DeviceWaitTest, TheEnginesDeleteOfAllFilesWaitsUnderItsWindowWhileTheWindowsAnswer)
{
    std::vector<CTrFileHeader> files;
    ASSERT_EQ(GetPrinterFileList(files), 3);
    agent_.SetStatus(vx::test::StatusRecord(0x1111));
    SetTransferHooks(Hooks());
    StartTicking();
    vx::ScriptMessageBoxes({}, false);
    DeletePrinterFiles(files);
    EXPECT_EQ(watch.rounds, 1);
    EXPECT_TRUE(watch.windowShown);
    EXPECT_GT(watch.ticksAfter, watch.ticksBefore);
    EXPECT_EQ(vx::archive::CDeviceWaitWindow::Shown(), nullptr);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    // The fake printer takes the deletions once it has read the connection to its end.
    for (int i = 0; i < 200 && !printer_.Files().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(printer_.Files().empty());
}

} // namespace
