// Groups: geometry carried out on the members, the two label file forms and the oldest record.
#include "lblobjects.h"
#include "vx/base/fsutil.h"
#include "vx/base/registry.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxfile.h"
#include "vx/document/legacyimport.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/grpobj.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// Objects are made on the heap because groups and lists hold them by pointer. Tests may keep the
// pointer to compare identities later.
CVxObj* Box(int l, int t, int r, int b)
{
    auto* o = new CVxObj(RECT{l, t, r, b});
    return o;
}

void ExpectRect(const RECT& r, int l, int t, int rr, int b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

// The index must exist in the group, so tests that have just read or copied a group assert its
// count first.
CVxObj* Member(CGrpObj& g, int i) { return g.m_objects.GetObjAt(g.m_objects.FindIndex(i)); }

using objtest::DeleteAll;
using objtest::Load;
using objtest::Store;

} // namespace

TEST(GroupObject, TurningByNinetyStacksSideBySideMembers)
{
    CGrpObj g;
    g.AddMember(Box(0, 0, 100, 50));
    g.AddMember(Box(100, 0, 200, 50));
    ExpectRect(g.m_rect, 0, 0, 200, 50);
    // The first member's centre (50, 25) lies 50 to the left of the group's centre and moves to
    // (100, -25). Its 100 x 50 box becomes 50 x 100 around that point, which gives (75, -75, 125,
    // 25). The second centre (150, 25) moves to (100, 75) in the same way.
    ASSERT_TRUE(g.SetAngle(90));
    // Each member turned about the group's centre (100, 25) and about its own centre.
    ExpectRect(Member(g, 0)->m_rect, 75, -75, 125, 25);
    ExpectRect(Member(g, 1)->m_rect, 75, 25, 125, 125);
    EXPECT_EQ(Member(g, 0)->m_angle, 90);
    EXPECT_EQ(Member(g, 1)->m_angle, 90);
    EXPECT_EQ(g.m_angle, 90);
    // The bounds are the union of the turned members. Their centre is still (100, 25), which is
    // why turning back below lands on the exact starting rectangles.
    ExpectRect(g.m_rect, 75, -75, 125, 125);
    // Back to 0 restores the row; angles stay within 0..359.
    g.SetAngle(0);
    ExpectRect(Member(g, 0)->m_rect, 0, 0, 100, 50);
    ExpectRect(Member(g, 1)->m_rect, 100, 0, 200, 50);
    EXPECT_EQ(Member(g, 0)->m_angle, 0);
    // The angle is absolute, not added to the current one, and a negative value is wrapped: -90 is
    // stored as 270.
    g.SetAngle(-90);
    EXPECT_EQ(Member(g, 0)->m_angle, 270);
}

TEST(GroupObject, ResizingMapsMembersProportionally)
{
    // Both cases start from members whose common bounds are (0, 0, 200, 50). In the second,
    // heights are scaled by 25/50, so the second member's top of 10 becomes 100 + 5 = 105, while
    // its left edge of 100 only shifts to 1100.
    struct Case {
        RECT target;
        RECT first, second;
    } cases[] = {
        // Twice as wide: widths and distances from the left edge double.
        {{0, 0, 400, 50}, {0, 0, 200, 50}, {200, 10, 400, 50}},
        // Moved and half as high.
        {{1000, 100, 1200, 125}, {1000, 100, 1100, 125}, {1100, 105, 1200, 125}},
    };
    for (const Case& c : cases) {
        CGrpObj g;
        g.AddMember(Box(0, 0, 100, 50));
        g.AddMember(Box(100, 10, 200, 50));
        ASSERT_TRUE(g.SetRect(c.target));
        ExpectRect(Member(g, 0)->m_rect, c.first.left, c.first.top, c.first.right, c.first.bottom);
        ExpectRect(Member(g, 1)->m_rect, c.second.left, c.second.top, c.second.right, c.second.bottom);
        ExpectRect(g.m_rect, c.target.left, c.target.top, c.target.right, c.target.bottom);
    }
    // An axis without extent collapses onto the middle of the new one.
    CGrpObj flat;
    // Top and bottom are both 10, so the old height is 0 and no scale can be computed from it. The
    // new range 0 to 40 has its middle at 20, where both edges must land.
    flat.AddMember(Box(0, 10, 100, 10));
    flat.SetRect(RECT{0, 0, 100, 40});
    EXPECT_EQ(Member(flat, 0)->m_rect.top, 20);
    EXPECT_EQ(Member(flat, 0)->m_rect.bottom, 20);
    // The same rectangle changes nothing.
    EXPECT_FALSE(flat.SetRect(flat.m_rect));
}

