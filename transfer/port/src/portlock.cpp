// The per-port lock that serialises every program of the user on one port.
#include "vx/transfer/portinternal.h"

#include "vx/base/fsutil.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::port {

namespace {

std::string g_lockFolder;
std::function<void(int)> g_stepHook;

// Uses lstat so that a symbolic link fails the directory test, and rejects any group or other
// permission bit: 0700 passes, 0750 does not.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st{};
    return !path.empty() && path[0] == '/' && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Waits up to stepMs for the lock, polling, as flock has no timed wait.
bool TryFor(int fd, int stepMs)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(stepMs);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // Only a busy lock or an interrupted call is worth another try; other errors end this step
        // early, and Acquire counts it like a timed-out one.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const auto now = Clock::now();
        if (now >= end)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(5), end - now));
    }
}

} // namespace

void SetLockFolder(const std::string& folder) { g_lockFolder = folder; }

void SetLockStepHook(std::function<void(int step)> hook) { g_stepHook = std::move(hook); }

std::string LockFolder()
{
    if (!g_lockFolder.empty())
        return g_lockFolder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && IsPrivateFolder(runtime))
        return runtime;
    return vx::UserTempFolder();
}

std::string LockFilePath(std::string_view port)
{
    const std::string folder = LockFolder();
    if (folder.empty())
        return {};
    // The port names the file; every byte that is not plainly safe is escaped, so no port
    // name can leave the folder. Very long names end in a hash to stay within NAME_MAX.
    std::string name;
    // "/dev/usb/lp0" becomes "%2Fdev%2Fusb%2Flp0".
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : port) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '(' || c == ')') {
            name += char(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    // An escaped byte takes three characters, so 61 of them already pass the limit. The hash
    // covers the raw port, keeping names with the same first 160 characters apart; the result is
    // 160 + 1 + 16 = 177 characters.
    if (name.size() > 180) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : port)
            h = (h ^ c) * 1099511628211ull;
        name.resize(160);
        name += '~';
        for (int i = 60; i >= 0; i -= 4)
            name += hex[(h >> i) & 15];
    }
    return folder + "/vellix-port-" + name + ".lock";
}

bool PortLock::Acquire(std::string_view port, uint64_t& remainingMs)
{
    // flock belongs to the open file, so a lock still held here would block this object's own
    // second open of the same port.
    Release();
    const std::string path = LockFilePath(port);
    if (path.empty())
        return false;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    // At least 1, since a zero step would never use up remainingMs and the loop could run forever.
    const int step = std::max(1, GetTimings().lockStepMs);
    for (int n = 1;; ++n) {
        if (TryFor(fd, step)) {
            fd_ = fd;
            return true;
        }
        ++GetStats().lockSteps;
        // With 1200 ms and 500 ms steps, failures leave 700, then 200, and the third gives up.
        // Even a timeout of 0 gets one full step.
        if (remainingMs <= uint64_t(step)) {
            close(fd);
            return false;
        }
        remainingMs -= uint64_t(step);
        if (g_stepHook)
            g_stepHook(n);
    }
}

void PortLock::Release()
{
    if (fd_ >= 0) {
        // Unlocks explicitly because close alone would leave the lock held while a forked child
        // still has the descriptor.
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }
}

} // namespace vx::port
