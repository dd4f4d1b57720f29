#include "vx/ipc/runtime.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace vx::ipc {
namespace {

std::mutex g_mutex;
std::string g_testFolder;

// A folder of this user that no one else may enter or write; links are not followed.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string ChooseFolder()
{
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
        std::string dir(xdg);
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (IsPrivateFolder(dir))
            return dir;
    }
    const std::string dir = "/tmp/vx-ipc-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // An existing folder must be ours and closed already: never loosen or take over another's.
    return IsPrivateFolder(dir) ? dir : std::string();
}

} // namespace

std::string RuntimeFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_testFolder.empty())
            return g_testFolder;
    }
    return ChooseFolder();
}

void SetRuntimeFolderForTests(std::string folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_testFolder = std::move(folder);
}

bool IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string RoleSocketPath(std::string_view role)
{
    // Room for the lock's prefix and the socket's suffixes within a socket address.
    if (!IsValidName(role) || role.size() > kMaxRoleLength)
        return {};
    const std::string dir = RuntimeFolder();
    if (dir.empty())
        return {};
    return dir + "/vx-" + std::string(role) + ".sock";
}

bool IsTrustedPeer(uid_t peerUid, uid_t ownUid)
{
    return peerUid == ownUid;
}

} // namespace vx::ipc
