#include "vx/objects/piccolumn.h"

#include "vx/data/variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

void Add32(Bytes& b, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}
void AddName(Bytes& b, const std::string& s)
{
    Add32(b, unsigned(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// A BMP file of bfSize bytes (a 1 x 1 24-bit picture and filler after it).
Bytes Bmp(unsigned bfSize, unsigned length)
{
    Bytes b(length, 0x5A);
    b[0] = 'B', b[1] = 'M';
    for (int i = 0; i < 4; ++i)
        b[2 + std::size_t(i)] = BYTE(bfSize >> (8 * i));
    return b;
}

// An OLE-object field: the 0x1C15 header of length h, then an OLE 1 embedded object whose
// native data is `native`, then a presentation part.
Bytes Field(const Bytes& native, unsigned format = 2, unsigned h = 20, unsigned signature = 0x1C15)
{
    Bytes b = {BYTE(signature), BYTE(signature >> 8), BYTE(h), BYTE(h >> 8)};
    b.resize(h, 0);
    Add32(b, 0x0501);
    Add32(b, format);
    AddName(b, "PBrush");
    AddName(b, "");
    AddName(b, "");
    Add32(b, unsigned(native.size()));
    b.insert(b.end(), native.begin(), native.end());
    Add32(b, 0x0501);
    Add32(b, 0);  // no presentation
    return b;
}

Bytes Read(const Bytes& field)
{
    return vx::ReadBitmapFromOleBytes(field.data(), field.size());
}

TEST(PictureColumn, ValidFieldGivesExactlyTheBitmapFile)
{
    const Bytes native = Bmp(70, 90);  // bfSize 70 of 90 native bytes
    const Bytes got = Read(Field(native));
    ASSERT_EQ(got.size(), 70u);
    EXPECT_EQ(got, Bytes(native.begin(), native.begin() + 70));
    // The whole native data when bfSize says so.
    EXPECT_EQ(Read(Field(Bmp(90, 90))).size(), 90u);
}

TEST(PictureColumn, NoPicture)
{
    const Bytes good = Field(Bmp(70, 90));
    const struct {
        const char* what;
        Bytes field;
    } cases[] = {
        {"signature not 0x1C15", Field(Bmp(70, 90), 2, 20, 0x1C16)},
        {"linked, not embedded", Field(Bmp(70, 90), 1)},
        {"native data not a bitmap", Field(Bytes(90, 'x'))},
        {"bfSize below 54", Field(Bmp(53, 90))},
        {"bfSize past the native data", Field(Bmp(91, 90))},
        {"bfSize far past the stream", Field(Bmp(0xFFFFFFF0u, 90))},
        {"cut inside the native data", Bytes(good.begin(), good.begin() + 80)},
        {"cut inside the names", Bytes(good.begin(), good.begin() + 32)},
        {"only the field header", Bytes(good.begin(), good.begin() + 4)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Read(c.field).empty()) << c.what;

    // A header length past the field's end.
    Bytes past = good;
    past[2] = BYTE(good.size()), past[3] = BYTE(good.size() >> 8);
    EXPECT_TRUE(Read(past).empty());
    // A name length that lies.
    Bytes lying = good;
    lying[28] = 0xFF, lying[29] = 0xFF, lying[30] = 0xFF, lying[31] = 0x7F;
    EXPECT_TRUE(Read(lying).empty());
    // A header length that leaves nothing for the stream.
    Bytes bare = {0x15, 0x1C, 4, 0};
    EXPECT_TRUE(Read(bare).empty());
    EXPECT_TRUE(vx::ReadBitmapFromOleBytes(nullptr, 0).empty());
}

TEST(PictureColumn, VariantOfBytesOnly)
{
    const Bytes field = Field(Bmp(70, 90));
    std::size_t n = 0;
    std::unique_ptr<BYTE[]> block(ReadBitmapFromOleField(vx::data::Variant::Bytes(field), &n));
    ASSERT_TRUE(block);
    EXPECT_EQ(n, 70u);
    EXPECT_EQ(block[0], 'B');
    EXPECT_EQ(ReadBitmapFromOleField(vx::data::Variant(std::u16string(u"BM")), &n), nullptr);
    EXPECT_EQ(ReadBitmapFromOleField(vx::data::Variant::Bytes(Bytes(field.begin(), field.begin() + 40))), nullptr);
    EXPECT_EQ(AllocZeroed(0), nullptr);
    std::unique_ptr<BYTE[]> z(AllocZeroed(3));
    EXPECT_EQ(z[2], 0);
}

} // namespace
