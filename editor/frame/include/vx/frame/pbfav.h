// The favourites page of the Express bar: the side bar's favourite objects, to be inserted
// into the label. The list and its editing belong to the side bar, which this page asks.
#pragma once
#include "vx/frame/proppage.h"
#include "vx/frame/sidebardock.h"

constexpr UINT VX_IDD_NAVI_FAVORITE = 8112;
constexpr UINT VX_IDC_FAV_TITLE = 6570;
constexpr UINT VX_IDC_FAV_ADD = 658;
constexpr UINT VX_IDC_FAV_LIST = 8151;

namespace vx {
// The side bar's view command of a favourites view style (0 to 3; others as 0).
UINT FavoriteViewCommand(int style);
} // namespace vx

class CNaviFavorite : public CNaviDlg {
    DECLARE_DYNCREATE(CNaviFavorite)
public:
    // Reads "FavListViewStyle" of "ExpPropertyBar".
    CNaviFavorite();
    // Writes the section again with the style alone.
    ~CNaviFavorite() override;

    // FALSE without a side bar to take the favourites from.
    BOOL OnInitDialog() override;
    int GetViewStyle() const { return m_viewStyle; }
    UINT GetViewCommand() const { return m_viewCommand; }

    // Each time the page shows, the favourites folder is read again.
    void ReloadList() override { FillList(TRUE); }
    // The side bar's favourites, read from their folder when forced (or never read).
    void FillList(BOOL force);
    // Edits the name of the first selected favourite (the side bar's rename command).
    void StartRename();
    // Delete, F2 and F5 while no name is edited; then the page's own keys.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The side bar the favourites come from: the main frame's unless set before the window.
    CSideBarDock* m_pSideBar = nullptr;
    // The favourites as the side bar lists them; item data = the index of the name.
    CObjectDockListCtrl m_list;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void DeleteSelected();
    // The side bar's own list follows when it shows the favourites.
    void RefreshSideBar();
    void OnAddClicked();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam);

    int m_viewStyle = 0;
    UINT m_viewCommand = 0;
    BOOL m_keyEditing = TRUE;
    BOOL m_labelEditing = FALSE;
    DECLARE_MESSAGE_MAP()
};
