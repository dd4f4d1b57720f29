// Wave lines: the points of the sine and the arc at each angle, the parameter handles, the band
// that hits, and the lbx and lbl forms.
#include "lineobj_testenv.h"
#include "vx/objects/waveobj.h"

namespace {

using shapetest::Bytes;
using shapetest::ShapeTest;

// Adds nothing to ShapeTest beyond a suite name of its own; m_file and m_dc used below are
// inherited from it.
class WaveTest : public ShapeTest {};

TEST_F(WaveTest, DefaultSineStartsOnTheCentreLineAndStopsShortOfTheRightEdge)
{
    // The expected centre is half the height, 200 / 2 = 100, and the crest reaches the top edge,
    // so the swing is the full 100 units.
    CSineObj w(RECT{0, 0, 1000, 200});
    POINT p[CSineObj::kPointCount];
    // The 100 points lie one hundredth of the width apart, so point i is at x = 10 * i and the
    // last, point 99, ends at 990 instead of 1000.
    ASSERT_EQ(w.BuildPoints(p, 0, 0, 1000, 200), 100);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 100);
    EXPECT_EQ(p[25].x, 250);
    EXPECT_EQ(p[25].y, 1); // 100 sin(4.71) truncated to -99
    EXPECT_EQ(p[75].y, 199);
    EXPECT_EQ(p[99].x, 990);
    // The crest at minMax: 30 and 50 swing 20 units in a 100-unit box.
    w.m_minMax = 30;
    // The swing is 50 - 30 = 20 percent of the height, here 20 units. Truncation makes 19 of it at
    // the extremes, hence 50 - 19 = 31 and 50 + 19 = 69.
    w.BuildPoints(p, 0, 0, 1000, 100);
    EXPECT_EQ(p[0].y, 50);
    EXPECT_EQ(p[25].y, 31);
    EXPECT_EQ(p[75].y, 69);
}

TEST_F(WaveTest, TurnedWavesRunAlongTheirAngle)
{
    // BuildPoints gets the box as arguments, so one object without a rectangle serves all the
    // angles.
    CSineObj w;
    POINT p[CSineObj::kPointCount];
    struct Case {
        int angle;
        RECT r;
        // Points 0, 25 and 99 fix the direction, the side of the crest and the end. Point 99 is
        // one step before a full period, where the sine is about -0.06: with a swing of 100 that
        // moves it 6 units off the centre line, to 94 or 106 depending on the angle.
        POINT first, crest, last;
    } cases[] = {
        // Down, the centre line measured from the right edge and the crest to the right.
        {90, {0, 0, 200, 1000}, {100, 0}, {199, 250}, {94, 990}},
        {180, {0, 0, 1000, 200}, {1000, 100}, {750, 199}, {10, 94}},
        {270, {0, 0, 200, 1000}, {100, 1000}, {1, 750}, {106, 10}},
    };
    for (const Case& c : cases) {
        w.m_angle = c.angle;
        w.BuildPoints(p, c.r.left, c.r.top, c.r.right, c.r.bottom);
        EXPECT_EQ(p[0], c.first) << c.angle;
        EXPECT_EQ(p[25], c.crest) << c.angle;
        EXPECT_EQ(p[99], c.last) << c.angle;
    }
    w.m_angle = 90;
    w.m_base = 30;
    // 30 percent of the width 200 is 60, and counted from the right edge that gives x = 200 - 60 =
    // 140.
    w.BuildPoints(p, 0, 0, 200, 1000);
    EXPECT_EQ(p[0].x, 140);
}

TEST_F(WaveTest, ArcRunsThroughItsEndsAndCrest)
{
    CSineObj w;
    w.m_shape = CSineObj::ARC;
    POINT p[CSineObj::kPointCount];
    // The arc peaks at half the length, point 50, where the sine has its first crest at a quarter,
    // point 25.
    w.BuildPoints(p, 0, 0, 1000, 200);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_NEAR(p[0].y, 100, 1);
    EXPECT_EQ(p[50].x, 500);
    EXPECT_NEAR(p[50].y, 0, 1);
    EXPECT_EQ(p[99].x, 990);
    // y grows downwards, so a climbing arc means y never increases up to the middle. Equal
    // neighbours are allowed because whole units can repeat near the crest.
    for (int i = 1; i < 50; ++i)
        EXPECT_LE(p[i].y, p[i - 1].y) << i;
    // A wave without swing is its centre line.
    w.m_minMax = 50;
    // The centre line is still at 50 percent, so a minMax of 50 leaves a swing of zero and all of
    // the curve sits at y = 100.
    w.BuildPoints(p, 0, 0, 1000, 200);
    EXPECT_EQ(p[40].y, 100);
}

