/*
 * Runs a print command from the user's request to the finished job. VxRunPrintCommand checks the
 * sheet, lets a dialog or the direct settings fill a print context, opens a printer DC and hands
 * both to a CVxPrintJob. The job lends its progress object to the base run, which reports through
 * it, and may afterwards offer to register the label. Cancelling in the progress dialog reaches
 * the rest of the program through the shared abort flag, which a new dialog clears.
 */
#include "vx/view/printjob.h"

#include "vx/document/doccmd.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/libreg.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/app.h"
#include "vx/ui/commctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"
#include "vx/view/printdlg.h"
#include "vx/view/printsetup.h"

#include <algorithm>

namespace {

constexpr int kTitleItem = 201;
constexpr int kPrinterItem = 202;
constexpr int kPortItem = 203;
constexpr int kRecordItem = 5220;
constexpr int kNumberingItem = 5221;
constexpr int kCopyItem = 5222;
constexpr int kProgressItem = 5223;
// Media flag: the paper cannot be printed from the program.
constexpr DWORD kMediaNoPrinting = 0x8000;
// The label-library registration that follows a print.
constexpr DWORD kRegisterAfterPrint = 1;

} // namespace

// ---- the printing dialog ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVxPrintingDialog, CDialog)

CVxPrintingDialog::CVxPrintingDialog(CWnd* parent) : CDialog(VX_IDD_PRINTING, parent)
{
    // The flag is shared, so a cancel left over from an earlier job must be cleared before this
    // one starts.
    vx::PrintUserAbort() = FALSE;
}

BOOL CVxPrintingDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (LPCTSTR name = AfxGetAppName())
        SetWindowText(name);
    return TRUE;
}

// Records the request and hides the window without calling the base class. The dialog object must
// outlive this call, since Progress still holds the pointer and destroys it in End.
void CVxPrintingDialog::OnCancel()
{
    vx::PrintUserAbort() = TRUE;
    ShowWindow(SW_HIDE);
}

// The format is a string resource that receives value and total as unsigned numbers. If it cannot
// be loaded, the item keeps its former text.
void CVxPrintingDialog::SetCounter(int id, UINT format, int value, int total)
{
    CString pattern;
    if (!vx::LoadString(pattern, format))
        return;
    CString text;
    text.Format(pattern, unsigned(value), unsigned(total));
    SetDlgItemText(id, text);
}

void CVxPrintingDialog::SetProgress(int percent)
{
    m_progress = percent;
    if (CWnd* bar = GetDlgItem(kProgressItem))
        bar->SendMessage(PBM_SETPOS, WPARAM(percent));
}

// ---- the job ------------------------------------------------------------------------------

// The progress dialog over the main window, which stays disabled while the run goes on.
class CVxPrintJob::Progress : public IVxPrintProgress {
public:
    // Disables the main window even when no dialog is wanted, so each Begin needs an End to enable
    // it again.
    void Begin(const CString& title, const CString& printer, const CString& port) override
    {
        m_main = AfxGetMainWnd();
        if (m_main)
            m_main->EnableWindow(FALSE);
        if (!m_show)
            return;
        m_dialog = new CVxPrintingDialog(m_main);
        if (!m_dialog->Create(VX_IDD_PRINTING, m_main)) {
            // After a failed Create the pointer is null again, which turns the later counter and
            // percent calls into no-ops and lets the run go on without a dialog.
            delete m_dialog;
            m_dialog = nullptr;
            return;
        }
        m_dialog->SetDlgItemText(kTitleItem, title);
        m_dialog->SetDlgItemText(kPrinterItem, printer);
        m_dialog->SetDlgItemText(kPortItem, port);
        m_dialog->ShowWindow(SW_SHOW);
        m_dialog->UpdateWindow();
    }
    void SetCounter(Counter which, UINT format, int value, int total) override
    {
        if (m_dialog)
            m_dialog->SetCounter(which == Copy ? kCopyItem : which == Numbering ? kNumberingItem : kRecordItem, format,
                                 value, total);
    }
    void SetPercent(int percent) override
    {
        if (m_dialog)
            m_dialog->SetProgress(percent);
    }
    CWnd* BandWindow() override { return m_dialog; }
    void End() override
    {
        // Enabled before the dialog is destroyed; otherwise Windows would find the owner disabled
        // and could activate another program's window.
        if (m_main)
            m_main->EnableWindow(TRUE);
        if (m_dialog) {
            m_dialog->DestroyWindow();
            delete m_dialog;
            m_dialog = nullptr;
        }
    }

