// Pictures and style sheets by address: the fetcher against an HTTP server on loopback that the
// test runs, file: addresses, the IMG tag's record, and pictures of pasted HTML becoming
// picture objects.
#include "vx/base/registry.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/bitmapobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/msgbox.h"
#include "vx/view/htmlimport.h"
#include "vx/view/printjob.h"
#include "vx/view/urlloader.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A canned reply. Serve adds the Content-Length and Connection headers itself, so a route gives
// just its status line and what is special to it, such as Location.
struct Answer {
    std::string head; // status line and extra headers, without the blank line
    std::string body;
    // Serve waits this long before it sends, which lets a test have something happen while a fetch
    // is still pending.
    int delayMs = 0;
};

// Answers by path on 127.0.0.1 only; any other path is a 404 page.
class LoopbackServer {
public:
    // The routes are stored before the accept thread starts and stay unchanged afterwards, so the
    // client threads look them up without taking the mutex.
    explicit LoopbackServer(std::map<std::string, Answer> routes) : m_routes(std::move(routes))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 16);
        // The address was bound with port 0, so the system picked a free port. getsockname writes
        // that port back into the structure, and parallel test runs do not collide.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // A connection gets its own thread, so a delayed answer does not hold up the next request.
        // Until the destructor has joined this thread, it alone touches m_clients.
        m_thread = std::thread([this] {
            for (;;) {
                const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                // This is how the loop ends: the destructor shuts the listening socket down and
                // the pending accept fails.
                if (c < 0)
                    return;
                m_clients.emplace_back([this, c] { Serve(c); });
            }
        });
    }
    ~LoopbackServer()
    {
        // The order matters. The flag cuts short any delay still being waited out, and shutting
        // down the socket wakes the blocked accept. A client thread still ends only when its peer
        // closes the connection.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        // Joined before the loop over m_clients, because the accept thread may still be appending
        // to that vector.
        m_thread.join();
        for (auto& t : m_clients)
            t.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::u16string Url(const std::string& path) const
    {
        // Widening byte by byte is right for ASCII, which is all these addresses hold.
        const std::string s = Base() + path;
        return std::u16string(s.begin(), s.end());
    }
    // Returns a copy made under the lock, as client threads may add to the list while the caller
    // looks at it.
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Serve(int c)
    {
        std::string req;
        char buf[2048];
        // The blank line may arrive split over two reads, so the search runs over all the text
        // gathered so far and not over the last piece.
        while (req.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            // A peer that closes or fails before its headers are complete gets no answer and
            // leaves no entry in m_requests.
            if (n <= 0) {
                ::close(c);
                return;
            }
            req.append(buf, size_t(n));
        }
        // The path lies between the first two spaces. For "GET /pic.png HTTP/1.1" they are at 3
        // and 12, so 8 characters from position 4 are taken.
        const size_t a = req.find(' '), b = req.find(' ', a + 1);
        const std::string path = req.substr(a + 1, b - a - 1);
        {
            // Recorded before the answer goes out. A client that has its answer can therefore rely
            // on its own request being counted, which the before-and-after comparisons in the
            // tests need.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(path);
        }
        auto it = m_routes.find(path);
        const Answer answer = it == m_routes.end() ? Answer{"HTTP/1.1 404 Not Found", "no such page"} : it->second;
        // Sleeps in steps of 10 ms so that the destructor does not have to sit out the whole
        // delay.
        for (int waited = 0; waited < answer.delayMs && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string all = answer.head + "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + answer.body;
        ::send(c, all.data(), all.size(), MSG_NOSIGNAL);
        ::shutdown(c, SHUT_WR);
        // Reads on until the peer closes. Closing a socket with unread input can reset the
        // connection and lose the end of the answer.
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
        ::close(c);
    }

    std::map<std::string, Answer> m_routes;
    int m_fd = -1;
    int m_port = 0;
    // Written by the destructor's thread and read by the client threads, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_clients;
    // Guards m_requests alone.
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// Encodes in memory, without a file. Tests compare the results of separate calls byte by byte, so
// equal sizes have to encode equally.
std::string Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Widens byte by byte, so it is meant for ASCII text such as the addresses and HTML used here.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Text(const std::vector<BYTE>& b) { return std::string(b.begin(), b.end()); }

TEST(UrlFetcher, RedirectsCredentialsAndTheCache)
{
    vx::EnsureTestApplication();
    const std::string picture = Png(5, 3);
    LoopbackServer server({
        {"/pic.png", {"HTTP/1.1 200 OK\r\nContent-Type: image/png", picture}},
        {"/moved", {"HTTP/1.1 302 Found\r\nLocation: /pic.png", "moved"}},
        {"/hop1", {"HTTP/1.1 302 Found\r\nLocation: /hop2", "hop"}},
        {"/hop2", {"HTTP/1.1 302 Found\r\nLocation: /pic.png", "hop"}},
        {"/secret", {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"", "no"}},
    });
    // The codes seen here are 0 for an answer that arrived, 1 for an address that cannot be opened
    // and 2 for a second redirect in a row. Any code but 0 goes with an empty body.
    struct Case {
        const char* what;
        std::u16string address;
        int code;
        std::string body;
    } cases[] = {
        {"a picture", server.Url("/pic.png"), 0, picture},
        {"one redirect followed", server.Url("/moved"), 0, picture},
        {"a redirect to a redirect", server.Url("/hop1"), 2, ""},
        {"credentials asked for: no prompt", server.Url("/secret"), 1, ""},
        {"an error page is content", server.Url("/none"), 0, "no such page"},
        {"not a web address", u"ftp://127.0.0.1/x", 1, ""},
        {"no address", u"", 1, ""},
    };
    for (const Case& c : cases) {
        // A new fetcher for each row, so that no address left open by the row before can answer
        // for this one.
        CUrlFetcher fetcher(1);
        EXPECT_EQ(fetcher.Open(c.address), c.code) << c.what;
        EXPECT_EQ(Text(fetcher.Fetch(c.address)), c.body) << c.what;
    }
    // A redirect's target becomes the open address; opening either again asks nothing more.
    {
        CUrlFetcher fetcher(1);
        ASSERT_EQ(fetcher.Open(server.Url("/moved")), 0);
        EXPECT_EQ(fetcher.Address(), server.Url("/pic.png"));
        // Taken once the redirect and its target have both been requested. The next two calls must
        // leave the number as it is.
        const size_t before = server.Requests().size();
        // The address before the redirect still counts as the open one, and the length is that of
        // the picture, not of the 5 bytes of "moved".
        EXPECT_EQ(fetcher.GetContentLength(server.Url("/moved")), picture.size());
        EXPECT_EQ(fetcher.Open(server.Url("/pic.png")), 0);
        EXPECT_EQ(server.Requests().size(), before);
        fetcher.Close();
        EXPECT_TRUE(fetcher.Address().empty());
        // This address fails at its second redirect, so there is no content to measure and the
        // length is 0.
        EXPECT_EQ(fetcher.GetContentLength(server.Url("/hop1")), 0u);
    }
    // The cache-only mode finds nothing here and never reaches the network.
    {
        // The requests are counted because an empty result alone would not show whether the server
        // had been asked.
        const size_t before = server.Requests().size();
        CUrlFetcher cache(0);
        EXPECT_NE(cache.Open(server.Url("/pic.png")), 0);
        EXPECT_TRUE(cache.Fetch(server.Url("/pic.png")).empty());
        EXPECT_EQ(cache.GetContentLength(server.Url("/pic.png")), 0u);
        EXPECT_EQ(server.Requests().size(), before);
    }
    // A loader asks the cache, then the network.
    CUrlLoader loader(server.Url("/moved"));
    size_t size = 0;
    // The bytes belong to the loader: a second Load below gives the same pointer and sends no
    // request.
    const BYTE* data = loader.Load(size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), picture);
    // For a web address this member keeps the address as it was given, not the target of the
    // redirect. File addresses differ, as the next test shows.
    EXPECT_EQ(loader.m_localPath, server.Url("/moved"));
    const size_t before = server.Requests().size();
    EXPECT_EQ(loader.Load(size), data);
    EXPECT_EQ(server.Requests().size(), before);
    CUrlLoader empty;
    // The variable still holds the picture's size from above, so the 0 checked next must have been
    // written by this call.
    EXPECT_EQ(empty.Load(size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(UrlFetcher, FileAddressesAndServices)
{
    vx::EnsureTestApplication();
    vx::test::TempDir tmp;
    // The blank in the folder name makes the path and its address differ, which puts the decoding
    // of %20 to the test.
    std::filesystem::create_directories(tmp / "two words");
    const std::string path = tmp / "two words/p.png";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before anything reads it.
    std::ofstream(path, std::ios::binary) << Png(2, 2);
    std::string encoded = path;
    // Ends because the replacement holds no blank: each round removes one.
    for (size_t at; (at = encoded.find(' ')) != std::string::npos;)
        encoded.replace(at, 1, "%20");
    const std::u16string address = W("file://" + encoded);

    EXPECT_EQ(CUrlFetcher::FileUrlToPath(address), W(path));
    // An address of another scheme gives an empty path, even though it contains something that
    // could be decoded.
    EXPECT_EQ(CUrlFetcher::FileUrlToPath(u"http://h/a%20b"), u"");
    // The upper-case HTTPS row shows that the scheme is matched without regard to case and that
    // both web schemes share one code.
    struct Service {
        std::u16string address;
        int code;
    } services[] = {{address, VX_URL_SERVICE_FILE},   {u"http://h/x", VX_URL_SERVICE_HTTP},
                    {u"HTTPS://h/x", VX_URL_SERVICE_HTTP}, {u"mailto:a@b", VX_URL_SERVICE_NONE},
                    {u"", VX_URL_SERVICE_NONE}};
    for (const Service& s : services)
        EXPECT_EQ(CUrlFetcher::GetAddressService(s.address), s.code) << std::string(s.address.begin(), s.address.end());

    // Either mode reads a local file; the length is the file's.
    for (int mode : {0, 1}) {
        CUrlFetcher fetcher(mode);
        EXPECT_EQ(Text(fetcher.Fetch(address)), Png(2, 2)) << mode;
        EXPECT_EQ(fetcher.GetContentLength(address), Png(2, 2).size()) << mode;
    }
    CUrlLoader loader(address);
    // For a file address the member is the decoded path, ready to be opened, with a blank where
    // the address has %20.
    EXPECT_EQ(loader.m_localPath, W(path));
    size_t size = 0;
    EXPECT_NE(loader.Load(size), nullptr);
    EXPECT_EQ(size, Png(2, 2).size());
    // A folder is no file.
    EXPECT_TRUE(CUrlFetcher(1).Fetch(W("file://" + tmp.path())).empty());
}

TEST(UrlLoader, TheImgTagsRecord)
{
    vx::EnsureTestApplication();
    // Names match in any case. A name that is not in the list, such as "centre", gives 0, the same
    // as an empty one.
    struct Case {
        const char16_t* align;
        int code;
    } cases[] = {{u"left", 1},      {u"RIGHT", 2},    {u"Top", 3},       {u"middle", 4},
                 {u"center", 5},    {u"bottom", 6},   {u"texttop", 7},   {u"ABSMIDDLE", 8},
                 {u"baseline", 9},  {u"absbottom", 10}, {u"centre", 0},  {u"", 0}};
    for (const Case& c : cases) {
        // Mixes quoted and bare attribute values, so both ways of writing them go through the
        // reader.
        const std::u16string text = std::u16string(u"a<IMG SRC=\"../img/p.png\" ALIGN=\"") + c.align +
                                    u"\" WIDTH=20 HEIGHT=\"3pt\" BORDER=2 HSPACE=4 VSPACE=5>b";
        CHtmlImport imp(text, 0, nullptr);
        imp.SetSourceUrl(u"http://h/docs/");
        // ReadImgTag is given no tag of its own and reads the one found here, so this has to come
        // first and succeed.
        ASSERT_GT(imp.FindTag(u"IMG"), 0);
        CUrlLoader loader;
        loader.ReadImgTag(imp);
        EXPECT_EQ(loader.m_align, c.code) << std::string(c.align, c.align + std::char_traits<char16_t>::length(c.align));
        EXPECT_EQ(loader.m_address, u"http://h/img/p.png");
        // A bare number counts as pixels, while the "3pt" of the height keeps its own unit.
        EXPECT_EQ(loader.m_width, (HtmlLength{20, VX_UNIT_PX}));
        EXPECT_EQ(loader.m_height, (HtmlLength{3, VX_UNIT_PT}));
        EXPECT_EQ(loader.m_border, 2);
        EXPECT_EQ(loader.m_hspace, 4);
        EXPECT_EQ(loader.m_vspace, 5);
    }
    // A tag without sizes leaves them unset; a border of 0 or less is not taken.
    const std::u16string tag = u"<IMG SRC=x.png BORDER=-3>";
    CHtmlImport imp(tag, 0, nullptr);
    imp.SetSourceUrl(u"http://h/");
    ASSERT_GT(imp.FindTag(u"IMG"), 0);
    CUrlLoader loader;
    // A value that neither the tag nor a reset would produce, so the check below can tell a border
    // left alone from one set to 0 or -3.
    loader.m_border = 7;
    loader.ReadImgTag(imp);
    EXPECT_EQ(loader.m_width.unit, VX_UNIT_NONE);
    EXPECT_EQ(loader.m_height.unit, VX_UNIT_NONE);
    EXPECT_EQ(loader.m_border, 7);
}

// ---- pasted HTML ---------------------------------------------------------------------------

class HtmlPictures : public ::testing::Test {
protected:
    // The registry, the message boxes and the fetcher are settings of the whole process. They are
    // set again for each test, so nothing depends on what ran before.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        vx::ScriptMessageBoxes({}, true);
        doc = std::make_unique<CVxDoc>();
        // The unique_ptr owns the document, so it must not delete itself when its last view goes.
        doc->m_bAutoDelete = FALSE;
        viewtest::FixSheet(*doc, 7200, 3600);
        view = std::make_unique<viewtest::WindowedView>(doc.get(), CRect(0, 0, 800, 600));
        view->SetZoom(1000);
        SetHtmlFetcher({});
    }
    // The abort flag is global and two tests set it, so it is cleared here. The view goes before
    // the document it was built on.
    void TearDown() override
    {
        vx::PrintUserAbort() = FALSE;
        view.reset();
        doc.reset();
        vx::ScriptMessageBoxes({}, false);
    }
    // Wraps the body as clipboard HTML. The SourceURL line is the base for relative addresses:
    // "../img/moved.png" is asked for as /img/moved.png.
    std::vector<CVxObj*> Import(const std::string& body, const LoopbackServer& server)
    {
        const std::string html = "Version:0.9\r\nSourceURL:" + server.Base() + "/docs/page.html\r\n<html><body>" +
                                 body + "</body></html>";
        CString title;
        // Drops the pointers without deleting the objects, so a test calls Clear between imports
        // that made some.
        list.RemoveAll();
        view->ImportHtml(CString(W(html).c_str()), list, title);
        std::vector<CVxObj*> out;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            out.push_back(list.GetNextObj(pos));
        return out;
    }
    // Deletes the imported objects, after which the pointers that Import returned are no longer
    // valid. GetNextObj steps on before the object is deleted.
    void Clear()
    {
        for (POSITION pos = list.GetHeadPosition(); pos;)
            delete list.GetNextObj(pos);
        list.RemoveAll();
    }

    vx::test::TempDir tmp;
    viewtest::QuietFrame frame{false};
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<viewtest::WindowedView> view;
    CVxObjList list;
};

TEST_F(HtmlPictures, AnImgTagBecomesAPictureObjectAndTextKeepsItsPictures)
{
    LoopbackServer server({{"/img/p.png", {"HTTP/1.1 200 OK", Png(6, 4)}},
                           {"/img/moved.png", {"HTTP/1.1 302 Found\r\nLocation: /img/p.png", ""}}});
    // A paragraph made of a picture alone gives the picture, through one redirect.
    std::vector<CVxObj*> objects = Import("<P><IMG SRC=\"../img/moved.png\"></P>", server);
    ASSERT_EQ(objects.size(), 1u);
    auto* picture = DYNAMIC_DOWNCAST(CBitmapObj, objects[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->m_image.empty());
    const SIZE natural = picture->GetNaturalSize();
    EXPECT_GT(natural.cx, 0);
    // Compares the proportion of 6 to 4 by cross-multiplying, so the check holds in whatever unit
    // the size is given.
    EXPECT_EQ(natural.cx * 4, natural.cy * 6);
    Clear();

    // Within text the picture stays where the tag stood, as an inner picture of the text.
    objects = Import("<P>ab<IMG SRC=\"/img/p.png\">cd</P>", server);
    ASSERT_EQ(objects.size(), 1u);
    auto* text = DYNAMIC_DOWNCAST(CTextObj, objects[0]);
    ASSERT_NE(text, nullptr);
    CString expanded;
    text->GetExpandedText(expanded);
    // A picture takes up one character, 0x7F, in the expanded text. The literal is split because
    // "\x7Fcd" would be read as one longer hex escape.
    EXPECT_EQ(std::u16string(expanded.GetString()), u"ab\x7F" u"cd");
    // Position 2 is the picture, after the "a" at 0 and the "b" at 1.
    EXPECT_EQ(text->GetInnerKind(2), 2);
    Clear();

    // A picture that cannot be fetched is left out, and with it an element of nothing else.
    EXPECT_TRUE(Import("<P><IMG SRC=\"/img/none.png\"></P>", server).empty());
    objects = Import("<P>ab<IMG SRC=\"/img/none.png\"></P>", server);
    // The server answers this path with its 404 page, which is no image. The text remains, without
    // a 0x7F where the tag stood.
    ASSERT_EQ(objects.size(), 1u);
    text = DYNAMIC_DOWNCAST(CTextObj, objects[0]);
    ASSERT_NE(text, nullptr);
    text->GetExpandedText(expanded);
    EXPECT_EQ(std::u16string(expanded.GetString()), u"ab");
    Clear();
}

// The test hands one result both to the server and to its comparison, so the check does not depend
// on encoding twice alike.
std::string Jpeg()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

TEST_F(HtmlPictures, APictureObjectLoadsByAddress)
{
    const std::string jpeg = Jpeg();
    LoopbackServer server({{"/p.jpg", {"HTTP/1.1 200 OK", jpeg}}, {"/bad.png", {"HTTP/1.1 200 OK", "not a picture"}}});
    vx::RegisterUrlLoader();
    // An error page is content, but no picture.
    const CString good(server.Url("/p.jpg").c_str()), missing(u"file:///nonexistent/p.png"),
        bad(server.Url("/none.png").c_str());
    CBitmapObj picture(RECT{0, 0, 10, 10});
    EXPECT_TRUE(picture.LoadFromUrl(good, 0, nullptr));
    EXPECT_FALSE(picture.m_image.empty());
    // A JPEG is kept as it came, as from a file.
    EXPECT_EQ(std::string(picture.m_sourceBytes.begin(), picture.m_sourceBytes.end()), jpeg);
    SIZE size{};
    // The same object loads again, now with a size asked for, and remembers the address as its
    // name.
    EXPECT_TRUE(picture.LoadFromUrl(good, 0, &size));
    EXPECT_EQ(picture.m_originalName, good);

    // Nothing fetched: no picture; asked for a size, the room of a placeholder.
    CBitmapObj none(RECT{0, 0, 10, 10});
    // TRUE although nothing was fetched, whereas content that is no picture gives FALSE below. The
    // return value alone does not say whether there is an image.
    EXPECT_TRUE(none.LoadFromUrl(missing, 0, nullptr));
    EXPECT_TRUE(none.m_image.empty());
    EXPECT_FALSE(none.LoadFromUrl(bad, 0, nullptr));
    EXPECT_FALSE(none.LoadFromUrl(bad, 0, &size));
    EXPECT_TRUE(none.m_image.empty());
    // Written although the load returned FALSE. The variable is shared with the successful load
    // above, so these values come from the failed one.
    EXPECT_EQ(size.cx, 48);
    EXPECT_EQ(size.cy, 48);
    // The name is taken over even when the load fails.
    EXPECT_EQ(none.m_originalName, bad);
}

TEST_F(HtmlPictures, ALinkWithoutTextShowsItsTarget)
{
    // No routes at all, so any picture asked for gets the 404 page.
    LoopbackServer server({});
    // The expected target is the full address: "more.html" is resolved against /docs/page.html,
    // while "/big.html" starts at the server's root.
    struct Case {
        const char* what;
        std::string body;
        std::u16string text;
    } cases[] = {
        {"a link of nothing", "<P><A HREF=\"more.html\"></A></P>", W(server.Base() + "/docs/more.html")},
        {"a linked picture that cannot be fetched", "<P><A HREF=\"/big.html\"><IMG SRC=\"none.png\"></A></P>",
         W(server.Base() + "/big.html")},
        {"a link with its own text", "<P><A HREF=\"x.html\">Read</A></P>", u"Read"},
    };
    for (const Case& c : cases) {
        std::vector<CVxObj*> objects = Import(c.body, server);
        ASSERT_EQ(objects.size(), 1u) << c.what;
        CString text;
        objects[0]->GetText(text);
        EXPECT_EQ(std::u16string(text.GetString()), c.text) << c.what;
        Clear();
    }
}

TEST_F(HtmlPictures, AUserAbortLeftFromAPrintDoesNotEndAFetchWithoutADialog)
{
    // The sheet arrives after the first checks of the wait.
    LoopbackServer server({{"/css/red.css", {"HTTP/1.1 200 OK", "P {color:red}", 200}}});
    // Set before the import begins, so a wait that listened to the flag would give up well within
    // the 200 ms delay.
    vx::PrintUserAbort() = TRUE;
    const std::string html = "Version:0.9\r\nSourceURL:" + server.Base() +
                             "/docs/page.html\r\n<html><head><link rel=stylesheet type=text/css href=\"../css/red.css\">"
                             "</head><body><P>text</P></body></html>";
    CHtmlImport imp(W(html));
    // The style sheet is looked at only after this call, which works through the page.
    imp.GetBodyElements();
    ASSERT_NE(imp.Sheet(), nullptr);
    // Finding the P rule shows that the delayed body arrived and was parsed, not just that a sheet
    // object exists.
    EXPECT_NE(FindSelector(*imp.Sheet(), u"P"), nullptr);
}

TEST_F(HtmlPictures, CancelOfTheViewsProgressDialogEndsAFetch)
{
    // The delay keeps the answer back for half a second, leaving the wait time to notice the flag.
    LoopbackServer server({{"/slow.png", {"HTTP/1.1 200 OK", Png(2, 2), 500}}});
    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(0, nullptr, u"progress", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 80), nullptr, 0));
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 190, 30), &dialog, 161));
    view->m_pImportProgress = &dialog;
    // The fetcher below is given no view, so the dialog has to be reached through the active one.
    vx::SetActiveVxView(view.get());
    // Stands in for a press of Cancel and is set before the fetch starts.
    vx::PrintUserAbort() = TRUE;
    EXPECT_TRUE(CUrlFetcher(1).Fetch(server.Url("/slow.png")).empty());
    // Without the dialog the same flag is not heard.
    view->m_pImportProgress = nullptr;
    // The flag is still set here. The full length shows that it was the dialog that made it count.
    EXPECT_EQ(CUrlFetcher(1).Fetch(server.Url("/slow.png")).size(), Png(2, 2).size());
    // Cleared while the view still exists, since TearDown destroys it and the global must not keep
    // pointing there.
    vx::SetActiveVxView(nullptr);
    bar.DestroyWindow();
    dialog.DestroyWindow();
}

} // namespace
