/*
 * Checks region combining, hit testing and polygon filling through the return codes, bounding
 * boxes and point queries they give. Areas are half-open: the left and top edges belong to a
 * region, the right and bottom ones do not. Each test builds its own regions and shares no state
 * with the others.
 */
#include "vx/gdi/region.h"

#include <gtest/gtest.h>

namespace {

TEST(RegionCombine, ReturnCodes)
{
    CRgn a, b, r;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    struct Case { int mode; int kind; RECT box; } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
    };
    // The same r receives each result, so a combine has to replace what the previous mode left
    // there. RGN_DIFF takes b's corner out of a, leaving an L whose box is still a's.
    for (const Case& c : cases) {
        EXPECT_EQ(r.CombineRgn(&a, &b, c.mode), c.kind) << c.mode;
        RECT box;
        EXPECT_EQ(r.GetRgnBox(&box), c.kind);
        EXPECT_EQ(box, c.box) << c.mode;
    }
    CRgn far;
    far.CreateRectRgn(50, 50, 60, 60);
    EXPECT_EQ(r.CombineRgn(&a, &far, RGN_AND), NULLREGION);
    // Left unset on purpose: the zeros expected below can only come from GetRgnBox writing them
    // for the empty region.
    RECT box;
    r.GetRgnBox(&box);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(r.CombineRgn(&a, nullptr, RGN_OR), ERROR);
    EXPECT_EQ(r.CombineRgn(&a, &b, 99), ERROR);
}

TEST(RegionHit, PointsAndRects)
{
    CRgn r;
    r.CreateRectRgn(0, 0, 10, 10);
    EXPECT_TRUE(r.PtInRegion(0, 0));
    EXPECT_TRUE(r.PtInRegion(9, 9));
    EXPECT_FALSE(r.PtInRegion(10, 5));
    // The first rectangle shares just pixel (9,9) with the region; the second starts at x = 10,
    // the excluded right edge.
    RECT in{9, 9, 20, 20}, out{10, 0, 20, 20};
    EXPECT_TRUE(r.RectInRegion(&in));
    EXPECT_FALSE(r.RectInRegion(&out));
    EXPECT_EQ(r.OffsetRgn(5, 5), SIMPLEREGION);
    EXPECT_TRUE(r.PtInRegion(14, 14));
    EXPECT_FALSE(r.PtInRegion(4, 4));

    CRgn e;
    e.CreateEllipticRgn(0, 0, 20, 20);
    EXPECT_TRUE(e.PtInRegion(10, 10));
    EXPECT_FALSE(e.PtInRegion(0, 0));
    // With centre 10 and radius 10, (19,19) is 9 away on both axes, and 81 + 81 exceeds 100.
    EXPECT_FALSE(e.PtInRegion(19, 19));
    EXPECT_EQ(e.Kind(), COMPLEXREGION);
}

TEST(RegionPolygon, AlternateAndWinding)
{
    // A pentagram: the centre is outside with ALTERNATE and inside with WINDING.
    const POINT star[] = {{50, 0}, {79, 90}, {2, 34}, {97, 34}, {21, 90}};
    CRgn alt, wind;
    alt.CreatePolygonRgn(star, 5, ALTERNATE);
    wind.CreatePolygonRgn(star, 5, WINDING);
    // A ray going right from (50,50) crosses two edges, near x = 66 and x = 75, both running
    // downwards: an even count for ALTERNATE, but a winding number of 2.
    EXPECT_FALSE(alt.PtInRegion(50, 50));
    EXPECT_TRUE(wind.PtInRegion(50, 50));
    EXPECT_TRUE(alt.PtInRegion(50, 10));
    EXPECT_FALSE(alt.EqualRgn(&wind));
    CRgn copy;
    copy.CopyRgn(&wind);
    EXPECT_TRUE(copy.EqualRgn(&wind));
}

}  // namespace
