// Art text drawn on its own: the cells along the two straight guides, the reversed order, and
// the characters drawn between the guides, rising with them.
#include "drawnimage.h"
#include "font_test_env.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/arttext.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cmath>

namespace {

// Every cell keeps inside the 2880 x 1440 frame the tests lay out in and has a size.
void ExpectInFrame(const ArtCharCell& c)
{
    EXPECT_GE(c.x, 0);
    EXPECT_LE(c.x, 2880);
    EXPECT_GE(c.y, 0);
    EXPECT_LE(c.y, 1440);
    EXPECT_GT(c.height, 0);
    EXPECT_GT(c.width, 0);
}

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
            ExpectInFrame(c);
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

// The guide handles of every style with its default GuideParams in a 1000 x 500 frame.
TEST(ArtTextGuide, HandlesOfEachStyleSitWhereTheirPercentagesPlaceThem)
{
    struct Case {
        int style;
        int handle;
        CPoint at;
    };
    const Case cases[] = {
        {0, 9, {50, 175}},  {0, 12, {950, 325}}, // 0.05 / 0.95 across, truncated
        {1, 9, {50, 25}},   {1, 10, {500, 175}}, {1, 14, {950, 475}},
        {4, 10, {500, 25}}, {4, 13, {500, 250}},
        {5, 10, {275, 25}}, {5, 13, {275, 225}}, {5, 14, {950, 350}},
        // Rings: on the diagonal of the centred box, halves by integer division.
        {2, 9, {25, 13}},   {2, 10, {300, 150}}, {3, 9, {25, 13}}, {3, 10, {300, 150}},
    };
    const RECT frame{0, 0, 1000, 500};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " handle " << c.handle);
        CArtObj art;
        art.m_guideStyle = BYTE(c.style);
        CArtObj::DefaultGuideParams(c.style, art.m_guideParams);
        EXPECT_EQ(art.GuidePoint(c.handle, frame), c.at);
    }
}

class ArtTextStyleTest : public ArtTextTest {
protected:
    static void MakeStyle(CArtObj& art, int style, const char16_t* text)
    {
        Make(art, text);
        art.m_guideStyle = BYTE(style);
        CArtObj::DefaultGuideParams(style, art.m_guideParams);
        art.SetRect(RECT{0, 0, 2880, 1440});
    }
    static void Lay(CArtObj& art)
    {
        const int sum = art.MeasureCharacters();
        ASSERT_GT(sum, 0);
        ASSERT_TRUE(art.LayoutGuide(CRect(art.m_rect), sum));
    }
};

// Every character of every style is placed inside the frame, in text order along the guide.
TEST_F(ArtTextStyleTest, EveryStylePlacesTheCharactersInsideTheFrame)
{
    for (int style = 0; style <= 5; ++style) {
        SCOPED_TRACE(style);
        CArtObj art;
        MakeStyle(art, style, u"ABCDEF");
        ASSERT_NO_FATAL_FAILURE(Lay(art));
        ASSERT_EQ(art.m_cells.size(), 6u);
        for (const ArtCharCell& c : art.m_cells)
            ExpectInFrame(c);
    }
}

