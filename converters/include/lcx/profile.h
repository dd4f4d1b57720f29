// Keys of the INI-style sources (msq, tdx) read as the converters read them: ANSI text of the
// library's code page, a missing key never failing.
#pragma once

#include "lcx/library.h"

#include <string>
#include <string_view>

namespace lcx {

// The value (empty when missing), cut to bufferSize - 1 bytes as a buffer of that size would.
std::string ReadProfileText(const Library& lib, const std::string& path, std::string_view section,
                            std::string_view key, size_t bufferSize);
// A "%d" read: leading blanks, an optional sign, digits; fallback when nothing parses.
int ParseDecimal(std::string_view text, int fallback);

} // namespace lcx
