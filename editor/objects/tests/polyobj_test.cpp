// Polygons, polylines and lines: points added while drawing, the frame the points keep, handles,
// hits, drawing with heads, and the lbx, lbl and oldest record forms.
#include "lineobj_testenv.h"
#include "vx/objects/arrowhead.h"
#include "vx/objects/polyobj.h"

#include <sstream>

namespace {

using shapetest::Bytes;
using shapetest::ShapeTest;

// Fixture for the polygon and polyline tests. Shape builds an object the way drawing does, one
// AddPoint call after another, and Stored reads back the points the object holds. Those points lie
// in the coordinates of m_frame. What is shown on the page comes from mapping m_frame onto m_rect,
// so a test must pick Stored or PointsInRect according to which of the two it means.
class PolyTest : public ShapeTest {
protected:
    // A shape of the points with a pen of no width, so that the frame is their bounding box.
    static std::unique_ptr<CPolyObj> Shape(int shape, std::initializer_list<POINT> pts)
    {
        auto p = std::make_unique<CPolyObj>();
        p->m_shape = shape;
        // The pen comes before the points because AddPoint works out the frame as it goes. A width
        // set afterwards would leave a frame measured with the former pen.
        p->m_logPen.lopnWidth = POINT{0, 0};
        // FALSE turns merging off, so points on one straight line all stay and a test gets as many
        // points as it lists.
        for (const POINT& pt : pts)
            p->AddPoint(CPoint(pt), nullptr, FALSE);
        return p;
    }
    static std::vector<POINT> Stored(const CPolyObj& p)
    {
        // m_pointCount says how many entries count as points. The array has room for more, so
        // comparing the whole of m_points would take in unused entries.
        return std::vector<POINT>(p.m_points.begin(), p.m_points.begin() + p.m_pointCount);
    }
};

TEST_F(PolyTest, AddingPointsMergesStraightRunsAndDropsRepeats)
{
    CPolyObj p;
    p.m_logPen.lopnWidth = POINT{0, 0};
    // AddPoint returns the new number of points, or 0 when it refuses the point. The third
    // argument asks for merging of straight runs.
    EXPECT_EQ(p.AddPoint(CPoint(0, 0), nullptr, TRUE), 1);
    EXPECT_EQ(p.AddPoint(CPoint(100, 0), nullptr, TRUE), 2);
    // On in the same direction: the middle point goes.
    EXPECT_EQ(p.AddPoint(CPoint(250, 0), nullptr, TRUE), 2);
    EXPECT_EQ(Stored(p), (std::vector<POINT>{{0, 0}, {250, 0}}));
    // Turning back along the same line keeps both.
    EXPECT_EQ(p.AddPoint(CPoint(200, 0), nullptr, TRUE), 3);
    // The same point twice is kept once.
    EXPECT_EQ(p.AddPoint(CPoint(200, 0), nullptr, TRUE), 0);
    // The refused repeat returned 0 above, yet the count stays at 3: 0 means that nothing was
    // added, not that the object is empty.
    EXPECT_EQ(p.m_pointCount, 3);
    // Without merging a straight run keeps its points.
    EXPECT_EQ(p.AddPoint(CPoint(100, 0), nullptr, FALSE), 4);
    EXPECT_EQ(p.AddPoint(CPoint(50, 0), nullptr, FALSE), 5);
    // The array grows by ten.
    EXPECT_EQ(p.m_capacity, 10);
    // Five points are held, so these seven make 12. The eleventh no longer fits the capacity of 10
    // and takes it to 20. The last has y = 500 + 6 * 6 = 536, which becomes the bottom of the box,
    // while the right edge stays at the 250 reached earlier.
    for (int i = 0; i < 7; ++i)
        p.AddPoint(CPoint(i, 500 + i * i), nullptr, FALSE);
    EXPECT_EQ(p.m_pointCount, 12);
    EXPECT_EQ(p.m_capacity, 20);
    // The rectangle is the points' box.
    EXPECT_EQ(p.m_rect, (RECT{0, 0, 250, 536}));
}

TEST_F(PolyTest, FrameIsTheBoxGrownByHalfThePen)
{
    CPolyObj p;
    p.m_logPen.lopnWidth = POINT{9, 9};
    p.AddPoint(CPoint(100, 100), nullptr, FALSE);
    p.AddPoint(CPoint(300, 200), nullptr, FALSE);
    // A pen of 9 adds 5 on each side, half its width rounded up: 100 - 5 = 95 and 300 + 5 = 305.
    EXPECT_EQ(p.m_frame, (RECT{95, 95, 305, 205}));
    EXPECT_EQ(p.m_rect, p.m_frame);
    // In mode 2 the handles are the points themselves, not the corners of the frame that the pen
    // has widened.
    EXPECT_EQ(p.GetHandle(1, 2), CPoint(100, 100));
    EXPECT_EQ(p.GetHandle(2, 2), CPoint(300, 200));
    CPolyObj empty;
    // With no points there is no box to take, which the result reports as FALSE.
    EXPECT_FALSE(empty.RecalcFrame(TRUE));
}

TEST_F(PolyTest, TruncatingKeepsAtLeastTwoPoints)
{
    auto p = Shape(CPolyObj::POLYLINE, {{0, 0}, {10, 50}, {20, 0}, {30, 50}, {40, 0}});
    // The argument is the number of points to keep and the result the number left. 0 is raised to
    // 2, and the points kept are the first ones.
    EXPECT_EQ(p->TruncatePoints(0), 2);
    EXPECT_EQ(Stored(*p), (std::vector<POINT>{{0, 0}, {10, 50}}));
    // Asking for more points than there are changes nothing: two are left, so 9 gives 2.
    EXPECT_EQ(p->TruncatePoints(9), 2);
    auto q = Shape(CPolyObj::POLYLINE, {{0, 0}, {10, 50}, {20, 0}});
    EXPECT_EQ(q->TruncatePoints(3), 3);
}

TEST_F(PolyTest, StretchingMapsThePointsWithoutChangingThem)
{
    auto p = Shape(CPolyObj::POLYGON, {{0, 0}, {100, 0}, {100, 100}});
    const std::vector<POINT> before = Stored(*p);
    // SetRect moves m_rect only, and m_frame keeps the box 0 to 100 in which the points were
    // entered. PointsInRect then scales x by 200 / 100, so the stored 100 shows as 200, while y
    // keeps its scale of 1. Writing the mapped points back would apply the stretch a second time
    // at the next call.
    ASSERT_TRUE(p->SetRect(RECT{0, 0, 200, 100}));
    EXPECT_EQ(p->PointsInRect(p->m_rect), (std::vector<POINT>{{0, 0}, {200, 0}, {200, 100}}));
    EXPECT_EQ(Stored(*p), before);
    // Drawn twice as wide.
    NewImage(220, 120);
    p->SetLogBrush(BS_SOLID, 0, 0);
    // The stretched triangle fills the part above the line y = x / 2. At x = 190 that line is at
    // 95, so y = 20 is inside; at x = 20 it is at 10, so y = 80 is outside. Unstretched, the shape
    // would end at x = 100 and leave (190, 20) empty.
    p->Draw(m_dc.get(), 0);
    EXPECT_TRUE(Ink(190, 20));
    EXPECT_FALSE(Ink(20, 80));
    // A frame of no width maps onto the middle of the rectangle.
    auto line = Shape(CPolyObj::POLYLINE, {{50, 0}, {50, 100}});
    // Setting the field directly leaves m_frame at its width of 0, for which no scale exists. The
    // x values go to (0 + 200) / 2 = 100 instead, and y still maps as usual.
    line->m_rect = RECT{0, 0, 200, 100};
    EXPECT_EQ(line->PointsInRect(line->m_rect), (std::vector<POINT>{{100, 0}, {100, 100}}));
}

TEST_F(PolyTest, HandlesByShapeAndMode)
{
    // A line has its two ends as handles in every mode tried here, unlike a polygon, whose mode 1
    // works on the rectangle.
    auto line = Shape(CPolyObj::LINE, {{0, 0}, {100, 50}});
    for (int mode : {0, 1, 2})
        EXPECT_EQ(line->GetHandleCount(mode), 2) << mode;
    EXPECT_EQ(line->GetHandle(2, 1), CPoint(100, 50));
    auto polygon = Shape(CPolyObj::POLYGON, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // Mode 1 gives the eight handles of the rectangle and mode 2 one for each point, so the same
    // handle number means different places: number 3 is (100, 0) in the first and (100, 100) in
    // the second.
    EXPECT_EQ(polygon->GetHandleCount(1), 8);
    EXPECT_EQ(polygon->GetHandleCount(2), 4);
    EXPECT_EQ(polygon->GetHandle(3, 1), CPoint(100, 0)); // the rectangle's top-right
    EXPECT_EQ(polygon->GetHandle(3, 2), CPoint(100, 100));
    // Moving a point recomputes the frame.
    EXPECT_TRUE(polygon->MoveHandleTo(3, CPoint(300, 100), 2));
    EXPECT_EQ(polygon->m_rect.right, 300);
    // The result tells whether anything changed, so moving the point to where it already lies
    // gives FALSE.
    EXPECT_FALSE(polygon->MoveHandleTo(3, CPoint(300, 100), 2));
    // Cursors follow the direction at the point.
    EXPECT_EQ(line->GetHandleCursor(1, 1), VX_IDC_SIZENWSE);
    // A rise of 5 over 100 counts as level and takes the horizontal cursor, where the line above,
    // 50 over 100, took a diagonal one. The next line is the same case turned upright.
    auto flat = Shape(CPolyObj::LINE, {{0, 0}, {100, 5}});
    EXPECT_EQ(flat->GetHandleCursor(2, 1), VX_IDC_SIZEWE);
    auto steep = Shape(CPolyObj::LINE, {{0, 0}, {5, 100}});
    EXPECT_EQ(steep->GetHandleCursor(2, 1), VX_IDC_SIZENS);
    // With y growing downwards this line climbs to the right, so it needs the other diagonal
    // cursor.
    auto rising = Shape(CPolyObj::LINE, {{0, 100}, {100, 0}});
    EXPECT_EQ(rising->GetHandleCursor(2, 1), VX_IDC_SIZENESW);
}

TEST_F(PolyTest, ConstrainedLineEndKeepsTheSlope)
{
    auto line = Shape(CPolyObj::LINE, {{0, 0}, {100, 50}});
    // Dragging the second end with a 2:1 reference from the first.
    const RECT ref{0, 0, 201, 101}; // less the pen (0 + 1): 200 by 100
    // The reference gives two units of x for one of y, and the smaller reach wins. x = 300 would
    // need y = 150, but y = 60 needs only x = 120, so the end is (120, 60).
    EXPECT_EQ(line->ConstrainHandlePoint(2, CPoint(300, 60), 1, ref), CPoint(120, 60));
    // Here x is the limit: y = 200 would need x = 400, while x = 100 needs only y = 50.
    EXPECT_EQ(line->ConstrainHandlePoint(2, CPoint(100, 200), 1, ref), CPoint(100, 50));
    // Only the lengths are constrained. Each direction keeps its own sign, so the result mirrors
    // the first case.
    EXPECT_EQ(line->ConstrainHandlePoint(2, CPoint(-300, 60), 1, ref), CPoint(-120, 60));
    // A flat reference keeps the anchor's y, a thin one its x.
    EXPECT_EQ(line->ConstrainHandlePoint(2, CPoint(300, 60), 1, RECT{0, 0, 201, 1}), CPoint(300, 0));
    // Less 1 for the pen this reference is 0 by 100. A ratio would divide by 0, so x stays at the
    // anchor's 0 and y follows the mouse.
    EXPECT_EQ(line->ConstrainHandlePoint(2, CPoint(300, 60), 1, RECT{0, 0, 1, 101}), CPoint(0, 60));
    // Outside the constrained drag nothing changes.
    EXPECT_EQ(line->ConstrainHandlePoint(2, CPoint(300, 60), 0, ref), CPoint(300, 60));
}

TEST_F(PolyTest, HitsNearTheOutline)
{
    // The probes are one unit wide and lie beside the segments. At 25 and 28 units from the line
    // they hit, at 40 they miss, and the reach is the same kind on both sides and along the
    // upright segment.
    auto thin = Shape(CPolyObj::POLYLINE, {{0, 0}, {1000, 0}, {1000, 1000}});
    EXPECT_TRUE(thin->Intersects(RECT{500, 25, 501, 26}));
    EXPECT_TRUE(thin->Intersects(RECT{500, -29, 501, -28}));
    EXPECT_FALSE(thin->Intersects(RECT{500, 40, 501, 41}));
    EXPECT_TRUE(thin->Intersects(RECT{1020, 600, 1021, 601}));
    EXPECT_FALSE(thin->Intersects(RECT{500, 500, 501, 501})); // inside the bend, off both segments
    auto diagonal = Shape(CPolyObj::LINE, {{0, 0}, {1000, 1000}});
    // The distance is measured square to the line, not along x or y: (520 - 480) / 1.414 is about
    // 28 and hits, (560 - 440) / 1.414 is about 85 and misses.
    EXPECT_TRUE(diagonal->Intersects(RECT{520, 480, 521, 481}));
    EXPECT_FALSE(diagonal->Intersects(RECT{560, 440, 561, 441}));
    // Arrow heads widen the margin.
    diagonal->m_arrowEnd = VX_LINEEND_ARROW_LARGE;
    // This probe is about 49 units off the line, (535 - 465) / 1.414, farther than the 40 that
    // missed the polyline without heads.
    EXPECT_TRUE(diagonal->Intersects(RECT{535, 465, 536, 466}));
    // A polygon is hit inside; one of fewer than three points anywhere near.
    auto polygon = Shape(CPolyObj::POLYGON, {{0, 0}, {1000, 0}, {0, 1000}});
    // The long side is where x + y = 1000. The first probe sums to about 200 and is inside; the
    // next sums to 1800 and is far outside.
    EXPECT_TRUE(polygon->Intersects(RECT{100, 100, 102, 102}));
    EXPECT_FALSE(polygon->Intersects(RECT{900, 900, 902, 902}));
    // Two points enclose no area, so a test for the inside could never succeed. Being near the
    // line decides instead.
    auto two = Shape(CPolyObj::POLYGON, {{0, 0}, {1000, 0}});
    EXPECT_TRUE(two->Intersects(RECT{500, 10, 501, 11}));
    // One point has no segment to measure from, so even a probe lying on it misses.
    auto one = Shape(CPolyObj::POLYLINE, {{0, 0}});
    EXPECT_FALSE(one->Intersects(RECT{0, 0, 1, 1}));
}

TEST_F(PolyTest, LineDrawsItsHeadAndStopsInsideIt)
{
    NewImage(220, 120);
    auto line = Shape(CPolyObj::LINE, {{10, 50}, {190, 50}});
    line->m_arrowBegin = VX_LINEEND_ARROW_LARGE;
    line->SetLogPen(PS_INSIDEFRAME, 0, 0, RGB(255, 0, 0));
    line->Draw(m_dc.get(), 0);
    // The head widens evenly from 0 at x = 10 to 25 at x = 60, so at x = 40 it reaches 15 to
    // either side. y = 62 is 12 off the axis and has ink; y = 72 is 22 off and has none.
    EXPECT_TRUE(Ink(40, 62)); // within the head: apex 10, base at 60, 25 either side
    EXPECT_FALSE(Ink(40, 72));
    EXPECT_TRUE(Ink(120, 50));
    EXPECT_TRUE(Ink(189, 50));
    // Five units off the thin line, and with no head at this end, there must be no ink.
    EXPECT_FALSE(Ink(150, 55));
    // A null pen draws neither the line nor the head.
    NewImage(220, 120);
    // The head depends on the pen just as the line does. The image was renewed first, since ink
    // from the drawing above would still be counted.
    line->SetLogPen(PS_NULL, 0, 0, 0);
    line->Draw(m_dc.get(), 0);
    EXPECT_EQ(InkCount(), 0);
    // Too few points: nothing.
    NewImage(220, 120);
    auto lone = Shape(CPolyObj::LINE, {{10, 50}});
    // A pen of 5 makes sure that a dot drawn for the single point would show up in the count.
    lone->SetLogPen(PS_INSIDEFRAME, 5, 5, 0);
    lone->Draw(m_dc.get(), 0);
    EXPECT_EQ(InkCount(), 0);
}

TEST_F(PolyTest, LbxFormRoundTripsEachArrowSize)
{
    auto p = Shape(CPolyObj::POLYLINE, {{0, 0}, {125, 40}, {300, 15}});
    vx::XmlElement e = NewElement(u"draw:poly");
    // TRUE writes the object into the element and FALSE reads it back. Lengths are held in tenths
    // of a point, so 125 is written as 12.5pt.
    ASSERT_TRUE(p->XmlExchange(&m_file, e, TRUE));
    EXPECT_EQ(XmlGetAttrString(u"shape", XmlGetChildElement(e, u"draw:polyStyle", 0), u""), CString(u"POLYLINE"));
    EXPECT_EQ(XmlGetAttrString(u"points", XmlGetChildElement(e, u"draw:polyLinePoints", 0), u""),
              CString(u"0pt,0pt 12.5pt,4pt 30pt,1.5pt"));
    // This element carries m_frame. With a pen of no width it is the box of the points, 300 by 40,
    // or 30pt by 4pt.
    const vx::XmlElement org = XmlGetChildElement(e, u"draw:polyOrgPos", 0);
    EXPECT_EQ(XmlGetAttrString(u"width", org, u""), CString(u"30pt"));
    EXPECT_EQ(XmlGetAttrString(u"height", org, u""), CString(u"4pt"));

    // The numbers have gaps, so a keyword cannot be found by counting through the kinds. Both ends
    // go through the same table.
    const std::pair<int, const char16_t*> ends[] = {
        {0, u"SQUARE"}, {1, u"ROUND"}, {16, u"ARROW1"}, {18, u"ARROW2"}, {19, u"ARROW3"}};
    for (const auto& [kind, keyword] : ends) {
        p->m_arrowBegin = BYTE(kind);
        p->m_arrowEnd = BYTE(kind);
        // A new element for each kind means that the keywords read below can only come from this
        // pass.
        vx::XmlElement el = NewElement(u"draw:poly");
        ASSERT_TRUE(p->XmlExchange(&m_file, el, TRUE));
        const vx::XmlElement style = XmlGetChildElement(el, u"draw:polyStyle", 0);
        EXPECT_EQ(XmlGetAttrString(u"arrowBegin", style, u""), CString(keyword));
        EXPECT_EQ(XmlGetAttrString(u"arrowEnd", style, u""), CString(keyword));
        CPolyObj back;
        ASSERT_TRUE(back.XmlExchange(&m_file, el, FALSE));
        EXPECT_EQ(back.m_arrowBegin, kind);
        EXPECT_EQ(back.m_arrowEnd, kind);
        EXPECT_EQ(back.m_shape, CPolyObj::POLYLINE);
        EXPECT_EQ(Stored(back), Stored(*p));
        EXPECT_EQ(back.m_frame, p->m_frame);
    }
}

TEST_F(PolyTest, LbxReadingTakesDefaultsAndSizesTheArray)
{
    // Builds an element by hand, so that the style, the points or both can be left out or hold
    // values that the writer would not produce.
    auto element = [&](std::initializer_list<std::pair<const char16_t*, const char16_t*>> style, const CString& points,
                       bool withStyle = true) {
        vx::XmlElement e = NewElement(u"draw:poly");
        // The base class writes the part common to all objects, which leaves only the poly
        // children to add.
        CVxObj(RECT{0, 0, 10, 10}).XmlExchange(&m_file, e, TRUE);
        if (withStyle) {
            vx::XmlElement s = m_file.CreateChildElement(u"draw:polyStyle", e);
            for (const auto& [k, v] : style)
                XmlSetAttrString(k, v, s);
        }
        if (!points.IsEmpty())
            XmlSetAttrString(u"points", points, m_file.CreateChildElement(u"draw:polyLinePoints", e));
        return e;
    };
    // 25 points: room for 30.
    CString many;
    // The space goes before each pair but the first, giving a list with no blank at either end.
    // Point i is i points across and 1 down.
    for (int i = 0; i < 25; ++i) {
        CString one;
        one.Format(i ? u" %dpt,1pt" : u"%dpt,1pt", i);
        many += one;
    }
    CPolyObj p;
    ASSERT_TRUE(p.XmlExchange(&m_file, element({{u"shape", u"POLYLINE"}}, many), FALSE));
    EXPECT_EQ(p.m_pointCount, 25);
    EXPECT_EQ(p.m_capacity, 30);
    // 24pt and 1pt in tenths of a point.
    EXPECT_EQ(p.m_points[24].x, 240);
    EXPECT_EQ(p.m_points[24].y, 10);
    // Reading takes the frame from the file and does not work it out from the points. A maintainer
    // who adds a recalculation here would change how such elements are mapped.
    EXPECT_EQ(p.m_frame, (RECT{0, 0, 0, 0})); // no polyOrgPos: "0pt"

    // Older files wrote every arrow as ARROW1; unknown keywords are square ends.
    CPolyObj old;
    // STAR is no known shape and gives POLYGON. One point still gets the smallest capacity of 10.
    ASSERT_TRUE(old.XmlExchange(&m_file, element({{u"arrowBegin", u"ARROW1"}, {u"arrowEnd", u"ARROW9"}, {u"shape", u"STAR"}}, u"1pt,2pt"), FALSE));
    EXPECT_EQ(old.m_arrowBegin, 16);
    EXPECT_EQ(old.m_arrowEnd, 0);
    EXPECT_EQ(old.m_shape, CPolyObj::POLYGON);
    EXPECT_EQ(old.m_pointCount, 1);
    EXPECT_EQ(old.m_capacity, 10);

    // Without the style element nothing of the kind is read.
    CPolyObj none;
    // LINE is set beforehand so that falling back to a default shape would be noticed. The points
    // are given in the element, yet without the style they are skipped too.
    none.m_shape = CPolyObj::LINE;
    ASSERT_TRUE(none.XmlExchange(&m_file, element({}, u"1pt,2pt 3pt,4pt", false), FALSE));
    EXPECT_EQ(none.m_shape, CPolyObj::LINE);
    EXPECT_EQ(none.m_pointCount, 0);
}

TEST_F(PolyTest, LblRecordIsByteExactAndRoundTrips)
{
    auto p = Shape(CPolyObj::LINE, {{10, 20}, {300, 400}});
    p->m_arrowBegin = 19;
    p->m_arrowEnd = 1;
    // The qualified call stores the base part alone. Its length tells where the polygon's own
    // bytes begin, so this test does not depend on the layout of the base record.
    const std::vector<BYTE> common = shapetest::Store([&](CArchive& ar) { p->CVxObj::Serialize(ar); });
    const std::vector<BYTE> all = shapetest::Store([&](CArchive& ar) { p->Serialize(ar); });
    // These 44 bytes start with the version word and end with the count 2, the capacity 10, the
    // frame and the points. Frame and points hold the same numbers because the pen has no width.
    // Only the two points in use are stored, not ten.
    const std::vector<BYTE> own = Bytes()
                                      .w16(1).w16(2).w8(19).w8(1).w16(1).w16(2).w16(10)
                                      .w32(10).w32(20).w32(300).w32(400)
                                      .w32(10).w32(20).w32(300).w32(400)
                                      .b;
    ASSERT_EQ(all.size(), common.size() + own.size());
    EXPECT_TRUE(std::equal(own.begin(), own.end(), all.begin() + std::ptrdiff_t(common.size())));
    CPolyObj back;
    shapetest::Load(all, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_shape, CPolyObj::LINE);
    EXPECT_EQ(back.m_arrowBegin, 19);
    EXPECT_EQ(back.m_arrowEnd, 1);
    EXPECT_EQ(back.m_capacity, 10);
    EXPECT_EQ(Stored(back), Stored(*p));
    EXPECT_EQ(back.m_frame, p->m_frame);

    // Version 0 records have round ends whatever their bytes say.
    std::vector<BYTE> v0 = all;
    // The first own byte is the low byte of the version word, so this turns 1 into 0. The bytes 19
    // and 1 stay in the record, and the begin arrow must still come back as 1.
    v0[common.size()] = 0;
    CPolyObj old;
    shapetest::Load(v0, [&](CArchive& ar) { old.Serialize(ar); });
    EXPECT_EQ(old.m_arrowBegin, 1);
    EXPECT_EQ(old.m_arrowEnd, 1);
}

TEST_F(PolyTest, LblCountBeyondTheCapacityBecomesTheCapacity)
{
    const std::vector<BYTE> common = shapetest::Store([&](CArchive& ar) { CVxObj(RECT{0, 0, 50, 50}).Serialize(ar); });
    // Count, capacity and the points actually present are given separately, so that a record can
    // contradict itself. Point i is (10 * i, i).
    auto record = [&](unsigned count, unsigned capacity, unsigned pointsHeld) {
        Bytes b;
        b.add(common).w16(1).w16(1).w8(0).w8(0).w16(1).w16(count).w16(capacity);
        b.w32(0).w32(0).w32(50).w32(50);
        for (unsigned i = 0; i < pointsHeld; ++i)
            b.w32(i * 10).w32(i);
        return b.b;
    };
    CPolyObj p;
    // Five points do not fit a capacity of 2, and the array must have room for all of them before
    // they are read.
    shapetest::Load(record(5, 2, 5), [&](CArchive& ar) { p.Serialize(ar); });
    EXPECT_EQ(p.m_pointCount, 5);
    EXPECT_EQ(p.m_capacity, 5);
    ASSERT_GE(p.m_points.size(), 5u);
    EXPECT_EQ(p.m_points[4].x, 40);
    EXPECT_EQ(p.m_points[4].y, 4);
    // It draws and adds points as any other.
    EXPECT_EQ(p.AddPoint(CPoint(45, 45), nullptr, FALSE), 6);

    // A count the record's bytes cannot hold ends the reading; the object keeps its points.
    CPolyObj q;
    q.AddPoint(CPoint(1, 1), nullptr, FALSE);
    // Five points take 40 bytes and only 24 follow. The count must be checked before the object is
    // altered, otherwise q would lose the point it was given above.
    EXPECT_THROW(shapetest::Load(record(5, 2, 3), [&](CArchive& ar) { q.Serialize(ar); }), CArchiveException);
    EXPECT_EQ(q.m_pointCount, 1);
    // The same check at the top of the range: 60000 points would need 480000 bytes.
    EXPECT_THROW(shapetest::Load(record(60000, 60000, 3), [&](CArchive& ar) { q.Serialize(ar); }), CArchiveException);
}

TEST_F(PolyTest, OldestRecordsMakeLinesAndStrokes)
{
    CPolyObj line(RECT{100, 200, 500, 600});
    const Bytes data = Bytes().w16(2).w16(0).w16(8).w16(0).w16(0).w16(0).w16(0);
    ASSERT_EQ(line.ReadLegacy(data.b.data(), data.b.size(), 4), 14u);
    EXPECT_EQ(line.m_shape, CPolyObj::LINE);
    // The record's style 0 becomes 6, PS_INSIDEFRAME. Its width is in quarters of a point: 8
    // quarters are 2 points, or 20 tenths.
    EXPECT_EQ(line.m_logPen.lopnStyle, 6u);
    EXPECT_EQ(line.m_logPen.lopnWidth.x, 20);
    EXPECT_EQ(line.m_ropMode, 9);
    // The record holds no points for a line; they are the corners of the rectangle the object had
    // before. Afterwards the rectangle grows by half the pen, 10 on each side.
    EXPECT_EQ(Stored(line), (std::vector<POINT>{{100, 200}, {500, 600}}));
    EXPECT_EQ(line.m_rect, (RECT{90, 190, 510, 610}));

    CPolyObj other(RECT{100, 200, 500, 600});
    const Bytes polyline = Bytes().w16(1).w16(3).w16(2).w16(0).w16(0).w16(0).w16(0);
    ASSERT_EQ(other.ReadLegacy(polyline.b.data(), polyline.b.size(), 3), 14u);
    EXPECT_EQ(other.m_shape, CPolyObj::POLYLINE);
    EXPECT_EQ(other.m_logPen.lopnStyle, 3u);
    EXPECT_EQ(other.m_pointCount, 0);
    // A polyline record brings no points either, and its rectangle is emptied rather than kept.
    EXPECT_EQ(other.m_rect, (RECT{0, 0, 0, 0}));
    // The record takes 14 bytes. With one byte fewer nothing is read, and 0 tells the caller so.
    EXPECT_EQ(other.ReadLegacy(polyline.b.data(), 13, 3), 0u);

    // Strokes: separated by (0x7FFF, 0x7FFF), mapped from the source box into the record's.
    CVxObj base(RECT{0, 0, 1000, 1000});
    base.m_logPen.lopnColor = RGB(1, 2, 3);
    Bytes strokes;
    // The header is 30 bytes. It holds style 2, a width of 4 quarters, the source box from 0 to
    // 100, and the number of pairs that follow, 6, with the separators counted in.
    strokes.w16(0).w16(2).w16(4).zeros(8).w16(0).w16(0).w16(100).w16(100).zeros(2).w16(6).zeros(4);
    strokes.w16(0).w16(0).w16(50).w16(50).w16(0x7FFF).w16(0x7FFF).w16(100).w16(0).w16(100).w16(100).w16(0x7FFF).w16(0x7FFF);
    ASSERT_EQ(strokes.b.size(), 30u + 24u);
    CVxObjList list;
    // The result is the number of bytes used, 30 for the header and 6 * 4 for the pairs. Colour
    // comes from base, and so does the target box: 1000 / 100 scales each coordinate by 10, which
    // makes (50, 50) into (500, 500).
    ASSERT_EQ(CPolyObj::ReadLegacyStrokes(strokes.b.data(), strokes.b.size(), base, list, nullptr), 54u);
    ASSERT_EQ(list.GetCount(), 2);
    auto* first = dynamic_cast<CPolyObj*>(list.GetObjAt(list.FindIndex(0)));
    auto* second = dynamic_cast<CPolyObj*>(list.GetObjAt(list.FindIndex(1)));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_shape, CPolyObj::POLYLINE);
    EXPECT_EQ(first->m_logPen.lopnStyle, 2u);
    EXPECT_EQ(first->m_logPen.lopnWidth.x, 10);
    EXPECT_EQ(first->m_logPen.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(first->m_ropMode, 9);
    EXPECT_EQ(first->PointsInRect(first->m_rect), (std::vector<POINT>{{0, 0}, {500, 500}}));
    EXPECT_EQ(second->PointsInRect(second->m_rect), (std::vector<POINT>{{1000, 0}, {1000, 1000}}));
    // Each stroke is taken out of the list before it is deleted. The empty list also lets the last
    // check below show that a failed read adds no objects.
    while (!list.IsEmpty())
        reinterpret_cast<CVxObj*>(list.RemoveHead())->Delete();
    // A count past the record's bytes reads nothing.
    EXPECT_EQ(CPolyObj::ReadLegacyStrokes(strokes.b.data(), 40, base, list, nullptr), 0u);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(PolyTest, TypeNamesStylesAndClone)
{
    const std::pair<int, const char16_t*> names[] = {
        {CPolyObj::POLYGON, u"Poligon"}, {CPolyObj::POLYLINE, u"Görbe"}, {CPolyObj::LINE, u"Vonal"}};
    for (const auto& [shape, name] : names) {
        CPolyObj p;
        p.m_shape = shape;
        CString text;
        p.GetTypeName(text);
        EXPECT_EQ(text, CString(name));
    }
    auto p = Shape(CPolyObj::POLYLINE, {{0, 0}, {10, 10}, {20, 0}});
    // With all bits set in the question, the answer is the full set of styles the shape supports.
    // It depends on m_shape: a polygon adds the bits 0x1005 and lacks 0x40.
    EXPECT_EQ(p->HasStyle(0xFFFFFFFF), 0x207Au);
    p->m_shape = CPolyObj::POLYGON;
    EXPECT_EQ(p->HasStyle(0xFFFFFFFF), 0x303Fu);
    // The caller owns the clone, hence the unique_ptr. The cast shows that the copy is a CPolyObj
    // and not just its base part.
    std::unique_ptr<CVxObj> copy(p->Clone());
    auto* c = dynamic_cast<CPolyObj*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(Stored(*c), Stored(*p));
    EXPECT_EQ(c->m_frame, p->m_frame);
    EXPECT_EQ(c->m_shape, CPolyObj::POLYGON);
    // The copy's points are its own.
    c->m_points[0].x = 99;
    EXPECT_EQ(p->m_points[0].x, 0);
}

TEST_F(PolyTest, TurningRotatesThePointsWithTheFrame)
{
    auto p = Shape(CPolyObj::POLYLINE, {{0, 0}, {200, 0}, {200, 100}});
    ASSERT_TRUE(p->SetAngle(90));
    EXPECT_EQ(p->m_rect.right - p->m_rect.left, 100);
    EXPECT_EQ(p->m_rect.bottom - p->m_rect.top, 200);
    // From the centre (100, 50) the first point lies at (-100, -50). A quarter turn with y
    // downwards takes (x, y) to (-y, x), here (50, -100), the top right of a box 100 wide and 200
    // high. The third point starts at (100, 50) and goes to (-50, 100), the bottom left.
    const std::vector<POINT> shown = p->PointsInRect(p->m_rect);
    // The first point turned a quarter about the centre lies at the top right.
    EXPECT_EQ(shown[0].x, p->m_rect.right);
    EXPECT_EQ(shown[0].y, p->m_rect.top);
    EXPECT_EQ(shown[2].x, p->m_rect.left);
    EXPECT_EQ(shown[2].y, p->m_rect.bottom);
}

} // namespace
