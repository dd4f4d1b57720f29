// Numbered messages, the message structure, message maps and the command target base.
//
// A message map is a static table from message id (or command id and notification code) to a
// member handler, written with the classic macros:
//
//     BEGIN_MESSAGE_MAP(CMyView, CView)
//         ON_WM_TIMER()
//         ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
//         ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
//         ON_MESSAGE(WM_APP + 1, OnMyMessage)
//     END_MESSAGE_MAP()
//
// Handlers are named as members of the class (or its bases) and called on the object, so a
// virtual handler dispatches as a virtual call; the compiler checks the arguments. Lookup
// goes from the most derived class's table to the base tables; the first match wins.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/object/object.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

struct HWND__;
using HWND = HWND__*;

// Window messages, with the classic values.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
// wParam: the control (lParam's low word nonzero), else 0 for the next control, nonzero for
// the previous one.
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NOTIFY = 0x004E;
// lParam: HELPINFO*. A child that does not handle it passes it to its parent.
constexpr UINT WM_HELP = 0x0053;
// Context help asks a window for the help id at a point of its client area (lParam, x in the
// low word); the answer is the id, 0 for none.
constexpr UINT WM_HELPHITTEST = 0x0366;
constexpr UINT WM_CONTEXTMENU = 0x007B;
// Sent by ModifyStyle (wParam GWL_STYLE) and ModifyStyleEx (GWL_EXSTYLE) after a change;
// lParam: STYLESTRUCT*.
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
// A press on the window's frame; wParam the hit-test code (HTCAPTION: the caption).
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT HTCAPTION = 2;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MDIACTIVATE = 0x0222;
// A window's move or resize loop begins and ends.
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
// Framework-internal messages of the classic range.
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_INITIALUPDATE = 0x0364;

// Mouse and key state flags of mouse messages.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

// WM_SIZE types.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// Command notification codes of OnCmdMsg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Control notification codes carried in the high word of WM_COMMAND's wParam.
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;
constexpr UINT CBN_SELENDOK = 9;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;

// Common notification codes of WM_NOTIFY.
constexpr UINT NM_FIRST = 0u;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    CWnd* pParent;
    UINT id;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// What a handler is called with.
struct AFX_MSGARGS {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;    // command or control id (commands, notifications)
    int nCode;   // notification code (commands, notifications)
    void* pExtra; // CCmdUI* for update-UI; NMHDR* for WM_NOTIFY
    LRESULT* pResult;
};

// Calls the handler on the target; returns FALSE when the handler declined (ON_COMMAND_EX).
using AFX_PMSGTHUNK = BOOL (*)(CCmdTarget* target, AFX_MSGARGS& args);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;       // window message, WM_COMMAND for commands and controls, WM_NOTIFY
    int nCode;           // notification code (commands: CN_COMMAND or CN_UPDATE_COMMAND_UI)
    UINT nID;            // first command or control id
    UINT nLastID;        // last id of a range
    const UINT* pnMessage; // registered messages: the variable that holds the number
    AFX_PMSGTHUNK pfn;   // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    const AFX_MSGMAP_ENTRY* pEntry;
};

// Every class that routes messages or commands derives from this.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Looks up the command (CN_COMMAND), update-UI (CN_UPDATE_COMMAND_UI, pExtra = CCmdUI*),
    // control notification (the code) or WM_NOTIFY (MAKELONG(code, WM_NOTIFY), pExtra =
    // AFX_NOTIFY*) in this target's map and calls the handler. Derived targets extend it to
    // route further. With pHandlerInfo, only reports whether a handler exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of this target's maps for a window message, or nullptr.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;
    // Calls the handler of a window message in this target's maps; FALSE when there is none.
    BOOL DispatchMessageEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    friend class CWnd;
};

// pExtra of WM_NOTIFY routing.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Numbers for messages by name, unique in the process and from 0xC000 on; the same name gives
// the same number. Between programs names travel as text.
UINT RegisterWindowMessageW(LPCWSTR lpString);
#define RegisterWindowMessage RegisterWindowMessageW
namespace vx {
// The name a registered number was first given (empty for any other number).
CString RegisteredMessageName(UINT number);
} // namespace vx

