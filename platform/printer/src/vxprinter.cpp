// Printer access: opening a printer of the family and reading its tables.
#include "vx/printer/vxprinter.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/base/regvalue.h"
#include "vx/print/models.h"
#include "vx/print/printdc.h"
#include "vx/print/printers.h"
#include "vx/ui/msgbox.h"

#include <algorithm>
#include <cstring>

namespace {

// Opens a printer and builds the record of tapes, forms, feeds, margins and capabilities. Open
// settles the name, OpenDevice fetches the DEVMODE and classifies the driver, ReadCapabilities
// asks the print system, and LoadDriverInfo reads the tables of the driver's model library. Where
// no tapes come from there, the list is made from the driver's papers. The resolution has to be
// settled before ComputeExtents turns paper sizes into dots. The later lookups search m_media and
// m_feeds, which each Open builds anew.
constexpr UINT IDS_DRIVER_DAMAGED = 312;
// Tables are refused above these counts: a model that claims more is broken.
constexpr LONG kMaxTableRecords = 1000;

const wchar_t* const kUnusedForWarnings = nullptr;

std::u16string View(const CString& s) { return std::u16string(s.GetString()); }

// Reads the low byte first, so 0x34 0x32 gives 0x3234. Going byte by byte needs no alignment,
// which matters for the tape records, where a field starts at offset 131.
WORD Get16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD Get32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }
void Put16(BYTE* p, unsigned v) { p[0] = BYTE(v); p[1] = BYTE(v >> 8); }

// Turns tenths of a millimetre into dots, as 254 of them make an inch. At 180 dots per inch 90
// gives 32654 / 508 = 64, where the exact value is 63.78.
LONG Round254(long long res, long long v)
{
    // res * v / 254 + 0.5, truncated
    const long long n = res * v * 2 + 254;
    // Division truncates toward zero, so the negative branch is written to round down; halves then
    // go upward on both sides of zero.
    return LONG(n >= 0 ? n / 508 : -((-n + 507) / 508));
}

// Sizes beyond a SHORT stop at its limit instead of wrapping: 40000 becomes 32767.
SHORT ClampShort(long long v) { return SHORT(std::clamp<long long>(v, -32768, 32767)); }

// max must be at least 1, because max - 1 is the room left for text. The zero fill supplies the
// terminator.
void CopyChars(WCHAR* dst, size_t max, std::u16string_view s)
{
    std::fill(dst, dst + max, u'\0');
    std::copy_n(s.begin(), std::min(s.size(), max - 1), dst);
}

// The registry key of a driver under a company.
CString DriverKeyPath(const CString& company)
{
    return CString(u"SOFTWARE\\") + company + u"\\Vellix\\Driver\\3.0";
}

const char16_t kMaker[] = u"Quillon Industries, Ltd.";

} // namespace

// ---- free functions

BOOL IsWow64() { return FALSE; }

int GetOsKind() { return 3; }

// Returns 0 when the driver has no model information, 1 when it has, and 2 when the library also
// reports capability 0x40000, the special-tape form. infoFile is empty or names the library to
// load.
int FindDriverInfoDll(LPCTSTR name, CString& infoFile, BOOL view64)
{
    infoFile.Empty();
    if (!name || !*name || IsOtherMakerName(name) || view64) return 0;
    // The registration: "Info Dll" under the driver's key, first under the application's
    // company when it is another one, then under the maker.
    std::vector<CString> companies;
    const std::u16string company = vx::CurrentProfile().RegistryKey();
    // The application's own company is asked first, and left out when it is the maker, whose key
    // would otherwise be read twice.
    if (!company.empty() && company != kMaker) companies.push_back(CString(company.c_str()));
    companies.push_back(CString(kMaker));
    for (const auto& c : companies) {
        const CString path = DriverKeyPath(c) + u"\\" + name;
        std::u16string dll;
        if (ReadRegString(HKEY_LOCAL_MACHINE, path.View(), u"Info Dll", dll) && !dll.empty()) {
            infoFile = CString(dll.c_str());
            break;
        }
    }
    // Without a registration, the model files under data/ register the family's drivers by
    // their make-and-model.
    if (infoFile.IsEmpty()) {
        const std::u16string file = vx::print::FindModelFileForDriver(name);
        if (file.empty()) return 0;
        infoFile = CString(file.c_str());
    }
    // A library that does not load still gives 1, so LoadDriverInfo goes on to its own attempt and
    // can tell the user about the damaged driver.
    auto lib = LoadDriverLibrary(infoFile);
    if (lib) {
        const std::string n8 = vx::ToAnsi(name);
        const LONG caps = lib->MyDeviceCapabilities(n8.c_str(), "", VXDC_CAPS, nullptr, nullptr);
        // -1 means that the query failed. It has to be excluded first, because as a DWORD it has
        // every bit set and would pass the bit test.
        if (caps != -1 && (DWORD(caps) & 0x40000)) return 2;
    }
    return 1;
}

std::unique_ptr<vx::print::ModelLibrary> LoadDriverLibrary(LPCTSTR fileName)
{
    if (!fileName || !*fileName) return nullptr;
    return vx::print::LoadModelLibrary(fileName);
}

// Sorts drivers by what is known of them: 5 for a registered MiniDriver value, 3 for a certain
// name prefix without model information, 2 for an info file starting with QUVXMI, and 0 for the
// rest. Both outputs must be valid pointers, since they are written before the name is checked.
void ClassifyDriver(LPCTSTR driverName, BYTE* kind, DWORD* version)
{
    *kind = 0;
    *version = 0;
    if (!driverName || !*driverName) return;
    const CString path = DriverKeyPath(CString(kMaker)) + u"\\" + driverName;
    if (DWORD v = 0; ReadRegDword(HKEY_LOCAL_MACHINE, path.View(), u"MiniDriver", v) && v != 0) {
        *kind = 5;
        *version = v;
        return;
    }
    CString info;
    if (!FindDriverInfoDll(driverName, info)) {
        const std::u16string_view d(driverName);
        const std::u16string_view pre = u"quillon hx-";
        bool mobile = d.size() >= pre.size();
        // The prefix is kept in lower case, so the driver name is the one side that needs
        // converting.
        for (size_t i = 0; mobile && i < pre.size(); ++i) mobile = std::towlower(wint_t(d[i])) == wint_t(pre[i]);
        *kind = mobile ? 3 : 0;
        return;
    }
    CString upper = info;
    upper.MakeUpper();
    if (upper.Left(6) == u"QUVXMI") {
        *kind = 2;
        if (DWORD v = 0; ReadRegDword(HKEY_LOCAL_MACHINE, path.View(), u"InboxVersion", v)) *version = v;
    }
}

// ---- CVXPrinter

CVXPrinter::CVXPrinter() { (void)kUnusedForWarnings; }

CVXPrinter::~CVXPrinter() { Close(); }

// Drops the tables and the DEVMODE, but leaves the names, the printer id and the table flags; the
// next Open sets those anew. A second call finds the state bit cleared and the tables empty.
void CVXPrinter::Close()
{
    if (m_tableFlags & 1) {
        m_media.tapes.RemoveAll();
        m_media.forms.RemoveAll();
        m_feeds.RemoveAll();
    }
    m_resolutions.clear();
    if (m_state & 1) {
        m_devmode.Reset();
        m_ansiDevmode.clear();
    }
    m_state &= ~DWORD(1);
}

std::unique_ptr<CVXPrinter> CVXPrinter::Clone(const CVXPrinter& s)
{
    auto p = std::make_unique<CVXPrinter>();
    p->TakeSettings(s);
    return p;
}

