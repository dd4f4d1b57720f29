// The frame page: the category list in its own order, a grid of the category's designs, the
// stretch switch of the shape categories, and the frame's sheet that opens it.
#include "dlgkit.h"
#include "lineobj_testenv.h"
#include "vx/base/codepage.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/objects/framedlg.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/shapeset.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/propsheet.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture for the tests that open the page. It names the shape library after the base class has
// set up its environment, and resets the path before the base tears down, the reverse order.
class FramePage : public shapetest::ShapeTest {
protected:
    void SetUp() override
    {
        shapetest::ShapeTest::SetUp();
        vx::SetShapeLibraryPathForTests(VxTestPath("SHAPE_LIBRARY"));
    }
    void TearDown() override
    {
        vx::SetShapeLibraryPathForTests("");
        shapetest::ShapeTest::TearDown();
    }
};

// Closes whatever dialog is modal at the moment, so callers need no pointer to the sheet. Does
// nothing when none is open.
void CloseSheet(UINT command)
{
    if (CWnd* modal = CWnd::FromWidget(QApplication::activeModalWidget()))
        modal->SendMessage(WM_COMMAND, command);
}

// Fills the page's own copy of the frame. Call it before the sheet runs, because the controls take
// their first state from these fields when the page opens.
void SetFrame(CFrameDlg& page, int category, int style, BOOL stretch)
{
    page.m_frame.m_category = category;
    page.m_frame.m_frameStyle = style;
    page.m_frame.m_stretchCentre = stretch;
}

// What the switch shows, which is not always the flag: with THIN and stretch FALSE it is still
// checked.
bool Checked(CFrameDlg& page) { return page.IsDlgButtonChecked(CFrameDlg::kStretch) == BST_CHECKED; }

int ComboItem(CFrameDlg& page) { return DYNAMIC_DOWNCAST(CComboBox, page.GetDlgItem(CFrameDlg::kCategory))->GetCurSel(); }

} // namespace

TEST(FramePageItems, ComboOrderMapsToCategoriesAndBack)
{
    // Item and category are checked in both directions for each pair, so a change to one mapping
    // without the other fails here.
    struct Case {
        int item, category;
    } const cases[] = {
        {0, VX_FRAME_SIMPLE}, {1, VX_FRAME_THIN}, {2, VX_FRAME_THICK}, {3, VX_FRAME_SPECIAL}, {4, VX_FRAME_SPECIAL2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFrameDlg::CategoryOfItem(c.item), c.category) << c.item;
        EXPECT_EQ(CFrameDlg::ItemOfCategory(c.category), c.item) << c.category;
    }
    // Nothing outside the five reaches past the tables.
    EXPECT_EQ(CFrameDlg::CategoryOfItem(-1), VX_FRAME_THIN);
    EXPECT_EQ(CFrameDlg::CategoryOfItem(5), VX_FRAME_THIN);
    // The unknown category 7 gives item 1, which is THIN, so both directions fall back to the same
    // category.
    EXPECT_EQ(CFrameDlg::ItemOfCategory(7), 1);
}

