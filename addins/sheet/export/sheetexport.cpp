// The spreadsheet add-in library's entries: ExcelInitialize with the sheet host, its message
// box and its setup dialog; VxSheetHookClick per click; VxSheetHookShutdown at unload.
#include "vx/addin/sheetcells.h"

#include <memory>

namespace {

std::unique_ptr<vx::addin::SheetCommand> g_command;
vx::addin::SheetHost* g_host = nullptr;
vx::addin::AddinUi* g_ui = nullptr;
vx::addin::SheetSetup* g_setup = nullptr;

} // namespace

extern "C" {

__attribute__((visibility("default"))) long ExcelInitialize(void* /*custom*/, vx::addin::SheetHost* host,
                                                            vx::addin::AddinUi* ui, vx::addin::SheetSetup* setup)
{
    if (!host)
        return long(0x80004005);
    g_host = host;
    g_ui = ui;
    g_setup = setup;
    return 0;
}

__attribute__((visibility("default"))) int VxSheetHookClick()
{
    if (!g_host)
        return 0;
    if (!g_command)
        g_command = std::make_unique<vx::addin::SheetCommand>(g_ui, g_setup);
    return g_command->OnButtonClick(g_host);
}

__attribute__((visibility("default"))) void VxSheetHookShutdown()
{
    g_command.reset();
    g_host = nullptr;
    g_ui = nullptr;
    g_setup = nullptr;
}

}
