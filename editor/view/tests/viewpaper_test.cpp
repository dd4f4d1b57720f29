// Paper changes sent to the view as message 1145: one undo step, objects following the drawing
// area, the bars told of the new sheet, a refused change leaving nothing behind.
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/rectobj.h"
#include "vx/textobj/textobj.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct BarNotice {
    UINT message;
    WPARAM w;
    LPARAM l;
};

class RecordingFrame : public viewtest::QuietFrame {
public:
    LRESULT SendToPropertyBars(UINT message, WPARAM w, LPARAM l) override
    {
        notices.push_back({message, w, l});
        return 0;
    }
    std::vector<BarNotice> notices;
};

class ViewPaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(viewtest::StartTools(tmp, app, u"VxViewPaperTest"));
        doc = std::make_unique<CVxDoc>();
        doc->m_bAutoDelete = FALSE;
        viewtest::FixSheet(*doc, 7200, 3600);
        view = std::make_unique<viewtest::WindowedView>(doc.get());
    }
    void TearDown() override
    {
        view->m_selectText.m_pTextObj = nullptr;
        view.reset();
        doc.reset();
        app.reset();
    }
    CLayoutSheet& Sheet() const { return doc->GetActivePage()->m_sheet; }
    CUndoManager* Undo() const { return GetActiveUndoManager(doc.get()); }
    LRESULT Send(WPARAM what, LPARAM value) { return view->SendMessage(VXM_PAPER_CHANGED, what, value); }
    CRect Drawing() const
    {
        doc->m_cachedSheetRect = RECT{};
        RECT r{};
        doc->CalcSheetRect(nullptr, &r, TRUE);
        return r;
    }

    vx::test::TempDir tmp;
    std::unique_ptr<CWinApp> app;
    RecordingFrame frame;
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<viewtest::WindowedView> view;
};

// The modified flag follows whether the view was touched; the step and the bars' notice come
// either way.
TEST_F(ViewPaper, TypedMarginIsOneStepAndMarksTheDocumentOnlyOnceTouched)
{
    struct Case {
        const char* what;
        BOOL untouched;
        BOOL modified;
    };
    for (const Case c : {Case{"untouched", TRUE, FALSE}, Case{"touched", FALSE, TRUE}}) {
        SCOPED_TRACE(c.what);
        Undo()->Clear();
        Sheet().m_margins = RECT{};
        doc->SetModifiedFlag(FALSE);
        frame.notices.clear();
        view->m_bUntouched = c.untouched;

        EXPECT_EQ(Send(VX_SHEET_MARGINS_TB2, 72), 1);
        EXPECT_EQ(Sheet().GetMargin(1), 72);
        EXPECT_EQ(doc->IsModified(), c.modified);
        ASSERT_EQ(Undo()->GetStepCount(), 1);
        EXPECT_EQ(Undo()->GetCurrentActionCode(), 416);
        ASSERT_EQ(frame.notices.size(), 1u);
        EXPECT_EQ(frame.notices[0].message, VXM_PAPER_CHANGED);
        EXPECT_EQ(frame.notices[0].w, WPARAM(-1));
        EXPECT_EQ(frame.notices[0].l, reinterpret_cast<LPARAM>(&Sheet()));
    }
}

// Without "AutoResize" the objects keep their place on the drawing area; one undo puts back
// both the margin and the objects.
TEST_F(ViewPaper, ObjectsFollowTheDrawingAreaAndUndoTogether)
{
    view->m_bUntouched = FALSE;
    auto* box = new CRectObj(CRect(500, 400, 900, 800));
    doc->AddObject(box, FALSE, 0);
    const CRect oldDrawing = Drawing();
    const CRect oldBox = box->m_rect;

    ASSERT_EQ(Send(VX_SHEET_MARGINS_TB2, 144), 1);
    const CRect newDrawing = Drawing();
    const CPoint shift(newDrawing.left - oldDrawing.left, newDrawing.top - oldDrawing.top);
    ASSERT_NE(shift, CPoint(0, 0));
    EXPECT_EQ(CRect(box->m_rect), CRect(oldBox.left + shift.x, oldBox.top + shift.y, oldBox.right + shift.x,
                                        oldBox.bottom + shift.y));

    ASSERT_EQ(Undo()->GetStepCount(), 1);
    Undo()->Undo(1);
    EXPECT_EQ(CRect(Sheet().m_margins), CRect(0, 0, 0, 0));
    EXPECT_EQ(CRect(box->m_rect), oldBox);
}

// A change the sheet refuses discards its step (an earlier one stays), leaves the sheet and
// the flag alone and makes the text edited in place active again.
TEST_F(ViewPaper, RefusedChangeLeavesNoStepAndRestoresTheEditedText)
{
    view->m_bUntouched = FALSE;
    auto* text = new CTextObj(CRect(100, 100, 1000, 400));
    doc->AddObject(text, FALSE, 0);
    doc->AddUndoStep(400);
    doc->SetModifiedFlag(FALSE);
    view->m_selectText.m_pTextObj = text;
    view->m_selectText.m_bActive = FALSE;
    const CLayoutSheet before(Sheet());

    for (WPARAM what : {WPARAM(VX_SHEET_RECT), WPARAM(VX_SHEET_COPY), WPARAM(4096)}) {
        SCOPED_TRACE(what);
        frame.notices.clear();
        view->m_selectText.m_bActive = FALSE;
        EXPECT_EQ(Send(what, 0), 0);
        EXPECT_TRUE(view->m_selectText.m_bActive);
        ASSERT_EQ(Undo()->GetStepCount(), 1);
        EXPECT_EQ(Undo()->GetCurrentActionCode(), 400);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(frame.notices.empty());
        EXPECT_EQ(Sheet().m_height, before.m_height);
        EXPECT_EQ(Sheet().m_width, before.m_width);
    }

    // A theme's inside area comes as a medium record that keeps the orientation: the sheet
    // takes its size (portrait: width across, height along) in one step of its own.
    VxSheetMedium inside;
    inside.rect = RECT{100, 100, 2000, 900};
    inside.orientationMode = 2;
    Send(VX_SHEET_MEDIUM, reinterpret_cast<LPARAM>(&inside));
    EXPECT_EQ(Undo()->GetStepCount(), 2);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), 416);
    EXPECT_EQ(Sheet().m_width, 1900);
    EXPECT_EQ(Sheet().m_height, 800);
    EXPECT_EQ(Sheet().m_orientation, before.m_orientation);
}

} // namespace
