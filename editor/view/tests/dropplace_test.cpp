// Moves that end on a layout-style placeholder: dragged texts merged into a text placeholder,
// other objects put in a picture placeholder's place; an ordinary text under the drop takes
// nothing.
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/composer.h"
#include "vx/objects/rectobj.h"
#include "vx/textobj/textobj.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <vector>

namespace {

class TestView : public viewtest::WindowedView {
public:
    explicit TestView(CVxDoc* doc) : WindowedView(doc, CRect(0, 0, 500, 300))
    {
        m_bActive = TRUE;
        m_bUntouched = FALSE;
    }
};

// 10 document units a pixel; the sheet's origin at client (72, 48).
QPoint At(int x, int y) { return QPoint(72 + x / 10, 48 + y / 10); }

class DropOnPlaceholder : public viewtest::ToolFixture<TestView> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(u"VxDropPlaceTest")); }

    CVxObjList& Objects() const { return doc->GetActivePage()->m_objects; }
    std::vector<CVxObj*> Order() const
    {
        std::vector<CVxObj*> out;
        for (POSITION pos = Objects().GetHeadPosition(); pos;)
            out.push_back(Objects().GetNextObj(pos));
        return out;
    }
    CTextObj* AddText(CRect r, const char16_t* chars, BOOL placeholder = FALSE)
    {
        auto* t = new CTextObj(r);
        t->SetText(chars);
        t->m_nullBlock = placeholder;
        // An empty text shrinks to its text; a placeholder keeps the style's rectangle.
        t->m_rect = r;
        doc->AddObject(t, FALSE, 0);
        return t;
    }
    static CString TextOf(CTextObj* t)
    {
        CString s;
        t->GetText(s);
        return s;
    }
    // Selects the objects and ends a move of them at the point, as the select tool does.
    BOOL DropSelection(std::vector<CVxObj*> objs, CPoint at, UINT flags = 0)
    {
        view->Select(nullptr, FALSE);
        for (CVxObj* o : objs)
            view->Select(o, TRUE);
        auto* tool = static_cast<CSelectTool*>(CVxTool::FindTool(VX_TOOL_SELECT));
        return tool && tool->DropOnTarget(view.get(), flags, at, TRUE);
    }
};

TEST_F(DropOnPlaceholder, TextsDroppedOnATextPlaceholderAreMergedIntoItAsOneMoveStep)
{
    CTextObj* slot = AddText(CRect(1500, 200, 2500, 1200), u"", TRUE);
    CTextObj* a = AddText(CRect(100, 100, 600, 300), u"first");
    CTextObj* b = AddText(CRect(100, 400, 600, 600), u"second");
    ASSERT_EQ(slot->QueryState(VxQuery::PlaceholderKind), 1);
    EXPECT_TRUE(DropSelection({a, b}, CPoint(2000, 700)));
    EXPECT_EQ(Order(), std::vector<CVxObj*>{slot}) << "the dragged texts leave the page";
    const CString merged = TextOf(slot);
    EXPECT_NE(merged.Find(u"first"), -1);
    EXPECT_NE(merged.Find(u"second"), -1);
    EXPECT_LT(merged.Find(u"first"), merged.Find(u"second")) << "taken in reading order";
    ASSERT_EQ(view->m_selection.GetCount(), 1);
    EXPECT_EQ(view->m_selection.GetHead(), slot);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_MOVE);
    EXPECT_TRUE(doc->IsModified());
}

// Only objects of the placeholder's kind are taken: a shape dragged along stays on the page.
// Texts once answered no kind, like shapes, so a shape first in reading order ended the drop.
TEST_F(DropOnPlaceholder, AShapeDraggedWithTheTextsIsNotTakenByATextPlaceholder)
{
    CTextObj* slot = AddText(CRect(1500, 200, 2500, 1200), u"", TRUE);
    auto* shape = new CRectObj(CRect(100, 50, 600, 80));
    doc->AddObject(shape, FALSE, 0);
    CTextObj* a = AddText(CRect(100, 100, 600, 300), u"first");
    EXPECT_TRUE(DropSelection({shape, a}, CPoint(2000, 700)));
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{slot, shape}));
    EXPECT_NE(TextOf(slot).Find(u"first"), -1);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(DropOnPlaceholder, CtrlKeepsTheDroppedTextsBesideTheFilledPlaceholder)
{
    CTextObj* slot = AddText(CRect(1500, 200, 2500, 1200), u"", TRUE);
    CTextObj* a = AddText(CRect(100, 100, 600, 300), u"kept");
    EXPECT_TRUE(DropSelection({a}, CPoint(2000, 700), MK_CONTROL));
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{slot, a}));
    EXPECT_NE(TextOf(slot).Find(u"kept"), -1);
}

TEST_F(DropOnPlaceholder, AnObjectDroppedOnAPicturePlaceholderTakesItsPlace)
{
    auto* slot = new CBitmapObj(CRect(1500, 200, 2500, 1200));
    doc->AddObject(slot, FALSE, 0);
    ASSERT_EQ(slot->QueryState(VxQuery::PlaceholderKind), 2);
    auto* other = new CRectObj(CRect(100, 700, 600, 900));
    doc->AddObject(other, FALSE, 0);
    EXPECT_FALSE(DropSelection({other}, CPoint(2000, 700))) << "a shape is no picture";
    EXPECT_EQ(Steps(), 0);
    doc->RemoveObject(other, TRUE);
    // Only objects of the placeholder's kind go into it.
    auto* shape = new CPictObj(CRect(100, 100, 600, 600));
    doc->AddObject(shape, FALSE, 0);
    EXPECT_TRUE(DropSelection({shape}, CPoint(2000, 700)));
    EXPECT_EQ(Order(), std::vector<CVxObj*>{shape}) << "the placeholder is removed";
    const CRect r(shape->m_rect);
    EXPECT_TRUE(CRect(1500, 200, 2500, 1200) == (CRect(r) | CRect(1500, 200, 2500, 1200)))
        << "the shape lies inside the placeholder's rectangle";
    EXPECT_TRUE(r.Width() == 1000 || r.Height() == 1000) << "and fills it";
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_MOVE);
    Undo()->Undo(1);
    EXPECT_EQ(Objects().GetCount(), 2) << "undo brings the placeholder back";
}

TEST_F(DropOnPlaceholder, AnOrdinaryTextUnderTheDropIsNoPlaceholder)
{
    // Every text once answered as a placeholder, so a text dropped on another was merged away.
    CTextObj* other = AddText(CRect(1500, 200, 2500, 1200), u"other");
    CTextObj* a = AddText(CRect(100, 100, 600, 300), u"moved");
    EXPECT_EQ(other->QueryState(VxQuery::PlaceholderKind), 0);
    EXPECT_FALSE(DropSelection({a}, CPoint(2000, 700)));
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{other, a}));
    EXPECT_EQ(TextOf(other), CString(u"other"));
    EXPECT_EQ(Steps(), 0);
}

} // namespace
