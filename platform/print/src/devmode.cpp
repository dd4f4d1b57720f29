// Device settings, device capabilities from the queue's PPD, and the driver's settings calls.
#include "vx/print/devmode.h"
#include "vx/print/lookupscope.h"
#include "lookups.h"

#include "vx/base/codepage.h"
#include "vx/print/models.h"

// The PPD calls are the only way to read a queue's PPD with the installed libcups.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <unistd.h>

namespace vx::print {

// ---- DevModeBuffer

DevModeBuffer::DevModeBuffer(size_t privateBytes)
    : dm_(std::make_unique<DEVMODEW>()), privateBytes_(privateBytes, 0)
{
    dm_->dmSize = WORD(sizeof(DEVMODEW));
    dm_->dmDriverExtra = WORD(privateBytes);
}

// The structure is held by a unique_ptr, so a copy allocates its own: changing one buffer leaves
// the other as it was. A source that holds no structure leaves this one without one too.
DevModeBuffer& DevModeBuffer::operator=(const DevModeBuffer& other)
{
    if (this == &other) return *this;
    dm_ = other.dm_ ? std::make_unique<DEVMODEW>(*other.dm_) : nullptr;
    privateBytes_ = other.privateBytes_;
    return *this;
}

// ---- 8-bit copy

namespace {

// Stores the low byte first whatever the machine's byte order: 0x0123 in 2 bytes becomes 23 01.
// The vector is not grown, so it must already cover off + bytes.
void Put(std::vector<BYTE>& b, size_t off, unsigned v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b[off + size_t(i)] = BYTE(v >> (8 * i));
}

// The inverse of Put. The result is unsigned; callers that want a signed field cast it to short.
unsigned Get(const BYTE* p, int bytes)
{
    unsigned v = 0;
    for (int i = 0; i < bytes; ++i) v |= unsigned(p[i]) << (8 * i);
    return v;
}

void PutName(std::vector<BYTE>& b, size_t off, const WCHAR* name, int maxChars)
{
    // The wide name may fill its array without a terminator, so the search stops at maxChars.
    std::u16string_view s(name, std::find(name, name + maxChars, u'\0') - name);
    const std::string a = vx::ToAnsi(s);
    // At most 31 of the 32 bytes are written, counted after the conversion to 8-bit text. The last
    // one keeps the zero the vector was created with and ends the name.
    std::memcpy(b.data() + off, a.data(), std::min<size_t>(a.size(), 31));
}

void GetName(const BYTE* p, WCHAR* name, int maxChars)
{
    // Looks at 31 bytes at most, so a name field without a terminator does not run into the
    // version that follows it.
    const size_t n = size_t(std::find(p, p + 31, BYTE(0)) - p);
    const std::u16string w = vx::FromAnsi(std::string_view(reinterpret_cast<const char*>(p), n));
    std::fill(name, name + maxChars, u'\0');
    std::copy_n(w.begin(), std::min<size_t>(w.size(), size_t(maxChars - 1)), name);
}

// Offsets of the 8-bit layout.
constexpr size_t kOffVersion = 32, kOffFields = 40, kOffShorts = 44, kOffForm = 70, kOffLogPixels = 102;

} // namespace

// Lays the settings out field by field at fixed offsets instead of copying the struct, whose wide
// names give it other offsets. The driver's private bytes follow at kDevModeA. FromAnsiDevMode
// reads the same layout, so a change here needs its counterpart there.
std::vector<BYTE> ToAnsiDevMode(const DEVMODEW& dm, const BYTE* privateBytes, size_t privateSize)
{
    std::vector<BYTE> b(kDevModeA + privateSize, 0);
    PutName(b, 0, dm.dmDeviceName, CCHDEVICENAME);
    Put(b, kOffVersion, dm.dmFormatVersion, 2);
    Put(b, kOffVersion + 2, dm.dmDriverVersion, 2);
    // The size of the 8-bit layout, not dm.dmSize, which counts the wide structure.
    // FromAnsiDevMode refuses data with another value here.
    Put(b, kOffVersion + 4, WORD(kDevModeA), 2);
    Put(b, kOffVersion + 6, WORD(privateSize), 2);
    Put(b, kOffFields, dm.dmFields, 4);
    // The order of this list is the layout: 13 values of 2 bytes fill offsets 44 to 69, and the
    // form name starts at 70. An entry added or moved would shift those after it.
    const short shorts[] = {dm.dmOrientation, dm.dmPaperSize, dm.dmPaperLength, dm.dmPaperWidth, dm.dmScale,
                            dm.dmCopies, dm.dmDefaultSource, dm.dmPrintQuality, dm.dmColor, dm.dmDuplex,
                            dm.dmYResolution, dm.dmTTOption, dm.dmCollate};
    for (size_t i = 0; i < std::size(shorts); ++i) Put(b, kOffShorts + 2 * i, WORD(shorts[i]), 2);
    PutName(b, kOffForm, dm.dmFormName, CCHFORMNAME);
    Put(b, kOffLogPixels, dm.dmLogPixels, 2);
    // 13 values of 4 bytes from offset 104, right after the 2 bytes of dmLogPixels, up to offset
    // 156.
    const DWORD rest[] = {dm.dmBitsPerPel, dm.dmPelsWidth, dm.dmPelsHeight, dm.dmDisplayFlags, dm.dmDisplayFrequency,
                          dm.dmICMMethod, dm.dmICMIntent, dm.dmMediaType, dm.dmDitherType, dm.dmReserved1,
                          dm.dmReserved2, dm.dmPanningWidth, dm.dmPanningHeight};
    for (size_t i = 0; i < std::size(rest); ++i) Put(b, kOffLogPixels + 2 + 4 * i, rest[i], 4);
    // With a size but no bytes, the private area is still there and stays zero.
    if (privateSize && privateBytes) std::memcpy(b.data() + kDevModeA, privateBytes, privateSize);
    return b;
}

// Checks everything before it writes, so on false both dm and privateBytes are as the caller left
// them.
bool FromAnsiDevMode(const BYTE* data, size_t size, DEVMODEW& dm, std::vector<BYTE>& privateBytes)
{
    if (!data || size < kDevModeA) return false;
    // Read after the check against kDevModeA, so both fields lie inside the data. Each is at most
    // 65535, so their sum cannot overflow.
    const size_t std = Get(data + kOffVersion + 4, 2), extra = Get(data + kOffVersion + 6, 2);
    // Bytes beyond the stated sizes are allowed and ignored: with 30 stated private bytes and 40
    // present, the first 30 are taken.
    if (std != kDevModeA || std + extra > size) return false;
    dm = DEVMODEW();
    GetName(data, dm.dmDeviceName, CCHDEVICENAME);
    dm.dmFormatVersion = WORD(Get(data + kOffVersion, 2));
    dm.dmDriverVersion = WORD(Get(data + kOffVersion + 2, 2));
    // The size in the data was that of the 8-bit layout; in memory the structure is the wide one.
    dm.dmSize = WORD(sizeof(DEVMODEW));
    dm.dmDriverExtra = WORD(extra);
    dm.dmFields = Get(data + kOffFields, 4);
    short* shorts[] = {&dm.dmOrientation, &dm.dmPaperSize, &dm.dmPaperLength, &dm.dmPaperWidth, &dm.dmScale,
                       &dm.dmCopies, &dm.dmDefaultSource, &dm.dmPrintQuality, &dm.dmColor, &dm.dmDuplex,
                       &dm.dmYResolution, &dm.dmTTOption, &dm.dmCollate};
    // The cast brings the sign back: the bytes FC FF read as 65532 and become -4.
    for (size_t i = 0; i < std::size(shorts); ++i) *shorts[i] = short(Get(data + kOffShorts + 2 * i, 2));
    GetName(data + kOffForm, dm.dmFormName, CCHFORMNAME);
    dm.dmLogPixels = WORD(Get(data + kOffLogPixels, 2));
    DWORD* rest[] = {&dm.dmBitsPerPel, &dm.dmPelsWidth, &dm.dmPelsHeight, &dm.dmDisplayFlags, &dm.dmDisplayFrequency,
                     &dm.dmICMMethod, &dm.dmICMIntent, &dm.dmMediaType, &dm.dmDitherType, &dm.dmReserved1,
                     &dm.dmReserved2, &dm.dmPanningWidth, &dm.dmPanningHeight};
    for (size_t i = 0; i < std::size(rest); ++i) *rest[i] = Get(data + kOffLogPixels + 2 + 4 * i, 4);
    privateBytes.assign(data + kDevModeA, data + kDevModeA + extra);
    return true;
}

// ---- PPD

namespace {

// A PPD may state any number: one past what a measure holds stays at its end, and no number
// is none.
LONG PtToMm10(double pt)
{
    // 72 points are one inch, or 254 tenths of a millimetre. Adding 0.5 makes the cast round to
    // the nearest: a width of 595 points is 2099.03 and gives 2099.
    const double v = pt * 254.0 / 72.0 + 0.5;
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it, as it is for a value out of range.
    if (std::isnan(v)) return 0;
    if (v <= double(std::numeric_limits<LONG>::min())) return std::numeric_limits<LONG>::min();
    if (v >= double(std::numeric_limits<LONG>::max())) return std::numeric_limits<LONG>::max();
    return LONG(v);
}

struct StandardSize {
    const char* keyword;
    short code;
};
// The classic codes of the sheet sizes a PPD may carry.
constexpr StandardSize kStandard[] = {{"Letter", 1}, {"Legal", 5}, {"A3", 8}, {"A4", 9}, {"A5", 11},
                                      {"B5", 13}, {"A6", 70}, {"Executive", 7}};

// The server is part of the key, so queues of the same name on two servers have separate entries
// when the program switches between them.
std::string ServerKey(std::u16string_view printer)
{
    return std::string(cupsServer()) + '\n' + vx::ToUtf8(printer);
}

// Guards the three maps and g_scopes; g_lookups is atomic and does without it. ReadDeviceInfo
// locks it, and a std::mutex cannot be locked twice by one thread, so that function must not be
// called with the lock held.
std::mutex g_cacheMutex;
std::map<std::string, DeviceInfo> g_cache;
// Settings stored by SetPrinterDefaults. They live in this process and are not sent to the
// spooler.
std::map<std::string, DevModeBuffer> g_defaults;
// Printers the spooler did not answer for while a lookup scope lives, with the reason.
int g_scopes = 0;
std::map<std::string, std::string> g_missing;
std::atomic<unsigned long> g_lookups{0};

void ReadPpd(ppd_file_t* ppd, DeviceInfo& out);

// Finds the queue among the spooler's destinations, then fetches and reads its PPD. On failure out
// may already be partly filled, which is why ReadDeviceInfo passes a local object.
bool LoadDeviceInfo(std::u16string_view printer, DeviceInfo& out, std::string* error)
{
    const std::string name = vx::ToUtf8(printer);
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* d = cupsGetDest(name.c_str(), nullptr, n, dests);
    if (!d) {
        cupsFreeDests(n, dests);
        if (error) *error = "no printer named \"" + name + "\"";
        return false;
    }
    // The option strings belong to dests, so they are converted before the list is freed. The
    // make-and-model must be set before ReadPpd, which picks the model file by it.
    out = DeviceInfo();
    out.name = std::u16string(printer);
    if (const char* v = cupsGetOption("printer-make-and-model", d->num_options, d->options)) out.makeAndModel = vx::FromUtf8(v);
    if (const char* v = cupsGetOption("device-uri", d->num_options, d->options)) out.deviceUri = vx::FromUtf8(v);
    cupsFreeDests(n, dests);

    const char* ppdPath = cupsGetPPD2(CUPS_HTTP_DEFAULT, name.c_str());
    if (!ppdPath) {
        if (error) *error = "printer \"" + name + "\" has no PPD";
        return false;
    }
    // CUPS returns the name in a buffer that a later call may overwrite, so it is copied.
    const std::string path = ppdPath;
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    // The PPD is a temporary copy that the caller has to delete. Opening has already read it into
    // memory, so it can go at once, also when it did not parse.
    unlink(path.c_str());
    if (!ppd) {
        if (error) *error = "the PPD of \"" + name + "\" cannot be read";
        return false;
    }
    ReadPpd(ppd, out);
    return true;
}

// The capabilities a PPD gives; closes it.
void ReadPpd(ppd_file_t* ppd, DeviceInfo& out)
{
    // Sets the "marked" flags of the default choices; the default paper and the default resolution
    // below are found by them.
    ppdMarkDefaults(ppd);
    out.colour = ppd->color_device != 0;
    out.landscape = true;
    out.maxCopies = 999;
    if (ppd_attr_t* a = ppdFindAttr(ppd, "cupsMaxCopies", nullptr); a && a->value) {
        const int v = std::atoi(a->value);
        // Text that is no number counts as 0 and keeps 999. The upper limit lets the value fit the
        // short dmCopies: "50000" becomes 32000.
        if (v >= 1) out.maxCopies = std::min(v, 32000);
    }
    if (ppd->variable_sizes) {
        out.minWidth = PtToMm10(ppd->custom_min[0]);
        out.minLength = PtToMm10(ppd->custom_min[1]);
        out.maxWidth = PtToMm10(ppd->custom_max[0]);
        out.maxLength = PtToMm10(ppd->custom_max[1]);
    }
    // Family models map PPD sizes onto their tape ids.
    std::map<std::string, WORD> modelCodes;
    if (!out.makeAndModel.empty()) {
        const std::u16string file = FindModelFileForDriver(out.makeAndModel);
        if (!file.empty()) {
            if (auto lib = LoadModelLibrary(file)) {
                for (const auto& t : lib->Model().tapes) {
                    // Tapes without a PageSize keyword cannot be matched to a PPD size. When two
                    // tapes name the same keyword, the later one counts.
                    if (!t.pageSize.empty()) modelCodes[t.pageSize] = t.id;
                }
            }
        }
    }
    ppd_option_t* pageSize = ppdFindOption(ppd, "PageSize");
    // Codes of our own from 512: 256 is the classic "custom size" and never a paper.
    WORD nextCode = modelCodes.empty() ? 512 : 0x7F00;
    for (int i = 0; i < ppd->num_sizes; ++i) {
        const ppd_size_t& s = ppd->sizes[i];
        // This entry stands for the variable sizes, whose limits were read above; it has no fixed
        // measure to list.
        if (!std::strcmp(s.name, "Custom")) continue;
        PaperInfo p;
        p.keyword = s.name;
        p.widthMm10 = PtToMm10(s.width);
        p.lengthMm10 = PtToMm10(s.length);
        p.left = PtToMm10(s.left);
        // A PPD measures upwards from the bottom edge, the paper record downwards from the top.
        // With a length of 842 points and a top of 824, the distance is 18 points, stored as 64.
        p.top = PtToMm10(s.length - s.top);
        p.right = PtToMm10(s.right);
        p.bottom = PtToMm10(s.length - s.bottom);
        std::string text = s.name;
        if (pageSize) {
            // The readable text of the choice is shown when there is one, otherwise the keyword.
            if (ppd_choice_t* c = ppdFindChoice(pageSize, s.name); c && c->text[0]) text = c->text;
        }
        p.name = vx::FromUtf8(text);
        // A tape id of the model goes before a classic code, so a family printer reports its own
        // ids. This match is case-sensitive, the one with the classic sizes is not.
        if (auto it = modelCodes.find(s.name); it != modelCodes.end()) {
            p.code = it->second;
        } else {
            p.code = 0;
            for (const auto& st : kStandard) {
                if (!strcasecmp(st.keyword, s.name)) p.code = WORD(st.code);
            }
            // Codes are given in the order of the PPD, so they stay the same as long as the PPD
            // does. Without a model, the sizes Letter, Foo, Bar get 1, 512, 513.
            if (!p.code) p.code = nextCode++;
        }
        if (s.marked) out.defaultPaper = short(p.code);
        out.papers.push_back(std::move(p));
    }
    // Without a marked size the first one listed is the default.
    if (!out.defaultPaper && !out.papers.empty()) out.defaultPaper = short(out.papers.front().code);
    if (ppd_option_t* res = ppdFindOption(ppd, "Resolution")) {
        for (int i = 0; i < res->num_choices; ++i) {
            const char* c = res->choices[i].choice;
            int x = 0, y = 0;
            const char* end = c + std::strlen(c);
            auto r1 = std::from_chars(c, end, x);
            // The number ends at the first other character, so "300dpi" gives 300 for both axes. A
            // choice that does not start with a digit is skipped.
            if (r1.ec != std::errc()) continue;
            y = x;
            // "600x300dpi" gives 600 by 300. When no number follows the x, from_chars leaves y
            // untouched and it stays equal to x.
            if (r1.ptr < end && *r1.ptr == 'x') std::from_chars(r1.ptr + 1, end, y);
            // The limit also keeps both values within the short fields of the settings.
            if (x <= 0 || y <= 0 || x > 10000 || y > 10000) continue;
            out.resolutions.push_back({x, y});
            if (res->choices[i].marked) out.defaultResolution = {x, y};
        }
    }
    if (!out.defaultResolution.x) {
        out.defaultResolution = out.resolutions.empty() ? Resolution{300, 300} : out.resolutions.front();
    }
    ppdClose(ppd);
}

} // namespace

// Answers from the cache, then from the misses noted during a lookup scope, and asks the spooler
// last. A success stays cached until ForgetDeviceInfo; out is written on success alone.
bool ReadDeviceInfo(std::u16string_view printer, DeviceInfo& out, std::string* error)
{
    const std::string key = ServerKey(printer);
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        if (auto it = g_cache.find(key); it != g_cache.end()) {
            out = it->second;
            return true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        // A known miss returns the reason of the first failure and does not count as a new lookup.
        if (auto it = g_missing.find(key); it != g_missing.end()) {
            if (error) *error = it->second;
            return false;
        }
    }
    // The lock is not held while the spooler is asked, so a slow server does not block users of
    // other printers. Two threads may therefore load the same printer at once; the later result
    // replaces the earlier.
    DeviceInfo info;
    NoteSpoolerLookup();
    std::string why;
    if (!LoadDeviceInfo(printer, info, &why)) {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        g_cache.erase(key);
        // Outside a scope a failure is not kept, and the next call asks again.
        if (g_scopes > 0) g_missing[key] = why;
        if (error) *error = why;
        return false;
    }
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache[key] = info;
    out = std::move(info);
    return true;
}

// Enters a printer described by a PPD file straight into the cache, so the other calls find it by
// name without the spooler. ForgetDeviceInfo removes it like any other entry. The PPD file itself
// is left in place.
bool AddFileDevice(std::u16string_view name, std::u16string_view makeAndModel, const std::string& ppdPath,
                   std::string* error)
{
    ppd_file_t* ppd = ppdOpenFile(ppdPath.c_str());
    if (!ppd) {
        if (error) *error = "the PPD \"" + ppdPath + "\" cannot be read";
        return false;
    }
    DeviceInfo info;
    info.name = std::u16string(name);
    info.makeAndModel = std::u16string(makeAndModel);
    info.deviceUri = u"file:/dev/null";
    ReadPpd(ppd, info);
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache[ServerKey(name)] = std::move(info);
    return true;
}

// Besides the cached printers this drops the defaults set by SetPrinterDefaults and the devices of
// AddFileDevice. The scope count stays, because living scopes still have to count themselves down.
void ForgetDeviceInfo()
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.clear();
    g_defaults.clear();
    g_missing.clear();
}

