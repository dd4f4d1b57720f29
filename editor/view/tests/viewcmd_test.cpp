// The view's editing commands on the selection: align, space evenly, larger, rotation, links
// and drawing order, each one undo step or none; and the insert commands of the gallery's kinds
// and of the screen capture.
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/base/registry.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/capture.h"
#include "vx/objects/clipartobj.h"
#include "vx/objects/composer.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/gallery.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/montage.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/symbolobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewkit.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// An object that says whether it can take part in a link.
class LinkObj : public CVxObj {
public:
    LinkObj(const RECT& r, bool canLink) : CVxObj(r), m_canLink(canLink) {}
    // Answers the one question the link commands depend on and passes the rest to the base class,
    // so the object otherwise behaves like a plain one.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        if (code == VxQuery::CanBeLinkParent)
            return m_canLink ? 1 : 0;
        return CVxObj::QueryState(code, arg, out);
    }
    // Public and changeable, so a test can make the same object linkable between two runs of a
    // command.
    bool m_canLink;
};

// Gives a test a document with one fixed sheet of 7200 x 3600 and a view on it. Commands go
// through the view's message handling, and results are read from the object rectangles, the
// drawing order and the undo steps.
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
        // The fixture's unique_ptr owns the document, so it must not delete itself when the view
        // goes.
        doc->m_bAutoDelete = FALSE;
        viewtest::FixSheet(*doc, 7200, 3600);
        view = std::make_unique<viewtest::WindowedView>(doc.get());
    }
    // Taken down in the reverse order of SetUp: the view works on the document, and both were made
    // while the application object existed.
    void TearDown() override
    {
        view.reset();
        doc.reset();
        app.reset();
    }
    template <class T = CRectObj, class... A>
    T* Add(const RECT& r, A... args)
    {
        // Makes a plain rectangle unless a type is named, and passes further arguments on to its
        // constructor. A new object lands on top of the drawing order.
        return viewtest::AddObject<T>(*doc, r, args...);
    }
    // The order of the list matters: some commands go by which object was selected last.
    void SelectAll(std::initializer_list<CVxObj*> objs) { viewtest::SelectOnly(*view, objs); }
    // SendMessage returns after the handler has run, so a test can check the outcome on the next
    // line.
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    CUndoManager* Undo() const { return GetActiveUndoManager(doc.get()); }
    int Steps() const { return Undo()->GetStepCount(); }
    // From the bottom of the drawing order to the top, so the object drawn last is at the back of
    // the vector.
    std::vector<CVxObj*> Order() const { return viewtest::ObjectOrder(*doc); }

    vx::test::TempDir tmp;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<viewtest::WindowedView> view;
};

TEST_F(ViewCommands, CommandsWithNothingToActOnLeaveNoStep)
{
    CRectObj* obj = Add(CRect(0, 0, 100, 100));
    // Nothing is selected, and the one object there is cannot be moved either.
    obj->m_lock |= VX_LOCK_MOVE;
    // One list for the commands that align, space, resize, order, rotate and link. A failing check
    // prints the number of the command.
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
    // The smallest edge is 300, the right member of a. The smaller edge of b is 700, so b moves by
    // -400 to 500 and 300 and stays stored right to left. In the same way c moves by -700.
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
        // Puts b beside a with the same top edge of 100, so that 3812 also finds everything in
        // line. Setting the rectangle directly makes no undo step.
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
    // Selected in an order that is neither theirs from left to right nor by width; the result goes
    // by position.
    SelectAll({a, c, b});
    Command(3806);
    EXPECT_EQ(CRect(a->m_rect).left, 0);
    // The first object ends at 600, so b starts at 600 - 300 = 300 and ends at 900. Then c starts
    // at 900 - 300 = 600, where it already was, and the bounds stay 0 to 1000.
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
    // For both commands there is one size that is refused at the limit and one that still changes.
    const Case cases[] = {
        {3830, CRect(0, 0, 28790, 100), false},
        {3830, CRect(0, 0, 1000, 1000), true},
        {3831, CRect(0, 0, 42, 42), false},
        {3831, CRect(0, 0, 60, 60), true},
    };
    for (const Case& c : cases) {
        // Page and history start empty for each row, so the number of steps is that of one
        // command.
        doc->GetActivePage()->m_objects.RemoveAll();
        Undo()->Clear();
        CRectObj* obj = Add(c.from);
        SelectAll({obj});
        Command(c.command);
        // Tests whether the size changed and not by how much, so the step of the scaling can vary
        // without breaking this.
        EXPECT_EQ(CRect(obj->m_rect) != c.from, c.changes) << c.command << " " << c.from.Width();
        EXPECT_EQ(Steps(), c.changes ? 1 : 0) << c.command << " " << c.from.Width();
    }
}

