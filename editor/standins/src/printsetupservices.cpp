/*
 * Fills a property sheet for printing from one layout sheet. The driver page keeps its own copy of
 * that sheet, picks one of two detail pages by whether the media is tape, and lends the chosen
 * page a pointer to the copy. SetPaper therefore has to come before SetDetailPages and before the
 * dialog opens, since both read the copy.
 */
#include "vx/standins/printsetupservices.h"

#include "vx/ui/propsheet.h"

IMPLEMENT_DYNAMIC(CPrintSetupDriver, CPropertyPageHelp)
IMPLEMENT_DYNAMIC(CPrintSetupDetail, CPropertyPageHelp)
IMPLEMENT_DYNAMIC(CPrintSetupLabel, CPrintSetupDetail)
IMPLEMENT_DYNAMIC(CPrintSetupStamp, CPrintSetupDetail)

namespace {
// The driver page's printer line.
constexpr int kPrinterNameControl = 5110;
} // namespace

CPrintSetupDriver::CPrintSetupDriver() : CPropertyPageHelp(VX_IDD_PRINTSETUP_DRIVER) {}

CPrintSetupDriver::~CPrintSetupDriver() = default;

void CPrintSetupDriver::SetPaper(const CLayoutSheet& paper)
{
    m_paper.CopyFrom(paper);
    m_printer = paper.GetPrinter();
}

CPrintSetupDetail* CPrintSetupDriver::SetDetailPages(CPropertySheet& sheet, CPrintSetupDetail* label,
                                                     CPrintSetupDetail* stamp)
{
    // Either argument may be null. A null choice adds no page, and the caller gets null back.
    m_detail = m_paper.IsTapeMedia() ? label : stamp;
    if (m_detail) {
        // The detail page borrows this pointer, so the driver page must live as long as the detail
        // page uses it.
        m_detail->m_pPaper = &m_paper;
        sheet.AddPage(m_detail);
    }
    return m_detail;
}

BOOL CPrintSetupDriver::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    if (CWnd* name = GetDlgItem(kPrinterNameControl))
        name->SetWindowText(m_paper.GetPrinterName());
    return TRUE;
}

CPrintSetupDetail::CPrintSetupDetail(UINT nIDTemplate) : CPropertyPageHelp(nIDTemplate) {}

CPrintSetupDetail::~CPrintSetupDetail() = default;
