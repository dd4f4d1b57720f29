// File information: status, the owning package's version, the table, the pattern search and
// the driver's file list.
#include "vx/collector/fileinfo.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/collector/driversettings.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::collector {

namespace {

// What the version query answers for a file without a version.
constexpr unsigned kErrNoVersion = 1813;

// Reads the status and version of files and lays them out as a comma-separated table. A file's
// version is that of the dpkg package that ships it, found through an index that is built once per
// process. For a driver, CDriverFile's constructor turns the model identifier into a list of files
// in the spooler's folders, CollectFileInfo reads each of them, and ExportFile writes the result.
// ExportFile uses only what CollectFileInfo has stored, so collecting must come first.
std::string Native(const std::u16string& s) { return vx::NativePath(s); }

std::u16string Wide(const std::string& s) { return vx::WidePath(s); }

std::u16string JoinWide(const std::u16string& folder, const std::u16string& name)
{
    return Wide(CombinePath(Native(folder), Native(name)));
}

// The package database: which package ships which path, and each package's version.
struct PackageIndex {
    std::map<std::string, std::string> owner;    // path -> package (without architecture)
    std::map<std::string, std::string> version;  // package -> version
};

// The index is built on the first call, while other threads wait in call_once, and is only read
// afterwards, so lookups need no lock. Packages installed later in the process's life are not
// seen.
const PackageIndex& Packages()
{
    static std::once_flag once;
    static PackageIndex index;
    std::call_once(once, [] {
        const std::string info = "/var/lib/dpkg/info";
        if (DIR* d = opendir(info.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                // Six characters is the least that leaves a package name before ".list".
                if (name.size() < 6 || name.compare(name.size() - 5, 5, ".list") != 0)
                    continue;
                // "libc6:amd64.list" gives "libc6:amd64" and then "libc6", the form that the
                // Package line of the status file uses. Without a colon find returns npos and the
                // whole name stays.
                std::string package = name.substr(0, name.size() - 5);
                package = package.substr(0, package.find(':'));
                std::ifstream in(info + "/" + name);
                // emplace keeps the first owner of a path. Directories stand in the lists of many
                // packages, so their owner depends on the order in which the folder is read.
                for (std::string line; std::getline(in, line);)
                    index.owner.emplace(line, package);
            }
            closedir(d);
        }
        std::ifstream status("/var/lib/dpkg/status");
        std::string package, version;
        bool installed = false;
        // Ends one entry of the status file. All three variables are reset even when nothing is
        // stored, so that no value leaks into the next package.
        auto flush = [&] {
            if (!package.empty() && !version.empty() && installed)
                index.version[package] = version;
            package.clear();
            version.clear();
            installed = false;
        };
        // A blank line ends an entry. The space in " installed" matters: "install ok installed"
        // matches, while "half-installed" and "not-installed" have a hyphen there and do not.
        for (std::string line; std::getline(status, line);) {
            if (line.empty())
                flush();
            else if (line.rfind("Package: ", 0) == 0)
                package = line.substr(9);
            else if (line.rfind("Version: ", 0) == 0)
                version = line.substr(9);
            else if (line.rfind("Status: ", 0) == 0)
                installed = line.find(" installed") != std::string::npos;
        }
        // The last entry may end with the file instead of a blank line. If it was already flushed,
        // package is empty and nothing is stored.
        flush();
    });
    return index;
}

// package and version are written only on a hit, so OwningPackage can try several paths with the
// same variables.
bool Lookup(const std::string& path, std::string& package, std::string& version)
{
    const PackageIndex& index = Packages();
    // The path as given goes first, then its other form: "/usr/bin/x" also tries "/bin/x", and
    // "/bin/x" also tries "/usr/bin/x".
    std::vector<std::string> candidates{path};
    // The merged /usr: packages may name either form.
    if (path.rfind("/usr/", 0) == 0)
        candidates.push_back(path.substr(4));
    else
        candidates.push_back("/usr" + path);
    for (const auto& c : candidates) {
        auto it = index.owner.find(c);
        if (it == index.owner.end())
            continue;
        auto v = index.version.find(it->second);
        // An owner without an installed version does not end the search; the other form of the
        // path may still have one.
        if (v == index.version.end())
            continue;
        package = it->second;
        version = v->second;
        return true;
    }
    return false;
}

// Values from 0x10000 up need two UTF-16 units. For 0x1F600 the remainder is 0xF600, which gives
// 0xD83D and 0xDE00.
std::u16string FromWide(const wchar_t* s, size_t n)
{
    std::u16string out;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = uint32_t(s[i]);
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

} // namespace

bool OwningPackage(const std::string& path, std::string& package, std::string& version)
{
    // The lookup compares whole paths from the root, so a relative one could not match.
    if (path.empty() || path[0] != '/')
        return false;
    if (Lookup(path, package, version))
        return true;
    // A file reached through a link (a server folder that links the system's) is owned where
    // it really lies; a link itself where its folder really lies.
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) && Lookup(real, package, version))
        return true;
    const size_t slash = path.rfind('/');
    // Only the folder is resolved and the last part stays as given. If /srv/filter links to
    // /usr/lib/cups/filter, "/srv/filter/x" is looked up as "/usr/lib/cups/filter/x". A file
    // directly under the root is left out, since its folder part would be empty.
    if (slash != std::string::npos && slash > 0 && realpath(path.substr(0, slash).c_str(), real))
        return Lookup(std::string(real) + path.substr(slash), package, version);
    return false;
}