// Copies member by member, so a member added to the class has to be added here as well or clones
// will lack it. Copying from itself is a no-op.
void CVXPrinter::TakeSettings(const CVXPrinter& s)
{
    if (&s == this) return;
    m_state = s.m_state;
    m_displayName = s.m_displayName;
    m_deviceName = s.m_deviceName;
    m_driverName = s.m_driverName;
    m_portName = s.m_portName;
    m_minPaperWidth = s.m_minPaperWidth; m_minPaperLength = s.m_minPaperLength;
    m_maxPaperWidth = s.m_maxPaperWidth; m_maxPaperLength = s.m_maxPaperLength;
    m_landscape = s.m_landscape;
    m_copies = s.m_copies;
    m_fields = s.m_fields;
    m_devmode = s.m_devmode;
    m_serverName = s.m_serverName;
    m_ansiDevmode = s.m_ansiDevmode;
    m_resX = s.m_resX; m_resY = s.m_resY;
    m_driverKind = s.m_driverKind;
    m_miniVersion = s.m_miniVersion;
    m_resolutions = s.m_resolutions;
    m_tableFlags = s.m_tableFlags;
    m_infoDll = s.m_infoDll;
    m_page = s.m_page;
    m_availableModes = s.m_availableModes;
    m_chosenModes = s.m_chosenModes;
    m_chosenModesCopy = s.m_chosenModesCopy;
    m_caps = s.m_caps; m_caps2 = s.m_caps2;
    m_feeds = s.m_feeds;
    std::copy_n(s.m_v274, 2, m_v274);
    std::copy_n(s.m_v275, 2, m_v275);
    m_value276 = s.m_value276;
    m_mediaKind = s.m_mediaKind;
    m_lengthAtReset = s.m_lengthAtReset;
    m_dcWasReset = s.m_dcWasReset;
    m_media = s.m_media;
    m_lengthAdjust = s.m_lengthAdjust;
    m_widthAdjust = s.m_widthAdjust;
}

// Opens by id if the id leads to an installed printer, otherwise by name. The steps depend on each
// other: the device before its capabilities, the tables before the forms, and the resolution
// before the extents. An open printer is closed first, so a failure leaves this object closed or
// without the final flag.
BOOL CVXPrinter::Open(LPCTSTR name, DWORD printerId)
{
    // Bit 0x10 is set again in the last step, so it tells that an Open ran through to its end.
    m_tableFlags &= ~DWORD(0x10);
    if ((!name || !*name) && printerId == 0) return FALSE;
    if (IsOpen()) Close();
    bool special = false;
    WCHAR found[kPrinterNameLen] = {};
    // The name serves as the preferred one among printers with the same id. Special tape is then
    // asked for by bit 0x10000 of the id, and in the other branch by the suffix of the name.
    if (printerId && FindPrinterNameById(printerId, found, kPrinterNameLen, name)) {
        m_displayName = found;
        special = (printerId & 0x10000) != 0;
    } else {
        m_displayName = name ? name : u"";
        special = HasSpecialTapeSuffix(m_displayName) != 0;
    }
    if (m_displayName.IsEmpty()) return FALSE;
    // The suffix belongs to the display name; the print system is asked for the plain device.
    m_deviceName = RemoveSpecialTapeSuffix(m_displayName);
    if (!OpenDevice()) return FALSE;
    m_state |= 1;
    ReadCapabilities();

    CString info;
    const int infoResult = FindDriverInfoDll(m_driverName, info);
    // The words at offsets 2 and 8 are used below, so a private area of less than 30 bytes is left
    // alone.
    if (infoResult == 2 && m_driverKind == 0 && m_devmode.PrivateSize() >= 30) {
        BYTE* p = m_devmode.Private();
        const WORD want = special ? 4 : 0;
        // The word at offset 8 holds 4 for special tape and 0 otherwise. A difference means that
        // the driver's stored mode is not the one asked for and has to be changed.
        if (Get16(p + 8) != want) {
            Put16(p + 8, want);
            if (want == 4) m_displayName = AppendSpecialTapeSuffix(m_displayName);
            // Bit 4 at offset 2 is set just for the SetDevMode call and taken back afterwards.
            Put16(p + 2, Get16(p + 2) | 4);
            SetDevMode(m_devmode.Get());
            // The resolutions read before belong to the previous mode, so the capabilities are
            // asked for again.
            m_resolutions.clear();
            ReadCapabilities();
            // The pointer is fetched again, because SetDevMode was handed the DEVMODE and the old
            // address must not be relied on.
            p = m_devmode.Private();
            Put16(p + 2, Get16(p + 2) & ~4u);
        } else if (want == 4) {
            m_displayName = AppendSpecialTapeSuffix(m_displayName);
        }
    } else if (special) {
        // No special-tape variant: the plain printer is meant.
        m_displayName = m_deviceName;
    }

    m_page = PageSettingsRecord();
    m_availableModes = m_chosenModes = m_chosenModesCopy = 0;
    m_caps = m_caps2 = 0;
    // LoadDriverInfo chooses its tape query by this kind and works out the real one at its end, so
    // the kind needs a starting value.
    m_mediaKind = MEDIA_KIND_TAPE;
    m_media = _MEDIARECORD();
    m_feeds.RemoveAll();
    m_tableFlags = 0;

    if (!LoadDriverInfo()) {
        DefaultsWithoutInfo();
    } else {
        // From here on GetMediaRecord returns the record instead of null.
        m_tableFlags |= 1;
        if (m_media.tapes.IsEmpty()) {
            // The library gave no tapes, so the papers of the print driver are used, with names
            // split at the bar.
            BuildTapeListFromPapers(TRUE);
            if (m_resX == 0) DeriveResolution();
        } else if (m_driverKind != 0) {
            // The library supplied the tapes itself, so kinds 2 and 5 turn into 1 and 4.
            // BuildTapeListFromPapers translates names for 2, 3 and 5, which is not needed here.
            if (m_driverKind == 2) m_driverKind = 1;
            if (m_driverKind == 5) m_driverKind = 4;
            MapPaperCodes();
            QueryPaperMargins();
            // DeriveResolution divides dots by millimetres, and QueryPaperMargins has just filled
            // in the dots.
            if (m_resX == 0) DeriveResolution();
        }
        // Forms refer to tapes through ResolveTape, so the tape list must be complete.
        ReadForms();
        ReadPrintModes();
        if (m_media.dwMediaFlags & MEDIA_OPTION20) m_media.wOptions |= 0x400;
    }
    m_media.lResX = m_resX;
    m_media.lResY = m_resY;
    // More than 32000 copies are cut to that number, which fits the WORD.
    m_media.wMaxCopies = WORD(std::min<DWORD>(m_copies, 32000));
    if (m_copies > 1 && (m_fields & DM_COPIES)) m_media.dwMediaFlags |= MEDIA_COPIES;
    if (m_landscape) m_media.wOptions |= 0x10;
    m_media.wMediaKind = m_mediaKind;
    ComputeExtents();
    ReadPageSettings();
    m_tableFlags |= 0x10;
    return TRUE;
}

BOOL CVXPrinter::Reopen(LPCTSTR name)
{
    // Printers with the special-tape capability are refused: the name compared here is the plain
    // device name, which does not tell the two forms apart.
    if (!name || m_deviceName != name || (m_caps & 0x40000)) return FALSE;
    // The id is taken out first, because Open replaces the media record that holds it.
    const DWORD id = m_media.dwPrinterId;
    Close();
    return Open(name, id);
}

BOOL CVXPrinter::RefreshIfNamed(LPCTSTR name)
{
    if (!name || m_displayName != name || (m_caps & 0x40000)) return FALSE;
    const DWORD id = m_media.dwPrinterId;
    // Open assigns m_displayName while it still reads its name argument, so it is given a copy.
    const CString n = m_displayName;
    Close();
    return Open(n, id);
}

// Fetches what the print system knows of the device: the make and model as driver name, the URI as
// port, and the DEVMODE. The old DEVMODE is replaced only after the query has succeeded.
BOOL CVXPrinter::OpenDevice()
{
    vx::print::DeviceInfo info;
    if (!vx::print::ReadDeviceInfo(View(m_deviceName), info)) return FALSE;
    m_driverName = CString(info.makeAndModel.c_str());
    m_portName = CString(info.deviceUri.c_str());
    m_serverName.Empty();
    vx::print::DevModeBuffer dm;
    if (vx::print::DocumentProperties(View(m_deviceName), &dm, nullptr, DM_OUT_BUFFER) != IDOK_DOCPROP || dm.Empty()) return FALSE;
    m_devmode = std::move(dm);
    if (!m_driverName.IsEmpty()) ClassifyDriver(m_driverName, &m_driverKind, &m_miniVersion);
    else { m_driverKind = 0; m_miniVersion = 0; }
    // A classified driver whose DEVMODE does not announce a paper size goes through
    // SaveDevModePerUser before the ANSI copy is taken from the DEVMODE.
    if (m_driverKind != 0 && !(m_devmode.Get()->dmFields & DM_PAPERSIZE)) SaveDevModePerUser();
    // The model library is queried with an ANSI DEVMODE; LoadDriverInfo makes this copy again,
    // since Open may change the private area in between.
    m_ansiDevmode = vx::print::ToAnsiDevMode(*m_devmode.Get(), m_devmode.Private(), m_devmode.PrivateSize());
    return TRUE;
}

