// What the mail add-in asks of the mail client that hosts it (its application object): the
// host layer (the native messaging host) implements it over its channel to the extension.
// Plain C++: the hook library knows no Qt and no mail client.
#pragma once
#include "vx/addin/ui.h"
#include "vx/base/cstring.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vx::addin {

class ContactSetup;

// The button face: bitmap 1003 as 32-bit RGBA rows from the top, its light grey transparent
// (the host's toolbar shows through, where the original put the menu colour).
struct MailFace {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// What the clicked entry shows. Text mode: the selected text, read directly (no clipboard).
// Contacts mode: the chosen items as vCards, nullopt for an item that is no contact.
struct MailSelection {
    bool contacts = false;
    CString text;
    // False when the host could give only part of the selected text.
    bool complete = true;
    std::vector<std::optional<CString>> items;
};

// The click sink of the entries; windowKind 1 for a main window's entry (the only kind here:
// one set of entries serves every window).
class MailClickSink {
public:
    virtual ~MailClickSink() = default;
    virtual void Click(int windowKind) = 0;
};

class MailHost {
public:
    virtual ~MailHost() = default;
    // The application's "Name"; false when it cannot be read.
    virtual bool ReadName(CString& name) = 0;
    // The host's message box and the setup dialog (null: none).
    virtual AddinUi* Ui() = 0;
    virtual ContactSetup* Setup() = 0;
    // Puts in the menu entries (captioned menuCaption) on the tools menu, the message list and
    // the selection, and the action button (buttonCaption, face); clicks go to sink. False
    // when the host cannot take them.
    virtual bool AddEntries(const CString& menuCaption, const CString& buttonCaption, const MailFace& face,
                            MailClickSink* sink) = 0;
    // What the entry being clicked shows; false when there is nothing (no selection).
    virtual bool CurrentSelection(MailSelection& out) = 0;
};

} // namespace vx::addin
