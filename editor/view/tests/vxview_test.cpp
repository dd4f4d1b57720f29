// The label view offscreen: its mapping at a zoom, the scroll sizes, the initial update, the
// selection commands and hints, the insert rectangles and the activation of the tools.
#include "vx/document/doccmd.h"
#include "vx/document/docview.h"
#include "vx/document/layoutpage.h"
#include "vx/document/render.h"
#include "vx/document/undo.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/document/frameservices.h"
#include "vx/base/registry.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

namespace {

// What the view told the bars.
class BarsRecorder : public viewtest::QuietFrame {
public:
    // Keeps the message and its WPARAM but drops the LPARAM, so a test can compare what was posted
    // and in which order, but not a pointer sent along. The TRUE is what QuietFrame answers too,
    // so recording does not change what the view sees.
    BOOL PostToPropertyBars(UINT m, WPARAM w, LPARAM) override
    {
        bars.push_back({m, w});
        return TRUE;
    }
    BOOL PostToTextBoxBar(UINT m, WPARAM, LPARAM) override
    {
        textBox.push_back(m);
        return TRUE;
    }
    std::vector<std::pair<UINT, WPARAM>> bars;
    std::vector<UINT> textBox;
};

// A view in a window of its own, counting what the tools were told.
class TestView : public viewtest::WindowedView {
public:
    using WindowedView::WindowedView;
    // Replaces the view's own cancelling instead of extending it: the call is counted and no tool
    // code runs, so a test may set CurrentTool to a bare number.
    void CancelTool() override { ++cancels; }
    int cancels = 0;
};

// A document whose active sheet is width x height logical units, not growing with its objects.
std::unique_ptr<CVxDoc> MakeDoc(int width, int height)
{
    auto doc = std::make_unique<CVxDoc>();
    // The unique_ptr owns the document. With MFC's auto-delete left on, removing the last view
    // would delete the document as well, and it would be freed twice.
    doc->m_bAutoDelete = FALSE;
    viewtest::FixSheet(*doc, width, height);
    return doc;
}

// Puts the object straight into the page's list rather than through CVxDoc::AddObject, so it has
// to attach the document itself. The page holds the object from then on; a test that takes it off
// the list again must delete it.
CVxObj* AddObject(CVxDoc& doc, const RECT& r)
{
    auto* obj = new CVxObj(r);
    doc.GetActivePage()->m_objects.AddTail(obj);
    obj->SetDocument(&doc);
    return obj;
}

// Sets up no document, view or CWinApp; a test makes those it needs. Declare the document before
// its views: locals go in reverse order, and a WindowedView removes itself from its document when
// it is destroyed.
class LabelView : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // The directory is new for each test, so a profile value written by one test cannot change
        // the zoom another one reads.
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        // The tool and its lock are global and outlive a test. The activation test, for one, ends
        // with tool 2 chosen.
        vx::CurrentTool() = 0;
        vx::ToolLocked() = FALSE;
    }
    vx::test::TempDir tmp;
    BarsRecorder bars;
};

// Sheet units are 720 to the inch, so at zoom 1000 and 96 pixels per inch 720 x 360 units become
// 96 x 48 pixels. The same rectangle is converted back at the end to show that the two directions
// agree.
TEST_F(LabelView, SheetAtRealSizeStartsAtTheMarginAfterTheInitialUpdate)
{
    auto doc = MakeDoc(720, 360);
    TestView view(doc.get());
    view.SetZoom(1000);
    // Before the initial update the sheet lies 72 by 48 pixels from the scroll origin.
    CPoint origin(0, 0);
    view.DocToClientPoint(origin);
    EXPECT_EQ(origin, CPoint(72, 48));
    CRect sheet(0, 0, 720, 360);
    view.DocToClientRect(sheet);
    EXPECT_EQ(sheet.Width(), 96);
    EXPECT_EQ(sheet.Height(), 48);
    EXPECT_EQ(view.GetPixelsPerInch(), CSize(96, 96));

    view.OnInitialUpdate();
    origin = CPoint(0, 0);
    view.DocToClientPoint(origin);
    EXPECT_EQ(origin, CPoint(48, 32));
    // The initial update scrolls by 24 x 16 pixels, which is the whole difference between the two
    // origins: 72 - 24 = 48 and 48 - 16 = 32. The margin itself has not changed.
    EXPECT_EQ(view.GetDeviceScrollPosition(), CPoint(24, 16));
    // The zoom the profile keeps for an ordinary sheet.
    EXPECT_EQ(view.m_nZoom, 1000);
    // Conversions go both ways.
    CRect back(48, 32, 144, 80);
    view.ClientToDocRect(back);
    EXPECT_EQ(back, CRect(0, 0, 720, 360));
}

