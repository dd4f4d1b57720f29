#include "vx/frame/vxapp.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/dbwindow/dbvalue.h"
#include "vx/document/doccmd.h"
#include "vx/document/doctemplate.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/aboutdlg.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/docmanager.h"
#include "vx/frame/exppropbar.h"
#include "vx/frame/fieldbinding.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/propdock.h"
#include "vx/frame/proppage.h"
#include "vx/frame/sidebarextras.h"
#include "vx/launcher/dbsheets.h"
#include "vx/launcher/launcher.h"
#include "vx/launcher/updatecheck.h"
#include "vx/document/userprofile.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/mediamonitor.h"
#include "vx/view/printjob.h"
#include "vx/view/vxview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr UINT kIdsCompany = 7902;
constexpr UINT kIdrPreviewAccel = 30997;
constexpr UINT kIdsSupportSite = 452;
constexpr UINT kIdsProfileName = 7903;
constexpr UINT kIdsRtl = 325;
constexpr UINT kIdpNoPrinter = 311;
constexpr UINT kIdpNoHelp = 61703;
constexpr UINT kIdpNoBrowser = 465;
constexpr UINT kIdNewDialog = 657;
constexpr UINT kIdNewWithStyle = 656;
constexpr UINT kIdApplyStyle = 2362;
constexpr UINT kIdLibrary = 836;
constexpr UINT kIdProductPage = 801;
constexpr UINT kIdLessonHelp = 803;
constexpr UINT kIdAboutHelp = 804;
// The recent-file list: the options bound its length ("MaxMRU") to 16.
constexpr LPCWSTR kRecentFileSection = u"Recent File List";
constexpr int kMaxRecentFiles = 16;
constexpr UINT kIdAutoFormat = 650;
// The document types registered with the desktop: labels, labels 4.2 and layout parts.
constexpr UINT kDocTypes[][2] = {{2001, UINT(-1)}, {2011, UINT(-1)}, {2003, 2}};

// Set once the profile was loaded: a start that ends before must not save defaults over it.
bool g_launcherStarted = false;

// The printer of the active label's page, 0 without one.
DWORD ActivePagePrinterId()
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    return page ? page->m_sheet.GetPrinterId() : 0;
}

// No program took the page: the user learns why and where the page lies.
void SayNoBrowser(const QString& path)
{
    CString text;
    const CString page(reinterpret_cast<const char16_t*>(path.utf16()), path.size());
    text.Format(vx::LoadStringOrEmpty(kIdpNoBrowser), static_cast<LPCTSTR>(page));
    RtlAwareMessageBox(text.IsEmpty() ? page : text, MB_OK | MB_ICONEXCLAMATION);
}

// The desktop's opener shows the page; it ends with a failure when no program of the desktop
// takes it (no browser), which it only tells by its exit status.
void OpenHelpPage(const QString& path)
{
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener, [opener, path](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            SayNoBrowser(path);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        SayNoBrowser(path);
    });
    opener->start();
}

} // namespace

BEGIN_MESSAGE_MAP(CVxApp, CWinApp)
    ON_COMMAND(VX_ID_START_ACTION, OnStartAction)
    ON_COMMAND(kIdNewDialog, OnNewDialog)
    ON_COMMAND(kIdNewWithStyle, OnNewWithLayoutStyle)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(kIdLibrary, OnLabelLibrary)
    ON_UPDATE_COMMAND_UI(kIdLibrary, OnUpdateLabelLibrary)
    ON_COMMAND_RANGE(kIdLessonHelp, kIdAboutHelp, OnHelpTopic)
    ON_COMMAND_RANGE(ID_HELP_FINDER, ID_DEFAULT_HELP, OnFrameworkHelp)
    ON_COMMAND_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_FIRST + kMaxRecentFiles - 1, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FIRST, OnUpdateRecentFileMenu)
    ON_UPDATE_COMMAND_UI(kIdProductPage, OnUpdateProductPage)
    ON_COMMAND(vx::launcher::kIdOpenSupportSite, OnSupportSite)
    ON_COMMAND(vx::launcher::kIdCheckForUpdates, OnCheckForUpdates)
END_MESSAGE_MAP()

CVxApp::CVxApp() : CWinApp(u"VxDesigner") {}

