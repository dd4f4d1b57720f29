// The office add-ins' hand-over: the records read from a block, the status word the editor
// leaves, and the whole run of an editor started by an add-in to print.
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/addinhandover.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/interprog.h"
#include "vx/ipc/connection.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/sharedblock.h"
#include "vx/document/userprofile.h"
#include "vx/objects/tableobj.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/view/vxview.h"

#include "editorwindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// A block as an add-in writes it: status word ff ff ff ff, then the text in UTF-16LE.
std::vector<std::uint8_t> Block(const std::u16string& text, std::size_t spare = 2)
{
    std::vector<std::uint8_t> b = {0xFF, 0xFF, 0xFF, 0xFF};
    for (char16_t c : text) {
        b.push_back(std::uint8_t(c & 0xFF));
        b.push_back(std::uint8_t(c >> 8));
    }
    b.resize(b.size() + spare, 0xEE);
    return b;
}

std::u16string U(const CString& s) { return std::u16string(s.View()); }

struct Fields {
    std::vector<std::u16string> values;
    int present;
};

TEST(AddinBlock, RecordsAndFields)
{
    const std::u16string longField(2000, u'x');
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<Fields> records;
    };
    const Case cases[] = {
        {"text before the first mark is skipped", u"junk\u0002T\u0001B\u0001C", {{{u"T", u"B", u"C"}, 3}}},
        {"a text that starts with the mark", u"\u0002T\u0001B\u0001C\u0001", {{{u"T", u"B", u"C"}, 3}}},
        {"two fields leave code and memos empty", u"\u0002T\u0001B\u0001", {{{u"T", u"B", u""}, 2}}},
        {"no mark: nothing", u"T\u0001B\u0001C", {}},
        {"several records, nine fields at most",
         u"\u0002a\u0002b\u00011\u00012\u00013\u00014\u00015\u00016\u00017\u00018\u0001extra\u0001",
         {{{u"a"}, 1}, {{u"b", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}, 9}}},
        {"a long field is cut", u"\u0002" + longField + u"\u0001B", {{{std::u16string(1700, u'x'), u"B"}, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> b = Block(c.text);
        const std::size_t length = 4 + 2 * c.text.size();
        const auto records = VxReadAddinRecords(b.data(), b.size(), length);
        ASSERT_EQ(records.size(), c.records.size());
        for (std::size_t r = 0; r < records.size(); ++r) {
            EXPECT_EQ(records[r].present, c.records[r].present);
            for (std::size_t f = 0; f < c.records[r].values.size(); ++f)
                EXPECT_EQ(U(records[r].fields[f]), c.records[r].values[f]) << r << "/" << f;
        }
        // The text is ended by a zero character at the length, and nothing else changed.
        EXPECT_EQ(b[length], 0);
        EXPECT_EQ(b[length + 1], 0);
        EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

TEST(AddinBlock, LengthsThatDoNotFitReadNothingAndWriteNothing)
{
    const std::u16string text = u"junk\u0002T\u0001B\u0001C";
    const std::size_t full = 4 + 2 * text.size();
    struct Case {
        const char* what;
        std::size_t spare;  // bytes after the text
        std::uint64_t length;
        std::size_t records;
    };
    const Case cases[] = {
        {"length past the mapping", 2, full + 4, 0},
        {"no room for the closing zero", 0, full, 0},
        {"one byte of room", 1, full, 0},
        {"below 4", 2, 3, 0},
        {"0", 2, 0, 0},
        {"huge", 2, ~std::uint64_t(0), 0},
        {"odd: taken down to even", 2, full + 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> b = Block(text, c.spare);
        // The buffer goes on past the block: nothing may be written there.
        std::vector<std::uint8_t> memory = b;
        memory.resize(b.size() + 8, 0xEE);
        const auto records = VxReadAddinRecords(memory.data(), b.size(), c.length);
        EXPECT_EQ(records.size(), c.records);
        if (c.records == 0)
            EXPECT_EQ(std::vector<std::uint8_t>(memory.begin(), memory.begin() + b.size()), b);
        EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + b.size(), memory.end()), std::vector<std::uint8_t>(8, 0xEE));
    }
    // A block that holds only the status word hands over nothing and is not written past.
    std::vector<std::uint8_t> memory = {0xFF, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE};
    EXPECT_TRUE(VxReadAddinRecords(memory.data(), 4, 4).empty());
    EXPECT_EQ(memory, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE}));
}

TEST(AddinBlock, StatusWordAndFieldMap)
{
    std::vector<std::uint8_t> b = {0xFF, 0xFF, 0xFF, 0xFF, 0xEE};
    EXPECT_TRUE(VxWriteAddinStatus(b.data(), b.size(), 1));
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00, 0xEE}));
    EXPECT_FALSE(VxWriteAddinStatus(b.data(), 3, 0));
    EXPECT_EQ(b[0], 0x01);

    VxAddinRecord record;
    record.fields[0] = u"T";
    record.fields[1] = u"B";
    record.present = 2;
    const CString names(u"D\u00e1tum,C\u00edm,Sz\u00f6vegtest,K\u00f3d,Memo1,Memo2,Memo3,Memo4,Memo5,Memo6");
    const auto map = VxAddinFieldMap(record, names);
    // Title, body and code always; no memo the record did not have.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(U(map[0].first), u"C\u00edm");
    EXPECT_EQ(U(map[0].second), u"T");
    EXPECT_EQ(U(map[2].first), u"K\u00f3d");
    EXPECT_EQ(U(map[2].second), u"");
    record.present = 5;
    EXPECT_EQ(VxAddinFieldMap(record, names).size(), 5u);
}

