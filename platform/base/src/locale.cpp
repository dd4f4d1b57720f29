/*
 * Answers Win32-style locale queries and number formatting calls from ICU data. A numeric locale
 * code, or the current user or time locale, is first turned into an ICU id such as "hu_HU"; the id
 * picks a LocaleData, built on first use and cached; a field of it is then copied out as text or
 * used to lay out a number. The current id comes from an override if one is set, otherwise from
 * environment variables read once and remembered until a reset. One non-recursive mutex guards
 * this shared state, so the id is resolved and the lock released before the data lookup takes it
 * again.
 */
#include "vx/base/locale.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucurr.h>
#include <unicode/ulocdata.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kFallbackLocale = "en_US";
constexpr const char* kProgramLanguageLocale = "hu_HU";

// Used in both directions: IdForLcid joins the two codes into "hu_HU", while LcidOf searches for a
// language and country pair.
struct LcidEntry {
    LCID lcid;
    const char* language;
    const char* country;
};

constexpr LcidEntry kLcids[] = {
    {0x040E, "hu", "HU"}, {0x0409, "en", "US"}, {0x0809, "en", "GB"}, {0x0407, "de", "DE"},
    {0x0C07, "de", "AT"}, {0x0411, "ja", "JP"}, {0x0804, "zh", "CN"}, {0x0404, "zh", "TW"},
    {0x0412, "ko", "KR"}, {0x041E, "th", "TH"}, {0x0401, "ar", "SA"}, {0x040D, "he", "IL"},
    {0x0429, "fa", "IR"}, {0x040C, "fr", "FR"}, {0x0410, "it", "IT"}, {0x0C0A, "es", "ES"},
    {0x0413, "nl", "NL"}, {0x0415, "pl", "PL"}, {0x0405, "cs", "CZ"}, {0x041B, "sk", "SK"},
    {0x0418, "ro", "RO"}, {0x0419, "ru", "RU"}, {0x0416, "pt", "BR"}, {0x0439, "hi", "IN"},
};

// Everything GetLocaleInfoW and GetNumberFormatW need, read from ICU once per locale.
struct LocaleData {
    // grouping is the text form of groups: {3} gives "3;0", {3, 2} gives "3;2;0", and no grouping
    // gives "0".
    std::u16string decimal, thousand, grouping, list, language, country, am, pm;
    std::vector<unsigned> groups; // group sizes from the decimal point leftwards; the last repeats
    int leadingZero = 1;
    // 0 to 4, with the meanings of the switch in FormatNumber; 1 is a minus sign directly in
    // front.
    int negativeOrder = 1;
    int digits = 2;
    int currencyDigits = 2;
    int measure = 0;
    // 0 is Monday and 6 is Sunday, so the default is Sunday.
    int firstDayOfWeek = 6;
};

// Guards the variables below and the statics in GetUserDefaultLCID. It is not recursive: IdForLcid
// and DataForId lock it themselves and must not be called with it held.
std::mutex g_mutex;
std::optional<std::string> g_override;
// Filled on the first query, so a later change to the environment goes unnoticed until
// ResetUserLocale.
std::optional<std::string> g_environment;
std::optional<std::string> g_timeEnvironment;
// Entries are immutable and shared, so a caller can go on reading one after the lock is released.
std::map<std::string, std::shared_ptr<const LocaleData>> g_cache;

std::u16string ToU16(const icu::UnicodeString& s)
{
    // The length is passed because getBuffer does not promise a terminating NUL.
    return std::u16string(s.getBuffer(), size_t(s.length()));
}

std::u16string Ascii(std::string_view s)
{
    // Widens char by char, which is right only for ASCII; the callers pass language codes, country
    // codes and digits.
    return std::u16string(s.begin(), s.end());
}

