#include "vx/gdi/dc.h"
#include "vx/gdi/gdiplus.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include "vx/testing/testapp.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

QApplication& App() { return *vx::EnsureTestApplication(); }

// Pages of a PDF: "/Type /Page" objects, not the "/Type /Pages" tree.
int CountPages(const QByteArray& pdf)
{
    int n = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1)) {
        const qsizetype next = at + 11;
        if (next >= pdf.size() || pdf[next] != 's') ++n;
    }
    return n;
}

TEST(DcTargetPdf, CapsAndOnePage)
{
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("out.pdf");
    {
        QPdfWriter writer(path);
        writer.setResolution(360);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&writer));
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 360);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 360);
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        // A4 is 210 x 297 mm.
        EXPECT_NEAR(dc.GetDeviceCaps(HORZRES), 2976, 2);
        EXPECT_NEAR(dc.GetDeviceCaps(VERTRES), 4209, 2);
        EXPECT_NEAR(dc.GetDeviceCaps(HORZSIZE), 210, 1);
        EXPECT_NEAR(dc.GetDeviceCaps(VERTSIZE), 297, 1);
        EXPECT_TRUE(dc.GetDeviceCaps(RASTERCAPS) & RC_STRETCHDIB);
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_TRUE(dc.Rectangle(100, 100, 1000, 600));
        CBrush red(RGB(255, 0, 0));
        dc.SelectObject(&red);
        EXPECT_TRUE(dc.PatBlt(200, 800, 400, 300, PATINVERT));
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(&dc));
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateBitmap(50, 50, 1, 32, nullptr));
        mem.SelectObject(&bmp);
        mem.FillSolidRect(0, 0, 50, 50, RGB(0, 128, 0));
        EXPECT_TRUE(dc.BitBlt(1200, 1200, 50, 50, &mem, 0, 0, SRCAND));
        EXPECT_TRUE(dc.StretchBlt(1300, 1200, 200, 100, &mem, 0, 0, 50, 50, SRCCOPY));
        dc.DeleteDC();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(CountPages(pdf), 1);
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
}

// What a label's picture draw does on a page (go straight into the document, not through a
// recorded drawing): the picture lands moved, stretched and clipped as on a bitmap, above what
// was drawn before it and below what comes after.
TEST(DcTargetPdf, AGraphicsPictureKeepsItsPlaceClipAndOrderOnThePage)
{
    App();
    // Drawn one to one: a reader of the page smooths a stretched image.
    Gdiplus::Bitmap pic(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            pic.SetPixel(x, y, x < 30 ? Gdiplus::Color(255, 255, 0, 0) : Gdiplus::Color(255, 0, 0, 255));
    auto draw = [&](CDC& dc) {
        dc.FillSolidRect(0, 0, 100, 100, RGB(255, 255, 255));
        dc.FillSolidRect(10, 10, 30, 30, RGB(0, 160, 0));
        dc.SetViewportOrg(20, 0);
        {
            Gdiplus::Graphics g(&dc);
            g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            g.TranslateTransform(0, 10);
            g.SetClip(Gdiplus::RectF(0, 0, 50, 40));
            ASSERT_EQ(g.DrawImage(&pic, Gdiplus::RectF(0, 0, 60, 60)), Gdiplus::Ok);
        }
        dc.SetViewportOrg(0, 0);
        dc.FillSolidRect(50, 30, 20, 20, RGB(0, 0, 0));
    };
    CDC screen;
    ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
    CBitmap bits;
    ASSERT_TRUE(bits.CreateBitmap(100, 100, 1, 32, nullptr));
    screen.SelectObject(&bits);
    draw(screen);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("out.pdf");
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&writer));
        draw(dc);
        dc.DeleteDC();
    }
    QProcess render;
    render.start("pdftoppm", {"-r", "72", "-png", "-singlefile", path, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage page = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), QSize(100, 100));
    // Every edge lies on a multiple of five: sample between them.
    int red = 0, blue = 0;
    for (int y = 2; y < 100; y += 5) {
        for (int x = 2; x < 100; x += 5) {
            const COLORREF want = screen.GetPixel(x, y);
            const QRgb got = page.pixel(x, y);
            // The page's image may be stored lossy: near, not equal.
            const int off = std::max({std::abs(qRed(got) - int(GetRValue(want))), std::abs(qGreen(got) - int(GetGValue(want))),
                                      std::abs(qBlue(got) - int(GetBValue(want)))});
            EXPECT_LE(off, 16) << x << "," << y << ": " << std::hex << (got & 0xFFFFFF) << " for " << want;
            red += want == RGB(255, 0, 0);
            blue += want == RGB(0, 0, 255);
        }
    }
    // The bitmap's own drawing holds both halves of the picture, clipped.
    EXPECT_EQ(screen.GetPixel(22, 12), RGB(255, 0, 0));
    EXPECT_EQ(screen.GetPixel(62, 12), RGB(0, 0, 255));
    EXPECT_EQ(screen.GetPixel(72, 12), RGB(255, 255, 255));
    EXPECT_EQ(screen.GetPixel(22, 52), RGB(255, 255, 255));
    EXPECT_EQ(screen.GetPixel(12, 12), RGB(0, 160, 0));
    EXPECT_EQ(screen.GetPixel(52, 32), RGB(0, 0, 0));
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
}

