#include "vx/base/fsutil.h"

#include "vx/base/codepage.h"
#include "vx/base/error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vx {

std::string NativePath(std::u16string_view path) { return ToUtf8(path); }
std::u16string WidePath(std::string_view nativePath) { return FromUtf8(nativePath); }

std::string UserTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string root = (base && *base == '/') ? base : "/tmp";
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const uid_t uid = getuid();
    const std::string folder = root + "/vellix-" + std::to_string(uid);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else may have planted the name first: accept only our own private folder.
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return {};
    if ((st.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

PathNameFault CheckPathName(std::u16string_view path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        const bool lead = c >= 0xD800 && c <= 0xDBFF, trail = c >= 0xDC00 && c <= 0xDFFF;
        if (c == 0xFFFD || trail || (lead && (i + 1 >= path.size() || path[i + 1] < 0xDC00 || path[i + 1] > 0xDFFF)))
            return PathNameFault::NotText;
        if (lead)
            ++i;
    }
    const std::string native = NativePath(path);
    if (native.size() >= PATH_MAX)
        return PathNameFault::TooLong;
    std::size_t start = 0;
    while (start <= native.size()) {
        std::size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        if (end - start > NAME_MAX)
            return PathNameFault::TooLong;
        start = end + 1;
    }
    return PathNameFault::None;
}

bool MayReplaceFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode);
    // Only a name that leads nowhere is free; a loop or a folder we may not search is not.
    return errno == ENOENT;
}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(int err)
{
    if (error_ == 0) {
        error_ = ErrorFromErrno(err);
        errno_ = err;
    }
    SetLastError(error_);
    Abandon();
    return false;
}

FileCheck CheckReadableFile(const std::string& path, std::uint64_t maxBytes)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return FileCheck::Missing;
    if (!S_ISREG(st.st_mode))
        return FileCheck::NotAFile;
    return std::uint64_t(st.st_size) > maxBytes ? FileCheck::TooLarge : FileCheck::Ok;
}

const char16_t* FileCheckReason(FileCheck check)
{
    switch (check) {
    case FileCheck::Ok: return u"";
    case FileCheck::Missing: return u"the file cannot be found";
    case FileCheck::NotAFile: return u"it is not a regular file";
    case FileCheck::TooLarge: return u"the file is too large";
    }
    return u"";
}

namespace {

constexpr std::size_t kTempTail = 6; // the XXXXXX of mkstemp

bool IsTempTail(std::string_view tail)
{
    return tail.size() == kTempTail &&
           std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Whether no live writer holds the file: its lock can be had. The lock is given back at once.
bool UnheldEntry(int dirFd, const std::string& entry, bool* exists)
{
    const int fd = ::openat(dirFd, entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    *exists = fd >= 0;
    if (fd < 0)
        return false;
    struct stat st;
    const bool free = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Temporary files of this pattern that no writer holds any more (a killed program's) are
// removed before a new one is made beside them. A writer holds its file locked from before it
// can lose it (MakeSaveTemporary checks after the lock that its name is still there), so age
// does not count. ".<name>.XXXXXX.XXXXXX" is a library's own temporary made from ours while
// ours is held: it goes when ours is no longer held.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = "." + name + ".";
    std::vector<std::string> outer, inner;
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string_view tail = std::string_view(entry).substr(prefix.size());
        if (IsTempTail(tail))
            outer.push_back(entry);
        else if (tail.size() == 2 * kTempTail + 1 && tail[kTempTail] == '.' && IsTempTail(tail.substr(0, kTempTail)) &&
                 IsTempTail(tail.substr(kTempTail + 1)))
            inner.push_back(entry);
    }
    const int dfd = ::dirfd(dir);
    for (const std::string& entry : inner) {
        bool ownerThere = false, exists = false;
        const bool ownerFree = UnheldEntry(dfd, entry.substr(0, prefix.size() + kTempTail), &ownerThere);
        if ((!ownerThere || ownerFree) && UnheldEntry(dfd, entry, &exists))
            ::unlinkat(dfd, entry.c_str(), 0);
    }
    for (const std::string& entry : outer) {
        const int fd = ::openat(dfd, entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st;
        // Unlinked while locked: a writer that locks it next sees its name gone and makes another.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dfd, entry.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

std::string SaveTargetPath(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || std::size_t(n) >= link.size())
            return path;
        link.resize(std::size_t(n));
        if (link[0] == '/') {
            current = link;
        } else {
            const size_t slash = current.rfind('/');
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
    }
    return path;
}

int MakeSaveTemporary(const std::string& target, std::string* tempPath, int* lockFd)
{
    *lockFd = -1;
    if (target.empty() || target.back() == '/') {
        errno = EINVAL;
        return -1;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    RemoveStaleTemporaries(folder, name);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Another save's clean-up may have taken the name before the lock: then it is gone.
        struct stat st;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        // Held until the holder closes it, through a descriptor of its own.
        *lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        *tempPath = pattern;
        return fd;
    }
    errno = EAGAIN;
    return -1;
}

bool AtomicFile::Open(const std::string& targetPath)
{
    Abandon();
    error_ = 0;
    errno_ = 0;
    if (targetPath.empty() || targetPath.back() == '/')
        return Fail(EINVAL);
    // Through a link the file it points to is replaced; the link stays.
    target_ = SaveTargetPath(targetPath);
    fd_ = MakeSaveTemporary(target_, &temp_, &lock_);
    if (fd_ < 0)
        return Fail(errno);
    struct stat st;
    if (stat(target_.c_str(), &st) == 0) {
        mode_ = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode_ = 0666 & ~mask;
    }
    return true;
}

void AtomicFile::ReleaseLock()
{
    if (lock_ >= 0)
        close(lock_);
    lock_ = -1;
}

bool AtomicFile::Write(const void* data, size_t size)
{
    if (fd_ < 0)
        return Fail(EBADF);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (fd_ < 0)
        return Fail(EBADF);
    if (fchmod(fd_, mode_t(mode_)) != 0 || fdatasync(fd_) != 0)
        return Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        const int err = errno;
        unlink(temp_.c_str());
        temp_.clear();
        ReleaseLock();
        return Fail(err);
    }
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        unlink(temp_.c_str());
        temp_.clear();
        ReleaseLock();
        return Fail(err);
    }
    temp_.clear();
    ReleaseLock();
    if (!syncFolder_)
        return true;
    // The rename itself reaches the disk with the folder.
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

void AtomicFile::Abandon()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
    ReleaseLock();
}

bool WriteFileAtomically(const std::string& targetPath, std::string_view bytes)
{
    AtomicFile file;
    return file.Open(targetPath) && file.Write(bytes) && file.Commit();
}

} // namespace vx
