// File-system primitives under the file classes: native paths, the per-user temporary folder
// and saving a file so that a failed save never destroys the old one.
#pragma once

#include "vx/base/types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Native (UTF-8) path of a UTF-16 path, and back.
std::string NativePath(std::u16string_view path);
std::u16string WidePath(std::string_view nativePath);

// The user's private temporary folder ($TMPDIR or /tmp, then "vellix-<uid>"), created with
// mode 0700 and refused when another user owns it or it is not a plain folder; ends without
// a separator. Empty when no such folder can be had.
std::string UserTempFolder();

// Why a path given by name (a command line, another program) cannot name a file here: longer
// than the system allows (the whole path, or one of its names, in UTF-8 bytes), or holding what
// was no text in the bytes it came from (a replacement mark or a lone surrogate). None when it can.
enum class PathNameFault { None, TooLong, NotText };
PathNameFault CheckPathName(std::u16string_view path);

// Whether a file may be written at path by renaming another over it: nothing is there, or a
// regular file (links followed). A folder, FIFO, device, socket or link loop may not.
bool MayReplaceFile(const std::string& path);

// What a program reads by name is checked first: a regular file (links followed) of at most
// maxBytes. A FIFO would hang the reader, a device such as /dev/zero flood it.
enum class FileCheck { Ok, Missing, NotAFile, TooLarge };
// Asks stat only; the file is not opened (ReadWholeFile reads a checked one).
FileCheck CheckReadableFile(const std::string& path, std::uint64_t maxBytes);
// A short English reason for a refusal, for messages that name the file.
const char16_t* FileCheckReason(FileCheck check);

// The file a save of path writes: the end of its chain of symbolic links (relative links read
// from their own folder), or path itself when it is no link. A save renames its temporary over
// this file, so a link stays a link and its target gets the new bytes. A loop or a chain longer
// than 40 links gives path.
std::string SaveTargetPath(const std::string& path);

// A save's temporary file beside target (already resolved by SaveTargetPath): ".<name>.XXXXXX",
// mode 0600, locked (flock) from before it is seen until *lockFd and the returned descriptor are
// closed. Temporaries of the same target that no live writer holds (a killed save's, with the
// ".XXXXXX" a library added behind one) are removed first. -1 with errno set on failure.
int MakeSaveTemporary(const std::string& target, std::string* tempPath, int* lockFd);

// Writes into a temporary file beside the target and renames it over the target once all
// bytes are on disk. Until Commit succeeds the target is untouched; an uncommitted file is
// removed when the object goes away; one left by a killed program (no longer locked by its
// writer) is removed by the next write to the same target. A target that is a symbolic link is
// written through: the file it points to is replaced, the link stays. The temporary file is private (0600) while it is written;
// at the commit a new file gets mode 0666 less the umask, a replaced file keeps its mode.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(const std::string& targetPath);
    bool Write(const void* data, size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    bool Commit();
    void Abandon();
    // The contents always reach the disk before the rename, so a crash leaves the old or the
    // new file. Without the folder sync a crash may also leave the old one after a commit;
    // stores that write often (settings) trade that for speed.
    void SetSyncFolder(bool sync) { syncFolder_ = sync; }
    bool IsOpen() const { return fd_ >= 0; }
    // The temporary file, for writers that write by descriptor; -1 when not open.
    int Handle() const { return fd_; }
    // The classic error code of the first failure, 0 when none.
    DWORD Error() const { return error_; }
    // The errno of the first failure, 0 when none.
    int SystemError() const { return errno_; }

private:
    bool Fail(int err);
    void ReleaseLock();
    int fd_ = -1;
    int lock_ = -1; // holds the temporary file's lock until the rename
    std::string target_;
    std::string temp_;
    unsigned mode_ = 0;
    DWORD error_ = 0;
    int errno_ = 0;
    bool syncFolder_ = true;
};

// One-call form of AtomicFile; false (and the last error set) when anything failed.
bool WriteFileAtomically(const std::string& targetPath, std::string_view bytes);

} // namespace vx
