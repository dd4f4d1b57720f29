// The serving side of a role: the program's sockets, a thread that accepts connections and a
// thread per connection that reads requests and hands them to the handler.
#pragma once
#include "vx/ipc/connection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::ipc {

// One client's connection as the handler sees it: an id and a slot for what the handler
// keeps per client (an automation document).
struct Session {
    std::uint64_t id = 0;
    std::shared_ptr<void> state;
};

class RequestServer {
public:
    // Runs on the connection's thread; its Reply goes back to the client. It may block (to
    // wait for the UI thread); Stop wakes no handler, so a handler that waits must watch
    // the server's stopping itself (Stopping()).
    using Handler = std::function<Reply(Session& session, Request& request)>;
    // The client went away (or the server stopped); runs on the connection's thread.
    using CloseHandler = std::function<void(Session& session)>;

    RequestServer();
    ~RequestServer();
    RequestServer(const RequestServer&) = delete;
    RequestServer& operator=(const RequestServer&) = delete;

    // Binds this program's socket of the role and, when no other program holds it, the role's
    // own socket (a stale one is replaced). Sockets are 0600 in the runtime folder; peers of
    // other users are refused. False when the program's socket cannot be made.
    bool Start(const std::string& role, Handler handler, CloseHandler onClose = {});
    // Closes the sockets and every connection and waits for the threads; the sockets' files
    // are removed when they are still ours.
    void Stop();
    bool IsRunning() const;
    bool Stopping() const;
    bool HoldsRole() const;
    const std::string& Role() const;
    // This program's own socket of the role.
    const std::string& InstancePath() const;

    // A started frame must arrive within this time (ms), and a new connection's first frame
    // must begin within it (one that sends nothing is dropped); between frames a connection
    // may wait.
    void SetFrameTimeout(int ms);
    // At most this many connections at once, and this many from one process (8 by default);
    // a further one is closed at once.
    void SetMaxConnections(int n);
    void SetMaxConnectionsPerPeer(int n);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Puts a task on the program's UI thread (its event loop), to run later.
using Poster = std::function<void(std::function<void()>)>;
// For a handler that must act on the UI thread: posts the task and waits for it. False when
// the server stops first; the task then never runs, so it may refer to the handler's locals.
bool RunPosted(const Poster& post, const RequestServer& server, std::function<void()> task);

// Every running program of the role by its own socket's path, but the one at except (stale
// sockets are removed).
std::vector<std::string> RunningInstances(std::string_view role, const std::string& except = std::string());
// The same without the servers of this process: the role's other programs.
std::vector<std::string> OtherInstances(std::string_view role);

} // namespace vx::ipc
