/*
 * Reads and writes the add-ins' registry settings and turns two of them, the editor's folder and
 * the action stored for a host, into what a start of the editor needs. GetEditorPath supplies the
 * folder, and the number from GetAddinAction becomes a command-line switch through EditorSwitch.
 * No state is kept between calls, and the functions that open a key close it again before they
 * return.
 */
#include "vx/addin/settings.h"

#include "vx/base/error.h"
#include "vx/base/regvalue.h"

#include <vector>

namespace vx::addin {

CString HostKey(Host host)
{
    CString key = kAddinsKey;
    switch (host) {
    case Host::Word: key += u"Word"; break;
    case Host::Excel: key += u"Excel"; break;
    case Host::Outlook: key += u"Outlook"; break;
    }
    return key;
}

// A new host needs a case here and in HostKey; without one this returns an empty name and HostKey
// the bare parent key.
CString ActionValueName(Host host)
{
    switch (host) {
    case Host::Word: return u"AddinActionWord";
    case Host::Excel: return u"AddinActionExcel";
    case Host::Outlook: return u"AddinActionOutlook";
    }
    return CString();
}

namespace {

// The value's type and bytes, of any size.
bool ReadValue(HKEY root, const CString& key, const CString& name, DWORD& type, std::vector<BYTE>& data)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != 0)
        return false;
    DWORD size = 256;
    data.assign(size, 0);
    LONG rc = RegQueryValueExW(opened, name, nullptr, &type, data.data(), &size);
    if (rc == LONG(ERROR_MORE_DATA)) {
        // Once more with the size the store reports, and room besides.
        size += 256;
        data.assign(size, 0);
        rc = RegQueryValueExW(opened, name, nullptr, &type, data.data(), &size);
    }
    RegCloseKey(opened);
    if (rc != 0)
        return false;
    // On success size holds the bytes really stored, so the zero padding of the buffer is cut off
    // here.
    data.resize(size);
    return true;
}

// Joins the bytes low half first, so 41 00 gives U+0041. Reading stops at the first U+0000, and an
// odd last byte is ignored.
CString TextOf(const std::vector<BYTE>& data)
{
    std::u16string s;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        s.push_back(c);
    }
    return CString(s);
}

} // namespace

// Leaves out untouched when the read fails, unlike ReadRegistryText, which empties it first.
// c_str() cuts the text at its first U+0000.
bool ReadRegistryString(HKEY root, const CString& key, const CString& name, CString& out)
{
    std::u16string text;
    if (!ReadRegString(root, key.View(), name.View(), text))
        return false;
    out = CString(text.c_str());
    return true;
}

bool ReadRegistryDword(HKEY root, const CString& key, const CString& name, DWORD& out)
{
    return ReadRegDword(root, key.View(), name.View(), out);
}

int ReadRegistryText(HKEY root, const CString& key, const CString& name, CString& out)
{
    out.Empty();
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(root, key, name, type, data))
        return -1;
    CString text = TextOf(data);
    const int n = text.GetLength();
    // A lone quote passes as both first and last character, so lengths 1 and 2 become empty here
    // instead of reaching Mid with a count below 1.
    if (n > 0 && text[0] == u'"' && text[n - 1] == u'"')
        text = n < 3 ? CString() : text.Mid(1, n - 2);
    out = text;
    return 1;
}

bool WriteRegistryString(HKEY root, const CString& key, const CString& name, const CString& value)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &opened, nullptr) != 0)
        return false;
    std::vector<BYTE> bytes;
    // Runs one step past the last character to store the closing U+0000: "ab" becomes the six
    // bytes 61 00 62 00 00 00.
    for (int i = 0; i <= value.GetLength(); ++i) {
        const char16_t c = i < value.GetLength() ? value[i] : 0;
        bytes.push_back(BYTE(c & 0xFF));
        bytes.push_back(BYTE(c >> 8));
    }
    const LONG rc = RegSetValueExW(opened, name, 0, REG_SZ, bytes.data(), DWORD(bytes.size()));
    RegCloseKey(opened);
    return rc == 0;
}

bool WriteRegistryDword(HKEY root, const CString& key, const CString& name, DWORD value)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &opened, nullptr) != 0)
        return false;
    // REG_DWORD data is stored low byte first: 0x40E becomes 0E 04 00 00.
    const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    const LONG rc = RegSetValueExW(opened, name, 0, REG_DWORD, bytes, 4);
    RegCloseKey(opened);
    return rc == 0;
}

// An empty machine value counts as missing and lets the user's value through. A machine value of
// just two quotes does not: it is taken, stripped to nothing, and the result is false.
bool GetEditorPath(CString& path)
{
    path.Empty();
    CString value;
    if ((ReadRegistryString(HKEY_LOCAL_MACHINE, kEditorSettingsKey, kApplicationPath, value) && !value.IsEmpty()) ||
        (ReadRegistryString(HKEY_CURRENT_USER, kEditorSettingsKey, kApplicationPath, value) && !value.IsEmpty())) {
        // A folder stored in quotes (the mail add-in's reader took them off) is the same folder.
        const int n = value.GetLength();
        if (n >= 2 && value[0] == u'"' && value[n - 1] == u'"')
            value = value.Mid(1, n - 2);
        path = value;
        return !path.IsEmpty();
    }
    return false;
}

bool GetAddinAction(Host host, DWORD& action)
{
    return ReadRegistryDword(HKEY_CURRENT_USER, HostKey(host), ActionValueName(host), action);
}

// Numbers other than 1 and 2, such as 0 or 7, fall back to "/ad0".
const char* EditorSwitch(DWORD action)
{
    switch (action) {
    case 1: return "/ad1";
    case 2: return "/ad2";
    default: return "/ad0";
    }
}

} // namespace vx::addin
