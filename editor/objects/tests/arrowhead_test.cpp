// Arrow heads: their lengths by kind and pen width, where the triangles of a line and of a
// polyline lie, and when they are filled.
#include "lineobj_testenv.h"
#include "vx/objects/arrowhead.h"

namespace {

using shapetest::ShapeTest;

void ExpectPoints(const POINT* got, std::initializer_list<POINT> want, const char* what)
{
    int i = 0;
    for (const POINT& p : want) {
        EXPECT_EQ(got[i].x, p.x) << what << " point " << i;
        EXPECT_EQ(got[i].y, p.y) << what << " point " << i;
        ++i;
    }
}

class ArrowTest : public ShapeTest {
protected:
    // An arrow drawer reading a solid pen of the width.
    CDrawArrow Arrow(int width, COLORREF colour = 0, int style = PS_SOLID)
    {
        NewImage(200, 200);
        m_pen.DeleteObject();
        m_pen.CreatePen(style, width, colour);
        m_dc->SelectObject(&m_pen);
        return CDrawArrow(m_dc.get());
    }
    CPen m_pen;
};

TEST_F(ArrowTest, HeadLengthsFollowTheKindAndThePenWidth)
{
    struct Case {
        int kind, width, length;
    } cases[] = {
        {0, 40, 0},    {1, 40, 0},    {16, 0, 30},   {16, 3, 30},   {16, 4, 34},  {16, 10, 39},
        {18, 0, 40},   {18, 10, 51},  {19, 0, 50},   {19, 10, 64},  {17, 40, 0},  {20, 40, 0},
        {255, 40, 0},  {19, 24, 92},  {16, 5, 34},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineEndHeadLength(c.kind, c.width), c.length) << c.kind << " at " << c.width;
    // Of two ends the larger head counts.
    EXPECT_EQ(ArrowHeadLength(16, 19, 0), 50);
    EXPECT_EQ(ArrowHeadLength(19, 0, 8), 64);
    EXPECT_EQ(ArrowHeadLength(1, 0, 100), 0);
}

TEST_F(ArrowTest, StraightLineHeadsAndTheShortenedLine)
{
    CDrawArrow a = Arrow(0);
    a.ComputeLineHeads(m_dc.get(), POINT{0, 0}, POINT{100, 0}, 16, 0);
    ExpectPoints(a.m_begin, {{0, 0}, {30, -15}, {30, 15}}, "begin head");
    EXPECT_EQ(a.m_lineFrom.x, 27);
    EXPECT_EQ(a.m_lineFrom.y, 0);
    // A square end keeps its point: the line runs to it.
    EXPECT_EQ(a.m_lineTo.x, 100);
    EXPECT_EQ(a.m_lineTo.y, 0);

    // Upwards: the head at the second point points up, the one at the first down.
    a.ComputeLineHeads(m_dc.get(), POINT{50, 100}, POINT{50, 0}, 18, 18);
    ExpectPoints(a.m_begin, {{50, 100}, {30, 60}, {70, 60}}, "down head");
    ExpectPoints(a.m_end, {{50, 0}, {70, 40}, {30, 40}}, "up head");
    EXPECT_EQ(a.m_lineFrom.y, 64);
    EXPECT_EQ(a.m_lineTo.y, 36);

    // One point twice: no shortening, heads as if the second lay below the first.
    a.ComputeLineHeads(m_dc.get(), POINT{10, 10}, POINT{10, 10}, 16, 16);
    EXPECT_EQ(a.m_lineFrom.y, 10);
    EXPECT_EQ(a.m_lineTo.y, 10);
    ExpectPoints(a.m_begin, {{10, 10}, {25, 40}, {-5, 40}}, "same point");
}

TEST_F(ArrowTest, RoundAndSquareEndsHaveNoHeadAndKeepTheirPoints)
{
    CDrawArrow a = Arrow(20);
    for (int kind : {0, 1, 7}) {
        a.ComputeLineHeads(m_dc.get(), POINT{10, 50}, POINT{190, 50}, kind, kind);
        EXPECT_EQ(a.m_lineFrom.x, 10) << kind;
        EXPECT_EQ(a.m_lineTo.x, 190) << kind;
        EXPECT_EQ(a.m_begin[1].x, 10) << kind; // collapsed into the apex
    }
    a.DrawHeads(m_dc.get());
    EXPECT_EQ(InkCount(), 0);
}

TEST_F(ArrowTest, PolylineHeadsSitWithTheirCentroidOnTheEnds)
{
    CDrawArrow a = Arrow(0);
    const POINT two[] = {{0, 0}, {100, 0}};
    a.ComputePolylineHeads(m_dc.get(), two, 2, 16, 16);
    // The triangle (0,0), (30,-15), (30,15) moved back by its centroid's offset of 20.
    ExpectPoints(a.m_begin, {{-20, 0}, {10, -15}, {10, 15}}, "begin");
    ExpectPoints(a.m_end, {{120, 0}, {90, 15}, {90, -15}}, "end");

    // The direction comes from up to three of the neighbouring points.
    const POINT bend[] = {{0, 0}, {0, 60}, {0, 120}, {0, 180}, {300, 180}};
    a.ComputePolylineHeads(m_dc.get(), bend, 5, 18, 0);
    ExpectPoints(a.m_begin, {{0, -26}, {20, 14}, {-20, 14}}, "begin of the bend");

    // One point: nothing is computed.
    CDrawArrow b = Arrow(0);
    const POINT one[] = {{5, 5}};
    b.ComputePolylineHeads(m_dc.get(), one, 1, 16, 16);
    ExpectPoints(b.m_begin, {{0, 0}, {0, 0}, {0, 0}}, "one point");
}

TEST_F(ArrowTest, HeadsAreFilledInThePenColourUnlessThePenIsNull)
{
    CDrawArrow a = Arrow(0, RGB(255, 0, 0));
    a.ComputeLineHeads(m_dc.get(), POINT{20, 100}, POINT{180, 100}, 19, 16);
    a.DrawHeads(m_dc.get());
    // Inside the begin head (apex 20, base at 70) and the end head (apex 180, base at 150).
    EXPECT_EQ(m_image.pixel(50, 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(m_image.pixel(160, 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_FALSE(Ink(100, 100)); // the heads alone: the line is the caller's
    // The pen the caller selected is selected again.
    EXPECT_EQ(m_dc->GetCurrentPen(), &m_pen);

    CDrawArrow none = Arrow(0, RGB(255, 0, 0), PS_NULL);
    none.ComputeLineHeads(m_dc.get(), POINT{20, 100}, POINT{180, 100}, 19, 19);
    none.DrawHeads(m_dc.get());
    EXPECT_EQ(InkCount(), 0);
}

} // namespace
