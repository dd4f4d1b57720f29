// The driver settings of each printer: the spooler's answers about the queue and its defaults.
#include "vx/collector/driversettings.h"

#include "vx/base/codepage.h"
#include "vx/base/format.h"
#include "vx/base/fsutil.h"
#include "vx/collector/printvolume.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"
#include "vx/print/printers.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/res.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::collector {

namespace {

// What the spooler answers for a printer name it does not know.
constexpr unsigned kErrInvalidPrinterName = 1801;

// Gathers what the spooler reports about one printer and appends it as a row to a comma-separated
// table. Constructing a CDriverSettings settles whether its printer is the default one, Collect
// fills in the flags, driver, port and two DEVMODE records, and ExportFile writes the row, with
// the header first when the file is empty. The default printer's name is one string shared by the
// whole process: the constructor fetches it when it is empty and the destructor empties it, so a
// later object asks the spooler again.
std::u16string& DefaultName()
{
    static std::u16string name;
    return name;
}

std::u16string Resource(UINT id) { return std::u16string(vx::LoadStringOrEmpty(id).View()); }

// Folds only A to Z, by adding 32 (65 becomes 97). Other letters pass unchanged, so two names that
// differ in the case of an accented letter count as different.
std::u16string Lower(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return out;
}

// A name that fills all 32 units has no terminating zero, so the scan is bounded by the array as
// well as by a zero.
std::u16string DeviceName(const DEVMODEW& dm)
{
    size_t n = 0;
    while (n < size_t(CCHDEVICENAME) && dm.dmDeviceName[n])
        ++n;
    return std::u16string(reinterpret_cast<const char16_t*>(dm.dmDeviceName), n);
}

// A miss is logged here under the name given in who, so callers only test the optional. The logged
// code is a fixed constant, not one read from the system.
std::optional<vx::print::PrinterInfo> OpenPrinter(const std::u16string& printerName, const char16_t* who)
{
    auto p = vx::print::FindPrinter(printerName);
    if (!p)
        AddLog(u"[ERROR] %s - OpenPrinter err=0x%x, printer=%s", std::u16string(who), kErrInvalidPrinterName, printerName);
    return p;
}

} // namespace

DEVMODEW ZeroDevMode()
{
    DEVMODEW dm;
    std::memset(&dm, 0, sizeof dm);
    return dm;
}

bool IsBidiPort(std::u16string_view uri)
{
    const size_t colon = uri.find(u':');
    const std::u16string scheme = Lower(uri.substr(0, colon == std::u16string_view::npos ? 0 : colon));
    return !(scheme.empty() || scheme == u"file" || scheme == u"parallel");
}

bool IsEnableBidi(const std::u16string& printerName)
{
    auto p = OpenPrinter(printerName, u"IsEnableBidi");
    return p && IsBidiPort(p->port);
}

bool IsPrinterOnline(const std::u16string& printerName)
{
    auto p = OpenPrinter(printerName, u"IsPrinterOnline");
    // A printer that was not found counts as offline, the same answer as for one that refuses
    // jobs.
    return p && p->state != 5 && p->accepting;
}

bool GetDefaultPrinterName()
{
    std::vector<PrinterEntry> rows;
    // The row check protects front(), which must not be called on an empty vector. On failure the
    // shared name keeps its former value.
    if (EnumPrinterList(ENUM_DEFAULT, &rows) < 1 || rows.empty()) {
        AddLog(u"[ERROR] GetDefaultPrinterName - The printer is not installed.");
        return false;
    }
    DefaultName() = std::u16string(rows.front().name.View());
    return true;
}

// This is a reference to the shared string, not a copy: its text changes with the next
// GetDefaultPrinterName and is gone once a CDriverSettings is destroyed.
const std::u16string& DefaultPrinterName() { return DefaultName(); }

