// The format catalogue and the formatting of dates and times. Resource patterns go through our
// own formatter (names and designators of the user locale from ICU, or the C ones), never
// through the C library, whose locale this program never changes.
#include "vx/objects/datetimedraw.h"

#include "vx/base/codepage.h"
#include "vx/base/locale.h"
#include "vx/objects/holiday.h"
#include "vx/ui/res.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <memory>

namespace {

// The order here is the order in which the formats are offered. Codes from 1000 on are the system
// formats, which need no resource pattern.
const int kDateCodes[] = {1000, 1001, 100, 101, 102, 103, 104, 105, 0,  1,  8,  9,  30, 31, 10, 2,
                          3,    4,    5,   6,   7,   11,  12,  13,  14, 15, 16, 200, 201, 32, 33};
// These codes have their own numbering: 100 is id 18900 here but 18710 in the date table, so each
// table needs its own conversion function.
const int kTimeCodes[] = {1002, 100, 101, 0, 1, 2, 3, 4, 5, 6, 7};

// English names for the C locale, also used when ICU has no symbols to give. The short forms are
// the first three letters.
const char16_t* const kCMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                    u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kCDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

// An empty string counts as a missing one, so callers need one test for both.
bool LoadFormatString(UINT id, CString& s) { return vx::LoadString(s, id) && !s.IsEmpty(); }

// A format resource holds a caption, a line feed and the pattern. Without a line feed the whole
// string is the pattern.
CString AfterLineFeed(const CString& s)
{
    const int lf = s.Find(u'\n');
    return lf < 0 ? s : s.Mid(lf + 1);
}

// The double-byte Windows code pages for Japanese, Chinese and Korean.
bool MultiByteCodePage()
{
    const UINT cp = vx::GetAnsiCodePage();
    return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361;
}

bool RightToLeftLanguage()
{
    // The low ten bits of an LCID are the primary language, so 0x0401 gives 1, Arabic. 13 is
    // Hebrew and 41 Persian.
    const int primary = int(GetUserDefaultLCID() & 0x3FF);
    return primary == 1 || primary == 13 || primary == 41;
}

// Only the listed ids can fall back to English names, and only on a double-byte or right-to-left
// system; other ids keep the user's locale everywhere.
bool DateUsesCLocale(UINT id)
{
    const bool listed = (id >= 18760 && id <= 18790) || (id >= 18717 && id <= 18734) || (id >= 24000 && id <= 24019) ||
                        (id >= 24100 && id <= 24103);
    return listed && (MultiByteCodePage() || RightToLeftLanguage());
}

CString LocaleInfo(LCTYPE type)
{
    char16_t buf[16] = {};
    if (vx::GetTimeLocaleInfo(type, buf, 10) <= 0)
        return CString();
    return CString(buf);
}

// Only formats listed here as showing a designator are affected. One missing designator is enough
// to choose the C locale, since otherwise a local word for one half of the day could stand beside
// an English one for the other.
bool TimeUsesCLocale(UINT id)
{
    const bool designator = id == 18903 || id == 18908 || id == 18909 || id == 24100 || id == 24102;
    if (!designator)
        return false;
    if (MultiByteCodePage() || RightToLeftLanguage())
        return true;
    return LocaleInfo(LOCALE_S1159).IsEmpty() || LocaleInfo(LOCALE_S2359).IsEmpty();
}

CString FromIcu(const icu::UnicodeString& s)
{
    // The buffer of a UnicodeString need not end in a null, so the length is passed along.
    std::u16string out(s.getBuffer(), size_t(s.length()));
    // The system formats here use a plain blank where newer locale data has a narrow one.
    for (char16_t& c : out)
        if (c == u'\u202F')
            c = u' ';
    return CString(out.c_str());
}

// Two digits are a minimum, not a limit: 5 becomes "05", and a longer number is written in full.
CString Decimal(int v, bool twoDigits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, twoDigits ? "%02d" : "%d", v);
    return CString(buf);
}

