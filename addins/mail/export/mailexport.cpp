// The mail add-in library's entries: OutLInitialize with the message box and the setup dialog
// the host implements; VxMailHookGather with the selected items as vCards (an empty text for
// an item that is no contact); VxMailHookShutdown at unload.
#include "vx/addin/contacts.h"

#include <memory>

namespace {

std::unique_ptr<vx::addin::MailAddin> g_addin;
vx::addin::AddinUi* g_ui = nullptr;
vx::addin::ContactSetup* g_setup = nullptr;

} // namespace

extern "C" {

__attribute__((visibility("default"))) long OutLInitialize(void* /*custom*/, vx::addin::AddinUi* ui,
                                                           vx::addin::ContactSetup* setup)
{
    g_ui = ui;
    g_setup = setup;
    g_addin.reset();
    return 0;
}

__attribute__((visibility("default"))) int VxMailHookGather(const std::vector<CString>* cards)
{
    if (!cards)
        return 0;
    if (!g_addin)
        g_addin = std::make_unique<vx::addin::MailAddin>(g_ui, g_setup);
    std::vector<std::optional<vx::addin::Contact>> items;
    for (const CString& card : *cards)
        items.push_back(vx::addin::ParseVCard(card));
    return g_addin->GatherContacts(items);
}

__attribute__((visibility("default"))) void VxMailHookShutdown()
{
    g_addin.reset();
    g_ui = nullptr;
    g_setup = nullptr;
}

}