CVxApp::~CVxApp()
{
    // The base deletes the manager through its own type.
    delete GetVxDocManager();
    m_pDocManager = nullptr;
}

CMainFrame* CVxApp::GetMainFrame() const { return vx::DynamicDowncast<CMainFrame>(m_pMainWnd); }

CVxDocManager* CVxApp::GetVxDocManager() const { return static_cast<CVxDocManager*>(m_pDocManager); }

BOOL CVxApp::InitInstance()
{
    // 1. Without its resources the program has nothing to show: it ends without a word.
    auto lib = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libVxUiPack.so");
    if (!lib)
        return FALSE;
    vx::SetResourceLibrary(lib);
    // 2. The profile under the company's key.
    CString company, profile;
    if (vx::LoadString(company, kIdsCompany))
        SetRegistryKey(company);
    if (!vx::LoadString(profile, kIdsProfileName))
        profile = CString(AfxGetAppName()) + u"\\5.0";
    vx::CurrentProfile().SetProfileName(profile.View());
    // The command line is read first: a file for an editor that already runs goes to it, and
    // this program ends before it shows anything.
    ParseCommandLineParams(m_cmdInfo, m_params);
    VxInstallEditorHooks();
    const bool server = m_cmdInfo.m_bRunEmbedded || m_cmdInfo.m_bRunAutomated;
    // The open that follows would fail without a word (no window is shown yet): the reason is
    // told here, and the name is never handed to a running editor.
    if (!server && !m_cmdInfo.m_strFileName.IsEmpty() && vx::TellUnusableFileName(m_cmdInfo.m_strFileName))
        return FALSE;
    // An automated editor (the label library's import, thumbnails, transfers) has no one to
    // answer a box: each takes its default and the automation's results tell what failed.
    if (m_cmdInfo.m_bRunAutomated) {
        vx::SetUnattendedMessageBoxes(true);
        vx::AppState().startedByAutomation = true;
    }
    if (!server && m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen && !m_cmdInfo.m_strFileName.IsEmpty() &&
        VxSendFileToRunningEditor(m_cmdInfo.m_strFileName))
        return FALSE;
    // 3. OLE has nothing to start here. 4. Reading direction.
    DetectRtlLanguage();
    vx::launcher::StartLauncher();
    g_launcherStarted = true;
    // 5, 6, 7. The document manager, the label template and the main frame.
    if (!CreateEditorWindows())
        return FALSE;
    CMainFrame* frame = GetMainFrame();
    WINDOWPLACEMENT placement;
    const BOOL placed = CMainFrame::GetSavedPlacement(placement);
    if (!placed || placement.showCmd == UINT(SW_SHOWMAXIMIZED))
        m_nCmdShow = SW_SHOWMAXIMIZED;
    // 8. The add-in mode and the editor mode of the command line.
    vx::AppState().addInMode = m_cmdInfo.m_nAddinMode;
    const int startMode = frame->SetStartMode(m_cmdInfo.m_nEditorMode);
    // 9. The splash stays up until start-up ends, except for starts that show no editor.
    std::unique_ptr<CAboutSplashDlg> splash;
    if (!server && m_cmdInfo.m_nAddinMode == VX_ADDIN_NONE && startMode != VX_MODE_SNAP &&
        m_cmdInfo.m_nShellCommand != CCommandLineInfo::FilePrint &&
        m_cmdInfo.m_nShellCommand != CCommandLineInfo::FilePrintTo) {
        splash = std::make_unique<CAboutSplashDlg>();
        splash->ShowSplash();
    }
    // 10. The printer.
    const BOOL ready = InitPrinterAndUi(m_cmdInfo.m_strVxPrinterName);
    // 11. A server for other programs: no window, no registration, no shell command.
    if (server) {
        m_bAutomation = TRUE;
        vx::AppState().startedByAutomation = true;
        if (ready)
            StartRequestServer();
        return ready;
    }
    // 12. The file types with the desktop.
    for (const auto& type : kDocTypes)
        GetVxDocManager()->RegisterDocType(type[0], int(type[1]));
    // 13.
    if (!ready)
        return FALSE;
    StartRequestServer();
    // 15. The shell command.
    if (!ProcessShellCommand())
        return FALSE;
    // 16, 17. The window, unless the add-ins print without it or Snap keeps it hidden.
    if (m_cmdInfo.m_nAddinMode == VX_ADDIN_PRINT) {
        frame->ShowWindow(SW_HIDE);
    } else {
        const int show = startMode == VX_MODE_SNAP ? SW_HIDE : m_nCmdShow;
        if (placed) {
            placement.showCmd = UINT(show);
            SetWindowPlacement(frame, &placement);
        } else {
            frame->ShowWindow(show);
        }
        // 18, 19. The mode, then the start pages.
        if (startMode == VX_MODE_SNAP)
            frame->EnterSnapMode(1);
        else if (startMode == VX_MODE_PROFESSIONAL)
            frame->EnterProfessionalMode(1);
        else
            frame->EnterExpressMode(1);
        frame->ShowStartPages();
    }
    PostStartAction(m_cmdInfo);
    return TRUE;
}

