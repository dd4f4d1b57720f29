// The editor's main window: its bars, the editor mode, the window's place between runs, the
// zoom, and the relays by which the label document reaches the bars without knowing them.
#pragma once
#include "vx/document/frameservices.h"
#include "vx/frame/cmdline.h"
#include "vx/frame/modebars.h"
#include "vx/frame/zoom.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/frame.h"
#include "vx/ui/placement.h"

#include <cstdint>
#include <memory>

class CAsstDlg;
class CAutoText;
class CChildFrame;
class CChildFrmToolbar;
class CExpPropertyBar;
class CPropertyDock;
class CSideBarDock;
class CLayoutSplitWnd;
class CMainSplitWnd;
class CVxView;
namespace vx::launcher {
class CStacker;
}
namespace vx::ipc {
class SharedBlock;
}

constexpr UINT VX_IDR_MAINFRAME = 90;
constexpr UINT VX_ID_VIEW_CHILD_TOOLBAR = 750;
constexpr UINT VX_ID_VIEW_SIDEBAR = 753;
constexpr UINT VX_ID_VIEW_PROPDOCK = 754;
constexpr UINT VX_ID_VIEW_TEXTBOX = 712;
constexpr UINT VX_ID_MODE_EXPRESS = 780;
constexpr UINT VX_ID_MODE_PRO = 781;
constexpr UINT VX_ID_MODE_SNAP = 782;
constexpr UINT VX_ID_INSERT_MODE = 716;
constexpr UINT VX_ID_NEXT_UNIT = 756;
constexpr UINT VX_ID_RULERS = 758;


// Messages to the main frame. The label list's change notice from another editor (1169)
// comes over the program's socket (VxRequeryLabelLists), not as a window message.
constexpr UINT VXM_READING_DIRECTION = 0x492;
constexpr UINT VXM_DB_READING_DIRECTION = 0x493;

