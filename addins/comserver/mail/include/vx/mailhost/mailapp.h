// The mail client's application object as the mail add-in sees it, over the native messaging
// channel to our extension, and the host's run: the extension's hello, the add-in server's
// start (it loads the hook library when the host is the mail client), the clicks until the
// pipe closes, the library freed at the end.
//
// From the extension: {"type":"hello","name":...,"version":...} first, then
// {"type":"click","entry":"selection","text":...[,"complete":false]} (text mode) or
// {"type":"click","entry":"tools"|"button"|"message_list","contacts":[vCard or null, ...]}.
// To it: {"type":"entries","menuCaption":...,"buttonCaption":...,"face":{"width","height",
// "rgba" (base64)}} and {"type":"message","text":...,"caption":...,"style":...}.
#pragma once
#include "vx/addin/mailhost.h"
#include "vx/comserver/addinserver.h"

#include <optional>
#include <string>

namespace vx::mailhost {

// A vCard longer than this refuses its message.
constexpr int kMaxCardUnits = 1 << 20;

class ChannelMailHost : public vx::addin::MailHost,
                        public vx::comserver::HostApplication,
                        public vx::addin::AddinUi {
public:
    ChannelMailHost(int out, vx::addin::ContactSetup* setup) : out_(out), setup_(setup) {}

    // The mail client's name from the hello.
    void SetHello(CString name);
    // A click message: its selection becomes current while the entries' sink runs.
    void Click(const vx::addin::MailSelection& selection);

    bool ReadName(CString& name) override;
    long Initialize(void* entry, void* custom) override;
    vx::addin::AddinUi* Ui() override { return this; }
    vx::addin::ContactSetup* Setup() override { return setup_; }
    bool AddEntries(const CString& menuCaption, const CString& buttonCaption, const vx::addin::MailFace& face,
                    vx::addin::MailClickSink* sink) override;
    bool CurrentSelection(vx::addin::MailSelection& out) override;
    // Shown by the extension in the mail client; the answer is OK.
    int MessageBox(const CString& text, const CString& caption, UINT style) override;

private:
    int out_;
    vx::addin::ContactSetup* setup_;
    std::optional<CString> name_;
    vx::addin::MailClickSink* sink_ = nullptr;
    const vx::addin::MailSelection* current_ = nullptr;
};

// What one message from the extension asks; nullopt when it is malformed (no JSON object, an
// unknown type, a field of the wrong kind, a vCard beyond kMaxCardUnits).
struct ExtensionMessage {
    enum Kind { Hello, Click } kind = Hello;
    CString name, version;
    vx::addin::MailSelection selection;
};
std::optional<ExtensionMessage> ParseExtensionMessage(const std::string& json);

// Runs the host over in and out; folder is the server's own (where the hook library is).
// 0 after the pipe closed cleanly, 1 when a message was refused (the host ends all the same).
int RunMailHost(int in, int out, const std::string& folder, vx::addin::ContactSetup* setup);

} // namespace vx::mailhost
