/*
 * Converts between FILETIME ticks, SYSTEMTIME fields, OLE dates and strftime-like text, mostly by
 * way of milliseconds or days since 1970-01-01. The current time comes from a replaceable clock
 * and local time from a replaceable ICU zone. Both sit in globals behind a mutex of their own, as
 * shared const states, so a reader keeps its state while another thread swaps in a new one.
 * COleDateTime and COleDateTimeSpan build on these functions: each carries a status beside its
 * value, arithmetic runs on a straightened day count, and a failed conversion shows in the status.
 */
#include "vx/base/datetime.h"

#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vx {

// Shared by pointer so that Now() can hold a reference while it calls the function; replacing the
// clock then cannot destroy the function in the middle of a call.
struct ClockState {
    std::function<FILETIME()> now;
};

// The id is read from ICU once, when the state is made. Users hold the state through a pointer to
// const, so a change of zone means a new state, not an edit of this one.
struct ZoneState {
    std::unique_ptr<const icu::TimeZone> zone;
    std::string id;
};

} // namespace vx

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kTicksPerMs = 10000;

// Rounds down where / rounds toward zero, so that instants before 1970 fall in the right day:
// FloorDiv(-1, 86400000) is -1, the last millisecond of day -1. b must not be zero.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year. An era is 400 years, or 146097 days, after which the calendar
    // repeats.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day within the March-based year. With March as month 0, (153 * month + 2) / 5 is the number
    // of days before it: May is 2 and gives 308 / 5 = 61, the days of March and April.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01, so that 1970-01-01 comes out as
    // 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// The inverse of DaysFromCivil, going through the same eras and March-based years.
constexpr Civil CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on day 146096,
    // the end of the era, where the quotient would otherwise reach 400 instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {std::int64_t(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr bool IsLeap(std::int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m indexes the table and must be 1 to 12; ValidFields tests the month before it calls this.
constexpr unsigned DaysInMonth(std::int64_t y, unsigned m)
{
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Day 0 of OLE dates. The value is -25569, so OLE day 25569 is 1970-01-01.
constexpr std::int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);
constexpr std::int64_t kOleMinMs = DaysFromCivil(100, 1, 1) * kMsPerDay;
constexpr std::int64_t kOleEndMs = DaysFromCivil(10000, 1, 1) * kMsPerDay; // first instant past the range
constexpr std::int64_t kFileTimeMinMs = DaysFromCivil(1601, 1, 1) * kMsPerDay;

// wDayOfWeek is not looked at, because MsFromFields derives nothing from it. The month test has to
// stand before the day test, which uses the month as an index.
bool ValidFields(const SYSTEMTIME& st, int minYear, int maxYear)
{
    return st.wYear >= minYear && st.wYear <= maxYear && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
           st.wMilliseconds < 1000;
}

// Milliseconds since 1970-01-01 of valid fields.
std::int64_t MsFromFields(const SYSTEMTIME& st)
{
    return DaysFromCivil(st.wYear, st.wMonth, st.wDay) * kMsPerDay +
           ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * std::int64_t(1000) + st.wMilliseconds;
}

// For an instant inside 1601..30828, where every field fits a WORD.
SYSTEMTIME FieldsFromMs(std::int64_t ms)
{
    // FloorDiv keeps rest between 0 and 86399999 before 1970 too, so no time field turns negative:
    // ms = -1 gives day -1 and 23:59:59.999 on 1969-12-31.
    const std::int64_t days = FloorDiv(ms, kMsPerDay);
    const std::int64_t rest = ms - days * kMsPerDay;
    const Civil c = CivilFromDays(days);
    SYSTEMTIME st;
    st.wYear = WORD(c.year);
    st.wMonth = WORD(c.month);
    st.wDay = WORD(c.day);
    st.wDayOfWeek = WORD(days + 4 - FloorDiv(days + 4, 7) * 7); // 1970-01-01 was a Thursday
    st.wHour = WORD(rest / 3600000);
    st.wMinute = WORD(rest / 60000 % 60);
    st.wSecond = WORD(rest / 1000 % 60);
    st.wMilliseconds = WORD(rest % 1000);
    return st;
}

