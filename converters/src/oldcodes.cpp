/*
 * Turns text bytes into the 16-bit print codes of the older printer models. OlderTextOf gathers
 * the model's form, the code pages and the language into an OlderText, and OlderCode takes that
 * state with a byte pointer and returns a code and the number of bytes used, by which the caller
 * moves on. Single bytes go through OlderByteCode or FullWidthJis, and pairs through Jis or
 * ChineseRows, depending on the form. No length is passed, so the caller must keep a readable byte
 * after the last one in case that one leads a pair.
 */
#include "lcx/oldcodes.h"

#include "vx/base/codepage.h"

#include <array>
#include <string>

namespace lcx {
namespace {

// Words of bytes 0x00-0x1F and 0x80-0xFF of LcxVX730; 0x20-0x7F follow a rule.
constexpr std::array<std::uint16_t, 32> kVx730Low = {
    0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x0D, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
constexpr std::array<std::uint16_t, 128> kVx730High = {
    0xF208, 0x20, 0x20, 0xF205, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xDC, 0x20, 0x92, 0x20, 0xDE, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x9E, 0x20, 0x20, 0x20, 0x9D, 0xE3, 0x20, 0x93, 0x20, 0xE4, 0x20,
    0x20, 0x7C, 0xF209, 0xF206, 0x20, 0xF204, 0x20, 0xF200, 0x20, 0x9C, 0xF240, 0x99, 0x20, 0x20, 0x9B, 0x20,
    0xF202, 0x96, 0xF272, 0xF273, 0x20, 0xF248, 0xF201, 0x9E, 0x20, 0xF271, 0xF241, 0x9A, 0xF262, 0xF260, 0x20, 0x5E,
    0xB0, 0xB8, 0xA0, 0xA8, 0xCC, 0x1C, 0x90, 0x94, 0xB1, 0xB9, 0xA1, 0xCD, 0x14, 0x16, 0x10, 0x12,
    0x1F, 0xAB, 0xB2, 0xBA, 0xA2, 0xAA, 0xCE, 0x97, 0x83, 0xB3, 0xBB, 0xA3, 0xCF, 0xC0, 0x81, 0xF242,
    0xB4, 0xC2, 0xA4, 0xAC, 0xD0, 0xE5, 0x91, 0x95, 0xB5, 0xC3, 0xA5, 0xD1, 0x15, 0x17, 0x11, 0x13,
    0x80, 0xAF, 0xB6, 0xC4, 0xA6, 0xAE, 0xD2, 0x98, 0x84, 0xB7, 0xC5, 0xA7, 0xD3, 0xCA, 0x82, 0xD4};

// Full-width forms of the printable ASCII bytes 0x20-0x7E, as JIS X 0208 codes.
constexpr std::array<std::uint16_t, 95> kFullAscii = {
    0x2121, 0x212A, 0x2149, 0x2174, 0x2170, 0x2173, 0x2175, 0x2147, 0x214A, 0x214B, 0x2176, 0x215C,
    0x2124, 0x215D, 0x2125, 0x213F, 0x2330, 0x2331, 0x2332, 0x2333, 0x2334, 0x2335, 0x2336, 0x2337,
    0x2338, 0x2339, 0x2127, 0x2128, 0x2163, 0x2161, 0x2164, 0x2129, 0x2177, 0x2341, 0x2342, 0x2343,
    0x2344, 0x2345, 0x2346, 0x2347, 0x2348, 0x2349, 0x234A, 0x234B, 0x234C, 0x234D, 0x234E, 0x234F,
    0x2350, 0x2351, 0x2352, 0x2353, 0x2354, 0x2355, 0x2356, 0x2357, 0x2358, 0x2359, 0x235A, 0x214E,
    0x216F, 0x214F, 0x2130, 0x2132, 0x2146, 0x2361, 0x2362, 0x2363, 0x2364, 0x2365, 0x2366, 0x2367,
    0x2368, 0x2369, 0x236A, 0x236B, 0x236C, 0x236D, 0x236E, 0x236F, 0x2370, 0x2371, 0x2372, 0x2373,
    0x2374, 0x2375, 0x2376, 0x2377, 0x2378, 0x2379, 0x237A, 0x2150, 0x2143, 0x2151, 0x2131};

// Full-width forms of the half-width katakana and marks 0xA1-0xDF.
constexpr std::array<std::uint16_t, 63> kFullKana = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529, 0x2563,
    0x2565, 0x2567, 0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D, 0x252F,
    0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, 0x2541, 0x2544, 0x2546, 0x2548,
    0x254A, 0x254B, 0x254C, 0x254D, 0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E, 0x255F,
    0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x256D, 0x256F,
    0x2573, 0x212B, 0x212C};

// Both ends belong to the range.
struct Range {
    std::uint16_t from, to;
};
constexpr std::array<std::uint16_t, 19> kNoGlyphCodes = {
    0x212C, 0x212D, 0x212F, 0x214C, 0x214D, 0x2163, 0x2164, 0x2229, 0x2622, 0x262F,
    0x2631, 0x2633, 0x2634, 0x2636, 0x264F, 0x2964, 0x2965, 0x296D, 0x2D3F};
constexpr std::array<Range, 37> kNoGlyphRanges = {{
    {0x222E, 0x2239}, {0x2240, 0x2249}, {0x224D, 0x224E}, {0x2251, 0x225D}, {0x2263, 0x2264},
    {0x2266, 0x226B}, {0x226E, 0x2271}, {0x2274, 0x227F}, {0x2325, 0x232F}, {0x233A, 0x2340},
    {0x235B, 0x2360}, {0x237B, 0x237F}, {0x2477, 0x247F}, {0x2577, 0x257F}, {0x2625, 0x2627},
    {0x2629, 0x262A}, {0x262C, 0x262D}, {0x2639, 0x2640}, {0x265A, 0x267F}, {0x2721, 0x277F},
    {0x2821, 0x287F}, {0x2922, 0x2929}, {0x2940, 0x294F}, {0x2974, 0x297F}, {0x2A21, 0x2A7F},
    {0x2B21, 0x2B7F}, {0x2C21, 0x2C7F}, {0x2D48, 0x2D4F}, {0x2D5D, 0x2D61}, {0x2D64, 0x2D69},
    {0x2D6D, 0x2D6E}, {0x2D71, 0x2D7F}, {0x2E2E, 0x2E34}, {0x2E3F, 0x2E5F}, {0x2E72, 0x2E7F},
    {0x2F21, 0x2F7F}, {0x4F54, 0x4F7F}}};

bool UsesFilter(OlderForm f) { return f == OlderForm::FV9 || f == OlderForm::VX440; }

// The forms with a glyph filter and the others differ in their substitute: kOlderNoGlyph for a
// pair that is unknown or filtered out, against kJisBlank for one with no JIS code.
std::uint16_t Jis(const OlderText& st, std::uint8_t lead, std::uint8_t trail)
{
    const std::uint16_t jis = ShiftJisToJis(std::uint16_t(lead << 8 | trail));
    if (UsesFilter(st.form)) {
        const std::uint16_t c = jis ? GlyphFilter(jis) : 0;
        return c ? c : kOlderNoGlyph;
    }
    return jis ? jis : kJisBlank;
}

// A JIS X 0208 row and cell of the standard's symbol, kana and letter rows (1-8) or its
// kanji rows (16-84).
bool IsJisCode(std::uint16_t c)
{
    const unsigned row = c >> 8, cell = c & 0xFF;
    return cell >= 0x21 && cell <= 0x7E && ((row >= 0x21 && row <= 0x28) || (row >= 0x30 && row <= 0x74));
}

// Rows 1-9 of GB 2312 (leads 0xA1-0xA9, trails 0xA0-0xFF): each symbol at the JIS X 0208
// position of the same character where JIS has it. The printers' private words for the
// symbols JIS lacks are not known here; those symbols print as the blank 0x2121.
std::uint16_t ChineseSymbol(std::uint8_t lead, std::uint8_t trail)
{
    // Built on the first call and then shared: 9 leads by 96 trails make the 864 entries. The loop
    // covers trails 0xA1-0xFE, so the columns for 0xA0 and 0xFF keep the blank; they exist because
    // ChineseRows lets those trails through.
    static const std::array<std::uint16_t, 864> table = [] {
        std::array<std::uint16_t, 864> t{};
        t.fill(kJisBlank);
        for (unsigned l = 0xA1; l <= 0xA9; ++l)
            for (unsigned c = 0xA1; c <= 0xFE; ++c) {
                const char pair[2] = {char(l), char(c)};
                const std::u16string wide = vx::MultiByteToWide(936, std::string_view(pair, 2));
                // Leaves the blank for a pair that has no single Unicode character, that became
                // the replacement character, or that falls in the private use area, where a match
                // would mean nothing.
                if (wide.size() != 1 || wide[0] == 0xFFFD || (wide[0] >= 0xE000 && wide[0] <= 0xF8FF))
                    continue;
                bool lossy = false;
                const std::string sjis = vx::WideToMultiByte(932, wide, &lossy);
                // A one-byte result has no row and cell, so it stays blank just like a lossy one.
                if (lossy || sjis.size() != 2)
                    continue;
                const std::uint16_t jis = ShiftJisToJis(std::uint16_t(std::uint8_t(sjis[0]) << 8 | std::uint8_t(sjis[1])));
                // Example: the pair 0xA3 0xB0 is the full-width zero, U+FF10, which is 0x824F in
                // Shift-JIS and 0x2330 in JIS. It is stored at 2 * 96 + 16 = 208, the index the
                // return line computes for the same pair.
                if (IsJisCode(jis))
                    t[(l - 0xA1) * 96 + (c - 0xA0)] = jis;
            }
        return t;
    }();
    return table[size_t(lead - 0xA1) * 96 + size_t(trail - 0xA0)];
}

// The table-driven Chinese conversion; isLead: the byte leads a pair in the code page in use.
PrintCode ChineseRows(const OlderText& st, const unsigned char* p, bool isLead)
{
    const std::uint8_t lead = p[0];
    if (!isLead)
        return {OlderByteCode(st, lead), 1};
    // Read only once the first byte is known to lead a pair.
    const std::uint8_t trail = p[1];
    if (lead >= 0xA1 && lead <= 0xA9 && trail >= 0xA0)
        return {ChineseSymbol(lead, trail), 2};
    // Clearing the high bit of both bytes turns the pair into its row and cell code: 0xB0A1 -
    // 0x8080 = 0x3021.
    if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA0)
        return {std::uint16_t((lead << 8 | trail) - 0x8080), 2};
    // Other pairs print as one blank but still use up two bytes; counting one would make the trail
    // byte start a character and shift the rest of the text.
    return {kJisBlank, 2};
}

} // namespace

