// The device waiting window, and waits of the user-interface thread that keep the windows alive.
#pragma once

#include "vx/ui/wnd.h"

#include <functional>

class CDevProgDlg;

namespace vx::archive {

// Shows the device progress window over the main window while the program waits for a printer;
// the window goes when Close is called or the object ends.
class CDeviceWaitWindow {
public:
    CDeviceWaitWindow();
    ~CDeviceWaitWindow();
    CDeviceWaitWindow(const CDeviceWaitWindow&) = delete;
    CDeviceWaitWindow& operator=(const CDeviceWaitWindow&) = delete;
    void Close();
    // The window now shown by a wait, or null.
    static CWnd* Shown();

private:
    HWND m_hWnd = nullptr;
};

// Shows a device waiting window; the function returned closes it (the transfer engine's hook).
std::function<void()> ShowDeviceWaitWindow();

// Waits ms milliseconds. On the user-interface thread the windows go on answering meanwhile
// (input, painting, posted messages and timers); on any other thread it only sleeps.
void WaitKeepingWindows(unsigned ms);

} // namespace vx::archive
