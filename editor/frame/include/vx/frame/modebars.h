// The thin mode change bar (the three editor modes as tabs, the zoom controls and the printer
// box) and the Express command bar that leads through making a label.
#pragma once
#include "vx/frame/iconbtn.h"
#include "vx/frame/zoom.h"
#include "vx/ui/bars.h"
#include "vx/ui/ctl.h"

constexpr UINT VX_IDD_MODEBAR = 6130;
constexpr UINT VX_ID_MODEBAR = 59508;
constexpr UINT VX_IDC_MODE_SNAP = 6150;
constexpr UINT VX_IDC_MODE_EXPRESS = 6151;
constexpr UINT VX_IDC_MODE_PRO = 6152;
constexpr UINT VX_IDC_PRINTERBOX = 6153;
constexpr UINT VX_IDC_ZOOM_IN_BTN = 8802;
constexpr UINT VX_IDC_ZOOM_OUT_BTN = 8803;

// A mode button of the bar: Express and Professional as tabs, Snap as a plain mark.
class CModeChangeBtn : public CIconButton {
public:
    enum Kind { Express = 0, Professional = 1, Snap = 2 };
    // Makes the bar's control this button; the Snap button never stays pressed.
    BOOL Subclass(int kind, UINT nID, CWnd* pParent);
    // 1 pressed or checked, 2 hot, else 0.
    int VisualState(UINT itemState) const;
    // A changed visual state first has the parent repaint the background under the button.
    void Render(QImage& image, UINT state) override;
    int m_nKind = Express;
    int m_nDrawState = 0;
};

class CModeChangeBar : public CDialogBar {
    DECLARE_DYNAMIC(CModeChangeBar)
public:
    // Makes the zoom box and the printer box and lays the right-hand controls out; FALSE when
    // a box cannot be made.
    BOOL Setup();
    void SetZoomDisplay(int zoom);
    // Selects the active page's printer in the printer box, adding its name when the box
    // lacks it, and fits the drop width.
    void ShowActivePrinter();
    // The button of the mode shows pressed, the others released.
    void SetModeButton(int mode);
    CZoomBox& GetZoomBox() { return m_zoomBox; }
    CComboBox& GetPrinterBox() { return m_printerBox; }
    // The right-hand controls from the right edge; a control that would meet the mode buttons
    // is hidden.
    void LayoutControls();

    // The bar's background: a hatch, and a shaded panel under the right-hand controls.
    void RenderBackground(QImage& image);
    CModeChangeBtn& GetModeButton(int kind) { return m_modeButtons[kind]; }

    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnSnap();
    void OnExpress();
    void OnProfessional();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomSelChange();
    void OnZoomCloseUp();
    void OnPrinterDropDown();
    void OnPrinterSelChange();
    void OnUpdateLabelControl(CCmdUI* pCmdUI);
    void OnUpdateModeButton(CCmdUI* pCmdUI);

protected:
    CModeChangeBtn m_modeButtons[3];
    CZoomBtn m_zoomIn;
    CZoomBtn m_zoomOut;
    CZoomBox m_zoomBox;
    CComboBox m_printerBox;
    DECLARE_MESSAGE_MAP()
};

constexpr UINT VX_IDD_COMMANDBAR = 6520;
constexpr UINT VX_ID_COMMANDBAR = 59512;
constexpr UINT VX_IDC_CMD_NEW = 6550;
constexpr UINT VX_IDC_CMD_PAPER = 6551;
constexpr UINT VX_IDC_CMD_TEXT = 6552;
constexpr UINT VX_IDC_CMD_IMAGE = 6553;
constexpr UINT VX_IDC_CMD_FRAME = 6554;
constexpr UINT VX_IDC_CMD_FAVOURITES = 6555;
constexpr UINT VX_IDC_CMD_LAYOUT = 6556;
constexpr UINT VX_IDC_CMD_PRINT = 6557;
constexpr UINT VX_IDC_CMD_SAVE = 6558;

class CCommandBar : public CDialogBar {
    DECLARE_DYNAMIC(CCommandBar)
public:
    void InitButtons();
    // Checks one of the six step buttons (6551-6556); any other id unchecks all of them.
    void SetCheckedButton(UINT nID);
    // The checked step button, 0 when none.
    UINT GetCheckedButton() const;

    // With a label view and the Express property bar: a selection shows its page; nothing
    // selected while the favourites or layout page is shown runs the paper step.
    void SyncExpressPage();

    void OnCommandButton(UINT nID);
    void OnUpdateCommandButton(CCmdUI* pCmdUI);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);

protected:
    DECLARE_MESSAGE_MAP()
};
