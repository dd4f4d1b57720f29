// A print run of a label without its windows: the checks before it, the spooler or file target,
// the loops over pages, records, numbering steps, copies and the pieces between cut lines, the
// printer mapping of each piece and its output. The window's print, the command line's print
// to PDF and the automation's print all run this one loop; the windows add their dialogs and
// a progress window through IVxPrintProgress.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/printcontext.h"

#include <functional>

class CDC;
class CWnd;
class CVxDoc;
class CVXPrinter;

// Messages and texts of the run.
constexpr UINT VX_IDS_NOT_PRINTABLE = 5400;
constexpr UINT VX_IDS_RECORD_COUNTER = 5430;
constexpr UINT VX_IDS_NUMBERING_COUNTER = 5432;
constexpr UINT VX_IDS_COPY_COUNTER = 5433;
constexpr UINT VX_IDS_THIN_BARCODE = 5440;
constexpr UINT VX_IDS_ON_PORT = 61504;
constexpr UINT VX_IDS_START_DOC_FAILED = 61702;
// The spooler keeps this many characters of a job's title.
constexpr int VX_PRINT_TITLE_MAX = 31;

// Where the pages of a run go: the spooler through a printer DC, or a file.
class IVxPrintTarget {
public:
    virtual ~IVxPrintTarget() = default;
    virtual CDC* DC() = 0;
    // Spooler answers: below 1 (StartDoc: -1) is a failure.
    virtual int StartDoc(LPCTSTR title) = 0;
    // paper: the page's paper in logical units as the run maps it, with its orientation flag.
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

// What a run tells whoever watches it (the windows' progress dialog).
class IVxPrintProgress {
public:
    enum Counter { Copy, Numbering, Record };
    virtual ~IVxPrintProgress() = default;
    // The run begins: its title, printer and port.
    virtual void Begin(const CString& title, const CString& printer, const CString& port) = 0;
    // value of total, formatted by the string format.
    virtual void SetCounter(Counter which, UINT format, int value, int total) = 0;
    virtual void SetPercent(int percent) = 0;
    // The window whose progress bar the bands of a page move; none by default.
    virtual CWnd* BandWindow() { return nullptr; }
    // The run ends (also when it failed or was stopped).
    virtual void End() = 0;
};

namespace vx {
// The user-abort flag of printing: set by the progress window's cancel button.
BOOL& PrintUserAbort();
// Pumps what is waiting while no abort was asked; FALSE once it was.
BOOL VxPrintAbortProc(CDC* dc, int code);
// The title the spooler gets: the first characters that it keeps.
CString PrintJobTitle(const CString& title);
// Before the active page prints or is previewed: links whose partner is gone are dropped and
// each linked child takes its parent's text.
void PairLinkedObjects(CVxDoc* doc);
// The active sheet brought in line with its printer before a print: its cut lines collected
// and its paper sent to the printer, an auto length with the medium's longest.
void PrepareSheetForPrint(CVxDoc* doc);
// What a print without dialog takes: the printer's print mode for the document, the dialogs'
// defaults, and one copy from the run where the printer makes the copies itself.
void ApplyDirectPrintSettings(CVxDoc* doc, CPrintContext& context);
} // namespace vx

// The print mode flags a printer gets for the document: with a document-type choice, the
// objects in the printable area decide it.
DWORD GetEffectivePrintModeFlags(CVXPrinter* printer, CVxDoc* doc);

class CVxPrintRun {
public:
    CVxPrintRun(CVxDoc* doc, CPrintContext& context, IVxPrintTarget& target);

    // Runs the checks, then the run. The number of pages put out; -1 when a check refused the
    // run (after its message), the run could not start or was stopped.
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
    // Told of the run's progress; none: nobody watches.
    IVxPrintProgress* m_progress = nullptr;
    BOOL m_preview = FALSE;
    // A print inside a container's job (a document object printed by its container): the
    // container starts and ends the spooler job, so the run only puts out its pages.
    BOOL m_embedded = FALSE;
    // Every page of the document, whatever its printer and tape (the command line's print).
    BOOL m_everyPage = FALSE;

    // Cleared while a step's copies print (by the piece's output), it ends that step's copies;
    // each numbering step starts with it set.
    BOOL m_bContinuePrinting = TRUE;

    BOOL m_stopped = FALSE;
    int m_pages = 0;
    int m_lastProgress = 0;
    CString m_title;

protected:
    CVxDoc* m_doc;
    CPrintContext& m_context;
    IVxPrintTarget& m_target;

private:
    BOOL StartPiece(int piece, int pieceCount);
    void Progress(int percent);
};
