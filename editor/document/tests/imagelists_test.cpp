// Image lists from bitmap strips of the resource library, and mirroring for right-to-left.
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/testing/testapp.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <memory>
#include <vector>

namespace {

constexpr UINT kStripId = 700;
// Opaque 192,192,192. The strip's other pixels can't match it: their red ends at 40 * 3 + 14 = 134
// and their blue is 7.
constexpr QRgb kGrey = 0xFFC0C0C0;

// A 64 x 16 strip: four 16 x 16 cells whose pixels encode cell, column and row; the last
// column of every cell is the mask grey.
QImage Strip()
{
    QImage strip(64, 16, QImage::Format_RGB32);
    // Pixel (37, 3) lies in cell 2, column 5 and gets red 85, green 30, blue 7. The step of 40 is
    // wider than a cell's 16 columns, so no two cells share a red value.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            strip.setPixel(x, y, x % 16 == 15 ? kGrey : qRgb(40 * (x / 16) + x % 16, 10 * y, 7));
    return strip;
}

// Builds a resource library with a single entry in memory: a 12-byte header, then a 16-bit 6, the
// id, the byte count and the BMP bytes. Numbers go in low byte first, so id 700 is stored as BC 02
// 00 00.
std::shared_ptr<vx::ResourceLibrary> Library(const QImage& bitmap)
{
    std::vector<BYTE> b = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 1, 0, 0, 0};
    auto u16 = [&](unsigned v) {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const std::vector<BYTE> bmp = vx::Dib::FromImage(bitmap, 24).ToBmpFile();
    u16(6);
    u32(kStripId);
    u32(unsigned(bmp.size()));
    b.insert(b.end(), bmp.begin(), bmp.end());
    return vx::ResourceLibrary::FromData(b.data(), b.size());
}

// Each test starts with the strip as the current resource library. TearDown unsets it, also when a
// test has put another library in its place.
class VxImageLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        lib_ = Library(Strip());
        ASSERT_TRUE(lib_);
        vx::SetResourceLibrary(lib_);
    }
    void TearDown() override { vx::SetResourceLibrary(nullptr); }
    std::shared_ptr<vx::ResourceLibrary> lib_;
};

TEST_F(VxImageLists, SquareCellsByDefaultWithTheGreyMaskedOut)
{
    CImageList list;
    // A count of 0 leaves the cell width to the loader, which takes the bitmap's height: 64 / 16 =
    // 4 cells.
    ASSERT_TRUE(LoadImageListFromBitmap(list, kStripId, false, 0));
    EXPECT_EQ(list.GetImageCount(), 4);
    int cx = 0, cy = 0;
    ASSERT_TRUE(list.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    const QImage strip = Strip();
    for (int i = 0; i < 4; ++i) {
        const QImage img = vx::ImageListImage(list, i);
        ASSERT_FALSE(img.isNull());
        // The expected value has full alpha, so a cell pixel that lost its opacity fails here even
        // if its colour is right.
        EXPECT_EQ(img.pixel(0, 3), strip.pixel(16 * i, 3) | 0xFF000000u) << i;
        EXPECT_EQ(img.pixel(9, 12), strip.pixel(16 * i + 9, 12) | 0xFF000000u) << i;
        EXPECT_EQ(qAlpha(img.pixel(15, 5)), 0) << i;
    }
}

TEST_F(VxImageLists, MirrorFlipsEachCellInItsOwnPlace)
{
    CImageList list;
    ASSERT_TRUE(LoadImageListFromBitmap(list, kStripId, true, 4));
    ASSERT_EQ(list.GetImageCount(), 4);
    const QImage strip = Strip();
    for (int i = 0; i < 4; ++i) {
        const QImage img = vx::ImageListImage(list, i);
        ASSERT_FALSE(img.isNull());
        // Column x must come from column 15 - x of the same cell i, so the order of the cells
        // stays. Column 0 is left out because it receives the masked grey, which is checked by its
        // alpha below.
        for (int x = 1; x < 16; ++x)
            EXPECT_EQ(img.pixel(x, 6), strip.pixel(16 * i + 15 - x, 6) | 0xFF000000u) << i << "," << x;
        EXPECT_EQ(qAlpha(img.pixel(0, 6)), 0) << i; // the grey column moved to the left
    }
}

TEST_F(VxImageLists, GivenCountSetsTheCellWidth)
{
    CImageList list;
    ASSERT_TRUE(LoadImageListFromBitmap(list, kStripId, false, 2));
    int cx = 0, cy = 0;
    ASSERT_TRUE(list.GetIconSize(&cx, &cy));
    // 64 / 2 = 32: a given count divides the width, and the cells need not be square.
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 16);
    EXPECT_EQ(list.GetImageCount(), 2);
}

