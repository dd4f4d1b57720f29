// The printer operations: status, file init and delete, file lists, and the send, receive,
// delete and backup jobs, on the local driver or the network transports.
#include "internal.h"

#include "vx/base/codepage.h"
#include "vx/base/pathnames.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/contents/helpers.h"
#include "vx/libtransfer/converter.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <new>

namespace vx::xfer {

using detail::T;

namespace {

// Runs printer work in layers: status queries and commands at the bottom, single-file transfers
// above them, then whole jobs. SendFilesToPrinter and BackupFromPrinter hold TransferLock, check
// the printer, add up the body lengths, hand a job to the runner and report the outcome. Nearly
// every step branches on the network flag between the local driver and the network calls. The jobs
// give their outcome through the shared job status, not through their return value, so a step that
// fails has to store its reason there.
const uint32_t kStatusOid[14] = {1, 3, 6, 1, 4, 1, 7093, 3, 3, 9, 1, 6, 3, 0};
// Differs from the status query only in the next-to-last number, 4 in place of 3.
// GetTransferStatus serves both, and the answer here begins with a two-byte count.
const uint32_t kFileCountOid[14] = {1, 3, 6, 1, 4, 1, 7093, 3, 3, 9, 1, 6, 4, 0};
const BYTE kFileInit[4] = {0x1B, 0x69, 0x46, 0x49};
const BYTE kFileDelete[4] = {0x1B, 0x69, 0x46, 0x52};
// The most files a printer lists; a count beyond it is a lying answer.
constexpr unsigned kMaxListedFiles = 4096;
// The readiness wait after each network file: 1000 ms a try, failed at the 200th.
constexpr int kNetworkWaitTries = 200;
// DeletePrinterFiles sleeps 4000 ms after each failed try, so 400 tries come to at least 1600
// seconds, nearly 27 minutes.
constexpr int kDeleteWaitTries = 400;

// Steps overwrite one another's value here, so a caller has to read it before starting further
// printer work.
std::atomic<int> g_jobStatus{0};
CTrStatus g_lastStatus;
// Bodies shorter than this may be cancelled on the local driver. It stays 0, which forbids
// cancelling there, until a printer reports a positive value, and then keeps the last positive
// one.
DWORD g_cancelThreshold = 0;
std::vector<CTrFileHeader> g_fileList;
// Holds just the files that a backup received whole, in the order asked.
std::vector<CString> g_lastBackup;

std::string Native(const CString& path) { return vx::NativePath(path.View()); }

// 64-byte records keep a 15-byte title whose last byte would begin a double-byte character.
void RepairTitle(BYTE* record)
{
    // A 15-byte title fills bytes 32 to 46 and byte 47 ends it. A lead byte at 46 then has no
    // second half, so it is zeroed and a 14-byte title remains.
    if (strnlen(reinterpret_cast<const char*>(record + 32), 16) == 15 && record[47] == 0 &&
        vx::IsLeadByte(GetAnsiCodePage(), record[46]))
        record[46] = 0;
}

void Report(int status)
{
    // The cancel case comes first, because the next test takes in every nonzero status and would
    // call a cancelled job failed.
    if (status == kJobCancelled)
        vx::contents::RtlMessageBoxId(kIdsTransferCancelled, MB_OK | MB_ICONWARNING);
    else if (status != 0)
        vx::contents::RtlMessageBoxId(kIdsTransferFailed, MB_OK | MB_ICONERROR);
    else
        vx::contents::RtlMessageBoxId(kIdsTransferDone, MB_OK | MB_ICONINFORMATION);
}

CString FileTitleOf(const CString& path) { return GetFileTitleBeforeLastDot(path); }

// A file name from the printer is only ever a plain name inside the backup folder.
CString SafeName(const char* name)
{
    // The length is bounded, so a name that fills its array without a terminator is not read past
    // 260 bytes. Separators go before the checks below: "../x" turns into ".._x", while a bare
    // ".." or a blank name turns into "file".
    CString n(vx::FromAnsi(std::string(name, strnlen(name, 260))).c_str());
    n.Replace(u'/', u'_');
    n.Replace(u'\\', u'_');
    n.Trim();
    if (n.IsEmpty() || n == u"." || n == u"..")
        n = u"file";
    return n;
}

// Runs a query on a worker thread while the calling (window) thread pumps its messages.
template <class Query>
auto WhilePumping(Query query)
{
    // The async policy forces a real thread. A deferred query would never report ready, and the
    // loop below would not end.
    auto result = std::async(std::launch::async, query);
    const TransferHooks& hooks = GetTransferHooks();
    do {
        // Runs at least once, even for a query that is done at once, and then about every 20 ms.
        // Window messages handled here can run other code in the middle of the caller's work.
        if (hooks.pump)
            hooks.pump();
    } while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
    // Hands over the query's result, or throws again here what the query threw on its thread. The
    // loop has ended by then, so locals the query refers to are no longer in use.
    return result.get();
}

// A job runs through the runner; its result is the job status.
void RunJob(const std::function<void()>& job, UINT animation)
{
    // The hook must be set beforehand and must not return until the job has ended. Callers pass
    // lambdas that refer to their own locals, and they read the job status on the very next line.
    GetTransferHooks().run(job, animation);
}

} // namespace

int TransferJobStatus() { return g_jobStatus.load(); }
void SetTransferJobStatus(int status) { g_jobStatus.store(status); }

void TransferProgress::SetCurrentName(const CString& name)
{
    // The lock keeps a reader on another thread from meeting a half-assigned string.
    std::lock_guard g(nameMutex_);
    name_ = name;
}

CString TransferProgress::CurrentName() const
{
    std::lock_guard g(nameMutex_);
    // The copy is made while the lock is still held, so the caller's string is not touched by a
    // later SetCurrentName.
    return name_;
}

void TransferProgress::Clear()
{
    jobTotal = 0;
    bytesDone = 0;
    currentLength = 0;
    percent = 0;
    // Without this, a cancel request left over from one job could stop the next at its first
    // progress call.
    cancelRequested = false;
    SetCurrentName(CString());
}

TransferProgress& GetTransferProgress()
{
    static TransferProgress p;
    return p;
}

namespace {
std::atomic<ProgressAnswer> g_progressAnswer{nullptr};
}

void SetProgressAnswer(ProgressAnswer answer) { g_progressAnswer = answer; }

// Gives the answer that tells the transport whether to go on: 1 continues and 0 asks it to stop.
// An installed ProgressAnswer takes over that decision entirely.
int TransferProgressCallback(int percent)
{
    TransferProgress& p = GetTransferProgress();
    // Only the stored figure is clamped, so a report of 120 is kept as 100, while an installed
    // answer still gets 120.
    p.percent = std::clamp(percent, 0, 100);
    if (const ProgressAnswer answer = g_progressAnswer.load())
        return answer(percent);
    // Both flags are needed for a stop. A request made while cancelling is not allowed has no
    // effect on the transfer.
    return p.cancelAllowed && p.cancelRequested ? 0 : 1;
}

const CTrStatus& LastTransferStatus() { return g_lastStatus; }
void ClearLastTransferStatus() { g_lastStatus = CTrStatus(); }
void SetLastTransferStatus(const CTrStatus& status) { g_lastStatus = status; }
const std::vector<CTrFileHeader>& PrinterFileList() { return g_fileList; }
const std::vector<CString>& LastBackupFiles() { return g_lastBackup; }

bool ReadTransferStatus()
{
    auto& t = T();
    // Clearing first means that a failed read leaves an empty status, not the previous printer's
    // answer.
    ClearLastTransferStatus();
    if (!t.network) {
        if (!t.TRGetStatus) {
            SetTransferJobStatus(kJobNotReady);
            return false;
        }
        // The driver writes straight into the shared status, and its return code becomes the job
        // status unchanged.
        const int rc = t.TRGetStatus(g_lastStatus.words, 1000);
        SetTransferJobStatus(rc);
        return rc == 0;
    }
    SetTransferJobStatus(kJobOk);
    BYTE answer[128] = {};
    if (!t.GetTransferStatus || !t.GetTransferStatus(t.address, kStatusOid, 14, answer)) {
        SetTransferJobStatus(kJobCommFailure);
        return false;
    }
    g_lastStatus = CTrStatus(answer);
    return true;
}

// Answers 0 when the printer does not reply or is not the expected one, 1 when the plain file list
// applies and 2 when the extended one does. Success also leaves the printer freshly initialised,
// since the init command is part of the check.
int CheckTransferStatus()
{
    auto& t = T();
    if (t.noChkPid)
        return 1;
    // A network printer must answer a status query before anything is written to it. The local
    // path goes straight to the init command.
    if (t.network && !ReadTransferStatus())
        return 0;
    // The status is read again after the init command, and it is this second answer that the tests
    // below judge.
    if (!SendFileInitCommand() || !ReadTransferStatus())
        return 0;
    const CTrStatus status = g_lastStatus;
    // Three fixed marks must match, then the printer id, low byte first: for an id of 0x1234, byte
    // 3 must be 0x34 and byte 4 must be 0x12.
    if (status.Byte(0) != 0x81 || status.Byte(1) != 0x20 || status.Byte(2) != 0x42 ||
        status.Byte(3) != (t.printerId & 0xFF) || status.Byte(4) != (t.printerId >> 8))
        return 0;
    if (status.CancelThreshold() > 0)
        g_cancelThreshold = status.CancelThreshold();
    // GetPrinterFileList uses this difference to choose between the 64-byte and the 128-byte
    // records.
    return status.Byte(6) != 0 ? 2 : 1;
}

bool SendFileInitCommand()
{
    auto& t = T();
    if (!t.network) {
        const int rc = t.TRCmdInit ? t.TRCmdInit(1000) : kJobNotReady;
        SetTransferJobStatus(rc);
        return rc == 0;
    }
    SetTransferJobStatus(kJobOk);
    int written = 0;
    // A short write counts as failure: all four bytes must be reported as written, not merely a
    // successful call.
    if (!t.VXWriteFileNet || !t.VXWriteFileNet(kFileInit, 4, &written) || written != 4) {
        SetTransferJobStatus(kJobCommFailure);
        return false;
    }
    return true;
}

// Sends one delete request, locally through the driver or over the network as the command bytes
// followed by the file's header. True means that the request was accepted; DeletePrinterFiles does
// the waiting for a network printer.
bool SendFileDeleteCommand(const BYTE* header)
{
    auto& t = T();
    if (!header)
        return false;
    if (!t.network) {
        const int rc = t.TRDeleteFile ? t.TRDeleteFile(header, 180000) : kJobNotReady;
        SetTransferJobStatus(rc);
        return rc == 0;
    }
    // The header carries its own length in byte 1. A value of 64 gives a command of 4 + 64 = 68
    // bytes.
    const int length = header[1];
    // The command buffer has room for 128 header bytes, while a byte can say up to 255, so the
    // bound must come before the copy. The job status is left as it was.
    if (length > 128)
        return false;
    BYTE command[4 + 128];
    std::memcpy(command, kFileDelete, 4);
    std::memcpy(command + 4, header, size_t(length));
    int written = 0;
    if (!t.VXWriteFileNet || !t.VXWriteFileNet(command, 4 + length, &written) || written != 4 + length) {
        SetTransferJobStatus(kJobCommFailure);
        return false;
    }
    return true;
}

bool DeletePrinterFile(const BYTE* header)
{
    // DeletePrinterFiles calls in here with the lock already held, so TransferLock has to be a
    // mutex that the same thread can take twice.
    std::lock_guard g(TransferLock());
    return SendFileDeleteCommand(header);
}

bool IsPrinterReady()
{
    auto& t = T();
    // There is no readiness query for the local driver; its state shows up in the status calls
    // instead.
    if (!t.network)
        return true;
    return t.IsReady && t.IsReady(t.address) != 0;
}

bool ChangeTransferMode()
{
    auto& t = T();
    // Only the local driver has a mode to change, so for the network this is a success that leaves
    // the job status alone.
    if (t.network)
        return true;
    const int rc = t.TRCmdModeChange ? t.TRCmdModeChange(5000) : kJobNotReady;
    SetTransferJobStatus(rc);
    return rc == 0;
}

bool LockNetworkPort()
{
    auto& t = T();
    // LockPort answers 0 for success. Each success must be matched by one UnlockNetworkPort, on
    // the failing paths too.
    if (t.LockPort && t.LockPort() == 0)
        return true;
    SetTransferJobStatus(kJobNotReady);
    return false;
}

void UnlockNetworkPort()
{
    if (T().UnlockPort)
        T().UnlockPort();
}

bool SendFileLocal(CTq3File& file)
{
    auto& t = T();
    // A file made for another printer model is refused before its body is read, with a message
    // that names the file.
    if (file.PrinterId() != t.printerId) {
        CString text;
        text.Format(u"%s\n%s", CString(file.GetFileName().c_str()).GetString(),
                    vx::LoadStringOrEmpty(kIdsWrongPrinterFile).GetString());
        vx::contents::RtlMessageBox(text, MB_OK);
        SetTransferJobStatus(kJobBadData);
        return false;
    }
    const DWORD length = file.BodyLength();
    // A body the file does not hold, or beyond any printer's memory, is refused unread.
    try {
        // The size limit is tested first, so an oversized length is turned away before the file's
        // length is asked. Both tests come before the allocation, which would otherwise trust a
        // number from the file.
        if (length > kMaxBodyBytes || file.HeaderOffset() + file.HeaderLength() + length > file.GetLength()) {
            SetTransferJobStatus(kJobShortRead);
            return false;
        }
    } catch (const CFileException&) {
        SetTransferJobStatus(kJobShortRead);
        return false;
    }
    // The nothrow form turns a lack of memory into a job status instead of an exception leaving
    // the job.
    std::unique_ptr<BYTE[]> body(new (std::nothrow) BYTE[size_t(length) + 1]);
    if (!body) {
        SetTransferJobStatus(kJobShortRead);
        return false;
    }
    try {
        // The body starts right behind the header, and the header need not be at the start of the
        // file.
        file.Seek(LONGLONG(file.HeaderOffset() + file.HeaderLength()), CFile::begin);
        if (file.Read(body.get(), length) != length) {
            SetTransferJobStatus(kJobShortRead);
            return false;
        }
    } catch (const CFileException&) {
        SetTransferJobStatus(kJobShortRead);
        return false;
    }
    ClearLastTransferStatus();
    uint32_t inOut = length;
    const int rc = t.TRSendFileEx ? t.TRSendFileEx(file.Header(), file.HeaderLength(), body.get(), &inOut,
                                                   g_lastStatus.words, 1200000, &TransferProgressCallback)
                                  : kJobNotReady;
    SetTransferJobStatus(rc);
    return rc == 0;
}

// Fills a file that so far holds just its header: the header tells the driver what to fetch, the
// body is appended, and the sum is checked last. Some failures return false without setting a
// status, which ReceiveFilesJob makes up for.
bool ReceiveFileLocal(CTq3File& file)
{
    auto& t = T();
    const DWORD length = file.BodyLength();
    if (length > kMaxBodyBytes)
        return false;
    std::unique_ptr<BYTE[]> body(new (std::nothrow) BYTE[size_t(length) + 1]);
    if (!body)
        return false;
    ClearLastTransferStatus();
    uint32_t inOut = length;
    const int rc = t.TRReceiveFileEx ? t.TRReceiveFileEx(file.Header(), file.HeaderLength(), body.get(), &inOut,
                                                         g_lastStatus.words, 300000, &TransferProgressCallback)
                                     : kJobNotReady;
    SetTransferJobStatus(rc);
    if (rc != 0)
        return false;
    // Goes in as the room available and must come back as exactly the announced length; a shorter
    // body is not written to the file.
    if (inOut != length) {
        SetTransferJobStatus(kJobShortRead);
        return false;
    }
    try {
        // Appending works only because BackupFromPrinter leaves nothing behind the header. A
        // second receive into the same file would add a second body.
        file.SeekToEnd();
        file.Write(body.get(), length);
        file.Flush();
    } catch (const CFileException&) {
        return false;
    }
    WORD sum = 0;
    // Checked on the finished file, so a body of the right length with wrong contents is still
    // refused.
    if (!file.VerifySum(&sum)) {
        SetTransferJobStatus(kJobBadData);
        return false;
    }
    return true;
}

// The return value is 0 on every path; the outcome is in the job status. The first failure ends
// the job, and files already sent stay sent.
int SendFilesJob(const std::vector<CString>& paths)
{
    auto& t = T();
    TransferProgress& progress = GetTransferProgress();
    SetTransferJobStatus(kJobOk);
    if (t.network) {
        if (!IsPrinterReady() || !LockNetworkPort()) {
            SetTransferJobStatus(kJobNotReady);
            return 0;
        }
        // From here on the port is locked, so each way out has to unlock it. Failures in the loop
        // break and do not return, to reach the unlock at the end.
        if (!SendFileInitCommand()) {
            SetTransferJobStatus(kJobNotReady);
            UnlockNetworkPort();
            return 0;
        }
        for (const CString& path : paths) {
            DWORD length = 0;
            try {
                // Opened only to learn the body length. The file is closed again at the end of the
                // block, before the transport gets the path.
                CTq3File file(path, CFile::modeRead | CFile::typeBinary);
                length = file.BodyLength();
            } catch (const CFileException&) {
                SetTransferJobStatus(kJobShortRead);
                break;
            }
            progress.SetCurrentName(FileTitleOf(path));
            progress.currentLength = length;
            progress.cancelAllowed = true;
            // The transport takes its path as ANSI text; a name the code page cannot hold
            // would name another file or none.
            bool lossy = false;
            const std::string ansi = vx::ToAnsi(path.View(), &lossy);
            if (lossy) {
                SetTransferJobStatus(kJobShortRead);
                break;
            }
            // A missing function counts as 3, which falls through to the communication failure
            // below; 0 is success and 1 is a cancelled transfer.
            const int rc = t.SendFileLk ? t.SendFileLk(ansi.c_str(), &TransferProgressCallback) : 3;
            if (rc == 1) {
                // The rest of the file was not sent: the printer has nothing to store, so there
                // is nothing to wait for.
                SetTransferJobStatus(kJobCancelled);
                break;
            }
            if (rc != 0) {
                SetTransferJobStatus(kJobCommFailure);
                break;
            }
            progress.bytesDone += length;
            int tries = 1;
            bool ready = false;
            for (;; ++tries) {
                // The next file waits until the printer both reports ready and passes the full
                // status check.
                if (IsPrinterReady() && CheckTransferStatus() != 0) {
                    ready = true;
                    break;
                }
                if (tries >= kNetworkWaitTries)
                    break;
                detail::Sleep(1000);
            }
            // Try 199 is the last that can succeed: a printer that becomes ready on try 200 still
            // counts as failed. With no query time counted, that is about 200 seconds for each
            // file.
            if (!ready || tries >= kNetworkWaitTries) {
                SetTransferJobStatus(kJobCommFailure);
                break;
            }
            // Failed checks during the wait leave their own error in the job status, so it is
            // reset once the printer has come back.
            SetTransferJobStatus(kJobOk);
        }
        UnlockNetworkPort();
        return 0;
    }
    if (!SendFileInitCommand())
        return 0;
    for (const CString& path : paths) {
        try {
            CTq3File file(path, CFile::modeRead | CFile::typeBinary);
            const DWORD length = file.BodyLength();
            progress.SetCurrentName(FileTitleOf(path));
            progress.currentLength = length;
            // With a threshold of 100000, a body of 99999 bytes can be cancelled and one of 100000
            // cannot. An unknown threshold, 0, allows no cancelling.
            progress.cancelAllowed = g_cancelThreshold > 0 && length < g_cancelThreshold;
            if (!SendFileLocal(file))
                return 0;
            // Counted only after the whole body has gone, so it moves in steps of one file; the
            // percentage covers the file in progress.
            progress.bytesDone += length;
        } catch (const CFileException&) {
            SetTransferJobStatus(kJobShortRead);
            return 0;
        }
    }
    return 0;
}

int ReceiveFilesJob(const std::vector<CString>& paths)
{
    if (T().network)
        return 0;
    TransferProgress& progress = GetTransferProgress();
    ULONGLONG total = 0;
    // A first pass adds up the total for the progress display. An unreadable file is passed over
    // here, and the second pass meets it again and fails on it.
    for (const CString& path : paths) {
        try {
            CTq3File file(path, CFile::modeRead | CFile::typeBinary);
            total += file.BodyLength();
        } catch (const CFileException&) {
        }
    }
    progress.jobTotal = total;
    SetTransferJobStatus(kJobOk);
    for (const CString& path : paths) {
        bool ok = false;
        DWORD length = 0;
        try {
            CTq3File file(path, CFile::modeReadWrite | CFile::typeBinary);
            length = file.BodyLength();
            progress.SetCurrentName(CString(vx::FromAnsi(file.Title()).c_str()));
            progress.currentLength = length;
            ok = ReceiveFileLocal(file);
            // ReceiveFileLocal can fail on size, memory or writing without setting a status. The
            // job would then look successful, so a reason is stored here.
            if (!ok && TransferJobStatus() == kJobOk)
                SetTransferJobStatus(kJobShortRead);
        } catch (const CFileException&) {
            SetTransferJobStatus(kJobShortRead);
        }
        // The file object is gone with the block above, so the partial file is closed when it is
        // removed. Paths after this one still hold bare headers, which BackupFromPrinter clears
        // away.
        if (!ok) {
            ::unlink(Native(path).c_str());
            return 0;
        }
        // Added only for a file that is complete and checked. BackupFromPrinter relies on this to
        // tell which files to keep.
        progress.bytesDone += length;
    }
    return 0;
}

void SendFilesToPrinter(const std::vector<CString>& paths, bool alternate)
{
    std::lock_guard g(TransferLock());
    if (CheckTransferStatus() == 0) {
        vx::contents::RtlMessageBoxId(kIdsNoAnswer, MB_OK);
        return;
    }
    ULONGLONG total = 0;
    for (const CString& path : paths) {
        try {
            CTq3File file(path, CFile::modeRead | CFile::typeBinary);
            // A file that holds more or less than its header says is refused before anything
            // of the job goes out.
            if (!file.HoldsAnnouncedBody()) {
                // One mismatched file stops the entire job, while a file that cannot be opened is
                // merely left out of the total and fails later, inside the job.
                SetTransferJobStatus(kJobBadData);
                vx::contents::RtlMessageBoxId(kIdsTransferFailed, MB_OK | MB_ICONERROR);
                return;
            }
            total += file.BodyLength();
        } catch (const CFileException&) {
        }
    }
    if (paths.empty() || total == 0) {
        vx::contents::RtlMessageBoxId(kIdsTransferFailed, MB_OK | MB_ICONERROR);
        return;
    }
    TransferProgress& progress = GetTransferProgress();
    // Clear sets the total to 0 as well, so the new total must be stored after it.
    progress.Clear();
    progress.jobTotal = total;
    RunJob([&] { SendFilesJob(paths); }, alternate ? 184 : 183);
    Report(TransferJobStatus());
}

// The local printer's list through the driver's reader of records of `size` bytes (64 or 128),
// each stored in a 128-byte record.
template <typename Reader>
bool ReadLocalFileList(Reader read, size_t size)
{
    uint32_t count = 0;
    // The first call passes no buffer and asks for the count alone, which the driver confirms with
    // TR_COUNT_ONLY. Any other code, even 0, is a failure here.
    int rc = read ? read(nullptr, &count, 1000) : kJobNotReady;
    SetTransferJobStatus(rc);
    if (rc != TR_COUNT_ONLY)
        return false;
    g_fileList.clear();
    if (count == 0)
        return true;
    if (count > kMaxListedFiles) {
        SetTransferJobStatus(kJobShortRead);
        return false;
    }
    // Ten files of 64 bytes need 640 bytes; the count was bounded above, so this product stays
    // small.
    std::vector<BYTE> buffer(size_t(count) * size);
    uint32_t got = count;
    rc = read(buffer.data(), &got, 1000);
    SetTransferJobStatus(rc);
    if (rc != 0)
        return false;
    // The second call may report another number than the first. Taking the smaller one keeps the
    // copy inside the buffer.
    for (uint32_t i = 0; i < std::min(got, count); ++i) {
        // Starts as zeros, so a 64-byte record leaves its upper half blank.
        BYTE record[128] = {};
        std::memcpy(record, buffer.data() + size_t(i) * size, size);
        // The short records' titles are mended.
        if (size < sizeof record)
            RepairTitle(record);
        g_fileList.emplace_back(record);
    }
    return true;
}

bool ReadPrinterFileList()
{
    auto& t = T();
    if (t.network || !SendFileInitCommand())
        return false;
    return ReadLocalFileList(t.TRGetFileList, 64);
}

// Reads the extended list. A local printer goes through the driver's two-step read; a network
// printer is asked for its count and then for the records, up to four times, until as many usable
// records arrive as it announced.
bool ReadPrinterFileListEx()
{
    auto& t = T();
    if (!SendFileInitCommand())
        return false;
    if (!t.network)
        return ReadLocalFileList(t.TRGetFileListEx, 128);
    SetTransferJobStatus(kJobOk);
    std::vector<BYTE> buffer;
    size_t capacity = 0;
    for (int pass = 0; pass < 4; ++pass) {
        g_fileList.clear();
        BYTE answer[128] = {};
        if (!t.GetTransferStatus || !t.GetTransferStatus(t.address, kFileCountOid, 14, answer)) {
            SetTransferJobStatus(kJobShortRead);
            return false;
        }
        // The low byte comes first: answer bytes 5 and 1 give 5 + 256 = 261 files.
        const unsigned count = unsigned(answer[0] | answer[1] << 8);
        if (count > kMaxListedFiles) {
            SetTransferJobStatus(kJobShortRead);
            return false;
        }
        if (pass == 0) {
            if (count == 0)
                return true;
            // The first count fixes the buffer size for all passes. If it was 10 and a later pass
            // says 12, only 10 records are asked for, so the transport cannot write past the end.
            capacity = count;
            buffer.assign(capacity * 128, 0);
        }
        const int asked = int(std::min<size_t>(count, capacity));
        // Records from the pass before would otherwise pass for new ones when the transport fills
        // in fewer.
        std::fill(buffer.begin(), buffer.end(), 0);
        // A long list runs on a thread of its own; the caller's windows stay alive meanwhile.
        const std::string address = t.address;
        const bool listed =
            t.GetFileList && WhilePumping([&] { return t.GetFileList(address.c_str(), buffer.data(), asked); });
        if (!listed) {
            SetTransferJobStatus(kJobShortRead);
            return false;
        }
        for (int i = 0; i < asked; ++i) {
            BYTE* record = buffer.data() + size_t(i) * 128;
            RepairTitle(record);
            // Byte 1 is the header's length, so only 128-byte headers count and a record left
            // blank is dropped.
            if (record[1] == 0x80)
                g_fileList.emplace_back(record);
        }
        if (g_fileList.size() >= count)
            return true;
    }
    SetTransferJobStatus(kJobShortRead);
    return false;
}

int GetPrinterFileList(std::vector<CTrFileHeader>& out)
{
    std::lock_guard g(TransferLock());
    const int kind = CheckTransferStatus();
    bool ok = false;
    // Each reader gets a second chance if its first attempt fails. On a double failure the result
    // is -1 and the caller's list is untouched.
    if (kind == 2)
        ok = ReadPrinterFileListEx() || ReadPrinterFileListEx();
    else if (kind == 1)
        ok = ReadPrinterFileList() || ReadPrinterFileList();
    if (!ok)
        return -1;
    out.clear();
    for (const CTrFileHeader& h : g_fileList) {
        const BYTE k = h.Bytes()[7];
        // Five kinds are kept out of the caller's list but not out of the returned count. With 10
        // files listed and 3 of these kinds, the caller gets 7 entries and the answer 10.
        if (k != 0 && k != 3 && k != 4 && k != 6 && k != 0x0A)
            out.push_back(h);
    }
    return int(g_fileList.size());
}

// Appends to the caller's list without clearing it and returns only the number added. A folder
// that cannot be opened gives 0, and a file that cannot be read is skipped.
int ListTq3Files(const CString& folder, std::vector<tagFILELISTITEM>& out, int onlyCurrent)
{
    int added = 0;
    DIR* dir = ::opendir(Native(folder).c_str());
    if (!dir)
        return 0;
    const WORD current = T().printerId;
    while (dirent* e = ::readdir(dir)) {
        // The match is case-sensitive: "A.TQ3" is not listed.
        if (::fnmatch("*.tq3", e->d_name, 0) != 0)
            continue;
        const CString path = folder + u"/" + CString(vx::WidePath(e->d_name).c_str());
        try {
            CTq3File file(path, CFile::modeRead | CFile::typeBinary);
            if (onlyCurrent == 1 && file.PrinterId() != current)
                continue;
            tagFILELISTITEM item;
            std::strncpy(item.szFileName, e->d_name, sizeof item.szFileName - 1);
            std::memcpy(item.header, file.Header(), 128);
            out.push_back(item);
            ++added;
        } catch (const CFileException&) {
        }
    }
    ::closedir(dir);
    return added;
}

void DeletePrinterFiles(const std::vector<CTrFileHeader>& headers)
{
    auto& t = T();
    std::lock_guard g(TransferLock());
    if (t.network && (!IsPrinterReady() || !LockNetworkPort())) {
        vx::contents::RtlMessageBoxId(kIdsNoAnswer, MB_OK);
        return;
    }
    const auto& hooks = GetTransferHooks();
    // The hook opens a window and hands back the function that closes it, which may be empty.
    const std::function<void()> closeWindow = hooks.deviceWindow ? hooks.deviceWindow() : std::function<void()>();
    bool ok = true;
    for (const CTrFileHeader& h : headers) {
        if (!DeletePrinterFile(h.Bytes())) {
            ok = false;
            break;
        }
    }
    if (t.network) {
        if (ok) {
            // Waits for the printer to work through the deletions before the port is unlocked.
            // Messages are pumped between tries, though not during the four-second sleep.
            for (int i = 0; i < kDeleteWaitTries; ++i) {
                if (IsPrinterReady() && CheckTransferStatus() != 0)
                    break;
                if (hooks.pump)
                    hooks.pump();
                detail::Sleep(4000);
            }
        }
        UnlockNetworkPort();
    }
    if (closeWindow)
        closeWindow();
    // An empty request gets the same message as a failed one.
    if (!ok || headers.empty())
        vx::contents::RtlMessageBoxId(kIdsNoAnswer, MB_OK);
}

// Works in three steps: a file with just the header is made for each item, the job fills them in
// order, and after a failure the files not received whole are removed. What remains becomes the
// last backup list.
void BackupFromPrinter(const CString& folder, const std::vector<tagFILELISTITEM>& items)
{
    std::lock_guard g(TransferLock());
    g_lastBackup.clear();
    if (CheckTransferStatus() == 0) {
        vx::contents::RtlMessageBoxId(kIdsNoAnswer, MB_OK);
        return;
    }
    // The network transports receive no files: a backup there is refused before any file is
    // made, so that no header-only file stands as if received.
    if (T().network) {
        SetTransferJobStatus(kJobCommFailure);
        vx::contents::RtlMessageBoxId(kIdsTransferFailed, MB_OK | MB_ICONERROR);
        return;
    }
    std::vector<CString> paths;
    std::vector<DWORD> lengths;
    ULONGLONG total = 0;
    for (const tagFILELISTITEM& item : items) {
        const CString name = SafeName(item.szFileName);
        CString path = folder + u"/" + name + u".tq3";
        // A taken name first gets the kind and key as a suffix, then a number before it: "Label",
        // "Label(kind)(key)", "Label1(kind)(key)". Files are created at once, so two items of one
        // backup with the same name are kept apart as well.
        if (vx::IsExistingPath(path.View())) {
            CString suffix;
            suffix.Format(u"(%s)(%s)", vx::LoadStringOrEmpty(KindNameId(item.header[7])).GetString(),
                          CnvGetKeyName(HeaderWord(item.header, 12), 0).GetString());
            path = folder + u"/" + name + suffix + u".tq3";
            for (int n = 1; vx::IsExistingPath(path.View()); ++n) {
                CString numbered;
                numbered.Format(u"%s/%s%d%s.tq3", folder.GetString(), name.GetString(), n, suffix.GetString());
                path = numbered;
            }
        }
        try {
            CTq3File file(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
            file.SetHeader(item.header);
            // Any other length in the header is set to 128, so that the header written has one of
            // the two known sizes.
            if (file.HeaderLength() != 64 && file.HeaderLength() != 128)
                file.Header()[1] = 128;
            file.WriteHeader();
            paths.push_back(path);
            // Goes in step with the paths: the clean-up below reads both lists by the same index.
            lengths.push_back(file.BodyLength());
            total += file.BodyLength();
        } catch (const CFileException&) {
        }
    }
    // Nothing to receive means no job, so the header-only files made above are taken away again.
    if (paths.empty() || total < 1) {
        for (const CString& p : paths)
            ::unlink(Native(p).c_str());
        vx::contents::RtlMessageBoxId(kIdsTransferFailed, MB_OK | MB_ICONERROR);
        return;
    }
    TransferProgress& progress = GetTransferProgress();
    progress.Clear();
    progress.jobTotal = total;
    RunJob([&] { ReceiveFilesJob(paths); }, 192);
    size_t whole = paths.size();
    if (TransferJobStatus() != 0) {
        ULONGLONG sum = 0;
        whole = 0;
        bool dropping = false;
        for (size_t i = 0; i < paths.size(); ++i) {
            sum += lengths[i];
            // Files arrive in order, so the running sum shows where the job stopped. For lengths
            // 100, 200 and 300 with the third failed, 300 bytes are done: sums 100 and 300 fit,
            // 600 does not, and two files stay.
            if (!dropping && (!vx::IsExistingPath(paths[i].View()) || sum > progress.bytesDone))
                dropping = true;
            // Once one file is dropped, all later ones go too, because the job never reached them.
            if (dropping)
                ::unlink(Native(paths[i]).c_str());
            else
                whole = i + 1;
        }
    }
    g_lastBackup.assign(paths.begin(), paths.begin() + long(whole));
    Report(TransferJobStatus());
}

} // namespace vx::xfer
