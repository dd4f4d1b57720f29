// The mail client's add-in: the extension into the user's profiles, the native host's manifest
// beside them, and nothing written or deleted outside the folders that are ours.
#include "linkertest.h"

#include "vx/officelinker/settings.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace vx::officelinker::test {
namespace {

using MailHostTest = LinkerTest;

// Every file below the folder, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    // A folder that is missing gives the same empty list as one without files, and empty
    // subfolders do not show up. Tests that care whether a folder still exists check that
    // separately.
    std::vector<std::string> out;
    std::error_code ec;
    // The error code is passed to the constructor and to increment(), as ++ would throw. An error
    // ends the walk with what was found so far.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory())
            out.push_back(fs::relative(it->path(), folder).string());
    // A directory is read in no fixed order, so the names are sorted to be comparable with a
    // written list.
    std::sort(out.begin(), out.end());
    return out;
}

// Follows one full round with two profiles: absent, registered, removed. The second profile is
// given by an absolute path and stands first in the file, so neither the form of the path nor the
// order of the sections may matter.
TEST_F(MailHostTest, RegisteringPutsTheExtensionAndTheManifestInPlaceAndRemovingTakesBothAway)
{
    // A second profile, given by its absolute path inside the home.
    const std::string second = home_ + "/mail/work";
    fs::create_directories(second);
    WriteProfilesIni("[Profile1]\nName=work\nIsRelative=0\nPath=" + second +
                     "\n\n[Profile0]\nName=default\nIsRelative=1\nPath=ab12cd34.default\nDefault=1\n");
    OfficeAddinHosts hosts(MakeSetup(false, true));
    ASSERT_TRUE(hosts.IsPresent(AddinHost::Outlook));
    EXPECT_FALSE(hosts.IsInstalled(AddinHost::Outlook));
    ASSERT_EQ(hosts.Register(AddinHost::Outlook), 0);
    EXPECT_TRUE(hosts.IsInstalled(AddinHost::Outlook));
    // Compared byte for byte: each profile must get an exact copy of the add-in file.
    const std::string fixture = vx::test::ReadAll(FixtureFile("mail.xpi"));
    EXPECT_EQ(vx::test::ReadAll(ProfileExtension()), fixture);
    EXPECT_EQ(vx::test::ReadAll(second + "/extensions/" + kMailExtensionId + ".xpi"), fixture);

    // Parsed instead of compared as text, so that spacing and the order of the keys are free.
    const QJsonObject manifest =
        QJsonDocument::fromJson(QByteArray::fromStdString(vx::test::ReadAll(MailManifest()))).object();
    EXPECT_EQ(manifest.value("name").toString().toStdString(), kMailHostName);
    EXPECT_EQ(manifest.value("path").toString().toStdString(), addins_ + "/" + kMailHostProgram);
    EXPECT_EQ(manifest.value("type").toString().toStdString(), "stdio");
    EXPECT_EQ(manifest.value("allowed_extensions").toArray(), QJsonArray{QString(kMailExtensionId)});

    ASSERT_EQ(hosts.Unregister(AddinHost::Outlook), 0);
    EXPECT_FALSE(hosts.IsInstalled(AddinHost::Outlook));
    // Only files count here, so an extensions folder left empty in the profile would still pass.
    EXPECT_EQ(FilesBelow(profile_), std::vector<std::string>{});
    EXPECT_EQ(FilesBelow(second), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(MailManifest()));
    // The profiles themselves stay.
    EXPECT_TRUE(fs::is_directory(profile_));
    EXPECT_TRUE(fs::exists(home_ + "/.thunderbird/profiles.ini"));
}

// Each case must be refused as a whole: the same error code, and no extension, manifest or
// registry value left behind.
TEST_F(MailHostTest, ABrokenProfilesIniOrAProfileOutsideTheHomeIsRefused)
{
    // Target of both links below. It lies in the test's folder and not in the home, so any file
    // that turns up in it was written through a link.
    const std::string outside = dir_ / "outside";
    fs::create_directories(outside);
    fs::create_symlink(outside, home_ + "/.thunderbird/linked");
    struct Case {
        const char* name;
        // The binary case uses a std::string literal because its text holds a null character. A
        // plain literal would be cut off there, and what remains is a valid file that would not be
        // refused.
        std::optional<std::string> ini; // none: no profiles.ini
    } cases[] = {
        {"no profiles.ini", std::nullopt},
        {"binary", "[Profile0]\nIsRelative=1\nPath=ab12cd34.default\n\0\x01\x02"s},
        {"no profile", "[General]\nStartWithLastProfile=1\n"},
        {"a line that is no entry", "[Profile0]\nIsRelative=1\nPath=ab12cd34.default\ngarbage\n"},
        {"a relative path going up", "[Profile0]\nIsRelative=1\nPath=../../outside\n"},
        {"an absolute path outside", "[Profile0]\nIsRelative=0\nPath=/tmp\n"},
        {"a relative path that is absolute", "[Profile0]\nIsRelative=1\nPath=/tmp\n"},
        {"a link out of the home", "[Profile0]\nIsRelative=1\nPath=linked\n"},
        {"an extensions folder linked out", "[Profile0]\nIsRelative=1\nPath=ab12cd34.default\n"s},
        {"a good and a bad profile", "[Profile0]\nIsRelative=1\nPath=ab12cd34.default\n\n[Profile1]\nIsRelative=1\nPath=linked\n"},
    };
    // "../../outside" starts from .thunderbird: the first step up reaches the home, the second its
    // parent, so the path ends beside the home.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(home_ + "/.thunderbird/profiles.ini");
        // Takes away the link an earlier case may have made, not the folder it points to. A
        // missing path is no error for fs::remove.
        fs::remove(profile_ + "/extensions");
        // The profiles.ini of this case is a good one, so only the link can be the cause of the
        // refusal.
        if (std::string(c.name) == "an extensions folder linked out")
            fs::create_directory_symlink(outside, profile_ + "/extensions");
        if (c.ini)
            WriteProfilesIni(*c.ini);
        OfficeAddinHosts hosts(MakeSetup(false, true));
        EXPECT_EQ(hosts.Register(AddinHost::Outlook), kAddFailed);
        EXPECT_FALSE(hosts.IsInstalled(AddinHost::Outlook));
        EXPECT_EQ(FilesBelow(outside), std::vector<std::string>{});
        // This matters most for the good and the bad profile together: the good one must not get
        // the extension when the other is refused.
        EXPECT_FALSE(fs::exists(profile_ + "/extensions/" + kMailExtensionId + ".xpi"));
        EXPECT_FALSE(fs::exists(MailManifest()));
        EXPECT_EQ(ValuesOf(kEditorSettingsKey), std::vector<std::string>{});
    }
}