// The minimum range scales with the zoom and the margin does not: 5954 units are 794 pixels at 100
// % and 1588 at 200 %, with 72 added both times. The large sheet is 960 x 480 pixels and gets 192
// more each way before the margin. The tolerance is in document units, so it halves as the zoom
// doubles: 38 units at 100 % and 19 at 200 % are both about 5 pixels.
TEST_F(LabelView, ScrollSizesAndHitToleranceFollowTheZoom)
{
    struct Case {
        const char* what;
        int width, height, zoom;
        CSize total;
        CSize tolerance;
    };
    const Case cases[] = {
        // A tiny sheet still scrolls over 5954 by 3600 units plus the margins.
        {"tiny sheet at 100 %", 720, 360, 1000, CSize(794 + 72, 480 + 48), CSize(38, 38)},
        {"tiny sheet at 200 %", 720, 360, 2000, CSize(1588 + 72, 960 + 48), CSize(19, 19)},
        {"large sheet at 100 %", 7200, 3600, 1000, CSize(1152 + 72, 672 + 48), CSize(38, 38)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = MakeDoc(c.width, c.height);
        TestView view(doc.get());
        view.SetZoom(c.zoom);
        EXPECT_EQ(view.GetTotalSize(), c.total);
        EXPECT_EQ(view.m_sizeHitTolerance, c.tolerance);
    }
}

TEST_F(LabelView, FitZoomCentresAWideSheetWithSquarePixels)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get(), CRect(0, 0, 700, 300));
    // Zoom 0 selects fit mode. The 700 x 300 window allows 70 pixels per inch across the 7200
    // units and 60 down the 3600; the smaller one serves both axes, so the sheet becomes 600 x 300
    // and the pixels stay square.
    view.SetZoom(0);
    const CSize ppi = view.GetPixelsPerInch();
    EXPECT_EQ(ppi.cx, ppi.cy);
    CRect client;
    view.GetClientRect(&client);
    CRect sheet(0, 0, 7200, 3600);
    view.DocToClientRect(sheet);
    EXPECT_EQ(sheet.Size(), CSize(600, 300));
    EXPECT_LE(sheet.right, client.right);
    // The 100 pixels left over across the window should be split into about 50 on either side. The
    // check allows 5 pixels between the two gaps instead of asking for an exact match.
    EXPECT_LE(std::abs((sheet.left - client.left) - (client.right - sheet.right)), 5);
    EXPECT_GT(sheet.left, 0);
    // No margin in fit mode.
    EXPECT_EQ(view.GetTotalSize().cx, MulDiv(MulDiv(7200, 96, 720), view.GetEffectiveZoom(0), 1000));
}

// Compares where document point (0, 0) lies in the client area before and after the change. The
// space before the sheet is a fixed number of pixels, so a scroll position rescaled along with the
// zoom would move the sheet's corner.
TEST_F(LabelView, ChangingTheZoomKeepsTheOriginOnTheScreen)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get());
    view.SetZoom(1000);
    view.OnInitialUpdate();
    CPoint before(0, 0);
    view.DocToClientPoint(before);
    view.SetZoom(1500);
    CPoint after(0, 0);
    view.DocToClientPoint(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(view.m_nZoom, 1500);
}

TEST_F(LabelView, TinySheetsOpenAtTheirOwnProfileZoom)
{
    // Without a profile value the tiny sheets show one printer dot per pixel.
    auto doc = MakeDoc(720, 360);
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    // The media kind and the option bit are set together, and with both GetViewZoom turns to the
    // tiny sheets' own value. With no sheet at all it falls back to 1000.
    sheet.m_mediaKind = 10;
    sheet.m_options |= 0x200;
    EXPECT_EQ(vx::GetViewZoom(&sheet), 1);
    EXPECT_EQ(vx::GetViewZoom(nullptr), 1000);
    TestView view(doc.get());
    // The sheet is already a tiny one here, yet a new view starts at the ordinary zoom. The
    // sheet's own value is taken over only in OnInitialUpdate.
    EXPECT_EQ(view.m_nZoom, 1000);
    view.OnInitialUpdate();
    EXPECT_EQ(view.m_nZoom, 1);
    // Zoom 1: the printer's dots per screen pixel (720 dpi without a printer).
    EXPECT_EQ(view.GetEffectiveZoom(1), 7500);
}

