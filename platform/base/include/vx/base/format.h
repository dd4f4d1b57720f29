// printf-style formatting without varargs: each argument is captured with its type into a
// FormatArg, and one engine formats the lot. The engine follows the classic Unicode build:
//
//   %[flags][width][.precision][length]conversion
//   flags      - + space # 0
//   width      digits or * (a negative * width means left-justified)
//   precision  digits or * (a negative * precision counts as none)
//   length     hh h l ll I32 I64 I L z j t w
//   conversion d i u o x X c C s S f F e E g G p %
//
// Integers print in their own width after the usual promotions (a negative int under %x is
// 8 hex digits, a 64-bit value 16); h and hh narrow to 16 and 8 bits, l and I32 to 32 bits
// (long is 32-bit there), ll, I64, I, z, j and t take 64 bits. %s/%c take the format's own
// width and %S/%C the other one; since the argument's type is known, a string or a char is
// printed as what it is, converted through the ANSI code page when its width differs.
// Floating point is locale-free; inf and nan print as "inf"/"nan" ("INF"/"NAN" for F, E, G).
// A string ends at its first NUL (a character array also at its size); a null string prints
// "(null)". The 0 flag pads strings and chars with zeros too.
//
// Arguments that do not match their conversion never crash and never read memory:
//   - an integer conversion given a double takes it truncated toward zero (64-bit, saturated,
//     NaN as 0); given a pointer, its address; given a string, prints the string;
//   - a floating conversion given an integer converts it to double; given a string or a
//     pointer, prints it as %s would;
//   - %s given a number prints it as text (integers in decimal, doubles as %g, pointers as %p,
//     a null pointer as "(null)");
//   - %c given a string prints the string;
//   - %p given an integer prints its value, given a string the address of its text;
//   - a conversion with no argument left prints nothing; a * with none counts as 0;
//   - %n writes nothing and prints nothing; an unknown conversion is copied as it stands.
// Width and precision are limited to 100000.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vx {

struct FormatArg {
    enum class Kind : std::uint8_t { Signed, Unsigned, Double, WideText, NarrowText, Pointer };
    static constexpr std::size_t kNulTerminated = static_cast<std::size_t>(-1);

    Kind kind = Kind::Signed;
    std::uint8_t size = 4;     // bytes of an integer after the default promotions
    std::uint8_t charType = 0; // 1: the argument was a char, 2: a char16_t
    std::uint64_t bits = 0;    // integer value, sign-extended for Signed
    double real = 0.0;
    const void* ptr = nullptr; // Pointer value, or the text (null for a null string)
    std::size_t length = 0;    // text length in units, or kNulTerminated
};

namespace detail {

template <class>
inline constexpr bool kUnsupportedFormatArg = false;

template <class Ch>
FormatArg TextArg(const Ch* text, std::size_t length)
{
    FormatArg a;
    a.kind = std::is_same_v<Ch, char16_t> ? FormatArg::Kind::WideText : FormatArg::Kind::NarrowText;
    a.ptr = text;
    a.length = length;
    return a;
}

// Text up to its first NUL, like a C string.
template <class Ch>
FormatArg ViewArg(std::basic_string_view<Ch> v)
{
    v = v.substr(0, v.find(Ch(0)));
    return TextArg(v.data(), v.size());
}

template <class Ch>
std::size_t BoundedLength(const Ch* s, std::size_t n)
{
    std::size_t len = 0;
    while (len < n && s[len] != Ch(0))
        ++len;
    return len;
}

template <class T>
concept WideViewable = requires(const T& v) {
    { v.View() } -> std::same_as<std::u16string_view>;
};
template <class T>
concept NarrowViewable = requires(const T& v) {
    { v.View() } -> std::same_as<std::string_view>;
};

} // namespace detail

