// Text printed into PDF documents stays text: a PDF reader finds the words where they were drawn,
// and what cannot go out as text still shows as outlines.
#include "vx/text/textdraw.h"

#include "text_test_env.h"

#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int kDpi = 300;

std::string Shell(const std::string& command) { return vx::test::CommandOutput(command); }

// A word's box from the reader, in PDF points from the top left of the page.
struct WordBox {
    double xMin = -1, yMin = -1, xMax = -1, yMax = -1;
};
WordBox FindWord(const std::string& bboxHtml, const std::string& word)
{
    const std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + word +
                        "</word>");
    std::smatch m;
    if (!std::regex_search(bboxHtml, m, re)) return {};
    return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

class PdfText : public vxtest::TextTest {
protected:
    void SetUp() override
    {
        vxtest::TextTest::SetUp();
        vx::EnsureTestApplication();
        vx::InstallTextLayer();
        pdf_ = dir_.path() + "/out.pdf";
    }

    // Draws on a DC of a 100 x 50 mm PDF page at 300 dpi and finishes the file.
    void Print(const std::function<void(CDC&)>& draw, bool printer = false)
    {
        CDC dc;
        std::unique_ptr<QPdfWriter> writer;
        std::unique_ptr<QPrinter> qprinter;
        const QPageLayout layout(QPageSize(QSizeF(100, 50), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
        if (printer) {
            qprinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
            qprinter->setOutputFormat(QPrinter::PdfFormat);
            qprinter->setOutputFileName(QString::fromStdString(pdf_));
            qprinter->setResolution(kDpi);
            qprinter->setPageLayout(layout);
            ASSERT_TRUE(dc.AttachPrinter(qprinter.get()));
        } else {
            writer = std::make_unique<QPdfWriter>(QString::fromStdString(pdf_));
            writer->setResolution(kDpi);
            writer->setPageLayout(layout);
            ASSERT_TRUE(dc.AttachPdfWriter(writer.get()));
        }
        dc.SetBkMode(TRANSPARENT);
        draw(dc);
        dc.DeleteDC();
    }
    std::string Text() { return Shell("pdftotext -q '" + pdf_ + "' -"); }
    std::string Boxes() { return Shell("pdftotext -q -bbox '" + pdf_ + "' -"); }
    // The page as the reader paints it, at the DC's resolution.
    QImage Rendered()
    {
        const std::string base = dir_.path() + "/page";
        Shell("pdftoppm -q -r " + std::to_string(kDpi) + " -png -singlefile '" + pdf_ + "' '" + base + "'");
        return QImage(QString::fromStdString(base + ".png"));
    }

    vx::test::TempDir dir_;
    std::string pdf_;
};

// Dark pixels in a rectangle of the image.
int DarkIn(const QImage& img, QRect r)
{
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

void Out(CDC& dc, const LOGFONTW& lf, int x, int y, std::u16string_view s, UINT options = 0)
{
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    CFont* old = dc.SelectObject(&font);
    dc.SetTextAlign(TA_BASELINE);
    dc.ExtTextOut(x, y, options, nullptr, s.data(), int(s.size()));
    dc.SelectObject(old);
}

}  // namespace

// Faces as the label text uses them: by characters, by glyph index, stretched, turned, on a PDF
// writer and on a printer printing to PDF.
TEST_F(PdfText, PlainTextIsFoundInPdf)
{
    struct Case {
        const char16_t* face;
        LONG width;
        LONG escapement;
        bool printer;
        const char* word;
    } cases[] = {
        {u"Liberation Sans", 0, 0, false, "Labeltext"},
        {u"Liberation Serif", 0, 0, true, "Printed"},
        {u"Liberation Sans", 120, 0, false, "Stretched"},
        {u"DejaVu Sans", 0, 900, false, "Turned"},
        {u"OCR B", 0, 0, false, "CFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        LOGFONTW lf = vxtest::Desc(c.face, -120, c.width);
        lf.lfEscapement = c.escapement;
        const std::string w = c.word;
        const std::u16string s(w.begin(), w.end());
        Print([&](CDC& dc) { Out(dc, lf, 200, 560, s); }, c.printer);
        EXPECT_NE(Text().find(c.word), std::string::npos) << Text();
    }
}

TEST_F(PdfText, GlyphIndicesStayTextAtTheirPlace)
{
    auto font = vx::Font::Get(vxtest::Desc(u"Liberation Sans", -120));
    ASSERT_TRUE(font);
    std::u16string glyphs;
    for (char16_t c : std::u16string(u"Glyphs")) glyphs += char16_t(font->GlyphForChar(c));
    Print([&](CDC& dc) { Out(dc, vxtest::Desc(u"Liberation Sans", -120), 300, 450, glyphs, ETO_GLYPH_INDEX); });
    const WordBox box = FindWord(Boxes(), "Glyphs");
    ASSERT_GE(box.xMin, 0) << Boxes();
    // 300 device pixels at 300 dpi are 72 points; the "G" starts a little after its origin.
    EXPECT_NEAR(box.xMin, 72.0 + 0.7, 1.0);
    // The box stands on the baseline at 450 pixels (108 points) and reaches to the descent.
    EXPECT_LT(box.yMin, 108.0);
    EXPECT_GT(box.yMax, 108.0);
}

// Qt has no face for a synthesised bold: the glyphs are outlines, still painted, and a line
// drawn after them under another clip is not cut by the clip of the text.
TEST_F(PdfText, SynthesisedBoldIsPaintedAsOutlines)
{
    LOGFONTW lf = vxtest::Desc(u"IPAGothic", -200);
    lf.lfWeight = 700;
    ASSERT_TRUE(vx::Font::Get(lf)->IsSyntheticBold());
    Print([&](CDC& dc) {
        dc.IntersectClipRect(0, 0, 1000, 500);
        Out(dc, lf, 100, 400, u"Bold");
        dc.SelectClipRgn(nullptr);
        dc.FillSolidRect(100, 520, 300, 40, RGB(0, 0, 0));
    });
    EXPECT_EQ(Text().find("Bold"), std::string::npos);
    const QImage page = Rendered();
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(DarkIn(page, QRect(100, 300, 500, 110)), 500);
    EXPECT_GT(DarkIn(page, QRect(100, 520, 300, 40)), 300 * 40 * 9 / 10);
}

// A vertical face turns its upright (CJK) glyphs a quarter in their cells: those are outlines,
// the Latin glyphs that lie along the line are text beside them.
TEST_F(PdfText, VerticalFaceKeepsTurnedGlyphsAsOutlines)
{
    const LOGFONTW lf = vxtest::Desc(u"@IPAGothic", -160);
    Print([&](CDC& dc) { Out(dc, lf, 100, 400, u"日本AB"); });
    const std::string text = Text();
    EXPECT_EQ(text.find("日本"), std::string::npos) << text;
    EXPECT_NE(text.find("AB"), std::string::npos) << text;
    const QImage page = Rendered();
    ASSERT_FALSE(page.isNull());
    // Both kinds are painted: the two turned cells, and the Latin after them.
    auto f = vx::Font::Get(lf);
    const int cells = 2 * f->GlyphAdvance(f->GlyphForChar(U'日'));
    EXPECT_GT(DarkIn(page, QRect(100, 200, cells, 250)), 200);
    EXPECT_GT(DarkIn(page, QRect(100 + cells, 200, 400, 250)), 50);
}

// Characters placed one by one, as a run's glyphs and a barcode's digits are, land in the PDF
// where each drawn alone lands, whether they go out together or not, under a mapping of 720
// logical units to the inch: by characters and by glyph index, stretched, on uneven steps, and
// on two baselines.
TEST_F(PdfText, CharactersPlacedOneByOneLandWhereEachAloneWould)
{
    struct Case {
        const char* name;
        LONG width;
        bool byIndex;
        int step; // logical units between the points, each next one a unit further
        bool twoLines;
    } cases[] = {
        {"chars", 0, false, 170, false},
        {"indices", 0, true, 173, false},
        {"stretched", 90, false, 181, false},
        {"lines", 0, false, 170, true},
    };
    const std::u16string letters = u"KLMNOP";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LOGFONTW lf = vxtest::Desc(u"Liberation Sans", -80, c.width);
        auto font = vx::Font::Get(lf);
        ASSERT_TRUE(font);
        std::u16string units;
        std::vector<POINT> at;
        for (size_t k = 0; k < letters.size(); ++k) {
            units += c.byIndex ? char16_t(font->GlyphForChar(letters[k])) : letters[k];
            const int line = c.twoLines && k >= 3 ? 1 : 0;
            at.push_back(POINT{LONG(100 + int(k) * c.step + int(k * (k + 1) / 2)), LONG(400 + 200 * line)});
        }
        const UINT options = c.byIndex ? ETO_GLYPH_INDEX : 0;
        // The words the reader finds, each letter alone, in the order drawn.
        auto boxes = [&](bool together) {
            Print([&](CDC& dc) {
                dc.SetMapMode(MM_ANISOTROPIC);
                dc.SetWindowExt(720, 720);
                dc.SetViewportExt(kDpi, kDpi);
                CFont f;
                ASSERT_TRUE(f.CreateFontIndirect(&lf));
                CFont* old = dc.SelectObject(&f);
                dc.SetTextAlign(TA_BASELINE);
                if (together)
                    vx::TextOutEach(dc, options, units.data(), at.data(), units.size());
                else
                    for (size_t k = 0; k < units.size(); ++k)
                        dc.ExtTextOut(at[k].x, at[k].y, options, nullptr, &units[k], 1);
                dc.SelectObject(old);
            });
            const std::string html = Boxes();
            std::vector<WordBox> out;
            for (char16_t l : letters)
                out.push_back(FindWord(html, std::string(1, char(l))));
            return out;
        };
        const std::vector<WordBox> alone = boxes(false), together = boxes(true);
        for (size_t k = 0; k < letters.size(); ++k) {
            ASSERT_GE(alone[k].xMin, 0) << k;
            // Each on the same device pixel: the same place to well under a pixel (0.24 pt).
            EXPECT_NEAR(together[k].xMin, alone[k].xMin, 0.02) << k;
            EXPECT_NEAR(together[k].yMax, alone[k].yMax, 0.02) << k;
        }
    }
}

// Digits placed one by one, as a barcode's readable text is, in one face and then in another
// whose glyphs for them are others: each face's glyphs, so that each line reads as its digits.
TEST_F(PdfText, CharactersPlacedOneByOneTakeTheirOwnFacesGlyphs)
{
    const LOGFONTW sans = vxtest::Desc(u"Liberation Sans", -80, 0);
    const LOGFONTW gothic = vxtest::Desc(u"IPAGothic", -80, 0);
    auto a = vx::Font::Get(sans);
    auto b = vx::Font::Get(gothic);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->GlyphForChar(U'1'), b->GlyphForChar(U'1')) << "the faces must number their digits apart";
    const std::u16string digits = u"0123456789";
    Print([&](CDC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(kDpi, kDpi);
        dc.SetTextAlign(TA_BASELINE);
        int y = 200;
        for (const LOGFONTW* lf : {&sans, &gothic, &sans}) {
            CFont f;
            ASSERT_TRUE(f.CreateFontIndirect(lf));
            CFont* old = dc.SelectObject(&f);
            std::vector<POINT> at;
            for (size_t k = 0; k < digits.size(); ++k)
                at.push_back(POINT{LONG(100 + 60 * int(k)), LONG(y)});
            vx::TextOutEach(dc, 0, digits.data(), at.data(), digits.size());
            dc.SelectObject(old);
            y += 200;
        }
    });
    std::string text = Text();
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
    EXPECT_EQ(text, "012345678901234567890123456789");
}
