// What the add-ins ask of the office program that hosts them, beside its documents: a message
// box. The host issues implement it over the office program's own message box (no Qt there).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

namespace vx::addin {

constexpr UINT kMbOk = 0x0;
constexpr UINT kMbIconError = 0x10;
constexpr UINT kMbIconWarning = 0x30;
constexpr UINT kMbIconInformation = 0x40;
constexpr UINT kMbRtlReading = 0x100000;

// The caption of the word-processor and spreadsheet add-ins' messages.
inline constexpr char16_t kAddinCaption[] = u"Quillon Vellix";

class AddinUi {
public:
    virtual ~AddinUi() = default;
    // Shows a message (owned by the host's active window) and returns the button chosen.
    virtual int MessageBox(const CString& text, const CString& caption, UINT style) = 0;
};

// How string 200 of the icon library switches right-to-left reading on.
enum class RtlRule {
    IsOne,    // word processor, mail client: when it reads as 1
    NotZero,  // spreadsheet: when it does not read as 0
};
// The style with MB_RTLREADING added when string 200 asks for it; an unreadable string is 0.
UINT WithReadingOrder(UINT style, RtlRule rule);

// Menucommand::ShowMessage and ShowAddinMessage: the one message path of an add-in.
int ShowAddinMessage(AddinUi* ui, const CString& text, const CString& caption, UINT style, RtlRule rule);

// The word-processor and spreadsheet clicks' check: true when the icon library is in the
// Addins folder; else, with a ui, shows "Cannot find ..." with its name and path.
bool CheckIconLibrary(AddinUi* ui);

// An error the host raised while the add-in asked it something (the COM error of the
// original): the click that meets it ends without a message.
struct HostError {
    CString what;
};

} // namespace vx::addin
