// The splitters of a label window: the main splitter (the label area above, the database pane
// below while a database is open) and the layout splitter of the label views with their page
// tabs.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/splitter.h"

#include <vector>

class CVxView;
class CDBDocEx;

constexpr UINT VX_ID_ADD_SHEET = 2366;

class CLayoutSplitWnd : public CSplitterWnd {
    DECLARE_DYNAMIC(CLayoutSplitWnd)
public:
    CLayoutSplitWnd();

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

    // Ruler thickness, at least 17 pixels each.
    int m_cxVertRuler = 17;
    int m_cyHorzRuler = 17;

protected:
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
    // The database pane in a second row over the document; closing keeps its height.
    BOOL OpenDBPane(CDBDocEx* doc);
    void CloseDBPane();
    int m_cyDBPane = 0;

protected:
    CLayoutSplitWnd m_wndLayout;
};

// The pane in row 1, column 0 when the splitter has two rows, else null: the database pane.
CWnd* GetLowerPane(CSplitterWnd* splitter);
