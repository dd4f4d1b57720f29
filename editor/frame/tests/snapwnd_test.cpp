// The Snap mode window: its place in the work area, its blinking and the main window around
// Snap mode.
#include "vx/base/profile.h"
#include "vx/frame/snapwnd.h"
#include "vx/ui/res.h"

#include "editorwindows.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The position rule is tested first as a plain calculation, then the real window is driven through
// entering and leaving Snap mode, blinking and its tooltips. The fixture sets the profile key and
// loads the resources before it creates the windows, because both are shared by the whole process
// and used by the window. Blinking runs on a fake clock, so no test waits for real time. The
// environment is registered here during static initialisation, before any test runs, and
// googletest takes ownership of it.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

TEST(SnapPosition, KeptInsideTheWorkArea)
{
    const CRect area(0, 0, 1000, 700);
    const CSize size(240, 36);
    struct Case {
        const char* what;
        std::optional<CPoint> stored;
        CPoint at;
    } cases[] = {
        {"first start: bottom right less two captions", std::nullopt, CPoint(760, 700 - 36 - 40)},
        {"inside stays", CPoint(100, 200), CPoint(100, 200)},
        {"past the right edge", CPoint(900, 200), CPoint(760, 200)},
        {"below the bottom", CPoint(100, 5000), CPoint(100, 664)},
        {"left of the area", CPoint(-300, 200), CPoint(0, 200)},
        {"above the area", CPoint(100, -50), CPoint(100, 0)},
        {"outside at a corner", CPoint(-3000, 9000), CPoint(0, 664)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null pointer means that no position is stored: x is then 1000 - 240 = 760 and y is 700
        // - 36 - 2 * 20 = 624, with 20 as the caption height. The axes are limited separately, so
        // a stored (100, 5000) keeps its x and gets y = 700 - 36 = 664.
        const CPoint at = VxSnapWindowPosition(c.stored ? &*c.stored : nullptr, size, area, 20);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
    // A window larger than the area keeps its top left inside.
    const CPoint big = VxSnapWindowPosition(nullptr, CSize(2000, 36), area, 20);
    // The right-hand limit would be 1000 - 2000 = -1000 here, so the left edge of the area has to
    // win over it.
    EXPECT_EQ(big.x, 0);
}

class SnapWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // The window is laid out from its template.
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"Snap");
        ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(10, 10, 300, 200), nullptr, 0));
        // The main window starts out visible so that a test can see Snap mode hide it and bring it
        // back.
        main.ShowWindow(SW_SHOW);
        ASSERT_TRUE(snap.Create(&main));
        snap.SetWorkAreaForTests(CRect(0, 0, 800, 600));
    }
    void TearDown() override
    {
        // The Snap window is destroyed before the main window it was created on.
        snap.DestroyWindow();
        main.DestroyWindow();
        vx::CurrentProfile().SetRegistryKey(u"");
        // Later tests expect no library when none was loaded before.
        if (!hadResources)
            vx::SetResourceLibrary(nullptr);
    }
    bool hadResources = false;
    CWnd main;
    CAsstDlg snap;
};

