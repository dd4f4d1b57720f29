// Shapes of the shape library: loading, fitting and placing pieces, and drawing them.
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/shapeset.h"
#include "vx/testing/testpaths.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

// The path is set again before each test, so the test that swaps in a missing library leaves
// nothing behind for the next one.
class ShapeSet : public ::testing::Test {
protected:
    void SetUp() override { vx::SetShapeLibraryPathForTests(VxTestPath("SHAPE_LIBRARY")); }
    void TearDown() override { vx::SetShapeLibraryPathForTests(""); }
};

// Flattens the polygons the way CPolyPolygon keeps them: m_points holds the points one after
// another and m_counts says how many belong to each polygon. Two squares give counts {4, 4} and
// eight points. The counts must add up to the number of points, since nothing else marks where a
// polygon ends.
CPolyPolygon Piece(std::vector<std::vector<POINT>> polygons, int colour = 0)
{
    CPolyPolygon p;
    p.m_polyCount = int(polygons.size());
    for (const auto& poly : polygons) {
        p.m_counts.push_back(int(poly.size()));
        p.m_points.insert(p.m_points.end(), poly.begin(), poly.end());
    }
    p.m_color = colour;
    return p;
}

// The corners run the same way round for each square, so a hole between two nested squares comes
// from the alternate fill rule and not from opposite winding.
std::vector<POINT> Square(int l, int t, int r, int b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

// A white 100 x 100 picture with a DC on it, ready for filling in black. The image is declared
// before the DC, so it is destroyed after it and the DC does not outlive the pixels it draws into.
struct Canvas {
    QImage image{100, 100, QImage::Format_RGB32};
    CDC dc;
    CPen pen;
    CBrush brush;
    Canvas()
    {
        image.fill(Qt::white);
        dc.AttachImage(&image);
        // Without an outline, a black pixel can only come from the fill.
        pen.CreatePen(PS_NULL, 0, 0);
        brush.CreateSolidBrush(RGB(0, 0, 0));
        dc.SelectObject(&pen);
        dc.SelectObject(&brush);
    }
    // An RGB32 pixel reads back with its alpha byte at FF, black being FF000000, so the mask is
    // needed for the comparison with 0.
    bool Black(int x, int y) const { return (image.pixel(x, y) & 0xFFFFFF) == 0; }
};

} // namespace

TEST_F(ShapeSet, TheLibraryHasTheTrimmingAndFrameSets)
{
    EXPECT_TRUE(vx::ShapeLibraryIsSetAvailable(VX_SHAPES_TRIMMING));
    EXPECT_TRUE(vx::ShapeLibraryIsSetAvailable(VX_SHAPES_FRAME_DECORATION));
    EXPECT_TRUE(vx::ShapeLibraryIsSetAvailable(300));
    EXPECT_TRUE(vx::ShapeLibraryIsSetAvailable(VX_SHAPES_CLIPART));
    // Wider than high and away from the origin: a piece scaled but not moved, or with its axes
    // swapped, would fall outside the bounds checked below. The width is 300, so the last size
    // check asks for more than 150.
    const RECT target{100, 200, 400, 350};
    for (int shape = VX_TRIM_ZIGZAG; shape <= VX_TRIM_HEART; ++shape) {
        SCOPED_TRACE(shape);
        CShapeSet set(VX_SHAPES_TRIMMING);
        ASSERT_TRUE(set.Load(shape, target, 0));
        ASSERT_EQ(set.GetPieceCount(), 1);
        CPolyPolygon* piece = set.GetPiece(0);
        ASSERT_NE(piece, nullptr);
        EXPECT_GE(piece->GetPointCount(), 6);
        const RECT b = CPolyPolygon::GetPointBounds(piece->GetPointCount(), piece->m_points.data());
        EXPECT_GE(b.left, target.left);
        EXPECT_GE(b.top, target.top);
        EXPECT_LE(b.right, target.right);
        EXPECT_LE(b.bottom, target.bottom);
        // The shape fills most of the rectangle.
        EXPECT_GT(b.right - b.left, (target.right - target.left) / 2);
        // With one piece only index 0 is valid; the index past the end and a negative one give
        // null instead of reading outside the pieces.
        EXPECT_EQ(set.GetPiece(1), nullptr);
        EXPECT_EQ(set.GetPiece(-1), nullptr);
    }
    CShapeSet none(VX_SHAPES_TRIMMING);
    EXPECT_FALSE(none.Load(7, target, 0));
    EXPECT_FALSE(none.Load(0, target, 0));
    CShapeSet frames(VX_SHAPES_FRAME_DECORATION);
    // 45 is the last frame design accepted here and 46 is refused; the quarter turn does not
    // hinder loading.
    EXPECT_TRUE(frames.Load(45, target, 90));
    EXPECT_FALSE(frames.Load(46, target, 0));
}

