// The update check against a manifest served on loopback: the date choice and comparison, the
// offer and its answers, and manifests that are refused.
#include "fixture.h"

#include "vx/launcher/updatecheck.h"
#include "vx/testing/testapp.h"

#include <arpa/inet.h>
#include <filesystem>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vx::launcher;
using launchertest::LauncherTest;
using launchertest::N;
using launchertest::W;

namespace {

// One canned answer for every request, on 127.0.0.1.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string answer) : answer_(std::move(answer))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 8);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0 || stop_)
                    break;
                char buf[4096];
                std::string request;
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0)
                        break;
                    request.append(buf, std::size_t(n));
                }
                ++requests_;
                ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~LoopbackServer()
    {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    CString Base() const { return W("http://127.0.0.1:" + std::to_string(port_) + "/check/"); }
    int Requests() const { return requests_; }

private:
    std::string answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

DATE Date(int y, int m, int d) { return DATE(COleDateTime(y, m, d, 12, 0, 0)); }

class UpdateCheckTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
        saved_ = UpdateHooks();
        UpdateHooks().postToUi = [this](std::function<void()> task) { queued_.push_back(std::move(task)); };
        UpdateHooks().openDownloadPage = [this] { ++opened_; };
    }
    void TearDown() override
    {
        JoinUpdateCheck();
        UpdateHooks() = saved_;
        LauncherTest::TearDown();
    }
    UpdateCheckRequest Request(const LoopbackServer& server, bool manual = true)
    {
        UpdateCheckRequest r;
        r.manual = manual;
        r.printerId = 0x3B21;
        r.address = server.Base();
        r.programDate = Date(2020, 6, 1);
        return r;
    }
    // Runs a whole check as the application does and the UI part it posts.
    void RunCheck(const UpdateCheckRequest& r)
    {
        ASSERT_TRUE(StartUpdateCheck(r));
        JoinUpdateCheck();
        EXPECT_FALSE(IsUpdateCheckRunning());
        for (auto& task : queued_)
            task();
        queued_.clear();
    }
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> out;
        for (const auto& b : vx::MessageBoxRecord())
            out.push_back(N(b.text));
        return out;
    }
    int Interval() { return int(vx::CurrentProfile().GetProfileIntW(u"Settings", u"CheckInterval", -1)); }

    UpdateCheckHooks saved_;
    std::vector<std::function<void()>> queued_;
    int opened_ = 0;
};

} // namespace

