/*
 * Keeps registry keys as folders and the values of each key in one text file inside its folder,
 * and serves the Reg* calls from them. A call copies what its handle names into a KeyRef, resolves
 * that to a folder and reads the values through a cache of parsed files. A change takes the hive's
 * lock file first, resolves the folder again under it, edits a copy of the values and replaces the
 * file. The handle table, the root overrides and the cache are shared by the whole process, each
 * behind its own mutex. Built-in machine values are added on reading only and never reach a file.
 */
#include "vx/base/registry.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vx::reg {

// User and Machine have a root folder. Users has none, so it reads as empty and refuses every
// write.
enum class Hive { User, Machine, Users };

// Rights that change something; a read-only hive refuses them already when a key is opened.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x0020 /* create link */ |
                                0x00010000 /* delete */ | 0x00040000 /* write DAC */ | 0x00080000 /* write owner */;
// Counted in UTF-16 units for one level of a path; SplitPath refuses a longer level with
// ERROR_INVALID_PARAMETER.
constexpr size_t kMaxKeyNameChars = 255;
// A values file beyond this is refused rather than read (and never written).
constexpr size_t kMaxValuesFileBytes = size_t(64) << 20;
// When the cache is full, a new path empties it completely instead of pushing out one entry; see
// Remember.
constexpr size_t kMaxCachedKeys = 512;
// The leading dot matters: the listing functions skip dot entries, so neither this file nor the
// lock file can show up as a key.
constexpr char kValuesFile[] = ".values";
constexpr char kLockFile[] = ".lock";
// Written as the first line of each values file. ParseValues skips it there but also accepts a
// file without it.
constexpr std::string_view kHeader = "Vellix Registry 1";
constexpr char kDefaultMachineRoot[] = "/etc/xdg/vellix/registry";

// Which folder a key is: a folder deleted and made again may get the same inode back, so the
// birth time counts too where the file system keeps one.
struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    // False where the file system reports no birth time; the two birth fields are then 0, so the
    // comparison rests on device and inode alone.
    bool hasBirth = false;
    std::int64_t birthSec = 0;
    std::uint32_t birthNsec = 0;
    bool operator==(const FolderId& o) const
    {
        return dev == o.dev && ino == o.ino && hasBirth == o.hasBirth && birthSec == o.birthSec &&
               birthNsec == o.birthNsec;
    }
};

} // namespace vx::reg

// What a handle points to, in one of three shapes: predefined is set, or folder and id are set, or
// unstored is true. NewHandle fills it in before it enters the table of live handles; after that
// only the deleted mark changes, under the table's mutex.
struct HKEY__ {
    vx::reg::Hive hive = vx::reg::Hive::User;
    // Kept so that a later change of the roots does not move an open handle. The predefined
    // constants, in contrast, look their root up on each call.
    std::string root;     // the hive's folder when the key was opened
    REGSAM access = 0;
    HKEY predefined = nullptr; // set when the handle stands for a predefined key itself
    // Empty for a predefined or unstored handle. A predefined key finds its folder again on each
    // use, since the folder may not exist yet when the handle is opened.
    std::string folder;
    vx::reg::FolderId id;
    bool deleted = false; // deleted by this process
    // Serves only to match built-in values; the files are reached through the folder.
    std::u16string path;  // the key below its hive, folded, levels joined by '\'
    bool unstored = false; // a key of built-in machine values that has no folder
};

namespace vx::reg {
namespace {

// ---- text ----

bool IsValidUtf16(std::u16string_view s)
{
    // A lead surrogate must be followed at once by a trail: D83D DE00 passes, while D83D or DE00
    // alone fails. An unpaired surrogate has no UTF-8 form, so it could not be kept in a folder
    // name or in the text of a values file.
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (U16_IS_LEAD(c)) {
            if (i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
                ++i;
                continue;
            }
            return false;
        }
        if (U16_IS_TRAIL(c))
            return false;
    }
    return true;
}

template <class F>
std::u16string MapCodePoints(std::u16string_view s, F map)
{
    // Works on whole code points, so letters outside the 16-bit range are mapped too. An unpaired
    // surrogate reaches map as it stands, which lets names that were not checked pass through
    // here.
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        UChar32 c;
        U16_NEXT(s.data(), i, s.size(), c);
        c = map(c);
        if (c <= 0xFFFF) {
            out.push_back(char16_t(c));
        } else {
            out.push_back(char16_t(U16_LEAD(c)));
            out.push_back(char16_t(U16_TRAIL(c)));
        }
    }
    return out;
}

// Names match under Unicode simple case folding.
std::u16string Fold(std::u16string_view s)
{
    return MapCodePoints(s, [](UChar32 c) -> UChar32 {
        // ASCII is folded by hand, 'A' (65) + 32 = 'a' (97), which is what u_foldCase gives as
        // well, without the table lookup.
        if (c < 0x80)
            return (c >= 'A' && c <= 'Z') ? c + 32 : c;
        return u_foldCase(c, U_FOLD_CASE_DEFAULT);
    });
}

// Sub keys sort the classic way: by their upper-case form.
std::u16string SortForm(std::u16string_view s)
{
    // This order differs from that of the folded form for characters between 'Z' and 'a'. '_' is
    // 0x5F and 'A' is 0x41, so "aab" comes before "a_b" here, while in lower case ('a' is 0x61) it
    // would come after.
    return MapCodePoints(s, [](UChar32 c) -> UChar32 { return u_toupper(c); });
}

// Null becomes the empty text, which the callers take as the key itself or as the default value.
std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- key names on disk ----

// A key folder is the name in UTF-8 with '/', '%', NUL and a leading '.' as %XX, so no key
// folder ever starts with '.' and the values and lock files cannot collide with one.
std::string EncodeKeyName(std::u16string_view name)
{
    const std::string utf8 = ToUtf8(name);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // Example: ".a/b%" becomes "%2Ea%2Fb%25". Escaping '%' itself is what lets DecodeKeyName
        // undo this without doubt. Looking at single bytes is enough, since the bytes of a
        // multi-byte UTF-8 character are all 0x80 or above.
        if (b == '/' || b == '%' || b == 0 || (i == 0 && b == '.')) {
            out += '%';
            out += kUpperHexDigits[b >> 4];
            out += kUpperHexDigits[b & 15];
        } else {
            out += char(b);
        }
    }
    return out;
}

