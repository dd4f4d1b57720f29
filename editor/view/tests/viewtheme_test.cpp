// The background theme around the label: where the view puts the sheet, how far it scrolls,
// what fit mode fits, the picture painted around the paper, and the preview's fit.
#include "viewkit.h"

#include "vx/document/render.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/theme.h"
#include "vx/view/preview.h"
#include "vx/view/viewtheme.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kTheme = 50;

std::vector<BYTE> SolidPicture(QRgb colour)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    return vx::Dib::FromImage(image, 24).ToBmpFile();
}

// The frame's zoom boxes as the view tells them.
class ZoomBoxes : public viewtest::QuietFrame {
public:
    void ShowZoom(int zoom) override { shown.push_back(zoom); }
    std::vector<int> shown;
};

class ThemedView : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        vx::CurrentTool() = 0;
        doc = std::make_unique<CVxDoc>();
        doc->m_bAutoDelete = FALSE;
        viewtest::FixSheet(*doc, 720, 360);
        // A picture 1800 x 1080 units reaching 720 left of and 540 above the sheet.
        VxBkgrThemeEntry theme{kTheme, u"Keret", 0, {}};
        theme.drawRect = {-720, -540, 1080, 540};
        theme.insideRect = {0, 0, 720, 360};
        theme.hasRects = true;
        theme.picture = SolidPicture(qRgb(0, 0, 200));
        vx::BackgroundThemeSet(0) = {theme};
        vx::BackgroundThemeSet(1) = {theme};
        saved = SheetProfile();
        // Themes go with tape.
        Sheet().m_mediaKind = 0;
        Sheet().m_theme = kTheme;
    }
    void TearDown() override
    {
        vx::BackgroundThemeSet(0).clear();
        vx::BackgroundThemeSet(1).clear();
        SheetProfile() = saved;
        RenderSettings() = VxRenderSettings{};
        vx::PreviewZoom() = 1000;
    }
    CLayoutSheet& Sheet() { return doc->GetActivePage()->m_sheet; }

    vx::test::TempDir tmp;
    std::unique_ptr<CVxDoc> doc;
    VxSheetProfile saved;
};

