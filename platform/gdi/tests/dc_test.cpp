/*
 * Draws through a CDC attached to small in-memory images and checks the results as pixels,
 * converted points or reported state. A typical test attaches an image, sets up mapping, clip and
 * drawing objects, draws, then reads back through GetPixel or from the image itself. Images are
 * declared before the CDC attached to them and so outlive it. Later tests compare whole pictures:
 * one fill call against several, bands against a full page, and a drawn card against a stored
 * reference.
 */
#include "vx/gdi/dc.h"
#include "vx/testing/testpaths.h"

#include <gtest/gtest.h>

#include <set>

namespace {

QImage White(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

struct ZoomCase {
    int dpi;
    int zoom;  // per mille
    POINT logical;
    POINT device;
};

// The view's screen mapping: 720 logical units per inch over the zoomed screen pixels.
TEST(DcMapping, ScreenZoomTable)
{
    // The expected device points include the viewport origin (72, 48). The 32 and 30 in the MulDiv
    // terms are the zoomed dots per inch after rounding: 96 * 333 / 1000 = 31.968 gives 32, and
    // 120 * 250 / 1000 gives 30.
    const ZoomCase cases[] = {
        {96, 1000, {720, 1440}, {96 + 72, 192 + 48}},
        {96, 1500, {720, 720}, {144 + 72, 144 + 48}},
        {96, 333, {1000, 100}, {MulDiv(1000, 32, 720) + 72, MulDiv(100, 32, 720) + 48}},
        {120, 250, {-7, 13}, {MulDiv(-7, 30, 720) + 72, MulDiv(13, 30, 720) + 48}},
        {96, 1000, {5, 5}, {1 + 72, 1 + 48}},  // 0.666 rounds up
        {96, 1000, {3, 3}, {0 + 72, 0 + 48}},  // 0.4 rounds down
    };
    for (const ZoomCase& c : cases) {
        QImage img = White(10, 10);
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&img, c.dpi, c.dpi));
        // The mode has to come before the extents, which MM_TEXT would ignore. Zoom enters through
        // the viewport extent, already rounded to whole pixels, so points are scaled by 32/720 and
        // not by 31.968/720.
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(MulDiv(c.dpi, c.zoom, 1000), MulDiv(c.dpi, c.zoom, 1000));
        dc.SetViewportOrg(72, 48);
        POINT p = c.logical;
        dc.LPtoDP(&p);
        EXPECT_EQ(p.x, c.device.x) << c.dpi << " " << c.zoom;
        EXPECT_EQ(p.y, c.device.y) << c.dpi << " " << c.zoom;
    }
}

// The printer mapping: dots from 1/720 inch, printing offset moved out, feed adjustment.
TEST(DcMapping, PrinterTable)
{
    // f is a per mille factor on the x axis. The offsets cross over: oy is taken off device x and
    // ox off device y, so 12 and 25 in the first case give (300 - 25, 300 - 12).
    struct Case {
        int dpiX, dpiY, f, ox, oy;
        POINT logical, device;
    } cases[] = {
        {300, 300, 1000, 12, 25, {720, 720}, {300 - 25, 300 - 12}},
        {203, 203, 1000, 0, 0, {1000, 500}, {MulDiv(1000, 203, 720), MulDiv(500, 203, 720)}},
        {300, 600, 1020, 10, 20, {360, 360}, {MulDiv(360, 306, 720) - 20, 300 - 10}},
    };
    for (const Case& c : cases) {
        QImage img = White(4, 4);
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&img, c.dpiX, c.dpiY));
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        // The factor scales the offset along with the x extent, both truncated: with f = 1020, 20
        // becomes 20 (from 20.4) and 300 dpi becomes 306. The products are formed in 64 bits
        // before the division.
        const int oy2 = int(static_cast<long long>(c.oy) * c.f / 1000);
        dc.SetViewportExt(int(static_cast<long long>(c.dpiX) * c.f / 1000), c.dpiY);
        dc.SetViewportOrg(-oy2, -c.ox);
        dc.SetWindowOrg(0, 0);
        POINT p = c.logical;
        dc.LPtoDP(&p);
        EXPECT_EQ(p.x, c.device.x);
        EXPECT_EQ(p.y, c.device.y);
        // Back again lands on the logical point within one device pixel's worth.
        dc.DPtoLP(&p);
        // At 300 dpi a device pixel spans 2.4 logical units, so rounding to pixels loses that much
        // detail; the allowance is 720 / 300 + 1 = 3.
        EXPECT_NEAR(p.x, c.logical.x, 720 / c.dpiX + 1);
    }
}

