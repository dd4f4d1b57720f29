// The label library's start with a folder of many labels, in one run: a private library of N
// label files (copies of the shipped sample and of a label the editor saved) filed through the
// store, once with their thumbnails stored and once without; the program (VxArchive beside this
// one, offscreen, no printer set up) started on it, timed to its first window and to its end,
// its peak memory read when it has ended. Printed as figures and as ratios: the large library
// against the small one, and the first window against the store's own listing of the records.
//
//   vx_libstart_bench [small [large]]      (defaults 1000 and 10000)
//   vx_libstart_bench --file-labels N FOLDER LABEL   (fills the caller's library, for journeys)
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/contents/contentctl.h"
#include "vx/contents/shelverdoc.h"
#include "vx/contents/shelverlinks.h"
#include "vx/data/libraryfolders.h"
#include "vx/data/libraryschema.h"
#include "vx/gdi/dib.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using vx::contents::CShelverDoc;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

CString Wide(const std::string& s) { return CString(vx::FromUtf8(s)); }

std::string ProgramFolder()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

// The settings of one case: a registry, a data and a runtime folder of its own.
void UseCase(const std::string& root)
{
    for (const char* sub : {"hkcu", "hklm", "config", "data", "run"})
        fs::create_directories(root + "/" + sub);
    fs::permissions(root + "/run", fs::perms::owner_all);
    vx::SetRegistryRoots(root + "/hkcu", root + "/hklm");
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
}

// A 96 x 96 picture as the editor gives it: a packed DIB.
std::vector<BYTE> PackedPicture(int n)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(8 + n % 40, 8, 40, 60, QColor(20, 20, 20));
    painter.end();
    return vx::Dib::FromImage(image, 24).ToPacked();
}

// Files n labels (the given label files copied in turn into root/files) into the folder
// "Labels" of the library the settings name, with their thumbnails stored or not.
bool FileLabels(const std::string& root, int n, bool stored, const std::vector<std::string>& labels)
{
    fs::create_directories(root + "/files");
    // The library in the data folder's default place, where the program looks for it.
    vx::CurrentProfile().WriteProfileStringW(u"Folder", u"ContentsFolder", Wide(root + "/contents"));
    CShelverDoc doc;
    doc.OpenLibrary();
    vx::contents::FolderNode* folder = doc.NewFolderNode(&doc.UnclassifiedRoot(), u"Labels");
    if (!folder || !doc.StoreFolderTrees())
        return false;
    const CString folderPath = doc.GetFolderPath(folder);
    // Made after the files were written: the stored thumbnails are current.
    const DATE made = vx::contents::GetCurrentDateTime() + 0.01;
    // One transaction for the lot: a commit per file is most of the filing's time.
    vx::contents::CContentCtl& store = doc.GetContentCtl();
    if (!store.BeginTrans())
        return false;
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/files/label%05d.lbx", i);
        const std::string file = root + name;
        fs::copy_file(labels[size_t(i) % labels.size()], file, fs::copy_options::overwrite_existing);
        COleDataSource source;
        COleDataObject data;
        if (stored) {
            const std::vector<BYTE> picture = PackedPicture(i);
            source.CacheData(CF_DIB, picture.data(), picture.size());
            data.Attach(&source);
        }
        if (!doc.AddFile(Wide(file), folderPath, CString(), CString(), CString(), CString(), stored ? made : 0, false,
                         stored ? &data : nullptr, true, false, -1)) {
            std::fprintf(stderr, "filing %d failed\n", i);
            store.RollbackTrans();
            return false;
        }
    }
    if (!store.CommitTrans())
        return false;
    doc.CloseLibrary();
    return true;
}

// A fresh library of its own under root.
bool MakeLibrary(const std::string& root, int n, bool stored, const std::vector<std::string>& labels)
{
    UseCase(root);
    return FileLabels(root, n, stored, labels);
}

// The store's own listing: every record of the library table with its texts.
double ListingMs(const std::string& root)
{
    UseCase(root);
    CShelverDoc doc;
    doc.OpenLibrary();
    const auto start = Clock::now();
    vx::contents::CContentCtl& c = doc.GetContentCtl();
    long rows = 0;
    if (c.OpenTable(vx::data::kContentsLibraryTable, false)) {
        for (c.MoveFirst(); !c.IsEOF(); c.MoveNext()) {
            const CString name = c.GetFieldText(vx::data::kContentsVFileName);
            const CString path = c.GetFieldText(vx::data::kContentsFilePath);
            rows += name.IsEmpty() || path.IsEmpty() ? 0 : 1;
        }
        c.CloseRecordset();
    }
    const double ms = Ms(Clock::now() - start);
    doc.CloseLibrary();
    return rows > 0 ? ms : -1;
}

struct Start {
    double windowMs = -1; // to the first window
    double endMs = -1;    // to the program's end
    double peakMb = -1;
    bool ok = false;
};

