// The C-runtime and Windows string functions the code calls, for char16_t text, and the few
// narrow ones whose libc counterparts behave differently. Nothing here depends on the C locale.
#pragma once

#include "vx/base/types.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace vx {

// Case-insensitive ordinal comparison: each code point is compared after Unicode simple case
// folding, the folded text in UTF-16 code unit order. Returns -1, 0 or 1.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
// The narrow form folds ASCII letters only and compares bytes as unsigned.
int CompareNoCase(std::string_view a, std::string_view b);
// The text as CompareNoCase sees it (each code point simply case folded): two texts compare
// equal exactly when their folded forms are the same, so a hash of this form finds them.
std::u16string FoldCase(std::u16string_view text);
// Ordinal comparison by code unit (bytes as unsigned). Returns -1, 0 or 1.
int CompareOrdinal(std::u16string_view a, std::u16string_view b);
int CompareOrdinal(std::string_view a, std::string_view b);

// Simple (one-to-one) case mapping per code point; the narrow forms map ASCII letters only.
void MakeUpper(std::u16string& s);
void MakeLower(std::u16string& s);
void MakeUpper(std::string& s);
void MakeLower(std::string& s);

// Unicode White_Space for UTF-16 units, the C "isspace" set for bytes.
bool IsWhiteSpace(char16_t c);
bool IsWhiteSpace(char c);

// wcstol: white space, sign, an optional "0x" when base is 16 or 0 (0 also takes a leading 0
// as octal), then digits of the base. Saturates to the 32-bit range of the classic long. *end
// (when given) points after the last digit used, or at str when nothing was converted.
LONG StrToLong(const char16_t* str, char16_t** end, int base);

// atof on bytes with the same rules as _wtof; '.' is always the decimal point.
double AtoF(const char* str);

namespace detail {
std::u16string IntToString(unsigned long long magnitude, bool negative, int radix);
}

// _itow/_i64tow: radix 10 prints signed values with a '-', any other radix prints the two's
// complement in the width of the argument's type (an int -1 in radix 16 is "ffffffff").
// Letters are lower case; a radix outside 2..36 gives an empty string.
template <std::integral T>
    requires(!std::is_same_v<T, bool>)
std::u16string IntToString(T value, int radix = 10)
{
    using U = std::make_unsigned_t<T>;
    if constexpr (std::is_signed_v<T>) {
        if (radix == 10 && value < 0)
            return detail::IntToString(static_cast<unsigned long long>(U(0) - U(value)), true, radix);
    }
    return detail::IntToString(static_cast<unsigned long long>(U(value)), false, radix);
}

} // namespace vx

// A null pointer counts as an empty string in every function below.
int lstrlenW(LPCWSTR s);
// Copies at most n - 1 characters and always terminates when n > 0; returns dst.
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int _wcsicmp(const char16_t* a, const char16_t* b);
// Compares at most n UTF-16 units of each string.
int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t n);

// White space, optional sign, decimal digits up to the first other character; 0 when there
// are none. Out-of-range values saturate.
int _wtoi(const char16_t* s);
LONG _wtol(const char16_t* s);
long long _wtoi64(const char16_t* s);
// White space, optional sign, digits with an optional '.', an optional exponent introduced by
// e, E, d or D with an optional sign; stops at the first character that does not fit. 0.0 when
// nothing parses; an overflow gives an infinity, an underflow 0.
double _wtof(const char16_t* s);

// In place; return s.
char16_t* _wcsupr(char16_t* s);
char16_t* _wcslwr(char16_t* s);

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t n);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
