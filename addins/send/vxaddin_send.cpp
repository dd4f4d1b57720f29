// vxaddin-send: hands text or contacts to the editor as the office add-ins do, for any program
// or keyboard shortcut.
//
//   vxaddin-send --text TEXT     the word-processor record of TEXT
//   vxaddin-send --primary       the same of the X11 primary selection (the text selected last)
//   vxaddin-send --vcard FILE    one address record per contact of a vCard file
//
// The editor is started with the switch of the stored action of the word processor (text) or
// the mail client (contacts), or the one this program started is reused. Messages go to
// standard error. Exit status: 0 handed over, 1 nothing handed over, 2 wrong use.
#include "vx/addin/contacts.h"
#include "vx/addin/dochook.h"
#include "vx/addin/strings.h"
#include "vx/base/codepage.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

constexpr std::size_t kMaxVCardFile = 16u << 20;

class StderrUi : public vx::addin::AddinUi {
public:
    int MessageBox(const CString& text, const CString& caption, UINT) override
    {
        std::fprintf(stderr, "%s: %s\n", vx::ToUtf8(caption.View()).c_str(), vx::ToUtf8(text.View()).c_str());
        return 1;
    }
};

std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return ".";
    path.resize(std::size_t(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int Usage()
{
    std::fprintf(stderr, "usage: vxaddin-send --text TEXT | --primary | --vcard FILE\n");
    return 2;
}

int SendText(const CString& text, StderrUi& ui, const std::string& folder)
{
    if (!vx::addin::CheckIconLibrary(&ui))
        return 1;
    vx::addin::DocCommand command(&ui);
    command.Link().SetFallbackEditorFolder(folder);
    if (text.IsEmpty()) {
        ui.MessageBox(vx::addin::IconLibrary().Load(vx::addin::kMsgNoSelection), vx::addin::kAddinCaption, 0);
        return 1;
    }
    if (!command.BuildRecord(text))
        return 1;
    return command.Send(command.RecordBuffer()) ? 0 : 1;
}

int SendVCards(const std::string& file, StderrUi& ui, const std::string& folder)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vxaddin-send: cannot read %s\n", file.c_str());
        return 1;
    }
    std::string bytes;
    bytes.resize(kMaxVCardFile + 1);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    if (bytes.size() > kMaxVCardFile) {
        std::fprintf(stderr, "vxaddin-send: %s is larger than %zu bytes\n", file.c_str(), kMaxVCardFile);
        return 1;
    }
    const CString text(vx::FromUtf8(bytes));
    std::vector<std::optional<vx::addin::Contact>> items;
    for (auto& c : vx::addin::ParseVCards(text, kMaxVCardFile))
        items.emplace_back(std::move(c));
    // No setup dialog here: the stored design is used.
    vx::addin::MailAddin mail(&ui, nullptr);
    mail.Link().SetFallbackEditorFolder(folder);
    mail.GatherContacts(items);
    return mail.Link().LastHandedOver() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string folder = ProgramFolder();
    vx::addin::SetAddinFolder(folder + "/Addins");
    StderrUi ui;
    const std::string what = argv[1];
    if (what == "--text" && argc == 3)
        return SendText(CString(vx::FromUtf8(argv[2])), ui, folder);
    if (what == "--vcard" && argc == 3)
        return SendVCards(argv[2], ui, folder);
    if (what == "--primary" && argc == 2) {
        // Without a display Qt would end the program itself.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            std::fprintf(stderr, "vxaddin-send: no display to take the primary selection from\n");
            return 1;
        }
        QGuiApplication app(argc, argv);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard || !clipboard->supportsSelection()) {
            std::fprintf(stderr, "vxaddin-send: this display has no primary selection\n");
            return 1;
        }
        const QString selected = clipboard->text(QClipboard::Selection);
        const std::u16string text(reinterpret_cast<const char16_t*>(selected.utf16()), std::size_t(selected.size()));
        return SendText(CString(text), ui, folder);
    }
    return Usage();
}
