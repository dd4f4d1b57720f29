// The frame's calls into the launcher: the label library it holds, the options commands, the
// download page behind the update offer, and the update check without a host of its own.
#include "editorwindows.h"
#include "urlcatcher.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/base/profile.h"
#include "vx/document/doccmd.h"
#include "vx/document/libreg.h"
#include "vx/launcher/optionservices.h"
#include "vx/document/vxdlg.h"
#include "vx/launcher/launcher.h"
#include "vx/launcher/stacker.h"
#include "vx/launcher/updatecheck.h"
#include "vx/document/userprofile.h"
#include "vx/base/datetime.h"
#include "vx/frame/cmdline.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// The options sheets run, by their page count and the page they start on.
struct SheetRun {
    int pages = 0;
    int start = -1;
};

class RecordingCommands : public CDocCommandServices {
public:
    INT_PTR RunOptionsSheet(CVxPropertySheet& sheet) override
    {
        runs.push_back({sheet.GetPageCount(), sheet.m_nLastActivePage});
        return IDCANCEL;
    }
    std::vector<SheetRun> runs;
};

// An environment variable set for one test and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class LauncherJoin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    }
    void TearDown() override
    {
        vx::SetDocCommandServices(nullptr);
        frametest::CloseEditorWindows(app, frame);
    }
    int BoxesWith(UINT id) const
    {
        const CString text = vx::LoadStringOrEmpty(id);
        int n = 0;
        for (const auto& box : vx::MessageBoxRecord())
            n += !text.IsEmpty() && box.text == text;
        return n;
    }

    // The per-user folders the launcher makes stay in the test's own home.
    vx::test::TempDir home;
    ScopedEnv homeEnv{"HOME", home.path()};
    ScopedEnv dataEnv{"XDG_DATA_HOME", home / ".local/share"};
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(LauncherJoin, TheFrameHoldsTheLabelLibraryForItsLife)
{
    ASSERT_NE(frame->GetStacker(), nullptr);
    EXPECT_EQ(vx::LabelLibrary(), static_cast<IVxLabelLibrary*>(frame->GetStacker()));
    // A frame window deletes itself when it is destroyed.
    frame->DestroyWindow();
    frame = nullptr;
    EXPECT_EQ(vx::LabelLibrary(), nullptr);
}

TEST_F(LauncherJoin, OptionsCommandsOpenTheLauncherPages)
{
    vx::launcher::StartLauncher();
    int table = 0;
    for (CRuntimeClass* cls : vx::OptionPageTable())
        table += cls != nullptr;
    ASSERT_GT(table, 2);
    RecordingCommands commands;
    vx::SetDocCommandServices(&commands);

    // Without a label there is nothing to set options for.
    frame->SendMessage(WM_COMMAND, VX_ID_OPTIONS, 0);
    EXPECT_TRUE(commands.runs.empty());

    app->OnFileNew();
    ASSERT_NE(frame->GetActiveChildFrame(), nullptr);
    vx::RememberedOptionPage() = 1;
    frame->SendMessage(WM_COMMAND, VX_ID_OPTIONS, 0);
    frame->SendMessage(WM_COMMAND, VX_ID_OPTIONS_SHOW, 0);
    ASSERT_EQ(commands.runs.size(), 2u);
    EXPECT_EQ(commands.runs[0].pages, table);
    EXPECT_EQ(commands.runs[0].start, 1);
    // 907 opens the display page.
    EXPECT_EQ(commands.runs[1].pages, table);
    EXPECT_EQ(commands.runs[1].start, 2);
}

TEST_F(LauncherJoin, TheUpdateOfferOpensTheDownloadPage)
{
    frametest::UrlCatcher catcher{"http", "https"};
    // Yes to the offer posts 0x4A0 with 800 to the main thread; the application makes it a
    // command, which opens the download page for no printer.
    ASSERT_TRUE(vx::launcher::UpdateHooks().openDownloadPage);
    vx::launcher::UpdateHooks().openDownloadPage();
    for (int i = 0; i < 5 && catcher.urls.empty(); ++i)
        vx::PumpMessages();
    ASSERT_EQ(catcher.urls.size(), 1u);
    const CString page = vx::LoadStringOrEmpty(455);
    ASSERT_FALSE(page.IsEmpty());
    const QString expected = QString::fromUtf16(page.View().data(), qsizetype(page.GetLength())) + QStringLiteral("?model=0&");
    EXPECT_TRUE(catcher.urls[0].startsWith(expected)) << catcher.urls[0].toStdString();
}

