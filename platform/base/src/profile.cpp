/*
 * Keeps program settings by section and entry, either in an ini file or under the current user's
 * registry key; UsesRegistry picks the store on each call. Registry values are set through
 * GetSectionKey, which creates missing keys, while reads go through QueryValue and create nothing.
 * The ini file holds text, so numbers are written as decimal digits and bytes as hexadecimal
 * pairs, both by way of WriteProfileStringW. An empty ini name or key path means there is no
 * store: reads then give their default or false, and writes fail.
 */
#include "vx/base/profile.h"

#include "vx/base/error.h"
#include "vx/base/inifile.h"

#include <algorithm>
#include <charconv>

namespace vx {
namespace {

// Closes a registry key on every way out of a function. Copying is off because two owners would
// close the same handle twice.
class OpenKey {
public:
    OpenKey() = default;
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    // Fill it once per object: a key already held would be overwritten without being closed.
    // Storing null is fine, since the destructor skips it.
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Reads a value of any length: the classic call cuts at the buffer, so grow until it fits.
std::u16string IniString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue, const std::u16string& file)
{
    std::u16string buf(256, u'\0');
    for (;;) {
        const DWORD n = GetPrivateProfileStringW(section, entry, defaultValue, buf.data(), DWORD(buf.size()),
                                                 file.c_str());
        // A cut value reports the buffer size less one, so 255 from a buffer of 256 may be
        // incomplete and is read again with 512. The size bound ends the loop in the end. This
        // test relies on section and entry being non-null, which the callers check.
        if (size_t(n) + 1 < buf.size() || buf.size() > kMaxIniFileSize) {
            buf.resize(std::min<size_t>(n, buf.size()));
            return buf;
        }
        buf.assign(buf.size() * 2, u'\0');
    }
}

// Asks for the size, then reads, and tries up to four times while the value keeps outgrowing the
// buffer. Data may hold bytes after a failure, so callers must go by the return code.
LONG QueryValue(const std::u16string& keyPath, LPCWSTR entry, DWORD& type, std::vector<BYTE>& data)
{
    OpenKey key;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.Out());
    if (rc != ERROR_SUCCESS)
        return rc;
    // Another process may change the value between the size and the read.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        rc = RegQueryValueExW(key.Get(), entry, nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS)
            return rc;
        data.resize(size);
        rc = RegQueryValueExW(key.Get(), entry, nullptr, &type, data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            // The value may have shrunk since the size was asked, so the vector is cut to what was
            // really read.
            data.resize(size);
            return rc;
        }
        if (rc != ERROR_MORE_DATA)
            return rc;
    }
    return rc;
}

constexpr char16_t kHex[] = u"0123456789ABCDEF";

// Takes both cases, though kHex writes capitals, so hand-edited files can be read. -1 marks a
// character that is no digit.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

// Adds ".ini" unless the name already ends so in either case: "App" gives "App.ini", while
// "App.INI" is returned as it is.
std::u16string AppProfile::IniFileName() const
{
    if (profileName_.empty())
        return {};
    const std::u16string_view ext = u".ini";
    if (profileName_.size() >= ext.size()) {
        bool same = true;
        for (size_t i = 0; i < ext.size(); ++i) {
            char16_t c = profileName_[profileName_.size() - ext.size() + i];
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            same = same && c == ext[i];
        }
        if (same)
            return profileName_;
    }
    return profileName_ + u".ini";
}

std::u16string AppProfile::AppKeyPath() const
{
    // Both parts are required; with one empty, the path would no longer name this program's own
    // key.
    if (company_.empty() || profileName_.empty())
        return {};
    return u"Software\\" + company_ + u"\\" + profileName_;
}

// A value that is not a four-byte REG_DWORD counts as missing. Negative numbers come back as their
// unsigned form, so a default of -1 returns 4294967295 and the caller converts it.
UINT AppProfile::GetProfileIntW(LPCWSTR section, LPCWSTR entry, int defaultValue) const
{
    if (!section || !entry)
        return UINT(defaultValue);
    if (!UsesRegistry()) {
        const std::u16string file = IniFileName();
        return file.empty() ? UINT(defaultValue) : GetPrivateProfileIntW(section, entry, defaultValue, file.c_str());
    }
    const std::u16string app = AppKeyPath();
    DWORD type = 0;
    std::vector<BYTE> data;
    if (app.empty() || QueryValue(app + u"\\" + section, entry, type, data) != ERROR_SUCCESS || type != REG_DWORD ||
        data.size() != 4)
        return UINT(defaultValue);
    return UINT(data[0]) | (UINT(data[1]) << 8) | (UINT(data[2]) << 16) | (UINT(data[3]) << 24);
}