void CVXPrinter::ReadCapabilities()
{
    const std::u16string dev = View(m_deviceName);
    const DEVMODEW* dm = m_devmode.Get();
    LONG v = vx::print::DeviceCapabilities(dev, DC_FIELDS, nullptr, dm);
    m_fields = v == -1 ? 0 : DWORD(v);
    // A device that answers 0 for colour loses DM_COLOR even if its field list has it.
    if (vx::print::DeviceCapabilities(dev, DC_COLORDEVICE, nullptr, dm) == 0) m_fields &= ~DM_COLOR;
    ReadResolutions();
    v = vx::print::DeviceCapabilities(dev, DC_MAXEXTENT, nullptr, dm);
    // The low word is the width and the high word the length: 0x03E80078 means 120 by 1000 tenths
    // of a millimetre. One zero half voids both, and ComputeExtents then falls back on the tapes.
    if (v == -1 || (v & 0xFFFF) == 0 || ((DWORD(v) >> 16) & 0xFFFF) == 0) {
        m_maxPaperWidth = m_maxPaperLength = 0;
    } else {
        m_maxPaperWidth = SHORT(v & 0xFFFF);
        m_maxPaperLength = SHORT((DWORD(v) >> 16) & 0xFFFF);
    }
    v = vx::print::DeviceCapabilities(dev, DC_MINEXTENT, nullptr, dm);
    // 0x7FFF7FFF, 32767 in both directions, is no usable minimum and counts as no answer.
    if (v == -1 || DWORD(v) == 0x7FFF7FFF || (v & 0xFFFF) == 0 || ((DWORD(v) >> 16) & 0xFFFF) == 0) {
        m_minPaperWidth = m_minPaperLength = 0;
    } else {
        m_minPaperWidth = SHORT(v & 0xFFFF);
        m_minPaperLength = SHORT((DWORD(v) >> 16) & 0xFFFF);
    }
    v = vx::print::DeviceCapabilities(dev, DC_ORIENTATION, nullptr, dm);
    // Without an answer the value from before stays; the same holds for the copies below.
    if (v != -1 && v != 0) m_landscape = WORD(v);
    v = vx::print::DeviceCapabilities(dev, DC_COPIES, nullptr, dm);
    if (v != -1 && v != 0) m_copies = DWORD(v);
}

// Reads the supported resolutions and picks the current one from them and the DEVMODE. A result of
// 0 makes Open fall back on DeriveResolution.
void CVXPrinter::ReadResolutions()
{
    const std::u16string dev = View(m_deviceName);
    const LONG n = vx::print::DeviceCapabilities(dev, DC_ENUMRESOLUTIONS, nullptr, m_devmode.Get());
    m_resolutions.clear();
    // The count sizes the buffer, so a negative or huge one ends with an empty list.
    if (n > 0 && n <= kMaxTableRecords) {
        std::vector<LONG> pairs(size_t(n) * 2);
        vx::print::DeviceCapabilities(dev, DC_ENUMRESOLUTIONS, pairs.data(), m_devmode.Get());
        for (LONG i = 0; i < n; ++i) m_resolutions.push_back({pairs[size_t(i) * 2], pairs[size_t(i) * 2 + 1]});
        // Sorting by the product of both directions puts the coarsest first and the finest last,
        // which the picks by index below rely on.
        std::stable_sort(m_resolutions.begin(), m_resolutions.end(), [](const auto& a, const auto& b) {
            return (long long)a.x * a.y < (long long)b.x * b.y;
        });
    }
    const DEVMODEW* dm = m_devmode.Get();
    if (!dm) return;
    const bool yres = (dm->dmFields & DM_YRESOLUTION) != 0, quality = (dm->dmFields & DM_PRINTQUALITY) != 0;
    const size_t count = m_resolutions.size();
    if (count == 1) {
        m_resX = m_resolutions[0].x;
        m_resY = m_resolutions[0].y;
    } else if (count == 0) {
        // With DM_YRESOLUTION set, dmPrintQuality holds the horizontal resolution in dots; without
        // it one positive value serves both directions.
        if (yres) { m_resX = dm->dmPrintQuality; m_resY = dm->dmYResolution; }
        else if (quality && dm->dmPrintQuality >= 1) { m_resX = m_resY = dm->dmPrintQuality; }
    } else if (quality && dm->dmPrintQuality < 0) {
        const int q = dm->dmPrintQuality;
        size_t pick = 0;
        bool none = false;
        // Negative qualities are the named levels of Windows, -4 being high and -1 draft, so they
        // take the finest and the coarsest entry.
        if (q == -4) pick = count - 1;
        else if (q == -1) pick = 0;
        else if (count >= 4) pick = q == -3 ? 1 : 2;
        else if (count == 2) pick = 0;
        else none = true;  // three entries
        // Three entries with a level between the two extremes leave the choice open, and 0 hands
        // it to DeriveResolution.
        if (none) { m_resX = m_resY = 0; }
        else { m_resX = m_resolutions[pick].x; m_resY = m_resolutions[pick].y; }
    } else if (yres) {
        m_resX = dm->dmPrintQuality;
        m_resY = dm->dmYResolution;
    } else if (quality) {
        m_resX = m_resY = dm->dmPrintQuality;
    }
}

// Estimates the resolution from the first tape, whose size is known in dots and in tenths of a
// millimetre: 128 dots for 180 tenths give 128 * 254 / 180 = 180. The result is FALSE when no
// supported resolution confirms the estimate.
BOOL CVXPrinter::DeriveResolution()
{
    if (m_media.tapes.IsEmpty()) return !m_resolutions.empty();
    const _TAPELIST& t = m_media.tapes[0];
    LONG x = t.sWidthMm > 0 ? LONG((long long)t.sWidth * 254 / t.sWidthMm) : 0;
    LONG y = t.sLengthMm > 0 ? LONG((long long)t.sLength * 254 / t.sLengthMm) : 0;
    if (!m_resolutions.empty()) {
        long long best = -1;
        for (const auto& r : m_resolutions) {
            const long long d = (long long)(r.x - x) * (r.x - x) + (long long)(r.y - y) * (r.y - y);
            // The nearest supported resolution wins by squared distance. On a tie the later entry
            // is taken, which is the finer one after sorting.
            if (best < 0 || d <= best) { best = d; m_resX = r.x; m_resY = r.y; }
        }
        return TRUE;
    }
    // Without a list the estimate is rounded to the nearest ten, so 176 becomes 180.
    m_resX = LONG((x / 10.0 + 0.5)) * 10;
    m_resY = LONG((y / 10.0 + 0.5)) * 10;
    return FALSE;
}

