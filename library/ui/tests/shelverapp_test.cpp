// The library program's start: its command line, one instance at a time, a second start's
// request handed to the first in blocks, and a start without its resources. Processes are the
// real program (build/bin/VxArchive) with private settings, runtime folder and spooler.
#include "vx/archive/shelverapp.h"

#include "vx/base/registry.h"
#include "vx/ipc/connection.h"
#include "vx/ipc/lock.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/server.h"
#include "vx/ipc/sharedblock.h"
#include "vx/ipc/wire.h"
#include "vx/testing/testapp.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vx::archive::HandOverRequest;

// Checks how the library program starts and how a second start passes its request to the first.
// Command line cases are parsed inside the test process; start cases run the built program as a
// child and read the "name: value" report it prints. The hand-over is tested from both ends:
// FirstInstance holds the lock and serves the role for a real second process, while ReceiverWnd
// gets the messages of a hand-over server running here. Tests that send to that server must keep
// delivering this thread's events, or its window could not answer. Spooler tests add a private
// cupsd and read the SQLite index files.
std::string Utf8(const CString& s) { return QString::fromUtf16(s.View().data(), s.GetLength()).toUtf8().toStdString(); }

// Settings, registry, runtime folder and spooler of this test and the programs it starts.
class StartTest : public ::testing::Test {
protected:
    // The variables reach the child programs by inheritance, and the two setter calls at the end
    // point this process at the same folders. Both sides must agree, or they would not meet at the
    // same lock and socket.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_FALSE(dir.path().empty());
        for (const char* sub : {"run", "config", "data", "home", "hklm"})
            fs::create_directories(dir / sub);
        ::chmod((dir / "run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("HOME", (dir / "home").c_str(), 1);
        // Names a socket that nobody serves, so the queues of the machine do not influence the
        // results. SpoolerStart replaces it with its own server.
        setenv("CUPS_SERVER", (dir / "no-cups.sock").c_str(), 1);
        setenv("VX_REGISTRY_HKCU", (dir / "config/hkcu").c_str(), 1);
        setenv("VX_REGISTRY_HKLM", (dir / "hklm").c_str(), 1);
        // Lets Qt create windows without a display server.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        vx::SetRegistryRoots(dir / "config/hkcu", dir / "hklm");
        vx::ipc::SetRuntimeFolderForTests(dir / "run");
    }
    void TearDown() override { vx::ipc::SetRuntimeFolderForTests(std::string()); }

    static std::string Program() { return std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxArchive"; }

    // Runs a program to its end and gives its standard output; events of this process are
    // delivered meanwhile (a window of the test may be what the program talks to).
    static std::string Run(const std::string& program, const std::vector<std::string>& args, int* exitCode)
    {
        // If no pipe can be made, exitCode stays as the caller set it; a caller that starts with
        // -1 then fails its check for 0.
        int out[2];
        if (::pipe(out) != 0)
            return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            // The pointers borrow the strings of program and args, which stay valid in the child's
            // copy of memory until execv replaces it. The list has to end with a null pointer.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::fcntl(out[0], F_SETFL, O_NONBLOCK);
        // The pipe no longer blocks, so a read on an empty pipe returns at once and the loop gets
        // on to waitpid and the events.
        std::string text;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            char buf[4096];
            // Emptied on each round while the child runs: a child that filled the pipe would block
            // in its write and never end.
            for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
                text.append(buf, size_t(n));
            // With WNOHANG this gives 0 while the child runs and its pid once it has ended and
            // been reaped.
            if (::waitpid(pid, &status, WNOHANG) == pid)
                break;
            // After 60 seconds the child is killed. The second waitpid reaps it, and since a
            // signal ended it, the exit code becomes -1.
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            QCoreApplication::processEvents();
            ::usleep(5000);
        }
        // Output written between the last read and the child's end is still in the pipe; without
        // this second pass the tail of the report would be lost.
        char buf[4096];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
            text.append(buf, size_t(n));
        ::close(out[0]);
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return text;
    }

    // The value of a "name: value" line of a report.
    static std::string Field(const std::string& report, const std::string& name)
    {
        const std::string key = name + ": ";
        // Searching with the line break in front keeps "title" from matching inside another name,
        // and rfind takes the last such line. In "mode: 2\ntitle: A\n" the break is at 7, so the
        // line starts at 8 and the value at 15. A first line has no break before it and is
        // compared separately.
        size_t at = report.rfind("\n" + key);
        at = at == std::string::npos ? (report.compare(0, key.size(), key) == 0 ? 0 : std::string::npos) : at + 1;
        if (at == std::string::npos)
            return "<missing>";
        // On a last line without a break, find gives npos; the length is then larger than what is
        // left, and substr takes the rest.
        const size_t from = at + key.size();
        return report.substr(from, report.find('\n', from) - from);
    }

    // Expected texts come from the resource library itself, so the tests do not depend on its
    // wording.
    static std::string LibraryString(UINT id)
    {
        auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
        // The text is converted to a string of its own while lib is still held.
        const CString* s = lib ? lib->FindString(id) : nullptr;
        return s ? Utf8(*s) : "<missing>";
    }

    vx::test::TempDir dir;
};

// Empty classes that give each group its own suite name, so a group can be run by filter while
// sharing the set-up.
class ShelverAppCmdLine : public StartTest {};
class ShelverAppHandOver : public StartTest {};
class ArchiveStart : public StartTest {};

// ---- the command line

TEST_F(ShelverAppCmdLine, FormsOfTheCommandLine)
{
    // The name holds an accented letter and a space, so the cases also cover the conversion to
    // UTF-16 and an argument that must not be split.
    const std::string label = dir / "Címke 1.lbx";
    const std::string csv = dir / "adat.csv";
    vx::test::WriteAll(label, "x");
    vx::test::WriteAll(csv, "x");
    struct Case {
        std::vector<std::string> args;
        short mode;
        const char* printer;
        std::string label, csv;
    };
    // The last view switch wins. With "/trn", "P", label, "/lib", the final switch drops the
    // printer and the label and leaves the library view. An unknown switch such as "/other" keeps
    // the transfer view, and the "x" after it is not taken as a printer.
    const std::vector<Case> cases = {
        {{}, VX_VIEW_TRANSFER, "", "", ""},
        {{"/lib"}, VX_VIEW_LIBRARY, "", "", ""},
        {{"/LIB"}, VX_VIEW_LIBRARY, "", "", ""},
        {{"-trn", "P"}, VX_VIEW_TRANSFER, "P", "", ""},
        // Absolute paths begin with "/" and stay paths.
        {{"/trn", "VX-500 queue", label, csv}, VX_VIEW_TRANSFER, "VX-500 queue", label, csv},
        {{"/trn", "P", label, csv, "/further"}, VX_VIEW_TRANSFER, "P", label, csv},
        // The editor's forms: an empty printer stays in its place; no CSV is no fourth argument.
        {{"/trn", "", label}, VX_VIEW_TRANSFER, "", label, ""},
        {{"/trn", "P", label}, VX_VIEW_TRANSFER, "P", label, ""},
        // After /lib positional arguments are nobody's; a later switch starts again.
        {{"/lib", "P", label}, VX_VIEW_LIBRARY, "", "", ""},
        {{"/trn", "P", label, "/lib"}, VX_VIEW_LIBRARY, "", "", ""},
        {{"/lib", "/trn", "Q"}, VX_VIEW_TRANSFER, "Q", "", ""},
        {{"/other", "x"}, VX_VIEW_TRANSFER, "", "", ""},
    };
    for (const Case& c : cases) {
        // The parser is not given the application, so it fills the one that exists at the moment.
        // A new object per case keeps the strings of an earlier case out of the next.
        CShelverApp app;
        std::vector<CString> params;
        for (const auto& a : c.args)
            params.emplace_back(QString::fromStdString(a).toStdU16String().c_str());
        CCmdLineInfo info;
        ParseCommandLineParams(info, params);
        // Brackets around each argument make an empty one visible in a failure message, as "[]".
        std::string what;
        for (const auto& a : c.args)
            what += "[" + a + "]";
        EXPECT_EQ(short(app.ViewMode), c.mode) << what;
        EXPECT_EQ(Utf8(app.RequestPrinterName), c.printer) << what;
        EXPECT_EQ(Utf8(app.RequestLabelPath), c.label) << what;
        EXPECT_EQ(Utf8(app.RequestCsvPath), c.csv) << what;
    }
}

// ---- the resource library's texts that the program parses

TEST(ShelverAppResources, TheParsedFormsAndTheVersionBlock)
{
    auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
    ASSERT_TRUE(lib);
    auto text = [&](UINT id) {
        const CString* s = lib->FindString(id);
        return s ? Utf8(*s) : std::string("<missing>");
    };
    auto count = [](const std::string& s, const std::string& what) {
        int n = 0;
        // The search goes on behind each hit, so hits do not overlap; "a,b,c" holds two commas.
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
            ++n;
        return n;
    };
    EXPECT_EQ(text(210), "0");
    // Two words, for true and for false.
    EXPECT_EQ(count(text(3049), ","), 1) << text(3049);
    // After the first comma at least the two condition entries.
    const std::string conditions = text(3047);
    // Has to stop the test: with no comma, npos + 1 below would wrap to 0 and the bars of the
    // whole text would be counted.
    ASSERT_NE(conditions.find(','), std::string::npos);
    EXPECT_GE(count(conditions.substr(conditions.find(',') + 1), "|"), 1) << conditions;
    // The column titles: fields 0 to 6.
    EXPECT_EQ(count(text(10404), ","), 6) << text(10404);
    // One integer and one text placeholder.
    EXPECT_EQ(count(text(11053), "%"), 1);
    // One percent sign in all, together with the presence of "%d", shows that this is the only
    // placeholder. A literal "%%" would fail the count as well.
    EXPECT_NE(text(11053).find("%d"), std::string::npos);
    EXPECT_EQ(count(text(10205), "%"), 1);
    EXPECT_NE(text(10205).find("%s"), std::string::npos);
    for (UINT id : {3060u, 10405u, 10406u, 10410u}) {
        EXPECT_NE(text(id), "<missing>") << id;
        EXPECT_NE(text(id), "") << id;
    }
    // These are the titles of the library and the transfer view. If they were equal, the title
    // check in ModesTitlesAndRequests could not tell the two views apart.
    EXPECT_NE(text(10405), text(10406));
    ASSERT_TRUE(lib->FindTranslations());
    // front() below is undefined on an empty list, so this check stops the test.
    ASSERT_FALSE(lib->FindTranslations()->empty());
    EXPECT_EQ(lib->FindTranslations()->front(), (std::pair<WORD, WORD>{0x040E, 1250}));
    const CString* version = lib->FindVersionValue(u"ProductVersion");
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->IsEmpty());
    // The notice ends with a year: the about box replaces it by its last four characters.
    const CString* notice = lib->FindVersionValue(u"LegalCopyright");
    ASSERT_TRUE(notice);
    // More than four characters means the loop starts at index 1 or later, with some text before
    // the year. For a length of 20 it checks 16 to 19.
    ASSERT_GT(notice->GetLength(), 4);
    for (int i = notice->GetLength() - 4; i < notice->GetLength(); ++i)
        EXPECT_TRUE((*notice)[i] >= u'0' && (*notice)[i] <= u'9') << Utf8(*notice);
    // The program's own table, not the library's, names the settings key and the default title.
    EXPECT_EQ(Utf8(LoadProgramString(VX_IDS_REGISTRY_KEY)), "Quillon Industries, Ltd.");
    EXPECT_EQ(Utf8(LoadProgramString(AFX_IDS_APP_TITLE)), "Vellix Library");
}

