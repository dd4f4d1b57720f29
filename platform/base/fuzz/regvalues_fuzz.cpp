// Reads the input as a key's values file in the registry store (a hand-edited or damaged one):
// every value it lists is enumerated and read, and one value written back, which keeps the
// lines the store could not read. Bad lines must be kept or dropped, never more.
#include "vx/base/error.h"
#include "vx/base/registry.h"
#include "vx/base/regvalue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string& KeyFolder()
{
    static const std::string folder = [] {
        char root[] = "/tmp/regvalues-XXXXXX";
        if (!mkdtemp(root))
            std::abort();
        vx::SetRegistryRoots(std::string(root) + "/hkcu", std::string(root) + "/hklm");
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            std::abort();
        RegCloseKey(key);
        return std::string(root) + "/hkcu/Fuzz";
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = KeyFolder();
    // A new file each time (renamed over the old one), as a writer would leave it.
    const std::string next = folder + "/.values.next";
    const int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const bool written = size == 0 || write(fd, data, size) == ssize_t(size);
    close(fd);
    if (!written || rename(next.c_str(), (folder + "/.values").c_str()) != 0)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Fuzz", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    for (DWORD i = 0; i < 64; ++i) {
        char16_t name[256];
        DWORD nameLength = 256, type = 0, dataSize = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> bytes(dataSize + 2);
        DWORD got = DWORD(bytes.size());
        RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &got);
        std::u16string text;
        ReadRegString(HKEY_CURRENT_USER, u"Fuzz", name, text);
        DWORD number = 0;
        ReadRegDword(HKEY_CURRENT_USER, u"Fuzz", name, number);
    }
    const DWORD one = 1;
    RegSetValueExW(key, u"Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    return 0;
}
