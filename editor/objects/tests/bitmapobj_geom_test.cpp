// The picture's frame, image position and crop through resizing, cropping and turning, the
// natural sizes, and what drawing puts on a device.
#include "bitmapobj_env.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/shapeset.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPdfWriter>

#include <chrono>
#include <cstdlib>

namespace {

using bmptest::PictureTest;

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b, const char* what = "")
{
    EXPECT_EQ(r.left, l) << what;
    EXPECT_EQ(r.top, t) << what;
    EXPECT_EQ(r.right, rr) << what;
    EXPECT_EQ(r.bottom, b) << what;
}

// A picture of w x h pixels whose frame and image position are the given rectangle.
std::unique_ptr<CBitmapObj> Picture(int w, int h, const RECT& frame)
{
    auto p = std::make_unique<CBitmapObj>(frame);
    p->m_image = bmptest::Solid(w, h, RGB(0, 0, 0));
    p->m_trimRect = RECT{0, 0, w, h};
    p->m_orgRect = frame;
    return p;
}

TEST_F(PictureTest, CropHandlesStopAtTheEdgesAndKeepFiftyUnits)
{
    struct Case {
        const char* name;
        int handle;
        CPoint to;
        RECT frame; // after the drag
    } cases[] = {
        // Beyond the frame's opposite corner: 50 units short of the far edges.
        {"top-left past bottom-right", 1, CPoint(500, 500), RECT{250, 150, 300, 200}},
        // The right edge cannot leave the whole picture.
        {"right past the picture", 5, CPoint(900, 120), RECT{100, 100, 400, 200}},
        {"left inside", 4, CPoint(150, 120), RECT{150, 100, 300, 200}},
        {"bottom past the top", 7, CPoint(200, 50), RECT{100, 100, 300, 150}},
    };
    for (const Case& c : cases) {
        auto p = Picture(40, 20, RECT{0, 0, 400, 200});
        p->m_trimming = 1;
        p->m_rect = RECT{100, 100, 300, 200};
        ASSERT_TRUE(p->MoveHandleTo(c.handle, c.to, 2));
        ExpectRect(p->m_rect, c.frame.left, c.frame.top, c.frame.right, c.frame.bottom, c.name);
        // The picture stays where it is; the crop follows the frame.
        ExpectRect(p->m_orgRect, 0, 0, 400, 200, c.name);
        ExpectRect(p->m_trimRect, c.frame.left / 10, c.frame.top / 10, c.frame.right / 10, c.frame.bottom / 10, c.name);
    }
    // Outside crop mode the handles follow the base rule and trimming stays off.
    auto p = Picture(40, 20, RECT{0, 0, 400, 200});
    ASSERT_TRUE(p->MoveHandleTo(8, CPoint(800, 300), 1));
    EXPECT_EQ(p->m_trimming, 0);
    ExpectRect(p->m_rect, 0, 0, 800, 300);
    ExpectRect(p->m_orgRect, 0, 0, 800, 300);
}

TEST_F(PictureTest, CropModeHandlesShowTheCropCursor)
{
    QImage image(20, 20, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&image);
    auto p = Picture(4, 4, RECT{0, 0, 10, 10});
    p->DrawTracker(&dc, 2, 0);
    EXPECT_EQ(p->GetHandleCursor(1), 62);
    p->DrawTracker(&dc, 1, 0);
    EXPECT_EQ(p->GetHandleCursor(1), VX_IDC_SIZENWSE);
    // A metafile is not cropped.
    p->m_image = bmptest::Placeable();
    p->DrawTracker(&dc, 2, 0);
    EXPECT_EQ(p->GetHandleCursor(1), VX_IDC_SIZENWSE);
}