// ---- starts of the program

TEST_F(ArchiveStart, ModesTitlesAndRequests)
{
    const std::string label = dir / "a.lbx";
    const std::string csv = dir / "a.csv";
    vx::test::WriteAll(label, "x");
    vx::test::WriteAll(csv, "x");
    struct Case {
        std::vector<std::string> args;
        // As the report prints it: 1 is the library view, 2 the transfer view.
        int mode;
        UINT title;
        std::string printer, label, csv;
    };
    const std::vector<Case> cases = {
        {{}, 2, 10406, "", "", ""},
        {{"/lib"}, 1, 10405, "", "", ""},
        {{"/LIB", "x", "y"}, 1, 10405, "", "", ""},
        {{"-trn"}, 2, 10406, "", "", ""},
        {{"/trn", "P", label, csv}, 2, 10406, "P", label, csv},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The flags come after the arguments under test, so in the "-trn" case "--test-report"
        // stands where a printer could. The expected printer is empty, because a switch is not
        // taken as a name.
        for (const char* t : {"--test-report", "--test-quiet-boxes", "--test-exit"})
            args.push_back(t);
        int rc = -1;
        const std::string report = Run(Program(), args, &rc);
        // Adds the whole report to the message of any check that fails in this round.
        SCOPED_TRACE(report);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(Field(report, "mode"), std::to_string(c.mode));
        // The selected folder (at start "~UnclassifiedFolder") before the program's name.
        EXPECT_EQ(Field(report, "title"), LibraryString(3079) + " - " + LibraryString(c.title));
        EXPECT_EQ(Field(report, "printer"), c.printer);
        EXPECT_EQ(Field(report, "label"), c.label);
        EXPECT_EQ(Field(report, "csv"), c.csv);
        EXPECT_EQ(Field(report, "windows"), "1");
    }
}