TEST_F(WaveTest, ParameterHandles)
{
    CSineObj w(RECT{0, 0, 1000, 200});
    // The last argument selects the handle set: 2 gives the two parameter handles, centre line
    // first and crest second, while 1 gives eight.
    EXPECT_EQ(w.GetHandleCount(2), 2);
    EXPECT_EQ(w.GetHandleCount(1), 8);
    EXPECT_EQ(w.GetHandle(1, 2), CPoint(0, 100));
    EXPECT_EQ(w.GetHandle(2, 2), CPoint(250, 0));
    EXPECT_EQ(w.GetHandleCursor(1, 2), VX_IDC_SIZENS);
    w.m_shape = CSineObj::ARC;
    EXPECT_EQ(w.GetHandle(2, 2), CPoint(500, 0));
    w.m_shape = CSineObj::SINE;

    // y = 40 in a height of 200 is 20 percent.
    EXPECT_TRUE(w.MoveHandleTo(1, CPoint(0, 40), 2));
    EXPECT_EQ(w.m_base, 20);
    // The same position again changes no value, and the result reports that with FALSE.
    EXPECT_FALSE(w.MoveHandleTo(1, CPoint(0, 40), 2));
    // 500 / 200 would be 250 percent, so the value is held at 100.
    EXPECT_TRUE(w.MoveHandleTo(2, CPoint(0, 500), 2));
    EXPECT_EQ(w.m_minMax, 100);

    CSineObj down(RECT{0, 0, 200, 1000});
    down.m_angle = 90;
    EXPECT_EQ(down.GetHandle(1, 2), CPoint(100, 0));
    EXPECT_EQ(down.GetHandle(2, 2), CPoint(200, 250));
    EXPECT_EQ(down.GetHandleCursor(1, 2), VX_IDC_SIZEWE);
    // The distance from the right edge is 200 - 40 = 160, which is 80 percent of the width.
    EXPECT_TRUE(down.MoveHandleTo(1, CPoint(40, 0), 2));
    EXPECT_EQ(down.m_base, 80); // measured from the right edge

    // A wave of no extent does not move its handles.
    CSineObj flat(RECT{0, 0, 1000, 0});
    EXPECT_FALSE(flat.MoveHandleTo(1, CPoint(0, 40), 2));
}

TEST_F(WaveTest, ArcHandlesKeepTenPercentApart)
{
    // The box is 100 high, so the y of each drag below reads directly as a percentage.
    CSineObj w(RECT{0, 0, 1000, 100});
    w.m_shape = CSineObj::ARC;
    w.m_minMax = 30;
    // The centre line dragged above the crest stops 10 below it.
    EXPECT_TRUE(w.MoveHandleTo(1, CPoint(0, 5), 2));
    EXPECT_EQ(w.m_base, 40);
    // The crest dragged below the centre line stops 10 above it.
    w.m_base = 50;
    EXPECT_TRUE(w.MoveHandleTo(2, CPoint(0, 90), 2));
    EXPECT_EQ(w.m_minMax, 40);
    EXPECT_TRUE(w.MoveHandleTo(2, CPoint(0, 0), 2));
    EXPECT_EQ(w.m_minMax, 0);
    // Near the edges the centre line snaps to 10 or 100 and the crest to 0 or 90.
    w.m_minMax = 0;
    EXPECT_TRUE(w.MoveHandleTo(1, CPoint(0, 100), 2));
    EXPECT_EQ(w.m_base, 100);
    EXPECT_TRUE(w.MoveHandleTo(2, CPoint(0, 95), 2));
    EXPECT_EQ(w.m_minMax, 90);
    w.m_base = 50;
    w.m_minMax = 0;
    // 3 is less than 10 below the crest at 0, so the centre line is pushed on to 10.
    EXPECT_TRUE(w.MoveHandleTo(1, CPoint(0, 3), 2));
    EXPECT_EQ(w.m_base, 10);
}

