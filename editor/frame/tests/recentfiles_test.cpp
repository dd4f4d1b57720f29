// The application's recent-file list: opening and saving a label puts it first in the
// profile's "Recent File List", which the launcher's history reads.
#include "recentlist.h"

#include "vx/launcher/launchhist.h"
#include "vx/testing/privatesettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Narrow;
using frametest::Wide;

class RecentFiles : public frametest::RecentList {
protected:
    void Open(const char* name)
    {
        CDocument* doc = app->OpenDocumentFile(Wide(Path(name)));
        ASSERT_NE(doc, nullptr);
        doc->OnCloseDocument();
    }
    static std::vector<std::string> Launcher()
    {
        std::vector<std::string> files;
        for (const CString& f : vx::launcher::RecentLayoutFiles())
            files.push_back(Narrow(f));
        return files;
    }
};

TEST_F(RecentFiles, OpenAndSavePutTheLabelFirstOnce)
{
    ASSERT_NO_FATAL_FAILURE(SaveNew("a.lbx"));
    ASSERT_NO_FATAL_FAILURE(SaveNew("b.lbx"));
    EXPECT_EQ(Stored(), (std::vector<std::string>{Path("b.lbx"), Path("a.lbx")}));
    // Opening the older one moves it up; it is not listed twice.
    ASSERT_NO_FATAL_FAILURE(Open("a.lbx"));
    EXPECT_EQ(Stored(), (std::vector<std::string>{Path("a.lbx"), Path("b.lbx")}));
    // The launcher's history reads the same list.
    EXPECT_EQ(Launcher(), Stored());
    // Saving a copy keeps the document's path and the list.
    app->OnFileNew();
    CDocument* doc = frame->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->DoSave(Wide(Path("copy.lbx")), FALSE));
    doc->OnCloseDocument();
    EXPECT_EQ(Stored(), (std::vector<std::string>{Path("a.lbx"), Path("b.lbx")}));
}

TEST_F(RecentFiles, TheListKeepsMaxMRUEntries)
{
    struct Case {
        DWORD length;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {2, {Path("c.lbx"), Path("b.lbx")}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", nullptr, nullptr);
        // A longer list left from a larger setting is cut to the length.
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", u"File3", u"/stale.lbx");
        SetLength(c.length);
        for (const char* name : {"a.lbx", "b.lbx", "c.lbx"})
            ASSERT_NO_FATAL_FAILURE(SaveNew(name));
        if (c.length == 0)
            EXPECT_EQ(Stored(), (std::vector<std::string>{"", "", "/stale.lbx"}));
        else
            EXPECT_EQ(Stored(), c.expected);
    }
}

TEST_F(RecentFiles, LabelsOfAnAutomationServerStayOut)
{
    app->m_bAutomation = TRUE;
    ASSERT_NO_FATAL_FAILURE(SaveNew("a.lbx"));
    ASSERT_NO_FATAL_FAILURE(Open("a.lbx"));
    app->m_bAutomation = FALSE;
    EXPECT_TRUE(Stored().empty());
}

} // namespace
