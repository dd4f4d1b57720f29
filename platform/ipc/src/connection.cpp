/*
 * Carries framed requests and replies over Unix stream sockets, together with passed descriptors.
 * A call connects by path or role, checks that the peer runs as the same user, writes a frame and
 * waits for the answer, while the receiving side uses the same frame reader for requests. Failed
 * frame transfers close the connection, because a stream that stopped inside a frame cannot be
 * brought back into step. One process-wide pump, when set, runs while a call or a role wait is
 * pending. It may re-enter this code, so a connection marks itself as waiting.
 */
#include "vx/ipc/connection.h"

#include "ipc_internal.h"

#include "vx/ipc/lock.h"
#include "vx/ipc/runtime.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vx::ipc {
namespace {

constexpr char kRequestMagic[4] = {'V', 'X', 'R', 'Q'};
constexpr char kReplyMagic[4] = {'V', 'X', 'R', 'S'};

using Clock = std::chrono::steady_clock;

// How often a waiting call or role wait runs the pump.
constexpr int kPumpSliceMs = 10;

// One pump serves the whole process; keeping it in a function-local static means it exists by the
// time of its first use.
std::function<void()>& WaitPump()
{
    static std::function<void()> pump;
    return pump;
}

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Milliseconds left until the deadline; -1 for none, 0 when passed.
int Remaining(bool limited, Clock::time_point deadline)
{
    if (!limited)
        return -1;
    // The cast drops fractions, so less than a millisecond counts as 0. Poll with 0 still reports
    // data that is already there, so bytes that have arrived are read even after the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        // A hang-up or socket error also makes poll return a positive count; the read that follows
        // then finds out which it was.
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// Reads exactly size bytes, taking any descriptors that come along into fds. Stops at the
// end of the stream (got tells how far it came), on an error or when time runs out.
bool ReadFull(int fd, std::uint8_t* buf, std::size_t size, FdList& fds, bool limited, Clock::time_point deadline,
              std::size_t& got, bool& malformed)
{
    got = 0;
    while (got < size) {
        if (!WaitReadable(fd, Remaining(limited, deadline)))
            return false;
        iovec iov{buf + got, size - got};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        // The close-on-exec flag is set as the descriptors arrive, so a program started by another
        // thread at that moment does not inherit them.
        const ssize_t n = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        // Descriptors go into fds before any of the exits below, so that their owner closes them
        // when the frame is rejected.
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                // The header's share is taken off first: two descriptors add 8 bytes to
                // CMSG_LEN(0), and 8 / 4 gives 2. The values are copied with memcpy because the
                // control data need not be aligned for int.
                const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int passed = -1;
                    std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                    fds.Add(passed);
                }
            }
        }
        // fds is carried through all reads of a frame, so the limit holds for the frame as a whole
        // and not just for one recvmsg. A truncated control message means that some descriptors
        // were lost.
        if ((msg.msg_flags & MSG_CTRUNC) || fds.size() > kMaxPassedFds) {
            malformed = true;
            return false;
        }
        if (n == 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

// Sends all bytes, going on after partial writes. The descriptors travel with the first successful
// sendmsg alone; attaching them again to the remainder would give the peer duplicates. The caller
// must keep their number within kMaxPassedFds, which is the room in the control buffer.
bool WriteFull(int fd, const std::uint8_t* data, std::size_t size, const FdList* fds)
{
    std::size_t sent = 0;
    bool fdsSent = !fds || fds->size() == 0;
    while (sent < size) {
        iovec iov{const_cast<std::uint8_t*>(data + sent), size - sent};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
        if (!fdsSent) {
            const std::size_t count = fds->size();
            msg.msg_control = control;
            msg.msg_controllen = CMSG_SPACE(sizeof(int) * count);
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * count);
            for (std::size_t i = 0; i < count; ++i) {
                const int passed = (*fds)[i];
                std::memcpy(CMSG_DATA(c) + i * sizeof(int), &passed, sizeof(int));
            }
        }
        // MSG_NOSIGNAL turns a vanished peer into an ordinary error instead of a SIGPIPE that
        // could end the program.
        const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        fdsSent = true;
        sent += std::size_t(n);
    }
    return true;
}

} // namespace

Connection::~Connection()
{
    Close();
}

Connection::Connection(Connection&& other) noexcept : fd_(other.fd_), waiting_(other.waiting_)
{
    // The source gives up the descriptor, so its destructor does not close the one now held here.
    other.fd_ = -1;
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        waiting_ = other.waiting_;
        other.fd_ = -1;
    }
    return *this;
}

