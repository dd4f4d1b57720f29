// Text bytes of the ANSI code page to the printers' 16-bit codes: print codes for what the
// printer prints, display code pairs for its single-byte display.
#pragma once

#include "lcx/model.h"

#include <cstdint>

namespace lcx {

struct TextState {
    int mode = 0;              // 0 Western, 1 Japanese (Shift-JIS), 2 simplified Chinese
    unsigned codePage = 0;     // recorded by QueryInfo type 6; picks the Western rows
    unsigned ansiPage = 1250;  // the library's ANSI code page, for the lead-byte test
    PrintForm form = PrintForm::Standard;
};

struct PrintCode {
    std::uint16_t code;
    int used;  // bytes taken, 1 or 2
};

struct DisplayCode {
    std::uint16_t first;
    std::uint16_t second;  // 0x20 when the character takes one display cell
    int used;
};

// p must hold at least two readable bytes (the character and the one after it, 0 at the end).
PrintCode MapPrintCode(const TextState& state, const unsigned char* p);
DisplayCode MapDisplayCode(const TextState& state, const unsigned char* p);
std::uint16_t SpacePrintCode(const TextState& state);

// Shift-JIS (lead * 256 + trail) to its JIS X 0208 row and cell; 0 when it has none.
std::uint16_t ShiftJisToJis(std::uint16_t sjis);

} // namespace lcx
