/*
 * Runs a program to its end or to a deadline and gathers what it prints. The child gets /dev/null
 * as input and one pipe for both output streams. The parent reads that pipe until it is closed and
 * then waits for the exit status, with a single deadline over both steps. Once the deadline
 * passes, the child's whole process group is killed and reaped. If the pipe or the start fails,
 * the result goes back before started is set.
 */
#include "vx/officelinker/tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>

extern char** environ;

namespace vx::officelinker {

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, int timeoutMs)
{
    ToolResult result;
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child, where only the copies made
    // by dup2 as 1 and 2 stay open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that a tool that hangs goes with everything it started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask, so that signals blocked in the caller are not blocked in the tool too.
    posix_spawnattr_setsigmask(&attr, &none);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        // Cut down to whole milliseconds: with 0.9 ms left this is 0, which counts as timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            continue;
        const ssize_t got = ::read(pipeFds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Past the limit the bytes are still read but dropped, since a full pipe would block the
        // tool and keep it from ending.
        if (result.output.size() < kMaxToolOutput)
            result.output.append(buf, std::min<std::size_t>(std::size_t(got), kMaxToolOutput - result.output.size()));
    }
    ::close(pipeFds[0]);
    // A tool that closed its output may still be running: it has until the deadline to end.
    int status = 0;
    while (!result.timedOut) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return result;
        if (std::chrono::steady_clock::now() >= deadline)
            result.timedOut = true;
        else
            ::usleep(10000);
    }
    // setpgroup got 0, so the group's number is the child's pid and -pid reaches all of the group.
    // The wait after the kill leaves no zombie.
    if (result.timedOut) {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!result.timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace vx::officelinker
