// The collector's window: Collect gathers everything into the data store, the tree shows it by
// category with each entry's details in the list or the text, Save writes the archive.
#pragma once

#include "vx/collector/datamanage.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <map>
#include <memory>
#include <string>

namespace vx::collector {

// Control and string ids of the window.
constexpr int IDC_COLLECT = 1000;
constexpr int IDC_TREE = 1001;
constexpr int IDC_LIST = 1002;
constexpr int IDC_SAVE = 1003;
constexpr int IDC_EXPLANATION = 1005;
constexpr int IDC_TEXT = 1020;
constexpr int IDC_LABEL1 = 306;
constexpr int IDC_LABEL2 = 307;

class CListCtrlEx : public CListCtrl {
public:
    // Inserts the row (a right-to-left list gets U+202A before the text); the row's index.
    int InsertListItem(int row, const std::u16string& text);
};

// The details of one tree entry.
class ITreeItem {
public:
    virtual void Show() = 0;
    virtual ~ITreeItem() = default;
};

class CvxgatherDlg : public CDialog {
public:
    CvxgatherDlg();
    ~CvxgatherDlg() override;
    BOOL OnInitDialog() override;

    void OnCollect();
    void OnSave();
    void OnQuit();
    // 1 when done (saved or cancelled), 0 to ask again.
    int SaveOnce();

    CTreeCtrl& Tree() { return m_tree; }
    CListCtrlEx& List() { return m_list; }
    CEdit& Text() { return m_text; }
    // The private folder the last save exported into (removed by Cancel).
    const std::string& OutputFolder() const { return m_outputFolder; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestroy();
    void OnCancel() override { OnQuit(); }
    DECLARE_MESSAGE_MAP()

private:
    void BuildSystemNode();
    void BuildApplicationNodes();
    void BuildDriverNodes();
    void BuildPrinterSettingNodes(const std::u16string& driverName, HTREEITEM parent);
    void BuildPrintVolumeNodes();
    HTREEITEM AddEntry(const std::u16string& text, HTREEITEM parent, std::unique_ptr<ITreeItem> view);
    void DeleteViews();
    void ClearList();
    void EnableDetails(BOOL enable);

    std::map<int, std::unique_ptr<ITreeItem>> m_views;
    int m_nextKey = 1;
    CListCtrlEx m_list;
    CTreeCtrl m_tree;
    CEdit m_text;
    std::string m_outputFolder;
};

} // namespace vx::collector