// UTC midnight of the civil date plus the time, as ICU milliseconds; the formats run in GMT so
// that the fields come out as given.
UDate CivilMillis(int year, int month, int day, int hour, int minute)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(*icu::TimeZone::getGMT(), status);
    // A new calendar holds the current moment; clearing it drops the milliseconds, which set()
    // does not touch.
    cal.clear();
    // ICU counts months from 0.
    cal.set(year, month - 1, day, hour, minute, 0);
    return cal.getTime(status);
}

CString IcuFormat(icu::DateFormat* fmt, UDate when)
{
    if (!fmt)
        return CString();
    // The zone has to match the one in CivilMillis, or the text would be shifted by the local
    // offset and could show the day before or after.
    fmt->setTimeZone(*icu::TimeZone::getGMT());
    icu::UnicodeString out;
    fmt->format(when, out);
    return FromIcu(out);
}

// Counts from 0 for Sunday. A date that does not exist also gives 0, so the result can index the
// name tables without a further test.
int WeekdayOf(int year, int month, int day)
{
    const COleDateTime d(year, month, day, 0, 0, 0);
    return d.GetStatus() == COleDateTime::valid ? d.GetDayOfWeek() - 1 : 0;
}

} // namespace

namespace vx {

// A month outside 1 to 12 has 0 days, and IsValidCivilDate relies on this to refuse it. 2000 is a
// leap year, 1900 is not.
int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsValidCivilDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

// Walks the pattern once, replacing strftime-like conversions and copying the rest. Without
// userLocale, or when ICU cannot load the symbols, the names are the English ones.
CString FormatDateTimePattern(const CString& pattern, int year, int month, int day, int hour, int minute,
                              bool userLocale)
{
    const std::u16string& p = pattern.Str();
    std::unique_ptr<icu::DateFormatSymbols> symbols;
    if (userLocale) {
        UErrorCode status = U_ZERO_ERROR;
        symbols = std::make_unique<icu::DateFormatSymbols>(icu::Locale(TimeLocaleId().c_str()), status);
        if (U_FAILURE(status))
            symbols.reset();
    }
    auto monthName = [&](bool wide) -> CString {
        // Maps 1 to 12 onto 0 to 11, and keeps a month of 0 inside the table too: it gives 11,
        // December.
        const int m = (month + 11) % 12;
        if (symbols) {
            int32_t n = 0;
            const icu::UnicodeString* names =
                symbols->getMonths(n, icu::DateFormatSymbols::FORMAT,
                                   wide ? icu::DateFormatSymbols::WIDE : icu::DateFormatSymbols::ABBREVIATED);
            if (names && m < n)
                return FromIcu(names[m]);
        }
        return wide ? CString(kCMonths[m]) : CString(kCMonths[m]).Left(3);
    };
    auto dayName = [&](bool wide) -> CString {
        const int w = WeekdayOf(year, month, day);
        if (symbols) {
            int32_t n = 0;
            const icu::UnicodeString* names =
                symbols->getWeekdays(n, icu::DateFormatSymbols::FORMAT,
                                     wide ? icu::DateFormatSymbols::WIDE : icu::DateFormatSymbols::ABBREVIATED);
            if (names && w + 1 < n)
                return FromIcu(names[w + 1]); // ICU counts from 1 = Sunday
        }
        return wide ? CString(kCDays[w]) : CString(kCDays[w]).Left(3);
    };
    auto designator = [&]() -> CString {
        if (userLocale) {
            // A locale without a designator for this half of the day falls through to AM or PM.
            const CString d = LocaleInfo(hour < 12 ? LOCALE_S1159 : LOCALE_S2359);
            if (!d.IsEmpty())
                return d;
        }
        return hour < 12 ? CString(u"AM") : CString(u"PM");
    };

    CString out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A percent sign at the very end has no conversion after it and is copied as it is.
        if (p[i] != u'%' || i + 1 >= p.size()) {
            out += p[i];
            continue;
        }
        std::size_t j = i + 1;
        bool noZero = false;
        // The # flag drops the leading zero: for the 5th, "%d" gives "05" and "%#d" gives "5". A
        // pattern that ends in "%#" is not read as a flag and stays as written.
        if (p[j] == u'#' && j + 1 < p.size()) {
            noZero = true;
            ++j;
        }
        const char16_t f = p[j];
        // Midnight and noon both show as 12, and 13 shows as 1.
        const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
        switch (f) {
        case u'Y': out += Decimal(year, false); break;
        // The second remainder keeps the result from 0 to 99 even for a negative year; 2005 gives
        // "05".
        case u'y': out += Decimal(((year % 100) + 100) % 100, !noZero); break;
        case u'm': out += Decimal(month, !noZero); break;
        case u'd': out += Decimal(day, !noZero); break;
        case u'H': out += Decimal(hour, !noZero); break;
        case u'I': out += Decimal(hour12, !noZero); break;
        case u'M': out += Decimal(minute, !noZero); break;
        // Callers pass no seconds, so they are shown as zero.
        case u'S': out += Decimal(0, !noZero); break;
        case u'b': out += monthName(false); break;
        case u'B': out += monthName(true); break;
        case u'a': out += dayName(false); break;
        case u'A': out += dayName(true); break;
        case u'p': out += designator(); break;
        case u'P': { // the printer's lower-case designator
            CString d = designator();
            d.MakeLower();
            out += d;
            break;
        }
        case u'%': out += u'%'; break;
        default:
            // Unknown conversions stay as they are written.
            out += CString(std::u16string(p, i, j + 1 - i).c_str());
            break;
        }
        // Moves to the conversion letter; the loop's own step then goes past it.
        i = j;
    }
    return out;
}