TEST_F(PictureTest, CropModeHandlesAreTheLightMarks)
{
    static auto pack = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    ASSERT_TRUE(pack);
    vx::SetResourceLibrary(pack);
    const auto drawn = [](int mode) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        CDC dc;
        dc.AttachImage(&image);
        auto p = Picture(4, 4, RECT{20, 20, 80, 60});
        p->DrawTracker(&dc, mode, 0);
        dc.DeleteDC();
        return image;
    };
    const auto rgb = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    // Crop mode: a white square framed in black on every handle, the rest of the cell see-through.
    const QImage crop = drawn(2);
    for (const CPoint at : {CPoint(20, 20), CPoint(50, 20), CPoint(80, 60), CPoint(20, 40)}) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        EXPECT_EQ(rgb(crop, at.x, at.y), 0xFFFFFFu);
        EXPECT_EQ(rgb(crop, at.x - 4, at.y), 0x000000u);
        EXPECT_EQ(rgb(crop, at.x + 3, at.y + 3), 0x000000u);
        EXPECT_EQ(rgb(crop, at.x - 5, at.y - 5), 0x0000FFu);
        EXPECT_EQ(rgb(crop, at.x + 4, at.y), 0x0000FFu);
    }
    EXPECT_EQ(rgb(crop, 50, 40), 0x0000FFu);
    // The plain handles stay solid.
    const QImage plain = drawn(1);
    EXPECT_EQ(rgb(plain, 20, 20), 0x000000u);
    EXPECT_EQ(rgb(plain, 80, 60), 0x000000u);
}

TEST_F(PictureTest, ResizingATrimmedPictureScalesTheWholePicture)
{
    auto p = Picture(40, 20, RECT{0, 0, 400, 200});
    p->m_trimming = 1;
    p->m_trimRect = RECT{0, 0, 20, 10};
    p->SetImageRect(RECT{1000, 1000, 1400, 1200}, 1);
    // The crop fills the new frame: the picture is twice the crop in each direction.
    ExpectRect(p->m_rect, 1000, 1000, 1400, 1200);
    ExpectRect(p->m_orgRect, 1000, 1000, 1800, 1400);
    ExpectRect(p->GetCropPageRect(), 1000, 1000, 1400, 1200);
    ExpectRect(p->GetVisibleImageRect(), 1000, 1000, 1400, 1200);
    ExpectRect(p->GetCropSourceRect(), 0, 0, 20, 10);
    EXPECT_TRUE(p->MoveBy(-1000, 10));
    ExpectRect(p->m_orgRect, 0, 1010, 800, 1410);
    ExpectRect(p->m_rect, 0, 1010, 400, 1210);
    // Without trimming the whole picture fills the frame.
    p->m_trimming = 0;
    p->SetImageRect(RECT{5, 5, 50, 50}, 1);
    ExpectRect(p->m_orgRect, 5, 5, 50, 50);
    ExpectRect(p->GetCropSourceRect(), 0, 0, 40, 20);
}

TEST_F(PictureTest, FittingKeepsThePicturesAspect)
{
    // A 2:1 picture fitted into squares and bands: the largest rectangle of its aspect, at the
    // anchor, numbered as the handles (9 the middle, 8 the bottom right, 0 the top left).
    const struct {
        RECT target;
        int anchor;
        RECT frame;
    } cases[] = {
        {{0, 0, 300, 300}, 9, {0, 75, 300, 225}},
        {{0, 0, 300, 300}, 8, {0, 150, 300, 300}},
        {{100, 100, 1000, 250}, 9, {400, 100, 700, 250}},
        {{0, 0, 300, 300}, 0, {0, 0, 300, 150}},
    };
    for (const auto& c : cases) {
        auto p = Picture(40, 20, RECT{0, 0, 400, 200});
        EXPECT_TRUE(p->FitToRect(c.target, 1, c.anchor, 0));
        ExpectRect(p->m_rect, c.frame.left, c.frame.top, c.frame.right, c.frame.bottom, "frame");
        ExpectRect(p->m_orgRect, c.frame.left, c.frame.top, c.frame.right, c.frame.bottom, "image");
    }
}

