// The hand-over to the editor: a 64 KB shared block (status word, then UTF-16 text from byte 4:
// the head "u0000001" and records), the editor started by the add-in with its switch, and the
// block handed to that editor's own socket (request 0x4F1), never to an editor the user
// started.
#pragma once
#include "vx/addin/settings.h"
#include "vx/addin/strings.h"
#include "vx/addin/ui.h"
#include "vx/ipc/sharedblock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace vx::addin {

constexpr std::size_t kBlockSize = 0x10000;
// From byte 4 to the end: 32,766 UTF-16 units with the closing U+0000.
constexpr std::size_t kTextBytes = kBlockSize - 4;
constexpr std::size_t kTextUnits = kTextBytes / 2;
// The head before the records: the bytes "u0000001", four UTF-16 units.
constexpr std::size_t kHeadUnits = 4;
// The text that starts every hand-over.
std::u16string BlockHead();

// Starting the editor and handing it the block, with the times the add-ins use.
struct LinkTiming {
    // The wait for a started editor's socket (the original waited without limit).
    int startWaitMs = 30000;
    // Posting: 102 tries, 100 ms apart.
    int postTries = 102;
    int postIntervalMs = 100;
};

// The messages a link shows when it cannot start the editor.
struct LinkMessages {
    const StringSource* strings = nullptr;
    UINT pathMissing = 6;
    UINT startFailed = 7;
    // The caption's string id, 0 for "Quillon Vellix".
    UINT caption = 0;
    RtlRule rtl = RtlRule::IsOne;
};

// The hand-over state of the word-processor and spreadsheet add-ins (Menucommand's) and, in
// its mail form, the mail add-in's.
class EditorLink {
public:
    EditorLink(Host host, AddinUi* ui, LinkMessages messages);
    ~EditorLink();
    EditorLink(const EditorLink&) = delete;
    EditorLink& operator=(const EditorLink&) = delete;

    // Menucommand::SendToEditor: the text (head and records, without the closing U+0000)
    // goes to byte 4 and to the editor that holds the block, or to one started now. False when
    // nothing was handed over: no block, a text of the head alone or longer than the block,
    // no editor, or the editor did not take it (the block is then cleared, so that the next
    // click starts a new one).
    bool SendToEditor(const std::u16string& text);

    // SendAddinText, the mail add-in's variant: the block counts as held from the moment
    // the editor is being started; the text goes only when present (and longer than the
    // head); when posting fails the block is cleared and the text written back. True when it
    // had to start the editor.
    bool SendAddinText(const std::u16string& text, bool textPresent);

    // Menucommand::StartEditor: reads the folder and the action, starts the editor and waits
    // for its socket. False after a message.
    bool StartEditor();

    // The editor this link started (0 for none) and the block (not open before the first
    // hand-over).
    pid_t EditorPid() const { return pid_; }
    const vx::ipc::SharedBlock& Block() const { return block_; }
    // Byte 0 of the block is 1: an editor that holds it is open (or, for the mail add-in,
    // being started).
    bool BlockHeld() const;
    // Whether the last hand-over reached an editor.
    bool LastHandedOver() const { return handed_; }

    void SetTiming(const LinkTiming& timing) { timing_ = timing; }
    // Where the editor is when no "ApplicationPath" is stored (vxaddin-send: its own folder);
    // empty: nowhere, the missing-path message is shown.
    void SetFallbackEditorFolder(std::string folder) { fallback_ = std::move(folder); }

private:
    bool EnsureBlock();
    // Byte 0 is 1 but the editor is gone: the block is cleared and false returned.
    bool HeldByLivingEditor();
    bool Post(std::uint64_t byteLength);
    void Show(UINT id);
    Host host_;
    AddinUi* ui_;
    LinkMessages messages_;
    LinkTiming timing_;
    std::string fallback_;
    vx::ipc::SharedBlock block_;
    pid_t pid_ = 0;
    bool handed_ = false;
};

} // namespace vx::addin
