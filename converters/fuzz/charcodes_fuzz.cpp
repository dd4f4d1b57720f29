// Any text through the print and display conversions of every mode and form.
#include "lcx/charcodes.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Walks the text through MapPrintCode and MapDisplayCode, with mode, code pages and print form
// picked by the first input byte, and traps when the reported byte counts break the rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The two NULs let a lead byte at the very end be read with bytes behind it.
    text.append(2, '\0');
    lcx::TextState state;
    state.mode = data[0] % 3;
    state.ansiPage = (data[0] >> 2) & 1 ? 932 : 1250;
    state.codePage = (data[0] >> 3) & 1 ? 1252 : 1250;
    state.form = static_cast<lcx::PrintForm>((data[0] >> 4) % 3);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i + 2 < text.size();) {
        const auto c = lcx::MapPrintCode(state, p + i);
        const auto d = lcx::MapDisplayCode(state, p + i);
        if (c.used < 1 || c.used > 2 || d.used != (state.mode == 1 ? c.used : 1))
            __builtin_trap();
        i += std::size_t(c.used);
    }
    return 0;
}
