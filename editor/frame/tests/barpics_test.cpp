// The property bars' pictures: the bitmaps the library holds for them (their sizes and cells),
// and the text page's pictures: the direction picture, the spacing pictures of the dock, the
// size steps and the sizing-mode button's picture by mode.
#include "propbar_kit.h"

#include "vx/frame/iconbtn.h"
#include "vx/frame/pbtext.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/imagelist.h"

#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

namespace {

QImage Shot(CWnd* w) { return w->GetWidget()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Whether the shot shows the image's opaque pixels at its top left corner.
bool ShowsImage(const QImage& shot, const QImage& image)
{
    if (image.isNull() || shot.width() < image.width() || shot.height() < image.height())
        return false;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 255)
                continue;
            ++opaque;
            if ((shot.pixel(x, y) & 0xFFFFFF) != (p & 0xFFFFFF))
                return false;
        }
    return opaque > 0;
}

bool HasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

class BarPictures : public propbartest::BarTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BarTest::SetUp());
        ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 800, 600), nullptr, 0));
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        BarTest::TearDown();
    }
    CWnd host;
};

TEST_F(BarPictures, TheLibraryHoldsEachPictureInItsCells)
{
    struct Case {
        UINT id;
        int cell;  // cell width and height; 0: one picture
        int cells;
        int width, height;
    } cases[] = {
        {8007, 16, 8, 0, 0},  // effects 0 to 7
        {8008, 16, 4, 0, 0},  // line, fill, background, text colour
        {8010, 16, 5, 0, 0},  // sizing modes 0 to 4
        {6503, 16, 20, 0, 0}, // the Express layout buttons
        {6506, 16, 3, 0, 0},  // print label, print stamp, preview
        {7000, 19, 8, 0, 0},  // the dock's collapse buttons, by pane
        {7010, 0, 1, 96, 40}, // the dock's background
    };
    for (const Case& c : cases) {
        CBitmap bitmap;
        ASSERT_TRUE(vx::LoadBitmapResource(bitmap, c.id)) << c.id;
        BITMAP bm{};
        ASSERT_TRUE(bitmap.GetBitmap(&bm)) << c.id;
        const int width = c.cell ? c.cell * c.cells : c.width;
        const int height = c.cell ? c.cell : c.height;
        EXPECT_EQ(bm.bmWidth, width) << c.id;
        EXPECT_EQ(bm.bmHeight, height) << c.id;
        if (!c.cell)
            continue;
        // Each cell a picture of its own: not just the mask grey, and no two alike.
        CImageList list;
        ASSERT_TRUE(list.Create(c.id, c.cell, 0, RGB(192, 192, 192))) << c.id;
        ASSERT_EQ(list.GetImageCount(), c.cells) << c.id;
        std::vector<QImage> images;
        for (int i = 0; i < c.cells; ++i) {
            const QImage image = vx::ImageListImage(list.GetSafeHandle(), i);
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(image.pixel(x, y)) == 255;
            EXPECT_TRUE(drawn) << c.id << " cell " << i;
            for (const QImage& other : images)
                EXPECT_NE(image, other) << c.id << " cell " << i;
            images.push_back(image);
        }
    }
    // The background's row 1 is one colour across, so the strip tiled above it joins on, and
    // its top line differs from it.
    CBitmap back;
    ASSERT_TRUE(vx::LoadBitmapResource(back, 7010));
    const QImage image = back.ToImage().convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x)
        EXPECT_EQ(image.pixel(x, 1), image.pixel(0, 1)) << x;
    EXPECT_NE(image.pixel(0, 0), image.pixel(0, 1));
}

TEST_F(BarPictures, TheExpressDirectionPictureFollowsTheWritingDirection)
{
    CNaviText page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVITEXT));
    CImageList* list = page.m_icons[0].GetImageList();
    ASSERT_NE(list, nullptr);
    const QImage vertical = vx::ImageListImage(list->GetSafeHandle(), VX_TEXT_IMAGE_VERTICAL);
    const QImage horizontal = vx::ImageListImage(list->GetSafeHandle(), VX_TEXT_IMAGE_HORIZONTAL);
    ASSERT_NE(vertical, horizontal);
    CWnd* icon = page.GetDlgItem(int(VX_IDC_TEXT_DIRECTION_ICON));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(ShowsImage(Shot(icon), horizontal));
    EXPECT_FALSE(ShowsImage(Shot(icon), vertical));
    for (auto [button, image] : {std::pair{VX_IDC_TEXT_VERTICAL, &vertical}, std::pair{VX_IDC_TEXT_HORIZONTAL, &horizontal}}) {
        auto* radio = qobject_cast<QAbstractButton*>(page.GetDlgItem(int(button))->GetWidget());
        ASSERT_NE(radio, nullptr);
        radio->click();
        EXPECT_TRUE(ShowsImage(Shot(icon), *image)) << button;
    }
    page.DestroyWindow();
}

TEST_F(BarPictures, TheSizingButtonShowsThePictureOfItsModeAndTheStepsHaveTheirs)
{
    for (UINT templ : {VX_IDD_NAVITEXT, VX_IDD_DOCKTEXT}) {
        std::unique_ptr<CNaviText> page(templ == VX_IDD_NAVITEXT ? new CNaviText : new CPropDockText);
        ASSERT_TRUE(page->CreatePage(&host, 0, 0, templ)) << templ;
        auto* sizing = vx::DynamicDowncast<CIconButton>(page->GetDlgItem(int(VX_IDC_TEXT_SIZING)));
        ASSERT_NE(sizing, nullptr) << templ;
        EXPECT_TRUE(sizing->m_hasImage) << templ;
        // Mode 0 is a blue frame; modes 2 (automatic length) and 3 (free size) carry red marks.
        struct Case {
            UINT item;
            bool blue, red;
        } cases[] = {{VX_ID_TEXT_SIZING_FIRST, true, false},
                     {VX_ID_TEXT_SIZING_FIRST + 3, true, true},
                     {VX_ID_TEXT_SIZING_FIRST + 4, false, true}};
        for (const Case& c : cases) {
            page->SendMessage(WM_COMMAND, c.item, 0);
            QImage face(sizing->GetWidget()->size(), QImage::Format_ARGB32);
            face.fill(Qt::white);
            sizing->Render(face, 0);
            EXPECT_EQ(HasColour(face, qRgb(30, 80, 170)), c.blue) << templ << " " << c.item;
            EXPECT_EQ(HasColour(face, qRgb(180, 40, 40)), c.red) << templ << " " << c.item;
        }
        for (UINT step : {VX_IDC_TEXT_LARGER, VX_IDC_TEXT_SMALLER}) {
            auto* button = vx::DynamicDowncast<CIconButton>(page->GetDlgItem(int(step)));
            ASSERT_NE(button, nullptr) << templ << " " << step;
            EXPECT_TRUE(button->m_hasImage) << templ << " " << step;
        }
        page->DestroyWindow();
    }
}

TEST_F(BarPictures, TheDockShowsItsSpacingPictures)
{
    CPropDockText page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCKTEXT));
    CImageList* list = page.m_icons[0].GetImageList();
    ASSERT_NE(list, nullptr);
    for (auto [id, image] : {std::pair{VX_IDC_TEXT_CHARSPACE_ICON, 15}, std::pair{VX_IDC_TEXT_LINESPACE_ICON, 16}}) {
        CWnd* icon = page.GetDlgItem(int(id));
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_TRUE(ShowsImage(Shot(icon), vx::ImageListImage(list->GetSafeHandle(), image))) << id;
    }
    page.DestroyWindow();
}

} // namespace
