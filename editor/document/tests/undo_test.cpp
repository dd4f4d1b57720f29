/*
 * Exercises the undo history kept by a document's active page. A step is opened first, then each
 * object is recorded before it is changed, because the record holds the state to return to. Undo
 * and redo exchange that state with the live one, so a record serves both directions. Their result
 * tells whether paper or background was touched, which plain object changes do not report.
 */
#include "docenv.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/grpobj.h"
#include "vx/document/vxobj.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

namespace {

class DocUndo : public ::testing::Test {
protected:
    void SetUp() override { doctest::Prepare(); }
    // The limit is shared by all documents, and the first test relies on finding it at 10.
    void TearDown() override { SetUndoMax(10); }
    CUndoManager& Undo() { return doc.GetActivePage()->m_undo; }
    CVxObjList& List() { return *doc.GetObjectList(); }
    CVxDoc doc;
};

TEST_F(DocUndo, TheHistoryKeepsAtMostUndoMaxSteps)
{
    // Eleven steps, coded 400 to 410, are one too many; the oldest goes, so index 0 holds 401.
    for (int i = 0; i < 11; ++i)
        Undo().NewStep(400 + i);
    EXPECT_EQ(Undo().GetStepCount(), 10);
    EXPECT_EQ(Undo().GetStep(0)->m_code, 401);
    // A lowered limit drops one old step per new step.
    SetUndoMax(3);
    // Step 401 goes and 500 arrives, so the count stays at ten and does not fall to the new limit
    // at once.
    Undo().NewStep(500);
    EXPECT_EQ(Undo().GetStepCount(), 10);
    EXPECT_EQ(Undo().GetStep(0)->m_code, 402);
    // A limit below one is raised to one.
    SetUndoMax(0);
    EXPECT_EQ(GetUndoMax(), 1);
}

TEST_F(DocUndo, UndoAndRedoCounts)
{
    Undo().NewStep(400);
    Undo().NewStep(410);
    EXPECT_EQ(Undo().GetCurrentActionCode(), 410);
    // Asking for more steps than exist stops at the oldest; with nothing left to undo, the current
    // code is 0.
    Undo().Undo(5);
    EXPECT_EQ(Undo().CountUndoable(), 0);
    EXPECT_EQ(Undo().CountRedoable(), 2);
    EXPECT_EQ(Undo().GetCurrentActionCode(), 0);
    Undo().Redo(1);
    EXPECT_EQ(Undo().CountUndoable(), 1);
    Undo().NewStep(412); // the redo tail goes
    EXPECT_EQ(Undo().CountRedoable(), 0);
    EXPECT_EQ(Undo().GetStepCount(), 2);
    // With no redo tail this does nothing.
    Undo().Redo(1);
    EXPECT_EQ(Undo().CountUndoable(), 2);

    // No step carries code 0, so both steps stay.
    Undo().DiscardStepsUntil(0);
    EXPECT_EQ(Undo().GetStepCount(), 2);
    Undo().Undo(1);
    Undo().DiscardStepsUntil(0); // deletes nothing but resets the current step
    EXPECT_EQ(Undo().CountRedoable(), 0);
    // The match is included: 400 is the older of the two steps, and it goes together with 412.
    Undo().DiscardStepsUntil(400);
    EXPECT_EQ(Undo().GetStepCount(), 0);
}

TEST_F(DocUndo, AStepOfAddMoveAndChangeRestoresExactly)
{
    auto* a = new CTextObj(RECT{0, 0, 10, 10});
    a->SetText(u"before");
    doc.AddObject(a, TRUE, 0);
    auto* b = new CVxObj(RECT{20, 20, 30, 30});
    doc.AddObject(b, FALSE, 0);

    doc.AddUndoStep(404);
    // Each record precedes its change; taken afterwards, it would hold the new state.
    doc.RecordUndo(b, VX_UNDO_MOVED, 0);
    b->MoveBy(100, 0);
    doc.RecordUndo(a, VX_UNDO_CHANGED, 0);
    a->SetText(u"after");
    auto* c = new CVxObj(RECT{1, 1, 2, 2});
    // Adding an object records itself in the open step, without a call to RecordUndo. The -1 puts
    // it at the head of the list, whereas 0 put b behind a.
    doc.AddObject(c, FALSE, -1);

    EXPECT_FALSE(Undo().Undo(1));
    ASSERT_EQ(List().GetCount(), 2);
    EXPECT_EQ(List().IndexOf(c), -1);
    // A moved record restores only the position, so b remains the same object, unlike a changed
    // record.
    EXPECT_EQ(b->m_rect, (RECT{20, 20, 30, 30}));
    auto* restored = reinterpret_cast<CTextObj*>(List().GetHead());
    EXPECT_NE(restored, a); // the recorded copy stands in the list now
    EXPECT_EQ(std::u16string(restored->m_plainText.GetString()), u"before");

    Undo().Redo(1);
    EXPECT_EQ(List().GetHead(), c);
    EXPECT_EQ(b->m_rect, (RECT{120, 20, 130, 30}));
    // The original object returns, so the history must keep it alive while its copy stands in the
    // list.
    EXPECT_EQ(reinterpret_cast<CTextObj*>(List().GetAt(List().FindIndex(1))), a);
    EXPECT_EQ(std::u16string(a->m_plainText.GetString()), u"after");
}

TEST_F(DocUndo, RecordsOfGroupMembersTakeTheOutermostGroup)
{
    auto* outer = new CGrpObj;
    auto* inner = new CGrpObj;
    auto* member = new CVxObj(RECT{0, 0, 5, 5});
    inner->AddMember(member);
    outer->AddMember(inner);
    doc.AddObject(outer, FALSE, 0);
    EXPECT_EQ(member->GetOutermostGroup(), outer);

    doc.AddUndoStep(404);
    doc.RecordUndo(member, VX_UNDO_MOVED, 0);
    ASSERT_EQ(Undo().GetStep(0)->m_records.size(), 1u);
    // Only the outermost group is in the document's list, so the move of a nested member becomes a
    // change of the whole group at index 0.
    const CUndoBuf* r = Undo().GetStep(0)->m_records[0];
    EXPECT_EQ(r->m_kind, VX_UNDO_CHANGED);
    EXPECT_EQ(r->m_index, 0);
    member->MoveBy(50, 50);
    Undo().Undo(1);
    // The live group keeps its identity and gets the recorded members back.
    EXPECT_EQ(List().GetHead(), outer);
    // Members are fetched again from the group, since the undo may have put other objects in place
    // of inner and member.
    auto* innerNow = reinterpret_cast<CGrpObj*>(outer->m_objects.GetHead());
    EXPECT_EQ(reinterpret_cast<CVxObj*>(innerNow->m_objects.GetHead())->m_rect, (RECT{0, 0, 5, 5}));
    // The restored members must point to the live group, not to the recorded copy.
    EXPECT_EQ(innerNow->m_parentGroup, outer);
}

TEST_F(DocUndo, PaperRecordsReportAPaperChange)
{
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    auto* obj = new CVxObj(RECT{0, 0, 5, 5});
    doc.AddObject(obj, FALSE, 0);
    doc.AddUndoStep(416);
    doc.GetActivePage()->m_undo.AddToCurrentStep(&doc, &sheet, VX_UNDO_PAPER);
    doc.RecordUndo(obj, VX_UNDO_MOVED, 0);
    sheet.m_width = 1234;
    obj->MoveBy(1, 1);
    // One paper record is enough for TRUE, even though the step also holds a move.
    EXPECT_TRUE(Undo().Undo(1));
    EXPECT_EQ(sheet.m_width, 680);
    EXPECT_TRUE(Undo().Redo(1));
    EXPECT_EQ(sheet.m_width, 1234);

    // A sheet that is not the active page's paper is not recorded.
    CLayoutSheet other;
    doc.AddUndoStep(416);
    doc.GetActivePage()->m_undo.AddToCurrentStep(&doc, &other, VX_UNDO_PAPER);
    EXPECT_TRUE(Undo().GetStep(Undo().GetStepCount() - 1)->m_records.empty());
}

TEST_F(DocUndo, BackgroundRecordsSwapTheBackground)
{
    CLayoutPage* page = doc.GetActivePage();
    page->m_background.m_backColor = RGB(1, 1, 1);
    doc.AddUndoStep(403);
    // The sheet is passed here too; the kind decides that the page's background is what gets
    // saved.
    page->m_undo.AddToCurrentStep(&doc, &page->m_sheet, VX_UNDO_BACKGROUND);
    page->m_background.m_backColor = RGB(2, 2, 2);
    EXPECT_TRUE(Undo().Undo(1));
    EXPECT_EQ(page->m_background.m_backColor, RGB(1, 1, 1));
    EXPECT_TRUE(Undo().Redo(1));
    EXPECT_EQ(page->m_background.m_backColor, RGB(2, 2, 2));
}

TEST_F(DocUndo, ARecordOfAnObjectOutsideTheListIsLeftOut)
{
    CVxObj stranger;
    doc.AddUndoStep(404);
    doc.RecordUndo(&stranger, VX_UNDO_CHANGED, 0);
    EXPECT_TRUE(Undo().GetStep(0)->m_records.empty());
    // Recording does not open a step by itself.
    Undo().Clear();
    doc.RecordUndo(&stranger, VX_UNDO_CHANGED, 0); // no step: nothing
    EXPECT_EQ(Undo().GetStepCount(), 0);
}

} // namespace
