// The page tabs' widths (text, padding on both sides and the slanted edge) and where the rename
// edit sits while the user types.
#include "vx/frame/sheettab.h"

#include "vx/testing/testapp.h"
#include "vx/ui/wnd.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

// Compares the tabs' real widths and the rename edit's place with values worked out from the font:
// text width, the padding on both sides and 10 for the slant. There is no SetUp, so a test calls
// Make first; it creates the parent, the tabs in a fixed font and the rename edit, then inserts
// the names and selects the first. TearDown checks each window, as Make may have stopped halfway,
// and destroys the child before its parent. Expected widths come from the tab widget's own
// metrics, so they hold even if Qt substitutes another font.
class SheetTabLayout : public ::testing::Test {
protected:
    void Make(int width, std::initializer_list<const char16_t*> names)
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, width, 60), nullptr, 0));
        ASSERT_TRUE(tabs.CreateEx(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, 30), &parent,
                                  CSheetTab::kId));
        tabs.GetWidget()->setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        ASSERT_TRUE(tabs.CreateEdit());
        parent.ShowWindow(SW_SHOW);
        int i = 0;
        for (const char16_t* name : names)
            tabs.InsertTab(i++, name);
        tabs.SetCurSel(0);
    }
    void TearDown() override
    {
        if (tabs.GetSafeHwnd())
            tabs.DestroyWindow();
        if (parent.GetSafeHwnd())
            parent.DestroyWindow();
    }
    int TextWidth(const char16_t* text)
    {
        return tabs.GetWidget()->fontMetrics().size(Qt::TextShowMnemonic, QString::fromUtf16(text)).width();
    }
    int Width(int index)
    {
        CRect r;
        EXPECT_TRUE(tabs.GetItemRect(index, &r));
        return r.Width();
    }
    QRect EditRect() { return tabs.m_edit.GetWidget()->geometry(); }

    CWnd parent;
    CSheetTab tabs;
};

TEST_F(SheetTabLayout, TabsAreTheirTextPaddingAndSlantWide)
{
    const char16_t* names[] = {u"Lap1", u"Második oldal", u"W", u""};
    // The empty name is the smallest case: 0 + 2 * 10 + 10 = 30 wide.
    Make(600, {names[0], names[1], names[2], names[3]});
    // The edit's padding: 10 on each side of the text, none above and below.
    EXPECT_EQ(tabs.GetPadding().cx, 10);
    EXPECT_EQ(tabs.GetPadding().cy, 0);
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Width(i), TextWidth(names[i]) + 2 * 10 + 10);
        sum += Width(i);
    }
    // The tabs neither overlap nor leave gaps in the total.
    EXPECT_EQ(tabs.GetTabsWidth(), sum);
    // A padding set later is 10 wider than given and measures the tabs anew.
    tabs.SetPadding(CSize(4, 2));
    // Only the horizontal padding grows, 4 + 10 = 14, so the empty tab is now 28 + 10 = 38 wide.
    EXPECT_EQ(tabs.GetPadding().cx, 14);
    EXPECT_EQ(tabs.GetPadding().cy, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Width(i), TextWidth(names[i]) + 2 * 14 + 10) << i;
    // A renamed tab takes the width of its new text.
    tabs.SetTabText(0, u"Egészen hosszú név");
    EXPECT_EQ(Width(0), TextWidth(u"Egészen hosszú név") + 2 * 14 + 10);
}

TEST_F(SheetTabLayout, RenameEditLeavesOutTheSlantAndRoomForScrolling)
{
    Make(300, {u"Lap1", u"Lap2", u"Lap3"});
    // Taken from the style, as the room for scrolling differs between styles; an extent of 16
    // leaves 300 - 32 = 268 for the edit.
    const int scroll = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    tabs.BeginRename();
    ASSERT_TRUE(tabs.IsRenaming());
    CRect tab;
    ASSERT_TRUE(tabs.GetItemRect(0, &tab));
    // At the start the edit covers the tab, in the tabs' font.
    EXPECT_EQ(EditRect(), QRect(tab.left, tab.top, tab.Width(), tab.Height()));
    EXPECT_EQ(tabs.m_edit.GetWidget()->font(), tabs.GetWidget()->font());
    struct Case {
        const char16_t* typed;
        bool clamped;
    } cases[] = {{u"Új", false}, {u"Egy nagyon-nagyon hosszú lapnév, amely nem fér ki", true}, {u"Rövid", false}};
    // The short name after the long one shows that the edit shrinks again.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        tabs.m_edit.SetWindowText(c.typed);
        // Typing resizes the tab, so its rectangle is read anew for each text.
        ASSERT_TRUE(tabs.GetItemRect(0, &tab));
        EXPECT_EQ(EditRect().left(), tab.left);
        const int expected = c.clamped ? 300 - 2 * scroll : tab.Width() - 10;
        EXPECT_EQ(EditRect().width(), expected);
        // Makes sure the sample text really falls on the side of the limit that its case claims,
        // whatever the font and style.
        EXPECT_EQ(c.clamped, tab.Width() - 10 > 300 - 2 * scroll);
    }
}

TEST_F(SheetTabLayout, OneTabsRenameEditIsNotNarrowedForScrolling)
{
    Make(200, {u"Lap1"});
    tabs.BeginRename();
    tabs.m_edit.SetWindowText(u"Egy nagyon-nagyon hosszú lapnév");
    CRect tab;
    ASSERT_TRUE(tabs.GetItemRect(0, &tab));
    EXPECT_EQ(EditRect().width(), tab.Width() - 10);
    // Shows that the name is long enough to have been narrowed under the rule for several tabs.
    EXPECT_GT(EditRect().width(), 200 - 2 * QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

} // namespace
