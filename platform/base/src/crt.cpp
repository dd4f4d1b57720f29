/*
 * Supplies C-style string comparison, case mapping and number parsing with the same result
 * whatever the C library's locale. The wide versions work on whole code points with ICU's simple
 * case mappings, while the narrow ones treat only ASCII letters as having case. The global
 * functions at the end are thin wrappers: they turn pointers into views, where null counts as
 * empty, or pass the type's limits to a shared parser. Numbers out of range saturate instead of
 * wrapping.
 */
#include "vx/base/crt.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <limits>
#include <system_error>

namespace vx {
namespace {

// A null pointer becomes an empty view, so the comparisons built on this treat null and "" as
// equal.
template <class Ch>
std::basic_string_view<Ch> ViewOf(const Ch* s)
{
    return s ? std::basic_string_view<Ch>(s) : std::basic_string_view<Ch>();
}

// At most n units of s, never reading past the first NUL.
template <class Ch>
std::basic_string_view<Ch> BoundedView(const Ch* s, std::size_t n)
{
    if (!s)
        return {};
    std::size_t len = 0;
    // The count is tested before the unit is read, so a buffer of exactly n units needs no NUL.
    while (len < n && s[len] != Ch(0))
        ++len;
    return {s, len};
}

int Sign(long long d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Orders two different code points as their UTF-16 encodings would order.
int CompareAsUtf16(UChar32 a, UChar32 b)
{
    // A character above U+FFFF sorts by its lead surrogate: U+1F600 has lead D83D and so comes
    // before U+FF21, although its code point is larger.
    const UChar32 la = a > 0xFFFF ? UChar32(U16_LEAD(a)) : a;
    const UChar32 lb = b > 0xFFFF ? UChar32(U16_LEAD(b)) : b;
    if (la != lb)
        return la < lb ? -1 : 1;
    // Reached only with equal first units. The -1 puts a lone lead surrogate before a full pair
    // that begins with the same unit.
    const UChar32 ta = a > 0xFFFF ? UChar32(U16_TRAIL(a)) : -1;
    const UChar32 tb = b > 0xFFFF ? UChar32(U16_TRAIL(b)) : -1;
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Builds a new string, so a mapping may change the encoded length. An unpaired surrogate is handed
// to map as a code point of its own.
template <class F>
void MapCodePoints(std::u16string& s, F map)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        UChar32 c;
        U16_NEXT(s.data(), i, s.size(), c);
        c = map(c);
        if (c > 0xFFFF) {
            out.push_back(char16_t(U16_LEAD(c)));
            out.push_back(char16_t(U16_TRAIL(c)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    s.swap(out);
}

// In place, for the C-style functions: a mapping that would change the encoded length keeps
// the original character (simple mappings do not do that, but the buffer must not grow).
template <class F>
void MapInPlace(char16_t* s, F map)
{
    std::size_t len = std::char_traits<char16_t>::length(s);
    std::size_t i = 0;
    while (i < len) {
        const std::size_t start = i;
        UChar32 c;
        U16_NEXT(s, i, len, c);
        const UChar32 m = map(c);
        if (m == c || std::size_t(U16_LENGTH(m)) != i - start)
            continue;
        if (m > 0xFFFF) {
            s[start] = char16_t(U16_LEAD(m));
            s[start + 1] = char16_t(U16_TRAIL(m));
        } else {
            s[start] = char16_t(m);
        }
    }
}

template <class Ch>
bool IsDigit(Ch c)
{
    return c >= Ch('0') && c <= Ch('9');
}

// The character type picks the meaning of blank: Unicode white space for char16_t, only the space
// and tab through carriage return for char.
template <class Ch>
const Ch* SkipSpace(const Ch* p)
{
    while (*p != Ch(0) && IsWhiteSpace(*p))
        ++p;
    return p;
}

// Decimal integer with saturation to [lo, hi].
template <class Ch>
long long ParseDecimal(const Ch* s, long long lo, long long hi)
{
    if (!s)
        return 0;
    const Ch* p = SkipSpace(s);
    bool negative = false;
    if (*p == Ch('+') || *p == Ch('-')) {
        negative = *p == Ch('-');
        ++p;
    }
    // The largest magnitude allowed for this sign. Subtracting in unsigned arithmetic also works
    // for the lowest long long, whose negation would overflow: for INT_MIN it gives 2147483648.
    const unsigned long long limit = negative ? 0ULL - static_cast<unsigned long long>(lo)
                                              : static_cast<unsigned long long>(hi);
    unsigned long long mag = 0;
    bool over = false;
    for (; IsDigit(*p); ++p) {
        const unsigned d = unsigned(*p - Ch('0'));
        // Tests before multiplying, so mag cannot wrap. With limit 2147483647 and mag 214748364,
        // the digit 7 passes since 2147483640 / 10 is 214748364, but the digit 8 gives 214748363
        // and counts as over.
        if (over || mag > (limit - d) / 10) {
            over = true;
            continue;
        }
        mag = mag * 10 + d;
    }
    if (over)
        return negative ? lo : hi;
    return negative ? static_cast<long long>(0ULL - mag) : static_cast<long long>(mag);
}

// The atof grammar: the text is copied as ASCII into a buffer from_chars can read, with the
// classic d/D exponent markers rewritten as 'e'.
template <class Ch>
double ParseDouble(const Ch* s)
{
    if (!s)
        return 0.0;
    const Ch* p = SkipSpace(s);
    // The sign stays out of the buffer because from_chars does not accept a plus. It is applied at
    // the end, so it also reaches infinity and zero.
    bool negative = false;
    if (*p == Ch('+') || *p == Ch('-')) {
        negative = *p == Ch('-');
        ++p;
    }
    std::string buf;
    std::size_t intDigits = 0;
    for (; IsDigit(*p); ++p, ++intDigits)
        buf.push_back(char(*p));
    std::size_t fracDigits = 0;
    if (*p == Ch('.')) {
        const Ch* q = p + 1;
        while (IsDigit(q[fracDigits]))
            ++fracDigits;
        // Digits on either side are enough, so "5." and ".5" are numbers, but a lone period is
        // not.
        if (intDigits + fracDigits > 0) {
            buf.push_back('.');
            for (std::size_t k = 0; k < fracDigits; ++k)
                buf.push_back(char(q[k]));
            p = q + fracDigits;
        }
    }
    if (intDigits + fracDigits == 0)
        return 0.0;
    long long exponent = 0;
    if (*p == Ch('e') || *p == Ch('E') || *p == Ch('d') || *p == Ch('D')) {
        const Ch* q = p + 1;
        bool expNegative = false;
        if (*q == Ch('+') || *q == Ch('-')) {
            expNegative = *q == Ch('-');
            ++q;
        }
        // The marker counts only when a digit follows, so "2e+" reads as 2.
        if (IsDigit(*q)) {
            buf.push_back('e');
            if (expNegative)
                buf.push_back('-');
            for (; IsDigit(*q); ++q) {
                buf.push_back(char(*q));
                // This copy serves only the overflow decision below and stops growing at a
                // billion, so a long run of digits cannot overflow it. The buffer still gets all
                // the digits.
                if (exponent < 1000000000)
                    exponent = exponent * 10 + (*q - Ch('0'));
            }
            if (expNegative)
                exponent = -exponent;
        }
    }
    double v = 0.0;
    const auto r = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the position of the first non-zero digit.
        long long magnitude = 0;
        // from_chars leaves the value unset for both directions of range error. For "123e400" the
        // first digit stands at power 2, and 2 + 400 is positive, so infinity; for "0.001e-400" it
        // is -3 - 400, so zero.
        const std::size_t firstNonZero = buf.find_first_of("123456789");
        if (firstNonZero < intDigits)
            magnitude = static_cast<long long>(intDigits - firstNonZero) - 1;
        else
            magnitude = -static_cast<long long>(firstNonZero - intDigits);
        v = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc()) {
        v = 0.0;
    }
    return negative ? -v : v;
}

// The 99 for other characters is above the highest base, 36, so it ends the digit loop of
// StrToLong, also at the NUL.
int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

} // namespace

// The first pair that still differs after case folding decides, in UTF-16 order of the folded
// characters. If no pair differs, the longer text comes later.
int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        UChar32 ca, cb;
        U16_NEXT(a.data(), i, a.size(), ca);
        U16_NEXT(b.data(), j, b.size(), cb);
        if (ca == cb)
            continue;
        ca = u_foldCase(ca, U_FOLD_CASE_DEFAULT);
        cb = u_foldCase(cb, U_FOLD_CASE_DEFAULT);
        if (ca != cb)
            return CompareAsUtf16(ca, cb);
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Folds the same way as the wide CompareNoCase, so texts equal there give identical results here
// and the result can serve as a lookup key.
std::u16string FoldCase(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(c)) {
            out.push_back(char16_t(c));
        } else {
            out.push_back(char16_t(U16_LEAD(c)));
            out.push_back(char16_t(U16_TRAIL(c)));
        }
    }
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        // Compared as unsigned, so a byte above 0x7F sorts after the ASCII letters even where char
        // is signed.
        const unsigned char ca = static_cast<unsigned char>(AsciiLower(a[k]));
        const unsigned char cb = static_cast<unsigned char>(AsciiLower(b[k]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareOrdinal(std::u16string_view a, std::u16string_view b) { return Sign(a.compare(b)); }
int CompareOrdinal(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

// Simple mappings turn one character into one, so U+00DF stays as it is instead of becoming "SS".
void MakeUpper(std::u16string& s) { MapCodePoints(s, [](UChar32 c) { return u_toupper(c); }); }
void MakeLower(std::u16string& s) { MapCodePoints(s, [](UChar32 c) { return u_tolower(c); }); }
void MakeUpper(std::string& s)
{
    for (char& c : s)
        c = AsciiUpper(c);
}
void MakeLower(std::string& s)
{
    for (char& c : s)
        c = AsciiLower(c);
}

bool IsWhiteSpace(char16_t c) { return u_isUWhiteSpace(c); }
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

LONG StrToLong(const char16_t* str, char16_t** end, int base)
{
    // With no number found, end goes back to the very start of the text, before any blanks or sign
    // that were skipped.
    auto fail = [&]() {
        if (end)
            *end = const_cast<char16_t*>(str);
        return LONG(0);
    };
    if (!str || base < 0 || base == 1 || base > 36)
        return fail();
    const char16_t* p = SkipSpace(str);
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    // The prefix needs a hex digit after it. For "0x" alone with base 0, the base becomes 8, the 0
    // is read and end points at the x.
    const bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16;
    if (base == 0)
        base = hexPrefix ? 16 : (p[0] == u'0' ? 8 : 10);
    if (base == 16 && hexPrefix)
        p += 2;
    const unsigned long long limit = negative ? 0x80000000ULL : 0x7FFFFFFFULL;
    unsigned long long mag = 0;
    bool over = false;
    const char16_t* digits = p;
    for (; DigitValue(*p) < base; ++p) {
        // After an overflow mag is left alone so it cannot wrap, but the digits are still consumed
        // so that end lands behind the whole number.
        if (!over) {
            mag = mag * unsigned(base) + unsigned(DigitValue(*p));
            over = mag > limit;
        }
    }
    if (p == digits)
        return fail();
    if (end)
        *end = const_cast<char16_t*>(p);
    if (over)
        return negative ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
    // Negated as long long, because the magnitude 0x80000000 does not fit a positive LONG.
    return negative ? LONG(-static_cast<long long>(mag)) : LONG(mag);
}

double AtoF(const char* str) { return ParseDouble(str); }

namespace detail {
std::u16string IntToString(unsigned long long magnitude, bool negative, int radix)
{
    if (radix < 2 || radix > 36)
        return {};
    // Room for the longest case: 64 binary digits and a sign. Digits are filled in from the end,
    // lowest first.
    char16_t buf[66];
    std::size_t pos = sizeof(buf) / sizeof(buf[0]);
    // The body runs at least once, so zero gives "0".
    do {
        const unsigned d = unsigned(magnitude % unsigned(radix));
        buf[--pos] = char16_t(d < 10 ? u'0' + d : u'a' + d - 10);
        magnitude /= unsigned(radix);
    } while (magnitude != 0);
    if (negative)
        buf[--pos] = u'-';
    return std::u16string(buf + pos, sizeof(buf) / sizeof(buf[0]) - pos);
}
} // namespace detail

} // namespace vx

int lstrlenW(LPCWSTR s) { return s ? int(std::char_traits<char16_t>::length(s)) : 0; }

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n)
{
    if (!dst || n <= 0)
        return dst;
    // The size n includes the terminator: with n = 4, "hello" is cut to "hel". A null source
    // leaves an empty string.
    int i = 0;
    if (src) {
        for (; i < n - 1 && src[i] != u'\0'; ++i)
            dst[i] = src[i];
    }
    dst[i] = u'\0';
    return dst;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return vx::CompareOrdinal(vx::ViewOf(a), vx::ViewOf(b)); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return vx::CompareNoCase(vx::ViewOf(a), vx::ViewOf(b)); }
int _wcsicmp(const char16_t* a, const char16_t* b) { return vx::CompareNoCase(vx::ViewOf(a), vx::ViewOf(b)); }
int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t n)
{
    return vx::CompareNoCase(vx::BoundedView(a, n), vx::BoundedView(b, n));
}

// Text beyond the int range gives the nearest limit, so "99999999999" becomes 2147483647; null or
// text without digits gives 0.
int _wtoi(const char16_t* s) { return int(vx::ParseDecimal(s, INT_MIN, INT_MAX)); }
LONG _wtol(const char16_t* s)
{
    return LONG(vx::ParseDecimal(s, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
long long _wtoi64(const char16_t* s) { return vx::ParseDecimal(s, LLONG_MIN, LLONG_MAX); }
double _wtof(const char16_t* s) { return vx::ParseDouble(s); }

char16_t* _wcsupr(char16_t* s)
{
    if (s)
        vx::MapInPlace(s, [](UChar32 c) { return u_toupper(c); });
    return s;
}

char16_t* _wcslwr(char16_t* s)
{
    if (s)
        vx::MapInPlace(s, [](UChar32 c) { return u_tolower(c); });
    return s;
}

int _stricmp(const char* a, const char* b) { return vx::CompareNoCase(vx::ViewOf(a), vx::ViewOf(b)); }
int _strnicmp(const char* a, const char* b, std::size_t n)
{
    return vx::CompareNoCase(vx::BoundedView(a, n), vx::BoundedView(b, n));
}
int lstrcmpA(LPCSTR a, LPCSTR b) { return vx::CompareOrdinal(vx::ViewOf(a), vx::ViewOf(b)); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return vx::CompareNoCase(vx::ViewOf(a), vx::ViewOf(b)); }
