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

    // Fills the size list for the printer; 0 when the printer cannot be found.
    BOOL FillSizeList(const CString& printerName);
    void SelectTab(int tab);
    void RebuildCategoryTabs();
    void FillPrinterTemplates();
    void FillCategory(const CString& folder);
    int GetTemplateFormat(const CString& path);
    int GetTabCount() const;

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
    std::map<std::u16string, int> m_paperNumbers;

private:
    void SetCells(const std::vector<CString>& folders, bool includeFirst);
    void UpdateNextButton();
    int SelectCurrentMedia();
};

} // namespace vx::launcher
