// Drawing a label page: the paper with its decorations against checked reference images, the
// draw flags handed to the objects, label images and page thumbnails.
#include "docenv.h"
#include "docfixture.h"
#include "vx/document/render.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/printer/vxprinter.h"
#include "vx/document/vxobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <cstdlib>
#include <vector>

namespace {

// An object that notes the flags it was drawn with and paints its rectangle black.
class FlagObj : public CVxObj {
public:
    explicit FlagObj(const RECT& r) : CVxObj(r) {}
    void Draw(CDC* dc, UINT flags) override
    {
        drawn.push_back(flags);
        dc->FillSolidRect(&m_rect, 0);
    }
    std::vector<UINT> drawn;
};

constexpr int kDpi = 300;
constexpr COLORREF kWorkspace = 0x808080;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        RenderSettings() = VxRenderSettings{};
        // The media name is written in the display unit: the references show inches.
        m_unit = GetDisplayUnit(TRUE);
        SetDisplayUnit(1);
        // A 180 dpi tape printer (sample values) whose medium is 24 mm wide and 100 mm long.
        CVXPrinterAccess::Fill(printer, 0x4231, 3, 0, 180, 0);
        _MEDIARECORD& media = CVXPrinterAccess::Media(printer);
        media.lMinWidth = 170;
        media.lMinLength = 90;
        media.lMaxWidth = 170;
        media.lMaxLength = 709;
        Sheet().SetPrinter(&printer);
        Sheet().m_mediaKind = 3;
        Sheet().m_width = 680;  // 24 mm
        Sheet().m_height = 1134; // 40 mm
        Sheet().m_orientation = 1;
        Sheet().m_autoLength = FALSE;
        Sheet().m_margins = RECT{57, 57, 57, 57};
        Sheet().m_monochrome = FALSE;
        Sheet().m_theme = 0;
    }
    void TearDown() override
    {
        Sheet().SetPrinter(nullptr);
        SetDisplayUnit(m_unit);
        vx::SetThemeDrawing(nullptr);
    }
    CLayoutSheet& Sheet() { return doc.GetActivePage()->m_sheet; }

    // The paper at 300 dpi on the workspace colour, the label's top-left at (60, 80) pixels.
    QImage Render(UINT mask, int width = 400, int height = 700)
    {
        doc.m_cachedSheetRect = RECT{};
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(QColor(GetRValue(kWorkspace), GetGValue(kWorkspace), GetBValue(kWorkspace)));
        CDC dc;
        dc.AttachImage(&img, kDpi, kDpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(kDpi, kDpi);
        dc.SetViewportOrg(60, 80);
        doc.SetPaperColors(&dc);
        doc.DrawPaper(&dc, nullptr, mask, TRUE);
        dc.DeleteDC();
        return img;
    }

    CVXPrinter printer;
    CVxDoc doc;
    int m_unit = 0;
};

QString DataPath(const char* name)
{
    return QString::fromUtf8(VxTestPath("VX_TEST_SOURCE_DIR")) + "/data/" + name;
}

// Pixels whose channels differ by more than 24 count as off; at most 0.5 % may be off (anti-
// aliased text edges). VX_RENDER_WRITE_REFERENCES=1 writes the references anew.
void ExpectMatchesReference(const QImage& actual, const char* name)
{
    const QString path = DataPath(name);
    if (const char* w = std::getenv("VX_RENDER_WRITE_REFERENCES"); w && *w == '1') {
        ASSERT_TRUE(actual.save(path, "PNG")) << path.toStdString();
        return;
    }
    const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << path.toStdString();
    ASSERT_EQ(actual.size(), expected.size()) << name;
    int off = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), b = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 ||
                std::abs(qBlue(a) - qBlue(b)) > 24)
                ++off;
        }
    EXPECT_LE(off, actual.width() * actual.height() / 200) << name;
}

