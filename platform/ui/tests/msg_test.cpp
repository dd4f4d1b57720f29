/*
 * Sends, posts and times messages against small recording windows and an application object, then
 * compares what their handlers logged. A send runs its handler before it returns, while a post
 * waits until the queue is pumped, so many tests check a log before and after pumping. The window
 * classes form a chain of message maps searched from the derived class to the base. Handlers run
 * on the UI thread; worker threads hand results back through atomics and are joined before the
 * final checks. The fixture creates the test application first and pumps leftovers after each
 * test.
 */
#include "vx/testing/testapp.h"
#include "vx/ui/app.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_LOG = WM_APP + 1;
constexpr UINT WM_SEND_AND_POST = WM_APP + 2;
constexpr UINT WM_ANSWER = WM_APP + 3;
constexpr UINT WM_BASE_ONLY = WM_USER + 7;

// Runs the UI thread's queue until the condition holds (or a generous limit passes, so a
// broken delivery fails the test instead of hanging it).
template <class F>
bool PumpUntil(F done)
{
    // The steady clock ignores changes of the system time, so the 20 second limit can't shrink or
    // stretch.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        // Pending events are handled for about 10 ms at most before the condition is checked
        // again. This call is also what lets a worker's SendMessage finish, since its handler has
        // to run on this thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class LogWndBase : public CWnd {
public:
    std::vector<std::string> log;
    LRESULT OnBaseOnly(WPARAM w, LPARAM) { log.push_back("base" + std::to_string(w)); return 11; }
    // Shares WM_LOG with a handler of the derived class, so "base-log" in a LogWnd's log would
    // mean that the lookup order broke.
    LRESULT OnLogBase(WPARAM, LPARAM) { log.push_back("base-log"); return 0; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LogWndBase, CWnd)
    ON_MESSAGE(WM_BASE_ONLY, OnBaseOnly)
    ON_MESSAGE(WM_LOG, OnLogBase)
END_MESSAGE_MAP()

class LogWnd : public LogWndBase {
public:
    // Set by OnAnswer to the thread it runs on, so that a send from a worker can be shown to
    // execute on the UI thread.
    std::atomic<DWORD> handlerThread{0};
    std::vector<UINT_PTR> timers;
    bool created = false;
    bool failCreate = false;
    // Counts the final notification of a window's life. Tests expect exactly one per window, also
    // when creation fails halfway.
    int ncDestroyed = 0;

    int OnCreate(LPCREATESTRUCT cs)
    {
        created = cs != nullptr;
        // A result of -1 from WM_CREATE makes Create fail and takes the half-made window down
        // again.
        return failCreate ? -1 : 0;
    }
    LRESULT OnLog(WPARAM w, LPARAM) { log.push_back("post" + std::to_string(w)); return 0; }
    LRESULT OnSendAndPost(WPARAM, LPARAM)
    {
        // Only queues the message, even though the target is this same window, so
        // "send-handler-end" is logged before "post99".
        PostMessage(WM_LOG, 99);
        log.push_back("send-handler-end");
        return 5;
    }
    LRESULT OnAnswer(WPARAM w, LPARAM l)
    {
        handlerThread = GetCurrentThreadId();
        return LRESULT(w + WPARAM(l));
    }
    void OnTimer(UINT_PTR id) { timers.push_back(id); }
    // Doesn't delete the object, so windows can live on the stack and their counters can still be
    // read after the handle is gone.
    void PostNcDestroy() override { ++ncDestroyed; }
    DECLARE_MESSAGE_MAP()
};

// WM_BASE_ONLY has no entry here, so its lookup goes on to the map of LogWndBase. WM_LOG is found
// here and the search stops.
BEGIN_MESSAGE_MAP(LogWnd, LogWndBase)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_LOG, OnLog)
    ON_MESSAGE(WM_SEND_AND_POST, OnSendAndPost)
    ON_MESSAGE(WM_ANSWER, OnAnswer)
END_MESSAGE_MAP()

constexpr UINT WM_THREAD_JOB = WM_APP + 20;
constexpr UINT WM_THREAD_EATEN = WM_APP + 21;

