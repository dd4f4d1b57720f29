// vxprimaryholder TEXT: holds TEXT as the X11 primary selection, as a program whose text the
// user selected; prints "ready" once it owns the selection and runs until it is ended.
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QGuiApplication app(argc, argv);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return 1;
    clipboard->setText(QString::fromUtf8(argv[1]), QClipboard::Selection);
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
