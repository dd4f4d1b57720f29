// The animation control (template class "SysAnimate32") on a QLabel playing a QMovie. It opens
// an animation resource of a resource library (the ANIMATION kind of the scripts: a GIF or any
// other format QMovie plays) or a file, and answers the classic ACM_ messages.
#pragma once
#include "vx/ui/commctl.h"

class QMovie;

// Styles.
constexpr DWORD ACS_CENTER = 0x0001;
constexpr DWORD ACS_TRANSPARENT = 0x0002;
constexpr DWORD ACS_AUTOPLAY = 0x0004;

// wParam: the resource library (null: the current one) or 0 for a file; lParam: the id
// (MAKEINTRESOURCE) or the file's path; a null lParam closes.
constexpr UINT ACM_OPENW = WM_USER + 103;
// wParam: repeats (-1 for ever); lParam: MAKELONG(from, to), to 0xFFFF for the last frame.
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;
// Sent to the parent in WM_COMMAND when playing starts and stops.
constexpr UINT ACN_START = 1;
constexpr UINT ACN_STOP = 2;

class CAnimateCtrl : public vx::CommonControlWnd {
    DECLARE_DYNAMIC(CAnimateCtrl)
public:
    // The animation of the resource library (null: the current one); FALSE when it has none of
    // that id or the bytes are not an animation.
    BOOL Open(UINT nID, HINSTANCE hInst = nullptr);
    BOOL Open(LPCTSTR lpszFileName);
    // Frames from .. to (0xFFFF: the last), nRep times (-1 for ever); from == to shows one frame.
    BOOL Play(UINT nFrom, UINT nTo, UINT nRep);
    BOOL Stop();
    BOOL Close();
    BOOL Seek(UINT nTo) { return Play(nTo, nTo, 0); }
    BOOL IsPlaying() const;
    // For tests and painting: the frame shown now, -1 when nothing is open; the frame count.
    int GetCurrentFrame() const;
    int GetFrameCount() const;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    BOOL OpenBytes(const std::vector<BYTE>& bytes);
    void FrameShown(int frame);
    QMovie* m_pMovie = nullptr;
    int m_nFrom = 0;
    int m_nTo = -1;
    int m_nRepeats = -1;
    int m_nLoops = 0;
    bool m_bPlaying = false;
};