OlderText OlderTextOf(const Library& lib)
{
    OlderText st;
    const std::string_view n = lib.Model().name;
    // A model name not listed here gets the FV8 form.
    st.form = n == "LcxFV9"     ? OlderForm::FV9
              : n == "LcxVX440" ? OlderForm::VX440
              : n == "LcxVX620" ? OlderForm::VX620
              : n == "LcxVX205" ? OlderForm::VX205
              : n == "LcxVX730" ? OlderForm::VX730
                                : OlderForm::FV8;
    st.ansiPage = lib.AnsiCodePage();
    st.recordedPage = lib.RecordedCodePage();
    // The Chinese reading needs both one of these two forms and language '2'; on other forms that
    // language value leaves the flag off.
    st.chinese = (st.form == OlderForm::VX620 || st.form == OlderForm::VX205) && lib.LanguageValue() == '2';
    return st;
}

// Maps a JIS code to the code to print, kOlderNoGlyph where there is none. The order matters: the
// single codes return at once, while the row test and the ranges only set r, so the replacements
// further down can still override them.
std::uint16_t GlyphFilter(std::uint16_t c)
{
    std::uint16_t r = c;
    const unsigned low = c & 0xFF;
    if ((c >= 0x2021 && c <= 0x2F7E && (low < 0x21 || low >= 0x80)) || (c >= 0x2022 && c <= 0x2120))
        r = kOlderNoGlyph;
    for (auto v : kNoGlyphCodes)
        if (c == v)
            return kOlderNoGlyph;
    for (auto g : kNoGlyphRanges)
        if (c >= g.from && c <= g.to)
            r = kOlderNoGlyph;
    if (c == 0x2121 || (c >= 0x2321 && c <= 0x2324) || c == 0x2621 || c == 0x2D46 || c == 0x2D47)
        return kOlderNoGlyph;
    if (c == 0x2169)
        return 0x1290;
    if (c == 0x216A)
        return 0x1291;
    // This code lies in the range 0x2D5D-0x2D61, so r already says no glyph; returning here
    // replaces that result.
    if (c == 0x2D5F)
        return 0x2D70;
    return r;
}