// ---- message map macros ---------------------------------------------------------------------

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }              \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static_assert(sizeof(ThisClass*) != 0);                                                    \
        static const AFX_MSGMAP_ENTRY vx_entries[] = {

#define END_MESSAGE_MAP()                                                                          \
        { 0, 0, 0, 0, nullptr, nullptr } };                                                        \
        static const AFX_MSGMAP vx_map = { &TheBaseClass::GetThisMessageMap, &vx_entries[0] };     \
        return &vx_map;                                                                            \
    }

#define VX_THIS(t) static_cast<ThisClass*>(t)

// Commands and controls.
#define ON_COMMAND(id, memberFxn)                                                                  \
    { WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), nullptr,                                         \
      [](CCmdTarget* t, AFX_MSGARGS&) -> BOOL { VX_THIS(t)->memberFxn(); return TRUE; } },
#define ON_COMMAND_EX(id, memberFxn)                                                               \
    { WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), nullptr,                                         \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { return VX_THIS(t)->memberFxn(a.nID); } },
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    { WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), nullptr,                                     \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { VX_THIS(t)->memberFxn(a.nID); return TRUE; } },
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(id), nullptr,                               \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          VX_THIS(t)->memberFxn(static_cast<CCmdUI*>(a.pExtra)); return TRUE; } },
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(idLast), nullptr,                           \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          VX_THIS(t)->memberFxn(static_cast<CCmdUI*>(a.pExtra)); return TRUE; } },
#define ON_CONTROL(code, id, memberFxn)                                                            \
    { WM_COMMAND, int(code), UINT(id), UINT(id), nullptr,                                          \
      [](CCmdTarget* t, AFX_MSGARGS&) -> BOOL { VX_THIS(t)->memberFxn(); return TRUE; } },
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                              \
    { WM_COMMAND, int(code), UINT(id), UINT(idLast), nullptr,                                      \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { VX_THIS(t)->memberFxn(a.nID); return TRUE; } },
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
// void memberFxn(NMHDR* pNMHDR, LRESULT* pResult)
#define ON_NOTIFY(code, id, memberFxn)                                                             \
    { WM_NOTIFY, int(code), UINT(id), UINT(id), nullptr,                                           \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          auto* n = static_cast<AFX_NOTIFY*>(a.pExtra);                                            \
          VX_THIS(t)->memberFxn(n->pNMHDR, n->pResult); return TRUE; } },
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                               \
    { WM_NOTIFY, int(code), UINT(id), UINT(idLast), nullptr,                                       \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          auto* n = static_cast<AFX_NOTIFY*>(a.pExtra);                                            \
          VX_THIS(t)->memberFxn(a.nID, n->pNMHDR, n->pResult); return TRUE; } },

// Window messages with the raw parameters: LRESULT memberFxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                             \
    { UINT(message), 0, 0, 0, nullptr,                                                             \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          *a.pResult = VX_THIS(t)->memberFxn(a.wParam, a.lParam); return TRUE; } },
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                         \
    { 0xC000, 0, 0, 0, &(nMessageVariable),                                                        \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          *a.pResult = VX_THIS(t)->memberFxn(a.wParam, a.lParam); return TRUE; } },
// Thread messages: void memberFxn(WPARAM, LPARAM).
#define ON_THREAD_MESSAGE(message, memberFxn)                                                      \
    { UINT(message), 0, 0, 0, nullptr,                                                             \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          VX_THIS(t)->memberFxn(a.wParam, a.lParam); return TRUE; } },
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                                  \
    { 0xC000, 0, 0, 0, &(nMessageVariable),                                                        \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          VX_THIS(t)->memberFxn(a.wParam, a.lParam); return TRUE; } },

#define VX_ON_WM(message, body)                                                                    \
    { UINT(message), 0, 0, 0, nullptr, [](CCmdTarget* t, [[maybe_unused]] AFX_MSGARGS& a) -> BOOL { \
          [[maybe_unused]] ThisClass* self = VX_THIS(t); body; return TRUE; } },

namespace vx {
inline int LoSigned(LPARAM l) { return SHORT(LOWORD(DWORD_PTR(l))); }
inline int HiSigned(LPARAM l) { return SHORT(HIWORD(DWORD_PTR(l))); }
CWnd* WndFromParam(WPARAM w);
} // namespace vx

