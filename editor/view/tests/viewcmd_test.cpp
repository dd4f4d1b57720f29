// The view's editing commands on the selection: align, space evenly, larger, rotation, links
// and drawing order, each one undo step or none.
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/base/registry.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/rectobj.h"
#include "vx/textobj/textobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// An object that says whether it can take part in a link.
class LinkObj : public CVxObj {
public:
    LinkObj(const RECT& r, bool canLink) : CVxObj(r), m_canLink(canLink) {}
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override
    {
        if (code == 38)
            return m_canLink ? 1 : 0;
        return CVxObj::QueryState(code, arg, out);
    }
    bool m_canLink;
};

class ViewCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // No printer of the family here: its message answers itself.
        vx::ScriptMessageBoxes({}, true);
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        app = std::make_unique<CWinApp>(u"VxViewCmdTest");
        doc = std::make_unique<CVxDoc>();
        doc->m_bAutoDelete = FALSE;
        viewtest::FixSheet(*doc, 7200, 3600);
        view = std::make_unique<viewtest::WindowedView>(doc.get());
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        app.reset();
    }
    template <class T = CRectObj, class... A>
    T* Add(const RECT& r, A... args)
    {
        T* obj = new T(r, args...);
        doc->AddObject(obj, FALSE, 0);
        return obj;
    }
    void SelectAll(std::initializer_list<CVxObj*> objs)
    {
        view->Select(nullptr, FALSE);
        for (CVxObj* o : objs)
            view->Select(o, TRUE);
    }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    CUndoManager* Undo() const { return GetActiveUndoManager(doc.get()); }
    int Steps() const { return Undo()->GetStepCount(); }
    std::vector<CVxObj*> Order() const
    {
        std::vector<CVxObj*> out;
        CVxObjList& l = doc->GetActivePage()->m_objects;
        for (POSITION pos = l.GetHeadPosition(); pos;)
            out.push_back(l.GetNextObj(pos));
        return out;
    }

    vx::test::TempDir tmp;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<viewtest::WindowedView> view;
};

TEST_F(ViewCommands, CommandsWithNothingToActOnLeaveNoStep)
{
    CRectObj* obj = Add(CRect(0, 0, 100, 100));
    obj->m_lock |= VX_LOCK_MOVE;
    const UINT commands[] = {3800, 3805, 3809, 3814, 3806, 3807, 3830, 3831, 2352, 2353, 2354, 2355,
                             2356, 2357, 2358, 2359, 2360, 2361, 2372, 2373};
    for (UINT id : commands) {
        Command(id);
        EXPECT_EQ(Steps(), 0) << id;
    }
    EXPECT_EQ(CRect(obj->m_rect), CRect(0, 0, 100, 100));
    EXPECT_EQ(obj->m_angle, 0);
}

TEST_F(ViewCommands, AlignLeftTakesTheSmallerEdgeOfRectanglesStoredRightToLeft)
{
    CRectObj* a = Add(CRect(500, 100, 300, 200)); // right to left
    CRectObj* b = Add(CRect(900, 300, 700, 400));
    CRectObj* c = Add(CRect(1200, 500, 1000, 600));
    SelectAll({a, b, c});
    Command(3809);
    EXPECT_EQ(CRect(a->m_rect), CRect(500, 100, 300, 200));
    EXPECT_EQ(CRect(b->m_rect), CRect(500, 300, 300, 400));
    EXPECT_EQ(CRect(c->m_rect), CRect(500, 500, 300, 600));
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ALIGN);
    // All three are in the one step, the unmoved one too.
    EXPECT_EQ(Undo()->GetStep(0)->m_records.size(), 3u);
    Undo()->Undo(1);
    EXPECT_EQ(CRect(c->m_rect), CRect(1200, 500, 1000, 600));
}

TEST_F(ViewCommands, AligningWhatIsAlignedLeavesNoStep)
{
    CRectObj* a = Add(CRect(100, 100, 300, 200));
    CRectObj* b = Add(CRect(100, 300, 500, 400));
    SelectAll({a, b});
    for (UINT id : {3809u, 3812u}) {
        if (id == 3812)
            b->m_rect = CRect(400, 100, 500, 150);
        Command(id);
    }
    EXPECT_EQ(Steps(), 0);
    // To the print area (3815): both move to its left edge 0.
    Command(3815);
    EXPECT_EQ(CRect(a->m_rect).left, 0);
    EXPECT_EQ(CRect(b->m_rect).left, 0);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(ViewCommands, SpacingWithObjectsWiderThanTheirBoundsOverlapsThemEvenly)
{
    // Bounds 0..1000, widths 600 + 600 + 400: the gap is (1000 - 1600) / 2 = -300.
    CRectObj* a = Add(CRect(0, 0, 600, 100));
    CRectObj* c = Add(CRect(600, 0, 1000, 100));
    CRectObj* b = Add(CRect(100, 200, 700, 300));
    SelectAll({a, c, b});
    Command(3806);
    EXPECT_EQ(CRect(a->m_rect).left, 0);
    EXPECT_EQ(CRect(b->m_rect).left, 300);
    EXPECT_EQ(CRect(c->m_rect).left, 600);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ALIGN);
}

