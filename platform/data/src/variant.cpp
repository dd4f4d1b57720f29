// Variant payloads and the locale-aware conversions between them.
#include "vx/data/variant.h"

#include "expr.h"

#include "vx/base/crt.h"
#include "vx/base/locale.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

namespace vx::data {

namespace {

// The accessors return references, so these shared empties give them something that outlives the
// call when the variant holds another kind of payload.
const std::u16string kEmptyString;
const std::vector<std::uint8_t> kEmptyBytes;
const VariantArray kEmptyArray;

std::u16string LocaleText(LCID lcid, LCTYPE type, const char16_t* fallback)
{
    char16_t buf[32] = {};
    // The count includes the terminator, so 1 means an empty setting and 0 a failed call; both
    // take the fallback.
    if (GetLocaleInfoW(lcid, type, buf, 32) <= 1)
        return fallback;
    return buf;
}

// Each byte becomes one code unit, which is right only for ASCII, such as the digits passed in
// here.
std::u16string Widen(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

// The result is a view into the caller's text and must not outlive it.
std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsWhiteSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Banker's rounding, as the classic conversions round reals to integers.
double RoundHalfEven(double v)
{
    double r = std::nearbyint(v); // the default rounding mode is to nearest, ties to even
    return r;
}

bool IsIntegerType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_BOOL: case VT_ERROR:
        return true;
    default:
        return false;
    }
}

// The upper bounds of the 64-bit types are exclusive because 2^63 - 1 and 2^64 - 1 have no exact
// double; an inclusive bound would round up and admit 2^63 or 2^64. NaN fails every comparison and
// so never fits.
bool FitsInteger(VARTYPE vt, double v)
{
    switch (vt) {
    case VT_I1: return v >= -128 && v <= 127;
    case VT_UI1: return v >= 0 && v <= 255;
    case VT_I2: return v >= -32768 && v <= 32767;
    case VT_UI2: return v >= 0 && v <= 65535;
    case VT_I4: case VT_INT: case VT_ERROR: return v >= -2147483648.0 && v <= 2147483647.0;
    case VT_UI4: case VT_UINT: return v >= 0 && v <= 4294967295.0;
    case VT_I8: return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
    case VT_UI8: return v >= 0 && v < 18446744073709551616.0;
    default: return false;
    }
}

// Narrows by plain casts, so the caller must have checked the range first. An unsigned 64-bit
// value arrives as its bit pattern in the signed parameter and is cast back.
Variant MakeInteger(VARTYPE vt, std::int64_t v)
{
    switch (vt) {
    case VT_I1: return Variant::I1(std::int8_t(v));
    case VT_UI1: return Variant::UI1(std::uint8_t(v));
    case VT_I2: return Variant::I2(std::int16_t(v));
    case VT_UI2: return Variant::UI2(std::uint16_t(v));
    case VT_I4: return Variant::I4(std::int32_t(v));
    case VT_UI4: return Variant::UI4(std::uint32_t(v));
    case VT_I8: return Variant::I8(v);
    case VT_UI8: return Variant::UI8(std::uint64_t(v));
    case VT_BOOL: return Variant::Bool(v != 0);
    case VT_ERROR: return Variant::Error(HRESULT(v));
    default: break;
    }
    Variant r = Variant::I4(std::int32_t(v));
    return r;
}

// Linear days since 1899-12-30 from an OLE date (whose negative values count whole days
// backwards and the fraction forwards).
double LinearDays(double ole)
{
    if (ole >= 0)
        return ole;
    // ceil splits off the whole day towards zero, and the remaining negative fraction is turned
    // around. -1.25 has the whole day -1 and the fraction -0.25, giving -0.75: six in the morning
    // of the day before day 0.
    double whole = std::ceil(ole);
    return whole - (ole - whole);
}

icu::Locale UserIcuLocale() { return icu::Locale(UserLocaleId().c_str()); }

// The order of year, month and day in the locale's short date: "ymd", "mdy" or "dmy".
std::string DateOrder()
{
    static std::mutex mutex;
    static std::map<std::string, std::string> cache;
    std::lock_guard<std::mutex> lock(mutex);
    // The cache is keyed by locale id, so a change of the user's locale gets its own entry rather
    // than a stale order. The lock covers the lookup and the insertion, as several threads may
    // convert dates at once.
    std::string id = UserLocaleId();
    auto it = cache.find(id);
    if (it != cache.end())
        return it->second;
    std::string order = "mdy";
    std::unique_ptr<icu::DateFormat> fmt(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, UserIcuLocale()));
    if (auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(fmt.get())) {
        icu::UnicodeString pattern;
        sdf->toPattern(pattern);
        std::string o;
        for (int i = 0; i < pattern.length(); ++i) {
            char16_t c = pattern[i];
            char k = c == u'y' ? 'y' : c == u'M' || c == u'L' ? 'm' : c == u'd' ? 'd' : 0;
            // Only the first appearance of each field counts, so "M/d/yy" reduces to "mdy". A
            // pattern that does not name all three leaves the default "mdy".
            if (k && o.find(k) == std::string::npos)
                o.push_back(k);
        }
        if (o.size() == 3)
            order = o;
    }
    cache[id] = order;
    return order;
}