TEST_F(FramePage, OpensOnTheFramesCategoryAndStyle)
{
    // Cells is the number of designs in the category, numbered from 0. Four of the styles are the
    // last of their category (29 of 30, 19 of 20, 9 of 10, 20 of 21), the cell that needs the most
    // scrolling.
    struct Case {
        int category, style;
        BOOL stretch;
        int item, cells, columns, rows;
        bool enabled, checked;
    } const cases[] = {
        {VX_FRAME_SPECIAL, 7, FALSE, 3, 45, 2, 4, true, false},
        {VX_FRAME_SPECIAL2, 29, TRUE, 4, 30, 2, 4, true, true},
        // The tile categories ignore the flag: the switch is off and shows checked.
        {VX_FRAME_THIN, 19, FALSE, 1, 20, 3, 3, false, true},
        {VX_FRAME_THICK, 9, FALSE, 2, 10, 3, 3, false, true},
        {VX_FRAME_SIMPLE, 20, TRUE, 0, 21, 3, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        CFrameDlg page;
        SetFrame(page, c.category, c.style, c.stretch);
        dlgtest::RunInSheet(u"Keret", page, [&](CFrameDlg& open) {
            auto* combo = DYNAMIC_DOWNCAST(CComboBox, open.GetDlgItem(CFrameDlg::kCategory));
            // A failed ASSERT leaves only this lambda, so RunInSheet still cancels the sheet and
            // the next case can run.
            ASSERT_NE(combo, nullptr);
            ASSERT_EQ(combo->GetCount(), 5);
            const char* names[] = {"Egyszerű", "Vékony keret", "Vastag keret", "Speciális", "Speciális2"};
            for (int i = 0; i < 5; ++i) {
                CString text;
                combo->GetLBText(i, text);
                EXPECT_EQ(vx::ToUtf8(text.Str()), names[i]);
            }
            EXPECT_EQ(combo->GetCurSel(), c.item);
            // The grid took the placeholder's place.
            ASSERT_TRUE(open.m_grid.GetSafeHwnd());
            EXPECT_EQ(open.GetDlgItem(CFrameDlg::kGrid), &open.m_grid);
            EXPECT_EQ(open.m_grid.GetCellCount(), c.cells);
            EXPECT_EQ(open.m_grid.GetColumns(), c.columns);
            EXPECT_EQ(open.m_grid.GetVisibleRows(), c.rows);
            EXPECT_EQ(open.m_grid.GetSelectedCell(), c.style);
            // The frame's design is scrolled into view.
            const int row = c.style / c.columns;
            // Together the two checks say that the row is one of those visible. Style 19 in 3
            // columns is in row 6, so with 3 rows showing the top row must be 4, 5 or 6.
            EXPECT_LE(open.m_grid.GetTopRow(), row);
            EXPECT_GT(open.m_grid.GetTopRow() + c.rows, row);
            EXPECT_EQ(dlgtest::Enabled(open, CFrameDlg::kStretch), c.enabled);
            EXPECT_EQ(Checked(open), c.checked);
        });
    }
}

TEST_F(FramePage, CategoryChangesRebuildTheGridAndOkTakesTheControls)
{
    // RunInSheet would cancel at the end. This test needs OK and the result, so it makes its own
    // sheet.
    CPropertySheet sheet(u"Keret");
    CFrameDlg page;
    SetFrame(page, VX_FRAME_THIN, 5, TRUE);
    const INT_PTR result = dlgtest::RunSheet(sheet, page, [&](CFrameDlg& open) {
        dlgtest::Select(open, CFrameDlg::kCategory, 3);
        EXPECT_EQ(open.m_frame.m_category, VX_FRAME_SPECIAL);
        EXPECT_EQ(open.m_grid.GetCellCount(), 45);
        // Style 5 exists in both categories, so the selection survives the rebuild of the grid.
        EXPECT_EQ(open.m_grid.GetSelectedCell(), 5);
        EXPECT_TRUE(dlgtest::Enabled(open, CFrameDlg::kStretch));
        EXPECT_TRUE(Checked(open));
        // The switch sets the flag of a shape frame.
        open.CheckDlgButton(CFrameDlg::kStretch, BST_UNCHECKED);
        // Click only sends BN_CLICKED and does not toggle the button, so the new state has to be
        // set first for the page to read it.
        dlgtest::Click(open, CFrameDlg::kStretch);
        EXPECT_FALSE(open.m_frame.m_stretchCentre);
        // A tile category shows the switch checked and off; a click there keeps the flag.
        dlgtest::Select(open, CFrameDlg::kCategory, 0);
        EXPECT_EQ(open.m_frame.m_category, VX_FRAME_SIMPLE);
        EXPECT_EQ(open.m_grid.GetCellCount(), 21);
        EXPECT_FALSE(dlgtest::Enabled(open, CFrameDlg::kStretch));
        EXPECT_TRUE(Checked(open));
        dlgtest::Click(open, CFrameDlg::kStretch);
        // The button shows checked at this point, so a handler that simply copied its state would
        // turn the flag to TRUE.
        EXPECT_FALSE(open.m_frame.m_stretchCentre);
        // Back on a shape category the switch shows the flag again.
        dlgtest::Select(open, CFrameDlg::kCategory, 4);
        EXPECT_EQ(open.m_grid.GetCellCount(), 30);
        EXPECT_FALSE(Checked(open));
        // Choosing a cell sets the style.
        open.m_grid.SelectCell(12);
        // The grid reports with list box codes, its ID in the low word and the code in the high
        // word. The cell number is the style number.
        open.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CFrameDlg::kGrid), LBN_SELCHANGE)), 0);
        EXPECT_EQ(open.m_frame.m_frameStyle, 12);
        // OK reads the controls as they stand, notified or not.
        open.m_grid.SelectCell(3);
        // The test sends no notification for this or the cell above. The page was last told style
        // 12 and an unchecked switch, so 3 and TRUE below must come from the handling of OK.
        open.CheckDlgButton(CFrameDlg::kStretch, BST_CHECKED);
        // RunSheet leaves closing to the body. Without this DoModal would not return.
        CloseSheet(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(page.m_frame.m_category, VX_FRAME_SPECIAL2);
    EXPECT_EQ(page.m_frame.m_frameStyle, 3);
    EXPECT_TRUE(page.m_frame.m_stretchCentre);
}

