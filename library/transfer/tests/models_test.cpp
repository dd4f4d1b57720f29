// The shipped sample models against the real generic converter and its builds: each model file
// reaches its own converter, and each model whose converter packages takes a label, a database
// and a picture over the network, on the port of its queue.
#include "fixture.h"

#include "vx/libtransfer/links.h"
#include "vx/print/models.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/fakeprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/sendcoreanswer.h"
#include "vx/testing/snmpagent.h"

#include <filesystem>
#include <map>
#include <thread>

namespace {

using namespace vx::xfer;
using vx::test::W;

std::string RepoData() { return std::string(VxTestPath("VX_TESTING_DIR")) + "/../data"; }

// A list entry per shipped model file, named after its file, on the port given.
TransferPrinterEntry EntryOf(const std::string& file, const std::string& port = {})
{
    const auto model = vx::print::LoadModelLibrary(vx::FromUtf8(file));
    if (!model)
        return {};
    const std::string stem = file.substr(0, file.find('.'));
    return {W(stem), W(port), CString(model->Model().driver.c_str()), WORD(model->Model().printerId & 0xFFFF), true};
}

class ModelsTest : public vx::test::TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        vx::print::SetDataFolder(RepoData());
        SetConverterFolder({});
        ASSERT_TRUE(BindConverterLibrary());
    }
    void TearDown() override
    {
        GetTransferManager().SetPrinterList(nullptr);
        vx::print::SetDataFolder("");
        TransferTest::TearDown();
    }
    // The list holds the entries: the converter learns a model's build from it.
    void UseList(std::vector<TransferPrinterEntry> entries)
    {
        auto list = std::make_unique<vx::test::FixedPrinterList>();
        list->entries = std::move(entries);
        GetTransferManager().SetPrinterList(std::move(list));
    }
    // An entry per case's model file, in the list.
    template <class Cases>
    std::vector<TransferPrinterEntry> ListModels(const Cases& cases)
    {
        std::vector<TransferPrinterEntry> entries;
        for (const auto& c : cases)
            entries.push_back(EntryOf(c.file));
        UseList(entries);
        return entries;
    }
};

// What a model's converter answers tells which build serves it: kinds, keys and limits.
TEST_F(ModelsTest, EachModelReachesItsOwnConverter)
{
    const struct {
        const char* file;
        bool tdx, csv, bmp, msq;
        unsigned keys;  // of templates
        int limit;      // QueryInfo type 3 of 2
    } cases[] = {
        {"zn-70.vxm", true, true, true, false, 99, 15},      {"zn-75n.vxm", true, true, true, false, 99, 15},
        {"wb-28n.vxm", true, false, true, false, 99, 10},    {"wb-64n.vxm", true, false, true, false, 99, 10},
        {"vx-740c.vxm", true, true, true, false, 99, 15},    {"vx-750cn.vxm", true, true, true, false, 99, 15},
        {"wb-62.vxm", true, false, true, false, 99, 10},     {"vx-hx48.vxm", true, false, true, false, 99, 10},
        {"vx-hx43b.vxm", true, false, true, false, 99, 10},    {"vx-q10.vxm", true, false, true, true, 36, 10},
        {"vx-hx41.vxm", false, false, true, false, 8, 0},      {"vx-fv9.vxm", true, true, true, false, 10, 0},
        {"vx-440.vxm", true, false, false, false, 9, 0},      {"vx-620.vxm", true, true, true, false, 10, 15},
        {"vx-205.vxm", true, true, true, false, 10, 15},     {"vx-fv8.vxm", true, true, true, false, 10, 0},
        {"vx-730.vxm", true, true, true, false, 8, 0},
    };
    const std::vector<TransferPrinterEntry> entries = ListModels(cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.file);
        ASSERT_NE(entries[i].printerId, 0) << "model file does not load";
        ASSERT_TRUE(CnvInitializeForPrinter(entries[i].printerId));
        EXPECT_EQ(CnvIsKindSupported(0x100), c.tdx);
        EXPECT_EQ(CnvIsKindSupported(0x200), c.csv);
        EXPECT_EQ(CnvIsKindSupported(0x800), c.bmp);
        EXPECT_EQ(CnvIsKindSupported(0x900), c.msq);
        EXPECT_EQ(CnvGetKeyCount(0x100), c.keys);
        EXPECT_EQ(CnvGetLimit(2), c.limit);
    }
}

