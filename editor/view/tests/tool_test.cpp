// The editing tools on an offscreen view, driven by mouse and key scripts: the tool commands,
// the Shift constraints, snapping, each drawing tool, the select tool, the text tool's undo
// runs and font keys, the feedback overlay, auto-scroll, and the view commands of the tools.
#include "vx/document/layoutpage.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/document/frameservices.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textobj.h"
#include "vx/base/registry.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/capture.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/res.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include "vx/ui/menu.h"

#include <gtest/gtest.h>

#include <QtGui/QInputMethodEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the text tool tells the property bars.
class BarsRecorder : public viewtest::QuietFrame {
public:
    // Keeps each message with its WPARAM in order of arrival and returns 0, so a test can check
    // afterwards what was sent and in which order.
    LRESULT SendToPropertyBars(UINT m, WPARAM w, LPARAM l) override
    {
        sent.push_back({m, w});
        // The LPARAM counts as a font record only if it is not zero. A font message without a
        // record therefore appears in sent but not in underline, and the two vectors can differ in
        // length. The flag is copied during the call, so no pointer to the record is kept.
        if (m == VXM_FONT_STATUS && l)
            underline.push_back(reinterpret_cast<const CFontStatus*>(l)->m_underline);
        return 0;
    }
    std::vector<std::pair<UINT, WPARAM>> sent;
    std::vector<int> underline;
};

class TestView : public viewtest::WindowedView {
public:
    explicit TestView(CVxDoc* doc) : WindowedView(doc)
    {
        m_bActive = TRUE;
        m_bUntouched = FALSE;
    }
};

// 10 document units a pixel: zoom 750 at 96 dpi; the sheet's origin at client (72, 48).
constexpr int kOriginX = 72, kOriginY = 48;
// Turns document units into a client pixel, as long as the view is not scrolled. At(130, 130) is
// (72 + 13, 48 + 13) = (85, 61). The division drops what is below ten units, so At(305, 305) and
// At(300, 300) are the same pixel, (102, 78).
QPoint At(int x, int y) { return QPoint(kOriginX + x / 10, kOriginY + y / 10); }

class Tools : public viewtest::ToolFixture<TestView, BarsRecorder> {
protected:
    void SetUp() override
    {
        // New objects take the panels' defaults: a case before may have changed them.
        vx::DeletePanels();
        // A fatal failure inside Open returns from Open alone. The macro makes SetUp stop too, so
        // nothing after it runs on a half-opened view.
        ASSERT_NO_FATAL_FAILURE(Open(u"VxToolTest"));
    }

    CVxObjList& Objects() const { return doc->GetActivePage()->m_objects; }
    // New objects go to the tail of the page's list, so this is the newest one. An empty page
    // gives nullptr, because the tail may be asked for only when the list has one.
    CVxObj* Last() const { return Objects().IsEmpty() ? nullptr : static_cast<CVxObj*>(Objects().GetTail()); }
    // The left button counts as held by default, as in the middle of a drag. The polygon test
    // passes Qt::NoButton, since the pointer travels between its clicks with no button down.
    void Move(QPoint p, Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        SendMove(p, held, mods);
    }
    // Puts a rectangle on the page without an undo step, so the tests can count steps from zero
    // after it. The returned pointer stays usable while the object lives; a test that takes the
    // object off the page itself has to delete it.
    CRectObj* AddRect(const RECT& r)
    {
        auto* obj = new CRectObj(r);
        doc->AddObject(obj, FALSE, 0);
        return obj;
    }
};

// ---- the tool state --------------------------------------------------------------------------

TEST_F(Tools, ToolCommandsChooseAndLockTheTools)
{
    struct Case {
        std::vector<UINT> commands;
        int tool;
        BOOL locked;
    };
    // Traced for {827, 827, 829}: the first 827 chooses tool 2, the second locks it, and 829
    // chooses tool 4 and drops the lock. With {827, 827, 821} the last command goes back to tool 0
    // and unlocks, while in {820, 821} the lock set by 820 stays, because tool 0 was already
    // current.
    const Case cases[] = {
        {{826}, 1, FALSE}, {{827}, 2, FALSE}, {{828}, 3, FALSE}, {{829}, 4, FALSE},
        // 831 is the polygon and 830 the curve.
        {{831}, 5, FALSE}, {{830}, 6, FALSE}, {{832}, 7, FALSE},
        // Given twice, a tool is locked; another tool unlocks.
        {{827, 827}, 2, TRUE}, {{827, 827, 829}, 4, FALSE},
        // The select command toggles the lock; 821 changes nothing while selecting.
        {{820}, 0, TRUE}, {{820, 820}, 0, FALSE}, {{820, 821}, 0, TRUE}, {{827, 827, 821}, 0, FALSE},
    };
    for (const Case& c : cases) {
        // The current tool and its lock are shared state outside the view, so both are set back
        // before each case. Otherwise the lock left by one case would change what the next case's
        // first command does.
        vx::CurrentTool() = 0;
        vx::ToolLocked() = FALSE;
        for (UINT id : c.commands)
            Command(id);
        EXPECT_EQ(vx::CurrentTool(), c.tool) << c.commands.size() << " commands ending " << c.commands.back();
        EXPECT_EQ(vx::ToolLocked(), c.locked) << c.commands.back();
    }
}

TEST_F(Tools, ShiftConstrainsMovesAndSquares)
{
    const CPoint o(1000, 1000);
    struct Case {
        CPoint d, move, square;
    };
    // The square takes the longer of the two distances for both axes and keeps the sign of each:
    // (-30, 80) becomes (-80, 80). The move either drops one axis, as (100, 30) becomes (100, 0),
    // or makes both distances equal, as (80, 90) becomes (90, 90).
    const Case cases[] = {
        {{100, 120}, {100, 100}, {120, 120}},  // 45 degrees
        {{10, 120}, {0, 120}, {120, 120}},     // vertical
        {{40, 60}, {0, 60}, {60, 60}},         // vertical: |dy| below 61
        {{100, 50}, {100, 0}, {100, 100}},     // horizontal
        {{100, 30}, {100, 0}, {100, 100}},
        {{80, 90}, {90, 90}, {90, 90}},
        {{100, 40}, {100, 0}, {100, 100}},
        {{-30, 80}, {0, 80}, {-80, 80}},
        {{-100, -120}, {-100, -100}, {-120, -120}},
    };
    for (const Case& c : cases) {
        // The distances are added to an origin away from zero, so a constraint that worked on the
        // absolute point instead of the distance from o would show up: (10, 120) is clearly
        // vertical, but the point (1010, 1120) looks almost diagonal.
        const CPoint p = o + c.d;
        EXPECT_EQ(CVxTool::ConstrainMove(MK_SHIFT, p, o) - o, c.move) << c.d.x << "," << c.d.y;
        EXPECT_EQ(CVxTool::ConstrainSquare(MK_SHIFT, p, o) - o, c.square) << c.d.x << "," << c.d.y;
        // Without MK_SHIFT in the flags both functions give the point back unchanged, even for
        // distances that Shift would bend.
        EXPECT_EQ(CVxTool::ConstrainMove(0, p, o), p);
        EXPECT_EQ(CVxTool::ConstrainSquare(0, p, o), p);
    }
}

