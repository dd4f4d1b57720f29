/*
 * Asks a media watch library, loaded at run time, which tape is in a printer and hands the
 * matching tape id to the UI. CMediaMon holds the library handle and the one printer it watches;
 * CMediaMonitor puts a recursive lock around it, creates it on first use and keeps the last
 * answer. A printer has to be bound first, because StartMediaQuery and QueryMediaNow give up
 * unless the monitor is loaded and bound. StartMediaQuery asks on a detached thread and posts the
 * tape id back, while QueryMediaNow blocks its caller.
 */
#include "vx/view/mediamonitor.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/print/printers.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/wnd.h"

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace {

// A symbol the library lacks leaves out null, so callers test each pointer before they use it.
template <typename F>
void Lookup(void* module, const char* name, F& out)
{
    out = reinterpret_cast<F>(dlsym(module, name));
}

// One flag for the whole process, whichever monitor is asked.
std::atomic<bool> g_busy{false};

} // namespace

// ---- the binding ------------------------------------------------------------------------

CMediaMon::CMediaMon()
{
    const std::string path = vx::ProgramFolder() + "/libVxMediaWatch.so";
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module)
        return;
    Lookup(m_module, "GetVXTapeCode", m_api.GetVXTapeCode);
    Lookup(m_module, "ReadStart", m_api.ReadStart);
    Lookup(m_module, "ReadStop", m_api.ReadStop);
    Lookup(m_module, "Initialize", m_api.Initialize);
    Lookup(m_module, "InitializeEx", m_api.InitializeEx);
    Lookup(m_module, "ExitVXInfo", m_api.ExitVXInfo);
    Lookup(m_module, "GetVXInfoOnTime", m_api.GetVXInfoOnTime);
    // Loaded means only that the library opened; single functions may still be null.
    m_loaded = TRUE;
}

CMediaMon::CMediaMon(const VxMediaWatchApi& api) : m_api(api), m_loaded(TRUE) {}

CMediaMon::~CMediaMon()
{
    // ExitVXInfo is code inside the library, so it has to run before dlclose unmaps it.
    if (m_loaded && m_api.ExitVXInfo)
        m_api.ExitVXInfo();
    if (m_module)
        dlclose(m_module);
    m_module = nullptr;
    m_loaded = FALSE;
    m_bound = FALSE;
}

BOOL CMediaMon::BindPrinter(LPCTSTR name, BOOL checkPort)
{
    if (!m_loaded)
        return FALSE;
    // A null name counts as an empty one: it ends the current watch and then fails.
    const CString wanted = name ? name : u"";
    if (m_bound && wanted == m_boundName)
        return TRUE;
    if (m_api.ExitVXInfo)
        m_api.ExitVXInfo();
    m_bound = FALSE;
    // The name is kept only once the library watches the printer, so that a refused printer
    // is asked again next time.
    m_boundName.Empty();
    if (!m_api.InitializeEx || wanted.IsEmpty())
        return FALSE;
    if (checkPort && !MediaQueryPortAnswers(wanted))
        return FALSE;
    const std::string ansi = vx::ToAnsi(std::u16string_view(wanted.GetString(), size_t(wanted.GetLength())));
    if (!m_api.InitializeEx(ansi.c_str()))
        return FALSE;
    m_boundName = wanted;
    m_bound = TRUE;
    return TRUE;
}

// Judges a known printer by the start of its port name: "serial:x" gives FALSE, a port without one
// of the three prefixes gives TRUE. The comparison is case sensitive.
BOOL MediaQueryPortAnswers(LPCTSTR printerName)
{
    if (!printerName)
        return FALSE;
    const auto info = vx::print::FindPrinter(printerName);
    if (!info)
        return FALSE;
    const std::u16string& port = info->port;
    for (const char16_t* oneWay : {u"file:", u"parallel:", u"serial:"})
        if (port.rfind(oneWay, 0) == 0)
            return FALSE;
    return TRUE;
}

// ---- the guard --------------------------------------------------------------------------

CMediaMonitor::~CMediaMonitor()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_mon.reset();
}

CMediaMon* CMediaMonitor::Mon()
{
    // The caller holds m_lock. An object whose library failed to open is kept as well, so loading
    // is not tried again until UseLibrary drops it.
    if (!m_mon)
        m_mon = m_api ? std::make_unique<CMediaMon>(*m_api) : std::make_unique<CMediaMon>();
    return m_mon.get();
}

void CMediaMonitor::UseLibrary(const VxMediaWatchApi* api)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The old binding goes first, so that its ExitVXInfo runs before the new functions come into
    // use. A null api means the library on disk is loaded at the next use.
    m_mon.reset();
    m_api = api ? std::make_unique<VxMediaWatchApi>(*api) : nullptr;
    m_material = 0;
    m_lastCode = 0;
}

BOOL CMediaMonitor::BindPrinter(LPCTSTR name, BOOL checkPort)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CMediaMon* mon = Mon();
    if (!mon)
        return FALSE;
    mon->BindPrinter(name, checkPort);
    return mon->IsLoaded() && mon->IsBound();
}

