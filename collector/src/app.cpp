// The collector's start-up: resource library, command line, silent collection, one window.
#include "vx/collector/app.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/collector/datamanage.h"
#include "vx/ipc/connection.h"
#include "vx/ipc/lock.h"
#include "vx/ipc/server.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <atomic>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace vx::collector {

// Starts the collector: the command line becomes flags, a silent run collects and writes its
// archive at once, and without the silent flag a single window opens until the user closes it.
// InitInstance loads the resource library first, does the silent work before it tries the instance
// lock, and answers a second start's request while the dialog runs. ExitInstance also has to cope
// with an InitInstance that stopped early, since main calls it either way.
void CCmdLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    if (!bFlag) {
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
        return;
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    const std::u16string_view text(pszParam ? pszParam : u"");
    if (text == u"s")
        m_silent = TRUE;
    else if (text.substr(0, 2) == u"f:")
        m_archivePath = CString(std::u16string(text.substr(2)).c_str());
    else if (text == u"pv")
        m_pv = TRUE;
}

// One leading "/" or "-" marks a flag and is cut off before ParseParam sees it, so "/f:/tmp/a.zip"
// arrives as "f:/tmp/a.zip" and gives the path "/tmp/a.zip". An empty parameter fails the length
// test before p[0] is read.
void ParseCollectorCommandLine(CCmdLineInfo& info, const std::vector<CString>& params)
{
    for (size_t i = 0; i < params.size(); ++i) {
        const CString& p = params[i];
        const BOOL last = i + 1 == params.size();
        const bool flag = p.GetLength() > 0 && (p[0] == u'/' || p[0] == u'-');
        if (flag)
            info.ParseParam(p.GetString() + 1, TRUE, last);
        else
            info.ParseParam(p.GetString(), FALSE, last);
    }
}

// main asks this before it creates QApplication, and InitInstance tests the same two conditions
// again, so the two places must change together.
bool IsSilentRun(const std::vector<CString>& params)
{
    CCmdLineInfo info;
    ParseCollectorCommandLine(info, params);
    return info.m_silent && !info.m_archivePath.IsEmpty();
}

CvxgatherApp::CvxgatherApp() : CWinApp(u"vxgather") {}

CvxgatherApp::~CvxgatherApp() = default;

BOOL CvxgatherApp::InitInstance()
{
    // The resource library beside the program; without it the program ends silently.
    m_resources = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libvxcltres.so");
    if (!m_resources)
        return FALSE;
    vx::SetResourceLibrary(m_resources);

    CCmdLineInfo info;
    ParseCollectorCommandLine(info, m_params);
    if (info.m_silent && !info.m_archivePath.IsEmpty()) {
        m_silentRun = TRUE;
        RunSilentCollection(vx::NativePath(info.m_archivePath.View()), info.m_pv != FALSE);
    }

    // One windowed instance: the lock file, and the role through which a second start brings
    // the running window to the front.
    vx::ipc::NamedLock lock;
    // A lock that cannot be opened does not keep the window away, while one held elsewhere does.
    // The lock object lives until this function returns and so spans the whole modal dialog.
    const bool opened = lock.Open(kCollectorRole);
    if (opened && !lock.TryLock()) {
        if (!m_silentRun) {
            vx::ipc::Connection running = vx::ipc::Connection::ConnectRole(kCollectorRole);
            if (running.IsOpen())
                running.Call(kReqShowWindow, {}, 5000);
        }
        return FALSE;
    }

    SetRegistryKey(u"アプリケーション ウィザードで生成されたローカル アプリケーション");
    CvxgatherDlg dlg;
    m_pMainWnd = &dlg;
    if (!info.m_silent) {
        // A request queued while the window closes finds it gone.
        auto alive = std::make_shared<std::atomic<bool>>(true);
        vx::ipc::RequestServer server;
        server.Start(kCollectorRole, [&dlg, alive](vx::ipc::Session&, vx::ipc::Request& request) {
            vx::ipc::Reply reply;
            if (request.code != kReqShowWindow) {
                reply.status = vx::ipc::kStatusUnknownRequest;
                return reply;
            }
            if (QCoreApplication* app = QCoreApplication::instance()) {
                // The lambda is queued to the application's thread, where widgets may be touched,
                // so the reply does not tell whether the window came forward. Its own copy of
                // alive stays readable after this block has ended.
                QMetaObject::invokeMethod(
                    app,
                    [&dlg, alive] {
                        if (!*alive)
                            return;
                        QWidget* w = dlg.GetSafeHwnd() ? dlg.GetWidget() : nullptr;
                        if (!w)
                            return;
                        if (dlg.IsIconic())
                            dlg.ShowWindow(SW_RESTORE);
                        w->raise();
                        w->activateWindow();
                    },
                    Qt::QueuedConnection);
            }
            return reply;
        });
        m_windowShown = TRUE;
        dlg.DoModal();
        server.Stop();
        *alive = false;
    }
    m_pMainWnd = nullptr;
    return FALSE;
}

int CvxgatherApp::ExitInstance()
{
    vx::SetResourceLibrary(nullptr);
    m_resources.reset();
    CDataManage::DestroyInstance();
    return CWinApp::ExitInstance();
}

} // namespace vx::collector