    // Read in Begin, so it must be set before the run starts.
    BOOL m_show = TRUE;

private:
    CWnd* m_main = nullptr;
    CVxPrintingDialog* m_dialog = nullptr;
};

CVxPrintJob::CVxPrintJob(CVxDoc* doc, CPrintContext& context, IVxPrintTarget& target)
    : CVxPrintRun(doc, context, target), m_window(std::make_unique<Progress>())
{
}

// Defined here because unique_ptr needs the complete Progress type to delete it, and that class is
// defined in this file.
CVxPrintJob::~CVxPrintJob() = default;

int CVxPrintJob::Run()
{
    m_window->m_show = m_showProgress;
    // The base run gets a borrowed pointer that is taken back after the run; m_window stays the
    // owner.
    m_progress = m_window.get();
    const int pages = CVxPrintRun::Run();
    m_progress = nullptr;
    // A negative result rules out the registration offer, while a result of 0 does not.
    if (pages >= 0 && !m_preview && m_askAutoRegister) {
        // Not for a program driven by automation, nor from inside the preview.
        IVxFrameServices* frame = vx::FrameServices();
        const bool allowed = !vx::AppState().startedByAutomation && !(frame && frame->IsInPrintPreview());
        // The allowed test comes first, so that the question is not even asked under automation or
        // in the preview.
        if (allowed && vx::AskAutoRegister(m_doc, kRegisterAfterPrint))
            vx::DocCommandServices().RegisterInLabelLibrary(m_doc);
    }
    return pages;
}

// ---- the commands ---------------------------------------------------------------------------

int VxRunPrintCommand(CVxDoc* doc, BOOL direct, CWnd* parent, BOOL askAutoRegister)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    CVXPrinter* printer = page ? page->m_sheet.GetPrinter() : nullptr;
    if (!printer)
        return 0;
    CLayoutSheet& sheet = page->m_sheet;
    if (sheet.GetMediaFlags() & kMediaNoPrinting) {
        RtlAwareMessageBoxId(VX_IDS_NOT_PRINTABLE, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    vx::PrepareSheetForPrint(doc);
    CPrintContext context(doc);
    // Direct printing skips the dialog except for media kind 10, which gets its stamp dialog
    // either way.
    if (!direct || sheet.IsMediaKind10()) {
        if (sheet.IsMediaKind10()) {
            CPrintDlgStamp dlg(doc, context, parent);
            if (dlg.DoModal() != IDOK)
                return 0;
            // The dialog's settings are copied out before it goes out of scope, and only after OK.
            context = dlg.m_context;
        } else {
            CPrintDlgLabel dlg(doc, context, parent);
            if (dlg.DoModal() != IDOK)
                return 0;
            context = dlg.m_context;
        }
        // The bars show the sheet as the dialog left it.
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->SendToPropertyBars(VXM_PAPER_CHANGED, WPARAM(-1), reinterpret_cast<LPARAM>(&sheet));
    } else {
        vx::ApplyDirectPrintSettings(doc, context);
    }
    CDC* dc = printer->CreatePrinterDC();
    if (!dc)
        return 0;
    CVxSpoolerTarget target(printer, dc);
    // The job is declared after the context and target it is given, so it is destroyed before
    // them.
    CVxPrintJob job(doc, context, target);
    job.m_askAutoRegister = askAutoRegister;
    return job.Run();
}