TEST(DcTargetPdf, WriterThatCannotBeginIsRefused)
{
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    struct Case {
        const char* what;
        QString path;
    } cases[] = {
        {"file in a missing folder", dir.filePath(QStringLiteral("missing/out.pdf"))},
        {"path of a folder", dir.filePath(QStringLiteral("folder"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPdfWriter writer(c.path);
        CDC dc;
        EXPECT_FALSE(dc.AttachPdfWriter(&writer));
        // Nothing is kept: the DC is a DC without a target.
        EXPECT_FALSE(dc.IsPrinting());
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
        EXPECT_EQ(dc.GetPainter(), nullptr);
        EXPECT_FALSE(dc.NewPage());
        dc.DeleteDC();
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());

    // A writer that can paint attaches, and its first page is the layout set before.
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    {
        QPdfWriter writer(path);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(100, 50), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF()));
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&writer));
        dc.DeleteDC();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_EQ(CountPages(pdf), 1);
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 100.000000 50.000000]")) << pdf.toStdString();
}

TEST(DcTargetWidget, ClientDcDrawsIntoWidget)
{
    App();
    QWidget w;
    w.resize(40, 30);
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, Qt::white);
    w.setPalette(pal);
    w.show();
    {
        CClientDC dc(&w);
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 40);
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 30);
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
        dc.FillSolidRect(5, 5, 10, 10, RGB(0, 0, 255));
    }
    const QImage shot = w.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixel(7, 7) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shot.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.pixel(15, 15) & 0xFFFFFF, 0xFFFFFFu);  // right and bottom edges outside
}

class PaintedWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        CPaintDC dc(this);
        RECT all{0, 0, width(), height()};
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        dc.FillSolidRect(2, 3, 4, 5, RGB(255, 0, 0));
    }
};

