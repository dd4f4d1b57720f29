/*
 * Models the paper of a label document: size, margins, orientation and split, kept in units of
 * which DotsTo720 makes 720 from one resolution length, and tied to a printer whose media record
 * supplies the limits. Edits enter through ApplySetting, which changes the members and returns a
 * mask of the affected parts. UpdateFromPrinter takes such a mask, sends those parts to the
 * printer in dots and normally reads the resulting record back into the sheet. Widths, lengths and
 * margins are stored relative to the medium, so the rectangle and margin getters turn them by
 * m_orientation. A process-wide profile seeds new sheets and remembers choices between them.
 */
#include "vx/document/layoutsheet.h"

#include "vx/base/profile.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/printer/vxprinter.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_SERIAL(CLayoutSheet, CObject, 0)

namespace {

// Index 0 to 3 means left, top, right, bottom. Any other index ends up at bottom, so GetMargin,
// SetMargin and GetMarginRange check the side before they come here.
LONG& Side(RECT& r, int i)
{
    switch (i) {
    case 0: return r.left;
    case 1: return r.top;
    case 2: return r.right;
    default: return r.bottom;
    }
}

LONG SideOf(const RECT& r, int i)
{
    // The cast drops const just to share the switch in Side; the value is read and returned by
    // copy, so r is not changed.
    return Side(const_cast<RECT&>(r), i);
}

// MulDiv rounds to the nearest unit: 100 dots at resolution 300 give 240, 1 dot gives 2 (from
// 2.4). A resolution of zero or less yields 0, where MulDiv itself would report an error as -1.
int DotsTo720(LONG dots, LONG res)
{
    return res > 0 ? MulDiv(int(dots), 720, int(res)) : 0;
}

// Inverse of DotsTo720, also rounded, so a round trip can move a value: 5 units at resolution 180
// become 1 dot, which reads back as 4 units.
LONG ToDots(int length, LONG res)
{
    return res > 0 ? MulDiv(length, int(res), 720) : 0;
}

// Left and right scale with resX, top and bottom with resY, since the two resolutions of a printer
// may differ.
RECT DotsRectTo720(const RECT& r, LONG resX, LONG resY)
{
    return RECT{DotsTo720(r.left, resX), DotsTo720(r.top, resY), DotsTo720(r.right, resX), DotsTo720(r.bottom, resY)};
}

} // namespace

// ---- process-wide settings -------------------------------------------------------------

VxSheetProfile& SheetProfile()
{
    // Built on the first call and shared by the whole process; a change made through the returned
    // reference is seen by the next sheet that is constructed.
    static VxSheetProfile profile;
    return profile;
}

// Colours and theme values come from the given section, the print values from the fixed print
// section. The last argument of each read is the value used when the key is absent.
void LoadSheetProfile(LPCTSTR section)
{
    auto& s = SheetProfile();
    const auto& p = vx::CurrentProfile();
    s.monoPaper = GetProfileColor(section, u"MonoPaperColor", 0xFFFFFF);
    s.monoInk = GetProfileColor(section, u"MonoInkColor", 0x000000);
    s.showTheme = p.GetProfileIntW(section, u"ShowBkgrTheme", 1) ? TRUE : FALSE;
    s.showThemePreview = p.GetProfileIntW(section, u"ShowBkgrThemePreview", 0) ? TRUE : FALSE;
    s.theme = int(p.GetProfileIntW(section, u"BkgrTheme", 0));
    // Kept as a raw number, not reduced to TRUE or FALSE, because GetDirectPrintState tests a high
    // bit in it to tell a stored choice from none.
    s.directPrint = p.GetProfileIntW(u"Settings\\Print", u"DirectPrint", 0);
    s.monoDraft = p.GetProfileIntW(u"Settings\\Print", u"MonoDraft", 1) ? TRUE : FALSE;
    s.xBand = int(p.GetProfileIntW(u"Settings\\Print", u"XBand", 1024));
    s.yBand = int(p.GetProfileIntW(u"Settings\\Print", u"YBand", 512));
}

// Section and key names have to match those LoadSheetProfile reads, or a saved value comes back as
// the default. Flags are written as 0 or 1.
void SaveSheetProfile(LPCTSTR section)
{
    const auto& s = SheetProfile();
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(section, u"AutoLength", s.autoLength ? 1 : 0);
    WriteProfileColor(section, u"MonoPaperColor", s.monoPaper);
    WriteProfileColor(section, u"MonoInkColor", s.monoInk);
    p.WriteProfileInt(section, u"ShowBkgrTheme", s.showTheme ? 1 : 0);
    p.WriteProfileInt(section, u"ShowBkgrThemePreview", s.showThemePreview ? 1 : 0);
    p.WriteProfileInt(section, u"BkgrTheme", s.theme);
    p.WriteProfileInt(u"Settings\\Print", u"DirectPrint", int(s.directPrint));
    p.WriteProfileInt(u"Settings\\Print", u"MonoDraft", s.monoDraft ? 1 : 0);
    p.WriteProfileInt(u"Settings\\Print", u"XBand", s.xBand);
    p.WriteProfileInt(u"Settings\\Print", u"YBand", s.yBand);
}

// ---- construction and copying ----------------------------------------------------------

