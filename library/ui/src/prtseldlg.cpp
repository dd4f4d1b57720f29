/*
 * Lets the user pick a printer in a modal dialog and returns its name and id.
 * ChoosePrinterInDialog fills the dialog before it runs, and OnOK copies the chosen entry for it
 * to read afterwards. The list must keep the order of m_printers, because a line's index is used
 * to find its printer.
 */
#include "vx/archive/prtseldlg.h"

#include "vx/ui/app.h"

namespace {
constexpr int kMaxNameLength = 255;
}

CPrtSelDlg::CPrtSelDlg(CWnd* pParent) : CDialog(IDD_PRINTER_CHOICE, pParent) {}

void CPrtSelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PRINTER_CHOICE_LIST, m_list);
    DDX_Text(pDX, IDC_PRINTER_CHOICE_PROMPT, m_strPrompt);
}

BOOL CPrtSelDlg::PreTranslateMessage(MSG* pMsg) { return CDialog::PreTranslateMessage(pMsg); }

BOOL CPrtSelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const auto& printer : m_printers)
        m_list.AddString(printer.name.Left(kMaxNameLength));
    m_list.SetCurSel(0);
    return TRUE;
}

void CPrtSelDlg::OnOK()
{
    // The line's index names the printer object, whatever the name list holds.
    const int line = m_list.GetCurSel();
    // An empty list reports -1, and OK then leaves the dialog open.
    if (line < 0 || size_t(line) >= m_printers.size())
        return;
    m_strPrinterName = m_printers[size_t(line)].name.Left(kMaxNameLength);
    m_wPrinterId = m_printers[size_t(line)].printerId;
    EndDialog(IDOK);
}

bool ChoosePrinterInDialog(const std::vector<vx::xfer::TransferPrinterEntry>& printers, const CString& prompt,
                           CString& name, WORD& printerId)
{
    CPrtSelDlg dlg(AfxGetMainWnd());
    dlg.SetPrompt(prompt);
    for (const auto& p : printers)
        dlg.m_names.push_back(p.name);
    dlg.m_printers = printers;
    // On false, name and printerId keep the caller's values.
    if (dlg.DoModal() != IDOK || dlg.m_strPrinterName.IsEmpty())
        return false;
    name = dlg.m_strPrinterName;
    printerId = dlg.m_wPrinterId;
    return true;
}
