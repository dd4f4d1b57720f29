// Stand-in of the date/time format catalogue: the resource strings hold a display text, a line
// feed and a strftime pattern; three markers stand for the system's own formats.
#include "vx/standins/datetimeformats.h"

#include "vx/data/variant.h"
#include "vx/ui/res.h"

#include <cmath>
#include <cstdio>

namespace {

// The order here is the order in which GetDateTimeFormatIds adds the ids. Codes from 1000 up are
// the system's formats, which are added without looking for a resource string.
const int kDateCodes[] = {1000, 1001, 100, 101, 102, 103, 104, 105, 0,  1,  8,  9,  30, 31, 10, 2,
                          3,    4,    5,   6,   7,   11,  12,  13,  14, 15, 16, 200, 201, 32, 33};
const int kTimeCodes[] = {1002, 100, 101, 0, 1, 2, 3, 4, 5, 6, 7};

// Maps each block of codes to its own run of string ids: 105 gives 18715, 16 gives 18733, 33 gives
// 18763 and 201 gives 18741. The two system codes must be tested first, since the last line would
// otherwise turn 1000 into 19540.
UINT DateId(int code)
{
    if (code == 1000)
        return 18735;
    if (code == 1001)
        return 18736;
    if (code < 30)
        return UINT(18717 + code);
    if (code < 100)
        return UINT(18760 + code - 30);
    if (code < 200)
        return UINT(18710 + code - 100);
    return UINT(18740 + code - 200);
}

// Same scheme for times: 7 gives 18910 and 102 gives 18902.
UINT TimeId(int code)
{
    if (code == 1002)
        return 18899;
    return code < 100 ? UINT(18903 + code) : UINT(18900 + code - 100);
}

struct Civil {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

// Splits an OLE date, whose whole part counts days from 1899-12-30 and whose fraction is the time
// of day whatever the sign: -1.25 is 1899-12-29, 06:00.
Civil ToCivil(double oleDate)
{
    Civil c;
    // NaN and infinity have no integer value to convert, so they yield the default date at
    // midnight.
    if (!std::isfinite(oleDate))
        return c;
    const double whole = std::trunc(oleDate);
    long long secs = std::llround(std::fabs(oleDate - whole) * 86400.0);
    long long days = (long long)whole;
    // Rounding to whole seconds can fill the day: 1.999999 gives 86400 seconds, which becomes day
    // 2 at 00:00:00 instead of hour 24.
    if (secs >= 86400) {
        secs -= 86400;
        days += oleDate < 0 ? -1 : 1;
    }
    // Days from 1899-12-30 to a civil date (Howard Hinnant's algorithm on 1970-01-01 = 25569).
    long long z = days - 25569 + 719468;
    // An era is 400 years, or 146097 days. The correction for negative z makes the division round
    // down, so doe stays within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March here, which puts the leap day at the end of the year. Day 25569
    // gives doy 306 and mp 10, hence 1 January; the year then needs the extra 1 to become 1970.
    const long long mp = (5 * doy + 2) / 153;
    c.day = int(doy - (153 * mp + 2) / 5 + 1);
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    c.year = int(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
    c.hour = int(secs / 3600);
    c.minute = int(secs / 60 % 60);
    c.second = int(secs % 60);
    return c;
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Expands the listed letters only; a # after the percent sign drops the leading zero, so %#d
// writes 5 where %d writes 05. Month names are English whatever the system's language.
CString Strftime(const CString& pattern, const Civil& c)
{
    CString out;
    const std::u16string& p = pattern.Str();
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A percent sign at the very end has no letter after it and is copied as text.
        if (p[i] != u'%' || i + 1 >= p.size()) {
            out += p[i];
            continue;
        }
        bool noZero = false;
        char16_t f = p[++i];
        if (f == u'#' && i + 1 < p.size()) {
            noZero = true;
            f = p[++i];
        }
        char buf[32] = {};
        const char* two = noZero ? "%d" : "%02d";
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
        switch (f) {
        case u'Y': std::snprintf(buf, sizeof buf, "%d", c.year); break;
        case u'y': std::snprintf(buf, sizeof buf, two, c.year % 100); break;
        case u'm': std::snprintf(buf, sizeof buf, two, c.month); break;
        case u'd': std::snprintf(buf, sizeof buf, two, c.day); break;
        case u'H': std::snprintf(buf, sizeof buf, two, c.hour); break;
        case u'I': std::snprintf(buf, sizeof buf, two, hour12); break;
        case u'M': std::snprintf(buf, sizeof buf, two, c.minute); break;
        case u'S': std::snprintf(buf, sizeof buf, two, c.second); break;
        case u'p': std::snprintf(buf, sizeof buf, "%s", c.hour < 12 ? "AM" : "PM"); break;
        case u'P': std::snprintf(buf, sizeof buf, "%s", c.hour < 12 ? "am" : "pm"); break;
        case u'B': std::snprintf(buf, sizeof buf, "%s", kMonths[(c.month + 11) % 12]); break;
        case u'b': std::snprintf(buf, sizeof buf, "%.3s", kMonths[(c.month + 11) % 12]); break;
        case u'%': buf[0] = '%'; break;
        // The continue goes on with the outer loop, past the line that appends buf.
        default: out += u'%'; out += f; continue;
        }
        out += CString(buf);
    }
    return out;
}

// The pattern after the line feed of the format's string; empty without one. The three formats
// of the system stand for their markers even without a string.
CString PatternOf(UINT id)
{
    CString s;
    if (!vx::LoadString(s, id))
        return id == 18735 ? CString(u"%D1") : id == 18736 ? CString(u"%D2") : id == 18899 ? CString(u"%T") : CString();
    const int lf = s.Find(u'\n');
    return lf < 0 ? CString() : s.Mid(lf + 1);
}

} // namespace

// Kind 0 lists dates, 1 lists times and other values list ids 18301 to 18313. The ids are appended
// to what the array already holds, and the result counts the added ones only.
int GetDateTimeFormatIds(int kind, CUIntArray& ids)
{
    int n = 0;
    auto offer = [&](UINT id, bool always) {
        CString s;
        if (always || (vx::LoadString(s, id) && !s.IsEmpty())) {
            ids.Add(id);
            ++n;
        }
    };
    if (kind == 0) {
        for (int code : kDateCodes)
            offer(DateId(code), code >= 1000);
    } else if (kind == 1) {
        for (int code : kTimeCodes)
            offer(TimeId(code), code >= 1000);
    } else {
        for (UINT id = 18301; id <= 18313; ++id)
            offer(id, false);
    }
    return n;
}

// A format without a pattern falls back to string 18717, the id of date code 0; if that has none
// either, TextFromDate writes the day.
CString FormatDateByFormatId(double date, UINT formatId)
{
    CString pattern = PatternOf(formatId);
    if (pattern.IsEmpty())
        pattern = PatternOf(18717);
    const double day = std::trunc(date);
    if (pattern == u"%D1" || pattern.IsEmpty())
        return CString(vx::data::TextFromDate(day));
    if (pattern == u"%D2")
        pattern = u"%B %#d, %Y";
    return Strftime(pattern, ToCivil(date));
}

// The system's time format and a missing pattern both come out as 24-hour time with seconds.
CString FormatTimeByFormatId(double date, UINT formatId)
{
    CString pattern = PatternOf(formatId);
    if (pattern.IsEmpty() || pattern == u"%T")
        pattern = u"%H:%M:%S";
    return Strftime(pattern, ToCivil(date));
}
