#include "vx/archive/shelverapp.h"
#include "vx/ui/msgbox.h"

#include "vx/archive/prtseldlg.h"
#include "vx/archive/transfercmd.h"

#include "vx/archive/devicewait.h"
#include "vx/archive/editorlink.h"
#include "vx/archive/folderview.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/preview.h"
#include "vx/archive/progressdlg.h"
#include "vx/archive/shelverview.h"
#include "vx/archive/thumbmaker.h"
#include "vx/base/fsutil.h"
#include "vx/contents/shelverdoc.h"
#include "vx/contents/shelverlinks.h"
#include "vx/ipc/connection.h"
#include "vx/ipc/lock.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/links.h"
#include "vx/libtransfer/transfer.h"
#include "vx/ui/res.h"
#include "vx/ui/singledoc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr UINT kIdrMainFrame = 128;
constexpr UINT kIdsLibraryRoot = 3060;
constexpr UINT kIdsLibraryName = 10405;
constexpr UINT kIdsTransferName = 10406;
constexpr UINT kIdsProductKey = 10410;
constexpr int kPollIntervalMs = 2000;

// What the document asks of the application, answered by the running application object.
class AppLink : public vx::contents::ILibraryApp {
public:
    int GetViewMode() override { return ::GetViewMode(); }
    bool IsEmbedded() override
    {
        CShelverApp* app = GetShelverApp();
        return app && app->IsEmbedded();
    }
};

AppLink& GetAppLink()
{
    static AppLink link;
    return link;
}

} // namespace

CString LoadProgramString(UINT id)
{
    switch (id) {
    case VX_IDS_REGISTRY_KEY:
        return CString(u"Quillon Industries, Ltd.");
    case AFX_IDS_APP_TITLE:
        return CString(u"Vellix Library");
    default:
        return CString();
    }
}