TEST(DcMapping, ModesAndIsotropic)
{
    QImage img = White(4, 4);
    CDC dc;
    dc.AttachImage(&img, 100, 100);
    // Units are 0.1 mm with y pointing up, so 254 units are one inch, or 100 pixels at 100 dpi,
    // and a positive y maps to a negative device y.
    dc.SetMapMode(MM_LOMETRIC);
    POINT p{254, 254};
    dc.LPtoDP(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, -100);

    // Isotropic: the wider viewport extent shrinks to keep square units.
    dc.SetMapMode(MM_ISOTROPIC);
    // The window extent goes first because the viewport extent is fitted against it. Over 100x100
    // units, 400x200 would give 4 and 2 pixels per unit; the smaller scale wins, leaving 200x200.
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(400, 200);
    EXPECT_EQ(dc.GetViewportExt(), CSize(200, 200));
    // Signs survive the fitting: scales of 3 and 6 settle on 3, and x stays mirrored at -300.
    dc.SetViewportExt(-300, 600);
    EXPECT_EQ(dc.GetViewportExt(), CSize(-300, 300));

    // Extents are fixed outside the scalable modes.
    dc.SetMapMode(MM_TEXT);
    dc.SetViewportExt(5, 5);
    EXPECT_EQ(dc.GetViewportExt(), CSize(1, 1));
}

TEST(DcMapping, ScaleAndOffset)
{
    QImage img = White(4, 4);
    CDC dc;
    dc.AttachImage(&img);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    // The arguments are a multiplier and divisor per axis: 96 * 3 / 2 = 144 and 96 * 1 / 2 = 48.
    // The origin offsets below add up in the same way, to (11, -4).
    dc.ScaleViewportExt(3, 2, 1, 2);
    EXPECT_EQ(dc.GetViewportExt(), CSize(144, 48));
    dc.OffsetViewportOrg(10, -5);
    dc.OffsetViewportOrg(1, 1);
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(11, -4));
}

TEST(DcState, SaveRestoreLevels)
{
    QImage img = White(4, 4);
    CDC dc;
    dc.AttachImage(&img);
    dc.SetBkColor(RGB(1, 1, 1));
    // SaveDC returns the level it has just stored, so level n holds background colour n here.
    EXPECT_EQ(dc.SaveDC(), 1);
    dc.SetBkColor(RGB(2, 2, 2));
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetBkColor(RGB(3, 3, 3));
    EXPECT_EQ(dc.SaveDC(), 3);
    dc.SetBkColor(RGB(4, 4, 4));
    // A negative argument counts back from the newest level, a positive one names a level
    // outright. This takes level 3 off; restoring level 1 then empties the stack, so both later
    // calls must fail.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetBkColor(), RGB(3, 3, 3));
    EXPECT_TRUE(dc.RestoreDC(1));  // drops level 2 as well
    EXPECT_EQ(dc.GetBkColor(), RGB(1, 1, 1));
    EXPECT_FALSE(dc.RestoreDC(1));
    EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST(DcClip, RectsAndBox)
{
    QImage img = White(20, 20);
    CDC dc;
    dc.AttachImage(&img);
    RECT box;
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 20, 20}));
    EXPECT_EQ(dc.IntersectClipRect(2, 2, 12, 12), SIMPLEREGION);
    // The excluded square lies wholly inside the clip and leaves a hole, which one rectangle can't
    // describe. The box is the outer bound and therefore doesn't shrink.
    EXPECT_EQ(dc.ExcludeClipRect(4, 4, 6, 6), COMPLEXREGION);
    dc.GetClipBox(&box);
    EXPECT_EQ(box, (RECT{2, 2, 12, 12}));
    CBrush black(RGB(0, 0, 0));
    RECT all{0, 0, 20, 20};
    // The fill covers the whole image, so whatever stays white was held back by the clip: (5,5)
    // lies in the hole, and (12,12) is just past the exclusive right and bottom edges.
    dc.FillRect(&all, &black);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(12, 12), RGB(255, 255, 255));
    EXPECT_EQ(dc.IntersectClipRect(30, 30, 40, 40), NULLREGION);
}