TEST_F(Tools, SnappingFollowsTheGridAndThePrintableEdgeButNotWithAlt)
{
    app->WriteProfileInt(u"Layout Settings", u"Grid", 1);
    app->WriteProfileInt(u"Layout Settings", u"GridWidth", 40);
    // The printable area is 2880 x 2160 from 0: the right edge attracts within 20.
    struct Case {
        CPoint in, out;
    };
    // Rounding goes to the nearest grid line, not towards zero: 2859 is 19 above 2840 and 21 below
    // 2880, so it becomes 2840. Below zero the same holds, with -19 going to 0 and -21 to -40. The
    // two coordinates are handled apart, as (2861, 90) going to (2880, 80) shows.
    const Case cases[] = {
        {{19, 21}, {0, 40}}, {{2861, 90}, {2880, 80}}, {{2861, 2141}, {2880, 2160}}, {{2859, 2139}, {2840, 2120}}, {{-19, -21}, {0, -40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVxTool::SnapToGrid(doc.get(), c.in), c.out) << c.in.x << "," << c.in.y;

    // A press with Alt takes the point as it is.
    Command(827);
    // At(130, 130) is pixel (85, 61), which stands for exactly 130 units, so no rounding in the
    // conversion hides the effect of the grid.
    QTest::mousePress(W(), Qt::LeftButton, Qt::AltModifier, At(130, 130));
    // The press already puts the new shape on the page, before any movement, which is why its
    // corner can be read while the button is still down.
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(CRect(Last()->m_rect).TopLeft(), CPoint(130, 130));
    // A release on the pixel of the press takes the shape away again and keeps the tool. The next
    // press can therefore draw another rectangle without a new command.
    QTest::mouseRelease(W(), Qt::LeftButton, Qt::AltModifier, At(130, 130));
    // Without it the press snaps.
    QTest::mousePress(W(), Qt::LeftButton, {}, At(130, 130));
    // 130 lies 10 above the grid line at 120 and 30 below the one at 160, so both coordinates go
    // down to 120.
    EXPECT_EQ(CRect(Last()->m_rect).TopLeft(), CPoint(120, 120));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(130, 130));
}

// ---- drawing tools ---------------------------------------------------------------------------

TEST_F(Tools, EachDrawingToolDrawsItsShapeAndReturnsToSelecting)
{
    struct Case {
        UINT command;
        const CRuntimeClass* cls;
        int shape;
        int toolAfter;
    };
    const Case cases[] = {
        {827, RUNTIME_CLASS(CRectObj), CRectObj::RECTANGLE, 0},
        {828, RUNTIME_CLASS(CRectObj), CRectObj::ROUNDRECT, 0},
        {829, RUNTIME_CLASS(CRectObj), CRectObj::ELLIPSE, 0},
        {832, RUNTIME_CLASS(CFrameObj), -1, 0},
        {826, RUNTIME_CLASS(CPolyObj), CPolyObj::LINE, 0},
        // The curve tool stays after a curve.
        {830, RUNTIME_CLASS(CPolyObj), CPolyObj::POLYLINE, 6},
    };
    for (const Case& c : cases) {
        vx::CurrentTool() = 0;
        // The shapes of the earlier cases stay on the page and in the undo history, so the case
        // compares with the counts taken just before its own drag.
        const int before = int(Objects().GetCount());
        const int steps = Steps();
        Command(c.command);
        Drag(At(200, 200), At(800, 600));
        // This check is fatal because Last() would otherwise return the shape of an earlier case,
        // or nullptr on the first one, and the checks below would look at the wrong object.
        ASSERT_EQ(int(Objects().GetCount()), before + 1) << c.command;
        CVxObj* obj = Last();
        EXPECT_TRUE(obj->IsKindOf(c.cls)) << c.command;
        if (auto* r = DYNAMIC_DOWNCAST(CRectObj, obj)) {
            EXPECT_EQ(r->m_shape, c.shape);
        }
        if (auto* p = DYNAMIC_DOWNCAST(CPolyObj, obj)) {
            EXPECT_EQ(p->m_shape, c.shape);
        }
        CRect r(obj->m_rect);
        // Puts the edges in order, so the comparison does not depend on which corner the tool
        // stores first.
        r.NormalizeRect();
        if (c.command != 826 && c.command != 830) {
            EXPECT_EQ(r, CRect(200, 200, 800, 600)) << c.command;
        }
        EXPECT_EQ(Steps(), steps + 1) << c.command;
        EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ADD);
        EXPECT_EQ(vx::CurrentTool(), c.toolAfter) << c.command;
        // The gesture has to end completely: the view is no longer creating and no window holds
        // the mouse. A capture left behind would also keep the keyboard from the tools.
        EXPECT_FALSE(view->m_bCreating);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(Tools, AClickLeavesNoShapeAndKeepsTheTool)
{
    // The polygon tool is not in this list, because a click is its normal way to add a vertex and
    // does not end the shape. The curve, 830, is not covered here either.
    for (UINT command : {827u, 828u, 829u, 832u, 826u}) {
        vx::CurrentTool() = 0;
        Command(command);
        // The tool is read after the command and compared again after the click, so the loop needs
        // no table that maps command numbers to tools.
        const int tool = vx::CurrentTool();
        // Press and release fall on one pixel. The shape that the press adds has to be gone after
        // the release, and with no undo step, or the user could undo something that was never
        // visible.
        QTest::mouseClick(W(), Qt::LeftButton, {}, At(300, 300));
        EXPECT_TRUE(Objects().IsEmpty()) << command;
        EXPECT_EQ(Steps(), 0) << command;
        EXPECT_EQ(vx::CurrentTool(), tool) << command;
    }
}

TEST_F(Tools, AToolGivenTwiceStaysAfterItsShape)
{
    Command(827);
    // The second command locks the tool. Without it the first drag would return to tool 0, and the
    // second drag would pull a rubber band instead of drawing a rectangle.
    Command(827);
    Drag(At(100, 100), At(500, 400));
    Drag(At(600, 100), At(900, 400));
    EXPECT_EQ(Objects().GetCount(), 2);
    EXPECT_EQ(vx::CurrentTool(), 2);
    EXPECT_TRUE(vx::ToolLocked());
}

TEST_F(Tools, ShiftDragsLinesAlongTheConstraintAndRectanglesSquare)
{
    struct Case {
        UINT command;
        CPoint drag, result;
    };
    const Case cases[] = {
        {826, {100, 30}, {100, 0}},
        {826, {80, 90}, {90, 90}},
        {827, {100, 40}, {100, 100}},
        {827, {-30, 80}, {-80, 80}},
    };
    const CPoint start(1000, 1000);
    for (const Case& c : cases) {
        // Empties the page so that Last() can be nothing but this case's shape; otherwise a drag
        // that drew nothing would be judged by the shape before it.
        Objects().RemoveAll();
        vx::CurrentTool() = 0;
        Command(c.command);
        // The offset of the case is added to the start in document units. All offsets are
        // multiples of ten, so the conversion to pixels and back loses nothing.
        Drag(At(start.x, start.y), At(start.x + c.drag.x, start.y + c.drag.y), Qt::ShiftModifier);
        CVxObj* obj = Last();
        ASSERT_NE(obj, nullptr);
        if (auto* line = DYNAMIC_DOWNCAST(CPolyObj, obj)) {
            // Both end points are read by index below, so a line with another number of points has
            // to stop the test first.
            ASSERT_EQ(line->m_pointCount, 2);
            EXPECT_EQ(line->GetPointInRect(1, line->m_rect) - line->GetPointInRect(0, line->m_rect), c.result)
                << c.drag.x << "," << c.drag.y;
        } else {
            // The rectangle is left as it was drawn, without putting its edges in order, so the
            // direction of the drag can still be checked: a drag by (-30, 80) has to give a width
            // of -80 and a height of 80.
            const CRect r(obj->m_rect);
            EXPECT_EQ(CPoint(r.right - r.left, r.bottom - r.top), c.result) << c.drag.x << "," << c.drag.y;
        }
    }
}

TEST_F(Tools, PolygonsCloseOnTheirFirstVertexEndOnADoubleClickAndLoseVerticesToTheRightButton)
{
    // Moves to the point with no button held before it clicks there, as a hand with a mouse does,
    // so the tool sees the pointer arrive before the press.
    auto clickAt = [&](CPoint p) {
        Move(At(p.x, p.y), Qt::NoButton);
        QTest::mouseClick(W(), Qt::LeftButton, {}, At(p.x, p.y));
    };
    // Closed on the first vertex: the other vertices stay.
    Command(831);
    clickAt({200, 200});
    clickAt({800, 200});
    clickAt({800, 700});
    clickAt({200, 200});
    auto* poly = DYNAMIC_DOWNCAST(CPolyObj, Last());
    ASSERT_NE(poly, nullptr);
    // Four clicks leave three vertices: the last one falls on the first vertex and closes the
    // shape instead of adding a point.
    EXPECT_EQ(poly->m_pointCount, 3);
    EXPECT_EQ(poly->m_shape, CPolyObj::POLYGON);
    EXPECT_EQ(GetCapture(), nullptr);
    // The tool state is static and so outlives the gesture. A finished polygon must not remain in
    // it as the object under construction.
    EXPECT_EQ(CVxTool::State().newObject, nullptr);

    // Three clicks and a double-click on the last: three vertices.
    Objects().RemoveAll();
    Command(831);
    clickAt({200, 200});
    clickAt({800, 200});
    clickAt({800, 700});
    // The double click falls on the pixel of the third click, so it ends the polygon without
    // adding a vertex there. Its release follows explicitly, to leave the button up for the next
    // part.
    QTest::mouseDClick(W(), Qt::LeftButton, {}, At(800, 700));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(800, 700));
    poly = DYNAMIC_DOWNCAST(CPolyObj, Last());
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->m_pointCount, 3);
    EXPECT_EQ(poly->GetPointInRect(2, poly->m_rect), CPoint(800, 700));

    // The right button takes back the last vertex; on the first edge it discards the shape.
    Objects().RemoveAll();
    Command(831);
    clickAt({200, 200});
    clickAt({800, 200});
    clickAt({800, 700});
    poly = DYNAMIC_DOWNCAST(CPolyObj, Last());
    ASSERT_NE(poly, nullptr);
    // While the polygon is being drawn its count is one higher than the number of clicks: three
    // clicks give 4 points. Closing or ending the shape brings the count back to the clicked
    // vertices, as the two parts above show.
    EXPECT_EQ(poly->m_pointCount, 4);
    QTest::mouseClick(W(), Qt::RightButton, {}, At(800, 700));
    EXPECT_EQ(poly->m_pointCount, 3);
    QTest::mouseClick(W(), Qt::RightButton, {}, At(800, 700));
    // Two points are the first edge and nothing more, so the next right click has no vertex to
    // take back and drops the shape as a whole. From here on poly is not read again, since the
    // object may be gone.
    EXPECT_EQ(poly->m_pointCount, 2);
    QTest::mouseClick(W(), Qt::RightButton, {}, At(800, 700));
    EXPECT_TRUE(Objects().IsEmpty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Tools, ARubberBandIsFeedbackOnTheOverlayAndSelectsWhatItEncloses)
{
    CRectObj* a = AddRect(CRect(100, 100, 300, 300));
    CRectObj* b = AddRect(CRect(1000, 1000, 1200, 1200));
    // The press must land on empty paper. On one of the rectangles it would start moving that
    // object instead of pulling a band.
    QTest::mousePress(W(), Qt::LeftButton, {}, At(50, 50));
    Move(At(400, 400));
    // The band is drawn by inversion over the page image, not into the page.
    EXPECT_TRUE(view->HasFeedback());
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(400, 400));
    EXPECT_FALSE(view->HasFeedback());
    // The band runs from (50, 50) to (400, 400). It encloses a, which ends at 300, and stays clear
    // of b, which begins at 1000.
    EXPECT_TRUE(view->IsSelected(a));
    EXPECT_FALSE(view->IsSelected(b));
    // Selecting changes the view and not the document, so nothing is recorded for undo.
    EXPECT_EQ(Steps(), 0);
}

