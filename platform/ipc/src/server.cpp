/*
 * Serves requests on Unix sockets and finds the servers of other programs. Each server listens on
 * a socket of its own and, if no one else has it, on the role's shared socket. One thread accepts;
 * every connection then gets a thread that reads a request, runs the handler and replies, so the
 * handler may run on several threads at once. Impl::mutex guards the client list, while atomics on
 * each client settle who may be let go. Stop ends the acceptor first and the client threads after
 * it, and may be followed by a new Start.
 */
#include "vx/ipc/server.h"

#include "ipc_internal.h"
#include "vx/ipc/lock.h"
#include "vx/ipc/runtime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vx::ipc {
namespace {

// Numbers temporary and final socket names alike, so the numbers in instance names have gaps: the
// first Start takes 1 for its own name and 2 for the temporary one.
std::atomic<unsigned> g_serial{0};
std::atomic<std::uint64_t> g_sessionIds{0};
// The own sockets of this process's servers.
std::mutex g_ownMutex;
// Lets OtherInstances leave out this process. Guarded by g_ownMutex.
std::set<std::string> g_ownSockets;

struct Listener {
    int fd = -1;
    std::string path;
    // Identify the file made by Listen, so that Unpublish does not remove one that has since taken
    // its place.
    dev_t dev = 0;
    ino_t ino = 0;
};

// Binds under a private temporary name and renames it into place only once it listens, so
// that a socket at the final path always accepts (a refused one is stale for certain).
bool Listen(const std::string& path, Listener& out)
{
    const std::string temp = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++g_serial);
    sockaddr_un addr{};
    // The path needs room for its closing NUL, so a length equal to the size of sun_path is
    // already too long.
    if (temp.size() >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, temp.c_str(), temp.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::unlink(temp.c_str());
    struct stat st {};
    // The rename keeps the inode, so lstat on the final path yields the identity of the socket
    // just bound. It also replaces a stale file at that path in one step.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 || ::chmod(temp.c_str(), 0600) != 0 ||
        ::listen(fd, 16) != 0 || ::rename(temp.c_str(), path.c_str()) != 0 || ::lstat(path.c_str(), &st) != 0) {
        ::unlink(temp.c_str());
        ::close(fd);
        return false;
    }
    out.fd = fd;
    out.path = path;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    return true;
}

// Removes the socket's file when it is still the one this program made.
void Unpublish(Listener& l)
{
    if (l.fd < 0)
        return;
    struct stat st {};
    if (::lstat(l.path.c_str(), &st) == 0 && st.st_dev == l.dev && st.st_ino == l.ino)
        ::unlink(l.path.c_str());
    ::close(l.fd);
    l.fd = -1;
}

} // namespace

struct RequestServer::Impl {
    // Lives in a std::list because its thread holds a pointer to it; neither new entries nor the
    // splice in Stop move it.
    struct Client {
        int fd = -1; // kept to wake the thread (shutdown); the thread reads a duplicate
        pid_t peer = 0;
        std::thread thread;
        // Set as the thread's last act, so joining a client that is done hardly waits.
        std::atomic<bool> done{false};
        // Waiting for a frame (and since when), serving one, or let go for a newcomer.
        std::atomic<int> state{kWaiting};
        std::atomic<std::int64_t> waitingSince{Now()};
    };
    static constexpr int kWaiting = 0, kServing = 1, kEvicted = 2;

    static std::int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::string role;
    Handler handler;
    CloseHandler onClose;
    Listener own;
    Listener shared;
    int wake = -1;
    std::thread acceptor;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::atomic<int> frameTimeout{5000};
    std::atomic<int> maxConnections{32};
    std::atomic<int> maxPerPeer{8};
    std::mutex mutex;
    std::list<Client> clients;

