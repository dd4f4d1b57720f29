/*
 * Gives QWidget-based windows the Win32 message model. A window pairs a widget with an event
 * filter and a handle in a process-wide table; the filter hands Qt events to TranslateWidgetEvent,
 * which turns them into messages for WindowProc, and from there they reach the message map or
 * DefWindowProc. Posted messages and sends from other threads travel as Qt events to a queue
 * object of the owning thread. Timers share one table and one QTimer, on a clock that can be
 * replaced. Messages flow from AttachWidget until ReleaseWindow drops the handle.
 */
#include "vx/ui/wnd.h"
#include "vx/base/crt.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/cursor.h"
#include "vx/ui/keyscan.h"
#include "vx/ui/ui_core_internal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QScrollBar>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <unordered_map>
#include <vector>

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace vx {
constexpr WPARAM MakeWParam(WORD lo, WORD hi) { return WPARAM(MAKELONG(lo, hi)); }
// The scroll codes by value (their names live with the controls for now).
constexpr UINT kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5, kTop = 6,
               kBottom = 7, kEndScroll = 8;
} // namespace vx

DWORD GetCurrentThreadId()
{
    // Cached for each thread, because SendMessage compares the id on every call.
    static thread_local DWORD id = DWORD(::syscall(SYS_gettid));
    return id;
}

// ---- handles ----------------------------------------------------------------------------------

namespace {

// Both containers must hold the same handles, since GetChildren and the searches look up each
// entry of order in windows without a check. The mutex is not recursive: code that holds it must
// not call FromHandle, FromWidget, GetParent or GetChildren. SetWindowPos also rearranges order,
// so for child windows it doubles as the stacking order.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<HWND, CWnd*> windows;
    std::vector<HWND> order; // creation order, for searches
    std::uintptr_t next = 0x10000;
};

HandleTable& Handles()
{
    // Never freed, so windows destroyed during program exit still find the table.
    static HandleTable* table = new HandleTable;
    return *table;
}

// Handles rise by 4, starting with 0x10004, and are not handed out again. A stale handle, such as
// one in a message still queued, therefore fails its lookup instead of reaching a newer window.
HWND NewHandle(CWnd* wnd)
{
    auto& t = Handles();
    std::lock_guard lock(t.mutex);
    t.next += 4;
    HWND h = reinterpret_cast<HWND>(t.next);
    t.windows[h] = wnd;
    t.order.push_back(h);
    return h;
}

void FreeHandle(HWND h)
{
    auto& t = Handles();
    std::lock_guard lock(t.mutex);
    t.windows.erase(h);
    t.order.erase(std::remove(t.order.begin(), t.order.end(), h), t.order.end());
}

// Upper-casing makes property names ignore case, so "Key" and "KEY" share an entry. A null name
// becomes the empty one, which SetProp refuses to store, so looking it up finds nothing.
std::u16string PropKey(LPCTSTR name)
{
    std::u16string key(name ? name : u"");
    vx::MakeUpper(key);
    return key;
}

// The message being handled on this thread, for Default().
struct CurrentMessage {
    CWnd* wnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Set when the message falls through to DefWindowProc. TranslateWidgetEvent reads it to decide
    // whether Qt should go on with the event.
    bool reachedDefault;
    // The message that was being handled when this one was sent; it becomes current again
    // afterwards.
    CurrentMessage* outer;
};
// Points into the stack frame of the handling call, so it must be put back before that frame ends.
thread_local CurrentMessage* t_current = nullptr;
// Modifiers of the last key or mouse event translated on this thread, which is what GetKeyState
// reports.
thread_local Qt::KeyboardModifiers t_keyModifiers;

// ---- queues -----------------------------------------------------------------------------------

const QEvent::Type kPostedEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kSendEvent = QEvent::Type(QEvent::registerEventType());

// Holds its own copy of the message, as the poster's MSG is gone by the time of delivery. Qt
// deletes the event afterwards.
struct PostedEvent : QEvent {
    explicit PostedEvent(const MSG& m) : QEvent(kPostedEvent), msg(m) {}
    MSG msg;
};

// A send from another thread: the sender waits on the future of result until the owning thread
// fills it in.
struct SendEvent : QEvent {
    SendEvent(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(kSendEvent), hwnd(h), message(m), wParam(w), lParam(l) {}
    ~SendEvent() override
    {
        // An event dropped without delivery, or whose handler throws, still answers 0. Otherwise
        // the waiting sender would get a broken promise exception.
        if (!answered)
            result.set_value(0);
    }
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::promise<LRESULT> result;
    bool answered = false;
};

// Receives the queued messages of one thread. Qt delivers events on the thread a QObject belongs
// to, so the queue must be created on the thread it serves.
class MsgQueue : public QObject {
public:
    explicit MsgQueue(DWORD tid) : threadId(tid) {}
    bool event(QEvent* e) override
    {
        if (e->type() == kPostedEvent) {
            // Taken off the count before dispatch, so a handler that pumps messages does not count
            // the one it is handling.
            --pending;
            vx::detail::DispatchQueued(static_cast<PostedEvent*>(e)->msg);
            vx::detail::NoteActivity();
            return true;
        }
        if (e->type() == kSendEvent) {
            auto* s = static_cast<SendEvent*>(e);
            LRESULT r = 0;
            // The window may have gone since the send, and then the answer is 0. Otherwise this
            // SendMessage runs on the window's own thread and takes the direct path.
            if (CWnd* w = CWnd::FromHandle(s->hwnd))
                r = w->SendMessage(s->message, s->wParam, s->lParam);
            // Keeps the destructor from setting the promise a second time, which would throw.
            s->answered = true;
            s->result.set_value(r);
            vx::detail::NoteActivity();
            return true;
        }
        return QObject::event(e);
    }
    DWORD threadId;
    // Read and written only under the mutex of the queue table.
    CWinThread* owner = nullptr;
    // Posted messages not yet dispatched; sends are not counted. PumpMessages uses it to see
    // whether another round is needed.
    std::atomic<int> pending{0};
};

struct QueueTable {
    std::mutex mutex;
    std::unordered_map<DWORD, MsgQueue*> queues;
};

QueueTable& Queues()
{
    static QueueTable* table = new QueueTable;
    return *table;
}

// Fails for a thread without a queue. A thread gets one when it creates its first window or
// attaches its thread object.
bool PostTo(DWORD threadId, const MSG& msg)
{
    auto& q = Queues();
    std::lock_guard lock(q.mutex);
    auto it = q.queues.find(threadId);
    if (it == q.queues.end())
        return false;
    // Counted before posting, because the receiving thread may dispatch the event and count it
    // down at once.
    ++it->second->pending;
    QCoreApplication::postEvent(it->second, new PostedEvent(msg));
    return true;
}

// Raised after a queued message or send has been handled and cleared by TakeActivity. It starts
// raised, so the first TakeActivity returns true.
std::atomic<bool> g_activity{true};

} // namespace

namespace vx::detail {

// Creates the calling thread's queue on first use and returns the same one afterwards.
QObject* EnsureThreadQueue()
{
    DWORD tid = GetCurrentThreadId();
    auto& q = Queues();
    std::lock_guard lock(q.mutex);
    auto& slot = q.queues[tid];
    if (!slot)
        slot = new MsgQueue(tid);
    return slot;
}

void AttachThreadObject(CWinThread* thread)
{
    // EnsureThreadQueue locks the same mutex, so the lock below must wait until it has returned.
    auto* queue = static_cast<MsgQueue*>(EnsureThreadQueue());
    std::lock_guard lock(Queues().mutex);
    queue->owner = thread;
}

// Finds the queue by its owner rather than by the current thread, so it also works when called
// from another thread.
void DetachThreadObject(CWinThread* thread)
{
    auto& q = Queues();
    std::lock_guard lock(q.mutex);
    for (auto& [tid, queue] : q.queues) {
        if (queue->owner == thread)
            queue->owner = nullptr;
    }
}

CWinThread* ThreadObject(DWORD threadId)
{
    auto& q = Queues();
    std::lock_guard lock(q.mutex);
    auto it = q.queues.find(threadId);
    return it == q.queues.end() ? nullptr : it->second->owner;
}

// Offers the message to its window and then to each parent in turn. TRUE means that it was taken
// or that a hook destroyed the target; in both cases the caller must not dispatch it.
BOOL PreTranslateWindows(MSG* msg)
{
    for (CWnd* w = CWnd::FromHandle(msg->hwnd); w; w = w->GetParent()) {
        if (w->PreTranslateMessage(msg))
            return TRUE;
        if (!IsWindow(msg->hwnd))
            return TRUE;
    }
    return FALSE;
}

// Delivers one posted message on the current thread. Without a window it belongs to the thread
// object and is dropped if there is none; WM_QUIT ends the thread before any pre-translation.
void DispatchQueued(MSG& msg)
{
    CWinThread* thread = ThreadObject(GetCurrentThreadId());
    if (!msg.hwnd) {
        if (!thread)
            return;
        if (msg.message == WM_QUIT) {
            QuitThread(thread, int(msg.wParam));
            return;
        }
        if (!thread->PreTranslateMessage(&msg))
            thread->DispatchThreadMessage(&msg);
        return;
    }
    // A posted message can outlive its window.
    if (!IsWindow(msg.hwnd))
        return;
    // A thread object decides on pre-translation itself; the walk over the windows is for threads
    // without one.
    if (thread ? thread->PreTranslateMessage(&msg) : PreTranslateWindows(&msg))
        return;
    // Looked up afresh, since pre-translation may have destroyed the window.
    if (CWnd* w = CWnd::FromHandle(msg.hwnd))
        w->SendMessage(msg.message, msg.wParam, msg.lParam);
}

void NoteActivity() { g_activity = true; }
// Reading and clearing in one step means that activity noted by another thread in between is not
// lost.
bool TakeActivity() { return g_activity.exchange(false); }

} // namespace vx::detail

