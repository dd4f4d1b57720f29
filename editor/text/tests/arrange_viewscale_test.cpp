// Arranged text drawn where the view's x scale is twice its y scale: every glyph, level or
// turned, must look like the square drawing stretched along x.
#include "drawnimage.h"
#include "font_test_env.h"
#include "vx/document/frameservices.h"
#include "vx/gdi/dc.h"
#include "vx/textobj/arrange.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

bool Ink(QRgb p)
{
    return qGray(p) < 128;
}

class ArrangeViewScaleTest : public FontEnvTest {
protected:
    void TearDown() override
    {
        vx::DeletePanels();
        FontEnvTest::TearDown();
    }
    // "HHI" along a level guide 2000 units wide, the glyphs turned by the orientation; 0.4
    // pixels a unit vertically and xScale times that across.
    static QImage Draw(int orient, int xScale, UINT flags)
    {
        return Draw(orient, SIZE{2000, 1000}, SIZE{800 * xScale, 400}, flags);
    }
    static QImage Draw(int orient, SIZE window, SIZE viewport, UINT flags)
    {
        CArrangeObj a(RECT{0, 0, 2000, 1000});
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(240, 240);
        a.m_font = f;
        a.m_nCategory = CArrangeObj::LINE;
        a.m_nOrient = orient;
        a.SetText(u"HHI");
        a.CreateGuides();
        QImage image(int(2000 * viewport.cx / window.cx), int(1000 * viewport.cy / window.cy), QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        EXPECT_TRUE(dc.AttachImage(&image));
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(int(window.cx), int(window.cy));
        dc.SetViewportExt(int(viewport.cx), int(viewport.cy));
        a.Draw(&dc, flags);
        dc.DeleteDC();
        return image;
    }
    // The share of the ink of either picture that both have, wide read with its columns
    // halved (a pixel counts as ink when either of its two columns is).
    static double Overlap(const QImage& square, const QImage& wide)
    {
        long both = 0, either = 0;
        for (int y = 0; y < square.height(); ++y)
            for (int x = 0; x < square.width(); ++x) {
                const bool s = Ink(square.pixel(x, y));
                const bool w = Ink(wide.pixel(2 * x, y)) || Ink(wide.pixel(2 * x + 1, y));
                both += s && w;
                either += s || w;
            }
        return either > 0 ? double(both) / either : 0;
    }
};

TEST_F(ArrangeViewScaleTest, GlyphsStretchWithTheView)
{
    // Level glyphs, glyphs turned a quarter each way and upside down.
    for (int orient : {2, 3, 5, 1}) {
        SCOPED_TRACE(orient);
        const QImage square = Draw(orient, 1, 0), wide = Draw(orient, 2, 0);
        const QRect s = texttest::InkBounds(square, square.rect()), w = texttest::InkBounds(wide, wide.rect());
        ASSERT_FALSE(s.isNull());
        ASSERT_GT(s.width(), 20);
        // Each glyph's extent and its place along the line: twice across, the same down.
        EXPECT_NEAR(w.left(), 2 * s.left(), 2);
        EXPECT_NEAR(w.right() + 1, 2 * (s.right() + 1), 2);
        EXPECT_NEAR(w.top(), s.top(), 1);
        EXPECT_NEAR(w.bottom(), s.bottom(), 1);
        EXPECT_GT(Overlap(square, wide), 0.85);
    }
}

TEST_F(ArrangeViewScaleTest, EqualScalesThroughUnequalSidesAreNotStretched)
{
    // 0.4 pixels a unit both ways, once through window sides 2000 by 1000.
    const QImage sides = Draw(3, SIZE{2000, 1000}, SIZE{800, 400}, 0);
    const QImage even = Draw(3, SIZE{1000, 1000}, SIZE{400, 400}, 0);
    ASSERT_FALSE(texttest::InkBounds(even, even.rect()).isNull());
    EXPECT_EQ(sides, even);
}

TEST_F(ArrangeViewScaleTest, MemoryPicturesKeepTheDeviceProportions)
{
    // A turned glyph on a memory picture is shaped at the device's own scales: its height,
    // which runs across, takes the y scale.
    const QImage square = Draw(3, 1, 0), wide = Draw(3, 2, 0x200);
    const QRect s = texttest::InkBounds(square, square.rect()), w = texttest::InkBounds(wide, wide.rect());
    ASSERT_FALSE(s.isNull());
    // The places along the line double; the turned glyphs' extents across do not.
    EXPECT_NEAR(w.left(), 2 * s.left(), 2);
    EXPECT_LT(w.right() + 1, 2 * (s.right() + 1) - 20);
}

} // namespace
