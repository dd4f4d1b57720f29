// The printer settings program: the application object runs the whole program from
// InitInstance, which always ends it.
#include "vx/tuner/tunerapp.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    CVxSetApp app;
    app.InitInstance();
    return app.ExitInstance();
}
