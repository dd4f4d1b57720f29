// The transparent blit on true-colour image DCs.
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/view/blit.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

constexpr COLORREF kGrey = RGB(128, 128, 128);

struct ImageDC {
    ImageDC(int w, int h, QRgb fill) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(fill);
        dc.AttachImage(&image, 96, 96);
    }
    QRgb At(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    QImage image;
    CDC dc;
};

class TransparentBlit : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
};

TEST_F(TransparentBlit, LeavesOutExactlyTheTransparentColour)
{
    // A 4 x 1 source at (2, 1) of a larger picture: grey, grey one step off in each channel
    // order, and red; the rest of the picture is blue and must not be copied.
    ImageDC src(8, 4, qRgb(0, 0, 255));
    src.image.setPixel(2, 1, qRgb(128, 128, 128));
    src.image.setPixel(3, 1, qRgb(129, 128, 128));
    src.image.setPixel(4, 1, qRgb(128, 128, 127));
    src.image.setPixel(5, 1, qRgb(255, 0, 0));
    ImageDC dst(10, 5, qRgb(0, 255, 0));
    DrawTransparentBitmap(&src.dc, &dst.dc, 3, 2, 4, 1, 2, 1, kGrey);
    EXPECT_EQ(dst.At(3, 2), 0x00FF00u);  // transparent: the destination stays
    EXPECT_EQ(dst.At(4, 2), 0x818080u);  // one step off: drawn
    EXPECT_EQ(dst.At(5, 2), 0x80807Fu);
    EXPECT_EQ(dst.At(6, 2), 0xFF0000u);
    // Outside the region nothing changed.
    EXPECT_EQ(dst.At(2, 2), 0x00FF00u);
    EXPECT_EQ(dst.At(7, 2), 0x00FF00u);
    EXPECT_EQ(dst.At(3, 1), 0x00FF00u);
    // The source's background colour is now the transparent colour.
    EXPECT_EQ(src.dc.GetBkColor(), kGrey);
}

TEST_F(TransparentBlit, OpaqueRegionIsACopyAndTransparentRegionNothing)
{
    struct Case {
        const char* what;
        QRgb source;
        QRgb expected;
    };
    const Case cases[] = {{"all opaque", qRgb(10, 20, 30), qRgb(10, 20, 30)}, {"all transparent", qRgb(128, 128, 128), qRgb(1, 2, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageDC src(5, 5, c.source);
        ImageDC dst(5, 5, qRgb(1, 2, 3));
        DrawTransparentBitmap(&src.dc, &dst.dc, 0, 0, 5, 5, 0, 0, kGrey);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(dst.At(x, y), c.expected & 0xFFFFFF) << x << "," << y;
    }
}

TEST_F(TransparentBlit, DestinationColoursMixIntoTheResult)
{
    // Text colour not black, background not white: opaque = picture XOR (destination AND text),
    // transparent = destination AND background.
    ImageDC src(2, 1, qRgb(0x12, 0x34, 0x56));
    src.image.setPixel(1, 0, qRgb(128, 128, 128));
    ImageDC dst(2, 1, qRgb(0xF0, 0x0F, 0xFF));
    dst.dc.SetTextColor(RGB(0x0F, 0xFF, 0x33));
    dst.dc.SetBkColor(RGB(0xCC, 0xF0, 0x0F));
    DrawTransparentBitmap(&src.dc, &dst.dc, 0, 0, 2, 1, 0, 0, kGrey);
    EXPECT_EQ(dst.At(0, 0), quint32(((0x12 ^ (0xF0 & 0x0F)) << 16) | ((0x34 ^ (0x0F & 0xFF)) << 8) | (0x56 ^ (0xFF & 0x33))));
    EXPECT_EQ(dst.At(1, 0), quint32(((0xF0 & 0xCC) << 16) | ((0x0F & 0xF0) << 8) | (0xFF & 0x0F)));
}

} // namespace
