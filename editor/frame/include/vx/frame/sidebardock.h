// The side bar as the main frame's docked control bar (template 8550, bar 59504): four tab
// buttons switch its pane between the insert list, the favourites, the order grid and the
// extras; clicking the current tab again folds the pane to the button column. The order grid,
// the stored insert list, the favourites and the extras page are the order pane's
// (vx/frame/sidebar.h); the bar shows them and turns clicks and commands into inserts.
#pragma once
#include "vx/frame/iconbtn.h"
#include "vx/frame/listdrag.h"
#include "vx/frame/sidebar.h"
#include "vx/ui/bars.h"
#include "vx/ui/commctl.h"
#include "vx/ui/imagelist.h"

#include <cstdint>

class CMenu;
class QImage;

// The side bar's small button pictures, drawn here: an arrow to the left, right, top or bottom
// (0 to 3), or a plus (4), dark on magenta, which is left out (VX_SIDEBAR_PICTURE_GROUND).
QImage VxSideBarPicture(int kind, int size);
constexpr COLORREF VX_SIDEBAR_PICTURE_GROUND = RGB(255, 0, 255);

constexpr UINT VX_IDD_SIDEBAR = 8550;
constexpr UINT VX_ID_SIDEBAR = 59504;
constexpr UINT VX_IDS_SIDEBAR = 8700;
constexpr UINT VX_IDM_SIDEBAR_LIST = 8553;
constexpr UINT VX_IDM_SIDEBAR_ORDER = 8554;
constexpr UINT VX_IDC_SIDEBAR_LIST = 8570;
constexpr UINT VX_IDC_SIDEBAR_HEAD = 8572;
constexpr UINT VX_IDC_SIDEBAR_COLLAPSE = 8573;
constexpr UINT VX_IDC_SIDEBAR_ADDFAV = 658;
constexpr UINT VX_IDC_SIDEBAR_TAB0 = 3640; // 3640 ... 3643: tabs 0 to 3
constexpr UINT VX_IDC_SIDEBAR_TAB3 = 3643;
// The list's commands.
constexpr UINT VX_ID_SBLIST_LARGE = 8750; // 8750 ... 8753: large, small, list, details
constexpr UINT VX_ID_SBLIST_DETAILS = 8753;
constexpr UINT VX_ID_SBLIST_CLEARHISTORY = 8754;
constexpr UINT VX_ID_SBLIST_RENAME = 8755;
constexpr UINT VX_ID_SBLIST_INSERT = 8756;
constexpr UINT VX_ID_SBLIST_DELETE = 8757;
constexpr UINT VX_ID_SBLIST_HIDE = 8758;
constexpr UINT VX_ID_SBLIST_DOCK = 8759;
constexpr UINT VX_ID_SBLIST_SETTINGS = 8760;
// 0x46E to the label view: insert the kind (wParam) at a client point (x low, y high word).
constexpr UINT VXM_INSERT_KIND_AT = 0x46E;
constexpr UINT VX_IDS_SBLIST_COLUMNS = 8712;
constexpr UINT VX_IDS_SBLIST_INSERT_PROMPT = 8711;
// "Kedvenc|Előzmény": what a favourite and a history item are called in that prompt.
constexpr UINT VX_IDS_SBLIST_ITEM_KINDS = 8710;

// The part of a resource string after its line break (the whole string without one).
CString VxShortResourceText(UINT id);

enum VxSideBarTab { VX_SBTAB_INSERT = 0, VX_SBTAB_FAVORITES = 1, VX_SBTAB_ORDER = 2, VX_SBTAB_EXTRAS = 3, VX_SBTAB_HISTORY = 4 };

// The list of tabs 0, 1 and 4; the bar handles what happens in it.
class CObjectDockListCtrl : public CListCtrl {
public:
    // 8750 ... 8753: icon, small icon, list or report style.
    void SetViewStyle(UINT command);
    // The columns of a tab from string 8712: the name, and the comments (tab 0) or the time
    // added (tabs 1 and 4).
    void SetupColumns(int tab);
};

// A tab button: a tab shape filled with a gradient (lighter while the pointer is over it),
// outlined, its image or caption on five sixths of the height.
class CSideBarBtn : public CIconButton {
public:
    CSideBarBtn();
    // Gradient colours of a resting button (opaque ARGB).
    std::uint32_t m_first;
    std::uint32_t m_second;

protected:
    void DrawFace(QImage& image, QRect& rect, UINT state) override;
};

class CSideBarDock : public CDialogBar {
    DECLARE_DYNAMIC(CSideBarDock)
public:
    CSideBarDock();
    ~CSideBarDock() override;

