// Code 128 and GS1-128: the symbol characters chosen for function codes and code sets, and
// the bars, byte for byte.
#include "vx/bcenc/linearencoder.h"

#include "../src/code128.h"
#include "blockutil.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <cstring>

using namespace vx::bcenc;
using bctest::MakeBlock;
namespace d = vx::bcenc::detail;

namespace {

std::vector<int> Items(std::string_view text)
{
    std::vector<int> items;
    for (unsigned char c : text)
        items.push_back(c);
    return items;
}

TEST(Code128Values, ShortestEncodingWithFunctionCodes)
{
    struct Case {
        const char* what;
        std::vector<int> items;
        std::vector<int> values;  // start, data, check, stop
    } cases[] = {
        {"text in B", Items("AB"), {104, 33, 34, 102, 106}},
        {"digit pairs in C", Items("1234"), {105, 12, 34, 82, 106}},
        {"a leading FNC1 before digits", {d::kFnc1, '1', '2', '3', '4'}, {105, 102, 12, 34, 24, 106}},
        {"FNC2 in B", {'A', d::kFnc2, 'B'}, {104, 33, 97, 34, 21, 106}},
        {"a control character through the shift", Items("a\tb"), {104, 65, 98, 73, 66, 24, 106}},
        {"a control character alone in A", {13}, {103, 77, 77, 106}},
        {"Latin-1 through FNC4", {0xE9}, {104, 100, 73, 41, 106}},
        {"FNC1 between elements, then B",
         {d::kFnc1, '1', '0', '1', '2', d::kFnc1, '2', '1', 'A', 'B'},
         {105, 102, 10, 12, 102, 21, 100, 33, 34, 25, 106}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d::Code128Values(c.items), c.values) << c.what;
    EXPECT_TRUE(d::Code128Values({d::kFnc4 + 1}).empty());
    EXPECT_TRUE(d::Code128Values({-1}).empty());
}

// Reads symbol values back into items, as a reader would; empty on a malformed sequence.
std::vector<int> ReadBack(const std::vector<int>& values)
{
    if (values.size() < 3 || values.back() != 106 || values[0] < 103 || values[0] > 105)
        return {-1};
    long sum = values[0];
    for (size_t k = 1; k + 2 < values.size(); ++k)
        sum += static_cast<long>(k) * values[k];
    if (sum % 103 != values[values.size() - 2])
        return {-1};
    std::vector<int> items;
    int set = values[0] - 103;  // 0 A, 1 B, 2 C
    bool shift = false, extended = false;
    auto put = [&](int c) {
        items.push_back(extended ? c + 128 : c);
        extended = false;
    };
    for (size_t k = 1; k + 2 < values.size(); ++k) {
        const int v = values[k];
        const int in = shift ? 1 - set : set;
        shift = false;
        if (in == 2) {
            if (v < 100) {
                put('0' + v / 10);
                put('0' + v % 10);
            } else if (v == 102) {
                items.push_back(d::kFnc1);
            } else {
                set = v == 100 ? 1 : 0;
            }
            continue;
        }
        if (v < 96)
            put(in == 0 ? (v < 64 ? v + 32 : v - 64) : v + 32);
        else if (v == 96)
            items.push_back(d::kFnc3);
        else if (v == 97)
            items.push_back(d::kFnc2);
        else if (v == 98)
            shift = true;
        else if (v == 99)
            set = 2;
        else if (v == 102)
            items.push_back(d::kFnc1);
        else if ((in == 0 && v == 101) || (in == 1 && v == 100))
            extended = true;
        else
            set = in == 0 ? 1 : 0;
    }
    return items;
}

TEST(Code128Values, ReadBackAndNoLongerThanZint)
{
    // Random messages of digit runs, letters, controls, Latin-1 and function codes.
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 400; ++round) {
        std::vector<int> items;
        const int n = 1 + static_cast<int>(next() % 40);
        for (int i = 0; i < n; ++i) {
            const unsigned r = next() % 10;
            if (r < 4)
                items.push_back('0' + static_cast<int>(next() % 10));
            else if (r < 6)
                items.push_back(32 + static_cast<int>(next() % 96));
            else if (r < 7)
                items.push_back(static_cast<int>(next() % 32));
            else if (r < 8)
                items.push_back(128 + static_cast<int>(next() % 128));
            else if (r < 9 && round % 2)
                // FNC4 is left out: before a character it is that character's upper half,
                // which a reader cannot tell from a Latin-1 byte.
                items.push_back(d::kFnc1 + static_cast<int>(next() % 3));
            else
                items.push_back('A' + static_cast<int>(next() % 26));
        }
        const auto values = d::Code128Values(items);
        ASSERT_EQ(ReadBack(values), items) << round;
        if (round % 2)
            continue;  // zint takes no function codes in plain data
        std::string bytes;
        for (int item : items)
            bytes.push_back(static_cast<char>(item));
        zint_symbol* s = ZBarcode_Create();
        s->symbology = BARCODE_CODE128;
        if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size())) < ZINT_ERROR) {
            EXPECT_LE(values.size(), static_cast<size_t>((s->width - 13) / 11 + 1)) << round;
        }
        ZBarcode_Delete(s);
    }
}

