/*
 * Checks the linear bar code encoder from its protocol and length queries, through its text
 * filter, to the blocks it fills. Most tests build a request with MakeBlock, pass it to
 * GetBarcode, and read the same block back as a string of '1' and '0' units or as readable text.
 * Or-ing kGuardPatternBit into the protocol asks for a second pass over the same text, which is
 * compared with the full one. Expected values are written out in tables, so the tests do not
 * repeat the encoder's own arithmetic.
 */
#include "vx/bcenc/linearencoder.h"

#include "blockutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

using namespace vx::bcenc;
using bctest::MakeBlock;

namespace {

// Shared by all the tests here, so anything it kept from an earlier call could reach a later one;
// EachAnswerFollowsItsOwnData looks for exactly that.
const LinearEncoder kEncoder;

TEST(LinearEncoderProtocols, MakesTheOneDimensionalCodesButTheLaserBarCode)
{
    // 10 is the one gap in the run from 0 to 12.
    const std::set<int> made = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};
    for (int p : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 20, 255, 269, 782,
                  783, 784, 785, 787}) {
        EXPECT_EQ(kEncoder.CheckProtocol(p), made.count(p) == 1) << p;
        // Both start at -1 so that a call which leaves them alone is noticed: -1 | -1 is -1, not
        // the 0 expected of a refused protocol.
        int lo = -1, hi = -1;
        EXPECT_EQ(kEncoder.GetProtocolLimit(p, &lo, &hi), made.count(p) == 1) << p;
        if (!made.count(p)) {
            EXPECT_EQ(lo | hi, 0) << p;
        } else {
            // The lower limit is at least one, so no protocol takes an empty text.
            EXPECT_TRUE(lo >= 1 && lo <= hi) << p;
        }
    }
    EXPECT_GE(kEncoder.GetVersion(), 220);
    // A protocol search that starts at Code 39 ends on it at once.
    EXPECT_TRUE(kEncoder.CheckProtocol(kCode39));
}