// ---- timers -----------------------------------------------------------------------------------

namespace {

// The window and id together name a timer, and SetTimer keeps that pair unique. The due time is in
// milliseconds on the clock of TimerClockNow, and the interval is at least 1 because FireDueTimers
// divides by it.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    ULONGLONG due;
};

struct TimerTable {
    std::vector<Timer> timers;
    // While set, the QTimer stays stopped and timers fire only through Advance.
    bool fake = false;
    ULONGLONG fakeNow = 0;
    // The application object owns the QTimer. The guarded pointer turns null when that is deleted,
    // and ScheduleTimers then makes a new one.
    QPointer<QTimer> qtimer;
};

TimerTable& Timers()
{
    static TimerTable table; // UI thread only
    return table;
}

ULONGLONG RealNow()
{
    using namespace std::chrono;
    // The steady clock keeps timers right when the system time is changed.
    return ULONGLONG(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ScheduleTimers();

// Sends WM_TIMER for what is due at one fixed moment. It works from a copy because handlers may
// change the table during the loop.
void FireDueTimers()
{
    auto& t = Timers();
    const ULONGLONG now = vx::TimerClockNow();
    // Earliest first; a handler may set or kill timers, so each is looked up again.
    std::vector<Timer> due;
    for (const auto& tm : t.timers) {
        if (tm.due <= now)
            due.push_back(tm);
    }
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
    for (const auto& d : due) {
        auto it = std::find_if(t.timers.begin(), t.timers.end(),
                               [&](const Timer& x) { return x.hwnd == d.hwnd && x.id == d.id; });
        // An earlier handler may have killed this timer or set it again for later.
        if (it == t.timers.end() || it->due > now)
            continue;
        // Missed periods merge into one WM_TIMER.
        ULONGLONG periods = (now - it->due) / it->interval + 1;
        // For an interval of 100 due at 1000, a call at 1250 gives 250 / 100 + 1 = 3 periods: one
        // message, and the next due time is 1300. The due time moves before the message goes out,
        // so a handler that lets timers run again does not get the same one twice.
        it->due += periods * it->interval;
        // The iterator must not be used after the send, as the handler may have changed the
        // vector.
        if (CWnd* w = CWnd::FromHandle(d.hwnd))
            w->SendMessage(WM_TIMER, d.id, 0);
    }
    // Rearms for the table as the handlers left it.
    ScheduleTimers();
}

// Sets the single-shot QTimer for the earliest due time. Call it after any change that can bring
// that time forward.
void ScheduleTimers()
{
    auto& t = Timers();
    if (t.fake || t.timers.empty()) {
        if (t.qtimer)
            t.qtimer->stop();
        return;
    }
    if (!t.qtimer) {
        t.qtimer = new QTimer(QCoreApplication::instance());
        t.qtimer->setSingleShot(true);
        QObject::connect(t.qtimer, &QTimer::timeout, [] { FireDueTimers(); });
    }
    ULONGLONG next = t.timers.front().due;
    for (const auto& tm : t.timers)
        next = std::min(next, tm.due);
    ULONGLONG now = RealNow();
    // An overdue timer waits 0 milliseconds. A wait beyond the int range is cut, so the QTimer
    // fires early, finds nothing due and is armed again.
    t.qtimer->start(int(std::min<ULONGLONG>(next > now ? next - now : 0, 0x7FFFFFFF)));
}

// Leaves the QTimer as it is. At worst it fires once with nothing due, and FireDueTimers then
// rearms it.
void KillTimersOf(HWND h)
{
    auto& t = Timers();
    t.timers.erase(std::remove_if(t.timers.begin(), t.timers.end(), [h](const Timer& x) { return x.hwnd == h; }),
                   t.timers.end());
}

} // namespace

ULONGLONG vx::TimerClockNow()
{
    auto& t = Timers();
    return t.fake ? t.fakeNow : RealNow();
}

// Drops existing timers, because their due times belong to the real clock and mean nothing on one
// that starts at 0.
vx::FakeTimerClock::FakeTimerClock()
{
    auto& t = Timers();
    t.fake = true;
    t.fakeNow = 0;
    t.timers.clear();
    ScheduleTimers();
}

vx::FakeTimerClock::~FakeTimerClock()
{
    auto& t = Timers();
    t.fake = false;
    // Timers set against the fake clock start again from now.
    ULONGLONG now = RealNow();
    for (auto& tm : t.timers)
        tm.due = now + tm.interval;
    ScheduleTimers();
}

// A long step counts as missed periods: a 100 ms timer set at 0 gets one WM_TIMER from
// Advance(250), and its next is due at 300. To see every period, advance in steps no longer than
// the interval.
void vx::FakeTimerClock::Advance(UINT milliseconds)
{
    Timers().fakeNow += milliseconds;
    FireDueTimers();
}

ULONGLONG vx::FakeTimerClock::Now() const { return Timers().fakeNow; }

// ---- the widget ---------------------------------------------------------------------------------

namespace {

// Overrides only painting, because Qt allows drawing on a widget only during its paint event.
// Other events reach the window through WndFilter.
class WndWidget : public QWidget {
public:
    WndWidget(CWnd* wnd, QWidget* parent, Qt::WindowFlags flags = {}) : QWidget(parent, flags), m_wnd(wnd) {}
    // The widget lives on until Qt's deferred deletion, so it must let go of a window that may be
    // gone before then.
    void Release() { m_wnd = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_wnd)
            m_wnd->SendMessage(WM_PAINT);
    }

private:
    CWnd* m_wnd;
};

// Letters and digits give their ASCII codes, and both Enter keys give VK_RETURN. Shift+Tab arrives
// from Qt as Backtab and becomes VK_TAB, with Shift left to the modifiers. 0 means no match, and
// the caller then tries the typed text.
UINT VirtualKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return UINT('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return UINT('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
    }
}

// Qt reports the buttons held after the event, so a press includes the button just pressed and a
// release leaves it out.
UINT MouseFlags(const QMouseEvent* e)
{
    UINT f = 0;
    if (e->buttons() & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        f |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton)
        f |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}

} // namespace

struct vx_WndAccess {
    static void Released(CWnd* w) { w->ReleaseWindow(); }
};

namespace {

// Sits in front of the window's widget and sees its events before Qt handles them. Returning true
// keeps the event from the widget. ReleaseWindow removes and deletes the filter.
class WndFilter : public QObject {
public:
    explicit WndFilter(CWnd* wnd) : m_wnd(wnd) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cursor is asked for before every mouse move, whatever the window handles.
        // A move that Qt passes up from a child is the child's: only the window under the mouse
        // is asked.
        if (event->type() == QEvent::MouseMove && watched == m_wnd->GetWidget() && m_wnd->GetSafeHwnd() &&
            !m_wnd->GetWidget()->childAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            const QPoint g = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            vx::NoteCursorWidget(m_wnd->GetWidget(), POINT{g.x(), g.y()});
            m_wnd->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_wnd->GetSafeHwnd()),
                               MAKELPARAM(1 /* HTCLIENT */, WM_MOUSEMOVE));
        }
        // Without a handle there is nobody to send messages to, so Qt handles the event alone.
        if (!m_wnd->GetSafeHwnd())
            return false;
        return m_wnd->TranslateWidgetEvent(watched, event) != FALSE;
    }

private:
    CWnd* m_wnd;
};

} // namespace

// ---- CWnd ---------------------------------------------------------------------------------------

CWnd::CWnd() = default;

// Derived parts are already gone here, so virtual calls made during this DestroyWindow reach
// CWnd's versions. A class that needs its own overrides at that point must destroy the window
// before this destructor runs.
CWnd::~CWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