// Records thread messages from two places in one list: the PreTranslateMessage filter and the
// message map. The shared list lets a test check the order across both.
class TestThreadApp : public CWinApp {
public:
    TestThreadApp() : CWinApp(u"MsgTest") {}
    std::vector<std::pair<UINT, WPARAM>> received;
    int idleCalls = 0;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Thread messages carry no window handle. TRUE ends the handling here, and since
        // WM_THREAD_EATEN has no map entry, this is the one place that can record it.
        if (!pMsg->hwnd && pMsg->message == WM_THREAD_EATEN) {
            received.emplace_back(pMsg->message, pMsg->wParam);
            return TRUE;
        }
        return CWinApp::PreTranslateMessage(pMsg);
    }
    void OnJob(WPARAM w, LPARAM) { received.emplace_back(WM_THREAD_JOB, w); }
    BOOL OnIdle(LONG lCount) override
    {
        ++idleCalls;
        CWinApp::OnIdle(lCount);
        // Asks for another pass at counts 0 and 1 and stops at 2, whatever the base class
        // returned, so an idle round makes three calls.
        return lCount < 2;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestThreadApp, CWinApp)
    ON_THREAD_MESSAGE(WM_THREAD_JOB, OnJob)
END_MESSAGE_MAP()

class MsgTest : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
    // Empties the queue so that a message left by one test can't arrive during the next. Windows
    // local to the test body are already destroyed by then.
    void TearDown() override { vx::PumpMessages(); }
    static BOOL CreateTop(CWnd& w, LPCTSTR name = u"top")
    {
        return w.Create(u"VxTest", name, WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0);
    }
};

TEST_F(MsgTest, MapsFindDerivedHandlersFirstThenBase)
{
    LogWnd w;
    ASSERT_TRUE(CreateTop(w));
    EXPECT_TRUE(w.created);
    EXPECT_EQ(w.SendMessage(WM_LOG, 1), 0);
    EXPECT_EQ(w.SendMessage(WM_BASE_ONLY, 2), 11);
    EXPECT_EQ(w.log, (std::vector<std::string>{"post1", "base2"}));
    // A message nobody maps goes to DefWindowProc: window text round trip.
    EXPECT_EQ(w.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Hello")), TRUE);
    // Filled with 'x' so that a missing terminator would show. The size 4 includes the terminator,
    // so "Hello" is cut to "Hel" and the result is 3, the characters copied without it.
    char16_t buf[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(w.SendMessage(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buf)), 3);
    EXPECT_EQ(std::u16string(buf), u"Hel");
    EXPECT_EQ(w.SendMessage(WM_GETTEXTLENGTH), 5);
    EXPECT_EQ(w.SendMessage(WM_USER + 999), 0);
}

TEST_F(MsgTest, RegisteredMessagesAreStableAndCaseInsensitive)
{
    UINT a = RegisterWindowMessage(u"VxTest.Message");
    // Registered messages start at 0xC000, above the WM_APP range, so they can't collide with the
    // constants at the top.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(u"vxtest.MESSAGE"), a);
    EXPECT_NE(RegisterWindowMessage(u"VxTest.Other"), a);
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}

TEST_F(MsgTest, PostInsideSendArrivesAfterSendReturnsAndPostsKeepOrder)
{
    LogWnd w;
    ASSERT_TRUE(CreateTop(w));
    EXPECT_TRUE(w.PostMessage(WM_LOG, 1));
    EXPECT_TRUE(::PostMessage(w.m_hWnd, WM_LOG, 2, 0));
    // Posts 1 and 2 are already queued, yet the sent message overtakes them. Its handler adds 99
    // behind them, and 3 follows below, which gives the order 1, 2, 99, 3.
    EXPECT_EQ(w.SendMessage(WM_SEND_AND_POST), 5);
    w.log.push_back("after-send");
    EXPECT_TRUE(w.PostMessage(WM_LOG, 3));
    EXPECT_EQ(w.log, (std::vector<std::string>{"send-handler-end", "after-send"}));
    vx::PumpMessages();
    EXPECT_EQ(w.log, (std::vector<std::string>{"send-handler-end", "after-send", "post1", "post2", "post99", "post3"}));
}

TEST_F(MsgTest, PostsToADestroyedWindowAreDropped)
{
    LogWnd w;
    ASSERT_TRUE(CreateTop(w));
    HWND h = w.m_hWnd;
    // Queued while the window is alive, but not yet delivered when it is destroyed; the pump below
    // must drop it rather than call the handler.
    EXPECT_TRUE(w.PostMessage(WM_LOG, 1));
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.ncDestroyed, 1);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(::PostMessage(h, WM_LOG, 2, 0));
    EXPECT_EQ(::SendMessage(h, WM_LOG, 3, 0), 0);
    vx::PumpMessages();
    EXPECT_TRUE(w.log.empty());
    EXPECT_FALSE(w.DestroyWindow());
}

