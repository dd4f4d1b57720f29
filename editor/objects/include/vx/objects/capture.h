// Screen capture: a borderless window over the whole virtual desktop shows a frozen copy of
// the screen; the user draws a rectangle and its pixels become a device-independent bitmap
// (format 8) that the view inserts like a paste.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/wnd.h"

#include <functional>
#include <memory>
#include <vector>

class COleDataSource;
class QImage;

class CCaptWnd : public CWnd {
    DECLARE_DYNAMIC(CCaptWnd)
public:
    // The margin of black around the screen in the snapshot.
    static constexpr int kMargin = 16;
    enum { kOutcomeNone = -1, kCaptured = 1, kCancelled = 2 };

    explicit CCaptWnd(CWnd* owner = nullptr);
    ~CCaptWnd() override;

    // The whole capture; TRUE when an area was captured. Without a main window, or without a
    // screen to grab (message 19316), FALSE.
    BOOL DoCapture();
    // With an area captured: its DIB in the data source and format 8; else FALSE.
    BOOL GetResultData(COleDataSource* source, UINT* format);
    virtual BOOL Create(CWnd* owner);
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The frozen screen: the snapshot source's picture with the margin around it; FALSE when
    // there is nothing to grab.
    BOOL TakeSnapshot();

    // The state machine, in window coordinates (0, 0 is the virtual desktop's top left).
    void ButtonDown(CPoint point);
    void ButtonUp(CPoint point);
    void MouseMove(CPoint point, BOOL move);
    // Right button up and Escape: cancel without a rectangle, else the rectangle goes.
    void StepBackOrCancel();
    void SetSnapping(BOOL on);
    void UpdateDrag(CPoint point, BOOL move);
    CPoint SnapPoint(CPoint point) const;
    void Finish(BOOL success);

    // The captured area as a packed DIB (40-byte header, 24 bits, or 1 bit with two colours).
    static BOOL MakeDibData(const QImage& image, std::vector<BYTE>& dib);

    CWnd* m_owner = nullptr;
    std::unique_ptr<QImage> m_snapshot;
    std::unique_ptr<QImage> m_result;
    CRect m_selection{0, 0, 0, 0};
    CPoint m_start{0, 0};
    CPoint m_current{0, 0};
    CPoint m_lastMouse{0, 0};
    int m_state = 0;
    int m_snapSizes[3] = {360, 720, 1440};
    int m_snapping = 0;
    int m_outcome = kOutcomeNone;
    CSize m_screenSize{0, 0};

private:
    bool m_looping = false;
};

namespace vx {
// The picture of the virtual desktop and the desktop's top-left corner; false without a
// screen. The default grabs every QScreen (X11); tests install a fixed picture.
using ScreenSnapshotSource = std::function<bool(QImage& image, POINT& origin)>;
void SetScreenSnapshotSource(ScreenSnapshotSource source);
bool GrabVirtualDesktop(QImage& image, POINT& origin);
// Set while a capture window exists: the application ignores help requests then.
bool IsCaptureActive();
// What the main frame does around a capture (hide itself and its bars, restore them told
// whether something was captured); the frame installs them.
struct CaptureFrameHooks {
    std::function<void()> hide;
    std::function<void(bool captured)> restore;
};
void SetCaptureFrameHooks(CaptureFrameHooks hooks);
} // namespace vx