// A file without an owning package gives the text "----" and a warning in the log, not an empty
// string.
std::u16string GetFileVersion(const std::u16string& fullPath)
{
    std::string package, version;
    if (!OwningPackage(Native(fullPath), package, version)) {
        AddLog(u"[WARNING] GetFileVersion - Failed to get version. err=0x%x, path=%s", kErrNoVersion, fullPath);
        return u"----";
    }
    return vx::FromUtf8(version);
}

// With an empty folder only the names and folderGiven are set and the other fields keep their
// values, so pass a fresh CFileInfo, as CollectFileInfo does.
void ReadFileInfo(const std::u16string& fileName, const std::u16string& folder, CFileInfo& info)
{
    info.fileName = fileName;
    info.folder = folder;
    if (folder.empty()) {
        info.folderGiven = false;
        return;
    }
    info.folderGiven = true;
    const std::string path = CombinePath(Native(folder), Native(fileName));
    char real[PATH_MAX];
    // An absolute path is kept with its links unresolved, since a package may own the link itself.
    // A relative path that cannot be resolved becomes empty, and the file then counts as not
    // found.
    info.status.fullPath = Wide(path[0] == '/' ? path : (realpath(path.c_str(), real) ? std::string(real) : std::string()));
    struct statx sx{};
    // With flags 0 statx follows links, so the size and times are those of the target. A directory
    // counts as not found.
    info.statusFound = !info.status.fullPath.empty() &&
                       statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0 &&
                       !S_ISDIR(sx.stx_mode);
    if (info.statusFound) {
        info.status.size = int64_t(sx.stx_size);
        info.status.modified = sx.stx_mtime.tv_sec;
        // A time of zero is taken as missing and replaced by the modification time. The creation
        // time must also be marked in stx_mask, because not every file system records one.
        info.status.accessed = sx.stx_atime.tv_sec ? sx.stx_atime.tv_sec : info.status.modified;
        info.status.created = (sx.stx_mask & STATX_BTIME) && sx.stx_btime.tv_sec ? sx.stx_btime.tv_sec : info.status.modified;
        // The value is 1 only when nobody has a write bit: mode 0444 gives 1 and 0644 gives 0.
        info.status.attributes = (sx.stx_mode & 0222) ? 0 : 1;
    }
    info.version = GetFileVersion(info.status.fullPath.empty() ? Wide(path) : info.status.fullPath);
    // There are no version resources with languages here: the list stays empty.
    info.locales.clear();
}

std::u16string FormatTime(const wchar_t* format, int64_t time)
{
    const time_t t = time_t(time);
    struct tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    wchar_t buf[129];
    // Zero means that the text did not fit or is empty, and the buffer must not be read after an
    // overflow.
    const size_t n = std::wcsftime(buf, 128, format, &tm);
    if (n == 0)
        return {};
    return FromWide(buf, n);
}

std::u16string FormatDateStamp(int64_t time) { return FormatTime(L"%y%m%d", time); }

// The text ends with a blank line, and an empty list gives that line alone, without a header.
std::u16string FileInfoTable(const std::vector<CFileInfo>& files)
{
    std::u16string text;
    if (!files.empty())
        text += u"\"File Name\",\"File Size\",\"Created\",\"Modified\",\"File Version\",\"Locale\",\"Folder Name\"\r\n";
    for (const auto& f : files) {
        text += Quoted(f.fileName) + u',';
        // Both branches yield five columns between the file name and the folder, so every row
        // keeps the header's seven.
        if (f.Found()) {
            std::u16string locales;
            for (const auto& l : f.locales)
                locales += (locales.empty() ? u"" : u",") + l;
            text += vx::FromUtf8(std::to_string(f.status.size)) + u',' +
                    FormatTime(L"%Y %m/%d %H:%M", f.status.created) + u',' +
                    FormatTime(L"%Y %m/%d %H:%M", f.status.modified) + u',' + Quoted(f.version) + u',' +
                    Quoted(locales.empty() ? u"---" : locales);
        } else {
            text += u"---,---,---,\"---\",\"---\"";
        }
        text += u',' + Quoted(f.folder) + u"\r\n";
    }
    return text + u"\r\n";
}

