// The side bar's stored insert list: built-in kinds, remembered OLE classes, order and shown
// flags under "ObjectDock".
#include "vx/base/profile.h"
#include "vx/frame/objdock.h"
#include "vx/testing/privatesettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The initialiser runs before main, so the environment is in place by the time the tests start.
// The variable is there only to make that call happen; googletest owns and deletes the object.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// Upper case and in braces, the form in which class ids are kept after loading and written back by
// Save. The tests also feed in lower-case copies of the first one.
constexpr char16_t kA[] = u"{0003000C-0000-0000-C000-000000000046}";
constexpr char16_t kB[] = u"{00020906-0000-0000-C000-000000000046}";

class DockProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile.SetRegistryKey(u"Vellix Test");
        profile.SetProfileName(u"ObjectDock");
        // A null entry name drops the whole section, as in MFC. The stored values outlive the
        // fixture object, so without this a test would load what the one before it saved.
        profile.WriteProfileStringW(u"ObjectDock", nullptr, nullptr);
    }
    std::u16string Get(const char16_t* entry) const { return profile.GetProfileStringW(u"ObjectDock", entry); }
    vx::AppProfile profile;
};

TEST_F(DockProfile, StoredClassesRoundTripAsNoneWithTheGenericIcon)
{
    // The count covers the built-in kinds too: 18 is fifteen of them plus three stored class
    // slots, ClassID0 to ClassID2.
    profile.WriteProfileInt(u"ObjectDock", u"ObjAllCount", 18);
    // Stored in lower case on purpose: it must come back equal to the upper-case constant.
    profile.WriteProfileStringW(u"ObjectDock", u"ClassID0", u"{0003000c-0000-0000-c000-000000000046}");
    profile.WriteProfileStringW(u"ObjectDock", u"ClassID1", u"");
    profile.WriteProfileStringW(u"ObjectDock", u"ClassID2", kB);
    CObjectDockSettings dock;
    dock.Load(profile);
    // The empty one is skipped.
    ASSERT_EQ(dock.m_entries.size(), 17u);
    // Entries 0 to 14 are the built-in kinds, so the two stored classes that are left land at 15
    // and 16.
    for (int i : {15, 16}) {
        EXPECT_EQ(std::u16string(dock.m_entries[std::size_t(i)].name.View()), u"None");
        EXPECT_EQ(dock.m_entries[std::size_t(i)].icon, VX_DOCK_OLE_ICON);
        EXPECT_EQ(dock.m_entries[std::size_t(i)].resourceId, 0u);
    }
    EXPECT_EQ(std::u16string(dock.m_entries[15].classId.View()), kA);
    dock.Save(profile);
    EXPECT_EQ(Get(u"ClassID0"), kA);
    // Saving closes the gap: the class read from slot 2 is written to slot 1, and the old slot 2
    // must no longer hold it, or the class would be stored twice.
    EXPECT_EQ(Get(u"ClassID1"), kB);
    EXPECT_EQ(Get(u"ClassID2"), u"");
    EXPECT_EQ(profile.GetProfileIntW(u"ObjectDock", u"ObjAllCount", 0), 17u);
    EXPECT_EQ(Get(u"ObjIcon"), u"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,");
    // One bit for each entry: seventeen shown entries give the low seventeen bits.
    EXPECT_EQ(profile.GetProfileIntW(u"ObjectDock", u"ObjShow", 0), 0x1FFFFu);
    CObjectDockSettings again;
    again.Load(profile);
    ASSERT_EQ(again.m_entries.size(), 17u);
    EXPECT_EQ(std::u16string(again.m_entries[16].classId.View()), kB);
}

