// Print codes and display codes, one table of cases per text mode and code page.
#include "lcx/charcodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lcx::PrintForm;
using lcx::TextState;

struct PrintCase {
    std::string bytes;
    unsigned code;
    int used;
};

TextState State(int mode, unsigned codePage, unsigned ansiPage, PrintForm form = PrintForm::Standard)
{
    TextState s;
    s.mode = mode;
    s.codePage = codePage;
    s.ansiPage = ansiPage;
    s.form = form;
    return s;
}

void ExpectPrint(const TextState& state, const std::vector<PrintCase>& cases)
{
    for (const PrintCase& c : cases) {
        std::string padded = c.bytes;
        padded.append(2, '\0');
        const auto r = lcx::MapPrintCode(state, reinterpret_cast<const unsigned char*>(padded.data()));
        EXPECT_EQ(r.code, c.code) << std::hex << "byte " << unsigned(std::uint8_t(c.bytes[0]));
        EXPECT_EQ(r.used, c.used) << std::hex << "byte " << unsigned(std::uint8_t(c.bytes[0]));
    }
}

TEST(LcxPrintCodes, JapaneseModeOnShiftJis)
{
    ExpectPrint(State(1, 932, 932), {
        {"A", 0x1041, 1},
        {"\xB1", 0x1151, 1},        // half-width katakana
        {"\xDE", 0x117E, 1},
        {"\xDF", 0x1220, 1},        // the semi-voiced mark opens row 0x12
        {"\xFD", 0x123E, 1},
        {"\x80", 0x1120, 1},
        {"\t", 0x1B7F, 1},
        {"\x82\xA0", 0x2422, 2},    // hiragana a
        {"\x88\x9F", 0x3021, 2},    // the first kanji of level 1
        {"\xE0\x40", 0x5F21, 2},    // the second lead range
        {"\x82", 0x1B7F, 2},        // a lead byte joined with the terminating zero
        {"\x81\x7F", 0x1B7F, 2},    // no such trail byte
    });
}

TEST(LcxPrintCodes, JapaneseModeWithoutLeadBytes)
{
    // The lead-byte test follows the library's ANSI code page: in 1250 every byte is single.
    ExpectPrint(State(1, 1250, 1250), {{"\x82\xA0", 0x1122, 1}, {"~", 0x107E, 1}, {"\xE0", 0x1221, 1}});
}

TEST(LcxPrintCodes, WesternRowsFollowTheRecordedCodePage)
{
    const std::vector<std::pair<unsigned, std::vector<PrintCase>>> pages = {
        {1252, {{"\xE9", 0x1B29, 1}, {"\x80", 0x1A20, 1}, {"\xDF", 0x1A7F, 1}, {"\xFF", 0x1B3F, 1}}},
        {1250, {{"\xE9", 0x1829, 1}, {"\x80", 0x1720, 1}, {"\xDF", 0x177F, 1}, {"\xFF", 0x183F, 1}}},
        {0, {{"\xE9", 0x1629, 1}, {"\x80", 0x1520, 1}, {"\xDF", 0x157F, 1}, {"\xFF", 0x163F, 1}}},
        {932, {{"\xE9", 0x1629, 1}, {"\x82\xA0", 0x1522, 1}}},  // no double-byte handling in mode 0
    };
    for (int mode : {0, 2})
        for (const auto& [page, cases] : pages) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " page " + std::to_string(page));
            const std::vector<PrintCase> lower = {{"A", 0x1441, 1}, {" ", 0x1420, 1}, {"\x7F", 0x147F, 1},
                                                  {"\x1F", 0x1B7F, 1}, {"|", 0x147C, 1}};
            ExpectPrint(State(mode, page, page == 0 ? 1250 : page), lower);
            ExpectPrint(State(mode, page, page == 0 ? 1250 : page), cases);
        }
}

TEST(LcxPrintCodes, Western1252Form)
{
    // These builds take the 1252 rows whatever page was recorded and swap the two bars.
    for (unsigned page : {0u, 1250u, 1252u}) {
        SCOPED_TRACE(page);
        ExpectPrint(State(0, page, 1250, PrintForm::Western1252),
                    {{"\xE9", 0x1B29, 1}, {"|", 0x1A46, 1}, {"\xA6", 0x147C, 1}, {"A", 0x1441, 1}});
    }
    ExpectPrint(State(1, 932, 932, PrintForm::Western1252), {{"|", 0x107C, 1}, {"\x82\xA0", 0x2422, 2}});
}

TEST(LcxPrintCodes, SimplifiedChineseMode)
{
    ExpectPrint(State(2, 936, 936, PrintForm::Chinese), {
        {"\xB0\xA1", 0x3021, 2},
        {"\xA1\xA1", 0x2121, 2},
        {"\xF7\xFE", 0x777E, 2},
        {"\xAA\xA1", 0x2121, 2},  // no GB 2312 row there
        {"\xB0\x40", 0x2121, 2},  // trail below 0xA1
        {"A", 0x1041, 1},
        {"\x1F", 0x2121, 1},
    });
    // Mode 0 of the same builds is the Western conversion.
    ExpectPrint(State(0, 1252, 936, PrintForm::Chinese), {{"\xB0", 0x1A50, 1}, {"A", 0x1441, 1}});
}

TEST(LcxPrintCodes, SpaceCode)
{
    EXPECT_EQ(lcx::SpacePrintCode(State(1, 932, 932)), 0x1020);
    EXPECT_EQ(lcx::SpacePrintCode(State(0, 1250, 1250)), 0x1420);
    EXPECT_EQ(lcx::SpacePrintCode(State(2, 1252, 1252)), 0x1420);
}