COLORREF At(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

TEST_F(RenderTest, PaperDecorationsMatchTheReferences)
{
    Sheet().m_split = 1;
    ExpectMatchesReference(Render(0), "render_mask0.png");
    ExpectMatchesReference(Render(VX_PAPER_OUTLINE | VX_PAPER_GUIDES), "render_margins.png");
    ExpectMatchesReference(Render(VX_PAPER_OUTLINE | VX_PAPER_DROP_SHADOW), "render_shadow.png");
    Sheet().m_autoLength = TRUE;
    ExpectMatchesReference(Render(VX_PAPER_OUTLINE | VX_PAPER_REST_OF_MEDIA), "render_autolength.png");
    Sheet().m_autoLength = FALSE;
    Sheet().m_split = 2;
    Sheet().m_printableInset = RECT{20, 20, 20, 20};
    ExpectMatchesReference(Render(0x3FF), "render_full.png");
    // A round label with a round hole: the ring outside its printable circle and the hole
    // turn grey, no shadows.
    Sheet().m_split = 1;
    Sheet().m_height = 680;
    Sheet().m_options = 0x200 | 0x400;
    Sheet().m_minMargins = RECT{40, 40, 40, 40};
    Sheet().m_holeInset = RECT{280, 280, 280, 280};
    ExpectMatchesReference(Render(VX_PAPER_SCREEN), "render_round.png");
}

TEST_F(RenderTest, MaskZeroDrawsOnlyTheBackgroundObject)
{
    const QImage img = Render(0);
    // The background object draws nothing of its own: the workspace stays everywhere.
    for (QPoint p : {QPoint(60, 80), QPoint(150, 300), QPoint(5, 5)})
        EXPECT_EQ(At(img, p.x(), p.y()), kWorkspace);
    const QImage filled = Render(VX_PAPER_OUTLINE);
    EXPECT_EQ(At(filled, 150, 300), 0xFFFFFFu);
}

TEST_F(RenderTest, SplitLinesAndMarginFrame)
{
    // 680 units = 283 px wide at 300 dpi; split lines stand at thirds of the background.
    // The halftone shows every other pixel of a line, so two rows are looked at.
    auto darkColumns = [](const QImage& img, int y) {
        std::vector<int> xs;
        for (int x = 62; x < 60 + 281; ++x)
            if (At(img, x, y) != 0xFFFFFFu || At(img, x, y + 1) != 0xFFFFFFu)
                xs.push_back(x);
        return xs;
    };
    Sheet().m_margins = RECT{};
    Sheet().m_split = 1;
    EXPECT_TRUE(darkColumns(Render(VX_PAPER_GUIDES), 300).empty());
    Sheet().m_split = 3;
    const std::vector<int> lines = darkColumns(Render(VX_PAPER_GUIDES), 301);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], 60 + MulDiv(283, 1, 3));
    EXPECT_EQ(lines[1], 60 + MulDiv(283, 2, 3));
}

TEST_F(RenderTest, GreyChoicesFollowThePaperColour)
{
    auto& cuts = doc.GetActivePage()->m_cutlines;
    cuts.SetDocument(&doc);
    Sheet().m_mediaKind = 0; // cut lines divide tape media only
    cuts.m_positions.Add(567);
    cuts.CollectCuts();
    const int y = 80 + MulDiv(567, kDpi, 720);
    Sheet().m_monochrome = TRUE;
    struct Case {
        COLORREF paper;
        COLORREF cutLine;
        COLORREF outline;
    } cases[] = {
        {0xFFFFFF, 0x808080, 0x696969},
        {0x808080, 0xC0C0C0, 0x696969}, // a byte of 0x80 turns grey-1 light
        {0x696969, 0x808080, 0xC0C0C0}, // the shadow colour on its own paper: the workspace's
    };
    for (const auto& c : cases) {
        Sheet().m_paperColor = c.paper;
        const QImage img = Render(VX_PAPER_OUTLINE | VX_PAPER_CUT_LINES);
        EXPECT_EQ(At(img, 150, y), c.cutLine) << std::hex << c.paper;
        EXPECT_EQ(At(img, 60, 300), c.outline) << std::hex << c.paper;
        EXPECT_EQ(At(img, 150, 300), c.paper) << std::hex << c.paper;
    }
    cuts.m_positions.RemoveAll();
    cuts.CollectCuts();
}

