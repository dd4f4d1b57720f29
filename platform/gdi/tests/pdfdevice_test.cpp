#include "vx/gdi/dc.h"
#include "vx/gdi/pdfdevice.h"
#include "vx/testing/testapp.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGlyphRun>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRawFont>

#include <gtest/gtest.h>

namespace {

QString Tool(const QString& program, const QStringList& args, int* code = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (code) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// The file fontconfig gives for a family.
std::string FontFile(const char* family)
{
    return Tool("fc-match", {"-f", "%{file}", family}).toStdString();
}

QPageLayout PointPage(double w, double h)
{
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

// A document made in a temporary folder: draw paints on the device, which starts at 72 dpi
// (one pixel a point) on a page of w x h points, uncompressed and without a date.
class PdfFile {
public:
    PdfFile() { path = dir.filePath("out.pdf"); }

    template <typename Draw>
    bool Make(double w, double h, Draw draw)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        vx::PdfDevice device(&file);
        device.setResolution(72);
        device.SetCompression(0);
        device.SetCreationDate(QDateTime());
        device.setPageLayout(PointPage(w, h));
        QPainter p;
        if (!p.begin(&device)) return false;
        draw(p, device);
        return p.end();
    }

    QByteArray Bytes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Page (from 1) at 72 dpi, or at dpi.
    QImage Page(int page, int dpi = 72) const
    {
        const QString base = dir.filePath("page");
        Tool("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page), "-png",
                         "-singlefile", path, base});
        return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    }
    void ExpectValid() const
    {
        int code = 0;
        const QString out = Tool("qpdf", {"--check", path}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_TRUE(out.contains("No syntax or stream encoding errors")) << out.toStdString();
    }

    QTemporaryDir dir;
    QString path;
};

int Count(const QByteArray& bytes, const char* what)
{
    int n = 0;
    for (qsizetype at = bytes.indexOf(what); at >= 0; at = bytes.indexOf(what, at + 1)) ++n;
    return n;
}

QGlyphRun RunOf(const QRawFont& font, const QString& text, QPointF at)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    QList<QPointF> positions;
    for (const QPointF& a : advances) {
        positions.append(at);
        at += a;
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

// Two renderings carry the same ink: no pixel dark in one and light in the other, but for a
// few along the edges, where a font's rasterizer and a filled path antialias apart.
void ExpectSameInk(const QImage& a, const QImage& b)
{
    ASSERT_EQ(a.size(), b.size());
    int ink = 0, apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int ga = qGray(a.pixel(x, y)), gb = qGray(b.pixel(x, y));
            ink += gb < 64;
            apart += (ga < 64 && gb > 192) || (gb < 64 && ga > 192);
        }
    EXPECT_GT(ink, 500);
    EXPECT_LT(apart, ink / 50) << apart << " of " << ink;
}

// The one uncompressed page's content stream.
QByteArray Content(const QByteArray& pdf)
{
    const qsizetype begin = pdf.indexOf("stream\n", pdf.indexOf("/Length ")) + 7;
    return pdf.mid(begin, pdf.indexOf("\nendstream", begin) - begin);
}

TEST(PdfDevice, RectanglePathAndTextInTheirPdfForm)
{
    vx::EnsureTestApplication();
    const std::string sans = FontFile("DejaVu Sans");
    const QRawFont font(QString::fromStdString(sans), 12);
    ASSERT_TRUE(font.isValid());
    PdfFile pdf;
    ASSERT_TRUE(pdf.Make(100, 50, [&](QPainter& p, vx::PdfDevice&) {
        p.fillRect(QRect(10, 10, 20, 10), QColor(255, 0, 0));
        QPainterPath path;
        path.moveTo(40, 10);
        path.lineTo(60, 10);
        path.lineTo(50, 30);
        path.closeSubpath();
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        QGlyphRun run = RunOf(font, "Hii", QPointF(70, 40));
        run.setPositions({QPointF(70, 40), QPointF(80, 40), QPointF(80 + 12 * 0.278, 40)});
        vx::DrawGlyphRun(p, QPointF(), run, {sans, 0});
    }));
    const QByteArray bytes = pdf.Bytes();
    const QList<quint32> hi = font.glyphIndexesForString("Hi");
    ASSERT_EQ(hi, (QList<quint32>{0x2B, 0x4C}));
    // One pixel a point, y down from the top; the second glyph 80 - (70 + 12 * 0.752) to the
    // right of where the first one's advance ends, in whole thousandths of the size (81.333
    // of them: the rest places it 0.004 off); the third where the second's advance ends, in
    // the same hex string.
    EXPECT_EQ(Content(bytes).toStdString(),
              "1 0 0 -1 0 50 cm\n"
              "1 0 0 rg\n10 10 20 10 re\nf\n"
              "0 G\n2 w\n2 J\n2 j\n"
              "40 10 m\n60 10 l\n50 30 l\n40 10 l\nh\nS\n"
              "0 g\nBT\n/F4 12 Tf\n1 0 0 -1 70 40 Tm\n[<002B>-81 <004C004C>] TJ\nET\n");
    EXPECT_TRUE(bytes.startsWith("%PDF-1.4\n"));
    EXPECT_TRUE(bytes.contains("/Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Resources << /Font << /F4 4 0 R "
                               ">> >> /Contents 5 0 R >>"));
    EXPECT_TRUE(bytes.contains("/W [ 0 [600] 43 [752] 76 [278] ]")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("%%EOF\n"));
    pdf.ExpectValid();
    EXPECT_EQ(Tool("pdftotext", {pdf.path, "-"}).trimmed(), "Hii");
    const QString fonts = Tool("pdffonts", {pdf.path});
    EXPECT_TRUE(QRegularExpression("[A-Z]{6}\\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes")
                    .match(fonts)
                    .hasMatch())
        << fonts.toStdString();
}

// Glyphs each a little further than the advance before: the rounded moves between them keep
// every glyph within half a thousandth of the size of its place along the whole line, at a
// small and at a large size.
TEST(PdfDevice, RoundedMovesBetweenGlyphsDoNotAddUpAlongALine)
{
    vx::EnsureTestApplication();
    const std::string sans = FontFile("DejaVu Sans");
    for (const double size : {12.0, 2000.0}) {
        const QRawFont font(QString::fromStdString(sans), size);
        ASSERT_TRUE(font.isValid());
        const int count = 40;
        const double gap = size * 0.278 + size * 0.00037;
        PdfFile pdf;
        ASSERT_TRUE(pdf.Make(100000, 100, [&](QPainter& p, vx::PdfDevice&) {
            QGlyphRun run = RunOf(font, QString(count, QLatin1Char('i')), QPointF(10, 40));
            QList<QPointF> at;
            for (int k = 0; k < count; ++k)
                at.append(QPointF(10 + k * gap, 40));
            run.setPositions(at);
            vx::DrawGlyphRun(p, QPointF(), run, {sans, 0});
        }));
        const std::string content = Content(pdf.Bytes()).toStdString();
        const size_t open = content.find("Tm\n[");
        const size_t close = content.find("] TJ");
        ASSERT_NE(open, std::string::npos) << content;
        ASSERT_NE(close, std::string::npos) << content;
        // The reader's pen through the array: numbers move it back, glyphs by their width.
        double pen = 10;
        int glyph = 0;
        bool moved = false;
        const std::string array = content.substr(open + 4, close - open - 4);
        for (size_t i = 0; i < array.size();) {
            if (array[i] == '<') {
                const size_t end = array.find('>', i);
                ASSERT_NE(end, std::string::npos) << array;
                for (size_t h = i + 1; h + 4 <= end; h += 4, ++glyph) {
                    EXPECT_NEAR(pen, 10 + glyph * gap, size * 0.0005 + 1e-9) << "glyph " << glyph << " at size " << size;
                    pen += size * 0.278;
                }
                i = end + 1;
            } else if (array[i] == ' ') {
                ++i;
            } else {
                size_t used = 0;
                const double n = std::stod(array.substr(i), &used);
                pen -= n * size / 1000.0;
                moved = true;
                i += used;
            }
        }
        EXPECT_EQ(glyph, count);
        EXPECT_TRUE(moved) << array;
    }
}

TEST(PdfDevice, DrawnPixelsClipsAndTransforms)
{
    vx::EnsureTestApplication();
    PdfFile pdf;
    ASSERT_TRUE(pdf.Make(100, 100, [](QPainter& p, vx::PdfDevice&) {
        p.setClipRect(QRect(20, 20, 30, 30));
        p.fillRect(QRect(0, 0, 100, 100), QColor(0, 0, 255));
        p.setClipping(false);
        p.fillRect(QRect(70, 70, 20, 20), QColor(0, 160, 0));
        // A quarter turn about (75, 25) takes the rectangle right of it below it.
        p.save();
        p.translate(75, 25);
        p.rotate(90);
        p.fillRect(QRectF(5, -5, 15, 10), QColor(255, 0, 0));
        p.restore();
        // A clip path in the painter's own units, scaled.
        p.save();
        p.scale(2, 2);
        QPainterPath tri;
        tri.addEllipse(QRectF(2, 30, 10, 10));
        p.setClipPath(tri);
        p.fillRect(QRect(0, 0, 50, 50), QColor(255, 200, 0));
        p.restore();
        p.fillRect(QRect(0, 95, 5, 5), QColor(0, 0, 0));
    }));
    pdf.ExpectValid();
    const QImage page = pdf.Page(1);
    ASSERT_EQ(page.size(), QSize(100, 100));
    auto at = [&](int x, int y) { return page.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(35, 35), 0x0000FFu);
    EXPECT_EQ(at(21, 21), 0x0000FFu);
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);
    EXPECT_EQ(at(55, 35), 0xFFFFFFu);
    EXPECT_EQ(at(80, 80), 0x00A000u);
    EXPECT_EQ(at(75, 40), 0xFF0000u);  // turned: below the centre
    EXPECT_EQ(at(85, 25), 0xFFFFFFu);  // not where it was
    EXPECT_EQ(at(14, 70), 0xFFC800u);  // the circle's centre at (7, 35) twice
    EXPECT_EQ(at(5, 61), 0xFFFFFFu);   // inside its square, outside the circle
    EXPECT_EQ(at(2, 97), 0x000000u);
}

// A closed rectangle whose first side runs along x (a frame, a clip) goes out as a rectangle;
// one that starts along y keeps its points, which give the other turning sense. Both show.
TEST(PdfDevice, RectanglesGoOutInTheirShortForm)
{
    vx::EnsureTestApplication();
    auto closed = [](std::initializer_list<QPointF> points) {
        QPainterPath path(*points.begin());
        for (auto q = points.begin() + 1; q != points.end(); ++q) path.lineTo(*q);
        path.lineTo(*points.begin());
        return path;
    };
    PdfFile pdf;
    ASSERT_TRUE(pdf.Make(100, 100, [&](QPainter& p, vx::PdfDevice&) {
        p.setClipRect(QRect(5, 5, 90, 90));
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(closed({{10, 10}, {40, 10}, {40, 30}, {10, 30}}));
        p.drawPath(closed({{60, 10}, {60, 30}, {90, 30}, {90, 10}}));
    }));
    const std::string content = Content(pdf.Bytes()).toStdString();
    EXPECT_NE(content.find("q\n5 5 90 90 re\nW* n\n"), std::string::npos) << content;
    EXPECT_NE(content.find("10 10 30 20 re\nS\n"), std::string::npos) << content;
    EXPECT_NE(content.find("60 10 m\n60 30 l\n90 30 l\n90 10 l\n60 10 l\nh\nS\n"), std::string::npos) << content;
    pdf.ExpectValid();
    const QImage page = pdf.Page(1);
    ASSERT_EQ(page.size(), QSize(100, 100));
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    for (const QPoint& on : {QPoint(25, 10), QPoint(40, 20), QPoint(25, 30), QPoint(10, 20), QPoint(75, 10), QPoint(90, 20)})
        EXPECT_TRUE(dark(on.x(), on.y())) << on.x() << "," << on.y();
    EXPECT_FALSE(dark(25, 20));
    EXPECT_FALSE(dark(75, 20));
}

// Operands keep three decimals, a half thousandth going away from zero; each rectangle's
// values are exact in binary, so a half is a half.
TEST(PdfDevice, NumbersRoundHalvesAwayFromZero)
{
    vx::EnsureTestApplication();
    struct Case {
        QRectF rect;
        const char* out;
    } const cases[] = {
        {{1.0625, 2.5625, 1.9375, 3}, "1.063 2.563 1.938 3 re\n"},
        {{-1.0625, -0.0625, 0.0078125, 4}, "-1.063 -0.063 0.008 4 re\n"},
        {{-0.0004, 0.0006, 7.9995, 10}, "0 0.001 8 10 re\n"},
        {{-0.0006, 12.0004, 1e15, 1}, "-0.001 12 1000000000000 1 re\n"},
    };
    for (const Case& c : cases) {
        PdfFile pdf;
        ASSERT_TRUE(pdf.Make(100, 100, [&](QPainter& p, vx::PdfDevice&) { p.fillRect(c.rect, QColor(0, 0, 0)); }));
        const std::string content = Content(pdf.Bytes()).toStdString();
        EXPECT_NE(content.find(c.out), std::string::npos) << content;
    }
}

TEST(PdfDevice, LatinAndJapaneseTextExtractsWithEmbeddedSubsets)
{
    vx::EnsureTestApplication();
    const std::string latin = FontFile("DejaVu Sans"), japanese = FontFile("IPAGothic");
    const QRawFont latinFont(QString::fromStdString(latin), 16), japaneseFont(QString::fromStdString(japanese), 16);
    ASSERT_TRUE(latinFont.isValid());
    ASSERT_TRUE(japaneseFont.isValid());
    PdfFile pdf;
    ASSERT_TRUE(pdf.Make(300, 100, [&](QPainter& p, vx::PdfDevice& device) {
        p.setPen(Qt::black);
        vx::DrawGlyphRun(p, QPointF(), RunOf(latinFont, "Grüße aus Köln", QPointF(10, 30)), {latin, 0});
        vx::DrawGlyphRun(p, QPointF(), RunOf(japaneseFont, "日本語のラベル", QPointF(10, 70)), {japanese, 0});
        device.newPage();
        // Stretched as the text layer may draw it.
        p.translate(50, 50);
        p.scale(1.5, 1);
        vx::DrawGlyphRun(p, QPointF(), RunOf(latinFont, "Zweite", QPointF(0, 0)), {latin, 0});
    }));
    pdf.ExpectValid();
    const QString first = Tool("pdftotext", {"-f", "1", "-l", "1", pdf.path, "-"});
    EXPECT_TRUE(first.contains(QString::fromUtf8("Grüße aus Köln"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QString::fromUtf8("日本語のラベル"))) << first.toStdString();
    EXPECT_EQ(Tool("pdftotext", {"-f", "2", "-l", "2", pdf.path, "-"}).trimmed(), "Zweite");
    const QString fonts = Tool("pdffonts", {pdf.path});
    EXPECT_TRUE(QRegularExpression("\\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes").match(fonts).hasMatch())
        << fonts.toStdString();
    EXPECT_TRUE(QRegularExpression("\\+IPAGothic +CID TrueType +Identity-H +yes +yes +yes").match(fonts).hasMatch())
        << fonts.toStdString();
    // Each font once, though two pages use the Latin one.
    EXPECT_EQ(Count(pdf.Bytes(), "/Subtype /Type0"), 2);
    // The text is where it was drawn: dark pixels under the first line's start.
    const QImage page = pdf.Page(1);
    bool ink = false;
    for (int y = 18; y < 32 && !ink; ++y)
        for (int x = 10; x < 30 && !ink; ++x) ink = qGray(page.pixel(x, y)) < 100;
    EXPECT_TRUE(ink);
}

// CFF-flavoured fonts (a barcode's readable digits in OCR B) are embedded as text too, and land
// on the pixels their outlines took when they were drawn as paths.
TEST(PdfDevice, CffFontsStayTextWhereTheirOutlinesWere)
{
    vx::EnsureTestApplication();
    struct Case {
        const char* family;
        const char* name;  // as pdffonts lists the subset
        QString text;
    };
    for (const Case& c : {Case{"OCR B", "OCRB-Regular", "0123456789 ABC"},
                          Case{"Nimbus Sans", "NimbusSans-Regular", QString::fromUtf8("Wäre zwölf")}}) {
        SCOPED_TRACE(c.family);
        const std::string file = FontFile(c.family);
        const QRawFont font(QString::fromStdString(file), 40);
        ASSERT_TRUE(font.isValid());
        PdfFile text, outlines;
        for (PdfFile* pdf : {&text, &outlines})
            ASSERT_TRUE(pdf->Make(400, 120, [&](QPainter& p, vx::PdfDevice&) {
                p.setPen(Qt::black);
                const QGlyphRun run = RunOf(font, c.text, QPointF(10, 60));
                if (pdf == &text)
                    vx::DrawGlyphRun(p, QPointF(), run, {file, 0});
                else
                    p.drawGlyphRun(QPointF(), run);
                // A second line past the first glyphs, so that the subset keeps glyphs apart.
                if (pdf == &text)
                    vx::DrawGlyphRun(p, QPointF(0, 45), RunOf(font, "Zz9", QPointF(10, 60)), {file, 0});
                else
                    p.drawGlyphRun(QPointF(0, 45), RunOf(font, "Zz9", QPointF(10, 60)));
            }));
        text.ExpectValid();
        EXPECT_EQ(Tool("pdftotext", {"-raw", text.path, "-"}).simplified(), c.text + " Zz9");
        const QString fonts = Tool("pdffonts", {text.path});
        EXPECT_TRUE(QRegularExpression(QString("[A-Z]{6}\\+%1 +CID Type 0C +Identity-H +yes +yes +yes").arg(c.name))
                        .match(fonts)
                        .hasMatch())
            << fonts.toStdString();
        EXPECT_EQ(Count(text.Bytes(), "/Subtype /Type0"), 1);
        // The same ink as the outlines.
        ExpectSameInk(text.Page(1, 288), outlines.Page(1, 288));
    }
}

// A CID-keyed CFF font maps its CIDs through its own charset, where glyph indices would name
// other glyphs: its runs are drawn as outlines, as before CFF fonts were embedded.
TEST(PdfDevice, CidKeyedCffFontsStayOutlines)
{
    vx::EnsureTestApplication();
    // The smallest OpenType file of that kind: a CFF table whose top DICT has the ROS operator
    // (registry, ordering and supplement 0 0 0), and maxp's glyph count.
    auto be = [](QByteArray& b, quint32 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) b.append(char((v >> (8 * i)) & 0xFF));
    };
    const QByteArray cff = QByteArray::fromHex("01000401" "0001" "01" "0102" "41" "0001" "01" "0106"
                                               "8b8b8b0c1e" "0000" "0000");
    QByteArray maxp;
    be(maxp, 0x00005000, 4);
    be(maxp, 200, 2);
    QByteArray font;
    be(font, 0x4F54544F, 4);  // OTTO
    be(font, 2, 2);
    be(font, 32, 2), be(font, 1, 2), be(font, 0, 2);
    const int first = 12 + 2 * 16;
    be(font, 0x43464620, 4), be(font, 0, 4), be(font, first, 4), be(font, quint32(cff.size()), 4);
    be(font, 0x6D617870, 4), be(font, 0, 4), be(font, quint32(first + cff.size()), 4), be(font, 6, 4);
    font += cff + maxp;
    PdfFile pdf;
    const QString fake = pdf.dir.filePath("cid.otf");
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(font);
    }
    // The glyphs are OCR B's, drawn as if they came from the CID-keyed file.
    const QRawFont ocr(QString::fromStdString(FontFile("OCR B")), 40);
    ASSERT_TRUE(ocr.isValid());
    ASSERT_TRUE(pdf.Make(300, 100, [&](QPainter& p, vx::PdfDevice&) {
        p.setPen(Qt::black);
        vx::DrawGlyphRun(p, QPointF(), RunOf(ocr, "123", QPointF(10, 60)), {fake.toStdString(), 0});
    }));
    pdf.ExpectValid();
    EXPECT_EQ(Count(pdf.Bytes(), "/Subtype /Type0"), 0);
    EXPECT_TRUE(Tool("pdftotext", {pdf.path, "-"}).trimmed().isEmpty());
    const QImage page = pdf.Page(1);
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 100);
}

