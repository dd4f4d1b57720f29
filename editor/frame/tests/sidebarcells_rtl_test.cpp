// The order grid's cells in a right-to-left side bar: mirrored within their places, the
// object's drawing and the name not turned over.
#include "vx/document/vxdoc.h"
#include "vx/frame/sidebar.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/view/vxview.h"

#include "labelwindows.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace {

// An object whose drawing tells its sides apart: its left quarter is red.
class LeftMarkObj : public CVxObj {
public:
    LeftMarkObj() : CVxObj(RECT{0, 0, 100, 100}) {}
    void Draw(CDC* dc, UINT) override
    {
        const CRect r(m_rect);
        dc->FillSolidRect(r.left, r.top, r.Width() / 4, r.Height(), RGB(255, 0, 0));
    }
};

class SideBarCellsRtl : public frametest::NewLabelTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenNewLabel());
        vx::InstallTextLayer();
        obj = new LeftMarkObj;
        obj->m_objectName = u"Name";
        doc->AddObject(obj, FALSE, 0);
        ASSERT_TRUE(dock.CreatePane(nullptr, CRect(0, 0, 160, 120)));
        dock.SetCommandTarget(view);
        dock.FillOrder(doc);
        ASSERT_EQ(dock.m_orderGrid.GetCellCount(), 1);
    }
    void TearDown() override
    {
        dock.DestroyWindow();
        CloseNewLabel();
    }
    QImage Cells(bool rtl)
    {
        dock.m_orderGrid.ModifyStyleEx(rtl ? 0 : WS_EX_LAYOUTRTL, rtl ? WS_EX_LAYOUTRTL : 0);
        return dock.m_orderGrid.RenderAllCells();
    }

    CObjectDock dock;
    LeftMarkObj* obj = nullptr;
};

bool Red(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000; }
bool Ink(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; }

// The bounding box of what is drawn in columns [from, to).
QRect InkBox(const QImage& img, int from, int to)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = from; x < to; ++x)
            if (Ink(img, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(SideBarCellsRtl, ObjectAndNameChangeSidesAndStillRead)
{
    const QImage ltr = Cells(false);
    const QImage rtl = Cells(true);
    ASSERT_FALSE(ltr.isNull());
    ASSERT_EQ(ltr.size(), rtl.size());
    const int w = ltr.width(), half = w / 2;
    const int mid = ltr.height() / 2;
    // The object: in the left half left to right, in the right half right to left, drawn the
    // same way round (its red quarter on its left) at the same place within its half.
    int redLtr = 0;
    for (int x = 0; x < half; ++x) {
        redLtr += Red(ltr, x, mid);
        EXPECT_FALSE(Red(rtl, x, mid)) << x;
        EXPECT_EQ(Red(rtl, x + w - half, mid), Red(ltr, x, mid)) << x;
    }
    EXPECT_GT(redLtr, 0);
    // The name: in the other half, the same picture of the text (not turned over).
    const QRect nameLtr = InkBox(ltr, half, w);
    const QRect nameRtl = InkBox(rtl, 0, w - half);
    ASSERT_FALSE(nameLtr.isEmpty());
    ASSERT_FALSE(nameRtl.isEmpty());
    EXPECT_EQ(nameRtl.size(), nameLtr.size());
    EXPECT_EQ(rtl.copy(nameRtl), ltr.copy(nameLtr));
    // Laid out from the reading side: it ends at the mirrored inset (less the glyphs' bearing).
    EXPECT_LE(nameRtl.right(), w - half - 6);
    EXPECT_GE(nameRtl.right(), w - half - 9);
}

}  // namespace
