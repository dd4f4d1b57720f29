// The data store, its collect steps and the output tree.
#include "vx/collector/datamanage.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/fsutil.h"
#include "vx/collector/archive.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <new>

#include <sys/stat.h>

namespace vx::collector {

namespace {

// Keeps one data store for the process, fills it step by step and writes it out as a folder tree.
// Building the store lists the printers and binds the port library; the settings, volume and
// driver file steps then work from that printer list. The product list is rebuilt on each run, but
// those three steps append, so ClearAll belongs before a repeated collection. ExportAll writes
// what has been collected by then, and RunSilentCollection drives the whole path from store to
// archive.
std::unique_ptr<CDataManage>& Slot()
{
    static std::unique_ptr<CDataManage> store;
    return store;
}

std::u16string Text(const CString& s) { return std::u16string(s.View()); }

// Makes a folder of the tree; one that is there already is fine.
void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0700); }

} // namespace

// The first call builds the store, and so does the first call after DestroyInstance, which lists
// the printers and binds the port library anew.
CDataManage& CDataManage::GetInstance()
{
    auto& slot = Slot();
    if (!slot)
        slot = std::make_unique<CDataManage>();
    return *slot;
}

void CDataManage::DestroyInstance() { Slot().reset(); }

CDataManage::CDataManage()
{
    GetInstalledPrinter();
    LoadPortLibrary();
}

CDataManage::~CDataManage()
{
    // The collected objects go first, so none of them outlives the port library's binding.
    ClearAll();
    FreePortLibrary();
}

int CDataManage::GetInstalledPrinter()
{
    // The first pass without a list only counts, and the count sizes the reservation for the
    // second pass. The rows gather in a local vector and are moved over at the end, so running out
    // of memory leaves printers_ as it was.
    const int count = EnumPrinterList(ENUM_FAMILY, nullptr);
    if (count <= 0) {
        AddLog(u"[WARNING] GetInstalledPrinter - No printer of the family is installed or the spooler cannot be reached.");
        return 0;
    }
    std::lock_guard guard(lock_);
    try {
        std::vector<PrinterEntry> rows;
        rows.reserve(size_t(count));
        EnumPrinterList(ENUM_FAMILY, &rows);
        printers_ = std::move(rows);
    } catch (const std::bad_alloc&) {
        AddLog(u"[ERROR] GetInstalledPrinter - bad_alloc err=0x%x", ENOMEM);
        return 0;
    }
    return 1;
}

// The qualified name is needed: inside the class, the plain name would find this member function
// and not the free one.
void CDataManage::CollectSystemInfo() { vx::collector::CollectSystemInfo(systemInfo_); }

int CDataManage::CollectPVInfo()
{
    if (printers_.empty())
        return 0;
    std::lock_guard guard(lock_);
    for (const auto& row : printers_) {
        try {
            printVolumes_.push_back(std::make_unique<CPrintVolume>(Text(row.name), Text(row.driver)));
        } catch (const std::bad_alloc&) {
            AddLog(u"[ERROR] CollectPVInfo - bad_alloc err=0x%x, printer=%s", ENOMEM, Text(row.name));
            return 0;
        }
    }
    // A volume that could not be read is dropped here, so ExportAll makes no folder for it. erase
    // returns the next element, which is why the iterator advances only when an entry is kept.
    for (auto it = printVolumes_.begin(); it != printVolumes_.end();) {
        if ((*it)->Collect())
            ++it;
        else
            it = printVolumes_.erase(it);
    }
    return 1;
}

int CDataManage::CollectApplicationInfo()
{
    std::lock_guard guard(lock_);
    products_.clear();
    FillSoftCheckList(products_);
    for (const auto& p : products_)
        p->Collect();
    return 1;
}

int CDataManage::CollectDriverSettings()
{
    if (printers_.empty())
        return 0;
    std::lock_guard guard(lock_);
    for (const auto& row : printers_) {
        try {
            driverSettings_.push_back(std::make_unique<CDriverSettings>(Text(row.name)));
        } catch (const std::bad_alloc&) {
            AddLog(u"[ERROR] CollectDriverSettings - bad_alloc err=0x%x, printer=%s", ENOMEM, Text(row.name));
            return 0;
        }
    }
    // The results are ignored, so a printer whose settings could not be read keeps its entry,
    // unlike the print volumes.
    for (const auto& d : driverSettings_)
        d->Collect();
    return 1;
}

int CDataManage::CollectDriverFiles()
{
    if (printers_.empty())
        return 0;
    std::lock_guard guard(lock_);
    std::vector<std::u16string> drivers;
    for (const auto& row : printers_)
        drivers.push_back(Text(row.driver));
    // unique removes only neighbouring duplicates, so the names must be sorted first: B, A, B
    // becomes A, B, B and then A, B. Printers that share a driver thus give one table.
    std::sort(drivers.begin(), drivers.end());
    drivers.erase(std::unique(drivers.begin(), drivers.end()), drivers.end());
    for (const auto& driver : drivers) {
        try {
            auto file = std::make_unique<CDriverFile>(driver);
            AddLog(u"[INFO] Start Collect (DriverFile Info) > %s", driver);
            file->CollectFileInfo();
            AddLog(u"[INFO] End Collect (DriverFile Info) > %s", driver);
            // The entry is stored only after its collection, so a failed allocation loses this
            // driver but keeps those before it.
            driverFiles_.push_back(std::move(file));
        } catch (const std::bad_alloc&) {
            AddLog(u"[ERROR] CollectDriverFiles - bad_alloc err=0x%x, driver=%s", ENOMEM, driver);
            return 0;
        }
    }
    return 1;
}