// The editor's template, made for the model's printer id and first tape, its barcode in the
// symbology given (the tape printers know the older ones only).
std::string TemplateFor(WORD printerId, WORD paperId, const char* protocol = nullptr)
{
    const std::filesystem::path editor = std::filesystem::path(VxTestPath("VX_TESTING_DIR")) / ".." / "converters" /
                                         "tests" / "data" / "editor";
    std::string tdx = vx::test::ReadBytes(editor / "shelf.tdx");
    char id[8];
    std::snprintf(id, sizeof id, "%04X", unsigned(printerId));
    auto replace = [&](const std::string& key, const std::string& value) {
        const size_t at = tdx.find("\n" + key + "=");
        if (at == std::string::npos)
            return;
        const size_t end = tdx.find_first_of("\r\n", at + 1);
        tdx.replace(at + 1, end - at - 1, key + "=" + value);
    };
    replace("PrinterID", id);
    replace("PaperID", std::to_string(paperId));
    if (protocol)
        replace("Protocol", protocol);
    return tdx;
}

// A message file of the printer id with one selected message.
std::string MessagesFor(WORD printerId)
{
    char id[8];
    std::snprintf(id, sizeof id, "%04X", unsigned(printerId));
    return std::string("[Message]\r\nPrinterID=") + id +
           "\r\n[MsgData1]\r\nSelected=1\r\nPrintMsg=Nyitva 8-16\r\nDispMsg=Nyitva\r\n";
}

// The sources a model's queue is given: the editor's label, a UTF-8 database without a
// byte-order mark, a picture and a message file, each with the kind it becomes and its key.
struct Source {
    const char* name;
    uint16_t kind;
    WORD key;
};
constexpr Source kSources[] = {{"shelf.tdx", 0x100, 1}, {"prices.csv", 0x200, 0}, {"logo.bmp", 0x800, 0},
                               {"notice.msq", 0x900, 0}};

void WriteSources(const std::filesystem::path& work, const std::string& modelFile, WORD printerId,
                  const char* protocol = nullptr)
{
    const std::filesystem::path editor = std::filesystem::path(VxTestPath("VX_TESTING_DIR")) / ".." / "converters" /
                                         "tests" / "data" / "editor";
    std::filesystem::create_directories(work);
    const auto model = vx::print::LoadModelLibrary(vx::FromUtf8(modelFile));
    ASSERT_TRUE(model && !model->Model().tapes.empty()) << modelFile;
    const WORD firstTape = model->Model().tapes.front().id;
    vx::test::WriteBytes(work / "shelf.tdx", TemplateFor(printerId, firstTape, protocol));
    // The export writes the template's picture and its preview beside it.
    for (const char* picture : {"~shelf.bmp", "~shelf~pvw.bmp"})
        vx::test::WriteBytes(work / picture, vx::test::ReadBytes(editor / "~shelf.bmp"));
    vx::test::WriteBytes(work / "prices.csv", "Termék,Ár\r\nAlma,120\r\nKörte,95\r\n");
    vx::test::WriteBytes(work / "logo.bmp", vx::test::ReadBytes(editor / "~shelf.bmp"));
    vx::test::WriteBytes(work / "notice.msq", MessagesFor(printerId));
}

struct Received {
    uint16_t printerId = 0, kind = 0;
    std::string tq3;  // header and body as the printer took them
};

