/*
 * Carries out the Windows calls for paths, folders, moves, copies and temporary files with POSIX
 * calls, and supplies path and error helpers to the other file sources. Wide paths are turned into
 * native ones first, and a failing errno is mapped to a classic code, in places after asking the
 * file system which part of the path is at fault. A copy is written in full to a temporary file
 * beside its target and then renamed into place, so the target name never shows a half-written
 * file. A move renames, and copies only between file systems.
 */
#include "vx/base/file.h"

#include "file_internal.h"
#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx::fileimpl;

// ---------------------------------------------------------------------------------------------
// Paths and errors

namespace {

// Keeps a lone "/", so the root does not become an empty path.
std::string StripTrailingSlashes(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::string CurrentFolder()
{
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return {};
    std::string out = cwd;
    std::free(cwd);
    return out;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The size protocol of GetCurrentDirectoryW and GetTempPathW.
DWORD CopyOut(const std::u16string& s, DWORD size, LPWSTR buf)
{
    // The terminator must fit too: "/tmp" with size 5 is copied and 4 returned; with size 4 the
    // buffer stays untouched and 5 is returned, the size to ask for.
    if (buf && s.size() < size) {
        std::copy(s.begin(), s.end(), buf);
        buf[s.size()] = u'\0';
        SetLastError(ERROR_SUCCESS);
        return DWORD(s.size());
    }
    return DWORD(s.size() + 1);
}

} // namespace

DWORD vx::fileimpl::ErrorFor(int err, const std::string& path)
{
    switch (err) {
    case ENOENT:
        if (!path.empty()) {
            struct stat st;
            // errno alone cannot tell a missing file from a missing folder, so the folder is
            // looked up. That stat may change errno, which is why the code was passed in by value.
            const std::string folder = FolderOf(path);
            if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return ERROR_PATH_NOT_FOUND;
        }
        return ERROR_FILE_NOT_FOUND;
    default: return vx::ErrorFromErrno(err);
    }
}

std::string vx::fileimpl::FolderOf(const std::string& path)
{
    // "a/b/" gives "a", "/b" gives "/" and "b" gives ".", so the result is a usable folder and not
    // an empty string.
    const std::string p = StripTrailingSlashes(path);
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

std::string vx::fileimpl::NameOf(const std::string& path)
{
    const std::string p = StripTrailingSlashes(path);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string vx::fileimpl::JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Works on the text alone: with the current folder "/home/u", "./a//../b" becomes
// "/home/u/a/../b". When the current folder cannot be found out, the path comes back unchanged and
// still relative.
std::string vx::fileimpl::FullPath(const std::string& path)
{
    if (path.empty())
        return path;
    std::string absolute = path;
    if (path[0] != '/') {
        const std::string cwd = CurrentFolder();
        if (cwd.empty())
            return path;
        absolute = JoinPath(cwd, path);
    }
    std::string out;
    size_t i = 0;
    while (i < absolute.size()) {
        while (i < absolute.size() && absolute[i] == '/')
            ++i;
        const size_t end = std::min(absolute.find('/', i), absolute.size());
        const std::string_view part(absolute.data() + i, end - i);
        if (!part.empty() && part != ".") {
            out.push_back('/');
            out.append(part);
        }
        i = end;
    }
    return out.empty() ? "/" : out;
}

std::u16string vx::fileimpl::TitleOf(std::u16string_view name)
{
    const size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

// ---------------------------------------------------------------------------------------------
// The running program

namespace {

std::mutex programMutex;
// While not empty, this replaces the path read from the system.
std::string programOverride;

std::string ProgramPath()
{
    {
        std::lock_guard<std::mutex> lock(programMutex);
        if (!programOverride.empty())
            return programOverride;
    }
    // readlink adds no terminator and cuts a long path without an error. A completely filled
    // buffer is therefore taken as cut and doubled, from 256 up to 65536 bytes, before giving up
    // with an empty result.
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (size_t(n) < buf.size()) {
            buf.resize(size_t(n));
            break;
        }
        if (buf.size() >= 65536)
            return {};
        buf.resize(buf.size() * 2);
    }
    // A program replaced while it runs is reported with this mark.
    constexpr std::string_view kDeleted = " (deleted)";
    // The mark is cut only if nothing can be found under the full name, since a program may really
    // be called "tool (deleted)".
    if (buf.size() > kDeleted.size() && buf.compare(buf.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0 &&
        access(buf.c_str(), F_OK) != 0)
        buf.resize(buf.size() - kDeleted.size());
    return buf;
}

} // namespace

// An empty path ends the override and brings back the real program path.
void vx::SetProgramPathForTests(std::string_view nativeProgramPath)
{
    std::lock_guard<std::mutex> lock(programMutex);
    programOverride = std::string(nativeProgramPath);
}

std::string vx::ProgramFolder()
{
    const std::string path = ProgramPath();
    return path.empty() ? std::string() : FolderOf(path);
}

DWORD GetModuleFileNameW(void* module, LPWSTR buf, DWORD size)
{
    if (module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::u16string path = vx::WidePath(ProgramPath());
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!buf || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        std::copy(path.begin(), path.end(), buf);
        buf[path.size()] = u'\0';
        SetLastError(ERROR_SUCCESS);
        return DWORD(path.size());
    }
    // Too small a buffer gets a cut but terminated path, and the result equals size: with size 8
    // and a path of 10 units, 7 are copied and 8 is returned. A complete copy returns less than
    // size, so the caller can tell the two apart.
    std::copy_n(path.begin(), size - 1, buf);
    buf[size - 1] = u'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// ---------------------------------------------------------------------------------------------
// Folders

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buf)
{
    const std::string cwd = CurrentFolder();
    if (cwd.empty()) {
        SetLastError(ErrorFor(errno));
        return 0;
    }
    return CopyOut(vx::WidePath(cwd), size, buf);
}

// The native form of a path argument; false, with the last error set, for none or an empty one.
static bool NativeArgument(LPCWSTR path, std::string& native)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    native = vx::NativePath(path);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    std::string native;
    if (!NativeArgument(path, native))
        return FALSE;
    if (chdir(native.c_str()) != 0) {
        const int err = errno;
        struct stat st;
        // ENOTDIR has two causes. If stat succeeds, the path itself names something that is no
        // folder; if it fails, the fault may lie in an earlier part, and ErrorFor picks the code.
        if (err == ENOTDIR && ::stat(native.c_str(), &st) == 0)
            return Fail(ERROR_DIRECTORY);
        return Fail(err == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFor(err, native));
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    std::string native;
    if (!NativeArgument(path, native))
        return FALSE;
    // mkdir creates only the last part, so ENOENT points to a missing parent and needs no look-up
    // by ErrorFor. The umask narrows 0777.
    if (mkdir(native.c_str(), 0777) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFor(errno, native));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path)
{
    std::string native;
    if (!NativeArgument(path, native))
        return FALSE;
    if (rmdir(native.c_str()) != 0) {
        const int err = errno;
        struct stat st;
        if (err == ENOTEMPTY || err == EEXIST)
            return Fail(ERROR_DIR_NOT_EMPTY);
        // The slashes come off first, because lstat on "file/" would itself fail with ENOTDIR and
        // hide that a file is there.
        if (err == ENOTDIR && ::lstat(StripTrailingSlashes(native).c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return Fail(ERROR_DIRECTORY);
        return Fail(ErrorFor(err, native));
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Walks the path from the left and calls mkdir on each longer prefix: "/a/b" tries "/a", then
// "/a/b". The result tells whether at least one folder was made, so a tree that already exists
// returns false with ERROR_ALREADY_EXISTS. Folders made before a failure stay.
bool vx::CreateFolderTree(std::string_view nativePath)
{
    const std::string path(nativePath);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    bool created = false;
    size_t pos = 0;
    for (;;) {
        const size_t slash = path.find('/', pos);
        // The last part is reached when no slash follows or only slashes do, so "a/b//" ends at
        // "a/b".
        const bool final = slash == std::string::npos || path.find_first_not_of('/', slash) == std::string::npos;
        const std::string prefix = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!prefix.empty()) {
            if (mkdir(prefix.c_str(), 0777) == 0) {
                created = true;
            } else if (errno == EEXIST) {
                struct stat st;
                if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                    // What is here cannot serve as a folder: as the last part it is a name already
                    // taken, further left it makes the rest of the path unreachable.
                    SetLastError(final ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
                    return false;
                }
            } else {
                SetLastError(ErrorFor(errno, prefix));
                return false;
            }
        }
        if (final)
            break;
        pos = slash + 1;
    }
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return created;
}

bool vx::CreateFolderTree(std::u16string_view path) { return CreateFolderTree(NativePath(path)); }

namespace {

// The kind of what is at the path (links followed), 0 when nothing is there.
mode_t FileKindAt(std::string_view nativePath)
{
    if (nativePath.empty())
        return 0;
    struct stat st {};
    return ::stat(std::string(nativePath).c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

} // namespace

// A dangling link has no target to report and counts as not existing. A device or FIFO exists, yet
// is neither a file nor a folder to these tests.
bool vx::IsExistingPath(std::string_view nativePath) { return FileKindAt(nativePath) != 0; }
bool vx::IsExistingPath(std::u16string_view path) { return IsExistingPath(NativePath(path)); }
bool vx::IsExistingFile(std::string_view nativePath) { return FileKindAt(nativePath) == S_IFREG; }
bool vx::IsExistingFile(std::u16string_view path) { return IsExistingFile(NativePath(path)); }
bool vx::IsExistingFolder(std::string_view nativePath) { return FileKindAt(nativePath) == S_IFDIR; }
bool vx::IsExistingFolder(std::u16string_view path) { return IsExistingFolder(NativePath(path)); }

// ---------------------------------------------------------------------------------------------
// Deleting, moving and copying

namespace {

// rename() that never replaces: 0 or errno.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two can mean that the flag or the call is not supported, so other ways are tried;
    // another error is the answer to the rename itself.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link refuses an existing name as well.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat st;
    // Reached when no hard link can be made, as for a folder. lstat makes a dangling link count as
    // a taken name.
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (w == 0) {
            // Retrying a write that takes nothing could loop for ever. errno is set here because
            // callers read it after a false result.
            errno = ENOSPC;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Copies the open source into a new file beside target with the source's mode and last write
// time, all on disk. 0 and the temporary path, or the classic error (nothing left behind).
DWORD CopyBeside(int src, const struct stat& srcStat, const std::string& target, std::string& temp)
{
    std::string name = NameOf(target);
    // The two dots and six random characters add 8 bytes, so a name near the usual limit of 255
    // bytes must be cut. The cut moves back to the start of a UTF-8 character: if a two-byte
    // character fills bytes 199 and 200, cut goes from 200 to 199 and the whole character is
    // dropped.
    if (name.size() > 200) {
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // The same folder normally means the same file system, which the rename in PlaceCopy needs.
    // mkostemp then writes the chosen name into pattern.
    std::string pattern = JoinPath(FolderOf(target), "." + name + ".XXXXXX");
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return ErrorFor(errno, target);
    // err is passed in by value because close and unlink may change errno. EIO alone does not show
    // which side failed, so a failed read passes its own code.
    auto fail = [&](int err, DWORD ioError = ERROR_WRITE_FAULT) {
        ::close(fd);
        unlink(pattern.c_str());
        return err == EIO ? ioError : ErrorFor(err);
    };
    std::string buf(64 * 1024, '\0');
    if (::lseek(src, 0, SEEK_SET) < 0)
        return fail(errno);
    for (;;) {
        const ssize_t n = ::read(src, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, ERROR_READ_FAULT);
        }
        if (n == 0)
            break;
        if (!WriteAll(fd, buf.data(), size_t(n)))
            return fail(errno);
    }
    // The temporary file starts with mode 0600. The mask passes on the permission bits but no
    // set-user, set-group or sticky bit.
    if (fchmod(fd, srcStat.st_mode & 0777) != 0)
        return fail(errno);
    // Set after the last write, which would otherwise move the time again.
    const struct timespec times[2] = {{0, UTIME_NOW}, srcStat.st_mtim};
    if (futimens(fd, times) != 0)
        return fail(errno);
    // The data must be on disk before the rename, or a crash could leave the target name on an
    // incomplete file.
    if (fsync(fd) != 0)
        return fail(errno);
    // A close may still report a failed write. The descriptor must not be closed twice, so fail is
    // not used here.
    if (::close(fd) != 0) {
        const int err = errno;
        unlink(pattern.c_str());
        return err == EIO ? ERROR_WRITE_FAULT : ErrorFor(err);
    }
    temp = pattern;
    return ERROR_SUCCESS;
}

// Why an existing target may not be replaced, or 0.
DWORD ReplaceRefused(const std::string& target, const struct stat& st)
{
    // rename asks for rights on the folder, not on the file it replaces, so a read-only target has
    // to be refused here. Links are exempt, as the rename replaces the link itself while MayWrite
    // would judge its target.
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    if (!S_ISLNK(st.st_mode) && !MayWrite(target))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Puts the copy in place of target: 0 or the classic error (the copy is then removed).
DWORD PlaceCopy(const std::string& temp, const std::string& target, bool replace, DWORD existsError)
{
    // Without replace, a target that appeared while the data was copied is kept, and the caller
    // gets existsError, the code its own call uses for a taken name.
    const int err = replace ? (::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno) : RenameNoReplace(temp, target);
    if (err == 0)
        return ERROR_SUCCESS;
    unlink(temp.c_str());
    return err == EEXIST ? existsError : ErrorFor(err, target);
}

} // namespace

BOOL DeleteFileW(LPCWSTR path)
{
    std::string native;
    if (!NativeArgument(path, native))
        return FALSE;
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return Fail(ErrorFor(errno, native));
    if (S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // unlink needs rights on the folder, not on the file, so a read-only file is refused by this
    // check. A link is deleted itself, whatever its target allows.
    if (!S_ISLNK(st.st_mode) && !MayWrite(native))
        return Fail(ERROR_ACCESS_DENIED);
    if (unlink(native.c_str()) != 0)
        return Fail(ErrorFor(errno, native));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (!from || !to)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::string src = vx::NativePath(from);
    const std::string dst = vx::NativePath(to);
    if (src.empty() || dst.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    struct stat ss, ds;
    if (::lstat(src.c_str(), &ss) != 0)
        return Fail(ErrorFor(errno, src));
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (::lstat(dst.c_str(), &ds) == 0) {
        if (!replace)
            return Fail(ERROR_ALREADY_EXISTS);
        if (const DWORD e = ReplaceRefused(dst, ds))
            return Fail(e);
    }
    const int err = replace ? (::rename(src.c_str(), dst.c_str()) == 0 ? 0 : errno) : RenameNoReplace(src, dst);
    if (err == 0) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // Only a regular file is copied across file systems; for folders and links the EXDEV error
    // goes back to the caller.
    if (err != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(ss.st_mode))
        return Fail(ErrorFor(err, dst));

    // Another file system: copy, then remove the original.
    DWORD e = ERROR_SUCCESS;
    const int in = OpenShared(src, CFile::modeRead | CFile::shareDenyWrite, e);
    if (in < 0)
        return Fail(e);
    // Mode and times come from the open descriptor, so they belong to the very file that is read
    // and not to whatever the path names by now.
    struct stat st;
    std::string temp;
    if (fstat(in, &st) != 0)
        e = ErrorFor(errno, src);
    else
        e = CopyBeside(in, st, dst, temp);
    ::close(in);
    if (e == ERROR_SUCCESS)
        e = PlaceCopy(temp, dst, replace, ERROR_ALREADY_EXISTS);
    if (e != ERROR_SUCCESS)
        return Fail(e);
    // Both copies stay when the original cannot be removed: nothing is lost.
    if (unlink(src.c_str()) != 0)
        return Fail(ErrorFor(errno, src));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists)
{
    if (!from || !to)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::string src = vx::NativePath(from);
    const std::string dst = vx::NativePath(to);
    if (src.empty() || dst.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    DWORD e = ERROR_SUCCESS;
    const int in = OpenShared(src, CFile::modeRead | CFile::shareDenyWrite, e);
    if (in < 0)
        return Fail(e);
    struct stat ss, ds;
    std::string temp;
    if (fstat(in, &ss) != 0) {
        e = ErrorFor(errno, src);
    } else if (::lstat(dst.c_str(), &ds) == 0) {
        e = failIfExists ? ERROR_FILE_EXISTS : ReplaceRefused(dst, ds);
    }
    if (e == ERROR_SUCCESS)
        e = CopyBeside(in, ss, dst, temp);
    ::close(in);
    // With failIfExists set, a target that appears during the copying still gives
    // ERROR_FILE_EXISTS. Otherwise the rename replaces it; a link at the target is replaced
    // itself, and the file it points to stays as it is.
    if (e == ERROR_SUCCESS)
        e = PlaceCopy(temp, dst, !failIfExists, ERROR_FILE_EXISTS);
    if (e != ERROR_SUCCESS)
        return Fail(e);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Temporary files

DWORD GetTempPathW(DWORD size, LPWSTR buf)
{
    const std::string folder = vx::UserTempFolder();
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyOut(vx::WidePath(folder + "/"), size, buf);
}

namespace {

// Writes no leading zeros: 0x2F gives "2F". The loop body runs once even for 0, which gives "0".
std::u16string Hex(UINT v)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    do {
        out.insert(out.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return out;
}

std::atomic<unsigned> tempCounter{0};

} // namespace

// With unique given, the name is built from its low 16 bits, so 0x12345 gives "2345", and no file
// is created or looked for. With 0 the call searches for a free number and leaves an empty file
// under that name, which the caller must remove. out must have room for MAX_PATH units.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR out)
{
    if (!path || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string base = path;
    if (base.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (base.back() != u'/')
        base.push_back(u'/');
    std::u16string pre = prefix ? std::u16string(prefix).substr(0, 3) : std::u16string();
    if (!pre.empty() && pre.back() >= 0xD800 && pre.back() <= 0xDBFF)
        pre.pop_back(); // never half a character
    if (pre.find(u'/') != std::u16string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    base += pre;
    // Four hex digits and ".tmp" must fit with the terminator.
    if (base.size() + 4 + 4 + 1 > size_t(MAX_PATH)) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    auto emit = [&](UINT number) {
        const std::u16string name = base + Hex(number) + u".tmp";
        std::copy(name.begin(), name.end(), out);
        out[name.size()] = u'\0';
        return name;
    };
    if (unique != 0) {
        const UINT number = unique & 0xFFFF;
        emit(number);
        SetLastError(ERROR_SUCCESS);
        return number;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned start = unsigned(now) ^ (unsigned(getpid()) * 2654435761u) ^ (tempCounter++ * 40503u);
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        // Keeps the number in 1 to 65535: 0 is the failure result, and the length check left room
        // for four hex digits.
        const UINT number = (start + i) % 0xFFFF + 1;
        const std::string native = vx::NativePath(base + Hex(number) + u".tmp");
        // O_EXCL makes the test for a free name and its creation one step, so two processes cannot
        // both claim the same name.
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            ::close(fd);
            emit(number);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        // Only a taken name is worth another number; a missing folder or denied access would most
        // likely fail again with the next.
        if (errno != EEXIST) {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFor(errno, native));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

namespace {

// The template for mkstemps/mkdtemp in the user's temporary folder, or empty with the error set.
std::string TempTemplate(std::u16string_view prefix, std::string& ext)
{
    const std::string folder = vx::UserTempFolder();
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    const std::string pre = vx::NativePath(prefix);
    if (pre.find('/') != std::string::npos || ext.find('/') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    // ext changes for the caller as well: "txt" becomes ".txt", and the template ends in
    // "XXXXXX.txt".
    if (!ext.empty() && ext[0] != '.')
        ext.insert(ext.begin(), '.');
    return folder + "/" + pre + "XXXXXX" + ext;
}

} // namespace

std::string vx::CreateTempFile(std::u16string_view prefix, std::u16string_view extension)
{
    std::string ext = NativePath(extension);
    std::string path = TempTemplate(prefix, ext);
    if (path.empty())
        return {};
    // mkostemps needs the suffix length to find the six X, 4 for ".txt", so ext.size() is read
    // after TempTemplate has added the dot. The file stays behind, empty and closed, for the
    // caller to use and remove.
    const int fd = mkostemps(path.data(), int(ext.size()), O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrorFor(errno, path));
        return {};
    }
    ::close(fd);
    SetLastError(ERROR_SUCCESS);
    return path;
}

std::string vx::CreateTempFolder(std::u16string_view prefix)
{
    // mkdtemp wants the six X at the very end, so the extension stays empty.
    std::string ext;
    std::string path = TempTemplate(prefix, ext);
    if (path.empty())
        return {};
    if (!mkdtemp(path.data())) {
        SetLastError(ErrorFor(errno, path));
        return {};
    }
    SetLastError(ERROR_SUCCESS);
    return path;
}

// ---------------------------------------------------------------------------------------------
// Whole files and times

bool vx::GetLastWriteTime(std::string_view nativePath, FILETIME& time)
{
    const std::string path(nativePath);
    struct stat st;
    // Links are followed, and time is left untouched on failure.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFor(errno, path));
        return false;
    }
    time = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool vx::GetLastWriteTime(std::u16string_view path, FILETIME& time) { return GetLastWriteTime(NativePath(path), time); }

// Gives all or nothing: after a failure bytes is empty, even if part of the file had been read. A
// file of exactly maxBytes is accepted.
bool vx::ReadWholeFile(std::string_view nativePath, std::string& bytes, size_t maxBytes)
{
    bytes.clear();
    const std::string path(nativePath);
    auto fail = [&](DWORD error) {
        bytes.clear();
        bytes.shrink_to_fit();
        SetLastError(error);
        return false;
    };
    if (path.empty())
        return fail(ERROR_PATH_NOT_FOUND);
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type check
    // below is reached.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(ErrorFor(errno, path));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0)
        return fail(ErrorFor(errno, path));
    // Only a regular file: a FIFO would hang the reader waiting for a writer, a device such as
    // /dev/zero feed it to its cap.
    if (!S_ISREG(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    // Checked before the reserve, so a file over the limit costs no memory.
    if (std::uint64_t(st.st_size) > maxBytes)
        return fail(ERROR_FILE_TOO_LARGE);
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    bytes.reserve(size_t(st.st_size));
    // Read to the end rather than trust the size: the file may grow, or report none.
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(ErrorFor(errno, path));
        }
        if (n == 0)
            break;
        // bytes never exceeds maxBytes, so the subtraction cannot wrap, while a sum could. With
        // maxBytes 20000 and 16384 bytes read, a next chunk of 4000 is over the remaining 3616 and
        // the call fails.
        if (size_t(n) > maxBytes - bytes.size())
            return fail(ERROR_FILE_TOO_LARGE);
        bytes.append(chunk, size_t(n));
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool vx::ReadWholeFile(std::u16string_view path, std::string& bytes, size_t maxBytes)
{
    return ReadWholeFile(NativePath(path), bytes, maxBytes);
}
