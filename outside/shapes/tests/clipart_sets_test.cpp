// The clip-art categories' sets as the program sees them: through the exported calls of the
// built library.
#include "vx/testing/testpaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// These four structs cross the library boundary by pointer, through symbols found by name, so no
// compiler compares them with the library's own. Field order and types must stay identical on both
// sides, or the reads below land on the wrong bytes.
struct ZPoint {
    std::int32_t x, y;
};
struct ZRect {
    std::int32_t left, top, right, bottom;
};
struct ZPiece {
    int polyCount;
    int* counts;
    ZPoint* points;
    int color;
};
struct ZShape {
    int count;
    ZPiece* pieces;
};

struct Library {
    void* handle = nullptr;
    int (*isSetAvailable)(int) = nullptr;
    ZShape* (*getShape)(int, int, const ZRect*, int) = nullptr;
    void (*freeShape)(ZShape*) = nullptr;
    Library()
    {
        // When loading fails the constructor leaves every function pointer null, which Ready()
        // reports, so a test has to check it before its first call.
        handle = dlopen(VxTestPath("SHAPE_LIBRARY"), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        isSetAvailable = reinterpret_cast<int (*)(int)>(dlsym(handle, "Zorbdata_IsSetAvailable"));
        getShape = reinterpret_cast<ZShape* (*)(int, int, const ZRect*, int)>(dlsym(handle, "Zorbdata_GetShape"));
        freeShape = reinterpret_cast<void (*)(ZShape*)>(dlsym(handle, "Zorbdata_FreeShape"));
    }
    ~Library()
    {
        // Closing may unmap the library's code, so the pointers must not be called afterwards.
        // Outlines stay usable because Points copies the coordinates out.
        if (handle)
            dlclose(handle);
    }
    bool Ready() const { return isSetAvailable && getShape && freeShape; }
};

using Outline = std::vector<std::pair<int, int>>;

// The shape's points, or empty when the library made none.
Outline Points(const Library& lib, int set, int index, const ZRect& rect, int angle = 0)
{
    ZShape* shape = lib.getShape(set, index, &rect, angle);
    Outline out;
    if (!shape)
        return out;
    // The checks in this helper are EXPECT rather than ASSERT: a fatal one needs a void function,
    // and going on also lets the shape reach freeShape.
    EXPECT_EQ(shape->count, 1) << "set " << set << " shape " << index;
    for (int p = 0; p < shape->count; ++p) {
        const ZPiece& piece = shape->pieces[p];
        EXPECT_EQ(piece.color, 0);
        int total = 0;
        for (int k = 0; k < piece.polyCount; ++k) {
            EXPECT_GE(piece.counts[k], 3) << "set " << set << " shape " << index;
            // The outlines lie back to back in one point array, so their counts add up to its
            // length: counts of 4 and 4 mean points 0 to 7.
            total += piece.counts[k];
        }
        for (int i = 0; i < total; ++i)
            out.push_back({piece.points[i].x, piece.points[i].y});
    }
    // The library allocated the shape, so it goes back there to be freed.
    lib.freeShape(shape);
    return out;
}

constexpr int kItems = 6;

} // namespace

TEST(ClipArtSets, EveryCategorySetHasDistinctShapesInsideTheDesignSquare)
{
    Library lib;
    ASSERT_TRUE(lib.Ready()) << dlerror();
    const ZRect square{0, 0, 1000, 1000};
    for (int set = 206; set <= 234; ++set) {
        SCOPED_TRACE(set);
        EXPECT_TRUE(lib.isSetAvailable(set));
        std::set<Outline> seen;
        for (int index = 1; index <= kItems; ++index) {
            SCOPED_TRACE(index);
            const Outline points = Points(lib, set, index, square);
            ASSERT_FALSE(points.empty());
            // The bounds start inverted so that the first point replaces them. Points spanning
            // 50..950 across and 300..700 down give 900 and 400, and the larger passes.
            int left = 1000, top = 1000, right = 0, bottom = 0;
            for (const auto& [x, y] : points) {
                EXPECT_TRUE(x >= 0 && x <= 1000 && y >= 0 && y <= 1000) << x << ", " << y;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            // Fitted into the square: the longer side spans most of it.
            EXPECT_GE(std::max(right - left, bottom - top), 800);
            // Outlines compare point by point in order, and only within one set, as seen starts
            // empty for each.
            EXPECT_TRUE(seen.insert(points).second) << "the same as an earlier shape of the set";
        }
        // Indices count from 1, so 0 and 7 lie just outside the range and must give no shape.
        EXPECT_TRUE(Points(lib, set, 0, square).empty());
        EXPECT_TRUE(Points(lib, set, kItems + 1, square).empty());
    }
}

TEST(ClipArtSets, SetsAroundTheCategoriesStayAsTheyWere)
{
    Library lib;
    ASSERT_TRUE(lib.Ready()) << dlerror();
    const struct {
        int set;
        bool available;
    } cases[] = {{200, false}, {201, true}, {203, true}, {204, true}, {205, true}, {235, false}, {299, false}, {300, true}};
    for (const auto& c : cases)
        EXPECT_EQ(lib.isSetAvailable(c.set) != 0, c.available) << c.set;
    // The trimming set keeps its six shapes, not the clip-art pictures.
    const ZRect square{0, 0, 1000, 1000};
    EXPECT_FALSE(Points(lib, 205, 6, square).empty());
    // Index 7 is past the trimming range, so Design goes on to the composer and clip-art lookups,
    // which must both decline set 205.
    EXPECT_TRUE(Points(lib, 205, 7, square).empty());
}

TEST(ClipArtSets, AShapeIsStretchedOntoTheTargetAndTurned)
{
    Library lib;
    ASSERT_TRUE(lib.Ready()) << dlerror();
    // The target is off the origin and twice as wide as high, so each axis has its own scale:
    // design point (500, 500) lands on (200, 250).
    const ZRect target{100, 200, 300, 300};
    const Outline plain = Points(lib, 206, 1, target);
    ASSERT_FALSE(plain.empty());
    for (const auto& [x, y] : plain)
        EXPECT_TRUE(x >= 100 && x <= 300 && y >= 200 && y <= 300) << x << ", " << y;
    // The first arrow points right; turned by 180 degrees its tip is on the left.
    const ZRect square{0, 0, 1000, 1000};
    // Gives the first of the rightmost points; the outline must not be empty.
    const auto tipX = [](const Outline& o) {
        int best = 0;
        for (size_t i = 1; i < o.size(); ++i)
            if (o[i].first > o[size_t(best)].first)
                best = int(i);
        return o[size_t(best)];
    };
    const Outline right = Points(lib, 206, 1, square), left = Points(lib, 206, 1, square, 180);
    ASSERT_EQ(right.size(), left.size());
    const auto tip = tipX(right);
    EXPECT_GT(tip.first, 900);
    EXPECT_NEAR(tip.second, 500, 2);
    // Turning keeps the point order, so index 0 is the same design point in both outlines. A half
    // turn takes (920, 480) to (80, 520), and each pair sums to 1000.
    EXPECT_EQ(right[0].first + left[0].first, 1000);
    EXPECT_EQ(right[0].second + left[0].second, 1000);
}
