/*
 * Checks how a tab control sizes its tabs and works out its display area. A dialog built from a
 * template in memory holds three tab controls, one plain, one with fixed width and one with its
 * tabs at the bottom, and SetUp gives each the same two tabs. The tests change padding, item size
 * or widget style and read the tab rectangles back. Expected widths come from the widget's own
 * font metrics, so they hold for whatever font is in use.
 */
#include "vx/ui/commctl.h"
#include "vx/ui/dlg.h"

#include "vx/testing/testapp.h"

#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

namespace {

enum : int { ID_PLAIN = 100, ID_FIXED, ID_BOTTOM };

vx::DialogTemplate MakeTemplate()
{
    vx::DialogTemplate t;
    t.cx = 300;
    t.cy = 200;
    t.style = WS_POPUP | WS_CAPTION;
    // The controls are stacked 60 apart with a height of 50, at y = 5, 65 and 125, so they don't
    // overlap and end within the dialog's 200.
    short y = 5;
    for (auto [id, style] : {std::pair{ID_PLAIN, DWORD(0)}, {ID_FIXED, TCS_FIXEDWIDTH}, {ID_BOTTOM, TCS_BOTTOM}}) {
        vx::DialogControl c;
        c.className = u"SysTabControl32";
        c.id = id;
        c.style = style | WS_CHILD | WS_VISIBLE;
        c.x = 5;
        c.y = y;
        c.cx = 280;
        c.cy = 50;
        t.controls.push_back(c);
        y = short(y + 60);
    }
    return t;
}

// A bar that brings its own measure: every tab 100 wide.
class WideTabs : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // Only the width of a tab is replaced; its height and all other measures stay those of the
        // base style.
        QSize r = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_TabBarTab)
            r.setWidth(100);
        return r;
    }
};

class TabPad : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(host.Create(0));
        host.ShowWindow(SW_SHOW);
        for (int id : {ID_PLAIN, ID_FIXED, ID_BOTTOM}) {
            Tabs(id).InsertItem(0, u"New");
            Tabs(id).InsertItem(1, u"Choose by use");
        }
    }
    void TearDown() override { host.DestroyWindow(); }
    // The id must be one of the template's three, as the result of the cast is dereferenced
    // directly.
    CTabCtrl& Tabs(int id) { return *dynamic_cast<CTabCtrl*>(host.GetDlgItem(id)); }
    static int TextWidth(CTabCtrl& tabs, const QString& text)
    {
        // TextShowMnemonic leaves the & of a mnemonic out of the width, as it is not drawn as a
        // character.
        return tabs.GetWidget()->fontMetrics().size(Qt::TextShowMnemonic, text).width();
    }
    static CRect Item(CTabCtrl& tabs, int i)
    {
        CRect r;
        EXPECT_TRUE(tabs.GetItemRect(i, &r));
        return r;
    }
    CDialog host{MakeTemplate()};
};

TEST_F(TabPad, PaddingAndHeightMeasureEveryTab)
{
    CTabCtrl& t = Tabs(ID_PLAIN);
    const CRect before = Item(t, 1);
    // The size the tabs had comes back; a width without TCS_FIXEDWIDTH changes nothing.
    const CSize old = t.SetItemSize(CSize(77, 22));
    // The width is compared with tab 0 as it is now, which works because the 77 just passed had no
    // effect.
    EXPECT_EQ(old, CSize(Item(t, 0).Width(), before.Height()));
    EXPECT_EQ(Item(t, 1).Height(), 22);
    EXPECT_EQ(Item(t, 1).Width(), before.Width());
    EXPECT_EQ(t.SetItemSize(CSize(0, 22)).cy, 22);

    t.SetPadding(CSize(20, 0));
    // The padding applies on both sides: 2 * 20 = 40.
    EXPECT_EQ(Item(t, 0).Width(), TextWidth(t, QStringLiteral("New")) + 40);
    EXPECT_EQ(Item(t, 1).Width(), TextWidth(t, QStringLiteral("Choose by use")) + 40);
    EXPECT_EQ(Item(t, 1).left, Item(t, 0).right);
    EXPECT_EQ(Item(t, 0).Height(), 22);
    // Changing the padding again lays the tabs out anew, new tabs included.
    t.SetPadding(CSize(5, 0));
    t.InsertItem(2, u"Sample");
    EXPECT_EQ(Item(t, 2).Width(), TextWidth(t, QStringLiteral("Sample")) + 10);
    // Without a fixed height the vertical padding counts.
    t.SetItemSize(CSize(0, 0));
    t.SetPadding(CSize(5, 4));
    // Vertical padding of 4 above and 4 below the text adds 8.
    EXPECT_EQ(Item(t, 0).Height(), t.GetWidget()->fontMetrics().height() + 8);
}

TEST_F(TabPad, FixedWidthTakesTheItemWidth)
{
    CTabCtrl& t = Tabs(ID_FIXED);
    t.SetPadding(CSize(20, 0));
    t.SetItemSize(CSize(90, 30));
    for (int i : {0, 1})
        EXPECT_EQ(Item(t, i).Size(), CSize(90, 30)) << i;
}

TEST_F(TabPad, DisplayRectangleLiesInsideTheFrameBelowTheTabs)
{
    struct Case {
        int id;
        bool bottom;
    };
    for (const Case& c : {Case{ID_PLAIN, false}, Case{ID_BOTTOM, true}}) {
        CTabCtrl& t = Tabs(c.id);
        t.SetItemSize(CSize(0, 22));
        CRect window;
        t.GetWindowRect(&window);
        host.ScreenToClient(&window);
        CRect display = window;
        t.AdjustRect(FALSE, &display);
        EXPECT_EQ(display.left, window.left + 2) << c.id;
        EXPECT_EQ(display.right, window.right - 2) << c.id;
        // 24 is the tab height of 22 plus the frame's 2; the side without tabs loses only the
        // frame.
        EXPECT_EQ(display.top, window.top + (c.bottom ? 2 : 24)) << c.id;
        EXPECT_EQ(display.bottom, window.bottom - (c.bottom ? 24 : 2)) << c.id;
        // TRUE goes the other way, from display area to window, and must give back exactly the
        // rectangle started from.
        t.AdjustRect(TRUE, &display);
        EXPECT_EQ(display, window) << c.id;
    }
}

TEST_F(TabPad, OwnMeasureOfTheBarStaysUntilAPaddingIsSet)
{
    CTabCtrl& t = Tabs(ID_PLAIN);
    auto* own = new WideTabs;
    // setStyle does not take ownership, so the widget is made the parent and deletes the style
    // with itself.
    own->setParent(t.GetWidget());
    t.GetWidget()->setStyle(own);
    t.SetItemSize(CSize(0, 22));
    // The fixed height applies while the width still comes from the style.
    EXPECT_EQ(Item(t, 1).Size(), CSize(100, 22));
    t.SetPadding(CSize(20, 0));
    // Once a padding is set, the width is text plus padding and the style's 100 no longer counts.
    EXPECT_EQ(Item(t, 1).Width(), TextWidth(t, QStringLiteral("Choose by use")) + 40);
    EXPECT_EQ(Item(t, 1).Height(), 22);
}

} // namespace
