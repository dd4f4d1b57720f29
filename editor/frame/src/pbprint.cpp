/*
 * Prints the active document from panes for labels and for stamps. UpdateControls copies the
 * sheet's printer and options into members, and SheetDiffers compares a sheet with those copies,
 * so a paper message rebuilds the controls only after a change. The label page adds copies and
 * resolution; the stamp page adds a choice of kind that ends up as a bit in the print mode. Both
 * print through PrintNow, which checks the label limit, picks the printer and runs the job. Setup,
 * details and preview are posted to the main frame instead.
 */
#include "vx/frame/pbprint.h"

#include "vx/base/profile.h"
#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/print/devmode.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/document/printcontext.h"
#include "vx/view/printdlg.h"
#include "vx/view/printjob.h"
#include "vx/view/printsetup.h"

#include <algorithm>

namespace {

// Bit of the print mode flags that the stamp page sets or clears according to its radio buttons.
constexpr DWORD kStampPrintMode = 0x80;
// The media print through the print dialog only.
constexpr DWORD kMediaNoDirectDialog = 0x8000;
// Stamp media that cannot print an identification label.
constexpr DWORD kOptionStampOnly = 0x2000;
constexpr int kDefaultLabelLimit = 5000;
const char16_t* kPrintSection = u"Settings\\Print";

// Null without a document or an active page. The result points into that page, so callers fetch it
// for each use rather than keep it.
CLayoutSheet* ActivePaper()
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    return page ? &page->m_sheet : nullptr;
}

// The command is posted, not sent, so the button's handler finishes before the main frame acts on
// it. The page's control id travels in lParam.
void PostToMainFrame(UINT command, CWnd* page)
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, command, LPARAM(page->GetDlgCtrlID()));
}

} // namespace

// The media's copy maximum also limits the labels of one job. No printer, no media record or a
// maximum of 0 gives 5000; a maximum of 200 gives 200.
int vx::PrintLabelLimit(const CVXPrinter* printer)
{
    const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
    return media && media->wMaxCopies > 0 ? int(media->wMaxCopies) : kDefaultLabelLimit;
}

// Unlike PrintLabelLimit, this returns 0 when nothing is known. Callers raise it to at least 1 for
// ranges and take 0 or 1 to mean a single copy.
int vx::PrintCopyLimit(const CVXPrinter* printer)
{
    const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
    return media ? int(media->wMaxCopies) : 0;
}

// ---- CNaviPrint ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CNaviPrint, CNaviDlg)

BEGIN_MESSAGE_MAP(CNaviPrint, CNaviDlg)
    ON_MESSAGE(PBM_PAPER, OnPaperMsg)
    ON_BN_CLICKED(VX_IDC_PRINT_PRINTER, OnPrinterClicked)
    ON_BN_CLICKED(VX_IDC_PRINT_DETAILS, OnDetailsClicked)
    ON_BN_CLICKED(VX_IDC_PRINT_PREVIEW, OnPreviewClicked)
    ON_UPDATE_COMMAND_UI(VX_IDC_PRINT_DETAILS, OnUpdateDetails)
END_MESSAGE_MAP()

CNaviPrint::CNaviPrint() = default;
CNaviPrint::~CNaviPrint() = default;

BOOL CNaviPrint::OnInitDialog()
{
    SetupTitle(VX_IDC_PRINT_TITLE);
    CNaviDlg::OnInitDialog();
    for (UINT id : {3665u, 6611u, VX_IDC_PRINT_COPIES_LABEL})
        SetupHeading(id);
    if (vx::GetActiveVxDoc())
        UpdateControls();
    return TRUE;
}

// Stores the printer and options that SheetDiffers later compares against. Without a sheet the
// earlier values stay.
void CNaviPrint::UpdateControls()
{
    CLayoutSheet* paper = ActivePaper();
    if (!paper)
        return;
    if (GetDlgItem(int(VX_IDC_PRINT_PRINTER)))
        SetDlgItemText(int(VX_IDC_PRINT_PRINTER), paper->GetPrinterName());
    m_printer = paper->GetPrinter();
    m_options = paper->m_options;
}

