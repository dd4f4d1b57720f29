// The picture composer's page: the category list sets the category and shows its parts' rows,
// the bars set the values with their position texts, the random choice follows the shared
// generator, and the sheet hands the result back to the picture.
#include "dlgkit.h"
#include "montage_testenv.h"
#include "vx/objects/composerdlg.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/propsheet.h"

#include <functional>

namespace {

using dlgtest::Text;

class ComposerPage : public mttest::ObjectsTest {
protected:
    void TearDown() override
    {
        vx::PictRandomState() = 0;
        mttest::ObjectsTest::TearDown();
    }
    static void Run(CPictDlg& page, const std::function<void(CPictDlg&)>& body)
    {
        dlgtest::RunInSheet(u"Kép", page, body);
    }
    static bool Visible(CPictDlg& page, int id) { return page.GetDlgItem(id)->IsWindowVisible() != FALSE; }
    static CListCtrl* List(CPictDlg& page) { return DYNAMIC_DOWNCAST(CListCtrl, page.GetDlgItem(23120)); }
    static int Selected(CPictDlg& page) { return List(page)->GetNextItem(-1, LVNI_SELECTED); }
};

TEST_F(ComposerPage, TheCategoryShowsItsPartsAndKeepsTheValuesInRange)
{
    CPictDlg page;
    page.m_pict.m_category = 0;
    page.m_pict.m_values[0] = 5;
    page.m_pict.m_values[1] = 133;
    Run(page, [&](CPictDlg& p) {
        EXPECT_EQ(List(p)->GetItemCount(), 14);
        EXPECT_EQ(Selected(p), 0);
        EXPECT_EQ(Text(p, 23121), "\"Gyermek arcok\"");
        EXPECT_EQ(Text(p, 23123), "&Haj:");
        EXPECT_EQ(Text(p, 23127), "&Arc:");
        EXPECT_EQ(Text(p, 23125), "5/36");
        EXPECT_EQ(Text(p, 23129), "133/133");
        EXPECT_TRUE(Visible(p, 23128));
        // A one-part category: the values are limited to its part, the second row hides.
        List(p)->SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(p.m_pict.m_category, 5);
        EXPECT_EQ(Text(p, 23121), "\"Állatok\"");
        EXPECT_EQ(Text(p, 23123), "&Kép:");
        EXPECT_EQ(Text(p, 23125), "5/72");
        EXPECT_FALSE(Visible(p, 23127));
        EXPECT_FALSE(Visible(p, 23128));
        EXPECT_FALSE(Visible(p, 23130));
        // The bar sets the value.
        auto* bar = DYNAMIC_DOWNCAST(CSliderCtrl, p.GetDlgItem(23124));
        EXPECT_EQ(bar->GetRangeMin(), 1);
        EXPECT_EQ(bar->GetRangeMax(), 72);
        bar->SetPos(40);
        p.SendMessage(WM_HSCROLL, WPARAM(MAKELONG(TB_THUMBTRACK, 40)), reinterpret_cast<LPARAM>(bar->m_hWnd));
        EXPECT_EQ(p.m_pict.m_values[0], 40);
        EXPECT_EQ(Text(p, 23125), "40/72");
    });
}

TEST_F(ComposerPage, RandomChoiceWithANewCategorySelectsItInTheList)
{
    CPictDlg page;
    page.m_pict.m_category = 0;
    Run(page, [&](CPictDlg& p) {
        vx::PictRandomState() = 12345;
        p.OnRandom(FALSE);
        EXPECT_EQ(p.m_pict.m_category, 0);
        EXPECT_EQ(Text(p, 23125), "31/36");
        EXPECT_EQ(Text(p, 23129), "80/133");
        p.OnRandom(TRUE); // state 1790988202: category 10
        EXPECT_EQ(p.m_pict.m_category, 10);
        EXPECT_EQ(Selected(p), 10);
        EXPECT_EQ(Text(p, 23121), "\"Étel/növények\"");
        EXPECT_EQ(Text(p, 23125), "10/41");
    });
}

TEST_F(ComposerPage, ThePictureTakesCategoryAndValuesBackAfterOk)
{
    CPictObj picture(RECT{0, 0, 1000, 1000});
    picture.m_category = 0;
    picture.m_logBrush.lbColor = RGB(1, 2, 3);
    dlgtest::OkWhenSheetOpen<CPictDlg>([&](CPictDlg& page) {
        List(page)->SetItemState(7, LVIS_SELECTED, LVIS_SELECTED);
        page.SetPartValue(0, 19);
    });
    ASSERT_TRUE(picture.EditProperties());
    EXPECT_EQ(picture.m_category, 7);
    EXPECT_EQ(picture.m_values[0], 19);
    EXPECT_EQ(picture.m_logBrush.lbColor, RGB(1, 2, 3));
    // The defaults object saved its settings.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Objects\\MakePicture", u"Category", -1), 7u);
}

} // namespace

namespace {

class PartChooser : public ComposerPage {
protected:
    void TearDown() override
    {
        vx::PictShowWithOtherParts() = TRUE;
        ComposerPage::TearDown();
    }
};

TEST_F(PartChooser, OneCellADesignAndTheChosenValueComesBack)
{
    struct Case {
        int category, part, value;
        int cells, selected;
        bool checkBox;
        int chosenCell, chosenValue;
    } cases[] = {
        {5, 0, 7, 72, 6, false, 10, 11},  // ANIMAL: designs 1..72
        {0, 1, 133, 134, 133, true, 0, 0}, // FACECHILD's face: 0..133
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        CPictObj picture(RECT{0, 0, 100, 100});
        picture.m_category = c.category;
        picture.m_values[c.part] = c.value;
        CPictView chooser(picture, c.part);
        dlgtest::OkWhenOpen<CPictView>([&](CPictView& open) {
            EXPECT_EQ(open.m_grid.GetCellCount(), c.cells);
            EXPECT_EQ(open.m_grid.GetColumns(), 5);
            EXPECT_EQ(open.m_grid.GetSelectedCell(), c.selected);
            EXPECT_EQ(open.GetDlgItem(23151)->IsWindowVisible() != FALSE, c.checkBox);
            open.m_grid.SelectCell(c.chosenCell);
        });
        ASSERT_EQ(chooser.DoModal(), IDOK);
        EXPECT_EQ(chooser.m_value, c.chosenValue);
    }
}

TEST_F(PartChooser, ThePagesButtonAppliesTheChoiceAsTheBarsPosition)
{
    CPictDlg page;
    page.m_pict.m_category = 5;
    page.m_pict.m_values[0] = 3;
    Run(page, [&](CPictDlg& p) {
        dlgtest::OkWhenOpen<CPictView>([&](CPictView& open) {
            // The check box stores the shared switch.
            open.CheckDlgButton(23151, 0);
            open.SendMessage(WM_COMMAND, WPARAM(MAKELONG(23151, BN_CLICKED)), 0);
            open.m_grid.SelectCell(19);
        });
        p.SendMessage(WM_COMMAND, WPARAM(MAKELONG(23126, BN_CLICKED)), 0);
        EXPECT_EQ(p.m_pict.m_values[0], 20);
        EXPECT_EQ(Text(p, 23125), "20/72");
        EXPECT_EQ(DYNAMIC_DOWNCAST(CSliderCtrl, p.GetDlgItem(23124))->GetPos(), 20);
    });
    EXPECT_FALSE(vx::PictShowWithOtherParts());
}

} // namespace