TEST_F(Tools, FeedbackInvertsTheCachedPageImageWithoutRedrawingThePage)
{
    CRectObj* obj = AddRect(CRect(500, 500, 1500, 1500));
    // A solid black fill makes the inside of the object differ from the paper. The checks below
    // tell the two apart by colour alone.
    obj->SetLogBrush(BS_SOLID, RGB(0, 0, 0), 0);
    // Grabs the whole widget anew at each call and reads one pixel. The mask drops the alpha byte
    // of the QRgb value, so only red, green and blue are compared. Inside the lambda the parameter
    // doc hides the fixture's document.
    auto pixel = [&](CPoint doc) {
        const QImage image = W()->grab().toImage();
        const QPoint p = At(doc.x, doc.y);
        return image.pixel(p) & 0xFFFFFFu;
    };
    const QRgb inside = pixel({1000, 1000});
    const QRgb paper = pixel({2000, 2000});
    // If both colours were equal, the comparisons below would hold whether or not the page had
    // been redrawn, so the test stops here.
    ASSERT_NE(inside, paper);
    // A rubber band from (1800, 300): its edge runs through the paper at x = 1800.
    QTest::mousePress(W(), Qt::LeftButton, {}, At(1800, 300));
    Move(At(2500, 2100));
    // The band spans y from 300 to 2100, so its left edge passes through (1800, 2000). Inversion
    // flips all 24 colour bits there, which gives a predictable colour whatever the paper's colour
    // is.
    EXPECT_EQ(pixel({1800, 2000}), paper ^ 0xFFFFFFu);
    // An object changed behind the view's back stays as the cached page shows it while only
    // the feedback moves.
    obj->m_rect = CRect(2200, 500, 2400, 700);
    Move(At(2600, 2100));
    EXPECT_EQ(pixel({1000, 1000}), inside);
    // Once it is invalidated the page is drawn again.
    obj->Invalidate(view.get());
    // The object has already moved when it is invalidated, and (1000, 1000) lies only in its old
    // place. That this pixel turns to paper shows that the redraw is not limited to the object's
    // present rectangle.
    EXPECT_EQ(pixel({1000, 1000}), paper);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(2600, 2100));
    // The band's edge is taken off again after the release and leaves the paper's colour as it was
    // before.
    EXPECT_EQ(pixel({1800, 2000}), paper);
}

