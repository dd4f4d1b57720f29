// The media query through a double of the outside library, and its worker.
#include "printenv.h"

#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/app.h"
#include "vx/ui/wnd.h"
#include "vx/view/mediamonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the double was asked and what it answers.
struct Double {
    std::vector<std::string> calls;
    int acceptInit = 1;
    int answer = 1;
    unsigned char width = 62, length = 29, material = 0;
    // While set, an answer waits until it is released.
    bool hold = false;
    std::mutex lock;
    std::condition_variable released;
};
Double* g_double = nullptr;

int InitEx(const char* name)
{
    g_double->calls.push_back(std::string("init ") + name);
    return g_double->acceptInit;
}
void Exit()
{
    g_double->calls.push_back("exit");
}
int OnTime(int*, int*, unsigned char* material, unsigned char* length, unsigned char* width)
{
    std::unique_lock<std::mutex> lock(g_double->lock);
    g_double->released.wait(lock, [] { return !g_double->hold; });
    g_double->calls.push_back("ask");
    *material = g_double->material;
    *length = g_double->length;
    *width = g_double->width;
    return g_double->answer;
}

VxMediaWatchApi Api(bool withQuery = true)
{
    VxMediaWatchApi api;
    api.InitializeEx = InitEx;
    api.ExitVXInfo = Exit;
    if (withQuery)
        api.GetVXInfoOnTime = OnTime;
    return api;
}

class MediaQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        g_double = &fake;
    }
    void TearDown() override
    {
        vx::WaitForMediaQuery();
        g_double = nullptr;
    }
    Double fake;
};

TEST_F(MediaQuery, SamePrinterBindsOnceAndCodesPackWidthAndLength)
{
    CMediaMonitor monitor;
    const auto api = Api();
    monitor.UseLibrary(&api);
    EXPECT_EQ(monitor.QueryTape(u"tape", FALSE), 62u * 65536 + 29);
    EXPECT_EQ(monitor.QueryTape(u"tape", FALSE), 62u * 65536 + 29);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"exit", "init tape", "ask", "ask"}));
    EXPECT_TRUE(monitor.IsMediaQueryReady());

    // Another printer rebinds; a continuous 12 mm tape is 12 x 65536.
    fake.width = 12;
    fake.length = 0;
    fake.material = 0x8A;
    EXPECT_EQ(monitor.QueryTape(u"other", FALSE), 12u * 65536);
    EXPECT_EQ(monitor.GetMaterial(), 0x8A);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"exit", "init tape", "ask", "ask", "exit", "init other", "ask"}));

    // No answer: 0 and no material.
    fake.answer = 0;
    EXPECT_EQ(monitor.QueryTape(u"other", FALSE), 0u);
    EXPECT_EQ(monitor.GetMaterial(), 0);
}

TEST_F(MediaQuery, RefusedPrinterIsAskedAgain)
{
    CMediaMonitor monitor;
    const auto api = Api();
    monitor.UseLibrary(&api);
    fake.acceptInit = 0;
    EXPECT_FALSE(monitor.BindPrinter(u"tape", FALSE));
    EXPECT_FALSE(monitor.IsMediaQueryReady());
    EXPECT_EQ(monitor.QueryTape(u"tape", FALSE), 0u);
    // The library refused it: the next bind of the same name asks it again.
    fake.acceptInit = 1;
    EXPECT_TRUE(monitor.BindPrinter(u"tape", FALSE));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"exit", "init tape", "exit", "init tape", "exit", "init tape"}));
}

TEST_F(MediaQuery, MissingEntriesAndPortsThatCannotAnswer)
{
    {
        // Without the answer function the printer binds, but every query is 0.
        CMediaMonitor monitor;
        const auto api = Api(false);
        monitor.UseLibrary(&api);
        EXPECT_TRUE(monitor.BindPrinter(u"tape", FALSE));
        EXPECT_EQ(monitor.QueryTape(u"tape", FALSE), 0u);
    }
    fake.calls.clear();
    {
        // With the port checked, a printer the spooler does not know is never handed over.
        CMediaMonitor monitor;
        const auto api = Api();
        monitor.UseLibrary(&api);
        EXPECT_EQ(monitor.QueryTape(u"no such queue", TRUE), 0u);
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"exit"}));
    }
    // The library of the program folder watches only a queue the spooler knows.
    CMediaMon real;
    EXPECT_TRUE(real.IsLoaded());
    EXPECT_FALSE(real.BindPrinter(u"no such queue", FALSE));
    EXPECT_FALSE(real.IsBound());
}

