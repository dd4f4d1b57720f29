/*
 * Implements the Windows attribute and folder-search calls on POSIX files, with a small iterator
 * class on top. A search reads and sorts the whole folder at once, keeps the names that match, and
 * looks up an entry's details only when its turn comes, so entries deleted in between drop out.
 * The handle is the address of the search's state, and a mutex-guarded set of live addresses
 * decides whether a handle is valid. The state keeps its memory until the search is closed.
 */
#include "vx/base/file.h"

#include "file_internal.h"
#include "vx/base/crt.h"
#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

using namespace vx::fileimpl;

// ---------------------------------------------------------------------------------------------
// Entries and attributes

namespace {

// Plain stat has no birth time, so the last write time stands in for the creation time.
void FillFrom(const struct stat& st, vx::fileimpl::StatInfo& info)
{
    info.mode = st.st_mode;
    info.size = std::uint64_t(st.st_size);
    info.lastAccess = vx::FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    info.lastWrite = vx::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    info.creation = info.lastWrite;
    info.device = st.st_dev;
    info.inode = st.st_ino;
}

bool StatxPath(const std::string& path, int flags, vx::fileimpl::StatInfo& info)
{
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    info.mode = sx.stx_mode;
    info.size = sx.stx_size;
    info.lastAccess = vx::FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    info.lastWrite = vx::FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    // A file system may keep no birth time; the returned mask tells whether stx_btime was filled
    // in.
    info.creation = (sx.stx_mask & STATX_BTIME) ? vx::FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                : info.lastWrite;
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    return true;
}

// Turns to stat or lstat only when the system lacks statx (ENOSYS); another errno is a real answer
// about the path and is passed on.
bool StatOnce(const std::string& path, bool follow, vx::fileimpl::StatInfo& info)
{
    if (StatxPath(path, follow ? 0 : AT_SYMLINK_NOFOLLOW, info))
        return true;
    if (errno != ENOSYS)
        return false;
    struct stat st;
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return false;
    FillFrom(st, info);
    return true;
}

} // namespace

bool vx::fileimpl::StatPath(const std::string& path, StatInfo& info)
{
    if (StatOnce(path, true, info))
        return true;
    // Only ENOENT leads to a second look, at the link itself; other errors are reported as they
    // are.
    if (errno != ENOENT)
        return false;
    // A link whose target is gone is still an entry of its folder.
    if (StatOnce(path, false, info))
        return true;
    // The second look may have left another errno, and callers map ENOENT to the not-found codes.
    errno = ENOENT;
    return false;
}