// Loads the model library and copies its tables, capability bits and printer id into the record.
// FALSE sends Open to DefaultsWithoutInfo. Tables are read in two calls, the first for the count
// and the second for the data.
BOOL CVXPrinter::LoadDriverInfo()
{
    m_caps = m_caps2 = 0;
    if (!FindDriverInfoDll(m_driverName, m_infoDll)) return FALSE;
    auto lib = LoadDriverLibrary(m_infoDll);
    if (!lib) {
        RtlAwareMessageBoxId(IDS_DRIVER_DAMAGED, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const std::string driver8 = vx::ToAnsi(View(m_driverName)), port8 = vx::ToAnsi(View(m_portName));
    m_ansiDevmode = vx::print::ToAnsiDevMode(*m_devmode.Get(), m_devmode.Private(), m_devmode.PrivateSize());
    // dm8 points into m_ansiDevmode, so that buffer must not change while the call helper is in
    // use.
    const BYTE* dm8 = m_ansiDevmode.data();
    auto call = [&](WORD index, void* out) { return lib->MyDeviceCapabilities(driver8.c_str(), port8.c_str(), index, out, dm8); };

    // Tables.
    LONG v = call(VXDC_CAPS, nullptr);
    m_caps = v == -1 ? 0 : DWORD(v);
    v = call(VXDC_CAPS2, nullptr);
    m_caps2 = v == -1 ? 0 : DWORD(v);
    const WORD tapeIndex = m_mediaKind == MEDIA_KIND_SHEET ? VXDC_SHEETS : VXDC_TAPES;
    const LONG nTapes = call(tapeIndex, nullptr);
    m_media.tapes.RemoveAll();
    if (nTapes > 0 && nTapes <= kMaxTableRecords) {
        std::vector<BYTE> buf(size_t(nTapes) * kTapeRecordBytes);
        call(tapeIndex, buf.data());
        for (LONG i = 0; i < nTapes; ++i) {
            // The fields run up to offset 138, two names of 50 bytes among them, so
            // kTapeRecordBytes must not be smaller than that.
            const BYTE* r = buf.data() + size_t(i) * kTapeRecordBytes;
            _TAPELIST t;
            t.wId = Get16(r);
            t.sLength = SHORT(Get16(r + 2)); t.sLengthMm = SHORT(Get16(r + 4)); t.sTopOffset = SHORT(Get16(r + 6));
            t.sPrintLength = SHORT(Get16(r + 8)); t.sLength6 = SHORT(Get16(r + 10));
            auto name = [](const BYTE* p) {
                // A name that fills its 50 bytes has no terminator, so the search is limited to
                // the field.
                const size_t n = size_t(std::find(p, p + 50, BYTE(0)) - p);
                return vx::FromAnsi(std::string_view(reinterpret_cast<const char*>(p), n));
            };
            CopyChars(t.szName, kTapeNameLen, name(r + 12));
            CopyChars(t.szName2, kTapeNameLen, name(r + 62));
            t.sWidth = SHORT(Get16(r + 112)); t.sWidthMm = SHORT(Get16(r + 114)); t.sLeftOffset = SHORT(Get16(r + 116));
            t.sPrintWidth = SHORT(Get16(r + 118)); t.sWidth5 = SHORT(Get16(r + 120)); t.sWidth6 = SHORT(Get16(r + 122));
            t.dwFlags = Get32(r + 124);
            t.wAltId = Get16(r + 128);
            t.bSubKind = r[130];
            t.wPaperCode = Get16(r + 131);
            std::memcpy(t.abExtra, r + 133, 5);
            // One tape with a sub kind above 1 is enough to set option 0x200 for the printer.
            if (t.bSubKind > 1) m_media.wOptions |= 0x200;
            m_media.tapes.Add(t);
        }
    }
    const LONG nExtra = call(VXDC_TAPEEXTRA, nullptr);
    if (nExtra > 0 && nExtra <= kMaxTableRecords) {
        std::vector<BYTE> buf(size_t(nExtra) * 20);
        call(VXDC_TAPEEXTRA, buf.data());
        // The extra records run parallel to the tapes by index, so the tape order must be
        // unchanged since loading, and surplus records are ignored.
        for (LONG i = 0; i < nExtra && i < m_media.tapes.GetSize(); ++i) {
            const BYTE* r = buf.data() + size_t(i) * 20;
            const DWORD f = Get32(r);
            // A record without flags is skipped together with its rectangle, which leaves the
            // tape's own values in place.
            if (f != 0) {
                _TAPELIST& t = m_media.tapes[i];
                t.dwFlags |= f;
                for (int k = 0; k < 4; ++k) t.rcExtra[k] = LONG(Get32(r + 4 + 4 * k));
            }
        }
    }
    const LONG nFeeds = call(VXDC_FEEDS, nullptr);
    m_feeds.RemoveAll();
    if (nFeeds > 0 && nFeeds <= kMaxTableRecords) {
        std::vector<BYTE> buf(size_t(nFeeds) * kFeedRecordBytes);
        call(VXDC_FEEDS, buf.data());
        for (LONG i = 0; i < nFeeds; ++i) {
            _FEED f;
            std::memcpy(f.data, buf.data() + size_t(i) * kFeedRecordBytes, kFeedRecordBytes);
            m_feeds.Add(f);
        }
    }
    // Needs both the tapes and the feeds, so it stands after the two tables.
    ComputeSmallestMargins();

    // Capability words.
    const DWORD c = m_caps;
    // The rest translates bit positions of the capability word into two other words: media for the
    // record and modes for the available print modes.
    auto bit = [c](int b) { return (c >> b) & 1u; };
    DWORD media = 0x55;
    if (!bit(28) && bit(3)) media = 0;
    if (bit(28)) {
        if (bit(0)) media = 0x55;
        if (bit(3)) media = 0x51;
        if (bit(1)) media += 0x10;
        if (bit(5)) media += 0x40;
    }
    if (m_copies == 1) media -= 0x50;
    if (bit(29)) media = media - 0x100 + 0x200;
    if (bit(30)) media += 0x400;
    if (bit(31)) media += 0x1800;
    m_media.wOptions |= 0x0F;
    DWORD modes = bit(4) ? 1 : 0;
    if (bit(27)) modes += 2;
    if (bit(6)) modes += 4;
    if (m_fields & DM_COLOR) modes += 8;
    if (bit(24)) modes += 0x40;
    if (bit(10)) modes += 0x80;
    if (bit(11)) modes += 0x100;
    if (bit(15)) modes += 0x200;
    // Some positions, such as 9, 12 and 16, are looked at only together with bit 28 and are
    // ignored without it.
    if (bit(28) && bit(12)) modes += 0x400;
    if (bit(28) && bit(13)) media += 0x4000;
    if (bit(28) && bit(21)) media += 0x8000;
    if (bit(28) && bit(16)) media += 0x10000;
    if (bit(26)) modes += 0x4000400;
    if (bit(25)) media += 0x2000000;
    if (bit(7)) modes += 0x10000;
    if (bit(28) && bit(9)) modes += 0x80000;
    if (bit(28) && bit(2)) media += 0x20000;
    if (m_caps2 & 2) media += 0x200000;
    if (m_caps2 & 1) media += 0x100000;
    m_media.dwMediaFlags = media;
    m_availableModes = modes;

    m_media.dwColour = 1;
    if (bit(24)) {
        v = call(VXDC_COLOUR, nullptr);
        if (v != -1) m_media.dwColour = DWORD(v) & 0xFFFF;
    }
    v = call(VXDC_OFFSET274, nullptr);
    // Two signed 16-bit values come packed in one answer, the first in the low word; a failed
    // query gives two zeros.
    m_v274[0] = v == -1 ? 0 : SHORT(v & 0xFFFF);
    m_v274[1] = v == -1 ? 0 : SHORT((DWORD(v) >> 16) & 0xFFFF);
    v = call(VXDC_OFFSET275, nullptr);
    m_v275[0] = v == -1 ? 0 : SHORT(v & 0xFFFF);
    m_v275[1] = v == -1 ? 0 : SHORT((DWORD(v) >> 16) & 0xFFFF);
    v = call(VXDC_VALUE276, nullptr);
    m_value276 = v == -1 ? 1 : WORD(v);
    v = call(VXDC_PRINTERID, nullptr);
    DWORD id = v == -1 ? 0 : DWORD(v);
    // The driver reports one id for both forms. The word at offset 8, set in Open, tells them
    // apart, so 0x3234 becomes 0x13234 for special tape.
    if (id && (c & 0x40000) && m_devmode.PrivateSize() >= 30 && Get16(m_devmode.Private() + 8) == 4) id |= 0x10000;
    m_media.dwPrinterId = id;

    const BYTE series = BYTE(id & 0xFF);
    // With bit 28 the series byte decides: '2', 'A' and '6' are sheets and '1' is a stamp. Without
    // it capability 0x20000 marks a stamp, and what remains is tape.
    if (bit(28) && series != '1' && (series == '2' || series == 'A' || series == '6')) m_mediaKind = MEDIA_KIND_SHEET;
    else if ((!bit(28) && (c & 0x20000)) || (bit(28) && series == '1')) m_mediaKind = MEDIA_KIND_STAMP;
    else m_mediaKind = MEDIA_KIND_TAPE;
    m_media.wMediaKind = m_mediaKind;
    return TRUE;
}

// Takes the smallest offsets over the tapes as the printer's margins; the right margin is set
// equal to the left. A tape 1000 long with 900 printable and an offset of 40 leaves 60 at the
// bottom.
void CVXPrinter::ComputeSmallestMargins()
{
    LONG left = 65535, top = 65535, bottom = 65535;
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        const _TAPELIST& t = m_media.tapes[i];
        left = std::min<LONG>(left, t.sLeftOffset);
        top = std::min<LONG>(top, t.sTopOffset);
        bottom = std::min<LONG>(bottom, t.sLength - t.sPrintLength - t.sTopOffset);
    }
    m_media.lMarginLeft = left;
    m_media.lMarginTop = top;
    m_media.lMarginRight = left;
    m_media.lMarginBottom = bottom;
    if (!m_feeds.IsEmpty()) {
        m_media.feed = m_feeds[m_feeds.GetUpperBound()];
        const LONG fm = m_feeds[0].Margin();
        // A top margin larger than that of the first feed is lowered to it, and the bottom margin
        // follows.
        if (m_media.lMarginTop != 0 && m_media.lMarginTop > fm) m_media.lMarginTop = m_media.lMarginBottom = fm;
    } else {
        m_media.feed = _FEED();
    }
}

void CVXPrinter::DefaultsWithoutInfo()
{
    m_media.dwMediaFlags = 0x51;
    m_media.wOptions = 9;
    if (m_fields & DM_COLOR) {
        m_availableModes |= 8;
        m_media.dwColour = 0xFFFFFF;
    } else {
        m_media.dwColour = 2;
    }
    // Bit 1 is set only if papers were found, so GetMediaRecord stays null for a printer without
    // them.
    if (m_media.tapes.IsEmpty() && BuildTapeListFromPapers(FALSE)) m_tableFlags |= 1;
    if (m_resX == 0) DeriveResolution();
    m_v274[0] = m_v274[1] = m_v275[0] = m_v275[1] = 0;
    m_mediaKind = MEDIA_KIND_SHEET;
    m_media.wMediaKind = MEDIA_KIND_SHEET;
    m_value276 = 1;
}

// Makes the tape table from the driver's papers, whose codes, names and sizes come as three
// parallel arrays. With split set, a paper name with a bar gives two names; otherwise both are the
// same text. FALSE means that there are no papers.
BOOL CVXPrinter::BuildTapeListFromPapers(BOOL split)
{
    const std::u16string dev = View(m_deviceName);
    const LONG n = vx::print::DeviceCapabilities(dev, DC_PAPERS, nullptr, m_devmode.Get());
    if (n <= 0 || n > kMaxTableRecords) return FALSE;
    std::vector<WORD> codes(static_cast<size_t>(n));
    std::vector<WCHAR> names(size_t(n) * 64);
    std::vector<POINT> sizes(static_cast<size_t>(n));
    vx::print::DeviceCapabilities(dev, DC_PAPERS, codes.data(), m_devmode.Get());
    vx::print::DeviceCapabilities(dev, DC_PAPERNAMES, names.data(), m_devmode.Get());
    vx::print::DeviceCapabilities(dev, DC_PAPERSIZE, sizes.data(), m_devmode.Get());
    // 0x32 is series '2', so TranslateTapeName uses the first sheet table for this kind of driver.
    if (m_driverKind == 3) m_media.dwPrinterId = 0x32;
    m_media.tapes.RemoveAll();
    for (LONG i = 0; i < n; ++i) {
        _TAPELIST t;
        // The three ids start equal. TranslateTapeName may replace wId by the family's own id,
        // while wPaperCode keeps the driver's code for ToWindowsPaperCode and its counterpart.
        t.wId = t.wAltId = t.wPaperCode = codes[size_t(i)];
        const WCHAR* nm = names.data() + size_t(i) * 64;
        // A name that fills its 64 characters has no terminator, so the search ends at the field.
        std::u16string paper(nm, std::find(nm, nm + 64, u'\0') - nm);
        if (paper.size() > 49) paper.resize(49);
        CString first(paper.c_str()), second(paper.c_str());
        if (split) {
            const size_t bar = paper.find(u'|');
            if (bar != std::u16string::npos) {
                first = CString(paper.substr(0, bar).c_str());
                second = CString(paper.substr(bar + 1).c_str());
            }
        }
        CopyChars(t.szName, kTapeNameLen, first.GetString());
        CopyChars(t.szName2, kTapeNameLen, second.GetString());
        if (m_driverKind == 2 || m_driverKind == 5 || m_driverKind == 3) {
            const int cat = TranslateTapeName(m_media.dwPrinterId, first, second, &t);
            // Papers without a table row stay in the list for lookups by id, but size searches and
            // GetFirstOfferedTape pass over them.
            if (cat == 0) t.dwFlags = TAPE_NOT_OFFERED;
            else if (cat == 5 || cat == 6) t.dwFlags = 0;
            else if (cat < 10) t.dwFlags = cat == 2 ? TAPE_WIDTH_TOLERANCE : 0;
            else {
                t.dwFlags = TAPE_DIECUT;
                if (cat == 11 || cat == 12) t.dwFlags |= 0x200;
                if (cat == 13) {
                    t.dwFlags |= 0x1600;
                    for (auto& m : t.rcExtra) m = 232;
                }
                if (cat == 14) t.dwFlags |= 0x20;
                if (cat == 15) t.dwFlags |= TAPE_SIDES_EXCHANGED;
            }
        }
        // The driver gives tenths of a millimetre; the sizes in dots come from QueryPaperMargins
        // below.
        t.sWidthMm = ClampShort(sizes[size_t(i)].x);
        t.sLengthMm = ClampShort(sizes[size_t(i)].y);
        t.sWidth5 = t.sWidth6 = t.sLength6 = 0;
        // Sub kind 1 is the one ResolveTape falls back to.
        t.bSubKind = 1;
        m_media.tapes.Add(t);
    }
    // Filters apply only when something remains.
    auto filter = [&](auto keep) {
        CArray<_TAPELIST> kept;
        for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
            if (keep(m_media.tapes[i])) kept.Add(m_media.tapes[i]);
        }
        // With nothing left the old list stays, and FALSE also keeps the DEVMODE's paper as it is.
        if (kept.IsEmpty()) return false;
        m_media.tapes = kept;
        return true;
    };
    DEVMODEW* dm = m_devmode.Get();
    const WORD id16 = WORD(m_media.dwPrinterId);
    if (id16 == 0) {
        // If the DEVMODE still names paper 256, which has just been dropped, it moves to the first
        // remaining paper.
        if (filter([](const _TAPELIST& t) { return t.wId != 256 && t.wId != 262; }) && dm && dm->dmPaperSize == 256) {
            dm->dmPaperSize = short(m_media.tapes[0].wId);
        }
    } else if ((m_caps & 0x10000000) && (m_caps & 0x100)) {
        if (filter([](const _TAPELIST& t) { return t.wId >= 256; }) && dm && dm->dmPaperSize < 256) {
            dm->dmPaperSize = short(m_media.tapes[0].wId);
        }
    }
    // Comes after the filters, so dropped papers are not probed.
    QueryPaperMargins();
    return !m_media.tapes.IsEmpty();
}

