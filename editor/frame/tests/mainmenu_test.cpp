// The start-up completion of the label template's menu: the view's object and order commands
// take the placeholders' places, and features this installation lacks leave no item.
#include "editorwindows.h"
#include "vx/document/doctemplate.h"
#include "vx/frame/mainfrm.h"
#include "vx/objects/montage.h"
#include "vx/ui/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(HMENU menu, int position)
{
    CString text;
    CMenu::FromHandle(menu)->GetMenuString(UINT(position), text, MF_BYPOSITION);
    return vx::ToUtf8(text.View());
}

// The popup of the menu bar with that text.
HMENU Popup(HMENU bar, const std::string& text)
{
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
        if (Text(bar, i) == text)
            return GetSubMenu(bar, i);
    return nullptr;
}

// The commands of a popup in order (-1 a popup, 0 a separator).
std::vector<int> Items(HMENU menu)
{
    std::vector<int> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        out.push_back(int(GetMenuItemID(menu, i)));
    return out;
}

TEST(MainMenu, TheTemplatesMenuTakesTheViewsCommandsAndLosesWhatIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
    struct Case {
        bool montage;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        vx::SetMontageAvailableForTests(c.montage);
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(2001));
        CMainFrame::SetUpMenu(&menu);
        HMENU object = Popup(menu, "&Objektum");
        ASSERT_TRUE(object);
        const std::vector<int> items = Items(object);
        // 655 and 713 stand where the placeholder stood, before the separator that followed it.
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[0], 655);
        EXPECT_EQ(items[1], 713);
        EXPECT_EQ(items[2], 0);
        HMENU owner = nullptr;
        UINT position = 0;
        for (UINT gone : {909u, 2374u, 6006u})
            EXPECT_FALSE(vx::FindMenuCommand(menu, gone, &owner, &position)) << gone;
        // The order popup takes the second placeholder's place, after ungroup.
        bool order = false;
        for (int i = 0; i < GetMenuItemCount(object); ++i)
            if (Text(object, i) == "&Sorrendbe rendez") {
                order = true;
                EXPECT_EQ(GetMenuItemID(object, i - 1), 2351u);
                EXPECT_TRUE(vx::FindMenuCommand(GetSubMenu(object, i), 2355, &owner, &position));
            }
        EXPECT_TRUE(order);
        EXPECT_EQ(vx::FindMenuCommand(menu, 6009, &owner, &position), c.montage);
        // No postal-code library is installed with the tests.
        EXPECT_FALSE(vx::FindMenuCommand(menu, 6014, &owner, &position));
        EXPECT_TRUE(vx::FindMenuCommand(menu, 6012, &owner, &position));
    }
    vx::SetMontageAvailableForTests(false);
}

} // namespace

namespace {

TEST(MainMenu, TheRunningEditorsMenusAreCompletedAtStart)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    HMENU shared = static_cast<HMENU>(app->GetDocTemplate()->m_hMenuShared);
    ASSERT_TRUE(shared);
    HMENU owner = nullptr;
    UINT position = 0;
    EXPECT_FALSE(vx::FindMenuCommand(shared, 909, &owner, &position));
    EXPECT_TRUE(vx::FindMenuCommand(shared, 655, &owner, &position));
    frametest::CloseEditorWindows(app, frame);
}

} // namespace

namespace {

// The update check is asked for from the Help menu of the empty frame, the label window and
// the database window alike.
TEST(MainMenu, EveryMainMenuChecksForUpdatesFromItsHelp)
{
    ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
    for (UINT id : {90u, 2001u, 2004u}) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(id)) << id;
        HMENU help = Popup(menu, "&Súgó");
        ASSERT_TRUE(help) << id;
        const std::vector<int> items = Items(help);
        EXPECT_EQ(items.back(), 805) << id;
    }
}

} // namespace
