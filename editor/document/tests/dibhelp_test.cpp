/*
 * Exercises the helpers that turn bitmaps into regions, rotate BMP file images, expand compressed
 * ones and check their sizes. Most tests assemble an image byte by byte, hand it to a helper and
 * read the result back through Get32 and Pixel, so expected values do not depend on the code under
 * test. Ownership runs through the rotation and expansion tests: a new image returned replaces the
 * caller's, and only the result is then freed, while after a null return the caller still holds
 * its own.
 */
#include "vx/document/dibhelp.h"

#include "vx/testing/testapp.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Stores the low byte first, as BMP fields require, whatever the host's byte order. The vector
// must already reach past the field, since indexing does not grow it.
void Put16(std::vector<BYTE>& b, std::size_t at, unsigned v)
{
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}
void Put32(std::vector<BYTE>& b, std::size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = BYTE(v >> (8 * i));
}
unsigned Get16(const BYTE* p, std::size_t at) { return unsigned(p[at] | p[at + 1] << 8); }
unsigned Get32(const BYTE* p, std::size_t at) { return Get16(p, at) | Get16(p, at + 2) << 16; }

// Rounds a row up to whole 32-bit units and returns bytes: 3 pixels at 24 bits are 72 bits, (72 +
// 31) / 32 = 3 units, so 12 bytes.
std::size_t Stride(int w, int bits) { return std::size_t((w * bits + 31) / 32 * 4); }

// Reads the pixel value at (x, y), y from the top, of a plain image.
unsigned Pixel(const BYTE* img, int x, int y)
{
    const int w = int(Get32(img, 18)), h = int(Get32(img, 22)), bits = int(Get16(img, 28));
    // Rows are stored bottom-up, so the top row, y = 0, is the last one in the data.
    const BYTE* row = img + Get32(img, 10) + std::size_t(h - 1 - y) * Stride(w, bits);
    switch (bits) {
    case 1:
        // The leftmost pixel sits in the highest bit; likewise the even pixel of a 4-bit pair sits
        // in the high half of its byte.
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    case 8:
        return row[x];
    default:
        // Reads three bytes per pixel, so this branch suits 24-bit images only; the 16-bit test
        // looks at the raw bytes instead.
        return unsigned(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    }
}

// A plain BMP image (new[]) with a grey table for 1, 4 and 8 bits and value(x, y) per pixel.
BYTE* MakeImage(int w, int h, int bits, const std::function<unsigned(int, int)>& value, std::size_t* size,
                LONG xppm = 100, LONG yppm = 200)
{
    // Four bytes per colour: 8, 64 or 1024 bytes for 1, 4 or 8 bits, and no table above that. The
    // pixels start after the 54 header bytes and this table.
    const std::size_t table = bits <= 8 ? (std::size_t(1) << bits) * 4 : 0;
    const std::size_t off = 54 + table, total = off + Stride(w, bits) * std::size_t(h);
    // The zero fill matters: the compression field stays 0 (plain), and the 1- and 4-bit cases
    // below OR their pixels into clean bytes.
    std::vector<BYTE> b(total);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, unsigned(total));
    Put32(b, 10, unsigned(off));
    Put32(b, 14, 40);
    Put32(b, 18, unsigned(w));
    Put32(b, 22, unsigned(h));
    Put16(b, 26, 1);
    Put16(b, 28, unsigned(bits));
    Put32(b, 34, 777); // image size: copied unchanged by the turns
    Put32(b, 38, unsigned(xppm));
    Put32(b, 42, unsigned(yppm));
    // Spreads the greys evenly from 0 to 255; with 16 entries the step is 17. Without a table the
    // loop does not run, so the divisor is never evaluated.
    for (std::size_t i = 0; i < table / 4; ++i)
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = BYTE(i * 255 / (table / 4 - 1));
    for (int y = 0; y < h; ++y) {
        BYTE* row = b.data() + off + std::size_t(h - 1 - y) * Stride(w, bits);
        for (int x = 0; x < w; ++x) {
            const unsigned v = value(x, y);
            switch (bits) {
            case 1:
                row[x / 8] = BYTE(row[x / 8] | ((v & 1) << (7 - x % 8)));
                break;
            case 4:
                row[x / 2] = BYTE(row[x / 2] | (x % 2 ? (v & 15) : (v & 15) << 4));
                break;
            case 8:
                row[x] = BYTE(v);
                break;
            case 16:
                row[2 * x] = BYTE(v);
                row[2 * x + 1] = BYTE(v >> 8);
                break;
            default:
                row[3 * x] = BYTE(v);
                row[3 * x + 1] = BYTE(v >> 8);
                row[3 * x + 2] = BYTE(v >> 16);
            }
        }
    }
    *size = total;
    // The result must come from new[], because a successful rotation or expansion takes the buffer
    // over and the tests release results with delete[].
    BYTE* out = new BYTE[total];
    std::memcpy(out, b.data(), total);
    return out;
}

