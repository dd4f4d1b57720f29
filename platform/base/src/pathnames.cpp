// File names, unique paths and registry strings that every program of the suite shares.
#include "vx/base/pathnames.h"

#include "vx/base/codepage.h"
#include "vx/base/error.h"
#include "vx/base/file.h"
#include "vx/base/inifile.h"
#include "vx/base/profile.h"
#include "vx/base/regvalue.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// ---- paths -----------------------------------------------------------------------------

namespace {

// Both slash forms count on each platform, so paths may mix them.
bool IsSep(char16_t c) { return c == u'/' || c == u'\\'; }

// Null becomes an empty view, so the loops over View(text) below simply run zero times. The view
// borrows the text and must not outlive it.
std::u16string_view View(LPCTSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Counted in characters without the terminator, as GetLength counts. Longer results are cut to
// this length silently; no error is reported.
constexpr int kMaxPath = 259;

} // namespace

// Asks the directory search for a first match, so a folder counts as well as a file, and a pattern
// such as "*.txt" is true when something matches it.
bool FileExists(LPCTSTR path)
{
    if (!path || !*path)
        return false;
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(path, &data);
    if (h == INVALID_HANDLE_VALUE || !h)
        return false;
    // The search handle has to be closed with FindClose, not CloseHandle.
    FindClose(h);
    return true;
}

// Returns a pointer into the caller's own string, so the result lives no longer than that string.
// The colon counts as a divider too: "C:a.txt" gives "a.txt". A path ending in a separator gives
// an empty name.
LPCTSTR GetFileNamePart(LPCTSTR path)
{
    if (!path)
        return u"";
    LPCTSTR part = path;
    for (LPCTSTR p = path; *p; ++p)
        if (IsSep(*p) || *p == u':')
            part = p + 1;
    return part;
}

LPCTSTR GetTextAfterLastColon(LPCTSTR text)
{
    if (!text)
        return u"";
    LPCTSTR part = text;
    for (LPCTSTR p = text; *p; ++p)
        if (*p == u':')
            part = p + 1;
    return part;
}

// A dot in first place does not start an extension here: ".profile" stays whole, while "a.tar.gz"
// gives "a.tar". GetFileTitleBeforeLastDot differs in exactly this case.
CString GetFileTitlePart(LPCTSTR path)
{
    CString name(GetFileNamePart(path));
    const int dot = name.ReverseFind(u'.');
    if (dot > 0)
        return name.Left(dot);
    return name;
}

// Searching the name part alone keeps a dot in a folder name, as in "v1.2/readme", from being
// taken for an extension. "readme" and "readme." both give an empty result.
CString GetFileExtension(LPCTSTR path)
{
    CString name(GetFileNamePart(path));
    const int dot = name.ReverseFind(u'.');
    if (dot < 0)
        return CString();
    return name.Mid(dot + 1);
}

CString GetFileExtensionLower(LPCTSTR path)
{
    CString ext = GetFileExtension(path);
    ext.MakeLower();
    return ext;
}

// Cuts at the last dot even when it comes first, so ".profile" gives an empty title.
CString GetFileTitleBeforeLastDot(LPCTSTR path)
{
    CString name(GetFileNamePart(path));
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

// Keeps the dot, which lets a caller tell "readme." (gives ".") from "readme" (gives an empty
// string).
CString GetFileExtensionWithDot(LPCTSTR path)
{
    CString name(GetFileNamePart(path));
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Mid(dot);
}

CString GetFileExtensionWithDotLower(LPCTSTR path)
{
    CString ext = GetFileExtensionWithDot(path);
    ext.MakeLower();
    return ext;
}

// The result carries no trailing separator, except for the root and the doubled case below;
// BuildPath puts one back. Text without a separator comes back unchanged, so a caller that may
// hold a bare name has to check first, as MakeUniqueFilePath does.
CString GetFolderPart(LPCTSTR path)
{
    CString p(path ? path : u"");
    if (p.GetLength() > kMaxPath)
        p = p.Left(kMaxPath);
    int sep = -1;
    for (int i = 0; i < p.GetLength(); ++i)
        if (IsSep(p[i]))
            sep = i;
    if (sep < 0)
        return p;
    // When the last separator directly follows another, as in "\\server", the text is returned
    // whole instead of being cut between the two.
    if (sep > 0 && IsSep(p[sep - 1]))
        return p;
    // A file directly under the POSIX root keeps the root.
    if (sep == 0)
        return p.Left(1);
    return p.Left(sep);
}

// Changes the path in place. The old extension is dropped if there is one, and a dot plus the new
// one is added: "a/b.txt" with "bak" gives "a/b.bak". A null or empty extension still leaves the
// dot, and the result is 1 in every case.
int ReplaceFileExtension(CString& path, LPCTSTR extension)
{
    CString ext(extension ? extension : u"");
    int dot = -1;
    // Walks back from the end and stops at a separator or colon, so "v1.2/readme" has no extension
    // to replace. Index 0 is not examined, which keeps a name such as ".profile" intact.
    for (int i = path.GetLength() - 1; i > 0; --i) {
        const char16_t c = path[i];
        if (IsSep(c) || c == u':')
            break;
        if (c == u'.') {
            dot = i;
            break;
        }
    }
    CString result = dot >= 0 ? path.Left(dot) : path;
    result += u".";
    result += ext;
    if (result.GetLength() > kMaxPath)
        result = result.Left(kMaxPath);
    path = result;
    return 1;
}

// Joins folder and name with one separator. With append set, "v1.2" and "txt" give "v1.2.txt";
// without it ReplaceFileExtension turns them into "v1.txt". A null extension adds nothing, not
// even a dot.
CString BuildPath(LPCTSTR folder, LPCTSTR name, LPCTSTR extension, BOOL append)
{
    CString out(folder ? folder : u"");
    if (!out.IsEmpty() && !IsSep(out[out.GetLength() - 1]))
        out += u"/";
    if (name && *name)
        out += name;
    const int extLen = extension ? int(View(extension).size()) : 0;
    // Room for the dot and the extension is set aside first, so a long path loses the end of its
    // name and not its extension. For "txt" the limit is 259 - 4 = 255.
    const int limit = extension ? kMaxPath - (extLen + 1) : kMaxPath;
    if (limit >= 0 && out.GetLength() > limit)
        out = out.Left(limit);
    if (extension) {
        if (append) {
            out += u".";
            out += extension;
        } else {
            ReplaceFileExtension(out, extension);
        }
    }
    return out;
}

bool CreateFolderTree(LPCTSTR path)
{
    if (!path || !*path)
        return false;
    return vx::CreateFolderTree(View(path));
}

namespace {
// Holds the separators and the colon, so the two functions below are meant for a single name; a
// path with folders or a drive counts as invalid.
constexpr std::u16string_view kInvalidNameChars = u":<>\\/*?|\"";
}

bool HasInvalidFileNameChars(LPCTSTR text)
{
    for (char16_t c : View(text))
        if (kInvalidNameChars.find(c) != std::u16string_view::npos)
            return true;
    return false;
}

// A zero replacement drops the invalid characters: "a:b" gives "ab", or "a_b" with an underscore.
// The replacement itself is not checked against the set.
CString ReplaceInvalidFileNameChars(LPCTSTR text, TCHAR replacement)
{
    std::u16string out;
    for (char16_t c : View(text)) {
        if (kInvalidNameChars.find(c) != std::u16string_view::npos) {
            if (replacement)
                out.push_back(replacement);
        } else {
            out.push_back(c);
        }
    }
    return CString(out.c_str());
}

// The result is a code callers compare against: 1, 2 or 3 for the prefixes below, 0 for none. Case
// is ignored.
int GetUrlPrefixKind(LPCTSTR text)
{
    CString t(text ? text : u"");
    auto starts = [&](const char16_t* prefix) {
        const int n = int(std::u16string_view(prefix).size());
        return t.GetLength() >= n && t.Left(n).CompareNoCase(prefix) == 0;
    };
    if (starts(u"http://"))
        return 1;
    if (starts(u"file://"))
        return 2;
    if (starts(u"www."))
        return 3;
    return 0;
}

void IncrementTrailingNumber(CString& name, LPCTSTR format)
{
    int start = name.GetLength();
    // Stops at index 1, so the first character is kept as text even if it is a digit: "123" splits
    // into "1" and 23 and becomes "124".
    while (start > 1 && name[start - 1] >= u'0' && name[start - 1] <= u'9')
        --start;
    long long number = 0;
    for (int i = start; i < name.GetLength(); ++i) {
        number = number * 10 + (name[i] - u'0');
        // Capping at each step keeps the next multiplication by ten within a long long, however
        // many digits the name has.
        if (number > 999999999999LL)
            number = 999999999999LL;
    }
    CString next;
    next.Format(format ? format : u"%d", number + 1);
    name = name.Left(start) + next;
}

// Puts prefix and suffix around the title, then counts up until no such file exists: "report" is
// followed by "report1", then "report2". The extension found in path is dropped, so the caller
// passes the wanted one. With keep set, the first name is returned without looking at the disk.
void MakeUniqueFilePath(CString& out, LPCTSTR path, LPCTSTR extension, BOOL keep, LPCTSTR prefix, LPCTSTR suffix)
{
    // A bare file name has no folder (the folder helper would hand the name back).
    bool hasSep = false;
    for (char16_t c : View(path))
        hasSep = hasSep || IsSep(c);
    const CString folder = hasSep ? GetFolderPart(path) : CString();
    CString title = GetFileTitlePart(path);
    if (prefix)
        title = CString(prefix) + title;
    if (suffix)
        title += suffix;
    // Folder and title are copies by now, so path may point into out. The extension may not,
    // because the loop reads it again after out has changed.
    out = BuildPath(folder, title, extension, TRUE);
    if (keep)
        return;
    // Every round makes a new name; the folder holds finitely many.
    for (int guard = 0; guard < 1000000 && FileExists(out); ++guard) {
        // The counter changes the title, not the finished path, so the number lands before the
        // extension and after the suffix.
        IncrementTrailingNumber(title);
        out = BuildPath(folder, title, extension, TRUE);
    }
}

// ---- registry and profile --------------------------------------------------------------

HKEY OpenOrCreateRegKey(HKEY root, LPCTSTR subkey, REGSAM access)
{
    HKEY key = nullptr;
    // Exactly KEY_READ means open without creating, so a lookup leaves no empty keys behind. Other
    // access values create a missing key. The caller closes the returned key; null means failure.
    if (access == KEY_READ) {
        if (RegOpenKeyExW(root, subkey, 0, access, &key) != ERROR_SUCCESS)
            return nullptr;
        return key;
    }
    if (RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

// False means missing, unreadable or not text, and out is then empty. A stored empty string gives
// true. REG_EXPAND_SZ text is returned with its %NAME% parts unexpanded.
bool ReadRegString(HKEY root, std::u16string_view key, std::u16string_view value, std::u16string& out)
{
    out.clear();
    const std::u16string k(key), v(value);
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, k.c_str(), 0, KEY_READ, &h) != 0)
        return false;
    std::vector<BYTE> buf(256);
    DWORD type = 0, size = DWORD(buf.size());
    LONG rc = RegQueryValueExW(h, v.c_str(), nullptr, &type, buf.data(), &size);
    if (rc == LONG(ERROR_MORE_DATA)) {
        // The failed call left the needed byte count in size. The extra 256 bytes allow for a
        // value that grows before the second and last try.
        buf.assign(size + 256, 0);
        size = DWORD(buf.size());
        rc = RegQueryValueExW(h, v.c_str(), nullptr, &type, buf.data(), &size);
    }
    RegCloseKey(h);
    // A value of another type (a number, bytes) is no text: read as missing.
    if (rc != 0 || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // Up to the first NUL, never beyond the length the store gave.
    const size_t units = std::min<size_t>(size, buf.size()) / sizeof(char16_t);
    std::u16string text(units, u'\0');
    std::copy_n(buf.data(), units * sizeof(char16_t), reinterpret_cast<BYTE*>(text.data()));
    if (const size_t nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);
    out = std::move(text);
    return true;
}

namespace {

// Accepts a value of exactly four bytes and reads it low byte first: 78 56 34 12 gives 0x12345678.
// A longer value fails in the query itself, a shorter one at the size test. As out is 0 on
// failure, the return value alone tells a stored 0 from a missing one.
bool ReadFourByteValue(HKEY root, std::u16string_view key, std::u16string_view value, bool onlyDwordType, DWORD& out)
{
    out = 0;
    const std::u16string k(key), v(value);
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, k.c_str(), 0, KEY_QUERY_VALUE, &h) != 0)
        return false;
    BYTE buf[4] = {};
    DWORD type = 0, size = sizeof buf;
    const LONG rc = RegQueryValueExW(h, v.c_str(), nullptr, &type, buf, &size);
    RegCloseKey(h);
    if (rc != 0 || size != 4 || (onlyDwordType && type != REG_DWORD))
        return false;
    out = DWORD(buf[0]) | DWORD(buf[1]) << 8 | DWORD(buf[2]) << 16 | DWORD(buf[3]) << 24;
    return true;
}

} // namespace

bool ReadRegDword(HKEY root, std::u16string_view key, std::u16string_view value, DWORD& out)
{
    // Passing false lets other types through, such as REG_BINARY, as long as they hold four bytes.
    return ReadFourByteValue(root, key, value, false, out);
}

bool ReadRegTypedDword(HKEY root, std::u16string_view key, std::u16string_view value, DWORD& out)
{
    return ReadFourByteValue(root, key, value, true, out);
}

// The default stands in for a missing or non-text value. A stored empty string counts as found and
// stays empty.
void RegQueryStringValue(CString& out, HKEY root, LPCTSTR subkey, LPCTSTR valueName, LPCTSTR defaultValue)
{
    std::u16string text;
    if (ReadRegString(root, View(subkey), View(valueName), text))
        out = CString(text.c_str());
    else
        out = defaultValue ? defaultValue : u"";
}

// A null value deletes the entry. Deleting one that is not there returns false, unlike
// AppProfile::WriteProfileStringW, which counts that as done.
bool RegSetStringValue(HKEY root, LPCTSTR subkey, LPCTSTR valueName, LPCTSTR value)
{
    HKEY key = OpenOrCreateRegKey(root, subkey, KEY_READ | KEY_WRITE);
    if (!key)
        return false;
    LONG rc;
    if (value) {
        const std::u16string_view v(value);
        // The size is in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8.
        rc = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD((v.size() + 1) * 2));
    } else {
        rc = RegDeleteValueW(key, valueName);
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

void GetAppRegistryPath(CString& out, LPCTSTR appName, LPCTSTR section)
{
    const auto& profile = vx::CurrentProfile();
    out.Empty();
    // Without a registry key name there is no path to build, and out stays empty.
    if (profile.RegistryKey().empty())
        return;
    CString app = appName ? CString(appName) : CString(profile.ProfileName().c_str());
    out.Format(u"%s\\%s\\%s\\%s", u"Software", profile.RegistryKey().c_str(), app, section ? section : u"");
}

void GetMachineProfileString(CString& out, LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    const auto& profile = vx::CurrentProfile();
    if (profile.UsesRegistry()) {
        CString path;
        // The null application name selects the profile's own name.
        GetAppRegistryPath(path, nullptr, section);
        RegQueryStringValue(out, HKEY_LOCAL_MACHINE, path, entry, defaultValue);
        return;
    }
    std::u16string buf(4096, u'\0');
    const std::u16string file = profile.IniFileName();
    DWORD n = GetPrivateProfileStringW(section, entry, defaultValue ? defaultValue : u"", buf.data(), 4096,
                                       file.c_str());
    buf.resize(n);
    out = CString(buf.c_str());
}

// A null value removes the entry in either store. Writing under HKEY_LOCAL_MACHINE normally needs
// administrator rights, so callers should expect false.
bool WriteMachineProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    const auto& profile = vx::CurrentProfile();
    if (profile.UsesRegistry()) {
        CString path;
        GetAppRegistryPath(path, nullptr, section);
        return RegSetStringValue(HKEY_LOCAL_MACHINE, path, entry, value);
    }
    const std::u16string file = profile.IniFileName();
    if (file.empty())
        return false;
    return WritePrivateProfileStringW(section, entry, value, file.c_str()) != FALSE;
}

// Looks in the user's settings first, then in the machine's, and uses the default last.
void GetProfileStringDefault(CString& out, LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    if (!section)
        section = u"Settings";
    // The empty default makes a missing entry and an empty one look alike, so both go on to the
    // machine lookup.
    out = CString(vx::CurrentProfile().GetProfileStringW(section, entry, u"").c_str());
    if (out.IsEmpty())
        GetMachineProfileString(out, section, entry, defaultValue);
}

