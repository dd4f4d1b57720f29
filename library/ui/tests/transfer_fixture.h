// The transfer command's and the package writer's tests: a printer folder's files on disk, the
// real converter library, and the private spooler with the fake printer on port 9100 (with the
// SNMP agent beside it) or on a pseudo-terminal.
#pragma once

#include "send_fixture.h"

#include "vx/archive/transfercmd.h"
#include "vx/base/profile.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/fakeprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/sendcoreanswer.h"
#include "vx/testing/snmpagent.h"

#include <chrono>
#include <thread>

namespace vx::sendtest {

// The model code of the converter build that takes templates, databases and pictures.
constexpr WORD kModel = 0x3135;
constexpr const char* kDriver = "Quillon ZN Sample";

// Where the file-list library reads the agent's UDP port.
inline constexpr char16_t kUnitFilesKey[] = u"Software\\Vellix\\vxunitfiles";
inline constexpr char16_t kUnitFilesPort[] = u"Port";

// The printer list as the library's would give it: fixed entries.
class FixedPrinterList : public vx::xfer::ITransferPrinterList {
public:
    std::vector<vx::xfer::TransferPrinterEntry> entries;
    int current = -1;
    void LoadPrinters() override {}
    int GetCount() const override { return int(entries.size()); }
    const vx::xfer::TransferPrinterEntry& GetAt(int i) const override { return entries[size_t(i)]; }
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

inline std::string TemplateText(const std::string& databaseFile)
{
    return "[Profile]\r\nProductName=Vellix PC-Link\r\nFormatVersion=2.10\r\n"
           "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nPaperID=259\r\nOrientation=0\r\n"
           "Size=576,2880\r\nTextNum=1\r\nBarcodeNum=0\r\n2DBarcodeNum=0\r\nImageNum=0\r\n"
           "Title=Shelf\r\nDatabaseFile=" +
           databaseFile +
           "\r\n[Text1]\r\nRect=100,50,1300,290\r\nRotate=0\r\nFont=Brussels,0,1,0,0,0,240,0\r\n"
           "ObjectName=Name1\r\nFieldName=Name\r\nText=A\r\n";
}

class TransferTest : public SendTest {
protected:
    void SetUp() override
    {
        SendTest::SetUp();
        vx::xfer::UnbindConverterLibrary();
        vx::xfer::SetConverterFolder(VxTestPath("VX_PROGRAM_FOLDER"));
        vx::xfer::ClearLastTransferStatus();
        vx::xfer::SetTransferHooks({});
        vx::xfer::SetNoCheckPrinterId(0);
        // No printer list, as in a process of its own: a case before may have left its printers.
        UsePrinterList(nullptr);
        SetAnsiCodePage(1250);
        lib_ = dir_ / "lib";
        vx::test::WriteAll(lib_ + "/items.csv", "Name,Price\r\nTea,3\r\nCake,5\r\n");
        vx::test::WriteAll(lib_ + "/shelf.tdx", TemplateText("items.csv"));
        vx::test::WriteAll(lib_ + "/logo.bmp", Picture());
        vx::test::WriteAll(lib_ + "/shelf.lbx", "label");
        // The recording editor writes the template the real one writes for an automation
        // export: the database named by its whole path.
        editor_.onExport = [this](const std::string& path) {
            vx::test::WriteAll(path, TemplateText(lib_ + "/items.csv"));
        };
    }
    void TearDown() override
    {
        vx::xfer::SetTransferHooks({});
        vx::xfer::UnbindConverterLibrary();
        vx::xfer::SetConverterFolder({});
        SendTest::TearDown();
    }

    // The transfer manager's list is this one; the usable printers are taken again.
    static void UsePrinterList(std::unique_ptr<vx::xfer::ITransferPrinterList> list)
    {
        vx::xfer::GetTransferManager().SetPrinterList(std::move(list));
        vx::xfer::GetTransferManager().RefreshTransferPrinters();
    }