// Gives each position a predictable value. On the 5 x 3 image of the rotation test, v differs for
// every pixel and still does after masking to 4 bits, so a misplaced pixel shows up; at 1 bit the
// values form a pattern with period 3.
unsigned Value(int bits, int x, int y)
{
    const unsigned v = unsigned(x * 7 + y * 3 + 1);
    switch (bits) {
    case 1:
        return (x + 2 * y) % 3 == 0;
    case 4:
        return v & 15;
    case 8:
        return v & 255;
    default:
        // Puts v, 2v and 3v into the three bytes, so swapped colour bytes are noticed: v = 8 gives
        // 0x081018.
        return v * 0x010203u & 0xFFFFFF;
    }
}

std::unique_ptr<CBitmap> BitmapOf(const std::vector<QRgb>& row)
{
    QImage img(int(row.size()), 1, QImage::Format_RGB32);
    for (int x = 0; x < int(row.size()); ++x)
        img.setPixel(x, 0, row[std::size_t(x)]);
    auto bm = std::make_unique<CBitmap>();
    bm->FromImage(img);
    return bm;
}

// Asks for the size first, then fetches the data and copies out its rectangles.
std::vector<RECT> Rects(CRgn& rgn)
{
    const int n = rgn.GetRegionData(nullptr, 0);
    // At least 32 zero bytes, so the header copy below stays in bounds and reads a count of 0 even
    // if no data is delivered.
    std::vector<BYTE> data(std::size_t(std::max(n, 32)));
    rgn.GetRegionData(reinterpret_cast<RGNDATA*>(data.data()), n);
    RGNDATAHEADER h;
    // Copied rather than cast, because a byte buffer makes no promise about alignment for the
    // structure.
    std::memcpy(&h, data.data(), sizeof h);
    std::vector<RECT> out(h.nCount);
    if (h.nCount)
        std::memcpy(out.data(), data.data() + h.dwSize, h.nCount * sizeof(RECT));
    return out;
}

class R11aDib : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
};

TEST_F(R11aDib, RegionKeepsEveryNonKeyPixel)
{
    const QRgb K = qRgb(255, 0, 255), R = qRgb(255, 0, 0);
    struct Case {
        std::vector<QRgb> row;
        // Right and bottom edges are exclusive: pixels 1 and 2 kept in a one-row picture give {1,
        // 0, 3, 1}.
        std::vector<RECT> want;
    } cases[] = {
        {{K, R, R}, {{1, 0, 3, 1}}},
        {{R, K, R}, {{0, 0, 1, 1}, {2, 0, 3, 1}}},
        {{R, R, K}, {{0, 0, 2, 1}}},
        {{K, K, R}, {{2, 0, 3, 1}}},
        {{K, K, K}, {}},
    };
    for (const Case& c : cases) {
        auto bm = BitmapOf(c.row);
        CRgnEx rgn;
        // Must succeed even for the row made up of key pixels alone, which yields a region without
        // rectangles.
        ASSERT_TRUE(rgn.CreateFromBitmap(bm.get(), RGB(255, 0, 255)));
        const std::vector<RECT> got = Rects(rgn);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(EqualRect(&got[i], &c.want[i])) << i;
    }
    EXPECT_EQ(CreateRegionFromBitmap(nullptr, 0), nullptr);
}