CLayoutSheet::CLayoutSheet()
{
    const auto& profile = SheetProfile();
    m_autoLength = profile.autoLength;
    m_paperColor = profile.monoPaper;
    m_inkColor = profile.monoInk;
    // With themes switched off in the profile a new sheet starts without one, even if the profile
    // still holds a theme number.
    m_theme = profile.showTheme ? profile.theme : 0;
    // The printer has to be set before the default margins, because ApplyDefaultMargins decides by
    // the media flags. If there is no current printer, the members keep their initial values.
    SetPrinter(GetPrinterList().GetCurrentPrinter());
    if (m_printer) {
        UpdateMonochrome();
        ApplyDefaultMargins(TRUE, TRUE);
    }
}

// Copies member by member, so a member added to the class must be added here too, or VX_SHEET_COPY
// will lose it. The printer pointer is shared afterwards; the printer object itself is not
// duplicated.
void CLayoutSheet::CopyFrom(const CLayoutSheet& o)
{
    if (&o == this)
        return;
    m_printer = o.m_printer;
    m_format = o.m_format;
    m_mediaKind = o.m_mediaKind;
    m_width = o.m_width;
    m_height = o.m_height;
    m_margins = o.m_margins;
    m_orientation = o.m_orientation;
    m_printOption20 = o.m_printOption20;
    m_autoLength = o.m_autoLength;
    m_monochrome = o.m_monochrome;
    m_paperColor = o.m_paperColor;
    m_inkColor = o.m_inkColor;
    m_split = o.m_split;
    m_theme = o.m_theme;
    m_options = o.m_options;
    m_minLength = o.m_minLength;
    m_printableInset = o.m_printableInset;
    m_minMargins = o.m_minMargins;
    m_backgroundInset = o.m_backgroundInset;
    m_holeInset = o.m_holeInset;
}

// ---- printer binding -------------------------------------------------------------------

const _MEDIARECORD* CLayoutSheet::Media() const
{
    // Goes through a pointer to const so that the record can be read but not changed from here.
    // The result is null without a printer, and callers turn that into zeros or an early return.
    return m_printer ? static_cast<const CVXPrinter*>(m_printer)->GetMediaRecord() : nullptr;
}

// Stores the pointer without taking ownership. Just the media kind is refreshed, and it keeps its
// old value if there is no media record; sizes, margins and limits wait for UpdateFromPrinter.
void CLayoutSheet::SetPrinter(CVXPrinter* printer)
{
    m_printer = printer;
    if (const _MEDIARECORD* m = Media())
        m_mediaKind = m->wMediaKind;
}

CString CLayoutSheet::GetPrinterName() const
{
    if (!m_printer)
        return CString();
    // The buffer is zeroed and one character longer than the length handed over, so a name of full
    // length still ends in a zero.
    char16_t name[kPrinterNameLen + 1] = {};
    if (!m_printer->GetName(name, kPrinterNameLen))
        return CString();
    return CString(name);
}

DWORD CLayoutSheet::GetPrinterId() const
{
    const _MEDIARECORD* m = Media();
    return m ? m->dwPrinterId : 0;
}

DWORD CLayoutSheet::GetMediaFlags() const
{
    const _MEDIARECORD* m = Media();
    return m ? m->dwMediaFlags : 0;
}

BOOL CLayoutSheet::HasPrinterOption(WORD option) const
{
    return m_printer && m_printer->HasPrinterOption(option) ? TRUE : FALSE;
}

CSize CLayoutSheet::GetPrinterResolution() const
{
    // Without a printer a resolution of 720 makes one dot equal to one model unit, so conversions
    // leave values unchanged.
    if (!m_printer)
        return CSize(720, 720);
    return m_printer->GetResolution();
}

// Returns the resolution that was in force before, so a caller can set it for one job and put it
// back. Without a printer nothing is set and 720 by 720 is returned.
CSize CLayoutSheet::SetPrinterResolution(int x, int y)
{
    const CSize previous = GetPrinterResolution();
    if (m_printer)
        m_printer->SetResolution(x, y);
    return previous;
}

// Chooses the printer for a document that was stored with a printer id and name. The notice
// callback runs first, with an empty name in place of null, so it sees the stored values whichever
// branch follows.
void CLayoutSheet::BindStoredPrinter(DWORD storedId, LPCTSTR storedName, CVxDoc* doc)
{
    if (doc && doc->m_storedPrinterNotice)
        doc->m_storedPrinterNotice(storedId, CString(storedName ? storedName : u""));
    CPrinterList& printers = GetPrinterList();
    const DWORD current = printers.m_currentId;
    // True if the stored id is the current one plus bit 0x10000, or if the current id carries that
    // bit itself. A stored 0x14F30 with a current 0x4F30 qualifies, since the low 16 bits agree.
    const bool special = ((storedId & 0x10000) && (storedId & 0xFFFF) == (current & 0xFFFF)) || (current & 0x10000);
    if (special) {
        SetPrinter(printers.FindOrAddPrinter(storedName, storedId));
        // Clearing the path flags also removes bit 8, which the next branch tests when a document
        // without a template is bound again.
        if (doc)
            doc->m_pathFlags = 0;
    } else if (!doc || (!doc->GetDocTemplate() && !(doc->m_pathFlags & 8))) {
        // Private documents (previews, thumbnails, page import) take the printer in use.
        SetPrinter(printers.GetCurrentPrinter());
    } else {
        SetPrinter(printers.FindOrAddPrinter(storedName, storedId));
    }
    m_printOption20 = FALSE;
    // Option 20 lives in bit 20 of dwModes and is read just for media that announce it; for others
    // it stays FALSE. UpdateFromPrinter writes the same bit.
    if (m_printer && (GetMediaFlags() & MEDIA_OPTION20)) {
        PageSettingsRecord rec;
        m_printer->GetPageSettings(&rec);
        m_printOption20 = (rec.dwModes >> 20) & 1;
    }
}