TEST_F(ShapeSet, AnEmptyRectangleInvalidatesTheSet)
{
    CShapeSet set(VX_SHAPES_TRIMMING);
    ASSERT_TRUE(set.Load(VX_TRIM_STAR, RECT{0, 0, 100, 100}, 0));
    // One side of zero is enough to fail, and the failure also drops the star loaded just before.
    EXPECT_FALSE(set.Load(VX_TRIM_STAR, RECT{0, 0, 0, 100}, 0));
    EXPECT_FALSE(set.IsValid());
    EXPECT_EQ(set.GetPiece(0), nullptr);
    // An invalid set draws nothing.
    Canvas canvas;
    // The rectangle passed here is a good one, so the white centre is due to the state of the set
    // and not to the arguments.
    set.DrawPieces(&canvas.dc, VX_TRIM_STAR, RECT{0, 0, 100, 100}, 0);
    EXPECT_FALSE(canvas.Black(50, 50));
}

TEST_F(ShapeSet, WithoutTheLibraryThereAreNoShapes)
{
    // Replaces the path from SetUp before the first query of this test, so each call below has to
    // cope with a library that cannot be opened.
    vx::SetShapeLibraryPathForTests("/nonexistent/libZorbdata.so");
    EXPECT_FALSE(vx::ShapeLibraryIsSetAvailable(VX_SHAPES_TRIMMING));
    EXPECT_EQ(vx::ShapeLibraryGetShapeFlags(VX_SHAPES_TRIMMING, 1), 0);
    CShapeSet set(VX_SHAPES_TRIMMING);
    EXPECT_FALSE(set.Load(VX_TRIM_HEART, RECT{0, 0, 100, 100}, 0));
    Canvas canvas;
    set.DrawPieces(&canvas.dc, VX_TRIM_HEART, RECT{0, 0, 100, 100}, 0);
    EXPECT_FALSE(canvas.Black(50, 50));
    EXPECT_FALSE(set.DrawFrameDecoration(&canvas.dc, 1, RECT{0, 0, 100, 50}, 0, TRUE));
}

TEST_F(ShapeSet, FittingStretchesTheUnionOntoTheRectangle)
{
    CShapeSet set(VX_SHAPES_TRIMMING);
    ASSERT_TRUE(set.Load(VX_TRIM_BANNER, RECT{0, 0, 1000, 1000}, 0));
    // The pointer leads to the set's own piece: the points read after FitToRect are the fitted
    // ones, and overwriting them further down changes what the set fits next.
    CPolyPolygon* piece = set.GetPiece(0);
    ASSERT_NE(piece, nullptr);
    // Our banner: a ribbon from y 150 to 850 across the whole width.
    const RECT before = CPolyPolygon::GetPointBounds(piece->GetPointCount(), piece->m_points.data());
    EXPECT_EQ(CRect(before), CRect(0, 150, 1000, 850));
    // FitToRect takes no rectangle; it uses the one given to Load. The banner's 700 units of
    // height become 1000, so y 150 goes to 0, 850 to 1000, and 500 stays where it is.
    ASSERT_TRUE(set.FitToRect());
    const RECT after = CPolyPolygon::GetPointBounds(piece->GetPointCount(), piece->m_points.data());
    EXPECT_EQ(CRect(after), CRect(0, 0, 1000, 1000));

    // A union of one point cannot be stretched: nothing changes.
    piece->m_points.assign(piece->m_points.size(), POINT{5, 5});
    EXPECT_FALSE(set.FitToRect());
    EXPECT_EQ(piece->m_points[0].x, 5);
    EXPECT_EQ(piece->m_points[0].y, 5);
    CShapeSet empty(VX_SHAPES_TRIMMING);
    EXPECT_FALSE(empty.FitToRect());
}

