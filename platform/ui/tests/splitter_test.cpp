/*
 * Checks splitter windows inside a real frame: how static rows share the height, nested splitters,
 * dynamic splitting and deleting, and the mouse on the bars. The fixture gives each test one
 * document and one frame, and the test creates its splitters in that frame and fills the panes
 * with views that a CCreateContext ties to the document. A test then fixes the splitter's size, so
 * positions and sizes can be compared as exact pixels. Sizes are read back through GetRowInfo and
 * GetColumnInfo, drags are sent as mouse messages, and the splitters are locals, gone before
 * TearDown destroys the frame.
 */
#include "vx/testing/testapp.h"
#include "vx/ui/cursor.h"
#include "vx/ui/frame.h"
#include "vx/ui/splitter.h"
#include "vx/ui/view.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <vector>

namespace {

// The splitter makes its views from a runtime class, so the view needs the DYNCREATE macros;
// RUNTIME_CLASS and the DynamicDowncast in the dynamic test rely on them too.
class UiSplitView : public CView {
    DECLARE_DYNCREATE(UiSplitView)
};
IMPLEMENT_DYNCREATE(UiSplitView, CView)

class UiSplitDoc : public CDocument {
    DECLARE_DYNCREATE(UiSplitDoc)
};
IMPLEMENT_DYNCREATE(UiSplitDoc, CDocument)

// A splitter that may refuse to lose a row, as one holding a pane that must stay.
class UiRefusingSplitter : public CSplitterWnd {
public:
    void DeleteRow(int row) override
    {
        // Counted before the refusal is looked at, so a request shows in asked whether or not the
        // row goes.
        ++asked;
        // Skipping the base call is the whole refusal: the row count and the panes stay as they
        // were.
        if (!refuse)
            CSplitterWnd::DeleteRow(row);
    }
    bool refuse = false;
    int asked = 0;
};

class UiSplitter : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // The document is a member of the fixture, so it must not delete itself when its last view
        // goes.
        doc.m_bAutoDelete = FALSE;
        // Made with new and not deleted in TearDown, because a frame window deletes itself once it
        // has been destroyed.
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, u"f", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    }
    void TearDown() override
    {
        frame->DestroyWindow();
        vx::PumpMessages();
    }
    // The splitter's inside: fixed, so the layout rule gives exact numbers.
    void Size(CSplitterWnd& s, int cx, int cy)
    {
        s.GetWidget()->setFixedSize(cx, cy);
        // Setting the same fixed size again causes no resize, so the layout is asked for outright;
        // otherwise row sizes changed by SetRowInfo between two calls with equal cx and cy would
        // not take effect.
        s.RecalcLayout();
    }
    UiSplitDoc doc;
    CFrameWnd* frame = nullptr;
};

TEST_F(UiSplitter, StaticRowsFollowIdealAndMinimumSizes)
{
    CSplitterWnd split;
    ASSERT_TRUE(split.CreateStatic(frame, 3, 1));
    CCreateContext ctx;
    ctx.m_pCurrentDoc = &doc;
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(split.CreateView(r, 0, RUNTIME_CLASS(UiSplitView), SIZE{0, 0}, &ctx));
    EXPECT_FALSE(split.CreateView(0, 0, RUNTIME_CLASS(UiSplitView), SIZE{0, 0}, &ctx)); // taken
    EXPECT_FALSE(split.CreateView(3, 0, RUNTIME_CLASS(UiSplitView), SIZE{0, 0}, &ctx)); // outside
    // Pane ids run 16 to a row: first + row * 16 + column, so (1, 0) is first + 16.
    EXPECT_EQ(split.GetPane(1, 0)->GetDlgCtrlID(), int(AFX_IDW_PANE_FIRST) + 16);
    // The first view made becomes the frame's active view.
    EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 0));
    // Creating the views with the context also attached them to the document.
    EXPECT_EQ(doc.GetFirstViewPosition() != nullptr, true);

    // Ideal and minimum heights go in for rows 0 and 1, and the heights of all three rows are
    // expected back. In the third case row 0 takes 150 and a gap 6, so row 1 gets 44 of its ideal
    // 100, still above its minimum of 10, and row 2 gets nothing.
    struct Case {
        int ideal0, min0, ideal1, min1;
        int cur0, cur1, cur2;
    };
    // Inside 200 pixels, gaps of 6 between shown rows; the last row takes the rest.
    const Case cases[] = {
        {50, 10, 60, 10, 50, 60, 200 - 50 - 60 - 12},
        {5, 10, 60, 10, 0, 60, 200 - 60 - 6},  // below its minimum: hidden
        {150, 0, 100, 10, 150, 44, 0},         // what is left runs out
        {65535, 0, 0, 0, 200, 0, 0},           // the first row takes everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ideal0);
        split.SetRowInfo(0, c.ideal0, c.min0);
        split.SetRowInfo(1, c.ideal1, c.min1);
        Size(split, 120, 200);
        int cur = 0, minimum = 0;
        split.GetRowInfo(0, cur, minimum);
        EXPECT_EQ(cur, c.cur0);
        EXPECT_EQ(minimum, c.min0);
        split.GetRowInfo(1, cur, minimum);
        EXPECT_EQ(cur, c.cur1);
        split.GetRowInfo(2, cur, minimum);
        EXPECT_EQ(cur, c.cur2);
        // A row of height 0 has its pane hidden, not squeezed to nothing.
        EXPECT_EQ(split.GetPane(0, 0)->GetWidget()->isHidden(), c.cur0 == 0);
        if (c.cur1 > 0) {
            CRect r;
            split.GetPane(1, 0)->GetWindowRect(&r);
            split.ScreenToClient(&r);
            // A hidden row takes its gap with it: row 1 starts at 56 in the first case, but at 0
            // in the second.
            EXPECT_EQ(r.top, c.cur0 > 0 ? c.cur0 + 6 : 0);
            EXPECT_EQ(r.Height(), c.cur1);
            EXPECT_EQ(r.Width(), 120);
        }
    }
}

