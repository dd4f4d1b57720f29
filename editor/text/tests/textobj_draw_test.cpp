// Text objects read from a label file and painted through the text layer: a fixture of the
// sample's kinds of text (accents, two lines, bold, an effect, a numbering area, Japanese)
// against its checked 300 dpi rendering, and the fonts a PDF of it embeds.
#include "font_test_env.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lifecycle.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class TextDrawTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        vx::InstallTextLayer();
        // No printer here: the printer list's complaint answers itself.
        vx::ScriptMessageBoxes({});
        const std::string path = std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/texts.lbx";
        CSummaryInfo summary;
        UINT message = 0;
        m_doc = std::make_unique<CVxDoc>();
        ASSERT_TRUE(OpenLabelFile(*m_doc, CString(vx::FromUtf8(path).c_str()), summary, &message)) << message;
    }
    void TearDown() override
    {
        m_doc.reset();
        vx::ScriptMessageBoxes({}, false);
        FontEnvTest::TearDown();
    }
    // The label at dpi, 720 model units to the inch.
    void Paint(CDC& dc, int dpi)
    {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        m_doc->DrawObjects(&dc, nullptr, nullptr, 0, nullptr);
    }
    static bool Ink(QRgb c) { return qGray(c) < 128; }
    std::unique_ptr<CVxDoc> m_doc;
};

TEST_F(TextDrawTest, FixtureMatchesItsCheckedRendering)
{
    CVxObjList& list = m_doc->GetActivePage()->m_objects;
    ASSERT_EQ(list.GetCount(), 5);
    // The landscape label draws on its 82.2 by 175.7 point area.
    QImage image(822 * 300 / 720, 1757 * 300 / 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    Paint(dc, 300);
    dc.DeleteDC();
    const std::string refPath = std::string(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/texts_300dpi.png";
    if (std::getenv("VX_WRITE_REFERENCE"))
        image.save(QString::fromStdString(refPath));
    QImage ref(QString::fromStdString(refPath));
    ASSERT_FALSE(ref.isNull()) << refPath;
    ASSERT_EQ(ref.size(), image.size());
    // Tolerance: at most 0.5 % of the inked pixels of the reference may differ (glyph edges
    // of another rasteriser version), and the amount of ink within 2 %.
    long refInk = 0, ink = 0, differ = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const bool a = Ink(ref.pixel(x, y)), b = Ink(image.pixel(x, y));
            refInk += a;
            ink += b;
            differ += a != b;
        }
    ASSERT_GT(refInk, 5000);
    EXPECT_LE(differ, refInk / 200) << differ << " of " << refInk;
    EXPECT_NEAR(double(ink), double(refInk), refInk * 0.02);
}

TEST_F(TextDrawTest, PdfEmbedsTheFacesOfTheTexts)
{
    vx::test::TempDir dir;
    const std::string path = dir.path() + "/texts.pdf";
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(720);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(82.2, 175.7), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF()));
        CDC dc;
        ASSERT_TRUE(dc.AttachPdfWriter(&writer));
        Paint(dc, 720);
        dc.DeleteDC();
    }
    const std::string pdf = vx::test::ReadAll(path);
    for (const char* face : {"LiberationSans-Bold", "LiberationSerif", "LiberationMono", "IPAGothic"})
        EXPECT_NE(pdf.find(face), std::string::npos) << face;
    // The plain texts stay text a reader finds; the shadowed one is drawn as outlines.
    std::string text;
    if (FILE* p = popen(("pdftotext -q '" + path + "' -").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        pclose(p);
    }
    for (const char* line : {"Árvíztűrő\ntükörfúrógép", "Első sor\nMásodik sor", "Sorszám: 0042", "日本語のラベル"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

} // namespace

namespace {

TEST_F(TextDrawTest, RangeHighlightUndoesItself)
{
    CVxObjList& list = m_doc->GetActivePage()->m_objects;
    auto* t = DYNAMIC_DOWNCAST(CTextObj, list.GetObjAt(list.GetHeadPosition()));
    ASSERT_TRUE(t);
    QImage image(822 * 300 / 720, 1757 * 300 / 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    Paint(dc, 300);
    const QImage before = image.copy();
    t->DrawRangeHighlight(&dc, 2, 6, FALSE);
    const QImage marked = image.copy();
    t->DrawRangeHighlight(&dc, 6, 2, FALSE);
    dc.DeleteDC();
    EXPECT_NE(marked, before);
    EXPECT_EQ(image, before);
}

} // namespace

namespace {

// Frame-out boxes drawn alone on white, one model unit a pixel.
class FrameOutTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        vx::InstallTextLayer();
    }
    static CVxString* Run(const char16_t* text, int size, int effect)
    {
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(size, size);
        f.m_effect = effect;
        auto* r = new CVxString(f);
        r->Insert(0, reinterpret_cast<const WCHAR*>(text), int(std::char_traits<char16_t>::length(text)));
        return r;
    }
    // The first and last inked rows of a column.
    static std::pair<int, int> InkRows(const QImage& image, int x)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }
};

TEST_F(FrameOutTest, BoxesOfOneLineStandOnOneBaselineWhateverTheInLineAlignment)
{
    for (int align : {VX_INLINE_TOP, VX_INLINE_CENTER, VX_INLINE_BOTTOM}) {
        CTextObj t(RECT{0, 0, 1400, 600});
        t.AppendRun(Run(u"ab", 100, VX_FRAMEOUT));
        t.AppendRun(Run(u"CD", 300, VX_FRAMEOUT));
        t.SyncPlainText();
        t.m_inLineAlignment = align;
        t.RecalcLayout(1, 1, 0);
        auto* small = static_cast<CVxString*>(t.m_displayRuns.GetHead());
        auto* large = static_cast<CVxString*>(t.m_displayRuns.GetTail());
        ASSERT_NE(small->m_ptPos.y, large->m_ptPos.y) << align; // the runs themselves stand apart
        QImage image(1600, 800, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&image));
        t.DrawFrameOutBoxesByLine(&dc, 0);
        dc.DeleteDC();
        const auto a = InkRows(image, small->m_ptPos.x + small->m_cx / 2);
        const auto b = InkRows(image, large->m_ptPos.x + large->m_cx / 2);
        ASSERT_GE(a.first, 0) << align;
        EXPECT_NEAR(a.first, b.first, 2) << align;
        EXPECT_NEAR(a.second, b.second, 2) << align;
        // The shared box is as high as the line.
        EXPECT_GE(b.second - b.first, large->m_cy - 40) << align;
    }
}