class CMainFrame : public CMDIFrameWnd, public IVxFrameServices {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // The framework's, then the bars (a bar that cannot be made fails the frame).
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr) override;
    BOOL DestroyWindow() override;
    // Completes a menu of the frame or of the label template at start: the view's object and
    // order commands in place of the placeholders 909 and 2374, and no items of features this
    // installation lacks.
    static void SetUpMenu(CMenu* menu);
    // The active label window first (its view, its database pane), then this frame.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnChildActivated(CMDIChildWnd* pChild) override;

    // ---- the label windows
    CChildFrame* GetActiveChildFrame() const;
    CChildFrmToolbar* GetActiveChildToolbar() const;
    CMainSplitWnd* GetActiveMainSplitter() const;
    CLayoutSplitWnd* GetActiveLayoutSplitter() const;
    CVxView* GetActiveLabelView() const;

    // ---- zoom
    // Only a value of the zoom table: the active label window takes it, the bars show it; with
    // store the profile keeps it for the active page's paper.
    void SetZoom(int zoom, BOOL store);
    LRESULT OnSetZoomMessage(WPARAM wParam, LPARAM lParam);
    void OnZoomCommand(UINT nID);
    void OnUpdateZoomStep(CCmdUI* pCmdUI);
    void OnZoomDialog();

    // ---- modes
    int SetStartMode(int mode);
    int GetMode() const { return m_nMode; }
    int GetPreviousMode() const { return m_nPrevMode; }
    void EnterSnapMode(int argument);
    void EnterExpressMode(int noConfirm);
    void EnterProfessionalMode(int noConfirm);
    // Clicks the mode bar's button of the mode.
    void PressModeButton(int mode);
    void ReturnFromSnap();
    void SaveBarVisibility();
    void RestoreAfterCapture(BOOL captured);
    void OnModeCommand(UINT nID);
    void OnUpdateModeCommand(CCmdUI* pCmdUI);

    // ---- bars
    void OnToggleBar(UINT nID);
    void OnUpdateToggleBar(CCmdUI* pCmdUI);
    void OnToggleInsertMode();
    void OnUpdateInsertIndicator(CCmdUI* pCmdUI);
    void OnUpdateNewWindow(CCmdUI* pCmdUI);
    void OnToggleRulers();
    void OnUpdateRulers(CCmdUI* pCmdUI);
    void OnNextDisplayUnit();
    // Commands 906 and 907: the options sheet of the active label.
    void OnOptions(UINT nID);
    // The label library's contents database, installed for the frame's life.
    vx::launcher::CStacker* GetStacker() const { return m_pStacker.get(); }
    // The bar values of "Toolbars2\State".
    void LoadBarValues();
    void SaveBarValues();
    // The docking state, once per run (not while Shift is held).
    void LoadBarStateOnce();
    void OnIdleUpdateBars();
    void ShowStartPages();
    CStdToolBar& GetStdToolBar() { return m_wndToolBar; }
    CModeChangeBar& GetModeBar() { return m_wndModeBar; }
    CCommandBar& GetCommandBar() { return m_wndCommandBar; }
    // The property bars (null when their templates are missing).
    CExpPropertyBar* GetExpressBar() const { return m_expressBar.get(); }
    CPropertyDock* GetPropertyDock() const { return m_propertyDock.get(); }
    // 762 to 770 to the bar of the mode; 790 to 797 show or hide dock panes, 798 toggles the
    // dock's automatic arrangement.
    void OnPropertyBarCommand(UINT nID);
    // The command bar's steps (mainfrmexpress.cpp): a page of the Express property bar, the
    // bar shown first when hidden; the picture step first ends the current action (the tool
    // cancelled, nothing selected) unless a table cell is being edited.
    void ShowExpressPage(int index);
    void StartPictureStep();
    void OnPaneCommand(UINT nID);
    void OnUpdatePaneCommand(CCmdUI* pCmdUI);

    // ---- the office add-ins' hand-over (addinhandover.cpp): the block's memory file (taken
    // over) and the byte length of its text; the status word goes into the kept block.
    void ReadAddinTransfer(int blockFd, std::uint64_t byteLength);
    void SetAddinBlockStatus(DWORD status);
    // 57607 and 57608 when the label view leaves them: the active label printed with or
    // without the dialog.
    void OnPrintCommand(UINT nID);
    std::shared_ptr<vx::ipc::SharedBlock> m_pAddinBlock;
    // The Snap mode window, made when Snap mode is first entered (snapwnd.h).
    CAsstDlg* GetSnapWindow();
    std::shared_ptr<CAsstDlg> m_pSnapWnd;

    // ---- placement: "WindowPos" of "Settings"
    static BOOL GetSavedPlacement(WINDOWPLACEMENT& placement);
    static void SavePlacement(const WINDOWPLACEMENT& placement);
    void OnClose();
    BOOL PreTranslateKey(MSG* pMsg);
    LRESULT OnReadingDirection(WPARAM wParam, LPARAM lParam);
    // 0x493: with a right-to-left keyboard, every database grid and form takes the direction
    // (mainfrmdbdir.cpp).
    LRESULT OnDatabaseReadingDirection(WPARAM wParam, LPARAM lParam);
    void SetDisplayUnit(int unit);
    void SetReadingDirection(int rtl);

    // ---- IVxFrameServices
    int GetEditorMode() override { return m_nMode; }
    bool AreBarsCreated() override { return m_bBarsCreated; }
    BOOL PostToPropertyBars(UINT message, WPARAM w, LPARAM l) override;
    LRESULT SendToPropertyBars(UINT message, WPARAM w, LPARAM l) override;
    BOOL PostToTextBoxBar(UINT message, WPARAM w, LPARAM l) override;
    LRESULT SendToTextBoxBar(UINT message, WPARAM w, LPARAM l) override;
    void RefreshPropertyBars() override;
    // 806 and 840: the information collector and the add-in setup program.
    void OnStartCollector();
    void OnStartOfficeLinker();
    void UpdateModeBarState() override;
    bool HasObjectDock() override { return m_pObjectDock && m_pObjectDock->GetSafeHwnd(); }
    BOOL PostToObjectDock(UINT message, WPARAM w, LPARAM l) override;
    LRESULT SendToObjectDock(UINT message, WPARAM w, LPARAM l) override;
    int GetObjectDockTab() override;
    void RefreshObjectDockTab(int tab, BOOL force) override;
    void SelectPageTab(LPCTSTR name) override;
    void RemovePageTab(LPCTSTR name) override;
    BOOL SendCommandToMainFrame(UINT id) override;
    BOOL PostCommandToMainFrame(UINT id) override;
    void ActivateMainFrame(int showCode) override;
    bool IsInPrintPreview() override { return m_bInPreview; }
    bool IsInsertMode() override { return m_nInsertMode != 0; }
    bool IsMainWindowEnabled() override { return IsWindowEnabled() != FALSE; }
    void RefreshPageTabs(CVxView* view, LPCTSTR pageName) override;
    void ShowZoom(int zoom) override;

    // Bars shown as the user left them; the child tool bar's flag is read by the label windows.
    BOOL m_bStdToolBarShown = TRUE;
    BOOL m_bSideBarShown = TRUE;
    BOOL m_bTextBoxShown = FALSE;
    BOOL m_bChildToolBarShown = TRUE;
    // The same three, kept around a screen capture and a mode change.
    BOOL m_bSavedStdToolBar = TRUE;
    BOOL m_bSavedSideBar = TRUE;
    BOOL m_bSavedTextBox = FALSE;
    BOOL m_bCaptureFromSnap = FALSE;
    BOOL m_bFitWidth = FALSE;
    BOOL m_bBarStateLoaded = FALSE;
    int m_nInsertMode = 1;
    CRect m_rcSnap{0, 0, 0, 0};
    // Set while the print preview is shown.
    BOOL m_bInPreview = FALSE;

protected:
    BOOL CreateBars();
    void ShowBar(CControlBar* bar, BOOL show);
    CControlBar* BarOfCommand(UINT nID) const;

    CStdToolBar m_wndToolBar;
    CModeChangeBar m_wndModeBar;
    CCommandBar m_wndCommandBar;
    // The property dock, the Express property bar, the side bar and the text box bar join here
    // as they are built; until then they are missing and every relay reports 0.
    CControlBar* m_pPropertyDock = nullptr;
    CControlBar* m_pExpressBar = nullptr;
    CControlBar* m_pObjectDock = nullptr;
    CControlBar* m_pTextBoxBar = nullptr;
    std::unique_ptr<CExpPropertyBar> m_expressBar;
    std::unique_ptr<CPropertyDock> m_propertyDock;
    std::unique_ptr<CSideBarDock> m_sideBar;
    std::unique_ptr<CAutoText> m_textBoxBar;
    int m_nMode = VX_MODE_EXPRESS;
    int m_nPrevMode = VX_MODE_EXPRESS;
    int m_nStartMode = VX_MODE_EXPRESS;
    bool m_bBarsCreated = false;
    std::unique_ptr<vx::launcher::CStacker> m_pStacker;
    // The printer the layout-style folders were last filled for (class -1: none bound).
    DWORD m_nStylePrinterId = 0;
    int m_nStylePrinterClass = -1;
    DECLARE_MESSAGE_MAP()
};
