#include "vx/archive/workfiles.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/storage/zip.h"

#include <filesystem>

namespace {

// The name a file is stored under: its path below the base folder, or its own name when it
// lies elsewhere (a stored name never leaves the archive's folder).
std::string StoredName(const std::filesystem::path& file, const std::filesystem::path& base)
{
    if (!base.empty()) {
        const std::filesystem::path rel = file.lexically_normal().lexically_relative(base.lexically_normal());
        if (!rel.empty() && !rel.is_absolute() && *rel.begin() != "..")
            return rel.generic_string();
    }
    return file.filename().string();
}

} // namespace

bool ZipFiles(const CString& zipPath, const CString& baseFolder, const std::vector<CString>& files)
{
    if (zipPath.IsEmpty() || files.empty())
        return false;
    const std::filesystem::path base = vx::NativePath(baseFolder.View());
    vx::ZipWriter writer;
    for (const CString& f : files) {
        const std::filesystem::path file = vx::NativePath(f.View());
        if (file.empty() || !writer.AddFile(file.string(), StoredName(file, base)))
            return false;
    }
    // The writer builds the archive beside the target and renames it over it once complete.
    return writer.Write(vx::NativePath(zipPath.View())).Ok();
}

CString MakeTempWorkFolder()
{
    CString prefix;
    prefix.Format(u"VL%f", double(COleDateTime::GetCurrentTime()));
    const std::string folder = vx::CreateTempFolder(prefix.View());
    return folder.empty() ? CString() : CString(vx::WidePath(folder));
}