DWORD CNaviPrint::GetPrintMode(CVXPrinter* printer)
{
    return printer ? GetEffectivePrintModeFlags(printer, vx::GetActiveVxDoc()) : 0;
}

// Tells whether the controls are out of date for this sheet. A null sheet counts as no difference.
BOOL CNaviPrint::SheetDiffers(const CLayoutSheet* paper)
{
    if (!paper)
        return FALSE;
    if (paper->GetPrinter() != m_printer || paper->m_options != m_options)
        return TRUE;
    // The printer's mode flags may have been changed elsewhere, so they are compared with the mode
    // this page would set.
    return m_printer && m_printer->GetPrintModeFlags() != GetPrintMode(m_printer);
}

// Answers 1 for the two refresh codes and 0 for the rest. The sheet in lParam serves for the
// comparison only; UpdateControls reads the active page's sheet again.
LRESULT CNaviPrint::OnPaperMsg(WPARAM wParam, LPARAM lParam)
{
    if (wParam != WPARAM(-1) && wParam != WPARAM(-2))
        return 0;
    const auto* paper = reinterpret_cast<const CLayoutSheet*>(lParam);
    if (paper && SheetDiffers(paper))
        UpdateControls();
    return 1;
}

void CNaviPrint::OnPrinterClicked() { PostToMainFrame(ID_FILE_PRINT_SETUP, this); }

void CNaviPrint::OnDetailsClicked() { PostToMainFrame(ID_FILE_PRINT, this); }

void CNaviPrint::OnPreviewClicked()
{
    // A field that fails validation cancels the preview.
    if (!UpdateData(TRUE))
        return;
    // The mode must be in the printer before the posted preview command runs.
    if (m_printer)
        m_printer->SetPrintModeFlags(GetPrintMode(m_printer));
    PostToMainFrame(ID_FILE_PRINT_PREVIEW, this);
}

// With no sheet the button stays enabled; only media carrying the flag turn it off.
void CNaviPrint::OnUpdateDetails(CCmdUI* cmd)
{
    const CLayoutSheet* paper = ActivePaper();
    cmd->Enable(!(paper && (paper->GetMediaFlags() & kMediaNoDirectDialog)));
}

// Prints the active page's document and returns the job's result, or 0 when the job is refused or
// cannot start. Limits are checked against the page's own printer before a test print may switch
// to another one.
int CNaviPrint::PrintNow(UINT copies, BOOL testPrint)
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page || !m_printer)
        return 0;
    m_printer->SetPrintModeFlags(GetPrintMode(m_printer));
    CPrintContext context(doc);
    // The defaults go in first so that the copy count set below has the last word. A count of 0 is
    // raised to 1.
    context.ApplyDialogDefaults(doc);
    // A count too large for the context is over every limit anyway.
    context.m_nCopies = int(std::min<UINT>(std::max<UINT>(copies, 1), 0x7FFFFFFF));
    const LONGLONG total = vx::CountLabels(doc, context, FALSE);
    const int limit = vx::PrintLabelLimit(m_printer);
    // A total equal to the limit still prints: with a limit of 5000, 5000 labels pass and 5001
    // bring up the message.
    if (total > limit) {
        CString pattern, text;
        vx::LoadString(pattern, VX_IDS_PRINT_OVER_LIMIT);
        text.Format(pattern, limit);
        RtlAwareMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    CVXPrinter* target = page->m_sheet.GetPrinter();
    if (!target)
        return 0;
    if (testPrint) {
        // The test print goes to the system's default printer when it can be opened.
        CString name;
        // If the default printer has no name or cannot be opened, the test print stays on the
        // sheet's printer.
        if (GetDefaultPrinterName(name) && !name.IsEmpty())
            if (CVXPrinter* def = GetPrinterList().FindOrAddPrinter(name, 0))
                target = def;
    }
    // A printer that makes the copies itself prints each label once from the job.
    if (target == page->m_sheet.GetPrinter() && doc->ApplyCopyCount(context.m_nCopies))
        context.m_nCopies = 1;
    // When the test print goes to a different printer, ApplyCopyCount is not called and the
    // context keeps its copy count for the job.
    CDC* dc = target->CreatePrinterDC();
    if (!dc)
        return 0;
    CVxSpoolerTarget out(target, dc);
    CVxPrintJob job(doc, context, out);
    return job.Run();
}

