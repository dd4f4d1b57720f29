// The transfer engine: the three transport libraries (libSendcore.so, libvxnetsend.so,
// libvxunitfiles.so), the choice of transport and port for a CUPS queue, the process-wide
// transfer manager under its lock, and the printer operations and jobs (status, file lists,
// send, receive, delete, backup).
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/registry.h"
#include "vx/base/types.h"
#include "vx/libtransfer/trfiles.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vx::xfer {

inline constexpr const char* kSendcoreLibraryFile = "libSendcore.so";
inline constexpr const char* kNetSendLibraryFile = "libvxnetsend.so";
inline constexpr const char* kUnitFilesLibraryFile = "libvxunitfiles.so";
inline constexpr const char16_t* kSendcoreLibraryName = u"Sendcore.dll";

// The re-entrant process-wide lock around the transfer printer and its state.
std::recursive_mutex& TransferLock();

// Job status values the engine sets itself; others come from the local driver unchanged.
enum : int {
    kJobOk = 0,
    kJobNotReady = 1,
    kJobCommFailure = 3,
    kJobShortRead = 4,
    kJobCancelled = 8,
    kJobBadData = 16,
};
int TransferJobStatus();
void SetTransferJobStatus(int status);

// Shared between a job (on the runner's thread) and the one who shows its progress.
struct TransferProgress {
    std::atomic<ULONGLONG> jobTotal{0};
    std::atomic<ULONGLONG> bytesDone{0};
    std::atomic<DWORD> currentLength{0};
    std::atomic<bool> cancelAllowed{false};
    std::atomic<bool> cancelRequested{false};
    std::atomic<int> percent{0};
    void SetCurrentName(const CString& name);
    CString CurrentName() const;
    void Clear();

private:
    mutable std::mutex nameMutex_;
    CString name_;
};
TransferProgress& GetTransferProgress();
// The callback the jobs hand to the transports: records the percentage, answers 0 when a
// cancel was asked while cancelling is allowed.
int TransferProgressCallback(int percent);
// The answer the callback gives instead, while one is set: the progress dialog's, which runs on
// the job's thread and only posts to its windows. Null gives the engine's own answer again.
using ProgressAnswer = int (*)(int percent);
void SetProgressAnswer(ProgressAnswer answer);

// Hooks that production fills at start with the real ones and tests replace.
struct TransferHooks {
    // Waits this many milliseconds (the printer's readiness polls).
    std::function<void(unsigned ms)> sleep;
    // Runs a job modally and returns when it ended (the progress dialog in the program; a
    // worker thread by default). animation: the resource id the dialog shows.
    std::function<void(const std::function<void()>& job, UINT animation)> run;
    // Keeps the windows alive between long waits of the user-interface thread.
    std::function<void()> pump;
    // Shows the device waiting window while files on the printer are deleted; the function
    // it returns closes the window. None: no window.
    std::function<std::function<void()>()> deviceWindow;
};
void SetTransferHooks(TransferHooks hooks);
const TransferHooks& GetTransferHooks();

// One installed printer as the printer list gives it.
struct TransferPrinterEntry {
    CString name;
    CString port;   // the queue's device URI
    CString driver; // the make-and-model
    WORD printerId = 0;
    bool hasMediaRecord = false;
};

// What the transfer manager needs of the library's printer list.
class ITransferPrinterList {
public:
    virtual ~ITransferPrinterList() = default;
    virtual void LoadPrinters() = 0;
    virtual int GetCount() const = 0;
    virtual const TransferPrinterEntry& GetAt(int i) const = 0;
    // Makes the named printer the current one (reloading first when it is missing and asked).
    virtual bool FindPrinter(const CString& name, bool reload) = 0;
    virtual CString CurrentName() const = 0;
    virtual WORD CurrentId() const = 0;
    virtual CString CurrentPort() const = 0;
};

// An installed queue as the port choice sees it.
struct InstalledPrinter {
    CString name;
    CString port;
    bool offline = false;  // stopped or rejecting jobs
};

