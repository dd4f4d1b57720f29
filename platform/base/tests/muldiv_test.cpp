/*
 * Checks the rounding and overflow rules of MulDiv and the edge rules of the RECT helpers. The two
 * tests share nothing, but the second reuses its output rectangle, so its steps belong in this
 * order.
 */
#include "vx/base/types.h"

#include <gtest/gtest.h>

#include <climits>

// Failure is reported as -1, which can also be a true quotient. The product must be held in more
// than 32 bits: 65535 * 65537 is 2^32 - 1, and adding 1, half of the divisor 3, reaches 2^32.
TEST(MulDiv, RoundsHalfAwayFromZeroAndGuardsOverflow)
{
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {10, 1, 4, 3},          // 2.5 rounds up
        {-10, 1, 4, -3},        // -2.5 rounds away from zero
        {10, -1, 4, -3},
        {-10, -1, 4, 3},
        {10, 1, -4, -3},
        {7, 1, 4, 2},           // 1.75
        {5, 1, 4, 1},           // 1.25
        {-5, 1, 4, -1},
        {1, 7200, 254, 28},
        {7, 254, 7200, 0},
        {35, 254, 7200, 1},
        {100000, 100000, 100000, 100000}, // product beyond 32 bits
        {65535, 65537, 3, 1431655765},    // product just below 2^32, rounded sum just at it
        {65535, 65537, 4, 1073741824},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MAX, 2, 1, -1},    // quotient overflows
        {INT_MIN, -1, 1, -1},
        {5, 5, 0, -1},          // division by zero
        {0, 5, 0, -1},
        {0, 5, 3, 0},
    };
    for (const auto& t : cases)
        EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.expected) << t.a << "*" << t.b << "/" << t.c;
}

TEST(RectHelpers, IntersectUnionAndEmptiness)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out{1, 1, 1, 1};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
    RECT far{30, 30, 40, 40};
    EXPECT_FALSE(IntersectRect(&out, &a, &far));
    EXPECT_EQ(out, RECT{});
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_EQ(out, (RECT{0, 0, 20, 20}));
    // A rectangle without width counts as empty despite its height and adds nothing to a union.
    RECT empty{3, 3, 3, 8};
    EXPECT_TRUE(UnionRect(&out, &empty, &far));
    EXPECT_EQ(out, far);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    // The right and bottom edges lie outside.
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    CRect r(10, 20, 0, 5);
    EXPECT_TRUE(r.IsRectEmpty());
    r.NormalizeRect();
    EXPECT_EQ(r, (RECT{0, 5, 10, 20}));
    EXPECT_EQ(r.Width(), 10);
    RECT s;
    // The cut spans the full height, so what remains is still one rectangle.
    RECT whole{0, 0, 10, 10}, rightHalf{5, -1, 11, 11};
    EXPECT_TRUE(SubtractRect(&s, &whole, &rightHalf));
    EXPECT_EQ(s, (RECT{0, 0, 5, 10}));
}
