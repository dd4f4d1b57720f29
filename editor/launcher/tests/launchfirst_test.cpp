// The launcher's first page offscreen: the link statics' commands and the history dialog.
#include "launchsheet_fixture.h"

#include "vx/base/profile.h"
#include "vx/document/optionservices.h"
#include "vx/launcher/launchfirst.h"
#include "vx/launcher/launchhist.h"
#include "vx/launcher/launchsheet.h"
#include "vx/launcher/userprofile.h"
#include "vx/ui/app.h"
#include "vx/ui/propsheet.h"

#include <memory>
#include <string>
#include <vector>

using namespace vx::launcher;
using launchertest::N;
using launchertest::W;

namespace {

std::shared_ptr<vx::ResourceLibrary> HistoryStrings()
{
    static std::shared_ptr<vx::ResourceLibrary> lib = launchertest::ShippedScripts(
        {"launcher.vxrc", "wizard.vxrc", "launchhist.vxrc"}, "STRINGTABLE\nBEGIN\n    22851 \"Mind\"\nEND\n");
    return lib;
}

// Stands for the main window: keeps the commands posted to it.
class CommandRecorder : public CWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    std::vector<UINT> commands;
};

// Stands for the application: keeps the files it was asked to open.
class RecordingApp : public CWinApp {
public:
    RecordingApp() : CWinApp(u"VxLaunchFirstTest") {}
    CDocument* OpenDocumentFile(LPCTSTR path) override
    {
        opened.push_back(N(CString(path)));
        return nullptr;
    }
    std::vector<std::string> opened;
};

class FirstPage : public launchertest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(HistoryStrings());
        vx::SetResourceLibrary(HistoryStrings());
        CLaunchPropertySheet::Settings() = 0;
        app = std::make_unique<RecordingApp>();
        ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        app->m_pMainWnd = &main;
    }
    void TearDown() override
    {
        app->m_pMainWnd = nullptr;
        main.DestroyWindow();
        app.reset();
        WizardTest::TearDown();
    }
    static void SetRecent(const std::vector<std::string>& files)
    {
        vx::AppUserProfile().m_settings[kMaxMRU] = 4;
        for (size_t i = 0; i < files.size(); ++i)
            vx::CurrentProfile().WriteProfileStringW(u"Recent File List", W("File" + std::to_string(i + 1)),
                                                     W(files[i]));
    }
    static CPoint CentreOf(CWnd& page, int id)
    {
        CRect r;
        page.GetDlgItem(id)->GetWindowRect(&r);
        page.ScreenToClient(&r);
        return r.CenterPoint();
    }
    std::unique_ptr<RecordingApp> app;
    CommandRecorder main;
};

TEST_F(FirstPage, ClickingTheLinksPostsTheirCommands)
{
    struct Case {
        int control;
        UINT command;
    };
    const Case cases[] = {{kIdcUpdateText, kIdCheckForUpdates},
                          {kIdcUpdateIcon, kIdCheckForUpdates},
                          {kIdcHelpText, kIdUserGuide},
                          {kIdcHelpIcon, kIdUserGuide}};
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        for (const Case& c : cases) {
            main.commands.clear();
            const CPoint at = CentreOf(first, c.control);
            first.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            vx::PumpMessages();
            EXPECT_EQ(main.commands, std::vector<UINT>{c.command}) << c.control;
        }
        // Empty space of the page posts nothing.
        main.commands.clear();
        const CPoint open = CentreOf(first, kIdcTabs);
        first.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(open.x, open.y - 30));
        vx::PumpMessages();
        EXPECT_TRUE(main.commands.empty());
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(FirstPage, TheHistoryButtonNeedsARecentFile)
{
    struct Case {
        std::vector<std::string> recent;
        bool enabled;
    };
    vx::test::WriteAll(Path("a.lbx"), "x");
    const Case cases[] = {{{}, false}, {{"", Path("a.lbx")}, false}, {{Path("a.lbx")}, true}};
    for (const Case& c : cases) {
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", u"File1", u"");
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", u"File2", u"");
        SetRecent(c.recent);
        CLaunchPropertySheet sheet(FALSE);
        launchertest::WhenModal([&] {
            EXPECT_EQ(sheet.First().GetDlgItem(kIdcHistory)->IsWindowEnabled() != FALSE, c.enabled) << c.recent.size();
            sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
}

TEST_F(FirstPage, TheHistoryListsOnlyFilesThatExistNumberedInOrder)
{
    vx::test::WriteAll(Path("one.lbx"), "x");
    vx::test::WriteAll(Path("three.lbx"), "x");
    SetRecent({Path("one.lbx"), Path("gone.lbx"), Path("three.lbx")});
    launchertest::Script({IDOK, IDOK, IDOK});
    CHistoryDlg history;
    launchertest::WhenModal([&] {
        ASSERT_EQ(history.m_list.GetItemCount(), 2);
        EXPECT_EQ(N(history.m_list.GetItemText(0, 0)), "1");
        EXPECT_EQ(N(history.m_list.GetItemText(0, 1)), "one.lbx");
        EXPECT_EQ(N(history.m_list.GetItemText(1, 0)), "2");
        EXPECT_EQ(N(history.m_list.GetItemText(1, 2)), Path("three.lbx"));
        history.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        vx::PumpMessages();
        EXPECT_EQ(N(history.m_path), Path("three.lbx"));
        history.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(history.DoModal(), IDCANCEL);
}

TEST_F(FirstPage, OkOfTheHistoryOpensTheFileAndEndsTheLauncherWithCancel)
{
    vx::test::WriteAll(Path("one.lbx"), "x");
    vx::test::WriteAll(Path("two.lbx"), "x");
    SetRecent({Path("one.lbx"), Path("two.lbx")});
    launchertest::Script({IDOK, IDOK, IDOK, IDOK});
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        // Inside the history dialog's own loop: choose row 2, then OK.
        launchertest::WhenModal([&] {
            CHistoryDlg* history = sheet.First().m_history;
            ASSERT_TRUE(history);
            history->m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
            vx::PumpMessages();
            history->PostMessage(WM_COMMAND, IDOK, 0);
        });
        sheet.First().SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcHistory, BN_CLICKED)), 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(app->opened, std::vector<std::string>{Path("two.lbx")});
}

TEST_F(FirstPage, AnEmptyHistoryKeepsOkOff)
{
    SetRecent({Path("gone.lbx")});
    CHistoryDlg history;
    launchertest::WhenModal([&] {
        EXPECT_EQ(history.m_list.GetItemCount(), 0);
        EXPECT_FALSE(history.GetDlgItem(IDOK)->IsWindowEnabled());
        history.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(history.DoModal(), IDCANCEL);
}

} // namespace