// Binding of the transports.
bool BindTransportLibraries();
void UnbindTransportLibraries();
bool SelectTransferPort(const CString& printer, const CString& port);
bool IsStandardTcpIpPort(const CString& port);
bool GetTcpIpPortAddress(const CString& port, char* out, size_t size);
bool IsLocalTransferPort(const CString& port);
bool IsSupportedPrinter(const CString& printer);
int IsNetworkSupportedPrinter(const CString& printer);
// The printers of the list that can take transfers, in the list's order.
int ChooseTransferPorts(std::vector<TransferPrinterEntry>& out);
std::vector<InstalledPrinter> InstalledPrinters();
int ChooseTransferPortsFrom(const std::vector<InstalledPrinter>& installed, std::vector<TransferPrinterEntry>& out);
bool HasTransferChangeCmd(const CString& driver);
bool IsNetworkTransport();

class TransferManager {
public:
    TransferManager();
    ~TransferManager();
    TransferManager(const TransferManager&) = delete;
    TransferManager& operator=(const TransferManager&) = delete;

    void SetPrinterList(std::unique_ptr<ITransferPrinterList> list);
    ITransferPrinterList* PrinterList() const { return m_list.get(); }

    bool Initialize(const CString& requested);
    bool SetTransferPrinter(const CString& printer);
    int ListPrinters(bool onePerId, std::vector<TransferPrinterEntry>& out);
    bool RefreshTransferPrinters();
    bool IsInitialized() const { return m_initialized; }
    const CString& EditionWord() const { return m_edition; }
    const std::vector<TransferPrinterEntry>& TransferPrinters() const { return m_transferPrinters; }
    bool HasTransferPrinters() const { return m_hasTransferPrinters; }
    const std::vector<TransferPrinterEntry>& PrintersWithInfo() const { return m_printers; }

private:
    CString m_requested;
    CString m_edition;
    std::unique_ptr<ITransferPrinterList> m_list;
    std::vector<TransferPrinterEntry> m_printers;
    std::vector<TransferPrinterEntry> m_transferPrinters;
    std::vector<TransferPrinterEntry> m_lastChosen;
    std::vector<CString> m_lastInstalled;  // queue names and ports at the last refresh
    bool m_hasTransferPrinters = false;
    bool m_initialized = false;
};
TransferManager& GetTransferManager();

CString GetTransferPrinterName();
CString GetTransferPortName();
WORD GetTransferPrinterId();
int ProbePrinterStatus(const CString& printer, const CString& port);

// Printer operations.
const CTrStatus& LastTransferStatus();
void ClearLastTransferStatus();
void SetLastTransferStatus(const CTrStatus& status);
bool ReadTransferStatus();
int CheckTransferStatus();
bool SendFileInitCommand();
bool SendFileDeleteCommand(const BYTE* header);
bool DeletePrinterFile(const BYTE* header);
bool IsPrinterReady();
bool ChangeTransferMode();
bool LockNetworkPort();
void UnlockNetworkPort();
bool SendFileLocal(CTq3File& file);
bool ReceiveFileLocal(CTq3File& file);
int SendFilesJob(const std::vector<CString>& paths);
int ReceiveFilesJob(const std::vector<CString>& paths);
void SendFilesToPrinter(const std::vector<CString>& paths, bool alternate);
bool ReadPrinterFileList();
bool ReadPrinterFileListEx();
int GetPrinterFileList(std::vector<CTrFileHeader>& out);
const std::vector<CTrFileHeader>& PrinterFileList();
int ListTq3Files(const CString& folder, std::vector<tagFILELISTITEM>& out, int onlyCurrent);
void DeletePrinterFiles(const std::vector<CTrFileHeader>& headers);
void BackupFromPrinter(const CString& folder, const std::vector<tagFILELISTITEM>& items);
// The files that the last backup received whole, in order.
const std::vector<CString>& LastBackupFiles();
CString GetTransferWorkFolder(const TransferManager& manager);
bool IsKindSupportedForPrinter(WORD printerId, const CString& extension);
bool IsMultiFilePackageSupported(WORD printerId);
// Settings read at binding ("Settings" "NoChkPid").
int NoCheckPrinterId();
void SetNoCheckPrinterId(int value);

} // namespace vx::xfer
