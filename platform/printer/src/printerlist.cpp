// The editor's list of opened printers and the enumeration of installed ones.
#include "vx/printer/vxprinter.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/base/regvalue.h"
#include "vx/print/models.h"
#include "vx/print/printers.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cwctype>

namespace {

// Keeps the opened printers together with the name and id of the current one, and lists the
// printers installed on the system. A request goes from SelectDefaultPrinter or GetCurrentPrinter
// to FindOrAddPrinter, which searches the list, opens by name, then by id, and at last takes a
// printer that EnumPrinters reports. AddPrinter takes ownership of the raw pointer, so a pointer
// handed out lives until RemoveAll. The current printer is held as name and id, not as a pointer,
// and is looked up afresh at each request.
constexpr UINT IDS_DEFAULT_PRINTER = 310;
constexpr UINT IDS_NO_COMPATIBLE_DRIVER = 316;

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
    }
    return true;
}

// "%lx,%lu"; false when the text does not have that form.
bool ParseRemembered(std::u16string_view s, DWORD& modes, DWORD& adjust)
{
    const size_t comma = s.find(u',');
    // Both halves must be present: "1f," and ",5" are refused. The outputs are written at the very
    // end, so a failure leaves them untouched.
    if (comma == std::u16string_view::npos || comma == 0 || comma + 1 >= s.size()) return false;
    unsigned long long m = 0, a = 0;
    for (size_t i = 0; i < comma; ++i) {
        const char16_t c = s[i];
        int d = (c >= u'0' && c <= u'9') ? c - u'0' : (c >= u'a' && c <= u'f') ? c - u'a' + 10 : (c >= u'A' && c <= u'F') ? c - u'A' + 10 : -1;
        // Testing before the multiplication keeps m at 0xFFFFFFF or less, so one more digit gives
        // 0xFFFFFFFF at most.
        if (d < 0 || m > 0xFFFFFFFull) return false;
        m = m * 16 + unsigned(d);
    }
    for (size_t i = comma + 1; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9' || a > 0xFFFFFFFull) return false;
        a = a * 10 + unsigned(s[i] - u'0');
    }
    if (m > 0xFFFFFFFFull || a > 0xFFFFFFFFull) return false;
    modes = DWORD(m);
    adjust = DWORD(a);
    return true;
}

} // namespace

CPrinterList& GetPrinterList()
{
    static CPrinterList list;
    return list;
}

CPrinterList::~CPrinterList() { RemoveAll(); }

void CPrinterList::RemoveAll()
{
    // Printers are closed while they still exist; pointers handed out earlier are dead once the
    // list is cleared.
    for (auto& p : m_printers) p->Close();
    m_printers.clear();
    m_currentName.Empty();
    m_currentId = 0;
}

// An id of 0 selects the search by display name, with exact case. Any other id is compared with
// the media record and the name is ignored, so a printer without a record cannot be found by id.
CVXPrinter* CPrinterList::FindPrinter(LPCTSTR name, DWORD printerId) const
{
    for (const auto& p : m_printers) {
        if (printerId == 0) {
            if (name && p->DisplayName() == CString(name)) return p.get();
        } else if (const _MEDIARECORD* m = p->GetMediaRecord(); m && m->dwPrinterId == printerId) {
            return p.get();
        }
    }
    return nullptr;
}

// Takes ownership, so the caller must have released its own pointer. The remembered settings are
// stored under the display name, which therefore has to be final by now.
void CPrinterList::AddPrinter(CVXPrinter* printer)
{
    if (!printer) return;
    m_printers.emplace_back(printer);
    if (!m_rememberSettings) return;
    const std::u16string v = vx::CurrentProfile().GetProfileStringW(u"Settings\\Print", printer->DisplayName(), u"");
    DWORD modes = 0, adjust = 0;
    if (!v.empty() && ParseRemembered(v, modes, adjust)) {
        // 0xFFFFFFFF leaves the print modes as they are, while the length adjustment is still
        // applied.
        if (modes != 0xFFFFFFFF) printer->SetPrintModeFlags(modes);
        printer->SetLengthAdjustment(LONG(adjust));
    }
}

void CPrinterList::SaveSettings() const
{
    if (!m_rememberSettings) return;
    for (const auto& p : m_printers) {
        CString v;
        v.Format(u"%lx,%lu", static_cast<unsigned long>(p->GetPrintModeFlags()), static_cast<unsigned long>(DWORD(p->GetLengthAdjustment())));
        vx::CurrentProfile().WriteProfileStringW(u"Settings\\Print", p->DisplayName(), v);
    }
}

