// The user profile on the registry store: defaults, the load clamps, the round trip and the
// custom colours.
#include "fixture.h"

#include "vx/document/userprofile.h"

using namespace vx::profile;
using launchertest::LauncherTest;

namespace {

vx::AppProfile& Reg() { return vx::CurrentProfile(); }

// The default -12345 marks an absent value: no test here stores it, so getting it back means that
// nothing is stored under the name.
int Stored(LPCWSTR section, LPCWSTR name) { return int(Reg().GetProfileIntW(section, name, -12345)); }

} // namespace

using ProfileTest = LauncherTest;

TEST_F(ProfileTest, LoadClampsTheStoredValues)
{
    // GridWidth is held to 5..360 and probed around its upper limit: 1000 loads as 360, while 359
    // and 360 pass unchanged. UndoMax has a lower limit of 1, which 0 and -3 both load as.
    struct Case {
        LPCWSTR name;
        int stored;
        ProfileField field;
        int loaded;
    } cases[] = {
        {u"GridWidth", 2, kGridWidth, 5},   {u"GridWidth", 1000, kGridWidth, 360}, {u"GridWidth", 360, kGridWidth, 360},
        {u"GridWidth", 359, kGridWidth, 359}, {u"UndoMax", 0, kUndoMax, 1},        {u"UndoMax", -3, kUndoMax, 1},
        {u"UndoMax", 4, kUndoMax, 4},
    };
    for (const Case& c : cases) {
        Reg().WriteProfileInt(u"Layout Settings", c.name, c.stored);
        // A fresh profile for each case keeps the result of the case before out of the check.
        CUserProfile p;
        LoadUserProfile(p);
        EXPECT_EQ(int(p.m_settings[c.field]), c.loaded) << launchertest::N(c.name) << " " << c.stored;
    }
}

TEST_F(ProfileTest, DefaultsAndCompatibleSet)
{
    // Nothing is loaded yet, so these values come from constructing the profile alone.
    CUserProfile p;
    EXPECT_EQ(p.m_settings[kNewSize], 2u);
    EXPECT_EQ(p.m_settings[kMaxMRU], 6u);
    EXPECT_EQ(p.m_settings[kRegStacker], 3u);
    EXPECT_EQ(p.m_settings[kGridWidth], 20u);
    EXPECT_EQ(p.m_settings[kViewZoom], 1000u);
    EXPECT_EQ(p.m_settings[kDrawObject], 0x4041Au);
    EXPECT_EQ(p.m_settings[kLabelListHeight], 4u);

    Reg().WriteProfileStringW(u"Settings", u"CompatibleV3", u"1");
    // The load goes into the same object and replaces the defaults checked above: the grid width
    // drops from 20 to 5.
    LoadUserProfile(p);
    EXPECT_EQ(p.m_settings[kStartAction], 1u);
    EXPECT_EQ(p.m_settings[kGridWidth], 5u);
    EXPECT_EQ(p.m_settings[kEditTextClick], 0u);
    EXPECT_EQ(p.m_settings[kImageSize], 1u);

    // A stored value still wins over the compatible set.
    Reg().WriteProfileInt(u"Layout Settings", u"GridWidth", 40);
    CUserProfile q;
    LoadUserProfile(q);
    EXPECT_EQ(q.m_settings[kGridWidth], 40u);
}

TEST_F(ProfileTest, UpdateCheckIsOffWithoutTheUpdateAddress)
{
    Reg().WriteProfileInt(u"Layout Settings", u"CheckLatestFile", 1);
    CUserProfile p;
    LoadUserProfile(p);
    EXPECT_EQ(p.m_settings[kCheckLatestFile], 1u);
    // The stored 1 stays in the registry, so the 0 that loads next is caused by the missing
    // resource library alone.
    vx::SetResourceLibrary(nullptr);
    CUserProfile q;
    LoadUserProfile(q);
    EXPECT_EQ(q.m_settings[kCheckLatestFile], 0u);
}

