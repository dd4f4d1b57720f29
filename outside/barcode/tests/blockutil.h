// Filling and reading the encoder block in the tests.
#pragma once

#include "vx/bcenc/encoderblock.h"

#include <cstring>
#include <string>
#include <string_view>

namespace bctest {

inline vx::bcenc::EncoderBlock MakeBlock(int protocol, std::string_view text, int sizeClass = 0,
                                         int ratio = 0, bool checkDigit = false)
{
    vx::bcenc::EncoderBlock b{};
    b.status = static_cast<uint16_t>(protocol);
    b.sizeClass = static_cast<uint16_t>(sizeClass);
    b.ratio = static_cast<uint16_t>(ratio);
    b.checkDigitFlag = checkDigit ? 1 : 0;
    const size_t n = text.size() < sizeof b.text ? text.size() : sizeof b.text - 1;
    std::memcpy(b.text, text.data(), n);
    b.textLength = static_cast<uint16_t>(n);
    return b;
}

inline bool Bit(const vx::bcenc::EncoderBlock& b, int i) { return (b.pattern[i >> 3] >> (i & 7)) & 1; }

// The pattern as '1' and '0', one character a unit.
inline std::string Units(const vx::bcenc::EncoderBlock& b)
{
    std::string s;
    for (int i = 0; i < b.patternBits; ++i)
        s.push_back(Bit(b, i) ? '1' : '0');
    return s;
}

// A module string with every module made `unitsPerModule` units.
inline std::string Widen(std::string_view modules, int unitsPerModule)
{
    std::string s;
    for (char c : modules)
        s.append(static_cast<size_t>(unitsPerModule), c);
    return s;
}

inline std::string Readable(const vx::bcenc::EncoderBlock& b)
{
    return std::string(b.readable, b.readableLength);
}

} // namespace bctest
