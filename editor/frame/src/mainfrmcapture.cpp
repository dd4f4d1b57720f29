// The main frame around a screen capture: nothing of the editor may be on the screen when the
// capture reads it, and everything comes back as it was, told whether an area was taken.
#include "mainfrmcapture.h"

#include "vx/frame/mainfrm.h"
#include "vx/frame/snapwnd.h"
#include "vx/objects/capture.h"
#include "vx/ui/app.h"

namespace {

// The frame's own bar handling, reached from here without widening its interface.
struct FrameAccess : CMainFrame {
    static void Show(CMainFrame* frame, CControlBar* bar, BOOL show)
    {
        void (CMainFrame::*showBar)(CControlBar*, BOOL) = &FrameAccess::ShowBar;
        (frame->*showBar)(bar, show);
    }
    static CControlBar* ObjectDock(CMainFrame* frame) { return frame->*(&FrameAccess::m_pObjectDock); }
    static CControlBar* TextBoxBar(CMainFrame* frame) { return frame->*(&FrameAccess::m_pTextBoxBar); }
};

CMainFrame* Frame()
{
    CMainFrame* frame = vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd());
    return frame && frame->GetSafeHwnd() ? frame : nullptr;
}

bool InSnapMode(CMainFrame* frame) { return frame->GetMode() == VX_MODE_SNAP; }

void HideForCapture()
{
    CMainFrame* frame = Frame();
    if (!frame)
        return;
    frame->SaveBarVisibility();
    if (InSnapMode(frame)) {
        if (frame->m_pSnapWnd)
            frame->m_pSnapWnd->SetShown(FALSE);
        return;
    }
    frame->ShowWindow(SW_HIDE);
    frame->EnableWindow(FALSE);
    FrameAccess::Show(frame, &frame->GetStdToolBar(), FALSE);
    FrameAccess::Show(frame, FrameAccess::ObjectDock(frame), FALSE);
    FrameAccess::Show(frame, FrameAccess::TextBoxBar(frame), FALSE);
}

void RestoreAfterCapture(bool captured)
{
    CMainFrame* frame = Frame();
    if (!frame)
        return;
    if (!InSnapMode(frame) || captured) {
        frame->ShowWindow(SW_SHOW);
        frame->EnableWindow(TRUE);
    }
    // From Snap mode the Snap window comes back only when nothing was taken.
    if (InSnapMode(frame) && frame->m_pSnapWnd)
        frame->m_pSnapWnd->SetShown(captured ? FALSE : TRUE);
    frame->RestoreAfterCapture(captured ? TRUE : FALSE);
}

} // namespace

namespace vx::frame {

void InstallCaptureHooks()
{
    vx::SetCaptureFrameHooks({HideForCapture, RestoreAfterCapture});
}

void StartCaptureFromSnap(CMainFrame* frame)
{
    constexpr UINT kIdScreenCapture = 6015;
    if (!frame || !frame->GetSafeHwnd())
        return;
    if (!frame->GetActiveLabelView())
        if (CWinApp* app = AfxGetApp())
            app->OnCmdMsg(ID_FILE_NEW, 0, nullptr, nullptr);
    frame->m_bCaptureFromSnap = TRUE;
    frame->SendMessage(WM_COMMAND, kIdScreenCapture, 0);
}

} // namespace vx::frame