TEST_F(Tools, ClicksCycleThroughStackedObjects)
{
    CRectObj* bottom = AddRect(CRect(100, 100, 600, 600));
    CRectObj* top = AddRect(CRect(200, 200, 700, 700));
    // The point lies in both rectangles, since 400 is between 100 and 600 and also between 200 and
    // 700. The first click takes the object added last, the next one the object below it, and the
    // third starts again at the top.
    const QPoint p = At(400, 400);
    QTest::mouseClick(W(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(view->IsSelected(top));
    QTest::mouseClick(W(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(view->IsSelected(bottom));
    EXPECT_FALSE(view->IsSelected(top));
    QTest::mouseClick(W(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(view->IsSelected(top));
    // A plain click replaces the selection, so the cycling must not collect the objects it passes.
    EXPECT_EQ(view->m_selection.GetCount(), 1);
}

TEST_F(Tools, DragsMoveTheSelectionAndCtrlDragsMoveCopies)
{
    CRectObj* obj = AddRect(CRect(100, 100, 600, 600));
    // The drag covers (200, 100), which is added to all four edges: (100, 100, 600, 600) becomes
    // (300, 200, 800, 700).
    Drag(At(300, 300), At(500, 400));
    EXPECT_EQ(CRect(obj->m_rect), CRect(300, 200, 800, 700));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_MOVE);
    Undo()->Undo(1);
    EXPECT_EQ(CRect(obj->m_rect), CRect(100, 100, 600, 600));

    Drag(At(300, 300), At(500, 400), Qt::ControlModifier);
    ASSERT_EQ(Objects().GetCount(), 2);
    EXPECT_EQ(CRect(obj->m_rect), CRect(100, 100, 600, 600));
    CVxObj* copy = Last();
    EXPECT_NE(copy, obj);
    EXPECT_EQ(CRect(copy->m_rect), CRect(300, 200, 800, 700));
    EXPECT_TRUE(view->IsSelected(copy));
    EXPECT_FALSE(view->IsSelected(obj));
    // The copy is a new object for the undo history. The step is an addition, not a move, and the
    // original keeps its place.
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ADD);
}

TEST_F(Tools, AnObjectThatVanishesDuringADragIsNeitherMovedNorRecorded)
{
    CRectObj* obj = AddRect(CRect(100, 100, 600, 600));
    QTest::mousePress(W(), Qt::LeftButton, {}, At(300, 300));
    Move(At(500, 500));
    // FALSE leaves the object alive and hands it to the test, which still reads its rectangle
    // below and deletes it at the end. The release then has to cope with a selected object that is
    // no longer on the page.
    doc->RemoveObject(obj, FALSE);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(500, 500));
    EXPECT_EQ(CRect(obj->m_rect), CRect(100, 100, 600, 600));
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(view->m_selection.IsEmpty());
    delete obj;
}

TEST_F(Tools, AMoveLockedObjectStartsARubberBand)
{
    CRectObj* locked = AddRect(CRect(100, 100, 600, 600));
    locked->m_lock |= VX_LOCK_MOVE;
    // The object is selected beforehand, so that the check further down can see the selection
    // being emptied.
    view->Select(locked, FALSE);
    // A click on it empties the selection and nothing moves.
    Drag(At(300, 300), At(310, 300));
    EXPECT_EQ(CRect(locked->m_rect), CRect(100, 100, 600, 600));
    // The whole drag stays inside the object. The band it pulls does not enclose the object, so
    // the object ends up unselected as well as unmoved.
    Drag(At(300, 300), At(500, 500));
    EXPECT_EQ(CRect(locked->m_rect), CRect(100, 100, 600, 600));
    EXPECT_FALSE(view->IsSelected(locked));
    EXPECT_EQ(Steps(), 0);
    // A band around it selects it.
    Drag(At(50, 50), At(700, 700));
    EXPECT_TRUE(view->IsSelected(locked));
}

TEST_F(Tools, ArrowKeysMoveTheSelectionInOneStepPerPress)
{
    // An arrow key takes its step from GridWidth: with 40, Right moves the left edge from 100 to
    // 140.
    app->WriteProfileInt(u"Layout Settings", u"GridWidth", 40);
    CRectObj* obj = AddRect(CRect(100, 100, 600, 600));
    CRectObj* locked = AddRect(CRect(1000, 100, 1200, 300));
    locked->m_lock |= VX_LOCK_MOVE;
    view->Select(obj, FALSE);
    view->Select(locked, TRUE);
    QTest::keyClick(W(), Qt::Key_Right);
    EXPECT_EQ(CRect(obj->m_rect), CRect(140, 100, 640, 600));
    // The locked object is selected too, but the step passes it by and still moves the other one.
    EXPECT_EQ(CRect(locked->m_rect), CRect(1000, 100, 1200, 300));
    EXPECT_EQ(Steps(), 1);
    // Auto-repeat records nothing more: one undo returns to before the first press.
    QTest::keyPress(W(), Qt::Key_Down, {}, -1);
    // The event is built by hand because its last argument has to mark it as auto-repeat. It is
    // sent while the key is still down, so it belongs to the press before it.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(W(), &repeat);
    // The press and its repeat move by 40 each, so the top goes from 100 to 180. The undo below
    // takes back both at once.
    EXPECT_EQ(CRect(obj->m_rect), CRect(140, 180, 640, 680));
    EXPECT_EQ(Steps(), 2);
    Undo()->Undo(1);
    EXPECT_EQ(CRect(obj->m_rect), CRect(140, 100, 640, 600));
    // Ctrl steps by 4.
    QTest::keyClick(W(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(CRect(obj->m_rect), CRect(136, 100, 636, 600));
}

TEST_F(Tools, ShortcutCharactersChooseTools)
{
    struct Case {
        char key;
        int tool;
    };
    for (const Case c : {Case{'r', 2}, Case{'P', 6}, Case{'o', 5}, Case{'e', 4}, Case{'s', 0}}) {
        QTest::keyClick(W(), c.key);
        // Lets waiting messages run before the tool is read, so that a command which the key only
        // posts has taken effect.
        vx::PumpMessages();
        EXPECT_EQ(vx::CurrentTool(), c.tool) << c.key;
    }
}

TEST_F(Tools, KeysDoNotReachTheToolWhileAWindowHoldsTheMouse)
{
    CRectObj* obj = AddRect(CRect(100, 100, 600, 600));
    view->Select(obj, FALSE);
    // The view itself takes the mouse here without any gesture. The key must then move nothing,
    // although a movable object is selected.
    SetCapture(view->GetSafeHwnd());
    QTest::keyClick(W(), Qt::Key_Right);
    ReleaseCapture();
    EXPECT_EQ(CRect(obj->m_rect), CRect(100, 100, 600, 600));
}

TEST_F(Tools, AGestureScrollsOnTheTimerWhenThePointerLeavesTheView)
{
    // A much wider sheet gives the view room to scroll to the right. The scroll range is worked
    // out again afterwards, because the width is written straight into the sheet.
    doc->GetActivePage()->m_sheet.m_width = 14400;
    view->UpdateScrollSizes(nullptr);
    // The test drives the timers through this clock and needs no real waiting. It exists before
    // the press, so that the gesture's timer starts on it.
    vx::FakeTimerClock clock;
    const int before = view->GetScrollPos(SB_HORZ);
    QTest::mousePress(W(), Qt::LeftButton, {}, At(100, 100));
    // This is a client pixel and not a document point, because what counts is where the pointer is
    // relative to the window's edge.
    Move(QPoint(450, 100));
    clock.Advance(VX_TOOL_TIMER_MS);
    EXPECT_GT(view->GetScrollPos(SB_HORZ), before);
    const int once = view->GetScrollPos(SB_HORZ);
    // The pointer has not moved since the first tick, so the second scroll can come from the timer
    // alone.
    clock.Advance(VX_TOOL_TIMER_MS);
    EXPECT_GT(view->GetScrollPos(SB_HORZ), once);
    QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(450, 100));
    // The release ends the timer.
    const int after = view->GetScrollPos(SB_HORZ);
    clock.Advance(VX_TOOL_TIMER_MS * 3);
    EXPECT_EQ(view->GetScrollPos(SB_HORZ), after);
}

// ---- text tool -------------------------------------------------------------------------------

TEST_F(Tools, TypingIsOneUndoStepUntilACaretKeyStartsTheNext)
{
    Command(823);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(500, 500));
    auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
    ASSERT_NE(text, nullptr);
    // Counted after the click, so whatever the creation of the text records does not enter the
    // comparison.
    const int steps = Steps();
    QTest::keyClicks(W(), "abc");
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ADD_TEXT);
    CString s;
    text->GetText(s);
    EXPECT_EQ(s, CString(u"abc"));
    // The caret key ends the run of typing. The next letter opens a new undo step, although it
    // goes into the same text and is again an addition.
    QTest::keyClick(W(), Qt::Key_Left);
    QTest::keyClick(W(), 'd');
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ADD_TEXT);
}

TEST_F(Tools, DoubleClicksSelectAWordAndWithCtrlTheWholeText)
{
    Command(823);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(300, 300));
    auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(W(), "one two");
    // Puts the caret at the start and leaves no selection, so the range checked below comes from
    // the double click.
    QTest::keyClick(W(), Qt::Key_Home);
    // At this zoom a pixel is a millimetre: the five-pixel handle band would cover the whole
    // line, and a double click there opens the properties.
    view->m_sizeHitTolerance = CSize(10, 10);
    QTest::mouseDClick(W(), Qt::LeftButton, {}, At(305, 305));
    QTest::mouseRelease(W(), Qt::LeftButton, {}, At(305, 305));
    // The selection's start can lie behind its end, depending on the direction in which it was
    // made, so the smaller and the larger value are compared. The word "one" gives 0 and 3; with
    // Ctrl the larger value is 7, the length of "one two".
    EXPECT_EQ(std::min(text->m_selStart, text->m_selEnd), 0);
    EXPECT_EQ(std::max(text->m_selStart, text->m_selEnd), 3);
    QTest::mouseDClick(W(), Qt::LeftButton, Qt::ControlModifier, At(305, 305));
    QTest::mouseRelease(W(), Qt::LeftButton, Qt::ControlModifier, At(305, 305));
    EXPECT_EQ(std::max(text->m_selStart, text->m_selEnd), 7);
}