// The years 100 to 9999 are the span of an OLE date. The leap rule gives February 1900 28 days and
// February 2000 29.
bool ValidDate(int y, int m, int d)
{
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int dim = days[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
    return d <= dim;
}

// Days from 1899-12-30 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d)
{
    // Counting years from March puts the leap day at the end of the year, so the month formula
    // needs no leap case. 1900-01-01 becomes year 1899, era 4, year of era 299, day of year 306
    // and day of era 109513; 4 * 146097 + 109513 - 719468 + 25569 gives 2.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468 + 25569; // 1970-01-01 is day 25569
}

} // namespace

Variant Variant::UI8(std::uint64_t v)
{
    Variant r;
    r.vt_ = VT_UI8;
    // Shares the signed slot by bit pattern: 2^64 - 1 is held as -1. Code that reads the number
    // must look at the type tag, as AsDouble does, or go through AsUInt64.
    r.v_ = std::int64_t(v);
    return r;
}

Variant Variant::Bstr(std::u16string s)
{
    Variant r;
    r.vt_ = VT_BSTR;
    r.v_ = std::move(s);
    return r;
}

Variant Variant::Bytes(std::vector<std::uint8_t> bytes)
{
    Variant r;
    r.vt_ = VT_ARRAY | VT_UI1;
    // The payload is filled while it is still mutable and then held through a pointer to const.
    // Copies of the variant can therefore share it, since none of them can change it.
    auto h = std::make_shared<Heavy>();
    h->bytes = std::move(bytes);
    r.v_ = std::shared_ptr<const Heavy>(std::move(h));
    return r;
}

Variant Variant::Array(VariantArray items) { return TypedArray(VT_VARIANT, std::move(items)); }

Variant Variant::TypedArray(VARTYPE elementType, VariantArray items)
{
    Variant r;
    // Only the base type of elementType is kept; its flag bits are masked off. The items are
    // stored as they are, with no conversion to that type, and the byte payload stays empty, so
    // AsBytes on such an array returns nothing.
    r.vt_ = VT_ARRAY | (elementType & VT_TYPEMASK);
    auto h = std::make_shared<Heavy>();
    h->items = std::move(items);
    r.v_ = std::shared_ptr<const Heavy>(std::move(h));
    return r;
}

// Gives the raw stored integer: a currency of 1.5 yields 15000, its count of ten-thousandths, and
// a large VT_UI8 comes out negative. Doubles are rounded half to even. Text, arrays, non-finite
// values and doubles of 9.2e18 or more in magnitude yield 0.
std::int64_t Variant::AsInt64() const
{
    if (auto p = std::get_if<std::int64_t>(&v_))
        return *p;
    if (auto p = std::get_if<double>(&v_))
        return std::isfinite(*p) && std::fabs(*p) < 9.2e18 ? std::int64_t(RoundHalfEven(*p)) : 0;
    return 0;
}

std::uint64_t Variant::AsUInt64() const { return std::uint64_t(AsInt64()); }

double Variant::AsDouble() const
{
    if (auto p = std::get_if<double>(&v_))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&v_)) {
        // The tag decides how the shared integer slot is read: currency is scaled by 10000, and
        // VT_UI8 has to be seen as unsigned or its upper half would turn negative.
        if (vt_ == VT_CY)
            return double(*p) / 10000.0;
        if (vt_ == VT_UI8)
            return double(std::uint64_t(*p));
        return double(*p);
    }
    return 0;
}

const std::u16string& Variant::AsString() const
{
    if (auto p = std::get_if<std::u16string>(&v_))
        return *p;
    return kEmptyString;
}

const std::vector<std::uint8_t>& Variant::AsBytes() const
{
    if (auto p = std::get_if<std::shared_ptr<const Heavy>>(&v_))
        return (*p)->bytes;
    return kEmptyBytes;
}

const VariantArray& Variant::AsArray() const
{
    if (auto p = std::get_if<std::shared_ptr<const Heavy>>(&v_))
        return (*p)->items;
    return kEmptyArray;
}

