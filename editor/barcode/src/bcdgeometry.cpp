/*
 * Computes module sizes and symbol lengths by plain arithmetic, with no shared state. A resolution
 * goes through ResolutionClass to a row of the size table, and GetModuleSize picks the entry for a
 * width code. The length functions turn units or modules into whole lengths and add the space at
 * the ends.
 */
#include "vx/barcode/bcdgeometry.h"

#include <algorithm>

namespace vx::bcd {
namespace {

// Size class and factor by resolution class (rows) and width code 0.6, 0.8, 1.2, 1.6 point.
constexpr ModuleSize kModuleSizes[16][4] = {
    {{0, 1}, {0, 1}, {0, 1}, {0, 1}},   {{0, 1}, {0, 1}, {1, 1}, {2, 1}},
    {{0, 1}, {1, 1}, {0, 2}, {0, 3}},   {{1, 1}, {0, 2}, {1, 2}, {2, 2}},
    {{0, 2}, {1, 2}, {0, 4}, {0, 5}},   {{0, 2}, {0, 3}, {1, 3}, {2, 3}},
    {{0, 2}, {1, 2}, {0, 4}, {0, 6}},   {{1, 2}, {0, 4}, {1, 4}, {2, 4}},
    {{0, 3}, {1, 3}, {0, 7}, {0, 9}},   {{0, 4}, {0, 5}, {1, 5}, {2, 5}},
    {{0, 4}, {0, 6}, {0, 8}, {0, 11}},  {{1, 3}, {0, 6}, {1, 6}, {2, 6}},
    {{1, 3}, {0, 7}, {0, 9}, {0, 13}},  {{0, 5}, {0, 7}, {1, 7}, {2, 7}},
    {{0, 5}, {1, 5}, {0, 11}, {0, 15}}, {{0, 6}, {0, 8}, {1, 8}, {2, 8}},
};

constexpr int kPostnet = 9;

} // namespace

int ResolutionClass(int dpi)
{
    // Rounds to the nearest multiple of 90 and counts from 0: 300 dpi gives 345 / 90 - 1 = 2.
    const int r = (dpi + 45) / 90 - 1;
    return r < 0 ? 0 : r > 15 ? kModelClass : r;
}

ModuleSize GetModuleSize(int resolutionClass, int widthCode)
{
    const int r = std::clamp(resolutionClass, 0, 15);
    return kModuleSizes[r][std::clamp(widthCode, 0, 3)];
}

bool HasWideQuietZone(int protocol, bool margin, bool humanReadable, bool sameLengthBar)
{
    if (margin)
        return true;
    const bool eanFamily = (protocol >= 2 && protocol <= 5) || protocol == 11 || protocol == 12;
    return humanReadable && !sameLengthBar && eanFamily;
}

int LinearSymbolLength(int protocol, int units, int factor, double scale, bool wideZone)
{
    // Protocol 9 ignores the factor; its unit is cut to a whole number before the multiplication.
    const double bars = protocol == kPostnet ? double(units) * int(4 * scale) : double(units) * factor;
    return int(bars + (wideZone ? 2 * kWideQuietZone : 2 * kNarrowQuietZone) * scale);
}

int RssModuleHalfUnits(int widthCode)
{
    static const int k[] = {3, 4, 6, 8};
    return k[widthCode < 0 ? 0 : widthCode > 3 ? 3 : widthCode];
}

int RssSymbolLength(int modules, int widthCode, double scale, bool margin)
{
    // The module is cut to a whole number first: width code 0 at scale 3 gives int(4.5) = 4, so 96
    // modules take 384 + 6 without the margin.
    return modules * int(RssModuleHalfUnits(widthCode) * scale / 2) + int((margin ? 92 : 2) * scale);
}

} // namespace vx::bcd