TEST(GroupObject, NestedGroupsFollowTheirParent)
{
    CGrpObj outer;
    auto* inner = new CGrpObj;
    inner->AddMember(Box(0, 0, 10, 10));
    inner->AddMember(Box(20, 0, 30, 10));
    outer.AddMember(inner);
    outer.AddMember(Box(50, 50, 60, 60));
    // The shift has to pass through the inner group to its members: the second box goes from (20,
    // 0) to (25, 7). Both groups' own bounds must move along with them.
    ASSERT_TRUE(outer.MoveBy(5, 7));
    ExpectRect(Member(*inner, 1)->m_rect, 25, 7, 35, 17);
    ExpectRect(inner->m_rect, 5, 7, 35, 17);
    // A member moved behind the group's back: the parent's bounds take the inner group's new ones.
    Member(*inner, 0)->m_rect = RECT{-100, 7, -90, 17};
    // Recalc works from the inside out and reports whether any bounds changed. The outer box is
    // the union of the inner group's new (-100, 7, 35, 17) and the plain box, now at (55, 57, 65,
    // 67). Asking again finds nothing left to change.
    EXPECT_TRUE(outer.QueryState(VxQuery::Recalc));
    ExpectRect(inner->m_rect, -100, 7, 35, 17);
    ExpectRect(outer.m_rect, -100, 7, 65, 67);
    EXPECT_FALSE(outer.QueryState(VxQuery::Recalc));
    outer.SetAngle(180);
    EXPECT_EQ(Member(*inner, 0)->m_angle, 180);
}

TEST(GroupObject, EmptyGroupAnswersNothing)
{
    // The rectangle given to the constructor does not survive, because a group's bounds come from
    // its members and there are none.
    CGrpObj g(RECT{1, 2, 3, 4});
    ExpectRect(g.m_rect, 0, 0, 0, 0);
    EXPECT_EQ(g.QueryState(VxQuery::BoundToField), 0);
    EXPECT_EQ(g.QueryState(VxQuery::LinkStatus), 0);
    // Turning succeeds without members: the angle is stored, while the bounds stay at zero.
    EXPECT_TRUE(g.SetAngle(90));
    EXPECT_EQ(g.m_angle, 90);
    ExpectRect(g.m_rect, 0, 0, 0, 0);
    // Sixteen style bits are asked for, but a group with no member to ask answers with the low
    // seven only, 127 or 0x7F.
    EXPECT_EQ(g.HasStyle(0xFFFF), 127u);
    g.m_name = u"Named";
    EXPECT_EQ(g.QueryState(VxQuery::ChangeImage), 1025);
}

// The typed questions ask the kind: a group is bound through a member without a field of its
// own, and its link state is its own, not its members'.
TEST(GroupObject, TypedQuestionsTakeTheGroupsAnswers)
{
    CDBMergeField field(u"Name", 0);
    CGrpObj g;
    auto* member = Box(0, 0, 10, 10);
    member->m_linkStatus = VX_LINK_CHILD;
    member->m_linkId = 3;
    // The unbound box comes first, so the group has to look past it to find the bound member.
    g.AddMember(Box(20, 0, 30, 10));
    g.AddMember(member);
    EXPECT_FALSE(g.IsBoundToField());
    member->m_mergeField = &field;
    EXPECT_TRUE(g.IsBoundToField());
    // Being bound is worked out from the members and never written to the group's own field
    // pointer.
    EXPECT_EQ(g.m_mergeField, nullptr);
    EXPECT_EQ(g.LinkStatus(), 0);
    EXPECT_EQ(member->LinkStatus(), VX_LINK_CHILD);
    // With an id given, the status counts only if the id matches the object's own: 3 matches
    // m_linkId, 4 does not and yields 0.
    EXPECT_EQ(member->LinkStatus(3), VX_LINK_CHILD);
    EXPECT_EQ(member->LinkStatus(4), 0);
    // The field is a local of this test. The link is cut before teardown so that no destructor
    // meets it.
    member->m_mergeField = nullptr;
}

TEST(GroupObject, StackingPutsMembersBelowEachOther)
{
    CGrpObj g;
    g.AddMember(Box(10, 10, 60, 30));
    g.AddMember(Box(100, 0, 150, 40));
    // Members keep their sizes of 50 x 20 and 50 x 40 and are laid out from the target's top left
    // corner. The second starts where the first ends, at 100 + 20 = 120, and ends at 160. The
    // bounds then cover just the 50 x 60 used, not the whole 80 x 100 target.
    ASSERT_TRUE(g.FitToRect(RECT{0, 100, 80, 200}, 2, 0));
    ExpectRect(Member(g, 0)->m_rect, 0, 100, 50, 120);
    ExpectRect(Member(g, 1)->m_rect, 0, 120, 50, 160);
    ExpectRect(g.m_rect, 0, 100, 50, 160);
}

