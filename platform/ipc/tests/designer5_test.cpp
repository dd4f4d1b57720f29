/*
 * Drives the designer's client proxy against a RequestServer in the same process and checks both
 * what arrives and what comes back. A proxy call goes over the role's socket to the fixture's
 * handler, then through DispatchDesigner5 to a designer that logs it. A session has to send
 * kDesigner5Create first, since the handler refuses calls while its state is empty. The handler,
 * the close callback and the tests share the log and the counters under one mutex.
 */
#include "vx/ipc/designer5.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/server.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace vx::ipc;

std::string U8(const CString& s)
{
    std::string out;
    for (char16_t c : s.View())
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// A format shows its name if it has one and its number otherwise, as in "{HTML
// Format:<p>;13:t2;}". A null object gives "none", which keeps it apart from an object without
// formats, "{}".
std::string Describe(const DataObject* o)
{
    if (!o)
        return "none";
    std::string out = "{";
    for (const auto& f : o->formats)
        out += (f.name.IsEmpty() ? std::to_string(f.number) : U8(f.name)) + ":" +
               std::string(f.bytes.begin(), f.bytes.end()) + ";";
    return out + "}";
}

// Writes down every call with its arguments and answers what the test sets.
class RecordingDesigner : public IDesigner5Server {
public:
    std::vector<std::string> log;
    // Shared by all methods that return a result. A test sets it before its first call, as it is
    // read on the server's side under the fixture's mutex.
    BOOL answer = TRUE;

    void ShowFrame(BOOL bShow) override { log.push_back("ShowFrame " + std::to_string(bShow)); }
    BOOL OpenDocument(const CString& path, BOOL openDB) override
    {
        log.push_back("OpenDocument " + U8(path) + " " + std::to_string(openDB));
        return answer;
    }
    BOOL ImportDataObject(const DataObject* o) override
    {
        log.push_back("ImportDataObject " + Describe(o));
        return answer;
    }
    void Paste() override { log.push_back("Paste"); }
    BOOL DoPrint(DWORD option, const CString& text) override
    {
        log.push_back("DoPrint " + std::to_string(option) + " " + U8(text));
        return answer;
    }
    BOOL InitStorage() override
    {
        log.push_back("InitStorage");
        return answer;
    }
    void SetModifiedFlag(BOOL m) override { log.push_back("SetModifiedFlag " + std::to_string(m)); }
    void QuitApp(BOOL save) override { log.push_back("QuitApp " + std::to_string(save)); }
    BOOL Close() override
    {
        log.push_back("Close");
        return answer;
    }
    BOOL Export(DWORD type, const CString& path, DWORD dpi) override
    {
        log.push_back("Export " + std::to_string(type) + " " + U8(path) + " " + std::to_string(dpi));
        return answer;
    }
    BOOL ImportFile(const CString& path) override
    {
        log.push_back("ImportFile " + U8(path));
        return answer;
    }
    BOOL ImportDataObject2(const DataObject* o, DWORD option) override
    {
        log.push_back("ImportDataObject2 " + Describe(o) + " " + std::to_string(option));
        return answer;
    }
    BOOL GetImage(LONG type, DataObject* picture, LONG dpi, LONG x, LONG y) override
    {
        log.push_back("GetImage " + std::to_string(type) + " " + std::to_string(dpi) + " " + std::to_string(x) + " " +
                      std::to_string(y));
        // The picture is filled whatever the answer is, so a test with a FALSE answer can check
        // that these bytes do not reach the client.
        DataObject::Format dib;
        dib.number = 8;
        dib.bytes = {'B', 'I', 'T', 'S'};
        picture->formats.push_back(dib);
        return answer;
    }
    BOOL IsSingleImageHtml(const DataObject* o, CString* url) override
    {
        log.push_back("IsSingleImageHtml " + Describe(o));
        *url = u"http://x/a.png";
        return answer;
    }
    BOOL Save() override
    {
        log.push_back("Save");
        return answer;
    }
    CString GetUrlFromHtml(const DataObject* o) override
    {
        log.push_back("GetUrlFromHtml " + Describe(o));
        // This method has no BOOL to return, so an empty string stands for failure.
        return answer ? CString(u"http://x/") : CString();
    }
};

// A server as the editor makes it: a document per client connection, let go at its close.
class Designer5 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to be set before the server starts, because the role's socket is created
        // in it.
        SetRuntimeFolderForTests(dir.path());
        ASSERT_TRUE(server.Start(
            "VxDesignerProp",
            [this](Session& s, Request& r) {
                // Held for the whole request, so calls from several connections reach the designer
                // one at a time and the log keeps a clear order.
                std::lock_guard<std::mutex> lock(mutex);
                Reply reply;
                if (r.code == kDesigner5Create) {
                    ++created;
                    // The handler only tests whether the pointer is set; the number inside just
                    // tells which document it was.
                    s.state = std::make_shared<int>(created);
                } else if (!s.state) {
                    reply.status = kStatusRefused;
                } else {
                    reply = DispatchDesigner5(designer, r);
                }
                return reply;
            },
            [this](Session& s) {
                std::lock_guard<std::mutex> lock(mutex);
                // A connection that never created a document has no state and is not counted, so
                // released can be compared with created.
                if (s.state)
                    ++released;
            }));
    }
    void TearDown() override
    {
        // Stopped here and not left to the destructor: the mutex, the designer and the counters
        // are declared after the server and so are destroyed before it, while its callbacks use
        // them. A test may already have stopped the server, so this can be a second Stop().
        server.Stop();
        SetRuntimeFolderForTests({});
    }
    std::vector<std::string> Log()
    {
        // Returns a copy made under the lock, so the caller can compare it while the server is
        // still running.
        std::lock_guard<std::mutex> lock(mutex);
        return designer.log;
    }

    vx::test::TempDir dir;
    RequestServer server;
    std::mutex mutex;
    RecordingDesigner designer;
    int created = 0;
    int released = 0;
};