void Connection::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool PeerUid(int fd, uid_t& uid)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    uid = cred.uid;
    return true;
}

namespace {

// The connect's errno, 0 on success (fd then holds the socket).
int TryConnect(const std::string& path, int& fd)
{
    fd = -1;
    sockaddr_un addr{};
    // The >= keeps one byte of sun_path for the closing zero, which the copy below includes.
    if (path.empty() || path.size() >= sizeof(addr.sun_path))
        return ENAMETOOLONG;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return errno;
    int rc;
    do {
        rc = ::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since close may overwrite errno and the caller decides on ECONNREFUSED.
        const int err = errno;
        ::close(s);
        return err;
    }
    fd = s;
    return 0;
}

} // namespace

std::string RoleLockName(std::string_view role)
{
    return "role-" + std::string(role);
}

// An empty staleRole means that a dead socket file is left in place. With a role, the second
// attempt may reach a server that has just started, and that connection is then used. Removing the
// file does not change the outcome: err is still ECONNREFUSED and the result is empty.
Connection ConnectSocket(const std::string& path, std::string_view staleRole)
{
    int fd = -1;
    int err = TryConnect(path, fd);
    if (err == ECONNREFUSED && !staleRole.empty()) {
        // Nobody listens: the program that made it is gone. Look again under the role's lock
        // (a program may be putting a fresh socket there now) before removing it.
        NamedLock lock;
        if (lock.Open(RoleLockName(staleRole)) && lock.Lock()) {
            err = TryConnect(path, fd);
            if (err == ECONNREFUSED)
                ::unlink(path.c_str());
        }
    }
    if (err != 0 || fd < 0)
        return Connection();
    uid_t uid = 0;
    // The client checks the server too, so a socket served by another user is dropped before
    // anything is sent to it.
    if (!PeerUid(fd, uid) || !IsTrustedPeer(uid, ::geteuid())) {
        ::close(fd);
        return Connection();
    }
    return Connection(fd);
}

Connection Connection::ConnectPath(const std::string& path)
{
    return ConnectSocket(path, {});
}

Connection Connection::ConnectRole(std::string_view role)
{
    const std::string path = RoleSocketPath(role);
    if (path.empty())
        return Connection();
    return ConnectSocket(path, role);
}

bool Connection::SendRaw(const void* data, std::size_t size)
{
    return fd_ >= 0 && WriteFull(fd_, static_cast<const std::uint8_t*>(data), size, nullptr);
}

bool Connection::SendFrame(const char magic[4], std::uint32_t word, const std::vector<std::uint8_t>& payload,
                           const FdList* fds)
{
    // These limits are tested before a byte is written, so a refused frame leaves the connection
    // open and usable.
    if (fd_ < 0 || payload.size() > kMaxPayload || (fds && fds->size() > kMaxPassedFds))
        return false;
    // Header and payload go out as one buffer, with the descriptors attached to its start. A
    // payload of 3 bytes makes a frame of 19, with 3 in the length word at offset 12.
    std::vector<std::uint8_t> frame(kHeaderSize + payload.size());
    std::memcpy(frame.data(), magic, 4);
    PutU32(frame.data() + 4, word);
    PutU32(frame.data() + 8, 0);
    PutU32(frame.data() + 12, std::uint32_t(payload.size()));
    if (!payload.empty())
        std::memcpy(frame.data() + kHeaderSize, payload.data(), payload.size());
    if (!WriteFull(fd_, frame.data(), frame.size(), fds)) {
        Close();
        return false;
    }
    return true;
}