TEST_F(FramePage, DoubleClickOnACellEndsTheSheetWithOk)
{
    CPropertySheet sheet(u"Keret");
    CFrameDlg page;
    SetFrame(page, VX_FRAME_THICK, 0, TRUE);
    const INT_PTR result = dlgtest::RunSheet(sheet, page, [&](CFrameDlg& open) {
        open.m_grid.SelectCell(8);
        // No CloseSheet follows: the page itself has to end the sheet, or DoModal would go on
        // running. No LBN_SELCHANGE is sent either, so style 8 is read when the sheet ends.
        open.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CFrameDlg::kGrid), LBN_DBLCLK)), 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(page.m_frame.m_category, VX_FRAME_THICK);
    EXPECT_EQ(page.m_frame.m_frameStyle, 8);
}

TEST_F(FramePage, CellsShowTheirDesignInTheCellsColours)
{
    CFrameDlg page;
    SetFrame(page, VX_FRAME_THIN, 0, TRUE);
    page.m_frame.m_rect = RECT{10, 20, 30, 40};
    // Blue for the frame's pen and red for the cell's text, so that ink drawn with the wrong one
    // shows up in the counts.
    page.m_frame.m_logPen.lopnColor = RGB(0, 0, 255);
    dlgtest::RunInSheet(u"Keret", page, [&](CFrameDlg& open) {
        QImage image(80, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&image));
        dc.SetTextColor(RGB(255, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        VXDRAWITEM item;
        item.CtlID = CFrameDlg::kGrid;
        // Differs from the frame's style 0, so the check after drawing shows whether the page's
        // frame was left with the cell's design.
        item.itemID = 4;
        item.pWnd = &open.m_grid;
        item.pDC = &dc;
        item.rcItem = RECT{0, 0, 80, 80};
        const LRESULT answer = open.SendMessage(VXM_DRAWITEM, WPARAM(CFrameDlg::kGrid), reinterpret_cast<LPARAM>(&item));
        // The DC is closed before the pixels are read, so that drawing on the image has ended.
        dc.DeleteDC();
        EXPECT_EQ(answer, 1);
        int red = 0, blue = 0, redOutside = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                // The mask drops the alpha byte. QRgb keeps red in the high byte and COLORREF in
                // the low one, so RGB(255, 0, 0) is found here as 0xFF0000.
                const QRgb p = image.pixel(x, y) & 0xFFFFFF;
                // Margins of 4 pixels left and right and 5 above and below leave 72 by 70 pixels
                // for the design.
                const bool inside = x >= 4 && x < 76 && y >= 5 && y < 75;
                if (p == 0xFF0000)
                    (inside ? red : redOutside)++;
                blue += p == 0x0000FF ? 1 : 0;
            }
        // Ink in the text colour, within the cell less its margins; not the frame's pen.
        EXPECT_GT(red, 0);
        EXPECT_EQ(redOutside, 0);
        EXPECT_EQ(blue, 0);
        // The page's frame keeps its own design and rectangle.
        EXPECT_EQ(open.m_frame.m_frameStyle, 0);
        EXPECT_EQ(CRect(open.m_frame.m_rect), CRect(10, 20, 30, 40));
    });
}