TEST(AddinBlock, ObjectsNamedLikeAFieldTakeItsText)
{
    // A label made without a printer may ask; no question is expected here.
    vx::ScriptMessageBoxes({});
    struct Unscript {
        ~Unscript() { vx::ScriptMessageBoxes({}, false); }
    } unscript;
    CVxDoc doc;
    auto* title = new CTextObj(RECT{0, 0, 100, 100});
    title->m_objectName = u"c\u00edm";
    auto* other = new CTextObj(RECT{0, 0, 100, 100});
    other->m_objectName = u"Other";
    other->SetText(u"kept", 0);
    doc.GetObjectList()->AddTail(title);
    doc.GetObjectList()->AddTail(other);
    EXPECT_EQ(VxFillFromFieldMap(&doc, {{CString(u"C\u00edm"), CString(u"Title")}}), 1);
    CString text;
    title->GetText(text, 0);
    EXPECT_EQ(U(text), u"Title");
    other->GetText(text, 0);
    EXPECT_EQ(U(text), u"kept");
}

// The hand-over to an editor running in this process.
// The block reaches the application over the editor's socket with its descriptor.
TEST(AddinSocket, BlockArrivesWithItsLength)
{
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    vx::ipc::SetRuntimeFolderForTests(dir.path());
    std::mutex lock;
    std::vector<std::function<void()>> tasks;
    int gotFd = -1;
    std::uint64_t gotLength = 0;
    CVxRequestServer server;
    CVxRequestServer::Callbacks cb;
    cb.post = [&](std::function<void()> task) {
        std::lock_guard<std::mutex> hold(lock);
        tasks.push_back(std::move(task));
    };
    cb.addinTransfer = [&](int fd, std::uint64_t length) {
        gotFd = fd;
        gotLength = length;
    };
    ASSERT_TRUE(server.Start(cb));
    vx::ipc::SharedBlock block;
    ASSERT_TRUE(block.Create("test-addin", 64));
    block.Data()[0] = 0x5A;
    EXPECT_TRUE(vx::ipc::SendAddinBlockToEditor(block.Handle(), 42));
    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(tasks.size(), 1u);
        tasks[0]();
    }
    EXPECT_EQ(gotLength, 42u);
    ASSERT_GE(gotFd, 0);
    // The editor's descriptor maps the sender's block.
    vx::ipc::SharedBlock received;
    ASSERT_TRUE(received.Attach(gotFd, true));
    EXPECT_EQ(received.Size(), 64u);
    EXPECT_EQ(received.Data()[0], 0x5A);
    // Without the block, or with a payload that is not a length, the request is refused.
    vx::ipc::Connection conn = vx::ipc::Connection::ConnectRole(vx::ipc::kEditorRole);
    ASSERT_TRUE(conn.IsOpen());
    auto reply = conn.Call(vx::ipc::kReqAddinTransfer, vx::ipc::AddinTransferPayload(4), 5000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, vx::ipc::kStatusBadRequest);
    vx::ipc::FdList fds;
    fds.Add(block.DupHandle());
    reply = conn.Call(vx::ipc::kReqAddinTransfer, {1, 2, 3}, 5000, &fds);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, vx::ipc::kStatusBadRequest);
    server.Stop();
    vx::ipc::SetRuntimeFolderForTests({});
    EXPECT_EQ(tasks.size(), 1u);
}