TEST(UpdateCheckParse, ManifestDateIsClampedFieldByField)
{
    struct Case {
        const char16_t* text;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {u"20240315 10:20:30", 2024, 3, 15, 10, 20, 30},
        {u"19000099 99:99:99", 1980, 1, 31, 23, 59, 59},
        {u"40001300 00:00:00", 3000, 12, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const COleDateTime t(ParseManifestDate(c.text));
        EXPECT_EQ(t.GetYear(), c.y) << launchertest::N(c.text);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
    }
    EXPECT_EQ(ParseManifestDate(u"20240315 10:20:3"), 0.0);
}

TEST(UpdateCheckParse, PrinterSectionBeatsUpdateInfo)
{
    const std::string text = "[UPDATE INFO]\r\nFileDate=20200101 00:00:00\r\n[3b21]\r\nFileDate=20250101 00:00:00\r\n";
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    CString date;
    ASSERT_TRUE(ManifestFileDate(bytes, 0x3B21, date));
    EXPECT_EQ(launchertest::N(date), "20250101 00:00:00");
    ASSERT_TRUE(ManifestFileDate(bytes, 0x20, date));
    EXPECT_EQ(launchertest::N(date), "20200101 00:00:00");
    ASSERT_TRUE(ManifestFileDate({}, 0, date));
    EXPECT_EQ(launchertest::N(date), "0");
    std::vector<unsigned char> binary = bytes;
    binary[5] = 0;
    EXPECT_FALSE(ManifestFileDate(binary, 0x3B21, date));
}

TEST(UpdateCheckParse, ReferenceAndDueDates)
{
    const DATE program = Date(2020, 6, 1);
    EXPECT_EQ(ReferenceDate(program, u""), program);
    EXPECT_GT(ReferenceDate(program, u"20210101 00:00:00"), program);
    EXPECT_EQ(ReferenceDate(program, u"20190101 00:00:00"), program);

    EXPECT_TRUE(IsUpdateCheckDue(100.0, 99.0, 1));
    EXPECT_FALSE(IsUpdateCheckDue(100.0, 99.5, 1));
    EXPECT_FALSE(IsUpdateCheckDue(100.0, 95.0, 7));
    EXPECT_TRUE(IsUpdateCheckDue(100.0, 101.0, 7)); // the clock went back
}

TEST_F(UpdateCheckTest, NewerBuildIsOfferedAndTheAnswerSetsTheInterval)
{
    LoopbackServer server(Ok("[UPDATE INFO]\r\nFileDate=20240101 00:00:00\r\n"));
    for (int answer : {IDNO, IDYES}) {
        launchertest::Script({answer});
        opened_ = 0;
        RunCheck(Request(server, false));
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Újabb verzió érhető el.\nMegnyitja a letöltési oldalt?"});
        EXPECT_EQ(Interval(), answer == IDYES ? 1 : 7);
        EXPECT_EQ(opened_, answer == IDYES ? 1 : 0);
    }
    EXPECT_FALSE(vx::CurrentProfile().GetProfileStringW(u"Settings", u"CheckLatestTime", u"").empty());
}

TEST_F(UpdateCheckTest, OlderBuildTellsTheNewestOnlyWhenAsked)
{
    LoopbackServer server(Ok("[UPDATE INFO]\r\nFileDate=20190101 00:00:00\r\n"));
    RunCheck(Request(server, false));
    EXPECT_TRUE(Boxes().empty());
    launchertest::Script({});
    RunCheck(Request(server, true));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Ez a legújabb verzió."});
    EXPECT_EQ(Interval(), -1);
}

TEST_F(UpdateCheckTest, ShortFileDateEndsSilently)
{
    LoopbackServer server(Ok("[UPDATE INFO]\r\nFileDate=20240101 00:00:0\r\n"));
    RunCheck(Request(server, true));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(UpdateCheckTest, PrinterSectionOnTheServerWins)
{
    LoopbackServer server(Ok("[UPDATE INFO]\r\nFileDate=20240101 00:00:00\r\n[3b21]\r\nFileDate=20190101 00:00:00\r\n"));
    RunCheck(Request(server, true));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Ez a legújabb verzió."});
}

TEST_F(UpdateCheckTest, PackageDateHidesAManifestBetweenTheTwo)
{
    LoopbackServer server(Ok("[UPDATE INFO]\r\nFileDate=20210101 00:00:00\r\n"));
    UpdateCheckRequest r = Request(server, true);
    r.packageDate = u"20220101 00:00:00";
    RunCheck(r);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Ez a legújabb verzió."});
}

TEST_F(UpdateCheckTest, BadAnswersAreRefusedWithoutAnOffer)
{
    const std::string serverError = "A frissítési kiszolgáló nem érhető el, vagy hibával válaszolt.";
    const std::string huge = "[UPDATE INFO]\r\nFileDate=20240101 00:00:00\r\n" + std::string(200 * 1024, ';');
    const std::string binary = std::string("[UPDATE INFO]\r\nFileDate=20240101 00:00:00\r\n\0\1\2", 49);
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::string> boxes;
    } cases[] = {
        {"huge", Ok(huge), {serverError}},
        {"binary", Ok(binary), {serverError}},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", {serverError}},
        {"redirect",
         "HTTP/1.1 302 Found\r\nLocation: /elsewhere/LatestManifest.txt\r\nContent-Length: 0\r\n"
         "Connection: close\r\n\r\n",
         {serverError}},
        // Cut before the length it announced: no manifest came, whatever part of it did.
        {"cut", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n[UPDATE INFO]\r\nFileDa",
         {serverError}},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.answer);
        launchertest::Script({});
        opened_ = 0;
        RunCheck(Request(server, true));
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
        EXPECT_EQ(Interval(), -1) << c.name;
        EXPECT_EQ(opened_, 0) << c.name;
    }
}

TEST_F(UpdateCheckTest, ManifestNeverGoesThroughAFixedNameInTheTempFolder)
{
    const std::string temp = Path("tmp");
    std::filesystem::create_directories(temp);
    const std::string target = Path("victim.txt");
    vx::test::WriteAll(target, "keep");
    std::filesystem::create_symlink(target, temp + "/LatestManifest.txt");
    const std::string runtime = Env("XDG_RUNTIME_DIR"), tmpdir = Env("TMPDIR");
    setenv("XDG_RUNTIME_DIR", temp.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    LoopbackServer server(Ok("[UPDATE INFO]\r\nFileDate=20190101 00:00:00\r\n"));
    RunCheck(Request(server, true));
    Restore("XDG_RUNTIME_DIR", runtime);
    Restore("TMPDIR", tmpdir);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Ez a legújabb verzió."});
    EXPECT_EQ(vx::test::ReadAll(target), "keep");
    int left = 0;
    for (auto& e : std::filesystem::directory_iterator(temp))
        left += e.path().filename() != "LatestManifest.txt";
    EXPECT_EQ(left, 0);
}

TEST_F(UpdateCheckTest, OneCheckAtATime)
{
    LoopbackServer server(Ok("[UPDATE INFO]\r\nFileDate=20190101 00:00:00\r\n"));
    ASSERT_TRUE(StartUpdateCheck(Request(server, false)));
    // Either the first still runs and refuses, or it has ended and a second may start.
    const bool second = StartUpdateCheck(Request(server, false));
    JoinUpdateCheck();
    EXPECT_EQ(server.Requests(), second ? 2 : 1);
}
