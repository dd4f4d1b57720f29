// Arranged text: the guide geometry, the spread of the characters over the range, both file
// forms, the drawing, and art text of older labels turned into arranged text.
#include "drawnimage.h"
#include "font_test_env.h"
#include "lblbytes.h"
#include "vx/document/frameservices.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lblfile.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/arrangepanel.h"
#include "vx/textobj/arttext.h"
#include "vx/textobj/vxstring.h"
#include "vx/ui/res.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using texttest::Contents;
using texttest::DrawOnWhite;
using texttest::InkBounds;
using texttest::Load;
using texttest::Store;

// Feeds the failure messages with a rectangle as left, top, right, bottom: RECT{10, 20, 30, 40}
// gives "10,20,30,40".
std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The layout tests fill glyphs and advances by hand through StraightGuide, so their expected
// numbers depend on no font. The drawing and file tests set a real font and let SetText and
// CreateGuides build the same fields. New objects take their starting values from the shared
// panel, so a test that needs a certain alignment, category or range sets it itself.
class ArrangeTest : public FontEnvTest {
protected:
    // The arranged-text panel is program-wide: each test starts from the profile again, and
    // no font panel outlives the tests.
    void TearDown() override
    {
        // The panels go before the base class takes down the environment that they were used in.
        vx::DeletePanels();
        FontEnvTest::TearDown();
    }
    // Sizes are in tenths of a point, the same for both arguments of SetPoint: the default 200 is
    // 20 points.
    static CVxFontInfo Font(int size = 200)
    {
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(size, size);
        return f;
    }
    // A straight guide of 100 units along the x axis and glyphs of the given advances.
    static void StraightGuide(CArrangeObj& a, std::vector<UINT> advances)
    {
        // Call this on an object that has no guide yet: m_pGuide is a raw pointer and is
        // overwritten here without a delete. The new guide then belongs to the object, and the
        // test must not delete it.
        a.m_nCategory = CArrangeObj::LINE;
        auto* guide = new CPolyObj(RECT{0, 0, 100, 10});
        guide->m_shape = CPolyObj::LINE;
        guide->m_logPen.lopnWidth = POINT{0, 0};
        // The guide runs from x = 0 to x = 100, so one unit is ten per mille of its length. That
        // makes the positions expected below easy to work out by hand.
        guide->AddPoint(CPoint(0, 5), nullptr, FALSE);
        guide->AddPoint(CPoint(100, 5), nullptr, FALSE);
        guide->SetRect(RECT{0, 5, 100, 5});
        a.m_pGuide = guide;
        a.m_glyphs.RemoveAll();
        a.m_advance.RemoveAll();
        // Both arrays grow together, one entry for each character, because the layout pairs a
        // glyph with its advance by index. The glyph number is the same throughout, as only the
        // advances matter to these tests.
        for (UINT v : advances) {
            a.m_glyphs.Add(1);
            a.m_advance.Add(v);
        }
        a.m_nAveCharWidth = 10;
        // The range spans the whole guide, so the free length is 100 less the text.
        a.m_nRangeBegin = 0;
        a.m_nRangeEnd = 100;
    }
};

// ---- guides ------------------------------------------------------------------------------

TEST_F(ArrangeTest, PercentRectanglesTurnWithTheObject)
{
    // The object is 200 wide and 400 high. Unturned, 10 to 30 percent across is 120 to 160 and 20
    // to 40 percent down is 280 to 360. At 90 degrees the percent x runs down the page, 200 + 10 %
    // of 400 = 240, and the percent y runs leftwards from the right edge, 300 - 40 % of 200 = 220.
    struct Case {
        int angle;
        RECT page;
    } cases[] = {
        {0, {120, 280, 160, 360}},
        {90, {220, 240, 260, 320}},
        {180, {240, 440, 280, 520}},
        {270, {140, 480, 180, 560}},
    };
    for (const Case& c : cases) {
        CArrangeObj a(RECT{100, 200, 300, 600});
        a.m_angle = c.angle;
        RECT out;
        // The last argument picks the direction: 0 turns percent into page units, 1 turns page
        // units back into percent. The same angle applies both ways, so the second call has to
        // return the rectangle the first one started from.
        a.PercentRectToRect(out, RECT{10, 20, 30, 40}, 0);
        EXPECT_TRUE(out == c.page) << c.angle << ": " << Str(out);
        RECT back;
        a.PercentRectToRect(back, out, 1);
        EXPECT_TRUE(back == (RECT{10, 20, 30, 40})) << c.angle << ": " << Str(back);
    }
    // A zero width counts as 100 when a page rectangle is turned into percent.
    CArrangeObj thin(RECT{100, 200, 100, 600});
    RECT out;
    // With the width taken as 100, the left edge is (150 - 100) / 100 = 50 percent and the right
    // one 150. The height is a real 400, so the top is (300 - 200) / 400 = 25 percent. Without the
    // substitute the width would be a zero divisor.
    thin.PercentRectToRect(out, RECT{150, 300, 250, 400}, 1);
    EXPECT_TRUE(out == (RECT{50, 25, 150, 50})) << Str(out);
}

