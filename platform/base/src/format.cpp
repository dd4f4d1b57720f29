/*
 * Expands printf-style formats against an array of tagged arguments, in narrow or wide text. Run
 * copies literal text and hands each '%' to ParseSpec, which fills a Spec; Convert then picks a
 * handler by the conversion letter, and the handler passes its finished body to Emit for padding
 * into m_out. Arguments are taken from left to right through m_next, so a '*' width or precision
 * consumes its own before the value. Since an argument carries its kind, a mismatched conversion
 * is turned into something printable instead of being reinterpreted, and a missing argument prints
 * nothing.
 */
#include "vx/base/format.h"

#include "vx/base/codepage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vx {
namespace {

// Caps width and precision, which bounds the padding and digit buffers a format can ask for.
constexpr int kMaxField = 100000;

// None, BigL and W leave an integer at its argument's own size; W matters only to Char. L means 32
// bits here, not the platform's long.
enum class Len { None, HH, H, L, LL, I32, I64, Z, BigL, W };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    // -1 means that none was given, which differs from 0: "%f" prints six decimals, "%.0f" none.
    int precision = -1;
    Len len = Len::None;
    char conv = 0;
};

// Casting an out-of-range double to an integer is undefined behaviour, so large values saturate
// and NaN becomes 0.
std::int64_t TruncateToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    // The literal rounds to 2^63 as a double, the first value that no longer fits, hence >= and
    // not >.
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

int ClampToInt(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The decimal digits of a double in one of the to_chars forms, without sign.
std::string ToChars(double v, std::chars_format form, int precision)
{
    // The precision must not be negative here. The spare 400 bytes cover the up to 309 digits that
    // a double can have before the point, plus the point and exponent.
    std::string buf(std::size_t(precision) + 400, '\0');
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, form, precision);
    buf.resize(r.ec == std::errc() ? std::size_t(r.ptr - buf.data()) : 0);
    return buf;
}

// C's %g: %e when the exponent is below -4 or not below the precision, %f otherwise; trailing
// zeros go unless '#' asks to keep them.
std::string GeneralDigits(double v, int precision, bool alt)
{
    const int p = precision < 0 ? 6 : (precision == 0 ? 1 : precision);
    // The exponent is read from the rounded scientific form, as rounding can raise it: 999999.7 at
    // six digits becomes 1.00000e+06 and so stays scientific.
    std::string sci = ToChars(v, std::chars_format::scientific, p - 1);
    int exponent = 0;
    const std::size_t e = sci.find('e');
    if (e != std::string::npos) {
        const char* first = sci.data() + e + 1;
        // std::from_chars does not accept a leading plus sign.
        if (*first == '+')
            ++first;
        std::from_chars(first, sci.data() + sci.size(), exponent);
    }
    // The p significant digits are kept in fixed form: 0.0001 has exponent -4, so with p = 6 it
    // gets 9 decimals, "0.000100000", which is cut to "0.0001" below.
    std::string r = (exponent < p && exponent >= -4) ? ToChars(v, std::chars_format::fixed, p - 1 - exponent)
                                                     : std::move(sci);
    std::size_t mantissaEnd = r.find('e');
    if (mantissaEnd == std::string::npos)
        mantissaEnd = r.size();
    const std::size_t dot = r.find('.');
    const bool hasDot = dot != std::string::npos && dot < mantissaEnd;
    if (alt) {
        if (!hasDot)
            r.insert(mantissaEnd, 1, '.');
    } else if (hasDot) {
        // Zeros are cut only before the exponent: "1.50000e+10" becomes "1.5e+10". If none of the
        // decimals remain, the point goes too, so "2.00000" becomes "2".
        std::size_t cut = mantissaEnd;
        while (cut > dot + 1 && r[cut - 1] == '0')
            --cut;
        if (cut == dot + 1)
            --cut;
        r.erase(cut, mantissaEnd - cut);
    }
    return r;
}

std::string UnsignedDigits(std::uint64_t v, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Filled from the end; 64 characters would hold a 64-bit value even in base 2. The do-while
    // makes zero print as "0".
    char buf[64];
    std::size_t pos = sizeof(buf);
    do {
        buf[--pos] = digits[v % base];
        v /= base;
    } while (v != 0);
    return std::string(buf + pos, sizeof(buf) - pos);
}

