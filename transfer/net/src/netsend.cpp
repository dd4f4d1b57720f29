// Raw TCP transfer to a printer's port 9100.
#include "vx/transfer/vxnetsend.h"

#include "vx/transfer/netinternal.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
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

// Waits for the socket to take data; false on a time-out or a broken connection.
bool WaitWritable(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    int r;
    do
        r = poll(&p, 1, g_timings.writableWaitMs);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLNVAL));
}

// Sends one block, waiting before each send; reports what went out through sent.
bool SendBlock(int fd, const uint8_t* data, size_t size, size_t& sent, const std::function<void(size_t)>& each)
{
    sent = 0;
    while (sent < size) {
        if (fd < 0 || !WaitWritable(fd))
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
int Connect(const char* address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kPort);
    if (inet_pton(AF_INET, address, &sa.sin_addr) != 1)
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
    CloseSocket(s);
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
    CloseSocket(s);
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
    auto report = [&](size_t n) {
        sent += n;
        const int percent = size ? int(std::min<uint64_t>(sent * 100 / size, 100)) : 100;
        if (progress && progress(percent) == 0)
            cancelled = true;
    };
    if (size == 0) {
        // Nothing to send: the whole of nothing is done.
        std::fclose(f);
        report(0);
        return cancelled ? 1 : 0;
    }
    uint8_t block[kBlock];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        size_t blockSent = 0;
        // A file that ends before its size was reached has shrunk under us: that is a failure.
        if (n == 0 || !SendBlock(s.socket, block, n, blockSent, report))
            break;
        if (sent >= size) {
            std::fclose(f);
            return cancelled ? 1 : 0;
        }
        if (Clock::now() > deadline)
            break;
    }
    std::fclose(f);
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
    const bool ok = SendBlock(s.socket, static_cast<const uint8_t*>(buffer), size_t(length), done, {});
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
