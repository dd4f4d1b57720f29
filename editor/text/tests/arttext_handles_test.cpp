// Art text's guide handles on the turned frame, their drags and constraints, the region the
// guides enclose, the guide drawn with the tracker and the even character width of the strings.
#include "drawnimage.h"
#include "font_test_env.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/arttext.h"
#include "vx/textobj/vxstring.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <array>
#include <vector>

namespace {

// An art text of that style with its default guides in the frame (0, 0, 1000, 500), then
// turned; a quarter turn exchanges the frame's sides about its centre (500, 250).
void MakeTurned(CArtObj& art, int style, int angle)
{
    art.m_guideStyle = BYTE(style);
    CArtObj::DefaultGuideParams(style, art.m_guideParams);
    art.m_angle = 0;
    art.m_rect = RECT{0, 0, 1000, 500};
    if (angle != 0)
        ASSERT_TRUE(art.SetAngle(angle));
}

std::array<int, 6> Params(const CArtObj& art)
{
    std::array<int, 6> p{};
    std::copy(art.m_guideParams, art.m_guideParams + 6, p.begin());
    return p;
}

// Pixels of a 1000 x 500 picture, one logical unit a pixel.
class GuideImage {
public:
    GuideImage() : m_image(1000, 520, QImage::Format_RGB32)
    {
        m_image.fill(Qt::white);
        EXPECT_TRUE(m_dc.AttachImage(&m_image));
    }
    ~GuideImage() { m_dc.DeleteDC(); }
    CDC* dc() { return &m_dc; }
    // Ink within a pixel of (x, y); a thin line may fall between two rows of pixels and show
    // in both at half strength.
    bool InkNear(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (m_image.valid(x + dx, y + dy) && qGray(m_image.pixel(x + dx, y + dy)) < 200)
                    return true;
        return false;
    }

private:
    QImage m_image;
    CDC m_dc;
};

TEST(ArtTextHandles, CountPerStyle)
{
    const int expected[6] = {12, 14, 10, 10, 14, 14};
    for (int style = 0; style <= 5; ++style) {
        SCOPED_TRACE(style);
        CArtObj art;
        MakeTurned(art, style, 0);
        EXPECT_EQ(art.GetHandleCount(1), expected[style]);
    }
}

// The guide handles stand where their percentages put them in the unturned frame, turned with
// the object; the frame's own handles stay the base's.
TEST(ArtTextHandles, GuideHandlesTurnWithTheFrame)
{
    struct Case {
        int style, angle, handle;
        CPoint at;
    };
    const Case cases[] = {
        {0, 0, 9, {50, 175}},     {0, 0, 12, {950, 325}},
        // A quarter turn takes the left end to the top, as the frame and text objects turn.
        {0, 90, 9, {575, -200}},  {0, 90, 12, {425, 700}},
        {0, 180, 9, {950, 325}},  {0, 270, 9, {425, 700}},
        {1, 90, 14, {275, 700}},  {2, 90, 10, {600, 50}}, {3, 180, 9, {975, 487}},
        {0, 90, 1, {250, -250}},  {2, 0, 8, {1000, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " angle " << c.angle << " handle " << c.handle);
        CArtObj art;
        ASSERT_NO_FATAL_FAILURE(MakeTurned(art, c.style, c.angle));
        EXPECT_EQ(art.GetHandle(c.handle, 1), c.at);
    }
}

// A dragged guide handle takes the percentage of where it was dropped, within what keeps the
// two guides apart.
TEST(ArtTextHandles, DraggingMovesTheGuideWithinItsLimits)
{
    struct Case {
        int style, angle, handle;
        CPoint to;
        std::array<int, 6> params;
    };
    const Case cases[] = {
        // Below handle 11: stopped 5 points above it; above the frame: at most 95.
        {0, 0, 9, {50, 500}, {10, 95, 5, 35, -1, -1}},
        {0, 0, 9, {50, -300}, {95, 95, 5, 35, -1, -1}},
        {0, 0, 9, {50, 250}, {50, 95, 5, 35, -1, -1}},
        {0, 0, 11, {50, 0}, {65, 95, 60, 35, -1, -1}},
        {0, 0, 12, {950, 900}, {65, 95, 5, 5, -1, -1}},
        // Dropped on the turned frame: taken back into the unturned one first.
        {0, 90, 10, {650, 700}, {65, 80, 5, 35, -1, -1}},
        {1, 0, 13, {500, 400}, {95, 65, 95, 5, 20, 5}},
        {1, 0, 10, {500, 490}, {95, 40, 95, 5, 35, 5}},
        {4, 0, 10, {500, 100}, {50, 80, 50, 5, 50, 5}},
        // Rings: the corner of the box, the inner ring inside the outer one.
        {2, 0, 10, {100, 200}, {95, 95, 80, 20, -1, -1}},
        {2, 0, 9, {480, 240}, {45, 45, 40, 40, -1, -1}},
        {3, 0, 10, {-500, -500}, {95, 95, 90, 90, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " angle " << c.angle << " handle " << c.handle);
        CArtObj art;
        ASSERT_NO_FATAL_FAILURE(MakeTurned(art, c.style, c.angle));
        const RECT frame = art.m_rect;
        art.m_layoutDirty = 0;
        EXPECT_TRUE(art.MoveHandleTo(c.handle, c.to, 1));
        EXPECT_EQ(Params(art), c.params);
        EXPECT_EQ(art.m_layoutDirty, 3);
        EXPECT_EQ(CRect(art.m_rect), CRect(frame));
    }
}

TEST(ArtTextHandles, DragThatChangesNothingOrHasNoFrame)
{
    CArtObj art;
    ASSERT_NO_FATAL_FAILURE(MakeTurned(art, 0, 0));
    EXPECT_FALSE(art.MoveHandleTo(9, art.GetHandle(9, 1), 1));
    EXPECT_EQ(Params(art), (std::array<int, 6>{65, 95, 5, 35, -1, -1}));
    // A handle the style does not have, and a frame without height, move nothing.
    EXPECT_FALSE(art.MoveHandleTo(13, CPoint(0, 0), 1));
    art.m_rect = RECT{0, 100, 1000, 100};
    EXPECT_FALSE(art.MoveHandleTo(9, CPoint(50, 0), 1));
    EXPECT_EQ(Params(art), (std::array<int, 6>{65, 95, 5, 35, -1, -1}));
}

// Showing a drag leaves the guide as it was, even where moving a handle back would come out a
// percent lower.
TEST(ArtTextHandles, RubberBandDragLeavesTheGuide)
{
    struct Case {
        int style, handle;
        RECT frame;
    };
    const Case cases[] = {
        {0, 9, {0, 0, 1000, 333}}, {0, 12, {0, 0, 1000, 333}}, {1, 10, {0, 0, 700, 333}}, {2, 10, {0, 0, 999, 333}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " handle " << c.handle);
        CArtObj art;
        ASSERT_NO_FATAL_FAILURE(MakeTurned(art, c.style, 0));
        art.m_rect = c.frame;
        const auto before = Params(art);
        GuideImage image;
        RECT out{};
        art.DragHandle(image.dc(), c.handle, CPoint(300, 200), 1, &out);
        EXPECT_EQ(Params(art), before);
        EXPECT_EQ(CRect(art.m_rect), CRect(c.frame));
    }
}

// Constrained, a bent or arched guide's end is levelled with its other end, and a ring handle
// goes onto the diagonal of the frame.
TEST(ArtTextHandles, ConstrainedDrag)
{
    struct Case {
        int style, angle, handle;
        CPoint in, out;
    };
    const Case cases[] = {
        {1, 0, 11, {950, 100}, {950, 25}},  {1, 0, 9, {50, 400}, {50, 25}},
        {4, 0, 12, {50, 300}, {50, 475}},   {4, 0, 14, {950, 10}, {950, 475}},
        {4, 0, 10, {500, 300}, {500, 300}}, {0, 0, 9, {50, 300}, {50, 300}},
        {2, 0, 10, {100, 200}, {100, 50}},  {3, 0, 9, {450, 50}, {100, 50}},
        {2, 90, 10, {550, -150}, {700, -150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " angle " << c.angle << " handle " << c.handle);
        CArtObj art;
        ASSERT_NO_FATAL_FAILURE(MakeTurned(art, c.style, c.angle));
        EXPECT_EQ(art.ConstrainHandlePoint(c.handle, c.in, 1, art.m_rect), c.out);
    }
}

// A wave segment: one point per unit along, the quarter wave ending short of its second point's
// height and the full wave running four times as far, crest a quarter of the way; a frame from a
// damaged file gets a bounded sampling of the same curve.
TEST(ArtTextHandles, WaveSegmentPoints)
{
    struct Case {
        CPoint from, to;
        int k;
        size_t count;
        POINT last;
        size_t index;
        POINT at;
    };
    const Case cases[] = {
        {{0, 100}, {10, 0}, 1, 12, {11, 1}, 3, {3, 62}},
        {{10, 100}, {0, 0}, 1, 12, {-1, 1}, 3, {7, 62}},
        {{0, 100}, {10, 0}, 2, 42, {41, 114}, 10, {10, 1}},
        {{0, 100}, {0, 0}, 1, 2, {0, 30}, 1, {0, 30}},
        {{0, 0}, {1 << 26, 100}, 2, size_t(1) << 16, {(1 << 28) + 1, 0}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << " k " << c.k);
        const std::vector<POINT> points = CArtObj::WaveSegment(c.from, c.to, c.k);
        ASSERT_EQ(points.size(), c.count);
        EXPECT_EQ(CPoint(points.front()), c.from);
        EXPECT_EQ(CPoint(points.back()), CPoint(c.last));
        EXPECT_EQ(CPoint(points[c.index]), CPoint(c.at));
    }
}

// Only the area the guides enclose counts as a hit, on the turned frame too.
TEST(ArtTextHandles, IntersectsOnlyWhatTheGuidesEnclose)
{
    struct Case {
        int style, angle;
        RECT r;
        bool hit;
    };
    const Case cases[] = {
        {0, 0, {480, 240, 520, 260}, true},    {0, 0, {0, 0, 40, 40}, false},
        {0, 0, {960, 460, 1000, 500}, false},  {0, 0, {2000, 0, 2100, 100}, false},
        {0, 0, {0, 0, 1000, 500}, true},
        {1, 0, {480, 10, 520, 20}, false},     {1, 0, {480, 200, 520, 210}, true},
        {2, 0, {0, 0, 20, 20}, false},         {2, 0, {100, 240, 110, 260}, true},
        {3, 0, {0, 0, 20, 10}, false},         {3, 0, {30, 20, 40, 30}, true},
        {4, 0, {60, 60, 70, 70}, false},       {4, 0, {495, 100, 505, 110}, true},
        {5, 0, {720, 100, 730, 110}, false},   {5, 0, {720, 370, 730, 380}, true},
        {5, 0, {270, 300, 280, 310}, false},
        // Turned a quarter: the band's inside and the unturned frame's corners.
        {0, 90, {595, 245, 605, 255}, true},   {0, 90, {725, -235, 735, -225}, false},
        {0, 90, {265, 725, 275, 735}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " angle " << c.angle << " rect " << c.r.left << ","
                                        << c.r.top);
        CArtObj art;
        ASSERT_NO_FATAL_FAILURE(MakeTurned(art, c.style, c.angle));
        EXPECT_EQ(art.Intersects(c.r) != FALSE, c.hit);
    }
}

// The tracker shows the guide when it is enabled; the rings are outlines, never filled.
TEST(ArtTextTracker, DrawsTheGuideWhenEnabled)
{
    struct Case {
        int style, enable;
        CPoint ink, blank;
    };
    const Case cases[] = {
        {0, 1, {500, 100}, {500, 250}}, // on the upper line; between the guides
        {0, 0, {-1, -1}, {500, 100}},
        {1, 1, {275, 100}, {500, 250}},
        {2, 1, {500, 13}, {500, 250}},  // the outer ellipse's top; the centre unfilled
        {3, 1, {500, 13}, {500, 250}},
        {4, 1, {500, 25}, {500, 150}},  // the upper arch's crest
        {5, 1, {275, 25}, {275, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " enable " << c.enable);
        CArtObj art;
        ASSERT_NO_FATAL_FAILURE(MakeTurned(art, c.style, 0));
        art.m_guideEnable = c.enable;
        GuideImage image;
        image.dc()->SelectStockObject(BLACK_BRUSH);
        art.DrawTracker(image.dc(), 1, 0);
        if (c.ink.x >= 0) {
            EXPECT_TRUE(image.InkNear(c.ink.x, c.ink.y));
        }
        EXPECT_FALSE(image.InkNear(c.blank.x, c.blank.y));
        // The frame's handle squares come on top whatever the guide.
        EXPECT_TRUE(image.InkNear(art.GetHandle(8, 1).x - 2, art.GetHandle(8, 1).y - 2));
    }
}

// The rubber band shows the guide in the dragged frame with the lines that join the guides'
// ends, and leaves the object's frame as it was.
TEST(ArtTextTracker, RubberBandJoinsTheGuides)
{
    struct Case {
        int style;
        CPoint joined;
    };
    const Case cases[] = {{0, {50, 300}}, {0, {950, 200}}, {1, {50, 300}}, {4, {950, 350}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        CArtObj art;
        ASSERT_NO_FATAL_FAILURE(MakeTurned(art, c.style, 0));
        art.m_rect = RECT{100, 100, 200, 200};
        GuideImage image;
        art.DrawShape(image.dc(), RECT{0, 0, 1000, 500});
        EXPECT_TRUE(image.InkNear(c.joined.x, c.joined.y));
        EXPECT_EQ(CRect(art.m_rect), CRect(100, 100, 200, 200));
    }
}

class ArtTextStringsTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        vx::InstallTextLayer();
    }
};

// Characters standing side by side along the guide share one character width; those stacked
// across it (and the turned ones of the rings) keep their own.
TEST_F(ArtTextStringsTest, SideBySideCharactersShareTheAverageWidth)
{
    struct Case {
        int style, orient;
        bool even;
    };
    const Case cases[] = {
        {0, 0, true}, {0, 1, true}, {0, 3, true}, {0, 5, true}, {0, 2, false}, {0, 4, false},
        {1, 0, true}, {4, 3, true}, {5, 1, true}, {2, 0, true}, {3, 5, true},  {2, 1, false},
        {3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " orient " << c.orient);
        CArtObj art;
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(200, 200);
        art.m_font = f;
        art.m_fitFont = 0;
        art.m_sqFont = 1;
        art.m_space = 1;
        art.SetText(u"iWmli");
        art.m_guideStyle = BYTE(c.style);
        art.m_orient = c.orient;
        CArtObj::DefaultGuideParams(c.style, art.m_guideParams);
        art.SetRect(RECT{0, 0, 2880, 1440});
        const int sum = art.MeasureCharacters();
        ASSERT_GT(sum, 0);
        ASSERT_TRUE(art.LayoutGuide(CRect(art.m_rect), sum));
        art.BuildCharacterStrings(CRect(art.m_rect));
        ASSERT_EQ(art.m_strings.size(), art.m_cells.size());
        ASSERT_GE(art.m_strings.size(), 2u);
        std::vector<LONG> widths;
        for (const auto& run : art.m_strings)
            widths.push_back(run->m_font.m_logFont.lfWidth);
        const bool same = std::all_of(widths.begin(), widths.end(), [&](LONG w) { return w == widths.front(); });
        EXPECT_EQ(same, c.even) << widths.front() << " " << widths.back();
        if (c.even)
            EXPECT_GT(widths.front(), 0);
    }
}

// Turned a quarter, the characters are laid out in the unturned frame and turned with it: they
// stay inside the object's frame and run from its top down, the way the guide handles turn.
TEST_F(ArtTextStringsTest, TurnedTextStaysInItsFrameAndRunsDown)
{
    for (int style : {0, 1, 4}) {
        SCOPED_TRACE(style);
        CArtObj art;
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(200, 200);
        art.m_font = f;
        art.m_fitFont = 0;
        art.m_sqFont = 1;
        art.SetText(u"HHHH");
        art.m_guideStyle = BYTE(style);
        CArtObj::DefaultGuideParams(style, art.m_guideParams);
        art.SetRect(RECT{0, 720, 2880, 2160});
        ASSERT_TRUE(art.SetAngle(90));
        ASSERT_EQ(CRect(art.m_rect), CRect(720, 0, 2160, 2880));
        QImage image;
        ASSERT_NO_FATAL_FAILURE(texttest::DrawOnWhite(art, image, 400, 400, SIZE{720, 720}, SIZE{96, 96}));
        ASSERT_EQ(art.m_strings.size(), 4u);
        for (size_t i = 0; i < art.m_strings.size(); ++i) {
            const POINT at = art.m_strings[i]->m_ptPos;
            EXPECT_GE(at.x, 720);
            EXPECT_LE(at.x, 2160);
            EXPECT_GE(at.y, 0);
            EXPECT_LE(at.y, 2880);
            if (i > 0)
                EXPECT_GT(at.y, art.m_strings[i - 1]->m_ptPos.y);
        }
        // The frame is 96..288 pixels across: ink inside it and none beside it.
        EXPECT_FALSE(texttest::InkBounds(image, QRect(96, 0, 192, 384)).isNull());
        EXPECT_TRUE(texttest::InkBounds(image, QRect(0, 0, 90, 400)).isNull());
        EXPECT_TRUE(texttest::InkBounds(image, QRect(294, 0, 106, 400)).isNull());
    }
}

} // namespace
