// The favourites page of the Express bar: the side bar's favourite objects, to be inserted
// into the label. The list and its editing belong to the side bar, which this page asks.
#pragma once
#include "vx/frame/proppage.h"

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

protected:
    void OnAddClicked();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam);

    int m_viewStyle = 0;
    UINT m_viewCommand = 0;
    BOOL m_keyEditing = TRUE;
    BOOL m_labelEditing = FALSE;
    DECLARE_MESSAGE_MAP()
};