TEST_F(ProfileTest, SaveAndLoadRoundTrip)
{
    CUserProfile p;
    p.m_settings[kStartAction] = 4;
    p.m_settings[kEditTextClick] = 0;
    p.m_settings[kEditTextNew] = 1;
    p.m_settings[kGridWidth] = 50;
    p.m_settings[kBkgrColor] = RGB(10, 20, 30);
    p.m_settings[kDBFormat] = 0x01000201;
    p.m_settings[kDocType] = 0x3000;
    p.m_settings[kUndoMax] = 99;
    p.m_settings[kTrialPrint] = 1;
    SaveUserProfile(p);

    // The two edit flags share one stored number: click 0 and new 1 are saved as 2. The reload
    // below has to split it again.
    EXPECT_EQ(Stored(u"Layout Settings", u"EditText"), 2);
    // A colour is stored as decimal text in the order red, green, blue.
    EXPECT_EQ(Reg().GetProfileStringW(u"Settings", u"BkgrColor", u""), u"10,20,30");
    // The paper-display settings travel with the profile.
    EXPECT_FALSE(Reg().GetProfileStringW(u"Layout Settings", u"MonoPaperColor", u"").empty());
    EXPECT_EQ(Stored(u"Settings\\Print", u"XBand"), 1024);
    // Never written back.
    EXPECT_EQ(Stored(u"Layout Settings", u"UndoMax"), -12345);
    EXPECT_EQ(Stored(u"Settings\\Print", u"TrialPrint"), -12345);

    CUserProfile q;
    LoadUserProfile(q);
    for (ProfileField f : {kStartAction, kEditTextClick, kEditTextNew, kGridWidth, kBkgrColor, kDBFormat, kDocType})
        EXPECT_EQ(q.m_settings[f], p.m_settings[f]) << f;
    // The 99 set before the save is lost, and the load gives 10 for a value that is not stored.
    EXPECT_EQ(q.m_settings[kUndoMax], 10u);
}

TEST_F(ProfileTest, CustomColoursAreNumberedByThoseWrittenAndOldNumbersGo)
{
    // An earlier save left four colours.
    for (int i = 0; i < 4; ++i) {
        const std::u16string name = u"Color" + vx::FromUtf8(std::to_string(i));
        Reg().WriteProfileStringW(u"Settings\\Color", name.c_str(), u"1,2,3");
    }
    CUserProfile p;
    p.m_customColors[0] = 0xFFFFFF;
    // Slots 0 and 2, white and black, are left out by the save. Red and blue from slots 1 and 3
    // therefore become Color0 and Color1.
    p.m_customColors[1] = RGB(255, 0, 0);
    p.m_customColors[2] = 0;
    p.m_customColors[3] = RGB(0, 0, 255);
    SaveUserProfile(p);
    EXPECT_EQ(Reg().GetProfileStringW(u"Settings\\Color", u"Color0", u"-"), u"255,0,0");
    EXPECT_EQ(Reg().GetProfileStringW(u"Settings\\Color", u"Color1", u"-"), u"0,0,255");
    // The "-" comes back only for an absent name, so the save has removed the numbers it did not
    // use itself.
    EXPECT_EQ(Reg().GetProfileStringW(u"Settings\\Color", u"Color2", u"-"), u"-");
    EXPECT_EQ(Reg().GetProfileStringW(u"Settings\\Color", u"Color3", u"-"), u"-");

    CUserProfile q;
    LoadUserProfile(q);
    // Positions are not kept: red was in slot 1 and returns in slot 0. A slot with no stored
    // colour reads as white.
    EXPECT_EQ(q.m_customColors[0], RGB(255, 0, 0));
    EXPECT_EQ(q.m_customColors[1], RGB(0, 0, 255));
    EXPECT_EQ(q.m_customColors[2], 0xFFFFFFu);
}
