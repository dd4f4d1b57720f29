// Code 128 with explicit function codes: the symbol characters of a shortest encoding and
// their bars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::bcenc::detail {

// Items of the message: 0 to 255 are data bytes (128 to 255 extended ones, each after FNC4),
// then the four function codes.
constexpr int kFnc1 = 256;
constexpr int kFnc2 = 257;
constexpr int kFnc3 = 258;
constexpr int kFnc4 = 259;

// The symbol values of a shortest encoding: start character, data, check character and stop.
// Empty when an item cannot be encoded (byte 0 can; anything above kFnc4 cannot).
std::vector<int> Code128Values(const std::vector<int>& items);

// The modules of those values, 1 a bar, from the start character's first bar to the stop
// character's last.
std::vector<uint8_t> Code128Modules(const std::vector<int>& values);

} // namespace vx::bcenc::detail
