/*
 * Implements CFile on POSIX descriptors, with Windows-style error codes and share modes. Open goes
 * through OpenShared, which opens the descriptor, takes the share locks and only then truncates.
 * The other operations first check that the file is open and, where it matters, that the open
 * flags permit the access; failures go through Fail, which sets the last error and throws a
 * CFileException. That class sorts error codes into causes and turns a cause and a file name into
 * a message. The static functions work on paths and need no open file.
 */
#include "vx/base/file.h"

#include "file_internal.h"
#include "vx/base/codepage.h"
#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx::fileimpl;

// ---------------------------------------------------------------------------------------------
// CFileException

CFileException::CFileException(int cause, LONG osError, LPCWSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : u"")
{
}

int CFileException::OsErrorToException(LONG osError)
{
    // Many codes share one cause, so m_lOsError keeps the original number next to it. A code not
    // listed here becomes genericException.
    switch (DWORD(osError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NO_MORE_FILES: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_DIRECTORY:
    case 15:  // invalid drive
    case 161: // bad path name
    case 206: // name too long
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case 19: // write protected
        return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case 16: return removeCurrentDir;
    case 82: return directoryFull; // cannot make
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case 23: // CRC
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case 31: // general failure
        return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case 39: // handle disk full
    case ERROR_FILE_TOO_LARGE: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

// Returns normally when osError is 0; any other code throws.
void CFileException::ThrowOsError(LONG osError, LPCWSTR fileName)
{
    if (osError != 0)
        throw CFileException(OsErrorToException(osError), osError, fileName);
}

std::u16string CFileException::MessageText() const
{
    const char16_t* text;
    switch (m_cause) {
    // Returned at once because it has no %1. The replace below relies on each of the other texts
    // having one.
    case none: return u"No error occurred.";
    case fileNotFound: text = u"%1 was not found."; break;
    case badPath: text = u"The path of %1 is not valid."; break;
    case tooManyOpenFiles: text = u"%1 could not be opened: too many files are open."; break;
    case accessDenied: text = u"Access to %1 was denied."; break;
    case invalidFile: text = u"%1 is not open or its handle is not valid."; break;
    case removeCurrentDir: text = u"%1 is the current folder and cannot be removed."; break;
    case directoryFull: text = u"%1 could not be created: the folder is full."; break;
    case badSeek: text = u"The position could not be set in %1."; break;
    case hardIO: text = u"A hardware error occurred while accessing %1."; break;
    case sharingViolation: text = u"%1 is in use by another program."; break;
    case lockViolation: text = u"A locked part of %1 was accessed."; break;
    case diskFull: text = u"The disk is full while writing %1."; break;
    case endOfFile: text = u"Reading %1 went past its end."; break;
    default: text = u"An unexpected error occurred while accessing %1."; break;
    }
    std::u16string out = text;
    const std::u16string name = m_strFileName.empty() ? std::u16string(u"an unnamed file") : m_strFileName;
    const size_t at = out.find(u"%1");
    out.replace(at, 2, name);
    return out;
}

BOOL CFileException::GetErrorMessage(LPWSTR buf, UINT max, UINT* helpContext) const
{
    // Always returns TRUE, as MessageText has a text for every cause. A text that does not fit is
    // cut to max - 1 units and terminated.
    if (helpContext)
        *helpContext = 0;
    if (buf && max > 0) {
        const std::u16string text = MessageText();
        const size_t n = std::min<size_t>(text.size(), max - 1);
        std::copy_n(text.data(), n, buf);
        buf[n] = u'\0';
    }
    return TRUE;
}

const char* CFileException::what() const noexcept
{
    // The text is built on each call, and building it can throw, which a noexcept function must
    // not let out. The returned pointer lives in m_whatText, so a later what() on the same object
    // may invalidate it.
    try {
        m_whatText = vx::ToUtf8(MessageText());
    } catch (...) {
        return "CFileException";
    }
    return m_whatText.c_str();
}

// ---------------------------------------------------------------------------------------------
// Share modes

namespace {

// Share modes are kept between handles, also of different processes, with open-file-description
// locks (owned by the handle, not the process) on four bytes far beyond any real file size.
// Every handle holds a shared lock on the byte of each thing it does and each thing it denies:
// "reads", "writes", "denies reading", "denies writing". A new handle first takes its own bytes,
// then asks (F_OFD_GETLK for an exclusive lock) whether another handle holds a byte against it:
// one that denies what it wants to do, or one that does what it wants to deny. Taking before
// asking means of two handles opening at once one always sees the other. The locks are
// advisory: only our own programs see them, which is all the share modes are for. Where the
// file system has no such locks the file opens without share checks.
constexpr off_t kShareBase = std::numeric_limits<off_t>::max() - 7;
// The values are offsets from kShareBase and also indexes into holds below, so the two orders must
// agree.
enum ShareByte { kReads = 0, kWrites = 1, kDeniesRead = 2, kDeniesWrite = 3 };

struct flock ShareLock(short type, int byte)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareBase + byte;
    fl.l_len = 1;
    // Open-file-description locks require l_pid to be 0; the kernel rejects the call otherwise.
    fl.l_pid = 0;
    return fl;
}

// 0, or ERROR_SHARING_VIOLATION.
DWORD TakeShareLocks(int fd, bool read, bool write, bool denyRead, bool denyWrite)
{
    const bool holds[4] = {read, write, denyRead, denyWrite};
    for (int b = 0; b < 4; ++b) {
        if (!holds[b])
            continue;
        // Shared locks do not conflict with each other, so any number of handles can hold the same
        // byte. They belong to the open file description and go away when the caller closes the
        // descriptor after a refusal.
        struct flock fl = ShareLock(F_RDLCK, b);
        while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EACCES)
                return ERROR_SHARING_VIOLATION;
            return 0; // no locks here (or a write-only descriptor): no share checks
        }
    }
    // Pairs each thing wanted with the byte that would forbid it. If A reads and denies writing,
    // it holds bytes 0 and 3; B, opening to write, takes byte 1, asks about byte 3, finds A's lock
    // and is refused.
    const int against[4] = {read ? kDeniesRead : -1, write ? kDeniesWrite : -1, denyRead ? kReads : -1,
                            denyWrite ? kWrites : -1};
    for (int b : against) {
        if (b < 0)
            continue;
        // The query has to be for an exclusive lock, since a shared one would not conflict with
        // the shared locks others hold. This handle's own locks do not count, and nothing is
        // acquired.
        struct flock fl = ShareLock(F_WRLCK, b);
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
            return 0;
        if (fl.l_type != F_UNLCK)
            return ERROR_SHARING_VIOLATION;
    }
    return 0;
}

} // namespace