using frametest::KeepResources;

class AddinFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        vx::AppUserProfile().m_settings[vx::profile::kAddinRegist] = 0;
        vx::AppUserProfile().m_settings[vx::profile::kNewSize] = 0;
        app->OnFileNew();
        ASSERT_NE(frame->GetActiveChildFrame(), nullptr);
    }
    void TearDown() override { frametest::CloseEditorWindows(app, frame); }

    // A block holding text, handed over with length (-1: the text's).
    std::vector<std::uint8_t> HandOver(const std::u16string& text, long long length = -1)
    {
        const std::vector<std::uint8_t> bytes = Block(text);
        vx::ipc::SharedBlock block;
        EXPECT_TRUE(block.Create("test-addin", bytes.size()));
        std::memcpy(block.Data(), bytes.data(), bytes.size());
        frame->ReadAddinTransfer(block.DupHandle(), length < 0 ? 4 + 2 * text.size() : std::uint64_t(length));
        return std::vector<std::uint8_t>(block.Data(), block.Data() + 4);
    }
    int OpenCount() const { return app->m_pDocManager->GetOpenDocumentCount(); }

    KeepResources resources;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(AddinFrame, ShownHandOverLeavesStatusOne)
{
    vx::AppState().addInMode = VX_ADDIN_NONE;
    const int before = OpenCount();
    // Text sent to an editor that already runs goes into a new label.
    EXPECT_EQ(HandOver(u"junk\u0002T\u0001B\u0001C"), (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(OpenCount(), before + 1);
    EXPECT_EQ(vx::AppState().addInMode, VX_ADDIN_NONE);
}

TEST_F(AddinFrame, NothingHandedOverLeavesNoStatus)
{
    vx::AppState().addInMode = VX_ADDIN_NONE;
    const int before = OpenCount();
    const std::vector<std::uint8_t> untouched = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(HandOver(u"no mark at all"), untouched);
    EXPECT_EQ(HandOver(u"", 4), untouched);
    EXPECT_EQ(HandOver(u"junk\u0002T", 1 << 20), untouched);
    EXPECT_EQ(OpenCount(), before);
}

// One record handed to the label an add-in started the editor for: named objects and named
// table cells take their fields, the rest keeps its text.
TEST_F(AddinFrame, OneRecordFillsNamedObjectsAndTableCells)
{
    CVxView* view = frame->GetActiveLabelView();
    ASSERT_NE(view, nullptr);
    CVxDoc* doc = view->GetVxDoc();
    auto named = [](const char16_t* name, const char16_t* text) {
        auto* obj = new CTextObj(RECT{0, 0, 100, 100});
        obj->m_objectName = name;
        obj->SetText(text, 0);
        return obj;
    };
    CTextObj* title = named(u"c\u00edm", u"old");
    auto* table = new CTableObj(RECT{0, 200, 400, 300});
    table->SetGridSize(3, 1);
    table->NormalizeCells();
    CTextObj* code = named(u"K\u00f3d", u"old");
    CTextObj* memo = named(u"Memo1", u"old");
    CTextObj* plain = named(u"Other", u"kept");
    table->FindCell(1, 1, FALSE)->AttachObject(code);
    table->FindCell(2, 1, FALSE)->AttachObject(memo);
    table->FindCell(3, 1, FALSE)->AttachObject(plain);
    doc->AddObject(title, FALSE, 0);
    doc->AddObject(table, FALSE, 0);
    // Adding names an object anew.
    title->m_objectName = u"c\u00edm";
    // The question whether the record goes to the label list is answered No (the frame's
    // tear-down stops the scripting).
    vx::ScriptMessageBoxes({IDNO});
    vx::AppState().addInMode = VX_ADDIN_EXPRESS;
    EXPECT_EQ(HandOver(u"\u0002T\u0001B\u0001C\u0001M1"), (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00}));
    ASSERT_EQ(frame->GetActiveLabelView(), view);
    ASSERT_TRUE(doc->GetObjectList()->Find(title));
    ASSERT_TRUE(doc->GetObjectList()->Find(table));
    const struct {
        const char* what;
        CTextObj* obj;
        std::u16string want;
    } cases[] = {{"named object", title, u"T"},
                 {"cell named like the code", code, u"C"},
                 {"cell named like a memo", memo, u"M1"},
                 {"cell named like no field", plain, u"kept"}};
    for (const auto& c : cases) {
        CString text;
        c.obj->GetText(text, 0);
        EXPECT_EQ(U(text), c.want) << c.what;
    }
}

// The program started by the sender with /ad1 and the records, in a profile of its own that
// answered "No" for good to whether a single record goes to the label list; it prints to the
// private spooler's queue "tape". The sender's output, and the queue's file.
struct AddinProgramRun {
    std::string out;
    std::string printed;
    std::string labelList;
    // Per printed page: the words whose boxes lie inside the page, in order, and whether the
    // rendered page has any ink.
    std::vector<std::string> shown;
    std::vector<bool> inked;
};

// The words of every page of a PDF that lie within the page's box (pdftotext also reports
// text drawn beside the page, which a reader never sees).
std::vector<std::string> WordsInsidePages(const std::string& pdf)
{
    const std::string xml = vx::test::PrivateCups::Run("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::vector<std::string> pages;
    static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    static const std::regex word(
        R"re(<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="(-?[0-9.]+)" yMax="(-?[0-9.]+)">([^<]*)</word>)re");
    double w = 0, h = 0;
    std::istringstream lines(xml);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page)) {
            w = std::stod(m[1]);
            h = std::stod(m[2]);
            pages.emplace_back();
        } else if (std::regex_search(line, m, word) && !pages.empty()) {
            if (std::stod(m[1]) >= 0 && std::stod(m[2]) >= 0 && std::stod(m[3]) <= w && std::stod(m[4]) <= h)
                pages.back() += (pages.back().empty() ? "" : " ") + m[5].str();
        }
    }
    return pages;
}

