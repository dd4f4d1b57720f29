/*
 * Keeps the capture window as one process-wide handle and answers a few metric queries;
 * GetCapture, which SetCapture also calls, forgets a window that no longer exists.
 */
#include "vx/ui/capture.h"

namespace {
HWND g_capture = nullptr;
} // namespace

HWND SetCapture(HWND hWnd)
{
    HWND old = GetCapture();
    g_capture = hWnd;
    return old;
}

BOOL ReleaseCapture()
{
    g_capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    if (g_capture && !IsWindow(g_capture))
        g_capture = nullptr;
    return g_capture;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}
