// The program's start: its command line and its resource library.
#include "linkertest.h"

#include "vx/base/file.h"
#include "vx/officelinker/resource.h"
#include "vx/officelinker/settings.h"
#include "vx/officelinker/setupapp.h"
#include "vx/officelinker/setupdlg.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/msg.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QTimer>

#include <filesystem>

namespace fs = std::filesystem;

namespace vx::officelinker::test {
namespace {

// Checks three stages of the program's start: parsing parameters on their own, working out the
// folders from the program path, and whole InitInstance runs with and without the resource
// library. The folder and start tests share one process-wide program path, which must be set
// before DefaultHostSetup or InitInstance reads it. InitInstance returns false in both start
// tests, so their outcome is read from the messages, the registry and the dialog.
TEST(SetupCommandLineTest, NoAddIsASwitchInAnyCaseAndTheRestGoesOn)
{
    struct Case {
        std::vector<CString> params;
        bool noAdd;
        int shellCommand;
    } cases[] = {
        {{u"/noadd"}, true, CCommandLineInfo::FileNew},
        {{u"-noadd"}, true, CCommandLineInfo::FileNew},
        {{u"/NoAdd"}, true, CCommandLineInfo::FileNew},
        {{u"-NOADD", u"/p"}, true, CCommandLineInfo::FilePrint},
        {{u"/noaddx"}, false, CCommandLineInfo::FileNew},
        {{u"noadd"}, false, CCommandLineInfo::FileOpen},
        {{}, false, CCommandLineInfo::FileNew},
    };
    for (const Case& c : cases) {
        // The last case has no parameters, so params[0] may only be read after the empty check.
        SCOPED_TRACE(c.params.empty() ? std::string("none") : vx::NativePath(c.params[0].View()));
        CVxCommandLineInfo info;
        ParseCommandLineParams(info, c.params);
        EXPECT_EQ(info.noAdd, c.noAdd);
        EXPECT_EQ(info.m_nShellCommand, c.shellCommand);
    }
}

class SetupAppTest : public LinkerTest {
protected:
    void TearDown() override
    {
        // The path is set through a free function and would outlive the fixture, so it is cleared
        // for the next test.
        vx::SetProgramPathForTests("");
        LinkerTest::TearDown();
    }
};

TEST_F(SetupAppTest, TheEditorsFolderIsAboveTheAddinsFolderUnlessTheEditorIsBeside)
{
    fs::create_directories(dir_ / "bin/Addins");
    fs::create_directories(dir_ / "flat");
    // This file makes the difference between the cases: with VxDesigner beside the program the
    // editor's folder is flat itself, while bin/Addins has none and yields its parent, bin.
    vx::test::WriteAll(dir_ / "flat/VxDesigner", "#!/bin/sh\n");
    fs::permissions(dir_ / "flat/VxDesigner", fs::perms::owner_all);
    struct Case {
        std::string program, addins, editor;
    } cases[] = {
        {dir_ / "bin/Addins/OfficeLinker", dir_ / "bin/Addins", dir_ / "bin"},
        {dir_ / "flat/OfficeLinker", dir_ / "flat", dir_ / "flat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        vx::SetProgramPathForTests(c.program);
        const HostSetup setup = DefaultHostSetup();
        EXPECT_EQ(setup.addinsFolder, c.addins);
        EXPECT_EQ(setup.programFolder, c.editor);
        EXPECT_EQ(setup.home, home_);
    }
}

TEST_F(SetupAppTest, EndsSilentlyWithoutItsResourceLibrary)
{
    fs::create_directories(dir_ / "bare");
    vx::SetProgramPathForTests(dir_ / "bare/OfficeLinker");
    CSetupApp app;
    app.SetCommandLine({});
    app.SetHostSetup(MakeSetup(false, false));
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(ShownMessages(), std::vector<std::string>{});
    // An empty key shows that no OK handler ran, since OK stores the actions even for absent
    // hosts.
    EXPECT_EQ(ValuesOf(kWordKey), std::vector<std::string>{});
}

TEST_F(SetupAppTest, RunsItsDialogInNoAddModeFromTheCommandLine)
{
    // The program folder: the add-ins folder with the resource library.
    fs::copy_file(FixtureFile("libOfficeLinkerRes.so"), addins_ + "/libOfficeLinkerRes.so");
    vx::SetProgramPathForTests(addins_ + "/OfficeLinker");
    CSetupApp app;
    app.SetCommandLine({u"/NOADD"});
    app.SetHostSetup(MakeSetup(false, true));
    bool mailBoxEnabled = true;
    bool sawDialog = false;
    // InitInstance does not return while the dialog is up, so the timer is queued first and fires
    // from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CSetupDlg*>(AfxGetMainWnd());
        sawDialog = dlg != nullptr;
        if (!dlg)
            return;
        mailBoxEnabled = dlg->GetDlgItem(IDC_MAIL_INSTALLED)->IsWindowEnabled() != FALSE;
        // Posted, not sent, so that this callback returns before the dialog handles OK and closes.
        dlg->PostMessage(WM_COMMAND, IDOK);
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(app.noAdd);
    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(mailBoxEnabled);
    EXPECT_EQ(ValuesOf(kOutlookKey).size(), 2u);
}

} // namespace
} // namespace vx::officelinker::test