// The type is part of the identity, so a VT_I4 of 1 differs from a VT_I8 of 1. Arrays are compared
// by content, because comparing the shared pointers would only tell whether both hold the same
// object.
bool operator==(const Variant& a, const Variant& b)
{
    if (a.vt_ != b.vt_)
        return false;
    if (a.IsArray())
        return a.AsBytes() == b.AsBytes() && a.AsArray() == b.AsArray();
    return a.v_ == b.v_;
}

// Here digits means significant digits, not decimals. Seven for a float hide the noise of its
// widening: 0.1f prints as "0.1" and not as "0.100000001490116".
std::u16string TextFromDouble(double v, LCID lcid, int digits)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? u"NaN" : v > 0 ? u"Infinity" : u"-Infinity";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    std::string s(buf, res.ptr);
    // Exponent form as the classic conversion writes it: "1E+20", "1.5E-07".
    auto e = s.find('e');
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    std::string exp = e == std::string::npos ? std::string() : s.substr(e + 1);
    if (mant.find('.') != std::string::npos) {
        while (!mant.empty() && mant.back() == '0')
            mant.pop_back();
        if (!mant.empty() && mant.back() == '.')
            mant.pop_back();
    }
    std::u16string out;
    // to_chars writes a point whatever the locale, so the locale's decimal sign is put in
    // afterwards, and it may be longer than one character.
    std::u16string dec = LocaleText(lcid, LOCALE_SDECIMAL, u".");
    for (char c : mant) {
        if (c == '.')
            out += dec;
        else
            out.push_back(char16_t(c));
    }
    if (!exp.empty()) {
        // The exponent is rebuilt with a sign and at least two digits: "e-07" is read as -7 and
        // written as "E-07", while three-digit exponents keep their length.
        int n = std::atoi(exp.c_str());
        std::string digitsText = std::to_string(n < 0 ? -n : n);
        if (digitsText.size() < 2)
            digitsText.insert(digitsText.begin(), '0');
        out += n < 0 ? u"E-" : u"E+";
        out += Widen(digitsText);
    }
    return out;
}

std::u16string TextFromCurrency(CY v, LCID lcid)
{
    std::int64_t n = v.int64;
    bool neg = n < 0;
    // Negating the smallest 64-bit value would overflow, so it is moved up by one before the
    // negation and the one is added back in unsigned arithmetic.
    std::uint64_t a = neg ? std::uint64_t(-(n + 1)) + 1 : std::uint64_t(n);
    std::uint64_t whole = a / 10000, frac = a % 10000;
    std::u16string out = neg ? u"-" : u"";
    out += Widen(std::to_string(whole));
    if (frac) {
        std::string f = std::to_string(frac);
        // The fraction needs its leading zeros back before the trailing ones go. A stored 50 has
        // frac 50, padded to "0050" and cut to "005", which gives "0.005"; without the padding it
        // would read 0.5.
        while (f.size() < 4)
            f.insert(f.begin(), '0');
        while (f.back() == '0')
            f.pop_back();
        out += LocaleText(lcid, LOCALE_SDECIMAL, u".");
        out += Widen(f);
    }
    return out;
}

std::u16string TextFromDate(double ole, LCID lcid)
{
    (void)lcid;
    // The limits are day -657434, 0100-01-01, and the day after 9999-12-31. An empty result
    // signals failure, and ChangeType turns it into DISP_E_TYPEMISMATCH.
    if (!std::isfinite(ole) || ole < -657434.0 || ole >= 2958466.0)
        return {};
    double linear = LinearDays(ole);
    // Rounding to whole seconds happens before the split into day and time, so a time just short
    // of midnight carries into the next day instead of showing 24 hours. It needs the linear
    // scale, on which negative dates also run forwards: -1.25 gives -64800 seconds, day -1 and
    // 21600 seconds.
    double seconds = std::round(linear * 86400.0);
    double dayPart = std::floor(seconds / 86400.0);
    double secOfDay = seconds - dayPart * 86400.0;
    UDate udate = (seconds - 25569.0 * 86400.0) * 1000.0;
    std::unique_ptr<icu::DateFormat> fmt;
    // Day 0 stands for "no date", so a value such as 0.25 shows only its time, and 0 shows
    // midnight. A whole day other than 0 shows only its date.
    bool hasDate = dayPart != 0;
    bool hasTime = secOfDay != 0;
    if (hasDate && hasTime)
        fmt.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kMedium, UserIcuLocale()));
    else if (hasDate)
        fmt.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, UserIcuLocale()));
    else
        fmt.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, UserIcuLocale()));
    if (!fmt)
        return {};
    if (auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(fmt.get())) {
        // Four-digit years, as the classic short date of most locales shows them.
        icu::UnicodeString pattern;
        sdf->toPattern(pattern);
        // Each run of y becomes one yyyy: "M/d/yy" turns into "M/d/yyyy". Two-digit years would be
        // ambiguous when the text is read back.
        if (pattern.indexOf(u"yyyy") < 0 && pattern.indexOf(u"y") >= 0) {
            icu::UnicodeString p2;
            for (int i = 0; i < pattern.length(); ++i) {
                if (pattern[i] == u'y') {
                    while (i + 1 < pattern.length() && pattern[i + 1] == u'y')
                        ++i;
                    p2 += u"yyyy";
                } else {
                    p2 += pattern[i];
                }
            }
            sdf->applyPattern(p2);
        }
    }
    // The value carries no time zone, and udate was computed as if it were GMT. Formatting in the
    // local zone would shift the hour and sometimes the day.
    fmt->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
    icu::UnicodeString text;
    fmt->format(udate, text);
    // ICU writes a narrow no-break space before AM/PM in some locales; the classic text has a blank.
    std::u16string out(text.getBuffer(), std::size_t(text.length()));
    for (auto& c : out)
        if (c == u'\u202f' || c == u'\u00a0')
            c = u' ';
    return out;
}