// An OLE date as a count of units (per day) since 1970, rounded to the nearest unit.
bool UnitsFromOle(DATE date, std::int64_t unitsPerDay, std::int64_t* units)
{
    // This test must come before the casts below: converting a NaN or a huge double to an integer
    // is undefined.
    if (!std::isfinite(date) || date <= -657435.0 || date >= 2958466.0)
        return false;
    // The fraction of an OLE date counts forward from midnight even when the day is negative:
    // -1.25 is day -1 plus a quarter, 06:00 on 1899-12-29. Rounding can carry into the next day,
    // so callers test the range of the result again.
    const double whole = std::trunc(date);
    const double fraction = std::fabs(date - whole);
    *units = (std::int64_t(whole) + kOleEpochDays) * unitsPerDay + std::llround(fraction * double(unitsPerDay));
    return true;
}

DATE OleFromMs(std::int64_t ms)
{
    // Splits into a floored day and a forward time of day, then gives the fraction the sign of the
    // day. 18 hours before the epoch is day -1 with fraction 0.25, hence -1.25.
    const std::int64_t sinceEpoch = ms - kOleEpochDays * kMsPerDay;
    const std::int64_t days = FloorDiv(sinceEpoch, kMsPerDay);
    const double fraction = double(sinceEpoch - days * kMsPerDay) / double(kMsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

// Days since the OLE epoch as a straight line, so that dates before it add and compare.
double LinearFromOle(DATE date)
{
    if (date >= 0)
        return date;
    // -1.25 becomes -1 + 0.25 = -0.75, its real distance from the epoch. -0.25 and 0.25 both
    // become 0.25, since they name the same time on day 0.
    const double whole = std::trunc(date);
    return whole + (whole - date);
}

// Undoes LinearFromOle: -0.75 has floor -1 and fraction 0.25, which gives -1.25. Whole negative
// days need no change.
DATE OleFromLinear(double linear)
{
    if (linear >= 0)
        return linear;
    const double whole = std::floor(linear);
    const double fraction = linear - whole;
    return fraction == 0 ? whole : whole - fraction;
}

// Both bounds are exclusive. Day -657434 is 0100-01-01, and its times of day run down toward
// -657435 without reaching it.
bool OleInRange(DATE date)
{
    return std::isfinite(date) && date > -657435.0 && date < 2958466.0;
}

// ---- clock ----

std::mutex g_clockMutex;
// Null stands for the real system clock.
std::shared_ptr<const vx::ClockState> g_clock;

FILETIME RealNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return vx::FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

// Installs next and returns the state it replaced, which ScopedFixedClock keeps for later. The old
// state leaves with the return value, so it is never destroyed while the mutex is held.
std::shared_ptr<const vx::ClockState> ExchangeClock(std::shared_ptr<const vx::ClockState> next)
{
    std::lock_guard lock(g_clockMutex);
    g_clock.swap(next);
    return next;
}

FILETIME Now()
{
    // Only the pointer is copied under the lock. The function runs outside it, so a clock may
    // itself call SetClock without deadlock, and a slow one does not hold up other threads.
    std::shared_ptr<const vx::ClockState> clock;
    {
        std::lock_guard lock(g_clockMutex);
        clock = g_clock;
    }
    return clock ? clock->now() : RealNow();
}

// ---- time zone ----

std::mutex g_zoneMutex;
std::shared_ptr<const vx::ZoneState> g_zone;        // set by SetTimeZone, else null
std::shared_ptr<const vx::ZoneState> g_defaultZone; // read from the environment at first use

// Takes ownership of zone, which must not be null.
std::shared_ptr<const vx::ZoneState> MakeZone(icu::TimeZone* zone)
{
    auto state = std::make_shared<vx::ZoneState>();
    state->zone.reset(zone);
    icu::UnicodeString id;
    zone->getID(id);
    id.toUTF8String(state->id);
    return state;
}

std::shared_ptr<const vx::ZoneState> ZoneById(std::string_view id)
{
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), int32_t(id.size())))));
    // ICU answers an id it does not know with its "Etc/Unknown" zone and not with an error, so the
    // result has to be compared with that zone.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return MakeZone(zone.release());
}

