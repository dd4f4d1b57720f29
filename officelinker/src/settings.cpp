#include "vx/officelinker/settings.h"

#include "vx/base/error.h"
#include "vx/ui/res.h"

#include <vector>

namespace vx::officelinker {

int ActionListIndex(std::optional<DWORD> stored)
{
    if (!stored)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (kListActions[i] == *stored)
            return i;
    return 0;
}

std::optional<DWORD> ReadRegistryDword(HKEY root, LPCWSTR key, LPCWSTR value)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return std::nullopt;
    // Room for more than a DWORD, so that a longer value is seen as one and refused.
    BYTE data[16] = {};
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    const LONG rc = RegQueryValueExW(h, value, nullptr, &type, data, &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4)
        return std::nullopt;
    return DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
}

int ReadRegistryText(HKEY root, LPCWSTR key, LPCWSTR value, CString& text, DWORD maxBytes)
{
    text.Empty();
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return -1;
    // The store keeps text as UTF-16: two bytes a character.
    std::vector<BYTE> data(std::size_t(maxBytes) * 2 + 2, 0);
    DWORD size = DWORD(data.size() - 2);
    DWORD type = REG_NONE;
    const LONG rc = RegQueryValueExW(h, value, nullptr, &type, data.data(), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return -1;
    std::u16string s(size / 2, u'\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    if (const auto nul = s.find(u'\0'); nul != std::u16string::npos)
        s.resize(nul);
    if (s.size() + 1 > maxBytes)
        return -1;
    if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"')
        s = s.substr(1, s.size() - 2);
    text = CString(s.c_str());
    return 1;
}

namespace {

int WriteValue(HKEY root, LPCWSTR key, LPCWSTR value, DWORD type, const BYTE* data, DWORD size)
{
    HKEY h = nullptr;
    // The key class of the original ("TRLD") is not kept by the store.
    if (RegCreateKeyExW(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return -1;
    const LONG rc = RegSetValueExW(h, value, 0, type, data, size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? 1 : -1;
}

} // namespace

int WriteRegistryDword(HKEY root, LPCWSTR key, LPCWSTR value, DWORD number)
{
    const BYTE data[4] = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
    return WriteValue(root, key, value, REG_DWORD, data, 4);
}

int WriteRegistryText(HKEY root, LPCWSTR key, LPCWSTR value, const CString& text)
{
    std::vector<BYTE> data;
    for (int i = 0; i < text.GetLength(); ++i) {
        data.push_back(BYTE(text[i]));
        data.push_back(BYTE(text[i] >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return WriteValue(root, key, value, REG_SZ, data.data(), DWORD(data.size()));
}

CString LoadResString(UINT id)
{
    return vx::LoadStringOrEmpty(id);
}

} // namespace vx::officelinker