// Rewrites the text in plain ASCII form and leaves the number itself to from_chars, which does not
// depend on the locale. With a decimal comma and a grouping point, "1.234,5" becomes "1234.5". The
// output is written only on success.
bool DoubleFromText(std::u16string_view text, double* value, LCID lcid)
{
    text = Trim(text);
    if (text.empty())
        return false;
    std::u16string dec = LocaleText(lcid, LOCALE_SDECIMAL, u".");
    std::u16string thou = LocaleText(lcid, LOCALE_STHOUSAND, u",");
    // Locales that group with one kind of blank accept the ordinary and both no-break ones, since
    // typed text may hold any of them.
    const bool blankGroups = thou == u"\u00a0" || thou == u"\u202f" || thou == u" ";
    std::string s;
    bool seenDigit = false, seenPoint = false, seenExp = false;
    // Grouping signs only between groups of three digits ("1,234", never "1,5").
    int groupDigits = 0;
    bool grouped = false;
    // Checked wherever the integer part ends: at the decimal sign, at the exponent or at the end
    // of the text. For "1,5" with a grouping comma, one digit follows the sign, so the text is
    // refused.
    auto groupsOk = [&] { return !grouped || groupDigits == 3; };
    std::size_t i = 0;
    if (text[0] == u'+' || text[0] == u'-') {
        s.push_back(char(text[0]));
        i = 1;
    }
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        const bool inInteger = !seenPoint && !seenExp;
        if (c >= u'0' && c <= u'9') {
            s.push_back(char(c));
            seenDigit = true;
            if (inInteger)
                ++groupDigits;
        } else if (inInteger && !dec.empty() && text.substr(i, dec.size()) == dec) {
            if (!groupsOk())
                return false;
            s.push_back('.');
            seenPoint = true;
            i += dec.size() - 1;
        } else if (inInteger && c == u'.' && thou != u".") {
            if (!groupsOk())
                return false;
            s.push_back('.');
            seenPoint = true;
        } else if (inInteger && seenDigit &&
                   ((!thou.empty() && text.substr(i, thou.size()) == thou) ||
                    (blankGroups && (c == u'\u00a0' || c == u'\u202f' || c == u' ')))) {
            // The first group has one to three digits, each later one exactly three: "12,345,678"
            // passes and "1234,567" fails at its first sign.
            if (grouped ? groupDigits != 3 : (groupDigits < 1 || groupDigits > 3))
                return false;
            grouped = true;
            groupDigits = 0;
            if (!thou.empty() && text.substr(i, thou.size()) == thou)
                i += thou.size() - 1;
        } else if ((c == u'e' || c == u'E') && seenDigit && !seenExp) {
            if (inInteger && !groupsOk())
                return false;
            s.push_back('e');
            seenExp = true;
            if (i + 1 < text.size() && (text[i + 1] == u'+' || text[i + 1] == u'-'))
                s.push_back(char(text[++i]));
        } else {
            return false;
        }
    }
    if (!seenDigit || (!seenPoint && !seenExp && !groupsOk()))
        return false;
    double v = 0;
    // from_chars accepts a leading minus but no plus, so the plus is stepped over.
    const char* b = s.data();
    if (*b == '+')
        ++b;
    auto res = std::from_chars(b, s.data() + s.size(), v);
    // Anything left unread, such as the "e" of "1e", makes the text invalid, as does a number
    // outside the range of a double.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return false;
    *value = v;
    return true;
}

