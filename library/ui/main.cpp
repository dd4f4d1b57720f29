// The label library program: the application object runs it; a start that ends in
// InitInstance (no resource library, a second instance) leaves without a window.
#include "vx/archive/shelverapp.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    CShelverApp app;
    if (!app.InitInstance())
        return app.ExitInstance();
    app.Run();
    return app.ExitInstance();
}
