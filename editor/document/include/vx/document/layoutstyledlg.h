// The layout-style dialog: style categories (the folders of the user's and the shipped
// layout styles) in a tree, the styles of the chosen category as thumbnails.
#pragma once
#include "vx/document/layoutfileview.h"
#include "vx/document/vxdlg.h"
#include "vx/ui/treeref.h"

#include <vector>

class CVxDoc;

constexpr UINT VX_IDD_LAYOUT_STYLE = 4500;
constexpr int VX_IDC_STYLE_TREE = 4521;
constexpr int VX_IDC_STYLE_VIEW = 4522;

class CLayoutStyleDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CLayoutStyleDlg)
public:
    explicit CLayoutStyleDlg(CWnd* parent = nullptr);
    ~CLayoutStyleDlg() override;

    BOOL OnInitDialog() override;
    // Takes the selected style when there is one; nothing happens without.
    void OnOK() override;

    // The style file: where the dialog starts, and the choice after OK.
    CString m_path;
    // The label the style is for (may be null): its paper picks the first style shown and
    // remembers the choice.
    CVxDoc* m_document = nullptr;
    CTreeCtrlEx m_tree;
    CLayoutFileView m_view;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT OnDrawItem(WPARAM id, LPARAM item);
    void OnTreeSelChanged(NMHDR* note, LRESULT* result);
    void OnViewSelChange();
    void OnViewDblClk();
    DECLARE_MESSAGE_MAP()

private:
    void FillCategories();
    void FillView();
    // The folder a tree item stands for (empty for the root).
    CString FolderOf(const CTreeItemRef& item) const;
    // Owned folder paths, the tree items' data.
    std::vector<CString*> m_folders;
};

// Runs the dialog for the document: TRUE after OK, with the chosen style's path.
BOOL RunLayoutStyleDialog(CVxDoc* doc, CString& path);