TEST_F(Tools, F2EditsTheSelectedText)
{
    auto* text = new CTextObj(CRect(100, 100, 900, 400));
    doc->AddObject(text, FALSE, 0);
    text->SetText(u"abc");
    view->Select(text, FALSE);
    QTest::keyClick(W(), Qt::Key_F2);
    EXPECT_EQ(view->m_selectText.m_pTextObj, text);
    EXPECT_EQ(vx::CurrentTool(), VX_TOOL_TEXT);
    // The text is now being edited rather than selected as an object, so it leaves the selection.
    EXPECT_TRUE(view->m_selection.IsEmpty());
}

TEST_F(Tools, TheInputMethodsTextIsTypedAsOneRun)
{
    Command(823);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(500, 500));
    auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
    ASSERT_NE(text, nullptr);
    // Qt asks the focused widget in this way whether it takes input method text. It has to say yes
    // while a text is being edited, or no composition would reach it.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(W(), &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    const int steps = Steps();
    // Carries text that is still being composed and commits nothing, so no undo step may arise
    // from it.
    QInputMethodEvent composing(QString::fromUtf16(u"\u3042"), {});
    QApplication::sendEvent(W(), &composing);
    EXPECT_EQ(Steps(), steps);
    QInputMethodEvent done;
    done.setCommitString(QString::fromUtf16(u"\u3042\u3044"));
    QApplication::sendEvent(W(), &done);
    CString s;
    text->GetText(s);
    // The text holds the two committed characters and no trace of the composed one, and both came
    // in as a single undo step.
    EXPECT_EQ(s, CString(u"\u3042\u3044"));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ADD_TEXT);
}

TEST_F(Tools, DeletingIsOneUndoStepUntilTypingStartsTheNext)
{
    Command(823);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(500, 500));
    auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(W(), "abcd");
    const int steps = Steps();
    // Two deletions in a row form one step of their own, apart from the typing before them. The
    // letter typed afterwards ends that run and starts another.
    QTest::keyClick(W(), Qt::Key_Backspace);
    QTest::keyClick(W(), Qt::Key_Backspace);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_DELETE_TEXT);
    CString s;
    text->GetText(s);
    EXPECT_EQ(s, CString(u"ab"));
    QTest::keyClick(W(), 'x');
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ADD_TEXT);
    // Nothing to delete at the start: no step.
    QTest::keyClick(W(), Qt::Key_Home);
    QTest::keyClick(W(), Qt::Key_Backspace);
    // The count is the same as before Home: a Backspace that removes nothing must not leave an
    // empty step that the user would have to undo.
    EXPECT_EQ(Steps(), steps + 2);
}