bool HasLocaleData(const icu::Locale& loc)
{
    // Built once, on the first call. Only the language is compared, so a known language with a
    // country ICU does not list is still accepted.
    static const std::set<std::string> languages = [] {
        std::set<std::string> set;
        int32_t count = 0;
        const icu::Locale* all = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i)
            set.insert(all[i].getLanguage());
        return set;
    }();
    return !loc.isBogus() && languages.count(loc.getLanguage()) != 0;
}

// "hu_HU.UTF-8", "sr_RS@latin", "de-DE" -> an ICU id; a locale ICU has no data for becomes en_US
// so that numbers still get the usual separators and grouping.
std::string NormalizeId(std::string id)
{
    id = id.substr(0, id.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX")
        return kFallbackLocale;
    const icu::Locale loc(id.c_str());
    if (!HasLocaleData(loc))
        return kFallbackLocale;
    // getName returns the canonical spelling, so "de-DE" and "de_DE" share one cache entry.
    return loc.getName();
}

std::string EnvironmentLocaleId()
{
    // The first variable that is set and not empty decides, even if its value then falls back to
    // en_US; later ones are not tried.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v)
            return NormalizeId(v);
    }
    return kFallbackLocale;
}

// Dates and times follow LC_TIME. The C locale names no convention of its own: there the
// program's language, Hungarian, gives the month names and date formats.
std::string EnvironmentTimeLocaleId()
{
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v)
            continue;
        // The encoding is cut off before the test so that "C.UTF-8" counts as C and gives hu_HU;
        // NormalizeId alone would turn it into en_US.
        const std::string id = std::string(v).substr(0, std::string(v).find_first_of(".@"));
        return id.empty() || id == "C" || id == "POSIX" ? kProgramLanguageLocale : NormalizeId(v);
    }
    return kProgramLanguageLocale;
}

// The caller must hold g_mutex, since this may fill g_environment.
std::string CurrentIdLocked()
{
    if (g_override)
        return *g_override;
    if (!g_environment)
        g_environment = EnvironmentLocaleId();
    return *g_environment;
}

