// Writer and Calc with the real office: its extension manager in a private user installation.
#include "linkertest.h"

#include "vx/officelinker/resource.h"
#include "vx/officelinker/settings.h"
#include "vx/officelinker/setupdlg.h"
#include "vx/officelinker/tool.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msg.h"

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace vx::officelinker::test {
namespace {

using OfficeHostsTest = LinkerTest;

// The line break at the end makes the whole identifier match: looking for "a.b" does not find
// "Identifier: a.b.c".
bool Lists(const std::string& listing, const std::string& id)
{
    return listing.find("Identifier: " + id + "\n") != std::string::npos;
}

// The result of the read is not looked at: path starts out empty, and tests compare with an empty
// string where nothing should be stored.
CString StoredEditorFolder()
{
    CString path;
    ReadRegistryText(HKEY_CURRENT_USER, kEditorSettingsKey, kApplicationPath, path, 32767);
    return path;
}

TEST_F(OfficeHostsTest, WriterAndCalcAreThereWhenTheOfficeFolderHoldsTheirModules)
{
    const std::string partial = dir_ / "partial-office";
    fs::create_directories(partial);
    // An empty file is enough, since a host counts as present by the module's file being there and
    // not by its content.
    vx::test::WriteAll(partial + "/libswlo.so", "");
    struct Case {
        const char* name;
        std::string folder;
        bool writer, calc;
    } cases[] = {
        {"the office of the search path", "", true, true},
        {"a folder without them", dir_ / "Addins", false, false},
        {"a folder that is not there", dir_ / "missing", false, false},
        {"only the word processor's", partial, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostSetup setup = MakeSetup(true, false);
        // Replaces the folder chosen by MakeSetup(), so each case differs from the others only in
        // where the office is looked for.
        setup.officeFolder = c.folder;
        const OfficeAddinHosts hosts(setup);
        EXPECT_EQ(hosts.IsPresent(AddinHost::Word), c.writer);
        EXPECT_EQ(hosts.IsPresent(AddinHost::Excel), c.calc);
    }
}

// Takes each extension through adding, adding again, removing and removing again, and asks both
// unopkg and the hosts object about the result, so that the two cannot drift apart unnoticed.
TEST_F(OfficeHostsTest, RegisteringAddsTheExtensionAndRemovingTakesItAway)
{
    struct Case {
        AddinHost host;
        const char* id;
        const char16_t* editorFolderBefore; // ApplicationPath already there, or null
    } cases[] = {
        {AddinHost::Word, kWordProgId, nullptr},
        {AddinHost::Excel, kExcelProgId, u"/opt/vellix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Both cases share the registry of this test, so the key is cleared to keep the folder
        // stored by the first out of the second.
        RegDeleteTreeW(HKEY_CURRENT_USER, kEditorSettingsKey);
        if (c.editorFolderBefore)
            WriteRegistryText(HKEY_CURRENT_USER, kEditorSettingsKey, kApplicationPath, CString(c.editorFolderBefore));
        OfficeAddinHosts hosts(MakeSetup(true, false));
        EXPECT_FALSE(hosts.IsInstalled(c.host));
        EXPECT_EQ(hosts.Register(c.host), 0);
        // The listing after << is only made when the check fails, so a passing test does not start
        // unopkg a second time here.
        EXPECT_TRUE(Lists(UnopkgList(), c.id)) << UnopkgList();
        EXPECT_TRUE(hosts.IsInstalled(c.host));
        // A folder that is already stored is kept: the second case still reads /opt/vellix, while
        // the first gets the program folder, which MakeSetup() sets to the test's own.
        EXPECT_EQ(StoredEditorFolder(),
                  c.editorFolderBefore ? CString(c.editorFolderBefore) : CString(vx::WidePath(dir_.path()).c_str()));
        // Again: the installed copy is replaced.
        EXPECT_EQ(hosts.Register(c.host), 0);

        EXPECT_EQ(hosts.Unregister(c.host), 0);
        EXPECT_FALSE(Lists(UnopkgList(), c.id));
        EXPECT_FALSE(hosts.IsInstalled(c.host));
        // Nothing left to remove is no failure.
        EXPECT_EQ(hosts.Unregister(c.host), 0);
    }
}

TEST_F(OfficeHostsTest, FailuresGiveTheirCodes)
{
    // The module's file makes Writer look present, so the failure has to come from the missing
    // unopkg.
    const std::string noTool = dir_ / "office-without-unopkg";
    fs::create_directories(noTool);
    vx::test::WriteAll(noTool + "/libswlo.so", "");
    // An office whose user installation cannot be made: its place is taken by a file.
    const std::string blocked = dir_ / "blocked";
    vx::test::WriteAll(blocked, "not a folder");
    // An add-ins folder whose extension for Writer is no zip.
    const std::string brokenAddins = dir_ / "broken-addins";
    fs::create_directories(brokenAddins);
    // It begins with the letters of a zip file but is none. Such a file counts as missing, so
    // FilesMissing() is expected to be true.
    vx::test::WriteAll(brokenAddins + "/VellixDocCOM.oxt", "PK not really");
    // Each case changes one thing in a setup that otherwise works. With the broken extension file,
    // adding fails but removing gives 0, because removing does not need the file.
    struct Case {
        const char* name;
        std::function<void(HostSetup&)> prepare;
        int registered, removed;
        bool filesMissing;
    } cases[] = {
        {"no unopkg", [&](HostSetup& s) { s.officeFolder = noTool; }, kHostMissing, kHostMissing, false},
        {"no extension in the add-ins folder", [&](HostSetup& s) { s.addinsFolder = brokenAddins; }, kHostMissing,
         0, true},
        {"unopkg fails", [&](HostSetup& s) { s.officeOptions = {"-env:UserInstallation=file://" + blocked}; },
         kAddFailed, kRemoveFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostSetup setup = MakeSetup(true, false);
        c.prepare(setup);
        OfficeAddinHosts hosts(setup);
        EXPECT_EQ(hosts.Register(AddinHost::Word), c.registered);
        // Asked between the two calls, so that it tells about Register() alone.
        EXPECT_EQ(hosts.FilesMissing(), c.filesMissing);
        EXPECT_EQ(hosts.Unregister(AddinHost::Word), c.removed);
        // None of these failures may leave an editor folder in the registry.
        EXPECT_EQ(StoredEditorFolder(), CString());
    }
}

// Drives the real dialog by clicks. SendMessage returns only when the click has been handled, so
// the message box, the extension and the check mark can be looked at right after it.
TEST_F(OfficeHostsTest, TheDialogRegistersWriterAndReportsAFailedRemoval)
{
    OfficeAddinHosts hosts(MakeSetup(true, false));
    CSetupDlg dlg(false, hosts);
    ASSERT_TRUE(dlg.Create(IDD_SETUP));
    EXPECT_TRUE(dlg.GetDlgItem(IDC_WORD_APPLY)->IsWindowEnabled());
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_WORD_INSTALLED), UINT(BST_UNCHECKED));
    // This click only changes the check mark; the work is done by the click on the apply button
    // that follows.
    dlg.GetDlgItem(IDC_WORD_INSTALLED)->SendMessage(BM_CLICK);
    dlg.GetDlgItem(IDC_WORD_APPLY)->SendMessage(BM_CLICK);
    EXPECT_EQ(ShownMessageIds(), (std::vector<std::string>{"301/200"}));
    EXPECT_TRUE(Lists(UnopkgList(), kWordProgId));
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_WORD_INSTALLED), UINT(BST_CHECKED));

    // The office's user installation goes bad: the extension cannot be taken away.
    const std::string ui = userInstallation_.substr(std::string("file://").size());
    fs::remove_all(ui);
    vx::test::WriteAll(ui, "not a folder");
    dlg.GetDlgItem(IDC_WORD_INSTALLED)->SendMessage(BM_CLICK);
    dlg.GetDlgItem(IDC_WORD_APPLY)->SendMessage(BM_CLICK);
    // The record runs on from SetUp(), so the message of the first step is still in front of the
    // new one.
    EXPECT_EQ(ShownMessageIds(), (std::vector<std::string>{"301/200", "304/200"}));
}

// Needs no fixture, since RunTool() works on its arguments alone.
TEST(RunToolTest, ReadsTheOutputAndEndsAToolThatHangs)
{
    // Both streams share one pipe, so the two lines arrive in the order they were written.
    const ToolResult echo = RunTool("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, 10000);
    EXPECT_TRUE(echo.started);
    EXPECT_EQ(echo.exitCode, 3);
    EXPECT_EQ(echo.output, "out\nerr\n");

    // A child that keeps its output open goes with its parent.
    const ToolResult hang = RunTool("/bin/sh", {"-c", "sleep 30 & sleep 30"}, 300);
    EXPECT_TRUE(hang.timedOut);
    EXPECT_FALSE(hang.Succeeded());

    const ToolResult missing = RunTool("/nonexistent/tool", {}, 1000);
    EXPECT_FALSE(missing.Succeeded());
}

} // namespace
} // namespace vx::officelinker::test
