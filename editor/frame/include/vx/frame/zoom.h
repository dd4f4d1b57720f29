// The zoom steps shared by the frame, the view and the print preview, the zoom box that shows
// them, the editor's tool bars and the zoom dialog.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/ui/bars.h"
#include "vx/ui/ctl.h"
#include "vx/ui/vxtoolbar.h"

// Ten steps in thousandths (25 % to 400 %), then actual size (1) and fit to the window (-1).
constexpr int VX_ZOOM_COUNT = 12;
extern const int g_vxZoomTable[VX_ZOOM_COUNT];
constexpr int VX_ZOOM_ACTUAL = 1;
constexpr int VX_ZOOM_FIT = -1;
// What GetNextZoomStep answers when there is no further step.
constexpr int VX_ZOOM_NONE = -100;

// The zoom box's control id and the zoom commands.
constexpr UINT VX_IDC_ZOOMBOX = 8800;
constexpr UINT VX_ID_ZOOM_TOGGLE = 8950;
constexpr UINT VX_ID_ZOOM_IN = 8951;
constexpr UINT VX_ID_ZOOM_OUT = 8952;
constexpr UINT VX_ID_ZOOM_DIALOG = 760;
// Sent or posted to the main frame: wParam the zoom, lParam non-zero to store it.
constexpr UINT VXM_SET_ZOOM = 1129;

// The first step above the value (larger) or the last below it; VX_ZOOM_NONE when none.
int GetNextZoomStep(int value, BOOL larger);
// The value's index among all twelve entries, or -1.
int FindZoomStep(int value);
// The entry's text: "1:1", the fit text, or the percentage.
CString ZoomEntryText(int value);

class CZoomBox : public CComboBox {
    DECLARE_DYNAMIC(CZoomBox)
public:
    void FillZoomList();
    // No selection when the value is not in the table.
    void SetZoom(int value);
    // The selected entry's value, or -1 without a selection.
    int GetZoom() const;
};

// The standard tool bar (resource 90) of the main frame, with room for a zoom box its owner
// makes; its right click offers the Toolbars menu.
class CStdToolBar : public CVxToolBar {
    DECLARE_DYNAMIC(CStdToolBar)
public:
    CStdToolBar();
    // Drops the zoom box's window (its owner makes it again), loads the bar; 0 when the
    // resource is missing.
    virtual BOOL LoadToolBar(UINT nIDResource);
    void SetZoom(int value);
    CZoomBox& GetZoomBox() { return m_zoomBox; }
    UINT GetToolBarId() const { return m_nToolBarId; }
    BOOL IsVertical() const { return m_bVertical; }

    void OnZoomSelChange();
    void OnZoomCloseUp();
    void OnUpdateZoomBox(CCmdUI* pCmdUI);

protected:
    CZoomBox m_zoomBox;
    BOOL m_bVertical = FALSE;
    UINT m_nToolBarId = 0;
    DECLARE_MESSAGE_MAP()
};

constexpr UINT VX_IDD_ZOOM = 8790;
constexpr UINT VX_IDC_ZOOMLIST = 8801;

// The zoom dialog: the twelve entries in a list; OK takes the selected one.
class CZoomDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CZoomDlg)
public:
    explicit CZoomDlg(CWnd* pParent = nullptr);
    int m_nZoom = 1000;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDblClkList();
    DECLARE_MESSAGE_MAP()
};