bool vx::fileimpl::MayWrite(const std::string& path)
{
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    // Other failures, ENOENT for a dangling link among them, say nothing about permission and
    // count as writable.
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

// Combines the file type, the name and a permission check. A regular file ".profile" that may not
// be written gets ARCHIVE, HIDDEN and READONLY together; NORMAL is given only when no other flag
// applies, as for a writable FIFO without a leading dot.
DWORD vx::fileimpl::AttributesOf(const std::string& path, std::string_view name, const StatInfo& info)
{
    DWORD a = 0;
    if (S_ISDIR(info.mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(info.mode))
        a |= FILE_ATTRIBUTE_ARCHIVE;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    if (!MayWrite(path))
        a |= FILE_ATTRIBUTE_READONLY;
    return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string native = vx::NativePath(path);
    StatInfo info;
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!StatPath(native, info)) {
        SetLastError(ErrorFor(errno, native));
        return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(ERROR_SUCCESS);
    return AttributesOf(native, NameOf(native), info);
}

// ---------------------------------------------------------------------------------------------
// Name patterns

namespace {

// Tokens of a rewritten pattern; other values are upper-cased literal code units.
constexpr int kAnyRun = -1;       // '*' : any run of characters
constexpr int kRunToLastDot = -2; // '*' before a '.': any run that does not take the name's last dot
constexpr int kOneOrNone = -3;    // '?' : one character; nothing before a '.' or at the end
constexpr int kDotOrEnd = -4;     // '.' before a wildcard or at the end: a '.', or the end of the name

// Makes one token of each character, looking one ahead, as the meaning of '*' and '.' depends on
// what follows. "foo.*" becomes F, O, O, kDotOrEnd, kAnyRun and so matches plain "foo" too.
std::vector<int> CompilePattern(std::u16string pattern)
{
    if (pattern == u"*.*")
        pattern.resize(1); // "*"
    vx::MakeUpper(pattern);
    std::vector<int> tokens;
    tokens.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
        if (c == u'?')
            tokens.push_back(kOneOrNone);
        else if (c == u'*')
            tokens.push_back(next == u'.' ? kRunToLastDot : kAnyRun);
        else if (c == u'.' && (next == u'?' || next == u'*' || i + 1 == pattern.size()))
            tokens.push_back(kDotOrEnd);
        else
            tokens.push_back(int(c));
    }
    return tokens;
}

// name is upper-cased. matches[j]: the tokens from i on match name from j on.
bool MatchPattern(const std::vector<int>& tokens, std::u16string_view name)
{
    // Goes backwards through the tokens with two rows, so no backtracking is needed. For "*." and
    // the name "A.B" the run must stop at the last dot, kDotOrEnd takes that dot, and "B" is left
    // over: no match. "AB" has no dot, so the run takes it whole and kDotOrEnd matches at the end.
    const size_t n = name.size();
    const size_t lastDot = name.rfind(u'.');
    std::vector<char> next(n + 1, 0), cur(n + 1, 0);
    next[n] = 1;
    for (size_t i = tokens.size(); i-- > 0;) {
        const int t = tokens[i];
        // j runs downwards because the two run tokens read cur[j + 1], which must already belong
        // to this token's row.
        for (size_t j = n + 1; j-- > 0;) {
            bool m;
            switch (t) {
            case kAnyRun: m = next[j] || (j < n && cur[j + 1]); break;
            case kRunToLastDot: m = next[j] || (j < n && j != lastDot && cur[j + 1]); break;
            // '?' yields to a dot or the end, so "A?.TXT" matches both "AB.TXT" and "A.TXT".
            case kOneOrNone: m = (j < n && name[j] != u'.') ? next[j + 1] : next[j]; break;
            case kDotOrEnd: m = j == n ? next[j] : (name[j] == u'.' && next[j + 1]); break;
            default: m = j < n && name[j] == char16_t(t) && next[j + 1]; break;
            }
            cur[j] = m ? 1 : 0;
        }
        std::swap(cur, next);
    }
    return next[0] != 0;
}

struct Entry {
    std::string native;
    std::u16string wide;
};

// The state behind a find handle: a snapshot of the matching names, with next as the index of the
// first one not yet tried.
struct FindState {
    std::string folder;
    std::vector<Entry> entries;
    size_t next = 0;
};

// Guards the set alone, not the states it points to. An address is in the set from the success of
// FindFirstFileW until FindClose erases it.
std::mutex findMutex;
std::unordered_set<FindState*> liveFinds;

bool IsDotName(std::string_view n) { return n == "." || n == ".."; }

// Puts "." first and ".." second, then sorts without regard to case. The native bytes break ties,
// so "README" and "readme" keep a fixed order.
bool EntryBefore(const Entry& a, const Entry& b)
{
    const int da = a.native == "." ? 0 : a.native == ".." ? 1 : 2;
    const int db = b.native == "." ? 0 : b.native == ".." ? 1 : 2;
    if (da != db)
        return da < db;
    const int c = vx::CompareNoCase(a.wide, b.wide);
    return c != 0 ? c < 0 : a.native < b.native;
}

bool IsRootFolder(const std::string& folder)
{
    // Compares device and inode instead of the text, so a root written as "/.." is recognised too.
    struct stat a, b;
    return ::stat(folder.c_str(), &a) == 0 && ::stat("/", &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entries of folder whose names pass keep(upper-cased wide name); false with the error
// when the folder cannot be read.
template <typename Keep>
bool ListFolder(const std::string& folder, std::vector<Entry>& out, Keep keep, DWORD& error)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        const int err = errno;
        error = err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFor(err, folder);
        return false;
    }
    const bool root = IsRootFolder(folder);
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (root && IsDotName(name))
            continue; // a root folder has no "." and ".." entries, as classically
        std::u16string wide = vx::WidePath(name);
        if (vx::NativePath(wide) != name)
            continue; // not UTF-8: no path we could hand out would reach it
        std::u16string upper = wide;
        vx::MakeUpper(upper);
        if (keep(upper))
            out.push_back({name, std::move(wide)});
    }
    closedir(dir);
    std::sort(out.begin(), out.end(), EntryBefore);
    return true;
}

// Fills data for the state's next entry that still exists; false when none is left.
bool NextEntry(FindState& state, WIN32_FIND_DATAW* data)
{
    while (state.next < state.entries.size()) {
        // next moves on before the entry is checked, so a vanished entry is not tried again.
        const Entry& e = state.entries[state.next++];
        const std::string path = JoinPath(state.folder, e.native);
        StatInfo info;
        if (!StatPath(path, info))
            continue; // gone since the folder was read
        *data = WIN32_FIND_DATAW{};
        data->dwFileAttributes = AttributesOf(path, e.native, info);
        data->ftCreationTime = info.creation;
        data->ftLastAccessTime = info.lastAccess;
        data->ftLastWriteTime = info.lastWrite;
        // Folders report size 0. The 64 bits are split into halves: 5 GiB is 0x140000000, giving
        // high 1 and low 0x40000000.
        const std::uint64_t size = S_ISDIR(info.mode) ? 0 : info.size;
        data->nFileSizeHigh = DWORD(size >> 32);
        data->nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
        const size_t n = std::min<size_t>(e.wide.size(), MAX_PATH - 1);
        std::copy_n(e.wide.data(), n, data->cFileName);
        data->cFileName[n] = u'\0';
        return true;
    }
    return false;
}

HANDLE FailFind(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// Splits the path at the last slash into a folder and a name or pattern; wildcards count only in
// that last part. The first match is fetched before a handle is given out, so a search without a
// match fails here and leaves nothing to close.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data)
{
    if (!pattern || !data)
        return FailFind(ERROR_INVALID_PARAMETER);
    const std::string native = vx::NativePath(pattern);
    if (native.empty())
        return FailFind(ERROR_PATH_NOT_FOUND);
    const size_t slash = native.rfind('/');
    const std::string last = slash == std::string::npos ? native : native.substr(slash + 1);
    if (last.empty())
        return FailFind(ERROR_FILE_NOT_FOUND);
    auto state = std::make_unique<FindState>();
    state->folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));

    const std::u16string wideLast = vx::WidePath(last);
    DWORD error = ERROR_SUCCESS;
    if (wideLast.find_first_of(u"*?") == std::u16string::npos) {
        struct stat st;
        if (::lstat(native.c_str(), &st) == 0) {
            state->entries.push_back({last, wideLast});
        } else {
            // The same name in another case, as a case-blind file system would find it.
            const int err = errno;
            std::u16string upperLast = wideLast;
            vx::MakeUpper(upperLast);
            if (!ListFolder(state->folder, state->entries, [&](const std::u16string& u) { return u == upperLast; }, error))
                return FailFind(error);
            // The listing worked but held no such name, so the error comes from the exact look-up
            // before it.
            if (state->entries.empty())
                return FailFind(err == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFor(err, native));
        }
    } else {
        const std::vector<int> tokens = CompilePattern(wideLast);
        if (!ListFolder(state->folder, state->entries, [&](const std::u16string& u) { return MatchPattern(tokens, u); }, error))
            return FailFind(error);
    }
    if (!NextEntry(*state, data))
        return FailFind(ERROR_FILE_NOT_FOUND);
    std::lock_guard<std::mutex> lock(findMutex);
    // From here the caller holds the state through the handle, and FindClose deletes it.
    FindState* raw = state.release();
    liveFinds.insert(raw);
    SetLastError(ERROR_SUCCESS);
    return raw;
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data)
{
    FindState* state = static_cast<FindState*>(find);
    {
        // The handle is looked up before it is dereferenced, so a value not in the set gets
        // ERROR_INVALID_HANDLE. The lock ends with the look-up; calls on one handle must therefore
        // not overlap.
        std::lock_guard<std::mutex> lock(findMutex);
        if (!liveFinds.count(state)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!NextEntry(*state, data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    FindState* state = static_cast<FindState*>(find);
    {
        std::lock_guard<std::mutex> lock(findMutex);
        // Erasing under the lock settles who deletes: of two closes of one handle, just one finds
        // it in the set.
        if (!liveFinds.erase(state)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    delete state;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CFileFind

CFileFind::~CFileFind() { Close(); }

// May also be called with no search open. Clearing m_haveFound makes the getters return empty
// results again.
void CFileFind::Close()
{
    if (m_find && m_find != INVALID_HANDLE_VALUE)
        FindClose(m_find);
    m_find = nullptr;
    m_haveFound = false;
    m_haveNext = false;
    m_root.clear();
}

// Opens the search and keeps its first match in m_next only. The getters stay empty until
// FindNextFile moves that match into m_found.
BOOL CFileFind::FindFile(LPCWSTR pattern, DWORD)
{
    Close();
    if (!pattern)
        pattern = u"*.*";
    const HANDLE h = FindFirstFileW(pattern, &m_next);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_find = h;
    m_haveNext = true;
    const std::string native = vx::NativePath(pattern);
    const size_t slash = native.rfind('/');
    std::string root = FullPath(slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash)));
    if (root.empty() || root.back() != '/')
        root.push_back('/');
    m_root = vx::WidePath(root);
    return TRUE;
}

// Works one entry ahead: the current match comes from m_next, and the result tells whether another
// one follows. With a single match the first call returns FALSE, yet the getters describe that
// match, so a loop must handle the entry before it tests the result.
BOOL CFileFind::FindNextFile()
{
    if (!m_find || !m_haveNext) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    m_found = m_next;
    m_haveFound = true;
    m_haveNext = FindNextFileW(m_find, &m_next) != FALSE;
    return m_haveNext ? TRUE : FALSE;
}

std::u16string CFileFind::GetFileName() const
{
    return m_haveFound ? std::u16string(m_found.cFileName) : std::u16string();
}

std::u16string CFileFind::GetFilePath() const
{
    return m_haveFound ? m_root + m_found.cFileName : std::u16string();
}

std::u16string CFileFind::GetFileTitle() const
{
    const std::u16string name = GetFileName();
    // The dot names are kept whole; cutting at the last dot would turn ".." into ".".
    return name == u"." || name == u".." ? name : TitleOf(name);
}

ULONGLONG CFileFind::GetLength() const
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return m_haveFound ? (ULONGLONG(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
}

BOOL CFileFind::IsDots() const
{
    if (!m_haveFound || !(m_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    const std::u16string_view name = m_found.cFileName;
    return name == u"." || name == u"..";
}

BOOL CFileFind::MatchesMask(DWORD mask) const
{
    return m_haveFound && (m_found.dwFileAttributes & mask) ? TRUE : FALSE;
}

BOOL CFileFind::GetLastWriteTime(FILETIME& time) const
{
    if (!m_haveFound)
        return FALSE;
    time = m_found.ftLastWriteTime;
    return TRUE;
}
