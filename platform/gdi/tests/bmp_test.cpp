/*
 * Encodes small generated pictures to PNG, BMP and JPEG, loads them back and compares the result
 * with what went in. The picture passes from a QImage to a Dib, to encoded bytes or a file, and
 * back to a Dib. Failed loads must leave an empty Dib empty.
 */
#include "vx/gdi/bmp.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage Sample()
{
    QImage img(4, 3, QImage::Format_RGB32);
    // Red follows the column and green the row, so a flipped or transposed picture can't compare
    // equal.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, qRgb(60 * x, 100 * y, 200));
    img.setDotsPerMeterX(11811);  // 300 dpi
    img.setDotsPerMeterY(5906);   // 150 dpi
    return img;
}

TEST(BmpCodec, PngAndBmpKeepPixelsAndResolution)
{
    const vx::Dib d = vx::Dib::FromImage(Sample());
    EXPECT_EQ(d.Header().biXPelsPerMeter, 11811);
    for (vx::ImageFormat f : {vx::ImageFormat::Png, vx::ImageFormat::Bmp}) {
        const std::vector<BYTE> bytes = vx::EncodeImage(d, f);
        ASSERT_FALSE(bytes.empty());
        vx::Dib back;
        ASSERT_TRUE(vx::LoadImageMemory(bytes.data(), bytes.size(), back));
        EXPECT_EQ(back.ToImage().convertToFormat(QImage::Format_RGB32), Sample().convertToFormat(QImage::Format_RGB32));
        // PNG keeps whole dots per metre.
        EXPECT_NEAR(back.Header().biXPelsPerMeter, 11811, 1);
        EXPECT_NEAR(back.Header().biYPelsPerMeter, 5906, 1);
    }
}

// A picture whose decoded rows pass the caller's limit is refused, whatever its format.
TEST(BmpCodec, MemoryLimitOnDecodedRows)
{
    const vx::Dib d = vx::Dib::FromImage(Sample());
    const std::uint64_t rows = 3 * 12;  // 24 bits, rows of 12 bytes
    for (vx::ImageFormat f : {vx::ImageFormat::Png, vx::ImageFormat::Bmp}) {
        const std::vector<BYTE> bytes = vx::EncodeImage(d, f);
        vx::Dib back;
        // The limit is inclusive: 35 bytes refuse the 36 bytes of rows, 36 accept them. The
        // refused load must leave back null.
        EXPECT_FALSE(vx::LoadImageMemory(bytes.data(), bytes.size(), back, rows - 1));
        EXPECT_TRUE(back.IsNull());
        ASSERT_TRUE(vx::LoadImageMemory(bytes.data(), bytes.size(), back, rows));
        EXPECT_EQ(back.Bits().size(), rows);
    }
}

TEST(BmpCodec, JpegFileRoundTripAndRefusals)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.jpg");
    QImage flat(8, 8, QImage::Format_RGB32);
    flat.fill(qRgb(20, 120, 200));  // one colour: JPEG's chroma subsampling keeps it
    const vx::Dib d = vx::Dib::FromImage(flat);
    ASSERT_TRUE(vx::SaveImageFile(d, path, vx::ImageFormat::Jpeg, 95));
    vx::Dib back;
    ASSERT_TRUE(vx::LoadImageFile(path, back));
    EXPECT_EQ(back.Width(), 8);
    EXPECT_EQ(back.Height(), 8);
    // JPEG is lossy, so colours are compared within 6 steps, whereas PNG and BMP must match
    // exactly.
    EXPECT_NEAR(qRed(back.Pixel(3, 5)), 20, 6);
    EXPECT_NEAR(qBlue(back.Pixel(3, 5)), 200, 6);

    vx::Dib none;
    EXPECT_FALSE(vx::LoadImageFile(dir.filePath("missing.png"), none));
    const char junk[] = "not a picture at all";
    EXPECT_FALSE(vx::LoadImageMemory(junk, sizeof junk, none));
    // Dropping the literal's terminator leaves 14 bytes, the length of a BMP file header with no
    // info header behind it.
    const char badBmp[] = "BM\0\0\0\0\0\0\0\0\x36\0\0\0";
    EXPECT_FALSE(vx::LoadImageMemory(badBmp, sizeof badBmp - 1, none));
    EXPECT_TRUE(none.IsNull());
}

} // namespace