TEST_F(RenderTest, RoundLabelsGetNoShadows)
{
    Sheet().m_options = 0x200;
    Sheet().m_height = 680;
    const QImage img = Render(VX_PAPER_OUTLINE | VX_PAPER_DROP_SHADOW | VX_PAPER_STACK_SHADOW);
    // Below-right of the label, where a shadow would fall, the workspace stays.
    EXPECT_EQ(At(img, 60 + 283 + 5, 80 + 283 + 5), kWorkspace);
    // The corners of the paper rectangle lie outside the circle.
    EXPECT_EQ(At(img, 62, 82), kWorkspace);
    EXPECT_EQ(At(img, 60 + 141, 80 + 141), 0xFFFFFFu);
    Sheet().m_options = 0;
    const QImage plain = Render(VX_PAPER_OUTLINE | VX_PAPER_DROP_SHADOW);
    EXPECT_NE(At(plain, 60 + 283 + 5, 80 + 283 + 5), kWorkspace);
}

// A theme set that holds theme 4 and draws it as a flat colour around the paper.
class FlatTheme : public IVxThemeDrawing {
public:
    BOOL HasTheme(const CLayoutSheet&, int theme) override { return theme == 4; }
    DWORD GetBkgrThemeFlags(const CLayoutSheet&, int) override { return flags; }
    void DrawBkgrTheme(CDC*, int, const RECT&, const RECT*, COLORREF surround) override
    {
        ++drawn;
        lastSurround = surround;
    }
    DWORD flags = 0;
    int drawn = 0;
    COLORREF lastSurround = 0;
};

TEST_F(RenderTest, ShownThemeSuppressesTheShadowsAndGreysTheOutline)
{
    FlatTheme theme;
    vx::SetThemeDrawing(&theme);
    Sheet().m_mediaKind = 0; // themes belong to tape media
    Sheet().m_theme = 4;
    RenderSettings().bkgrColor = 0x123456;
    const UINT mask = VX_PAPER_THEME | VX_PAPER_OUTLINE | VX_PAPER_DROP_SHADOW | VX_PAPER_STACK_SHADOW;
    const QImage img = Render(mask);
    EXPECT_EQ(theme.drawn, 1);
    EXPECT_EQ(theme.lastSurround, 0x123456u);
    EXPECT_EQ(At(img, 60, 300), 0x808080u);                    // grey-1 outline
    EXPECT_EQ(At(img, 60 + 283 + 3, 80 + 472 + 3), kWorkspace); // no shadow
    // A theme whose flags say it is not drawn with the label counts as not shown.
    theme.flags = 0x1000;
    const QImage plain = Render(mask);
    EXPECT_EQ(theme.drawn, 1);
    EXPECT_EQ(At(plain, 60, 300), 0x696969u);
    EXPECT_NE(At(plain, 60 + 283 + 3, 80 + 472 + 3), kWorkspace);
    vx::SetThemeDrawing(nullptr);
}

TEST_F(RenderTest, WideDieCutLabelsAreDrawnAsPlainRectangles)
{
    Sheet().m_options = 0x18;
    Sheet().m_margins = RECT{40, 40, 40, 40};
    const QImage rounded = Render(VX_PAPER_OUTLINE);
    EXPECT_EQ(At(rounded, 60, 80), kWorkspace); // the corner is cut off
    Sheet().m_width = 0x8000;
    Sheet().m_height = 680;
    const QImage wide = Render(VX_PAPER_OUTLINE);
    EXPECT_NE(At(wide, 60, 80), kWorkspace);
}