TEST_F(ViewCommands, RotateByQuarterTurnsWrapsAround)
{
    CRectObj* obj = Add(CRect(0, 0, 400, 200));
    SelectAll({obj});
    // A left turn from 0 gives 270 and not -90. The right turn after it reaches 360, which is
    // stored as 0.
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
    // The first object qualifies and the second refuses. Neither a number nor a status may stay
    // behind on the first, or it would be half linked.
    EXPECT_EQ(first->m_linkStatus, 0);
    EXPECT_EQ(first->m_linkId, 0);
    EXPECT_EQ(second->m_linkStatus, 0);
    EXPECT_EQ(Steps(), 0);
    // Both linkable: one step, the second takes the first's number.
    second->m_canLink = true;
    Command(2372);
    EXPECT_NE(first->m_linkId, 0);
    // The shared number is what ties the two together, and the child bit tells which of them
    // follows.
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
    // Without the two selected ones the order is o1, o3, o5, and they go in right after o3. They
    // follow the order of selection, so o4 now lies below o2, the reverse of before.
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{o1, o3, o4, o2, o5}));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), VX_ACTION_ORDER);
    Undo()->Undo(1);
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{o1, o2, o3, o4, o5}));
}


TEST_F(ViewCommands, GroupingIsOneStepThatUndoesAndRedoesWithTheMembersOwners)
{
    CRectObj* a = Add(CRect(0, 0, 100, 100));
    // Lies between a and b in the drawing order, so undoing the group has to put the members back
    // on both sides of it.
    CRectObj* lone = Add(CRect(2000, 0, 2100, 100));
    CRectObj* b = Add(CRect(300, 0, 400, 100));
    CRectObj* c = Add(CRect(600, 0, 700, 100));
    // Selected out of drawing order on purpose, to show that the group does not take over the
    // order of selection.
    SelectAll({c, a, b});
    Command(2350);
    ASSERT_EQ(Steps(), 1);
    std::vector<CVxObj*> order = Order();
    // The three members have left the page's own list. What remains is the lone object and the
    // group above it.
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
    // The back pointer has to agree with the group's list at all times. It is checked again after
    // each undo and redo below.
    for (CVxObj* m : members)
        EXPECT_EQ(m->m_parentGroup, group);
    // The bounds around all three members, from the left of a to the right of c.
    EXPECT_EQ(CRect(group->m_rect), CRect(0, 0, 700, 100));

    Undo()->Undo(1);
    // Back to the exact places, with a below the lone object and not next to b.
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{a, lone, b, c}));
    for (CVxObj* m : {a, b, c})
        EXPECT_EQ(m->m_parentGroup, nullptr);
    Undo()->Redo(1);
    order = Order();
    ASSERT_EQ(order.size(), 2u);
    // Redo brings back the same group object, not a new one, so pointers to it stay valid across
    // undo and redo.
    EXPECT_EQ(order[1], group);
    EXPECT_EQ(group->m_objects.GetCount(), 3);
    for (CVxObj* m : {a, b, c})
        EXPECT_EQ(m->m_parentGroup, group);

    // Ungrouping puts the members where the group stood, selected, in their order.
    view->Select(group, FALSE);
    Command(2351);
    // The lone object stays at the bottom, and the members follow in the order they had inside the
    // group.
    EXPECT_EQ(Order(), (std::vector<CVxObj*>{lone, a, b, c}));
    EXPECT_EQ(view->m_selection.GetCount(), 3);
    Undo()->Undo(1);
    order = Order();
    ASSERT_EQ(order.size(), 2u);
    // Ungrouping must keep the group object alive for the history, since undo puts the very same
    // one back.
    EXPECT_EQ(order[1], group);
    for (CVxObj* m : {a, b, c})
        EXPECT_EQ(m->m_parentGroup, group);
}