TEST_F(PictureTest, TurningABitmapTurnsItsPixelsAndItsCrop)
{
    auto p = Picture(100, 50, RECT{0, 0, 1000, 500});
    p->m_image = bmptest::Pixels(100, 50, [](int x, int) { return x < 50 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    p->m_trimRect = RECT{10, 0, 40, 50};
    ASSERT_TRUE(p->SetAngle(90));
    EXPECT_EQ(p->m_angle, 90);
    const SIZE n = p->GetNaturalSize();
    EXPECT_EQ(n.cx, 50);
    EXPECT_EQ(n.cy, 100);
    const RECT c = p->m_trimRect;
    EXPECT_GE(c.left, 0);
    EXPECT_GE(c.top, 0);
    EXPECT_LE(c.right, 50);
    EXPECT_LE(c.bottom, 100);
    EXPECT_EQ(c.right - c.left, 50);
    EXPECT_EQ(c.bottom - c.top, 30);
    // The crop still shows the part it showed: the red half.
    EXPECT_EQ(bmptest::PixelOf(p->m_image, (c.left + c.right) / 2, (c.top + c.bottom) / 2), RGB(255, 0, 0));
    EXPECT_EQ(bmptest::PixelOf(p->m_image, c.left + 1, c.top + 1), RGB(255, 0, 0));
    EXPECT_EQ(bmptest::PixelOf(p->m_image, c.right - 2, c.bottom - 2), RGB(255, 0, 0));
    // The frame turns about its centre.
    ExpectRect(p->m_rect, 250, -250, 750, 750);
    EXPECT_FALSE(p->SetAngle(90));
    ASSERT_TRUE(p->SetAngle(0));
    ExpectRect(p->m_trimRect, 10, 0, 40, 50);
    EXPECT_EQ(bmptest::PixelOf(p->m_image, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(bmptest::PixelOf(p->m_image, 99, 0), RGB(0, 0, 255));
}

TEST_F(PictureTest, NaturalSizesOfTheKinds)
{
    CBitmapObj p;
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        LONG cx, cy;
    } cases[] = {
        {"bitmap", bmptest::Solid(7, 3, 0), 7, 3},
        // 3000 x 1500 at 1000 units per inch, in 1/720 inch.
        {"placeable", bmptest::Placeable(), 2160, 1080},
        // A frame of 2540 x 2540 hundredths of a millimetre is one inch square.
        {"enhanced", bmptest::Enhanced(), 720, 720},
        {"none", {}, 48, 48},
    };
    for (const Case& c : cases) {
        p.m_image = c.bytes;
        const SIZE s = p.GetNaturalSize();
        EXPECT_EQ(s.cx, c.cx) << c.name;
        EXPECT_EQ(s.cy, c.cy) << c.name;
    }
    // A placeable header without units per inch has no size.
    p.m_image = bmptest::Placeable();
    p.m_image[14] = p.m_image[15] = 0;
    EXPECT_EQ(p.GetNaturalSize().cx, 0);
}

TEST_F(PictureTest, ImageResolutionFollowsTheSetting)
{
    CBitmapObj p;
    p.m_image = bmptest::Solid(4, 4, 0); // written without a resolution
    SetProfileInt(u"Layout Settings", u"ImageSize", 2);
    EXPECT_EQ(p.GetImageResolution().cx, 360); // no resolution and no printer: 360
    // 11811 pixels a metre are 299 dots an inch (truncated).
    p.m_image[38] = BYTE(11811 & 0xFF);
    p.m_image[39] = BYTE(11811 >> 8);
    p.m_image[42] = BYTE(5906 & 0xFF);
    p.m_image[43] = BYTE(5906 >> 8);
    EXPECT_EQ(p.GetImageResolution().cx, 299);
    EXPECT_EQ(p.GetImageResolution().cy, 150);
    SetProfileInt(u"Layout Settings", u"ImageSize", 7);
    EXPECT_EQ(p.GetImageResolution().cy, 360);
    // Sized at that resolution: 36 pixels at 360 per inch are 72 units.
    SetProfileInt(u"Layout Settings", u"ImageSize", 1);
    p.m_image = bmptest::Solid(36, 18, 0);
    p.m_rect = RECT{10, 20, 11, 21};
    p.ResetToNaturalSize();
    ExpectRect(p.m_rect, 10, 20, 82, 56);
    ExpectRect(p.m_orgRect, 10, 20, 82, 56);
    ExpectRect(p.m_trimRect, 0, 0, 36, 18);
}

// A white page of 100 x 100 pixels drawn at one unit a pixel.
class Page {
public:
    Page() : image(100, 100, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        dc.AttachImage(&image);
    }
    COLORREF At(int x, int y) const
    {
        const QRgb c = image.pixel(x, y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }
    QImage image;
    CDC dc;
};

TEST_F(PictureTest, DrawsTheWholePictureIntoItsPosition)
{
    Page page;
    auto p = Picture(2, 1, RECT{10, 10, 90, 50});
    p->m_image = bmptest::Pixels(2, 1, [](int x, int) { return x == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    // The frame is only the outline of a crop: without trimming the image position is drawn.
    p->m_rect = RECT{0, 0, 5, 5};
    p->Draw(&page.dc, 0);
    EXPECT_EQ(page.At(20, 30), RGB(255, 0, 0));
    EXPECT_EQ(page.At(80, 30), RGB(0, 0, 255));
    EXPECT_EQ(page.At(50, 70), RGB(255, 255, 255));
    EXPECT_EQ(page.At(5, 30), RGB(255, 255, 255));
}

TEST_F(PictureTest, DrawingFollowsTheOriginsOfTheDC)
{
    // The label renderer moves the page's corner to the bitmap's corner by the window origin.
    Page page;
    page.dc.SetWindowOrg(1000, 2000);
    page.dc.SetViewportOrg(5, 0);
    auto p = Picture(1, 1, RECT{1010, 2010, 1030, 2030});
    p->Draw(&page.dc, 0);
    EXPECT_EQ(page.At(20, 15), RGB(0, 0, 0));
    EXPECT_EQ(page.At(34, 28), RGB(0, 0, 0));
    EXPECT_EQ(page.At(13, 15), RGB(255, 255, 255));
    EXPECT_EQ(page.At(36, 15), RGB(255, 255, 255));
    EXPECT_EQ(page.At(20, 31), RGB(255, 255, 255));
}

TEST_F(PictureTest, TransparentColourAndTrimmingLeaveThePageShowing)
{
    {
        Page page;
        auto p = Picture(2, 1, RECT{0, 0, 100, 100});
        p->m_image = bmptest::Pixels(2, 1, [](int x, int) { return x == 0 ? RGB(0, 255, 0) : RGB(0, 0, 0); });
        p->m_transparent = 1;
        p->m_transparentColor = RGB(0, 255, 0);
        p->Draw(&page.dc, 0);
        EXPECT_EQ(page.At(20, 50), RGB(255, 255, 255));
        EXPECT_EQ(page.At(80, 50), RGB(0, 0, 0));
    }
    {
        // An elliptic crop of the whole picture: the corners stay white, the middle is drawn.
        Page page;
        auto p = Picture(10, 10, RECT{0, 0, 100, 100});
        p->m_trimming = 1;
        p->m_trimShape = VX_TRIMSHAPE_ELLIPSE;
        p->Draw(&page.dc, 0);
        EXPECT_EQ(page.At(50, 50), RGB(0, 0, 0));
        EXPECT_EQ(page.At(3, 3), RGB(255, 255, 255));
        EXPECT_EQ(page.At(96, 96), RGB(255, 255, 255));
    }
}

TEST_F(PictureTest, LibraryShapesClipTheTrimmedPicture)
{
    vx::SetShapeLibraryPathForTests(VxTestPath("SHAPE_LIBRARY"));
    Page page;
    auto p = Picture(10, 10, RECT{0, 0, 100, 100});
    p->m_trimming = 1;
    p->m_trimShape = 6; // the star
    p->Draw(&page.dc, 0);
    int black = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            black += page.At(x, y) == RGB(0, 0, 0);
    EXPECT_EQ(page.At(50, 50), RGB(0, 0, 0));
    EXPECT_EQ(page.At(2, 2), RGB(255, 255, 255));
    EXPECT_EQ(page.At(97, 97), RGB(255, 255, 255));
    // A star covers well under the whole square, and far more than nothing.
    EXPECT_GT(black, 1500);
    EXPECT_LT(black, 7000);
    // Without the library the picture is not clipped.
    vx::SetShapeLibraryPathForTests("/nonexistent/libZorbdata.so");
    Page plain;
    p->Draw(&plain.dc, 0);
    EXPECT_EQ(plain.At(2, 2), RGB(0, 0, 0));
    vx::SetShapeLibraryPathForTests("");
}

TEST_F(PictureTest, DeviceResolutionPrintIsOneBit)
{
    Page page;
    auto p = Picture(20, 20, RECT{0, 0, 100, 100});
    p->m_image = bmptest::Pixels(20, 20, [](int x, int y) { return RGB(x * 12, y * 12, 128); });
    p->Draw(&page.dc, VX_DRAW_DEVICE_MONO);
    int black = 0, white = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const COLORREF c = page.At(x, y);
            black += c == RGB(0, 0, 0);
            white += c == RGB(255, 255, 255);
        }
    EXPECT_EQ(black + white, 100 * 100);
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
}

TEST_F(PictureTest, OneBitPicturesTakeTheInkAndPaperColours)
{
    Page page;
    auto p = Picture(8, 1, RECT{0, 0, 80, 10});
    p->m_image = bmptest::OneBit(8, 1); // even columns white, odd black
    page.dc.SetTextColor(RGB(0, 0, 255));
    page.dc.SetBkColor(RGB(255, 255, 0));
    p->Draw(&page.dc, VX_DRAW_TWO_COLOR);
    EXPECT_EQ(page.At(5, 5), RGB(255, 255, 0)); // column 0: the lighter entry takes the paper
    EXPECT_EQ(page.At(15, 5), RGB(0, 0, 255));  // column 1: the darker one takes the ink
    // The stored picture keeps its own colours.
    EXPECT_EQ(bmptest::PixelOf(p->m_image, 1, 0), RGB(0, 0, 0));
}

TEST_F(PictureTest, BandedDrawingPutsEveryBandInItsRows)
{
    // 250 rows: bands start at rows 0, 90 and 180 from the bottom, the last one 70 high.
    QImage tall(10, 260, QImage::Format_RGB32);
    tall.fill(Qt::white);
    CDC dc;
    dc.AttachImage(&tall);
    auto colour = [](int y) { return RGB(y, 255 - y, y % 7 * 30); };
    auto p = Picture(4, 250, RECT{0, 5, 4, 255});
    p->m_image = bmptest::Pixels(4, 250, [&](int, int y) { return colour(y); });
    p->DrawBitmapBanded(&dc, RECT{0, 5, 4, 255}, 0);
    for (int y : {0, 1, 69, 70, 71, 89, 90, 91, 159, 160, 179, 180, 181, 249}) {
        const QRgb got = tall.pixel(1, 5 + y);
        EXPECT_EQ(RGB(qRed(got), qGreen(got), qBlue(got)), colour(y)) << y;
    }
    EXPECT_EQ(tall.pixel(1, 4), qRgb(255, 255, 255));
    EXPECT_EQ(tall.pixel(1, 255), qRgb(255, 255, 255));
    // The picture itself is put back.
    EXPECT_EQ(bmptest::SizeOf(p->m_image).cy, 250);
}

TEST_F(PictureTest, PictureWithoutImageDrawsNothingOnAPrinter)
{
    Page page;
    page.dc.SetPrinting(TRUE);
    CBitmapObj p(RECT{0, 0, 100, 100});
    p.Draw(&page.dc, 0);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 7)
            ASSERT_EQ(page.At(x, y), RGB(255, 255, 255)) << x << "," << y;
}

// On a printer a picture of more pixels than its place at the printer's resolution, however few
// more, is scaled to that place once for the job: every page and record is drawn from that one
// copy (each page drew and stored the whole picture before), and the pages show the picture.
TEST_F(PictureTest, APictureLargerThanItsPlaceOnAPrinterIsScaledOnceForEveryPage)
{
    vx::test::TempDir dir;
    const QString path = QString::fromStdString(dir / "job.pdf");
    // 1500 x 1500 pixels in 1000 x 1000 device pixels: not many times its place.
    auto p = Picture(1500, 1500, RECT{100, 100, 1100, 1100});
    p->m_image = bmptest::Pixels(1500, 1500, [](int x, int) { return x < 750 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&writer));
        ASSERT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        const BitmapPrintScale* first = nullptr;
        for (int record = 0; record < 6; ++record) {
            if (record)
                ASSERT_TRUE(dc.NewPage());
            // A print job's flags ask bilinear output (the profile's print flags).
            p->Draw(&dc, record % 2 ? 0 : VX_DRAW_BILINEAR);
            ASSERT_NE(p->m_printScale, nullptr) << record;
            if (!first)
                first = p->m_printScale.get();
            EXPECT_EQ(p->m_printScale.get(), first) << record;
        }
    }
    // The job's first page as pdftoppm renders it at 72 dpi.
    const std::string base = dir / "page";
    ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile -png '" + path.toStdString() + "' '" + base + "'").c_str()), 0);
    const QImage page(QString::fromStdString(base + ".png"));
    ASSERT_FALSE(page.isNull());
    // At 72 dpi the picture lies from 24 to 264; the renderer may round a colour by a step.
    auto near = [&](int x, int y, QRgb want) {
        const QRgb got = page.pixel(x, y);
        return std::abs(qRed(got) - qRed(want)) <= 3 && std::abs(qGreen(got) - qGreen(want)) <= 3 &&
               std::abs(qBlue(got) - qBlue(want)) <= 3;
    };
    EXPECT_TRUE(near(80, 140, qRgb(255, 0, 0)));
    EXPECT_TRUE(near(200, 140, qRgb(0, 0, 255)));
    EXPECT_TRUE(near(300, 140, qRgb(255, 255, 255)));
}

// A print job draws a large picture on every page and record: it is decoded and scaled to its
// place once, drawn from that copy while picture and place stay, and made again when either
// changes (a merged picture of the next record).
TEST_F(PictureTest, LargePicturesArePrintedFromOneScaledCopy)
{
    auto halves = [](COLORREF left, COLORREF right) {
        return bmptest::Pixels(2000, 1000, [=](int x, int) { return x < 1000 ? left : right; });
    };
    auto p = Picture(2000, 1000, RECT{0, 0, 100, 50});
    p->m_image = halves(RGB(255, 0, 0), RGB(0, 0, 255));
    const BitmapPrintScale* first = nullptr;
    const auto start = std::chrono::steady_clock::now();
    for (int record = 0; record < 12; ++record) {
        Page page;
        page.dc.SetPrinting(TRUE);
        p->Draw(&page.dc, 0);
        ASSERT_NE(p->m_printScale, nullptr);
        if (!first)
            first = p->m_printScale.get();
        EXPECT_EQ(p->m_printScale.get(), first) << record;
        EXPECT_EQ(page.At(20, 25), RGB(255, 0, 0));
        EXPECT_EQ(page.At(80, 25), RGB(0, 0, 255));
        EXPECT_EQ(page.At(50, 75), RGB(255, 255, 255));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The next record's picture of the same size: a copy of its own.
    p->m_image = halves(RGB(0, 255, 0), RGB(0, 0, 0));
    Page page;
    page.dc.SetPrinting(TRUE);
    p->Draw(&page.dc, 0);
    EXPECT_EQ(page.At(20, 25), RGB(0, 255, 0));
    EXPECT_EQ(page.At(80, 25), RGB(0, 0, 0));
    // On screen the picture is drawn as it always was.
    Page screen;
    p->Draw(&screen.dc, 0);
    EXPECT_EQ(screen.At(20, 25), RGB(0, 255, 0));
}


// A plain 24-bit picture is read for the printer's scaled copy without the DIB reader's copy
// of its rows: turned, cropped and keyed, the page shows what the same pixels stored in 32 bits
// (read by the DIB reader) show.
TEST_F(PictureTest, PlainPicturesPrintAsTheDibReaderShowsThem)
{
    auto colour = [](int x, int y) { return RGB(x * 255 / 399, y * 255 / 299, (x * y) & 255); };
    const std::vector<BYTE> plain = bmptest::Pixels(400, 300, colour);
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            image.setPixel(x, y, qRgb(GetRValue(colour(x, y)), GetGValue(colour(x, y)), GetBValue(colour(x, y))));
    const std::vector<BYTE> wide = vx::Dib::FromImage(image, 32).ToBmpFile();
    ASSERT_EQ(wide[28], 32);
    const struct {
        int flip;
        bool keyed;
        RECT crop;
    } cases[] = {{0, false, {0, 0, 400, 300}}, {1, false, {0, 0, 400, 300}}, {2, true, {0, 0, 400, 300}},
                 {3, false, {40, 30, 360, 280}}, {0, true, {100, 0, 400, 200}}};
    for (const auto& c : cases) {
        Page pages[2];
        for (int i = 0; i < 2; ++i) {
            auto p = Picture(400, 300, RECT{5, 5, 85, 65});
            p->m_image = i ? wide : plain;
            p->m_flip = c.flip;
            p->m_trimRect = c.crop;
            p->m_transparent = c.keyed;
            p->m_transparentColor = colour(0, 0);
            pages[i].dc.SetPrinting(TRUE);
            p->Draw(&pages[i].dc, 0);
            ASSERT_NE(p->m_printScale, nullptr) << c.flip;
        }
        EXPECT_EQ(pages[0].image, pages[1].image) << c.flip << " " << c.keyed << " " << c.crop.left;
        EXPECT_NE(pages[0].At(40, 30), RGB(255, 255, 255)) << c.flip;
    }
}


// On the screen a picture larger than its place is drawn from one copy scaled to it, kept over
// repaints and made again when the zoom (its place in pixels), the picture or its transparent
// colour changes; a printing device keeps a copy of its own beside it.
TEST_F(PictureTest, LargePicturesOnTheScreenAreDrawnFromOneCopyPerZoom)
{
    auto p = Picture(2000, 1000, RECT{0, 0, 100, 50});
    p->m_image = bmptest::Pixels(2000, 1000, [](int x, int) { return x < 1000 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    Page first;
    p->Draw(&first.dc, 0);
    ASSERT_NE(p->m_screenScale, nullptr);
    // Held here, so that a new copy cannot take the old one's address.
    const std::shared_ptr<BitmapPrintScale> kept = p->m_screenScale;
    const BitmapPrintScale* made = kept.get();
    EXPECT_EQ(first.At(20, 25), RGB(255, 0, 0));
    EXPECT_EQ(first.At(80, 25), RGB(0, 0, 255));
    EXPECT_EQ(first.At(50, 75), RGB(255, 255, 255));
    for (int repaint = 0; repaint < 5; ++repaint) {
        Page again;
        p->Draw(&again.dc, 0);
        EXPECT_EQ(p->m_screenScale.get(), made) << repaint;
        EXPECT_EQ(again.At(80, 25), RGB(0, 0, 255)) << repaint;
    }
    // Printing beside it leaves the screen's copy alone.
    Page printed;
    printed.dc.SetPrinting(TRUE);
    p->Draw(&printed.dc, 0);
    EXPECT_NE(p->m_printScale, nullptr);
    EXPECT_EQ(p->m_screenScale.get(), made);
    // Zoomed to half: a copy of the new size.
    Page half;
    half.dc.SetMapMode(MM_ANISOTROPIC);
    half.dc.SetWindowExt(2, 2);
    half.dc.SetViewportExt(1, 1);
    p->Draw(&half.dc, 0);
    EXPECT_NE(p->m_screenScale.get(), made);
    EXPECT_EQ(half.At(10, 12), RGB(255, 0, 0));
    EXPECT_EQ(half.At(40, 12), RGB(0, 0, 255));
    EXPECT_EQ(half.At(60, 12), RGB(255, 255, 255));
    // The blue half made transparent: the copy follows.
    p->m_transparent = 1;
    p->m_transparentColor = RGB(0, 0, 255);
    Page keyed;
    p->Draw(&keyed.dc, 0);
    EXPECT_EQ(keyed.At(20, 25), RGB(255, 0, 0));
    EXPECT_EQ(keyed.At(80, 25), RGB(255, 255, 255));
    // Another picture of the same size.
    p->m_transparent = 0;
    p->m_image = bmptest::Solid(2000, 1000, RGB(0, 255, 0));
    Page next;
    p->Draw(&next.dc, 0);
    EXPECT_EQ(next.At(80, 25), RGB(0, 255, 0));
}

} // namespace