TEST(DcTargetWidget, PaintDcInsidePaintEvent)
{
    App();
    PaintedWidget w;
    w.resize(20, 20);
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixel(2, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(5, 7) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(6, 8) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace

namespace {

// A PDF page with one blit drawn by fn; its bytes.
template <class Fn>
QByteArray PdfWith(Fn fn)
{
    App();
    QTemporaryDir dir;
    const QString path = dir.filePath("blit.pdf");
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        CDC dc;
        dc.AttachPdfWriter(&writer);
        QImage pic(4, 4, QImage::Format_RGB32);
        pic.fill(Qt::red);
        pic.setPixel(1, 1, qRgb(0, 255, 0));
        CBitmap bmp;
        bmp.FromImage(pic);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        mem.SelectObject(&bmp);
        fn(dc, mem);
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// An image whose dictionary points at a mask object.
bool HasMask(const QByteArray& pdf)
{
    static const QRegularExpression ref(QStringLiteral("/S?Mask \\d+ 0 R"));
    return ref.match(QString::fromLatin1(pdf)).hasMatch();
}

TEST(DcTargetPdf, LeftOutPixelsStayClear)
{
    // A keyed copy on a page cannot read what lies below: the left-out pixels are masked out of
    // the placed image instead of painted white.
    EXPECT_TRUE(HasMask(PdfWith([](CDC& dc, CDC& mem) {
        EXPECT_TRUE(dc.TransparentBlt(10, 10, 40, 40, &mem, 0, 0, 4, 4, RGB(0, 255, 0)));
    })));
    EXPECT_FALSE(HasMask(PdfWith([](CDC& dc, CDC& mem) { dc.BitBlt(10, 10, 4, 4, &mem, 0, 0, SRCCOPY); })));
}

}  // namespace

namespace {

// The pages of a PDF rendered at 72 dpi, first page first; empty when it cannot be rendered.
std::vector<QImage> RenderPages(const QString& pdf, const QString& folder)
{
    QProcess run;
    run.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), pdf,
                                          folder + QStringLiteral("/page")});
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) return {};
    std::vector<QImage> pages;
    for (int i = 1;; ++i) {
        const QImage page(folder + QStringLiteral("/page-%1.png").arg(i));
        if (page.isNull()) break;
        pages.push_back(page.convertToFormat(QImage::Format_RGB32));
    }
    return pages;
}

// The colour at a point given in 360 dpi device pixels of the page, with the channels of an
// image placed at another resolution allowed a little off.
::testing::AssertionResult ColourAt(const QImage& page, int x, int y, QRgb want)
{
    const QRgb got = page.pixel(x / 5, y / 5);
    if (std::abs(qRed(got) - qRed(want)) <= 2 && std::abs(qGreen(got) - qGreen(want)) <= 2 &&
        std::abs(qBlue(got) - qBlue(want)) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") "
                                         << QString::number(got & 0xFFFFFF, 16).toStdString() << " for "
                                         << QString::number(want, 16).toStdString();
}

// Separate drawings of every kind on a first page, one shape on a second page of A5.
void DrawTwoPages(CDC& dc, QPagedPaintDevice& device)
{
    dc.FillSolidRect(100, 100, 400, 300, RGB(255, 0, 0));
    CBrush blue(RGB(0, 0, 255));
    CBrush* oldBrush = dc.SelectObject(&blue);
    CGdiObject* oldPen = dc.SelectStockObject(NULL_PEN);
    EXPECT_TRUE(dc.Rectangle(600, 100, 1000, 400));
    CPen green(PS_SOLID, 20, RGB(0, 255, 0));
    dc.SelectObject(&green);
    dc.MoveTo(100, 600);
    EXPECT_TRUE(dc.LineTo(1000, 600));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&dc));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateBitmap(200, 200, 1, 32, nullptr));
    mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, 200, 200, RGB(255, 255, 0));
    EXPECT_TRUE(dc.BitBlt(1200, 100, 200, 200, &mem, 0, 0, SRCCOPY));
    {
        Gdiplus::Graphics g(&dc);
        Gdiplus::SolidBrush cyan(Gdiplus::Color(0, 255, 255));
        EXPECT_EQ(g.FillRectangle(&cyan, 1200, 500, 200, 200), Gdiplus::Ok);
    }
    // The painter the text layer draws with.
    QPainter* p = dc.GetPainter();
    ASSERT_NE(p, nullptr);
    p->fillRect(QRect(1600, 100, 200, 200), QColor(0, 128, 0));
    // A clip holds for the drawings made under it and no longer.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(100, 800, 500, 1000);
    dc.FillSolidRect(0, 700, 1500, 500, RGB(255, 0, 255));
    EXPECT_TRUE(dc.RestoreDC(saved));
    dc.FillSolidRect(1200, 800, 200, 200, RGB(0, 0, 0));
    // While a painter is open on the DC it is busy, as a device is.
    QPainter open;
    ASSERT_TRUE(dc.BeginPainting(open));
    open.fillRect(QRect(1600, 500, 200, 200), QColor(128, 0, 128));
    EXPECT_EQ(dc.GetPainter(), nullptr);
    open.end();
    dc.EndPainting();
    // One left open is put out on its page when the page ends.
    QPainter late;
    ASSERT_TRUE(dc.BeginPainting(late));
    late.fillRect(QRect(1600, 800, 200, 200), QColor(0, 0, 128));

    device.setPageSize(QPageSize(QPageSize::A5));
    ASSERT_TRUE(dc.NewPage());
    EXPECT_NEAR(dc.GetDeviceCaps(HORZRES), 2098, 2);  // 148 mm
    CBrush orange(RGB(255, 128, 0));
    dc.SelectObject(&orange);
    EXPECT_TRUE(dc.Ellipse(100, 100, 500, 400));
    dc.SelectObject(oldBrush);
    dc.SelectObject(static_cast<CPen*>(oldPen));
    dc.DeleteDC();
}

