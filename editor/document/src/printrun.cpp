/*
 * Drives a print job from the document to a target, which may be the spooler or another device.
 * Run checks the sheet, starts the document, then loops over pages, records, numbering steps,
 * copies and label pieces. For each piece StartPiece sets the mapping and opens a page, the
 * drawing is made, and the page is ended. The print context is shared by reference, so the piece
 * rectangle and flags written there are what PrepareDC reads next. One abort flag, polled between
 * pieces, ends all the loops, and the record range, numbering and page selection are put back
 * afterwards.
 */
#include "vx/document/printrun.h"

#include "vx/base/heap.h"
#include "vx/document/bandout.h"
#include "vx/document/docprint.h"
#include "vx/document/layoutpage.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/print/lookupscope.h"
#include "vx/print/printdc.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <algorithm>

namespace {

// Media flag: the paper cannot be printed from the program.
constexpr DWORD kMediaNoPrinting = 0x8000;

} // namespace

namespace vx {

// Hands out a reference to one flag shared by the program, so a caller can set it to cancel. Run
// clears it before each job, otherwise an old cancel would stop the next one.
BOOL& PrintUserAbort()
{
    static BOOL abort = FALSE;
    return abort;
}

BOOL VxPrintAbortProc(CDC*, int)
{
    // The flag is read again after the messages are pumped, so a cancel handled during pumping
    // takes effect in this same call.
    if (!PrintUserAbort())
        PumpMessages();
    return PrintUserAbort() ? FALSE : TRUE;
}

CString PrintJobTitle(const CString& title)
{
    return title.GetLength() > VX_PRINT_TITLE_MAX ? title.Left(VX_PRINT_TITLE_MAX) : title;
}

void PrepareSheetForPrint(CVxDoc* doc)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page || !page->m_sheet.GetPrinter())
        return;
    page->m_cutlines.CollectCuts();
    // One cut or more adds bit 0x20000000 to the update flags.
    page->m_sheet.UpdateFromPrinter(page->m_cutlines.GetCutCount(TRUE) >= 1 ? 0xA000061Eu : 0x8000061Eu);
}

void ApplyDirectPrintSettings(CVxDoc* doc, CPrintContext& context)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (CVXPrinter* printer = page ? page->m_sheet.GetPrinter() : nullptr)
        printer->SetPrintModeFlags(GetEffectivePrintModeFlags(printer, doc));
    context.ApplyDialogDefaults(doc);
    // A printer that makes the copies itself prints each label once from the run.
    if (doc && doc->ApplyCopyCount(context.m_nCopies))
        context.m_nCopies = 1;
}

} // namespace vx

// Replaces the document type held in bits 0xF000 with one derived from the objects on the label,
// and keeps the other bits. If none of those bits is set, the flags come back unchanged. For
// example, 0x2003 becomes 0x1003 when pictures cover no area.
DWORD GetEffectivePrintModeFlags(CVXPrinter* printer, CVxDoc* doc)
{
    if (!printer)
        return 0;
    DWORD flags = printer->GetPrintModeFlags();
    if (!doc || !(flags & 0xF000))
        return flags;
    flags &= ~DWORD(0xF000);
    VxObjectStatistics stats;
    doc->GetObjectStatistics(stats, TRUE);
    // Objects in the printable area decide the document type: text only, or text with photos.
    if (stats.pictureArea == 0)
        flags |= 0x1000;
    else
        flags |= stats.photos > 0 && stats.plainArea == 0 ? 0x4000 : 0x2000;
    return flags;
}

// Brings link states up to date before the linked text is passed on. Run calls it for each page it
// prints, before any record is applied.
void vx::PairLinkedObjects(CVxDoc* doc)
{
    CVxObjList* list = doc ? doc->GetObjectList() : nullptr;
    if (!list)
        return;
    doc->UpdateLinkStates(list, FALSE);
    doc->PropagateAllLinkedText(list);
}

// ---- the spooler --------------------------------------------------------------------------