// zint's GS1-128 of an element string: the same symbol our GS1-128 must give for the data
// without brackets, with FNC1 where zint separates a variable-length element.
std::string ZintGs1_128(const char* bracketed)
{
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_GS1_128;
    s->input_mode = GS1_MODE;
    std::string modules;
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(bracketed),
                        static_cast<int>(std::strlen(bracketed))) < ZINT_ERROR)
        for (int x = 0; x < s->width; ++x)
            modules.push_back(((s->encoded_data[0][x >> 3] >> (x & 7)) & 1) ? '1' : '0');
    ZBarcode_Delete(s);
    return modules;
}

TEST(Code128Bars, Gs1LeadingFnc1ByteForByte)
{
    // Start C, FNC1, 01 12 34 56 78 90 12 31, check 74, stop.
    const std::string expected =
        "11010011100" "11110101110" "11001101100" "10110011100" "10001011000" "11100010110"
        "11000010100" "11011110110" "10110011100" "11011000110" "10000110010" "1100011101011";
    EXPECT_EQ(expected, ZintGs1_128("[01]12345678901231"));
    const LinearEncoder encoder;
    // GS1-128 puts the FNC1 in front itself; Code 128 data that starts with it gives the same.
    for (auto [protocol, text] : {std::pair{kGs1_128, "0112345678901231"},
                                  std::pair{kGs1_128, "\xD1" "0112345678901231"},
                                  std::pair{kCode128, "\xD1" "0112345678901231"}}) {
        for (int sizeClass : {0, 1, 2}) {
            auto b = MakeBlock(protocol, text, sizeClass);
            ASSERT_TRUE(encoder.GetBarcode(b)) << text;
            EXPECT_EQ(bctest::Units(b), bctest::Widen(expected, sizeClass + 2)) << text;
        }
    }
}

TEST(Code128Bars, FunctionCodesWhereTheDataPutsThem)
{
    const LinearEncoder encoder;
    struct Case {
        const char* data;
        const char* bracketed;
    } cases[] = {
        {"1012\xD1" "21AB", "[10]12[21]AB"},
        {"0112345678901231" "10ABC", "[01]12345678901231[10]ABC"},
        {"10ABC\xD1" "0112345678901231", "[10]ABC[01]12345678901231"},
    };
    for (const auto& c : cases) {
        auto b = MakeBlock(kGs1_128, c.data);
        ASSERT_TRUE(encoder.GetBarcode(b)) << c.bracketed;
        const std::string modules = ZintGs1_128(c.bracketed);
        ASSERT_FALSE(modules.empty());
        EXPECT_EQ(bctest::Units(b), bctest::Widen(modules, 2)) << c.bracketed;
    }
    // Parentheses left in the data are encoded as characters (the builder removes them when
    // asked): the symbol is longer than without them.
    auto with = MakeBlock(kGs1_128, "(01)12345678901231");
    auto without = MakeBlock(kGs1_128, "0112345678901231");
    ASSERT_TRUE(encoder.GetBarcode(with));
    ASSERT_TRUE(encoder.GetBarcode(without));
    EXPECT_GT(with.patternBits, without.patternBits);
}

TEST(Code128Bars, ControlCodesFromFunctionBytes)
{
    // 176 + 13 stands for CR; 127 is DEL: the bars of the characters themselves.
    const LinearEncoder encoder;
    auto b = MakeBlock(kCode128, "A\xBD" "B\x7F");
    ASSERT_TRUE(encoder.GetBarcode(b));
    const auto values = d::Code128Values({'A', 13, 'B', 127});
    EXPECT_EQ(values, (std::vector<int>{104, 33, 98, 77, 34, 95, 42, 106}));
    std::string modules;
    for (uint8_t m : d::Code128Modules(values))
        modules.push_back(m ? '1' : '0');
    EXPECT_EQ(bctest::Units(b), bctest::Widen(modules, 2));
}

} // namespace
