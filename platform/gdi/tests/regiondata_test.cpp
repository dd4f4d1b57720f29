// Regions from and to region data.
#include "vx/gdi/region.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a region data buffer, the header followed directly by the rectangles. The count is the
// caller's so that it can disagree with the rectangles, while nRgnSize always tells their real
// size. Header fields not set here keep what the structure's own initialisation gives them.
std::vector<BYTE> Data(const std::vector<RECT>& rects, DWORD countField)
{
    std::vector<BYTE> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER h;
    h.nCount = countField;
    h.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    std::memcpy(buf.data(), &h, sizeof h);
    // An empty vector's data pointer may be null, which memcpy does not allow even for zero bytes.
    if (!rects.empty())
        std::memcpy(buf.data() + sizeof h, rects.data(), rects.size() * sizeof(RECT));
    return buf;
}

// Reads four rectangles, one of them empty, writes the region back and reads that again. The
// sample points lie on both sides of the shape's edges.
TEST(RegionData, RectanglesJoinAndRoundTrip)
{
    // The runs of a 3x2 key-coloured bitmap: (1,0)-(3,1) and (0,1)-(1,2), (2,1)-(3,2).
    const std::vector<RECT> rects = {{1, 0, 3, 1}, {0, 1, 1, 2}, {2, 1, 3, 2}, {5, 5, 5, 9}};
    const std::vector<BYTE> buf = Data(rects, 4);
    CRgn rgn;
    ASSERT_TRUE(rgn.CreateFromData(nullptr, int(buf.size()), reinterpret_cast<const RGNDATA*>(buf.data())));
    EXPECT_FALSE(rgn.PtInRegion(0, 0));
    EXPECT_TRUE(rgn.PtInRegion(2, 0));
    EXPECT_TRUE(rgn.PtInRegion(0, 1));
    EXPECT_FALSE(rgn.PtInRegion(1, 1));
    EXPECT_FALSE(rgn.PtInRegion(5, 6));  // the empty rectangle adds nothing
    RECT box;
    EXPECT_EQ(rgn.GetRgnBox(&box), COMPLEXREGION);
    // The empty rectangle at x = 5 must not widen the box, which ends at 3.
    EXPECT_EQ(box.right, 3);

    // A null buffer asks for the size needed. Three rectangles are left: (1,0)-(3,1) in the upper
    // row, (0,1)-(1,2) and (2,1)-(3,2) in the lower, where the gap at x = 1 keeps the two apart.
    const int need = rgn.GetRegionData(nullptr, 0);
    EXPECT_EQ(need, int(sizeof(RGNDATAHEADER) + 3 * sizeof(RECT)));
    std::vector<BYTE> out(static_cast<std::size_t>(need));
    // One byte too few gives 0, not a shortened copy; the next call with the full size returns
    // that size.
    EXPECT_EQ(rgn.GetRegionData(reinterpret_cast<RGNDATA*>(out.data()), need - 1), 0);
    ASSERT_EQ(rgn.GetRegionData(reinterpret_cast<RGNDATA*>(out.data()), need), need);
    RGNDATAHEADER h;
    // The header is copied out because the vector holds plain bytes, not a header object.
    std::memcpy(&h, out.data(), sizeof h);
    EXPECT_EQ(h.nCount, 3u);
    EXPECT_EQ(h.iType, RDH_RECTANGLES);
    EXPECT_EQ(h.rcBound.left, 0);
    EXPECT_EQ(h.rcBound.bottom, 2);
    CRgn back;
    ASSERT_TRUE(back.CreateFromData(nullptr, need, reinterpret_cast<const RGNDATA*>(out.data())));
    EXPECT_TRUE(back.EqualRgn(&rgn));
}

