/*
 * Keeps the cut positions along a label tape and works out the labels between them. Free cuts lie
 * in m_positions in ascending order; CollectCuts merges those inside the allowed range with
 * regular cuts every m_interval into m_collected, which counting, clipping, hit testing and the
 * label rectangles read. AddFreeCut, RemoveFreeCut and MoveFreeCut run CollectCuts after changing
 * the list; after a change to the interval or the sheet, m_collected is stale until it is called.
 * Sheet data comes from the document's active page.
 */
#include "vx/document/cutline.h"

#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/region.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/msgbox.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CCutline, CObject)

namespace {

void CopyArray(CDWordArray& to, const CDWordArray& from)
{
    to.RemoveAll();
    for (INT_PTR i = 0; i < from.GetSize(); ++i)
        to.Add(from[i]);
}

int At(const CDWordArray& a, INT_PTR i)
{
    return int(a[i]);
}

void TooClose()
{
    RtlAwareMessageBoxId(VX_IDS_CUT_TOO_CLOSE, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

CCutline& CCutline::operator=(const CCutline& other)
{
    // CopyArray empties its target first, so copying an object onto itself would lose the cuts.
    if (&other != this) {
        m_kind = other.m_kind;
        m_interval = other.m_interval;
        CopyArray(m_positions, other.m_positions);
        CopyArray(m_collected, other.m_collected);
        m_document = other.m_document;
        m_cachedCount = -1;
    }
    return *this;
}

const CLayoutSheet* CCutline::Sheet() const
{
    CLayoutPage* page = m_document ? m_document->GetActivePage() : nullptr;
    return page ? &page->m_sheet : nullptr;
}

bool CCutline::IsActivePageSet() const
{
    CLayoutPage* page = m_document ? m_document->GetActivePage() : nullptr;
    return page && &page->m_cutlines == this;
}

int CCutline::Along(int x, int y) const
{
    const CLayoutSheet* sheet = Sheet();
    // A non-zero orientation runs the tape along y, otherwise it runs along x.
    return sheet && sheet->m_orientation ? y : x;
}

BOOL CCutline::HasCutLines() const
{
    const CLayoutSheet* sheet = Sheet();
    return sheet && sheet->IsTapeMedia() && !(sheet->m_options & (0x08 | 0x10));
}

int CCutline::GetMinCutDistance() const
{
    const CLayoutSheet* sheet = Sheet();
    if (!sheet)
        return MulDiv(10, 720, 254);
    int fromMedia = 0;
    if (CVXPrinter* printer = sheet->GetPrinter())
        if (const _MEDIARECORD* media = printer->GetMediaRecord()) {
            // The media's minimum length is in printer dots and is converted to 720 units per
            // inch: 90 dots at a resolution of 180 give 360.
            const LONG res = sheet->GetPrinterResolution().cy;
            if (res > 0)
                fromMedia = MulDiv(media->lMinLength, 720, res);
        }
    // The printer cannot cut closer than the two unprintable ends and one millimetre.
    const long long ends = (long long)sheet->m_printableInset.top + sheet->m_printableInset.bottom + MulDiv(10, 720, 254);
    return int(std::clamp<long long>(std::max<long long>(fromMedia, ends), INT_MIN, INT_MAX));
}

int CCutline::GetCutRange(int& low, int& high) const
{
    const int d = GetMinCutDistance();
    const CLayoutSheet* sheet = Sheet();
    if (!sheet) {
        low = high = d;
        return d;
    }
    // A paper read from a file may hold any numbers: the sums are taken wide and kept in range.
    auto clamp = [](long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    // With d 100, inset and margin adding up to 60 at the start and 150 at the end, and a height
    // of 1000, the range is 100 to 850.
    low = std::max(d, clamp((long long)sheet->m_printableInset.bottom + sheet->m_margins.top));
    if (sheet->m_options & 0x20)
        low = std::max(low, sheet->m_minLength);
    high = clamp((long long)sheet->m_height -
                 std::max<long long>(d, (long long)sheet->m_printableInset.top + sheet->m_margins.bottom));
    // On a sheet too short for a real range both ends meet at low, so callers never get high below
    // low.
    high = std::max(high, low);
    return d;
}

void CCutline::CollectCuts()
{
    m_collected.RemoveAll();
    m_cachedCount = -1;
    if (!m_document || !HasCutLines())
        return;
    int low = 0, high = 0;
    const int d = GetCutRange(low, high);
    for (INT_PTR i = 0; i < m_positions.GetSize(); ++i) {
        const int p = At(m_positions, i);
        if (p >= low && p <= high)
            m_collected.Add(DWORD(p));
    }
    if (m_interval == 0)
        return;
    // The raised interval stays in the member, so regular cuts are never closer to each other than
    // the minimum.
    if (m_interval < d)
        m_interval = d;
    const int length = Sheet()->m_height;
    INT_PTR k = 0;
    // A paper read from a file may be far longer than any tape: the regular cuts stop at a
    // count no label reaches.
    for (long long pos = m_interval; pos < length && m_collected.GetSize() < VX_MAX_CUTS; pos += m_interval) {
        if (pos < low || pos > high)
            continue;
        int last = 0;
        // k moves past the cuts lying at least d before pos and stops at the first that is nearer
        // or further on; last is the cut to compare with. As pos only grows, k never goes back.
        // With d 100, interval 300, a free cut at 350, a range of 100 to 900 and a height of 1000,
        // 300 is dropped and the result is 350, 600, 900.
        while (k < m_collected.GetSize()) {
            last = At(m_collected, k);
            if (std::llabs(pos - last) >= d && pos > last)
                ++k;
            else
                break;
        }
        // A regular cut too close to a free one gives way; the free one stays.
        if (std::llabs(pos - last) >= d) {
            m_collected.InsertAt(k, DWORD(pos));
            ++k;
        }
    }
}

int CCutline::GetCutCount(BOOL autoLength)
{
    // A set other than the active page's own answers from its cache until CollectCuts or an
    // assignment resets it to -1. The active page's set counts afresh, because the used length can
    // change while its cuts stay the same.
    if (!IsActivePageSet() && m_cachedCount != -1)
        return m_cachedCount;
    int count = int(m_collected.GetSize());
    const CLayoutSheet* sheet = Sheet();
    if (autoLength && sheet && sheet->m_autoLength && count > 0) {
        CRect used;
        m_document->CalcSheetRect(&used, nullptr, TRUE);
        // With cuts at 350, 600 and 900, a used end of 720 and a minimum distance of 100, the
        // limit is 620 and two cuts count. The scan stops at the first cut beyond it, so
        // m_collected must be ascending.
        const int limit = (sheet->m_orientation ? used.bottom : used.right) - GetMinCutDistance();
        int n = 0;
        while (n < count && At(m_collected, n) <= limit)
            ++n;
        count = n;
    }
    m_cachedCount = count;
    return count;
}

CRect CCutline::GetLabelRect(int index, BOOL autoLength)
{
    CRect area;
    if (!m_document)
        return area;
    m_document->CalcSheetRect(nullptr, &area, autoLength);
    const int count = GetCutCount(autoLength);
    const CLayoutSheet* sheet = Sheet();
    if (count < 1 || !sheet)
        return area;
    const bool portrait = sheet->m_orientation != 0;
    LONG& start = portrait ? area.top : area.left;
    LONG& end = portrait ? area.bottom : area.right;
    // The cuts make count + 1 labels, numbered from 0. The first keeps the area's start and the
    // last its end; an index outside 0 to count returns the whole area. With cuts at 350 and 600
    // and insets of 10 and 15, label 1 runs from 360 to 585.
    if (index > 0 && index - 1 < count)
        start = At(m_collected, index - 1) + sheet->m_printableInset.top;
    if (index >= 0 && index < count)
        end = At(m_collected, index) - sheet->m_printableInset.bottom;
    return area;
}

CRect CCutline::GetLabelPaperRect(int index, BOOL autoLength)
{
    CRect paper;
    if (!m_document)
        return paper;
    m_document->CalcSheetRect(&paper, nullptr, autoLength);
    const int count = GetCutCount(autoLength);
    const CLayoutSheet* sheet = Sheet();
    if (count < 1 || !sheet)
        return paper;
    const bool portrait = sheet->m_orientation != 0;
    LONG& start = portrait ? paper.top : paper.left;
    LONG& end = portrait ? paper.bottom : paper.right;
    // No insets are applied here, so neighbouring labels share the cut as their common edge.
    if (index > 0 && index - 1 < count)
        start = At(m_collected, index - 1);
    if (index >= 0 && index < count)
        end = At(m_collected, index);
    return paper;
}

int CCutline::ClipToLabels(CDC* dc)
{
    const int count = GetCutCount(TRUE);
    // Without a DC or without cuts the clip region is left alone and the plain cut count is
    // returned, not the number of labels.
    if (!dc || count < 1)
        return count;
    CRgn all;
    bool any = false;
    for (int i = 0; i <= count; ++i) {
        CRect r = GetLabelRect(i, TRUE);
        dc->LPtoDP(&r);
        // LPtoDP can reverse an axis, and a rectangle with swapped edges would count as empty.
        r.NormalizeRect();
        if (r.IsRectEmpty())
            continue;
        CRgn one;
        one.CreateRectRgnIndirect(&r);
        if (!any) {
            all.CreateRectRgnIndirect(&r);
            any = true;
        } else {
            all.CombineRgn(&all, &one, RGN_OR);
        }
    }
    if (!any)
        all.CreateRectRgn(0, 0, 0, 0);
    dc->SelectClipRgn(&all);
    return count + 1;
}

int CCutline::GetCutsInDevice(CDWordArray& out, CDC* dc, BOOL autoLength, BOOL useY)
{
    const int count = GetCutCount(autoLength);
    for (int i = 0; dc && i < count; ++i) {
        // The position goes into both coordinates, so useY can pick either axis after the mapping.
        // Results are appended; out is not emptied first.
        POINT p{LONG(At(m_collected, i)), LONG(At(m_collected, i))};
        dc->LPtoDP(&p);
        out.Add(DWORD(useY ? p.y : p.x));
    }
    return count;
}

int CCutline::GetDevicePositions(CDWordArray& out, CDC* dc, BOOL useY)
{
    if (!dc)
        return 0;
    // Printing leaves out cuts past the used length of an auto-length sheet; other DCs get the
    // whole collected list.
    if (dc->IsPrinting())
        return GetCutsInDevice(out, dc, TRUE, useY);
    for (INT_PTR i = 0; i < m_collected.GetSize(); ++i) {
        POINT p{LONG(At(m_collected, i)), LONG(At(m_collected, i))};
        dc->LPtoDP(&p);
        out.Add(DWORD(useY ? p.y : p.x));
    }
    return int(m_collected.GetSize());
}

BOOL CCutline::IsOutsidePrintableRange(int index)
{
    if (index < 0 || index >= m_collected.GetSize())
        return FALSE;
    return index >= GetCutCount(TRUE);
}

BOOL CCutline::IsRegularCut(int index) const
{
    if (m_interval == 0 || index < 0 || index >= m_collected.GetSize())
        return FALSE;
    // A free cut that falls on a multiple of the interval counts as free.
    const DWORD cut = m_collected[index];
    for (INT_PTR i = 0; i < m_positions.GetSize(); ++i)
        if (m_positions[i] == cut)
            return FALSE;
    return TRUE;
}

// Returns 0 for no hit, 1 for a free cut and 2 for a regular one. The point and tolerance must be
// in the units of the cut positions.
int CCutline::HitCut(CPoint point, BOOL vertical, int tolerance) const
{
    const int at = vertical ? point.y : point.x;
    for (INT_PTR i = 0; i < m_collected.GetSize(); ++i)
        if (std::abs(At(m_collected, i) - at) <= tolerance)
            return IsRegularCut(int(i)) ? 2 : 1;
    return 0;
}

int CCutline::FindFreeCut(int position) const
{
    const int half = GetMinCutDistance() / 2;
    for (INT_PTR i = 0; i < m_positions.GetSize(); ++i)
        if (std::abs(At(m_positions, i) - position) <= half)
            return int(i);
    return -1;
}

bool CCutline::AddAt(int p)
{
    int low = 0, high = 0;
    const int d = GetCutRange(low, high);
    if (p < low || p > high)
        return false;
    INT_PTR at = m_positions.GetSize();
    for (INT_PTR i = 0; i < m_positions.GetSize(); ++i) {
        const int e = At(m_positions, i);
        if (std::abs(e - p) < d) {
            TooClose();
            return false;
        }
        // The list is ascending, so later cuts are further away still and need no check. With d
        // 100 and cuts at 200 and 500, 350 goes in at index 1, while 420 is refused.
        if (e > p) {
            at = i;
            break;
        }
    }
    m_positions.InsertAt(at, DWORD(p));
    return true;
}

BOOL CCutline::AddFreeCut(int x, int y)
{
    if (!AddAt(Along(x, y)))
        return FALSE;
    CollectCuts();
    return TRUE;
}

BOOL CCutline::RemoveFreeCut(int x, int y)
{
    const int p = Along(x, y);
    const int half = GetMinCutDistance() / 2;
    for (INT_PTR i = 0; i < m_positions.GetSize(); ++i)
        if (std::abs(At(m_positions, i) - p) < half) {
            m_positions.RemoveAt(i);
            // A regular cut that had given way to this one can come back now.
            CollectCuts();
            return TRUE;
        }
    return FALSE;
}

BOOL CCutline::MoveFreeCut(int newX, int newY, int oldX, int oldY)
{
    const int from = Along(oldX, oldY), to = Along(newX, newY);
    const int i = FindFreeCut(from);
    if (i < 0)
        return FALSE;
    const int half = GetMinCutDistance() / 2;
    for (INT_PTR k = 0; k < m_positions.GetSize(); ++k)
        if (k != i && std::abs(At(m_positions, k) - to) <= half) {
            TooClose();
            return FALSE;
        }
    const int old = At(m_positions, i);
    // The cut leaves the list before AddAt runs; otherwise a short move would be refused as too
    // close to the cut itself.
    m_positions.RemoveAt(i);
    const bool moved = AddAt(to);
    if (!moved) {
        // The cut stays where it was, in its place in the ascending list.
        INT_PTR at = 0;
        while (at < m_positions.GetSize() && At(m_positions, at) < old)
            ++at;
        m_positions.InsertAt(at, DWORD(old));
    }
    CollectCuts();
    return moved ? TRUE : FALSE;
}

void CCutline::GetDragRange(RECT& out) const
{
    out = RECT{};
    const CLayoutSheet* sheet = Sheet();
    if (!sheet || !m_document)
        return;
    m_document->CalcSheetRect(&out, nullptr, TRUE);
    int low = 0, high = 0;
    GetCutRange(low, high);
    // Only the direction along the tape is narrowed.
    if (sheet->m_orientation) {
        out.top = std::max<LONG>(out.top, low);
        out.bottom = std::min<LONG>(out.bottom, high);
    } else {
        out.left = std::max<LONG>(out.left, low);
        out.right = std::min<LONG>(out.right, high);
    }
}
