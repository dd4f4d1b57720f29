// What the mail add-in asks of the mail client that hosts it (its application object): the
// host layer (the native messaging host) implements it over its channel to the extension.
// Plain C++: the hook library knows no Qt and no mail client.
#pragma once
#include "vx/addin/ui.h"
#include "vx/base/cstring.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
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

// The chosen items of contacts mode (nullopt: an item that is no contact), read one at a time
// as the mail client's Selection.Item reads them: a host over a large selection gives a reader,
// so the items are never all held as texts at once.
class MailItems {
public:
    using Item = std::optional<CString>;
    using Reader = std::function<Item(std::size_t)>;

    MailItems() = default;
    MailItems(std::initializer_list<Item> items) : MailItems(std::vector<Item>(items)) {}
    explicit MailItems(std::vector<Item> items)
        : count_(items.size()),
          reader_([held = std::make_shared<const std::vector<Item>>(std::move(items))](std::size_t i) {
              return (*held)[i];
          })
    {
    }
    MailItems(std::size_t count, Reader reader) : count_(reader ? count : 0), reader_(std::move(reader)) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Item operator[](std::size_t i) const { return i < count_ ? reader_(i) : std::nullopt; }

    class const_iterator {
    public:
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const MailItems* items, std::size_t i) : items_(items), i_(i) {}
        Item operator*() const { return (*items_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const MailItems* items_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

private:
    std::size_t count_ = 0;
    Reader reader_;
};

// What the clicked entry shows. Text mode: the selected text, read directly (no clipboard).
// Contacts mode: the chosen items as vCards, nullopt for an item that is no contact.
struct MailSelection {
    bool contacts = false;
    CString text;
    // False when the host could give only part of the selected text.
    bool complete = true;
    MailItems items;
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