TEST_F(LauncherJoin, UpdateCheckWithTheSampleHostStaysOffTheNetwork)
{
    // The shipped update address names a sample host: the manual check says 460 at once and
    // starts no download.
    vx::launcher::StartLauncher();
    frame->SendMessage(WM_COMMAND, vx::launcher::kIdCheckForUpdates, 0);
    EXPECT_FALSE(vx::launcher::IsUpdateCheckRunning());
    EXPECT_EQ(BoxesWith(vx::launcher::kIdpNoConnection), 1);
    EXPECT_EQ(vx::CurrentProfile().GetProfileStringW(u"Settings", u"CheckLatestTime", u"none"), u"none");
}

// The update check belongs to a start that posts the start action, and then only when the
// interval since the last check ran out (or the clock went back before it).
TEST_F(LauncherJoin, OnlyAPlainStartChecksForUpdatesWhenTheIntervalRanOut)
{
    vx::launcher::StartLauncher();
    auto& settings = vx::AppUserProfile().m_settings;
    const auto savedCheck = settings[vx::profile::kCheckLatestFile];
    struct Restore {
        DWORD& slot;
        DWORD value;
        ~Restore()
        {
            slot = value;
            vx::CurrentProfile().WriteProfileStringW(u"Settings", u"CheckLatestTime", nullptr);
            vx::CurrentProfile().WriteProfileStringW(u"Settings", u"CheckInterval", nullptr);
        }
    } restore{settings[vx::profile::kCheckLatestFile], savedCheck};
    // Noon of 10 March 2026 (UTC); OLE date 46091 is that day.
    SYSTEMTIME noon{};
    noon.wYear = 2026;
    noon.wMonth = 3;
    noon.wDay = 10;
    noon.wHour = 12;
    vx::ScopedFixedClock clock(noon);
    const double today = DATE(COleDateTime::GetCurrentTime());

    CVxCommandLineInfo plain;
    CVxCommandLineInfo open;
    open.m_nShellCommand = CCommandLineInfo::FileOpen;
    open.m_strFileName = u"label.lbx";
    CVxCommandLineInfo addin;
    addin.m_nAddinMode = VX_ADDIN_EXPRESS;
    const int posted = CVxApp::kStartActionPosted;
    const int due = CVxApp::kStartActionPosted | CVxApp::kUpdateCheckDue;
    struct Case {
        const char* what;
        const CVxCommandLineInfo* cmd;
        int checkLatestFile;
        double lastCheckDaysAgo; // < -1000: never checked
        int interval;            // 0: not set (one day)
        int expected;
    } cases[] = {
        {"never checked", &plain, 1, -2000, 0, due},
        {"checked an hour ago", &plain, 1, 1.0 / 24, 0, posted},
        {"a day ago", &plain, 1, 1, 0, due},
        {"three days ago, every seven", &plain, 1, 3, 7, posted},
        {"eight days ago, every seven", &plain, 1, 8, 7, due},
        {"the clock went back", &plain, 1, -1, 7, due},
        {"the check is off", &plain, 0, -2000, 0, posted},
        {"a label on the command line", &open, 1, -2000, 0, 0},
        {"an add-in start", &addin, 1, -2000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings[vx::profile::kCheckLatestFile] = DWORD(c.checkLatestFile);
        if (c.lastCheckDaysAgo < -1000) {
            vx::CurrentProfile().WriteProfileStringW(u"Settings", u"CheckLatestTime", nullptr);
        } else {
            CString last;
            last.Format(u"%lf", today - c.lastCheckDaysAgo);
            vx::CurrentProfile().WriteProfileStringW(u"Settings", u"CheckLatestTime", last);
        }
        if (c.interval)
            vx::CurrentProfile().WriteProfileInt(u"Settings", u"CheckInterval", c.interval);
        else
            vx::CurrentProfile().WriteProfileStringW(u"Settings", u"CheckInterval", nullptr);
        EXPECT_EQ(app->PostStartAction(*c.cmd), c.expected);
    }
    // The sample update address has no host of its own: nothing went to the network.
    EXPECT_FALSE(vx::launcher::IsUpdateCheckRunning());
}

} // namespace