// Receives what the worker posts to this thread.
class ResultThread : public CWinThread {
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->hwnd == nullptr && msg->message == VX_WM_MEDIA_RESULT) {
            results.emplace_back(msg->wParam, msg->lParam);
            vx::OnMediaQueryAnswer(msg->wParam, msg->lParam);
            return TRUE;
        }
        return CWinThread::PreTranslateMessage(msg);
    }
    std::vector<std::pair<WPARAM, LPARAM>> results;
};

TEST_F(MediaQuery, WorkerPostsTheTapeOfItsOwnPrinterCopy)
{
    ResultThread ui;
    CMediaMonitor monitor;
    const auto api = Api();
    monitor.UseLibrary(&api);
    CVxDoc doc;
    // What making the document said (no printer installed) is not the query's.
    printtest::Prepare();
    CVXPrinter printer;
    CVXPrinterAccess::DieCut62x29(printer);
    doc.GetActivePage()->m_sheet.SetPrinter(&printer);
    ASSERT_TRUE(monitor.BindPrinter(u"tape", FALSE));

    // A first start takes the busy flag before its worker runs: a second one is refused.
    fake.hold = true;
    ASSERT_TRUE(vx::StartMediaQuery(&doc, VX_ID_MEDIA_QUERY, GetCurrentThreadId(), monitor));
    EXPECT_TRUE(vx::IsMediaQueryBusy());
    EXPECT_FALSE(vx::StartMediaQuery(&doc, VX_ID_MEDIA_QUERY, GetCurrentThreadId(), monitor));
    // The document may change while the worker asks: it works on its copy.
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
    {
        std::lock_guard<std::mutex> lock(fake.lock);
        fake.hold = false;
    }
    fake.released.notify_all();
    vx::WaitForMediaQuery();
    vx::PumpMessages();
    const WORD expected = printer.MatchTapeCode(62, 29, 0).wId;
    ASSERT_EQ(expected, 0x112);
    ASSERT_EQ(ui.results.size(), 1u);
    EXPECT_EQ(ui.results[0].first, WPARAM(expected));
    EXPECT_TRUE(printtest::Boxes().empty());

    // No answer for the query with message: 5436, shown by this thread when the result arrives.
    doc.GetActivePage()->m_sheet.SetPrinter(&printer);
    fake.answer = 0;
    ASSERT_TRUE(vx::StartMediaQuery(&doc, VX_ID_MEDIA_QUERY_MESSAGE, GetCurrentThreadId(), monitor));
    vx::WaitForMediaQuery();
    EXPECT_TRUE(printtest::Boxes().empty());
    vx::PumpMessages();
    ASSERT_EQ(ui.results.size(), 2u);
    EXPECT_EQ(ui.results[1], (std::pair<WPARAM, LPARAM>(0, VX_ID_MEDIA_QUERY_MESSAGE)));
    ASSERT_EQ(printtest::Boxes().size(), 1u);
    EXPECT_NE(printtest::Boxes()[0].find(u"hordozó"), std::u16string::npos);

    // 62 x 65536 + 29 asked on this thread switches the sheet to the 62 x 29 mm label, once.
    fake.answer = 1;
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.m_format = 0x101;
    EXPECT_EQ(monitor.QueryTape(u"tape", FALSE), 62u * 65536 + 29);
    const WORD tape = vx::QueryMediaNow(&doc, monitor);
    EXPECT_EQ(tape, 0x112);
    EXPECT_TRUE(vx::ApplyMediaQueryTape(&doc, tape));
    EXPECT_EQ(sheet.m_format, 0x112u);
    EXPECT_FALSE(vx::ApplyMediaQueryTape(&doc, tape));
    EXPECT_FALSE(vx::ApplyMediaQueryTape(&doc, 0));
    doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
}

} // namespace