CString SystemDateText(int year, int month, int day, bool longForm)
{
    // The calendar check admits years from 1, but dates here start at the year 100, so earlier
    // ones give an empty text.
    if (!IsValidCivilDate(year, month, day) || year < 100)
        return CString();
    const icu::Locale locale(TimeLocaleId().c_str());
    std::unique_ptr<icu::DateFormat> fmt(
        icu::DateFormat::createDateInstance(longForm ? icu::DateFormat::kLong : icu::DateFormat::kShort, locale));
    // Short dates keep the whole year, as the platform's date texts do.
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(fmt.get()); simple && !longForm) {
        icu::UnicodeString pattern;
        simple->toPattern(pattern);
        // A pattern such as "M/d/yy" becomes "M/d/yyyy". The first run of y is widened and a later
        // run would be dropped, so the year is not shown twice.
        if (pattern.indexOf(u"yyyy") < 0 && pattern.indexOf(u'y') >= 0) {
            icu::UnicodeString widened;
            bool done = false;
            for (int32_t i = 0; i < pattern.length(); ++i) {
                if (pattern[i] != u'y') {
                    widened.append(pattern[i]);
                    continue;
                }
                if (!done)
                    widened.append(u"yyyy");
                done = true;
                while (i + 1 < pattern.length() && pattern[i + 1] == u'y')
                    ++i;
            }
            simple->applyPattern(widened);
        }
    }
    return IcuFormat(fmt.get(), CivilMillis(year, month, day, 0, 0));
}

