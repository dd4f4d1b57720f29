// The settings of one job: page settings record, print modes, device settings and the
// driver's private area.
#include "vx/printer/vxprinter.h"

#include "vx/base/registry.h"
#include "vx/printer/optionsdlg.h"
#include "vx/print/printdc.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/wnd.h"

#include <algorithm>
#include <cstring>

namespace {

// The private area is read and written byte by byte, low byte first, so its fields need no
// alignment: the DWORDs sit at offsets 18 and 22. The bytes 34 12 read as 0x1234.
WORD Get16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD Get32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }
void Put16(BYTE* p, unsigned v) { p[0] = BYTE(v); p[1] = BYTE(v >> 8); }
void Put32(BYTE* p, DWORD v) { for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i)); }

// These bits have the same position in the mode words and in the driver's option word at offset
// 22, so one mask serves both. Colour (8) and 0x10000 are missing here because they are kept
// elsewhere.
constexpr DWORD kOptionBits[] = {1, 2, 4, 0x40, 0x80, 0x100, 0x200, 0x400, 0x80000};
// Bits of one exclusive group. Reading and writing both walk this order and stop at the first bit
// that is set, so 0x6000 comes out as 0x2000.
constexpr DWORD kGroup[] = {0x1000, 0x2000, 0x4000, 0x8000};
constexpr DWORD kGroupMask = 0xF000;

std::u16string Dev(const CString& s) { return std::u16string(s.GetString()); }

// Bits count from 0: Bit(m_caps, 23) tests the same flag as m_caps & 0x800000.
bool Bit(DWORD w, int b) { return ((w >> b) & 1u) != 0; }

// The offset at a tape's far end along the feed. A continuous tape has no length of its own
// (its length fields are 0 or what it was measured at): the length a label asks for is no
// part of its offset, else the trailing offset would cover nearly the whole label.
LONG TrailingOffset(const _TAPELIST& t, LONG length)
{
    // A fixed label of length 600 with a print length of 560 and a top offset of 20 leaves 20 at
    // the far end.
    if (t.dwFlags & (TAPE_FIXED | TAPE_DIECUT)) return length - t.sPrintLength - t.sTopOffset;
    return std::max<LONG>(0, t.sLength - t.sPrintLength - t.sTopOffset);
}

} // namespace

// ---- print modes

DWORD CVXPrinter::GetAvailablePrintModes() const
{
    DWORD a = m_availableModes;
    // Where 0x4000000 exists it stands in for 0x400, so callers are not offered both.
    if (a & 0x4000000) a &= ~DWORD(0x400);
    return a;
}

DWORD CVXPrinter::GetPrintModeFlags() const
{
    DWORD m = m_chosenModes;
    // Callers see 0x400 under the inverted name 0x4000000: a stored 0x400 is reported as neither
    // bit, a cleared one as 0x4000000. SetPrintModeFlags undoes this, so the two must change
    // together.
    if ((m_availableModes & 0x4000000) && m_driverKind == 0) {
        m &= ~DWORD(0x4000400);
        if (!(m_chosenModes & 0x400)) m |= 0x4000000;
    }
    return m;
}

void CVXPrinter::SetPrintModeFlags(DWORD modes)
{
    if ((m_availableModes & 0x4000000) && m_driverKind == 0) {
        // Shifting right by 16 brings 0x4000000 down to 0x400, and the complement inverts it. A
        // caller passing 0x4000000 therefore clears 0x400, and one passing neither bit sets it, as
        // far as the mask below lets it through.
        modes = ((~(modes >> 16)) & 0x400) | (modes & ~DWORD(0x4000400));
    }
    m_chosenModes = m_availableModes & modes;
}

void CVXPrinter::ReadPrintModes()
{
    const DEVMODEW* dm = m_devmode.Get();
    if (!dm) return;
    // There are two sources for the modes: the option word of a family driver, or the marked word
    // of a mini driver. If neither applies, the modes chosen earlier stay and are just trimmed to
    // the available ones.
    if ((m_caps & 0x800000) && m_driverKind == 0 && IsPrivateAreaValid()) {
        const BYTE* p = m_devmode.Private();
        const DWORD opts = Get32(p + 22);
        m_chosenModes = 0;
        for (DWORD b : kOptionBits) {
            if ((m_availableModes & b) && (opts & b)) m_chosenModes |= b;
        }
        // Colour comes from the standard field, not from the option word.
        if (dm->dmColor == DMCOLOR_COLOR) m_chosenModes |= 8;
        // This mode is a byte of its own whose place depends on the driver's name, so the offset
        // is checked against the size of the private area before use.
        const size_t off = size_t(GetPrivateOptionByteOffset(m_driverName));
        if (off < m_devmode.PrivateSize() && p[off] == 1) m_chosenModes |= 0x10000;
        // A group bit found in the driver's word proves that the group exists. It is made
        // available here, before the mask at the end of the method, which would otherwise drop the
        // bit again.
        if (opts & kGroupMask) {
            m_media.dwMediaFlags |= 0x2000;
            m_availableModes |= kGroupMask;
            for (DWORD g : kGroup) {
                if (opts & g) { m_chosenModes |= g; break; }
            }
        }
    } else if ((m_caps & 0x800000) && m_driverKind != 0 && m_devmode.PrivateSize() >= 22) {
        // A mini driver keeps its word 12 bytes after its mark.
        const BYTE* p = m_devmode.Private();
        const size_t size = m_devmode.PrivateSize();
        static const char kMark[] = "QuillonVXM";
        // The word ends 16 bytes after the start of the mark, so size - 16 is the last place where
        // both fit; with 22 bytes the search starts at 6. It runs backwards, so the last mark
        // wins. The index is unsigned and the loop ends through the break at 0, not through its
        // condition.
        for (size_t i = size >= 16 ? size - 16 : 0; i + 1 > 0; --i) {
            if (std::memcmp(p + i, kMark, 10) == 0) {
                m_chosenModes = Get32(p + i + 12);
                break;
            }
            if (i == 0) break;
        }
    }
    m_chosenModes &= m_availableModes;
    m_chosenModesCopy = m_chosenModes;
}