TEST_F(Tools, CtrlTabLeavesTheUnderlineAloneAndCtrlUToggles)
{
    Command(823);
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(500, 500));
    ASSERT_NE(view->m_selectText.m_pTextObj, nullptr);
    // Only sent is cleared. The check on underline below therefore covers the whole test so far:
    // neither the click nor Ctrl+Tab may have passed a font record to the bars.
    bars.sent.clear();
    QTest::keyClick(W(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(bars.underline.empty());
    QTest::keyClick(W(), 'U', Qt::ControlModifier);
    ASSERT_EQ(bars.underline.size(), 1u);
    EXPECT_EQ(bars.underline[0], 1);
    // The key's record goes to the bars, and once the view has applied it they read it back.
    const auto record = std::find(bars.sent.begin(), bars.sent.end(), std::make_pair(VXM_FONT_STATUS, WPARAM(0x20)));
    ASSERT_NE(record, bars.sent.end());
    // The search starts at the record found above and not at the beginning, so it checks the order
    // too: the message with -1 has to come after the key's own record.
    EXPECT_NE(std::find(record, bars.sent.end(), std::make_pair(VXM_FONT_STATUS, WPARAM(-1))), bars.sent.end());
}

TEST_F(Tools, DraggingSelectedTextCopiesWithCtrlAndMovesWithout)
{
    // Makes a text with the text tool and leaves all of it selected. The selection is what the
    // drags below pick up.
    auto typeText = [&](CPoint at, const char* chars) {
        Command(823);
        QTest::mouseClick(W(), Qt::LeftButton, {}, At(at.x, at.y));
        auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
        QTest::keyClicks(W(), chars);
        text->SetCaretFromPoint(view.get(), 0, 0x7FFFFFFF);
        return text;
    };
    // Finds the middle of the text, makes sure that it lies on the selection and returns it as a
    // client pixel. The hit test has to come first, because DocToClientPoint converts the point in
    // place and HitTest works in document units.
    auto onSelection = [&](CTextObj* text) {
        CPoint c((text->m_rect.left + text->m_rect.right) / 2, (text->m_rect.top + text->m_rect.bottom) / 2);
        EXPECT_EQ(text->HitTest(c, view.get(), 2), VX_HIT_SELECTION);
        view->DocToClientPoint(c);
        return QPoint(int(c.x), int(c.y));
    };
    auto textOf = [](CVxObj* obj) {
        CString s;
        obj->GetText(s);
        return s;
    };
    CTextObj* source = typeText({300, 300}, "hello");
    ASSERT_NE(source, nullptr);
    Drag(onSelection(source), At(1500, 1500), Qt::ControlModifier);
    ASSERT_EQ(Objects().GetCount(), 2);
    EXPECT_EQ(textOf(source), CString(u"hello"));
    EXPECT_EQ(textOf(Last()), CString(u"hello"));
    // The new text takes over as the one being edited, so typing goes on in the copy and not in
    // the source.
    EXPECT_EQ(view->m_selectText.m_pTextObj, Last());

    // Without Ctrl the text moves, and the emptied source goes.
    Command(821);
    Objects().RemoveAll();
    source = typeText({300, 300}, "abc");
    ASSERT_NE(source, nullptr);
    Drag(onSelection(source), At(1500, 1500));
    ASSERT_EQ(Objects().GetCount(), 1);
    // The pointers are compared, but source is not dereferenced, since the emptied text may no
    // longer exist.
    EXPECT_NE(Last(), source);
    EXPECT_EQ(textOf(Last()), CString(u"abc"));
}

TEST_F(Tools, ADragOfMoreThanNinePixelsMakesAFramedText)
{
    Command(823);
    Drag(At(500, 500), At(1500, 1200));
    auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
    ASSERT_NE(text, nullptr);
    // Both sides are well over nine pixels, 100 by 70, so the drag itself becomes the frame of the
    // text.
    EXPECT_EQ(CRect(text->m_rect), CRect(500, 500, 1500, 1200));
    EXPECT_EQ(text->m_control, VX_LONGTEXTFIXED);
    EXPECT_EQ(text->m_horizontalAlignment, VX_HALIGN_JUSTIFY);
    EXPECT_EQ(text->m_verticalAlignment, VX_VALIGN_CENTER);
    // Nine pixels one way: the point text stays.
    Command(821);
    Command(823);
    // This drag is 90 pixels wide but only 9 high. Nine is not more than nine, so one short side
    // is enough to keep it a point text.
    Drag(At(1800, 1500), At(2700, 1590));
    text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->m_control, VX_LONGTEXTFIXED);
}

// ---- view commands of this part ----------------------------------------------------------------

TEST_F(Tools, TheWebPageOpensTheSelectedTextElseTheConfiguredAddress)
{
    std::vector<CString> opened;
    // Takes the place of the real opener, so the test records the addresses and starts no browser.
    CVxView::SetUrlOpener([&](const CString& a) { opened.push_back(a); });
    app->WriteProfileString(u"Path", u"URL", u"http://labels.example/help");
    auto* text = new CTextObj(CRect(100, 100, 900, 400));
    doc->AddObject(text, FALSE, 0);
    text->SetText(u"example");
    view->Select(text, FALSE);
    Command(802);
    view->Select(nullptr, FALSE);
    Command(802);
    // The opener holds a reference to the local vector, so it has to go before the test ends. It
    // is reset ahead of the fatal check below, which could leave the function early.
    CVxView::SetUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], CString(u"example"));
    EXPECT_EQ(opened[1], CString(u"http://labels.example/help"));
}

TEST_F(Tools, TheOleInsertIsDisabledAndInsertsNothing)
{
    struct State : CCmdUI {
        // Notes what the update handler decides. The flag starts as TRUE, so a FALSE afterwards
        // must have come from a call to Enable.
        void Enable(BOOL on) override { enabled = on; }
        BOOL enabled = TRUE;
    } state;
    state.m_nID = 57856;
    state.DoUpdate(view.get(), FALSE);
    EXPECT_FALSE(state.enabled);
    // The command is sent although its update handler disables it, to show that the handler does
    // nothing even if it is reached.
    Command(57856);
    EXPECT_EQ(view->SendMessage(0x46F, 0, -1), 0);
    EXPECT_TRUE(Objects().IsEmpty());
    EXPECT_EQ(Steps(), 0);
}

// ---- table walk --------------------------------------------------------------------------------

class Grid : public vx::IVxTableGrid {
public:
    // 3 columns, 3 rows; the cell (1, 1) spans two rows.
    int Columns() const override { return 3; }
    int Rows() const override { return 3; }
    // Answers with the cell that covers a position, given as column, row, column span and row
    // span. Asking for (1, 2) gives {1, 1, 1, 2}, the start of the tall cell. It does not check
    // the range, so a walk has to keep within Columns and Rows itself.
    bool FindCellCovering(int column, int row, vx::VxTableCellPos& out) const override
    {
        if (column == 1 && (row == 1 || row == 2)) {
            out = {1, 1, 1, 2};
            return true;
        }
        out = {column, row, 1, 1};
        return true;
    }
};

TEST_F(Tools, TableKeysFollowTheAngleAndTheWalkWrapsAndSteps)
{
    // At 90 degrees Up is the logical left, Left the logical down.
    EXPECT_EQ(vx::TableDirectionOfKey(90, VK_UP), VK_LEFT);
    // The last two of these checks use angles between the quarter turns: 300 behaves like 270,
    // where Right is the logical down, and 45 like 0, where the keys keep their meaning.
    EXPECT_EQ(vx::TableDirectionOfKey(90, VK_LEFT), VK_DOWN);
    EXPECT_EQ(vx::TableDirectionOfKey(180, VK_LEFT), VK_RIGHT);
    EXPECT_EQ(vx::TableDirectionOfKey(300, VK_RIGHT), VK_DOWN);
    EXPECT_EQ(vx::TableDirectionOfKey(45, VK_UP), VK_UP);
    // At the quarter turns the two functions undo each other for all four arrows: turning a
    // direction into a key and back gives the same direction.
    for (int angle : {0, 90, 180, 270})
        for (UINT key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN})
            EXPECT_EQ(vx::TableDirectionOfKey(angle, vx::TableKeyForDirection(angle, key)), key);

    const Grid grid;
    struct Case {
        vx::VxTableCellPos from;
        UINT key;
        bool shift;
        bool found;
        int column, row;
    };
    // Tab from (3, 1) runs past the last column to position (1, 2), which the tall cell covers, so
    // the walk ends at (1, 1). Enter from the tall cell goes to row 1 + 2 = 3. Arrows do not wrap:
    // Left from (1, 1) finds nothing.
    const Case cases[] = {
        {{3, 2, 1, 1}, VK_TAB, false, true, 1, 3},    // Tab wraps to the next row
        {{3, 1, 1, 1}, VK_TAB, false, true, 1, 1},    // onto the cell that spans it
        {{2, 1, 1, 1}, VK_TAB, true, true, 1, 1},     // Shift+Tab to the left
        {{1, 3, 1, 1}, VK_TAB, true, true, 3, 2},     // and wraps to the row above
        {{3, 3, 1, 1}, VK_TAB, false, false, 0, 0},   // the last cell
        {{1, 1, 1, 1}, VK_TAB, true, false, 0, 0},    // the first cell
        {{1, 1, 1, 2}, VK_RETURN, false, true, 1, 3}, // Enter steps by the row span
        {{2, 2, 1, 1}, VK_RETURN, true, true, 2, 1},
        {{2, 1, 1, 1}, VK_LEFT, false, true, 1, 1},
        {{1, 1, 1, 1}, VK_LEFT, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        vx::VxTableCellPos to;
        const bool found = vx::WalkTableCell(grid, c.from, c.key, c.shift, to);
        EXPECT_EQ(found, c.found) << c.from.column << "," << c.from.row << " key " << c.key;
        // The target is compared only if a cell was found, since the walk promises nothing about
        // it otherwise; those cases carry 0, 0 as a filler.
        if (found && c.found) {
            EXPECT_EQ(to.column, c.column);
            EXPECT_EQ(to.row, c.row);
        }
    }
}

