// The support archive over the platform's zip writer.
#include "vx/collector/archive.h"

#include "vx/storage/zip.h"

namespace vx::collector {

bool CreateArchive(const std::string& archivePath, const std::string& outputFolder,
                   const std::vector<std::string>& files)
{
    if (archivePath.empty() || outputFolder.empty())
        return false;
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
    return zip.Write(archivePath).Ok();
}

} // namespace vx::collector