CVXPrinter* CPrinterList::FindOrAddPrinter(LPCTSTR name, DWORD printerId)
{
    if (CVXPrinter* p = FindPrinter(name, 0)) return p;
    auto printer = std::make_unique<CVXPrinter>();
    // An id goes to Open here only with the special-tape bit 0x10000: 0x13234 is passed on, while
    // 0x3234 becomes 0 and the name alone decides.
    if (printer->Open(name, (printerId & 0x10000) ? printerId : 0)) {
        CVXPrinter* raw = printer.release();
        AddPrinter(raw);
        return raw;
    }
    if (printerId) {
        if (CVXPrinter* p = FindPrinter(nullptr, printerId)) return p;
        WCHAR found[kPrinterNameLen] = {};
        if (FindPrinterNameById(printerId, found, kPrinterNameLen, name)) {
            if (CVXPrinter* p = FindPrinter(found, 0)) return p;
            printer->Open(found, 0);
        }
    }
    if (!printer->IsOpen()) {
        // The last resort goes from family printers to the default printer and then to the others.
        // The message appears as soon as no family printer opens, even if a later choice succeeds.
        if (!OpenFirstEnumerated(printer.get(), ENUM_FAMILY)) {
            RtlAwareMessageBoxId(IDS_NO_COMPATIBLE_DRIVER, MB_OK | MB_ICONEXCLAMATION);
            if (!OpenFirstEnumerated(printer.get(), ENUM_DEFAULT)) OpenFirstEnumerated(printer.get(), ENUM_OTHERS);
        }
    }
    if (!printer->IsOpen()) return nullptr;
    // A fallback may open a printer already in the list.
    if (CVXPrinter* p = FindPrinter(printer->DisplayName(), 0)) return p;
    CVXPrinter* raw = printer.release();
    AddPrinter(raw);
    return raw;
}

CVXPrinter* CPrinterList::GetCurrentPrinter()
{
    if (m_printers.empty()) SelectDefaultPrinter(u"");
    if (m_currentName.IsEmpty() && m_currentId == 0) return nullptr;
    return FindOrAddPrinter(m_currentName, m_currentId);
}

void CPrinterList::SetCurrentPrinter(CVXPrinter* printer)
{
    if (!printer) return;
    m_currentName = printer->DisplayName();
    const _MEDIARECORD* m = printer->GetMediaRecord();
    m_currentId = m ? m->dwPrinterId : 0;
}

BOOL CPrinterList::GetCurrentPrinterKey(CString& out, BOOL byId) const
{
    if (byId) {
        // The low 16 bits decide whether there is an id, but the whole value is written: 0x3234
        // gives "3234" and 0x13234 gives "13234".
        if (m_currentId & 0xFFFF) out.Format(u"%04X", static_cast<unsigned>(m_currentId));
        else out.Empty();
    } else {
        out = m_currentName;
    }
    return !out.IsEmpty();
}

BOOL CPrinterList::SelectDefaultPrinter(LPCTSTR name)
{
    CString want = name ? name : u"";
    // The sources are asked in order: DefPrn, DefVxPrn, the last installed printer in the
    // registry, then a resource string. The first text that is not empty wins.
    if (want.IsEmpty()) {
        auto& prof = vx::CurrentProfile();
        want = CString(prof.GetProfileStringW(u"Settings", u"DefPrn", u"").c_str());
        if (want.IsEmpty()) want = CString(prof.GetProfileStringW(u"Settings", u"DefVxPrn", u"").c_str());
        if (want.IsEmpty()) {
            std::u16string company = prof.RegistryKey();
            if (company.empty()) company = u"Quillon Industries, Ltd.";
            const CString path = CString(u"Software\\") + company.c_str() + u"\\Vellix\\Driver\\Setup";
            if (std::u16string last; ReadRegString(HKEY_LOCAL_MACHINE, path.View(), u"LastInstalledPrinter", last))
                want = CString(last.c_str());
        }
        if (want.IsEmpty()) want = vx::LoadStringOrEmpty(IDS_DEFAULT_PRINTER);
    }
    CVXPrinter* p = FindOrAddPrinter(want, 0);
    if (!p) return FALSE;
    SetCurrentPrinter(p);
    // When a fallback opened another printer, its name replaces DefPrn, so the next search asks
    // for it directly. A difference in case does not count, and a printer without an id is not
    // written.
    if (!EqualsNoCase(m_currentName.GetString(), want.GetString()) && m_currentId != 0) {
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"DefPrn", m_currentName);
    }
    return TRUE;
}

// ---- enumeration

int EnumPrinters(DWORD flags, std::vector<PrinterEntry>* entries)
{
    if (entries) entries->clear();
    const auto printers = vx::print::ListPrinters();
    // ENUM_DEFAULT overrides the other flags and yields one entry at most.
    if (flags & ENUM_DEFAULT) {
        for (const auto& p : printers) {
            if (!p.isDefault) continue;
            if (entries) entries->push_back({CString(p.name.c_str()), CString(p.port.c_str()), CString(), CString(p.driverName.c_str())});
            return 1;
        }
        return 0;
    }
    int count = 0;
    for (const auto& p : printers) {
        const CString name(p.name.c_str());
        CString info;
        int result = 0;
        if (!IsOtherMakerName(name)) result = FindDriverInfoDll(CString(p.driverName.c_str()), info);
        if (result == 0) {
            if ((flags & ENUM_OTHERS) && !IsFamilyPrinterName(name) && entries) {
                entries->push_back({name, CString(p.port.c_str()), CString(), CString(p.driverName.c_str())});
            }
            continue;
        }
        // The count covers family printers whatever the flags ask for, so with ENUM_OTHERS it is
        // not the number of entries. Result 2 stands for two printers, the plain and the
        // special-tape form.
        count += result == 2 ? 2 : 1;
        if ((flags & ENUM_FAMILY) && entries) {
            entries->push_back({name, CString(p.port.c_str()), info, CString(p.driverName.c_str())});
            if (result == 2) entries->push_back({AppendSpecialTapeSuffix(name), CString(p.port.c_str()), info, CString(p.driverName.c_str())});
        }
    }
    return count;
}

