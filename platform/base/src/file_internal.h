// Helpers shared by the file sources; callers use vx/file.h.
#pragma once

#include "vx/base/datetime.h"
#include "vx/base/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vx::fileimpl {

// The classic code for errno on path; ENOENT becomes ERROR_PATH_NOT_FOUND when the folder of
// path is missing.
DWORD ErrorFor(int err, const std::string& path = {});

// Lexical parts of a native path: the folder ("." when there is none, "/" at the root) and
// the last component (trailing separators ignored).
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
// An absolute form: relative paths are put under the current folder, "." components and
// doubled separators dropped. ".." stays, as the file system resolves it through links.
std::string FullPath(const std::string& path);
// The name without its extension (from the last '.').
std::u16string TitleOf(std::u16string_view name);

struct StatInfo {
    mode_t mode = 0;
    std::uint64_t size = 0;
    FILETIME creation;
    FILETIME lastAccess;
    FILETIME lastWrite;
    dev_t device = 0;
    ino_t inode = 0;
};
// Follows links; a dangling link is reported as itself. False with errno set.
bool StatPath(const std::string& path, StatInfo& info);
// The attributes of the entry at path whose last component is name.
DWORD AttributesOf(const std::string& path, std::string_view name, const StatInfo& info);
// False only when the system says we may not write it.
bool MayWrite(const std::string& path);

// Opens path by the CFile flags, with the share-mode check. The descriptor, or -1 with error.
int OpenShared(const std::string& path, UINT flags, DWORD& error);

} // namespace vx::fileimpl
