// Art text drawn on its own: the cells along the two straight guides, the reversed order, and
// the characters drawn between the guides, rising with them.
#include "drawnimage.h"
#include "font_test_env.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/arttext.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

class ArtTextTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        vx::InstallTextLayer();
    }
    static void Make(CArtObj& art, const char16_t* text)
    {
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(200, 200);
        art.m_font = f;
        art.m_guideStyle = 0;
        CArtObj::DefaultGuideParams(0, art.m_guideParams);
        art.m_fitFont = 0;
        art.m_sqFont = 1;
        art.m_space = 1;
        art.SetText(text);
        art.SetRect(RECT{0, 0, 2880, 1440});
    }
};

TEST_F(ArtTextTest, CellsFollowTheLowerGuideInTextOrderOrReversed)
{
    for (int distance : {0, 1}) {
        SCOPED_TRACE(distance);
        CArtObj art;
        Make(art, u"ABC");
        art.m_distance = distance;
        const int sum = art.MeasureCharacters();
        ASSERT_GT(sum, 0);
        ASSERT_TRUE(art.LayoutTwoLines(CRect(art.m_rect), sum));
        ASSERT_EQ(art.m_cells.size(), 3u);
        EXPECT_EQ(art.m_cells[0].ch, distance ? u'C' : u'A');
        EXPECT_EQ(art.m_cells[2].ch, distance ? u'A' : u'C');
        // Along the rising lower guide: further right and higher up, inside the frame, each
        // character turned up with it.
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_GT(art.m_cells[i].x, art.m_cells[i - 1].x);
            EXPECT_LT(art.m_cells[i].y, art.m_cells[i - 1].y);
        }
        for (const ArtCharCell& c : art.m_cells) {
            EXPECT_GE(c.x, 0);
            EXPECT_LE(c.x, 2880);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.y, 1440);
            EXPECT_GT(c.height, 0);
            EXPECT_GT(c.width, 0);
            EXPECT_LT(c.rotation, 0);
        }
    }
}

// A guide of length 0 lays nothing out; an empty text draws nothing.
TEST_F(ArtTextTest, DegenerateGuidesAndEmptyTextDrawNothing)
{
    CArtObj art;
    Make(art, u"AB");
    const int sum = art.MeasureCharacters();
    EXPECT_FALSE(art.LayoutTwoLines(CRect(0, 0, 0, 0), sum));
    CArtObj empty;
    Make(empty, u"");
    EXPECT_EQ(empty.MeasureCharacters(), 0);
    EXPECT_FALSE(empty.LayoutTwoLines(CRect(empty.m_rect), 0));
}

TEST_F(ArtTextTest, DrawnBetweenTheGuidesRisingWithThem)
{
    CArtObj art;
    Make(art, u"HHHH");
    QImage image;
    ASSERT_NO_FATAL_FAILURE(texttest::DrawOnWhite(art, image, 400, 200, SIZE{720, 720}, SIZE{96, 96}));
    // Ink in the left and right quarters: the right one stands higher.
    auto inkTop = [&](int x0, int x1) {
        const QRect ink = texttest::InkBounds(image, QRect(x0, 0, x1 - x0, image.height()));
        return ink.isNull() ? -1 : ink.top();
    };
    const int left = inkTop(0, 100), right = inkTop(284, 384);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    EXPECT_LT(right, left);
    // Nothing beyond the frame (384 by 192 pixels).
    for (int y = 0; y < image.height(); ++y)
        for (int x = 386; x < image.width(); ++x)
            ASSERT_GE(qGray(image.pixel(x, y)), 128) << x << "," << y;
}

} // namespace
