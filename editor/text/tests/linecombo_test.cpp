// The font page's underline and strikeout boxes are owner-drawn: each row reaches the page as a
// draw-item request and, left to the box, shows none as a word or one or two lines.
#include "font_test_env.h"
#include "fontpage_env.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdlg.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/fontpage.h"
#include "vx/ui/ownerdraw.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyleOptionViewItem>

#include <vector>

namespace {

class NotingFontPage : public CFontDlg {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DRAWITEM)
            drawn.push_back(*reinterpret_cast<VXDRAWITEM*>(lParam));
        return CFontDlg::WindowProc(message, wParam, lParam);
    }
    std::vector<VXDRAWITEM> drawn;
};

QImage PaintRow(CComboBox* combo, int row, const QRect& rect)
{
    QImage image(rect.right() + 10, rect.bottom() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto* q = combo ? qobject_cast<QComboBox*>(combo->GetWidget()) : nullptr;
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

// The rows of column x that hold ink.
std::vector<int> InkRows(const QImage& image, int x, const QRect& rect)
{
    std::vector<int> out;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        if (qGray(image.pixel(x, y)) < 100)
            out.push_back(y);
    return out;
}

class LineComboTest : public UiPackFontTest {
protected:
    void SetUp() override
    {
        UiPackFontTest::SetUp();
        vx::InstallTextLayer();
    }
    void TearDown() override
    {
        vx::DeletePanels();
        UiPackFontTest::TearDown();
    }
};

TEST_F(LineComboTest, UnderlineAndStrikeoutRowsDrawNoneOneOrTwoLines)
{
    NotingFontPage page;
    CVxFontInfo f = Font(u"Liberation Sans", 120);
    page.SetBaseFaceName(f);
    page.SetFontInfo(f);
    const QRect rect(0, 0, 100, 20);
    struct Case {
        int row;
        std::vector<int> lines; // rows of ink in the middle column: 2/5 and 3/5 for two lines
    } cases[] = {{1, {10}}, {2, {8, 12}}};
    ShowInSheet<CFontDlg>(u"Font", page, [&](CFontDlg&) {
        for (int id : {IDC_FONT_UNDERLINE, IDC_FONT_STRIKEOUT}) {
            CComboBox* box = PageCombo(&page, id);
            ASSERT_NE(box, nullptr);
            EXPECT_NE(box->GetStyle() & CBS_OWNERDRAWFIXED, 0u) << id;
            for (const Case& c : cases) {
                page.drawn.clear();
                const QImage image = PaintRow(box, c.row, rect);
                ASSERT_EQ(page.drawn.size(), 1u) << id << " " << c.row;
                EXPECT_EQ(page.drawn[0].CtlID, UINT(id));
                EXPECT_EQ(page.drawn[0].itemData, std::uintptr_t(c.row));
                EXPECT_EQ(page.drawn[0].pWnd, box);
                EXPECT_EQ(InkRows(image, 50, rect), c.lines) << id << " " << c.row;
                // Across the whole item.
                EXPECT_EQ(InkRows(image, 1, rect), c.lines) << id << " " << c.row;
                EXPECT_EQ(InkRows(image, 98, rect), c.lines) << id << " " << c.row;
            }
            // None is a word in the middle: ink near the centre, none in the corners.
            const QImage none = PaintRow(box, 0, rect);
            int ink = 0;
            for (int x = 30; x < 70; ++x)
                ink += int(!InkRows(none, x, QRect(30, 5, 40, 10)).empty());
            EXPECT_GT(ink, 5) << id;
            EXPECT_TRUE(InkRows(none, 2, QRect(0, 0, 1, 20)).empty()) << id;
        }
    });
}

} // namespace