TEST_F(Tools, AnObjectDraggedOntoAFreeTableCellGoesIntoIt)
{
    auto* table = new CTableObj(CRect(1000, 100, 2000, 1100));
    table->SetGridSize(2, 2);
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 2; ++column)
            table->AddCell(column, row);
    // Spreads the cells over the table's rectangle once they all exist. Each is then 500 by 500,
    // so the first covers (1000, 100) to (1500, 600) and (1250, 350) is its middle.
    table->ScaleGridToRect();
    doc->AddObject(table, FALSE, 0);
    CRectObj* obj = AddRect(CRect(100, 100, 300, 300));
    const int cell = table->HitTest(CPoint(1250, 350), view.get(), 2);
    ASSERT_TRUE(table->IsCellFreeAt(CPoint(1250, 350), view.get())) << cell;
    Drag(At(200, 200), At(1250, 350));
    EXPECT_EQ(Objects().GetCount(), 1);
    // The object now belongs to the cell, so the page's own list holds the table alone. Nothing is
    // recorded as added or deleted; the whole change is one move.
    EXPECT_EQ(Objects().FindObj(obj), nullptr);
    EXPECT_FALSE(table->IsCellFreeAt(CPoint(1250, 350), view.get()));
    EXPECT_TRUE(view->IsSelected(table));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_MOVE);
}

TEST_F(Tools, TheTableCommandsReachTheSelectedCellsThroughTheTableTool)
{
    auto* table = new CTableObj(CRect(1000, 100, 2000, 1100));
    table->SetGridSize(3, 2);
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 3; ++column)
            table->AddCell(column, row);
    // Two of the three objects lie in the block from (1, 1) to (2, 2). The third, in (3, 1), lies
    // outside it and shows that the commands stay within the block.
    table->FindCell(1, 1, FALSE)->AttachObject(new CRectObj(CRect(0, 0, 10, 10)));
    table->FindCell(2, 2, FALSE)->AttachObject(new CRectObj(CRect(0, 0, 10, 10)));
    table->FindCell(3, 1, FALSE)->AttachObject(new CRectObj(CRect(0, 0, 10, 10)));
    doc->AddObject(table, FALSE, 0);
    view->Select(table, FALSE);
    view->SetCellTarget(table, table->MakeCellId(1, 1));
    // The target cell is the anchor and this is the opposite corner, so columns 1 to 2 and rows 1
    // to 2 are selected.
    view->m_selectTable.SetEnd(table->MakeCellId(2, 2));
    ITableTool* tool = vx::ActiveTableTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetAnchorCell(), CPoint(1, 1));
    CVxObjList list;
    EXPECT_TRUE(tool->CollectSelectedCellObjects(list));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(tool->DeleteSelectedCellObjects());
    EXPECT_EQ(table->FindCell(1, 1, FALSE)->m_object, nullptr);
    EXPECT_NE(table->FindCell(3, 1, FALSE)->m_object, nullptr);
    tool->SelectCell(3, 2);
    EXPECT_EQ(tool->GetAnchorCell(), CPoint(3, 2));
    // Outside the grid nothing changes.
    tool->SelectCell(4, 1);
    // The table has three columns, so column 4 is refused and the anchor stays on the last valid
    // cell instead of being cut to the edge.
    EXPECT_EQ(tool->GetAnchorCell(), CPoint(3, 2));
}

TEST_F(Tools, TheTextToolTypesIntoTheTableCellUnderThePointer)
{
    auto* table = new CTableObj(CRect(1000, 100, 2000, 1100));
    table->SetGridSize(2, 1);
    table->AddCell(1, 1);
    table->AddCell(2, 1);
    table->ScaleGridToRect();
    doc->AddObject(table, FALSE, 0);
    Command(823);
    // With two columns the first cell runs from 1000 to 1500, so this point is in its middle.
    QTest::mouseClick(W(), Qt::LeftButton, {}, At(1250, 600));
    auto* text = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(view->m_selectText.m_pTable, table);
    EXPECT_EQ(table->FindCell(1, 1, FALSE)->m_object, text);
    QTest::keyClicks(W(), "ab");
    CString s;
    text->GetText(s);
    EXPECT_EQ(s, CString(u"ab"));
    // The text belongs to the cell and not to the page, whose list still holds nothing but the
    // table.
    EXPECT_EQ(Objects().GetCount(), 1);
}

// What is typed into a cell takes the cell's frame while it is typed (a table that does not
// follow its contents), by either way into the cell: the text tool's click or the first key
// on a cell chosen with the table tool.
TEST_F(Tools, TextTypedIntoACellFillsTheCellAtOnce)
{
    enum class Way { TextToolClick, TableToolKey };
    for (Way way : {Way::TextToolClick, Way::TableToolKey}) {
        const char* what = way == Way::TextToolClick ? "text tool" : "table tool";
        auto* table = new CTableObj(CRect(1000, 100, 2000, 1100));
        table->m_autoSize = FALSE;
        table->SetGridSize(2, 1);
        table->AddCell(1, 1);
        table->AddCell(2, 1);
        table->ScaleGridToRect();
        doc->AddObject(table, FALSE, 0);
        if (way == Way::TextToolClick) {
            Command(823);
            QTest::mouseClick(W(), Qt::LeftButton, {}, At(1750, 600));
        } else {
            // Sets up by hand what the user reaches by clicking into a table: the table selected,
            // the table tool current and the second cell as its target. The cell is still empty,
            // so the first key has to create the text.
            view->Select(table, FALSE);
            view->m_nHandleMode = 2;
            vx::CurrentTool() = VX_TOOL_TABLE;
            view->SetCellTarget(table, table->MakeCellId(2, 1));
        }
        QTest::keyClicks(W(), "ab");
        CTableCell* cell = table->FindCell(2, 1, FALSE);
        auto* text = DYNAMIC_DOWNCAST(CTextObj, cell->m_object);
        ASSERT_NE(text, nullptr) << what;
        CString s;
        text->GetText(s);
        EXPECT_EQ(s, CString(u"ab")) << what;
        // The cell's rectangle is asked for after the typing, so the text is compared with the
        // cell as it is now.
        EXPECT_EQ(CRect(text->m_rect), CRect(table->GetCellRect(cell, 0))) << what;
        EXPECT_EQ(table->FindCell(1, 1, FALSE)->m_object, nullptr) << what;
        view->SendMessage(WM_COMMAND, 820, 0);
        // The view drops the table before the document removes it, so the selection does not point
        // at a removed object and the second way starts on an empty page.
        view->Select(nullptr, FALSE);
        doc->RemoveObject(table, TRUE);
    }
}