// Gives null for null, unknown and stale handles. The lock ends with the call, so the pointer
// holds only as long as the owning thread keeps the window alive.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    auto& t = Handles();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(hWnd);
    return it == t.windows.end() ? nullptr : it->second;
}

// A linear search for an exact match. It does not climb to parent widgets; callers such as
// GetFocus and GetParent do that themselves.
CWnd* CWnd::FromWidget(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    auto& t = Handles();
    std::lock_guard lock(t.mutex);
    for (auto& [h, w] : t.windows) {
        if (w->m_pWidget == widget)
            return w;
    }
    return nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

// Subclasses can supply another widget here; returning null makes CreateEx fail.
QWidget* CWnd::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget) { return new WndWidget(this, parentWidget); }

QWidget* CWnd::CreatePaintingWidget(QWidget* parentWidget, bool dialog)
{
    return new WndWidget(this, parentWidget, dialog ? Qt::Dialog : Qt::WindowFlags());
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

// The order is fixed: PreCreateWindow may edit the request, the widget is made and attached,
// WM_NCCREATE and WM_CREATE go out, and showing comes last. A WM_CREATE handler therefore has a
// valid handle but a window not yet shown. The object must not have a window already.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, void* pContext)
{
    if (m_hWnd)
        return FALSE;
    // A child needs a parent whose window exists, or its widget would become a top-level one.
    if ((dwStyle & WS_CHILD) && (!pParentWnd || !pParentWnd->m_hWnd))
        return FALSE;
    CREATESTRUCT cs{pContext, pParentWnd, nID, rect.bottom - rect.top, rect.right - rect.left, rect.top, rect.left,
                    LONG(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
    if (!PreCreateWindow(cs))
        return FALSE;
    // From here on the values come from cs rather than from the arguments, since PreCreateWindow
    // may have changed them.
    m_dwStyle = DWORD(cs.style);
    m_dwExStyle = cs.dwExStyle;
    // A child takes over right-to-left layout from its parent unless the parent rules that out.
    if ((m_dwStyle & WS_CHILD) && cs.pParent && (cs.pParent->m_dwExStyle & WS_EX_LAYOUTRTL) &&
        !(cs.pParent->m_dwExStyle & WS_EX_NOINHERITLAYOUT))
        m_dwExStyle |= WS_EX_LAYOUTRTL;
    // Only child windows have a control id.
    m_nID = (m_dwStyle & WS_CHILD) ? cs.id : 0;
    m_strClassName = cs.lpszClass ? cs.lpszClass : u"";
    QWidget* parentWidget = (m_dwStyle & WS_CHILD) && cs.pParent ? cs.pParent->GetClientWidget() : nullptr;
    QWidget* widget = CreateWidget(cs, parentWidget);
    if (!widget)
        return FALSE;
    // The parent of a top-level window is kept as its owner. The widget gets no Qt parent, so
    // GetParent depends on this pointer.
    if (!(m_dwStyle & WS_CHILD))
        m_pOwner = cs.pParent;
    // Creates the handle, without which SendMessage does nothing, so it must come before the
    // creation messages.
    AttachWidget(widget);
    if (m_dwExStyle & WS_EX_LAYOUTRTL)
        widget->setLayoutDirection(Qt::RightToLeft);
    if (cs.lpszName)
        widget->setWindowTitle(QString::fromUtf16(cs.lpszName));
    // An all-zero rectangle leaves the widget's default geometry, and negative sizes become 0.
    if (cs.cx > 0 || cs.cy > 0 || cs.x != 0 || cs.y != 0)
        widget->setGeometry(cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0));
    if (m_dwStyle & WS_DISABLED)
        widget->setEnabled(false);
    // Without tracking, Qt reports moves only while a button is held, and both WM_MOUSEMOVE and
    // the cursor requests would stop in between.
    widget->setMouseTracking(true);
    // A combo box's scroll-bar styles are those of its drop-down list, which scrolls itself:
    // a bar of the window would lie over the box's arrow and take its clicks.
    const bool listScrollsItself = qobject_cast<QComboBox*>(widget) != nullptr;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (!listScrollsItself && (m_dwStyle & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) {
            m_scroll[bar].shown = true;
            SyncScrollBar(bar);
        }
    }
    // A child without WS_VISIBLE stays hidden when its parent shows.
    if ((m_dwStyle & WS_CHILD) && !(m_dwStyle & WS_VISIBLE))
        widget->hide();
    // A result of 0 refuses creation only when the window has its own handler for the message.
    if (SendMessage(WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 && FindMessageEntry(WM_NCCREATE)) {
        DestroyWindow();
        return FALSE;
    }
    // DestroyWindow ends in PostNcDestroy, where a class such as CView deletes itself. After a
    // failed creation the caller must not touch or delete such an object.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // A WM_CREATE handler may have destroyed the window without returning -1.
    if (m_hWnd && (m_dwStyle & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return m_hWnd != nullptr;
}

// Joins this object to a widget, for CreateEx and SubclassWidget alike. The queue and thread id
// come first, so that a message from another thread finds its way as soon as the handle exists.
void CWnd::AttachWidget(QWidget* widget)
{
    vx::detail::EnsureThreadQueue();
    m_nThreadID = GetCurrentThreadId();
    m_pWidget = widget;
    auto* filter = new WndFilter(this);
    m_pFilter = filter;
    widget->installEventFilter(filter);
    // A widget deleted by Qt (with its parent) takes the handle with it.
    QObject::connect(widget, &QObject::destroyed, filter, [this] {
        // Cleared first, so ReleaseWindow does not touch a widget that is being destroyed. The
        // connection has the filter as its context, so deleting the filter ends it, and a widget
        // that dies later cannot call into a deleted window.
        m_pWidget = nullptr;
        vx_WndAccess::Released(this);
    });
    // Comes last, because from here on other code can find the window by its handle.
    m_hWnd = NewHandle(this);
}

// Takes over a widget that already exists. The style is derived from its present state, and no
// creation messages are sent. It fails if this object has a window already or if the widget
// belongs to another one.
BOOL CWnd::SubclassWidget(QWidget* widget, UINT nID)
{
    if (m_hWnd || !widget || FromWidget(widget))
        return FALSE;
    m_nID = nID;
    m_dwStyle = (widget->parentWidget() ? WS_CHILD : 0) | (widget->isVisible() ? WS_VISIBLE : 0);
    AttachWidget(widget);
    return TRUE;
}

// Cuts the ties between object and widget but leaves the widget alive. Both DestroyWindow and the
// widget's deletion come here; the handle test makes a second call do nothing.
void CWnd::ReleaseWindow()
{
    if (!m_hWnd)
        return;
    HWND h = m_hWnd;
    KillTimersOf(h);
    FreeHandle(h);
    m_hWnd = nullptr;
    if (m_pWidget && m_pFilter)
        m_pWidget->removeEventFilter(m_pFilter);
    // Stops WM_PAINT from reaching an object that may soon be gone. Widgets of other kinds have no
    // such link.
    if (auto* w = dynamic_cast<WndWidget*>(m_pWidget))
        w->Release();
    QObject* filter = m_pFilter;
    m_pFilter = nullptr;
    delete filter;
}

// Sends WM_DESTROY while the children still exist, destroys them, and then sends WM_NCDESTROY. The
// flag makes a nested call from one of these handlers return FALSE instead of starting over.
BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd || m_bDestroying)
        return FALSE;
    m_bDestroying = true;
    SendMessage(WM_DESTROY);
    // The list is a copy, so it does not matter that the children remove themselves from the
    // handle table.
    for (CWnd* child : GetChildren())
        child->DestroyWindow();
    SendMessage(WM_NCDESTROY);
    QWidget* widget = m_pWidget;
    ReleaseWindow();
    // Cleared only now, since ReleaseWindow still needs it to detach the filter. With the pointer
    // and flag reset, the object can be given a new window.
    m_pWidget = nullptr;
    m_props.clear();
    m_bDestroying = false;
    if (widget) {
        widget->hide();
        // The widget may be inside one of its own events: Qt deletes it when that returns.
        widget->deleteLater();
    }
    // Must stay last, because an override may delete the object, as CView does.
    PostNcDestroy();
    return TRUE;
}

// Lists direct children in the order of the handle table, which SetWindowPos keeps as the stacking
// order. Plain Qt widgets between parent and child are skipped.
std::vector<CWnd*> CWnd::GetChildren() const
{
    std::vector<CWnd*> children;
    auto& t = Handles();
    std::lock_guard lock(t.mutex);
    for (HWND h : t.order) {
        CWnd* w = t.windows[h];
        if (w != this && w->m_pWidget && (w->m_dwStyle & WS_CHILD) && m_pWidget) {
            // A direct child: its nearest window among the widget's parents is this one.
            for (QWidget* p = w->m_pWidget->parentWidget(); p; p = p->parentWidget()) {
                // Searches by hand because FromWidget would lock the mutex that is already held.
                auto found = std::find_if(t.windows.begin(), t.windows.end(),
                                          [p](const auto& kv) { return kv.second->m_pWidget == p; });
                if (found != t.windows.end()) {
                    if (found->second == this)
                        children.push_back(w);
                    break;
                }
            }
        }
    }
    return children;
}

// ---- messages -----------------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND h = m_hWnd;
    if (!h)
        return 0;
    // A window runs its handlers only on its own thread. The message goes to that thread's queue,
    // and this call blocks until it is answered, so the owner must be processing events.
    if (GetCurrentThreadId() != m_nThreadID) {
        MsgQueue* queue = nullptr;
        std::future<LRESULT> answer;
        {
            auto& q = Queues();
            std::lock_guard lock(q.mutex);
            auto it = q.queues.find(m_nThreadID);
            if (it == q.queues.end())
                return 0;
            queue = it->second;
            auto* e = new SendEvent(h, message, wParam, lParam);
            // Taken before posting, as the event may be delivered and deleted right afterwards.
            // The high priority puts it ahead of posted messages that are waiting.
            answer = e->result.get_future();
            QCoreApplication::postEvent(queue, e, Qt::HighEventPriority);
        }
        // The lock is released before the wait, because handlers on the other thread need the same
        // mutex to post messages.
        return answer.get();
    }
    // Nested sends form a chain through outer, with the innermost message on top.
    CurrentMessage cur{this, message, wParam, lParam, false, t_current};
    t_current = &cur;
    LRESULT r = 0;
    try {
        r = WindowProc(message, wParam, lParam);
    } catch (...) {
        // The chain must not keep pointing at cur once the exception has left this frame.
        t_current = cur.outer;
        throw;
    }
    t_current = cur.outer;
    return r;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return FALSE;
    // The time comes from the timer clock, so it follows a fake clock when one is in use.
    MSG msg{m_hWnd, message, wParam, lParam, DWORD(vx::TimerClockNow()), {0, 0}};
    return PostTo(m_nThreadID, msg) ? TRUE : FALSE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    for (CWnd* child : GetChildren()) {
        // The handler may destroy the child, and testing the saved handle does not touch the
        // object.
        HWND h = child->m_hWnd;
        child->SendMessage(message, wParam, lParam);
        if (bDeep && IsWindow(h))
            child->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Commands and notifications go through their own virtual methods, which route them by id; other
// messages are looked up in the message map. FALSE sends the message on to DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) {
            *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
    return DispatchMessageEntry(message, wParam, lParam, pResult);
}

// Lets a handler run the default action for the message it is handling, with the original
// parameters. It returns 0 outside a handler, or when the innermost message belongs to another
// window.
LRESULT CWnd::Default()
{
    if (!t_current || t_current->wnd != this)
        return 0;
    return DefWindowProc(t_current->message, t_current->wParam, t_current->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Marks only the message in progress; a call for a different message from inside a handler
    // does not count as passing this one on.
    if (t_current && t_current->wnd == this && t_current->message == message)
        t_current->reachedDefault = true;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SETCURSOR:
        // The parent may set the cursor for its children; TRUE from it ends the question.
        if (m_dwStyle & WS_CHILD) {
            if (CWnd* parent = GetParent())
                return parent->SendMessage(WM_SETCURSOR, wParam, lParam);
        }
        return FALSE;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SETTEXT:
        SetWindowText(reinterpret_cast<LPCTSTR>(lParam));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength();
    case WM_GETTEXT:
        return GetWindowText(reinterpret_cast<LPTSTR>(lParam), int(wParam));
    case WM_HELP:
        if (m_dwStyle & WS_CHILD) {
            if (CWnd* parent = GetParent())
                return parent->SendMessage(WM_HELP, wParam, lParam);
        }
        return 0;
    case WM_RBUTTONUP: {
        // A right click that nobody took asks for the context menu at its screen point.
        POINT p{vx::LoSigned(lParam), vx::HiSigned(lParam)};
        // The coordinates were read as signed values, because a captured mouse can be released
        // left of or above the window.
        ClientToScreen(&p);
        SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(WORD(p.x), WORD(p.y)));
        return 0;
    }
    // Climbs from child to parent with wParam unchanged, so a parent that handles the menu still
    // learns which window was clicked. It stops at the first window that is not a child.
    case WM_CONTEXTMENU:
        if (m_dwStyle & WS_CHILD) {
            if (CWnd* parent = GetParent())
                return parent->SendMessage(WM_CONTEXTMENU, wParam, lParam);
        }
        return 0;
    default:
        return 0;
    }
}

void CWnd::OnPaint() {}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    // Without a control, code 0 comes from a menu and 1 from an accelerator: both are commands.
    const int nCode = lParam == 0 && HIWORD(wParam) == 1 ? CN_COMMAND : HIWORD(wParam);
    // A control sends its notifications to its parent; let the control see it first when
    // the parent reflects nothing (kept simple: no reflection).
    (void)lParam;
    if (nCode == CN_COMMAND && lParam == 0) {
        // Menus, accelerators and bars: a disabled command does not run.
        CStateCmdUI state;
        state.m_nID = nID;
        state.m_pOther = this;
        state.DoUpdate(this, FALSE);
        // Only an update handler that explicitly set the state can block the command; one without
        // such a handler runs. TRUE reports it as handled, which ends its routing.
        if (state.m_bEnableChanged && !state.m_bEnabled)
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr)
        return FALSE;
    AFX_NOTIFY notify{pResult, hdr};
    // Puts the notification code in the low half and WM_NOTIFY in the high half, so the routing
    // can tell it from a plain command. A code of -2 becomes 0x004EFFFE.
    return OnCmdMsg(UINT(hdr->idFrom), int(MAKELONG(WORD(hdr->code & 0xFFFF), WORD(WM_NOTIFY))), &notify, nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// ---- Qt events ----------------------------------------------------------------------------------

BOOL CWnd::TranslateWidgetEvent(QObject* watched, void* qevent)
{
    auto* event = static_cast<QEvent*>(qevent);
    // Throughout this method TRUE keeps the event from the widget, and FALSE lets Qt process it as
    // well.
    if (watched != m_pWidget || !m_hWnd)
        return FALSE;
    switch (event->type()) {
    case QEvent::Resize: {
        PlaceScrollBars();
        CRect client;
        GetClientRect(&client);
        const UINT type = IsIconic() ? SIZE_MINIMIZED : IsZoomed() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // Reports the client area, which is smaller than the widget while scroll bars are shown.
        SendMessage(WM_SIZE, type, MAKELPARAM(WORD(client.Width()), WORD(client.Height())));
        return FALSE;
    }
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(event);
        UINT keys = 0;
        if (w->modifiers() & Qt::ControlModifier)
            keys |= MK_CONTROL;
        if (w->modifiers() & Qt::ShiftModifier)
            keys |= MK_SHIFT;
        if (w->buttons() & Qt::LeftButton)
            keys |= MK_LBUTTON;
        if (w->buttons() & Qt::RightButton)
            keys |= MK_RBUTTON;
        // A purely sideways turn has no vertical part, so the horizontal one is used.
        const int delta = w->angleDelta().y() != 0 ? w->angleDelta().y() : w->angleDelta().x();
        QPoint g = w->globalPosition().toPoint();
        // Without a handler the event stays with Qt, which can pass it on to the parent widget. A
        // handler that returns 0 has the same effect.
        if (!FindMessageEntry(WM_MOUSEWHEEL))
            return FALSE;
        LRESULT taken = SendMessage(WM_MOUSEWHEEL, vx::MakeWParam(WORD(keys), WORD(SHORT(delta))),
                                    MAKELPARAM(WORD(g.x()), WORD(g.y())));
        return taken ? TRUE : FALSE;
    }
    case QEvent::Move: {
        QPoint p = m_pWidget->pos();
        SendMessage(WM_MOVE, 0, MAKELPARAM(WORD(p.x()), WORD(p.y())));
        return FALSE;
    }
    case QEvent::Close:
        SendMessage(WM_CLOSE);
        // The window decides: DefWindowProc destroys it.
        event->ignore();
        return TRUE;
    case QEvent::FocusIn:
        SendMessage(WM_SETFOCUS);
        return FALSE;
    case QEvent::FocusOut:
        SendMessage(WM_KILLFOCUS);
        return FALSE;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Stored before pre-translation, because accelerator matching asks GetKeyState for the
        // modifiers.
        t_keyModifiers = k->modifiers();
        // A key goes to the focus window alone. One that a child window's control left unused
        // comes up the widget tree here, after that window had it: no second pre-translation
        // (which would run the frame's accelerators on keys typed into a field).
        if (QWidget* focus = QApplication::focusWidget(); focus && focus != m_pWidget && m_pWidget->isAncestorOf(focus)) {
            for (QWidget* w = focus; w && w != m_pWidget; w = w->parentWidget())
                if (CWnd* owner = CWnd::FromWidget(w); owner && owner != this)
                    return FALSE;
        }
        const bool down = event->type() == QEvent::KeyPress;
        // A held key repeats its press only: the window system's release between repeats is
        // no key-up.
        if (!down && k->isAutoRepeat())
            return FALSE;
        const bool alt = k->modifiers() & Qt::AltModifier;
        UINT vk = VirtualKey(k->key());
        // Keys missing from the table use their first typed character in upper case; without text
        // the code stays 0.
        if (vk == 0 && !k->text().isEmpty())
            vk = k->text().at(0).toUpper().unicode();
        UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        LPARAM lp = vx::KeyMessageLParam(down, alt, k->isAutoRepeat(), vx::KeyScanFlags(*k));
        MSG msg{m_hWnd, message, vk, lp, DWORD(vx::TimerClockNow()), {0, 0}};
        // Handlers may destroy the window and even this object. The saved handle can still be
        // tested afterwards, while a member could not.
        HWND self = m_hWnd;
        CWinThread* thread = CWinThread::GetCurrent();
        // A key taken here, for instance as an accelerator, reaches neither the handlers below nor
        // the Qt widget.
        if (thread ? thread->PreTranslateMessage(&msg) : vx::detail::PreTranslateWindows(&msg))
            return TRUE;
        if (!IsWindow(self))
            return TRUE;
        CurrentMessage* before = t_current;
        (void)before;
        bool passOn = true;
        if (FindMessageEntry(message)) {
            // Does by hand what SendMessage does, because the caller needs to know afterwards
            // whether the handler reached the default. If it did not, the key counts as used up.
            CurrentMessage probe{this, message, vk, lp, false, t_current};
            t_current = &probe;
            WindowProc(message, vk, lp);
            t_current = probe.outer;
            passOn = probe.reachedDefault;
        }
        // WM_CHAR follows a press only if the key handler let it through and the text is
        // printable. Enter types 0x0D, which is below 0x20, and so gives none.
        if (down && passOn && IsWindow(self) && !k->text().isEmpty() && k->text().at(0).unicode() >= 0x20 &&
            FindMessageEntry(WM_CHAR)) {
            CurrentMessage probe{this, WM_CHAR, k->text().at(0).unicode(), lp, false, t_current};
            t_current = &probe;
            WindowProc(WM_CHAR, k->text().at(0).unicode(), lp);
            t_current = probe.outer;
            passOn = probe.reachedDefault;
        }
        // A key that no handler kept goes on to the widget, so an edit field still receives its
        // typing.
        return passOn ? FALSE : TRUE;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        // GetKeyState answers for the mouse message too (Alt held over a press).
        t_keyModifiers = m->modifiers();
        UINT message = WM_MOUSEMOVE;
        const bool left = m->button() == Qt::LeftButton;
        const bool right = m->button() == Qt::RightButton;
        if (event->type() == QEvent::MouseButtonPress)
            message = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        else if (event->type() == QEvent::MouseButtonRelease)
            message = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP;
        else if (event->type() == QEvent::MouseButtonDblClick)
            message = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
        // A right button that comes up over a window with a context menu goes on to the
        // default handling, which asks for the menu, even when the window has no handler of
        // its own for the button.
        const bool asksForMenu = message == WM_RBUTTONUP && FindMessageEntry(WM_CONTEXTMENU);
        // Mouse events without a handler are left entirely to Qt.
        if (!FindMessageEntry(message) && !asksForMenu)
            return FALSE;
        QPoint p = m->position().toPoint();
        LPARAM lp = MAKELPARAM(WORD(p.x()), WORD(p.y()));
        CurrentMessage probe{this, message, MouseFlags(m), lp, false, t_current};
        t_current = &probe;
        WindowProc(message, MouseFlags(m), lp);
        t_current = probe.outer;
        // If the handler called the default, the widget gets the click too, so a button can still
        // be pressed. Otherwise the event ends here.
        return probe.reachedDefault ? FALSE : TRUE;
    }
    default:
        return FALSE;
    }
}

// ---- state --------------------------------------------------------------------------------------

namespace {

// The widget that is minimised, maximised and restored for the window: the sub-window that
// frames an MDI child, else the window's own.
QWidget* StateWidget(QWidget* w)
{
    // The parent must also name this widget as its content, since other children of a sub-window
    // are not framed by it.
    if (w)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->widget() == w)
            return sub;
    return w;
}

} // namespace

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    // Qt's visibility takes the parents into account. It is read before any change because it is
    // also the return value.
    BOOL wasVisible = m_pWidget->isVisible();
    QWidget* target = StateWidget(m_pWidget);
    const bool framed = target != m_pWidget;
    if (framed && nCmdShow != SW_HIDE)
        m_pWidget->show(); // the content shows inside its sub-window
    switch (nCmdShow) {
    case SW_HIDE:
        target->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        target->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        target->showMaximized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        // showNormal belongs to widgets with a window state of their own; a plain child is only
        // shown.
        if (target->isWindow() || framed)
            target->showNormal();
        else
            target->show();
        break;
    default:
        target->show();
        break;
    }
    if (nCmdShow == SW_HIDE)
        m_dwStyle &= ~WS_VISIBLE;
    else
        m_dwStyle |= WS_VISIBLE;
    if (bool(wasVisible) != (nCmdShow != SW_HIDE))
        SendMessage(WM_SHOWWINDOW, nCmdShow != SW_HIDE, 0);
    return wasVisible;
}

