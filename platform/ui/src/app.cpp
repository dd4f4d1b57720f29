/*
 * Runs a UI thread's message loop and holds the application object. Run spins a Qt event loop,
 * hangs idle passes on the event dispatcher's signals, and finishes with ExitInstance. Nested Run
 * calls on one thread chain their states through a thread-local pointer, by which QuitThread
 * reaches the innermost loop. CWinApp adds settings access that forwards to vx::CurrentProfile,
 * and the first one constructed answers AfxGetApp.
 */
#include "vx/ui/app.h"
#include "vx/ui/doc.h"
#include "vx/ui/ui_core_internal.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <cstring>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

CWinApp* g_app = nullptr;

// State of one Run call, kept on that call's stack; the code counts only once quit is set.
struct LoopState {
    QEventLoop* loop = nullptr;
    bool quit = false;
    int code = 0;
};
// The innermost running loop of this thread, null outside Run.
thread_local LoopState* t_loop = nullptr;

} // namespace

struct vx_ThreadAccess {
    static void Quit(CWinThread* t, int code) { t->m_nExitCode = code; }
};

void vx::detail::QuitThread(CWinThread* thread, int exitCode)
{
    // The code is stored in the thread object even when no loop runs, so ExitInstance can still
    // return it.
    vx_ThreadAccess::Quit(thread, exitCode);
    if (t_loop) {
        t_loop->quit = true;
        t_loop->code = exitCode;
        if (t_loop->loop)
            t_loop->loop->exit(exitCode);
    }
}

CWinThread::CWinThread()
{
    // The object stands for the thread that constructs it, so it must be built on that thread.
    m_nThreadID = GetCurrentThreadId();
    m_pQueue = vx::detail::EnsureThreadQueue();
    vx::detail::AttachThreadObject(this);
}

CWinThread::~CWinThread() { vx::detail::DetachThreadObject(this); }

CWinThread* CWinThread::GetCurrent() { return vx::detail::ThreadObject(GetCurrentThreadId()); }

int CWinThread::ExitInstance() { return m_nExitCode; }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // Messages without a window belong to the thread itself, and no window can translate them.
    if (!pMsg->hwnd)
        return FALSE;
    return vx::detail::PreTranslateWindows(pMsg);
}

void CWinThread::DispatchThreadMessage(MSG* pMsg) { DispatchMessageEntry(pMsg->message, pMsg->wParam, pMsg->lParam, nullptr); }

BOOL CWinThread::OnIdle(LONG lCount)
{
    // The update-UI broadcast goes out on the first pass of an idle period only: the main window
    // first, then its descendants.
    if (lCount <= 0) {
        if (CWnd* main = GetMainWnd(); main && main->GetSafeHwnd()) {
            main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        }
    }
    return lCount < 1;
}

LONG CWinThread::RunIdle()
{
    // An OnIdle that always wants more stops after a bound.
    LONG count = 0;
    // With the base OnIdle, count 0 returns TRUE and count 1 returns FALSE; the loop then ends at
    // 1 and the result is 2, the number of calls made.
    while (count < 1000 && OnIdle(count))
        ++count;
    return count + 1;
}

int CWinThread::Run()
{
    LoopState state;
    // Saved so that a nested Run, such as one started from a handler, gives the outer loop its
    // place back.
    LoopState* outer = t_loop;
    t_loop = &state;
    QEventLoop loop;
    state.loop = &loop;
    // Counts the passes of the current idle period; -1 means that idle work is done until new
    // activity comes.
    LONG idleCount = 0;
    bool selfWake = false;
    QMetaObject::Connection c1, c2;
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // The idle pass runs when the queue is empty; an OnIdle that wants more time wakes
        // the loop once more, and any other message starts the count again.
        c1 = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (vx::detail::TakeActivity())
                idleCount = 0;
            else if (idleCount < 0)
                return;
            // From 0, the base OnIdle asks for more and the count becomes 1; the next pass returns
            // FALSE and sets -1, after which the loop may block without calling OnIdle again.
            if (OnIdle(idleCount)) {
                ++idleCount;
                // Marks the wake caused by the zero timer. Without the mark, the awake handler
                // would note it as activity, and the idle count would restart again and again.
                selfWake = true;
                QTimer::singleShot(0, &loop, [] {});
            } else {
                idleCount = -1;
            }
        });
        c2 = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, [&] {
            if (selfWake)
                selfWake = false;
            else
                vx::detail::NoteActivity();
        });
    }
    // Leaving a QEventLoop that has not started has no effect, so a quit recorded before this
    // point must be caught by the flag.
    if (!state.quit)
        loop.exec();
    // The handlers refer to locals of this call, so they are cut before ExitInstance, which an
    // override may use to run more events.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    t_loop = outer;
    // A loop that ended without QuitThread leaves the thread's exit code as it was.
    if (state.quit)
        m_nExitCode = state.code;
    return ExitInstance();
}