TEST_F(VxImageLists, FailuresLeaveTheListEmpty)
{
    CImageList list;
    // The list is filled first, so the null handles below show that a failed load also drops the
    // earlier images.
    ASSERT_TRUE(LoadImageListFromBitmap(list, kStripId, false, 0));
    EXPECT_FALSE(LoadImageListFromBitmap(list, kStripId + 1, false, 0)); // no such bitmap
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
    // 64 / 65 is 0 in whole numbers, which leaves no cell width.
    EXPECT_FALSE(LoadImageListFromBitmap(list, kStripId, true, 65)); // cells narrower than a pixel
    EXPECT_EQ(list.GetSafeHandle(), nullptr);

    // A bitmap higher than wide has no square cell.
    auto tall = Library(QImage(Strip().copy(0, 0, 8, 16)));
    ASSERT_TRUE(tall);
    vx::SetResourceLibrary(tall);
    // The bitmap is 8 wide and 16 high, so 8 / 16 gives no cell at all.
    EXPECT_FALSE(LoadImageListFromBitmap(list, kStripId, false, 0));
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
}

TEST_F(VxImageLists, MirroredListReadsInReverseWithEachImageFlipped)
{
    CImageList source, mirrored;
    ASSERT_TRUE(LoadImageListFromBitmap(source, kStripId, false, 0));
    ASSERT_EQ(MirrorImageList(nullptr, mirrored, source), 1);
    ASSERT_EQ(mirrored.GetImageCount(), 4);
    int cx = 0, cy = 0;
    ASSERT_TRUE(mirrored.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    for (int j = 0; j < 4; ++j) {
        // Image j comes from image 3 - j and column x from 15 - x, as if the whole strip were read
        // from the right. The mirror flag of the loader, by contrast, keeps the order of the
        // images.
        const QImage from = vx::ImageListImage(source, 3 - j);
        const QImage img = vx::ImageListImage(mirrored, j);
        ASSERT_FALSE(img.isNull());
        for (int y : {0, 7, 15})
            for (int x = 0; x < 16; ++x) {
                const QRgb want = from.pixel(15 - x, y);
                const QRgb got = img.pixel(x, y);
                EXPECT_EQ(qAlpha(got), qAlpha(want)) << j << "," << x << "," << y;
                // Colour is compared for opaque pixels only; under the mask just the transparency
                // counts.
                if (qAlpha(want) == 255) {
                    EXPECT_EQ(got, want) << j << "," << x << "," << y;
                }
            }
    }
}

TEST_F(VxImageLists, MirrorOfNothingIsRefused)
{
    CImageList none, out;
    ASSERT_TRUE(LoadImageListFromBitmap(out, kStripId, false, 0));
    EXPECT_EQ(MirrorImageList(nullptr, out, none), 0);
    EXPECT_EQ(out.GetSafeHandle(), nullptr);

    // Not a real icon, only a value other than null, so the check below proves that the refused
    // call wrote null to it.
    HICON icon = reinterpret_cast<HICON>(1);
    EXPECT_EQ(MirrorIcon(nullptr, icon, nullptr), 0);
    EXPECT_EQ(icon, nullptr);
}

TEST_F(VxImageLists, MirroredIconKeepsPartialTransparency)
{
    // Column x moves to 4 - x: the opaque pixel goes from (0, 1) to (4, 1) and the half
    // transparent one from (1, 2) to (3, 2).
    QImage pic(5, 3, QImage::Format_ARGB32);
    pic.fill(qRgba(0, 0, 0, 0));
    pic.setPixel(0, 1, qRgba(200, 100, 50, 255));
    pic.setPixel(1, 2, qRgba(10, 20, 30, 128));
    HICON icon = vx::CreateIconFromImage(pic);
    ASSERT_NE(icon, nullptr);
    HICON flipped = nullptr;
    ASSERT_EQ(MirrorIcon(nullptr, flipped, icon), 1);
    ASSERT_NE(flipped, nullptr);
    const QImage out = vx::IconImage(flipped).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(out.size(), pic.size());
    EXPECT_EQ(out.pixel(4, 1), qRgba(200, 100, 50, 255));
    // Alpha alone is checked here; the colour of a half transparent pixel may be rounded when it
    // is premultiplied.
    EXPECT_EQ(qAlpha(out.pixel(3, 2)), 128);
    EXPECT_EQ(qAlpha(out.pixel(0, 1)), 0);
    EXPECT_EQ(qAlpha(out.pixel(2, 0)), 0);
    // The mirrored icon is a handle of its own, so both are destroyed.
    DestroyIcon(icon);
    DestroyIcon(flipped);
}

} // namespace