int CVxApp::PostStartAction(const CVxCommandLineInfo& cmdInfo)
{
    CMainFrame* frame = GetMainFrame();
    // 21. The start action once the loop runs: a plain start, no add-in, no Snap.
    if (!frame || cmdInfo.m_nAddinMode != VX_ADDIN_NONE || cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew ||
        frame->GetMode() == VX_MODE_SNAP)
        return 0;
    frame->PostMessage(WM_COMMAND, VX_ID_START_ACTION, 0);
    // 22. Only such a start checks for updates, when the interval since the last check ran out.
    return kStartActionPosted | (vx::launcher::CheckForUpdatesOnStart(ActivePagePrinterId()) ? kUpdateCheckDue : 0);
}

BOOL CVxApp::CreateEditorWindows(CRuntimeClass* viewClass)
{
    m_pDocManager = new CVxDocManager;
    m_pDocTemplate = new CVxDocTemplate(VX_IDR_LABEL_TEMPLATE, RUNTIME_CLASS(CVeDoc), RUNTIME_CLASS(CChildFrame),
                                        viewClass ? viewClass : RUNTIME_CLASS(CVxView));
    m_pDocTemplate->SetDocStrings(vx::LoadStringOrEmpty(VX_IDR_LABEL_TEMPLATE));
    AddDocTemplate(m_pDocTemplate);
    // The label windows share the template's menu: loaded and completed once, here.
    if (HMENU shared = LoadMenu(nullptr, VX_IDR_LABEL_TEMPLATE)) {
        m_pDocTemplate->m_hMenuShared = shared;
        CMainFrame::SetUpMenu(CMenu::FromHandle(shared));
    }
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(VX_IDR_MAINFRAME, WS_OVERLAPPEDWINDOW))
        return FALSE; // a frame that fails to be made deletes itself
    m_pMainWnd = frame;
    if (frame->m_hMenuDefault) {
        CMainFrame::SetUpMenu(CMenu::FromHandle(frame->m_hMenuDefault));
        frame->DrawMenuBar();
    }
    return TRUE;
}