DWORD CMediaMonitor::QueryTape(LPCTSTR name, BOOL checkPort)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // BindPrinter takes m_lock a second time on this thread, which is why the mutex is recursive.
    if (BindPrinter(name, checkPort)) {
        CMediaMon* mon = Mon();
        int first = 0, second = 0;
        unsigned char material = 0, length = 0, width = 0;
        if (mon->m_api.GetVXInfoOnTime && mon->m_api.GetVXInfoOnTime(&first, &second, &material, &length, &width)) {
            mon->m_material = material;
            m_material = material;
            // Width goes into the high word and length into the low one: width 12 and length 40
            // give 12 * 65536 + 40 = 786472. Callers split it again with >> 16 and & 0xFFFF, and
            // read 0 as no answer.
            m_lastCode = DWORD(width) * 65536 + length;
            return m_lastCode;
        }
    }
    // Cleared on failure, so that GetMaterial does not report the tape of an earlier query.
    m_lastCode = 0;
    m_material = 0;
    return 0;
}

BYTE CMediaMonitor::GetMaterial()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_material;
}

BOOL CMediaMonitor::IsMediaQueryReady()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_mon && m_mon->IsLoaded() && m_mon->IsBound();
}

CMediaMonitor& GetMediaMonitor()
{
    static CMediaMonitor monitor;
    return monitor;
}

// ---- the worker -------------------------------------------------------------------------

namespace vx {

BOOL IsMediaQueryBusy()
{
    return g_busy.load() ? TRUE : FALSE;
}

// The flag drops after the worker's last attempt to post, so on return the result message is
// queued or given up.
void WaitForMediaQuery()
{
    while (g_busy.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

BOOL StartMediaQuery(CVxDoc* doc, UINT command, DWORD uiThread, CMediaMonitor& monitor)
{
    bool expected = false;
    // Taken here, before the worker exists: a second start while one runs finds it set.
    if (!g_busy.compare_exchange_strong(expected, true))
        return FALSE;
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    CVXPrinter* printer = page ? page->m_sheet.GetPrinter() : nullptr;
    if (!printer || !monitor.IsMediaQueryReady()) {
        g_busy = false;
        return FALSE;
    }
    // The worker sees only its own copy of the printer, never the document.
    std::shared_ptr<CVXPrinter> copy(CVXPrinter::Clone(*printer).release());
    const CString name = page->m_sheet.GetPrinterName();
    // A mini driver is asked whatever its port; a full driver only when its port can answer.
    const BOOL checkPort = printer->GetDriverKind() != 0 ? FALSE : TRUE;
    try {
        // Nobody joins this thread. It holds monitor by reference, so the monitor has to outlive
        // it.
        std::thread([copy, name, checkPort, command, uiThread, &monitor] {
            const DWORD code = monitor.QueryTape(name, checkPort);
            WORD tape = 0;
            if (code)
                tape = copy->MatchTapeCode(int(code >> 16), int(code & 0xFFFF), monitor.GetMaterial()).wId;
            // The answer, or the lack of one, goes to the UI thread, which alone speaks to the user.
            for (int attempt = 0; attempt < 100; ++attempt) {
                // Posting can fail, so it is tried up to 100 times, 10 ms apart; after about a
                // second the answer is dropped.
                if (PostThreadMessageW(uiThread, VX_WM_MEDIA_RESULT, WPARAM(tape), LPARAM(command)))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            g_busy = false;
        }).detach();
    } catch (...) {
        // No worker exists to clear the flag, and left set it would block each later query.
        g_busy = false;
        return FALSE;
    }
    return TRUE;
}

BOOL ApplyMediaQueryTape(CVxDoc* doc, WPARAM tapeId)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    // Tape 0 means no answer, and a format already in use needs no change; neither marks the
    // document as modified.
    if (!page || tapeId == 0 || DWORD(tapeId) == page->m_sheet.m_format)
        return FALSE;
    const UINT parts = page->m_sheet.ApplySetting(VX_SHEET_TAPE_FORMAT, INT_PTR(tapeId), TRUE);
    if (parts && page->m_sheet.GetPrinter())
        doc->ApplySheetChange(parts);
    doc->SetModifiedFlag(TRUE);
    return TRUE;
}

// Makes two attempts with a second between them. A tape that was read but matches no format counts
// as a failed attempt too.
WORD QueryMediaNow(CVxDoc* doc, CMediaMonitor& monitor)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    CVXPrinter* printer = page ? page->m_sheet.GetPrinter() : nullptr;
    if (!printer || !monitor.IsMediaQueryReady())
        return 0;
    const CString name = page->m_sheet.GetPrinterName();
    const BOOL checkPort = printer->GetDriverKind() != 0 ? FALSE : TRUE;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const DWORD code = monitor.QueryTape(name, checkPort);
        if (!code)
            continue;
        const WORD tape = printer->MatchTapeCode(int(code >> 16), int(code & 0xFFFF), monitor.GetMaterial()).wId;
        if (tape)
            return tape;
    }
    return 0;
}

// TRUE tells the caller that there is a tape to go on with. Without one, only
// VX_ID_MEDIA_QUERY_MESSAGE brings up a message; other commands end silently.
BOOL OnMediaQueryAnswer(WPARAM tapeId, LPARAM command)
{
    if (tapeId != 0)
        return TRUE;
    if (UINT(command) == VX_ID_MEDIA_QUERY_MESSAGE)
        RtlAwareMessageBoxId(VX_IDS_NO_MEDIA, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

} // namespace vx