// ---- CNaviPrintLabel -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNaviPrintLabel, CNaviPrint)

BEGIN_MESSAGE_MAP(CNaviPrintLabel, CNaviPrint)
    ON_CBN_SELCHANGE(VX_IDC_PRINT_QUALITY, OnQualityChosen)
    ON_BN_CLICKED(VX_IDC_PRINT_NOW, OnPrintClicked)
    ON_UPDATE_COMMAND_UI(VX_IDC_PRINT_QUALITY, OnUpdateQuality)
    ON_MESSAGE(PBM_PRINTQUERY, OnPrintQuery)
    ON_MESSAGE(PBM_PRINTSET, OnPrintSet)
END_MESSAGE_MAP()

CNaviPrintLabel::CNaviPrintLabel() = default;

// Nothing is exchanged when the template has no copies box, so m_copies keeps its value.
void CNaviPrintLabel::DoDataExchange(CDataExchange* pDX)
{
    CNaviPrint::DoDataExchange(pDX);
    if (!GetDlgItem(int(VX_IDC_PRINT_COPIES)))
        return;
    DDX_Text(pDX, int(VX_IDC_PRINT_COPIES), m_copies);
    // The range check has to follow DDX_Text directly, because it reports errors on the control
    // exchanged last. An unknown copy limit of 0 becomes 1, so 1 is then the one accepted value.
    if (m_printer)
        DDV_MinMaxUInt(pDX, m_copies, 1, UINT(std::max(1, vx::PrintCopyLimit(m_printer))));
}

// Lists the printer's resolutions and selects the sheet's current one. The sheet itself is not
// changed here; ApplyQuality does that.
void CNaviPrintLabel::FillQuality()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(int(VX_IDC_PRINT_QUALITY)));
    CLayoutSheet* paper = ActivePaper();
    if (!combo || !paper)
        return;
    combo->ResetContent();
    CVXPrinter* printer = paper->GetPrinter();
    if (!printer)
        return;
    const CSize current = paper->GetPrinterResolution();
    const auto& resolutions = printer->GetResolutions();
    for (size_t i = 0; i < resolutions.size(); ++i) {
        CString text;
        // Equal values are shown once, as in "300 dpi"; unequal ones as "300 x 600 dpi".
        if (resolutions[i].x == resolutions[i].y)
            text.Format(u"%ld dpi", long(resolutions[i].x));
        else
            text.Format(u"%ld x %ld dpi", long(resolutions[i].x), long(resolutions[i].y));
        const int at = combo->AddString(text);
        // The index into the printer's list is kept with the entry, because a sorted box may place
        // the text at another position.
        combo->SetItemData(at, DWORD_PTR(i));
        if (resolutions[i].x == current.cx && resolutions[i].y == current.cy)
            combo->SetCurSel(at);
    }
    // A sheet resolution the printer does not list falls back to the first entry.
    if (combo->GetCurSel() < 0 && combo->GetCount() > 0)
        combo->SetCurSel(0);
}

// Looks the chosen index up in m_printer's list. No box, no printer, no selection or an index past
// the end gives 0 by 0, which callers treat as no choice.
CSize CNaviPrintLabel::ChosenResolution()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(int(VX_IDC_PRINT_QUALITY)));
    if (!combo || !m_printer || combo->GetCurSel() < 0)
        return CSize(0, 0);
    const size_t i = size_t(combo->GetItemData(combo->GetCurSel()));
    const auto& resolutions = m_printer->GetResolutions();
    return i < resolutions.size() ? CSize(int(resolutions[i].x), int(resolutions[i].y)) : CSize(0, 0);
}

