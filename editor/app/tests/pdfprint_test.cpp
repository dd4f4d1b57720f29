// Label pages as PDF pages: the page layout each paper gets and the sample label printed
// through the whole path.
#include "pdfprint.h"
#include "vx/testing/testpaths.h"

#include "vx/ui/msgbox.h"
#include "vx/base/registry.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

double Number(const std::string& text)
{
    double v = -1;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

TEST(DesignerPdfPage, PageIsTheDrawnPaperInThePapersOrientation)
{
    struct Case {
        const char* what;
        RECT paper;
        int orientation;
        QPageLayout::Orientation want;
        double width, height;  // points
    } cases[] = {
        // 62 mm across the feed, 29 mm long: landscape draws the length across.
        {"short landscape label", {0, 0, 822, 1757}, 0, QPageLayout::Landscape, 82.2, 175.7},
        {"long landscape tape", {0, 0, 1984, 680}, 0, QPageLayout::Landscape, 198.4, 68.0},
        {"short portrait label", {0, 0, 1757, 822}, 1, QPageLayout::Portrait, 175.7, 82.2},
        {"long portrait tape", {0, 0, 680, 1984}, 1, QPageLayout::Portrait, 68.0, 198.4},
        {"square", {0, 0, 720, 720}, 0, QPageLayout::Landscape, 72.0, 72.0},
    };
    for (const Case& c : cases) {
        const QPageLayout layout = vx::LabelPageLayout(c.paper, c.orientation);
        EXPECT_EQ(layout.orientation(), c.want) << c.what;
        const QRectF full = layout.fullRect(QPageLayout::Point);
        EXPECT_NEAR(full.width(), c.width, 0.01) << c.what;
        EXPECT_NEAR(full.height(), c.height, 0.01) << c.what;
        EXPECT_EQ(layout.margins(), QMarginsF()) << c.what;
    }
}

class DesignerPdfPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Settings, registry and the spooler stay private to this test.
        const std::filesystem::path root = dir.path();
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "hklm");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
        vx::SetRegistryRoots((root / "config" / "hkcu").string(), (root / "hklm").string());
    }
    void TearDown() override { vx::ScriptMessageBoxes({}, false); }

    vx::test::TempDir dir;
};

TEST_F(DesignerPdfPrint, SampleLabelKeepsItsLandscapePaper)
{
    const std::string pdf = dir / "sample.pdf";
    std::vector<QPageLayout> layouts;
    ASSERT_EQ(vx::PrintLabelToPdf((std::string(VxTestPath("VX_SAMPLE_DIR")) + "/sample.lbx").c_str(), pdf.c_str(), &layouts), 0);
    // The sample's paper: 175.7 pt across the feed, 82.2 pt long, landscape.
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].orientation(), QPageLayout::Landscape);
    const std::string bytes = vx::test::ReadAll(pdf);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bytes, m, std::regex(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])")));
    EXPECT_NEAR(Number(m[1].str()), 82.0, 0.5);
    EXPECT_NEAR(Number(m[2].str()), 176.0, 0.5);
}

TEST_F(DesignerPdfPrint, MissingLabelIsAFailure)
{
    const std::string pdf = dir / "none.pdf";
    EXPECT_EQ(vx::PrintLabelToPdf((dir / "missing.lbx").c_str(), pdf.c_str()), 1);
}

} // namespace
