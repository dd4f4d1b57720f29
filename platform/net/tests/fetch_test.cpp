#include "vx/net/fetch.h"
#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// One scripted answer of the loopback server.
struct Answer {
    std::string head;     // status line and headers, without the blank line
    std::string body;
    int delayMs = 0;      // before anything is sent
    int dribbleMs = 0;    // between body bytes
    bool silent = false;  // accept and never answer
};

// An HTTP server on 127.0.0.1 only, on a port of its own, answering by path.
class LoopbackServer {
public:
    explicit LoopbackServer(std::map<std::string, Answer> routes) : m_routes(std::move(routes))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 16);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
        for (auto& t : m_clients)
            t.join();
    }
    std::u16string Url(const std::string& path) const
    {
        const std::string s = "http://127.0.0.1:" + std::to_string(m_port) + path;
        return std::u16string(s.begin(), s.end());
    }
    int Port() const { return m_port; }
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Run()
    {
        while (!m_stop) {
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                return;
            m_clients.emplace_back([this, c] { Serve(c); });
        }
    }
    void Serve(int c)
    {
        std::string req;
        char buf[2048];
        while (req.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) {
                ::close(c);
                return;
            }
            req.append(buf, size_t(n));
        }
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(req);
        }
        const size_t sp1 = req.find(' ');
        const size_t sp2 = req.find(' ', sp1 + 1);
        const std::string path = req.substr(sp1 + 1, sp2 - sp1 - 1);
        auto it = m_routes.find(path);
        Answer a = it == m_routes.end() ? Answer{"HTTP/1.1 404 Not Found", "no such page"} : it->second;
        if (a.silent) {
            while (!m_stop && ::recv(c, buf, sizeof buf, 0) > 0) {
            }
            ::close(c);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
        std::string head = a.head + "\r\n";
        if (a.head.find("Content-Length") == std::string::npos && a.head.find("chunked") == std::string::npos)
            head += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
        if (a.dribbleMs) {
            for (char ch : a.body) {
                if (m_stop || ::send(c, &ch, 1, MSG_NOSIGNAL) <= 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(a.dribbleMs));
            }
        } else {
            ::send(c, a.body.data(), a.body.size(), MSG_NOSIGNAL);
        }
        ::shutdown(c, SHUT_WR);
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
        ::close(c);
    }

    std::map<std::string, Answer> m_routes;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_clients;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

std::string Text(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fetch needs an application object; its worker never touches the main loop.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "vx_net_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication* app = new QCoreApplication(argc, argv);
            (void)app;
        }
    }
};

