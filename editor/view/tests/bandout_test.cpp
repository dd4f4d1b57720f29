// Banded page output on printer-like image DCs: the choice between direct and banded output,
// the band sizes, the edge adjustment, the pixels, progress and cancel.
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testapp.h"
#include "vx/document/bandout.h"

#include "printenv.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <memory>

namespace {

// Draws bars whose edges fall on every other pixel column and row, so that a band edge that is
// off by one shows.
class StripesObj : public CVxObj {
public:
    explicit StripesObj(const RECT& r) : CVxObj(r) {}
    void Draw(CDC* dc, UINT flags) override
    {
        lastFlags = flags;
        CBrush black(RGB(0, 0, 0)), red(RGB(200, 0, 0));
        for (int x = m_rect.left; x < m_rect.right; x += 7) {
            RECT r{x, m_rect.top + (x % 50), x + 3, m_rect.bottom - (x % 30)};
            dc->FillRect(&r, (x / 7) % 2 ? &black : &red);
        }
    }
    UINT lastFlags = 0;
};

// A printer page: an image of w x h device pixels at dpi with the label mapping (720 per inch).
struct PrinterPage {
    PrinterPage(int w, int h, int dpi) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        dc.AttachImage(&image, dpi, dpi);
        dc.SetPrinting(TRUE);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
    }
    QImage image;
    CDC dc;
};

struct Screen {
    Screen() : image(1, 1, QImage::Format_RGB32) { dc.AttachImage(&image, 96, 96); }
    QImage image;
    CDC dc;
};

class BandOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        _MEDIARECORD& media = CVXPrinterAccess::Media(printer);
        media.dwPrinterId = 0x4231;
        media.wMediaKind = 2;
        media.lResX = media.lResY = 300;
        CVXPrinterAccess::Resolution(printer, 300, 300);
        doc = std::make_unique<CVxDoc>();
        CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
        sheet.SetPrinter(&printer);
        sheet.m_orientation = 0;
        sheet.m_autoLength = FALSE;
        sheet.m_margins = RECT{};
        sheet.m_width = 720 * 4;
        sheet.m_height = 720 * 9;
        stripes = new StripesObj(RECT{30, 30, 720 * 9 - 30, 720 * 4 - 30});
        doc->GetActivePage()->m_objects.AddTail(stripes);
        stripes->SetDocument(doc.get());
        SheetProfile().directPrint = 0x10000000; // chosen: not direct
        SheetProfile().xBand = 1024;
        SheetProfile().yBand = 512;
        vx::SetPrintAbortProc(nullptr);
        job.m_nDirectPrint = -1;
        job.m_nSheetCount = 1;
    }
    void TearDown() override
    {
        doc->GetActivePage()->m_sheet.SetPrinter(nullptr);
        SheetProfile() = VxSheetProfile{};
        vx::SetPrintAbortProc(nullptr);
        vx::SetMonochromeImages(FALSE);
    }
    CVXPrinter printer;
    std::unique_ptr<CVxDoc> doc;
    StripesObj* stripes = nullptr;
    VxBandJob job;
    Screen screen;
};