TEST_F(WaveTest, HitsOnlyWithinItsBand)
{
    CSineObj w(RECT{0, 0, 1000, 100});
    // The band reaches as far below the centre line as the crest lies above it: 30 to 70 in this
    // box.
    w.m_minMax = 30;
    EXPECT_FALSE(w.Intersects(RECT{500, 10, 502, 12}));
    EXPECT_TRUE(w.Intersects(RECT{500, 50, 502, 52}));
    // At x = 500 the sine is back at its centre line near y = 50, so this hit comes from the
    // band's lower edge at 70 and not from the curve.
    EXPECT_TRUE(w.Intersects(RECT{500, 69, 502, 71}));
    EXPECT_FALSE(w.Intersects(RECT{500, 80, 502, 82}));
    EXPECT_FALSE(w.Intersects(RECT{2000, 50, 2002, 52}));
    // Turned by 90 the band runs down, measured from the right.
    CSineObj down(RECT{0, 0, 100, 1000});
    down.m_angle = 90;
    down.m_minMax = 30;
    EXPECT_TRUE(down.Intersects(RECT{50, 500, 52, 502}));
    EXPECT_FALSE(down.Intersects(RECT{85, 500, 87, 502}));
}

TEST_F(WaveTest, LbxStyleUsesTheLengthForm)
{
    CSineObj w(RECT{0, 0, 1000, 200});
    w.m_shape = CSineObj::ARC;
    w.m_base = 65;
    w.m_minMax = 5;
    vx::XmlElement e = NewElement(u"draw:sine");
    // Percentages are written as tenths of a point: 65 becomes 6.5pt and 5 becomes 0.5pt.
    ASSERT_TRUE(w.XmlExchange(&m_file, e, TRUE));
    const vx::XmlElement style = XmlGetChildElement(e, u"draw:sineStyle", 0);
    EXPECT_EQ(XmlGetAttrString(u"base", style, u""), CString(u"6.5pt"));
    EXPECT_EQ(XmlGetAttrString(u"minMax", style, u""), CString(u"0.5pt"));
    EXPECT_EQ(XmlGetAttrString(u"shape", style, u""), CString(u"1"));
    CSineObj back;
    ASSERT_TRUE(back.XmlExchange(&m_file, e, FALSE));
    EXPECT_EQ(back.m_shape, CSineObj::ARC);
    EXPECT_EQ(back.m_base, 65);
    EXPECT_EQ(back.m_minMax, 5);

    struct Case {
        const char16_t *base, *minMax, *shape;
        int wantBase, wantMinMax, wantShape;
    } cases[] = {
        {u"2.5pt", u"1pt", u"0", 25, 10, 0},
        {nullptr, nullptr, nullptr, 50, 0, 0},
        {u"500pt", u"-3pt", u"7", 100, 0, 0},
    };
    // The rows cover plain values, missing attributes, which give 50, 0 and 0, and values out of
    // range: 500pt would be 5000 and is cut to 100, -3pt is raised to 0, and shape 7 falls back to
    // 0.
    for (const Case& c : cases) {
        vx::XmlElement el = NewElement(u"draw:sine");
        // Writes the common object part alone, so the style child added next holds just the
        // attributes of this case.
        CVxObj(RECT{0, 0, 10, 10}).XmlExchange(&m_file, el, TRUE);
        vx::XmlElement st = m_file.CreateChildElement(u"draw:sineStyle", el);
        if (c.base)
            XmlSetAttrString(u"base", c.base, st);
        if (c.minMax)
            XmlSetAttrString(u"minMax", c.minMax, st);
        if (c.shape)
            XmlSetAttrString(u"shape", c.shape, st);
        CSineObj r;
        // Starting from the arc shows that reading really sets the shape to 0 and does not merely
        // leave a default in place.
        r.m_shape = CSineObj::ARC;
        ASSERT_TRUE(r.XmlExchange(&m_file, el, FALSE));
        EXPECT_EQ(r.m_base, c.wantBase);
        EXPECT_EQ(r.m_minMax, c.wantMinMax);
        EXPECT_EQ(r.m_shape, c.wantShape);
    }
    // Without the style element the fields stay.
    vx::XmlElement bare = NewElement(u"draw:sine");
    CVxObj(RECT{0, 0, 10, 10}).XmlExchange(&m_file, bare, TRUE);
    CSineObj kept;
    // 77 differs from the default 50, so a reset would show. A missing element keeps the fields,
    // whereas missing attributes in a present element reset them.
    kept.m_base = 77;
    ASSERT_TRUE(kept.XmlExchange(&m_file, bare, FALSE));
    EXPECT_EQ(kept.m_base, 77);
}

