// Backup from the printer against the fake printer on a pseudo-terminal (a serial: queue of
// the private cupsd), received through the real transfer engine.
#include "tql_fixture.h"

#include "vx/archive/package.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/links.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/sendcoreanswer.h"

#include <cstring>

namespace {

using namespace tql;
using namespace vx::xfer;

// A printer list the test fills by hand. The current printer is an index into entries, with -1 for
// none, and the Current getters then give an empty string or 0.
class OneQueueList : public ITransferPrinterList {
public:
    std::vector<TransferPrinterEntry> entries;
    int current = -1;
    // Does nothing, so a reload keeps the entries the test has set.
    void LoadPrinters() override {}
    int GetCount() const override { return int(entries.size()); }
    // The index is not checked and must lie in 0 to GetCount() - 1. The reference is into the
    // vector and ends when entries is changed.
    const TransferPrinterEntry& GetAt(int i) const override { return entries[size_t(i)]; }
    // Finding also selects: a hit becomes the current printer, and a miss clears the earlier
    // selection.
    bool FindPrinter(const CString& name, bool) override
    {
        // The comma operator stores the index and then returns true, so a hit at index 0 is not
        // mistaken for false.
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

// Builds a transfer file of a 64-byte header and the body, with numbers stored low byte first. For
// 3000 times 'F' (70) the byte sum is 210000, or 0x33450; its low 16 bits give 0x50 and 0x34 at 14
// and 15. The size 3000, or 0x0BB8, gives B8 0B 00 00 from 16 on.
std::string Tq3(const std::string& title, const std::string& body)
{
    std::string h(64, '\0');
    h[0] = char(0x90);
    h[1] = char(64);
    h[2] = char(kPrinterId & 0xFF);
    h[3] = char(kPrinterId >> 8);
    h[7] = char(0x01);
    unsigned sum = 0;
    // Taken as unsigned char, so bytes from 0x80 up add to the sum instead of lowering it.
    for (unsigned char c : body)
        sum += c;
    h[14] = char(sum & 0xFF);
    h[15] = char((sum >> 8) & 0xFF);
    for (int i = 0; i < 4; ++i)
        h[16 + i] = char((body.size() >> (8 * i)) & 0xFF);
    // At most 15 bytes are copied into the zero-filled header, so byte 47 stays zero and ends even
    // a title that was cut.
    std::memcpy(&h[32], title.data(), std::min<size_t>(title.size(), 15));
    return h + body;
}

// Joins the library fixture to a fake printer: a CUPS queue points at the port, the port's handler
// answers from printer_, and both printer lists name the same queue, driver and id.
class PrinterBackup : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!cups_.Ok())
            GTEST_SKIP() << "private cupsd did not start";
        setenv("VX_DATA_DIR", (std::string(VxTestPath("VX_TESTING_DIR")) + "/../data").c_str(), 1);
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
            setenv("VX_REGISTRY_HKCU", (std::string(config) + "/hkcu").c_str(), 1);
            setenv("VX_REGISTRY_HKLM", (std::string(config) + "/../hklm").c_str(), 1);
        }
        // Hooks and the no-check id are set outside this object, so both are reset to keep an
        // earlier test from affecting this one.
        SetTransferHooks({});
        SetNoCheckPrinterId(0);
        ASSERT_TRUE(BindTransportLibraries());
        // The port is started before its path goes into the queue's URI and the printer list.
        ASSERT_TRUE(port_.Start());
        port_.AddHandler(vx::test::SendcoreHandler(printer_));
        printer_->status = vx::test::StatusRecord(kPrinterId, true, 0, '1');
        ASSERT_TRUE(cups_.AddQueueUri("VxBackup", "serial:" + port_.path(), "q-l62.ppd"));
        auto list = std::make_unique<OneQueueList>();
        list->entries = {{u"VxBackup", W("serial:" + port_.path()), W(kDriver), kPrinterId, true}};
        // The list is installed before the selection, which picks the printer by its name.
        GetTransferManager().SetPrinterList(std::move(list));
        ASSERT_TRUE(GetTransferManager().SetTransferPrinter(u"VxBackup"));
        printers.printers = {{u"VxBackup", W(kDriver), kPrinterId}};
        printers.list = [](const CString& folder) { return GetEnginePrinters().ListWholeTransferFiles(folder); };
    }
    // This runs even when SetUp skipped or failed, so the port may not have been started nor the
    // libraries bound.
    void TearDown() override
    {
        port_.Stop();
        UnbindTransportLibraries();
        unsetenv("VX_DATA_DIR");
        LibraryTest::TearDown();
    }

    vx::test::PrivateCups cups_;
    vx::test::FakePortPrinter port_;
    // Shared with the port's handler, so a test can set the status and look into the store while
    // the handler uses them.
    std::shared_ptr<vx::test::SendcorePrinter> printer_ = std::make_shared<vx::test::SendcorePrinter>();
};

