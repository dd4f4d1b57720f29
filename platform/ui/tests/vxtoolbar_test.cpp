// The suite's tool bar: a right click offers the popup its owner named, or nothing.
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/vxtoolbar.h"
#include "vxrc_helper.h"

#include <gtest/gtest.h>

#include <vector>

// Compiles a small menu script, makes it the current library and sends context menu messages to
// two tool bars, one without a menu path and one with. A popup handler takes the place of a shown
// menu and notes what it was offered.
TEST(VxToolBar, RightClickOffersTheNamedPopupOfTheMenu)
{
    vx::EnsureTestApplication();
    vx::test::TempDir dir;
    auto lib = vxtest::CompileScript(dir.path(), R"(
MENU 70
BEGIN
    POPUP "File" BEGIN MENUITEM "New", 57600 END
    POPUP "View"
    BEGIN
        POPUP "Bars" BEGIN MENUITEM "Standard", 59392 MENUITEM "Status", 59393 END
    END
END
)");
    ASSERT_TRUE(lib);
    vx::SetResourceLibrary(lib);
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(0));
    std::vector<UINT> shown;
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) -> UINT {
        // The first command's identifier is enough to tell which popup was offered; returning 0
        // means nothing was chosen.
        shown.push_back(GetMenuItemID(menu, 0));
        return 0;
    });
    CVxToolBar plain, named;
    ASSERT_TRUE(plain.CreateEx(frame));
    ASSERT_TRUE(named.CreateEx(frame, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR + 1));
    // The path counts popups from 0: 1 is "View", then 0 is "Bars", whose first command is 59392.
    named.SetBarsMenu(70, {1, 0});
    plain.SendMessage(WM_CONTEXTMENU, WPARAM(plain.GetSafeHwnd()), MAKELPARAM(5, 5));
    EXPECT_TRUE(shown.empty());
    named.SendMessage(WM_CONTEXTMENU, WPARAM(named.GetSafeHwnd()), MAKELPARAM(5, 5));
    EXPECT_EQ(shown, (std::vector<UINT>{59392}));
    // A path that leads nowhere offers nothing.
    named.SetBarsMenu(70, {4});
    named.SendMessage(WM_CONTEXTMENU, WPARAM(named.GetSafeHwnd()), MAKELPARAM(5, 5));
    EXPECT_EQ(shown.size(), 1u);
    // The handler holds a reference to the local shown, so it must be removed before the test
    // returns.
    vx::SetPopupMenuHandler(nullptr);
    frame->DestroyWindow();
    vx::SetResourceLibrary(nullptr);
}
