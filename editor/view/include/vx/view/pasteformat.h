// Paste with a chosen format (command 57639): the entries offered for what the clipboard holds, and the
// dialog that picks one of them.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/dlg.h"

#include <functional>
#include <vector>

class COleDataObject;
class CVxView;

constexpr UINT VX_IDD_PASTEFORMAT = 2510;
constexpr UINT VX_IDC_PASTEFORMAT_LIST = 2511;
constexpr UINT VX_IDC_PASTEFORMAT_RESULT = 2512;
constexpr UINT VX_IDC_PASTEFORMAT_PASTE = 2513;
constexpr UINT VX_IDC_PASTEFORMAT_LINK = 2514;
constexpr UINT VX_IDC_PASTEFORMAT_ICON = 2515;

namespace vx::clip {

struct PasteFormatEntry {
    UINT format;
    // String naming the entry: its name, a line feed, the result text.
    UINT nameId;
};

// Every entry the command can offer, in the dialog's order: while text is edited in place the
// picture and file entries, else the layout, CSV, HTML, file and picture entries; then the
// text entries; the text attribute entry when a selected object is a text.
std::vector<PasteFormatEntry> PasteFormatEntries(bool editingText, bool textSelected);

} // namespace vx::clip

class CPasteFormatDlg : public CDialog {
public:
    // entries: those the data offers, in order; names are read from their strings.
    CPasteFormatDlg(std::vector<vx::clip::PasteFormatEntry> entries, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The names shown, one per listed entry.
    const std::vector<CString>& Names() const { return m_names; }
    // The listed entries (entries of a name listed already are left out).
    const std::vector<vx::clip::PasteFormatEntry>& Listed() const { return m_listed; }
    // The chosen format after OK; 0 before.
    UINT m_format = 0;

protected:
    void OnSelChange();
    void OnDblClk();
    void ShowResult();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<vx::clip::PasteFormatEntry> m_listed;
    std::vector<CString> m_names;
    std::vector<CString> m_results;
};

// The entries of the command for a data object, those it offers, in order.
std::vector<vx::clip::PasteFormatEntry> VxPasteFormatOffered(CVxView* view, const COleDataObject& data);
// Runs the dialog (modal unless a runner is set) over the clipboard and imports the chosen
// entry with no point. TRUE when something was imported.
BOOL VxPasteFormat(CVxView* view);
// Tests run the dialog themselves: the runner gets the dialog before it is shown and answers
// as DoModal would. Null restores the modal dialog.
void VxSetPasteFormatRunner(std::function<INT_PTR(CPasteFormatDlg&)> runner);