TEST_F(ArrangeTest, NewLineGuideRisesAcrossItsRectangle)
{
    CArrangeObj a(RECT{0, 0, 1000, 500});
    a.m_nCategory = CArrangeObj::LINE;
    a.CreateGuides();
    auto* guide = dynamic_cast<CPolyObj*>(a.m_pGuide);
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(a.m_pSubLine, nullptr);
    ASSERT_NE(a.m_pCenterLine, nullptr);
    EXPECT_EQ(guide->m_shape, CPolyObj::LINE);
    // Guide rectangles are kept in percent of the object: on 1000 by 500 units this one covers x
    // from 100 to 900 and y from 300 to 400.
    EXPECT_TRUE(a.m_rcGuide == (RECT{10, 60, 90, 80}));
    EXPECT_TRUE(a.m_rcSubLine == (RECT{10, 20, 90, 40}));
    // The points come back in page units and in drawing order. y grows downwards, so a line from
    // (100, 400) to (900, 300) climbs from the lower left corner of its rectangle to the upper
    // right one.
    const std::vector<POINT> pts = guide->PointsInRect(guide->m_rect);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].x, 100);
    EXPECT_EQ(pts[0].y, 400);
    EXPECT_EQ(pts[1].x, 900);
    EXPECT_EQ(pts[1].y, 300);
}

TEST_F(ArrangeTest, ShapesBecomeGuidesOfTheirCategory)
{
    CRectObj round(RECT{0, 0, 400, 200});
    round.m_shape = CRectObj::ROUNDRECT;
    CArrangeObj fromRound(&round);
    EXPECT_EQ(fromRound.m_nCategory, CArrangeObj::CIRCLE);
    // For a round guide the range is a pair of angles and not of percentages. 270 to 90 crosses
    // zero, so the beginning may be greater than the end.
    EXPECT_EQ(fromRound.m_nRangeBegin, 270);
    EXPECT_EQ(fromRound.m_nRangeEnd, 90);
    ASSERT_NE(fromRound.m_pGuide, nullptr);
    // The object has to hold a guide of its own: the source shape lives on this test's stack and
    // stays with its owner.
    EXPECT_NE(fromRound.m_pGuide, static_cast<CVxObj*>(&round));

    CPolyObj polygon(RECT{0, 0, 400, 200});
    polygon.m_shape = CPolyObj::POLYGON;
    EXPECT_EQ(CArrangeObj(&polygon).m_nCategory, CArrangeObj::POLYLINE);
    CPolyObj line(RECT{0, 0, 400, 200});
    line.m_shape = CPolyObj::LINE;
    EXPECT_EQ(CArrangeObj(&line).m_nCategory, CArrangeObj::LINE);
    CRectObj plain(RECT{0, 0, 400, 200});
    EXPECT_EQ(CArrangeObj(&plain).m_nCategory, CArrangeObj::RECTANGLE);
    // An angle not a multiple of 90 is brought down to one.
    plain.m_angle = 135;
    EXPECT_EQ(CArrangeObj(&plain).m_angle, 90);
}

TEST_F(ArrangeTest, ShapeModeHandlesEditTheGuides)
{
    struct Case {
        int category;
        int count;
    } cases[] = {{CArrangeObj::LINE, 4}, {CArrangeObj::POLYLINE, 6}, {CArrangeObj::CIRCLE, 2}, {CArrangeObj::SINE, 4}};
    for (const Case& c : cases) {
        CArrangeObj a(RECT{0, 0, 1000, 500});
        a.m_nCategory = c.category;
        // Before the guides exist the count is half of what it is afterwards: a LINE goes from 2
        // to 4, a POLYLINE from 3 to 6, a CIRCLE from 1 to 2.
        EXPECT_EQ(a.GetHandleCount(2), c.count / 2) << c.category;
        a.CreateGuides();
        EXPECT_EQ(a.GetHandleCount(2), c.count) << c.category;
        // In mode 0 the count is eight whatever the category, and the guides add nothing to it.
        EXPECT_EQ(a.GetHandleCount(0), 8);
    }
    // The start of a LINE guide dragged to the frame's top-left corner.
    CArrangeObj a(RECT{0, 0, 1000, 500});
    a.m_nCategory = CArrangeObj::LINE;
    a.CreateGuides();
    // Handles are numbered from 1, and the first is the start of the guide: 10 percent of 1000
    // across and 80 percent of 500 down.
    EXPECT_EQ(a.GetHandle(1, 2), CPoint(100, 400));
    // The target lies outside the frame, so both coordinates stop at 0 percent instead of going
    // negative. The end point is not moved, which leaves the right edge at 90.
    EXPECT_TRUE(a.MoveHandleTo(1, CPoint(-50, -50), 2));
    EXPECT_EQ(a.m_rcGuide.left, 0);
    EXPECT_EQ(a.m_rcGuide.top, 0);
    EXPECT_EQ(a.m_rcGuide.right, 90);
    // A ring guide resizes about the centre.
    CArrangeObj ring(RECT{0, 0, 1000, 500});
    ring.m_nCategory = CArrangeObj::CIRCLE;
    ring.CreateGuides();
    EXPECT_EQ(ring.GetHandle(1, 2), CPoint(250, 125));
    // The new corner (100, 50) is 10 percent of the frame in both directions. The opposite corner
    // mirrors it about the centre at 50 percent and lands on 90, so one handle is enough to set
    // the whole ring.
    EXPECT_TRUE(ring.MoveHandleTo(1, CPoint(100, 50), 2));
    EXPECT_TRUE(ring.m_rcGuide == (RECT{10, 10, 90, 90})) << Str(ring.m_rcGuide);
}