bool IsBidiMark(char16_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Covers the Unicode hyphens and minus signs a locale may use in place of '-', so that
// NegativeOrderFrom has a single form to compare.
bool IsMinus(char16_t c)
{
    return c == u'-' || c == 0x2212 || c == 0x2010 || c == 0x2011 || c == 0xFE63 || c == 0xFF0D;
}

// The affix with bidi marks dropped, minus signs as '-' and no-break spaces as ' '.
std::u16string PlainAffix(const icu::UnicodeString& s)
{
    std::u16string out;
    for (char16_t c : ToU16(s)) {
        if (IsBidiMark(c))
            continue;
        if (IsMinus(c))
            c = u'-';
        else if (c == 0x00A0 || c == 0x202F)
            c = u' ';
        out.push_back(c);
    }
    return out;
}

// Expects affixes already cleaned by PlainAffix. A pattern it does not recognise ends as 1, the
// same as a plain "-" prefix.
int NegativeOrderFrom(const std::u16string& prefix, const std::u16string& suffix)
{
    if (prefix == u"(" && suffix == u")")
        return 0;
    if (prefix == u"- " && suffix.empty())
        return 2;
    if (prefix.empty() && suffix == u"-")
        return 3;
    if (prefix.empty() && suffix == u" -")
        return 4;
    return 1;
}

// Runs without g_mutex. ICU calls do nothing when handed a failed status, so status is reset
// before each step, and a failure costs only the fields of that step, which keep a default.
std::shared_ptr<const LocaleData> BuildData(const std::string& id)
{
    auto data = std::make_shared<LocaleData>();
    const icu::Locale base(id.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale likely(base);
    // Fills in a missing country, for example "hu" becomes hu_Latn_HU; the currency and
    // measurement lookups below depend on one.
    likely.addLikelySubtags(status);
    if (U_FAILURE(status))
        likely = base;

    // Numbers are written with ASCII digits, so the separators are those of the Latin digits.
    icu::Locale latin(base);
    status = U_ZERO_ERROR;
    latin.setKeywordValue("numbers", "latn", status);
    status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(latin, status);
    if (U_SUCCESS(status)) {
        data->decimal = ToU16(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        data->thousand = ToU16(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    } else {
        data->decimal = u".";
        data->thousand = u",";
    }

    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(latin, status));
    // The cast gives null both when creation failed and when the format is not pattern based;
    // either way the fallback of groups of three applies.
    const auto* df = dynamic_cast<const icu::DecimalFormat*>(nf.get());
    if (U_SUCCESS(status) && df) {
        const int primary = df->getGroupingSize();
        const int secondary = df->getSecondaryGroupingSize();
        // Sizes stop at 9 because each is written as a single character in the grouping string
        // below.
        if (df->isGroupingUsed() && primary > 0 && primary <= 9) {
            data->groups.push_back(unsigned(primary));
            // A secondary size is kept only when it differs, as the last group repeats anyway: 3
            // and 2, as in Hindi, give {3, 2}.
            if (secondary > 0 && secondary <= 9 && secondary != primary)
                data->groups.push_back(unsigned(secondary));
        }
        data->leadingZero = df->getMinimumIntegerDigits() >= 1 ? 1 : 0;
        icu::UnicodeString prefix, suffix;
        df->getNegativePrefix(prefix);
        df->getNegativeSuffix(suffix);
        data->negativeOrder = NegativeOrderFrom(PlainAffix(prefix), PlainAffix(suffix));
    } else {
        data->groups = {3};
    }
    if (data->groups.empty()) {
        data->grouping = u"0";
    } else {
        for (unsigned g : data->groups)
            data->grouping += char16_t(u'0' + g) + std::u16string(u";");
        data->grouping += u"0";
    }

    // ICU's decimal pattern has no fixed count of fraction digits; two is the classic value.
    data->digits = 2;
    // Room for a three-letter ISO currency code and its NUL.
    UChar currency[4] = {};
    status = U_ZERO_ERROR;
    ucurr_forLocale(likely.getName(), currency, 4, &status);
    if (U_SUCCESS(status) && currency[0]) {
        const int32_t d = ucurr_getDefaultFractionDigits(currency, &status);
        if (U_SUCCESS(status) && d >= 0 && d <= 9)
            data->currencyDigits = d;
    }

    status = U_ZERO_ERROR;
    const UMeasurementSystem ms = ulocdata_getMeasurementSystem(likely.getName(), &status);
    // Only the US system gives 1; the UK system counts as metric here.
    data->measure = U_SUCCESS(status) && ms == UMS_US ? 1 : 0;

    // No list separator in ICU; the classic one is ';' wherever the comma is the decimal point.
    data->list = data->decimal == u"," ? u";" : u",";

    data->language = Ascii(base.getLanguage());
    data->country = Ascii(*base.getCountry() ? base.getCountry() : likely.getCountry());

    status = U_ZERO_ERROR;
    // createInstance takes ownership of the zone, hence the clone of ICU's shared GMT object. The
    // zone itself has no influence on the first day of the week.
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), base, status));
    if (U_SUCCESS(status) && cal) {
        const UCalendarDaysOfWeek first = cal->getFirstDayOfWeek(status);
        if (U_SUCCESS(status) && first >= UCAL_SUNDAY && first <= UCAL_SATURDAY)
            data->firstDayOfWeek = (int(first) + 5) % 7; // UCAL_SUNDAY (1) -> 6, UCAL_MONDAY (2) -> 0
    }

    status = U_ZERO_ERROR;
    icu::DateFormatSymbols dfs(base, status);
    int32_t count = 0;
    // The array belongs to dfs, so its strings are copied out while dfs is alive.
    const icu::UnicodeString* ampm = U_SUCCESS(status) ? dfs.getAmPmStrings(count) : nullptr;
    if (ampm && count >= 2) {
        data->am = ToU16(ampm[0]);
        data->pm = ToU16(ampm[1]);
    } else {
        data->am = u"AM";
        data->pm = u"PM";
    }
    return data;
}