TEST_F(RenderTest, CutLinesFrameTheLabelCells)
{
    auto& cuts = doc.GetActivePage()->m_cutlines;
    cuts.SetDocument(&doc);
    Sheet().m_mediaKind = 0; // cut lines divide tape media only
    cuts.m_positions.Add(567); // 20 mm down the portrait label
    cuts.CollectCuts();
    Sheet().m_margins = RECT{57, 57, 57, 57};
    const QImage img = Render(VX_PAPER_CUT_LINES | VX_PAPER_GUIDES);
    const int y = 80 + MulDiv(567, kDpi, 720);
    EXPECT_EQ(At(img, 150, y), 0x808080u); // the cut line in grey-1
    // Two cells framed: the margin frame is not drawn across the cut line, so the left
    // margin edge shows a gap at the cut.
    const int marginX = 60 + MulDiv(57, kDpi, 720);
    int frameRows = 0;
    for (int yy = 80 + 24; yy < 80 + 472 - 24; ++yy)
        if (At(img, marginX, yy) != 0xFFFFFFu)
            ++frameRows;
    EXPECT_GT(frameRows, 100);
    cuts.m_positions.RemoveAll();
    cuts.CollectCuts();
}

TEST_F(RenderTest, DrawObjectsFlagsOnScreen)
{
    auto* obj = new FlagObj(RECT{100, 100, 300, 300});
    doc.AddObject(obj, FALSE, 1);
    QImage img(300, 300, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&img, kDpi, kDpi);
    struct Case {
        const char* what;
        UINT flags;
        BOOL listGiven;
        BOOL mono;
        UINT expected;
    } cases[] = {
        {"setting, page list", VX_DRAW_DEFAULT, FALSE, FALSE, 0x4041A | 0x80000},
        {"list clears the low bits", 0x1F, TRUE, FALSE, 0x10},
        {"field mark adds the badge", 0x08, FALSE, FALSE, 0x80008},
        {"monochrome", 0, FALSE, TRUE, 0x40},
    };
    for (const auto& c : cases) {
        obj->drawn.clear();
        Sheet().m_monochrome = c.mono;
        doc.DrawObjects(&dc, c.listGiven ? doc.GetObjectList() : nullptr, nullptr, c.flags, nullptr);
        ASSERT_EQ(obj->drawn.size(), 1u) << c.what;
        EXPECT_EQ(obj->drawn[0], c.expected) << c.what;
    }
    // A clip that misses the object skips it; the progress record counts what meets the clip.
    obj->drawn.clear();
    const RECT away{400, 400, 500, 500};
    doc.DrawObjects(&dc, nullptr, &away, 0, nullptr);
    EXPECT_TRUE(obj->drawn.empty());
    VxDrawProgress progress;
    static int calls;
    calls = 0;
    progress.callback = [](VxDrawProgress*) { ++calls; };
    progress.done = 7;
    doc.DrawObjects(&dc, nullptr, nullptr, 0, &progress);
    EXPECT_EQ(progress.total, 1);
    EXPECT_EQ(progress.done, 1);
    EXPECT_EQ(calls, 1);
}