// Text a painter lays out itself (drawText, as a device context without the text layer draws)
// stays text too, in the face Qt chose, where the same text filled as a path would be.
TEST(PdfDevice, PainterTextStaysTextWhereItsPathWouldBe)
{
    vx::EnsureTestApplication();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    const QString text = QString::fromUtf8("Grid Wä 42");
    PdfFile drawn, filled;
    ASSERT_TRUE(drawn.Make(400, 120, [&](QPainter& p, vx::PdfDevice&) {
        p.setPen(Qt::black);
        p.setFont(font);
        p.drawText(QPointF(10, 50), text);
        // Scaled as a mapping mode scales, and on a second line.
        p.translate(10, 100);
        p.scale(1.5, 1);
        p.drawText(QPointF(0, 0), QStringLiteral("Zz"));
    }));
    ASSERT_TRUE(filled.Make(400, 120, [&](QPainter& p, vx::PdfDevice&) {
        QPainterPath path;
        path.addText(QPointF(10, 50), font, text);
        p.fillPath(path, Qt::black);
        p.translate(10, 100);
        p.scale(1.5, 1);
        QPainterPath second;
        second.addText(QPointF(0, 0), font, QStringLiteral("Zz"));
        p.fillPath(second, Qt::black);
    }));
    drawn.ExpectValid();
    EXPECT_EQ(Tool("pdftotext", {"-raw", drawn.path, "-"}).simplified(), text + " Zz");
    const QString fonts = Tool("pdffonts", {drawn.path});
    EXPECT_TRUE(QRegularExpression("[A-Z]{6}\\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes").match(fonts).hasMatch())
        << fonts.toStdString();
    ExpectSameInk(drawn.Page(1, 288), filled.Page(1, 288));
}

