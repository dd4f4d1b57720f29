// Raw TCP transfer to a printer's port 9100, or the port its address names.
#include "vx/transfer/vxnetsend.h"

#include "vx/transfer/netinternal.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPort = 9100;
constexpr size_t kBlock = 1024;

Timings g_timings;

struct State {
    bool started = false;
    char address[260] = {};
    int socket = -1;
    bool connected = false;
};

State& S()
{
    static State s;
    return s;
}

void CloseSocket(State& s)
{
    if (s.socket >= 0)
        close(s.socket);
    s.socket = -1;
}

// The steps in which waits look at the peer's answers and at the caller's cancel.
constexpr int kSliceMs = 100;

int Slice(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, kSliceMs));
}

// Reads and drops what the printer sent back: unread bytes would make the close a reset, which
// throws away whatever of ours is still queued. False when the peer reset the connection.
bool DropAnswers(int fd, bool* ended = nullptr)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0) {
            if (ended)
                *ended = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Waits for the socket to take data, dropping answers meanwhile; false on a time-out, a broken
// connection, or when stop() says so (checked at every slice).
bool WaitWritable(int fd, const std::function<bool()>& stop = {})
{
    const auto until = Clock::now() + std::chrono::milliseconds(g_timings.writableWaitMs);
    bool ended = false; // the printer's end of data stays readable: it is not watched again
    for (;;) {
        pollfd p{fd, short(POLLOUT | (ended ? 0 : POLLIN)), 0};
        const int r = poll(&p, 1, Slice(until));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        if ((p.revents & POLLIN) && !DropAnswers(fd, &ended))
            return false;
        if (p.revents & POLLOUT)
            return true;
        if (Clock::now() >= until || (stop && stop()))
            return false;
    }
}

// Waits until the printer has acknowledged every byte handed to the socket: a send is done only
// then. False on a reset, when nothing moves for the writability wait, past `deadline`, or when
// stop() says so.
bool WaitDelivered(int fd, Clock::time_point deadline, const std::function<bool()>& stop = {})
{
    int lastPending = -1;
    bool ended = false;
    auto idleUntil = Clock::now() + std::chrono::milliseconds(g_timings.writableWaitMs);
    auto nextAsk = Clock::now() + std::chrono::milliseconds(kSliceMs);
    for (;;) {
        int pending = 0;
        if (ioctl(fd, SIOCOUTQ, &pending) != 0)
            return false;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return false;
        if (pending == 0)
            return true;
        const auto now = Clock::now();
        if (pending != lastPending) {
            lastPending = pending;
            idleUntil = now + std::chrono::milliseconds(g_timings.writableWaitMs);
        }
        if (now >= idleUntil || now >= deadline)
            return false;
        // The caller is asked at the slices' pace, not at every look at the queue.
        if (stop && now >= nextAsk) {
            nextAsk = now + std::chrono::milliseconds(kSliceMs);
            if (stop())
                return false;
        }
        pollfd p{fd, short(ended ? 0 : POLLIN), 0};
        const int r = poll(&p, 1, std::min(Slice(idleUntil), 10));
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        if (r > 0 && (p.revents & POLLIN) && !DropAnswers(fd, &ended))
            return false;
    }
}

// An orderly end: our bytes go out first, then the end of data, then the printer's own end is
// awaited (its answers dropped) so that the close resets nothing still on its way.
void FinishSocket(State& s)
{
    if (s.socket < 0)
        return;
    const int fd = s.socket;
    DropAnswers(fd);
    if (shutdown(fd, SHUT_WR) == 0) {
        const auto until = Clock::now() + std::chrono::milliseconds(g_timings.closeWaitMs);
        bool ended = false;
        while (!ended && Clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            const int r = poll(&p, 1, Slice(until));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 || (r > 0 && !DropAnswers(fd, &ended)) || (p.revents & (POLLERR | POLLNVAL)))
                break;
        }
    }
    CloseSocket(s);
}

// Sends a whole buffer, waiting before each send; reports what went out through sent and each
// step through each(). stop() is asked while the printer takes nothing.
bool SendBlock(int fd, const uint8_t* data, size_t size, size_t& sent, const std::function<void(size_t)>& each,
               const std::function<bool()>& stop = {})
{
    sent = 0;
    while (sent < size) {
        if (fd < 0 || !WaitWritable(fd, stop))
            return false;
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
        if (each)
            each(size_t(n));
    }
    return true;
}

