// Work files of the library program: a run's temporary folder and zip archives of its files.
#pragma once
#include "vx/base/cstring.h"

#include <vector>

// Packs the files (paths under baseFolder keep their relative names) into a new archive at
// zipPath; an existing archive there is replaced only when the new one was written.
bool ZipFiles(const CString& zipPath, const CString& baseFolder, const std::vector<CString>& files);
// A new folder in the user's temporary folder; empty when it cannot be made.
CString MakeTempWorkFolder();