// ---- tests -----------------------------------------------------------------------------

namespace {
// The low byte of the id is the series and the next byte the model: 0x4F30 has series 0x30 and
// model 0x4F.
BYTE SeriesByte(DWORD id) { return BYTE(id & 0xFF); }
BYTE ModelByte(DWORD id) { return BYTE((id >> 8) & 0xFF); }
} // namespace

BOOL CLayoutSheet::IsIdSeries0Or4() const
{
    if (!IsTapeMedia())
        return FALSE;
    const DWORD id = GetPrinterId();
    const BYTE lo = SeriesByte(id), hi = ModelByte(id);
    // Series 0x30 counts with models 0x4F to 0x53, both ends included, while series 0x34 counts
    // with any model. So 0x4F30 passes and 0x5430 does not.
    return ((lo == 0x30 && hi >= 0x4F && hi <= 0x53) || lo == 0x34) ? TRUE : FALSE;
}

BOOL CLayoutSheet::IsIdSeries5() const
{
    return IsTapeMedia() && SeriesByte(GetPrinterId()) == 0x35 ? TRUE : FALSE;
}

BOOL CLayoutSheet::IsIdSeries7() const
{
    return IsTapeMedia() && SeriesByte(GetPrinterId()) == 0x37 ? TRUE : FALSE;
}

BOOL CLayoutSheet::IsTapeMediaNoAG() const
{
    if (!IsTapeMedia())
        return FALSE;
    const BYTE hi = ModelByte(GetPrinterId());
    return hi != 0x41 && hi != 0x47 ? TRUE : FALSE;
}

// The result serves GetMediaFamilyName as a zero-based index into its list of names, so numbers
// and list order belong together. The series tests must come before the last tape test: id 0x4F30
// passes IsTapeMediaNoAG as well and would otherwise yield 0 instead of 2.
int CLayoutSheet::GetPrinterClass() const
{
    if (IsTapeMedia()) {
        if (IsIdSeries0Or4())
            return 2;
        if (IsIdSeries5() || IsIdSeries7())
            return 4;
        return IsTapeMediaNoAG() ? 0 : 3;
    }
    return IsMediaKind10() ? 1 : 3;
}

BOOL CLayoutSheet::HasOption200OrMedia1000() const
{
    return ((m_options & 0x200) || (GetMediaFlags() & 0x1000)) ? TRUE : FALSE;
}

// Gives -1 if the media has no direct printing, otherwise 1 for on and 0 for off. Bit 0x10000000
// marks that a choice was stored, and the other bits hold it: 0 gives 1 (no choice yet),
// 0x10000000 gives 0, 0x10000001 gives 1.
int CLayoutSheet::GetDirectPrintState() const
{
    if (!(GetMediaFlags() & MEDIA_DIRECT))
        return -1;
    const DWORD choice = SheetProfile().directPrint;
    if (!(choice & 0x10000000))
        return 1;
    return int(choice & ~DWORD(0x10000000)) ? 1 : 0;
}

void CLayoutSheet::UpdateMonochrome()
{
    if (!m_printer)
        return;
    // Either of the two capability bits in 0x48 is enough to make the sheet not monochrome.
    m_monochrome = (m_printer->GetCapabilities() & 0x48) ? FALSE : TRUE;
}

void CLayoutSheet::SetMonochromeColors(COLORREF paper, COLORREF ink, BOOL remember)
{
    m_paperColor = paper;
    m_inkColor = ink;
    // Remembered colours go to the process-wide profile, where later sheets pick them up in the
    // constructor. They reach permanent storage when SaveSheetProfile runs.
    if (remember) {
        SheetProfile().monoPaper = paper;
        SheetProfile().monoInk = ink;
    }
}

// ---- geometry --------------------------------------------------------------------------

CRect CLayoutSheet::GetPaperRect() const
{
    // m_width runs across the medium and m_height along it. With width 100 and height 300,
    // orientation 1 gives a rectangle 100 wide and 300 tall, orientation 0 one 300 wide and 100
    // tall.
    return m_orientation ? CRect(0, 0, m_width, m_height) : CRect(0, 0, m_height, m_width);
}

// Fills minimum width, minimum length, maximum width and maximum length, in that order, relative
// to the medium and not turned by the orientation. All four are 0 without a media record.
void CLayoutSheet::GetMediaSizes(int sizes[4]) const
{
    const _MEDIARECORD* m = Media();
    if (!m) {
        sizes[0] = sizes[1] = sizes[2] = sizes[3] = 0;
        return;
    }
    sizes[0] = DotsTo720(m->lMinWidth, m->lResX);
    sizes[1] = DotsTo720(m->lMinLength, m->lResY);
    sizes[2] = DotsTo720(m->lMaxWidth, m->lResX);
    sizes[3] = DotsTo720(m->lMaxLength, m->lResY);
}