// Scopes may nest, and the count is shared by all threads of the process.
LookupScope::LookupScope()
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    ++g_scopes;
}

// Ending an inner scope takes the count from 2 to 1 and keeps the noted misses; they go when the
// last scope ends.
LookupScope::~LookupScope()
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    // The next job asks the spooler again: a printer may have come back meanwhile.
    if (--g_scopes == 0) g_missing.clear();
}

void NoteSpoolerLookup() { ++g_lookups; }

unsigned long SpoolerLookupCount() { return g_lookups; }

// With a null output just the count or value is returned, so a caller asks once for the count,
// allocates, and asks again. The size of the buffer is not checked. The settings argument is
// ignored; -1 means an unknown printer or index.
LONG DeviceCapabilities(std::u16string_view printer, WORD index, void* output, const DEVMODEW*)
{
    DeviceInfo info;
    if (!ReadDeviceInfo(printer, info)) return -1;
    const LONG np = LONG(info.papers.size());
    switch (index) {
    case DC_PAPERS:
        if (output) {
            WORD* w = static_cast<WORD*>(output);
            for (const auto& p : info.papers) *w++ = p.code;
        }
        return np;
    case DC_PAPERNAMES:
        if (output) {
            WCHAR* w = static_cast<WCHAR*>(output);
            for (const auto& p : info.papers) {
                // Each name takes a fixed slot of 64 characters: longer ones are cut to 63 so that
                // a zero ends them.
                std::fill(w, w + 64, u'\0');
                std::copy_n(p.name.begin(), std::min<size_t>(p.name.size(), 63), w);
                w += 64;
            }
        }
        return np;
    case DC_PAPERSIZE:
        if (output) {
            POINT* pt = static_cast<POINT*>(output);
            for (const auto& p : info.papers) *pt++ = POINT{p.widthMm10, p.lengthMm10};
        }
        return np;
    case DC_ENUMRESOLUTIONS:
        if (output) {
            LONG* l = static_cast<LONG*>(output);
            // Two values per resolution, while the count returned is that of the pairs: 3
            // resolutions need room for 6 LONGs.
            for (const auto& r : info.resolutions) { *l++ = r.x; *l++ = r.y; }
        }
        return LONG(info.resolutions.size());
    case DC_MINEXTENT:
        if (!info.minWidth && info.papers.empty()) return -1;
        // Without custom sizes the limits come from the papers. Smallest width and smallest length
        // are taken separately and may belong to different papers.
        if (!info.minWidth) {
            LONG w = 0x7FFF, l = 0x7FFF;
            for (const auto& p : info.papers) { w = std::min(w, p.widthMm10); l = std::min(l, p.lengthMm10); }
            return LONG(DWORD(WORD(w)) | (DWORD(WORD(l)) << 16));
        }
        // Width in the low word, length in the high word: 620 by 1000 gives 0x03E8026C.
        return LONG(DWORD(WORD(info.minWidth)) | (DWORD(WORD(info.minLength)) << 16));
    case DC_MAXEXTENT:
        if (!info.maxWidth && info.papers.empty()) return -1;
        if (!info.maxWidth) {
            LONG w = 0, l = 0;
            for (const auto& p : info.papers) { w = std::max(w, p.widthMm10); l = std::max(l, p.lengthMm10); }
            return LONG(DWORD(WORD(w)) | (DWORD(WORD(l)) << 16));
        }
        // Cut to 0x7FFF before packing, since a larger custom maximum would lose its upper bits in
        // the 16-bit word.
        return LONG(DWORD(WORD(std::min<LONG>(info.maxWidth, 0x7FFF))) | (DWORD(WORD(std::min<LONG>(info.maxLength, 0x7FFF))) << 16));
    case DC_COPIES: return info.maxCopies;
    case DC_COLORDEVICE: return info.colour ? 1 : 0;
    case DC_ORIENTATION: return info.landscape ? 90 : 0;
    case DC_FIELDS: {
        DWORD f = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                  DM_PRINTQUALITY | DM_YRESOLUTION | DM_FORMNAME;
        if (info.colour) f |= DM_COLOR;
        return LONG(f);
    }
    default: return -1;
    }
}