// The order is that of the page's object list. With nothing selected, next starts at the head and
// previous at the tail, the same objects that wrapping round from the other end gives.
TEST_F(LabelView, NextAndPreviousObjectWrapAround)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get());
    CVxObj* first = AddObject(*doc, RECT{0, 0, 100, 100});
    CVxObj* middle = AddObject(*doc, RECT{200, 0, 300, 100});
    CVxObj* last = AddObject(*doc, RECT{400, 0, 500, 100});
    struct Case {
        const char* what;
        CVxObj* selected;
        UINT command;
        CVxObj* expected;
    };
    const Case cases[] = {
        {"next of the last", last, VX_ID_NEXT_OBJECT, first},
        {"next with nothing selected", nullptr, VX_ID_NEXT_OBJECT, first},
        {"previous with nothing selected", nullptr, VX_ID_PREV_OBJECT, last},
        {"previous of the first", first, VX_ID_PREV_OBJECT, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // FALSE replaces the selection, so a null object with FALSE leaves it empty. That is how
        // the two cases with nothing selected are set up.
        view.Select(c.selected, FALSE);
        view.SendMessage(WM_COMMAND, c.command);
        ASSERT_EQ(view.m_selection.GetCount(), 1);
        EXPECT_EQ(view.m_selection.GetHead(), c.expected);
    }
    // Taking the objects off both lists leaves an empty page for the last check, where the command
    // finds nothing and returns 0. RemoveAll does not delete what it removes, so the test frees
    // the three objects itself, after no list points to them.
    doc->GetActivePage()->m_objects.RemoveAll();
    view.m_selection.RemoveAll();
    EXPECT_EQ(view.SelectNextObject(VX_ID_NEXT_OBJECT), 0);
    delete first;
    delete middle;
    delete last;
}

TEST_F(LabelView, UnselectHintLeavesTheSendersOwnSelection)
{
    auto doc = MakeDoc(7200, 3600);
    TestView one(doc.get()), two(doc.get());
    CVxObj* a = AddObject(*doc, RECT{0, 0, 100, 100});
    CVxObj* b = AddObject(*doc, RECT{200, 0, 300, 100});
    for (CVxView* v : {static_cast<CVxView*>(&one), static_cast<CVxView*>(&two)}) {
        v->Select(a, TRUE);
        v->Select(b, TRUE);
    }
    // The null sender makes UpdateAllViews call both views, the one whose list is passed included.
    // That view has to leave its selection alone when the hint carries its own list, while the
    // other drops the objects named in it.
    doc->UpdateAllViews(nullptr, VX_HINT_UNSELECT, reinterpret_cast<CObject*>(&one.m_selection));
    EXPECT_EQ(one.m_selection.GetCount(), 2);
    EXPECT_TRUE(two.m_selection.IsEmpty());
    // Without a list the whole selection goes.
    one.OnUpdate(nullptr, VX_HINT_UNSELECT, nullptr);
    EXPECT_TRUE(one.m_selection.IsEmpty());
}

TEST_F(LabelView, SelectingTellsTheBarsAndResetsTheHandleMode)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get());
    CVxObj* a = AddObject(*doc, RECT{0, 0, 100, 100});
    view.m_nHandleMode = 2;
    // Creating the view may already have posted to the bars; clearing leaves just what Select
    // causes.
    bars.bars.clear();
    view.Select(a, FALSE);
    EXPECT_EQ(view.m_nHandleMode, 1);
    EXPECT_TRUE(view.IsSelected(a));
    const std::vector<std::pair<UINT, WPARAM>> told = {
        {VXM_SELECTION_CHANGED, 1}, {VXM_TEXT_STATUS, 0}, {VXM_ARRANGED_STYLE, 0}, {VXM_FONT_STATUS, WPARAM(-1)}, {VXM_OBJECT_CHANGED, 0}};
    // The whole sequence is compared, so an added, missing or reordered notice fails here, even if
    // the bars would end up in the same state.
    EXPECT_EQ(bars.bars, told);
    // This list was not cleared before Select, so the check also shows that creating the view
    // posted nothing to the text box bar.
    EXPECT_EQ(bars.textBox, (std::vector<UINT>{VXM_TEXT_STATUS, VXM_ARRANGED_STYLE}));
    // Selecting it again keeps one entry.
    view.Select(a, TRUE);
    EXPECT_EQ(view.m_selection.GetCount(), 1);
}