// Puts the chosen modes into the settings held in memory. The driver learns of them when
// SetDevMode or a reset of the DC passes those settings on.
void CVXPrinter::WritePrintModes()
{
    DEVMODEW* dm = m_devmode.Get();
    if (!dm) return;
    if (m_availableModes & 8) {
        dm->dmFields |= DM_COLOR;
        dm->dmColor = (m_chosenModes & 8) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    }
    // With a single resolution there is nothing to choose, and the driver's own value is left
    // alone.
    if ((m_fields & DM_YRESOLUTION) && m_resolutions.size() > 1) {
        dm->dmFields |= DM_YRESOLUTION;
        dm->dmPrintQuality = short(m_resX);
        dm->dmYResolution = short(m_resY);
        m_media.lResX = m_resX;
        m_media.lResY = m_resY;
    }
    if (m_driverKind == 0 && (m_caps & 0x10800000) && IsPrivateAreaValid()) {
        BYTE* p = m_devmode.Private();
        // This flag goes with a change of the option word, as in ResetPrinterDC. The other bits of
        // the word stay.
        Put16(p + 2, Get16(p + 2) | 8);
        DWORD opts = Get32(p + 22);
        const _TAPELIST tape = FindTapeById(m_page.wTapeId);
        for (DWORD b : kOptionBits) {
            // A bit the printer does not offer keeps whatever value the driver gave it.
            if (!(m_availableModes & b)) continue;
            bool on = (m_chosenModes & b) != 0;
            // Mode 0x100 follows the tape and not the caller's choice: it is on unless the current
            // tape is flagged TAPE_FIXED.
            if (b == 0x100) on = !(tape.dwFlags & TAPE_FIXED);
            opts = on ? (opts | b) : (opts & ~b);
        }
        if (m_availableModes & 0x10000) {
            const size_t off = size_t(GetPrivateOptionByteOffset(m_driverName));
            if (off < m_devmode.PrivateSize()) p[off] = (m_chosenModes & 0x10000) ? 1 : 0;
        }
        if (m_availableModes & kGroupMask) {
            // The whole group is cleared first, so at most one of its bits is set afterwards.
            // Option bits outside these lists, such as the cut bits 0x60000, pass through
            // unchanged.
            opts &= ~kGroupMask;
            for (DWORD g : kGroup) {
                if (m_chosenModes & g) { opts |= g; break; }
            }
        }
        Put32(p + 22, opts);
    }
}

// ---- device settings

