// File names, unique file paths and registry strings that the editor, the label library and
// the other programs share. Native paths use '/'; names that come from files or other programs
// may use '\', so both count as separators.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/registry.h"
#include "vx/base/types.h"

// Paths and file names.
bool FileExists(LPCTSTR path);
LPCTSTR GetFileNamePart(LPCTSTR path);
LPCTSTR GetTextAfterLastColon(LPCTSTR text);
CString GetFileTitlePart(LPCTSTR path);
CString GetFileExtension(LPCTSTR path);
// GetFileExtension in lower case: for comparing with a known extension.
CString GetFileExtensionLower(LPCTSTR path);
// The split of the library program's files: the title is the file-name part up to its last '.'
// (a name that starts with its only dot has an empty title), the extension keeps its period
// ("name." gives "."); both empty parts when the name has no dot.
CString GetFileTitleBeforeLastDot(LPCTSTR path);
CString GetFileExtensionWithDot(LPCTSTR path);
CString GetFileExtensionWithDotLower(LPCTSTR path);
CString GetFolderPart(LPCTSTR path);
CString BuildPath(LPCTSTR folder, LPCTSTR name, LPCTSTR extension, BOOL append);
// In place on a CString (the path keeps at most 259 characters).
int ReplaceFileExtension(CString& path, LPCTSTR extension);
bool CreateFolderTree(LPCTSTR path);
bool HasInvalidFileNameChars(LPCTSTR text);
CString ReplaceInvalidFileNameChars(LPCTSTR text, TCHAR replacement);
int GetUrlPrefixKind(LPCTSTR text);
void IncrementTrailingNumber(CString& name, LPCTSTR format = nullptr);
// folder + prefix + title + suffix + "." + extension; unless keep, the title's trailing number
// is raised until no file has the name.
void MakeUniqueFilePath(CString& out, LPCTSTR path, LPCTSTR extension, BOOL keep, LPCTSTR prefix = nullptr,
                        LPCTSTR suffix = nullptr);

// Registry and profile.
HKEY OpenOrCreateRegKey(HKEY root, LPCTSTR subkey, REGSAM access);
void RegQueryStringValue(CString& out, HKEY root, LPCTSTR subkey, LPCTSTR valueName, LPCTSTR defaultValue = nullptr);
bool RegSetStringValue(HKEY root, LPCTSTR subkey, LPCTSTR valueName, LPCTSTR value);
void GetAppRegistryPath(CString& out, LPCTSTR appName, LPCTSTR section);
void GetMachineProfileString(CString& out, LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
bool WriteMachineProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
void GetProfileStringDefault(CString& out, LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue);
