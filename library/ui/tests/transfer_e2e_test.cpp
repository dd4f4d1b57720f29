// Command 10100 end to end: the real editor started by the link exports the label, the real
// converter makes the transfer files, and the spooler's queue of a sample model leads to the
// fake printer on port 9100 (its file list read over SNMP) or on a pseudo-terminal.
#include "transfer_fixture.h"

#include "vx/libtransfer/links.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/storage/zip.h"
#include "vx/ui/commdlg.h"

namespace {

using namespace vx::sendtest;
using Names = std::vector<std::string>;

// The sample model the converter build of "3135" serves: the label printer's sample with
// another name and id (sample data, made for this test only).
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

class TransferCommandEndToEnd : public PeersTest {
protected:
    void SetUp() override
    {
        PeersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string repo = std::string(VxTestPath("VX_TESTING_DIR")) + "/../data";
        data_ = dir_ / "repo-data";
        fs::create_directories(data_ + "/models/ppd");
        for (const auto& e : fs::directory_iterator(repo))
            if (e.path().filename() != "models")
                fs::create_symlink(fs::canonical(e.path()), data_ + "/" + e.path().filename().string());
        fs::copy(repo + "/models", data_ + "/models", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::string model = vx::test::ReadAll(repo + "/models/q-l62.vxm");
        ReplaceAll(model, "Quillon Q-L62 Sample", kDriver);
        ReplaceAll(model, "PrinterId = 0x4C34", "PrinterId = 0x3135");
        vx::test::WriteAll(data_ + "/models/zn-sample.vxm", model);
        std::string ppd = vx::test::ReadAll(repo + "/models/ppd/q-l62.ppd");
        ReplaceAll(ppd, "Quillon Q-L62 Sample", kDriver);
        vx::test::WriteAll(data_ + "/models/ppd/zn-sample.ppd", ppd);
        env_.Set("VX_DATA_DIR", data_);
        env_.Set("QT_QPA_PLATFORM", "offscreen");
        vx::print::SetDataFolder(data_);
        vx::print::ForgetDeviceInfo();

        // The editor the link starts: the real program, through a script that says how it ended.
        const std::string wrapper = dir_ / "bin/VxDesigner";
        vx::test::WriteAll(wrapper, "#!/bin/sh\n'" + std::string(VxTestPath("VX_PROGRAM_FOLDER")) +
                                        "/VxDesigner' \"$@\" >'" + (dir_ / "editor.txt") + "' 2>&1\ntouch '" +
                                        (dir_ / "editor.end") + "'\n");
        fs::permissions(wrapper, fs::perms::owner_all);
        SetEditorTimeouts(60000, 60000);

        // The sample label, bound to its CSV file in the library's folder by the whole path.
        fs::copy_file(repo + "/samples/sample.csv", lib_ + "/sample.csv");
        vx::ZipReader reader;
        ASSERT_TRUE(reader.Open(repo + "/samples/sample.lbx"));
        vx::ZipWriter writer;
        for (const auto& m : reader.Members()) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(reader.ReadMember(m.name, 1 << 24, bytes));
            if (m.name == "label.xml") {
                std::string xml(bytes.begin(), bytes.end());
                ReplaceAll(xml, "databasePath=\"sample.csv\"", "databasePath=\"" + lib_ + "/sample.csv\"");
                bytes.assign(xml.begin(), xml.end());
            }
            ASSERT_TRUE(writer.AddBuffer(m.name, std::move(bytes)));
        }
        ASSERT_TRUE(writer.Write(lib_ + "/sample.lbx"));
    }
    void TearDown() override
    {
        // The editor started for the command ends once the command let it go.
        if (fs::exists(dir_ / "editor.txt"))
            for (int i = 0; i < 600 && !fs::exists(dir_ / "editor.end"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        vx::print::SetDataFolder({});
        vx::print::ForgetDeviceInfo();
        PeersTest::TearDown();
    }
    // The manager's list is the library's printer list over the spooler.
    void UseSpoolerPrinters()
    {
        vx::xfer::GetTransferManager().SetPrinterList(vx::xfer::MakeLibraryPrinterList());
        vx::xfer::GetTransferManager().PrinterList()->LoadPrinters();
        vx::xfer::GetTransferManager().RefreshTransferPrinters();
    }
    TransferSource Folder() const
    {
        return Settings({Item("sample.lbx", "Sample", 1), Item("sample.csv", "Sample data", 0, false),
                         Item("logo.bmp", "Logo", 2)});
    }
    std::string Why() const { return vx::test::ReadAll(dir_ / "editor.txt"); }

    std::string data_;
};

TEST_F(TransferCommandEndToEnd, OverTheNetworkThePrinterHoldsThreePackages)
{
    vx::test::FakePrinter printer;
    vx::test::FakePrinter::Options options;
    options.printerId = kModel;
    ASSERT_TRUE(printer.Start(options));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUnitFilesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    const DWORD port = 1161;
    RegSetValueExW(key, kUnitFilesPort, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
    RegCloseKey(key);
    vx::test::SnmpAgent agent;
    if (!agent.Start(printer.address(), 1161))
        GTEST_SKIP() << agent.error();
    agent.ServeFrom(printer);
    ASSERT_TRUE(cups_.AddQueueUri("VxNet", "socket://" + printer.address(), data_ + "/models/ppd/zn-sample.ppd"));
    UseSpoolerPrinters();
    const auto& usable = vx::xfer::GetTransferManager().TransferPrinters();
    ASSERT_EQ(usable.size(), 1u);
    EXPECT_EQ(U(usable[0].driver), kDriver);
    EXPECT_EQ(usable[0].printerId, kModel);

    const auto before = LibraryFiles();
    CaptureSends();
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(Folder());
    EXPECT_EQ(Boxes(), (Names{Text(kIdpTransferConfirm), Text(vx::xfer::kIdsTransferDone)})) << Why();
    EXPECT_EQ(sent_, (Names{"sample.qpk", "Sample.qpk", "Logo.qpk"}));

    for (int i = 0; i < 500 && printer.Files().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(printer.Files().size(), 3u);
    // Each package: ESC i F I, ESC i F D, then the model's transfer header.
    std::string stream;
    for (const auto& c : printer.Connections())
        stream += c;
    int packages = 0;
    for (size_t at = stream.find("\x1BiFI\x1BiFD"); at != std::string::npos; at = stream.find("\x1BiFI\x1BiFD", at + 1))
        packages += at + 10 < stream.size() && std::uint8_t(stream[at + 8]) == 0x90;
    EXPECT_EQ(packages, 3);
    agent.ServeFrom(printer);
    std::vector<vx::xfer::CTrFileHeader> listed;
    EXPECT_EQ(vx::xfer::GetPrinterFileList(listed), 3);
    std::multiset<int> kinds;
    for (const auto& h : listed)
        kinds.insert(vx::xfer::HeaderWord(h.Bytes(), 6));
    EXPECT_EQ(kinds, (std::multiset<int>{0x100, 0x200, 0x800}));
    EXPECT_TRUE(WorkFiles().empty());
    EXPECT_EQ(LibraryFiles(), before);
    agent.Stop();
    printer.Stop();
}

TEST_F(TransferCommandEndToEnd, OverALocalPortThePrinterHoldsThreeTransferFiles)
{
    vx::test::FakePortPrinter port;
    auto printer = std::make_shared<vx::test::SendcorePrinter>();
    ASSERT_TRUE(port.Start());
    port.AddHandler(vx::test::SendcoreHandler(printer));
    printer->status = vx::test::StatusRecord(kModel, true, 0, '0');
    ASSERT_TRUE(cups_.AddQueueUri("VxLocal", "serial:" + port.path(), data_ + "/models/ppd/zn-sample.ppd"));
    UseSpoolerPrinters();
    ASSERT_EQ(vx::xfer::GetTransferManager().TransferPrinters().size(), 1u);

    const auto before = LibraryFiles();
    CaptureSends();
    vx::ScriptMessageBoxes({IDOK, IDOK});
    RunTransferCommand(Folder());
    EXPECT_EQ(Boxes(), (Names{Text(kIdpTransferConfirm), Text(vx::xfer::kIdsTransferDone)})) << Why();
    EXPECT_EQ(sent_, (Names{"sample.tq3", "Sample.tq3", "Logo.tq3"}));
    std::multiset<int> kinds;
    for (const auto& f : printer->store->All())
        kinds.insert(vx::xfer::HeaderWord(reinterpret_cast<const BYTE*>(f.header.data()), 6));
    EXPECT_EQ(kinds, (std::multiset<int>{0x100, 0x200, 0x800}));
    EXPECT_TRUE(WorkFiles().empty());
    EXPECT_EQ(LibraryFiles(), before);
    port.Stop();
}

TEST_F(TransferCommandEndToEnd, ATransferArchiveHoldsEveryItemAsATransferFileOfTheModel)
{
    // A queue of the folder's model beside the default queue of another model: the label is
    // exported for the folder's model, as a transfer does.
    ASSERT_TRUE(cups_.AddQueue("Other", "q-l62.ppd"));
    ASSERT_TRUE(cups_.SetDefault("Other"));
    ASSERT_TRUE(cups_.AddQueueUri("VxLocal", "serial:/dev/null", data_ + "/models/ppd/zn-sample.ppd"));
    UseSpoolerPrinters();
    const auto before = LibraryFiles();
    const std::string archive = dir_ / "out.tqz";
    // File > Transfer package with the focus in the tree: every item of the folder.
    vx::ScriptMessageBoxes({});
    vx::ScriptCommonDialogs({{IDOK, {W(archive)}}});
    // A title with a letter beyond ASCII: the pictures the editor writes beside the template
    // are named after it.
    RunSavePackageCommand(Settings({Item("sample.lbx", "Polcc\u00edmke", 1),
                                    Item("sample.csv", "Sample data", 0, false), Item("logo.bmp", "Logo", 2)}));
    vx::ScriptCommonDialogs({}, false);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes()) << Why();
    vx::ZipReader reader;
    ASSERT_TRUE(reader.Open(archive));
    std::map<std::string, int> kinds;
    for (const auto& m : reader.Members()) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader.ReadMember(m.name, 1 << 24, bytes));
        ASSERT_GE(bytes.size(), 64u) << m.name;
        // A transfer file of the folder's model.
        EXPECT_EQ(bytes[0], 0x90) << m.name;
        EXPECT_EQ(vx::xfer::HeaderWord(bytes.data(), 2), kModel) << m.name;
        kinds[m.name] = vx::xfer::HeaderWord(bytes.data(), 6);
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"Polcc\u00edmke.tq3", 0x100}, {"Sample data.tq3", 0x200}, {"Logo.tq3", 0x800}}));
    EXPECT_EQ(LibraryFiles(), before);
}

} // namespace

