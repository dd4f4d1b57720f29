// Character codes of the older code line: one 16-bit word per character, from the build's own
// byte tables, the full-width JIS forms or the simplified-Chinese rows.
#pragma once

#include "lcx/charcodes.h"
#include "lcx/library.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lcx {

enum class OlderForm { FV8, FV9, VX440, VX620, VX205, VX730 };

struct OlderText {
    OlderForm form = OlderForm::FV8;
    unsigned ansiPage = 1250;      // the library's ANSI code page, for the lead-byte test
    unsigned recordedPage = 0;     // picks LcxVX620's upper half
    bool chinese = false;          // language value '2' (character-set mode 50)
};
OlderText OlderTextOf(const Library& lib);

constexpr std::uint16_t kOlderNoGlyph = 0x1849;  // LcxFV9 and LcxVX440
constexpr std::uint16_t kJisBlank = 0x2121;      // LcxFV8 and the Chinese rows

// The JIS X 0208 glyph test of LcxFV9 and LcxVX440.
std::uint16_t GlyphFilter(std::uint16_t code);
// A single byte's full-width form as a JIS X 0208 code; 0 when it has none.
std::uint16_t FullWidthJis(std::uint8_t b);
// The build's byte table (LcxVX440, LcxVX620, LcxVX205, LcxVX730).
std::uint16_t OlderByteCode(const OlderText& st, std::uint8_t b);

// One character at p (two readable bytes). leadPairs: lead bytes join the next byte (the text
// walk and object names); the database cells of LcxVX620 and LcxVX205 outside the Chinese
// mode take every byte alone.
PrintCode OlderCode(const OlderText& st, const unsigned char* p, bool leadPairs = true);

} // namespace lcx

namespace lcx {

class Tq3File;

// Bytes of the object section after which a build writes no more text words; 0: no limit.
size_t OlderTextRoom(OlderForm form);
// The date and time format code of LcxVX730 (16 when no pattern matches).
int OlderDateFormatCode(std::string_view format);
// The text content of one text record: numbering fields cut to their text, no line breaks,
// date and time fields as LcxVX730's date record or nothing; words only while the section
// (from sectionStart) is below the build's room.
void WriteOlderText(const OlderText& st, std::string_view text, Tq3File& file, size_t sectionStart);
// The 20-word object name field of the 180-dot builds: at most 19 bytes in LcxFV9, LcxVX440
// and LcxFV8, at most 19 characters in LcxVX620 and LcxVX205; a 0 word after the last.
void WriteOlderName(const OlderText& st, std::string_view name, Tq3File& file);

} // namespace lcx
