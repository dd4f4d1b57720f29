// Folder kinds 0 to 14: a configured folder, else a default built from the XDG base
// directories (created on demand for the per-user kinds), the last folder used per file
// dialog kind, the per-user data folder, and the download-page address.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

namespace vx::launcher {

enum FolderKind {
    kFolderLayout = 0,
    kFolderDatabase = 1,
    kFolderImage = 2,
    kFolderFavorites = 3,
    kFolderLayoutStyle = 4,
    kFolderTemplate = 5,
    kFolderDownload = 6,
    kFolderHistory = 7,
    kFolderSharedLayoutStyle = 8,
    kFolderSharedTemplate = 9,
    kFolderTemplateProduct = 10,
    kFolderClipArt = 11,
    kFolderAddressBookStyle = 12,
    kFolderLibrary = 13,
    kFolderLibrary2 = 14,
};

// The printer a per-printer folder is kept for: its printer id and its printer class
// (0 Label, 1 Stamp, 2 Roll, 3 Paper, 4 RDRoll).
struct FolderPrinter {
    DWORD printerId = 0;
    int printerClass = 0;
};

CString GetPathSettingName(int kind);
CString GetPathKindDisplayName(int kind);
CString GetMediaFamilyName(const FolderPrinter* printer);
// The same family as the user reads it (tape, paper, media).
CString GetMediaFamilyDisplayName(const FolderPrinter* printer);

CString GetKnownFolder(int kind, const FolderPrinter* printer);
CString GetConfiguredFolder(int kind, const FolderPrinter* printer);
CString GetDefaultFolder(int kind, const FolderPrinter* printer);
void SetKnownFolder(int kind, LPCTSTR path, const FolderPrinter* printer);
CString GetFolderFromRegistry(int kind, const FolderPrinter* printer);
void SetFolderInRegistry(int kind, const FolderPrinter* printer, LPCTSTR path);

// The per-user data folder (created), with the file name appended when one is given.
CString GetAppDataFolder(LPCTSTR fileName, LPCTSTR subfolder);
// The program's folder with the relative name appended.
CString GetProgramFolderPath(LPCTSTR relativeName);

void SetLastFileFolder(int kind, LPCTSTR path);
// The folder a file dialog of the kind starts in: the path's own folder, else the last one
// used this run, else the known folder.
CString GetInitialFileFolder(int kind, LPCTSTR path);

CString GetDefaultUrlSetting();
void SetDefaultUrlSetting(LPCTSTR url);

// The system fields of the download address.
struct DownloadEnv {
    CString pageAddress; // the download page, ".../solutions/download.aspx"
    CString country;
    CString language;
    CString os; // "W%d_%d%s", empty when unknown
};
// The environment of this machine: the configured host, the locale, the kernel version.
DownloadEnv CurrentDownloadEnv();
CString BuildDownloadPageUrl(DWORD printerId, BOOL flag, const DownloadEnv& env);
CString BuildDownloadPageUrl(DWORD printerId, BOOL flag);
// The "os" field of the address from a system version.
CString FormatOsField(int major, int minor, bool ntPlatform, bool workstation);
// The download page when the address names the support-site host, else the address.
CString ReplaceSupportSiteUrl(LPCTSTR address, DWORD printerId, BOOL flag);

} // namespace vx::launcher
