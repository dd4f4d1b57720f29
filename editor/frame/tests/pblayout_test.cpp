// The layout and picture-insertion pages: their buttons are the view's commands, and a double
// click on the resize and rotate buttons runs the command once more.
#include "pbpagekit.h"

#include "vx/frame/pblayout.h"
#include "vx/frame/pbpicture.h"

namespace {

class LayoutPage : public pbtest::PageTest {};

TEST_F(LayoutPage, ButtonsAreTheViewsCommands)
{
    view->handled = {3809, 3830, 2357, 2355};
    CNaviLayout page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_LAYOUT));
    struct Case {
        UINT id;
        UINT code;
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {3809, BN_CLICKED, {3809}},
        // The second click of a double click runs the command again.
        {3830, BN_DOUBLECLICKED, {3830}},
        {2357, BN_DOUBLECLICKED, {2357}},
        // Other buttons take a double click as nothing more.
        {2355, BN_DOUBLECLICKED, {}},
    };
    for (const Case& c : cases) {
        view->commands.clear();
        Command(page, c.id, c.code);
        EXPECT_EQ(view->commands, c.expected) << c.id;
    }
    page.DestroyWindow();
}

TEST_F(LayoutPage, WithoutAViewCommandsGoNowhere)
{
    CNaviLayout page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_LAYOUT));
    view->handled = {3809};
    vx::SetActiveVxView(nullptr);
    Command(page, 3809, BN_CLICKED);
    EXPECT_TRUE(view->commands.empty());
    page.DestroyWindow();
}

TEST_F(LayoutPage, PictureInsertionButtonsAreTheViewsCommands)
{
    view->handled = {6008, 6015, 6002};
    CNaviImage page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_IMAGE));
    for (UINT id : {6008u, 6015u, 6002u})
        Command(page, id, BN_CLICKED);
    EXPECT_EQ(view->commands, (std::vector<UINT>{6008, 6015, 6002}));
    page.DestroyWindow();
}

} // namespace