TEST_F(ArrangeTest, TextAlongShapeIsOfferedForItsShapes)
{
    CRectObj plain(RECT{0, 0, 10, 10}), ellipse(RECT{0, 0, 10, 10});
    ellipse.m_shape = CRectObj::ELLIPSE;
    CPolyObj poly(RECT{0, 0, 10, 10});
    CArrangeObj other;
    // Command 715 is offered for the plain rectangle but not for the ellipse or the polygon
    // object, while 717 is offered for these three. An object that is already arranged text gets
    // no offer, and a null object is answered with FALSE.
    struct Case {
        CVxObj* obj;
        int command;
        BOOL offered;
    } cases[] = {
        {&plain, 715, TRUE},  {&ellipse, 715, FALSE}, {&poly, 715, FALSE},  {&plain, 717, TRUE},
        {&ellipse, 717, TRUE}, {&poly, 717, TRUE},    {&other, 717, FALSE}, {nullptr, 717, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanAddTextAlongObject(c.obj, c.command), c.offered) << c.command;
}

// ---- layout -------------------------------------------------------------------------------

TEST_F(ArrangeTest, CenteredTextStartsAfterHalfTheFreeLength)
{
    CArrangeObj a(RECT{0, 0, 100, 10});
    StraightGuide(a, {20, 20, 20});
    a.m_nAlignment = CArrangeObj::CENTER;
    int pass = -1;
    // The positions are the centres of the characters, not their left edges. The optional argument
    // receives the alignment that the layout used in the end, which can differ from the one set on
    // the object.
    const std::vector<int> pos = a.ComputeCharPositions(&pass);
    ASSERT_EQ(pos.size(), 3u);
    // 20 free units lead, then the first glyph's centre at 20 + 20 / 2; per mille of 100.
    EXPECT_EQ(pos[0], 300);
    EXPECT_EQ(pos[1], 500);
    EXPECT_EQ(pos[2], 700);
    EXPECT_EQ(pass, CArrangeObj::CENTER);
    a.m_nAlignment = CArrangeObj::LEFT;
    // Aligned left, the first glyph starts at 0 and has its centre at 20 / 2 = 10 units, which is
    // 100 per mille.
    EXPECT_EQ(a.ComputeCharPositions()[0], 100);
    a.m_nAlignment = CArrangeObj::RIGHT;
    // Aligned right, all 40 free units lead: 40 + 10 = 50 units, or 500 per mille.
    EXPECT_EQ(a.ComputeCharPositions()[0], 500);
}

TEST_F(ArrangeTest, OverlongTextLosesGapThenWidth)
{
    // The layout gives up the gap first and narrows the characters only if that is not enough.
    // Three advances of 30 take 90 of the 100 units once the gap is gone. Three of 40 need 120: at
    // 85 percent each is 34 and they take 102, at 84 percent each is 33 and they take 99. Three of
    // 4000 still need 240 at 2 percent.
    struct Case {
        std::vector<UINT> advances;
        int gap;
        int width;    // character width the pass uses
        int alignment;
    } cases[] = {
        // Fits once the gap is gone: no shrinking.
        {{30, 30, 30}, 10, 100, CArrangeObj::CENTER},
        // Still too long without gap: at 84 % each glyph is 33 wide and the text is spread.
        {{40, 40, 40}, 10, 84, CArrangeObj::FITTED},
        // Never fits: the width stops at 2 % and the alignment stays.
        {{4000, 4000, 4000}, 0, 2, CArrangeObj::CENTER},
    };
    for (const Case& c : cases) {
        CArrangeObj a(RECT{0, 0, 100, 10});
        StraightGuide(a, c.advances);
        a.m_nCharGap = c.gap;
        int pass = -1, width = -1;
        a.ComputeCharPositions(&pass, &width);
        EXPECT_EQ(width, c.width) << c.advances[0];
        EXPECT_EQ(pass, c.alignment) << c.advances[0];
        // The gap is dropped for this layout only. The object's own setting must survive, or a
        // text that was once too long would keep its tight spacing after being shortened.
        EXPECT_EQ(a.m_nCharGap, c.gap);
    }
}

TEST_F(ArrangeTest, GuideOfNoLengthPlacesNothing)
{
    CArrangeObj a(RECT{0, 0, 100, 10});
    StraightGuide(a, {20, 20});
    auto* guide = static_cast<CPolyObj*>(a.m_pGuide);
    guide->m_pointCount = 2;
    // Both ends fall on one point, which leaves no length to spread characters over or to divide
    // by. The layout answers with an empty list.
    guide->m_points[1] = guide->m_points[0];
    guide->SetRect(RECT{50, 5, 50, 5});
    EXPECT_TRUE(a.ComputeCharPositions().empty());
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    // Drawing has to cope with glyphs that have no positions: there are still two glyphs here but
    // no entry to index for them.
    a.Draw(&dc, 0);
    dc.DeleteDC();
}

TEST_F(ArrangeTest, MissingSubLineIsABandOfNoHeight)
{
    CArrangeObj a(RECT{0, 0, 2000, 1000});
    a.m_font = Font(240);
    a.m_nCategory = CArrangeObj::LINE;
    a.SetText(u"Sub");
    a.CreateGuides();
    delete a.m_pSubLine;
    // The pointer must be cleared after the delete, because a null pointer is what tells the
    // object that there is no sub line.
    a.m_pSubLine = nullptr;
    int band = -1;
    // The position is in per mille of the guide, so 500 is its middle. The null argument leaves
    // out the point, as only the band height is wanted.
    a.PointOnGuides(500, nullptr, &band);
    EXPECT_EQ(band, 0);
    QImage image;
    ASSERT_NO_FATAL_FAILURE(DrawOnWhite(a, image, 400, 200, SIZE{2000, 1000}, SIZE{400, 200}));
    // The characters keep the font's own height on the guide.
    long ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    // A band of height 0 must not scale the characters down to nothing, so a clear amount of dark
    // pixels has to remain.
    EXPECT_GT(ink, 100);
}

// A combining mark sits over its base: at the pen after the base, moved by its offset from
// shaping, not in the middle of the base's cell.
TEST_F(ArrangeTest, MarksSitOnTheirBase)
{
    CArrangeObj a(RECT{0, 0, 2000, 1000});
    CVxFontInfo f;
    f.SetFace(u"DejaVu Sans", 0);
    f.SetPoint(400, 400);
    a.m_font = f;
    a.m_nCategory = CArrangeObj::LINE;
    // Unicode has no single character for q with an acute accent, so shaping cannot merge the two
    // and the mark stays a glyph of its own. The checks on two glyphs and a zero advance hold the
    // test to that case.
    a.SetText(u"q\u0301");
    a.CreateGuides();
    ASSERT_EQ(a.m_glyphs.GetSize(), 2);
    ASSERT_EQ(a.m_advance[1], 0u);
    QImage image;
    ASSERT_NO_FATAL_FAILURE(DrawOnWhite(a, image, 400, 200, SIZE{2000, 1000}, SIZE{400, 200}));
    // Ink columns of the whole text and of its top part (the accent stands above the "m").
    const QRect text = InkBounds(image, image.rect());
    ASSERT_FALSE(text.isNull());
    // Four pixel rows from the top of the ink are taken as the accent, which works because it
    // stands higher than any part of the base letter.
    const QRect accent = InkBounds(image, QRect(0, text.top(), image.width(), 4));
    ASSERT_FALSE(accent.isNull());
    // The accent lies within the base's columns, right of its middle as an acute does.
    EXPECT_GE(accent.left(), text.left());
    EXPECT_LE(accent.right(), text.right());
    EXPECT_GT(accent.right(), (text.left() + text.right()) / 2);
}

// ---- files --------------------------------------------------------------------------------

class ArrangeXmlTest : public ArrangeTest {
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // m_root without checking it.
    void SetUp() override
    {
        ArrangeTest::SetUp();
        ASSERT_TRUE(m_file.CreateDomDocument(false));
        m_root = m_file.CreateLabelDocument(u"document");
    }
    // Each call appends another element below the root, so one test can read from one element and
    // write to a second without mixing their children.
    vx::XmlElement NewElement() { return m_file.CreateChildElement(u"text:arrangetext", m_root); }
    // Members are destroyed in reverse order, so the root handle goes before the file it came
    // from.
    CLbxFile m_file{nullptr};
    vx::XmlElement m_root;
};

TEST_F(ArrangeXmlTest, MissingAttributesReadTheReaderDefaults)
{
    vx::XmlElement e = NewElement();
    m_file.CreateChildElement(u"text:arrangeTextPosition", e);
    CArrangeObj a;
    ASSERT_TRUE(a.XmlExchange(&m_file, e, FALSE));
    // These values come from the reader and not from a new object's defaults: a new object starts
    // with VCENTER when the profile holds no keys, yet a file without the attribute reads as TOP.
    // Changing them would alter how existing labels look.
    EXPECT_EQ(a.m_nRangeBegin, 270);
    EXPECT_EQ(a.m_nRangeEnd, 90);
    EXPECT_EQ(a.m_nAlignment, CArrangeObj::LEFT);
    EXPECT_EQ(a.m_nVAlignment, CArrangeObj::TOP);
    EXPECT_EQ(a.m_nCharWidth, 100);
    EXPECT_EQ(a.m_nCategory, CArrangeObj::LINE);
    // Read without a guide, it takes its category's guides.
    EXPECT_NE(a.m_pGuide, nullptr);
    EXPECT_NE(a.m_pSubLine, nullptr);
}

TEST_F(ArrangeXmlTest, WrittenObjectReadsBackWithItsGuides)
{
    CArrangeObj a(RECT{0, 0, 2000, 1000});
    a.m_font = Font();
    a.m_nCategory = CArrangeObj::CIRCLE;
    a.m_nRangeBegin = 180;
    a.m_nRangeEnd = 180;
    a.m_bReverse = TRUE;
    a.m_nCharGap = 7;
    // The line break pair comes back as one blank, since the text of the object read below is a
    // single line.
    a.SetText(u"Round\r\nlabel");
    a.CreateGuides();
    vx::XmlElement e = NewElement();
    // The last argument is TRUE to write the object into the element and FALSE to read it from
    // there.
    ASSERT_TRUE(a.XmlExchange(&m_file, e, TRUE));
    const vx::XmlElement style = XmlGetChildElement(e, u"text:arrangeTextStyle", 0);
    EXPECT_EQ(std::u16string(XmlGetAttrString(u"category", style, u"").GetString()), u"CIRCLE");
    EXPECT_EQ(std::u16string(XmlGetAttrString(u"reverse", style, u"").GetString()), u"true");
    const vx::XmlElement guideLine = XmlGetChildElement(e, u"text:guideLine", 0);
    EXPECT_TRUE(XmlGetAttrBool(u"hasLine", guideLine, false));
    EXPECT_TRUE(XmlGetChildElement(guideLine, u"draw:rect", 0));

    CArrangeObj b;
    ASSERT_TRUE(b.XmlExchange(&m_file, e, FALSE));
    EXPECT_EQ(std::u16string(b.m_strText.GetString()), u"Round label");
    EXPECT_EQ(b.m_nCategory, CArrangeObj::CIRCLE);
    EXPECT_EQ(b.m_nRangeBegin, 180);
    EXPECT_TRUE(b.m_bReverse);
    EXPECT_EQ(b.m_nCharGap, 7);
    // This check guards the unchecked cast in the next line. The element is named draw:rect
    // although the guide is an ellipse, so the shape has to come back from inside it.
    ASSERT_NE(dynamic_cast<CRectObj*>(b.m_pGuide), nullptr);
    EXPECT_EQ(static_cast<CRectObj*>(b.m_pGuide)->m_shape, CRectObj::ELLIPSE);
    EXPECT_TRUE(b.m_rcGuide == a.m_rcGuide);
    // Nothing here calls SetText on the second object, so reading must shape the text itself.
    EXPECT_GT(b.m_glyphs.GetSize(), 0);
}

TEST_F(ArrangeXmlTest, FileWithoutGuideLoadsDrawsAndSaves)
{
    vx::XmlElement e = NewElement();
    m_file.CreateTextElement(u"vx:data", u"ABC", e, CString(), false);
    CArrangeObj a;
    // The element carries text but no frame, so the test supplies the rectangle that the percent
    // guides refer to.
    a.m_rect = RECT{0, 0, 1000, 400};
    ASSERT_TRUE(a.XmlExchange(&m_file, e, FALSE));
    ASSERT_NE(a.m_pGuide, nullptr);
    QImage image;
    ASSERT_NO_FATAL_FAILURE(DrawOnWhite(a, image, 200, 100, SIZE{1000, 1000}, SIZE{200, 200}));
    vx::XmlElement out = NewElement();
    ASSERT_TRUE(a.XmlExchange(&m_file, out, TRUE));
    // The guide made up while loading is written out like any other, so the saved element now has
    // one.
    EXPECT_TRUE(XmlGetAttrBool(u"hasLine", XmlGetChildElement(out, u"text:guideLine", 0), false));
}

TEST_F(ArrangeXmlTest, DocumentMakesArrangedTextForItsElement)
{
    vx::XmlElement e = NewElement();
    // The caller owns the new object, hence the smart pointer.
    std::unique_ptr<CVxObj> obj(LbxCreateObjectForElement(e));
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CArrangeObj)));
}