// Results are checked call by call, arguments at the end through the log. Comparing the whole log
// at once also catches a call that is lost, doubled or out of order.
TEST_F(Designer5, EverySixteenMethodsCarryTheirArgumentsAndResults)
{
    CDesigner5Proxy proxy = CDesigner5Proxy::Create("VxDesignerProp", 3000);
    ASSERT_TRUE(proxy.IsConnected());
    DataObject html;
    DataObject::Format f;
    f.name = u"HTML Format";
    f.bytes = {'<', 'p', '>'};
    html.formats.push_back(f);
    // With the name cleared, the second format is known by its number alone, so both ways of
    // naming a format cross the wire.
    f.name = CString();
    f.number = 13;
    f.bytes = {'t', '2'};
    html.formats.push_back(f);

    proxy.ShowFrame(FALSE);
    EXPECT_TRUE(proxy.OpenDocument(u"/l/a.lbx /DVX-620", TRUE));
    EXPECT_TRUE(proxy.ImportDataObject(&html));
    proxy.Paste();
    // The log shows the option in decimal: 0x20000000 is 536870912.
    EXPECT_TRUE(proxy.DoPrint(0x20000000, u"dummy"));
    EXPECT_TRUE(proxy.InitStorage());
    proxy.SetModifiedFlag(FALSE);
    proxy.QuitApp(TRUE);
    EXPECT_TRUE(proxy.Close());
    EXPECT_TRUE(proxy.Export(4, u"/out/a.tdx", 300));
    EXPECT_TRUE(proxy.ImportFile(u"/in/p.png"));
    // A missing object has to arrive as null, logged as "none", and not as an empty object.
    EXPECT_TRUE(proxy.ImportDataObject2(nullptr, 2));
    DataObject picture;
    // The negative type shows that the sign survives the trip, and the four different numbers
    // would reveal swapped arguments.
    EXPECT_TRUE(proxy.GetImage(-1, &picture, 96, 200, 100));
    ASSERT_EQ(picture.formats.size(), 1u);
    EXPECT_EQ(picture.Find(8)->bytes, (std::vector<std::uint8_t>{'B', 'I', 'T', 'S'}));
    CString url;
    EXPECT_TRUE(proxy.IsSingleImageHtml(&html, &url));
    EXPECT_EQ(url, CString(u"http://x/a.png"));
    EXPECT_TRUE(proxy.Save());
    EXPECT_EQ(proxy.GetUrlFromHtml(&html), CString(u"http://x/"));
    EXPECT_EQ(proxy.LastError(), kStatusOk);

    const std::vector<std::string> expected = {
        "ShowFrame 0",
        "OpenDocument /l/a.lbx /DVX-620 1",
        "ImportDataObject {HTML Format:<p>;13:t2;}",
        "Paste",
        "DoPrint 536870912 dummy",
        "InitStorage",
        "SetModifiedFlag 0",
        "QuitApp 1",
        "Close",
        "Export 4 /out/a.tdx 300",
        "ImportFile /in/p.png",
        "ImportDataObject2 none 2",
        "GetImage -1 96 200 100",
        "IsSingleImageHtml {HTML Format:<p>;13:t2;}",
        "Save",
        "GetUrlFromHtml {HTML Format:<p>;13:t2;}",
    };
    EXPECT_EQ(Log(), expected);
}