CString SystemTimeText(int hour, int minute)
{
    const icu::Locale locale(TimeLocaleId().c_str());
    std::unique_ptr<icu::DateFormat> fmt(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    // The date merely carries the time, as the short time format shows no part of it.
    return IcuFormat(fmt.get(), CivilMillis(2000, 1, 1, hour, minute));
}

// Has to run before FormatDateTimePattern, which would take "%w" for an unknown conversion and
// leave it in the text. A year before the first era in the table is put in as a plain number.
CString ApplyJapaneseEra(const CString& pattern, int year, int month, int day)
{
    struct Era {
        int y, m, d;
        const char16_t* name;
    };
    static const Era kEras[] = {{1989, 1, 8, u"\u5E73\u6210"},
                                {1926, 12, 25, u"\u662D\u548C"},
                                {1912, 7, 30, u"\u5927\u6B63"},
                                {1868, 10, 23, u"\u660E\u6CBB"}};
    // Packing the date into one number lets eras be compared by day. 7 January 1989 is 19890107,
    // just below 19890108, so it falls to the era of 1926 and gives 1989 - 1926 + 1 = 64.
    const long key = long(year) * 10000 + month * 100 + day;
    CString text = Decimal(year, false);
    // The first match wins, so the table has to stay ordered from the newest era to the oldest.
    for (const Era& e : kEras)
        if (key >= long(e.y) * 10000 + e.m * 100 + e.d) {
            text = CString(e.name) + Decimal(year - e.y + 1, false);
            break;
        }
    CString out = pattern;
    out.Replace(u"%w2", text);
    return out;
}

// The first run of digits, the year, is spelled digit by digit; later runs are read as numbers.
// These should have one or two digits and no leading zero, since a ten sign is written after each
// digit that another one follows. Returns FALSE and leaves text alone when nothing changes.
BOOL ToKanjiNumerals(CString& text)
{
    static const char16_t kNum[] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
    const char16_t kTen = 0x5341;
    const std::u16string& s = text.Str();
    std::u16string out;
    int run = 0; // digit runs seen, the current one included
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < u'0' || c > u'9') {
            out += c;
            continue;
        }
        if (i == 0 || s[i - 1] < u'0' || s[i - 1] > u'9')
            ++run;
        const int v = c - u'0';
        if (run == 1) {
            out += kNum[v];
            continue;
        }
        const bool nextDigit = i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'9';
        // 20 becomes two and ten with nothing for the zero, and 12 becomes ten and two, because a
        // leading one is not written before the ten.
        if (nextDigit) {
            if (v != 1)
                out += kNum[v];
            out += kTen;
        } else if (v != 0) {
            out += kNum[v];
        }
    }
    if (out == s)
        return FALSE;
    text = CString(out.c_str());
    return TRUE;
}

BOOL ToFullWidthDigits(CString& text)
{
    std::u16string s = text.Str();
    bool changed = false;
    for (char16_t& c : s)
        if (c >= u'0' && c <= u'9') {
            // The full-width digits lie at a fixed distance from the ASCII ones: U+0035 becomes
            // U+FF15.
            c = char16_t(c + 0xFEE0);
            changed = true;
        }
    if (changed)
        text = CString(s.c_str());
    return changed ? TRUE : FALSE;
}

} // namespace vx

// Each block of codes has its own base id, and the tests rely on running upwards: 9 gives 18726,
// 33 gives 18763, 105 gives 18715 and 201 gives 18741.
UINT DateFormatIdFromCode(int code)
{
    if (code == 1000)
        return VX_DT_SHORTDATE;
    if (code == 1001)
        return VX_DT_LONGDATE;
    if (code == 1002)
        return VX_DT_SYSTIME;
    if (code < 30)
        return UINT(18717 + code);
    if (code < 100)
        return UINT(18760 + code - 30);
    if (code < 200)
        return UINT(18710 + code - 100);
    return UINT(18740 + code - 200);
}

// Codes below 100 count from 18903 and those from 100 on count from 18900, so 7 gives 18910 and
// 101 gives 18901.
UINT TimeFormatIdFromCode(int code)
{
    if (code == 1000)
        return VX_DT_SHORTDATE;
    if (code == 1001)
        return VX_DT_LONGDATE;
    if (code == 1002)
        return VX_DT_SYSTIME;
    return code < 100 ? UINT(18903 + code) : UINT(18900 + code - 100);
}

UINT DefaultFormatForMode(int mode)
{
    return mode == 0 ? VX_DT_DEFAULT_DATE : mode == 1 ? VX_DT_DEFAULT_TIME : VX_CAL_FORMAT1;
}

// Appends to ids without emptying it and returns how many were added by this call. A format whose
// string is absent from the resources is left out, so the list depends on the language loaded.
int GetDateTimeFormatIds(int kind, CUIntArray& ids)
{
    int n = 0;
    auto offer = [&](UINT id, bool always) {
        CString s;
        // System formats are taken without looking for a string, since their text comes from ICU.
        if (always || LoadFormatString(id, s)) {
            ids.Add(id);
            ++n;
        }
    };
    if (kind == 0) {
        for (int code : kDateCodes)
            offer(DateFormatIdFromCode(code), code >= 1000);
    } else if (kind == 1) {
        for (int code : kTimeCodes)
            offer(TimeFormatIdFromCode(code), code >= 1000);
    } else {
        for (UINT id = 18301; id <= 18313; ++id)
            offer(id, false);
    }
    return n;
}

