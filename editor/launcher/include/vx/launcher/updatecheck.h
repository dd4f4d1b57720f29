// The update check: a worker downloads "LatestManifest.txt" from the update address, reads the
// newest file date for the printer model, and posts the outcome to the UI thread, which shows
// the messages and the offer. There is no updater program on this platform: the offer opens
// the download page (thread message 0x4A0 with command 800 to the main thread).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/base/types.h"

#include <functional>
#include <string>
#include <vector>

namespace vx::launcher {

constexpr UINT kIdpNoConnection = 460;
constexpr UINT kIdpServerError = 461;
constexpr UINT kIdpNewest = 462;
constexpr UINT kIdpOpenDownloadPage = 463;
constexpr UINT kIdpUpdateNow = 464;
constexpr UINT kWmOpenSupportSite = 0x4A0;
constexpr UINT kIdOpenSupportSite = 800;
constexpr UINT kIdCheckForUpdates = 805;
constexpr std::size_t kManifestCap = 64 * 1024;
inline constexpr char16_t kManifestName[] = u"LatestManifest.txt";

// A manifest date of at least 17 characters ("yyyymmdd hh:mm:ss"), clamped field by field,
// as a local time; 0 for a shorter text.
DATE ParseManifestDate(const CString& text);

// The "FileDate" for the printer (section in lower-case hex, "0" without a printer), else
// that of "UPDATE INFO" (default "0"). False when the bytes are no manifest (binary or cut).
bool ManifestFileDate(const std::vector<unsigned char>& bytes, DWORD printerId, CString& fileDate);

// The reference the manifest is compared with: the program file's date, or the package date
// when that is later.
DATE ReferenceDate(DATE programDate, const CString& packageDate);

// Whether a check is due at start: CheckLatestTime + CheckInterval reached, or the clock went
// back before the last check.
bool IsUpdateCheckDue(DATE now, DATE lastCheck, DWORD intervalDays);

enum class UpdateOutcome {
    Failed,       // no manifest: address unusable (460) or server error (461)
    NoConnection, // 460
    NoDate,       // no usable FileDate: ends silently
    Newest,       // 462 for a manual check
    Newer,        // the offer
};

struct UpdateCheckRequest {
    bool manual = false;
    DWORD printerId = 0;
    // The manifest's folder; string 454 when empty.
    CString address;
    DATE programDate = 0;
    CString packageDate;
};

// The download of the manifest: bytes of an answer 200 from the address itself (no redirect),
// at most kManifestCap, saved to a private temporary file and read back. kind: 0 ok, 1 the
// address cannot be used, 2 the server failed or answered something else.
int DownloadManifest(const CString& url, std::vector<unsigned char>& bytes);

// Everything the worker decides, without a message.
UpdateOutcome RunUpdateCheck(const UpdateCheckRequest& request);

struct UpdateCheckHooks {
    // Runs a task on the UI thread later; the default queues it on the application's loop.
    std::function<void(std::function<void()>)> postToUi;
    // Opens the download page; the default posts 0x4A0 with 800 to the main thread.
    std::function<void()> openDownloadPage;
};
UpdateCheckHooks& UpdateHooks();

// Starts a check unless one runs; writes "CheckLatestTime" at once. False when one runs.
// Whether the update address names a host of its own: http or https and a host outside the
// reserved domains (example, invalid, test), where the shipped sample addresses lie and which
// never resolve, so a check there would only send a name lookup to the network.
bool HasUpdateHost();
bool StartUpdateCheck(const UpdateCheckRequest& request);
bool IsUpdateCheckRunning();
// Waits until no worker runs (the UI part of its check may still be queued).
void JoinUpdateCheck();

// Shows what the outcome asks (on the UI thread) and stores the next interval.
void ShowUpdateOutcome(UpdateOutcome outcome, bool manual);

// The start-up check: when "CheckLatestFile" is on and a check is due (the clock against
// "CheckLatestTime" and "CheckInterval"); true when it was due. The worker starts only for an
// update address of its own host (HasUpdateHost).
bool CheckForUpdatesAtStart(bool checkLatestFile, DWORD printerId);

} // namespace vx::launcher