// The printer list and the system facts stay, so the collect steps can run again without a new
// enumeration.
void CDataManage::ClearAll()
{
    std::lock_guard guard(lock_);
    products_.clear();
    driverSettings_.clear();
    driverFiles_.clear();
    printVolumes_.clear();
}

int CDataManage::ExportAll(const std::string& outputFolder)
{
    // The output folder must exist already; otherwise nothing is written and the result is 0. A
    // result of 1 means the steps were run, not that each file could be written.
    struct stat st{};
    if (outputFolder.empty() || stat(outputFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    ExportSystemVolumeFile(CombinePath(outputFolder, "nodeID.txt"));
    const std::string system = CombinePath(outputFolder, "System");
    MakeFolder(system);
    systemInfo_.ExportFile(CombinePath(system, "SystemInfo.csv"));
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const int64_t now = UnixFromFileTime(ft);
    const std::string application = CombinePath(outputFolder, "Application");
    MakeFolder(application);
    // The stamp is taken once, so the product files carry the same date even when the export runs
    // past midnight. On 5 March 2024 it is "240305".
    const std::u16string stamp = FormatDateStamp(now);
    for (const auto& p : products_)
        p->ExportFile(CombinePath(application, NamePath(p->FileKey() + stamp + u".csv")));
    const std::string driver = CombinePath(outputFolder, "Driver");
    MakeFolder(driver);
    for (const auto& d : driverSettings_)
        d->ExportFile(CombinePath(driver, "vxdriver.csv"));
    for (const auto& f : driverFiles_) {
        // Both names are checked. The suffix takes 10 of the 259 bytes, leaving 249 for the
        // driver, and an empty driver name would pass as "_files.csv" if only the full name were
        // tested.
        const std::u16string name = f->GetDriverName() + u"_files.csv";
        // A driver name becomes one file name, never a path.
        if (!IsPlainName(name) || !IsPlainName(f->GetDriverName())) {
            AddLog(u"[ERROR] DriverFile:ExportFile - Name unusable as a file name. driver=%s", f->GetDriverName());
            continue;
        }
        f->ExportFile(CombinePath(driver, NamePath(name)));
    }
    const std::string volumes = CombinePath(outputFolder, "PrintVolume");
    MakeFolder(volumes);
    for (const auto& pv : printVolumes_) {
        // Printer and driver names become one folder and one file name each, never a path.
        if (!IsPlainName(pv->PrinterName()) || !IsPlainName(pv->DriverName() + u".ini")) {
            AddLog(u"[ERROR] PrintVolume:ExportFile - Name unusable as a file name. printer=%s, driver=%s",
                   pv->PrinterName(), pv->DriverName());
            continue;
        }
        // A folder for each printer keeps the files of two printers apart when they share a driver
        // and so a file name.
        const std::string folder = CombinePath(volumes, NamePath(pv->PrinterName()));
        MakeFolder(folder);
        pv->ExportFile(CombinePath(folder, NamePath(pv->DriverName()) + ".ini"));
    }
    const std::string log = CombinePath(outputFolder, "Log");
    MakeFolder(log);
    // The log comes last so that it includes the messages of the export steps above.
    WriteLog(CombinePath(log, "vxgather.log"));
    return 1;
}

void RunSilentCollection(const std::string& archivePath, bool pv)
{
    CDataManage& store = CDataManage::GetInstance();
    store.CollectSystemInfo();
    if (pv)
        store.CollectApplicationInfo();
    store.CollectDriverSettings();
    store.CollectPVInfo();
    if (pv)
        store.CollectDriverFiles();
    // The exit code stays 0 whatever happens; a run that wrote no archive says so on standard
    // error, since its log would have gone into that archive.
    const std::string folder = MakeOutputFolder();
    if (folder.empty()) {
        // errno is saved before the log and output calls, which may change it.
        const int err = errno;
        AddLog(u"[ERROR] Collect - No private temporary folder. err=0x%x", err);
        std::fprintf(stderr, "vxgather: the archive %s was not written: no private temporary folder: %s\n",
                     archivePath.c_str(), std::strerror(err));
        return;
    }
    store.ExportAll(folder);
    // The list is made after the export so that it includes the log. Its full paths let
    // CreateArchive strip the folder, so the log is stored as "Log/vxgather.log".
    const std::vector<std::string> files = ListFilesRecursive(folder);
    std::string why;
    if (!CreateArchive(archivePath, folder, files, &why)) {
        AddLog(u"[ERROR] CreateArchive - The archive was not written. path=%s", vx::WidePath(archivePath));
        std::fprintf(stderr, "vxgather: the archive %s was not written: %s\n", archivePath.c_str(), why.c_str());
    }
    // The temporary tree is removed whether or not the archive was written.
    RemoveFolderTree(folder);
}

} // namespace vx::collector