CString LoadStringAfterLineFeed(UINT id)
{
    CString s;
    if (!vx::LoadString(s, id))
        return CString();
    return AfterLineFeed(s);
}

CString GetDateTimePattern(UINT formatId) { return LoadStringAfterLineFeed(formatId); }

// The counterpart of GetDateTimePattern: the part before the line feed. A string without one
// serves as both caption and pattern.
CString GetDateTimeFormatCaption(UINT formatId)
{
    CString s;
    if (!vx::LoadString(s, formatId))
        return CString();
    const int lf = s.Find(u'\n');
    return lf <= 0 ? s : s.Left(lf);
}

// System formats are left to ICU; the others load a pattern, fill in the era if needed, format,
// and then convert the digits. An invalid date gives an empty text.
CString FormatDateByFormatId(double date, UINT id)
{
    const COleDateTime d(date);
    if (id == VX_DT_SHORTDATE || id == VX_DT_LONGDATE) {
        if (d.GetStatus() != COleDateTime::valid)
            return CString();
        return vx::SystemDateText(d.GetYear(), d.GetMonth(), d.GetDay(), id == VX_DT_LONGDATE);
    }
    CString s;
    if (!LoadFormatString(id, s)) {
        // The id changes along with the string, so that the era, locale and numeral tests below
        // apply to the format really used.
        id = VX_DT_DEFAULT_DATE;
        LoadFormatString(id, s);
    }
    if (d.GetStatus() != COleDateTime::valid)
        return CString();
    if (id == VX_DT_ERA_DATE)
        s = vx::ApplyJapaneseEra(s, d.GetYear(), d.GetMonth(), d.GetDay());
    CString text = vx::FormatDateTimePattern(AfterLineFeed(s), d.GetYear(), d.GetMonth(), d.GetDay(), 0, 0,
                                             !DateUsesCLocale(id));
    // These three ids show their numbers in kanji. The conversion works on the finished text, as
    // it has to see the digits.
    if (id >= 18712 && id <= 18714)
        vx::ToKanjiNumerals(text);
    return text;
}

CString FormatTimeByFormatId(double date, UINT id)
{
    const COleDateTime d(date);
    if (d.GetStatus() != COleDateTime::valid)
        return CString();
    if (id == VX_DT_SYSTIME)
        return vx::SystemTimeText(d.GetHour(), d.GetMinute());
    CString s;
    if (!LoadFormatString(id, s)) {
        id = VX_DT_DEFAULT_TIME;
        LoadFormatString(id, s);
    }
    const bool cLocale = TimeUsesCLocale(id);
    // The fixed date only fills the parameters; the hour and minute are what counts.
    CString text = vx::FormatDateTimePattern(AfterLineFeed(s), 1991, 3, 20, d.GetHour(), d.GetMinute(), !cLocale);
    // These two formats replace a leading AM or PM with a word from the resources. If the text
    // starts otherwise, or the word is missing, it stays as it is.
    if (id == 18900 || id == 18906) {
        const bool am = text.Left(2) == u"AM", pm = text.Left(2) == u"PM";
        const CString word = am ? vx::LoadStringOrEmpty(18951) : pm ? vx::LoadStringOrEmpty(18952) : CString();
        if ((am || pm) && !word.IsEmpty())
            text = word + text.Mid(2);
    }
    return text;
}

// ---- the record ---------------------------------------------------------------------------

CDateTimeDraw::CDateTimeDraw()
{
    // The clock is read once, so that the fields describe the same moment even around midnight.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    year = now.GetYear();
    month = now.GetMonth();
    day = now.GetDay();
    hour = now.GetHour();
    minute = now.GetMinute();
}

// Keeps the time down to the minute and sets the seconds to 0. If the target month is shorter, the
// day moves back to its last one: 31 January plus one month ends on 28 or 29 February.
COleDateTime VxAddMonths(const COleDateTime& from, int months)
{
    int y = from.GetYear();
    const int m = from.GetMonth() + months;
    int newMonth;
    // Division truncates towards zero, so months before January need their own formula. January
    // minus 1 is m = 0, giving year - 1 and month 12; November plus 3 is m = 14, giving year + 1
    // and month 2.
    if (m < 1) {
        y += (m - 12) / 12;
        newMonth = m % 12 + 12;
    } else {
        y += (m - 1) / 12;
        newMonth = (m - 1) % 12 + 1;
    }
    // Dates exist from the year 100 on.
    y = y < 100 ? 100 : y > 9999 ? 9999 : y;
    int d = from.GetDay();
    while (d > 1 && !vx::IsValidCivilDate(y, newMonth, d))
        --d;
    return COleDateTime(y, newMonth, d, from.GetHour(), from.GetMinute(), 0);
}

