// vxgather as support and users run it: silently into an archive, or with its window.
#include "collectorfixture.h"

#include "vx/base/codepage.h"
#include "vx/collector/fileinfo.h"

#include "vx/storage/zip.h"
#include "vx/testing/testapp.h"

#include <QtCore/QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vx::collector::test;

// Runs the built vxgather as a child process and judges it from outside: by its exit code, its
// output, the members of its archive and what is left in the temporary folder. The fixture
// prepares the registry, spooler and folders, and the child finds them through the variables that
// Environment sets. Run starts a program and waits for its end; in the Ran it returns, code is -1
// for a program that did not start, crashed or was killed, and ended is false if it did not start
// or ran out of time.
struct Ran {
    int code = -1;
    bool ended = false;
    std::string out;
    std::string err;
};

class CollectorProgram : public PortPrinterFixture {
protected:
    void SetUp() override
    {
        PortPrinterFixture::SetUp();
        printer.SetStatus(vx::test::SettingsStatusRecord(3));
        printer.AddHandler(vx::test::PrintVolumeHandler({"hello"}));
        for (const char* d : {"t", "run", "config", "work"})
            std::filesystem::create_directories(tmp / d);
        // The XDG rules ask for a runtime folder that its owner alone can enter;
        // create_directories leaves the mode to the umask.
        chmod((tmp / "run").c_str(), 0700);
    }
    // The registry folders are the ones SetRegistryRoots got, so the child sees what SetProbe
    // wrote in this process. The system environment is read anew on each call, so a variable set
    // with setenv just before Run is passed on too.
    QProcessEnvironment Environment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TMPDIR", QString::fromStdString(tmp / "t"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(tmp / "run"));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(tmp / "config"));
        env.insert("VX_REGISTRY_HKCU", QString::fromStdString(tmp / "hkcu"));
        env.insert("VX_REGISTRY_HKLM", QString::fromStdString(tmp / "hklm"));
        env.insert("VX_DATA_DIR", QString::fromStdString(cups.RepoData()));
        env.insert("CUPS_SERVER", QString::fromStdString(cups.Socket()));
        return env;
    }
    Ran Run(const QStringList& args, const std::string& program = {})
    {
        vx::EnsureTestApplication();
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.setWorkingDirectory(QString::fromStdString(tmp / "work"));
        p.start(QString::fromStdString(program.empty() ? Program() : program), args);
        Ran ran;
        if (!p.waitForStarted(30000))
            return ran;
        ran.ended = p.waitForFinished(60000);
        // A run over 60 seconds is killed and waited for, so that its exit status and output are
        // final when they are read.
        if (!ran.ended) {
            p.kill();
            p.waitForFinished();
        }
        ran.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        ran.out = p.readAllStandardOutput().toStdString();
        ran.err = p.readAllStandardError().toStdString();
        return ran;
    }
    static std::string Program() { return std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/vxgather"; }
    // What the runs left in the user's temporary folder.
    std::vector<std::string> TempLeft() const
    {
        const std::filesystem::path top = tmp / "t";
        std::vector<std::string> left;
        // Passing over the private folder does not stop the walk into it: "vellix-1" at the top is
        // skipped, but a file inside it is still reported.
        for (const auto& e : std::filesystem::recursive_directory_iterator(top)) {
            // The user's private temporary folder itself stays.
            if (e.is_directory() && e.path().parent_path() == top && e.path().filename().string().rfind("vellix-", 0) == 0)
                continue;
            left.push_back(e.path().string());
        }
        return left;
    }
    // Sorted, so that the order inside the archive does not matter; sorting by bytes puts capitals
    // before small letters and nodeID.txt last.
    static std::vector<std::string> Members(const std::string& zip)
    {
        vx::ZipReader reader;
        EXPECT_TRUE(reader.Open(zip).Ok()) << zip;
        std::vector<std::string> names;
        for (const auto& m : reader.Members())
            names.push_back(m.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // A text instead of an empty string on failure keeps an unreadable or absent member apart from
    // one that is empty.
    static std::string Member(const std::string& zip, const std::string& name)
    {
        vx::ZipReader reader;
        std::vector<uint8_t> bytes;
        if (!reader.Open(zip).Ok() || !reader.ReadMember(name, 1 << 20, bytes).Ok())
            return "<missing>";
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(CollectorProgram, SilentRunWritesTheArchiveAndLeavesNoFolderBehind)
{
    // The space in the folder's name checks that the archive path is taken whole; no shell stands
    // between, so it needs no quotes.
    const std::string zip = tmp / "out dir/o.vxc";
    std::filesystem::create_directories(tmp / "out dir");
    const Ran ran = Run({"/s", QString::fromStdString("/f:" + zip)});
    ASSERT_TRUE(ran.ended);
    EXPECT_EQ(ran.code, 0);
    const std::string pv = std::string("PrintVolume/VX-T12/") + kDriverUtf8 + ".ini";
    EXPECT_EQ(Members(zip),
              (std::vector<std::string>{"Driver/vxdriver.csv", "Log/vxgather.log", pv, "System/SystemInfo.csv",
                                        "nodeID.txt"}));
    EXPECT_EQ(Member(zip, pv), "hello");
    const std::string node = Member(zip, "nodeID.txt");
    EXPECT_EQ(node.substr(0, 3), "WIN");
    EXPECT_EQ(node.size(), 15u);
    const std::string log = Member(zip, "Log/vxgather.log");
    // The search starts at the comma that ends the stamp, since the child runs on the real clock
    // and its time is not known here.
    EXPECT_NE(log.find(", [INFO] Start Collect (System Info)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(", [INFO] End Collect - <Direct> (PrintVolume Info) > VX-T12\r\n"), std::string::npos) << log;
    EXPECT_TRUE(TempLeft().empty());
}

TEST_F(CollectorProgram, WithPvTheArchiveAlsoHoldsTheProductsAndTheDriverFiles)
{
    HKEY h = nullptr;
    // The key alone, without a value, is enough to get the product its file; its version then
    // reads "Unknown".
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quillon Industries, Ltd.\\Vellix Editor\\5.0", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              0);
    RegCloseKey(h);
    const std::string zip = tmp / "pv.vxc";
    const std::string stamp = vx::ToUtf8(vx::collector::FormatDateStamp(int64_t(time(nullptr))));
    const Ran ran = Run({"/s", QString::fromStdString("/f:" + zip), "/pv"});
    ASSERT_TRUE(ran.ended);
    const std::string pv = std::string("PrintVolume/VX-T12/") + kDriverUtf8 + ".ini";
    const std::string files = std::string("Driver/") + kDriverUtf8 + "_files.csv";
    EXPECT_EQ(Members(zip), (std::vector<std::string>{"Application/VX(50)" + stamp + ".csv", files, "Driver/vxdriver.csv",
                                                      "Log/vxgather.log", pv, "System/SystemInfo.csv", "nodeID.txt"}));
    // The driver names no ModelID: its file list is one line end.
    EXPECT_EQ(Member(zip, files), "\r\n");
    // The 38 characters are 21 for the quoted heading, 2 for its line end, 9 for the quoted
    // "Unknown", 4 for two line ends and the first 2 of the next heading.
    EXPECT_EQ(Member(zip, "Application/VX(50)" + stamp + ".csv").substr(0, 38),
              "\"Application Version\"\r\n\"Unknown\"\r\n\r\n\"F");
}

// A queue set up as the models' installer does (named after the model file, whose name the
// driver key gives as its ModelID) has its driver files listed: its PPD in the server's folder.
TEST_F(CollectorProgram, InstalledModelListsItsDriverFiles)
{
    // The setup runs in the same environment, so the driver key it writes lands in the registry
    // folder that the collector reads afterwards.
    const Ran setup = Run({"vx-t12.vxm"}, std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/vx-model-setup");
    ASSERT_TRUE(setup.ended);
    ASSERT_EQ(setup.code, 0);
    EXPECT_EQ(setup.out, std::string("vx-t12.vxm: ") + kDriverUtf8 + "\n");
    // Queue names are the same in any case: the set-up's queue takes the fixture's place.
    ASSERT_TRUE(cups.RemoveQueue("VX-T12"));
    ASSERT_TRUE(cups.AddQueue("vx-t12", "vx-t12.ppd"));
    const std::string root = cups.Folder() + "/root";
    // Names the private server's folder, whose ppd subfolder is expected in the list below. It is
    // unset right after the run, before an assertion could return and leave it set for later
    // tests.
    setenv("CUPS_SERVERROOT", root.c_str(), 1);
    const std::string zip = tmp / "pv.vxc";
    const Ran ran = Run({"/s", QString::fromStdString("/f:" + zip), "/pv"});
    unsetenv("CUPS_SERVERROOT");
    ASSERT_TRUE(ran.ended);
    const std::string files = Member(zip, std::string("Driver/") + kDriverUtf8 + "_files.csv");
    // The header, one row and the closing line end.
    const std::string header =
        "\"File Name\",\"File Size\",\"Created\",\"Modified\",\"File Version\",\"Locale\",\"Folder Name\"\r\n";
    // 13 is the length of the quoted file name and its comma: 10 characters, 2 quotes, 1 comma.
    EXPECT_EQ(files.substr(0, header.size() + 13), header + "\"vx-t12.ppd\",") << files;
    const std::string end = ",\"" + root + "/ppd\"\r\n\r\n";
    // Without this check a shorter text would wrap the unsigned subtraction below and make substr
    // throw.
    ASSERT_GT(files.size(), end.size());
    EXPECT_EQ(files.substr(files.size() - end.size()), end) << files;
    EXPECT_EQ(std::count(files.begin(), files.end(), '\n'), 3) << files;
}

namespace {

// A small file system of its own at the path (root only): read-only, or full to the last byte.
bool MountSmallFileSystem(const std::string& path, bool readOnly)
{
    std::filesystem::create_directories(path);
    // False means that no such file system could be had, for want of root or because the mount was
    // refused; the caller then leaves the case out. The folder exists either way.
    if (::geteuid() != 0 || ::mount("tmpfs", path.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=64k") != 0)
        return false;
    if (!readOnly) {
        std::FILE* filler = std::fopen((path + "/filler").c_str(), "wb");
        const std::string block(4096, 'x');
        // Each block is flushed, because stdio could otherwise hold it back and report the full
        // file system late. 64k take at most 16 blocks of 4096 bytes.
        while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        if (filler)
            std::fclose(filler);
        // One-byte files use up what the big file left, until a file cannot be made or its byte
        // cannot be written, so that even a small archive finds no room.
        while (std::FILE* f = std::fopen((path + "/f" + std::to_string(::rand())).c_str(), "wb")) {
            const bool put = std::fputc('x', f) != EOF && std::fflush(f) == 0;
            std::fclose(f);
            if (!put)
                break;
        }
    }
    return true;
}

} // namespace

// A folder that cannot take the archive: the exit code stays 0, nothing is left behind and the
// failure is on standard error (the run used to end in silence).
TEST_F(CollectorProgram, AnArchiveFolderThatCannotTakeItLeavesNothingAnywhereAndSaysSo)
{
    struct Case {
        const char* what;
        std::string folder;
        const char* reason;
    };
    std::vector<Case> cases{{"missing", tmp / "missing", "No such file or directory"}};
    // As root a mode keeps no one out: a read-only mount does.
    const std::string ro = tmp / "read-only";
    const std::string full = tmp / "full";
    // The mounts go before the fixture's folder does, also after a failed assertion.
    struct Unmount {
        std::vector<std::string> paths;
        ~Unmount()
        {
            // Unmounting a path that was not mounted fails without effect, so the result is not
            // checked; MNT_DETACH lets go of a mount even while something still uses it.
            for (const std::string& p : paths)
                ::umount2(p.c_str(), MNT_DETACH);
        }
    } unmount{{ro, full}};
    if (::geteuid() != 0) {
        std::filesystem::create_directories(ro);
        ::chmod(ro.c_str(), 0555);
        cases.push_back({"read-only", ro, "Permission denied"});
    } else if (MountSmallFileSystem(ro, true)) {
        cases.push_back({"read-only", ro, "Read-only file system"});
    }
    if (MountSmallFileSystem(full, false))
        cases.push_back({"full", full, "No space left on device"});
    for (const Case& c : cases) {
        const std::string zip = c.folder + "/o.vxc";
        const Ran ran = Run({"-s", QString::fromStdString("-f:" + zip)});
        ASSERT_TRUE(ran.ended) << c.what;
        EXPECT_EQ(ran.code, 0) << c.what;
        EXPECT_FALSE(std::filesystem::exists(zip)) << c.what;
        EXPECT_NE(ran.err.find("vxgather: the archive " + zip + " was not written"), std::string::npos)
            << c.what << ": " << ran.err;
        EXPECT_NE(ran.err.find(c.reason), std::string::npos) << c.what << ": " << ran.err;
        EXPECT_TRUE(TempLeft().empty()) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "missing"));
    ::chmod(ro.c_str(), 0755);
}

TEST_F(CollectorProgram, SwitchesDecideBetweenNothingTheWindowAndACollection)
{
    const std::string zip = tmp / "o.vxc";
    struct Case {
        QStringList args;
        bool window;
    } cases[] = {
        {{"/s"}, false},                                            // no archive path: ends at once
        {{"/s", "/f:"}, false},                                     // an empty one neither
        {{"/S", QString::fromStdString("/f:" + zip)}, true},        // switches are case-sensitive
        {{QString::fromStdString("/f:" + zip)}, true},              // f: alone opens the window
        {{"-PV", "-s"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The added switch lets a run that opens the window end without a user, so each case can
        // be waited for.
        const Ran ran = Run(QStringList(c.args) << "--test-close-window");
        ASSERT_TRUE(ran.ended);
        EXPECT_EQ(ran.code, 0);
        EXPECT_EQ(ran.out.find("window: Vellix információgyűjtő") != std::string::npos, c.window) << ran.out;
        // Opening the window with an archive path starts no collection by itself: in each case no
        // archive appears and the printer gets no command.
        EXPECT_FALSE(std::filesystem::exists(zip));
        EXPECT_TRUE(TempLeft().empty());
        EXPECT_TRUE(printer.Commands().empty());
    }
}

TEST_F(CollectorProgram, WithoutItsResourceLibraryTheProgramDoesNothing)
{
    const std::string alone = tmp / "alone";
    std::filesystem::create_directories(alone);
    // Just the executable is copied, so the new folder lacks the resource library.
    std::filesystem::copy_file(Program(), alone + "/vxgather");
    const std::string zip = tmp / "o.vxc";
    const Ran ran = Run({"/s", QString::fromStdString("/f:" + zip)}, alone + "/vxgather");
    ASSERT_TRUE(ran.ended);
    EXPECT_EQ(ran.code, 0);
    EXPECT_FALSE(std::filesystem::exists(zip));
    EXPECT_TRUE(TempLeft().empty());
}

TEST_F(CollectorProgram, ASecondWindowedStartEndsAndLeavesTheFirstRunning)
{
    vx::EnsureTestApplication();
    // Started directly, since Run would wait for the end of a program that has to stay open here.
    QProcess first;
    first.setProcessEnvironment(Environment());
    first.start(QString::fromStdString(Program()), {});
    ASSERT_TRUE(first.waitForStarted(30000));
    // The first one holds the role once its window is up.
    bool up = false;
    // Up to 500 checks 20 ms apart give the first start about 10 seconds to create its socket.
    for (int i = 0; i < 500 && !up; ++i) {
        up = std::filesystem::exists(tmp / "run/vx-vxgather.sock");
        if (!up)
            usleep(20000);
    }
    ASSERT_TRUE(up);
    // It gets no switch to close a window, so a second start that opened one would run into the
    // time limit of Run and leave ended false.
    const Ran second = Run({});
    EXPECT_TRUE(second.ended);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(10000);
}

} // namespace
