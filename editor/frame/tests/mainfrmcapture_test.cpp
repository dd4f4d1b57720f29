// The main frame around a screen capture: hidden while the screen is read, back afterwards; in
// Snap mode only the Snap window steps aside, and the frame comes back only with a result.
#include "editorwindows.h"
#include "vx/base/profile.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/snapwnd.h"
#include "vx/objects/capture.h"
#include "vx/testing/privatesettings.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

bool Desktop(QImage& image, POINT& origin)
{
    image = QImage(40, 30, QImage::Format_RGB32);
    image.fill(Qt::gray);
    origin = POINT{0, 0};
    return true;
}

struct Seen {
    bool frameVisible = true;
    bool frameEnabled = true;
    bool toolBarVisible = true;
    bool snapShown = true;
};

class FrameCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        vx::SetScreenSnapshotSource(Desktop);
    }
    void TearDown() override
    {
        vx::SetScreenSnapshotSource(nullptr);
        frametest::CloseEditorWindows(app, frame);
    }
    // Runs a capture; while its window is up the state is noted and the user drags or leaves.
    bool Capture(bool drag, Seen& seen)
    {
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            CCaptWnd* capture = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = DYNAMIC_DOWNCAST(CCaptWnd, CWnd::FromWidget(w)); c && c->GetSafeHwnd())
                    capture = c;
            if (!capture)
                return;
            user.stop();
            seen.frameVisible = frame->IsWindowVisible() != FALSE;
            seen.frameEnabled = frame->IsWindowEnabled() != FALSE;
            seen.toolBarVisible = frame->GetStdToolBar().IsVisible() != FALSE;
            seen.snapShown = frame->m_pSnapWnd && frame->m_pSnapWnd->IsShown();
            if (drag) {
                capture->ButtonDown(CPoint(2, 2));
                capture->MouseMove(CPoint(12, 8), FALSE);
                capture->ButtonUp(CPoint(12, 8));
            } else {
                capture->StepBackOrCancel();
            }
        });
        user.start();
        CCaptWnd capture(frame);
        return capture.DoCapture() != FALSE;
    }
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(FrameCapture, TheFrameAndItsBarsHideWhileTheScreenIsRead)
{
    frame->EnterProfessionalMode(1);
    ASSERT_TRUE(frame->GetStdToolBar().IsVisible());
    for (bool drag : {true, false}) {
        Seen seen;
        EXPECT_EQ(Capture(drag, seen), drag);
        EXPECT_FALSE(seen.frameVisible) << drag;
        EXPECT_FALSE(seen.frameEnabled) << drag;
        EXPECT_FALSE(seen.toolBarVisible) << drag;
        EXPECT_TRUE(frame->IsWindowVisible()) << drag;
        EXPECT_TRUE(frame->IsWindowEnabled()) << drag;
        EXPECT_TRUE(frame->GetStdToolBar().IsVisible()) << drag;
        EXPECT_EQ(frame->GetMode(), VX_MODE_PROFESSIONAL);
    }
}

TEST_F(FrameCapture, FromSnapModeOnlyTheSnapWindowStepsAside)
{
    frame->EnterProfessionalMode(1);
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 1);
    frame->EnterSnapMode(0);
    ASSERT_EQ(frame->GetMode(), VX_MODE_SNAP);
    ASSERT_TRUE(frame->m_pSnapWnd && frame->m_pSnapWnd->IsShown());
    frame->m_bCaptureFromSnap = TRUE;

    // Nothing taken: still Snap mode, the Snap window back and the frame still away.
    Seen seen;
    EXPECT_FALSE(Capture(false, seen));
    EXPECT_FALSE(seen.snapShown);
    EXPECT_FALSE(seen.frameVisible);
    EXPECT_TRUE(frame->m_pSnapWnd->IsShown());
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);

    // An area taken: the editor comes back in the mode it had before Snap mode.
    EXPECT_TRUE(Capture(true, seen));
    EXPECT_FALSE(seen.snapShown);
    EXPECT_FALSE(frame->m_pSnapWnd->IsShown());
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(frame->GetMode(), VX_MODE_PROFESSIONAL);
}

} // namespace
