// Files the collector reports (a driver's files, a product's files): size, times, the version
// of the Debian package that owns each, as one table per driver in "<driver>_files.csv".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::collector {

namespace Necessary_type {
struct NecessaryFile {
    std::u16string folder;
    std::u16string fileName;
};
} // namespace Necessary_type

struct FileStatus {
    int64_t created = 0;
    int64_t modified = 0;
    int64_t accessed = 0;
    int64_t size = 0;  // 64-bit: large files keep their size
    uint8_t attributes = 0;
    std::u16string fullPath;
};

class CFileInfo {
public:
    virtual ~CFileInfo() = default;
    std::u16string fileName;
    std::u16string folder;
    FileStatus status;
    std::u16string version;
    std::vector<std::u16string> locales;
    bool statusFound = false;
    bool folderGiven = false;

    bool Found() const { return statusFound && folderGiven; }
};

// The file's size, times and version into the record; nothing but the names without a folder.
void ReadFileInfo(const std::u16string& fileName, const std::u16string& folder, CFileInfo& info);
// The version of the installed Debian package that owns the file, "----" when none does.
std::u16string GetFileVersion(const std::u16string& fullPath);
// The owning package's name and version, empty when no installed package owns the path.
bool OwningPackage(const std::string& path, std::string& package, std::string& version);

// Local time of the value in the format (at most 128 characters); empty when it cannot be
// converted.
std::u16string FormatTime(const wchar_t* format, int64_t time);
// "%y%m%d" of the local date.
std::u16string FormatDateStamp(int64_t time);

// The table text of "<driver>_files.csv" and of the product files: heading and rows when
// there are files, then one CR LF.
std::u16string FileInfoTable(const std::vector<CFileInfo>& files);

// The names in the folder that match the pattern, sorted. "<prefix>*.*" takes every name that
// begins with the prefix; "*.exe" takes the programs (executable files) and "*.dll" the shared
// libraries ("lib*.so") as the platform names them; other patterns match as shell patterns.
std::vector<std::u16string> FindMatchingFiles(const std::u16string& folder, const std::u16string& pattern);

// The spooler's folders where a driver's files lie: its filters, backends and PPDs.
struct DriverFolders {
    std::u16string filters;
    std::u16string backends;
    std::u16string ppds;
};
// From CUPS_SERVERBIN and CUPS_SERVERROOT, else the server's standard folders.
DriverFolders SpoolerDriverFolders();

class CDriverFile {
public:
    explicit CDriverFile(std::u16string driverName);
    virtual ~CDriverFile() = default;

    void MakeNecessaryFileList();
    void CollectFileInfo();
    bool ExportFile(const std::string& path) const;

    const std::u16string& GetDriverName() const { return driverName_; }
    const std::vector<CFileInfo>& FileInfos() const { return files_; }
    const std::vector<Necessary_type::NecessaryFile>& NecessaryFiles() const { return necessary_; }

private:
    std::u16string driverName_;
    std::vector<CFileInfo> files_;
    std::vector<Necessary_type::NecessaryFile> necessary_;
};

} // namespace vx::collector