    void ReapFinished()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = clients.begin(); it != clients.end();) {
            if (it->done) {
                // Joining under the mutex cannot deadlock, because Serve does not take it.
                it->thread.join();
                ::close(it->fd);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Serve(Client* client, int fd)
    {
        Connection conn(fd);
        Session session;
        session.id = ++g_sessionIds;
        // A connection that sends nothing holds a place others need: its first frame must
        // begin within the frame time-out too. Between frames a session may wait.
        pollfd first{fd, POLLIN, 0};
        int ready;
        do
            ready = ::poll(&first, 1, frameTimeout);
        while (ready < 0 && errno == EINTR);
        for (bool go = ready > 0; go;) {
            // A frame has begun: from now on this session is served, never let go for another.
            int waiting = kWaiting;
            // Serving and eviction both start from kWaiting and only one exchange can succeed. If
            // the evictor was first, the poll was woken by its shutdown and the loop ends here.
            if (!client->state.compare_exchange_strong(waiting, kServing))
                break;
            Request request;
            if (!conn.ReceiveRequest(request, frameTimeout, nullptr))
                break;
            Reply reply = handler(session, request);
            if (stopping || !conn.SendReply(reply))
                break;
            // The time is renewed before the state: in the other order, the evictor could see a
            // waiting client with its old time and take it for the longest idle.
            client->waitingSince = Now();
            client->state = kWaiting;
            pollfd next{fd, POLLIN, 0};
            while ((ready = ::poll(&next, 1, -1)) < 0 && errno == EINTR) {
            }
            go = ready > 0;
        }
        // The client sees the end now; the kept descriptor is closed when the thread is joined.
        ::shutdown(client->fd, SHUT_RDWR);
        conn.Close();
        if (onClose)
            onClose(session);
        client->done = true;
    }

    // Under the mutex.
    bool EvictLongestWaiting()
    {
        for (;;) {
            Client* oldest = nullptr;
            for (Client& c : clients)
                if (!c.done && c.state == kWaiting && (!oldest || c.waitingSince < oldest->waitingSince))
                    oldest = &c;
            if (!oldest)
                return false;
            int waiting = kWaiting;
            if (oldest->state.compare_exchange_strong(waiting, kEvicted)) {
                ::shutdown(oldest->fd, SHUT_RDWR);
                return true;
            }
        }
    }

    void Accept(int listenFd)
    {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ucred cred{};
        socklen_t len = sizeof(cred);
        // Connections from other users are dropped. The pid obtained here also feeds the count per
        // program below.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred) ||
            !IsTrustedPeer(cred.uid, ::geteuid())) {
            ::close(fd);
            return;
        }
        // Takes the mutex itself, so it must come before the lock on the next line.
        ReapFinished();
        std::lock_guard<std::mutex> lock(mutex);
        // One program cannot take every place: the others keep theirs.
        int fromPeer = 0, held = 0;
        for (const Client& c : clients) {
            // An evicted client gives up its place at once, although its thread may still be
            // ending.
            const bool holds = !c.done && c.state != kEvicted;
            fromPeer += holds && c.peer == cred.pid ? 1 : 0;
            held += holds ? 1 : 0;
        }
        // Every place taken: the connection that has waited longest for a frame makes room, so
        // idle clients never lock a new one out. One being served keeps its place.
        if (held >= maxConnections && fromPeer < maxPerPeer && EvictLongestWaiting())
            --held;
        // Serve reads from the duplicate and closes it, while the client entry keeps the original.
        // Its number thus cannot be reused before the join, and shutdown hits the right socket.
        const int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (held >= maxConnections || fromPeer >= maxPerPeer || dup < 0) {
            if (dup >= 0)
                ::close(dup);
            ::close(fd);
            return;
        }
        Client& client = clients.emplace_back();
        client.fd = fd;
        client.peer = cred.pid;
        // The mutex is still held, so ReapFinished cannot meet the entry before its thread is
        // stored.
        client.thread = std::thread([this, c = &client, dup] { Serve(c, dup); });
    }

    void Run()
    {
        while (!stopping) {
            pollfd fds[3] = {{wake, POLLIN, 0}, {own.fd, POLLIN, 0}, {shared.fd, POLLIN, 0}};
            // Without the role there is no third socket, and only the first two entries are passed
            // to poll.
            const int n = ::poll(fds, shared.fd >= 0 ? 3 : 2, -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Written to by Stop. The count is not read back, so the descriptor stays readable and
            // the wake-up cannot be lost.
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN)
                Accept(own.fd);
            if (shared.fd >= 0 && (fds[2].revents & POLLIN))
                Accept(shared.fd);
        }
    }
};

RequestServer::RequestServer() : impl_(std::make_unique<Impl>()) {}

RequestServer::~RequestServer()
{
    Stop();
}

// Fails without a valid role, a handler or a socket of its own. Not getting the role is no
// failure: the server then runs on its own socket and HoldsRole returns false.
bool RequestServer::Start(const std::string& role, Handler handler, CloseHandler onClose)
{
    Stop();
    const std::string rolePath = RoleSocketPath(role);
    if (rolePath.empty() || !handler)
        return false;
    Impl& d = *impl_;
    d.role = role;
    d.handler = std::move(handler);
    d.onClose = std::move(onClose);
    d.stopping = false;
    // The 5 is the length of ".sock": "vx-abc.sock" becomes "vx-abc.412-1.sock" for process 412.
    const std::string ownPath = rolePath.substr(0, rolePath.size() - 5) + "." + std::to_string(::getpid()) + "-" +
                                std::to_string(++g_serial) + ".sock";
    if (!Listen(ownPath, d.own))
        return false;
    {
        // The role goes to the first program; the lock keeps two starting programs from both
        // taking it and a finder from removing a socket that is being put in place.
        NamedLock lock;
        if (lock.Open(RoleLockName(role)) && lock.Lock()) {
            // No role is passed, since with one ConnectSocket would clean up under the role's
            // lock, which is held here. A stale file needs no removal, as the rename in Listen
            // replaces it.
            if (!ConnectSocket(rolePath, {}).IsOpen())
                Listen(rolePath, d.shared);
        }
    }
    d.wake = ::eventfd(0, EFD_CLOEXEC);
    if (d.wake < 0) {
        Stop();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_ownMutex);
        g_ownSockets.insert(d.own.path);
    }
    d.running = true;
    d.acceptor = std::thread([&d] { d.Run(); });
    return true;
}

