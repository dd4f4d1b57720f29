// Linked style sheets of pasted HTML, fetched from an HTTP server on loopback that the test runs.
#include "vx/testing/testapp.h"
#include "vx/view/htmlelement.h"
#include "vx/view/htmlimport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers GET requests on 127.0.0.1 from a table of paths; any other path is a 404 page.
class SheetServer {
public:
    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
    // back for Base(). The socket listens before the thread starts, so a client can connect as
    // soon as the constructor returns.
    explicit SheetServer(std::map<std::string, std::string> pages) : m_pages(std::move(pages))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    return;
                Serve(c);
            }
        });
    }
    // On Linux, shutdown makes an accept4 that is blocked in the server thread fail, which ends
    // its loop. The join has to follow, because destroying a joinable std::thread calls
    // std::terminate.
    ~SheetServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    int Requests() const { return m_requests; }

private:
    // Reads up to the blank line that ends the request headers, since recv may deliver them in
    // pieces, then answers and closes c. A peer that stops early ends the loop too, and its
    // partial request is still counted and looked up.
    void Serve(int c)
    {
        std::string req;
        char buf[1024];
        while (req.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            req.append(buf, size_t(n));
        }
        // Counted before the answer goes out, so a client that has its page is already included
        // when the test reads Requests().
        ++m_requests;
        // The path lies between the first two spaces: GET /css/red.css HTTP/1.1 gives
        // /css/red.css, so the keys of the table need their leading slash. Without a space the
        // path is empty.
        const size_t a = req.find(' '), b = req.find(' ', a + 1);
        const std::string path = a == std::string::npos ? "" : req.substr(a + 1, b - a - 1);
        auto it = m_pages.find(path);
        const std::string body = it == m_pages.end() ? "<html><body>Not found</body></html>" : it->second;
        const std::string head = std::string(it == m_pages.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        const std::string all = head + body;
        ::send(c, all.data(), all.size(), MSG_NOSIGNAL);
        ::close(c);
    }
    std::map<std::string, std::string> m_pages;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    // Atomic because the server thread increments it while the test thread reads it.
    std::atomic<int> m_requests{0};
};

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The colour of the first text of the body, with its sheet.
COLORREF FirstTextColour(CHtmlImport& imp)
{
    // GetBodyElements fills Elements(), so it runs first. 0xFFFFFFFF stands for a missing body or
    // text; a plain RGB colour has a zero top byte, so it can't be mistaken for one.
    imp.GetBodyElements();
    if (imp.Elements().empty())
        return 0xFFFFFFFF;
    CHtmlElement* root = imp.Elements()[0].get();
    NormalizeTree(root);
    if (root->m_children.empty())
        return 0xFFFFFFFF;
    return root->m_children[0]->m_state.color;
}

TEST(HtmlFetch, LinkedStyleSheetsComeFromTheServerAndA404GivesNoRules)
{
    vx::EnsureTestApplication();
    SetHtmlFetcher({});
    SheetServer server(std::map<std::string, std::string>{{"/css/red.css", "P {color:red}"}});
    // The SourceURL line gives the import its base: ../css/red.css against docs/page.html becomes
    // /css/red.css, and missing.css becomes /docs/missing.css, which the server lacks.
    auto page = [&](const std::string& href) {
        return "Version:0.9\r\nSourceURL:" + server.Base() + "docs/page.html\r\n<html><head>"
               "<link rel=stylesheet type=text/css href=\"" + href + "\"></head><body><P>text</P></body></html>";
    };
    {
        CHtmlImport imp(W(page("../css/red.css")));
        EXPECT_EQ(FirstTextColour(imp), 0x0000FFu);
        ASSERT_NE(imp.Sheet(), nullptr);
        EXPECT_NE(FindSelector(*imp.Sheet(), u"P"), nullptr);
    }
    {
        CHtmlImport imp(W(page("missing.css")));
        EXPECT_EQ(FirstTextColour(imp), 0u);
        ASSERT_NE(imp.Sheet(), nullptr);
        // The error page is read as a sheet and holds no rule; the built-in headings stay.
        EXPECT_EQ(FindSelector(*imp.Sheet(), u"P"), nullptr);
        EXPECT_NE(FindSelector(*imp.Sheet(), u"H1"), nullptr);
    }
    EXPECT_EQ(server.Requests(), 2);
}

// A page of many linked sheets, on a server that answers and on a host that never does: a paste
// fetches at most eight sheets and waits about ten seconds in all, however many links it
// holds, quoted or not.
TEST(HtmlFetch, APasteFetchesFewSheetsWithinOneTimeBudget)
{
    vx::EnsureTestApplication();
    SetHtmlFetcher({});
    // Accepts connections and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The kernel completes connections into the backlog without an accept, so the client connects
    // and then waits for an answer.
    ASSERT_EQ(::listen(silent, 64), 0);
    socklen_t len = sizeof a;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string silentBase = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
    std::map<std::string, std::string> pages;
    // The sheets all hold the same rule, so the text turns red whichever of the twenty are
    // fetched.
    for (int i = 0; i < 20; ++i)
        pages["/s" + std::to_string(i) + ".css"] = "P {color:red}";
    SheetServer server(pages);
    // Even numbers give an unquoted href and odd ones a quoted href, so both forms count towards
    // the same limit.
    auto page = [](const std::string& base) {
        std::string links;
        for (int i = 0; i < 20; ++i)
            links += i % 2 ? "<link rel=\"stylesheet\" type=\"text/css\" href=\"s" + std::to_string(i) + ".css\">"
                           : "<link rel=stylesheet type=text/css href=s" + std::to_string(i) + ".css>";
        return "Version:0.9\r\nSourceURL:" + base + "page.html\r\n<html><head>" + links +
               "</head><body><P>text</P></body></html>";
    };
    {
        CHtmlImport imp(W(page(server.Base())));
        EXPECT_EQ(FirstTextColour(imp), 0x0000FFu);
    }
    EXPECT_EQ(server.Requests(), 8);
    const auto start = std::chrono::steady_clock::now();
    {
        CHtmlImport imp(W(page(silentBase)));
        EXPECT_EQ(FirstTextColour(imp), 0u);
    }
    // The bound of 15 leaves five seconds of slack over the budget, and steady_clock does not jump
    // when the system time is set.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 15.0) << "pasting with a silent host";
    ::close(silent);
}

} // namespace
