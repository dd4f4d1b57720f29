// The File menu's recent files: they take the place of item 57616 each time the menu opens,
// and the disabled placeholder comes back when there are none.
#include "editorwindows.h"
#include "vx/frame/vxapp.h"

#include "vx/base/profile.h"
#include "vx/document/userprofile.h"
#include "vx/testing/privatesettings.h"
#include "vx/ui/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Wide;

std::string Text(HMENU menu, int position)
{
    CString text;
    CMenu::FromHandle(menu)->GetMenuString(UINT(position), text, MF_BYPOSITION);
    return vx::ToUtf8(text.View());
}

struct Shown {
    UINT id;
    std::string text;
    bool enabled;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << s.id << " '" << s.text << "' " << (s.enabled ? "on" : "off");
}

class RecentMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        kept = vx::AppUserProfile().m_settings[vx::profile::kMaxMRU];
        SetRecent({}, 4);
    }
    void TearDown() override
    {
        vx::AppUserProfile().m_settings[vx::profile::kMaxMRU] = kept;
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", nullptr, nullptr);
        frametest::CloseEditorWindows(app, frame);
    }
    static void SetRecent(const std::vector<std::string>& files, int length)
    {
        vx::AppUserProfile().m_settings[vx::profile::kMaxMRU] = DWORD(length);
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", nullptr, nullptr);
        for (size_t i = 0; i < files.size(); ++i)
            vx::CurrentProfile().WriteProfileStringW(u"Recent File List", Wide("File" + std::to_string(i + 1)),
                                                     Wide(files[i]));
    }
    // Opens the File menu as the user would and lists its items from the recent files to Exit.
    std::vector<Shown> Open()
    {
        CMenu* bar = frame->GetMenu();
        EXPECT_NE(bar, nullptr);
        if (!bar)
            return {};
        HMENU file = GetSubMenu(*bar, 0);
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        std::vector<Shown> out;
        bool inside = false;
        for (int i = 0; i < GetMenuItemCount(file); ++i) {
            const UINT id = GetMenuItemID(file, i);
            inside = inside || (id >= 57616 && id <= 57631);
            if (!inside || id == 0)
                continue;
            const UINT state = CMenu::FromHandle(file)->GetMenuState(UINT(i), MF_BYPOSITION);
            out.push_back({id, Text(file, i), !(state & (MF_GRAYED | MF_DISABLED))});
        }
        return out;
    }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    DWORD kept = 0;
};

TEST_F(RecentMenu, TheFilesTakeThePlaceholdersPlaceAndGiveItBack)
{
    const std::vector<Shown> empty{{57616, "Legutóbb használt fájl", false}, {57665, "&Kilépés", true}};
    EXPECT_EQ(Open(), empty);

    SetRecent({"/tmp/labels/c.lbx", "/tmp/labels/b.lbx", "/tmp/a.lbx"}, 4);
    EXPECT_EQ(Open(), (std::vector<Shown>{{57616, "&1 /tmp/labels/c.lbx", true},
                                          {57617, "&2 /tmp/labels/b.lbx", true},
                                          {57618, "&3 /tmp/a.lbx", true},
                                          {57665, "&Kilépés", true}}));
    // A shorter list on the next opening leaves no stale entry.
    SetRecent({"/tmp/a.lbx"}, 4);
    EXPECT_EQ(Open(), (std::vector<Shown>{{57616, "&1 /tmp/a.lbx", true}, {57665, "&Kilépés", true}}));
    // The list is as long as "MaxMRU", and without any entry the placeholder is back.
    SetRecent({"/tmp/x.lbx", "/tmp/y.lbx"}, 1);
    EXPECT_EQ(Open(), (std::vector<Shown>{{57616, "&1 /tmp/x.lbx", true}, {57665, "&Kilépés", true}}));
    SetRecent({}, 4);
    EXPECT_EQ(Open(), empty);
}

TEST_F(RecentMenu, ChoosingAnEntryOpensItsPlace)
{
    SetRecent({"/tmp/none-1.lbx", "/tmp/none-2.lbx"}, 4);
    ASSERT_EQ(Open().size(), 3u);
    vx::ScriptMessageBoxes({IDOK, IDOK, IDOK});
    // The second entry's file is gone: it leaves the list, and the menu with it.
    frame->SendMessage(WM_COMMAND, 57617, 0);
    EXPECT_EQ(Open(), (std::vector<Shown>{{57616, "&1 /tmp/none-1.lbx", true}, {57665, "&Kilépés", true}}));
}

TEST(RecentMenuText, NumbersAndShortensThePath)
{
    struct Case {
        int place;
        const char* path;
        const char* folder;
        const char* text;
    };
    const Case cases[] = {
        {1, "/tmp/a.lbx", "", "&1 /tmp/a.lbx"},
        {9, "/tmp/a.lbx", "", "&9 /tmp/a.lbx"},
        {10, "/tmp/a.lbx", "", "1&0 /tmp/a.lbx"},
        {12, "/tmp/a.lbx", "", "12 /tmp/a.lbx"},
        // 30 characters stay whole; longer ones keep the root and the last folders that fit.
        {1, "/home/user/labels/2024/xyz.lbx", "", "&1 /home/user/labels/2024/xyz.lbx"},
        {1, "/home/user/labels/2024/june/x.lbx", "", "&1 /.../labels/2024/june/x.lbx"},
        {1, "/home/user/a-very-long-folder-name/x.lbx", "", "&1 /.../x.lbx"},
        {1, "/home/user/a-label-name-of-many-characters.lbx", "", "&1 a-label-name-of-many-characters.lbx"},
        // A file of the current folder shows its name; '&' is doubled.
        {2, "/srv/work/a.lbx", "/srv/work", "&2 a.lbx"},
        {3, "/srv/R&D.lbx", "/tmp", "&3 /srv/R&&D.lbx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx::ToUtf8(vx::frame::RecentFileMenuText(c.place, Wide(c.path), Wide(c.folder)).View()), c.text)
            << c.path;
}

} // namespace