TEST_F(LabelView, SelectInRectTakesObjectsWhollyInside)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get());
    CVxObj* inside = AddObject(*doc, RECT{10, 10, 100, 100});
    CVxObj* across = AddObject(*doc, RECT{150, 10, 400, 100});
    // The second object starts inside the rectangle at 150 but ends at 400, past its right edge at
    // 200, so touching is not enough. In the toggling call below it is passed over again;
    // otherwise it would become selected and the selection would not be empty.
    view.SelectInRect(RECT{0, 0, 200, 200}, FALSE, FALSE);
    EXPECT_TRUE(view.IsSelected(inside));
    EXPECT_FALSE(view.IsSelected(across));
    // Toggling deselects what is selected.
    view.SelectInRect(RECT{0, 0, 200, 200}, TRUE, TRUE);
    EXPECT_TRUE(view.m_selection.IsEmpty());
}

TEST_F(LabelView, InsertRectanglesByCommand)
{
    auto doc = MakeDoc(7200, 1440);
    TestView view(doc.get(), CRect(0, 0, 1400, 500));
    view.SetZoom(1000);
    struct Case {
        UINT command;
        CSize size;
    };
    // The drawing area of the horizontal sheet is 7200 by 1440.
    doc->GetActivePage()->m_sheet.m_orientation = 0;
    // With orientation 0 the height runs along the label and the width across it. MakeDoc filled
    // them in for orientation 1, so they change places to keep a drawing area 7200 wide and 1440
    // high.
    std::swap(doc->GetActivePage()->m_sheet.m_width, doc->GetActivePage()->m_sheet.m_height);
    // The sizes derive from the 1440 units across the label: 6001 and 57856 give a square of that
    // side, and 6013 is three times as wide, 4320 x 1440. 6012 has no height yet, only a width of
    // 2880.
    const Case cases[] = {{6012, CSize(2880, 0)}, {6013, CSize(3 * 1440, 1440)}, {6001, CSize(1440, 1440)}, {57856, CSize(1440, 1440)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CRect r;
        view.GetInsertRect(r, c.command);
        EXPECT_EQ(r.Size(), c.size);
        EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    }
}

// Without a stored choice an inserted object goes beside or below what the label holds, as the
// setting's default says, not onto the first object.
TEST_F(LabelView, InsertedObjectsGoBesideWhatIsThere)
{
    auto doc = MakeDoc(7200, 1440);
    TestView view(doc.get(), CRect(0, 0, 1400, 500));
    view.SetZoom(1000);
    doc->GetActivePage()->m_sheet.m_orientation = 0;
    std::swap(doc->GetActivePage()->m_sheet.m_width, doc->GetActivePage()->m_sheet.m_height);
    CRect first, second, third;
    view.GetInsertRect(first, 6001);
    // GetInsertRect only proposes a place. The object must be on the page before the next call, or
    // the same place would be offered again. The first square ends at 1440, so the second starts
    // at (1440, 0); the third just has to miss both.
    AddObject(*doc, first);
    view.GetInsertRect(second, 6001);
    EXPECT_EQ(second.TopLeft(), CPoint(first.right, first.top));
    AddObject(*doc, second);
    view.GetInsertRect(third, 6001);
    for (const CRect& earlier : {first, second}) {
        CRect both;
        EXPECT_FALSE(both.IntersectRect(&third, &earlier)) << third.left << "," << third.top;
    }
}

TEST_F(LabelView, DeactivatingEndsOnlyTheDrawingTools)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get()), other(doc.get());
    view.OnActivateView(TRUE, &view, &other);
    EXPECT_TRUE(view.m_bActive);
    struct Case {
        int tool;
        int cancels;
    };
    const Case cases[] = {{8, 0}, {9, 0}, {10, 0}, {0, 1}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        vx::CurrentTool() = c.tool;
        // Reset after the tool is chosen and just before the deactivation, so that a cancel during
        // the reactivation at the end of the previous round is not counted.
        view.cancels = 0;
        view.OnActivateView(FALSE, &other, &view);
        EXPECT_EQ(view.cancels, c.cancels);
        EXPECT_FALSE(view.m_bActive);
        // Makes the view active again for the next case; otherwise the check that deactivation
        // clears m_bActive would pass without doing anything.
        view.OnActivateView(TRUE, &view, &other);
    }
}

