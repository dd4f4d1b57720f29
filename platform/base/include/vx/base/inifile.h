// Private-profile (INI) files: the classic reading and writing rules, so that the editor, the
// converters and the settings program read each other's files the same way. Lines nobody
// changed are written back byte for byte, in the file's own encoding (UTF-16LE or UTF-8 when
// the file starts with their mark, the ANSI code page otherwise).
#pragma once

#include "vx/base/types.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// A larger file is treated as unreadable.
constexpr size_t kMaxIniFileSize = size_t(64) << 20;

enum class IniEncoding { Ansi, Utf8, Utf16LE };

// One INI file in memory. Section and key names compare without case (simple case folding);
// the first matching section, and in it the first matching key, win. Names given to any call
// are trimmed of spaces and tabs first.
class IniDocument {
public:
    // An empty file in the ANSI code page.
    IniDocument();
    // Never fails on bad bytes (they read as U+FFFD); nullopt only beyond kMaxIniFileSize.
    // ANSI files are decoded with the ANSI code page of the moment, kept for later writes.
    static std::optional<IniDocument> Parse(std::string_view bytes);
    std::string Serialize() const;
    IniEncoding Encoding() const { return encoding_; }
    // True once a Set or a delete changed the bytes.
    bool Modified() const { return modified_; }

    // The value, trimmed and without one pair of enclosing quotes; cut at a NUL.
    std::optional<std::u16string> Get(std::u16string_view section, std::u16string_view key) const;
    // Writes "key=value": in place when the key is there, after the section's last non-blank
    // line when only the section is, else as a new section at the end. False, changing
    // nothing, for an empty name, CR, LF or NUL anywhere, ']' in the section, '=' in the key
    // or a key starting with '[' or ';'. *lossy: a character was written as '?'.
    bool Set(std::u16string_view section, std::u16string_view key, std::u16string_view value,
             bool* lossy = nullptr);
    // False when there was nothing to remove. A section goes from its header line to the line
    // before the next header.
    bool DeleteKey(std::u16string_view section, std::u16string_view key);
    bool DeleteSection(std::u16string_view section);

    // Each name once, in file order, as first spelt; empty names are left out.
    std::vector<std::u16string> SectionNames() const;
    std::vector<std::u16string> KeyNames(std::u16string_view section) const;
    // Every key line of the section as written, trimmed.
    std::vector<std::u16string> SectionLines(std::u16string_view section) const;

private:
    struct RawSpan {
        size_t start;
        size_t bodyEnd;
        size_t end;
    };
    void Decode();
    std::string Encode(std::u16string_view text, bool* lossy = nullptr) const;
    RawSpan RawLine(size_t index) const;
    size_t BreakLength(size_t pos) const;
    void Splice(size_t from, size_t to, const std::string& bytes);

    IniEncoding encoding_ = IniEncoding::Ansi;
    UINT page_ = 0;
    std::string raw_;      // the bytes after the mark
    std::u16string text_;  // raw_ decoded, line for line
    bool modified_ = false;
};

// A section or key name case-folded as the reader compares names: two names are the same name
// exactly when their folded forms are equal.
std::u16string IniFoldedName(std::u16string_view name);

// The file as the private-profile reads of fileName see it (found, checked and parsed the same
// way), for a caller that reads many keys of one large file; null where they would give their
// defaults. Sets the last error as a read does.
std::shared_ptr<const IniDocument> LoadPrivateProfile(LPCWSTR fileName);

} // namespace vx

// The classic functions. A file name without '/' is a file in the per-user settings folder
// ($XDG_CONFIG_HOME/vellix, by default ~/.config/vellix); any other name is a path.
// Writers in this process are serialised; writers in other processes are not locked out.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName);
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName);
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

// The same in the ANSI code page; sizes count bytes, and a cut never splits a character.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// TCHAR is WCHAR: the plain names are the wide forms.
inline DWORD GetPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                     DWORD size, LPCWSTR fileName)
{
    return GetPrivateProfileStringW(section, key, defaultValue, buffer, size, fileName);
}
inline UINT GetPrivateProfileInt(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName)
{
    return GetPrivateProfileIntW(section, key, defaultValue, fileName);
}
inline DWORD GetPrivateProfileSection(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    return GetPrivateProfileSectionW(section, buffer, size, fileName);
}
inline DWORD GetPrivateProfileSectionNames(LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    return GetPrivateProfileSectionNamesW(buffer, size, fileName);
}
inline BOOL WritePrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    return WritePrivateProfileStringW(section, key, value, fileName);
}