TEST_F(FrameOutTest, AnInnerTextLeavesItsBoxToTheTextHoldingIt)
{
    // The inner text takes the frame-out font of the run holding it; drawn as part of the outer
    // text's runs it paints its glyphs alone, as if it had no effect.
    auto paint = [](bool effectOff) {
        CTextObj outer(RECT{0, 0, 1400, 600});
        outer.AppendRun(Run(u"ab ", 200, VX_NOEFFECT));
        auto* inner = new CTextObj(RECT{0, 0, 300, 200});
        inner->AppendRun(Run(u"xy", 200, VX_FRAMEOUT));
        inner->SyncPlainText();
        inner->RecalcLayout(1, 1, 0);
        auto* holder = new CVxString(static_cast<CVxObj*>(inner));
        holder->m_font = static_cast<CVxString*>(inner->m_runs.GetHead())->m_font;
        outer.AppendRun(holder);
        outer.SyncPlainText();
        outer.RecalcLayout(1, 1, 0);
        if (effectOff)
            for (POSITION pos = inner->m_runs.GetHeadPosition(); pos;)
                static_cast<CVxString*>(inner->m_runs.GetNext(pos))->m_font.m_effect = VX_NOEFFECT;
        QImage image(1600, 800, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        dc.AttachImage(&image);
        outer.DrawRuns(&dc, 0, RECT{0, 0, 1600, 800}, 0);
        dc.DeleteDC();
        return image;
    };
    const QImage framed = paint(false);
    const QImage plain = paint(true);
    long ink = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            ink += qGray(plain.pixel(x, y)) < 128;
    ASSERT_GT(ink, 100);
    EXPECT_EQ(framed, plain);
}

} // namespace
