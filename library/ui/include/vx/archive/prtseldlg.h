// The choice among several printers of one model, before a transfer.
#pragma once
#include "vx/base/cstring.h"
#include "vx/libtransfer/transfer.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <vector>

constexpr UINT IDD_PRINTER_CHOICE = 3003;
constexpr UINT IDC_PRINTER_CHOICE_PROMPT = 1116;
constexpr UINT IDC_PRINTER_CHOICE_LIST = 3104;

class CPrtSelDlg : public CDialog {
public:
    explicit CPrtSelDlg(CWnd* pParent = nullptr);
    void SetPrompt(const CString& text) { m_strPrompt = text; }

    // Filled by the caller: names (not shown) and the printers offered, in the list's order.
    std::vector<CString> m_names;
    std::vector<vx::xfer::TransferPrinterEntry> m_printers;
    // The chosen printer (at most 255 characters) and its id; set by OK, else as the caller left them.
    CString m_strPrinterName;
    WORD m_wPrinterId = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CListBox m_list;
    CString m_strPrompt;
};

// The transfer command's printer choice through the dialog: false when cancelled.
bool ChoosePrinterInDialog(const std::vector<vx::xfer::TransferPrinterEntry>& printers, const CString& prompt,
                           CString& name, WORD& printerId);