TEST_F(MsgTest, FailedCreateLeavesNoWindow)
{
    LogWnd w;
    w.failCreate = true;
    EXPECT_FALSE(CreateTop(w));
    EXPECT_EQ(w.m_hWnd, nullptr);
    // OnCreate ran and failed, so the window existed for a moment and still gets its one
    // PostNcDestroy.
    EXPECT_EQ(w.ncDestroyed, 1);
    LogWnd child;
    // A WS_CHILD window needs a parent, so creation is refused.
    EXPECT_FALSE(child.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 1, 1), nullptr, 5));
}

TEST_F(MsgTest, WorkerThreadPostsAndSendsToTheUiThread)
{
    LogWnd w;
    ASSERT_TRUE(CreateTop(w));
    const DWORD ui = GetCurrentThreadId();
    HWND h = w.m_hWnd;
    // Starts at a value that the handler's sum can't give here, so an answer that never arrived is
    // not mistaken for a result.
    std::atomic<LRESULT> answer{-1};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (WPARAM i = 1; i <= 3; ++i)
            ::PostMessage(h, WM_LOG, i, 0);
        // Waits while the UI thread runs the handler; the posts before it are already queued.
        answer = ::SendMessage(h, WM_ANSWER, 40, 2);
        finished = true;
    });
    // The queue must be pumped before the join: the worker is blocked in SendMessage until this
    // thread runs OnAnswer, and joining first would leave both waiting for each other.
    ASSERT_TRUE(PumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(w.handlerThread.load(), ui);
    // Some posts may have been handled during PumpUntil; this delivers any that remain.
    vx::PumpMessages();
    EXPECT_EQ(w.log, (std::vector<std::string>{"post1", "post2", "post3"}));
}

TEST_F(MsgTest, SendFromWorkerToAWindowThatGoesAwayReturnsZero)
{
    auto* w = new LogWnd;
    ASSERT_TRUE(CreateTop(*w));
    HWND h = w->m_hWnd;
    delete w; // the handle dies before the worker's message is delivered
    std::atomic<LRESULT> answer{-1};
    std::thread worker([&] { answer = ::SendMessage(h, WM_ANSWER, 1, 1); });
    // Nothing pumps here, so the join returns only if a send to a dead handle gives up without
    // help from the UI thread.
    worker.join();
    EXPECT_EQ(answer.load(), 0);
}

TEST_F(MsgTest, ThreadMessagesFromWorkersReachTheApplication)
{
    TestThreadApp app;
    const DWORD ui = app.m_nThreadID;
    EXPECT_EQ(ui, GetCurrentThreadId());
    std::thread worker([&] {
        EXPECT_TRUE(PostThreadMessage(ui, WM_THREAD_JOB, 1, 0));
        EXPECT_TRUE(PostThreadMessage(ui, WM_THREAD_EATEN, 2, 0));
        EXPECT_TRUE(PostThreadMessage(ui, WM_THREAD_JOB, 3, 0));
        // No thread with a queue has this id, so the post is refused and the value 4 must not turn
        // up in the list below.
        EXPECT_FALSE(PostThreadMessage(0x7FFFFFFF, WM_THREAD_JOB, 4, 0));
    });
    worker.join();
    vx::PumpMessages();
    using R = std::vector<std::pair<UINT, WPARAM>>;
    EXPECT_EQ(app.received, (R{{WM_THREAD_JOB, 1}, {WM_THREAD_EATEN, 2}, {WM_THREAD_JOB, 3}}));
}

TEST_F(MsgTest, RunReturnsOnQuitAfterIdle)
{
    TestThreadApp app;
    PostThreadMessage(app.m_nThreadID, WM_THREAD_JOB, 7, 0);
    std::thread worker([&] { PostThreadMessage(app.m_nThreadID, WM_THREAD_JOB, 8, 0); });
    // Joining before Run fixes the order: 7 is queued first, then 8.
    worker.join();
    // Has to be armed before Run, which blocks until it sees the quit message. The exit code 3
    // becomes the result of Run.
    QTimer::singleShot(0, [] { PostQuitMessage(3); });
    EXPECT_EQ(app.Run(), 3);
    using R = std::vector<std::pair<UINT, WPARAM>>;
    EXPECT_EQ(app.received, (R{{WM_THREAD_JOB, 7}, {WM_THREAD_JOB, 8}}));
}

TEST_F(MsgTest, IdlePassCountsUntilOnIdleDeclines)
{
    TestThreadApp app;
    EXPECT_EQ(app.RunIdle(), 3); // counts 0, 1, 2
    EXPECT_EQ(app.idleCalls, 3);
}