// Unlike a profile outside the home, a missing folder is no error: the remaining profile is
// served, and the missing one is not created.
TEST_F(MailHostTest, AProfileWhoseFolderIsGoneIsPassedOver)
{
    WriteProfilesIni("[Profile0]\nIsRelative=1\nPath=gone.default\n\n[Profile1]\nIsRelative=1\nPath=ab12cd34.default\n");
    OfficeAddinHosts hosts(MakeSetup(false, true));
    EXPECT_EQ(hosts.Register(AddinHost::Outlook), 0);
    EXPECT_TRUE(fs::exists(ProfileExtension()));
    EXPECT_FALSE(fs::exists(home_ + "/.thunderbird/gone.default"));
}

TEST_F(MailHostTest, WhatIsNotOursStays)
{
    // A manifest of that name for another extension.
    fs::create_directories(fs::path(MailManifest()).parent_path());
    // It has the name of our manifest but another program and another extension, so the name alone
    // must not make it ours.
    const std::string foreign = "{\"name\": \"quillon.vellix.mailhost\", \"path\": \"/usr/bin/other\", "
                                "\"type\": \"stdio\", \"allowed_extensions\": [\"other@example.org\"]}";
    vx::test::WriteAll(MailManifest(), foreign);
    OfficeAddinHosts hosts(MakeSetup(false, true));
    EXPECT_EQ(hosts.Register(AddinHost::Outlook), kAddFailed);
    // Nothing of ours is installed, so the removal succeeds without doing anything and the foreign
    // manifest keeps its text.
    EXPECT_EQ(hosts.Unregister(AddinHost::Outlook), 0);
    EXPECT_EQ(vx::test::ReadAll(MailManifest()), foreign);
    EXPECT_FALSE(fs::exists(ProfileExtension()));

    // A folder where our file would be is not deleted: the removal fails.
    fs::remove(MailManifest());
    // The folder stands at the very path of the .xpi file and is not empty, so a removal that
    // worked recursively would be noticed.
    fs::create_directories(ProfileExtension() + "/inside");
    EXPECT_EQ(hosts.Unregister(AddinHost::Outlook), kRemoveFailed);
    EXPECT_TRUE(fs::is_directory(ProfileExtension() + "/inside"));
}

TEST_F(MailHostTest, SystemWideTheAddinGoesIntoTheSystemFolders)
{
    // MakeSetup() has already put the system folder inside the test's folder, so the switch to
    // system-wide touches no real one.
    HostSetup setup = MakeSetup(false, true);
    setup.systemWide = true;
    OfficeAddinHosts hosts(setup);
    ASSERT_EQ(hosts.Register(AddinHost::Outlook), 0);
    const std::string system = dir_ / "system-mozilla";
    // The list is in sorted order, as FilesBelow() returns it. The extra parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(FilesBelow(system), (std::vector<std::string>{
                                      std::string("extensions/") + kMailClientAppId + "/" + kMailExtensionId + ".xpi",
                                      std::string("native-messaging-hosts/") + kMailHostName + ".json"}));
    EXPECT_EQ(FilesBelow(profile_), std::vector<std::string>{});
    // For every user: the editor's folder goes under HKEY_LOCAL_MACHINE.
    CString path;
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kEditorSettingsKey, kApplicationPath, path), 1);
    EXPECT_EQ(path, CString(vx::WidePath(dir_.path()).c_str()));
    // ValuesOf() reads HKEY_CURRENT_USER, so this shows that the folder was not stored for the
    // single user as well.
    EXPECT_EQ(ValuesOf(kEditorSettingsKey), std::vector<std::string>{});

    ASSERT_EQ(hosts.Unregister(AddinHost::Outlook), 0);
    EXPECT_EQ(FilesBelow(system), std::vector<std::string>{});
}

} // namespace
} // namespace vx::officelinker::test