// Visible means the window and its parents are shown, as the classic call reports it.
BOOL CWnd::IsWindowVisible() const { return m_pWidget && m_pWidget->isVisible(); }

// Returns whether the window was disabled before, not whether the call worked. WM_ENABLE goes out
// only when the state changes.
BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_pWidget)
        return FALSE;
    BOOL wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(bEnable != FALSE);
    if (bEnable)
        m_dwStyle &= ~WS_DISABLED;
    else
        m_dwStyle |= WS_DISABLED;
    if (wasDisabled != !bEnable)
        SendMessage(WM_ENABLE, bEnable, 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (!m_pWidget)
        return;
    m_pWidget->setGeometry(x, y, std::max(nWidth, 0), std::max(nHeight, 0));
    if (bRepaint)
        m_pWidget->update();
}

void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint)
{
    if (r)
        MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    QWidget* w = GetClientWidget();
    *lpRect = RECT{0, 0, w ? w->width() : 0, w ? w->height() : 0};
    // Shown scroll bars take their strips of the window.
    if (w == m_pWidget) {
        // Uses the bar's preferred width rather than its current geometry, so the result is right
        // even before the bar has been placed.
        if (m_scroll[SB_VERT].shown && m_scroll[SB_VERT].widget)
            lpRect->right = std::max(LONG(0), LONG(lpRect->right - m_scroll[SB_VERT].widget->sizeHint().width()));
        if (m_scroll[SB_HORZ].shown && m_scroll[SB_HORZ].widget)
            lpRect->bottom = std::max(LONG(0), LONG(lpRect->bottom - m_scroll[SB_HORZ].widget->sizeHint().height()));
    }
}