std::shared_ptr<const vx::ZoneState> DefaultZone()
{
    // TZ may also hold ":Europe/Paris" or "/usr/share/zoneinfo/Europe/Paris"; the steps below cut
    // both down to "Europe/Paris". A value that ICU does not know falls through to the detection
    // of the host's zone.
    if (const char* tz = std::getenv("TZ")) {
        std::string_view id(tz);
        if (id.empty())
            id = "Etc/UTC"; // an empty TZ means UTC to the C library too
        if (id.front() == ':')
            id.remove_prefix(1);
        if (const auto at = id.find("zoneinfo/"); at != std::string_view::npos)
            id.remove_prefix(at + 9);
        if (auto zone = ZoneById(id))
            return zone;
    }
    return MakeZone(icu::TimeZone::detectHostTimeZone());
}

std::shared_ptr<const vx::ZoneState> CurrentZone()
{
    // The lock is held while the default is worked out, so threads arriving together detect it
    // once and share the result. A zone from SetTimeZone or ScopedTimeZone goes before the
    // default.
    std::lock_guard lock(g_zoneMutex);
    if (g_zone)
        return g_zone;
    if (!g_defaultZone)
        g_defaultZone = DefaultZone();
    return g_defaultZone;
}

// Offset of local time from UTC in milliseconds at an instant given in UTC or in local time.
// For a local time in the spring gap ICU takes the offset before the change; for one in the
// autumn overlap, standard time (the later of the two instants).
bool ZoneOffsetMs(std::int64_t ms, bool local, std::int64_t* offset)
{
    const auto zone = CurrentZone();
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU reports the standard offset and the daylight saving part separately. Berlin in summer
    // gives 3600000 + 3600000, an offset of two hours.
    zone->zone->getOffset(double(ms), local, raw, dst, status);
    if (U_FAILURE(status))
        return false;
    *offset = std::int64_t(raw) + dst;
    return true;
}

// Shifts FILETIME ticks between UTC and local time; false outside the FILETIME range.
bool ShiftTicks(const FILETIME* in, FILETIME* out, bool toLocal)
{
    if (!in || !out)
        return false;
    const std::int64_t ticks = vx::FileTimeTicks(*in);
    if (ticks < 0)
        return false;
    std::int64_t offset = 0;
    // The lookup mode follows the input: UTC ticks are looked up as UTC, local ticks as local
    // time. ICU gets whole milliseconds, but the shift is applied to the ticks themselves, so the
    // part below a millisecond survives.
    if (!ZoneOffsetMs(FloorDiv(ticks - vx::kUnixEpochTicks, kTicksPerMs), !toLocal, &offset))
        return false;
    std::int64_t result = 0;
    if (__builtin_add_overflow(ticks, (toLocal ? offset : -offset) * kTicksPerMs, &result) || result < 0)
        return false;
    *out = vx::FileTimeFromTicks(result);
    return true;
}

// ---- strftime ----

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

void AppendAscii(std::u16string& out, std::string_view s)
{
    out.append(s.begin(), s.end());
}

// Pads with zeros up to width but never cuts: 7 with width 2 gives "07", while 12345 with width 4
// stays whole.
void AppendNumber(std::u16string& out, std::int64_t v, int width)
{
    std::string digits = std::to_string(v);
    if (int(digits.size()) < width)
        digits.insert(0, size_t(width) - digits.size(), '0');
    AppendAscii(out, digits);
}

struct LocalParts {
    SYSTEMTIME st;
    int yearDay; // 0-based
};

