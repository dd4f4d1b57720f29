// The import page's smallest text size and its one-font switch, written to the application's
// paste-import settings.
#include "fixture.h"
#include "optionsheet.h"

#include "vx/document/frameservices.h"
#include "vx/launcher/optionpages.h"
#include "vx/testing/testapp.h"
#include "vx/textobj/fontpanel.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>

#include <functional>

using namespace vx::launcher;
using launchertest::LauncherTest;
using launchertest::N;


namespace {

// Types into the import page as a user would and reads the outcome from a font panel registered
// with vx::AddPanel. Each Run shows a new page over a new profile copy, lets the caller change
// controls before OK, then calls ApplyToProfile, which has to carry the values on to the panel.
// The panel is the state the runs share, so each case resets it first.
class ImportTextTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
        vx::DeletePanels();
        panel_ = new CFontPanel;
        vx::AddPanel(panel_);
    }
    void TearDown() override
    {
        vx::DeletePanels();
        LauncherTest::TearDown();
    }
    void Run(const std::function<void(CPropertyPage&)>& user)
    {
        CUserProfile copy;
        COptionImport page;
        page.SetProfile(&copy);
        ASSERT_NO_FATAL_FAILURE(launchertest::ShowPageAndOk(page, [&](CPropertySheet&) { user(page); }));
        page.ApplyToProfile(copy);
    }
    CFontPanel* panel_ = nullptr;
};

} // namespace

TEST_F(ImportTextTest, SmallestSizeIsClampedAndOneFontClearsTheSourceFonts)
{
    // Sizes are kept in tenths of a point, so "8" gives 80. "0.1" would be 1 and is raised to 5;
    // "50" would be 500 and is cut to 360.
    struct Case {
        const char16_t* typed; // null: left as shown
        bool oneFont;
        int minimum;
        int autoMode;
    } cases[] = {{u"0.1", false, 5, 1}, {u"50", true, 360, 0}, {u"8", true, 80, 0}, {nullptr, false, 65, 1}};
    for (const Case& c : cases) {
        panel_->m_minimumPoint = 65;
        panel_->m_autoMode = 1;
        Run([&](CPropertyPage& page) {
            CString shown;
            page.GetDlgItemText(1081, shown);
            EXPECT_EQ(shown, FormatPoints(65));
            EXPECT_FALSE(page.GetDlgItem(1084)->IsWindowEnabled());
            if (c.typed)
                page.SetDlgItemText(1081, c.typed);
            if (c.oneFont) {
                page.CheckDlgButton(1083, BST_CHECKED);
                // CheckDlgButton sets the mark without telling the page, so the click is sent by
                // hand; its handler enables control 1084.
                page.SendMessage(WM_COMMAND, WPARAM(1083 | (BN_CLICKED << 16)), LPARAM(page.GetDlgItem(1083)));
                EXPECT_TRUE(page.GetDlgItem(1084)->IsWindowEnabled());
            }
        });
        EXPECT_EQ(panel_->m_minimumPoint, c.minimum) << (c.typed ? N(c.typed) : "-");
        EXPECT_EQ(panel_->m_autoMode, c.autoMode) << (c.typed ? N(c.typed) : "-");
    }
}