// ---- scroll bars --------------------------------------------------------------------------------

namespace {

// The last position that still shows a full page: a range of 0 to 99 with a page of 10 gives 99 -
// 9 = 90. A page of 0 or 1 gives 99, and one larger than the range gives nMin.
int MaxScrollPos(const SCROLLINFO& i)
{
    const int page = int(std::min<UINT>(i.nPage, 0x7FFFFFFF));
    return std::max(i.nMin, i.nMax - std::max(page - 1, 0));
}

} // namespace

// Changes the parts named in the mask and returns the position actually set. Range, page and
// position are applied in that order because each is limited by the ones before it.
int CWnd::SetScrollInfo(int nBar, LPCSCROLLINFO si, BOOL)
{
    if ((nBar != SB_HORZ && nBar != SB_VERT) || !si)
        return 0;
    SCROLLINFO& cur = m_scroll[nBar].info;
    if (si->fMask & SIF_RANGE) {
        cur.nMin = si->nMin;
        // A reversed range shrinks to the single position nMin.
        cur.nMax = std::max(si->nMin, si->nMax);
    }
    if (si->fMask & SIF_PAGE)
        cur.nPage = std::min<UINT>(si->nPage, UINT(cur.nMax - cur.nMin + 1));
    if (si->fMask & SIF_POS)
        cur.nPos = si->nPos;
    // Runs even when no position was passed, because a smaller range or larger page can leave the
    // old one outside. MaxScrollPos never falls below nMin, as the clamp requires.
    cur.nPos = std::clamp(cur.nPos, cur.nMin, MaxScrollPos(cur));
    SyncScrollBar(nBar);
    return cur.nPos;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO si, UINT nMask) const
{
    if ((nBar != SB_HORZ && nBar != SB_VERT) || !si)
        return FALSE;
    const SCROLLINFO& cur = m_scroll[nBar].info;
    si->fMask = nMask;
    if (nMask & SIF_RANGE) {
        si->nMin = cur.nMin;
        si->nMax = cur.nMax;
    }
    if (nMask & SIF_PAGE)
        si->nPage = cur.nPage;
    if (nMask & SIF_POS)
        si->nPos = cur.nPos;
    // During a drag the slider runs ahead of nPos, which changes only when the window sets it.
    if (nMask & SIF_TRACKPOS)
        si->nTrackPos = m_scroll[nBar].widget ? m_scroll[nBar].widget->sliderPosition() : cur.nPos;
    return TRUE;
}

