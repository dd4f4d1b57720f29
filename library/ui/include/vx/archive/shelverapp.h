// The label library program's application object: start-up, the single instance and the
// hand-over of a second start's request, the printer poll, and the view mode every window
// follows. Windows reach each other only through the pane accessors below; each may answer
// null.
#pragma once
#include "vx/ipc/libraryrequests.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/cmdinfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CMainFrame;
class CFolderView;
class CShelverView;
class CPreView;
namespace vx::contents {
class CShelverDoc;
}
namespace vx::ipc {
class Connection;
class NamedLock;
class SharedBlock;
} // namespace vx::ipc
namespace vx {
class ResourceLibrary;
}
using vx::contents::CShelverDoc;

// The program's private messages.
constexpr UINT WM_VX_LIBRARY_CHANGED = 0x48D;   // 1165: the editor changed the contents database
constexpr UINT WM_VX_REQUEST_HANDOVER = 0x491;  // 1169: a request handed over
constexpr UINT WM_VX_PREVIEW_RELOAD = 0x492;    // 1170: frame to preview: show the file again
constexpr UINT WM_VX_PRINTERS_CHANGED = 0x493;  // 1171: poll thread to frame

// View mode bits: 1 the library side, 2 the transfer side.
constexpr short VX_VIEW_LIBRARY = 1;
constexpr short VX_VIEW_TRANSFER = 2;
constexpr short VX_VIEW_BOTH = 3;

// True while the program waits for the editor's answer or a transfer's step and runs its
// events meanwhile: a caller below may be in the middle of a record.
bool IsInsideWait();

// The program's own string table (the resource library holds every other text).
constexpr UINT VX_IDS_REGISTRY_KEY = 3528;
// Its texts; empty for any other id.
CString LoadProgramString(UINT id);

namespace vx::archive {

// The running instance: its lock and its role (the window property other programs find it by).
inline constexpr char kInstanceLock[] = "Quillon_LabelManager";
inline constexpr char kLibraryRole[] = "LabelManagerWindow";
// Requests on the role: 1165 and 1169 carry the message's wParam and lParam (u64 each); a
// hand-over string's block follows 1169 (2, kind) as a passed descriptor, its byte length a
// third u64. The activation request restores and raises the window.
constexpr std::uint32_t kReqLibraryChanged = WM_VX_LIBRARY_CHANGED;
constexpr std::uint32_t kReqHandOver = WM_VX_REQUEST_HANDOVER;
constexpr std::uint32_t kReqActivate = 0x4910;
// The request strings' kinds and their blocks' names.
using vx::ipc::kKindCsv;
using vx::ipc::kKindLabel;
using vx::ipc::kKindPrinter;
const char* RequestBlockName(int kind);
using vx::ipc::kMaxRequestBytes;

using vx::ipc::HandOverRequest;
using vx::ipc::ParseHandOverRequest;

// The receiving side: serves the role while the main window lives and hands each request to
// it on the user-interface thread, the string's block open while the window handles it.
class CHandOverServer {
public:
    CHandOverServer();
    ~CHandOverServer();
    CHandOverServer(const CHandOverServer&) = delete;
    CHandOverServer& operator=(const CHandOverServer&) = delete;
    // wnd gets 1165 posted and 1169 sent; false when the role's socket cannot be made.
    bool Start(HWND wnd);
    void Stop();
    bool IsRunning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Sends 1169 to a window of this program with the string's block open while it is handled
// (no block: the receiver finds no mapping). What the window's handler answers.
LRESULT DeliverHandOver(HWND wnd, WPARAM wParam, LPARAM lParam, const vx::ipc::SharedBlock* block);

} // namespace vx::archive

// A library main window to hand a request to: this program's own, or the running instance's
// reached over its role.
struct CHandOverWindow {
    HWND hWnd = nullptr;
    vx::ipc::Connection* connection = nullptr;
};

// The command line of the library program: /lib, or /trn with printer, label and CSV path.
class CCmdLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast) override;
};

class CShelverApp : public CWinApp {
public:
    CShelverApp();
    ~CShelverApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The receiver's side of a hand-over message (1169), called by the frame's handler.
    LRESULT OnHandOverMessage(WPARAM wParam, LPARAM lParam);

    // Sends the mode and the three request strings to a library main window; the answer of
    // the final send.
    LRESULT HandOverRequest(const CHandOverWindow& window);
    void StartPrinterPoll();
    void StopPrinterPoll();
    bool IsPrinterPollRunning() const;
    // The poll block: the frame to tell, whether a folder view was there, the stop flag.
    struct PrinterPoll;

    // The arguments the start-up parses (the program's own unless set before InitInstance).
    void SetCommandLine(std::vector<CString> params) { m_params = std::move(params); m_hasParams = true; }
    BOOL IsEmbedded() const { return m_bEmbedded; }

    // Read by the poll thread, written by the user-interface thread.
    std::atomic<short> ViewMode{VX_VIEW_TRANSFER};
    std::atomic<BOOL> m_bAppActive{FALSE};
    // The first showing's command: the frame makes it SW_SHOWMAXIMIZED (3) before it is created
    // when it was closed maximised.
    int m_nCmdShow = SW_SHOW;
    // Which positional argument comes next: 1 printer, 2 label, 3 CSV, 0 none.
    int m_nParseState = 0;
    CString RequestPrinterName;
    CString RequestLabelPath;
    CString RequestCsvPath;

    DECLARE_MESSAGE_MAP()

    // Command 57664: the about box, modal.
    void OnAppAbout();
    // Command 57665 (File > Exit): the main window closes as its close box closes it.
    void OnAppExit();

private:
    BOOL HandToRunningInstance();
    void SetMainWindowTitle();
    void InstallProductionHooks();

    std::shared_ptr<vx::ResourceLibrary> m_hResourceLibrary;
    BOOL m_bEmbedded = FALSE;
    std::unique_ptr<vx::ipc::NamedLock> m_hSingleInstanceMutex;
    std::unique_ptr<vx::archive::CHandOverServer> m_server;
    std::vector<CString> m_params;
    bool m_hasParams = false;
    CString m_strTitleName;
    CString m_strProfile;
    bool m_bHooksInstalled = false;

    std::unique_ptr<PrinterPoll> m_poll;
    friend void SetAppNameForMode(short mode);
};

// The poll thread's loop, every 2000 ms until the block's stop flag is set.
void PrinterPollThreadProc(CShelverApp::PrinterPoll* block);

// One step of the hand-over: the message with the string's block for mode 2, the bare
// message otherwise; always 1.
int SendRequestString(const CHandOverWindow& window, WPARAM mode, int kind, const CString& text);
// The receiver's side: the text of the block of that kind handed with the message being
// handled; empty when none came.
CString ReadRequestString(int kind);

// Used by app: the about box, run modally over the main window (the frame's window group has it).
void RunAboutBox();

// The one application object of the running program (null before it is made).
CShelverApp* GetShelverApp();
// The current view mode; 2 when there is no application object.
short GetViewMode();
// Replaces the application name by string 10406 when the mode is exactly 2, else 10405.
void SetAppNameForMode(short mode);

CMainFrame* GetMainFrame();
CFolderView* GetFolderView();
CShelverView* GetShelverView();
CPreView* GetPreView();
CShelverDoc* GetShelverDoc();
