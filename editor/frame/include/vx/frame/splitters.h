// The splitters of a label window: the main splitter (the label area above, the database pane
// below while a database is open) and the layout splitter of the label views with their page
// tabs.
#pragma once
#include "vx/base/cstring.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/sheettab.h"
#include "vx/ui/splitter.h"

#include <memory>
#include <vector>

class CVxView;
class CDBDocEx;
class CRulerWnd;

constexpr UINT VX_ID_ADD_SHEET = 2366;
constexpr UINT VX_ID_ADD_SHEET_BUTTON = 2241;
constexpr UINT VX_ID_RENAME_SHEET = 2365;
// The page tabs' context menu; its first popup is shown.
constexpr UINT VX_IDR_SHEET_TAB_MENU = 2240;

namespace vx {
// The page tabs' width in the first column's bottom row of width w: the tabs and the add-page
// button, at least half the row, but leaving the scroll bar beside them w / 4 (at least two
// arrows) after the reserve of the ruler, one arrow and the split box.
int SheetTabStripWidth(int w, int tabsWidth, int buttonWidth, int arrowWidth, int rulerWidth, int splitBoxWidth);
} // namespace vx

class CLayoutSplitWnd : public CSplitterWnd {
    DECLARE_DYNAMIC(CLayoutSplitWnd)
public:
    CLayoutSplitWnd();
    ~CLayoutSplitWnd() override;

    // A label pane gets its horizontal (kind 1) and vertical (kind 2) ruler, attached to the
    // view; without them the pane is not made.
    BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) override;
    void DeleteView(int row, int col) override;
    // Each label pane gets its cell less the rulers when they are shown; the horizontal ruler
    // runs along the cell's top (its corner box at the left), the vertical one down the left
    // below it.
    void RecalcLayout() override;
    void OnDestroy();

    // The add-page button and the page tabs in the first column's bottom row; the label
    // area's splitter makes them after the first pane.
    BOOL CreateBottomControls();
    CIconButton& GetAddSheetButton() { return m_btnAddSheet; }
    CSheetTab& GetSheetTabCtrl() { return m_wndTabs; }
    // The height of that row (a horizontal scroll bar's), 0 before the controls exist.
    int GetBottomRowHeight() const;

    // The active pane when it is a label view, else pane (0, 0); null without a window.
    CVxView* GetActiveLabelView();
    // Every label pane shows the zoom (a value of the zoom table).
    void SetZoom(int zoom);
    int GetZoom() const { return m_nZoom; }
    void SetRulersShown(BOOL horz, BOOL vert);
    BOOL AreRulersShown() const { return m_bHorzRuler && m_bVertRuler; }

    // The page tabs: one per page of the first pane's document, the active page's selected
    // (or pageName's when given).
    virtual void RefreshPageTabs(LPCTSTR pageName);
    void SelectSheetTab(LPCTSTR pageName);
    void RemoveSheetTab(LPCTSTR pageName);
    const std::vector<CString>& GetSheetTabs() const { return m_tabs; }
    CString m_currentTab;
    int m_refreshCount = 0;
    // The add-page button is enabled while the document has fewer than 16 pages.
    BOOL m_bAddSheetEnabled = TRUE;

    // Ctrl with a whole wheel step zooms through the main window; else the active pane scrolls.
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnAddSheet();
    // The rename edit over the selected tab.
    void OnRenameSheet();
    // Over the add-page button or the tabs: the page commands, sent to the main window.
    void OnContextMenu(CWnd* pWnd, CPoint point);
    // Where a label pane's two rulers meet, while they are shown: filled with the face colour.
    void OnPaint() override;
    // The tabs' background from the workspace colour ("BkgrColor").
    void TakeTabColor();

    // Ruler thickness, at least 17 pixels each.
    int m_cxVertRuler = 17;
    int m_cyHorzRuler = 17;

protected:
    void DestroyRulers(CVxView* view);
    void OnTabSelChange(NMHDR* hdr, LRESULT* result);
    // The tab strip's rename ended: its current tab's text names the active page, or goes back.
    LRESULT OnTabRenamed(WPARAM, LPARAM);
    LRESULT OnTabTyping(WPARAM, LPARAM);
    void PlaceBottomControls();
    CIconButton m_btnAddSheet;
    CSheetTab m_wndTabs;
    std::vector<std::unique_ptr<CRulerWnd>> m_rulers;
    int m_nZoom = 1000;
    BOOL m_bHorzRuler = TRUE;
    BOOL m_bVertRuler = TRUE;
    BOOL m_bLayoutPending = FALSE;
    std::vector<CString> m_tabs;
    DECLARE_MESSAGE_MAP()
};

class CMainSplitWnd : public CSplitterWnd {
    DECLARE_DYNAMIC(CMainSplitWnd)
public:
    // The static splitter of one row with the layout splitter in it, whose first pane is made
    // from the context's view class.
    BOOL CreateLabelArea(CWnd* pParent, CCreateContext* pContext);
    CLayoutSplitWnd& GetLayoutSplitter() { return m_wndLayout; }
    // The database pane in a second row over the document; closing stores its height
    // ("DBViewHeight" in "Layout Settings").
    BOOL OpenDBPane(CDBDocEx* doc);
    // The second row takes the stored pane height, or the lower half of the window, and keeps
    // that share as the window is sized until the user moves the bar.
    void ShowDBPane();
    void CloseDBPane();
    void RecalcLayout() override;
    // The user's drag fixes the split.
    void TrackRowSize(int y, int row) override;
    // The pane's height in a window whose inside is that high.
    static int DBPaneHeightFor(int inside, int stored, int gap);
    static int StoredDBPaneHeight();
    static constexpr int kMinDBPaneHeight = 40;

protected:
    void StoreDBPaneHeight();
    void OnDestroy();
    CLayoutSplitWnd m_wndLayout;
    BOOL m_bSplitPending = FALSE;
    DECLARE_MESSAGE_MAP()
};

// The pane in row 1, column 0 when the splitter has two rows, else null: the database pane.
CWnd* GetLowerPane(CSplitterWnd* splitter);