TEST_F(BandOutput, DirectOrBandedByTheJobAndTheSetting)
{
    struct Case {
        const char* what;
        BOOL preview;
        int direct;
        DWORD setting;
        BOOL noBanding;
        bool printer;
        bool banded;
    };
    const Case cases[] = {
        {"state -1, setting 0: banded", FALSE, -1, 0x10000000, FALSE, true, true},
        {"state -1, setting never made: direct", FALSE, -1, 0, FALSE, true, false},
        {"state -1, setting 1: direct", FALSE, -1, 0x10000001, FALSE, true, false},
        {"state 1: direct", FALSE, 1, 0x10000000, FALSE, true, false},
        {"state 0: banded", FALSE, 0, 0x10000001, FALSE, true, true},
        {"preview: direct", TRUE, 0, 0x10000000, FALSE, true, false},
        {"no banding: direct", FALSE, 0, 0x10000000, TRUE, true, false},
        {"no printer id: direct", FALSE, 0, 0x10000000, FALSE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->GetActivePage()->m_sheet.SetPrinter(c.printer ? &printer : nullptr);
        SheetProfile().directPrint = c.setting;
        job.m_bPreview = c.preview;
        job.m_nDirectPrint = c.direct;
        job.m_bNoBanding = c.noBanding;
        PrinterPage page(600, 300, 300);
        const VxPageOutput out = vx::PrintPage(doc.get(), &page.dc, &screen.dc, job);
        EXPECT_EQ(out.direct, !c.banded);
        EXPECT_EQ(out.printed, c.banded);
        // Straight onto the printer the objects are told so.
        EXPECT_EQ((stripes->lastFlags & VX_DRAW_DIRECT) != 0, !c.banded);
        EXPECT_EQ(stripes->lastFlags & VX_DRAW_FOCUS, 0u);
    }
}

TEST_F(BandOutput, BandSizesInColourAndMonochrome)
{
    struct Case {
        const char* what;
        BYTE mono;
        int orientation;
        SIZE band;
        int bits;
    };
    // A few bars only: drawing into one-bit bands is slow.
    stripes->m_rect = RECT{30, 30, 100, 100};
    const Case cases[] = {
        {"colour", 0, 0, SIZE{1024, 512}, 24},
        {"monochrome", 1, 0, SIZE{4096, 512}, 1},
        {"colour, turned", 0, 1, SIZE{512, 1024}, 24},
        {"monochrome, turned", 1, 1, SIZE{512, 4096}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->GetActivePage()->m_sheet.m_orientation = c.orientation;
        job.m_bMonoBands = c.mono;
        // 720 dots per inch map one to one: no edge moves. The page is a little larger than a band.
        const int pw = c.band.cx + 10, ph = c.band.cy + 10;
        PrinterPage page(pw, ph, 720);
        const VxPageOutput out = vx::PrintPage(doc.get(), &page.dc, &screen.dc, job);
        ASSERT_FALSE(out.direct);
        EXPECT_EQ(out.bandSize.cx, c.band.cx);
        EXPECT_EQ(out.bandSize.cy, c.band.cy);
        EXPECT_EQ(out.bitsPerPixel, c.bits);
        ASSERT_FALSE(out.bands.empty());
        EXPECT_EQ(CRect(out.bands[0]), CRect(0, 0, c.band.cx, c.band.cy));
        EXPECT_EQ(out.bandsPerPage, 4);
        ASSERT_EQ(out.bands.size(), 4u);
        EXPECT_EQ(CRect(out.bands[3]), CRect(c.band.cx, c.band.cy, pw, ph));
        // Image objects follow the bands' depth.
        EXPECT_EQ(vx::MonochromeImages(), c.mono != 0);
        // The monochrome pass is asked of the objects in monochrome bands only.
        EXPECT_EQ((stripes->lastFlags & VX_DRAW_MONO_BANDS) == VX_DRAW_MONO_BANDS, c.mono != 0);
    }
}

TEST_F(BandOutput, ASmallPageIsOneBandOfItsOwnSize)
{
    PrinterPage page(1000, 300, 300);
    const VxPageOutput out = vx::PrintPage(doc.get(), &page.dc, &screen.dc, job);
    ASSERT_EQ(out.bands.size(), 1u);
    EXPECT_EQ(CRect(out.bands[0]), CRect(0, 0, 1000, 300));
    EXPECT_EQ(out.bandsPerPage, 1);
}

TEST_F(BandOutput, BandEdgesMapExactlyAtAnUnevenResolution)
{
    // 300 dots for 720 units: the first extent from 1024 up whose one-pixel edge survives the
    // round trip.
    PrinterPage page(10, 10, 300);
    for (int extent : {1024, 512, 1000}) {
        const int edge = vx::AdjustBandEdge(&page.dc, extent, false);
        EXPECT_GE(edge, extent);
        EXPECT_LT(edge, extent + 100);
        RECT r{edge, 0, edge + 1, 0};
        page.dc.DPtoLP(&r);
        page.dc.LPtoDP(&r);
        EXPECT_EQ(r.left, edge);
        EXPECT_EQ(r.right, edge + 1);
        EXPECT_EQ(vx::AdjustBandEdge(&page.dc, extent, true), edge);
    }
}

TEST_F(BandOutput, BandedPixelsEqualDirectOnes)
{
    struct Case {
        const char* what;
        int dpi;
        int xBand, yBand;
    };
    // Bands smaller than the page, at a resolution where edges move and at one where they do not.
    const Case cases[] = {{"300 dpi", 300, 256, 128}, {"360 dpi", 360, 300, 100}, {"203 dpi", 203, 200, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SheetProfile().xBand = c.xBand;
        SheetProfile().yBand = c.yBand;
        const int w = 9 * c.dpi, h = 4 * c.dpi;
        PrinterPage banded(w, h, c.dpi), direct(w, h, c.dpi);
        const VxPageOutput out = vx::PrintPage(doc.get(), &banded.dc, &screen.dc, job);
        ASSERT_FALSE(out.direct);
        ASSERT_GT(out.bands.size(), 4u);
        vx::DrawDirect(doc.get(), &direct.dc, nullptr, 0, RenderSettings().drawObject | VX_DRAW_DIRECT, nullptr);
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (banded.image.pixel(x, y) != direct.image.pixel(x, y))
                    ++differ;
        EXPECT_EQ(differ, 0);
        // The bands tile the page without gap or overlap.
        long long area = 0;
        for (const RECT& r : out.bands)
            area += (long long)(r.right - r.left) * (r.bottom - r.top);
        EXPECT_EQ(area, (long long)w * h);
    }
}

TEST_F(BandOutput, CancelEndsThePageAfterTheCurrentBand)
{
    static int asked = 0;
    asked = 0;
    vx::SetPrintAbortProc([](CDC*, int) -> BOOL { return ++asked < 2; });
    // Without objects only the bands ask.
    doc->GetActivePage()->m_objects.RemoveAll();
    delete stripes;
    stripes = nullptr;
    PrinterPage page(3000, 600, 720);
    job.m_nBand = 5;
    const VxPageOutput out = vx::PrintPage(doc.get(), &page.dc, &screen.dc, job);
    EXPECT_TRUE(out.aborted);
    EXPECT_EQ(out.bands.size(), 2u);
    // The job's band counter counts every band begun.
    EXPECT_EQ(job.m_nBand, 7);
}

TEST_F(BandOutput, ProgressAsksTheAbortProcedureOnlyWithSubSteps)
{
    static int asked = 0;
    asked = 0;
    vx::SetPrintAbortProc([](CDC*, int code) -> BOOL {
        ++asked;
        return code == 0 ? FALSE : TRUE;
    });
    VxBandProgress record;
    record.steps = 4;
    record.total = 0;
    EXPECT_TRUE(BandProgress(&record));
    EXPECT_EQ(asked, 0);
    record.total = 3;
    record.done = 1;
    EXPECT_FALSE(BandProgress(&record));
    EXPECT_EQ(asked, 1);
}

} // namespace