TEST_F(RenderTest, DrawObjectsWhilePrinting)
{
    auto* obj = new FlagObj(RECT{0, 0, 680, 1134});
    doc.AddObject(obj, FALSE, 1);
    QImage img(400, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    CDC dc;
    dc.AttachImage(&img, kDpi, kDpi);
    dc.SetPrinting(TRUE);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(kDpi, kDpi);
    SheetProfile().directPrint = 0;
    doc.DrawObjects(&dc, nullptr, nullptr, VX_DRAW_DEFAULT, nullptr);
    ASSERT_EQ(obj->drawn.size(), 1u);
    // No marks and field values; the sample printer has an id, so no 0x200.
    EXPECT_EQ(obj->drawn[0], 0x4041Au | 0x30 | 0x80000);
    // The object is clipped to the margins widened by one unit.
    EXPECT_EQ(At(img, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(At(img, 30, 30), 0u);
    dc.DeleteDC();

    // Without a printer id the default flags gain 0x200.
    Sheet().SetPrinter(nullptr);
    obj->drawn.clear();
    QImage img2(400, 600, QImage::Format_RGB32);
    CDC dc2;
    dc2.AttachImage(&img2, kDpi, kDpi);
    dc2.SetPrinting(TRUE);
    doc.DrawObjects(&dc2, nullptr, nullptr, VX_DRAW_DEFAULT, nullptr);
    ASSERT_EQ(obj->drawn.size(), 1u);
    EXPECT_TRUE(obj->drawn[0] & 0x200);
    obj->drawn.clear();
    doc.DrawObjects(&dc2, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(obj->drawn[0] & 0x200);
}

TEST_F(RenderTest, PrinterResolutionCorrections)
{
    struct Case {
        int x, y;
        UINT flags;
    } cases[] = {{300, 600, 0x800}, {180, 360, 0x100000}, {300, 300, 0}, {226, 240, 0x800}, {225, 450, 0x100000}};
    for (const auto& c : cases)
        EXPECT_EQ(VxPrinterResolutionDrawFlags(c.x, c.y), c.flags) << c.x << "x" << c.y;
}

TEST_F(RenderTest, RenderToBitmapSizesAndDimension)
{
    auto* obj = new FlagObj(RECT{0, 0, 360, 360});
    doc.AddObject(obj, FALSE, 1);
    std::unique_ptr<CBitmap> bmp(doc.RenderToBitmap(RECT{0, 0, 720, 360}, nullptr, CSize(300, 300), 0));
    ASSERT_TRUE(bmp);
    BITMAP info{};
    bmp->GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 300);
    EXPECT_EQ(info.bmHeight, 150);
    EXPECT_EQ(bmp->GetBitmapDimension(), CSize(254, 127));
    const QImage img = bmp->ToImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(At(img, 10, 10), 0u);             // the object
    EXPECT_EQ(At(img, 200, 10), 0xFFFFFFu);     // white around it
    // The page list is handed over, so the low flags go; monochrome adds 0x140.
    ASSERT_EQ(obj->drawn.size(), 1u);
    EXPECT_EQ(obj->drawn[0], 0x4041Au & ~0x0Fu); // the field mark went, so no badge
    obj->drawn.clear();
    bmp.reset(doc.RenderToBitmap(RECT{0, 0, 720, 360}, nullptr, CSize(300, 300), VX_RENDER_MONOCHROME | VX_RENDER_TABLE));
    ASSERT_EQ(obj->drawn.size(), 1u);
    EXPECT_EQ(obj->drawn[0] & 0x10140u, 0x10140u);
    // An offset rectangle moves the origin: the object is left of it.
    obj->drawn.clear();
    bmp.reset(doc.RenderToBitmap(RECT{360, 0, 720, 360}, nullptr, CSize(300, 300), 0));
    EXPECT_TRUE(obj->drawn.empty());
    EXPECT_FALSE(doc.RenderToBitmap(RECT{0, 0, 0, 0}, nullptr, CSize(300, 300), 0));
}

TEST_F(RenderTest, ThumbnailFlagsPerObject)
{
    auto* locked = new FlagObj(RECT{0, 0, 100, 100});
    locked->m_lock = VX_LOCK_TEXT;
    auto* free = new FlagObj(RECT{0, 0, 100, 100});
    free->m_lock = 0;
    doc.AddObject(locked, FALSE, 1);
    doc.AddObject(free, FALSE, 1);
    QImage img(200, 200, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&img, 96, 96);
    RenderSettings().drawObject = 0x4041A; // carries 0x08
    doc.DrawPageThumbnail(&dc, nullptr, 0x01, 0x80000);
    ASSERT_EQ(locked->drawn.size(), 1u);
    ASSERT_EQ(free->drawn.size(), 1u);
    EXPECT_EQ(locked->drawn[0], 0u);   // 0x01 dropped by the lock, no field mark for it
    EXPECT_EQ(free->drawn[0], 0x09u);  // field mark added, badge removed by the caller
    RenderSettings().drawObject = 0;
    free->drawn.clear();
    doc.DrawPageThumbnail(&dc, nullptr, VX_DRAW_DEFAULT, 0);
    EXPECT_EQ(free->drawn[0], 0u);
}

} // namespace