std::vector<std::u16string> FindMatchingFiles(const std::u16string& folder, const std::u16string& pattern)
{
    std::vector<std::u16string> out;
    if (folder.empty() || pattern.empty())
        return out;
    const std::string dir = Native(folder);
    std::string pat = Native(pattern);
    enum { Prefix, Programs, Glob } kind = Glob;
    std::string prefix;
    // Windows patterns are mapped to what plays the same part here. "*.exe" selects regular files
    // with an execute bit and no ".so" in the name, and "*.dll" becomes "lib*.so", which does not
    // match "libx.so.1".
    if (pat == "*.exe") {
        kind = Programs;
    } else if (pat == "*.dll") {
        pat = "lib*.so";
    } else if (pat.size() >= 3 && pat.compare(pat.size() - 3, 3, "*.*") == 0) {
        // "AB*.*" selects every name that starts with "AB", with or without a dot. The prefix is
        // compared literally, so wildcards in it have no effect, and "*.*" alone matches every
        // name.
        kind = Prefix;
        prefix = pat.substr(0, pat.size() - 3);
    }
    DIR* d = opendir(dir.c_str());
    if (!d)
        return out;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st{};
        // Links are followed: one to a file is kept, while a dangling one or one to a folder is
        // skipped.
        if (fstatat(dirfd(d), name.c_str(), &st, 0) != 0 || S_ISDIR(st.st_mode))
            continue;
        bool match = false;
        switch (kind) {
        case Prefix: match = name.compare(0, prefix.size(), prefix) == 0; break;
        case Programs: match = S_ISREG(st.st_mode) && (st.st_mode & 0111) && name.find(".so") == std::string::npos; break;
        case Glob: match = fnmatch(pat.c_str(), name.c_str(), FNM_PERIOD) == 0; break;
        }
        if (match)
            names.push_back(name);
    }
    closedir(d);
    // readdir gives no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    for (const auto& n : names)
        out.push_back(Wide(n));
    return out;
}

DriverFolders SpoolerDriverFolders()
{
    // A variable that is set but empty counts as unset and the default path is used.
    const char* bin = std::getenv("CUPS_SERVERBIN");
    const char* root = std::getenv("CUPS_SERVERROOT");
    const std::string serverBin = bin && *bin ? bin : "/usr/lib/cups";
    const std::string serverRoot = root && *root ? root : "/etc/cups";
    return {Wide(CombinePath(serverBin, "filter")), Wide(CombinePath(serverBin, "backend")),
            Wide(CombinePath(serverRoot, "ppd"))};
}

CDriverFile::CDriverFile(std::u16string driverName) : driverName_(std::move(driverName)) { MakeNecessaryFileList(); }

void CDriverFile::MakeNecessaryFileList()
{
    necessary_.clear();
    std::u16string model;
    // An empty identifier has to stop here: the pattern below would become "*.*" and take in every
    // file of the three folders.
    if (!GetDriverModelID(driverName_, model) || model.empty())
        return;
    // The identifier is a name prefix, never a path.
    if (model.find_first_of(u"/\\") != std::u16string::npos || model == u"." || model == u"..")
        return;
    const DriverFolders folders = SpoolerDriverFolders();
    for (const auto* folder : {&folders.filters, &folders.backends, &folders.ppds})
        for (const auto& name : FindMatchingFiles(*folder, model + u"*.*"))
            necessary_.push_back({*folder, name});
}

// The list is rebuilt on each call. A file that has vanished since the constructor ran keeps its
// row and is shown as not found.
void CDriverFile::CollectFileInfo()
{
    files_.clear();
    for (const auto& n : necessary_) {
        CFileInfo info;
        ReadFileInfo(n.fileName, n.folder, info);
        files_.push_back(std::move(info));
    }
}

bool CDriverFile::ExportFile(const std::string& path) const
{
    if (path.empty())
        return false;
    AddLog(u"[INFO] Start Export (DriverFile Info) > %s", driverName_);
    bool openFailed = false;
    // openFailed tells a file that could not be opened from one that failed while being written,
    // and each case has its own log text.
    if (!WriteNewFile(path, vx::ToAnsi(FileInfoTable(files_)), &openFailed)) {
        if (openFailed) {
            AddLog(u"[ERROR] DriverFile:ExportFile - File open error. err=0x%x, path=%s", errno, Wide(path));
            return false;
        }
        AddLog(u"[ERROR] DriverFile:ExportFileInfo - File write error. err=0x%x, path=%s", errno, Wide(path));
    }
    AddLog(u"[INFO] End Export (DriverFile Info) > %s", driverName_);
    return true;
}

} // namespace vx::collector
