// A top-level window's placement: shown normal, minimized or maximized, and its normal
// rectangle, as the classic placement record keeps them.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/wnd.h"

constexpr UINT WPF_SETMINPOSITION = 0x0001;
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 1;
    POINT ptMinPosition{-1, -1};
    POINT ptMaxPosition{-1, -1};
    RECT rcNormalPosition{0, 0, 0, 0};
};

// The window's state (SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED) and normal rectangle.
BOOL GetWindowPlacement(const CWnd* pWnd, WINDOWPLACEMENT* placement);
// Gives the window the normal rectangle and shows it with the placement's show command.
BOOL SetWindowPlacement(CWnd* pWnd, const WINDOWPLACEMENT* placement);