// Zero-padded to the full pointer width, 16 digits with 8-byte pointers, in upper case and without
// "0x".
std::string PointerDigits(std::uint64_t v)
{
    std::string d = UnsignedDigits(v, 16, true);
    return std::string(sizeof(void*) * 2 > d.size() ? sizeof(void*) * 2 - d.size() : 0, '0') + d;
}

// The value of an integer argument as a 64-bit pattern (sign-extended for signed arguments).
std::int64_t SignedValue(const FormatArg& a) { return static_cast<std::int64_t>(a.bits); }

template <class Ch>
class Engine {
public:
    using String = std::basic_string<Ch>;
    using View = std::basic_string_view<Ch>;

    Engine(View format, const FormatArg* args, std::size_t count) : m_format(format), m_args(args), m_count(count) {}

    // Moves the result out and leaves m_next advanced, so an engine serves for one run.
    String Run()
    {
        const std::size_t n = m_format.size();
        std::size_t i = 0;
        while (i < n) {
            if (m_format[i] != Ch('%')) {
                std::size_t next = m_format.find(Ch('%'), i);
                if (next == View::npos)
                    next = n;
                m_out.append(m_format.substr(i, next - i));
                i = next;
                continue;
            }
            // The start is kept so that an unknown conversion can be copied out as written.
            // Arguments already taken by a '*' in it stay consumed.
            const std::size_t start = i++;
            if (i >= n) {
                m_out.push_back(Ch('%'));
                break;
            }
            if (m_format[i] == Ch('%')) {
                m_out.push_back(Ch('%'));
                ++i;
                continue;
            }
            Spec s;
            // The format ended inside a specification: everything from its '%' on is copied as
            // plain text.
            if (!ParseSpec(i, s)) {
                m_out.append(m_format.substr(start));
                break;
            }
            if (!Convert(s))
                m_out.append(m_format.substr(start, i - start));
        }
        return std::move(m_out);
    }

private:
    // Goes through the unsigned type so that a char of 0x80 or more does not turn negative and
    // pass the c < 128 test in ParseSpec.
    static int Code(Ch c) { return int(static_cast<std::make_unsigned_t<Ch>>(c)); }
    // Gives 0 past the end, so the lookahead in ParseSpec needs no bounds checks.
    int At(std::size_t i) const { return i < m_format.size() ? Code(m_format[i]) : 0; }

    // Null once the arguments have run out; the callers have to allow for it.
    const FormatArg* Next() { return m_next < m_count ? &m_args[m_next++] : nullptr; }

    // Value for a '*' width or precision, clamped to int. A missing, text or pointer argument
    // counts as 0.
    static int IntFrom(const FormatArg* a)
    {
        if (!a)
            return 0;
        switch (a->kind) {
        case FormatArg::Kind::Signed:
            return ClampToInt(SignedValue(*a));
        case FormatArg::Kind::Unsigned:
            return a->bits > std::uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                              : int(a->bits);
        case FormatArg::Kind::Double:
            return ClampToInt(TruncateToInt64(a->real));
        default:
            return 0;
        }
    }

    int Number(std::size_t& i) const
    {
        int v = 0;
        while (At(i) >= '0' && At(i) <= '9') {
            // Once past the cap v stops growing, at 1000009 at most, so it cannot overflow; the
            // remaining digits are still skipped.
            if (v <= kMaxField)
                v = v * 10 + (At(i) - '0');
            ++i;
        }
        return std::min(v, kMaxField);
    }