TEST_F(FramePage, TheFramesSheetOpensThePageFirstAndTakesItBack)
{
    CVxDoc doc;
    // The document is a local variable and must not delete itself.
    doc.m_bAutoDelete = FALSE;
    auto* owned = new CFrameObj(RECT{100, 100, 1540, 1540});
    owned->m_document = &doc;
    doc.GetObjectList()->AddTail(owned);
    CFrameObj& frame = *owned;
    frame.m_category = VX_FRAME_THIN;
    frame.m_frameStyle = 2;
    frame.m_stretchCentre = TRUE;

    // Cancel leaves the frame as it was.
    QTimer::singleShot(0, [] { CloseSheet(IDCANCEL); });
    // EditProperties blocks while its sheet is open, so the timer is set beforehand and fires
    // inside the sheet's event loop.
    EXPECT_FALSE(frame.EditProperties());
    EXPECT_EQ(frame.m_frameStyle, 2);

    // OkWhenSheetOpen does not report whether its body ran. The start values 0 and -1 make the
    // checks below fail if it did not.
    int pages = 0;
    std::string caption;
    int shownStyle = -1;
    dlgtest::OkWhenSheetOpen<CFrameDlg>([&](CFrameDlg& open) {
        CWnd* sheet = open.GetParent();
        pages = DYNAMIC_DOWNCAST(CPropertySheet, sheet)->GetPageCount();
        CString text;
        sheet->GetWindowText(text);
        caption = vx::ToUtf8(text.Str());
        shownStyle = open.m_grid.GetSelectedCell();
        dlgtest::Select(open, CFrameDlg::kCategory, 3);
        // The category has to be chosen first: cell 40 exists among the 45 of SPECIAL but not
        // among the 20 of THIN.
        open.m_grid.SelectCell(40);
        open.CheckDlgButton(CFrameDlg::kStretch, BST_UNCHECKED);
    });
    ASSERT_TRUE(frame.EditProperties());
    EXPECT_EQ(shownStyle, 2);
    // The frame page, then colour and position (with the extras the sheet adds to it).
    EXPECT_EQ(pages, 4);
    // True when the caption begins with the word; more text may follow it.
    EXPECT_EQ(caption.rfind("Keret", 0), 0u) << caption;
    EXPECT_EQ(frame.m_category, VX_FRAME_SPECIAL);
    EXPECT_EQ(frame.m_frameStyle, 40);
    EXPECT_FALSE(frame.m_stretchCentre);
    EXPECT_EQ(CRect(frame.m_rect), CRect(100, 100, 1540, 1540));
}

TEST_F(FramePage, TheDefaultsFrameSavesTheChosenDesignAsDefaults)
{
    // This frame is put in no document and has an empty rectangle. Accepting its sheet changes the
    // shared panel.
    CFrameObj defaults(RECT{0, 0, 0, 0});
    dlgtest::OkWhenSheetOpen<CFrameDlg>([&](CFrameDlg& open) {
        dlgtest::Select(open, CFrameDlg::kCategory, 2);
        open.m_grid.SelectCell(6);
    });
    ASSERT_TRUE(defaults.EditProperties());
    CFramePanel* panel = GetFramePanel();
    EXPECT_EQ(panel->m_category, VX_FRAME_THICK);
    EXPECT_EQ(panel->m_frameStyle, 6);
    // Made only after the sheet has closed, because a new frame takes its category and style from
    // the panel when it is constructed.
    CFrameObj next(RECT{0, 0, 100, 100});
    EXPECT_EQ(next.m_category, VX_FRAME_THICK);
    EXPECT_EQ(next.m_frameStyle, 6);
}
