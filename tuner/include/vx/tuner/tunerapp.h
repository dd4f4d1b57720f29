// The settings program: its application object (one instance per user, the resource library,
// the command line, the printer list), the printer choice dialog and the printer list walks.
#pragma once

#include "vx/base/cstring.h"
#include "vx/ipc/lock.h"
#include "vx/ui/app.h"
#include "vx/ui/dlg.h"

#include <memory>
#include <vector>

class CVXPrinter;

// One instance: the lock file and the role a second start finds the first by.
inline constexpr char kTunerLockName[] = "Quillon_PrinterSetting";
inline constexpr char kTunerRole[] = "PrinterSettingWindow";
// The request a second start sends: restore the dialog and bring it to the front.
constexpr uint32_t kTunerRaiseRequest = 1;

constexpr DWORD kSupportedPrinterId = 0x5130;
bool IsSupportedPrinterId(DWORD printerId);
// The printer id of an entry (the media record's first word), 0 without a media record.
DWORD PrinterIdOf(const CVXPrinter& printer);
// Adds the installed printers of the family to the printer list (nothing is removed).
void RefreshPrinterList();
// The driver name of the last entry of that id; empty when none.
CString GetDriverNameForId(DWORD printerId);
// The printer names of the list's entries of that id, in list order.
std::vector<CString> PrinterNamesForId(DWORD printerId);

class CVxSelDlg : public CDialog {
public:
    explicit CVxSelDlg(CWnd* pParent = nullptr);
    // 0: choose a printer model (driver names), 1: one printer of the program's id.
    int m_mode = 0;
    DWORD m_resultId = 0;
    CString m_resultText;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // A double-click on a line chooses it, as OK does.
    void OnListDoubleClick();
    DECLARE_MESSAGE_MAP()
};

class CVxSetApp : public CWinApp {
public:
    CVxSetApp();
    ~CVxSetApp() override;

    // The parameters (without the program name); empty: the program's own arguments.
    void SetCommandLine(std::vector<CString> params) { m_params = std::move(params); m_paramsGiven = true; }
    BOOL InitInstance() override;
    DWORD GetPrinterId() const { return m_printerId; }
    const CString& GetCommandParameter() const { return m_parameter; }

private:
    std::vector<CString> m_params;
    bool m_paramsGiven = false;
    CString m_parameter;
    DWORD m_printerId = 0;
    vx::ipc::NamedLock m_lock;
    CString m_profileName, m_registryKey, m_appName;
};

CVxSetApp* GetTunerApp();
// The printer id read from the command-line parameter: its leading decimal digits, 0 without.
DWORD ParsePrinterIdParameter(const CString& parameter);
// Asks the running instance to restore and raise its dialog; false when none answers.
bool RaiseRunningInstance();
