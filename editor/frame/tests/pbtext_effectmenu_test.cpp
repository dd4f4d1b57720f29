// The text page's effect menu: owner-drawn items that carry the effect pictures, the current
// effect marked, each item drawn by the menu with its picture when the menu shows.
#include "propbar_kit.h"

#include "vx/frame/ownermenu.h"
#include "vx/frame/pbtext.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/menu.h"
#include "vx/ui/wnd.h"

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>

#include <vector>

namespace {

constexpr UINT kEffectPictures = 8007;

struct ShownItem {
    UINT id;
    UINT state;
    std::uintptr_t data;
    QImage drawn; // the item as the shown menu paints it
};

class EffectMenu : public propbartest::BarTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BarTest::SetUp());
        ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 800, 600), nullptr, 0));
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVITEXT));
    }
    void TearDown() override
    {
        vx::SetPopupMenuHandler({});
        if (page.GetSafeHwnd())
            page.DestroyWindow();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        BarTest::TearDown();
    }
    // Clicks the effect button; the menu's items as it would show them, and `choose` picked.
    std::vector<ShownItem> OpenMenu(UINT choose = 0)
    {
        std::vector<ShownItem> items;
        vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND owner) -> UINT {
            QMenu shown;
            vx::FillMenuWidget(&shown, menu, owner);
            const QList<QAction*> actions = shown.actions();
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                const UINT id = ::GetMenuItemID(menu, i);
                QImage drawn;
                if (i < actions.size())
                    drawn = shown.grab(shown.actionGeometry(actions[i])).toImage();
                items.push_back({id, ::GetMenuState(menu, UINT(i), MF_BYPOSITION),
                                 vx::GetMenuItemData(menu, UINT(i), MF_BYPOSITION), drawn});
            }
            return choose;
        });
        auto* b = qobject_cast<QAbstractButton*>(page.GetDlgItem(int(VX_IDC_TEXT_EFFECT))->GetWidget());
        EXPECT_TRUE(b);
        if (b)
            b->click();
        vx::SetPopupMenuHandler({});
        return items;
    }

    CWnd host;
    CNaviText page;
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
            if ((a.pixel(x + px, y + py) & 0xFFFFFF) != (c & 0xFFFFFF))
                return false;
        }
    return opaque > 0;
}

TEST_F(EffectMenu, EachItemCarriesItsEffectPictureAndTheCurrentOneIsMarked)
{
    CEffectMenu reference(8, kEffectPictures);
    ASSERT_EQ(reference.ImageList().GetImageCount(), 8);
    int pw = 0, ph = 0;
    ASSERT_TRUE(reference.ImageList().GetIconSize(&pw, &ph));

    for (int current : {0, 2, 7}) {
        SCOPED_TRACE(current);
        page.m_effect = current;
        const std::vector<ShownItem> items = OpenMenu();
        ASSERT_EQ(items.size(), 8u);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const ShownItem& it = items[size_t(i)];
            EXPECT_EQ(it.id, VX_ID_TEXT_EFFECT_FIRST + UINT(i));
            EXPECT_TRUE(it.state & MF_OWNERDRAW);
            EXPECT_EQ(it.data & 0xFFFF, std::uintptr_t(i));
            EXPECT_EQ((it.data & VX_MENU_MARK) != 0, i == current);
            EXPECT_EQ((it.state & MF_CHECKED) != 0, i == current);

            const QImage picture = vx::ImageListImage(reference.ImageList().GetSafeHandle(), i);
            // The shown menu item is as the menu measured it and has its picture after the
            // mark's square.
            const SIZE size = reference.MeasureItem(it.id);
            ASSERT_FALSE(it.drawn.isNull());
            EXPECT_EQ(it.drawn.height(), size.cy);
            EXPECT_GE(it.drawn.width(), size.cx);
            EXPECT_TRUE(ShowsPicture(it.drawn, size.cy, 0, picture));

            // Drawn by the owner-drawn menu, the item's data word puts its own picture in place.
            QImage drawn(size.cx, size.cy, QImage::Format_RGB32);
            drawn.fill(Qt::black);
            reference.DrawItem(drawn, QRect(0, 0, size.cx, size.cy), it.id, DWORD(it.data), false);
            EXPECT_TRUE(ShowsPicture(drawn, size.cy, 0, picture));
            // and not its neighbour's.
            QImage neighbour(size.cx, size.cy, QImage::Format_RGB32);
            neighbour.fill(Qt::black);
            reference.DrawItem(neighbour, QRect(0, 0, size.cx, size.cy), it.id, DWORD((i + 1) % 8), false);
            EXPECT_NE(drawn.copy(size.cy, 0, pw, size.cy), neighbour.copy(size.cy, 0, pw, size.cy));
        }
    }
}

TEST_F(EffectMenu, AChosenEffectIsSentAndKeptForTheNextMenu)
{
    page.m_effect = 0;
    view->sent.clear();
    OpenMenu(VX_ID_TEXT_EFFECT_FIRST + 4);
    EXPECT_EQ(page.m_effect, 4);
    bool sentEffect = false;
    for (const auto& s : view->sent)
        sentEffect |= s.message == PBM_FONT && s.w == PBF_EFFECT;
    EXPECT_TRUE(sentEffect);

    const std::vector<ShownItem> items = OpenMenu();
    ASSERT_EQ(items.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((items[size_t(i)].data & VX_MENU_MARK) != 0, i == 4) << i;
}

} // namespace