BOOL CVxApp::ProcessShellCommand()
{
    switch (m_cmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return TRUE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(m_cmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // The label prints and the program ends; the exit code tells whether it printed.
        m_nExitCode = PrintShellDocument() ? 0 : 1;
        return FALSE;
    default:
        return TRUE;
    }
}

BOOL CVxApp::PrintShellDocument()
{
    auto* doc = vx::DynamicDowncast<CVxDoc>(OpenDocumentFile(m_cmdInfo.m_strFileName));
    if (!doc)
        return FALSE;
    CLayoutPage* page = doc->GetActivePage();
    BOOL printed = page != nullptr;
    // Print-to names the printer; a name that is not there prints nowhere else.
    if (printed && m_cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo) {
        // The list stands in another printer for a name it lacks: only the named one will do.
        CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(m_cmdInfo.m_strPrinterName, 0);
        if (printer && m_cmdInfo.m_strPrinterName.CompareNoCase(printer->DisplayName()) == 0)
            page->m_sheet.SetPrinter(printer);
        else
            printed = FALSE;
    }
    // Run to its end here, before anything posted can close the document under the job; a
    // print without a window asks nothing afterwards.
    if (printed)
        printed = VxRunPrintCommand(doc, TRUE, m_pMainWnd, FALSE) > 0;
    doc->OnCloseDocument();
    return printed;
}

void CVxApp::StartRequestServer()
{
    m_server = std::make_unique<CVxRequestServer>();
    CVxRequestServer::Callbacks cb;
    cb.openFile = [this](const CString& path) {
        if (!OpenDocumentFile(path))
            return;
        if (CMainFrame* frame = GetMainFrame(); frame && frame->GetMode() != VX_MODE_SNAP)
            frame->ActivateMainFrame(-1);
    };
    cb.labelListChanged = [this](WPARAM, LPARAM) { VxRequeryLabelLists(m_pDocTemplate); };
    // The add-ins' thread message 0x4F1, handed to the main frame.
    cb.addinTransfer = [this](int fd, std::uint64_t length) {
        if (CMainFrame* frame = GetMainFrame())
            frame->ReadAddinTransfer(fd, length);
        else
            ::close(fd);
    };
    cb.createAutomationDocument = [this]() -> CVeDoc* {
        return m_pDocTemplate ? vx::DynamicDowncast<CVeDoc>(m_pDocTemplate->OpenDocumentFile(nullptr, FALSE)) : nullptr;
    };
    cb.releaseAutomationDocument = [this](CVeDoc* doc) {
        doc->OnCloseDocument();
        // An editor started only for the client ends when no client holds a document.
        if (m_bAutomation && m_server && m_server->AutomationClientCount() == 0)
            OnAppExit();
    };
    if (!m_server->Start(std::move(cb)))
        m_server.reset();
}

BOOL CVxApp::InitPrinterAndUi(LPCTSTR printerName)
{
    if (!GetPrinterList().SelectStartPrinter(printerName && *printerName ? printerName : nullptr)) {
        RtlAwareMessageBoxId(kIdpNoPrinter, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bPrinterReady = TRUE;
    // The tape query watches the chosen printer from the start.
    CString key;
    if (CVXPrinter* printer = GetPrinterList().GetCurrentPrinter(); printer && GetPrinterList().GetCurrentPrinterKey(key, FALSE))
        GetMediaMonitor().BindPrinter(key, printer->GetDriverKind() == 0);
    return TRUE;
}

void CVxApp::DetectRtlLanguage()
{
    CString rtl;
    m_nRightToLeft = vx::LoadString(rtl, kIdsRtl) && !rtl.IsEmpty() && rtl != u"0";
    vx::AppState().rightToLeftEnabled = m_nRightToLeft != 0;
}

int CVxApp::ExitInstance()
{
    if (m_server)
        m_server->Stop();
    m_server.reset();
    vx::SaveAndDeletePanels();
    if (g_launcherStarted) {
        vx::launcher::StopLauncher();
        g_launcherStarted = false;
    }
    if (m_bPrinterReady)
        GetPrinterList().SaveSettings();
    if (m_hPreviewAccel)
        DestroyAcceleratorTable(m_hPreviewAccel);
    m_hPreviewAccel = nullptr;
    return CWinApp::ExitInstance();
}

BOOL CVxApp::OnIdle(LONG lCount)
{
    const BOOL more = CWinApp::OnIdle(lCount);
    if (lCount == 1 || lCount == 2)
        return TRUE;
    if (lCount == 3) {
        if (m_pDocTemplate)
            for (POSITION pos = m_pDocTemplate->GetFirstDocPosition(); pos;)
                if (auto* doc = vx::DynamicDowncast<CVxDoc>(m_pDocTemplate->GetNextDoc(pos)))
                    doc->OnIdleNotifyChanged(0);
        if (CMainFrame* frame = GetMainFrame())
            frame->OnIdleUpdateBars();
        return TRUE;
    }
    return more;
}

namespace {

// The window lies in the bar (or is it).
bool IsInBar(CWnd* bar, CWnd* wnd) { return bar && bar->GetSafeHwnd() && wnd && (wnd == bar || bar->IsChild(wnd)); }

} // namespace

BOOL CVxApp::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN)
        return CWinApp::PreTranslateMessage(pMsg);
    CMainFrame* frame = GetMainFrame();
    // (1) Print preview keys have a table of their own.
    if (frame && frame->IsInPrintPreview()) {
        if (!m_hPreviewAccel)
            m_hPreviewAccel = LoadAcceleratorsW(nullptr, kIdrPreviewAccel);
        return m_hPreviewAccel && TranslateAcceleratorW(frame->m_hWnd, m_hPreviewAccel, pMsg) ? TRUE : FALSE;
    }
    CWnd* target = CWnd::FromHandle(pMsg->hwnd);
    // (2) An edit keeps what is typed into it; Tab, and Esc and Return of a one-line edit,
    // go on to the dialogs and bars. A combo box with a field of its own is one window here:
    // its field is that edit.
    const bool comboField = target && IsWindowClass(target, u"combobox") &&
                            (target->GetStyle() & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST;
    if (target && (IsWindowClass(target, u"edit") || comboField) && pMsg->wParam != VK_TAB) {
        const bool multiLine = (target->GetStyle() & ES_MULTILINE) != 0;
        if (multiLine || (pMsg->wParam != VK_ESCAPE && pMsg->wParam != VK_RETURN))
            return target->PreTranslateMessage(pMsg);
    }
    // (3) The property bars and the mode bar translate their own keys.
    if (frame) {
        for (CWnd* bar : {static_cast<CWnd*>(frame->GetPropertyDock()), static_cast<CWnd*>(frame->GetExpressBar()),
                          static_cast<CWnd*>(&frame->GetModeBar())}) {
            if (IsInBar(bar, target)) {
                // From the key's window up to the bar, as the bar's own windows see it.
                for (CWnd* w = target; w; w = w->GetParent()) {
                    if (w->PreTranslateMessage(pMsg))
                        return TRUE;
                    if (w == bar)
                        break;
                }
                return FALSE;
            }
        }
        // (4) The frame's own keys.
        if (frame->PreTranslateKey(pMsg))
            return TRUE;
    }
    // (5) The framework: the window and its parents, the frames' accelerators among them.
    return CWinApp::PreTranslateMessage(pMsg);
}

void CVxApp::DispatchThreadMessage(MSG* pMsg)
{
    switch (pMsg->message) {
    case VXM_REISSUE_COMMAND:
        if (m_pMainWnd)
            m_pMainWnd->PostMessage(WM_COMMAND, pMsg->wParam, 0);
        return;
    case VXM_MEDIA_QUERY_RESULT:
        if (CVxView* view = GetActiveVxView())
            view->PostMessage(VXM_MEDIA_QUERY_RESULT, pMsg->wParam, pMsg->lParam);
        return;
    default:
        CWinApp::DispatchThreadMessage(pMsg);
    }
}

CDocument* CVxApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    return m_pDocManager ? GetVxDocManager()->OpenDocumentFile(lpszFileName) : nullptr;
}

void CVxApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    const int length = std::clamp(int(vx::AppUserProfile().m_settings[vx::profile::kMaxMRU]), 0, kMaxRecentFiles);
    if (m_bAutomation || !lpszPathName || !*lpszPathName || length == 0)
        return;
    QString full = QString::fromUtf16(lpszPathName);
    if (QFileInfo(full).isRelative())
        full = QFileInfo(full).absoluteFilePath();
    const CString path(reinterpret_cast<const char16_t*>(full.utf16()));
    // The list lives in the profile only, so the launcher and a second editor read what this
    // one last wrote. Paths differing only in case are different files here.
    std::vector<CString> files{path};
    for (int i = 1; i <= kMaxRecentFiles && int(files.size()) < length; ++i) {
        CString entry;
        entry.Format(u"File%d", i);
        const CString old(vx::CurrentProfile().GetProfileStringW(kRecentFileSection, entry, u""));
        if (!old.IsEmpty() && old != path)
            files.push_back(old);
    }
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        CString entry;
        entry.Format(u"File%d", i);
        vx::CurrentProfile().WriteProfileStringW(kRecentFileSection, entry, i <= int(files.size()) ? files[i - 1].GetString() : nullptr);
    }
}

