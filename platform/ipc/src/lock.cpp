/*
 * A lock between programs, made of flock on a named file in the runtime folder. Open must succeed
 * before Lock or TryLock can; Close gives up the lock but leaves the file, since removing it would
 * let two programs lock different files under one name.
 */
#include "vx/ipc/lock.h"

#include "vx/ipc/runtime.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx::ipc {

NamedLock::~NamedLock()
{
    Close();
}

bool NamedLock::Open(const std::string& name)
{
    Close();
    if (!IsValidName(name))
        return false;
    const std::string dir = RuntimeFolder();
    if (dir.empty())
        return false;
    const std::string path = dir + "/vx-" + name + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd_ >= 0;
}

bool NamedLock::Lock()
{
    if (fd_ < 0)
        return false;
    if (held_)
        return true;
    int rc;
    // A signal can interrupt the wait, which is no reason to report failure.
    do {
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    held_ = rc == 0;
    return held_;
}

bool NamedLock::TryLock()
{
    if (fd_ < 0)
        return false;
    if (held_)
        return true;
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
}

void NamedLock::Unlock()
{
    if (fd_ >= 0 && held_)
        ::flock(fd_, LOCK_UN);
    held_ = false;
}

void NamedLock::Close()
{
    Unlock();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace vx::ipc