// Returns false with nothing appended for a letter it does not support, which makes
// FormatLocalTime give up. The compound forms call back into this function for their parts.
bool AppendConversion(std::u16string& out, char16_t c, const LocalParts& t)
{
    const SYSTEMTIME& st = t.st;
    switch (c) {
    case u'Y': AppendNumber(out, st.wYear, 4); break;
    case u'y': AppendNumber(out, st.wYear % 100, 2); break;
    case u'm': AppendNumber(out, st.wMonth, 2); break;
    case u'd': AppendNumber(out, st.wDay, 2); break;
    case u'H': AppendNumber(out, st.wHour, 2); break;
    case u'M': AppendNumber(out, st.wMinute, 2); break;
    case u'S': AppendNumber(out, st.wSecond, 2); break;
    case u'j': AppendNumber(out, t.yearDay + 1, 3); break;
    // The names are English whatever the locale. wDayOfWeek counts from 0 for Sunday, while wMonth
    // counts from 1 and needs the - 1 below.
    case u'a': AppendAscii(out, std::string_view(kDayNames[st.wDayOfWeek], 3)); break;
    case u'A': AppendAscii(out, kDayNames[st.wDayOfWeek]); break;
    case u'b': AppendAscii(out, std::string_view(kMonthNames[st.wMonth - 1], 3)); break;
    case u'B': AppendAscii(out, kMonthNames[st.wMonth - 1]); break;
    case u'p': AppendAscii(out, st.wHour < 12 ? "AM" : "PM"); break;
    // The classic "C" forms: 02/29/00 13:45:00.
    case u'c':
        return AppendConversion(out, u'x', t) && (out.push_back(u' '), AppendConversion(out, u'X', t));
    case u'x':
        AppendConversion(out, u'm', t);
        out.push_back(u'/');
        AppendConversion(out, u'd', t);
        out.push_back(u'/');
        AppendConversion(out, u'y', t);
        break;
    case u'X':
        AppendConversion(out, u'H', t);
        out.push_back(u':');
        AppendConversion(out, u'M', t);
        out.push_back(u':');
        AppendConversion(out, u'S', t);
        break;
    case u'%': out.push_back(u'%'); break;
    default: return false;
    }
    return true;
}

} // namespace

// ---- classic functions ----

void GetSystemTimeAsFileTime(FILETIME* ft)
{
    if (ft)
        *ft = Now();
}

void GetSystemTime(SYSTEMTIME* st)
{
    if (!st)
        return;
    // Now() may come from a replaced clock and return something the conversion refuses; st is then
    // cleared, not left as the caller passed it.
    const FILETIME now = Now();
    if (!FileTimeToSystemTime(&now, st))
        *st = SYSTEMTIME{};
}

void GetLocalTime(SYSTEMTIME* st)
{
    if (!st)
        return;
    const FILETIME now = Now();
    FILETIME local;
    // The shift into local time can fail as well, when the zone lookup fails or the result leaves
    // the FILETIME range, and ends the same way as in GetSystemTime.
    if (!FileTimeToLocalFileTime(&now, &local) || !FileTimeToSystemTime(&local, st))
        *st = SYSTEMTIME{};
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft)
{
    // 30827 is the last full year whose ticks fit a signed 64-bit count, which runs out during
    // 30828.
    if (!st || !ft || !ValidFields(*st, 1601, 30827))
        return FALSE;
    *ft = vx::FileTimeFromTicks(vx::kUnixEpochTicks + MsFromFields(*st) * kTicksPerMs);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st)
{
    if (!ft || !st)
        return FALSE;
    // Ticks are handled as a signed number, so a FILETIME with its top bit set looks negative and
    // is refused.
    const std::int64_t ticks = vx::FileTimeTicks(*ft);
    if (ticks < 0)
        return FALSE;
    *st = FieldsFromMs(FloorDiv(ticks - vx::kUnixEpochTicks, kTicksPerMs));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    return ShiftTicks(utc, local, true) ? TRUE : FALSE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    return ShiftTicks(local, utc, false) ? TRUE : FALSE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Compared without sign, so a value with its top bit set sorts after the others and not before
    // them.
    const std::uint64_t x = std::uint64_t(vx::FileTimeTicks(*a));
    const std::uint64_t y = std::uint64_t(vx::FileTimeTicks(*b));
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Milliseconds must be valid but are then dropped, not rounded: 12:00:00.999 is stored as
// 12:00:00.
INT SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* date)
{
    if (!st || !date || !ValidFields(*st, 100, 9999))
        return FALSE;
    *date = OleFromMs(MsFromFields(*st) - st->wMilliseconds);
    return TRUE;
}

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st)
{
    // Few times of day are exact in a double, so the date is rounded to the nearest second and not
    // cut. The range is tested after rounding as well: 2958465.9999999 passes the first test but
    // rounds to 10000-01-01 and fails here.
    std::int64_t seconds = 0;
    if (!st || !UnitsFromOle(date, 86400, &seconds) || seconds * 1000 < kOleMinMs || seconds * 1000 >= kOleEndMs)
        return FALSE;
    *st = FieldsFromMs(seconds * 1000);
    return TRUE;
}

