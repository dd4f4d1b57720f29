// Per-model tables: tape names of papers, family name prefixes, model corrections.
#include "vx/printer/vxprinter.h"

#include "vx/gdi/dc.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cwctype>

namespace {

// Holds the tables and corrections that depend on the printer model. TranslateTapeName picks a
// table by the series and model bytes of the printer id, completes one tape name from the other,
// and returns a category from which BuildTapeListFromPapers derives the tape flags. The remaining
// functions recognise printers by name prefix, correct the paper sizes and print offsets of
// certain drivers, and add or strip the suffix that keeps the special-tape form of a printer apart
// from its plain form.
struct TapeRow {
    const char16_t* first;
    const char16_t* second;
    int category;
    WORD id;
};

// Label group: the 14 die-cut rows, then the 7 continuous rows.
constexpr TapeRow kLabelRows[] = {
    {u"17mm x 54mm", u"2/3\" x 2-1/8\"", 10, 0x10D},
    {u"17mm x 87mm", u"2/3\" x 3-7/16\"", 10, 0x10E},
    {u"23mm x 23mm", u"10/11\" x 10/11\"", 10, 0x172},
    {u"29mm x 90mm", u"1-1/7\" x 3-1/2\"", 10, 0x10F},
    {u"38mm x 90mm", u"1-1/2\" x 3-1/2\"", 10, 0x110},
    {u"62mm x 29mm", u"2-3/7\" x 1-1/7\"", 10, 0x112},
    {u"62mm x 100mm", u"2-3/7\" x 4\"", 10, 0x113},
    {u"102mm x 51mm", u"4\" x 2\"", 15, 0x16D},
    {u"102mm x 152mm", u"4\" x 6\"", 10, 0x16E},
    {u"39mm x 48mm", u"1-8/15\" x 1-8/9\"", 10, 0x16F},
    {u"52mm x 29mm", u"2\" x 1-1/7\"", 10, 0x176},
    {u"12mm Dia", u"1/2\" Dia", 11, 0x16A},
    {u"24mm Dia", u"1\" Dia", 12, 0x16B},
    {u"58mm Dia", u"2-1/3\" Dia", 13, 0x111},
    {u"12mm", u"1/2\"", 1, 0x101},
    {u"29mm", u"1-1/7\"", 1, 0x102},
    {u"38mm", u"1-1/2\"", 1, 0x108},
    {u"50mm", u"2\"", 1, 0x106},
    {u"54mm", u"2-1/8\"", 1, 0x105},
    {u"62mm", u"2-3/7\"", 1, 0x103},
    {u"102mm", u"4\"", 1, 0x104},
};

// A row id has a meaning only together with its table: 0x101 is 6mm here and 12mm among the label
// rows.
constexpr TapeRow kTapeRows[] = {
    {u"3.5mm", u"9/64\"", 2, 0x107},
    {u"6mm", u"1/4\"", 1, 0x101},
    {u"9mm", u"3/8\"", 1, 0x102},
    {u"12mm", u"1/2\"", 1, 0x103},
    {u"18mm", u"3/4\"", 1, 0x104},
    {u"24mm", u"1\"", 1, 0x105},
    {u"36mm", u"1 1/2\"", 1, 0x106},
};

// The length limit is part of the name, so a plain "6mm" does not match here, although the ids are
// those of the tape table.
constexpr TapeRow kShortTapeRows[] = {
    {u"3.5mm (max length: 300mm)", u"9/64\" (max length: 11.81\")", 2, 0x107},
    {u"6mm (max length: 300mm)", u"1/4\" (max length: 11.81\")", 1, 0x101},
    {u"9mm (max length: 300mm)", u"3/8\" (max length: 11.81\")", 1, 0x102},
    {u"12mm (max length: 300mm)", u"1/2\" (max length: 11.81\")", 1, 0x103},
};

// The tape rows plus one of category 14, for which BuildTapeListFromPapers sets flag 0x20;
// MatchTapeCode looks for that flag when the material is 0x10.
constexpr TapeRow kRfidRows[] = {
    {u"3.5mm", u"9/64\"", 2, 0x107},
    {u"6mm", u"1/4\"", 1, 0x101},
    {u"9mm", u"3/8\"", 1, 0x102},
    {u"12mm", u"1/2\"", 1, 0x103},
    {u"18mm", u"3/4\"", 1, 0x104},
    {u"24mm", u"1\"", 1, 0x105},
    {u"36mm", u"1 1/2\"", 1, 0x106},
    {u"SZ 24mm (RFID)", u"SZ 1\" (RFID)", 14, 0x183},
};

constexpr TapeRow kSheetARows[] = {
    {u"A7", u"A7", 5, 0x109},
    {u"A6", u"A6", 5, 0x46},
};

constexpr TapeRow kSheetBRows[] = {
    {u"A4", u"A4", 6, 0x9},
    {u"Infinite", u"Infinite", 6, 0x102},
    {u"Legal", u"Legal", 6, 0x5},
    {u"Letter", u"Letter", 6, 0x1},
};

// Family prefixes. The sixth, another firm's label printers sold for the family, is ours to
// choose: "Vellix LP-".
constexpr const char16_t* kFamilyPrefixes[] = {u"Quillon VX-", u"Quillon Q-", u"Quillon JD-", u"R-VAL",
                                              u"Vellix LP-", u"Quillon STAMP"};

// Other makers' printers are never looked up. The Parts leave the seven three-letter
// prefixes open; these are placeholders of our own, not real makers' names.
constexpr const char16_t* kOtherMakerPrefixes[] = {u"OM1", u"OM2", u"OM3", u"OM4", u"OM5", u"OM6", u"OM7"};

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::towlower(wint_t(s[i])) != std::towlower(wint_t(prefix[i]))) return false;
    }
    return true;
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix)
{
    // substr stops at the end of a short s, so a name shorter than the prefix compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}

// dst must hold kTapeNameLen characters. They are zeroed first, so the name stays terminated even
// when it is cut to kTapeNameLen - 1.
void CopyName(WCHAR* dst, const CString& s)
{
    std::fill(dst, dst + kTapeNameLen, u'\0');
    std::u16string_view v(s.GetString());
    std::copy_n(v.begin(), std::min<size_t>(v.size(), kTapeNameLen - 1), dst);
}

// Tries the second names before the first ones and overwrites the other name from the row. A paper
// with one text in both names works as well: 12mm given twice ends as 12mm and 1/2", and so does
// 1/2" given twice. Without a match nothing changes and the result is 0.
template <size_t N>
int SearchTwoWay(const TapeRow (&rows)[N], CString& first, CString& second, _TAPELIST* tape)
{
    for (const auto& r : rows) {
        if (second == r.second) {
            first = CString(std::u16string_view(r.first).substr(0, kTapeNameLen).data());
            if (tape) tape->wId = r.id;
            return r.category;
        }
    }
    for (const auto& r : rows) {
        if (first == r.first) {
            second = r.second;
            if (tape) tape->wId = r.id;
            return r.category;
        }
    }
    return 0;
}

// The sheet rows carry the same text in both columns, so there is no second name to fill in.
template <size_t N>
int SearchFirst(const TapeRow (&rows)[N], const CString& first, _TAPELIST* tape)
{
    for (const auto& r : rows) {
        if (first == r.first) {
            if (tape) tape->wId = r.id;
            return r.category;
        }
    }
    return 0;
}

} // namespace

