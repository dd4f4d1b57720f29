// The other programs of the suite stand in the Tools menu of both main menus (without a label
// and with one): each item starts its program from the program folder; the library's item is
// there only while the library program is.
#include "editorwindows.h"

#include "vx/base/file.h"
#include "vx/document/doctemplate.h"
#include "vx/frame/mainfrm.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Popups have no command ID of their own, so items are read by position. The text comes back as
// UTF-8 to compare with plain literals.
std::string ItemText(HMENU menu, int position)
{
    CString text;
    CMenu::FromHandle(menu)->GetMenuString(UINT(position), text, MF_BYPOSITION);
    return vx::ToUtf8(text.View());
}

// Matches the whole caption, ampersand included, and gives null when the bar has no such popup;
// the caller asserts on that before counting items.
HMENU ToolsPopup(HMENU bar)
{
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
        if (ItemText(bar, i) == "&Eszközök")
            return GetSubMenu(bar, i);
    return nullptr;
}

class ToolsMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tmp.path().empty());
        dir = tmp.path();
        bin = dir / "bin";
        out = dir / "out";
        fs::create_directories(bin / "Addins");
        fs::create_directories(out);
    }
    // The program path is set for the whole process, so it is cleared once the windows that used
    // it are closed.
    void TearDown() override
    {
        frametest::CloseEditorWindows(app, frame);
        vx::SetProgramPathForTests("");
    }
    // A program of the folder that notes its start and its arguments.
    void Install(const std::string& name)
    {
        // The note is named after the program alone: "Addins/OfficeLinker" notes its start in
        // out/OfficeLinker.
        const std::string base = fs::path(name).filename();
        const std::string note = (out / base).string();
        // The note is written under a .tmp name and then renamed, so Started cannot read one that
        // is half written. Because echo ends the line, a start without arguments leaves "\n" and
        // not an empty note, which Started would take for no start at all.
        vx::test::WriteAll((bin / name).string(),
                           "#!/bin/sh\necho \"$*\" > '" + note + ".tmp'\nmv '" + note + ".tmp' '" + note + "'\n");
        ::chmod((bin / name).c_str(), 0700);
    }
    void Open()
    {
        // No test installs VxDesigner itself; the path serves to make bin the program folder.
        vx::SetProgramPathForTests((bin / "VxDesigner").string());
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    }
    std::string Started(const std::string& name)
    {
        std::string got;
        // The program runs on its own, so its note is polled for: 500 tries of 10 ms, about five
        // seconds, after which the result is empty.
        for (int i = 0; i < 500 && got.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            got = vx::test::ReadAll((out / name).string());
        }
        // The same program starts again from the second menu bar. With the old note left in place,
        // that round would pass without a new start.
        fs::remove(out / name);
        return got;
    }
    bool Enabled(UINT id)
    {
        CStateCmdUI state;
        state.m_nID = id;
        state.DoUpdate(frame, TRUE);
        return state.m_bEnabled != FALSE;
    }

    vx::test::TempDir tmp;
    fs::path dir, bin, out;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(ToolsMenu, BothMainMenusStartTheOtherProgramsFromTheirToolsItems)
{
    for (const char* name : {"VxArchive", "vxgather", "Addins/OfficeLinker"})
        Install(name);
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Item {
        UINT id;
        const char* program;
        const char* arguments;
    };
    // Listed in menu order, since the loop matches item i with position i. The program is the
    // note's name, not its path under bin.
    const Item items[] = {{836, "VxArchive", "/lib\n"}, {806, "vxgather", "\n"}, {840, "OfficeLinker", "/noadd\n"}};
    const HMENU menus[] = {frame->m_hMenuDefault, static_cast<HMENU>(app->GetDocTemplate()->m_hMenuShared)};
    for (HMENU bar : menus) {
        ASSERT_TRUE(bar);
        HMENU tools = ToolsPopup(bar);
        ASSERT_TRUE(tools);
        ASSERT_EQ(GetMenuItemCount(tools), int(std::size(items)));
        for (int i = 0; i < int(std::size(items)); ++i) {
            const Item& item = items[i];
            SCOPED_TRACE(item.program);
            EXPECT_EQ(GetMenuItemID(tools, i), item.id);
            EXPECT_TRUE(Enabled(item.id));
            frame->SendMessage(WM_COMMAND, item.id, 0);
            EXPECT_EQ(Started(item.program), item.arguments);
        }
    }
}

// Without the library program its item is disabled, and the command starts nothing.
TEST_F(ToolsMenu, TheLibraryItemWaitsForTheLibraryProgram)
{
    // Only the library program's absence is under test; vxgather is there to show that the other
    // commands still work.
    Install("vxgather");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FALSE(Enabled(836));
    EXPECT_TRUE(Enabled(806));
    frame->SendMessage(WM_COMMAND, 836, 0);
    frame->SendMessage(WM_COMMAND, 806, 0);
    EXPECT_EQ(Started("vxgather"), "\n");
    EXPECT_FALSE(fs::exists(out / "VxArchive"));
}

} // namespace