namespace vx {

bool FileTimeToOleDate(const FILETIME& ft, DATE* date)
{
    const std::int64_t ticks = FileTimeTicks(ft);
    if (!date || ticks < 0)
        return false;
    // Half a millisecond is added before the floor, which rounds to the nearest one. A lower bound
    // is not needed, as tick 0 is already in 1601.
    const std::int64_t ms = FloorDiv(ticks - kUnixEpochTicks + kTicksPerMs / 2, kTicksPerMs);
    if (ms >= kOleEndMs)
        return false;
    *date = OleFromMs(ms);
    return true;
}

bool OleDateToFileTime(DATE date, FILETIME* ft)
{
    std::int64_t ms = 0;
    // An OLE date can go back to year 100, but before 1601 the ticks would be negative, so those
    // dates are refused.
    if (!ft || !UnitsFromOle(date, kMsPerDay, &ms) || ms < kFileTimeMinMs || ms >= kOleEndMs)
        return false;
    *ft = FileTimeFromTicks(kUnixEpochTicks + ms * kTicksPerMs);
    return true;
}

// An empty function stands for the real clock, as in ResetClock. Now() calls the function without
// a lock, so it must cope with calls from several threads at once.
void SetClock(std::function<FILETIME()> clock)
{
    ExchangeClock(clock ? std::make_shared<const ClockState>(ClockState{std::move(clock)}) : nullptr);
}

void ResetClock()
{
    ExchangeClock(nullptr);
}

ScopedFixedClock::ScopedFixedClock(const SYSTEMTIME& utc)
{
    // The check comes before the exchange, so a refused time throws with the clock untouched. The
    // lambda holds its own copy of ft. Nested instances must end in reverse order, since each puts
    // back the state it found.
    FILETIME ft;
    if (!SystemTimeToFileTime(&utc, &ft))
        throw std::invalid_argument("ScopedFixedClock: invalid SYSTEMTIME");
    previous_ = ExchangeClock(std::make_shared<const ClockState>(ClockState{[ft] { return ft; }}));
}

ScopedFixedClock::~ScopedFixedClock()
{
    ExchangeClock(std::move(previous_));
}

bool SetTimeZone(const char* olsonId)
{
    if (!olsonId || !*olsonId) {
        ResetTimeZone();
        return true;
    }
    // The zone is looked up before the lock is taken; an unknown id returns false and leaves the
    // current zone in place.
    auto zone = ZoneById(olsonId);
    if (!zone)
        return false;
    std::lock_guard lock(g_zoneMutex);
    g_zone = std::move(zone);
    return true;
}

void ResetTimeZone()
{
    // The cached default goes too, so TZ is read again at the next use. A thread still working
    // with an old zone keeps it alive through its own pointer.
    std::lock_guard lock(g_zoneMutex);
    g_zone.reset();
    g_defaultZone.reset();
}

std::string TimeZoneId()
{
    return CurrentZone()->id;
}

ScopedTimeZone::ScopedTimeZone(const char* olsonId)
{
    // A null id throws here, while SetTimeZone takes it as a reset. previous_ may be null, which
    // on destruction brings back the default zone.
    auto zone = olsonId ? ZoneById(olsonId) : nullptr;
    if (!zone)
        throw std::invalid_argument(std::string("ScopedTimeZone: unknown time zone ") + (olsonId ? olsonId : "(null)"));
    std::lock_guard lock(g_zoneMutex);
    previous_ = std::exchange(g_zone, std::move(zone));
}

ScopedTimeZone::~ScopedTimeZone()
{
    std::lock_guard lock(g_zoneMutex);
    g_zone = std::move(previous_);
}

std::u16string FormatLocalTime(const char16_t* format, std::int64_t unixSeconds, std::size_t maxChars)
{
    // The range of the classic 64-bit time functions.
    constexpr std::int64_t kLast = 32535215999; // 3000-12-31 23:59:59
    if (!format || unixSeconds < 0 || unixSeconds > kLast)
        return {};
    std::int64_t offset = 0;
    if (!ZoneOffsetMs(unixSeconds * 1000, false, &offset))
        return {};
    // Near 1970 a zone west of UTC makes this negative; FieldsFromMs and the FloorDiv below handle
    // that and yield a date in 1969.
    const std::int64_t localMs = unixSeconds * 1000 + offset;
    LocalParts parts{FieldsFromMs(localMs), 0};
    parts.yearDay = int(FloorDiv(localMs, kMsPerDay) - DaysFromCivil(parts.st.wYear, 1, 1));

    std::u16string out;
    for (const char16_t* p = format; *p; ++p) {
        // maxChars includes room for a terminator, so "ab" needs 3. Too little room, an
        // unsupported conversion and a bad argument all give an empty string, which cannot be told
        // from the result of an empty format.
        if (out.size() >= maxChars)
            return {};
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        // The step to the letter happens inside the test, so a lone % at the end meets the
        // terminator and fails before the loop could run past it.
        if (!*++p || !AppendConversion(out, *p, parts))
            return {};
    }
    if (out.size() + 1 > maxChars)
        return {};
    return out;
}

} // namespace vx