std::u16string DecodeKeyName(std::string_view entry)
{
    std::string bytes;
    bytes.reserve(entry.size());
    for (size_t i = 0; i < entry.size(); ++i) {
        // A '%' without two hex digits after it stays as it is, so a folder made by hand as "50%"
        // still has a name. Digits are taken in either case, although EncodeKeyName writes upper
        // case.
        if (entry[i] == '%' && i + 2 < entry.size()) {
            const int hi = HexValue(entry[i + 1]);
            const int lo = HexValue(entry[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        bytes += entry[i];
    }
    return FromUtf8(bytes);
}

// Splits a key path at '\'. Null or empty is the key itself; a trailing '\' is ignored.
LONG SplitPath(LPCWSTR subKey, std::vector<std::u16string>& parts)
{
    // Example: "A\B\" gives {"A", "B"}, and "\" alone gives no levels, the key itself. "\A" and
    // "A\\B" contain an empty level and are refused. After an error the list may be partly filled,
    // so callers must not use it.
    parts.clear();
    std::u16string_view s = View(subKey);
    if (!s.empty() && s.back() == u'\\')
        s.remove_suffix(1);
    if (s.empty())
        return ERROR_SUCCESS;
    size_t start = 0;
    for (;;) {
        const size_t sep = s.find(u'\\', start);
        const std::u16string_view part = s.substr(start, sep == std::u16string_view::npos ? s.npos : sep - start);
        if (part.empty() || part.size() > kMaxKeyNameChars || !IsValidUtf16(part))
            return ERROR_INVALID_PARAMETER;
        parts.emplace_back(part);
        if (sep == std::u16string_view::npos)
            return ERROR_SUCCESS;
        start = sep + 1;
    }
}

// ---- roots ----

struct RootState {
    // An empty string means that no override is set, and RootOf goes on to the environment.
    std::mutex mutex;
    std::string user;
    std::string machine;
};

RootState& Roots()
{
    static RootState state;
    return state;
}

// Only closes the machine hive for writing, even for root; reading and the user's hive are not
// affected.
std::atomic<bool> actAsNonRoot{false};

std::string WithoutTrailingSlashes(std::string s)
{
    // Stops at one character so that "/" stays the root folder and does not become an empty path,
    // which stands for "no folder".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string EnvFolder(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? WithoutTrailingSlashes(v) : std::string();
}

std::string HomeFolder()
{
    // A relative HOME is passed over in favour of the password database. The result is empty when
    // neither gives an absolute path, and a user hive that depends on it then has no folder.
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return WithoutTrailingSlashes(home);
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return WithoutTrailingSlashes(found->pw_dir);
    return {};
}

// The first that is set wins: the root given to SetRegistryRoots, the environment variable, the
// default. The result is empty for Users, and for User when no home folder is found; the machine
// hive always has a root.
std::string RootOf(Hive hive)
{
    if (hive == Hive::Users)
        return {};
    std::string folder;
    {
        RootState& state = Roots();
        std::lock_guard lock(state.mutex);
        folder = hive == Hive::User ? state.user : state.machine;
    }
    if (folder.empty())
        folder = EnvFolder(hive == Hive::User ? "VX_REGISTRY_HKCU" : "VX_REGISTRY_HKLM");
    if (!folder.empty())
        return folder;
    if (hive == Hive::Machine)
        return kDefaultMachineRoot;
    // XDG: a relative $XDG_CONFIG_HOME is to be ignored.
    std::string config = EnvFolder("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    return config + "/vellix/registry";
}

// The default machine folder takes writes only from root. A machine root set to some other path
// counts as writable for everybody here, and the file system's own permissions then decide when
// the file is touched.
bool RootWritable(Hive hive, const std::string& root)
{
    switch (hive) {
    case Hive::User: return !root.empty();
    case Hive::Machine:
        if (actAsNonRoot.load())
            return false;
        return root != kDefaultMachineRoot || geteuid() == 0;
    case Hive::Users: return false;
    }
    return false;
}

// The user's hive is private; the machine hive is readable by everyone.
mode_t FolderMode(Hive hive) { return hive == Hive::User ? 0700 : 0755; }
mode_t FileMode(Hive hive) { return hive == Hive::User ? 0600 : 0644; }

LONG MakeFolder(const std::string& path, mode_t mode)
{
    if (mkdir(path.c_str(), mode) == 0) {
        chmod(path.c_str(), mode); // the umask must not narrow the machine hive
        return ERROR_SUCCESS;
    }
    // Another process may have made the folder a moment earlier, so finding it there counts as
    // success; its mode is then left as it is.
    if (errno == EEXIST)
        return ERROR_SUCCESS;
    return LONG(ErrorFromErrno(errno));
}

// Makes a folder with its missing parents, all with the same mode. When the folder already exists
// it returns at once and changes no mode.
LONG MakeFolders(const std::string& path, mode_t mode)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : LONG(ERROR_PATH_NOT_FOUND);
    // Starts at 1 to step over the leading '/'. For "/a/b" it makes "/a" at position 2 and "/a/b"
    // at the end.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const LONG rc = MakeFolder(path.substr(0, pos), mode);
            if (rc != ERROR_SUCCESS)
                return rc;
        }
    }
    return ERROR_SUCCESS;
}

// Every writer of a hive holds this lock for its whole read-modify-write. flock excludes
// other processes and, through separate open files, other threads of this one.
class HiveLock {
public:
    HiveLock() = default;
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    // Closing the descriptor is what releases the flock, so the lock lasts exactly as long as this
    // object.
    ~HiveLock()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // Waits without a time limit, and makes the hive's root folder if it is missing. The lock
    // cannot be nested: a second HiveLock on the same hive in the same thread opens the file again
    // and would wait for the first one for ever.
    LONG Acquire(Hive hive, const std::string& root)
    {
        if (root.empty())
            return ERROR_PATH_NOT_FOUND;
        const LONG rc = MakeFolders(root, FolderMode(hive));
        if (rc != ERROR_SUCCESS)
            return rc;
        // Mode 0600 is enough even for the machine hive, because readers take no lock. O_CLOEXEC
        // matters too: a program started meanwhile would otherwise inherit the descriptor and
        // could keep the lock held.
        fd_ = open((root + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return LONG(ErrorFromErrno(errno));
        // A signal can interrupt the wait, and it is simply started again.
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR)
                return LONG(ErrorFromErrno(errno));
        }
        return ERROR_SUCCESS;
    }

private:
    int fd_ = -1;
};

// ---- key folders ----

bool IsFolderEntry(const std::string& folder, const dirent* e)
{
    if (e->d_type == DT_DIR)
        return true;
    // Some file systems do not report the type in the directory entry, so only DT_UNKNOWN needs
    // the lstat. A symbolic link to a folder is not a key on either way.
    if (e->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return lstat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry is the folder name as it stands on disk, which differs from name where characters are
// escaped. The sort form is kept so that sorting does not work it out again for each comparison.
struct ChildKey {
    std::u16string name;
    std::string entry;
    std::u16string sortForm;
};

// A folder that is missing or cannot be read gives an empty list, not an error.
std::vector<ChildKey> ListChildren(const std::string& folder)
{
    std::vector<ChildKey> out;
    if (folder.empty())
        return out;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return out;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || !IsFolderEntry(folder, e))
            continue;
        ChildKey child;
        child.name = DecodeKeyName(e->d_name);
        child.entry = e->d_name;
        child.sortForm = SortForm(child.name);
        out.push_back(std::move(child));
    }
    closedir(dir);
    // readdir gives no fixed order, while RegEnumKeyExW reads the list anew for each index and
    // needs the same order every time. The entry name decides between two names with the same
    // upper-case form.
    std::sort(out.begin(), out.end(), [](const ChildKey& a, const ChildKey& b) {
        return a.sortForm != b.sortForm ? a.sortForm < b.sortForm : a.entry < b.entry;
    });
    return out;
}

bool HasChildren(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.' && IsFolderEntry(folder, e)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The folder of the child key that matches the name ignoring case.
LONG FindChild(const std::string& folder, std::u16string_view name, std::string& entry)
{
    if (folder.empty())
        return ERROR_FILE_NOT_FOUND;
    // The exact spelling is tried first and spares a scan of the folder in the usual case. It also
    // wins over any other spelling that may exist beside it.
    const std::string exact = EncodeKeyName(name);
    struct stat st;
    if (lstat((folder + "/" + exact).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        entry = exact;
        return ERROR_SUCCESS;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return (errno == ENOENT || errno == ENOTDIR) ? LONG(ERROR_FILE_NOT_FOUND) : LONG(ErrorFromErrno(errno));
    // Both sides are compared folded and, on the disk side, after decoding: "SOFTWARE" finds a
    // folder called "Software". Among several matches "Foo" wins over "foo", as 'F' is the smaller
    // byte.
    const std::u16string wanted = Fold(name);
    LONG rc = ERROR_FILE_NOT_FOUND;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || !IsFolderEntry(folder, e))
            continue;
        // Two spellings can only exist by hand; the smallest wins so every reader agrees.
        if (Fold(DecodeKeyName(e->d_name)) == wanted && (rc != ERROR_SUCCESS || entry > e->d_name)) {
            entry = e->d_name;
            rc = ERROR_SUCCESS;
        }
    }
    closedir(dir);
    return rc;
}

// Goes down one level for each part and uses the spelling found on disk, so an existing "Software"
// is entered for "SOFTWARE" and not made twice. With create the caller must hold the hive lock.
// After an error, folder holds the part walked so far.
LONG Walk(Hive hive, const std::string& base, const std::vector<std::u16string>& parts, bool create,
          std::string& folder, bool* created)
{
    folder = base;
    for (const auto& part : parts) {
        std::string entry;
        LONG rc = FindChild(folder, part, entry);
        // An empty folder stands for a hive or key without one. Without that test the new key
        // would be made directly under "/".
        if (rc == ERROR_FILE_NOT_FOUND && create && !folder.empty()) {
            entry = EncodeKeyName(part);
            rc = MakeFolder(folder + "/" + entry, FolderMode(hive));
            // Only ever set to true here, so the caller has to start it at false.
            if (rc == ERROR_SUCCESS && created)
                *created = true;
        }
        if (rc != ERROR_SUCCESS)
            return rc;
        folder += "/";
        folder += entry;
    }
    return ERROR_SUCCESS;
}

// Removes everything inside a folder without following links. With keepPrivate, only the
// keys and the values file go: the lock file and other writers' files stay.
int EmptyFolderAt(int fd, bool keepPrivate);

// Returns 0 or an errno value. It works from the parent's descriptor, and O_NOFOLLOW makes a link
// fail to open, so the removal cannot wander out of the tree. It and EmptyFolderAt call each
// other, one level of folders at a time, with descriptors open for each level.
int RemoveTreeAt(int parent, const char* name)
{
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = EmptyFolderAt(fd, false);
    close(fd);
    if (err != 0)
        return err;
    return unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

int EmptyFolderAt(int fd, bool keepPrivate)
{
    // closedir closes the descriptor that fdopendir was given, while fd is still needed for the
    // removals below and belongs to the caller.
    const int dupFd = dup(fd);
    if (dupFd < 0)
        return errno;
    DIR* dir = fdopendir(dupFd);
    if (!dir) {
        const int err = errno;
        close(dupFd);
        return err;
    }
    // The names are gathered before anything is removed, because removing entries during a readdir
    // loop leaves it open which ones are still reported.
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..")
            continue;
        // The lock file must survive when a hive's root is emptied. The caller holds the flock on
        // that very file, and another writer could otherwise create and lock a new one while this
        // one is still at work.
        if (keepPrivate && n[0] == '.' && n != kValuesFile)
            continue;
        names.emplace_back(n);
    }
    closedir(dir);
    for (const auto& n : names) {
        struct stat st;
        if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const int err = S_ISDIR(st.st_mode) ? RemoveTreeAt(fd, n.c_str())
                                            : (unlinkat(fd, n.c_str(), 0) == 0 ? 0 : errno);
        // An entry that has vanished in the meantime is as good as removed. Any other error stops
        // here and leaves the remaining entries in place.
        if (err != 0 && err != ENOENT)
            return err;
    }
    return 0;
}

// Removes the folder itself with all it holds. "/r/A/B" is split into the parent "/r/A", which is
// opened, and the name "B", which is removed relative to it.
LONG RemoveKeyFolder(const std::string& folder)
{
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash + 1 >= folder.size())
        return ERROR_INVALID_PARAMETER;
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return LONG(ErrorFromErrno(errno));
    const int err = RemoveTreeAt(fd, folder.c_str() + slash + 1);
    close(fd);
    return err == 0 ? LONG(ERROR_SUCCESS) : LONG(ErrorFromErrno(err));
}

// Keeps the folder itself. An empty path or a missing folder is success, since there is nothing to
// remove.
LONG EmptyKeyFolder(const std::string& folder)
{
    if (folder.empty())
        return ERROR_SUCCESS;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LONG(ERROR_SUCCESS) : LONG(ErrorFromErrno(errno));
    const int err = EmptyFolderAt(fd, true);
    close(fd);
    return err == 0 ? LONG(ERROR_SUCCESS) : LONG(ErrorFromErrno(err));
}

// ---- values file ----

struct RegValue {
    // An empty name is the default value. The spelling here is the one written to the file and
    // returned by enumeration, while the folded form beside it is used for matching.
    std::u16string name;
    std::u16string folded;
    DWORD type = REG_NONE;
    // The raw bytes as the caller gave them. Text is UTF-16 with the low byte first, including its
    // NUL if there was one.
    std::vector<BYTE> data;
};

// The contents of one values file. The order of the values is that of the file, and RegEnumValueW
// counts through it, so it must stay stable. No two values may share a folded name.
struct ValueSet {
    std::vector<RegValue> values;
    // Lines we could not read, kept with the number of values before them so that a hand
    // edit with a typo is not thrown away by the next write.
    std::vector<std::pair<size_t, std::string>> kept;

    RegValue* FindMutable(std::u16string_view name)
    {
        const std::u16string folded = Fold(name);
        for (auto& v : values)
            if (v.folded == folded)
                return &v;
        return nullptr;
    }
    const RegValue* Find(std::u16string_view name) const { return const_cast<ValueSet*>(this)->FindMutable(name); }
    void Set(std::u16string_view name, DWORD type, const BYTE* data, size_t size)
    {
        // An existing value keeps its place and the spelling of its name; only type and data
        // change. A new one goes to the end. data may be null when size is 0, which gives an empty
        // range.
        const std::u16string folded = Fold(name);
        for (auto& v : values) {
            if (v.folded == folded) {
                v.type = type;
                v.data.assign(data, data + size);
                return;
            }
        }
        RegValue v;
        v.name = name;
        v.folded = folded;
        v.type = type;
        v.data.assign(data, data + size);
        values.push_back(std::move(v));
    }
    bool Erase(std::u16string_view name)
    {
        const std::u16string folded = Fold(name);
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].folded == folded) {
                values.erase(values.begin() + std::ptrdiff_t(i));
                // Keeps the counts in step with the shorter list. With lines kept at 1 and 3,
                // erasing index 1 leaves the first at 1 and moves the second to 2, so both stay
                // beside the same neighbours.
                for (auto& k : kept)
                    if (k.first > i)
                        --k.first;
                return true;
            }
        }
        return false;
    }
};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The '\r' is dropped only at the end, which is where a file with CRLF line ends leaves it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    // Only s is put into lower case, so the prefix must be given in lower case.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