// The neutral and default codes follow the current locale; any other must be in kLcids, or the
// result is empty and the public calls return 0.
std::optional<std::string> IdForLcid(LCID lcid)
{
    if (lcid == LOCALE_NEUTRAL || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) {
        std::lock_guard lock(g_mutex);
        return CurrentIdLocked();
    }
    for (const auto& e : kLcids)
        if (e.lcid == lcid)
            return std::string(e.language) + "_" + e.country;
    return std::nullopt;
}

std::shared_ptr<const LocaleData> DataForId(const std::string& id)
{
    {
        std::lock_guard lock(g_mutex);
        if (auto it = g_cache.find(id); it != g_cache.end())
            return it->second;
    }
    // Built outside the lock so that slow ICU loading does not hold up other threads. Two threads
    // may build the same id at once; emplace keeps the first entry and both return that one.
    auto data = BuildData(id);
    std::lock_guard lock(g_mutex);
    return g_cache.emplace(id, std::move(data)).first->second;
}

std::shared_ptr<const LocaleData> DataFor(LCID lcid)
{
    const auto id = IdForLcid(lcid);
    return id ? DataForId(*id) : nullptr;
}

// The classic size protocol: 0 asks for the size with the NUL; a short buffer gets nothing.
int CopyOut(const std::u16string& s, char16_t* buf, int cch)
{
    // Counted in char16_t units, not bytes: "3;0" needs 4.
    const size_t needed = s.size() + 1;
    if (cch < 0 || needed > size_t(INT32_MAX))
        return 0;
    if (cch == 0)
        return int(needed);
    if (!buf || size_t(cch) < needed)
        return 0;
    // copy writes no terminator, so the NUL is added separately.
    s.copy(buf, s.size());
    buf[s.size()] = 0;
    return int(needed);
}

std::u16string Number(int v)
{
    return Ascii(std::to_string(v));
}

// The common form of a caller's NUMBERFMTW and a locale's own data, so FormatNumber need not know
// the source. Empty groups mean no grouping.
struct NumberStyle {
    unsigned digits;
    bool leadingZero;
    std::vector<unsigned> groups;
    std::u16string decimal, thousand;
    unsigned negativeOrder;
};

std::optional<NumberStyle> StyleFrom(const NUMBERFMTW& f)
{
    if (f.NumDigits > 9 || f.LeadingZero > 1 || f.NegativeOrder > 4 || !f.lpDecimalSep || !f.lpThousandSep)
        return std::nullopt;
    NumberStyle s{f.NumDigits, f.LeadingZero != 0, {}, f.lpDecimalSep, f.lpThousandSep, f.NegativeOrder};
    // The decimal digits of Grouping are the group sizes: 32 means three, then twos. Other
    // two-digit values are refused rather than approximated.
    if (f.Grouping == 32)
        s.groups = {3, 2};
    else if (f.Grouping >= 1 && f.Grouping <= 9)
        s.groups = {f.Grouping};
    else if (f.Grouping != 0)
        return std::nullopt;
    return s;
}

// Walks from the last digit and builds the result backwards: "1234567" with {3, 2} and a comma
// becomes "12,34,567".
std::u16string Group(const std::u16string& digits, const NumberStyle& s)
{
    if (s.groups.empty())
        return digits;
    std::u16string reversed;
    size_t group = 0, inGroup = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        // Checked before a digit is added, so a separator appears only when another digit follows:
        // "123" gets none.
        if (inGroup == s.groups[group]) {
            // Appended reversed, so a separator of several characters reads correctly after the
            // final reversal.
            reversed.append(s.thousand.rbegin(), s.thousand.rend());
            inGroup = 0;
            if (group + 1 < s.groups.size())
                ++group;
        }
        reversed.push_back(digits[i]);
        ++inGroup;
    }
    return std::u16string(reversed.rbegin(), reversed.rend());
}