TEST(GroupObject, BreakingApartInsertsMembersAfterTheGroupAndDropsEmptyOnes)
{
    CVxObjList list;
    auto* before = Box(0, 0, 1, 1);
    auto* g = new CGrpObj;
    auto* after = Box(5, 5, 6, 6);
    auto* a = Box(0, 0, 10, 10);
    // This box has neither width nor height, which is what marks it as empty.
    auto* empty = Box(3, 3, 3, 3);
    auto* b = Box(20, 0, 30, 10);
    g->AddMember(a);
    g->AddMember(empty);
    g->AddMember(b);
    list.AddTail(before);
    list.AddTail(g);
    list.AddTail(after);
    ASSERT_TRUE(g->BreakApart(&list));
    // The members now belong to the list alone. If the group still held them, deleting it below
    // would put a and b at risk while the list goes on using them.
    EXPECT_TRUE(g->m_objects.IsEmpty());
    // BreakApart leaves the group itself in the list, so it has to be taken out before Delete, or
    // the list would keep a dangling pointer.
    list.RemoveAt(list.FindObj(g));
    g->Delete();
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetObjAt(list.FindIndex(0)), before);
    EXPECT_EQ(list.GetObjAt(list.FindIndex(1)), a);
    EXPECT_EQ(list.GetObjAt(list.FindIndex(2)), b);
    EXPECT_EQ(list.GetObjAt(list.FindIndex(3)), after);
    // The back pointer must be cleared because the group it named is already gone.
    EXPECT_EQ(a->m_parentGroup, nullptr);
    DeleteAll(list);
}

TEST(GroupObject, CloneCopiesMembersDeeply)
{
    CGrpObj g;
    g.m_name = u"G";
    g.AddMember(Box(0, 0, 10, 10));
    std::unique_ptr<CVxObj> copy(g.Clone());
    auto* c = DYNAMIC_DOWNCAST(CGrpObj, copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->m_objects.GetCount(), 1);
    EXPECT_NE(Member(*c, 0), Member(g, 0));
    // A copied member must point to the copied group. Pointing to the source would tie it to an
    // object that may go away first.
    EXPECT_EQ(Member(*c, 0)->m_parentGroup, c);
    EXPECT_EQ(c->m_name, CString(u"G"));
}

TEST(GroupObject, LblRecordKeepsNameAndMembers)
{
    auto* g = new CGrpObj;
    g->m_name = u"Pair";
    g->AddMember(Box(0, 0, 100, 50));
    g->AddMember(Box(100, 0, 200, 50));
    CVxObjList list;
    list.AddTail(g);
    const std::vector<BYTE> bytes = Store(list);
    // The originals are deleted before anything is read, so the checks below rest on the stored
    // bytes alone.
    DeleteAll(list);

    CVxObjList read;
    Load(bytes, read);
    ASSERT_EQ(read.GetCount(), 1);
    auto* r = DYNAMIC_DOWNCAST(CGrpObj, read.GetObjAt(read.GetHeadPosition()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_name, CString(u"Pair"));
    ASSERT_EQ(r->m_objects.GetCount(), 2);
    ExpectRect(Member(*r, 1)->m_rect, 100, 0, 200, 50);
    // An address cannot be stored in a record, so reading has to set the parent pointer anew.
    EXPECT_EQ(Member(*r, 1)->m_parentGroup, r);
    DeleteAll(read);
}

// Fixture for round trips through a label file. GoogleTest builds a new fixture object for each
// test, so the temporary folder is not shared between tests.
class GroupLbx : public ::testing::Test {
protected:
    // A document without a printer would ask.
    void SetUp() override { vx::ScriptMessageBoxes({}); }
    void TearDown() override { vx::ScriptMessageBoxes({}, false); }
    std::string Path(const char* name) const { return dir.path() + "/" + name; }
    // A failed ASSERT in a void helper leaves the helper only, so the calling test runs on. The
    // path is added to the message to tell which file failed.
    static void Save(CVxDoc& d, const std::string& path)
    {
        UINT msg = 0;
        ASSERT_TRUE(LbxSaveDocument(&d, vx::WidePath(path).c_str(), nullptr, 0, &msg)) << path;
    }
    static void Open(CVxDoc& d, const std::string& path)
    {
        UINT msg = 0;
        ASSERT_TRUE(LbxLoadDocument(&d, vx::WidePath(path).c_str(), nullptr, &msg)) << path;
    }
    vx::test::TempDir dir;
};

TEST_F(GroupLbx, MembersTravelInANestedObjectsElement)
{
    CVxDoc a;
    auto* g = new CGrpObj;
    auto* inner = new CGrpObj;
    // Members of a kind the label file knows.
    inner->AddMember(new CFrameObj(RECT{300, 0, 400, 50}));
    // The frame is added before the inner group, so the inner group must come back as member 1.
    g->AddMember(new CFrameObj(RECT{0, 0, 100, 50}));
    g->AddMember(inner);
    a.GetActivePage()->m_objects.AddTail(g);
    g->SetDocument(&a);
    Save(a, Path("g.lbx"));

    CVxDoc b;
    Open(b, Path("g.lbx"));
    CVxObjList& objects = b.GetActivePage()->m_objects;
    ASSERT_EQ(objects.GetCount(), 1);
    auto* r = DYNAMIC_DOWNCAST(CGrpObj, objects.GetObjAt(objects.GetHeadPosition()));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->m_objects.GetCount(), 2);
    // The width of 400 comes from the frame inside the inner group, so the bounds must be right at
    // both levels after loading.
    ExpectRect(r->m_rect, 0, 0, 400, 50);
    auto* ri = DYNAMIC_DOWNCAST(CGrpObj, Member(*r, 1));
    ASSERT_NE(ri, nullptr);
    EXPECT_EQ(ri->m_parentGroup, r);
    ASSERT_EQ(ri->m_objects.GetCount(), 1);
    ExpectRect(Member(*ri, 0)->m_rect, 300, 0, 400, 50);
    // The document pointer has to reach the deepest member, not just the object on the page.
    EXPECT_EQ(Member(*ri, 0)->m_document, &b);
}

