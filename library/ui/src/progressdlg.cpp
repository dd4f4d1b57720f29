// The transfer progress dialog. The job and the progress callback run on the worker; the
// callback keeps what is to be shown in a shared record and posts one notice to the dialog,
// whose handler puts it on the controls on the user-interface thread.
#include "vx/archive/progressdlg.h"

#include "vx/archive/folderproptydlg.h"
#include "vx/contents/helpers.h"
#include "vx/libtransfer/transfer.h"
#include "vx/ui/app.h"
#include "vx/ui/res.h"

#include <atomic>
#include <mutex>

namespace {

using vx::xfer::GetTransferProgress;

constexpr UINT kMsgProgressNews = WM_APP + 0x125;
constexpr int kShownNameLength = 32;

// What the callback has for the dialog, taken by the dialog's handler.
struct News {
    CString fileText;
    int percent = 0;
    bool cancelEnabled = false;
    bool showDevice = false;
};

std::atomic<CTrProgressDlg*> g_open{nullptr};
std::atomic<HWND> g_openWindow{nullptr};
std::atomic<bool> g_deviceShown{false};
std::atomic<bool> g_newsPosted{false};
std::atomic<int> g_shownPercent{0};
// User-interface thread only.
CDevProgDlg* g_device = nullptr;
// Set before the worker starts and read by it.
CTrProgressDlg::Job g_job;
const std::vector<CString>* g_jobList = nullptr;
std::mutex g_newsMutex;
News g_news;

int EngineAnswer(int percent) { return CTrProgressDlg::TransferProgressCallback(percent) ? 1 : 0; }

// The file name as the dialog shows it: no leading "~", at most 32 characters and "...", the
// file-name escapes turned back.
CString DisplayName(CString name)
{
    name.TrimLeft(u'~');
    if (name.GetLength() > kShownNameLength)
        name = name.Left(kShownNameLength) + u"...";
    return vx::contents::UnescapeFileName(name);
}

} // namespace

BEGIN_MESSAGE_MAP(CTrProgressDlg, CDialog)
    ON_MESSAGE(kMsgProgressNews, OnProgressNews)
END_MESSAGE_MAP()

CTrProgressDlg::CTrProgressDlg(CWnd* pParent) : CDialog(IDD_TRANSFER_PROGRESS, pParent)
{
    GetTransferProgress().Clear();
}

CTrProgressDlg::~CTrProgressDlg()
{
    JoinWorker();
    if (g_open.load() == this) {
        vx::xfer::SetProgressAnswer(nullptr);
        g_open = nullptr;
        g_openWindow = nullptr;
    }
}

void CTrProgressDlg::SetJob(Job job, const std::vector<CString>* list)
{
    g_job = std::move(job);
    g_jobList = list;
}

bool CTrProgressDlg::JoinWorker()
{
    if (!m_worker.joinable())
        return false;
    m_worker.join();
    return true;
}

CTrProgressDlg* CTrProgressDlg::GetOpenDialog() { return g_open.load(); }
CDevProgDlg* CTrProgressDlg::GetDeviceWindow() { return g_device; }
int CTrProgressDlg::GetShownPercent() { return g_shownPercent.load(); }

void CTrProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TRANSFER_ANIMATE, m_animate);
    DDX_Control(pDX, IDC_TRANSFER_BAR, m_progress);
}

BOOL CTrProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    g_device = new CDevProgDlg(nullptr);
    if (!g_device->CreateHidden()) {
        delete g_device;
        g_device = nullptr;
    }
    if (LPCTSTR name = AfxGetAppName(); name && *name)
        SetWindowText(name);
    GetTransferProgress().cancelRequested = false;
    if (m_animate.Open(m_nAnimationId) && !m_animate.IsPlaying())
        m_animate.Play(0, 0xFFFF, UINT(-1));
    g_deviceShown = false;
    g_newsPosted = false;
    g_shownPercent = 0;
    {
        std::lock_guard lock(g_newsMutex);
        g_news = News();
    }
    g_openWindow = m_hWnd;
    g_open = this;
    vx::xfer::SetProgressAnswer(&EngineAnswer);
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    // The file text and "0 %" at once, not only when the notice arrives.
    TransferProgressCallback(0);
    OnProgressNews(0, 0);
    UpdateData(FALSE);
    if (g_job)
        m_worker = std::thread(&CTrProgressDlg::TransferThreadProc, m_hWnd);
    return TRUE;
}

