// Control bars: tool bars with buttons by command id, status bars with panes by id, dialog
// bars, all dockable in their frame.
#pragma once
#include "vx/ui/cmdids.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/wnd.h"

#include <memory>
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
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0800;
// Tool bar control styles (CreateEx's dwCtrlStyle); the bar keeps them for its owner.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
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
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0200;
constexpr DWORD CBRS_SIZE_FIXED = 0x0400;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;

namespace vx {
struct DialogTemplate;
}
class QDockWidget;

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
    // Commands and notifications the bar's own map does not take go to its owner (the frame).
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // A key in the bar goes to the frames it docks in first, so that their accelerators work
    // while the bar has the focus.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Docking state: the side the bar is docked at (AFX_IDW_DOCKBAR_*), or floating with its
    // position in screen coordinates.
    UINT GetDockBarID() const { return m_nDockBarID; }
    BOOL IsFloating() const { return m_nDockBarID == AFX_IDW_DOCKBAR_FLOAT; }
    CPoint GetFloatPosition() const { return m_ptFloat; }

protected:
    BOOL AttachToFrame(CWnd* pParentWnd, QWidget* widget, UINT nID, DWORD dwStyle);
    // Puts the bar's widget at a side of the frame's main window, or floats it.
    virtual void PlaceInFrame(UINT nDockBarID, POINT ptFloat);
    DWORD m_dwBarStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pFrame = nullptr;
    UINT m_nDockBarID = AFX_IDW_DOCKBAR_TOP;
    CPoint m_ptFloat{0, 0};
    friend class CFrameWnd;
};

// A bar made from a dialog template: its controls send their commands to the bar's map and
// then to the frame, and their state follows update-UI (push buttons without a handler are
// disabled, others only change when a handler says so).
class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar() = default;
    ~CDialogBar() override;
    // nStyle takes CBRS_ALIGN_* for where it docks first; FALSE when the template is missing.
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, const vx::DialogTemplate& dialogTemplate, UINT nStyle, UINT nID);
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // The template's size in pixels.
    CSize m_sizeDefault{0, 0};
    // Dialog units to pixels with the template's font.
    void MapDialogRect(LPRECT lpRect) const;
    QDockWidget* GetDockWidget() const;

protected:
    QWidget* GetClientWidget() const override { return m_pContent; }
    void PlaceInFrame(UINT nDockBarID, POINT ptFloat) override;

private:
    QWidget* m_pContent = nullptr;
    SIZE m_baseUnits{4, 8};
    std::vector<std::unique_ptr<CWnd>> m_controls;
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
    // The buttons of a TOOLBAR resource with their styles, and the images cut from its bitmap
    // (one cell of the button size per button, light grey (192,192,192) transparent). FALSE
    // when the tool bar or its bitmap is missing or the bitmap cannot be read.
    BOOL LoadToolBar(UINT nIDResource);
    // Images for the buttons from a bitmap resource, cells of the current image size.
    BOOL LoadBitmap(UINT nIDResource);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    CSize GetImageSize() const { return m_sizeImage; }
    // The button's rectangle in the bar's client coordinates (empty when not laid out).
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    // What pressing a drop-down button's arrow does: TBN_DROPDOWN to the owner. FALSE for a
    // button without the drop-down style.
    BOOL DropDown(int nIndex);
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
    DWORD GetToolBarCtrlStyle() const { return m_dwCtrlStyle; }
    // The borders CreateEx was given (left, top, right, bottom), kept around the buttons.
    CRect GetBorders() const { return m_rcBorders; }
    // The menu a drop-down button opens; filled by the owner's TBN_DROPDOWN handler.
    QMenu* GetDropDownMenu(int nIndex) const;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

private:
    struct Button {
        UINT id;
        UINT style;
        QAction* action;
        QMenu* menu;
        int image = -1;
    };
    void Clicked(int index);
    void ApplyImages();
    std::vector<Button> m_buttons;
    CSize m_sizeImage{16, 15};
    DWORD m_dwCtrlStyle = 0;
    CRect m_rcBorders{0, 0, 0, 0};
    std::vector<BYTE> m_bitmap; // the file the images are cut from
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
