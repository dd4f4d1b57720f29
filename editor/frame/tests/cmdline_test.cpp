/*
 * Runs parameter lists through ParseCommandLineParams and checks the CVxCommandLineInfo that comes
 * out. Two helpers carry the work: Parse builds the arguments and hands back the filled record,
 * and the tests read its fields for the add-in, the editor mode, the label printer, the file and
 * the shell command. One test works from a table of expected results, one covers the framework's
 * own switches, and the last changes the process's working directory, because whether a parameter
 * is a switch also depends on the files found there.
 */
#include "vx/frame/cmdline.h"

#include "vx/base/codepage.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each call starts from a freshly constructed CVxCommandLineInfo, so no switch of an earlier case
// can leak into a later one. The fields a case doesn't touch therefore show the constructor's
// defaults.
CVxCommandLineInfo Parse(std::vector<const char16_t*> params)
{
    std::vector<CString> args(params.begin(), params.end());
    CVxCommandLineInfo info;
    ParseCommandLineParams(info, args);
    return info;
}

TEST(CommandLine, SwitchesAndParametersByTheTable)
{
    // A case ends as FileNew when no parameter was left over as a file name, and as FileOpen when
    // one was.
    constexpr int N = CCommandLineInfo::FileNew;
    constexpr int O = CCommandLineInfo::FileOpen;
    struct Case {
        std::vector<const char16_t*> params;
        int addin;
        const char16_t* printer;
        int mode;
        const char16_t* file;
        int shell;
    };
    // Two rows to trace: in /D /D P1 b.lbx the second /D is a switch and so isn't taken as the
    // printer's name; P1 is, and b.lbx is left as the file. In /d x.lbx the lower-case letter is
    // not the printer switch, so x.lbx stays the file.
    const Case cases[] = {
        {{}, VX_ADDIN_NONE, u"", VX_MODE_SAVED, u"", N},
        // The printer switch takes the next plain parameter.
        {{u"/D", u"VX-620", u"a.lbx"}, VX_ADDIN_NONE, u"VX-620", VX_MODE_SAVED, u"a.lbx", O},
        {{u"/D", u"a.lbx"}, VX_ADDIN_NONE, u"a.lbx", VX_MODE_SAVED, u"", N},
        {{u"/D", u"/D", u"P1", u"b.lbx"}, VX_ADDIN_NONE, u"P1", VX_MODE_SAVED, u"b.lbx", O},
        {{u"c.lbx", u"/D"}, VX_ADDIN_NONE, u"", VX_MODE_SAVED, u"c.lbx", O},
        {{u"/d", u"x.lbx"}, VX_ADDIN_NONE, u"", VX_MODE_SAVED, u"x.lbx", O},
        // The add-ins' switches match exactly; AD1 goes to the framework, which ignores it.
        {{u"/ad"}, VX_ADDIN_EXPRESS, u"", VX_MODE_SAVED, u"", N},
        {{u"/ad0"}, VX_ADDIN_EXPRESS, u"", VX_MODE_SAVED, u"", N},
        {{u"/ad1"}, VX_ADDIN_PRINT, u"", VX_MODE_SAVED, u"", N},
        {{u"/ad2"}, VX_ADDIN_PROFESSIONAL, u"", VX_MODE_SAVED, u"", N},
        {{u"/AD1"}, VX_ADDIN_NONE, u"", VX_MODE_SAVED, u"", N},
        {{u"/Ad0"}, VX_ADDIN_NONE, u"", VX_MODE_SAVED, u"", N},
        // The mode names in any case, with either switch character.
        {{u"/snap"}, VX_ADDIN_NONE, u"", VX_MODE_SNAP, u"", N},
        {{u"/SNAP"}, VX_ADDIN_NONE, u"", VX_MODE_SNAP, u"", N},
        {{u"-Snap"}, VX_ADDIN_NONE, u"", VX_MODE_SNAP, u"", N},
        {{u"/express", u"e.lbx"}, VX_ADDIN_NONE, u"", VX_MODE_EXPRESS, u"e.lbx", O},
        {{u"/PROFESSIONAL"}, VX_ADDIN_NONE, u"", VX_MODE_PROFESSIONAL, u"", N},
        {{u"/snapshot"}, VX_ADDIN_NONE, u"", VX_MODE_SAVED, u"", N},
        // Absolute paths stay paths, even when they look like a switch at first.
        {{u"/home/u/a.lbx"}, VX_ADDIN_NONE, u"", VX_MODE_SAVED, u"/home/u/a.lbx", O},
        {{u"/D", u"VX-620", u"/labels/Snap"}, VX_ADDIN_NONE, u"VX-620", VX_MODE_SAVED, u"/labels/Snap", O},
        {{u"/snap/a.lbx"}, VX_ADDIN_NONE, u"", VX_MODE_SAVED, u"/snap/a.lbx", O},
    };
    for (const Case& c : cases) {
        // The parameters joined by spaces label a failure; the case without parameters has an
        // empty label.
        std::string name;
        for (const char16_t* p : c.params)
            name += vx::ToUtf8(p) + " ";
        const CVxCommandLineInfo info = Parse(c.params);
        EXPECT_EQ(info.m_nAddinMode, c.addin) << name;
        EXPECT_EQ(info.m_strVxPrinterName, CString(c.printer)) << name;
        EXPECT_EQ(info.m_nEditorMode, c.mode) << name;
        EXPECT_EQ(info.m_strFileName, CString(c.file)) << name;
        EXPECT_EQ(info.m_nShellCommand, c.shell) << name;
    }
}

