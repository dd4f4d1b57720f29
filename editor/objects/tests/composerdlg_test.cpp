// The picture composer's page: the category list sets the category and shows its parts' rows,
// the bars set the values with their position texts, the random choice follows the shared
// generator, and the sheet hands the result back to the picture.
#include "dlgkit.h"
#include "montage_testenv.h"
#include "vx/document/propsheetobj.h"
#include "vx/objects/composerdlg.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/propsheet.h"

#include <QtGui/QImage>

#include <functional>
#include <vector>

namespace {

using dlgtest::Text;

// Opens CPictDlg inside a property sheet and works its controls as a user would, then compares the
// page's m_pict with the texts, bars and list selection that mirror it. A test fills m_pict first,
// Run opens the sheet, and the body acts while it is open. Tests that need the result of OK
// register a callback before the blocking call and check the picture after it returns. The second
// part's controls have the ids of the first part's plus 4, for example 23125 and 23129 for the
// position texts.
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
    // The id must exist on the page, as the result is used unchecked. A window counts as visible
    // only if its parents are too, so this is meaningful while the sheet is open.
    static bool Visible(CPictDlg& page, int id) { return page.GetDlgItem(id)->IsWindowVisible() != FALSE; }
    static CListCtrl* List(CPictDlg& page) { return DYNAMIC_DOWNCAST(CListCtrl, page.GetDlgItem(23120)); }
    // Gives the first selected row, or -1 with none. Rows stand in the order of the categories, so
    // the row number can be compared with m_category.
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
        // The 5 lies within the new range of 1 to 72 and stays; only the limit after the slash
        // changes.
        EXPECT_EQ(Text(p, 23125), "5/72");
        EXPECT_FALSE(Visible(p, 23127));
        EXPECT_FALSE(Visible(p, 23128));
        EXPECT_FALSE(Visible(p, 23130));
        // The bar sets the value.
        auto* bar = DYNAMIC_DOWNCAST(CSliderCtrl, p.GetDlgItem(23124));
        EXPECT_EQ(bar->GetRangeMin(), 1);
        EXPECT_EQ(bar->GetRangeMax(), 72);
        bar->SetPos(40);
        // Setting the position from code sends the parent no scroll message, so the test sends it:
        // the notification code in the low word, the position in the high word, and the bar's
        // window to say which bar moved.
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
        // Seeded once the page is open, so that nothing done while opening can move the state on.
        // The results match those of the picture's own random test.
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
    // EditProperties blocks until the sheet closes, so the work to do in it has to be registered
    // beforehand.
    dlgtest::OkWhenSheetOpen<CPictDlg>([&](CPictDlg& page) {
        List(page)->SetItemState(7, LVIS_SELECTED, LVIS_SELECTED);
        // The category is chosen first, because choosing one limits the values to its parts; 19 is
        // then held to category 7's own range.
        page.SetPartValue(0, 19);
    });
    ASSERT_TRUE(picture.EditProperties());
    EXPECT_EQ(picture.m_category, 7);
    EXPECT_EQ(picture.m_values[0], 19);
    EXPECT_EQ(picture.m_logBrush.lbColor, RGB(1, 2, 3));
    // The defaults object saved its settings.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Objects\\MakePicture", u"Category", -1), 7u);
}

TEST_F(ComposerPage, TheColourPagesChoiceShowsWhenThePageIsActiveAgain)
{
    CPictObj picture(RECT{0, 0, 1000, 1000});
    picture.m_logBrush.lbColor = RGB(1, 2, 3);
    CVxObjProperty sheet(u"Kép készítése");
    sheet.m_monochrome = 0; // a colour paper: the sheet has its colour page
    CPictDlg page;
    page.m_pict.m_logBrush.lbColor = RGB(1, 2, 3);
    sheet.AddPage(&page);
    COLORREF before = 0, shown = 0;
    dlgtest::OkWhenSheetOpen<CPictDlg>([&](CPictDlg& open) {
        before = open.m_pict.m_logBrush.lbColor;
        // A failed assertion here leaves the callback alone, not the test. shown then keeps its 0
        // and the comparison after the sheet closes fails.
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_colorPage));
        CColorSelectButton& fore = sheet.m_colorPage.m_foreButton;
        fore.SetCurSel(fore.AddColor(RGB(200, 0, 0)));
        // Selecting a colour from code does not count as a user's choice, so the page's change
        // handler is called directly before going back.
        sheet.m_colorPage.OnColorChanged();
        sheet.SetActivePage(&open);
        shown = open.m_pict.m_logBrush.lbColor;
    });
    ASSERT_EQ(sheet.SetupPages(&picture, VX_PAGE_COLOR), IDOK);
    EXPECT_EQ(before, RGB(1, 2, 3));
    EXPECT_EQ(shown, RGB(200, 0, 0));
}