// Gives the smallest paper the current margins allow and the largest size of the medium, both
// turned to the screen orientation. Either pointer may be null.
void CLayoutSheet::GetMinimumSheetRects(RECT* paper, RECT* nominal) const
{
    int sizes[4];
    GetMediaSizes(sizes);
    // The extra unit keeps at least one unit of usable width between the margins, even where the
    // medium's own minimum is smaller.
    int width = std::max<int>(m_margins.left + m_margins.right + 1, sizes[0]);
    int length = std::max<int>(m_margins.top + m_margins.bottom + 1, sizes[1]);
    // With option bit 0x20 the minimum length the printer last reported, kept by
    // UpdateFromPrinter, applies as well.
    if (m_options & 0x20)
        length = std::max(length, m_minLength);
    auto make = [&](int w, int l) { return m_orientation ? RECT{0, 0, w, l} : RECT{0, 0, l, w}; };
    if (paper)
        *paper = make(width, length);
    if (nominal)
        *nominal = make(sizes[2], sizes[3]);
}

int CLayoutSheet::StoredSide(int screenSide) const
{
    // With orientation 0 the sheet is turned, so screen left, top, right and bottom are the stored
    // top, right, bottom and left. DeflateByMargins uses the same mapping, and the two must stay
    // in step.
    static constexpr int landscape[4] = {1, 2, 3, 0};
    return m_orientation ? screenSide : landscape[screenSide];
}

int CLayoutSheet::GetMargin(int side) const
{
    if (side < 0 || side > 3)
        return -1;
    return SideOf(m_margins, StoredSide(side));
}

// Takes a side as seen on screen and returns the value that was really stored, which may differ
// from the one asked for. The other three margins pass through the clamp as well. An invalid side
// gives -1 and changes nothing.
int CLayoutSheet::SetMargin(int side, int value)
{
    if (side < 0 || side > 3)
        return -1;
    const int stored = StoredSide(side);
    RECT m = m_margins;
    Side(m, stored) = value;
    SetMarginsClamped(m);
    return SideOf(m_margins, stored);
}

// Width of one strip when the sheet is split: 1000 units in 3 parts give 333. The floor of 1 on
// divisor and result rules out a division by zero and an empty strip.
int CLayoutSheet::SplitWidth() const
{
    const int pw = m_width / std::max(1, m_split);
    return pw < 1 ? 1 : pw;
}

// Computes the same limits that SetMarginsClamped enforces, so a change to one formula is needed
// in both. With a strip 1000 wide and minimum margins of 40 and 60, the maximum is (1000 - 60) / 2
// = 470. An invalid side leaves both outputs untouched.
void CLayoutSheet::GetMarginRange(int side, int& minimum, int& maximum) const
{
    if (side < 0 || side > 3)
        return;
    const int stored = StoredSide(side);
    minimum = SideOf(m_minMargins, stored);
    if (stored == 0 || stored == 2) {
        const int reserve = std::max<int>(m_minMargins.left, m_minMargins.right);
        maximum = (SplitWidth() - reserve) / 2;
    } else {
        const int reserve = std::max<int>(m_minMargins.top, m_minMargins.bottom);
        // Length beyond 7200 units does not widen the range: a sheet 20000 long with a reserve of
        // 100 still has a maximum of 3550.
        maximum = (std::min(m_height, 7200) - reserve) / 2;
    }
}

// The insets in m are stored relative to the medium, while r is in screen orientation, hence the
// two branches. The result is FALSE if all insets are 0 and r was left as it was.
BOOL CLayoutSheet::DeflateByMargins(RECT& r, const RECT& m) const
{
    if (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0)
        return FALSE;
    if (m_orientation) {
        r.left += m.left;
        r.top += m.top;
        r.right -= m.right;
        r.bottom -= m.bottom;
    } else {
        r.left += m.top;
        r.top += m.right;
        r.right -= m.bottom;
        r.bottom -= m.left;
    }
    return TRUE;
}

CRect CLayoutSheet::GetMarginRect(const RECT& rect) const
{
    RECT r = rect;
    DeflateByMargins(r, m_margins);
    return r;
}

CRect CLayoutSheet::GetPrintableRect(const RECT& rect) const
{
    // This inset comes from rcOffset of the printer record. GetCellRect uses the minimum margins
    // instead, which come from rcPrintable and include the rounding corrections of
    // UpdateFromPrinter.
    RECT r = rect;
    DeflateByMargins(r, m_printableInset);
    return r;
}

CRect CLayoutSheet::GetBackgroundRect(const RECT& rect) const
{
    RECT r = rect;
    DeflateByMargins(r, m_backgroundInset);
    return r;
}

CRect CLayoutSheet::GetCellRect(const RECT& rect) const
{
    RECT r = rect;
    DeflateByMargins(r, m_minMargins);
    return r;
}

CRect CLayoutSheet::GetHoleRect(const RECT& rect) const
{
    // UpdateFromPrinter sets this inset to zero unless the tape entry of the current format is
    // flagged for it, and then the rectangle comes back unchanged.
    RECT r = rect;
    DeflateByMargins(r, m_holeInset);
    return r;
}