TEST(DcTargetPdf, EveryDrawingKeptOnItsPage)
{
    App();
    for (const bool printer : {false, true}) {
        SCOPED_TRACE(printer ? "printer" : "PDF writer");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("pages.pdf");
        {
            std::unique_ptr<QPagedPaintDevice> device;
            CDC dc;
            QPrinter* pr = nullptr;
            QPdfWriter* w = nullptr;
            if (printer) {
                device.reset(pr = new QPrinter(QPrinter::HighResolution));
                pr->setOutputFormat(QPrinter::PdfFormat);
                pr->setOutputFileName(path);
                pr->setResolution(360);
                pr->setFullPage(true);
            } else {
                device.reset(w = new QPdfWriter(path));
                w->setResolution(360);
            }
            device->setPageSize(QPageSize(QPageSize::A4));
            device->setPageMargins(QMarginsF(0, 0, 0, 0));
            ASSERT_TRUE(printer ? dc.AttachPrinter(pr) : dc.AttachPdfWriter(w));
            EXPECT_NEAR(dc.GetDeviceCaps(HORZRES), 2976, 2);
            DrawTwoPages(dc, *device);
        }
        const std::vector<QImage> pages = RenderPages(path, dir.path());
        ASSERT_EQ(pages.size(), 2u) << "pdftoppm could not render the PDF";
        const QImage& one = pages[0];
        EXPECT_TRUE(ColourAt(one, 300, 250, 0xFF0000));   // filled rectangle
        EXPECT_TRUE(ColourAt(one, 800, 250, 0x0000FF));   // second rectangle
        EXPECT_TRUE(ColourAt(one, 550, 600, 0x00FF00));   // line
        EXPECT_TRUE(ColourAt(one, 1300, 200, 0xFFFF00));  // blit
        EXPECT_TRUE(ColourAt(one, 1300, 600, 0x00FFFF));  // 2D graphics fill
        EXPECT_TRUE(ColourAt(one, 1700, 200, 0x008000));  // the text layer's painter
        EXPECT_TRUE(ColourAt(one, 300, 900, 0xFF00FF));   // inside the clip
        EXPECT_TRUE(ColourAt(one, 1000, 900, 0xFFFFFF));  // outside it
        EXPECT_TRUE(ColourAt(one, 1300, 900, 0x000000));  // after the clip is gone
        EXPECT_TRUE(ColourAt(one, 550, 250, 0xFFFFFF));   // between the rectangles
        EXPECT_TRUE(ColourAt(one, 1700, 600, 0x800080));  // a painter of the DC
        EXPECT_TRUE(ColourAt(one, 1700, 900, 0x000080));  // one left open at the new page
        const QImage& two = pages[1];
        EXPECT_NEAR(two.width(), 420, 1);  // A5 at 72 dpi
        EXPECT_TRUE(ColourAt(two, 300, 250, 0xFF8000));
        EXPECT_TRUE(ColourAt(two, 800, 250, 0xFFFFFF));
        EXPECT_TRUE(ColourAt(two, 1300, 200, 0xFFFFFF));
    }
}

TEST(DcTargetPdf, NewPageOnlyOnPagedTargets)
{
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&img));
    EXPECT_FALSE(dc.NewPage());
    CDC none;
    EXPECT_FALSE(none.NewPage());
}

}  // namespace
