// Windows on Qt widgets: CWnd, sending and posting numbered messages, thread messages, window
// properties, timers on an injectable clock.
//
// A CWnd owns one QWidget. Every message goes through WindowProc -> OnWndMsg (the message
// map) -> DefWindowProc. Qt events of the widget become the classic messages (WM_PAINT,
// WM_SIZE, WM_CLOSE, WM_SETFOCUS, keys and mouse). Windows live on the UI thread: a worker
// that sends a message waits while the UI thread delivers it; posted messages are delivered
// in the order they were posted, after whatever is running now returns.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/file.h"
#include "vx/base/types.h"
#include "vx/ui/msg.h"

#include <map>
#include <string>

class QWidget;
class QObject;
class CFrameWnd;
class CMenu;

// The classic names of the wide functions (CWnd's members take them too).
#define SendMessage SendMessageW
#define PostMessage PostMessageW
#define PostThreadMessage PostThreadMessageW
#define SetProp SetPropW
#define GetProp GetPropW
#define RemoveProp RemovePropW
#define FindWindow FindWindowW

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
// Mirrored layout: the widget lays out right to left, and child windows made in it get the
// style too unless they have WS_EX_NOINHERITLAYOUT.
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;

// WM_GETMINMAXINFO's answer (lParam): the smallest and largest sizes a user may give the
// window.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
using LPMINMAXINFO = MINMAXINFO*;

// SetWindowPos flags and the special insert-after windows (CWnd::wndTop ...).
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline HWND const HWND_TOP = reinterpret_cast<HWND>(0);
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

// What WM_HELP is about: a window (iCtrlId, hItemHandle the window) or a menu item.
constexpr int HELPINFO_WINDOW = 1;
constexpr int HELPINFO_MENUITEM = 2;
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Scroll bars.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
// WM_HSCROLL / WM_VSCROLL codes (low word of wParam; the high word has the position for the
// thumb codes).
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;
class QScrollBar;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    // Destroys the window if it still exists.
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The window object of a handle; nullptr for a handle of a destroyed window.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }
    // The widget that shows the window (nullptr before Create).
    QWidget* GetWidget() const { return m_pWidget; }
    // The window that a widget shows, or nullptr.
    static CWnd* FromWidget(const QWidget* widget);

    // Creates the widget, sends WM_NCCREATE/WM_CREATE (-1 from OnCreate fails the creation and
    // destroys the window) and shows it when the style has WS_VISIBLE. A child window
    // (WS_CHILD) needs a parent.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    // Makes an existing widget this window (a control made elsewhere); sends no WM_CREATE.
    BOOL SubclassWidget(QWidget* widget, UINT nID = 0);
    // Sends WM_DESTROY, WM_NCDESTROY, deletes the widget and its child windows, then calls
    // PostNcDestroy. FALSE when there is no window.
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called last when the window is gone; windows that own themselves delete this here.
    virtual void PostNcDestroy() {}

    // ---- messages
    // Delivered now; from another thread, delivered on the UI thread while the caller waits.
    // 0 for a window that does not exist (or goes away before the message is delivered).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queued behind every message posted before it. FALSE when there is no window.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // What a window does with a message nobody handled (WM_CLOSE destroys the window,
    // WM_SETTEXT/WM_GETTEXT work on the window text, anything else gives 0).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled now.
    LRESULT Default();
    // WM_COMMAND: update-UI check (a disabled command is not run), then OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Keyboard messages pass here first, from the focus window up to the top level window;
    // TRUE means handled (an accelerator, a dialog key).
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Runs update-UI of child bars and windows (frames and bars override).
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);

    // ---- state
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    void GetClientRect(LPRECT lpRect) const;
    // In screen coordinates.
    void GetWindowRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    // Paints now what is invalid.
    void UpdateWindow();
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetTopLevelParent() const;
    // The nearest frame among the parents (not the window itself).
    CFrameWnd* GetParentFrame() const;
    // The main window of the application or the top-level frame.
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const { return int(m_nID); }
    int SetDlgCtrlID(int nID);
    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString& rString) const;
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    int GetWindowTextLength() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const { return m_dwExStyle; }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    // TRUE when the style changed; WS_EX_LAYOUTRTL mirrors the widget's layout at once.
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    // Moves, sizes and shows as the flags say. Unless SWP_NOZORDER, a child window moves in its
    // parent's child order (GetChildren, tab and group order) and its stacking: to the front
    // (&wndTop), to the end (&wndBottom) or right after a sibling. FALSE without a window or
    // for an insert-after window that is not a sibling.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    static const CWnd& wndTop;
    static const CWnd& wndBottom;
    static const CWnd& wndTopMost;
    static const CWnd& wndNoTopMost;
    // Makes this object the parent's control nID (what DDX_Control does); vx::ReplaceDlgItem.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    BOOL IsChild(const CWnd* pWnd) const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    const CString& GetClassName() const { return m_strClassName; }
    // Child windows in order: creation order, changed by SetWindowPos.
    std::vector<CWnd*> GetChildren() const;
    virtual CMenu* GetMenu() const { return nullptr; }
    // The clipboard, opened for this window (vx/clipboard.h has the rest).
    BOOL OpenClipboard();

    // ---- scroll bars of the window (SB_HORZ, SB_VERT). A shown bar takes its strip of the
    // window, so the client area is smaller; the user's actions on it arrive as WM_HSCROLL /
    // WM_VSCROLL and move nothing by themselves. The position stays within nMin ..
    // nMax - max(nPage - 1, 0).
    int SetScrollInfo(int nBar, LPCSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
    // The previous position.
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const;
    // The largest position.
    int GetScrollLimit(int nBar) const;
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
    BOOL IsScrollBarShown(int nBar) const;
    // Moves the contents: the window is repainted.
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr);
    // The widget of a shown bar (nullptr when hidden).
    QScrollBar* GetScrollBarWidget(int nBar) const;

    // ---- timers: WM_TIMER with the id every nElapse milliseconds of the timer clock.
    // Setting an existing id restarts it. Returns the id (0 for id 0 or no window).
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // ---- window properties (names compare without case)
    BOOL SetProp(LPCTSTR lpString, HANDLE hData);
    HANDLE GetProp(LPCTSTR lpString) const;
    HANDLE RemoveProp(LPCTSTR lpString);

    // Default handlers for derived maps that call the base's.
    int OnCreate(LPCREATESTRUCT) { return int(Default()); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnChar(UINT, UINT, UINT) { Default(); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    void OnContextMenu(CWnd*, CPoint) { Default(); }
    // WM_PAINT without a map entry comes here: draw with Qt on the widget being painted.
    virtual void OnPaint();

protected:
    // Makes the widget for Create; the default is a plain widget that reports its paint,
    // size, close, focus, key and mouse events as messages.
    virtual QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget);
    // That widget, also as a top-level dialog window of owner (dialog set).
    QWidget* CreatePaintingWidget(QWidget* parentWidget, bool dialog);
public:
    // Turns a Qt event of the widget into messages; TRUE stops Qt's own handling.
    virtual BOOL TranslateWidgetEvent(QObject* watched, void* qevent);

protected:
    // The widget that holds child windows and gives the client area (frames: the central
    // widget).
    virtual QWidget* GetClientWidget() const { return m_pWidget; }

    QWidget* m_pWidget = nullptr;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    CWnd* m_pOwner = nullptr;
    CString m_strClassName;

private:
    void AttachWidget(QWidget* widget);
    void ReleaseWindow();
    friend struct vx_WndAccess;
    friend BOOL PostMessageW(HWND, UINT, WPARAM, LPARAM);
    friend DWORD GetWindowThreadProcessId(HWND, LPDWORD);
    QObject* m_pFilter = nullptr;
    struct ScrollState {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        bool shown = false;
        QScrollBar* widget = nullptr;
    };
    ScrollState m_scroll[2];
    void SyncScrollBar(int nBar);
    void PlaceScrollBars();
    void ScrollBarAction(int nBar, int action);
    DWORD m_nThreadID = 0;
    bool m_bDestroying = false;
    std::map<std::u16string, HANDLE> m_props;
};