// The value is read into a local first, so out changes only on success.
bool GetDriverModelID(const std::u16string& driverName, std::u16string& out)
{
    if (driverName.empty())
        return false;
    std::u16string value;
    if (!ReadRegString(HKEY_LOCAL_MACHINE, DriverKeyPath(driverName), u"ModelID", value))
        return false;
    out = value;
    return true;
}

bool ReadQueueDevMode(const std::u16string& printerName, bool user, DEVMODEW& out)
{
    vx::print::QueueDefaults q;
    if (!vx::print::ReadQueueDefaults(printerName, user, q))
        return false;
    // Zeroing comes after the read has succeeded, so a failed read leaves out as it was. It also
    // ends a device name shorter than 32 units, because the copy below writes no terminator.
    out = ZeroDevMode();
    // The name as the spooler keeps it: 32 units, with no room for an end when it is that long.
    for (size_t i = 0; i < printerName.size() && i < size_t(CCHDEVICENAME); ++i)
        out.dmDeviceName[i] = printerName[i];
    out.dmFormatVersion = 0;
    out.dmDriverVersion = 0;
    out.dmSize = kDevModeSize;
    out.dmDriverExtra = 0;
    out.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES | DM_COLLATE;
    out.dmOrientation = q.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // The medium by its size: the classic code of a size given by length and width.
    out.dmPaperSize = 256;
    // The field has 16 bits. Without the clamp a length of 40000 would wrap to -25536; with it
    // 32767 is stored.
    out.dmPaperLength = short(std::clamp(q.lengthMm10, -32768, 32767));
    out.dmPaperWidth = short(std::clamp(q.widthMm10, -32768, 32767));
    out.dmScale = 100;
    out.dmCopies = short(std::clamp(q.copies, 1, 32767));
    out.dmCollate = q.collate ? 1 : 0;
    return true;
}

CDriverSettings::CDriverSettings(std::u16string printerName)
{
    data_.printerName = std::move(printerName);
    if (DefaultName().empty())
        GetDefaultPrinterName();
    // The test for an empty default name keeps an empty printer name from matching a default that
    // could not be found. It reads data_.printerName because the parameter has been moved from.
    data_.isDefault = !DefaultName().empty() && Lower(DefaultName()) == Lower(data_.printerName) ? 1 : 0;
}

CDriverSettings::~CDriverSettings() { DefaultName().clear(); }

// TRUE means that the printer was found. If its user defaults cannot be read, userDevMode stays as
// it was.
BOOL CDriverSettings::GetPrinter_INFO2(const std::u16string& printerName)
{
    auto p = OpenPrinter(printerName, u"GetPrinter_INFO2");
    if (!p)
        return FALSE;
    data_.driverName = p->driverName;
    data_.portName = p->port;
    ReadQueueDevMode(printerName, true, data_.userDevMode);
    return TRUE;
}

BOOL CDriverSettings::GetSystemDEVMODE(const std::u16string& printerName)
{
    if (!OpenPrinter(printerName, u"GetSystemDEVMODE"))
        return FALSE;
    return ReadQueueDevMode(printerName, false, data_.systemDevMode);
}

// Only an empty name gives FALSE. Each of the four queries looks the printer up anew, so an
// unknown printer logs four errors, sets both flags to 0 and leaves the driver, port and records
// untouched.
BOOL CDriverSettings::Collect()
{
    const std::u16string& name = data_.printerName;
    if (name.empty())
        return FALSE;
    AddLog(u"[INFO] Start Collect (Driver Settings) > %s", name);
    data_.bidi = IsEnableBidi(name) ? 1 : 0;
    data_.online = IsPrinterOnline(name) ? 1 : 0;
    GetPrinter_INFO2(name);
    GetSystemDEVMODE(name);
    AddLog(u"[INFO] End Collect (Driver Settings) > %s", name);
    return TRUE;
}