// Where the guides bend, the characters follow: the bent lines of style 1 and the arches of
// style 4 rise to the middle, the full wave of style 5 stands higher in its first half than in
// its second.
TEST_F(ArtTextStyleTest, CharactersFollowTheBentAndWavyGuides)
{
    {
        CArtObj art;
        MakeStyle(art, 1, u"HHHHH");
        ASSERT_NO_FATAL_FAILURE(Lay(art));
        EXPECT_LT(art.m_cells[2].y, art.m_cells[0].y);
        EXPECT_LT(art.m_cells[2].y, art.m_cells[4].y);
        // Each half takes the direction of its segment: rising, then falling.
        EXPECT_LT(art.m_cells[0].rotation, 0);
        EXPECT_GT(art.m_cells[4].rotation, 0);
    }
    {
        CArtObj art;
        MakeStyle(art, 4, u"HHHHH");
        ASSERT_NO_FATAL_FAILURE(Lay(art));
        EXPECT_LT(art.m_cells[2].y, art.m_cells[0].y - 100);
        EXPECT_LT(art.m_cells[2].y, art.m_cells[4].y - 100);
        EXPECT_LT(art.m_cells[0].rotation, 0);
        EXPECT_GT(art.m_cells[4].rotation, 0);
    }
    {
        CArtObj art;
        MakeStyle(art, 5, u"HHHHHHHH");
        ASSERT_NO_FATAL_FAILURE(Lay(art));
        EXPECT_LT(art.m_cells[1].y, art.m_cells[6].y);
    }
}

// The rings: every anchor lies between the inner guide that carries the text and the outer
// one; a centred text stands upright at the top, running left to right.
TEST_F(ArtTextStyleTest, RingStylesKeepTheCharactersBetweenTheirGuides)
{
    for (int style : {2, 3}) {
        SCOPED_TRACE(style);
        CArtObj art;
        MakeStyle(art, style, u"HHH");
        art.m_sqFont = 0;
        ASSERT_NO_FATAL_FAILURE(Lay(art));
        const CRect frame(art.m_rect);
        const CPoint outer = art.GuidePoint(9, frame), inner = art.GuidePoint(10, frame);
        const double cx = 1440, cy = 720;
        const double ox = cx - outer.x, oy = cy - outer.y, ix = cx - inner.x, iy = cy - inner.y;
        ASSERT_EQ(art.m_cells.size(), 3u);
        for (const ArtCharCell& c : art.m_cells) {
            const double dx = c.x - cx, dy = c.y - cy;
            if (style == 2) {
                EXPECT_GE(dx * dx / (ix * ix) + dy * dy / (iy * iy), 0.98);
                EXPECT_LE(dx * dx / (ox * ox) + dy * dy / (oy * oy), 1.02);
            } else {
                EXPECT_LE(std::abs(dx), ox + 1);
                EXPECT_LE(std::abs(dy), oy + 1);
                EXPECT_TRUE(std::abs(dx) >= ix - 1 || std::abs(dy) >= iy - 1);
            }
            EXPECT_LT(c.y, cy); // the upper half
        }
        EXPECT_LT(art.m_cells[0].x, art.m_cells[1].x);
        EXPECT_LT(art.m_cells[1].x, art.m_cells[2].x);
        EXPECT_NEAR(art.m_cells[1].rotation, 0, 10);
    }
}

// An open guide ends: characters that would start beyond it are left out.
TEST_F(ArtTextStyleTest, OpenGuidesEndTheText)
{
    for (int style : {1, 4, 5}) {
        SCOPED_TRACE(style);
        CArtObj art;
        MakeStyle(art, style, u"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH");
        art.m_sqFont = 0;
        ASSERT_NO_FATAL_FAILURE(Lay(art));
        EXPECT_GT(art.m_cells.size(), 0u);
        EXPECT_LT(art.m_cells.size(), 40u);
    }
}

// Drawn, every style leaves ink inside the frame and none beyond it.
TEST_F(ArtTextStyleTest, EveryStyleDraws)
{
    for (int style = 1; style <= 5; ++style) {
        SCOPED_TRACE(style);
        CArtObj art;
        MakeStyle(art, style, u"HHHH");
        QImage image;
        ASSERT_NO_FATAL_FAILURE(texttest::DrawOnWhite(art, image, 400, 200, SIZE{720, 720}, SIZE{96, 96}));
        EXPECT_FALSE(texttest::InkBounds(image, QRect(0, 0, 384, 192)).isNull());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 386; x < image.width(); ++x)
                ASSERT_GE(qGray(image.pixel(x, y)), 128) << x << "," << y;
    }
}

} // namespace
