// The postal customer barcode: postal codes and address numbers in the Japanese code page
// (932), the address number's normalisation, the annotations of the postal-code dictionary's
// place names, and the four-state bars of the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::postal {

// Bar kinds: 1 long, 2 upper, 3 lower, 4 timing.
constexpr int kBarsPerSymbol = 67;
// The address number's work buffer: longer rests of an address are refused.
constexpr std::size_t kMaxAddressNumber = 99;

// 7 for seven digits (or three, a hyphen and four), 3 for three or five digits (or three, a
// hyphen and two), 0 otherwise.
int ClassifyPostalCode(std::string_view text);
// A seven-digit postal code (eight characters with a hyphen fourth) followed only by letters,
// digits and hyphens.
bool CheckCustomerBarcodeData(std::string_view text);

// Kanji numerals before a number word become digits, full-width characters single-byte,
// letters upper case; everything else but digits, hyphens and single letters becomes one
// hyphen between them.
std::string NormalizeAddressNumber(std::string_view text);
// Cuts the text where a run of full-width or kanji numerals in front of `pos` begins, when
// there is such a run and it does not reach back to the start; false when nothing was cut.
bool AddressNumberPrefixCut(std::string& text, std::size_t pos);
// Whether the number in front of `word` in s (the end of s without a word) lies in the range
// the place name's annotation gives.
bool MatchNumberRange(std::string_view s, std::string_view name, std::string_view word);
// Whether an annotated place name ("（1～19番地）", "（丁目）", ...) covers the address s.
bool MatchRangeAnnotation(std::string_view s, std::string_view name);

// The bars of the customer barcode data (at most 20 positions, letters as control codes):
// start, the positions, the check character and stop. kBarsPerSymbol values of 1 to 4.
std::vector<uint8_t> EncodeCustomerBarcode(std::string_view data);
// The 100-byte bar block of the object: two bars a byte, the first in the high half.
std::vector<uint8_t> PackBars(const std::vector<uint8_t>& bars);

// The barcode data of a text that begins with its postal code (no dictionary): the seven digits
// and the normalised rest. False with message id 15856 when the text does not begin with one or
// its address number would not fit.
bool BuildCustomerBarcodeData(std::string_view text, std::string& data, unsigned& message);

} // namespace vx::postal