std::u16string AppProfile::GetProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) const
{
    const std::u16string fallback(View(defaultValue));
    if (!section || !entry)
        return fallback;
    if (!UsesRegistry()) {
        const std::u16string file = IniFileName();
        return file.empty() ? fallback : IniString(section, entry, defaultValue, file);
    }
    const std::u16string app = AppKeyPath();
    DWORD type = 0;
    std::vector<BYTE> data;
    if (app.empty() || QueryValue(app + u"\\" + section, entry, type, data) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return fallback;
    std::u16string text;
    // Joins byte pairs, low byte first, up to a zero character or the end of the data, so a value
    // stored without its terminator is read too. 41 00 42 00 00 00 gives "AB".
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

bool AppProfile::GetProfileBinary(LPCWSTR section, LPCWSTR entry, std::vector<BYTE>& data) const
{
    data.clear();
    if (!section || !entry)
        return false;
    if (!UsesRegistry()) {
        const std::u16string file = IniFileName();
        if (file.empty())
            return false;
        // Hexadecimal text never holds '-', so it tells a missing entry from an empty one.
        const std::u16string text = IniString(section, entry, u"-", file);
        // The "-" default has length 1, so this test catches a missing entry as well as a broken
        // one. Empty text passes and yields empty data with true.
        if (text.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < text.size(); i += 2) {
            const int hi = HexDigit(text[i]);
            const int lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0) {
                // Bytes decoded before the bad digit are thrown away, so the caller gets no
                // partial result.
                data.clear();
                return false;
            }
            data.push_back(BYTE(hi * 16 + lo));
        }
        return true;
    }
    const std::u16string app = AppKeyPath();
    DWORD type = 0;
    // QueryValue fills data before the type is known, hence the clearing when the type is wrong.
    if (app.empty() || QueryValue(app + u"\\" + section, entry, type, data) != ERROR_SUCCESS || type != REG_BINARY) {
        data.clear();
        return false;
    }
    return true;
}

bool AppProfile::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) const
{
    if (!section || !entry)
        return false;
    if (!UsesRegistry()) {
        // The longest int, -2147483648, takes 11 characters, so the conversion fits.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const std::u16string text(digits, end);
        return WriteProfileStringW(section, entry, text.c_str());
    }
    OpenKey key;
    *key.Out() = GetSectionKey(section);
    const DWORD v = DWORD(value);
    // Laid out low byte first, as GetProfileIntW reads it: 258 becomes 02 01 00 00.
    const BYTE data[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return key.Get() && RegSetValueExW(key.Get(), entry, 0, REG_DWORD, data, 4) == ERROR_SUCCESS;
}

// A null entry removes the whole section and a null value removes one entry, in both stores. In
// the registry, removing something that is not there counts as success.
bool AppProfile::WriteProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR value) const
{
    // An empty section would name the whole profile.
    if (!section || !*section)
        return false;
    if (!UsesRegistry()) {
        const std::u16string file = IniFileName();
        return !file.empty() && WritePrivateProfileStringW(section, entry, value, file.c_str()) != FALSE;
    }
    const std::u16string app = AppKeyPath();
    if (app.empty())
        return false;
    const std::u16string sectionPath = app + u"\\" + section;
    if (!entry) {
        const LONG rc = RegDeleteTreeW(HKEY_CURRENT_USER, sectionPath.c_str());
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    if (!value) {
        OpenKey key;
        // Opened rather than created, so deleting from a missing section does not leave an empty
        // key behind.
        LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, sectionPath.c_str(), 0, KEY_SET_VALUE, key.Out());
        if (rc == ERROR_SUCCESS)
            rc = RegDeleteValueW(key.Get(), entry);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    OpenKey key;
    *key.Out() = GetSectionKey(section);
    const std::u16string_view text(value);
    std::vector<BYTE> data;
    data.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        data.push_back(BYTE(c));
        data.push_back(BYTE(c >> 8));
    }
    // Two zero bytes end the text and are counted in the size: "AB" is stored as 6 bytes.
    data.push_back(0);
    data.push_back(0);
    return key.Get() && RegSetValueExW(key.Get(), entry, 0, REG_SZ, data.data(), DWORD(data.size())) == ERROR_SUCCESS;
}

// Null data is accepted when size is 0 and stores an empty value, which GetProfileBinary reads
// back as present.
bool AppProfile::WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT size) const
{
    if (!section || !entry || (!data && size))
        return false;
    if (!UsesRegistry()) {
        std::u16string text;
        // Widened before doubling, because a large UINT could wrap.
        text.reserve(size_t(size) * 2);
        for (UINT i = 0; i < size; ++i) {
            text.push_back(kHex[data[i] >> 4]);
            text.push_back(kHex[data[i] & 15]);
        }
        // With no bytes the text is empty but not null, so the entry is written empty and not
        // deleted.
        return WriteProfileStringW(section, entry, text.c_str());
    }
    OpenKey key;
    *key.Out() = GetSectionKey(section);
    return key.Get() && RegSetValueExW(key.Get(), entry, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
}

// Creates the key if needed. The caller owns the result and must close it; null means no path or a
// failed call.
HKEY AppProfile::GetAppRegistryKey() const
{
    const std::u16string app = AppKeyPath();
    if (app.empty())
        return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, app.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// The program key is closed on return, but the section key remains valid by itself and belongs to
// the caller.
HKEY AppProfile::GetSectionKey(LPCWSTR section) const
{
    if (!section)
        return nullptr;
    OpenKey app;
    *app.Out() = GetAppRegistryKey();
    if (!app.Get())
        return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(app.Get(), section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

AppProfile& CurrentProfile()
{
    // Built on the first call, which the language makes thread-safe. Callers share this one object
    // by reference, and later changes to it take no lock here.
    static AppProfile profile;
    return profile;
}

} // namespace vx
