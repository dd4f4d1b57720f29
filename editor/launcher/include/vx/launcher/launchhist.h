// The launcher's history dialog: the recently used layouts that still exist, a preview of the
// chosen one, OK opens it through the application.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/ui/commctl.h"

#include <memory>
#include <vector>

class CLayoutView;
class CVeDoc;

namespace vx::launcher {

constexpr UINT kIddHistory = 10107;
constexpr int kIdcHistoryPreview = 10232;
constexpr int kIdcHistoryList = 10233;

// The application's recent layouts, newest first: "File1".."File<MaxMRU>" of the profile's
// "Recent File List"; empty entries kept as they stand.
std::vector<CString> RecentLayoutFiles();

class CHistoryDlg : public CDialogHelp {
public:
    explicit CHistoryDlg(CWnd* pParent = nullptr);
    ~CHistoryDlg() override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;

    CListCtrl m_list;
    CString m_path;
    CLayoutView* m_preview = nullptr;
    CVeDoc* m_previewDoc = nullptr;
    // The document the preview shows; null until a row was chosen.
    CVeDoc* m_shown = nullptr;

private:
    void DestroyPreviewDoc();
};

} // namespace vx::launcher
