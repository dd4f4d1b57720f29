// Mouse cursors: the standard shapes, cursors from the resource library, SetCursor while
// handling WM_SETCURSOR, and the wait cursor.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

class QCursor;

struct HICON__;
using HCURSOR = HICON__*;

// The standard cursors (LoadCursorW with a null instance).
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
constexpr UINT IDC_WAIT = 32514;
constexpr UINT IDC_CROSS = 32515;
constexpr UINT IDC_UPARROW = 32516;
constexpr UINT IDC_SIZENWSE = 32642;
constexpr UINT IDC_SIZENESW = 32643;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_SIZEALL = 32646;
constexpr UINT IDC_NO = 32648;
constexpr UINT IDC_HAND = 32649;
constexpr UINT IDC_APPSTARTING = 32650;
constexpr UINT IDC_HELP = 32651;

// A null instance with a standard id gives the standard cursor; otherwise the CURSOR resource
// of the library (null: the current one). Cursors live as long as the process; null when
// there is no such cursor.
HCURSOR LoadCursorW(HINSTANCE hInstance, UINT id);
#define LoadCursor LoadCursorW
// Shows the cursor over the window the mouse is over (null: no cursor); the previous one.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// Where the mouse was at its last move over a window of the process, in screen coordinates.
BOOL GetCursorPos(LPPOINT lpPoint);
// Begin/end pairs nest; the wait cursor shows over every window while any is open.
void AfxBeginWaitCursor();
void AfxEndWaitCursor();

class CWaitCursor {
public:
    CWaitCursor() { AfxBeginWaitCursor(); }
    ~CWaitCursor() { AfxEndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the wait cursor again (after a message box took it away).
    void Restore();
};

namespace vx {
// The Qt cursor of a handle (nullptr for a bad one).
const QCursor* CursorShape(HCURSOR h);
// How many wait cursors are open.
int WaitCursorDepth();
// The window widget the mouse last moved over and where, in screen coordinates (the window
// layer tells).
void NoteCursorWidget(QWidget* widget, POINT screenPoint);
} // namespace vx
