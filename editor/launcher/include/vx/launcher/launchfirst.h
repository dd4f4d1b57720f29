// Page 0 of the launcher: printer and media size, the tab strip (0 a new blank layout, 1 the
// printer's templates, 2 and on the template categories), the folder cells, the file and
// history buttons and the box that keeps the launcher from showing at start.
#pragma once
#include "vx/launcher/launchsheet.h"
#include "vx/ui/cellgrid.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"

#include <map>
#include <string>

namespace vx::launcher {

constexpr int kIdcPrinterList = 10124;
constexpr int kIdcSizeList = 10125;
constexpr int kIdcCells = 10126;
constexpr int kIdcDontShow = 10127;
constexpr int kIdcTabs = 10156;
constexpr int kIdcOpenFile = 10122;
constexpr int kIdcHistory = 10123;
constexpr int kIdcUpdateIcon = 10153;
constexpr int kIdcUpdateText = 10152;
constexpr int kIdcHelpIcon = 10155;
constexpr int kIdcHelpText = 10154;
// Commands the link statics post to the main window.
constexpr UINT kIdCheckForUpdates = 805;
constexpr UINT kIdUserGuide = 803;

// The tab a remembered one opens on: the last tab when fewer exist.
int ClampLaunchTab(int remembered, int tabCount);

class CLaunchDlg : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CLaunchDlg)
public:
    CLaunchDlg();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Fills the size list for the printer; 0 when the printer cannot be found.
    BOOL FillSizeList(const CString& printerName);
    void SelectTab(int tab);
    void RebuildCategoryTabs();
    void FillPrinterTemplates();
    void FillCategory(const CString& folder);
    int GetTemplateFormat(const CString& path);
    int GetTabCount() const;
    // The installed printers, filled once, the first time the list drops down.
    void FillPrinterList();
    // Runs the history dialog; OK of it ends the sheet with Cancel, so that it creates nothing.
    void OnHistory();

    CMultiCell m_cells;
    CTabCtrl m_tabs;
    CComboBox m_printers;
    CComboBox m_sizes;
    CString m_printerName;
    CString m_selectedFolder;
    DWORD m_media = 0;
    int m_tab = 0;
    BOOL m_openedAtStart = FALSE;
    BOOL m_dontShow = FALSE;
    BOOL m_printersFilled = FALSE;
    // The history dialog while it runs.
    class CHistoryDlg* m_history = nullptr;
    std::map<std::u16string, int> m_paperNumbers;

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void PostToMainWindow(UINT command);
    void SetCells(const std::vector<CString>& folders, bool includeFirst);
    void UpdateNextButton();
    int SelectCurrentMedia();
};

} // namespace vx::launcher