// The low byte of the id is the series and the next one the model: 0x5930 is series '0', model
// 'Y', and leads to the short tapes. A result of 0 makes BuildTapeListFromPapers mark the paper
// TAPE_NOT_OFFERED.
int TranslateTapeName(DWORD printerId, CString& firstName, CString& secondName, _TAPELIST* tape)
{
    if (firstName.IsEmpty() || secondName.IsEmpty()) return 0;
    const BYTE series = BYTE(printerId & 0xFF), model = BYTE((printerId >> 8) & 0xFF);
    int category = 0;
    switch (series) {
    case '0':
        if (model >= 'O' && model <= 'S') category = SearchTwoWay(kLabelRows, firstName, secondName, tape);
        else if (model == 'Y') category = SearchTwoWay(kShortTapeRows, firstName, secondName, tape);
        else category = SearchTwoWay(kTapeRows, firstName, secondName, tape);
        break;
    case '4': category = SearchTwoWay(kLabelRows, firstName, secondName, tape); break;
    case '3': category = SearchTwoWay(kRfidRows, firstName, secondName, tape); break;
    case '2': category = SearchFirst(kSheetARows, firstName, tape); break;
    case '6': category = SearchFirst(kSheetBRows, firstName, tape); break;
    // An unknown series leaves both names and the tape as they came.
    default: return 10;
    }
    if (category && tape) {
        CopyName(tape->szName, firstName);
        CopyName(tape->szName2, secondName);
    }
    return category;
}

// Moves models 'O' to 'S' of series '0' to series '4', as from 0x4F30 to 0x4F34. The higher bits
// stay, the special-tape bit included. Ids have to pass through here before they are compared.
DWORD NormalizePrinterId(DWORD id)
{
    const BYTE series = BYTE(id & 0xFF), model = BYTE((id >> 8) & 0xFF);
    if (series == '0' && model >= 'O' && model <= 'S') return (id & ~DWORD(0xFF)) | '4';
    return id;
}

BOOL IsFamilyPrinterName(LPCTSTR name)
{
    if (!name) return FALSE;
    for (auto p : kFamilyPrefixes) {
        if (StartsWithNoCase(name, p)) return TRUE;
    }
    return FALSE;
}