TEST_F(WaveTest, LblRecordIsByteExactAndRoundTrips)
{
    CSineObj w(RECT{0, 0, 1000, 200});
    w.m_shape = CSineObj::ARC;
    w.m_base = 70;
    w.m_minMax = 20;
    // The qualified call stores the base class part alone, which tells where the wave's own fields
    // begin in the full record.
    const std::vector<BYTE> common = shapetest::Store([&](CArchive& ar) { w.CVxObj::Serialize(ar); });
    const std::vector<BYTE> all = shapetest::Store([&](CArchive& ar) { w.Serialize(ar); });
    // The third and fourth words are the base and minMax percentages, and the fifth is the shape.
    const std::vector<BYTE> own = Bytes().w16(0).w16(1).w16(70).w16(20).w16(1).w16(0).b;
    // Must stop the test on a mismatch, since the comparison below reads own.size() bytes of the
    // full record without checking its end.
    ASSERT_EQ(all.size(), common.size() + own.size());
    EXPECT_TRUE(std::equal(own.begin(), own.end(), all.begin() + std::ptrdiff_t(common.size())));
    CSineObj back;
    shapetest::Load(all, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_shape, CSineObj::ARC);
    EXPECT_EQ(back.m_base, 70);
    EXPECT_EQ(back.m_minMax, 20);
    EXPECT_EQ(back.m_rect, w.m_rect);
    // Percentages past 100 and unknown shapes are cut back.
    std::vector<BYTE> odd = common;
    // The same layout with 900 and 300 as percentages and 5 as the shape; they load as 100, 100
    // and SINE.
    const Bytes tail = Bytes().w16(0).w16(1).w16(900).w16(300).w16(5).w16(0);
    odd.insert(odd.end(), tail.b.begin(), tail.b.end());
    CSineObj other;
    shapetest::Load(odd, [&](CArchive& ar) { other.Serialize(ar); });
    EXPECT_EQ(other.m_base, 100);
    EXPECT_EQ(other.m_minMax, 100);
    EXPECT_EQ(other.m_shape, CSineObj::SINE);
}

TEST_F(WaveTest, StateStyleAndClone)
{
    CSineObj w(RECT{0, 0, 100, 100});
    EXPECT_EQ(w.QueryState(VxQuery::Recalc), 1);
    EXPECT_EQ(w.QueryState(VxQuery::CellAtPoint), 1);
    EXPECT_EQ(w.QueryState(VxQuery::Fillable), 1);
    // Asking with all bits set returns the supported styles: bits 1 to 5 and bit 13.
    EXPECT_EQ(w.HasStyle(0xFFFFFFFF), 0x203Eu);
    w.m_shape = CSineObj::ARC;
    // Values unlike the defaults, so a clone that dropped a field would be noticed.
    w.m_base = 60;
    w.m_minMax = 10;
    std::unique_ptr<CVxObj> copy(w.Clone());
    auto* c = dynamic_cast<CSineObj*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_shape, CSineObj::ARC);
    EXPECT_EQ(c->m_base, 60);
    EXPECT_EQ(c->m_minMax, 10);
    EXPECT_EQ(c->m_rect, w.m_rect);
}

TEST_F(WaveTest, DrawsItsPointsWithThePen)
{
    NewImage(220, 120);
    CSineObj w(RECT{10, 10, 210, 110});
    w.SetLogPen(PS_INSIDEFRAME, 0, 0, RGB(0, 128, 0));
    w.Draw(m_dc.get(), 0);
    POINT p[CSineObj::kPointCount];
    // Rebuilds the points from the same box the object was drawn in, so the samples follow the
    // curve: point 25 is at x = 60, y = 11, just inside the top edge.
    w.BuildPoints(p, 10, 10, 210, 110);
    for (int i : {10, 25, 50, 75, 98})
        EXPECT_TRUE(Ink(p[i].x, p[i].y)) << i;
    // x = 110 is the middle of the box, where the wave crosses its centre line at y = 60, well
    // away from y = 30.
    EXPECT_FALSE(Ink(110, 30)); // above the centre line where the wave goes down
}

} // namespace