// The bands run with the medium, so width and height swap with the orientation. With bands of 1024
// by 512, enlarging gives 4096 by 512 at orientation 0 and 512 by 4096 at orientation 1; for media
// kind 10 both sides double instead.
void CLayoutSheet::GetPrintBandSize(SIZE& size, BOOL enlarged) const
{
    int fw = 1, fh = 1;
    if (enlarged) {
        if (IsMediaKind10())
            fw = fh = 2;
        else
            fw = 4;
    }
    const auto& p = SheetProfile();
    if (m_orientation == 0)
        size = SIZE{p.xBand * fw, p.yBand * fh};
    else
        size = SIZE{p.yBand * fh, p.xBand * fw};
}

WORD CLayoutSheet::FindNearestFormat(int width, int length) const
{
    const _MEDIARECORD* m = Media();
    if (!m || m->tapes.GetSize() == 0)
        return 0;
    // The arguments are in screen terms while the tape list is relative to the medium, so
    // m_orientation must be correct before this is called.
    if (m_orientation == 0)
        std::swap(width, length);
    const LONG w = ToDots(width, m->lResX), l = ToDots(length, m->lResY);
    WORD best = 0;
    LONG bestW = 0, bestL = 0;
    for (INT_PTR i = 0; i < m->tapes.GetSize(); ++i) {
        const _TAPELIST& t = m->tapes[i];
        // An entry takes part if it has at least one of the bits in 0x18 and does not have bit
        // 0x100.
        if (!(t.dwFlags & 0x18) || (t.dwFlags & 0x100))
            continue;
        const LONG dw = std::abs(t.sWidth - w), dl = std::abs(t.sLength - l);
        // A later entry wins if it is at least as close in both directions, so ties go to the
        // later one. An entry off by 0 and 10 dots is not replaced by one off by 1 and 0, because
        // the width got worse.
        if (!best || (dw <= bestW && dl <= bestL)) {
            best = t.wId;
            bestW = dw;
            bestL = dl;
        }
    }
    return best;
}

// Returns the flags of the first entry with this id. An unknown id or a missing media record gives
// 0, which callers read as no flag set.
DWORD CLayoutSheet::GetFormatFlags(WORD formatId) const
{
    const _MEDIARECORD* m = Media();
    if (!m)
        return 0;
    for (INT_PTR i = 0; i < m->tapes.GetSize(); ++i)
        if (m->tapes[i].wId == formatId)
            return m->tapes[i].dwFlags;
    return 0;
}

CString CLayoutSheet::GetPaperDescription() const
{
    CString text;
    const _MEDIARECORD* m = Media();
    if (!m_printer || !m)
        return text;
    m_printer->FormatPaperDescription(text, GetDisplayUnit(FALSE) != 0, ToDots(m_width, m->lResX),
                                      ToDots(m_height, m->lResY), m_split, WORD(m_format));
    return text;
}

// Tape media get 43 units on the chosen sides. Other continuous media without option bits 0x18 get
// 57 at top and bottom and 14 at left and right, and the rest get 0. The values are stored
// unclamped; SetMarginsClamped applies the limits later, during UpdateFromPrinter.
void CLayoutSheet::ApplyDefaultMargins(BOOL topBottom, BOOL leftRight)
{
    int tb = 0, lr = 0;
    if (!IsInTapeGroup()) {
        if ((GetMediaFlags() & MEDIA_CONTINUOUS) && !(m_options & 0x18)) {
            tb = MulDiv(20, 720, 254);
            lr = MulDiv(5, 720, 254);
        }
    } else {
        tb = lr = MulDiv(15, 720, 254);
    }
    if (topBottom)
        m_margins.top = m_margins.bottom = tb;
    if (leftRight)
        m_margins.left = m_margins.right = lr;
}

// ---- changes ---------------------------------------------------------------------------

BOOL CLayoutSheet::SetMarginsClamped(const RECT& in)
{
    RECT m = in;
    const int hReserve = std::max<int>(m_minMargins.left, m_minMargins.right);
    const int hLimit = (SplitWidth() - hReserve) / 2;
    // The upper limit is applied first and the minimum last, so the minimum wins where the range
    // is empty: a limit of 20 with a minimum of 60 gives 60.
    auto clamp = [](LONG v, int limit, LONG minimum) {
        if (v > limit)
            v = limit;
        if (v < minimum)
            v = minimum;
        return v;
    };
    m.left = clamp(m.left, hLimit, m_minMargins.left);
    m.right = clamp(m.right, hLimit, m_minMargins.right);
    const int vReserve = std::max<int>(m_minMargins.top, m_minMargins.bottom);
    const int vLimit = (std::min(m_height, 7200) - vReserve) / 2;
    m.top = clamp(m.top, vLimit, m_minMargins.top);
    m.bottom = clamp(m.bottom, vLimit, m_minMargins.bottom);
    // Compared after clamping, so asking for a value that is cut back to the present one counts as
    // no change, and ApplySetting then returns 0.
    const bool changed = !(m == m_margins);
    m_margins = m;
    return changed ? TRUE : FALSE;
}

