// The media query: which tape the watched printer has loaded, asked of the outside library
// VxMediaWatch (libVxMediaWatch.so in the program folder) for one printer at a time, behind
// one lock, and the worker that asks it for the active sheet's printer.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <memory>
#include <mutex>

class CVxDoc;

// The library's entry points (any may be missing; a missing one is not called).
struct VxMediaWatchApi {
    int (*GetVXTapeCode)() = nullptr;
    int (*ReadStart)() = nullptr;
    int (*ReadStop)() = nullptr;
    int (*Initialize)() = nullptr;
    int (*InitializeEx)(const char* printerName) = nullptr;
    void (*ExitVXInfo)() = nullptr;
    int (*GetVXInfoOnTime)(int* first, int* second, unsigned char* material, unsigned char* length,
                           unsigned char* width) = nullptr;
};

// The binding of the library for one printer.
class CMediaMon {
public:
    // Loads the library from the program folder; without it every query answers 0.
    CMediaMon();
    // Takes the given entry points as the loaded library.
    explicit CMediaMon(const VxMediaWatchApi& api);
    virtual ~CMediaMon();
    CMediaMon(const CMediaMon&) = delete;
    CMediaMon& operator=(const CMediaMon&) = delete;

    // Watches the printer; TRUE when it is watched. The same printer is bound once.
    BOOL BindPrinter(LPCTSTR name, BOOL checkPort);
    BOOL IsLoaded() const { return m_loaded; }
    BOOL IsBound() const { return m_bound; }

    BYTE m_material = 0;
    CString m_boundName;
    VxMediaWatchApi m_api;

private:
    void* m_module = nullptr;
    BOOL m_loaded = FALSE;
    BOOL m_bound = FALSE;
};

// The application's guard of the binding: every use goes through one lock.
class CMediaMonitor {
public:
    CMediaMonitor() = default;
    virtual ~CMediaMonitor();

    BOOL BindPrinter(LPCTSTR name, BOOL checkPort);
    // The loaded tape: width in mm × 65536 + length in mm (0 continuous); 0 when none.
    DWORD QueryTape(LPCTSTR name, BOOL checkPort);
    BYTE GetMaterial();
    BOOL IsMediaQueryReady();
    // The entry points a binding made from now on takes in place of the library (null: the
    // library again); the binding made so far is dropped.
    void UseLibrary(const VxMediaWatchApi* api);

    BYTE m_material = 0;
    DWORD m_lastCode = 0;

private:
    CMediaMon* Mon();
    std::recursive_mutex m_lock;
    std::unique_ptr<CMediaMon> m_mon;
    std::unique_ptr<VxMediaWatchApi> m_api;
};

// The application's monitor (one per process).
CMediaMonitor& GetMediaMonitor();

// Whether a printer may be asked when the port is checked: local ports that cannot answer
// (a file, a parallel or serial line) are not.
BOOL MediaQueryPortAnswers(LPCTSTR printerName);

// The media query commands and the result message.
constexpr UINT VX_ID_MEDIA_QUERY = 992;
constexpr UINT VX_ID_MEDIA_QUERY_MESSAGE = 993;
constexpr UINT VX_WM_MEDIA_RESULT = 1153;
constexpr UINT VX_IDS_NO_MEDIA = 5436;

namespace vx {
// Starts the worker for the active sheet's printer of doc; FALSE when one is running (the busy
// flag is taken here, on the calling thread) or it cannot start. The worker asks monitor about
// a copy of the printer and posts VX_WM_MEDIA_RESULT (wParam the tape id, 0 for none; lParam the
// command) to thread uiThread.
BOOL StartMediaQuery(CVxDoc* doc, UINT command, DWORD uiThread, CMediaMonitor& monitor);
BOOL IsMediaQueryBusy();
// Waits until no worker runs (tests, exit).
void WaitForMediaQuery();
// The UI thread's part of a result: message 5436 when a query with message found nothing;
// TRUE when the answer names a tape.
BOOL OnMediaQueryAnswer(WPARAM tapeId, LPARAM command);
// The active sheet of doc takes the tape when it is another one; TRUE when it changed.
BOOL ApplyMediaQueryTape(CVxDoc* doc, WPARAM tapeId);
// The query on the calling thread: two attempts a second apart; the tape found, or 0.
WORD QueryMediaNow(CVxDoc* doc, CMediaMonitor& monitor);
} // namespace vx