TEST_F(ArchiveStart, WithoutItsResourceLibraryEndsWithoutAWindow)
{
    // The program alone in a folder of its own.
    const std::string copy = dir / "VxArchive";
    // Only the executable is copied, so the resource library does not lie beside it and the start
    // cannot load its texts.
    fs::copy_file(Program(), copy);
    int rc = -1;
    const std::string report = Run(copy, {"--test-report", "/lib"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Field(report, "windows"), "0") << report;
    // Field gives "<missing>" for a line that is not there, so this asks for a title line that is
    // present and empty.
    EXPECT_EQ(Field(report, "title"), "") << report;
    // It took no instance: the lock is free.
    vx::ipc::NamedLock lock;
    ASSERT_TRUE(lock.Open(vx::archive::kInstanceLock));
    EXPECT_TRUE(lock.TryLock());
}

TEST_F(ArchiveStart, AnEmbeddedStartMakesNoWindowAndEnds)
{
    // One flag is written with a slash and the other with a dash, so both ways of marking a switch
    // are covered.
    for (const char* flag : {"/Embedding", "-Automation"}) {
        int rc = -1;
        const std::string report = Run(Program(), {flag, "--test-report"}, &rc);
        EXPECT_EQ(rc, 0) << flag;
        EXPECT_EQ(Field(report, "windows"), "0") << report;
    }
    vx::ipc::NamedLock lock;
    ASSERT_TRUE(lock.Open(vx::archive::kInstanceLock));
    EXPECT_TRUE(lock.TryLock()) << "an embedded start takes no instance";
}

// A running first instance as far as a second start sees it: the lock held and the role served;
// what arrives is written down with each block's name and text as they were during the request.
class FirstInstance {
public:
    // One request, copied into plain values, so a test can look at it after the descriptors and
    // the mapped block are gone.
    struct Arrival {
        std::uint32_t code = 0;
        std::uint64_t w = 0, l = 0;
        std::string blockName;
        std::string text;
        bool blockRefused = false;
    };

    bool Start()
    {
        // The lock comes first: if another holder has it, nothing is served and the test stops at
        // its assertion.
        if (!lock.Open(vx::archive::kInstanceLock) || !lock.TryLock())
            return false;
        return server.Start(vx::archive::kLibraryRole, [this](vx::ipc::Session&, vx::ipc::Request& r) {
            Arrival a;
            a.code = r.code;
            std::vector<int> fds;
            for (std::size_t i = 0; i < r.fds.size(); ++i) {
                // Zeroed and read one byte short, because readlink does not end its result with a
                // zero.
                char link[256] = {};
                // The link of a memory file shows the name it was created with, for example
                // "/memfd:PrtName (deleted)", which is how the tests see the block's name.
                const std::string proc = "/proc/self/fd/" + std::to_string(r.fds[i]);
                if (::readlink(proc.c_str(), link, sizeof link - 1) > 0)
                    a.blockName = link;
                // Release takes the descriptor out of the request, and the list is then moved into
                // the parser.
                fds.push_back(r.fds.Release(i));
            }
            vx::ipc::Reply reply;
            if (r.code == vx::archive::kReqHandOver) {
                HandOverRequest h;
                // A request that does not parse is answered and not recorded, so it shows as a
                // smaller number of arrivals.
                if (!vx::archive::ParseHandOverRequest(r.payload, std::move(fds), h, &a.blockRefused)) {
                    reply.status = vx::ipc::kStatusBadRequest;
                    return reply;
                }
                a.w = h.wParam;
                a.l = std::uint64_t(h.lParam);
                // Copied with its size, since a block is exactly as long as its string and has no
                // closing zero. The mapping is used only while h exists.
                if (h.block)
                    a.text.assign(reinterpret_cast<const char*>(h.block->Data()), h.block->Size());
            }
            std::lock_guard g(mutex);
            arrivals.push_back(a);
            return reply;
        });
    }
    std::vector<Arrival> Arrivals()
    {
        // The same mutex as in the handler, so a copy never sees a half-added entry.
        std::lock_guard g(mutex);
        return arrivals;
    }

    vx::ipc::NamedLock lock;
    vx::ipc::RequestServer server;
    std::mutex mutex;
    std::vector<Arrival> arrivals;
};

TEST_F(ArchiveStart, SecondStartHandsItsRequestToTheFirst)
{
    FirstInstance first;
    ASSERT_TRUE(first.Start());
    // Neither file is created: the second start passes the paths on as text, and the test does not
    // need them to exist.
    const std::string label = dir / "Címke.lbx";
    const std::string csv = dir / "adat.csv";
    int rc = -1;
    const std::string report = Run(Program(), {"/trn", "VX-500 queue", label, csv, "--test-report"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Field(report, "windows"), "0") << report;
    const auto got = first.Arrivals();
    // Three messages with a string, one closing message and one activation. The later checks index
    // up to 4, so a smaller count must stop the test here.
    ASSERT_EQ(got.size(), 5u);
    const char* names[] = {"PrtName", "LblFilePath", "CsvFileName"};
    const std::string texts[] = {"VX-500 queue", label, csv};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k].code, vx::archive::kReqHandOver);
        EXPECT_EQ(got[k].w, 2u);
        // The second value tells which string the message carries: 1 printer, 2 label, 3 CSV. The
        // closing message has 0.
        EXPECT_EQ(got[k].l, std::uint64_t(k + 1));
        // A memory file of the kind's name, exactly as long as the string.
        EXPECT_EQ(got[k].blockName, std::string("/memfd:") + names[k] + " (deleted)");
        EXPECT_EQ(got[k].text, texts[k]);
        EXPECT_FALSE(got[k].blockRefused);
    }
    EXPECT_EQ(got[3].code, vx::archive::kReqHandOver);
    EXPECT_EQ(got[3].w, 2u);
    EXPECT_EQ(got[3].l, 0u);
    EXPECT_EQ(got[3].blockName, "");
    // Then the window is asked to come to the front.
    EXPECT_EQ(got[4].code, vx::archive::kReqActivate);
}