TEST_F(HttpFetchTest, AnswersByStatusWithTheFixedHeaders)
{
    const std::string picture("GIF89a\x01\x00\x01\x00\x00\xff", 12);
    LoopbackServer server({
        {"/pic.gif", {"HTTP/1.1 200 OK\r\nContent-Type: image/gif", picture}},
        {"/moved", {"HTTP/1.1 302 Found\r\nLocation: /pic.gif", ""}},
        {"/twice", {"HTTP/1.1 302 Found\r\nLocation: /moved", ""}},
        {"/nowhere", {"HTTP/1.1 302 Found", ""}},
        {"/tofile", {"HTTP/1.1 301 Moved\r\nLocation: file:///etc/hostname", ""}},
        {"/secret", {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"", "go away"}},
        {"/sheet.css", {"HTTP/1.1 404 Not Found\r\nContent-Type: text/html", "<html>missing</html>"}},
    });
    struct Case {
        std::string path;
        int code;
        int status;
        std::string body;
    } cases[] = {
        {"/pic.gif", vx::net::kFetchOk, 200, picture},
        {"/moved", vx::net::kFetchOk, 200, picture},
        {"/twice", vx::net::kFetchFailed, 0, ""},
        {"/nowhere", vx::net::kFetchFailed, 0, ""},
        {"/tofile", vx::net::kFetchFailed, 0, ""},
        {"/secret", vx::net::kFetchNotWeb, 0, ""},
        {"/sheet.css", vx::net::kFetchOk, 404, "<html>missing</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const vx::net::FetchResult r = vx::net::Fetch(server.Url(c.path), vx::net::FetchLimits{});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(Text(r.body), c.body);
    }
    EXPECT_EQ(vx::net::Fetch(server.Url("/moved"), {}).url, server.Url("/pic.gif"));
    for (const std::string& req : server.Requests()) {
        EXPECT_NE(req.find("\r\nAccept: text/*\r\n"), std::string::npos) << req;
        EXPECT_NE(req.find("\r\nUser-Agent: ZRN\r\n"), std::string::npos) << req;
        EXPECT_EQ(req.find("Authorization"), std::string::npos) << req;
    }
}

TEST_F(HttpFetchTest, CredentialsInTheAddressAreNeverSent)
{
    LoopbackServer server({{"/secret", {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"", ""}}});
    const std::string url = "http://user:pass@127.0.0.1:" + std::to_string(server.Port()) + "/secret";
    EXPECT_EQ(vx::net::Fetch(W(url), {}).code, vx::net::kFetchNotWeb);
    for (const std::string& req : server.Requests())
        EXPECT_EQ(req.find("Authorization"), std::string::npos) << req;
}

TEST_F(HttpFetchTest, SlowSilentAndOversizedAnswersAreCutOff)
{
    const std::string big(4096, 'x');
    LoopbackServer server({
        {"/big", {"HTTP/1.1 200 OK", big}},
        {"/bigchunks", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", "1000\r\n" + big + "\r\n0\r\n\r\n"}},
        {"/slow", {"HTTP/1.1 200 OK", std::string(200, 'y'), 0, 20}},
        {"/silent", {"", "", 0, 0, true}},
        {"/late", {"HTTP/1.1 200 OK", "late", 1500}},
    });
    vx::net::FetchLimits small;
    small.maxBytes = 1000;
    EXPECT_EQ(vx::net::Fetch(server.Url("/big"), small).code, vx::net::kFetchFailed);
    EXPECT_EQ(vx::net::Fetch(server.Url("/bigchunks"), small).code, vx::net::kFetchFailed);
    small.maxBytes = 4096;
    EXPECT_EQ(vx::net::Fetch(server.Url("/big"), small).code, vx::net::kFetchOk);

    vx::net::FetchLimits quick;
    quick.connectTimeoutMs = 300;
    quick.totalTimeoutMs = 800;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(vx::net::Fetch(server.Url("/slow"), quick).code, vx::net::kFetchFailed);
    EXPECT_NE(vx::net::Fetch(server.Url("/silent"), quick).code, vx::net::kFetchOk);
    EXPECT_NE(vx::net::Fetch(server.Url("/late"), quick).code, vx::net::kFetchOk);
    // Each gave up at its limit, long before the server would have finished.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
}

TEST_F(HttpFetchTest, AnswersCutShortAreFailuresWithoutABody)
{
    // Each server closes the connection before the body it announced is complete. (A chunked
    // answer cut inside a chunk is not always told from a whole one by the network layer, so
    // only announced lengths are checked here.)
    LoopbackServer server({
        {"/cut", {"HTTP/1.1 200 OK\r\nContent-Length: 100", "only ten b"}},
        {"/cutempty", {"HTTP/1.1 200 OK\r\nContent-Length: 100", ""}},
        {"/cut404", {"HTTP/1.1 404 Not Found\r\nContent-Length: 100", "<html>"}},
        {"/whole", {"HTTP/1.1 200 OK\r\nContent-Length: 10", "all ten b."}},
    });
    struct Case {
        std::string path;
        int code;
        std::string body;
    } cases[] = {
        {"/cut", vx::net::kFetchFailed, ""},
        {"/cutempty", vx::net::kFetchFailed, ""},
        {"/cut404", vx::net::kFetchFailed, ""},
        {"/whole", vx::net::kFetchOk, "all ten b."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const vx::net::FetchResult r = vx::net::Fetch(server.Url(c.path), {});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(Text(r.body), c.body);
    }
}

TEST_F(HttpFetchTest, NoServerAndOtherSchemes)
{
    int port = 0;
    {
        LoopbackServer gone({});
        port = gone.Port();
    }
    EXPECT_EQ(vx::net::Fetch(W("http://127.0.0.1:" + std::to_string(port) + "/x"), {}).code,
              vx::net::kFetchNoConnection);
    EXPECT_EQ(vx::net::Fetch(u"ftp://127.0.0.1/x", {}).code, vx::net::kFetchNotWeb);
    EXPECT_EQ(vx::net::Fetch(u"javascript:alert(1)", {}).code, vx::net::kFetchNotWeb);
    EXPECT_EQ(vx::net::Fetch(u"not an address", {}).code, vx::net::kFetchNotWeb);
}

TEST_F(HttpFetchTest, CancelFromThePumpEndsTheWait)
{
    LoopbackServer server({{"/late", {"HTTP/1.1 200 OK", "late", 1500}}});
    int pumps = 0;
    const auto start = std::chrono::steady_clock::now();
    const vx::net::FetchResult r = vx::net::Fetch(server.Url("/late"), {}, [&] { return ++pumps < 5; });
    EXPECT_EQ(r.code, vx::net::kFetchFailed);
    EXPECT_GE(pumps, 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(HttpFetchTest, FileAddressesReadOnlyRegularFilesWithinTheCap)
{
    char folder[] = "/tmp/vxnetXXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string dir = folder;
    std::ofstream(dir + "/a b.css") << "P {color:red}";
    ::mkfifo((dir + "/pipe").c_str(), 0600);
    struct Case {
        std::string url;
        size_t cap;
        bool ok;
    } cases[] = {
        {"file://" + dir + "/a%20b.css", 100, true},
        {"file://localhost" + dir + "/a%20b.css", 100, true},
        {"file://" + dir + "/a%20b.css", 5, false},
        {"file://" + dir, 100, false},
        {"file://" + dir + "/pipe", 100, false},
        {"file://" + dir + "/missing", 100, false},
        {"file://otherhost" + dir + "/a%20b.css", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        vx::net::FetchLimits limits;
        limits.maxBytes = c.cap;
        const vx::net::FetchResult r = vx::net::Fetch(W(c.url), limits);
        EXPECT_EQ(r.code == vx::net::kFetchOk, c.ok);
        if (c.ok) {
            EXPECT_EQ(Text(r.body), "P {color:red}");
        }
    }
    EXPECT_EQ(vx::net::FileUrlToPath(W("file://" + dir + "/a%20b.css")), W(dir + "/a b.css"));
    EXPECT_EQ(vx::net::FileUrlToPath(u"http://x/y"), u"");
    std::filesystem::remove_all(dir);
}

} // namespace