struct CShelverApp::PrinterPoll {
    HWND frame = nullptr;
    bool hasFolderView = false;
    std::atomic<int> stop{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
};

BEGIN_MESSAGE_MAP(CShelverApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CShelverApp::CShelverApp() : CWinApp(LoadProgramString(AFX_IDS_APP_TITLE)), m_poll(std::make_unique<PrinterPoll>())
{
    m_strTitleName = LoadProgramString(AFX_IDS_APP_TITLE);
    m_pszAppName = m_strTitleName.GetString();
}

CShelverApp::~CShelverApp()
{
    StopPrinterPoll();
    if (m_server)
        m_server->Stop();
}

namespace {
// The waits under way on the window's thread.
int g_shelverWaitDepth = 0;
struct ShelverWaitScope {
    ShelverWaitScope() { ++g_shelverWaitDepth; }
    ~ShelverWaitScope() { --g_shelverWaitDepth; }
    ShelverWaitScope(const ShelverWaitScope&) = delete;
    ShelverWaitScope& operator=(const ShelverWaitScope&) = delete;
};
} // namespace

bool IsInsideWait() { return g_shelverWaitDepth > 0; }

void CShelverApp::InstallProductionHooks()
{
    if (m_bHooksInstalled)
        return;
    m_bHooksInstalled = true;
    // The document's editor link, converter, transfer printers and this application; the
    // transfer manager's printer list over the library's printers.
    vx::xfer::InstallEngineLinks(&GetEditorLink(), &GetAppLink());
    vx::xfer::TransferHooks hooks;
    hooks.run = [](const std::function<void()>& job, UINT animation) { RunTransferWithProgress(job, animation); };
    hooks.pump = [] {
        ShelverWaitScope depth;
        vx::PumpMessages();
    };
    // The printer's long waits keep the windows answering, under the device waiting window.
    hooks.sleep = [](unsigned ms) { vx::archive::WaitKeepingWindows(ms); };
    hooks.deviceWindow = vx::archive::ShowDeviceWaitWindow;
    vx::xfer::SetTransferHooks(std::move(hooks));
    SetPrinterChooser(ChoosePrinterInDialog);
    // While the program waits for the editor, it goes on serving its own events (the clipboard
    // it owns among them), which the editor may ask for meanwhile; the user's input waits.
    vx::ipc::SetWaitPump([] {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            ShelverWaitScope depth;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
}

BOOL CShelverApp::InitInstance()
{
    // Without its resource library the program has no text to say anything with.
    m_hResourceLibrary = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libVxArchiveRes.so");
    if (!m_hResourceLibrary)
        return FALSE;
    vx::SetResourceLibrary(m_hResourceLibrary);
    if (!m_hasParams) {
        // The program's own arguments, the first (the program) left out.
        m_params.clear();
        const QStringList args = QCoreApplication::arguments();
        for (qsizetype i = 1; i < args.size(); ++i)
            m_params.emplace_back(reinterpret_cast<const char16_t*>(args[i].utf16()));
        m_hasParams = true;
    }

    // An embedded or automated start.
    CCommandLineInfo plain;
    ParseCommandLineParams(plain, m_params);
    m_bEmbedded = plain.m_bRunEmbedded || plain.m_bRunAutomated;

    // Every setting under HKCU\Software\<3528>\<10410>\2.1.
    SetRegistryKey(LoadProgramString(VX_IDS_REGISTRY_KEY));
    m_strProfile = vx::LoadStringOrEmpty(kIdsProductKey) + u"\\2.1";
    m_pszProfileName = m_strProfile.GetString();
    vx::CurrentProfile().SetProfileName(m_strProfile.View());

    // The one document template; the hooks the document reaches are filled before it is made.
    InstallProductionHooks();
    auto* tpl = new CSingleDocTemplate(kIdrMainFrame, RUNTIME_CLASS(CShelverDoc), RUNTIME_CLASS(CMainFrame),
                                       RUNTIME_CLASS(CFolderView));
    tpl->SetDocStrings(vx::LoadStringOrEmpty(kIdrMainFrame));
    AddDocTemplate(tpl);

    // A server start shows no window and takes no instance.
    if (m_bEmbedded)
        return TRUE;

    // The mode and the request strings.
    CCmdLineInfo info;
    ParseCommandLineParams(info, m_params);
    // A label or database that no file can be named is told now: the filing that follows would
    // fail without a word, and the name is never handed to a running library.
    for (const CString* name : {&RequestLabelPath, &RequestCsvPath})
        if (!name->IsEmpty() && vx::TellUnusableFileName(*name))
            return FALSE;

    // One instance: a second one hands its request to the first and ends. It is
    // asked before the transfer side starts, so that it binds nothing and shows no message.
    m_hSingleInstanceMutex = std::make_unique<vx::ipc::NamedLock>();
    if (!m_hSingleInstanceMutex->Open(vx::archive::kInstanceLock))
        return FALSE;
    if (!m_hSingleInstanceMutex->TryLock())
        return HandToRunningInstance();

    // The transfer side starts with the requested printer.
    if (ViewMode & VX_VIEW_TRANSFER)
        vx::xfer::GetTransferManager().Initialize(RequestPrinterName);

    // A new document, whatever the command line said; shown below with the show command.
    tpl->OpenDocumentFile(nullptr, FALSE);
    CWnd* main = m_pMainWnd;
    if (!main || !main->GetSafeHwnd()) {
        m_hSingleInstanceMutex->Unlock();
        m_hSingleInstanceMutex.reset();
        return FALSE;
    }

    // Maximised when the frame found it closed so.
    main->ShowWindow(m_nCmdShow == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOW);
    main->UpdateWindow();
    // Other programs and later starts find the window by its role.
    m_server = std::make_unique<vx::archive::CHandOverServer>();
    if (!m_server->Start(main->GetSafeHwnd()))
        m_server.reset();

    // The title, the own request through the same message as a second start's, the poll.
    SetMainWindowTitle();
    if (!RequestPrinterName.IsEmpty() || !RequestLabelPath.IsEmpty() || !RequestCsvPath.IsEmpty())
        HandOverRequest(CHandOverWindow{main->GetSafeHwnd(), nullptr});
    StartPrinterPoll();
    return TRUE;
}

void CShelverApp::OnAppAbout() { RunAboutBox(); }

void CShelverApp::OnAppExit()
{
    if (m_pMainWnd && IsWindow(m_pMainWnd->GetSafeHwnd()))
        m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CShelverApp::HandToRunningInstance()
{
    // The running instance's window, by its role; one that is still starting has none yet.
    vx::ipc::Connection running = vx::ipc::Connection::ConnectRole(vx::archive::kLibraryRole);
    if (running.IsOpen()) {
        HandOverRequest(CHandOverWindow{nullptr, &running});
        running.Call(vx::archive::kReqActivate, {}, 5000);
    }
    return FALSE;
}

void CShelverApp::SetMainWindowTitle()
{
    CWnd* main = m_pMainWnd;
    if (!main)
        return;
    CString prefix;
    if (CFolderView* folders = GetFolderView()) {
        const CString location = folders->GetSelectedFolderPath();
        // The library root shows the name alone, as does a tree with nothing selected.
        if (!location.IsEmpty() && location != vx::LoadStringOrEmpty(kIdsLibraryRoot))
            prefix = folders->GetSelectedFolderDisplayPath() + u" - ";
    }
    SetAppNameForMode(ViewMode);
    main->SetWindowText(prefix + m_strTitleName);
}

LRESULT CShelverApp::OnHandOverMessage(WPARAM wParam, LPARAM lParam)
{
    CMainFrame* frame = GetMainFrame();
    if (wParam == WPARAM(VX_VIEW_TRANSFER)) {
        switch (lParam) {
        case vx::archive::kKindPrinter:
            RequestPrinterName = ReadRequestString(vx::archive::kKindPrinter);
            break;
        case vx::archive::kKindLabel:
            RequestLabelPath = ReadRequestString(vx::archive::kKindLabel);
            break;
        case vx::archive::kKindCsv:
            RequestCsvPath = ReadRequestString(vx::archive::kKindCsv);
            break;
        case 0: {
            CShelverView* list = GetShelverView();
            if (list)
                list->ClearRequestDone();
            if (CFolderView* folders = GetFolderView())
                folders->ClearRequestDone();
            if (frame)
                frame->SwitchViewMode(VX_VIEW_TRANSFER);
            if (list)
                list->SelectRequestedItem();
            break;
        }
        default:
            break;
        }
    } else if (wParam == WPARAM(VX_VIEW_LIBRARY) || wParam == WPARAM(VX_VIEW_BOTH)) {
        if (frame)
            frame->SwitchViewMode(short(wParam));
    }
    if (CPreView* preview = GetPreView(); preview && preview->GetSafeHwnd())
        preview->PostMessage(WM_VX_PREVIEW_RELOAD, 0, 0);
    return 0;
}

// ---- the printer poll

void PrinterPollThreadProc(CShelverApp::PrinterPoll* block)
{
    // Below normal: the poll gives way to everything the user does.
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), 5);
    std::atomic<int>* stop = &block->stop;
    while (!*stop) {
        CShelverApp* app = GetShelverApp();
        // Asked only while the transfer side is shown to a user who works with the program.
        if (app && block->hasFolderView && app->m_bAppActive && (app->ViewMode & VX_VIEW_TRANSFER)) {
            // Under the transfer lock; a transfer that holds it skips the cycle rather than
            // keeping the poll (and an exit waiting for it) behind it.
            std::unique_lock transfer(vx::xfer::TransferLock(), std::try_to_lock);
            vx::xfer::TransferManager& manager = vx::xfer::GetTransferManager();
            // The tree is rebuilt by the frame on its own thread: here only the news is posted.
            if (transfer.owns_lock() && manager.IsInitialized() && manager.RefreshTransferPrinters() && !*stop)
                ::PostMessageW(block->frame, WM_VX_PRINTERS_CHANGED, 0, 0);
        }
        std::unique_lock lock(block->mutex);
        block->wake.wait_for(lock, std::chrono::milliseconds(kPollIntervalMs), [stop] { return stop->load() != 0; });
    }
}

void CShelverApp::StartPrinterPoll()
{
    StopPrinterPoll();
    PrinterPoll& p = *m_poll;
    p.frame = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    p.hasFolderView = GetFolderView() != nullptr;
    p.stop = 0;
    try {
        p.thread = std::thread(PrinterPollThreadProc, &p);
    } catch (const std::system_error&) {
        // The program runs without the poll.
    }
}

void CShelverApp::StopPrinterPoll()
{
    if (!m_poll)
        return;
    PrinterPoll& p = *m_poll;
    {
        std::lock_guard lock(p.mutex);
        p.stop = 1;
    }
    p.wake.notify_all();
    if (p.thread.joinable())
        p.thread.join();
}

bool CShelverApp::IsPrinterPollRunning() const { return m_poll && m_poll->thread.joinable(); }

int CShelverApp::ExitInstance()
{
    StopPrinterPoll();
    // No thumbnail is made past the end, and no editor started for the library's own work
    // outlives it.
    GetThumbnailMaker().Stop();
    GetMainEditorLink().Disconnect();
    EndStartedEditors();
    if (m_server) {
        m_server->Stop();
        m_server.reset();
    }
    vx::xfer::UnbindTransportLibraries();
    vx::xfer::UnbindConverterLibrary();
    if (m_hSingleInstanceMutex) {
        m_hSingleInstanceMutex->Unlock();
        m_hSingleInstanceMutex.reset();
    }
    if (m_hResourceLibrary) {
        if (vx::CurrentResourceLibrary() == m_hResourceLibrary.get())
            vx::SetResourceLibrary(nullptr);
        m_hResourceLibrary.reset();
    }
    return CWinApp::ExitInstance();
}

// ---- the application's names and the pane accessors

CShelverApp* GetShelverApp()
{
    return dynamic_cast<CShelverApp*>(AfxGetApp());
}

short GetViewMode()
{
    CShelverApp* app = GetShelverApp();
    return app ? short(app->ViewMode) : VX_VIEW_TRANSFER;
}

void SetAppNameForMode(short mode)
{
    CShelverApp* app = GetShelverApp();
    if (!app)
        return;
    const CString name = vx::LoadStringOrEmpty(mode == VX_VIEW_TRANSFER ? kIdsTransferName : kIdsLibraryName);
    if (name.IsEmpty())
        return;
    app->m_strTitleName = name;
    app->m_pszAppName = app->m_strTitleName.GetString();
}

CMainFrame* GetMainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CFolderView* GetFolderView()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetFolderPane() : nullptr;
}

CShelverView* GetShelverView()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetListPane() : nullptr;
}

CPreView* GetPreView()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetPreviewPane() : nullptr;
}

CShelverDoc* GetShelverDoc()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? dynamic_cast<CShelverDoc*>(frame->GetActiveDocument()) : nullptr;
}
