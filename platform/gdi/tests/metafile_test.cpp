/*
 * Builds placeable metafiles byte by byte and checks how they are written, read back and refused.
 * Placeable stores a 22-byte header with a matching checksum, then an 18-byte metafile header and
 * a zero payload. The reading tests feed its output to PlaceableMetafile::Read, either whole or
 * with one thing spoiled, so that each refusal has a known cause.
 */
#include "vx/gdi/metafile.h"

#include <gtest/gtest.h>

namespace {

// metafileWords goes into the header as given, whatever the payload's length, so a caller can
// declare a size the data doesn't have.
std::vector<BYTE> Placeable(SHORT w, SHORT h, WORD inch, DWORD metafileWords, std::size_t payload)
{
    PLACEABLEMETAHEADER hdr;
    BuildPlaceableHeader(&hdr, w, h);
    hdr.inch = inch;
    std::vector<BYTE> out(22);
    vx::StorePlaceableHeader(hdr, out.data());
    // Summed again from the stored bytes, because the changed inch no longer fits the checksum
    // made with the header.
    const WORD sum = vx::PlaceableChecksum(out.data());
    out[20] = BYTE(sum);
    out[21] = BYTE(sum >> 8);
    // Windows metafile header: type 1, 9 header words, version 0x300, size in words.
    const BYTE mf[18] = {1, 0, 9, 0, 0, 3, BYTE(metafileWords), BYTE(metafileWords >> 8),
                         BYTE(metafileWords >> 16), BYTE(metafileWords >> 24), 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), mf, mf + 18);
    out.resize(out.size() + payload, 0);
    return out;
}

TEST(MetafilePlaceable, BuiltHeaderBytesAndChecksum)
{
    PLACEABLEMETAHEADER h;
    ASSERT_EQ(BuildPlaceableHeader(&h, 3000, 1500), &h);
    BYTE raw[22];
    vx::StorePlaceableHeader(h, raw);
    const BYTE want[22] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xB8, 0x0B, 0xDC, 0x05,
                           0xE8, 0x03, 0, 0, 0, 0, 0, 0};
    // Only the first 20 bytes are compared: the last two hold the checksum, which the loop below
    // checks.
    EXPECT_TRUE(std::equal(raw, raw + 20, want));
    for (auto [w, hh] : {std::pair<SHORT, SHORT>{3000, 1500}, {1, 2}, {0, 0}, {-5, 32767}}) {
        BuildPlaceableHeader(&h, w, hh);
        // The key's two words and 1000 units per inch give the constant: 0xCDD7 ^ 0x9AC6 ^ 0x03E8
        // = 0x54F9.
        EXPECT_EQ(h.checksum, WORD(0x54F9 ^ WORD(w) ^ WORD(hh))) << w << "x" << hh;
    }
    RECT r;
    BuildPlaceableHeader(&h, -5, 40);
    GetPlaceableMetafileBounds(&r, &h);
    EXPECT_EQ(r, (RECT{0, 0, -5, 40}));
}

TEST(MetafilePlaceable, ReadKeepsBytesBoundsAndUnits)
{
    // 12 words are 24 bytes: the 18 of the metafile header and 6 of payload.
    const auto bytes = Placeable(1440, 720, 1440, 9 + 3, 6);
    EXPECT_TRUE(IsPlaceableMetafile(bytes.data(), bytes.size()));
    vx::PlaceableMetafile m;
    ASSERT_EQ(m.Read(bytes.data(), bytes.size()), vx::MetafileError::None);
    EXPECT_EQ(m.Bytes(), bytes);
    EXPECT_EQ(m.Bounds(), (RECT{0, 0, 1440, 720}));
    EXPECT_EQ(m.UnitsPerInch(), 1440);
    // One inch by half an inch, at 720 to the inch.
    EXPECT_EQ(m.NaturalSize(), (SIZE{720, 360}));
    EXPECT_EQ(m.MetafileBytes(), 24u);
    EXPECT_EQ(m.MetafileBits(), m.Bytes().data() + 22);
}

TEST(MetafilePlaceable, RefusesBadInput)
{
    struct Case { const char* what; std::vector<BYTE> bytes; vx::MetafileError want; };
    auto flip = [](std::vector<BYTE> b, std::size_t at) { b[at] ^= 1; return b; };
    const auto good = Placeable(100, 100, 1000, 9, 0);
    // The flipped key also breaks the checksum, so BadKey shows that the key is tested first. Byte
    // 23 lies past the checksummed header, so that flip reaches the type test.
    const std::vector<Case> cases = {
        {"short", std::vector<BYTE>(good.begin(), good.begin() + 21), vx::MetafileError::Truncated},
        {"key", flip(good, 0), vx::MetafileError::BadKey},
        {"checksum", flip(good, 20), vx::MetafileError::BadChecksum},
        {"bounds", Placeable(0, 100, 1000, 9, 0), vx::MetafileError::BadBounds},
        {"no metafile header", std::vector<BYTE>(good.begin(), good.begin() + 30), vx::MetafileError::Truncated},
        {"metafile longer than data", Placeable(100, 100, 1000, 0x7FFFFFFF, 0), vx::MetafileError::Truncated},
        {"metafile type", flip(good, 22 + 1), vx::MetafileError::BadMetafileHeader},
    };
    for (const Case& c : cases) {
        vx::PlaceableMetafile m;
        EXPECT_EQ(m.Read(c.bytes.data(), c.bytes.size()), c.want) << c.what;
        EXPECT_TRUE(m.IsNull()) << c.what;
    }
    EXPECT_FALSE(IsPlaceableMetafile(good.data(), 3));
    vx::PlaceableMetafile noUnits;
    // Zero units per inch still reads, but gives an empty natural size.
    const auto zero = Placeable(100, 100, 0, 9, 0);
    ASSERT_EQ(noUnits.Read(zero.data(), zero.size()), vx::MetafileError::None);
    EXPECT_EQ(noUnits.NaturalSize(), (SIZE{0, 0}));
}

} // namespace