// A quoted string at s[pos] == '"'. An unknown escape keeps its backslash, so a hand-typed
// "C:\Temp" still reads as meant.
bool ParseQuoted(std::string_view s, size_t& pos, std::string& out)
{
    // Adds the text to out and leaves pos just after the closing quote. Returns false when the
    // quote is never closed, in which case out may already hold part of the text.
    ++pos;
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"')
            return true;
        // The second test keeps a backslash at the very end from reading past the text.
        if (c != '\\' || pos >= s.size()) {
            out += c;
            continue;
        }
        const char n = s[pos++];
        switch (n) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        default:
            out += '\\';
            out += n;
            break;
        }
    }
    return false;
}

bool ParseHexNumber(std::string_view s, size_t maxDigits, std::uint64_t& value)
{
    // The limit on digits is what keeps the number in range: 2 for a byte, 8 for a DWORD, 16 for
    // the full 64 bits. No sign and no "0x" is accepted, and neither is an empty text.
    if (s.empty() || s.size() > maxDigits)
        return false;
    value = 0;
    for (char c : s) {
        const int d = HexValue(c);
        if (d < 0)
            return false;
        value = value * 16 + std::uint64_t(d);
    }
    return true;
}

// Example: "01, ff" gives the bytes 1 and 255. An empty list is a value without data, but "01,"
// fails, because the part after the comma is empty. Bytes read before an error stay in out.
bool ParseByteList(std::string_view s, std::vector<BYTE>& out)
{
    s = Trim(s);
    if (s.empty())
        return true;
    for (;;) {
        const size_t comma = s.find(',');
        const std::string_view token = Trim(s.substr(0, comma));
        std::uint64_t b;
        if (!ParseHexNumber(token, 2, b))
            return false;
        out.push_back(BYTE(b));
        if (comma == std::string_view::npos)
            return true;
        s.remove_prefix(comma + 1);
    }
}

