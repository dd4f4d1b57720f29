// The texture combo's samples follow the process-wide monochrome switch: the second set of the
// texture library in black and white, else the colour set.
#include "docfixture.h"
#include "vx/document/drawdlg.h"
#include "vx/document/objdraw.h"
#include "vx/document/propsheetobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/testing/testapp.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

// Runs each test with the application started.
class TextureComboSamples : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
    void TearDown() override
    {
        // Both settings outlive a test, so they are put back here even when an assertion has ended
        // the test early. A later test would otherwise draw from this test's bitmaps.
        g_textureMonochrome = 0;
        vx::SetTextureLibraryForTests(nullptr);
    }
};

TEST_F(TextureComboSamples, TheMonochromeSwitchPaintsTheSecondSet)
{
    // Texture 2: colour bitmap 531 red with a blue corner, monochrome bitmap 561 white with one
    // black pixel at (1, 1).
    QImage colour(4, 4, QImage::Format_RGB32);
    colour.fill(qRgb(255, 0, 0));
    colour.setPixel(0, 0, qRgb(0, 0, 255));
    QImage mono(4, 4, QImage::Format_RGB32);
    mono.fill(Qt::white);
    mono.setPixel(1, 1, qRgb(0, 0, 0));
    vx::SetTextureLibraryForTests(doctest::ResourceBuilder()
                                      .Bitmap(531, vx::Dib::FromImage(colour, 24).ToBmpFile())
                                      .Bitmap(561, vx::Dib::FromImage(mono, 24).ToBmpFile())
                                      .Build());
    // The probes are chosen to tell the sets apart: (0, 0) is blue against white, (1, 1) is red
    // against black, and (1, 0) shows the plain ground of either bitmap. A sample drawn shifted or
    // flipped fails as well.
    struct Case {
        int monochrome;
        QRgb at00, at10, at11;
    } cases[] = {{0, qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(255, 0, 0)},
                 {1, qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)}};
    for (const Case& c : cases) {
        g_textureMonochrome = c.monochrome;
        QImage image(16, 16, QImage::Format_RGB32);
        // Green occurs in neither bitmap, so a pixel the combo left unpainted fails in both cases.
        image.fill(qRgb(0, 255, 0));
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&image));
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        CTextureComboBox combo;
        combo.DrawItemContent(&dc, RECT{0, 0, 16, 16}, 2, FALSE);
        // The DC lets go of the image before its pixels are read.
        dc.DeleteDC();
        // Masking drops the alpha byte on both sides, so only the colour counts.
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, c.at00 & 0xFFFFFF) << c.monochrome;
        EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, c.at10 & 0xFFFFFF) << c.monochrome;
        EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, c.at11 & 0xFFFFFF) << c.monochrome;
    }
}

} // namespace