TEST_F(DockProfile, StoredOrderIsTakenOnlyWhenItIsAPermutation)
{
    // No count is stored here, so only the fifteen built-in entries exist and a valid order uses
    // each of 0 to 14 once. A refused order falls back to the default one, which begins with 0.
    struct Case {
        const char* what;
        std::u16string stored;
        UINT first;
    } cases[] = {
        {"a permutation", u"2,0,1,3,4,5,6,7,8,9,10,11,12,13,14,", 2},
        {"a repeated value", u"2,2,1,3,4,5,6,7,8,9,10,11,12,13,14,", 0},
        {"too few", u"2,0,1,", 0},
        {"a value past the count", u"15,0,1,3,4,5,6,7,8,9,10,11,12,13,14,", 0},
        {"no numbers", u"a,b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile.WriteProfileStringW(u"ObjectDock", u"ObjIcon", c.stored.c_str());
        CObjectDockSettings dock;
        dock.Load(profile);
        EXPECT_EQ(dock.m_order.front(), c.first);
    }
    // Hidden positions drop out of the insert list; the others keep their order.
    profile.WriteProfileStringW(u"ObjectDock", u"ObjIcon", u"2,0,1,3,4,5,6,7,8,9,10,11,12,13,14,");
    // The flag bits go by position in the order, not by entry number. Clearing bit 1 hides the
    // second position, which holds entry 0 in the order 2,0,1,3..., so the list begins 2,1 and has
    // fourteen entries.
    profile.WriteProfileInt(u"ObjectDock", u"ObjShow", 0x7FFF & ~0x2);
    CObjectDockSettings dock;
    dock.Load(profile);
    const std::vector<int> shown = dock.ShownEntries();
    ASSERT_EQ(shown.size(), 14u);
    EXPECT_EQ(shown[0], 2);
    EXPECT_EQ(shown[1], 1);
}

TEST_F(DockProfile, RegisteringAndDeletingClasses)
{
    CObjectDockSettings dock;
    EXPECT_TRUE(dock.RegisterOleClass(kA));
    // Class ids are compared without regard to case, so the lower-case form counts as already
    // registered.
    EXPECT_FALSE(dock.RegisterOleClass(CString(kA).MakeLower())) << "the same class once";
    EXPECT_FALSE(dock.RegisterOleClass(u"not a class id"));
    EXPECT_EQ(dock.m_entries.size(), 16u);
    // A built-in entry is never deleted; the OLE one goes with its position.
    EXPECT_FALSE(dock.DeleteEntry(0));
    // The order has to shrink together with the entries; an index of 15 left in it would point
    // past the end.
    EXPECT_TRUE(dock.DeleteEntry(15));
    EXPECT_EQ(dock.m_entries.size(), 15u);
    EXPECT_EQ(dock.m_order.size(), 15u);
    // With remembering off no class is added, but stored ones still load.
    dock.m_oleRegst = 0;
    EXPECT_FALSE(dock.RegisterOleClass(kB));
    profile.WriteProfileInt(u"ObjectDock", u"ObjAllCount", 16);
    profile.WriteProfileInt(u"ObjectDock", u"OleRegst", 0);
    profile.WriteProfileStringW(u"ObjectDock", u"ClassID0", kB);
    // This loads into the object used above, which already holds fifteen entries. Sixteen
    // afterwards shows that the built-in ones are not added a second time.
    dock.Load(profile);
    EXPECT_EQ(dock.m_entries.size(), 16u);
    EXPECT_EQ(dock.m_oleRegst, 0);
}

TEST_F(DockProfile, SettingsTakeOrderShownFlagsAndDeletions)
{
    CObjectDockSettings dock;
    ASSERT_TRUE(dock.RegisterOleClass(kA));
    std::vector<UINT> order = dock.m_order;
    std::vector<BOOL> shown(order.size(), TRUE);
    // The barcode (entry 2) unchecked: it leaves the insert list, the others keep their order.
    shown[2] = FALSE;
    // Only positions 0 and 1 change places, so index 2 still means entry 2 in both vectors. The
    // expected list is then 1, 0, 3 and so on up to the OLE class at 15.
    std::swap(order[0], order[1]);
    dock.ApplySettings(order, shown, {});
    std::vector<int> expected = {1, 0};
    for (int e = 3; e < 16; ++e)
        expected.push_back(e);
    EXPECT_EQ(dock.ShownEntries(), expected);
    // A deleted OLE class goes; a built-in entry asked for deletion stays.
    shown[2] = TRUE;
    // The order and the flags still have sixteen elements here: they describe the list as it is
    // before the deletions. Entry 15 is removed and 4 is refused, which leaves fifteen.
    dock.ApplySettings(dock.m_order, shown, {15, 4});
    EXPECT_EQ(dock.m_entries.size(), 15u);
    EXPECT_EQ(dock.ShownEntries().size(), 15u);
    // An order that is not a permutation is not taken.
    const std::vector<UINT> before = dock.m_order;
    // Fifteen zeros have the right length but repeat a value. The flags are refused along with the
    // order: all of them are FALSE, yet every entry stays shown.
    dock.ApplySettings(std::vector<UINT>(15, 0), std::vector<BOOL>(15, FALSE), {});
    EXPECT_EQ(dock.m_order, before);
    EXPECT_EQ(dock.ShownEntries().size(), 15u);
}

// Barcodes, the montage and postal codes leave the list when they cannot be used, the general
// shape always; the positions behind them move up and an OLE entry stays.
TEST(DockAvailability, KindsThatCannotBeUsedLeaveTheList)
{
    struct Case {
        const char* what;
        bool barcodes, montage, postal;
        std::vector<UINT> missing;
    } cases[] = {
        {"everything usable", true, true, true, {6006}},
        {"no barcodes", false, true, true, {6001, 6006}},
        {"no montage", true, false, true, {6006, 6009}},
        {"no postal codes", true, true, false, {6006, 6014}},
        {"nothing", false, false, false, {6001, 6006, 6009, 6014}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjectDockSettings settings;
        // Registration is refused while this is 0, and the case needs one OLE entry behind the
        // built-in ones.
        settings.m_oleRegst = 1;
        ASSERT_TRUE(settings.RegisterOleClass(u"{00000000-0000-0000-C000-000000000046}"));
        // Everything is switched off first, so the second call must also bring kinds back, not
        // only take them away.
        settings.ApplyAvailability(false, false, false);
        settings.ApplyAvailability(c.barcodes, c.montage, c.postal);
        std::vector<UINT> shown, missing;
        for (int e : settings.ShownEntries())
            shown.push_back(settings.m_entries[std::size_t(e)].resourceId);
        // Unusable kinds stay in the entries and are only left out of the shown list, which is how
        // the missing ones are found. OLE entries have resource id 0 and are passed over.
        for (const VxObjectProfile& e : settings.m_entries)
            if (e.resourceId && std::find(shown.begin(), shown.end(), e.resourceId) == shown.end())
                missing.push_back(e.resourceId);
        std::sort(missing.begin(), missing.end());
        EXPECT_EQ(missing, c.missing);
        // With nothing usable, fifteen built-in kinds and one OLE entry less four missing leave
        // twelve.
        EXPECT_EQ(shown.size(), std::size_t(VX_DOCK_BUILTIN_COUNT + 1) - c.missing.size());
        EXPECT_EQ(shown.back(), 0u); // the OLE entry
    }
}

// "FloatRect" is read as four numbers and written back; anything else leaves the default.
TEST_F(DockProfile, TheFloatingRectangleIsKept)
{
    // Spaces round the numbers and negative positions are accepted. Three numbers, text, or a
    // right edge before the left one (5 against 10) give the default, 520 wide and 180 high.
    struct Case {
        const char16_t* stored;
        CRect rect;
    } cases[] = {
        {u"10,20,530,200", CRect(10, 20, 530, 200)},
        {u" -40, 5 ,480,185", CRect(-40, 5, 480, 185)},
        {u"10,20,530", CRect(0, 0, 520, 180)},
        {u"10,20,5,200", CRect(0, 0, 520, 180)},
        {u"a,b,c,d", CRect(0, 0, 520, 180)},
        {u"", CRect(0, 0, 520, 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect.left);
        // The Save of the previous case wrote to this section, so it is emptied before each one.
        profile.WriteProfileStringW(u"ObjectDock", nullptr, nullptr);
        profile.WriteProfileStringW(u"ObjectDock", u"FloatRect", c.stored);
        CObjectDockSettings settings;
        settings.Load(profile);
        EXPECT_EQ(settings.m_floatRect, c.rect);
        // The default is saved as well when the stored text was refused, and must read back as the
        // same rectangle.
        settings.Save(profile);
        CObjectDockSettings again;
        again.Load(profile);
        EXPECT_EQ(again.m_floatRect, c.rect);
    }
}

} // namespace
