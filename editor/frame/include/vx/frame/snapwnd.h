// The Snap mode window: while Snap mode is on, the editor's main window is hidden and this
// small shaped window stays on top of the others, inside the work area, with the Snap mode's
// notification-area icon. The main frame owns one for the whole run.
#pragma once
#include "vx/frame/trayicon.h"
#include "vx/ui/wnd.h"

constexpr UINT VX_IDC_SNAP_RETURN = 7552;
constexpr UINT VX_IDC_SNAP_ACTION = 7553;
constexpr UINT VX_IDC_SNAP_CLOSE = 7554;
constexpr UINT VX_IDC_SNAP_TEXT = 7555;
constexpr UINT_PTR VX_SNAP_BLINK_TIMER = 1;
constexpr UINT VX_SNAP_BLINK_MS = 300;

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

    CWnd* m_pMainFrame = nullptr;
    BOOL m_bShown = FALSE;
    BOOL m_bSnapOn = FALSE;
    BOOL m_bBlinking = FALSE;
    BOOL m_bStopBlink = FALSE;
    int m_nBlinkAlpha = 0;
    int m_nBlinkCount = 0;
    CRect m_rcWorkArea;
};