int vx::fileimpl::OpenShared(const std::string& path, UINT flags, DWORD& error)
{
    const UINT access = flags & 0x3;
    const UINT share = flags & 0x70;
    // Access has two bits but only three meanings, so 0x3 is refused, as are share values above
    // shareDenyNone.
    if (access == 0x3 || share > CFile::shareDenyNone) {
        error = ERROR_INVALID_PARAMETER;
        return -1;
    }
    if (path.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return -1;
    }
    // modeNoTruncate has an effect only together with modeCreate; without modeCreate an existing
    // file keeps its content.
    const bool create = (flags & CFile::modeCreate) != 0;
    const bool truncate = create && (flags & CFile::modeNoTruncate) == 0;
    // Non-blocking only for the open itself, so that a FIFO cannot hang it. Reading is opened
    // together with writing where we may, for the share locks; truncating needs writing. Access
    // itself is checked by the flags.
    const int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
    int fd;
    if (access == CFile::modeRead && !truncate) {
        fd = ::open(path.c_str(), O_RDONLY | base, 0666);
    } else {
        fd = ::open(path.c_str(), O_RDWR | base, 0666);
        // A file we may write but not read cannot be opened for both. The write-only descriptor
        // then cannot take shared locks, so TakeShareLocks lets it through without share checks.
        // Only modeWrite gets this second try.
        if (fd < 0 && errno == EACCES && access == CFile::modeWrite)
            fd = ::open(path.c_str(), O_WRONLY | base, 0666);
    }
    if (fd < 0) {
        error = ErrorFor(errno, path);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Translated before the close, which may overwrite errno.
        error = ErrorFor(errno, path);
        ::close(fd);
        return -1;
    }
    // Opening a folder read-only succeeds on POSIX, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    // Back to blocking mode, so that later reads and writes wait as usual.
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    const bool read = access != CFile::modeWrite;
    const bool write = access != CFile::modeRead;
    // shareCompat denies as much as shareExclusive, so flags without any share mode open the file
    // exclusively.
    const bool denyRead = share == CFile::shareCompat || share == CFile::shareExclusive || share == CFile::shareDenyRead;
    const bool denyWrite = share == CFile::shareCompat || share == CFile::shareExclusive || share == CFile::shareDenyWrite;
    if (const DWORD e = TakeShareLocks(fd, read, write, denyRead, denyWrite)) {
        ::close(fd);
        error = e;
        return -1;
    }
    // Only now: a handle refused for sharing must not have emptied the file.
    if (truncate && ftruncate(fd, 0) != 0) {
        error = ErrorFor(errno, path);
        ::close(fd);
        return -1;
    }
    error = ERROR_SUCCESS;
    return fd;
}

