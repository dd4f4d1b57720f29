// The mail add-in library's entries: the server calls OutLInitialize with the mail client's
// application object (MailHost); the library puts its entries in through it and serves their
// clicks. VxMailHookShutdown at unload closes the hand-over block.
#include "vx/addin/contacts.h"

#include <memory>

namespace {

using vx::addin::MailHost;

std::unique_ptr<vx::addin::MailAddin> g_addin;
MailHost* g_app = nullptr;

class ClickSink : public vx::addin::MailClickSink {
public:
    void Click(int windowKind) override
    {
        if (!g_app)
            return;
        // One click state per library, made on the first click.
        if (!g_addin)
            g_addin = std::make_unique<vx::addin::MailAddin>(g_app->Ui(), g_app->Setup());
        g_addin->OnMailButtonClick(g_app, windowKind);
    }
};

ClickSink g_sink;

} // namespace

extern "C" {

// S_OK in every case.
__attribute__((visibility("default"))) long OutLInitialize(void* /*custom*/, MailHost* app)
{
    g_addin.reset();
    g_app = app;
    if (!app)
        return 0;
    // The host's version picks no entries here: one set serves every window.
    const CString caption = vx::addin::MailResources().Load(vx::addin::kMailMenuCaption);
    const vx::addin::MailFace face =
        vx::addin::LoadMailFace(vx::addin::MailResources()).value_or(vx::addin::MailFace{});
    app->AddEntries(caption, vx::addin::kMailButtonCaption, face, &g_sink);
    return 0;
}

__attribute__((visibility("default"))) void VxMailHookShutdown()
{
    g_addin.reset();
    g_app = nullptr;
}

}
