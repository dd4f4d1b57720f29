/*
 * Finds the server that one given process runs for a role, waits for it to appear and hands it a
 * block. The search goes by the socket names that RequestServer::Start makes, and the kernel's
 * record of the peer then confirms the process.
 */
#include "vx/ipc/instance.h"

#include "ipc_internal.h"

#include "vx/ipc/editorrequests.h"
#include "vx/ipc/runtime.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::ipc {
namespace {

bool PeerPid(int fd, pid_t& pid)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    pid = cred.pid;
    return true;
}

} // namespace

bool IsProcessAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 sends nothing and only checks the process. EPERM means that it exists but belongs
    // to another user, so it counts as alive.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A child that ended but is not reaped yet still answers kill.
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return true;
    // The state stands near the start of the line, so a cut-off tail does no harm. Where the file
    // cannot be opened or understood, the answer from kill stands.
    char buf[512];
    const std::size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const std::string stat(buf, n);
    // "pid (comm) S ...": the state follows the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return true;
    // The program's name may itself hold ')', hence the search from the end: in "412 (a) b) S 1"
    // the last ')' is at index 8 and the state at 10.
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

Connection ConnectInstanceOf(std::string_view role, pid_t pid)
{
    const std::string rolePath = RoleSocketPath(role);
    if (rolePath.empty() || pid <= 0)
        return Connection();
    const std::string dir = rolePath.substr(0, rolePath.rfind('/'));
    const std::string prefix = "vx-" + std::string(role) + "." + std::to_string(pid) + "-";
    std::vector<std::string> candidates;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // For role "abc" and process 412 the prefix "vx-abc.412-" has 11 characters.
            // "vx-abc.412-7.sock" has 17, more than 11 + 5, which leaves "7" as the serial; a name
            // without a serial is too short.
            if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
                name.compare(name.size() - 5, 5, ".sock") != 0)
                continue;
            const std::string serial = name.substr(prefix.size(), name.size() - prefix.size() - 5);
            if (serial.find_first_not_of("0123456789") != std::string::npos)
                continue;
            candidates.push_back(dir + "/" + name);
        }
        ::closedir(d);
    }
    // Connecting starts after the folder is closed, because ConnectSocket may remove a stale
    // socket from that same folder.
    for (const std::string& path : candidates) {
        Connection conn = ConnectSocket(path, role);
        pid_t peer = 0;
        // The name alone proves nothing: the socket must be served by that process.
        if (conn.IsOpen() && PeerPid(conn.Handle(), peer) && peer == pid)
            return conn;
    }
    return Connection();
}

// Tries at least once, even with a time-out of 0, and gives up early when the process ends. The
// deadline is checked between attempts, so the last sleep or connect may run past it.
bool WaitForInstanceOf(std::string_view role, pid_t pid, int timeoutMs, int pollMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!IsProcessAlive(pid))
            return false;
        if (ConnectInstanceOf(role, pid).IsOpen())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs > 0 ? pollMs : 1));
    }
}

bool SendAddinBlockToEditorPid(pid_t pid, int blockFd, std::uint64_t byteLength, int timeoutMs)
{
    if (blockFd < 0)
        return false;
    // Connects before duplicating, so nothing has been duplicated when that process has no server.
    Connection conn = ConnectInstanceOf(kEditorRole, pid);
    if (!conn.IsOpen())
        return false;
    const int copy = ::dup(blockFd);
    if (copy < 0)
        return false;
    FdList fds;
    fds.Add(copy);
    auto reply = conn.Call(kReqAddinTransfer, AddinTransferPayload(byteLength), timeoutMs, &fds);
    return reply && reply->status == kStatusOk;
}

} // namespace vx::ipc