    // Reads flags, width, precision, length and the conversion; false when the text ends first.
    bool ParseSpec(std::size_t& i, Spec& s)
    {
        // Flags may repeat and come in any order. A leading 0 is taken here as a flag, so "%05d"
        // sets zero and leaves 5 for the width.
        for (;; ++i) {
            const int c = At(i);
            if (c == '-')
                s.left = true;
            else if (c == '+')
                s.plus = true;
            else if (c == ' ')
                s.space = true;
            else if (c == '#')
                s.alt = true;
            else if (c == '0')
                s.zero = true;
            else
                break;
        }
        if (At(i) == '*') {
            ++i;
            const int w = IntFrom(Next());
            if (w < 0)
                s.left = true;
            // A negative '*' width means left alignment at its absolute value. The range is tested
            // before negating because -INT_MIN would overflow.
            s.width = w < 0 ? (w < -kMaxField ? kMaxField : -w) : std::min(w, kMaxField);
        } else {
            s.width = Number(i);
        }
        if (At(i) == '.') {
            ++i;
            if (At(i) == '*') {
                ++i;
                const int p = IntFrom(Next());
                // A negative '*' precision counts as none given, while a bare '.' falls to Number
                // and gives 0.
                s.precision = p < 0 ? -1 : std::min(p, kMaxField);
            } else {
                s.precision = Number(i);
            }
        }
        switch (At(i)) {
        case 'h':
            s.len = At(i + 1) == 'h' ? Len::HH : Len::H;
            i += s.len == Len::HH ? 2 : 1;
            break;
        case 'l':
            s.len = At(i + 1) == 'l' ? Len::LL : Len::L;
            i += s.len == Len::LL ? 2 : 1;
            break;
        // "%I64d" and "%I32d" name their size; a plain I, as in "%Id", is treated as 64 bits wide
        // like z, j and t.
        case 'I':
            if (At(i + 1) == '6' && At(i + 2) == '4') {
                s.len = Len::I64;
                i += 3;
            } else if (At(i + 1) == '3' && At(i + 2) == '2') {
                s.len = Len::I32;
                i += 3;
            } else {
                s.len = Len::Z;
                ++i;
            }
            break;
        case 'L':
            s.len = Len::BigL;
            ++i;
            break;
        case 'z':
        case 'j':
        case 't':
            s.len = Len::Z;
            ++i;
            break;
        case 'w':
            s.len = Len::W;
            ++i;
            break;
        default:
            break;
        }
        if (i >= m_format.size())
            return false;
        const int c = At(i++);
        // Other characters become 0, which Convert rejects. A bare cast to char could fake a
        // conversion: 0x0164 would turn into 'd'.
        s.conv = c < 128 ? char(c) : 0;
        return true;
    }

    // False means an unknown letter; no argument is taken for the value then, so the next
    // specification gets it.
    bool Convert(const Spec& s)
    {
        switch (s.conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            Integer(s, Next());
            return true;
        case 'c':
        case 'C':
            Char(s, Next());
            return true;
        case 's':
        case 'S':
            Text(s, Next());
            return true;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            Float(s, Next());
            return true;
        case 'p':
            Pointer(s, Next());
            return true;
        case 'n':
            // Nothing is stored through the argument; it is only skipped, so that later
            // conversions stay in step.
            Next();
            return true;
        default:
            return false;
        }
    }

    // Copies unit by unit without a code page, so it is fit for ASCII only.
    static String Widen(std::string_view ascii) { return String(ascii.begin(), ascii.end()); }

    // Pads body to the width: zeros go after the first prefixLen units (sign, 0x).
    void Emit(const String& body, const Spec& s, std::size_t prefixLen, bool zeroAllowed)
    {
        const std::size_t width = std::size_t(s.width);
        // The width is a minimum: a longer body goes out uncut.
        if (body.size() >= width) {
            m_out.append(body);
            return;
        }
        const std::size_t pad = width - body.size();
        // Left alignment wins over the zero flag. Otherwise "%06d" with -42 and a prefix of 1
        // gives "-00042".
        if (s.left) {
            m_out.append(body);
            m_out.append(pad, Ch(' '));
        } else if (s.zero && zeroAllowed) {
            m_out.append(body, 0, prefixLen);
            m_out.append(pad, Ch('0'));
            m_out.append(body, prefixLen, String::npos);
        } else {
            m_out.append(pad, Ch(' '));
            m_out.append(body);
        }
    }

    static String FromWide(std::u16string_view w)
    {
        if constexpr (std::is_same_v<Ch, char16_t>)
            return String(w);
        else
            return ToAnsi(w);
    }

    static String FromNarrow(std::string_view b)
    {
        if constexpr (std::is_same_v<Ch, char>)
            return String(b);
        else
            return FromAnsi(b);
    }

