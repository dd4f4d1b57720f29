// Keys of the INI-style sources (msq, tdx) read as the converters read them: ANSI text of the
// library's code page, a missing key never failing.
#pragma once

#include "lcx/library.h"

#include <memory>
#include <string>
#include <string_view>

namespace vx {
class IniDocument;
}

namespace lcx {

// One source read and parsed once, for a conversion that reads many of its keys: a large file
// is not read again per key, and every key comes from the same state of the file.
class ProfileSource {
public:
    ProfileSource(const Library& lib, const std::string& path);
    // As ReadProfileText.
    std::string Read(std::string_view section, std::string_view key, size_t bufferSize) const;

private:
    const Library& lib_;
    bool named_ = false;
    std::shared_ptr<const vx::IniDocument> doc_;
};

// The value (empty when missing), cut to bufferSize - 1 bytes as a buffer of that size would.
std::string ReadProfileText(const Library& lib, const std::string& path, std::string_view section,
                            std::string_view key, size_t bufferSize);
// A "%d" read: leading blanks, an optional sign, digits; fallback when nothing parses.
int ParseDecimal(std::string_view text, int fallback);

} // namespace lcx
