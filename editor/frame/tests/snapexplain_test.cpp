// The explanation before Snap mode: shown unless silenced, declining keeps the mode, a ticked
// box silences it; from the Snap menu it always shows and cannot silence itself; at start-up
// there is no way out but OK.
#include "editorwindows.h"
#include "vx/base/profile.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/snapexplain.h"
#include "vx/frame/snapwnd.h"
#include "vx/testing/privatesettings.h"
#include "vx/ui/ctl.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

constexpr UINT kTrayExplain = 7655;

UINT Silenced() { return vx::CurrentProfile().GetProfileIntW(u"Settings", u"NoMsgSnapExplain", 0); }

// What the explanation showed when it came up.
struct Seen {
    int shown = 0;
    bool checkEnabled = false;
    bool cancelEnabled = false;
    int pictures = 0;
};

class SnapExplain : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 0);
        frame->EnterExpressMode(1);
    }
    void TearDown() override
    {
        timer.stop();
        frametest::CloseEditorWindows(app, frame);
    }
    // Each time the explanation is up: note it, then answer (the dialog is given).
    void Answer(std::function<void(CAsstExplainDlg&)> answer)
    {
        timer.disconnect();
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dlg = dynamic_cast<CAsstExplainDlg*>(CWnd::FromWidget(w));
                if (!dlg || !dlg->GetSafeHwnd() || !w->isVisible())
                    continue;
                ++seen.shown;
                seen.checkEnabled = dlg->GetDlgItem(int(VX_IDC_SNAP_EXPLAIN_NOMORE))->IsWindowEnabled() != FALSE;
                seen.cancelEnabled = dlg->GetDlgItem(IDCANCEL)->IsWindowEnabled() != FALSE;
                seen.pictures = 0;
                for (int i = 0; i < VX_SNAP_EXPLAIN_PICTURES; ++i)
                    if (auto* s = dynamic_cast<CStatic*>(dlg->GetDlgItem(int(VX_IDC_SNAP_EXPLAIN_PICTURE_FIRST) + i));
                        s && s->GetBitmap())
                        ++seen.pictures;
                answer(*dlg);
                return;
            }
        });
        timer.start();
    }
    static void Tick(CAsstExplainDlg& dlg)
    {
        dlg.GetDlgItem(int(VX_IDC_SNAP_EXPLAIN_NOMORE))->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    }
    static void Press(CAsstExplainDlg& dlg, int id) { dlg.SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, BN_CLICKED)), 0); }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    QTimer timer;
    Seen seen;
};

TEST_F(SnapExplain, DecliningKeepsTheModeAndOkWithTheBoxSilencesIt)
{
    Answer([](CAsstExplainDlg& dlg) { Press(dlg, IDCANCEL); });
    frame->EnterSnapMode(0);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_TRUE(seen.checkEnabled);
    EXPECT_TRUE(seen.cancelEnabled);
    EXPECT_EQ(seen.pictures, VX_SNAP_EXPLAIN_PICTURES);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    EXPECT_TRUE(frame->IsWindowVisible());
    // Cancel with the box ticked records nothing.
    Answer([](CAsstExplainDlg& dlg) {
        Tick(dlg);
        Press(dlg, IDCANCEL);
    });
    frame->EnterSnapMode(0);
    EXPECT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    EXPECT_EQ(Silenced(), 0u);
    // OK without the box enters Snap mode and asks again next time.
    Answer([](CAsstExplainDlg& dlg) { Press(dlg, IDOK); });
    frame->EnterSnapMode(0);
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
    EXPECT_EQ(Silenced(), 0u);
    frame->ReturnFromSnap();
    ASSERT_EQ(frame->GetMode(), VX_MODE_EXPRESS);
    // OK with the box: silenced, and the next entry shows nothing.
    Answer([](CAsstExplainDlg& dlg) {
        Tick(dlg);
        Press(dlg, IDOK);
    });
    frame->EnterSnapMode(0);
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
    EXPECT_EQ(Silenced(), 1u);
    frame->ReturnFromSnap();
    seen = Seen{};
    frame->EnterSnapMode(0);
    EXPECT_EQ(seen.shown, 0);
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
}

TEST_F(SnapExplain, FromTheSnapMenuItAlwaysShowsAndCannotBeSilenced)
{
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 1);
    frame->EnterSnapMode(0);
    ASSERT_EQ(frame->GetMode(), VX_MODE_SNAP);
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 0);
    // Even a box ticked behind the user's back is not recorded.
    Answer([](CAsstExplainDlg& dlg) {
        Tick(dlg);
        Press(dlg, IDOK);
    });
    frame->m_pSnapWnd->m_tray.SendMessage(WM_COMMAND, kTrayExplain, 0);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_FALSE(seen.checkEnabled);
    EXPECT_EQ(Silenced(), 0u);
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
    // Silenced, the menu still shows it.
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 1);
    Answer([](CAsstExplainDlg& dlg) { Press(dlg, IDOK); });
    frame->m_pSnapWnd->m_tray.SendMessage(WM_COMMAND, kTrayExplain, 0);
    EXPECT_EQ(seen.shown, 2);
}

TEST_F(SnapExplain, WithoutCancelOnlyOkEndsIt)
{
    // The window's close is refused too: the dialog is still up at the next look.
    Answer([this](CAsstExplainDlg& dlg) {
        if (seen.shown == 1)
            dlg.SendMessage(WM_CLOSE, 0, 0);
        else
            Press(dlg, IDOK);
    });
    frame->EnterSnapMode(1);
    EXPECT_EQ(seen.shown, 2);
    EXPECT_FALSE(seen.cancelEnabled);
    EXPECT_EQ(frame->GetMode(), VX_MODE_SNAP);
}

} // namespace