// Can be called repeatedly or before any Start. It joins the client threads and so waits for
// running handlers; a handler must not call it, because its thread would wait for itself.
void RequestServer::Stop()
{
    Impl& d = *impl_;
    d.stopping = true;
    if (d.wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(d.wake, &one, sizeof(one));
    }
    // Once the acceptor has ended no client can be added, so the list taken below is complete.
    if (d.acceptor.joinable())
        d.acceptor.join();
    if (d.own.fd >= 0) {
        std::lock_guard<std::mutex> lock(g_ownMutex);
        g_ownSockets.erase(d.own.path);
    }
    {
        NamedLock lock;
        // Held across the check and the removal in Unpublish, so that a starting program does not
        // put its socket in place between the two. If the lock cannot be had, the removal goes
        // ahead.
        const bool locked = !d.role.empty() && lock.Open(RoleLockName(d.role)) && lock.Lock();
        (void)locked;
        Unpublish(d.shared);
        Unpublish(d.own);
    }
    std::list<Impl::Client> clients;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        for (auto& c : d.clients)
            ::shutdown(c.fd, SHUT_RDWR);
        clients.splice(clients.end(), d.clients);
    }
    // The threads are joined without the mutex, on a list that belongs to this call alone.
    for (auto& c : clients) {
        c.thread.join();
        ::close(c.fd);
    }
    if (d.wake >= 0)
        ::close(d.wake);
    d.wake = -1;
    d.running = false;
}

bool RequestServer::IsRunning() const
{
    return impl_->running;
}

// Stays true after Stop until the next Start.
bool RequestServer::Stopping() const
{
    return impl_->stopping;
}

bool RequestServer::HoldsRole() const
{
    return impl_->shared.fd >= 0;
}

const std::string& RequestServer::Role() const
{
    return impl_->role;
}

// Still names the last socket after Stop, since Unpublish does not clear the path.
const std::string& RequestServer::InstancePath() const
{
    return impl_->own.path;
}

// Read anew at each wait, so a wait in progress keeps the old value. A negative number would let a
// silent new connection wait without end.
void RequestServer::SetFrameTimeout(int ms)
{
    impl_->frameTimeout = ms;
}

// Looked up at each accept; lowering it closes no connection by itself.
void RequestServer::SetMaxConnections(int n)
{
    impl_->maxConnections = n;
}

void RequestServer::SetMaxConnectionsPerPeer(int n)
{
    impl_->maxPerPeer = n;
}

// Lists the instance sockets that accept a connection now. Passing the role to ConnectSocket also
// removes files left behind by programs that have ended.
std::vector<std::string> RunningInstances(std::string_view role, const std::string& except)
{
    std::vector<std::string> out;
    const std::string rolePath = RoleSocketPath(role);
    if (rolePath.empty())
        return out;
    const std::string dir = rolePath.substr(0, rolePath.rfind('/'));
    const std::string prefix = "vx-" + std::string(role) + ".";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return out;
    std::vector<std::string> candidates;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // The dot in the prefix keeps out roles that merely begin alike, as names cannot contain
        // one. The role's shared socket is too short: "vx-abc.sock" has 11 characters and
        // "vx-abc." plus 5 makes 12.
        if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 5, 5, ".sock") != 0)
            continue;
        // "<pid>-<n>" between the role and ".sock": digits and one '-'.
        const std::string id = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        if (id.find_first_not_of("0123456789-") != std::string::npos || id.find('-') == std::string::npos)
            continue;
        candidates.push_back(dir + "/" + name);
    }
    ::closedir(d);
    for (const auto& path : candidates) {
        if (path == except)
            continue;
        if (ConnectSocket(path, role).IsOpen())
            out.push_back(path);
    }
    return out;
}

std::vector<std::string> OtherInstances(std::string_view role)
{
    std::set<std::string> own;
    {
        std::lock_guard<std::mutex> lock(g_ownMutex);
        own = g_ownSockets;
    }
    std::vector<std::string> out;
    for (auto& path : RunningInstances(role))
        if (!own.count(path))
            out.push_back(std::move(path));
    return out;
}

// Hands the task to another thread through post and blocks until it has finished, which is what
// true means. It must not be called on the thread that runs posted tasks, as that thread would
// wait for itself.
bool RunPosted(const Poster& post, const RequestServer& server, std::function<void()> task)
{
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool cancelled = false;
    };
    if (!post)
        return false;
    // Shared with the posted function, which may still be queued when this call has returned.
    auto state = std::make_shared<State>();
    // Posted before the mutex is taken, so a poster that runs the function at once does not
    // deadlock.
    post([state, task = std::move(task)] {
        {
            std::lock_guard<std::mutex> lock(state->m);
            if (state->cancelled)
                return;
        }
        task();
        std::lock_guard<std::mutex> lock(state->m);
        state->done = true;
        state->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(state->m);
    while (!state->done) {
        // Stop waits for this thread: the UI thread that calls it would never run the task.
        if (server.Stopping()) {
            // A task still queued finds this flag and returns without running.
            state->cancelled = true;
            return false;
        }
        // Stop does not signal this condition, so the wait is cut into steps of 50 ms to notice
        // it.
        state->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace vx::ipc