TEST_F(ArrangeTest, ArchiveRecordByVersion)
{
    CArrangeObj a(RECT{0, 0, 1000, 500});
    a.m_font = Font();
    a.SetText(u"A");
    a.CreateGuides();
    // The qualified call writes the base class part alone. Its length tells where the text begins
    // in the full record, so the test needs no fixed offset into the font data.
    const std::vector<BYTE> font80 = Store(80, [&](CArchive& ar) { a.CFontObj::Serialize(ar); });
    const std::vector<BYTE> rec80 = Store(80, [&](CArchive& ar) { a.Serialize(ar); });
    const std::vector<BYTE> str80 = Store(80, [&](CArchive& ar) { ar << CStringW(u"A"); });
    // This must be fatal, as the marker bytes are indexed below. The marker 300 is 0x012C, stored
    // low byte first.
    ASSERT_GT(rec80.size(), font80.size() + str80.size() + 2);
    EXPECT_TRUE(std::equal(str80.begin(), str80.end(), rec80.begin() + long(font80.size())));
    EXPECT_EQ(rec80[font80.size() + str80.size()], 0x2C); // marker 300
    EXPECT_EQ(rec80[font80.size() + str80.size() + 1], 0x01);

    const std::vector<BYTE> font66 = Store(66, [&](CArchive& ar) { a.CFontObj::Serialize(ar); });
    const std::vector<BYTE> rec66 = Store(66, [&](CArchive& ar) { a.Serialize(ar); });
    // Version 66 stores the text as a word with the character count, here 1, then a word for each
    // character, here 0x41 for A. The marker 300 follows directly.
    const std::vector<BYTE> words{0x01, 0x00, 0x41, 0x00, 0x2C, 0x01};
    ASSERT_GT(rec66.size(), font66.size() + words.size());
    EXPECT_TRUE(std::equal(words.begin(), words.end(), rec66.begin() + long(font66.size())));

    // Version 66 has no vertical alignment or centre line: BOTTOM, and none.
    CArrangeObj b;
    // A value other than the expected BOTTOM is set first, so the check proves that reading
    // assigns it.
    b.m_nVAlignment = CArrangeObj::TOP;
    Load(rec66, 66, [&](CArchive& ar) { b.Serialize(ar); });
    EXPECT_EQ(b.m_nVAlignment, CArrangeObj::BOTTOM);
    EXPECT_EQ(b.m_pCenterLine, nullptr);
    EXPECT_NE(b.m_pGuide, nullptr);
    EXPECT_EQ(std::u16string(b.m_strText.GetString()), u"A");

    CArrangeObj c;
    a.m_nVAlignment = CArrangeObj::VCENTER;
    Load(Store(80, [&](CArchive& ar) { a.Serialize(ar); }), 80, [&](CArchive& ar) { c.Serialize(ar); });
    EXPECT_EQ(c.m_nVAlignment, CArrangeObj::VCENTER);
    EXPECT_NE(c.m_pCenterLine, nullptr);
    EXPECT_TRUE(c.m_rcSubLine == a.m_rcSubLine);
}