// ---- COleDateTimeSpan ----

namespace {

// Rounded to the nearest second, half away from zero; spans beyond any date range saturate.
std::int64_t SpanSeconds(double days)
{
    const double seconds = days * 86400.0;
    // The negated comparison also catches NaN, which becomes 0. The limit keeps llround within the
    // range of its result.
    if (!(std::fabs(seconds) < 1e15))
        return std::isnan(seconds) ? 0 : (seconds < 0 ? std::int64_t(-1e15) : std::int64_t(1e15));
    return std::llround(seconds);
}

// Null wins over invalid, and invalid over valid. With two valid operands the result keeps its
// default status, and the operators compute a value only if that is valid.
template <typename T>
T CombineStatus(const T& a, const T& b)
{
    T result;
    if (a.m_status == T::null || b.m_status == T::null)
        result.m_status = T::null;
    else if (a.m_status != T::valid || b.m_status != T::valid)
        result.m_status = T::invalid;
    return result;
}

} // namespace

COleDateTimeSpan::COleDateTimeSpan(double days) : m_span(days)
{
}

COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds)
{
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds)
{
    // The parts are simply added, so they may exceed their usual range or be negative: 0 days and
    // 36 hours is 1.5.
    m_span = double(days) + double(hours) / 24.0 + double(minutes) / 1440.0 + double(seconds) / 86400.0;
    m_status = valid;
}