TEST_F(PrinterBackup, TwoFilesMakeOneDatedFolderOnDiskAndOneLibraryFolderWithTwoRecords)
{
    // Two files on the printer.
    std::vector<CString> sent;
    for (const std::string name : {"FIRST", "SECOND"}) {
        const std::string path = dir.path() + "/" + name + ".tq3";
        // Each body repeats the first letter of its name, so a mix-up of the two files would show
        // in the contents.
        WriteBytes(path, Tq3(name, std::string(3000, name[0])));
        sent.push_back(W(path));
    }
    SendFilesToPrinter(sent, false);
    ASSERT_EQ(printer_->store->All().size(), 2u);
    std::vector<CTrFileHeader> list;
    ASSERT_EQ(GetPrinterFileList(list), 2);
    std::vector<vx::contents::TransferFileItem> items;
    for (const auto& h : list) {
        vx::contents::TransferFileItem item;
        // The items come from the printer's own listing, not from the files sent: the title in the
        // header becomes the file name.
        item.fileName = W(HeaderTitle(h.Bytes()));
        std::memcpy(item.header.data(), h.Bytes(), 128);
        items.push_back(item);
    }

    Open();
    // A fixed time makes the folder name predictable. Month, day, minute and second have one digit
    // here, so 20260309140507 also shows the zero padding.
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 3;
    now.wDay = 9;
    now.wHour = 14;
    now.wMinute = 5;
    now.wSecond = 7;
    vx::ScriptMessageBoxes({IDOK});
    const CString folder = BackupPrinterFiles(*doc, items, kPrinterId, now);
    ASSERT_FALSE(folder.IsEmpty());

    const std::string backupRoot = U(doc->GetTransferFolderPath()) + "/" + Text(IDS_BACKUP_SUBFOLDER);
    EXPECT_EQ(FilesIn(backupRoot), std::vector<std::string>{"4c34"});
    EXPECT_EQ(FilesIn(backupRoot + "/4c34"), std::vector<std::string>{"20260309140507"});
    const std::string disk = backupRoot + "/4c34/20260309140507";
    EXPECT_EQ(FilesIn(disk), (std::vector<std::string>{"FIRST.tq3", "SECOND.tq3"}));
    // The body starts at 128 here, behind a header twice as long as the 64 bytes that Tq3 writes.
    EXPECT_EQ(ReadBytes(disk + "/SECOND.tq3").substr(128), std::string(3000, 'S'));

    vx::contents::FolderNode* node = doc->GetFolderByPath(folder);
    ASSERT_NE(node, nullptr);
    // On disk the backups are grouped by printer id, in the library by driver name.
    EXPECT_EQ(node->parent, doc->GetFolderByPath(W(std::string("~BackupFolder_") + kDriver)));
    auto records = Records(folder);
    // Sorted so that the checks do not depend on the order in which the records come back.
    std::sort(records.begin(), records.end());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].second, disk + "/FIRST.tq3");
    EXPECT_EQ(records[1].second, disk + "/SECOND.tq3");
}

TEST_F(PrinterBackup, TheBackupFolderOnDiskIsNamedByTheLowerCasePrinterIdAndTheTime)
{
    Open();
    SYSTEMTIME now{};
    now.wYear = 2027;
    now.wMonth = 12;
    now.wDay = 31;
    now.wHour = 23;
    now.wMinute = 59;
    now.wSecond = 58;
    // The id is written without leading zeros: 0x00AB gives "ab", not "00ab".
    EXPECT_EQ(U(BackupFolderOnDisk(*doc, 0x00AB, now)),
              U(doc->GetTransferFolderPath()) + "/" + Text(IDS_BACKUP_SUBFOLDER) + "/ab/20271231235958");
}

} // namespace
