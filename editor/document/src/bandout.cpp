/*
 * Prints a label page either straight onto the printer context or band by band, where each band is
 * drawn into a memory bitmap, turned into a BMP file image and stretched onto the page. PrintPage
 * chooses between the two ways and falls back to direct drawing when no bitmap can be had. The
 * dialog and the abort procedure sit in one shared static record, so they have to be set before
 * printing starts for progress and cancelling to work. Both ways end in DrawDirect, which gets the
 * page or the band's memory context.
 */
#include "vx/document/bandout.h"

#include "vx/document/dibhelp.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/bitmapobj.h"
#include "vx/ui/commctl.h"
#include "vx/ui/wnd.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct BandGlobals {
    CWnd* dialog = nullptr;
    VxAbortProc abort = nullptr;
};

BandGlobals& G()
{
    static BandGlobals g;
    return g;
}

// The "DirectPrint" setting: on until the user chose (bit 28 marks a choice).
int DirectPrintSetting()
{
    // A stored 0 gives 1 (no choice yet), 0x10000000 gives 0 (chosen off) and 0x10000001 gives 1
    // (chosen on).
    const DWORD choice = SheetProfile().directPrint;
    if (!(choice & 0x10000000))
        return 1;
    return (choice & ~DWORD(0x10000000)) ? 1 : 0;
}

// The downcast holds because PrintPage installs this callback only on a VxBandProgress record.
void ObjectPassProgress(VxDrawProgress* record) { BandProgress(static_cast<VxBandProgress*>(record)); }

void MoveProgressBar(CWnd* dialog, int delta)
{
    if (!dialog || !dialog->GetSafeHwnd())
        return;
    if (CWnd* bar = dialog->GetDlgItem(int(VX_IDC_PRINT_PROGRESS)))
        bar->SendMessage(PBM_DELTAPOS, WPARAM(delta), 0);
}

BOOL AskAbortProc(CDC* dc)
{
    VxAbortProc proc = G().abort;
    return proc ? proc(dc, 0) : TRUE;
}

// Sends one BMP file image to dc's logical rectangle dest.
bool SendBandImage(CDC* dc, const BYTE* image, std::size_t size, const RECT& dest, int w, int h)
{
    // Both headers must fit, because the info header is later read in place from the image.
    if (!image || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPFILEHEADER file;
    std::memcpy(&file, image, sizeof file);
    if (file.bfOffBits >= size)
        return false;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(image + sizeof(BITMAPFILEHEADER));
    // Windows asks for the brush origin to be set again after switching to HALFTONE, hence the
    // call that follows. A previous mode of 0 means the switch failed, so nothing is restored
    // then.
    const int previous = dc->SetStretchBltMode(HALFTONE);
    dc->SetBrushOrg(0, 0);
    StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0, w, h,
                  image + file.bfOffBits, info, DIB_RGB_COLORS, SRCCOPY);
    if (previous > 0)
        dc->SetStretchBltMode(previous);
    return true;
}

} // namespace

BOOL BandProgress(VxBandProgress* record)
{
    if (!record || record->total < 1)
        return TRUE;
    if (record->steps > 0) {
        // The first term is the share of the current band, the second the bands before it. With 4
        // steps, band 1 and 5 of 10 objects done, that is 500 / 40 = 12 plus 100 / 4 = 25, so 37.
        const LONG percent = (record->done * 100) / (record->steps * record->total) + (record->band * 100) / record->steps;
        if (record->dialog && record->dialog->GetSafeHwnd())
            if (CWnd* bar = record->dialog->GetDlgItem(int(VX_IDC_PRINT_PROGRESS)))
                bar->SendMessage(PBM_SETPOS, WPARAM(percent), 0);
    }
    // The abort procedure is asked even when there are no steps to show; without one, printing
    // goes on.
    VxAbortProc proc = G().abort;
    return proc ? proc(record->dc, record->abortCode) : TRUE;
}