// Returns the old position. The new one may differ from nPos after clamping, so read it back with
// GetScrollPos.
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
    if (nBar != SB_HORZ && nBar != SB_VERT)
        return 0;
    const int old = m_scroll[nBar].info.nPos;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(nBar, &si, bRedraw);
    return old;
}

int CWnd::GetScrollPos(int nBar) const
{
    return nBar == SB_HORZ || nBar == SB_VERT ? m_scroll[nBar].info.nPos : 0;
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(nBar, &si, bRedraw);
}

void CWnd::GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const
{
    // Zeroed, so an unknown bar reports a range of 0 to 0.
    SCROLLINFO si{};
    GetScrollInfo(nBar, &si, SIF_RANGE);
    if (lpMinPos)
        *lpMinPos = si.nMin;
    if (lpMaxPos)
        *lpMaxPos = si.nMax;
}

int CWnd::GetScrollLimit(int nBar) const
{
    return nBar == SB_HORZ || nBar == SB_VERT ? MaxScrollPos(m_scroll[nBar].info) : 0;
}

// Shows or hides one bar, or both with SB_BOTH, and keeps the style bits in step.
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow)
{
    for (int b : {SB_HORZ, SB_VERT}) {
        if (nBar != UINT(b) && nBar != UINT(SB_BOTH))
            continue;
        if (m_scroll[b].shown == (bShow != FALSE))
            continue;
        m_scroll[b].shown = bShow != FALSE;
        if (bShow)
            m_dwStyle |= b == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        else
            m_dwStyle &= ~(b == SB_HORZ ? WS_HSCROLL : WS_VSCROLL);
        SyncScrollBar(b);
    }
    // Both bars are placed again, because each one's length depends on whether the other is shown.
    PlaceScrollBars();
}

BOOL CWnd::IsScrollBarShown(int nBar) const
{
    return (nBar == SB_HORZ || nBar == SB_VERT) && m_scroll[nBar].shown;
}

QScrollBar* CWnd::GetScrollBarWidget(int nBar) const
{
    return (nBar == SB_HORZ || nBar == SB_VERT) && m_scroll[nBar].shown ? m_scroll[nBar].widget : nullptr;
}

// Moves no pixels: it asks for a full repaint, and the window draws itself at its new position.
// Child windows are not moved.
void CWnd::ScrollWindow(int, int, LPCRECT, LPCRECT) { Invalidate(FALSE); }

// Copies the stored state to the bar widget, which is created when first shown and later only
// hidden. The stored state decides; the widget just displays it.
void CWnd::SyncScrollBar(int nBar)
{
    ScrollState& st = m_scroll[nBar];
    if (!m_pWidget)
        return;
    if (st.shown && !st.widget) {
        st.widget = new QScrollBar(nBar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, m_pWidget);
        QScrollBar* bar = st.widget;
        // This signal reports what the user does, while the blocker below silences changes made by
        // the program. Without it, setting a position could come back as a new scroll message.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, nBar](int action) { ScrollBarAction(nBar, action); });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, nBar] {
            ScrollBarAction(nBar, -1);
        });
        PlaceScrollBars();
    }
    if (!st.widget)
        return;
    QSignalBlocker block(st.widget);
    const SCROLLINFO& i = st.info;
    // Qt's maximum is the last reachable position, whereas nMax is the end of the content, hence
    // the conversion.
    st.widget->setRange(i.nMin, MaxScrollPos(i));
    st.widget->setPageStep(int(std::max<UINT>(i.nPage, 1)));
    st.widget->setValue(i.nPos);
    st.widget->setSliderPosition(i.nPos);
    st.widget->setVisible(st.shown);
}

// With both bars shown, each stops short of the shared corner. In a 200 x 100 window with 16-pixel
// bars, the vertical one is 84 high and the horizontal one 184 wide.
void CWnd::PlaceScrollBars()
{
    if (!m_pWidget)
        return;
    QScrollBar* h = m_scroll[SB_HORZ].shown ? m_scroll[SB_HORZ].widget : nullptr;
    QScrollBar* v = m_scroll[SB_VERT].shown ? m_scroll[SB_VERT].widget : nullptr;
    const int W = m_pWidget->width(), H = m_pWidget->height();
    const int vw = v ? v->sizeHint().width() : 0;
    const int hh = h ? h->sizeHint().height() : 0;
    if (v)
        v->setGeometry(W - vw, 0, vw, std::max(H - hh, 0));
    if (h)
        h->setGeometry(0, H - hh, std::max(W - vw, 0), hh);
}

// Turns a user action on the bar into WM_HSCROLL or WM_VSCROLL. The extra action -1 comes from the
// release of the slider.
void CWnd::ScrollBarAction(int nBar, int action)
{
    ScrollState& st = m_scroll[nBar];
    if (!st.widget || !m_hWnd)
        return;
    UINT code = vx::kEndScroll;
    int pos = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = vx::kLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: code = vx::kLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = vx::kPageDown; break;
    case QAbstractSlider::SliderPageStepSub: code = vx::kPageUp; break;
    case QAbstractSlider::SliderToMinimum: code = vx::kTop; break;
    case QAbstractSlider::SliderToMaximum: code = vx::kBottom; break;
    // Qt announces the action before it updates the value, so the slider position holds the new
    // place.
    case QAbstractSlider::SliderMove: code = vx::kThumbTrack; pos = st.widget->sliderPosition(); break;
    case -1: code = vx::kThumbPosition; pos = st.widget->sliderPosition(); break;
    default: return;
    }
    // The handler may delete the bar; the guarded pointer turns null if it does.
    QPointer<QScrollBar> bar = st.widget;
    SendMessage(nBar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, vx::MakeWParam(WORD(code), WORD(pos)), 0);
    // The window decides the position; the bar shows what it set.
    if (bar && m_hWnd && m_scroll[nBar].widget == bar) {
        // If the handler ignored the message, the stored position is unchanged and the slider goes
        // back to it.
        bar->setSliderPosition(m_scroll[nBar].info.nPos);
        if (code == vx::kThumbPosition)
            SendMessage(nBar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, vx::MakeWParam(WORD(vx::kEndScroll), 0), 0);
    }
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    if (!m_pWidget) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    // Starts at the widget's own corner, so a frame drawn by the window system is not included.
    QPoint tl = m_pWidget->mapToGlobal(QPoint(0, 0));
    *lpRect = RECT{tl.x(), tl.y(), tl.x() + m_pWidget->width(), tl.y() + m_pWidget->height()};
}

void CWnd::ClientToScreen(LPPOINT p) const
{
    QWidget* w = GetClientWidget();
    if (!p || !w)
        return;
    QPoint g = w->mapToGlobal(QPoint(p->x, p->y));
    *p = POINT{g.x(), g.y()};
}