// Finds the driver's paper code for each tape of the library by comparing names. Tapes that match
// no paper keep their own id as the code.
void CVXPrinter::MapPaperCodes()
{
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) m_media.tapes[i].wPaperCode = m_media.tapes[i].wId;
    const std::u16string dev = View(m_deviceName);
    const LONG n = vx::print::DeviceCapabilities(dev, DC_PAPERS, nullptr, m_devmode.Get());
    if (n <= 0 || n > kMaxTableRecords) return;
    std::vector<WORD> codes(static_cast<size_t>(n));
    std::vector<WCHAR> names(size_t(n) * 64);
    vx::print::DeviceCapabilities(dev, DC_PAPERS, codes.data(), m_devmode.Get());
    vx::print::DeviceCapabilities(dev, DC_PAPERNAMES, names.data(), m_devmode.Get());
    int by = 0;  // 0 undecided, 1 first names, 2 second names
    for (LONG p = 0; p < n; ++p) {
        const WCHAR* nm = names.data() + size_t(p) * 64;
        const std::u16string paper(nm, std::find(nm, nm + 64, u'\0') - nm);
        for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
            _TAPELIST& t = m_media.tapes[i];
            const bool first = (by != 2) && paper == t.szName;
            const bool second = !first && (by != 1) && paper == t.szName2;
            if (first || second) {
                // The first match settles which of the two names the driver uses, and later papers
                // are compared with that one alone. This prevents matches from a mixture of both.
                if (!by) by = first ? 1 : 2;
                t.wPaperCode = codes[size_t(p)];
                break;
            }
        }
    }
}