TEST_F(ViewCommands, LargerStopsBelowFortyInchesAndSmallerAboveSixtyUnits)
{
    struct Case {
        UINT command;
        CRect from;
        bool changes;
    };
    const Case cases[] = {
        {3830, CRect(0, 0, 28790, 100), false},
        {3830, CRect(0, 0, 1000, 1000), true},
        {3831, CRect(0, 0, 42, 42), false},
        {3831, CRect(0, 0, 60, 60), true},
    };
    for (const Case& c : cases) {
        doc->GetActivePage()->m_objects.RemoveAll();
        Undo()->Clear();
        CRectObj* obj = Add(c.from);
        SelectAll({obj});
        Command(c.command);
        EXPECT_EQ(CRect(obj->m_rect) != c.from, c.changes) << c.command << " " << c.from.Width();
        EXPECT_EQ(Steps(), c.changes ? 1 : 0) << c.command << " " << c.from.Width();
    }
}

TEST_F(ViewCommands, RotateByQuarterTurnsWrapsAround)
{
    CRectObj* obj = Add(CRect(0, 0, 400, 200));
    SelectAll({obj});
    Command(2357); // left
    EXPECT_EQ(obj->m_angle, 270);
    Command(2358); // right
    EXPECT_EQ(obj->m_angle, 0);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ROTATE);
    // Rotating to the angle it has changes nothing.
    Command(2356);
    EXPECT_EQ(Steps(), 2);
}

TEST_F(ViewCommands, ALinkWhereOnlyTheFirstCanLinkLeavesNothing)
{
    auto* first = Add<LinkObj>(CRect(0, 0, 100, 100), true);
    auto* second = Add<LinkObj>(CRect(200, 0, 300, 100), false);
    SelectAll({first, second});
    Command(2372);
    EXPECT_EQ(first->m_linkStatus, 0);
    EXPECT_EQ(first->m_linkId, 0);
    EXPECT_EQ(second->m_linkStatus, 0);
    EXPECT_EQ(Steps(), 0);
    // Both linkable: one step, the second takes the first's number.
    second->m_canLink = true;
    Command(2372);
    EXPECT_NE(first->m_linkId, 0);
    EXPECT_EQ(second->m_linkId, first->m_linkId);
    EXPECT_TRUE(second->m_linkStatus & VX_LINK_CHILD);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(ViewCommands, BringForwardPutsTwoSeparateObjectsJustAboveTheNextUnselectedOne)
{
    CRectObj* o1 = Add(CRect(0, 0, 10, 10));
    CRectObj* o2 = Add(CRect(0, 0, 10, 10));
    CRectObj* o3 = Add(CRect(0, 0, 10, 10));
    CRectObj* o4 = Add(CRect(0, 0, 10, 10));
    CRectObj* o5 = Add(CRect(0, 0, 10, 10));
    // The top one first: the last selected is the lower o2, whose next unselected is o3.
    SelectAll({o4, o2});
    Command(2353);
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{o1, o3, o4, o2, o5}));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ORDER);
    Undo()->Undo(1);
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{o1, o2, o3, o4, o5}));
}


TEST_F(ViewCommands, GroupingIsOneStepThatUndoesAndRedoesWithTheMembersOwners)
{
    CRectObj* a = Add(CRect(0, 0, 100, 100));
    CRectObj* lone = Add(CRect(2000, 0, 2100, 100));
    CRectObj* b = Add(CRect(300, 0, 400, 100));
    CRectObj* c = Add(CRect(600, 0, 700, 100));
    SelectAll({c, a, b});
    Command(2350);
    ASSERT_EQ(Steps(), 1);
    std::vector<CVxObj*> order = Order();
    ASSERT_EQ(order.size(), 2u);
    auto* group = dynamic_cast<CGrpObj*>(order[1]);
    ASSERT_TRUE(group);
    EXPECT_EQ(order[0], lone);
    // The members in drawing order, the group alone selected.
    std::vector<CVxObj*> members;
    for (POSITION pos = group->m_objects.GetHeadPosition(); pos;)
        members.push_back(group->m_objects.GetNextObj(pos));
    EXPECT_EQ(members, (std::vector<CVxObj*>{a, b, c}));
    EXPECT_EQ(view->m_selection.GetCount(), 1);
    EXPECT_EQ(view->m_selection.GetHead(), group);
    for (CVxObj* m : members)
        EXPECT_EQ(m->m_parentGroup, group);
    EXPECT_EQ(CRect(group->m_rect), CRect(0, 0, 700, 100));

    Undo()->Undo(1);
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{a, lone, b, c}));
    for (CVxObj* m : {a, b, c})
        EXPECT_EQ(m->m_parentGroup, nullptr);
    Undo()->Redo(1);
    order = Order();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1], group);
    EXPECT_EQ(group->m_objects.GetCount(), 3);
    for (CVxObj* m : {a, b, c})
        EXPECT_EQ(m->m_parentGroup, group);

    // Ungrouping puts the members where the group stood, selected, in their order.
    view->Select(group, FALSE);
    Command(2351);
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{lone, a, b, c}));
    EXPECT_EQ(view->m_selection.GetCount(), 3);
    Undo()->Undo(1);
    order = Order();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1], group);
    for (CVxObj* m : {a, b, c})
        EXPECT_EQ(m->m_parentGroup, group);
}