TEST(DcDraw, FillsExcludeRightBottom)
{
    QImage img = White(10, 10);
    CDC dc;
    dc.AttachImage(&img);
    // The last two arguments are a width and height, so columns and rows 2 to 4 are filled. The
    // call also leaves its colour behind as the DC's background colour, checked below.
    dc.FillSolidRect(2, 2, 3, 3, RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(4, 4), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 4), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(4, 5), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 0, 0));

    // Rectangle: frame on the first and last inside pixel, brush in between.
    CBrush blue(RGB(0, 0, 255));
    dc.SelectObject(&blue);
    dc.Rectangle(0, 0, 6, 6);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 3), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(6, 3), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(0, 0, 255));
}

// Rectangles filled together, some crossing, mirrored or empty, colour what each filled alone
// would, under a mapping, a brush origin and a clip.
TEST(DcDraw, RectsFilledTogetherAsEachAlone)
{
    // The second rectangle crosses the first, the third has left and right exchanged, and the
    // fourth has no width.
    const RECT rcs[] = {{1, 1, 4, 9}, {3, 2, 8, 5}, {9, 9, 6, 12}, {10, 10, 10, 14}, {12, 0, 19, 19}};
    CBrush hatch(HS_DIAGCROSS, RGB(0, 0, 255));
    // Both runs start from a fresh image and identical DC settings, so the fill call is the sole
    // difference. The shifted brush origin would expose a hatch anchored to the rectangle instead
    // of the DC.
    auto draw = [&](bool together) {
        QImage img = White(40, 40);
        CDC dc;
        dc.AttachImage(&img);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(10, 10);
        dc.SetViewportExt(20, 20);
        dc.SetBrushOrg(3, 1);
        dc.IntersectClipRect(2, 2, 34, 30);
        if (together)
            dc.FillRects(rcs, int(std::size(rcs)), &hatch);
        else
            for (const RECT& rc : rcs)
                dc.FillRect(&rc, &hatch);
        return img;
    };
    const QImage alone = draw(false);
    EXPECT_EQ(draw(true), alone);
    // Guards against a hollow pass in which neither run draws anything.
    EXPECT_NE(alone, White(40, 40));
}

// Fills of hatched and mono pattern brushes, one after another on one DC, each take their own
// colours: the tiles kept between fills are told apart by hatch, colour and background.
TEST(DcDraw, PatternFillsInTurnKeepTheirOwnColours)
{
    const BYTE rows[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    CBitmap mono;
    ASSERT_TRUE(mono.CreateBitmap(8, 8, 1, 1, rows));
    // Neighbouring cases are close on purpose: the second changes the hatch colour, the third the
    // background and the fourth the background mode. A kept tile matched on too little would show
    // up with the previous case's colours.
    struct Case {
        int hatch; // -1: the mono pattern
        COLORREF colour, text, bk;
        int bkMode;
    } cases[] = {
        {HS_CROSS, RGB(255, 0, 0), 0, RGB(0, 255, 0), OPAQUE},
        {HS_CROSS, RGB(0, 0, 255), 0, RGB(0, 255, 0), OPAQUE},
        {HS_CROSS, RGB(0, 0, 255), 0, RGB(255, 255, 0), OPAQUE},
        {HS_CROSS, RGB(0, 0, 255), 0, RGB(255, 255, 0), TRANSPARENT},
        {HS_DIAGCROSS, RGB(0, 0, 255), 0, RGB(255, 255, 0), OPAQUE},
        {-1, 0, RGB(255, 0, 0), RGB(0, 0, 255), OPAQUE},
        {-1, 0, RGB(0, 128, 0), RGB(0, 0, 255), OPAQUE},
        {-1, 0, RGB(0, 128, 0), RGB(200, 200, 200), OPAQUE},
    };
    // All in turn on one DC: each block shows its two colours and no other.
    QImage img = White(16 * int(std::size(cases)), 16);
    CDC dc;
    dc.AttachImage(&img);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        CBrush brush;
        if (c.hatch >= 0)
            brush.CreateHatchBrush(c.hatch, c.colour);
        else
            brush.CreatePatternBrush(&mono);
        dc.SetTextColor(c.text);
        dc.SetBkColor(c.bk);
        dc.SetBkMode(c.bkMode);
        // Without this the default black pen would frame the block and could bring in a third
        // colour.
        dc.SelectStockObject(NULL_PEN);
        CBrush* old = dc.SelectObject(&brush);
        dc.Rectangle(int(i) * 16, 0, int(i) * 16 + 16, 16);
        // The brush dies at the end of this pass, so the earlier one is selected back first.
        dc.SelectObject(old);
    }
    dc.DeleteDC();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The alpha bits are forced on because QImage::pixel reports RGB32 pixels as opaque.
        const QRgb on = vx::ToQRgb(c.hatch >= 0 ? c.colour : c.text) | 0xFF000000u;
        // A transparent hatch leaves its gaps alone; a pattern has no gaps.
        const QRgb off = (c.hatch >= 0 && c.bkMode == TRANSPARENT ? QRgb(0xFFFFFFFF) : vx::ToQRgb(c.bk) | 0xFF000000u);
        // The sampled square is 10 pixels wide, more than the 8-pixel pattern period, so both
        // colours must occur. Comparing sets catches a missing colour as well as a stray one.
        std::set<QRgb> seen;
        for (int y = 2; y < 12; ++y)
            for (int x = 2; x < 12; ++x)
                seen.insert(img.pixel(int(i) * 16 + x, y));
        EXPECT_EQ(seen, (std::set<QRgb>{on, off})) << i;
    }
}

