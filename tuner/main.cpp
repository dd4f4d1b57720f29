// The printer settings program: the application object runs the whole program from
// InitInstance, which always ends it.
#include "vx/tuner/tunerapp.h"
#include "vx/ui/language.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    vx::InstallToolkitLanguage();
    CVxSetApp app;
    app.InitInstance();
    return app.ExitInstance();
}