TEST_F(ViewCommands, GroupingNeedsTwoObjects)
{
    CRectObj* a = Add(CRect(0, 0, 100, 100));
    SelectAll({a});
    Command(2350);
    Command(2351);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(Order(), std::vector<CVxObj*>{a});
}

TEST_F(ViewCommands, MaximumFillsThePrintAreaAndKeepProportionsFitsInsideIt)
{
    struct Case {
        UINT command;
        CRect a, b;
    };
    // Two objects side by side, 500 x 300 together, on a 7200 x 3600 sheet without margins.
    const Case cases[] = {
        {3832, CRect(0, 0, 3600, 3600), CRect(5760, 0, 7200, 3600)},
        {3833, CRect(0, 0, 3000, 3600), CRect(4800, 0, 6000, 3600)},
    };
    for (const Case& c : cases) {
        doc->GetActivePage()->m_objects.RemoveAll();
        CRectObj* a = Add(CRect(100, 100, 350, 400));
        CRectObj* b = Add(CRect(500, 100, 600, 400));
        SelectAll({a, b});
        const int before = Steps();
        Command(c.command);
        EXPECT_EQ(CRect(a->m_rect), c.a) << c.command;
        EXPECT_EQ(CRect(b->m_rect), c.b) << c.command;
        EXPECT_EQ(Steps(), before + 1) << c.command;
        // Already filling it: nothing more to do.
        Command(c.command);
        EXPECT_EQ(Steps(), before + 1) << c.command;
    }
}

TEST_F(ViewCommands, ALinkedTextBesideALinkableObjectTakesItsText)
{
    auto* source = Add<LinkObj>(CRect(100, 100, 600, 400), true);
    SelectAll({source});
    Command(6050);
    std::vector<CVxObj*> order = Order();
    ASSERT_EQ(order.size(), 2u);
    auto* text = dynamic_cast<CTextObj*>(order[1]);
    ASSERT_TRUE(text);
    EXPECT_NE(source->m_linkId, 0);
    EXPECT_TRUE(source->m_linkStatus & VX_LINK_PARENT);
    EXPECT_EQ(text->m_linkId, source->m_linkId);
    EXPECT_TRUE(text->m_linkStatus & VX_LINK_CHILD);
    EXPECT_EQ(view->m_selection.GetHead(), text);
    EXPECT_EQ(Steps(), 1);
    // A linked copy is no source for another.
    struct Probe : CCmdUI {
        BOOL enabled = TRUE;
        void Enable(BOOL on) override { enabled = on; }
    } update;
    update.m_nID = 6050;
    view->OnUpdateInsertLinkedObject(&update);
    EXPECT_FALSE(update.enabled);
}


TEST_F(ViewCommands, InsertingATextEditsItInPlaceAndTheSideBarsTextIsSelected)
{
    doc->SetModifiedFlag(FALSE);
    Command(6012);
    std::vector<CVxObj*> order = Order();
    ASSERT_EQ(order.size(), 1u);
    auto* text = dynamic_cast<CTextObj*>(order[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(view->m_selectText.m_pTextObj, text);
    EXPECT_EQ(view->m_selection.GetCount(), 0);
    EXPECT_FALSE(doc->IsModified());
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), 400);

    // The side bar's 6016 is selected instead. The first text, left empty, goes when its
    // editing ends.
    view->SendMessage(0x46E, 6016, MAKELPARAM(WORD(100), WORD(100)));
    order = Order();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_TRUE(dynamic_cast<CTextObj*>(order[0]));
    EXPECT_EQ(view->m_selection.GetHead(), order[0]);
    EXPECT_EQ(view->m_selectText.m_pTextObj, nullptr);

    // A kind that is not made here inserts nothing.
    view->SendMessage(0x46E, 6002, 0);
    EXPECT_EQ(Order().size(), 1u);
}


TEST_F(ViewCommands, TextInAShapeTakesItsPlaceAndIsEditedAtOnce)
{
    CRectObj* below = Add(CRect(0, 0, 100, 100));
    CRectObj* shape = Add(CRect(200, 200, 1200, 700));
    CRectObj* above = Add(CRect(2000, 0, 2100, 100));
    SelectAll({shape});
    Command(715);
    std::vector<CVxObj*> order = Order();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], below);
    auto* text = dynamic_cast<CTextObj*>(order[1]);
    ASSERT_TRUE(text);
    EXPECT_EQ(order[2], above);
    EXPECT_EQ(view->m_selectText.m_pTextObj, text);
    ASSERT_EQ(Steps(), 1);
    // Undo brings the shape back where it stood.
    view->m_selectText.SetTextObj(nullptr);
    Undo()->Undo(1);
    order = Order();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], shape);
}

} // namespace