int EnumPrinterList(DWORD flags, std::vector<PrinterEntry>* entries) { return EnumPrinters(flags, entries); }

int EnumerateInstalledPrinters(int, std::vector<PrinterEntry>* entries)
{
    const auto printers = vx::print::ListPrinters();
    if (entries) {
        entries->clear();
        for (const auto& p : printers) entries->push_back({CString(p.name.c_str()), CString(p.port.c_str()), CString(), CString(p.driverName.c_str())});
    }
    return int(printers.size());
}

// Rates the family printers against the id and copies out the best name: 1 for the same series
// byte, 2 for the same low 16 bits, 3 for the full id, 4 for the full id under the preferred name,
// 5 for a special-tape match. On equal scores the earlier printer stays.
BOOL FindPrinterNameById(DWORD id, LPTSTR buffer, int size, LPCTSTR preferredName)
{
    // Both sides are normalized, so an id of 0x4F30 meets a driver that reports 0x4F34.
    id = NormalizePrinterId(id);
    if ((id & 0xFFFF) == 0 || !buffer || size <= 0) return FALSE;
    std::vector<PrinterEntry> entries;
    EnumPrinters(ENUM_FAMILY, &entries);
    int best = 0;
    CString bestName;
    for (const auto& e : entries) {
        // The plain entry of the same driver is rated too and gets the suffix if it matches, so
        // its suffixed twin needs no second query.
        if (HasSpecialTapeSuffix(e.name)) continue;
        auto lib = LoadDriverLibrary(e.infoDll);
        if (!lib) continue;
        const std::string n8 = vx::ToAnsi(e.name.GetString());
        const LONG v = lib->MyDeviceCapabilities(n8.c_str(), "", VXDC_PRINTERID, nullptr, nullptr);
        if (v == -1) continue;
        const DWORD theirs = NormalizePrinterId(DWORD(v));
        int score = 0;
        if ((theirs & 0xFF) == (id & 0xFF)) score = 1;
        if ((theirs & 0xFFFF) == (id & 0xFFFF)) score = 2;
        if (id & 0x10000) {
            const LONG caps = lib->MyDeviceCapabilities(n8.c_str(), "", VXDC_CAPS, nullptr, nullptr);
            // For 0x13234, a driver that reports 0x3234 and capability 0x40000 has score 2 here
            // and wins at once under the suffixed name.
            if (caps != -1 && (DWORD(caps) & 0x40000) && score >= 2) {
                bestName = AppendSpecialTapeSuffix(e.name);
                best = 5;
                break;
            }
        }
        if (theirs == id) score = 3;
        if (theirs == id && preferredName && e.name == CString(preferredName)) {
            bestName = e.name;
            best = 4;
            break;
        }
        if (score > best) {
            best = score;
            bestName = e.name;
        }
    }
    if (!best) return FALSE;
    const size_t n = std::min<size_t>(size_t(bestName.GetLength()), size_t(size - 1));
    std::copy_n(bestName.GetString(), n, buffer);
    buffer[n] = 0;
    return TRUE;
}

BOOL GetDefaultPrinterName(CString& out)
{
    std::vector<PrinterEntry> entries;
    if (EnumPrinters(ENUM_DEFAULT, &entries) == 0 || entries.empty()) return FALSE;
    out = entries.front().name;
    return TRUE;
}

void FillPrinterComboBox(DWORD flags, CComboBox* combo, LPCTSTR selectName)
{
    if (!combo) return;
    std::vector<PrinterEntry> entries;
    EnumPrinters(flags, &entries);
    combo->ResetContent();
    if (entries.empty()) {
        combo->EnableWindow(FALSE);
        return;
    }
    combo->EnableWindow(TRUE);
    for (const auto& e : entries) combo->AddString(e.name);
    // A name that is missing from the box falls back to the first entry.
    int sel = selectName ? combo->FindStringExact(-1, selectName) : -1;
    combo->SetCurSel(sel < 0 ? 0 : sel);
}

// Tries the entries in their order. The id passed is 0, so a suffix in the entry's name is what
// asks Open for special tape.
BOOL OpenFirstEnumerated(CVXPrinter* printer, DWORD flags)
{
    if (!printer) return FALSE;
    std::vector<PrinterEntry> entries;
    EnumPrinters(flags, &entries);
    for (const auto& e : entries) {
        if (printer->Open(e.name, 0)) return TRUE;
    }
    return FALSE;
}