TEST_F(ViewCommands, GroupingNeedsTwoObjects)
{
    CRectObj* a = Add(CRect(0, 0, 100, 100));
    SelectAll({a});
    Command(2350);
    // The single object is not a group, so ungrouping has nothing to do either.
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
        // The page is emptied for each row but the history is not, so steps are counted from here.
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
    // The source had no link before. The command gives it a number and makes it the parent.
    EXPECT_NE(source->m_linkId, 0);
    EXPECT_TRUE(source->m_linkStatus & VX_LINK_PARENT);
    EXPECT_EQ(text->m_linkId, source->m_linkId);
    EXPECT_TRUE(text->m_linkStatus & VX_LINK_CHILD);
    EXPECT_EQ(view->m_selection.GetHead(), text);
    EXPECT_EQ(Steps(), 1);
    // A linked copy is no source for another.
    struct Probe : CCmdUI {
        // Starts as TRUE, so the FALSE checked below can come only from a call of Enable.
        BOOL enabled = TRUE;
        void Enable(BOOL on) override { enabled = on; }
    } update;
    update.m_nID = 6050;
    view->OnUpdateInsertLinkedObject(&update);
    EXPECT_FALSE(update.enabled);
}


TEST_F(ViewCommands, InsertingATextEditsItInPlaceAndTheSideBarsTextIsSelected)
{
    // Cleared so that the check after the insertion sees what the command itself does to the flag.
    doc->SetModifiedFlag(FALSE);
    Command(6012);
    std::vector<CVxObj*> order = Order();
    ASSERT_EQ(order.size(), 1u);
    auto* text = dynamic_cast<CTextObj*>(order[0]);
    ASSERT_TRUE(text);
    // The text is open for editing and is not selected as an object; the two states exclude each
    // other here.
    EXPECT_EQ(view->m_selectText.m_pTextObj, text);
    EXPECT_EQ(view->m_selection.GetCount(), 0);
    // A new text that is still empty does not count as a change to the document, although it has
    // its undo step.
    EXPECT_FALSE(doc->IsModified());
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), 400);

    // The side bar's 6016 is selected instead. The first text, left empty, goes when its
    // editing ends.
    view->SendMessage(0x46E, 6016, MAKELPARAM(WORD(100), WORD(100)));
    order = Order();
    // One object and not two: the empty first text is gone and the new one is in its place.
    ASSERT_EQ(order.size(), 1u);
    EXPECT_TRUE(dynamic_cast<CTextObj*>(order[0]));
    EXPECT_EQ(view->m_selection.GetHead(), order[0]);
    EXPECT_EQ(view->m_selectText.m_pTextObj, nullptr);

    // A kind that is not made here inserts nothing.
    view->SendMessage(0x46E, 6005, 0);
    EXPECT_EQ(Order().size(), 1u);
}


TEST_F(ViewCommands, TextInAShapeTakesItsPlaceAndIsEditedAtOnce)
{
    // One object below and one above the shape, so that its place in the drawing order can be
    // told.
    CRectObj* below = Add(CRect(0, 0, 100, 100));
    CRectObj* shape = Add(CRect(200, 200, 1200, 700));
    CRectObj* above = Add(CRect(2000, 0, 2100, 100));
    SelectAll({shape});
    Command(715);
    std::vector<CVxObj*> order = Order();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], below);
    // The text stands at the shape's index, between the two neighbours. It did not go on top as a
    // newly inserted object does.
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

// ---- the gallery's kinds and the screen capture ---------------------------------------------

// What the gallery sheet was opened with, and its answer.
struct GalleryCall {
    CString caption;
    int page = -1;
};

