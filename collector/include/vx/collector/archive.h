// The support archive: every file of the output tree in one zip file.
#pragma once

#include <string>
#include <vector>

namespace vx::collector {

// Writes the archive at the path with the files, each stored by its path relative to the output
// folder. The archive is built beside the target and renamed over it once complete, so a
// failed write keeps an older archive. Files outside the folder are left out. True when the
// archive was written; else error (when given) says why.
bool CreateArchive(const std::string& archivePath, const std::string& outputFolder,
                   const std::vector<std::string>& files, std::string* error = nullptr);

} // namespace vx::collector