TEST_F(LabelView, PaintsTheSheetOverTheWorkspace)
{
    auto doc = MakeDoc(720, 360);
    // These settings are global, so they are put back at the end. The checks in between are
    // EXPECTs, which do not leave the function, so the reset is reached even when one fails.
    RenderSettings().bkgrColor = RGB(100, 100, 100);
    TestView view(doc.get());
    view.SetZoom(1000);
    view.OnInitialUpdate();
    const QImage shot = view.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The paper is white inside the sheet's 96 x 48 pixels at (48, 32).
    EXPECT_EQ(shot.pixel(48 + 40, 32 + 20) & 0xFFFFFF, 0xFFFFFFu);
    // The workspace below the top 40 pixels has the workspace colour; the top is darker.
    const QColor below(shot.pixel(300, 200));
    const QColor top(shot.pixel(300, 0));
    EXPECT_EQ(below.red(), 100);
    EXPECT_LT(top.red(), below.red());
    RenderSettings() = VxRenderSettings{};
}

TEST_F(LabelView, DuplicateMakesSelectedClonesInOneStep)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get());
    CVxObj* a = AddObject(*doc, RECT{0, 0, 100, 100});
    CVxObj* b = AddObject(*doc, RECT{200, 0, 300, 100});
    // Selected in the other order: the clones follow the page's order.
    view.Select(b, FALSE);
    view.Select(a, TRUE);
    const int steps = doc->GetActivePage()->m_undo.GetStepCount();
    view.DuplicateSelection();
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    // Asserted, not just expected: the heads and tails read below need lists that are not empty.
    ASSERT_EQ(objs.GetCount(), 4);
    EXPECT_EQ(doc->GetActivePage()->m_undo.GetStepCount(), steps + 1);
    ASSERT_EQ(view.m_selection.GetCount(), 2);
    // The clones replace the originals in the selection, in page order: the head matches a
    // although b was selected first. They lie exactly on the originals, so only the pointer tells
    // a clone from its source.
    auto* first = static_cast<CVxObj*>(view.m_selection.GetHead());
    auto* second = static_cast<CVxObj*>(view.m_selection.GetTail());
    EXPECT_NE(first, a);
    EXPECT_EQ(CRect(first->m_rect), CRect(a->m_rect));
    EXPECT_EQ(CRect(second->m_rect), CRect(b->m_rect));
    // Nothing selected: nothing happens.
    view.Select(nullptr, FALSE);
    view.DuplicateSelection();
    EXPECT_EQ(objs.GetCount(), 4);
    EXPECT_EQ(doc->GetActivePage()->m_undo.GetStepCount(), steps + 1);
}

// An object that takes one object command.
class CommandObj : public CVxObj {
public:
    using CVxObj::CVxObj;
    // Notes the command before deciding on it, so asked also shows commands that reached the
    // object and were declined. Only 36001 is taken.
    BOOL OnCmdMsg(UINT id, int, void*, AFX_CMDHANDLERINFO*) override
    {
        asked.push_back(id);
        return id == 36001;
    }
    std::vector<UINT> asked;
};

TEST_F(LabelView, ObjectCommandsGoToTheSelectedObjectsFirst)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get());
    auto* obj = new CommandObj(RECT{0, 0, 100, 100});
    doc->GetActivePage()->m_objects.AddTail(obj);
    view.Select(obj, FALSE);
    EXPECT_TRUE(view.OnCmdMsg(36001, 0, nullptr, nullptr));
    // 35999 and 40000 lie on either side of the range of object commands, so the object must not
    // even be asked about them. The list below would show it if it were.
    view.OnCmdMsg(35999, 0, nullptr, nullptr);
    view.OnCmdMsg(40000, 0, nullptr, nullptr);
    EXPECT_EQ(obj->asked, std::vector<UINT>{36001});
}

