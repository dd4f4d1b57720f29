// Files, folders, file search and temporary files with the classic semantics the suite relies
// on. Paths are native POSIX paths held in UTF-16; separators are taken as they are.
#pragma once

#include "vx/base/datetime.h"
#include "vx/base/exceptions.h"
#include "vx/base/types.h"

#include <string>
#include <string_view>

using HANDLE = void*;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// Only ever passed as a null pointer.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// READONLY: we may not write it; HIDDEN: the name starts with '.'; ARCHIVE: a regular file;
// NORMAL: none of the others applies.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCWSTR fileName = nullptr);

    // The cause for a classic error code.
    static int OsErrorToException(LONG osError);
    // Throws the exception for a classic error code; does nothing for 0.
    static void ThrowOsError(LONG osError, LPCWSTR fileName = nullptr);

    BOOL GetErrorMessage(LPWSTR buf, UINT max, UINT* helpContext = nullptr) const override;
    const char* what() const noexcept override;
    // The text GetErrorMessage gives.
    std::u16string MessageText() const;

    int m_cause = none;
    LONG m_lOsError = -1;
    std::u16string m_strFileName;

private:
    mutable std::string m_whatText;
};

struct CFileStatus {
    FILETIME m_ctime; // creation, where the file system keeps it; else the last write
    FILETIME m_mtime;
    FILETIME m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    std::u16string m_szFullName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Throws CFileException when the file cannot be opened.
    CFile(LPCWSTR fileName, UINT openFlags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // shareCompat counts as shareExclusive. A handle that conflicts with another handle's
    // access or share mode (in any of our processes) fails with a sharing violation.
    virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);

    // Bytes read; 0 at the end of the file.
    virtual UINT Read(void* buf, UINT count);
    // Throws when not every byte could be written (diskFull when the disk is full).
    virtual void Write(const void* buf, UINT count);
    // The new position; a position before the start throws badSeek.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    // Also moves the position to the new length.
    virtual void SetLength(ULONGLONG newLength);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    // Throws when the system reports an error on closing (data may not have reached the disk).
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    // The full path (relative paths are taken from the current folder), its last component and
    // that without its extension.
    std::u16string GetFilePath() const { return m_strFileName; }
    std::u16string GetFileName() const;
    std::u16string GetFileTitle() const;
    virtual BOOL IsOpen() const { return m_fd >= 0; }

    static void Remove(LPCWSTR fileName);
    static void Rename(LPCWSTR oldName, LPCWSTR newName);
    static BOOL GetStatus(LPCWSTR fileName, CFileStatus& status);

protected:
    void CheckOpen() const;
    void CheckReadable() const;
    void CheckWritable() const;
    [[noreturn]] void Fail(DWORD error) const;
    [[noreturn]] void FailErrno(int err) const;

    int m_fd = -1;
    UINT m_openFlags = 0;
    std::u16string m_strFileName;

private:
    void CloseQuietly();
};

// Lines of text over CFile. Text mode (the default, or typeText): the bytes are text in the ANSI
// code page, CR LF becomes LF on reading and LF becomes CR LF on writing. Binary mode
// (typeBinary): the wide functions read and write UTF-16LE and nothing is translated.
class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(LPCWSTR fileName, UINT openFlags);

    BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr) override;

    // One line without its terminator (LF, or CR LF); FALSE at the end of the file.
    virtual BOOL ReadString(std::u16string& line);
    // The line's bytes as they are, without the terminator.
    virtual BOOL ReadString(std::string& line);
    virtual void WriteString(std::u16string_view text);
    virtual void WriteString(std::string_view bytes);

    UINT Read(void* buf, UINT count) override;
    void Write(const void* buf, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG newLength) override;
    void Close() override;
    void Abort() override;

private:
    bool Fill();
    int GetByte();
    int PeekByte();
    bool ReadLineBytes(std::string& line);
    void DropReadAhead();
    void WriteText(std::string_view bytes);
    void WriteRaw(std::string_view bytes);

    bool m_text = true;
    std::string m_buf;
    size_t m_pos = 0;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// The pattern is a folder and a last component with '*' and '?' matched case-insensitively by
// the classic rules ("*.*" is every name; "*." names without a dot; "x.*" also "x"; '?' also
// matches nothing before a dot or at the end). A last component without wildcards finds that
// entry. Entries come "." and ".." first, then ordered by name ignoring case. No match gives
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND, a missing folder ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);