TEST_F(ArrangeTest, OldArchiveKeepsTextInTheCodePageOfItsFontCharacterSet)
{
    // On a Hungarian system a Japanese text is stored in Shift JIS with the Japanese character
    // set in the font record before it (the face's own set is resolved again on reading); a
    // Hungarian one stays in the ANSI code page.
    struct Case {
        // Each character takes one word with the low byte first, after a word with the count. The
        // first Japanese character is 0x93FA in Shift JIS, so a double-byte code fills a whole
        // word, while a single-byte one leaves the high byte at 0.
        std::u16string text;
        std::vector<BYTE> words;
        BYTE charSet;
    } cases[] = {
        {u"\u65E5\u672C", {0x02, 0x00, 0xFA, 0x93, 0x7B, 0x96}, 128},
        {u"\u0151r", {0x02, 0x00, 0xF5, 0x00, 0x72, 0x00}, 1},
    };
    for (const Case& c : cases) {
        CArrangeObj a(RECT{0, 0, 1000, 500});
        a.m_font = Font();
        a.SetText(CString(c.text.c_str()));
        a.CreateGuides();
        // The object itself holds set 1, so the Japanese set in the record has to be chosen from
        // the text while writing. It goes into the record only, which the next check confirms.
        a.m_font.m_logFont.lfCharSet = 1;
        const std::vector<BYTE> rec = Store(66, [&](CArchive& ar) { a.Serialize(ar); });
        EXPECT_EQ(a.m_font.m_logFont.lfCharSet, 1) << "the object keeps its own set";
        CFontObj font;
        font.m_font = a.m_font;
        font.m_font.m_logFont.lfCharSet = c.charSet;
        // A plain font object with the expected character set gives the length of the part before
        // the text.
        const std::vector<BYTE> head = Store(66, [&](CArchive& ar) { font.CFontObj::Serialize(ar); });
        ASSERT_GT(rec.size(), head.size() + c.words.size());
        EXPECT_TRUE(std::equal(c.words.begin(), c.words.end(), rec.begin() + long(head.size())));
        CArrangeObj b;
        Load(rec, 66, [&](CArchive& ar) { b.Serialize(ar); });
        // Reading depends on the character set in the record: without it the double-byte words
        // could not be turned back into the right characters.
        EXPECT_EQ(std::u16string(b.m_strText.GetString()), c.text);
    }
}

