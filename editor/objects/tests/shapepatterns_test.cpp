// The texture bitmaps the shape library carries: ids, file bytes, and a texture fill drawn from
// them.
#include "vx/document/objdraw.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

class ShapePatterns : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib = vx::ResourceLibrary::Load(VxTestPath("SHAPE_LIBRARY"));
        ASSERT_TRUE(lib);
    }
    void TearDown() override { vx::SetTextureLibraryForTests(nullptr); }
    const std::vector<BYTE>& Bitmap(UINT id)
    {
        static const std::vector<BYTE> none;
        const std::vector<BYTE>* bytes = lib->FindBitmap(id);
        return bytes ? *bytes : none;
    }
    std::shared_ptr<vx::ResourceLibrary> lib;
};

void Put32(std::vector<BYTE>& o, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        o.push_back(BYTE((v >> (8 * i)) & 0xFF));
}

// The headers as the BMP format lays them out for a 32 x 32 tile.
std::vector<BYTE> Header(unsigned bits, unsigned paletteBytes, unsigned rowBytes)
{
    const unsigned offset = 54 + paletteBytes;
    std::vector<BYTE> o = {'B', 'M'};
    Put32(o, offset + rowBytes);
    Put32(o, 0);
    Put32(o, offset);
    Put32(o, 40);
    Put32(o, 32);
    Put32(o, 32);
    o.insert(o.end(), {1, 0, BYTE(bits), 0});
    Put32(o, 0);
    Put32(o, rowBytes);
    Put32(o, 2835);
    Put32(o, 2835);
    Put32(o, paletteBytes / 4);
    Put32(o, 0);
    return o;
}

TEST_F(ShapePatterns, SixtyBitmapsColourThenMonochrome)
{
    for (UINT id = 530; id < 590; ++id) {
        const std::vector<BYTE>& bytes = Bitmap(id);
        ASSERT_FALSE(bytes.empty()) << id;
        vx::Dib dib;
        ASSERT_EQ(dib.ReadBmpFile(bytes.data(), bytes.size()), vx::DibError::None) << id;
        const QImage image = dib.ToImage();
        EXPECT_EQ(image.size(), QSize(32, 32)) << id;
        EXPECT_EQ(bytes[28], id < 560 ? 24 : 1) << id; // bits per pixel
    }
    EXPECT_TRUE(Bitmap(529).empty());
    EXPECT_TRUE(Bitmap(590).empty());
    // Thirty different pictures in each set.
    std::set<std::vector<BYTE>> colour, mono;
    for (UINT n = 0; n < 30; ++n) {
        colour.insert(Bitmap(530 + n));
        mono.insert(Bitmap(560 + n));
    }
    EXPECT_EQ(colour.size(), 30u);
    EXPECT_EQ(mono.size(), 30u);
}

TEST_F(ShapePatterns, MonochromeChecksByteForByte)
{
    // Texture 1: checks of 4 pixels, ink (palette index 0, black) where (x / 4 + y / 4) is odd;
    // rows bottom-up, 4 bytes each.
    std::vector<BYTE> expected = Header(1, 8, 128);
    expected.insert(expected.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    for (int y = 31; y >= 0; --y)
        for (int i = 0; i < 4; ++i)
            expected.push_back((y / 4) % 2 ? 0x0F : 0xF0);
    EXPECT_EQ(Bitmap(560), expected);
}

TEST_F(ShapePatterns, ColourTexturesShadeBetweenTheirTwoColours)
{
    struct Case {
        UINT id;
        int x, y;
        BYTE r, g, b;
    } cases[] = {
        {530, 0, 0, 250, 246, 230}, // texture 1, checks of 4: light at the top-left
        {530, 4, 0, 150, 40, 40},   // dark in the next check
        {530, 4, 4, 250, 246, 230},
        {540, 4, 0, 230, 250, 246}, // texture 11: checks of 8, the colour channels turned
        {540, 8, 0, 40, 150, 40},
        {550, 16, 0, 40, 40, 150},  // texture 21: checks of 16, turned again
        {531, 0, 0, 30, 70, 160},   // texture 2, diagonal stripes: dark where (x + y) mod 8 < 4
        {531, 4, 0, 167, 187, 224}, // and a third of the way to it elsewhere
    };
    const std::vector<BYTE> header = Header(24, 0, 3072);
    for (const Case& c : cases) {
        const std::vector<BYTE>& bytes = Bitmap(c.id);
        ASSERT_EQ(bytes.size(), 54u + 3072u) << c.id;
        EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin())) << c.id;
        // Bottom-up rows of 96 bytes, blue, green, red.
        const size_t at = 54 + size_t(31 - c.y) * 96 + size_t(c.x) * 3;
        EXPECT_EQ(bytes[at + 2], c.r) << c.id << " " << c.x << "," << c.y;
        EXPECT_EQ(bytes[at + 1], c.g) << c.id << " " << c.x << "," << c.y;
        EXPECT_EQ(bytes[at], c.b) << c.id << " " << c.x << "," << c.y;
    }
}

TEST_F(ShapePatterns, ATextureFillTilesTheLibrarysBitmap)
{
    vx::EnsureTestApplication();
    vx::SetTextureLibraryForTests(lib);
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    FillRectWithTexture(&dc, RECT{0, 0, 80, 40}, 1, nullptr, FALSE);
    dc.DeleteDC();
    const QRgb light = qRgb(250, 246, 230), dark = qRgb(150, 40, 40);
    EXPECT_EQ(image.pixel(1, 1), light);
    EXPECT_EQ(image.pixel(5, 1), dark);
    EXPECT_EQ(image.pixel(33, 1), light); // the next tile
    EXPECT_EQ(image.pixel(37, 33), dark);
}

} // namespace
