// The two dialogs on the pages of a label: one puts the pages of the current document in a new
// order, the other picks one page of another label file.
#pragma once
#include "vx/document/vxdlg.h"

class CLayoutPage;
class CLayoutPageList;
class CVxDoc;

constexpr UINT VX_IDD_LAYOUT_MOVE = 2211;
constexpr int VX_IDC_MOVE_LIST = 2230;
constexpr int VX_IDC_MOVE_UP = 2231;
constexpr int VX_IDC_MOVE_DOWN = 2232;
constexpr UINT VX_IDD_LAYOUT_SELECT = 2212;
constexpr int VX_IDC_SELECT_LIST = 2243;

class CLayoutMoveDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CLayoutMoveDlg)
public:
    explicit CLayoutMoveDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // The pages take the order of the list; none is destroyed.
    void OnOK() override;

    // Set by the caller before the dialog is shown.
    CLayoutPageList* m_pageList = nullptr;
    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnMoveUp();
    void OnMoveDown();
    void UpdateButtons();
    // Up -1 or down +1; past either end the item goes round to the other end.
    void MoveSelection(int step);
    DECLARE_MESSAGE_MAP()
};

class CLayoutSelectDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CLayoutSelectDlg)
public:
    explicit CLayoutSelectDlg(CWnd* parent = nullptr);
    ~CLayoutSelectDlg() override;

    // Opens the label into the private document: its page count, 0 when it cannot be opened.
    int OpenLabel(LPCTSTR path);
    // The private document's active page (the chosen one after OK).
    CLayoutPage* GetChosenPage() const;
    CVxDoc* GetDocument() const { return m_document; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSelChange();
    void OnDblClk();
    DECLARE_MESSAGE_MAP()

private:
    CVxDoc* m_document = nullptr;
};