// Stores the given margins, then moves a shortfall on one side over to the opposite side as far as
// that one has room to spare, so the sum of the pair stays the same. With minimums of 30, margins
// of 10 and 45 shift by 15 to 25 and 30. Margins are not clamped here, so one can remain below its
// minimum.
BOOL CLayoutSheet::ShiftMarginsIntoRange(const RECT& in)
{
    m_margins = in;
    bool shifted = false;
    auto axis = [&](LONG& a, LONG& b, LONG minA, LONG minB) {
        const LONG d = minA - a, r = b - minB;
        if (d > 0 && r > 0) {
            const LONG s = std::min(d, r);
            a += s;
            b -= s;
            shifted = true;
        } else if (d < 0 && r < 0) {
            const LONG s = std::min(-d, -r);
            a -= s;
            b += s;
            shifted = true;
        }
    };
    axis(m_margins.left, m_margins.right, m_minMargins.left, m_minMargins.right);
    axis(m_margins.top, m_margins.bottom, m_minMargins.top, m_minMargins.bottom);
    return shifted ? TRUE : FALSE;
}

void CLayoutSheet::PaperFromRect(const RECT& rect, const RECT* extent, BOOL autoJustOn, BOOL adjust, UINT& parts)
{
    CRect ext = extent ? CRect(*extent) : CRect();
    ext.NormalizeRect();
    // The length before the change, taken along the medium. A given extent takes precedence over
    // m_height, because an auto-length sheet may show a length other than the stored one.
    const int previous = extent ? (m_orientation ? ext.Height() : ext.Width()) : m_height;
    const int w = std::abs(int(rect.right - rect.left)), h = std::abs(int(rect.bottom - rect.top));
    if (m_orientation == 0) {
        m_width = h;
        m_height = w;
    } else {
        m_width = w;
        m_height = h;
    }
    if (adjust)
        ApplyDefaultMargins(FALSE, TRUE);
    // A new length given explicitly ends auto length, unless the caller has just switched it on.
    if (m_autoLength && m_height != previous && !autoJustOn)
        m_autoLength = FALSE;
    parts |= 0x0E;
    if (m_split > 1)
        parts &= ~0x200u;
}

// Depending on the code, value is a number or a pointer to a RECT, VxSheetMedium or CLayoutSheet,
// so code and argument must match. The result is the parts mask for UpdateFromPrinter; 0 means an
// unknown code, a null pointer or margins that did not change. Nothing is sent to the printer from
// here.
UINT CLayoutSheet::ApplySetting(int code, INT_PTR value, BOOL adjust, const RECT* extent)
{
    UINT parts = 0x21E;
    bool themeReset = true;
    switch (code) {
    case VX_SHEET_HEIGHT:
        m_height = int(value);
        break;
    case VX_SHEET_WIDTH:
        m_width = int(value);
        if (adjust)
            ApplyDefaultMargins(FALSE, TRUE);
        break;
    case VX_SHEET_MARGINS_TB:
    case VX_SHEET_MARGINS_TB2:
    case VX_SHEET_MARGINS_LR: {
        RECT m = m_margins;
        const LONG v = value < 0 ? 0 : LONG(value);
        if (code == VX_SHEET_MARGINS_LR)
            m.left = m.right = v;
        else
            m.top = m.bottom = v;
        if (!SetMarginsClamped(m))
            return 0;
        parts = 8;
        themeReset = false;
        break;
    }
    case VX_SHEET_AUTOLENGTH:
        // Switching auto length off freezes the length the sheet has at that moment, read from the
        // extent along the medium. Without an extent the stored length stays.
        if (!value && extent) {
            CRect ext(*extent);
            ext.NormalizeRect();
            m_height = m_orientation ? ext.Height() : ext.Width();
            const _MEDIARECORD* m = Media();
            // Outside the tape group, a medium with a feed code must not become shorter than its
            // feed margin.
            if (m && m->feed.Code() && !IsInTapeGroup())
                m_height = std::max(m_height, DotsTo720(m->feed.Margin(), m->lResY));
        }
        m_autoLength = value ? TRUE : FALSE;
        break;
    case VX_SHEET_FORMAT:
    case VX_SHEET_TAPE_FORMAT: {
        if (code == VX_SHEET_FORMAT) {
            m_autoLength = FALSE;
            parts = 0x11C;
        } else {
            parts = 0x1D;
            // Must run before m_format is overwritten, since choosing the same tape again should
            // not switch auto length on.
            if ((GetMediaFlags() & MEDIA_CONTINUOUS) && DWORD(value) != m_format && IsInTapeGroup())
                m_autoLength = TRUE;
        }
        m_format = DWORD(value);
        if (adjust) {
            // Bit 0 of parts tells the tape format case (0x1D) from the other one (0x11C). On
            // continuous media whose format has none of the bits in 0x218, the top and bottom
            // margins are then left alone.
            const bool keepTopBottom = (parts & 1) && (GetMediaFlags() & MEDIA_CONTINUOUS) &&
                                       !(GetFormatFlags(WORD(m_format)) & 0x218);
            ApplyDefaultMargins(keepTopBottom ? FALSE : TRUE, TRUE);
        }
        break;
    }
    case VX_SHEET_ORIENTATION:
        // The stored size and margins need no swap, because they are relative to the medium and
        // the getters turn them.
        m_orientation = int(value);
        break;
    case VX_SHEET_RECT: {
        const RECT* r = reinterpret_cast<const RECT*>(value);
        if (!r)
            return 0;
        PaperFromRect(*r, extent, FALSE, adjust, parts);
        break;
    }
    case VX_SHEET_MEDIUM: {
        const auto* medium = reinterpret_cast<const VxSheetMedium*>(value);
        if (!medium)
            return 0;
        const int w = std::abs(int(medium->rect.right - medium->rect.left));
        const int h = std::abs(int(medium->rect.bottom - medium->rect.top));
        if (medium->orientationMode < 2) {
            m_orientation = medium->orientationMode == 1 ? 1 : 0;
        } else if (medium->orientationMode == 3) {
            // Mode 3 derives the orientation from the shape, but just if one side is at least one
            // and a half times the other. A size of 300 by 200 selects orientation 0, while 290 by
            // 200 leaves it as it was. Mode 2 does not touch it.
            if (h * 3 <= w * 2 || w * 3 <= h * 2)
                m_orientation = w < h ? 1 : 0;
        }
        if (m_split > 1)
            parts = 0x1E;
        if (medium->autoLength)
            m_autoLength = TRUE;
        m_format = 0;
        if (medium->findFormat) {
            // Relies on the orientation set above, which decides whether width and height are
            // swapped for the search. If nothing is found, the format stays 0 and bit 0 of parts
            // is not added.
            if (WORD f = FindNearestFormat(w, h)) {
                m_format = f;
                parts |= 1;
            }
        }
        ApplyDefaultMargins(TRUE, TRUE);
        themeReset = false;
        PaperFromRect(medium->rect, extent, medium->autoLength, adjust, parts);
        break;
    }
    case VX_SHEET_COPY: {
        const auto* other = reinterpret_cast<const CLayoutSheet*>(value);
        if (!other)
            return 0;
        CopyFrom(*other);
        parts = 0x41F;
        themeReset = false;
        break;
    }
    default:
        return 0;
    }
    // With themes switched off, changing the paper also drops the sheet's theme. Margin edits, a
    // new medium and a full copy clear themeReset and so keep it.
    if (!SheetProfile().showTheme && themeReset)
        m_theme = 0;
    return parts;
}