// Connects with the writability wait as its limit, so a host that never answers cannot hold
// the caller for minutes.
int Connect(const char* target)
{
    // "a.b.c.d" or "a.b.c.d:port": a print server serves its printers on ports of their own.
    std::string address = target;
    int port = kPort;
    if (const size_t colon = address.find(':'); colon != std::string::npos) {
        const std::string digits = address.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return -2;
        port = std::stoi(digits);
        if (port < 1 || port > 65535)
            return -2;
        address.resize(colon);
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        return -2;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (g_timings.sendBufferBytes > 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &g_timings.sendBufferBytes, sizeof g_timings.sendBufferBytes);
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (r != 0 && errno == EINPROGRESS) {
        int err = 0;
        socklen_t len = sizeof err;
        if (WaitWritable(fd) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
            r = 0;
    }
    if (r != 0) {
        close(fd);
        return -2;
    }
    fcntl(fd, F_SETFL, flags);
    return fd;
}

} // namespace

void SetTimings(const Timings& t) { g_timings = t; }
const Timings& GetTimings() { return g_timings; }
int CurrentSocket() { return S().socket; }

} // namespace vx::net

using namespace vx::net;

extern "C" {

int WinsockStart(void)
{
    // The sockets need no start here; the flag keeps the calls' answers.
    S().started = true;
    return 1;
}

int WinsockClose(void)
{
    S().started = false;
    return 0;
}

int GetIPByNodeName(const char* hostName, char* address)
{
    if (!hostName || !address)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &found) != 0 || !found)
        return -1;
    char text[INET_ADDRSTRLEN] = {};
    const bool ok = inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    if (!ok)
        return -1;
    std::memcpy(address, text, std::strlen(text) + 1);
    return 0;
}

int Get_VersionInfo(double* version)
{
    if (version)
        *version = 1.5;
    return 0;
}

int VXFileInitNet(const char* address)
{
    State& s = S();
    std::memset(s.address, 0, sizeof s.address);
    if (address)
        std::strncpy(s.address, address, sizeof s.address - 1);
    return 1;
}

int LockPort(void)
{
    State& s = S();
    // A second lock closes the first connection instead of leaving its socket open.
    FinishSocket(s);
    s.connected = false;
    WinsockStart();
    const int fd = Connect(s.address);
    if (fd == -1)
        return 1;
    if (fd < 0)
        return 2;
    s.socket = fd;
    s.connected = true;
    return 0;
}

int UnlockPort(void)
{
    State& s = S();
    FinishSocket(s);
    WinsockClose();
    s.connected = false;
    return 0;
}

int SendFileLk(const char* path, VxSendProgress progress)
{
    State& s = S();
    if (!s.connected || !path)
        return 3;
    // A missing file fails; it is never created by reading it.
    FILE* f = std::fopen(vx::NativePath(vx::FromAnsi(path)).c_str(), "rb"); // the path is ANSI text
    struct stat st{};
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (f)
            std::fclose(f);
        CloseSocket(s);
        return 3;
    }
    const uint64_t size = uint64_t(st.st_size);
    const auto deadline = Clock::now() + std::chrono::milliseconds(g_timings.fileDeadlineMs);
    uint64_t sent = 0;
    bool cancelled = false;
    auto percent = [&] { return size ? int(std::min<uint64_t>(sent * 100 / size, 100)) : 100; };
    auto ask = [&] {
        if (!cancelled && progress && progress(percent()) == 0)
            cancelled = true;
        return cancelled;
    };
    auto report = [&](size_t n) {
        sent += n;
        ask();
    };
    if (size == 0) {
        // Nothing to send: the whole of nothing is done.
        std::fclose(f);
        report(0);
        return cancelled ? 1 : 0;
    }
    uint8_t block[kBlock];
    bool ok = false;
    while (!cancelled) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        size_t blockSent = 0;
        // A file that ends before its size was reached has shrunk under us: that is a failure.
        if (n == 0 || !SendBlock(s.socket, block, n, blockSent, report, ask))
            break;
        if (sent >= size) {
            ok = WaitDelivered(s.socket, deadline, ask);
            break;
        }
        if (Clock::now() > deadline)
            break;
    }
    std::fclose(f);
    if (cancelled) {
        // The rest is not sent: the printer sees the data end and drops the part it got.
        FinishSocket(s);
        return 1;
    }
    if (ok)
        return 0;
    CloseSocket(s);
    return 3;
}

int VXWriteFileNet(const void* buffer, int length, int* sent)
{
    State& s = S();
    if (sent)
        *sent = 0;
    if (!s.address[0] || length < 0 || (!buffer && length))
        return 0;
    const bool own = !s.connected;
    if (own && LockPort() != 0)
        return 0;
    size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(g_timings.writableWaitMs);
    const bool ok = SendBlock(s.socket, static_cast<const uint8_t*>(buffer), size_t(length), done, {}) &&
                    WaitDelivered(s.socket, deadline);
    if (!ok) {
        if (own) {
            CloseSocket(s);
            s.started = false;
            s.connected = false;
        }
        if (sent)
            *sent = int(done);
        return 0;
    }
    if (sent)
        *sent = int(done);
    if (own) {
        std::this_thread::sleep_for(std::chrono::milliseconds(g_timings.afterWriteSleepMs));
        UnlockPort();
    }
    return 1;
}

} // extern "C"
