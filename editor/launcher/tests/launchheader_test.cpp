// The header picture of the launcher's template page and of the database-wizard pages,
// offscreen in the launcher sheet.
#include "launchsheet_fixture.h"

#include "vx/launcher/launchsheet.h"
#include "vx/ui/propsheet.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

using namespace vx::launcher;

namespace {

// Walks the launcher sheet through pages 1 to 6 in one modal run and checks where each paints the
// header picture. The place is tested twice: HeaderPlaceholder must name the expected control for
// the page's dialog template, and a grab of the page must show the picture's colours at that
// control. The last page has no placeholder and must have no picture either.
std::shared_ptr<vx::ResourceLibrary> PictureStrings()
{
    static std::shared_ptr<vx::ResourceLibrary> lib = launchertest::ShippedScripts(
        {"launcher.vxrc", "wizard.vxrc", "launch2.vxrc", "launch3.vxrc"}, "STRINGTABLE\nBEGIN\n    22851 \"Mind\"\nEND\n");
    return lib;
}

class HeaderPicture : public launchertest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(PictureStrings());
        vx::SetResourceLibrary(PictureStrings());
        CLaunchPropertySheet::Settings() = 0;
    }
};

TEST_F(HeaderPicture, TheTemplateAndDatabasePagesShowItAtTheirPlaceholder)
{
    struct Case {
        int page;
        int placeholder; // 0: the page shows none
    };
    const Case cases[] = {{1, 10140}, {2, 10175}, {3, 11294}, {4, 10209}, {5, 10180}, {6, 0}};
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        for (const Case& c : cases) {
            sheet.SetActivePage(c.page);
            // Comes after SetActivePage, since a property page may have no window until it is
            // first shown, and the grab needs one.
            auto* page = dynamic_cast<CLaunchPropertyPage*>(sheet.GetPage(c.page));
            ASSERT_TRUE(page && page->GetSafeHwnd()) << c.page;
            // Indexed by page number, so the first page's template is listed just to keep the rest
            // in step: page 3 is kIddDbCsv, whose placeholder is 11294.
            const UINT templates[] = {kIddLaunchFirst, kIddLaunchSample, kIddDbFile, kIddDbCsv,
                                      kIddDbSql,       kIddDbTable,      kIddDbFields};
            EXPECT_EQ(CLaunchPropertyPage::HeaderPlaceholder(templates[c.page]), c.placeholder) << c.page;
            const QImage shot = page->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (!c.placeholder) {
                EXPECT_EQ(page->HeaderPicture(), nullptr) << c.page;
                continue;
            }
            CWnd* at = page->GetDlgItem(c.placeholder);
            ASSERT_TRUE(at) << c.page;
            CRect r;
            at->GetWindowRect(&r);
            page->ScreenToClient(&r);
            ASSERT_TRUE(page->HeaderPicture()) << c.page;
            // Dark blue at the picture's left end, the white label beside it, near white at
            // its right end: the picture as drawn, not turned.
            const QRgb left = shot.pixel(r.left + 3, r.top + 3);
            EXPECT_GT(qBlue(left), qRed(left) + 40) << c.page << std::hex << " " << left;
            EXPECT_LT(qRed(left), 90) << c.page;
            EXPECT_EQ(shot.pixel(r.left + 30, r.top + 30) & 0xFFFFFF, 0xFFFFFFu) << c.page;
        }
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

} // namespace