BOOL CVXPrinter::SetDevMode(const DEVMODEW* devmode)
{
    if (!devmode || m_devmode.Empty()) return FALSE;
    // The input starts as a copy of the current settings, because the assignment below copies just
    // the public structure. A caller's own private bytes are not taken over; whoever changes them
    // must change them in m_devmode first, as ShowProperties does.
    vx::print::DevModeBuffer in = m_devmode;
    if (devmode != m_devmode.Get()) *in.Get() = *devmode;
    if (m_driverKind != 0 && m_miniVersion == 0) ApplyModelDevModeFixes(m_driverName, in.Get());
    vx::print::DevModeBuffer out;
    if (vx::print::DocumentProperties(Dev(m_deviceName), &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK_DOCPROP || out.Empty()) {
        return FALSE;
    }
    // The settings are replaced only after the driver has accepted them, so a failure leaves the
    // old ones standing. A pointer taken from m_devmode before this call must be fetched again.
    // The ANSI copy is rebuilt at the same time to keep both forms alike.
    m_devmode = std::move(out);
    m_ansiDevmode = vx::print::ToAnsiDevMode(*m_devmode.Get(), m_devmode.Private(), m_devmode.PrivateSize());
    return TRUE;
}

BOOL CVXPrinter::RefreshDevMode()
{
    if (!IsOpen()) return FALSE;
    vx::print::DevModeBuffer cur = m_devmode, out;
    if (vx::print::DocumentProperties(Dev(m_deviceName), &out, &cur, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK_DOCPROP) return FALSE;
    m_devmode = std::move(out);
    // A mini driver that answers without a paper code gets one picked from its paper list by
    // SaveDevModePerUser.
    if (m_driverKind != 0 && !(m_devmode.Get()->dmFields & DM_PAPERSIZE)) SaveDevModePerUser();
    return TRUE;
}

int CVXPrinter::ShowProperties(void* window)
{
    if (!IsOpen() || m_devmode.Empty()) return 0;
    // The modes are written first so that the dialog opens with the current choice. It edits a
    // copy, so a cancelled dialog changes nothing beyond this step.
    WritePrintModes();
    vx::print::DevModeBuffer edited = m_devmode;
    const int answer = vx::printer::EditPrinterOptions(CWnd::FromHandle(static_cast<HWND>(window)), Dev(m_deviceName), edited);
    if (answer != IDOK) return answer < 0 ? 0 : answer;
    const DEVMODEW& chosen = *edited.Get();
    // A family driver keeps its tape in its private area: the chosen paper's tape goes there.
    if (m_driverKind == 0 && IsPrivateAreaValid() && (chosen.dmFields & DM_PAPERSIZE) &&
        (Get16(edited.Private() + 4) & 1)) {
        const _TAPELIST tape = FindTapeById(FromWindowsPaperCode(WORD(chosen.dmPaperSize)));
        if (tape.wId && !(tape.dwFlags & TAPE_NOT_OFFERED)) {
            // Bit 1 at offset 4 says that a tape id stands at offset 6, and bit 0x20 that a sub
            // kind stands at offset 12. A tape with an alternative id is stored under that one,
            // and a sub kind of 0 is stored as 1.
            Put16(edited.Private() + 6, tape.wAltId ? tape.wAltId : tape.wId);
            if (Get16(edited.Private() + 4) & 0x20) Put16(edited.Private() + 12, tape.bSubKind ? tape.bSubKind : 1);
        }
    }
    // SetDevMode takes the private area from m_devmode, so the edited settings have to be moved in
    // before the call. The copy brings the old ones back if the driver refuses.
    const vx::print::DevModeBuffer before = m_devmode;
    m_devmode = std::move(edited);
    if (!SetDevMode(m_devmode.Get())) {
        m_devmode = before;
        return 0;
    }
    const DEVMODEW* now = m_devmode.Get();
    // A new resolution is taken over before the modes and the page are read: SelectResolution may
    // put the old modes back, and ReadPageSettings converts to dots at the current resolution.
    // Without a Y value, the print quality counts for both axes.
    if ((now->dmFields & DM_PRINTQUALITY) && (now->dmPrintQuality != m_resX || now->dmYResolution != m_resY))
        SelectResolution(now->dmPrintQuality, (now->dmFields & DM_YRESOLUTION) ? now->dmYResolution : now->dmPrintQuality);
    ReadPrintModes();
    ReadPageSettings();
    return answer;
}

BOOL CVXPrinter::SaveDevModePerUser()
{
    DEVMODEW* dm = m_devmode.Get();
    if (!dm) return FALSE;
    const std::u16string dev = Dev(m_deviceName);
    const LONG n = vx::print::DeviceCapabilities(dev, DC_PAPERS, nullptr, dm);
    // A failed query gives -1 and an empty list 0; both skip this part, as does an implausibly
    // long list. The arrays below are sized by this count.
    if (n > 0 && n <= 1000) {
        std::vector<WORD> codes(static_cast<size_t>(n));
        std::vector<POINT> sizes(static_cast<size_t>(n));
        std::vector<WCHAR> names(size_t(n) * 64);
        vx::print::DeviceCapabilities(dev, DC_PAPERS, codes.data(), dm);
        vx::print::DeviceCapabilities(dev, DC_PAPERSIZE, sizes.data(), dm);
        vx::print::DeviceCapabilities(dev, DC_PAPERNAMES, names.data(), dm);
        // If no paper has exactly the current width and length, the first in the list is taken.
        size_t pick = 0;
        for (size_t i = 0; i < size_t(n); ++i) {
            if (sizes[i].x == dm->dmPaperWidth && sizes[i].y == dm->dmPaperLength) { pick = i; break; }
        }
        dm->dmPaperSize = short(codes[pick]);
        // The paper is now named by its code, so the flags for an explicit width and length are
        // dropped; otherwise both descriptions would be in force.
        dm->dmFields = (dm->dmFields | DM_PAPERSIZE | DM_FORMNAME | DM_ORIENTATION) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
        std::fill(dm->dmFormName, dm->dmFormName + CCHFORMNAME, u'\0');
        // Names come in slots of 64 characters and may fill them without a closing zero. Copying
        // one character less than the field holds, after clearing it, keeps the form name
        // terminated.
        std::copy_n(names.data() + pick * 64, CCHFORMNAME - 1, dm->dmFormName);
        dm->dmOrientation = DMORIENT_LANDSCAPE;
    }
    vx::print::SetPrinterDefaults(dev, m_devmode);
    // The user's saved settings of the printer follow to the newer key.
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, KEY_READ, &from) != 0) return FALSE;
    DWORD type = 0, size = 0;
    BOOL done = FALSE;
    // The first query gets just the size, the second the data. The value keeps its type when
    // copied, and the result of the method reports whether this copy was written, not whether the
    // defaults were set.
    if (RegQueryValueExW(from, m_deviceName, nullptr, &type, nullptr, &size) == 0 && size <= 65536) {
        std::vector<BYTE> data(size);
        if (RegQueryValueExW(from, m_deviceName, nullptr, &type, data.data(), &size) == 0 &&
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, nullptr, 0, KEY_WRITE, nullptr, &to, nullptr) == 0) {
            done = RegSetValueExW(to, m_deviceName, 0, type, data.data(), size) == 0;
            RegCloseKey(to);
        }
    }
    RegCloseKey(from);
    return done;
}

