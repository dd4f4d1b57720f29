// Glyph outlines as polygons: curve flattening, the walk of native outline records within the
// shared point buffer, and the fill at a device position.
#include "font_test_env.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/glyphpoly.h"
#include "vx/textobj/vxstring.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

POINTFX Fx(double x, double y)
{
    auto f = [](double v) {
        const auto n = std::int32_t(v * 65536);
        return FIXED{WORD(n & 0xFFFF), SHORT(n >> 16)};
    };
    return POINTFX{f(x), f(y)};
}

vx::FixedPoint Fp(double x, double y) { return {std::int32_t(x * 65536), std::int32_t(y * 65536)}; }

// A contour from its start and its records.
vx::OutlineContour Contour(vx::FixedPoint start, std::vector<vx::OutlineCurve> curves) { return {start, std::move(curves)}; }

// A closed square of side n pixels as one line record.
vx::OutlineContour Square(double x, double y, double n)
{
    return Contour(Fp(x, y), {{TT_PRIM_LINE, {Fp(x + n, y), Fp(x + n, y + n), Fp(x, y + n)}}});
}

class UnitScope {
public:
    explicit UnitScope(int unit) : m_saved(g_nFontPixelUnit) { g_nFontPixelUnit = unit; }
    ~UnitScope() { g_nFontPixelUnit = m_saved; }

private:
    int m_saved;
};

constexpr POINT kSentinel{-7777, -7777};

} // namespace