// 0 also stands for an unknown printer, a driver outside the family and a model file that does not
// load.
size_t DriverPrivateSize(std::u16string_view printer)
{
    DeviceInfo info;
    if (!ReadDeviceInfo(printer, info)) return 0;
    const std::u16string file = FindModelFileForDriver(info.makeAndModel);
    if (file.empty()) return 0;
    auto lib = LoadModelLibrary(file);
    return lib ? lib->Model().privateSize : 0;
}

namespace {

void CopyName(WCHAR* dst, int max, std::u16string_view s)
{
    std::fill(dst, dst + max, u'\0');
    std::copy_n(s.begin(), std::min<size_t>(s.size(), size_t(max - 1)), dst);
}

// Builds the settings a printer starts with while none were stored for it: values from the PPD,
// and for a family driver a private area of the size its model states.
DevModeBuffer DefaultSettings(const DeviceInfo& info)
{
    std::unique_ptr<ModelLibrary> lib;
    if (const std::u16string file = FindModelFileForDriver(info.makeAndModel); !file.empty()) lib = LoadModelLibrary(file);
    const size_t priv = lib ? lib->Model().privateSize : 0;
    DevModeBuffer b(priv);
    DEVMODEW* dm = b.Get();
    CopyName(dm->dmDeviceName, CCHDEVICENAME, info.name);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperSize = info.defaultPaper;
    dm->dmCopies = 1;
    dm->dmScale = 100;
    dm->dmPrintQuality = short(info.defaultResolution.x);
    dm->dmYResolution = short(info.defaultResolution.y);
    // A colour printer also starts in monochrome; colour has to be asked for through DM_COLOR.
    if (info.colour) {
        dm->dmFields |= DM_COLOR;
        dm->dmColor = DMCOLOR_MONOCHROME;
    }
    for (const auto& p : info.papers) {
        // Compared as WORD because dmPaperSize is signed: a code above 0x7FFF is negative there
        // and would not match otherwise.
        if (p.code == WORD(dm->dmPaperSize)) CopyName(dm->dmFormName, CCHFORMNAME, p.name);
    }
    // A smaller private area has no room for this header and stays zero, as do the header bytes
    // not written here.
    if (priv >= 30 && lib) {
        // The private header: size marker, marks, presence bits, tape, tape mode, feed,
        // sub-kind, form count, length, option bits.
        BYTE* p = b.Private();
        const auto& m = lib->Model();
        auto put = [p](size_t off, unsigned v, int bytes) { for (int i = 0; i < bytes; ++i) p[off + size_t(i)] = BYTE(v >> (8 * i)); };
        put(0, m.privateMarker, 2);
        WORD tape = m.defaultTape;
        BYTE sub = 1;
        for (const auto& t : m.tapes) {
            // The sub-kind is that of the default tape; 1 stands in when the tape states 0 or is
            // not in the list.
            if (t.id == tape) sub = t.subKind ? t.subKind : 1;
        }
        if (!tape && !m.tapes.empty()) tape = m.tapes.front().altId;
        put(4, 0x21, 2);
        put(6, tape, 2);
        put(12, sub, 2);
    }
    return b;
}

// The result points into info.papers: it is valid while info lives and its list is unchanged. Null
// for a code the printer does not have.
const PaperInfo* FindPaper(const DeviceInfo& info, short code)
{
    for (const auto& p : info.papers) {
        if (p.code == WORD(code)) return &p;
    }
    return nullptr;
}

} // namespace

