// The word-processor add-in library's one entry: the host's server calls WordInitialize with
// the document host and the message box it implements; each click then goes to
// VxDocHookClick. VxDocHookShutdown closes the hand-over block when the host unloads it.
#include "vx/addin/dochook.h"

#include <memory>

namespace {

std::unique_ptr<vx::addin::DocCommand> g_command;
vx::addin::DocHost* g_host = nullptr;
vx::addin::AddinUi* g_ui = nullptr;

} // namespace

extern "C" {

// S_OK 0, E_FAIL when the host is missing.
__attribute__((visibility("default"))) long WordInitialize(void* /*custom*/, vx::addin::DocHost* host,
                                                           vx::addin::AddinUi* ui)
{
    if (!host)
        return long(0x80004005);
    g_host = host;
    g_ui = ui;
    return 0;
}

__attribute__((visibility("default"))) int VxDocHookClick()
{
    if (!g_host)
        return 0;
    // One command object per library, made on the first click.
    if (!g_command)
        g_command = std::make_unique<vx::addin::DocCommand>(g_ui);
    return g_command->OnButtonClick(g_host);
}

__attribute__((visibility("default"))) void VxDocHookShutdown()
{
    g_command.reset();
    g_host = nullptr;
    g_ui = nullptr;
}

}