TEST(DcDraw, InsideFrameStaysInside)
{
    QImage img = White(30, 30);
    CDC dc;
    dc.AttachImage(&img);
    CPen pen(PS_INSIDEFRAME, 5, RGB(0, 0, 0));
    dc.SelectObject(&pen);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(5, 5, 25, 25);
    // The positions come in pairs across each edge of the frame. A width of 5 inside the box 5 to
    // 24 covers columns 5 to 9 and 20 to 24; a pen centred on the outline would spill into column
    // 4.
    const int x[] = {4, 5, 9, 10, 19, 20, 24, 25};
    const bool black[] = {false, true, true, false, false, true, true, false};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dc.GetPixel(x[i], 15), black[i] ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x[i];
    }
}

TEST(DcDraw, Rop2XorTwiceRestores)
{
    QImage img = White(10, 10);
    CDC dc;
    dc.AttachImage(&img);
    dc.FillSolidRect(0, 0, 5, 10, RGB(10, 200, 30));
    // A deep copy, so the drawing that follows can't alter it through shared pixel data.
    const QImage before = img.copy();
    CPen pen(PS_SOLID, 3, RGB(0x55, 0xAA, 0x0F));
    dc.SelectObject(&pen);
    // XOR with the same pen colour cancels itself: red 10 becomes 95 and then 10 again. The second
    // line must hit exactly the same pixels, ends included, or the whole-image comparison fails.
    dc.SetROP2(R2_XORPEN);
    dc.MoveTo(0, 5);
    dc.LineTo(9, 5);
    EXPECT_EQ(dc.GetPixel(2, 5), RGB(10 ^ 0x55, 200 ^ 0xAA, 30 ^ 0x0F));
    dc.MoveTo(0, 5);
    dc.LineTo(9, 5);
    EXPECT_EQ(img, before);
}

// Drawing a page band by band gives the same pixels as one pass over the page.
TEST(DcBand, BandsEqualOnePass)
{
    // Both the full page and the bands run this same code in page coordinates. It sets the
    // viewport origin outright, so a band's own offset has to be kept apart from that origin.
    auto drawPage = [](CDC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(300, 300);
        dc.SetViewportOrg(-3, -5);
        CPen pen(PS_DASH, 0, RGB(0, 0, 0));
        CBrush hatch(HS_DIAGCROSS, RGB(0, 128, 0));
        dc.SelectObject(&pen);
        dc.SelectObject(&hatch);
        dc.Ellipse(20, 20, 500, 300);
        CPen thick(PS_SOLID, 12, RGB(200, 0, 0));
        dc.SelectObject(&thick);
        const POINT tri[] = {{100, 50}, {400, 250}, {50, 280}};
        dc.Polygon(tri, 3);
        dc.PatBlt(300, 10, 100, 100, PATINVERT);
        CPen black(PS_SOLID, 0, RGB(0, 0, 0));
        dc.SelectObject(&black);
    };
    QImage page = White(220, 130);
    CDC one;
    one.AttachImage(&page, 300, 300);
    drawPage(one);

    QImage assembled = White(220, 130);
    // Bands start at 0, 37, 74 and 111, the last being 19 rows high. As 37 isn't a multiple of 8,
    // hatch tiles straddle the seams and a pattern restarted per band would show.
    for (int top = 0; top < 130; top += 37) {
        const int h = std::min(37, 130 - top);
        QImage band = White(220, h);
        CDC dc;
        // The rectangle is the band's place on the page in device pixels: row 0 of the band image
        // is row top of the page.
        ASSERT_TRUE(dc.CreateBandDC(&one, &band, RECT{0, top, 220, top + h}));
        drawPage(dc);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 220; ++x) assembled.setPixel(x, top + y, band.pixel(x, y));
    }
    int diff = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 220; ++x) {
            diff += assembled.pixel(x, y) != page.pixel(x, y);
        }
    EXPECT_EQ(diff, 0);
}