// Gives CreateFromData inputs that must fail, then a scaling transform that must work, then
// extreme coordinates and a shear that must fail.
TEST(RegionData, LyingHeadersAndTransforms)
{
    const std::vector<RECT> rects = {{0, 0, 2, 2}};
    CRgn rgn;
    // A count beyond the bytes given is refused before any rectangle is read.
    std::vector<BYTE> lying = Data(rects, 0x10000000);
    EXPECT_FALSE(rgn.CreateFromData(nullptr, int(lying.size()), reinterpret_cast<const RGNDATA*>(lying.data())));
    std::vector<BYTE> ok = Data(rects, 1);
    // The count is honest here, but the last rectangle lacks one byte.
    EXPECT_FALSE(rgn.CreateFromData(nullptr, int(ok.size()) - 1, reinterpret_cast<const RGNDATA*>(ok.data())));
    // Eight bytes do not even cover the header, so its count must not be relied on.
    EXPECT_FALSE(rgn.CreateFromData(nullptr, 8, reinterpret_cast<const RGNDATA*>(ok.data())));
    EXPECT_FALSE(rgn.CreateFromData(nullptr, 100, nullptr));
    ok[4] = 2;  // not rectangles
    EXPECT_FALSE(rgn.CreateFromData(nullptr, int(ok.size()), reinterpret_cast<const RGNDATA*>(ok.data())));
    // The type goes back to rectangles, so that the refusals further down come from the transform
    // and not from the header.
    ok[4] = 1;
    XFORM move;
    // Only the x scale and shift change: x runs from 0 * 2 + 10 = 10 to 2 * 2 + 10 = 14, so 13 is
    // the last column inside.
    move.eM11 = 2;
    move.eDx = 10;
    ASSERT_TRUE(rgn.CreateFromData(&move, int(ok.size()), reinterpret_cast<const RGNDATA*>(ok.data())));
    EXPECT_TRUE(rgn.PtInRegion(13, 1));
    EXPECT_FALSE(rgn.PtInRegion(14, 1));
    // Corners beyond the coordinate space are refused (their extents would overflow).
    std::vector<BYTE> huge = Data({{-2147483647 - 1, 0, 1, 1}}, 1);
    EXPECT_FALSE(rgn.CreateFromData(nullptr, int(huge.size()), reinterpret_cast<const RGNDATA*>(huge.data())));
    XFORM far;
    // The right edge would land at 2e30, far beyond what an int holds.
    far.eM11 = 1e30f;
    EXPECT_FALSE(rgn.CreateFromData(&far, int(ok.size()), reinterpret_cast<const RGNDATA*>(ok.data())));
    XFORM turn;
    // A shear adds x to y, so corner (2,0) moves to (2,2) and the rectangle becomes a slanted
    // shape that no single rectangle describes.
    turn.eM12 = 1;
    EXPECT_FALSE(rgn.CreateFromData(&turn, int(ok.size()), reinterpret_cast<const RGNDATA*>(ok.data())));
}

// Several of these rectangles have right below left or bottom below top, and their coordinates are
// very large. Equality must compare the area covered, since comparing the stored rectangle lists
// would fail when the bands are cut differently.
TEST(RegionData, TheSameAreaIsEqualWhateverOrderItsRectanglesCameIn)
{
    // Overlapping rectangles in an odd order (a fuzzer's find): the region written back holds
    // other bands than the one read, but the same area, and the two are equal.
    const std::vector<RECT> rects = {
        {0, 0, -1, -1}, {-1, -1, -1, 100663295}, {16776960, 2, 32, -256}, {-1, -16775681, -1, -1},
        {67108863, 33554432, 16777216, 100663295}, {16776960, 2, 32, 0}, {0, -1, -1, 8447},
        {256, 3840, 61440, 8192}, {256, 512, 8192, 0}, {0, -256, -1, -1}, {-1, -1, -16775681, -1}};
    const std::vector<BYTE> buf = Data(rects, DWORD(rects.size()));
    CRgn rgn;
    ASSERT_TRUE(rgn.CreateFromData(nullptr, int(buf.size()), reinterpret_cast<const RGNDATA*>(buf.data())));
    const int need = rgn.GetRegionData(nullptr, 0);
    std::vector<BYTE> out(static_cast<size_t>(need));
    ASSERT_EQ(rgn.GetRegionData(reinterpret_cast<RGNDATA*>(out.data()), need), need);
    CRgn again;
    // Only the written form is read here, so the comparison sets the first reading against its
    // round trip.
    ASSERT_TRUE(again.CreateFromData(nullptr, need, reinterpret_cast<const RGNDATA*>(out.data())));
    EXPECT_TRUE(again.EqualRgn(&rgn));
    // A region of another area is not equal.
    CRgn other;
    other.CreateRectRgn(0, 0, 1, 1);
    EXPECT_FALSE(other.EqualRgn(&rgn));
}

}  // namespace