// Adds the resource library and replacements for the gallery sheet, the screen and the frame
// window, so that insert commands run through without a user.
class InsertKinds : public ViewCommands {
protected:
    void SetUp() override
    {
        ViewCommands::SetUp();
        // Static, so the library is loaded once for the whole test process. The caption and the
        // message looked up by number in the tests need it to be set.
        static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
        ASSERT_TRUE(lib);
        vx::SetResourceLibrary(lib);
    }
    // The hooks are global and may refer to this fixture or to locals of a finished test, so they
    // go first. The text and main window pointers are cleared while the view and the application
    // still exist, because what they point to may already be gone.
    void TearDown() override
    {
        vx::SetGallerySheetRunner(nullptr);
        vx::SetMontageAvailableForTests(-1);
        vx::SetScreenSnapshotSource(nullptr);
        vx::SetCaptureFrameHooks({});
        view->m_selectText.m_pTextObj = nullptr;
        app->m_pMainWnd = nullptr;
        ViewCommands::TearDown();
    }
    // The sheet answers at once, on the page it opens on.
    void AnswerGallery(INT_PTR answer)
    {
        // Records what the sheet was opened with and returns the answer without showing it. The
        // lambda holds on to the fixture, so TearDown has to remove it.
        vx::SetGallerySheetRunner([this, answer](CPropertySheet& sheet) {
            calls.push_back({CString(sheet.m_psh.pszCaption), sheet.GetActiveIndex()});
            return answer;
        });
    }
    bool Enabled(UINT id)
    {
        struct Probe : CCmdUI {
            // Starts as FALSE, so a command counts as enabled only if the handler said so itself.
            BOOL enabled = FALSE;
            void Enable(BOOL on) override { enabled = on; }
        } update;
        update.m_nID = id;
        view->OnUpdateInsertCommand(&update);
        return update.enabled != FALSE;
    }
    std::vector<GalleryCall> calls;
};

TEST_F(InsertKinds, TheGallerysKindsOpenItsSheetOnTheirPageWhichMakesTheObject)
{
    // Forces the montage kind to be available, so the test does not depend on what is installed.
    // TearDown sets the value back to -1.
    vx::SetMontageAvailableForTests(1);
    AnswerGallery(IDOK);
    struct Case {
        UINT command;
        int page;
        const CRuntimeClass* made;
    } cases[] = {
        {6002, 0, RUNTIME_CLASS(CClipartObj)}, {6006, 0, RUNTIME_CLASS(CClipartObj)},
        {6009, 3, RUNTIME_CLASS(CMontageObj)}, {6010, 2, RUNTIME_CLASS(CPictObj)},
        {6011, 1, RUNTIME_CLASS(CSymbolObj)},
    };
    const CString caption = vx::LoadStringOrEmpty(19301);
    // With an empty caption the comparison in the loop could succeed without any text having been
    // loaded.
    ASSERT_FALSE(caption.IsEmpty());
    int count = 0;
    for (const Case& c : cases) {
        calls.clear();
        // A tool other than the selection tool, so the check below shows that the insertion
        // switched back.
        vx::CurrentTool() = VX_TOOL_RECT;
        const int steps = Steps();
        Command(c.command);
        ASSERT_EQ(calls.size(), 1u) << c.command;
        EXPECT_EQ(calls[0].caption, caption) << c.command;
        EXPECT_EQ(calls[0].page, c.page) << c.command;
        std::vector<CVxObj*> order = Order();
        // The objects stay on the page from row to row, so the expected number grows by one each
        // time.
        ASSERT_EQ(order.size(), size_t(++count)) << c.command;
        CVxObj* obj = order.back();
        // Compares the class itself, so an object of a derived class would not pass.
        EXPECT_EQ(obj->GetRuntimeClass(), c.made) << c.command;
        ASSERT_EQ(view->m_selection.GetCount(), 1) << c.command;
        EXPECT_EQ(view->m_selection.GetHead(), obj) << c.command;
        EXPECT_EQ(vx::CurrentTool(), VX_TOOL_SELECT) << c.command;
        EXPECT_EQ(Steps(), steps + 1) << c.command;
        EXPECT_EQ(Undo()->GetCurrentActionCode(), 400) << c.command;
        EXPECT_TRUE(Enabled(c.command)) << c.command;
    }
}

