// Whole-file reading and writing, existence tests, temporary files and the location of the
// label library program. No operation shows a message or lets a file error escape.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/folderbrowser.h"


class CWnd;

class CFileLoader {
public:
    explicit CFileLoader(LPCTSTR path);
    // The whole file in a new zero-filled buffer (delete[] by the caller); nullptr when the file
    // cannot be opened, is empty or fails while reading. size (optional) receives its length.
    BYTE* ReadAll(DWORD* size = nullptr) const;
    DWORD GetSize() const;

private:
    WCHAR m_path[260] = {};
};

DWORD GetFileSizeByPath(LPCTSTR path);
// Creates or empties the file and writes the bytes: 1 on success, 0 on failure.
int WriteFileData(LPCTSTR path, const void* data, DWORD size);
int DeleteFileSafe(LPCTSTR path);
// Entries matching the pattern, in folder when given (-1 when that folder cannot be entered);
// the current folder is the same afterwards.
int CountMatchingFiles(LPCTSTR pattern, LPCTSTR folder = nullptr);
int IsFolderAccessible(LPCTSTR folder);
int PathExists(LPCTSTR path);
CString GetLastPathElement(LPCTSTR path);
CString GetFileTitleFromPath(LPCTSTR path);
// The per-user temporary folder with its trailing separator.
CString GetTempFolder();
// Writes into the temporary folder; the path, or empty when writing failed. A name that is not
// a plain file name is refused.
CString WriteTempFile(LPCTSTR fileName, const void* data, DWORD size);
// This program's folder + "VxArchive" (the library program keeps its deliverable name).
CString GetLibraryProgramPath();
bool IsLibraryProgramInstalled();