TEST_F(ArrangeTest, DamagedNumbersAreClampedOnReading)
{
    CArrangeObj a(RECT{0, 0, 1000, 500});
    a.m_font = Font();
    a.SetText(u"Damaged");
    a.CreateGuides();
    a.m_nCategory = CArrangeObj::CIRCLE;
    // The extreme values are set directly on the fields and pass through writing as they are; the
    // limits apply when the record is read. A width of 0x7FFFFFFF comes back as 1000, and a range
    // beginning far below zero as -3600, ten full turns.
    a.m_nCharWidth = 0x7FFFFFFF;
    a.m_nCharGap = 0x7FFFFFFF;
    a.m_nRangeBegin = -0x7FFFFFFF;
    a.m_nRangeEnd = 0x7FFFFFFF;
    a.m_rcGuide = RECT{-0x7FFFFFFF, 0, 0x7FFFFFFF, 100};
    CArrangeObj b;
    Load(Store(80, [&](CArchive& ar) { a.Serialize(ar); }), 80, [&](CArchive& ar) { b.Serialize(ar); });
    EXPECT_EQ(b.m_nCharWidth, 1000);
    EXPECT_EQ(b.m_nCharGap, 1000);
    EXPECT_EQ(b.m_nRangeBegin, -3600);
    EXPECT_EQ(b.m_nRangeEnd, 3600);
    EXPECT_EQ(b.m_rcGuide.left, -10000);
    // The layout walks what was read and ends.
    EXPECT_EQ(b.ComputeCharPositions().size(), size_t(b.m_glyphs.GetSize()));
}

// ---- drawing ------------------------------------------------------------------------------

