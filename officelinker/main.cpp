// The add-in setup program (OfficeLinker), in the Addins folder of the program folder.
#include "vx/officelinker/setupapp.h"
#include "vx/ui/language.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    vx::InstallToolkitLanguage();
    vx::officelinker::CSetupApp app;
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
