// vxgather: collects the installation's and its printers' facts into one archive for support,
// silently ("/s" "/f:<archive>" ["/pv"]) or through its window.
#include "vx/collector/app.h"
#include "vx/ui/language.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

CString Param(const char* arg)
{
    const QString s = QString::fromLocal8Bit(arg);
    return CString(reinterpret_cast<const char16_t*>(s.utf16()));
}

} // namespace

int main(int argc, char** argv)
{
    // For the tests: --test-close-window reports the window once it shows and closes it.
    bool closeWindow = false;
    std::vector<CString> params;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test-close-window") == 0)
            closeWindow = true;
        else
            params.push_back(Param(argv[i]));
    }
    // A silent run shows nothing: it needs no display (support scripts run it anywhere).
    if (vx::collector::IsSilentRun(params) && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    vx::InstallToolkitLanguage();
    QTimer watch;
    if (closeWindow) {
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            watch.stop();
            std::printf("window: %s\n", modal->windowTitle().toUtf8().constData());
            std::fflush(stdout);
            if (CWnd* wnd = CWnd::FromWidget(modal))
                wnd->PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        watch.start(20);
    }
    vx::collector::CvxgatherApp app;
    app.SetCommandLine(std::move(params));
    app.InitInstance();
    app.ExitInstance();
    // The program ends with 0 whatever happened: failures are in the log, and an archive a
    // silent run could not write is also reported on standard error.
    return 0;
}
