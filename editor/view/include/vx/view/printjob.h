// The print job: the checks before a run, the spooler job with its progress dialog, the loops
// over pages, records, numbering steps, copies and the pieces between cut lines, the printer
// mapping of each piece, and the direct drawing of a piece.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/dlg.h"
#include "vx/view/printcontext.h"

#include <functional>

class CDC;
class CVxDoc;
class CVXPrinter;

// Messages and texts of the job.
constexpr UINT VX_IDD_PRINTING = 5103;
constexpr UINT VX_IDS_NOT_PRINTABLE = 5400;
constexpr UINT VX_IDS_RECORD_COUNTER = 5430;
constexpr UINT VX_IDS_NUMBERING_COUNTER = 5432;
constexpr UINT VX_IDS_COPY_COUNTER = 5433;
constexpr UINT VX_IDS_THIN_BARCODE = 5440;
constexpr UINT VX_IDS_ON_PORT = 61504;
constexpr UINT VX_IDS_START_DOC_FAILED = 61702;
// The spooler keeps this many characters of a job's title.
constexpr int VX_PRINT_TITLE_MAX = 31;

// Where the pages of a job go: the spooler through a printer DC, or a file.
class IVxPrintTarget {
public:
    virtual ~IVxPrintTarget() = default;
    virtual CDC* DC() = 0;
    // Spooler answers: below 1 (StartDoc: -1) is a failure.
    virtual int StartDoc(LPCTSTR title) = 0;
    // paper: the page's paper in logical units as the job maps it, with its orientation flag.
    virtual int StartPage(const RECT& paper, int orientation) = 0;
    virtual int EndPage() = 0;
    virtual int EndDoc() = 0;
    virtual int AbortDoc() = 0;
    // The printable origin in device pixels, and whether the output is the printer's own (the
    // length adjustment applies).
    virtual POINT PrintOrigin() = 0;
    virtual BOOL IsRealPrinter() = 0;
    // The length of the next piece in dots, its kind (0 single, 1 first, 2 middle, 3 last)
    // and the orientation code (1 portrait, 2 landscape).
    virtual void SetPieceLength(LONG length, int kind, int orientation) = 0;
};

// The printer DC of a printer of the family (the spooler's job).
class CVxSpoolerTarget : public IVxPrintTarget {
public:
    // Takes the DC over.
    CVxSpoolerTarget(CVXPrinter* printer, CDC* dc);
    ~CVxSpoolerTarget() override;
    CDC* DC() override { return m_dc; }
    int StartDoc(LPCTSTR title) override;
    int StartPage(const RECT& paper, int orientation) override;
    int EndPage() override;
    int EndDoc() override;
    int AbortDoc() override;
    POINT PrintOrigin() override;
    BOOL IsRealPrinter() override { return TRUE; }
    void SetPieceLength(LONG length, int kind, int orientation) override;
    // The spooler's job id once the job ended (0 before).
    int JobId() const;

private:
    CVXPrinter* m_printer;
    CDC* m_dc;
};

namespace vx {
// The framework's user-abort flag of printing: set by the printing dialog's cancel button.
BOOL& PrintUserAbort();
// Pumps what is waiting while no abort was asked; FALSE once it was.
BOOL VxPrintAbortProc(CDC* dc, int code);
// The title the spooler gets: the first characters that it keeps.
CString PrintJobTitle(const CString& title);
// Before the active page prints or is previewed: links whose partner is gone are dropped and
// each linked child takes its parent's text.
void PairLinkedObjects(CVxDoc* doc);
} // namespace vx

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

class CVxPrintJob {
public:
    CVxPrintJob(CVxDoc* doc, CPrintContext& context, IVxPrintTarget& target);

    // Runs the checks, then the job. The number of pages put out; -1 when a check refused the
    // job (after its message), the job could not start or was stopped.
    int Run();
    // Messages 5400 and 5440: FALSE after the message when the active page cannot be printed.
    BOOL CheckPrintable();
    // The printer mapping of the current piece; with withLength the piece's length also goes
    // to the printer (before the page starts).
    void PrepareDC(BOOL withLength = TRUE);

    // Draws one piece; empty: the page output (vx::PrintPage), direct or in bands.
    std::function<void(CDC*, CPrintContext&)> m_onPrint;
    // Told after each record of a merge: the records done and the records of the range.
    std::function<void(int done, int records)> m_onRecordDone;
    // Whether a progress dialog is shown (parent: the main window, when there is one).
    BOOL m_showProgress = TRUE;
    BOOL m_preview = FALSE;
    // A print inside a container's job (a document object printed by its container): the
    // container starts and ends the spooler job, so the job only puts out its pages.
    BOOL m_embedded = FALSE;
    // Every page of the document, whatever its printer and tape (the command line's print).
    BOOL m_everyPage = FALSE;

    // Cleared while a step's copies print (by the piece's output), it ends that step's copies;
    // each numbering step starts with it set.
    BOOL m_bContinuePrinting = TRUE;
    // After a finished job, ask whether printed labels go into the label library (the print
    // commands; a file print does not ask).
    BOOL m_askAutoRegister = FALSE;

    BOOL m_stopped = FALSE;
    int m_pages = 0;
    int m_lastProgress = 0;
    CString m_title;

private:
    BOOL StartPiece(int piece, int pieceCount);
    void Progress(int percent);

    CVxDoc* m_doc;
    CPrintContext& m_context;
    IVxPrintTarget& m_target;
    CVxPrintingDialog* m_dialog = nullptr;
};
