/*
 * Prints the document's pages, fits paper and objects to what the printer reports, and answers
 * questions a print job has about copies, numbering, bar widths and picture areas. Lengths are in
 * 1/720 inch, and values in printer dots are converted with the resolution. After a sheet change
 * ApplySheetChange reads the printer again and may turn the paper; RefitObjectsToSheet then
 * decides whether the objects must follow, and FitObjectsToArea moves them one by one. The cached
 * sheet rectangle is cleared whenever the sheet or the page behind it changes, or the next
 * calculation could use the old paper.
 */
#include "vx/document/docprint.h"

#include "vx/document/render.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/printer/vxprinter.h"

#include <algorithm>

namespace {

std::function<bool(CVxObj*)>& BarWidthTest()
{
    // Created at the first call, so the test can be set from other start-up code in whatever order
    // that runs. An empty function means that no test is set.
    static std::function<bool(CVxObj*)> test;
    return test;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What the printer may change of a sheet when it is read again.
bool SameSheet(const CLayoutSheet& a, const CLayoutSheet& b)
{
    // The theme is not compared, so a difference in the theme alone does not count as a changed
    // sheet.
    return a.m_format == b.m_format && a.m_mediaKind == b.m_mediaKind && a.m_width == b.m_width &&
           a.m_height == b.m_height && SameRect(a.m_margins, b.m_margins) && a.m_orientation == b.m_orientation &&
           a.m_printOption20 == b.m_printOption20 && a.m_autoLength == b.m_autoLength && a.m_split == b.m_split &&
           a.m_options == b.m_options && a.m_minLength == b.m_minLength &&
           SameRect(a.m_printableInset, b.m_printableInset) && SameRect(a.m_minMargins, b.m_minMargins) &&
           SameRect(a.m_backgroundInset, b.m_backgroundInset) && SameRect(a.m_holeInset, b.m_holeInset);
}

// The same label for a printer that feeds it the other way: the paper as seen keeps its size
// and its margins, the length becomes the width across the feed and the width the length.
void TurnPaper(CLayoutSheet& sheet)
{
    // Margins of left 10, top 20, right 30, bottom 40 at orientation 0 become 20, 30, 40, 10. The
    // other branch turns these back into 10, 20, 30, 40, so two turns restore the sheet.
    const RECT m = sheet.m_margins;
    std::swap(sheet.m_width, sheet.m_height);
    if (sheet.m_orientation == 0) {
        sheet.m_orientation = 1;
        sheet.m_margins = RECT{m.top, m.right, m.bottom, m.left};
    } else {
        sheet.m_orientation = 0;
        sheet.m_margins = RECT{m.bottom, m.left, m.top, m.right};
    }
}

// The paper as it holds objects: a length that follows the objects reaches as far as they do.
CRect HoldingRect(const CLayoutSheet& sheet, const CRect& extent)
{
    CRect paper = sheet.GetPaperRect();
    // The end edge only ever moves outwards, so with automatic length the objects cannot stick out
    // at that end.
    if (sheet.m_autoLength) {
        if (sheet.m_orientation == 0)
            paper.right = std::max(paper.right, extent.right);
        else
            paper.bottom = std::max(paper.bottom, extent.bottom);
    }
    return paper;
}

// Whether the paper holds the extent, give or take one printer dot, which rounding to the
// printer's dots may take off.
bool PaperHolds(const CLayoutSheet& sheet, const CRect& extent)
{
    const CRect paper = HoldingRect(sheet, extent);
    const CSize res = sheet.GetPrinterResolution();
    // One dot in 1/720 inch, rounded up: 180 dpi gives 4 and 300 dpi gives 3 instead of 2.4. An
    // unknown resolution counts as 1.
    const int dotX = res.cx > 0 ? (720 + res.cx - 1) / res.cx : 1, dotY = res.cy > 0 ? (720 + res.cy - 1) / res.cy : 1;
    return extent.left >= paper.left - dotX && extent.top >= paper.top - dotY && extent.right <= paper.right + dotX &&
           extent.bottom <= paper.bottom + dotY;
}

LONGLONG HeldArea(const CLayoutSheet& sheet, const CRect& extent)
{
    const RECT paper = HoldingRect(sheet, extent);
    CRect held;
    if (!held.IntersectRect(&extent, &paper))
        return 0;
    // Widened before multiplying, since 50000 by 50000 no longer fits into 32 bits.
    return LONGLONG(held.Width()) * held.Height();
}

LONGLONG Area(const CRect& r)
{
    // A rectangle with a negative side counts as empty; without the limits two negative sides
    // would give a positive area.
    return LONGLONG(std::max(0, r.Width())) * std::max(0, r.Height());
}

} // namespace

namespace vx {

void SetMinimumBarWidthTest(std::function<bool(CVxObj*)> test)
{
    BarWidthTest() = std::move(test);
}

bool HasMinimumBarWidthTest() { return bool(BarWidthTest()); }

bool UsesMinimumBarWidth(CVxObj* obj)
{
    // Without a test no object counts as using the minimum width.
    return obj && BarWidthTest() && BarWidthTest()(obj);
}

int PrintDocument(CVxDoc* doc, CDC* dc, const std::function<void(int, const RECT&)>& beforePage)
{
    CLayoutPageList* pages = doc ? doc->GetPageList() : nullptr;
    if (!pages || !dc)
        return 0;
    // Kept by name, so that the page can be selected again after the temporary pages.
    const CString current = pages->GetCurrentPage() ? pages->GetCurrentPage()->m_name : CString();
    const BOOL wasPrinting = dc->IsPrinting();
    dc->SetPrinting(TRUE);
    int printed = 0;
    for (int i = 0; i < pages->GetCount(); ++i) {
        pages->SetTemporaryPage(pages->GetAt(i));
        // The cached rectangle still belongs to the page before and has to go before the paper of
        // this one is calculated.
        doc->m_cachedSheetRect = RECT{};
        RECT paper{};
        doc->CalcSheetRect(&paper, nullptr, TRUE);
        if (beforePage)
            beforePage(i, paper);
        // The first page is not started here, so the caller must have a page open. When a later
        // page cannot be started the loop ends, but the clean-up below still runs; failing at the
        // third page returns 2.
        if (i > 0 && !dc->NewPage())
            break;
        const int saved = dc->SaveDC();
        // This mode allows free scales for both axes; in the fixed modes the extents below would
        // be ignored. 720 units cover one inch, so at 600 dpi a length of 360 becomes 300 dots.
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowOrg(0, 0);
        dc->SetWindowExt(720, 720);
        dc->SetViewportOrg(0, 0);
        dc->SetViewportExt(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
        doc->SetPaperColors(dc);
        doc->DrawPaper(dc, nullptr, 0, TRUE);
        doc->DrawObjects(dc, nullptr, nullptr, VX_DRAW_DEFAULT, nullptr);
        // Takes back the mapping and the paper colours, so each page starts from the caller's
        // state.
        dc->RestoreDC(saved);
        ++printed;
    }
    pages->SetTemporaryPage(nullptr);
    if (!current.IsEmpty())
        pages->SelectPageByName(current);
    doc->m_cachedSheetRect = RECT{};
    dc->SetPrinting(wasPrinting);
    return printed;
}

} // namespace vx

BOOL CVxDoc::ApplySheetChange(DWORD parts)
{
    CLayoutPage* page = GetActivePage();
    if (!page)
        return FALSE;
    CLayoutSheet& sheet = page->m_sheet;
    RECT previous{};
    // The drawing area has to be taken before the sheet is updated, because the objects are later
    // fitted from this old area into the new one.
    if (parts == VX_SHEET_PARTS_OPENED)
        CalcSheetRect(nullptr, &previous, TRUE);
    RECT oldMargins = sheet.m_margins;
    const CLayoutSheet before(sheet);
    sheet.UpdateFromPrinter(parts);
    // An opened label keeps what its paper held: when the printer's paper no longer holds its
    // objects, the label is turned for the printer (the paper as seen stays, the printer takes
    // its length across the feed). When neither way holds them, the way that holds more is
    // taken and the objects are fitted into its paper below. A paper split across its width
    // is not turned.
    bool cuts = false;
    if (parts == VX_SHEET_PARTS_OPENED) {
        RECT all{};
        GetObjectListRect(all, &page->m_objects);
        const RECT paper = before.GetPaperRect();
        CRect held;
        // Only what lay on the old paper counts. Objects that were already outside it do not cause
        // a turn.
        if (held.IntersectRect(&all, &paper) && !PaperHolds(sheet, held)) {
            cuts = true;
            if (before.m_split <= 1) {
                CLayoutSheet turned(before);
                TurnPaper(turned);
                // Taken after the turn but before the printer is read, so the later shift compares
                // margins of the same orientation.
                const RECT turnedMargins = turned.m_margins;
                turned.UpdateFromPrinter(parts);
                cuts = !PaperHolds(turned, held);
                // When neither way holds everything, the turned paper must hold strictly more; at
                // a tie the label keeps its own way.
                if (!cuts || HeldArea(turned, held) > HeldArea(sheet, held)) {
                    sheet = turned;
                    oldMargins = turnedMargins;
                } else {
                    // The printer goes back to the label's own way.
                    sheet = before;
                    sheet.UpdateFromPrinter(parts);
                }
            }
        }
    }
    bool changed = !SameSheet(before, sheet);

    bool marginsTaken = false;
    const DWORD both = MEDIA_OPTION20 | MEDIA_OWN_MARGINS;
    if ((parts & 0x400) && (sheet.GetMediaFlags() & both) == both && sheet.GetPrinter()) {
        // The printer's own margins for this medium, converted as the sheet reads them.
        PageSettingsRecord rec;
        sheet.GetPrinter()->GetPageSettings(&rec);
        const CSize res = sheet.GetPrinterResolution();
        const LONG rx = res.cx > 0 ? res.cx : 720, ry = res.cy > 0 ? res.cy : 720;
        // 50 dots at 360 dpi become 100 units. With an unknown resolution the values pass through
        // unchanged.
        const RECT reported{MulDiv(rec.rcMargin.left, 720, rx), MulDiv(rec.rcMargin.top, 720, ry),
                            MulDiv(rec.rcMargin.right, 720, rx), MulDiv(rec.rcMargin.bottom, 720, ry)};
        if (!SameRect(reported, oldMargins)) {
            sheet.SetMarginsClamped(reported);
            // Clamping can lead back to the old margins, so the stored result is compared and not
            // the reported one.
            changed = changed || !SameRect(sheet.m_margins, oldMargins);
            marginsTaken = true;
        }
    }
    if (!changed)
        return FALSE;
    m_cachedSheetRect = RECT{};
    if (marginsTaken && parts == VX_SHEET_PARTS_OPENED) {
        if (!m_pDocTemplate || cuts) {
            RefitObjectsToSheet(previous, FALSE, TRUE);
        } else {
            // The objects move along with the margin corner. At orientation 0 the margins are
            // stored turned by a quarter: the top margin lies at the left as seen, and the left
            // one at the bottom. A left margin grown by 10 and a top margin grown by 15 therefore
            // move the objects by 15 and -10.
            const int dx = sheet.m_margins.left - oldMargins.left;
            const int dy = sheet.m_margins.top - oldMargins.top;
            if (sheet.m_orientation != 0)
                MoveAllObjects(dx, dy, FALSE);
            else
                MoveAllObjects(dy, -dx, FALSE);
        }
    } else if (parts == VX_SHEET_PARTS_OPENED && (!m_pDocTemplate || cuts)) {
        RefitObjectsToSheet(previous, FALSE, TRUE);
    }
    m_contentsChanged = 1;
    OnIdleNotifyChanged(0);
    page->m_cutlines.CollectCuts();
    // A theme that the new paper does not offer is dropped. Without theme drawing this cannot be
    // checked, and the theme stays.
    if (IVxThemeDrawing* themes = vx::ThemeDrawing())
        if (sheet.m_theme && !themes->HasTheme(sheet, sheet.m_theme))
            sheet.m_theme = 0;
    RefreshViews();
    return TRUE;
}

BOOL CVxDoc::RefitObjectsToSheet(const RECT& previous, BOOL aspect, BOOL undo)
{
    CLayoutPage* page = GetActivePage();
    RECT extent;
    if (!page || !GetObjectsExtent(extent, &previous))
        return FALSE;
    const CLayoutSheet& sheet = page->m_sheet;
    CRect area;
    CalcSheetRect(nullptr, &area, FALSE);
    const CRect prev(previous);
    const bool lengthAcross = sheet.m_orientation == 0; // the length runs horizontally
    // With automatic length the trial area joins the previous length to the new width, and the
    // previous area is fitted into it. The minimum then allows the length only to shrink, never to
    // pass the end of the sheet's own area.
    if (sheet.m_autoLength) {
        CRect trial = area;
        if (lengthAcross)
            trial.right = area.left + prev.Width();
        else
            trial.bottom = area.top + prev.Height();
        const bool narrower = lengthAcross ? prev.Height() < area.Height() : prev.Width() < area.Width();
        RECT fitted;
        FitRectAspectAnchored(trial, prev, fitted, narrower ? 1 : 0);
        if (lengthAcross)
            area.right = std::min(area.right, fitted.right);
        else
            area.bottom = std::min(area.bottom, fitted.bottom);
    }
    if (area == prev)
        return FALSE;
    RECT all;
    GetObjectListRect(all, &page->m_objects);
    const CRect u(all);
    const bool noLarger = area.Width() <= prev.Width() && area.Height() <= prev.Height();
    // PtInRect leaves out the right and bottom edges, so the last point inside is tested: an
    // object ending at 500 is tested at 499. Objects that already lie wholly inside an area that
    // is no larger stay where they are.
    if (noLarger && area.PtInRect(u.TopLeft()) && area.PtInRect(CPoint(u.right - 1, u.bottom - 1)) &&
        u.right <= area.right && u.bottom <= area.bottom)
        return FALSE;
    if (area.Width() < prev.Width() || area.Height() < prev.Height()) {
        FitObjectsToArea(prev, area, aspect, undo, FALSE);
        return TRUE;
    }
    // Here the area is no smaller in either direction. The objects follow it only if they end
    // within the larger of the old and new edges; otherwise they stay.
    if (u.right <= std::max(area.right, prev.right) && u.bottom <= std::max(area.bottom, prev.bottom)) {
        FitObjectsToArea(prev, area, aspect, undo, FALSE);
        return TRUE;
    }
    return FALSE;
}

BOOL CVxDoc::FitObjectsToArea(const RECT& previous, const RECT& area, BOOL aspect, BOOL undo, BOOL filter)
{
    CLayoutPage* page = GetActivePage();
    if (!page)
        return FALSE;
    const CRect prev(previous), next(area);
    const bool grow = next.Width() > prev.Width() || next.Height() > prev.Height();
    // Handed over by address, so the recording call can change it for the objects that follow.
    int code = undo ? 413 : 0;
    bool handled = false;
    for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
        CVxObj* obj = page->m_objects.GetNextObj(pos);
        CRect r(obj->m_rect);
        // Objects may hold their corners in reverse order, which the intersection below could not
        // handle.
        r.NormalizeRect();
        if (filter) {
            if (!obj->Intersects(prev))
                continue;
            CRect covered;
            // The part inside the new area equals the whole object, so it needs no move.
            if (covered.IntersectRect(&r, &next) && covered == r)
                continue;
        }
        RECT mapped = r;
        MapRectToFrame(next, prev, mapped);
        if (aspect && obj->QueryState(VxQuery::KeepsAspect)) {
            RECT fitted;
            FitRectAspectAnchored(mapped, r, fitted, grow ? 1 : 0);
            const CRect f(fitted);
            // A fit made for growing may come out larger than the new area and is then repeated
            // with the other setting.
            if (f.Width() > next.Width() || f.Height() > next.Height())
                FitRectAspectAnchored(mapped, r, fitted, 0);
            mapped = fitted;
        }
        // Recorded before the object is changed, so that undo gets its old rectangle.
        if (undo)
            RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        // Invalidated at the old place here and at the new place after the move, so both are
        // repainted.
        obj->Invalidate(nullptr);
        obj->FitToRect(mapped, 4, 0);
        obj->Invalidate(nullptr);
        handled = true;
    }
    return handled ? TRUE : FALSE;
}

BOOL CVxDoc::ApplyCopyCount(int copies)
{
    CLayoutPage* page = GetActivePage();
    CVXPrinter* printer = page ? page->m_sheet.GetPrinter() : nullptr;
    if (!printer || !(page->m_sheet.GetMediaFlags() & MEDIA_COPIES))
        return FALSE;
    page->m_cutlines.CollectCuts();
    // A single cut is enough to leave the copies to the print loop.
    if (page->m_cutlines.GetCutCount(TRUE) < 1) {
        // A count the driver refuses leaves the repeating to the print loop.
        if (printer->SetCopies(std::max(1, copies)))
            return TRUE;
    }
    // A count left in the driver would multiply with the loop: 3 in both places would print 9.
    printer->SetCopies(1);
    return FALSE;
}

void CVxDoc::GetObjectStatistics(VxObjectStatistics& out, BOOL withAreas)
{
    out = VxObjectStatistics{};
    CLayoutPage* page = GetActivePage();
    if (!page)
        return;
    CRect drawing;
    if (withAreas) {
        CalcSheetRect(nullptr, &drawing, TRUE);
        out.drawingArea = Area(drawing);
    }
    for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
        CVxObj* obj = page->m_objects.GetNextObj(pos);
        if (obj->IsBoundToField())
            ++out.bound;
        if (obj->QueryState(VxQuery::HasNumbering))
            ++out.numbered;
        // Without areas the photos stay at 0 too, as they are counted further down.
        if (!withAreas)
            continue;
        CRect r(obj->m_rect);
        r.NormalizeRect();
        CRect part;
        // Objects outside the drawing area still count as bound or numbered, but add neither area
        // nor photo.
        if (!part.IntersectRect(&r, &drawing))
            continue;
        const INT_PTR kind = obj->QueryState(VxQuery::PictureColour, 1);
        if (kind == 2)
            ++out.photos;
        (kind ? out.pictureArea : out.plainArea) += Area(part);
    }
}

