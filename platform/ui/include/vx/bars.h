// Control bars: tool bars with buttons by command id, status bars with panes by id, dialog
// bars, all dockable in their frame.
#pragma once
#include "vx/cmdui.h"
#include "vx/wnd.h"

#include <vector>

class QToolBar;
class QStatusBar;
class QAction;
class QMenu;
class QLabel;
class CFrameWnd;

constexpr UINT ID_SEPARATOR = 0;
// Bar styles.
constexpr DWORD CBRS_ALIGN_TOP = 0x1000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_LEFT = 0x4000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x2000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0800;
// Button styles.
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_DROPDOWN = 0x0008;
constexpr UINT TBBS_DISABLED = 0x0400;
constexpr UINT TBBS_CHECKED = 0x0800;
// A drop-down button's arrow was pressed: WM_NOTIFY to the owner with NMTOOLBAR.
constexpr UINT TBN_DROPDOWN = 0u - 700u - 10u;
struct NMTOOLBAR {
    NMHDR hdr;
    int iItem; // the command id
    RECT rcButton;
};
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_DIALOGBAR = 0xE805;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    DWORD GetBarStyle() const { return m_dwBarStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    CFrameWnd* GetDockingFrame() const { return m_pFrame; }
    BOOL IsVisible() const;
    // Update-UI of the bar's items through the frame's routing chain.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    BOOL DestroyWindow() override;

protected:
    BOOL AttachToFrame(CWnd* pParentWnd, QWidget* widget, UINT nID, DWORD dwStyle);
    DWORD m_dwBarStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pFrame = nullptr;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    ~CToolBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
    // Buttons by command id; ID_SEPARATOR makes a separator. Null ids: nCount empty buttons.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return int(m_buttons.size()); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
    CString GetButtonText(int nIndex) const;
    void SetButtonIcon(int nIndex, const void* qicon);
    // The Qt action of a button (nullptr for a bad index or a separator).
    QAction* GetButtonAction(int nIndex) const;
    QToolBar* GetToolBar() const;
    // The menu a drop-down button opens; filled by the owner's TBN_DROPDOWN handler.
    QMenu* GetDropDownMenu(int nIndex) const;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

private:
    struct Button {
        UINT id;
        UINT style;
        QAction* action;
        QMenu* menu;
    };
    void Clicked(int index);
    std::vector<Button> m_buttons;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // Pane 0 takes the free width (the message pane); the others are indicators by id.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return int(m_panes.size()); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    QStatusBar* GetStatusBar() const;

private:
    struct Pane {
        UINT id;
        UINT style;
        int width;
        QLabel* label;
    };
    std::vector<Pane> m_panes;
};