int CTrProgressDlg::TransferThreadProc(HWND hDlg)
{
    static const std::vector<CString> kNone;
    const int result = g_job ? g_job(g_jobList ? *g_jobList : kNone) : 0;
    // The dialog closes on its own thread.
    ::PostMessageW(hDlg, WM_COMMAND, IDOK, 0);
    return result;
}

BOOL CTrProgressDlg::TransferProgressCallback(int percent)
{
    vx::xfer::TransferProgress& progress = GetTransferProgress();
    const HWND dialog = g_openWindow.load();
    const ULONGLONG total = progress.jobTotal.load();
    if (!dialog || total == 0 || percent < 0 || percent > 100)
        return FALSE;
    if (g_deviceShown.load())
        return TRUE;
    News news;
    news.cancelEnabled = progress.cancelAllowed.load();
    news.fileText.Format(vx::LoadStringOrEmpty(IDS_TRANSFER_FILE).GetString(),
                         DisplayName(progress.CurrentName()).GetString());
    // In 64 bits: a body of tens of megabytes times a percentage does not fit 32.
    const ULONGLONG overall =
        (ULONGLONG(progress.currentLength.load()) * ULONGLONG(percent) / 100 + progress.bytesDone.load()) * 100 / total;
    if (overall <= 100)
        g_shownPercent = int(overall);
    news.percent = g_shownPercent.load();
    if (overall >= 100) {
        // The printer still works on what it got: the device window takes the dialog's place.
        news.showDevice = true;
        g_deviceShown = true;
    }
    {
        std::lock_guard lock(g_newsMutex);
        g_news = news;
    }
    if (!g_newsPosted.exchange(true))
        ::PostMessageW(dialog, kMsgProgressNews, 0, 0);
    return progress.cancelRequested.load() ? FALSE : TRUE;
}

LRESULT CTrProgressDlg::OnProgressNews(WPARAM, LPARAM)
{
    g_newsPosted = false;
    News news;
    {
        std::lock_guard lock(g_newsMutex);
        news = g_news;
    }
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(news.cancelEnabled);
    CString shown;
    GetDlgItemText(IDC_TRANSFER_FILE, shown);
    if (shown != news.fileText)
        SetDlgItemText(IDC_TRANSFER_FILE, news.fileText);
    m_progress.SetPos(news.percent);
    CString percent;
    percent.Format(u"%d %%", news.percent);
    GetDlgItemText(IDC_TRANSFER_PERCENT, shown);
    if (shown != percent)
        SetDlgItemText(IDC_TRANSFER_PERCENT, percent);
    // Without a device window the dialog stays, so that something shows the job is running.
    if (news.showDevice && g_device && IsWindowVisible()) {
        ShowWindow(SW_HIDE);
        g_device->ShowWindow(SW_SHOW);
        g_device->UpdateWindow();
    }
    return 0;
}

BOOL CTrProgressDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter never closes the dialog: only the end of the job does.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN)
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CTrProgressDlg::OnOK()
{
    if (g_device) {
        g_device->DestroyWindow();
        g_device = nullptr;
    }
    vx::xfer::SetProgressAnswer(nullptr);
    EndDialog(IDOK);
    g_open = nullptr;
    g_openWindow = nullptr;
}

void CTrProgressDlg::OnCancel()
{
    // The job stops at its next callback and closes the dialog then. Esc or the window's
    // close box ask nothing while the button says a cancel is not possible now.
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (!cancel || cancel->IsWindowEnabled())
        GetTransferProgress().cancelRequested = true;
}

void RunTransferWithProgress(const std::function<void()>& job, UINT animation)
{
    vx::xfer::TransferProgress& progress = GetTransferProgress();
    // The engine set the job's total before it handed the job over; the dialog clears it.
    const ULONGLONG total = progress.jobTotal.load();
    std::lock_guard lock(vx::xfer::TransferLock());
    CTrProgressDlg dlg(AfxGetMainWnd());
    progress.jobTotal = total;
    CTrProgressDlg::SetJob(
        [&job](const std::vector<CString>&) {
            job();
            return 0;
        },
        nullptr);
    dlg.SetAnimation(animation);
    const INT_PTR shown = dlg.DoModal();
    // Without its dialog the job still runs, so that its status is its own and not an old one.
    if (!dlg.JoinWorker() && shown == -1) {
        std::thread worker(job);
        worker.join();
    }
    CTrProgressDlg::SetJob({}, nullptr);
}