namespace vx {

void SetPrintingDialog(CWnd* dialog) { G().dialog = dialog; }
CWnd* PrintingDialog() { return G().dialog; }
void SetPrintAbortProc(VxAbortProc proc) { G().abort = proc; }
VxAbortProc PrintAbortProc() { return G().abort; }
// The pictures read the flag themselves when they draw on a printer.
void SetMonochromeImages(BOOL on) { g_bPrintTwoColor = on ? TRUE : FALSE; }
BOOL MonochromeImages() { return g_bPrintTwoColor; }

void DrawDirect(CVxDoc* doc, CDC* dc, const RECT* clip, UINT paperMode, UINT flags, VxDrawProgress* progress)
{
    if (!doc || !dc)
        return;
    // The paper goes first, since the objects have to lie on top of it.
    doc->DrawPaper(dc, clip, paperMode, TRUE);
    doc->DrawObjects(dc, nullptr, clip, flags, progress);
}

// Looks for a band size whose edge pixel survives the trip to logical units and back unchanged, so
// that neighbouring bands meet without a rounding gap or overlap. It tries 100 values upward from
// extent and returns extent itself if none fits; the result is never smaller than extent.
int AdjustBandEdge(CDC* dc, int extent, bool vertical)
{
    for (int v = extent; v < extent + 100; ++v) {
        RECT r = vertical ? RECT{0, v, 0, v + 1} : RECT{v, 0, v + 1, 0};
        const RECT before = r;
        dc->DPtoLP(&r);
        dc->LPtoDP(&r);
        if (vertical ? (r.top == before.top && r.bottom == before.bottom) : (r.left == before.left && r.right == before.right))
            return v;
    }
    return extent;
}

VxPageOutput PrintPage(CVxDoc* doc, CDC* dc, CDC* screen, VxBandJob& job)
{
    VxPageOutput out;
    if (!doc || !dc || !doc->GetActivePage())
        return out;
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    UINT flags = RenderSettings().drawObject & ~VX_DRAW_FOCUS;
    if (job.m_bAllPages == 1)
        flags |= VX_DRAW_ALL_PAGES;
    // A negative job value defers to the stored setting, 0 asks for bands and a positive value for
    // direct drawing.
    const int direct = job.m_nDirectPrint < 0 ? DirectPrintSetting() : job.m_nDirectPrint;
    auto drawDirect = [&]() {
        DrawDirect(doc, dc, nullptr, 0, flags | VX_DRAW_DIRECT, nullptr);
        out.direct = TRUE;
        return out;
    };
    if (job.m_bPreview || direct != 0 || job.m_bNoBanding || sheet.GetPrinterId() == 0)
        return drawDirect();

    const bool mono = job.m_bMonoBands != 0;
    // Pictures read this global while they draw, so it must be set before the first band.
    SetMonochromeImages(mono);
    const int H = dc->GetDeviceCaps(VERTRES), W = dc->GetDeviceCaps(HORZRES);
    SIZE band{0, 0};
    sheet.GetPrintBandSize(band, mono);
    int bw = std::max(int(band.cx), 1), bh = std::max(int(band.cy), 1);
    // Both divisions round up: a height of 1000 with bands of 300 gives 1299 / 300 = 4 rows. The
    // edge adjustment below can only enlarge a band, so this count is an upper bound for the loop.
    out.bandsPerPage = ((H + bh - 1) / bh) * ((W + bw - 1) / bw);

    CDC mem;
    if (!screen || !mem.CreateCompatibleDC(screen))
        return drawDirect();
    bw = AdjustBandEdge(dc, bw, false);
    bh = AdjustBandEdge(dc, bh, true);
    out.bandSize = SIZE{bw, bh};
    if (W < 1)
        return drawDirect();

    const LONG steps = LONG(job.m_nSheetCount) * out.bandsPerPage;
    // Whole percents to move the bar per band: 8 steps give 12, and more than 100 steps give 0.
    const int step = steps > 0 && steps <= 100 ? int(100 / steps) : 0;
    CWnd* dialog = PrintingDialog();
    bool anyBitmap = false;
    for (int xo = 0; xo < W; xo += bw) {
        for (int yo = 0; yo < H; yo += bh) {
            // The last column and row are cut to what is left of the page.
            const int w = std::min(bw, W - xo), h = std::min(bh, H - yo);
            auto bitmap = std::make_unique<CBitmap>();
            const BOOL made = mono ? bitmap->CreateBitmap(w, h, 1, 1, nullptr) : bitmap->CreateCompatibleBitmap(screen, w, h);
            // A band without a bitmap is skipped; direct drawing takes over after the loop only if
            // no band got one.
            if (!made)
                continue;
            anyBitmap = true;
            CBitmap* old = mem.SelectObject(bitmap.get());
            // The clearing needs plain pixel units, so the mapping is reset before PatBlt.
            mem.SetMapMode(MM_TEXT);
            mem.SetWindowOrg(0, 0);
            mem.SetViewportOrg(0, 0);
            mem.PatBlt(0, 0, w, h, WHITENESS);

            VxBandProgress progress;
            progress.callback = ObjectPassProgress;
            progress.dialog = dialog;
            progress.steps = steps;
            progress.band = job.m_nBand++;
            progress.dc = dc;

            const int saved = mem.SaveDC();
            // The memory context takes over the printer's mapping, with the mode first because
            // extents depend on it. Shifting the viewport origin by the band offset puts page
            // pixel (xo, yo) at bitmap pixel (0, 0): with xo = 600, page pixel 650 lands at 50.
            mem.SetMapMode(dc->GetMapMode());
            mem.SetWindowExt(dc->GetWindowExt());
            mem.SetWindowOrg(dc->GetWindowOrg());
            mem.SetViewportExt(dc->GetViewportExt());
            const CPoint vp = dc->GetViewportOrg();
            mem.SetViewportOrg(int(vp.x) - xo, int(vp.y) - yo);
            mem.SetPrinting(dc->IsPrinting());
            RECT clip{0, 0, w, h};
            // In logical units the band rectangle means the same place on both contexts, so it
            // serves as the clip here and as the destination on the printer below.
            mem.DPtoLP(&clip);
            DrawDirect(doc, &mem, &clip, 0, mono ? (flags | VX_DRAW_MONO_BANDS) : flags, &progress);
            mem.RestoreDC(saved);
            // The bitmap must be out of the context before its bits are read and before it is
            // deleted.
            mem.SelectObject(old);

            std::size_t size = 0;
            std::unique_ptr<BYTE[]> image(CreateBmpFileImage(bitmap.get(), &size));
            bitmap.reset();
            if (image && SendBandImage(dc, image.get(), size, clip, w, h)) {
                out.printed = TRUE;
                out.bands.push_back(RECT{xo, yo, xo + w, yo + h});
                out.bitsPerPixel = mono ? 1 : 24;
            }
            MoveProgressBar(dialog, step);
            // Asked after each band, so a cancelled job returns with the bands already sent still
            // listed in out.
            if (!AskAbortProc(dc)) {
                out.aborted = TRUE;
                return out;
            }
        }
    }
    if (!anyBitmap)
        return drawDirect();
    return out;
}

} // namespace vx