void CWnd::ClientToScreen(LPRECT r) const
{
    if (!r)
        return;
    // A RECT is laid out as two points, left with top and right with bottom, so each pair can be
    // converted as a POINT.
    ClientToScreen(reinterpret_cast<LPPOINT>(&r->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::ScreenToClient(LPPOINT p) const
{
    QWidget* w = GetClientWidget();
    if (!p || !w)
        return;
    QPoint c = w->mapFromGlobal(QPoint(p->x, p->y));
    *p = POINT{c.x(), c.y()};
}

void CWnd::ScreenToClient(LPRECT r) const
{
    if (!r)
        return;
    ScreenToClient(reinterpret_cast<LPPOINT>(&r->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::Invalidate(BOOL) { if (m_pWidget) m_pWidget->update(); }

void CWnd::InvalidateRect(LPCRECT r, BOOL bErase)
{
    if (!m_pWidget)
        return;
    if (!r)
        Invalidate(bErase);
    else
        m_pWidget->update(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

void CWnd::UpdateWindow()
{
    // Paints at once, whereas Invalidate only schedules a paint for later.
    if (m_pWidget && m_pWidget->isVisible())
        m_pWidget->repaint();
}

CWnd* CWnd::SetFocus()
{
    // Read first, because the next step changes the answer.
    CWnd* previous = GetFocus();
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
    return previous;
}

// Climbs from the focused widget to the nearest window, since the focus may be on an inner widget
// that has no window of its own.
CWnd* CWnd::GetFocus()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    }
    return nullptr;
}

// For a window that is not a child this is the owner, as long as the owner still has its window.
// For a child it is the nearest window above it, past any plain Qt widgets.
CWnd* CWnd::GetParent() const
{
    if (!m_pWidget)
        return nullptr;
    if (!(m_dwStyle & WS_CHILD))
        return m_pOwner && m_pOwner->m_hWnd ? m_pOwner : nullptr;
    for (QWidget* p = m_pWidget->parentWidget(); p; p = p->parentWidget()) {
        if (CWnd* w = FromWidget(p))
            return w;
    }
    return nullptr;
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent)
{
    CWnd* old = GetParent();
    if (!m_pWidget)
        return nullptr;
    if (m_dwStyle & WS_CHILD) {
        if (!pWndNewParent || !pWndNewParent->GetClientWidget())
            return nullptr;
        // Qt hides a widget when its parent changes, so its visibility is noted first and
        // restored. Asking relative to the parent gives the right answer even while the parent
        // itself is hidden.
        bool visible = m_pWidget->isVisibleTo(m_pWidget->parentWidget());
        m_pWidget->setParent(pWndNewParent->GetClientWidget());
        if (visible)
            m_pWidget->show();
    } else {
        m_pOwner = pWndNewParent;
    }
    return old;
}

CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* w = this;
    while (CWnd* p = w->GetParent())
        w = p;
    return const_cast<CWnd*>(w);
}

CWnd* CWnd::GetOwner() const
{
    if (m_pOwner)
        return m_pOwner;
    return GetParent();
}

// Looks at direct children only. If ids repeat, the first in stacking order wins.
CWnd* CWnd::GetDlgItem(int nID) const
{
    for (CWnd* child : GetChildren()) {
        if (child->GetDlgCtrlID() == nID)
            return child;
    }
    return nullptr;
}

int CWnd::SetDlgCtrlID(int nID)
{
    int old = int(m_nID);
    m_nID = UINT(nID);
    return old;
}

void CWnd::SetWindowText(LPCTSTR s)
{
    if (m_pWidget)
        m_pWidget->setWindowTitle(QString::fromUtf16(s ? s : u""));
}

void CWnd::GetWindowText(CString& rString) const
{
    rString = m_pWidget ? CString(std::u16string(m_pWidget->windowTitle().toStdU16String())) : CString();
}

int CWnd::GetWindowText(LPTSTR buf, int nMaxCount) const
{
    if (!buf || nMaxCount <= 0)
        return 0;
    CString s;
    GetWindowText(s);
    // Leaves room for the terminator: with space for 4, "Hello" is stored as "Hel" and 3 is
    // returned.
    int n = std::min(s.GetLength(), nMaxCount - 1);
    std::copy_n(s.GetString(), n, buf);
    buf[n] = 0;
    return n;
}

int CWnd::GetWindowTextLength() const { return m_pWidget ? int(m_pWidget->windowTitle().size()) : 0; }

// Visibility and enabling are taken from the widget, because Qt or a parent can change them
// without ShowWindow or EnableWindow being called.
DWORD CWnd::GetStyle() const
{
    DWORD s = m_dwStyle & ~(WS_VISIBLE | WS_DISABLED);
    if (m_pWidget && m_pWidget->isVisible())
        s |= WS_VISIBLE;
    if (m_pWidget && !m_pWidget->isEnabled())
        s |= WS_DISABLED;
    return s;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT)
{
    DWORD old = m_dwStyle;
    // Removal comes first, so a bit named in both arguments ends up set.
    m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
    if (old == m_dwStyle)
        return FALSE;
    // Controls whose look follows their style (a list view's type) hear of the change.
    if (m_hWnd) {
        STYLESTRUCT st{old, m_dwStyle};
        SendMessage(WM_STYLECHANGED, WPARAM(GWL_STYLE), reinterpret_cast<LPARAM>(&st));
    }
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT)
{
    DWORD old = m_dwExStyle;
    m_dwExStyle = (m_dwExStyle & ~dwRemove) | dwAdd;
    // Layout direction is the only extended style that is passed on to the widget here.
    if (m_pWidget && ((old ^ m_dwExStyle) & WS_EX_LAYOUTRTL))
        m_pWidget->setLayoutDirection((m_dwExStyle & WS_EX_LAYOUTRTL) ? Qt::RightToLeft : Qt::LeftToRight);
    return old != m_dwExStyle;
}

namespace {
// The special insert-after windows: never made, never destroyed.
const CWnd& MarkerWnd(HWND h)
{
    // These objects only carry a handle value for SetWindowPos to compare. They are not in the
    // handle table and are never freed, as the destructor would try to destroy a window.
    auto* w = new CWnd;
    w->m_hWnd = h;
    return *w;
}
} // namespace

const CWnd& CWnd::wndTop = MarkerWnd(HWND_TOP);
const CWnd& CWnd::wndBottom = MarkerWnd(HWND_BOTTOM);
const CWnd& CWnd::wndTopMost = MarkerWnd(HWND_TOPMOST);
const CWnd& CWnd::wndNoTopMost = MarkerWnd(HWND_NOTOPMOST);

// Applies stacking, then geometry, then visibility. Stacking is handled for child windows only,
// and has to change both the table's order and Qt's so that they agree.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    if (!m_pWidget || !m_hWnd)
        return FALSE;
    CWnd* parent = (m_dwStyle & WS_CHILD) ? GetParent() : nullptr;
    if (!(nFlags & SWP_NOZORDER) && parent) {
        const HWND after = pWndInsertAfter ? pWndInsertAfter->m_hWnd : HWND_TOP;
        if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            // Topmost applies to top-level windows only.
        } else {
            // Fetched before the lock below, because GetChildren takes the same mutex.
            const std::vector<CWnd*> siblings = parent->GetChildren();
            CWnd* anchor = nullptr;
            if (after != HWND_TOP && after != HWND_BOTTOM) {
                anchor = FromHandle(after);
                // The window to go behind must be a sibling. Failing here leaves everything
                // unchanged.
                if (!anchor || std::find(siblings.begin(), siblings.end(), anchor) == siblings.end())
                    return FALSE;
            }
            if (anchor != this) {
                {
                    auto& t = Handles();
                    std::lock_guard lock(t.mutex);
                    // Removed before the new place is looked up, because the erase invalidates
                    // iterators.
                    t.order.erase(std::remove(t.order.begin(), t.order.end(), m_hWnd), t.order.end());
                    // The end of the list suits HWND_BOTTOM, and also HWND_TOP when there are no
                    // siblings.
                    auto at = t.order.end();
                    if (after == HWND_TOP) {
                        for (CWnd* s : siblings) {
                            if (s != this) {
                                at = std::find(t.order.begin(), t.order.end(), s->m_hWnd);
                                break;
                            }
                        }
                    } else if (anchor) {
                        at = std::find(t.order.begin(), t.order.end(), anchor->m_hWnd);
                        // One past the anchor, since the window goes behind it.
                        if (at != t.order.end())
                            ++at;
                    }
                    t.order.insert(at, m_hWnd);
                }
                // The first child is the top of the stack.
                if (after == HWND_TOP)
                    m_pWidget->raise();
                else if (after == HWND_BOTTOM)
                    m_pWidget->lower();
                else if (anchor->m_pWidget)
                    m_pWidget->stackUnder(anchor->m_pWidget);
            }
        }
    }
    if (!(nFlags & SWP_NOMOVE) || !(nFlags & SWP_NOSIZE)) {
        // Starting from the present geometry keeps whichever half the flags leave alone.
        QRect g = m_pWidget->geometry();
        if (!(nFlags & SWP_NOMOVE))
            g.moveTo(x, y);
        if (!(nFlags & SWP_NOSIZE))
            g.setSize(QSize(std::max(cx, 0), std::max(cy, 0)));
        MoveWindow(g.x(), g.y(), g.width(), g.height(), !(nFlags & SWP_NOREDRAW));
    }
    // If both flags are given, showing wins.
    if (nFlags & SWP_SHOWWINDOW)
        ShowWindow((nFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (nFlags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return TRUE;
}

// A window does not count as its own child. As GetParent returns owners too, an owned window
// counts as a child of its owner.
BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    for (const CWnd* w = pWnd ? pWnd->GetParent() : nullptr; w; w = w->GetParent()) {
        if (w == this)
            return TRUE;
    }
    return FALSE;
}

BOOL CWnd::IsIconic() const { return m_pWidget && StateWidget(m_pWidget)->isMinimized(); }
BOOL CWnd::IsZoomed() const { return m_pWidget && StateWidget(m_pWidget)->isMaximized(); }

// Setting an id that is already in use restarts that timer with the new interval. An id of 0 is
// refused, because 0 is the failure result.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*)
{
    if (!m_hWnd || nIDEvent == 0)
        return 0;
    // An interval of 0 would make FireDueTimers divide by zero.
    nElapse = std::max<UINT>(nElapse, 1);
    auto& t = Timers();
    ULONGLONG due = vx::TimerClockNow() + nElapse;
    auto it = std::find_if(t.timers.begin(), t.timers.end(),
                           [&](const Timer& x) { return x.hwnd == m_hWnd && x.id == nIDEvent; });
    if (it != t.timers.end()) {
        it->interval = nElapse;
        it->due = due;
    } else {
        t.timers.push_back(Timer{m_hWnd, nIDEvent, nElapse, due});
    }
    ScheduleTimers();
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    auto& t = Timers();
    auto it = std::find_if(t.timers.begin(), t.timers.end(),
                           [&](const Timer& x) { return x.hwnd == m_hWnd && x.id == nIDEvent; });
    if (!m_hWnd || it == t.timers.end())
        return FALSE;
    t.timers.erase(it);
    ScheduleTimers();
    return TRUE;
}

BOOL CWnd::SetProp(LPCTSTR lpString, HANDLE hData)
{
    if (!m_hWnd || !lpString || !*lpString)
        return FALSE;
    // Stores the bare handle value and replaces an earlier one. Neither replacing nor destroying
    // the window releases what it refers to; that stays with the caller.
    m_props[PropKey(lpString)] = hData;
    return TRUE;
}

HANDLE CWnd::GetProp(LPCTSTR lpString) const
{
    auto it = m_props.find(PropKey(lpString));
    return it == m_props.end() ? nullptr : it->second;
}

// Hands back the stored value so that the caller can release what it refers to.
HANDLE CWnd::RemoveProp(LPCTSTR lpString)
{
    auto it = m_props.find(PropKey(lpString));
    if (it == m_props.end())
        return nullptr;
    HANDLE h = it->second;
    m_props.erase(it);
    return h;
}

// ---- free functions -----------------------------------------------------------------------------

LRESULT SendMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    return w ? w->SendMessage(message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a window the message goes to the calling thread itself.
    if (!hWnd)
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    DWORD tid = 0;
    {
        auto& t = Handles();
        std::lock_guard lock(t.mutex);
        auto it = t.windows.find(hWnd);
        if (it == t.windows.end())
            return FALSE;
        // Only the thread id is taken out of the lock, so the window object is not touched after
        // its thread may have destroyed it.
        tid = it->second->m_nThreadID;
    }
    MSG msg{hWnd, message, wParam, lParam, DWORD(vx::TimerClockNow()), {0, 0}};
    return PostTo(tid, msg) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD idThread, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The null handle makes DispatchQueued pass the message to the thread object.
    MSG msg{nullptr, message, wParam, lParam, 0, {0, 0}};
    return PostTo(idThread, msg) ? TRUE : FALSE;
}

BOOL IsWindow(HWND hWnd) { return CWnd::FromHandle(hWnd) != nullptr; }

BOOL SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    return w ? w->SetProp(lpString, hData) : FALSE;
}

HANDLE GetPropW(HWND hWnd, LPCWSTR lpString)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    return w ? w->GetProp(lpString) : nullptr;
}

HANDLE RemovePropW(HWND hWnd, LPCWSTR lpString)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    return w ? w->RemoveProp(lpString) : nullptr;
}

namespace {

// Lists windows that are not children first, then children, each group in table order. Callers get
// a copy, so they can use window methods that lock the table.
std::vector<HWND> WindowsInSearchOrder()
{
    std::vector<HWND> top, child;
    auto& t = Handles();
    std::lock_guard lock(t.mutex);
    for (HWND h : t.order)
        ((t.windows[h]->GetStyle() & WS_CHILD) ? child : top).push_back(h);
    top.insert(top.end(), child.begin(), child.end());
    return top;
}

} // namespace

// A null class or title matches anything. Class names are compared without regard to case, titles
// exactly.
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    for (HWND h : WindowsInSearchOrder()) {
        // The list is a snapshot, so a window in it may have gone.
        CWnd* w = CWnd::FromHandle(h);
        if (!w || (w->GetStyle() & WS_CHILD))
            continue;
        if (lpClassName && vx::CompareNoCase(w->GetClassName().View(), lpClassName) != 0)
            continue;
        if (lpWindowName) {
            CString text;
            w->GetWindowText(text);
            if (text.View() != std::u16string_view(lpWindowName))
                continue;
        }
        return h;
    }
    return nullptr;
}

// A null value accepts any window that has the property set to something other than null. Child
// windows are searched too, after the others.
HWND vx::FindWindowByProp(LPCWSTR name, HANDLE value)
{
    if (!name || !*name)
        return nullptr;
    for (HWND h : WindowsInSearchOrder()) {
        CWnd* w = CWnd::FromHandle(h);
        if (!w)
            continue;
        HANDLE v = w->GetProp(name);
        if (v && (!value || v == value))
            return h;
    }
    return nullptr;
}

HWND GetFocus()
{
    CWnd* w = CWnd::GetFocus();
    return w ? w->m_hWnd : nullptr;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    // Filled in even for an unknown handle, for which the function returns 0.
    if (lpdwProcessId)
        *lpdwProcessId = DWORD(::getpid());
    auto& t = Handles();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(hWnd);
    return it == t.windows.end() ? 0 : it->second->m_nThreadID;
}

CWnd* vx::WndFromParam(WPARAM w) { return CWnd::FromHandle(reinterpret_cast<HWND>(w)); }

void vx::PumpMessages()
{
    // Posted messages may post more; stop after a bound so a message that always reposts
    // itself cannot hang the caller.
    for (int round = 0; round < 1000; ++round) {
        int pending = 0;
        {
            auto& q = Queues();
            std::lock_guard lock(q.mutex);
            auto it = q.queues.find(GetCurrentThreadId());
            // Counted before delivery, so the loop ends only after a round that began with nothing
            // posted. That last round still delivers other waiting Qt events, such as sends from
            // other threads.
            pending = it == q.queues.end() ? 0 : it->second->pending.load();
        }
        QCoreApplication::sendPostedEvents();
        if (pending == 0)
            break;
    }
}

// ---- keys and accelerators ----------------------------------------------------------------------

SHORT GetKeyState(int nVirtKey)
{
    Qt::KeyboardModifier m = Qt::NoModifier;
    switch (nVirtKey) {
    case int(VK_SHIFT): m = Qt::ShiftModifier; break;
    case int(VK_CONTROL): m = Qt::ControlModifier; break;
    case int(VK_MENU): m = Qt::AltModifier; break;
    default: return 0;
    }
    // The high bit makes the SHORT negative, which is why callers test for a value below 0.
    return (t_keyModifiers & m) ? SHORT(0x8000) : SHORT(0);
}

// Entries are tried in order, so the first match wins.
struct HACCEL__ {
    std::vector<ACCEL> entries;
};

HACCEL CreateAcceleratorTableW(const ACCEL* paccel, int cAccel)
{
    if (!paccel || cAccel <= 0)
        return nullptr;
    auto* table = new HACCEL__;
    // Copies the entries, so the caller may release its array.
    table->entries.assign(paccel, paccel + cAccel);
    return table;
}

BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    if (!hAccel)
        return FALSE;
    delete hAccel;
    return TRUE;
}

