// The label window's database menu as the user opens it: connect and the label list before a
// database is bound, disconnect and the bound database's entry in the recent list after.
#include "editorwindows.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/base/profile.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/menu.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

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
    std::string text;
    bool enabled;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << "'" << s.text << "' " << (s.enabled ? "on" : "off"); }

class DBMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", nullptr, nullptr);
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        csv = dir.path() + "/names.csv";
        vx::test::WriteAll(csv, "Name,Town\nAnna,Pécs\nBéla,Győr\nCili,Eger\n");
    }
    void TearDown() override
    {
        frametest::CloseEditorWindows(app, frame);
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", nullptr, nullptr);
    }
    // Opens the menu bar's database popup as the user would; its items by command.
    std::map<UINT, Shown> Open()
    {
        std::map<UINT, Shown> out;
        CMenu* bar = frame->GetMenu();
        EXPECT_NE(bar, nullptr);
        HMENU database = nullptr;
        for (int i = 0; bar && i < GetMenuItemCount(*bar); ++i)
            if (Text(*bar, i) == "&Adatbázis")
                database = GetSubMenu(*bar, i);
        EXPECT_NE(database, nullptr);
        if (!database)
            return out;
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(database), 0);
        for (int i = 0; i < GetMenuItemCount(database); ++i) {
            const UINT id = GetMenuItemID(database, i);
            if (id == 0 || id == UINT(-1))
                continue;
            const UINT state = CMenu::FromHandle(database)->GetMenuState(UINT(i), MF_BYPOSITION);
            out[id] = {Text(database, i), !(state & (MF_GRAYED | MF_DISABLED))};
        }
        return out;
    }

    vx::test::TempDir dir;
    std::string csv;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
};

TEST_F(DBMenu, TheCommandsFollowTheBoundDatabase)
{
    std::map<UINT, Shown> items = Open();
    EXPECT_EQ(items[11901], (Shown{"Csatlak&ozás...", true}));
    EXPECT_EQ(items[11902], (Shown{"&Szétkapcsolás", false}));
    EXPECT_EQ(items[11903], (Shown{"&Módosítás...", false}));
    EXPECT_EQ(items[11905], (Shown{"&Címkelista", true}));
    // No database was used yet: the placeholder stays, disabled.
    EXPECT_EQ(items[11920], (Shown{"Legutóbb használt fájlok", false}));

    ASSERT_TRUE(child->OpenDatabase(Wide(csv), 0));
    items = Open();
    EXPECT_EQ(items[11901], (Shown{"Csatlak&ozás...", false}));
    EXPECT_EQ(items[11902], (Shown{"&Szétkapcsolás", true}));
    EXPECT_EQ(items[11903], (Shown{"&Módosítás...", true}));
    // A CSV keeps its one table and is not compacted.
    EXPECT_FALSE(items[11904].enabled);
    EXPECT_FALSE(items[11961].enabled);
    ASSERT_TRUE(items.count(11920));
    EXPECT_TRUE(items[11920].enabled);
    EXPECT_NE(items[11920].text.find("names.csv"), std::string::npos) << items[11920];

    // Disconnect from the menu leaves the label without a database.
    frame->SendMessage(WM_COMMAND, 11902, 0);
    EXPECT_EQ(child->GetDBPane(), nullptr);
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    // The label window's own menu is back, not the database menu that went with the document.
    EXPECT_EQ(child->GetChildMenu(), static_cast<HMENU>(child->GetLabelDocument()->GetDocTemplate()->m_hMenuShared));
    EXPECT_NE(frame->GetMenu(), nullptr);
    EXPECT_EQ(Open()[11901], (Shown{"Csatlak&ozás...", true}));
}

TEST_F(DBMenu, TheRecentListFillsThePlaceholderWithEveryEntry)
{
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RecentFileCount", 4);
    // Entries kept under the earlier names still read; the current names win.
    vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", u"1", u"/data/a.csv");
    vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", u"File2", u"/data/b.csv");
    vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", u"3", u"/data/c.csv");
    vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", u"File3", u"/data/old.csv");
    std::map<UINT, Shown> items = Open();
    EXPECT_EQ(items[11920], (Shown{"&1 /data/a.csv", true}));
    EXPECT_EQ(items[11921], (Shown{"&2 /data/b.csv", true}));
    EXPECT_EQ(items[11922], (Shown{"&3 /data/c.csv", true}));
    EXPECT_EQ(items.count(11923), 0u);
    // Opening the menu again gives the same list, not a second copy.
    EXPECT_EQ(Open(), items);

    // A new entry goes first under the current names; the earlier ones do not come back.
    ASSERT_TRUE(child->OpenDatabase(Wide(csv), 0));
    EXPECT_TRUE(CString(vx::CurrentProfile().GetProfileStringW(u"Recent File List Database", u"1", u"").c_str()) == Wide(csv));
    EXPECT_TRUE(vx::CurrentProfile().GetProfileStringW(u"Recent File List Database", u"File3", u"").empty());
    items = Open();
    EXPECT_NE(items[11920].text.find("names.csv"), std::string::npos) << items[11920];
    EXPECT_EQ(items[11921].text, "&2 /data/a.csv");
    EXPECT_EQ(items[11923].text, "&4 /data/c.csv");

    // Emptied, the list leaves the placeholder, disabled.
    vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", nullptr, nullptr);
    items = Open();
    EXPECT_EQ(items[11920], (Shown{"Legutóbb használt fájlok", false}));
    EXPECT_EQ(items.count(11921), 0u);
}

TEST_F(DBMenu, ClosingTheLabelListNeedsTheLabelList)
{
    struct State : CCmdUI {
        void Enable(BOOL on) override
        {
            m_bEnableChanged = TRUE;
            enabled = on;
        }
        BOOL enabled = -1;
    };
    auto ask = [&] {
        State ui;
        ui.m_nID = 11906;
        ui.DoUpdate(child, TRUE);
        return ui.enabled;
    };
    EXPECT_FALSE(ask());
    ASSERT_TRUE(child->OpenDatabase(Wide(csv), 0));
    EXPECT_FALSE(ask());
}

} // namespace