TEST_F(R11aDib, RegionGrowsPastFortyRuns)
{
    // Two rows of 60 runs each: the picture's top row comes from the last rows read.
    QImage img(120, 2, QImage::Format_RGB32);
    // The pattern shifts by one pixel between the rows, so no run lines up with one above it and
    // swapped rows would fail the check below.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 120; ++x)
            img.setPixel(x, y, (x + y) % 2 ? qRgb(255, 0, 255) : qRgb(0, 0, 0));
    CBitmap bm;
    bm.FromImage(img);
    std::unique_ptr<CRgn> rgn = CreateRegionFromBitmap(&bm, RGB(255, 0, 255));
    ASSERT_TRUE(rgn);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 120; ++x)
            EXPECT_EQ(rgn->PtInRegion(x, y) != 0, (x + y) % 2 == 0) << x << "," << y;
}

TEST_F(R11aDib, RotationAnglesAndDepths)
{
    struct Turn {
        // The difference from - to sets the turn: 90 - 0 is one quarter clockwise, 0 - 90 = -90 is
        // three. A difference of 100 still counts as one quarter, while 45 is refused.
        int from, to;
        int k; // quarter turns clockwise, -1 none
    } turns[] = {{90, 0, 1}, {0, 90, 3}, {270, 0, 3}, {180, 0, 2}, {-180, 0, 2}, {100, 0, 1}, {45, 0, -1}, {0, 0, -1}};
    for (int bits : {1, 4, 8, 24}) {
        for (const Turn& t : turns) {
            const int w = 5, h = 3;
            std::size_t size = 0;
            BYTE* img = MakeImage(w, h, bits, [bits](int x, int y) { return Value(bits, x, y); }, &size);
            // Taken before the call, because after a successful turn img may no longer be read.
            std::vector<BYTE> before(img, img + size);
            std::size_t outSize = 0;
            BYTE* out = RotateDibBy90(img, size, t.from, t.to, &outSize);
            if (t.k < 0) {
                EXPECT_EQ(out, nullptr);
                EXPECT_EQ(std::vector<BYTE>(img, img + size), before);
                // A null result leaves the image with the caller, so it is freed here; on the
                // other path only out is freed.
                delete[] img;
                continue;
            }
            ASSERT_NE(out, nullptr) << bits << " " << t.from;
            const bool quarter = t.k != 2;
            const int nw = quarter ? h : w, nh = quarter ? w : h;
            EXPECT_EQ(int(Get32(out, 18)), nw);
            EXPECT_EQ(int(Get32(out, 22)), nh);
            EXPECT_EQ(Get32(out, 2), outSize);
            EXPECT_EQ(outSize, Get32(out, 10) + Stride(nw, bits) * std::size_t(nh));
            EXPECT_EQ(Get32(out, 34), 777u);
            // The source has 100 and 200 pixels per metre across and down; a quarter turn swaps
            // them along with the sides, a half turn does not.
            EXPECT_EQ(Get32(out, 38), quarter ? 200u : 100u);
            EXPECT_EQ(Get32(out, 42), quarter ? 100u : 200u);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Works out where source pixel (x, y) must land. For one clockwise quarter of
                    // the 5 x 3 image, (0, 0) goes to (2, 0); for three quarters it goes to (0,
                    // 4).
                    int dx = 0, dy = 0;
                    if (t.k == 1) {
                        dx = h - 1 - y;
                        dy = x;
                    } else if (t.k == 3) {
                        dx = y;
                        dy = w - 1 - x;
                    } else {
                        dx = w - 1 - x;
                        dy = h - 1 - y;
                    }
                    EXPECT_EQ(Pixel(out, dx, dy), Value(bits, x, y)) << bits << " " << t.from << "->" << t.to;
                }
            delete[] out;
        }
    }
}