// Sends WM_COMMAND for the first entry that matches a key press and returns 1, or 0 if none does.
int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, MSG* lpMsg)
{
    if (!hAccTable || !lpMsg || !IsWindow(hWnd))
        return 0;
    if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)
        return 0;
    const bool shift = GetKeyState(int(VK_SHIFT)) < 0;
    const bool ctrl = GetKeyState(int(VK_CONTROL)) < 0;
    const bool alt = GetKeyState(int(VK_MENU)) < 0;
    for (const ACCEL& a : hAccTable->entries) {
        if (a.fVirt & FVIRTKEY) {
            // The modifiers must match exactly, so Ctrl+Shift+S does not trigger an entry for
            // Ctrl+S.
            if (a.key != lpMsg->wParam || bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl ||
                bool(a.fVirt & FALT) != alt)
                continue;
        } else {
            // A character entry of a control character ("^N" is 14) is the character that
            // Ctrl with its letter types, with or without Shift; other characters come with
            // WM_CHAR, which the code that reads such tables matches itself.
            if (a.key < 1 || a.key > 26 || !ctrl || alt || lpMsg->wParam != WPARAM('A' + a.key - 1))
                continue;
        }
        ::SendMessageW(hWnd, WM_COMMAND, MAKELONG(a.cmd, 1), 0);
        // Returned even if the command was disabled or nobody handled it, so the key is used up
        // either way. The 1 in the high word of wParam marks an accelerator for OnCommand.
        return 1;
    }
    return 0;
}