// The standard window message handlers, with the classic handler names and signatures.
#define ON_WM_CREATE() VX_ON_WM(WM_CREATE, *a.pResult = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(a.lParam)))
#define ON_WM_DESTROY() VX_ON_WM(WM_DESTROY, self->OnDestroy())
#define ON_WM_CLOSE() VX_ON_WM(WM_CLOSE, self->OnClose())
#define ON_WM_PAINT() VX_ON_WM(WM_PAINT, self->OnPaint())
#define ON_WM_TIMER() VX_ON_WM(WM_TIMER, self->OnTimer(UINT_PTR(a.wParam)))
#define ON_WM_SIZE() VX_ON_WM(WM_SIZE, self->OnSize(UINT(a.wParam), vx::LoSigned(a.lParam), vx::HiSigned(a.lParam)))
#define ON_WM_MOVE() VX_ON_WM(WM_MOVE, self->OnMove(vx::LoSigned(a.lParam), vx::HiSigned(a.lParam)))
#define ON_WM_SETFOCUS() VX_ON_WM(WM_SETFOCUS, self->OnSetFocus(vx::WndFromParam(a.wParam)))
#define ON_WM_KILLFOCUS() VX_ON_WM(WM_KILLFOCUS, self->OnKillFocus(vx::WndFromParam(a.wParam)))
#define ON_WM_SHOWWINDOW() VX_ON_WM(WM_SHOWWINDOW, self->OnShowWindow(BOOL(a.wParam), UINT(a.lParam)))
#define ON_WM_KEYDOWN() VX_ON_WM(WM_KEYDOWN, self->OnKeyDown(UINT(a.wParam), UINT(LOWORD(DWORD_PTR(a.lParam))), UINT(HIWORD(DWORD_PTR(a.lParam)))))
#define ON_WM_KEYUP() VX_ON_WM(WM_KEYUP, self->OnKeyUp(UINT(a.wParam), UINT(LOWORD(DWORD_PTR(a.lParam))), UINT(HIWORD(DWORD_PTR(a.lParam)))))
#define ON_WM_CHAR() VX_ON_WM(WM_CHAR, self->OnChar(UINT(a.wParam), UINT(LOWORD(DWORD_PTR(a.lParam))), UINT(HIWORD(DWORD_PTR(a.lParam)))))
#define VX_ON_MOUSE(message, fn) VX_ON_WM(message, self->fn(UINT(a.wParam), CPoint(vx::LoSigned(a.lParam), vx::HiSigned(a.lParam))))
#define ON_WM_MOUSEMOVE() VX_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() VX_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() VX_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VX_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VX_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() VX_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
// void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar): the bar's control, or nullptr for
// the window's own bar.
#define ON_WM_HSCROLL() VX_ON_WM(WM_HSCROLL, self->OnHScroll(UINT(LOWORD(DWORD(a.wParam))), UINT(HIWORD(DWORD(a.wParam))), CWnd::FromHandle(reinterpret_cast<HWND>(a.lParam))))
#define ON_WM_VSCROLL() VX_ON_WM(WM_VSCROLL, self->OnVScroll(UINT(LOWORD(DWORD(a.wParam))), UINT(HIWORD(DWORD(a.wParam))), CWnd::FromHandle(reinterpret_cast<HWND>(a.lParam))))
// BOOL OnHelpInfo(HELPINFO* pHelpInfo)
#define ON_WM_HELPINFO() VX_ON_WM(WM_HELP, *a.pResult = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(a.lParam)))
// BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt): pt in screen coordinates.
#define ON_WM_MOUSEWHEEL() VX_ON_WM(WM_MOUSEWHEEL, *a.pResult = self->OnMouseWheel(UINT(LOWORD(DWORD_PTR(a.wParam))), SHORT(HIWORD(DWORD_PTR(a.wParam))), CPoint(vx::LoSigned(a.lParam), vx::HiSigned(a.lParam))))
#define ON_WM_SETCURSOR() VX_ON_WM(WM_SETCURSOR, *a.pResult = self->OnSetCursor(vx::WndFromParam(a.wParam), UINT(LOWORD(DWORD_PTR(a.lParam))), UINT(HIWORD(DWORD_PTR(a.lParam)))))
#define ON_WM_CONTEXTMENU() VX_ON_WM(WM_CONTEXTMENU, self->OnContextMenu(vx::WndFromParam(a.wParam), CPoint(vx::LoSigned(a.lParam), vx::HiSigned(a.lParam))))