// Writes the chosen resolution to the sheet, and leaves the sheet alone when there is no valid
// choice.
void CNaviPrintLabel::ApplyQuality()
{
    CLayoutSheet* paper = ActivePaper();
    const CSize chosen = ChosenResolution();
    if (paper && chosen.cx > 0 && chosen.cy > 0)
        paper->SetPrinterResolution(chosen.cx, chosen.cy);
}

void CNaviPrintLabel::UpdateControls()
{
    // The base call comes first: it sets m_printer, on which the copy limits below depend.
    CNaviPrint::UpdateControls();
    FillQuality();
    // Copies can be chosen only when the media allow at least two; a limit of 0 or 1 disables the
    // box, its spin button and its label.
    const BOOL several = vx::PrintCopyLimit(m_printer) > 1;
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(VX_IDC_PRINT_COPIES_SPIN))))
        spin->SetRange32(1, std::max(1, vx::PrintCopyLimit(m_printer)));
    for (UINT id : {VX_IDC_PRINT_COPIES_SPIN, VX_IDC_PRINT_COPIES, VX_IDC_PRINT_COPIES_LABEL})
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(several);
    // A count left from another printer, say 20, would fail the 1 to 1 range check at the next
    // print, so it goes back to 1.
    if (!several) {
        m_copies = 1;
        if (GetDlgItem(int(VX_IDC_PRINT_COPIES)))
            SetDlgItemText(int(VX_IDC_PRINT_COPIES), u"1");
    }
}

DWORD CNaviPrintLabel::GetPrintMode(CVXPrinter* printer) { return CNaviPrint::GetPrintMode(printer); }

// Adds the resolution to the base comparison. It is skipped when no valid choice exists, since 0
// by 0 would differ from any real resolution.
BOOL CNaviPrintLabel::SheetDiffers(const CLayoutSheet* paper)
{
    if (CNaviPrint::SheetDiffers(paper))
        return TRUE;
    const CSize chosen = ChosenResolution();
    return paper && chosen.cx > 0 && paper->GetPrinterResolution() != chosen;
}

void CNaviPrintLabel::OnQualityChosen() { ApplyQuality(); }

void CNaviPrintLabel::OnPrintClicked()
{
    // Reads and checks the copies. The resolution goes to the sheet afterwards, but before the job
    // starts.
    if (!UpdateData(TRUE))
        return;
    ApplyQuality();
    PrintNow(m_copies, FALSE);
}

void CNaviPrintLabel::OnUpdateQuality(CCmdUI* cmd)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(int(VX_IDC_PRINT_QUALITY)));
    // With a single resolution there is nothing to choose, so the box stays disabled.
    cmd->Enable(vx::GetActiveVxDoc() && combo && combo->GetCount() > 1);
}

LRESULT CNaviPrintLabel::OnPrintQuery(WPARAM wParam, LPARAM)
{
    if (wParam == PBQ_PRINTMODE)
        return LRESULT(GetPrintMode(m_printer));
    // The count is read from the box first. An entry that fails validation answers 0, which cannot
    // be mistaken for a valid count because the lowest is 1.
    if (wParam == PBQ_COPIES)
        return UpdateData(TRUE) ? LRESULT(m_copies) : 0;
    return 0;
}

LRESULT CNaviPrintLabel::OnPrintSet(WPARAM wParam, LPARAM lParam)
{
    if (wParam == PBQ_CONTROLS) {
        UpdateControls();
    } else if (wParam == PBQ_QUALITY) {
        if (vx::GetActiveVxDoc())
            FillQuality();
    } else if (wParam == PBQ_COPIES) {
        // Member, spin button and box are set together, so the next UpdateData reads the same
        // number back.
        m_copies = UINT(lParam);
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(VX_IDC_PRINT_COPIES_SPIN))))
            spin->SetPos32(int(m_copies));
        if (GetDlgItem(int(VX_IDC_PRINT_COPIES)))
            SetDlgItemInt(int(VX_IDC_PRINT_COPIES), m_copies, FALSE);
    }
    return 1;
}

