// Binding of the transports, the port choice on CUPS queues and the transfer manager.
#include "internal.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/base/regvalue.h"
#include "vx/base/userdirs.h"
#include "vx/contents/helpers.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/links.h"
#include "vx/print/models.h"
#include "vx/print/printers.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <dlfcn.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <set>
#include <thread>

namespace vx::xfer {

namespace detail {

// One object holds the library handles, the bound entry points, the caches and the current
// selection for the whole process. It is built at the first call, and UnbindTransportLibraries
// resets it in place, so references to it stay valid.
Transport& T()
{
    static Transport t;
    return t;
}

std::string Ansi(const CString& s) { return vx::ToAnsi(s.View()); }

// Cuts the key at whichever of the three separators comes first. For "AB,C.D" the comma at 2
// lowers the end from 6 to 2, the dot at 4 is no nearer, and the result is "AB". A key without
// separators comes back whole, and one that starts with a separator gives an empty string.
CString EditionOf(const CString& key)
{
    int end = key.GetLength();
    for (const WCHAR c : {u' ', u',', u'.'}) {
        const int at = key.Find(c);
        if (at >= 0 && at < end)
            end = at;
    }
    return key.Left(end);
}

void Sleep(unsigned ms)
{
    const auto& hooks = GetTransferHooks();
    if (hooks.sleep)
        hooks.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace detail

using detail::T;

namespace {

// A failed lookup leaves the entry null instead of stale, which is what the null tests before
// later calls rely on. The cast takes the function type from the variable, so a wrong declaration
// there goes unnoticed until the call.
template <class F>
bool Bind(void* module, const char* name, F& entry)
{
    entry = module ? reinterpret_cast<F>(dlsym(module, name)) : nullptr;
    return entry != nullptr;
}

void* LoadLibrary(const char* file)
{
    // The slash in the full path keeps dlopen from searching the system's library folders.
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a transfer.
    const std::string path = vx::ProgramFolder() + "/" + file;
    // Kept mapped after unbinding: the drivers keep runtimes of their own whose exit handlers
    // run when the process ends.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

bool StartsWithNoCase(const CString& s, const char16_t* prefix)
{
    const CString p(prefix);
    return s.GetLength() >= p.GetLength() && s.Left(p.GetLength()).CompareNoCase(p.GetString()) == 0;
}

// The host of "socket://host[:port][/...]".
std::string SocketHost(const CString& uri)
{
    // An empty result means that the text is no socket URI; IsStandardTcpIpPort and
    // GetTcpIpPortAddress both use it as their test.
    const auto socket = vx::print::ParseSocketUri(uri.View());
    return socket ? socket->host : std::string();
}

// What the network library connects to: the address, and the queue's port when not the usual.
std::string NetworkTarget(const char* address, const CString& uri)
{
    const auto socket = vx::print::ParseSocketUri(uri.View());
    std::string target = address;
    // The port comes from the queue's URI even when the address was resolved by the network
    // library, because that lookup yields an address alone.
    if (socket && socket->port != vx::print::kDefaultRawPort)
        target += ":" + std::to_string(socket->port);
    return target;
}

// Recursive because locked functions call each other: Initialize holds it while
// RefreshTransferPrinters takes it again, and that one calls ChooseTransferPortsFrom, which takes
// it once more.
std::recursive_mutex g_lock;

TransferHooks DefaultHooks()
{
    TransferHooks h;
    h.sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // The default runs the job on a thread of its own but waits for it at once, so the caller
    // continues after the job is done. A job that needs the transfer lock would wait forever if
    // the caller held it, since the lock is recursive for the owning thread alone.
    h.run = [](const std::function<void()>& job, UINT) {
        std::thread worker(job);
        worker.join();
    };
    h.pump = [] {};
    return h;
}

TransferHooks& Hooks()
{
    static TransferHooks h = DefaultHooks();
    return h;
}

} // namespace

std::recursive_mutex& TransferLock() { return g_lock; }

// Replaces the whole set, not single hooks: a member left empty goes back to its default, even if
// an earlier call had set it. Filling the gaps here lets users of the hooks call them without
// testing for empty functions.
void SetTransferHooks(TransferHooks hooks)
{
    const TransferHooks d = DefaultHooks();
    if (!hooks.sleep) hooks.sleep = d.sleep;
    if (!hooks.run) hooks.run = d.run;
    if (!hooks.pump) hooks.pump = d.pump;
    Hooks() = std::move(hooks);
}

const TransferHooks& GetTransferHooks() { return Hooks(); }

int NoCheckPrinterId() { return T().noChkPid; }
void SetNoCheckPrinterId(int value) { T().noChkPid = value; }
bool IsNetworkTransport() { return T().network; }

// Loads three libraries in turn and stops at the first that is missing or lacks an entry point.
// Handles already held are reused, so a repeated call binds again without loading again. After a
// failure the parts bound so far stay in place until UnbindTransportLibraries.
bool BindTransportLibraries()
{
    auto& t = T();
    // The old selection is dropped first, so no printer counts as selected until
    // SelectTransferPort has succeeded with the newly bound entry points.
    t.network = false;
    t.printer.Empty();
    t.port.Empty();
    if (!t.sendcore)
        t.sendcore = LoadLibrary(kSendcoreLibraryFile);
    if (!t.sendcore)
        return false;
    void* m = t.sendcore;
    // The chain ends at the first missing name, and the entries behind it are not looked up in
    // this call.
    if (!Bind(m, "TRInitPrinter", t.TRInitPrinter) || !Bind(m, "TRCheckSupportPrinter", t.TRCheckSupportPrinter) ||
        !Bind(m, "TRCheckSupportPrinter2", t.TRCheckSupportPrinter2) ||
        !Bind(m, "TRCheckSupportNetwork", t.TRCheckSupportNetwork) || !Bind(m, "TRCmdInit", t.TRCmdInit) ||
        !Bind(m, "TRGetStatus", t.TRGetStatus) || !Bind(m, "TRGetFileList", t.TRGetFileList) ||
        !Bind(m, "TRGetFileListEx", t.TRGetFileListEx) || !Bind(m, "TRSendFile", t.TRSendFile) ||
        !Bind(m, "TRReceiveFile", t.TRReceiveFile) || !Bind(m, "TRSendFileEx", t.TRSendFileEx) ||
        !Bind(m, "TRReceiveFileEx", t.TRReceiveFileEx) || !Bind(m, "TRDeleteFile", t.TRDeleteFile) ||
        !Bind(m, "TRCmdModeChange", t.TRCmdModeChange))
        return false;
    if (!t.netsend)
        t.netsend = LoadLibrary(kNetSendLibraryFile);
    m = t.netsend;
    if (!m || !Bind(m, "LockPort", t.LockPort) || !Bind(m, "UnlockPort", t.UnlockPort) ||
        !Bind(m, "SendFileLk", t.SendFileLk) || !Bind(m, "VXFileInitNet", t.VXFileInitNet) ||
        !Bind(m, "VXWriteFileNet", t.VXWriteFileNet) || !Bind(m, "GetIPByNodeName", t.GetIPByNodeName))
        return false;
    if (!t.unitfiles)
        t.unitfiles = LoadLibrary(kUnitFilesLibraryFile);
    m = t.unitfiles;
    if (!m || !Bind(m, "GetTransferStatus", t.GetTransferStatus) || !Bind(m, "GetFileList", t.GetFileList) ||
        !Bind(m, "IsReady", t.IsReady) || !Bind(m, "Open", t.Open) || !Bind(m, "Close", t.Close))
        return false;
    // The unit files library has to be opened before use; zero means that it refused.
    // UnbindTransportLibraries makes the matching Close call.
    if (t.Open() == 0)
        return false;
    // The profile is asked only while the value is zero, so a nonzero value given earlier through
    // SetNoCheckPrinterId wins over the stored setting.
    if (t.noChkPid == 0)
        t.noChkPid = int(vx::CurrentProfile().GetProfileIntW(u"Settings", u"NoChkPid", 0));
    return true;
}

void UnbindTransportLibraries()
{
    auto& t = T();
    if (t.sendcore)
        dlclose(t.sendcore);
    if (t.netsend)
        dlclose(t.netsend);
    if (t.unitfiles) {
        // Close must run while the library is still held, hence before dlclose. The pointer can be
        // null when binding ended before it reached this entry.
        if (t.Close)
            t.Close();
        dlclose(t.unitfiles);
    }
    // The assignment below resets pointers, handles, caches and selection together. This one
    // setting is carried across, so it survives unbinding and a later bind.
    const int noChk = t.noChkPid;
    t = detail::Transport{};
    t.noChkPid = noChk;
}

bool IsStandardTcpIpPort(const CString& port)
{
    auto& t = T();
    // Ports that passed once are remembered by their full text. A port that fails is not stored
    // and is parsed again at the next call.
    if (t.tcpPorts.count(port))
        return true;
    if (SocketHost(port).empty())
        return false;
    t.tcpPorts.insert(port);
    return true;
}

bool GetTcpIpPortAddress(const CString& port, char* out, size_t size)
{
    const std::string host = SocketHost(port);
    if (host.empty() || !out || size == 0)
        return false;
    // One byte is kept for the terminator, and a longer host is cut: with a size of 4, "print"
    // becomes "pri" and the answer is still true.
    const size_t n = std::min(host.size(), size - 1);
    std::memcpy(out, host.data(), n);
    out[n] = 0;
    return true;
}

bool IsLocalTransferPort(const CString& port)
{
    return StartsWithNoCase(port, u"usb://") || StartsWithNoCase(port, u"serial:");
}

// Makes the printer and port current and records the outcome as the job status on each path. The
// buffers are cleared before anything can fail, whereas the stored names change only at the end,
// after success. The id and the support flag are left to the caller.
bool SelectTransferPort(const CString& printer, const CString& port)
{
    auto& t = T();
    std::memset(t.portBuffer, 0, sizeof t.portBuffer);
    std::memset(t.address, 0, sizeof t.address);
    if (IsStandardTcpIpPort(port)) {
        const std::string p = detail::Ansi(port);
        // Copying one byte less than the buffer holds keeps the last zero from the memset above as
        // the terminator.
        std::strncpy(t.portBuffer, p.c_str(), sizeof t.portBuffer - 1);
        const std::string host = SocketHost(port);
        char address[260] = {};
        // The lookup counts as failed when it returns -1 or leaves the address empty. The host
        // text from the URI is then used as it stands.
        bool found = t.GetIPByNodeName && t.GetIPByNodeName(host.c_str(), address) != -1 && address[0];
        if (!found)
            found = GetTcpIpPortAddress(port, address, sizeof address);
        if (!found || !t.VXFileInitNet || t.VXFileInitNet(NetworkTarget(address, port).c_str()) == 0) {
            SetTransferJobStatus(kJobNotReady);
            return false;
        }
        // This reads as many bytes as the destination field holds from a local array of 260, so
        // the field must not be made larger than that.
        std::memcpy(t.address, address, sizeof t.address);
        SetTransferJobStatus(kJobOk);
        t.network = true;
    } else {
        if (!t.TRInitPrinter) {
            SetTransferJobStatus(kJobNotReady);
            return false;
        }
        const int rc = t.TRInitPrinter(detail::Ansi(printer).c_str(), t.portBuffer);
        // The library's return code becomes the job status unchanged, and any value but 0 ends the
        // selection.
        SetTransferJobStatus(rc);
        t.network = false;
        if (rc != 0)
            return false;
    }
    t.printer = printer;
    t.port = port;
    return true;
}

// A printer whose name starts with TORV, in any case, is refused under any other profile key
// before the library is asked. The library decides the rest, and while it is unbound the answer is
// no.
bool IsSupportedPrinter(const CString& printer)
{
    const CString key(vx::CurrentProfile().RegistryKey().c_str());
    if (key != u"TORV" && StartsWithNoCase(printer, u"TORV"))
        return false;
    auto& t = T();
    return t.TRCheckSupportPrinter2 &&
           t.TRCheckSupportPrinter2(detail::Ansi(printer).c_str(), detail::Ansi(key).c_str()) != 0;
}

int IsNetworkSupportedPrinter(const CString& printer)
{
    auto& t = T();
    if (auto it = t.networkSupport.find(printer); it != t.networkSupport.end())
        return it->second;
    const CString key(vx::CurrentProfile().RegistryKey().c_str());
    if (key != u"TORV" && StartsWithNoCase(printer, u"TORV"))
        return 0;
    if (!t.TRCheckSupportNetwork)
        return 0;
    const int answer = t.TRCheckSupportNetwork(detail::Ansi(printer).c_str(), detail::Ansi(key).c_str());
    // Answers are kept by printer name, zero included, until the transport is unbound. The two
    // early refusals above are not stored, so a printer asked about before binding gets a real
    // answer afterwards.
    t.networkSupport[printer] = answer;
    return answer;
}

// Works in two passes: the spooler's queues are filtered into a set of names, then the manager's
// printer list is walked against it. The result therefore follows the list's order and holds
// printers known to both sides. Without a list the output is emptied and 0 returned.
int ChooseTransferPortsFrom(const std::vector<InstalledPrinter>& installed, std::vector<TransferPrinterEntry>& out)
{
    std::lock_guard g(TransferLock());
    std::set<CString> kept;
    for (const InstalledPrinter& p : installed) {
        // CUPS hides no queue and every queue of the family answers: only the offline test
        // remains of the spooler's attributes.
        if (p.offline)
            continue;
        // The port test comes first, so the library is asked about network support for socket
        // queues alone; USB and serial queues pass without it.
        if (IsLocalTransferPort(p.port) || (IsStandardTcpIpPort(p.port) && IsNetworkSupportedPrinter(p.name) > 0))
            kept.insert(p.name);
    }
    out.clear();
    ITransferPrinterList* list = GetTransferManager().PrinterList();
    if (!list)
        return 0;
    for (int i = 0; i < list->GetCount(); ++i)
        if (kept.count(list->GetAt(i).name))
            out.push_back(list->GetAt(i));
    return int(out.size());
}

std::vector<InstalledPrinter> InstalledPrinters()
{
    std::vector<InstalledPrinter> installed;
    for (const auto& p : vx::print::ListPrinters())
        installed.push_back({CString(p.name.c_str()), CString(p.port.c_str()), p.state == 5 || !p.accepting});
    return installed;
}

int ChooseTransferPorts(std::vector<TransferPrinterEntry>& out) { return ChooseTransferPortsFrom(InstalledPrinters(), out); }

bool HasTransferChangeCmd(const CString& driver)
{
    DWORD value = 0;
    return ReadRegDword(HKEY_LOCAL_MACHINE, vx::print::DriverKeyPath(driver.View()), u"TransferChangeCmd", value) &&
           value != 0;
}

// ---- the manager

TransferManager::TransferManager() = default;

TransferManager::~TransferManager() { UnbindConverterLibrary(); }

TransferManager& GetTransferManager()
{
    static TransferManager manager;
    return manager;
}

void TransferManager::SetPrinterList(std::unique_ptr<ITransferPrinterList> list)
{
    std::lock_guard g(TransferLock());
    // The previous list is destroyed here, so a pointer obtained from PrinterList before this call
    // must not be used afterwards.
    m_list = std::move(list);
}

// Reloads the list and copies out the printers with a media record. With onePerId the first
// printer of an id stands for the rest: ids 10, 11, 10 give two entries and the answer 2,
// otherwise three and 3. It takes no lock itself; Initialize and RefreshTransferPrinters call it
// with the lock held.
int TransferManager::ListPrinters(bool onePerId, std::vector<TransferPrinterEntry>& out)
{
    out.clear();
    if (!m_list)
        return 0;
    m_list->LoadPrinters();
    std::set<WORD> seen;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        const TransferPrinterEntry& e = m_list->GetAt(i);
        if (!e.hasMediaRecord)
            continue;
        if (onePerId) {
            // The set of ids seen holds 256; printers of further ids are left out.
            if (seen.count(e.printerId) || seen.size() >= 256)
                continue;
            seen.insert(e.printerId);
        }
        out.push_back(e);
    }
    return onePerId ? int(seen.size()) : int(out.size());
}

bool TransferManager::Initialize(const CString& requested)
{
    std::lock_guard g(TransferLock());
    // A list installed through SetPrinterList beforehand is kept; the library's own is made only
    // when there is none.
    if (!m_list)
        m_list = MakeLibraryPrinterList();
    m_requested = requested;
    m_edition = detail::EditionOf(CString(vx::CurrentProfile().RegistryKey().c_str()));
    auto notFound = [](const char16_t* name) {
        CString text;
        text.Format(u"Error: Not Found %s.", name);
        vx::contents::RtlMessageBox(text, MB_OK | MB_ICONERROR);
    };
    if (!BindConverterLibrary()) {
        notFound(kConverterLibraryName);
        return false;
    }
    if (!BindTransportLibraries()) {
        notFound(kSendcoreLibraryName);
        return false;
    }
    CString name(vx::CurrentProfile().GetProfileStringW(u"Settings", u"DefVxPrn", u"").c_str());
    ListPrinters(true, m_printers);
    // The stored default printer has priority. The first listed printer steps in when the profile
    // names none, not when the named one cannot be selected.
    if (name.IsEmpty() && !m_printers.empty())
        name = m_printers.front().name;
    if (name.IsEmpty()) {
        vx::contents::RtlMessageBoxId(kIdsNoPrinterInfo, MB_OK | MB_ICONERROR);
        return false;
    }
    SetTransferPrinter(name);
    m_initialized = true;
    // The usable printers are known before anything builds on them (the library's printer
    // folders at its opening), not only after the first poll.
    RefreshTransferPrinters();
    return true;
}

// An empty name changes nothing, but any later failure leaves no printer selected, with id 0. An
// unsupported printer is still selected; that answer is merely recorded beside it.
bool TransferManager::SetTransferPrinter(const CString& printer)
{
    if (printer.IsEmpty())
        return false;
    std::lock_guard g(TransferLock());
    auto& t = T();
    t.printer.Empty();
    t.port.Empty();
    t.printerId = 0;
    t.supported = false;
    if (!m_list || !m_list->FindPrinter(printer, true) || m_list->CurrentName().IsEmpty())
        return false;
    const bool supported = IsSupportedPrinter(printer);
    const WORD id = m_list->CurrentId();
    CnvInitializeForPrinter(id);
    const CString port = m_list->CurrentPort();
    if (!SelectTransferPort(printer, port))
        return false;
    t.printer = printer;
    t.port = port;
    t.printerId = id;
    t.supported = supported;
    CVXPrinterEx access;
    access.Reset();
    access.OpenByName(printer.GetString(), 0);
    WCHAR driver[256] = {};
    access.GetDriverName(driver, 256);
    access.Reset();
    CString driverName(driver);
    // The spooler's driver name is preferred, and the one from the printer list serves when the
    // spooler gives none.
    if (driverName.IsEmpty()) {
        for (int i = 0; i < m_list->GetCount(); ++i)
            if (m_list->GetAt(i).name == printer)
                driverName = m_list->GetAt(i).driver;
    }
    // Comes last, when the shared state already describes the new printer and port.
    if (HasTransferChangeCmd(driverName))
        ChangeTransferMode();
    return true;
}

bool TransferManager::RefreshTransferPrinters()
{
    // The spooler is queried before the lock is taken, so a slow listing does not hold up other
    // threads.
    const std::vector<InstalledPrinter> installed = InstalledPrinters();
    std::lock_guard g(TransferLock());
    // A queue added or removed since the last look: the printer list opens the new ones (and
    // the printers with information follow), so that a queue added while the program runs
    // can take transfers. An unchanged spooler costs the one listing.
    std::vector<CString> names;
    // Name and port are joined so that a queue moved to another port counts as a change too. The
    // newline keeps "ab" with "c" distinct from "a" with "bc".
    for (const InstalledPrinter& p : installed)
        names.push_back(p.name + u"\n" + p.port);
    if (m_initialized && m_list && names != m_lastInstalled)
        ListPrinters(true, m_printers);
    m_lastInstalled = std::move(names);
    std::vector<TransferPrinterEntry> chosen;
    ChooseTransferPortsFrom(installed, chosen);
    bool changed = chosen.size() != m_lastChosen.size();
    // Compares the names in order, up to 256 characters each, so the same printers in another
    // order also count as changed.
    for (size_t i = 0; !changed && i < chosen.size(); ++i)
        changed = chosen[i].name.Left(256) != m_lastChosen[i].name.Left(256);
    m_hasTransferPrinters = !chosen.empty();
    m_lastChosen = chosen;
    if (changed)
        m_transferPrinters = chosen;
    return changed;
}

CString GetTransferPrinterName()
{
    std::lock_guard g(TransferLock());
    return T().printer;
}

CString GetTransferPortName()
{
    std::lock_guard g(TransferLock());
    return T().port;
}

WORD GetTransferPrinterId()
{
    std::lock_guard g(TransferLock());
    return T().printerId;
}

// Borrows the shared selection for one status query and then restores it, all under the lock, so
// that other threads using the lock do not see the probed printer as the current one.
int ProbePrinterStatus(const CString& printer, const CString& port)
{
    std::lock_guard g(TransferLock());
    auto& t = T();
    const CString keptName = t.printer, keptPort = t.port;
    const WORD keptId = t.printerId;
    const bool keptSupported = t.supported;
    ITransferPrinterList* list = GetTransferManager().PrinterList();
    int answer = 0;
    if (SelectTransferPort(printer, port) && list && list->FindPrinter(printer, true)) {
        t.printerId = list->CurrentId();
        t.supported = IsSupportedPrinter(printer);
        answer = CheckTransferStatus();
    }
    // Both the port selection and the list's current printer were moved by the probe, so both are
    // set back. If either fails, the answer is 0 even though a status was read.
    const bool back = SelectTransferPort(keptName, keptPort) && list && list->FindPrinter(keptName, true);
    // SelectTransferPort does not restore these two, so they are put back by hand, whether or not
    // the selection succeeded.
    t.printerId = keptId;
    t.supported = keptSupported;
    if (!back)
        answer = 0;
    return answer;
}

CString GetTransferWorkFolder(const TransferManager& manager)
{
    const CString base(vx::UserDataFolder().c_str());
    // Never the current directory: without an absolute data folder there is no work folder.
    if (base.IsEmpty() || base[0] != u'/')
        return CString();
    // The text is a format that takes the edition word, which gives each edition a folder name of
    // its own if the format uses it. An empty result tells the caller that there is no work
    // folder.
    CString format = vx::LoadStringOrEmpty(kIdsWorkFolder);
    if (format.IsEmpty())
        return CString();
    CString name;
    name.Format(format.GetString(), manager.EditionWord().GetString());
    const CString path = base + u"/" + name;
    vx::CreateFolderTree(std::u16string_view(path));
    return path;
}

bool IsKindSupportedForPrinter(WORD printerId, const CString& extension)
{
    // The lock spans both calls because the converter answers for the printer set last; another
    // thread could otherwise switch it between the two.
    std::lock_guard g(TransferLock());
    CnvInitializeForPrinter(printerId);
    return CnvIsKindSupported(KindFromExtension(extension));
}

bool IsMultiFilePackageSupported(WORD printerId)
{
    std::lock_guard g(TransferLock());
    CnvInitializeForPrinter(printerId);
    return CnvAllowsMultiFilePackage();
}

} // namespace vx::xfer
