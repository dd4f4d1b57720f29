// The notification-area icon's clicks, on the fake timer clock and without a tray.
#include "vx/frame/trayicon.h"
#include "vx/testing/testapp.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include "editorwindows.h"
#include "helpbrowser.h"
#include "vx/base/file.h"
#include "vx/testing/testpaths.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

// Events are joined into one string, so a comparison checks their kind, order and number together:
// a click reported twice would read "click click ".
class CountingTray : public CTrayWnd {
public:
    void OnTrayClick() override { events += "click "; }
    void OnTrayDoubleClick() override { events += "double "; }
    void OnTrayRightClick() override { events += "right "; }
    std::string events;
};

TEST(TrayIcon, ClicksDoubleClicksAndRightClicks)
{
    vx::EnsureTestApplication();
    // Time moves only through Advance, so the waits below are exact and cost no real time.
    vx::FakeTimerClock clock;
    CountingTray tray;
    ASSERT_TRUE(tray.CreateHidden());
    // Fixed here because the waits are measured against it: 499 is one millisecond short, 1000 is
    // well past.
    tray.m_nDoubleClickTime = 500;
    // Plays the shell's part: the icon's ID goes in wParam and the mouse message in lParam.
    // Pumping afterwards lets anything the tray posted arrive before the events are compared.
    auto shell = [&](UINT mouse, UINT id = VX_TRAY_ICON_ID) {
        tray.SendMessage(VXM_TRAY_CALLBACK, id, mouse);
        vx::PumpMessages();
    };
    struct Case {
        const char* what;
        std::vector<UINT> mouse;
        UINT wait;
        std::string events;
    };
    // The order and waits matter. The single click is still pending when its case ends, and the
    // right click after it waits 0, so the check below the loop finds exactly one millisecond
    // left. A case with a longer wait put after the single click would release it too early.
    const Case cases[] = {
        {"a double click is one event, on its second release", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 1000, "double "},
        {"a single click waits for the double-click time", {WM_LBUTTONDOWN, WM_LBUTTONUP}, 499, ""},
        {"a right click", {WM_RBUTTONUP}, 0, "right "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tray.events.clear();
        for (UINT m : c.mouse)
            shell(m);
        // For the double click this runs past the double-click time, which shows that its first
        // release leaves no late single click behind.
        clock.Advance(c.wait);
        vx::PumpMessages();
        EXPECT_EQ(tray.events, c.events);
    }
    // The click of the second case comes once the time is up, once.
    tray.events.clear();
    // 499 + 0 + 1 makes the full 500.
    clock.Advance(1);
    vx::PumpMessages();
    EXPECT_EQ(tray.events, "click ");
    // The events are not cleared first, so a timer that kept running would add further clicks to
    // the string.
    clock.Advance(2000);
    vx::PumpMessages();
    EXPECT_EQ(tray.events, "click ");
    // Another icon's callbacks are not this one's.
    tray.events.clear();
    // A right click is reported without waiting, so an empty result here cannot be a click still
    // pending.
    shell(WM_RBUTTONUP, 7);
    EXPECT_EQ(tray.events, "");
    tray.DestroyWindow();
}

TEST(TrayIcon, IconIsAddedHiddenAndShownOnRequest)
{
    vx::EnsureTestApplication();
    CVxTray tray;
    ASSERT_TRUE(tray.Create(nullptr));
    EXPECT_FALSE(tray.StartIconUpdate(TRUE)) << "no icon yet";
    // The 200 characters are more than a tip may hold, and the tip is cut to the limit.
    tray.AddIcon(CString(std::u16string(200, u't').c_str()));
    EXPECT_EQ(tray.GetTip().GetLength(), VX_TRAY_TIP_MAX);
    EXPECT_FALSE(tray.IsIconShown());
    EXPECT_TRUE(tray.StartIconUpdate(TRUE));
    // The requests follow each other without pumping; the state checked after the pump is that of
    // the last one.
    EXPECT_TRUE(tray.StartIconUpdate(FALSE));
    EXPECT_TRUE(tray.StartIconUpdate(TRUE));
    vx::PumpMessages();
    EXPECT_TRUE(tray.IsIconShown());
    tray.DestroyWindow();
}

// Snap mode's icon is the resources' icon 90 with the Snap tip.
TEST(TrayIcon, TheSnapIconIsIcon90)
{
    ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
    CVxTray tray;
    ASSERT_TRUE(tray.Create(nullptr));
    tray.AddSnapIcon();
    ASSERT_TRUE(tray.GetIcon());
    // Compares handles, so it relies on loading icon 90 twice giving the same one.
    EXPECT_EQ(tray.GetIcon(), LoadIcon(nullptr, 90));
    EXPECT_FALSE(vx::IconImage(tray.GetIcon()).isNull());
    EXPECT_EQ(std::u16string(tray.GetTip().View()), u"Vellix Editor - Snap mód");
    tray.DestroyWindow();
}

// The tray menu's help (57670) and the Snap window's F1 (57667) reach the application's help:
// the help's opening page goes to the desktop's opener, with no message.
TEST(TrayIcon, TheHelpCommandsReachTheApplicationsHelp)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    vx::SetProgramPathForTests(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxDesigner");
    frametest::HelpBrowser browser(true);
    for (UINT command : {57670u, 57667u}) {
        SCOPED_TRACE(command);
        // Counted anew for each command, otherwise the page opened by the first would satisfy the
        // wait for the second.
        const std::size_t pages = browser.Pages().size();
        const std::size_t before = vx::MessageBoxRecord().size();
        frame->SendMessage(WM_COMMAND, command, 0);
        ASSERT_TRUE(frametest::HelpBrowser::RunUntil([&] { return browser.Pages().size() > pages; }));
        // Checked only after the page has arrived, and against the earlier count, so messages
        // recorded before do not matter.
        EXPECT_EQ(vx::MessageBoxRecord().size(), before);
        const std::string page = browser.Pages().back();
        // Only the end is compared, as the start depends on where the program folder lies.
        EXPECT_TRUE(QString::fromStdString(page).endsWith(QStringLiteral("/help/opening.html"))) << page;
    }
    vx::SetProgramPathForTests("");
    frametest::CloseEditorWindows(app, frame);
}

} // namespace