BOOL CVxDoc::HasMinimumWidthBarcode(BOOL allPages, LPCTSTR printerName, DWORD printerId)
{
    auto pageHasOne = [](CLayoutPage* page) {
        for (POSITION pos = page->m_objects.GetHeadPosition(); pos;)
            if (vx::UsesMinimumBarWidth(page->m_objects.GetNextObj(pos)))
                return true;
        return false;
    };
    // For the active page alone, the printer name and id play no part.
    if (!allPages) {
        CLayoutPage* page = GetActivePage();
        return page && pageHasOne(page);
    }
    // A null or empty name matches every printer name, but the id must still agree.
    const CString name = printerName ? CString(printerName) : CString();
    for (int i = 0; i < m_pages->GetCount(); ++i) {
        CLayoutPage* page = m_pages->GetAt(i);
        const CLayoutSheet& sheet = page->m_sheet;
        if (sheet.GetPrinterId() != printerId)
            continue;
        if (!name.IsEmpty() && sheet.GetPrinterName() != name)
            continue;
        if (pageHasOne(page))
            return TRUE;
    }
    return FALSE;
}

void CVxDoc::AdvanceNumbering(int steps)
{
    CVxObjList* list = GetObjectList();
    if (!list)
        return;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (obj->QueryState(VxQuery::HasNumbering))
            obj->IncrementNumbering(steps);
    }
}

int CVxDoc::GetPrinterClass(WORD modelCode)
{
    // The first character is in the low byte: 0x4930 is '0' followed by 'I' and gives 8.
    const char first = char(modelCode & 0xFF), second = char(modelCode >> 8);
    switch (first) {
    case '0':
        switch (second) {
        case 'I':
        case 'a':
        case 'b':
            return 8;
        case 'L':
        case 'M':
        case 'X':
        case 'c':
            return 1;
        case 'P':
            return 4;
        case 'Q':
            return 16;
        default: {
            // For an unlisted second character the active page's printer decides: 180 dpi across
            // gives 1, another resolution or no page gives 8.
            CLayoutPage* page = GetActivePage();
            return (page && page->m_sheet.GetPrinterResolution().cx == 180) ? 1 : 8;
        }
        }
    case '2':
    case '4':
    case '6':
        return 4;
    case '5':
        // "53" gives 2, "55" gives 34 and "56" gives 36; every other code starting with 5 gives 4.
        return second == '3' ? 2 : second == '5' ? 34 : second == '6' ? 36 : 4;
    case '7':
        return 2;
    default:
        return 0;
    }
}
