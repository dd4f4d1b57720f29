// The dash-line drawer: its patterns, dashes that run on across corners, what a null or a thin
// pen draws, the ellipse's curve points and the print compensation.
#include "lineobj_testenv.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/dashline.h"

namespace {

using shapetest::ShapeTest;

class DashTest : public ShapeTest {
protected:
    void Pen(int style, int width, COLORREF colour = 0)
    {
        if (!m_dc)
            NewImage(120, 120);
        m_pen.DeleteObject();
        m_pen.CreatePen(style, width, colour);
        m_dc->SelectObject(&m_pen);
        m_dc->SelectStockObject(NULL_BRUSH);
    }
    CPen m_pen;
};

TEST_F(DashTest, PatternsScaleWithThePenWidth)
{
    using V = std::vector<int>;
    EXPECT_EQ(CDrawDashLine::DashPattern(PS_DASH, 5, false), (V{30, 10}));
    EXPECT_EQ(CDrawDashLine::DashPattern(PS_DOT, 5, false), (V{10, 10}));
    EXPECT_EQ(CDrawDashLine::DashPattern(PS_DASHDOT, 5, false), (V{30, 10, 10, 10}));
    EXPECT_EQ(CDrawDashLine::DashPattern(PS_DASHDOTDOT, 5, false), (V{30, 10, 10, 10, 10, 10}));
    // Round ends: shorter dashes, two-unit dots and wider gaps, the caps filling them.
    EXPECT_EQ(CDrawDashLine::DashPattern(PS_DASH, 5, true), (V{20, 20}));
    EXPECT_EQ(CDrawDashLine::DashPattern(PS_DASHDOTDOT, 5, true), (V{20, 20, 2, 20, 2, 20}));
    for (int style : {PS_SOLID, PS_NULL, PS_INSIDEFRAME, 9})
        EXPECT_TRUE(CDrawDashLine::DashPattern(style, 5, false).empty()) << style;
}

TEST_F(DashTest, RoundEndsComeFromEitherEnd)
{
    Pen(PS_DASH, 5);
    EXPECT_FALSE(CDrawDashLine(m_dc.get(), 0, 16, 0, nullptr).m_roundEnds);
    EXPECT_TRUE(CDrawDashLine(m_dc.get(), 0, 1, 0, nullptr).m_roundEnds);
    EXPECT_TRUE(CDrawDashLine(m_dc.get(), 1, 19, 0, nullptr).m_roundEnds);
    CDrawDashLine d(m_dc.get(), 0, 0, 0, nullptr);
    EXPECT_EQ(d.m_penStyle, PS_DASH);
    EXPECT_EQ(d.m_penWidth, 5);
}

TEST_F(DashTest, DashesRunOnAcrossPolylineCorners)
{
    // Width 3, flat ends: dashes of 18 and gaps of 6. The first segment is 20 long, so the gap
    // begins 2 before the corner and ends 4 after it.
    Pen(PS_DASH, 3);
    const POINT pts[] = {{10, 10}, {30, 10}, {30, 60}};
    CDrawDashLine(m_dc.get(), 0, 0, 0, nullptr).DrawPolyline(m_dc.get(), pts, 3);
    EXPECT_TRUE(Ink(15, 10));
    EXPECT_FALSE(Ink(30, 12)); // the gap carried round the corner
    EXPECT_TRUE(Ink(30, 20));  // the next dash, 4 after the corner
    EXPECT_FALSE(Ink(30, 35)); // its gap: 14 + 18 = 32 to 38
    EXPECT_TRUE(Ink(30, 45));
}

TEST_F(DashTest, DashesRunOnAcrossRectangleCorners)
{
    // The outline starts on the left edge at the bottom and runs right, up, left and down.
    // Inner rectangle (1, 1, 38, 28): the bottom run of 38 ends in a dash 4 into the right side.
    Pen(PS_DASH, 3);
    CDrawDashLine(m_dc.get(), 0, 0, 0, nullptr).DrawRect(m_dc.get(), RECT{0, 0, 40, 30});
    EXPECT_TRUE(Ink(10, 28));
    EXPECT_FALSE(Ink(21, 28)); // gap from 18 to 24
    EXPECT_TRUE(Ink(38, 26));  // the dash that turned the corner
    EXPECT_FALSE(Ink(38, 21)); // then a gap; a restarted pattern would draw a dash here
    EXPECT_TRUE(Ink(38, 10));
}

TEST_F(DashTest, NullPenStrokesNothingAndSolidWidePensStrokeTheWholeLine)
{
    Pen(PS_NULL, 10);
    CDrawDashLine(m_dc.get(), 0, 0, 0, nullptr).DrawLine(m_dc.get(), POINT{10, 50}, POINT{110, 50});
    const POINT pts[] = {{10, 80}, {110, 80}, {110, 110}};
    CDrawDashLine(m_dc.get(), 1, 1, 0, nullptr).DrawPolyline(m_dc.get(), pts, 3);
    EXPECT_EQ(InkCount(), 0);

    Pen(PS_INSIDEFRAME, 10);
    CDrawDashLine(m_dc.get(), 0, 0, 0, nullptr).DrawLine(m_dc.get(), POINT{10, 50}, POINT{110, 50});
    for (int x : {12, 60, 109})
        EXPECT_TRUE(Ink(x, 50)) << x;
    EXPECT_TRUE(Ink(60, 54));
    EXPECT_FALSE(Ink(60, 57));
    // Flat ends stop at the end points; round ones reach beyond them.
    EXPECT_FALSE(Ink(114, 50));
    CDrawDashLine(m_dc.get(), 1, 0, 0, nullptr).DrawLine(m_dc.get(), POINT{10, 20}, POINT{100, 20});
    EXPECT_TRUE(Ink(103, 20));
}

TEST_F(DashTest, DashedEllipseAndRoundedRectangleLeaveGaps)
{
    auto inkOf = [&](int style, bool ellipse) {
        NewImage(120, 120);
        Pen(style, 4);
        CDrawDashLine line(m_dc.get(), 0, 0, 0, nullptr);
        if (ellipse)
            line.DrawEllipse(m_dc.get(), RECT{10, 10, 110, 90});
        else
            line.DrawRoundRect(m_dc.get(), RECT{10, 10, 110, 90}, 40, 30);
        return InkCount();
    };
    for (bool ellipse : {true, false}) {
        const int solid = inkOf(PS_INSIDEFRAME, ellipse);
        const int dashed = inkOf(PS_DASH, ellipse);
        const int dotted = inkOf(PS_DOT, ellipse);
        EXPECT_GT(solid, 0);
        // Dashes of 24 and gaps of 8: about three quarters of the outline.
        EXPECT_LT(dashed, solid * 9 / 10) << ellipse;
        EXPECT_GT(dashed, solid * 6 / 10) << ellipse;
        // Dots of 8 and gaps of 8: about half.
        EXPECT_LT(dotted, solid * 7 / 10) << ellipse;
        EXPECT_GT(dotted, solid * 3 / 10) << ellipse;
    }
}

TEST_F(DashTest, EllipseCurvePoints)
{
    POINT e[13];
    CDrawDashLine::EllipseBezierPoints(RECT{0, 0, 100, 50}, e);
    const POINT want[13] = {{0, 25},   {0, 12},   {23, 0},  {50, 0},   {77, 0},  {100, 12}, {100, 25},
                            {100, 38}, {77, 50}, {50, 50}, {23, 50}, {0, 38},  {0, 25}};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(e[i].x, want[i].x) << i;
        EXPECT_EQ(e[i].y, want[i].y) << i;
    }
}