// Whether each page of a PDF, rendered, shows anything but white.
std::vector<bool> PagesWithInk(const std::string& pdf, int count)
{
    std::vector<bool> inked;
    for (int n = 1; n <= count; ++n) {
        const std::string k = std::to_string(n);
        const std::string pgm =
            vx::test::PrivateCups::Run("pdftoppm -q -gray -r 72 -f " + k + " -l " + k + " '" + pdf + "' 2>/dev/null");
        // "P5 w h 255" then the samples.
        std::istringstream in(pgm);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        in.get();
        const std::string samples(std::istreambuf_iterator<char>(in), {});
        inked.push_back(magic == "P5" && w > 0 && h > 0 &&
                        std::any_of(samples.begin(), samples.end(), [](char c) { return std::uint8_t(c) < 128; }));
    }
    return inked;
}

// The folders, private spooler and profile of an editor program a test starts, and the
// variables (for a shell command) that give them to it.
struct AddinProgramSetup {
    vx::test::TempDir dir;
    std::unique_ptr<vx::test::PrivateCups> cups;
    std::string env;
};

// With styleField, the profile chooses for every paper a layout style whose one object is a
// field to fill in named so.
void PrepareAddinProgram(AddinProgramSetup& setup, const char16_t* styleField = nullptr)
{
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
    const vx::test::TempDir& dir = setup.dir;
    for (const char* sub : {"config", "data", "hkcu", "hklm", "run"})
        fs::create_directories(fs::path(dir.path()) / sub);
    fs::permissions(dir / "run", fs::perms::owner_all);
    const std::string style = dir / "style.lbx";
    if (styleField) {
        std::unique_ptr<CVxApp> app;
        CMainFrame* frame = nullptr;
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        {
            CVeDoc source;
            source.m_bAutoDelete = FALSE;
            ASSERT_TRUE(source.OnNewDocument());
            source.GetActivePage()->m_sheet.SetPrinter(nullptr);
            auto* field = new CTextObj(RECT{20, 20, 600, 200});
            field->SetText(styleField);
            field->m_insertMark = 1;
            field->m_lock = 0;
            source.AddObject(field, FALSE, 0);
            // Adding names an object anew.
            field->m_objectName = styleField;
            ASSERT_TRUE(source.OnSaveDocument(frametest::Wide(style)));
        }
        frametest::CloseEditorWindows(app, frame);
    }
    setup.cups = std::make_unique<vx::test::PrivateCups>();
    vx::test::PrivateCups& cups = *setup.cups;
    ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
    ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
    ASSERT_TRUE(cups.SetDefault("tape"));
    // The question whether a single record goes to the label list was answered "No" for good.
    {
        CString company, profileName;
        ASSERT_TRUE(vx::LoadString(company, 7902));
        if (!vx::LoadString(profileName, 7903))
            profileName = u"VxDesigner\\5.0";
        vx::SetRegistryRoots(dir / "hkcu", dir / "hklm");
        vx::AppProfile profile;
        profile.SetRegistryKey(company.View());
        profile.SetProfileName(profileName.View());
        EXPECT_TRUE(profile.WriteProfileInt(u"Settings", u"NoMsg12804", 1));
        EXPECT_TRUE(profile.WriteProfileInt(u"Layout Settings", u"AddinRegist", 0));
        if (styleField)
            for (const char16_t* family : {u"Label", u"Stamp", u"Roll", u"Paper", u"RDRoll"})
                EXPECT_TRUE(profile.WriteProfileStringW((std::u16string(u"Settings\\LayoutStyle\\") + family).c_str(),
                                                        u"default", frametest::Wide(style).GetString()));
        const std::string config = std::getenv("XDG_CONFIG_HOME");
        vx::SetRegistryRoots(config + "/hkcu", (fs::path(config).parent_path() / "hklm").string());
    }
    setup.env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config") + "' XDG_DATA_HOME='" +
                (dir / "data") + "' XDG_RUNTIME_DIR='" + (dir / "run") + "' VX_REGISTRY_HKCU='" + (dir / "hkcu") +
                "' VX_REGISTRY_HKLM='" + (dir / "hklm") + "' VX_DATA_DIR='" + cups.RepoData() + "' CUPS_SERVER='" +
                cups.Socket() + "' ";
}

