// The device waiting window, and waits of the user-interface thread that keep the windows alive.
#include "vx/archive/devicewait.h"

#include "vx/archive/folderproptydlg.h"
#include "vx/ui/app.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

namespace vx::archive {
namespace {

HWND g_shownWait = nullptr;

} // namespace

CDeviceWaitWindow::CDeviceWaitWindow()
{
    auto* dialog = new CDevProgDlg(AfxGetMainWnd());
    if (!dialog->CreateHidden()) {
        delete dialog;
        return;
    }
    dialog->ShowWindow(SW_SHOW);
    dialog->UpdateWindow();
    m_hWnd = dialog->GetSafeHwnd();
    g_shownWait = m_hWnd;
}

CDeviceWaitWindow::~CDeviceWaitWindow() { Close(); }

void CDeviceWaitWindow::Close()
{
    if (!m_hWnd)
        return;
    if (g_shownWait == m_hWnd)
        g_shownWait = nullptr;
    // Destroying the window deletes the dialog object.
    if (::IsWindow(m_hWnd))
        if (CWnd* window = CWnd::FromHandle(m_hWnd))
            window->DestroyWindow();
    m_hWnd = nullptr;
}

CWnd* CDeviceWaitWindow::Shown()
{
    return g_shownWait && ::IsWindow(g_shownWait) ? CWnd::FromHandle(g_shownWait) : nullptr;
}

std::function<void()> ShowDeviceWaitWindow()
{
    auto window = std::make_shared<CDeviceWaitWindow>();
    return [window] { window->Close(); };
}

void WaitKeepingWindows(unsigned ms)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // A loop of its own that ends at the deadline, so the wait neither freezes the windows
    // nor lasts longer than asked.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(int(ms));
    loop.exec();
}

} // namespace vx::archive