TEST_F(R11aDib, ClockwiseTurnOfTwoByThree)
{
    std::size_t size = 0;
    // The values tell column and row apart: top-left is 1 and bottom-right, at (1, 2), is 1 + 20 +
    // 1 = 22.
    BYTE* img = MakeImage(2, 3, 24, [](int x, int y) { return unsigned(x + 10 * y + 1); }, &size);
    std::size_t outSize = 0;
    BYTE* out = RotateDibBy90(img, size, 90, 0, &outSize);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Get32(out, 18), 3u);
    EXPECT_EQ(Get32(out, 22), 2u);
    EXPECT_EQ(outSize, 54u + 12u * 2u); // rows of 9 bytes padded to 12
    EXPECT_EQ(Pixel(out, 2, 0), 1u);   // top-left goes to top-right
    EXPECT_EQ(Pixel(out, 0, 1), 22u);  // bottom-right goes to bottom-left
    delete[] out;
}

TEST_F(R11aDib, OtherDepthsKeepSizeWithZeroPixels)
{
    std::size_t size = 0;
    // Every source pixel is non-zero, so any pixel copied into the result would break the zero
    // check below.
    BYTE* img = MakeImage(4, 2, 16, [](int, int) { return 0xFFFFu; }, &size);
    std::size_t outSize = 0;
    BYTE* out = RotateDibBy90(img, size, 90, 0, &outSize);
    ASSERT_NE(out, nullptr);
    // The sides are swapped to 2 x 4, giving rows of 4 bytes and 54 + 16 = 70 bytes.
    EXPECT_EQ(outSize, 54u + Stride(2, 16) * 4);
    for (std::size_t i = 54; i < outSize; ++i)
        EXPECT_EQ(out[i], 0) << i;
    delete[] out;
}

TEST_F(R11aDib, WholeTurnsAndBadImagesKeepTheCallersImage)
{
    std::size_t size = 0;
    BYTE* img = MakeImage(3, 2, 8, [](int x, int) { return unsigned(x); }, &size);
    // A whole turn returns the same pointer, not a copy, so img stays valid for the calls that
    // follow. The 0 to 0 case of the angle test expects null instead.
    EXPECT_EQ(RotateDibBy90(img, size, 360, 0), img);
    EXPECT_EQ(RotateDibBy90(img, size, 0, -720), img);
    // The pixel rows announced do not fit the allocation the caller holds.
    EXPECT_EQ(RotateDibBy90(img, size - 1, 90, 0), nullptr);
    // This buffer belongs to a vector, so these calls rely on a refused image not being freed by
    // the helper.
    std::vector<BYTE> broken(img, img + size);
    Put32(broken, 22, 0x7FFFFFFF);
    EXPECT_EQ(RotateDibBy90(broken.data(), broken.size(), 90, 0), nullptr);
    // Restores the height so that the pixel offset is the only fault: 5000 lies beyond the 1086
    // bytes of the image.
    Put32(broken, 22, 2);
    Put32(broken, 10, 5000);
    EXPECT_EQ(RotateDibBy90(broken.data(), broken.size(), 90, 0), nullptr);
    EXPECT_EQ(UncompressBmpImage(broken.data(), broken.size()), nullptr);
    delete[] img;
}

// An RLE8 image of 4 x 2: bottom row 1 1 2 2, top row 3 3 3 3.
std::vector<BYTE> Rle8Image()
{
    // Pairs of count and value: two 1s, two 2s, 0 0 ends the line, four 3s, 0 1 ends the bitmap.
    // The bottom row comes first.
    const std::vector<BYTE> rle = {2, 1, 2, 2, 0, 0, 4, 3, 0, 1};
    const std::size_t off = 54 + 256 * 4;
    std::vector<BYTE> b(off + rle.size());
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, unsigned(b.size()));
    Put32(b, 10, unsigned(off));
    Put32(b, 14, 40);
    Put32(b, 18, 4);
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    // Compression 1 marks 8-bit run-length coding.
    Put32(b, 30, 1);
    Put32(b, 34, unsigned(rle.size()));
    for (int i = 0; i < 256; ++i)
        b[54 + 4 * std::size_t(i)] = BYTE(i);
    std::memcpy(b.data() + off, rle.data(), rle.size());
    return b;
}