TEST_F(ArrangeTest, RendersMatchTheirCheckedReferences)
{
    struct Case {
        int category;
        int begin, end;
        int valign;
        const char* file;
    } cases[] = {
        {CArrangeObj::ARC, 0, 100, CArrangeObj::BOTTOM, "arrange_arc.png"},
        // Over the top of the ellipse from its left point to its right point.
        {CArrangeObj::CIRCLE, 270, 90, CArrangeObj::BOTTOM, "arrange_circle.png"},
        {CArrangeObj::LINE, 0, 100, CArrangeObj::TOP, "arrange_line_top.png"},
    };
    for (const Case& c : cases) {
        CArrangeObj a(RECT{0, 0, 2000, 1000});
        a.m_font = Font(240);
        a.m_nCategory = c.category;
        a.m_nRangeBegin = c.begin;
        a.m_nRangeEnd = c.end;
        a.m_nVAlignment = c.valign;
        a.m_logPen.lopnStyle = PS_SOLID;
        a.SetText(u"Arranged text");
        a.CreateGuides();
        QImage image;
        ASSERT_NO_FATAL_FAILURE(DrawOnWhite(a, image, 400, 200, SIZE{2000, 1000}, SIZE{400, 200}));
        const std::string refPath = std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/" + c.file;
        // With the variable set, the image is saved first and then compared with itself, so such a
        // run passes without proving anything. Look at the new picture, then run again without the
        // variable.
        if (std::getenv("VX_WRITE_REFERENCE"))
            image.save(QString::fromStdString(refPath));
        QImage ref(QString::fromStdString(refPath));
        ASSERT_FALSE(ref.isNull()) << refPath;
        ASSERT_EQ(ref.size(), image.size());
        auto ink = [](QRgb px) { return qGray(px) < 128; };
        long refInk = 0, differ = 0;
        for (int y = 0; y < ref.height(); ++y)
            for (int x = 0; x < ref.width(); ++x) {
                // Pixels are compared as ink or no ink, split at a grey of 128, so slight
                // differences in smoothing do not count.
                const bool r = ink(ref.pixel(x, y)), i = ink(image.pixel(x, y));
                refInk += r;
                differ += r != i;
            }
        // An almost empty reference would match a drawing that shows nothing, so a minimum of ink
        // is required. It also keeps the tolerance above zero: 1000 ink pixels allow 20 to differ.
        ASSERT_GT(refInk, 300) << c.file;
        // Glyph edges of another rasteriser version may differ a little.
        EXPECT_LE(differ, refInk / 50) << c.file << ": " << differ << " of " << refInk;
    }
}

// ---- defaults ---------------------------------------------------------------------------

TEST_F(ArrangeTest, NewObjectsStartFromTheProfile)
{
    CArrangePanel* panel = GetArrangePanel();
    ASSERT_NE(panel, nullptr);
    // A profile that never held the keys: CENTER across the band, unlike the panel's own value.
    EXPECT_EQ(CArrangePanel().m_vAlignment, CArrangeObj::BOTTOM);
    // New objects copy the panel and do not look at the profile, so the panel must load after
    // every change to the keys and before the next object is made.
    panel->LoadDefaults();
    EXPECT_EQ(CArrangeObj().m_nVAlignment, CArrangeObj::VCENTER);
    // The character gap is stored under the key CharCap. The spelling is part of the profile
    // format: renaming it would lose the saved setting.
    vx::CurrentProfile().WriteProfileInt(u"Objects\\Arrange", u"CharCap", 7);
    vx::CurrentProfile().WriteProfileInt(u"Objects\\Arrange", u"Category", CArrangeObj::SINE);
    panel->LoadDefaults();
    CArrangeObj a;
    EXPECT_EQ(a.m_nCharGap, 7);
    EXPECT_EQ(a.m_nCategory, CArrangeObj::SINE);
    EXPECT_EQ(a.m_logPen.lopnStyle, 5u);
    EXPECT_EQ(a.m_logBrush.lbStyle, 1u);
    // Confirmed settings become the next object's.
    a.m_nCharWidth = 55;
    // Settings travel in two steps: the object's style goes to the panel, then the panel goes to
    // the profile. The two checks below look at each place, first the stored key and then a new
    // object.
    a.SaveStyleToPanel(0xFFFFFFFF, 0, nullptr);
    panel->SaveDefaults();
    EXPECT_EQ(int(vx::CurrentProfile().GetProfileIntW(u"Objects\\Arrange", u"CharWidth", 0)), 55);
    EXPECT_EQ(CArrangeObj().m_nCharWidth, 55);
    // The three panel values this test changed are put back by hand.
    panel->m_charWidth = 100;
    panel->m_charGap = 0;
    panel->m_category = 0;
}

TEST_F(ArrangeTest, StatusRecordAppliesOnlyItsBits)
{
    CArrangeObj a;
    a.m_nAlignment = CArrangeObj::LEFT;
    a.m_nVAlignment = CArrangeObj::TOP;
    a.m_nCharGap = 3;
    a.m_nBaselineOffset = 4;
    CArrangeTxtStatus st;
    st.m_alignment = CArrangeObj::RIGHT;
    st.m_vAlignment = CArrangeObj::BOTTOM;
    st.m_charGap = 30;
    st.m_baseline = 40;
    // All four values in the record differ from the object's, but only the alignment and baseline
    // bits are given. The vertical alignment and the gap must therefore stay at TOP and 3.
    EXPECT_TRUE(a.LoadStyleFromPanel(0x200, VX_ARRANGE_ALIGNMENT | VX_ARRANGE_BASELINE, &st));
    EXPECT_EQ(a.m_nAlignment, CArrangeObj::RIGHT);
    EXPECT_EQ(a.m_nVAlignment, CArrangeObj::TOP);
    EXPECT_EQ(a.m_nCharGap, 3);
    EXPECT_EQ(a.m_nBaselineOffset, 40);
}