// The program started on the case's library, offscreen, closing its window once it is up.
Start RunProgram(const std::string& root)
{
    Start s;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("VX_REGISTRY_", 0) != 0 && v.rfind("CUPS_SERVER=", 0) != 0 &&
            v.rfind("XDG_", 0) != 0 && v.rfind("DISPLAY=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("VX_REGISTRY_HKCU=" + root + "/hkcu");
    env.push_back("VX_REGISTRY_HKLM=" + root + "/hklm");
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + root + "/run");
    // No printer is set up: a spooler that is not there.
    env.push_back("CUPS_SERVER=" + root + "/no-cups.sock");
    std::vector<char*> envp;
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = ProgramFolder() + "/VxArchive";
    std::vector<std::string> args = {program, "/lib", "--test-report", "--test-exit", "--test-quiet-boxes"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        return s;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return s;
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The report comes once the window is up and the loop runs.
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, size_t(got));
        if (s.windowMs < 0 && text.find("mode:") != std::string::npos)
            s.windowMs = Ms(Clock::now() - start);
    }
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return s;
    s.endMs = Ms(Clock::now() - start);
    s.peakMb = double(usage.ru_maxrss) / 1024.0;
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && s.windowMs >= 0;
    if (!s.ok)
        std::fprintf(stderr, "the program ended with %d:\n%s\n", status, text.c_str());
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    // --file-labels N FOLDER LABEL: N copies of LABEL in FOLDER/files, filed into the library of
    // the caller's settings (a journey's library), no thumbnail stored.
    if (argc == 5 && std::strcmp(argv[1], "--file-labels") == 0) {
        auto strings = vx::ResourceLibrary::Load(ProgramFolder() + "/libVxArchiveRes.so");
        if (!strings)
            return 1;
        vx::SetResourceLibrary(strings);
        vx::CurrentProfile().SetRegistryKey(u"Quillon");
        vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
        vx::ScriptMessageBoxes({});
        return FileLabels(argv[3], std::atoi(argv[2]), false, {argv[4]}) ? 0 : 1;
    }
    const int small = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (small <= 0 || large <= small) {
        std::fprintf(stderr, "usage: vx_libstart_bench [small [large]]  (small < large)\n");
        return 2;
    }
    const std::string temp = vx::UserTempFolder();
    std::string dir = temp + "/libstart-bench-XXXXXX";
    if (temp.empty() || !::mkdtemp(dir.data())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string bin = ProgramFolder();
    auto res = vx::ResourceLibrary::Load(bin + "/libVxArchiveRes.so");
    if (!res) {
        std::fprintf(stderr, "libVxArchiveRes.so is not beside the program\n");
        return 1;
    }
    vx::SetResourceLibrary(res);
    vx::CurrentProfile().SetRegistryKey(u"Quillon");
    vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
    vx::ScriptMessageBoxes({});
    // The shipped sample and a label the editor saved, from the source tree.
    const fs::path source = fs::path(VX_SOURCE_DIR);
    const std::vector<std::string> labels = {(source / "data/samples/sample.lbx").string(),
                                             (source / "testing/e2e/data/lbl_journey.lbx").string()};

    bool ok = true;
    for (bool stored : {true, false}) {
        Start runs[2];
        double listing = -1;
        const int sizes[2] = {small, large};
        for (int k = 0; k < 2 && ok; ++k) {
            const std::string root = dir + "/" + std::to_string(sizes[k]) + (stored ? "-stored" : "-none");
            ok = MakeLibrary(root, sizes[k], stored, labels);
            if (ok && k == 1)
                listing = ListingMs(root);
            if (ok)
                runs[k] = RunProgram(root);
            ok = ok && runs[k].ok;
        }
        if (!ok)
            break;
        const char* what = stored ? "with stored thumbnails" : "without stored thumbnails";
        std::printf("start %s: first window %.0f ms at %d, %.0f ms at %d, ratio %.2f; end %.0f ms at %d\n", what,
                    runs[0].windowMs, small, runs[1].windowMs, large, runs[1].windowMs / runs[0].windowMs,
                    runs[1].endMs, large);
        std::printf("start %s: peak memory %.0f MB at %d, %.0f MB at %d, ratio %.2f\n", what, runs[0].peakMb, small,
                    runs[1].peakMb, large, runs[1].peakMb / runs[0].peakMb);
        std::printf("start %s: the store lists %d records in %.0f ms; first window / listing, ratio %.1f\n", what, large,
                    listing, runs[1].windowMs / listing);
        std::fflush(stdout);
    }
    // VX_BENCH_KEEP keeps the libraries for a look.
    std::error_code ec;
    if (std::getenv("VX_BENCH_KEEP"))
        std::printf("kept: %s\n", dir.c_str());
    else
        fs::remove_all(dir, ec);
    return ok ? 0 : 1;
}