TEST_F(R11aDib, CompressedImagesAreMadePlainFirst)
{
    const std::vector<BYTE> rle = Rle8Image();
    // A fresh new[] copy for each call, since a successful call consumes it; rle keeps the bytes
    // for the second round.
    BYTE* img = new BYTE[rle.size()];
    std::memcpy(img, rle.data(), rle.size());
    std::size_t plainSize = 0;
    BYTE* plain = UncompressBmpImage(img, rle.size(), &plainSize);
    ASSERT_NE(plain, nullptr);
    // Expanded, the image holds the headers, the full table and two rows of 4 bytes.
    EXPECT_EQ(plainSize, 54u + 1024u + 8u);
    EXPECT_EQ(Get32(plain, 2), plainSize);
    EXPECT_EQ(Get32(plain, 30), 0u);
    EXPECT_EQ(Get32(plain, 34), 0u);
    EXPECT_EQ(Pixel(plain, 0, 1), 1u);
    EXPECT_EQ(Pixel(plain, 3, 1), 2u);
    EXPECT_EQ(Pixel(plain, 2, 0), 3u);
    delete[] plain;

    img = new BYTE[rle.size()];
    std::memcpy(img, rle.data(), rle.size());
    std::size_t size = 0;
    BYTE* turned = RotateDibBy90(img, rle.size(), 180, 0, &size);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(Get32(turned, 30), 0u);
    // Expansion and turn happen in one call. After a half turn the old bottom-right pixel, 2, is
    // at the top left, and the old top-left one, 3, at the bottom right.
    EXPECT_EQ(Pixel(turned, 0, 0), 2u);
    EXPECT_EQ(Pixel(turned, 3, 1), 3u);
    delete[] turned;
}

// A 16-bit bit-field image of 3 x 2: headers, the three masks, rows of 8 bytes.
std::vector<BYTE> BitfieldImage()
{
    const std::size_t off = 54 + 12;
    // Bytes not set below keep 0x55, the pixels included. Three 2-byte pixels take 6 bytes, padded
    // to 8, so two rows need 16.
    std::vector<BYTE> b(off + 16, 0x55);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, unsigned(b.size()));
    Put32(b, 10, unsigned(off));
    Put32(b, 14, 40);
    Put32(b, 18, 3);
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, 16);
    // Compression 3 means that colour masks follow the header; the three set here give red, green
    // and blue five bits each.
    Put32(b, 30, 3);
    Put32(b, 34, 16);
    Put32(b, 54, 0x7C00);
    Put32(b, 58, 0x03E0);
    Put32(b, 62, 0x001F);
    return b;
}

// Images whose data cannot hold or describe the rows their headers declare.
TEST_F(R11aDib, ImagesShortOfTheirRowsDoNotHold)
{
    const std::vector<BYTE> fields = BitfieldImage();
    std::vector<BYTE> cut = fields;
    cut.pop_back();
    // The size field is corrected to match, so the missing row byte is the only thing wrong.
    Put32(cut, 2, unsigned(cut.size()));
    // Drops the 12 mask bytes and moves the pixel offset to 54: the rows are complete, but nothing
    // describes their colours.
    std::vector<BYTE> noMasks(fields.begin(), fields.begin() + 54);
    noMasks.insert(noMasks.end(), fields.begin() + 66, fields.end());
    Put32(noMasks, 2, unsigned(noMasks.size()));
    Put32(noMasks, 10, 54);
    // 16384 x 16384 at 8 bits from the two bytes of an end-of-bitmap escape.
    std::vector<BYTE> huge = Rle8Image();
    Put32(huge, 18, 16384);
    Put32(huge, 22, 16384);
    // Keeps the headers and table only; two code bytes would then have to stand for 268,435,456
    // pixels.
    huge.resize(54 + 1024);
    huge.push_back(0);
    huge.push_back(1);
    Put32(huge, 2, unsigned(huge.size()));
    Put32(huge, 34, 2);
    const struct {
        const char* what;
        std::vector<BYTE> image;
        bool holds;
    } cases[] = {
        {"bit fields", fields, true},
        {"bit fields a byte short", cut, false},
        {"bit fields without masks", noMasks, false},
        {"rle", Rle8Image(), true},
        {"rle far larger than its codes", huge, false},
    };
    for (const auto& c : cases) {
        // An accepted image reports its full size, a refused one 0.
        EXPECT_EQ(vx::CheckBmpImage(c.image.data(), c.image.size()), c.holds ? c.image.size() : 0u) << c.what;
    }
}

