/*
 * Reads and writes the registry values that the setup program shares with the add-ins, and turns
 * stored actions into list positions. Reading keeps a missing value apart from a real one, so each
 * caller picks its own default. Both writers go through WriteValue and answer 1 or -1.
 */
#include "vx/officelinker/settings.h"

#include "vx/base/error.h"
#include "vx/base/regvalue.h"
#include "vx/ui/res.h"

#include <vector>

namespace vx::officelinker {

// A missing or unknown number falls back to position 0, so the list has a selection in either
// case.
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
    DWORD v = 0;
    if (!ReadRegTypedDword(root, key ? key : u"", value ? value : u"", v))
        return std::nullopt;
    return v;
}

int ReadRegistryText(HKEY root, LPCWSTR key, LPCWSTR value, CString& text, DWORD maxBytes)
{
    text.Empty();
    std::u16string s;
    // The added 1 is the closing null: with a limit of 32767, a text of 32766 characters just
    // fits. On failure text is left empty.
    if (!ReadRegString(root, key ? key : u"", value ? value : u"", s) || s.size() + 1 > maxBytes)
        return -1;
    // One pair of enclosing quotes is dropped. The length test keeps a lone quote character from
    // counting as both ends.
    if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"')
        s = s.substr(1, s.size() - 2);
    text = CString(s.c_str());
    return 1;
}

namespace {

// Creates the key if it is not there yet, and closes it whether or not the value could be stored.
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
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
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
    // The two zero bytes end the UTF-16 text, so "AB" takes 6 bytes and an empty text 2.
    data.push_back(0);
    data.push_back(0);
    return WriteValue(root, key, value, REG_SZ, data.data(), DWORD(data.size()));
}

CString LoadResString(UINT id)
{
    return vx::LoadStringOrEmpty(id);
}

} // namespace vx::officelinker
