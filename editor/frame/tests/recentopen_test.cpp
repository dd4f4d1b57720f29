// Commands 57616 and on: the recent file of that place opens; one that is gone leaves the
// profile's "Recent File List".
#include "recentlist.h"

#include "vx/testing/privatesettings.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Narrow;
using frametest::Wide;

class RecentOpen : public frametest::RecentList {
protected:
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        RecentList::TearDown();
    }
};

TEST_F(RecentOpen, ThePlaceOfTheCommandOpensThatFile)
{
    for (const char* name : {"a.lbx", "b.lbx", "c.lbx"})
        ASSERT_NO_FATAL_FAILURE(SaveNew(name));
    ASSERT_EQ(Stored(), (std::vector<std::string>{Path("c.lbx"), Path("b.lbx"), Path("a.lbx")}));
    // 57617 is the second place; opened, the file moves up to the first.
    frame->SendMessage(WM_COMMAND, 57617, 0);
    CDocument* doc = frame->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Narrow(doc->GetPathName()), Path("b.lbx"));
    EXPECT_EQ(Stored(), (std::vector<std::string>{Path("b.lbx"), Path("c.lbx"), Path("a.lbx")}));
    doc->OnCloseDocument();
    // A place without a file does nothing.
    frame->SendMessage(WM_COMMAND, 57616 + 9, 0);
    EXPECT_EQ(frame->GetActiveDocument(), nullptr);
}

TEST_F(RecentOpen, AFileThatIsGoneLeavesTheList)
{
    for (const char* name : {"a.lbx", "b.lbx", "c.lbx"})
        ASSERT_NO_FATAL_FAILURE(SaveNew(name));
    std::filesystem::remove(Path("b.lbx"));
    vx::ScriptMessageBoxes({IDOK, IDOK, IDOK});
    frame->SendMessage(WM_COMMAND, 57617, 0);
    EXPECT_EQ(frame->GetActiveDocument(), nullptr);
    EXPECT_EQ(Stored(), (std::vector<std::string>{Path("c.lbx"), Path("a.lbx")}));
}

} // namespace
