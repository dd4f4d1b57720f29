#include "vx/base/fsutil.h"

#include "vx/base/codepage.h"
#include "vx/base/error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool AtomicFile::Open(const std::string& targetPath)
{
    Abandon();
    error_ = 0;
    errno_ = 0;
    if (targetPath.empty() || targetPath.back() == '/')
        return Fail(EINVAL);
    target_ = targetPath;
    const size_t slash = targetPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : targetPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    std::string pattern = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0)
        return Fail(errno);
    temp_ = pattern;
    struct stat st;
    if (stat(targetPath.c_str(), &st) == 0) {
        mode_ = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode_ = 0666 & ~mask;
    }
    return true;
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
        return Fail(err);
    }
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        unlink(temp_.c_str());
        temp_.clear();
        return Fail(err);
    }
    temp_.clear();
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
}

bool WriteFileAtomically(const std::string& targetPath, std::string_view bytes)
{
    AtomicFile file;
    return file.Open(targetPath) && file.Write(bytes) && file.Commit();
}

} // namespace vx