// Measures each tape by opening an information context with its paper code and asking for page
// size and offset. The DEVMODE's paper, orientation and fields are changed on the way and put back
// before any result is returned.
BOOL CVXPrinter::QueryPaperMargins()
{
    DEVMODEW* dm = m_devmode.Get();
    if (!dm) return FALSE;
    const short oldPaper = dm->dmPaperSize, oldOrient = dm->dmOrientation;
    const DWORD oldFields = dm->dmFields;
    if (m_fields & DM_SCALE) dm->dmScale = 100;
    // In landscape the driver would exchange width and length, so the measuring is done in
    // portrait.
    if (m_fields & DM_ORIENTATION) dm->dmOrientation = DMORIENT_PORTRAIT;
    LONG minLeft = 32767, minTop = 32767;
    bool ok = true;
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        _TAPELIST& t = m_media.tapes[i];
        t.sLength = t.sWidth = t.sLeftOffset = t.sTopOffset = t.sPrintWidth = t.sPrintLength = 0;
        DEVMODEW probe = *dm;
        probe.dmPaperSize = short(t.wPaperCode);
        // A custom width or length would compete with the paper code, so those two fields are
        // switched off in the probe.
        probe.dmFields = (probe.dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
        CPrinterDC ic;
        // One failure ends the loop, not the function, because the saved settings still have to be
        // restored.
        if (!ic.CreateIC(View(m_deviceName).c_str(), &probe)) { ok = false; break; }
        WORD q = GETPHYSPAGESIZE;
        POINT pt{};
        // The escapes are optional for a driver, so support is asked for first; without it the
        // sizes stay 0.
        if (ic.Escape(QUERYESCSUPPORT, 2, &q, nullptr) > 0 && ic.Escape(GETPHYSPAGESIZE, 0, nullptr, &pt) > 0) {
            t.sWidth = ClampShort(pt.x);
            t.sLength = ClampShort(pt.y);
        }
        q = GETPRINTINGOFFSET;
        if (ic.Escape(QUERYESCSUPPORT, 2, &q, nullptr) > 0 && ic.Escape(GETPRINTINGOFFSET, 0, nullptr, &pt) > 0) {
            t.sLeftOffset = ClampShort(pt.x);
            t.sTopOffset = ClampShort(pt.y);
            minLeft = std::min<LONG>(minLeft, pt.x);
            minTop = std::min<LONG>(minTop, pt.y);
        }
        if (m_mediaKind == MEDIA_KIND_SHEET) {
            t.sPrintWidth = ClampShort(ic.GetDeviceCaps(HORZRES));
            t.sPrintLength = ClampShort(ic.GetDeviceCaps(VERTRES));
            m_media.lMarginLeft = t.sLeftOffset;
            m_media.lMarginTop = t.sTopOffset;
            m_media.lMarginRight = t.sWidth - t.sPrintWidth - t.sLeftOffset;
            m_media.lMarginBottom = t.sLength - t.sPrintLength - t.sTopOffset;
        } else {
            // Apart from sheets the offset is assumed equal on both sides: a width of 200 with an
            // offset of 10 leaves 180.
            t.sPrintWidth = ClampShort(t.sWidth - 2 * t.sLeftOffset);
            t.sPrintLength = ClampShort(t.sLength - 2 * t.sTopOffset);
        }
    }
    dm->dmPaperSize = oldPaper;
    dm->dmOrientation = oldOrient;
    dm->dmFields = oldFields;
    if (!ok) return FALSE;
    // 32767 is the starting value, so it means that no tape reported an offset and the margins are
    // left alone.
    if (m_mediaKind != MEDIA_KIND_SHEET && minLeft != 32767) {
        m_media.lMarginLeft = m_media.lMarginRight = minLeft;
        m_media.lMarginTop = m_media.lMarginBottom = minTop;
    }
    CPrinterDC check;
    // The restored DEVMODE must still give a context, and that decides the result.
    return check.CreateIC(View(m_deviceName).c_str(), dm);
}

// Converts the smallest and largest paper into dots. Where the driver gave no usable figure, the
// extremes of the tape table fill in.
void CVXPrinter::ComputeExtents()
{
    LONG maxW = m_maxPaperWidth, maxL = m_maxPaperLength, minW = m_minPaperWidth, minL = m_minPaperLength;
    // Capability 0x80000 without 0x800000 means that the driver's length runs along the tape
    // width, so both pairs change places.
    const bool swap = (m_caps & 0x80000) && !(m_caps & 0x800000);
    if (!swap && m_driverKind != 0 && m_miniVersion == 0) GetModelExtentFixes(m_driverName, m_media.dwPrinterId, &maxL, &minL);
    // Repeats the minimum for id 0x3234, because the model corrections above are skipped for some
    // driver kinds. At 180 dots per inch 127 tenths are 90 dots.
    if (!swap && (m_media.dwPrinterId & 0xFFFF) == 0x3234 && minL < 128) minL = 127;
    if (swap) {
        m_media.lMaxWidth = MmToDotsX(maxL);
        m_media.lMaxLength = MmToDotsY(maxW);
        m_media.lMinWidth = MmToDotsX(minL);
        m_media.lMinLength = MmToDotsY(minW);
    } else {
        m_media.lMaxWidth = MmToDotsX(maxW);
        m_media.lMaxLength = MmToDotsY(maxL);
        m_media.lMinWidth = MmToDotsX(minW);
        m_media.lMinLength = MmToDotsY(minL);
    }
    if (m_media.lMaxWidth >= 1 && m_media.lMaxLength >= 1 && m_media.lMinWidth > 0 && m_media.lMinLength > 0) {
        m_media.lMinWidth += 1;
        // Values from 1 to 3 are raised to 4, and 4 stays.
        if (m_media.lMinLength < 5) m_media.lMinLength = 4;
        return;
    }
    LONG tMaxW = 0, tMaxL = 0;
    // The search for the smallest tape starts at 1150 mm, 8149 dots at 180 per inch, and that is
    // also the result when there are no tapes.
    LONG tMin = LONG(m_resY * 1150 / 25.4);
    LONG tMinW = tMin, tMinL = tMin;
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        const _TAPELIST& t = m_media.tapes[i];
        tMaxW = std::max<LONG>(tMaxW, t.sWidth);
        tMaxL = std::max<LONG>(tMaxL, t.sLength);
        tMinW = std::min<LONG>(tMinW, t.sWidth);
        tMinL = std::min<LONG>(tMinL, t.sLength);
    }
    if (m_media.lMaxWidth < 1) m_media.lMaxWidth = tMaxW;
    if (m_media.lMaxLength < 1) m_media.lMaxLength = tMaxL;
    if (m_media.lMinWidth < 1) m_media.lMinWidth = tMinW;
    if (m_media.lMinLength < 1) m_media.lMinLength = tMinL;
}

// Reads user forms from the private area, where a header of 30 bytes is followed by the records.
// The count at offset 14 is cut to 20.
void CVXPrinter::ReadForms()
{
    if (!(m_caps & 0x800000) || !IsPrivateAreaValid()) return;
    const BYTE* p = m_devmode.Private();
    const size_t size = m_devmode.PrivateSize();
    const WORD count = std::min<WORD>(Get16(p + 14), 20);
    for (WORD i = 0; i < count; ++i) {
        const size_t off = 30 + size_t(i) * kFormRecordBytes;
        // A record reaching past the end of the area stops the loop, whatever the count says.
        if (off + kFormRecordBytes > size) break;
        const BYTE* r = p + off;
        _FORM f;
        f.wId = Get16(r);
        for (int k = 0; k < kFormNameLen; ++k) {
            f.szName[k] = WCHAR(Get16(r + 2 + 2 * k));
            f.szName2[k] = WCHAR(Get16(r + 130 + 2 * k));
        }
        f.szName[kFormNameLen - 1] = f.szName2[kFormNameLen - 1] = 0;
        f.wKind = Get16(r + 268);
        // Kind 0 is turned into 1, so that 0 can mean "not found" in FindForm.
        if (f.wKind == 0) f.wKind = 1;
        const _TAPELIST t = ResolveTape(Get16(r + 258), f.wKind);
        f.wTapeId = t.wId;
        f.wWidth = WORD(Get32(r + 260));
        f.lLength = LONG(Get32(r + 264));
        // A form without a width of its own takes that of its tape.
        if (f.wWidth == 0) f.wWidth = WORD(t.sWidth);
        m_media.forms.Add(f);
    }
    if (!m_media.forms.IsEmpty()) m_media.wOptions |= 0x100;
}

