// Banded page output: one label piece put on a printer DC, either drawn straight onto it or
// rendered band by band into a white memory bitmap with the printer's mapping and sent as a
// device-independent image. Band edges are moved until they map exactly device -> logical ->
// device, so neighbouring bands meet without a gap or an overlap.
#pragma once
#include "vx/base/types.h"
#include "vx/document/render.h"

#include <vector>

class CDC;
class CWnd;
class CVxDoc;

// The progress bar of the printing dialog.
constexpr UINT VX_IDC_PRINT_PROGRESS = 5223;

// Draw flags the page output adds.
constexpr UINT VX_DRAW_FOCUS = 0x1;
constexpr UINT VX_DRAW_MONO_BANDS = 0x140;
constexpr UINT VX_DRAW_ALL_PAGES = 0x40000;

// The abort procedure of a running job: FALSE stops it.
using VxAbortProc = BOOL (*)(CDC* dc, int code);

// What the output of a page reads and writes of the print run. The print context derives
// from it, so its members keep their names there.
struct VxBandJob {
    BOOL m_bPreview = FALSE;
    // Every page with the same printer and tape: adds VX_DRAW_ALL_PAGES.
    BOOL m_bAllPages = FALSE;
    // Never bands.
    BOOL m_bNoBanding = FALSE;
    // One bit per pixel bands, and image objects in their monochrome form.
    BYTE m_bMonoBands = 0;
    // The sheet's direct-print state; below 0 the "DirectPrint" setting decides.
    int m_nDirectPrint = -1;
    // Written by the job: sheets of the whole run, and the band counter.
    int m_nSheetCount = 0;
    int m_nBand = 0;
};

// The progress record handed to the object pass of a band. The object pass keeps `total`
// (sub-steps of this band) and `done` (the current one) and calls `callback`.
struct VxBandProgress : VxDrawProgress {
    CWnd* dialog = nullptr;  // the job's printing dialog, or none
    LONG steps = 0;          // band steps of the whole job
    LONG band = 0;           // this band's index in the job
    CDC* dc = nullptr;       // the printer DC
    int abortCode = 0;       // handed to the abort procedure
};

// Moves the printing dialog's bar to this sub-step and asks the abort procedure; FALSE to stop.
BOOL BandProgress(VxBandProgress* record);

// What one page's output did (for the job's page count and for tests).
struct VxPageOutput {
    BOOL direct = FALSE;      // drawn straight onto the printer DC
    BOOL printed = FALSE;     // at least one band was sent
    BOOL aborted = FALSE;     // the abort procedure stopped the page
    SIZE bandSize{0, 0};      // after the edge adjustment
    int bandsPerPage = 0;     // with the sizes before the adjustment
    int bitsPerPixel = 0;     // of the band images sent
    std::vector<RECT> bands;  // device rectangles sent, in order
};

namespace vx {

// The job-wide state the page output reads: the running job's printing dialog (none between
// jobs), its abort procedure (none: never aborts) and the monochrome-image flag that image
// objects drawing on a printer follow.
void SetPrintingDialog(CWnd* dialog);
CWnd* PrintingDialog();
void SetPrintAbortProc(VxAbortProc proc);
VxAbortProc PrintAbortProc();
void SetMonochromeImages(BOOL on);
BOOL MonochromeImages();

// The document's two passes on any DC: the paper, then the objects.
void DrawDirect(CVxDoc* doc, CDC* dc, const RECT* clip, UINT paperMode, UINT flags, VxDrawProgress* progress);

// The first band extent from `extent` up (at most 99 further) whose edge comes back unchanged
// from device to logical units and back on dc; `extent` itself when none does.
int AdjustBandEdge(CDC* dc, int extent, bool vertical);

// The page of doc's active sheet on the printer DC dc, direct or in bands as the job asks.
// screen is the DC whose format colour bands take (the view's client DC).
VxPageOutput PrintPage(CVxDoc* doc, CDC* dc, CDC* screen, VxBandJob& job);

} // namespace vx