// The files of a connection: each a package of the model, re-read as a transfer file.
std::vector<Received> PackagesOf(const std::string& bytes, const std::string& model)
{
    std::vector<Received> out;
    for (const auto& e : vx::test::ParsePrinterStream(bytes)) {
        if (e.kind != vx::test::PrinterEvent::Package || e.model != model || e.header.size() < 8)
            continue;
        Received r;
        r.printerId = uint16_t(uint8_t(e.header[2]) | uint8_t(e.header[3]) << 8);
        r.kind = uint16_t(uint8_t(e.header[6]) | uint8_t(e.header[7]) << 8);
        r.tq3 = e.header + e.body;
        out.push_back(r);
    }
    return out;
}

// A template the model's converter refuses is reported with the reason it gives: the printer
// type, the older tape printers' object checks, the barcode's length.
TEST_F(ModelsTest, RefusedTemplateTellsTheReason)
{
    const struct {
        const char* file;
        const char* key;  // the template key changed, and its value
        const char* value;
        const char* protocol;
        UINT message;
    } cases[] = {
        {"zn-70.vxm", "PrinterID", "3235", nullptr, 1920},
        {"vx-fv9.vxm", "BarcodeNum", "6", "1", 1931},
        {"vx-205.vxm", "Data", "\"1\"", "1", 1934},
    };
    const std::vector<TransferPrinterEntry> entries = ListModels(cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.file) + " " + c.key + "=" + c.value);
        const std::filesystem::path work = dir_ / ("case" + std::to_string(i));
        WriteSources(work, c.file, entries[i].printerId, c.protocol);
        std::string tdx = vx::test::ReadBytes(work / "shelf.tdx");
        const size_t at = tdx.find(std::string("\n") + c.key + "=");
        ASSERT_NE(at, std::string::npos);
        tdx.replace(at + 1, tdx.find_first_of("\r\n", at + 1) - at - 1, std::string(c.key) + "=" + c.value);
        vx::test::WriteBytes(work / "shelf.tdx", tdx);
        ASSERT_TRUE(CnvInitializeForPrinter(entries[i].printerId));
        ResetBoxes();
        const int converted = ConvertByExtension(W(work / "shelf.tdx"), W(work / "shelf.tq3"), 1);
        EXPECT_EQ(converted, c.message ? 0 : 1);
        if (!converted)
            ReportConverterError(W(work / "shelf.tq3"));
        EXPECT_EQ(Boxes(), c.message ? std::vector<std::string>{Text(c.message) + "\n<shelf>"} : std::vector<std::string>{});
    }
}

class NetworkModelsTest : public ModelsTest {
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!cups_.Ok())
            GTEST_SKIP() << "private cupsd did not start";
        SetNoCheckPrinterId(0);
        ASSERT_TRUE(BindTransportLibraries());
        ASSERT_TRUE(vx::test::UseAgentPort(1161));
    }
    void TearDown() override
    {
        UnbindTransportLibraries();
        ModelsTest::TearDown();
    }
    vx::test::PrivateCups cups_;
};

