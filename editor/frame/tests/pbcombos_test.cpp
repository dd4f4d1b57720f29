// The drawing and table pages' combos are owner-drawn: each row reaches the page as a draw-item
// request first and, left to the combo, shows a sample of its value.
#include "pbpagekit.h"

#include "vx/document/propsheetobj.h"
#include "vx/frame/pbdraw.h"
#include "vx/frame/pbtable.h"
#include "vx/ui/ownerdraw.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyleOptionViewItem>

namespace {

// Notes the draw-item and measure-item requests its combos send and leaves them to the combos.
class NotingDrawPage : public CNaviPropDraw {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DRAWITEM)
            drawn.push_back(*reinterpret_cast<VXDRAWITEM*>(lParam));
        if (message == WM_MEASUREITEM)
            measured.push_back(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return CNaviPropDraw::WindowProc(message, wParam, lParam);
    }
    std::vector<VXDRAWITEM> drawn;
    std::vector<MEASUREITEMSTRUCT> measured;
};

// A row of the combo's list painted as the open list paints it, into a white picture.
QImage PaintRow(CComboBox& combo, int row, const QRect& rect)
{
    QImage image(rect.right() + 10, rect.bottom() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto* q = qobject_cast<QComboBox*>(combo.GetWidget());
    if (!q)
        return image;
    QAbstractItemView* list = q->view();
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = rect;
    option.state = QStyle::State_Enabled;
    QPainter painter(&image);
    list->itemDelegate()->paint(&painter, option, list->model()->index(row, 0));
    return image;
}

int RowHeight(CComboBox& combo, int row)
{
    auto* q = qobject_cast<QComboBox*>(combo.GetWidget());
    QAbstractItemView* list = q->view();
    return list->itemDelegate()->sizeHint(QStyleOptionViewItem(), list->model()->index(row, 0)).height();
}

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 100; }

class DrawPageCombos : public pbtest::PageTest {};

TEST_F(DrawPageCombos, EveryTemplateMakesItsCombosOwnerDrawnAsTheirKindsNeed)
{
    struct Case {
        UINT templ;
        std::vector<UINT> variable; // pattern and texture: rows of their own heights
        std::vector<UINT> fixed;    // line style and width
    } cases[] = {
        {VX_IDD_NAVI_PROP_DRAW, {VX_IDC_DRAW_PATTERN, VX_IDC_DRAW_TEXTURE}, {VX_IDC_DRAW_PEN, VX_IDC_DRAW_WIDTH}},
        {VX_IDD_NAVI_PROP_TABLE, {VX_IDC_DRAW_PATTERN, VX_IDC_DRAW_TEXTURE}, {VX_IDC_DRAW_PEN, VX_IDC_DRAW_WIDTH}},
        {VX_IDD_DOCK_DRAW, {VX_IDC_DRAW_PATTERN, VX_IDC_DRAW_TEXTURE}, {VX_IDC_DRAW_PEN, VX_IDC_DRAW_WIDTH}},
        {VX_IDD_DOCK_TABLE, {VX_IDC_DRAW_PATTERN}, {VX_IDC_DRAW_PEN, VX_IDC_DRAW_WIDTH}},
    };
    for (const Case& c : cases) {
        CNaviPropDraw page;
        ASSERT_TRUE(page.CreatePage(&host, 0, 0, c.templ)) << c.templ;
        for (UINT id : c.variable) {
            CWnd* combo = page.GetDlgItem(int(id));
            ASSERT_NE(combo, nullptr) << c.templ << " " << id;
            EXPECT_EQ(combo->GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE), CBS_OWNERDRAWVARIABLE)
                << c.templ << " " << id;
        }
        for (UINT id : c.fixed) {
            CWnd* combo = page.GetDlgItem(int(id));
            ASSERT_NE(combo, nullptr) << c.templ << " " << id;
            EXPECT_EQ(combo->GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE), CBS_OWNERDRAWFIXED)
                << c.templ << " " << id;
        }
        page.DestroyWindow();
    }
}

TEST_F(DrawPageCombos, ARowReachesThePageAndShowsTheSampleOfItsValue)
{
    NotingDrawPage page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_PROP_DRAW));
    // Pattern rows 24 high, texture rows 40, each measured through the page.
    EXPECT_EQ(RowHeight(page.m_patternCombo, 1), 24);
    EXPECT_EQ(RowHeight(page.m_textureCombo, 1), 40);
    const auto measuredFor = [&](UINT id) {
        return std::count_if(page.measured.begin(), page.measured.end(),
                             [id](const MEASUREITEMSTRUCT& m) { return m.CtlID == id && m.CtlType == ODT_COMBOBOX; });
    };
    EXPECT_EQ(measuredFor(VX_IDC_DRAW_TEXTURE), page.m_textureCombo.GetCount());

    // The dash row of the line styles.
    const int dash = page.m_penCombo.FindItemData(DWORD_PTR(PS_DASH));
    ASSERT_GE(dash, 0);
    page.drawn.clear();
    const QRect rect(0, 24, 120, 24);
    const QImage image = PaintRow(page.m_penCombo, dash, rect);
    ASSERT_EQ(page.drawn.size(), 1u);
    const VXDRAWITEM& item = page.drawn[0];
    EXPECT_EQ(item.CtlType, ODT_COMBOBOX);
    EXPECT_EQ(item.CtlID, VX_IDC_DRAW_PEN);
    EXPECT_EQ(item.itemID, UINT(dash));
    EXPECT_EQ(item.itemData, std::uintptr_t(PS_DASH));
    EXPECT_EQ(item.pWnd, &page.m_penCombo);
    EXPECT_EQ(CRect(item.rcItem), CRect(0, 24, 120, 48));
    // A dashed line across the middle (row 36) from 3 pixels inside the edges: ink and gaps
    // along it, nothing above or below it, nothing in the 3-pixel margins.
    const int cy = 36;
    int ink = 0, gaps = 0;
    for (int x = 3; x < 117; ++x)
        (Dark(image, x, cy) ? ink : gaps)++;
    EXPECT_GT(ink, 20);
    EXPECT_GT(gaps, 10);
    for (int x = 3; x < 117; ++x) {
        EXPECT_FALSE(Dark(image, x, cy - 4)) << x;
        EXPECT_FALSE(Dark(image, x, cy + 4)) << x;
    }
    EXPECT_FALSE(Dark(image, 1, cy));
    EXPECT_FALSE(Dark(image, 118, cy));
    page.DestroyWindow();
}

} // namespace

namespace {

TEST_F(DrawPageCombos, ThePageHandsThePapersMonochromeDisplayToTheSamples)
{
    for (BOOL monochrome : {TRUE, FALSE}) {
        Paper().m_monochrome = monochrome;
        g_textureMonochrome = monochrome ? 0 : 1;
        CNaviPropDraw page;
        ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_PROP_DRAW));
        EXPECT_EQ(g_textureMonochrome, monochrome ? 1 : 0);
        page.DestroyWindow();
    }
    Paper().m_monochrome = FALSE;
    g_textureMonochrome = 0;
}

} // namespace
