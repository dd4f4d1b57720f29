// The add-in setup program's dialog (template 102): per office host whether its add-in is
// installed, what a click on the add-in does and whether the add-in asks each time; and the
// about box (template 100).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/officelinker/hosts.h"
#include "vx/ui/dlg.h"

namespace vx::officelinker {

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
};

// The version of this program's file as the about box shows it.
struct ProgramVersion {
    WORD part[4] = {0, 0, 0, 0};
};
// False when the program has no version.
bool GetProgramVersion(ProgramVersion& version);

class CSetupDlg : public CDialog {
public:
    // noAdd: only the stored values may change (the editor starts the program so).
    CSetupDlg(bool noAdd, OfficeAddinHosts& hosts, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // Every message of the dialog, with right-to-left reading when the dialog is laid out so.
    virtual int ShowMessage(const CString& text, const CString& caption, UINT flags);

    void OnApplyWord();
    void OnApplyExcel();
    void OnApplyOutlook();

    // 0 for every host, or a host's apply button for that host.
    void RefreshInstallState(int id);
    void RestrictToActions();
    // Writes the five values; true when anything differs from what was remembered.
    bool SaveActions();

    int RegisterWordAddin();
    int UnregisterWordAddin();
    int RegisterExcelAddin();
    int UnregisterExcelAddin();
    int RegisterOutlookAddin();
    int UnregisterOutlookAddin();
    // Add-ins of older versions left no files or servers on this system: nothing to remove.
    void RemoveOldWordTemplates() {}
    void RemoveOldExcelTemplates() {}
    void RemoveOldOutlookAddin() {}
    bool IsWordAddinInstalled() const;
    bool IsExcelAddinInstalled() const;
    bool IsOutlookAddinInstalled() const;

    bool IsNoAdd() const { return m_noAdd; }
    // Whether the host was found when the dialog started.
    bool IsHostPresent(AddinHost host) const { return m_present[int(host)]; }

protected:
    // The About command (0x10) of the window menu; the dialog's context menu offers it.
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int RegisterHost(AddinHost host);
    int UnregisterHost(AddinHost host);
    int ChangeHost(AddinHost host, bool install);
    void ApplyHost(AddinHost host);
    unsigned InstalledSet() const;
    void ShowAbout();

    bool m_noAdd;
    OfficeAddinHosts& m_hosts;
    bool m_present[3] = {false, false, false};
    // What the change test compares with: the lists' indexes and the show-dialog boxes.
    int m_rememberedAction[3] = {0, 0, 0};
    int m_rememberedShow[2] = {1, 1};
    // Bit 0 Writer, bit 1 Calc, bit 2 the mail client.
    unsigned m_installedAtStart = 0;
    bool m_showSuccess = true;
};

} // namespace vx::officelinker
