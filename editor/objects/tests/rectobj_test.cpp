// Boxes: the rounding of the corners through resizing, dragging and turning, exact hits of the
// curved shapes, drawing, and the lbx, lbl and oldest record forms.
#include "lineobj_testenv.h"
#include "vx/objects/rectobj.h"

namespace {

using shapetest::Bytes;
using shapetest::ShapeTest;

class RectTest : public ShapeTest {};

// The shape is set after construction, so the corner sizes come from the constructor, which works
// them out from the rectangle whatever the shape is.
std::unique_ptr<CRectObj> Rounded(const RECT& r)
{
    auto o = std::make_unique<CRectObj>(r);
    o->m_shape = CRectObj::ROUNDRECT;
    return o;
}

TEST_F(RectTest, CornersScaleWithTheShorterSide)
{
    auto rp = Rounded(RECT{0, 0, 400, 200});
    CRectObj& r = *rp;
    EXPECT_EQ(r.m_cornerWidth, 50);
    EXPECT_EQ(r.m_cornerHeight, 50);
    // Odd values first, so that the next call has something to restore. Both corners return to a
    // quarter of the shorter side, 200 / 4 = 50.
    r.m_cornerWidth = r.m_cornerHeight = 7;
    r.AdjustCornerRadius(TRUE);
    EXPECT_EQ(r.m_cornerWidth, 50);
    // Both sides double, so the corners go from 50 to 100. Setting the same rectangle again
    // reports FALSE and must not scale them once more.
    EXPECT_TRUE(r.SetRect(RECT{0, 0, 800, 400}));
    EXPECT_EQ(r.m_cornerWidth, 100);
    EXPECT_EQ(r.m_cornerHeight, 100);
    EXPECT_FALSE(r.SetRect(RECT{0, 0, 800, 400}));
    // A rectangle of no size before gives corners of 1 (the scaling divides by 0).
    CRectObj flat;
    flat.m_shape = CRectObj::ROUNDRECT;
    // 40 is neither the scaled nor the default size for the new rectangle, so the 1 found below
    // can only come from the case of a zero size.
    flat.m_cornerWidth = flat.m_cornerHeight = 40;
    ASSERT_TRUE(flat.SetRect(RECT{0, 0, 300, 100}));
    EXPECT_EQ(flat.m_cornerWidth, 1);
    EXPECT_EQ(flat.m_cornerHeight, 1);
}

TEST_F(RectTest, NinthHandleSetsTheCornersWithinTheBox)
{
    auto rp = Rounded(RECT{0, 0, 400, 200});
    CRectObj& r = *rp;
    EXPECT_EQ(r.GetHandleCount(1), 9);
    // The ninth handle sits at half the corner size from the top left, 50 / 2 = 25 each way.
    // Moving it therefore sets the corner to twice its distance.
    EXPECT_EQ(r.GetHandle(9, 1), CPoint(25, 25));
    EXPECT_TRUE(r.MoveHandleTo(9, CPoint(1000, 30), 1));
    // Twice 1000 is 2000, more than the box is wide, so 400 is kept, while 2 * 30 = 60 fits. The
    // repeated move ends at the same clamped sizes and so reports no change.
    EXPECT_EQ(r.m_cornerWidth, 400); // clamped to the width
    EXPECT_EQ(r.m_cornerHeight, 60);
    EXPECT_FALSE(r.MoveHandleTo(9, CPoint(1000, 30), 1));
    EXPECT_TRUE(r.MoveHandleTo(9, CPoint(-50, -50), 1));
    // Twice -50 would be negative; 1 is the smallest corner that a drag can give.
    EXPECT_EQ(r.m_cornerWidth, 1);
    EXPECT_EQ(r.m_cornerHeight, 1);
    CRectObj plain(RECT{0, 0, 400, 200});
    EXPECT_EQ(plain.GetHandleCount(1), 8);
    // Dragging shows the feedback and leaves the corners as they were.
    NewImage(10, 10);
    // Unequal sizes make it visible if the drag scales the corners for its feedback and does not
    // put them back, or exchanges them.
    r.m_cornerWidth = 80;
    r.m_cornerHeight = 40;
    RECT out{};
    r.DragHandle(m_dc.get(), 8, CPoint(800, 400), 1, &out);
    EXPECT_EQ(r.m_cornerWidth, 80);
    EXPECT_EQ(r.m_cornerHeight, 40);
}

TEST_F(RectTest, QuarterTurnsExchangeTheCorners)
{
    auto rp = Rounded(RECT{0, 0, 400, 200});
    CRectObj& r = *rp;
    r.m_cornerWidth = 80;
    r.m_cornerHeight = 40;
    ASSERT_TRUE(r.SetAngle(90));
    EXPECT_EQ(r.m_cornerWidth, 40);
    EXPECT_EQ(r.m_cornerHeight, 80);
    // Angles are absolute, so going from 90 to 270 is a half turn. Width and height keep their
    // places, and exchanging the corners again would be wrong.
    ASSERT_TRUE(r.SetAngle(270));
    EXPECT_EQ(r.m_cornerWidth, 40);
    EXPECT_EQ(r.m_cornerHeight, 80);
    // An ellipse does not use the corner sizes for its outline, and turning it leaves them alone.
    CRectObj e(RECT{0, 0, 400, 200});
    e.m_shape = CRectObj::ELLIPSE;
    e.m_cornerWidth = 80;
    e.m_cornerHeight = 40;
    ASSERT_TRUE(e.SetAngle(90));
    EXPECT_EQ(e.m_cornerWidth, 80);
}

TEST_F(RectTest, CurvedShapesAreHitOnlyInsideTheirOutline)
{
    // The corner probe is inside the rectangle but outside both curves. For the rounded box the
    // corner's arc has radius 25 about (25, 25), and (4, 4) is about 30 away from there. For the
    // ellipse, 0.98 squared plus 0.96 squared is about 1.9, well over 1.
    const RECT corner{2, 2, 4, 4}, centre{200, 100, 202, 102}, outside{500, 10, 502, 12};
    struct Case {
        int shape;
        bool corner, centre;
    } cases[] = {{CRectObj::RECTANGLE, true, true}, {CRectObj::ELLIPSE, false, true}, {CRectObj::ROUNDRECT, false, true}};
    for (const Case& c : cases) {
        CRectObj r(RECT{0, 0, 400, 200});
        r.m_shape = c.shape;
        EXPECT_EQ(bool(r.Intersects(corner)), c.corner) << c.shape;
        EXPECT_EQ(bool(r.Intersects(centre)), c.centre) << c.shape;
        EXPECT_FALSE(r.Intersects(outside)) << c.shape;
    }
}

TEST_F(RectTest, DrawsItsShapeFilledWithTheBrush)
{
    for (int shape : {CRectObj::RECTANGLE, CRectObj::ROUNDRECT, CRectObj::ELLIPSE}) {
        NewImage(400, 200);
        CRectObj r(RECT{0, 0, 400, 200});
        r.m_shape = shape;
        r.SetLogBrush(BS_SOLID, RGB(0, 0, 255), 0);
        // Without a pen all the ink comes from the brush, so the checks below see the filled shape
        // alone.
        r.SetLogPen(PS_NULL, 5, 5, 0);
        r.Draw(m_dc.get(), 0);
        // RGB keeps red in the low byte while the image keeps blue there, so blue reads as
        // 0x0000FF. The mask removes the alpha byte.
        EXPECT_EQ(m_image.pixel(200, 100) & 0xFFFFFF, 0x0000FFu) << shape;
        EXPECT_EQ(Ink(3, 3), shape == CRectObj::RECTANGLE) << shape;
        // All three shapes touch the middle of the top edge, unlike the corner checked just
        // before.
        EXPECT_EQ(Ink(200, 3), true) << shape;
    }
    // The outline in the pen colour, the empty brush leaving the inside.
    NewImage(400, 200);
    CRectObj e(RECT{10, 10, 390, 190});
    e.m_shape = CRectObj::ELLIPSE;
    e.SetLogBrush(BS_NULL, 0, 0);
    e.SetLogPen(PS_INSIDEFRAME, 6, 6, RGB(255, 0, 0));
    e.Draw(m_dc.get(), 0);
    EXPECT_FALSE(Ink(200, 100));
    // The pen lies inside the frame, so at the top it covers y from 10 to 16, and 12 is within the
    // stroke.
    EXPECT_EQ(m_image.pixel(200, 12) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(RectTest, LbxStyleRoundTripsAndReadsItsDefaults)
{
    auto rp = Rounded(RECT{0, 0, 400, 200});
    CRectObj& r = *rp;
    // Two different sizes show an exchange of X and Y. They are tenths of a point: 35 is 3.5pt and
    // 120 is 12pt.
    r.m_cornerWidth = 35;
    r.m_cornerHeight = 120;
    vx::XmlElement e = NewElement(u"draw:rect");
    ASSERT_TRUE(r.XmlExchange(&m_file, e, TRUE));
    const vx::XmlElement style = XmlGetChildElement(e, u"draw:rectStyle", 0);
    EXPECT_EQ(XmlGetAttrString(u"shape", style, u""), CString(u"ROUNDRECTANGLE"));
    EXPECT_EQ(XmlGetAttrString(u"roundnessX", style, u""), CString(u"3.5pt"));
    EXPECT_EQ(XmlGetAttrString(u"roundnessY", style, u""), CString(u"12pt"));
    CRectObj back;
    ASSERT_TRUE(back.XmlExchange(&m_file, e, FALSE));
    EXPECT_EQ(back.m_shape, CRectObj::ROUNDRECT);
    EXPECT_EQ(back.m_cornerWidth, 35);
    EXPECT_EQ(back.m_cornerHeight, 120);
    EXPECT_EQ(back.m_rect, r.m_rect);

    // No style element: a rectangle, whatever the fields held.
    vx::XmlElement bare = NewElement(u"draw:rect");
    CVxObj(RECT{0, 0, 10, 10}).XmlExchange(&m_file, bare, TRUE);
    CRectObj plain;
    ASSERT_TRUE(plain.XmlExchange(&m_file, bare, FALSE));
    EXPECT_EQ(plain.m_shape, CRectObj::RECTANGLE);

    // An unknown shape and missing roundness take the readers' defaults.
    vx::XmlElement odd = NewElement(u"draw:rect");
    CVxObj(RECT{0, 0, 10, 10}).XmlExchange(&m_file, odd, TRUE);
    XmlSetAttrString(u"shape", u"HEXAGON", m_file.CreateChildElement(u"draw:rectStyle", odd));
    // The object starts rounded with corners of 50, so each value checked below must have been
    // changed by the reading and cannot be left over.
    auto readp = Rounded(RECT{0, 0, 400, 200});
    CRectObj& read = *readp;
    ASSERT_TRUE(read.XmlExchange(&m_file, odd, FALSE));
    EXPECT_EQ(read.m_shape, CRectObj::RECTANGLE);
    EXPECT_EQ(read.m_cornerWidth, 1);
    EXPECT_EQ(read.m_cornerHeight, 1);
}

TEST_F(RectTest, LblRecordIsByteExactAndRoundTrips)
{
    auto rp = Rounded(RECT{10, 20, 410, 220});
    CRectObj& r = *rp;
    // Four different bytes show the byte order, and -2 shows that the sign survives as 0xFFFFFFFE.
    // Neither size fits the box, so this also holds the record to storing and loading them
    // unclamped.
    r.m_cornerWidth = 0x01020304;
    r.m_cornerHeight = -2;
    const std::vector<BYTE> common = shapetest::Store([&](CArchive& ar) { r.CVxObj::Serialize(ar); });
    const std::vector<BYTE> all = shapetest::Store([&](CArchive& ar) { r.Serialize(ar); });
    // Twelve own bytes follow the base part: a version word, the shape word and the two corner
    // sizes, low byte first.
    const std::vector<BYTE> own = Bytes().w16(0).w16(1).w32(0x01020304).w32(0xFFFFFFFE).b;
    ASSERT_EQ(all.size(), common.size() + own.size());
    EXPECT_TRUE(std::equal(common.begin(), common.end(), all.begin()));
    EXPECT_TRUE(std::equal(own.begin(), own.end(), all.begin() + std::ptrdiff_t(common.size())));

    CRectObj back;
    shapetest::Load(all, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_shape, CRectObj::ROUNDRECT);
    EXPECT_EQ(back.m_cornerWidth, 0x01020304);
    EXPECT_EQ(back.m_cornerHeight, -2);
    EXPECT_EQ(back.m_rect, r.m_rect);

    // A shape number the kind does not know reads as a rectangle.
    std::vector<BYTE> odd = common;
    // 7 stands in the shape word; the rest of the record is well formed, so only the shape falls
    // back.
    Bytes tail = Bytes().w16(0).w16(7).w32(5).w32(5);
    odd.insert(odd.end(), tail.b.begin(), tail.b.end());
    CRectObj other;
    shapetest::Load(odd, [&](CArchive& ar) { other.Serialize(ar); });
    EXPECT_EQ(other.m_shape, CRectObj::RECTANGLE);
}

TEST_F(RectTest, OldestRecordsGiveShapePenAndFill)
{
    // The numbers after the name are the record's words in their order, and from shape on come the
    // expected results. Pen widths are quarters of a point turned into tenths: 4 gives 10, 6 gives
    // 15, and 1 gives 2.5, rounded up to 3. The pattern is signed, so 0xFFFF is -1 and takes 0,
    // while 99 is past the table and takes 1.
    struct Case {
        const char* what;
        unsigned code, penStyle, quarters, pattern, noFill;
        int shape;
        UINT pen;
        int width;
        UINT brush;
        int hatch;
        int corner;
    } cases[] = {
        {"rounded", 3, 0, 4, 8, 0, CRectObj::ROUNDRECT, 6, 10, 3, 19, 120},
        {"ellipse", 1, 2, 6, 0, 0, CRectObj::ELLIPSE, 2, 15, 3, 0, 0},
        {"no fill", 0, 1, 1, 5, 1, CRectObj::RECTANGLE, 1, 3, 1, 0, 0},
        {"pattern beyond the table", 9, 0, 0, 99, 0, CRectObj::RECTANGLE, 6, 0, 3, 1, 0},
        {"negative pattern", 2, 0, 0, 0xFFFF, 0, CRectObj::RECTANGLE, 6, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        CRectObj r(RECT{0, 0, 1440, 720});
        // The starting values differ from what the reading must set. Corners of 0 remain 0 unless
        // the record is a rounded box, and the 4 in m_ropMode must turn into 13.
        r.m_cornerWidth = r.m_cornerHeight = 0;
        r.m_logBrush.lbHatch = 0;
        r.m_ropMode = 4;
        const Bytes data = Bytes().w16(c.code).w16(c.penStyle).w16(c.quarters).w16(c.pattern).w16(c.noFill).w16(0).w16(0);
        ASSERT_EQ(r.ReadLegacy(data.b.data(), data.b.size()), 14u) << c.what;
        EXPECT_EQ(r.m_shape, c.shape) << c.what;
        EXPECT_EQ(r.m_logPen.lopnStyle, c.pen) << c.what;
        EXPECT_EQ(r.m_logPen.lopnWidth.x, c.width) << c.what;
        EXPECT_EQ(r.m_logPen.lopnWidth.y, c.width) << c.what;
        EXPECT_EQ(r.m_logBrush.lbStyle, c.brush) << c.what;
        // Without a fill the hatch has no meaning, so it is compared only for the brush style 3.
        if (c.brush == 3)
            EXPECT_EQ(int(r.m_logBrush.lbHatch), c.hatch) << c.what;
        EXPECT_EQ(r.m_ropMode, 13) << c.what;
        // A quarter of 1440 is 360 and of 720 is 180, both over the limit, so each corner becomes
        // 120.
        EXPECT_EQ(r.m_cornerWidth, c.corner) << c.what;
        EXPECT_EQ(r.m_cornerHeight, c.corner) << c.what;
    }
    // A quarter of each side when below 120.
    CRectObj small(RECT{0, 0, 200, 100});
    const Bytes data = Bytes().w16(3).w16(0).w16(0).w16(0).w16(0).w16(0).w16(0);
    ASSERT_EQ(small.ReadLegacy(data.b.data(), data.b.size()), 14u);
    // Each side is taken by itself here, 200 / 4 and 100 / 4. The constructor would use the
    // shorter side for both and give 25 by 25.
    EXPECT_EQ(small.m_cornerWidth, 50);
    EXPECT_EQ(small.m_cornerHeight, 25);
    EXPECT_EQ(small.ReadLegacy(data.b.data(), 13), 0u);
}

TEST_F(RectTest, TypeNamesAndCloneByShape)
{
    const std::pair<int, const char16_t*> names[] = {
        {CRectObj::RECTANGLE, u"Doboz"}, {CRectObj::ROUNDRECT, u"Lekerekített doboz"}, {CRectObj::ELLIPSE, u"Ellipszis"}};
    for (const auto& [shape, name] : names) {
        CRectObj r(RECT{0, 0, 100, 100});
        r.m_shape = shape;
        CString text;
        r.GetTypeName(text);
        EXPECT_EQ(text, CString(name));
        // The clone must carry the shape and the corner size, 100 / 4 = 25, for each kind,
        // including those that do not draw rounded corners.
        std::unique_ptr<CVxObj> copy(r.Clone());
        auto* c = dynamic_cast<CRectObj*>(copy.get());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->m_shape, shape);
        EXPECT_EQ(c->m_cornerWidth, 25);
    }
    CRectObj r;
    EXPECT_EQ(r.HasStyle(0xFFFFFFFF), 0x303Fu);
}

} // namespace