TEST(LinearEncoderProtocols, LengthLimits)
{
    // The lengths leave out the check digit the encoder adds: EAN-13 takes 12 digits and refuses
    // 13. The add-on digits do count, so kIsbn2 takes 12 + 2 = 14 and kIsbn5 takes 12 + 5 = 17.
    // POSTNET takes 5, 9 or 11 but not 7, so a lower and an upper limit alone cannot answer this
    // question.
    struct Case {
        int protocol, length;
        bool ok;
    } cases[] = {
        {kEan13, 12, true},  {kEan13, 13, false},   {kEan8, 7, true},     {kUpcA, 11, true},
        {kUpcA, 12, false},  {kUpcE, 6, true},      {kUpcE, 7, true},     {kIsbn2, 14, true},
        {kIsbn5, 17, true},  {kIsbn5, 14, false},   {kPostnet, 5, true},  {kPostnet, 7, false},
        {kPostnet, 9, true}, {kPostnet, 11, true},  {kPostnet, 12, false}, {kCode39, 85, true},
        {kCode39, 86, false}, {kCode39, 0, false},  {kCodabar, 2, false}, {kCode128, 255, true},
        {kCode128, 256, false}, {kLaserBarcode, 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kEncoder.CheckDataLength(c.protocol, c.length), c.ok) << c.protocol << " " << c.length;
}

TEST(LinearEncoderCheckData, FiltersByProtocol)
{
    struct Case {
        int protocol;
        // A literal is split after a hex escape when a hex digit follows. Unsplit, "\xD523" would
        // be read as one escape.
        std::string in;
        int checkFlag;
        std::string out;
        // False as soon as a character had to be dropped, even though the rest still comes back:
        // "A*B" gives "AB" and false. Folding to upper case drops nothing, so "ab-1 $" stays
        // valid.
        bool valid;
    } cases[] = {
        {kCode39, "ab-1 $", 0, "AB-1 $", true},
        {kCode39, "A*B", 0, "AB", false},
        {kCodabar, "a12b", 0, "A12B", true},
        {kCodabar, "A1E2B", 0, "A12B", false},
        {kEan13, "123456789012", 0, "123456789012", true},
        // A blank where the check digit would stand is left for the builder, which skips it.
        {kEan13, "123456789012 ", 0, "123456789012 ", true},
        {kEan13, "12345 6789012", 0, "123456789012", false},
        {kItf, "12x34", 0, "1234", false},
        // The span markers of the input page stay while typing, never in the data itself.
        {kItf, "1\xD5" "23\xD6", 1, "1\xD5" "23\xD6", true},
        {kItf, "1\xD5" "23\xD6", 0, "123", false},
        // Code 128: control and function codes, Latin-1; 208 is no function code.
        {kCode128, "A\xB0\xD1\xD4\x7F" "\xE9", 0, "A\xB0\xD1\xD4\x7F" "\xE9", true},
        {kCode128, "A\xD0" "B", 0, "AB", false},
        {kGs1_128, "(01)12345678901231", 0, "(01)12345678901231", true},
        {kLaserBarcode, "12345", 0, "", false},
    };
    for (const auto& c : cases) {
        // Starts with other text to show that the call replaces the output and does not append to
        // it, also for a protocol it refuses, where the output must end up empty.
        std::string out = "stale";
        EXPECT_EQ(kEncoder.CheckData(c.protocol, c.in, out, c.checkFlag), c.valid) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(LinearEncoderCheckData, NeverLengthensTheText)
{
    // The string of marker and high bytes gives its length, seven, explicitly. The 300 digits are
    // longer than the 255 characters Code 128 takes, so the filter is also tried beyond a length
    // limit.
    const std::string inputs[] = {
        "",
        "1",
        "12345678901",
        "123456789012345678",
        "A123B",
        "abc def",
        std::string(300, '9'),
        std::string("\xD5\xD6\xB0\xD1\xFF\x80 ", 7),
        "(01)12345678901231\xD1" "10ABC",
    };
    for (int p = 0; p <= 13; ++p) {
        for (const auto& in : inputs) {
            for (int flag : {0, 1}) {
                std::string out;
                // The result is ignored on purpose: the size rule must hold for refused text too,
                // and for the protocols 10 and 13, which the encoder does not make.
                kEncoder.CheckData(p, in, out, flag);
                EXPECT_LE(out.size(), in.size()) << p << " " << in;
            }
        }
    }
}

TEST(LinearEncoderBlock, RefusesWhatItCannotMakeAndClearsTheResults)
{
    struct Case {
        const char* what;
        // After the text, MakeBlock takes the size class, the ratio and the check digit flag. So
        // "AB", 3 asks for size class 3 and "AB", 0, 3 for ratio 3, each one past the largest
        // value in use. The text with a zero byte is passed as a string_view with its length,
        // because a plain literal would end at the zero.
        EncoderBlock block;
    } cases[] = {
        {"laser bar code", MakeBlock(kLaserBarcode, "12345")},
        {"Micro QR", MakeBlock(785, "12345")},
        {"size class 3", MakeBlock(kCode39, "AB", 3)},
        {"ratio 3", MakeBlock(kCode39, "AB", 0, 3)},
        {"empty", MakeBlock(kCode39, "")},
        {"EAN-13 of 11 digits", MakeBlock(kEan13, "12345678901")},
        {"EAN-13 with a check digit", MakeBlock(kEan13, "1234567890128")},
        {"a letter in EAN-13", MakeBlock(kEan13, "12345678901A")},
        {"POSTNET of 7 digits", MakeBlock(kPostnet, "1234567")},
        {"UPC-E number system 2", MakeBlock(kUpcE, "2123456")},
        {"Codabar without start/stop", MakeBlock(kCodabar, "123")},
        {"Code 39 with *", MakeBlock(kCode39, "A*B")},
        {"byte 208 in Code 128", MakeBlock(kCode128, "A\xD0")},
        {"a zero byte in the text", MakeBlock(kCode128, std::string_view("A\0B", 3))},
    };
    for (auto& c : cases) {
        // Results of an earlier success must not survive.
        auto earlier = MakeBlock(kCode39, "OLD");
        // Must succeed, or there would be no old results to plant and the checks below would prove
        // nothing.
        ASSERT_TRUE(kEncoder.GetBarcode(earlier));
        // Only the four result fields are overwritten; the request in the block stays as the table
        // made it.
        std::memcpy(c.block.pattern, earlier.pattern, sizeof earlier.pattern);
        c.block.patternBits = earlier.patternBits;
        std::memcpy(c.block.readable, earlier.readable, sizeof earlier.readable);
        c.block.readableLength = earlier.readableLength;
        EXPECT_FALSE(kEncoder.GetBarcode(c.block)) << c.what;
        EXPECT_EQ(c.block.patternBits, 0) << c.what;
        EXPECT_EQ(c.block.readableLength, 0) << c.what;
        // Counts the zero bytes over the whole array, so a refusal that reset only patternBits and
        // left old bars behind would fail here.
        EXPECT_EQ(std::count(std::begin(c.block.pattern), std::end(c.block.pattern), 0),
                  static_cast<long>(sizeof c.block.pattern))
            << c.what;
    }
    // A text length beyond the text field.
    auto b = MakeBlock(kCode128, "AB");
    // Both characters are valid in Code 128, so the length alone has to cause the refusal.
    b.textLength = 512;
    EXPECT_FALSE(kEncoder.GetBarcode(b));
}

TEST(LinearEncoderBlock, ReadableCharacters)
{
    struct Case {
        int protocol;
        const char* text;
        // Asks for the optional check digit. The EAN, UPC and POSTNET rows leave it false and
        // still end on one, because there it belongs to the symbol.
        bool checkDigit;
        // Code 39 adds its "*" frame and, on request, a modulo 43 character: A, B and 1 count 10 +
        // 11 + 1 = 22, which is "M". Codabar sums the start and stop letters too: 16 + 4 + 0 + 1 +
        // 5 + 6 + 17 = 49, and 15 more reach a multiple of 16, which is "+". Interleaved 2 of 5
        // needs an even number of digits: 1234 with its check digit 8 has five, so a zero goes in
        // front. UPC-E given six digits gets number system 0 in front and its check digit behind.
        const char* readable;
    } cases[] = {
        {kCode39, "ab1", false, "*AB1*"},
        {kCode39, "AB1", true, "*AB1M*"},
        {kCode39, "A+B", false, "*A+B*"},
        {kCodabar, "A1+2B", false, "A1+2B"},
        {kItf, "123", false, "0123"},
        {kItf, "1234", true, "012348"},
        {kCodabar, "A123B", false, "A123B"},
        {kCodabar, "A40156B", true, "A40156+B"},
        {kEan13, "123456789012", false, "1234567890128"},
        {kEan8, "1234567", false, "12345670"},
        {kUpcA, "01234567890", false, "012345678905"},
        {kUpcE, "123456", false, "01234565"},
        {kIsbn2, "12345678901212", false, "123456789012812"},
        {kIsbn5, "12345678901212345", false, "123456789012812345"},
        {kPostnet, "12345", false, "123455"},
        {kCode128, "Ab\xD1" "1", false, "Ab\xD1" "1"},
    };
    for (const auto& c : cases) {
        auto b = MakeBlock(c.protocol, c.text, 0, 0, c.checkDigit);
        ASSERT_TRUE(kEncoder.GetBarcode(b)) << c.text;
        EXPECT_EQ(bctest::Readable(b), c.readable) << c.text;
        // The text is also closed by a zero that readableLength does not count.
        EXPECT_EQ(b.readable[b.readableLength], '\0');
    }
}

// Calls that follow each other with the same text and another protocol, check digit, size
// class or pass (or a text one character apart, or a refused one between) answer as the same
// call after unrelated data does.
TEST(LinearEncoderBlock, EachAnswerFollowsItsOwnData)
{
    // Neighbours differ in as little as possible: rows 0 and 1 in the check digit, 1 and 2 in the
    // size class, 3 and 4 in the protocol, 6 and 7 in one character. Rows 8 and 10 are the same
    // call around a refused one. The checks at the end name rows by index, so a new row belongs at
    // the end of the table.
    struct Case {
        int protocol;
        const char* text;
        int sizeClass;
        bool checkDigit;
    } cases[] = {
        {kCode39, "AB1", 0, false},     {kCode39, "AB1", 0, true},      {kCode39, "AB1", 2, true},
        {kCode39, "1234", 0, false},    {kItf, "1234", 0, false},       {kItf, "1234", 0, true},
        {kCode128, "1234", 0, false},   {kCode128, "1235", 0, false},   {kCode39, "1235", 1, false},
        {kCode39, "12\x01", 0, false},  {kCode39, "1235", 1, false},    {kUpcE, "7234567", 0, false},
        {kEan8, "7234567", 0, false},   {kEan13, "123456789012", 0, false},
        {kEan13 | kGuardPatternBit, "123456789012", 0, false},          {kEan13, "123456789012", 2, false},
        {kIsbn5, "12345678901212345", 0, false}, {kPostnet, "12345", 0, false},
        {kPostnet | kGuardPatternBit, "12345", 0, false},               {kCodabar, "A123B", 0, true},
        {kCodabar, "A123B", 0, false},
    };
    struct Answer {
        bool ok;
        std::string units, readable;
    };
    // Builds a fresh block each time, so whatever two answers share can come only from the
    // encoder.
    auto answer = [](const Case& c) {
        auto b = MakeBlock(c.protocol, c.text, c.sizeClass, 0, c.checkDigit);
        const bool ok = kEncoder.GetBarcode(b);
        return Answer{ok, bctest::Units(b), bctest::Readable(b)};
    };
    std::vector<Answer> alone;
    for (const Case& c : cases) {
        // An unrelated symbol goes before each row, so the reference answers never follow a
        // similar call.
        auto other = MakeBlock(kCode128, "unrelated");
        ASSERT_TRUE(kEncoder.GetBarcode(other));
        alone.push_back(answer(c));
    }
    // The second round runs the rows back to back. An answer wrongly reused from the row before
    // would differ from the reference.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Answer a = answer(cases[i]);
        EXPECT_EQ(a.ok, alone[i].ok) << i;
        EXPECT_EQ(a.units, alone[i].units) << i;
        EXPECT_EQ(a.readable, alone[i].readable) << i;
    }
    // The table holds refusals and answers that differ with every input.
    EXPECT_FALSE(alone[9].ok);
    // Row 11 is refused as UPC-E and row 12 passes the same digits as EAN-8, so a refusal must not
    // stick to the text.
    EXPECT_FALSE(alone[11].ok);
    EXPECT_TRUE(alone[12].ok);
    // From here on the pairs are shown to differ. If they were equal, an answer carried over from
    // the neighbour would go unnoticed in the loop above.
    EXPECT_NE(alone[0].readable, alone[1].readable);
    EXPECT_NE(alone[1].units, alone[2].units);
    EXPECT_NE(alone[4].readable, alone[5].readable);
    EXPECT_NE(alone[13].units, alone[14].units);
    EXPECT_NE(alone[17].units, alone[18].units);
    EXPECT_NE(alone[19].readable, alone[20].readable);
}

TEST(LinearEncoderBlock, ModulesBecomeUnitsBySizeClass)
{
    // EAN-13 is 95 modules; a module is sizeClass + 2 units.
    for (int sizeClass : {0, 1, 2}) {
        auto b = MakeBlock(kEan13, "123456789012", sizeClass);
        // Filling with ones makes leftovers visible. At size class 0 the symbol ends after 190
        // units, so the loop below finds bits 190 and 191 of the last byte dark unless the encoder
        // cleared them.
        std::memset(b.pattern, 0xFF, sizeof b.pattern);  // what a longer symbol left
        ASSERT_TRUE(kEncoder.GetBarcode(b));
        // 190, 285 and 380 units for the three size classes.
        EXPECT_EQ(b.patternBits, 95 * (sizeClass + 2));
        // The left guard is bar, space, bar; at size class 0 it reads "110011".
        EXPECT_EQ(bctest::Units(b).substr(0, 3 * (sizeClass + 2)), bctest::Widen("101", sizeClass + 2));
        // Nothing beyond the pattern: the drawing reads every bit of the last byte.
        for (int i = b.patternBits; i < ((b.patternBits + 7) / 8) * 8; ++i)
            EXPECT_FALSE(bctest::Bit(b, i));
    }
}

TEST(LinearEncoderBlock, TwoWidthElementsFollowTheRatio)
{
    // Code 39 "*" opens narrow bar, wide space, narrow bar, narrow space, wide bar.
    struct Case {
        // The narrow width is sizeClass + 2, and ratios 0, 1 and 2 make the wide one 3, 2.5 and 2
        // times that. A half is rounded up: 3 x 2.5 = 7.5 becomes 8.
        int sizeClass, ratio, narrow, wide;
    } cases[] = {
        {0, 0, 2, 6}, {0, 1, 2, 5}, {0, 2, 2, 4}, {1, 0, 3, 9}, {1, 1, 3, 8},
        {1, 2, 3, 6}, {2, 0, 4, 12}, {2, 1, 4, 10}, {2, 2, 4, 8},
    };
    for (const auto& c : cases) {
        auto b = MakeBlock(kCode39, "A", c.sizeClass, c.ratio);
        ASSERT_TRUE(kEncoder.GetBarcode(b));
        const std::string n(static_cast<size_t>(c.narrow), '1'), w(static_cast<size_t>(c.wide), '1');
        const std::string ns(static_cast<size_t>(c.narrow), '0'), ws(static_cast<size_t>(c.wide), '0');
        // Three narrow and two wide elements: 18 units at widths 2 and 6.
        EXPECT_EQ(bctest::Units(b).substr(0, 3 * c.narrow + c.wide + c.wide),
                  n + ws + n + ns + w)
            << c.sizeClass << " " << c.ratio;
        // Three characters of nine elements (three wide) and two gaps.
        EXPECT_EQ(b.patternBits, 3 * (3 * c.wide + 6 * c.narrow) + 2 * c.narrow);
    }
    // At 1:3 and 1:2 the lengths scale with the narrow module exactly (2 : 3 : 4).
    int bits[3];
    for (int sizeClass : {0, 1, 2}) {
        auto b = MakeBlock(kCode39, "VX-1234", sizeClass, 0);
        ASSERT_TRUE(kEncoder.GetBarcode(b));
        bits[sizeClass] = b.patternBits;
    }
    // Multiplied crosswise to stay in whole numbers. Nine characters with eight gaps take 286, 429
    // and 572 units. Ratio 1 would not scale like this, because 8 is not 3 x 2.5.
    EXPECT_EQ(bits[1] * 2, bits[0] * 3);
    EXPECT_EQ(bits[2], bits[0] * 2);
}

// Runs of bars in a unit string: (start, length).
std::vector<std::pair<int, int>> BarRuns(const std::string& units)
{
    std::vector<std::pair<int, int>> runs;
    // The header has no step: i either jumps to the end of a run or moves on by one. "1101" gives
    // (0, 2) and (3, 1).
    for (int i = 0; i < static_cast<int>(units.size());) {
        if (units[static_cast<size_t>(i)] == '1') {
            int j = i;
            while (j < static_cast<int>(units.size()) && units[static_cast<size_t>(j)] == '1')
                ++j;
            runs.emplace_back(i, j - i);
            i = j;
        } else {
            ++i;
        }
    }
    return runs;
}

TEST(LinearEncoderBlock, GuardPass)
{
    struct Case {
        int protocol;
        const char* text;
        // Zero leaves the total length unchecked, as for the symbol with an add-on.
        int modules;
        // The positions follow from the layout. In EAN-13 the left guard takes modules 0 to 2 and
        // six digits of seven modules reach 44, so the centre guard "01010" has its bars at 46 and
        // 48. In UPC-A the first digit 0 is "0001101" from module 3 on, which puts bars at 6 (two
        // wide) and 9.
        std::vector<std::pair<int, int>> guardModules;  // (first module, width) of each guard bar
    } cases[] = {
        {kEan13, "123456789012", 95, {{0, 1}, {2, 1}, {46, 1}, {48, 1}, {92, 1}, {94, 1}}},
        {kEan8, "1234567", 67, {{0, 1}, {2, 1}, {32, 1}, {34, 1}, {64, 1}, {66, 1}}},
        {kUpcE, "123456", 51, {{0, 1}, {2, 1}, {46, 1}, {48, 1}, {50, 1}}},
        // UPC-A: the guards and the bars of the first and the last digit ("0" and "5").
        {kUpcA, "01234567890", 95,
         {{0, 1}, {2, 1}, {6, 2}, {9, 1}, {46, 1}, {48, 1}, {85, 1}, {88, 3}, {92, 1}, {94, 1}}},
        // The add-on has no guard bars.
        {kIsbn5, "12345678901212345", 0, {{0, 1}, {2, 1}, {46, 1}, {48, 1}, {92, 1}, {94, 1}}},
    };
    for (const auto& c : cases) {
        for (int sizeClass : {0, 2}) {
            const int u = sizeClass + 2;
            auto full = MakeBlock(c.protocol, c.text, sizeClass);
            ASSERT_TRUE(kEncoder.GetBarcode(full));
            auto guard = MakeBlock(c.protocol | kGuardPatternBit, c.text, sizeClass);
            ASSERT_TRUE(kEncoder.GetBarcode(guard));
            // Both passes must be equally long, or the guard bars would not lie at the same
            // offsets as in the full symbol.
            EXPECT_EQ(guard.patternBits, full.patternBits);
            if (c.modules) {
                EXPECT_EQ(full.patternBits, c.modules * u);
            }
            // The table counts in modules, the runs in units: at size class 2 the bar (6, 2)
            // becomes (24, 8).
            std::vector<std::pair<int, int>> expected;
            for (auto [m, w] : c.guardModules)
                expected.emplace_back(m * u, w * u);
            EXPECT_EQ(BarRuns(bctest::Units(guard)), expected) << c.text;
            // Each dark unit of the guard pass must be dark in the full symbol too, so the second
            // pass adds no bars of its own.
            for (int i = 0; i < guard.patternBits; ++i) {
                if (bctest::Bit(guard, i)) {
                    ASSERT_TRUE(bctest::Bit(full, i)) << c.text << " " << i;
                }
            }
        }
    }
    // Code 39 has no guard bars.
    auto b = MakeBlock(kCode39 | kGuardPatternBit, "AB");
    ASSERT_TRUE(kEncoder.GetBarcode(b));
    // The pass still succeeds; it just has nothing to show.
    EXPECT_TRUE(BarRuns(bctest::Units(b)).empty());
}

TEST(LinearEncoderBlock, PostnetTallBarsAndAllBars)
{
    // 12345 and check digit 5: a frame bar, five bars a digit, a frame bar; each bar one unit
    // at every size class, a space between bars.
    const char* tall = "1"
                       "00011" "00101" "00110" "01001" "01010" "01010"
                       "1";
    for (int sizeClass : {0, 2}) {
        auto b = MakeBlock(kPostnet, "12345", sizeClass);
        ASSERT_TRUE(kEncoder.GetBarcode(b));
        // Only the tall bars are dark in the normal pass. A short bar leaves its unit light, and a
        // space follows each bar, so a digit 1, "00011", becomes "0000001010".
        std::string expected;
        for (const char* t = tall; *t; ++t)
            expected += std::string(1, *t) + "0";
        // No space follows the last bar: 32 bars and 31 spaces make 63 units.
        expected.pop_back();
        EXPECT_EQ(bctest::Units(b), expected);
        auto all = MakeBlock(kPostnet | kGuardPatternBit, "12345", sizeClass);
        ASSERT_TRUE(kEncoder.GetBarcode(all));
        // The guard pass shows tall and short bars alike: two frame bars and six digits of five
        // bars.
        std::string bars;
        for (int i = 0; i < 32; ++i)
            bars += "10";
        bars.pop_back();
        EXPECT_EQ(bctest::Units(all), bars);
    }
}

TEST(LinearEncoderBlock, TheLongestSymbolsFitTheBlock)
{
    // The longest data of each protocol at the largest module and the widest ratio.
    std::string code128;
    for (int i = 0; i < 255; ++i)  // Latin-1 controls and letters in turn: FNC4 and shifts
        code128.push_back(static_cast<char>(i % 2 ? 0xE1 : 0x89));
    const std::pair<int, std::string> cases[] = {
        {kCode39, std::string(85, 'W')},
        {kItf, std::string(90, '8')},
        {kCodabar, "A" + std::string(58, '+') + "B"},
        {kCode128, code128},
        {kGs1_128, std::string(255, 'x')},
        {kPostnet, "12345678901"},
        {kIsbn5, "12345678901212345"},
    };
    for (const auto& [protocol, text] : cases) {
        // Size class 2, ratio 0 and a requested check digit give the longest result. For Code 39
        // that is 85 + 1 + 2 = 88 characters of 60 units with 87 gaps of 4, or 5628 units.
        auto b = MakeBlock(protocol, text, 2, 0, true);
        ASSERT_TRUE(kEncoder.GetBarcode(b)) << protocol;
        EXPECT_LE(b.patternBits, kMaxPatternBits) << protocol;
        EXPECT_GT(b.patternBits, 0) << protocol;
    }
}

TEST(LinearEncoderControlParams, ShowsTheOptionsOfEachProtocol)
{
    struct Case {
        int protocol;
        // What the call must write into fields 0 to 8, in index order.
        std::array<int32_t, 9> fields;
    } cases[] = {
        {kCode39, {5, 5, 5, 5, 5, 5, 0, 0, 0}},  {kItf, {5, 5, 5, 5, 5, 5, 0, 0, 0}},
        {kCodabar, {5, 5, 5, 5, 5, 5, 0, 5, 0}}, {kCode128, {5, 0, 0, 5, 5, 5, 5, 0, 0}},
        {kGs1_128, {5, 0, 0, 5, 5, 5, 5, 0, 0}}, {kEan13, {0, 0, 0, 5, 5, 5, 0, 0, 0}},
        {kUpcE, {0, 0, 0, 5, 5, 5, 0, 0, 0}},    {kIsbn5, {0, 0, 0, 5, 5, 5, 0, 0, 0}},
        {kPostnet, {5, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ControlParams params;
        // 7 appears nowhere in the table, so a field the call leaves alone cannot pass for one it
        // wrote.
        std::fill(std::begin(params.field), std::end(params.field), 7);
        ASSERT_TRUE(kEncoder.GetControlParam(c.protocol, params));
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(params.field[i], c.fields[static_cast<size_t>(i)]) << c.protocol << " field " << i;
        // The enable states are the caller's.
        EXPECT_EQ(params.field[9], 7);
        EXPECT_EQ(params.field[10], 7);
    }
    ControlParams untouched;
    std::fill(std::begin(untouched.field), std::end(untouched.field), 7);
    EXPECT_FALSE(kEncoder.GetControlParam(kLaserBarcode, untouched));
    // A refusal leaves the caller's fields as they were, unlike GetBarcode, which clears its
    // results.
    EXPECT_EQ(untouched.field[0], 7);
}

} // namespace