namespace {

using namespace vx::sendtest;

TEST_F(TransferCommandEndToEnd, TheAutomatedEditorAsksNothingAndAnswersThroughItsResults)
{
    // No printer of the family: the editor the link starts cannot serve and ends at once,
    // with no box waiting for a click; the thumbnail is simply not made.
    {
        // The link gives up on an editor that never serves after its start time.
        SetEditorTimeouts(5000, 60000);
        CEditorLink link;
        link.SetInstalled(IsEditorInstalled());
        std::vector<BYTE> bmp;
        EXPECT_LE(link.MakeThumbnail(W(lib_ + "/sample.lbx"), 96, 96, 0, bmp), 0);
        SetEditorTimeouts(60000, 60000);
        link.Disconnect();
        for (int i = 0; i < 100 && !fs::exists(dir_ / "editor.end"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(fs::exists(dir_ / "editor.end")) << "the editor still waits: " << Why();
    }
    fs::remove(dir_ / "editor.end");
    // With one, a label whose database has gone opens unbound: nobody is asked for the file.
    ASSERT_TRUE(cups_.AddQueue("VxLabel", data_ + "/models/ppd/zn-sample.ppd"));
    fs::remove(lib_ + "/sample.csv");
    EditorRef editor = CreateEditorObject();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->OpenDocument(W(lib_ + "/sample.lbx"), TRUE)) << Why();
    editor->Close();
}

TEST_F(TransferCommandEndToEnd, TheEditorDrawsALabelThumbnailThatFitsTheSizeAsked)
{
    // The editor starts only with a printer of the family.
    ASSERT_TRUE(cups_.AddQueue("VxLabel", data_ + "/models/ppd/zn-sample.ppd"));
    CEditorLink link;
    link.SetInstalled(IsEditorInstalled());
    std::vector<BYTE> bmp;
    const int n = link.MakeThumbnail(W(lib_ + "/sample.lbx"), 96, 96, 0, bmp);
    link.Disconnect();
    ASSERT_GT(n, 0);
    vx::Dib dib;
    ASSERT_EQ(dib.ReadBmpFile(bmp.data(), bmp.size()), vx::DibError::None);
    EXPECT_LE(dib.Width(), 96);
    EXPECT_LE(std::abs(dib.Height()), 96);
    EXPECT_TRUE(dib.Width() == 96 || std::abs(dib.Height()) == 96);
}

} // namespace
