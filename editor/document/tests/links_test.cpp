/*
 * Checks how CVxDoc keeps linked text objects together: a parent and its children share a number
 * in m_linkId, and m_linkStatus holds the parent and child flags. The fixture puts text objects
 * with a chosen link state on a document's list; the tests then assign numbers, pass text on,
 * repair, clear and count. Groups and table cells appear in several tests because the operations
 * differ in how deep they look.
 */
#include "docenv.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/grpobj.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

namespace {

class DocLinks : public ::testing::Test {
protected:
    void SetUp() override { doctest::Prepare(); }
    // The object belongs to nobody yet, so the caller has to hand it to a document, a group or a
    // cell. AddText does that at once and returns the pointer only for inspection.
    CTextObj* Text(int status, int id, const char16_t* text = u"")
    {
        auto* t = new CTextObj(RECT{0, 0, 10, 10});
        t->m_linkStatus = status;
        t->m_linkId = id;
        t->SetText(text);
        return t;
    }
    CTextObj* AddText(int status, int id, const char16_t* text = u"")
    {
        CTextObj* t = Text(status, id, text);
        doc.AddObject(t, FALSE, 0);
        return t;
    }
    CVxObjList& List() { return *doc.GetObjectList(); }
    CVxDoc doc;
};

TEST_F(DocLinks, FreeNumbersAreTheSmallestUnused)
{
    // A gap is filled before the range grows: with 1 and 3 used the answer is 2, with 1 and 2 used
    // it is 3. In the last case the 1 sits inside a group and still counts as used.
    struct Case {
        std::vector<int> used;
        bool inGroup;
        int expected;
    } cases[] = {{{}, false, 1}, {{1, 3}, false, 2}, {{1, 2}, false, 3}, {{1}, true, 2}};
    for (const auto& c : cases) {
        CVxDoc d;
        for (int id : c.used) {
            CTextObj* t = Text(VX_LINK_CHILD, id);
            if (c.inGroup) {
                auto* g = new CGrpObj;
                g->AddMember(t);
                d.AddObject(g, FALSE, 0);
            } else {
                d.AddObject(t, FALSE, 0);
            }
        }
        // The parent starts without any link state; AssignFreeLinkId has to set both the number
        // and the parent flag.
        auto* parent = new CTextObj(RECT{0, 0, 1, 1});
        d.AddObject(parent, FALSE, 0);
        d.AssignFreeLinkId(parent);
        EXPECT_EQ(parent->m_linkId, c.expected);
        EXPECT_EQ(parent->m_linkStatus, VX_LINK_PARENT);
    }
}

TEST_F(DocLinks, AFullPageStillMakesAParentWithoutSharingANumber)
{
    // Numbers 1 to 255 are all taken, so none is left to assign. The object still gains the parent
    // flag beside its child flag, and its number stays 0, so it does not join another object's
    // link.
    for (int id = 1; id <= 255; ++id)
        AddText(VX_LINK_CHILD, id);
    auto* parent = AddText(VX_LINK_CHILD, 0);
    doc.AssignFreeLinkId(parent);
    EXPECT_EQ(parent->m_linkStatus, VX_LINK_PARENT | VX_LINK_CHILD);
    EXPECT_EQ(parent->m_linkId, 0);
}

TEST_F(DocLinks, TextReachesChildrenAndTables)
{
    CTextObj* parent = AddText(VX_LINK_PARENT, 4, u"hello");
    CTextObj* child = AddText(VX_LINK_CHILD, 4);
    CTextObj* other = AddText(VX_LINK_CHILD, 5);
    auto* group = new CGrpObj;
    CTextObj* grouped = Text(VX_LINK_CHILD, 4);
    group->AddMember(grouped);
    doc.AddObject(group, FALSE, 0);
    auto* table = new CTableObj;
    table->SetGridSize(2, 1);
    table->NormalizeCells();
    CTextObj* cellChild = Text(VX_LINK_CHILD, 4);
    CTextObj* cellOther = Text(VX_LINK_CHILD, 5);
    table->FindCell(1, 1, FALSE)->AttachObject(cellChild);
    table->FindCell(2, 1, FALSE)->AttachObject(cellOther);
    doc.AddObject(table, FALSE, 0);

    // Only number 4 is sent out: the child on the page and the one in the first cell take "hello",
    // while both objects with number 5 stay empty.
    doc.PropagateLinkedText(parent);
    EXPECT_EQ(std::u16string(child->m_plainText.GetString()), u"hello");
    EXPECT_TRUE(other->m_plainText.IsEmpty());
    EXPECT_TRUE(grouped->m_plainText.IsEmpty()); // members of groups are not visited
    EXPECT_EQ(std::u16string(cellChild->m_plainText.GetString()), u"hello");
    EXPECT_TRUE(cellOther->m_plainText.IsEmpty());

    // The page-wide pass finds parents inside groups but hands text to the page's own list.
    auto* group2 = new CGrpObj;
    CTextObj* innerParent = Text(VX_LINK_PARENT, 5, u"inner");
    group2->AddMember(innerParent);
    doc.AddObject(group2, FALSE, 0);
    // Two parents now send their text. Number 4 gives "hello" to the same objects as before, and
    // number 5, whose parent sits in a group, gives "inner" to the page object and the second
    // cell. The grouped child has number 4 and is still passed over.
    doc.PropagateAllLinkedText(&List());
    EXPECT_EQ(std::u16string(other->m_plainText.GetString()), u"inner");
    EXPECT_TRUE(grouped->m_plainText.IsEmpty());
    EXPECT_EQ(std::u16string(cellChild->m_plainText.GetString()), u"hello");
    EXPECT_EQ(std::u16string(cellOther->m_plainText.GetString()), u"inner");
}

TEST_F(DocLinks, StateRepairAfterRemovals)
{
    CTextObj* parent = AddText(VX_LINK_PARENT, 1);
    CTextObj* child1 = AddText(VX_LINK_CHILD, 1);
    CTextObj* child2 = AddText(VX_LINK_CHILD, 1);
    CTextObj* orphan = AddText(VX_LINK_CHILD, 0);
    // Removing the parent alone is not relied on to reset its children; the repair pass afterwards
    // clears those whose number has no parent left. The orphan has the child flag with number 0
    // and is cleared too.
    doc.RemoveObject(parent, TRUE);
    doc.UpdateLinkStates(&List(), FALSE);
    for (CTextObj* c : {child1, child2, orphan}) {
        EXPECT_EQ(c->m_linkStatus, 0);
        EXPECT_EQ(c->m_linkId, 0);
    }

    CTextObj* p2 = AddText(VX_LINK_PARENT, 2);
    CTextObj* c2 = AddText(VX_LINK_CHILD, 2);
    // The same rule seen from the other side: a parent whose last child is gone loses its flag and
    // its number.
    doc.RemoveObject(c2, TRUE);
    doc.UpdateLinkStates(&List(), FALSE);
    EXPECT_EQ(p2->m_linkStatus, 0);
    EXPECT_EQ(p2->m_linkId, 0);
}

TEST_F(DocLinks, OfTwoParentsTheLowestKeepsTheNumber)
{
    // Objects are added in order, so low comes before high in the list, and the earlier of two
    // parents with one number keeps it.
    CTextObj* low = AddText(VX_LINK_PARENT, 3);
    CTextObj* high = AddText(VX_LINK_PARENT, 3);
    AddText(VX_LINK_CHILD, 3);
    doc.UpdateLinkStates(&List(), FALSE);
    EXPECT_EQ(low->m_linkStatus, VX_LINK_PARENT);
    EXPECT_EQ(low->m_linkId, 3);
    EXPECT_EQ(high->m_linkStatus, 0);
    EXPECT_EQ(high->m_linkId, 0);
}

TEST_F(DocLinks, ChildrenInGroupsKeepTheirParentAndRepairIsUndoable)
{
    auto* group = new CGrpObj;
    CTextObj* grouped = Text(VX_LINK_CHILD, 6);
    group->AddMember(grouped);
    doc.AddObject(group, FALSE, 0);
    CTextObj* parent = AddText(VX_LINK_PARENT, 6);
    doc.UpdateLinkStates(&List(), FALSE);
    EXPECT_EQ(parent->m_linkStatus, VX_LINK_PARENT); // a child in a group counts

    CTextObj* lone = AddText(VX_LINK_PARENT, 9);
    CTextObj* lost = AddText(VX_LINK_CHILD, 8);
    // The undo step is opened before the repair, and the repair is called with TRUE, so that the
    // state it overwrites is recorded and can be brought back by Undo.
    doc.AddUndoStep(407);
    doc.UpdateLinkStates(&List(), TRUE);
    EXPECT_EQ(lone->m_linkStatus, 0);
    EXPECT_EQ(lost->m_linkStatus, 0);
    doc.GetActivePage()->m_undo.Undo(1);
    // The recorded copies stand where the objects stood, with their link state.
    POSITION pos = List().FindIndex(List().GetCount() - 2);
    // Undo puts copies into the list, so lone and lost can no longer be used to check the result.
    // The two were added last: with four objects listed, index 4 - 2 = 2 is the first of the pair.
    auto* loneBack = reinterpret_cast<CVxObj*>(List().GetNext(pos));
    auto* lostBack = reinterpret_cast<CVxObj*>(List().GetNext(pos));
    EXPECT_EQ(loneBack->m_linkStatus, VX_LINK_PARENT);
    EXPECT_EQ(loneBack->m_linkId, 9);
    EXPECT_EQ(lostBack->m_linkStatus, VX_LINK_CHILD);
    EXPECT_EQ(lostBack->m_linkId, 8);
}

TEST_F(DocLinks, ClearingAndCounting)
{
    CTextObj* parent = AddText(VX_LINK_PARENT, 2);
    AddText(VX_LINK_CHILD, 2);
    auto* group = new CGrpObj;
    group->AddMember(Text(VX_LINK_CHILD, 2));
    doc.AddObject(group, FALSE, 0);
    CVxObjList children;
    // Three objects carry number 2: the parent, a child on the page and a child in a group. The
    // count and the collected list both come to two.
    EXPECT_EQ(doc.CountLinkedObjects(&List(), 2, &children, nullptr), 2);
    EXPECT_EQ(children.GetCount(), 2);
    EXPECT_EQ(doc.FindLinkPartner(&List(), 2, nullptr), parent);
    // The last argument is an object to leave out. With the only parent excluded, the search finds
    // no partner and returns null.
    EXPECT_EQ(doc.FindLinkPartner(&List(), 2, parent), nullptr);
    doc.ClearLinks(&List());
    EXPECT_EQ(doc.CountLinkedObjects(&List(), 2, nullptr, nullptr), 0);
    EXPECT_EQ(parent->m_linkId, 0);
}

} // namespace
