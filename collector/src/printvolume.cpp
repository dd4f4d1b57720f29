// The print volume of a printer.
#include "vx/collector/printvolume.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"
#include "vx/print/models.h"

#include <cerrno>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::collector {

namespace {

// A stored copy is a page of counters: anything beyond this is not one.
constexpr off_t kMaxStoredBytes = 16 * 1024 * 1024;

// Guards g_folder: the getter and the setter both lock it, so a reader copies the whole old name
// or the whole new one.
std::mutex g_folderMutex;
std::string g_folder;

} // namespace

std::string PrinterInfoFolder()
{
    std::lock_guard lock(g_folderMutex);
    // The copy is made while the lock is held. An empty g_folder stands for the default, so
    // setting an empty string brings the default folder back.
    return g_folder.empty() ? std::string("/var/tmp/Quillon_PrinterInfo") : g_folder;
}

void SetPrinterInfoFolder(std::string folder)
{
    std::lock_guard lock(g_folderMutex);
    g_folder = std::move(folder);
}

std::u16string DriverKeyPath(std::u16string_view driverName) { return vx::print::DriverKeyPath(driverName); }

bool IsProbingPrinterInfoEnabled(std::u16string_view driverName)
{
    if (driverName.empty())
        return false;
    DWORD value = 0;
    // The result of the read is not looked at: the preset 0 stands for a value that was not
    // stored. Just 1 enables probing, so 2 counts as disabled.
    ReadRegDword(HKEY_LOCAL_MACHINE, DriverKeyPath(driverName), u"EnableProbingPrinterInfo", value);
    return value == 1;
}

CPrintVolume::CPrintVolume(std::u16string printerName, std::u16string driverName)
{
    // The names are kept as a pair. With either one empty neither is stored, and Collect() then
    // stops at its first test.
    if (!printerName.empty() && !driverName.empty()) {
        printerName_ = std::move(printerName);
        driverName_ = std::move(driverName);
    }
}

// Asks the printer first and falls back to the stored copy when PVinfo() fails. On true text_
// holds the new text; on false it keeps what it held before, as both ways assign it in their last
// step.
bool CPrintVolume::Collect()
{
    if (printerName_.empty())
        return false;
    AddLog(u"[INFO] Start Collect (PrintVolume Info) > %s", printerName_);
    if (!IsProbingPrinterInfoEnabled(driverName_)) {
        AddLog(u"[WARNING] End Collect - Not supported. (PrintVolume Info) > %s", printerName_);
        return false;
    }
    if (PVinfo()) {
        AddLog(u"[INFO] End Collect - <Direct> (PrintVolume Info) > %s", printerName_);
        return true;
    }
    std::u16string text;
    // The stored copy is named by the printer: a name that is no plain file name has none.
    const bool plain = IsPlainName(printerName_ + u".log");
    if (!plain)
        AddLog(u"[WARNING] PrintVolume - Name unusable as a file name. printer=%s", printerName_);
    // The test of plain comes first, so a name that cannot be a file name is never made into a
    // path.
    if (!plain || !ReadPrintVolumeFile(CombinePath(PrinterInfoFolder(), NamePath(printerName_) + ".log"), text)) {
        AddLog(u"[WARNING] End Collect - Failed to read file. (PrintVolume Info) > %s", printerName_);
        return false;
    }
    text_ = std::move(text);
    AddLog(u"[INFO] End Collect - <Storage> (PrintVolume Info) > %s", printerName_);
    return true;
}

// Runs four steps and stops at the first nonzero code. GetStatus() has to come before GetPrt(),
// which takes its timeout from status_.
bool CPrintVolume::PVinfo()
{
    int rc = InitPrinter(printerName_);
    if (rc) {
        AddLog(u"[WARNING] PVinfo - InitPrinter err=0x%x, printer=%s", rc, printerName_);
        return false;
    }
    if ((rc = ChangeCmdMode()) != 0) {
        AddLog(u"[WARNING] PVinfo - ChangeCmdMode err=0x%x, printer=%s", rc, printerName_);
        return false;
    }
    if ((rc = GetStatus(status_)) != 0) {
        AddLog(u"[WARNING] PVinfo - GetStatus err=0x%x, printer=%s", rc, printerName_);
        return false;
    }
    if ((rc = GetPrt()) != 0) {
        AddLog(u"[WARNING] PVinfo - GetPrt err=0x%x, printer=%s", rc, printerName_);
        return false;
    }
    return true;
}

// Returns 0 on success, 4 when the exchange worked but brought no text, and otherwise the code of
// RequestCountedReply().
int CPrintVolume::GetPrt()
{
    static const uint8_t kDataRequest[4] = {0x1B, 0x69, 0x58, 0x47};
    const uint32_t timeoutMs = status_.AnswerTimeMs();
    // The length and the text come in one exchange: the port library keeps what it read ahead
    // only while the port is held.
    std::string length, text;
    if (const int rc = RequestCountedReply(timeoutMs, kDataRequest, length, text))
        return rc;
    // A length of 0 announces no text: there is nothing to read.
    if (text.empty())
        return 4;
    // Going through c_str() cuts the reply at its first zero byte: the five bytes A, B, 0, C, D
    // give AB.
    text_ = vx::FromAnsi(std::string_view(text.c_str()));
    return 0;
}

bool ReadPrintVolumeFile(const std::string& path, std::u16string& out)
{
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st{};
    // The checks use the open descriptor, so they describe the same file that is read below, even
    // if the path is renamed meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxStoredBytes) {
        close(fd);
        return false;
    }
    std::string bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buf, size_t(n));
        // The file may grow after fstat(), so the limit is tested again on the bytes read. Exactly
        // 16777216 bytes still pass; anything above stops the loop and fails the call after the
        // close.
        if (bytes.size() > size_t(kMaxStoredBytes))
            break;
    }
    close(fd);
    if (bytes.size() > size_t(kMaxStoredBytes))
        return false;
    // Converted as a whole, so that no double-byte character is split.
    out = vx::FromAnsi(bytes);
    // A file that converts to no text counts as a failure, though out has been overwritten by
    // then.
    return !out.empty();
}

bool CPrintVolume::ExportFile(const std::string& path) const
{
    if (path.empty())
        return false;
    AddLog(u"[INFO] Start Export (PrintVolume Info) > %s", printerName_);
    std::string bytes;
    try {
        bytes = vx::ToAnsi(text_);
    } catch (const std::bad_alloc&) {
        AddLog(u"[ERROR] PrintVolume:ExportFile - bad_alloc err=0x%x", ENOMEM);
        return false;
    }
    bool openFailed = false;
    if (!WriteNewFile(path, bytes, &openFailed)) {
        // errno is saved at once, since the calls made for logging may change it.
        const int err = errno;
        if (openFailed) {
            AddLog(u"[ERROR] PrintVolume:ExportFile - File open error. err=0x%x, path=%s", err, vx::WidePath(path));
            return false;
        }
        AddLog(u"[ERROR] PrintVolume:ExportFile - File write error. err=0x%x, path=%s", err, vx::WidePath(path));
        AddLog(u"[INFO] End Export (PrintVolume Info) > %s", printerName_);
        return false;
    }
    AddLog(u"[INFO] End Export (PrintVolume Info) > %s", printerName_);
    return true;
}

} // namespace vx::collector