// A label, a UTF-8 database, a picture and messages go to each network model's own port (not
// 9100) as packages of its converter; the printer takes each with the model's id and kind.
TEST_F(NetworkModelsTest, LabelDatabasePictureAndMessagesReachThePortOfTheQueue)
{
    const struct {
        const char* file;
        const char* package;  // the model name the packages carry
        bool csv;             // the model takes databases
        int port;
    } cases[] = {
        {"zn-70.vxm", "ZN-70", true, 9101},       {"zn-75n.vxm", "ZN-75N", true, 9102},
        {"wb-28n.vxm", "WB-28N", false, 9103},    {"wb-64n.vxm", "WB-64N", false, 9104},
        {"vx-740c.vxm", "VX-740C", true, 9105},   {"vx-750cn.vxm", "VX-750CN", true, 9106},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string stem = std::string(c.file).substr(0, std::string(c.file).find('.'));
        vx::test::FakePrinter printer;
        vx::test::FakePrinter::Options options;
        options.port = c.port;
        TransferPrinterEntry entry = EntryOf(c.file);
        ASSERT_NE(entry.printerId, 0);
        options.printerId = entry.printerId;
        ASSERT_TRUE(printer.Start(options));
        vx::test::SnmpAgent agent;
        if (!agent.Start(printer.address(), 1161))
            GTEST_SKIP() << agent.error();
        agent.ServeFrom(printer);
        const std::string uri = "socket://" + printer.address() + ":" + std::to_string(c.port);
        ASSERT_TRUE(cups_.AddQueueUri(stem, uri, stem + ".ppd"));
        entry.port = W(uri);
        UseList({entry});
        ASSERT_TRUE(GetTransferManager().SetTransferPrinter(entry.name));
        ASSERT_TRUE(IsNetworkTransport());

        const std::filesystem::path work = dir_ / stem;
        WriteSources(work, c.file, entry.printerId);
        std::vector<Source> items = {kSources[0], kSources[2], kSources[3]};
        EXPECT_EQ(IsKindSupportedForPrinter(entry.printerId, u"csv"), c.csv);
        if (c.csv)
            items.push_back(kSources[1]);
        std::vector<CString> packages;
        std::vector<std::string> tq3s;
        for (const Source& item : items) {
            const std::string tq3 = work / (std::string("~") + item.name + ".tq3");
            const std::string qpk = work / (std::string(item.name) + ".qpk");
            ASSERT_EQ(ConvertByExtension(W(work / item.name), W(tq3), item.key), 1)
                << item.name << " error " << CnvGetLastError();
            tq3s.push_back(vx::test::ReadBytes(tq3));
            ASSERT_EQ(ConvertToPackage(W(tq3), W(qpk), item.key, false, false), 1) << item.name;
            packages.push_back(W(qpk));
        }
        ResetBoxes();
        SendFilesToPrinter(packages, false);
        EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10313)});
        for (int i = 0; i < 400 && printer.Files().size() < items.size(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<Received> got = PackagesOf(printer.Received(), c.package);
        ASSERT_EQ(got.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(items[i].name);
            EXPECT_EQ(got[i].printerId, entry.printerId);
            EXPECT_EQ(got[i].kind, items[i].kind);
            // The printer holds the converted file whole; the converter packages it again to
            // the very bytes that went out.
            EXPECT_EQ(got[i].tq3, tq3s[i]);
            const std::string again = work / ("again" + std::to_string(i) + ".qpk");
            vx::test::WriteBytes(work / "again.tq3", got[i].tq3);
            ASSERT_EQ(ConvertTq3ToQpk(W(work / "again.tq3"), W(again)), 1);
            EXPECT_NE(printer.Received().find(vx::test::ReadBytes(again)), std::string::npos);
        }
        agent.Stop();
        printer.Stop();
    }
}