std::vector<BYTE> Utf16Bytes(std::u16string_view s, bool withNul)
{
    std::vector<BYTE> out;
    out.reserve((s.size() + 1) * 2);
    for (char16_t c : s) {
        // The low byte goes first whatever the machine's own order: 'A' (0x0041) becomes 41 00.
        out.push_back(BYTE(c & 0xFF));
        out.push_back(BYTE(c >> 8));
    }
    if (withNul) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

bool ParseData(std::string_view s, DWORD& type, std::vector<BYTE>& data)
{
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::string text;
        // Only blanks may follow the closing quote; with anything else the line counts as
        // unreadable and is kept as it is.
        if (!ParseQuoted(s, pos, text) || !Trim(s.substr(pos)).empty())
            return false;
        type = REG_SZ;
        // The quoted form leaves out the closing NUL, so it is put back here. StringForm lets only
        // data with that NUL be written this way.
        data = Utf16Bytes(FromUtf8(text), true);
        return true;
    }
    std::uint64_t number;
    if (StartsWithNoCase(s, "dword:")) {
        if (!ParseHexNumber(Trim(s.substr(6)), 8, number))
            return false;
        type = REG_DWORD;
        // The digits are hex and stored low byte first: "dword:1f" gives 1F 00 00 00.
        for (int i = 0; i < 4; ++i)
            data.push_back(BYTE(number >> (8 * i)));
        return true;
    }
    if (StartsWithNoCase(s, "qword:")) {
        if (!ParseHexNumber(Trim(s.substr(6)), 16, number))
            return false;
        type = REG_QWORD;
        for (int i = 0; i < 8; ++i)
            data.push_back(BYTE(number >> (8 * i)));
        return true;
    }
    if (StartsWithNoCase(s, "hex:")) {
        type = REG_BINARY;
        return ParseByteList(s.substr(4), data);
    }
    // The number in brackets is the type, in hex: "hex(2):41,00,00,00" is type 2 with four bytes.
    // Any type can be written this way, including a string or number whose data does not fit its
    // short form.
    if (StartsWithNoCase(s, "hex(")) {
        const size_t close = s.find("):");
        if (close == std::string_view::npos || !ParseHexNumber(s.substr(4, close - 4), 8, number))
            return false;
        type = DWORD(number);
        return ParseByteList(s.substr(close + 2), data);
    }
    return false;
}

// The name part of a line: "name" or @ for the default value, then '='. Leaves pos at the data.
bool ParseName(std::string_view line, size_t& pos, std::string& name)
{
    pos = 0;
    if (line.empty())
        return false;
    // '@' leaves the name empty, and a quoted empty name gives the same, so both mean the default
    // value.
    if (line[0] == '@')
        pos = 1;
    else if (line[0] != '"' || !ParseQuoted(line, pos, name))
        return false;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    return true;
}

bool ParseLine(std::string_view line, RegValue& value)
{
    size_t pos;
    std::string name;
    if (!ParseName(line, pos, name) || !ParseData(line.substr(pos), value.type, value.data))
        return false;
    value.name = FromUtf8(name);
    value.folded = Fold(value.name);
    return true;
}

std::string_view NextLine(std::string_view& text)
{
    // Takes one line off the front of text. A last line without '\n' is returned whole and leaves
    // text empty, which ends the caller's loop.
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// Long hex data may go on over several lines that end in '\'.
bool ContinuesHex(std::string_view line)
{
    size_t pos;
    std::string name;
    // The name has to parse and the data has to start with "hex", so a quoted text or a broken
    // line that happens to end in '\' does not swallow the line after it.
    return !line.empty() && line.back() == '\\' && ParseName(line, pos, name) &&
           StartsWithNoCase(line.substr(pos), "hex");
}

// Never fails as a whole: a line it cannot read goes to the kept list and is written back by
// SerializeValues. That covers hand-written notes too, such as a line starting with ';'. Blank
// lines are dropped.
ValueSet ParseValues(std::string_view text)
{
    ValueSet set;
    // An editor may have put a UTF-8 byte order mark at the front; left in, it would keep the
    // first line from being recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    bool first = true;
    while (!text.empty()) {
        const std::string_view raw = NextLine(text);
        std::string_view line = Trim(raw);
        if (line.empty())
            continue;
        // The header counts only as the first line that is not blank. It is not kept, since
        // SerializeValues writes its own.
        if (first && line == kHeader) {
            first = false;
            continue;
        }
        first = false;
        std::string rawAll(raw);
        std::string joined;
        if (ContinuesHex(line)) {
            joined.assign(line.substr(0, line.size() - 1));
            while (!text.empty()) {
                const std::string_view next = NextLine(text);
                rawAll += '\n';
                rawAll += next;
                const std::string_view t = Trim(next);
                const bool more = !t.empty() && t.back() == '\\';
                joined += more ? t.substr(0, t.size() - 1) : t;
                if (!more)
                    break;
            }
            line = joined;
        }
        RegValue value;
        if (!ParseLine(line, value)) {
            while (!rawAll.empty() && rawAll.back() == '\r')
                rawAll.pop_back();
            // The number stored is how many values were read before this line, which is where it
            // belongs when the file is written again.
            set.kept.emplace_back(set.values.size(), std::move(rawAll));
        } else if (RegValue* old = set.FindMutable(value.name)) {
            // A name given twice by hand: the later data wins, the first place stays.
            old->type = value.type;
            old->data = std::move(value.data);
        } else {
            set.values.push_back(std::move(value));
        }
    }
    return set;
}

// The counterpart of ParseQuoted. Line breaks must be escaped because the file is read line by
// line, and a bare one would cut the value in two.
void AppendEscaped(std::string& out, std::u16string_view s)
{
    for (char c : ToUtf8(s)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c; break;
        }
    }
}

void AppendHex(std::string& out, std::uint64_t v, int digits)
{
    // Writes a fixed width from the highest digit down: 0x1F in 4 digits is "001f".
    for (int i = digits - 1; i >= 0; --i)
        out += kHexDigits[(v >> (4 * i)) & 15];
}

std::uint64_t LittleEndian(const std::vector<BYTE>& data)
{
    std::uint64_t v = 0;
    // Goes from the last byte to the first: 1F 00 00 00 gives 0x1F. The callers pass 4 or 8 bytes;
    // with more, the upper ones would be shifted out.
    for (size_t i = data.size(); i-- > 0;)
        v = (v << 8) | data[i];
    return v;
}

