// The label window: an MDI child holding the main splitter with the label view, and its own
// tool bar of editing tools in three drop-down groups. Each window keeps its editing tool
// while another window is active.
#pragma once
#include "vx/frame/splitters.h"
#include "vx/frame/zoom.h"
#include "vx/merge/dbwindowhost.h"
#include "vx/ui/frame.h"
#include "vx/view/selstate.h"

class CVxView;
class CVxDoc;
class CDBDocEx;
class CDBMerge;
class CDBMainWnd;

constexpr UINT VX_IDR_CHILD_TOOLBAR = 2053;
constexpr UINT VX_ID_CHILD_TOOLBAR_BAR = 59510;
constexpr UINT VX_ID_TEXT_GROUP = 6400;
constexpr UINT VX_ID_LINE_GROUP = 6401;
constexpr UINT VX_ID_SHAPE_GROUP = 6402;
constexpr UINT VX_ID_INSERT_TEXT = 6012;
constexpr UINT VX_ID_ARRANGED_TEXT = 6000;

class CChildFrmToolbar : public CStdToolBar {
    DECLARE_DYNAMIC(CChildFrmToolbar)
public:
    BOOL LoadToolBar(UINT nIDResource) override;
    // Records the tool in its group (the group button shows it) and gives the command the view
    // carries out: a group button gives the tool last chosen in its group.
    UINT SetCurrentTool(UINT nID);
    // Activating: the label views take this window's tool; deactivating: it keeps theirs.
    void ExchangeToolState(BOOL bActivating);
    void OnUpdateToolGroup(CCmdUI* pCmdUI);
    // The group's drop-down menu below its button.
    void ShowGroupMenu(UINT nGroupID);

    UINT m_nTextTool = 823;
    UINT m_nLineTool = 826;
    UINT m_nShapeTool = 827;
    // 0 text, 1 line, 2 shape, 3 none.
    int m_nCurrentGroup = 3;
    int m_nSavedTool = 0;
    BOOL m_bSavedToolLock = FALSE;

protected:
    // The group button's face shows the tool.
    void ShowToolImage(UINT nID);
    DECLARE_MESSAGE_MAP()
};

class CChildFrame : public CMDIChildWnd, public IVxDatabaseWindow {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame() = default;

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    // -1 shows the window as the last label window was shown (maximized at first).
    void ActivateFrame(int nCmdShow = -1) override;
    CDocument* GetActiveDocument() override;
    // Database-pane commands to that pane; label commands to the label view first, then the
    // application, whichever pane has the focus.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The main frame calls it when this window becomes active or inactive.
    void OnActivated(BOOL bActive);
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnToolbarDropDown(WPARAM, LPARAM lParam);
    void OnToolbarNotify(NMHDR* pNotify, LRESULT* pResult);

    CMainSplitWnd& GetMainSplitter() { return m_wndSplitter; }
    CLayoutSplitWnd& GetLayoutSplitter() { return m_wndSplitter.GetLayoutSplitter(); }
    CChildFrmToolbar& GetToolBar() { return m_wndToolBar; }
    CVxView* GetLabelView() { return GetLayoutSplitter().GetActiveLabelView(); }

    // The database side: the label document, its database document and the pane (or null).
    CVxDoc* GetLabelDocument();
    CDBDocEx* GetDBDocument();
    CDBMainWnd* GetDBPane();
    // The pane in the lower row over the document; FALSE when it cannot be made.
    BOOL OpenDBPane(CDBDocEx* doc);
    // The label's binding shows its database document here (IVxDatabaseWindow).
    BOOL OpenDatabasePane(CDBMerge* binding) override;
    void CloseDatabasePane() override;
    CView* GetDatabaseView() override;
    void SetGridColumnWidths(const std::vector<int>& widths) override;
    // Opens a database for the label (kind 0 a user database, chosen when path is null;
    // 1 the label list) and shows it in the pane; FALSE leaves the label without one.
    BOOL OpenDatabase(LPCTSTR path, int kind);
    // Closes the pane and unbinds the label from its database (IVxDatabaseWindow).
    void CloseDatabase() override;
    // Before the pane goes: the label view takes over from the pane's view and the shared menu
    // comes back.
    void LeaveDBPane();
    // The record commands (11941 to 11944) while the label takes handed-over records: they
    // walk those records; FALSE for any other command or source.
    BOOL OnAddinRecordCommand(UINT nID, int nCode, void* pExtra);
    void OnConnect();
    void OnUpdateConnect(CCmdUI* pCmdUI);
    void OnDisconnect();
    void OnUpdateDisconnect(CCmdUI* pCmdUI);
    void OnChangeDatabase();
    void OnUpdateChangeDatabase(CCmdUI* pCmdUI);
    void OnChangeTable();
    void OnUpdateChangeTable(CCmdUI* pCmdUI);
    void OnMergeFields();
    void OnUpdateMergeFields(CCmdUI* pCmdUI);
    void OnLabelList();
    void OnUpdateLabelList(CCmdUI* pCmdUI);
    void OnUpdateCloseLabelList(CCmdUI* pCmdUI);
    void OnRecentDatabase(UINT nID);
    void OnUpdateRecentDatabase(CCmdUI* pCmdUI);
    LRESULT OnDatabaseChanged(WPARAM wParam, LPARAM lParam);
    // Undo (57643) of the database document's last edit, whichever view is active.
    void OnEditUndo();
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    LRESULT OnDroppedDatabase(WPARAM wParam, LPARAM lParam);

    static BOOL IsDBPaneCommand(UINT nID);
    // The show command of the next label window (SW_SHOWMAXIMIZED at first).
    static int& RememberedShowState();

protected:
    CMainSplitWnd m_wndSplitter;
    CChildFrmToolbar m_wndToolBar;
    DECLARE_MESSAGE_MAP()
};