// The level grows with the bend of the segment until FontPixelUnit is reached; coarse levels
// go by forward differences and fine ones by halving the curve, and both end exactly on the
// end point and pass the middle of the curve.
TEST(GlyphFlatten, QuadraticLevelFollowsTheBendAndFontPixelUnit)
{
    // Second differences (0, 200 px): 25600 in 1/64 units, measured as 51200 / 2 = 25600.
    const POINTFX p0 = Fx(0, 0), p1 = Fx(50, 100), p2 = Fx(100, 0);
    struct Case {
        int unit;
        int points;
    } cases[] = {{64, 32}, {8, 128}, {1, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        UnitScope unit(c.unit);
        std::vector<POINT> out(300, kSentinel);
        ASSERT_EQ(FlattenQuadratic(p0, p1, p2, out.data(), 300), c.points);
        EXPECT_TRUE(out[std::size_t(c.points) - 1] == (POINT{100, 0}));
        EXPECT_TRUE(out[std::size_t(c.points) / 2 - 1] == (POINT{50, 50}));
        EXPECT_TRUE(out[std::size_t(c.points)] == kSentinel);
        // Every point lies on the parabola y = 2x - x^2/50 (to the whole pixels of x and y).
        for (int i = 0; i < c.points; ++i) {
            const double x = out[std::size_t(i)].x;
            EXPECT_NEAR(out[std::size_t(i)].y, 2 * x - x * x / 50, 3.0) << i;
        }
    }
    // A straight segment is two points.
    std::vector<POINT> line(4, kSentinel);
    EXPECT_EQ(FlattenQuadratic(Fx(0, 0), Fx(5, 5), Fx(10, 10), line.data(), 4), 2);
    EXPECT_TRUE(line[0] == (POINT{5, 5}));
    EXPECT_TRUE(line[1] == (POINT{10, 10}));
}

TEST(GlyphFlatten, SegmentsThatDoNotFitWriteNothing)
{
    UnitScope unit(1);
    std::vector<POINT> out(300, kSentinel);
    EXPECT_EQ(FlattenQuadratic(Fx(0, 0), Fx(50, 100), Fx(100, 0), out.data(), 255), -1);
    EXPECT_EQ(FlattenCubic(Fx(0, 0), Fx(0, 100), Fx(100, 100), Fx(100, 0), out.data(), 255), -1);
    for (const POINT& p : out)
        EXPECT_TRUE(p == kSentinel);
}

// A cubic gets the level a quadratic of the same curve gets: the quadratic raised to a cubic
// flattens into as many points, on the same curve.
TEST(GlyphFlatten, CubicsFollowTheQuadraticRule)
{
    // Quadratics bending along y and along x, and the same curves as cubics.
    const POINTFX quads[][3] = {{Fx(0, 0), Fx(30, 60), Fx(60, 0)}, {Fx(0, 0), Fx(60, 30), Fx(0, 60)}};
    const POINTFX cubics[][4] = {{Fx(0, 0), Fx(20, 40), Fx(40, 40), Fx(60, 0)},
                                 {Fx(0, 0), Fx(40, 20), Fx(40, 40), Fx(0, 60)}};
    for (int k = 0; k < 2; ++k)
        for (int u : {1, 8, 16, 64}) {
            SCOPED_TRACE(k * 100 + u);
            UnitScope unit(u);
            std::vector<POINT> quad(256), cubic(256);
            const int nq = FlattenQuadratic(quads[k][0], quads[k][1], quads[k][2], quad.data(), 256);
            const int nc = FlattenCubic(cubics[k][0], cubics[k][1], cubics[k][2], cubics[k][3], cubic.data(), 256);
            ASSERT_GT(nq, 0);
            ASSERT_EQ(nc, nq);
            for (int i = 0; i < nc; ++i) {
                EXPECT_NEAR(cubic[std::size_t(i)].x, quad[std::size_t(i)].x, 1) << i;
                EXPECT_NEAR(cubic[std::size_t(i)].y, quad[std::size_t(i)].y, 1) << i;
            }
        }
    // A true cubic: exact end and middle points, 64 points at unit 64, 256 at the finest.
    UnitScope unit(64);
    std::vector<POINT> out(256);
    ASSERT_EQ(FlattenCubic(Fx(0, 0), Fx(0, 100), Fx(100, 100), Fx(100, 0), out.data(), 256), 64);
    EXPECT_TRUE(out[63] == (POINT{100, 0}));
    EXPECT_TRUE(out[31] == (POINT{50, 75}));
    g_nFontPixelUnit = 1;
    EXPECT_EQ(FlattenCubic(Fx(0, 0), Fx(0, 100), Fx(100, 100), Fx(100, 0), out.data(), 256), 256);
}

// Lines give the integer parts of their points; each polygon ends with its start point and its
// first point again; quadratic records split at the midpoints of their off-curve points, and
// cubic records go by threes.
TEST(GlyphOutlinePolygons, RecordsBecomeClosedPolygons)
{
    UnitScope unit(64);
    const std::vector<vx::OutlineContour> outline = {
        Contour(Fp(1.5, 2.25), {{TT_PRIM_LINE, {Fp(10.75, 2), Fp(-1.5, 7)}}}),
        Contour(Fp(0, 0), {{TT_PRIM_QSPLINE, {Fp(10, 0), Fp(20, 20), Fp(30, 0)}}, {TT_PRIM_LINE, {Fp(15, -10)}}}),
        Contour(Fp(0, 0), {{TT_PRIM_CSPLINE, {Fp(0, 100), Fp(100, 100), Fp(100, 0)}}}),
    };
    const std::vector<BYTE> bytes = vx::EncodeNativeOutline(outline);
    std::vector<POINT> points(1000, kSentinel);
    INT counts[VX_GLYPH_POLYGONS] = {};
    ASSERT_EQ(OutlineToPolygons(bytes.data(), DWORD(bytes.size()), points.data(), 1000, counts), 3);

    EXPECT_EQ(counts[0], 4);
    const POINT first[] = {{10, 2}, {-2, 7}, {1, 2}, {10, 2}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(points[std::size_t(i)] == first[i]) << i;

    // (0,0) (10,0) (15,10), then (15,10) (20,20) (30,0), then the line, start and first point.
    std::vector<POINT> want(600);
    int n = FlattenQuadratic(Fx(0, 0), Fx(10, 0), Fx(15, 10), want.data(), 600);
    n += FlattenQuadratic(Fx(15, 10), Fx(20, 20), Fx(30, 0), want.data() + n, 600 - n);
    want[std::size_t(n++)] = POINT{15, -10};
    want[std::size_t(n++)] = POINT{0, 0};
    want[std::size_t(n)] = want[0];
    ++n;
    ASSERT_EQ(counts[1], n);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(points[std::size_t(4 + i)] == want[std::size_t(i)]) << i;

    const int cubic = FlattenCubic(Fx(0, 0), Fx(0, 100), Fx(100, 100), Fx(100, 0), want.data(), 600);
    EXPECT_EQ(counts[2], cubic + 2);
    EXPECT_TRUE(points[std::size_t(4 + counts[1] + cubic - 1)] == (POINT{100, 0}));
}

// The buffer is checked at every point: a polygon that would run past it is dropped whole and
// the walk ends; a polygon begins only while more than 259 points are free.
TEST(GlyphOutlinePolygons, TheBufferKeepsWholePolygonsOnly)
{
    UnitScope unit(1);
    // Ten points (12 with the closing ones), then a glyph of curves far beyond the buffer.
    vx::OutlineContour small = Contour(Fp(0, 0), {{TT_PRIM_LINE, {}}});
    for (int i = 1; i <= 10; ++i)
        small.curves[0].points.push_back(Fp(i, i % 2));
    vx::OutlineContour big = Contour(Fp(0, 0), {});
    for (int i = 0; i < 10; ++i)
        big.curves.push_back({TT_PRIM_QSPLINE, {Fp(50 + i, 100), Fp(100 + i, 0)}});
    const std::vector<BYTE> bytes = vx::EncodeNativeOutline({small, big, small});
    struct Case {
        int capacity;
        int polygons;
    } cases[] = {
        {300, 1},   // the curves need 2560 points
        {5000, 3},  // all fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::vector<POINT> points(std::size_t(c.capacity) + 50, kSentinel);
        INT counts[VX_GLYPH_POLYGONS] = {};
        EXPECT_EQ(OutlineToPolygons(bytes.data(), DWORD(bytes.size()), points.data(), c.capacity, counts), c.polygons);
        EXPECT_EQ(counts[0], 12);
        for (std::size_t i = std::size_t(c.capacity); i < points.size(); ++i)
            ASSERT_TRUE(points[i] == kSentinel) << i;
    }

    // Room for the start rule: 12 points taken, a second polygon needs 260 free to begin.
    const std::vector<BYTE> two = vx::EncodeNativeOutline({small, small});
    for (const auto& [capacity, polygons] : {std::pair{272, 2}, std::pair{271, 1}}) {
        std::vector<POINT> points(std::size_t(capacity), kSentinel);
        INT counts[VX_GLYPH_POLYGONS] = {};
        EXPECT_EQ(OutlineToPolygons(two.data(), DWORD(two.size()), points.data(), capacity, counts), polygons)
            << capacity;
    }
}

TEST(GlyphOutlinePolygons, AtMostOneHundredPolygonsPerGlyph)
{
    std::vector<vx::OutlineContour> many;
    for (int i = 0; i < 101; ++i)
        many.push_back(Square(i * 2, 0, 1));
    const std::vector<BYTE> bytes = vx::EncodeNativeOutline(many);
    std::vector<POINT> points(VX_OUTLINE_POINTS);
    INT counts[VX_GLYPH_POLYGONS + 1] = {};
    counts[VX_GLYPH_POLYGONS] = -1;
    EXPECT_EQ(OutlineToPolygons(bytes.data(), DWORD(bytes.size()), points.data(), VX_OUTLINE_POINTS, counts), 100);
    EXPECT_EQ(counts[99], 5);
    EXPECT_EQ(counts[VX_GLYPH_POLYGONS], -1);
}

// Broken records never read beyond the outline: a header of size 0 gives no polygons, a header
// or record that runs past its bounds ends the walk or its polygon.
TEST(GlyphOutlinePolygons, MalformedOutlinesStayInsideTheirBytes)
{
    const std::vector<BYTE> good = vx::EncodeNativeOutline({Square(0, 0, 4), Square(10, 0, 4)});
    ASSERT_EQ(good.size(), 2 * (16 + 4 + 3 * 8u));
    auto walk = [](std::vector<BYTE> bytes, std::size_t size) {
        std::vector<POINT> points(1000);
        INT counts[VX_GLYPH_POLYGONS] = {};
        return std::make_pair(OutlineToPolygons(bytes.data(), DWORD(size), points.data(), 1000, counts), counts[0]);
    };
    auto patch32 = [](std::vector<BYTE> b, std::size_t at, DWORD v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    auto patch16 = [](std::vector<BYTE> b, std::size_t at, WORD v) {
        std::memcpy(b.data() + at, &v, 2);
        return b;
    };
    EXPECT_EQ(walk(good, good.size()), std::make_pair(2, 5));
    EXPECT_EQ(walk(patch32(good, 44, 0), good.size()).first, 0);              // second header of size 0
    EXPECT_EQ(walk(patch32(good, 44, 1000), good.size()).first, 1);           // second runs past the end
    EXPECT_EQ(walk(good, good.size() - 1).first, 1);                          // cut short
    EXPECT_EQ(walk(patch32(good, 4, 7), good.size()).first, 0);               // not a polygon
    EXPECT_EQ(walk(patch16(good, 18, 500), good.size()), std::make_pair(1, 5)); // record past its polygon
    EXPECT_EQ(walk(good, 10).first, 0);
}

class GlyphPolygonDcTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        vx::InstallTextLayer();
        m_image = QImage(200, 200, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        ASSERT_TRUE(m_dc.AttachImage(&m_image));
    }
    void Select(const char16_t* face, LONG height)
    {
        LOGFONTW lf{};
        lf.lfHeight = height;
        vx::SetFaceName(lf, face);
        ASSERT_TRUE(m_font.CreateFontIndirect(&lf));
        m_old = m_dc.SelectObject(&m_font);
    }
    void TearDown() override
    {
        if (m_old)
            m_dc.SelectObject(m_old);
    }
    int Points(int polygons, const INT* counts)
    {
        int n = 0;
        for (int i = 0; i < polygons; ++i)
            n += counts[i];
        return n;
    }

    QImage m_image;
    CDC m_dc;
    CFont m_font;
    CFont* m_old = nullptr;
};

TEST_F(GlyphPolygonDcTest, FontPixelUnitSixtyFourIsCoarserThanOne)
{
    Select(u"Liberation Sans", -2000);
    auto font = vx::Font::Get(m_font.m_lf);
    const UINT o = font->GlyphForChar(U'O');
    INT counts[VX_GLYPH_POLYGONS];
    GLYPHMETRICS gm{};
    int points[2];
    for (int k = 0; k < 2; ++k) {
        UnitScope unit(k == 0 ? 64 : 1);
        const int polygons = GetGlyphPolygons(&m_dc, gm, o, GGO_NATIVE | GGO_GLYPH_INDEX, counts);
        ASSERT_EQ(polygons, 2);
        points[k] = Points(polygons, counts);
    }
    EXPECT_LT(points[0], points[1]);
    EXPECT_LE(points[1], VX_OUTLINE_POINTS);
    EXPECT_GT(gm.gmBlackBoxX, 1000u);

    // A blank glyph has no polygons and its cell for a box.
    const UINT space = font->GlyphForChar(U' ');
    gm = GLYPHMETRICS{};
    EXPECT_EQ(GetGlyphPolygons(&m_dc, gm, space, GGO_NATIVE | GGO_GLYPH_INDEX, counts), 0);
    EXPECT_EQ(int(gm.gmBlackBoxX), gm.gmCellIncX);
    EXPECT_GT(gm.gmCellIncX, 0);
}

// The points are device pixels with y upwards from the device position, whatever the mapping,
// and the DC keeps its state.
TEST_F(GlyphPolygonDcTest, FillPutsPolygonsAtTheDevicePosition)
{
    m_dc.SetMapMode(MM_ANISOTROPIC);
    m_dc.SetWindowExt(720, 720);
    m_dc.SetViewportExt(96, 96);
    CPen pen(PS_SOLID, 3, RGB(0, 0, 255));
    CPen* oldPen = m_dc.SelectObject(&pen);
    const POINT square[] = {{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}};
    std::memcpy(g_outlinePoints, square, sizeof square);
    const INT counts[] = {5};
    FillGlyphPolygons(&m_dc, 50, 100, counts, 1, 0, RGB(255, 0, 0));
    auto red = [&](int x, int y) { return m_image.pixel(x, y) == qRgb(255, 0, 0); };
    EXPECT_TRUE(red(51, 99));
    EXPECT_TRUE(red(58, 82));
    EXPECT_FALSE(red(51, 101));
    EXPECT_FALSE(red(51, 79));
    EXPECT_FALSE(red(62, 90));
    // A pen reaches beyond the fill by half its width.
    FillGlyphPolygons(&m_dc, 150, 100, counts, 1, 6, RGB(255, 0, 0));
    EXPECT_TRUE(red(148, 90));
    EXPECT_TRUE(red(162, 90));
    EXPECT_FALSE(red(145, 90));
    EXPECT_FALSE(red(165, 90));
    EXPECT_EQ(m_dc.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(m_dc.GetWindowExt(), CSize(720, 720));
    EXPECT_EQ(m_dc.GetCurrentPen(), &pen);
    m_dc.SelectObject(oldPen);
}
