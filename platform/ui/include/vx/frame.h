// Frame windows: the main frame with menus, bars and accelerators, MDI frames and children.
#pragma once
#include "vx/doc.h"
#include "vx/wnd.h"

#include <vector>

class QMainWindow;
class QMdiArea;
class QMenuBar;
class CView;
class CControlBar;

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

    // Creates the frame (a main window) with the view of pContext in its client area.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW, CWnd* pParentWnd = nullptr,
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
    // The menu bar from a description; its items send WM_COMMAND and are updated (enabled,
    // checked, text) through the routing chain each time a popup opens.
    void SetMenuDescription(const vx::MenuDesc& menu);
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
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0);
    // Keyboard accelerators of the frame (not owned).
    HACCEL m_hAccelTable = nullptr;
    QMainWindow* GetMainWindow() const;

    BOOL m_bAutoMenuEnable = TRUE;
    CString m_strTitle;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    QWidget* GetClientWidget() const override;
    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_bars;
    DWORD m_dwDockStyle = 0;
    friend class CView;
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd;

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
    void OnChildActivated(CMDIChildWnd* pChild);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    QWidget* GetClientWidget() const override;
    QMdiArea* m_pMdiArea = nullptr;
    CMDIChildWnd* m_pActiveChild = nullptr;
    friend class CMDIChildWnd;
    vx::MenuDesc m_defaultMenu;
    bool m_bHasDefaultMenu = false;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    // The menu the main frame shows while this child is active.
    void SetChildMenu(const vx::MenuDesc& menu) { m_menu = menu; m_bHasMenu = true; }
    const vx::MenuDesc* GetChildMenu() const { return m_bHasMenu ? &m_menu : nullptr; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    QWidget* GetClientWidget() const override { return m_pWidget; }
    void PostNcDestroy() override;
    vx::MenuDesc m_menu;
    bool m_bHasMenu = false;
    friend class CMDIFrameWnd;
};