TEST_F(InsertKinds, ALeftGalleryInsertsNothing)
{
    for (INT_PTR answer : {INT_PTR(IDCANCEL), INT_PTR(2)}) {
        AnswerGallery(answer);
        Command(6002);
        view->SendMessage(0x46E, 6011, MAKELPARAM(WORD(50), WORD(50)));
    }
    // Two answers, and for each the menu command and the side bar's message, make four sheets
    // opened.
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(InsertKinds, TheSymbolCommandWaitsForALockedTextWithoutACaret)
{
    auto* text = Add<CTextObj>(CRect(0, 0, 1000, 500));
    struct Case {
        // Only the last row is refused: a locked text is being edited and there is no caret. With
        // a caret, without the lock or outside of editing the command stays available.
        bool editing, caret, locked, enabled;
    } cases[] = {
        {false, false, false, true}, {true, true, false, true}, {true, true, true, true},
        {true, false, false, true},  {true, false, true, false},
    };
    for (const Case& c : cases) {
        // Sets the members directly instead of starting an edit, so that combinations can be tried
        // which a real edit would not pass through.
        view->m_selectText.m_pTextObj = c.editing ? text : nullptr;
        view->m_selectText.m_bActive = c.caret;
        text->m_lock = c.locked ? VX_LOCK_TEXT : 0;
        EXPECT_EQ(Enabled(6011), c.enabled) << c.editing << c.caret << c.locked;
        // The other kinds do not care.
        EXPECT_TRUE(Enabled(6002));
        EXPECT_TRUE(Enabled(6015));
    }
}

TEST_F(InsertKinds, APatternFrameMovesWhatLiesUnderItsBorderIntoItsHoleInItsOwnStep)
{
    // Accepts the frame as it is, without showing a dialog. It is taken out again after the second
    // insertion.
    vx::SetFramePropertiesDialog([](CFrameObj&) { return TRUE; });
    // An empty page: the frame alone, one step 400.
    Command(6007);
    std::vector<CVxObj*> order = Order();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), 400);
    doc->RemoveObject(order[0], TRUE);
    // The selection still points to the removed frame, so it is emptied before anything else uses
    // it.
    view->m_selection.RemoveAll();

    CRectObj* corner = Add(CRect(0, 0, 720, 360));
    // Lies wholly within the hole, while the next one lies beyond the sheet. Neither may move.
    CRectObj* inside = Add(CRect(1000, 1000, 2000, 1500));
    CRectObj* beyond = Add(CRect(8000, 0, 8500, 300));
    // Stored right to left and bottom to top: it keeps that orientation.
    CRectObj* reversed = Add(CRect(7200, 3600, 6480, 3240));
    const int steps = Steps();
    Command(6007);
    vx::SetFramePropertiesDialog(nullptr);
    order = Order();
    ASSERT_EQ(order.size(), 5u);
    // The frame goes in at the bottom of the drawing order, below the objects it surrounds.
    auto* frame = dynamic_cast<CFrameObj*>(order[0]);
    ASSERT_TRUE(frame);
    // The frame covers the sheet; its thin border leaves the hole (32, 40) - (7168, 3560).
    ASSERT_EQ(CRect(frame->m_rect), CRect(0, 0, 7200, 3600));
    RECT hole{};
    ASSERT_TRUE(frame->GetHole(hole));
    ASSERT_EQ(CRect(hole), CRect(32, 40, 7168, 3560));
    // The sheet is mapped onto the hole, 7136 x 3520 from (32, 40). The right edge 720 becomes 32
    // + 720 * 7136 / 7200 = 745.6, cut to 745, and the bottom 360 becomes 40 + 360 * 3520 / 3600 =
    // 392.
    EXPECT_EQ(CRect(corner->m_rect), CRect(32, 40, 745, 392));
    EXPECT_EQ(CRect(reversed->m_rect), CRect(7168, 3560, 6454, 3208));
    EXPECT_EQ(CRect(inside->m_rect), CRect(1000, 1000, 2000, 1500));
    EXPECT_EQ(CRect(beyond->m_rect), CRect(8000, 0, 8500, 300));
    EXPECT_EQ(view->m_selection.GetHead(), frame);
    // One step: the moves and the frame undo together.
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Undo()->GetCurrentActionCode(), 413);
    // The undo takes the frame off the page, so the selection must not keep pointing to it.
    view->m_selection.RemoveAll();
    Undo()->Undo(1);
    order = Order();
    ASSERT_EQ(order.size(), 4u);
    // With the frame gone the objects move down one index: the corner is first again and the
    // reversed one last.
    EXPECT_EQ(CRect(order[0]->m_rect), CRect(0, 0, 720, 360));
    EXPECT_EQ(CRect(order[3]->m_rect), CRect(7200, 3600, 6480, 3240));
}