// Reads one frame in three steps: its first byte under the idle limit, then the other 15 header
// bytes and the payload under one shared frame deadline. A negative timeout means no limit. eof is
// set when the first byte never came and nothing was malformed, which covers an idle timeout or a
// read error as well as a closed stream.
bool Connection::ReceiveFrame(const char magic[4], std::uint32_t& word, std::vector<std::uint8_t>& payload,
                              FdList& fds, int idleTimeoutMs, int frameTimeoutMs, bool* eof)
{
    if (eof)
        *eof = false;
    if (fd_ < 0)
        return false;
    fds.Clear();
    payload.clear();
    std::uint8_t header[kHeaderSize];
    std::size_t got = 0;
    bool malformed = false;
    bool ok = false;
    // A request may be long in coming (an idle client); once its first byte is here the rest
    // must follow in time.
    const bool idleLimited = idleTimeoutMs >= 0;
    const auto idleDeadline = Clock::now() + std::chrono::milliseconds(idleLimited ? idleTimeoutMs : 0);
    if (ReadFull(fd_, header, 1, fds, idleLimited, idleDeadline, got, malformed)) {
        const bool limited = frameTimeoutMs >= 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? frameTimeoutMs : 0);
        // The order matters: magic, reserved word and length are checked before the payload is
        // resized, so a bad length cannot cause a huge allocation.
        if (ReadFull(fd_, header + 1, kHeaderSize - 1, fds, limited, deadline, got, malformed) &&
            std::memcmp(header, magic, 4) == 0 && GetU32(header + 8) == 0 && GetU32(header + 12) <= kMaxPayload) {
            word = GetU32(header + 4);
            payload.resize(GetU32(header + 12));
            ok = payload.empty() ||
                 ReadFull(fd_, payload.data(), payload.size(), fds, limited, deadline, got, malformed);
        }
    } else if (eof && got == 0 && !malformed) {
        *eof = true;
    }
    // Failure leaves nothing half-read behind: descriptors already received are closed, and so is
    // the connection, even after a mere timeout.
    if (!ok) {
        fds.Clear();
        payload.clear();
        Close();
    }
    return ok;
}

bool Connection::SendRequest(std::uint32_t code, const std::vector<std::uint8_t>& payload, const FdList* fds)
{
    return SendFrame(kRequestMagic, code, payload, fds);
}

bool Connection::SendReply(const Reply& reply)
{
    return SendFrame(kReplyMagic, std::uint32_t(reply.status), reply.payload, &reply.fds);
}

bool Connection::ReceiveRequest(Request& out, int timeoutMs, bool* eof)
{
    // The -1 lets a client stay idle without limit between requests; timeoutMs starts to count at
    // the first byte.
    return ReceiveFrame(kRequestMagic, out.code, out.payload, out.fds, -1, timeoutMs, eof);
}

bool Connection::ReceiveReply(Reply& out, int timeoutMs)
{
    std::uint32_t status = 0;
    // The timeout applies to the wait for the first byte and then afresh to the rest of the frame.
    if (!ReceiveFrame(kReplyMagic, status, out.payload, out.fds, timeoutMs, timeoutMs, nullptr))
        return false;
    out.status = std::int32_t(status);
    return true;
}

// An empty function switches the pump off, and calls then block in the plain receive.
void SetWaitPump(std::function<void()> pump) { WaitPump() = std::move(pump); }

std::optional<Reply> Connection::Call(std::uint32_t code, const std::vector<std::uint8_t>& payload, int timeoutMs,
                                      const FdList* fds)
{
    // The pump ran into a second call on this connection: its request would cross the first's reply.
    if (waiting_)
        return std::nullopt;
    if (!SendRequest(code, payload, fds))
        return std::nullopt;
    // Works on a copy, so the pump may replace or clear itself through SetWaitPump while it is
    // running.
    const std::function<void()> pump = WaitPump();
    if (pump) {
        const bool limited = timeoutMs >= 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
        waiting_ = true;
        // Waits in short slices and runs the pump after each empty one. IsOpen is asked again
        // every time because the pump may have closed this connection.
        while (IsOpen() && !WaitReadable(fd_, kPumpSliceMs)) {
            if (limited && Clock::now() >= deadline) {
                waiting_ = false;
                // A late reply would otherwise be taken as the answer to the next call.
                Close();
                return std::nullopt;
            }
            pump();
        }
        waiting_ = false;
        if (!IsOpen())
            return std::nullopt;
        // The receive gets what is left of the time: of 5000 ms with the reply starting after
        // 1200, about 3800.
        if (limited)
            timeoutMs = Remaining(true, deadline);
    }
    Reply reply;
    if (!ReceiveReply(reply, timeoutMs))
        return std::nullopt;
    return reply;
}

bool IsRoleRunning(std::string_view role)
{
    // Probes with a real connection that is dropped at once; as with any role connect, a stale
    // socket file may be removed on the way.
    return Connection::ConnectRole(role).IsOpen();
}

// Tries at least once, even with a timeout of 0. The deadline is looked at between attempts, so
// the pump and the 20 ms pause can carry the wait slightly past it.
bool WaitForRole(std::string_view role, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (IsRoleRunning(role))
            return true;
        if (Clock::now() >= deadline)
            return false;
        if (const std::function<void()> pump = WaitPump())
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace vx::ipc