TEST_F(ArchiveStart, SecondStartWithLibSwitchesTheFirstToTheLibrary)
{
    FirstInstance first;
    ASSERT_TRUE(first.Start());
    int rc = -1;
    const std::string report = Run(Program(), {"/lib", "--test-report"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Field(report, "windows"), "0") << report;
    const auto got = first.Arrivals();
    ASSERT_EQ(got.size(), 5u);
    // The library view sends as many messages as a transfer, four, but each carries only mode 1
    // and kind 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].code, vx::archive::kReqHandOver);
        EXPECT_EQ(got[i].w, 1u);
        EXPECT_EQ(got[i].l, 0u);
        EXPECT_EQ(got[i].blockName, "") << "no block goes with the library view";
    }
    EXPECT_EQ(got[4].code, vx::archive::kReqActivate);
}

TEST_F(ArchiveStart, SecondStartWithoutAWindowToFindEndsQuietly)
{
    // The first is still starting: the lock is held, nobody serves the role.
    vx::ipc::NamedLock lock;
    // Held by this process, so the child finds an instance already there but has nobody to connect
    // to.
    ASSERT_TRUE(lock.Open(vx::archive::kInstanceLock));
    ASSERT_TRUE(lock.TryLock());
    int rc = -1;
    // Run gives up after 60 seconds and then reports -1, so the check for 0 also catches a start
    // that keeps waiting for a window.
    const std::string report = Run(Program(), {"/trn", "P", "--test-report"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Field(report, "windows"), "0") << report;
}

// ---- the receiving side in this process

// The main window as far as the hand-over goes: the frame's handler calls the application.
class ReceiverWnd : public CWnd {
public:
    struct Seen {
        WPARAM w;
        LPARAM l;
        std::string text;
    };
    // Hand-over messages in the order they came; changes does the same for the change notices.
    std::vector<Seen> seen;
    std::vector<std::pair<WPARAM, LPARAM>> changes;

    LRESULT OnHandOver(WPARAM w, LPARAM l)
    {
        // Read before the application handles the message and only within it, because the block
        // can be read only while the message is being handled. The application's result is
        // returned, so it becomes the window's answer.
        seen.push_back({w, l, Utf8(ReadRequestString(int(l)))});
        return GetShelverApp()->OnHandOverMessage(w, l);
    }
    LRESULT OnChanged(WPARAM w, LPARAM l)
    {
        changes.emplace_back(w, l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReceiverWnd, CWnd)
    ON_MESSAGE(WM_VX_REQUEST_HANDOVER, OnHandOver)
    ON_MESSAGE(WM_VX_LIBRARY_CHANGED, OnChanged)
END_MESSAGE_MAP()

// Runs work on a thread of its own while this thread delivers its events.
void RunBesideTheLoop(const std::function<void()>& work)
{
    // Set by the worker and read by this thread, hence atomic.
    std::atomic<bool> done{false};
    // The work waits for answers that a window of this thread has to give. Run on this thread, it
    // would keep the window from ever answering.
    std::thread t([&] {
        work();
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // After 30 seconds events are no longer delivered, but the join below still waits, so work has
    // to come to an end by itself.
    while (!done && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    t.join();
    // One more round for events that were posted just before the work finished.
    QCoreApplication::processEvents();
}

TEST_F(ShelverAppHandOver, ReceiverReadsEachBlockWhileItHandlesTheMessage)
{
    CShelverApp app;
    ReceiverWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, u"Receiver", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    vx::archive::CHandOverServer server;
    ASSERT_TRUE(server.Start(wnd.GetSafeHwnd()));

    // A second start's request, in a second start's order.
    CShelverApp* self = &app;
    const std::string label = dir / "ő.lbx";
    RunBesideTheLoop([&] {
        vx::ipc::Connection c = vx::ipc::Connection::ConnectRole(vx::archive::kLibraryRole);
        ASSERT_TRUE(c.IsOpen());
        CShelverApp& sender = *self;
        sender.ViewMode = VX_VIEW_TRANSFER;
        sender.RequestPrinterName = u"VX-500 queue";
        sender.RequestLabelPath = CString(QString::fromStdString(label).toStdU16String().c_str());
        sender.RequestCsvPath.Empty();
        // No window but a connection: the request goes over the socket.
        // OwnRequestGoesThroughTheSameMessage fills the pair the other way round.
        sender.HandOverRequest(CHandOverWindow{nullptr, &c});
        // The editor's change notice: posted, nobody waits.
        vx::ipc::PayloadWriter p;
        p.U64(0).U64(0);
        c.SendRequest(vx::archive::kReqLibraryChanged, p.Take());
        // Waits up to 5000 ms for an answer, so the connection is not closed right behind the
        // notice.
        c.Call(vx::archive::kReqActivate, {}, 5000);
    });
    // The posted notice may still be queued when the worker has finished, so events are delivered
    // until it arrives, for at most 5 seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (wnd.changes.empty() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents();

    ASSERT_EQ(wnd.seen.size(), 4u);
    EXPECT_EQ(wnd.seen[0].w, 2u);
    EXPECT_EQ(wnd.seen[0].l, 1);
    EXPECT_EQ(wnd.seen[0].text, "VX-500 queue");
    EXPECT_EQ(wnd.seen[1].l, 2);
    EXPECT_EQ(wnd.seen[1].text, label);
    // An empty CSV path comes without a block, so the receiver's string is emptied.
    EXPECT_EQ(wnd.seen[2].l, 3);
    EXPECT_EQ(wnd.seen[2].text, "");
    EXPECT_EQ(wnd.seen[3].l, 0);
    // The application now holds what the messages brought: the printer and label as sent, and an
    // empty CSV path.
    EXPECT_EQ(Utf8(app.RequestPrinterName), "VX-500 queue");
    EXPECT_EQ(Utf8(app.RequestLabelPath), label);
    EXPECT_EQ(Utf8(app.RequestCsvPath), "");
    // Out of the message no block is there any more.
    EXPECT_EQ(Utf8(ReadRequestString(vx::archive::kKindLabel)), "");
    ASSERT_EQ(wnd.changes.size(), 1u);
    EXPECT_EQ(wnd.changes[0], (std::pair<WPARAM, LPARAM>{0, 0}));
    // The server is stopped before the window goes, since it was started with that window's
    // handle.
    server.Stop();
    wnd.DestroyWindow();
}

TEST_F(ShelverAppHandOver, AWindowBehindAModalDialogTakesNoRequest)
{
    CShelverApp app;
    ReceiverWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, u"Receiver", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    vx::archive::CHandOverServer server;
    ASSERT_TRUE(server.Start(wnd.GetSafeHwnd()));
    auto send = [] {
        // 99 stays if the work stored nothing, and 98 marks a call without an answer, so a failure
        // message tells the two apart.
        std::int32_t status = 99;
        RunBesideTheLoop([&] {
            vx::ipc::Connection c = vx::ipc::Connection::ConnectRole(vx::archive::kLibraryRole);
            auto reply = c.Call(vx::archive::kReqHandOver, [] {
                vx::ipc::PayloadWriter p;
                // Library view with kind 0, a well-formed request that needs no block.
                p.U64(1).U64(0);
                return p.Take();
            }(), 10000);
            status = reply ? reply->status : 98;
        });
        return status;
    };
    {
        // The inner block ends the dialog's life before the second request, which must then be
        // accepted.
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QCoreApplication::processEvents();
        // Makes sure Qt really counts the dialog as modal; otherwise the refusal below would prove
        // nothing about it.
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(send(), vx::ipc::kStatusRefused);
        EXPECT_TRUE(wnd.seen.empty());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(send(), vx::ipc::kStatusOk);
    // Exactly one: the refused request was not kept back and delivered later.
    EXPECT_EQ(wnd.seen.size(), 1u);
    server.Stop();
    wnd.DestroyWindow();
}

TEST_F(ShelverAppHandOver, OwnRequestGoesThroughTheSameMessage)
{
    CShelverApp app;
    ReceiverWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, u"Receiver", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app.ViewMode = VX_VIEW_TRANSFER;
    app.RequestPrinterName = u"P";
    app.RequestLabelPath = u"/a b/c.lbx";
    app.RequestCsvPath = u"/a b/c.csv";
    // With a window handle and no connection the messages are sent directly. The four entries are
    // there as soon as the call returns, without a round of the event loop.
    app.HandOverRequest(CHandOverWindow{wnd.GetSafeHwnd(), nullptr});
    ASSERT_EQ(wnd.seen.size(), 4u);
    EXPECT_EQ(wnd.seen[0].text, "P");
    EXPECT_EQ(wnd.seen[1].text, "/a b/c.lbx");
    EXPECT_EQ(wnd.seen[2].text, "/a b/c.csv");
    EXPECT_EQ(Utf8(app.RequestCsvPath), "/a b/c.csv");
    // A path longer than a block takes is not handed over cut: the receiver's string is emptied.
    wnd.seen.clear();
    // Each "a" is one byte in UTF-8, so this path is just one byte over the limit.
    app.RequestLabelPath = CString(std::u16string(vx::archive::kMaxRequestBytes + 1, u'a').c_str());
    app.HandOverRequest(CHandOverWindow{wnd.GetSafeHwnd(), nullptr});
    ASSERT_EQ(wnd.seen.size(), 4u);
    EXPECT_EQ(wnd.seen[1].text, "");
    // Sender and receiver are the same object here, so the path that was too long is gone from it
    // as well.
    EXPECT_EQ(Utf8(app.RequestLabelPath), "");
    // Both views: the mode alone, four times, never a block.
    wnd.seen.clear();
    // The printer and CSV strings are still set at this point, which shows that the view alone
    // decides that no block is sent.
    app.ViewMode = VX_VIEW_BOTH;
    app.HandOverRequest(CHandOverWindow{wnd.GetSafeHwnd(), nullptr});
    ASSERT_EQ(wnd.seen.size(), 4u);
    for (const auto& s : wnd.seen) {
        EXPECT_EQ(s.w, 3u);
        EXPECT_EQ(s.l, 0);
    }
    wnd.DestroyWindow();
}

// ---- bad hand-overs

// A block as a peer might pass it: size bytes of which the first are text.
int MakeBlock(const std::string& text, std::size_t size)
{
    // The local block ends with the function, so the caller gets a duplicated descriptor; -1 means
    // that no block could be made.
    vx::ipc::SharedBlock b;
    if (!b.Create("PrtName", size))
        return -1;
    std::memcpy(b.Data(), text.data(), std::min(size, text.size()));
    return b.DupHandle();
}

std::vector<std::uint8_t> Payload(std::uint64_t w, std::uint64_t l, int length = -1)
{
    // Two values always, the length only if it is not negative. Payload(2, 1, 3) announces a
    // printer name of 3 bytes for the transfer view, while Payload(1, 0) ends after the kind.
    vx::ipc::PayloadWriter p;
    p.U64(w).U64(l);
    if (length >= 0)
        p.U64(std::uint64_t(length));
    return p.Take();
}

TEST_F(ShelverAppHandOver, RefusesBadRequestsAndBlocks)
{
    const std::string big(vx::archive::kMaxRequestBytes + 1, 'a');
    const std::string longest(vx::archive::kMaxRequestBytes, 'a');
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
        int fd;
        // Two levels of failure. A malformed request gives parsed = false; a well-formed one with
        // an unusable block still parses, with refused = true and no block.
        bool parsed, refused, hasBlock;
    };
    // The limits are met from both sides: kMaxRequestBytes passes and one byte more is refused.
    // The zero-byte text is built with an explicit length, as it would otherwise end after "ab".
    // In the UTF-8 case, C3 opens a two-byte character, but 28 cannot continue one.
    const std::vector<Case> cases = {
        {"a good block", Payload(2, 1, 3), MakeBlock("abc", 3), true, false, true},
        {"the longest block", Payload(2, 2, int(longest.size())), MakeBlock(longest, longest.size()), true, false, true},
        {"oversized", Payload(2, 1, int(big.size())), MakeBlock(big, big.size()), true, true, false},
        {"cut: shorter than announced", Payload(2, 1, 10), MakeBlock("abcde", 5), true, true, false},
        {"longer than announced", Payload(2, 1, 3), MakeBlock("abcde", 5), true, true, false},
        {"a zero byte", Payload(2, 1, 5), MakeBlock(std::string("ab\0de", 5), 5), true, true, false},
        {"no UTF-8", Payload(2, 1, 2), MakeBlock("\xC3\x28", 2), true, true, false},
        {"a kind without a block", Payload(2, 3), -1, true, false, false},
        {"mode 4", Payload(4, 0), -1, false, false, false},
        {"mode 0", Payload(0, 0), -1, false, false, false},
        {"kind 5", Payload(2, 5), -1, false, false, false},
        {"a kind in the library view", Payload(1, 2), -1, false, false, false},
        {"a block with the final message", Payload(2, 0, 3), MakeBlock("abc", 3), false, false, false},
        {"a length without a block", Payload(2, 1, 3), -1, false, false, false},
        {"a short payload", {1, 2, 3}, -1, false, false, false},
        {"bytes after the payload", [] { auto p = Payload(1, 0); p.push_back(0); return p; }(), -1, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> fds;
        if (c.fd >= 0)
            fds.push_back(c.fd);
        HandOverRequest h;
        bool refused = false;
        EXPECT_EQ(vx::archive::ParseHandOverRequest(c.payload, fds, h, &refused), c.parsed);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(h.block != nullptr, c.hasBlock);
    }
    // Two blocks for one string.
    HandOverRequest h;
    // The payload announces one length, so a second descriptor makes the request malformed. The
    // null pointer shows that a caller may leave out the refusal flag.
    EXPECT_FALSE(vx::archive::ParseHandOverRequest(Payload(2, 1, 3), {MakeBlock("abc", 3), MakeBlock("abc", 3)}, h,
                                                   nullptr));
    // A block refused on the wire reaches the window as no block: the string is emptied.
    CShelverApp app;
    ReceiverWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, u"Receiver", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    vx::archive::CHandOverServer server;
    ASSERT_TRUE(server.Start(wnd.GetSafeHwnd()));
    // A value to lose: on an empty string the emptying could not be seen.
    app.RequestPrinterName = u"old";
    std::int32_t status = 0;
    RunBesideTheLoop([&] {
        vx::ipc::Connection c = vx::ipc::Connection::ConnectRole(vx::archive::kLibraryRole);
        vx::ipc::FdList fds;
        // Three bytes as announced, so only the zero in the middle makes the block unusable.
        fds.Add(MakeBlock(std::string("a\0b", 3), 3));
        auto reply = c.Call(vx::archive::kReqHandOver, Payload(2, 1, 3), 10000, &fds);
        status = reply ? reply->status : 99;
    });
    // The sender learns that the block was bad, and still the window gets its message. The
    // receiver thus drops the old printer name and does not keep it for a request that meant
    // another.
    EXPECT_EQ(status, vx::ipc::kStatusBadRequest);
    ASSERT_EQ(wnd.seen.size(), 1u);
    EXPECT_EQ(wnd.seen[0].text, "");
    EXPECT_EQ(Utf8(app.RequestPrinterName), "");
    server.Stop();
    wnd.DestroyWindow();
}

TEST_F(ShelverAppHandOver, OfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching users needs root";
    CShelverApp app;
    ReceiverWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, u"Receiver", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    vx::archive::CHandOverServer server;
    ASSERT_TRUE(server.Start(wnd.GetSafeHwnd()));
    // Opened as a careless setup would: only the peer check stands.
    ::chmod((dir / "run").c_str(), 0755);
    ::chmod(vx::ipc::RoleSocketPath(vx::archive::kLibraryRole).c_str(), 0666);
    // The child runs on without exec and leaves through _exit, so it does not run the exit
    // handlers or destructors copied from the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        vx::ipc::Connection c = vx::ipc::Connection::ConnectPath(vx::ipc::RoleSocketPath(vx::archive::kLibraryRole));
        // A connection that is not accepted counts as refused, as does a call without an answer;
        // only kStatusOk gives 1.
        if (!c.IsOpen())
            ::_exit(0);
        auto reply = c.Call(vx::archive::kReqHandOver, Payload(1, 0), 3000);
        ::_exit(reply && reply->status == vx::ipc::kStatusOk ? 1 : 0);
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Events are delivered meanwhile, so a request that got past the peer check would reach the
    // window and show in seen.
    while (::waitpid(child, &status, WNOHANG) != child && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        ::usleep(5000);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: served, 2: no user switch";
    QCoreApplication::processEvents();
    EXPECT_TRUE(wnd.seen.empty());
    server.Stop();
    wnd.DestroyWindow();
}

} // namespace

// ---- the real program on a private spooler

namespace {

// The sample model of the family with a network converter, made a printer that takes
// templates (capability 0x4000): sample data for these tests only.
class SpoolerStart : public StartTest {
protected:
    void SetUp() override
    {
        StartTest::SetUp();
        // A failed assertion in the base SetUp only leaves that function, so its result has to be
        // checked before going on.
        if (HasFatalFailure())
            return;
        // Without a spooler the tests are skipped, not failed; a skip in SetUp also keeps the test
        // body from running.
        if (!cups.Ok())
            GTEST_SKIP() << "private cupsd did not start";
        // Replaces the unserved socket that the base class set; the programs started later inherit
        // it.
        setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
        const std::string repo = cups.RepoData();
        data = dir / "vxdata";
        fs::create_directories(data + "/models/ppd");
        fs::copy_file(repo + "/models/ppd/vx-q10.ppd", data + "/models/ppd/vx-q10.ppd");
        std::string model = vx::test::ReadAll(repo + "/models/vx-q10.vxm");
        const std::string from = "Capabilities = 0x00800000";
        // Stops the test if the line is not in the model file, since replace throws when given
        // npos as its position.
        ASSERT_NE(model.find(from), std::string::npos);
        // Adds 0x4000 to 0x00800000, giving 0x00804000. The change goes only into the copy under
        // the temporary folder.
        model.replace(model.find(from), from.size(), "Capabilities = 0x00804000");
        vx::test::WriteAll(data + "/models/vx-q10.vxm", model);
        setenv("VX_DATA_DIR", data.c_str(), 1);
    }
    void TearDown() override
    {
        // The base class does not set this variable, so a later test in the same process would
        // otherwise be sent to this test's folder.
        unsetenv("VX_DATA_DIR");
        StartTest::TearDown();
    }
    // Uses the copied PPD, the one that lies in the same data folder as the changed model file.
    bool Queue(const std::string& name) { return cups.AddQueueUri(name, "usb://Quillon/" + name, data + "/models/ppd/vx-q10.ppd"); }

    // The paths filed in a folder of the library's transfer side.
    std::vector<std::string> Filed(int folderId)
    {
        std::vector<std::string> paths;
        // The program chooses where its index lies, so the whole temporary folder is searched, and
        // the rows of each index found are gathered into one list.
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.path().filename() == "library.idx") {
                sqlite3* db = nullptr;
                // Opened read-only, so looking creates and changes nothing, even while a running
                // library uses the same file.
                if (sqlite3_open_v2(e.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                    sqlite3_stmt* st = nullptr;
                    if (sqlite3_prepare_v2(db, "SELECT FILEPATH FROM ContentsTransfer WHERE FOLDERID = ?",
                                           -1, &st, nullptr) == SQLITE_OK) {
                        sqlite3_bind_int(st, 1, folderId);
                        // The column's text is valid only until the next step, so each path is
                        // copied into the list at once.
                        while (sqlite3_step(st) == SQLITE_ROW)
                            paths.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                        sqlite3_finalize(st);
                    }
                }
                // Also needed when the open failed, since SQLite usually hands out a handle then
                // too.
                sqlite3_close(db);
            }
        // The query sets no order, so the result is sorted here and the tests sort what they
        // expect in the same way.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    vx::test::PrivateCups cups;
    std::string data;
};

// The number of the settings folder for this model: 0x5130 is 20784, so the folder is 30784.
constexpr int kQ10Settings = 10000 + 0x5130;

} // namespace

TEST_F(SpoolerStart, AFirstStartShowsTheSettingsFolderOfEachUsableModel)
{
    ASSERT_TRUE(Queue("VX-Q10-a"));
    int rc = -1;
    // No printer is named on the command line, so the folder in the report can only come from the
    // queue added above.
    const std::string report = Run(Program(), {"--test-report", "--test-quiet-boxes", "--test-exit"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Field(report, "printer folders"), "~ConfigFolder_Quillon VX-Q10 Sample") << report;
}

TEST_F(SpoolerStart, TrnFilesTheLabelAndTheCsvInThePrintersSettingsFolder)
{
    ASSERT_TRUE(Queue("VX-Q10-a"));
    const std::string label = dir / "Címke.lbx";
    const std::string csv = dir / "adat.csv";
    vx::test::WriteAll(label, "x");
    vx::test::WriteAll(csv, "Név;Ár\r\nTea;3\r\n");
    // On the first start.
    int rc = -1;
    std::string report = Run(Program(), {"/trn", "VX-Q10-a", label, csv, "--test-report", "--test-quiet-boxes", "--test-exit"}, &rc);
    EXPECT_EQ(rc, 0);
    std::vector<std::string> firstFiles{csv, label};
    std::sort(firstFiles.begin(), firstFiles.end());
    EXPECT_EQ(Filed(kQ10Settings), firstFiles) << report;

    // Handed to a running library: the second start's files are filed there too.
    const std::string label2 = dir / "Second.lbx";
    const std::string csv2 = dir / "second.csv";
    vx::test::WriteAll(label2, "x");
    vx::test::WriteAll(csv2, "a,b\r\n");
    // Started without Run, which would wait for its end. Without "--test-exit" this instance stays
    // and can take the second start's request.
    const pid_t first = ::fork();
    if (first == 0) {
        const std::string program = Program();
        ::execl(program.c_str(), program.c_str(), "--test-quiet-boxes", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Up to 400 tries of 25 ms, about 10 seconds. A connection that opens shows that the first
    // instance serves its role, and each trial connection is closed again at once.
    for (int i = 0; i < 400 && !vx::ipc::Connection::ConnectRole(vx::archive::kLibraryRole).IsOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    report = Run(Program(), {"/trn", "VX-Q10-a", label2, csv2, "--test-report"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Field(report, "windows"), "0") << report;
    // The files of the earlier run are expected too: they were filed in the same index and must
    // survive both later starts.
    std::vector<std::string> all{csv, label, label2, csv2};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(Filed(kQ10Settings), all);
    ::kill(first, SIGTERM);
    // The first instance is ended and then reaped, so no process of this test outlives it.
    int status = 0;
    ::waitpid(first, &status, 0);
}