// The totals drop what is left over, while GetHours, GetMinutes and GetSeconds return the
// remainder within the next larger unit. 1.75 days is 151200 seconds: 1 total day, 42 total hours,
// and GetHours 18. For -1.75 the same parts come out negative. Rounding to seconds first keeps a
// value just under a full hour from losing that hour.
double COleDateTimeSpan::GetTotalDays() const { return double(SpanSeconds(m_span) / 86400); }
double COleDateTimeSpan::GetTotalHours() const { return double(SpanSeconds(m_span) / 3600); }
double COleDateTimeSpan::GetTotalMinutes() const { return double(SpanSeconds(m_span) / 60); }
double COleDateTimeSpan::GetTotalSeconds() const { return double(SpanSeconds(m_span)); }
LONG COleDateTimeSpan::GetDays() const { return LONG(SpanSeconds(m_span) / 86400); }
LONG COleDateTimeSpan::GetHours() const { return LONG(SpanSeconds(m_span) / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return LONG(SpanSeconds(m_span) / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return LONG(SpanSeconds(m_span) % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan result = CombineStatus(*this, other);
    if (result.m_status == valid)
        result.m_span = m_span + other.m_span;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan result = CombineStatus(*this, other);
    if (result.m_status == valid)
        result.m_span = m_span - other.m_span;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan result(*this);
    result.m_span = -m_span;
    return result;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const
{
    // Two spans that are both null or both invalid are equal whatever m_span holds, yet neither is
    // less than the other.
    return m_status == other.m_status && (m_status != valid || m_span == other.m_span);
}

bool COleDateTimeSpan::operator<(const COleDateTimeSpan& other) const
{
    return m_status == valid && other.m_status == valid && m_span < other.m_span;
}

// ---- COleDateTime ----

COleDateTime COleDateTime::GetCurrentTime()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return COleDateTime(st);
}

COleDateTime::COleDateTime(DATE date)
{
    *this = date;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& st)
{
    *this = st;
}

COleDateTime::COleDateTime(const FILETIME& ft)
{
    *this = ft;
}

COleDateTime& COleDateTime::operator=(DATE date)
{
    // The value is stored even when it is out of range; only the status tells that it is not
    // usable.
    m_dt = date;
    m_status = OleInRange(date) ? valid : invalid;
    return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st)
{
    m_status = SystemTimeToVariantTime(&st, &m_dt) ? valid : invalid;
    return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& ft)
{
    FILETIME local;
    SYSTEMTIME st;
    // Each step runs only if the one before it succeeded, so local and st are not read unset. The
    // stored date is local time, in whole seconds.
    m_status = FileTimeToLocalFileTime(&ft, &local) && FileTimeToSystemTime(&local, &st) &&
                       SystemTimeToVariantTime(&st, &m_dt)
                   ? valid
                   : invalid;
    return *this;
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Without this test the casts to WORD would wrap, and year 67560 would pass as 2024.
    const auto word = [](int v) { return v >= 0 && v <= 0xFFFF; };
    SYSTEMTIME st;
    if (word(year) && word(month) && word(day) && word(hour) && word(minute) && word(second)) {
        st.wYear = WORD(year);
        st.wMonth = WORD(month);
        st.wDay = WORD(day);
        st.wHour = WORD(hour);
        st.wMinute = WORD(minute);
        st.wSecond = WORD(second);
        if (SystemTimeToVariantTime(&st, &m_dt)) {
            m_status = valid;
            return m_status;
        }
    }
    m_status = invalid;
    return m_status;
}

// The field getters go through here, so they return -1 for a null or invalid date and all round to
// the same second.
bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    return m_status == valid && VariantTimeToSystemTime(m_dt, &st);
}

int COleDateTime::GetYear() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wYear : -1;
}

int COleDateTime::GetMonth() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wMonth : -1;
}

int COleDateTime::GetDay() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wDay : -1;
}

int COleDateTime::GetHour() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wHour : -1;
}

int COleDateTime::GetMinute() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wMinute : -1;
}

int COleDateTime::GetSecond() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wSecond : -1;
}

int COleDateTime::GetDayOfWeek() const
{
    SYSTEMTIME st;
    // Shifts to 1 for Sunday through 7 for Saturday.
    return GetAsSystemTime(st) ? st.wDayOfWeek + 1 : -1;
}

int COleDateTime::GetDayOfYear() const
{
    SYSTEMTIME st;
    if (!GetAsSystemTime(st))
        return -1;
    return int(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - DaysFromCivil(st.wYear, 1, 1)) + 1;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    // The sum is made on the straight line because OLE fractions before the epoch run backward:
    // -1.25 plus half a day is -0.75 + 0.5 = -0.25, stored as -1.75, 18:00 of the same day.
    // Assigning the DATE tests the range, so a sum outside it turns invalid.
    COleDateTime result;
    if (m_status == null || span.m_status == COleDateTimeSpan::null)
        result.m_status = null;
    else if (m_status != valid || span.m_status != COleDateTimeSpan::valid)
        result.m_status = invalid;
    else
        result = OleFromLinear(LinearFromOle(m_dt) + span.m_span);
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + (-span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    COleDateTimeSpan result;
    if (m_status == null || other.m_status == null)
        result.m_status = COleDateTimeSpan::null;
    else if (m_status != valid || other.m_status != valid)
        result.m_status = COleDateTimeSpan::invalid;
    else
        result.m_span = LinearFromOle(m_dt) - LinearFromOle(other.m_dt);
    return result;
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    // The straight line makes -0.25 and 0.25 equal, as they are the same instant.
    return m_status == other.m_status && (m_status != valid || LinearFromOle(m_dt) == LinearFromOle(other.m_dt));
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    return m_status == valid && other.m_status == valid && LinearFromOle(m_dt) < LinearFromOle(other.m_dt);
}