// The low bits of parts choose what is sent. Bit 0x10000000 suppresses the auto-length
// substitution, 0x20000000 sends the minimum margins instead of the set ones, and 0x80000000 sends
// without reading back. Otherwise the members end up with the values of the printer record, so
// they may differ from what was asked for. Returns 0 without a printer.
int CLayoutSheet::UpdateFromPrinter(DWORD parts)
{
    if (!m_printer)
        return 0;
    const _MEDIARECORD* m = Media();
    // A missing or unusable resolution falls back to 720, which makes the conversions one to one
    // and keeps the divisions below away from zero.
    const LONG resX = m && m->lResX > 0 ? m->lResX : 720;
    const LONG resY = m && m->lResY > 0 ? m->lResY : 720;
    const DWORD flags = GetMediaFlags();
    DWORD select = parts & 0x71F;
    int length = m_height;
    if (!(parts & 0x10000000) && m_autoLength && (flags & MEDIA_CONTINUOUS) && m) {
        length = DotsTo720(m->lMaxLength, resY);
        select |= 4;
    }
    // Decided after the substitution: an auto-length sheet always sends the medium's length,
    // so a fresh one never takes a current length the printer left at 0.
    const bool fetchOnly = select == 0;

    PageSettingsRecord rec;
    int result;
    if (fetchOnly) {
        ApplyDefaultMargins(TRUE, TRUE);
        result = m_printer->GetCurrentPageSettings(&rec, 2);
    } else {
        // Starting from the printer's present record keeps the fields that are not set below.
        m_printer->GetPageSettings(&rec);
        rec.wTapeId = WORD(m_format);
        rec.lWidth = std::max<LONG>(1, ToDots(m_width, resX));
        rec.lLength = std::max<LONG>(1, ToDots(length, resY));
        rec.dwSubKind = DWORD(std::max(1, m_split));
        const RECT& src = (parts & 0x20000000) ? m_minMargins : m_margins;
        // The struct serves as four plain numbers here: w and h carry the right and bottom
        // margins, not a width and a height.
        VX_XYWH in{int(src.left), int(src.top), int(src.right), int(src.bottom)}, out;
        ScaleRectByRatio(out, in, int(resX), int(resY), 720, 720);
        rec.rcMargin = RECT{out.x, out.y, out.w, out.h};
        rec.wOrientation = m_orientation ? 1 : 2;
        rec.dwModes = m_printOption20 ? (rec.dwModes | (1u << 20)) : (rec.dwModes & ~(1u << 20));
        result = m_printer->UpdateDevMode(select, &rec);
    }

    // The sheet keeps its own values in this mode. With 0x40000000 as well, the auto-length choice
    // for continuous media is remembered in the profile.
    if (parts & 0x80000000) {
        if ((flags & MEDIA_CONTINUOUS) && (parts & 0x40000000))
            SheetProfile().autoLength = m_autoLength;
        return result;
    }

    m_width = DotsTo720(rec.lWidth, resX);
    m_height = DotsTo720(rec.lLength, resY);
    if (m)
        m_mediaKind = m->wMediaKind;
    m_format = rec.wTapeId;
    m_split = std::max(1, int(rec.dwSubKind));
    m_printOption20 = (rec.dwModes >> 20) & 1;
    m_minLength = DotsTo720(rec.lMinLength, resY);
    m_minMargins = DotsRectTo720(rec.rcPrintable, resX, resY);
    // What rounding to the model unit added to the sizes is kept out of the printable range.
    const int lossW = DotsTo720(rec.lWidth, resX) - int((long long)rec.lWidth * 720 / resX);
    const int lossL = DotsTo720(rec.lLength, resY) - int((long long)rec.lLength * 720 / resY);
    if (resX >= 200 && resX <= 225) {
        // At resolutions from 200 to 225, equal printable insets are raised by one unit on both
        // sides before the loss is added to one of them.
        if (rec.rcPrintable.left == rec.rcPrintable.right)
            m_minMargins.left = m_minMargins.right = std::min(m_minMargins.left, m_minMargins.right) + 1;
        if (rec.rcPrintable.top == rec.rcPrintable.bottom)
            m_minMargins.top = m_minMargins.bottom = std::min(m_minMargins.top, m_minMargins.bottom) + 1;
        if (m_orientation == 0)
            m_minMargins.left += lossW;
        else
            m_minMargins.right += lossW;
        m_minMargins.bottom += lossL;
    } else {
        m_minMargins.right += lossW;
        m_minMargins.bottom += lossL;
    }
    RECT margins = m_margins;
    // For exactly 0x61E the margins of the sheet are kept instead of those in the record; in both
    // cases they are clamped below.
    if (parts != 0x61E) {
        RECT dots = rec.rcMargin;
        // Margins that differ by a single dot are made equal, so that 11 and 12 dots both become
        // 11 and a rounding step does not show as uneven margins.
        if (std::abs(dots.left - dots.right) < 2)
            dots.left = dots.right = (dots.left + dots.right) / 2;
        if (std::abs(dots.top - dots.bottom) < 2)
            dots.top = dots.bottom = (dots.top + dots.bottom) / 2;
        margins = DotsRectTo720(dots, resX, resY);
    }
    // Has to follow the new width, height, split and minimum margins, since the limits are
    // computed from those members.
    SetMarginsClamped(margins);
    m_printableInset = DotsRectTo720(rec.rcOffset, resX, resY);
    m_backgroundInset = DotsRectTo720(rec.rcExtra, resX, resY);
    m_options = rec.dwTapeFlags;
    // Auto length survives just on continuous media without option bits 0x18, and the profile is
    // updated in that case alone, so die-cut media do not erase the remembered choice.
    if (!(flags & MEDIA_CONTINUOUS) || (m_options & 0x18))
        m_autoLength = FALSE;
    else
        SheetProfile().autoLength = m_autoLength;
    m_orientation = rec.wOrientation == 1 ? 1 : 0;
    // Cleared first, so that the inset of the previous format does not stay behind when the new
    // one has none.
    m_holeInset = RECT{};
    if (m) {
        for (INT_PTR i = 0; i < m->tapes.GetSize(); ++i) {
            const _TAPELIST& t = m->tapes[i];
            if ((t.dwFlags & (0x400 | 0x800)) && t.wId == m_format) {
                const RECT e{t.rcExtra[0], t.rcExtra[1], t.rcExtra[2], t.rcExtra[3]};
                m_holeInset = DotsRectTo720(e, resX, resY);
                break;
            }
        }
    }
    return result;
}