// A main window that sets the zoom of the view that asks.
class ZoomFrame : public CWnd {
public:
    // The message carries the zoom the view is about to use in WPARAM and the view itself in
    // LPARAM. The nonzero result says that the frame has set the zoom; other messages go on to
    // CWnd.
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == VXM_ZOOM_FOR_SHEET) {
            asked.push_back(int(w));
            reinterpret_cast<CVxView*>(l)->SetZoom(1500);
            return 1;
        }
        return CWnd::WindowProc(message, w, l);
    }
    std::vector<int> asked;
};

TEST_F(LabelView, AFrameThatAnswersSetsTheZoom)
{
    auto doc = MakeDoc(720, 360);
    TestView view(doc.get());
    CWinApp app(u"VxViewTest");
    ZoomFrame frame;
    frame.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    app.m_pMainWnd = &frame;
    view.OnInitialUpdate();
    // The frame is destroyed before the application, as it was declared later, so the application
    // must let go of its pointer first.
    app.m_pMainWnd = nullptr;
    // The view offers its ordinary 1000 and must then keep the 1500 the frame set. Applying its
    // own value after the answer would undo the frame's choice.
    EXPECT_EQ(frame.asked, std::vector<int>{1000});
    EXPECT_EQ(view.m_nZoom, 1500);
}

TEST_F(LabelView, TheZoomComesFromTheProfile)
{
    CWinApp app(u"VxViewTest");
    app.SetRegistryKey(u"VxViewTest");
    // Both values must be written before the view is made, because the constructor already reads
    // ViewZoom. ViewZoomTiny comes into play at the initial update, once the sheet has become a
    // tiny one.
    app.WriteProfileInt(u"Layout Settings", u"ViewZoom", 2000);
    app.WriteProfileInt(u"Layout Settings", u"ViewZoomTiny", 500);
    auto doc = MakeDoc(720, 360);
    TestView view(doc.get());
    EXPECT_EQ(view.m_nZoom, 2000);
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    sheet.m_mediaKind = 10;
    sheet.m_options |= 0x200;
    view.OnInitialUpdate();
    EXPECT_EQ(view.m_nZoom, 500);
}

// A text object as the conversions see it.
class TextLike : public CVxObj {
public:
    using CVxObj::CVxObj;
    // Answers the one query that makes the object count as editable text and leaves the others to
    // the base class, so no real text object is needed.
    INT_PTR QueryState(VxQuery code, LPARAM arg, void* out) override
    {
        return code == VxQuery::TextEditable ? 1 : CVxObj::QueryState(code, arg, out);
    }
};

class EnableRecorder : public CCmdUI {
public:
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        CCmdUI::Enable(on);
    }
    // -1 means that no handler called Enable. The checks for 0 therefore ask for a command that
    // was switched off, not one that was merely ignored.
    int enabled = -1;
};

TEST_F(LabelView, ConversionsWithoutConvertersAreDisabled)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get());
    auto* text = new TextLike(RECT{0, 0, 100, 100});
    doc->GetActivePage()->m_objects.AddTail(text);
    view.Select(text, FALSE);
    EXPECT_TRUE(view.HasConvertibleText());
    // No translation server is registered on this platform.
    EXPECT_FALSE(CVxView::IsConversionAvailable(VX_ID_TRANSLATE_JE));
    EXPECT_FALSE(CVxView::IsConversionAvailable(VX_ID_TRANSLATE_EJ));
    auto state = [&](UINT id) {
        EnableRecorder cmd;
        cmd.m_nID = id;
        view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &cmd, nullptr);
        return cmd.enabled;
    };
    EXPECT_EQ(state(VX_ID_TRANSLATE_JE), 0);
    EXPECT_EQ(state(VX_ID_TRANSLATE_EJ), 0);
    // Whether this converter exists depends on the machine, so the expected state comes from the
    // same query instead of a fixed value.
    EXPECT_EQ(state(VX_ID_POSTAL_CONVERT), CVxView::IsConversionAvailable(VX_ID_POSTAL_CONVERT) ? 1 : 0);
    // Nothing to convert: not even an available converter is offered.
    view.Select(nullptr, FALSE);
    EXPECT_FALSE(view.HasConvertibleText());
    EXPECT_EQ(state(VX_ID_POSTAL_CONVERT), 0);
}