    static std::string Picture()
    {
        vx::Dib dib;
        dib.Create(64, 16, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
        for (int y = 0; y < 16; ++y)
            dib.Row(y)[y % 8] = 0xF0;
        const auto bytes = dib.ToBmpFile();
        return std::string(bytes.begin(), bytes.end());
    }

    TransferItem Item(const std::string& file, const std::string& name, WORD key, bool selected = true) const
    {
        return {W(lib_ + "/" + file), W(name), key, selected};
    }
    TransferSource Settings(std::vector<TransferItem> items) const
    {
        TransferSource s;
        s.kind = 7;
        s.driverName = W(kDriver);
        s.printerId = kModel;
        s.items = std::move(items);
        return s;
    }
    std::map<std::string, std::string> LibraryFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(lib_))
            files[e.path().filename().string()] = vx::test::ReadAll(e.path().string());
        return files;
    }
    // What a run hands to the send job, captured as it starts.
    void CaptureSends()
    {
        vx::xfer::TransferHooks hooks;
        hooks.run = [this](const std::function<void()>& job, UINT animation) {
            sent_.clear();
            for (const CString& p : GetTransferList())
                sent_.push_back(fs::path(U(p)).filename().string());
            animation_ = animation;
            std::thread worker(job);
            worker.join();
        };
        vx::xfer::SetTransferHooks(hooks);
    }
    std::string WorkFolder() const { return U(vx::xfer::GetTransferWorkFolder(vx::xfer::GetTransferManager())); }
    std::vector<std::string> WorkFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(WorkFolder(), ec))
            names.push_back(e.path().filename().string());
        return names;
    }

    std::string lib_;
    std::vector<std::string> sent_;
    UINT animation_ = 0;
};

// The printers of the spooler: a private cupsd and the transports bound.
class PeersTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!cups_.Ok())
            GTEST_SKIP() << "private cupsd did not start";
        env_.Set("CUPS_SERVER", cups_.Socket());
        ASSERT_TRUE(vx::xfer::BindTransportLibraries());
    }
    void TearDown() override
    {
        UsePrinterList(nullptr);
        vx::xfer::UnbindTransportLibraries();
        TransferTest::TearDown();
    }
    // The transfer manager's list holds the entry; the usable printers are taken again.
    void UsePrinters(std::vector<vx::xfer::TransferPrinterEntry> entries)
    {
        auto list = std::make_unique<FixedPrinterList>();
        list->entries = std::move(entries);
        UsePrinterList(std::move(list));
    }

    vx::test::PrivateCups cups_;
};

class NetworkPeersTest : public PeersTest {
protected:
    void SetUp() override
    {
        PeersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        vx::test::FakePrinter::Options options;
        options.printerId = kModel;
        ASSERT_TRUE(printer_.Start(options));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUnitFilesKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  0);
        const DWORD port = 1161;
        RegSetValueExW(key, kUnitFilesPort, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
        RegCloseKey(key);
        if (!agent_.Start(printer_.address(), 1161))
            GTEST_SKIP() << agent_.error();
        agent_.ServeFrom(printer_);
        const std::string uri = "socket://" + printer_.address();
        ASSERT_TRUE(cups_.AddQueueUri("VxNet", uri, "q-l62.ppd"));
        UsePrinters({{u"VxNet", W(uri), W(kDriver), kModel, true}});
    }
    void TearDown() override
    {
        agent_.Stop();
        printer_.Stop();
        PeersTest::TearDown();
    }
    // Waits until the printer holds n files.
    bool WaitForFiles(size_t n)
    {
        for (int i = 0; i < 500 && printer_.Files().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return printer_.Files().size() == n;
    }

    vx::test::FakePrinter printer_;
    vx::test::SnmpAgent agent_;
};

class LocalPeersTest : public PeersTest {
protected:
    void SetUp() override
    {
        PeersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(port_.Start());
        port_.AddHandler(vx::test::SendcoreHandler(printer_));
        printer_->status = vx::test::StatusRecord(kModel, true, 0, '0');
        ASSERT_TRUE(cups_.AddQueueUri("VxLocal", "serial:" + port_.path(), "q-l62.ppd"));
        UsePrinters({{u"VxLocal", W("serial:" + port_.path()), W(kDriver), kModel, true}});
    }
    void TearDown() override
    {
        port_.Stop();
        PeersTest::TearDown();
    }
    vx::test::FakePortPrinter port_;
    std::shared_ptr<vx::test::SendcorePrinter> printer_ = std::make_shared<vx::test::SendcorePrinter>();
};

} // namespace vx::sendtest