CVxSpoolerTarget::CVxSpoolerTarget(CVXPrinter* printer, CDC* dc) : m_printer(printer), m_dc(dc) {}

CVxSpoolerTarget::~CVxSpoolerTarget()
{
    // The target owns the device context it was given; the printer is only borrowed.
    delete m_dc;
}

namespace {
CPrinterDC* Spooler(CDC* dc)
{
    // Gives null for a null context or one of another class, which the job calls below report as
    // SP_ERROR.
    return dynamic_cast<CPrinterDC*>(dc);
}
} // namespace

int CVxSpoolerTarget::StartDoc(LPCTSTR title)
{
    CPrinterDC* dc = Spooler(m_dc);
    if (!dc)
        return SP_ERROR;
    DOCINFOW info;
    info.lpszDocName = title;
    return dc->StartDoc(&info);
}

// Both arguments are ignored, because the spooler learns the paper length through SetPieceLength
// before the page starts.
int CVxSpoolerTarget::StartPage(const RECT&, int)
{
    CPrinterDC* dc = Spooler(m_dc);
    return dc ? dc->StartPage() : SP_ERROR;
}

int CVxSpoolerTarget::EndPage()
{
    CPrinterDC* dc = Spooler(m_dc);
    return dc ? dc->EndPage() : SP_ERROR;
}

int CVxSpoolerTarget::EndDoc()
{
    CPrinterDC* dc = Spooler(m_dc);
    return dc ? dc->EndDoc() : SP_ERROR;
}

int CVxSpoolerTarget::AbortDoc()
{
    CPrinterDC* dc = Spooler(m_dc);
    return dc ? dc->AbortDoc() : SP_ERROR;
}

POINT CVxSpoolerTarget::PrintOrigin()
{
    return m_printer ? m_printer->GetPrintOrigin() : POINT{};
}

void CVxSpoolerTarget::SetPieceLength(LONG length, int kind, int orientation)
{
    if (m_printer)
        m_printer->ResetPrinterDC(m_dc, length, kind, orientation);
}

int CVxSpoolerTarget::JobId() const
{
    CPrinterDC* dc = Spooler(m_dc);
    return dc ? dc->JobId() : 0;
}

// ---- the run ----------------------------------------------------------------------------

CVxPrintRun::CVxPrintRun(CVxDoc* doc, CPrintContext& context, IVxPrintTarget& target)
    : m_doc(doc), m_context(context), m_target(target)
{
}