TEST_F(LabelView, FittingIntoThePageMovesInAndLimitsTheSize)
{
    auto doc = MakeDoc(7200, 3600);
    TestView view(doc.get());
    struct Case {
        const char* what;
        CRect start;
        const RECT* target;
        CRect expected;
    };
    // The target is 300 x 100. An object of 500 x 50 moves to its corner and is cut to 300 wide
    // but keeps its height of 50: the target limits a size and does not stretch it. Without a
    // target the page plays that part, so a width of 8010 is cut to 7200.
    const RECT target{1000, 1000, 1300, 1100};
    const Case cases[] = {
        {"inside: left alone", CRect(100, 100, 300, 200), nullptr, CRect(100, 100, 300, 200)},
        {"before the page: moved in", CRect(-100, -50, 100, 50), nullptr, CRect(0, 0, 200, 100)},
        {"larger than the page: cut to it", CRect(-10, 0, 8000, 100), nullptr, CRect(0, 0, 7200, 100)},
        {"to a target: its corner, size limited", CRect(0, 0, 500, 50), &target, CRect(1000, 1000, 1300, 1050)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVxObj* obj = AddObject(*doc, c.start);
        view.FitObjectInPage(obj, c.target);
        EXPECT_EQ(CRect(obj->m_rect), c.expected);
    }
}

} // namespace

#include "vx/barcode/bcdobj.h"

namespace {

TEST_F(LabelView, EachWindowDrawsOnlyItsOwnLabelsBarcode)
{
    // Two labels open at once, each with a QR Code in another place: a window shows its own
    // code and nothing where the other label has one.
    const RECT places[2] = {{0, 0, 1080, 1080}, {1440, 0, 2520, 1080}};
    std::unique_ptr<CVxDoc> docs[2] = {MakeDoc(7200, 3600), MakeDoc(7200, 3600)};
    std::unique_ptr<TestView> views[2];
    for (int i = 0; i < 2; ++i) {
        auto* code = new CBcdObj(places[i]);
        code->m_protocol = TDX_QR;
        code->m_settings = BarcodeSettings{};
        // Assigning fresh settings has just overwritten the protocol held there, so it is set
        // again to agree with the object's own m_protocol.
        code->m_settings.protocol = TDX_QR;
        code->SetData(i == 0 ? "FIRST LABEL" : "SECOND LABEL");
        docs[i]->AddObject(code, FALSE, 0);
        // Both symbols are built before either window is painted. State shared between the codes
        // would by then hold the second label's symbol, and the first window would show it.
        code->BuildSymbol();
        views[i] = std::make_unique<TestView>(docs[i].get());
        views[i]->SetZoom(1000);
        views[i]->OnInitialUpdate();
    }
    for (int i = 0; i < 2; ++i) {
        views[i]->Invalidate(TRUE);
        const QImage shot = views[i]->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int j = 0; j < 2; ++j) {
            CRect r(places[j]);
            views[i]->DocToClientRect(r);
            int dark = 0;
            // A code's rectangle may reach beyond the window, and QImage::pixel must not be asked
            // for points outside the image, so the scan is cut to what was grabbed.
            for (int y = std::max(0, int(r.top)); y < std::min(shot.height(), int(r.bottom)); ++y)
                for (int x = std::max(0, int(r.left)); x < std::min(shot.width(), int(r.right)); ++x)
                    dark += qGray(shot.pixel(x, y)) < 100;
            if (i == j)
                EXPECT_GT(dark, 100) << "window " << i << " misses its own code";
            else
                EXPECT_EQ(dark, 0) << "window " << i << " shows the code of label " << j;
        }
    }
}

// ---- the document's view ------------------------------------------------------------------------

