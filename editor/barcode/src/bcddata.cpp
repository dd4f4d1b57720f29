/*
 * Converts barcode text between what is typed, its escaped display form and the bytes kept as
 * data, and steps single characters up or down for counting. Two internal forms exist: in the
 * function-code form, escapes stand for bytes from 176 upward, and in the byte form for control
 * bytes. One alphabet serves both directions, so DecodeEscapes and EncodeEscapes have to change
 * together. CheckTypedText should run before TypedTextToData, which itself refuses nothing and
 * would let a typed character pass as a function code.
 */
#include "vx/barcode/bcddata.h"

#include "vx/base/codepage.h"

namespace vx::bcd {
namespace {

// Byte 176 + i of the function-code form is escaped as "\" and character i.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWabcd";
// The index in kAlphabet is added to this base: "a" has index 33, so "\a" becomes byte 209, the
// code BuildRssSymbol passes on as FNC1.
constexpr int kFunctionBase = 176;
constexpr int kDelPosition = 32; // "W": byte 127, never 208
constexpr unsigned char kDel = 127;
// Typed characters that would land on function codes (176-212) or the span markers (213, 214).
constexpr unsigned kReservedLow = 176;
constexpr unsigned kReservedHigh = 214;

// One escape pair to the internal form; false when the pair is dropped.
bool DecodePair(char c, bool byteForm, std::string& out)
{
    if (c == '\\') {
        out += '\\';
        return true;
    }
    const std::size_t i = kAlphabet.find(c);
    if (i == std::string_view::npos)
        return false;
    if (i == kDelPosition) {
        out += char(kDel);
        return true;
    }
    if (!byteForm) {
        out += char(kFunctionBase + int(i));
        return true;
    }
    // In the byte form a zero byte is kept as kNulMarker instead of a raw zero. Other indexes
    // below 32 are the control bytes themselves, so "\A" gives byte 10 and "\1" gives byte 1.
    if (i == 0) {
        out += kNulMarker;
        return true;
    }
    if (i < kDelPosition) {
        out += char(i);
        return true;
    }
    return false; // "a" to "d" name function codes only
}

bool IsRightToLeftLetter(char16_t c)
{
    return (c >= 0x0590 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

} // namespace

std::string DecodeEscapes(std::string_view text, bool byteForm)
{
    // A single character cannot form a pair, so a lone backslash stays as typed. The return also
    // keeps size() - 1 below from wrapping round on empty text.
    if (text.size() <= 1)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t last = text.size() - 1;
    while (i < last) {
        if (text[i] == '\\') {
            DecodePair(text[i + 1], byteForm, out);
            i += 2;
        } else {
            out += text[i++];
        }
    }
    // Reached when the last character was not taken by a pair. A backslash at the very end is
    // therefore kept: "AB\" comes back unchanged.
    if (i == last)
        out += text[last];
    return out;
}

std::string EncodeEscapes(std::string_view data, bool byteForm, UINT codePage)
{
    std::string out;
    out.reserve(data.size() + data.size() / 4);
    if (!byteForm) {
        for (const char ch : data) {
            const auto b = static_cast<unsigned char>(ch);
            if (b == '\\')
                out += "\\\\";
            else if (b == kDel)
                out += "\\W";
            else if (b >= kFunctionBase && b < kFunctionBase + kAlphabet.size() &&
                     b != kFunctionBase + kDelPosition)
                (out += '\\') += kAlphabet[b - kFunctionBase];
            else
                out += ch;
        }
        return out;
    }
    // Markers are first turned back into zero bytes, so that the second pass writes them as "\0"
    // like any other control byte.
    std::string bytes;
    bytes.reserve(data.size());
    for (std::size_t i = 0; i < data.size();) {
        if (data.substr(i, kNulMarker.size()) == kNulMarker) {
            bytes += '\0';
            i += kNulMarker.size();
        } else {
            bytes += data[i++];
        }
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Both halves of a double-byte character are copied together. Otherwise a second byte
        // equal to the backslash would be doubled and the character broken.
        if (IsLeadByte(codePage, b) && i + 1 < bytes.size()) {
            out += bytes[i];
            out += bytes[++i];
        } else if (b < 32) {
            (out += '\\') += kAlphabet[b];
        } else if (b == kDel) {
            out += "\\W";
        } else if (b == '\\') {
            out += "\\\\";
        } else {
            out += bytes[i];
        }
    }
    return out;
}

bool IsInNulMarker(std::string_view data, int pos)
{
    if (pos < 0 || std::size_t(pos) >= data.size())
        return false;
    const int n = int(kNulMarker.size());
    // Tries each start from which a marker could still cover `pos`. Start never exceeds `pos`,
    // which is inside the data, so substr does not throw.
    for (int start = std::max(0, pos - n + 1); start <= pos; ++start)
        if (data.substr(std::size_t(start), kNulMarker.size()) == kNulMarker)
            return true;
    return false;
}

TextRefusal CheckTypedText(int protocol, std::u16string_view text)
{
    // Byte forms have no function codes in their data, so the reserved range does not matter there
    // and right-to-left letters are refused instead.
    if (IsByteForm(protocol)) {
        for (const char16_t c : text)
            if (IsRightToLeftLetter(c))
                return TextRefusal::RightToLeft;
        return TextRefusal::None;
    }
    for (const char16_t c : text) {
        if (c >= kReservedLow && c <= kReservedHigh)
            return TextRefusal::FunctionCodes;
        if (c >= 256) {
            // A letter of the code page may take a reserved byte as well.
            for (const char b : ToAnsi(std::u16string_view(&c, 1))) {
                const auto u = static_cast<unsigned char>(b);
                if (u >= kReservedLow && u <= kReservedHigh)
                    return TextRefusal::FunctionCodes;
            }
        }
    }
    return TextRefusal::None;
}

std::u16string_view RefusalMessage(TextRefusal why)
{
    // The views point at string literals and so stay valid after the return. None gives an empty
    // text.
    switch (why) {
    case TextRefusal::FunctionCodes:
        return u"A szöveg olyan karaktert tartalmaz (° és Ö között), amely a vonalkódban vezérlőkódként "
               u"olvasódna. Vezérlőkódot a vezérlőkód párbeszédpanelen vagy \\ jellel adhat meg.";
    case TextRefusal::RightToLeft:
        return u"A kód nem tartalmazhat jobbról balra írt betűket.";
    case TextRefusal::None:
        break;
    }
    return u"";
}

std::string TypedTextToData(int protocol, std::u16string_view text)
{
    if (IsByteForm(protocol))
        return ToAnsi(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Characters below 256 keep their value as a byte, without going through the code page;
        // above that the code page decides.
        if (text[i] < 256) {
            out += char(text[i]);
            continue;
        }
        // A surrogate pair converts as one character.
        const std::size_t n = (i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00) ? 2 : 1;
        out += ToAnsi(text.substr(i, n));
        i += n - 1;
    }
    return out;
}

namespace {

bool IsCountedMatrix(int protocol)
{
    return protocol == 782 || protocol == 783 || protocol == 784 || protocol == 787;
}

// The last byte of `c` moved by `delta`.
std::string WithLastByte(std::string c, int delta)
{
    // The arithmetic is done on the unsigned value and cast back, so bytes above 127 step
    // correctly.
    if (!c.empty())
        c.back() = char(static_cast<unsigned char>(c.back()) + delta);
    return c;
}

// One step of a character that is not an ASCII digit, letter or blank, by the bounds. Sets
// `out` and answers whether the step carries; false with `out` empty leaves it unchanged.
bool StepByBounds(const std::string& c, int dir, const CharClassBounds& b, std::string& out,
                  bool& changed)
{
    const auto& t = b.text;
    changed = true;
    auto within = [&](int lo, int hi) {
        return c.size() == t[lo].size() && c.size() == t[hi].size() && c >= t[lo] && c <= t[hi];
    };
    // Range ends come first because they wrap and carry: 9 goes to 0, and Z goes back 25 places to
    // A. Inside a range the last byte moves by one with no carry. If nothing matches, `changed` is
    // false and the returned value has no meaning.
    if (dir > 0) {
        if (c == t[kBound9]) { out = t[kBound0]; return true; }
        if (c == t[kBoundBlank]) { out = WithLastByte(t[kBound0], 1); return true; }
        if (c == t[kBoundz] || c == t[kBoundZ]) { out = WithLastByte(c, -25); return true; }
        for (const auto& [lo, hi] : {std::pair{kBound0, kBound9}, {kBoundA, kBoundZ}, {kBounda, kBoundz}})
            if (within(lo, hi) && c != t[hi]) { out = WithLastByte(c, 1); return false; }
    } else {
        if (c == t[kBound0] || c == t[kBoundBlank]) { out = t[kBound9]; return true; }
        if (c == t[kBounda] || c == t[kBoundA]) { out = WithLastByte(c, 25); return true; }
        for (const auto& [lo, hi] : {std::pair{kBound0, kBound9}, {kBoundA, kBoundZ}, {kBounda, kBoundz}})
            if (within(lo, hi) && c != t[lo]) { out = WithLastByte(c, -1); return false; }
    }
    changed = false;
    return true;
}

} // namespace

// Returns 0 when counting is finished, otherwise the number of bytes to move left for the carry.
// Stepping "19" up at position 1 gives "10" and returns 1; the next step at position 0 gives "20"
// and returns 0.
int StepCharacter(std::string& data, int pos, int dir, int protocol, UINT codePage,
                  const CharClassBounds& bounds)
{
    if (pos < 0 || std::size_t(pos) >= data.size())
        return 1;
    if (IsCountedMatrix(protocol) && IsInNulMarker(data, pos))
        return 1;
    // With protocol 6 the first and last characters are left alone, and the 1 passes the step on
    // to the neighbour.
    if (protocol == 6 && (pos == 0 || std::size_t(pos) == data.size() - 1))
        return 1;
    int width = 1;
    // `pos` names the last byte of a character, so a lead byte just before it makes the character
    // two bytes wide.
    if (IsByteForm(protocol) && pos > 0 && IsLeadByte(codePage, static_cast<unsigned char>(data[pos - 1])))
        width = 2;
    const int start = pos - width + 1;
    const std::string c = data.substr(std::size_t(start), std::size_t(width));
    std::string next;
    int result = 0;
    const char a = c[0];
    const bool ascii = width == 1;
    if (ascii && dir > 0 && (a == '9' || a == ' ' || a == 'z' || a == 'Z')) {
        next = a == '9' ? "0" : a == ' ' ? "1" : a == 'z' ? "a" : "A";
        result = width;
    } else if (ascii && dir < 0 && (a == '0' || a == ' ' || a == 'A' || a == 'a')) {
        next = a == 'A' ? "Z" : a == 'a' ? "z" : "9";
        result = width;
    } else if (ascii && ((a >= '0' && a <= '9') || (a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z'))) {
        // The ends that would leave the class were handled above, so for a `dir` of 1 or -1 the
        // result is still a digit or a letter of the same case.
        next = std::string(1, char(a + dir));
        result = 0;
    } else {
        bool changed = false;
        const bool carry = StepByBounds(c, dir, bounds, next, changed);
        // A character outside the known ranges is skipped, and the carry goes on to the one before
        // it.
        if (!changed)
            return width;
        result = carry ? width : 0;
    }
    // Only a replacement of the same width keeps the positions of the other areas.
    if (next.size() == c.size())
        data.replace(std::size_t(start), c.size(), next);
    return result;
}

} // namespace vx::bcd