bool DateFromText(std::u16string_view text, double* out, LCID lcid)
{
    (void)lcid;
    return DateFromTextInOrder(text, out, DateOrder().c_str());
}

// Collects the numbers of the date and the parts of the time in one pass, then gives them their
// meaning. Either three date numbers or none must appear; with none, the result is the fraction of
// a day. The output is written only on success.
bool DateFromTextInOrder(std::u16string_view text, double* out, const char* dateOrder)
{
    text = Trim(text);
    if (text.empty())
        return false;
    // Split into the date numbers and the time.
    std::vector<int> nums;
    std::vector<int> timeParts;
    int pm = -1; // -1 none, 0 AM, 1 PM
    std::size_t i = 0;
    bool inTime = false;
    std::string order = dateOrder;
    auto readNumber = [&](int* v, int* digits) {
        int n = 0, d = 0;
        // Nine digits at most, so the sum cannot overflow an int. A longer run of digits is split
        // into several numbers.
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && d < 9) {
            n = n * 10 + (text[i] - u'0');
            ++i;
            ++d;
        }
        *v = n;
        *digits = d;
        return d > 0;
    };
    int firstDigits = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            int v = 0, d = 0;
            readNumber(&v, &d);
            // A colon right after a number marks it as the start of the time. The first number
            // without a following colon closes the time, so in "10:30 5/1/2024" the 10 and 30 are
            // time parts and the rest is the date.
            if (i < text.size() && text[i] == u':') {
                inTime = true;
            }
            if (inTime) {
                timeParts.push_back(v);
                if (i < text.size() && text[i] == u':') {
                    ++i;
                    continue;
                }
                inTime = false;
                // Fractions of a second are dropped.
                if (i < text.size() && text[i] == u'.' && timeParts.size() == 3) {
                    ++i;
                    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
                        ++i;
                }
                continue;
            }
            // The digit count, not the value, is remembered, because it decides below whether the
            // year comes first.
            if (nums.empty())
                firstDigits = d;
            nums.push_back(v);
            continue;
        }
        if (c == u'/' || c == u'-' || c == u'.' || c == u' ' || c == u'T' || c == u',') {
            ++i;
            continue;
        }
        std::u16string_view rest = text.substr(i);
        auto starts = [&](std::u16string_view w) {
            return rest.size() >= w.size() && vx::CompareNoCase(rest.substr(0, w.size()), w) == 0;
        };
        if (starts(u"PM")) { pm = 1; i += 2; continue; }
        if (starts(u"AM")) { pm = 0; i += 2; continue; }
        if (starts(u"du.")) { pm = 1; i += 3; continue; }
        if (starts(u"de.")) { pm = 0; i += 3; continue; }
        return false;
    }
    if (nums.size() > 3 || (nums.size() != 0 && nums.size() != 3) || timeParts.size() > 3 ||
        (nums.empty() && timeParts.empty()))
        return false;
    double days = 0;
    if (nums.size() == 3) {
        int y, m, d;
        // A first number of three or more digits is taken as the year whatever the locale's order,
        // so "2024-05-01" reads the same everywhere.
        if (firstDigits >= 3 || order == "ymd") {
            y = nums[0]; m = nums[1]; d = nums[2];
        } else if (order == "dmy") {
            d = nums[0]; m = nums[1]; y = nums[2];
        } else {
            m = nums[0]; d = nums[1]; y = nums[2];
        }
        // Two-digit years split at 30: 29 becomes 2029 and 30 becomes 1930. Years from 100 on stay
        // as written.
        if (y < 30)
            y += 2000;
        else if (y < 100)
            y += 1900;
        if (!ValidDate(y, m, d))
            return false;
        days = double(DaysFromCivil(y, m, d));
    }
    double frac = 0;
    if (!timeParts.empty()) {
        if (timeParts.size() < 2 && pm < 0)
            return false;
        int h = timeParts[0], mi = timeParts.size() > 1 ? timeParts[1] : 0, s = timeParts.size() > 2 ? timeParts[2] : 0;
        if (pm >= 0) {
            if (h < 1 || h > 12)
                return false;
            // Taking the hour modulo 12 settles both twelves: 12 AM becomes 0 and 12 PM becomes
            // 12.
            h = h % 12 + (pm == 1 ? 12 : 0);
        }
        if (h > 23 || mi > 59 || s > 59)
            return false;
        frac = (h * 3600 + mi * 60 + s) / 86400.0;
    }
    // The inverse of LinearDays: six in the morning on day -2 is stored as -2.25, not as -1.75.
    if (days < 0 && frac != 0)
        *out = days - frac; // the fraction counts forwards from the day
    else
        *out = days + frac;
    return true;
}

