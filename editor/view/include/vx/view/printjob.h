// The print job of the windows: the label's print run (vx/document/printrun.h) with the
// progress dialog, the print commands' dialogs and the question after the run.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/printrun.h"
#include "vx/ui/dlg.h"

class CVxDoc;

constexpr UINT VX_IDD_PRINTING = 5103;

// The modeless progress dialog of a job; cancel asks the job to stop.
class CVxPrintingDialog : public CDialog {
    DECLARE_DYNAMIC(CVxPrintingDialog)
public:
    explicit CVxPrintingDialog(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void SetCounter(int id, UINT format, int value, int total);
    void SetProgress(int percent);
    int m_progress = 0;
};

// The print commands of the view (57607 print, 57608 print without dialog): the active sheet
// is brought in line with its printer, the print dialog for the medium fills the context (the
// dialogs' defaults without one), and the job runs on the printer's DC. The pages printed; 0
// when the dialog was cancelled or there is no printer DC; -1 when the job failed. Without
// askAutoRegister the job does not offer the label library afterwards.
int VxRunPrintCommand(CVxDoc* doc, BOOL direct, CWnd* parent = nullptr, BOOL askAutoRegister = TRUE);

class CVxPrintJob : public CVxPrintRun {
public:
    CVxPrintJob(CVxDoc* doc, CPrintContext& context, IVxPrintTarget& target);
    ~CVxPrintJob();

    // The run with its progress dialog, then the question whether the labels go into the
    // label library.
    int Run();

    // Whether a progress dialog is shown (parent: the main window, when there is one).
    BOOL m_showProgress = TRUE;
    // After a finished job, ask whether printed labels go into the label library (the print
    // commands; a file print does not ask).
    BOOL m_askAutoRegister = FALSE;

private:
    class Progress;
    std::unique_ptr<Progress> m_window;
};