template <class T>
FormatArg MakeFormatArg(const T& v)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_array_v<U>) {
        using E = std::remove_cv_t<std::remove_extent_t<U>>;
        if constexpr (std::is_same_v<E, char16_t> || std::is_same_v<E, char>) {
            // A character array is read no further than its own size.
            return detail::TextArg<E>(v, detail::BoundedLength<E>(v, std::extent_v<U>));
        } else {
            static_assert(!std::is_same_v<E, wchar_t> && !std::is_same_v<E, char32_t> && !std::is_same_v<E, char8_t>,
                          "text is char16_t (wide) or char (ANSI)");
            FormatArg a;
            a.kind = FormatArg::Kind::Pointer;
            a.ptr = static_cast<const void*>(v);
            return a;
        }
    } else if constexpr (std::is_same_v<U, bool>) {
        return MakeFormatArg(int(v));
    } else if constexpr (std::is_enum_v<U>) {
        return MakeFormatArg(static_cast<std::underlying_type_t<U>>(v));
    } else if constexpr (std::is_integral_v<U>) {
        FormatArg a;
        a.charType = std::is_same_v<U, char> ? 1 : (std::is_same_v<U, char16_t> ? 2 : 0);
        if constexpr (sizeof(U) < sizeof(int)) {
            a.kind = FormatArg::Kind::Signed;
            a.size = sizeof(int);
            a.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(int(v)));
        } else if constexpr (std::is_signed_v<U>) {
            a.kind = FormatArg::Kind::Signed;
            a.size = sizeof(U);
            a.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
        } else {
            a.kind = FormatArg::Kind::Unsigned;
            a.size = sizeof(U);
            a.bits = static_cast<std::uint64_t>(v);
        }
        return a;
    } else if constexpr (std::is_floating_point_v<U>) {
        FormatArg a;
        a.kind = FormatArg::Kind::Double;
        a.real = static_cast<double>(v);
        return a;
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        FormatArg a;
        a.kind = FormatArg::Kind::Pointer;
        return a;
    } else if constexpr (std::is_pointer_v<U>) {
        using E = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<E, char16_t> || std::is_same_v<E, char>) {
            return detail::TextArg<E>(v, FormatArg::kNulTerminated);
        } else {
            static_assert(!std::is_function_v<E>, "a function pointer cannot be formatted");
            static_assert(!std::is_same_v<E, wchar_t> && !std::is_same_v<E, char32_t> && !std::is_same_v<E, char8_t>,
                          "text is char16_t (wide) or char (ANSI)");
            FormatArg a;
            a.kind = FormatArg::Kind::Pointer;
            a.ptr = static_cast<const void*>(v);
            return a;
        }
    } else if constexpr (detail::WideViewable<U>) {
        return detail::ViewArg<char16_t>(v.View());
    } else if constexpr (detail::NarrowViewable<U>) {
        return detail::ViewArg<char>(v.View());
    } else if constexpr (std::is_convertible_v<const U&, std::u16string_view>) {
        return detail::ViewArg<char16_t>(std::u16string_view(v));
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        return detail::ViewArg<char>(std::string_view(v));
    } else {
        static_assert(detail::kUnsupportedFormatArg<U>, "this type cannot be passed to Format");
        return {};
    }
}

// The engine. A null text pointer inside args prints "(null)".
std::u16string FormatString(std::u16string_view format, const FormatArg* args, std::size_t count);
std::string FormatString(std::string_view format, const FormatArg* args, std::size_t count);

// Formats into a new string; a null format gives an empty one.
template <class Ch, class... Args>
    requires(std::is_same_v<Ch, char16_t> || std::is_same_v<Ch, char>)
std::basic_string<Ch> FormatText(const Ch* format, const Args&... args)
{
    const FormatArg captured[sizeof...(Args) + 1] = {MakeFormatArg(args)..., FormatArg{}};
    const std::basic_string_view<Ch> f = format ? std::basic_string_view<Ch>(format) : std::basic_string_view<Ch>();
    return FormatString(f, captured, sizeof...(Args));
}

} // namespace vx
