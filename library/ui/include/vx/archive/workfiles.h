// Work files of the library program: a run's temporary folder and zip archives of its files.
#pragma once
#include "vx/base/cstring.h"

#include <vector>

// Packs the files (paths under baseFolder keep their relative names, others their file names)
// into a new archive at zipPath; an existing archive there is replaced only when the new one
// was written whole, so a failed run leaves it as it was.
bool ZipFiles(const CString& zipPath, const CString& baseFolder, const std::vector<CString>& files);
// A new private folder in the user's temporary folder, "VL" + the OLE date now + random
// characters; empty when it cannot be made.
CString MakeTempWorkFolder();