TEST(PdfDevice, ImageDrawnOnEveryPageIsStoredOnce)
{
    vx::EnsureTestApplication();
    QImage opaque(4, 4, QImage::Format_RGB32);
    opaque.fill(QColor(200, 0, 0));
    QImage seeThrough(4, 4, QImage::Format_ARGB32);
    seeThrough.fill(QColor(0, 0, 255, 128));
    PdfFile pdf;
    ASSERT_TRUE(pdf.Make(60, 60, [&](QPainter& p, vx::PdfDevice& device) {
        for (int page = 0; page < 3; ++page) {
            if (page) {
                ASSERT_TRUE(device.newPage());
            }
            p.drawImage(QRect(10, 10, 20, 20), opaque);
            // A new copy each page, as a picture loaded for each record.
            p.drawImage(QRect(30, 30, 20, 20), seeThrough.copy());
        }
    }));
    pdf.ExpectValid();
    const QByteArray bytes = pdf.Bytes();
    // The opaque one, the other and its mask.
    EXPECT_EQ(Count(bytes, "/Subtype /Image"), 3);
    EXPECT_EQ(Count(bytes, "/SMask"), 1);
    EXPECT_EQ(Count(bytes, "/Type /Page "), 3);
    const QImage page = pdf.Page(3);
    EXPECT_EQ(page.pixel(20, 20) & 0xFFFFFF, 0xC80000u);
    const QRgb blend = page.pixel(40, 40);
    EXPECT_NEAR(qRed(blend), 127, 3);
    EXPECT_NEAR(qBlue(blend), 255, 3);
    EXPECT_EQ(page.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(PdfDevice, UnusualBrushFallsBackToAPicture)
{
    vx::EnsureTestApplication();
    PdfFile pdf;
    ASSERT_TRUE(pdf.Make(100, 40, [](QPainter& p, vx::PdfDevice&) {
        QLinearGradient g(0, 0, 100, 0);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        p.fillRect(QRect(0, 0, 100, 20), g);
        p.fillRect(QRect(0, 25, 50, 10), QBrush(Qt::red, Qt::DiagCrossPattern));
    }));
    pdf.ExpectValid();
    EXPECT_GE(Count(pdf.Bytes(), "/Subtype /Image"), 1);
    const QImage page = pdf.Page(1);
    EXPECT_LT(qGray(page.pixel(5, 10)), 40);
    EXPECT_GT(qGray(page.pixel(95, 10)), 215);
    EXPECT_NEAR(qGray(page.pixel(50, 10)), 128, 25);
    bool red = false;
    for (int y = 25; y < 35; ++y)
        for (int x = 0; x < 50 && !red; ++x) red = qRed(page.pixel(x, y)) > qGreen(page.pixel(x, y)) + 60;
    EXPECT_TRUE(red);
}

// Accepts so many bytes, then fails every write.
class ShortDevice : public QIODevice {
public:
    explicit ShortDevice(qint64 room) : m_room(room) { open(WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        if (size > m_room) return -1;
        m_room -= size;
        return size;
    }

private:
    qint64 m_room;
};

TEST(PdfDevice, FailedWritesFailThePagesAndTheEnd)
{
    vx::EnsureTestApplication();
    {
        ShortDevice out(100000);
        vx::PdfDevice device(&out);
        device.setPageLayout(PointPage(200, 200));
        QPainter p(&device);
        ASSERT_TRUE(p.isActive());
        bool refused = false;
        for (int i = 0; i < 2000 && !refused; ++i) {
            for (int k = 0; k < 50; ++k) p.fillRect(QRect(k, k, 10, 10), QColor(k, 0, 0));
            refused = !device.newPage();
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(device.Failed());
        EXPECT_FALSE(p.end());
    }
    {
        // A full device takes the first bytes into the file's buffer and fails on its flush.
        QFile full("/dev/full");
        if (!full.open(QIODevice::WriteOnly)) GTEST_SKIP() << "no /dev/full";
        vx::PdfDevice device(&full);
        QPainter p(&device);
        ASSERT_TRUE(p.isActive());
        p.fillRect(QRect(0, 0, 10, 10), Qt::black);
        EXPECT_FALSE(p.end());
        EXPECT_TRUE(device.Failed());
    }
    {
        QBuffer closed;
        vx::PdfDevice device(&closed);
        QPainter p;
        EXPECT_FALSE(p.begin(&device));
    }
}

TEST(PdfDevice, DeviceContextPagesTakeTheirOwnLayouts)
{
    vx::EnsureTestApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("dc.pdf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        vx::PdfDevice device(&file);
        device.setResolution(300);
        device.setPageLayout(PointPage(144, 72));
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&device));
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 300);
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 600);
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 300);
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        RECT bars[2] = {{0, 0, 150, 300}, {300, 0, 450, 300}};
        CBrush black;
        black.CreateSolidBrush(RGB(0, 0, 0));
        device.SetCompression(0);
        dc.FillRects(bars, 2, &black);
        // The pen is the DC's again after the bars.
        dc.MoveTo(460, 150);
        dc.LineTo(590, 150);
        device.setPageLayout(PointPage(72, 216));
        ASSERT_TRUE(dc.NewPage());
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 300);
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 900);
        dc.IntersectClipRect(0, 0, 150, 900);
        RECT all = {0, 0, 300, 900};
        dc.FillRect(&all, &black);
        dc.DeleteDC();
        EXPECT_FALSE(device.Failed());
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Each bar a fill of its own, which readers snap to whole pixels, then the line.
    const QByteArray content = Content(written.readAll());
    EXPECT_EQ(Count(content, "re\nf\n"), 2) << content.toStdString();
    EXPECT_TRUE(content.endsWith("l\nS\n")) << content.toStdString();
    const QString info = Tool("pdfinfo", {"-f", "1", "-l", "2", path});
    EXPECT_TRUE(info.contains(QRegularExpression("Page +1 size: +144 x 72 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page +2 size: +72 x 216 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains("Producer:")) << info.toStdString();
    QTemporaryDir out;
    Tool("pdftoppm", {"-r", "72", "-png", path, out.filePath("p")});
    const QImage first(out.filePath("p-1.png")), second(out.filePath("p-2.png"));
    ASSERT_EQ(first.size(), QSize(144, 72));
    EXPECT_EQ(first.pixel(10, 30) & 0xFFFFFF, 0u);
    EXPECT_EQ(first.pixel(50, 30) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(first.pixel(80, 30) & 0xFFFFFF, 0u);
    EXPECT_LT(qGray(first.pixel(125, 36)), 128);
    ASSERT_EQ(second.size(), QSize(72, 216));
    EXPECT_EQ(second.pixel(10, 100) & 0xFFFFFF, 0u);
    EXPECT_EQ(second.pixel(60, 100) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
