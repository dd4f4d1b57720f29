// The word-processor add-in without its host: the record of a selection and the click.
#pragma once
#include "vx/addin/handover.h"
#include "vx/addin/strings.h"
#include "vx/addin/ui.h"
#include "vx/base/cstring.h"

#include <string>

namespace vx::addin {

// Icon-library strings of the word-processor add-in.
constexpr UINT kMsgNoDocument = 2;
constexpr UINT kMsgNoSelection = 3;
constexpr UINT kMsgNoActiveDocument = 4;
constexpr UINT kMsgTooLong = 11;
constexpr UINT kMenuCaption = 4003;

// What the word processor tells the add-in (the host issue implements it). A call may throw
// HostError, which ends the click without a message.
class DocHost {
public:
    virtual ~DocHost() = default;
    virtual int DocumentCount() = 0;
    virtual bool HasActiveDocument() = 0;
    // False when there is no selection; else its text (line ends of any kind).
    virtual bool SelectionText(CString& text) = 0;
};

// The record of a selection: head, then U+0002 first line U+0001 whole text U+0001 postal
// code U+0001 (field 4 empty). Line ends become CR LF, U+0000 to U+0002 go. False (out empty)
// when 2 x (the fields' length) + 8 reaches 0xFFF4.
bool BuildDocRecord(const CString& selection, const StringSource& strings, std::u16string& out);

// The command object of the word-processor add-in: its busy flag and its hand-over state.
class DocCommand {
public:
    DocCommand(AddinUi* ui, const StringSource* strings = nullptr);
    // Menucommand::OnButtonClick: 1 when it handed text over or tried to, 0 after a message,
    // an error of the host or while another click runs.
    int OnButtonClick(DocHost* host);
    // Menucommand::BuildRecord into the record buffer; 1, or 0 after message 11.
    int BuildRecord(const CString& selection);
    // Hands over a prepared text as the click does (vxaddin-send's text path).
    bool Send(const std::u16string& text);
    const std::u16string& RecordBuffer() const { return record_; }
    EditorLink& Link() { return link_; }

private:
    void Show(UINT id);
    AddinUi* ui_;
    const StringSource* strings_;
    bool busy_ = false;
    std::u16string record_;
    EditorLink link_;
};

} // namespace vx::addin