// Accepts an optional '-', digits and an optional '.' with digits, whatever the locale: "5." and
// ".5" pass, while ".", "+5", spaces and exponents give no result. Working on text keeps long
// numbers exact.
std::optional<std::u16string> FormatNumber(const char16_t* value, const NumberStyle& s)
{
    const char16_t* p = value;
    const bool negative = *p == u'-';
    if (negative)
        ++p;
    std::u16string whole, fraction;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        whole.push_back(*p);
    if (*p == u'.')
        for (++p; *p >= u'0' && *p <= u'9'; ++p)
            fraction.push_back(*p);
    if (*p != 0 || (whole.empty() && fraction.empty()))
        return std::nullopt;

    // Round half up on the decimal digits: carry through the fraction into the whole part.
    const bool roundUp = fraction.size() > s.digits && fraction[s.digits] >= u'5';
    fraction.resize(s.digits, u'0');
    if (roundUp) {
        // With two digits, "9.995" becomes "999" here; the nines turn to "000", a 1 is put in
        // front, and "1000" splits into "10" and "00".
        std::u16string all = whole + fraction;
        size_t i = all.size();
        while (i > 0 && all[i - 1] == u'9')
            all[--i] = u'0';
        if (i == 0)
            all.insert(all.begin(), u'1');
        else
            ++all[i - 1];
        // The split counts from the right using the old fraction's length, because a carry may
        // have made the whole part longer.
        whole = all.substr(0, all.size() - fraction.size());
        fraction = all.substr(whole.size());
    }
    whole.erase(0, whole.find_first_not_of(u'0'));
    // Tested after rounding, so "-0.001" with two digits comes out as "0.00" without a sign.
    const bool zero = whole.empty() && fraction.find_first_not_of(u'0') == std::u16string::npos;

    std::u16string number;
    if (!whole.empty())
        number = Group(whole, s);
    else if (s.leadingZero || s.digits == 0)
        number = u"0";
    if (s.digits > 0)
        number += s.decimal + fraction;

    if (!negative || zero)
        return number;
    switch (s.negativeOrder) {
    case 0: return u"(" + number + u")";
    case 2: return u"- " + number;
    case 3: return number + u"-";
    case 4: return number + u" -";
    default: return u"-" + number;
    }
}

} // namespace

namespace vx {

// Null or an empty string removes the override. The override also applies to dates and times,
// through TimeLocaleId.
void SetUserLocale(const char* icuId)
{
    std::lock_guard lock(g_mutex);
    if (icuId && *icuId)
        g_override = NormalizeId(icuId);
    else
        g_override.reset();
}

void ResetUserLocale()
{
    // g_cache is kept, since its entries depend only on their id and not on which locale is
    // current.
    std::lock_guard lock(g_mutex);
    g_override.reset();
    g_environment.reset();
    g_timeEnvironment.reset();
}

std::string UserLocaleId()
{
    std::lock_guard lock(g_mutex);
    return CurrentIdLocked();
}

} // namespace vx

namespace {

// Likely subtags let a bare "en" match en and US. A pair that is not in the table, such as fr_CA,
// is reported as 0x0409.
LCID LcidOf(const std::string& id)
{
    icu::Locale loc(id.c_str());
    UErrorCode status = U_ZERO_ERROR;
    loc.addLikelySubtags(status);
    // These views point into loc, so they are taken after addLikelySubtags has rewritten it.
    const std::string_view language = loc.getLanguage(), country = loc.getCountry();
    for (const auto& e : kLcids)
        if (language == e.language && country == e.country)
            return e.lcid;
    return 0x0409;
}

} // namespace