// ---- CNaviPrintStamp -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNaviPrintStamp, CNaviPrint)

BEGIN_MESSAGE_MAP(CNaviPrintStamp, CNaviPrint)
    ON_BN_CLICKED(VX_IDC_PRINT_NOW, OnPrintClicked)
    ON_UPDATE_COMMAND_UI(VX_IDC_PRINT_STAMP_ID, OnUpdateIdLabel)
    ON_MESSAGE(PBM_PRINTQUERY, OnPrintQuery)
    ON_MESSAGE(PBM_PRINTSET, OnPrintSet)
END_MESSAGE_MAP()

CNaviPrintStamp::CNaviPrintStamp() = default;

BOOL CNaviPrintStamp::OnInitDialog()
{
    CNaviPrint::OnInitDialog();
    // The test print button and its note appear only when the profile's TrialPrint value is above
    // 0.
    const BOOL trial = vx::CurrentProfile().GetProfileIntW(kPrintSection, u"TrialPrint", 0) > 0;
    for (UINT id : {VX_IDC_PRINT_STAMP_TEST, VX_IDC_PRINT_STAMP_TEST_NOTE})
        if (CWnd* w = GetDlgItem(int(id)))
            w->ShowWindow(trial ? SW_SHOW : SW_HIDE);
    return TRUE;
}

// Takes the choice of kind from the printer's mode flags. A refresh therefore ends a checked test
// print, as it selects either the stamp or the identification label.
void CNaviPrintStamp::UpdateControls()
{
    CNaviPrint::UpdateControls();
    const BOOL stamp = m_printer && (m_printer->GetPrintModeFlags() & kStampPrintMode);
    // A template without the test button ends the radio group at the stamp button.
    // CheckRadioButton clears the whole id range, so the ids must follow each other in this order.
    const int last =
        GetDlgItem(int(VX_IDC_PRINT_STAMP_TEST)) ? int(VX_IDC_PRINT_STAMP_TEST) : int(VX_IDC_PRINT_STAMP_STAMP);
    if (GetDlgItem(int(VX_IDC_PRINT_STAMP_ID)))
        CheckRadioButton(int(VX_IDC_PRINT_STAMP_ID), last,
                         int(stamp ? VX_IDC_PRINT_STAMP_STAMP : VX_IDC_PRINT_STAMP_ID));
}

// Returns the id of the checked button, or 0 when none is checked. Buttons missing from the
// template are passed over.
int CNaviPrintStamp::GetCheckedKind() const
{
    for (UINT id : {VX_IDC_PRINT_STAMP_ID, VX_IDC_PRINT_STAMP_STAMP, VX_IDC_PRINT_STAMP_TEST})
        if (GetDlgItem(int(id)) && IsDlgButtonChecked(int(id)) == BST_CHECKED)
            return int(id);
    return 0;
}

DWORD CNaviPrintStamp::GetPrintMode(CVXPrinter* printer)
{
    if (!printer)
        return 0;
    const DWORD flags = CNaviPrint::GetPrintMode(printer);
    // Example: flags 0x01 become 0x81 for the stamp, and 0x81 become 0x01 for the identification
    // label. A test print clears the bit too.
    return GetCheckedKind() == int(VX_IDC_PRINT_STAMP_STAMP) ? (flags | kStampPrintMode) : (flags & ~kStampPrintMode);
}