TEST_F(DashTest, PrintCompensationOnPortraitPagesWithFiveUnitPens)
{
    CVxDoc doc;
    CLayoutPage* page = doc.GetActivePage();
    ASSERT_TRUE(page);
    struct Case {
        const char* what;
        bool printing;
        UINT flags;
        int orientation;
        int style, width;
        bool withDoc;
        int mode;
    } cases[] = {
        {"portrait, 5 units", true, 0x100800, 1, PS_INSIDEFRAME, 5, true, 2},
        {"landscape", true, 0x100800, 0, PS_INSIDEFRAME, 5, true, 0},
        {"other width", true, 0x100800, 1, PS_INSIDEFRAME, 6, true, 0},
        {"not printing", false, 0x100800, 1, PS_INSIDEFRAME, 5, true, 0},
        {"one flag only", true, 0x800, 1, PS_INSIDEFRAME, 5, true, 0},
        {"null pen", true, 0x100800, 1, PS_NULL, 5, true, 0},
        {"no document", true, 0x100800, 1, PS_INSIDEFRAME, 5, false, 0},
    };
    for (const Case& c : cases) {
        NewImage(40, 40);
        m_dc->SetPrinting(c.printing);
        page->m_sheet.m_orientation = c.orientation;
        Pen(c.style, c.width);
        CDrawDashLine d(m_dc.get(), 0, 0, c.flags, c.withDoc ? &doc : nullptr);
        EXPECT_EQ(d.m_compensation, c.mode) << c.what;
    }
}

TEST_F(DashTest, ThinLinesOnPrintMappingsOfAboutTwoHundredDotsAnInch)
{
    struct Case {
        int viewport;
        int width;
        UINT flags;
        bool thin;
    } cases[] = {
        {203, 3, 0x200, true}, {203, 10, 0x200, false}, {300, 3, 0x200, false}, {224, 3, 0x200, true},
        {203, 3, 0, false},
    };
    for (const Case& c : cases) {
        NewImage(40, 40);
        m_dc->SetPrinting(TRUE);
        m_dc->SetMapMode(MM_ANISOTROPIC);
        m_dc->SetWindowExt(720, 720);
        m_dc->SetViewportExt(c.viewport, c.viewport);
        Pen(PS_INSIDEFRAME, c.width);
        EXPECT_EQ(bool(CDrawDashLine(m_dc.get(), 0, 0, c.flags, nullptr).m_thinLine), c.thin) << c.viewport << " " << c.width;
    }
}

} // namespace