// Starts from the stored defaults, or the driver's when there are none, and merges in the fields
// the input marks in dmFields, checked against the printer. The result goes to out and is not
// stored. Mode 0 returns the size needed instead.
LONG DocumentProperties(std::u16string_view printer, DevModeBuffer* out, const DevModeBuffer* in, DWORD mode)
{
    DeviceInfo info;
    if (!ReadDeviceInfo(printer, info)) return -1;
    DevModeBuffer current;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        // Copied under the lock, so the merge below does not touch the stored defaults.
        if (auto it = g_defaults.find(ServerKey(printer)); it != g_defaults.end()) current = it->second;
    }
    if (current.Empty()) current = DefaultSettings(info);
    if (mode == 0) return LONG(sizeof(DEVMODEW) + current.PrivateSize());
    if ((mode & DM_IN_BUFFER) && in && !in->Empty()) {
        const DEVMODEW& src = *in->Get();
        DEVMODEW& dm = *current.Get();
        const DWORD f = src.dmFields;
        if (f & DM_ORIENTATION) {
            dm.dmOrientation = (src.dmOrientation == DMORIENT_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        }
        if (f & DM_PAPERSIZE) {
            // A code the printer does not list is ignored and the current paper stays. The form
            // name is taken from the printer's list, so name and code agree.
            if (const PaperInfo* p = FindPaper(info, src.dmPaperSize)) {
                dm.dmPaperSize = src.dmPaperSize;
                CopyName(dm.dmFormName, CCHFORMNAME, p->name);
                dm.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
            }
        } else if (f & (DM_PAPERWIDTH | DM_PAPERLENGTH)) {
            // A free size without a paper code takes the place of the paper, so the paper no
            // longer counts as set.
            dm.dmFields &= ~DWORD(DM_PAPERSIZE);
        }
        // Free sizes: kept when set and positive, dropped when the caller cleared the field.
        for (auto [bit, from, to] : {std::tuple{DM_PAPERLENGTH, &src.dmPaperLength, &dm.dmPaperLength},
                                     std::tuple{DM_PAPERWIDTH, &src.dmPaperWidth, &dm.dmPaperWidth}}) {
            // A field that is set but zero or negative meets neither branch, so the current value
            // stays.
            if ((f & bit) && *from > 0) {
                *to = *from;
                dm.dmFields |= bit;
            } else if (!(f & bit)) {
                dm.dmFields &= ~bit;
                *to = 0;
            }
        }
        // With a maximum of 999, 0 becomes 1 and 5000 becomes 999.
        if (f & DM_COPIES) dm.dmCopies = short(std::clamp<int>(src.dmCopies, 1, info.maxCopies));
        if (f & DM_SCALE) dm.dmScale = short(std::clamp<int>(src.dmScale, 1, 1000));
        if (f & DM_PRINTQUALITY) {
            // Without a y value the x value serves for both. Just the listed pairs are accepted:
            // 600 alone matches 600 by 600 but not 600 by 300, and without a match the current
            // resolution stays.
            const short y = (f & DM_YRESOLUTION) ? src.dmYResolution : src.dmPrintQuality;
            for (const auto& r : info.resolutions) {
                if (r.x == src.dmPrintQuality && r.y == y) {
                    dm.dmPrintQuality = short(r.x);
                    dm.dmYResolution = short(r.y);
                }
            }
        }
        if ((f & DM_COLOR) && info.colour) dm.dmColor = src.dmColor == DMCOLOR_COLOR ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        // The private bytes are the driver's: taken only in the driver's own size.
        if (in->PrivateSize() == current.PrivateSize() && current.PrivateSize()) {
            std::memcpy(current.Private(), in->Private(), current.PrivateSize());
        }
    }
    if ((mode & DM_OUT_BUFFER) && out) *out = current;
    return IDOK_DOCPROP;
}

bool SetPrinterDefaults(std::u16string_view printer, const DevModeBuffer& dm)
{
    if (dm.Empty()) return false;
    DevModeBuffer merged;
    // Merging first means that what is stored has passed the printer's checks, and values the
    // input does not mark mostly keep the earlier defaults. This call locks the cache mutex
    // itself, so the lock below must come after it.
    if (DocumentProperties(printer, &merged, &dm, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK_DOCPROP) return false;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_defaults[ServerKey(printer)] = merged;
    return true;
}

} // namespace vx::print

#pragma GCC diagnostic pop
