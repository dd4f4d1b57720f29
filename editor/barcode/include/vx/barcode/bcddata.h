// The data text of a barcode: its internal byte form, the two escape forms in which it is
// typed and stored, the checks of typed text and the count steps of numbering.
#pragma once
#include "vx/base/types.h"

#include <array>
#include <string>
#include <string_view>

namespace vx::bcd {

// Two-dimensional and postal codes read their data as plain bytes; the others hold function
// codes in the bytes 127 and 176 to 212.
inline bool IsByteForm(int protocol) { return (protocol & 0x100) != 0; }

// The one zero byte of the byte form, as the data holds it.
constexpr std::string_view kNulMarker = "[NUL]";

// Escape form (ASCII with backslash pairs) to the internal form.
std::string DecodeEscapes(std::string_view text, bool byteForm);
// Internal form to escape form; lead bytes of the code page keep their trail byte in the byte
// form. Bytes 213 to 255 of the function-code form are written unchanged.
std::string EncodeEscapes(std::string_view data, bool byteForm, UINT codePage);

// Whether the byte at `pos` belongs to a "[NUL]" marker.
bool IsInNulMarker(std::string_view data, int pos);

// Why typed, pasted or merged text cannot become a barcode's data.
enum class TextRefusal {
    None,
    FunctionCodes,   // U+00B0-U+00D6 in a linear code: they would read as function codes or markers
    RightToLeft,     // right-to-left letters in a two-dimensional or postal code
};
TextRefusal CheckTypedText(int protocol, std::u16string_view text);
// The message shown for a refusal.
std::u16string_view RefusalMessage(TextRefusal why);

// Typed text to the internal form: linear codes take each character below 256 as its byte,
// others through the ANSI code page; the byte form converts the whole text. Check it first.
std::string TypedTextToData(int protocol, std::u16string_view text);

// The texts numbering compares characters with ("0", "9", "A", "Z", "a", "z", blank), as
// the code page spells them (a double-byte character may stand for one).
struct CharClassBounds {
    std::array<std::string, 7> text{"0", "9", "A", "Z", "a", "z", " "};
};
enum { kBound0, kBound9, kBoundA, kBoundZ, kBounda, kBoundz, kBoundBlank };

// One count step of the character at `pos` (+1 up, -1 down): 0 when complete, else how many
// bytes to move left to carry or borrow.
int StepCharacter(std::string& data, int pos, int dir, int protocol, UINT codePage,
                  const CharClassBounds& bounds);

} // namespace vx::bcd