// Matches the bare type exactly, so a type with flag bits such as VT_ARRAY gets the empty string,
// as does an unlisted one. The result is never null.
const char16_t* VarTypeName(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY: return u"VT_EMPTY";
    case VT_NULL: return u"VT_NULL";
    case VT_I2: return u"VT_I2";
    case VT_I4: return u"VT_I4";
    case VT_R4: return u"VT_R4";
    case VT_R8: return u"VT_R8";
    case VT_CY: return u"VT_CY";
    case VT_DATE: return u"VT_DATE";
    case VT_BSTR: return u"VT_BSTR";
    case VT_DISPATCH: return u"VT_DISPATCH";
    case VT_ERROR: return u"VT_ERROR";
    case VT_BOOL: return u"VT_BOOL";
    case VT_VARIANT: return u"VT_VARIANT";
    case VT_UNKNOWN: return u"VT_UNKNOWN";
    case VT_I1: return u"VT_I1";
    case VT_UI2: return u"VT_UI2";
    case VT_UI4: return u"VT_UI4";
    case VT_I8: return u"VT_I8";
    case VT_UI8: return u"VT_UI8";
    case VT_INT: return u"VT_INT";
    case VT_UINT: return u"VT_UINT";
    case VT_VOID: return u"VT_VOID";
    case VT_HRESULT: return u"VT_HRESULT";
    case VT_PTR: return u"VT_PTR";
    case VT_SAFEARRAY: return u"VT_SAFEARRAY";
    case VT_CARRAY: return u"VT_CARRAY";
    case VT_USERDEFINED: return u"VT_USERDEFINED";
    case VT_LPSTR: return u"VT_LPSTR";
    case VT_LPWSTR: return u"VT_LPWSTR";
    case VT_FILETIME: return u"VT_FILETIME";
    case VT_BLOB: return u"VT_BLOB";
    case VT_STREAM: return u"VT_STREAM";
    case VT_STORAGE: return u"VT_STORAGE";
    case VT_STREAMED_OBJECT: return u"VT_STREAMED_OBJECT";
    case VT_STORED_OBJECT: return u"VT_STORED_OBJECT";
    case VT_BLOB_OBJECT: return u"VT_BLOB_OBJECT";
    case VT_CF: return u"VT_CF";
    case VT_CLSID: return u"VT_CLSID";
    default: return u"";
    }
}

