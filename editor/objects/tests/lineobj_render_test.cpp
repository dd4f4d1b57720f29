// A label with one of each box, wave and line kind, read back from its lbx file and drawn at
// 300 dpi, against its checked rendering.
#include "lineobj_testenv.h"
#include "refimage.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/arrowhead.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/waveobj.h"

namespace {

using shapetest::ShapeTest;

// Keeps the label's construction apart from the comparison. The boxes fill the top row, the waves
// the middle one and the point-based shapes the bottom one, without overlapping frames, so a
// difference can be traced to one shape.
class LineRenderTest : public ShapeTest {
protected:
    // The fixture label, 2 by 1.5 inches, built here and saved so that drawing reads it back.
    void Build(CVxDoc& doc)
    {
        auto add = [&](CVxObj* o) {
            o->m_document = &doc;
            doc.GetObjectList()->AddTail(o);
        };
        // One width serves for both size arguments of the pen. The colour arguments stay 0
        // throughout, which is black, so every stroke and solid fill counts as ink later.
        auto box = [&](const RECT& r, int shape, UINT pen, int width, UINT brush, int hatch) {
            auto* o = new CRectObj(r);
            o->m_shape = shape;
            o->SetLogPen(pen, width, width, 0);
            o->SetLogBrush(brush, 0, ULONG_PTR(hatch));
            add(o);
        };
        // Coordinates run to 1440 by 1080 over 2 by 1.5 inches, that is 720 units an inch. The
        // left edge at 36 is therefore 0.05 inch, or 15 pixels at 300 dpi.
        box(RECT{36, 36, 396, 216}, CRectObj::RECTANGLE, PS_INSIDEFRAME, 10, BS_NULL, 0);
        box(RECT{432, 36, 792, 216}, CRectObj::ROUNDRECT, PS_DASH, 10, BS_NULL, 0);
        box(RECT{828, 36, 1188, 216}, CRectObj::ELLIPSE, PS_INSIDEFRAME, 20, BS_SOLID, 0);
        box(RECT{1224, 36, 1404, 216}, CRectObj::ELLIPSE, PS_DOT, 10, BS_NULL, 0);
        auto wave = [&](const RECT& r, int shape) {
            auto* o = new CSineObj(r);
            o->m_shape = shape;
            o->SetLogPen(PS_INSIDEFRAME, 10, 10, 0);
            add(o);
        };
        wave(RECT{36, 288, 696, 468}, CSineObj::SINE);
        wave(RECT{756, 288, 1404, 468}, CSineObj::ARC);
        // The arrow ends are given for closed shapes too, as 0. Points go in one by one, so their
        // order in the list is the order in which the outline runs.
        auto poly = [&](int shape, std::initializer_list<POINT> pts, UINT pen, int width, BYTE begin, BYTE end) {
            auto* o = new CPolyObj;
            o->m_shape = shape;
            o->SetLogPen(pen, width, width, 0);
            o->SetLogBrush(BS_SOLID, 0, 0);
            for (const POINT& p : pts)
                o->AddPoint(CPoint(p), nullptr, FALSE);
            o->m_arrowBegin = begin;
            o->m_arrowEnd = end;
            add(o);
        };
        // Three points are enough for the triangle: the first is not repeated at the end, unlike
        // in an outline that closes itself by hand.
        poly(CPolyObj::POLYGON, {{72, 1008}, {252, 648}, {432, 1008}}, PS_INSIDEFRAME, 10, 0, 0);
        poly(CPolyObj::POLYLINE, {{504, 1008}, {612, 648}, {720, 1008}, {828, 648}}, PS_INSIDEFRAME, 10,
             VX_LINEEND_ARROW_SMALL, VX_LINEEND_ARROW_LARGE);
        poly(CPolyObj::LINE, {{900, 684}, {1368, 684}}, PS_INSIDEFRAME, 20, VX_LINEEND_ARROW_MEDIUM, VX_LINEEND_ROUND);
        poly(CPolyObj::LINE, {{900, 828}, {1368, 972}}, PS_DASHDOT, 15, VX_LINEEND_ROUND, VX_LINEEND_ROUND);
    }
};

TEST_F(LineRenderTest, FixtureLabelMatchesItsCheckedRendering)
{
    CVxDoc made;
    Build(made);
    const CString path(vx::FromUtf8(std::string(m_dir->path()) + "/shapes.lbx").c_str());
    UINT id = 0;
    ASSERT_TRUE(LbxSaveDocument(&made, path, nullptr, 0, &id));
    // A second document is loaded, so the drawing can show only what the file kept; a setting lost
    // in saving or loading turns up as a pixel difference.
    CVxDoc doc;
    ASSERT_TRUE(LbxLoadDocument(&doc, path, nullptr, &id));
    // Four boxes, two waves and four point-based shapes. A lost object fails here by count, before
    // it shows as missing ink.
    ASSERT_EQ(doc.GetObjectList()->GetCount(), 10);

    const QImage image = objtest::DrawAt300Dpi(1440, 1080, [&](CDC& dc) {
        for (POSITION pos = doc.GetObjectList()->GetHeadPosition(); pos;)
            doc.GetObjectList()->GetNextObj(pos)->Draw(&dc, 0);
    });

    const QImage ref = objtest::ReferenceImage("lineobj_shapes_300dpi.png", image);
    ASSERT_FALSE(ref.isNull());
    // The loops below take their limits from the reference but read both images, so the sizes must
    // agree first.
    ASSERT_EQ(ref.size(), image.size());
    // Tolerance: at most 1 % of the inked pixels of the reference may differ (edges of curves
    // of another rasteriser version), and the amount of ink within 2 %.
    auto ink = [](QRgb c) { return qGray(c) < 128; };
    // Differences count in both directions, ink missing and ink added. A shape that merely moved
    // would leave the two totals equal and still raise this count.
    long refInk = 0, drawn = 0, differ = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const bool a = ink(ref.pixel(x, y)), b = ink(image.pixel(x, y));
            refInk += a;
            drawn += b;
            differ += a != b;
        }
    // Guards against an almost empty reference, against which an empty drawing could pass. The
    // limit below is a whole number: 5001 inked pixels allow 50 to differ.
    ASSERT_GT(refInk, 5000);
    EXPECT_LE(differ, refInk / 100) << differ << " of " << refInk;
    EXPECT_NEAR(double(drawn), double(refInk), refInk * 0.02);
}

} // namespace