// The message goes to the calling thread, so this must be called on the thread that is to end.
void PostQuitMessage(int nExitCode) { PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, WPARAM(nExitCode), 0); }

// ---- the application ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (lpszAppName)
        m_strAppName = lpszAppName;
    // The raw pointer looks into the string member. Code that changes the string must fetch the
    // pointer again, as SetRegistryKey does for its own pair.
    m_pszAppName = m_strAppName.GetString();
    m_strProfileName = m_strAppName;
    m_pszProfileName = m_strProfileName.GetString();
    vx::CurrentProfile().SetProfileName(m_strProfileName.View());
    if (!g_app)
        g_app = this;
}

CWinApp::~CWinApp()
{
    delete m_pDocManager;
    // Destroying a second application object leaves the registered one in place.
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::ExitInstance() { return m_nExitCode; }

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : u"";
    m_pszRegistryKey = m_strRegistryKey.GetString();
    vx::CurrentProfile().SetRegistryKey(m_strRegistryKey.View());
    vx::CurrentProfile().SetProfileName(m_strProfileName.View());
}

UINT CWinApp::GetProfileInt(LPCTSTR s, LPCTSTR e, int d) { return vx::CurrentProfile().GetProfileIntW(s, e, d); }

CString CWinApp::GetProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR d)
{
    return CString(vx::CurrentProfile().GetProfileStringW(s, e, d));
}

BOOL CWinApp::GetProfileBinary(LPCTSTR s, LPCTSTR e, LPBYTE* ppData, UINT* pBytes)
{
    if (!ppData || !pBytes)
        return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    // Both outputs are cleared by now, so a failed read leaves the caller a null pointer and a
    // zero count.
    std::vector<BYTE> data;
    if (!vx::CurrentProfile().GetProfileBinary(s, e, data))
        return FALSE;
    // The caller frees the data with delete[], as the classic function asks.
    *ppData = new BYTE[data.size() ? data.size() : 1];
    // An empty value still succeeds, with a one-byte block and a count of 0, so the caller has a
    // block to free in that case too.
    if (!data.empty())
        std::memcpy(*ppData, data.data(), data.size());
    *pBytes = UINT(data.size());
    return TRUE;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR s, LPCTSTR e, int v) { return vx::CurrentProfile().WriteProfileInt(s, e, v); }

BOOL CWinApp::WriteProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR v)
{
    return vx::CurrentProfile().WriteProfileStringW(s, e, v);
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR s, LPCTSTR e, LPBYTE p, UINT n)
{
    return vx::CurrentProfile().WriteProfileBinary(s, e, p, n);
}

HKEY CWinApp::GetAppRegistryKey() { return vx::CurrentProfile().GetAppRegistryKey(); }
HKEY CWinApp::GetSectionKey(LPCTSTR s) { return vx::CurrentProfile().GetSectionKey(s); }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd()
{
    // The calling thread's own main window comes first; a thread without one falls back to the
    // application's.
    if (CWinThread* t = CWinThread::GetCurrent(); t && t->m_pMainWnd)
        return t->m_pMainWnd;
    return g_app ? g_app->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName() { return g_app ? g_app->m_pszAppName : u""; }

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    // The null check matters: a null library passed to LoadCursorW selects the system cursors, as
    // LoadStandardCursor does on purpose.
    HINSTANCE lib = AfxGetResourceHandle();
    return lib ? ::LoadCursorW(lib, nIDResource) : nullptr;
}

HCURSOR CWinApp::LoadStandardCursor(UINT nIDCursor) const { return ::LoadCursorW(nullptr, nIDCursor); }

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    // As with cursors, a null library must not turn this into a lookup of a system icon.
    HINSTANCE lib = AfxGetResourceHandle();
    return lib ? ::LoadIconW(lib, nIDResource) : nullptr;
}