TEST_F(GroupLbx, DeepNestingIsCut)
{
    CVxDoc a;
    auto* top = new CGrpObj;
    CGrpObj* at = top;
    // This builds 100 groups below the top one, each holding a frame and then the next group. The
    // frame gives every nested group an extent before it is added to its parent.
    for (int i = 0; i < 100; ++i) {
        auto* next = new CGrpObj;
        next->AddMember(new CFrameObj(RECT{0, 0, 10, 10}));
        at->AddMember(next);
        at = next;
    }
    a.GetActivePage()->m_objects.AddTail(top);
    Save(a, Path("deep.lbx"));
    CVxDoc b;
    Open(b, Path("deep.lbx"));
    CVxObjList& objects = b.GetActivePage()->m_objects;
    ASSERT_EQ(objects.GetCount(), 1);
    int depth = 0;
    // Walks down one group per round. The inner loop skips the frame, for which the downcast gives
    // null, and takes the first group it finds. A group without a nested group ends the walk but
    // is still counted, hence 64 full levels plus the empty one.
    for (auto* g = DYNAMIC_DOWNCAST(CGrpObj, objects.GetObjAt(objects.GetHeadPosition())); g; ++depth) {
        CGrpObj* inner = nullptr;
        for (POSITION pos = g->m_objects.GetHeadPosition(); pos && !inner;)
            inner = DYNAMIC_DOWNCAST(CGrpObj, g->m_objects.GetNextObj(pos));
        g = inner;
    }
    // 64 levels keep their members; the group below them is read empty.
    EXPECT_EQ(depth, 65);
}

TEST(GroupObject, OldestRecordGivesTheCommonPartOnly)
{
    LegacyRecordHeader header;
    // The header is only as long as this test needs. The colour table starts at byte 82 with four
    // bytes a colour, so colour 2 is at 90 and colour 4 fills bytes 98 to 101.
    header.raw.assign(122, 0);
    header.raw[106] = 180; // 180 units per inch: 4 tenths of a point each
    header.raw[78] = 0x11;
    header.raw[82 + 4 * 2] = 0x22; // colour 2
    header.raw[82 + 4 * 4] = 0x44; // colour 4: the last of the table
    BYTE record[24] = {};
    record[2] = 0x10;
    record[4] = 9; // above 4: taken as 4
    record[8] = 10;
    // Coordinates are signed 16-bit values, low byte first: FE FF reads as 0xFFFE, which is -2.
    record[10] = 0xFE; // -2
    record[11] = 0xFF;
    record[12] = 30;
    record[14] = 40;
    CGrpObj g;
    // The return value is the number of bytes used. At four tenths of a point a unit, the raw
    // corners (10, -2) and (30, 40) become (40, -8) and (120, 160).
    EXPECT_EQ(g.ReadLegacy(record, sizeof record, header), 24);
    ExpectRect(g.m_rect, 40, -8, 120, 160);
    EXPECT_EQ(g.m_angle, 270);
    EXPECT_EQ(g.m_logPen.lopnColor, 0x44u);
    EXPECT_EQ(g.m_backColor, 0x11u);
    // The second read goes into the same group and must replace the earlier colours.
    record[4] = 2;
    g.ReadLegacy(record, sizeof record, header);
    EXPECT_EQ(g.m_logBrush.lbColor, 0x22u);
    // Too few bytes, or a header without a resolution.
    EXPECT_EQ(g.ReadLegacy(record, 23, header), 0);
    header.raw[106] = 0;
    EXPECT_EQ(g.ReadLegacy(record, sizeof record, header), 0);
}