TEST_F(R11aDib, BmpImageOfBitmaps)
{
    CBitmap mono;
    mono.CreateBitmap(10, 10, 1, 1, nullptr);
    std::size_t size = 0;
    BYTE* img = CreateBmpFileImage(&mono, &size);
    ASSERT_NE(img, nullptr);
    // Headers, two table entries and ten rows of 10 bits, each padded to 4 bytes.
    EXPECT_EQ(size, 54u + 8u + 40u);
    EXPECT_EQ(Get32(img, 2), size);
    EXPECT_EQ(Get32(img, 10), 62u);
    EXPECT_EQ(Get16(img, 28), 1u);
    EXPECT_EQ(Get32(img, 38), 0u); // no stored dimension, no resolution
    delete[] img;

    QImage pic(10, 2, QImage::Format_RGB32);
    pic.fill(qRgb(10, 20, 30));
    pic.setPixel(9, 0, qRgb(200, 100, 50));
    CBitmap colour;
    colour.FromImage(pic);
    // Dimensions are in tenths of a millimetre, so 10 pixels over 25.4 mm give 100000 / 254 = 393
    // pixels per metre.
    colour.SetBitmapDimension(254, 127);
    img = CreateBmpFileImage(&colour, &size);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(size, 54u + 32u * 2u);
    EXPECT_EQ(Get16(img, 28), 24u);
    EXPECT_EQ(Get32(img, 34), 0u);
    EXPECT_EQ(Get32(img, 38), 10u * 10000u / 254u);
    EXPECT_EQ(Get32(img, 42), 2u * 10000u / 127u);
    EXPECT_EQ(Pixel(img, 9, 0), 0xC86432u); // blue, green, red bytes
    EXPECT_EQ(Pixel(img, 0, 1), 0x0A141Eu);
    delete[] img;
    EXPECT_EQ(CreateBmpFileImage(nullptr), nullptr);
}

TEST_F(R11aDib, BitmapTurnsInPlace)
{
    QImage pic(2, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(255, 0, 0));
    pic.setPixel(1, 0, qRgb(0, 255, 0));
    CBitmap bm;
    bm.FromImage(pic);
    const int depth = bm.GetDepth();
    // Nothing to turn counts as success here, although RotateDibBy90 returns null for the same
    // angles.
    EXPECT_TRUE(RotateBitmapBy90(bm, 0, 0));
    ASSERT_TRUE(RotateBitmapBy90(bm, 90, 0));
    BITMAP info{};
    bm.GetObject(sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(bm.GetDepth(), depth);
    // Converted to a known format, with the top byte masked off below, so the comparison does not
    // depend on the bitmap's own depth.
    const QImage got = bm.ToImage().convertToFormat(QImage::Format_RGB32);
    // A clockwise quarter turn brings the left pixel, red, to the top.
    EXPECT_EQ(got.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(got.pixel(0, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_FALSE(RotateBitmapBy90(bm, 45, 0));
}

TEST_F(R11aDib, RegionDataIsCheckedAgainstItsSize)
{
    // A 32-byte header followed by one 16-byte rectangle.
    std::vector<BYTE> data(32 + 16);
    RGNDATAHEADER h;
    h.nCount = 1;
    h.nRgnSize = 16;
    std::memcpy(data.data(), &h, sizeof h);
    const RECT r{1, 2, 5, 6};
    std::memcpy(data.data() + 32, &r, sizeof r);
    CRgnEx rgn;
    ASSERT_TRUE(rgn.CreateFromRegionData(data.data(), data.size()));
    EXPECT_TRUE(rgn.PtInRegion(4, 5));
    // x = 5 is the exclusive right edge, so the point lies just outside.
    EXPECT_FALSE(rgn.PtInRegion(5, 5));
    CRgnEx short1;
    // One byte less than the announced rectangle needs must be refused.
    EXPECT_FALSE(short1.CreateFromRegionData(data.data(), data.size() - 1));
    CRgnEx missing;
    EXPECT_FALSE(missing.CreateFromResource(9999));
}

} // namespace