TEST_F(LabelView, TheDocumentReachesItsViewsThroughTheirInterfaceAndHandles)
{
    auto doc = MakeDoc(7200, 3600);
    CVxObj* obj = AddObject(*doc, RECT{0, 0, 100, 100});
    CVxView* gone = nullptr;
    {
        TestView idle(doc.get());
        TestView active(doc.get());
        // The active view is the second one added, so the two lookups differ: the first view of
        // the document is idle, while the label view lookups prefer the active one.
        active.m_bActive = TRUE;
        gone = &idle;
        EXPECT_EQ(vx::DocView(&idle), static_cast<IVxDocView*>(&idle));
        EXPECT_EQ(vx::DocView(&active)->GetVxView(), &active);
        EXPECT_EQ(doc->GetFirstDocView(), static_cast<IVxDocView*>(&idle));
        EXPECT_EQ(doc->GetFirstLabelDocView(), static_cast<IVxDocView*>(&active));
        EXPECT_EQ(doc->GetFirstLabelView(), &active);
        EXPECT_EQ(doc->GetFirstLabelWindow(), static_cast<CView*>(&active));

        // An object leaving the page leaves every view's selection.
        doc->SelectInViews(obj, FALSE);
        EXPECT_EQ(idle.m_selection.GetCount(), 1);
        EXPECT_EQ(active.GetSelectedObjects().GetCount(), 1);
        // Removing the object hands it back to the test, which deletes it at the end. Until then
        // the views must have dropped it, or their selections would point to freed memory.
        doc->RemoveObject(obj, FALSE);
        EXPECT_TRUE(idle.m_selection.IsEmpty());
        EXPECT_TRUE(active.m_selection.IsEmpty());
    }
    // A handle outlives its view only as a number: it finds nothing.
    EXPECT_EQ(vx::DocView(gone), nullptr);
    EXPECT_EQ(vx::DocView(nullptr), nullptr);
    EXPECT_EQ(doc->GetFirstDocView(), nullptr);
    delete obj;
}

// A label that records the second theme menu, whose range holds 901 to 903.
class ThemeDoc : public CVxDoc {
public:
    void OnBackgroundThemeAlt(UINT id) override { themes.push_back(id); }
    std::vector<UINT> themes;
};

TEST_F(LabelView, TheLabelsSelectionCommandsGoToItsLabelViewAndNeverToTheThemes)
{
    ThemeDoc doc;
    // The document is a local variable, so deleting itself when its view goes would free memory
    // that was never allocated on its own.
    doc.m_bAutoDelete = FALSE;
    viewtest::FixSheet(doc, 7200, 3600);
    // Without a label view they do nothing and offer no handler, and the theme range that
    // overlaps them stays out.
    for (UINT id : {VX_ID_FRAME_PATTERN, VX_ID_DRAW_STYLE, VX_ID_COLOR_STYLE, VX_ID_FILE_EXPORT, VX_ID_CUTLINE_ADD}) {
        SCOPED_TRACE(id);
        // Without handler info the command is carried out, and TRUE means that it was taken even
        // though there is no view to act on it. With handler info the same call only asks who
        // would handle it, and the answer is nobody.
        EXPECT_TRUE(doc.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
        AFX_CMDHANDLERINFO info{};
        EXPECT_FALSE(doc.OnCmdMsg(id, CN_COMMAND, nullptr, &info));
    }
    EXPECT_TRUE(doc.themes.empty());
    // A command inside the theme range that overlaps none of the others still arrives. This shows
    // that the empty list above comes from the routing and not from a recorder that never records.
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_THEME_ALT_FIRST + 1, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(doc.themes, std::vector<UINT>{VX_ID_THEME_ALT_FIRST + 1});

    // With one, the document hands them on whichever window has the focus; the view is their
    // handler, and the colour command's update stays the document's.
    TestView view(&doc);
    view.m_bActive = TRUE;
    for (UINT id : {VX_ID_FRAME_PATTERN, VX_ID_DRAW_STYLE, VX_ID_FILE_EXPORT, VX_ID_CUTLINE_SETTINGS, VX_ID_CUTLINE_ADD,
                    VX_ID_CUTLINE_REMOVE}) {
        SCOPED_TRACE(id);
        AFX_CMDHANDLERINFO info{};
        // Passing the handler info asks for the target without running the command, so neither an
        // export nor any other command here starts during the test.
        EXPECT_TRUE(doc.OnCmdMsg(id, CN_COMMAND, nullptr, &info));
        EXPECT_EQ(info.pTarget, static_cast<CCmdTarget*>(&view));
    }
    AFX_CMDHANDLERINFO colour{};
    EXPECT_TRUE(doc.OnCmdMsg(VX_ID_COLOR_STYLE, CN_UPDATE_COMMAND_UI, nullptr, &colour));
    EXPECT_EQ(colour.pTarget, static_cast<CCmdTarget*>(&doc));
    // Still the single entry from before the view existed: none of the commands asked about since
    // has reached the themes.
    EXPECT_EQ(doc.themes.size(), 1u);
}

} // namespace
