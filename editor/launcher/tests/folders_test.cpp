// Folder kinds, their fallbacks and defaults, the last folder per dialog kind and the
// download-page address.
#include "fixture.h"

#include "vx/document/vxhelpers.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/launcher/dbsheets.h"
#include "vx/launcher/folders.h"
#include "vx/merge/sqlsheet.h"

#include <filesystem>

using namespace vx::launcher;
using launchertest::LauncherTest;
using launchertest::N;
using launchertest::W;

namespace fs = std::filesystem;

using FoldersTest = LauncherTest;

// Checks how a folder is found for each kind, from registry values through to defaults under the
// home folder, and how file dialogs remember the last folder used. The tests store values through
// the profile or the registry, ask for the folder and compare paths. They rely on the fixture's
// private registry and redirected HOME and XDG variables, so defaults land in the temporary
// directory. The last test builds the download-page address from a hand-filled environment.
TEST_F(FoldersTest, LayoutStyleFolderFallsThroughItsChain)
{
    const FolderPrinter printer{0x3B21, 2}; // a roll printer
    const CString key = u"Software\\Quillon\\Vellix Editor\\5.0\\Path\\LayoutStyle";
    const std::string perPrinter = Path("per"), fallback = Path("default"), base = Path("base");
    fs::create_directories(perPrinter);
    fs::create_directories(fallback);
    fs::create_directories(base + "/Roll");
    RegSetStringValue(HKEY_CURRENT_USER, key, u"3B21", W(perPrinter));
    RegSetStringValue(HKEY_CURRENT_USER, key, u"Default", W(fallback));
    // This is a value named LayoutStyle in the Path key, separate from the subkey of the same name
    // that holds the two values above.
    RegSetStringValue(HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Editor\\5.0\\Path", u"LayoutStyle", W(base));

    EXPECT_EQ(N(GetKnownFolder(kFolderLayoutStyle, &printer)), perPrinter);
    // The registry value stays while its folder goes, so it is the missing folder that sends the
    // lookup to the next step: printer value, Default value, then the base with the printer's
    // subfolder.
    fs::remove_all(perPrinter);
    EXPECT_EQ(N(GetKnownFolder(kFolderLayoutStyle, &printer)), fallback);
    fs::remove_all(fallback);
    EXPECT_EQ(N(GetKnownFolder(kFolderLayoutStyle, &printer)), base + "/Roll");
    fs::remove_all(base);
    // With all stored folders gone, the default under XDG_DATA_HOME is used, and this last step
    // creates the folder.
    const std::string made = N(GetKnownFolder(kFolderLayoutStyle, &printer));
    EXPECT_EQ(made, Path("home/.local/share/Quillon/Vellix Editor/LayoutStyle/Roll"));
    EXPECT_TRUE(fs::is_directory(made));
}

TEST_F(FoldersTest, SharedLayoutStyleFolderIsNeverCreated)
{
    const FolderPrinter printer{0x20, 0};
    const std::string shared = N(GetKnownFolder(kFolderSharedLayoutStyle, &printer));
    // Only the end of the path is compared; the second member of the printer picks the subfolder,
    // 0 giving Label here and 2 giving Roll above.
    EXPECT_TRUE(shared.ends_with("/LayoutStyle/Label")) << shared;
    EXPECT_FALSE(fs::exists(shared));
}

TEST_F(FoldersTest, KnownFoldersFromProfileAndDefaults)
{
    EXPECT_EQ(N(GetKnownFolder(kFolderLayout, nullptr)), Path("home/My Labels"));
    EXPECT_TRUE(fs::is_directory(Path("home/My Labels")));
    // This default has the version in its path, while the LayoutStyle default does not.
    EXPECT_EQ(N(GetKnownFolder(kFolderFavorites, nullptr)), Path("home/.local/share/Quillon/Vellix Editor/5.0/Favorites"));
    // A profile folder is returned as stored even when it is gone.
    vx::CurrentProfile().WriteProfileStringW(u"Path", u"Database", u"/nowhere/db");
    EXPECT_EQ(N(GetKnownFolder(kFolderDatabase, nullptr)), "/nowhere/db");
    // The templates folder is stored for the printer model.
    const FolderPrinter printer{0x1A, 0};
    SetKnownFolder(kFolderTemplate, W(Path("t")).GetString(), &printer);
    CString stored;
    // The value name is the model in hex padded to four digits, so 0x1A is stored as 001A.
    RegQueryStringValue(stored, HKEY_CURRENT_USER, u"Software\\Quillon\\Vellix Editor\\5.0\\Path\\Template", u"001A");
    EXPECT_EQ(N(stored), Path("t"));
    EXPECT_EQ(N(GetPathSettingName(12)), "LayoutStyle");
    EXPECT_EQ(N(GetPathSettingName(15)), "");
    EXPECT_EQ(N(GetPathKindDisplayName(2)), "Képek");
}

TEST_F(FoldersTest, InitialFolderOfAFileDialog)
{
    vx::CurrentProfile().WriteProfileStringW(u"Path", u"Image", u"/pictures");
    // With no file given and nothing remembered, the profile's folder is the answer. A remembered
    // folder then takes its place, and the folder of a file passed in comes before both.
    EXPECT_EQ(N(GetInitialFileFolder(kFolderImage, u"")), "/pictures");
    SetLastFileFolder(kFolderImage, u"/home/u/shots/a.png");
    EXPECT_EQ(N(GetInitialFileFolder(kFolderImage, u"")), "/home/u/shots");
    EXPECT_EQ(N(GetInitialFileFolder(kFolderImage, u"/x/y.png")), "/x");
    SetLastFileFolder(kFolderImage, u"bare.png"); // no folder part: kept as it was
    EXPECT_EQ(N(GetInitialFileFolder(kFolderImage, u"")), "/home/u/shots");
}

TEST_F(FoldersTest, TheDatabaseWindowsDialogsShareTheDatabaseFolder)
{
    InstallDBSheets();
    // Stored through the database window and read through the launcher, then the other way round
    // below, to show both sides share one memory once InstallDBSheets has connected them.
    vx::dbwindow::RememberFileFolder(kFolderDatabase, u"/data/lists/import.csv");
    EXPECT_EQ(N(GetInitialFileFolder(kFolderDatabase, u"")), "/data/lists");
    SetLastFileFolder(kFolderDatabase, u"/data/other/people.mdb");
    EXPECT_EQ(N(vx::dbwindow::InitialFileFolder(kFolderDatabase, u"")), "/data/other");
    EXPECT_EQ(N(vx::dbwindow::InitialFileFolder(kFolderDatabase, u"/x/y.csv")), "/x");
    // TearDown does not reset these hooks, so they are cleared here to keep them from reaching
    // later tests in the same process. The checks above are EXPECTs, so a failed one still gets
    // this far.
    vx::dbwindow::SetFileFolderMemory(nullptr, nullptr);
    vx::dbwindow::SetImportWizardRunner(nullptr);
    vx::dbwindow::SetOpenSheetRunner(nullptr);
    SetSqlSheetRunner(nullptr);
}

TEST_F(FoldersTest, DownloadPageAddress)
{
    DownloadEnv env;
    env.pageAddress = u"http://update.vellix.example/solutions/download.aspx";
    env.country = u"HU";
    env.language = u"hu";
    env.os = FormatOsField(6, 1, true, true);
    // The model is hex without padding here: 0x0020 appears as 20, unlike the registry value
    // names.
    EXPECT_EQ(N(BuildDownloadPageUrl(0x0020, TRUE, env)),
              "http://update.vellix.example/solutions/download.aspx?model=20&country=HU&gengo=hu&os=W6_1&c=1&m=0&y=0&k=0");
    // An empty system field leaves its parameter in the address with no value.
    env.os.Empty();
    EXPECT_EQ(N(BuildDownloadPageUrl(0x3B21, FALSE, env)),
              "http://update.vellix.example/solutions/download.aspx?model=3B21&country=HU&gengo=hu&os=&c=0&m=0&y=0&k=0");
    EXPECT_EQ(N(FormatOsField(4, 0, true, false)), "W4_0_NT");
    // The last flag adds _x64 for 5.2 but nothing for 6.1, as the first address shows with W6_1.
    EXPECT_EQ(N(FormatOsField(5, 2, true, true)), "W5_2_x64");
    EXPECT_EQ(N(FormatOsField(5, 2, true, false)), "W5_2");

    // An address other than the support site comes back unchanged.
    EXPECT_EQ(N(ReplaceSupportSiteUrl(u"http://other.example/", 0x20, FALSE)), "http://other.example/");
    // No environment is passed in, so only the part up to the model is compared.
    EXPECT_TRUE(N(ReplaceSupportSiteUrl(u"http://support.vellix.example/", 0x20, FALSE))
                    .starts_with("http://update.vellix.example/solutions/download.aspx?model=20&"));
}
