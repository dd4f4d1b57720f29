// OLE dates (days from 1899-12-30, the time as the fraction) to and from calendar parts.
#include "providers.h"

#include <cmath>

namespace vx::data {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

} // namespace

double OleDateFromParts(const DateParts& p)
{
    const double days = double(DaysFromCivil(p.year, unsigned(p.month), unsigned(p.day)) + 25569);
    const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
    // Before day 0 the fraction still counts forward from midnight of that day.
    return days >= 0 ? days + time : days - time;
}

DateParts PartsFromOleDate(double ole)
{
    const double linear = ole >= 0 ? ole : std::ceil(ole) - (ole - std::ceil(ole));
    const std::int64_t seconds = std::llround(linear * 86400.0);
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const std::int64_t sod = seconds - days * 86400;
    std::int64_t z = days - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    DateParts p;
    p.day = int(doy - (153 * mp + 2) / 5 + 1);
    p.month = int(mp < 10 ? mp + 3 : mp - 9);
    p.year = int(std::int64_t(yoe) + era * 400 + (p.month <= 2));
    p.hour = int(sod / 3600);
    p.minute = int(sod / 60 % 60);
    p.second = int(sod % 60);
    return p;
}

} // namespace vx::data