TEST_F(MsgTest, TimersFireOnTheFakeClock)
{
    // Timers follow this clock, so time moves only through Advance. It is declared before the
    // window and therefore outlives it.
    vx::FakeTimerClock clock;
    LogWnd w;
    ASSERT_TRUE(CreateTop(w));
    EXPECT_EQ(w.SetTimer(7, 100, nullptr), 7u);
    EXPECT_EQ(w.SetTimer(8, 30, nullptr), 8u);
    // Id 0 is refused with 0, so it can't be told apart from a failure.
    EXPECT_EQ(w.SetTimer(0, 30, nullptr), 0u);
    clock.Advance(29);
    EXPECT_TRUE(w.timers.empty());
    clock.Advance(1);
    EXPECT_EQ(w.timers, (std::vector<UINT_PTR>{8}));
    w.timers.clear();
    // 70 ms later: timer 8 missed two periods (one WM_TIMER), timer 7 is due now.
    clock.Advance(70);
    // The clock stands at 100. Timer 8 was due at 60 and 90 and timer 7 at 100, so the single
    // message of 8 comes first.
    EXPECT_EQ(w.timers, (std::vector<UINT_PTR>{8, 7}));
    w.timers.clear();
    EXPECT_TRUE(w.KillTimer(8));
    EXPECT_FALSE(w.KillTimer(8));
    clock.Advance(100);
    EXPECT_EQ(w.timers, (std::vector<UINT_PTR>{7}));
    w.timers.clear();
    // Setting an existing id restarts it.
    clock.Advance(50);
    // The clock is at 250 and timer 7 would fire at 300. The restart moves that to 350, so nothing
    // comes at 349.
    w.SetTimer(7, 100, nullptr);
    clock.Advance(99);
    EXPECT_TRUE(w.timers.empty());
    clock.Advance(1);
    EXPECT_EQ(w.timers, (std::vector<UINT_PTR>{7}));
    // A destroyed window's timers are gone.
    w.timers.clear();
    w.DestroyWindow();
    clock.Advance(1000);
    EXPECT_TRUE(w.timers.empty());
}

TEST_F(MsgTest, PropertiesAndFindWindow)
{
    LogWnd a, b;
    ASSERT_TRUE(CreateTop(a, u"First"));
    ASSERT_TRUE(CreateTop(b, u"Second"));
    int marker = 0;
    EXPECT_TRUE(::SetProp(b.m_hWnd, u"Vx.Role", &marker));
    // An empty property name is refused, while the lookups below match names without regard to
    // case.
    EXPECT_FALSE(::SetProp(b.m_hWnd, u"", &marker));
    EXPECT_EQ(::GetProp(b.m_hWnd, u"vx.role"), &marker);
    EXPECT_EQ(a.GetProp(u"Vx.Role"), nullptr);
    EXPECT_EQ(vx::FindWindowByProp(u"VX.ROLE"), b.m_hWnd);
    // The second argument limits where the search looks; b is a separate top-level window and
    // isn't found from a.
    EXPECT_EQ(vx::FindWindowByProp(u"Vx.Role", &a), nullptr);
    // Both windows have the same class, so the title decides. A null class or title matches
    // anything.
    EXPECT_EQ(::FindWindow(u"vxtest", u"Second"), b.m_hWnd);
    EXPECT_EQ(::FindWindow(nullptr, u"First"), a.m_hWnd);
    EXPECT_EQ(::FindWindow(u"Other", nullptr), nullptr);
    EXPECT_EQ(::RemoveProp(b.m_hWnd, u"Vx.Role"), &marker);
    EXPECT_EQ(vx::FindWindowByProp(u"Vx.Role"), nullptr);
    b.SetProp(u"Vx.Role", &marker);
    // Destroying the window drops its properties too, so a search can't return a dead handle.
    b.DestroyWindow();
    EXPECT_EQ(vx::FindWindowByProp(u"Vx.Role"), nullptr);
}

