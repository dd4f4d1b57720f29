// The values the add-in setup program stores for the add-ins, and the registry calls it makes.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/registry.h"
#include "vx/base/types.h"

#include <optional>

namespace vx::officelinker {

// Keys under HKEY_CURRENT_USER that the add-ins read.
inline constexpr char16_t kWordKey[] = u"Software\\Quillon Industries, Ltd.\\Vellix Addins\\VxDesigner\\Word";
inline constexpr char16_t kExcelKey[] = u"Software\\Quillon Industries, Ltd.\\Vellix Addins\\VxDesigner\\Excel";
inline constexpr char16_t kOutlookKey[] = u"Software\\Quillon Industries, Ltd.\\Vellix Addins\\VxDesigner\\Outlook";
inline constexpr char16_t kWordAction[] = u"AddinActionWord";
inline constexpr char16_t kExcelAction[] = u"AddinActionExcel";
inline constexpr char16_t kOutlookAction[] = u"AddinActionOutlook";
inline constexpr char16_t kExcelShowDialog[] = u"AddinDispExcelDlg";
inline constexpr char16_t kOutlookShowDialog[] = u"AddinDispOutlookDlg";

// Where the add-ins find the editor: HKEY_LOCAL_MACHINE first, then HKEY_CURRENT_USER.
inline constexpr char16_t kEditorSettingsKey[] = u"Software\\Quillon Industries, Ltd.\\Vellix Editor\\5.0\\Settings";
inline constexpr char16_t kApplicationPath[] = u"ApplicationPath";

// The stored actions (what a click on the add-in does) and the order of the action lists.
constexpr DWORD kActionExpress = 0;
constexpr DWORD kActionPrint = 1;
constexpr DWORD kActionProfessional = 2;
// Item i of an action list stores kListActions[i].
inline constexpr DWORD kListActions[3] = {kActionExpress, kActionProfessional, kActionPrint};

// The list item that shows a stored value: 1 is the third item, 2 the second; a missing value
// and every other one the first.
int ActionListIndex(std::optional<DWORD> stored);

// A 32-bit value as the add-ins read it: only a REG_DWORD of four bytes counts, anything else
// (missing, another type or size) gives nothing.
std::optional<DWORD> ReadRegistryDword(HKEY root, LPCWSTR key, LPCWSTR value);
// A string value: 1 and the text, -1 (text empty) when it is missing, not a string or longer than
// maxBytes with its terminator. A pair of double quotes round the whole text is removed.
int ReadRegistryText(HKEY root, LPCWSTR key, LPCWSTR value, CString& text, DWORD maxBytes = 235);
// Creates the key when needed and writes the value as REG_DWORD: 1, or -1 on failure.
int WriteRegistryDword(HKEY root, LPCWSTR key, LPCWSTR value, DWORD number);
int WriteRegistryText(HKEY root, LPCWSTR key, LPCWSTR value, const CString& text);

// A string of the program's resource library, empty when it has none.
CString LoadResString(UINT id);

} // namespace vx::officelinker