TEST_F(ThemedView, SheetScrollRangeAndFitMakeRoomForTheTheme)
{
    struct Case {
        const char* what;
        int theme;
        BOOL shown;
        int mediaKind;
        CPoint origin;
        CSize total;
        CSize fit;
    } cases[] = {
        // 720 left of the sheet is 96 pixels: the sheet moves in so that the picture starts 2
        // pixels from the corner; the range covers the picture beyond the sheet's own room.
        {"theme shown", kTheme, TRUE, 0, CPoint(98, 74), CSize(890 + 72, 552 + 48), CSize(1800, 1080)},
        {"themes switched off", kTheme, FALSE, 0, CPoint(72, 48), CSize(794 + 72, 480 + 48), CSize(720, 360)},
        {"no theme on the sheet", 0, TRUE, 0, CPoint(72, 48), CSize(794 + 72, 480 + 48), CSize(720, 360)},
        {"a theme the set lacks", 51, TRUE, 0, CPoint(72, 48), CSize(794 + 72, 480 + 48), CSize(720, 360)},
        {"no tape", kTheme, TRUE, 2, CPoint(72, 48), CSize(794 + 72, 480 + 48), CSize(720, 360)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet().m_theme = c.theme;
        Sheet().m_mediaKind = c.mediaKind;
        SheetProfile().showTheme = c.shown;
        viewtest::WindowedView view(doc.get());
        view.SetZoom(1000);
        CPoint origin(0, 0);
        view.DocToClientPoint(origin);
        EXPECT_EQ(origin, c.origin);
        EXPECT_EQ(view.GetTotalSize(), c.total);
        // Fit: the client area for the larger of sheet and picture.
        CRect client;
        view.GetClientRect(&client);
        const int ext = std::min(int(client.Width()) * 720 / int(c.fit.cx), int(client.Height()) * 720 / int(c.fit.cy));
        EXPECT_EQ(view.GetEffectiveZoom(0), MulDiv(ext, 1000, 96));
    }
}

TEST_F(ThemedView, PicturePaintsAroundThePaper)
{
    RenderSettings().bkgrColor = RGB(100, 100, 100);
    viewtest::WindowedView view(doc.get());
    view.SetZoom(1000);
    const QImage shot = view.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The picture covers 240 x 144 pixels from (2, 2); the paper lies over it at (98, 74).
    EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, qRgb(0, 0, 200) & 0xFFFFFFu);
    EXPECT_EQ(shot.pixel(230, 140) & 0xFFFFFF, qRgb(0, 0, 200) & 0xFFFFFFu);
    EXPECT_EQ(shot.pixel(98 + 40, 74 + 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(QColor(shot.pixel(300, 250)).blue(), 100);

    // Switched off: the workspace shows where the picture was.
    SheetProfile().showTheme = FALSE;
    view.SetZoom(1000);
    view.Invalidate();
    const QImage plain = view.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(plain.pixel(10, 100)).blue(), 100);
}

TEST_F(ThemedView, ActivationShowsTheZoomInTheFramesBoxes)
{
    ZoomBoxes boxes;
    viewtest::WindowedView view(doc.get()), other(doc.get());
    view.SetZoom(1500);
    view.OnActivateView(TRUE, &view, &other);
    ASSERT_EQ(boxes.shown, std::vector<int>{1500});
    // Deactivation tells the boxes nothing.
    view.OnActivateView(FALSE, &other, &view);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// A preview in a window of its own.
class ThemedPreview : public CVxPreviewView {
public:
    ThemedPreview() { Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0); }
    void PostNcDestroy() override {}
};

TEST_F(ThemedView, PreviewFitsThePictureWhenThePreviewShowsThemes)
{
    struct Case {
        const char* what;
        BOOL inPreview;
        CSize ext;
        int zoom;
    } cases[] = {
        // 400 pixels for 1800 units, zoom as a share of the screen's 96 pixels per inch.
        {"themes in the preview", TRUE, CSize(160, 160), 1667},
        {"not in the preview", FALSE, CSize(400, 400), 4167},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SheetProfile().showThemePreview = c.inPreview;
        vx::PreviewZoom() = 0;
        ThemedPreview preview;
        ASSERT_TRUE(preview.SetPrintView(doc.get(), 0, FALSE));
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        preview.OnPrepareDC(&dc);
        EXPECT_EQ(preview.m_viewportExt, c.ext);
        EXPECT_EQ(preview.GetEffectiveZoom(), c.zoom);
    }
}

// The shipped theme library's first frame around a tape label: its blue band left of and
// above the paper, the paper white, the workspace beyond the picture.
TEST(ThemeLibraryView, TheLibrarysFramePaintsAroundThePaper)
{
    ASSERT_TRUE(vx::BackgroundThemeSet(0).empty() && vx::BackgroundThemeSet(1).empty());
    vx::EnsureTestApplication();
    vx::test::TempDir tmp;
    vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
    vx::CurrentTool() = 0;
    CVxDoc doc;
    doc.m_bAutoDelete = FALSE;
    viewtest::FixSheet(doc, 1440, 720);
    const VxSheetProfile saved = SheetProfile();
    SheetProfile().showTheme = TRUE;
    RenderSettings().bkgrColor = RGB(100, 100, 100);
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.m_mediaKind = 0;
    sheet.m_theme = 1;
    {
        viewtest::WindowedView view(&doc);
        view.SetZoom(1000);
        CPoint origin(0, 0);
        view.DocToClientPoint(origin);
        const QImage shot = view.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb blue = qRgb(30, 90, 200) & 0xFFFFFF;
        // The band is 144 units (19 pixels) wide; its outer 14 pixels are drawn.
        EXPECT_EQ(shot.pixel(origin.x - 12, origin.y + 40) & 0xFFFFFF, blue);
        EXPECT_EQ(shot.pixel(origin.x + 90, origin.y - 12) & 0xFFFFFF, blue);
        // Its inner pixels are keyed out to the workspace; the paper lies white over the middle.
        EXPECT_EQ(QColor(shot.pixel(origin.x - 2, origin.y + 40)).blue(), 100);
        EXPECT_EQ(shot.pixel(origin.x + 90, origin.y + 40) & 0xFFFFFF, 0xFFFFFFu);
    }
    SheetProfile() = saved;
    RenderSettings() = VxRenderSettings{};
}

} // namespace
