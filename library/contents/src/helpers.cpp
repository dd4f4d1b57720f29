/*
 * Supplies the small services the contents code leans on: folding and comparing names, cutting
 * ANSI text by bytes, message boxes that respect reading direction, ini access and a few file
 * queries. NameRuleFold defines when two names count as the same, and NameRuleEqual and the
 * callers' lookup sets depend on it. The ini methods share one file path for the whole process,
 * set by constructing a CMyIniFile and guarded by a mutex, so construction must come before
 * reading or writing.
 */
#include "vx/contents/helpers.h"

#include "vx/base/pathnames.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/data/textmap.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace vx::contents {

// Two names are the same under the name rule exactly when their folds are equal, so sets can store
// folds and look names up directly. Both branches must agree on plain text, or a set would miss
// matches.
std::u16string NameRuleFold(std::u16string_view name)
{
    // Names compared in a folder's loops are mostly plain: those skip the kana and width maps.
    bool ascii = true, wide = false;
    for (char16_t c : name) {
        ascii = ascii && c < 0x80;
        // These ranges hold the kana and the full-width and half-width forms. One such character
        // sends the whole name through the width maps, so a full-width "ＡＢＣ" folds to "abc".
        wide = wide || (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF00 && c <= 0xFFEF);
    }
    if (ascii) {
        std::u16string folded(name);
        for (char16_t& c : folded)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
        return folded;
    }
    // Kana to katakana, then to half width, then case: both sides reach the same form.
    return vx::data::MapText(name, wide ? LCMAP_KATAKANA | LCMAP_HALFWIDTH | LCMAP_LOWERCASE : LCMAP_LOWERCASE);
}

bool NameRuleEqual(std::u16string_view a, std::u16string_view b)
{
    return a == b || NameRuleFold(a) == NameRuleFold(b);
}

// Limits the text to a number of bytes; a negative limit counts as 0. With dbcsRule the result can
// be one byte shorter than the limit: for "A" followed by a two-byte character and a limit of 2,
// the walk stops after "A".
std::string CutAnsiBytes(const std::string& ansi, int limit, bool dbcsRule)
{
    if (limit < 0)
        limit = 0;
    if (int(ansi.size()) <= limit)
        return ansi;
    std::size_t n = std::size_t(limit);
    if (dbcsRule && n > 0) {
        // Walk the characters: a lead byte at the last place would lose its second byte.
        const UINT page = vx::GetAnsiCodePage();
        std::size_t i = 0;
        // The walk has to begin at the first byte, because a second byte may have a value that
        // also occurs as a lead byte.
        while (i < n) {
            const std::size_t width = vx::IsLeadByte(page, BYTE(ansi[i])) ? 2 : 1;
            if (i + width > n)
                break;
            i += width;
        }
        n = i;
    }
    return ansi.substr(0, n);
}

int RtlMessageBox(const CString& text, UINT type, UINT helpId)
{
    CString rtl;
    // A missing string or the text "0" keeps the normal layout; other text turns on right-to-left
    // reading.
    if (vx::LoadString(rtl, kIdsRightToLeft) && rtl != u"0")
        type |= MB_RIGHT | MB_RTLREADING;
    return AfxMessageBox(text, type, helpId);
}

int RtlMessageBoxId(UINT id, UINT type, UINT helpId)
{
    // A helpId of -1 stands for "same as the message id".
    return RtlMessageBox(vx::LoadStringOrEmpty(id), type, helpId == UINT(-1) ? id : helpId);
}

namespace {

std::mutex g_iniMutex;
CString g_iniFile;

constexpr DWORD kIniBuffer = 260;

} // namespace

// The path applies to all CMyIniFile objects, so the one constructed last decides which file they
// use.
CMyIniFile::CMyIniFile(const CString& fileName)
{
    std::lock_guard<std::mutex> lock(g_iniMutex);
    g_iniFile = fileName;
}

CString CMyIniFile::CurrentFile()
{
    std::lock_guard<std::mutex> lock(g_iniMutex);
    return g_iniFile;
}

bool CMyIniFile::GetIniStringDefault(const CString& section, const CString& key, const CString& def, CString& value)
{
    char16_t buffer[kIniBuffer] = {};
    const DWORD n = GetPrivateProfileStringW(section, key, def, buffer, kIniBuffer, CurrentFile());
    value = CString(std::u16string_view(buffer, n));
    // A result of 258 or more characters counts as possibly cut off. The value is filled in even
    // then, so callers must look at the return value.
    return n < kIniBuffer - 2;
}

bool CMyIniFile::GetIniString(const CString& section, const CString& key, CString& value)
{
    return GetIniStringDefault(section, key, u"", value) && !value.IsEmpty();
}

bool CMyIniFile::GetIniInt(const CString& section, const CString& key, int& value)
{
    CString text;
    // "9999" marks a missing key, so a stored 9999 also reads as not set. On failure the caller's
    // value is left alone, which lets it hold a default.
    if (!GetIniStringDefault(section, key, u"9999", text) || text == u"9999")
        return false;
    const std::string narrow = vx::ToUtf8(text.View());
    int n = 0;
    if (std::sscanf(narrow.c_str(), "%d", &n) != 1)
        return false;
    value = n;
    return true;
}

void CMyIniFile::WriteIniString(const CString& section, const CString& key, const CString& value)
{
    WritePrivateProfileStringW(section, key, value, CurrentFile());
}

void CMyIniFile::FlushIniFile()
{
    // Every write goes to the file at once; there is no cached copy to flush.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, CurrentFile());
}

CMemAlloc::CMemAlloc(int size)
{
    if (size <= 0)
        return;
    m_block = static_cast<BYTE*>(std::calloc(std::size_t(size), 1));
    m_length = size;
}

CMemAlloc::~CMemAlloc() { std::free(m_block); }

CString GetCurrentDir()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? CString(vx::WidePath(buffer)) : CString();
}

CString UnescapeFileName(const CString& text)
{
    static const struct {
        const char16_t* escape;
        const char16_t* character;
    } kEscapes[] = {{u"{cl}", u":"}, {u"{lt}", u"<"}, {u"{mt}", u">"}, {u"{yn}", u"\\"}, {u"{sl}", u"/"},
                    {u"{as}", u"*"}, {u"{qt}", u"?"}, {u"{pp}", u"|"}, {u"{dq}", u"\""}, {u"{dm}", u""}};
    CString s = text;
    // Escapes are replaced one kind after another in table order, so "A{sl}B{qt}" becomes "A/B?".
    for (const auto& e : kEscapes)
        s.Replace(e.escape, e.character);
    return s;
}

// Reports the first language and code page pair of the file's version data. Either output pointer
// may be null, and on failure neither is written.
bool GetExeLanguage(const CString& path, WORD* languageId, WORD* codePage)
{
    auto library = vx::ResourceLibrary::Load(vx::NativePath(path.View()));
    if (!library)
        return false;
    const auto* translations = library->FindTranslations();
    if (!translations || translations->empty())
        return false;
    if (languageId)
        *languageId = translations->front().first;
    if (codePage)
        *codePage = translations->front().second;
    return true;
}

} // namespace vx::contents