void RunAddinProgram(const std::string& records, AddinProgramRun& run, const char16_t* styleField = nullptr)
{
    namespace fs = std::filesystem;
    AddinProgramSetup setup;
    ASSERT_NO_FATAL_FAILURE(PrepareAddinProgram(setup, styleField));
    const vx::test::TempDir& dir = setup.dir;
    const std::string& env = setup.env;
    vx::test::PrivateCups& cups = *setup.cups;
    run.out = vx::test::PrivateCups::Run(env + "'" + VxTestPath("VX_ADDIN_SENDER") + "' --start '" +
                                         VxTestPath("VX_PROGRAM_FOLDER") + "/VxDesigner' /ad1 -- " + records + " 2>&1");
    if (vx::test::WaitForFile(cups.Output("tape"))) {
        run.printed = vx::test::PrivateCups::Run("pdfinfo '" + cups.Output("tape") + "'");
        run.shown = WordsInsidePages(cups.Output("tape"));
        run.inked = PagesWithInk(cups.Output("tape"), int(run.shown.size()));
    }
    // Every label-list file the program made, with the number of its records.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "data"))
        if (entry.path().extension() == ".idx")
            run.labelList += vx::test::PrivateCups::Run("sqlite3 '" + entry.path().string() +
                                                        "' 'SELECT count(*) FROM LabelList' 2>&1");
}

// One record: the label is printed to the spooler's file queue and the program ends with 0,
// leaving status 0 in the block.
TEST(AddinProgram, PrintAndQuitLeavesStatusZero)
{
    KeepResources resources;
    AddinProgramRun run;
    ASSERT_NO_FATAL_FAILURE(RunAddinProgram("'Title|Body|Code'", run));
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status 00 00 00 00\n"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.printed, std::regex("Pages: +1\n"))) << run.printed;
}

// Three records are printed from memory: the program ends the same way and nothing is
// written into the label list. (The blank label of a started editor binds no field, so it
// prints once.)
TEST(AddinProgram, SeveralRecordsPrintFromMemoryAndQuit)
{
    KeepResources resources;
    AddinProgramRun run;
    ASSERT_NO_FATAL_FAILURE(RunAddinProgram("'One|B' 'Two|B' 'Three|B'", run));
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status 00 00 00 00\n"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.printed, std::regex("Pages: +1\n"))) << run.printed;
    EXPECT_EQ(run.labelList, "0\n");
}

// The same records with a paper whose layout style names the title field: the started
// editor binds the style's object to it and prints one label per record.
TEST(AddinProgram, SeveralRecordsPrintALabelEachThroughThePapersStyle)
{
    KeepResources resources;
    AddinProgramRun run;
    ASSERT_NO_FATAL_FAILURE(RunAddinProgram("'One|B' 'Two|B' 'Three|B'", run, u"C\u00edm"));
    EXPECT_NE(run.out.find("exit 0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status 00 00 00 00\n"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.printed, std::regex("Pages: +3\n"))) << run.printed;
    EXPECT_EQ(run.labelList, "0\n");
}

