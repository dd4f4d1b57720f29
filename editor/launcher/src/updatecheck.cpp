/*
 * Finds out whether a newer program is available by fetching a manifest and comparing its date
 * with the later of the program's and the package's dates. The check at start-up first tests
 * whether enough days have passed; StartUpdateCheck then runs one check at a time on a detached
 * thread. The worker passes its outcome through a replaceable hook to the UI thread, where it is
 * shown and the user's answer sets the next interval. g_running marks a check in progress, and
 * JoinUpdateCheck waits until it is cleared.
 */
#include "vx/launcher/updatecheck.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/inifile.h"
#include "vx/base/profile.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/userprofile.h"
#include "vx/net/fetch.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <QCoreApplication>
#include <QUrl>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vx::launcher {

namespace {

constexpr LPCWSTR kSettings = u"Settings";

// Claimed in StartUpdateCheck and cleared by the worker under g_doneMutex, so that a waiter cannot
// miss the change.
std::atomic<bool> g_running{false};
// The worker is detached: an editor that exits during a slow download does not wait for it.
std::mutex g_doneMutex;
std::condition_variable g_done;

// Text that is not a number reads as 0 and is raised to low, and a value that is too large falls
// to high: month "13" becomes 12. The caller must ensure that at lies within the text.
int Field(const std::string& text, std::size_t at, std::size_t count, int low, int high)
{
    const int v = std::atoi(text.substr(at, count).c_str());
    return std::clamp(v, low, high);
}

std::string TempFolder()
{
    // The first variable that is set and not empty wins.
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return "/tmp";
}

// The manifest goes through a file of our own that nobody else can name or read.
bool StoreAndReadBack(std::vector<unsigned char>& bytes)
{
    // mkstemp replaces the six X characters in place, so the string must be writable; afterwards
    // path holds the real name that unlink needs.
    std::string path = TempFolder() + "/LatestManifest.XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // The call stands before ok so that the rewind happens in any case, while an earlier failed
    // write still counts.
    ok = ::lseek(fd, 0, SEEK_SET) == 0 && ok;
    std::vector<unsigned char> back(bytes.size());
    ok = ok && ::read(fd, back.data(), back.size()) == ssize_t(back.size());
    ::close(fd);
    ::unlink(path.c_str());
    // bytes changes only after the whole content has been written and read back; on failure it
    // keeps the downloaded data.
    if (ok)
        bytes.swap(back);
    return ok;
}

// Uses the modification time of the running executable; 0 means it could not be read.
DATE ProgramFileDate()
{
    struct stat st {};
    if (::stat("/proc/self/exe", &st) != 0)
        return 0;
    // FILETIME counts 100 ns from 1601; the Unix epoch is 11644473600 s later.
    const std::uint64_t ticks = (std::uint64_t(st.st_mtime) + 11644473600ull) * 10000000ull;
    FILETIME ft{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
    return DATE(COleDateTime(ft));
}

void DefaultPostToUi(std::function<void()> task)
{
    // The queued call runs the task later on the application object's thread, never inside the
    // worker. Without an application the task is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void DefaultOpenDownloadPage()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // The main thread may not have its queue yet: try again for about a second.
    for (int i = 0; i < 102; ++i) {
        if (PostThreadMessageW(app->m_nThreadID, kWmOpenSupportSite, kIdOpenSupportSite, 0))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

// Expects 17 characters: four digits of year, two each of month and day, then hour, minute and
// second at 9, 12 and 15. The characters at 8, 11 and 14 are skipped unchecked. A shorter text
// gives 0, which is older than a normal program date.
DATE ParseManifestDate(const CString& text)
{
    const std::string s = vx::ToUtf8(text.View());
    if (s.size() < 17)
        return 0;
    COleDateTime t(Field(s, 0, 4, 1980, 3000), Field(s, 4, 2, 1, 12), Field(s, 6, 2, 1, 31), Field(s, 9, 2, 0, 23),
                   Field(s, 12, 2, 0, 59), Field(s, 15, 2, 0, 59));
    return DATE(t);
}

// False means the manifest is unusable; true means fileDate was set, possibly to "0" when the
// manifest names no date.
bool ManifestFileDate(const std::vector<unsigned char>& bytes, DWORD printerId, CString& fileDate)
{
    fileDate.Empty();
    // A text file: a NUL byte means it is something else.
    if (std::find(bytes.begin(), bytes.end(), '\0') != bytes.end())
        return false;
    auto doc = IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!doc)
        return false;
    char section[16];
    // The section is the printer's number in lower-case hex without a prefix, so 0x4F20 looks in
    // "4f20". If that section has no date, the general one is used.
    std::snprintf(section, sizeof section, "%x", unsigned(printerId));
    if (auto v = doc->Get(vx::FromUtf8(section), u"FileDate"); v && !v->empty()) {
        fileDate = CString(*v);
        return true;
    }
    auto v = doc->Get(u"UPDATE INFO", u"FileDate");
    fileDate = v ? CString(*v) : CString(u"0");
    return true;
}

DATE ReferenceDate(DATE programDate, const CString& packageDate)
{
    if (packageDate.IsEmpty())
        return programDate;
    return std::max(programDate, ParseManifestDate(packageDate));
}

// A last check at 100.5 with an interval of 7 is due from 107.5 on. A last check in the future
// means the clock was set back; it counts as due, or checks would pause until the clock caught up.
bool IsUpdateCheckDue(DATE now, DATE lastCheck, DWORD intervalDays)
{
    return lastCheck + double(intervalDays) <= now || now < lastCheck;
}

// Returns 0 with the manifest in bytes, 1 for no connection or an address that is neither http nor
// https, and 2 for other failures.
int DownloadManifest(const CString& url, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    const std::u16string address(url.View());
    const std::string scheme = vx::net::AddressScheme(address);
    if (scheme != "http" && scheme != "https")
        return 1;
    vx::net::FetchLimits limits;
    limits.maxBytes = kManifestCap;
    limits.connectTimeoutMs = 60000;
    limits.totalTimeoutMs = 120000;
    vx::net::FetchResult result = vx::net::Fetch(address, limits);
    if (result.code == vx::net::kFetchNoConnection)
        return 1;
    // Only the address asked for: a redirect may lead anywhere.
    if (result.code != vx::net::kFetchOk || result.status != 200 || result.url != address)
        return 2;
    bytes = std::move(result.body);
    return StoreAndReadBack(bytes) ? 0 : 2;
}

bool HasUpdateHost()
{
    const CString address = vx::profile::UpdateAddress();
    const QUrl url(QString::fromUtf16(address.View().data(), qsizetype(address.GetLength())), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || host.isEmpty())
        return false;
    // These endings are reserved and lead to no real server. The dot is part of the comparison, so
    // "test" and "a.test" are refused but "mytest" is not.
    for (const QString reserved : {QStringLiteral("example"), QStringLiteral("invalid"), QStringLiteral("test")})
        if (host == reserved || host.endsWith(u'.' + reserved))
            return false;
    return true;
}

UpdateOutcome RunUpdateCheck(const UpdateCheckRequest& request)
{
    // An address in the request takes precedence over the profile's. The manifest name is appended
    // to it as it stands, so the address must already end with its separator.
    const CString base = request.address.IsEmpty() ? vx::profile::UpdateAddress() : request.address;
    if (base.IsEmpty())
        return UpdateOutcome::NoDate; // the check is off: nothing to say
    std::vector<unsigned char> bytes;
    const int got = DownloadManifest(base + kManifestName, bytes);
    if (got == 1)
        return UpdateOutcome::NoConnection;
    if (got != 0)
        return UpdateOutcome::Failed;
    CString fileDate;
    if (!ManifestFileDate(bytes, request.printerId, fileDate))
        return UpdateOutcome::Failed;
    // This also catches the "0" that stands for a missing date.
    if (fileDate.GetLength() < 17)
        return UpdateOutcome::NoDate;
    const DATE manifest = ParseManifestDate(fileDate);
    const DATE reference = ReferenceDate(request.programDate, request.packageDate);
    // Equal dates count as up to date.
    return reference < manifest ? UpdateOutcome::Newer : UpdateOutcome::Newest;
}

// The worker reads these hooks on its own thread, so replace them only while no check is running.
UpdateCheckHooks& UpdateHooks()
{
    static UpdateCheckHooks hooks{DefaultPostToUi, DefaultOpenDownloadPage};
    return hooks;
}

// Only a newer version is announced after an automatic check; the other results appear when the
// user asked for the check. Must run on the UI thread, because it opens message boxes.
void ShowUpdateOutcome(UpdateOutcome outcome, bool manual)
{
    switch (outcome) {
    case UpdateOutcome::NoDate:
        return;
    case UpdateOutcome::NoConnection:
        if (manual)
            RtlAwareMessageBoxId(kIdpNoConnection, MB_OK | MB_ICONEXCLAMATION);
        return;
    case UpdateOutcome::Failed:
        if (manual)
            RtlAwareMessageBoxId(kIdpServerError, MB_OK | MB_ICONEXCLAMATION);
        return;
    case UpdateOutcome::Newest:
        if (manual)
            RtlAwareMessageBoxId(kIdpNewest, MB_OK | MB_ICONINFORMATION);
        return;
    case UpdateOutcome::Newer: {
        const int answer = RtlAwareMessageBoxId(kIdpOpenDownloadPage, MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES && UpdateHooks().openDownloadPage)
            UpdateHooks().openDownloadPage();
        // Yes brings the next check after 1 day and No after 7; closing the question some other
        // way leaves the interval as it was.
        if (answer == IDYES || answer == IDNO)
            vx::CurrentProfile().WriteProfileInt(kSettings, u"CheckInterval", answer == IDYES ? 1 : 7);
        return;
    }
    }
}

bool IsUpdateCheckRunning() { return g_running.load(); }

// Waits for the worker, not for its message: the outcome may still be queued for the UI thread
// when this returns. Returns at once when no check is running.
void JoinUpdateCheck()
{
    std::unique_lock lock(g_doneMutex);
    g_done.wait(lock, [] { return !g_running.load(); });
}

bool StartUpdateCheck(const UpdateCheckRequest& request)
{
    bool idle = false;
    // Test and claim are one step, so of two simultaneous callers only one starts a check and the
    // other gets false.
    if (!g_running.compare_exchange_strong(idle, true))
        return false;
    // The thread outlives this call, so it works on its own copy. Missing dates are filled in
    // here, before the thread starts.
    UpdateCheckRequest job = request;
    if (job.programDate == 0)
        job.programDate = ProgramFileDate();
    if (job.packageDate.IsEmpty()) {
        CString package;
        GetMachineProfileString(package, kSettings, u"PackageDate", u"");
        job.packageDate = package;
    }
    // The start of the check counts, not its end.
    CString now;
    now.Format(u"%lf", double(DATE(COleDateTime::GetCurrentTime())));
    vx::CurrentProfile().WriteProfileStringW(kSettings, u"CheckLatestTime", now);
    std::thread([job] {
        const UpdateOutcome outcome = RunUpdateCheck(job);
        auto post = UpdateHooks().postToUi;
        // Without a date there is nothing to show, so the UI thread is not troubled.
        if (post && outcome != UpdateOutcome::NoDate)
            post([outcome, manual = job.manual] {
                ShowUpdateOutcome(outcome, manual);
            });
        {
            // Clearing the flag under the mutex keeps it from changing between a waiter's test and
            // its going to sleep, where the notification would be lost.
            std::lock_guard lock(g_doneMutex);
            g_running.store(false);
        }
        g_done.notify_all();
    }).detach();
    return true;
}

// True means that a check was due, not that one was started: without a usable host it still
// returns true. The default "0" for the last check makes the first run due.
bool CheckForUpdatesAtStart(bool checkLatestFile, DWORD printerId)
{
    if (!checkLatestFile)
        return false;
    CString last;
    GetProfileStringDefault(last, kSettings, u"CheckLatestTime", u"0");
    const DWORD interval = vx::CurrentProfile().GetProfileIntW(kSettings, u"CheckInterval", 1);
    const DATE now = DATE(COleDateTime::GetCurrentTime());
    if (!IsUpdateCheckDue(now, std::atof(vx::ToUtf8(last.View()).c_str()), interval))
        return false;
    if (HasUpdateHost()) {
        UpdateCheckRequest request;
        request.printerId = printerId;
        StartUpdateCheck(request);
    }
    return true;
}

} // namespace vx::launcher
