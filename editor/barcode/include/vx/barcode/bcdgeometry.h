// How module widths become lengths: the encoder's size class and the dots per encoder unit at
// a printer resolution, and the length of a linear symbol with its quiet zones. Lengths are in
// tenths of a point in the model (720 dots per inch) and in dots at print.
#pragma once

namespace vx::bcd {

// The resolution class of a printer: (dpi + 45) / 90 - 1; 7 is the model itself (720 dpi),
// which also serves at and above 1485 dpi.
int ResolutionClass(int dpi);
constexpr int kModelClass = 7;

// The encoder's size class (0-2) and the dots per encoder unit for a narrow-bar width code
// (0-3) in a resolution class (0-15).
struct ModuleSize {
    int sizeClass;
    int factor;
};
ModuleSize GetModuleSize(int resolutionClass, int widthCode);

// Quiet zone on each side in 1/180 inch.
constexpr int kWideQuietZone = 46;
constexpr int kNarrowQuietZone = 1;

// Whether a linear protocol takes the wide quiet zone: with the margin on, or with readable
// text of the EAN/UPC family, whose first digit stands in the left zone.
bool HasWideQuietZone(int protocol, bool margin, bool humanReadable, bool sameLengthBar);

// The length of a linear symbol of n encoder units at factor F and scale s (drawing units per
// 1/180 inch); POSTNET takes trunc(4 s) a unit.
int LinearSymbolLength(int protocol, int units, int factor, double scale, bool wideZone);

// A DataBar module of width code w (0-3, 0.6 to 1.6 point) in half units of 1/180 inch: 3, 4, 6, 8.
int RssModuleHalfUnits(int widthCode);
// The length of a DataBar symbol of n modules at width code w (0-3) and scale s: modules of
// trunc(k s / 2) with k = 3, 4, 6, 8, and 46 (margin) or 1 units of 1/180 inch on each side.
int RssSymbolLength(int modules, int widthCode, double scale, bool margin);

} // namespace vx::bcd