// The text of a REG_SZ that can stand as "..." (it ends in exactly the NUL the form implies).
bool StringForm(const RegValue& v, std::u16string& text)
{
    // Example: the bytes 41 00 00 00 give n = 2 and the text "A". Data of odd length, without a
    // closing NUL or with unpaired surrogates returns false and is written as hex, so that its
    // exact bytes come back on reading.
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2 != 0)
        return false;
    const size_t n = v.data.size() / 2;
    if (v.data[2 * n - 2] != 0 || v.data[2 * n - 1] != 0)
        return false;
    text.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        text[i] = char16_t(v.data[2 * i] | (v.data[2 * i + 1] << 8));
    return IsValidUtf16(text);
}

// Picks the most readable form from which ParseData gets back the same type and the same bytes. A
// REG_DWORD that is not 4 bytes long, for example, cannot use "dword:" and is written as hex with
// its type.
void AppendValueLine(std::string& out, const RegValue& v)
{
    if (v.name.empty()) {
        out += '@';
    } else {
        out += '"';
        AppendEscaped(out, v.name);
        out += '"';
    }
    out += '=';
    std::u16string text;
    if (StringForm(v, text)) {
        out += '"';
        AppendEscaped(out, text);
        out += '"';
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        out += "dword:";
        AppendHex(out, LittleEndian(v.data), 8);
    } else if (v.type == REG_QWORD && v.data.size() == 8) {
        out += "qword:";
        AppendHex(out, LittleEndian(v.data), 16);
    } else {
        if (v.type == REG_BINARY) {
            out += "hex:";
        } else {
            out += "hex(";
            int digits = 1;
            // Finds the fewest digits for the type: 2 takes one, 0x12 takes two. Stopping at 8
            // also avoids a shift by 32, which is undefined for a 32-bit number.
            while (digits < 8 && (v.type >> (4 * digits)) != 0)
                ++digits;
            AppendHex(out, v.type, digits);
            out += "):";
        }
        for (size_t i = 0; i < v.data.size(); ++i) {
            if (i > 0)
                out += ',';
            AppendHex(out, v.data[i], 2);
        }
    }
    out += '\n';
}

std::string SerializeValues(const ValueSet& set)
{
    std::string out(kHeader);
    out += '\n';
    // One pass over the kept lines is enough because their counts never go down: ParseValues adds
    // them in order, and Erase lowers them without changing the order. With the values a and b and
    // a line kept at 1, the result is a, the line, b.
    size_t k = 0;
    for (size_t i = 0; i < set.values.size(); ++i) {
        for (; k < set.kept.size() && set.kept[k].first <= i; ++k) {
            out += set.kept[k].second;
            out += '\n';
        }
        AppendValueLine(out, set.values[i]);
    }
    for (; k < set.kept.size(); ++k) {
        out += set.kept[k].second;
        out += '\n';
    }
    return out;
}

// Parsed values files, valid while the file keeps its inode, size and modification time.
struct CachedValues {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    // Shared and const, so a caller may go on reading its set after the entry has been replaced or
    // dropped.
    std::shared_ptr<const ValueSet> set;
};

struct ValueCache {
    std::mutex mutex;
    std::unordered_map<std::string, CachedValues> entries;
};

ValueCache& Cache()
{
    static ValueCache cache;
    return cache;
}