TEST_F(UiSplitter, NestedSplittersAndActivationCycle)
{
    // Locals go in reverse order, so the inner splitter is destroyed before the outer one that is
    // its parent.
    CSplitterWnd outer, inner;
    ASSERT_TRUE(outer.CreateStatic(frame, 2, 1));
    // The inner splitter is pane (0, 0) of the outer one.
    ASSERT_TRUE(inner.CreateStatic(&outer, 1, 2, WS_CHILD | WS_VISIBLE, UINT(outer.IdFromRowCol(0, 0))));
    CCreateContext ctx;
    ctx.m_pCurrentDoc = &doc;
    ASSERT_TRUE(inner.CreateView(0, 0, RUNTIME_CLASS(UiSplitView), SIZE{100, 100}, &ctx));
    ASSERT_TRUE(inner.CreateView(0, 1, RUNTIME_CLASS(UiSplitView), SIZE{0, 0}, &ctx));
    ASSERT_TRUE(outer.CreateView(1, 0, RUNTIME_CLASS(UiSplitView), SIZE{0, 0}, &ctx));
    EXPECT_EQ(outer.GetPane(0, 0), &inner);
    outer.SetRowInfo(0, 120, 10);
    Size(outer, 300, 200);
    int cur = 0, minimum = 0;
    inner.GetColumnInfo(0, cur, minimum);
    EXPECT_EQ(cur, 100);
    inner.GetColumnInfo(1, cur, minimum);
    // The last column takes the rest, 194, whatever ideal width it was created with; here that was
    // 0.
    EXPECT_EQ(cur, 300 - 100 - 6);

    EXPECT_EQ(frame->GetActiveView(), inner.GetPane(0, 0));
    int row = -1, col = -1;
    EXPECT_EQ(inner.GetActivePane(&row, &col), inner.GetPane(0, 0));
    EXPECT_EQ(col, 0);
    EXPECT_TRUE(inner.CanActivateNext());
    inner.ActivateNext();
    EXPECT_EQ(frame->GetActiveView(), inner.GetPane(0, 1));
    inner.ActivateNext();
    EXPECT_EQ(frame->GetActiveView(), inner.GetPane(0, 0)); // wraps around
    // TRUE steps backwards, from the first pane round to the last.
    inner.ActivateNext(TRUE);
    EXPECT_EQ(frame->GetActiveView(), inner.GetPane(0, 1));
    // The outer splitter does not hold the inner views directly.
    EXPECT_EQ(outer.GetActivePane(), nullptr);
}

TEST_F(UiSplitter, DynamicSplitsMakeViewsOfTheSameDocumentUpToTheMaximum)
{
    CSplitterWnd split;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(UiSplitView);
    ctx.m_pCurrentDoc = &doc;
    // A refused Create leaves the object unused, so the same splitter can be created properly on
    // the next line.
    EXPECT_FALSE(split.Create(frame, 3, 1, SIZE{10, 10}, &ctx)); // at most 2 x 2
    ASSERT_TRUE(split.Create(frame, 2, 2, SIZE{10, 10}, &ctx));
    EXPECT_TRUE(split.IsDynamic());
    // 2 x 2 is only the limit; a dynamic splitter starts with a single pane.
    EXPECT_EQ(split.GetRowCount(), 1);
    Size(split, 300, 200);
    CView* first = static_cast<CView*>(split.GetPane(0, 0));
    ASSERT_TRUE(split.SplitRow(80));
    EXPECT_FALSE(split.SplitRow(40)); // the maximum is reached
    // With two rows already there, a column split has to add a view in both, which the loop below
    // checks for all four panes.
    ASSERT_TRUE(split.SplitColumn(120));
    EXPECT_EQ(split.GetRowCount(), 2);
    EXPECT_EQ(split.GetColumnCount(), 2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            auto* v = vx::DynamicDowncast<UiSplitView>(split.GetPane(r, c));
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->GetDocument(), &doc);
        }
    }
    int cur = 0, minimum = 0;
    split.GetRowInfo(0, cur, minimum);
    // The split position becomes the height of the upper row, and the minimum comes from the SIZE
    // given to Create.
    EXPECT_EQ(cur, 80);
    EXPECT_EQ(minimum, 10);
    CWnd* lower = split.GetPane(1, 0);
    // This removes the pane that holds first, so from here on that pointer is only compared and
    // must not be dereferenced.
    split.DeleteRow(0);
    EXPECT_EQ(split.GetRowCount(), 1);
    EXPECT_EQ(split.GetPane(0, 0), lower); // the rows below move up
    EXPECT_EQ(split.GetPane(1, 0), nullptr);
    EXPECT_NE(frame->GetActiveView(), first); // the active view left with its pane
    EXPECT_NE(frame->GetActiveView(), nullptr);
    split.DeleteColumn(1);
    EXPECT_EQ(split.GetColumnCount(), 1);
    split.DeleteColumn(0); // the last pane stays
    EXPECT_EQ(split.GetColumnCount(), 1);
}

