// The registry values the add-ins read and write: the editor's folder, each host's action
// and the hosts' settings (the add-in setup program writes the actions).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/registry.h"

namespace vx::addin {

// HKLM, then HKCU: the folder that holds the editor.
inline constexpr char16_t kEditorSettingsKey[] = u"SOFTWARE\\Quillon Industries, Ltd.\\Vellix Editor\\5.0\\Settings";
inline constexpr char16_t kApplicationPath[] = u"ApplicationPath";
// HKCU, followed by the host's name.
inline constexpr char16_t kAddinsKey[] = u"Software\\Quillon Industries, Ltd.\\Vellix Addins\\VxDesigner\\";

enum class Host { Word, Excel, Outlook };

// "...\VxDesigner\Word", "...\Excel" or "...\Outlook".
CString HostKey(Host host);
// "AddinActionWord", "AddinActionExcel", "AddinActionOutlook".
CString ActionValueName(Host host);

// A string value of any length (REG_SZ or REG_EXPAND_SZ), cut at its first NUL. False when
// the key or value is missing or of another type.
bool ReadRegistryString(HKEY root, const CString& key, const CString& name, CString& out);
// A 32-bit value; out is 0 unless the read succeeds.
bool ReadRegistryDword(HKEY root, const CString& key, const CString& name, DWORD& out);
// The mail add-in's reader: the value as text (a DWORD gives its first 16-bit unit, as the
// bytes read as text would), with a pair of enclosing double quotes removed (a quoted text of
// fewer than three characters becomes empty); -1 and an empty text when it cannot be read.
int ReadRegistryText(HKEY root, const CString& key, const CString& name, CString& out);
bool WriteRegistryString(HKEY root, const CString& key, const CString& name, const CString& value);
bool WriteRegistryDword(HKEY root, const CString& key, const CString& name, DWORD value);

// GetEditorPath: "ApplicationPath" under HKLM, else under HKCU; false and empty when neither
// is there or the value is empty.
bool GetEditorPath(CString& path);
// GetAddinAction: the host's action; false and 0 when missing.
bool GetAddinAction(Host host, DWORD& action);
// The editor's switch for an action: 1 "/ad1", 2 "/ad2", anything else "/ad0".
const char* EditorSwitch(DWORD action);

} // namespace vx::addin
