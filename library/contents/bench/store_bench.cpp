// Times of filing and moving in the label library's store, per 1,000 records, for a small and a
// large folder in one run, and their ratio: filing N files into one folder and moving the N
// records to another folder cost in proportion to N when the ratio stays near 1.
//
//   vx_store_bench [small [large]]      (defaults 1000 and 8000)
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/contents/shelverdoc.h"
#include "vx/contents/shelverlinks.h"
#include "vx/data/libraryfolders.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using vx::contents::CShelverDoc;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

CString Wide(const std::string& s) { return CString(vx::FromUtf8(s)); }

struct Times {
    double fileMs = 0; // per 1,000
    double moveMs = 0;
    bool ok = false;
};

// A fresh library under root: n files filed into one folder, then moved to another.
Times Run(const std::string& root, int n)
{
    Times t;
    fs::create_directories(root + "/files");
    for (int i = 0; i < n; ++i)
        std::ofstream(root + "/files/label" + std::to_string(i) + ".lbx", std::ios::binary) << "label " << i;
    if (!vx::data::WriteLibraryBaseFolderValue(vx::FromUtf8(root + "/base")))
        return t;
    vx::CurrentProfile().WriteProfileStringW(u"Folder", u"ContentsFolder", Wide(root + "/contents"));
    CShelverDoc doc;
    doc.OpenLibrary();
    vx::contents::FolderNode* from = doc.NewFolderNode(&doc.UnclassifiedRoot(), u"from");
    vx::contents::FolderNode* to = doc.NewFolderNode(&doc.UnclassifiedRoot(), u"to");
    if (!from || !to || !doc.StoreFolderTrees())
        return t;
    const CString fromPath = doc.GetFolderPath(from), toPath = doc.GetFolderPath(to);

    auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        const CString file = Wide(root + "/files/label" + std::to_string(i) + ".lbx");
        if (!doc.AddFile(file, fromPath, CString(), CString(), CString(), CString(), 0, false, nullptr, true, false, -1)) {
            std::fprintf(stderr, "filing %d failed\n", i);
            return t;
        }
    }
    t.fileMs = Ms(Clock::now() - start) * 1000.0 / n;

    start = Clock::now();
    for (int i = 0; i < n; ++i) {
        CString name = Wide("label" + std::to_string(i) + ".lbx");
        if (!doc.TransferItems(name, fromPath, toPath, false, false)) {
            std::fprintf(stderr, "moving %d failed\n", i);
            return t;
        }
    }
    t.moveMs = Ms(Clock::now() - start) * 1000.0 / n;
    doc.CloseLibrary();
    t.ok = true;
    return t;
}

std::string ProgramFolder()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

} // namespace

int main(int argc, char** argv)
{
    const int small = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 8000;
    if (small <= 0 || large <= small) {
        std::fprintf(stderr, "usage: vx_store_bench [small [large]]  (small < large)\n");
        return 2;
    }
    const std::string temp = vx::UserTempFolder();
    std::string dir = temp + "/store-bench-XXXXXX";
    if (temp.empty() || !::mkdtemp(dir.data())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // Settings and registry of a user of its own, the library's strings as the program has them.
    fs::create_directories(dir + "/config");
    fs::create_directories(dir + "/hklm");
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("CUPS_SERVER", (dir + "/no-cups.sock").c_str(), 1);
    vx::SetRegistryRoots(dir + "/config/hkcu", dir + "/hklm");
    auto res = vx::ResourceLibrary::Load(ProgramFolder() + "/libVxArchiveRes.so");
    if (!res) {
        std::fprintf(stderr, "libVxArchiveRes.so is not beside the program\n");
        return 1;
    }
    vx::SetResourceLibrary(res);
    vx::CurrentProfile().SetRegistryKey(u"Quillon");
    vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
    vx::ScriptMessageBoxes({});

    const Times a = Run(dir + "/small", small);
    const Times b = Run(dir + "/large", large);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!a.ok || !b.ok)
        return 1;
    std::printf("filing: %.1f ms per 1000 records at %d, %.1f at %d, ratio %.2f\n", a.fileMs, small, b.fileMs, large,
                b.fileMs / a.fileMs);
    std::printf("moving: %.1f ms per 1000 records at %d, %.1f at %d, ratio %.2f\n", a.moveMs, small, b.moveMs, large,
                b.moveMs / a.moveMs);
    return 0;
}
