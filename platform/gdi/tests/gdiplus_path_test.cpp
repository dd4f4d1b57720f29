// GDI+ matrices, paths, gradients, colour matrices, locked bits and drawing through a DC.
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiplus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Gdiplus;

namespace {

// Expects Ok from GetPixel, so a coordinate outside the bitmap is reported as a failure instead of
// passing as a colour.
ARGB At(const Bitmap& b, int x, int y)
{
    Color c;
    EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
    return c.GetValue();
}

void ExpectNear(const PointF& p, REAL x, REAL y, double tolerance = 0.01)
{
    EXPECT_NEAR(p.X, x, tolerance);
    EXPECT_NEAR(p.Y, y, tolerance);
}

TEST(GdiPlusMatrix, OrderAndRotation)
{
    Matrix m;
    m.Rotate(90);  // clockwise on screen: x axis to y axis
    PointF p(1, 0);
    m.TransformPoints(&p);
    ExpectNear(p, 0, 1);

    // Prepend: the new operation acts first; append: last.
    Matrix pre;
    // With the default prepend order, (1, 1) is first moved to (6, 1) and then doubled to (12, 2).
    pre.Scale(2, 2);
    pre.Translate(5, 0);  // translate, then scale
    PointF a(1, 1);
    pre.TransformPoints(&a);
    ExpectNear(a, 12, 2);
    Matrix app;
    // Appending reverses the order: (1, 1) is doubled to (2, 2), then moved to (7, 2).
    app.Scale(2, 2);
    app.Translate(5, 0, MatrixOrderAppend);  // scale, then translate
    PointF b(1, 1);
    app.TransformPoints(&b);
    ExpectNear(b, 7, 2);

    Matrix at;
    // A half turn about (10, 10) mirrors x 12 to x 8 and leaves y alone.
    at.RotateAt(180, PointF(10, 10));
    PointF c(12, 10);
    at.TransformPoints(&c);
    ExpectNear(c, 8, 10);
    REAL e[6];
    app.GetElements(e);
    // The elements run m11, m12, m21, m22, dx, dy, so index 0 is the x scale and index 4 the x
    // offset.
    EXPECT_FLOAT_EQ(e[0], 2);
    EXPECT_FLOAT_EQ(e[4], 5);
    // An all-zero matrix has determinant 0 and so no inverse.
    Matrix flat(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(flat.Invert(), InvalidParameter);
    // Invert works in place. b still holds (7, 2) from above, and the inverse takes it back: (7 -
    // 5) / 2 = 1 and 2 / 2 = 1.
    EXPECT_EQ(app.Invert(), Ok);
    app.TransformPoints(&b);
    ExpectNear(b, 1, 1);
}

TEST(GdiPlusPath, FiguresJoinAndClose)
{
    GraphicsPath path;
    path.AddLine(0.0f, 0.0f, 10.0f, 0.0f);
    path.AddLine(10.0f, 10.0f, 0.0f, 10.0f);  // joined to the open figure by a line
    EXPECT_EQ(path.GetPointCount(), 4);
    PointF last;
    ASSERT_EQ(path.GetLastPoint(&last), Ok);
    ExpectNear(last, 0, 10);
    path.CloseFigure();
    path.AddLine(20.0f, 0.0f, 30.0f, 0.0f);  // a new figure after closing
    EXPECT_EQ(path.GetPointCount(), 7);  // the close returns to the start: 5, then 2 more
    RectF b;
    // The bounds span every figure: the closed one covers x 0 to 10 and y 0 to 10, and the later
    // line stretches x to 30.
    path.GetBounds(&b);
    EXPECT_FLOAT_EQ(b.X, 0);
    EXPECT_FLOAT_EQ(b.Width, 30);
    EXPECT_FLOAT_EQ(b.Height, 10);
    EXPECT_TRUE(path.IsVisible(5, 5));
    // This point lies between the two figures, and a single line encloses no area.
    EXPECT_FALSE(path.IsVisible(15, 5));
    path.Reset();
    EXPECT_EQ(path.GetPointCount(), 0);
    // An empty path has no last point, which is reported as an error and not as (0, 0).
    EXPECT_EQ(path.GetLastPoint(&last), GenericError);
    EXPECT_EQ(path.AddLines(nullptr, 2), InvalidParameter);
    // A polygon needs at least three points, so a count of two is refused.
    EXPECT_EQ(path.AddPolygon(&last, 2), InvalidParameter);
}

TEST(GdiPlusPath, ArcAnglesAreClockwiseOnTheEllipse)
{
    GraphicsPath circle;
    circle.AddArc(RectF(0, 0, 100, 100), 0, 90);
    PointF p;
    circle.GetLastPoint(&p);
    ExpectNear(p, 50, 100);  // a quarter clockwise from the right goes down
    GraphicsPath back;
    back.AddArc(RectF(0, 0, 100, 100), 0, -90);
    back.GetLastPoint(&p);
    ExpectNear(p, 50, 0);
    // On a 200x100 ellipse the 45 degree point lies on the diagonal ray from the centre.
    GraphicsPath ellipse;
    ellipse.AddArc(RectF(0, 0, 200, 100), 0, 45);
    ellipse.GetLastPoint(&p);
    // With half axes 100 and 50, a point (t, t) from the centre is on the ellipse when t² / 10000
    // + t² / 2500 = 1, so t is about 44.72 and the arc ends near (144.72, 94.72). Using 45 degrees
    // as the ellipse's parameter would give about (170.7, 85.4) instead.
    const REAL t = REAL(1 / std::sqrt(1.0 / 10000 + 1.0 / 2500));
    ExpectNear(p, 100 + t, 50 + t, 0.05);  // the curve segments end within a twentieth
    // A line before an arc joins it to the arc's start.
    GraphicsPath joined;
    joined.AddLine(0.0f, 50.0f, 0.0f, 60.0f);
    // This arc starts at (0, 50) and climbs to (50, 0). Together with the line's end at (0, 60)
    // the bounds run from y 0 to 60, which is the height expected below.
    joined.AddArc(RectF(0, 0, 100, 100), 180, 90);
    joined.GetLastPoint(&p);
    ExpectNear(p, 50, 0);
    RectF b;
    joined.GetBounds(&b);
    EXPECT_NEAR(b.Height, 60, 0.01);
    // An ellipse of zero width is refused.
    EXPECT_EQ(joined.AddArc(RectF(0, 0, 0, 10), 0, 90), InvalidParameter);
}

TEST(GdiPlusPath, FillModesWidenAndBounds)
{
    // Two nested squares drawn the same way round: alternate leaves the hole, winding fills it.
    for (const FillMode mode : {FillModeAlternate, FillModeWinding}) {
        GraphicsPath path(mode);
        path.AddRectangle(RectF(0, 0, 8, 8));
        path.AddRectangle(RectF(2, 2, 4, 4));
        Bitmap bmp(8, 8);
        {
            Graphics g(&bmp);
            g.Clear(Color(255, 255, 255));
            SolidBrush black(Color(0, 0, 0));
            EXPECT_EQ(g.FillPath(&black, &path), Ok);
        }
        EXPECT_EQ(At(bmp, 0, 0), 0xFF000000u);
        // The point (3, 3) lies inside both squares. Its winding count is 2: even, so alternate
        // leaves it white, and not zero, so winding paints it.
        EXPECT_EQ(At(bmp, 3, 3), mode == FillModeWinding ? 0xFF000000u : 0xFFFFFFFFu) << mode;
    }
    GraphicsPath line;
    line.AddLine(0.0f, 5.0f, 10.0f, 5.0f);
    // A pen 4 wide reaches 2 to each side of the line at y 5, so the bounds run from y 3 to 7 even
    // though the path itself has no height.
    Pen wide(Color(0, 0, 0), 4);
    RectF b;
    line.GetBounds(&b, nullptr, &wide);
    EXPECT_NEAR(b.Y, 3, 0.01);
    EXPECT_NEAR(b.Height, 4, 0.01);
    // Widen replaces the line with the outline of its stroke and switches the path to winding
    // fill. From here on the path is an area from y 3 to 7, so 6.5 is inside and 7.5 is outside.
    ASSERT_EQ(line.Widen(&wide), Ok);
    EXPECT_EQ(line.GetFillMode(), FillModeWinding);
    EXPECT_TRUE(line.IsVisible(5, 6.5f));
    EXPECT_FALSE(line.IsVisible(5, 7.5f));
    Matrix twice;
    twice.Scale(2, 2);
    // The matrix applies to the widened path, so the height of 4 becomes 8.
    line.GetBounds(&b, &twice);
    EXPECT_NEAR(b.Height, 8, 0.01);
    GraphicsPath empty;
    // b still holds the previous bounds, so a width of 0 shows that an empty path overwrites the
    // result.
    empty.GetBounds(&b);
    EXPECT_EQ(b.Width, 0);
    GraphicsPath ring;
    ring.AddEllipse(RectF(0, 0, 10, 10));
    // (10, 5) sits on the rim. The centre is 5 away from the rim, beyond the pen's reach of 2, so
    // it misses the outline although it is inside the figure.
    EXPECT_TRUE(ring.IsOutlineVisible(10, 5, &wide));
    EXPECT_FALSE(ring.IsOutlineVisible(5, 5, &wide));
}

TEST(GdiPlusGradient, LinearBlendAndWrap)
{
    Bitmap bmp(10, 1);
    {
        Graphics g(&bmp);
        LinearGradientBrush br(RectF(0, 0, 10, 1), Color(255, 0, 0, 0), Color(255, 250, 250, 250),
                               LinearGradientModeHorizontal);
        g.FillRectangle(&br, 0, 0, 10, 1);
    }
    int prev = -1;
    for (int x = 0; x < 10; ++x) {
        const int r = int((At(bmp, x, 0) >> 16) & 0xFF);
        EXPECT_GT(r, prev) << x;  // rises left to right
        prev = r;
    }
    // No pixel may overshoot the end colour's 250.
    EXPECT_LT(prev, 251);
    // Blend 0, 1, 1 at 0, 0.4, 1: the second colour from 40 % on.
    Bitmap blend(10, 1);
    {
        Graphics g(&blend);
        LinearGradientBrush br(RectF(0, 0, 10, 1), Color(255, 0, 0, 0), Color(255, 200, 100, 50),
                               LinearGradientModeHorizontal);
        // The position 0.4 of a rectangle 10 wide is x 4, so pixels 4 to 9 hold the plain second
        // colour. Pixel 0, taken at its centre 0.5, is an eighth of the way there: red 25, below
        // the limit of 40.
        const REAL f[3] = {0, 1, 1}, pos[3] = {0, 0.4f, 1};
        ASSERT_EQ(br.SetBlend(f, pos, 3), Ok);
        const REAL badPos[3] = {0.1f, 0.4f, 1};
        // Positions must start at 0. The refused call must also leave the earlier blend in force,
        // because the fill below is checked against it.
        EXPECT_EQ(br.SetBlend(f, badPos, 3), InvalidParameter);
        g.FillRectangle(&br, 0, 0, 10, 1);
    }
    EXPECT_LT((At(blend, 0, 0) >> 16) & 0xFF, 40u);
    for (int x = 4; x < 10; ++x)
        EXPECT_EQ(At(blend, x, 0), 0xFFC86432u) << x;
    // Beyond the rectangle: tiled starts over, clamped holds the end colour.
    for (const WrapMode mode : {WrapModeTile, WrapModeClamp}) {
        Bitmap wide(20, 1);
        {
            Graphics g(&wide);
            LinearGradientBrush br(PointF(0, 0), PointF(10, 0), Color(255, 0, 0, 0), Color(255, 255, 255, 255));
            br.SetWrapMode(mode);
            g.FillRectangle(&br, 0, 0, 20, 1);
        }
        // Pixel 11 is just past the gradient's 10 pixels. Tiled, it is near the start again and
        // therefore dark; clamped, it keeps the white end colour.
        const ARGB c = At(wide, 11, 0);
        if (mode == WrapModeTile)
            EXPECT_LT(c & 0xFF, 64u);
        else
            EXPECT_EQ(c, 0xFFFFFFFFu);
    }
}

TEST(GdiPlusGradient, PathGradientCentreToRim)
{
    GraphicsPath square;
    square.AddRectangle(RectF(2, 2, 10, 10));
    PathGradientBrush br(&square);
    // The constructor returns no status, so GetLastStatus is the way to learn whether the brush is
    // usable.
    ASSERT_EQ(br.GetLastStatus(), Ok);
    PointF c;
    br.GetCenterPoint(&c);
    // With no centre point set, the brush uses the middle of the square from 2 to 12.
    ExpectNear(c, 7, 7);
    br.SetCenterColor(Color(255, 255, 0, 0));
    Color blue(255, 0, 0, 255);
    // The count is passed by pointer, so it needs a variable that is set again before each call.
    // One colour here serves the whole rim.
    INT n = 1;
    ASSERT_EQ(br.SetSurroundColors(&blue, &n), Ok);
    EXPECT_EQ(br.ColorAt(7, 7), 0xFFFF0000u);
    EXPECT_GT(br.ColorAt(11.95f, 7) & 0xFF, 250u);  // the rim is blue
    // From the centre at x 7 to the rim at x 12 is 5, and 9.5 is half of that, so red and blue
    // each come out as 0x80.
    EXPECT_EQ(br.ColorAt(9.5f, 7), 0xFF800080u);  // half way
    // Outside the boundary the brush yields fully transparent, which is why the fill below leaves
    // the green background there.
    EXPECT_EQ(br.ColorAt(1, 1), 0u);
    Bitmap bmp(14, 14);
    {
        Graphics g(&bmp);
        g.Clear(Color(255, 0, 255, 0));
        g.FillRectangle(&br, 0, 0, 14, 14);  // only the boundary's inside is painted
    }
    EXPECT_EQ(At(bmp, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(bmp, 13, 7), 0xFF00FF00u);
    const ARGB mid = At(bmp, 7, 7);
    EXPECT_GT((mid >> 16) & 0xFF, 200u);
    // The centre of pixel 11 is 4.5 of 5 towards the rim, so blue dominates; the loose limits
    // allow for how the fill samples the brush.
    const ARGB rim = At(bmp, 11, 7);
    EXPECT_GT(rim & 0xFF, 150u);

    // One colour per corner is blended along the edges.
    const PointF tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    PathGradientBrush corners(tri, 3);
    const Color cs[3] = {Color(255, 255, 0, 0), Color(255, 0, 255, 0), Color(255, 0, 0, 255)};
    n = 3;
    ASSERT_EQ(corners.SetSurroundColors(cs, &n), Ok);
    // Four colours for three points are more than the boundary can take.
    n = 4;
    EXPECT_EQ(corners.SetSurroundColors(cs, &n), InvalidParameter);
    PathGradientBrush none(nullptr);
    EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
}

TEST(GdiPlusColorMatrix, MapsKeysAndSkipsGrays)
{
    Bitmap src(3, 1);
    src.SetPixel(0, 0, Color(255, 200, 100, 50));
    src.SetPixel(1, 0, Color(255, 90, 90, 90));
    src.SetPixel(2, 0, Color(255, 1, 2, 3));
    // The row selects the source channel and the column the result channel, in the order red,
    // green, blue, alpha; row 4 holds constants added to the result.
    ColorMatrix swap{};
    // Red and blue exchange, alpha scales by 0.6, green gets 0.2 added.
    swap.m[0][2] = 1;
    swap.m[2][0] = 1;
    swap.m[1][1] = 1;
    swap.m[3][3] = 0.6f;
    swap.m[4][1] = 0.2f;
    ImageAttributes attr;
    ASSERT_EQ(attr.SetColorMatrix(&swap), Ok);
    // Red 200 and blue 50 change places, green is 100 + 0.2 x 255 = 151 (0x97), and alpha is 255 x
    // 0.6 = 153 (0x99).
    EXPECT_EQ(attr.ApplyMatrix(0xFFC86432u), 0x993297C8u);
    // The key covers 0 to 5 in each channel and must be compared with the source colour. After the
    // matrix, the pixel (1, 2, 3) has green 53 and would no longer match.
    attr.SetColorKey(Color(255, 0, 0, 0), Color(255, 5, 5, 5));
    // Apply changes the image it is given, so it works on a copy and src keeps its colours for the
    // DrawImage below.
    QImage img = src.Image().copy();
    attr.Apply(img);
    EXPECT_EQ(img.pixel(0, 0), 0x993297C8u);
    EXPECT_EQ(img.pixel(2, 0), 0u);  // keyed out
    ImageAttributes grey;
    grey.SetColorMatrix(&swap, ColorMatrixFlagsSkipGrays);
    // Equal red, green and blue make the colour a grey, so even its alpha skips the matrix.
    EXPECT_EQ(grey.ApplyMatrix(0xFF5A5A5Au), 0xFF5A5A5Au);
    EXPECT_EQ(grey.SetColorMatrix(nullptr), InvalidParameter);

    Bitmap dst(3, 1);
    {
        Graphics g(&dst);
        g.Clear(Color(255, 0, 0, 0));
        // Source copy stores the translucent result as it is. Blended over the opaque black, the
        // keyed pixel would stay black and not become 0 as expected below.
        g.SetCompositingMode(CompositingModeSourceCopy);
        ASSERT_EQ(g.DrawImage(&src, Rect(0, 0, 3, 1), 0, 0, 3, 1, UnitPixel, &attr), Ok);
    }
    const ARGB drawn = At(dst, 0, 0);
    // The shift walks blue, green, red and alpha in turn, and each may be off by one through
    // rounding.
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(int((drawn >> shift) & 0xFF), int((0x993297C8u >> shift) & 0xFF), 1) << shift;
    EXPECT_EQ(At(dst, 2, 0), 0u);
    attr.ClearColorMatrix();
    EXPECT_FALSE(attr.HasColorMatrix());
}

TEST(GdiPlusLockBits, ReadWriteFormats)
{
    Bitmap bmp(3, 2);
    bmp.SetPixel(2, 1, Color(128, 10, 20, 30));
    BitmapData d;
    // The rectangle covers the pixels (1, 1) and (2, 1), so the locked row starts at x 1 and not
    // at the bitmap's edge.
    const Rect r(1, 1, 2, 1);
    ASSERT_EQ(bmp.LockBits(&r, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, &d), Ok);
    EXPECT_EQ(d.Width, 2u);
    // Two pixels of 3 bytes make 6, rounded up to a multiple of 4.
    EXPECT_EQ(d.Stride, 8);
    auto* row = static_cast<BYTE*>(d.Scan0);
    // Byte 3 starts the second locked pixel, which is (2, 1) in the bitmap.
    EXPECT_EQ(row[3], 30);  // blue, green, red
    EXPECT_EQ(row[5], 10);
    BitmapData again;
    // A bitmap takes one lock at a time; a second is refused until UnlockBits.
    EXPECT_EQ(bmp.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &again), WrongState);
    // This sets only the blue of pixel (1, 1). It reaches the bitmap at UnlockBits, because the
    // lock included write access.
    row[0] = 0xFF;
    ASSERT_EQ(bmp.UnlockBits(&d), Ok);
    EXPECT_EQ(At(bmp, 1, 1), 0xFF0000FFu);  // written back opaque
    EXPECT_EQ(At(bmp, 2, 1), 0xFF0A141Eu);  // 24 bits carry no alpha

    // Premultiplied reading; the caller's own buffer.
    bmp.SetPixel(0, 0, Color(128, 200, 100, 0));
    BYTE buf[16];
    BitmapData own;
    // With the user buffer flag, Scan0 and Stride are inputs and must be set before the call; the
    // pixels are then stored in buf.
    own.Scan0 = buf;
    own.Stride = 16;
    const Rect one(0, 0, 1, 1);
    ASSERT_EQ(bmp.LockBits(&one, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppPARGB, &own), Ok);
    EXPECT_EQ(own.Scan0, buf);
    EXPECT_EQ(buf[3], 128);
    EXPECT_EQ(buf[2], 100);  // 200 x 128 / 255
    EXPECT_EQ(bmp.UnlockBits(&own), Ok);
    // An unlock must match a lock that is still held, so repeating it is refused.
    EXPECT_EQ(bmp.UnlockBits(&own), WrongState);
    // x 2 plus width 2 is 4, past the bitmap's width of 3. The rectangle is refused, not trimmed.
    const Rect outside(2, 0, 2, 1);
    EXPECT_EQ(bmp.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &d), InvalidParameter);
    EXPECT_EQ(bmp.LockBits(nullptr, ImageLockModeRead, PixelFormat8bppIndexed, &d), InvalidParameter);
}

TEST(GdiPlusOnDc, OriginsClipAndDepth)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::white);
    CDC dc;
    dc.AttachImage(&img);
    dc.SetViewportOrg(3, 2);
    // Device x is logical x - 1 + 3 and device y is logical y + 2, so the logical origin lands on
    // device (2, 2).
    dc.SetWindowOrg(1, 0);
    dc.IntersectClipRect(0, 0, 4, 8);  // device x 2..5
    {
        Graphics g(&dc);
        SolidBrush red(Color(255, 255, 0, 0));
        ASSERT_EQ(g.FillRectangle(&red, 0, 0, 8, 2), Ok);
        // DC calls between the Graphics calls are fine.
        dc.SetPixel(3, 3, RGB(0, 0, 255));
        // The Graphics transform acts on top of the DC's origins: y 0 becomes 4, then device row
        // 6.
        g.TranslateTransform(0, 4);
        g.FillRectangle(&red, 0, 0, 1, 1);
    }
    EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);  // logical 0 is device 2
    EXPECT_EQ(img.pixel(5, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(6, 2) & 0xFFFFFF, 0xFFFFFFu);  // clipped
    EXPECT_EQ(img.pixel(2, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(2, 6) & 0xFFFFFF, 0xFF0000u);  // moved by the transform
    EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0x0000FFu);

    // A monochrome bitmap keeps its two colours.
    CBitmap mono;
    mono.CreateBitmap(4, 1, 1, 1, nullptr);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    mem.SelectObject(&mono);
    {
        Graphics g(&mem);
        // The 250 grey is nearly white yet ends up black in the monochrome bitmap, while exact
        // white stays white.
        SolidBrush light(Color(255, 250, 250, 250));
        g.FillRectangle(&light, 0, 0, 2, 1);
        SolidBrush white(Color(255, 255, 255, 255));
        g.FillRectangle(&white, 2, 0, 2, 1);
    }
    EXPECT_EQ(mono.m_image.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(mono.m_image.pixel(3, 0) & 0xFFFFFF, 0xFFFFFFu);

    // Clipping with a path, then excluding a rectangle.
    QImage other(6, 1, QImage::Format_RGB32);
    other.fill(Qt::white);
    CDC odc;
    odc.AttachImage(&other);
    Graphics g(&odc);
    GraphicsPath keep;
    keep.AddRectangle(RectF(1, 0, 4, 1));
    g.SetClip(&keep);
    // The first clip keeps x 1 to 4 and the exclusion removes x 2, leaving 1, 3 and 4 to be
    // painted.
    g.SetClip(RectF(2, 0, 1, 1), CombineModeExclude);
    SolidBrush black(Color(255, 0, 0, 0));
    g.FillRectangle(&black, 0, 0, 6, 1);
    const char* want = "WKWKKW";
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ((other.pixel(x, 0) & 0xFFFFFF) == 0 ? 'K' : 'W', want[x]) << x;
    // A DC with nothing attached can still be wrapped; the failure shows up at the first drawing
    // call.
    CDC empty;
    Graphics none(&empty);
    EXPECT_EQ(none.FillRectangle(&black, 0, 0, 1, 1), WrongState);
}

TEST(GdiPlusGradient, TexturesAndHatchesTile)
{
    Bitmap tile(2, 1);
    tile.SetPixel(0, 0, Color(255, 255, 0, 0));
    tile.SetPixel(1, 0, Color(255, 0, 0, 255));
    TextureBrush tex(&tile);
    ASSERT_EQ(tex.GetLastStatus(), Ok);
    Bitmap out(5, 1);
    {
        Graphics g(&out);
        g.FillRectangle(&tex, 0, 0, 5, 1);
    }
    // The two-pixel tile repeats from x 0, so even columns are red and odd ones blue.
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(At(out, x, 0), x % 2 ? 0xFF0000FFu : 0xFFFF0000u) << x;
    // Moving the texture by one puts the red start of the tile at x 1, which was blue before.
    tex.TranslateTransform(1, 0);
    {
        Graphics g(&out);
        g.FillRectangle(&tex, 0, 0, 5, 1);
    }
    EXPECT_EQ(At(out, 1, 0), 0xFFFF0000u);
    TextureBrush clamp(&tile, WrapModeClamp);
    EXPECT_EQ(clamp.GetLastStatus(), NotImplemented);

    HatchBrush cross(HatchStyleCross, Color(255, 0, 0, 0), Color(255, 255, 255, 255));
    // Nine pixels are one more than a cell, so column 8 shows the pattern starting again.
    Bitmap h(9, 9);
    {
        Graphics g(&h);
        g.FillRectangle(&cross, 0, 0, 9, 9);
    }
    // Lines at row 0 and column 0 of every 8 x 8 cell.
    EXPECT_EQ(At(h, 0, 3), 0xFF000000u);
    EXPECT_EQ(At(h, 8, 3), 0xFF000000u);
    EXPECT_EQ(At(h, 3, 0), 0xFF000000u);
    EXPECT_EQ(At(h, 3, 3), 0xFFFFFFFFu);
    HatchBrush bad(HatchStyle(40), Color(255, 0, 0, 0));
    EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
}

TEST(GdiPlusGraphicsState, SaveRestoreAndRealImages)
{
    Bitmap pic(2, 1);
    pic.SetPixel(0, 0, Color(255, 255, 0, 0));
    pic.SetPixel(1, 0, Color(255, 0, 0, 255));
    Bitmap out(8, 4);
    Graphics g(&out);
    g.Clear(Color(255, 255, 255, 255));
    const Graphics::GraphicsState s = g.Save();
    g.TranslateTransform(4, 2);
    // The clip is given in the moved coordinates, so it covers only device pixel (4, 2).
    g.SetClip(RectF(0, 0, 1, 1));
    ASSERT_EQ(g.DrawImage(&pic, RectF(0, 0, 4, 2)), Ok);
    EXPECT_EQ(At(out, 4, 2), 0xFFFF0000u);
    // Unclipped, this pixel would be red too: the red source pixel is stretched over device
    // columns 4 and 5.
    EXPECT_EQ(At(out, 5, 2), 0xFFFFFFFFu);  // clipped
    ASSERT_EQ(g.Restore(s), Ok);
    // A saved state can be restored once; after that its token is refused.
    EXPECT_EQ(g.Restore(s), InvalidParameter);
    Matrix m;
    g.GetTransform(&m);
    EXPECT_TRUE(m.IsIdentity());
    // The right source pixel, stretched over the left half.
    ASSERT_EQ(g.DrawImage(&pic, RectF(0, 0, 4, 2), 1, 0, 1, 1, UnitPixel), Ok);
    // This pixel lies outside the clip set above, so painting it also proves that Restore brought
    // back the old clip.
    EXPECT_EQ(At(out, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(At(out, 3, 1), 0xFF0000FFu);
    EXPECT_EQ(At(out, 4, 0), 0xFFFFFFFFu);
}

TEST(GdiPlusBitmap, ToAndFromGdiBitmaps)
{
    Bitmap b(2, 1);
    b.SetPixel(0, 0, Color(0, 255, 0, 0));  // transparent
    b.SetPixel(1, 0, Color(255, 0, 0, 255));
    CBitmap out;
    ASSERT_EQ(b.GetHBITMAP(Color(255, 255, 255, 255), &out), Ok);
    // The transparent red contributes nothing, so the pixel takes the white background passed to
    // GetHBITMAP.
    EXPECT_EQ(out.m_image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(out.m_image.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    auto back = Bitmap::FromHBITMAP(&out);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(At(*back, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(back->GetPixelFormat(), PixelFormat32bppRGB);
    Bitmap rgb(2, 2, PixelFormat24bppRGB);
    EXPECT_EQ(At(rgb, 0, 0), 0xFF000000u);  // opaque black at first
}

}  // namespace