TEST(ShapePieces, PlacingByAngle)
{
    // Each expected point is the scaled one, (5, -2) with -2.5 losing its fraction, plus a shift
    // that depends on the angle: none at 0, 100 down at 180, 50 down and 12 right or left at 90
    // and 270. 45 is no quarter turn and gets the result of 0.
    struct Case {
        int angle;
        POINT expected;
    } cases[] = {
        // Generated in (0, 0, 200, 200), placed in (0, 0, 100, 50): fx 0.5, fy 0.25.
        {0, {5, -2}},
        {180, {5, 100 - 2}},
        {90, {5 + 12, 50 - 2}},
        {270, {5 - 12, 50 - 2}},
        {45, {5, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // PlaceInRect changes the points in place, so each angle needs a fresh piece.
        CPolyPolygon p = Piece({{{10, -10}}});
        CPolyPolygon::PlaceInRect(c.angle, 0, 0, 100, 50, RECT{0, 0, 200, 200}, &p);
        EXPECT_EQ(p.m_points[0].x, c.expected.x);
        EXPECT_EQ(p.m_points[0].y, c.expected.y);
    }
    // A generation rectangle without extent leaves the points alone.
    CPolyPolygon p = Piece({{{10, -10}}});
    // The width of 0 would be the divisor of the horizontal scale.
    CPolyPolygon::PlaceInRect(0, 0, 0, 100, 50, RECT{0, 0, 0, 200}, &p);
    EXPECT_EQ(p.m_points[0].x, 10);
}

TEST(ShapePieces, SeveralPolygonsLeaveTheirHoles)
{
    // One polygon is filled whole; two nested ones (PolyPolygon, alternate) leave the inner one
    // open.
    Canvas one;
    CPolyPolygon solid = Piece({Square(10, 10, 90, 90)});
    EXPECT_TRUE(solid.Draw(&one.dc));
    EXPECT_TRUE(one.Black(50, 50));
    EXPECT_TRUE(one.Black(15, 15));

    Canvas two;
    // The point (50, 50) lies within both squares, an even count, and stays open; (15, 15) lies
    // within the outer one only and is filled.
    CPolyPolygon ring = Piece({Square(10, 10, 90, 90), Square(30, 30, 70, 70)});
    EXPECT_TRUE(ring.Draw(&two.dc));
    EXPECT_FALSE(two.Black(50, 50));
    EXPECT_TRUE(two.Black(15, 15));

    Canvas none;
    CPolyPolygon empty;
    EXPECT_FALSE(empty.Draw(&none.dc));
    EXPECT_EQ(empty.GetPointCount(), 0);
}

TEST(ShapePieces, CentringMovesTheBoundsIntoTheRectangle)
{
    Canvas canvas;
    CPolyPolygon p = Piece({Square(0, 0, 20, 10)});
    // The rectangle's centre is (60, 50), so the 20 x 10 piece lands on 50 to 70 by 45 to 55. It
    // keeps its size, and its own points are moved, not a copy.
    ASSERT_TRUE(CPolyPolygon::DrawCentred(&canvas.dc, &p, RECT{40, 40, 80, 60}));
    const RECT b = CPolyPolygon::GetPointBounds(p.GetPointCount(), p.m_points.data());
    EXPECT_EQ(CRect(b), CRect(50, 45, 70, 55));
    EXPECT_TRUE(canvas.Black(60, 50));
    // Inside the rectangle but left of the piece: black here would mean it had been stretched.
    EXPECT_FALSE(canvas.Black(45, 50));
}

TEST(ShapePieces, CopyingALibraryPieceChecksItsCounts)
{
    const int counts[2] = {3, 2};
    const POINT points[5] = {{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 6}};
    CPolyPolygon p;
    ASSERT_TRUE(p.CopyFromLibrary(VxShapePieceRecord{2, counts, points, 0x00FF00}));
    EXPECT_EQ(p.GetPointCount(), 5);
    EXPECT_EQ(p.m_color, 0x00FF00);
    EXPECT_EQ(p.m_points[4].x, 6);
    // The sum, 2, would still pass as a number of points, so the refusal has to come from the
    // negative count itself. A refused record leaves the piece empty.
    const int negative[2] = {3, -1};
    CPolyPolygon bad;
    EXPECT_FALSE(bad.CopyFromLibrary(VxShapePieceRecord{2, negative, points, 0}));
    EXPECT_EQ(bad.GetPointCount(), 0);
    EXPECT_EQ(bad.m_polyCount, 0);
}

TEST_F(ShapeSet, TwoToneColoursByColourWord)
{
    // Mode 0: colour word 0 takes colour A.
    Canvas canvas;
    // The set is never loaded here; DrawTwoTone gets the shape and the rectangle and loads the
    // pieces itself.
    CShapeSet set(VX_SHAPES_TRIMMING);
    set.DrawTwoTone(&canvas.dc, VX_TRIM_BANNER, RECT{0, 0, 100, 100}, 0, 0, RGB(255, 0, 0), RGB(0, 0, 255));
    // RGB() keeps red in the low byte and qRgb() in the high one, so the expected colour is built
    // with qRgb().
    EXPECT_EQ(canvas.image.pixel(50, 50) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    // Mode 1: a dark piece takes the text colour.
    Canvas dark;
    // Neither red nor blue, the two colours passed in, so green can only have come from the DC.
    dark.dc.SetTextColor(RGB(0, 128, 0));
    set.DrawTwoTone(&dark.dc, VX_TRIM_BANNER, RECT{0, 0, 100, 100}, 1, 0, RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(dark.image.pixel(50, 50) & 0xFFFFFF, qRgb(0, 128, 0) & 0xFFFFFF);
}

TEST_F(ShapeSet, FrameDecorationStretchesTheMiddle)
{
    Canvas band;
    // The rectangle drawn into is 100 high; the ten extra rows catch drawing that runs below it.
    band.image = QImage(400, 110, QImage::Format_RGB32);
    band.image.fill(Qt::white);
    // The DC was attached to the picture just replaced, so it is attached to the new one and given
    // its pen and brush again.
    band.dc.AttachImage(&band.image);
    band.dc.SelectObject(&band.pen);
    band.dc.SelectObject(&band.brush);
    CShapeSet set(VX_SHAPES_FRAME_DECORATION);
    // Design 5: a plain ring a tenth of the square wide.
    ASSERT_TRUE(set.DrawFrameDecoration(&band.dc, 5, RECT{0, 0, 400, 100}, 0, TRUE));
    // The ring reaches both ends and runs along the middle; inside it stays empty.
    EXPECT_TRUE(band.Black(3, 50));
    EXPECT_TRUE(band.Black(396, 50));
    EXPECT_TRUE(band.Black(200, 3));
    EXPECT_TRUE(band.Black(200, 96));
    EXPECT_FALSE(band.Black(200, 50));
    // The ring is 10 wide at a height of 100. Stretching the whole square fourfold would make its
    // sides 40 wide and turn x = 30 black, so white here shows that the ends keep their
    // proportions.
    EXPECT_FALSE(band.Black(30, 50));
    EXPECT_FALSE(band.Black(399, 105));
}