// New texts on a 62 mm tape with automatic length, as the insert command and the vertical
// text tool make them: each lies on the tape, and a second one beside or below the first.
TEST_F(Tools, NewTextsOnATapeStayOnItAndApartFromEachOther)
{
    struct Case {
        const char* what;
        int orientation;           // 0 landscape, 1 portrait
        std::vector<UINT> second;  // commands after the second insert, before typing
        bool secondVertical;
    };
    const Case cases[] = {
        {"landscape, two texts", 0, {}, false},
        {"landscape, the second made vertical", 0, {VX_ID_TOOL_VTEXT}, true},
        {"portrait, two texts", 1, {}, false},
    };
    for (const Case& c : cases) {
        CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
        sheet.m_mediaKind = 0;
        sheet.m_orientation = c.orientation;
        sheet.m_autoLength = TRUE;
        sheet.m_width = 1757;
        sheet.m_height = 28342;
        sheet.m_margins = RECT{43, 84, 44, 1};
        // Read after the orientation and the sizes are set and before any text exists, so both
        // texts are measured against the same sheet.
        const CRect paper = sheet.GetPaperRect();
        std::vector<CTextObj*> texts;
        for (int i = 0; i < 2; ++i) {
            Command(6012);
            // Only the second text gets the extra commands, and before its first letter, so it is
            // typed vertically from the start instead of being turned later.
            if (i == 1)
                for (UINT id : c.second)
                    Command(id);
            QTest::keyClicks(W(), i == 0 ? "One" : "Two");
            texts.push_back(DYNAMIC_DOWNCAST(CTextObj, Last()));
            // Ends the typing, so the next insert makes a text of its own instead of the keys
            // going on in this one.
            Command(820);
        }
        ASSERT_NE(texts[0], nullptr) << c.what;
        ASSERT_NE(texts[1], nullptr) << c.what;
        EXPECT_EQ(texts[1]->m_vertical != FALSE, c.secondVertical) << c.what;
        for (CTextObj* text : texts) {
            CRect r(text->m_rect);
            r.NormalizeRect();
            EXPECT_TRUE(r.left >= paper.left && r.top >= paper.top && r.right <= paper.right && r.bottom <= paper.bottom)
                << c.what << ": text " << (text == texts[0] ? 1 : 2) << " at " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
        }
        CRect a(texts[0]->m_rect), b(texts[1]->m_rect), both;
        a.NormalizeRect();
        b.NormalizeRect();
        // IntersectRect returns FALSE when the two have no area in common, so texts that merely
        // touch along an edge still count as apart.
        EXPECT_FALSE(both.IntersectRect(&a, &b)) << c.what << ": " << a.left << "," << a.top << " - " << a.right << "," << a.bottom << " and " << b.left << "," << b.top << " - " << b.right << "," << b.bottom;
        view->Select(nullptr, FALSE);
        for (CTextObj* text : texts)
            doc->RemoveObject(text, TRUE);
    }
}

TEST_F(Tools, TheTableToolWalksCellsByTheTablesAngleTabAndEnter)
{
    auto* table = new CTableObj(CRect(100, 100, 2100, 1600));
    table->SetGridSize(3, 3);
    // The first column's first cell spans two rows.
    table->AddCell(1, 1, 1, 2);
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            if (!(column == 1 && row <= 2))
                table->AddCell(column, row);
    table->AddCell(1, 3);
    doc->AddObject(table, FALSE, 0);
    view->Select(table, FALSE);
    view->m_nHandleMode = 2;
    vx::CurrentTool() = VX_TOOL_TABLE;
    struct Case {
        int angle;
        CPoint from;
        int key;
        CPoint to;
    };
    // At 90 degrees Left means the logical down, so it leads from (2, 2) to (2, 3). Return from
    // (1, 1) adds the cell's span of two rows and arrives at (1, 3).
    const Case cases[] = {
        {90, {3, 2}, Qt::Key_Up, {2, 2}},     // at 90 degrees Up is the logical left
        {90, {2, 2}, Qt::Key_Left, {2, 3}},   // and Left the logical down
        {0, {2, 2}, Qt::Key_Up, {2, 1}},
        {0, {3, 2}, Qt::Key_Tab, {1, 3}},     // Tab wraps to the next row
        {0, {1, 1}, Qt::Key_Return, {1, 3}},  // Enter steps by the row span
        {0, {3, 3}, Qt::Key_Tab, {3, 3}},     // the last cell stays
    };
    for (const Case& c : cases) {
        table->m_angle = c.angle;
        // Each case starts from its own cell, whatever cell the case before it ended on.
        view->SetCellTarget(table, table->MakeCellId(c.from.x, c.from.y));
        QTest::keyClick(W(), Qt::Key(c.key));
        EXPECT_EQ(table->DecodeCellId(view->m_nHandleCell), c.to) << c.angle << " from " << c.from.x << "," << c.from.y;
    }
}

} // namespace

namespace {

TEST_F(Tools, ARightClickShowsTheContextMenuAndSelectsTheObjectUnderIt)
{
    // The real button press and release over the view, as the window system sends them.
    CRectObj* rect = AddRect(CRect(200, 200, 1200, 1000));
    struct Shown {
        int items;
        POINT at;
    };
    std::vector<Shown> shown;
    // Stands in for the menu on the screen and notes its size and place. The items are counted
    // during the call, while the menu is sure to exist. Returning 0 means that nothing was chosen,
    // so no command runs.
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT pt, HWND) {
        shown.push_back({GetMenuItemCount(menu), pt});
        return 0u;
    });
    struct Case {
        int tool;
        QPoint at;
        bool menu;
    } cases[] = {
        {VX_TOOL_SELECT, At(700, 600), true}, // over the object
        {VX_TOOL_SELECT, At(2000, 1800), true}, // on the empty sheet
        {VX_TOOL_LINE, At(700, 600), false}, // the line tool shows none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        shown.clear();
        view->Select(nullptr, FALSE);
        vx::CurrentTool() = c.tool;
        QTest::mouseClick(W(), Qt::RightButton, {}, c.at);
        // Fatal, because shown[0] is read below and exists only if the menu appeared. One right
        // click must also not show the menu twice.
        ASSERT_EQ(shown.size(), c.menu ? 1u : 0u);
        if (!c.menu)
            continue;
        // The menu is placed in screen coordinates while the click is given in the widget's, so
        // the point is mapped before the two are compared.
        const QPoint screen = W()->mapToGlobal(c.at);
        EXPECT_EQ(shown[0].at.x, screen.x());
        EXPECT_EQ(shown[0].at.y, screen.y());
        EXPECT_GT(shown[0].items, 0);
    }
    // The click over the object selected it alone.
    vx::CurrentTool() = VX_TOOL_SELECT;
    QTest::mouseClick(W(), Qt::RightButton, {}, At(700, 600));
    EXPECT_TRUE(view->IsSelected(rect));
    // The handler refers to the local vector shown, so it is taken out before the vector goes.
    vx::SetPopupMenuHandler({});
}

} // namespace
