// The side bar's settings dialog (template 8551): which insert-list entries show and in which
// order, deleting remembered OLE classes, remembering them at all, and docking the bar. It
// works on a copy; the bar applies the result after OK.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/objdock.h"
#include "vx/ui/commctl.h"

#include <vector>

constexpr UINT VX_IDD_SIDEBAR_SETUP = 8551;
constexpr UINT VX_IDC_SETUP_LIST = 8581;
constexpr UINT VX_IDC_SETUP_RENAME = 8582;
constexpr UINT VX_IDC_SETUP_UP = 8583;
constexpr UINT VX_IDC_SETUP_DOWN = 8584;
constexpr UINT VX_IDC_SETUP_DELETE = 8586;
constexpr UINT VX_IDC_SETUP_OLE = 8587;
constexpr UINT VX_IDC_SETUP_DOCKED = 8588;

class CObjectDockSetup : public CDialogHelp {
public:
    explicit CObjectDockSetup(CWnd* pParent = nullptr);

    // Takes the bar's state before the dialog shows: the entries in their order, the OLE
    // flag, whether the bar is docked, and the favourites' names (a row may not take one).
    void TakeOver(const CObjectDockSettings& settings, BOOL docked, const std::vector<CString>& favoriteNames);

    // The side bar's small object icons for the list (not owned).
    void SetIcons(CImageList* small) { m_pIcons = small; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    // After OK: the entry at each position (every entry, the listed ones first), whether it
    // shows, and the positions of the entries deleted here.
    std::vector<UINT> m_order;
    std::vector<BOOL> m_shown;
    std::vector<int> m_deleted;
    BOOL m_bOleRegst = TRUE;
    BOOL m_bDocked = TRUE;

    CListCtrl m_list;
    // The up and down buttons show arrows.
    CIconButton m_up;
    CIconButton m_down;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void FillList();
    void UpdateButtons();
    void MoveSelected(int step);
    void DeleteSelected();
    int Selected() const;
    BOOL IsNameTaken(const CString& name, int row) const;

    std::vector<VxObjectProfile> m_entries;
    std::vector<UINT> m_initialOrder;
    std::vector<BOOL> m_isDeleted;
    std::vector<CString> m_favoriteNames;
    CImageList* m_pIcons = nullptr;
};
