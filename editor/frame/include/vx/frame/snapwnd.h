// The Snap mode window: while Snap mode is on, the editor's main window is hidden and this
// small shaped window stays on top of the others, inside the work area, with the Snap mode's
// notification-area icon. The main frame owns one for the whole run.
#pragma once
#include "vx/frame/trayicon.h"
#include "vx/ui/ctl.h"
#include "vx/ui/wnd.h"

class CVxDoc;
class CVxObj;
class CVxView;

constexpr UINT VX_IDC_SNAP_RETURN = 7552;
constexpr UINT VX_IDC_SNAP_ACTION = 7553;
constexpr UINT VX_IDC_SNAP_CLOSE = 7554;
constexpr UINT VX_IDC_SNAP_TEXT = 7555;
constexpr UINT_PTR VX_SNAP_BLINK_TIMER = 1;
constexpr UINT VX_SNAP_BLINK_MS = 300;
// The label opened for typed text is ready: its text is made and printed.
constexpr UINT VXM_SNAP_VIEW_READY = 0x4A1;
// Tips of the action button: printing typed text, or the screen capture.
constexpr UINT VX_IDS_SNAP_PRINT = 5350;
constexpr UINT VX_IDS_SNAP_CAPTURE = 6015;
// The return button's tip by the mode it returns to, and the close button's.
constexpr UINT VX_IDS_SNAP_TO_EXPRESS = 6151;
constexpr UINT VX_IDS_SNAP_TO_PROFESSIONAL = 6152;
constexpr UINT VX_IDS_SNAP_CLOSE = 307;

// Where the window goes: the stored position, or without one the work area's bottom right
// less the window and two caption heights; then moved inside the work area on every side
// where it sticks out.
CPoint VxSnapWindowPosition(const CPoint* stored, const CSize& size, const CRect& workArea, int captionHeight);

class CAsstDlg : public CWnd {
public:
    CAsstDlg();
    ~CAsstDlg() override;

    // The window hidden, with the main frame as its owner, and the icon added hidden.
    BOOL Create(CWnd* mainFrame);
    // Nothing when the state is so already. On: placed, shown, the main window hidden and
    // disabled. Off: the main window moved back, shown and enabled; the position is stored.
    void SetSnapMode(BOOL on);
    // The window and the icon shown or hidden (the screen capture hides them for a while).
    void SetShown(BOOL on);
    BOOL IsShown() const { return m_bShown; }
    // Timer 1 at 300 ms unless a blink runs: seven ticks of alpha 100 and 0.
    void StartBlink();
    int GetBlinkAlpha() const { return m_nBlinkAlpha; }
    BOOL IsBlinking() const { return m_bBlinking; }
    // Command 7552: Snap mode off and the main frame back in its editor mode.
    void ReturnToEditor();
    // The text box's text.
    CString GetTypedText() const;
    // The string whose second part is the action button's tip: 5350 with typed text, else 6015.
    UINT GetActionTipId() const;
    // 6152 when the editor mode to return to is Professional, else 6151.
    UINT GetReturnTipId() const;
    // Command 7553 with typed text: a new label is opened and, once its view is ready
    // (0x4A1), the text goes into it, is printed and the label closed. Nothing while such a
    // print runs.
    void PrintTypedText();
    BOOL IsPrintingTypedText() const { return m_pPrintDoc != nullptr; }
    // The typed text as a new text object of the view's label, placed as an inserted text.
    CVxObj* AddTypedText(CVxView* view);
    // "SnapPosX" and "SnapPosY" of "Settings".
    void SavePosition();
    // The work area the window is kept in (the screen's, unless a test sets one).
    CRect GetWorkArea() const;
    void SetWorkAreaForTests(const CRect& area) { m_rcWorkArea = area; }

    // The main window's rectangle to give back when Snap mode ends.
    CRect m_rcMainFrame{100, 100, 740, 580};
    CSize m_sizeNatural{240, 36};
    CVxTray m_tray;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}
    void Place();
    void OnPaint();

    void OnViewReady();
    void UpdateActionButton();
    void UpdateReturnButton();

    CButton m_return;
    CButton m_action;
    CButton m_close;
    CEdit m_text;
    CVxDoc* m_pPrintDoc = nullptr;
    CWnd* m_pMainFrame = nullptr;
    BOOL m_bShown = FALSE;
    BOOL m_bSnapOn = FALSE;
    BOOL m_bBlinking = FALSE;
    BOOL m_bStopBlink = FALSE;
    int m_nBlinkAlpha = 0;
    int m_nBlinkCount = 0;
    CRect m_rcWorkArea;
};
