/*
 * Wraps file and folder operations so that failure comes back as a return value: null, 0, -1 or an
 * empty string, with CFileException caught here. Folder checks work by entering the folder and
 * then returning to the saved one, so they briefly change the current directory of the whole
 * process. WriteTempFile chains GetTempFolder, BuildPath and WriteFileData and gives up at the
 * first that fails.
 */
#include "vx/document/filehelpers.h"

#include "vx/base/file.h"
#include "vx/document/vxhelpers.h"
#include "vx/ui/app.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <memory>


// Keeps at most 259 units, so m_path needs room for 260 with the terminator.
CFileLoader::CFileLoader(LPCTSTR path)
{
    if (!path)
        return;
    std::u16string_view p(path);
    const std::size_t n = std::min<std::size_t>(p.size(), 259);
    std::copy_n(p.data(), n, m_path);
    m_path[n] = 0;
}

// The caller owns the returned array and frees it with delete[]; *size stays 0 unless the whole
// file was read.
BYTE* CFileLoader::ReadAll(DWORD* size) const
{
    if (size)
        *size = 0;
    CFile file;
    if (!file.Open(m_path, CFile::modeRead | CFile::shareDenyWrite))
        return nullptr;
    try {
        const ULONGLONG len = file.GetLength();
        // The length is kept in 32 bits by every caller.
        if (len == 0 || len > 0x7FFFFFFFULL)
            return nullptr;
        std::unique_ptr<BYTE[]> buf(NewZeroedBuffer(std::size_t(len)));
        if (!buf)
            return nullptr;
        UINT got = file.Read(buf.get(), UINT(len));
        if (got != UINT(len))
            return nullptr;
        if (size)
            *size = DWORD(len);
        return buf.release();
    } catch (CFileException&) {
        return nullptr;
    }
}

DWORD CFileLoader::GetSize() const
{
    return GetFileSizeByPath(m_path);
}

DWORD GetFileSizeByPath(LPCTSTR path)
{
    if (!path)
        return 0;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return 0;
    try {
        return DWORD(file.GetLength() & 0xFFFFFFFFULL);
    } catch (CFileException&) {
        return 0;
    }
}

int WriteFileData(LPCTSTR path, const void* data, DWORD size)
{
    // Null data is accepted with size 0, which creates an empty file or empties an existing one.
    if (!path || (!data && size))
        return 0;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite))
        return 0;
    try {
        if (size)
            file.Write(data, size);
        // Closing inside the try block lets an error raised while closing count as a failed write.
        file.Close();
        return 1;
    } catch (CFileException&) {
        return 0;
    }
}

int DeleteFileSafe(LPCTSTR path)
{
    if (!path)
        return 0;
    try {
        CFile::Remove(path);
        return 1;
    } catch (CFileException&) {
        return 0;
    }
}

namespace {

CString CurrentFolder()
{
    char16_t buf[512] = {};
    DWORD n = GetCurrentDirectoryW(512, buf);
    // A result of 512 or more is the length needed, not the length of a path in buf.
    if (n == 0 || n >= 512)
        return CString();
    return CString(buf);
}

} // namespace

int CountMatchingFiles(LPCTSTR pattern, LPCTSTR folder)
{
    const CString saved = CurrentFolder();
    if (folder && *folder && !SetCurrentDirectoryW(folder))
        return -1;
    int count = 0;
    CFileFind find;
    BOOL more = find.FindFile(pattern ? pattern : u"*.*");
    while (more) {
        // FindFile only announces the first match; FindNextFile loads it and says whether another
        // follows. Three matches give TRUE, TRUE, FALSE and a count of 3.
        more = find.FindNextFile();
        ++count;
    }
    find.Close();
    if (!saved.IsEmpty())
        SetCurrentDirectoryW(saved);
    return count;
}

int IsFolderAccessible(LPCTSTR folder)
{
    const CString saved = CurrentFolder();
    if (!folder || !*folder || !SetCurrentDirectoryW(folder))
        return 0;
    if (!saved.IsEmpty())
        SetCurrentDirectoryW(saved);
    return 1;
}

int PathExists(LPCTSTR path)
{
    return FileExists(path) ? 1 : 0;
}

// The last separator of either kind decides: "a\b/c.txt" gives "c.txt", and a path ending in a
// separator gives an empty string.
CString GetLastPathElement(LPCTSTR path)
{
    CString p(path ? path : u"");
    int sep = -1;
    for (int i = 0; i < p.GetLength(); ++i)
        if (p[i] == u'\\' || p[i] == u'/')
            sep = i;
    return sep < 0 ? p : p.Mid(sep + 1);
}

CString GetFileTitleFromPath(LPCTSTR path)
{
    CString last = GetLastPathElement(path);
    // "a.tar.gz" gives "a.tar" and ".cfg" gives an empty title; dots in folder names are already
    // cut off.
    const int dot = last.ReverseFind(u'.');
    return dot >= 0 ? last.Left(dot) : last;
}

CString GetTempFolder()
{
    char16_t buf[261] = {};
    DWORD n = GetTempPathW(261, buf);
    if (n == 0 || n > 260)
        return CString();
    return CString(buf);
}

CString WriteTempFile(LPCTSTR fileName, const void* data, DWORD size)
{
    // The name must stay inside the temporary folder.
    CString name(fileName ? fileName : u"");
    if (name.IsEmpty() || name == u"." || name == u".." || name.Find(u'/') >= 0 || name.Find(u'\\') >= 0)
        return CString();
    const CString folder = GetTempFolder();
    if (folder.IsEmpty())
        return CString();
    CString path = BuildPath(folder, name, nullptr, FALSE);
    if (!WriteFileData(path, data, size))
        return CString();
    return path;
}

CString GetLibraryProgramPath()
{
    char16_t module[260] = {};
    DWORD n = GetModuleFileNameW(nullptr, module, 259);
    if (n == 0)
        return CString();
    CString p(module);
    // GetFileNamePart points into module, so the pointer difference is the number of units in
    // front of the file name.
    const int cut = int(GetFileNamePart(module) - module);
    return p.Left(cut) + u"VxArchive";
}

bool IsLibraryProgramInstalled()
{
    const CString p = GetLibraryProgramPath();
    return !p.IsEmpty() && FileExists(p);
}
