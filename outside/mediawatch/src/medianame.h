// The ready medium's name as the spooler reports it, read apart from the query so that the
// reading is fuzzed alone.
#pragma once
#include <cups/cups.h>

#include <cstdint>
#include <cstring>

namespace vx::mediawatch {

struct Ready {
    int widthMm = 0;
    int lengthMm = 0;  // 0: continuous
    int material = 0;
};

// Hundredths of millimetres to millimetres, rounded; wide, as the spooler's sizes reach the
// largest int.
inline int MillimetresOf(int hundredths) { return int((std::int64_t(hundredths) + 50) / 100); }

// A PWG self-describing name: "class_name_WxLunit". A roll (or a maximum size) is continuous.
inline bool ParseMediaName(const char* name, Ready& out)
{
    pwg_media_t* media = name ? pwgMediaForPWG(name) : nullptr;
    if (!media || media->width <= 0)
        return false;
    out.widthMm = MillimetresOf(media->width);
    const bool roll = std::strncmp(name, "roll_", 5) == 0 || std::strstr(name, "_max_") != nullptr;
    out.lengthMm = roll ? 0 : MillimetresOf(media->length);
    return out.widthMm > 0 && out.widthMm < 256 && out.lengthMm < 256;
}

} // namespace vx::mediawatch
