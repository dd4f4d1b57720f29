// The transfer progress dialog: runs a transfer job on its worker while the dialog shows the
// progress, modal on the user-interface thread.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/animate.h"
#include "vx/ui/commctl.h"
#include "vx/ui/dlg.h"

#include <functional>
#include <thread>
#include <vector>

class CDevProgDlg;

// The dialog's template, its controls, the file text's format and the animations its callers
// show (sending from a backup folder, from a settings folder, receiving).
constexpr UINT IDD_TRANSFER_PROGRESS = 179;
constexpr UINT IDC_TRANSFER_BAR = 3010;
constexpr UINT IDC_TRANSFER_FILE = 3011;
constexpr UINT IDC_TRANSFER_PERCENT = 3012;
constexpr UINT IDC_TRANSFER_ANIMATE = 3013;
constexpr UINT IDS_TRANSFER_FILE = 3015;
constexpr UINT IDR_AVI_SEND = 183;
constexpr UINT IDR_AVI_SEND_SETTINGS = 184;
constexpr UINT IDR_AVI_RECEIVE = 192;

// There is never more than one: the dialog and its callback share process-wide state. The
// callback runs on the worker and only posts to the dialog; the dialog's window is touched on
// the user-interface thread alone.
class CTrProgressDlg : public CDialog {
public:
    using Job = std::function<int(const std::vector<CString>&)>;

    // Clears the transfer progress (total, bytes done, current length and name, cancel).
    explicit CTrProgressDlg(CWnd* pParent = nullptr);
    ~CTrProgressDlg() override;

    // The job the worker runs with the list (null: an empty one).
    static void SetJob(Job job, const std::vector<CString>* list);
    void SetAnimation(UINT id) { m_nAnimationId = WORD(id); }
    UINT GetAnimation() const { return m_nAnimationId; }
    // Waits for the worker when one was started; false when none was.
    bool JoinWorker();

    // The worker's entry: runs the job, then posts IDOK to the dialog.
    static int TransferThreadProc(HWND hDlg);
    // The transports' progress callback (percent of the current file): FALSE stops the job.
    static BOOL TransferProgressCallback(int percent);

    // The dialog while it is open (null otherwise), the device window it made and the last
    // overall percentage put on the bar.
    static CTrProgressDlg* GetOpenDialog();
    static CDevProgDlg* GetDeviceWindow();
    static int GetShownPercent();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The callback's posted news: shows the latest state.
    LRESULT OnProgressNews(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CAnimateCtrl m_animate;
    CProgressCtrl m_progress;
    std::thread m_worker;
    WORD m_nAnimationId = IDR_AVI_SEND_SETTINGS;
};

// The transfer engine's run hook: the job on a worker, the dialog showing the animation, with
// the transfer lock held on the user-interface thread for the whole dialog.
void RunTransferWithProgress(const std::function<void()>& job, UINT animation);

// Used by packages.
// The synchronised import dialog (template 194) opening on the choice: IDOK with the choice
// (0 replace, 1 replace older, 2 skip, 3 add) or IDCANCEL.
INT_PTR RunSyncImportDialog(int& choice);
