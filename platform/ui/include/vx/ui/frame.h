// Frame windows: the main frame with menus, bars and accelerators, MDI frames and children.
#pragma once
#include "vx/ui/doc.h"
#include "vx/ui/wnd.h"

#include <vector>

class QMainWindow;
class QMdiArea;
class QMenuBar;
class CView;
class CControlBar;
class CMenu;
struct HMENU__;

namespace vx {
// A menu as the resource layer describes it: items with a command id, separators, popups.
struct MenuItem {
    CString text; // '&' marks the mnemonic; "\t" separates the shortcut text
    UINT id = 0;
    bool separator = false;
    std::vector<MenuItem> popup;
};
using MenuDesc = std::vector<MenuItem>;
} // namespace vx

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // Creates the frame (a main window) with the view of pContext in its client area. The
    // resources of nIDResource that exist are taken: the menu (an MDI child's goes to its
    // template, shared by the template's frames), the accelerators, the title (the string's
    // text up to the first '\n') and the icon.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr);
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);

    // Active view (and its document), then the frame, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The two halves of the chain, for the MDI frames: the active view and the frame itself;
    // the frame's own map and the application.
    BOOL RouteViewAndSelf(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    BOOL RouteSelfAndApp(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The menu bar shows the menu (not owned; null: none). Its items send WM_COMMAND and each
    // popup that opens is updated (enabled, checked, text) through the routing chain first.
    BOOL SetMenu(CMenu* pMenu);
    BOOL SetMenu(HMENU__* hMenu);
    CMenu* GetMenu() const override;
    // Shows the menu's changes in the menu bar.
    void DrawMenuBar();
    // The menu bar from a description (the frame keeps the menu made from it).
    void SetMenuDescription(const vx::MenuDesc& menu);
    // Update-UI of the popup's items through the routing chain (WM_INITMENUPOPUP).
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    // Adds a child window to the client area, which it fills with the other children
    // (views and splitters made in OnCreateClient).
    void AddToClient(CWnd* pWnd);
    // The menu LoadFrame loaded (owned by the frame).
    HMENU__* m_hMenuDefault = nullptr;
    QMenuBar* GetMenuBar() const;
    // Runs update-UI of every popup of the menu bar now (as opening them would).
    void UpdateMenuCmdUI();
    // Update-UI of the frame's bars (the idle pass calls it).
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    void OnClose();
    // Frames own themselves: made with new, deleted when their window goes.
    void PostNcDestroy() override;

    // Bars and docking.
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    const std::vector<CControlBar*>& GetControlBars() const { return m_bars; }
    CControlBar* GetControlBar(UINT nID) const;
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // The sides (CBRS_ALIGN_*) where bars may dock.
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    DWORD GetDockingSides() const { return m_dwDockStyle; }
    // Docks the bar at the side (AFX_IDW_DOCKBAR_*; 0: the first side both the frame and
    // the bar allow). A side the frame or the bar does not allow is refused.
    BOOL DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    // Floats the bar with its top-left corner at the screen point.
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x1000);
    // Each bar's id, visibility, side and floating position, in the profile under
    // "<name>-Summary" and "<name>-Bar<n>". Loading skips bars that are not there and values
    // that are out of range.
    void SaveBarState(LPCTSTR lpszProfileName) const;
    void LoadBarState(LPCTSTR lpszProfileName);
    // Lays the bars and the client area out again.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // Keyboard accelerators of the frame (not owned).
    HACCEL m_hAccelTable = nullptr;
    QMainWindow* GetMainWindow() const;

    BOOL m_bAutoMenuEnable = TRUE;
    CString m_strTitle;
    // The frame's number among the frames of its document (0: the only one), shown after
    // the document's title as "title:n".
    int m_nWindow = 0;
    // A frame without a title of its own shows its active document's (with the number).
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    // The document's title with the frame's number.
    CString GetDocumentTitleText(CDocument* pDoc) const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    QWidget* GetClientWidget() const override;
    // The resources of LoadFrame; the menu is handed to TakeLoadedMenu.
    void LoadFrameResources(UINT nIDResource, CCreateContext* pContext);
    virtual void TakeLoadedMenu(HMENU__* hMenu, CCreateContext* pContext);
    HMENU__* m_hMenu = nullptr;
    HMENU__* m_hMenuFromDesc = nullptr;
    HACCEL m_hAccelLoaded = nullptr;
    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_bars;
    DWORD m_dwDockStyle = 0;
    friend class CView;
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd;

// The window list of the Window menu: its items take these ids, one per child frame.
constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;
constexpr UINT VX_MDI_WINDOW_LIST_MAX = 9;

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    std::vector<CMDIChildWnd*> GetChildFrames() const;
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    // The active child (its view, document, itself), then this frame, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    // The default menu shows when no child is active; each child's template may bring its own.
    void SetDefaultMenu(const vx::MenuDesc& menu);
    // The same with a menu the caller keeps.
    void SetDefaultMenu(HMENU__* hMenu);
    HMENU__* GetDefaultMenu() const { return m_hDefaultMenu; }
    virtual void OnChildActivated(CMDIChildWnd* pChild);
    // Window > New window: one more frame of the active child's document.
    void OnWindowNew();
    // The window list at the end of the Window menu (the popup holding ID_WINDOW_NEW): one
    // item per child frame, "&1 title" in creation order, the active one checked.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnWindowListCommand(UINT nID);
    void OnUpdateWindowListCommand(CCmdUI* pCmdUI);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    QWidget* GetClientWidget() const override;
    QMdiArea* m_pMdiArea = nullptr;
    CMDIChildWnd* m_pActiveChild = nullptr;
    friend class CMDIChildWnd;
    void TakeLoadedMenu(HMENU__* hMenu, CCreateContext* pContext) override;
    void ShowMenuOf(CMDIChildWnd* pChild);
    HMENU__* m_hDefaultMenu = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    // Shows the child and makes it the active one.
    void ActivateFrame(int nCmdShow = -1) override;
    ~CMDIChildWnd() override;
    // The menu the main frame shows while this child is active (LoadFrame takes the
    // template's when none was set).
    void SetChildMenu(const vx::MenuDesc& menu);
    void SetChildMenu(HMENU__* hMenu);
    HMENU__* GetChildMenu() const { return m_hChildMenu; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    void PostNcDestroy() override;
    void TakeLoadedMenu(HMENU__* hMenu, CCreateContext* pContext) override;
    HMENU__* m_hChildMenu = nullptr;
    HMENU__* m_hOwnedMenu = nullptr;
    friend class CMDIFrameWnd;
};