BOOL CVXPrinter::IsPrivateAreaValid() const
{
    // The words at offsets 0 and 14 are read next, which needs a header of full length.
    if (m_devmode.Empty() || m_devmode.PrivateSize() < 30) return FALSE;
    const BYTE* p = m_devmode.Private();
    const WORD marker = Get16(p), forms = Get16(p + 14);
    // The marker may be one of three fixed values or match the form count: with 2 forms 330 is
    // accepted.
    return marker == 3030 || marker == 4530 || marker == 30 || marker == 30 + 150 * forms;
}

// ---- names

namespace {

BOOL CopyOut(const CString& s, LPTSTR buffer, int size, bool open)
{
    if (!open || !buffer || size <= 0) return FALSE;
    const int n = std::min(size, kPrinterNameLen);
    if (n < 2) return FALSE;
    std::u16string_view v(s.GetString());
    // Leaves two places free, so a buffer of 10 receives 8 characters and the terminator; GetName
    // and CopyPrinterName would give 9.
    const size_t count = std::min<size_t>(v.size(), size_t(n - 2));
    std::copy_n(v.begin(), count, buffer);
    buffer[count] = 0;
    return TRUE;
}

} // namespace

BOOL CVXPrinter::GetDisplayName(LPTSTR buffer, int size) const { return CopyOut(m_displayName, buffer, size, IsOpen()); }

// Works on a closed printer too, as long as a name is known; CopyPrinterName insists on an open
// one.
BOOL CVXPrinter::GetName(LPTSTR buffer, int size) const
{
    if (m_displayName.IsEmpty() || !buffer || size <= 0) return FALSE;
    const size_t n = std::min<size_t>(size_t(m_displayName.GetLength()), size_t(std::min(size, kPrinterNameLen) - 1));
    std::copy_n(m_displayName.GetString(), n, buffer);
    buffer[n] = 0;
    return TRUE;
}

BOOL CVXPrinter::CopyPrinterName(LPTSTR buffer, int size) const
{
    if (!IsOpen() || !buffer || size <= 0) return FALSE;
    const size_t n = std::min<size_t>(size_t(m_displayName.GetLength()), size_t(std::min(size - 1, kPrinterNameLen - 1)));
    std::copy_n(m_displayName.GetString(), n, buffer);
    buffer[n] = 0;
    return TRUE;
}

BOOL CVXPrinter::GetPortName(LPTSTR buffer, int size)
{
    if (!IsOpen()) return FALSE;
    // The port is refreshed from the print system, and the last known one is used if the printer
    // is no longer found there.
    if (auto p = vx::print::FindPrinter(View(m_deviceName))) m_portName = CString(p->port.c_str());
    return CopyOut(m_portName, buffer, size, true);
}

BOOL CVXPrinter::GetDriverName(LPTSTR buffer, int size) const
{
    if (!buffer || size <= 0) return FALSE;
    const size_t n = std::min<size_t>(size_t(m_driverName.GetLength()), size_t(std::min(size, 256) - 1));
    std::copy_n(m_driverName.GetString(), n, buffer);
    buffer[n] = 0;
    return TRUE;
}

// ---- tables

const _MEDIARECORD* CVXPrinter::GetMediaRecord() const { return (m_tableFlags & 1) ? &m_media : nullptr; }
// Null means that no table was loaded. The pointer leads into this object, whose contents change
// with the next Open.
_MEDIARECORD* CVXPrinter::GetMediaRecord() { return (m_tableFlags & 1) ? &m_media : nullptr; }
DEVMODEW* CVXPrinter::GetDevMode() { return IsOpen() ? m_devmode.Get() : nullptr; }

DWORD CVXPrinter::GetCapabilities() const
{
    DWORD c = m_caps;
    // Bit 0x400 is hidden from callers while 0x4000000 is set; m_caps itself keeps both.
    if (c & 0x4000000) c &= ~DWORD(0x400);
    return c;
}

LONG CVXPrinter::GetCapability(WORD index, void* output) const
{
    return vx::print::DeviceCapabilities(View(m_deviceName), index, output, m_devmode.Get());
}

BOOL CVXPrinter::HasPrinterOption(WORD option) const { return (m_media.wOptions & option) != 0; }

LONG CVXPrinter::MmToDotsX(LONG mm10) const { return Round254(m_resX, mm10); }
LONG CVXPrinter::MmToDotsY(LONG mm10) const { return Round254(m_resY, mm10); }
// Dots must not be negative, as they are read as unsigned. The way back is not exact: 180 tenths
// at 180 dots per inch are 128 dots, which give 181. An unknown resolution gives 0.
LONG CVXPrinter::DotsToMmX(LONG dots) const { return m_resX ? LONG(double(DWORD(dots)) / m_resX * 254 + 0.5) : 0; }
LONG CVXPrinter::DotsToMmY(LONG dots) const { return m_resY ? LONG(double(DWORD(dots)) / m_resY * 254 + 0.5) : 0; }

// An unknown id gives a blank tape, which GetTapeName recognises by its id of 0.
_TAPELIST CVXPrinter::FindTapeById(WORD id) const
{
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        if (m_media.tapes[i].wId == id) return m_media.tapes[i];
    }
    return _TAPELIST();
}

// Follows the alternate id for one step, so chains are not resolved. An unknown id gives the first
// tape, unlike FindTapeById.
_TAPELIST CVXPrinter::FindTapeByAltId(WORD id) const
{
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        const _TAPELIST& t = m_media.tapes[i];
        if (t.wId == id) {
            if (t.wAltId != t.wId && t.wAltId != 0) return FindTapeById(t.wAltId);
            return t;
        }
    }
    return m_media.tapes.IsEmpty() ? _TAPELIST() : m_media.tapes[0];
}

// The id may belong to a form, which is first replaced by the id of its tape.
_TAPELIST CVXPrinter::GetTapeOfId(WORD id) const
{
    for (INT_PTR i = 0; i < m_media.forms.GetSize(); ++i) {
        if (m_media.forms[i].wId == id) { id = m_media.forms[i].wTapeId; break; }
    }
    return FindTapeByAltId(id);
}

// Looks for alternate id and sub kind together, then for a substitute of sub kind 1, and then
// takes the first tape. Id 257 becomes 259 for kind 2 and 260 for kinds 3 and 4; other ids except
// 258 become 261 for kind 3 and 262 for kind 4.
_TAPELIST CVXPrinter::ResolveTape(WORD altId, int kind) const
{
    auto find = [&](WORD a, int k) -> const _TAPELIST* {
        for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
            if (m_media.tapes[i].wAltId == a && m_media.tapes[i].bSubKind == k) return &m_media.tapes[i];
        }
        return nullptr;
    };
    if (const _TAPELIST* t = find(altId, kind)) return *t;
    WORD a = altId;
    if (altId == 257 && kind == 2) a = 259;
    else if (altId == 257 && kind != 3 && kind != 4) a = 257;
    else if (altId == 257 || altId == 258) a = 260;
    else if (kind == 4) a = 262;
    else if (kind == 3) a = 261;
    if (const _TAPELIST* t = find(a, 1)) return *t;
    return m_media.tapes.IsEmpty() ? _TAPELIST() : m_media.tapes[0];
}

WORD CVXPrinter::FindTapeByDims(LONG width, LONG length) const
{
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        if (m_media.tapes[i].sWidth == width && m_media.tapes[i].sLength == length) return m_media.tapes[i].wId;
    }
    return m_media.tapes.IsEmpty() ? 0 : m_media.tapes[0].wId;
}

