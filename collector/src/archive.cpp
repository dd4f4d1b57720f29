// The support archive over the platform's zip writer.
#include "vx/collector/archive.h"

#include "vx/storage/zip.h"

namespace vx::collector {

bool CreateArchive(const std::string& archivePath, const std::string& outputFolder,
                   const std::vector<std::string>& files, std::string* error)
{
    if (archivePath.empty() || outputFolder.empty()) {
        if (error)
            *error = "no archive path or output folder";
        return false;
    }
    std::string root = outputFolder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    root += '/';
    vx::ZipWriter zip;
    for (const auto& file : files) {
        if (file.size() <= root.size() || file.compare(0, root.size(), root) != 0)
            continue;
        if (!zip.AddFile(file, file.substr(root.size())))
            continue; // a name the archive cannot hold is left out, the rest still goes
    }
    const vx::ZipStatus written = zip.Write(archivePath);
    if (!written.Ok() && error)
        *error = written.message;
    return written.Ok();
}

} // namespace vx::collector