// Returns 0 for a byte with no full-width form, such as a control byte, 0x7F or 0x80-0xA0, and the
// caller picks its own substitute. 'A' is 0x41, index 33, giving 0x2341.
std::uint16_t FullWidthJis(std::uint8_t b)
{
    if (b >= 0x20 && b <= 0x7E)
        return kFullAscii[b - 0x20];
    if (b >= 0xA1 && b <= 0xDF)
        return kFullKana[b - 0xA1];
    return 0;
}

// Code of one byte taken alone. VX730 has its own tables and mostly keeps ASCII as it is; the
// other forms add 0x1900, so 'A' becomes 0x1941 and a space 0x1920. Zero stays zero on both paths,
// which callers can test for.
std::uint16_t OlderByteCode(const OlderText& st, std::uint8_t b)
{
    if (st.form == OlderForm::VX730) {
        if (b < 0x20)
            return kVx730Low[b];
        if (b >= 0x80)
            return kVx730High[b - 0x80];
        // These four ASCII bytes print as a space on this form, and 0x7E below gets a word of its
        // own; the rest map to themselves.
        if (b == 0x5E || b == 0x60 || b == 0x7C || b == 0x7F)
            return 0x20;
        return b == 0x7E ? 0x9F : b;
    }
    if (b == 0)
        return 0;
    // Tested before the control range below, which would turn a carriage return into a space.
    if (b == 0x0D)
        return 0x1820;
    if (b < 0x20 || b == 0x7F)
        return 0x1920;
    if (b < 0x7F)
        return st.form == OlderForm::VX440 && b == '|' ? 0x1E7C : std::uint16_t(0x1900 + b);
    // Of the models' Latin glyph assignments only these two are known; every other byte of
    // the upper half prints as the space the tables give where a model has no glyph.
    if (st.form == OlderForm::VX620 && st.recordedPage != 1250) {
        if (b == 0x80)
            return 0x1255;
        if (b == 0xE9)
            return 0x1B43;
    }
    return 0x1920;
}

