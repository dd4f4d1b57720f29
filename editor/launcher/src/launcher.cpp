/*
 * Connects the launcher to the program's start, its exit and its commands. StartLauncher loads the
 * user profile first, then sets up the option pages, style folders and template cache;
 * StopLauncher writes the cache and the profile back, so changes made between the two calls are
 * kept.
 */
#include "vx/launcher/launcher.h"

#include "vx/document/layoutstyle.h"
#include "vx/document/vxdoc.h"
#include "vx/launcher/launchsheet.h"
#include "vx/launcher/optionpages.h"
#include "vx/launcher/thumbcache.h"
#include "vx/launcher/updatecheck.h"
#include "vx/document/userprofile.h"

namespace vx::launcher {

void StartLauncher()
{
    vx::profile::LoadUserProfile(vx::AppUserProfile());
    InstallOptionPages();
    RefreshLayoutStyleFolders(nullptr);
    LoadTemplateCache(TemplateCachePath());
    WatchDisplayChanges();
}

void StopLauncher()
{
    SaveTemplateCache(TemplateCachePath());
    vx::profile::SaveUserProfile(vx::AppUserProfile());
}

void OnNewCommand() { RunLauncher(FALSE); }

// Only start action 0 opens the launcher; FALSE tells the caller that nothing was opened.
BOOL OnStartActionLauncher(int startAction)
{
    if (startAction != 0)
        return FALSE;
    RunLauncher(TRUE);
    return TRUE;
}

void RefreshLayoutStyleFolders(const FolderPrinter* printer)
{
    LayoutStyleEnv().userFolder = GetKnownFolder(kFolderLayoutStyle, printer);
    LayoutStyleEnv().sharedFolder = GetKnownFolder(kFolderSharedLayoutStyle, printer);
}

void OnCheckForUpdates(DWORD printerId)
{
    UpdateCheckRequest request;
    request.manual = true;
    request.printerId = printerId;
    StartUpdateCheck(request);
}

bool CheckForUpdatesOnStart(DWORD printerId)
{
    return CheckForUpdatesAtStart(vx::AppUserProfile().m_settings[vx::profile::kCheckLatestFile] != 0, printerId);
}

} // namespace vx::launcher
