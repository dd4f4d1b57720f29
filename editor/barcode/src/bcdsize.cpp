// Sizing: the sizes a barcode takes while a handle is dragged or when it is fitted, and the
// printer resolution the drawing and the width choice follow.
#include "vx/barcode/bcdgeometry.h"
#include "vx/barcode/bcdobj.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vxdoc.h"

#include <algorithm>

namespace {

// Turns a requested rectangle into one the symbol can have. SetRect, MoveHandleTo and FitToRect
// take the request; ComputeDragSize or ComputeFitSize picks a discrete setting for it (width code,
// module width and row height, cell size or QR version), stores that setting in the object and
// returns the extent that goes with it, which then reaches CVxObj::SetRect. Extents are worked out
// along and across the symbol and swapped when the angle is 90 or 270. They rest on what the last
// build left in m_moduleWidths, m_parts and the group extents, so the three entries ask IsBuilt
// before computing one.
constexpr int kPostnet = 9;
constexpr double kModelScale = 4.0;
// Floor for the extent across the bars of linear codes and DataBar; a smaller request is raised to
// it.
constexpr int kMinAcross = 72;

// At these two angles the symbol's length runs down the page, so width and height trade places on
// the way in and out. The angle is compared as it stands, without normalizing: 450 does not count
// as 90.
bool Upright(int angle) { return angle == 90 || angle == 270; }
// Defined by exclusion, so it also holds for Postnet. Branches that size by width code must rule
// Postnet out or come after its own branch.
bool IsLinear(int p) { return !vx::bcd::IsByteForm(p) && p != BCD_RSS; }
bool IsGridKind(int p) { return p == TDX_QR || p == TDX_DATAMATRIX; }

} // namespace

// Resolution along one page axis, 0 for across and any other value for down. Without a page it is
// 360, a printer that reports no positive resolution counts as 720 by 720, and the result is at
// least 90.
int CBcdObj::GetPageResolution(int axis) const
{
    CLayoutPage* page = m_document ? m_document->GetActivePage() : nullptr;
    if (!page)
        return 360;
    const CLayoutSheet& sheet = page->m_sheet;
    CSize res = sheet.GetPrinterResolution();
    if (res.cx <= 0 || res.cy <= 0)
        res = CSize(720, 720);
    // With m_orientation zero the axes trade places: a 600 by 300 printer then gives 300 for axis
    // 0.
    if (!sheet.m_orientation)
        std::swap(res.cx, res.cy);
    return std::max(90, int(axis == 0 ? res.cx : res.cy));
}

// Decides whether the narrowest width (code 0, or 6 for PDF417) is offered. It reads the printer's
// raw cx, before the swap and the 720 fallback of GetPageResolution, so an unreported resolution
// means no fine printing.
bool CBcdObj::IsFinePrintingAvailable() const
{
    CLayoutPage* page = m_document ? m_document->GetActivePage() : nullptr;
    return page && page->m_sheet.GetPrinterResolution().cx > 225;
}

bool CBcdObj::HasWideZone() const
{
    return vx::bcd::HasWideQuietZone(m_protocol, m_settings.margin, m_settings.humanReadable,
                                     m_settings.sameLengthBar);
}

// The width code is split into a size class, which selects the module count in m_moduleWidths, and
// a factor, so two codes can share a class and differ only in the factor.
int CBcdObj::LinearLengthAt(int widthCode) const
{
    const vx::bcd::ModuleSize m = vx::bcd::GetModuleSize(vx::bcd::kModelClass, widthCode);
    return vx::bcd::LinearSymbolLength(m_protocol, int(m_moduleWidths[std::size_t(m.sizeClass)]), m.factor,
                                       kModelScale, HasWideZone());
}

// Extent in the symbol's own axes at cell size k, four units per module and step: 25 modules at k
// = 3 give 25 * 3 * 4 = 300. Callers swap the result for an upright symbol.
SIZE CBcdObj::MatrixSizeAt(int k) const
{
    const SIZE m = MatrixModules();
    return SIZE{m.cx * k * 4, m.cy * k * 4};
}