// ---------------------------------------------------------------------------------------------
// CFile

CFile::CFile(LPCWSTR fileName, UINT openFlags)
{
    // If this throws, the destructor does not run, but a failed Open has left no descriptor to
    // close.
    CFileException e;
    if (!CFile::Open(fileName, openFlags, &e))
        throw e;
}

CFile::~CFile() { CloseQuietly(); }

// Drops the errors of close, so it can be used in the destructor and in Abort. Close is the one
// that reports them.
void CFile::CloseQuietly()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_openFlags = 0;
    m_strFileName.clear();
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error)
{
    // Whatever was open is closed first, so a failed Open leaves the object closed and not on its
    // old file.
    CloseQuietly();
    DWORD err = ERROR_SUCCESS;
    int fd = -1;
    std::string native;
    if (!fileName) {
        err = ERROR_INVALID_PARAMETER;
    } else {
        native = vx::NativePath(fileName);
        fd = OpenShared(native, openFlags, err);
    }
    if (fd < 0) {
        SetLastError(err);
        if (error) {
            error->m_cause = CFileException::OsErrorToException(LONG(err));
            error->m_lOsError = LONG(err);
            error->m_strFileName = fileName ? fileName : u"";
        }
        return FALSE;
    }
    m_fd = fd;
    m_openFlags = openFlags;
    // Stored as the result of FullPath, not as the caller wrote it; later exceptions and
    // GetFileName use this name.
    m_strFileName = vx::WidePath(FullPath(native));
    if (error) {
        error->m_cause = CFileException::none;
        error->m_lOsError = 0;
        error->m_strFileName.clear();
    }
    return TRUE;
}

// Never returns. Callers rely on that and go on without a return of their own.
void CFile::Fail(DWORD error) const
{
    SetLastError(error);
    throw CFileException(CFileException::OsErrorToException(LONG(error)), LONG(error), m_strFileName.c_str());
}

void CFile::FailErrno(int err) const { Fail(ErrorFor(err)); }

void CFile::CheckOpen() const
{
    if (m_fd < 0)
        Fail(ERROR_INVALID_HANDLE);
}

void CFile::CheckReadable() const
{
    CheckOpen();
    // Tested against the flags because the descriptor may allow more than was asked for: a file
    // opened with modeWrite normally has a descriptor that can also read.
    if ((m_openFlags & 0x3) == modeWrite)
        Fail(ERROR_ACCESS_DENIED);
}

void CFile::CheckWritable() const
{
    CheckOpen();
    if ((m_openFlags & 0x3) == modeRead)
        Fail(ERROR_ACCESS_DENIED);
}

