#include "vx/dc.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QFile>
#include <QtGui/QPdfWriter>
#include "vx/testapp.h"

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