// Mode 0 wants the exact size, mode 1 a tape that is not smaller, and other modes the nearest. For
// a width of 100, tapes of 90 and 120 give 120 in mode 1 and 90 in mode 2. On equal distance the
// earlier tape stays.
BOOL CVXPrinter::FindTapeBySize(LONG width, LONG length, DWORD flags, int mode, _TAPELIST* output, int subKind) const
{
    if (flags == 0) return FALSE;
    long long best = -1;
    const _TAPELIST* pick = nullptr;
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        const _TAPELIST& t = m_media.tapes[i];
        if (t.dwFlags & TAPE_NOT_OFFERED) continue;
        if (subKind && t.bSubKind != subKind) continue;
        bool useLength;
        // Flag 4 forces the length into the comparison. Otherwise it counts only if given and if
        // the tape has a fixed length, since continuous tape fits any.
        if (flags & 4) useLength = true;
        else if (length == 0) useLength = false;
        else useLength = (t.dwFlags & (TAPE_FIXED | TAPE_DIECUT)) != 0;
        if (mode == 0 && (t.sWidth != width || (useLength && t.sLength != length))) continue;
        if (mode == 1 && (t.sWidth < width || (useLength && t.sLength < length))) continue;
        long long d = (long long)(t.sWidth - width) * (t.sWidth - width);
        if (useLength) d += (long long)(t.sLength - length) * (t.sLength - length);
        if (best < 0 || d < best) { best = d; pick = &t; }
    }
    if (!pick) return FALSE;
    if (output) *output = *pick;
    return TRUE;
}

// Finds the tape for a width, length and material given as codes in whole millimetres. Die-cut
// tapes are tried first when a length is given, then continuous ones, then any tape of the
// material, and at last the first tape.
_TAPELIST CVXPrinter::MatchTapeCode(int widthMm, int lengthMm, int material) const
{
    auto materialOk = [material](const _TAPELIST& t) {
        if (material == 0x8A || material == 0x8B) return (t.dwFlags & 0x40) != 0;
        if (material == 0x10) return (t.dwFlags & 0x20) != 0;
        return (t.dwFlags & 0x60) == 0;
    };
    auto mm = [](SHORT mm10) { return (mm10 + 5) / 10; };
    const BYTE series = BYTE(m_media.dwPrinterId & 0xFF);
    const auto& tapes = m_media.tapes;
    if (lengthMm) {
        // For these series the size alone decides, and the material is not looked at.
        if (series == '1' || series == '2' || series == 'A' || series == '6') {
            for (INT_PTR i = 0; i < tapes.GetSize(); ++i) {
                if (mm(tapes[i].sWidthMm) == widthMm && mm(tapes[i].sLengthMm) == lengthMm) return tapes[i];
            }
        } else {
            for (INT_PTR i = 0; i < tapes.GetSize(); ++i) {
                const _TAPELIST& t = tapes[i];
                if (!(t.dwFlags & TAPE_DIECUT) || !materialOk(t) || t.bSubKind > 1) continue;
                int w = widthMm, l = lengthMm;
                // The table holds the two sides of such a tape exchanged, so 102 by 51 is compared
                // as 51 by 102.
                if (m_driverKind != 0 && (t.dwFlags & TAPE_SIDES_EXCHANGED)) std::swap(w, l);
                if (mm(t.sWidthMm) == w && mm(t.sLengthMm) == l) return t;
            }
        }
    }
    for (INT_PTR i = 0; i < tapes.GetSize(); ++i) {
        const _TAPELIST& t = tapes[i];
        if ((t.dwFlags & TAPE_DIECUT) || !materialOk(t) || t.bSubKind >= 2) continue;
        if (m_driverKind != 0 && (t.dwFlags & TAPE_WIDTH_TOLERANCE)) {
            // A width of 35 tenths rounds to 4, but the code may say 3. The tolerance of less than
            // 10 tenths accepts both.
            if (std::abs(t.sWidthMm - widthMm * 10) < 10) return t;
        } else if (mm(t.sWidthMm) == widthMm) {
            return t;
        }
    }
    for (INT_PTR i = 0; i < tapes.GetSize(); ++i) {
        if (materialOk(tapes[i])) return tapes[i];
    }
    return tapes.IsEmpty() ? _TAPELIST() : tapes[0];
}

_TAPELIST CVXPrinter::GetFirstOfferedTape() const
{
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        if (!(m_media.tapes[i].dwFlags & TAPE_NOT_OFFERED)) return m_media.tapes[i];
    }
    return _TAPELIST();
}

BOOL CVXPrinter::GetTapeName(CString& output, BOOL inchName, LONG width, LONG length, WORD tapeId) const
{
    _TAPELIST t;
    if (tapeId) t = FindTapeById(tapeId);
    // Without a usable id the nearest offered tape is named, with the length taken into account.
    if (!t.wId && !FindTapeBySize(width, length, 4, 2, &t)) return FALSE;
    output = inchName ? t.szName2 : t.szName;
    return TRUE;
}

WORD CVXPrinter::ToWindowsPaperCode(WORD id) const
{
    // For unclassified drivers the ids are the Windows codes themselves.
    if (m_driverKind == 0) return id;
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        if (m_media.tapes[i].wId == id) return m_media.tapes[i].wPaperCode;
    }
    return id;
}

WORD CVXPrinter::FromWindowsPaperCode(WORD code) const
{
    if (m_driverKind == 0) return code;
    for (INT_PTR i = 0; i < m_media.tapes.GetSize(); ++i) {
        // Several tapes may share a code; the first one in the table answers.
        if (m_media.tapes[i].wPaperCode == code) return m_media.tapes[i].wId;
    }
    return code;
}

_FORM CVXPrinter::FindForm(WORD id) const
{
    for (INT_PTR i = 0; i < m_media.forms.GetSize(); ++i) {
        if (m_media.forms[i].wId == id) return m_media.forms[i];
    }
    _FORM none;
    // ReadForms stores no form of kind 0, so callers can tell this one from a real form.
    none.wKind = 0;
    return none;
}

_FEED CVXPrinter::FindFeedByMargin(LONG top, LONG bottom) const
{
    const LONG limit = std::min(top, bottom);
    // Going backward gives the last feed that fits the smaller margin. That is the largest one if
    // the table ascends; a blank feed means that none fits.
    for (INT_PTR i = m_feeds.GetUpperBound(); i >= 0; --i) {
        if (m_feeds[i].Margin() <= limit) return m_feeds[i];
    }
    return _FEED();
}

_FEED CVXPrinter::FindFeedByCode(int code) const
{
    for (INT_PTR i = m_feeds.GetUpperBound(); i >= 0; --i) {
        if (int(m_feeds[i].Code()) <= code) return m_feeds[i];
    }
    return _FEED();
}

// Prefers the name of the tape with the given id and builds a text from the sizes only if that
// fails. A width or horizontal resolution of 0 then gives FALSE.
BOOL CVXPrinter::FormatPaperDescription(CString& out, BOOL inch, LONG width, LONG length, LONG split, WORD formatId) const
{
    if (formatId) {
        const _TAPELIST t = FindTapeById(formatId);
        if (t.wId) {
            out = inch ? t.szName2 : t.szName;
            if (!out.IsEmpty()) return TRUE;
        }
    }
    if (width <= 0 || m_resX <= 0) return FALSE;
    // A text from the sizes: "62mm x 100mm", "62mm" for continuous media.
    auto fmt = [&](LONG dots, LONG res) {
        CString s;
        if (inch) s.Format(u"%.2f\"", dots / double(res));
        else s.Format(u"%ldmm", LONG((dots * 254L / res + 5) / 10));
        return s;
    };
    out = fmt(width, m_resX);
    if (length > 0 && m_resY > 0) out += CString(u" x ") + fmt(length, m_resY);
    if (split > 1) {
        CString s;
        s.Format(u" (%ld)", split);
        out += s;
    }
    return TRUE;
}

// The caller owns the returned context and has to delete it. Null means that the printer is closed
// or the context could not be created.
CDC* CVXPrinter::CreatePrinterDC()
{
    if (!IsOpen()) return nullptr;
    // Both bits, 0x10000000 and 0x800000, must be set. The chosen print modes are then written out
    // before the context is made, because it takes its settings from the DEVMODE and the private
    // area.
    if ((m_caps & 0x10800000) == 0x10800000) {
        WritePrintModes();
        SetDevMode(m_devmode.Get());
    }
    m_dcWasReset = 0;
    auto dc = std::make_unique<CPrinterDC>();
    if (!dc->CreateDC(View(m_deviceName).c_str(), m_devmode.Get(), m_devmode.Private(), m_devmode.PrivateSize())) return nullptr;
    return dc.release();
}