    // Template 8550 as bar 59504, docked at the right, set up from the profile.
    BOOL Create(CWnd* parent);
    // Reads "ObjectDock", binds the list, puts the order pane over its placeholder and fills
    // the current tab.
    BOOL Init();
    // Tab 0 refills the insert list; 1 (and 4) the favourites (history), read from the folder
    // again with force; 2 the order grid of the active document.
    void RefreshTab(int tab, BOOL force);
    void RefreshCurrentTab() { RefreshTab(m_nTab, FALSE); }
    BOOL SelectTab(int tab);
    // The active document or its page is not the one seen last: the kinds' availability is
    // asked again and the current tab refreshed with force. Without a label view the order
    // grid lets go of its cells. Checked at every idle notice of the frame.
    void OnDocumentChanged();
    // Marks the kinds that cannot be used here unavailable.
    void ApplyAvailability();
    int GetCurrentTab() const { return m_nTab; }
    BOOL IsPaneShown() const { return m_bPaneShown; }
    // The docked bar's width with the pane folded: from the tab buttons' left edge, as the
    // template places them, to the bar's right edge, plus 4.
    int GetFoldedWidth() const { return m_nFoldedWidth; }
    // A tab button's click (the click filter of the buttons applies): the current tab folds or
    // unfolds the pane, another one is selected (and unfolds it).
    void OnTabClicked(int tab);
    // Inserts the list's selected items: built-in kinds at a view client point (0x46E) or as
    // the insert command to the main frame; favourites and history as their files.
    void InsertSelected(const POINT* point);
    // The settings dialog's result: the order, shown flags and deleted positions go to the
    // stored list, tab 0 refilled.
    void ApplySettings(const std::vector<UINT>& order, const std::vector<BOOL>& shown, const std::vector<int>& deleted);
    // Dragging list items: the item's picture follows the pointer, held where the item was
    // pressed; released over the list the dragged item moves onto the item under the pointer;
    // over a label view (not on the order tab) the selected items are inserted there;
    // elsewhere nothing happens and the picture is not shown. Screen coordinates.
    void BeginListDrag(int item, CPoint press, CPoint pointer);
    enum {
        kDragOverList = CListDrag::kOverList,
        kDragOverView = CListDrag::kOverView,
        kDragElsewhere = CListDrag::kElsewhere
    };
    // Where the pointer is now (kDragOverList ...).
    int MoveListDrag(CPoint screen);
    void EndListDrag(CPoint screen);
    BOOL IsDragging() const { return m_drag.IsDragging(); }
    // The status bar over the list: over an item (-1: empty space) the prompt to insert it;
    // once the pointer has left, the idle text again.
    void ShowListStatus(int item);
    void LeaveListStatus();
    // The list item under a screen point, -1 for none.
    int ListItemAt(CPoint screen) const;
    // Moves the item of the list shown at from onto the place of the item at to (tab 0: the
    // stored order; tab 1: the favourites).
    void MoveListItem(int from, int to);
    // The list's context menu, prepared as it would show (menu 8553).
    void PrepareListMenu(CMenu& popup, int itemUnderPointer);
    // The order grid's context menu, prepared as it would show for the selected cell: the
    // view's stacking sub-menu (menu 2200) first, the items that cannot move the cell greyed.
    void PrepareOrderMenu(CMenu& popup);
    void SaveSettings();
    // Starts renaming the first selected favourite (tab 1 only).
    void RenameSelectedFavorite();
    // The settings dialog (8551), modal; its result applied after OK.
    void RunSettings();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CObjectDockListCtrl m_list;
    CObjectDock m_pane;
    // Thumbnails of the favourites and the history, 32 and 16 pixels: image i is name i.
    CImageList m_favLarge, m_favSmall, m_histLarge, m_histSmall;
    // The object icons (bitmaps 8500 and 8501, 18 images each: image i of entry icon i).
    CImageList m_iconsLarge, m_iconsSmall;
    // The tab buttons' pictures (bitmap 8502, images 0 to 3).
    CImageList m_tabImages;
    // One click filter per tab button.
    CSideBarClickFilter m_clickFilter[4];
    CSideBarBtn m_tabs[4];
    // The collapse button (an arrow towards the edge the bar is docked at) and the
    // add-to-favourites button.
    CIconButton m_collapse;
    CIconButton m_addFavorite;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void FillInsertList();
    void FillFileList(CFavoriteList& files);
    void MakeThumbnails(const CFavoriteList& files, CImageList& large, CImageList& small);
    void ShowPanes();
    // A docked bar with its pane folded narrows to the tab column, the buttons at x = 4.
    void ApplyFolding();
    void UpdateCollapseArrow();
    void Layout();
    void UpdateHeadText();
    void ShowListMenu(CPoint screen);
    void ShowOrderMenu(CPoint screen);
    void ToggleDocking();
    CFavoriteList* CurrentFiles();

    int m_nTab = 0;
    CListDrag m_drag;
    BOOL m_bPaneShown = TRUE;
    BOOL m_bInitialised = FALSE;
    // The tab buttons' left edge in the template, and the folded width.
    int m_nTabLeft = 0;
    int m_nFoldedWidth = 0;
    BOOL m_bFolded = FALSE;
    // The side the collapse button's arrow shows (AFX_IDW_DOCKBAR_*), 0 before the first.
    UINT m_nArrowSide = 0;
    // A status text of the list is showing.
    BOOL m_bListStatus = FALSE;
    // The document and page the bar saw last.
    CVxDoc* m_pSeenDoc = nullptr;
    const void* m_pSeenPage = nullptr;
};