// The same run, read page by page: each page shows its record's title inside the page. A
// style made for a wider tape once scaled its field into the lead margin of the narrower one,
// from where the print origin moved it off the page.
TEST(AddinProgram, SeveralRecordsShowTheirTitlesInsideThePages)
{
    KeepResources resources;
    AddinProgramRun run;
    ASSERT_NO_FATAL_FAILURE(RunAddinProgram("'One|B' 'Two|B' 'Three|B'", run, u"C\u00edm"));
    EXPECT_EQ(run.shown, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(run.inked, (std::vector<bool>{true, true, true}));
}


// The editor started as a program, showing its window and serving its role socket, with the
// peers the request server alone is tested against: one that opens 32 connections and sends
// nothing, and one that shrinks its block after handing it over. An add-in's hand-over is
// taken all the same, and the editor stays up for the next one.
TEST(AddinProgram, AServedEditorOutlastsIdleAndShrinkingPeers)
{
    KeepResources resources;
    AddinProgramSetup setup;
    ASSERT_NO_FATAL_FAILURE(PrepareAddinProgram(setup));
    const std::string run = setup.dir / "run";
    const std::string command = setup.env + "exec '" + VxTestPath("VX_PROGRAM_FOLDER") + "/VxDesigner' >'" +
                                (setup.dir / "editor.log") + "' 2>&1";
    pid_t editor = -1;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&editor, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    struct StopEditor {
        pid_t pid;
        ~StopEditor()
        {
            if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } stop{editor};
    vx::ipc::SetRuntimeFolderForTests(run);
    struct KeepRuntime {
        ~KeepRuntime() { vx::ipc::SetRuntimeFolderForTests({}); }
    } keepRuntime;
    auto alive = [&] { return ::waitpid(editor, nullptr, WNOHANG) == 0; };
    // The hand-over of one record, as an add-in makes it to a running editor: "status 01" once
    // the editor has put it into a new label.
    auto handOver = [&](const char* title) {
        return vx::test::PrivateCups::Run(setup.env + "'" + VxTestPath("VX_ADDIN_SENDER") + "' --wait 10000 '" +
                                          title + "|Body' 2>&1");
    };
    bool serving = false;
    for (int i = 0; i < 300 && !serving && alive(); ++i) {
        serving = vx::ipc::Connection::ConnectRole(vx::ipc::kEditorRole).IsOpen();
        if (!serving)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(serving) << vx::test::PrivateCups::Run("cat '" + (setup.dir / "editor.log") + "'");

    // 32 idle connections of this process: it holds a few places, the add-in gets one.
    std::vector<vx::ipc::Connection> idle;
    for (int i = 0; i < 32; ++i)
        idle.push_back(vx::ipc::Connection::ConnectRole(vx::ipc::kEditorRole));
    const std::string first = handOver("First");
    EXPECT_NE(first.find("status 01 00 00 00"), std::string::npos) << first;
    // Each idle one is ended, the ones past the cap at once, the rest after the frame time-out.
    const auto start = std::chrono::steady_clock::now();
    int ended = 0;
    for (vx::ipc::Connection& c : idle) {
        pollfd p{c.Handle(), POLLIN, 0};
        std::uint8_t byte;
        ended += c.IsOpen() && ::poll(&p, 1, 8000) == 1 && ::recv(c.Handle(), &byte, 1, 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(ended, 32);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    idle.clear();

    // Blocks shrunk after they were handed over: to the status word alone, and to nothing.
    for (const std::size_t keep : {std::size_t(4), std::size_t(0)}) {
        const std::vector<std::uint8_t> bytes = Block(u"junk\u0002Shrunk\u0001B\u0001", 64);
        vx::ipc::SharedBlock block;
        ASSERT_TRUE(block.Create("shrinking", bytes.size()));
        std::memcpy(block.Data(), bytes.data(), bytes.size());
        const int fd = block.DupHandle();
        ASSERT_TRUE(vx::ipc::SendAddinBlockToEditor(block.Handle(), bytes.size() - 64));
        block.Close();
        // Refused once the editor has sealed it; otherwise the editor finds the smaller block.
        [[maybe_unused]] const int shrunk = ::ftruncate(fd, off_t(keep));
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(alive()) << "after a block shrunk to " << keep;
    }
    // The editor is still there, and takes the next add-in's records.
    ASSERT_TRUE(alive()) << vx::test::PrivateCups::Run("cat '" + (setup.dir / "editor.log") + "'");
    const std::string next = handOver("Next");
    EXPECT_NE(next.find("status 01 00 00 00"), std::string::npos) << next;
    EXPECT_TRUE(alive());
}

} // namespace
