// The registry store: keys and values shared by every program and process of the user, kept
// as one folder per key with the key's values in a small text file, behind the classic
// registry functions.
#pragma once

#include "vx/base/datetime.h"
#include "vx/base/types.h"

#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The predefined keys carry the classic values (sign-extended through LONG, as the classic
// headers do).
#define VX_PREDEFINED_HKEY(v) (reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(v))))
#define HKEY_CLASSES_ROOT VX_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER VX_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE VX_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS VX_PREDEFINED_HKEY(0x80000003u)

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Key paths separate levels with '\'; a trailing '\' is ignored. A null or empty sub key names
// the key itself. Sizes are in bytes for data and in characters for names, the classic way.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// The class is not kept; the security attributes are ignored (per-user files are private).
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     const void* securityAttributes, PHKEY result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Refused with ERROR_ACCESS_DENIED while the key has sub keys.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes the sub key with everything below it; a null sub key empties the key itself.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey);
// Sub keys come in name order (ignoring case), values in the order they were first written.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                      LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                      PFILETIME lastWriteTime);

namespace vx {

// The folders that hold HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE. Precedence: the roots set
// here, then $VX_REGISTRY_HKCU / $VX_REGISTRY_HKLM, then $XDG_CONFIG_HOME/vellix/registry
// (or ~/.config/...) and /etc/xdg/vellix/registry. An empty argument leaves that hive alone.
// An overridden HKLM root is writable; the default one only for root.
void SetRegistryRoots(const std::string& hkcuRoot, const std::string& hklmRoot);
void ResetRegistryRoots();

// Test hook: behave as a process that is not root, so HKLM refuses every write, even under
// an overridden root.
void SetRegistryActAsNonRoot(bool on);

} // namespace vx