    // Cuts to at most max units without splitting a surrogate pair or a double-byte character;
    // text of exactly max units may end in the first half of one.
    static void Truncate(String& t, std::size_t max)
    {
        if (t.size() < max)
            return;
        if constexpr (std::is_same_v<Ch, char16_t>) {
            if (max > 0 && t[max - 1] >= 0xD800 && t[max - 1] <= 0xDBFF)
                --max;
        } else {
            // Characters are stepped over from the start, because a trail byte alone may look like
            // a lead byte. With two double-byte characters and max 3, k stops at 2, as the next
            // step would reach 4.
            const UINT cp = GetAnsiCodePage();
            std::size_t k = 0;
            while (k < max) {
                const std::size_t step = IsLeadByte(cp, BYTE(t[k])) ? 2 : 1;
                if (k + step > max)
                    break;
                k += step;
            }
            max = k;
        }
        t.resize(max);
    }

    // An explicit length is taken as it is, so such text may contain NULs. Otherwise the scan
    // stops at the terminator or at bound, and bound is tested first so that no unit beyond it is
    // read.
    template <class T>
    static std::basic_string_view<T> TextView(const FormatArg& a, std::size_t bound)
    {
        const T* p = static_cast<const T*>(a.ptr);
        if (a.length != FormatArg::kNulTerminated)
            return {p, std::min(a.length, bound)};
        std::size_t len = 0;
        while (len < bound && p[len] != T(0))
            ++len;
        return {p, len};
    }

    static String StringBody(const FormatArg& a, int precision)
    {
        // A null pointer prints "(null)", which obeys the precision too: "%.3s" gives "(nu".
        if (!a.ptr) {
            String t = Widen("(null)");
            if (precision >= 0)
                Truncate(t, std::size_t(precision));
            return t;
        }
        // True when argument and output are both wide or both narrow, so that no conversion
        // changes the number of units.
        const bool sameWidth = (a.kind == FormatArg::Kind::WideText) == std::is_same_v<Ch, char16_t>;
        // The same width reads no more than precision units (the text need not be terminated
        // within them); the other width reads enough for precision output units.
        const std::size_t bound = precision < 0 ? std::numeric_limits<std::size_t>::max()
                                                : (sameWidth ? std::size_t(precision) : std::size_t(precision) * 2 + 2);
        String t = a.kind == FormatArg::Kind::WideText ? FromWide(TextView<char16_t>(a, bound))
                                                       : FromNarrow(TextView<char>(a, bound));
        if (precision >= 0)
            Truncate(t, std::size_t(precision));
        return t;
    }

    static bool IsText(const FormatArg& a)
    {
        return a.kind == FormatArg::Kind::WideText || a.kind == FormatArg::Kind::NarrowText;
    }

