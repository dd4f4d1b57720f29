// The Snap mode window: while Snap mode is on, the editor's main window is hidden and this
// small shaped window stays on top of the others, inside the work area, with the Snap mode's
// notification-area icon. The main frame owns one for the whole run.
#pragma once
#include "vx/frame/iconbtn.h"
#include "vx/frame/skin.h"
#include "vx/frame/trayicon.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/ctl.h"
#include "vx/ui/wnd.h"

#include <memory>

class CImageList;
class CBrush;
class CFont;
class QObject;
class COleDataObject;
class COleDropTarget;
class CVxDoc;
class CVxObj;
class CVxView;

// The window's template: its controls, their ids, texts and styles.
constexpr UINT VX_IDD_SNAP = 7530;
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
// The face, and the face while something is dragged over the window (magenta is clear).
constexpr UINT VX_IDB_SNAP_FACE = 7511;
constexpr UINT VX_IDB_SNAP_FACE_DROP = 7512;
// The cells of the return button and of the action button's capture and print pictures:
// normal, hot, pressed.
constexpr UINT VX_IDB_SNAP_RETURN = 7516;
constexpr UINT VX_IDB_SNAP_CAPTURE = 7517;
constexpr UINT VX_IDB_SNAP_PRINT = 7518;
// What the empty text box is for, shown in it while it is empty and without the focus.
constexpr UINT VX_IDS_SNAP_TEXT_PROMPT = 6310;

// The text box: white, its text 16 pixels high on any display; empty and without the focus it
// shows in grey what it is for.
class CAsstEdit : public CEdit {
public:
    CAsstEdit();
    // The prompt shows now (no text, no focus).
    BOOL ShowsPrompt() const;
    // Right aligned and read right to left, or left aligned and left to right.
    void SetReadingOrder(BOOL rightToLeft);
    BOOL TranslateWidgetEvent(QObject* watched, void* qevent) override;

    // The screen's LOGPIXELSY when the box was made.
    int m_nLogPixelsY = 96;

private:
    void PaintPrompt();
};

// A button that shows one cell of its list: 0 normal, 1 hot, 2 pressed or checked.
class CImageButton : public CIconButton {
public:
    void SetCells(CImageList* cells);
    CImageList* GetCells() const { return m_pCells; }
    // 0 normal, 1 pressed or checked, 2 hot.
    int VisualState(UINT itemState) const;
    // Draws the cell of the state at the top left on a clear background; a changed state
    // first has the parent repaint what lies under the button. True when it changed.
    bool Paint(QImage& image, UINT itemState);
    void Render(QImage& image, UINT state) override { Paint(image, state); }

    int m_nLastState = 0;

private:
    CImageList* m_pCells = nullptr;
};

// The close button: a cross of two diagonals, white, light blue when hot, grey when pressed.
class CAsstCloseButton : public CIconButton {
public:
    int VisualState(UINT itemState) const;
    bool Paint(QImage& image, UINT itemState);
    void Render(QImage& image, UINT state) override { Paint(image, state); }

    int m_nLastState = 0;
};

// Where the window goes: the stored position, or without one the work area's bottom right
// less the window and two caption heights; then moved inside the work area on every side
// where it sticks out.
CPoint VxSnapWindowPosition(const CPoint* stored, const CSize& size, const CRect& workArea, int captionHeight);

class CAsstDlg : public CWnd {
public:
    CAsstDlg();
    ~CAsstDlg() override;

    // The window hidden, with the main frame as its owner, and the icon added hidden. Its
    // controls are those of template 7530, placed in pixels over the face. FALSE without the
    // template or when a window cannot be made.
    BOOL Create(CWnd* mainFrame);
    // Where each control goes as the window opens (client pixels).
    static CRect ControlPlace(UINT controlId);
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
    // Command 7553 without text: a new label when none is open, then the main frame's screen
    // capture, marked as started from Snap mode.
    void StartCapture();
    // The list button 7553 shows: the print picture with typed text, else the capture picture.
    CImageList* GetActionCells() const;

    // Face 7512 while something is dragged over the window, else 7511.
    void ShowDropFace(BOOL on);
    BOOL IsDropFaceShown() const { return m_bDropFace; }
    // A drop: text goes into the text box when it has the focus or holds text already;
    // anything else goes into a label of the editor, which comes back.
    BOOL Drop(const COleDataObject& data);
    // Whether the screen point lies inside the window's shape.
    BOOL IsInShape(CPoint screenPoint) const;

    // "SnapPosX" and "SnapPosY" of "Settings".
    void SavePosition();
    // The work area the window is kept in (the screen's, unless a test sets one).
    CRect GetWorkArea() const;
    void SetWorkAreaForTests(const CRect& area) { m_rcWorkArea = area; }

    // The main window's rectangle to give back when Snap mode ends.
    CRect m_rcMainFrame{100, 100, 740, 580};
    // The user may not make the window smaller than the minimum size (when not zero), nor,
    // while the size-limit flag is set, larger than the natural size.
    CSize m_sizeMin{0, 0};
    CSize m_sizeNatural{240, 36};
    BOOL m_bSizeLimit = FALSE;
    CVxTray m_tray;

    // WM_GETMINMAXINFO: the minimum and, with the size-limit flag, the natural size.
    void GetTrackingLimits(MINMAXINFO& info) const;
    // Whether a move or resize of the user's runs (face dragged, or between
    // WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE).
    BOOL IsSizingOrMoving() const { return m_bSized; }
    CAsstEdit& GetTextBox() { return m_text; }
    CFont* GetTextFont() const { return m_pTextFont.get(); }
    CBrush* GetEditBrush() const { return m_pEditBrush.get(); }
    // The string whose status part and tip a button shows (0 for another control).
    UINT GetToolTipId(UINT controlId) const;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    // The end of a user's move or resize: a size past the natural one returns to the editor,
    // another size sets or clears the size-limit flag and makes the window anew.
    void OnSizeMoveEnded();
    void Recreate();
    void ApplyTrackingLimits();
    void PrepareTextBox();
    // The text box reads as the active label does (right to left or not).
    void ApplyReadingOrder();
    void ShowMenuAt(CPoint screenPoint);
    void PostNcDestroy() override {}
    void Place();
    void OnPaint();

    void OnViewReady();
    void UpdateActionButton();
    void UpdateReturnButton();

    void ApplyFace(UINT bitmapId);
    BOOL TextBoxHasFocus() const;
    BOOL DropText(const COleDataObject& data);
    void DropIntoLabel(const COleDataObject& data);

    CDialogSkin m_skin;
    BOOL m_bDropFace = FALSE;
    std::unique_ptr<CImageList> m_pReturnCells;
    std::unique_ptr<CImageList> m_pCaptureCells;
    std::unique_ptr<CImageList> m_pPrintCells;
    std::unique_ptr<COleDropTarget> m_pDropTarget;
    CImageButton m_return;
    CImageButton m_action;
    CAsstCloseButton m_close;
    CAsstEdit m_text;
    std::unique_ptr<CBrush> m_pEditBrush;
    std::unique_ptr<CFont> m_pTextFont;
    CString m_strSavedText;
    // A move or resize under way, where it started and, for the face drag, the press point.
    BOOL m_bSized = FALSE;
    BOOL m_bDragging = FALSE;
    CRect m_rcSizeMoveStart;
    CPoint m_ptDragStart;
    std::unique_ptr<QObject> m_pTipFilter;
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
