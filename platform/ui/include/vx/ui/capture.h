// Mouse capture and the double-click metrics. The capture is one window of the process that
// takes the mouse until it is released; Qt already sends the moves of a pressed button to the
// widget that got the press, so the capture is the record the editing tools ask.
#pragma once
#include "vx/ui/wnd.h"

constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;

// The previous capture window (null when none).
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
// Null when no window of the process holds the capture (or it was destroyed).
HWND GetCapture();
// SM_CXDOUBLECLK and SM_CYDOUBLECLK: the double-click rectangle, 4 by 4 pixels; 0 otherwise.
int GetSystemMetrics(int index);