BOOL IsOtherMakerName(LPCTSTR name)
{
    if (!name) return FALSE;
    for (auto p : kOtherMakerPrefixes) {
        // The first three characters decide, whatever follows them.
        if (StartsWithNoCase(name, std::u16string_view(p).substr(0, 3))) return TRUE;
    }
    return FALSE;
}

// Sizes are in tenths of a millimetre, so 5.9 mm becomes 6 mm. The length grows with each call,
// for the first group from 1000 to 1042 and then to 1084, so a DEVMODE should pass through once.
void ApplyModelDevModeFixes(LPCTSTR driverName, DEVMODEW* dm)
{
    if (!dm) return;
    const std::u16string_view d = driverName ? driverName : u"";
    if ((dm->dmFields & DM_PAPERWIDTH) && dm->dmPaperWidth == 59) dm->dmPaperWidth = 60;
    if (dm->dmFields & DM_PAPERLENGTH) {
        if (StartsWith(d, u"Quillon VX-31") || StartsWith(d, u"Quillon VX-31N")) dm->dmPaperLength = short(dm->dmPaperLength + 42);
        else if (StartsWith(d, u"Quillon VX-730") || StartsWith(d, u"Quillon VX-510")) dm->dmPaperLength = short(dm->dmPaperLength + 40);
    }
}

void GetModelExtentFixes(LPCTSTR driverName, DWORD printerId, LONG* maxLengthMm10, LONG* minLengthMm10)
{
    const std::u16string_view d = driverName ? driverName : u"";
    if (maxLengthMm10 && *maxLengthMm10 > 9900) *maxLengthMm10 = 9900;
    if (minLengthMm10) {
        if (StartsWith(d, u"Quillon VX-710C/705D") && *minLengthMm10 == 250) *minLengthMm10 = 280;
        // A minimum of 100 becomes 127, while 128 and more stay as they are.
        if ((printerId & 0xFFFF) == 0x3234 && *minLengthMm10 < 128) *minLengthMm10 = 127;
    }
}

int GetPrintShift(const CVXPrinter& printer, CDC* dc)
{
    const _MEDIARECORD* m = printer.GetMediaRecord();
    if (!dc || !m || printer.GetDriverKind() == 0 || printer.GetMiniDriverVersion() != 0) return 0;
    // The whole id must be 0x30, so an id with a model byte gets no shift.
    if (m->dwPrinterId != 0x30) return 0;
    PageSettingsRecord r;
    printer.GetPageSettings(&r);
    if (r.wOrientation == 1) return 0;
    const int offsetY = dc->GetDeviceCaps(PHYSICALOFFSETY), height = dc->GetDeviceCaps(PHYSICALHEIGHT);
    const LONG w = r.lWidth;
    const std::u16string_view d = printer.DriverName();
    const int xres = printer.GetResolution().cx;
    if (xres == 180) {
        // Widths match with a play of one, here 127 to 129, and the driver's own offset or height
        // must agree too. An offset of 5 at 180 dots per inch is the same distance as 10 at 360.
        if (w >= 127 && w <= 129 && (StartsWith(d, u"Quillon VX-410D") || StartsWith(d, u"Quillon VX-420/425")) && offsetY == 5) return 6;
        if (((w >= 83 && w <= 85) || (w >= 63 && w <= 65)) && offsetY == 5) return 4;
        if (w >= 41 && w <= 43 && height == 43) return 1;
    } else if (xres == 360) {
        if (w >= 83 && w <= 85 && height == 85) return 1;
        if (((w >= 127 && w <= 129) || (w >= 255 && w <= 257)) && offsetY == 10) return 2;
    }
    return 0;
}

int GetPrivateOptionByteOffset(LPCTSTR driverName)
{
    const std::u16string_view d = driverName ? driverName : u"";
    // The two names must match entirely, case included; a null name takes the general offset.
    return (d == u"Quillon WB-20" || d == u"Quillon WB-25") ? 269 : 265;
}

CString GetSpecialTapeSuffix()
{
    CString s;
    // The text comes from the resources, so a name stored earlier is recognised only while the
    // same text is loaded.
    if (vx::LoadString(s, 5435) && !s.IsEmpty()) return CString(u"(") + s + u")";
    return CString(u"(Special Tape)");
}

CString AppendSpecialTapeSuffix(const CString& name)
{
    return HasSpecialTapeSuffix(name) ? name : name + GetSpecialTapeSuffix();
}

// Cuts at the first suffix and drops whatever follows it. Open uses this to get the device name
// that it passes to the print system.
CString RemoveSpecialTapeSuffix(const CString& name)
{
    const int at = name.Find(GetSpecialTapeSuffix());
    return at < 0 ? name : name.Left(at);
}

BOOL HasSpecialTapeSuffix(const CString& name)
{
    return name.Find(GetSpecialTapeSuffix()) >= 0;
}