// Keeps four outcomes apart: a call that went through and answered FALSE, a request with bad
// arguments or an unknown number, a call without a document, and a call without a server.
TEST_F(Designer5, FailuresReachTheCaller)
{
    designer.answer = FALSE;
    CDesigner5Proxy proxy = CDesigner5Proxy::Create("VxDesignerProp", 3000);
    ASSERT_TRUE(proxy.IsConnected());
    DataObject picture;
    // A FALSE answer is a call that went through.
    EXPECT_FALSE(proxy.OpenDocument(u"/x.lbx", FALSE));
    EXPECT_EQ(proxy.LastError(), kStatusOk);
    EXPECT_FALSE(proxy.GetImage(0, &picture, 0, 0, 0));
    // The designer did add a format on its side; a FALSE answer leaves the caller's object
    // untouched.
    EXPECT_TRUE(picture.formats.empty());
    EXPECT_TRUE(proxy.GetUrlFromHtml(nullptr).IsEmpty());

    // Malformed arguments are refused before any call is made.
    Connection raw = Connection::ConnectRole("VxDesignerProp");
    // The raw connection creates a document first. Without one, the handler would refuse the cases
    // below before their arguments were looked at.
    ASSERT_TRUE(raw.Call(kDesigner5Create, {}, 3000));
    // The three proxy calls above are already logged, so the later check compares with this count
    // and not with zero.
    const auto before = Log().size();
    struct Case {
        const char* what;
        std::uint32_t dispId;
        std::vector<std::uint8_t> args;
    };
    // Each entry breaks one rule of the argument format. The string case announces 9 units, which
    // need 18 bytes, but only 2 follow; the last case announces 0xFF, or 255, formats and sends
    // none.
    const Case cases[] = {
        {"missing argument", kDispShowFrame, {}},
        {"trailing bytes", kDispClose, {0}},
        {"string longer than sent", kDispImportFile, {9, 0, 0, 0, 'a', 0}},
        {"data object flag not 0 or 1", kDispGetUrlFromHtml, {2, 0, 0, 0}},
        {"too many formats", kDispGetUrlFromHtml, {1, 0, 0, 0, 0xFF, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto reply = raw.Call(kDesigner5Call + c.dispId, c.args, 3000);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, kStatusBadRequest) << c.what;
    }
    // A number that belongs to no method gets a status of its own, apart from the one for bad
    // arguments.
    auto unknown = raw.Call(kDesigner5Call + 17, {}, 3000);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, kStatusUnknownRequest);
    EXPECT_EQ(Log().size(), before);

    // Without a document a call is refused; without an editor every call fails.
    Connection bare = Connection::ConnectRole("VxDesignerProp");
    // Wrapping a plain connection skips kDesigner5Create, so the session's state is still empty
    // when Save() arrives.
    CDesigner5Proxy noDoc(std::move(bare));
    EXPECT_FALSE(noDoc.Save());
    EXPECT_EQ(noDoc.LastError(), kStatusRefused);
    server.Stop();
    // Create() returns a proxy even when nothing serves the role. Its calls then fail with
    // kStatusFailed, so a caller may go on without checking the connection first.
    CDesigner5Proxy none = CDesigner5Proxy::Create("VxDesignerProp", 1000);
    EXPECT_FALSE(none.IsConnected());
    EXPECT_FALSE(none.Save());
    EXPECT_EQ(none.LastError(), kStatusFailed);
}

TEST_F(Designer5, ADocumentPerClientLetGoAtItsEnd)
{
    {
        CDesigner5Proxy a = CDesigner5Proxy::Create("VxDesignerProp", 3000);
        CDesigner5Proxy b = CDesigner5Proxy::Create("VxDesignerProp", 3000);
        ASSERT_TRUE(a.IsConnected() && b.IsConnected());
        // One proxy is let go by Release(), the other by its destructor at the end of this block;
        // both ways have to end the session on the server.
        a.Release();
    }
    // The server notices a closed connection in its own time, so this waits up to 200 * 10 ms = 2
    // s. The lock is dropped before each sleep, or the close callback could not count.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (released == 2)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(released, 2);
}

TEST_F(Designer5, LaunchUsesTheRunningEditorOrStartsOne)
{
    const std::string bin = dir / "bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    const std::string mark = dir / "started";
    vx::test::WriteAll(bin + "/VxDesigner", "#!/bin/sh\necho \"$*\" > '" + mark + "'\n");
    ::chmod((bin + "/VxDesigner").c_str(), 0700);
    {
        // The fixture's server already holds the role, so Launch connects to it; the empty mark
        // shows that the script was not run.
        CDesigner5Proxy running = CDesigner5Proxy::Launch(bin, 2000, 3000);
        EXPECT_TRUE(running.IsConnected());
        EXPECT_TRUE(vx::test::ReadAll(mark).empty());
    }
    // No editor: it is started for automation; one that never takes its role is given up.
    server.Stop();
    CDesigner5Proxy started = CDesigner5Proxy::Launch(bin, 300, 3000);
    EXPECT_FALSE(started.IsConnected());
    EXPECT_EQ(started.LastError(), kStatusFailed);
    std::string args;
    // The script runs on its own and may write after Launch has given up, so the mark is polled
    // for up to 3 s. A file that exists but is still empty counts as not written yet.
    for (int i = 0; i < 300 && args.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        args = vx::test::ReadAll(mark);
    }
    // "$*" joins all arguments, so this also shows that no other argument was passed; the newline
    // comes from echo.
    EXPECT_EQ(args, "/Automation\n");
    EXPECT_FALSE(CDesigner5Proxy::Launch(dir / "nowhere", 300).IsConnected());
}

} // namespace
