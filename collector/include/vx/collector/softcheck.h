// The maker's products the collector knows: one check per product version, which tells whether
// the product is installed, where it lies and which files and registry entries belong to it;
// each installed one writes "<file key><yymmdd>.csv" into the Application folder.
#pragma once

#include "vx/base/registry.h"
#include "vx/collector/fileinfo.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::collector {

namespace Necessary_type {
struct NecessaryReg {
    HKEY root = HKEY_LOCAL_MACHINE;
    std::u16string keyPath;
    std::u16string valueName;
    // 0 the key exists, 4 a 32-bit number, anything else a string.
    int kind = 0;
};
} // namespace Necessary_type

struct CRegistryInfo {
    HKEY root = HKEY_LOCAL_MACHINE;
    std::u16string keyPath;
    std::u16string valueName;
    std::u16string value;
    int exists = 0;
};

class CSoftCheckBase {
public:
    virtual ~CSoftCheckBase() = default;
    CSoftCheckBase(const CSoftCheckBase&) = delete;
    CSoftCheckBase& operator=(const CSoftCheckBase&) = delete;

    virtual void SetProductName() = 0;
    virtual void SetFileKey() = 0;
    virtual void MakeNecessaryFileList() = 0;
    virtual void MakeNecessaryRegList() = 0;
    virtual std::u16string GetApplicationPath() = 0;
    virtual std::u16string GetProductVersion() = 0;
    virtual BOOL IsInstalled() = 0;

    int Collect();
    int CollectFileInfo();
    int CollectRegistryInfo();
    // Writes the version, file and registry blocks: 1 when the file could be made.
    int ExportFile(const std::string& path) const;
    // The file's text as it is written.
    std::u16string ExportText() const;

    const std::u16string& ProductName() const { return productName_; }
    const std::u16string& FileKey() const { return fileKey_; }
    const std::u16string& Version() const { return version_; }
    const std::vector<Necessary_type::NecessaryFile>& NecessaryFiles() const { return files_; }
    const std::vector<Necessary_type::NecessaryReg>& NecessaryRegs() const { return regs_; }
    const std::vector<CFileInfo>& FileInfos() const { return fileInfos_; }
    const std::vector<CRegistryInfo>& RegistryInfos() const { return regInfos_; }

protected:
    CSoftCheckBase() = default;

    std::u16string productName_;
    std::u16string fileKey_;
    std::vector<Necessary_type::NecessaryFile> files_;
    std::vector<Necessary_type::NecessaryReg> regs_;
    std::vector<CFileInfo> fileInfos_;
    std::vector<CRegistryInfo> regInfos_;
    std::u16string version_;
};

CRegistryInfo ReadRegistryInfo(const Necessary_type::NecessaryReg& reg);
// The names of the key's direct sub-keys below HKLM, in the store's order; their count.
int EnumRegSubKeys(const std::u16string& keyPath, std::vector<std::u16string>& names);
// The shared components' folder: none on this platform (empty).
std::u16string GetCommonFilesFolder();
// The folder of the system's own libraries.
std::u16string GetSystemWow64Folder();
// Whether the key opens under HKLM for reading.
bool KeyOpens(const std::u16string& keyPath);
// The installer's packed form of a braced GUID: 32 upper-case hexadecimal digits.
std::u16string PackGuid(std::u16string_view guid);

// The check of an identifier 0-19, or none.
std::unique_ptr<CSoftCheckBase> MallocSoftCheckInstance(unsigned id);
// The checks of the installed products, in identifier order.
void FillSoftCheckList(std::vector<std::unique_ptr<CSoftCheckBase>>& list);

} // namespace vx::collector
