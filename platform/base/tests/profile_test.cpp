/*
 * Checks that AppProfile stores settings alike in the registry and in an INI file, and pins down
 * the text each store puts on disk. The parameterized tests write and read through one profile,
 * whose mode depends on whether SetRegistryKey was called. Registry roots are redirected into a
 * temporary folder, so the files can be inspected and removed with it. The remaining tests cover
 * what differs between the stores: key layout and handles for one, file names and hexadecimal text
 * for the other.
 */
#include "vx/base/profile.h"

#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vx::test::ReadAll;
using vx::test::WriteAll;

// Runs every case once against the registry and once against the INI file.
class ProfileModes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/vxprof-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        vx::SetRegistryRoots(dir + "/hkcu", dir + "/hklm");
        if (GetParam())
            profile.SetRegistryKey(u"Quillon");
        // The name is a key path in one mode and a file path without its extension in the other.
        profile.SetProfileName(GetParam() ? std::u16string(u"Vellix Editor\\5.0") : vx::WidePath(dir) + u"/Editor");
    }
    void TearDown() override
    {
        // The roots are process-wide and must stop pointing into the folder before it is deleted.
        vx::ResetRegistryRoots();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
    vx::AppProfile profile;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Profile, ProfileModes, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Registry" : "Ini"; });

TEST_P(ProfileModes, RoundTrips)
{
    EXPECT_EQ(profile.GetProfileIntW(u"Settings", u"Width", 17), 17u);
    EXPECT_EQ(profile.GetProfileStringW(u"Settings", u"Font", u"Arial"), u"Arial");
    EXPECT_EQ(profile.GetProfileStringW(u"Settings", u"Font", nullptr), u"");
    // Starts with a byte in it to show that a failed read empties the vector.
    std::vector<BYTE> data{9};
    EXPECT_FALSE(profile.GetProfileBinary(u"Settings", u"Placement", data));
    EXPECT_TRUE(data.empty());

    ASSERT_TRUE(profile.WriteProfileInt(u"Settings", u"Width", 640));
    ASSERT_TRUE(profile.WriteProfileInt(u"Settings", u"Offset", -5));
    ASSERT_TRUE(profile.WriteProfileStringW(u"Settings", u"Font", u"Times New Roman \u0151\u0171"));
    ASSERT_TRUE(profile.WriteProfileStringW(u"Settings", u"Empty", u""));
    const BYTE placement[] = {0x2C, 0x00, 0xFF, 0x7F, 0x01};
    ASSERT_TRUE(profile.WriteProfileBinary(u"Settings", u"Placement", placement, sizeof placement));
    ASSERT_TRUE(profile.WriteProfileBinary(u"Settings", u"Nothing", nullptr, 0));

    // Section and entry names are matched without regard to case.
    EXPECT_EQ(profile.GetProfileIntW(u"settings", u"WIDTH", 0), 640u);
    // Numbers are read as unsigned, so -5 returns as 4294967295 - 4 and the caller has to cast it
    // back.
    EXPECT_EQ(profile.GetProfileIntW(u"Settings", u"Offset", 0), UINT(-5));
    EXPECT_EQ(profile.GetProfileStringW(u"Settings", u"Font"), u"Times New Roman \u0151\u0171");
    // A stored empty text is a value and keeps the default out.
    EXPECT_EQ(profile.GetProfileStringW(u"Settings", u"Empty", u"x"), u"");
    ASSERT_TRUE(profile.GetProfileBinary(u"Settings", u"Placement", data));
    EXPECT_EQ(data, std::vector<BYTE>(placement, placement + sizeof placement));
    // Empty data that was stored reads as success, unlike the missing entry above, although the
    // vector is empty both times.
    ASSERT_TRUE(profile.GetProfileBinary(u"Settings", u"Nothing", data));
    EXPECT_TRUE(data.empty());

    ASSERT_TRUE(profile.WriteProfileInt(u"Settings", u"Width", 800));
    EXPECT_EQ(profile.GetProfileIntW(u"Settings", u"Width", 0), 800u);
}

TEST_P(ProfileModes, DeletingEntriesAndSections)
{
    ASSERT_TRUE(profile.WriteProfileStringW(u"Recent", u"File1", u"a.lbx"));
    ASSERT_TRUE(profile.WriteProfileStringW(u"Recent", u"File2", u"b.lbx"));
    ASSERT_TRUE(profile.WriteProfileInt(u"Other", u"Keep", 1));

    // A null value deletes the entry, and a null entry name deletes the whole section.
    ASSERT_TRUE(profile.WriteProfileStringW(u"Recent", u"File1", nullptr));
    EXPECT_EQ(profile.GetProfileStringW(u"Recent", u"File1", u"gone"), u"gone");
    EXPECT_EQ(profile.GetProfileStringW(u"Recent", u"File2"), u"b.lbx");

    ASSERT_TRUE(profile.WriteProfileStringW(u"Recent", nullptr, nullptr));
    EXPECT_EQ(profile.GetProfileStringW(u"Recent", u"File2", u"gone"), u"gone");
    EXPECT_EQ(profile.GetProfileIntW(u"Other", u"Keep", 0), 1u);
    // Deleting what is not there is no failure.
    EXPECT_TRUE(profile.WriteProfileStringW(u"Recent", nullptr, nullptr));
    EXPECT_TRUE(profile.WriteProfileStringW(u"Other", u"Never", nullptr));
    // A section name is required: null and empty are both refused, and the last check shows that
    // nothing else was deleted by them.
    EXPECT_FALSE(profile.WriteProfileStringW(nullptr, u"x", u"y"));
    EXPECT_FALSE(profile.WriteProfileStringW(u"", nullptr, nullptr));
    EXPECT_EQ(profile.GetProfileIntW(u"Other", u"Keep", 0), 1u);
}

TEST_P(ProfileModes, ValueOfTheWrongKindGivesTheDefault)
{
    ASSERT_TRUE(profile.WriteProfileStringW(u"S", u"Text", u"12"));
    // Neither x nor G is a hexadecimal digit, so this text fails as binary data in both modes.
    ASSERT_TRUE(profile.WriteProfileStringW(u"S", u"NotHex", u"0x1G"));
    std::vector<BYTE> data;
    EXPECT_FALSE(profile.GetProfileBinary(u"S", u"NotHex", data));
    EXPECT_TRUE(data.empty());
    if (!GetParam())
        return; // an INI file has text only
    // The registry keeps the kind of each value, so the text 12 is not converted to a number.
    EXPECT_EQ(profile.GetProfileIntW(u"S", u"Text", 3), 3u);
    ASSERT_TRUE(profile.WriteProfileInt(u"S", u"Number", 4));
    EXPECT_EQ(profile.GetProfileStringW(u"S", u"Number", u"def"), u"def");
    EXPECT_FALSE(profile.GetProfileBinary(u"S", u"Number", data));
    // These four bytes would make a valid DWORD of 1, but the stored kind decides and not the
    // size.
    const BYTE bin[] = {1, 0, 0, 0};
    ASSERT_TRUE(profile.WriteProfileBinary(u"S", u"Bin", bin, 4));
    EXPECT_EQ(profile.GetProfileIntW(u"S", u"Bin", 9), 9u);
}

TEST(ProfileRegistry, LayoutAndKeys)
{
    char pattern[] = "/tmp/vxprof-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    vx::SetRegistryRoots(dir + "/hkcu", dir + "/hklm");
    vx::AppProfile profile;
    profile.SetRegistryKey(u"Quillon");
    // The backslash nests one key in another, which shows up as two folders in the path checked
    // below.
    profile.SetProfileName(u"Vellix Editor\\5.0");
    ASSERT_TRUE(profile.WriteProfileInt(u"Settings", u"Width", 10));
    EXPECT_EQ(ReadAll(dir + "/hkcu/Software/Quillon/Vellix Editor/5.0/Settings/.values"),
              "Vellix Registry 1\n\"Width\"=dword:0000000a\n");

    HKEY app = profile.GetAppRegistryKey();
    ASSERT_NE(app, nullptr);
    // Asking for a section key creates the section, unlike reading a value from it. The caller
    // owns the handle and closes it.
    HKEY section = profile.GetSectionKey(u"New Section");
    ASSERT_NE(section, nullptr);
    // A DWORD is stored with its low byte first, so this is 7.
    const BYTE v[4] = {7, 0, 0, 0};
    ASSERT_EQ(RegSetValueExW(section, u"Seven", 0, REG_DWORD, v, 4), ERROR_SUCCESS);
    EXPECT_EQ(profile.GetProfileIntW(u"New Section", u"Seven", 0), 7u);
    DWORD subKeys = 0;
    ASSERT_EQ(RegQueryInfoKeyW(app, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Settings and New Section.
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(RegCloseKey(section), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(app), ERROR_SUCCESS);

    // Reading a section that is not there creates nothing.
    EXPECT_EQ(profile.GetProfileIntW(u"Absent", u"x", 5), 5u);
    HKEY absent = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Editor\\5.0\\Absent", 0, KEY_READ, &absent),
              ERROR_FILE_NOT_FOUND);

    // Without a registry key the profile has no application key to give. The .ini ending is added
    // only if the name lacks it, whatever its case.
    vx::AppProfile ini;
    ini.SetProfileName(u"Editor");
    EXPECT_EQ(ini.GetAppRegistryKey(), nullptr);
    EXPECT_EQ(ini.IniFileName(), u"Editor.ini");
    ini.SetProfileName(u"favorite.INI");
    EXPECT_EQ(ini.IniFileName(), u"favorite.INI");

    vx::CurrentProfile().SetRegistryKey(u"Quillon");
    vx::CurrentProfile().SetProfileName(u"Vellix Editor\\5.0");
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"Width", 0), 10u);
    // This object outlives the test, so it is put back to its default state for whatever runs
    // next.
    vx::CurrentProfile() = vx::AppProfile();

    vx::ResetRegistryRoots();
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(ProfileIni, BinaryIsHexadecimalText)
{
    char pattern[] = "/tmp/vxprof-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    vx::AppProfile profile;
    profile.SetProfileName(vx::WidePath(dir) + u"/Editor");
    const BYTE bin[] = {0x01, 0xAB, 0x00};
    ASSERT_TRUE(profile.WriteProfileBinary(u"Bars", u"State", bin, 3));
    ASSERT_TRUE(profile.WriteProfileInt(u"Bars", u"Count", -2));
    // Each byte is written as two upper-case digits without separators, numbers are signed
    // decimals, and lines end in CR LF.
    EXPECT_EQ(ReadAll(dir + "/Editor.ini"), "[Bars]\r\nState=01AB00\r\nCount=-2\r\n");
    // Hand-written lower case reads as well.
    ASSERT_TRUE(profile.WriteProfileStringW(u"Bars", u"State", u"ff10"));
    std::vector<BYTE> data;
    ASSERT_TRUE(profile.GetProfileBinary(u"Bars", u"State", data));
    EXPECT_EQ(data, (std::vector<BYTE>{0xFF, 0x10}));
    std::system(("rm -rf '" + dir + "'").c_str());
}