TEST(DcCaps, ImageAndMemory)
{
    QImage img = White(300, 200);
    CDC dc;
    dc.AttachImage(&img, 360, 360);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 300);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 360);
    // The physical width comes from pixels and resolution: 300 / 360 * 25.4 is about 21.2 mm,
    // reported as 21.
    EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), 21);
    EXPECT_FALSE(dc.IsPrinting());
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    // A new memory DC holds a one-bit bitmap until another is selected, but already takes its
    // resolution from the DC it was made for. Selecting bmp then changes both depth and size.
    EXPECT_EQ(mem.GetDeviceCaps(BITSPIXEL), 1);
    EXPECT_EQ(mem.GetDeviceCaps(LOGPIXELSX), 360);
    CBitmap bmp;
    bmp.CreateBitmap(8, 8, 1, 32, nullptr);
    mem.SelectObject(&bmp);
    EXPECT_EQ(mem.GetDeviceCaps(BITSPIXEL), 32);
    EXPECT_EQ(mem.GetDeviceCaps(HORZRES), 8);
}

TEST(DcPath, GetPathFlattened)
{
    QImage img = White(20, 20);
    CDC dc;
    dc.AttachImage(&img);
    dc.BeginPath();
    dc.MoveTo(1, 1);
    dc.LineTo(10, 1);
    dc.LineTo(10, 10);
    dc.CloseFigure();
    dc.EndPath();
    // With no buffers and a count of 0 the call just returns the number of points. Closing the
    // figure adds no fourth point; it sets a flag on the last one.
    EXPECT_EQ(dc.GetPath(nullptr, nullptr, 0), 3);
    POINT pts[3];
    BYTE types[3];
    ASSERT_EQ(dc.GetPath(pts, types, 3), 3);
    EXPECT_EQ(pts[2], (POINT{10, 10}));
    EXPECT_EQ(types[0], PT_MOVETO);
    EXPECT_EQ(types[2], PT_LINETO | PT_CLOSEFIGURE);
    EXPECT_EQ(dc.GetPixel(5, 1), RGB(255, 255, 255));  // nothing drawn yet
    dc.StrokePath();
    EXPECT_EQ(dc.GetPixel(5, 1), RGB(0, 0, 0));
}

TEST(DcText, NoBackendDrawsNothing)
{
    QImage img = White(4, 4);
    CDC dc;
    dc.AttachImage(&img);
    // The text backend is set by a free function, not on the DC. Without one, TextOut reports
    // failure and text measures as zero.
    vx::SetTextBackend(nullptr);
    EXPECT_FALSE(dc.TextOut(0, 0, u"x", 1));
    EXPECT_EQ(dc.GetTextExtent(u"abc", 3), CSize(0, 0));
}

}  // namespace

#include "../bench/card.h"

#include <QtCore/QFileInfo>

namespace {

// The 360 dpi test card against the checked-in reference, allowing a few stray pixels.
TEST(DcCard, MatchesReference)
{
    const QString ref = QString::fromUtf8(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/card360.png";
    const QImage expected = QImage(ref).convertToFormat(QImage::Format_RGB32);
    // A reference that can't be read ends the test here, and the size check below does the same
    // for a mismatch, since the loop reads both images at the same coordinates.
    ASSERT_FALSE(expected.isNull()) << ref.toStdString();
    QImage img(vx::card::kWidth, vx::card::kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    CDC dc;
    dc.AttachImage(&img, vx::card::kDpi, vx::card::kDpi);
    vx::card::Draw(dc);
    ASSERT_EQ(img.size(), expected.size());
    int off = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb a = img.pixel(x, y), b = expected.pixel(x, y);
            // A pixel counts as off once a single channel differs by more than 8 steps; up to one
            // pixel in a thousand may be off.
            if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
                std::abs(qBlue(a) - qBlue(b)) > 8) {
                ++off;
            }
        }
    }
    EXPECT_LE(off, img.width() * img.height() / 1000);
}

}  // namespace
