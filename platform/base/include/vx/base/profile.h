// The application's profile settings, the classic framework's way: sections and entries kept
// in the registry under the company key, or in an INI file when there is no company key.
#pragma once

#include "vx/base/registry.h"
#include "vx/base/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx {

class AppProfile {
public:
    // With a company key, section S entry E is HKCU\Software\<company>\<profile name>\S value E;
    // an empty company key means the INI file "<profile name>.ini" (a bare name lives in the
    // per-user settings folder). A '\' in the profile name separates key levels.
    void SetRegistryKey(std::u16string_view company) { company_ = company; }
    const std::u16string& RegistryKey() const { return company_; }
    void SetProfileName(std::u16string_view name) { profileName_ = name; }
    const std::u16string& ProfileName() const { return profileName_; }
    bool UsesRegistry() const { return !company_.empty(); }
    // The INI file of the profile; a name that already ends in ".ini" gets no second one.
    std::u16string IniFileName() const;

    // A REG_DWORD value, else the default (also for a value of another type).
    UINT GetProfileIntW(LPCWSTR section, LPCWSTR entry, int defaultValue) const;
    // A REG_SZ or REG_EXPAND_SZ value (not expanded), else the default (null: empty).
    std::u16string GetProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr) const;
    // A REG_BINARY value, or hexadecimal text in the INI file; false (data emptied) otherwise.
    bool GetProfileBinary(LPCWSTR section, LPCWSTR entry, std::vector<BYTE>& data) const;

    bool WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) const;
    // A null entry deletes the section with everything in it; a null value deletes the entry.
    // Deleting what is not there succeeds.
    bool WriteProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR value) const;
    bool WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT size) const;

    // The application's key and a section's key, created when missing; the caller closes
    // them. Null in INI mode or on failure.
    HKEY GetAppRegistryKey() const;
    HKEY GetSectionKey(LPCWSTR section) const;

private:
    std::u16string AppKeyPath() const;
    std::u16string company_;
    std::u16string profileName_;
};

// The process-wide profile that the application object configures at start.
AppProfile& CurrentProfile();

} // namespace vx