// The models on a local port get, as transfer files, every kind their converter takes, and the
// models with the printer's messages their message file: the printer holds each with the
// model's id and kind and the converted body.
TEST_F(NetworkModelsTest, LocalModelsGetEveryKindTheyTake)
{
    const struct {
        const char* file;
        bool messages;
    } cases[] = {{"wb-62.vxm", true},    {"vx-hx48.vxm", true},  {"vx-hx43b.vxm", true}, {"vx-q10.vxm", true},
                 {"vx-hx41.vxm", false}, {"vx-fv9.vxm", false},  {"vx-440.vxm", false},  {"vx-620.vxm", false},
                 {"vx-205.vxm", false},  {"vx-fv8.vxm", false},  {"vx-730.vxm", false}};
    for (const auto& [file, messages] : cases) {
        SCOPED_TRACE(file);
        const std::string stem = std::string(file).substr(0, std::string(file).find('.'));
        vx::test::FakePortPrinter port;
        auto printer = std::make_shared<vx::test::SendcorePrinter>();
        ASSERT_TRUE(port.Start());
        port.AddHandler(vx::test::SendcoreHandler(printer));
        TransferPrinterEntry entry = EntryOf(file, "serial:" + port.path());
        ASSERT_NE(entry.printerId, 0);
        printer->status = vx::test::StatusRecord(entry.printerId, true, 0, '0');
        ASSERT_TRUE(cups_.AddQueueUri(stem, "serial:" + port.path(), stem + ".ppd"));
        UseList({entry});
        ASSERT_TRUE(GetTransferManager().SetTransferPrinter(entry.name));
        ASSERT_FALSE(IsNetworkTransport());

        const std::filesystem::path work = dir_ / stem;
        WriteSources(work, file, entry.printerId, "1");
        std::vector<Source> items;
        std::vector<CString> paths;
        std::vector<std::string> bodies;
        for (const Source& item : kSources) {
            const std::string extension = std::string(item.name).substr(std::string(item.name).find('.') + 1);
            if (!IsKindSupportedForPrinter(entry.printerId, vx::FromUtf8(extension)) && !(messages && item.kind == 0x900))
                continue;
            const std::string tq3 = work / (std::string(item.name) + ".tq3");
            ASSERT_EQ(ConvertByExtension(W(work / item.name), W(tq3), item.key), 1)
                << item.name << " error " << CnvGetLastError();
            items.push_back(item);
            paths.push_back(W(tq3));
            const std::string bytes = vx::test::ReadBytes(tq3);
            ASSERT_GT(bytes.size(), 2u);
            bodies.push_back(bytes.substr(uint8_t(bytes[1])));  // after the header, 64 or 128 bytes
        }
        ASSERT_FALSE(items.empty());
        ResetBoxes();
        SendFilesToPrinter(paths, false);
        EXPECT_EQ(Boxes(), std::vector<std::string>{Text(10313)});
        const auto held = printer->store->All();
        ASSERT_EQ(held.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(items[i].name);
            const std::string& h = held[i].header;
            ASSERT_GE(h.size(), 8u);
            EXPECT_EQ(uint16_t(uint8_t(h[2]) | uint8_t(h[3]) << 8), entry.printerId);
            EXPECT_EQ(uint16_t(uint8_t(h[6]) | uint8_t(h[7]) << 8), items[i].kind);
            EXPECT_EQ(held[i].body, bodies[i]);
        }
        port.Stop();
    }
}

// A queue of each model that the suite can send to, on a local or a network port, is a transfer
// printer of the library with its model's id: the library shows its printer folders.
TEST_F(NetworkModelsTest, EveryModelsQueueIsATransferPrinter)
{
    const struct {
        const char* file;
        bool network;
    } cases[] = {
        {"zn-70.vxm", true},      {"zn-75n.vxm", true},    {"wb-28n.vxm", true},   {"wb-64n.vxm", true},
        {"vx-740c.vxm", true},    {"vx-750cn.vxm", true},  {"wb-62.vxm", false},   {"vx-hx48.vxm", false},
        {"vx-hx43b.vxm", false},  {"vx-q10.vxm", false},   {"vx-hx41.vxm", false}, {"vx-fv9.vxm", false},
        {"vx-440.vxm", false},    {"vx-620.vxm", false},   {"vx-205.vxm", false},  {"vx-fv8.vxm", false},
        {"vx-730.vxm", false},
    };
    std::map<std::string, WORD> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string stem = std::string(cases[i].file).substr(0, std::string(cases[i].file).find('.'));
        const std::string uri = cases[i].network ? "socket://127.0.0.1:" + std::to_string(9101 + i)
                                                 : "usb://Quillon/" + stem + "?serial=" + std::to_string(i);
        ASSERT_TRUE(cups_.AddQueueUri(stem, uri, stem + ".ppd")) << stem;
        expected[stem] = EntryOf(cases[i].file).printerId;
    }
    GetTransferManager().SetPrinterList(MakeLibraryPrinterList());
    GetTransferManager().PrinterList()->LoadPrinters();
    std::vector<TransferPrinterEntry> chosen;
    ChooseTransferPorts(chosen);
    std::map<std::string, WORD> got;
    for (const auto& e : chosen) {
        EXPECT_TRUE(e.hasMediaRecord) << vx::ToUtf8(e.name.View());
        got[vx::ToUtf8(e.name.View())] = e.printerId;
    }
    EXPECT_EQ(got, expected);
}

} // namespace