// The year is held to 1900 to 9999, and 29 February moves to the 28th when the target year is not
// a leap year.
COleDateTime VxAddYears(const COleDateTime& from, int years)
{
    int y = from.GetYear() + years;
    if (y > 9999)
        y = 9999;
    if (y < 1901)
        y = 1900;
    int d = from.GetDay();
    while (d > 1 && !vx::IsValidCivilDate(y, from.GetMonth(), d))
        --d;
    return COleDateTime(y, from.GetMonth(), d, from.GetHour(), from.GetMinute(), 0);
}

COleDateTime CDateTimeDraw::GetDateValue() const
{
    if (!atPrint) {
        // A stored date that does not exist (30 February) shows the month's last day.
        int y = year < 100 ? 100 : year > 9999 ? 9999 : year;
        const int m = month < 1 ? 1 : month > 12 ? 12 : month;
        const int last = vx::DaysInMonth(y, m);
        const int d = day < 1 ? 1 : day > last ? last : day;
        return COleDateTime(y, m, d, 0, 0, 0);
    }
    COleDateTime now = COleDateTime::GetCurrentTime();
    if (!addtion)
        return now;
    // An OLE date counts in days, so minutes and hours become fractions: 90 minutes are 0.0625.
    // Months and years vary in length and go through the calendar instead. Any other unit counts
    // as days.
    switch (units) {
    case VX_DT_MINUTES: return now + COleDateTimeSpan(addPeriod / 1440.0);
    case VX_DT_HOURS: return now + COleDateTimeSpan(addPeriod / 24.0);
    case VX_DT_WEEKS: return now + COleDateTimeSpan(7.0 * addPeriod);
    case VX_DT_MONTHS: return VxAddMonths(now, addPeriod);
    case VX_DT_YEARS: return VxAddYears(now, addPeriod);
    default: return now + COleDateTimeSpan(double(addPeriod));
    }
}

COleDateTime CDateTimeDraw::GetTimeValue() const
{
    if (!atPrint) {
        // A field out of range becomes 0 and not the nearest limit, so an hour of 25 shows as 0,
        // unlike the clamping in GetDateValue.
        const int h = hour < 0 || hour > 23 ? 0 : hour;
        const int m = minute < 0 || minute > 59 ? 0 : minute;
        return COleDateTime(1991, 3, 20, h, m, 0);
    }
    COleDateTime now = COleDateTime::GetCurrentTime();
    // Any unit other than hours is taken as minutes here, even one that is valid for a date.
    if (addtion)
        now += COleDateTimeSpan(units == VX_DT_HOURS ? addPeriod / 24.0 : addPeriod / 1440.0);
    return now;
}

CString CDateTimeDraw::GetDateText() const
{
    // Format 0 means that none was chosen, and the default takes its place without being stored.
    return FormatDateByFormatId(GetDateValue(), UINT(format ? format : VX_DT_DEFAULT_DATE));
}

CString CDateTimeDraw::GetTimeText() const
{
    return FormatTimeByFormatId(GetTimeValue(), UINT(format ? format : VX_DT_DEFAULT_TIME));
}

// Reads the holiday file anew on each call and replaces the marks of the month before. An entry
// with year -1 recurs each year. The day test keeps the index from 0 to 30, with the 1st at index
// 0.
void CDateTimeDraw::LoadMonthHolidays(int y, int m)
{
    for (int& flag : monthHolyday)
        flag = 0;
    for (const vx::HolidayEntry& e : vx::ReadHolidayFile(vx::HolidayFilePath()).entries)
        if (e.month == m && e.day >= 1 && e.day <= 31 && (e.year == -1 || e.year == y))
            monthHolyday[e.day - 1] = 1;
}