// The group extents span the joined symbols without the gaps between them. The n - 1 gaps count
// only in the joining direction, and 4 modules are added on both axes. Three symbols of 21 in a
// row with a space of 2 give 63 + 4 + 4 = 71 by 21 + 4 = 25.
SIZE CBcdObj::MatrixModules() const
{
    const int gaps = std::clamp(MatrixJointSpace(), 0, 99) * std::max(int(m_parts.size()) - 1, 0);
    const bool vertical = MatrixJointVertical();
    return SIZE{m_groupWidth + (vertical ? 0 : gaps) + 4, m_groupHeight + (vertical ? gaps : 0) + 4};
}

// Whatever is not Data Matrix writes the QR setting, so call this for the two grid kinds only.
void CBcdObj::SetMatrixCellSize(int k)
{
    (m_protocol == TDX_DATAMATRIX ? m_dataMatrix.cellSize : m_qr.cellSize) = k;
}

// The row height r stretches only the rows; the 4 extra modules and the gaps grow with m alone. A
// group of 100 by 20 at m = 8 and r = 2 gives 104 * 8 = 832 by (40 + 4) * 8 = 352. Both parameters
// are double so that ComputeFitSize can ask for a row height of 1.5.
SIZE CBcdObj::Pdf417SizeAt(double m, double r) const
{
    const int gaps = std::clamp(m_pdf417.jointSpace, 0, 99) * std::max(int(m_parts.size()) - 1, 0);
    const bool vertical = m_pdf417.jointVertical != 0;
    return SIZE{LONG((m_groupWidth + 4 + (vertical ? 0 : gaps)) * m),
                LONG((r * m_groupHeight + 4 + (vertical ? gaps : 0)) * m)};
}

namespace {

// QR Code sizes in modules by version: 21 + 4 (v - 1), Micro 11 + 2 (v - 1).
int QrVersionModules(int model, int version)
{
    // Version 7 gives 21 + 24 = 45 modules, Micro version 4 gives 11 + 6 = 17.
    return model == 2 ? 11 + 2 * (version - 1) : 21 + 4 * (version - 1);
}

int QrLargestVersion(int model) { return model == 2 ? 4 : model == 0 ? 14 : 40; }

} // namespace

// Builds the QR symbol again from the current settings and keeps the anchor handle where it was.
// Returns 0 on failure and then leaves the parts empty, except when a merge field has no data:
// that exit comes before anything is cleared.
int CBcdObj::RebuildQrSymbol()
{
    const std::string& source = m_mergeField ? m_mergedData : m_bytes;
    if (m_mergeField && source.empty()) {
        m_block.status = BCD_STATUS_EMPTY;
        return 0;
    }
    // Taken before the build, because the build may change m_rect and the anchor's old position is
    // needed afterwards.
    const RECT before = m_rect;
    m_parts.clear();
    m_groupWidth = m_groupHeight = 0;
    std::string prepared;
    int r = PrepareSymbolData(source, prepared) && !prepared.empty() ? BuildQrSymbol(prepared) : 0;
    const CPoint p0 = GetHandlePoint(before, m_anchor);
    const CPoint p1 = GetHandlePoint(m_rect, m_anchor);
    // If the anchor was at (1000, 500) and the new symbol puts it at (1080, 540), the object moves
    // by (-80, -40).
    if (p0 != p1)
        MoveBy(p0.x - p1.x, p0.y - p1.y);
    // On success the status holds the protocol number itself; the special status values mark the
    // failures.
    m_block.status = uint16_t(r ? m_protocol : BCD_STATUS_RESIZE_FAILED);
    return r;
}

