#include "vx/document/lifecyclelock.h"

#include "vx/base/fsutil.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same label reached through another spelling of its path must find the same lock.
std::string CanonicalLabel(LPCTSTR labelPath)
{
    const std::string native = vx::NativePath(std::u16string_view(labelPath ? labelPath : u""));
    if (native.empty())
        return {};
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(native, ec);
    if (ec)
        return native;
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal().string() : c.string();
}

uint64_t Fnv1a(const std::string& s)
{
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

std::string CVxLabelLock::LockFileFor(LPCTSTR labelPath)
{
    const std::string label = CanonicalLabel(labelPath);
    const std::string folder = vx::UserTempFolder();
    if (label.empty() || folder.empty())
        return {};
    char name[40];
    std::snprintf(name, sizeof name, "/label-%016llx.lock", static_cast<unsigned long long>(Fnv1a(label)));
    return folder + name;
}

CVxLabelLock::Result CVxLabelLock::Acquire(LPCTSTR labelPath)
{
    Release();
    const std::string file = LockFileFor(labelPath);
    if (file.empty())
        return Failed;
    // A few rounds: an editor that releases its lock removes the file between our open and
    // our lock, and the file we hold must be the one under the name.
    for (int round = 0; round < 4; ++round) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return errno == EWOULDBLOCK ? HeldByOther : Failed;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || ::stat(file.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        if (held.st_uid != ::geteuid() || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return Failed;
        }
        // What an editor that died left behind is taken over, not trusted.
        const bool stale = held.st_size > 0;
        const std::string record =
            std::to_string(::getpid()) + "\n" + CanonicalLabel(labelPath) + "\n";
        if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
            !WriteAll(fd, record)) {
            ::unlink(file.c_str());
            ::close(fd);
            return Failed;
        }
        m_fd = fd;
        m_file = file;
        m_label = labelPath;
        return stale ? TakenOverStale : Taken;
    }
    return Failed;
}

void CVxLabelLock::Release()
{
    if (m_fd >= 0) {
        // Removed while still locked, so no other editor can take a file that is going away.
        ::unlink(m_file.c_str());
        ::close(m_fd);
    }
    m_fd = -1;
    m_file.clear();
    m_label.Empty();
}

BOOL CVxLabelLock::IsLockedByOther(LPCTSTR labelPath, const CVxLabelLock* self)
{
    const std::string file = LockFileFor(labelPath);
    if (file.empty())
        return FALSE;
    if (self && self->IsHeld() && self->m_file == file)
        return FALSE;
    // Not blocking: a FIFO in the lock's place would wait for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return FALSE;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held ? TRUE : FALSE;
}