// With leadPairs false, bytes are taken one at a time, except in the Chinese reading, which looks
// for pairs regardless. VX730 has no pairs at all.
PrintCode OlderCode(const OlderText& st, const unsigned char* p, bool leadPairs)
{
    const std::uint8_t b = p[0];
    switch (st.form) {
    case OlderForm::VX730:
        return {OlderByteCode(st, b), 1};
    case OlderForm::VX620:
    case OlderForm::VX205:
        // Mode 50 reads the text as code page 936, held here and not in the C runtime.
        if (st.chinese)
            return ChineseRows(st, p, vx::IsLeadByte(936, b));
        if (leadPairs && vx::IsLeadByte(st.ansiPage, b))
            return ChineseRows(st, p, true);
        return {OlderByteCode(st, b), 1};
    case OlderForm::VX440:
        if (leadPairs && vx::IsLeadByte(st.ansiPage, b))
            return {Jis(st, b, p[1]), 2};
        {
            // OlderByteCode gives 0 here for a zero byte; it is replaced so that this form doesn't
            // put out a zero code.
            const std::uint16_t c = OlderByteCode(st, b);
            return {c ? c : kOlderNoGlyph, 1};
        }
    case OlderForm::FV9:
    case OlderForm::FV8:
        break;
    }
    if (leadPairs && vx::IsLeadByte(st.ansiPage, b))
        return {Jis(st, b, p[1]), 2};
    if (st.form == OlderForm::FV9) {
        // A space is caught first because its full-width code 0x2121 is one GlyphFilter rejects;
        // without this test spaces would come out as kOlderNoGlyph.
        if (b == ' ')
            return {0x184A, 1};
        const std::uint16_t jis = FullWidthJis(b);
        const std::uint16_t c = jis ? GlyphFilter(jis) : 0;
        return {c ? c : kOlderNoGlyph, 1};
    }
    const std::uint16_t jis = FullWidthJis(b);
    return {jis ? jis : kJisBlank, 1};
}

} // namespace lcx
