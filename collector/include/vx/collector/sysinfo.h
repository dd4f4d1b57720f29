// What the collector records about the computer itself: the seven system facts of
// "SystemInfo.csv" and the machine identifier of "nodeID.txt".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx::collector {

struct SystemInfo {
    virtual ~SystemInfo() = default;
    std::u16string osName;
    std::u16string servicePack;
    std::u16string architecture;
    std::u16string version;
    std::u16string userLanguage;
    std::u16string systemLanguage;
    std::u16string browserVersion;

    // The fields in the order of the file and the window.
    const std::u16string* Field(int index) const;
    // Writes the header row (strings 113-119) and the data row; 1 when written.
    int ExportFile(const std::string& path) const;
};

// Where the facts come from; tests put their own in.
struct SystemSources {
    std::string osReleasePath = "/etc/os-release";
    std::string systemLocalePath = "/etc/default/locale";
    // uname's machine and release; empty: the running kernel's.
    std::string machine;
    std::string release;
    // The root file system's id; unset: statvfs("/").
    std::function<uint32_t()> volumeSerial;
    // Whether the user counts as an administrator; unset: root or a member of lpadmin.
    std::function<bool()> isAdministrator;
};
SystemSources& Sources();
void ResetSources();

// "x64", "x86", "IA64", else "Unknown(%d)" with the Windows number (ARM 5, ARM64 12, 65535).
std::u16string ArchitectureName(const std::string& machine);
// "%d.%d.%d" of a kernel release ("6.1.0-18-amd64" gives "6.1.0"); missing parts are 0.
std::u16string KernelVersion(const std::string& release);
// The ISO 639 language of a locale name ("hu_HU.UTF-8" gives "hu"); "Unknown" when none.
std::u16string LanguageOfLocale(const std::string& locale);
// The PRETTY_NAME of an os-release text; empty when it has none.
std::u16string PrettyName(const std::string& osRelease);

bool IsAdministrators();
void CollectSystemInfo(SystemInfo& info);
// "WIN" and the root file system's serial, ten digits, CR LF; 1 when the file was opened.
int ExportSystemVolumeFile(const std::string& path);

// A CSV row of quoted values (a double quote inside doubled), ended by CR LF.
std::u16string CsvRow(const std::u16string* const* values, int count);

} // namespace vx::collector