// ---- sheet defaults --------------------------------------------------------------------

void CLayoutSheet::SaveSheetDefaults() const
{
    CString s;
    // LoadSheetDefaults reads these nine numbers by position, so their order is fixed and a new
    // field can go at the end alone.
    s.Format(u"%d,%d,%d,%d,%d,%d,%d,%d,%d", m_width, m_height, m_orientation, m_autoLength ? 1 : 0,
             int(m_margins.left), int(m_margins.top), int(m_margins.right), int(m_margins.bottom), m_split);
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"SheetSize", s);
}

void CLayoutSheet::LoadSheetDefaults()
{
    const std::u16string value = vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"SheetSize", u"");
    if (value.empty())
        return;
    std::vector<int> fields;
    std::size_t start = 0;
    // Reads up to nine fields. Text that is not a number becomes 0, while fields missing at the
    // end keep the sheet's current value: "1000,2000" changes just width and height.
    while (start <= value.size() && fields.size() < 9) {
        std::size_t comma = value.find(u',', start);
        const std::u16string part = value.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
        fields.push_back(_wtoi(part.c_str()));
        if (comma == std::u16string::npos)
            break;
        start = comma + 1;
    }
    auto at = [&](std::size_t i, int current) { return i < fields.size() ? fields[i] : current; };
    m_width = at(0, m_width);
    m_height = at(1, m_height);
    m_orientation = at(2, m_orientation) ? 1 : 0;
    m_autoLength = at(3, m_autoLength) ? TRUE : FALSE;
    SheetProfile().autoLength = m_autoLength;
    m_margins.left = at(4, m_margins.left);
    m_margins.top = at(5, m_margins.top);
    m_margins.right = at(6, m_margins.right);
    m_margins.bottom = at(7, m_margins.bottom);
    m_split = std::max(1, at(8, m_split));
    // Sends the loaded values to the printer and reads them back, which also clamps the margins.
    // Without a printer they stay as loaded.
    UpdateFromPrinter(0x21E);
}