void CVxApp::OnOpenRecentFile(UINT nID)
{
    const int place = int(nID - ID_FILE_MRU_FIRST) + 1;
    if (place < 1 || place > kMaxRecentFiles)
        return;
    CString entry;
    entry.Format(u"File%d", place);
    const CString path(vx::CurrentProfile().GetProfileStringW(kRecentFileSection, entry, u""));
    if (path.IsEmpty() || OpenDocumentFile(path))
        return;
    // The rest move up into its place.
    for (int i = place; i <= kMaxRecentFiles; ++i) {
        CString from, to;
        to.Format(u"File%d", i);
        from.Format(u"File%d", i + 1);
        const CString next(i < kMaxRecentFiles ? CString(vx::CurrentProfile().GetProfileStringW(kRecentFileSection, from, u""))
                                               : CString());
        vx::CurrentProfile().WriteProfileStringW(kRecentFileSection, to, next.IsEmpty() ? nullptr : next.GetString());
    }
}

CString vx::frame::RecentFileMenuText(int place, const CString& path, const CString& currentFolder)
{
    constexpr int kShown = 30;
    const int slash = path.ReverseFind(u'/');
    const CString name = slash >= 0 ? path.Mid(slash + 1) : path;
    CString shown = path;
    if (slash >= 0 && !currentFolder.IsEmpty() && path.Left(slash) == currentFolder) {
        shown = name;
    } else if (path.GetLength() > kShown) {
        // The root stays, then as many of the last folders as fit after "...".
        const CString root = path.Left(1) == u"/" ? CString(u"/") : CString();
        shown = name;
        for (int at = root.GetLength(); at >= 0 && at <= slash; ++at) {
            if (path[at] != u'/')
                continue;
            const CString tail = path.Mid(at);
            if (root.GetLength() + 3 + tail.GetLength() <= kShown) {
                shown = root + u"..." + tail;
                break;
            }
        }
    }
    shown.Replace(u"&", u"&&");
    CString text;
    if (place < 10)
        text.Format(u"&%d %s", place, shown.GetString());
    else if (place == 10)
        text.Format(u"1&0 %s", shown.GetString());
    else
        text.Format(u"%d %s", place, shown.GetString());
    return text;
}

void CVxApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    const int length = std::clamp(int(vx::AppUserProfile().m_settings[vx::profile::kMaxMRU]), 0, kMaxRecentFiles);
    std::vector<CString> files;
    for (int i = 1; i <= length; ++i) {
        CString entry;
        entry.Format(u"File%d", i);
        const CString path(vx::CurrentProfile().GetProfileStringW(kRecentFileSection, entry, u""));
        if (path.IsEmpty())
            break;
        files.push_back(path);
    }
    auto* item = dynamic_cast<CMenuCmdUI*>(pCmdUI);
    CMenu* menu = item ? CMenu::FromHandle(item->GetMenuHandle()) : nullptr;
    if (!menu) {
        pCmdUI->Enable(!files.empty());
        return;
    }
    // The placeholder's own text, kept from the first update, comes back when the list empties.
    static CString placeholder;
    static bool kept = false;
    if (!kept) {
        menu->GetMenuString(pCmdUI->m_nIndex, placeholder, MF_BYPOSITION);
        kept = true;
    }
    for (UINT id = ID_FILE_MRU_FIRST; id < ID_FILE_MRU_FIRST + kMaxRecentFiles; ++id)
        menu->DeleteMenu(id, MF_BYCOMMAND);
    if (files.empty()) {
        menu->InsertMenu(pCmdUI->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FIRST, placeholder);
        return;
    }
    const QString current = QDir::currentPath();
    const CString folder(reinterpret_cast<const char16_t*>(current.utf16()));
    for (size_t i = 0; i < files.size(); ++i)
        menu->InsertMenu(pCmdUI->m_nIndex + UINT(i), MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FIRST + UINT(i),
                         vx::frame::RecentFileMenuText(int(i) + 1, files[i], folder));
    pCmdUI->m_nIndexMax = menu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
}

void CVxApp::OnFileNew()
{
    if (m_pDocManager)
        GetVxDocManager()->OnFileNew();
}

void CVxApp::OnNewDialog() { vx::launcher::OnNewCommand(); }