BOOL CVXPrinter::SetCopies(int count)
{
    DEVMODEW* dm = m_devmode.Get();
    // Valid counts run from 1 to wMaxCopies. More than one copy also needs MEDIA_COPIES. The value
    // is changed in memory and is not sent through the driver here.
    if (!dm || count < 1 || DWORD(count) > m_media.wMaxCopies) return FALSE;
    if (count > 1 && !(m_media.dwMediaFlags & MEDIA_COPIES)) return FALSE;
    dm->dmCopies = short(count);
    dm->dmFields |= DM_COPIES;
    return TRUE;
}

// ---- page settings

void CVXPrinter::GetPageSettings(PageSettingsRecord* record) const
{
    if (record) *record = m_page;
}

BOOL CVXPrinter::GetCurrentPageSettings(PageSettingsRecord* record, int mode) const
{
    if (!record) return FALSE;
    GetPageSettingsWithMargins(record, mode);
    // The record is filled even when the answer is FALSE, which means that the current tape is in
    // neither lookup.
    return FindTapeById(m_page.wTapeId).wId != 0 || GetTapeOfId(m_page.wTapeId).wId == m_page.wTapeId;
}

BOOL CVXPrinter::GetPageSettingsWithMargins(PageSettingsRecord* record, int marginMode) const
{
    if (!record) return FALSE;
    *record = m_page;
    const _TAPELIST t = FindTapeById(m_page.wTapeId);
    const bool ownMargins = (m_media.dwMediaFlags & MEDIA_OWN_MARGINS) != 0;
    auto fromTape = [&](RECT& r) {
        // The far sides are what remains of the page: a width of 720 with a print width of 705 and
        // a left offset of 10 leaves 5 on the right. Media with their own margins use that 5; the
        // others keep the larger value, here 10.
        r.left = r.right = t.sLeftOffset;
        r.top = r.bottom = t.sTopOffset;
        const LONG rr = record->lWidth - t.sPrintWidth - t.sLeftOffset;
        const LONG bb = TrailingOffset(t, record->lLength);
        if (ownMargins) { r.right = rr; r.bottom = bb; }
        else { r.right = std::max<LONG>(r.right, rr); r.bottom = std::max<LONG>(r.bottom, bb); }
    };
    if (t.dwFlags & TAPE_DIECUT) {
        // On a die-cut label the tape alone decides, whatever the margin mode, and all three
        // rectangles agree.
        fromTape(record->rcMargin);
        record->rcPrintable = record->rcMargin;
        record->rcOffset = record->rcMargin;
    } else if (marginMode != 0 && (marginMode == 1 || !(m_media.dwMediaFlags & MEDIA_CONTINUOUS)) && m_mediaKind != MEDIA_KIND_SHEET) {
        // Mode 0 keeps the margins of the job, 1 takes those of the tape, and other values do so
        // only on media that are not continuous. Sheet media keep the job's margins in each mode.
        fromTape(record->rcMargin);
    }
    record->dwTapeFlags = t.dwFlags;
    return TRUE;
}

BOOL CVXPrinter::CheckPageSettings(DWORD mask, PageSettingsRecord* r) const
{
    if (!r) return FALSE;
    if (mask & PS_LENGTH) {
        LONG minL = m_media.lMinLength, maxL = m_media.lMaxLength;
        // A limit that is negative when seen as a LONG counts as no limit, as does a maximum of 0.
        // The minimum is applied last and so wins over a smaller maximum.
        if (DWORD(maxL) > 0x7FFFFFFF) maxL = 0;
        if (DWORD(minL) > 0x7FFFFFFF) minL = 0;
        if (maxL > 0) r->lLength = std::min(r->lLength, maxL);
        r->lLength = std::max(r->lLength, minL);
    }
    if (mask & PS_TAPE) {
        // The record is corrected in place, so it may be changed even when the check fails; an
        // unknown tape leaves an id of 0.
        if (!FindTapeById(r->wTapeId).wId) {
            r->wTapeId = 0;
            return FALSE;
        }
    }
    if ((mask & PS_FORM) && !FindForm(r->wTapeId).wId) return FALSE;
    if ((mask & PS_ORIENTATION) && r->wOrientation != 1 && r->wOrientation != 2) return FALSE;
    if ((mask & PS_MARGINS) && !(mask & PS_LENGTH)) {
        // At least 4 dots must stay between the side margins. With a width of 100 and margins of
        // 60 and 60 the rest is -24, so each margin gives up 12 and becomes 48.
        const LONG rest = r->lWidth - r->rcMargin.left - r->rcMargin.right - 4;
        if (rest < 0) {
            r->rcMargin.left += rest / 2;
            r->rcMargin.right += rest / 2;
        }
    }
    if (mask & PS_LENGTH) {
        // The length must hold both margins and 4 dots more: margins of 30 and 30 raise it to at
        // least 64. This comes after the media limits and can go beyond the maximum.
        const RECT& m = (mask & PS_MARGINS) ? r->rcMargin : m_page.rcMargin;
        r->lLength = std::max<LONG>(r->lLength, m.top + m.bottom + 4);
    }
    return TRUE;
}