// ---- art text -----------------------------------------------------------------------------

TEST_F(ArrangeTest, OldRingArtTextTurnsItsOrientation)
{
    CArtObj art;
    art.m_font = Font();
    art.m_guideStyle = 2;
    art.m_orient = 1;
    art.m_text = u"Ring";
    const std::vector<BYTE> fontPart = Store(66, [&](CArchive& ar) { art.CFontObj::Serialize(ar); });
    std::vector<BYTE> rec = Store(66, [&](CArchive& ar) { art.Serialize(ar); });
    ASSERT_GT(rec.size(), fontPart.size() + 4);
    // The version byte comes right after the font part. Only this byte changes, so the turned
    // orientation and angle below can come from nothing but the version.
    rec[fontPart.size()] = 0; // record version 0
    CArtObj b;
    Load(rec, 66, [&](CArchive& ar) { b.Serialize(ar); });
    EXPECT_EQ(b.m_orient, 4);
    EXPECT_EQ(b.m_angle, art.m_angle + 90);
    EXPECT_EQ(std::u16string(b.m_text.GetString()), u"Ring");
    // Version 1 keeps them.
    CArtObj c;
    Load(Store(66, [&](CArchive& ar) { art.Serialize(ar); }), 66, [&](CArchive& ar) { c.Serialize(ar); });
    EXPECT_EQ(c.m_orient, 1);
    EXPECT_EQ(c.m_angle, art.m_angle);
}

TEST_F(ArrangeTest, ArtTextBeyondItsCellsIsCut)
{
    CArtObj art;
    // The 150 characters must stay more than kMaxChars, or nothing would be cut.
    art.m_text = CString(std::u16string(150, u'x').c_str());
    CArtObj b;
    Load(Store(66, [&](CArchive& ar) { art.Serialize(ar); }), 66, [&](CArchive& ar) { b.Serialize(ar); });
    EXPECT_EQ(b.m_text.GetLength(), CArtObj::kMaxChars);
}

TEST_F(ArrangeTest, ArtTextInARunLoadsAsArrangedText)
{
    auto* art = new CArtObj;
    art->m_font = Font();
    art->m_rect = RECT{0, 0, 600, 300};
    art->m_guideStyle = 2;
    art->m_orient = 1;
    art->m_distance = 1;
    art->m_logBrush.lbColor = RGB(200, 0, 0);
    art->m_text = u"Art";
    // The run takes the art text as its inner object, so the test does not delete it.
    CVxString run(static_cast<CVxObj*>(art));
    const std::vector<BYTE> bytes = Store(80, [&](CArchive& ar) { run.Serialize(ar); });
    CVxString back;
    Load(bytes, 80, [&](CArchive& ar) { back.Serialize(ar); });
    // Reading replaces the art text by an arranged text, so its type changes on the way through
    // the file. The settings are translated too: guide style 2 becomes a CIRCLE with the full
    // range from 180 to 180, and the brush colour becomes the text colour.
    auto* arranged = dynamic_cast<CArrangeObj*>(back.m_pInner);
    ASSERT_NE(arranged, nullptr);
    EXPECT_EQ(std::u16string(arranged->m_strText.GetString()), u"Art");
    EXPECT_EQ(arranged->m_nCategory, CArrangeObj::CIRCLE);
    EXPECT_EQ(arranged->m_nOrient, 2);
    EXPECT_TRUE(arranged->m_bReverse);
    EXPECT_EQ(arranged->m_nRangeBegin, 180);
    EXPECT_EQ(arranged->m_nRangeEnd, 180);
    EXPECT_EQ(arranged->m_font.m_textColor, RGB(200, 0, 0));
    EXPECT_NE(arranged->m_pGuide, nullptr);
    EXPECT_NE(arranged->m_pSubLine, nullptr);
}

TEST_F(ArrangeTest, ArtTextHasNoLbxElementAndSharesTheTypeName)
{
    // The type names come from the user interface pack, so it has to be in place before
    // GetTypeName is called.
    ASSERT_NO_FATAL_FAILURE(UseUiPack());
    CArtObj art;
    // An empty name means that there is no label element for art text. Art text read in a run
    // becomes arranged text, which does have one.
    EXPECT_TRUE(LbxElementNameForObject(&art).IsEmpty());
    CArrangeObj arranged;
    EXPECT_EQ(std::u16string(LbxElementNameForObject(&arranged).GetString()), u"text:arrangetext");
    CString a, b;
    arranged.GetTypeName(a);
    art.GetTypeName(b);
    EXPECT_EQ(std::u16string(a.GetString()), u"Elrendezett szöveg");
    EXPECT_EQ(std::u16string(b.GetString()), u"Elrendezett szöveg");
}

} // namespace