TEST_F(SnapWindow, StoredPositionOutsideTheWorkAreaMovesInside)
{
    // Stored before Snap mode is entered, which is when the position takes effect. Both values lie
    // outside the 800 by 600 area: x is pulled back to 800 less the window's width and y to 0.
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"SnapPosX", 5000);
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"SnapPosY", -200);
    snap.SetSnapMode(TRUE);
    EXPECT_TRUE(snap.IsShown());
    EXPECT_TRUE(snap.m_tray.IsIconShown());
    // The main window is both hidden and disabled while Snap mode is on; leaving must undo both.
    EXPECT_FALSE(main.IsWindowVisible());
    EXPECT_FALSE(main.IsWindowEnabled());
    CRect r;
    snap.GetWindowRect(&r);
    EXPECT_EQ(r.left, 800 - snap.m_sizeNatural.cx);
    EXPECT_EQ(r.top, 0);
    // Leaving gives the main window back and keeps the place inside.
    snap.m_rcMainFrame = CRect(50, 60, 450, 360);
    // The rectangle set above differs from the one the main window was created with, so finding it
    // at (50, 60) shows that leaving applied it.
    snap.SetSnapMode(FALSE);
    EXPECT_FALSE(snap.IsShown());
    EXPECT_FALSE(snap.m_tray.IsIconShown());
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_TRUE(main.IsWindowEnabled());
    CRect m;
    main.GetWindowRect(&m);
    EXPECT_EQ(m.left, 50);
    EXPECT_EQ(m.top, 60);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"SnapPosX", 0), UINT(800 - snap.m_sizeNatural.cx));
    // The default of 1 differs from the expected 0, so a missing entry cannot pass for a stored
    // one.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"SnapPosY", 1), 0u);
}

TEST_F(SnapWindow, BlinksSevenTimesOrUntilLookedAt)
{
    // The clock must exist before StartBlink so that the blink timer runs on it.
    vx::FakeTimerClock clock;
    snap.SetSnapMode(TRUE);
    snap.StartBlink();
    std::vector<int> alphas;
    for (int i = 0; i < 8; ++i) {
        // One interval at a time, with the messages pumped before the alpha is read, so each
        // sample shows the result of a single tick.
        clock.Advance(VX_SNAP_BLINK_MS);
        vx::PumpMessages();
        alphas.push_back(snap.GetBlinkAlpha());
    }
    // Ticks 1, 3 and 5 show the window tinted and the even ones clear it. The seventh would be a
    // tinted one but ends the blinking at 0, and the eighth shows that it stays off.
    EXPECT_EQ(alphas, (std::vector<int>{100, 0, 100, 0, 100, 0, 0, 0}));
    EXPECT_FALSE(snap.IsBlinking());
    snap.StartBlink();
    clock.Advance(VX_SNAP_BLINK_MS);
    vx::PumpMessages();
    EXPECT_EQ(snap.GetBlinkAlpha(), 100);
    // A mouse move over the window counts as having looked at it. The second tick of a full run
    // gives 0 as well, so it is IsBlinking below that shows the early end.
    snap.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    clock.Advance(VX_SNAP_BLINK_MS);
    vx::PumpMessages();
    EXPECT_EQ(snap.GetBlinkAlpha(), 0);
    EXPECT_FALSE(snap.IsBlinking());
}

// Creates its windows without the fixture, so it also leaves Snap mode and destroys them itself.
TEST(SnapButtons, EachButtonHasItsTooltip)
{
    vx::EnsureTestApplication();
    // Later tests expect no library when none was loaded before.
    frametest::KeepResources keep;
    frametest::LoadPack();
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(10, 10, 300, 200), nullptr, 0));
    CAsstDlg snap;
    ASSERT_TRUE(snap.Create(&main));
    snap.SetWorkAreaForTests(CRect(0, 0, 800, 600));
    snap.SetSnapMode(TRUE);
    // Answers with a text of its own when the button or its widget is missing, so the comparison
    // fails readably instead of following a null pointer.
    auto tip = [&](UINT id) {
        CWnd* button = snap.GetDlgItem(int(id));
        if (!button || !button->GetWidget())
            return std::u16string(u"(no button)");
        return button->GetWidget()->toolTip().toStdU16String();
    };
    // Without a main frame's mode the return button goes back to Express.
    EXPECT_EQ(snap.GetReturnTipId(), VX_IDS_SNAP_TO_EXPRESS);
    EXPECT_EQ(tip(7552), u"Express mód");
    EXPECT_EQ(tip(7553), u"Képernyőrögzítés");
    EXPECT_EQ(tip(7554), u"Bezár");
    snap.SetSnapMode(FALSE);
    snap.DestroyWindow();
    main.DestroyWindow();
}

} // namespace