TEST_F(UiSplitter, DraggingABarBelowTheMinimumRemovesTheRowUnlessRefused)
{
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(UiSplitView);
    ctx.m_pCurrentDoc = &doc;
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        UiRefusingSplitter split;
        split.refuse = refuse;
        ASSERT_TRUE(split.Create(frame, 2, 1, SIZE{20, 20}, &ctx));
        Size(split, 300, 200);
        // Row 0 gets 100, the bar 6 and row 1 the remaining 94 pixels.
        ASSERT_TRUE(split.SplitRow(100));
        // The bar lies below row 0: from 100 to 106.
        EXPECT_EQ(split.HitTest(CPoint(50, 102)), 101);
        EXPECT_EQ(split.HitTest(CPoint(50, 50)), 0);
        // Drag it to the bottom: row 1 would stay below its minimum.
        split.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 102));
        // Releasing at 195 leaves at most 5 of the 200 pixels below the pointer, under the minimum
        // of 20, so the splitter asks DeleteRow to remove row 1.
        split.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 195));
        EXPECT_EQ(split.asked, 1);
        int cur = 0, minimum = 0;
        split.GetRowInfo(0, cur, minimum);
        if (refuse) {
            EXPECT_EQ(split.GetRowCount(), 2);
            EXPECT_EQ(cur, 100); // both rows keep their sizes
        } else {
            EXPECT_EQ(split.GetRowCount(), 1);
            // The remaining row takes the full height, bar included.
            EXPECT_EQ(cur, 200);
        }
        // The frame outlives the loop, so this splitter's window goes before the next pass creates
        // another in the same frame.
        split.DestroyWindow();
    }
}

TEST_F(UiSplitter, ColumnBarsAndCrossingsHaveTheirHitCodes)
{
    CSplitterWnd split;
    ASSERT_TRUE(split.CreateStatic(frame, 2, 2));
    CCreateContext ctx;
    ctx.m_pCurrentDoc = &doc;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(split.CreateView(r, c, RUNTIME_CLASS(UiSplitView), SIZE{100, 50}, &ctx));
    Size(split, 300, 200);
    // The column bar covers x from 100 to 106 and the row bar y from 50 to 56. A point in one
    // gives 201 or 101, a point in both, such as (102, 52), gives 301, and a point over a pane
    // gives 0.
    EXPECT_EQ(split.HitTest(CPoint(102, 10)), 201);
    EXPECT_EQ(split.HitTest(CPoint(10, 52)), 101);
    EXPECT_EQ(split.HitTest(CPoint(102, 52)), 301);
    EXPECT_EQ(split.HitTest(CPoint(200, 150)), 0);
    // Over a bar the cursor shows the way it moves.
    struct Cursor {
        QPoint at;
        UINT shape;
    };
    for (const Cursor& c : {Cursor{{102, 10}, IDC_SIZEWE}, Cursor{{10, 52}, IDC_SIZENS}, Cursor{{102, 52}, IDC_SIZEALL}}) {
        QPoint g = split.GetWidget()->mapToGlobal(c.at);
        // No button is down, so this is plain hovering and not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.at), QPointF(g), QPointF(g), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers at once, so the cursor can be checked on the next line without
        // pumping messages.
        QApplication::sendEvent(split.GetWidget(), &move);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.shape));
    }
    // A static splitter hides a column dragged below its minimum but keeps it.
    split.SetColumnInfo(0, 100, 30);
    split.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(102, 10));
    split.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(split.GetColumnCount(), 2);
    int cur = 0, minimum = 0;
    split.GetColumnInfo(0, cur, minimum);
    EXPECT_EQ(cur, 0);
    EXPECT_TRUE(split.GetPane(0, 0)->GetWidget()->isHidden());
}

} // namespace