// A 40 x 30 desktop whose pixel (x, y) is (x, y, 7).
bool Desktop(QImage& image, POINT& origin)
{
    // A fixed, small picture, so the tests need no real screen and the captured size is known.
    image = QImage(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(x, y, 7));
    origin = POINT{0, 0};
    return true;
}

CCaptWnd* OpenCaptureWindow()
{
    // Looks through the application's top-level windows for one of this class that has a handle.
    // It gives null when no capture is running, which the caller also uses to check that the
    // window has gone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* capture = DYNAMIC_DOWNCAST(CCaptWnd, CWnd::FromWidget(w)); capture && capture->GetSafeHwnd())
            return capture;
    return nullptr;
}

TEST_F(InsertKinds, TheCapturedAreaGoesInAsAPictureWhileTheFrameHides)
{
    CWnd main;
    app->m_pMainWnd = &main;
    // Gathers the calls of both hooks in order, so one comparison shows that hiding came first and
    // how the capture ended.
    std::vector<std::string> frame;
    vx::SetCaptureFrameHooks({[&] { frame.push_back("hide"); },
                              [&](bool captured) { frame.push_back(captured ? "captured" : "nothing"); }});
    vx::SetScreenSnapshotSource(Desktop);
    // The user drags from (10, 10) to (20, 15) once the capture window is up.
    QTimer drag;
    // The command does not return until the capture is over, so the drag has to come from a timer
    // that fires while it waits. Until the window exists a tick does nothing.
    drag.setInterval(10);
    QObject::connect(&drag, &QTimer::timeout, [&] {
        if (CCaptWnd* capture = OpenCaptureWindow()) {
            // Stopped before the drag is played, so a further tick cannot start a second one.
            drag.stop();
            capture->ButtonDown(CPoint(10, 10));
            capture->MouseMove(CPoint(20, 15), FALSE);
            capture->ButtonUp(CPoint(20, 15));
        }
    });
    drag.start();
    Command(6015);
    drag.stop();
    EXPECT_EQ(frame, (std::vector<std::string>{"hide", "captured"}));
    std::vector<CVxObj*> order = Order();
    ASSERT_EQ(order.size(), 1u);
    auto* picture = dynamic_cast<CBitmapObj*>(order[0]);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->HasBitmap());
    const SIZE natural = picture->GetNaturalSize();
    // Both end points belong to the area: columns 10 to 20 are 11 pixels and rows 10 to 15 are 6.
    EXPECT_EQ(natural.cx, 11);
    EXPECT_EQ(natural.cy, 6);
    EXPECT_EQ(view->m_selection.GetHead(), picture);
    EXPECT_EQ(OpenCaptureWindow(), nullptr);
}

TEST_F(InsertKinds, WithoutAScreenTheCaptureSaysSoAndInsertsNothing)
{
    CWnd main;
    app->m_pMainWnd = &main;
    std::vector<std::string> frame;
    vx::SetCaptureFrameHooks({[&] { frame.push_back("hide"); },
                              [&](bool captured) { frame.push_back(captured ? "captured" : "nothing"); }});
    // A source that returns false stands for a screen that cannot be read.
    vx::SetScreenSnapshotSource([](QImage&, POINT&) { return false; });
    // The record may already hold earlier messages, so the test counts from here.
    const size_t before = vx::MessageBoxRecord().size();
    Command(6015);
    const auto boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, vx::LoadStringOrEmpty(19316));
    // Without this check two empty strings would pass as the right message.
    EXPECT_FALSE(boxes.back().text.IsEmpty());
    // The second hook is called after a failure as well, with false, so a frame that was hidden
    // still gets its closing call.
    EXPECT_EQ(frame, (std::vector<std::string>{"hide", "nothing"}));
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(Steps(), 0);
}

} // namespace
