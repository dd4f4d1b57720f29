// What the application object and the main frame call of this part: the profile at start and
// exit, the option pages, the layout-style folders of the active printer, the options sheet
// and the update check.
#pragma once
#include "vx/base/types.h"
#include "vx/launcher/folders.h"

class CVxDoc;
class CWnd;

namespace vx::launcher {

// Start-up, after the right-to-left detection: loads the application's profile and fills the
// table of option pages.
void StartLauncher();
// Exit: saves the application's profile. Start-up reads the template thumbnails' cache file,
// exit writes it.
void StopLauncher();

// Command 657 (New): the launcher without the box that keeps it from showing at start.
void OnNewCommand();
// The start action (command 990): the launcher for start action 0, opened at start; FALSE for
// any other action, which the application carries out itself.
BOOL OnStartActionLauncher(int startAction);

// The options sheet for the document (commands 906 and 907; 907 opens the display page).
void OpenOptionsSheet(CVxDoc* doc, UINT commandId);

// The layout-style folders the document's style code uses, for the active page's printer
// (null: none bound). Call when the active printer changes.
void RefreshLayoutStyleFolders(const FolderPrinter* printer);

// Command 805: a manual check for the printer of the active page (0 without one).
void OnCheckForUpdates(DWORD printerId);
// The check at start, when "CheckLatestFile" is set and one is due; true when it was due.
bool CheckForUpdatesOnStart(DWORD printerId);

// Command 841 of the main frame: the user information dialog.
constexpr UINT kIdUserInfo = 841;
void OpenUserInfoDialog(CWnd* pParent);

} // namespace vx::launcher

// The main frame's message-map entry of command 841 (needs vx/ui/msg.h).
#define VX_ON_USER_INFO_COMMAND()                                                                  \
    { WM_COMMAND, CN_COMMAND, UINT(vx::launcher::kIdUserInfo), UINT(vx::launcher::kIdUserInfo), nullptr, \
      [](CCmdTarget* t, AFX_MSGARGS&) -> BOOL {                                                    \
          vx::launcher::OpenUserInfoDialog(static_cast<CWnd*>(t));                                 \
          return TRUE;                                                                             \
      } },