// Sizes a QR symbol by its version while the cell size stays. The version comes from the dragged
// extent, the symbol is rebuilt with it, and the returned size follows from the rebuilt group.
SIZE CBcdObj::DragQrVersion(int w, int h, int handle)
{
    const QrCodeSettings& q = m_qr;
    const int last = QrLargestVersion(q.model);
    const int c = std::max(m_symbolCount, 1);
    // The gaps are computed here from the symbol count, since extent must answer for versions that
    // have not been built.
    const int g = std::clamp(q.jointSpace, 0, 99) * (c - 1);
    const int k = MatrixCellSize();
    const bool vertical = q.jointVertical != 0;
    // The extent of version v across and down.
    auto extent = [&](int v, bool down) {
        const int s = QrVersionModules(q.model, v);
        // True on the axis along which the symbols are lined up; only there do the count and the
        // gaps enlarge the extent.
        const bool joined = down == vertical;
        return ((joined ? s * c + g : s) + 4) * k * 4;
    };
    // The smallest version whose extent is above the request, or the last one. With one symbol at
    // k = 3, version 1 spans 25 * 12 = 300 and version 2 spans 29 * 12 = 348, so a request of 300
    // already gives version 2.
    auto choose = [&](int request, bool down) {
        for (int v = 1; v <= last; ++v)
            if (extent(v, down) > request)
                return v;
        return last;
    };
    const int before = q.version;
    int version = before;
    if (handle == 4 || handle == 5) {
        version = choose(w, false);
    } else if (handle == 2 || handle == 7) {
        version = choose(h, true);
    } else {
        // At a corner the height decides first, and the width overrides it only while it lies
        // between the extents of the first and the last version.
        version = choose(h, true);
        if (w >= extent(1, false) && w < extent(last, false))
            version = choose(w, false);
    }
    // A version the data does not fit is passed over for the next larger one.
    bool built = false;
    for (int v = version; v <= last && !built; ++v) {
        m_qr.version = v;
        built = RebuildQrSymbol() != 0;
    }
    // The failed attempts have emptied m_parts, so putting the number back is not enough: the
    // earlier version has to be built again.
    if (!built) {
        m_qr.version = before;
        RebuildQrSymbol();
    }
    return MatrixSizeAt(k);
}

// Tells whether the data that sizing needs is there. The evidence differs by kind: parts for the
// two-dimensional ones, a bar count for postal codes and the first module count for linear codes
// and DataBar.
bool CBcdObj::IsBuilt() const
{
    if (IsGridKind(m_protocol) || m_protocol == TDX_PDF417 || m_protocol == TDX_MAXICODE)
        return !m_parts.empty();
    if (m_protocol == BCD_POSTAL)
        return m_postalBarCount > 0;
    return (IsLinear(m_protocol) || m_protocol == BCD_RSS) && m_moduleWidths[0] > 0;
}

// DataBar has a single module count for all width codes, unlike the linear codes with one per size
// class.
int CBcdObj::RssLengthAt(int widthCode) const
{
    return vx::bcd::RssSymbolLength(int(m_moduleWidths[0]), widthCode, kModelScale, m_rss.margin != 0);
}

// The height has to hold all rows at the chosen width code. Three rows at 4 half units need 3 * 2
// * 4 + 8 = 32, which the floor then raises to 72.
int CBcdObj::RssAcross(int request, int widthCode) const
{
    const int least = GetRssRows() * 2 * vx::bcd::RssModuleHalfUnits(widthCode) + 8;
    const int across = std::max(request, least);
    return across <= kMinAcross ? kMinAcross : across;
}

