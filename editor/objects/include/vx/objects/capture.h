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

struct HICON__;

// The magnifier: the 33 x 33 pixels around the cursor three times enlarged with a cross-hair,
// in a round frame whose tab points at the cursor from one of four corners. Its masks and
// frames are pictures of our own, made by Load.
class CLoupe {
public:
    static constexpr int kSize = 99;
    CLoupe();
    virtual ~CLoupe();
    CLoupe(const CLoupe&) = delete;
    CLoupe& operator=(const CLoupe&) = delete;

    // Takes the snapshot (with its margin) as the source and makes the masks and frames.
    void Load(const QImage* source);
    void Unload();
    BOOL IsLoaded() const { return m_source && m_lensMask; }
    // The magnifier's picture with its top-left corner at position, for the corner (0 below
    // right of the cursor, 1 below left, 2 above right, 3 above left); window coordinates.
    QImage Compose(CPoint position, CPoint cursor, int corner) const;

    const QImage* m_source = nullptr;
    CPoint m_position{0, 0};
    CSize m_size{kSize, kSize};
    int m_corner = 0;
    std::unique_ptr<QImage> m_lensMask;
    std::unique_ptr<QImage> m_frames[4];
    std::unique_ptr<QImage> m_masks[4];
};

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

    // The magnifier's top-left corner next to the point (and which corner), trying below
    // right, below left, above right, above left; FALSE when the point is on no monitor or no
    // side fits.
    BOOL PlaceLoupe(CPoint point, CPoint* position, int* corner) const;
    // Inside the monitor it lies most on, and clear of the selection's frame (or well inside it).
    BOOL LoupeFits(const CRect& r) const;
    // Next to the cursor, else (while drawing) next to the rectangle's other corners.
    BOOL FindLoupePlace(CPoint cursor, const CPoint* anchor, CPoint* position, int* corner) const;
    // Shows the magnifier there (once the snapshot exists).
    void DrawLoupe(CPoint position, int corner, CPoint cursor);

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
    // The monitors in window coordinates (the whole desktop when the screens are not known).
    std::vector<CRect> m_monitors;
    CLoupe m_loupe;
    // Where the magnifier shows (empty: not shown) and its picture.
    CRect m_loupeRect{0, 0, 0, 0};
    std::unique_ptr<QImage> m_loupeImage;
    // Cursor 67 of the resource library (a cross without it) and the one before the capture.
    HICON__* m_cursor = nullptr;
    HICON__* m_previousCursor = nullptr;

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