// The 13 values stand in the order of the header's resources 215 to 227; a value added or moved
// here needs the same change there.
std::vector<std::u16string> DevModeValues(const DEVMODEW& dm)
{
    return {DeviceName(dm),
            vx::FormatText(u"%u", unsigned(dm.dmFormatVersion)),
            vx::FormatText(u"%u", unsigned(dm.dmDriverVersion)),
            vx::FormatText(u"%u", unsigned(dm.dmSize)),
            vx::FormatText(u"%u", unsigned(dm.dmDriverExtra)),
            vx::FormatText(u"%lu", (unsigned long)dm.dmFields),
            vx::FormatText(u"%d", int(dm.dmOrientation)),
            vx::FormatText(u"%d", int(dm.dmPaperSize)),
            vx::FormatText(u"%d", int(dm.dmPaperLength)),
            vx::FormatText(u"%d", int(dm.dmPaperWidth)),
            vx::FormatText(u"%d", int(dm.dmScale)),
            vx::FormatText(u"%d", int(dm.dmCopies)),
            vx::FormatText(u"%d", int(dm.dmCollate))};
}

std::u16string DriverSettingsHeader()
{
    std::u16string line;
    // Quoted returns at least the two quote marks, so even an empty resource text makes line
    // non-empty and keeps its column.
    auto add = [&line](const std::u16string& text) {
        if (!line.empty())
            line += u',';
        line += Quoted(text);
    };
    for (UINT id = 201; id <= 206; ++id)
        add(Resource(id));
    for (const char16_t* suffix : {u"(USER)", u"(SYSTEM)"})
        for (UINT id = 215; id <= 227; ++id)
            add(Resource(id) + suffix);
    return line + u"\r\n";
}

std::u16string DriverSettingsRow(const DriverSettingsData& d)
{
    std::u16string row = Quoted(d.printerName) + u',' + Quoted(d.driverName) + u',' +
                         vx::FormatText(u"%d,%d,%d,", d.isDefault, d.online, d.bidi) + Quoted(d.portName);
    // User before system, as in the header. With the six leading columns each row has 6 + 2 * 13 =
    // 32.
    for (const DEVMODEW* dm : {&d.userDevMode, &d.systemDevMode}) {
        const auto values = DevModeValues(*dm);
        // Only the device name is free text that may hold a comma or a quote; the other values are
        // plain numbers and go unquoted.
        row += u',' + Quoted(values[0]);
        for (size_t i = 1; i < values.size(); ++i)
            row += u',' + values[i];
    }
    return row + u"\r\n";
}

namespace {

// write may take only part of the bytes, so the loop goes on from done, and a call interrupted by
// a signal is repeated.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the caller's log line.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

BOOL CDriverSettings::ExportFile(const std::string& path) const
{
    if (path.empty())
        return FALSE;
    const std::u16string& name = data_.printerName;
    AddLog(u"[INFO] Start Export (Driver Settings) > %s", name);
    // Appending lets several printers share one table. O_NOFOLLOW makes the open fail when the
    // last part of the path is a symbolic link.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        AddLog(u"[ERROR] DriverSettings:ExportFile - File open error. err=0x%x, path=%s", errno, vx::WidePath(path));
        return FALSE;
    }
    struct stat st{};
    // Size 0 marks a new table. If fstat fails, the header is skipped and the row is still
    // written.
    if (fstat(fd, &st) == 0 && st.st_size == 0 && !WriteAll(fd, vx::ToAnsi(DriverSettingsHeader()))) {
        AddLog(u"[ERROR] ExportColumnsHeader - File write error. err=0x%x, path=%s", errno, vx::WidePath(path));
        close(fd);
        return FALSE;
    }
    BOOL ok = TRUE;
    if (!WriteAll(fd, vx::ToAnsi(DriverSettingsRow(data_)))) {
        AddLog(u"[ERROR] CDriverSettings:ExportFile - File write error. err=0x%x, path=%s", errno, vx::WidePath(path));
        ok = FALSE;
    }
    close(fd);
    AddLog(u"[INFO] End Export (Driver Settings) > %s", name);
    return ok;
}

} // namespace vx::collector
