/*
 * Turns a word-processor selection into one address record and hands it to the editor. A click
 * checks the host's state, strips the selected text, builds the record in record_ and sends it
 * through link_. A missing document, an empty selection or an overlong record ends in a message
 * instead. record_ is filled only for the hand-over and emptied after it.
 */
#include "vx/addin/dochook.h"

#include "vx/addin/postal.h"
#include "vx/addin/text.h"

namespace vx::addin {

bool BuildDocRecord(const CString& selection, const StringSource& strings, std::u16string& out)
{
    out.clear();
    // Controls go first: U+0001 and U+0002 mark the fields in the record, so the text must not
    // bring its own.
    const CString all = NormalizeLineEnds(StripControls(selection));
    const CString first = FirstLine(all);
    CString code;
    FindPostalCode(all, code, strings);
    const std::uint64_t units = std::uint64_t(first.GetLength()) + all.GetLength() + code.GetLength();
    // 32757 characters give 65522 and pass; 32758 give 65524, which is 0xFFF4, and are refused
    // with out left empty.
    if (2 * units + 8 >= 0xFFF4)
        return false;
    out = BlockHead();
    // Field 4 is empty.
    AppendRecord(out, {first, all, code, CString()});
    return true;
}

namespace {

LinkMessages IconMessages(const StringSource* strings)
{
    LinkMessages m;
    m.strings = strings;
    m.pathMissing = 6;
    m.startFailed = 7;
    m.rtl = RtlRule::IsOne;
    return m;
}

} // namespace

DocCommand::DocCommand(AddinUi* ui, const StringSource* strings)
    : ui_(ui), strings_(strings ? strings : &IconLibrary()), link_(Host::Word, ui, IconMessages(strings_))
{
}

void DocCommand::Show(UINT id)
{
    ShowAddinMessage(ui_, strings_->Load(id), kAddinCaption, kMbIconInformation, RtlRule::IsOne);
}

int DocCommand::BuildRecord(const CString& selection)
{
    record_.clear();
    if (BuildDocRecord(selection, *strings_, record_))
        return 1;
    Show(kMsgTooLong);
    return 0;
}

bool DocCommand::Send(const std::u16string& text)
{
    const bool sent = link_.SendToEditor(text);
    // text may be record_ itself, so the clearing has to wait until the sending is over.
    record_.clear();
    return sent;
}

int DocCommand::OnButtonClick(DocHost* host)
{
    if (busy_ || !CheckIconLibrary(ui_))
        return 0;
    const BusyScope busy(busy_);
    try {
        if (!host || host->DocumentCount() <= 0) {
            Show(kMsgNoDocument);
            return 0;
        }
        if (!host->HasActiveDocument()) {
            Show(kMsgNoActiveDocument);
            return 0;
        }
        CString text;
        // A false result discards whatever the host wrote to text.
        if (host->SelectionText(text))
            text = StripControls(text);
        else
            text.Empty();
        if (text.IsEmpty()) {
            Show(kMsgNoSelection);
            return 0;
        }
        if (BuildRecord(text))
            Send(record_);
        return 1;
    } catch (const HostError&) {
        record_.clear();
        return 0;
    }
}

} // namespace vx::addin