BOOL CVXPrinter::UpdateDevMode(DWORD mask, PageSettingsRecord* record)
{
    DEVMODEW* dm = m_devmode.Get();
    if (!record || !dm) return FALSE;
    // Changes the media do not allow are dropped silently.
    mask &= m_media.wOptions;
    if (m_media.dwMediaFlags & MEDIA_CONTINUOUS) {
        // The check works on a copy because it alters what it is given. On a refusal the caller
        // gets the settings in force.
        PageSettingsRecord checked = *record;
        if (!CheckPageSettings(mask, &checked)) {
            *record = m_page;
            return FALSE;
        }
        *record = checked;
    } else if (mask & PS_TAPE) {
        // On other media the tape determines the size, so a size sent along with it is ignored.
        mask &= ~(PS_SIZE | PS_LENGTH);
    }
    if (mask & (PS_TAPE | PS_SIZE | PS_LENGTH)) m_lengthAtReset = 0;
    if (mask & PS_ORIENTATION) {
        dm->dmOrientation = short(record->wOrientation == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        dm->dmFields |= DM_ORIENTATION;
    }
    if (mask & PS_MARGINS) m_page.rcMargin = record->rcMargin;

    WORD tapeId = (mask & PS_TAPE) ? record->wTapeId : m_page.wTapeId;
    _TAPELIST tape = FindTapeById(tapeId);
    const bool fixed = (tape.dwFlags & (TAPE_FIXED | TAPE_DIECUT)) != 0;
    // Besides an explicit size, a fixed label whose length changes by more than 4 dots leads to a
    // search for a matching tape, if no tape was named. A match of the same width as the current
    // known tape is not taken.
    if ((mask & PS_SIZE) ||
        (fixed && (mask & PS_LENGTH) && !(mask & PS_TAPE) && std::abs(record->lLength - m_page.lLength) > 4)) {
        _TAPELIST near;
        if (FindTapeBySize(record->lWidth, record->lLength, 2, 2, &near) && !(tape.wId && tape.sWidth == near.sWidth)) {
            tape = near;
            tapeId = near.wId;
        }
    }
    const bool mini = m_driverKind != 0 && m_driverKind != 3;
    LONG length = (mask & PS_LENGTH) ? record->lLength : (fixed ? tape.sLength : m_page.lLength);
    if (fixed && !(mask & PS_LENGTH)) length = tape.sLength;
    if (mini) {
        dm->dmPaperSize = short(ToWindowsPaperCode(tapeId));
        // A mini driver is told either a paper code or a width and length, and dmFields shows
        // which one counts.
        if (!(mask & PS_TAPE)) {
            dm->dmPaperWidth = short(DotsToMmX(record->lWidth));
            dm->dmPaperLength = short(DotsToMmY(length));
            dm->dmFields = (dm->dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~DM_PAPERSIZE;
        } else {
            dm->dmFields = (dm->dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
        }
    } else if (mask & (PS_TAPE | PS_SIZE | PS_LENGTH)) {
        // The driver reads the tape from its private area; the standard fields carry the
        // same sizes for the spooler, which sizes the pages by them.
        if (tape.wId) {
            dm->dmPaperSize = short(ToWindowsPaperCode(tapeId));
            dm->dmFields |= DM_PAPERSIZE;
        }
        const LONG width = tape.wId ? tape.sWidth : record->lWidth;
        if (width > 0) {
            dm->dmPaperWidth = short(DotsToMmX(width));
            dm->dmFields |= DM_PAPERWIDTH;
        }
        if (length > 0) {
            dm->dmPaperLength = short(DotsToMmY(length));
            dm->dmFields |= DM_PAPERLENGTH;
        } else {
            dm->dmFields &= ~DM_PAPERLENGTH;
        }
        if (IsPrivateAreaValid()) {
            BYTE* p = m_devmode.Private();
            Put16(p + 6, tape.wAltId ? tape.wAltId : tapeId);
            Put16(p + 12, tape.bSubKind ? tape.bSubKind : 1);
            Put32(p + 18, DWORD(std::max<LONG>(length, 0)));
            // These are the flags ReadPageSettings tests: 1 for the tape id at offset 6, 0x20 for
            // the sub kind at 12, and 2 for the length at 18. The length flag is added just for a
            // tape without a fixed length.
            WORD presence = Get16(p + 4) | 0x21;
            if (length > 0 && !fixed) presence |= 2;
            // Margins that match a known feed are stored as its code. Otherwise the smaller of the
            // top and bottom margins is stored in dots, with 0x10 to mark it: 40 and 60 give 40.
            const _FEED feed = FindFeedByMargin(m_page.rcMargin.top, m_page.rcMargin.bottom);
            if (!feed.IsEmpty()) {
                Put16(p + 10, feed.Code());
                Put16(p + 2, 0x33);
            } else {
                Put16(p + 10, WORD(std::min(m_page.rcMargin.top, m_page.rcMargin.bottom)));
                presence |= 0x10;
                Put16(p + 2, 99);
            }
            Put16(p + 4, presence);
        }
    }
    if ((mask & PS_OPTION20) && IsPrivateAreaValid()) {
        BYTE* p = m_devmode.Private();
        DWORD opts = Get32(p + 22);
        opts = (record->dwModes & MEDIA_OPTION20) ? (opts | MEDIA_OPTION20) : (opts & ~MEDIA_OPTION20);
        Put32(p + 22, opts);
    }
    // This has to follow the block above, which overwrites the word at offset 2; WritePrintModes
    // then adds its flag 8 to the new value.
    if (!mini) WritePrintModes();
    if (!SetDevMode(dm)) {
        *record = m_page;
        return FALSE;
    }
    // The page is read back from what the driver returned, so the caller receives the accepted
    // settings, which may differ from the requested ones.
    ReadPageSettings();
    *record = m_page;
    return TRUE;
}

void CVXPrinter::ReadPageSettings()
{
    DEVMODEW* dm = m_devmode.Get();
    if (!dm) return;
    PageSettingsRecord& r = m_page;
    r.wReserved = 0;
    // Sizes start anew, but the margins are carried over from the last reading. The steps below
    // mostly raise them to what the tape and feed require.
    r.lWidth = r.lLength = r.lMinLength = 0;
    // Without an orientation field the page counts as landscape, which is 2 here.
    r.wOrientation = (dm->dmFields & DM_ORIENTATION) ? WORD(dm->dmOrientation == DMORIENT_LANDSCAPE ? 2 : 1) : 2;
    _TAPELIST tape;
    if (dm->dmFields & DM_PAPERSIZE) {
        r.wTapeId = FromWindowsPaperCode(WORD(dm->dmPaperSize));
        tape = FindTapeById(r.wTapeId);
        if (tape.dwFlags & TAPE_NOT_OFFERED) {
            // A tape that is not on offer is replaced by the first that is, and the driver is told
            // at once. SetDevMode replaces the buffer, hence the new pointer after it.
            tape = GetFirstOfferedTape();
            r.wTapeId = tape.wId;
            dm->dmPaperSize = short(tape.wPaperCode ? tape.wPaperCode : tape.wId);
            dm->dmFields = (dm->dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
            SetDevMode(dm);
            dm = m_devmode.Get();
        }
        r.dwTapeFlags = tape.dwFlags;
    }
    // These two bits choose where the size comes from: neither means the tape with the standard
    // fields over it, 19 alone the standard fields, and 23 a form, the tape or the private area.
    const bool b19 = Bit(m_caps, 19), b23 = Bit(m_caps, 23);
    const bool valid = IsPrivateAreaValid();
    const BYTE* p = valid ? m_devmode.Private() : nullptr;
    if (!b19 && !b23) {
        r.lWidth = tape.sWidth;
        r.lLength = tape.sLength;
        if ((dm->dmFields & DM_PAPERWIDTH) && dm->dmPaperWidth > 0) r.lWidth = MmToDotsX(dm->dmPaperWidth);
        if ((dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperLength > 0) r.lLength = MmToDotsY(dm->dmPaperLength);
    } else if (b19 && !b23) {
        r.lWidth = MmToDotsX(dm->dmPaperWidth);
        r.lLength = MmToDotsY(dm->dmPaperLength);
        // In this case the width and length are exchanged for landscape, after each was converted
        // at the resolution of its own axis.
        if (r.wOrientation == 2) std::swap(r.lWidth, r.lLength);
    } else {
        const _FORM form = FindForm(r.wTapeId);
        if (form.wId) {
            tape = FindTapeById(form.wTapeId);
            r.lWidth = form.wWidth;
            r.lLength = form.lLength;
        } else if (!valid) {
            if (!(tape.dwFlags & TAPE_NOT_OFFERED)) {
                r.lWidth = tape.sWidth;
                r.lLength = tape.sLength;
            }
            const bool continuous = !(tape.dwFlags & (TAPE_FIXED | TAPE_DIECUT));
            if ((m_driverKind == 0 || continuous) && (dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperLength > 0) {
                r.lLength = MmToDotsY(dm->dmPaperLength);
            }
        } else {
            const WORD presence = Get16(p + 4);
            const int sub = (presence & 0x20) ? Get16(p + 12) : 1;
            if (presence & 1) {
                // The tape in the private area takes precedence over the one found by paper code,
                // and its id replaces the earlier one.
                tape = ResolveTape(Get16(p + 6), sub);
                r.wTapeId = tape.wId;
            }
            r.lWidth = tape.sWidth;
            r.lLength = tape.sLength;
            const bool continuous = !(tape.dwFlags & (TAPE_FIXED | TAPE_DIECUT));
            if (continuous && (presence & 2)) r.lLength = std::max<LONG>(LONG(Get32(p + 18)), m_media.lMinLength);
            // -1 means that no feed is known and leaves the margins as they are. With bits 28 and
            // 20 the word at offset 10 is the margin itself; otherwise it is a feed code to look
            // up.
            LONG feedMargin = -1;
            if (Bit(m_caps, 28) && Bit(m_caps, 20)) feedMargin = SHORT(Get16(p + 10));
            else if (const _FEED f = FindFeedByCode(Get16(p + 10)); !f.IsEmpty()) feedMargin = f.Margin();
            if (feedMargin >= 0) {
                r.rcMargin.top = std::max<LONG>(r.rcMargin.top, feedMargin);
                r.rcMargin.bottom = std::max<LONG>(r.rcMargin.bottom, feedMargin);
            }
            // Here the feed margin is dropped again; the offsets of the label, applied further
            // down, then set the lower bound.
            if ((tape.dwFlags & TAPE_DIECUT) && r.rcMargin.left == 0 && r.rcMargin.right == 0) r.rcMargin.top = r.rcMargin.bottom = 0;
        }
        r.dwTapeFlags = tape.dwFlags;
    }
    // Mode word.
    r.dwModes = 0;
    if ((m_caps2 & 1) && (dm->dmFields & DM_PAPERWIDTH) && (m_media.dwMediaFlags & MEDIA_OPTION20) && valid) {
        r.dwModes |= Get32(p + 22) & MEDIA_OPTION20;
    }
    r.dwSubKind = tape.bSubKind ? tape.bSubKind : 1;
    // Offset rectangle.
    RECT off{};
    if (tape.dwFlags & TAPE_DIECUT) {
        off.left = off.right = tape.sLeftOffset;
        off.top = off.bottom = tape.sTopOffset;
        const LONG rr = r.lWidth - tape.sPrintWidth - tape.sLeftOffset;
        const LONG bb = TrailingOffset(tape, r.lLength);
        if (m_media.dwMediaFlags & MEDIA_OWN_MARGINS) { off.right = rr; off.bottom = bb; }
        else { off.right = std::max<LONG>(off.right, rr); off.bottom = std::max<LONG>(off.bottom, bb); }
        r.rcMargin.left = std::max(r.rcMargin.left, off.left);
        r.rcMargin.top = std::max(r.rcMargin.top, off.top);
        r.rcMargin.right = std::max(r.rcMargin.right, off.right);
        r.rcMargin.bottom = std::max(r.rcMargin.bottom, off.bottom);
    } else if (m_feeds.IsEmpty()) {
        off.left = tape.sLeftOffset;
        off.top = tape.sTopOffset;
        off.right = r.lWidth - tape.sPrintWidth - tape.sLeftOffset;
        off.bottom = TrailingOffset(tape, r.lLength);
    } else {
        off.left = tape.sLeftOffset;
        off.right = r.lWidth - tape.sPrintWidth - tape.sLeftOffset;
        // With feeds, the top and bottom offsets come from a feed and not from the tape. Tapes
        // with flag 0x20 use the second feed if there is one.
        const _FEED& f = ((tape.dwFlags & 0x20) && m_feeds.GetSize() >= 2) ? m_feeds[1] : m_feeds[0];
        off.top = off.bottom = f.Margin();
    }
    r.rcOffset = off;
    if (tape.dwFlags & 0x80) {
        r.rcPrintable = off;
        r.rcExtra = RECT{};
    } else {
        r.rcPrintable = RECT{off.left + m_v275[0], off.top + m_v275[1], off.right + m_v275[0], off.bottom + m_v275[1]};
        r.rcExtra = RECT{m_v274[0], m_v274[1], m_v274[0], m_v274[1]};
    }
    if (r.dwSubKind > 1) {
        r.rcPrintable.left = std::max<LONG>(r.rcPrintable.left, tape.sLeftOffset);
        r.rcPrintable.right = std::max<LONG>(r.rcPrintable.right, r.lWidth - tape.sPrintWidth - tape.sLeftOffset);
    }
    // No margin may end up smaller than the unprintable edge, so this runs after rcPrintable has
    // its final values.
    r.rcMargin.left = std::max(r.rcMargin.left, r.rcPrintable.left);
    r.rcMargin.top = std::max(r.rcMargin.top, r.rcPrintable.top);
    r.rcMargin.right = std::max(r.rcMargin.right, r.rcPrintable.right);
    r.rcMargin.bottom = std::max(r.rcMargin.bottom, r.rcPrintable.bottom);
    if (tape.dwFlags & 0x20) r.lMinLength = GetLengthForTape(tape.wId);
    else if (tape.dwFlags & (TAPE_FIXED | TAPE_DIECUT)) r.lMinLength = tape.sLength;
    else r.lMinLength = m_media.lMinLength;
}

POINT CVXPrinter::GetPrintOrigin() const
{
    const PageSettingsRecord& r = m_page;
    const _TAPELIST tape = FindTapeById(r.wTapeId);
    POINT pt{};
    if (tape.dwFlags & TAPE_DIECUT) {
        // In landscape x is measured from the other edge: a width of 720 with a print width of 680
        // and a left offset of 10 gives 30 instead of 10.
        pt.x = r.wOrientation == 1 ? tape.sLeftOffset : r.lWidth - tape.sPrintWidth - tape.sLeftOffset;
        pt.y = tape.sTopOffset;
        return pt;
    }
    const _FEED feed = FindFeedByMargin(r.rcMargin.top, r.rcMargin.bottom);
    pt.x = r.wOrientation == 1 ? r.rcOffset.left : r.rcOffset.right;
    if (feed.IsEmpty()) pt.y = r.rcOffset.top;
    else if (Bit(m_caps, 28) && Bit(m_caps, 20) && IsPrivateAreaValid()) pt.y = SHORT(Get16(m_devmode.Private() + 10));
    else pt.y = feed.Margin();
    return pt;
}

LONG CVXPrinter::GetLengthForTape(WORD paperId) const
{
    if (m_devmode.Empty()) return 0;
    // The driver is asked for a length of 1, so one that enforces a minimum answers with that
    // minimum. The question uses copies and leaves the job's settings alone, which lets
    // ReadPageSettings call this method. Without a length in the answer, the current paper width
    // is used.
    vx::print::DevModeBuffer in = m_devmode, out;
    in.Get()->dmPaperSize = short(ToWindowsPaperCode(paperId));
    in.Get()->dmPaperLength = 1;
    in.Get()->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH;
    if (vx::print::DocumentProperties(Dev(m_deviceName), &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK_DOCPROP && !out.Empty() &&
        (out.Get()->dmFields & DM_PAPERLENGTH)) {
        return MmToDotsX(out.Get()->dmPaperLength);
    }
    return MmToDotsX(m_devmode.Get()->dmPaperWidth);
}

int CVXPrinter::ResetPrinterDC(CDC* dc, LONG length, int cutMode, int orientation)
{
    auto* pdc = dynamic_cast<CPrinterDC*>(dc);
    if (!pdc || m_devmode.Empty()) return 0;
    PageSettingsRecord copy = m_page;
    m_lengthAtReset = m_page.lLength;
    copy.lLength = length;
    if (orientation) copy.wOrientation = WORD(orientation);
    const _TAPELIST tape = FindTapeById(m_page.wTapeId);
    auto writeCut = [&] {
        if (!(tape.dwFlags & 0x20) || !IsPrivateAreaValid() || !Bit(m_caps, 23)) return;
        // Indexed by cut mode 1 to 3. The values lie within the mask 0x60000, so the old choice is
        // cleared before the new one is set; other modes change nothing.
        static const DWORD kCut[] = {0, 0x20000, 0x60000, 0x40000};
        if (cutMode < 1 || cutMode > 3) return;
        BYTE* p = m_devmode.Private();
        Put32(p + 22, (Get32(p + 22) & ~DWORD(0x60000)) | kCut[cutMode]);
        Put16(p + 2, Get16(p + 2) | 8);
    };
    writeCut();
    int result = 0;
    // If neither length nor orientation changes, the DC is reset only for cut modes 2 and 3. A
    // result of 0 can therefore also mean that no reset was needed.
    if (length == m_page.lLength && (!orientation || orientation == m_page.wOrientation)) {
        if (cutMode == 2 || cutMode == 3) result = pdc->ResetDC(m_devmode.Get());
        else return 0;
    } else {
        UpdateDevMode(orientation ? 0x1C : 0x0C, &copy);
        // UpdateDevMode rewrites the word at offset 2 and sends the settings through the driver,
        // so the cut choice is written again before the DC sees it.
        writeCut();
        result = pdc->ResetDC(m_devmode.Get());
    }
    if (result) m_dcWasReset = 1;
    return result;
}

BOOL CVXPrinter::SelectResolution(int x, int y)
{
    if (x == m_resX && y == m_resY) return TRUE;
    const auto it = std::find_if(m_resolutions.begin(), m_resolutions.end(), [&](const auto& r) { return r.x == x && r.y == y; });
    // The resolution must be one the printer lists, and the current one must be positive because
    // it is the divisor below.
    if (it == m_resolutions.end() || m_resX <= 0 || m_resY <= 0) return FALSE;
    // The old values are kept as the base of the scaling. Going from 300 to 600 turns 90 dots into
    // 180; the product is formed in 64 bits so that it cannot overflow.
    const LONG ox = m_resX, oy = m_resY;
    auto sx = [&](LONG v) { return LONG((long long)v * x / ox); };
    auto sy = [&](LONG v) { return LONG((long long)v * y / oy); };
    m_media.lMinWidth = sx(m_media.lMinWidth); m_media.lMaxWidth = sx(m_media.lMaxWidth);
    m_media.lMinLength = sy(m_media.lMinLength); m_media.lMaxLength = sy(m_media.lMaxLength);
    m_media.lMarginLeft = sx(m_media.lMarginLeft); m_media.lMarginRight = sx(m_media.lMarginRight);
    m_media.lMarginTop = sy(m_media.lMarginTop); m_media.lMarginBottom = sy(m_media.lMarginBottom);
    const SHORT fm = SHORT(sy(m_media.feed.Margin()));
    // The margin is stored low byte first: 300 is 0x012C and becomes 2C, 01.
    m_media.feed.data[1] = BYTE(fm);
    m_media.feed.data[2] = BYTE(WORD(fm) >> 8);
    for (RECT* r : {&m_page.rcPrintable, &m_page.rcOffset}) {
        r->left = sx(r->left); r->right = sx(r->right); r->top = sy(r->top); r->bottom = sy(r->bottom);
    }
    DEVMODEW* dm = m_devmode.Get();
    if (dm) {
        dm->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        dm->dmPrintQuality = short(x);
        dm->dmYResolution = short(y);
        SetDevMode(dm);
    }
    m_resX = x;
    m_resY = y;
    // The tables are in dots: read them again at the new resolution.
    if (m_tableFlags & 1) {
        // Loading the tables again can overwrite the media kind, the options and the modes, so
        // they are saved and put back. The new resolution must already be set at this point.
        const DWORD flags = m_tableFlags;
        const WORD kind = m_mediaKind;
        const DWORD available = m_availableModes, chosen = m_chosenModes;
        const WORD options = m_media.wOptions;
        if (LoadDriverInfo()) {
            m_mediaKind = kind;
            m_media.wMediaKind = kind;
            m_media.wOptions = options;
            m_availableModes = available;
            m_chosenModes = chosen;
        }
        m_tableFlags = flags;
    }
    m_media.lResX = x;
    m_media.lResY = y;
    ReadPageSettings();
    return TRUE;
}