// FindFile, then FindNextFile before reading each entry: FindNextFile returns FALSE on the last
// entry, which is still readable.
class CFileFind {
public:
    CFileFind() = default;
    virtual ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    virtual BOOL FindFile(LPCWSTR pattern = u"*.*", DWORD unused = 0);
    virtual BOOL FindNextFile();
    void Close();

    std::u16string GetFileName() const;
    // GetRoot() + GetFileName().
    std::u16string GetFilePath() const;
    std::u16string GetFileTitle() const;
    // The full path of the searched folder, ending with '/'.
    std::u16string GetRoot() const { return m_root; }
    ULONGLONG GetLength() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsDots() const;
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL GetLastWriteTime(FILETIME& time) const;

private:
    BOOL MatchesMask(DWORD mask) const;

    HANDLE m_find = nullptr;
    WIN32_FIND_DATAW m_found{};
    WIN32_FIND_DATAW m_next{};
    bool m_haveFound = false;
    bool m_haveNext = false;
    std::u16string m_root;
};

DWORD GetFileAttributesW(LPCWSTR path);

// Only the running program (a null module). A short buffer gets the path cut to size - 1
// characters and terminated; the result is then size, with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(void* module, LPWSTR buf, DWORD size);

// Length without the terminator when it fits, else the size needed with it (buffer untouched).
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buf);
BOOL SetCurrentDirectoryW(LPCWSTR path);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR path);
// A file we may not write (FILE_ATTRIBUTE_READONLY) is not deleted or replaced: access denied.
BOOL DeleteFileW(LPCWSTR path);
// MoveFileW = MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED). Without
// MOVEFILE_REPLACE_EXISTING an existing target gives ERROR_ALREADY_EXISTS; across file systems
// a file is copied (mode and last write time kept) and then removed.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
// Copies into a temporary file beside the target and renames it over the target, so a failed
// copy leaves the target as it was. Mode and last write time are kept. An existing target with
// failIfExists gives ERROR_FILE_EXISTS.
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);

// vx::UserTempFolder() with a trailing '/', by the GetCurrentDirectoryW size protocol.
DWORD GetTempPathW(DWORD size, LPWSTR buf);
// Writes path + '/' + the first three characters of prefix + the number in hex + ".tmp" into
// out (MAX_PATH characters). unique 0: creates that file new and empty (mode 0600), trying
// other numbers on collision; else only builds the name. Returns the number used, 0 on failure.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR out);

namespace vx {

// The folder of the running program (native, no trailing separator); empty when unknown.
std::string ProgramFolder();
// Makes GetModuleFileNameW and ProgramFolder report this program path; empty restores the real one.
void SetProgramPathForTests(std::string_view nativeProgramPath);

// Creates the folder and every missing folder above it. True only when it created a folder;
// an existing folder gives false with ERROR_ALREADY_EXISTS.
bool CreateFolderTree(std::string_view nativePath);
bool CreateFolderTree(std::u16string_view path);

// What is at a path, symbolic links followed (a dangling link is nothing): anything at all, a
// regular file, a folder. An empty path or one the system cannot look up is nothing. Unlike
// ::FileExists no wildcard is matched and a trailing separator asks for a folder.
bool IsExistingPath(std::string_view nativePath);
bool IsExistingPath(std::u16string_view path);
bool IsExistingFile(std::string_view nativePath);
bool IsExistingFile(std::u16string_view path);
bool IsExistingFolder(std::string_view nativePath);
bool IsExistingFolder(std::u16string_view path);

// A new private file (mode 0600) or folder (mode 0700) in the user's temporary folder, named
// prefix + random characters (+ extension, a leading '.' added when missing). Returns the native
// path, empty on failure.
std::string CreateTempFile(std::u16string_view prefix, std::u16string_view extension);
std::string CreateTempFolder(std::u16string_view prefix);

// The last write time to 100 ns.
bool GetLastWriteTime(std::string_view nativePath, FILETIME& time);
bool GetLastWriteTime(std::u16string_view path, FILETIME& time);

// The whole file, refused (ERROR_FILE_TOO_LARGE, 223) when it holds more than maxBytes, and
// (ERROR_ACCESS_DENIED) when it is no regular file: a folder, a FIFO, a device, a socket.
bool ReadWholeFile(std::string_view nativePath, std::string& bytes, size_t maxBytes);
bool ReadWholeFile(std::u16string_view path, std::string& bytes, size_t maxBytes);

} // namespace vx