// Besides enabling the button, this moves the choice: when the media cannot take an identification
// label and that kind is checked, the stamp is checked instead. A checked test print is left as it
// is.
void CNaviPrintStamp::OnUpdateIdLabel(CCmdUI* cmd)
{
    const CLayoutSheet* paper = ActivePaper();
    const BOOL stampOnly = paper && (paper->m_options & kOptionStampOnly);
    cmd->Enable(!stampOnly);
    if (stampOnly && GetCheckedKind() == int(VX_IDC_PRINT_STAMP_ID)) {
        const int last =
            GetDlgItem(int(VX_IDC_PRINT_STAMP_TEST)) ? int(VX_IDC_PRINT_STAMP_TEST) : int(VX_IDC_PRINT_STAMP_STAMP);
        CheckRadioButton(int(VX_IDC_PRINT_STAMP_ID), last, int(VX_IDC_PRINT_STAMP_STAMP));
    }
}

void CNaviPrintStamp::OnPrintClicked()
{
    if (!UpdateData(TRUE))
        return;
    // Stamps print as one copy. The test kind makes PrintNow try the default printer.
    PrintNow(1, GetCheckedKind() == int(VX_IDC_PRINT_STAMP_TEST));
}

LRESULT CNaviPrintStamp::OnPrintQuery(WPARAM wParam, LPARAM)
{
    if (wParam == PBQ_PRINTMODE)
        return LRESULT(GetPrintMode(m_printer));
    if (wParam == PBQ_STAMPKIND)
        return LRESULT(GetCheckedKind());
    return 0;
}

LRESULT CNaviPrintStamp::OnPrintSet(WPARAM wParam, LPARAM lParam)
{
    if (wParam == PBQ_CONTROLS) {
        UpdateControls();
    } else if (wParam == PBQ_STAMPKIND) {
        const int last =
            GetDlgItem(int(VX_IDC_PRINT_STAMP_TEST)) ? int(VX_IDC_PRINT_STAMP_TEST) : int(VX_IDC_PRINT_STAMP_STAMP);
        // Ids outside the group are ignored. Where the template has no test button, last is the
        // stamp button and a request for the test kind has no effect.
        if (int(lParam) >= int(VX_IDC_PRINT_STAMP_ID) && int(lParam) <= last)
            CheckRadioButton(int(VX_IDC_PRINT_STAMP_ID), last, int(lParam));
    }
    return 1;
}

// ---- pictures of the Express pages --------------------------------------------------------

void CNaviPrintLabel::AttachIcons()
{
    static const IconButtonEntry kButtons[] = {{VX_IDC_PRINT_NOW, 0, 0}, {VX_IDC_PRINT_PREVIEW, 2, 0}};
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), VX_IDB_NAVI_PRINT, 3);
}

void CNaviPrintStamp::AttachIcons()
{
    // Differs from the label page only in the image of the print button.
    static const IconButtonEntry kButtons[] = {{VX_IDC_PRINT_NOW, 1, 0}, {VX_IDC_PRINT_PREVIEW, 2, 0}};
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), VX_IDB_NAVI_PRINT, 3);
}

// ---- dock panes ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropDockPrintLabel, CNaviPrintLabel)
IMPLEMENT_DYNCREATE(CPropDockPrintStamp, CNaviPrintStamp)

void CPropDockPrintLabel::AttachIcons()
{
    // The docked panes give the details button an icon here, where the full pages have the preview
    // button.
    static const IconButtonEntry kButtons[] = {{VX_IDC_PRINT_NOW, 0, 0}, {VX_IDC_PRINT_DETAILS, 2, 0}};
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), 8009, 3);
}

void CPropDockPrintStamp::AttachIcons()
{
    static const IconButtonEntry kButtons[] = {{VX_IDC_PRINT_NOW, 1, 0}, {VX_IDC_PRINT_DETAILS, 2, 0}};
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), 8009, 3);
}

BOOL CPropDockPrintLabel::OnInitDialog()
{
    CNaviPrintLabel::OnInitDialog();
    // The collapse button is attached after the base class has set up the controls.
    AttachCollapseButton(VX_IDC_PRINT_COLLAPSE, 0);
    return TRUE;
}

BOOL CPropDockPrintStamp::OnInitDialog()
{
    CNaviPrintStamp::OnInitDialog();
    AttachCollapseButton(VX_IDC_PRINT_COLLAPSE, 0);
    return TRUE;
}