TEST(CommandLine, FrameworkSwitches)
{
    // Starting for another program, by automation or embedding, also turns the splash window off,
    // while a plain file name leaves it on.
    const CVxCommandLineInfo automation = Parse({u"/Automation"});
    EXPECT_TRUE(automation.m_bRunAutomated);
    EXPECT_FALSE(automation.m_bShowSplash);
    const CVxCommandLineInfo embedding = Parse({u"-embedding"});
    EXPECT_TRUE(embedding.m_bRunEmbedded);
    EXPECT_FALSE(embedding.m_bShowSplash);
    EXPECT_TRUE(Parse({u"a.lbx"}).m_bShowSplash);

    // The file name that follows must not turn the command back into FileOpen: /p has already
    // chosen printing.
    const CVxCommandLineInfo print = Parse({u"/p", u"a.lbx"});
    EXPECT_EQ(print.m_nShellCommand, CCommandLineInfo::FilePrint);
    EXPECT_EQ(print.m_strFileName, CString(u"a.lbx"));

    // After /pt the plain parameters are taken by position: file, printer, driver, port.
    const CVxCommandLineInfo printTo = Parse({u"/pt", u"a.lbx", u"Prn", u"Drv", u"Port"});
    EXPECT_EQ(printTo.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_EQ(printTo.m_strFileName, CString(u"a.lbx"));
    EXPECT_EQ(printTo.m_strPrinterName, CString(u"Prn"));
    EXPECT_EQ(printTo.m_strDriverName, CString(u"Drv"));
    EXPECT_EQ(printTo.m_strPortName, CString(u"Port"));

    EXPECT_EQ(Parse({u"/Register"}).m_nShellCommand, CCommandLineInfo::AppRegister);
    EXPECT_EQ(Parse({u"/unregserver"}).m_nShellCommand, CCommandLineInfo::AppUnregister);
    EXPECT_EQ(Parse({u"/dde"}).m_nShellCommand, CCommandLineInfo::FileDDE);
    // The add-in and printer switches never reach the framework's fields.
    const CVxCommandLineInfo d = Parse({u"/D", u"VX-620"});
    EXPECT_TRUE(d.m_strPrinterName.IsEmpty());
    // The flag stays set after VX-620 has been taken as the name, so it tells that /D was seen and
    // not that a name is still due.
    EXPECT_TRUE(d.m_bPrinterNameExpected);
}

TEST(CommandLine, AParameterNamingAnExistingFileIsAPath)
{
    vx::test::TempDir dir;
    // The working directory belongs to the whole process, so it is kept here and put back below
    // for the tests that run later.
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    vx::test::WriteAll(dir / "-snap", "x");
    // The relative name is looked up in the working directory, which is why the test had to move
    // into the folder first.
    EXPECT_FALSE(IsCommandLineSwitch(u"-snap"));
    EXPECT_TRUE(IsCommandLineSwitch(u"-Express"));
    // A folder is no label: the switch stays a switch.
    ::mkdir((dir / "-Express").c_str(), 0700);
    EXPECT_TRUE(IsCommandLineSwitch(u"-Express"));
    // Without the file of that name the same parameter would select VX_MODE_SNAP and leave the
    // file name empty.
    const CVxCommandLineInfo info = Parse({u"-snap"});
    EXPECT_EQ(info.m_nEditorMode, VX_MODE_SAVED);
    EXPECT_EQ(info.m_strFileName, CString(u"-snap"));
    // Goes back while the temporary folder still exists; dir is destroyed only at the end of the
    // test. The checks above are EXPECTs, so a failed one still reaches this line.
    ASSERT_EQ(::chdir(old), 0);
    // A switch character with nothing after it is no switch, and neither is a word without one.
    EXPECT_FALSE(IsCommandLineSwitch(u"/"));
    EXPECT_FALSE(IsCommandLineSwitch(u"plain"));
}

} // namespace