// The classic free functions on handles.
LRESULT SendMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts to the thread's own queue (hWnd null): the thread's CWinThread gets it through
// PreTranslateMessage and its ON_THREAD_MESSAGE map. FALSE for a thread without a queue.
BOOL PostThreadMessageW(DWORD idThread, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);
BOOL SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData);
HANDLE GetPropW(HWND hWnd, LPCWSTR lpString);
HANDLE RemovePropW(HWND hWnd, LPCWSTR lpString);
// A top-level window of the process with that class name (null: any) and text (null: any).
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
HWND GetFocus();
DWORD GetCurrentThreadId();
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// Virtual key codes.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_F1 = 0x70;
// 'A'..'Z' and '0'..'9' are their own codes; F2..F24 follow VK_F1.

// The state of a modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) as of the key message being
// handled: the high bit set when down.
SHORT GetKeyState(int nVirtKey);

// Keyboard accelerators: key -> command id.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
struct HACCEL__;
using HACCEL = HACCEL__*;
HACCEL CreateAcceleratorTableW(const ACCEL* paccel, int cAccel);
#define CreateAcceleratorTable CreateAcceleratorTableW
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// A WM_KEYDOWN/WM_SYSKEYDOWN that matches an entry sends WM_COMMAND (high word 1) with the
// entry's command to hWnd; returns TRUE then.
int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, MSG* lpMsg);
#define TranslateAccelerator TranslateAcceleratorW

namespace vx {

// The first window of the process (top-level windows first, in creation order) that carries
// the property; with value != nullptr, the property must also hold that value.
HWND FindWindowByProp(LPCWSTR name, HANDLE value = nullptr);

// Delivers every message posted so far (and what those post in turn) without waiting.
void PumpMessages();

// The clock of window timers, in milliseconds; monotonic unless a fake clock is installed.
ULONGLONG TimerClockNow();

// A timer clock that only moves when the test advances it. While it lives, timers fire only
// from Advance: each timer whose time has come gets one WM_TIMER (missed periods merge, as
// WM_TIMER does), earliest first.
class FakeTimerClock {
public:
    FakeTimerClock();
    ~FakeTimerClock();
    FakeTimerClock(const FakeTimerClock&) = delete;
    FakeTimerClock& operator=(const FakeTimerClock&) = delete;
    void Advance(UINT milliseconds);
    ULONGLONG Now() const;
};

} // namespace vx
