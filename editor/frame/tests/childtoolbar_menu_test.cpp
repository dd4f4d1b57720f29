// The label window's tool groups drop an owner-drawn menu below their button: one item per
// tool of the group with the tool's picture, the group's remembered tool marked; the chosen
// tool reaches the label view through the main window.
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/ownermenu.h"
#include "vx/frame/vxapp.h"

#include "vx/ui/imagelist.h"
#include "vx/ui/menu.h"
#include "vx/ui/wnd.h"
#include "vx/view/selstate.h"

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kEllipseTool = 4; // the label views' tool number of command 829

struct ShownItem {
    UINT id;
    UINT state;
    std::uintptr_t data;
    QImage drawn; // the item as the shown menu paints it
};

struct ShownMenu {
    bool shown = false;
    UINT flags = 0;
    POINT at{0, 0};
    HWND owner = nullptr;
    std::vector<ShownItem> items;
};

// Whether every opaque pixel of the picture shows at (x, y) of the drawn image.
bool ShowsPicture(const QImage& drawn, int x, int y, const QImage& picture)
{
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int py = 0; py < p.height(); ++py)
        for (int px = 0; px < p.width(); ++px) {
            const QRgb c = p.pixel(px, py);
            if (qAlpha(c) != 255)
                continue;
            ++opaque;
            if (x + px >= a.width() || y + py >= a.height() || (a.pixel(x + px, y + py) & 0xFFFFFF) != (c & 0xFFFFFF))
                return false;
        }
    return opaque > 0;
}

class ChildToolbarMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(child->GetToolBar().GetSafeHwnd());
    }
    void TearDown() override
    {
        vx::SetPopupMenuHandler({});
        frametest::CloseEditorWindows(app, frame);
        vx::CurrentTool() = 0;
    }
    // Presses the arrow of the group button; the menu as it would show, `choose` picked.
    ShownMenu DropDown(UINT group, UINT choose = 0)
    {
        ShownMenu result;
        vx::SetPopupMenuHandler([&](HMENU menu, UINT flags, POINT pt, HWND owner) -> UINT {
            result.shown = true;
            result.flags = flags;
            result.at = pt;
            result.owner = owner;
            QMenu shown;
            vx::FillMenuWidget(&shown, menu, owner);
            const QList<QAction*> actions = shown.actions();
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                QImage drawn;
                if (i < actions.size())
                    drawn = shown.grab(shown.actionGeometry(actions[i])).toImage();
                result.items.push_back({::GetMenuItemID(menu, i), ::GetMenuState(menu, UINT(i), MF_BYPOSITION),
                                        vx::GetMenuItemData(menu, UINT(i), MF_BYPOSITION), drawn});
            }
            return choose;
        });
        CChildFrmToolbar& bar = child->GetToolBar();
        EXPECT_TRUE(bar.DropDown(bar.CommandToIndex(group)));
        vx::SetPopupMenuHandler({});
        return result;
    }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
};

TEST_F(ChildToolbarMenu, EachGroupShowsItsToolsWithTheirPicturesAndTheRememberedOneMarked)
{
    struct Case {
        UINT group;
        UINT bitmap;
        std::vector<UINT> tools;
        UINT remembered; // chosen before the menu opens (0: the group's first tool at start)
    } cases[] = {
        {VX_ID_TEXT_GROUP, 6100, {823, 824, VX_ID_ARRANGED_TEXT}, 0},
        {VX_ID_TEXT_GROUP, 6100, {823, 824, VX_ID_ARRANGED_TEXT}, VX_ID_ARRANGED_TEXT},
        {VX_ID_LINE_GROUP, 6101, {826, 830}, 830},
        {VX_ID_SHAPE_GROUP, 6102, {827, 828, 829, 831, 832}, 0},
        {VX_ID_SHAPE_GROUP, 6102, {827, 828, 829, 831, 832}, 831},
    };
    CChildFrmToolbar& bar = child->GetToolBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered ? c.remembered : c.group);
        if (c.remembered)
            bar.SetCurrentTool(c.remembered);
        const UINT marked = c.remembered ? c.remembered : c.tools.front();
        CEffectMenu reference(int(c.tools.size()), c.bitmap);
        ASSERT_EQ(reference.ImageList().GetImageCount(), int(c.tools.size()));

        const ShownMenu menu = DropDown(c.group);
        ASSERT_TRUE(menu.shown);
        // Below the button's left edge, owned by the main window.
        EXPECT_EQ(menu.owner, frame->GetSafeHwnd());
        EXPECT_EQ(menu.flags, UINT(TPM_LEFTALIGN | TPM_RIGHTBUTTON));
        CRect button;
        bar.GetItemRect(bar.CommandToIndex(c.group), &button);
        bar.ClientToScreen(&button);
        EXPECT_EQ(menu.at.x, button.left);
        EXPECT_EQ(menu.at.y, button.bottom);

        ASSERT_EQ(menu.items.size(), c.tools.size());
        for (size_t i = 0; i < c.tools.size(); ++i) {
            SCOPED_TRACE(i);
            const ShownItem& it = menu.items[i];
            EXPECT_EQ(it.id, c.tools[i]);
            EXPECT_TRUE(it.state & MF_OWNERDRAW);
            EXPECT_FALSE(it.state & MF_CHECKED);
            EXPECT_EQ(it.data, std::uintptr_t(i) | (c.tools[i] == marked ? VX_MENU_MARK : 0));

            // Measured and drawn by the menu: its height, the tool's own picture after the
            // mark's square, and the dot in that square only for the remembered tool.
            const SIZE size = reference.MeasureItem(it.id);
            ASSERT_FALSE(it.drawn.isNull());
            EXPECT_EQ(it.drawn.height(), size.cy);
            EXPECT_GE(it.drawn.width(), size.cx);
            const QImage picture = vx::ImageListImage(reference.ImageList().GetSafeHandle(), int(i));
            EXPECT_TRUE(ShowsPicture(it.drawn, size.cy, 0, picture));
            const QRgb centre = it.drawn.pixel(size.cy / 2, size.cy / 2) & 0xFFFFFF;
            const QRgb ground = it.drawn.pixel(1, 1) & 0xFFFFFF;
            EXPECT_EQ(centre != ground, c.tools[i] == marked);
        }
    }
}

TEST_F(ChildToolbarMenu, AChosenToolIsArmedAndRememberedByItsGroup)
{
    CChildFrmToolbar& bar = child->GetToolBar();
    const ShownMenu menu = DropDown(VX_ID_SHAPE_GROUP, 829);
    ASSERT_TRUE(menu.shown);
    // The choice is an ordinary command to the main window, which the label view carries out.
    vx::PumpMessages();
    EXPECT_EQ(bar.m_nShapeTool, 829u);
    EXPECT_EQ(vx::CurrentTool(), kEllipseTool);
    // The next menu marks it, and the group button arms it again.
    const ShownMenu again = DropDown(VX_ID_SHAPE_GROUP);
    ASSERT_EQ(again.items.size(), 5u);
    for (size_t i = 0; i < again.items.size(); ++i)
        EXPECT_EQ((again.items[i].data & VX_MENU_MARK) != 0, again.items[i].id == 829u) << i;
    EXPECT_EQ(bar.SetCurrentTool(VX_ID_SHAPE_GROUP), 829u);
}

} // namespace