TEST_F(MsgTest, ChildrenParentsAndState)
{
    LogWnd top;
    ASSERT_TRUE(CreateTop(top));
    LogWnd c1, c2, grand;
    ASSERT_TRUE(c1.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 20, 60, 50), &top, 101));
    ASSERT_TRUE(c2.Create(nullptr, nullptr, WS_CHILD | WS_DISABLED, CRect(0, 0, 5, 5), &top, 102));
    ASSERT_TRUE(grand.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 5, 5), &c1, 103));
    EXPECT_EQ(top.GetDlgItem(101), &c1);
    EXPECT_EQ(top.GetDlgItem(102), &c2);
    EXPECT_EQ(top.GetDlgItem(103), nullptr); // not a direct child
    EXPECT_EQ(c1.GetDlgItem(103), &grand);
    EXPECT_EQ(grand.GetParent(), &c1);
    EXPECT_EQ(grand.GetTopLevelParent(), &top);
    EXPECT_TRUE(top.IsChild(&grand));
    EXPECT_FALSE(c2.IsChild(&grand));
    EXPECT_FALSE(c2.IsWindowEnabled());
    EXPECT_TRUE(c2.GetStyle() & WS_DISABLED);
    c2.EnableWindow(TRUE);
    EXPECT_TRUE(c2.IsWindowEnabled());
    CRect rc;
    c1.GetClientRect(&rc);
    // The child spans 10 to 60 and 20 to 50 in its parent, so its client area is 50 by 30 with its
    // own origin at 0, 0.
    EXPECT_EQ(rc, CRect(0, 0, 50, 30));
    // The last two arguments are width and height, unlike the right and bottom edges that CRect
    // takes.
    c1.MoveWindow(1, 2, 30, 40);
    c1.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 30, 40));
    // Visible only once the top window shows.
    EXPECT_FALSE(c1.IsWindowVisible());
    top.ShowWindow(SW_SHOW);
    EXPECT_TRUE(c1.IsWindowVisible());
    EXPECT_FALSE(c2.IsWindowVisible());
    HWND g = grand.m_hWnd;
    // Takes the whole tree down, grandchild included. The CWnd objects stay on the stack with
    // their handles cleared.
    top.DestroyWindow();
    EXPECT_FALSE(IsWindow(g));
    EXPECT_EQ(grand.ncDestroyed, 1);
    EXPECT_EQ(c1.m_hWnd, nullptr);
}

class AccelWnd : public LogWnd {
public:
    HACCEL accel = nullptr;
    std::vector<UINT> commands;
    // Runs before the key is dispatched. A match sends the command to this window, where OnCommand
    // records it, and the nonzero result keeps the key from being handled again.
    BOOL PreTranslateMessage(MSG* pMsg) override { return TranslateAccelerator(m_hWnd, accel, pMsg); }
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        commands.push_back(LOWORD(w));
        return TRUE;
    }
};

TEST_F(MsgTest, AcceleratorsTurnKeysIntoCommands)
{
    AccelWnd w;
    ASSERT_TRUE(CreateTop(w));
    // Modifiers must match exactly: Delete alone doesn't trigger the Shift entry. VK_F1 + 4 is F5.
    const ACCEL table[] = {{FVIRTKEY | FCONTROL, 'C', 200}, {FVIRTKEY, VK_F1 + 4, 201}, {FVIRTKEY | FSHIFT, VK_DELETE, 202}};
    w.accel = CreateAcceleratorTable(table, 3);
    ASSERT_NE(w.accel, nullptr);
    QTest::keyClick(w.GetWidget(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(w.GetWidget(), Qt::Key_C); // no Ctrl: no command
    QTest::keyClick(w.GetWidget(), Qt::Key_F5);
    QTest::keyClick(w.GetWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(w.GetWidget(), Qt::Key_Delete);
    EXPECT_EQ(w.commands, (std::vector<UINT>{200, 201, 202}));
    EXPECT_TRUE(DestroyAcceleratorTable(w.accel));
    EXPECT_EQ(CreateAcceleratorTable(table, 0), nullptr);
}

} // namespace

// Records context menu requests with the window they came from, which can be a child that has no
// handler of its own.
class MenuWnd : public LogWnd {
public:
    std::vector<std::pair<CWnd*, CPoint>> menus;
    void OnContextMenu(CWnd* wnd, CPoint point) { menus.emplace_back(wnd, point); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuWnd, LogWnd)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

TEST_F(MsgTest, AnUntakenRightClickAsksTheNearestHandlerForAContextMenuAtItsScreenPoint)
{
    MenuWnd top;
    ASSERT_TRUE(CreateTop(top));
    LogWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 20, 60, 50), &top, 101));
    top.ShowWindow(SW_SHOW);
    // The point is in the child's client coordinates. The child leaves the click unhandled, so it
    // turns into a context menu request that climbs to the parent.
    child.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 7));
    ASSERT_EQ(top.menus.size(), 1u);
    EXPECT_EQ(top.menus[0].first, &child);
    CPoint expected(5, 7);
    // The handler gets screen coordinates, so the expected point is converted through the child,
    // not through top.
    child.ClientToScreen(&expected);
    EXPECT_EQ(top.menus[0].second, expected);
    top.DestroyWindow();
}