// The order of the checks carries the rules. Equal types are copied first, so arrays and nulls may
// convert to themselves; null and arrays are refused only after the targets VT_EMPTY, VT_NULL and
// VT_VARIANT have been dealt with. On failure the output is left untouched.
HRESULT ChangeType(const Variant& src, VARTYPE vt, Variant* out, LCID lcid)
{
    const VARTYPE from = src.vt();
    if (from == vt) {
        *out = src;
        return S_OK;
    }
    if (vt == VT_EMPTY) {
        *out = Variant();
        return S_OK;
    }
    if (vt == VT_NULL) {
        if (from == VT_EMPTY) {
            *out = Variant::Null();
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_VARIANT) {
        *out = src;
        return S_OK;
    }
    if (from == VT_NULL || (from & (VT_ARRAY | VT_BYREF)) || (vt & (VT_ARRAY | VT_BYREF)))
        return DISP_E_TYPEMISMATCH;

    // To text.
    if (vt == VT_BSTR) {
        switch (from) {
        case VT_EMPTY: *out = Variant::Bstr(u""); return S_OK;
        // Kept apart from the other integers, because AsInt64 would print the upper half of the
        // range as negative numbers.
        case VT_UI8: *out = Variant::Bstr(Widen(std::to_string(src.AsUInt64()))); return S_OK;
        case VT_BOOL: *out = Variant::Bstr(src.AsBool() ? u"True" : u"False"); return S_OK;
        case VT_R4: *out = Variant::Bstr(TextFromDouble(src.AsDouble(), lcid, 7)); return S_OK;
        case VT_R8: case VT_DECIMAL: *out = Variant::Bstr(TextFromDouble(src.AsDouble(), lcid, 15)); return S_OK;
        case VT_CY: *out = Variant::Bstr(TextFromCurrency(src.AsCurrency(), lcid)); return S_OK;
        case VT_DATE: {
            std::u16string t = TextFromDate(src.AsDouble(), lcid);
            if (t.empty())
                return DISP_E_TYPEMISMATCH;
            *out = Variant::Bstr(std::move(t));
            return S_OK;
        }
        default:
            if (IsIntegerType(from)) {
                *out = Variant::Bstr(Widen(std::to_string(src.AsInt64())));
                return S_OK;
            }
            return DISP_E_TYPEMISMATCH;
        }
    }

    // From text.
    if (from == VT_BSTR) {
        const std::u16string& s = src.AsString();
        if (vt == VT_DATE) {
            double d = 0;
            // A date is tried before a number. "2.5" has only two numbers and is no date, so it is
            // read as a day count of 2.5.
            if (!DateFromText(s, &d, lcid)) {
                double n = 0;
                if (!DoubleFromText(s, &n, lcid))
                    return DISP_E_TYPEMISMATCH;
                d = n;
            }
            *out = Variant::Date(d);
            return S_OK;
        }
        if (vt == VT_BOOL) {
            // The words are tried first; other text falls through to the number path, where "2"
            // becomes true and text that is no number fails.
            std::u16string_view t = Trim(s);
            if (vx::CompareNoCase(t, u"True") == 0 || vx::CompareNoCase(t, u"Yes") == 0) {
                *out = Variant::Bool(true);
                return S_OK;
            }
            if (vx::CompareNoCase(t, u"False") == 0 || vx::CompareNoCase(t, u"No") == 0) {
                *out = Variant::Bool(false);
                return S_OK;
            }
        }
        double d = 0;
        if (!DoubleFromText(s, &d, lcid))
            return DISP_E_TYPEMISMATCH;
        // Going through a double gives text the same rounding and range checks as a real: "2.5" to
        // VT_I4 yields 2, and "300" to VT_UI1 overflows.
        return ChangeType(Variant::R8(d), vt, out, lcid);
    }

    // Empty converts like the integer 0: false as a boolean, day 0 as a date. Text was handled
    // above, where empty becomes "" and not "0".
    if (from == VT_EMPTY)
        return ChangeType(Variant::I4(0), vt, out, lcid);

    // Between numbers.
    const double dv = src.AsDouble();
    switch (vt) {
    case VT_R4:
        if (std::isfinite(dv) && std::fabs(dv) > 3.402823466e38)
            return DISP_E_OVERFLOW;
        *out = Variant::R4(float(dv));
        return S_OK;
    case VT_R8: *out = Variant::R8(dv); return S_OK;
    case VT_DECIMAL: *out = Variant::Decimal(dv); return S_OK;
    case VT_DATE:
        // Written as a negated condition so that NaN, which fails both comparisons, is refused
        // too.
        if (!(dv >= -657434.0 && dv < 2958466.0))
            return DISP_E_OVERFLOW;
        *out = Variant::Date(dv);
        return S_OK;
    case VT_CY: {
        if (from == VT_I8 || from == VT_UI8) {
            std::int64_t n = src.AsInt64();
            if (n > 922337203685477LL || n < -922337203685477LL)
                return DISP_E_OVERFLOW;
            *out = Variant::Currency(CY{n * 10000});
            return S_OK;
        }
        // Rounds to the four decimals of a currency: 1.23456 is scaled to 12345.6 and stored as
        // 12346. The limit of 9.2e18 keeps the cast below within 64 bits.
        double scaled = std::round(dv * 10000.0);
        if (!(std::fabs(scaled) < 9.2e18))
            return DISP_E_OVERFLOW;
        *out = Variant::Currency(CY{std::int64_t(scaled)});
        return S_OK;
    }
    case VT_BOOL: *out = Variant::Bool(dv != 0); return S_OK;
    default: break;
    }
    if (IsIntegerType(vt)) {
        // VT_BOOL is kept out of this branch because true has to become -1, which the code below
        // sets itself.
        if (IsIntegerType(from) && from != VT_BOOL) {
            // Exact for 64-bit values.
            std::int64_t n = src.AsInt64();
            // The source decides how the value is read for the range check. A VT_UI8 is measured
            // as unsigned, so 2^64 - 1, stored as -1, does not slip into VT_I4 as -1; a signed
            // source fits VT_UI8 when it is not negative.
            bool fits = from == VT_UI8 ? (vt == VT_UI8 || FitsInteger(vt, double(src.AsUInt64())))
                                       : (vt == VT_I8 || (vt == VT_UI8 ? n >= 0 : FitsInteger(vt, double(n))));
            if (!fits)
                return DISP_E_OVERFLOW;
            *out = MakeInteger(vt, n);
            return S_OK;
        }
        // A half in a currency is rounded away from zero, in other reals to the even neighbour:
        // 2.5 becomes 3 from VT_CY and 2 from VT_R8.
        double r = from == VT_CY ? std::round(dv) : RoundHalfEven(dv);
        if (from == VT_BOOL)
            r = src.AsBool() ? -1 : 0;
        if (!std::isfinite(r) || !FitsInteger(vt, r))
            return DISP_E_OVERFLOW;
        *out = MakeInteger(vt, std::int64_t(r));
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

} // namespace vx::data

namespace {

// Common body of the functions that read a number or date from text. ChangeType has checked the
// range for vt, so vt must match T for the final cast to keep the value. The target keeps its old
// value on failure.
template <class T>
HRESULT FromStr(const char16_t* s, LCID lcid, VARTYPE vt, T* out)
{
    if (!s || !out)
        return E_INVALIDARG;
    vx::data::Variant v;
    HRESULT hr = vx::data::ChangeType(vx::data::Variant::Bstr(s), vt, &v, lcid);
    if (FAILED(hr))
        return hr;
    if constexpr (std::is_floating_point_v<T>)
        *out = T(v.AsDouble());
    else
        *out = T(v.AsInt64());
    return S_OK;
}

} // namespace

// The unnamed ULONG parameter is accepted and ignored in this whole family.
HRESULT VarI1FromStr(const char16_t* s, LCID l, ULONG, signed char* o) { return FromStr(s, l, VT_I1, o); }
HRESULT VarUI1FromStr(const char16_t* s, LCID l, ULONG, BYTE* o) { return FromStr(s, l, VT_UI1, o); }
HRESULT VarI2FromStr(const char16_t* s, LCID l, ULONG, SHORT* o) { return FromStr(s, l, VT_I2, o); }
HRESULT VarUI2FromStr(const char16_t* s, LCID l, ULONG, USHORT* o) { return FromStr(s, l, VT_UI2, o); }
HRESULT VarI4FromStr(const char16_t* s, LCID l, ULONG, LONG* o) { return FromStr(s, l, VT_I4, o); }
HRESULT VarUI4FromStr(const char16_t* s, LCID l, ULONG, ULONG* o) { return FromStr(s, l, VT_UI4, o); }
HRESULT VarR4FromStr(const char16_t* s, LCID l, ULONG, float* o) { return FromStr(s, l, VT_R4, o); }
HRESULT VarR8FromStr(const char16_t* s, LCID l, ULONG, double* o) { return FromStr(s, l, VT_R8, o); }
HRESULT VarDecFromStr(const char16_t* s, LCID l, ULONG, double* o) { return FromStr(s, l, VT_DECIMAL, o); }
HRESULT VarDateFromStr(const char16_t* s, LCID l, ULONG, double* o) { return FromStr(s, l, VT_DATE, o); }
// Has its own body because CY is a struct, which the numeric casts in FromStr cannot produce.
HRESULT VarCyFromStr(const char16_t* s, LCID l, ULONG, vx::data::CY* o)
{
    if (!s || !o)
        return E_INVALIDARG;
    vx::data::Variant v;
    HRESULT hr = vx::data::ChangeType(vx::data::Variant::Bstr(s), VT_CY, &v, l);
    if (FAILED(hr))
        return hr;
    *o = v.AsCurrency();
    return S_OK;
}

namespace {

// Counterpart of FromStr for the other direction. The type tag of the variant picks the format, so
// the callers below differ only in how they wrap the value.
HRESULT ToBstr(const vx::data::Variant& v, LCID lcid, std::u16string* out)
{
    if (!out)
        return E_INVALIDARG;
    vx::data::Variant t;
    HRESULT hr = vx::data::ChangeType(v, VT_BSTR, &t, lcid);
    if (SUCCEEDED(hr))
        *out = t.AsString();
    return hr;
}

} // namespace

// Tagged as VT_R4 so that the text gets 7 significant digits; VT_R8 and VT_DECIMAL get 15.
HRESULT VarBstrFromR4(float v, LCID l, ULONG, std::u16string* o) { return ToBstr(vx::data::Variant::R4(v), l, o); }
HRESULT VarBstrFromR8(double v, LCID l, ULONG, std::u16string* o) { return ToBstr(vx::data::Variant::R8(v), l, o); }
HRESULT VarBstrFromDec(double v, LCID l, ULONG, std::u16string* o) { return ToBstr(vx::data::Variant::Decimal(v), l, o); }
HRESULT VarBstrFromCy(vx::data::CY v, LCID l, ULONG, std::u16string* o) { return ToBstr(vx::data::Variant::Currency(v), l, o); }
// A date outside the supported range returns DISP_E_TYPEMISMATCH and leaves the string alone.
HRESULT VarBstrFromDate(double v, LCID l, ULONG, std::u16string* o) { return ToBstr(vx::data::Variant::Date(v), l, o); }
