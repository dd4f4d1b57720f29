// For tests: the one application object of the process, made offscreen on first use.
#pragma once
#include <QtCore/QtGlobal>
#include <QtWidgets/QApplication>

namespace vx {

inline QApplication* EnsureTestApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vx_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's test helpers keep statics that the application's teardown at exit
    // would delete a second time.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace vx
