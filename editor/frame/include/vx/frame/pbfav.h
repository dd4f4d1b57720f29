// The favourites page of the Express bar: the side bar's favourite objects, to be inserted
// into the label by a click, Enter, the list's menu or a drag. The favourites and their editing
// belong to the side bar, which this page asks.
#pragma once
#include "vx/frame/listdrag.h"
#include "vx/frame/proppage.h"
#include "vx/frame/sidebardock.h"
#include "vx/ui/imagelist.h"

class CMenu;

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

    // The help topic over the list: the side bar's favourites list's; elsewhere none.
    static constexpr LRESULT kListHelp = ((LRESULT(VX_IDD_SIDEBAR) + 0x8000) << 16) + 11201;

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

    // Inserts the selected favourites into the active label view: at a view client point, or
    // at the view's default place. A file that does not insert has the list read again.
    void InsertSelected(const POINT* point);
    // Moves the favourite shown at from onto the place of the one shown at to (the side bar's
    // favourites and their thumbnails follow).
    void MoveFavorite(int from, int to);
    // Dragging an item (screen coordinates): released over the list it moves onto the item
    // under the pointer, over a label view the selected favourites are inserted there.
    void BeginListDrag(int item, CPoint press, CPoint pointer);
    // Where the pointer is now (CListDrag::kOverList ...).
    int MoveListDrag(CPoint screen);
    void EndListDrag(CPoint screen);
    BOOL IsDragging() const { return m_drag.IsDragging(); }
    // The list item under a screen point, -1 for none.
    int ListItemAt(CPoint screen) const;
    // The status bar over the list, as the side bar's favourites show it: over an item (-1:
    // empty space) the prompt to insert it; once the pointer has left, the idle text again.
    void ShowListStatus(int item);
    void LeaveListStatus() { vx::LeaveListStatus(m_bListStatus); }
    // The side bar's list menu (8553) as this list shows it: only insert, delete, rename and
    // the view styles; the first three greyed without a label view or an item under the pointer.
    void PrepareListMenu(CMenu& popup, int itemUnderPointer);
    void ShowListMenu(CPoint screen);

    // The side bar the favourites come from: the main frame's unless set before the window.
    CSideBarDock* m_pSideBar = nullptr;
    // The favourites as the side bar lists them; item data = the index of the name.
    CObjectDockListCtrl m_list;
    // The last press or release on the list held Ctrl or Shift.
    BOOL m_bClickWithCtrlOrShift = FALSE;

protected:
    // 8756 (not with Ctrl or Shift down), 8757, 8755 and the view styles 8750 to 8753.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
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
    // A status text of the list is showing.
    BOOL m_bListStatus = FALSE;
    CListDrag m_drag;
    DECLARE_MESSAGE_MAP()
};