    void Integer(const Spec& s, const FormatArg* a)
    {
        if (!a)
            return;
        // Text under an integer conversion prints as text. The precision meant a digit count, so
        // it is cleared lest it cut the string.
        if (IsText(*a)) {
            Spec t = s;
            t.precision = -1;
            Text(t, a);
            return;
        }
        std::uint64_t raw = a->bits;
        int argBits = a->size * 8;
        switch (a->kind) {
        case FormatArg::Kind::Double:
            raw = static_cast<std::uint64_t>(TruncateToInt64(a->real));
            argBits = 64;
            break;
        case FormatArg::Kind::Pointer:
            raw = reinterpret_cast<std::uintptr_t>(a->ptr);
            argBits = 64;
            break;
        default:
            break;
        }
        // A length modifier overrides the argument's own size: "%hhx" with -1 keeps 8 bits and
        // prints "ff".
        int bits = argBits;
        switch (s.len) {
        case Len::HH:
            bits = 8;
            break;
        case Len::H:
            bits = 16;
            break;
        case Len::L:
        case Len::I32:
            bits = 32;
            break;
        case Len::LL:
        case Len::I64:
        case Len::Z:
            bits = 64;
            break;
        default:
            break;
        }
        // Shifting a 64-bit value by 64 is undefined, so the full mask is a separate case.
        const std::uint64_t mask = bits >= 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << bits) - 1);
        const std::uint64_t v = raw & mask;
        const bool isSigned = s.conv == 'd' || s.conv == 'i';
        bool negative = false;
        std::uint64_t mag = v;
        // The sign is the top bit after narrowing, whatever the argument's own type: "%hd" with
        // 65535 has bit 15 set and prints "-1".
        if (isSigned && ((v >> (bits - 1)) & 1)) {
            negative = true;
            // Negating in unsigned arithmetic also handles the lowest value: "%hhd" with 128 gives
            // magnitude 128 and prints "-128".
            mag = (~v + 1) & mask;
        }
        const unsigned base = s.conv == 'o' ? 8 : ((s.conv == 'x' || s.conv == 'X') ? 16 : 10);
        std::string digits;
        // An explicit precision of 0 prints no digits for the value zero.
        if (!(s.precision == 0 && mag == 0))
            digits = UnsignedDigits(mag, base, s.conv == 'X');
        if (s.precision > 0 && digits.size() < std::size_t(s.precision))
            digits.insert(0, std::size_t(s.precision) - digits.size(), '0');
        // Runs after the precision padding, so a zero from there suffices: 8 prints as "010" under
        // both "%#o" and "%#.3o".
        if (s.alt && base == 8 && (digits.empty() || digits[0] != '0'))
            digits.insert(0, 1, '0');
        std::string prefix;
        if (isSigned)
            prefix = negative ? "-" : (s.plus ? "+" : (s.space ? " " : ""));
        else if (s.alt && base == 16 && mag != 0)
            prefix = s.conv == 'X' ? "0X" : "0x";
        // A given precision switches the zero flag off: "%08.3d" with 5 gives five spaces and
        // "005".
        Emit(Widen(prefix + digits), s, prefix.size(), s.precision < 0);
    }

    void Char(const Spec& s, const FormatArg* a)
    {
        if (!a)
            return;
        if (IsText(*a)) {
            Spec t = s;
            t.precision = -1;
            Text(t, a);
            return;
        }
        std::uint64_t value = a->bits;
        if (a->kind == FormatArg::Kind::Double)
            value = static_cast<std::uint64_t>(TruncateToInt64(a->real));
        else if (a->kind == FormatArg::Kind::Pointer)
            value = reinterpret_cast<std::uintptr_t>(a->ptr);
        // The argument's own charType decides first, then the h, l or w modifier. Failing both,
        // 'c' takes the width of the output and 'C' the opposite one.
        bool wide;
        if (a->charType == 1)
            wide = false;
        else if (a->charType == 2)
            wide = true;
        else if (s.len == Len::H)
            wide = false;
        else if (s.len == Len::L || s.len == Len::W)
            wide = true;
        else
            wide = (s.conv == 'c') == std::is_same_v<Ch, char16_t>;
        String body;
        if (wide) {
            const char16_t unit = char16_t(value & 0xFFFF);
            body = FromWide(std::u16string_view(&unit, 1));
        } else {
            const char byte = char(value & 0xFF);
            body = FromNarrow(std::string_view(&byte, 1));
        }
        Emit(body, s, 0, true);
    }

    void Text(const Spec& s, const FormatArg* a)
    {
        if (!a)
            return;
        String body;
        switch (a->kind) {
        case FormatArg::Kind::WideText:
        case FormatArg::Kind::NarrowText:
            body = StringBody(*a, s.precision);
            break;
        // The sign is added by hand, and subtracting from an unsigned 0 keeps the most negative
        // 64-bit value correct. The precision is not applied to numbers printed through %s.
        case FormatArg::Kind::Signed: {
            const std::int64_t v = SignedValue(*a);
            body = Widen((v < 0 ? "-" : "") +
                         UnsignedDigits(v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v), 10, false));
            break;
        }
        case FormatArg::Kind::Unsigned:
            body = Widen(UnsignedDigits(a->bits, 10, false));
            break;
        case FormatArg::Kind::Double:
            // Numbers use plain %g form with default precision, so "%s" with 0.5 prints "0.5".
            body = Widen(FloatBody(a->real, Spec{.conv = 'g'}));
            break;
        case FormatArg::Kind::Pointer:
            // A null pointer goes through StringBody and prints as "(null)", not as a row of
            // zeros.
            if (a->ptr)
                body = Widen(PointerDigits(reinterpret_cast<std::uintptr_t>(a->ptr)));
            else
                body = StringBody(*a, s.precision);
            break;
        }
        Emit(body, s, 0, true);
    }

    // Sign and digits of a finite or non-finite double under s.conv.
    static std::string FloatBody(double v, const Spec& s)
    {
        const bool upper = s.conv == 'F' || s.conv == 'E' || s.conv == 'G';
        // signbit is used rather than v < 0 so that negative zero keeps its minus; the digits are
        // then made from the absolute value.
        std::string sign = std::signbit(v) ? "-" : (s.plus ? "+" : (s.space ? " " : ""));
        const double m = std::fabs(v);
        std::string digits;
        if (std::isinf(m)) {
            digits = upper ? "INF" : "inf";
        } else if (std::isnan(m)) {
            digits = upper ? "NAN" : "nan";
        } else {
            const int precision = s.precision < 0 ? 6 : s.precision;
            switch (s.conv) {
            case 'f':
            case 'F':
                digits = ToChars(m, std::chars_format::fixed, precision);
                if (s.alt && precision == 0)
                    digits.push_back('.');
                break;
            case 'e':
            case 'E':
                digits = ToChars(m, std::chars_format::scientific, precision);
                // The point goes before the exponent: "%#.0e" with 1 gives "1.e+00".
                if (s.alt && precision == 0)
                    digits.insert(digits.find('e'), 1, '.');
                break;
            default:
                // Gets the raw precision, since GeneralDigits handles both the default and zero
                // itself.
                digits = GeneralDigits(m, s.precision, s.alt);
                break;
            }
            // std::to_chars writes a lower-case exponent letter, and the digits contain no other
            // letters here.
            if (upper)
                std::replace(digits.begin(), digits.end(), 'e', 'E');
        }
        return sign + digits;
    }

    void Float(const Spec& s, const FormatArg* a)
    {
        if (!a)
            return;
        double v = 0.0;
        switch (a->kind) {
        case FormatArg::Kind::Double:
            v = a->real;
            break;
        case FormatArg::Kind::Signed:
            v = double(SignedValue(*a));
            break;
        case FormatArg::Kind::Unsigned:
            v = double(a->bits);
            break;
        // Text and pointers cannot become a double, so they print as under %s, without the
        // precision, which meant decimals.
        default: {
            Spec t = s;
            t.precision = -1;
            Text(t, a);
            return;
        }
        }
        const std::string body = FloatBody(v, s);
        // Infinities and NaN are padded with spaces even under the zero flag. Finite values get
        // zeros after the sign: "%08.2f" with -3.14159 gives "-0003.14".
        const bool finite = std::isfinite(v);
        const std::size_t signLen = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        Emit(Widen(body), s, signLen, finite);
    }

    void Pointer(const Spec& s, const FormatArg* a)
    {
        if (!a)
            return;
        std::uint64_t v = 0;
        switch (a->kind) {
        case FormatArg::Kind::Signed:
        case FormatArg::Kind::Unsigned:
            v = a->bits;
            break;
        case FormatArg::Kind::Double:
            v = static_cast<std::uint64_t>(TruncateToInt64(a->real));
            break;
        // A text argument prints its address here, not its characters.
        default:
            v = reinterpret_cast<std::uintptr_t>(a->ptr);
            break;
        }
        // The digits already fill the pointer width, so extra width is padded with spaces even
        // under the zero flag.
        Emit(Widen(PointerDigits(v)), s, 0, false);
    }

    // The format and arguments are borrowed, so both must outlive Run.
    View m_format;
    const FormatArg* m_args;
    std::size_t m_count;
    std::size_t m_next = 0;
    String m_out;
};

} // namespace

std::u16string FormatString(std::u16string_view format, const FormatArg* args, std::size_t count)
{
    return Engine<char16_t>(format, args, count).Run();
}

std::string FormatString(std::string_view format, const FormatArg* args, std::size_t count)
{
    return Engine<char>(format, args, count).Run();
}

} // namespace vx
