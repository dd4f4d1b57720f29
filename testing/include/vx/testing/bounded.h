// The cost of reading a hostile input: run in a child process of its own, so that its peak
// memory is its own (the child's rusage) and a crash, an abort or a hang shows as such instead
// of taking the test program down. The child gives back one line of text (the refusal's
// message, or what it found).
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::test {

struct BoundedRun {
    bool exited = false;   // the child returned (no signal, not killed for its time)
    bool timedOut = false; // killed after the limit
    int signal = 0;        // the signal that ended it, when one did
    double seconds = 0;    // wall time
    long peakMb = 0;       // the child's peak resident memory
    std::string result;    // what the body returned

    // For a failed expectation: what happened.
    std::string Describe() const
    {
        return "exited=" + std::to_string(exited) + " timedOut=" + std::to_string(timedOut) +
               " signal=" + std::to_string(signal) + " seconds=" + std::to_string(seconds) +
               " peakMb=" + std::to_string(peakMb) + " result=\"" + result + "\"";
    }
};

// Runs body in a forked child, killed after limitSeconds. The child's memory may be capped with
// an address-space limit (memoryLimitMb > 0) so that a runaway allocation fails fast in the
// child instead of pressing the machine.
inline BoundedRun RunBounded(const std::function<std::string()>& body, int limitSeconds, long memoryLimitMb = 0)
{
    BoundedRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (memoryLimitMb > 0) {
            rlimit r{rlim_t(memoryLimitMb) << 20, rlim_t(memoryLimitMb) << 20};
            ::setrlimit(RLIMIT_AS, &r);
        }
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
        } catch (...) {
            out = "exception";
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(pipeFds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    const auto deadline = start + std::chrono::seconds(limitSeconds);
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            run.timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        const ssize_t n = ::read(pipeFds[0], buf, sizeof(buf));
        if (n <= 0)
            break;
        run.result.append(buf, std::size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMb = usage.ru_maxrss / 1024;
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    run.exited = !run.timedOut && WIFEXITED(status);
    return run;
}

} // namespace vx::test
