// Time values in the classic forms: FILETIME (100-ns ticks since 1601-01-01 UTC), SYSTEMTIME
// and OLE dates, read from an injectable clock and converted in an injectable time zone.
#pragma once

#include "vx/base/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;


namespace vx {

// Ticks between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;

constexpr std::int64_t FileTimeTicks(const FILETIME& ft)
{
    return std::int64_t((std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

constexpr FILETIME FileTimeFromTicks(std::int64_t ticks)
{
    return FILETIME{DWORD(std::uint64_t(ticks) & 0xFFFFFFFFu), DWORD(std::uint64_t(ticks) >> 32)};
}

constexpr FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0)
{
    return FileTimeFromTicks(kUnixEpochTicks + seconds * 10000000 + nanoseconds / 100);
}

// Whole seconds since 1970, rounded toward minus infinity.
constexpr std::int64_t UnixFromFileTime(const FILETIME& ft)
{
    const std::int64_t t = FileTimeTicks(ft) - kUnixEpochTicks;
    return t >= 0 ? t / 10000000 : -((-t + 9999999) / 10000000);
}

} // namespace vx

// wDayOfWeek: 0 = Sunday. Input functions ignore it; output functions fill it.
struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// OLE date: days since 1899-12-30 00:00; before that day the whole days count backwards and
// the fraction still counts forwards (-1.25 is 1899-12-29 06:00).
using DATE = double;

// "Now" from the clock below, in UTC or in the time zone below.
void GetSystemTimeAsFileTime(FILETIME* ft);
void GetSystemTime(SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);

// FALSE for a field out of range (years 1601..30827) or, back from FILETIME, a value with the
// top bit set.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
// UTC <-> local wall time in the time zone below, with the offset in force at that instant.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// OLE dates from 100-01-01 to 9999-12-31. The milliseconds are dropped going to a DATE; coming
// back the time is rounded to the nearest second and wMilliseconds is 0. Non-zero on success.
INT SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* date);
INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st);

namespace vx {

// The same instant as an OLE date, to the nearest millisecond (no time zone involved). False
// when the value lies outside the other form's range.
bool FileTimeToOleDate(const FILETIME& ft, DATE* date);
bool OleDateToFileTime(DATE date, FILETIME* ft);

// The clock every "now" reads; an empty function means the real clock (CLOCK_REALTIME).
// Safe to read from any thread while another sets it.
void SetClock(std::function<FILETIME()> clock);
void ResetClock();

struct ClockState;
struct ZoneState;

// Holds the clock at a fixed UTC instant and puts back the previous clock when it ends.
// Throws std::invalid_argument for a SYSTEMTIME that SystemTimeToFileTime refuses.
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(const SYSTEMTIME& utc);
    ~ScopedFixedClock();
    ScopedFixedClock(const ScopedFixedClock&) = delete;
    ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;

private:
    std::shared_ptr<const ClockState> previous_;
};

// The time zone of every local conversion, by Olson id ("Europe/Budapest"). Returns false and
// changes nothing for an id ICU does not know; nullptr or "" means ResetTimeZone. The default
// is the process's zone: TZ (":Area/City" and zoneinfo paths accepted), else the zone ICU
// detects for the host.
bool SetTimeZone(const char* olsonId);
// Back to the default, read again from the environment at the next use.
void ResetTimeZone();
// The Olson id of the zone in effect.
std::string TimeZoneId();

// Sets the zone for a scope and puts back the previous one when it ends. Throws
// std::invalid_argument for an unknown id.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* olsonId);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::shared_ptr<const ZoneState> previous_;
};

// strftime-style formatting of a time_t in local time, with the "C" names: %Y %m %d %H %M %S %y
// %j %a %A %b %B %p %c %x %X %%. maxChars counts the terminating NUL, as a strftime buffer does.
// Empty when the result does not fit, the format holds another conversion, or the time lies
// outside 1970-01-01 00:00:00 .. 3000-12-31 23:59:59 UTC.
std::u16string FormatLocalTime(const char16_t* strftimeFormat, std::int64_t unixSeconds, std::size_t maxChars);

} // namespace vx

// A span of time in days; parts and totals are taken after rounding to the nearest second and
// carry the span's sign.
class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    COleDateTimeSpan(double days);
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds);

    void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds);
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;

    operator double() const { return m_span; }

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other) { return *this = *this + other; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other) { return *this = *this - other; }

    bool operator==(const COleDateTimeSpan& other) const;
    bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
    bool operator<(const COleDateTimeSpan& other) const;
    bool operator>(const COleDateTimeSpan& other) const { return other < *this; }
    bool operator<=(const COleDateTimeSpan& other) const { return !(other < *this); }
    bool operator>=(const COleDateTimeSpan& other) const { return !(*this < other); }

    double m_span = 0;
    DateTimeSpanStatus m_status = valid;
};

// A date and time as an OLE DATE with a status. The parts are read after rounding to the
// nearest second; a date that is not valid answers -1 to every Get.
class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    // Local time now, from the clock and time zone above.
    static COleDateTime GetCurrentTime();

    COleDateTime() = default;
    COleDateTime(DATE date);
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    COleDateTime(const SYSTEMTIME& st);
    // A FILETIME is UTC; the date holds it as local time.
    COleDateTime(const FILETIME& ft);

    COleDateTime& operator=(DATE date);
    COleDateTime& operator=(const SYSTEMTIME& st);
    COleDateTime& operator=(const FILETIME& ft);

    // 0 on success; otherwise the status becomes invalid and 1 is returned.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday
    int GetDayOfYear() const; // 1 = January 1

    operator DATE() const { return m_dt; }

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTimeSpan operator-(const COleDateTime& other) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }

    // Ordered by the instant, which for dates before 1899-12-30 is not the order of the raw
    // values. Dates that are not valid are equal only to a date of the same status.
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return *this < other || *this == other; }
    bool operator>=(const COleDateTime& other) const { return other < *this || *this == other; }

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;
};
