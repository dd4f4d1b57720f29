// The protocol page's sample pictures: the resource library's two strips, and the picture of
// the selected entry placed in the sample area.
#include "printeraccess.h"
#include "sheettestkit.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/gdi/dc.h"
#include "vx/ui/imagelist.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <string>

namespace {

using sheettest::EditWithSheet;
using sheettest::EndSheet;
using sheettest::SheetTest;

// Checks the sample pictures of the protocol page at three levels. The strips are loaded and drawn
// on their own, then the page draws the picture of a selected entry into an image, and last the
// whole page is grabbed to see that painting it includes the sample. Pictures are not compared
// with stored ones. Dark pixels are counted or located, where dark means a grey value below 128,
// so the tests hold for changed artwork as long as its ink lies in the expected place.
TEST(BcdSamples, TwoStripsOfTenPictures)
{
    sheettest::SetUpSheetRun();
    for (const UINT id : {15000u, 15001u}) {
        SCOPED_TRACE(id);
        CImageList list;
        ASSERT_TRUE(list.Create(id, 128, 20, RGB(0, 0, 0)));
        EXPECT_EQ(list.GetImageCount(), 10);
        int cx = 0, cy = 0;
        ASSERT_TRUE(list.GetIconSize(&cx, &cy));
        EXPECT_EQ(cx, 128);
        EXPECT_EQ(cy, 128);
        // Every picture has ink in the rows a low sample area shows, and none above them.
        list.SetBkColor(RGB(0, 0, 0));
        QImage image(128 * 10, 128, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The device context lives in this inner block, so it is gone before the pixels of the
            // image are read below.
            CDC dc;
            ASSERT_TRUE(dc.AttachImage(&image));
            for (int i = 0; i < 10; ++i)
                list.Draw(&dc, i, POINT{128 * i, 0}, ILD_NORMAL);
        }
        for (int i = 0; i < 10; ++i) {
            int low = 0, high = 0;
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    if (qGray(image.pixel(128 * i + x, y)) < 128)
                        ++(y >= 72 ? low : high);
            EXPECT_GT(low, 50) << "picture " << i;
            EXPECT_EQ(high, 0) << "picture " << i;
        }
    }
}

// Uses the same barcode rectangle as the input page tests. The pictures do not depend on data, so
// the tests leave it empty.
class BcdSampleTest : public SheetTest {
protected:
    BcdSampleTest() : SheetTest(RECT{720, 720, 2880, 1440}) {}
};

// The columns of the area where the picture put ink; -1 for none.
struct InkSpan {
    int first = -1;
    int last = -1;
};

// Scans the columns from left to right and leaves a column at its first dark pixel. The first hit
// fixes the start and later hits move the end. An area without ink keeps -1 in both, which the
// caller checks before it compares positions.
InkSpan InkColumns(const QImage& image, const QRect& area)
{
    InkSpan span;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (span.first < 0)
                    span.first = x;
                span.last = x;
                break;
            }
    return span;
}

TEST_F(BcdSampleTest, PictureOfTheSelectionStandsByItsPlacement)
{
    obj->m_protocol = BCD_CODE39;
    obj->SetData("");
    // An area wider than the pictures and lower than them: 196 x 66 inside its frame.
    const RECT frame{10, 10, 210, 80};
    // The frame deflated by two pixels: from 10..210 by 10..80 to 12..208 by 12..78. QRect's right
    // and bottom are inclusive, so they are 207 and 77 here.
    const QRect area(12, 12, 196, 66);
    struct Case {
        int protocol;
        // 0 stands at the left of the area, 1 in the middle and any other value at the right, as
        // the switch below tests it.
        int placement;
    } cases[] = {
        {BCD_CODE39, 2}, {4, 2}, {3, 1}, {11, 0}, {12, 0}, {BCD_POSTAL, 2}, {782, 2}, {TDX_QR, 1}, {TDX_MAXICODE, 1},
    };
    EditWithSheet(obj, [&](CBcdSheet* sheet) {
        sheet->SetActivePage(1);
        CBcdProtocolDlg* page = sheet->protocolPage;
        auto* list = DYNAMIC_DOWNCAST(CListBox, page->GetDlgItem(15180));
        ASSERT_TRUE(list);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.protocol);
            int row = -1;
            for (int i = 0; i < list->GetCount(); ++i)
                if (int(list->GetItemData(i)) == c.protocol)
                    row = i;
            if (row < 0) {
                ADD_FAILURE() << "not listed";
                continue;
            }
            list->SetCurSel(row);
            QImage image(220, 90, QImage::Format_RGB32);
            // Black all over, so a pixel that was painted white can be told from one that was left
            // alone.
            image.fill(Qt::black);
            {
                CDC dc;
                ASSERT_TRUE(dc.AttachImage(&image));
                // Called directly with a rectangle of the test's choosing, so the result does not
                // depend on the size of the real sample area. The drawing is expected to follow
                // the list's current row.
                page->DrawSample(&dc, frame);
            }
            // The frame's two pixels are left alone, the rest of the area is white but the ink.
            EXPECT_EQ(qGray(image.pixel(11, 11)), 0);
            // This is pixel 208,78, the first one past the area on the diagonal and still inside
            // the frame's two-pixel border.
            EXPECT_EQ(qGray(image.pixel(area.right() + 1, area.bottom() + 1)), 0);
            const InkSpan ink = InkColumns(image, area);
            ASSERT_GE(ink.first, 0);
            switch (c.placement) {
            // A picture 128 wide at the left covers columns 12 to 139, so its ink must end before
            // 140 and start within the first eight columns.
            case 0:
                EXPECT_LT(ink.first, area.left() + 8);
                EXPECT_LT(ink.last, area.left() + 128);
                break;
            case 1:
                // Centring leaves (196 - 128) / 2 = 34 columns on both sides, so the ink lies
                // strictly between 46 and 173.
                EXPECT_GT(ink.first, area.left() + 34);
                EXPECT_LT(ink.last, area.right() - 34);
                break;
            default:
                // Placed at the right, the picture covers columns 80 to 207. Its ink starts after
                // 79 and reaches into the last 24 columns.
                EXPECT_GT(ink.first, area.right() - 128);
                EXPECT_GT(ink.last, area.right() - 24);
                break;
            }
            // Nothing of the picture outside the area.
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Only pixels outside the frame are tested here; the border itself is sampled
                    // at two corners above.
                    if (!area.contains(x, y) && !(x >= 10 && x < 210 && y >= 10 && y < 80)) {
                        ASSERT_EQ(qGray(image.pixel(x, y)), 0) << x << "," << y;
                    }
                }
            }
        }
        EndSheet(sheet, false);
    });
}

TEST_F(BcdSampleTest, PagePaintsTheSample)
{
    obj->m_protocol = BCD_CODE39;
    obj->SetData("");
    EditWithSheet(obj, [&](CBcdSheet* sheet) {
        sheet->SetActivePage(1);
        CBcdProtocolDlg* page = sheet->protocolPage;
        CWnd* sample = page->GetDlgItem(15465);
        ASSERT_TRUE(sample);
        CRect r;
        sample->GetWindowRect(&r);
        // The control's rectangle comes in screen coordinates, while the grabbed picture starts at
        // the page's own corner.
        page->ScreenToClient(&r);
        // Leaves out the border of the control, which would otherwise count as ink even with no
        // picture drawn.
        r.DeflateRect(2, 2);
        const QImage shot = page->GetWidget()->grab().toImage();
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ink += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(ink, 100);
        EndSheet(sheet, false);
    });
}

} // namespace