TEST_F(ComposerPage, EachCategoryHasAnIconOfItsOwnDesigns)
{
    CPictDlg page;
    Run(page, [&](CPictDlg& p) {
        CImageList* icons = List(p)->GetImageList(LVSIL_SMALL);
        ASSERT_EQ(icons, &p.m_icons);
        ASSERT_EQ(icons->GetImageCount(), 14);
        std::vector<QImage> images;
        for (int c = 0; c < 14; ++c) {
            images.push_back(vx::ImageListImage(icons->GetSafeHandle(), c));
            // The two limits rule out an icon with nothing drawn in it and a 16 x 16 icon that is
            // dark all over.
            int dark = 0;
            for (int y = 0; y < images.back().height(); ++y)
                for (int x = 0; x < images.back().width(); ++x)
                    dark += qGray(images.back().pixel(x, y)) < 128 ? 1 : 0;
            EXPECT_GT(dark, 0) << c;
            EXPECT_LT(dark, 16 * 16) << c;
        }
        EXPECT_NE(images[0], images[5]); // a child's face, an animal
        EXPECT_NE(images[5], images[9]);
    });
}

TEST_F(ComposerPage, ADoubleClickInThePreviewOpensTheChooserOfThePartUnderIt)
{
    CPictDlg page;
    page.m_pict.m_category = 0;
    page.m_pict.m_values[1] = 3;
    Run(page, [&](CPictDlg& p) {
        CRect preview;
        p.GetDlgItem(23122)->GetWindowRect(&preview);
        // PartAt and the mouse message take positions in the page's client area, while
        // GetWindowRect gives screen ones.
        p.ScreenToClient(&preview);
        // A point of the 55 x 55 design grid in the preview.
        auto at = [&](int gx, int gy) {
            // Scales a grid position to the preview's real size, whatever the font or screen makes
            // it. With a preview 110 wide, column 28 gives 56, and the added 1 puts the point
            // inside the cell instead of on its edge.
            return CPoint(preview.left + MulDiv(gx, preview.Width(), 55) + 1, preview.top + MulDiv(gy, preview.Height(), 55) + 1);
        };
        const struct {
            int category, gx, gy, part;
        } cases[] = {
            {0, 28, 40, 1}, // the face lies over the hair: the last part wins
            {0, 28, 10, 0}, // above the face only the hair
            {0, 3, 50, 0},
            {3, 20, 40, 1}, // a profile's face
            {3, 40, 40, 0},
            {5, 28, 40, 0}, // one part
        };
        for (const auto& c : cases) {
            p.SetCategory(c.category);
            EXPECT_EQ(p.PartAt(at(c.gx, c.gy)), c.part) << c.category << " " << c.gx << "," << c.gy;
        }
        EXPECT_EQ(p.PartAt(CPoint(preview.left - 2, preview.top + 5)), -1);

        p.SetCategory(0);
        // The -1 is no valid part, so it shows if the double click opened no chooser.
        int opened = -1;
        dlgtest::OkWhenOpen<CPictView>([&](CPictView& open) {
            opened = open.m_part;
            open.m_grid.SelectCell(9);
        });
        const CPoint face = at(28, 40);
        // SendMessage returns after the handler has run, and with it the chooser, so the new value
        // can be checked at once.
        p.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(face.x, face.y));
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(p.m_pict.m_values[1], 9);
        EXPECT_EQ(Text(p, 23129), "9/133");
    });
}

} // namespace

namespace {

class PartChooser : public ComposerPage {
protected:
    void TearDown() override
    {
        // The switch outlives the dialogs, and the button test below turns it off; it is put back
        // for the tests that follow.
        vx::PictShowWithOtherParts() = TRUE;
        ComposerPage::TearDown();
    }
};

TEST_F(PartChooser, OneCellADesignAndTheChosenValueComesBack)
{
    // Cells count from 0, designs from the part's lowest value. ANIMAL starts at 1, so value 7 is
    // cell 6 and cell 10 gives 11. The face of FACECHILD starts at 0, so 0 to 133 fill 134 cells
    // and cell and value are equal. The check box shows for the category with a second part.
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
            // Changing the check mark from code sends no click, so the notification is sent by
            // hand; it is what makes the dialog store the switch.
            open.SendMessage(WM_COMMAND, WPARAM(MAKELONG(23151, BN_CLICKED)), 0);
            open.m_grid.SelectCell(19);
        });
        p.SendMessage(WM_COMMAND, WPARAM(MAKELONG(23126, BN_CLICKED)), 0);
        EXPECT_EQ(p.m_pict.m_values[0], 20);
        EXPECT_EQ(Text(p, 23125), "20/72");
        // The chooser's result has to reach the value, the text and the bar together: cell 19 is
        // design 20, as ANIMAL starts at 1.
        EXPECT_EQ(DYNAMIC_DOWNCAST(CSliderCtrl, p.GetDlgItem(23124))->GetPos(), 20);
    });
    EXPECT_FALSE(vx::PictShowWithOtherParts());
}

} // namespace