// Tells the user why printing is refused, except when there is no page to judge. The barcodes are
// searched only if the two resolutions differ and the lower is at most 225, so 300 by 200 leads to
// a search and 600 by 300 does not.
BOOL CVxPrintRun::CheckPrintable()
{
    CLayoutPage* page = m_doc ? m_doc->GetActivePage() : nullptr;
    if (!page)
        return FALSE;
    const CLayoutSheet& sheet = page->m_sheet;
    if (sheet.GetMediaFlags() & kMediaNoPrinting) {
        RtlAwareMessageBoxId(VX_IDS_NOT_PRINTABLE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A printer whose resolution is low in one direction cannot print the thinnest bars.
    const CSize res = sheet.GetPrinterResolution();
    if (res.cx != res.cy && std::min(res.cx, res.cy) <= 225 &&
        m_doc->HasMinimumWidthBarcode(m_context.m_bAllPages, sheet.GetPrinterName(), sheet.GetPrinterId())) {
        RtlAwareMessageBoxId(VX_IDS_THIN_BARCODE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

// Maps 720 logical units to one inch of the device and, when asked, tells the target how long the
// piece is. Everything is set from scratch, so StartPiece can call it twice for one page without
// offsets adding up.
void CVxPrintRun::PrepareDC(BOOL withLength)
{
    CDC* dc = m_target.DC();
    CLayoutPage* page = m_doc->GetActivePage();
    const CLayoutSheet& sheet = page->m_sheet;
    const bool portrait = sheet.m_orientation != 0;
    int resY = dc->GetDeviceCaps(LOGPIXELSY), resX = dc->GetDeviceCaps(LOGPIXELSX);
    // When all pages are printed, the higher resolution is taken to lie along the label's length:
    // Y for portrait, X for landscape.
    if (m_context.m_bAllPages && ((!portrait && resY > resX) || (portrait && resX > resY)))
        std::swap(resX, resY);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    const POINT origin = m_target.PrintOrigin();
    CVXPrinter* printer = sheet.GetPrinter();
    const LONG adjust = (m_target.IsRealPrinter() && printer) ? printer->GetLengthAdjustment() : 0;
    // The length correction is in thousandths: an adjustment of 5 turns 600 dots into 603. The
    // wide type keeps the products below from overflowing, and a target that is no real printer
    // gets exactly 1000.
    const long long f = 1000 + adjust;
    const LONG oy = LONG(origin.y * f / 1000);
    // Landscape runs its length along X, so the correction goes to the X extent and the two origin
    // offsets change places.
    if (!portrait) {
        dc->SetViewportExt(int(resX * f / 1000), resY);
        dc->SetViewportOrg(-oy, -origin.x);
    } else {
        dc->SetViewportExt(resX, int(resY * f / 1000));
        dc->SetViewportOrg(-origin.x, -oy);
    }
    dc->SetWindowOrg(0, 0);
    const bool several = (m_context.m_nPieceFlags & VX_PIECE_SEVERAL) != 0;
    if (sheet.m_autoLength || adjust != 0 || several || m_context.m_bAllPages || m_everyPage) {
        // The cached rectangle is emptied first so that CalcSheetRect measures the sheet anew.
        m_doc->m_cachedSheetRect = RECT{};
        CRect piece;
        if (several) {
            piece = m_context.m_rcPiece;
            // Moving the window origin to the piece's corner makes each piece print from the start
            // of its own paper, wherever it lies on the label.
            dc->SetWindowOrg(piece.left, piece.top);
        } else {
            m_doc->CalcSheetRect(&piece, nullptr, TRUE);
        }
        const LONG along = portrait ? piece.Height() : piece.Width();
        const int res = portrait ? resY : resX;
        // A length of 1440 units at 300 dots per inch is 600 dots, or 603 with an adjustment of 5.
        // Scaling also moves the origin, so twice that move is taken off: an origin of 200 becomes
        // 201 and leaves 601.
        LONG dots = LONG(MulDiv(along, res, 720) * f / 1000) - 2 * (oy - origin.y);
        if (dots < 2)
            dots = 1;
        // Kind 0 is an uncut label; 1, 2 and 3 are the first, a middle and the last piece of
        // several.
        int kind = 0;
        if (several)
            kind = (m_context.m_nPieceFlags & VX_PIECE_FIRST) ? 1 : (m_context.m_nPieceFlags & VX_PIECE_LAST) ? 3 : 2;
        // Resetting the printer for the length must not disturb the piece's mapping.
        const int mode = dc->GetMapMode();
        const CSize vext = dc->GetViewportExt(), wext = dc->GetWindowExt();
        const CPoint vorg = dc->GetViewportOrg(), worg = dc->GetWindowOrg();
        if (withLength)
            m_target.SetPieceLength(dots, kind, portrait ? 1 : 2);
        dc->SetMapMode(mode);
        dc->SetWindowExt(wext);
        dc->SetViewportExt(vext);
        dc->SetViewportOrg(vorg);
        dc->SetWindowOrg(worg);
    }
    // The shift moves the print across the label's length. It comes after the mapping is restored,
    // which would otherwise wipe it out.
    if (printer && printer->GetDriverKind() != 0) {
        const int shift = GetPrintShift(*printer, dc);
        if (shift) {
            const CPoint vorg = dc->GetViewportOrg();
            dc->SetViewportOrg(portrait ? vorg.x + shift : vorg.x, portrait ? vorg.y : vorg.y + shift);
        }
    }
}

void CVxPrintRun::Progress(int percent)
{
    m_lastProgress = percent;
    if (m_progress)
        m_progress->SetPercent(percent);
}

// Sets up the context for one piece, then opens its page. The rectangle and flags must be in the
// context before PrepareDC runs. With three labels, piece 0 is first, piece 1 has neither end flag
// and piece 2 is last; a single label is both first and last but not one of several.
BOOL CVxPrintRun::StartPiece(int piece, int pieceCount)
{
    CLayoutPage* page = m_doc->GetActivePage();
    m_context.m_rcPiece = page->m_cutlines.GetLabelPaperRect(piece, TRUE);
    DWORD flags = pieceCount >= 2 ? VX_PIECE_SEVERAL : 0;
    if (piece < 1)
        flags |= VX_PIECE_FIRST;
    if (piece >= pieceCount - 1)
        flags |= VX_PIECE_LAST;
    m_context.m_nPieceFlags = flags;
    PrepareDC();
    CRect paper;
    if (flags & VX_PIECE_SEVERAL)
        paper = m_context.m_rcPiece;
    else
        m_doc->CalcSheetRect(&paper, nullptr, TRUE);
    if (m_target.StartPage(paper, page->m_sheet.m_orientation) < 0)
        return FALSE;
    // A page may start the device afresh: the mapping is set once more.
    PrepareDC(FALSE);
    return TRUE;
}

// Returns the number of pages printed, or -1 if the job could not start, was cancelled or failed
// on the way. The context is changed as it goes, so the caller sees the adjusted values
// afterwards.
int CVxPrintRun::Run()
{
    // The printer is looked up once for the job, not again for each sheet.
    const vx::print::LookupScope lookups;
    m_stopped = FALSE;
    m_pages = 0;
    CLayoutPage* active = m_doc ? m_doc->GetActivePage() : nullptr;
    CDC* dc = m_target.DC();
    if (!active || !dc || !CheckPrintable())
        return -1;
    // A long job frees and takes the same buffers for every sheet.
    vx::KeepFreedMemoryForReuse();
    m_context.m_bPreview = m_preview;
    vx::SetMonochromeImages((m_preview && active->m_sheet.m_monochrome) ? TRUE : FALSE);
    // Colour bands take the screen's format.
    CDC screen;
    screen.CreateCompatibleDC(nullptr);

    CString title = m_doc->GetTitle();
    if (title.IsEmpty())
        if (CWnd* main = AfxGetMainWnd())
            main->GetWindowText(title);
    m_title = vx::PrintJobTitle(title);
    CLayoutSheet& activeSheet = active->m_sheet;
    const CString printerName = activeSheet.GetPrinterName();
    const DWORD tape = activeSheet.m_format;
    WCHAR port[260] = {};
    if (CVXPrinter* printer = activeSheet.GetPrinter())
        printer->GetPortName(port, 260);

    vx::PrintUserAbort() = FALSE;
    if (m_progress) {
        CString text;
        if (vx::LoadString(text, VX_IDS_ON_PORT))
            text.Replace(u"%1", port);
        m_progress->Begin(m_title, printerName, text);
    }
    // Undoes the progress display and the program-wide print settings. Each exit from here on must
    // call it, or later drawing would keep this job's abort procedure and monochrome setting.
    auto finish = [&] {
        if (m_progress)
            m_progress->End();
        vx::SetPrintingDialog(nullptr);
        vx::SetPrintAbortProc(nullptr);
        vx::SetMonochromeImages(FALSE);
    };
    vx::SetPrintingDialog(m_progress ? m_progress->BandWindow() : nullptr);
    vx::SetPrintAbortProc(vx::VxPrintAbortProc);

    // An embedded print runs inside its container's spooler job.
    if (!m_embedded && m_target.StartDoc(m_title) == SP_ERROR) {
        finish();
        RtlAwareMessageBoxId(VX_IDS_START_DOC_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    const CSize res = activeSheet.GetPrinterResolution();
    // Direct printing is switched off when the resolutions differ and both are above 225.
    if (m_context.m_nDirectPrint > 0 && res.cx != res.cy && res.cx > 225 && res.cy > 225)
        m_context.m_nDirectPrint = -1;

    CLayoutPageList* pages = m_doc->GetPageList();
    // The name is kept because the walk replaces the active page, and the selection is restored by
    // name at the end.
    const CString activeName = pages->GetCurrentPage() ? pages->GetCurrentPage()->m_name : CString();
    const bool walkPages = m_context.m_bAllPages || m_everyPage;
    const int pageCount = walkPages ? pages->GetCount() : 1;
    for (int pi = 0; pi < pageCount && !m_stopped; ++pi) {
        if (walkPages) {
            CLayoutPage* candidate = pages->GetAt(pi);
            // Pages for another printer or tape are left to their own job.
            if (!m_everyPage &&
                (candidate->m_sheet.GetPrinterName() != printerName || candidate->m_sheet.m_format != tape))
                continue;
            pages->SetTemporaryPage(candidate);
            m_doc->m_cachedSheetRect = RECT{};
        }
        CLayoutPage* page = m_doc->GetActivePage();
        vx::PairLinkedObjects(m_doc);
        int records = 1, steps = 1, pieces = 1;
        const BOOL fromBinding = m_context.GetPrintCounts(page, records, steps, pieces);
        const int copies = m_context.m_nCopies > 0 ? m_context.m_nCopies : 1;
        CDBMerge* merge = m_context.m_pMerge;
        const bool useBinding = fromBinding && merge;
        if (useBinding) {
            const int kind = VxRangeKindOfChoice(m_context.m_nRangeChoice);
            // Records are numbered from 1 for the user and from 0 in the range, and may be given
            // in either order: 7 to 3 becomes 2 to 6.
            const int from = kind == 1 ? std::min(m_context.m_nFromRecord, m_context.m_nToRecord) - 1 : 0;
            const int to = kind == 1 ? std::max(m_context.m_nFromRecord, m_context.m_nToRecord) - 1 : 0;
            if (merge->BeginPrintRange(kind, from, to) && merge->MoveToRangeStart()) {
                m_doc->ApplyCurrentRecord(FALSE, VX_RECORD_VALUES | VX_RECORD_ACTIVE_PAGE);
            } else {
                // With no record to start on, the loops below are skipped and the job ends as
                // stopped.
                m_stopped = TRUE;
            }
        }
        const bool numbering = m_context.m_nNumberingCount > 0;
        m_context.m_nSheetCount = copies * records * steps * pieces;
        m_context.m_nBand = 0;
        // At least 1, since the progress calculation divides by it.
        const int total = std::max(1, m_context.m_nSheetCount);
        // Counts the numbering steps taken since the start, or since the last restart, so that
        // exactly as many can be taken back.
        int advances = 0;
        for (int r = 0; r < records && !m_stopped; ++r) {
            for (int n = 0; n < steps && !m_stopped; ++n) {
                // Set again for each numbering step: clearing it while printing skips the
                // remaining copies of that step, not the whole job.
                m_bContinuePrinting = TRUE;
                for (int c = 0; c < copies && !m_stopped; ++c) {
                    if (!vx::VxPrintAbortProc(dc, 0)) {
                        m_stopped = TRUE;
                        break;
                    }
                    if (!m_bContinuePrinting)
                        break;
                    if (m_progress) {
                        m_progress->SetCounter(IVxPrintProgress::Copy, VX_IDS_COPY_COUNTER, c + 1, copies);
                        if (numbering)
                            m_progress->SetCounter(IVxPrintProgress::Numbering, VX_IDS_NUMBERING_COUNTER, n + 1, steps);
                        if (useBinding)
                            m_progress->SetCounter(IVxPrintProgress::Record, VX_IDS_RECORD_COUNTER, r + 1, records);
                    }
                    // Pieces are judged by their place on the whole page, not in the chosen range.
                    // Printing only the middle of three labels still marks it as a middle piece.
                    const int pageLabels = page->m_cutlines.GetCutCount(TRUE) + 1;
                    for (int k = 0; k < pieces && !m_stopped; ++k) {
                        const int piece = m_context.m_nFirstPiece + k;
                        if (!StartPiece(piece, pageLabels)) {
                            m_stopped = TRUE;
                            break;
                        }
                        if (!m_preview)
                            if (auto* labelDoc = dynamic_cast<CVeDoc*>(m_doc); labelDoc && labelDoc->GetSummaryInfo())
                                labelDoc->GetSummaryInfo()->RecordPrintDate();
                        // A handler, if set, draws in place of PrintPage, and has no result that
                        // could stop the run.
                        if (m_onPrint) {
                            m_onPrint(dc, m_context);
                        } else if (vx::PrintPage(m_doc, dc, &screen, m_context).aborted) {
                            m_stopped = TRUE;
                            break;
                        }
                        // Counts the finished pieces in loop order. With 2 records, 2 steps, 3
                        // copies and 2 pieces the total is 24; the last piece of the second
                        // record's first step is number 18, which gives 75 percent.
                        Progress(int((((LONGLONG(r) * steps + n) * copies + c) * pieces + k + 1) * 100 / total));
                        // A page that fails to end, or is followed by a cancel, is not counted.
                        if (m_target.EndPage() < 0 || !vx::VxPrintAbortProc(dc, 0)) {
                            m_stopped = TRUE;
                            break;
                        }
                        ++m_pages;
                    }
                }
                // The number moves on only after all copies of a step, so the copies carry the
                // same number.
                if (numbering) {
                    m_doc->AdvanceNumbering(1);
                    ++advances;
                }
            }
            if (useBinding && !m_stopped && m_onRecordDone)
                m_onRecordDone(r + 1, records);
            if (m_context.m_bRestartPerRecord && numbering) {
                // Each record starts from the same number: after three steps the numbering goes
                // back by three, before the next record's values are applied.
                m_doc->AdvanceNumbering(-advances);
                advances = 0;
            }
            if (useBinding && !m_stopped) {
                if (!merge->MoveNextInRange())
                    break;
                m_doc->ApplyCurrentRecord(FALSE, VX_RECORD_VALUES | VX_RECORD_ACTIVE_PAGE);
            }
        }
        if (!m_context.m_bRestartPerRecord && numbering) {
            // Takes the numbering back to where the page began: 4 records of 3 steps give -12.
            m_doc->AdvanceNumbering(-advances);
        }
        if (numbering && !m_context.m_bRestoreNumbers) {
            // Numbers that are not to be restored move on for good, by 12 in that case. With a
            // restart per record the counter is already 0, so they move by the 3 steps of one
            // record. The document now differs from its saved state and is marked as modified.
            m_doc->AdvanceNumbering(advances ? advances : steps);
            m_doc->SetModifiedFlag(TRUE);
        }
        // Reached after a cancel as well, so a range that was begun does not stay open.
        if (useBinding)
            merge->EndPrintRange();
    }
    if (walkPages) {
        pages->SetTemporaryPage(nullptr);
        if (!activeName.IsEmpty())
            pages->SelectPageByName(activeName);
        m_doc->m_cachedSheetRect = RECT{};
    }
    // The label shows the record it stood on before the print again.
    if (m_context.m_pMerge)
        m_doc->ApplyCurrentRecord(FALSE, VX_RECORD_ACTIVE_PAGE);
    // An embedded print neither ends nor aborts the job, because it did not start it.
    if (!m_embedded) {
        if (!m_stopped) {
            // A job that fails while closing counts as stopped, so the caller gets -1 even though
            // its pages were sent.
            if (m_target.EndDoc() <= 0)
                m_stopped = TRUE;
        } else {
            m_target.AbortDoc();
        }
    }
    finish();
    m_doc->m_cachedSheetRect = RECT{};
    m_doc->UpdateAllViews(nullptr, 0);
    return m_stopped ? -1 : m_pages;
}
