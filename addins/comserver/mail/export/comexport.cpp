// libVellixCOM.so, the mail build of the add-in server: its one entry runs the native
// messaging host over the two descriptors vxmailhost hands it.
#include "vx/addin/strings.h"
#include "vx/mailhost/mailapp.h"
#include "vx/mailhost/setupdlg.h"

extern "C" __attribute__((visibility("default"))) int VxMailHostRun(int in, int out)
{
    const std::string folder = vx::addin::ModuleFolder(reinterpret_cast<const void*>(&VxMailHostRun));
    vx::mailhost::DialogContactSetup setup(folder + "/libVxMailHookRes.so");
    return vx::mailhost::RunMailHost(in, out, folder, &setup);
}
