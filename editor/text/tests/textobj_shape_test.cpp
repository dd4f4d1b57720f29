// The text object's shape in the view: handles, tracker, outline, hit rectangle and the area
// it repaints reach the handle size beyond the frame.
#include "drawnimage.h"
#include "textedit_env.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <QtGui/QImage>

namespace {

class ShapeTest : public TextEditTest {
protected:
    void SetUp() override
    {
        TextEditTest::SetUp();
        vx::TextEditViewHooks hooks;
        hooks.handleSize = [](CVxView*) { return 5; };
        vx::SetTextEditViewHooks(hooks);
    }
    void TearDown() override
    {
        vx::SetActiveVxView(nullptr);
        TextEditTest::TearDown();
    }
    // A frame drawn the wrong way round: the shape works on its normalised form.
    static std::unique_ptr<CTextObj> Framed()
    {
        auto t = Text(u"ab");
        t->m_rect = RECT{400, 300, 100, 200};
        return t;
    }
};

TEST_F(ShapeTest, HandleSquaresStandOnTheFrameInflatedByTheHandleSize)
{
    auto t = Framed();
    // The normalised frame inflated by 5 is 95,195 .. 405,305; each square reaches 5 to each side.
    struct Case {
        int handle;
        POINT centre;
    } cases[] = {
        {1, {95, 195}},  {2, {250, 195}}, {3, {405, 195}}, {4, {95, 250}},
        {5, {405, 250}}, {6, {95, 305}},  {7, {250, 305}}, {8, {405, 305}},
    };
    for (const Case& c : cases) {
        const CRect r = t->GetHandleRect(c.handle, FakeView(), 1);
        EXPECT_EQ(r, CRect(c.centre.x - 5, c.centre.y - 5, c.centre.x + 5, c.centre.y + 5)) << c.handle;
    }
    EXPECT_EQ(t->m_rect, CRect(400, 300, 100, 200)) << "the frame is back";
    EXPECT_EQ(t->GetHandleRect(3, nullptr, 1), CRect(400, 300, 100, 200)) << "without a view the frame";
}

TEST_F(ShapeTest, IntersectsReachesTwiceTheActiveViewsHandleSize)
{
    auto t = Framed();
    struct Case {
        RECT probe;
        bool withView, meets;
    } cases[] = {
        {{91, 250, 95, 260}, true, true},     // 9 left of the frame, within 2 x 5
        {{80, 250, 89, 260}, true, false},    // 11 left
        {{250, 305, 260, 309}, true, true},   // below, within 10
        {{91, 250, 95, 260}, false, false},   // no active view: the frame alone
        {{150, 250, 160, 260}, false, true},  // inside
    };
    for (const Case& c : cases) {
        vx::SetActiveVxView(c.withView ? FakeView() : nullptr);
        EXPECT_EQ(bool(t->Intersects(c.probe)), c.meets) << c.probe.left << "," << c.probe.top;
    }
}

TEST_F(ShapeTest, TheShapeIsTheNormalisedFrameAndTheTrackerStandsOutside)
{
    auto t = Framed();
    QImage image(500, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    // Whatever rectangle is asked for, the outline is the frame's.
    dc.SelectStockObject(NULL_BRUSH);
    t->DrawShape(&dc, RECT{10, 10, 20, 20});
    EXPECT_LT(qGray(image.pixel(100, 250)), 128);
    EXPECT_LT(qGray(image.pixel(250, 200)), 128);
    EXPECT_EQ(qGray(image.pixel(15, 10)), 255) << "the rectangle passed in is not drawn";
    image.fill(Qt::white);
    vx::SetActiveVxView(FakeView());
    t->DrawTracker(&dc, 2, 0);
    // The handles sit on the frame inflated by 5: ink at 95,195, none at the frame's own corner.
    EXPECT_LT(qGray(image.pixel(95, 195)), 128);
    EXPECT_LT(qGray(image.pixel(405, 305)), 128);
    EXPECT_EQ(qGray(image.pixel(100 + 6, 200 + 6)), 255);
    image.fill(Qt::white);
    t->DrawTracker(&dc, 3, 0);
    EXPECT_EQ(texttest::InkBounds(image, image.rect()), QRect()) << "other modes draw nothing";
    dc.DeleteDC();
}

TEST_F(ShapeTest, InvalidatingInAViewTakesTwelvePixelsAround)
{
    vx::ScriptMessageBoxes({});
    CVxDoc doc;
    auto* t = AddText(doc, RECT{100, 200, 400, 300});
    RECT asked{};
    int pixels = 0;
    CVxView* where = nullptr;
    vx::TextEditViewHooks hooks;
    hooks.invalidate = [&](CVxView* view, const RECT& r, int px) {
        where = view;
        asked = r;
        pixels = px;
    };
    vx::SetTextEditViewHooks(hooks);
    t->Invalidate(FakeView());
    EXPECT_EQ(where, FakeView());
    EXPECT_EQ(CRect(asked), CRect(100, 200, 400, 300));
    EXPECT_EQ(pixels, 12);
    where = nullptr;
    t->Invalidate(nullptr);
    EXPECT_EQ(where, nullptr) << "without a view every view gets the update hint";
}

} // namespace