// Picks the setting for a dragged extent, stores it and returns its size in page axes. Handles 4
// and 5 drag the width, 2 and 7 the height, the others both. Calling it just to ask for a size
// changes the object, and a QR symbol sized by version is even rebuilt.
SIZE CBcdObj::ComputeDragSize(int width, int height, int handle)
{
    const bool upright = Upright(m_angle);
    int along = upright ? height : width, across = upright ? width : height;
    SIZE own{along, across};
    if (m_protocol == BCD_POSTAL && m_postalBarCount > 0) {
        // Postal codes and Postnet have one size only and ignore the request: 60 postal bars give
        // 32 * 60 + 112 = 2032 by 228.
        own = SIZE{32 * m_postalBarCount + 112, 228};
    } else if (m_protocol == kPostnet) {
        own = SIZE{vx::bcd::LinearSymbolLength(kPostnet, int(m_moduleWidths[std::min<std::size_t>(m_block.sizeClass, 2)]),
                                               4, kModelScale, HasWideZone()),
                   100};
    } else if (IsLinear(m_protocol)) {
        // The widest code whose length is not above the request. With lengths 400, 600 and 800 for
        // codes 1 to 3, a request of 700 gives code 2. Without fine printing code 1 is the lowest,
        // even when it is longer than the request.
        int code = 3;
        if (IsFinePrintingAvailable() && along < LinearLengthAt(1))
            code = 0;
        else if (along < LinearLengthAt(2))
            code = 1;
        else if (along < LinearLengthAt(3))
            code = 2;
        m_settings.barWidth = code;
        // The size class belongs to the width code, so both are stored together.
        m_block.sizeClass = uint16_t(vx::bcd::GetModuleSize(vx::bcd::kModelClass, code).sizeClass);
        own = SIZE{LinearLengthAt(code), across <= kMinAcross ? kMinAcross : across};
    } else if (m_protocol == BCD_RSS && m_moduleWidths[0] > 0) {
        // The largest module whose symbol is not longer than the request.
        int code = 3;
        if (IsFinePrintingAvailable() && along < RssLengthAt(1))
            code = 0;
        else if (along < RssLengthAt(2))
            code = 1;
        else if (along < RssLengthAt(3))
            code = 2;
        m_rss.moduleWidth = code;
        own = SIZE{RssLengthAt(code), RssAcross(across, code)};
    } else if (m_protocol == TDX_QR && !m_parts.empty() && m_qr.versionByDrag && !m_qr.versionAuto) {
        // Has to come before the grid branch, which also accepts QR and would change the cell size
        // instead of the version.
        own = DragQrVersion(along, across, handle);
    } else if (m_protocol == TDX_PDF417 && !m_parts.empty()) {
        // The largest module width and row height whose extent is not above the request.
        const bool fine = IsFinePrintingAvailable();
        int m = m_pdf417.moduleWidth, r = m_pdf417.rowHeight;
        // A handle in the middle of the top or bottom side leaves the module width alone. The
        // width is settled before the row height because the height below is measured with the new
        // m.
        if (handle != 2 && handle != 7) {
            m = fine ? 6 : 8;
            for (const int c : {8, 12, 16})
                if (Pdf417SizeAt(c, r).cx <= along)
                    m = std::max(m, c);
        }
        if (handle != 4 && handle != 5) {
            // The extent grows with c, so the last one that fits is the largest; 1 remains when
            // none fits.
            r = 1;
            for (int c = 1; c <= 4; ++c)
                if (Pdf417SizeAt(m, c).cy <= across)
                    r = c;
        }
        m_pdf417.moduleWidth = m;
        m_pdf417.rowHeight = r;
        own = Pdf417SizeAt(m, r);
    } else if (IsGridKind(m_protocol) && !m_parts.empty()) {
        // Cell sizes 2 to 6; the largest whose extent is not above the request, else 2.
        const SIZE modules = MatrixModules();
        const int x = modules.cx, y = modules.cy;
        auto choose = [](int modules, int request) {
            int k = 2;
            for (int c = 2; c <= 6; ++c)
                if (modules * c * 4 <= request)
                    k = c;
            return k;
        };
        const int w = along, h = across;
        // At a corner QR takes the smaller of the two choices and Data Matrix the larger: if the
        // height allows 3 and the width 5, QR gets 3 and Data Matrix 5.
        int k = MatrixCellSize();
        if (handle == 4 || handle == 5)
            k = choose(x, w);
        else if (handle == 2 || handle == 7)
            k = choose(y, h);
        else
            k = m_protocol == TDX_QR ? std::min(choose(y, h), choose(x, w)) : std::max(choose(y, h), choose(x, w));
        SetMatrixCellSize(k);
        own = MatrixSizeAt(k);
    } else {
        // Other kinds keep their present size. It is turned into symbol axes here because the
        // return below turns it back.
        own = upright ? SIZE{m_rect.bottom - m_rect.top, m_rect.right - m_rect.left}
                      : SIZE{m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
    }
    return upright ? SIZE{own.cy, own.cx} : own;
}

// Like ComputeDragSize, but takes the setting nearest to the request instead of the largest one
// below it. It stores the setting too, and kinds without a branch here are passed on as a drag of
// corner 8.
SIZE CBcdObj::ComputeFitSize(int width, int height)
{
    const bool upright = Upright(m_angle);
    const int along = upright ? height : width, across = upright ? width : height;
    if (IsLinear(m_protocol) && m_protocol != kPostnet) {
        const int wide = HasWideZone();
        const int u0 = int(m_moduleWidths[0]), u1 = int(m_moduleWidths[1]), u2 = int(m_moduleWidths[2]);
        auto len = [&](int units, int factor) {
            return vx::bcd::LinearSymbolLength(m_protocol, units, factor, kModelScale, wide);
        };
        // The limits lie halfway between neighbouring widths. In the first one 2 * u0 at factor 2
        // equals u0 at factor 4, so both terms share a factor. Counts of 100, 150 and 200 give
        // limits of 175 units at factor 2, then 125 and 175 at factor 4.
        int code = 3;
        if (IsFinePrintingAvailable() && along < len((u1 + 2 * u0) / 2, 2))
            code = 0;
        else if (along < len((u0 + u1) / 2, 4))
            code = 1;
        else if (along < len((u1 + u2) / 2, 4))
            code = 2;
        m_settings.barWidth = code;
        m_block.sizeClass = uint16_t(vx::bcd::GetModuleSize(vx::bcd::kModelClass, code).sizeClass);
        const SIZE own{LinearLengthAt(code), across <= kMinAcross ? kMinAcross : across};
        return upright ? SIZE{own.cy, own.cx} : own;
    }
    if (m_protocol == BCD_RSS && m_moduleWidths[0] > 0) {
        // The nearest module: thresholds halfway between the lengths.
        auto mid = [&](int a, int b) { return (RssLengthAt(a) + RssLengthAt(b)) / 2; };
        // With lengths 400 and 600 for codes 1 and 2 the limit is 500: a request of 499 gives code
        // 1 and one of 500 gives code 2.
        int code = 3;
        if (IsFinePrintingAvailable() && along < mid(0, 1))
            code = 0;
        else if (along < mid(1, 2))
            code = 1;
        else if (along < mid(2, 3))
            code = 2;
        m_rss.moduleWidth = code;
        const SIZE own{RssLengthAt(code), RssAcross(across, code)};
        return upright ? SIZE{own.cy, own.cx} : own;
    }
    if (m_protocol == TDX_PDF417 && !m_parts.empty()) {
        // The nearest module width and row height: thresholds halfway between the settings.
        const int r0 = m_pdf417.rowHeight;
        // 7, 10 and 14 are the midpoints of the widths 6, 8, 12 and 16.
        int m = 16;
        if (IsFinePrintingAvailable() && along < Pdf417SizeAt(7, r0).cx)
            m = 6;
        else if (along < Pdf417SizeAt(10, r0).cx)
            m = 8;
        else if (along < Pdf417SizeAt(14, r0).cx)
            m = 12;
        // Measured with the m just chosen. For one symbol with a group height of 20 at m = 8 the
        // first two limits are (30 + 4) * 8 = 272 and (50 + 4) * 8 = 432, so 300 gives row height
        // 2.
        int r = 4;
        if (across < Pdf417SizeAt(m, 1.5).cy)
            r = 1;
        else if (across < Pdf417SizeAt(m, 2.5).cy)
            r = 2;
        else if (across < Pdf417SizeAt(m, 3.5).cy)
            r = 3;
        m_pdf417.moduleWidth = m;
        m_pdf417.rowHeight = r;
        const SIZE own = Pdf417SizeAt(m, r);
        return upright ? SIZE{own.cy, own.cx} : own;
    }
    if (IsGridKind(m_protocol) && !m_parts.empty()) {
        const SIZE modules = MatrixModules();
        // Unlike the branches above, this one compares with the page's width and height, so the
        // module counts are turned into page axes.
        const int x = upright ? modules.cy : modules.cx, y = upright ? modules.cx : modules.cy;
        // The leading 0 gives cell size 2 a lower neighbour.
        const int ks[] = {0, 2, 3, 4, 5, 6};
        auto inBand = [](int twice, int modules, int lo, int k, int hi) {
            // The request comes in doubled, so the midpoints need no halves. For 25 modules and k
            // = 3 the band runs from 25 * 4 * 5 = 500 to below 25 * 4 * 7 = 700, that is an extent
            // of 250 to 349.
            return twice >= modules * 4 * (lo + k) && twice < modules * 4 * (k + hi);
        };
        int chosen = 0;
        // Stops at cell size 5, the last with an upper neighbour in ks.
        for (int i = 1; i <= 4 && !chosen; ++i) {
            const int lo = ks[i - 1], k = ks[i], hi = ks[i + 1];
            if (m_protocol == TDX_QR) {
                // For QR one axis has to lie in the band while the other only has to stay between
                // the extents of the neighbouring sizes; Data Matrix needs both in the band.
                const bool byWidth = inBand(2 * width, x, lo, k, hi) && height > y * 4 * lo && height < y * 4 * hi;
                const bool byHeight = inBand(2 * height, y, lo, k, hi) && width > x * 4 * lo && width < x * 4 * hi;
                if (byWidth || byHeight)
                    chosen = k;
            } else if (inBand(2 * width, x, lo, k, hi) && inBand(2 * height, y, lo, k, hi)) {
                chosen = k;
            }
        }
        if (!chosen && 2 * width >= 24 * (x - 4) + 101 && 2 * height >= 24 * (y - 4) + 101)
            chosen = 6;
        // When no size matches, the present cell size stays and sets the extent.
        if (chosen)
            SetMatrixCellSize(chosen);
        const SIZE own = MatrixSizeAt(MatrixCellSize());
        return upright ? SIZE{own.cy, own.cx} : own;
    }
    return ComputeDragSize(width, height, 8);
}

// Keeps the top left corner of the request and replaces its size by one the symbol can have, so
// the resulting rectangle can differ from the one passed in.
BOOL CBcdObj::SetRect(const RECT& rect)
{
    const int status = m_block.status;
    if (status == BCD_STATUS_FAILED || status == BCD_STATUS_EMPTY || m_protocol == BCD_NONE ||
        m_protocol == BCD_STATUS_EMPTY) {
        // Without a symbol the barcode only moves.
        const RECT moved{rect.left, rect.top, rect.left + (m_rect.right - m_rect.left),
                         rect.top + (m_rect.bottom - m_rect.top)};
        return CVxObj::SetRect(moved);
    }
    if (!IsBuilt())
        return CVxObj::SetRect(rect); // nothing to size by yet
    const SIZE size = ComputeDragSize(rect.right - rect.left, rect.bottom - rect.top, 8);
    return CVxObj::SetRect(RECT{rect.left, rect.top, rect.left + size.cx, rect.top + size.cy});
}

// Drags one handle. Kinds of fixed size and barcodes without a symbol report TRUE and stay as they
// are.
BOOL CBcdObj::MoveHandleTo(int n, CPoint point, int)
{
    const int status = m_block.status;
    if (status == BCD_STATUS_FAILED || status == BCD_STATUS_EMPTY || m_protocol == kPostnet ||
        m_protocol == BCD_POSTAL || !IsBuilt())
        return TRUE;
    // The side or corner opposite the handle stays; a middle handle keeps the other extent.
    const bool left = n == 1 || n == 4 || n == 6, right = n == 3 || n == 5 || n == 8;
    const bool top = n == 1 || n == 2 || n == 3, bottom = n == 6 || n == 7 || n == 8;
    // Read before ComputeDragSize, which may rebuild a QR symbol and change m_rect.
    const int fixedX = left ? m_rect.right : m_rect.left;
    const int fixedY = top ? m_rect.bottom : m_rect.top;
    // The absolute value lets the pointer cross the fixed side: the extent grows again, but the
    // symbol stays on its side of it.
    const int w = left || right ? std::abs(point.x - fixedX) : m_rect.right - m_rect.left;
    const int h = top || bottom ? std::abs(point.y - fixedY) : m_rect.bottom - m_rect.top;
    const SIZE size = ComputeDragSize(w, h, n);
    RECT r = m_rect;
    if (left)
        r = RECT{fixedX - size.cx, r.top, fixedX, r.bottom};
    else
        r = RECT{m_rect.left, r.top, m_rect.left + size.cx, r.bottom};
    if (top)
        r = RECT{r.left, fixedY - size.cy, r.right, fixedY};
    else
        r = RECT{r.left, m_rect.top, r.right, m_rect.top + size.cy};
    return CVxObj::SetRect(r);
}

// Only mode 5 looks for the nearest size; other modes, and barcodes not yet built, go through
// SetRect. The result keeps the top left corner of the request.
BOOL CBcdObj::FitToRect(const RECT& rect, int mode, int, int)
{
    const int status = m_block.status;
    if (status == BCD_STATUS_FAILED || status == BCD_STATUS_EMPTY)
        return CVxObj::SetRect(RECT{rect.left, rect.top, rect.left + (m_rect.right - m_rect.left),
                                    rect.top + (m_rect.bottom - m_rect.top)});
    if (mode != 5 || !IsBuilt())
        return SetRect(rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const SIZE nearest = ComputeFitSize(width, height);
    // ComputeFitSize has already stored the settings, so an exact match needs no further step.
    if (nearest.cx == width && nearest.cy == height)
        return CVxObj::SetRect(rect);
    const bool upright = Upright(m_angle);
    const int ownLength = upright ? height : width, nearestLength = upright ? nearest.cy : nearest.cx;
    // Kinds without a step below, such as Postnet, take the nearest size as it is.
    SIZE size = nearest;
    if (IsLinear(m_protocol) && m_protocol != kPostnet) {
        // One step further towards the request.
        const int lowest = IsFinePrintingAvailable() ? 0 : 1;
        // With a request of 520 and a nearest length of 600 at code 2, the code goes down to 1.
        // The step is taken once and may pass the request.
        int code = m_settings.barWidth;
        if (ownLength < nearestLength)
            code = std::max(lowest, code - 1);
        else if (ownLength > nearestLength)
            code = std::min(3, code + 1);
        m_settings.barWidth = code;
        m_block.sizeClass = uint16_t(vx::bcd::GetModuleSize(vx::bcd::kModelClass, code).sizeClass);
        // Only the length is computed again; the extent across the bars stays as ComputeFitSize
        // left it.
        const SIZE own{LinearLengthAt(code), upright ? nearest.cx : nearest.cy};
        size = upright ? SIZE{own.cy, own.cx} : own;
    } else if (m_protocol == BCD_RSS) {
        const int lowest = IsFinePrintingAvailable() ? 0 : 1;
        int code = m_rss.moduleWidth;
        if (ownLength < nearestLength)
            code = std::max(lowest, code - 1);
        else if (ownLength > nearestLength)
            code = std::min(3, code + 1);
        m_rss.moduleWidth = code;
        const SIZE own{RssLengthAt(code), upright ? nearest.cx : nearest.cy};
        size = upright ? SIZE{own.cy, own.cx} : own;
    } else if (m_protocol == TDX_PDF417) {
        const int ownHeight = upright ? width : height, nearestHeight = upright ? nearest.cx : nearest.cy;
        int m = m_pdf417.moduleWidth, r = m_pdf417.rowHeight;
        // Steps through 6, 8, 12 and 16. The pair 6 and 8 is handled apart because its step is 2,
        // and 6 is reached only with fine printing.
        if (ownLength < nearestLength)
            m = m == 8 ? (IsFinePrintingAvailable() ? 6 : 8) : m > 8 ? m - 4 : m;
        else if (ownLength > nearestLength)
            m = m == 6 ? 8 : m < 16 ? m + 4 : m;
        if (ownHeight < nearestHeight)
            r = std::max(1, r - 1);
        else if (ownHeight > nearestHeight)
            r = std::min(4, r + 1);
        m_pdf417.moduleWidth = m;
        m_pdf417.rowHeight = r;
        const SIZE own = Pdf417SizeAt(m, r);
        size = upright ? SIZE{own.cy, own.cx} : own;
    } else if (IsGridKind(m_protocol)) {
        int k = MatrixCellSize();
        // Both extents have to be off in the same direction; otherwise the nearest cell size is
        // kept.
        if (width < nearest.cx && height < nearest.cy)
            k = std::max(2, k - 1);
        else if (width > nearest.cx && height > nearest.cy)
            k = std::min(6, k + 1);
        SetMatrixCellSize(k);
        const SIZE own = MatrixSizeAt(k);
        size = upright ? SIZE{own.cy, own.cx} : own;
    }
    return CVxObj::SetRect(RECT{rect.left, rect.top, rect.left + size.cx, rect.top + size.cy});
}
