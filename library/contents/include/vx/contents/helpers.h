// The label library's small helpers that many of its parts share: the name rule of records,
// byte cuts in the ANSI code page, private-profile files, path parts, the file-name escapes,
// the language of a resource library, and its two message boxes.
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <string>
#include <vector>

namespace vx::contents {

// String ids of the library's resource library that the store reads.
constexpr UINT kIdsRightToLeft = 210;
constexpr UINT kIdsPrintedWords = 3049;
constexpr UINT kIdsDatabaseFileName = 3071;
constexpr UINT kIdsTextTitle = 3509;
constexpr UINT kIdsHtmlTitle = 3510;
constexpr UINT kIdsPictureTitle = 3511;
constexpr UINT kIdsMetafileTitle = 3512;
constexpr UINT kIdsOtherTitle = 3513;
constexpr UINT kIdpImportOldIndex = 10307;
constexpr UINT kIdpDamagedRestore = 10321;
constexpr UINT kIdpDamagedNoBackup = 10322;
constexpr UINT kIdpDatabaseObjects = 62128;

// Two names are the same record name when they are equal ignoring case, character width and
// kana kind; Fold gives the form that equal names share.
std::u16string NameRuleFold(std::u16string_view name);
bool NameRuleEqual(std::u16string_view a, std::u16string_view b);

// The text's first bytes in the ANSI code page, at most limit of them, one fewer when the
// last would be the first byte of a double-byte character (when dbcsRule).
std::string CutAnsiBytes(const std::string& ansi, int limit, bool dbcsRule = true);

// Message boxes of the library program: right-to-left reading when string 210 is there and is
// not "0".
int RtlMessageBox(const CString& text, UINT type, UINT helpId = 0);
int RtlMessageBoxId(UINT id, UINT type, UINT helpId = UINT(-1));

// Private-profile files. Every object works on one process-wide file: the one named last.
class CMyIniFile {
public:
    explicit CMyIniFile(const CString& fileName);
    virtual ~CMyIniFile() = default;
    static bool GetIniStringDefault(const CString& section, const CString& key, const CString& def, CString& value);
    static bool GetIniString(const CString& section, const CString& key, CString& value);
    // A stored "9999" counts as missing; "12ab" reads as 12.
    static bool GetIniInt(const CString& section, const CString& key, int& value);
    static void WriteIniString(const CString& section, const CString& key, const CString& value);
    static void FlushIniFile();
    static CString CurrentFile();
};

// An owned zeroed block; no block for a size of 0 or less.
class CMemAlloc {
public:
    explicit CMemAlloc(int size);
    virtual ~CMemAlloc();
    CMemAlloc(const CMemAlloc&) = delete;
    CMemAlloc& operator=(const CMemAlloc&) = delete;
    BYTE* Block() const { return m_block; }
    int Length() const { return m_length; }

private:
    BYTE* m_block = nullptr;
    int m_length = 0;
};

CString GetCurrentDir();
// "{cl}" to ':', "{lt}" '<', "{mt}" '>', "{yn}" '\', "{sl}" '/', "{as}" '*', "{qt}" '?',
// "{pp}" '|', "{dq}" '"', and "{dm}" removed, in that order.
CString UnescapeFileName(const CString& text);
// The first language and code page of a resource library's version block.
bool GetExeLanguage(const CString& path, WORD* languageId, WORD* codePage);

} // namespace vx::contents
