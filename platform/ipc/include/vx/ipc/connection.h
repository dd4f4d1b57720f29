// One connection on a role socket: frames out and in, with the peer's user checked and
// descriptors passed beside the frames.
#pragma once
#include "vx/ipc/wire.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <string_view>

namespace vx::ipc {

class Connection {
public:
    Connection() = default;
    // Takes a connected stream socket.
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The running program of the role (its first socket). A socket whose connect is refused
    // was left by a program that is gone: it is removed. Empty connection when none runs or
    // the peer is another user.
    static Connection ConnectRole(std::string_view role);
    // A socket by path, with the same peer check; nothing is removed.
    static Connection ConnectPath(const std::string& path);

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    void Close();

    // Sends a request and waits for its result (timeoutMs < 0: no limit). A transport
    // failure, malformed or late result closes the connection and gives nullopt. While it
    // waits, the wait pump (SetWaitPump) runs; a call on a connection whose own call is still
    // waiting (one made from the pump) is refused with nullopt and leaves the connection open.
    std::optional<Reply> Call(std::uint32_t code, const std::vector<std::uint8_t>& payload, int timeoutMs = -1,
                              const FdList* fds = nullptr);

    // The frame primitives (the server uses them too); any failure closes the connection.
    // ReceiveRequest waits as long as it takes for a frame to begin, then the whole frame must
    // be there within timeoutMs; eof tells a clean end (no byte of a new frame) from the rest.
    // ReceiveReply waits timeoutMs in all (< 0: no limit). A malformed frame gives false.
    bool SendRequest(std::uint32_t code, const std::vector<std::uint8_t>& payload, const FdList* fds = nullptr);
    bool SendReply(const Reply& reply);
    bool ReceiveRequest(Request& out, int timeoutMs, bool* eof = nullptr);
    bool ReceiveReply(Reply& out, int timeoutMs);

    // Raw bytes, for tests that send what no well-behaved peer would.
    bool SendRaw(const void* data, std::size_t size);

private:
    bool SendFrame(const char magic[4], std::uint32_t word, const std::vector<std::uint8_t>& payload,
                   const FdList* fds);
    bool ReceiveFrame(const char magic[4], std::uint32_t& word, std::vector<std::uint8_t>& payload, FdList& fds,
                      int idleTimeoutMs, int frameTimeoutMs, bool* eof);
    int fd_ = -1;
    bool waiting_ = false;
};

// What runs, every few milliseconds, while a call waits for its result or WaitForRole for a
// program: the caller's own event loop, so that the program asked can ask it back meanwhile
// (the owner of the clipboard, say) without both waiting for each other. Null: nothing.
void SetWaitPump(std::function<void()> pump);

// The uid of the connection's peer; false when it cannot be asked.
bool PeerUid(int fd, uid_t& uid);

// Whether a program of the role runs (its socket accepts); removes a stale socket.
bool IsRoleRunning(std::string_view role);
// Waits up to timeoutMs for the role to run (a program just started); polls every 20 ms.
bool WaitForRole(std::string_view role, int timeoutMs);

} // namespace vx::ipc
