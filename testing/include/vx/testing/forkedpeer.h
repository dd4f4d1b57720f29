// A peer in a process of its own, as another program of the user runs it: the child starts what
// the test talks to, writes what it receives to a pipe and runs until Stop().
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::test {

class ForkedPeer {
public:
    // Run in the child: `out` is the pipe to write down what arrives; `serve(ok)` says whether
    // the peer runs and, if it does, returns when the test stops it.
    using Body = std::function<void(int out, const std::function<void(bool ok)>& serve)>;

    ForkedPeer() = default;
    ForkedPeer(const ForkedPeer&) = delete;
    ForkedPeer& operator=(const ForkedPeer&) = delete;
    ~ForkedPeer() { Stop(); }

    // True once the child reports that it runs.
    bool Start(const Body& body)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(stop_) != 0 || ::pipe(got_) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            ::close(stop_[1]);
            body(got_[1], [this, &ready](bool ok) {
                const char c = ok ? 1 : 0;
                [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
                char x;
                [[maybe_unused]] ssize_t m = ::read(stop_[0], &x, 1);
            });
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop_[0]);
        ::close(got_[1]);
        char c = 0;
        const bool ok = ::read(ready[0], &c, 1) == 1 && c == 1;
        ::close(ready[0]);
        return ok;
    }

    // What arrived so far (a peer that answers after writing has it all in the pipe by then).
    std::vector<std::uint8_t> Received()
    {
        std::vector<std::uint8_t> out;
        pollfd p{got_[0], POLLIN, 0};
        std::uint8_t buf[256];
        while (::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::read(got_[0], buf, sizeof buf);
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

    void Stop()
    {
        if (pid_ <= 0)
            return;
        // A byte, not the end of the pipe: a later child holds a copy of its writing end.
        const char c = 0;
        [[maybe_unused]] ssize_t n = ::write(stop_[1], &c, 1);
        ::close(stop_[1]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(got_[0]);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int stop_[2] = {-1, -1};
    int got_[2] = {-1, -1};
};

} // namespace vx::test
