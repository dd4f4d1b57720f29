// The collector's one data store: the printers of the family on this computer, everything the
// collect steps gathered, and the export of it all as the fixed output tree.
#pragma once

#include "vx/collector/driversettings.h"
#include "vx/collector/fileinfo.h"
#include "vx/collector/printvolume.h"
#include "vx/collector/softcheck.h"
#include "vx/collector/sysinfo.h"
#include "vx/printer/vxprinter.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vx::collector {

class CDataManage {
public:
    // The store, made on first use: that enumerates the printers and binds the port library.
    static CDataManage& GetInstance();
    // Tests: drops the store, so that the next GetInstance makes a new one.
    static void DestroyInstance();

    CDataManage();
    virtual ~CDataManage();
    CDataManage(const CDataManage&) = delete;
    CDataManage& operator=(const CDataManage&) = delete;

    // 1 when the printer table was rebuilt (printers of the family found), else 0.
    int GetInstalledPrinter();
    void CollectSystemInfo();
    int CollectApplicationInfo();
    int CollectDriverSettings();
    int CollectPVInfo();
    int CollectDriverFiles();
    void ClearAll();
    // Writes the output tree into an existing folder: 1, or 0 when it is no folder.
    int ExportAll(const std::string& outputFolder);

    const SystemInfo& GetSystemInfo() const { return systemInfo_; }
    const std::vector<PrinterEntry>& Printers() const { return printers_; }
    const std::vector<std::unique_ptr<CPrintVolume>>& PrintVolumes() const { return printVolumes_; }
    const std::vector<std::unique_ptr<CSoftCheckBase>>& Products() const { return products_; }
    const std::vector<std::unique_ptr<CDriverSettings>>& DriverSettings() const { return driverSettings_; }
    const std::vector<std::unique_ptr<CDriverFile>>& DriverFiles() const { return driverFiles_; }

private:
    SystemInfo systemInfo_;
    std::vector<std::unique_ptr<CSoftCheckBase>> products_;
    std::vector<std::unique_ptr<CDriverSettings>> driverSettings_;
    std::vector<std::unique_ptr<CDriverFile>> driverFiles_;
    std::vector<std::unique_ptr<CPrintVolume>> printVolumes_;
    std::recursive_mutex lock_;
    std::vector<PrinterEntry> printers_;
};

// The silent run: collects (with pv also products and driver files), exports into a fresh
// private folder, writes the archive at the path and removes the folder again.
void RunSilentCollection(const std::string& archivePath, bool pv);

} // namespace vx::collector
