#include "vx/addin/handover.h"

#include "vx/base/fsutil.h"
#include "vx/ipc/instance.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/spawn.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace vx::addin {

std::u16string BlockHead()
{
    // The bytes "u0000001" read as UTF-16 units.
    return std::u16string{char16_t(0x3075), char16_t(0x3030), char16_t(0x3030), char16_t(0x3130)};
}

EditorLink::EditorLink(Host host, AddinUi* ui, LinkMessages messages)
    : host_(host), ui_(ui), messages_(messages)
{
}

EditorLink::~EditorLink() = default;

bool EditorLink::EnsureBlock()
{
    return block_.IsOpen() || block_.Create("vx-addin", kBlockSize);
}

bool EditorLink::BlockHeld() const
{
    return block_.IsOpen() && block_.Data()[0] == 1;
}

bool EditorLink::HeldByLivingEditor()
{
    if (!BlockHeld())
        return false;
    if (vx::ipc::IsProcessAlive(pid_))
        return true;
    // The editor ended without saying so (killed): the next one is started now.
    std::memset(block_.Data(), 0, kBlockSize);
    pid_ = 0;
    return false;
}

void EditorLink::Show(UINT id)
{
    const CString text = messages_.strings ? messages_.strings->Load(id) : CString();
    const CString caption = messages_.caption && messages_.strings ? messages_.strings->Load(messages_.caption)
                                                                   : CString(kAddinCaption);
    ShowAddinMessage(ui_, text, caption, kMbIconWarning, messages_.rtl);
}

bool EditorLink::StartEditor()
{
    CString folder;
    std::string native;
    if (GetEditorPath(folder)) {
        native = vx::NativePath(folder.View());
        // A folder written with a closing separator (either kind) is the same folder.
        while (native.size() > 1 && (native.back() == '/' || native.back() == '\\'))
            native.pop_back();
    } else {
        native = fallback_;
    }
    if (native.empty()) {
        Show(messages_.pathMissing);
        return false;
    }
    DWORD action = 0;
    if (!GetAddinAction(host_, action))
        action = 0;
    // The arguments go as a list: a folder of any length, no command-line buffer.
    const pid_t pid = vx::ipc::StartProgram(native, "VxDesigner", {EditorSwitch(action)});
    if (pid <= 0) {
        pid_ = 0;
        Show(messages_.startFailed);
        return false;
    }
    pid_ = pid;
    // The editor takes the block once its own socket answers; an editor that ends first was
    // not started. One that is still coming after the wait gets the posting's tries.
    if (!vx::ipc::WaitForInstanceOf(vx::ipc::kEditorRole, pid, timing_.startWaitMs) && !vx::ipc::IsProcessAlive(pid)) {
        pid_ = 0;
        Show(messages_.startFailed);
        return false;
    }
    return true;
}

bool EditorLink::Post(std::uint64_t byteLength)
{
    handed_ = false;
    for (int attempt = 0; attempt < timing_.postTries; ++attempt) {
        if (!vx::ipc::IsProcessAlive(pid_))
            return false;
        if (vx::ipc::SendAddinBlockToEditorPid(pid_, block_.Handle(), byteLength)) {
            handed_ = true;
            return true;
        }
        if (attempt + 1 < timing_.postTries)
            std::this_thread::sleep_for(std::chrono::milliseconds(timing_.postIntervalMs));
    }
    return false;
}

namespace {

void PutText(std::uint8_t* block, const std::u16string& text)
{
    std::uint8_t* p = block + 4;
    for (char16_t c : text) {
        *p++ = std::uint8_t(c & 0xFF);
        *p++ = std::uint8_t(c >> 8);
    }
    p[0] = 0;
    p[1] = 0;
}

// A text the block can take: the head and at least one record, and room for its U+0000.
bool FitsBlock(const std::u16string& text)
{
    return text.size() > kHeadUnits && text.size() + 1 <= kTextUnits;
}

} // namespace

bool EditorLink::SendToEditor(const std::u16string& text)
{
    handed_ = false;
    if (!FitsBlock(text) || !EnsureBlock())
        return false;
    const bool held = HeldByLivingEditor();
    PutText(block_.Data(), text);
    if (!held && !StartEditor())
        return false;
    if (Post(4 + 2 * std::uint64_t(text.size())))
        return true;
    // Nobody took it: the next click starts a new editor. The spreadsheet add-in clears the
    // text area only, the word processor the whole block; either way byte 0 becomes 0.
    std::memset(block_.Data(), 0, host_ == Host::Excel ? kTextBytes : kBlockSize);
    pid_ = 0;
    return false;
}

bool EditorLink::SendAddinText(const std::u16string& text, bool textPresent)
{
    handed_ = false;
    const std::u16string copy = text;
    if (!EnsureBlock())
        return false;
    bool mustStart = !HeldByLivingEditor();
    if (mustStart)
        std::memset(block_.Data(), 0, kBlockSize);
    // Held from now on: a second click while the editor starts does not start another.
    block_.Data()[0] = 1;
    const bool sendable = textPresent && FitsBlock(copy);
    if (sendable)
        PutText(block_.Data(), copy);
    bool started = false;
    if (mustStart) {
        started = true;
        if (!StartEditor()) {
            block_.Data()[0] = 0;
            return false;
        }
    }
    // Never an empty hand-over: no offset below the head's end.
    if (!sendable || pid_ <= 0)
        return started;
    if (!Post(4 + 2 * std::uint64_t(copy.size()))) {
        std::memset(block_.Data(), 0, kBlockSize);
        PutText(block_.Data(), copy);
        block_.Data()[0] = 0;
        pid_ = 0;
    }
    return started;
}

} // namespace vx::addin