struct DisplayCase {
    std::string bytes;
    unsigned first, second;
    int used;
};

void ExpectDisplay(const TextState& state, const std::vector<DisplayCase>& cases)
{
    for (const DisplayCase& c : cases) {
        std::string padded = c.bytes;
        padded.append(2, '\0');
        const auto r = lcx::MapDisplayCode(state, reinterpret_cast<const unsigned char*>(padded.data()));
        const std::string what = "bytes of " + std::to_string(c.bytes.size()) + ", first " +
                                 std::to_string(unsigned(std::uint8_t(c.bytes[0])));
        EXPECT_EQ(r.first, c.first) << what;
        EXPECT_EQ(r.second, c.second) << what;
        EXPECT_EQ(r.used, c.used) << what;
    }
}

TEST(LcxDisplayCodes, JapaneseMode)
{
    ExpectDisplay(State(1, 932, 932), {
        {"\x82\xAA", 0xB6, 0xDE, 2},   // ga: two cells
        {"\x82\xAE", 0xB8, 0xDE, 2},   // gu
        {"\x82\xCF", 0xCA, 0xDF, 2},   // pa
        {"\x82\xA0", 0xB1, 0x20, 2},   // a
        {"\x82\xEF", 0xFE, 0x20, 2},   // we: no half-width form
        {"\x83\x94", 0xB3, 0xDE, 2},   // vu
        {"\x83\x96", 0xFE, 0x20, 2},   // small ke
        {"\x94\x4E", 0xA0, 0x20, 2},   // year
        {"\x8C\x8E", 0xA2, 0x20, 2},   // month
        {"\x93\xFA", 0xA3, 0x20, 2},   // day
        {"\x81\xA3", 0xFE, 0x20, 2},   // a triangle, not listed
        {"\x81\xA1", 0xFF, 0x20, 2},   // black square
        {"\x81\x5B", 0xB0, 0x20, 2},   // long vowel mark
        {"\x81\x40", 0x20, 0x20, 2},   // ideographic space
        {"\x81\x8F", 0x5C, 0x20, 2},   // full-width yen
        {"\x82\x60", 0x41, 0x20, 2},   // full-width A
        {"\x82\x4F", 0x30, 0x20, 2},   // full-width 0
        {"\x83\x9F", 0xFE, 0x20, 2},   // Greek row
        {"\xB1", 0xB1, 0x20, 1},
        {"\xA5", 0x113, 0x20, 1},
        {"\xA2", 0xFE, 0x20, 1},
        {"\xA0", 0x20, 0x20, 1},
        {"\xDF", 0xDF, 0x20, 1},
        {"\xFF", 0xFE, 0x20, 1},
        {"\"", 0x02, 0x20, 1},
        {"~", 0x11, 0x20, 1},
        {"\x7F", 0xFE, 0x20, 1},
        {"\\", 0x5C, 0x20, 1},
        {"\t", 0xFE, 0x20, 1},
    });
    // Bytes that are lead bytes in 932 reach the single-byte rows only without lead bytes.
    ExpectDisplay(State(1, 1250, 1250), {
        {"\xEE", 0x2F, 0x20, 1}, {"\xEF", 0x10, 0x20, 1}, {"\xF0", 0x138, 0x20, 1}, {"\xF2", 0xA0, 0x20, 1},
        {"\xF3", 0xA2, 0x20, 1}, {"\xF4", 0xA3, 0x20, 1}, {"\xF5", 0xFE, 0x20, 1}, {"\x81", 0x5F, 0x20, 1},
        {"\x84", 0xFD, 0x20, 1}, {"\x88", 0xFF, 0x20, 1}, {"\x85", 0xFE, 0x20, 1},
    });
}

TEST(LcxDisplayCodes, WesternTableIsTheSameForEveryPage)
{
    for (int mode : {0, 2})
        for (unsigned page : {0u, 1250u, 1252u}) {
            SCOPED_TRACE(page);
            ExpectDisplay(State(mode, page, page ? page : 1250), {
                {"\"", 0x02, 0x20, 1}, {"\\", 0x10, 0x20, 1}, {"~", 0x11, 0x20, 1}, {"A", 0x41, 0x20, 1},
                {"\x1F", 0xFE, 0x20, 1}, {"\x7F", 0xFE, 0x20, 1}, {"\xE9", 0x084, 0x20, 1},
                {"\x80", 0x014, 0x20, 1}, {"\xA5", 0x05C, 0x20, 1}, {"\xB7", 0x0A5, 0x20, 1},
                {"\xDF", 0x0EF, 0x20, 1}, {"\xFF", 0x13A, 0x20, 1},
            });
        }
}

TEST(LcxShiftJis, ToJisRowAndCell)
{
    const std::vector<std::pair<unsigned, unsigned>> cases = {
        {0x8140, 0x2121}, {0x817E, 0x215F}, {0x8180, 0x2160}, {0x819E, 0x217E}, {0x819F, 0x2221},
        {0x82A0, 0x2422}, {0x9FFC, 0x5E7E}, {0xE040, 0x5F21}, {0xEFFC, 0x7E7E},
        {0x8100, 0}, {0x817F, 0}, {0x81FD, 0}, {0xF040, 0}, {0xA040, 0}, {0x4141, 0},
    };
    for (auto [sjis, jis] : cases)
        EXPECT_EQ(lcx::ShiftJisToJis(std::uint16_t(sjis)), jis) << std::hex << sjis;
}

} // namespace