UINT CFile::Read(void* buf, UINT count)
{
    CheckReadable();
    if (count == 0)
        return 0;
    if (!buf)
        Fail(ERROR_INVALID_PARAMETER);
    char* p = static_cast<char*>(buf);
    size_t done = 0;
    // One read may deliver less than asked, from a pipe for example, so this goes on until count
    // is reached or the end comes. A result below count therefore means end of file. An error
    // after some bytes still throws, and the file position has then already moved.
    while (done < count) {
        const ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FailErrno(errno);
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return UINT(done);
}

void CFile::Write(const void* buf, UINT count)
{
    CheckWritable();
    if (count == 0)
        return;
    if (!buf)
        Fail(ERROR_INVALID_PARAMETER);
    const char* p = static_cast<const char*>(buf);
    size_t left = count;
    // Repeats after partial writes, so a normal return means all count bytes were accepted. When
    // it throws, part of the data may already be in the file.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FailErrno(errno);
        }
        // Without this a write that makes no progress would loop forever.
        if (n == 0)
            Fail(ERROR_DISK_FULL);
        p += n;
        left -= size_t(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    CheckOpen();
    int whence;
    switch (from) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: Fail(ERROR_INVALID_PARAMETER);
    }
    const off_t pos = ::lseek(m_fd, off_t(offset), whence);
    // lseek reports a position before the start of the file as EINVAL, which is passed on as a
    // negative seek and so ends up as badSeek.
    if (pos < 0)
        Fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFor(errno));
    return ULONGLONG(pos);
}

ULONGLONG CFile::GetLength() const
{
    CheckOpen();
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        FailErrno(errno);
    return ULONGLONG(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength)
{
    CheckWritable();
    // Tested before the casts below, which would turn a larger value negative.
    if (newLength > ULONGLONG(std::numeric_limits<off_t>::max()))
        Fail(ERROR_NEGATIVE_SEEK);
    // Leaves the position at the new end of the file, whether it grew or shrank. The qualified
    // call does not go to an override in a derived class.
    CFile::Seek(LONGLONG(newLength), begin);
    while (ftruncate(m_fd, off_t(newLength)) != 0) {
        if (errno != EINTR)
            FailErrno(errno);
    }
}

ULONGLONG CFile::GetPosition() const
{
    CheckOpen();
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        FailErrno(errno);
    return ULONGLONG(pos);
}

void CFile::Flush()
{
    if (m_fd < 0)
        return;
    // Pipes and devices cannot be synced; there is nothing to lose on them.
    if (fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        FailErrno(errno);
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    // The members are reset before the close, so the object counts as closed even if this throws.
    // The name is copied first because the exception needs it.
    const int fd = m_fd;
    const std::u16string name = m_strFileName;
    m_fd = -1;
    m_openFlags = 0;
    m_strFileName.clear();
    // The descriptor is gone even when close reports an error, so it is never retried.
    if (::close(fd) != 0 && errno != EINTR) {
        // An I/O error at close can stem from data written earlier, so it is reported as a write
        // fault.
        const DWORD err = errno == EIO ? ERROR_WRITE_FAULT : ErrorFor(errno);
        SetLastError(err);
        throw CFileException(CFileException::OsErrorToException(LONG(err)), LONG(err), name.c_str());
    }
}

void CFile::Abort() { CloseQuietly(); }

std::u16string CFile::GetFileName() const
{
    const size_t slash = m_strFileName.rfind(u'/');
    return slash == std::u16string::npos ? m_strFileName : m_strFileName.substr(slash + 1);
}

std::u16string CFile::GetFileTitle() const { return TitleOf(GetFileName()); }

void CFile::Remove(LPCWSTR fileName)
{
    if (!DeleteFileW(fileName))
        CFileException::ThrowOsError(LONG(GetLastError()), fileName);
}

void CFile::Rename(LPCWSTR oldName, LPCWSTR newName)
{
    // The exception names the old path, even if the new one was the cause.
    if (!MoveFileW(oldName, newName))
        CFileException::ThrowOsError(LONG(GetLastError()), oldName);
}

BOOL CFile::GetStatus(LPCWSTR fileName, CFileStatus& status)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string native = vx::NativePath(fileName);
    StatInfo info;
    // An empty path is caught before StatPath, so errno is read only after a call that failed.
    if (native.empty() || !StatPath(native, info)) {
        SetLastError(native.empty() ? ERROR_PATH_NOT_FOUND : ErrorFor(errno, native));
        return FALSE;
    }
    status.m_ctime = info.creation;
    status.m_mtime = info.lastWrite;
    status.m_atime = info.lastAccess;
    // Folders report size 0 and not the size of their directory entry. status is filled only on
    // success; the failing returns above leave it as it was.
    status.m_size = S_ISDIR(info.mode) ? 0 : info.size;
    status.m_attribute = BYTE(AttributesOf(native, NameOf(native), info));
    status.m_szFullName = vx::WidePath(FullPath(native));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