bool SameFile(const CachedValues& c, const struct stat& st)
{
    return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && c.mtime.tv_sec == st.st_mtim.tv_sec &&
           c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(const std::string& path, const struct stat& st, std::shared_ptr<const ValueSet> set)
{
    ValueCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // An update of a path already held does not count as new, so it never empties the cache.
    if (cache.entries.size() >= kMaxCachedKeys && !cache.entries.count(path))
        cache.entries.clear();
    CachedValues& c = cache.entries[path];
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
    c.set = std::move(set);
}

void Forget(const std::string& folder)
{
    // The slash at the end limits this to the folder and those below it: for "/r/A" the entries
    // "/r/A/.values" and "/r/A/B/.values" go, while "/r/AB/.values" stays.
    const std::string prefix = folder + "/";
    ValueCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    for (auto it = cache.entries.begin(); it != cache.entries.end();) {
        if (it->first.compare(0, prefix.size(), prefix) == 0)
            it = cache.entries.erase(it);
        else
            ++it;
    }
}

const std::shared_ptr<const ValueSet>& EmptySet()
{
    static const std::shared_ptr<const ValueSet> empty = std::make_shared<const ValueSet>();
    return empty;
}

// A missing file is not an error: out is then the shared empty set. The set handed out may also
// sit in the cache, so whoever wants to change it has to copy it first.
LONG LoadValues(const std::string& folder, std::shared_ptr<const ValueSet>& out)
{
    out = EmptySet();
    if (folder.empty())
        return ERROR_SUCCESS;
    const std::string path = folder + "/" + kValuesFile;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? LONG(ERROR_SUCCESS) : LONG(ErrorFromErrno(errno));
    struct stat st;
    // Asks the open descriptor, not the path, so the answer belongs to the very file that is read
    // below even if the path is given a new file meanwhile. The size is checked before memory is
    // taken for it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        std::uint64_t(st.st_size) > kMaxValuesFileBytes) {
        close(fd);
        return ERROR_CANTREAD;
    }
    {
        ValueCache& cache = Cache();
        std::lock_guard lock(cache.mutex);
        const auto it = cache.entries.find(path);
        if (it != cache.entries.end() && SameFile(it->second, st)) {
            out = it->second.set;
            close(fd);
            return ERROR_SUCCESS;
        }
    }
    std::string text(size_t(st.st_size), '\0');
    size_t got = 0;
    // read may return less than asked for, so it goes on until the size is reached or the file
    // ends early.
    while (got < text.size()) {
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return ERROR_CANTREAD;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    close(fd);
    text.resize(got);
    auto set = std::make_shared<const ValueSet>(ParseValues(text));
    // If the file ended before the size seen earlier, the text is used this once but not cached,
    // since it would not match what fstat reported.
    if (got == size_t(st.st_size))
        Remember(path, st, set);
    out = std::move(set);
    return ERROR_SUCCESS;
}

// The caller must hold the hive lock, or the changes of another writer made since the load would
// be lost.
LONG StoreValues(Hive hive, const std::string& folder, const ValueSet& set)
{
    const std::string text = SerializeValues(set);
    // The same limit as in LoadValues, so no file is written that could not be read back.
    if (text.size() > kMaxValuesFileBytes)
        return ERROR_NOT_ENOUGH_MEMORY;
    const std::string path = folder + "/" + kValuesFile;
    // Created first with its final mode, so the replacement keeps it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, FileMode(hive));
    // A failure to open is normal here: O_EXCL refuses a file that already exists, and its mode is
    // then left alone. fchmod undoes what the umask took away. A real problem with the path shows
    // up in the write below.
    if (fd >= 0) {
        fchmod(fd, FileMode(hive));
        close(fd);
    }
    AtomicFile file;
    file.SetSyncFolder(false);
    if (!file.Open(path) || !file.Write(text) || !file.Commit())
        return LONG(file.Error() ? file.Error() : ERROR_CANTWRITE);
    // The set just written goes into the cache under the new file's data, so the next read in this
    // process need not parse it. If stat fails, only that saving is lost.
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        Remember(path, st, std::make_shared<const ValueSet>(set));
    return ERROR_SUCCESS;
}

// ---- handles ----

struct HandleTable {
    // Guards live and also the fields of the handles in it. A handle is looked up in live before
    // it is followed, so a closed one gives ERROR_INVALID_HANDLE instead of a read from freed
    // memory.
    std::mutex mutex;
    std::unordered_set<HKEY__*> live;
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

bool GetFolderId(const std::string& folder, FolderId& id)
{
    struct statx sx;
    if (statx(AT_FDCWD, folder.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0)
        return false;
    if (!S_ISDIR(sx.stx_mode)) {
        // statx itself succeeded, so errno is set by hand for NewHandle, which turns it into the
        // error it returns.
        errno = ENOTDIR;
        return false;
    }
    id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.ino = sx.stx_ino;
    // A file system may leave out the birth time even though it was asked for; the mask tells what
    // was really filled in.
    id.hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    id.birthSec = id.hasBirth ? sx.stx_btime.tv_sec : 0;
    id.birthNsec = id.hasBirth ? sx.stx_btime.tv_nsec : 0;
    return true;
}

// Handles of this process to a deleted key (or only to the keys below it) are dead from now
// on, whatever comes to stand in the same place.
void MarkDeleted(const std::string& folder, bool self)
{
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    for (HKEY__* h : table.live) {
        // Predefined handles are passed over because they look for their folder again on each use
        // and stay valid when it is removed.
        if (h->predefined || h->folder.compare(0, folder.size(), folder) != 0)
            continue;
        // With equal lengths this is the key itself, and self decides. A longer path lies below
        // only if '/' comes next: for "/r/A", "/r/A/B" is marked and "/r/AB" is not.
        if (h->folder.size() == folder.size() ? self : h->folder[folder.size()] == '/')
            h->deleted = true;
    }
}

bool Predefined(HKEY key, Hive& hive, std::vector<std::u16string>& prefix)
{
    prefix.clear();
    if (key == HKEY_CURRENT_USER) {
        hive = Hive::User;
    } else if (key == HKEY_CLASSES_ROOT) {
        hive = Hive::User;
        // This root is just the user's Software\Classes; no classes from the machine hive are
        // mixed in.
        prefix = {u"Software", u"Classes"};
    } else if (key == HKEY_LOCAL_MACHINE) {
        hive = Hive::Machine;
    } else if (key == HKEY_USERS) {
        hive = Hive::Users;
    } else {
        return false;
    }
    return true;
}

// ---- built-in machine values ----

// What the machine holds without any file: the settings that the components the layer stands in
// for are installed with. A value stored in the hive takes their place; they are never written.
struct BuiltInValue {
    // The path below the hive, in any case, with single '\' between the levels and none at either
    // end, since it is compared with what JoinKeyPath builds.
    const char16_t* key;
    const char16_t* name;
    const char16_t* text; // REG_SZ
};
constexpr BuiltInValue kBuiltInMachineValues[] = {
    // The text driver's delimiter as the driver comes installed.
    {u"SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Text", u"Format", u"CSVDelimited"},
};

std::u16string JoinKeyPath(const std::u16string& base, const std::vector<std::u16string>& parts)
{
    // The base must be folded already; only the new parts are folded here. "" with {"SOFTWARE",
    // "Microsoft"} gives "software\microsoft".
    std::u16string path = base;
    for (const auto& part : parts) {
        if (!path.empty())
            path += u'\\';
        path += Fold(part);
    }
    return path;
}

// A key with built-in values, or one of the keys above it.
bool IsBuiltInKeyPath(const std::u16string& path)
{
    for (const BuiltInValue& v : kBuiltInMachineValues) {
        const std::u16string key = Fold(v.key);
        // The character after the match must be '\', so "software\microsoft" counts as a key above
        // the built-in one but "software\micro" does not.
        if (key == path || (key.size() > path.size() && key.compare(0, path.size(), path) == 0 &&
                            key[path.size()] == u'\\'))
            return true;
    }
    return false;
}

// The set passed in may be the one in the cache, so it is copied before the first addition and
// left alone when nothing is to be added. New values go to the end, so the stored ones keep their
// index.
void AddBuiltInValues(const std::u16string& path, std::shared_ptr<const ValueSet>& set)
{
    std::shared_ptr<ValueSet> merged;
    for (const BuiltInValue& v : kBuiltInMachineValues) {
        if (Fold(v.key) != path || set->Find(v.name))
            continue;
        if (!merged)
            merged = std::make_shared<ValueSet>(*set);
        const std::vector<BYTE> data = Utf16Bytes(v.text, true);
        merged->Set(v.name, REG_SZ, data.data(), data.size());
    }
    if (merged)
        set = std::move(merged);
}

// What a handle names, copied out so that no lock is held while the files are touched.
struct KeyRef {
    Hive hive = Hive::User;
    std::string root;
    REGSAM access = 0;
    HKEY predefined = nullptr;
    // The levels between the hive's root and a predefined key; empty for an ordinary handle, whose
    // folder is already complete.
    std::vector<std::u16string> prefix;
    std::string folder;
    FolderId id;
    bool deleted = false;
    std::u16string path;
    bool unstored = false;
};

LONG GetRef(HKEY key, KeyRef& ref)
{
    if (Predefined(key, ref.hive, ref.prefix)) {
        ref.predefined = key;
        ref.root = RootOf(ref.hive);
        // A predefined key carries every right here; Writable then decides whether the hive takes
        // changes at all.
        ref.access = KEY_ALL_ACCESS;
        ref.path = JoinKeyPath(u"", ref.prefix);
        return ERROR_SUCCESS;
    }
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    if (!key || !table.live.count(key))
        return ERROR_INVALID_HANDLE;
    ref.hive = key->hive;
    ref.root = key->root;
    ref.access = key->access;
    ref.folder = key->folder;
    ref.id = key->id;
    ref.deleted = key->deleted;
    ref.path = key->path;
    ref.unstored = key->unstored;
    if (key->predefined) {
        ref.predefined = key->predefined;
        // Only the prefix is wanted here. The hive is already set from the handle, so this second
        // answer is dropped.
        Hive hive;
        Predefined(key->predefined, hive, ref.prefix);
    }
    return ERROR_SUCCESS;
}

// Asked again for each change and not only when the key is opened, because the answer depends on
// the non-root switch and the effective user at that moment.
bool Writable(const KeyRef& ref) { return RootWritable(ref.hive, ref.root); }

// A machine key that no folder holds opens, for reading, when it has built-in values.
bool IsBuiltInKey(const KeyRef& ref, const std::vector<std::u16string>& parts, REGSAM access)
{
    return ref.hive == Hive::Machine && !(access & kWriteRights) && IsBuiltInKeyPath(JoinKeyPath(ref.path, parts));
}

// The folder of the key ("" for a predefined key with no folder yet: it reads as empty).
LONG Resolve(const KeyRef& ref, bool create, std::string& folder)
{
    // create matters only for a predefined key, whose missing levels it makes. An ordinary key
    // that was deleted is never made again through its old handle; it stays ERROR_KEY_DELETED.
    folder.clear();
    if (ref.unstored) // reads as its built-in values; nothing is written through it
        return create ? LONG(ERROR_ACCESS_DENIED) : LONG(ERROR_SUCCESS);
    if (ref.predefined) {
        if (ref.hive == Hive::Users || ref.root.empty())
            return create ? LONG(ERROR_ACCESS_DENIED) : LONG(ERROR_SUCCESS);
        const LONG rc = Walk(ref.hive, ref.root, ref.prefix, create, folder, nullptr);
        if (rc == ERROR_FILE_NOT_FOUND && !create) {
            // Walk may have got part of the way down, and that folder would be taken for the key
            // if it were left here.
            folder.clear();
            return ERROR_SUCCESS;
        }
        return rc;
    }
    // A folder that is gone, or was replaced by a new key of the same name, is a deleted key.
    FolderId now;
    if (ref.deleted || !GetFolderId(ref.folder, now) || !(now == ref.id))
        return ERROR_KEY_DELETED;
    folder = ref.folder;
    return ERROR_SUCCESS;
}

// Takes the hive's writer lock and finds the key's folder under it.
LONG LockAndResolve(HiveLock& lock, const KeyRef& ref, bool create, std::string& folder)
{
    // A folder found before the lock was held may have been deleted or replaced by another writer
    // while waiting. Writers therefore resolve under the lock, even if they have done so before.
    const LONG rc = lock.Acquire(ref.hive, ref.root);
    return rc != ERROR_SUCCESS ? rc : Resolve(ref, create, folder);
}

// alias means that no sub key was named. A handle opened that way from a predefined key stays
// predefined, so it works before its folder exists and finds the folder once it is made. In the
// other case the folder's id is taken now, for Resolve to compare on later calls.
LONG NewHandle(const KeyRef& ref, const std::string& folder, bool alias, REGSAM access, PHKEY result,
               const std::vector<std::u16string>& parts = {}, bool unstored = false)
{
    auto h = std::make_unique<HKEY__>();
    h->hive = ref.hive;
    h->root = ref.root;
    h->access = access;
    h->path = JoinKeyPath(ref.path, parts);
    h->unstored = unstored;
    if (alias && ref.predefined) {
        h->predefined = ref.predefined;
    } else if (!unstored) {
        if (!GetFolderId(folder, h->id))
            return LONG(ErrorFromErrno(errno));
        h->folder = folder;
    }
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    *result = h.get();
    table.live.insert(h.release());
    return ERROR_SUCCESS;
}

// Gives a snapshot: a later change builds a new set and leaves this one as it is. Built-in values
// are added to the result only for the machine hive.
LONG ReadValues(HKEY key, std::shared_ptr<const ValueSet>& set, std::string* folderOut = nullptr)
{
    KeyRef ref;
    LONG rc = GetRef(key, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!(ref.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    std::string folder;
    rc = Resolve(ref, false, folder);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (folderOut)
        *folderOut = folder;
    rc = LoadValues(folder, set);
    if (rc == ERROR_SUCCESS && ref.hive == Hive::Machine)
        AddBuiltInValues(ref.path, set);
    return rc;
}

template <class Change>
LONG ChangeValues(HKEY key, Change&& change)
{
    // change gets a copy, and when it returns an error nothing is written. The values come
    // straight from LoadValues, without the built-in ones, so those cannot slip into the file. An
    // existing file that cannot be loaded ends the call and is not overwritten.
    KeyRef ref;
    LONG rc = GetRef(key, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!(ref.access & KEY_SET_VALUE) || !Writable(ref))
        return ERROR_ACCESS_DENIED;
    HiveLock lock;
    std::string folder;
    rc = LockAndResolve(lock, ref, true, folder);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::shared_ptr<const ValueSet> current;
    rc = LoadValues(folder, current);
    if (rc != ERROR_SUCCESS)
        return rc;
    ValueSet next = *current;
    rc = change(next);
    if (rc != ERROR_SUCCESS)
        return rc;
    return StoreValues(ref.hive, folder, next);
}

// The classic size protocol: no buffer asks for the size, a short one gets ERROR_MORE_DATA.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE out, LPDWORD size)
{
    // Without a size nothing is copied; callers refuse a data buffer that comes without one.
    if (!size)
        return ERROR_SUCCESS;
    const DWORD needed = DWORD(data.size());
    if (!out) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    // With 10 bytes of data and a buffer of 4, the size comes back as 10 and the buffer is not
    // touched.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (needed)
        std::memcpy(out, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// A name into a buffer of *length characters with its NUL; the length comes back without it.
LONG CopyName(std::u16string_view name, LPWSTR out, LPDWORD length)
{
    // A name of 5 characters needs a length of at least 6. Unlike CopyData, a short buffer leaves
    // the length as it was, so the caller learns the size from RegQueryInfoKeyW or by trying a
    // larger one.
    if (*length <= name.size())
        return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    *length = DWORD(name.size());
    return ERROR_SUCCESS;
}

void NoClass(LPWSTR keyClass, LPDWORD classLength)
{
    // Key classes are not stored, so each key reports an empty one.
    if (!classLength)
        return;
    if (keyClass && *classLength > 0)
        keyClass[0] = 0;
    *classLength = 0;
}

FILETIME ModifiedTime(const std::string& path)
{
    struct stat st;
    // A key without a folder, or a file that is missing, gives a time of zero.
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return FILETIME{};
    return FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

} // namespace
} // namespace vx::reg

using namespace vx::reg;

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef ref;
    LONG rc = GetRef(key, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> parts;
    rc = SplitPath(subKey, parts);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Tested against the hive, not against the rights of the parent handle; the new handle carries
    // exactly the rights asked for.
    if ((access & kWriteRights) && !Writable(ref))
        return ERROR_ACCESS_DENIED;
    std::string base;
    rc = Resolve(ref, false, base);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (parts.empty())
        return NewHandle(ref, base, true, access, result);
    std::string folder;
    rc = Walk(ref.hive, base, parts, false, folder, nullptr);
    // Built-in keys are only the fallback: once a folder exists it is used, and ReadValues adds
    // the built-in values that are not stored there.
    if (rc == ERROR_FILE_NOT_FOUND && IsBuiltInKey(ref, parts, access))
        return NewHandle(ref, std::string(), false, access, result, parts, true);
    if (rc != ERROR_SUCCESS)
        return rc;
    return NewHandle(ref, folder, false, access, result, parts);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD options, REGSAM access, const void*,
                     PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Null is refused here, whereas RegOpenKeyExW takes it as the key itself. An empty text is
    // accepted and opens the key given.
    if (!subKey || options != REG_OPTION_NON_VOLATILE)
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    LONG rc = GetRef(key, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> parts;
    rc = SplitPath(subKey, parts);
    if (rc != ERROR_SUCCESS)
        return rc;
    const bool writable = Writable(ref);
    if ((access & kWriteRights) && !writable)
        return ERROR_ACCESS_DENIED;
    std::string base;
    std::string folder;
    rc = Resolve(ref, false, base);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (parts.empty()) {
        rc = NewHandle(ref, base, true, access, result);
        if (rc == ERROR_SUCCESS && disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return rc;
    }
    // Looks for an existing key first without the lock, so opening one neither waits for a writer
    // nor needs the right to create.
    rc = Walk(ref.hive, base, parts, false, folder, nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = NewHandle(ref, folder, false, access, result, parts);
        if (rc == ERROR_SUCCESS && disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return rc;
    }
    if (rc != ERROR_FILE_NOT_FOUND)
        return rc;
    // Where the key cannot be created, a built-in key can still be opened for reading, just as
    // RegOpenKeyExW would do.
    if ((!writable || !(ref.access & KEY_CREATE_SUB_KEY)) && IsBuiltInKey(ref, parts, access)) {
        rc = NewHandle(ref, std::string(), false, access, result, parts, true);
        if (rc == ERROR_SUCCESS && disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return rc;
    }
    if (!writable || !(ref.access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    // Created under the hive lock, so two writers never make two spellings of one key.
    HiveLock lock;
    // Replaces the base found earlier, and makes the folder of a predefined key if this is the
    // first key below it.
    rc = LockAndResolve(lock, ref, true, base);
    if (rc != ERROR_SUCCESS)
        return rc;
    bool created = false;
    rc = Walk(ref.hive, base, parts, true, folder, &created);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = NewHandle(ref, folder, false, access, result, parts);
    // created stays false if another writer made the key between the first look and the lock, and
    // the key is then reported as an existing one.
    if (rc == ERROR_SUCCESS && disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return rc;
}

LONG RegCloseKey(HKEY key)
{
    Hive hive;
    std::vector<std::u16string> prefix;
    // The predefined constants are not in the table and own nothing, so closing them does nothing.
    // A handle got by opening one of them is an ordinary object and has to be closed.
    if (Predefined(key, hive, prefix))
        return ERROR_SUCCESS;
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    const auto it = table.live.find(key);
    if (it == table.live.end())
        return ERROR_INVALID_HANDLE;
    table.live.erase(it);
    delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<const ValueSet> set;
    const LONG rc = ReadValues(key, set);
    if (rc != ERROR_SUCCESS)
        return rc;
    // A null name asks for the default value. The type is set before the data is copied, so a
    // caller whose buffer is too short still gets it.
    const RegValue* v = set->Find(View(valueName));
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    return CopyData(v->data, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    // Null data is allowed for a length of 0. The data is stored byte for byte, with no check
    // against its type and no NUL added.
    if ((!data && dataSize) || !IsValidUtf16(View(valueName)))
        return ERROR_INVALID_PARAMETER;
    const std::u16string_view name = View(valueName);
    return ChangeValues(key, [&](ValueSet& set) -> LONG {
        set.Set(name, type, data, dataSize);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    const std::u16string_view name = View(valueName);
    return ChangeValues(key, [&](ValueSet& set) -> LONG {
        // The error for an unknown name ends ChangeValues before it stores anything. A built-in
        // value that was never stored counts as unknown here.
        return set.Erase(name) ? LONG(ERROR_SUCCESS) : LONG(ERROR_FILE_NOT_FOUND);
    });
}

namespace {

// Deleting keys needs some right to change things through the handle given.
LONG DeleteKeys(HKEY key, LPCWSTR subKey, bool tree)
{
    std::vector<std::u16string> parts;
    LONG rc = SplitPath(subKey, parts);
    if (rc != ERROR_SUCCESS)
        return rc;
    // A tree delete without a sub key empties the key and keeps it; a plain delete has to name
    // one.
    if (parts.empty() && !tree)
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    rc = GetRef(key, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!(ref.access & kWriteRights) || !Writable(ref))
        return ERROR_ACCESS_DENIED;
    HiveLock lock;
    std::string base;
    rc = LockAndResolve(lock, ref, false, base);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (parts.empty()) {
        rc = EmptyKeyFolder(base);
        if (!base.empty()) {
            // Only handles to the keys below become dead, as the key itself stays. The cache is
            // cleared even after an error, because some of the files may be gone by then.
            if (rc == ERROR_SUCCESS)
                MarkDeleted(base, false);
            Forget(base);
        }
        return rc;
    }
    std::string folder;
    rc = Walk(ref.hive, base, parts, false, folder, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Tested under the hive lock, so no other writer can add a sub key between this test and the
    // removal.
    if (!tree && HasChildren(folder))
        return ERROR_ACCESS_DENIED;
    rc = RemoveKeyFolder(folder);
    // After a failure no handle is marked, but one whose folder did go is still noticed by
    // Resolve, which compares the folder's id.
    if (rc == ERROR_SUCCESS)
        MarkDeleted(folder, true);
    Forget(folder);
    return rc;
}

} // namespace

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKeys(key, subKey, false); }

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) { return DeleteKeys(key, subKey, true); }

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime)
{
    if (reserved || !name || !nameLength)
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    LONG rc = GetRef(key, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!(ref.access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    std::string folder;
    rc = Resolve(ref, false, folder);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The list is read and sorted anew for each index. If keys are deleted during a count upwards,
    // the later ones move down and some are missed; deleting from the highest index, or always at
    // 0, avoids that.
    const std::vector<ChildKey> children = ListChildren(folder);
    if (index >= children.size())
        return ERROR_NO_MORE_ITEMS;
    const ChildKey& child = children[index];
    rc = CopyName(child.name, name, nameLength);
    if (rc != ERROR_SUCCESS)
        return rc;
    NoClass(keyClass, classLength);
    if (lastWriteTime)
        *lastWriteTime = ModifiedTime(folder + "/" + child.entry);
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize)
{
    if (reserved || !valueName || !valueNameLength || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<const ValueSet> set;
    LONG rc = ReadValues(key, set);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The order is that of the values file, with built-in values after the stored ones.
    if (index >= set->values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegValue& v = set->values[index];
    // The name goes first: if its buffer is too short, type and data are not touched.
    // ERROR_MORE_DATA can also come from the data at the end, and the name is then already filled
    // in.
    rc = CopyName(v.name, valueName, valueNameLength);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = v.type;
    return CopyData(v.data, data, dataSize);
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime)
{
    if (reserved)
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<const ValueSet> set;
    std::string folder;
    const LONG rc = ReadValues(key, set, &folder);
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::vector<ChildKey> children = ListChildren(folder);
    NoClass(keyClass, classLength);
    if (subKeys)
        *subKeys = DWORD(children.size());
    if (maxSubKeyLength) {
        size_t longest = 0;
        for (const auto& c : children)
            longest = std::max(longest, c.name.size());
        *maxSubKeyLength = DWORD(longest);
    }
    if (maxClassLength)
        *maxClassLength = 0;
    if (values)
        *values = DWORD(set->values.size());
    size_t longestName = 0;
    size_t longestData = 0;
    // Name lengths are counted in UTF-16 units without the NUL, so a name buffer needs one more;
    // data lengths are in bytes.
    for (const auto& v : set->values) {
        longestName = std::max(longestName, v.name.size());
        longestData = std::max(longestData, v.data.size());
    }
    if (maxValueNameLength)
        *maxValueNameLength = DWORD(longestName);
    if (maxValueLength)
        *maxValueLength = DWORD(longestData);
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    if (lastWriteTime) {
        // The folder's own time changes when entries are added or removed, the file's time when
        // its contents change, so the later of the two is the key's last write. Both are zero for
        // a key without a folder.
        const FILETIME a = ModifiedTime(folder);
        const FILETIME b = folder.empty() ? FILETIME{} : ModifiedTime(folder + "/" + kValuesFile);
        *lastWriteTime = vx::FileTimeTicks(a) >= vx::FileTimeTicks(b) ? a : b;
    }
    return ERROR_SUCCESS;
}

namespace vx {

void SetRegistryRoots(const std::string& hkcuRoot, const std::string& hklmRoot)
{
    RootState& state = Roots();
    std::lock_guard lock(state.mutex);
    // An empty argument leaves that root as it was; ResetRegistryRoots is the way to clear it.
    if (!hkcuRoot.empty())
        state.user = WithoutTrailingSlashes(hkcuRoot);
    if (!hklmRoot.empty())
        state.machine = WithoutTrailingSlashes(hklmRoot);
}

void ResetRegistryRoots()
{
    RootState& state = Roots();
    std::lock_guard lock(state.mutex);
    // From now on RootOf goes back to the environment and the defaults. Handles already open keep
    // the root they were opened with.
    state.user.clear();
    state.machine.clear();
}

void SetRegistryActAsNonRoot(bool on) { actAsNonRoot.store(on); }

} // namespace vx