LCID GetUserDefaultLCID()
{
    // Text layout asks for every run it shapes: the number is worked out again only when the
    // user locale is another one than the last time.
    static std::string lastId;
    // 0 means not worked out yet; LcidOf does not return 0.
    static LCID lastLcid = 0;
    std::lock_guard lock(g_mutex);
    const std::string& id = CurrentIdLocked();
    if (lastLcid != 0 && id == lastId)
        return lastLcid;
    lastId = id;
    lastLcid = LcidOf(id);
    return lastLcid;
}

namespace {

// Numeric fields are returned as decimal text too. 0 stands for an unknown locale, an unknown type
// or an unsuitable buffer alike.
int InfoOf(const std::shared_ptr<const LocaleData>& data, LCTYPE type, char16_t* buf, int cch)
{
    if (!data)
        return 0;
    std::u16string value;
    // User overrides are not modelled, so the flag is masked off and changes nothing.
    switch (type & ~LOCALE_NOUSEROVERRIDE) {
    case LOCALE_SDECIMAL: value = data->decimal; break;
    case LOCALE_STHOUSAND: value = data->thousand; break;
    case LOCALE_SGROUPING: value = data->grouping; break;
    case LOCALE_ILZERO: value = Number(data->leadingZero); break;
    case LOCALE_INEGNUMBER: value = Number(data->negativeOrder); break;
    case LOCALE_IDIGITS: value = Number(data->digits); break;
    case LOCALE_ICURRDIGITS: value = Number(data->currencyDigits); break;
    case LOCALE_IMEASURE: value = Number(data->measure); break;
    case LOCALE_SLIST: value = data->list; break;
    case LOCALE_SISO639LANGNAME: value = data->language; break;
    case LOCALE_SISO3166CTRYNAME: value = data->country; break;
    case LOCALE_IFIRSTDAYOFWEEK: value = Number(data->firstDayOfWeek); break;
    case LOCALE_S1159: value = data->am; break;
    case LOCALE_S2359: value = data->pm; break;
    default: return 0;
    }
    return CopyOut(value, buf, cch);
}

} // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, char16_t* buf, int cch)
{
    return InfoOf(DataFor(locale), type, buf, cch);
}

namespace vx {

// Can differ from UserLocaleId when no override is set: with only LANG=C, this gives hu_HU while
// numbers use en_US.
std::string TimeLocaleId()
{
    std::lock_guard lock(g_mutex);
    if (g_override)
        return *g_override;
    if (!g_timeEnvironment)
        g_timeEnvironment = EnvironmentTimeLocaleId();
    return *g_timeEnvironment;
}

int GetTimeLocaleInfo(LCTYPE type, char16_t* buf, int cch)
{
    return InfoOf(DataForId(TimeLocaleId()), type, buf, cch);
}

} // namespace vx

int GetNumberFormatW(LCID locale, DWORD flags, const char16_t* value, const NUMBERFMTW* fmt, char16_t* out,
                     int cch)
{
    // A null buffer is allowed only with cch 0, which asks for the size.
    if (!value || cch < 0 || (cch > 0 && !out))
        return 0;
    std::optional<NumberStyle> style;
    if (fmt) {
        // An explicit format leaves nothing for the flags to say.
        if (flags != 0 || !IdForLcid(locale))
            return 0;
        style = StyleFrom(*fmt);
    } else {
        if ((flags & ~LOCALE_NOUSEROVERRIDE) != 0)
            return 0;
        // An unknown locale leaves style empty, which ends in the return of 0 below.
        if (const auto data = DataFor(locale))
            style = NumberStyle{unsigned(data->digits), data->leadingZero != 0, data->groups,
                                data->decimal,          data->thousand,         unsigned(data->negativeOrder)};
    }
    if (!style)
        return 0;
    // For en_US data, "-1234.5" becomes "-1,234.50", and a size query returns 10 with the NUL.
    const auto text = FormatNumber(value, *style);
    return text ? CopyOut(*text, out, cch) : 0;
}