void CVxApp::OnFileOpen()
{
    CString path;
    if (m_pDocManager && GetVxDocManager()->DoPromptFileName(path, 0, OFN_FILEMUSTEXIST, TRUE, nullptr))
        OpenDocumentFile(path);
}

void CVxApp::OnNewWithLayoutStyle()
{
    if (m_pDocTemplate && m_pDocTemplate->OpenDocumentFile(nullptr, TRUE) && m_pMainWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, kIdApplyStyle, 0);
}

void CVxApp::OnAppExit()
{
    // The main frame asks every document before it closes.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
    else
        PostQuitMessage(0);
}

void CVxApp::OnAppAbout()
{
    CAboutDlg about(m_pMainWnd);
    about.DoModal();
}

void CVxApp::OnLabelLibrary()
{
    // The library program needs its contents database set up first.
    if (vx::DocCommandServices().IsContentsDatabaseAvailable())
        VxStartLibraryProgram();
}

void CVxApp::OnUpdateLabelLibrary(CCmdUI* pCmdUI) { pCmdUI->Enable(vx::DocCommandServices().IsContentsDatabaseAvailable()); }

void CVxApp::OnUpdateProductPage(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

void CVxApp::OnSupportSite()
{
    const CString address =
        vx::launcher::ReplaceSupportSiteUrl(vx::LoadStringOrEmpty(kIdsSupportSite), ActivePagePrinterId(), FALSE);
    if (!address.IsEmpty())
        QDesktopServices::openUrl(QUrl(QString::fromUtf16(address.View().data(), qsizetype(address.GetLength()))));
}

void CVxApp::OnCheckForUpdates()
{
    // Without a host of its own the check could not reach a server: said at once.
    if (!vx::launcher::HasUpdateHost()) {
        vx::launcher::ShowUpdateOutcome(vx::launcher::UpdateOutcome::NoConnection, true);
        return;
    }
    vx::launcher::OnCheckForUpdates(ActivePagePrinterId());
}

void CVxApp::OnStartAction()
{
    const int action = (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : int(GetProfileInt(u"Settings", u"StartAction", 1));
    if (vx::launcher::OnStartActionLauncher(action))
        return;
    UINT command = 0;
    switch (action) {
    case 2: command = kIdApplyStyle; break;
    case 3: command = kIdAutoFormat; break;
    case 4: command = ID_FILE_MRU_FIRST; break;
    case 5: command = ID_FILE_OPEN; break;
    default: break;
    }
    if (command && m_pMainWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, command, 0);
}

void CVxApp::OnHelpTopic(UINT nID)
{
    CString topic = u"about.html";
    if (nID == kIdLessonHelp) {
        CMainFrame* frame = GetMainFrame();
        const int mode = frame ? frame->GetMode() : -1;
        topic = mode == VX_MODE_SNAP      ? u"001/000301lessonSnap.html"
                : mode == VX_MODE_EXPRESS ? u"001/000901lessonExpress.html"
                : mode == VX_MODE_PROFESSIONAL ? u"001/003101lessonProfessional.html"
                                          : u"opening.html";
    }
    ShowHelpTopic(topic);
}

void CVxApp::OnFrameworkHelp(UINT nID)
{
    // The help's opening page stands for its contents.
    if (nID == ID_HELP_FINDER || nID == ID_HELP || nID == ID_DEFAULT_HELP)
        ShowHelpTopic(u"opening.html");
}

BOOL CVxApp::ShowHelpTopic(const CString& topic)
{
    // Help topics are HTML pages in the program folder's "help" folder.
    const QString base = QString::fromStdString(vx::ProgramFolder()) + QStringLiteral("/help/");
    const QString path = base + QString::fromUtf16(topic.View().data(), qsizetype(topic.GetLength()));
    if (topic.IsEmpty() || !QFileInfo(path).isFile()) {
        RtlAwareMessageBoxId(kIdpNoHelp, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The page is there: the desktop's browser shows it.
    OpenHelpPage(path);
    return TRUE;
}

namespace vx {
CDocument* GetActiveFrameDocOf(const CRuntimeClass* cls)
{
    auto* frame = vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd());
    CChildFrame* child = frame ? frame->GetActiveChildFrame() : nullptr;
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    return doc && cls && doc->IsKindOf(cls) ? doc : nullptr;
}
} // namespace vx
